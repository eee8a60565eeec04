/*
 * Holds the 36 achievements as one constant table and turns it into the title data block.
 * AchievementTitleData walks the table once, making a record and a drawn icon for each entry under
 * the same id, and hands both lists to the runtime's builder. The name and message functions read
 * the same table by index, so the texts shown in the game and those in the block cannot drift
 * apart.
 */
#include "achievement_data.h"

#include <algorithm>
#include <array>
#include <string>

#include "image_files.h"
#include "rex/system/achievement_manager.h"

namespace gamefolder {
namespace {

// No id is stored here: the place in the table gives it. A row put in the middle would therefore
// shift the ids of all rows after it, and with them the message texts that are numbered by index.
struct Achievement {
  const char* name;
  const char* description;
  const char* how_to_earn;
  uint32_t gamerscore;
  bool secret;
};

// Ids 1 to 36 in order (entry k of the game's table is id k + 1); ids 2, 13
// to 18, 24 and 36 speak of online play (the program lists 19 to 22, 25 and
// 34 as online-only too). Ids 19 to 22
// and 25 are the car classes' collections (the result screen's slot awards
// of entries 18 to 21 and 24: every car of item category 1 to 5 that the
// progress unlocks is unlocked) and 34 all five (entry 33); each class has
// one car that online play unlocks (unlock kind 4), so these wait for the
// online races that raise the progress counter.
constexpr Achievement kAchievements[] = {
    {"First lap", "You finished your first lap.", "Finish a lap in any race.", 10, false},
    {"Hello, world", "You won a race online.", "Win a race against players online.", 20, false},
    {"Podium", "You finished in the top three.", "Finish a race in the top three.", 15, false},
    {"Winner", "You won a race.", "Win any race.", 20, false},
    {"Clean lap", "A whole lap without touching a wall.", "Drive a lap without touching a wall.", 15, false},
    {"Slipstream", "You overtook from the slipstream.", "Overtake a car right after drafting it.", 10, false},
    {"Night owl", "You won a race at night.", "Win a night race.", 15, false},
    {"Rain master", "You won a race in the rain.", "Win a race in the rain.", 15, false},
    {"Collector", "You unlocked ten cars.", "Unlock ten cars.", 30, false},
    {"Full garage", "You unlocked every car.", "Unlock every car.", 50, false},
    {"Grand tour", "You raced on every course.", "Race on every course.", 30, false},
    {"Champion", "You won a championship.", "Win a championship.", 50, false},
    {"Online debut", "You finished an online race.", "Finish a race online.", 10, false},
    {"Regular", "You finished ten online races.", "Finish ten races online.", 20, false},
    {"Veteran", "You finished fifty online races.", "Finish fifty races online.", 40, false},
    {"Host", "You hosted an online race.", "Host a race online.", 10, false},
    {"Full house", "You raced online with a full grid.", "Race online with every grid place taken.", 20, false},
    {"Online winner", "You won five online races.", "Win five races online.", 30, false},
    {"Class 1 collection", "Every car of class 1 is yours.", "Race online to unlock every car of class 1.", 20, false},
    {"Class 2 collection", "Every car of class 2 is yours.", "Race online to unlock every car of class 2.", 20, false},
    {"Class 3 collection", "Every car of class 3 is yours.", "Race online to unlock every car of class 3.", 20, false},
    {"Class 4 collection", "Every car of class 4 is yours.", "Race online to unlock every car of class 4.", 20, false},
    {"Arcade ace", "You beat the arcade's high score.", "Beat the arcade machine's high score.", 20, false},
    {"Team player", "Your team won online.", "Win a team race online.", 20, false},
    {"Class 5 collection", "Every car of class 5 is yours.", "Race online to unlock every car of class 5.", 20, false},
    {"Drift king", "A drift of five seconds.", "Hold a drift for five seconds.", 15, false},
    {"Airborne", "You flew for two seconds.", "Stay in the air for two seconds.", 15, false},
    {"Comeback", "You won from last place.", "Win a race after being last.", 25, false},
    {"Photo finish", "You won by a hair.", "Win by less than a tenth of a second.", 20, false},
    {"Secret course", "You found the hidden course.", "Find the hidden course.", 25, true},
    {"Ghost hunter", "You beat the ghost car.", "Beat the ghost car's time.", 25, true},
    {"Perfect season", "You won every race of a season.", "Win every race of a championship.", 50, true},
    {"Marathon", "You drove a thousand laps.", "Drive a thousand laps.", 40, false},
    {"Full collection", "Every car of the five classes is yours.", "Race online to unlock every car of classes 1 to 5.", 40, false},
    {"Mechanic", "You tuned a car to the limit.", "Tune every part of a car.", 15, false},
    {"Legend", "You earned every online award.", "Earn every online award.", 50, false},
};
// Catches a row added or lost by mistake, which would move the ids or leave one without an entry.
static_assert(std::size(kAchievements) == 36);

// The centre (32) and the radius (24) in Icon are written out for this size and have to change
// along with it.
constexpr uint32_t kIconSize = 64;

// A disc on a dark ground, each achievement in its own hue.
std::vector<uint8_t> Icon(uint32_t index) {
  // The remainder is 0 to 195, so each channel lies between 60 and 255 and stays brighter than the
  // ground. Index 1 gives 113, 157, 211. As 53 shares no factor with 196, red alone already
  // differs between all 36 icons.
  const uint8_t r = uint8_t(60 + (index * 53) % 196), g = uint8_t(60 + (index * 97) % 196),
                b = uint8_t(60 + (index * 151) % 196);
  std::vector<uint8_t> argb(kIconSize * kIconSize * 4);
  for (uint32_t y = 0; y < kIconSize; ++y) {
    for (uint32_t x = 0; x < kIconSize; ++x) {
      const int dx = int(x) - 32, dy = int(y) - 32;
      // Compares squares, so no root is needed. The limit itself is outside: on the middle row the
      // disc covers x from 9 to 55.
      const bool inside = dx * dx + dy * dy < 24 * 24;
      uint8_t* p = &argb[(y * kIconSize + x) * 4];
      // The bytes of a pixel go alpha, red, green, blue, and the whole icon is opaque.
      p[0] = 255;
      p[1] = inside ? r : 30;
      p[2] = inside ? g : 34;
      p[3] = inside ? b : 40;
    }
  }
  return vk8test::EncodePng(kIconSize, kIconSize, argb);
}

}  // namespace

// The bounds test lets callers pass an index past the table; they get an empty string that is
// valid to print or append.
const char* AchievementName(uint32_t index) { return index < std::size(kAchievements) ? kAchievements[index].name : ""; }

// Index 3 gives "Achievement unlocked: Winner"; past the table only the words before the name are
// left.
std::string AchievementMessage(uint32_t index) { return std::string("Achievement unlocked: ") + AchievementName(index); }

std::vector<uint8_t> AchievementTitleData() {
  std::vector<rex::system::AchievementInfo> list;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> images;
  for (uint32_t i = 0; i < std::size(kAchievements); ++i) {
    const Achievement& a = kAchievements[i];
    // Ids start at 1 while the table starts at 0. The id goes into the record twice and is also
    // the icon's key in the images list, so the three must stay equal. Ids 30 to 32 are the secret
    // ones, whose records have no flag that shows them before they are earned.
    const uint32_t id = i + 1;
    list.push_back({id, a.name, a.description, a.how_to_earn, id, a.gamerscore,
                    a.secret ? 0u : rex::system::kAchievementShownBeforeEarned});
    images.emplace_back(id, Icon(i));
  }
  return rex::system::BuildTitleData(list, images);
}

}  // namespace gamefolder

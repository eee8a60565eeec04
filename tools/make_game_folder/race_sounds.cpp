#include "race_sounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "game/audio_control/race_audio.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/main_loop/startup_data.h"
#include "sound_fixtures.h"
#include "sound_groups.h"

namespace gamefolder {

namespace {

// Ten control points from (0, from) to (1270, to), evenly spaced.
void RisingPoints(game::be<int32_t> (&in)[game::kControlPoints], game::be<int32_t> (&out)[game::kControlPoints],
                  int32_t from, int32_t to) {
  for (int32_t k = 0; k < game::kControlPoints; ++k) {
    in[k] = 1270 * k / (game::kControlPoints - 1);
    out[k] = from + (to - from) * k / (game::kControlPoints - 1);
  }
}

struct Definition {
  int32_t sound, kind, level;
  int32_t lower = 0, upper = 0;
  int32_t pitchFrom = 0, pitchTo = 0;  // cents over the revs
  int32_t volumeFrom = 100, volumeTo = 100;  // percent over the revs
  int32_t retrigger = 0;
  int32_t cue = 0;
};

std::string DefinitionList(const std::vector<Definition>& definitions) {
  std::string bytes(game::kSoundDefListHead + sizeof(game::SoundDef) * definitions.size(), '\0');
  game::SoundDefList head{};
  head.count = int32_t(definitions.size());
  std::memcpy(bytes.data(), &head, sizeof(head));
  for (std::size_t k = 0; k < definitions.size(); ++k) {
    const Definition& d = definitions[k];
    game::SoundDef def{};
    def.soundId = d.sound;
    def.kind = d.kind;
    def.levelPercent = d.level;
    def.lower = d.lower;
    def.upper = d.upper;
    RisingPoints(def.pitchPointsIn, def.pitchPointsOut, d.pitchFrom, d.pitchTo);
    RisingPoints(def.volumePointsIn, def.volumePointsOut, d.volumeFrom, d.volumeTo);
    def.retriggerDelay = d.retrigger;
    def.cueIndex = d.cue;
    std::memcpy(bytes.data() + game::kSoundDefListHead + sizeof(game::SoundDef) * k, &def, sizeof(def));
  }
  return bytes;
}

// The low-frequency level offsets of the folder's positioned sounds: the
// engine's low layer feeds the LFE 6 dB below its own level; every other
// sound sends it nothing (the configuration's silence level).
constexpr float kEngineLowFrequencyOffset = -6.0f;
constexpr float kNoLowFrequency = -96.0f;

// Car bank b (1 to 4): one tone. The engine's three layers loop (whole
// periods at 24 kHz); the click does not. The layers leave headroom for the
// field: the nine engines the race lets sound (the listened car's and the
// eight nearest), all within a few metres of the listener and at one pitch
// (the finished field around the player's car), sum within full scale.
const vk8test::ToneBank& CarBank(int32_t b) {
  static const std::vector<vk8test::ToneBank> banks = [] {
    std::vector<vk8test::ToneBank> all;
    const vk8test::ToneEntry tones[kFolderCarBanks] = {
        {.frequency = 80.0f, .rate = 24000, .frames = 2400, .amplitude = 0.25f,
         .lowFrequencyOffset = kEngineLowFrequencyOffset, .loop = true},
        {.frequency = 160.0f, .rate = 24000, .frames = 2400, .amplitude = 0.15f, .lowFrequencyOffset = kNoLowFrequency,
         .loop = true},
        {.frequency = 120.0f, .rate = 24000, .frames = 2400, .amplitude = 0.125f, .lowFrequencyOffset = kNoLowFrequency,
         .loop = true},
        {.frequency = 1500.0f, .rate = 24000, .frames = 1200, .amplitude = 0.3f, .lowFrequencyOffset = kNoLowFrequency},
    };
    for (int32_t i = 0; i < kFolderCarBanks; ++i) {
      all.push_back(vk8test::MakeToneBank(i + 1, {InSoundGroup(kRaceCarsSoundGroup, tones[i])}));
    }
    return all;
  }();
  return banks[std::size_t(b - 1)];
}

// The course bank: 98 short tones, a little higher each; the layers that
// the shared list keeps playing (11, 12, the surfaces 84 to 87 and 97) loop.
// After them the eight course-side layers that the course zones' voices keep
// playing while the car is in their zones (the image's course voice
// arguments name them): quieter tones that loop, above the engine layers'
// band (the car banks' 80 to 160 Hz at most 2100 cents up). The car and
// course banks play in the race's groups, below the effects group (the
// effects volume).
const vk8test::ToneBank& CourseBank() {
  static const vk8test::ToneBank bank = [] {
    std::vector<vk8test::ToneEntry> tones;
    for (int32_t i = 0; i < 98; ++i) {
      const bool loop = i == 11 || i == 12 || (i >= 84 && i <= 87) || i == 97;
      tones.push_back(InSoundGroup(kRaceCourseSoundGroup, {.frequency = 200.0f + 10.0f * float(i), .rate = 24000,
                                                           .frames = 1200, .amplitude = 0.2f,
                                                           .lowFrequencyOffset = kNoLowFrequency, .loop = loop}));
    }
    for (int32_t k = 0; k < int32_t(game::kCourseVoiceArgumentCount); ++k) {
      tones.push_back(InSoundGroup(kRaceCourseSoundGroup, {.frequency = 600.0f + 20.0f * float(k), .rate = 24000,
                                                           .frames = 2400, .amplitude = 0.1f,
                                                           .lowFrequencyOffset = kNoLowFrequency, .loop = true}));
    }
    return vk8test::MakeToneBank(game::kCourseBankSound, tones);
  }();
  return bank;
}

}  // namespace

std::string CarSoundList() {
  return DefinitionList({
      {.sound = 1, .kind = 0, .level = 70, .pitchFrom = -300, .pitchTo = 2100, .volumeFrom = 50, .volumeTo = 100},
      {.sound = 2, .kind = 1, .level = 50, .lower = 30, .upper = 90, .pitchFrom = -300, .pitchTo = 2100,
       .volumeFrom = 40, .volumeTo = 100},
      {.sound = 3, .kind = 2, .level = 40, .lower = 30, .upper = 90, .pitchFrom = -300, .pitchTo = 2100,
       .volumeFrom = 60, .volumeTo = 90},
      {.sound = 4, .kind = 6, .level = 50, .retrigger = 200},
  });
}

std::string SharedSoundList() {
  const int32_t course = game::kCourseBankSound;
  std::vector<Definition> list = {
      {.sound = course, .kind = 9, .level = 30, .pitchFrom = 0, .pitchTo = 600},
      {.sound = course, .kind = 19, .level = 40, .lower = 40},
      {.sound = course, .kind = 19, .level = 30, .lower = 20},
  };
  for (int32_t k = 3; k <= 10; ++k) list.push_back({.sound = course, .kind = 8, .level = 35, .volumeFrom = 60, .volumeTo = 100});
  list.push_back({.sound = course, .kind = 21, .level = 40});
  list.push_back({.sound = course, .kind = 10, .level = 30});
  list.push_back({.sound = course, .kind = 11, .level = 30, .cue = 13});
  return DefinitionList(list);
}

void AddRaceSoundMembers(std::vector<vk8test::ArchivePackage>& packages, int32_t courses) {
  std::vector<std::string> course_packages;
  for (int32_t key = 0; key < courses; ++key) {
    course_packages.push_back(fmt::format(fmt::runtime(game::kCourseSoundPackagePattern), key));
  }
  for (vk8test::ArchivePackage& package : packages) {
    if (package.name == game::kStartupNameTexts[game::kRaceAudioPackage]) {
      // The same list for every car of the car table.
      for (int32_t n = 0; n < kFolderCarCount; ++n) package.members.push_back({"car" + std::to_string(n), CarSoundList()});
      package.members.push_back({game::kSharedSoundListText, SharedSoundList()});
      for (int32_t b = 1; b <= kFolderCarBanks; ++b) {
        package.members.push_back({fmt::format(fmt::runtime(game::kBankDataMemberPattern), b + 1), CarBank(b).data});
      }
    } else if (std::find(course_packages.begin(), course_packages.end(), package.name) != course_packages.end()) {
      package.members.push_back({game::kCourseBankMemberText, CourseBank().data});
      package.members.push_back({game::kBankSampleMemberText, CourseBank().samples});
    }
  }
  for (int32_t b = 1; b <= kFolderCarBanks; ++b) {
    packages.push_back({fmt::format(fmt::runtime(game::kBankPackagePattern), b + 1),
                        {{game::kBankSampleMemberText, CarBank(b).samples}}});
  }
}

std::string RevProfilesMember() {
  std::string bytes;
  for (int32_t p = 0; p < 6; ++p) {
    for (int32_t i = 0; i < 160; ++i) {
      const int32_t rev = 20 + i * (80 + 8 * p) / 160;  // 20 .. about 120 (x 100 rev units)
      bytes.push_back(char(int8_t(rev > 127 ? 127 : rev)));
      bytes.push_back(char(int8_t(40 + i / 8)));
    }
  }
  return bytes;
}

std::string CourseZonesMember(int32_t length) {
  std::string bytes(std::size_t(16 * length), '\0');
  auto at = [&](int32_t layer, int32_t zone) -> char& { return bytes[std::size_t(layer * length + zone)]; };
  for (int32_t z = 0; z < length; ++z) {
    at(6, z) = 0;
    at(7, z) = 1;
    at(8, z) = z % 2 == 0 ? 0 : 8;
    at(9, z) = z % 4 == 0 ? 1 : 8;
    at(10, z) = 30;
    at(11, z) = 20;
    at(12, z) = 1;
    at(13, z) = 2;
    at(14, z) = 5;
    at(15, z) = 5;
  }
  return bytes;
}

}  // namespace gamefolder

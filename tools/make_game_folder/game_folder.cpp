#include "game_folder.h"

#include "content_package_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <span>
#include <vector>
#include <fstream>
#include <string>
#include <utility>

#include "game/audio_control/cue_slots.h"
#include "game/achievements/achievement_table.h"
#include "game/data_tables/data_registry.h"
#include "sound_fixtures.h"
#include "sound_groups.h"
#include "scene_movie.h"
#include "game/data_tables/record_block.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_text.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_scene.h"
#include "attract_capture.h"
#include "font_atlas.h"
#include "front_end_movies.h"
#include "hud_layouts.h"
#include "race_assets.h"
#include "showcase_package.h"
#include "game/image_data/image_data.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_globals.h"
#include "game/game_flow/race_flow_a.h"
#include "game/race/entry_list.h"
#include "game/race/race_data.h"
#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/sky_data.h"
#include "game/scene/movie_text_layers.h"
#include "game/scene/texture_registry.h"
#include "camera_data_blocks.h"
#include "car_fixture.h"
#include "course_fixture.h"
#include "course_scene.h"
#include "scene_parts.h"
#include "driver_data.h"
#include "model_files.h"
#include "package_encoder.h"
#include "stream_files.h"
#include "music_tables.h"
#include "race_texts.h"
#include "race_voice_data.h"
#include "race_sounds.h"
#include <fmt/format.h>
#include <fmt/printf.h>
#include "game/audio_control/race_audio.h"
#include "rex/graphics/device_states.h"
#include "rex/memory.h"
#include "table_blocks.h"
#include "texture_blocks.h"
#include "game/effect_modules/effect_module_state.h"
#include "arcade_program.h"
#include "xex_writer.h"
#include "achievement_data.h"
#include "opening_movie.h"
#include "effect_glows.h"
#include "rex/system/achievement_manager.h"

namespace gamefolder {

std::string EmptyTexturePack() {
  std::vector<uint8_t> pack(sizeof(game::TexturePack), 0);
  vk8test::PutBE32(pack, offsetof(game::TexturePack, magic), game::kTexturePackMagic);
  vk8test::PutBE32(pack, offsetof(game::TexturePack, version), game::kTexturePackVersion);
  return std::string(pack.begin(), pack.end());
}

namespace {

using vk8test::ArchivePackage;
using vk8test::TableBlockBuilder;

std::string Name(game::StartupName name) { return game::kStartupNameTexts[name]; }

std::string Bytes(const std::vector<uint8_t>& block) { return std::string(block.begin(), block.end()); }

// The courses' names: the event and course tables name a race's course by
// them, and the race's course packages are named after them.
constexpr const char* kCourseNames[] = {"cr_bay", "cr_hill", "cr_city", "cr_dune"};
// Car 0's second package: its CarSpec entry and contact geometry.
constexpr const char* kCarPartsPackage = "car0_parts";

// The achievement definitions (table type 8): 36 records whose words at 4
// and 8 and bytes at 12 and 13 fill the achievement table. Record n: the
// text id of its unlock message at +4 (the result screen's message list
// shows it), and at +13 its achievement's number less one (the profile's
// unlocked achievements are found by it when the table is rebuilt).
std::string AchievementDefinitions() {
  TableBlockBuilder table(game::kAchievementTableType, 1, 16);
  table.Column("id", game::kColumnInt32, 0)
      .Column("message", game::kColumnInt32, 4)
      .Column("image", game::kColumnInt32, 8)
      .Column("kind", game::kColumnInt8, 12)
      .Column("number", game::kColumnInt8, 13);
  for (int32_t n = 0; n < game::kAchievementCount; ++n) {
    table.Record({n + 1, AchievementMessageText(uint32_t(n)), 100 + n, n % 3, n});
  }
  return Bytes(table.Build());
}

// The event table (type 1, the front end's and the race's): each event's
// name text at +0 (the key column, column 0, by which the race HUD finds
// the race's event record), event keys 1 to 4 at +84, each event's course
// (the course's name text) at +16, record class plus one at +20, its laps
// at +80 (event 2: one lap; the others two), its opponents' car class at
// +24 (the cars of item category 1) and their count at +40: event 1 has
// three opponents. For the front end: events 1.1 to 1.4 (major +4, minor
// +8), no noted value (+52 -1) and the reward of events 1 and 2 (their
// first reward name, +56: the reward table's cars); then the event race's
// event.
constexpr int32_t kEventOneOpponents = 3;
constexpr int32_t kOpponentCategory = 1;
constexpr const char* kRewardCars[] = {"car5", "car3"};
std::string EventTable() {
  TableBlockBuilder table(game::kEventTableType, 1, game::kEventRecordStride);
  table.Column("name", game::kColumnText, 0)
      .Column("event", game::kColumnInt32, 84)
      .Column("course", game::kColumnText, 16)
      .Column("class", game::kColumnInt32, 20)
      .Column("laps", game::kColumnInt32, 80)
      .Column("opponent_class", game::kColumnInt32, 24)
      .Column("opponents", game::kColumnInt32, 40)
      .Column("major", game::kColumnInt32, 4)
      .Column("minor", game::kColumnInt32, 8)
      .Column("noted", game::kColumnInt32, 52)
      .Column("reward0", game::kColumnText, 56);
  for (int32_t n = 1; n <= 4; ++n) {
    const vk8test::TableValue reward = n <= 2 ? vk8test::TableValue(std::string(kRewardCars[n - 1])) : vk8test::TableValue(0);
    table.Record({"ev_" + std::to_string(n), n, std::string(kCourseNames[n - 1]), n % 5 + 1, EventLaps(n),
                  kOpponentCategory, n == 1 ? kEventOneOpponents : 0, 1, n, -1, reward});
  }
  // The event race's event (race kind 0): category 2, event 6 (whose first
  // place grants award entry 4), alone on the first course over two laps.
  table.Record({"ev_5", 5, std::string(kCourseNames[0]), 1, EventLaps(5), kOpponentCategory, 0,
                game::kFrontEndEventCategory, game::kFrontEndEventNumber, -1, 0});
  return Bytes(table.Build());
}

// The reward table (type 4): events 1.1 and 1.2 give the locked car and
// car 3 (reward type 1, earned, lists A and B); then the map's first area
// (type 14 with the area at +4 and index 1 at +8, given from the start:
// source 1), which makes area 1 of the map menu available.
constexpr int32_t kMapAreaRewardType = 14;
constexpr int32_t kRewardGivenFromStart = 1;
std::string RewardTable() {
  TableBlockBuilder table(uint8_t(game::kRewardTableType), 1, game::kRewardRecordExtent);
  table.Column("name", game::kColumnText, 0)
      .Column("major", game::kColumnInt32, 4)
      .Column("minor", game::kColumnInt32, 8)
      .Column("type", game::kColumnInt32, 12)
      .Column("source", game::kColumnInt32, 16)
      .Column("list", game::kColumnInt32, 20);
  for (int32_t n = 1; n <= 2; ++n) table.Record({std::string(kRewardCars[n - 1]), 1, n, 1, 0, n == 1 ? 1 : 0});
  table.Record({std::string("map_area_1"), 1, 1, kMapAreaRewardType, kRewardGivenFromStart, 0});
  return Bytes(table.Build());
}

// The car table (type 2, the front end's item table): six cars of the two
// item categories 1 and 2 (+32, the race's car class: car n's is n % 2 +
// 1) in three groups (+112), keyed by +116, with their package name at +0,
// their HUD package at +4 (the second package of the category-1 cars 0, 2
// and 4, of their CarSpec and contact geometry, at +16: car 0's), their
// revolution limit at +120 (the engine sound's rev scale: 8,000, about the
// engine's top revs), their result category at +124 (FolderCarCategory)
// and their meter's range (the mark at +144, the full scale at +152); all but the sixth available from the start (unlock kind 1
// at +48), the sixth locked until unlock word 1 is set. As items: car n is
// group n / 2 + 1 (+44), variant 1 (+45) of its category, so the folder's
// car (car 0) is category 1, group 1, variant 1. Then the five cars that
// online play unlocks (IsFolderOnlineCar): one in each category 1 to 5,
// unlock kind 4 with their threshold at +88, their name text at +72, group
// 1 variant 2 as items (the race set-up's search for group 1 variant 1
// still finds car 0 first) and race group 26 (+112), which the single
// race's draw keeps out while another car of the class is left; the
// result awards of the five class collections wait for them. Each car's preview eye
// point (+156, +160, +164, floats): the garage's camera, looking at the
// car's origin from ahead and to its side, above its roof.
constexpr int32_t kCarRevLimit = 8000;
// The folder's car's item name (car 0: category 1, group 1, variant 1).
constexpr const char* kShowcaseCarName = "car0";
constexpr int32_t kAvailableFromStart = 1;
constexpr int32_t kUnlockedByProgress = 4;
int32_t CarUnlockKind(int32_t n) {
  if (IsFolderOnlineCar(n)) return kUnlockedByProgress;
  return n == 5 ? game::kLockedUntilUnlocked : kAvailableFromStart;
}
std::string CarTable() {
  TableBlockBuilder table(game::kCarTableType, 1, std::max(game::kCarRecordStride, game::kItemRecordExtent));
  table.Column("name", game::kColumnText, 0)
      .Column("hud", game::kColumnText, 4)
      .Column("parts", game::kColumnText, 16)
      .Column("class", game::kColumnInt32, 32)
      .Column("item_group", game::kColumnInt8, 44)
      .Column("variant", game::kColumnInt8, 45)
      .Column("lock", game::kColumnInt32, 48)
      .Column("text", game::kColumnInt32, 72)
      .Column("threshold", game::kColumnInt32, 88)
      .Column("group", game::kColumnInt32, 112)
      .Column("key", game::kColumnInt32, 116)
      .Column("revs", game::kColumnInt32, 120)
      .Column("category", game::kColumnInt32, 124)
      .Column("unlock", game::kColumnInt32, 136)
      .Column("meter_mark", game::kColumnInt32, 144)
      .Column("meter_full", game::kColumnInt32, 152)
      .Column("eye_x", game::kColumnInt32, 156)
      .Column("eye_y", game::kColumnInt32, 160)
      .Column("eye_z", game::kColumnInt32, 164);
  for (int32_t n = 0; n < kFolderCarCount; ++n) {
    // Every car's CarSpec entry and contact shapes come from the one parts
    // package (a car without one stays inactive in a race).
    const auto parts = vk8test::TableValue(std::string(kCarPartsPackage));
    const bool online = IsFolderOnlineCar(n);
    table.Record({"car" + std::to_string(n), std::string(kPlayerHudPackageName), parts, FolderCarClass(n),
                  online ? 1 : n / 2 + 1, online ? 2 : 1, CarUnlockKind(n),
                  online ? kFolderOnlineCarTextFirst + n - kFolderOnlineCarFirst : 0, FolderCarThreshold(n),
                  online ? kFolderOnlineCarGroup : n % 3, 100 + n, kCarRevLimit,
                  FolderCarCategory(n), 1,
                  kCarMeterMark, kCarMeterFull, std::bit_cast<int32_t>(kCarPreviewEye[0]),
                  std::bit_cast<int32_t>(kCarPreviewEye[1]), std::bit_cast<int32_t>(kCarPreviewEye[2])});
  }
  return Bytes(table.Build());
}

// The course table (type 3, the front end's stage table): courses 0 to 3
// keyed by +604 and, as stages, by stage key n + 1 (+52; the folder's course
// is stage key 1) with entry n of the entry table (+32), its statistics
// entry at +176 its stage key too (a timed run writes its times to view
// 4 + 5 x that entry + the player's category, the view the front end's
// leaderboards read for the stage's key and category), each with its
// name text at +0 (its packages are named by it), its length in metres at
// +8 and the text id of its shown name at +20 (the race info shows both),
// its split count n (2 or 3) at +192, the course positions (in points of the
// course line) of its split points at +180, +184 (the first n - 1: split k
// at (k + 1) / n of the loop; the last split is the start line), its one
// switch zone at +164 (16-bit: the count 1, then the zone's start and end
// points at +166 and +168), the lobby's course map words at +36 to +48 (the
// map's centre on the screen, its pixels per world unit and its angle: the
// course map movie's) and the 21 start pairs of grid table 0 at +196 by driver index (a race of up to
// twenty opponents, the player on index 20; floats): the opponents in rows
// of two from a point of the course line behind the start line backwards,
// 1.5 m to either side of the line (a car's edge 0.6 m inside the road's
// edge where the walls come nearest), rows 15 points (5.2 m: a 4 m car and
// 1.2 m) apart; the player on the line behind the seventh row (the back of
// the folder's race of thirteen opponents, whose cars drive faster than the
// player's automatic driver: they draw away ahead of it and lap it in the
// racing line's lane beside it; its first lap begins when it crosses the
// line), the opponents from 14 on in the rows behind it; the same 21 places
// in the online race's start pairs at +420 by driver index (each console
// puts a session's driver, local or remote, on the place of its index);
// the start pairs of the two
// player cars of a race of players only (race kind 3) at +588..+603: the
// first a point behind the line and a unit to one side of it, the second
// three points farther back on the other side (the road is six units wide),
// and the four start pairs of grid table 2 at +380 (a race of three
// opponents: drivers 0 to 2 the opponents, driver 3 the player), floats:
// the player on its start point, the opponents on the course line 60, 45
// and 30 points ahead of it (196, 211 and 226 behind the line): faster than
// the player, they draw away and do not come round to it again before its
// second lap ends (the attract race's two laps), nor does one start behind
// it and run into it.
// The switch zone (course points 40 to 83: a sixth of the loop, some 40
// points past the start line, which every car drives through once a lap and
// none reaches before the race is some three seconds old): a car's zone
// switch is on while it is there, and with it the car's rear lamps and the
// HUD meter's highlight light.
constexpr int32_t kSwitchZoneStart = 40, kSwitchZoneEnd = 83;
struct GridPair {
  float distance, across;  // course points, metres
};
constexpr GridPair kGridTable2[4] = {{-196.0f, 0.0f}, {-211.0f, 0.0f}, {-226.0f, 0.0f}, {-1.0f, 0.0f}};
constexpr uint32_t kGridTable2Column = 380;
constexpr uint32_t kGridTable0Column = 196;
constexpr uint32_t kOnlineGridColumn = 420;
constexpr int kGridTable0Pairs = 21;
constexpr int kGridPlayerDriver = 20;
constexpr float kGridTable0RowPoints = 15.0f, kGridTable0Across = 1.5f;
constexpr int kGridTable0PlayerRow = 7;
GridPair GridTable0Pair(int driver) {
  const auto row = [](int r) { return -1.0f - kGridTable0RowPoints * float(r); };
  if (driver == kGridPlayerDriver) return {row(kGridTable0PlayerRow), 0.0f};
  const int r = driver / 2 < kGridTable0PlayerRow ? driver / 2 : driver / 2 + 1;
  return {row(r), driver % 2 == 0 ? -kGridTable0Across : kGridTable0Across};
}
std::string CourseTable() {
  TableBlockBuilder table(game::kCourseTableType, 1, std::max(game::kCourseRecordStride, game::kStageRecordExtent));
  table.Column("name", game::kColumnText, 0)
      .Column("entry", game::kColumnInt32, 32)
      .Column("stage_key", game::kColumnInt32, 52)
      .Column("length", game::kColumnInt32, 8)
      .Column("title", game::kColumnInt32, 20)
      .Column("split_at0", game::kColumnInt32, 180)
      .Column("split_at1", game::kColumnInt32, 184)
      .Column("split", game::kColumnInt32, 192)
      .Column("players_d0", game::kColumnInt32, 588)
      .Column("players_w0", game::kColumnInt32, 592)
      .Column("players_d1", game::kColumnInt32, 596)
      .Column("players_w1", game::kColumnInt32, 600)
      .Column("key", game::kColumnInt32, 604)
      .Column("switch_zones", game::kColumnInt16, 164)
      .Column("switch_at0", game::kColumnInt16, 166)
      .Column("switch_end0", game::kColumnInt16, 168)
      .Column("map_x", game::kColumnInt32, 36)
      .Column("map_y", game::kColumnInt32, 40)
      .Column("map_scale", game::kColumnInt32, 44)
      .Column("map_angle", game::kColumnInt32, 48)
      .Column("stats_entry", game::kColumnInt32, 176);
  const auto pair_columns = [&table](const std::string& name, uint32_t column, uint32_t pairs) {
    for (uint32_t k = 0; k < pairs; ++k) {
      table.Column(name + std::to_string(k) + "_at", game::kColumnInt32, column + 8 * k)
          .Column(name + std::to_string(k) + "_across", game::kColumnInt32, column + 8 * k + 4);
    }
  };
  pair_columns("grid0_", kGridTable0Column, kGridTable0Pairs);
  pair_columns("grid2_", kGridTable2Column, 4);
  pair_columns("online_", kOnlineGridColumn, kGridTable0Pairs);
  const auto real = [](float value) { return std::bit_cast<int32_t>(value); };
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t splits = 2 + n % 2;
    const int32_t at1 = splits == 3 ? 2 * kFolderCoursePoints / 3 : 0;
    std::vector<vk8test::TableValue> values = {std::string(kCourseNames[n]), n, n + 1, kCourseLengths[n], kCourseTitleIds[n],
                                               kFolderCoursePoints / splits, at1, splits, real(-1.0f),
                                               real(-1.0f), real(-4.0f), real(1.0f), n,
                                               1, kSwitchZoneStart, kSwitchZoneEnd,
                                               real(kCourseMapCentreX), real(kCourseMapCentreY), real(kCourseMapScale),
                                               real(kCourseMapAngle), n + 1};
    const auto push = [&values, &real](GridPair pair) {
      values.push_back(real(pair.distance));
      values.push_back(real(pair.across));
    };
    for (int k = 0; k < kGridTable0Pairs; ++k) push(GridTable0Pair(k));
    for (const GridPair& pair : kGridTable2) push(pair);
    for (int k = 0; k < kGridTable0Pairs; ++k) push(GridTable0Pair(k));
    table.Record(values);
  }
  return Bytes(table.Build());
}

// The draw-slot parameter records (table type 11) that the view set-up loads
// into draw slots 3 to 15: the default clear day, its sky colour turning
// towards a dusk red and its two slot values apart from record to record.
std::string DrawSlotRecords() {
  constexpr uint32_t kRecords = game::kDrawSlotCount - game::kFirstReloadedSlot;
  constexpr uint32_t kSlotColumn = game::kDrawSlotRecordSize - 4;  // in the record's unread tail
  TableBlockBuilder table(uint8_t(game::kDrawSlotRecordTableType), 1, game::kDrawSlotRecordSize);
  table.Column("slot", game::kColumnInt32, kSlotColumn);
  for (uint32_t n = 0; n < kRecords; ++n) table.Record({int32_t(n + game::kFirstReloadedSlot)});
  std::vector<uint8_t> block = table.Build();
  const float dusk[3] = {0.60f, 0.35f, 0.25f};
  for (uint32_t n = 0; n < kRecords; ++n) {
    game::DrawSlotParamRecord record;
    game::WriteDefaultSkyRecord(record);
    const float t = float(n) / float(kRecords - 1);
    for (uint32_t k = 0; k < 3; ++k) {
      const float base = record.base[1][k], top = record.top[1][k];
      record.base[1][k] = base + (dusk[k] - base) * t;
      record.top[1][k] = top + (dusk[k] * 0.5f - top) * t;
    }
    record.valueA = 0.25f + 0.5f * t;
    record.valueB = 0.75f - 0.5f * t;
    std::memcpy(block.data() + table.FirstRecordOffset() + n * game::kDrawSlotRecordSize, &record, kSlotColumn);
  }
  return Bytes(block);
}

// The screen table: the invitation's screen and the screen it shows with
// (names, key column C1, group column C2, course text, the showcase's
// stream key), and the showcase's record (the menu's showcase key: the
// folder car's item name, which the menu's Showcase button finds under its
// search keys 1/1/1; its own group; no course package; its stream the
// race-stream table's key 2).
std::string ScreenTable() {
  return Bytes(TableBlockBuilder(uint8_t(game::kScreenTableType), 0, 120)
                   .Column("name", game::kColumnText, 0)
                   .Column(game::kLoadNameTexts[game::kLoadC1], game::kColumnText, 4)
                   .Column(game::kLoadNameTexts[game::kLoadC2], game::kColumnText, 16)
                   .Column("course", game::kColumnText, 108)
                   .Column("stream", game::kColumnInt32, 116)
                   .Record({"frontend_main", game::kFlowNameTexts[game::kInvitationKeyName], "main", int32_t(0), int32_t(0)})
                   .Record({"frontend_menu", int32_t(0), "main", int32_t(0), int32_t(0)})
                   .Record({kShowcaseName, kShowcaseCarName, "showcase", int32_t(0), int32_t(2)})
                   .Build());
}

// The packages of the front end's load sets (chain 0): the fixed names, the
// language packages, the screens of the screen table, the course variants
// (a progress block without a variant asks for variant -1); the screen
// records' members by their slots.
std::vector<vk8test::ArchiveMember> RaceFlowMembers(game::LoadName package);

// The front end's resident package holds the menu's sound bank (bank 522,
// the layered menu cues), which the menu loads when it opens.
std::vector<vk8test::ArchiveMember> MenuSoundMembers();

std::vector<vk8test::ArchivePackage> FrontEndPackages() {
  using namespace game;
  constexpr int kOnlineRecord = 4;
  std::vector<vk8test::ArchivePackage> packages;
  auto add = [&](std::string name, std::vector<vk8test::ArchiveMember> members = {}) {
    if (members.empty()) members.push_back({name + "_data", name + " data"});
    packages.push_back({std::move(name), std::move(members)});
  };
  // The screen records' members (records 1 to 3) are the menu movies'
  // texture lists, which the front-end screen binds: the main menu's (record
  // 2's word 16: pool slot 1) names its button plates, the save dialog's
  // (record 3's word 176: the transition slot) its backdrops, the others no
  // texture (their count word +4 is 0); the online record's are the result
  // screen's movie records (slot offset 8 + 4 k: table word k).
  constexpr int kMainMenuRecord = 2;
  constexpr uint16_t kMainMenuListWord = 16;
  static_assert(kMovieSetSlotWords[0] == kMainMenuListWord);
  // Record 3's transition word names the save dialog's backdrops.
  constexpr int kTransitionRecord = 3;
  constexpr uint16_t kTransitionListWord = 176;
  static_assert(kMovieSetSlotWords[kMovieSetTransitionIndex] == kTransitionListWord);
  auto slot_members = [](std::span<const RecordSlot> slots, int record, RecordPackage from) {
    std::vector<vk8test::ArchiveMember> members;
    const std::string data = std::string(8, '\0');
    for (const RecordSlot& slot : slots) {
      if (slot.package != from) continue;
      std::string list = data;
      if (record == kOnlineRecord) list = ResultMovieRecord(slot.offset / 4 - 2);
      if (record == kMainMenuRecord && slot.offset == kMainMenuListWord) list = MainMenuTextureList();
      if (record == kTransitionRecord && slot.offset == kTransitionListWord) list = DialogTextureList();
      members.push_back({"r" + std::to_string(record) + "_" + std::to_string(slot.offset), std::move(list)});
    }
    return members;
  };
  for (LoadName n : {kLoadN1, kLoadN2, kLoadN3, kLoadN4, kLoadN12, kLoadN22}) {
    std::vector<vk8test::ArchiveMember> members = RaceFlowMembers(n);
    if (n == kLoadN1) {
      // The front end's resident package: the menu's sound bank and the
      // main movie and menu of the screen set's start record.
      members = MenuSoundMembers();
      for (auto& movie : FrontEndMovieMembers()) members.push_back(std::move(movie));
    }
    if (!members.empty()) members.insert(members.begin(), {std::string(kLoadNameTexts[n]) + "_data", "data"});
    add(kLoadNameTexts[n], std::move(members));
  }
  add("fe_titles_en_x", slot_members(kScreenRecord1Slots, 1, kFromLanguage));
  add("fe_menu_en_x", slot_members(kScreenRecord2Slots, 2, kFromLanguage));
  add(kLoadNameTexts[kLoadN7], slot_members(kScreenRecord2Slots, 2, kFromOther));
  add(kLoadNameTexts[kLoadN8], slot_members(kScreenRecord3Slots, 3, kFromOther));
  {
    // The buttons package serves screen record 3 and the race's online
    // screen record.
    auto members = slot_members(kScreenRecord3Slots, 3, kFromSecond);
    for (auto& member : slot_members(kOnlineRecordSlots, kOnlineRecord, kFromOther)) members.push_back(std::move(member));
    add(kLoadNameTexts[kLoadN9], std::move(members));
  }
  for (const char* screen : {"frontend_main", "frontend_menu"}) {
    add(std::string(screen) + "_a");
    add(std::string(screen) + "_b");
  }
  for (auto& package : ShowcasePackages()) packages.push_back(std::move(package));
  // Each course variant holds the capture of event 1's race that the
  // front end's attract race plays.
  const std::string capture = AttractRaceCapture();
  for (int v = -1; v <= 4; ++v) {
    const std::string name = "variant" + std::to_string(v);
    add(name, {{name + "_data", name + " data"}, {kFrontEndNameTexts[kCourseVariantCaptureMember], capture}});
  }
  return packages;
}

// The members race flow A's binding looks up in the packages chain 1 loads
// (besides the course's, which come with the race's course data): the race
// menu's texture list and movie and the result screen's seven texts in N11, the
// result screen's buttons in N3, the opponents' driver names and driver
// table in N15.
std::vector<vk8test::ArchiveMember> RaceFlowMembers(game::LoadName package) {
  using namespace game;
  std::vector<vk8test::ArchiveMember> members;
  // The result screen's movie records by their set-up table words: movies
  // 1 to 7 in N11, the main movie in N3.
  constexpr std::pair<RaceFlowName, uint32_t> kResultMembers[] = {
      {kResultMember1, 0}, {kResultMember2, 1}, {kResultMember3, 2}, {kResultMember4, 3},
      {kResultMember5, 4}, {kResultMember6, 6}, {kResultMember7, 7}};
  if (package == kLoadN11) {
    // The race menu's texture list names no texture (its count word +4 is 0).
    members.push_back({kRaceFlowNameTexts[kMenuTextureListMember], std::string(8, '\0')});
    members.push_back({kRaceFlowNameTexts[kMenuMovieMember], RaceMenuMovie()});
    for (const auto& [name, word] : kResultMembers) members.push_back({kRaceFlowNameTexts[name], ResultMovieRecord(word)});
  }
  if (package == kLoadN3) members.push_back({kRaceFlowNameTexts[kResultButtonsMember], ResultMovieRecord(kResultMainMovieWord)});
  if (package == kLoadN15) {
    members.push_back({kRaceFlowNameTexts[kDriverNamesMember], DriverNamesMember()});
    members.push_back({kRaceFlowNameTexts[kDriverTableMember], DriverTableMember()});
  }
  return members;
}


// The course's camera data (member "camera_data", the name the camera code
// looks it up by) on the folder's round course (256 points, 14 units about
// the centre, point 0 in the south-west, running anticlockwise: east along
// the south side first) in the folder's units: an intro of three seconds in
// three cuts (the shot camera, the spot camera's move over its second, the
// trackside camera on anchor 0); the director's programs: 1 (while the car
// waits before the start line) the spot camera, 2 (the racing laps) camera
// 4 from zone lists 1 and 2 spread over the lap: a world eye south of the
// course with a dolly along it, an eye given on the course in the north-east
// (5 profile columns, world units, off point 125) with an orbit of half a
// turn, then an eye fixed to the car behind it. Course positions are left
// for the set-up to fill.
std::string CameraDataMember(float scale) {
  vk8test::CameraDataValues v{.introLength = 900, .introLengthMode1 = 900};
  v.intro = {{0, 6, 1}, {300, 5, 0}, {600, 2, 0}};
  v.programs[1] = {{0, 5, 0}};
  v.programs[2] = {{0, 4, 0}};
  // Zones: a field of view of one radian up to 3 units from the car
  // narrowing to half a radian at 20; aimed half a unit above the course;
  // a slow wobble and a shake with the aim's change; the reference point
  // the car; no view words of their own.
  const std::array<float, 4> fov = {0.5f, 20 * scale, 1.0f, 3 * scale};
  const std::array<int32_t, 8> words = {-2, -2, -2, -2, -2, -2, -2, -2};
  v.zones = {{.startKind = 0, .startX = -4 * scale, .startZ = -17.5f * scale, .hasEnd = 600, .endKind = 0,
              .endX = 8 * scale, .endZ = -17 * scale, .startY = 3 * scale, .endY = 3 * scale, .fieldOfView = fov,
              .dollyAccelerate = 300, .dollyDecelerate = 300, .dollyStart = 0, .wobble = {1, 1, 1},
              .distanceShake = {1, 1, 1, 0}, .aimHeight = 0.5f * scale, .referenceMode = 1, .viewWords = words},
             {.startKind = 1, .startX = 5, .startZ = 125, .startY = 3 * scale, .fieldOfView = fov,
              .orbitCruise = 600, .orbitAccelerate = 150, .orbitDecelerate = 150, .orbitStart = 80,
              .orbitDistance = 3 * scale, .orbitAngleA = {0.3f, 0.3f}, .orbitAngleB = {0, 3.14159265f},
              .orbitDirection = 1, .wobble = {1, 1, 1}, .distanceShake = {1, 1, 1, 0}, .aimHeight = 0.5f * scale,
              .referenceMode = 1, .viewWords = words},
             {.startKind = 2, .startZ = 5 * scale, .startY = 1.5f * scale, .fieldOfView = fov, .wobble = {1, 1, 1},
              .distanceShake = {1, 1, 1, 0}, .aimHeight = 0.5f * scale, .referenceMode = 1, .viewWords = words}};
  v.zoneLists[1] = {{0, 0}, {80, 1}, {170, 2}};
  v.zoneLists[2] = v.zoneLists[1];
  // The trackside point stands outside the loop on +x, turned a quarter
  // turn to look back across the course, one radian wide.
  v.trackside = {{.x = 40 * scale, .y = 3 * scale, .z = 0, .angleY = 1.5707963f, .fieldOfView = 1}};
  // The spot stands 2 up west of the start line, 8 units outside the loop
  // (clear of the opponents' grid places, 2.5 outside it), and flies south
  // towards it in the second of the intro it is shown (300 clock units: a
  // third accelerating, a third steady, a third slowing), looking at the
  // start line, its view narrowing from one radian to 0.7.
  const std::array<float, 3> start_line = {-9.9f * scale, 0.5f * scale, -9.9f * scale};
  v.spots = {{.x0 = -22 * scale, .z0 = 3 * scale, .x1 = -22 * scale, .z1 = -4 * scale, .y0 = 2 * scale,
              .y1 = 1.5f * scale, .fieldOfView = 1.0f, .fieldOfViewEnd = 0.7f, .lookStart = start_line,
              .lookEnd = start_line, .shakeRate = 1, .shakeFactors = {1, 1, 1}, .times = {0, 100, 100, 100},
              .viewWords = words}};
  return Bytes(vk8test::BuildCameraDataBlock(v));
}

// The surface code of the folder course's loose stretch: the wheels of a
// car driving over it throw tinted puffs.
constexpr uint32_t kFolderLooseSurface = 10;

// The members of a course package: the course line's points and profile
// table (K2 and K1) with its spans and surface grids, and tree A of the
// course area map, in the race's grid units; named as the race record's
// members. The grids are road (surface code 0) but for their second section
// range (triangle 2: x >= 0 and z >= the box's low edge + 2 x, the arc from
// about 20 to 90 degrees of the circle), which is loose ground.
// The course's racing-line table (member "course_a"): one 8-byte entry per
// point of the loop, the racing line 6 points (about 2 m) to one side of
// the course line, and its heading the course line's (the heading code
// negated). The opponents keep to that lane; the player's automatic driver
// keeps to the course line, so that the faster opponents pass it beside
// it rather than run into it from behind (they still touch each other).
constexpr float kRacingLineOffset = -6.0f;
std::vector<uint8_t> RacingLineTable(const vk8test::FixtureCourse& course) {
  vk8test::BigEndianBytes table;
  for (const vk8test::PathPointValues& p : course.loop) table.F32(kRacingLineOffset).U16(uint16_t(-int32_t(p.heading))).U16(0);
  return table.bytes;
}

// K10: the scene's wide area tree, its colour patches in world units (the
// units of the cars' display poses, which the views sample): warm brown over
// the loose stretch, the grids' second range, the triangle (0, lo), (hi, hi),
// (0, hi) of the round course's grid box.
std::vector<uint8_t> SceneColourPatches() {
  constexpr float kHalfBox = kLooseStretchHalfBox;
  static_assert(kHalfBox == -vk8test::FixtureCourse::kBoxMin * kFolderCourseRadius / 36);
  vk8test::ColourPatchValues loose;
  loose.originX = 0;
  loose.originZ = -kHalfBox;
  loose.edge1X = kHalfBox;
  loose.edge1Z = 2 * kHalfBox;
  loose.edge2X = 0;
  loose.edge2Z = 2 * kHalfBox;
  for (auto& corner : loose.colours) std::copy(std::begin(kLooseStretchColour), std::end(kLooseStretchColour), corner.begin());
  return vk8test::ColourPatchTree(-kHalfBox - 1, -kHalfBox - 1, 2 * kHalfBox + 2, 2 * kHalfBox + 2, {loose});
}

std::vector<vk8test::ArchiveMember> CourseMembers() {
  const vk8test::FixtureCourse course =
      vk8test::MakeRoundCourse(kFolderCoursePoints, kFolderCourseRadius, kFolderCourseScale);
  auto road = [](std::vector<uint8_t> grid) {
    const uint32_t ranges = uint32_t(grid[0]) << 24 | uint32_t(grid[1]) << 16 | uint32_t(grid[2]) << 8 | grid[3];
    for (uint32_t i = 0; i < ranges; ++i) vk8test::PutBE32(grid, 4 + 4 * i, i == 1 ? kFolderLooseSurface : 0);
    return grid;
  };
  const std::vector<uint8_t>* blocks[] = {&course.points, &course.spans, &course.profile, nullptr, nullptr, &course.treeA};
  const std::vector<uint8_t> grids[2] = {road(course.gridA), road(course.gridB)};
  blocks[3] = &grids[0];
  blocks[4] = &grids[1];
  std::vector<vk8test::ArchiveMember> members;
  for (std::size_t n = 0; n < std::size(blocks); ++n) members.push_back({game::kRaceRecordMemberTexts[n], Bytes(*blocks[n])});
  members.push_back({"k10", Bytes(SceneColourPatches())});
  members.push_back({game::kRaceFlowNameTexts[game::kCourseMemberA], Bytes(RacingLineTable(course))});
  return members;
}

// A car's look in the node's frame (x across, y up from the ground, z along
// the car, its front towards -z): a low body 1.76 wide from 0.3 to 0.8 up
// and 4 long, a cabin on it 1.44 wide up to 1.3 from 0.7 ahead of the middle
// to 1.1 behind it (its roof in the body colour, its sides, front and back
// windows), and four wheels of radius 0.34 on the ground, 0.28 wide, whose
// outer faces stand 0.02 out of the body's sides, their axles 1.3 ahead and
// behind. One drawn part on matrix 0 (the node's root) over one stream of
// position, normal (for the view's light) and texture coordinate, faces drawn
// from both sides, in the cars' texture: the body in car `car`'s band.
constexpr float kCarBodyLow = 0.3f, kCarBodyHigh = 0.8f, kCarBodyHalfWidth = kFolderCarHalfWidth - 0.02f;
constexpr float kCarCabinHigh = 1.3f, kCarCabinHalfWidth = 0.72f, kCarCabinFront = -0.7f, kCarCabinBack = 1.1f;

struct CarMesh {
  vk8test::GeometryStream stream;
  std::vector<uint16_t> indices;

  // A normal in the signed 10-bit fields of a packed normal (x low).
  static uint32_t Packed(float nx, float ny, float nz) {
    const auto ten = [](float f) { return uint32_t(int32_t(std::lround(f * 511.0f))) & 0x3FF; };
    return ten(nx) | ten(ny) << 10 | ten(nz) << 20;
  }
  uint16_t Vertex(const std::array<float, 3>& p, const std::array<float, 3>& n, uint32_t band) {
    for (float f : p) stream.words.push_back(std::bit_cast<uint32_t>(f));
    stream.words.push_back(Packed(n[0], n[1], n[2]));
    for (float f : {CarTextureU(band), 0.5f}) stream.words.push_back(std::bit_cast<uint32_t>(f));
    return uint16_t(stream.vertex_count++);
  }
  // A flat polygon (a fan from its first corner).
  void Face(std::initializer_list<std::array<float, 3>> corners, const std::array<float, 3>& n, uint32_t band) {
    const uint16_t first = uint16_t(stream.vertex_count);
    for (const auto& c : corners) Vertex(c, n, band);
    for (uint16_t k = 2; k < corners.size(); ++k) indices.insert(indices.end(), {first, uint16_t(first + k - 1), uint16_t(first + k)});
  }
  // A box from lo to hi: `sides` the band of its -x and +x faces,
  // `front_back` that of its -z and +z faces, `top` and `bottom` those of
  // its +y and -y faces.
  void Box(const std::array<float, 3>& lo, const std::array<float, 3>& hi, uint32_t sides, uint32_t front_back,
           uint32_t top, uint32_t bottom) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    Face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {-1, 0, 0}, sides);
    Face({{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, {1, 0, 0}, sides);
    Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, -1}, front_back);
    Face({{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}, {0, 0, 1}, front_back);
    Face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0}, top);
    Face({{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}, {0, -1, 0}, bottom);
  }
  // A wheel: an eight-sided prism across the car from x0 to x1 about the
  // axle at (y, z) = (radius, z), tyre-dark all over.
  void Wheel(float x0, float x1, float z, float radius) {
    constexpr int kSides = 8;
    std::array<std::array<float, 2>, kSides> rim;  // (y, z) of each corner
    for (int k = 0; k < kSides; ++k) {
      const float a = (float(k) + 0.5f) * 2 * std::numbers::pi_v<float> / kSides;
      rim[size_t(k)] = {radius + radius * std::sin(a), z + radius * std::cos(a)};
    }
    for (int k = 0; k < kSides; ++k) {
      const auto& p = rim[size_t(k)];
      const auto& q = rim[size_t((k + 1) % kSides)];
      const float mid = (float(k) + 1.0f) * 2 * std::numbers::pi_v<float> / kSides;
      Face({{x0, p[0], p[1]}, {x1, p[0], p[1]}, {x1, q[0], q[1]}, {x0, q[0], q[1]}}, {0, std::sin(mid), std::cos(mid)},
           kCarTyreBand);
    }
    for (const float x : {x0, x1}) {
      const float nx = x == x0 ? -1.0f : 1.0f;
      const uint16_t first = uint16_t(stream.vertex_count);
      for (const auto& p : rim) Vertex({x, p[0], p[1]}, {nx, 0, 0}, kCarTyreBand);
      for (uint16_t k = 2; k < kSides; ++k) indices.insert(indices.end(), {first, uint16_t(first + k - 1), uint16_t(first + k)});
    }
  }
};

static_assert(kCarTextureCars == kFolderCarCount, "a body colour for every car of the car table");

vk8test::GeometryBlock CarBodyGeometry(int32_t car) {
  const uint32_t body = uint32_t(std::clamp(car, 0, kCarTextureCars - 1));
  CarMesh mesh;
  mesh.stream.format = kCarBodyVertexFormat;
  mesh.Box({-kCarBodyHalfWidth, kCarBodyLow, -kFolderCarHalfLength}, {kCarBodyHalfWidth, kCarBodyHigh, kFolderCarHalfLength},
           body, body, body, kCarTyreBand);
  mesh.Box({-kCarCabinHalfWidth, kCarBodyHigh, kCarCabinFront}, {kCarCabinHalfWidth, kCarCabinHigh, kCarCabinBack},
           kCarGlassBand, kCarGlassBand, body, body);
  for (const float side : {-1.0f, 1.0f}) {
    for (const float z : {-kCarAxle, kCarAxle}) {
      const float outer = side * kFolderCarHalfWidth, inner = side * (kFolderCarHalfWidth - kCarWheelWidth);
      mesh.Wheel(std::min(outer, inner), std::max(outer, inner), z, kCarWheelRadius);
    }
  }
  vk8test::GeometryBlock g;
  vk8test::GeometryMaterial material;
  material.states = {{4 * rex::graphics::kCullModeState, rex::graphics::kCullNone}};
  material.refs = {vk8test::GeometryTextureRef{kCarBodyTextureKey, 0x00020202, 0x0101, {}}};
  g.materials = {material};
  g.streams = {mesh.stream};
  g.index_lists = {mesh.indices};
  vk8test::GeometryPart part;
  part.centre[1] = kCarCabinHigh / 2;
  part.radius = std::hypot(kFolderCarHalfWidth, kCarCabinHigh / 2, kFolderCarHalfLength);
  g.parts = {part};
  return g;
}

}  // namespace

void PutCarBody(vk8test::ModelFile& model, int32_t car) {
  vk8test::ModelFileSlot body;
  body.first = {{0, 0, 0}};
  body.geometry = CarBodyGeometry(car);
  for (uint32_t level = 0; level < kCarModelDetailSlots; ++level) model.slots[level] = body;
}

// Car `car`'s model: a model file whose dimensions (in body units) are the
// fixture car's, and which is a node description of kind 0 (a wheeled
// node): its look (body in its colour, cabin, wheels), drawn at every
// detail level (element slots 0 to 3, the part in their first group), a
// mirrored pair of red sprites on its rear face (light items of class 1 on
// channel 16), an emitter of group 1 on the root that also bursts (mask bit 0: a module-1
// puff at each burst the car shows, and a module-8 pair while the node's
// group value is 1; the flag makes the car show its bursts), a light of type 0 on the
// root (lit by the brake level) whose trail carries two points, the car's
// rear lamps (the two parameter records), a second lamp light without a
// trail, a driver
// record on matrix 4, and four tracks: a spin
// track (matrix 20, channel 1), an axis track hanging from it (matrix 21),
// a wave track (matrix 22) and the rear lamps' frame (matrix 23).
std::vector<uint8_t> CarModelBytes(int32_t car) {
  vk8test::ModelFile model;
  model.kind = 0;
  const float dims[7] = {2, 0.25f, 0.5f, 0.25f, 99, 0.375f, 0.75f};
  std::copy(std::begin(dims), std::end(dims), model.dimensions);
  // The sprite: a mirrored pair (byte 2), class 1 (both glow models) on
  // channel 16 (bit 0).
  model.table1 = {{{1, 0x41}}};
  model.table2 = {{{1, 0x03}}};
  model.table3 = {{{0, 0}, {0, 0}}};
  PutCarBody(model, car);
  std::vector<uint8_t> b = model.Bytes();
  const auto put16 = [&b](std::size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
  };
  const auto putf = [&b](std::size_t at, float v) { vk8test::PutBE32(b, at, std::bit_cast<uint32_t>(v)); };
  const std::size_t sprite = model.table_at[0] + 4, emitter = model.table_at[1] + 4;
  // Two lamp lights (type, matrix, point count, first record): the first
  // carries the trail of both lamps, the two 40-byte parameter records
  // (position, direction 0, colour); the second has no trail.
  const std::size_t light = model.table_at[2] + 4, points = light + 2 * 8;
  put16(light + 4, 2);
  put16(light + 8 + 6, 1);
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t at = points + 40 * k;
    putf(at, k == 0 ? -0.35f : 0.35f);  // x, y, z: a rear lamp
    putf(at + 4, 0.2f);
    putf(at + 8, -1.0f);
    putf(at + 24, 1.0f);  // red, green, blue, alpha
    putf(at + 28, 0.15f);
    putf(at + 32, 0.1f);
    putf(at + 36, 1.0f);
  }
  // The rear lamps' glow on the body's rear face (the lamp frame's z of
  // -2.02 is the body's +z face, the one the chase camera sees; the twin at
  // x -0.55), red: the shape values give red, then green and blue.
  put16(sprite, kCarRearLampMatrix);
  for (std::size_t i = 0; i < 3; ++i) putf(sprite + 4 + 4 * i, kCarRearLamp[i]);
  putf(sprite + 16, 1.0f);       // size
  putf(sprite + 20, 1.0f);       // red
  putf(sprite + 24, 0.2f);       // green and blue
  put16(emitter, 0);          // matrix 0
  putf(emitter + 4, 0.4f);    // position x (the mirrored twin at -0.4), y, z
  putf(emitter + 8, 0.1f);
  putf(emitter + 12, -1.0f);
  putf(emitter + 24, -2.0f);  // direction: backwards
  putf(emitter + 28, 0.5f);   // Q
  putf(emitter + 32, 1.0f);   // P
  const std::size_t driver = b.size();
  b.resize(b.size() + 36, 0);
  vk8test::PutBE32(b, 80, uint32_t(driver));
  put16(driver + 4, 4);
  for (std::size_t i = 0; i < 3; ++i) putf(driver + 8 + 4 * i, 0.5f * float(i + 1));
  putf(driver + 20, 0.25f);
  putf(driver + 32, 1.0f);
  constexpr std::size_t kTracks = 4;
  const std::size_t tracks = b.size();
  b.resize(b.size() + 4 + kTracks * 72, 0);
  vk8test::PutBE32(b, 92, uint32_t(tracks));
  vk8test::PutBE32(b, tracks, uint32_t(kTracks));
  struct Track {
    uint16_t matrix, parent;
    uint8_t bits, axis, wave6, wave7;
    float a, v0, v1, v2;
    uint16_t length, delay;
    float yaw;
  };
  // The fourth, matrix 23, is the root turned half round (a yaw of pi, no
  // motion: no angle rate, unit scales, no offset): the rear lamps' frame,
  // whose z axis points the way the car drives, so that their glow faces
  // whoever sees the car from behind.
  const Track list[kTracks] = {{20, 0, 0x0D, 1, 0, 0, 1.0f, 2.0f, 0, 0, 10, 0, 0},
                               {21, 20, 0x02, 3, 0, 0, 0.5f, 0, 0.1f, 0, 15, 5, 0},
                               {22, 0, 0x00, 2, 1, 128, 0.25f, 0.1f, 0.2f, 0.3f, 1, 0, 0},
                               {kCarRearLampMatrix, 0, 0x02, 1, 0, 0, 0, 0, 0, 0, 1, 0, std::numbers::pi_v<float>}};
  for (std::size_t i = 0; i < kTracks; ++i) {
    const std::size_t r = tracks + 4 + 72 * i;
    const Track& t = list[i];
    put16(r, t.matrix);
    put16(r + 2, t.parent);
    b[r + 4] = t.bits;
    b[r + 5] = t.axis;
    b[r + 6] = t.wave6;
    b[r + 7] = t.wave7;
    putf(r + 32, t.a);
    putf(r + 36, t.v0);
    putf(r + 40, t.v1);
    putf(r + 44, t.v2);
    for (std::size_t k = 0; k < 3; ++k) putf(r + 48 + 4 * k, 1.0f);
    put16(r + 60, t.length);
    put16(r + 62, t.delay);
    putf(r + 28, t.yaw);
  }
  return b;
}

namespace {

// How much lower than the fixture car's the folder car's wheel mounts sit
// (world units).
constexpr float kFolderCarMountDrop = 0.5f;

std::string CarModel(int32_t car) { return Bytes(CarModelBytes(car)); }

// Car 0's CarSpec entry (a car that drives on the fixture course) and its
// outline pair, in the race's grid units: both outlines (the collision
// outlines of a pair with a player car and of two opponents, and the wall
// outlines) are the car body's own 1.5 x 3 box, so that cars touch where
// their bodies meet. Its wheel mounts sit
// half a world unit lower than the fixture car's, so that the car rests with
// its course point (the body reference point, half its height up) on the
// course rather than half a unit below it. Its boost levels (the base scale
// an opponent's granted boost of level 1 to 3 ramps to) are a tenth, a fifth
// and three tenths above the rest level: a boosted car takes the folder's
// tight loop without leaving its line.
vk8test::ArchivePackage CarPartsPackage() {
  std::vector<uint8_t> shapes(vk8test::kFixtureGeometryBytes, 0);
  vk8test::WriteBodyOutlinePair(shapes.data(), kFolderCourseScale);
  std::vector<uint8_t> spec = vk8test::FixtureDrivingCarSpecEntry();
  auto& car = reinterpret_cast<game::CarSpecEntry*>(spec.data())->spec;
  car.geometry.frontMountAddition = float(car.geometry.frontMountAddition) - kFolderCarMountDrop * kFolderCourseScale;
  car.geometry.rearMountAddition = float(car.geometry.rearMountAddition) - kFolderCarMountDrop * kFolderCourseScale;
  game::CarPulseTable& pulse = car.pulse;
  pulse.pulseStart = 1.0f;
  for (int k = 0; k < 3; ++k) pulse.pulsePeaks[k] = 1.1f + 0.1f * float(k);
  return {kCarPartsPackage,
          {{game::kCarMemberTexts[game::kCarSpecMember], Bytes(spec)},
           {game::kCarMemberTexts[game::kCarShapeMember], Bytes(shapes)}}};
}

// The packages of a race's load chain (chain 1) that the front end's do not
// cover (F1 is "%s_x"; the language form of a name ends in "_en"): per
// course the package named by its name (CourseMembers with the scene's area
// tree K10, the scene's node description, object records and auxiliary
// block, K5 to K7, its environment K8 and K9, the camera data and a 12-shot
// table), the package of F1 applied to
// it (the scene's node items and texture names, K3 and K4) and the courses'
// shared package of the name's first two characters; car 0's second
// package; the car texture lists
// (member K4 of N14 and of F1 applied to each car's name), the race's
// common packages and the race texts in the language's form (the online
// screen record's members).
std::vector<vk8test::ArchivePackage> RacePackages() {
  using namespace game;
  std::vector<vk8test::ArchivePackage> packages;
  // The course members' names as the image data writes them.
  const std::string k3 = "k3", k4 = "k4", k5 = "k5", k6 = "k6", k7 = "k7", k8 = "k8", k9 = "k9";
  // Every course shows the same scene: its nodes and texture names in the
  // "_x" package, its node description and object records in the course's.
  const CourseScene& scene = FolderCourseScene();
  for (const char* name : kCourseNames) {
    std::vector<vk8test::ArchiveMember> members = CourseMembers();
    members.push_back({k5, Bytes(scene.description)});
    members.push_back({k6, Bytes(scene.objects)});
    members.push_back({k7, Bytes(scene.aux)});
    members.push_back({k8, Bytes(scene.key_headers)});
    members.push_back({k9, Bytes(scene.keys)});
    members.push_back({"camera_data", CameraDataMember(kFolderCourseScale)});
    members.push_back({"camera_shots", Bytes(vk8test::BuildCameraShotTable(12, kFolderCourseScale))});
    packages.push_back({name, std::move(members)});
    packages.push_back({std::string(name) + "_x", {{k3, Bytes(scene.node_items)}, {k4, Bytes(scene.texture_names)}}});
  }
  packages.push_back({std::string(kCourseNames[0]).substr(0, 2), {{"course_zones", "course zones"}}});
  // Each course's sound package (by course key): its zone layers.
  const int32_t zone_length = ZoneLayerLength(kFolderCoursePoints);
  for (int32_t key = 0; key < int32_t(std::size(kCourseNames)); ++key) {
    packages.push_back({fmt::format(fmt::runtime(kCourseSoundPackagePattern), key),
                        {{kCourseZoneMemberText, CourseZonesMember(zone_length)}}});
  }
  // The race packages the car package requests name: one per course and
  // car category (a race of a course), one per event (an event race).
  for (const char* course : kCourseNames) {
    for (int32_t category = 1; category <= game::kItemCategoryCount; ++category) {
      packages.push_back({fmt::sprintf(game::kCourseRacePackageFormat, course, category), {{"race_rules", "race"}}});
    }
  }
  for (int32_t n = 1; n <= 5; ++n) {
    packages.push_back({fmt::sprintf(game::kEventRacePackageFormat, "ev_" + std::to_string(n)), {{"race_rules", "event"}}});
  }
  packages.push_back(CarPartsPackage());
  packages.push_back({kLoadNameTexts[kLoadN14], {{k4, EmptyTexturePack()}}});
  for (int32_t n = 0; n < kFolderCarCount; ++n) packages.push_back({"car" + std::to_string(n) + "_x", {{k4, EmptyTexturePack()}}});
  for (LoadName n : {kLoadN13, kLoadN15, kLoadN17, kLoadN18, kLoadN19, kLoadN21, kLoadN11}) {
    packages.push_back({kLoadNameTexts[n], {{std::string(kLoadNameTexts[n]) + "_data", "race data"}}});
    for (auto& member : RaceFlowMembers(n)) packages.back().members.push_back(std::move(member));
  }
  packages.push_back({std::string(kLoadNameTexts[kLoadN20]) + "_en", {{"voice_data", "race voice"}}});
  std::vector<vk8test::ArchiveMember> texts;
  for (const RecordSlot& slot : kOnlineRecordSlots) {
    if (slot.package == kFromLanguage) texts.push_back({"r4_" + std::to_string(slot.offset), ResultMovieRecord(slot.offset / 4 - 2)});
  }
  packages.push_back({std::string(kLoadNameTexts[kLoadN11]) + "_en_x", std::move(texts)});
  AddRaceAssetMembers(packages, std::string(kCourseNames[0]).substr(0, 2));
  return packages;
}

// The effect modules' package (loaded at start-up and again as the front
// end's set 11): the effect texts and a small sprite texture per module that
// draws one (the member names the modules bind), ARGB with its mip chain:
// one soft round spot per cell of the module's sheet, white in the middle,
// fading to transparent at the rim, tinted per module. Module 1's sheet is
// 4 x 4 cells, module 8's 8 x 8 and module 3's 16 x 8 (its cells' u, v
// steps); the spots grow fainter from the first cell to the last, as a
// puff or a spark fades through its frames. The other modules show one
// spot, but module 2 (the tyre marks): dark rubber grey, opaque along the
// ribbon's middle and fading out to its two edges, the same all along it.
constexpr int kTyreMarkModule = 2;
constexpr uint8_t kTyreMarkGrey = 40;
vk8test::ArchivePackage EffectPackage() {
  vk8test::ArchivePackage package{Name(game::kEffectPackage), {{"effect_texts", "effect texts"}}};
  struct Sheet {
    uint32_t columns, rows, side;  // cells across and down, texels a cell side
  };
  for (int module = 1; module <= 12; ++module) {
    const char* member = game::kEffectTextureMemberTexts[module - 1];
    if (*member == '\0') continue;
    const Sheet sheet = module == 1 ? Sheet{4, 4, 16} : module == 8 ? Sheet{8, 8, 8} : module == 3 ? Sheet{16, 8, 8}
                                                                                                  : Sheet{1, 1, 8};
    const uint32_t width = sheet.columns * sheet.side, height = sheet.rows * sheet.side;
    const uint32_t cells = sheet.columns * sheet.rows;
    std::vector<uint8_t> texels(width * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t cell = (x / sheet.side) * sheet.rows + y / sheet.side;
        const float strength = 1.0f - 0.6f * float(cell) / float(cells);
        const float dx = (float(x % sheet.side) + 0.5f) / float(sheet.side) - 0.5f;
        const float dy = (float(y % sheet.side) + 0.5f) / float(sheet.side) - 0.5f;
        uint8_t* pixel = &texels[4 * (y * width + x)];
        if (module == kTyreMarkModule) {
          pixel[0] = uint8_t(255.0f * std::max(0.0f, 1.0f - 4.0f * dx * dx));
          std::fill(pixel + 1, pixel + 4, kTyreMarkGrey);
          continue;
        }
        const float fall = std::max(0.0f, 1.0f - 4.0f * (dx * dx + dy * dy)) * strength;
        pixel[0] = uint8_t(255.0f * fall);
        pixel[1] = uint8_t(255 - 8 * module);
        pixel[2] = uint8_t(255 - 4 * module);
        pixel[3] = uint8_t(255 - 12 * (module % 4));
      }
    }
    package.members.push_back({member, Bytes(vk8test::MipChainTextureBlock(width, height, texels).Bytes(false))});
  }
  AddEffectGlowMembers(package);
  return package;
}

// The eleven registry blocks in registration order: the race music's
// tracks (the front end's entries, type 5), the race-stream table (15), the
// rewards (4), the game sound object's mixes (11), the draw-slot records
// (6), the commentary's table (9), the events (1), the cars (2), the
// courses (3), the screen table (10) and the achievement definitions (8).
ArchivePackage DataTables() {
  ArchivePackage tables{Name(game::kDataTablePackage), {}, true};
  const std::vector<std::string> blocks = DataTableBlocks();
  for (std::size_t t = 0; t < std::size(game::kDataTableMembers); ++t) {
    tables.members.push_back({Name(game::kDataTableMembers[t]), blocks[t]});
  }
  return tables;
}

// The two start-up banks, short tones: the interface sounds 0 to 6 (bank 520) and
// bank 541, the one of the car showcase's three sequence banks (540 to 542)
// that the folder can give (the menu's own bank is 522): its cues 0 to 6,
// which the showcase's sequence plays. Both are effects (the effects volume).
// The interface sounds' level (dB): they play at full volume, the menu's
// music at its mixes' volumes (0.5: -20 dB) from quiet layers, so that a
// click stands some 10 dB above the music rather than 30.
constexpr float kInterfaceSoundLevel = -20.0f;
const vk8test::ToneBank& MenuBank() {
  // Cues 0 to 6: the menu's focus-in sound (cue 4 of the menu cues) is
  // interface sound 6, a short high click.
  static const vk8test::ToneBank bank = [] {
    constexpr std::pair<float, uint32_t> kTones[] = {{880.0f, 2400}, {660.0f, 2400}, {990.0f, 2400}, {1100.0f, 2400},
                                                    {770.0f, 2400},  {550.0f, 2400}, {1320.0f, 1600}};
    std::vector<vk8test::ToneEntry> sounds;
    for (const auto& [frequency, frames] : kTones) {
      sounds.push_back(
          InSoundGroup(kEffectsSoundGroup, {.frequency = frequency, .frames = frames, .level = kInterfaceSoundLevel}));
    }
    return vk8test::MakeToneBank(520, sounds);
  }();
  return bank;
}
// The menu's sound bank (bank 522): the 22 layers of the menu's layered
// cue set, cue k a looping one-second tone on note k of a pentatonic scale
// rising from 110 Hz (whole cycles, so the loop joins without a click),
// quiet enough for all of them to sound together; music (the music volume).
const vk8test::ToneBank& LanguageBank() {
  static const vk8test::ToneBank bank = [] {
    std::vector<vk8test::ToneEntry> layers;
    for (int k = 0; k < game::kCueSlotCount; ++k) {
      layers.push_back(InSoundGroup(kMusicSoundGroup, {.frequency = float(MenuLayerTone(k)),
                                                       .rate = kMenuLayerRate,
                                                       .frames = kMenuLayerFrames,
                                                       .amplitude = 0.08f,
                                                       .category = kMusicCategory,
                                                       .loop = true}));
    }
    return vk8test::MakeToneBank(game::kGameCueBank, layers);
  }();
  return bank;
}
// The save thumbnails (a 16 x 16 PNG picture) of the three save modes, by
// the names the save layer's image data gives them.
std::vector<vk8test::ArchiveMember> SaveThumbnailMembers() {
  static const uint8_t kThumbnail[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68, 0x36, 0x00, 0x00, 0x01, 0xBE, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x15, 0xD0, 0x21, 0x93, 0x40, 0x50, 0x00, 0x85, 0xD1, 0xFD, 0x39, 0x9B, 0xE5, 0x97, 0xE5, 0x17, 0x8D, 0x24, 0x08, 0x92, 0x11, 0x4F, 0x34, 0x92, 0x20, 0x48, 0x46, 0x7C, 0xD1, 0x48, 0x82, 0x20, 0x19, 0xD1, 0xCF, 0x5A, 0x7B, 0xFB, 0x09, 0xF7, 0xFB, 0xF9, 0xF5, 0x66, 0xDE, 0xE0, 0xCD, 0xBD, 0xD1, 0x5B, 0x7A, 0x6B, 0x6F, 0xEB, 0xE5, 0x1D, 0xBC, 0x93, 0x77, 0xF1, 0x26, 0xEF, 0xEE, 0x3D, 0xBD, 0xB7, 0xF7, 0xE7, 0xD7, 0x93, 0x79, 0x82, 0x27, 0xF7, 0x44, 0x4F, 0xE9, 0xA9, 0x3D, 0xAD, 0x87, 0x67, 0xF0, 0x4C, 0x9E, 0xC5, 0x93, 0x3C, 0xBB, 0xE7, 0xF4, 0xDC, 0x9E, 0x0F, 0x5C, 0x99, 0x2B, 0xB8, 0x72, 0x57, 0x74, 0x95, 0xAE, 0xDA, 0xD5, 0xBA, 0xB8, 0x06, 0xD7, 0xE4, 0x5A, 0x5C, 0xC9, 0xB5, 0xBB, 0x4E, 0xD7, 0xED, 0xFA, 0xC0, 0x91, 0x39, 0x82, 0x23, 0x77, 0x44, 0x47, 0xE9, 0xA8, 0x1D, 0xAD, 0x83, 0x63, 0x70, 0x4C, 0x8E, 0xC5, 0x91, 0x1C, 0xBB, 0xE3, 0x74, 0xDC, 0x8E, 0x0F, 0x6C, 0x99, 0x2D, 0xD8, 0x72, 0x5B, 0xB4, 0x95, 0xB6, 0xDA, 0xD6, 0xDA, 0xD8, 0x06, 0xDB, 0x64, 0x5B, 0x6C, 0xC9, 0xB6, 0xDB, 0x4E, 0xDB, 0x6D, 0xFB, 0x40, 0xCA, 0xA4, 0x20, 0xE5, 0x52, 0x94, 0x4A, 0xA9, 0x96, 0x5A, 0x89, 0x34, 0x48, 0x93, 0xB4, 0x48, 0x49, 0xDA, 0xA5, 0x53, 0xBA, 0xA5, 0x0F, 0xAC, 0x99, 0x35, 0x58, 0x73, 0x6B, 0xB4, 0x96, 0xD6, 0xDA, 0xDA, 0x5A, 0x59, 0x07, 0xEB, 0x64, 0x5D, 0xAC, 0xC9, 0xBA, 0x5B, 0x4F, 0xEB, 0x6D, 0xFD, 0xC0, 0x9C, 0x99, 0x83, 0x39, 0x37, 0x47, 0x73, 0x69, 0xAE, 0xCD, 0xAD, 0x99, 0x79, 0x30, 0x4F, 0xE6, 0xC5, 0x9C, 0xCC, 0xBB, 0xF9, 0x34, 0xDF, 0xE6, 0x0F, 0x8C, 0x99, 0x31, 0x18, 0x73, 0x63, 0x34, 0x96, 0xC6, 0xDA, 0xD8, 0x1A, 0x19, 0x07, 0xE3, 0x64, 0x5C, 0x8C, 0xC9, 0xB8, 0x1B, 0x4F, 0xE3, 0x6D, 0xFC, 0x40, 0x9F, 0xE9, 0x83, 0x3E, 0xD7, 0x47, 0x7D, 0xA9, 0xAF, 0xF5, 0xAD, 0x9E, 0x7E, 0xD0, 0x4F, 0xFA, 0x45, 0x9F, 0xF4, 0xBB, 0xFE, 0xD4, 0xDF, 0xFA, 0x0F, 0xC8, 0x08, 0xE4, 0x44, 0x4A, 0x6A, 0x5A, 0xFF, 0x1B, 0x98, 0x58, 0xFC, 0x17, 0xD8, 0x39, 0xB9, 0xF9, 0x40, 0x97, 0xE9, 0x82, 0x2E, 0xD7, 0x45, 0x5D, 0xA9, 0xAB, 0x75, 0xAD, 0x8E, 0x6E, 0xD0, 0x4D, 0xBA, 0x45, 0x97, 0x74, 0xBB, 0xEE, 0xD4, 0xDD, 0xBA, 0x0F, 0x34, 0x99, 0x26, 0x68, 0x72, 0x4D, 0xD4, 0x94, 0x9A, 0x5A, 0xD3, 0x6A, 0x68, 0x06, 0xCD, 0xA4, 0x59, 0x34, 0x49, 0xB3, 0x6B, 0x4E, 0xCD, 0xAD, 0xF9, 0x40, 0x95, 0xA9, 0x82, 0x2A, 0x57, 0x45, 0x55, 0xA9, 0xAA, 0x55, 0xAD, 0x8A, 0x6A, 0x50, 0x4D, 0xAA, 0x45, 0x95, 0x54, 0xBB, 0xEA, 0x54, 0xDD, 0xAA, 0x0F, 0x14, 0x99, 0x22, 0x28, 0x72, 0x45, 0x54, 0x94, 0x8A, 0x5A, 0xD1, 0x2A, 0x28, 0x06, 0xC5, 0xA4, 0x58, 0x14, 0x49, 0xB1, 0x2B, 0x4E, 0xC5, 0xAD, 0xF8, 0x40, 0xCC, 0xC4, 0x20, 0xE6, 0x62, 0x14, 0x4B, 0xB1, 0x16, 0xDB, 0xFF, 0xFF, 0x71, 0x10, 0x27, 0x71, 0x11, 0x93, 0xB8, 0x8B, 0xA7, 0x78, 0x8B, 0x7F, 0x51, 0xF4, 0x77, 0x10, 0xED, 0x04, 0xCE, 0xA7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  const std::string picture(reinterpret_cast<const char*>(kThumbnail), sizeof(kThumbnail));
  return {{"save_icon", picture}, {"save_icon_race", picture}, {"save_icon_online", picture}};
}
std::vector<vk8test::ArchiveMember> MenuSoundMembers() {
  std::vector<vk8test::ArchiveMember> members = {{"language_bank", LanguageBank().data},
                                                 {"language_samples", LanguageBank().samples}};
  for (auto& member : SaveThumbnailMembers()) members.push_back(std::move(member));
  return members;
}
// The showcase's sequence starts over the menu's music: its tones play as
// loud as the interface sounds.
const vk8test::ToneBank& ShowcaseSequenceBank() {
  static const vk8test::ToneBank bank = [] {
    std::vector<vk8test::ToneEntry> cues = {{.frequency = 220.0f, .rate = 44100, .frames = 4410, .category = 1},
                                            {.frequency = 110.0f, .frames = 4800}};
    for (int k = 2; k < 7; ++k) cues.push_back({.frequency = 110.0f * float(k), .frames = 4800, .amplitude = 0.25f});
    for (vk8test::ToneEntry& cue : cues) {
      cue.level = kInterfaceSoundLevel;
      cue = InSoundGroup(kEffectsSoundGroup, cue);
    }
    return vk8test::MakeToneBank(541, cues);
  }();
  return bank;
}

// The font: two faces rasterised from the system's TrueType font, the
// texts of the subtitle and text roll layers' ids and the race HUD's texts.
// Rasterised once; the reason when it failed.
struct FontData {
  std::string block, textures, problem;
};
const FontData& Font() {
  static const FontData font = [] {
    FontData data;
    std::vector<RasterFace> faces(std::size(kFacePixelHeights));
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (!RasteriseFace(kFontFile, kFacePixelHeights[i], faces[i], data.problem)) return data;
    }
    vk8test::FontContent content;
    for (const RasterFace& face : faces) content.faces.push_back(face.content);
    using vk8test::AsciiCodes;
    content.texts = {{1, 0, AsciiCodes("The engines are warming up.")},
                  {2, 0, AsciiCodes("Three laps to the finish.")},
                  {10, 1, AsciiCodes("Course design")},
                  {11, 1, AsciiCodes("Car handling")},
                  {12, 1, AsciiCodes("Sound")},
                  {20, 1, AsciiCodes("Thanks for playing")},
                  {21, 1, AsciiCodes("See you on the track")}};
    for (vk8test::FontTextContent& text : RaceHudTexts()) content.texts.push_back(std::move(text));
    for (vk8test::FontTextContent& text : FrontEndMovieTexts()) content.texts.push_back(std::move(text));
    // The names of the cars that online play unlocks (their +72).
    for (int32_t k = 0; k < kFolderOnlineCarCount; ++k) {
      content.texts.push_back({kFolderOnlineCarTextFirst + k, 1,
                               AsciiCodes(fmt::format("Online class {} car: unlocked by online races", k + 1))});
    }
    data.block = Bytes(vk8test::BuildFontBlock(content));
    data.textures = FontTextureList(faces, game::kScreenTextTextureId);
    return data;
  }();
  return font;
}

// Writes a file whole; false (with the reason) when it cannot.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string& problem) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) problem = "cannot write " + path.string();
  return bool(out);
}

}  // namespace

const std::string& FontBlock() { return Font().block; }

std::vector<std::string> DataTableBlocks() {
  return {MusicTrackTable(), RaceStreamTable(), RewardTable(),   GameCueMixTable(), DrawSlotRecords(),
          CommentaryTable(), EventTable(),      CarTable(),      CourseTable(),     ScreenTable(),
          AchievementDefinitions()};
}


const vk8test::ArchiveTexts kArchivePaths = {"game:\\data\\archive0.bin", "game:\\data\\archive1.bin",
                                             "game:\\data\\archive2.bin"};

namespace {
const char* FlowText(game::FlowName name) { return game::kFlowNameTexts[name]; }

// The HUD layout package: its members for the race's HUD layout source.
vk8test::ArchivePackage HudPackage() {
  vk8test::ArchivePackage package{kHudPackageName, {}};
  for (const HudLayoutMember& m : MakeHudLayoutPackage().Members()) package.members.push_back({m.name, Bytes(m.bytes)});
  return package;
}

}  // namespace

vk8test::GameArchives StartupArchives() {
  using namespace game;
  vk8test::GameArchives archives;
  archives[0] = {
      {Name(kSoundSetupPackage),
       {{Name(kSoundEngineData), FolderSoundConfig()}, {Name(kSoundEnvironmentData), vk8test::MakeEnvironmentDescription(4)}}},
      {Name(kBankHeaderPackage), {{Name(kFirstBank), MenuBank().data}, {Name(kSecondBank), ShowcaseSequenceBank().data}}},
      {Name(kBankDataPackage), {{Name(kFirstBank), MenuBank().samples}, {Name(kSecondBank), ShowcaseSequenceBank().samples}}, true},
  };
  archives[1] = {
      {Name(kRaceAudioPackage), {{"race_index", "race audio index"}, {kRevProfileMemberText, RevProfilesMember()}}},
      {Name(kStreamPackage),
       {{Name(kStreamData0), MakeFolderStreams().directories[0]},
        {Name(kStreamData1), MakeFolderStreams().directories[1]},
        {Name(kStreamData2), MakeFolderStreams().directories[2]},
        {Name(kStreamData3), MakeFolderStreams().directories[3]},
        {Name(kStreamConfigA), VoicePhraseData()},
        {Name(kStreamConfigB), VoiceSectionData(kCourseNames)}}},
  };
  // The package of every car of the car table (its name text), which the
  // race modes load as a player's or an opponent's car: car 0 the players'
  // by default, cars 2 and 4 event 1's opponents, cars 1, 3 and 5 those of
  // the other class (an online session may choose it), cars 6 to 10 those
  // online play unlocks; all the same model.
  for (int32_t n = 0; n < kFolderCarCount; ++n) {
    const std::string car = "car" + std::to_string(n);
    archives[1].insert(archives[1].begin() + 1 + n,
                       {car, {{car + "_body", fmt::format("car {} body", n)},
                              {game::kCarMemberTexts[game::kCarModelMember], CarModel(n)}}});
  }
  archives[2] = {
      DataTables(),
      EffectPackage(),
      // The texts of the subtitle and text roll movie layers.
      {kMovieTextPackageText,
       {{kSubtitleMemberText, "SIZE: 100\nSHADE: 2 2\nST: 30 150 1\nST: 180 300 2\nEND\n"},
        {kRollMemberTexts[0], "RATE: 10\nTXT:C 0 0 100 10\nTXT:U 40 60 120 11\nTXT:L 40 60 100 12\nEND\n"},
        {kRollMemberTexts[1], "RATE: 12\nTXT:X 320 0 100 20\nTXT:R 40 60 100 21\nEND\n"}}},
      // The flow's text packages: the front end's (English) with the font
      // and its face textures, the region package of region 0xFF and of the
      // others, the loading texts (English) and the messages.
      {std::string(FlowText(kFrontEndTextName)) + "_en",
       {{FlowText(kFontMemberName), Font().block}, {FlowText(kFontTexturesMemberName), Font().textures}}},
      // The title's and the loading screen's status screen movie with a
      // texture list that names no texture.
      {FlowText(kRegionPathFirst),
       {{FlowText(kRegionTitleMemberName), StatusMovie()}, {FlowText(kRegionMenuMemberName), std::string(8, '\0')}}},
      {FlowText(kRegionPathSecond),
       {{FlowText(kRegionTitleMemberName), StatusMovie()}, {FlowText(kRegionMenuMemberName), std::string(8, '\0')}}},
      {std::string(FlowText(kLoadingTextName)) + "_en",
       {{FlowText(kLoadingMovieMemberName), StatusMovie()}, {FlowText(kLoadingTextsMemberName), std::string(8, '\0')}}},
      // The message package: the message screen's movie and its texture
      // list, which names no texture (its count word +4 is 0).
      {FlowText(kMessageTextName),
       {{FlowText(kMessageMovieMemberName), MessageMovie()}, {FlowText(kMessageTextsMemberName), std::string(8, '\0')}}},
      HudPackage(),
  };
  for (auto& package : FrontEndPackages()) archives[1].push_back(std::move(package));
  for (auto& package : RacePackages()) archives[1].push_back(std::move(package));
  AddRaceSoundMembers(archives[1], int32_t(std::size(kCourseNames)));
  return archives;
}

std::string MakeGameImage(const vk8test::GameArchives& archives) {
  uint8_t* base = rex::InitializeGuestMemory();
  // What stands in for the image's data is what our image carries.
  game::WriteImageData();
  std::string arcade_problem;
  if (!WriteArcadeProgramData(arcade_problem)) return {};
  const vk8test::PackageDirectoryLayout layout =
      vk8test::LayOutPackageDirectory(archives, kArchivePaths, game::kImageTableArea);
  if (layout.base + layout.tables.size() > game::kImageDataAreaLimit) return {};
  std::memcpy(rex::GuestToHost(base, layout.base), layout.tables.data(), layout.tables.size());
  // The title data block with the achievements and their icons.
  const std::vector<uint8_t> title_data = AchievementTitleData();
  if (title_data.empty()) return {};
  std::memcpy(rex::GuestToHost(base, rex::system::kTitleDataAddress), title_data.data(), title_data.size());
  *rex::GuestRef<game::PackageDirectoryImage>(game::kPackageDirectoryImageAddress) = layout.record;

  vk8test::XexFixture image;
  image.entry_point = game::kImageEntryPoint;
  image.title_id = kTitleId;
  image.load_address = rex::kGuestImageBase;
  image.image.assign(reinterpret_cast<const char*>(rex::GuestToHost(base, rex::kGuestImageBase)), rex::kGuestImageSize);
  image.image.replace(0, 2, "MZ");
  image.compression = rex::kXexCompressionNone;
  // Read-only data, code, then data.
  const uint32_t page = image.page_size;
  const uint32_t code_start = (rex::kGuestCodeBase - rex::kGuestImageBase) / page;
  const uint32_t code_end = (rex::kGuestCodeBase + rex::kGuestCodeSize - rex::kGuestImageBase + page - 1) / page;
  image.page_runs = {code_start, code_end - code_start, rex::kGuestImageSize / page - code_end};
  return vk8test::MakeXexImage(image);
}

namespace {

// The stream files under audio/.
bool WriteStreamFiles(const std::filesystem::path& folder, std::string& problem) {
  std::error_code ec;
  std::filesystem::create_directories(folder / "audio", ec);
  if (ec) {
    problem = "cannot create " + (folder / "audio").string() + ": " + ec.message();
    return false;
  }
  for (uint32_t f = 0; f < 4; ++f) {
    if (!WriteFile(folder / FolderStreamPath(f), MakeFolderStreams().files[f], problem)) return false;
  }
  return true;
}

}  // namespace

bool WriteGameFolder(const std::filesystem::path& folder, std::string& problem) {
  if (!Font().problem.empty()) {
    problem = "the font: " + Font().problem;
    return false;
  }
  vk8test::ArcadeImageData arcade;
  if (!ArcadeProgramData(arcade, problem)) return false;
  const vk8test::GameArchives archives = StartupArchives();
  const std::string image = MakeGameImage(archives);
  if (image.empty()) {
    problem = "the package directory does not fit in the image";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder / "data", ec);
  if (ec) {
    problem = "cannot create " + (folder / "data").string() + ": " + ec.message();
    return false;
  }
  if (!WriteFile(folder / "default.xex", image, problem)) return false;
  const vk8test::PackageDirectoryLayout layout = vk8test::LayOutPackageDirectory(archives, kArchivePaths, 0);
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
    if (!WriteFile(folder / "data" / ("archive" + std::to_string(a) + ".bin"), layout.files[a], problem)) return false;
  }
  if (!WriteSceneMovie(folder, problem)) return false;
  if (!WriteMapVideos(folder, problem)) return false;
  // The opening movie, where the launcher takes its banner stills.
  if (!WriteOpeningMovie(folder, problem)) return false;
  // A content package of our own in the DLC folder, which each start
  // installs when it is new or changed.
  std::filesystem::create_directories(folder / "DLC", ec);
  if (!WriteFile(folder / "DLC" / vk8test::kSamplePackageName,
                 vk8test::WritePackage(vk8test::SamplePackageSpec()).bytes, problem)) {
    return false;
  }
  return WriteStreamFiles(folder, problem);
}

}  // namespace gamefolder

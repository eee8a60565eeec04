// The race code's image data: class tables, phase tables, constants and
// texts, and its routines in the function table.

#include "game/race/race_data.h"
#include "game/race_modes/race_mode_classes.h"

#include <cstring>
#include <span>
#include <string_view>

#include "game/course/course_data.h"
#include "game/race/entry_list.h"
#include "game/race/race_controller.h"
#include "game/race/race_menu.h"
#include "game/support/class_table.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

constexpr ClassSlot kBaseSlots[] = {MakeClassSlot<&DeleteRaceController>()};
constexpr ClassSlot kSlotsA[] = {MakeClassSlot<&DeleteRaceControllerA>(), MakeClassSlot<&SetupRaceControllerA>(),
                                 MakeClassSlot<&UpdateRaceControllerA>()};
constexpr ClassSlot kSlotsB[] = {MakeClassSlot<&DeleteRaceControllerB>(), MakeClassSlot<&SetupRaceControllerB>(),
                                 MakeClassSlot<&UpdateRaceControllerB>()};
constexpr ClassSlot kSlotsC[] = {MakeClassSlot<&DeleteRaceControllerC>(), MakeClassSlot<&SetupRaceControllerC>(),
                                 MakeClassSlot<&UpdateRaceControllerC>()};
constexpr ClassSlot kSlotsD[] = {MakeClassSlot<&DeleteRaceControllerD>(), MakeClassSlot<&SetupRaceControllerD>(),
                                 MakeClassSlot<&UpdateRaceControllerD>()};
constexpr ClassSlot kViewSlots[] = {MakeClassSlot<&DeleteRaceViews>()};
constexpr ClassSlot kMenuSlots[] = {MakeClassSlot<&DeleteRaceMenu>()};

// The phase tables. Phase 0 ends the race (the racing frames go there when
// the race mode reports the end); the start phases lead to an intro frame,
// which moves on by one, or straight to a racing frame:
//   A: 1 intro -> 2 split views; 3 intro -> 4 two views (special
//      presentation); 0 when the special presentation has no controlling
//      player.
//   B, D: 1 intro -> 2 one view; 2 (special presentation).
//   C: 2 one view; 1 intro before it.
constexpr ClassSlot kNoStep = MakeClassSlot<&RunRaceFrameNoStep>();
constexpr ClassSlot kOneView = MakeClassSlot<&RunRaceFrameOneView>();
constexpr ClassSlot kPhasesA[] = {MakeClassSlot<&FinishRaceA>(), kNoStep, MakeClassSlot<&RunRaceFrameSplitViews>(),
                                  kNoStep, MakeClassSlot<&RunRaceFrameTwoViews>()};
constexpr ClassSlot kPhasesB[] = {MakeClassSlot<&FinishRaceB>(), kNoStep, kOneView};
constexpr ClassSlot kPhasesC[] = {MakeClassSlot<&FinishRaceC>(), kNoStep, kOneView};
constexpr ClassSlot kPhasesD[] = {MakeClassSlot<&FinishRaceB>(), kNoStep, kOneView};

struct TableAt {
  uint32_t address;
  std::span<const ClassSlot> slots;
  int32_t entries;  // words the table holds; those after its slots are 0
};
const TableAt kTables[] = {
    {kRaceControllerClassTable, kBaseSlots, 1}, {kRaceControllerClassTableA, kSlotsA, 3},
    {kRaceControllerClassTableB, kSlotsB, 3},   {kRaceControllerClassTableC, kSlotsC, 3},
    {kRaceControllerClassTableD, kSlotsD, 3},   {kRaceViewClassTable, kViewSlots, 1},
    {kRacePhaseTableA, kPhasesA, kPhaseTableEntriesA}, {kRacePhaseTableB, kPhasesB, kPhaseTableEntriesB},
    {kRacePhaseTableC, kPhasesC, kPhaseTableEntriesC}, {kRacePhaseTableD, kPhasesD, kPhaseTableEntriesD},
    {kRaceMenuClassTable, kMenuSlots, 1},
};

void WriteText(uint32_t address, std::string_view text) {
  std::memset(GuestToHost(address), 0, kRaceTextCapacity);
  std::memcpy(GuestToHost(address), text.data(), text.size());
}

}  // namespace

void WriteRaceClassTables() {
  for (const TableAt& t : kTables) {
    std::memset(GuestToHost(t.address), 0, 4 * uint32_t(t.entries));
    WriteClassTable(t.address, t.slots);
  }
}

void WriteRaceGlobals() { ClearRaceEntryList(kRaceEntryList); }

void WriteRaceImageData() {
  // 2^-24: every 24-bit value maps below 1.
  Store<float>(kRandomFractionScale, 1.0f / 16777216.0f);
  Store<float>(kOnlinePositionScale, 1.0f);
  // Gaps floored at 0 course points and scaled to the course's grid units
  // (the folder's course covers 0.34375 m a point; the opponents' lane
  // choice takes the gaps to metres); a car-less participant's distance
  // counts as it is.
  Store<float>(kRaceGapFloor, 0.0f);
  Store<float>(kRaceGapScale, 0.34375f * kStandInGridScale);
  Store<float>(kCarlessDistanceFactor, 1.0f);
  Store<float>(kRaceViewResetValue, 1.0f);
  // The scene's vectors hold C2 = 1 and W = 1; an entry word counts as it is.
  Store<float>(kRaceSceneC2, 1.0f);
  Store<float>(kRaceSceneW, 1.0f);
  Store<float>(kRaceEntryScale, 1.0f);
  // Class A's options: the five values of the option word.
  for (uint32_t i = 0; i < kRaceOptionTableEntries; ++i) Store<int32_t>(kRaceOptionTable + 4 * i, int32_t(i));
  // A view driven by camera 5 blends its scene fully; a scene frame is one
  // race frame.
  Store<float>(kRaceSceneF5, 1.0f);
  Store<float>(kRaceFrameStep, 1.0f);
  // The race options as the program starts: no view flags (no car hidden,
  // every view in its default mode), car 0 followed, option word 0.
  std::memset(GuestToHost(kRaceOptionsAddress), 0, kRaceMenuClassTable - kRaceOptionsAddress);
  // The in-race panel in the lower left of the 1280 x 720 screen: entries
  // 0, 1, 3, 5, 7, 8 and 10 are the texts' x positions, 2, 4, 6, 9 and 11
  // their y positions (590 to 700); texts drawn at their size (1), fully
  // opaque (1).
  const float layout[kRaceMenuLayoutEntries] = {80, 220, 640, 420, 670, 560, 700, 360, 80, 590, 220, 610};
  for (uint32_t i = 0; i < kRaceMenuLayoutEntries; ++i) Store<float>(kRaceMenuLayout + 4 * i, layout[i]);
  Store<float>(kRaceMenuValueStyle, 1.0f);
  Store<float>(kRaceMenuLabelStyle, 1.0f);
  Store<float>(kRaceMenuUpperBound, 1.0f);
  WriteText(kCourseKeyColumnName, "key");
  WriteText(kEventKeyColumnName, "event");
  WriteText(kRacePackageFormatA, kCourseRacePackageFormat);
  WriteText(kRacePackageFormatB, kEventRacePackageFormat);
}

void RegisterRaceRoutines(rex::FunctionTableBuilder& builder) {
  for (const TableAt& t : kTables) RegisterClassTable(builder, t.slots);
  RegisterRaceModeClassRoutines(builder);
}

}  // namespace game

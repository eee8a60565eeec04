#include "game/game_flow/flow_stand_ins.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_flow_b.h"
#include "game/game_flow/race_flow_c.h"
#include "game/game_flow/race_hud_elements.h"
#include "game/game_flow/screen_tasks.h"
#include "game/controllers/controller_record.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/race/race_controller.h"
#include "game/race/race_menu.h"
#include "game/race/entry_record.h"
#include "game/race/race_data.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_state.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr int32_t kFrontEndEventCount = int32_t(std::size(kFrontEndEvents));
constexpr uint32_t kRaceTypeTwoPlayers = 3;
// The screen-set runner's states the front end watches and writes.
constexpr int32_t kScreenSetRunning = 4;
constexpr int32_t kScreenSetShown = 5;

ActivityObject& ScreenSetActivity() { return *GuestRef<ActivityObject>(ScreenSetObject()); }

// Scripts: per phase a section of labels (0xC0 + event) and commands.
struct ScriptSection {
  int32_t phase;
  std::vector<uint8_t> bytes;
};
const std::vector<ScriptSection>& ScriptOf(int32_t mode) {
  // Mode 0: phase 0 waits for the countdown (44); phase 6 (front end,
  // screen set and messages stepped) runs entry 1 on entering. A first start
  // (3) starts the screen set (3, its init loads chain 0) and polls the title
  // (4) until it has ended. A return (4) passes phase 27 (loading and
  // messages: the loading activity has its first step before anything polls
  // it) to phase 2 (loading and screen set), which lets the loading screen
  // finish once the set is in (10). Phase 12 then opens the menu (12 on
  // entering, 16 on the entered event, whose 5 runs 17) and phase 30 polls
  // it (18) every frame; the menu's end (5) drops the menu's sound bank
  // (19) and goes to phase 24, which closes the screens once the countdown
  // is 0 (79) and requests the race (80).
  static const std::vector<ScriptSection> front_end = {
      {0, {0xC1, 0xF7, 44, 0xC5, 0xF0, 6}},
      {6, {0xC0, 0xF7, 1, 0xC3, 0xF7, 3, 0xC4, 0xF0, 27, 0xC1, 0xF7, 4, 0xC5, 0xF0, 12}},
      {27, {0xC1, 0xF7, 47, 0xC5, 0xF0, 2}},
      {2, {0xC1, 0xF7, 10, 0xC5, 0xF0, 12}},
      {12, {0xC0, 0xF7, 16, 0xC5, 0xF7, 17, 0xF0, 30}},
      {30, {0xC1, 0xF7, 18, 0xC5, 0xF7, 19, 0xF0, 24}},
      {24, {0xC1, 0xF7, 79, 0xC5, 0xF7, 80}},
  };
  static const std::vector<ScriptSection> none;
  return mode == 0 ? front_end : none;
}

constexpr ClassSlot kHandlerSlots[] = {MakeClassSlot<&StandInMenuPlayer>()};

template <auto Fn> uint32_t Routine() { return rex::HostRoutineAddress<Fn>(); }

// The in-race menu the front end keeps for the race it hands over (in the
// race set-up, which the race controller's set-up reads): deleted through
// its slot 0 (flags 1) when the front end is back.
void DeleteFrontEndRaceMenu() {
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  if (const uint32_t menu = setup.menu; menu != 0) {
    CallGuest<uint32_t>(VirtualRoutine(menu, 0), menu, 1u);
    setup.menu = 0;
  }
}

// A new menu with the progress block's stream setting (none when the
// allocation fails).
void CreateFrontEndRaceMenu() {
  DeleteFrontEndRaceMenu();
  const uint32_t menu = console::OperatorNew(kRaceMenuSize);
  if (menu != 0) CreateRaceMenu(menu, Load<int32_t>(kProgressBlock + kProgressStreamSettingOffset));
  GuestRef<RaceSetup>(kGameStateRaceSetupAddress)->menu = menu;
}

// [stand-in] The laps the race is run over: the event table record's word
// +56 (the menu's lap choice is not built).
constexpr uint32_t kEventLapsField = 56;

template <typename... Args> void WarnSetUp(fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn("[flow] {}", fmt::format(what, std::forward<Args>(args)...));
}

// The record of `table` whose numeric column `column_name` holds `key`; 0
// when the table is not loaded or has no such record.
uint32_t RecordByKey(uint32_t table, int32_t key, uint32_t column_name) {
  return table != 0 ? FindTableRecordAlt(table, key, column_name, 0, kValueEqual) : 0;
}

// The menu's race confirmation: the race kind, the event record, the course
// record that the event's course name finds (the name column, exact), and
// the players' car record. A record the tables lack leaves its part of the
// set-up as it was (logged).
void ConfirmFrontEndRace(const FrontEndEvent& chosen) {
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  setup.event.raceKind = uint32_t(chosen.raceType);
  const uint32_t events = ReadableTable(kEventTableType, kEventRecordStride, "event");
  const uint32_t event = RecordByKey(events, chosen.key, kEventKeyColumnName);
  if (event != 0) {
    LoadEventRecord(kGameStateRaceSetupAddress + uint32_t(offsetof(RaceSetup, event)), event);
    setup.laps = Load<int32_t>(event + kEventLapsField);
  } else {
    setup.event.eventKey = chosen.key;
    setup.laps = 1;
    WarnSetUp("no event record has the key {}: the set-up keeps its event", chosen.key);
  }
  const uint32_t courses = ReadableTable(kCourseTableType, kCourseRecordStride, "course");
  const uint32_t name = setup.event.courseName;
  const uint32_t course = courses != 0 && name != 0 ? FindTableRecord(courses, name, 0, 0, kTextEqual) : 0;
  if (course != 0) {
    LoadCourseRecord(kGameStateRaceSetupAddress + uint32_t(offsetof(RaceSetup, course)), course);
  } else {
    WarnSetUp("event {} names no course of the course table: the set-up keeps its course", chosen.key);
  }
  const uint32_t cars = ReadableTable(kCarTableType, kCarRecordStride, "car");
  const uint32_t car = RecordByKey(cars, kFrontEndCarKey, kCourseKeyColumnName);
  const uint32_t first = kGameStateRaceSetupAddress + uint32_t(offsetof(RaceSetup, players[0]));
  const uint32_t second = kGameStateRaceSetupAddress + uint32_t(offsetof(RaceSetup, players[1]));
  if (car == 0) WarnSetUp("no car record has the key {}: the players keep their cars", kFrontEndCarKey);
  if (car != 0) CopyEntryRecord(first, car);
  // Player 2 of the two-player race takes the same car; no other race has
  // a second player.
  if (chosen.raceType != kRaceTypeTwoPlayers) {
    ClearEntryRecord(second);
  } else if (car != 0) {
    CopyEntryRecord(second, car);
  }
}

// The stand-in player's own words: its position in its event list and 1
// once it has answered the menu's current visit.
uint32_t StandInWords() {
  static const uint32_t words = rex::memory::AllocateGuestData(8);
  return words;
}
uint32_t ConfirmedWord() { return StandInWords() + 4; }
// The menu screens' player routine word (after their answers).
uint32_t MenuPlayerWord() { return MenuAnswerRecord() + 4 * kMenuAnswerCount; }

}  // namespace

uint32_t FrontEndEventIndexAddress() { return StandInWords(); }

void InstallStandInMenuPlayer() {
  Store<uint32_t>(MenuPlayerWord(), Routine<&StandInMenuPlayer>());
  Store<int32_t>(FrontEndEventIndexAddress(), 0);
  Store<uint32_t>(ConfirmedWord(), 0);
}

void ConstructStandInFlowMode(int32_t mode) {
  if (mode == 0) {
    ConstructFrontEndFlow();
    return;
  }
  if (mode == 1) ConstructRaceFlowA();
  if (mode == 2) ConstructRaceFlowB();
  if (mode == 3) ConstructRaceFlowC();
}

uint32_t StandInMenuPlayer(uint32_t) {
  // The player answers once per visit of the running menu: the set's state
  // leaves 4 once the menu has finished.
  const int32_t state = ScreenSetActivity().state;
  if (state != kScreenSetRunning) {
    if (state != kScreenSetShown) Store<uint32_t>(ConfirmedWord(), 0);
    return 0;
  }
  if (Load<uint32_t>(ConfirmedWord()) != 0) return 0;
  Store<uint32_t>(ConfirmedWord(), 1);
  const int32_t index = Load<int32_t>(FrontEndEventIndexAddress());
  const FrontEndEvent event = kFrontEndEvents[index >= 0 && index < kFrontEndEventCount ? index : 0];
  Store<int32_t>(FrontEndEventIndexAddress(), (index + 1) % kFrontEndEventCount);

  ConfirmFrontEndRace(event);
  RaceSetup& setup = *GuestRef<RaceSetup>(kGameStateRaceSetupAddress);
  // An ordinary race, not the replay that the last race's flow left set up.
  setup.presentation = 0;
  // The player's view option: the chase camera after the race's opening.
  setup.cameraView = 1;
  CreateFrontEndRaceMenu();
  Store<int32_t>(kProgressBlock + kProgressRaceTypeOffset, event.raceType);
  LogStandInCall("Front end", "event {}: race type {}", event.key, event.raceType);
  // As a START press on the title would: player 1 takes the keyboard pad,
  // so that the race is not held for a missing player.
  AssignControllerPad(ChannelOf(ControllerRecordAddress(0)), kKeyboardPad);
  LogStandInCall("Front end", "player 1 takes pad {} (the title's START press)", kKeyboardPad);
  // A headless run has one pad: player 2 of the two-player race takes it
  // too, else race flow B holds the race for the missing player.
  if (event.raceType == kRaceTypeTwoPlayers) {
    AssignControllerPad(ChannelOf(ControllerRecordAddress(1)), kKeyboardPad);
    LogStandInCall("Front end", "player 2 takes pad {} (a headless run has one pad)", kKeyboardPad);
  }
  // The menu finishes: its screen reports its end to the set's update.
  Store<uint8_t>(ScreenSetObject() + kScreenSetMenuScreen + kScreenCompletionByte, 1);
  return 0;
}

void WriteFlowScriptImageData() {
  for (int32_t mode = 0; mode < kFlowModeCount; ++mode) {
    const uint32_t entries = FlowEntryTableAddress(mode);
    const uint32_t script = FlowScriptAddress(mode);
    std::memset(GuestToHost(entries), 0, kFlowScriptRoom);
    if (mode == 2) WriteRaceFlowBScript(entries, script);
    if (mode == 3) WriteRaceFlowCScript(entries, script);
    uint32_t offset = 0;
    for (const ScriptSection& section : ScriptOf(mode)) {
      std::memcpy(GuestToHost(script + offset), section.bytes.data(), section.bytes.size());
      Store<uint16_t>(entries + 4 * uint32_t(section.phase), uint16_t(offset));
      offset += uint32_t(section.bytes.size());
      Store<uint16_t>(entries + 4 * uint32_t(section.phase) + 2, uint16_t(offset));
    }
  }
}

void RegisterFlowStandInRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kDestroyRaceHudElementsAddress, &rex::GuestAdapter<&DestroyRaceHudElements>);
  RegisterClassTable(builder, kHandlerSlots);
}

}  // namespace game

// Fixture of the game-flow tests: the flow's routines installed, the four
// global mode objects zeroed after every test, and a record of the calls
// that recording routines make.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "../front_end/front_end_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online_manager/online_manager_object.h"
#include "game/race/race_data.h"
#include "game/save_data/progress_block.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/data_area.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace flowtest {

// The flow's routines and class tables (the screens' and the activities'),
// and a fresh game-state object, for the tests of the activities and
// screens; the caller's fixture claims the objects first.
inline void InstallFlowClasses() {
  vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
  vk8test::InstallRoutines(&game::RegisterFrontEndScreenRoutines);
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::WriteScreenObjectClassTables();
  game::WriteFlowActivityClassTables();
  game::ConstructGameStateObject(game::kGameStateObjectAddress);
}

// Calls the deleting destructor in slot 0 of the class table of the object
// in the heap block `block` (at least `size` bytes) with `flags`: it
// returns the object, and frees the block with bit 0 of the flags only.
// True when the block was kept (the caller examines and frees it).
inline bool DeleteThroughSlotZero(uint32_t block, uint32_t size, uint32_t flags) {
  const uint32_t destructor = rex::Load<uint32_t>(rex::Load<uint32_t>(block));
  EXPECT_EQ(rex::CallGuest<uint32_t>(destructor, block, flags), block);
  const uint32_t kept = rex::memory::GeneralHeap().BlockSize(block);
  if ((flags & 1) != 0) {
    EXPECT_EQ(kept, 0u) << "freed";
    return false;
  }
  EXPECT_GE(kept, size) << "kept";
  return true;
}

class FlowTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    vk8test::GuestMemoryTest::SetUp();
    // The flow's tests play with the stand-in menu player.
    game::SetScriptedPlay(true);
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    // The front-end screen's routines: the menu screen's class slots.
    vk8test::InstallRoutines(&game::RegisterFrontEndScreenRoutines);
    game::WriteFlowModeBaseClassTable();
    for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) Claim(game::FlowModeObjectAddress(mode), 1024);
    Claim(game::FlowManagerObject(), sizeof(game::FlowManager));
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
  }

  // A routine at a fresh address that appends `name` (and, for handlers,
  // the number it was run with) to the call record.
  uint32_t Recorder(std::string name) {
    return fakes_.AddAnywhere([this, name](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back(name);
      ctx.r3.u64 = 0;
    });
  }

  std::vector<std::string> calls_;
};

// The four modes on the flow manager with our image's scripts (mode 1 race
// flow A, the others the stand-ins), the race's class tables, the flow's
// activities, and a game object whose render system reports its view ready
// once RenderSideReady has run.
class FlowModesTest : public FlowTest {
 protected:
  static constexpr uint32_t kGame = 0x40D00000;
  static constexpr uint32_t kRenderer = 0x40D01000;
  static constexpr uint32_t kView = 0x40D02000;
  static constexpr uint32_t kViewState = 0x40D03000;

  void SetUp() override {
    FlowTest::SetUp();
    Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
    Claim(game::kGameFlowImageData, game::kGameFlowImageDataEnd - game::kGameFlowImageData);
    Claim(game::kRaceFlowImageData, game::kRaceFlowImageDataSize);
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    for (uint32_t block : {game::kPackageDataBlock, game::kPackageLoaderDataBlock, game::kSystemServicesDataBlock,
                           game::kControllerDataBlock, game::kRaceModesDataBlock, game::kRaceDataBlock}) {
      Claim(block, game::kOwnDataBlockSize);
    }
    Claim(game::kHudLayoutSource, 256);
    // The race flows' capture and result records (a race's capture would
    // outlive the test).
    Claim(game::CaptureRecord(), 32);
    Claim(game::RaceResultRecord(), game::kResultRecordSize);
    Claim(game::kLapRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    Claim(game::kTwoPlayerRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    Claim(game::kOnlineRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    Claim(game::kPositionRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    vk8test::InstallRoutines(&game::RegisterRaceRoutines);
    vk8test::InstallRoutines(&game::RegisterRaceHudClassRoutines);
    game::WriteRaceClassTables();
    game::WriteRaceGlobals();
    game::WriteRaceHudDerivedClassTables();
    game::WriteGameFlowData();
    game::WriteFlowScriptImageData();
    game::WriteRaceFlowImageData();
    // The activities and the screen-set object, on our class tables.
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    game::WriteScreenObjectClassTables();
    game::WriteFlowActivityClassTables();
    game::ConstructScreenSetGlobal(game::ScreenSetObject());
    game::ConstructLoadingActivity();
    game::ConstructMessageActivity();
    Claim(game::FlowNameAddress(game::FlowName(0)), game::kFlowNameCount * 32);
    game::WriteFlowNames();
    for (int32_t mode = 0; mode < game::kFlowModeCount; ++mode) game::ConstructStandInFlowMode(mode);
    // The stand-in player goes straight to its races (its choices have
    // tests of their own).
    game::SkipStandInMenuChoices();
    game::ConstructRaceFlowA();
    game::ConstructGameStateObject(game::kGameStateObjectAddress);
    Claim(kGame, sizeof(game::GameObject));
    WriteBE<uint32_t>(game::kGameObjectPointer, kGame);
    manager_ = game::FlowManagerObject();
    game::InitFlowManager(manager_);
  }

  // Enters the mode the front end has asked for, as the flow manager does.
  void EnterRequestedMode(int32_t mode) {
    Manager().requestedMode = mode;
    game::SwitchFlowModeIfRequested(manager_);
  }
  // One game update with the flow's screen tasks, then the countdown.
  void ScriptFrame() {
    game::UpdateFlowManager(manager_);
    game::RunScreenTasks(game::kGameStateObjectAddress);
    auto& countdown = rex::GuestRef<game::GameObject>(kGame)->settleFrames;
    if (countdown != 0) countdown = countdown - 1;
  }

  void RenderSideReady() {
    Record<game::GameObject>(kGame)->renderer = kRenderer;
    Claim(kRenderer, 16);
    WriteBE<uint32_t>(kRenderer, kView);
    Claim(kView, 32);
    WriteBE<uint32_t>(kView + 16, kViewState);
    Claim(kViewState, 1024);
    WriteBE<uint32_t>(kViewState + 552, 2);
  }

  // Deletes the race controller `created` and puts a controller of ours in
  // its place (returned): its update reports the race over from its third
  // step; its delete, update and finish calls are recorded in race_calls_.
  static constexpr uint32_t kFakeController = 0x40000000;
  static constexpr uint32_t kFakeControllerTable = 0x40001000;
  uint32_t FakeRaceController(uint32_t created) {
    rex::CallGuest<uint32_t>(rex::Load<uint32_t>(rex::Load<uint32_t>(created)), created, 1u);
    Claim(kFakeController, 0x2000);
    WriteBE<uint32_t>(kFakeController, kFakeControllerTable);
    WriteBE<uint32_t>(kFakeControllerTable, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      race_calls_.push_back(ctx.r4.u32 == 1 ? "delete 1" : "delete");
    }));
    WriteBE<uint32_t>(kFakeControllerTable + 8, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      race_calls_.push_back("step");
      ctx.r3.u64 = ++race_steps_ >= 3 ? 1 : 0;
    }));
    WriteBE<uint32_t>(kFakeControllerTable + 12,
                      fakes_.AddAnywhere([this](rex::PPCContext&, uint8_t*) { race_calls_.push_back("finish"); }));
    return kFakeController;
  }

  // Each activity running (state 4, a start request) on a class table of
  // ours, 0x40 bytes apart from `tables` on in the order front end,
  // loading, screen set, message, whose slots record "<activity> <slot>".
  void RecordActivitySteps(uint32_t tables) {
    Claim(tables, 0x100);
    const std::pair<const char*, uint32_t> activities[] = {{"front end", game::FrontEndActivityObject()},
                                                           {"loading", game::LoadingActivityObject()},
                                                           {"screen set", game::ScreenSetObject()},
                                                           {"message", game::MessageActivityObject()}};
    for (const auto& [name, activity] : activities) {
      for (uint32_t slot = 0; slot < 5; ++slot) WriteBE<uint32_t>(tables + 4 * slot, Recorder(std::string(name) + " " + std::to_string(slot)));
      auto a = rex::GuestRef<game::ActivityObject>(activity);
      a->classTable = tables;
      a->state = game::kActivityRunning;
      a->request = 1;
      a->done = 0;
      tables += 0x40;
    }
  }
  // The calls one update of `mode` (its update routine `update`) made at
  // `phase`, entered in an earlier update (no event 0), in order.
  std::vector<std::string> UpdateModeAt(uint32_t mode, uint32_t (*update)(uint32_t), int32_t phase) {
    auto m = rex::GuestRef<game::FlowModeObject>(mode);
    m->phase = phase;
    m->phaseChanged = 0;
    calls_.clear();
    EXPECT_EQ(update(mode), 0u);
    return calls_;
  }
  // An online manager of ours at `manager` (class table at `table`) with
  // the state word `state`, whose steps in (slot 3) and out (slot 16) are
  // recorded as "online in" and "online out".
  void AddRecordedOnlineManager(uint32_t manager, uint32_t table, uint32_t state) {
    Claim(manager, 0x600);
    Claim(table, 0x100);
    WriteBE<uint32_t>(manager, table);
    WriteBE<uint32_t>(manager + game::kOnlineManagerStateOffset, state);
    WriteBE<uint32_t>(table + 4 * 3, Recorder("online in"));
    WriteBE<uint32_t>(table + 4 * 16, Recorder("online out"));
    game::GameStateRecord().onlineManager = uint32_t(manager);
  }

  // The global data registry holding an item table of the front end's
  // (category, group and variant 1 each) with these names: the front-end
  // screen's record tables load it.
  static constexpr uint32_t kItemTableSource = 0x40E30000;
  void LoadMenuItems(const std::vector<std::string>& names) {
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    game::WriteDataTableClassTables();
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::ConstructDataRegistry(game::kDataRegistry);
    Claim(game::kAddOnContentList, sizeof(game::AddOnContentList));
    Claim(game::kFrontEndServicesImageData, game::kFrontEndServicesImageDataEnd - game::kFrontEndServicesImageData);
    game::WriteFrontEndServicesImageData();
    std::vector<fetest::Item> items;
    for (const std::string& name : names) items.push_back({.name = name});
    const std::vector<uint8_t> block = fetest::ItemBlock(1, items).Build();
    Claim(kItemTableSource, uint32_t(block.size()));
    std::memcpy(rex::GuestToHost(kItemTableSource), block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kItemTableSource, uint32_t(block.size())), 1u);
  }

  // The screen set's result screen on a class of ours at `table`: its
  // enter (slot 3), release (4) and per-frame step (6) are recorded in
  // screen_calls_ ("enter", "release", "run"); the step gives the screen
  // its result `selection` on its `result_run`th call after an enter. The
  // other slots answer 0.
  void RecordResultScreen(uint32_t table, int result_run, int32_t selection) {
    Claim(table, 4 * game::kScreenSlotCount);
    const uint32_t zero = fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; });
    for (uint32_t slot = 0; slot < game::kScreenSlotCount; ++slot) WriteBE<uint32_t>(table + 4 * slot, zero);
    const auto record = [&](const char* name, uint32_t slot) {
      WriteBE<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([this, name](rex::PPCContext& ctx, uint8_t*) {
        screen_calls_.push_back(name);
        if (std::string(name) == "enter") screen_runs_ = 0;
        ctx.r3.u64 = 0;
      }));
    };
    record("enter", game::kScreenTextsSlot);
    record("release", game::kScreenFinishSlot);
    const uint32_t screen = game::ScreenSetObject() + game::kScreenSetResultScreen;
    WriteBE<uint32_t>(table + 4 * game::kScreenPreDrawUpdateSlot,
                      fakes_.AddAnywhere([this, screen, result_run, selection](rex::PPCContext& ctx, uint8_t*) {
                        screen_calls_.push_back("run");
                        if (++screen_runs_ == result_run) {
                          WriteBE<int32_t>(screen + game::kSmallListSelectionWord, selection);
                          rex::GuestRef<game::ScreenObject>(screen)->resultReady = 1;
                        }
                        ctx.r3.u64 = 0;
                      }));
    WriteBE<uint32_t>(screen, table);
  }

  game::FlowManager& Manager() { return *rex::GuestRef<game::FlowManager>(manager_); }
  game::GameStateObject& State() { return *rex::GuestRef<game::GameStateObject>(game::kGameStateObjectAddress); }

  uint32_t manager_ = 0;
  std::vector<std::string> race_calls_;
  int race_steps_ = 0;
  std::vector<std::string> screen_calls_;
  int screen_runs_ = 0;
};

}  // namespace flowtest

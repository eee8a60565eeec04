// The flow manager: start, one update per game update, switches between the
// four modes at the end of an update (exit before enter), shut-down.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"

namespace {

using game::FlowManager;
using game::FlowModeObjectAddress;
using rex::GuestRef;

// The four tables lie 0x40 bytes apart, so mode 3's table starts at 0x400000C0 and its three slots
// end at 0x400000CC, inside the 0x100 bytes that SetUp claims.
constexpr uint32_t kModeTables = 0x40000000;  // four class tables of three slots
constexpr uint32_t kGame = 0x40001000;

// Fixture that puts recording fakes behind the four mode objects, so a test reads the order of
// enter, update and exit from calls_. SetUp enters no mode; tests that need a running mode call
// InitFlowManager first.
class FlowManagerTest : public flowtest::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Claim(kModeTables, 0x100);
    Record<game::GameObject>(kGame);
    WriteBE<uint32_t>(game::kGameObjectPointer, kGame);
    game::WriteGameFlowData();
    manager_ = game::FlowManagerObject();
    // Each mode object gets a class table of its own whose operations
    // record "enter n", "update n" and "exit n"; enter also notes which
    // mode object the manager holds in +16 at that moment.
    for (int32_t n = 0; n < game::kFlowModeCount; ++n) {
      const uint32_t table = kModeTables + 0x40 * uint32_t(n);
      const uint32_t object = FlowModeObjectAddress(n);
      WriteBE<uint32_t>(object, table);
      // The lambda captures n and object by value because both are gone once the loop iteration
      // ends, while the fake is called later.
      WriteBE<uint32_t>(table, fakes_.AddAnywhere([this, n, object](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back(fmt::format("enter {}", n));
        // True only if the manager stored the new object before calling its enter.
        enter_saw_itself_.push_back(Manager().currentModeObject == object);
        // A value other than 0 lets the start test see that InitFlowManager passes on what enter
        // returned.
        ctx.r3.u64 = 7;
      }));
      WriteBE<uint32_t>(table + 4, fakes_.AddAnywhere([this, n](rex::PPCContext&, uint8_t*) {
        calls_.push_back(fmt::format("update {}", n));
        // Runs inside the mode's own update, so a request made here arrives before the manager
        // looks for a switch at the end of that update.
        if (on_update_) on_update_();
      }));
      WriteBE<uint32_t>(table + 8, Recorder(fmt::format("exit {}", n)));
    }
  }

  FlowManager& Manager() { return *GuestRef<FlowManager>(manager_); }
  void Update() { EXPECT_EQ(game::UpdateFlowManager(manager_), 0u); }

  uint32_t manager_ = 0;
  std::function<void()> on_update_;
  std::vector<bool> enter_saw_itself_;
};

TEST_F(FlowManagerTest, StartClearsTheWordsAndEntersModeZeroOnceBeforeAnyUpdate) {
  vk8test::LogCapture log;
  // Stale non-zero values go in first, since a word that was already 0 could not show that start
  // clears it.
  Manager().frameCounter = 99;
  Manager().flag = 1;
  Manager().currentMode = 2;
  Manager().requestedMode = 3;
  Manager().randomSeed = 1234;
  WriteBE<uint32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset, 5);

  EXPECT_EQ(game::InitFlowManager(manager_), 7u);  // what the enter returned
  EXPECT_EQ(calls_, (std::vector<std::string>{"enter 0"}));
  EXPECT_EQ(enter_saw_itself_, std::vector<bool>{true});
  EXPECT_EQ(Manager().frameCounter, 0u);
  EXPECT_EQ(Manager().flag, 0);
  EXPECT_EQ(Manager().currentMode, 0);
  EXPECT_EQ(Manager().requestedMode, 0);
  EXPECT_EQ(Manager().randomSeed, 1234u);  // the manager never touches the seed
  EXPECT_EQ(ReadBE<uint32_t>(game::ScreenSetObject() + game::kScreenSetSelectorOffset), 0u);
  EXPECT_TRUE(log.Contains("[flow] start: mode 0"));
}

TEST_F(FlowManagerTest, ARequestSwitchesAtTheEndOfTheUpdateExitBeforeEnter) {
  vk8test::LogCapture log;
  game::InitFlowManager(manager_);
  // Start has already recorded "enter 0"; dropping it leaves just the calls of the update under
  // test.
  calls_.clear();
  enter_saw_itself_.clear();
  // Word 8 of the manager is its requestedMode, so this general setter is how a mode asks for a
  // switch.
  on_update_ = [this] { game::SetObjectWord8(manager_, 1); };
  Update();
  EXPECT_EQ(calls_, (std::vector<std::string>{"update 0", "exit 0", "enter 1"}));
  EXPECT_EQ(enter_saw_itself_, std::vector<bool>{true});
  EXPECT_EQ(Manager().currentMode, 1);
  EXPECT_EQ(Manager().requestedMode, 1);
  EXPECT_EQ(Manager().currentModeObject, FlowModeObjectAddress(1));
  EXPECT_TRUE(log.Contains("[flow] mode 0 -> 1"));

  // The new mode's first update is the next one.
  calls_.clear();
  on_update_ = nullptr;
  Update();
  EXPECT_EQ(calls_, (std::vector<std::string>{"update 1"}));
}

TEST_F(FlowManagerTest, OnlyTheLastRequestOfAnUpdateCounts) {
  game::InitFlowManager(manager_);
  // The cases build on each other without a reset, so their order matters: the first stays in mode
  // 0, the second ends in mode 3, the third starts there and returns to 0, and the fourth asks for
  // 0 while in 0.
  struct Case {
    std::vector<uint32_t> requests;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{2, 0}, {"update 0"}},                          // withdrawn: no exit, no enter
      {{2, 3}, {"update 0", "exit 0", "enter 3"}},     // the last one
      {{0, 0}, {"update 3", "exit 3", "enter 0"}},
      {{0}, {"update 0"}},                             // the current mode again: no switch
  };
  for (const Case& c : cases) {
    calls_.clear();
    on_update_ = [this, &c] {
      for (uint32_t r : c.requests) game::SetObjectWord8(manager_, r);
    };
    Update();
    EXPECT_EQ(calls_, c.calls) << c.requests.front();
  }
}

TEST_F(FlowManagerTest, ARequestAboveModeThreeIsRefusedAndWithdrawn) {
  vk8test::LogCapture log;
  game::InitFlowManager(manager_);
  calls_.clear();
  // 4 is the lowest number without a mode, so it tests the edge of the range.
  on_update_ = [this] { game::SetObjectWord8(manager_, 4); };
  Update();
  EXPECT_EQ(calls_, (std::vector<std::string>{"update 0"}));
  EXPECT_EQ(Manager().currentModeObject, FlowModeObjectAddress(0));
  // The request is set back to the current mode, so the next update does not meet the refused
  // number again.
  EXPECT_EQ(Manager().requestedMode, 0);
  EXPECT_TRUE(log.Contains("[flow] mode 4 requested: there is no such mode; mode 0 stays"));
}

TEST_F(FlowManagerTest, ThePauseByteStopsTheFrameCountButNotTheMode) {
  game::InitFlowManager(manager_);
  calls_.clear();
  Update();
  Update();
  EXPECT_EQ(Manager().frameCounter, 2u);
  GuestRef<game::GameObject>(kGame)->pauseFlagB = 1;
  Update();
  EXPECT_EQ(Manager().frameCounter, 2u);
  // Three updates reached the mode although the frame count stands at 2.
  EXPECT_EQ(calls_.size(), 3u);
  GuestRef<game::GameObject>(kGame)->pauseFlagB = 0;
  Update();
  EXPECT_EQ(Manager().frameCounter, 3u);
}

TEST_F(FlowManagerTest, ShutDownExitsTheCurrentModeOnce) {
  game::InitFlowManager(manager_);
  on_update_ = [this] { game::SetObjectWord8(manager_, 2); };
  Update();
  calls_.clear();
  game::ReleaseFlowChild(manager_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"exit 2"}));
  // Only the object is cleared; both mode numbers keep 2. The second release below then records no
  // further exit.
  EXPECT_EQ(Manager().currentModeObject, 0u);
  EXPECT_EQ(Manager().currentMode, 2);
  EXPECT_EQ(Manager().requestedMode, 2);
  game::ReleaseFlowChild(manager_);
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(FlowManagerTest, SelectFlowModeMapsTheFourModesAndNothingElse) {
  // 4 is the first value past the range and 0xFFFFFFFF reads as -1 in a signed mode field. Both
  // yield object 0, yet the number is still stored in both mode words.
  for (uint32_t mode : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFFu}) {
    const uint32_t object = game::SelectFlowMode(manager_, mode);
    EXPECT_EQ(object, mode < 4 ? FlowModeObjectAddress(int32_t(mode)) : 0u) << mode;
    EXPECT_EQ(uint32_t(Manager().currentMode), mode);
    EXPECT_EQ(uint32_t(Manager().requestedMode), mode);
  }
  EXPECT_EQ(Manager().currentModeObject, 0u);  // the caller stores the object
}

TEST_F(FlowManagerTest, SetObjectWord8WritesOnlyWordEight) {
  constexpr uint32_t kObject = 0x40002000;
  // Fills the words with 0x11111111 to 0x44444444, so a write that strays into a neighbour of word
  // 8 changes a known value.
  for (uint32_t w = 0; w < 4; ++w) WriteBE<uint32_t>(kObject + 4 * w, 0x11111111u * (w + 1));
  game::SetObjectWord8(kObject, 0xCAFEF00D);
  EXPECT_EQ(ReadBE<uint32_t>(kObject + 4), 0x22222222u);
  EXPECT_EQ(ReadBE<uint32_t>(kObject + 8), 0xCAFEF00Du);
  EXPECT_EQ(ReadBE<uint32_t>(kObject + 12), 0x44444444u);
}

}  // namespace

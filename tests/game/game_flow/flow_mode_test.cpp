// Flow mode objects: the event ring, phase changes and handler dispatch, the
// flow script interpreter on hand-made sections, the event step, and the
// activity lifecycle.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "flow_test.h"

namespace {

using game::FlowModeObject;
using rex::GuestRef;

constexpr uint32_t kEntries = 0x40000000;
constexpr uint32_t kScript = 0x40000400;
constexpr uint32_t kActivity = 0x40000800;
constexpr uint32_t kActivityTable = 0x40000900;

class FlowModeTest : public flowtest::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Claim(kEntries, 0x1000);
    mode_ = game::FlowModeObjectAddress(1);  // 55 handlers, 22 script entries
    FlowModeObject& m = Mode();
    m.classTable = game::FlowModeBaseClassTable();
    m.entryTable = kEntries;
    m.script = kScript;
    // Every handler records its number, the phase it ran in and that
    // phase's frame count; handler 9 also posts event 3 to its mode.
    for (uint32_t n = 0; n < 55; ++n) {
      WriteBE<uint32_t>(mode_ + game::kFlowHandlerTableOffset + 4 * n,
                        fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                          const uint32_t mode = ctx.r3.u32;
                          const int32_t n = int32_t(ctx.r4.u32);
                          calls_.push_back(fmt::format("h{} in {} after {}", n, int32_t(Mode().phase),
                                                       uint32_t(Mode().framesInPhase)));
                          if (n == 9) game::PostFlowEvent(mode, 3);
                          ctx.r3.u64 = 0;
                        }));
    }
  }

  FlowModeObject& Mode() { return *GuestRef<FlowModeObject>(mode_); }

  // Lays out the sections of the given phases one after the other.
  void Script(const std::map<int32_t, std::vector<uint8_t>>& sections) {
    uint32_t offset = 0;
    for (const auto& [phase, bytes] : sections) {
      WriteBE<uint16_t>(kEntries + 4 * uint32_t(phase), uint16_t(offset));
      for (uint8_t b : bytes) WriteBE<uint8_t>(kScript + offset++, b);
      WriteBE<uint16_t>(kEntries + 4 * uint32_t(phase) + 2, uint16_t(offset));
    }
  }

  void Run(int32_t phase, int32_t event) { game::RunFlowScript(mode_, phase, event); }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    calls.swap(calls_);
    return calls;
  }

  uint32_t mode_ = 0;
};

TEST_F(FlowModeTest, SectionsRunTheCommandsOfTheirEvent) {
  struct Case {
    const char* what;
    std::vector<uint8_t> section;  // phase 0
    int32_t event;
    std::vector<std::string> calls;
    int32_t phase;  // afterwards
    std::vector<uint8_t> next = {0x00};  // phase 1's section, right after
  };
  const Case cases[] = {
      {"set phase, then a command; the next label ends the run", {0xC3, 0xF0, 0x05, 0xF7, 0x02, 0xC4, 0xF0, 0x06},
       3, {"h5 in 0 after 0", "h2 in 5 after 0"}, 5},
      {"the second label's commands are not the first one's", {0xC3, 0xF0, 0x05, 0xF7, 0x02, 0xC4, 0xF0, 0x06}, 4,
       {"h6 in 0 after 0"}, 6},
      {"an event without a label runs nothing", {0xC3, 0xF0, 0x05}, 7, {}, 0},
      {"a first byte that is no label is still compared", {0xF3, 0xF0, 0x07}, 0xF3 - 0xC0, {"h7 in 0 after 0"}, 7},
      {"a label right after a label: the first event", {0xC1, 0xC2, 0xF0, 0x08}, 1, {"h8 in 0 after 0"}, 8},
      {"a label right after a label: the second event", {0xC1, 0xC2, 0xF0, 0x08}, 2, {"h8 in 0 after 0"}, 8},
      {"two bytes that are no opcodes run nothing", {0xC1, 0x05, 0x06, 0xF0, 0x04}, 1, {}, 0},
      {"an operand in the label range is taken for a label", {0xC1, 0xF0, 0xC5, 0xC2, 0xF7, 0x03}, 5,
       {"h3 in 0 after 0"}, 0},
      {"0xF6 ends the run", {0xC1, 0xF7, 0x01, 0xF6, 0xF7, 0x02}, 1, {"h1 in 0 after 0"}, 0},
      {"0xF8 to 0xFF do nothing and the run goes on", {0xC1, 0xF9, 0xFF, 0xF7, 0x02}, 1, {"h2 in 0 after 0"}, 0},
      {"a run goes on past its section", {0xC1, 0xF7, 0x01}, 1, {"h1 in 0 after 0", "h3 in 0 after 0"}, 0,
       {0xF7, 0x03, 0x00}},
  };
  for (const Case& c : cases) {
    Mode().phase = 0;
    Script({{0, c.section}, {1, c.next}});
    Run(0, c.event);
    EXPECT_EQ(Calls(), c.calls) << c.what;
    EXPECT_EQ(Mode().phase, c.phase) << c.what;
  }
}

TEST_F(FlowModeTest, SetFlowPhaseRunsTheHandlerBeforeThePhaseChanges) {
  Mode().phase = 2;
  Mode().framesInPhase = 9;
  Mode().phaseChanged = 0;
  game::SetFlowPhase(mode_, 4);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h4 in 2 after 9"});
  EXPECT_EQ(Mode().phase, 4);
  EXPECT_EQ(Mode().framesInPhase, 0u);
  EXPECT_EQ(Mode().phaseChanged, 1);
}

TEST_F(FlowModeTest, CallAndReturnComeBackThroughTheCallersHandler) {
  Script({{0, {0xC1, 0xF1, 0x04}}, {4, {0xC1, 0xF2}}});
  Run(0, 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h4 in 0 after 0"});
  EXPECT_EQ(Mode().stackCount, 1u);
  EXPECT_EQ(Mode().stack[0], 0);
  Run(4, 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h0 in 4 after 0"});
  EXPECT_EQ(Mode().phase, 0);
  EXPECT_EQ(Mode().stackCount, 0u);
}

TEST_F(FlowModeTest, TheStackKeepsWithinItsTenWords) {
  vk8test::LogCapture log;
  // Eleven pushes: the eleventh is refused; then a drop, a clear, and a
  // return and a drop on the empty stack, both refused.
  std::vector<uint8_t> pushes = {0xC1};
  for (uint8_t v = 0; v < 11; ++v) pushes.insert(pushes.end(), {0xF3, uint8_t(10 + v)});
  Script({{0, pushes}, {1, {0xC1, 0xF4, 0xC2, 0xF5, 0xF2, 0xF4}}, {2, {0x00}}});
  Run(0, 1);
  EXPECT_EQ(Mode().stackCount, 10u);
  EXPECT_EQ(Mode().stack[9], 19);
  EXPECT_TRUE(log.Contains("a push onto the full phase stack (10 words) is refused"));
  Run(1, 1);
  EXPECT_EQ(Mode().stackCount, 9u);
  Run(1, 2);
  EXPECT_EQ(Mode().stackCount, 0u);
  EXPECT_EQ(Mode().phase, 0);  // the return found nothing to return to
  EXPECT_TRUE(log.Contains("a return of the empty phase stack is refused"));
  EXPECT_TRUE(log.Contains("a drop of the empty phase stack is refused"));
  EXPECT_TRUE(Calls().empty());
}

// A call on a full stack cannot remember its return (the push is refused,
// the words after the stack stay as they are) but still goes to its phase.
TEST_F(FlowModeTest, ACallOnAFullStackStillGoesToItsPhase) {
  vk8test::LogCapture log;
  std::vector<uint8_t> section = {0xC1};
  for (uint8_t v = 0; v < 10; ++v) section.insert(section.end(), {0xF3, uint8_t(10 + v)});
  section.insert(section.end(), {0xF1, 0x04});
  Script({{0, section}, {4, {0x00}}});
  Run(0, 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h4 in 0 after 0"});
  EXPECT_EQ(Mode().phase, 4);
  EXPECT_EQ(Mode().stackCount, 10u);
  EXPECT_EQ(Mode().stack[9], 19);
  EXPECT_EQ(Mode().cursor, uint32_t(section.size())) << "the cursor is not overwritten by an eleventh word";
  EXPECT_TRUE(log.Contains("a push onto the full phase stack (10 words) is refused"));
}

// A label whose command runs a handler that posts the label's event again
// (handler 9 posts event 3): one drain takes a bounded number of events, the
// step ends, and the event waiting in the ring is taken by the next step.
TEST_F(FlowModeTest, AScriptThatKeepsPostingItsEventDoesNotHoldTheStep) {
  vk8test::LogCapture log;
  Script({{0, {0xC3, 0xF7, 0x09}}});
  Mode().phase = 0;
  Mode().phaseChanged = 0;
  game::PostFlowEvent(mode_, 3);
  game::RunFlowEventStep(mode_);
  // The drain takes the bound's events: the 3s (each runs handler 9, which
  // posts another) and the step's own event 1 among them.
  EXPECT_EQ(Calls().size(), game::kFlowEventsPerDrain - 1);
  EXPECT_NE(Mode().readIndex, Mode().writeIndex) << "an event waits for the next step";
  EXPECT_EQ(Mode().framesInPhase, 1u) << "the step ended";
  EXPECT_TRUE(log.Contains("64 events in one drain: its script keeps posting them"));
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls().size(), game::kFlowEventsPerDrain - 1) << "the next step goes on with them";
}

TEST_F(FlowModeTest, NumbersPastTheModesTablesRunNothing) {
  vk8test::LogCapture log;
  Script({{0, {0xC1, 0xF0, 22, 0xF7, 55, 0xF7, 54, 0xF0, 21}}, {21, {0x00}}});
  Run(0, 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"h54 in 0 after 0", "h21 in 0 after 0"}));
  EXPECT_EQ(Mode().phase, 21);
  EXPECT_TRUE(log.Contains("phase 22 is refused: the mode has 22 phases"));
  EXPECT_TRUE(log.Contains("handler 55 is refused: the mode has 55 handlers"));
  Run(22, 1);
  EXPECT_TRUE(log.Contains("event 1 in phase 22 is refused: the mode has 22 script entries"));
  // An object that is none of the four modes has no tables at all.
  constexpr uint32_t kStranger = 0x40002000;
  Record<FlowModeObject>(kStranger);
  game::DispatchFlowPhaseHandler(kStranger, 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(FlowModeTest, ARunStopsAtTheScriptsEnd) {
  vk8test::LogCapture log;
  // The last section ends with an opcode whose operand would lie past it.
  Script({{0, {0xC2, 0xF7, 0x01, 0xC1, 0xF7}}});
  Run(0, 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(log.Contains("the operand of command 0xf7 lies past the script's end (5)"));
  // A label as the last byte: its first command would lie past the end.
  log.Clear();
  Script({{0, {0xC2, 0xF7, 0x01, 0xC1}}});
  Run(0, 1);
  EXPECT_TRUE(log.Contains("the commands of event 1 in phase 0 run past the script's end (4)"));
  // A run that ends with the script after a command stops quietly.
  log.Clear();
  Script({{0, {0xC1, 0xF7, 0x01}}});
  Run(0, 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h1 in 0 after 0"});
  EXPECT_FALSE(log.Contains("[flow]"));
}

TEST_F(FlowModeTest, TheRingHoldsFifteenEventsAndRefusesTheSixteenth) {
  vk8test::LogCapture log;
  for (int32_t e = 0; e < 15; ++e) game::PostFlowEvent(mode_, 20 + e);
  game::PostFlowEvent(mode_, 99);
  EXPECT_TRUE(log.Contains("event 99 is refused: 15 events are waiting"));
  EXPECT_EQ(Mode().readIndex, 0u);
  EXPECT_EQ(Mode().writeIndex, 15u);
  for (int32_t e = 0; e < 15; ++e) EXPECT_EQ(Mode().ring[e], 20 + e);
  game::PostFlowEventBack(mode_);  // still full
  EXPECT_EQ(Mode().writeIndex, 15u);
}

TEST_F(FlowModeTest, TheEventStepDrainsTwiceAndCountsTheFrame) {
  // Phase 0: event 0 goes to phase 3. Phase 3: event 0 would run handler 7
  // (it never gets event 0 in the step that entered it); event 1 runs
  // command 2.
  Script({{0, {0xC0, 0xF0, 0x03}}, {3, {0xC0, 0xF7, 0x07, 0xC1, 0xF7, 0x02}}});
  game::EnterFlowMode(mode_);
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"h3 in 0 after 0", "h2 in 3 after 0"}));
  EXPECT_EQ(Mode().phaseChanged, 0);
  EXPECT_EQ(Mode().framesInPhase, 1u);
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h2 in 3 after 1"});
  EXPECT_EQ(Mode().framesInPhase, 2u);
}

TEST_F(FlowModeTest, APhaseEnteredInTheSecondDrainGetsEventZeroNextStep) {
  Script({{0, {0xC1, 0xF0, 0x04}}, {4, {0xC0, 0xF7, 0x06}}});
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h4 in 0 after 0"});
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h6 in 4 after 1"});
}

TEST_F(FlowModeTest, APostInTheSecondDrainIsReadInThePhaseTheDrainBeganIn) {
  // Phase 1, event 1: phase 9, whose handler posts event 3; event 3 is
  // command 8 in phase 1 and command 10 in phase 9.
  Script({{1, {0xC1, 0xF0, 0x09, 0xC3, 0xF7, 0x08}}, {9, {0xC3, 0xF7, 0x0A}}});
  Mode().phase = 1;
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"h9 in 1 after 0", "h8 in 9 after 0"}));
}

TEST_F(FlowModeTest, ANegativeEventEndsADrainAndTheRestWaits) {
  Script({{0, {0xC5, 0xF7, 0x05, 0xC6, 0xF7, 0x06}}});
  for (int32_t e : {5, -1, 6}) game::PostFlowEvent(mode_, e);
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h5 in 0 after 0"});
  game::RunFlowEventStep(mode_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"h6 in 0 after 1"});
}

TEST_F(FlowModeTest, EnterResetsPhaseAndStackButKeepsTheRing) {
  Mode().phase = 7;
  Mode().stackCount = 3;
  Mode().framesInPhase = 40;
  game::PostFlowEvent(mode_, 12);
  game::EnterFlowMode(mode_);
  EXPECT_EQ(Mode().phase, 0);
  EXPECT_EQ(Mode().stackCount, 0u);
  EXPECT_EQ(Mode().framesInPhase, 0u);
  EXPECT_EQ(Mode().phaseChanged, 1);
  EXPECT_EQ(Mode().writeIndex - Mode().readIndex, 1u);
  EXPECT_TRUE(Calls().empty());  // no handler runs on enter
}

class ActivityTest : public flowtest::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Claim(kActivity, 0x200);
    WriteBE<uint32_t>(kActivity, kActivityTable);
    WriteBE<uint32_t>(kActivityTable + 4, Recorder("init"));
    WriteBE<uint32_t>(kActivityTable + 8, Recorder("start"));
    WriteBE<uint32_t>(kActivityTable + 12, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("update");
      ctx.r3.u64 = uint64_t(finish_after_ != 0 && --finish_after_ == 0 ? 1 : 0);
    }));
    WriteBE<uint32_t>(kActivityTable + 16, Recorder("finish"));
  }
  game::ActivityObject& Activity() { return *GuestRef<game::ActivityObject>(kActivity); }
  // Steps n times; the states after each step.
  std::vector<int32_t> Step(int n) {
    std::vector<int32_t> states;
    for (int i = 0; i < n; ++i) {
      game::RunActivityLifecycle(kActivity);
      states.push_back(Activity().state);
    }
    return states;
  }
  int finish_after_ = 0;
};

TEST_F(ActivityTest, AStartedActivityRunsUntilItsUpdateReportsDone) {
  Step(2);
  EXPECT_TRUE(calls_.empty());  // idle without a request
  Activity().request = 1;
  finish_after_ = 2;
  EXPECT_EQ(Step(7), (std::vector<int32_t>{1, 2, 4, 4, 6, 0, 0}));
  EXPECT_EQ(calls_, (std::vector<std::string>{"init", "start", "update", "update", "finish"}));
  EXPECT_EQ(Activity().done, 1);
  EXPECT_EQ(Activity().request, 0);
}

TEST_F(ActivityTest, StopRequests) {
  struct Case {
    const char* what;
    int32_t steps_before;  // steps after the start request, before the stop request
    std::vector<std::string> calls;
    int32_t request_after;
  };
  const Case cases[] = {
      {"stop overwrites the start before the first step: nothing runs", 0, {}, 2},
      {"stop in state 1 still runs init, start, one update and finish", 1,
       {"init", "start", "update", "finish"}, 0},
      {"stop while running ends at the next update", 4, {"init", "start", "update", "update", "finish"}, 0},
  };
  for (const Case& c : cases) {
    calls_.clear();
    Activity().state = 0;
    Activity().request = 1;
    Activity().done = 0;
    finish_after_ = 0;
    Step(c.steps_before);
    Activity().request = 2;
    Step(8);
    EXPECT_EQ(calls_, c.calls) << c.what;
    EXPECT_EQ(Activity().state, 0) << c.what;
    EXPECT_EQ(Activity().request, c.request_after) << c.what;
  }
}

TEST_F(ActivityTest, AStartRequestWhileRunningStartsItAgainAfterwards) {
  Activity().request = 1;
  finish_after_ = 2;
  Step(3);  // running
  Activity().request = 1;
  finish_after_ = 1;
  Step(3);  // update (done), finish, then the pending start is taken
  EXPECT_EQ(Activity().state, 1);
  EXPECT_EQ(Activity().request, 0);
}

TEST_F(ActivityTest, OtherStatesDoNothing) {
  for (int32_t state : {3, 5, 7, -1}) {
    Activity().state = state;
    Activity().request = 1;
    Step(1);
    EXPECT_EQ(Activity().state, state);
    EXPECT_EQ(Activity().request, 1);
  }
  EXPECT_TRUE(calls_.empty());
}

}  // namespace

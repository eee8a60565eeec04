/*
 * Checks how game actions such as steering are turned into controller input. The channel's kind
 * selects a layout, the record's chosen button for that layout and action selects a descriptor,
 * and the descriptor's class decides whether a query reads analog values or button words. New
 * choices are first stored as pending and take effect only when applied. The tests feed pads
 * through Press or write the channel directly, then compare the queries' results.
 */
#include "controllers_test.h"

namespace {

using namespace game;
using vk8test::ControllersTest;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

class GameActions : public ControllersTest {
 protected:
  // Slot 0 holds controller 0 (layout 0).
  void SetUp() override {
    // The base set-up claims the memory and writes the binding tables, so it has to run before the
    // records are initialised or updated.
    ControllersTest::SetUp();
    InitInput();
    Press(Gamepad{pad::kA});
    Press(Gamepad{});
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // controller.
    ASSERT_EQ(Channel(0).kind, kKindPresent);
  }
  // Replaces the whole state of controller 0 and runs one frame. Anything not named in the
  // argument is released, and a button still down from the previous call is not a new press.
  void Press(const Gamepad& g) {
    pads_.Set(0, g);
    Update();
  }
  // The update writes only kinds 0 and 4; layout 1 is chosen by hand.
  void UseLayout1() { Channel(0).kind = kKindLayout1; }
  // Follows guest addresses from layout to action to the list of choices and returns a reference
  // into the live table, so writing through it changes what the queries read. The indices are not
  // checked.
  InputDescriptor& Descriptor(int layout, int action, int choice) {
    uint32_t bindings = GuestRef<ActionBindingTable>(kActionBindingTable)->layouts[layout];
    return GuestRef<InputDescriptor>(GuestRef<ActionBinding>(bindings)[action].descriptors)[choice];
  }
  uint32_t record_ = RecordAt(0);
};

TEST_F(GameActions, InputClassesOfTheNineActionsAndTheFixedOnes) {
  // Actions 0 to 8 depend on the layout, 9 to 17 have a fixed class, and numbers outside 0 to 17
  // give 255.
  struct Case {
    int32_t action;
    uint32_t layout0, layout1;
  } cases[] = {
      {0, kInputAnalogAxis, kInputAnalogAxisB}, {1, kInputButtonAxis, kInputAnalogAxis},
      {2, kInputAnalog, kInputButton},          {4, kInputButtonAxis, kInputButtonAxis},
      {5, kInputButton, kInputButton},           {9, 1, 1},
      {11, 1, 1},                                {12, 0, 0},
      {17, 0, 0},                                {18, 255, 255},
      {-1, 255, 255},
  };
  for (const Case& c : cases) {
    // The kind is set again for each row because the row before ends without a controller.
    Channel(0).kind = kKindPresent;
    EXPECT_EQ(GetActionInputClass(record_, c.action), c.layout0) << c.action;
    UseLayout1();
    EXPECT_EQ(GetActionInputClass(record_, c.action), c.layout1) << c.action;
    Channel(0).kind = kKindNoController;
    EXPECT_EQ(GetActionInputClass(record_, c.action), 255u) << c.action;
    EXPECT_EQ(GetActionInputWord(record_, c.action), 255u) << c.action;
    EXPECT_EQ(GetActionPrimaryInput(record_, c.action), 0xFFFFFFFFu) << c.action;
  }
  Channel(0).kind = kKindPresent;
  // The word 0x120 has bits 5 and 8 set. The class leaves both out and reads 0, while the word
  // query returns them unchanged.
  Descriptor(0, 5, 0).classWord = 0x120;
  EXPECT_EQ(GetActionInputClass(record_, 5), 0u);
  EXPECT_EQ(GetActionInputWord(record_, 5), 0x120u);
  EXPECT_EQ(CallGuest<uint32_t>(kGetActionInputWordAddress, record_, 5), 0x120u) << "through the table";
  EXPECT_EQ(GetActionPrimaryInput(record_, 5), record_button::kY);
  // For an analog axis the inputs are indices, not button masks: 15 is the right half of the left
  // stick.
  EXPECT_EQ(GetActionSecondaryInput(record_, 0), 15u);
  EXPECT_EQ(GetActionTertiaryInput(record_, 10), 0xFFFFFFFFu);
}

TEST_F(GameActions, ChoicesAreCheckedAgainstTheCurrentLayout) {
  struct Case {
    const char* what;
    int8_t kind;
    bool claimed;
    int32_t action, choice;
    uint32_t result;
  } cases[] = {
      {"last choice", 0, true, 5, 2, 0},
      {"choice count", 0, true, 5, 3, 1},
      {"negative choice", 0, true, 5, -1, 1},
      {"short list", 0, true, 4, 2, 1},
      {"layout 1 list", 1, true, 6, 2, 1},
      {"layout 1 accepted", 1, true, 6, 1, 0},
      {"action 9", 0, true, 9, 0, 1},
      {"negative action", 0, true, -1, 0, 1},
      {"no controller", 4, true, 5, 1, 1},
      {"free slot", 0, false, 5, 1, 1},
  };
  for (const Case& c : cases) {
    // The 9s mark untouched bytes. A refused choice must leave all nine, an accepted one changes
    // just its own action. The last two rows show that a controller has to be present and the slot
    // claimed as well.
    std::memset(Record(0).pendingButtons, 9, kActionCount);
    Channel(0).kind = c.kind;
    PadClaimEntry(0) = c.claimed ? 0 : kNoPad;
    EXPECT_EQ(SetActionButton(record_, c.action, c.choice), c.result) << c.what;
    for (int a = 0; a < kActionCount; ++a) {
      EXPECT_EQ(Record(0).pendingButtons[a], c.result == 0 && a == c.action ? c.choice : 9) << c.what;
    }
  }
}

TEST_F(GameActions, PresetsApplyWhereTheListsAreLongEnough) {
  ResetControllerConfig(record_, 2);
  // Preset 2 asks for choice 2 everywhere. The lists of actions 1 and 4 are too short for it, so
  // these two keep choice 0.
  const uint8_t expected[kActionCount] = {2, 0, 2, 2, 0, 2, 2, 2, 2};
  EXPECT_EQ(0, std::memcmp(Record(0).actionButtons[0], expected, kActionCount));
  EXPECT_EQ(Record(0).actionButtons[1][5], 2) << "layout 1 untouched";

  UseLayout1();
  ResetActionButtons(record_);
  // The defaults go to the pending row and depend on the active layout: in layout 1 action 5
  // starts at choice 2.
  const uint8_t layout1_defaults[kActionCount] = {0, 0, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(Record(0).pendingButtons, layout1_defaults, kActionCount));

  // Pending choices do nothing until applied, and never to a free slot.
  SetActionButton(record_, 2, 1);
  EXPECT_EQ(Record(0).actionButtons[1][2], 0);
  PadClaimEntry(0) = kNoPad;
  ApplyPendingActionButtons(record_);
  EXPECT_EQ(Record(0).actionButtons[1][2], 0);
  PadClaimEntry(0) = 0;
  ApplyPendingActionButtons(record_);
  EXPECT_EQ(Record(0).actionButtons[1][2], 1);
}

TEST_F(GameActions, DefaultLayoutReadsSticksTriggersAndButtons) {
  Press(Gamepad{pad::kY | pad::kLeftShoulder | pad::kB, 255, 200, -32768});
  // The full left deflection is capped at 255 and carries the sign of its side. The next query but
  // one gives just the direction, -1.
  EXPECT_EQ(QueryActionAnalogFull(record_), -255) << "steering: left stick x";
  EXPECT_EQ(CallGuest<int32_t>(kQueryActionAnalogFullAddress, record_), -255) << "through the table";
  EXPECT_EQ(QueryActionAnalogStub(record_), -1);
  EXPECT_EQ(QueryAction2(record_), 200u) << "accelerate: right trigger";
  EXPECT_EQ(QueryAction3(record_), 255u) << "brake: left trigger";
  EXPECT_EQ(QueryActionPressed(record_, 5), 1u) << "view toggle: Y";
  EXPECT_EQ(QueryActionPressedAxis(record_, 4), -1) << "left shoulder";
  EXPECT_EQ(QueryActionState(record_, 6), 1u) << "B";
  EXPECT_EQ(QueryAction7(record_), 0u);

  // This press drops Y and both triggers, so the queries that answered above must now return 0,
  // while the shoulder axis changes sign.
  Press(Gamepad{pad::kLeftThumb | pad::kRightShoulder, 0, 0, 32767});
  EXPECT_EQ(QueryActionAnalogFull(record_), 255);
  EXPECT_EQ(QueryActionPressed(record_, 5), 0u);
  EXPECT_EQ(QueryActionPressedAxis(record_, 4), 1);
  EXPECT_EQ(QueryAction7(record_), 1u);
  EXPECT_EQ(QueryAction2(record_), 0u);
}

TEST_F(GameActions, ReassignedChoicesChangeWhatTheQueriesRead) {
  ResetControllerConfig(record_, 1);
  // Steering on the D-pad (digital), so the full axis comes from action 1's
  // right stick; accelerate on A; action 7 on the right trigger at full.
  Press(Gamepad{pad::kA | pad::kDpadLeft, 0, 254, 0, 0, 32767});
  EXPECT_EQ(GetActionInputClass(record_, 0), kInputButtonAxis);
  // The D-pad still steers through this query, which gives a direction, while the full axis reads
  // the right stick. One steering choice thus feeds two queries with different inputs.
  EXPECT_EQ(QueryActionAnalogStub(record_), -1);
  EXPECT_EQ(QueryActionAnalogFull(record_), 255);
  EXPECT_EQ(QueryAction2(record_), 0u) << "no analog input chosen";
  EXPECT_EQ(QueryActionState(record_, 2), 1u);
  EXPECT_EQ(CallGuest<uint32_t>(kQueryActionStateAddress, record_, 2), 1u);
  EXPECT_EQ(QueryAction7(record_), 0u) << "254 is not full";
  // Only the right trigger remains, now at 255, which counts as pressed. The right stick is
  // released too, so the full axis falls back to 0.
  Press(Gamepad{0, 0, 255});
  EXPECT_EQ(QueryAction7(record_), 1u);
  EXPECT_EQ(QueryActionAnalogFull(record_), 0);
}

TEST_F(GameActions, SecondLayoutReadsItsOwnChoices) {
  Press(Gamepad{pad::kRightThumb | pad::kA, 0, 200, -32768});
  // Has to come after Press, because the update inside it sets the kind back to layout 0. For the
  // same reason the rest of this test writes analog values directly.
  UseLayout1();
  EXPECT_EQ(QueryActionPressed(record_, 5), 1u) << "view toggle defaults to the right stick click";
  EXPECT_EQ(QueryActionState(record_, 2), 1u) << "accelerate on A";
  EXPECT_EQ(QueryActionAnalogFull(record_), -255) << "class 4 reads as an analog axis";

  // Choice 1 of steering adds the right trigger in the high half.
  ASSERT_EQ(SetActionButton(record_, 0, 1), 0u);
  ApplyPendingActionButtons(record_);
  EXPECT_EQ(GetActionInputClass(record_, 0), kInputAnalogAxis3);
  // The low half is -255 in 16 bits, 0xFF01, and the high half is the trigger's 200, so the result
  // is 0x00C8FF01. Callers must split it before using the steering value.
  EXPECT_EQ(uint32_t(QueryActionAnalogFull(record_)), (200u << 16) | 0xFF01u);
  Channel(0).analog[15] = 255;
  Channel(0).analog[14] = 0;
  EXPECT_EQ(QueryActionAnalogFull(record_), (200 << 16) | 255);

  // Digital steering: action 1's trigger axis.
  SetActionButton(record_, 0, 2);
  ApplyPendingActionButtons(record_);
  Channel(0).analog[8] = 50;
  Channel(0).analog[9] = 20;
  // The right trigger counts as positive and the left as negative: 20 - 50 = -30.
  EXPECT_EQ(QueryActionAnalogFull(record_), -30);
}

TEST_F(GameActions, HeldAxisPrefersThePositiveSideAndUnknownInputsMeetAnyButton) {
  ResetControllerConfig(record_, 1);  // action 0: D-pad left/right
  Press(Gamepad{pad::kDpadLeft | pad::kDpadRight});
  EXPECT_EQ(QueryActionHeldAxis(record_, 0), 1);

  Press(Gamepad{pad::kBack});
  // A mask of -1 has all bits set, so any held button satisfies it, here Back. Once everything is
  // released the same queries return 0.
  EXPECT_EQ(QueryActionState(record_, 12), 1u) << "action 12: mask -1";
  EXPECT_EQ(QueryActionState(record_, 40), 1u) << "action 40: index -1";
  EXPECT_EQ(QueryActionHeldAxis(record_, 40), 1);
  // Preset 1 made choice 1 the active one for action 3, so this is the descriptor that the queries
  // read.
  Descriptor(0, 3, 1).classWord = kInputAnalog;
  Descriptor(0, 3, 1).primary = 31;
  EXPECT_EQ(QueryActionState(record_, 3), 1u) << "button index 31: every bit";
  EXPECT_EQ(QueryAction3(record_), 0u);
  Press(Gamepad{});
  EXPECT_EQ(QueryActionState(record_, 12), 0u);
  EXPECT_EQ(QueryActionHeldAxis(record_, 40), 0);
}

TEST_F(GameActions, WithoutAControllerEveryQueryReadsZero) {
  // Input is given before the controller goes, so that a query reading leftover values would
  // return something other than 0.
  pads_.Set(0, Gamepad{pad::kA | pad::kY, 255, 255, 32767});
  Update();
  pads_.Disconnect(0);
  Update();
  ASSERT_EQ(Channel(0).kind, kKindNoController);
  EXPECT_EQ(QueryActionAnalogFull(record_), 0);
  EXPECT_EQ(QueryAction2(record_), 0u);
  EXPECT_EQ(QueryAction7(record_), 0u);
  EXPECT_EQ(QueryActionPressed(record_, 5), 0u);
  EXPECT_EQ(QueryActionHeldAxis(record_, 0), 0);
}

}  // namespace

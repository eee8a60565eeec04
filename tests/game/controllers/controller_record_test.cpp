/*
 * Drives four controller records with scripted pads and checks what each update leaves in their
 * channels. A state given to pads_.Set reaches a channel only at the next Update, which stands for
 * one game frame and handles the slots in order from 0 to 3. Slots and controllers are separate
 * numbers: the claim table says which controller a slot holds, and the channel also remembers it
 * across a loss. Most tests call InitInput first, which sets a repeat delay of 30 frames and an
 * interval of 7, the source of the frame numbers and counter values expected below.
 */
#include "controllers_test.h"
#include "console/heap.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;
using vk8test::ControllersTest;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

class ControllerRecords : public ControllersTest {
 protected:
  // Slot 0 claims controller 0 by pressing A, then A is let go.
  void ClaimSlot0() {
    // The second update, with nothing down, matters as much as the first: it drops A from the held
    // word, so the calling test can press A again and see a new press.
    pads_.Set(0, Gamepad{pad::kA});
    Update();
    pads_.Set(0, Gamepad{});
    Update();
    ASSERT_EQ(Claimed(0), 0);
  }
  // The repeat counters are left out on purpose: at rest they stand at the delay, not at zero.
  bool WordsAreZero(int slot) {
    const PadChannel& c = Channel(slot);
    for (const auto& a : c.analog) {
      if (a != 0) return false;
    }
    return c.held == 0 && c.previousHeld == 0 && c.pressed == 0 && c.pulses == 0;
  }
};

TEST_F(ControllerRecords, InitialisationSetsTheDocumentedState) {
  // Leftover values are planted first, since on zeroed memory the checks for zero and for a freed
  // claim could pass without the routine writing anything.
  std::memset(Record(2).pendingButtons, 7, sizeof(Record(2).pendingButtons));
  Channel(2).held = 0xFFFF;
  Channel(2).vibrationRun = 5;
  WriteBE<uint8_t>(kPadClaimTable + 2, 1);
  InitControllerRecord(RecordAt(2), 2, 30, 7);
  const ControllerRecord& r = Record(2);
  const PadChannel& c = r.channel;
  EXPECT_EQ(c.slot, 2);
  EXPECT_EQ(Claimed(2), kNoPad);
  EXPECT_EQ(c.kind, kKindNoController);
  EXPECT_TRUE(WordsAreZero(2));
  EXPECT_EQ(c.repeatDelay, 30);
  EXPECT_EQ(c.repeatInterval, 7);
  for (uint8_t counter : c.repeatCounters) EXPECT_EQ(counter, 30);
  EXPECT_EQ(c.firstFlag, 0);
  EXPECT_EQ(c.secondFlag, 1);
  EXPECT_EQ(c.motorLevel[0], kVibrationRestLevel);
  EXPECT_EQ(c.vibrationEnabled[0], 1u);
  EXPECT_EQ(c.vibrationEnabled[1], 1u);
  EXPECT_EQ(c.followClaim, 1u);
  EXPECT_EQ(c.vibrationRun, 0);
  EXPECT_EQ(c.rememberedPad, -1);
  // The two rows hold the chosen input per action for layout 0 and layout 1. Action 5 of layout 1
  // is the one default that is not choice 0.
  for (int a = 0; a < kActionCount; ++a) {
    EXPECT_EQ(r.actionButtons[0][a], 0);
    EXPECT_EQ(r.actionButtons[1][a], a == 5 ? 2 : 0) << a;
    EXPECT_EQ(r.pendingButtons[a], 0);
  }
}

TEST_F(ControllerRecords, ASlotClaimsTheFirstFreeControllerWhoseStartOrAIsDown) {
  InitInput();
  // B and a stick pushed far to the right are real input, yet neither claims a slot, and none of
  // it may leak into the unclaimed channel.
  pads_.Set(1, Gamepad{pad::kB, 0, 0, 30000});
  Update();
  EXPECT_EQ(Channel(0).kind, kKindNoController);
  EXPECT_EQ(Claimed(0), kNoPad);
  EXPECT_TRUE(WordsAreZero(0));

  // The first claim goes on to read the buttons in the same update.
  pads_.Set(2, Gamepad{pad::kStart});
  Update();
  EXPECT_EQ(Claimed(0), 2);
  EXPECT_EQ(Channel(0).kind, kKindPresent);
  EXPECT_EQ(Channel(0).explicitPad, 1);
  EXPECT_EQ(Channel(0).rememberedPad, 2);
  EXPECT_EQ(Channel(0).claimedOnce, 1);
  EXPECT_EQ(Channel(0).held, record_button::kStart);
  EXPECT_EQ(Channel(0).pressed, record_button::kStart);
  // Slot 1 saw the same press on a controller slot 0 already holds.
  EXPECT_EQ(Claimed(1), kNoPad);
  EXPECT_EQ(Channel(1).kind, kKindNoController);

  // Another controller's A gives slot 1 that controller.
  pads_.Set(1, Gamepad{pad::kA});
  Update();
  EXPECT_EQ(Claimed(1), 1);
  EXPECT_EQ(Channel(1).held, record_button::kA);
  // Start is still down on controller 2, but slot 0 holds that controller and slot 1 took the
  // other, so slot 2 finds nothing free.
  EXPECT_EQ(Claimed(2), kNoPad);
}

TEST_F(ControllerRecords, LosingTheControllerFreesTheSlotUntilItAnswersAgain) {
  InitInput();
  ClaimSlot0();
  // X and the right stick are held for five frames so that their counters leave 30; without that
  // the later checks for 30 would not prove a reset.
  pads_.Set(0, Gamepad{pad::kX, 0, 0, 0, 0, 30000});
  for (int i = 0; i < 5; ++i) Update();
  Channel(0).motorLevel[0] = 0.5f;

  pads_.Disconnect(0);
  Update();
  // A reference into guest memory, not a copy, so the checks after later updates see the current
  // state.
  const PadChannel& c = Channel(0);
  EXPECT_EQ(c.kind, kKindNoController);
  EXPECT_EQ(Claimed(0), kNoPad);
  EXPECT_TRUE(WordsAreZero(0));
  EXPECT_EQ(c.repeatCounters[13], 30) << "X's counter back to the delay";
  EXPECT_EQ(c.repeatCounters[19], 30) << "right stick's counter back to the delay";
  EXPECT_EQ(c.motorLevel[0], kVibrationRestLevel);

  // Another controller answering puts the remembered one back for the
  // update, which frees it again since it does not answer.
  pads_.Set(3, Gamepad{pad::kA});
  Update();
  EXPECT_EQ(Claimed(0), kNoPad);
  EXPECT_EQ(c.kind, kKindNoController);
  EXPECT_EQ(c.rememberedPad, 0);
  // The remembered controller answering gets the slot back, and a stick
  // already pushed reports a press.
  pads_.Set(0, Gamepad{0, 0, 0, 0, 0, 30000});
  Update();
  EXPECT_EQ(c.kind, kKindPresent);
  EXPECT_EQ(c.held, record_button::kRightStickRight);
  // Coming back this way differs from a later claim by press, which reports no press for a button
  // already down.
  EXPECT_EQ(c.pressed, record_button::kRightStickRight);
}

TEST_F(ControllerRecords, ALaterClaimByPressEndsThatUpdate) {
  InitInput();
  ClaimSlot0();
  // Lose the controller and forget it, then press again.
  AssignControllerPad(ChannelOf(RecordAt(0)), 9);
  // Controller 9 is out of range, so the assignment left the slot free with nothing remembered.
  // Otherwise controller 0 would return as the remembered one and the claim by press would not be
  // reached. Unlike a slot's first claim, this one leaves the buttons unread until the next
  // update.
  pads_.Set(0, Gamepad{pad::kA});
  Update();
  EXPECT_EQ(Claimed(0), 0);
  EXPECT_EQ(Channel(0).held, 0u) << "no button step in the frame of the claim";
  Update();
  EXPECT_EQ(Channel(0).held, record_button::kA);
  EXPECT_EQ(Channel(0).pressed, 0u) << "A was down when the claim was made";
}

TEST_F(ControllerRecords, ReclaimRunsTheClaimStepEveryFrame) {
  InitInput();
  ClaimSlot0();
  // The slot already holds controller 0, so A goes through the claim step again and must still
  // arrive in the held word in the same frame.
  Channel(0).reclaim = 1;
  pads_.Set(0, Gamepad{pad::kA});
  Update();
  EXPECT_EQ(Claimed(0), 0);
  EXPECT_EQ(Channel(0).held, record_button::kA) << "reclaim does not end the update";
}

TEST_F(ControllerRecords, ConsoleButtonsMapToRecordButtons) {
  InitInput();
  ClaimSlot0();
  struct Case {
    uint16_t buttons;
    uint32_t record;
  } cases[] = {
      {pad::kBack, record_button::kBack},
      {pad::kStart, record_button::kStart},
      {pad::kDpadUp, record_button::kDpadUp},
      {pad::kDpadRight, record_button::kDpadRight},
      {pad::kDpadDown, record_button::kDpadDown},
      {pad::kDpadLeft, record_button::kDpadLeft},
      {pad::kLeftShoulder, record_button::kLeftShoulder},
      {pad::kRightShoulder, record_button::kRightShoulder},
      {pad::kLeftThumb, record_button::kLeftThumb},
      {pad::kRightThumb, record_button::kRightThumb},
      {pad::kY, record_button::kY},
      {pad::kB, record_button::kB},
      {pad::kA, record_button::kA},
      {pad::kX, record_button::kX},
      {0x0C00, 0},
  };
  // The release between rows makes each button a new press; without it a button shared by two rows
  // would not show in the pressed word. The last row sets two bits that map to no record button.
  for (const Case& k : cases) {
    pads_.Set(0, Gamepad{k.buttons});
    Update();
    EXPECT_EQ(Channel(0).held, k.record) << std::hex << k.buttons;
    EXPECT_EQ(Channel(0).pressed, k.record) << std::hex << k.buttons;
    pads_.Set(0, Gamepad{});
    Update();
    EXPECT_EQ(Channel(0).held, 0u);
  }
}

TEST_F(ControllerRecords, HeldButtonsRepeatAfterTheDelayThenEveryInterval) {
  InitInput();
  ClaimSlot0();
  pads_.Set(0, Gamepad{pad::kY});
  std::vector<int> pulse_frames, press_frames;
  for (int frame = 1; frame <= 45; ++frame) {
    Update();
    if (Channel(0).pulses & record_button::kY) pulse_frames.push_back(frame);
    if (Channel(0).pressed & record_button::kY) press_frames.push_back(frame);
  }
  // The press itself pulses in frame 1 and counts as the first frame of the delay, so the first
  // repeat falls in frame 30, then 30 + 7 = 37 and 44. The next would be 51, past the loop.
  EXPECT_EQ(pulse_frames, (std::vector<int>{1, 30, 37, 44}));
  EXPECT_EQ(press_frames, (std::vector<int>{1}));
}

TEST_F(ControllerRecords, StickHalfAxesActAsButtonsPastHalfway) {
  InitInput();
  ClaimSlot0();
  // A raw stick value is scaled down by 128 to fit 0..255 and split into two half-axes, of which
  // at most one is non-zero. 128 << 7 gives exactly 128 and is not yet a press, while 129 is. The
  // lowest raw value would give 256 and is held at 255.
  struct Case {
    int16_t thumb;  // left stick x, raw
    uint16_t negative_analog;
    uint16_t positive_analog;
    uint32_t held;
  } cases[] = {
      {128 << 7, 0, 128, 0},
      {129 << 7, 0, 129, record_button::kLeftStickRight},
      {-32768, 255, 0, record_button::kLeftStickLeft},
      {-129 << 7, 129, 0, record_button::kLeftStickLeft},
      {-128 << 7, 128, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    pads_.Set(0, Gamepad{0, 0, 0, k.thumb});
    Update();
    EXPECT_EQ(Channel(0).analog[14], k.negative_analog) << k.thumb;
    EXPECT_EQ(Channel(0).analog[15], k.positive_analog) << k.thumb;
    EXPECT_EQ(Channel(0).held, k.held) << k.thumb;
  }

  // At rest the positive half-axis resets its counter; the negative one
  // keeps what it had.
  pads_.Set(0, Gamepad{0, 0, 0, -32768});
  // Three held frames count the delay down from 30 to 27.
  for (int i = 0; i < 3; ++i) Update();
  EXPECT_EQ(Channel(0).repeatCounters[14], 27);
  // Planted so that the reset to 30 can be told from a counter that was already there.
  Channel(0).repeatCounters[15] = 5;
  pads_.Set(0, Gamepad{});
  Update();
  EXPECT_EQ(Channel(0).repeatCounters[14], 27);
  EXPECT_EQ(Channel(0).repeatCounters[15], 30);

  // Pushed and held, a half-axis presses once and repeats like a button.
  pads_.Set(0, Gamepad{0, 0, 0, 0, -20000});
  std::vector<int> pulses;
  // A raw value of -20000 is about 156 on the 0..255 scale, past the limit of 128. Frame 31 lies
  // beyond the first repeat and short of the second at 37.
  for (int frame = 1; frame <= 31; ++frame) {
    Update();
    EXPECT_EQ(Channel(0).pressed != 0, frame == 1) << frame;
    if (Channel(0).pulses & record_button::kLeftStickDown) pulses.push_back(frame);
  }
  EXPECT_EQ(pulses, (std::vector<int>{1, 30}));
}

TEST_F(ControllerRecords, TriggerValuesRideOnTheThumbClickIndices) {
  InitInput();
  ClaimSlot0();
  // Indices 8 and 9 serve two inputs each: the analog value comes from a trigger, the button bit
  // from a stick click. A value of 77 at index 8 therefore must not set the left click bit.
  pads_.Set(0, Gamepad{pad::kRightThumb, 77, 200});
  Update();
  EXPECT_EQ(Channel(0).analog[8], 77) << "left trigger value with LEFT_THUMB up";
  EXPECT_EQ(Channel(0).analog[9], 200);
  EXPECT_EQ(Channel(0).held, record_button::kRightThumb);
}

TEST_F(ControllerRecords, ButtonReadersTestTheirWords) {
  InitInput();
  ControllerRecord& r = Record(1);
  // The words are written by hand with no update after them, as an update would overwrite them.
  // Each has different content, so the three axis readers give 1 from held, -1 from pressed and 0
  // from pulses, which shows which word each one reads.
  r.channel.held = record_button::kDpadLeft | record_button::kDpadRight;
  r.channel.pressed = record_button::kDpadLeft;
  r.channel.pulses = 0;
  const uint32_t left = record_button::kDpadLeft, right = record_button::kDpadRight;
  EXPECT_EQ(GetButtonAxisA(RecordAt(1), left, right), 1) << "both held: positive wins";
  EXPECT_EQ(GetButtonAxisB(RecordAt(1), left, right), -1);
  EXPECT_EQ(GetButtonAxisC(RecordAt(1), left, right), 0);

  struct Case {
    uint32_t pressed;
    uint32_t confirm;
    uint32_t cancel;
  } cases[] = {
      {record_button::kA, 1, 0},     {record_button::kStart, 1, 0}, {record_button::kB, 0, 1},
      {record_button::kBack, 0, 1},  {record_button::kX, 0, 0},     {record_button::kA | record_button::kB, 1, 1},
  };
  // Confirm answers to A or Start and cancel to B or Back. The two are tested separately, so A and
  // B together satisfy both.
  for (const Case& c : cases) {
    r.channel.pressed = c.pressed;
    EXPECT_EQ(IsConfirmPressed(RecordAt(1)), c.confirm) << c.pressed;
    EXPECT_EQ(IsCancelPressed(RecordAt(1)), c.cancel) << c.pressed;
    EXPECT_EQ(CallGuest<uint32_t>(kIsCancelPressedAddress, RecordAt(1)), c.cancel) << "through the table";
  }
}

TEST_F(ControllerRecords, AssigningAControllerClaimsOrFreesTheSlot) {
  InitInput();
  const uint32_t channel = ChannelOf(RecordAt(3));
  // A result of 0 means the controller was accepted. The rows build on each other: controller 4 is
  // refused while the slot still holds 3, which shows that a refused number frees the slot and
  // clears the remembered controller too.
  struct Case {
    uint32_t controller;
    uint32_t result;
    int8_t claim;
  } cases[] = {{2, 0, 2}, {0, 0, 0}, {3, 0, 3}, {4, 1, kNoPad}, {0xFFFFFFFF, 1, kNoPad}};
  for (const Case& c : cases) {
    EXPECT_EQ(AssignControllerPad(channel, c.controller), c.result) << c.controller;
    EXPECT_EQ(Claimed(3), c.claim);
    EXPECT_EQ(Channel(3).rememberedPad, c.claim);
    EXPECT_EQ(Channel(3).explicitPad, c.result == 0 ? 1 : 0);
  }
  // Assignment does not look at which other slot holds the controller.
  AssignControllerPad(ChannelOf(RecordAt(0)), 1);
  AssignControllerPad(channel, 1);
  EXPECT_EQ(Claimed(0), 1);
  EXPECT_EQ(Claimed(3), 1);
}

TEST_F(ControllerRecords, AChannelThatDoesNotFollowClaimsReadsTheControllerOfItsSlot) {
  InitInput();
  // With this off, the channel reads the controller with its own slot number. B cannot claim, so
  // the held button proves that no claim was needed, and the table stays free.
  Channel(2).followClaim = 0;
  pads_.Set(2, Gamepad{pad::kB});
  Update();
  EXPECT_EQ(Channel(2).kind, kKindPresent);
  EXPECT_EQ(Channel(2).held, record_button::kB);
  EXPECT_EQ(Claimed(2), kNoPad);
}

TEST_F(ControllerRecords, DestructionRestoresTheClassTableAndTheDeletingFormRunsThroughIt) {
  InitInput();
  // A wrong value is planted so that the destructor's write of the class table address can be
  // seen.
  Record(1).classTable = 0x12345678;
  DestructControllerRecord(RecordAt(1));
  EXPECT_EQ(Record(1).classTable, kControllerRecordClassTable);

  // The deleting form frees the record only when asked to.
  const uint32_t heap_record = console::OperatorNew(sizeof(ControllerRecord));
  ASSERT_NE(heap_record, 0u);
  // Fresh heap memory has no defined content, so the first word is cleared before the destructor
  // is expected to fill it.
  Store<uint32_t>(heap_record, 0);
  // The first entry of the class table is the deleting destructor. Its second argument decides
  // about the memory: 0 destructs and keeps the block, 1 also frees it.
  uint32_t deleting = Load<uint32_t>(kControllerRecordClassTable);
  CallGuest(deleting, heap_record, 0u);
  EXPECT_EQ(Load<uint32_t>(heap_record), kControllerRecordClassTable);
  // A block size of zero stands for an address that is no longer allocated, so the check must be
  // non-zero here and zero after the second call.
  EXPECT_NE(rex::memory::GeneralHeap().BlockSize(heap_record), 0u);
  CallGuest(deleting, heap_record, 1u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(heap_record), 0u);
}

}  // namespace

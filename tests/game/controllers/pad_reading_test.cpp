/*
 * Checks the reading of controllers from the platform's raw state up to button edges, trigger and
 * stick values, a merged record and rumble. Each test of a read sets or disconnects controllers in
 * pads_, runs the read and looks at what it returned or at the guest record it filled. Edges
 * compare a read with the one before, so the number of reads matters: one more or one less moves
 * or hides a press.
 */
#include <cmath>

#include "controllers_test.h"
#include "rex/ppc/guest_call.h"

namespace {

using namespace game;
using vk8test::ControllersTest;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

class PadReading : public ControllersTest {};

TEST_F(PadReading, ConnectionEdgesClearTheRecordAndFreezeItOnDisconnect) {
  ReadPads(kPadStateTable);
  EXPECT_EQ(ThePadStateTable()->initialised, 1u);
  EXPECT_EQ(Pad(1).connected, 0u);

  // Connecting with buttons and a trigger already down: the cleared record
  // reports them as presses.
  pads_.Set(1, Gamepad{pad::kA | pad::kStart, 200, 0, 1000, -1000});
  ReadPads(kPadStateTable);
  const PadState& p = Pad(1);
  EXPECT_EQ(p.connected, 1u);
  EXPECT_EQ(p.justConnected, 1u);
  EXPECT_EQ(p.justDisconnected, 0u);
  EXPECT_EQ(p.pressedButtons, pad::kA | pad::kStart);
  EXPECT_EQ(p.leftTriggerPressed, 1u);
  EXPECT_EQ(p.leftTriggerHeld, 1u);
  EXPECT_EQ(p.padIndex, 1u);
  EXPECT_EQ(p.capabilities[0], 1) << "capabilities read on connection";

  ReadPads(kPadStateTable);
  EXPECT_EQ(p.justConnected, 0u);
  EXPECT_EQ(p.pressedButtons, 0);
  EXPECT_EQ(p.leftTriggerPressed, 0u);
  EXPECT_EQ(p.heldButtons, pad::kA | pad::kStart);

  pads_.Disconnect(1);
  ReadPads(kPadStateTable);
  EXPECT_EQ(p.connected, 0u);
  EXPECT_EQ(p.justDisconnected, 1u);
  EXPECT_EQ(p.buttons, pad::kA | pad::kStart) << "values stay as last read";
  EXPECT_EQ(p.thumbLX, 1000);
  ReadPads(kPadStateTable);
  EXPECT_EQ(p.justDisconnected, 0u);
}

TEST_F(PadReading, TriggersAreHeldAboveThirtyAndPressedOnce) {
  struct Step {
    uint8_t trigger;
    uint32_t held;
    // 1 only on the read where held goes from 0 to 1: 31 after 30 is a press, 31 after 255 is not.
    uint32_t pressed;
  } steps[] = {{0, 0, 0}, {30, 0, 0}, {31, 1, 1}, {255, 1, 0}, {31, 1, 0}, {30, 0, 0}, {200, 1, 1}};
  pads_.Set(0, Gamepad{});
  // This first read uses up the connection, which clears the record, so the steps start from a
  // connected controller at rest.
  ReadPads(kPadStateTable);
  for (const Step& s : steps) {
    pads_.Set(0, Gamepad{0, s.trigger, s.trigger});
    ReadPads(kPadStateTable);
    EXPECT_EQ(Pad(0).leftTriggerHeld, s.held) << int(s.trigger);
    EXPECT_EQ(Pad(0).leftTriggerPressed, s.pressed) << int(s.trigger);
    EXPECT_EQ(Pad(0).rightTriggerHeld, s.held) << int(s.trigger);
    EXPECT_EQ(Pad(0).rightTriggerPressed, s.pressed) << int(s.trigger);
    EXPECT_EQ(Pad(0).leftTriggerValue, s.trigger);
  }
}

TEST_F(PadReading, SticksAreShiftedArithmetically) {
  struct Case {
    int16_t raw;
    // raw >> 7, which rounds down: -129 gives -2 and -1 stays -1, where a division by 128 would
    // give -1 and 0.
    int16_t shifted;
  } cases[] = {{-32768, -256}, {32767, 255}, {127, 0}, {128, 1}, {-1, -1}, {-129, -2}, {16500, 128}};
  for (const Case& c : cases) {
    // -raw - 1 mirrors the value without leaving 16 bits; plain negation of -32768 would give
    // 32768.
    pads_.Set(3, Gamepad{0, 0, 0, c.raw, int16_t(-c.raw - 1), c.raw, c.raw});
    ReadPads(kPadStateTable);
    EXPECT_EQ(Pad(3).stickLX, c.shifted) << c.raw;
    EXPECT_EQ(Pad(3).stickLY, int16_t((-c.raw - 1) >> 7)) << c.raw;
    EXPECT_EQ(Pad(3).stickRX, c.shifted) << c.raw;
    EXPECT_EQ(Pad(3).stickRY, c.shifted) << c.raw;
  }
}

TEST_F(PadReading, TheHostOverrideOfTheStateReadIsWhatTheGameSees) {
  pads_.Set(0, Gamepad{pad::kA, 255, 255, 30000});
  pads_.Set(1, Gamepad{pad::kB});
  // An override that hides pad 0 as an overlay does and passes the rest on.
  rex::PPCFunc* platform_read = rex::LookupGuestFunction(kXInputGetStateAddress);
  fakes_.Add(kXInputGetStateAddress, [platform_read](rex::PPCContext& ctx, uint8_t* base) {
    // The call overwrites r3 with its status, so both arguments are kept first.
    uint32_t user = ctx.r3.u32, state = ctx.r4.u32;
    platform_read(ctx, base);
    // Skips the 4-byte packet number and clears the 12 bytes of the gamepad. The status stays 0,
    // so the game still sees controller 0 as connected.
    if (user == 0 && ctx.r3.u32 == 0) std::memset(rex::GuestToHost(base, state + 4), 0, 12);
  });
  ReadPads(kPadStateTable);
  EXPECT_EQ(Pad(0).connected, 1u);
  EXPECT_EQ(Pad(0).buttons, 0);
  EXPECT_EQ(Pad(0).leftTrigger, 0);
  EXPECT_EQ(Pad(0).thumbLX, 0);
  EXPECT_EQ(Pad(1).buttons, pad::kB);
  EXPECT_EQ(Pad(2).connected, 0u);
}

TEST_F(PadReading, StickScalingHasADeadZoneOf7864) {
  struct Case {
    int16_t raw;
    // Distance past the dead zone over 24903, which is 32767 - 7864. The negative side adds 1
    // first, so -32768 gives (-24904 + 1) / 24903 = -1.
    float expected;
  } cases[] = {
      {0, 0.0f},
      {7864, 0.0f},
      {-7864, 0.0f},
      {7865, 1.0f * (1.0f / 24903.0f)},
      {-7866, (-2.0f + 1.0f) * (1.0f / 24903.0f)},
      {20000, 12136.0f * (1.0f / 24903.0f)},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleStickAxis(c.raw), c.expected) << c.raw;
  EXPECT_NEAR(ScaleStickAxis(32767), 1.0f, 1e-6f);
  EXPECT_NEAR(ScaleStickAxis(-32768), -1.0f, 1e-6f);

  pads_.Set(2, Gamepad{0, 0, 0, 20000, -7864, 7865, -32768});
  ReadPadsScaled(0);
  const ScaledPadState& s = GuestRef<ScaledPadStateTable>(kScaledPadStateTable)->pads[2];
  EXPECT_EQ(s.connected, 1u);
  EXPECT_EQ(s.axisLX, ScaleStickAxis(20000));
  EXPECT_EQ(s.axisLY, 0.0f);
  EXPECT_EQ(s.axisRX, ScaleStickAxis(7865));
  EXPECT_EQ(s.axisRY, ScaleStickAxis(-32768));
}

TEST_F(PadReading, CombinedStateMergesTheSelectedConnectedControllers) {
  pads_.Set(0, Gamepad{pad::kA, 0, 0, 20000});
  pads_.Set(1, Gamepad{pad::kB, 0, 0, 20000, 7864});
  // Mask 0 takes every connected controller. c refers to the record that later calls fill again,
  // so their results are read through it.
  const ScaledPadState& c = *GuestRef<ScaledPadState>(ReadControllerStates(0));
  // 20000 + 20000 = 40000, and 40000 - 65536 = -25536. The scaled axis is a float sum and does not
  // wrap.
  EXPECT_EQ(c.thumbLX, -25536) << "sums wrap at 16 bits";
  EXPECT_EQ(c.thumbLY, 0) << "dead-zone values add nothing";
  EXPECT_EQ(c.axisLX, ScaleStickAxis(20000) + ScaleStickAxis(20000));
  EXPECT_EQ(c.buttons, pad::kA | pad::kB);
  EXPECT_EQ(c.pressedButtons, pad::kA | pad::kB);
  EXPECT_EQ(c.padIndex, 0u);
  EXPECT_EQ(c.connected, 0u);

  // The second read in the same frame sees the edges of the first.
  ReadControllerStates(0);
  EXPECT_EQ(c.pressedButtons, 0);
  EXPECT_EQ(c.heldButtons, pad::kA | pad::kB);

  ReadControllerStates(1u << 1);
  EXPECT_EQ(c.buttons, pad::kB);
  EXPECT_EQ(c.thumbLX, 20000);
  EXPECT_EQ(c.padIndex, 1u);

  // Pad index: the lowest controller with a stick or trigger in use.
  struct Case {
    Gamepad pads[4];
    // A button alone does not count, so the first row gives 0. In the second, controller 2 wins
    // over 3; in the third its 7864 is still in the dead zone, and the trigger reading of 1 on
    // controller 3 decides.
    uint32_t index;
  } cases[] = {
      {{{pad::kA}, {}, {}, {}}, 0},
      {{{}, {}, {0, 0, 0, 7865}, {0, 1}}, 2},
      {{{}, {}, {0, 0, 0, 7864}, {0, 0, 1}}, 3},
      {{{}, {0, 0, 0, 0, 0, 0, -7865}, {0, 0, 0, 0, 0, 0, 0}, {}}, 1},
  };
  for (const Case& k : cases) {
    for (uint32_t n = 0; n < 4; ++n) pads_.Set(n, k.pads[n]);
    EXPECT_EQ(GuestRef<ScaledPadState>(ReadControllerStates(0))->padIndex, k.index);
  }

  // A controller that is not connected adds nothing, whatever it read last.
  pads_.Set(3, Gamepad{pad::kY, 9, 9, 30000});
  ReadControllerStates(0);
  pads_.Disconnect(3);
  EXPECT_EQ(GuestRef<ScaledPadState>(ReadControllerStates(0))->buttons, 0);
}

TEST_F(PadReading, GameButtonsMapEveryButtonAndAnyTriggerReading) {
  struct Case {
    Gamepad pad;
    // Unlike the held flag of ReadPads, which needs a trigger above 30, a reading of 1 is enough
    // here. Sticks give no button.
    uint32_t game;
  } cases[] = {
      {{pad::kDpadUp}, game_button::kUp},
      {{pad::kDpadDown}, game_button::kDown},
      {{pad::kDpadLeft}, game_button::kLeft},
      {{pad::kDpadRight}, game_button::kRight},
      {{pad::kStart}, game_button::kStart},
      {{pad::kBack}, game_button::kBack},
      {{pad::kA}, game_button::kA},
      {{pad::kB}, game_button::kB},
      {{pad::kX}, game_button::kX},
      {{pad::kY}, game_button::kY},
      {{pad::kRightShoulder}, game_button::kRightShoulder},
      {{pad::kLeftShoulder}, game_button::kLeftShoulder},
      {{pad::kRightThumb}, game_button::kRightThumb},
      {{pad::kLeftThumb}, game_button::kLeftThumb},
      {{0, 0, 1}, game_button::kRightTrigger},
      {{0, 1, 0}, game_button::kLeftTrigger},
      {{0x0C00}, 0},  // bits the console does not define
      {{0, 0, 0, 32767, 32767, 32767, 32767}, 0},
  };
  for (const Case& c : cases) {
    pads_.Set(2, c.pad);
    EXPECT_EQ(MapPadButtons(), c.game) << std::hex << c.pad.buttons;
  }
}

TEST_F(PadReading, RumbleLevelsBecomeMotorSpeeds) {
  pads_.Set(1, Gamepad{});
  struct Case {
    float level;
    // level * 65535 cut to an integer, then to its low 16 bits: 2.0 gives 131070 = 0x1FFFE, sent
    // as 0xFFFE; -0.5 gives -32767, sent as 0x8001.
    uint16_t speed;
  } cases[] = {{0.0f, 0}, {1.0f, 65535}, {0.5f, 32767}, {0.25f, 16383}, {2.0f, 0xFFFE}, {-0.5f, 0x8001}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetPadRumble(kPadStateTable, 1, c.level, 1.0f - c.level), 0u);
    ASSERT_FALSE(pads_.driver().Vibrations(1).empty());
    auto sent = pads_.driver().Vibrations(1).back();
    EXPECT_EQ(sent.left_motor_speed, c.speed) << c.level;
    EXPECT_EQ(sent.right_motor_speed, uint16_t(int32_t((1.0f - c.level) * 65535.0f))) << c.level;
  }
  // Controller 2 has not been set in this test, so the send fails and its status is returned.
  EXPECT_EQ(SetPadRumble(0, 2, 1.0f, 1.0f), 1167u) << "status of the send";
}

TEST_F(PadReading, PlayerOrder) {
  // 0 is the result for position 1 and also for 0, 9 and -1, so a caller cannot tell these apart
  // by the result.
  const uint32_t expected[] = {0, 0, 1, 4, 2, 5, 3, 6, 7, 0};
  for (int32_t n = 0; n <= 9; ++n) EXPECT_EQ(LookupPlayerOrder(n), expected[n]) << n;
  EXPECT_EQ(LookupPlayerOrder(-1), 0u);
}

}  // namespace

/*
 * Feeds scripted controller states through the input system and checks what the console's XInput
 * calls write to guest memory and which status they return. The fixture claims one record for each
 * kind of call, and pads_ supplies the states and notes the vibration sent. Tests that replace the
 * current input system or its callback put that back before they end.
 */
#include "console/xinput.h"

#include "guest_test.h"
#include "scripted_pads.h"

namespace {

using rex::input::Gamepad;
using vk8test::GuestMemoryTest;

constexpr uint32_t kState = 0x40001000;
constexpr uint32_t kCaps = 0x40001100;
constexpr uint32_t kVibration = 0x40001200;

class XInput : public GuestMemoryTest {
 protected:
  // The base set-up comes first, as the claims rely on the guest memory it prepares. The state
  // record is 16 bytes: a four-byte packet number and twelve bytes of pad data.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kState, 16);
    Claim(kCaps, 20);
    Claim(kVibration, 4);
  }
  // A view of the guest record itself, so it shows whatever the latest call left there.
  console::XInputState& State() { return *rex::GuestRef<console::XInputState>(kState); }
  vk8test::ScriptedPads pads_;
};

TEST_F(XInput, StateRecordIsWrittenBigEndianWithPacketNumbersThatFollowChanges) {
  const Gamepad pad{0x9031, 200, 7, -32768, 32767, -1, 256};
  pads_.Set(2, pad);
  ASSERT_EQ(console::XInputGetState(2, kState), console::kXInputSuccess);
  // Packet number 1, then the buttons, two single-byte triggers and four signed stick values, high
  // byte first: -32768 becomes 80 00 and 256 becomes 01 00. Comparing raw bytes checks the order
  // without relying on the record type's own conversion.
  const uint8_t expected[16] = {0, 0, 0, 1, 0x90, 0x31, 200, 7, 0x80, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x00};
  EXPECT_EQ(0, std::memcmp(rex::GuestToHost(kState), expected, 16));

  // The same pad keeps its packet number; a change takes the next one.
  ASSERT_EQ(console::XInputGetState(2, kState), console::kXInputSuccess);
  EXPECT_EQ(State().packet_number, 1u);
  pads_.Set(2, Gamepad{0x1000});
  ASSERT_EQ(console::XInputGetState(2, kState), console::kXInputSuccess);
  EXPECT_EQ(State().packet_number, 2u);
  EXPECT_EQ(State().gamepad.buttons, 0x1000);
  EXPECT_EQ(State().gamepad.thumb_lx, 0);
}

TEST_F(XInput, MissingControllersAndBadArgumentsAnswerTheConsoleStatus) {
  pads_.Set(0, Gamepad{0x1000, 255});
  ASSERT_EQ(console::XInputGetState(0, kState), console::kXInputSuccess);
  pads_.Disconnect(0);
  // The record from the last successful read stays as it was; the status
  // tells the caller not to use it.
  EXPECT_EQ(console::XInputGetState(0, kState), console::kXInputDeviceNotConnected);
  EXPECT_EQ(State().gamepad.buttons, 0x1000);

  // One table serves all three calls. A nonzero address stands for each call's own record and zero
  // for a null pointer. Users run from 0 to 3, and the last row shows that a null pointer is
  // reported ahead of a missing controller.
  struct Case {
    uint32_t user;
    uint32_t address;
    uint32_t status;
  } cases[] = {
      {1, kState, console::kXInputDeviceNotConnected},
      {4, kState, console::kXInputBadArguments},
      {0xFF, kState, console::kXInputBadArguments},
      {1, 0, console::kXInputBadArguments},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::XInputGetState(c.user, c.address), c.status) << c.user << " " << c.address;
    EXPECT_EQ(console::XInputSetState(c.user, c.address ? kVibration : 0), c.status) << c.user;
    EXPECT_EQ(console::XInputGetCapabilities(c.user, 1, c.address ? kCaps : 0), c.status) << c.user;
  }
}

TEST_F(XInput, WithoutAnInputSystemEveryControllerIsMissing) {
  rex::input::SetCurrentInputSystem(nullptr);
  EXPECT_EQ(console::XInputGetState(0, kState), console::kXInputDeviceNotConnected);
  EXPECT_EQ(console::XInputSetState(0, kVibration), console::kXInputDeviceNotConnected);
  // The user index is checked even without an input system, so 4 is still a bad argument and not a
  // missing controller.
  EXPECT_EQ(console::XInputGetState(4, kState), console::kXInputBadArguments);
  rex::input::SetCurrentInputSystem(&pads_.system());
}

TEST_F(XInput, CapabilitiesDescribeAGamepad) {
  pads_.Set(1, Gamepad{});
  ASSERT_EQ(console::XInputGetCapabilities(1, console::kXInputFlagGamepad, kCaps), console::kXInputSuccess);
  auto caps = rex::GuestRef<console::XInputCapabilities>(kCaps);
  EXPECT_EQ(caps->type, 1);
  EXPECT_EQ(caps->subtype, 1);
  // Every button bit is reported except 0x0400 and 0x0800.
  EXPECT_EQ(caps->gamepad.buttons, 0xF3FF);
  EXPECT_EQ(caps->left_motor_speed, 0xFFFF);
  EXPECT_EQ(caps->right_motor_speed, 0xFFFF);
  // Flags of 0 are accepted like the gamepad flag, while 2 is refused although the controller is
  // connected.
  EXPECT_EQ(console::XInputGetCapabilities(1, 0, kCaps), console::kXInputSuccess);
  EXPECT_EQ(console::XInputGetCapabilities(1, 2, kCaps), console::kXInputBadArguments);
}

TEST_F(XInput, VibrationReachesTheControllerWithItsStatus) {
  pads_.Set(3, Gamepad{});
  // The record is two big-endian 16-bit motor speeds, which the driver receives as plain numbers.
  WriteBE<uint16_t>(kVibration, 0x1234);
  WriteBE<uint16_t>(kVibration + 2, 0xFFFF);
  EXPECT_EQ(console::XInputSetState(3, kVibration), console::kXInputSuccess);
  pads_.driver().SetVibrationStatus(3, console::kXInputDeviceNotConnected);
  EXPECT_EQ(console::XInputSetState(3, kVibration), console::kXInputDeviceNotConnected);
  auto sent = pads_.driver().Vibrations(3);
  // The refused call reached the driver too, so both are recorded.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (rex::input::Vibration{0x1234, 0xFFFF}));
}

TEST_F(XInput, WhileTheHostOwnsInputPadsReadIdleButConnected) {
  bool game_may_read = false;
  // The callback is asked again at each read, so changing the flag later takes effect without
  // another set-up.
  pads_.system().SetActiveCallback([&] { return game_may_read; });
  pads_.Set(0, Gamepad{0x1000, 255, 255, 30000});
  ASSERT_EQ(console::XInputGetState(0, kState), console::kXInputSuccess);
  EXPECT_EQ(State().gamepad.buttons, 0);
  EXPECT_EQ(State().gamepad.left_trigger, 0);
  EXPECT_EQ(State().gamepad.thumb_lx, 0);
  // Holding input back does not make an absent controller look connected.
  EXPECT_EQ(console::XInputGetState(1, kState), console::kXInputDeviceNotConnected);

  game_may_read = true;
  ASSERT_EQ(console::XInputGetState(0, kState), console::kXInputSuccess);
  EXPECT_EQ(State().gamepad.buttons, 0x1000);
  EXPECT_EQ(State().gamepad.thumb_lx, 30000);
  // The callback refers to a local variable, so it must be removed before the test returns.
  pads_.system().SetActiveCallback(nullptr);
}

}  // namespace

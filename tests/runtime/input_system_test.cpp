#include "rex/input/input_system.h"

#include "rex/cvar.h"

#include <SDL.h>

#include <cmath>

#include "rex/input/scripted_input_driver.h"
#include "rex/input/sdl_input_driver.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"
#include "guest_test.h"

namespace {

using rex::input::Gamepad;
using rex::input::InputSystem;
using rex::input::PadReading;
using rex::input::ScriptedInputDriver;
using rex::input::Vibration;
namespace button = rex::input::button;

TEST(InputSystem, TheFirstDriverThatHasTheControllerAnswersAndTakesItsVibration) {
  InputSystem system;
  auto first = std::make_unique<ScriptedInputDriver>();
  auto second = std::make_unique<ScriptedInputDriver>();
  ScriptedInputDriver& a = *first;
  ScriptedInputDriver& b = *second;
  system.AddDriver(std::move(first));
  system.AddDriver(std::move(second));
  a.SetPad(0, Gamepad{button::kA});
  b.SetPad(0, Gamepad{button::kB});
  b.SetPad(1, Gamepad{button::kX});
  b.SetVibrationStatus(1, rex::input::kStatusDeviceNotConnected);

  PadReading reading;
  ASSERT_EQ(system.GetState(0, reading), rex::input::kStatusSuccess);
  EXPECT_EQ(reading.gamepad.buttons, button::kA);
  ASSERT_EQ(system.GetState(1, reading), rex::input::kStatusSuccess);
  EXPECT_EQ(reading.gamepad.buttons, button::kX);
  EXPECT_EQ(system.GetState(2, reading), rex::input::kStatusDeviceNotConnected);

  EXPECT_EQ(system.SetState(0, Vibration{1, 2}), rex::input::kStatusSuccess);
  // The refusal of the driver that has the controller is the answer.
  EXPECT_EQ(system.SetState(1, Vibration{3, 4}), rex::input::kStatusDeviceNotConnected);
  EXPECT_EQ(a.Vibrations(0).size(), 1u);
  EXPECT_TRUE(b.Vibrations(0).empty());
  EXPECT_EQ(b.Vibrations(1).size(), 1u);
  EXPECT_EQ(system.SetState(2, Vibration{}), rex::input::kStatusDeviceNotConnected);
}

// A host device: pad 0 with B down, always there.
struct HostPad final : rex::input::InputDriver {
  uint32_t GetState(uint32_t user, Gamepad& pad) override {
    if (user != 0) return rex::input::kStatusDeviceNotConnected;
    pad = Gamepad{button::kB};
    return rex::input::kStatusSuccess;
  }
  uint32_t SetState(uint32_t, const Vibration&) override { return rex::input::kStatusSuccess; }
};

// The scripted pad yields for good to a key pressed while its window has
// the focus: the driver after it answers for the pad from then on. Keys
// without the focus (or after it is lost) and held keys' repeats do not
// count.
TEST(InputSystem, TheScriptedPadYieldsToAKeyPressedInTheFocusedWindow) {
  const auto window = [](uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  const auto key = [](bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    return e;
  };
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool yields;
  };
  const Case cases[] = {
      {"a key in the focused window", {window(SDL_WINDOWEVENT_FOCUS_GAINED), key(false)}, true},
      {"a key without the focus", {key(false)}, false},
      {"a key after the focus is lost",
       {window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_FOCUS_LOST), key(false)}, false},
      {"a held key's repeat", {window(SDL_WINDOWEVENT_FOCUS_GAINED), key(true)}, false},
      {"the focus after the key", {key(false), window(SDL_WINDOWEVENT_FOCUS_GAINED)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputSystem system;
    auto scripted = std::make_unique<ScriptedInputDriver>();
    ScriptedInputDriver& demo = *scripted;
    system.AddDriver(std::move(scripted));
    system.AddDriver(std::make_unique<HostPad>());
    demo.SetPad(0, Gamepad{button::kA});
    for (const SDL_Event& e : c.events) system.HandleSdlEvent(e);
    EXPECT_EQ(demo.yielded(), c.yields);
    demo.SetPad(0, Gamepad{button::kA});
    PadReading reading;
    ASSERT_EQ(system.GetState(0, reading), rex::input::kStatusSuccess);
    EXPECT_EQ(reading.gamepad.buttons, c.yields ? button::kB : button::kA);
    EXPECT_EQ(system.SetState(0, Vibration{1, 2}), rex::input::kStatusSuccess);
    EXPECT_EQ(demo.Vibrations(0).empty(), c.yields);
  }
}

TEST(InputSystem, HeadlessDefaultSystemReadsNoHostDevice) {
  auto system = rex::input::CreateDefaultInputSystem(true);
  PadReading reading;
  for (uint32_t user = 0; user < rex::input::kUserCount; ++user) {
    EXPECT_EQ(system->GetState(user, reading), rex::input::kStatusDeviceNotConnected);
  }
}

SDL_Event SdlKeyEvent(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = key;
  return e;
}

void Key(InputSystem& system, SDL_Scancode key, bool down) { system.HandleSdlEvent(SdlKeyEvent(key, down)); }

Gamepad ReadPad(InputSystem& system, uint32_t user) {
  PadReading reading;
  EXPECT_EQ(system.GetState(user, reading), rex::input::kStatusSuccess);
  return reading.gamepad;
}

class SdlDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    system_.AddDriver(rex::input::CreateSdlInputDriver());
  }
  void Key(SDL_Scancode key, bool down) { system_.HandleSdlEvent(SdlKeyEvent(key, down)); }
  // Plays the UI thread's part: pumps SDL and hands over every event.
  void PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) system_.HandleSdlEvent(e);
  }
  InputSystem system_;
};

TEST_F(SdlDriver, KeyboardIsPadZeroAndAlwaysThere) {
  EXPECT_EQ(ReadPad(system_, 0), Gamepad{});
  PadReading reading;
  EXPECT_EQ(system_.GetState(1, reading), rex::input::kStatusDeviceNotConnected);

  struct Case {
    SDL_Scancode key;
    Gamepad pad;
  } cases[] = {
      {SDL_SCANCODE_UP, {button::kDpadUp}},
      {SDL_SCANCODE_RIGHT, {button::kDpadRight}},
      {SDL_SCANCODE_RETURN, {button::kStart}},
      {SDL_SCANCODE_TAB, {button::kBack}},
      {SDL_SCANCODE_SPACE, {button::kA}},
      {SDL_SCANCODE_BACKSPACE, {button::kB}},
      {SDL_SCANCODE_Q, {button::kLeftShoulder}},
      {SDL_SCANCODE_V, {button::kRightThumb}},
      {SDL_SCANCODE_W, {0, 0, 255}},
      {SDL_SCANCODE_S, {0, 255, 0}},
      {SDL_SCANCODE_A, {0, 0, 0, -32767}},
      {SDL_SCANCODE_D, {0, 0, 0, 32767}},
      {SDL_SCANCODE_R, {0, 0, 0, 0, 32767}},
      {SDL_SCANCODE_J, {0, 0, 0, 0, 0, -32767}},
      {SDL_SCANCODE_K, {0, 0, 0, 0, 0, 0, -32767}},
  };
  for (const Case& c : cases) {
    Key(c.key, true);
    EXPECT_EQ(ReadPad(system_, 0), c.pad) << SDL_GetScancodeName(c.key);
    Key(c.key, false);
    EXPECT_EQ(ReadPad(system_, 0), Gamepad{}) << SDL_GetScancodeName(c.key);
  }

  // Opposite keys cancel; several keys add up.
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_D, true);
  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_X, true);
  EXPECT_EQ(ReadPad(system_, 0), (Gamepad{button::kA | button::kX}));

  // Keys let go while the window is in the background never arrive.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  system_.HandleSdlEvent(focus);
  EXPECT_EQ(ReadPad(system_, 0), Gamepad{});
  EXPECT_EQ(system_.SetState(0, Vibration{100, 100}), rex::input::kStatusSuccess);
}

// A tap let go before the game read the pad (shorter than a frame at a low
// frame rate) is read as down once; vibration and capability queries do not
// take it.
TEST_F(SdlDriver, ATapLetGoBeforeTheReadingIsReadOnce) {
  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_SPACE, false);
  rex::input::Capabilities capabilities;
  EXPECT_EQ(system_.GetCapabilities(0, rex::input::kCapabilityFlagGamepad, capabilities), rex::input::kStatusSuccess);
  EXPECT_EQ(system_.SetState(0, Vibration{}), rex::input::kStatusSuccess);
  EXPECT_EQ(ReadPad(system_, 0), (Gamepad{button::kA}));
  EXPECT_EQ(ReadPad(system_, 0), Gamepad{});
  // A held key stays down over readings; a tap of it adds nothing more.
  Key(SDL_SCANCODE_W, true);
  EXPECT_EQ(ReadPad(system_, 0), (Gamepad{0, 0, 255}));
  EXPECT_EQ(ReadPad(system_, 0), (Gamepad{0, 0, 255}));
  Key(SDL_SCANCODE_W, false);
  EXPECT_EQ(ReadPad(system_, 0), Gamepad{});
  // A lost focus forgets a tap as it forgets held keys.
  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_SPACE, false);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  system_.HandleSdlEvent(focus);
  EXPECT_EQ(ReadPad(system_, 0), Gamepad{});
}

// A virtual SDL game controller stands for a real one.
struct VirtualPad {
  static int Rumble(void* self, Uint16 low, Uint16 high) {
    static_cast<VirtualPad*>(self)->rumble = Vibration{low, high};
    return 0;
  }
  Vibration rumble{};
};

TEST_F(SdlDriver, GameControllersArriveAsPadsAndTakeVibration) {
  VirtualPad virtual_pad;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  desc.userdata = &virtual_pad;
  desc.Rumble = &VirtualPad::Rumble;
  int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  PumpEvents();

  // The controller is pad 0, merged with the keyboard.
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -20000);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 20000);  // down
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  PumpEvents();
  Key(SDL_SCANCODE_BACKSPACE, true);
  EXPECT_EQ(ReadPad(system_, 0),
            (Gamepad{button::kA | button::kB | button::kDpadLeft, 0, 255, -20000, -20000}));
  Key(SDL_SCANCODE_BACKSPACE, false);

  EXPECT_EQ(system_.SetState(0, Vibration{0x4000, 0x8000}), rex::input::kStatusSuccess);
  EXPECT_EQ(virtual_pad.rumble, (Vibration{0x4000, 0x8000}));

  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  PumpEvents();
  // Pad 0 is the keyboard alone again.
  EXPECT_EQ(ReadPad(system_, 0), Gamepad{});
}

// Records the key events a driver is handed.
class RecordingDriver final : public rex::input::InputDriver {
 public:
  explicit RecordingDriver(std::vector<uint32_t>& types) : types_(types) {}
  uint32_t GetState(uint32_t, Gamepad&) override { return rex::input::kStatusDeviceNotConnected; }
  uint32_t SetState(uint32_t, const Vibration&) override { return rex::input::kStatusDeviceNotConnected; }
  void HandleSdlEvent(const SDL_Event& event) override { types_.push_back(event.type); }

 private:
  std::vector<uint32_t>& types_;
};

TEST(InputSystem, AnAttachedWindowsEventsAndDeviceArrivalsReachTheDrivers) {
  rex::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto window = rex::ui::Window::Create(context, "input", 64, 64);
  ASSERT_TRUE(window);
  std::vector<uint32_t> types;
  InputSystem system;
  system.AddDriver(std::make_unique<RecordingDriver>(types));
  auto send = [&](uint32_t type, uint32_t window_id) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window_id;
    context.DispatchEvent(e);
  };
  const uint32_t id = window->sdl_window_id();
  send(SDL_KEYDOWN, id);  // not attached yet
  system.AttachWindow(window.get());
  send(SDL_KEYDOWN, id);
  send(SDL_KEYUP, id + 1);  // another window's
  send(SDL_CONTROLLERDEVICEADDED, 0);
  system.AttachWindow(nullptr);
  send(SDL_KEYUP, id);
  EXPECT_EQ(types, (std::vector<uint32_t>{SDL_KEYDOWN, SDL_CONTROLLERDEVICEADDED}));
}


// The mouse as the right stick (mnk_mouse): relative motion pushes the stick
// by kMouseStickPerCount a count, which springs back to the centre with the
// clock (by 1 - 1/e in kMouseStickReturnSeconds) and reads 0 inside the dead
// zone; the window grabs the mouse while it has the focus and the game the
// input, and only the grabbed mouse moves the stick.
TEST(MouseStick, RelativeMotionDrivesTheRightStickWhileTheFocusedWindowGrabsTheMouse) {
  struct Restore {
    ~Restore() { rex::cvar::SetFlag("mnk_mouse", "false"); }
  } restore;
  ASSERT_TRUE(rex::cvar::SetFlag("mnk_mouse", "true"));
  vk8test::TestClock clock;
  std::vector<bool> grabs;
  InputSystem system;
  system.AddDriver(rex::input::CreateSdlInputDriver([&](bool grab) { grabs.push_back(grab); }));
  auto window_event = [&](uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    system.HandleSdlEvent(e);
  };
  auto motion = [&](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = x;
    e.motion.yrel = y;
    system.HandleSdlEvent(e);
  };
  const auto seconds = [&](double s) { clock.Advance(uint64_t(s * double(clock.Frequency()))); };
  // A deflection d past the dead zone on the stick's scale.
  const auto stick = [](double d) { return int16_t(std::lround((d - 0.1) / 0.9 * 32767)); };
  ASSERT_DOUBLE_EQ(rex::input::kMouseStickPerCount, 1.0 / 75);
  ASSERT_DOUBLE_EQ(rex::input::kMouseStickDeadZone, 0.1);

  motion(30, 0);  // the window has no focus yet: the mouse is not grabbed
  EXPECT_EQ(ReadPad(system, 0), Gamepad{});
  EXPECT_TRUE(grabs.empty());
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(grabs, std::vector<bool>{true});

  // 30 counts right and 30 up: 0.4 of the travel each way.
  motion(30, 0);
  motion(0, -30);
  EXPECT_EQ(ReadPad(system, 0), (Gamepad{0, 0, 0, 0, 0, stick(0.4), stick(0.4)}));
  // Still, the stick comes back: by 1/e in the return time, to the centre soon after.
  seconds(rex::input::kMouseStickReturnSeconds);
  EXPECT_EQ(ReadPad(system, 0).thumb_rx, stick(0.4 / std::exp(1.0)));
  seconds(1);
  EXPECT_EQ(ReadPad(system, 0), Gamepad{});
  // A tremble stays in the dead zone; a fling goes no further than full and
  // down is the stick's negative y.
  motion(5, 0);
  EXPECT_EQ(ReadPad(system, 0), Gamepad{});
  seconds(1);
  motion(-1000, 1000);
  EXPECT_EQ(ReadPad(system, 0), (Gamepad{0, 0, 0, 0, 0, -32767, -32767}));
  // A right stick key held wins its axis.
  Key(system, SDL_SCANCODE_L, true);
  EXPECT_EQ(ReadPad(system, 0), (Gamepad{0, 0, 0, 0, 0, 32767, -32767}));
  Key(system, SDL_SCANCODE_L, false);

  // An overlay takes the input: the mouse is let go (its cursor back for the
  // overlay) at the next event and its motion moves nothing; then taken again.
  bool game_has_input = true;
  system.SetActiveCallback([&] { return game_has_input; });
  game_has_input = false;
  motion(40, 0);
  EXPECT_EQ(grabs, (std::vector<bool>{true, false}));
  game_has_input = true;
  motion(40, 0);
  EXPECT_EQ(grabs, (std::vector<bool>{true, false, true}));
  // Let go, the stick went back to the centre: the motion that came with
  // the input is all it holds.
  EXPECT_EQ(ReadPad(system, 0).thumb_rx, stick(40.0 / 75));
  seconds(1);
  motion(30, 0);
  EXPECT_EQ(ReadPad(system, 0).thumb_rx, stick(0.4));
  // The window loses the focus: let go, centred.
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(grabs, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(ReadPad(system, 0), Gamepad{});
}

TEST(MouseStick, WithoutTheSettingTheMouseIsNeitherGrabbedNorAStick) {
  vk8test::TestClock clock;
  std::vector<bool> grabs;
  InputSystem system;
  system.AddDriver(rex::input::CreateSdlInputDriver([&](bool grab) { grabs.push_back(grab); }));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  system.HandleSdlEvent(focus);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.xrel = 500;
  system.HandleSdlEvent(move);
  EXPECT_TRUE(grabs.empty());
  EXPECT_EQ(ReadPad(system, 0), Gamepad{});
}
}  // namespace

namespace {

// The keyboard map comes from the launcher's settings: the keys of each
// keybind_* setting, nothing with mnk_mode off, unknown names left out.
TEST(KeyboardMapSettings, KeybindSettingsMakeTheMapAndMnkModeTurnsItOff) {
  struct Restore {
    ~Restore() {
      rex::cvar::SetFlag("keybind_a", "Space");
      rex::cvar::SetFlag("keybind_lstick_up", "R");
      rex::cvar::SetFlag("mnk_mode", "true");
    }
  } restore;
  auto keys_of = [](const std::string& setting) {
    std::vector<int> codes;
    for (const auto& e : rex::input::KeyMapFromSettings())
      if (e.setting == setting) codes.push_back(e.scancode);
    return codes;
  };
  // The defaults keep the map the driver always had.
  EXPECT_EQ(keys_of("keybind_a"), std::vector<int>{SDL_SCANCODE_SPACE});
  EXPECT_EQ(keys_of("keybind_lstick_up"), std::vector<int>{SDL_SCANCODE_R});
  EXPECT_EQ(rex::input::KeyMapFromSettings().size(), 24u);
  ASSERT_TRUE(rex::cvar::SetFlag("keybind_a", "K,Numpad8,F13,Joystick1"));
  ASSERT_TRUE(rex::cvar::SetFlag("keybind_lstick_up", "Up,W"));
  EXPECT_EQ(keys_of("keybind_a"), (std::vector<int>{SDL_SCANCODE_K, SDL_SCANCODE_KP_8, SDL_SCANCODE_F13}));
  EXPECT_EQ(keys_of("keybind_lstick_up"), (std::vector<int>{SDL_SCANCODE_UP, SDL_SCANCODE_W}));
  ASSERT_TRUE(rex::cvar::SetFlag("mnk_mode", "false"));
  EXPECT_TRUE(rex::input::KeyMapFromSettings().empty());
}

}  // namespace

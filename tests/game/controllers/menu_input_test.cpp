/*
 * Checks how the menu record is built from the controllers: button changes, repeated pulses for a
 * held button, and the summed left sticks. Tests set a controller state in pads_, call Update once
 * per frame and read the guest record through Menu(). The tests that call Update initialise the
 * input first, and the repeat record starts from a delay and an interval.
 */
#include "controllers_test.h"

namespace {

using namespace game;
using vk8test::ControllersTest;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

class MenuInput : public ControllersTest {
 protected:
  MenuInputRepeat& Menu() { return *GuestRef<MenuInputRepeat>(kMenuInputRepeat); }
};

TEST_F(MenuInput, InitialisationClearsTheWordsAndLoadsTheCounters) {
  Menu().currentButtons = 5;
  Menu().menuStickX = 9;
  InitMenuInputRepeat(kMenuInputRepeat, 10, 5);
  EXPECT_EQ(Menu().currentButtons, 0u);
  EXPECT_EQ(Menu().menuStickX, 0);
  EXPECT_EQ(Menu().repeatDelay, 10);
  EXPECT_EQ(Menu().repeatInterval, 5);
  for (const auto& counter : Menu().menuCounters) EXPECT_EQ(counter, 10);
}

TEST_F(MenuInput, PressesRepeatAfterTenFramesThenEveryFive) {
  InitInput();
  struct Script {
    int from, to;  // frames with the button down
  };
  struct Case {
    Script down[2];
    std::vector<int> news;
    // Frames that carry a pulse. The press frame counts towards the delay of 10, so a press on
    // frame 1 repeats on 10, then on 15 and 20; one on frame 10 repeats on 19 and 24.
    std::vector<int> pulses;
  } cases[] = {
      {{{1, 21}, {0, -1}}, {1}, {1, 10, 15, 20}},
      // Released on frame 9 and pressed again on frame 10: a new press.
      {{{1, 8}, {10, 25}}, {1, 10}, {1, 10, 19, 24}},
  };
  for (const Case& c : cases) {
    InitMenuInputRepeat(kMenuInputRepeat, 10, 5);
    std::vector<int> news, pulses;
    for (int frame = 1; frame <= 25; ++frame) {
      bool down = false;
      // The unused range {0, -1} matches no frame.
      for (const Script& s : c.down) down |= frame >= s.from && frame <= s.to;
      pads_.Set(1, Gamepad{down ? pad::kB : uint16_t(0)});
      Update();
      if (Menu().newButtons & game_button::kB) news.push_back(frame);
      if (Menu().menuPulses & game_button::kB) pulses.push_back(frame);
      EXPECT_EQ(Menu().currentButtons, down ? game_button::kB : 0u) << frame;
    }
    EXPECT_EQ(news, c.news);
    EXPECT_EQ(pulses, c.pulses);
  }
}

TEST_F(MenuInput, LeftSticksOfConnectedControllersAreSummedAndLimited) {
  InitInput();
  struct Case {
    int16_t x0, x1;
    // Each stick is shifted right by 7 before it is added: 12800 gives 100, -6400 gives -50, sum
    // 50. Two times -256 is limited to -256.
    int32_t sum;
  } cases[] = {{-32768, -32768, -256}, {32767, 32767, 255}, {12800, -6400, 50}, {-20000, 0, -157}};
  for (const Case& c : cases) {
    pads_.Set(0, Gamepad{0, 0, 0, c.x0, c.x1});
    pads_.Set(2, Gamepad{0, 0, 0, c.x1, c.x0});
    Update();  // the sums use the previous read
    Update();
    EXPECT_EQ(Menu().menuStickX, c.sum) << c.x0 << " " << c.x1;
    EXPECT_EQ(Menu().menuStickY, c.sum) << c.x0 << " " << c.x1;
  }

  // A controller that is gone adds nothing, whatever it read last.
  pads_.Disconnect(2);
  Update();
  Update();
  EXPECT_EQ(Menu().menuStickX, -157);
  EXPECT_EQ(Menu().menuStickY, 0);
}

}  // namespace

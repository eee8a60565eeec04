// The controller read override over a recording fake of the controller state
// query: what the game reads while an overlay owns the pads, and the log of
// player 1's changes.
#include "vk8/input_fixes/input_fixes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/controllers/controller_globals.h"
#include "guest_test.h"
#include "rex/cvar.h"
#include "vk8/overlay_keys/overlay_keys.h"

namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kNotConnected = 1167;

struct Pad {
  uint16_t buttons = 0;
  uint8_t lt = 0, rt = 0;
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
};

class InputFixesTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // The query: records its arguments, fills the record unless the pad is
    // not connected, and answers the status.
    fakes_.Add(game::kXInputGetStateAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back({ctx.r3.u32, ctx.r4.u32});
      if (status_ == 0 && ctx.r4.u32 != 0) {
        WriteBE<uint32_t>(ctx.r4.u32, ++packet_);
        WriteBE<uint16_t>(ctx.r4.u32 + 4, pad_.buttons);
        WriteBE<uint8_t>(ctx.r4.u32 + 6, pad_.lt);
        WriteBE<uint8_t>(ctx.r4.u32 + 7, pad_.rt);
        WriteBE<int16_t>(ctx.r4.u32 + 8, pad_.lx);
        WriteBE<int16_t>(ctx.r4.u32 + 10, pad_.ly);
        WriteBE<int16_t>(ctx.r4.u32 + 12, pad_.rx);
        WriteBE<int16_t>(ctx.r4.u32 + 14, pad_.ry);
      }
      ctx.r3.u64 = status_;
    });
    vk8test::InstallRoutines(&vk8::RegisterInputFixRoutines);
    Claim(kRecord, 16);
    vk8::ForgetPadReadLog();
    ASSERT_TRUE(rex::cvar::SetFlag("vk8_log_input", "true"));
  }
  void TearDown() override {
    rex::cvar::SetFlag("vk8_log_input", "false");
    vk8::DetachOverlayKeys();
    for (uint32_t user = 0; user < 4; ++user) vk8::OverlaySeesPad(user, 0, 0, 0);
    GuestMemoryTest::TearDown();
  }

  uint32_t Read(uint32_t user, uint32_t record = kRecord) {
    return rex::CallGuestWith<uint32_t>(ctx_, game::kXInputGetStateAddress, user, record);
  }
  // The 12 bytes after the packet number as the game reads them.
  std::vector<uint8_t> Gamepad() const {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 4; i < 16; ++i) bytes.push_back(ReadBE<uint8_t>(kRecord + i));
    return bytes;
  }
  std::vector<std::string> InputLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines())
      if (line.find("[input]") != std::string::npos) lines.push_back(line);
    return lines;
  }

  vk8test::LogCapture log_;
  vk8test::TestClock clock_{1'000'000'000, 10'000'000'000};
  std::vector<std::pair<uint32_t, uint32_t>> calls_;
  Pad pad_;
  uint32_t status_ = 0;
  uint32_t packet_ = 0;
};

TEST_F(InputFixesTest, TheFirstReadIsLoggedAndThenOnlyChangesThatCount) {
  pad_ = {0x1010, 200, 3, 100, -200, 9000, -9000};
  EXPECT_EQ(Read(0), 0u);
  EXPECT_EQ(calls_, (std::vector<std::pair<uint32_t, uint32_t>>{{0, kRecord}})) << "the query gets the arguments";
  ASSERT_EQ(InputLines().size(), 1u);
  EXPECT_EQ(InputLines()[0], "core|info|[input] pad 1: result 0x0 buttons 0x1010 LT 200 RT 3 stick 100,-200");
  // The right stick and the left stick within ±16000 change nothing.
  struct Step {
    int16_t lx, ly;
    size_t lines;
  };
  const Step steps[] = {{15000, -200, 1}, {16000, 0, 1}, {16001, 0, 2}, {30000, 0, 2}, {30000, -16001, 3},
                        {0, -30000, 4},  {0, 0, 5}};
  for (const Step& s : steps) {
    pad_.lx = s.lx;
    pad_.ly = s.ly;
    pad_.rx = int16_t(-pad_.rx);
    Read(0);
    EXPECT_EQ(InputLines().size(), s.lines) << s.lx << "," << s.ly;
  }
  EXPECT_EQ(InputLines()[3], "core|info|[input] pad 1: result 0x0 buttons 0x1010 LT 200 RT 3 stick 0,-30000");
  // A pad that goes away: its status is the change.
  status_ = kNotConnected;
  EXPECT_EQ(Read(0), kNotConnected);
  ASSERT_EQ(InputLines().size(), 6u);
  EXPECT_EQ(InputLines()[5], "core|info|[input] pad 1: result 0x48f buttons 0x1010 LT 200 RT 3 stick 0,0");
  // Without the flag nothing is logged.
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_log_input", "false"));
  status_ = 0;
  pad_.buttons = 0x2000;
  Read(0);
  EXPECT_EQ(InputLines().size(), 6u);
}

TEST_F(InputFixesTest, WhileAnOverlayOwnsThePadsTheGameReadsThemIdle) {
  pad_ = {0x3000, 255, 128, 30000, -30000, 1000, 2000};
  vk8::OverlayOpened();
  for (uint32_t user : {1u, 2u, 3u, 0u, 0u, 0u}) {
    EXPECT_EQ(Read(user), 0u);
    EXPECT_EQ(Gamepad(), std::vector<uint8_t>(12, 0)) << "pad " << user;
    EXPECT_EQ(ReadBE<uint32_t>(kRecord), packet_) << "the packet number stays";
  }
  // One line for the idle pad 1; pads 2 to 4 are never logged.
  ASSERT_EQ(InputLines().size(), 1u);
  EXPECT_EQ(InputLines()[0], "core|info|[input] pad 1: result 0x0 buttons 0x0000 LT 0 RT 0 stick 0,0");
  // A pad that is not connected is left as the query left it.
  status_ = kNotConnected;
  for (uint32_t i = 4; i < 16; ++i) WriteBE<uint8_t>(kRecord + i, uint8_t(i));
  EXPECT_EQ(Read(2), kNotConnected);
  EXPECT_EQ(Gamepad(), (std::vector<uint8_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  // No record: nothing written, the status passed on.
  status_ = 0;
  EXPECT_EQ(Read(0, 0), 0u);
  // The overlay closes with the buttons still down: still idle until they
  // are up; then the game sees the pad as it is.
  vk8::OverlayClosed();
  EXPECT_EQ(Read(0), 0u);
  EXPECT_EQ(Gamepad(), std::vector<uint8_t>(12, 0));
  pad_.buttons = 0;
  Read(0);
  EXPECT_EQ(ReadBE<uint8_t>(kRecord + 6), 255) << "the game has the pad again";
  EXPECT_EQ(InputLines().back(), "core|info|[input] pad 1: result 0x0 buttons 0x0000 LT 255 RT 128 stick 30000,-30000");
}

}  // namespace

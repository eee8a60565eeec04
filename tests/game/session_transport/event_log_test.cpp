/*
 * Exercises the online event log as a ring of coloured text lines that lives inside the online
 * globals. Each test writes through the logging calls and reads back by age, index 0 being the
 * oldest line still held. The last test instead counts debug screen prints and steps the
 * diagnostics page with simulated button presses. The fixture creates the globals first and takes
 * the log pointer from them afterwards.
 */
#include "game/session_transport/event_log.h"

#include <string>

#include "console/heap.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/menu_input.h"
#include "guest_test.h"

namespace {

using namespace game;

class EventLog : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // The data blocks and the controller fake have to be in place before the globals are created
    // and the input is stepped.
    Claim(kSessionTransportDataBlock, 0x200);
    Claim(kControllerDataBlock, kOwnDataBlockSize);
    Claim(kSystemServicesDataBlock, kOwnDataBlockSize);
    // No controller is connected.
    fakes_.Add(kXInputGetStateAddress, [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1167; });
    holder_ = console::malloc(sizeof(OnlineGlobals));
    CreateOnlineGlobals(holder_);
    log_ = OnlineEventLogPointer();
  }
  void TearDown() override {
    // Destroyed before the free, since the globals live in the block that holder_ points to.
    DestroyOnlineGlobals(holder_);
    console::free(holder_);
    GuestMemoryTest::TearDown();
  }
  OnlineEventLog& L() { return *GuestRef<OnlineEventLog>(log_); }

  vk8test::FakeRoutines fakes_;
  uint32_t holder_ = 0;
  uint32_t log_ = 0;
};

TEST_F(EventLog, ThirtyLinesWrapAndTheOldestComesFirst) {
  ASSERT_NE(log_, 0u);
  for (int i = 0; i < 30; ++i) LogOnlineEvent(log_, ("line " + std::to_string(i)).c_str(), 0xFF000000u + i);
  EXPECT_EQ(L().nextIndex, 2u);
  EXPECT_EQ(L().wrapped, 1);
  uint32_t colour = 0;
  EXPECT_STREQ(OnlineEventLine(log_, 0, &colour), "line 2") << "the third line written";
  EXPECT_EQ(colour, 0xFF000002u);
  EXPECT_STREQ(OnlineEventLine(log_, 27), "line 29");
}

TEST_F(EventLog, ALongLineIsCutAndFormattedLinesCarryTheirValues) {
  const std::string text(300, 'x');
  LogOnlineEvent(log_, text.c_str(), event_colour::kRed);
  // 255 of the 300 characters are kept, and the line still ends in a terminator.
  EXPECT_EQ(std::string(OnlineEventLine(log_, 0)), std::string(255, 'x'));
  LogOnlineEventValue(log_, event_colour::kGreen, "peer %d of %s", 3, "host");
  EXPECT_STREQ(OnlineEventLine(log_, 1), "peer 3 of host");
  // The value is passed as an unsigned word but must be printed as signed, giving -5 and not
  // 4294967291.
  LogOnlineEventFormatted(log_, "failed", uint32_t(-5), event_colour::kDarkRed);
  EXPECT_NE(std::string(OnlineEventLine(log_, 2)).find("-5"), std::string::npos);
  // Sixteen bytes are exactly enough for the longest dotted address, 15 characters and the
  // terminator.
  char buffer[16];
  EXPECT_STREQ(FormatInAddrTo(buffer, 0xC0A80001), "192.168.0.1");
}

TEST_F(EventLog, PagesShowTheLogAndFivePressesReturnToNone) {
  // The counter is compared by difference, so prints made earlier do not matter.
  const uint32_t before = DebugScreenPrintCount();
  ShowOnlineEventLog(log_, 0);
  EXPECT_EQ(DebugScreenPrintCount(), before) << "page 0 shows nothing";
  ShowOnlineEventLog(log_, 2);
  EXPECT_EQ(DebugScreenPrintCount(), before + kEventLogLines) << "every line, the unwritten ones too";
  OnlineGlobals& h = *GuestRef<OnlineGlobals>(holder_);
  MenuInputRepeat& input = *GuestRef<MenuInputRepeat>(kMenuInputRepeat);
  std::vector<uint32_t> pages;
  for (int press = 0; press < 5; ++press) {
    // Set again before every step, so each pass counts as a new press.
    input.newButtons = kDiagnosticsButton;
    StepOnlineDiagnostics(holder_);
    pages.push_back(h.page);
  }
  EXPECT_EQ(pages, (std::vector<uint32_t>{1, 2, 3, 4, 0}));
  input.newButtons = 0;
  StepOnlineDiagnostics(holder_);
  EXPECT_EQ(h.page, 0u) << "no press, no change";
}

}  // namespace

// The lap panel's time and difference texts: minutes (modulo 100), seconds
// and thousandths through the image's formats, each text within its slot.
#include <climits>
#include <cstring>
#include <string>

#include "game/hud/lap_panel.h"
#include "guest_test.h"
#include "rex/memory.h"

namespace {

class LapPanelTextTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kRecord = 0x40100000;
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kLapPanelTextsFirst, game::kLapPanelTextsEnd - game::kLapPanelTextsFirst);
    game::WriteLapPanelTexts();
    Claim(kRecord, sizeof(game::LapPanelRecord));
    // Every text byte starts as a sentinel, to show what a text wrote.
    std::memset(rex::GuestToHost(kRecord), 0x7E, sizeof(game::LapPanelRecord));
  }
  std::string Text(uint32_t offset) const { return rex::ReadGuestString(kRecord + offset, 16); }
  static constexpr uint32_t Time(int slot) { return 48 + 10 * uint32_t(slot); }
  static constexpr uint32_t Delta(int slot) { return 68 + 12 * uint32_t(slot); }
};

TEST_F(LapPanelTextTest, TimesShowMinutesModulo100SecondsAndThousandths) {
  const struct {
    int32_t t;
    const char* text;
  } cases[] = {
      {375021, "2:05.007"},    // 2 minutes, 5 s, 7 ms
      {18003000, "0:01.000"},  // 100 minutes are 0
      {0, "0:00.000"},
      {-3000, "0:-1.000"},     // each part truncated toward zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(game::FormatLapTime(kRecord, 1, c.t), int32_t(std::strlen(c.text)));
    EXPECT_EQ(Text(Time(1)), c.text);
    EXPECT_EQ(ReadBE<uint8_t>(kRecord + Time(0)), 0x7E);  // slot 0 untouched
  }
}

TEST_F(LapPanelTextTest, DifferencesCarryTheSignOfTheirSignAndTheMagnitudesParts) {
  const struct {
    int32_t d;
    const char* text;
  } cases[] = {
      {-3000, "-0:01.000"},
      {0, "+0:00.000"},
      {375021, "+2:05.007"},
      // The most negative difference: its magnitude 2^31 units is 30 minutes
      // (11930 modulo 100), 27 s and 882 ms.
      {INT_MIN, "-30:27.882"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(game::FormatLapTimeDelta(kRecord, 0, c.d), int32_t(std::strlen(c.text)));
    EXPECT_EQ(Text(Delta(0)), c.text);
    EXPECT_EQ(ReadBE<uint8_t>(kRecord + Delta(1)), 0x7E);
  }
}

TEST_F(LapPanelTextTest, ATextLongerThanItsSlotIsCutAndTerminated) {
  // INT_MIN as a time: every part negative, 12 characters for a 10-byte slot.
  EXPECT_EQ(game::FormatLapTime(kRecord, 0, INT_MIN), 9);
  EXPECT_EQ(Text(Time(0)), "-30:-27.-");
  EXPECT_EQ(ReadBE<uint8_t>(kRecord + Time(1)), 0x7E);
  // An image whose formats are longer than the slots.
  rex::WriteGuestString(game::kLapTimeFormat, "%d min %d s");
  rex::WriteGuestString(game::kLapDeltaFormat, "%s%d min %d sec");
  EXPECT_EQ(game::FormatLapTime(kRecord, 0, 375021), 9);
  EXPECT_EQ(Text(Time(0)), "2 min 5 s");
  EXPECT_EQ(game::FormatLapTime(kRecord, 1, 18000000 * 2 + 180000 * 12), 9);
  EXPECT_EQ(Text(Time(1)), "12 min 0 ");
  EXPECT_EQ(ReadBE<uint8_t>(kRecord + Time(1) + 10), 0x7E);
  EXPECT_EQ(game::FormatLapTimeDelta(kRecord, 1, -(180000 * 12 + 3000 * 34)), 11);
  EXPECT_EQ(Text(Delta(1)), "-12 min 34 ");
  EXPECT_EQ(ReadBE<uint8_t>(kRecord + Delta(1) + 12), 0x7E);
}

}  // namespace

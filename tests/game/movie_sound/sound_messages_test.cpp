// The sound player's message channel (reports, their callback and the media
// core's status line), decimal texts, and the named value table's lookup.
#include "game/movie_sound/sound_messages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie_sound/sound_player.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kText = 0x40100000;

// The fixture claims the guest memory that the channel and the formatters use, and registers a
// host lambda as a guest routine. Each report can then be observed in two places: received_ holds
// what the callback got, and log_ holds the media core's line, which StatusLine picks out.
class SoundMessagesTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kMovieSoundTablesBlock, kOwnDataBlockSize);
    Claim(kMovieSoundDataBlock, kOwnDataBlockSize);
    Claim(kText, 0x1000);
    // The user word arrives in r3 and the text's address in r4. The text is copied during the
    // call, and the 1024 bound lies well above 255, so a cut seen in a test was made by the
    // channel and not by this capture.
    callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      received_.emplace_back(ctx.r3.u32, std::string(rex::GuestStringView(ctx.r4.u32, 1024)));
    });
  }
  // SetUp doesn't install the callback, so a test can also report with none present.
  void Listen(uint32_t user) {
    SoundMessages()->callback = callback_;
    SoundMessages()->user = user;
  }
  // The line the media core logged for the last report.
  std::string StatusLine() {
    const auto lines = log_.Lines();
    // Searched from the newest line back, since earlier reports stay in the log. The 8 skips the
    // "[media] " prefix; without such a line the result is empty.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (const auto at = it->find("[media] "); at != std::string::npos) return it->substr(at + 8);
    }
    return {};
  }

  uint32_t callback_ = 0;
  std::vector<std::pair<uint32_t, std::string>> received_;
  vk8test::LogCapture log_;
};

TEST_F(SoundMessagesTest, AReportReachesTheCallbackAndTheStatusReporterCut) {
  ReportSoundError("no callback yet");
  EXPECT_EQ(StatusLine(), "no callback yet");
  Listen(0x77);
  // The 300 characters change letter at 200, so the callback's 255 end in 55 b's while the status
  // line's 127 are all a's.
  const std::string long_text = std::string(200, 'a') + std::string(100, 'b');
  ReportSoundError(long_text);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].first, 0x77u);
  EXPECT_EQ(received_[0].second, long_text.substr(0, 255)) << "the callback gets 255 characters";
  EXPECT_EQ(StatusLine(), long_text.substr(0, 127)) << "the status reporter keeps 127";
  // A percent sign is plain text, and a text ends at its first zero.
  ReportSoundError(std::string_view("file 100%s.snd\0rest", 19));
  // The view's explicit length of 19 includes the zero and "rest", so the cut at 14 characters
  // comes from the report itself.
  EXPECT_EQ(received_.back().second, "file 100%s.snd");
  EXPECT_EQ(StatusLine(), "file 100%s.snd");
  ResetSoundMessages();
  ReportSoundError("after the reset");
  EXPECT_EQ(received_.size(), 2u) << "the reset removed the callback";
}

TEST_F(SoundMessagesTest, ADetailIsAppendedUpTo255Characters) {
  Listen(1);
  struct Case {
    std::size_t text, detail, expected_detail;
  };
  // A text of 250 leaves room for 5 characters of detail; texts of 255 and 300 leave none.
  for (const Case c : {Case{250, 20, 5}, Case{10, 20, 20}, Case{255, 4, 0}, Case{300, 4, 0}}) {
    const std::string text(c.text, 't'), detail(c.detail, 'd');
    ReportSoundErrorDetail(text, detail);
    const std::string expected = text.substr(0, 255) + detail.substr(0, c.expected_detail);
    EXPECT_EQ(received_.back().second, expected) << c.text << " + " << c.detail;
  }
}

TEST_F(SoundMessagesTest, PlainMessagesGoToTheMediaCoreUnchanged) {
  Listen(1);
  SoundPlayerFormatMessage(std::string(130, 'x'));
  EXPECT_TRUE(received_.empty()) << "the forwarding entry is not a report";
  EXPECT_EQ(StatusLine(), std::string(127, 'x'));
}

TEST_F(SoundMessagesTest, DecimalTexts) {
  struct Case {
    int32_t value, size;
    const char* expected;
  };
  // The size counts the closing zero: 12345 in 3 bytes keeps two digits, and -42 in 2 keeps only
  // the sign.
  const Case cases[] = {
      {0, 16, "0"},           {12345, 3, "12"},      {12345, 6, "12345"}, {12345, 1, ""},
      {-42, 16, "-42"},       {-42, 2, "-"},         {INT32_MAX, 16, "2147483647"},
      {INT32_MIN, 16, "-2147483648"}, {7, 2, "7"},
  };
  for (const Case& c : cases) {
    // The nonzero fill exposes both a missing closing zero and a write beyond it.
    std::memset(GuestToHost(kText), 0x55, 32);
    FormatDecimal(c.value, kText, c.size);
    EXPECT_EQ(std::string(rex::GuestStringView(kText, 32)), c.expected) << c.value << " in " << c.size;
    EXPECT_EQ(ReadBE<uint8_t>(kText + uint32_t(std::strlen(c.expected)) + 1), 0x55) << "nothing past the zero";
  }
  std::memset(GuestToHost(kText), 0x55, 4);
  FormatDecimal(5, kText, 0);
  EXPECT_EQ(ReadBE<uint8_t>(kText), 0x55) << "a size of 0 writes nothing";
}

TEST_F(SoundMessagesTest, NumberPairs) {
  struct Case {
    int32_t first, second, size;
    const char* expected;
  };
  // The pair is cut as one text, even inside the separator or second number: 10 bytes hold the
  // nine characters "8000 / 61" and the zero.
  const Case cases[] = {
      {8000, 6144, 32, "8000 / 6144"}, {-1, 2, 32, "-1 / 2"},  {8000, 6144, 8, "8000 / "},
      {8000, 6144, 6, "8000 "},        {8000, 6144, 10, "8000 / 61"}, {8000, 6144, 3, "80"},
  };
  for (const Case& c : cases) {
    std::memset(GuestToHost(kText), 0x55, 64);
    FormatNumberPair(c.first, c.second, kText, c.size);
    EXPECT_EQ(std::string(rex::GuestStringView(kText, 32)), c.expected) << c.size;
    EXPECT_EQ(ReadBE<uint8_t>(kText + uint32_t(c.size)), 0x55) << "the text stays in its buffer";
  }
}

TEST_F(SoundMessagesTest, NamedValuesTakeTheFirstMatchAndNeedATable) {
  const uint32_t name = kText + 0x200, value = kText + 0x300, table = kText + 0x400;
  WriteString(name, "");
  // A sentinel, to show that a failed lookup leaves the value alone.
  WriteBE<int32_t>(value, -77);
  EXPECT_EQ(FindNamedValue(name, value), -1) << "without a table even an empty name gives -1";
  // Entries are 16 bytes apart, with the name at 0 and the value at 12. "RATE" stands at indexes 1
  // and 4, so 101 or 104 tells which one matched.
  for (uint32_t i = 0; i < 6; ++i) {
    WriteString(table + 16 * i, i == 1 || i == 4 ? "RATE" : "OTHER");
    WriteBE<int32_t>(table + 16 * i + 12, int32_t(100 + i));
  }
  SoundPlayer()->namedValues = table;
  SoundPlayer()->namedValueCount = 6;
  EXPECT_EQ(FindNamedValue(name, value), -3);
  EXPECT_EQ(ReadBE<int32_t>(value), -77);
  WriteString(name, "RATE");
  EXPECT_EQ(FindNamedValue(name, value), 0);
  EXPECT_EQ(ReadBE<int32_t>(value), 101) << "the second entry, not the fifth";
  // The table's address stays set, so the result is -3 for no match, not -1.
  SoundPlayer()->namedValueCount = 0;
  EXPECT_EQ(FindNamedValue(name, value), -3) << "a table without entries";
}

}  // namespace

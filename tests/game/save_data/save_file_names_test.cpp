// Save file names: the alphabet, the 4-bit words, the slot names and the
// single-save names built from and parsed back into their records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/save_data/save_data.h"
#include "game/save_data/save_file_names.h"
#include "guest_test.h"

namespace {

using namespace game;

// Checks the file-name encoders against fixed strings and against their parsers, on records placed
// in emulated guest memory. The round-trip tests fill a record's fields, build the name inside
// that same record, overwrite the fields and parse the name back, so a match can't come from
// leftover values. The fixture claims separate areas for the slot entry, the summary and loose
// output.
constexpr uint32_t kEntry = 0x40000000;
constexpr uint32_t kSummary = 0x40000100;
constexpr uint32_t kOut = 0x40000200;

class SaveFileNamesTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    WriteSaveDataImageData();
    Claim(kEntry, sizeof(SaveSlotEntry));
    Claim(kSummary, sizeof(SaveSummary));
    Claim(kOut, 64);
  }
  std::string Text(uint32_t address, std::size_t limit) {
    const char* text = reinterpret_cast<const char*>(rex::GuestToHost(address));
    return std::string(text, strnlen(text, limit));
  }
  std::string SummaryName() { return Text(kSummary + offsetof(SaveSummary, name), 64); }
  GuestRef<SaveSummary> Summary() { return GuestRef<SaveSummary>(kSummary); }
};

TEST_F(SaveFileNamesTest, TheAlphabetSkipsTheCharactersNamesMayNotHold) {
  std::string alphabet;
  for (uint32_t v = 0; v < kNameAlphabetSize; ++v) alphabet += char(EncodeNameChar(v));
  EXPECT_EQ(alphabet, " !#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{}~");
  EXPECT_EQ(EncodeNameChar(81), 127);
  for (uint32_t v = 0; v < kNameAlphabetSize; ++v) EXPECT_EQ(DecodeNameChar(EncodeNameChar(v)), v);
  struct Case {
    uint8_t character;
    uint32_t value;
  };
  // A character left out of the alphabet decodes to the value of the next listed one above it: the
  // double quote gives 2, the value of '#', and '*' gives 9, the value of '-'. The codes tried
  // below 32 and above 127 give 0.
  const Case left_out[] = {{'"', 2}, {'*', 9}, {'+', 9}, {',', 9}, {'.', 10}, {'/', 10}, {':', 20}, {'?', 20},
                           {'\\', 48}, {'|', 79}, {127, 81}, {31, 0}, {0, 0}, {128, 0}, {255, 0}};
  for (const Case& c : left_out) EXPECT_EQ(DecodeNameChar(c.character), c.value) << int(c.character);
}

TEST_F(SaveFileNamesTest, WordsAreEightCharactersMostSignificantGroupFirst) {
  EXPECT_EQ(EncodeNameWord(kOut, 0x12345678), kOut + 8);
  EXPECT_EQ(Text(kOut, 8), "!#$%&'()");
  EncodeNameWord(kOut, 0xFEDCBA98);
  EXPECT_EQ(Text(kOut, 8), "543210-)");
  const uint32_t word = 0x40000300;
  Claim(word, 4);
  EXPECT_EQ(DecodeNameWord(word, kOut), kOut + 8);
  EXPECT_EQ(ReadBE<uint32_t>(word), 0xFEDCBA98u);
}

TEST_F(SaveFileNamesTest, ASlotNameCarriesItsValuesWordAndTextAndParsesBack) {
  auto e = GuestRef<SaveSlotEntry>(kEntry);
  const uint8_t values[] = {0, 1, 79, 80};
  std::memcpy(e->values, values, 4);
  e->packedValue = 197;  // bits 0-5: 5, bits 6-7: 3
  e->word = 0x12345678;
  std::memcpy(e->text, "Player_Name_123", 16);
  BuildSlotFileName(kEntry);
  // I, the four values, bits 0-5 and 6-7 of +46, the word, the text.
  EXPECT_EQ(Text(kEntry + 8, 33), "I !}~&$!#$%&'()Player_Name_123");

  // Each field the parser must restore gets a different value first, while the name at +8 stays as
  // its input. The 16th text byte gets a marker because a name carries 15 text characters.
  std::memset(e->values, 0xFF, 4);
  e->packedValue = 0;
  e->word = 0;
  std::memset(e->text, 0, 16);
  e->text[15] = 0x77;
  ParseSlotFileName(kEntry);
  EXPECT_EQ(std::memcmp(e->values, values, 4), 0);
  EXPECT_EQ(e->packedValue, 197);
  EXPECT_EQ(e->word, 0x12345678u);
  EXPECT_EQ(std::string(e->text, 15), "Player_Name_123");
  EXPECT_EQ(e->text[15], 0x77) << "+67 is not written";
}

TEST_F(SaveFileNamesTest, SingleSaveNamesPackSixBitsPerCharacter) {
  // Each name: `lead` spaces, the character `mark` (none when 0), spaces to 32.
  struct Case {
    const char* what;
    uint32_t first, second;
    int flag;  // -1 none
    int lead;
    char mark;
  };
  // Bits enter the name lowest first, six to a character, the earliest being worth 32: bit 0 of
  // +72 gives value 32, 'L'. The flags start at bit 154, after 64 bits of words and 15 text
  // characters of 6 bits. 154 is 25 * 6 + 4, and position 4 in a character is worth 2, '#'.
  const Case cases[] = {
      {"all zero", 0, 0, -1, 32, 0},
      {"word +72 = 1", 1, 0, -1, 0, 'L'},
      {"flag +96", 0, 0, 0, 25, '#'},
      {"flag +131", 0, 0, 35, 31, '%'},
      {"bit 31 of +76", 0, 0x80000000u, -1, 10, '%'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(rex::GuestToHost(kSummary), 0, sizeof(SaveSummary));
    Summary()->first = c.first;
    Summary()->second = c.second;
    // Characters the text table lacks pack as zero bits, so the text adds no mark of its own to
    // the expected name.
    std::memcpy(Summary()->text, "*+,.*+,.*+,.*+,", 15);  // no table character
    if (c.flag >= 0) Summary()->packs[c.flag] = 1;
    BuildSaveFileName(kSummary);
    std::string name(kSaveFileNameLength, ' ');
    if (c.mark != 0) name[std::size_t(c.lead)] = c.mark;
    EXPECT_EQ(SummaryName(), name);
  }
}

TEST_F(SaveFileNamesTest, ASingleSaveNameParsesBackIntoItsFields) {
  auto s = Summary();
  s->first = 0xA5C30F96;
  s->second = 123456;
  std::memcpy(s->text, "Zed Racer 2024", 15);
  for (int i = 0; i < kAddOnPackCount; i += 3) s->packs[i] = 1;
  s->packs[35] = 9;  // any nonzero flag is a set one
  BuildSaveFileName(kSummary);
  ASSERT_EQ(SummaryName().size(), kSaveFileNameLength);
  const std::string name = SummaryName();

  std::memset(rex::GuestToHost(kSummary), 0, sizeof(SaveSummary));
  std::memcpy(s->name, name.c_str(), name.size() + 1);
  ParseSaveFileName(kSummary);
  EXPECT_EQ(s->first, 0xA5C30F96u);
  EXPECT_EQ(s->second, 123456u);
  EXPECT_EQ(Text(kSummary + offsetof(SaveSummary, text), 16), "Zed Racer 2024");
  EXPECT_EQ(s->text[15], 0);
  // Flag 35 was stored as 9 but comes back as 1, as the name holds a single bit per flag.
  for (int i = 0; i < kAddOnPackCount; ++i) EXPECT_EQ(s->packs[i], i % 3 == 0 || i == 35 ? 1 : 0) << i;
}

TEST_F(SaveFileNamesTest, ALongListedNameIsUnpackedOnlyAsFarAsTheBitsHold) {
  // 256 bits hold 42 characters; the fields come from the first 32, so a
  // 60-character name parses as its first 32 (and no further than the bits).
  auto parse = [&](const std::string& listed) {
    std::memset(rex::GuestToHost(kSummary), 0, sizeof(SaveSummary));
    std::memcpy(Summary()->name, listed.c_str(), listed.size() + 1);
    ParseSaveFileName(kSummary);
    // These 60 bytes run from +72 to +131: both words, the text and the flags, so one comparison
    // covers the parsed fields.
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(kSummary + 72)), 60);
  };
  std::string listed;
  for (int i = 0; i < 60; ++i) listed += char(EncodeNameChar(uint32_t(i * 7 % 64)));
  const std::string fields = parse(listed);
  EXPECT_EQ(fields, parse(listed.substr(0, kSaveFileNameLength)));
  // The character at index 31 has the value 31 * 7 % 64 = 25, binary 011001. Its first four bits
  // are flags 32 to 35, so cutting it off loses flags 33 and 34.
  EXPECT_NE(fields, parse(listed.substr(0, kSaveFileNameLength - 1))) << "the 32nd character counts";
  EXPECT_EQ(Summary()->text[15], 0);
}

}  // namespace

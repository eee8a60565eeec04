// The movie header registry and its check, the header block's queries, and
// the helpers that turn them into values.
#include "movie_header_test.h"

namespace {

using namespace game;
using namespace headertest;

// --- Registry and check -------------------------------------------------------------

TEST_F(HeaderRegistryTest, TheSizeTestPassesAtExactly2048Bytes) {
  // The same full block is registered twice and only the size given for it differs, 2048 and then
  // 2047, so the rejection can come from nothing but the size.
  const Block b = HeaderBlock(1, 10, "1.10");
  uint32_t slot = Checked(b, 2048);
  EXPECT_EQ(SlotOf(slot).state, kHeaderSlotChecked);
  EXPECT_EQ(SlotOf(slot).version, 110);
  // Checked has CheckMovieHeader store its result at kWords + 0x100, clear of the first words,
  // which the queries write.
  EXPECT_EQ(rex::Load<int32_t>(kWords + 0x100), 1);
  UnregisterHeader(slot);
  slot = Checked(b, 2047);
  EXPECT_EQ(SlotOf(slot).state, kHeaderSlotRejected);
  EXPECT_EQ(rex::Load<int32_t>(kWords + 0x100), 0);
  // A rejected slot stays registered until it is given back.
  EXPECT_EQ(Headers()->used, 1);
  UnregisterHeader(slot);
  EXPECT_EQ(Headers()->used, 0);
  EXPECT_EQ(SlotOf(slot).state, kHeaderSlotFree);
}

TEST_F(HeaderRegistryTest, TheHigherOfTheNumericAndTheTitleVersionWins) {
  struct Case {
    uint8_t major, minor;
    const char* title;
    int32_t version;
  };
  // Both versions become major * 100 + minor before they are compared, so the minor part is a
  // whole number and not a decimal fraction: 1.10 is 110 and beats 1.7, which is 107, while 3.0 is
  // 300 and beats 2.99, which is 299. Text after the digits, as in "1.10 more", is ignored.
  const Case cases[] = {{1, 10, "1.7", 110}, {1, 7, "2.10", 210}, {2, 5, "2.5", 205}, {1, 10, "1.10 more", 110},
                        {3, 0, "2.99", 300}};
  for (const Case& c : cases) {
    const uint32_t slot = Checked(HeaderBlock(c.major, c.minor, c.title));
    EXPECT_EQ(SlotOf(slot).version, c.version) << c.title;
    EXPECT_EQ(GetHeaderVersionPair(slot, kWords, kWords + 4), 1);
    // The pair is the chosen version split again, 110 into 1 and 10, whichever of the two sources
    // it came from.
    EXPECT_EQ(Word(0) * 100 + Word(1), c.version) << c.title;
    UnregisterHeader(slot);
  }
}

TEST_F(HeaderRegistryTest, AForeignOrUnversionedBlockIsNotAMovieHeader) {
  Block foreign = HeaderBlock(1, 10, "1.10");
  foreign[kMovieHeaderIdOffset + 23] ^= 1;  // the last byte of the identification text
  uint32_t slot = Checked(foreign);
  EXPECT_EQ(SlotOf(slot).state, kHeaderSlotRejected);
  UnregisterHeader(slot);
  // Without the version marker: checked, but no version and result 0.
  slot = Checked(HeaderBlock(1, 10, ""));
  // The checked state alone does not make a header usable. The block holds the numeric version
  // 1.10, but without the title's marker the slot's version stays 0, the result word is 0 and
  // IsHeaderUsable refuses it.
  EXPECT_EQ(SlotOf(slot).state, kHeaderSlotChecked);
  EXPECT_EQ(SlotOf(slot).version, 0);
  EXPECT_EQ(rex::Load<int32_t>(kWords + 0x100), 0);
  EXPECT_EQ(IsHeaderUsable(slot), 0);
  UnregisterHeader(slot);
  // A free slot is not checked at all.
  EXPECT_EQ(CheckMovieHeader(slot, kWords), 0);
  EXPECT_EQ(SlotOf(slot).state, kHeaderSlotFree);
  EXPECT_EQ(CheckHeaderBlock(Put(foreign), 2048), 0);
  EXPECT_EQ(CheckHeaderBlock(Put(HeaderBlock(1, 7, "1.7")), 2048), 1);
  EXPECT_EQ(Headers()->used, 0) << "the one-shot check gives its slot back";
}

TEST_F(HeaderRegistryTest, ThirtyTwoSlotsAndNoMore) {
  // The same address is registered 32 times. A duplicate is not refused but takes a further slot,
  // and registering does not look at what the block holds.
  for (uint32_t i = 0; i < 32; ++i) EXPECT_NE(RegisterHeader(kBlock, 2048), 0u) << i;
  EXPECT_EQ(RegisterHeader(kBlock, 2048), 0u);
  EXPECT_EQ(Headers()->used, 32);
  EXPECT_EQ(CheckHeaderBlock(Put(HeaderBlock(1, 10, "1.10")), 2048), 0) << "a full registry takes no block";
  // A freed slot is the next one taken.
  const uint32_t fifth = Headers()->slots + 4 * sizeof(HeaderSlot);
  // With the other 31 slots taken, the fifth is the one free slot, so the next registration has to
  // return its address.
  UnregisterHeader(fifth);
  EXPECT_EQ(RegisterHeader(kBlock, 2048), fifth);
}

TEST_F(HeaderRegistryTest, NestedStartsAndOneShutDownLeaveTheRegistryCleared) {
  // This refers to the registry itself and not to a copy, so the checks below see what the second
  // start and the shut-down change.
  const HeaderRegistry& r = *Headers();
  EXPECT_EQ(r.startCount, 1);
  EXPECT_EQ(r.capacity, 32);
  EXPECT_EQ(r.identification, GetModuleIdText());
  EXPECT_EQ(rex::GuestStringView(r.identification, 64), kHeaderModuleIdText);
  InitHeaderRegistry();
  EXPECT_EQ(r.startCount, 1) << "a second start does nothing";
  // The second start was not counted, so a single shut-down takes the count from 1 to 0 and drops
  // the slot array, however many starts came before it.
  FinalizeHeaderRegistry();
  EXPECT_EQ(r.startCount, 0);
  EXPECT_EQ(r.capacity, 0);
  EXPECT_EQ(r.used, 0);
  EXPECT_EQ(r.slots, 0u);
  EXPECT_EQ(RegisterHeader(kBlock, 2048), 0u) << "no slots after the shut-down";
}

TEST_F(HeaderRegistryTest, DecimalFieldsStopAtTheirFirstNonDigit) {
  struct Case {
    const char* text;
    uint32_t value;
    uint32_t cursor;  // where the cursor ends, from the start
  };
  // The cursor ends on the first non-digit, not past it: "12 " gives 12 with the cursor at offset
  // 2, and "307" ends on its terminator. Text that does not begin with a digit gives 0 and leaves
  // the cursor where it was.
  const Case cases[] = {{"1.", 1, 1}, {"12 ", 12, 2}, {".5", 0, 0}, {"x1", 0, 0}, {"307", 307, 3}, {"4a", 4, 1}};
  for (const Case& c : cases) {
    rex::WriteGuestString(kBlock, c.text);
    EXPECT_EQ(ParseDecimalField(kBlock, kWords), kBlock + c.cursor) << c.text;
    EXPECT_EQ(uint32_t(Word()), c.value) << c.text;
  }
  // The marker stands behind other text, so the parser has to search for it. The part after the
  // point is read as a whole number, 10 and not 1.
  const std::string title = std::string("a ") + kMovieHeaderVersionMarker + "2.10";
  rex::WriteGuestString(kBlock, title);
  ASSERT_EQ(ParseVersionText(kBlock, kWords, kWords + 4), 1);
  EXPECT_EQ(Word(0), 2);
  EXPECT_EQ(Word(1), 10);
  // The preset 77 shows whether the parser writes its outputs when it finds no marker.
  rex::Store<int32_t>(kWords, 77);
  rex::WriteGuestString(kBlock, "no marker 2.10");
  EXPECT_EQ(ParseVersionText(kBlock, kWords, kWords + 4), 0);
  EXPECT_EQ(Word(0), 77) << "left untouched";
}

TEST_F(HeaderRegistryTest, AnUnterminatedTitleIsReadWithinItsThirtyTwoBytes) {
  Block b = HeaderBlock(1, 10, "");
  // The title field is filled to its last byte, which leaves no terminator to stop a reader.
  std::memset(b.data() + kMovieHeaderTitleOffset, 'x', 32);
  const std::string text = std::string("a ") + kMovieHeaderVersionMarker + "2.1";  // cut by the title's end
  std::memcpy(b.data() + kMovieHeaderTitleOffset + 32 - text.size(), text.data(), text.size());
  // A reader that ran on past the title would see "2.17" and give 217. Within the 32 bytes the
  // text is "2.1", which gives 2 * 100 + 1 = 201.
  b[kMovieHeaderTitleOffset + 32] = '7';  // the next field's byte is not part of the title
  const uint32_t slot = Checked(b);
  EXPECT_EQ(SlotOf(slot).version, 201);
  ASSERT_EQ(CopyHeaderTitle(slot, kWords + 0x200), 1);
  // The copy adds its own terminator after the 32 characters, so a destination needs 33 bytes.
  EXPECT_EQ(rex::Load<uint8_t>(kWords + 0x200 + 32), 0);
}

// --- Queries ------------------------------------------------------------------------

TEST_F(HeaderRegistryTest, OnlyVersions107And110OnAreUsable) {
  struct Case {
    uint8_t major, minor;
    int32_t usable;
  };
  // Usability is not a plain minimum: 107 passes, 108 and 109 do not, and 110 passes again, as
  // does 250.
  for (const Case& c : {Case{1, 7, 1}, Case{1, 10, 1}, Case{2, 50, 1}, Case{1, 0, 0}, Case{1, 8, 0}, Case{1, 9, 0}}) {
    const std::string text = std::to_string(c.major) + "." + std::to_string(c.minor);
    const uint32_t slot = Checked(HeaderBlock(c.major, c.minor, text, {{0xE0, {}}}));
    EXPECT_EQ(IsHeaderUsable(slot), c.usable) << text;
    // The block does carry a descriptor for 0xE0. On an unusable header the stream lookups still
    // report none, so a missing stream and an unusable header look alike to the caller.
    EXPECT_EQ(HasStream(slot, 0xE0, kWords), c.usable) << text;
    EXPECT_EQ(Word(), c.usable) << text;
    EXPECT_EQ(LookupStreamDescriptor(slot, 0xE0) != 0, c.usable == 1) << text;
    UnregisterHeader(slot);
  }
}

TEST_F(HeaderRegistryTest, StreamIdsFallIntoTheirClasses) {
  struct Case {
    uint32_t id, cls;
  };
  // 0xBD and 0xBF share one class while 0xBE between them has none. An id counts by its low 8
  // bits, so 0x1E0 is classed as 0xE0.
  for (const Case& c : {Case{0xC0, 0xC0}, Case{0xDF, 0xC0}, Case{0xE0, 0xE0}, Case{0xEF, 0xE0}, Case{0xBD, 0xBD},
                        Case{0xBF, 0xBD}, Case{0xBE, 0}, Case{0xF0, 0}, Case{0x1E0, 0xE0}}) {
    EXPECT_EQ(ClassifyStreamId(c.id), c.cls) << c.id;
  }
  // Rates are in thousandths of a frame per second, so code 4 is 29.970. Codes outside 1 to 8 give
  // 0.
  for (int32_t code = 0; code <= 9; ++code) {
    const int32_t expected[10] = {0, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000, 0};
    EXPECT_EQ(FrameRateFromCode(code), expected[code]);
  }
}

TEST_F(HeaderRegistryTest, HeaderFieldsAreLittleEndianAndRefusedOnAnUnusableHeader) {
  Block b = HeaderBlock(1, 10, "1.10");
  PutLe32(b, 128, 0x11223344);
  b[132] = 0xF7;
  b[136] = 0xFE;  // -2
  b[137] = 0xFF;
  PutLe32(b, 140, 7);
  // Four neighbouring bytes get different values, 10 to 13, so a query that reads the byte next to
  // its own is noticed.
  for (uint32_t i = 0; i < 4; ++i) b[176 + i] = uint8_t(10 + i);
  PutLe32(b, 180, 300000);
  PutLe32(b, 184, 184);
  PutLe32(b, 188, 10000);
  // A stored -1 is a genuine value here, and the query still answers 1. Callers have to tell a
  // refusal by the returned answer and not by the value.
  PutLe32(b, 192, 0xFFFFFFFF);
  uint32_t slot = Checked(b);
  struct Case {
    HeaderQuery query;
    int32_t value;
  };
  const Case cases[] = {{&GetHeaderField128, 0x11223344}, {&GetHeaderField132, 0xF7}, {&GetHeaderField136, -2},
                        {&GetHeaderField140, 7},          {&GetHeaderField176, 10},   {&GetHeaderField177, 11},
                        {&GetHeaderField178, 12},         {&GetHeaderField179, 13},   {&GetHeaderField180, 300000},
                        {&GetHeaderField184, 184},        {&GetHeaderField188, 10000}, {&GetHeaderField192, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.query(slot, kWords), 1);
    EXPECT_EQ(Word(), c.value);
  }
  UnregisterHeader(slot);
  // Version 1.07: field 180 is not there yet; the others answer.
  b[kMovieHeaderMinorOffset] = 7;
  slot = Checked(b);
  EXPECT_EQ(SlotOf(slot).version, 110) << "the title still says 1.10";
  UnregisterHeader(slot);
  // The whole title is cleared because the new text is shorter than the old. Written straight over
  // it, "1.7" would run into the old "1.10" and read "1.71.10", which gives version 171.
  std::memset(b.data() + kMovieHeaderTitleOffset, 0, 32);
  const std::string title = std::string("t ") + kMovieHeaderVersionMarker + "1.7";
  std::memcpy(b.data() + kMovieHeaderTitleOffset, title.data(), title.size());
  slot = Checked(b);
  EXPECT_EQ(SlotOf(slot).version, 107);
  EXPECT_EQ(GetHeaderField180(slot, kWords), 0);
  EXPECT_EQ(Word(), 0);
  EXPECT_EQ(GetHeaderField128(slot, kWords), 1);
  UnregisterHeader(slot);
  // Unusable: every query refuses and leaves its default.
  slot = Checked(HeaderBlock(1, 8, "1.8"));
  EXPECT_EQ(GetHeaderField132(slot, kWords), 0);
  // The defaults differ by field: a refused query stores -1 for field 132 but 0 for field 128.
  EXPECT_EQ(Word(), -1);
  EXPECT_EQ(GetHeaderField128(slot, kWords), 0);
  EXPECT_EQ(Word(), 0);
}

TEST_F(HeaderRegistryTest, StreamFieldsByClassDefaultAndCondition) {
  // Each pair is an offset in the descriptor and its byte. 0xE0 appears twice with different bytes
  // 25, 5 and 99, to show that the first match in table order answers. 0xC1 and 0xC2 differ in
  // byte 25, the condition for audio field 26.
  const Block b = HeaderBlock(
      2, 10, "2.10",
      {{0xC1, {{25, 2}, {26, 9}, {27, 3}, {28, 0x10}, {29, 0x27}, {32, 1}}},
       {0xE0,
        {{25, 5}, {26, 0x34}, {27, 0x12}, {28, 0x16}, {29, 0x00}, {30, 0xF0}, {31, 4}, {32, 1}, {33, 3}, {34, 4},
         {35, 0x11}, {36, 6}, {37, 63}, {38, 64}, {39, 9}}},
       {0xE1, {{31, 9}, {32, 2}, {33, 3}}},
       {0xE0, {{25, 99}}},
       {0xC2, {{25, 1}, {26, 8}}}});
  const uint32_t slot = Checked(b);
  struct Case {
    const char* what;
    StreamQuery query;
    uint32_t id;
    // The answer and the stored value are checked apart, because a query can answer 1 and still
    // store its "none" value: field 38 holds 64, above the limit of 63, and gives -1.
    int32_t answered, value;
  };
  // Two-byte fields are stored low byte first: 0x10, 0x27 is 0x2710 and 0x34, 0x12 is 0x1234.
  // Video field 33 and the bits of 35 need byte 32 to be exactly 1, so 0xE1 with its 2 is refused
  // although its byte 33 is set.
  const Case cases[] = {
      {"audio 25", &GetAudioField25, 0xC1, 1, 2},
      {"audio 26 needs byte 25 = 1", &GetAudioField26, 0xC1, 0, 0},
      {"audio 26", &GetAudioField26, 0xC2, 1, 8},
      {"audio 27", &GetAudioField27, 0xC1, 1, 3},
      {"audio 28", &GetAudioField28, 0xC1, 1, 0x2710},
      {"audio query on video", &GetAudioField25, 0xE0, 0, -1},
      {"video 25: the first descriptor answers", &GetVideoField25, 0xE0, 1, 5},
      {"video 26", &GetVideoField26, 0xE0, 1, 0x1234},
      {"frame rate", &GetVideoFrameRate, 0xE0, 1, 29970},
      {"frame rate code 9", &GetVideoFrameRate, 0xE1, 1, 0},
      {"33", &GetVideoField33, 0xE0, 1, 3},
      {"34", &GetVideoField34, 0xE0, 1, 4},
      {"35 bit 0", &GetVideoField35Bit0, 0xE0, 1, 1},
      {"35 bit 4", &GetVideoField35Bit4, 0xE0, 1, 1},
      {"36", &GetVideoField36, 0xE0, 1, 6},
      {"37 at 63", &GetVideoField37, 0xE0, 1, 63},
      {"38 above 63", &GetVideoField38, 0xE0, 1, -1},
      {"39 from 2.10", &GetVideoField39, 0xE0, 1, 9},
      {"extension flag 2 is none", &GetVideoField33, 0xE1, 0, -1},
      {"extension flag 2: 35", &GetVideoField35Bit0, 0xE1, 0, 0},
      {"no descriptor", &GetVideoField25, 0xE5, 0, -1},
      {"ext flag audio", &GetStreamExtFlag, 0xC1, 1, 1},
      {"ext flag video of 2", &GetStreamExtFlag, 0xE1, 1, 0},
  };
  for (const Case& c : cases) {
    // The preset makes sure that a refused query's default was really stored and is not left over
    // from the case before.
    rex::Store<int32_t>(kWords, 12345);
    EXPECT_EQ(c.query(slot, c.id, kWords), c.answered) << c.what;
    EXPECT_EQ(Word(), c.value) << c.what;
  }
  ASSERT_EQ(GetVideoPictureSize(slot, 0xE0, kWords, kWords + 4), 1);
  // The bytes 0x16, 0x00, 0xF0 hold two 12-bit numbers: 0x160 is 352 and 0x0F0 is 240.
  EXPECT_EQ(Word(0), 352);
  EXPECT_EQ(Word(1), 240);
  EXPECT_EQ(GetVideoPictureSize(slot, 0xC1, kWords, kWords + 4), 0);
  EXPECT_EQ(Word(0), 0);
  EXPECT_EQ(Word(1), 0);
  rex::Store<int32_t>(kWords, 12345);
  EXPECT_EQ(GetStreamExtFlag(slot, 0xE5, kWords), 0);
  EXPECT_EQ(Word(), 12345) << "no default is stored";
}

TEST_F(HeaderRegistryTest, VersionBoundFieldsNeedTheirVersion) {
  // Byte 39 is filled in, so the refusal of field 39 comes from the header's version and not from
  // an empty field.
  const Block b = HeaderBlock(1, 10, "1.10", {{0xE0, {{32, 1}, {39, 9}}}, {0xC0, {{32, 1}}}});
  const uint32_t slot = Checked(b);
  EXPECT_EQ(GetVideoField39(slot, 0xE0, kWords), 0) << "field 39 from 2.10";
  EXPECT_EQ(Word(), -1);
  EXPECT_EQ(GetStreamExtFlag(slot, 0xC0, kWords), 1);
  UnregisterHeader(slot);
  // Version 1.07 is a usable header, so this refusal comes from the flag's own version bound.
  // Again the output word keeps what it held.
  const uint32_t old = Checked(HeaderBlock(1, 7, "1.7", {{0xC0, {{32, 1}}}}));
  rex::Store<int32_t>(kWords, 5);
  EXPECT_EQ(GetStreamExtFlag(old, 0xC0, kWords), 0) << "the extension flag from 1.10";
  EXPECT_EQ(Word(), 5);
}

// --- Helpers ------------------------------------------------------------------------

TEST_F(HeaderRegistryTest, ValueHelpersTurnRefusalsIntoMinusOne) {
  const uint32_t slot = Checked(HeaderBlock(1, 10, "1.10", {{0xC1, {}}, {0xC0, {}}, {0xE3, {}}, {0xBF, {}}}));
  // The search goes by ascending id and not by table order: 0xC1 stands first in the table, yet
  // the range from 0xC0 finds 0xC0.
  EXPECT_EQ(FindFirstStreamId(slot, 0xC0, 0xDF), 0xC0);
  EXPECT_EQ(FindFirstStreamId(slot, 0xC1, 0xDF), 0xC1);
  EXPECT_EQ(FindFirstStreamId(slot, 0xE0, 0xEF), 0xE3);
  // 0 means that no id in the range has a descriptor. 0xBF does not stand in for 0xBD, although
  // both fall into one class.
  EXPECT_EQ(FindFirstStreamId(slot, 0xBD, 0xBD), 0);
  EXPECT_EQ(FindFirstStreamId(slot, 0xBF, 0xBF), 0xBF);
  EXPECT_EQ(FindFirstStreamId(slot, 0xDF, 0xC0), 0) << "an empty range";
  EXPECT_EQ(QueryStreamValue(slot, 0x1C1, &GetAudioField25), 0) << "the id's low 8 bits";
  EXPECT_EQ(QueryStreamValue(slot, 0xC5, &GetAudioField25), -1);
  UnregisterHeader(slot);
  const uint32_t unusable = Checked(HeaderBlock(1, 9, "1.9"));
  // The info record lies 0x1000 bytes past the block's start, beyond its 2,048 bytes, so filling
  // it does not overwrite the header being read.
  const uint32_t info = kBlock + 0x1000;
  ReadHeaderWords(unusable, info);
  const MovieHeaderInfo& h = HeaderInfoAt(info);
  EXPECT_EQ(h.headerWord128, -1);
  EXPECT_EQ(h.headerByte132, -1);
  // This value falls back to 2 on an unusable header where the other three fall back to -1, so it
  // cannot show that the header was refused.
  EXPECT_EQ(h.headerValue136, 2);
  EXPECT_EQ(h.headerWord140, -1);
}

TEST_F(HeaderRegistryTest, OnlyThePrivateStream2CodeIsRecognised) {
  // The third code ends in 0xBF like the second but has 00 01 01 in front, so a test of the last
  // byte alone would wrongly accept it.
  const Block codes = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x00, 0x01, 0xBF, 0x00, 0x01, 0x01, 0xBF};
  Put(codes, kBlock + 1);  // no alignment needed
  EXPECT_EQ(IsPrivateStream2Code(kBlock + 1), 0);
  EXPECT_EQ(IsPrivateStream2Code(kBlock + 5), 1);
  EXPECT_EQ(IsPrivateStream2Code(kBlock + 9), 0);
  EXPECT_EQ(ReadBigEndian32(kBlock + 5), 0x000001BFu);
}

}  // namespace

// Start codes, the chunk-buffer steps and the header parsers of the video
// elementary stream.
#include <gtest/gtest.h>

#include "game/movie_sound/stream_buffers.h"
#include "video_test.h"

namespace {

using vk8test::VideoStreamWriter;

// Feeds small hand-written streams to the scanners, parsers and getters, and checks both the
// fields they fill and the exact number of bytes they consume. A test writes its headers with
// VideoStreamWriter, hands the bytes over through a Source or through Put, parses them into the
// decoder instance made in SetUp, and reads the result back from that instance. Most streams end
// in a slice, because the parser returns 0 only once it stands in front of a slice start code,
// which it leaves unconsumed. The instance keeps its state between parses within a test, and some
// checks depend on that.
class VideoHeadersTest : public videotest::VideoLayerTest {
 protected:
  void SetUp() override {
    VideoLayerTest::SetUp();
    instance_ = game::CreateDecoderInstance();
    ASSERT_NE(instance_, 0u);
  }
  // Writes to the same address on each call, so a new block replaces the one before it and only
  // the latest may still be scanned.
  uint32_t Put(const std::vector<uint8_t>& bytes) {
    Claim(kStream, bytes.size() + 8);
    WriteBytes(kStream, bytes.data(), bytes.size());
    return kStream;
  }
  uint32_t instance_ = 0;
};

TEST_F(VideoHeadersTest, StartCodesClassifyAndScan) {
  struct Case {
    uint8_t code;
    uint32_t cls;
  };
  // Classes are single bits, so that a search mask can combine them, except that slice code 0x01
  // carries two: 3 is the slice bit 1 plus a bit 2 that 0x02 and 0xAF lack. Codes that give 0 are
  // reserved or not handled.
  for (const Case& c : {Case{0x00, 4}, Case{0x01, 3}, Case{0x02, 1}, Case{0xAF, 1}, Case{0xB0, 0}, Case{0xB2, 32},
                        Case{0xB3, 64}, Case{0xB4, 0}, Case{0xB5, 16}, Case{0xB7, 128}, Case{0xB8, 8},
                        Case{0xB9, 0}, Case{0xFF, 0}}) {
    const uint32_t at = Put({0, 0, 1, c.code});
    EXPECT_EQ(game::ClassifyStartCode(at), c.cls) << int(c.code);
    // A reserved code is never found, whatever the mask.
    EXPECT_EQ(game::FindNextStartCode(at, 4, game::kStartAll) != 0, c.cls != 0) << int(c.code);
  }
  EXPECT_EQ(game::ClassifyStartCode(Put({0, 1, 1, 0xB3})), 0u);
  // The last two zeros of a longer run.
  uint32_t at = Put({0, 0, 0, 0, 1, 0xB3});
  // The prefix needs just two zeros before the 1 at offset 4, so the start code is reported at
  // offset 2 and not at the start of the run.
  EXPECT_EQ(game::FindNextStartCode(at, 6, 64), at + 2);
  // The code byte must lie inside the range.
  at = Put({7, 0, 0, 1});
  EXPECT_EQ(game::FindNextStartCode(at, 4, game::kStartAll), 0u);
  // Started inside a start code, the scan does not see it.
  at = Put({0, 0, 1, 0xB3, 5});
  // From offset 1 a single zero is left before the 1, which is no prefix.
  EXPECT_EQ(game::FindNextStartCode(at + 1, 4, game::kStartAll), 0u);
  // A rejected code byte is not the first zero of a new prefix.
  at = Put({0, 0, 1, 0, 0, 1, 0xB3});
  // Bytes 0 to 3 form a picture start code, which mask 64 rejects. The scan resumes at byte 4 and
  // sees 0, 1, 0xB3 with one zero too few. Had it gone back to byte 3, it would have found a
  // sequence header there.
  EXPECT_EQ(game::FindNextStartCode(at, 7, 64), 0u);
  // Backwards: the later of two sequence headers.
  at = Put({0, 0, 1, 0xB3, 9, 9, 0, 0, 1, 0xB3, 9});
  // The backward search takes the end of the range and its length, and returns the address of the
  // first prefix byte, as the forward one does.
  EXPECT_EQ(game::FindPrevStartCode(at + 11, 11, 64), at + 6);
  EXPECT_EQ(game::FindPrevStartCode(at + 11, 11, 8), 0u);
}

TEST_F(VideoHeadersTest, SkipToNextStartCodeConsumesWhatLiesBefore) {
  auto& ends = Source({9, 8, 7, 6, 5, 0, 0, 1});
  EXPECT_EQ(game::SkipToNextStartCode(ends.address()), 0u);
  // The last three bytes, 0 0 1, may be the front of a start code whose code byte comes with the
  // next chunk, so they stay in the source although nothing was found.
  EXPECT_EQ(ends.consumed(), 5u);
  EXPECT_EQ(ends.remaining(), 3u);
  auto& begins = Source({0, 0, 1, 0xB8, 1, 2}, kStream + 0x100);
  EXPECT_EQ(game::SkipToNextStartCode(begins.address()), game::kStartGroup);
  EXPECT_EQ(begins.consumed(), 0u);
  EXPECT_EQ(begins.remaining(), 6u);
  auto& short_data = Source({0, 0, 1}, kStream + 0x200);
  EXPECT_EQ(game::PeekStartCodeClass(short_data.address()), 0u);
  EXPECT_EQ(short_data.remaining(), 3u);
  EXPECT_FALSE(ends.misused() || begins.misused() || short_data.misused());
}

TEST_F(VideoHeadersTest, SequenceHeaderLengthsMatricesAndSizes) {
  std::vector<uint8_t> ramp(64), sixteen(64, 16);
  for (int i = 0; i < 64; ++i) ramp[size_t(i)] = uint8_t(i + 1);
  struct Case {
    int width, height;
    std::vector<uint8_t> intra, non_intra;
    uint32_t consumed;
    int32_t mbw, mbh, last;
  };
  // A sequence header is 12 bytes, and each matrix it carries adds 64: 76 with one, 140 with two.
  // Sizes round up to whole macroblocks, so 33 x 17 gives 3 x 2 and a last address of 5.
  const Case cases[] = {
      {720, 480, {}, {}, 12, 45, 30, 1349},
      {352, 240, ramp, {}, 76, 22, 15, 329},
      {33, 17, ramp, ramp, 140, 3, 2, 5},
      {16, 16, {}, sixteen, 76, 1, 1, 0},
  };
  const uint32_t scan = ReadBE<uint32_t>(game::ScanSlotTableRef);
  const uint32_t defaults = ReadBE<uint32_t>(game::DefaultIntraWeightsRef);
  uint32_t at = kStream;
  for (const Case& c : cases) {
    VideoStreamWriter s;
    s.Sequence(c.width, c.height, c.intra, c.non_intra);
    s.Slice(1);
    auto& source = Source(s.bytes(), at);
    at += 0x400;
    auto d = Instance(instance_);
    // All cases go through one instance. The last one carries no intra matrix after two that did,
    // so it also checks that the default intra matrix comes back.
    ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0) << c.width;
    EXPECT_EQ(source.consumed(), c.consumed) << c.width;
    EXPECT_EQ(game::PeekStartCodeClass(source.address()), 3u);
    EXPECT_EQ(int32_t(d->streamInfo.macroblocksPerRow), c.mbw);
    EXPECT_EQ(int32_t(d->streamInfo.macroblockRows), c.mbh);
    EXPECT_EQ(int32_t(d->lastMacroblockAddress), c.last);
    EXPECT_EQ(int32_t(d->bitRateValue), 3750);
    EXPECT_EQ(int32_t(d->streamInfo.bitRate), 3750);
    EXPECT_EQ(int32_t(d->streamInfo.aspectRatio), 1);
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t slot = ReadBE<uint8_t>(scan + i);
      // The stream lists weights in scan order, so weight i belongs in slot scan[i], divided by
      // 16: the ramp's first weight 1 becomes 0.0625 and its last, 64, becomes 4. The default
      // table is already in slot order and scaled, hence the index by slot.
      const float intra = c.intra.empty() ? ReadBE<float>(defaults + 4 * slot) : float(i + 1) / 16.0f;
      const float non_intra = c.non_intra.empty() ? 1.0f : float(c.non_intra[i]) / 16.0f;
      EXPECT_EQ(float(d->intraMatrix[slot]), intra) << c.width << " " << i;
      EXPECT_EQ(float(d->nonIntraMatrix[slot]), non_intra) << c.width << " " << i;
    }
  }
  // The default intra matrix's first slot is 8 / 16.
  EXPECT_EQ(ReadBE<float>(defaults), 0.5f);
  EXPECT_EQ(int32_t(Instance(instance_)->streamInfo.sequenceCount), 4);
}

TEST_F(VideoHeadersTest, GroupAndPictureHeadersFillTheirFields) {
  VideoStreamWriter s;
  s.Sequence(352, 240);
  s.Group(true, true, 1, 2, 3, 4);
  const int types[] = {1, 2, 3, 3, 2, 3, 3};
  for (int t : types) {
    s.Picture(5, uint32_t(t), false, 1, true, 7);
    s.Slice(1);
  }
  s.Group(false);
  s.Picture(0, 3, false, 2, false, 3);
  s.Slice(1);
  auto& source = Source(s.bytes());
  const uint32_t src = source.address();
  auto d = Instance(instance_);
  const int32_t keys[] = {0x10000, 0x20000, 0x10001, 0x10002, 0x30000, 0x20001, 0x20002};
  for (int i = 0; i < 7; ++i) {
    const uint32_t before = source.consumed();
    ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
    EXPECT_EQ(int32_t(d->streamInfo.pictureKey), keys[i]) << i;
    EXPECT_EQ(int32_t(d->streamInfo.pictureCodingType), types[i]);
    EXPECT_EQ(int32_t(d->headerLevel), 3);
    if (i == 0) {
      EXPECT_EQ(source.consumed(), 12u + 8u + 8u);
      EXPECT_EQ(int32_t(d->streamInfo.timeCode[0]), 1);
      EXPECT_EQ(int32_t(d->streamInfo.timeCode[3]), 4);
      ASSERT_EQ(game::GetGopFlags(instance_, kOut, kOut + 4), 0);
      EXPECT_EQ(ReadBE<uint32_t>(kOut), 1u);
      EXPECT_EQ(ReadBE<uint32_t>(kOut + 4), 1u);
    } else {
      // A picture header of 62 (I), 66 (P) or 70 (B) bits: 8 or 9 bytes.
      EXPECT_EQ(source.consumed() - before, 9u) << i;
    }
    // The parser stops in front of the slice, so its start code and the rest of its bytes must be
    // passed before the next call can reach the following picture.
    ASSERT_EQ(game::SkipStreamBytes(src, 1, 4), 4);
    game::SkipToNextStartCode(src);
  }
  // rSize is f_code - 1, f is 1 << rSize and wrapShift is 27 - rSize. For f_code 7 the shift of 21
  // leaves 11 bits of a 32-bit word, the 2048 values of a vector range with f 64. These checks
  // must precede the next parse, whose B picture brings other f_codes.
  EXPECT_EQ(int32_t(d->backward.rSize), 6);  // f_code 7
  EXPECT_EQ(int32_t(d->backward.wrapShift), 21);
  EXPECT_EQ(int32_t(d->backward.f), 64);
  EXPECT_EQ(int32_t(d->backward.fullPel), 1);
  EXPECT_EQ(int32_t(d->forward.rSize), 0);  // f_code 1
  EXPECT_EQ(int32_t(d->forward.wrapShift), 27);
  EXPECT_EQ(int32_t(d->forward.f), 1);
  // A B picture before any anchor after a GOP header.
  ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
  // The group header started the anchor count again at 0, so the count less one is -1 in the high
  // half, with 1 for the first B picture.
  EXPECT_EQ(uint32_t(int32_t(d->streamInfo.pictureKey)), 0xFFFF0001u);
  EXPECT_EQ(int32_t(d->streamInfo.groupCount), 2);
  EXPECT_EQ(int32_t(d->closedGop), 0);
  EXPECT_FALSE(source.misused());
}

TEST_F(VideoHeadersTest, GroupHeaderConsumesEightBytes) {
  VideoStreamWriter s;
  s.Group(false);
  s.Slice(1);
  auto& source = Source(s.bytes());
  ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  // The start code's 32 bits and the 25 bits of time code and flags make 57, padded to 8 bytes.
  EXPECT_EQ(source.consumed(), 8u);
  EXPECT_EQ(int32_t(Instance(instance_)->headerLevel), 2);
}

TEST_F(VideoHeadersTest, Mpeg2StreamIsRefusedWithNothingConsumed) {
  VideoStreamWriter s;
  s.Sequence(352, 240);
  s.StartCode(0xB5);
  s.bits().Put(0x12345678, 32);
  s.Slice(1);
  auto& source = Source(s.bytes());
  // An extension start code right after the sequence header marks MPEG-2. Since even the sequence
  // header stays in the source, each further call meets the same bytes and refuses again.
  for (int call = 0; call < 3; ++call) EXPECT_EQ(game::ParseVideoHeaders(instance_, source.address()), -1);
  EXPECT_EQ(source.consumed(), 0u);
  EXPECT_EQ(int32_t(Instance(instance_)->videoStandard), 2);
  EXPECT_EQ(game::DecodeVideoPicture(instance_, source.address(), kRequest), -1);
}

TEST_F(VideoHeadersTest, HeadersCutAtEveryByteStayOrGiveTheExhaustedCode) {
  VideoStreamWriter s;
  std::vector<uint8_t> ramp(64, 20);
  s.Sequence(352, 240, ramp, ramp);
  s.Group(true);
  s.Picture(0, 2, false, 3);
  s.Slice(1);
  const std::vector<uint8_t> whole = s.bytes();
  const size_t slice_whole = whole.size() - 5 + 4;  // the slice start code is whole from here
  auto& source = Source(whole);
  for (size_t n = 0; n < whole.size(); ++n) {
    // A fresh instance for each length keeps the headers parsed at one cut from affecting the
    // next.
    const uint32_t instance = game::CreateDecoderInstance();
    ASSERT_NE(instance, 0u);
    game::SetDecoderParameter(instance, 1, int32_t(n % 2));  // -2 or -3 when exhausted
    source.Rebind(kStream, uint32_t(n));
    const int32_t r = game::ParseVideoHeaders(instance, source.address());
    // The stream is 140 + 8 + 9 + 5 = 162 bytes, so within the loop only n = 161 holds the whole
    // slice start code and gives 0.
    EXPECT_EQ(r, n >= slice_whole ? 0 : n % 2 == 0 ? -2 : -3) << n;
    EXPECT_FALSE(source.misused()) << n;
    // Nothing of a header not whole was consumed: what is left begins with
    // a start code (or is shorter than one).
    if (source.remaining() >= 4) {
      EXPECT_NE(game::ClassifyStartCode(source.front()), 0u) << n;
    }
    game::ReleaseDecoderInstance(instance);
  }
}

TEST_F(VideoHeadersTest, PictureUserDataIsCopiedToItsBufferAndSink) {
  // The field is 20 bytes, its start code included. Capacity 64 holds it all, while 8 cuts the
  // buffer's copy short but not the sink's.
  for (int32_t capacity : {64, 8}) {
    VideoStreamWriter s;
    s.Picture(0, 1);
    s.StartCode(0xB2);
    for (int i = 0; i < 16; ++i) s.bits().Put(uint32_t('a' + i), 8);
    s.Slice(1);
    auto& source = Source(s.bytes(), kStream + uint32_t(capacity) * 0x100);
    auto& sink = Sink(256);
    const uint32_t buffer = 0x46600000;
    Claim(buffer, 64);
    game::SetPictureUserDataBuffer(instance_, buffer, capacity);
    int calls = 0;
    uint32_t level = 0;
    const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
      ++calls;
      EXPECT_EQ(uint32_t(ctx.r3.u32), 0xABCDu);
      level = ctx.r4.u32;
    });
    game::SetUserDataSink(instance_, 3, sink.address(), callback, 0xABCD);
    ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
    game::GetPictureUserData(instance_, kOut, kOut + 4);
    EXPECT_EQ(ReadBE<uint32_t>(kOut), buffer);
    EXPECT_EQ(ReadBE<uint32_t>(kOut + 4), uint32_t(std::min(capacity, 20)));
    // The start code is copied too, so the first letter lies at offset 4.
    EXPECT_EQ(ReadBE<uint8_t>(buffer + 4), 'a');
    EXPECT_EQ(sink.sunk().size(), 20u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(level, 3u);
    game::GetPictureUserData(instance_, 0, 0);  // both outputs null: nothing
  }
}

TEST_F(VideoHeadersTest, SequenceUserDataTagsSetTheBlockSyntaxAndFormat) {
  // A record is 40 bytes: the tag at 0 and three text numbers at 16, 24 and 32, padded with zeros.
  auto tag_record = [](VideoStreamWriter& s, const char* tag, const char* a, const char* b, const char* c) {
    char record[40] = {};
    for (int i = 0; tag[i] != 0; ++i) record[i] = tag[i];
    for (int i = 0; a[i] != 0; ++i) record[16 + i] = a[i];
    for (int i = 0; b[i] != 0; ++i) record[24 + i] = b[i];
    for (int i = 0; c[i] != 0; ++i) record[32 + i] = c[i];
    for (char ch : record) s.bits().Put(uint8_t(ch), 8);
  };
  VideoStreamWriter s;
  s.Sequence(32, 32);
  s.StartCode(0xB2);
  tag_record(s, game::kDcPrecisionTag, " 1", "", "");
  // These numbers cover a sign of either kind and text that ends at a character other than a
  // digit: "+7x" reads as 7.
  tag_record(s, game::kFormatTag, "9", "-12", "+7x");
  // A second field without tags follows, and the values set by the first must outlive it.
  s.StartCode(0xB2);
  for (int i = 0; i < 8; ++i) s.bits().Put(0x41, 8);
  s.Slice(1);
  auto& source = Source(s.bytes());
  EXPECT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  auto d = Instance(instance_);
  EXPECT_EQ(int32_t(d->alternateBlockSyntax), 3);
  EXPECT_EQ(int32_t(d->tagFormat), 9);
  EXPECT_EQ(int32_t(d->tagValueB), -12);
  EXPECT_EQ(int32_t(d->tagValueC), 7);
  // A later field without tags still reports format 9.
  const uint32_t field = kStream + 0x800;
  Claim(field, 16);
  WriteBytes(field, std::vector<uint8_t>{0, 0, 1, 0xB2, 'x', 'y', 'z', 'w', 0, 0, 1, 0}.data(), 12);
  EXPECT_EQ(game::ParseUserDataTags(instance_, field, 12), -1);
  // A tag record whose numbers pass the field reads none.
  const uint32_t cut = kStream + 0x900;
  Claim(cut, 64);
  std::vector<uint8_t> bytes = {0, 0, 1, 0xB2};
  for (char ch : std::string_view(game::kDcPrecisionTag)) bytes.push_back(uint8_t(ch));
  // The first number would take bytes 16 to 23 of the record, but the field ends after byte 19.
  // The value 3 from the earlier parse must therefore remain.
  bytes.resize(4 + 20, '0');
  WriteBytes(cut, bytes.data(), bytes.size());
  game::ParseUserDataTags(instance_, cut, int32_t(bytes.size()));
  EXPECT_EQ(int32_t(d->alternateBlockSyntax), 3);
}

TEST_F(VideoHeadersTest, SkipToNextPicturePassesSlicesAndUserData) {
  VideoStreamWriter s;
  s.Slice(1);
  s.bits().Put(0xFFFF, 16);
  s.StartCode(0xB2);
  s.bits().Put(0x41, 8);
  s.Slice(2);
  s.Picture(0, 1);
  auto& source = Source(s.bytes());
  // An error is recorded first so that the check below can show that moving on to the next picture
  // clears it.
  game::ReportDecoderError(instance_, 0x1234);
  EXPECT_EQ(game::SkipToNextPicture(instance_, source.address()), 0);
  EXPECT_EQ(game::PeekStartCodeClass(source.address()), game::kStartPicture);
  EXPECT_EQ(int32_t(Instance(instance_)->errorRecord.firstError), 0);
  auto& empty = Source({1, 2, 3, 4, 5}, kStream + 0x800);
  EXPECT_EQ(game::SkipToNextPicture(instance_, empty.address()), game::kErrNoNextPicture);
  EXPECT_EQ(game::SkipToNextPicture(0, empty.address()), game::kErrSkipToNextPicture);
}

TEST_F(VideoHeadersTest, VbvInformation) {
  VideoStreamWriter s;
  s.Sequence(32, 32, {}, {}, 3750, 20);
  s.Picture(0, 1, false, 1, false, 1, 9000);
  s.Slice(1);
  auto& source = Source(s.bytes());
  ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  ASSERT_EQ(game::GetVideoVbvInfo(instance_, kOut, kOut + 4, kOut + 8), 0);
  // The buffer size field counts units of 2048 bytes: 20 x 2048 = 40960. The delay of 9000 comes
  // back as coded.
  EXPECT_EQ(ReadBE<int32_t>(kOut), 40960);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 4), 9000);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 8), 18750);
  // 0x3FFFF is the bit rate field's value for a variable rate, so no rate can be derived and the
  // third output is -1. GetVideoBitRate still returns the field itself.
  Instance(instance_)->bitRateValue = 0x3FFFF;
  ASSERT_EQ(game::GetVideoVbvInfo(instance_, kOut, kOut + 4, kOut + 8), 0);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 8), -1);
  ASSERT_EQ(game::GetVideoBitRate(instance_, kOut), 0);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 0x3FFFF);
}

}  // namespace

namespace {

TEST_F(VideoHeadersTest, PictureExtraInformationPastTheChunkIsConsumedWithMinusThree) {
  VideoStreamWriter s;
  s.StartCode(0x00);
  s.bits().Put(0, 10);
  s.bits().Put(1, 3);
  s.bits().Put(0xFFFF, 16);
  for (int i = 0; i < 4; ++i) s.bits().Put("1 10101010");  // extra_bit_picture 1 to the end
  auto& source = Source(s.bytes());
  // Parameter 1 is left as created, with which ParseVideoHeaders reports exhausted data as -2, so
  // this -3 does not come from that setting. Here, too, the bytes are consumed instead of being
  // kept for a later call.
  EXPECT_EQ(game::ParsePictureHeader(instance_, source.address()), -3);
  EXPECT_EQ(source.remaining(), 0u);
  EXPECT_EQ(source.consumed(), uint32_t(s.bytes().size()));
  EXPECT_FALSE(source.misused());
}

}  // namespace

namespace {

// The parser over a block in memory: a block buffer of the movie sound
// player's pool holds the block; the bytes up to the first slice are
// consumed and the buffer goes back to the pool.
class VideoHeadersInMemoryTest : public VideoHeadersTest {
 protected:
  // Lies 0x40 past kOut, so that the record and the consumed count written at kOut do not overlap.
  static constexpr uint32_t kBlockRecord = kOut + 0x40;
  void SetUp() override {
    VideoHeadersTest::SetUp();
    Claim(game::kStreamBufferDataBlock, game::kOwnDataBlockSize);
    vk8test::InstallRoutines(&game::RegisterStreamBufferRoutines);
    game::WriteStreamBufferData();
    game::InitMemoryStreamBuffers();
  }
  void TearDown() override {
    // The pool is finalized before the base class tears down what it was set up on, the reverse of
    // SetUp.
    game::FinalizeMemoryStreamBuffers();
    VideoHeadersTest::TearDown();
  }
  // The record is two big-endian words, the block's address and its size; consumed is the guest
  // address that receives the byte count.
  int32_t Parse(uint32_t address, int32_t size, uint32_t consumed) {
    Claim(kBlockRecord, 8);
    WriteBE<uint32_t>(kBlockRecord, address);
    WriteBE<int32_t>(kBlockRecord + 4, size);
    return game::ParseVideoHeadersInMemory(instance_, kBlockRecord, consumed);
  }
  static int BuffersInUse() {
    int n = 0;
    for (const auto& m : game::BufferModules()->memories) n += m.inUse != 0 ? 1 : 0;
    return n;
  }
};

TEST_F(VideoHeadersInMemoryTest, TheHeadersOfABlockAreParsedAndCounted) {
  VideoStreamWriter s;
  s.Sequence(352, 240);
  s.Group(true);
  s.Picture(2, 1);
  const size_t headers = s.bytes().size();
  s.Slice(1);
  const uint32_t at = Put(s.bytes());
  const uint32_t consumed = kOut;
  // The count starts at -7, a value no parse produces, so that a written 0 can be told from an
  // output left untouched.
  WriteBE<int32_t>(consumed, -7);
  EXPECT_EQ(Parse(at, int32_t(s.bytes().size()), consumed), 0);
  EXPECT_EQ(ReadBE<int32_t>(consumed), int32_t(headers)) << "up to the slice start code";
  EXPECT_EQ(int32_t(Instance(instance_)->streamInfo.width), 352);
  EXPECT_EQ(int32_t(Instance(instance_)->streamInfo.temporalReference), 2);
  EXPECT_EQ(BuffersInUse(), 0) << "the block buffer is given back";

  // A block cut inside the sequence header: the exhausted-data code (-2
  // with parameter 1 at 0), and the header stays unconsumed.
  WriteBE<int32_t>(consumed, -7);
  EXPECT_EQ(Parse(at, 6, consumed), -2);
  EXPECT_EQ(ReadBE<int32_t>(consumed), 0);

  // No free block buffer (or a negative size): -1, consumed untouched.
  std::vector<uint32_t> taken;
  while (const uint32_t b = game::CreateMemoryStreamBuffer(at, 4)) taken.push_back(b);
  EXPECT_EQ(taken.size(), size_t(game::kMemoryStreamBufferCount));
  WriteBE<int32_t>(consumed, -7);
  EXPECT_EQ(Parse(at, int32_t(s.bytes().size()), consumed), -1);
  EXPECT_EQ(ReadBE<int32_t>(consumed), -7);
  // The buffers are freed first, so the failure below is due to the negative size and not to an
  // empty pool.
  for (uint32_t b : taken) game::DestroyStreamBuffer(b);
  EXPECT_EQ(Parse(at, -1, consumed), -1);
  EXPECT_EQ(ReadBE<int32_t>(consumed), -7);
}

}  // namespace

// Whole pictures through the entry points: a 32 x 32 stream of an I, a P and
// a B picture in two slices each, decoded into frame buffers whose samples
// the test knows from the coded values.
#include <gtest/gtest.h>

#include "game/mpeg_video/slices.h"
#include "video_test.h"

namespace {

using vk8test::VideoStreamWriter;

// The frames lie 0x10000 apart and 0x8000 of each is claimed. A 32 x 32 picture uses 0x2000: luma
// from 0, Cb from 0x1000 and Cr from 0x1800.
constexpr uint32_t kFrames[3] = {0x47000000, 0x47010000, 0x47020000};
constexpr int16_t kPitch = 128;  // 32 rounded up to 16, then to 128 (both planes)

// The arguments are differences from the DC value before, which starts at 128 in each slice. Luma
// steps of 20 and then 0 give two macroblocks of 148.
void IntraBlocks(VideoStreamWriter& s, int dy, int dcb = 0, int dcr = 0) { s.IntraDcBlocks(dy, dcb, dcr); }

class VideoDecodeTest : public videotest::VideoLayerTest {
 protected:
  void SetUp() override {
    VideoLayerTest::SetUp();
    for (uint32_t f : kFrames) Claim(f, 0x8000);
    instance_ = game::CreateDecoderInstance();
    ASSERT_NE(instance_, 0u);
  }

  game::PlaneRecord Planes(uint32_t frame) {
    game::PlaneRecord p{};
    p.y = frame;
    // Luma takes 32 lines and each chroma plane 16, all at the same pitch, so these offsets hold
    // for pictures of up to 32 lines.
    p.cb = frame + uint32_t(kPitch) * 32;
    p.cr = p.cb + uint32_t(kPitch) * 16;
    p.lumaPitch = kPitch;
    p.chromaPitch = kPitch;
    return p;
  }
  // The request of a picture into `frame` with its two references.
  void Request(uint32_t forward, uint32_t current, uint32_t frame) {
    auto r = Record<game::DecodeRequest>(kRequest);
    r->forwardPlanes = Planes(forward);
    r->currentPlanes = Planes(current);
    r->callerPlanes = Planes(frame);
    r->frameBase = frame;
    r->infoOut = kInfo;
    // No test expects 77, so a decode that failed to write these two words would show when they
    // are read back at offsets 56 and 60.
    r->errorChange = 77;
    r->skipChange = 77;
    Claim(kInfo, 128);
  }
  uint8_t Y(uint32_t frame, int x, int y) { return ReadBE<uint8_t>(frame + uint32_t(y * kPitch + x)); }
  uint8_t Cb(uint32_t frame, int x, int y) { return ReadBE<uint8_t>(Planes(frame).cb + uint32_t(y * kPitch + x)); }
  uint8_t Cr(uint32_t frame, int x, int y) { return ReadBE<uint8_t>(Planes(frame).cr + uint32_t(y * kPitch + x)); }
  // Every luma sample of the rectangle equals v.
  void ExpectLuma(uint32_t frame, int x0, int y0, int w, int h, int v, const char* what) {
    // Wrong samples are counted and reported once, which spares a message for each of the 256
    // samples of a macroblock.
    int wrong = 0;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) wrong += Y(frame, x, y) != v ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << what << ": sample (" << x0 << ", " << y0 << ") is " << int(Y(frame, x0, y0))
                        << ", expected " << v;
  }

  uint32_t instance_ = 0;
};

std::vector<uint8_t> IpbStream() { return vk8test::SmallIpbStream(); }

TEST_F(VideoDecodeTest, IntraPredictedAndBidirectionalPicturesGiveTheirSamples) {
  auto& source = Source(IpbStream());
  const uint32_t src = source.address();
  auto d = Instance(instance_);

  // Headers and picture are separate steps: the parse makes the coding type known, and the decode
  // then takes the slices from the same source. The three pictures have to be taken in stream
  // order, because the later ones predict from the frames of the earlier ones.
  ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
  EXPECT_EQ(int32_t(d->streamInfo.pictureCodingType), 1);
  // An intra picture predicts from no other, so its own frame can stand in for both references.
  Request(kFrames[0], kFrames[0], kFrames[0]);
  ASSERT_EQ(game::DecodeVideoPicture(instance_, src, kRequest), 0);
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 0);
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 60), 0);
  EXPECT_EQ(ReadBE<int32_t>(kInfo + 24), 1);  // the copied VideoStreamInfo
  EXPECT_EQ(ReadBE<int32_t>(kInfo + 0), 32);
  ExpectLuma(kFrames[0], 0, 0, 16, 16, 148, "I MB0");
  ExpectLuma(kFrames[0], 16, 0, 16, 16, 108, "I MB1");
  ExpectLuma(kFrames[0], 0, 16, 16, 16, 128, "I MB2");
  ExpectLuma(kFrames[0], 16, 16, 16, 16, 200, "I MB3");
  EXPECT_EQ(Cb(kFrames[0], 3, 3), 128);
  EXPECT_EQ(Cr(kFrames[0], 12, 12), 128);

  ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
  EXPECT_EQ(int32_t(d->streamInfo.pictureCodingType), 2);
  Request(kFrames[0], kFrames[1], kFrames[1]);
  ASSERT_EQ(game::DecodeVideoPicture(instance_, src, kRequest), 0);
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 0);
  ExpectLuma(kFrames[1], 0, 0, 16, 16, 148, "P MB0, zero vector");
  ExpectLuma(kFrames[1], 16, 0, 16, 16, 108, "P MB1, skipped");
  ExpectLuma(kFrames[1], 0, 16, 16, 16, 60, "P MB2, intra");
  EXPECT_EQ(Cb(kFrames[1], 2, 10), 100);
  EXPECT_EQ(Cr(kFrames[1], 2, 10), 128);
  ExpectLuma(kFrames[1], 16, 16, 8, 16, 128, "P MB3 left, vector -8");
  ExpectLuma(kFrames[1], 24, 16, 8, 16, 200, "P MB3 right, vector -8");

  ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
  EXPECT_EQ(int32_t(d->streamInfo.pictureCodingType), 3);
  Request(kFrames[0], kFrames[1], kFrames[2]);
  ASSERT_EQ(game::DecodeVideoPicture(instance_, src, kRequest), 0);
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 0);
  ExpectLuma(kFrames[2], 0, 0, 8, 16, 148, "B MB0 left, forward +8");
  ExpectLuma(kFrames[2], 8, 0, 8, 16, 108, "B MB0 right, forward +8");
  ExpectLuma(kFrames[2], 16, 0, 16, 8, 108, "B MB1 top, backward down 8");
  ExpectLuma(kFrames[2], 16, 8, 8, 8, 128, "B MB1 bottom left");
  ExpectLuma(kFrames[2], 24, 8, 8, 8, 200, "B MB1 bottom right");
  ExpectLuma(kFrames[2], 0, 16, 16, 16, 94, "B MB2, average of 128 and 60");
  // Chroma is averaged like luma: (128 + 100) / 2 = 114.
  EXPECT_EQ(Cb(kFrames[2], 4, 12), 114);
  ExpectLuma(kFrames[2], 16, 16, 8, 16, 164, "B MB3 left, average of 200 and 128");
  ExpectLuma(kFrames[2], 24, 16, 8, 16, 200, "B MB3 right");

  EXPECT_EQ(game::ParseVideoHeaders(instance_, src), -2);  // the sequence end stays
  EXPECT_EQ(int32_t(d->picturesDecoded), 3);
  EXPECT_FALSE(source.misused());
}

TEST_F(VideoDecodeTest, PictureCutAfterItsFirstSliceCountsOneErrorAndIsCompleted) {
  VideoStreamWriter s;
  s.Sequence(32, 32);
  s.Picture(0, 1);
  s.Slice(1);
  s.Code("1 1");
  IntraBlocks(s, 20);
  s.Code("1 1");
  IntraBlocks(s, 0);
  s.Picture(1, 1);  // the next picture follows before row 2
  s.SequenceEnd();
  auto& source = Source(s.bytes());
  ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  Request(kFrames[0], kFrames[0], kFrames[0]);
  // A missing slice does not make the call fail: it returns 0, and the error is counted in the
  // request and in the instance's record.
  ASSERT_EQ(game::DecodeVideoPicture(instance_, source.address(), kRequest), 0);
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 1);
  EXPECT_EQ(int32_t(Instance(instance_)->errorRecord.reserved[0]), 1);
  ExpectLuma(kFrames[0], 16, 0, 16, 16, 148, "decoded MB1");
  // The source stands at the next picture.
  EXPECT_EQ(game::PeekStartCodeClass(source.address()), game::kStartPicture);
}

TEST_F(VideoDecodeTest, AbortedInstanceDecodesNothingButStillReports) {
  auto& source = Source(IpbStream());
  ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  // The pattern covers all three planes, which end at 0x2000, so a write by the decoder would be
  // visible.
  for (uint32_t i = 0; i < 0x4000; i += 4) WriteBE<uint32_t>(kFrames[0] + i, 0x11111111);
  // The abort comes after the headers were parsed, so the stream information is there to be copied
  // out, while the source must stay where it is.
  ASSERT_EQ(game::AbortVideoDecode(instance_), 0);
  const uint32_t before = source.front();
  Request(kFrames[0], kFrames[0], kFrames[0]);
  EXPECT_EQ(game::DecodeVideoPicture(instance_, source.address(), kRequest), 0);
  EXPECT_EQ(source.front(), before);
  EXPECT_EQ(Y(kFrames[0], 5, 5), 0x11);
  EXPECT_EQ(ReadBE<int32_t>(kInfo + 24), 1);
}

TEST_F(VideoDecodeTest, PicturesOfAnotherSequenceSizeArePassedOverAndCounted) {
  VideoStreamWriter s;
  s.Sequence(32, 32);
  s.Picture(0, 1);
  for (uint32_t row = 1; row <= 2; ++row) {
    s.Slice(row);
    s.Code("1 1");
    IntraBlocks(s, 10);
    s.Code("1 1");
    IntraBlocks(s, 0);
  }
  s.Sequence(64, 64);  // larger than the frame buffers
  s.Picture(0, 1);
  for (uint32_t row = 1; row <= 4; ++row) {
    s.Slice(row);
    s.Code("1 1");
    IntraBlocks(s, 50);
  }
  s.SequenceEnd();
  auto& source = Source(s.bytes());
  const uint32_t src = source.address();
  ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
  Request(kFrames[0], kFrames[0], kFrames[0]);
  ASSERT_EQ(game::DecodeVideoPicture(instance_, src, kRequest), 0);
  for (uint32_t i = 0; i < 0x8000; i += 4) WriteBE<uint32_t>(kFrames[1] + i, 0x22222222);
  ASSERT_EQ(game::ParseVideoHeaders(instance_, src), 0);
  // The header parse accepts the new size; it is the decode call that declines the picture.
  EXPECT_EQ(int32_t(Instance(instance_)->streamInfo.width), 64);
  Request(kFrames[1], kFrames[1], kFrames[1]);
  EXPECT_EQ(game::DecodeVideoPicture(instance_, src, kRequest), 0);
  // The call returns 0, counts one error and leaves the frame's 0x22 pattern alone. It still moves
  // the source past the slices, so the next parse meets the sequence end and returns -2.
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 1);
  EXPECT_EQ(Y(kFrames[1], 0, 0), 0x22);
  EXPECT_EQ(game::ParseVideoHeaders(instance_, src), -2);
}

}  // namespace

namespace {

TEST_F(VideoDecodeTest, PictureOfAReservedCodingTypeIsPassedOverAndCounted) {
  VideoStreamWriter s;
  s.Sequence(32, 32);
  // Coding type 5 is none of the I, P and B types 1 to 3 that the stream above uses.
  s.Picture(0, 5);
  s.Slice(1);
  s.Code("1 1");
  IntraBlocks(s, 20);
  s.Slice(2);
  s.Code("1 1");
  IntraBlocks(s, 20);
  s.SequenceEnd();
  auto& source = Source(s.bytes());
  for (uint32_t i = 0; i < 0x4000; i += 4) WriteBE<uint32_t>(kFrames[0] + i, 0x33333333);
  ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  // The header parse succeeds even so, but leaves no routine for the picture type, and the decode
  // has nothing to call for the slices.
  EXPECT_EQ(uint32_t(Instance(instance_)->pictureTypeRoutine), 0u);
  Request(kFrames[0], kFrames[0], kFrames[0]);
  EXPECT_EQ(game::DecodeVideoPicture(instance_, source.address(), kRequest), 0);
  EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 1);
  EXPECT_EQ(Y(kFrames[0], 0, 0), 0x33);
  EXPECT_EQ(game::ParseVideoHeaders(instance_, source.address()), -2);
}

}  // namespace

namespace {

// The slice header: its row at any alignment, its extra information, and
// one that runs past the data.
TEST_F(VideoDecodeTest, SliceHeadersAtEveryAlignment) {
  auto d = Instance(instance_);
  // No headers are parsed in this test, so the geometry is set by hand: 22 macroblocks in each of
  // 15 rows, with 22 * 15 - 1 = 329 as the last address.
  d->streamInfo.macroblocksPerRow = 22;
  d->lastMacroblockAddress = 329;
  int data_calls = 0;
  d->pictureTypeRoutine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++data_calls; });
  for (uint32_t misalign = 0; misalign < 4; ++misalign) {
    VideoStreamWriter s;
    s.StartCode(0x01);
    s.bits().Put(9, 5);
    s.Code("1 00000000 1 11111111 0");  // extra_bit_slice twice: 56 bits
    s.bits().Put(0xFF, 8);
    auto& source = Source(s.bytes(), kStream + 0x100 * misalign + misalign);
    game::SliceStart(instance_, source.address());
    EXPECT_EQ(int32_t(d->macroblockRow), 0) << misalign;
    EXPECT_EQ(int32_t(d->macroblockColumn), -1);
    // The address is set to the macroblock before the row's first one, so that an increment of 1
    // lands on address 0.
    EXPECT_EQ(int32_t(d->macroblockAddress), -1);
    EXPECT_EQ(int32_t(d->quantiserScaleCode), 9);
    // The 32 bits of the start code and 24 of the header make exactly 7 bytes, which leaves a bit
    // offset of 0.
    EXPECT_EQ(source.consumed(), 7u) << misalign;
    EXPECT_EQ(int32_t(d->chunkBitOffset), 0);
    EXPECT_FALSE(source.misused());
  }
  EXPECT_EQ(data_calls, 4);
  // Row 3 and a header that ends inside a byte.
  VideoStreamWriter row3;
  row3.StartCode(0x03);
  row3.bits().Put(4, 5);
  row3.Code("0 1111");
  auto& third = Source(row3.bytes(), kStream + 0x800);
  game::SliceStart(instance_, third.address());
  // Start code 3 is the third row, so two full rows lie before it: 22 * 2 - 1 = 43.
  EXPECT_EQ(int32_t(d->macroblockAddress), 22 * 2 - 1);
  EXPECT_EQ(third.consumed(), 4u);
  // The 5-bit scale and the closing 0 bit use six bits of the fifth byte. That byte is not counted
  // as consumed; the offset of 6 marks the place in it.
  EXPECT_EQ(int32_t(d->chunkBitOffset), 6);
  // Extra information up to the end of the data: the start code is passed
  // over and the slice is not decoded.
  VideoStreamWriter past;
  past.StartCode(0x01);
  past.bits().Put(9, 5);
  past.Code("1 00000000 1 0000");
  auto& cut = Source(past.bytes(), kStream + 0x900);
  game::SliceStart(instance_, cut.address());
  EXPECT_EQ(cut.consumed(), 4u);
  // Four alignments and row 3 made five calls; the cut slice adds none.
  EXPECT_EQ(data_calls, 5);
  EXPECT_FALSE(cut.misused());
}

TEST_F(VideoDecodeTest, ProgressCallbackRunsOncePerInterval) {
  std::vector<int32_t> at;
  auto d = Instance(instance_);
  // The hook is to run after every third macroblock, and gets 0x5150 as its argument.
  game::SetMacroblockHook(instance_, 3, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
                            EXPECT_EQ(uint32_t(ctx.r3.u32), 0x5150u);
                            at.push_back(d->macroblockAddress);
                          }),
                          0x5150);
  VideoStreamWriter s;
  s.Sequence(64, 32);  // 8 macroblocks
  s.Picture(0, 1);
  for (uint32_t row = 1; row <= 2; ++row) {
    s.Slice(row);
    for (int mb = 0; mb < 4; ++mb) {
      s.Code("1 1");
      IntraBlocks(s, 0);
    }
  }
  s.SequenceEnd();
  auto& source = Source(s.bytes());
  ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0);
  Request(kFrames[0], kFrames[0], kFrames[0]);
  ASSERT_EQ(game::DecodeVideoPicture(instance_, source.address(), kRequest), 0);
  // Addresses count from 0, so the third and sixth macroblocks are 2 and 5.
  EXPECT_EQ(at, (std::vector<int32_t>{2, 5}));
  // Macroblocks 6 and 7 have used two of the next three steps, so one is left when the picture
  // ends.
  EXPECT_EQ(int32_t(d->hookCountdown), 1);
}

}  // namespace

// A decoder instance's creation and per-picture set-up, the predictor
// resets and the concealment tint.
#include "game/mpeg_video/instance_setup.h"
#include "mpeg_test.h"

namespace {

using mpegtest::MpegTest;

// Works on the decoder instance in two ways: through the typed record, and through raw byte
// offsets that pin the layout itself. CallerPlanes takes y first, but the words are stored as cb,
// cr, y, followed by the chroma and then the luma pitch.
class InstanceSetUp : public MpegTest {
 protected:
  auto Instance() { return Record<game::DecoderInstance>(kInstance); }
  void CallerPlanes(uint32_t y, uint32_t cb, uint32_t cr, int16_t chroma, int16_t luma) {
    WriteBE<uint32_t>(kInstance + 656, cb);
    WriteBE<uint32_t>(kInstance + 660, cr);
    WriteBE<uint32_t>(kInstance + 664, y);
    WriteBE<int16_t>(kInstance + 668, chroma);
    WriteBE<int16_t>(kInstance + 670, luma);
  }
};

TEST_F(InstanceSetUp, FrameBufferLayoutTakesValidCallerPlanesElseComputesThem) {
  auto d = Instance();
  d->streamInfo.width = 720;
  d->streamInfo.height = 480;
  WriteBE<uint32_t>(kInstance + 672, 0x50000000);
  struct Case {
    uint32_t y, cb, cr;
    int16_t chroma, luma;
    bool taken;
  };
  // Each rejected row changes one value of the accepted first row: a luma pitch of 16512 (129 *
  // 128), cr equal to cb, y 64 bytes off a 128-byte boundary, a pitch of 1300 that is no multiple
  // of 128, a null y, and a negative chroma pitch.
  const Case cases[] = {
      {0x41000000, 0x41100000, 0x41200000, 640, 1280, true},
      {0x41000000, 0x41100000, 0x41200000, 640, 16512, false},
      {0x41000000, 0x41100000, 0x41100000, 640, 1280, false},
      {0x41000040, 0x41100000, 0x41200000, 640, 1280, false},
      {0x41000000, 0x41100000, 0x41200000, 640, 1300, false},
      {0, 0x41100000, 0x41200000, 640, 1280, false},
      {0x41000000, 0x41100000, 0x41200000, -128, 1280, false},
  };
  for (const Case& c : cases) {
    CallerPlanes(c.y, c.cb, c.cr, c.chroma, c.luma);
    game::SetupFrameBufferLayout(kInstance);
    if (c.taken) {
      EXPECT_EQ(uint32_t(d->planes.y), c.y);
      EXPECT_EQ(uint32_t(d->planes.cb), c.cb);
      EXPECT_EQ(int16_t(d->planes.lumaPitch), c.luma);
      EXPECT_EQ(int16_t(d->planes.chromaPitch), c.chroma);
    } else {
      // The computed layout starts at the address stored at offset 672. Width 720 rounds up to a
      // pitch of 768 and half of it, 360, to 384. Cb follows the luma at 768 * 480 = 368640 bytes,
      // and Cr comes 384 * 240 = 92160 bytes later.
      EXPECT_EQ(uint32_t(d->planes.y), 0x50000000u) << c.luma;
      EXPECT_EQ(int16_t(d->planes.lumaPitch), 768);
      EXPECT_EQ(int16_t(d->planes.chromaPitch), 384);
      EXPECT_EQ(uint32_t(d->planes.cb), 0x50000000u + 368640);
      EXPECT_EQ(uint32_t(d->planes.cr), 0x50000000u + 368640 + 92160);
    }
  }
  // With no caller planes the layout must be computed. At width 16 the chroma pitch is 128, not
  // half the luma pitch, so each pitch is rounded up on its own.
  CallerPlanes(0, 0, 0, 0, 0);
  d->streamInfo.width = 16;
  d->streamInfo.height = 16;
  game::SetupFrameBufferLayout(kInstance);
  EXPECT_EQ(int16_t(d->planes.lumaPitch), 128);
  EXPECT_EQ(int16_t(d->planes.chromaPitch), 128);
}

TEST_F(InstanceSetUp, DescriptorsAndModeWords) {
  WriteBE<int16_t>(kInstance + 652, 384);
  WriteBE<int16_t>(kInstance + 654, 768);
  for (int32_t flag : {0, 1, 7}) {
    WriteBE<int32_t>(kInstance + 420, flag);
    game::SetOutputDescriptor(kInstance);
    game::SetPictureModeWords(kInstance);
    game::DecoderBindBuffers(kInstance);
    // Any nonzero flag counts the same, which is why 7 is tried beside 1.
    const int32_t mode = flag != 0 ? 4 : -1;
    EXPECT_EQ(ReadBE<int32_t>(kInstance + 288), mode);
    EXPECT_EQ(ReadBE<int32_t>(kInstance + 340), mode);
    for (uint32_t k = 0; k < 6; ++k) {
      EXPECT_EQ(ReadBE<int32_t>(kInstance + 296 + 8 * k), k < 2 ? 384 : 768);
      EXPECT_EQ(ReadBE<uint32_t>(kInstance + 344 + 8 * k), kInstance + 3840);
      EXPECT_EQ(ReadBE<int32_t>(kInstance + 348 + 8 * k), 8);
    }
  }
  // Preset to all ones so that the zeros found later must come from the next call; the word at 48,
  // just before them, must survive it.
  for (uint32_t offset : {52u, 56u, 60u, 64u}) {
    WriteBE<uint32_t>(kInstance + 204 + offset, 0xFFFFFFFF);
  }
  WriteBE<uint32_t>(kInstance + 204 + 48, 0x12345678);
  game::DecoderBindBuffers(kInstance);
  for (uint32_t offset : {52u, 56u, 60u, 64u}) EXPECT_EQ(ReadBE<uint32_t>(kInstance + 204 + offset), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 204 + 48), 0x12345678u);
  game::BindMacroblockBuffers(kInstance);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 276), kInstance + 1024);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 284), kInstance + 4224);
  // The output table's entries 0, 4 and 5 point 256, 0 and 128 bytes into the buffer at 1024:
  // entries 4 and 5 take its first two 128-byte blocks, and entry 0 the third.
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 904), kInstance + 1280);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 920), kInstance + 1024);
  EXPECT_EQ(ReadBE<uint32_t>(kInstance + 924), kInstance + 1152);
}

TEST_F(InstanceSetUp, PredictorResets) {
  auto d = Instance();
  for (int i = 0; i < 3; ++i) d->dcPredictors[i] = 5;
  d->forward.predictorX = 3;
  d->forward.vectorY = -4;
  d->forward.f = 8;
  game::ResetDcPredictors(kInstance);
  // Takes the address of the motion record itself, not of the instance. The predictor and the
  // vector go to 0, while f keeps its 8.
  game::ResetMotionPredictors(kInstance + 780);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Predictor(i), 1024);
  EXPECT_EQ(int32_t(d->forward.predictorX), 0);
  EXPECT_EQ(int32_t(d->forward.vectorY), 0);
  EXPECT_EQ(int32_t(d->forward.f), 8);
}

TEST_F(InstanceSetUp, TintMarksOnlyTheMissingRange) {
  constexpr uint32_t kCb = 0x40C00000;
  constexpr int16_t kPitch = 256;
  Claim(kCb, 256 * 32);
  auto d = Instance();
  d->planes.cb = kCb;
  d->planes.chromaPitch = kPitch;
  d->streamInfo.macroblocksPerRow = 22;
  const uint8_t samples[6] = {0x00, 0x10, 0x40, 0x80, 0xC0, 0xFF};
  // Each tinted value is 110 plus half the sample, rounded down: 0x40 gives 110 + 32 = 0x8E, and
  // 0xFF gives 110 + 127 = 0xED.
  const uint8_t tinted[6] = {0x6E, 0x76, 0x8E, 0xAE, 0xCE, 0xED};
  for (uint32_t i = 0; i < 256 * 32; ++i) WriteBE<uint8_t>(kCb + i, samples[i % 6]);
  struct Case {
    int32_t last, current;
  };
  // Nothing may be tinted when either address is negative or when the two are equal.
  for (const Case& c : {Case{-1, 0}, Case{5, -3}, Case{4, 4}}) {
    d->lastDecoded = c.last;
    d->macroblockAddress = c.current;
    game::MarkMissingMacroblocks(kInstance);
    for (uint32_t i = 0; i < 256 * 32; ++i) ASSERT_EQ(ReadBE<uint8_t>(kCb + i), samples[i % 6]);
  }
  d->lastDecoded = 10;
  d->macroblockAddress = 13;
  game::MarkMissingMacroblocks(kInstance);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t i = y * 256 + x;
      // Chroma macroblocks are 8 samples wide, so columns 80..103 are macroblocks 10, 11 and 12:
      // the range includes lastDecoded and stops before macroblockAddress. With 22 per row all
      // three lie in the first row, hence y < 8.
      const bool inside = y < 8 && x >= 80 && x < 104;
      ASSERT_EQ(ReadBE<uint8_t>(kCb + i), inside ? tinted[i % 6] : samples[i % 6]) << y << " " << x;
    }
  }
}

}  // namespace

// Streams of libavcodec's mpeg1video encoder through our header parser and
// decoder: the stream information and matrices as the encoder had them, the
// picture keys of its coding order, and every picture's samples against
// libavcodec's own decode of the same stream within the inverse-transform
// tolerance: default and custom matrices, half-sample motion, skipped
// macroblocks in P pictures and intra macroblocks in B pictures, where the
// motion vector predictors start again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include "game/mpeg_video/missing_macroblocks.h"
#include "game/mpeg_video/reconstruction.h"
#include "game/mpeg_video/slices.h"
#include "mpeg_picture_loop.h"
#include "mpeg_streams.h"
#include "video_test.h"

namespace {

// A gradient with a square that moves 3 samples right and 2 down per frame.
uint8_t MovingSquare(int frame, int x, int y, int plane) {
  if (plane != 0) return uint8_t(128 + ((x * 3 + y * 2 + frame * 5) % 40) - 20);
  const bool square = x >= 4 + 3 * frame && x < 20 + 3 * frame && y >= 3 + 2 * frame && y < 15 + 2 * frame;
  return square ? 230 : uint8_t((x * 2 + y * 3) % 200 + 20);
}

// A smooth texture of two crossed waves.
uint8_t Texture(double x, double y, int plane) {
  const double v = 128 + 60 * __builtin_sin(x * 0.31 + plane) * __builtin_cos(y * 0.23 - plane) +
                   30 * __builtin_sin((x + 2 * y) * 0.11);
  return uint8_t(std::clamp(int(v), 0, 255));
}

// Bands of macroblock rows: a still texture beside texture that slides 1.5
// samples a frame to the right (half-sample vectors), so that P pictures
// skip the still macroblocks between moving ones.
uint8_t StillAndSliding(int frame, int x, int y, int plane) {
  const int luma_x = plane == 0 ? x : 2 * x;
  const double shift = (luma_x / 32) % 2 == 0 ? 1.5 * frame : 0;
  return plane == 0 ? Texture(x - shift, y, 0) : Texture(x - shift / 2, y, plane);
}

struct EncodeOptions {
  int width = 0, height = 0, frames = 0;
  int gop = 6, b_frames = 2, qscale = 3;
  int mb_decision = FF_MB_DECISION_SIMPLE;
  const uint16_t* intra = nullptr;  // matrices in raster order
  const uint16_t* inter = nullptr;
  uint8_t (*sample)(int frame, int x, int y, int plane) = &MovingSquare;
};

// The still and sliding texture at a size, for a number of frames, at a
// quantiser scale.
EncodeOptions StillAndSlidingTexture(int width, int height, int frames, int qscale) {
  EncodeOptions o;
  o.width = width;
  o.height = height;
  o.frames = frames;
  o.qscale = qscale;
  o.sample = &StillAndSliding;
  return o;
}

// The elementary stream (ended with a sequence end code) of the encoder at
// a fixed quantiser scale.
std::string Encode(const EncodeOptions& o) {
  std::string stream;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = o.width;
  c->height = o.height;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = o.gop;
  c->max_b_frames = o.b_frames;
  c->mb_decision = o.mb_decision;
  c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
  c->global_quality = FF_QP2LAMBDA * o.qscale;
  for (auto [from, to] : {std::pair{o.intra, &c->intra_matrix}, std::pair{o.inter, &c->inter_matrix}}) {
    if (from == nullptr) continue;
    *to = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    std::copy(from, from + 64, *to);
  }
  EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
  AVFrame* f = av_frame_alloc();
  f->format = c->pix_fmt;
  f->width = o.width;
  f->height = o.height;
  av_frame_get_buffer(f, 0);
  AVPacket* p = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(c, p) == 0) {
      stream.append(reinterpret_cast<const char*>(p->data), std::size_t(p->size));
      av_packet_unref(p);
    }
  };
  for (int i = 0; i < o.frames; ++i) {
    av_frame_make_writable(f);
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane == 0 ? o.width : (o.width + 1) / 2, h = plane == 0 ? o.height : (o.height + 1) / 2;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f->data[plane][y * f->linesize[plane] + x] = o.sample(i, x, y, plane);
      }
    }
    f->pts = i;
    f->quality = c->global_quality;  // the fixed quantiser scale takes each frame's quality
    avcodec_send_frame(c, f);
    drain();
  }
  avcodec_send_frame(c, nullptr);
  drain();
  av_packet_free(&p);
  av_frame_free(&f);
  avcodec_free_context(&c);
  if (stream.size() < 4 || stream.compare(stream.size() - 4, 4, std::string("\0\0\1\xB7", 4)) != 0) {
    stream += std::string("\0\0\1\xB7", 4);
  }
  return stream;
}

// Counts, while a stream decodes, the macroblocks whose motion vectors
// depend on a predictor reset of the slice drivers: in P pictures a
// forward-predicted macroblock right after a skipped run that began with a
// forward predictor other than zero; in B pictures a macroblock predicted
// backward after an intra macroblock of its row that began with a backward
// predictor other than zero. Without the reset, each would decode its
// vector from the old predictor.
class PredictorResets {
 public:
  explicit PredictorResets(vk8test::FakeRoutines& fakes) {
    fakes.Add(rex::HostRoutineAddress<&game::CopySkippedMacroblocks>(), [this](rex::PPCContext& ctx, uint8_t*) {
      Skipped(ctx.r3.u32);
      game::CopySkippedMacroblocks(ctx.r3.u32, int32_t(ctx.r4.s32));
    });
    fakes.Add(rex::HostRoutineAddress<&game::ReconstructIntraMacroblock>(), [this](rex::PPCContext& ctx, uint8_t*) {
      Intra(ctx.r3.u32);
      game::ReconstructIntraMacroblock(ctx.r3.u32);
    });
    fakes.Add(rex::HostRoutineAddress<&game::ReconstructForwardMacroblock>(), [this](rex::PPCContext& ctx, uint8_t*) {
      Predicted(ctx.r3.u32);
      game::ReconstructForwardMacroblock(ctx.r3.u32);
    });
    fakes.Add(rex::HostRoutineAddress<&game::ReconstructBackwardMacroblock>(), [this](rex::PPCContext& ctx, uint8_t*) {
      Predicted(ctx.r3.u32);
      game::ReconstructBackwardMacroblock(ctx.r3.u32);
    });
    fakes.Add(rex::HostRoutineAddress<&game::ReconstructBidirectionalMacroblock>(),
              [this](rex::PPCContext& ctx, uint8_t*) {
                Predicted(ctx.r3.u32);
                game::ReconstructBidirectionalMacroblock(ctx.r3.u32);
              });
  }
  int afterSkips() const { return after_skips_; }
  int afterIntra() const { return after_intra_; }
  int intraInB() const { return intra_in_b_; }
  int skipsInP() const { return skips_in_p_; }

 private:
  static rex::GuestRef<game::DecoderInstance> At(uint32_t instance) { return rex::GuestRef<game::DecoderInstance>(instance); }
  void Skipped(uint32_t instance) {
    auto d = At(instance);
    if (d->streamInfo.pictureCodingType != 2) return;
    ++skips_in_p_;
    if (d->forward.predictorX != 0 || d->forward.predictorY != 0) skip_at_ = d->macroblockAddress;
  }
  void Intra(uint32_t instance) {
    auto d = At(instance);
    if (d->streamInfo.pictureCodingType != 3) return;
    ++intra_in_b_;
    intra_row_ = d->backward.predictorX != 0 || d->backward.predictorY != 0 ? int32_t(d->macroblockRow) : -1;
  }
  void Predicted(uint32_t instance) {
    auto d = At(instance);
    const uint32_t flags = d->macroblockTypeFlags;
    if (d->streamInfo.pictureCodingType == 2) {
      if (skip_at_ == d->macroblockAddress && (flags & 0x08) != 0) ++after_skips_;
      skip_at_ = -1;
    } else if (d->streamInfo.pictureCodingType == 3) {
      if (intra_row_ == d->macroblockRow && (flags & 0x04) != 0) ++after_intra_;
      intra_row_ = -1;
    }
  }

  int32_t skip_at_ = -1, intra_row_ = -1;
  int after_skips_ = 0, after_intra_ = 0, intra_in_b_ = 0, skips_in_p_ = 0;
};

class VideoEncoderTest : public videotest::VideoLayerTest {
 protected:
  static constexpr uint32_t kFrameArea = 0x49000000;

  void SetUp() override {
    VideoLayerTest::SetUp();
    instance_ = game::CreateDecoderInstance();
    ASSERT_NE(instance_, 0u);
  }

  // Decodes every picture in coding order, each into a frame of its own, the
  // references kept as the movie glue keeps them.
  vk8test::MpegPictureLoop DecodeAll(const std::string& stream, int width, int height, std::vector<int32_t>& keys,
                                     std::vector<int>& types) {
    const uint32_t stride = vk8test::MpegPictureLoop::FrameBytes(width, height);
    constexpr int kFrames = 64;
    Claim(kFrameArea, std::size_t(stride) * kFrames);
    auto& source = Source(std::vector<uint8_t>(stream.begin(), stream.end()));
    vk8test::MpegPictureLoop loop(instance_, source.address(), kFrameArea, stride, kFrames, kRequest, kInfo);
    Claim(kInfo, 128);
    auto d = Instance(instance_);
    while (loop.decoded() < kFrames && loop.Next()) {
      EXPECT_EQ(loop.errors(), 0) << "picture " << loop.decoded() - 1;
      keys.push_back(d->streamInfo.pictureKey);
      types.push_back(loop.type());
    }
    EXPECT_FALSE(source.misused());
    return loop;
  }

  // Every shown picture against libavcodec's decode of the same stream (its
  // floating-point transform): each displayed sample of all three planes
  // within 1 on I pictures and 2 on P and B pictures, each plane's mean
  // squared difference at most 0.02 and 0.06.
  void ExpectLibavcodecPictures(const std::string& stream, int width, int height) {
    std::vector<int32_t> keys;
    std::vector<int> types;
    const vk8test::MpegPictureLoop loop = DecodeAll(stream, width, height, keys, types);
    std::string problem;
    const std::vector<vk8test::DecodedPicture> reference = vk8test::DecodeWithLibavcodec(stream, problem);
    ASSERT_EQ(problem, "");
    const std::vector<int> shown = loop.ShownFrames();
    ASSERT_EQ(shown.size(), reference.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const vk8test::DecodedPicture& r = reference[i];
      const int frame = shown[i];
      const bool intra = types[std::size_t(frame)] == 1;
      ASSERT_EQ(r.type, types[std::size_t(frame)]) << "picture " << i;
      for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? width : (width + 1) / 2, h = plane == 0 ? height : (height + 1) / 2;
        const std::vector<uint8_t>& samples = plane == 0 ? r.y : plane == 1 ? r.u : r.v;
        int worst = 0;
        double squares = 0;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const int diff = std::abs(int(loop.Sample(frame, plane, x, y)) - int(samples[std::size_t(y * w + x)]));
            worst = std::max(worst, diff);
            squares += diff * diff;
          }
        }
        EXPECT_LE(worst, intra ? 1 : 2) << "picture " << i << " (type " << r.type << ") plane " << plane;
        EXPECT_LE(squares / (w * h), intra ? 0.02 : 0.06) << "picture " << i << " plane " << plane;
      }
    }
  }

  uint32_t instance_ = 0;
};

TEST_F(VideoEncoderTest, DefaultMatricesStreamMatchesTheEncoderAndItsDecode) {
  constexpr int kWidth = 352, kHeight = 240;
  EncodeOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.frames = 7;
  o.gop = 7;
  const std::string stream = Encode(o);
  std::vector<int32_t> keys;
  std::vector<int> types;
  DecodeAll(stream, kWidth, kHeight, keys, types);
  auto d = Instance(instance_);
  EXPECT_EQ(int32_t(d->streamInfo.width), kWidth);
  EXPECT_EQ(int32_t(d->streamInfo.height), kHeight);
  EXPECT_EQ(int32_t(d->streamInfo.macroblocksPerRow), 22);
  EXPECT_EQ(int32_t(d->lastMacroblockAddress), 329);
  EXPECT_EQ(int32_t(d->streamInfo.pictureRate), 3);  // 25 pictures/s
  EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 3, 2, 3, 3}));
  EXPECT_EQ(keys, (std::vector<int32_t>{0x10000, 0x20000, 0x10001, 0x10002, 0x30000, 0x20001, 0x20002}));
  const uint32_t defaults = ReadBE<uint32_t>(game::DefaultIntraWeightsRef);
  for (uint32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(float(d->intraMatrix[i]), ReadBE<float>(defaults + 4 * i));
    EXPECT_EQ(float(d->nonIntraMatrix[i]), 1.0f);
  }
  ExpectLibavcodecPictures(stream, kWidth, kHeight);
}

TEST_F(VideoEncoderTest, CustomMatricesReachTheInstanceInSlotOrder) {
  constexpr int kWidth = 33, kHeight = 17;
  uint16_t intra[64], inter[64];
  for (int i = 0; i < 64; ++i) {
    intra[i] = uint16_t(i == 0 ? 8 : 10 + i);
    inter[i] = uint16_t(12 + (i * 7) % 40);
  }
  EncodeOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.frames = 3;
  o.intra = intra;
  o.inter = inter;
  const std::string stream = Encode(o);
  std::vector<int32_t> keys;
  std::vector<int> types;
  DecodeAll(stream, kWidth, kHeight, keys, types);
  auto d = Instance(instance_);
  EXPECT_EQ(int32_t(d->streamInfo.macroblocksPerRow), 3);
  EXPECT_EQ(int32_t(d->streamInfo.macroblockRows), 2);
  for (uint32_t raster = 0; raster < 64; ++raster) {
    const uint32_t slot = ReadBE<uint8_t>(game::SlotOfRaster + raster);
    EXPECT_EQ(float(d->intraMatrix[slot]), float(intra[raster]) / 16.0f) << raster;
    EXPECT_EQ(float(d->nonIntraMatrix[slot]), float(inter[raster]) / 16.0f) << raster;
  }
  ExpectLibavcodecPictures(stream, kWidth, kHeight);
}

TEST_F(VideoEncoderTest, CustomMatricesAndHalfSampleMotionAt200By120MatchItsDecode) {
  constexpr int kWidth = 200, kHeight = 120;  // 13 x 8 macroblocks, the last column partly shown
  uint16_t intra[64], inter[64];
  for (int i = 0; i < 64; ++i) {
    intra[i] = uint16_t(i == 0 ? 8 : 9 + (i * 5) % 37);
    inter[i] = uint16_t(14 + (i * 11) % 29);
  }
  EncodeOptions o = StillAndSlidingTexture(kWidth, kHeight, 13, 5);
  o.intra = intra;
  o.inter = inter;
  ExpectLibavcodecPictures(Encode(o), kWidth, kHeight);
}

// Still texture between sliding bands: P pictures skip the still
// macroblocks, and the macroblock after each run decodes its vector from a
// forward predictor started again at zero.
TEST_F(VideoEncoderTest, SkippedRunsInPPicturesStartTheForwardPredictorAgain) {
  const std::string stream = Encode(StillAndSlidingTexture(160, 96, 13, 8));
  PredictorResets resets(fakes_);
  ExpectLibavcodecPictures(stream, 160, 96);
  EXPECT_GE(resets.afterSkips(), 20);
}

// libavcodec's encoder codes no intra macroblock in a B picture, so the B
// picture is written here, between references of sliding texture that the
// encoder made (an I and a P picture): in every row backward, forward and
// bidirectional macroblocks with vectors of half samples around intra
// macroblocks, each vector coded as its difference to the predictor of the
// standard (zero at the slice start and after an intra macroblock).
std::string WithIntraInBPicture(std::string references, int width, int height) {
  references.resize(references.size() - 4);  // the sequence end
  vk8test::VideoStreamWriter s;
  s.Picture(1, 3, false, 1, false, 1);
  const int columns = (width + 15) / 16, rows = (height + 15) / 16;
  // Per column: 1 intra, 2 forward, 4 backward, 6 both.
  constexpr int kKinds[] = {4, 1, 4, 2, 1, 2, 6, 1, 6, 4};
  for (int row = 0; row < rows; ++row) {
    s.Slice(uint32_t(row + 1), 8);
    int forward[2] = {0, 0}, backward[2] = {0, 0};
    for (int column = 0; column < columns; ++column) {
      const int kind = kKinds[column % 10];
      s.Code("1");  // increment 1
      if (kind == 1) {
        s.Value(vk8test::kMpegBidirectionalTypeCodes, 0x01);
        s.IntraDcBlocks(20 + 3 * column, -10, 6);
        forward[0] = forward[1] = backward[0] = backward[1] = 0;
        continue;
      }
      s.Value(vk8test::kMpegBidirectionalTypeCodes, (kind & 2 ? 0x08 : 0) | (kind & 4 ? 0x04 : 0));
      // Vectors that keep every block inside the reference pictures.
      const int h = column < columns / 2 ? 5 : -5, v = row < rows / 2 ? 3 : -3;
      if (kind & 2) {
        s.Motion(-h + 2 - forward[0], v + 1 - forward[1]);
        forward[0] = -h + 2, forward[1] = v + 1;
      }
      if (kind & 4) {
        s.Motion(h - backward[0], v - backward[1]);
        backward[0] = h, backward[1] = v;
      }
    }
  }
  s.SequenceEnd();
  references.append(s.bytes().begin(), s.bytes().end());
  return references;
}

TEST_F(VideoEncoderTest, IntraMacroblocksInBPicturesStartBothPredictorsAgain) {
  EncodeOptions o = StillAndSlidingTexture(160, 96, 2, 4);
  o.b_frames = 0;
  const std::string stream = WithIntraInBPicture(Encode(o), o.width, o.height);
  PredictorResets resets(fakes_);
  ExpectLibavcodecPictures(stream, o.width, o.height);
  EXPECT_EQ(resets.intraInB(), 3 * 6);
  EXPECT_GE(resets.afterIntra(), 12);
}

}  // namespace

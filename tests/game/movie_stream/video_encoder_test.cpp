// Streams of libavcodec's mpeg1video encoder through our header parser and
// decoder: the stream information and matrices as the encoder had them, the
// picture keys of its coding order, and every picture's samples against
// libavcodec's own decode of the same stream within the inverse-transform
// tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include "video_test.h"

namespace {

struct Encoded {
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> reference;  // libavcodec's decode, display order, Y only
};

// A gradient with a square that moves 3 samples right and 2 down per frame.
uint8_t Sample(int frame, int x, int y, int plane) {
  if (plane != 0) return uint8_t(128 + ((x * 3 + y * 2 + frame * 5) % 40) - 20);
  const bool square = x >= 4 + 3 * frame && x < 20 + 3 * frame && y >= 3 + 2 * frame && y < 15 + 2 * frame;
  return square ? 230 : uint8_t((x * 2 + y * 3) % 200 + 20);
}

Encoded Encode(int width, int height, int frames, const uint16_t* intra, const uint16_t* inter) {
  Encoded out;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 7;
  c->max_b_frames = 2;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * 3;
  if (intra != nullptr) {
    c->intra_matrix = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    for (int i = 0; i < 64; ++i) c->intra_matrix[i] = intra[i];
  }
  if (inter != nullptr) {
    c->inter_matrix = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    for (int i = 0; i < 64; ++i) c->inter_matrix[i] = inter[i];
  }
  EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
  AVFrame* f = av_frame_alloc();
  f->format = c->pix_fmt;
  f->width = width;
  f->height = height;
  av_frame_get_buffer(f, 0);
  AVPacket* p = av_packet_alloc();
  std::vector<std::vector<uint8_t>> packets;
  auto drain = [&] {
    while (avcodec_receive_packet(c, p) == 0) {
      packets.emplace_back(p->data, p->data + p->size);
      av_packet_unref(p);
    }
  };
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(f);
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane == 0 ? width : (width + 1) / 2, h = plane == 0 ? height : (height + 1) / 2;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f->data[plane][y * f->linesize[plane] + x] = Sample(i, x, y, plane);
      }
    }
    f->pts = i;
    avcodec_send_frame(c, f);
    drain();
  }
  avcodec_send_frame(c, nullptr);
  drain();
  av_packet_free(&p);
  av_frame_free(&f);
  avcodec_free_context(&c);

  const AVCodec* dcodec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecContext* d = avcodec_alloc_context3(dcodec);
  EXPECT_EQ(avcodec_open2(d, dcodec, nullptr), 0);
  AVPacket* dp = av_packet_alloc();
  AVFrame* df = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(d, df) == 0) {
      std::vector<uint8_t> y(size_t(width * height));
      for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) y[size_t(r * width + x)] = df->data[0][r * df->linesize[0] + x];
      }
      out.reference.push_back(std::move(y));
    }
  };
  for (const auto& packet : packets) {
    out.stream.insert(out.stream.end(), packet.begin(), packet.end());
    av_new_packet(dp, int(packet.size()));
    std::copy(packet.begin(), packet.end(), dp->data);
    avcodec_send_packet(d, dp);
    av_packet_unref(dp);
    take();
  }
  avcodec_send_packet(d, nullptr);
  take();
  av_frame_free(&df);
  av_packet_free(&dp);
  avcodec_free_context(&d);
  // The stream ends with a sequence end code.
  const size_t n = out.stream.size();
  if (n < 4 || out.stream[n - 4] != 0 || out.stream[n - 3] != 0 || out.stream[n - 2] != 1 ||
      out.stream[n - 1] != 0xB7) {
    for (uint8_t b : {0, 0, 1, 0xB7}) out.stream.push_back(b);
  }
  return out;
}

class VideoEncoderTest : public videotest::VideoLayerTest {
 protected:
  static constexpr uint32_t kFrameArea = 0x49000000;
  static constexpr uint32_t kFrameStride = 0x40000;

  void SetUp() override {
    VideoLayerTest::SetUp();
    instance_ = game::CreateDecoderInstance();
    ASSERT_NE(instance_, 0u);
  }

  game::PlaneRecord Planes(int frame) {
    const uint32_t base = kFrameArea + kFrameStride * uint32_t(frame);
    game::PlaneRecord p{};
    p.y = base;
    p.cb = base + uint32_t(luma_pitch_) * uint32_t(h16_);
    p.cr = p.cb + uint32_t(chroma_pitch_) * uint32_t(h16_ / 2);
    p.lumaPitch = int16_t(luma_pitch_);
    p.chromaPitch = int16_t(chroma_pitch_);
    return p;
  }

  // Decodes every picture in coding order, keeping the references as the
  // movie glue does; returns the decoded frame of each display position.
  std::vector<int> DecodeAll(const std::vector<uint8_t>& stream, int width, int height, std::vector<int32_t>& keys,
                             std::vector<int>& types) {
    const int w16 = (width + 15) & ~15;
    h16_ = (height + 15) & ~15;
    luma_pitch_ = (w16 + 127) & ~127;
    chroma_pitch_ = (w16 / 2 + 127) & ~127;
    Claim(kFrameArea, kFrameStride * 16);
    auto& source = Source(stream);
    const uint32_t src = source.address();
    auto d = Instance(instance_);
    int older = 0, newer = 0, next = 0;
    std::vector<int> display(16, -1);
    while (game::ParseVideoHeaders(instance_, src) == 0) {
      const int type = d->streamInfo.pictureCodingType;
      const int frame = next++;
      auto r = Record<game::DecodeRequest>(kRequest);
      if (type != 3) {
        older = newer;
        newer = frame;
        r->forwardPlanes = Planes(older);
        r->currentPlanes = Planes(frame);
      } else {
        r->forwardPlanes = Planes(older);
        r->currentPlanes = Planes(newer);
      }
      r->callerPlanes = Planes(frame);
      r->frameBase = Planes(frame).y;
      r->infoOut = kInfo;
      Claim(kInfo, 128);
      EXPECT_EQ(game::DecodeVideoPicture(instance_, src, kRequest), 0);
      EXPECT_EQ(ReadBE<int32_t>(kRequest + 56), 0) << "picture " << frame;
      keys.push_back(d->streamInfo.pictureKey);
      types.push_back(type);
      const int t = d->streamInfo.temporalReference;
      if (t >= 0 && t < 16) display[size_t(t)] = frame;
    }
    EXPECT_FALSE(source.misused());
    return display;
  }

  uint8_t Luma(int frame, int x, int y) {
    return ReadBE<uint8_t>(Planes(frame).y + uint32_t(y * luma_pitch_ + x));
  }

  uint32_t instance_ = 0;
  int h16_ = 0, luma_pitch_ = 0, chroma_pitch_ = 0;
};

TEST_F(VideoEncoderTest, DefaultMatricesStreamMatchesTheEncoderAndItsDecode) {
  constexpr int kWidth = 352, kHeight = 240, kFrames = 7;
  const Encoded e = Encode(kWidth, kHeight, kFrames, nullptr, nullptr);
  ASSERT_EQ(e.reference.size(), size_t(kFrames));
  std::vector<int32_t> keys;
  std::vector<int> types;
  const std::vector<int> display = DecodeAll(e.stream, kWidth, kHeight, keys, types);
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
  for (int shown = 0; shown < kFrames; ++shown) {
    const int frame = display[size_t(shown)];
    ASSERT_GE(frame, 0) << shown;
    long total = 0;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int diff = std::abs(int(Luma(frame, x, y)) - int(e.reference[size_t(shown)][size_t(y * kWidth + x)]));
        total += diff;
        worst = std::max(worst, diff);
      }
    }
    // Our single-precision inverse DCT against libavcodec's integer one.
    EXPECT_LE(worst, 2) << "picture " << shown;
    EXPECT_LT(double(total) / (kWidth * kHeight), 0.05) << "picture " << shown;
  }
}

TEST_F(VideoEncoderTest, CustomMatricesReachTheInstanceInSlotOrder) {
  constexpr int kWidth = 33, kHeight = 17;
  uint16_t intra[64], inter[64];
  for (int i = 0; i < 64; ++i) {
    intra[i] = uint16_t(i == 0 ? 8 : 10 + i);
    inter[i] = uint16_t(12 + (i * 7) % 40);
  }
  const Encoded e = Encode(kWidth, kHeight, 3, intra, inter);
  std::vector<int32_t> keys;
  std::vector<int> types;
  DecodeAll(e.stream, kWidth, kHeight, keys, types);
  auto d = Instance(instance_);
  EXPECT_EQ(int32_t(d->streamInfo.macroblocksPerRow), 3);
  EXPECT_EQ(int32_t(d->streamInfo.macroblockRows), 2);
  for (uint32_t raster = 0; raster < 64; ++raster) {
    const uint32_t slot = ReadBE<uint8_t>(game::SlotOfRaster + raster);
    EXPECT_EQ(float(d->intraMatrix[slot]), float(intra[raster]) / 16.0f) << raster;
    EXPECT_EQ(float(d->nonIntraMatrix[slot]), float(inter[raster]) / 16.0f) << raster;
  }
}

}  // namespace

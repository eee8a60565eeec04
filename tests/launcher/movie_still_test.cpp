// The movie stills: libavcodec streams multiplexed by libavformat, whose
// requested pictures come back as the first pictures of the groups after
// them (compared with libavcodec's decode after the colour conversion), a
// stream without a sequence header, a picture past the last group, the
// intra DC precision under the encoder's mark, and the byte buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "movie_still.h"
#include "mpeg_bits.h"
#include "mpeg_streams.h"

namespace {

// A file holding the bytes, read from its start.
struct TempFile {
  explicit TempFile(const std::string& bytes) : f(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
  }
  ~TempFile() { std::fclose(f); }
  FILE* f;
};

using vk8test::PackVideo;

// Blue, green and red of a Y'CbCr sample, full-range BT.601.
void Convert(double y, double cb, double cr, double out[3]) {
  const double d = cb - 128, e = cr - 128;
  out[0] = std::clamp(y + 1.772 * d, 0.0, 255.0);
  out[1] = std::clamp(y - 0.344136 * d - 0.714136 * e, 0.0, 255.0);
  out[2] = std::clamp(y + 1.402 * e, 0.0, 255.0);
}

// The largest difference of any channel between the still and libavcodec's
// picture converted.
int WorstChannel(const MovieStill& still, const vk8test::DecodedPicture& p) {
  int worst = 0;
  for (int row = 0; row < p.height; ++row)
    for (int col = 0; col < p.width; ++col) {
      const size_t c = static_cast<size_t>(row / 2) * (p.width / 2) + static_cast<size_t>(col / 2);
      double want[3];
      Convert(p.y[static_cast<size_t>(row) * p.width + col], p.u[c], p.v[c], want);
      const uint8_t* got = still.pixels + (static_cast<size_t>(row) * still.width + col) * 4;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, static_cast<int>(std::lround(std::abs(got[k] - want[k]))));
      if (got[3] != 255) return 1000;
    }
  return worst;
}

struct Stream {
  std::string system;
  std::vector<vk8test::DecodedPicture> pictures;
};

Stream Encode(int width, int height, int pictures) {
  vk8test::MpegStreamOptions o;
  o.width = width;
  o.height = height;
  o.pictures = pictures;
  o.gop_size = 15;
  o.bit_rate = width * height * 20;
  vk8test::MpegStreams s = vk8test::MakeSystemStream(o);
  Stream out;
  out.system = s.system;
  std::string problem;
  if (!s.system.empty()) out.pictures = vk8test::DecodeWithLibavcodec(s.video, problem);
  return out;
}

TEST(MovieStills, RequestedPicturesGiveTheFirstPicturesOfTheGroupsAfterThem) {
  const Stream s = Encode(64, 48, 1380);
  ASSERT_FALSE(s.system.empty());
  ASSERT_EQ(s.pictures.size(), 1380u);
  // Groups every 15 pictures: the ones after 352 and 1352 pictures begin
  // with the I pictures shown 360th and 1365th; 2000 lies past the end.
  ASSERT_EQ(s.pictures[360].type, 1);
  ASSERT_EQ(s.pictures[1365].type, 1);
  TempFile file(s.system);
  const int32_t numbers[3] = {352, 1352, 2000};
  MovieStill stills[3];
  EXPECT_EQ(vk8_movie_stills(file.f, numbers, 3, stills), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(stills[i].pixels, nullptr);
    EXPECT_EQ(stills[i].width, 64);
    EXPECT_EQ(stills[i].height, 48);
  }
  EXPECT_LE(WorstChannel(stills[0], s.pictures[360]), 3);
  EXPECT_LE(WorstChannel(stills[1], s.pictures[1365]), 3);
  EXPECT_GT(WorstChannel(stills[0], s.pictures[345]), 3) << "not the group before";
  EXPECT_EQ(stills[2].pixels, nullptr) << "past the last group: cleared";
  EXPECT_EQ(stills[2].width, 0);
  EXPECT_NE(std::ftell(file.f), -1) << "the file stays open";
  for (MovieStill& still : stills) vk8_movie_free(&still);
  EXPECT_EQ(stills[0].pixels, nullptr);
  EXPECT_EQ(stills[0].width, 0);
}

TEST(MovieStills, AHighDefinitionStill) {
  const Stream s = Encode(1280, 720, 20);
  ASSERT_EQ(s.pictures.size(), 20u);
  ASSERT_EQ(s.pictures[15].type, 1);
  TempFile file(s.system);
  const int32_t numbers[1] = {1};
  MovieStill still;
  EXPECT_EQ(vk8_movie_stills(file.f, numbers, 1, &still), 1);
  ASSERT_NE(still.pixels, nullptr);
  EXPECT_EQ(still.width, 1280);
  EXPECT_EQ(still.height, 720);
  EXPECT_LE(WorstChannel(still, s.pictures[15]), 3);
  vk8_movie_free(&still);
}

TEST(MovieStills, NothingWithoutASequenceHeaderOrAFile) {
  // A video with every sequence header's code turned into another.
  vk8test::MpegStreams raw = vk8test::MakeSystemStream([] {
    vk8test::MpegStreamOptions o;
    o.pictures = 40;
    o.gop_size = 15;
    return o;
  }());
  std::vector<uint8_t> video(raw.video.begin(), raw.video.end());
  int replaced = 0;
  for (size_t i = 0; i + 3 < video.size(); ++i)
    if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0xB3) {
      video[i + 3] = 0xB4;
      ++replaced;
    }
  ASSERT_GT(replaced, 0);
  const int32_t numbers[1] = {0};
  MovieStill still{1, 1, nullptr};
  {
    TempFile file(PackVideo(std::vector<uint8_t>(raw.video.begin(), raw.video.end())));
    EXPECT_EQ(vk8_movie_stills(file.f, numbers, 1, &still), 1) << "our own packing of the same video";
    vk8_movie_free(&still);
  }
  TempFile file(PackVideo(video));
  EXPECT_EQ(vk8_movie_stills(file.f, numbers, 1, &still), 0);
  EXPECT_EQ(still.pixels, nullptr);
  EXPECT_EQ(vk8_movie_stills(nullptr, numbers, 1, &still), 0);
  EXPECT_EQ(vk8_movie_stills(file.f, numbers, 0, &still), 0);
  vk8_movie_free(nullptr);
  vk8_movie_free(&still);
}

// One macroblock of flat colour, decoded with and without the encoder's
// mark in the user data before the group.
TEST(MovieStills, TheEncodersMarkGivesElevenBitIntraDc) {
  auto stream = [](bool mark) { return PackVideo(vk8test::OneMacroblockIntraStream(mark)); };
  auto colour = [](const std::string& bytes, uint8_t out[3]) {
    TempFile file(bytes);
    const int32_t numbers[1] = {0};
    MovieStill still;
    if (vk8_movie_stills(file.f, numbers, 1, &still) != 1) return false;
    bool flat = true;
    for (int i = 0; i < 256; ++i) flat = flat && std::memcmp(still.pixels + 4 * i, still.pixels, 4) == 0;
    std::memcpy(out, still.pixels, 3);
    vk8_movie_free(&still);
    return flat;
  };
  // MPEG-1: DC 128 + 20 (luma), 128 + 10 and 128 - 10 (chroma).
  uint8_t plain[3], marked[3];
  ASSERT_TRUE(colour(stream(false), plain));
  double want[3];
  Convert(148, 138, 118, want);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(plain[k], want[k], 1) << k;
  // Eleven bits: the predictor 1024 plus the differential, taken as is and
  // not times 8: 1044 / 8, 1034 / 8 and 1014 / 8.
  ASSERT_TRUE(colour(stream(true), marked));
  Convert(1044 / 8.0, 1034 / 8.0, 1014 / 8.0, want);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(marked[k], want[k], 1.5) << k;
}

// A group whose collection outgrows 8 MiB ends its still undecoded; the
// next group's still is decoded.
TEST(MovieStills, ACollectionPast8MiBEndsItsStillUndecoded) {
  std::vector<uint8_t> video = vk8test::OneMacroblockIntraStream(false);
  video.resize(video.size() - 4);  // without its sequence end
  // Bytes without a zero after the first picture's slice: the collection
  // runs on past 8 MiB before the next group.
  video.insert(video.end(), launcher::kMaxStillBytes + 4096, 0xFF);
  std::vector<uint8_t> second = vk8test::OneMacroblockIntraStream(false);
  video.insert(video.end(), second.begin(), second.end());
  TempFile file(PackVideo(video));
  const int32_t numbers[2] = {0, 1};
  MovieStill stills[2];
  EXPECT_EQ(vk8_movie_stills(file.f, numbers, 2, stills), 1);
  EXPECT_EQ(stills[0].pixels, nullptr) << "the collection past 8 MiB";
  ASSERT_NE(stills[1].pixels, nullptr);
  EXPECT_EQ(stills[1].width, 16);
  vk8_movie_free(&stills[0]);
  vk8_movie_free(&stills[1]);
}

TEST(MovieStills, TheByteBufferGrowsByDoubling) {
  launcher::ByteBuffer b;
  const std::vector<uint8_t> chunk(700000, 7);
  ASSERT_EQ(launcher::BytesAppend(&b, chunk.data(), chunk.size()), 1);
  EXPECT_EQ(b.capacity, size_t{1} << 20);
  EXPECT_EQ(b.size, 700000u);
  ASSERT_EQ(launcher::BytesAppend(&b, chunk.data(), chunk.size()), 1);
  EXPECT_EQ(b.capacity, size_t{2} << 20);
  const std::vector<uint8_t> big(5u << 20, 9);
  ASSERT_EQ(launcher::BytesAppend(&b, big.data(), big.size()), 1);
  EXPECT_EQ(b.capacity, size_t{8} << 20) << "doubled until it fits";
  EXPECT_EQ(b.size, 1400000u + (5u << 20));
  EXPECT_EQ(b.data[699999], 7);
  EXPECT_EQ(b.data[1400000], 9);
  EXPECT_EQ(launcher::BytesAppend(&b, big.data(), SIZE_MAX - 10), 0) << "too much: unchanged";
  EXPECT_EQ(b.size, 1400000u + (5u << 20));
  std::free(b.data);
}

}  // namespace

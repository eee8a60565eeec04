// Pictures in coding order, their keys from the picture-header parser, go
// through the frame pool as the decode step and the frame fetch use it and
// come out in presentation order.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_layer.h"
#include "video_test.h"

namespace {

using vk8test::VideoStreamWriter;

constexpr uint32_t kHandle = 0x47000000;
constexpr uint32_t kPool = 0x47010000;

class FrameOrderTest : public videotest::VideoLayerTest {
 protected:
  void SetUp() override {
    VideoLayerTest::SetUp();
    Claim(game::kMovieStreamDataBlock, game::kOwnDataBlockSize);
    Claim(kHandle, game::kStreamHandleSize);
    Claim(kPool, sizeof(game::VideoDecodeContext));
    game::StreamAt(kHandle).streamState = 1;
    game::StageOf(kHandle, game::kVideoStreamStage).instance = kPool;
    auto pool = Record<game::VideoDecodeContext>(kPool);
    pool->frameCount = 16;
    for (game::FrameRecord& f : pool->frames) f.sequenceId = -1;
    instance_ = game::CreateDecoderInstance();
    ASSERT_NE(instance_, 0u);
  }
  // Every frame the fetch can have now, shown and given back.
  void Fetch() {
    while (const uint32_t frame = game::SelectNextFrame(kHandle)) {
      const game::FrameRecord& f = *rex::GuestRef<game::FrameRecord>(frame);
      shown_.push_back(f.streamInfo.temporalReference);
      types_.push_back(f.streamInfo.pictureCodingType);
      game::ReleaseShownFrame(frame);
    }
  }
  uint32_t instance_ = 0;
  std::vector<int32_t> shown_, types_;
};

TEST_F(FrameOrderTest, CodingOrderComesOutInPresentationOrder) {
  VideoStreamWriter s;
  s.Sequence(32, 32);
  s.Group(true);
  // Coding order I P B B P B B with their temporal references.
  const uint32_t types[] = {1, 2, 3, 3, 2, 3, 3};
  const uint32_t temporal[] = {0, 3, 1, 2, 6, 4, 5};
  for (int i = 0; i < 7; ++i) {
    s.Picture(temporal[i], types[i]);
    s.Slice(1);
  }
  s.SequenceEnd();
  auto& source = Source(s.bytes());
  auto d = Instance(instance_);
  game::SetFramePoolBoundary(kHandle, 1);
  uint32_t older = 0, newer = 0;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(game::ParseVideoHeaders(instance_, source.address()), 0) << i;
    const uint32_t frame = game::AllocateFrameRecord(kHandle);
    ASSERT_NE(frame, 0u);
    game::FrameRecord& f = *rex::GuestRef<game::FrameRecord>(frame);
    std::memcpy(&f.streamInfo, &d->streamInfo, sizeof(game::VideoStreamInfo));
    f.sequenceId = -1;
    if (d->streamInfo.pictureCodingType != 3) {
      game::DropFrameReference(older);
      older = newer;
      newer = frame;
      game::MarkFrameReadyReferenced(frame);
    } else {
      game::MarkFrameReady(frame);
    }
    game::SetFramePoolBoundary(kHandle, 0);
    Fetch();
    // The picture's slice passed over, as the slice loop leaves it.
    ASSERT_EQ(game::SkipStreamBytes(source.address(), 1, 4), 4);
    game::SkipToNextStartCode(source.address());
  }
  EXPECT_EQ(game::ParseVideoHeaders(instance_, source.address()), -2) << "the sequence end";
  game::SetFramePoolEnded(kHandle);
  Fetch();
  EXPECT_EQ(shown_, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(types_, (std::vector<int32_t>{1, 3, 3, 2, 3, 3, 2}));
  // Only the two last anchors are still references: the first was dropped
  // when the third came.
  EXPECT_EQ(rex::GuestRef<game::FrameRecord>(older)->state, game::FrameShownReference);
  EXPECT_EQ(rex::GuestRef<game::FrameRecord>(newer)->state, game::FrameShownReference);
  EXPECT_EQ(game::CountReadyFrames(kHandle), -1);
}

}  // namespace

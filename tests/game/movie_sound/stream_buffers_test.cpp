// Ring and memory stream buffers: regions taken and put on both sides, the
// overhang mirror, returns, refused requests, the pools and the module lock.
#include "game/movie_sound/stream_buffers.h"

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie_sound/sound_player.h"
#include "guest_test.h"

namespace {

using game::DataSpan;

constexpr uint32_t kRingBase = 0x40200000;
constexpr uint32_t kSpan = 0x40100000;
constexpr int32_t kSize = 4096;
constexpr int32_t kOverhang = 36;

class StreamBufferTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMediaPlatformRoutines);
    vk8test::InstallRoutines(&game::RegisterStreamBufferRoutines);
    Claim(game::kMediaPlatformDataBlock, game::kOwnDataBlockSize);
    Claim(game::kStreamBufferDataBlock, game::kOwnDataBlockSize);
    Claim(kRingBase, 0x10000);
    Claim(kSpan, 0x100);
    game::WriteMediaPlatformData();
    game::WriteStreamBufferData();
    game::InitRingStreamBuffers();
    game::InitMemoryStreamBuffers();
    // The error callback records (argument, code).
    callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.emplace_back(ctx.r3.u32, int32_t(ctx.r4.u32));
    });
  }
  void TearDown() override {
    game::FinalizeMemoryStreamBuffers();
    game::FinalizeRingStreamBuffers();
    GuestMemoryTest::TearDown();
  }

  uint32_t Ring(int32_t size = kSize, int32_t overhang = kOverhang) {
    const uint32_t ring = game::CreateRingStreamBuffer(kRingBase, size, overhang);
    game::RingSetErrorCallback(ring, callback_, 0x1234);
    return ring;
  }
  game::RingStreamBuffer& R(uint32_t ring) { return *rex::GuestRef<game::RingStreamBuffer>(ring); }
  DataSpan Take(uint32_t buffer, int32_t side, int32_t wanted) {
    game::TakeRegion(buffer, side, wanted, kSpan);
    return *rex::GuestRef<DataSpan>(kSpan);
  }
  void Put(uint32_t buffer, int32_t side, DataSpan span) {
    *rex::GuestRef<DataSpan>(kSpan) = span;
    game::PutRegion(buffer, side, kSpan);
  }
  void Return(uint32_t buffer, int32_t side, DataSpan span) {
    *rex::GuestRef<DataSpan>(kSpan) = span;
    game::ReturnRegion(buffer, side, kSpan);
  }
  static DataSpan SpanOf(uint32_t address, int32_t length) {
    DataSpan span;
    span.address = address;
    span.length = length;
    return span;
  }
  // Produces and consumes n bytes, leaving the ring empty with both
  // positions at n.
  void Cycle(uint32_t ring, int32_t n) {
    Put(ring, 1, Take(ring, 0, n));
    Put(ring, 0, Take(ring, 1, n));
  }

  uint32_t callback_ = 0;
  std::vector<std::pair<uint32_t, int32_t>> calls_;
  vk8test::LogCapture log_;
};

TEST_F(StreamBufferTest, ProducerAndConsumerMoveRegionsBetweenTheSides) {
  const uint32_t ring = Ring();
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize);
  EXPECT_EQ(game::GetAvailable(ring, 1), 0);
  const DataSpan free_region = Take(ring, 0, 1000);
  EXPECT_EQ(uint32_t(free_region.address), kRingBase);
  EXPECT_EQ(int32_t(free_region.length), 1000);
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize - 1000);
  EXPECT_EQ(game::GetAvailable(ring, 1), 0) << "taken space is nobody's until it is put";
  Put(ring, 1, free_region);
  EXPECT_EQ(game::GetAvailable(ring, 1), 1000);
  // Wanting more than the side holds yields what it holds.
  const DataSpan data = Take(ring, 1, 5000);
  EXPECT_EQ(uint32_t(data.address), kRingBase);
  EXPECT_EQ(int32_t(data.length), 1000);
  // An empty side yields a span of length 0 at its position.
  const DataSpan none = Take(ring, 1, 10);
  EXPECT_EQ(uint32_t(none.address), kRingBase + 1000);
  EXPECT_EQ(int32_t(none.length), 0);
  Put(ring, 0, data);
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 1, 1), 1000u);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 1), 1000u);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 0), 1000u);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 1, 0), 1000u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StreamBufferTest, ARegionAcrossTheEndIsCarriedToTheRingStart) {
  const uint32_t ring = Ring();
  Cycle(ring, 4090);
  const DataSpan region = Take(ring, 0, 36);
  EXPECT_EQ(uint32_t(region.address), kRingBase + 4090);
  EXPECT_EQ(int32_t(region.length), 36) << "the overhang gives the region in one piece";
  EXPECT_EQ(int32_t(R(ring).freePosition), 30);
  std::vector<uint8_t> bytes(36);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xA0 + i);
  WriteBytes(region.address, bytes.data(), bytes.size());
  Put(ring, 1, region);
  // The 30 bytes written into the overhang now also lie at the ring's start.
  EXPECT_EQ(std::memcmp(rex::GuestToHost(kRingBase), bytes.data() + 6, 30), 0);
  EXPECT_EQ(game::GetAvailable(ring, 1), 36);
}

TEST_F(StreamBufferTest, DataNearTheStartIsMirroredIntoTheOverhang) {
  const uint32_t ring = Ring();
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i + 1);
  WriteBytes(kRingBase + 10, bytes.data(), bytes.size());
  Put(ring, 1, SpanOf(kRingBase + 10, 100));
  EXPECT_EQ(std::memcmp(rex::GuestToHost(kRingBase + kSize + 10), bytes.data(), 26), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kRingBase + kSize + 36), 0) << "the mirror ends with the overhang";
  EXPECT_EQ(ReadBE<uint8_t>(kRingBase), 0) << "nothing reached past the end";
}

TEST_F(StreamBufferTest, OnlyTheLastTakenRegionGoesBack) {
  const uint32_t ring = Ring();
  const DataSpan older = Take(ring, 0, 100);
  const DataSpan last = Take(ring, 0, 200);
  Return(ring, 0, last);
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize - 100);
  EXPECT_EQ(int32_t(R(ring).freePosition), 100);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 0), 100u);
  EXPECT_TRUE(calls_.empty());
  const DataSpan again = Take(ring, 0, 50);
  Return(ring, 0, older);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], std::make_pair(0x1234u, -3));
  EXPECT_EQ(int32_t(R(ring).freePosition), 150) << "a stale return moves nothing";
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize - 150);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 0), 50u) << "only the taken total drops";
  EXPECT_EQ(uint32_t(again.address), kRingBase + 100);
}

TEST_F(StreamBufferTest, ASideTheBufferLacksIsRefused) {
  const uint32_t ring = Ring();
  *rex::GuestRef<DataSpan>(kSpan) = SpanOf(kRingBase, 10);
  game::TakeRegion(ring, 2, 10, kSpan);
  EXPECT_EQ(uint32_t(rex::GuestRef<DataSpan>(kSpan)->address), 0u);
  EXPECT_EQ(int32_t(rex::GuestRef<DataSpan>(kSpan)->length), 0);
  Put(ring, 2, SpanOf(kRingBase, 10));
  EXPECT_EQ(int32_t(rex::GuestRef<DataSpan>(kSpan)->length), 0);
  EXPECT_EQ(game::GetAvailable(ring, 2), 0);
  EXPECT_EQ(calls_.size(), 3u);
  for (const auto& call : calls_) EXPECT_EQ(call.second, -3);
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize);
}

TEST_F(StreamBufferTest, ARingOfSizeZeroReportsAndChangesNothing) {
  const uint32_t ring = Ring(0, 0);
  *rex::GuestRef<DataSpan>(kSpan) = SpanOf(0x1111, 7);
  game::TakeRegion(ring, 1, 10, kSpan);
  EXPECT_EQ(uint32_t(rex::GuestRef<DataSpan>(kSpan)->address), 0x1111u) << "the span is left untouched";
  game::ReturnRegion(ring, 1, kSpan);
  EXPECT_EQ(int32_t(R(ring).dataCount), 0);
  EXPECT_TRUE(log_.Contains("ring take region: ring of size 0"));
  EXPECT_TRUE(log_.Contains("ring return region: ring of size 0"));
}

TEST_F(StreamBufferTest, PoolsRunOutAndDestroyFreesARecord) {
  std::vector<uint32_t> rings;
  for (uint32_t i = 0; i < game::kRingStreamBufferCount; ++i) {
    rings.push_back(game::CreateRingStreamBuffer(kRingBase, 64, 0));
    ASSERT_NE(rings.back(), 0u);
  }
  EXPECT_EQ(game::CreateRingStreamBuffer(kRingBase, 64, 0), 0u) << "the 385th";
  game::DestroyStreamBuffer(rings[7]);
  EXPECT_EQ(game::CreateRingStreamBuffer(kRingBase, 64, 0), rings[7]);
  for (uint32_t i = 0; i < game::kMemoryStreamBufferCount; ++i) {
    ASSERT_NE(game::CreateMemoryStreamBuffer(kRingBase, 64), 0u);
  }
  EXPECT_EQ(game::CreateMemoryStreamBuffer(kRingBase, 64), 0u) << "the 49th";
  // An operation on a freed record reports it.
  game::DestroyStreamBuffer(rings[0]);
  EXPECT_EQ(game::RingGetAvailable(rings[0], 1), 0);
  EXPECT_TRUE(log_.Contains("ring get available: buffer not in use"));
}

TEST_F(StreamBufferTest, AMemoryBufferIsReadOnceInOrder) {
  const uint32_t block = game::CreateMemoryStreamBuffer(kRingBase, 300);
  game::MemorySetErrorCallback(block, callback_, 7);
  EXPECT_EQ(game::GetStreamBufferName(block), game::kMemoryStreamBufferName);
  EXPECT_EQ(game::GetAvailable(block, 1), 300);
  EXPECT_EQ(game::GetAvailable(block, 0), 0);
  const DataSpan first = Take(block, 1, 120);
  const DataSpan second = Take(block, 1, 500);
  EXPECT_EQ(uint32_t(first.address), kRingBase);
  EXPECT_EQ(uint32_t(second.address), kRingBase + 120);
  EXPECT_EQ(int32_t(second.length), 180);
  const DataSpan free_side = Take(block, 0, 10);
  EXPECT_EQ(int32_t(free_side.length), 0);
  Put(block, 0, second);  // accepted and ignored
  EXPECT_EQ(game::GetAvailable(block, 1), 0);
  Return(block, 1, second);
  EXPECT_EQ(game::GetAvailable(block, 1), 180);
  EXPECT_TRUE(calls_.empty());
  Return(block, 1, SpanOf(kRingBase, 20));  // not where the position went back to
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], std::make_pair(7u, -3));
  EXPECT_EQ(game::GetMemoryBufferSize(block), 300);
  game::ResetStreamBuffer(block);
  EXPECT_EQ(game::GetAvailable(block, 1), 300);
}

TEST_F(StreamBufferTest, TheModuleLockLivesWhileAModuleDoes) {
  auto modules = game::BufferModules();
  EXPECT_EQ(int32_t(modules->lock.references), 2);
  EXPECT_NE(uint32_t(modules->lock.handle), 0u);
  game::InitRingStreamBuffers();
  const uint32_t ring = Ring();
  game::FinalizeRingStreamBuffers();
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize) << "a second user keeps the pool";
  game::FinalizeRingStreamBuffers();
  EXPECT_EQ(game::RingGetAvailable(ring, 0), 0) << "the last user cleared the pool";
  EXPECT_NE(uint32_t(modules->lock.handle), 0u) << "the memory module still holds the lock";
  game::FinalizeMemoryStreamBuffers();
  EXPECT_EQ(uint32_t(modules->lock.handle), 0u);
  // TearDown's finalisation balances these.
  game::InitRingStreamBuffers();
  game::InitMemoryStreamBuffers();
}

// A producer and a consumer on two threads: every byte arrives once, in
// order (the module lock makes each operation whole).
TEST_F(StreamBufferTest, AProducerAndAConsumerOnTwoThreadsKeepTheOrder) {
  const uint32_t ring = Ring(512, 64);
  constexpr int kTotal = 20000;
  constexpr uint32_t kProducerSpan = kSpan + 0x40;
  constexpr uint32_t kConsumerSpan = kSpan + 0x80;
  std::vector<uint8_t> received;
  vk8test::GuestThread consumer([&]() -> uint32_t {
    while (received.size() < size_t(kTotal)) {
      game::TakeRegion(ring, 1, 64, kConsumerSpan);
      const DataSpan got = *rex::GuestRef<DataSpan>(kConsumerSpan);
      const uint8_t* bytes = rex::GuestToHost(got.address);
      received.insert(received.end(), bytes, bytes + int32_t(got.length));
      game::PutRegion(ring, 0, kConsumerSpan);
      if (got.length == 0) std::this_thread::yield();
    }
    return 0;
  });
  int produced = 0;
  while (produced < kTotal) {
    game::TakeRegion(ring, 0, std::min(48, kTotal - produced), kProducerSpan);
    const DataSpan region = *rex::GuestRef<DataSpan>(kProducerSpan);
    uint8_t* bytes = rex::GuestToHost(region.address);
    for (int32_t i = 0; i < region.length; ++i) bytes[i] = uint8_t((produced + i) * 7);
    produced += region.length;
    game::PutRegion(ring, 1, kProducerSpan);
    if (region.length == 0) std::this_thread::yield();
  }
  consumer.Join();
  ASSERT_EQ(received.size(), size_t(kTotal));
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(received[size_t(i)], uint8_t(i * 7)) << i;
  EXPECT_TRUE(calls_.empty());
}

}  // namespace

// Ring, memory and chunk-queue stream buffers: regions taken and put on both
// sides, the overhang mirror, returns, chunks cut and merged, refused
// requests, the pools and the module lock.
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

// Drives three kinds of stream buffer through shared calls: a region is taken from a side, then
// put on another side or returned to the one it came from. In a ring, side 0 is free space and
// side 1 is data, so a producer takes from 0 and puts on 1 while a consumer does the reverse.
// Regions pass through a DataSpan in guest memory, and the fixture's helpers share a single one.
// Refusals show up as code -3 at an error callback, as a log message or as a null buffer. A module
// has to be initialised before its buffers are made.
constexpr uint32_t kRingBase = 0x40200000;
constexpr uint32_t kSpan = 0x40100000;
constexpr int32_t kSize = 4096;
// The overhang is extra storage behind the ring's last byte. It lets a region that crosses the
// end, by up to 36 bytes, be handed out in one piece.
constexpr int32_t kOverhang = 36;

// SetUp initialises each of the three modules once and TearDown finalises each once. A test that
// finalises or initialises a module itself has to restore that balance before it ends.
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
    game::InitChunkQueueStreamBuffers();
    // The error callback records (argument, code).
    callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      // The first two arguments arrive in r3 and r4. The code is converted to a signed number so
      // that it compares equal to -3.
      calls_.emplace_back(ctx.r3.u32, int32_t(ctx.r4.u32));
    });
  }
  void TearDown() override {
    game::FinalizeChunkQueueStreamBuffers();
    game::FinalizeMemoryStreamBuffers();
    game::FinalizeRingStreamBuffers();
    GuestMemoryTest::TearDown();
  }

  // Each ring made here lies at kRingBase, so two of them in one test would share their bytes. The
  // callback argument 0x1234 shows that a report came from a ring made by this helper.
  uint32_t Ring(int32_t size = kSize, int32_t overhang = kOverhang) {
    const uint32_t ring = game::CreateRingStreamBuffer(kRingBase, size, overhang);
    game::RingSetErrorCallback(ring, callback_, 0x1234);
    return ring;
  }
  game::RingStreamBuffer& R(uint32_t ring) { return *rex::GuestRef<game::RingStreamBuffer>(ring); }
  // The span is returned as a copy, because the next call through any of these helpers overwrites
  // the one at kSpan.
  DataSpan Take(uint32_t buffer, int32_t side, int32_t wanted) {
    game::TakeRegion(buffer, side, wanted, kSpan);
    return *rex::GuestRef<DataSpan>(kSpan);
  }
  // The region is written to kSpan just before the call, so a test can also offer a region that it
  // never took.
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
    // The inner Take has finished and returned its copy before Put writes to the shared span, so
    // the two can be nested.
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
  // All four totals read 1,000: a request for 5,000 counts as the 1,000 it yielded, and the empty
  // take adds nothing.
  EXPECT_EQ(game::GetRingBufferCounter(ring, 1, 1), 1000u);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 1), 1000u);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 0), 1000u);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 1, 0), 1000u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StreamBufferTest, ARegionAcrossTheEndIsCarriedToTheRingStart) {
  const uint32_t ring = Ring();
  // This leaves the ring empty with both positions 6 bytes before its end, so the next 36 bytes
  // have to cross it.
  Cycle(ring, 4090);
  const DataSpan region = Take(ring, 0, 36);
  EXPECT_EQ(uint32_t(region.address), kRingBase + 4090);
  EXPECT_EQ(int32_t(region.length), 36) << "the overhang gives the region in one piece";
  // 4,090 + 36 is 4,126, which wraps at 4,096 to 30.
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
  // Nothing was taken first: the put goes by the address in the span, here offset 10.
  Put(ring, 1, SpanOf(kRingBase + 10, 100));
  // The overhang repeats ring offsets 0 to 35. The data starts at offset 10, so 36 - 10 = 26 of
  // its 100 bytes are mirrored.
  EXPECT_EQ(std::memcmp(rex::GuestToHost(kRingBase + kSize + 10), bytes.data(), 26), 0);
  EXPECT_EQ(ReadBE<uint8_t>(kRingBase + kSize + 36), 0) << "the mirror ends with the overhang";
  EXPECT_EQ(ReadBE<uint8_t>(kRingBase), 0) << "nothing reached past the end";
}

TEST_F(StreamBufferTest, OnlyTheLastTakenRegionGoesBack) {
  const uint32_t ring = Ring();
  const DataSpan older = Take(ring, 0, 100);
  const DataSpan last = Take(ring, 0, 200);
  Return(ring, 0, last);
  // Of the 300 bytes taken, 200 are back, so both the free position and the taken total stand at
  // 100.
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize - 100);
  EXPECT_EQ(int32_t(R(ring).freePosition), 100);
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 0), 100u);
  EXPECT_TRUE(calls_.empty());
  const DataSpan again = Take(ring, 0, 50);
  // The free position is 150, and going back 100 would reach 50. The older region starts at 0, so
  // it is not the last one taken and the return is refused.
  Return(ring, 0, older);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], std::make_pair(0x1234u, -3));
  EXPECT_EQ(int32_t(R(ring).freePosition), 150) << "a stale return moves nothing";
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize - 150);
  // The refused return still takes its 100 bytes off the total: 100 + 50 - 100 = 50.
  EXPECT_EQ(game::GetRingBufferCounter(ring, 0, 0), 50u) << "only the taken total drops";
  // The space returned above is handed out again, so this region starts at offset 100 and not at
  // 300.
  EXPECT_EQ(uint32_t(again.address), kRingBase + 100);
}

TEST_F(StreamBufferTest, ASideTheBufferLacksIsRefused) {
  const uint32_t ring = Ring();
  *rex::GuestRef<DataSpan>(kSpan) = SpanOf(kRingBase, 10);
  game::TakeRegion(ring, 2, 10, kSpan);
  // A take from a side that does not exist clears the span, so the caller is not left with the
  // region it held before.
  EXPECT_EQ(uint32_t(rex::GuestRef<DataSpan>(kSpan)->address), 0u);
  EXPECT_EQ(int32_t(rex::GuestRef<DataSpan>(kSpan)->length), 0);
  Put(ring, 2, SpanOf(kRingBase, 10));
  EXPECT_EQ(int32_t(rex::GuestRef<DataSpan>(kSpan)->length), 0);
  EXPECT_EQ(game::GetAvailable(ring, 2), 0);
  // The take, the put and the query are each reported once.
  EXPECT_EQ(calls_.size(), 3u);
  for (const auto& call : calls_) EXPECT_EQ(call.second, -3);
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize);
}

TEST_F(StreamBufferTest, ARingOfSizeZeroReportsAndChangesNothing) {
  const uint32_t ring = Ring(0, 0);
  *rex::GuestRef<DataSpan>(kSpan) = SpanOf(0x1111, 7);
  game::TakeRegion(ring, 1, 10, kSpan);
  // Unlike the take from a missing side, this one does not clear the span, so its contents after
  // the call say nothing about a region.
  EXPECT_EQ(uint32_t(rex::GuestRef<DataSpan>(kSpan)->address), 0x1111u) << "the span is left untouched";
  game::ReturnRegion(ring, 1, kSpan);
  EXPECT_EQ(int32_t(R(ring).dataCount), 0);
  EXPECT_TRUE(log_.Contains("ring take region: ring of size 0"));
  EXPECT_TRUE(log_.Contains("ring return region: ring of size 0"));
}

TEST_F(StreamBufferTest, PoolsRunOutAndDestroyFreesARecord) {
  std::vector<uint32_t> rings;
  for (uint32_t i = 0; i < game::kRingStreamBufferCount; ++i) {
    // The rings may all name the same storage because only their records are counted here; no
    // region is taken.
    rings.push_back(game::CreateRingStreamBuffer(kRingBase, 64, 0));
    ASSERT_NE(rings.back(), 0u);
  }
  EXPECT_EQ(game::CreateRingStreamBuffer(kRingBase, 64, 0), 0u) << "the 385th";
  game::DestroyStreamBuffer(rings[7]);
  // The table was full, so the record just freed is the only one that a new ring can get.
  EXPECT_EQ(game::CreateRingStreamBuffer(kRingBase, 64, 0), rings[7]);
  for (uint32_t i = 0; i < game::kMemoryStreamBufferCount; ++i) {
    ASSERT_NE(game::CreateMemoryStreamBuffer(kRingBase, 64), 0u);
  }
  EXPECT_EQ(game::CreateMemoryStreamBuffer(kRingBase, 64), 0u) << "the 49th";
  // An operation on a freed record reports it.
  game::DestroyStreamBuffer(rings[0]);
  // The ring's own routine is called instead of the general GetAvailable, so that its check of the
  // record is what answers.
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
  // 500 are wanted, but the first take left 300 - 120 = 180.
  EXPECT_EQ(int32_t(second.length), 180);
  const DataSpan free_side = Take(block, 0, 10);
  EXPECT_EQ(int32_t(free_side.length), 0);
  Put(block, 0, second);  // accepted and ignored
  EXPECT_EQ(game::GetAvailable(block, 1), 0);
  // The position goes from 300 back to 120, which is where this region starts, so the return is
  // accepted.
  Return(block, 1, second);
  EXPECT_EQ(game::GetAvailable(block, 1), 180);
  EXPECT_TRUE(calls_.empty());
  // Going back 20 from 120 gives offset 100, while the span names offset 0; the mismatch is
  // reported as -3.
  Return(block, 1, SpanOf(kRingBase, 20));  // not where the position went back to
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], std::make_pair(7u, -3));
  EXPECT_EQ(game::GetMemoryBufferSize(block), 300);
  game::ResetStreamBuffer(block);
  EXPECT_EQ(game::GetAvailable(block, 1), 300);
}

TEST_F(StreamBufferTest, TheModuleLockLivesWhileAModuleDoes) {
  auto modules = game::BufferModules();
  // One reference for each of the three initialisations in SetUp.
  EXPECT_EQ(int32_t(modules->lock.references), 3);
  EXPECT_NE(uint32_t(modules->lock.handle), 0u);
  game::FinalizeChunkQueueStreamBuffers();
  // The ring module now has two users, so the first of its finalisations below must leave the pool
  // alone and only the second may clear it.
  game::InitRingStreamBuffers();
  const uint32_t ring = Ring();
  game::FinalizeRingStreamBuffers();
  EXPECT_EQ(game::GetAvailable(ring, 0), kSize) << "a second user keeps the pool";
  game::FinalizeRingStreamBuffers();
  EXPECT_EQ(game::RingGetAvailable(ring, 0), 0) << "the last user cleared the pool";
  EXPECT_NE(uint32_t(modules->lock.handle), 0u) << "the memory module still holds the lock";
  game::FinalizeMemoryStreamBuffers();
  // The chunk queue and ring modules were finalised above, so the memory module was the last to
  // hold the lock.
  EXPECT_EQ(uint32_t(modules->lock.handle), 0u);
  // TearDown's finalisation balances these.
  game::InitRingStreamBuffers();
  game::InitMemoryStreamBuffers();
  game::InitChunkQueueStreamBuffers();
}

TEST_F(StreamBufferTest, AMemoryViewGivesItsBlockInPiecesAndTakesBackOnlyItsLast) {
  const uint32_t block = game::CreateMemoryStreamBuffer(kRingBase, 1000);
  game::MemorySetErrorCallback(block, callback_, 9);
  std::vector<DataSpan> pieces;
  for (int i = 0; i < 5; ++i) pieces.push_back(Take(block, 1, 300));
  const int32_t lengths[] = {300, 300, 300, 100, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(int32_t(pieces[size_t(i)].length), lengths[i]) << i;
    // The offsets are 0, 300, 600, 900 and then 1,000: the empty fifth piece points at the block's
    // end and not at 1,200.
    EXPECT_EQ(uint32_t(pieces[size_t(i)].address), kRingBase + std::min(1000u, 300u * uint32_t(i))) << i;
  }
  // The view refers to the guest record itself, so it shows the effect of each return below.
  auto view = Record<game::MemoryStreamBuffer>(block);
  Return(block, 1, pieces[3]);
  EXPECT_EQ(int32_t(view->remaining), 100);
  EXPECT_EQ(int32_t(view->position), 900);
  EXPECT_TRUE(calls_.empty());
  // The first region instead: the position goes back by 300 all the same.
  Return(block, 1, pieces[0]);
  // 900 - 300 = 600, although the region came from offset 0. The mismatch is reported but the move
  // stays, so the 300 bytes before the position can be read again.
  EXPECT_EQ(int32_t(view->position), 600);
  EXPECT_EQ(int32_t(view->remaining), 400);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], std::make_pair(9u, -3));
  // More than was taken stops at the block's start.
  Return(block, 1, SpanOf(kRingBase, 900));
  // Going back 900 from 600 is cut off at 0. The span names the block's start, which matches, so
  // no further error is reported.
  EXPECT_EQ(int32_t(view->position), 0);
  EXPECT_EQ(int32_t(view->remaining), 1000);
  EXPECT_EQ(calls_.size(), 1u);
  // The view has no free side.
  EXPECT_EQ(game::GetAvailable(block, 0), 0);
  // The -1 is a marker: the 0 read below can only come from the peek.
  WriteBE<int32_t>(kSpan + 0x20, -1);
  // Wanting nothing from the free side succeeds with a length of 0, while wanting 5 bytes fails.
  EXPECT_EQ(game::MemoryPeekRegion(block, 0, 0, kSpan + 0x20), 1);
  EXPECT_EQ(ReadBE<int32_t>(kSpan + 0x20), 0);
  EXPECT_EQ(game::MemoryPeekRegion(block, 0, 5, kSpan + 0x20), 0);
  EXPECT_EQ(game::MemoryPeekRegion(block, 1, 1000, kSpan + 0x20), 1);
  EXPECT_EQ(game::MemoryPeekRegion(block, 1, 1001, kSpan + 0x20), 0);
  // The refused peek for 1,001 still reports the 1,000 bytes that are there.
  EXPECT_EQ(ReadBE<int32_t>(kSpan + 0x20), 1000);
  Return(block, 0, SpanOf(kRingBase, 10));
  EXPECT_EQ(calls_.size(), 2u) << "space given back to the free side is refused";
}

// A chunk queue keeps lists of address and length pairs, one list per port, built from nodes that
// the caller supplies. The tests at kA compare addresses and lengths only and do not look at the
// bytes there.
class ChunkQueueTest : public StreamBufferTest {
 protected:
  static constexpr uint32_t kNodes = kRingBase + 0x8000;
  static constexpr uint32_t kA = 0x40300000;
  // The mode decides how chunks are treated: with 1, adjacent chunks are joined and takes may cut
  // them; with 0, a chunk goes in and out whole.
  uint32_t Queue(int32_t nodes, int32_t mode) {
    const uint32_t queue = game::CreateChunkQueueStreamBuffer(kNodes, nodes, mode);
    game::ChunkQueueSetErrorCallback(queue, callback_, 0x99);
    return queue;
  }
  // The chunks queued on a port, front first.
  std::vector<std::pair<uint32_t, int32_t>> Chunks(uint32_t queue, int32_t port) {
    std::vector<std::pair<uint32_t, int32_t>> out;
    // The list is followed through the nodes in guest memory, from the port's first node to a link
    // of 0.
    for (uint32_t node = Record<game::ChunkQueueStreamBuffer>(queue)->queues[port]; node != 0;
         node = Record<game::ChunkNode>(node)->link) {
      out.emplace_back(Record<game::ChunkNode>(node)->chunk.address, Record<game::ChunkNode>(node)->chunk.length);
    }
    return out;
  }
  using Chunk = std::pair<uint32_t, int32_t>;
};

TEST_F(ChunkQueueTest, JoiningModeMergesAdjacentChunksAndCutsTakes) {
  const uint32_t queue = Queue(8, 1);
  EXPECT_EQ(game::GetStreamBufferName(queue), game::kChunkQueueStreamBufferName);
  Put(queue, 1, SpanOf(kA, 100));
  Put(queue, 1, SpanOf(kA + 100, 50));
  // The second chunk starts where the first ends, at kA + 100, so the two become one of 150.
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA, 150}}));
  const DataSpan first = Take(queue, 1, 120);
  EXPECT_EQ(uint32_t(first.address), kA);
  EXPECT_EQ(int32_t(first.length), 120);
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA + 120, 30}}));
  EXPECT_EQ(game::GetAvailable(queue, 1), 30);
  // A region given back in front of the first chunk joins it.
  Return(queue, 1, SpanOf(kA + 100, 20));
  // The returned 20 bytes end at kA + 120, exactly where the remaining 30 begin, so the front
  // chunk grows to 50.
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA + 100, 50}}));
  WriteBE<int32_t>(kSpan + 0x20, -1);
  EXPECT_EQ(game::ChunkQueuePeekRegion(queue, 1, 40, kSpan + 0x20), 1) << "mode 1: at least the wanted length";
  EXPECT_EQ(ReadBE<int32_t>(kSpan + 0x20), 50);
  EXPECT_EQ(game::ChunkQueuePeekRegion(queue, 1, 60, kSpan + 0x20), 0);
  // Not adjacent: a chunk of its own, in arrival order; other ports apart.
  Put(queue, 1, SpanOf(kA + 500, 10));
  // This chunk starts where the first one on port 1 ends, but it is on another port and so is not
  // joined to it.
  Put(queue, 0, SpanOf(kA + 150, 10));
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA + 100, 50}, {kA + 500, 10}}));
  EXPECT_EQ(game::GetAvailable(queue, 1), 60);
  EXPECT_EQ(game::GetAvailable(queue, 0), 10);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ChunkQueueTest, WholeChunkModeHandsOnlyWholeChunksOn) {
  const uint32_t queue = Queue(8, 0);
  Put(queue, 1, SpanOf(kA, 100));
  Put(queue, 1, SpanOf(kA + 100, 50));
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA, 100}, {kA + 100, 50}}));
  // 90 bytes are wanted and the first chunk has 100. This mode does not cut it, so the take yields
  // an empty span and the queue stays as it was.
  const DataSpan none = Take(queue, 1, 120 - 30);
  EXPECT_EQ(uint32_t(none.address), 0u);
  EXPECT_EQ(int32_t(none.length), 0) << "less than the first chunk gives nothing";
  EXPECT_EQ(Chunks(queue, 1).size(), 2u);
  const DataSpan whole = Take(queue, 1, 120);
  EXPECT_EQ(uint32_t(whole.address), kA);
  // The take ends with the first chunk: the other 20 bytes wanted are not cut from the second.
  EXPECT_EQ(int32_t(whole.length), 100);
  EXPECT_EQ(game::ChunkQueuePeekRegion(queue, 1, 50, kSpan + 0x20), 1);
  EXPECT_EQ(game::ChunkQueuePeekRegion(queue, 1, 40, kSpan + 0x20), 0) << "mode 0: exactly the wanted length";
  // A return in front never joins in this mode.
  Return(queue, 1, SpanOf(kA + 80, 20));
  // The returned region ends at kA + 100, right where the next chunk starts, yet it gets a node of
  // its own.
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA + 80, 20}, {kA + 100, 50}}));
  // Reset forgets every chunk and frees every node.
  game::ResetStreamBuffer(queue);
  EXPECT_EQ(game::GetAvailable(queue, 1), 0);
  // The queue has eight nodes and these eight chunks need one each, so they all fit only if the
  // reset freed the nodes used before.
  for (int i = 0; i < 8; ++i) Put(queue, 2, SpanOf(kA + 1000 * uint32_t(i), 1));
  EXPECT_EQ(Chunks(queue, 2).size(), 8u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ChunkQueueTest, RunningOutOfNodesOrABadPortIsRefused) {
  // Two nodes allow two separate chunks over all ports together.
  const uint32_t queue = Queue(2, 1);
  WriteBE<uint32_t>(kNodes + 4, 0xABCD);  // the node word the queue leaves alone
  Put(queue, 1, SpanOf(kA, 10));
  Put(queue, 1, SpanOf(kA + 100, 10));
  Put(queue, 1, SpanOf(kA + 200, 10));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0], std::make_pair(0x99u, -3));
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA, 10}, {kA + 100, 10}})) << "the third chunk is lost";
  // This chunk continues the last one, kA + 100 with 10 bytes, so that chunk grows to 15 even
  // though no node is free.
  Put(queue, 1, SpanOf(kA + 110, 5));
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA, 10}, {kA + 100, 15}})) << "joining needs no node";
  Return(queue, 1, SpanOf(kA + 300, 1));
  EXPECT_EQ(calls_.size(), 2u) << "no node for the return either";
  // A taken chunk frees its node.
  Take(queue, 1, 10);
  // The take above used up the whole first chunk. Its node now serves port 3, so the ports draw on
  // one common supply.
  Put(queue, 3, SpanOf(kA + 400, 4));
  EXPECT_EQ(Chunks(queue, 3), (std::vector<Chunk>{{kA + 400, 4}}));
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(ReadBE<uint32_t>(kNodes + 4), 0xABCDu);
  // Port 4 in every operation.
  calls_.clear();
  *rex::GuestRef<DataSpan>(kSpan) = SpanOf(kA, 1);
  game::TakeRegion(queue, 4, 10, kSpan);
  EXPECT_EQ(int32_t(rex::GuestRef<DataSpan>(kSpan)->length), 0);
  Put(queue, 4, SpanOf(kA + 600, 4));
  Return(queue, 4, SpanOf(kA + 600, 4));
  EXPECT_EQ(game::GetAvailable(queue, 4), 0);
  WriteBE<int32_t>(kSpan + 0x20, -1);
  EXPECT_EQ(game::ChunkQueuePeekRegion(queue, 4, 0, kSpan + 0x20), 0);
  EXPECT_EQ(ReadBE<int32_t>(kSpan + 0x20), 0);
  // Take, put, return, query and peek each report the bad port once; ports 0 to 3 are the valid
  // ones.
  EXPECT_EQ(calls_.size(), 5u);
  for (const auto& call : calls_) EXPECT_EQ(call.second, -3);
  // None of the five refused calls disturbed the chunk waiting on port 1.
  EXPECT_EQ(Chunks(queue, 1), (std::vector<Chunk>{{kA + 100, 15}}));
}

TEST_F(ChunkQueueTest, CreationNeedsNodesAndAFreeRecord) {
  EXPECT_EQ(game::CreateChunkQueueStreamBuffer(kNodes, 0, 1), 0u);
  EXPECT_EQ(game::CreateChunkQueueStreamBuffer(0, 4, 1), 0u);
  EXPECT_TRUE(log_.Contains("chunk queue create: no nodes"));
  std::vector<uint32_t> queues;
  for (uint32_t i = 0; i < game::kChunkQueueStreamBufferCount; ++i) {
    // The queues can all name the same single node because nothing is put on them; only the
    // records run out.
    queues.push_back(game::CreateChunkQueueStreamBuffer(kNodes, 1, 0));
    ASSERT_NE(queues.back(), 0u);
  }
  EXPECT_EQ(game::CreateChunkQueueStreamBuffer(kNodes, 1, 0), 0u) << "the 97th";
  game::DestroyStreamBuffer(queues[5]);
  EXPECT_EQ(game::ChunkQueueGetAvailable(queues[5], 1), 0);
  EXPECT_TRUE(log_.Contains("chunk queue get available: buffer not in use"));
  EXPECT_EQ(game::CreateChunkQueueStreamBuffer(kNodes, 1, 0), queues[5]);
  // The module's last finalisation frees them all.
  game::FinalizeChunkQueueStreamBuffers();
  game::InitChunkQueueStreamBuffers();
  EXPECT_EQ(Record<game::ChunkQueueStreamBuffer>(queues[0])->inUse, 0);
}

// A producer and a consumer on two threads: every byte arrives once, in
// order (the module lock makes each operation whole).
TEST_F(StreamBufferTest, AProducerAndAConsumerOnTwoThreadsKeepTheOrder) {
  // Neither thread takes more than 64 bytes at a time, so a region crossing the ring's end always
  // fits in the overhang.
  const uint32_t ring = Ring(512, 64);
  constexpr int kTotal = 20000;
  // Each thread needs its own span. The lock covers a single call, but a span must keep its region
  // from the take to the put, and the helpers' shared kSpan would be overwritten by the other
  // thread.
  constexpr uint32_t kProducerSpan = kSpan + 0x40;
  constexpr uint32_t kConsumerSpan = kSpan + 0x80;
  std::vector<uint8_t> received;
  vk8test::GuestThread consumer([&]() -> uint32_t {
    while (received.size() < size_t(kTotal)) {
      game::TakeRegion(ring, 1, 64, kConsumerSpan);
      const DataSpan got = *rex::GuestRef<DataSpan>(kConsumerSpan);
      const uint8_t* bytes = rex::GuestToHost(got.address);
      received.insert(received.end(), bytes, bytes + int32_t(got.length));
      // An empty region is put back as well; the check for an empty calls_ at the end shows that
      // this is not an error.
      game::PutRegion(ring, 0, kConsumerSpan);
      if (got.length == 0) std::this_thread::yield();
    }
    return 0;
  });
  int produced = 0;
  while (produced < kTotal) {
    // The request is capped at what is still missing, so exactly kTotal bytes enter the ring and
    // the consumer's loop ends on that number.
    game::TakeRegion(ring, 0, std::min(48, kTotal - produced), kProducerSpan);
    const DataSpan region = *rex::GuestRef<DataSpan>(kProducerSpan);
    uint8_t* bytes = rex::GuestToHost(region.address);
    // A byte's value comes from its place in the whole stream, so produced may only advance after
    // this loop. A nearly full ring can give fewer than 48 bytes, which is why the region's own
    // length is used.
    for (int32_t i = 0; i < region.length; ++i) bytes[i] = uint8_t((produced + i) * 7);
    produced += region.length;
    game::PutRegion(ring, 1, kProducerSpan);
    if (region.length == 0) std::this_thread::yield();
  }
  // The consumer alone uses received until it is joined; only then may this thread read it.
  consumer.Join();
  ASSERT_EQ(received.size(), size_t(kTotal));
  // 7 is odd, so the values repeat only after 256 bytes, and the loss or repetition of one region,
  // at most 64 bytes, would shift the sequence and show here.
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(received[size_t(i)], uint8_t(i * 7)) << i;
  EXPECT_TRUE(calls_.empty());
}

}  // namespace

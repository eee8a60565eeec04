/*
 * Checks the writing side of the command queue by reading packet headers and queue fields straight
 * from guest memory. BeginPacketIfFits opens a packet and gives its payload address,
 * EndCommandPacket closes it and moves write and end past it, and ResetCommandQueue rewinds both.
 * Further tests cover the counted root that flagged queues share, the draw state behind a queue,
 * and calls made through the function table, where fakes_ can step in.
 */
#include <vector>

#include "console/heap.h"
#include "game/render_queue/primitive_writers.h"
#include "render_queue_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::CommandQueue;
using vk8test::LogCapture;
using vk8test::RenderQueueTest;

class CommandQueueTest : public RenderQueueTest {};

TEST_F(CommandQueueTest, PacketsTakeHeaderAndPayloadRoundedUpToEightBytes) {
  const uint32_t slot = NewQueue();
  const uint32_t data = Queue(slot)->data;
  struct Case {
    uint32_t payload;
    uint32_t bytes;
  };
  uint32_t at = data;
  // A packet costs 8 + payload, rounded up to 8: 9 bytes make 17, so 24. The packets follow one
  // another without a reset, so their ends lie at 8, 24, 40, 64 and 88.
  for (const Case& c : {Case{0, 8}, Case{1, 16}, Case{8, 16}, Case{9, 24}, Case{12, 24}}) {
    const uint32_t payload = game::BeginPacketIfFits(slot, 33, c.payload);
    ASSERT_EQ(payload, at + 8);
    EXPECT_EQ(Queue(slot)->write, at) << "opening a packet does not move write";
    game::EndCommandPacket(slot, payload + c.payload);
    EXPECT_EQ(ReadBE<uint32_t>(at), 33u);
    EXPECT_EQ(ReadBE<uint32_t>(at + 4), c.payload) << "the exact count, not rounded";
    at += c.bytes;
    EXPECT_EQ(Queue(slot)->write, at) << c.payload << " payload bytes";
    EXPECT_EQ(Queue(slot)->end, at);
  }
  game::ResetCommandQueue(slot);
  EXPECT_EQ(Queue(slot)->write, data);
  EXPECT_EQ(Queue(slot)->end, data);
  Release(slot);
  // The slot word is cleared too, so it no longer points at the released queue.
  EXPECT_EQ(ReadBE<uint32_t>(slot), 0u);
}

TEST_F(CommandQueueTest, APacketThatDoesNotFitIsRefusedOncePerFrameAndTheFramingStaysIntact) {
  const uint32_t slot = game::CreateCommandQueue(Next(4), 44, 0, 0, 0);
  // The field keeps the 44 asked for, yet the packets below fill 48 bytes, the next multiple of 8,
  // as 24 + 24.
  EXPECT_EQ(Queue(slot)->capacity, 44u);
  LogCapture log;
  ASSERT_NE(game::BeginPacketIfFits(slot, 5, 16), 0u);  // 24 bytes
  // write still stands at the open packet's header, so write + 8 is the payload and 16 its size.
  game::EndCommandPacket(slot, Queue(slot)->write + 8 + 16);
  // 8 + 17 = 25 rounds up to 32, and 24 + 32 = 56 is past 48. A refusal leaves the queue as it
  // was, so the smaller packet 7 still fits afterwards.
  EXPECT_EQ(game::BeginPacketIfFits(slot, 6, 17), 0u) << "32 bytes into the 24 left";
  EXPECT_EQ(game::BeginPacketIfFits(slot, 6, 20), 0u);
  EXPECT_EQ(Queue(slot)->end, Queue(slot)->data + 24) << "nothing opened";
  EXPECT_EQ(ReadBE<uint32_t>(Queue(slot)->data + 24), 0u) << "no type written";
  ASSERT_NE(game::BeginPacketIfFits(slot, 7, 16), 0u) << "exactly the 24 left";
  game::EndCommandPacket(slot, Queue(slot)->write + 8 + 16);
  EXPECT_EQ(Queue(slot)->end, Queue(slot)->data + 48);
  int refusals = 0;
  for (const std::string& line : log.Lines()) refusals += line.find("does not fit") != std::string::npos;
  EXPECT_EQ(refusals, 1) << "logged once per queue and frame";

  game::ResetCommandQueue(slot);
  log.Clear();
  // 8 + 40 fills all 48 bytes; even an empty packet then lacks the 8 bytes for its header.
  ASSERT_NE(game::BeginPacketIfFits(slot, 5, 40), 0u);
  game::EndCommandPacket(slot, Queue(slot)->write + 8 + 40);
  EXPECT_EQ(game::BeginPacketIfFits(slot, 5, 0), 0u);
  EXPECT_TRUE(log.Contains("does not fit")) << "a new frame logs again";
  EXPECT_EQ(game::BeginPacketIfFits(Next(4), 5, 0), 0u) << "a slot without a queue";
  Release(slot);

  // A queue whose buffer could not be allocated (data, write and end 0).
  const uint32_t bufferless = NewQueue();
  // The address is kept aside and put back before Release, which would otherwise have no buffer to
  // free.
  const uint32_t buffer = Queue(bufferless)->data;
  for (auto* word : {&Queue(bufferless)->data, &Queue(bufferless)->write, &Queue(bufferless)->end}) *word = 0;
  EXPECT_EQ(game::BeginPacketIfFits(bufferless, 5, 0), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(0), 0u) << "nothing written at address 0";
  Queue(bufferless)->data = buffer;
  Release(bufferless);
}

TEST_F(CommandQueueTest, TheSharedRootLivesFromTheFirstFlaggedQueueToTheLast) {
  const uint32_t plain = NewQueue();
  EXPECT_EQ(Queue(plain)->nodeRoot, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewNodeRootPointer), 0u);
  const uint32_t first = NewQueue(0, game::kQueueSharesNodeRoot);
  const uint32_t root = Queue(first)->nodeRoot;
  ASSERT_NE(root, 0u);
  const uint32_t second = NewQueue(0, game::kQueueSharesNodeRoot);
  EXPECT_EQ(Queue(second)->nodeRoot, root) << "one root for every flagged queue";
  EXPECT_EQ(ReadBE<int32_t>(game::kViewNodeRootHolders), 2);
  // The count is 2 here. The unflagged queue takes nothing from it and first leaves 1, so the root
  // must survive both releases.
  Release(plain);
  Release(first);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewNodeRootPointer), root);
  EXPECT_NE(rex::memory::GeneralHeap().BlockSize(root), 0u) << "still held";
  Release(second);
  EXPECT_EQ(ReadBE<int32_t>(game::kViewNodeRootHolders), 0);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewNodeRootPointer), 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(root), 0u) << "freed with the last holder";
  // The heap may hand out the old address again, so the check asks just for a non-zero one.
  const uint32_t again = NewQueue(0, game::kQueueSharesNodeRoot);
  EXPECT_NE(Queue(again)->nodeRoot, 0u) << "a later holder makes a new root";
  Release(again);
}

TEST_F(CommandQueueTest, ResettingALayerRewindsItWithOrWithoutARoot) {
  for (uint32_t flags : {0u, game::kQueueSharesNodeRoot}) {
    const uint32_t slot = NewQueue(0, flags);
    Packet(slot, 5, {1, 2, 3});
    game::ResetQueueLayerAt(slot);
    EXPECT_EQ(Queue(slot)->write, Queue(slot)->data) << flags;
    EXPECT_EQ(Queue(slot)->end, Queue(slot)->data) << flags;
    Release(slot);
  }
}

TEST_F(CommandQueueTest, TargetRectangleAndProjectionGoToTheQueuesDrawState) {
  const uint32_t context = NewDrawContext();
  const uint32_t state = ReadBE<uint32_t>(context + 4);
  const uint32_t slot = NewQueue(context);
  game::SetQueueTargetRect(slot, 1, 2, 1280, 720);
  auto s = rex::GuestRef<game::DrawState>(state);
  EXPECT_EQ(s->viewport.X, 1u);
  EXPECT_EQ(s->viewport.Y, 2u);
  EXPECT_EQ(s->viewport.Width, 1280u);
  EXPECT_EQ(s->viewport.Height, 720u);

  game::SetQueueProjection(slot, 0.75f, 0.5f, 1000.0f);
  // The caller's three floats go to P0, P2 and P3; P1 comes from the aspect routine.
  EXPECT_EQ(s->P0, 0.75f);
  EXPECT_EQ(s->P1, 16.0f / 9.0f) << "the standard aspect";
  EXPECT_EQ(s->P2, 0.5f);
  EXPECT_EQ(s->P3, 1000.0f);
  EXPECT_EQ(s->projectionChanged, 1u);

  // The host's widescreen fix takes the aspect routine's place.
  fakes_.Add(game::AspectRoutineAddress(), [](rex::PPCContext& ctx, uint8_t*) { rex::Store<float>(ctx.r3.u32, 2.4f); });
  // Cleared so that the second call has to set it again. The fake gives its aspect back by storing
  // it at the address in r3.
  s->projectionChanged = 0;
  game::SetQueueProjection(slot, 0.75f, 0.5f, 1000.0f);
  EXPECT_EQ(s->P1, 2.4f);
  EXPECT_EQ(s->projectionChanged, 1u);
  Release(slot);
}

TEST_F(CommandQueueTest, TheOneQuadFormCallsTheQuadWriterThroughTheTable) {
  std::vector<uint32_t> seen;
  // r3 to r8 carry the six arguments. The forwarder puts a count of 1 behind the first one and
  // moves the rest along.
  fakes_.Add(game::QueueQuadsAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    seen = {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32};
  });
  game::QueueQuadsForward(0x40001000, 11, 12, 13, 14);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x40001000, 1, 11, 12, 13, 14}));
}

TEST_F(CommandQueueTest, WritersOpenPacketsThroughTheTableSoTheHostSeesEveryPayload) {
  const uint32_t slot = NewQueue();
  std::vector<uint32_t> payloads;
  fakes_.Add(game::BeginCommandPacketAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    // The real function still does the work, and its result goes back in r3, because the writer
    // stores its payload at that address.
    ctx.r3.u64 = game::BeginCommandPacket(ctx.r3.u32, ctx.r4.u32);
    payloads.push_back(ctx.r3.u32);
  });
  const uint32_t payload = Packet(slot, 56, {0, 0});
  EXPECT_EQ(payloads, std::vector<uint32_t>{payload});
  Release(slot);
}

}  // namespace

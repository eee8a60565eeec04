/*
 * Calls the packet writers and checks which queue each packet lands in, its type and its payload
 * words. SetUp makes a view and hangs it on a Renderer as the main view, through which the writers
 * find their queues. The tests then walk a queue slot's closed packets with Packets() and turn a
 * payload into plain numbers with Words(). Some tests go on to replay a queue, after calling
 * Start(), and look at the state this leaves behind. ResetQueues() empties layer 0, layer 1 and
 * the set's queue, but not layer 2.
 */
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/queue_sets.h"
#include "game/view_render/view_calls.h"
#include "render_queue_test.h"

namespace {

using game::RenderView;
using game::Renderer;

// One packet as found in a queue: a type word, a size word, then the payload 8 bytes in. The
// payload is kept as an address and not copied, so it must be read before the queue is reset and
// written again.
struct Written {
  uint32_t type;
  uint32_t size;     // payload bytes
  uint32_t payload;  // its address
};

// A Renderer whose main view is made by CreateView; the writers' packets
// are read back from the game half's queues.
class PacketWritersTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    renderer_ = Next(sizeof(Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    // The writers reach their queues through this field and write nothing while it is 0, so it has
    // to be set before any of them is called.
    R()->mainView = view_;
    R()->effects = 0;
  }
  void TearDown() override {
    // The view is destroyed first and the base fixture taken down after it, the reverse of the
    // order in SetUp.
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }
  rex::GuestRef<Renderer> R() const { return rex::GuestRef<Renderer>(renderer_); }
  rex::GuestRef<RenderView> View() const { return rex::GuestRef<RenderView>(view_); }
  // The view keeps a slot for each value of its index, so the current one is looked up on every
  // call and not remembered. The result is a slot number, not an address.
  uint32_t Layer0() const { return View()->layer0[View()->index]; }
  uint32_t Layer1() const { return View()->layer1[View()->index]; }
  // This slot is not a field of the view: the view's current queue set is asked for it.
  uint32_t SetQueue() const {
    return game::CallQueueSet<uint32_t>(View()->sets[View()->index], game::kQueueSetQueueSlot);
  }
  // The closed packets of a slot's queue.
  static std::vector<Written> Packets(uint32_t slot) {
    auto q = Queue(slot);
    std::vector<Written> packets;
    // Steps by PacketBytes and not by 8 + size, because packets are padded: a 4-byte payload takes
    // 16 bytes in the queue, not 12. An empty queue has data equal to end and gives no packets.
    for (uint32_t p = q->data; p < q->end;) {
      const uint32_t size = rex::Load<uint32_t>(p + 4);
      packets.push_back({rex::Load<uint32_t>(p), size, p + 8});
      p += uint32_t(game::PacketBytes(size));
    }
    return packets;
  }
  // Reads the payload as big-endian words, so its size is taken to be a multiple of 4. A packet
  // with no payload gives an empty list.
  std::vector<uint32_t> Words(const Written& w) const {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < w.size; i += 4) words.push_back(ReadBE<uint32_t>(w.payload + i));
    return words;
  }
  // Bytes in use of a slot's queue.
  static uint32_t Used(uint32_t slot) { return Queue(slot)->end - Queue(slot)->data; }
  void ResetQueues() {
    for (uint32_t slot : {Layer0(), Layer1(), SetQueue()}) game::ResetCommandQueue(slot);
  }
  // Fills guest memory with first, first + 1 and so on, and Counting gives the same run as
  // expected words. As no two words are equal, a skipped or swapped word shows in the comparison.
  uint32_t Record(uint32_t words, uint32_t first) {
    const uint32_t record = Next(4 * words);
    for (uint32_t i = 0; i < words; ++i) WriteBE<uint32_t>(record + 4 * i, first + i);
    return record;
  }
  static std::vector<uint32_t> Counting(uint32_t n, uint32_t first) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < n; ++i) words.push_back(first + i);
    return words;
  }

  uint32_t renderer_ = 0;
  uint32_t view_ = 0;
};

TEST_F(PacketWritersTest, EveryWriterFillsItsPacketInItsQueue) {
  const uint32_t r = renderer_;
  const uint32_t record12 = Record(12, 0x100), record9 = Record(9, 0x200);
  // A holder is a word that itself holds the value wanted. Packet 54 must carry the 0xA and 0xC
  // stored in the holders, not the holders' addresses, and 0 for a holder that is 0.
  const uint32_t holder_a = Record(1, 0xA), holder_c = Record(1, 0xC);
  enum QueueOf { kLayer0, kLayer1 };
  struct Case {
    const char* name;
    std::function<void()> write;
    QueueOf queue;
    uint32_t type;
    std::vector<uint32_t> words;
  };
  // Some payloads are not the arguments as passed. Packet 24 carries a value chosen by the mode
  // (mode 0 gives 4, modes 3 and 5 give 2), packet 58 ends in an extra 0, and packet 62 narrows
  // the double 0.1 to a float and stores its bits.
  const Case cases[] = {
      {"24 mode 0", [&] { game::QueueSetQueueParam24(r, 0); }, kLayer1, 24, {4}},
      {"24 mode 3", [&] { game::QueueSetQueueParam24(r, 3); }, kLayer1, 24, {2}},
      {"24 mode 5", [&] { game::QueueSetQueueParam24(r, 5); }, kLayer1, 24, {2}},
      {"25", [&] { game::QueueSetQueueParam25(r, 2); }, kLayer1, 25, {2}},
      {"26", [&] { game::QueueSetQueueParam26(r, 1, 0); }, kLayer1, 26, {1, 0}},
      {"27", [&] { game::QueueSetQueueParam27(r, 1); }, kLayer1, 27, {1}},
      {"28", [&] { game::QueueRenderState28(r); }, kLayer1, 28, {}},
      {"29", [&] { game::QueueRenderState29(r); }, kLayer1, 29, {}},
      {"30", [&] { game::QueueRenderState30(r); }, kLayer1, 30, {}},
      {"31", [&] { game::QueueRenderState31(r); }, kLayer1, 31, {}},
      {"33", [&] { game::QueueSpriteListCommand(r, 0x33); }, kLayer1, 33, {0x33}},
      {"34", [&] { game::QueueDrawView(r, 0); }, kLayer1, 34, {}},
      {"40", [&] { game::QueueViewCommand40(r, record12); }, kLayer1, 40, Counting(12, 0x100)},
      {"41", [&] { game::QueueLightingCommand(r, record9); }, kLayer1, 41, Counting(9, 0x200)},
      {"42", [&] { game::QueueLoadTexture(r, 0xE0, 0, 0x42); }, kLayer0, 42, {0xE0, 0, 0x42}},
      {"43", [&] { game::QueueRegisterTexture(r, 0xE0, 0x43); }, kLayer0, 43, {0xE0, 0x43}},
      {"44", [&] { game::QueueCreateTexture(r, 0xE0, 0x44, 64, 32, 0x86); }, kLayer0, 44, {0xE0, 0x44, 64, 32, 0x86}},
      {"45", [&] { game::QueueUpdateTexture(r, 64, 0, 0xE0, 0x5000); }, kLayer0, 45, {64, 0, 0xE0, 0x5000}},
      {"46", [&] { game::QueueRemoveTexture(r, 0x46); }, kLayer0, 46, {0x46}},
      {"47", [&] { game::QueueUnbindTextures(r); }, kLayer0, 47, {}},
      {"54", [&] { game::QueueFontParams(r, holder_a, 0, holder_c); }, kLayer0, 54, {0xA, 0, 0xC}},
      {"54 none", [&] { game::QueueFontParams(r, 0, 0, 0); }, kLayer0, 54, {0, 0, 0}},
      {"54 movie", [&] { game::QueueMovieTextures(r, 0, holder_c, holder_a); }, kLayer0, 54, {0, 0xC, 0xA}},
      {"57", [&] { game::QueueViewportDefault(r); }, kLayer1, 57, {0, 1280, 0, 720}},
      {"58", [&] { game::QueueCreateRenderTarget(r, 640, 360, 0x58); }, kLayer0, 58, {640, 360, 0x58, 0}},
      {"59", [&] { game::QueueReleaseRenderTarget(r, 0x59); }, kLayer0, 59, {0x59}},
      {"60", [&] { game::QueueBindRenderTarget(r, 3); }, kLayer1, 60, {3}},
      {"61", [&] { game::QueueClearTarget(r); }, kLayer1, 61, {}},
      {"62", [&] { game::QueueClearTargets(r, 0xFF102030, 0.1); }, kLayer1, 62,
       {0xFF102030, std::bit_cast<uint32_t>(0.1f)}},
      {"63", [&] { game::QueueResolveFrameTarget(r); }, kLayer1, 63, {}},
      {"64", [&] { game::QueueFullscreenQuad(r); }, kLayer1, 64, {}},
      {"66", [&] { game::QueueEffect6Update(r); }, kLayer0, 66, {}},
      {"67", [&] { game::QueueEffect6Release(r); }, kLayer0, 67, {}},
      {"68", [&] { game::QueueCreateEffectDrawObjects(r, 6, 8); }, kLayer0, 68, {6, 8}},
      {"69", [&] { game::QueueReleaseEffectDrawObjects(r); }, kLayer0, 69, {}},
  };
  for (const Case& c : cases) {
    // Each case starts with empty queues, so the count of one packet and the bytes in use belong
    // to this writer alone.
    ResetQueues();
    c.write();
    const uint32_t slot = c.queue == kLayer0 ? Layer0() : Layer1();
    EXPECT_EQ(Used(c.queue == kLayer0 ? Layer1() : Layer0()), 0u) << c.name << ": nothing in the other layer";
    const auto packets = Packets(slot);
    // An ASSERT, because the lines below index the first packet.
    ASSERT_EQ(packets.size(), 1u) << c.name;
    EXPECT_EQ(packets[0].type, c.type) << c.name;
    EXPECT_EQ(Words(packets[0]), c.words) << c.name;
    EXPECT_EQ(Used(slot), game::PacketBytes(4 * c.words.size())) << c.name;
    if (c.words.empty()) {
      EXPECT_EQ(Used(slot), 8u) << c.name;
    }
  }
}

TEST_F(PacketWritersTest, OutOfRangeArgumentsWriteNoPacket) {
  const uint32_t r = renderer_;
  // Most of these are one past a value that the previous test shows accepted: mode 6 after 5, 3
  // after 2 for packet 25, and 2 after 1 for packets 26 and 27. Packet 26 is tried with each of
  // its two arguments wrong in turn.
  const std::function<void()> writes[] = {
      [&] { game::QueueSetQueueParam24(r, 6); },
      [&] { game::QueueSetQueueParam25(r, 3); },
      [&] { game::QueueSetQueueParam26(r, 0, 2); },
      [&] { game::QueueSetQueueParam26(r, 2, 0); },
      [&] { game::QueueSetQueueParam27(r, 2); },
      [&] { game::QueueViewCommand38(r, 0, 0, 5); },
  };
  for (const auto& write : writes) {
    // A new capture for each call, so a message from an earlier writer cannot satisfy the check
    // for this one.
    vk8test::LogCapture log;
    write();
    EXPECT_TRUE(log.Contains("out of range; no packet written"));
  }
  EXPECT_EQ(Used(Layer1()) + Used(SetQueue()), 0u);
  // Without a main view nothing is written at all.
  R()->mainView = 0;
  game::QueueSetViewport(r, 1, 2, 3, 4);
  game::QueueLoadTexture(r, 1, 0, 2);
  // This writer returns an index, so it reports the missing view as -1, a value its callers must
  // test for before using the result.
  EXPECT_EQ(game::QueueCreateSceneNode(r, 0x1234), uint32_t(-1));
  R()->mainView = view_;
  EXPECT_EQ(Used(Layer0()) + Used(Layer1()), 0u);
}

TEST_F(PacketWritersTest, ViewNodePacketsCarryTheLayerOneSlotAndARecord) {
  const uint32_t r = renderer_;
  // Gives the default record values of its own, 0xD0 to 0xDB, so the packet shows which record was
  // copied when the caller passes 0.
  for (uint32_t i = 0; i < 12; ++i) WriteBE<uint32_t>(game::kDefaultViewNodeRecord + 4 * i, 0xD0 + i);
  const uint32_t record = Record(12, 0x500);
  game::QueueViewCommand52(r, 0x52, 0);
  game::QueueViewCommand52(r, 0x53, record);
  // Any value but 0 would do: the writer itself sets the word to 0, which is seen below without
  // the queue being replayed.
  WriteBE<uint32_t>(game::kViewNodesActive, 3);
  game::QueueViewCommand53(r);
  const auto packets = Packets(Layer0());
  ASSERT_EQ(packets.size(), 3u);
  // The packets lie in layer 0 but name the layer 1 slot. Packet 52 puts its first argument before
  // that slot and the record's 12 words after it, 14 words or 56 bytes in all.
  std::vector<uint32_t> expected = {0x52, Layer1()};
  for (uint32_t w : Counting(12, 0xD0)) expected.push_back(w);
  EXPECT_EQ(Words(packets[0]), expected) << "the default record";
  expected = {0x53, Layer1()};
  for (uint32_t w : Counting(12, 0x500)) expected.push_back(w);
  EXPECT_EQ(Words(packets[1]), expected);
  EXPECT_EQ(Used(Layer0()), 64u + 64u + 16u) << "56 payload bytes take 64 in the queue";
  EXPECT_EQ(Words(packets[2]), std::vector<uint32_t>{Layer1()});
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewNodesActive), 0u);
}

TEST_F(PacketWritersTest, PacketThirtyEightGoesToTheChosenQueueAndSetsThePartMaterialOnReplay) {
  Start();
  const uint32_t r = renderer_;
  // The inner call makes a word holding 0x3838, and the outer one a holder with that word's
  // address. The packet carries the inner address, and replay copies the 0x3838 found there into
  // the current part material.
  const uint32_t holder = Record(1, Record(1, 0x3838));
  game::QueueViewCommand38(r, holder, 0, game::kViewLayerFrame);
  game::QueueViewCommand38(r, 0, 0, game::kViewLayerScreen);
  ASSERT_EQ(Packets(SetQueue()).size(), 1u);
  EXPECT_EQ(Words(Packets(SetQueue())[0]), std::vector<uint32_t>{ReadBE<uint32_t>(holder)});
  ASSERT_EQ(Packets(Layer1()).size(), 1u);
  EXPECT_EQ(Words(Packets(Layer1())[0]), std::vector<uint32_t>{0});

  // The queue with the holder is replayed first. It leaves a value other than 0, so the 0 read
  // after the second replay must come from the packet without a holder.
  game::InterpretCommandQueue(QueueOf(SetQueue()));
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentPartMaterial), 0x3838u);
  game::InterpretCommandQueue(QueueOf(Layer1()));
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentPartMaterial), 0u) << "no holder clears the record";

  // ViewCallE writes the no-holder form into layer 1.
  ResetQueues();
  game::ViewCallE(r, 0, 0);
  ASSERT_EQ(Packets(Layer1()).size(), 1u);
  EXPECT_EQ(Packets(Layer1())[0].type, 38u);
  EXPECT_EQ(Words(Packets(Layer1())[0]), std::vector<uint32_t>{0});
}

TEST_F(PacketWritersTest, SceneNodesTakeOneKeyRefEntryPerDescription) {
  const uint32_t r = renderer_;
  const uint32_t index = game::QueueCreateSceneNode(r, 0xDE5C);
  ASSERT_NE(index, uint32_t(-1));
  // The second request adds a reference to the entry instead of making a new one, so two releases
  // are needed before the entry is given up.
  EXPECT_EQ(game::QueueCreateSceneNode(r, 0xDE5C), index) << "a held description returns its entry";
  auto packets = Packets(Layer0());
  ASSERT_EQ(packets.size(), 1u) << "the second writes no packet";
  EXPECT_EQ(packets[0].type, 50u);
  EXPECT_EQ(Words(packets[0]), (std::vector<uint32_t>{0xDE5C, index}));

  game::QueueReleaseSceneResource(r, index);
  // Packets 51 and 49 each drop one reference when they are written. Neither queue is replayed
  // here, so the reference count belongs to the writers' side.
  game::QueueCommand49(r, index);
  packets = Packets(Layer0());
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[1].type, 51u);
  EXPECT_EQ(packets[2].type, 49u);
  EXPECT_EQ(Words(packets[2]), std::vector<uint32_t>{index});
  // Both references are dropped: the description takes a new entry.
  const uint32_t again = game::QueueCreateSceneNode(r, 0xDE5C);
  EXPECT_EQ(Packets(Layer0()).size(), 4u);
  EXPECT_EQ(Words(Packets(Layer0())[3]), (std::vector<uint32_t>{0xDE5C, again}));
}

TEST_F(PacketWritersTest, ViewForwardersReachTheMainView) {
  const uint32_t r = renderer_;
  auto scene = rex::GuestRef<game::ViewDrawState>(View()->sceneContext);
  struct TypeCase {
    int32_t count;
    uint32_t flags_a, flags_b, expected;
  };
  // The first case meets every condition and gives 1. The others fail through a target count of 0,
  // a clear bit 0 in flagWord, a clearedWord of 0, and a negative count.
  for (const TypeCase& c : {TypeCase{1, 7, 1, 1}, TypeCase{0, 7, 1, 0}, TypeCase{1, 6, 1, 0}, TypeCase{1, 0xF, 0, 0},
                            TypeCase{-1, 7, 1, 0}}) {
    scene->targetCount = c.count;
    scene->flagWord = c.flags_a;
    scene->clearedWord = c.flags_b;
    EXPECT_EQ(game::GetViewTypeWord(r), c.expected) << c.count << " " << c.flags_a << " " << c.flags_b;
    EXPECT_EQ(game::ViewCallD(r), (c.flags_a & 1) == 0 ? 1u : 0u) << "1 while no scene is attached";
  }

  // The scene set-up runs only for a view without a scene.
  const uint32_t configuration = Record(2, 0x77);
  R()->reserved = 0;
  // Bit 0 means that a scene is attached. 0x101 and 0x100 differ in that bit alone, so it must be
  // what decides whether the set-up runs.
  scene->flagWord = 0x101;
  game::ViewSetupPair(r, configuration);
  EXPECT_EQ(R()->reserved, 0u);
  scene->flagWord = 0x100;
  game::ViewSetupPair(r, configuration);
  EXPECT_EQ(R()->reserved, 0x78u);

  View()->pendingKind = game::kNoPendingQueueSet;
  game::ViewCallF(r);
  EXPECT_EQ(View()->pendingKind, 0u);

  // Packet 55 with the source's 16 words into the queue of the layer code.
  const uint32_t source = Record(16, 0x5500);
  // The layer code picks the queue: screen goes to layer 1, frame to the set's queue and overlay
  // to layer 2. The queues are not reset before this, so finding exactly one packet in each also
  // shows that the calls above wrote none there.
  game::QueueDrawVerticesRecord(r, source, game::kViewLayerScreen);
  game::QueueDrawVerticesRecord(r, source, game::kViewLayerFrame);
  game::QueueDrawVerticesRecord(r, source, game::kViewLayerOverlay);
  for (uint32_t slot : {Layer1(), SetQueue(), uint32_t(View()->layer2[View()->index])}) {
    const auto packets = Packets(slot);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, 55u);
    EXPECT_EQ(Words(packets[0]), Counting(16, 0x5500));
  }
}

TEST_F(PacketWritersTest, StatePacketsTakeEffectOnReplay) {
  Start();
  const uint32_t r = renderer_;
  game::QueueSetQueueParam24(r, 0);
  game::QueueSetQueueParam26(r, 0, 1);
  // The writers only queue the change, and the parameters are set when the packets are replayed.
  // They are stored in the queue's own record: mode 0 arrives as 4 in entry 3, and packet 26's
  // pair in entries 0 and 1.
  game::RunViewQueue(QueueOf(Layer1()));
  auto q = Queue(Layer1());
  EXPECT_EQ(q->groupParam[3], 4u);
  EXPECT_EQ(q->groupParam[0], 0u);
  EXPECT_EQ(q->groupParam[1], 1u);
}

}  // namespace

// The 2D primitive packet writers (types 13 to 18): their payloads byte for
// byte, their refusals, and their packets replayed through the interpreter.
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/render_handlers/screen_primitives.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/primitive_writers.h"
#include "game/render_queue/queue_sets.h"
#include "render_queue_test.h"

namespace {

namespace rg = rex::graphics;
using game::Renderer;
using game::RenderView;

// Any value no expected word uses would do; a gap that a writer zeroes or scribbles on then
// differs from 0xCD and fails the byte comparison.
constexpr uint8_t kFill = 0xCD;  // what the queue buffer held before a packet
constexpr uint32_t kColour = 0xFF112233;

// A Renderer with a main view made by CreateView, the graphics manager
// started, and source records of the writers: source vertex i is (10 + i,
// 100 + i) with 8 more bytes that are not read, texel pair i (0x1000 + i,
// 0x8000 + i), colour k 0xC0000000 + k, and three texture slots.
class PrimitiveWritersTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    // The range has to be claimed before the constants are written into it, and both steps come
    // before Start().
    Claim(game::kCornerMeanFactor, game::kScreenPrimitiveImageDataEnd - game::kCornerMeanFactor);
    game::WriteScreenPrimitiveImageData();
    Start();
    renderer_ = Next(sizeof(Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    // The writers are handed the renderer and nothing else that leads to a queue, so this link is
    // how they reach layer 1 of the view. Without it the packets would have no queue to land in.
    rex::GuestRef<Renderer>(renderer_)->mainView = view_;
    vertices_ = Next(16 * kSources);
    texels_ = Next(4 * kSources);
    for (uint32_t i = 0; i < kSources; ++i) {
      // Source vertices lie 16 bytes apart while most packets store positions 8 bytes apart. A
      // writer that stepped 8 bytes through the source would copy 0xEEEEEEEE as its second
      // position, which matches no expected word.
      PutFloats(vertices_ + 16 * i, {X(i), Y(i)});
      WriteBE<uint64_t>(vertices_ + 16 * i + 8, 0xEEEEEEEEEEEEEEEEull);
      WriteBE<uint16_t>(texels_ + 4 * i, uint16_t(0x1000 + i));
      WriteBE<uint16_t>(texels_ + 4 * i + 2, uint16_t(0x8000 + i));
    }
    colours_ = Next(16);
    for (uint32_t k = 0; k < 4; ++k) WriteBE<uint32_t>(colours_ + 4 * k, 0xC0000000 + k);
    slots_ = Next(12);
    // These are plain marker words, not texture entries. They serve the tests that compare copied
    // words; a test that reads a texture's size or draws with it needs a real entry from
    // NewTextureEntry.
    for (uint32_t k = 0; k < 3; ++k) WriteBE<uint32_t>(slots_ + 4 * k, 0xE0 + k);
  }
  void TearDown() override {
    // The view goes before the base fixture is torn down, the reverse of SetUp.
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }

  // A texture entry with a new width x height texture.
  uint32_t NewTextureEntry(uint32_t width, uint32_t height) {
    return PutTextureEntry(Next(8), console::CreateTexture(device(), width, height, 1, 0, 0, 0x18280186, 0, 3));
  }

  // Enough for the largest packet written in full, two quads with 8 vertices. The refused counts
  // ask for far more, so a writer that copied before checking would run past these records.
  static constexpr uint32_t kSources = 12;
  static float X(uint32_t i) { return 10.0f + float(i); }
  static float Y(uint32_t i) { return 100.0f + float(i); }
  // The two big-endian halves of a pair read as one word, which is how the packets carry them.
  // Pair 2 is 0x1002 and 0x8002, so Texel(2) is 0x10028002.
  static uint32_t Texel(uint32_t i) { return (0x1000 + i) << 16 | (0x8000 + i); }

  // Returns the slot that holds the queue's address, not the queue, so callers go through Queue or
  // QueueOf. The index is read on each call, so the result follows the view's current half.
  uint32_t Layer1() const {
    auto v = rex::GuestRef<RenderView>(view_);
    return v->layer1[v->index];
  }
  // Empties layer 1 and fills its buffer with kFill.
  void FreshLayer1() {
    // The reset drops the earlier packets, then the fill wipes their bytes; without the fill,
    // words left by the previous case could pass for words the writer stored. 4096 bytes is far
    // beyond the largest payload compared, 112 bytes.
    game::ResetCommandQueue(Layer1());
    auto q = Queue(Layer1());
    std::memset(rex::GuestToHost(q->data), kFill, 4096);
  }
  // The size is the payload's length in bytes without the 8-byte header, and the payload is the
  // guest address just after that header.
  struct Packet {
    uint32_t type = 0, size = 0, payload = 0;
  };
  // Walks the headers from data up to end, so an empty queue, whose end equals its data, gives an
  // empty list. The step comes from PacketBytes and not from size + 8, because the space a packet
  // takes in the queue is the queue's own rule.
  std::vector<Packet> Packets() const {
    auto q = Queue(Layer1());
    std::vector<Packet> packets;
    for (uint32_t p = q->data; p < q->end;) {
      const uint32_t size = ReadBE<uint32_t>(p + 4);
      packets.push_back({ReadBE<uint32_t>(p), size, p + 8});
      p += uint32_t(game::PacketBytes(size));
    }
    return packets;
  }

  uint32_t renderer_ = 0, view_ = 0, vertices_ = 0, texels_ = 0, colours_ = 0, slots_ = 0;
};

// Expected payload words by offset; every other byte keeps kFill.
using Words = std::map<uint32_t, uint32_t>;
// Floats are compared as bit patterns, so a position has to arrive exactly: 10.0f must be stored
// as 0x41200000.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
void AddPosition(Words& w, uint32_t at, float x, float y) {
  w[at] = Bits(x);
  w[at + 4] = Bits(y);
}

// Runs one writer per case on a fresh layer and compares the whole payload, gaps included. In
// packet 13, for example, bytes 4 to 15 and the 8 bytes after each corner must still hold kFill.
TEST_F(PrimitiveWritersTest, EveryWriterFillsItsPayloadAndLeavesTheRestAsItWas) {
  const uint32_t r = renderer_, v = vertices_, t = texels_, slot = slots_;
  const uint32_t entry = NewTextureEntry(256, 128);
  const uint32_t entry_slot = Next(4);
  // The writers take the address of a word that holds the texture entry, and store that word in
  // the packet. This extra cell gives the whole-texture case a word naming a real entry.
  WriteBE<uint32_t>(entry_slot, entry);
  const uint32_t position = Next(8), rect = Next(16), extra = Next(8);
  PutFloats(position, {10.5f, 20.25f});
  PutFloats(extra, {0.75f, -3.0f});
  // Four (u, v) corners: (16, 8), (48, 8), (48, 40), (16, 40). The drawn size comes from them, 48
  // - 16 = 32 wide and 40 - 8 = 32 high, which the rectangle case expects.
  const uint16_t rect_pairs[8] = {16, 8, 48, 8, 48, 40, 16, 40};
  for (uint32_t i = 0; i < 8; ++i) WriteBE<uint16_t>(rect + 2 * i, rect_pairs[i]);

  // Packet 14 is a 12-byte head, 4n positions of 8 bytes, then 4n texel pairs of 4 bytes, 12 + 48n
  // in all. One quad has its texels at 44 and is 60 bytes long, two have them at 76 and take 108,
  // and none leaves the bare head of 12.
  auto quads = [&](uint32_t n) {
    Words w{{0, n}, {4, kColour}, {8, 0xE0}};
    for (uint32_t i = 0; i < 4 * n; ++i) {
      AddPosition(w, 12 + 8 * i, X(i), Y(i));
      w[12 + 32 * n + 4 * i] = Texel(i);
    }
    return w;
  };
  // Corners lie 16 bytes apart here, with 8 untouched bytes after each position. A texels_at of 0
  // means the packet has no texels; that works as a mark because offset 0 always holds a head
  // word. The map is taken by value, so the caller's head words are extended in a copy.
  auto four_corners = [&](Words w, uint32_t corners_at, uint32_t texels_at) {
    for (uint32_t k = 0; k < 4; ++k) {
      AddPosition(w, corners_at + 16 * k, X(k), Y(k));
      if (texels_at != 0) w[texels_at + 4 * k] = Texel(k);
    }
    return w;
  };
  // Packet 16 holds the four corners worked out from one position and a size, going round the
  // rectangle from (x, y). They fill 4 to 35, the texture word follows at 36, the texel pairs at
  // 40 to 55 and the two extra floats at 56 and 60.
  auto textured = [&](float x, float y, float width, float height, uint32_t texture, const uint32_t pairs[4]) {
    Words w{{0, kColour}, {36, texture}, {56, Bits(0.75f)}, {60, Bits(-3.0f)}};
    AddPosition(w, 4, x, y);
    AddPosition(w, 12, x + width, y);
    AddPosition(w, 20, x + width, y + height);
    AddPosition(w, 28, x, y + height);
    for (uint32_t k = 0; k < 4; ++k) w[40 + 4 * k] = pairs[k];
    return w;
  };
  const uint32_t rect_words[4] = {16 << 16 | 8, 48 << 16 | 8, 48 << 16 | 40, 16 << 16 | 40};
  // Without a rectangle the texel corners are the texture's own size, U in the high half and V in
  // the low: (0, 0), (256, 0), (256, 128), (0, 128).
  const uint32_t level_words[4] = {0, 256u << 16, 256u << 16 | 128, 128};
  // A fan with n = 1 has n + 2 = 3 vertices. Three positions from 12 end at 36, where three texel
  // pairs start and end at 48, the packet's size.
  Words fan{{0, 1}, {4, kColour}, {8, 0xE0}};
  for (uint32_t i = 0; i < 3; ++i) {
    AddPosition(fan, 12 + 8 * i, X(i), Y(i));
    fan[36 + 4 * i] = Texel(i);
  }
  // Packet 17 keeps its three texture words between corners and texels. The four pairs from 92 end
  // at 108 while the size is 112, so the last 4 bytes must keep kFill, as must 72 to 79 after the
  // last corner.
  Words op11 = four_corners({{0, kColour}, {80, 0xE0}, {84, 0xE1}, {88, 0xE2}}, 16, 92);
  Words colour_quads = four_corners({{0, 0xE0}}, 32, 96);
  // Packet 15 has a colour for each corner at 4 to 19, with 20 to 31 left alone before the corners
  // start at 32.
  for (uint32_t k = 0; k < 4; ++k) colour_quads[4 + 4 * k] = 0xC0000000 + k;

  struct Case {
    const char* name;
    std::function<void()> write;
    uint32_t type, size;
    Words words;
  };
  // The closures capture by reference and run later, in table order, each on its own fresh layer.
  // The expected words are built here, before any writer has run.
  const Case cases[] = {
      {"13", [&] { game::QueueQuadList(r, v, kColour); }, 13, 80, four_corners({{0, kColour}}, 16, 0)},
      {"14 n=0", [&] { game::QueueQuads(r, 0, v, t, kColour, slot); }, 14, 12, quads(0)},
      {"14 n=1", [&] { game::QueueQuads(r, 1, v, t, kColour, slot); }, 14, 60, quads(1)},
      {"14 n=2", [&] { game::QueueQuads(r, 2, v, t, kColour, slot); }, 14, 108, quads(2)},
      {"15", [&] { game::QueueColourQuads(r, v, t, colours_, slot); }, 15, 112, colour_quads},
      {"16 rectangle", [&] { game::QueueTexturedQuads(r, position, rect, kColour, slot, extra); }, 16, 64,
       textured(10.5f, 20.25f, 32, 32, 0xE0, rect_words)},
      {"16 whole texture",
       [&] {
         // Overwrites the position that the rectangle case used, which is sound only because that
         // case has already run; swapping the two would break the rectangle's expected corners.
         PutFloats(position, {10, 20});
         game::QueueTexturedQuads(r, position, 0, kColour, entry_slot, extra);
       },
       16, 64, textured(10, 20, 256, 128, entry, level_words)},
      {"17", [&] { game::QueueOp11Quads(r, v, t, kColour, slot, slot + 4, slot + 8); }, 17, 112, op11},
      {"18 n=1", [&] { game::QueueFans(r, 1, v, t, kColour, slot); }, 18, 48, fan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshLayer1();
    c.write();
    const auto packets = Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, c.type);
    // Has to stop the case on a mismatch, since the loop below reads c.size bytes of the payload.
    ASSERT_EQ(packets[0].size, c.size);
    std::vector<uint8_t> expected(c.size, kFill);
    for (const auto& [offset, word] : c.words) {
      // Guards the vector against a table offset beyond the payload, which would write outside
      // expected.
      ASSERT_LE(offset + 4, c.size);
      // Guest words are big-endian, so the top byte comes first: kColour becomes FF 11 22 33.
      for (uint32_t b = 0; b < 4; ++b) expected[offset + b] = uint8_t(word >> (24 - 8 * b));
    }
    const uint8_t* got = rex::GuestToHost(packets[0].payload);
    for (uint32_t b = 0; b < c.size; ++b) EXPECT_EQ(got[b], expected[b]) << "byte " << b;
  }
}

// Two refusals are told apart by their log line: a count at or over the limit is "too large"
// before any size matters, while a smaller count whose packet outgrows the queue "does not fit".
// Either way the queue stays as it was.
TEST_F(PrimitiveWritersTest, CountsWhosePacketCannotBeWrittenWriteNone) {
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* logged;
  };
  const uint32_t r = renderer_, v = vertices_, t = texels_, s = slots_;
  // The counts are picked for their arithmetic. 0xFFFFFFFE + 2 is 0 in 32 bits, so a fan would
  // seem to have no vertices. 30000 quads need 12 + 48 * 30000 = 1440012 bytes. 89478486 * 48 is
  // 2^32 + 32, which is where the 44 below comes from.
  const Case cases[] = {
      {"14 at the limit", [&] { game::QueueQuads(r, game::kPrimitiveCountLimit, v, t, kColour, s); }, "too large"},
      {"14 all ones", [&] { game::QueueQuads(r, 0xFFFFFFFF, v, t, kColour, s); }, "too large"},
      {"18 whose n + 2 wraps", [&] { game::QueueFans(r, 0xFFFFFFFE, v, t, kColour, s); }, "too large"},
      {"14 past the queue's room", [&] { game::QueueQuads(r, 30000, v, t, kColour, s); }, "does not fit"},
      // 12 + 48n is 44 in 32 bits: the size must not wrap to one that fits.
      {"14 whose size wraps 32 bits", [&] { game::QueueQuads(r, 89478486, v, t, kColour, s); }, "does not fit"},
      {"18 past the queue's room", [&] { game::QueueFans(r, 100000, v, t, kColour, s); }, "does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshLayer1();
    // Cleared for each case so that a refusal logged by an earlier case cannot keep this one
    // silent.
    Queue(Layer1())->refusalLogged = 0;
    vk8test::LogCapture log;
    c.write();
    EXPECT_TRUE(Packets().empty());
    // Packets() looks no further than end, so the write position is checked separately: a refused
    // packet must not have moved it.
    EXPECT_EQ(Queue(Layer1())->write, Queue(Layer1())->data);
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

// The words of a packet's payload, in parts.
std::vector<uint32_t> Joined(std::initializer_list<uint32_t> a, std::initializer_list<uint32_t> b,
                             std::initializer_list<uint32_t> c = {}) {
  std::vector<uint32_t> words(a);
  words.insert(words.end(), b);
  words.insert(words.end(), c);
  return words;
}

// A count the packet's length does not hold is not walked: the packet is
// not run (logged once), the packets around it are.
TEST_F(PrimitiveWritersTest, APacketWhoseCountPassesItsLengthIsNotRun) {
  const uint32_t context = NewDrawContext();
  WriteBE<uint32_t>(game::kCurrentDrawContext, context);
  const uint32_t entry = NewTextureEntry(256, 128);
  struct Case {
    uint32_t type;
    std::vector<uint32_t> words;  // two screen points (and texels) whatever the count
    bool runs;
  };
  // Six halfwords, three to a point: 0, 0, 0 and then 0x500 = 1280, 0x2D0 = 720, 0. The second
  // point starts in the middle of the second word.
  const std::initializer_list<uint32_t> two_points = {0, 0x500, 0x02D00000};
  // Packets 6 and 11 need 8 + 6n bytes and hold 20, enough for n = 2 but not for the 26 of n = 3.
  // Packet 12 needs 12 + 10n and holds 32, again exactly n = 2. With 0x80000000 the product 6n is
  // 0 in 32 bits, and with 0x66666667 the product 10n is 6, so a check done in 32 bits would let
  // both through.
  const Case cases[] = {
      {6, Joined({2, kColour}, two_points), true},
      {6, Joined({3, kColour}, two_points), false},
      {6, Joined({0x80000000, kColour}, two_points), false},
      {11, Joined({kColour, 3}, two_points), false},
      {12, Joined({kColour, 2, entry}, two_points, {0x01000080, 0}), true},
      {12, Joined({kColour, 3, entry}, two_points, {0x01000080, 0}), false},
      {12, Joined({kColour, 0x66666667, entry}, two_points, {0x01000080, 0}), false},  // 10n wraps 32 bits
  };
  for (const Case& c : cases) {
    // The count is the first word of packet 6 but the second word of packets 11 and 12, after the
    // colour.
    SCOPED_TRACE(testing::Message() << c.type << " with count word " << std::hex << c.words[c.type == 6 ? 0 : 1]);
    FreshLayer1();
    // These packets are built by hand, because no count that disagrees with the length comes out
    // of a writer. A payload address of 0 means the packet did not fit.
    const uint32_t payload = game::BeginPacketIfFits(Layer1(), c.type, 4 * c.words.size());
    ASSERT_NE(payload, 0u);
    for (uint32_t i = 0; i < c.words.size(); ++i) rex::Store<uint32_t>(payload + 4 * i, c.words[i]);
    // Ending takes the address just past the last payload byte, which is how the packet gets its
    // length.
    game::EndCommandPacket(Layer1(), payload + uint32_t(4 * c.words.size()));
    const std::size_t mark = Mark();
    game::InterpretCommandQueue(QueueOf(Layer1()));
    EXPECT_EQ(RecordedSince<rg::ImmediateDraw>(mark).size(), c.runs ? 1u : 0u);
  }
  // Packet 14 through its wrapped handler: one quad's room with a count of 2.
  std::size_t calls = 0;
  // The handler is replaced by a counter, so the test sees whether the wrapper passes the packet
  // on without needing a real texture.
  fakes_.Add(game::kDrawSpriteGroupDAddress, [&](rex::PPCContext&, uint8_t*) { ++calls; });
  for (uint32_t n : {1u, 2u}) {
    FreshLayer1();
    rex::CallGuest(game::QueueQuadsAddress(), renderer_, 1u, vertices_, texels_, kColour, slots_);
    ASSERT_EQ(Packets().size(), 1u);
    // The packet was written for one quad, 60 bytes, and its count is changed afterwards. A count
    // of 2 would need 108 bytes, so the handler must not be called; n = 1 is the control that it
    // otherwise is.
    WriteBE<uint32_t>(Packets()[0].payload, n);
    calls = 0;
    game::InterpretCommandQueue(QueueOf(Layer1()));
    EXPECT_EQ(calls, n == 1 ? 1u : 0u) << n;
  }
}

// Packet 14 from the caller's record to the handler: the count, colour and
// texture words, the positions from 12 (where the host's wrapper reads the
// x values back, 8 bytes apart) and the texels from 12 + 32n.
TEST_F(PrimitiveWritersTest, AQuadsPacketReachesItsHandlerAtTheOffsetsItWasWrittenAt) {
  std::vector<std::vector<uint32_t>> calls;
  // Records the six integer arguments, r3 to r8, in call order: count, positions, texels, colour,
  // texture and a last 0.
  fakes_.Add(game::kDrawSpriteGroupDAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back({uint32_t(ctx.r3.u64), uint32_t(ctx.r4.u64), uint32_t(ctx.r5.u64), uint32_t(ctx.r6.u64),
                     uint32_t(ctx.r7.u64), uint32_t(ctx.r8.u64)});
  });
  for (uint32_t n : {1u, 2u}) {
    SCOPED_TRACE(n);
    FreshLayer1();
    calls.clear();
    rex::CallGuest(game::QueueQuadsAddress(), renderer_, n, vertices_, texels_, kColour, slots_);
    const auto packets = Packets();
    ASSERT_EQ(packets.size(), 1u);
    const uint32_t p = packets[0].payload;
    ASSERT_EQ(ReadBE<uint32_t>(p), n);
    for (uint32_t i = 0; i < 4 * n; ++i) EXPECT_EQ(ReadBE<float>(p + 12 + 8 * i), X(i)) << i;
    game::InterpretCommandQueue(QueueOf(Layer1()));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<uint32_t>{n, p + 12, p + 12 + 32 * n, kColour, 0xE0, 0}));
    // Follows the texel address the handler was given, not the one computed here. For two quads it
    // reads 4 * 7 = 28 bytes in and expects Texel(7), 0x10078007.
    EXPECT_EQ(ReadBE<uint32_t>(calls[0][2] + 4 * (4 * n - 1)), Texel(4 * n - 1)) << "the last texel pair";
  }
}

// Runs of 14, 14, 15 and 17 drawn by the real handlers: each run inside its
// begin state (the pixel shader of its pair) and its end (alpha test on).
TEST_F(PrimitiveWritersTest, SpriteRunsDrawInsideTheirGroupStates) {
  extent()->width = 1280;
  extent()->height = 720;
  // The real handlers draw here, so the slot must name a real entry and not one of the marker
  // words in slots_.
  const uint32_t entry = NewTextureEntry(64, 64);
  const uint32_t slot = Next(4);
  WriteBE<uint32_t>(slot, entry);
  FreshLayer1();
  // The two packets of type 14 follow each other directly and must share one begin and one end; a
  // change of type closes the run and opens the next.
  game::QueueQuads(renderer_, 1, vertices_, texels_, kColour, slot);
  game::QueueQuads(renderer_, 2, vertices_, texels_, kColour, slot);
  game::QueueColourQuads(renderer_, vertices_, texels_, colours_, slot);
  game::QueueOp11Quads(renderer_, vertices_, texels_, kColour, slot, slot, slot);
  auto programs = rex::GuestRef<game::ShaderProgramSet>(globals()->ShaderPrograms);
  auto pixel_shader = [&](uint32_t n) { return ReadBE<uint32_t>(programs->PixelShaders + 4 * n); };
  const std::size_t mark = Mark();
  game::RunViewQueue(QueueOf(Layer1()));
  std::string seen;
  const auto& commands = Frame().commands();
  // Turns the recorded commands into a short string: a letter for a known pixel shader, the vertex
  // count for a draw, "end" for a restore. Other commands leave the token empty and are skipped,
  // so the string shows order without listing every state change.
  for (std::size_t i = mark; i < commands.size(); ++i) {
    std::string token;
    if (const auto* s = std::get_if<rg::ShaderBind>(&commands[i]); s && s->stage == rg::ShaderStage::kPixel) {
      for (const auto& [program, name] : {std::pair{2u, "A"}, {1u, "B"}, {6u, "C"}}) {
        if (s->shader == pixel_shader(program)) token = name;
      }
    } else if (const auto* d = std::get_if<rg::ImmediateDraw>(&commands[i])) {
      token = std::to_string(d->count);
    } else if (vk8test::IsRestoreMark(commands, i)) {
      token = "end";
    }
    if (!token.empty()) seen += (seen.empty() ? "" : " ") + token;
  }
  EXPECT_EQ(seen, "A 4 8 end B 4 end C 4 end");
  // The states after the last run, whatever the group words were.
  const auto states = StatesSince(mark);
  // Needed before end() - 11, which would step outside a shorter list.
  ASSERT_GE(states.size(), 11u);
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(States(states.end() - 11, states.end()),
            (States{{24, 1}, {25, 0}, {26, 4}, {15, 1}, {18, 6}, {19, 7}, {20, 0},
                    {SamplerStateKey(0, 0), 2}, {SamplerStateKey(0, 1), 2}, {SamplerStateKey(0, 4), 1},
                    {SamplerStateKey(0, 5), 1}}));
  // Taken from the whole recording, not from the mark; only the last three binds matter, one for
  // each of the textures of packet 17.
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_GE(binds.size(), 3u);
  for (uint32_t sampler = 0; sampler < 3; ++sampler) {
    EXPECT_EQ(binds[binds.size() - 3 + sampler].sampler, sampler);
    EXPECT_EQ(binds[binds.size() - 3 + sampler].texture, 0u) << "unbound after the run of 17";
  }
  auto scale = rex::GuestRef<game::SpriteTexelScale>(game::SpriteTexelScaleAddress());
  // The comparison is exact, so the expected values are spelled as the same float operations, 2 *
  // (1 / 1280) and not 2 / 1280 by another route.
  EXPECT_EQ(scale->xOffset, 1.0f / 1280);
  EXPECT_EQ(scale->yOffset, -1.0f / 720);
  EXPECT_EQ(scale->xScale, 2.0f * (1.0f / 1280));
  EXPECT_EQ(scale->yScale, 2.0f * (-1.0f / 720));
}

// Packets 6 to 13 as the game writes them, each drawn once by its handler;
// the LOD biases (P+36, P+44, P+32) and the texel coordinates of packet 12
// (P+12+6n) are read where they lie.
TEST_F(PrimitiveWritersTest, ScreenPrimitivePacketsDrawThroughTheInterpreter) {
  // The packets go straight to InterpretCommandQueue, so the current draw context is set by hand;
  // the sprite run test, which uses RunViewQueue, does not have to.
  const uint32_t context = NewDrawContext();
  WriteBE<uint32_t>(game::kCurrentDrawContext, context);
  extent()->width = 1280;
  extent()->height = 720;
  const uint32_t entry = NewTextureEntry(256, 128);
  // Two screen points (0, 0, 0) and (1280, 720, 0) in three words.
  const std::initializer_list<uint32_t> two_points = {0, 0x500, 0x02D00000};
  // Three different biases, so the list checked at the end shows which packet supplied each one
  // and in what order.
  const uint32_t one = Bits(1.0f), bias8 = Bits(-1.0f), bias9 = Bits(-2.0f), bias10 = Bits(-3.0f);
  // Index k is packet type 6 + k, so the order must not change. The filler words put each bias at
  // its offset: in packet 8 the points end at 20 and four words lead to 36, in packet 9 six lead
  // to 44, in packet 10 three lead to 32.
  const std::vector<uint32_t> packets[] = {
      Joined({2, kColour}, two_points),                                             // 6: count, colour
      Joined({kColour}, two_points),                                                // 7
      Joined({kColour, entry}, two_points, {0, 0, one, one, bias8}),                // 8
      Joined({kColour, entry}, two_points, {0, 0, one, one, one, one, bias9}),      // 9
      Joined({kColour, entry}, two_points, {0, 0, 0, bias10}),                      // 10
      Joined({kColour, 2}, two_points),                                             // 11: colour, count
      Joined({kColour, 2, entry}, two_points, {0x01000080, 0}),                     // 12
      Joined({kColour, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), // 13
  };
  FreshLayer1();
  for (uint32_t k = 0; k < 8; ++k) {
    const auto& words = packets[k];
    const uint32_t payload = game::BeginPacketIfFits(Layer1(), 6 + k, uint32_t(4 * words.size()));
    ASSERT_NE(payload, 0u);
    for (uint32_t i = 0; i < words.size(); ++i) rex::Store<uint32_t>(payload + 4 * i, words[i]);
    game::EndCommandPacket(Layer1(), payload + uint32_t(4 * words.size()));
  }
  const std::size_t mark = Mark();
  game::InterpretCommandQueue(QueueOf(Layer1()));
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 8u);
  const uint32_t primitives[8] = {3, 13, 13, 13, 13, 6, 6, 13};
  // Packets 6, 11 and 12 draw as many vertices as their count word says. Packets 7 to 10 carry two
  // points and packet 13 four corners, and each draws four vertices.
  const uint32_t counts[8] = {2, 4, 4, 4, 4, 2, 2, 4};
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(draws[k].primitive, primitives[k]) << "packet " << 6 + k;
    EXPECT_EQ(draws[k].count, counts[k]) << "packet " << 6 + k;
  }
  // The offsets are bytes into vertices of five floats, 20 bytes each: 12 and 16 are U and V of
  // the first vertex, 20 is x of the second. Its pixel 1280 of 1280 maps to 1, less 1 / 1280. The
  // texel word 0x01000080 is (256, 128), the full size of the texture, hence 1 and 1.
  EXPECT_NEAR(DrawnFloat(draws[6], 20), 1.0f - 1.0f / 1280, 1e-6f) << "packet 12: second point";
  EXPECT_EQ(DrawnFloat(draws[6], 12), 1.0f) << "packet 12: U of texel 256";
  EXPECT_EQ(DrawnFloat(draws[6], 16), 1.0f) << "packet 12: V of texel 128";
  std::vector<uint32_t> biases;
  for (const auto& [state, value] : StatesSince(mark)) {
    // Zero values are left out, so a bias set back to 0 does not appear between the three.
    if (state == SamplerStateKey(0, 7) && value != 0) biases.push_back(value);
  }
  EXPECT_EQ(biases, (std::vector<uint32_t>{bias8, bias9, bias10}));
}

}  // namespace

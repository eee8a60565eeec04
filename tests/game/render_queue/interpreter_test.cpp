/*
 * Queues packets, replays them and checks what came out: recorded device commands, handler calls,
 * the draw state, the shade record and the queue's own fields. A replay walks the packets from the
 * start of the queue up to end and picks the handler by type, stopping at a packet whose size is
 * broken. It rewinds write but keeps end, so a second replay runs the same packets again, while a
 * packet queued after a replay overwrites the old ones from the start. Where only the call
 * matters, fakes_ takes the handler's place.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/graphics_device/render_object_slots.h"
#include "game/math/math_data.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_packets.h"
#include "game/render_queue/interpreter.h"
#include "render_queue_test.h"

namespace {

namespace rg = rex::graphics;
using vk8test::RenderQueueTest;

// Start() comes after the base set-up; the tests then read the recorded commands through Frame()
// and Recorded().
class InterpreterTest : public RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
  }
  // Replays the queue of a slot as the render thread does.
  static void Replay(uint32_t slot) { game::ExecuteDrawQueue(slot); }
  // Pixel shader n of the shader library.
  uint32_t PixelShader(uint32_t n) const {
    return ReadBE<uint32_t>(rex::GuestRef<game::ShaderProgramSet>(globals()->ShaderPrograms)->PixelShaders + 4 * n);
  }
};

// The sprite handlers record where in the device's frame they ran; the
// begin hooks show as the pixel shader of their pair, the ends as their
// first restored state (alpha test on).
TEST_F(InterpreterTest, GroupHooksBracketEveryRunOfOneSpriteType) {
  // A run is a row of packets of one type. Another type in between ends it, even one that shows
  // nothing itself: 14, 99, 14 gives two runs, each with its own begin and end, while 14, 14
  // shares one pair.
  struct Call {
    // The number of commands recorded before the call, so the call falls just ahead of the command
    // with this index.
    std::size_t at;
    uint32_t type;
  };
  std::vector<Call> calls;
  auto record = [&](uint32_t type) {
    // type is captured by value, because the handler runs after record() has returned and its
    // parameter is gone.
    return [&, type](rex::PPCContext&, uint8_t*) { calls.push_back({Frame().commands().size(), type}); };
  };
  fakes_.Add(game::kDrawSpriteGroupDAddress, record(14));
  fakes_.Add(game::kDrawSpriteGroupEAddress, record(15));
  fakes_.Add(game::kDrawSpriteGroupFAddress, record(17));
  struct Case {
    std::vector<uint32_t> types;
    std::string expected;
  };
  const Case cases[] = {
      {{14, 14, 15}, "A 14 14 end B 15 end"},
      {{14, 99, 14}, "A 14 end A 14 end"},
      {{17}, "C 17 end"},
      {{5, 71}, ""},
  };
  for (const Case& c : cases) {
    calls.clear();
    // The frame keeps growing over the cases, so each case reads from this index on.
    const std::size_t first = Frame().commands().size();
    const uint32_t slot = NewQueue();
    for (uint32_t type : c.types) Packet(slot, type, {0, 0, 0, 0});
    Replay(slot);
    std::string seen;
    auto add = [&](const std::string& token) { seen += (seen.empty() ? "" : " ") + token; };
    std::size_t next_call = 0;
    const auto& commands = Frame().commands();
    // Merges the calls with the commands in the order they happened. i goes one past the last
    // command so that calls made after it are still added, and the break keeps that index from
    // being read.
    for (std::size_t i = first; i <= commands.size(); ++i) {
      while (next_call < calls.size() && calls[next_call].at == i) add(std::to_string(calls[next_call++].type));
      if (i == commands.size()) break;
      const auto* shader = std::get_if<rg::ShaderBind>(&commands[i]);
      if (shader != nullptr && shader->stage == rg::ShaderStage::kPixel) {
        // For 14, 14, 15 the walk meets shader 2, two calls, the restored state, shader 1, one
        // call and the restored state again.
        if (shader->shader == PixelShader(2)) add("A");
        if (shader->shader == PixelShader(1)) add("B");
        if (shader->shader == PixelShader(6)) add("C");
      }
      if (vk8test::IsRestoreMark(commands, i)) add("end");
    }
    EXPECT_EQ(seen, c.expected);
    Release(slot);
  }
  // The end of a type-17 run leaves samplers 0 to 2 without textures.
  const auto binds = Recorded<rg::TextureBind>();
  // These are the last three binds of the whole test, so a new case that binds textures has to
  // stand before {17}.
  ASSERT_GE(binds.size(), 3u);
  for (uint32_t sampler = 0; sampler < 3; ++sampler) {
    EXPECT_EQ(binds[binds.size() - 3 + sampler].sampler, sampler);
    EXPECT_EQ(binds[binds.size() - 3 + sampler].texture, 0u);
  }
}

TEST_F(InterpreterTest, TexturePacketsRunOnceThenFindTheirKeyWordCleared) {
  Claim(game::kTextureTable, sizeof(game::ResourceMap));
  game::ConstructResourceMap(game::kTextureTable);
  ASSERT_EQ(game::InitTextureTable(8), 1u);
  const uint32_t holders = Next(8);
  game::CreateTextureEntry(holders);
  game::CreateTextureEntry(holders + 4);
  const uint32_t loaded = ReadBE<uint32_t>(holders), created = ReadBE<uint32_t>(holders + 4);
  const uint32_t source = Next(3 * 64);
  const uint32_t slot = NewQueue();
  // The key word is the entry in packets 42 to 45 and the key in packet 46. It is the first word
  // except in packet 45, where the row size and row count come before it. Once it is 0, the packet
  // is skipped.
  const uint32_t load = Packet(slot, 42, {loaded, 0, 0x13});
  const uint32_t create = Packet(slot, 44, {created, 0x22, 64, 64, 0x18280186});
  const uint32_t update = Packet(slot, 45, {64, 3, created, source});
  const uint32_t remove = Packet(slot, 46, {0x13});
  const uint32_t without_key = Packet(slot, 43, {0, 0x18});
  vk8test::LogCapture log;
  Replay(slot);
  // Were the words not cleared, packet 44 would try to enter 0x22 again and log a refusal, and
  // packet 42 would enter an entry that packet 46 has already freed.
  Replay(slot);  // the same packets again: end is kept until the next reset
  EXPECT_EQ(game::LookupTextureEntry(0x13), 0u) << "entered once, then removed";
  EXPECT_EQ(game::LookupTextureEntry(0x22), created);
  EXPECT_NE(ReadBE<uint32_t>(created), 0u);
  EXPECT_EQ(game::LookupTextureEntry(0x18), 0u) << "a packet without its key word never runs";
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("not entered"), std::string::npos) << line;
  EXPECT_EQ(ReadBE<uint32_t>(create), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(load), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(load + 8), 0x13u) << "only the key word is cleared";
  EXPECT_EQ(ReadBE<uint32_t>(update + 8), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(update), 64u);
  EXPECT_EQ(ReadBE<uint32_t>(remove), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(without_key + 4), 0x18u);
  Release(slot);
  game::ReleaseTextureTable();
}

TEST_F(InterpreterTest, ViewScenePacketsRunOnlyAfterAViewNodesPacket) {
  const uint32_t context = NewDrawContext();
  const uint32_t shade = ReadBE<uint32_t>(context);
  auto s = rex::GuestRef<game::ShadeRecord>(shade);
  const uint32_t slot = NewQueue(context, game::kQueueSharesNodeRoot);
  // Colour B: hue 120 (green); colour A: hue 0 (red); yaw 90, pitch 0.
  const std::initializer_list<uint32_t> lighting = {120, 255, 255, 0, 255, 255, 90, 0, FloatBits(0.5f)};

  // The payload has three words for colour B, three for colour A, then yaw, pitch and a float.
  // With no packet 52 before it, the packet must leave the shade record at zero.
  Packet(slot, 41, lighting);
  Replay(slot);
  EXPECT_EQ(s->slotA[0][0], 0.0f) << "no packet 52 yet";

  // Packet 52 carries the node list key and the queue's slot. It stands before packet 41 in the
  // same replay, so the lighting is applied this time.
  Packet(slot, 52, {0x5A, slot, 0});
  Packet(slot, 41, lighting);
  Replay(slot);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentNodeListKey), 0x5Au);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewNodesActive), 1u);
  // Colour A, red, goes to slotA and colour B, green, to vectorC, with 255 turned into 1.0. The
  // float at the end of the payload reaches vectorD.
  EXPECT_EQ(s->slotA[0][0], 1.0f);
  EXPECT_EQ(s->slotA[0][1], 0.0f);
  EXPECT_EQ(s->vectorC[0], 0.0f);
  EXPECT_EQ(s->vectorC[1], 1.0f);
  EXPECT_EQ(s->vectorD[0], 0.5f);
  EXPECT_EQ(s->vectorD[2], 0.5f);
  // Yaw 90 with pitch 0 points along x. A quarter turn is not exact in floats, so the third
  // component is compared with 0 within a tolerance.
  EXPECT_FLOAT_EQ(s->slotB[0][0], 1.0f);
  EXPECT_EQ(s->slotB[0][1], 0.0f);
  EXPECT_NEAR(s->slotB[0][2], 0.0f, 1e-6f);

  Packet(slot, 53, {slot});
  Replay(slot);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentNodeListKey), 0u);
  game::ClearViewNodesActive();
  // Packet 41 would write 1.0 here for red, so the 7 stays only if the packet is skipped.
  s->slotA[0][0] = 7.0f;
  Packet(slot, 41, lighting);
  Replay(slot);
  EXPECT_EQ(s->slotA[0][0], 7.0f) << "cleared by the game side";

  // A queue without view nodes ignores packet 52.
  const uint32_t plain = NewQueue(context);
  // This queue has no shared root. The flag was cleared above, so a 0 after the replay shows that
  // packet 52 did not set it.
  Packet(plain, 52, {0x77, plain, 0});
  Replay(plain);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewNodesActive), 0u);
  Release(plain);
  Release(slot);
}

TEST_F(InterpreterTest, TheClearPacketClearsDepthOnlyFromScreenZeroOn) {
  struct Case {
    float depth;
    uint32_t flags;
    float stored;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The stored depth is 1 - depth: 0.25 gives 0.75 and 0 gives 1. A negative depth gives flags 15
  // instead of 63 and a stored 1.0, not 1.5. NaN is not below zero, so it takes the path of a
  // depth clear and stays NaN.
  const Case cases[] = {{-0.5f, 15, 1.0f}, {0.0f, 63, 1.0f}, {0.25f, 63, 0.75f}, {nan, 63, nan}};
  const uint32_t slot = NewQueue();
  for (const Case& c : cases) Packet(slot, 62, {0xFF102030, FloatBits(c.depth)});
  Replay(slot);
  const auto clears = Recorded<rg::ClearTargets>();
  // All the packets run in one replay, one clear for each, so clears[i] belongs to cases[i].
  ASSERT_EQ(clears.size(), std::size(cases));
  for (std::size_t i = 0; i < clears.size(); ++i) {
    EXPECT_EQ(clears[i].flags, cases[i].flags) << cases[i].depth;
    EXPECT_EQ(clears[i].colour, 0xFF102030u);
    EXPECT_EQ(clears[i].stencil, 0u);
    EXPECT_EQ(clears[i].rect_count, 0u);
    // NaN does not compare equal to itself, so EXPECT_EQ would fail on it.
    if (std::isnan(cases[i].stored)) {
      EXPECT_TRUE(std::isnan(clears[i].depth));
    } else {
      EXPECT_EQ(clears[i].depth, cases[i].stored) << cases[i].depth;
    }
  }
  Release(slot);
}

TEST_F(InterpreterTest, TheViewportPacketHoldsXWidthYHeight) {
  const uint32_t slot = NewQueue();
  Packet(slot, 57, {16, 640, 32, 360});
  Replay(slot);
  const auto viewports = Recorded<rg::ViewportSet>();
  ASSERT_FALSE(viewports.empty());
  // The last viewport is read, since a replay can record the draw state's own viewport before it
  // reaches the packet.
  EXPECT_EQ(viewports.back().x, 16u);
  EXPECT_EQ(viewports.back().y, 32u);
  EXPECT_EQ(viewports.back().width, 640u);
  EXPECT_EQ(viewports.back().height, 360u);
  Release(slot);
}

TEST_F(InterpreterTest, MatrixPacketsKeepTheirMatrixInTheQueueAndSetTheDrawState) {
  const uint32_t context = NewDrawContext();
  auto state = rex::GuestRef<game::DrawState>(ReadBE<uint32_t>(context + 4));
  const uint32_t slot = NewQueue(context);
  // View: scale 2; model: translation (3, 4, 5).
  std::vector<uint32_t> view(16, FloatBits(0.0f)), model(16, FloatBits(0.0f));
  for (int i : {0, 5, 10}) view[i] = FloatBits(2.0f);
  view[15] = FloatBits(1.0f);
  for (int i : {0, 5, 10, 15}) model[i] = FloatBits(1.0f);
  model[12] = FloatBits(3.0f);
  model[13] = FloatBits(4.0f);
  model[14] = FloatBits(5.0f);
  auto packet = [&](uint32_t type, const std::vector<uint32_t>& words) {
    const uint32_t payload = game::BeginPacketIfFits(slot, type, 64);
    for (uint32_t i = 0; i < 16; ++i) rex::Store<uint32_t>(payload + 4 * i, words[i]);
    game::EndCommandPacket(slot, payload + 64);
  };
  // The view is queued first, so it is in the draw state when the model packet is handled.
  packet(56, view);
  packet(55, model);
  Replay(slot);
  for (uint32_t i = 0; i < 16; ++i) {
    // Compared as bit patterns, since the matrix has to arrive unchanged.
    EXPECT_EQ(std::bit_cast<uint32_t>(float(Queue(slot)->matrixB[i])), view[i]) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(float(state->view[i])), view[i]) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(float(Queue(slot)->matrixA[i])), model[i]) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(float(state->model[i])), model[i]) << i;
  }
  // In model x view the translation (3, 4, 5) is doubled by the scale, and the last element stays
  // 1.
  const float expected_row3[4] = {6.0f, 8.0f, 10.0f, 1.0f};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(state->modelView[12 + j], expected_row3[j]) << j;
  EXPECT_EQ(state->modelView[0], 2.0f);
  EXPECT_EQ(state->matricesChanged, 1u);
  // Packet 56 rebuilt the view's transforms: the inverse of a scale by 2.
  for (int i : {0, 5, 10}) EXPECT_EQ(state->inverseView[i], 0.5f) << i;
  EXPECT_EQ(state->inverseView[15], 1.0f);
  Release(slot);
}

TEST_F(InterpreterTest, AReplayStartsFromDefaultGroupParametersAndRewindsWriteButNotEnd) {
  const uint32_t context = NewDrawContext();
  const uint32_t slot = NewQueue(context);
  auto q = Queue(slot);
  // No expected value is 9, so parameters 3 and 4 can read 2 and 1 only if the replay sets the
  // defaults first. Packet 26 then sets 0 and 1, and packet 27 sets 2.
  for (auto& p : q->groupParam) p = 9;
  Packet(slot, 26, {5, 6});
  Packet(slot, 27, {7});
  const uint32_t end = q->end;
  // Both packets take 16 bytes, 8 + 8 and 8 + 4 rounded up, so used is 32.
  const uint32_t used = end - q->data;
  Replay(slot);
  const uint32_t expected[5] = {5, 6, 7, 2, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q->groupParam[i], expected[i]) << i;
  EXPECT_EQ(q->peak, used);
  EXPECT_EQ(q->write, q->data);
  EXPECT_EQ(q->end, end);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), context);
  const auto viewports = Recorded<rg::ViewportSet>();
  ASSERT_FALSE(viewports.empty());
  EXPECT_EQ(viewports.back().width, 0u) << "the DrawState's own (empty) viewport";

  // Replayed again before a reset: nothing new was written, the peak stays.
  Packet(slot, 24, {4});
  // write was rewound, so packets 24 and 25 lie over the first two. They set parameters 3 and 4
  // and again take 32 bytes.
  Packet(slot, 25, {3});
  Replay(slot);
  EXPECT_EQ(q->groupParam[3], 4u);
  EXPECT_EQ(q->groupParam[4], 3u);
  EXPECT_GE(q->peak, used);
  Release(slot);
}

TEST_F(InterpreterTest, APacketThatRunsPastTheEndIsNotRunAndEndsTheWalk) {
  int runs = 0;
  fakes_.Add(game::DrawSpriteGroupAddress(1), [&](rex::PPCContext&, uint8_t*) { ++runs; });
  const uint32_t slot = NewQueue();
  // Packets 6 of one point each (8 + 6 bytes of payload).
  Packet(slot, 6, {1, 2, 3, 4});
  const uint32_t broken = Packet(slot, 6, {1, 2, 3, 4});
  Packet(slot, 6, {1, 2, 3, 4});
  // broken - 4 is the size word of the second packet. 8 + 0xFFFFFFF0 is 0xFFFFFFF8, or -8 in 32
  // bits, so a bounds check that adds the size to the address would wrap and let the packet pass.
  WriteBE<uint32_t>(broken - 4, 0xFFFFFFF0);
  Replay(slot);
  // The third packet is whole but is not reached, because its position follows from the size of
  // the second.
  EXPECT_EQ(runs, 1);
  Release(slot);
}

TEST_F(InterpreterTest, PartMaterialAndRenderObjectPacketsReachTheirHandlers) {
  const uint32_t record = Next(4);
  WriteBE<uint32_t>(record, 0xABCD);
  const uint32_t slot = NewQueue();
  // The payload is the address of a record, and the word found there becomes the current material,
  // not the address itself. Address 0 gives material 0.
  Packet(slot, 38, {record});
  Replay(slot);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentPartMaterial), 0xABCDu);
  Packet(slot, 38, {0});
  Replay(slot);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentPartMaterial), 0u);
  Packet(slot, 39, {record});
  Replay(slot);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentPartMaterial), 0xABCDu);

  // 48 (source, slot) and 49 (slot) on the graphics manager's table.
  const uint32_t source = Next(16);
  // Slot records are 16 bytes apart, so slot 7 lies 112 bytes into the table.
  auto object = rex::GuestRef<game::RenderObjectSlot>(globals()->RenderObjectSlots + 16 * 7);
  Packet(slot, 48, {source, 7});
  Replay(slot);
  EXPECT_EQ(object->kind, game::kSlotKindDrawObject);
  EXPECT_EQ(object->key, source);
  EXPECT_EQ(object->referenceCount, 1);
  // Packet 48 left one reference. Packet 49 needs just the slot number to drop it, and the slot is
  // then free.
  Packet(slot, 49, {7});
  Replay(slot);
  EXPECT_EQ(object->kind, game::kSlotKindFree);
  Release(slot);
}

}  // namespace

// The effect modules' quad draws on the recording Direct3D stand-in: the
// states, constants, bindings and the one immediate draw of each, what they
// put back, and what they do without vertices, texture or vertex space.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <string>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_random.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/module11_prisms.h"
#include "game/effect_modules/module2_render.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module_lock.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/main_loop/static_initialisers.h"
#include "game/render_handlers/draw_state.h"
#include "game/support/shared_words.h"
#include "rex/ppc/context.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;
using States = std::vector<std::pair<uint32_t, uint32_t>>;

// Every block lives in one guest area at offsets that do not overlap: the 64 vertices of 36 bytes
// end at offset 0x1900, below the trail fixture's arrays at 0x2000 and 0x2200, the strip fixture's
// at 0x3000 and 0x3400 and the registry entries at 0x4000. A longer array has to keep clear of its
// neighbour.
constexpr uint32_t kArea = 0x40000000;
constexpr uint32_t kEntry = kArea + 0x000;
constexpr uint32_t kContext = kArea + 0x010;
constexpr uint32_t kShade = kArea + 0x100;
constexpr uint32_t kState = kArea + 0x400;
constexpr uint32_t kVertices = kArea + 0x1000;  // up to 64 vertices of 36 bytes
constexpr uint32_t kRegistryEntry = kArea + 0x4000;  // the modules' texture entries, 8 bytes each

class EffectDrawTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(game::EffectModuleStateAddress(), sizeof(game::EffectModuleState));
    // Zeroed module state means no module has an array or a count until a test gives it one, so
    // each test sets up only the module it draws.
    std::memset(rex::GuestToHost(game::EffectModuleStateAddress()), 0, sizeof(game::EffectModuleState));
    Claim(game::kEffectConstants, game::kEffectConstantsEnd - game::kEffectConstants);
    game::WriteEffectConstantsImageData();
    // Not zero, so that its bit pattern, 0x3F000000, can be told from a cleared word where the
    // draws put it into sampler state 7. Written after the constants' image data, so the value
    // holds even if that image covers it.
    WriteBE<float>(game::kEffectDrawZ, 0.5f);
    lock_ = game::ModuleLockAt(game::kModule7LockPosition);
    Claim(lock_, sizeof(game::ModuleLock));
    game::InitLock(lock_);
    prism_lock_ = game::ModuleLockAt(game::kModule11LockPosition);
    Claim(prism_lock_, sizeof(game::ModuleLock));
    game::InitLock(prism_lock_);
    WriteBE<float>(game::kEffectC0, 0.25f);  // c0 (not zero here, so that its bits show)
    PutTextureEntry(kEntry, console::CreateTexture(device(), 8, 8, 1, 0, 0, 0x18280186, 0, 3));
    auto context = Record<game::DrawContext>(kContext);
    context->shade = kShade;
    context->drawState = kState;
    Claim(kShade, sizeof(game::ShadeRecord));
    // The value names its place: component k of vector v reads 100 + 4v + k, so vector 6 starts at
    // 124. A constant loaded from the wrong vector shows by its number.
    for (uint32_t i = 0; i < 47; ++i) WriteBE<float>(kShade + 4 * i, float(100 + i));
    auto state = Record<game::DrawState>(kState);
    // The view x projection holds 1 to 16 and the view 20 to 35, with no value shared, so a
    // register shows which matrix, row and column it came from. The inverse view is the identity:
    // elements 0, 5, 10 and 15 are 1.
    for (uint32_t i = 0; i < 16; ++i) {
      state->viewProjection[i] = float(i + 1);
      state->view[i] = float(20 + i);
      state->inverseView[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    // The draws take no arguments for these records; this word is where the context is published,
    // and the context leads on to the shading record and the draw state.
    WriteBE<uint32_t>(game::kCurrentDrawContext, kContext);
    Claim(kVertices, 64 * 36);
    // Each word carries its own offset, so a copy that starts at the wrong vertex, changes the
    // byte order or uses the wrong stride cannot compare equal. The trail and strip fixtures fill
    // theirs from 0x02000000 and 0x03000000, which keeps the arrays apart as well.
    for (uint32_t i = 0; i < 64 * 36; i += 4) WriteBE<uint32_t>(kVertices + i, 0x01000000u + i);
  }

  // The module's texture entry as the registry hands it out: its first word
  // is the texture record `record` (whose first word is the texture).
  void BindTexture(int module, uint32_t record) {
    // Eight bytes per module keep the entries apart; module 11's, for example, is at kArea +
    // 0x4058.
    const uint32_t entry = kRegistryEntry + 8 * uint32_t(module);
    Claim(entry, 8);
    WriteBE<uint32_t>(entry, record);
    // A record of 0 clears the shared word itself, so the module finds no entry at all rather than
    // an entry that holds a null record.
    game::StoreSharedWord(game::EffectTextureEntryAddress(module), record != 0 ? entry : 0);
  }
  float VertexConstant(uint32_t reg, uint32_t c) const {
    return rex::GuestRef<console::GraphicsDevice>(device())->VertexConstants[reg][c];
  }
  // Reads what the draw put into the frame still being built, not the guest array, and returns it
  // as a vector so that it compares directly with Guest().
  std::vector<uint8_t> Drawn(const rg::ImmediateDraw& draw) const {
    const auto bytes = console::PendingFrame(device())->Data(draw.vertices);
    return {bytes.begin(), bytes.end()};
  }
  std::vector<uint8_t> Guest(uint32_t address, uint32_t size) const {
    const uint8_t* p = rex::GuestToHost(address);
    return {p, p + size};
  }
  // Read atomically: the count changes under a drawer thread in the lock tests.
  int32_t LockCount() const { return LockCountOf(lock_); }
  // As the tests below read it, -1 is a free lock, 0 one that is held with nobody waiting, and 1
  // one that is held while a second thread waits.
  static int32_t LockCountOf(uint32_t lock) {
    return int32_t(rex::GuestAtomicLoad32(lock + uint32_t(offsetof(game::ModuleLock, lockCount))));
  }
  // Sampler states are 32-bit words, so the float is compared by its bits and not by a converted
  // value.
  static uint32_t ZBits() { return rex::Load<uint32_t>(game::kEffectDrawZ); }
  // Fills module 7's render buffer and count as the worker's swap leaves them.
  static void Module7Frame(uint32_t vertices, uint32_t count) {
    // Written without taking the module's lock, which is fine only while no drawer thread is
    // running; the tests call this before they start one.
    game::EffectModules()->module7.renderBuffer = vertices;
    game::EffectModules()->module7.renderCount = count;
  }
  // Module 11's published half, as its swap leaves it.
  static void Module11Frame(uint32_t vertices, uint32_t count) {
    game::EffectModules()->module11.renderBuffer = vertices;
    game::EffectModules()->module11.renderCount = count;
  }

  // One declaration bind (entry `declaration`) and one shader pair
  // (`program`) since the mark.
  void ExpectDeclarationAndProgram(std::size_t mark, uint32_t declaration, uint32_t program) const {
    // A failed ASSERT returns from this helper only, and the calling test goes on to its next
    // check.
    const auto declarations = RecordedSince<rg::DeclarationBind>(mark);
    ASSERT_EQ(declarations.size(), 1u);
    // Without this check a declaration that was never created would pass, since 0 would equal 0 in
    // the comparison that follows.
    EXPECT_NE(declarations[0].declaration, 0u);
    EXPECT_EQ(declarations[0].declaration, game::VertexDeclarationAt(declaration));
    // Two binds are one pixel and one vertex shader; both come from the same program index, and
    // the stage decides which table is consulted.
    EXPECT_EQ(RecordedSince<rg::ShaderBind>(mark).size(), 2u);
    for (const auto& shader : RecordedSince<rg::ShaderBind>(mark)) {
      EXPECT_EQ(shader.shader, shader.stage == rg::ShaderStage::kPixel ? game::PixelShaderAt(program)
                                                                        : game::VertexShaderAt(program));
    }
  }

  // Sampler state `state` of sampler 0 in StatesSince.
  static constexpr uint32_t S(uint32_t state) { return SamplerStateKey(0, state); }

  // Guest addresses of module 7's and module 11's locks, 0 until SetUp has looked them up.
  uint32_t lock_ = 0, prism_lock_ = 0;
};

// Modules 1, 3, 4, 8, 10 and 12: their vertex arrays.
void SetQuadArray(int module, uint32_t vertices, uint32_t count) {
  auto m = game::EffectModules();
  switch (module) {
    case 1: m->module1.vertexArray = vertices; m->module1.vertexCount = count; break;
    case 3: m->module3.vertexArray = vertices; m->module3.vertexCount = count; break;
    case 4: m->module4.vertexArray = vertices; m->module4.vertexCount = count; break;
    case 8: m->module8.vertexArray = vertices; m->module8.vertexCount = count; break;
    case 10: m->module10.vertexArray = vertices; m->module10.vertexCount = count; break;
    case 12: m->module12.vertexArray = vertices; m->module12.vertexCount = count; break;
    // Modules 2, 7, 9 and 11 keep their vertices in other fields and have their own setters, so a
    // number outside the list changes nothing.
    default: break;
  }
}

// One row per module that draws a single plain quad list. The fields hold only what differs
// between these modules; what they share is written out in the tests that walk the table.
struct QuadCase {
  const char* name;
  int module;
  void (*draw)();
  // The destination is the value of render state 19 during the draw. Afterwards it is 7 for every
  // row, so for modules 10 and 12 the same value is written twice.
  uint32_t declaration, program, destination;
  // Whether the module sets states 10 and 12 before its draw. Where this is false, state 12 is not
  // written afterwards either, while state 10 still is.
  bool depth;
  bool samplers = true;  // sampler states 6 and 7 set and put back
};
// Module 1 is the one row without sampler states and module 4 the one without the depth states, so
// both flags are tested in either position.
const QuadCase kQuadCases[] = {
    {"module 1", 1, &game::FxModule1Draw, 64, 116, 1, true, false},
    {"module 3", 3, &game::FxModule3Draw, 64, 116, 1, true},
    {"module 4", 4, &game::FxModule4Draw, 65, 117, 1, false},
    {"module 8", 8, &game::FxModule8Draw, 64, 116, 1, true},
    {"module 10", 10, &game::FxModule10Draw, 60, 112, 7, true},
    {"module 12", 12, &game::FxModule12Draw, 63, 115, 7, true},
};

// Builds the exact list of state writes each row should cause and compares it whole, so an extra,
// missing or reordered write fails as surely as a wrong value.
TEST_F(EffectDrawTest, EachQuadModuleDrawsItsArrayWithItsStatesAndPutsThemBack) {
  for (const QuadCase& c : kQuadCases) {
    SCOPED_TRACE(c.name);
    BindTexture(c.module, kEntry);
    SetQuadArray(c.module, kVertices, 8);
    // Taken after the texture and array are in place; the Since queries return only what was
    // recorded later, which keeps one module's calls out of the next one's checks.
    const std::size_t mark = Mark();
    c.draw();
    // Writes are listed even when they change nothing. Module 3 gives {10,1} {12,0} {18,6} {19,1}
    // and its two sampler states, then {10,1} {12,1} {18,6} {19,7} and the sampler states again;
    // module 4 begins at {18,6} and has no entry for state 12.
    States expected;
    if (c.depth) expected.insert(expected.end(), {{10, 1}, {12, 0}});
    expected.insert(expected.end(), {{18, 6}, {19, c.destination}});
    if (c.samplers) expected.insert(expected.end(), {{S(6), 1}, {S(7), ZBits()}});
    // Outside the depth condition on purpose: module 4 writes state 10 on the way out although it
    // did not set it on the way in.
    expected.push_back({10, 1});
    if (c.depth) expected.push_back({12, 1});
    expected.insert(expected.end(), {{18, 6}, {19, 7}});
    if (c.samplers) expected.insert(expected.end(), {{S(6), 2}, {S(7), ZBits()}});
    EXPECT_EQ(StatesSince(mark), expected);
    const auto textures = RecordedSince<rg::TextureBind>(mark);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].sampler, 0u);
    // The bind must name the texture found by following the registry entry to the record and the
    // record's first word, not the address of either step.
    EXPECT_EQ(textures[0].texture, ReadBE<uint32_t>(kEntry));
    const auto declarations = RecordedSince<rg::DeclarationBind>(mark);
    ASSERT_EQ(declarations.size(), 1u);
    EXPECT_NE(declarations[0].declaration, 0u);
    EXPECT_EQ(declarations[0].declaration, game::VertexDeclarationAt(c.declaration));
    EXPECT_EQ(RecordedSince<rg::ShaderBind>(mark).size(), 2u);
    for (const auto& shader : RecordedSince<rg::ShaderBind>(mark)) {
      EXPECT_EQ(shader.shader, shader.stage == rg::ShaderStage::kPixel ? game::PixelShaderAt(c.program)
                                                                        : game::VertexShaderAt(c.program));
    }
    const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, 13u) << "a quad list";
    EXPECT_EQ(draws[0].count, 8u);
    EXPECT_EQ(draws[0].stride, 36u);
    EXPECT_EQ(Drawn(draws[0]), Guest(kVertices, 8 * 36)) << "copied unchanged";
    // c0-c3 the view x projection; c4-c7 the view's rotation, transposed.
    for (uint32_t r = 0; r < 4; ++r) {
      // Rows go into registers as they stand: c2's second component is element 9 of the matrix,
      // which holds 10.
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(VertexConstant(r, k), float(4 * r + k + 1)) << r << k;
    }
    for (uint32_t r = 0; r < 3; ++r) {
      // Row and column trade places here: c5's third component (r = 1, k = 2) is view element 9,
      // which holds 29. An untransposed copy would give 26. The fourth components are not checked.
      for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(VertexConstant(4 + r, k), float(20 + 4 * k + r)) << r << k;
    }
    SetQuadArray(c.module, 0, 0);
    BindTexture(c.module, 0);
  }
}

// Runs the draw with state 12 at 0 and again at 1, because a module that forced either value would
// still pass one of the two halves.
TEST_F(EffectDrawTest, ModuleFourLeavesTheDepthWriteAsItFoundIt) {
  BindTexture(4, kEntry);
  SetQuadArray(4, kVertices, 4);
  game::SetDeviceRenderState(device(), 12, 0);
  game::FxModule4Draw();
  EXPECT_EQ(console::GetRenderState(device(), 12), 0u);
  EXPECT_EQ(console::GetRenderState(device(), 19), 7u);
  game::SetDeviceRenderState(device(), 12, 1);
  game::FxModule4Draw();
  EXPECT_EQ(console::GetRenderState(device(), 12), 1u);
}

TEST_F(EffectDrawTest, NothingToDrawLeavesTheDeviceUntouched) {
  struct Case {
    const char* name;
    uint32_t vertices, count, entry;
  };
  // Each case takes away exactly one of the three things a draw needs and leaves the other two
  // valid, so every early exit is reached by itself.
  const Case cases[] = {
      {"no texture", kVertices, 8, 0}, {"count 0", kVertices, 0, kEntry}, {"no array", 0, 8, kEntry}};
  for (const QuadCase& q : kQuadCases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(q.name) + ", " + c.name);
      BindTexture(q.module, c.entry);
      SetQuadArray(q.module, c.vertices, c.count);
      const std::size_t mark = Mark();
      q.draw();
      // An unmoved mark is stronger than an empty draw list: not even a state, texture or shader
      // bind was recorded.
      EXPECT_EQ(Mark(), mark);
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("module 7, ") + c.name);
    BindTexture(7, c.entry);
    Module7Frame(c.vertices, c.count);
    const std::size_t mark = Mark();
    game::FxModule7Draw();
    EXPECT_EQ(Mark(), mark);
    // The early exits of modules 7 and 11 have to release their lock too; otherwise the next
    // thread to enter it would wait forever.
    EXPECT_EQ(LockCount(), -1) << "left";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("module 11, ") + c.name);
    BindTexture(11, c.entry);
    Module11Frame(c.vertices, c.count);
    const std::size_t mark = Mark();
    game::FxModule11Draw();
    EXPECT_EQ(Mark(), mark);
    EXPECT_EQ(LockCountOf(prism_lock_), -1) << "left";
  }
}

TEST_F(EffectDrawTest, ARefusedReservationDrawsNothingButPutsTheStatesBack) {
  int refusals = 0;
  // Stands in for the vertex reservation and returns 0 in r3, a null pointer, so each module must
  // give up after it has already set its states.
  fakes_.Add(console::BeginVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    ++refusals;
    ctx.r3.u64 = 0;
  });
  for (const QuadCase& c : kQuadCases) {
    SCOPED_TRACE(c.name);
    BindTexture(c.module, kEntry);
    SetQuadArray(c.module, kVertices, 8);
    // 3 and 9 are values that none of these draws writes. Finding 7 afterwards therefore proves
    // that state 19 was put back, and a 9 left in sampler state 6 proves that module 1 never
    // touched it.
    game::SetDeviceRenderState(device(), 19, 3);
    game::SetDeviceSamplerState(device(), 0, 6, 9);
    const std::size_t mark = Mark();
    c.draw();
    EXPECT_TRUE(RecordedSince<rg::ImmediateDraw>(mark).empty());
    EXPECT_EQ(console::GetRenderState(device(), 19), 7u);
    EXPECT_EQ(console::GetSamplerState(device(), 0, 6), c.samplers ? 2u : 9u);
    EXPECT_EQ(console::GetRenderState(device(), 10), 1u);
  }
  BindTexture(7, kEntry);
  Module7Frame(kVertices, 8);
  const std::size_t mark = Mark();
  game::FxModule7Draw();
  EXPECT_TRUE(RecordedSince<rg::ImmediateDraw>(mark).empty());
  EXPECT_EQ(StatesSince(mark), (States{{14, 0}, {14, 6}}));
  EXPECT_EQ(LockCount(), -1);
  // Module 11 puts back its render states too; its sampler states stay.
  BindTexture(11, kEntry);
  Module11Frame(kVertices, 12);
  game::FxModule11Draw();
  EXPECT_EQ(console::GetRenderState(device(), 12), 1u);
  EXPECT_EQ(console::GetRenderState(device(), 14), 6u);
  EXPECT_EQ(console::GetRenderState(device(), 19), 7u);
  // The quad modules before it left 2 here and module 7 writes no sampler state, so this 1 is
  // module 11's own.
  EXPECT_EQ(console::GetSamplerState(device(), 0, 6), 1u);
  EXPECT_EQ(LockCountOf(prism_lock_), -1);
  // Six quad modules plus modules 7 and 11, one request each: a refusal is not tried again.
  EXPECT_EQ(refusals, 8);
}

// Module 11: its published prism vertices as one triangle strip, copied
// unchanged, additive with depth writes and culling off, under its lock;
// depth testing untouched; sampler states 6 := 1 and 7 := c0's bits, left
// as set; c0-c3 the view x projection, c4-c7 the view's rotation.
TEST_F(EffectDrawTest, ModuleElevenDrawsItsPrismStripUnderItsLock) {
  BindTexture(11, kEntry);
  Module11Frame(kVertices, 24);
  // -2 is a count these tests never see on a lock, so the check fails if the hook below does not
  // run.
  int32_t lock_count_in_draw = -2;
  // Reads the lock count at the moment the vertices are finished, then calls the real EndVertices
  // so that the draw is still recorded.
  fakes_.Add(console::EndVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    lock_count_in_draw = LockCountOf(prism_lock_);
    console::EndVertices(ctx.r3.u32);
  });
  const uint32_t c0 = ReadBE<uint32_t>(game::kEffectC0);
  const std::size_t mark = Mark();
  game::FxModule11Draw();
  EXPECT_EQ(lock_count_in_draw, 0) << "held during the draw";
  EXPECT_EQ(LockCountOf(prism_lock_), -1);
  // Culling, state 14, goes to 0 and back to 6, and the depth write, state 12, to 0 and back to 1.
  // The two sampler states appear once only, since this module does not put them back.
  EXPECT_EQ(StatesSince(mark), (States{{12, 0}, {14, 0}, {18, 6}, {19, 1}, {S(6), 1}, {S(7), c0},
                                       {12, 1}, {14, 6}, {18, 6}, {19, 7}}));
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, 6u) << "a triangle strip";
  EXPECT_EQ(draws[0].count, 24u);
  EXPECT_EQ(draws[0].stride, 36u);
  EXPECT_EQ(Drawn(draws[0]), Guest(kVertices, 24 * 36)) << "copied unchanged";
  const auto textures = RecordedSince<rg::TextureBind>(mark);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].sampler, 0u);
  EXPECT_EQ(textures[0].texture, ReadBE<uint32_t>(kEntry));
  ExpectDeclarationAndProgram(mark, 58, 110);
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(VertexConstant(r, k), float(4 * r + k + 1)) << r << k;
  }
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(VertexConstant(4 + r, k), float(20 + 4 * k + r)) << r << k;
  }
  // A count word above the buffer's 3,072 vertices is held to them.
  Module11Frame(kVertices, 5000);
  // r5 carries the vertex count asked for. The refusal is needed as well: 3,072 vertices of 36
  // bytes are 110,592 bytes, and the test array has room for only 64 vertices, so nothing may be
  // copied.
  fakes_.Add(console::BeginVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r5.u32, 3072u);
    ctx.r3.u64 = 0;
  });
  game::FxModule11Draw();
}

TEST_F(EffectDrawTest, ModuleSevenDrawsItsRenderBufferUnderItsLockWithCullingOff) {
  BindTexture(7, kEntry);
  Module7Frame(kVertices, 12);
  int32_t lock_count_in_draw = -2;
  fakes_.Add(console::EndVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    lock_count_in_draw = LockCount();
    console::EndVertices(ctx.r3.u32);
  });
  const std::size_t mark = Mark();
  game::FxModule7Draw();
  EXPECT_EQ(lock_count_in_draw, 0) << "held during the draw";
  EXPECT_EQ(LockCount(), -1);
  EXPECT_EQ(StatesSince(mark), (States{{14, 0}, {14, 6}})) << "no blend, depth or sampler state";
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, 13u);
  EXPECT_EQ(draws[0].count, 12u);
  // This module's vertices are 32 bytes, not the 36 of the quad modules, so 12 of them cover the
  // first 384 bytes of the shared array.
  EXPECT_EQ(draws[0].stride, 32u);
  EXPECT_EQ(Drawn(draws[0]), Guest(kVertices, 12 * 32));
  ExpectDeclarationAndProgram(mark, 59, 111);
  EXPECT_EQ(RecordedSince<rg::TextureBind>(mark).at(0).texture, ReadBE<uint32_t>(kEntry));
  // c0-c3 the view x projection; c4, c5, c6 vectors 2, 1 and 6 of the
  // shading record.
  EXPECT_EQ(VertexConstant(3, 3), 16.0f);
  // The order matters: c4 must read 108 to 111, c5 104 to 107 and c6 124 to 127.
  const uint32_t vectors[3] = {2, 1, 6};
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(VertexConstant(4 + r, k), float(100 + 4 * vectors[r] + k)) << r << k;
  }
}

TEST_F(EffectDrawTest, ModuleSevensConstantSevenIsTheDirectionOfTheFixedPoint) {
  BindTexture(7, kEntry);
  Module7Frame(kVertices, 4);
  auto state = rex::GuestRef<game::DrawState>(kState);
  struct Case {
    const char* name;
    float z;
    std::array<float, 4> row3;
    std::array<float, 4> expected;
  };
  const float third = 1.0f / std::sqrt(3.0f);
  // With the inverse view's first three rows the identity, the result is z added to the fourth
  // row's x, y and z, divided by its w, then scaled to unit length; the fourth component is 1
  // scaled by the same factor. (6, 0, 8, 2) becomes (3, 0, 4, 1), has length 5 and gives (0.6, 0,
  // 0.8, 0.2). At the origin the length is 0 and all four components must be 0, not a division by
  // zero.
  const Case cases[] = {
      {"at the origin", 0.0f, {0, 0, 0, 1}, {0, 0, 0, 0}},
      {"moved", 0.0f, {3, 0, 4, 1}, {0.6f, 0, 0.8f, 0.2f}},
      {"the point itself", 1.0f, {0, 0, 0, 1}, {third, third, third, third}},
      {"divided by w", 0.0f, {6, 0, 8, 2}, {0.6f, 0, 0.8f, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBE<float>(game::kEffectDrawZ, c.z);
    for (uint32_t k = 0; k < 4; ++k) state->inverseView[12 + k] = c.row3[k];
    game::FxModule7Draw();
    for (uint32_t k = 0; k < 4; ++k) EXPECT_NEAR(VertexConstant(7, k), c.expected[k], 1e-6f) << k;
  }
}

TEST_F(EffectDrawTest, ModuleSevenWaitsForItsLockEvenWithNothingToDraw) {
  BindTexture(7, kEntry);
  // A count of 0 shows that the lock is entered before the count is looked at; a draw that checked
  // first would return without waiting.
  Module7Frame(kVertices, 0);
  // The test thread holds the lock, so the draw has to run on a thread of its own for its wait to
  // be seen.
  game::EnterLock(lock_);
  std::atomic<bool> done{false};
  vk8test::GuestThread drawer([&] {
    game::FxModule7Draw();
    done = true;
    return 0u;
  });
  vk8test::AwaitTrue([&] { return LockCount() == 1; });  // the drawer waits for the lock
  // Checked only once the count shows a waiter; any earlier, the drawer might simply not have
  // started.
  EXPECT_FALSE(done.load());
  game::LeaveLock(lock_);
  drawer.Join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(LockCount(), -1);
}


// Module 9: strips from the packed vertex array, one per group with a count.
class TrailDrawTest : public EffectDrawTest {
 protected:
  static constexpr uint32_t kTrailVertices = kArea + 0x2000;  // 12 vertices of 28 bytes
  static constexpr uint32_t kCounts = kArea + 0x2200;         // 40 counts
  void SetUp() override {
    EffectDrawTest::SetUp();
    Claim(game::kTrailGlowConstants, game::kTrailGlowConstantsEnd - game::kTrailGlowConstants);
    game::WriteTrailGlowImageData();
    Claim(game::kEffectC0, 8);
    // Replaces the 0.25 of the base fixture; these tests expect state 52 to be 0.0f again after
    // the draw.
    WriteBE<float>(game::kEffectC0, 0.0f);
    WriteBE<float>(game::kEffectC1, 1.0f);
    Claim(kTrailVertices, 12 * 28);
    for (uint32_t i = 0; i < 12 * 28; i += 4) WriteBE<uint32_t>(kTrailVertices + i, 0x02000000u + i);
    Claim(kCounts, 160);
    // All forty groups start empty, so a test writes only the counts it wants to see drawn.
    for (uint32_t g = 0; g < 40; ++g) WriteBE<int32_t>(kCounts + 4 * g, 0);
    auto state = Record<game::DrawState>(kState);
    for (uint32_t i = 0; i < 16; ++i) {
      // The projection holds 50 to 65, apart from the view x projection's 1 to 16, so the test can
      // tell which of the two matrices module 9 loads.
      state->projection[i] = float(50 + i);
      // A diagonal of 3, 3, 3, 1 gives the camera axes length 3, which makes a missing
      // normalisation visible.
      state->inverseView[i] = (i % 5 == 0) ? (i == 15 ? 1.0f : 3.0f) : 0.0f;
    }
    SetArrays(kTrailVertices, kCounts);
  }
  void TearDown() override {
    // The module state must not go on pointing at this fixture's arrays, so they are taken out
    // before the base fixture is torn down.
    SetArrays(0, 0);
    EffectDrawTest::TearDown();
  }
  static void SetArrays(uint32_t vertices, uint32_t counts) {
    game::EffectModules()->module9.buffer = vertices;
    game::EffectModules()->module9.block = counts;
  }
  // Render states take 32-bit words, so a float state is written and compared by its bits; 1.0f is
  // 0x3F800000.
  static uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
};

TEST_F(TrailDrawTest, EachGroupWithVerticesIsOneStripTakenInGroupOrder) {
  // Groups 1 and 3 get 5 and 7 vertices, which use up the whole array of 12. The empty groups 0
  // and 2 must neither draw nor move the start of the next strip.
  WriteBE<int32_t>(kCounts + 4, 5);
  WriteBE<int32_t>(kCounts + 12, 7);
  const std::size_t mark = Mark();
  game::FxModule9Draw(0);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, 6u) << "a triangle strip";
  EXPECT_EQ(draws[0].count, 5u);
  EXPECT_EQ(draws[0].stride, 28u);
  EXPECT_EQ(Drawn(draws[0]), Guest(kTrailVertices, 5 * 28));
  EXPECT_EQ(draws[1].count, 7u);
  EXPECT_EQ(Drawn(draws[1]), Guest(kTrailVertices + 5 * 28, 7 * 28)) << "the second strip starts at vertex 5";
  const uint32_t bias = ReadBE<uint32_t>(game::kTrailDepthBias);
  // The states are set once before the first strip and put back once after the last, not for each
  // strip.
  EXPECT_EQ(StatesSince(mark), (States{{10, 1}, {12, 0}, {14, 0}, {18, 6}, {19, 1}, {52, bias},
                                       {10, 1}, {12, 1}, {14, 6}, {18, 6}, {19, 7}, {52, Bits(0.0f)}}));
  // c0-c3 the projection; c4 the camera's x axis made a unit direction, its
  // fourth component scaled with it: (3, 0, 0, 1) / 3.
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(VertexConstant(r, k), float(50 + 4 * r + k)) << r << k;
  }
  EXPECT_FLOAT_EQ(VertexConstant(4, 0), 1.0f);
  EXPECT_EQ(VertexConstant(4, 1), 0.0f);
  EXPECT_EQ(VertexConstant(4, 2), 0.0f);
  EXPECT_NEAR(VertexConstant(4, 3), 1.0f / 3.0f, 1e-6f);
  const auto declarations = RecordedSince<rg::DeclarationBind>(mark);
  ASSERT_EQ(declarations.size(), 1u);
  EXPECT_EQ(declarations[0].declaration, game::VertexDeclarationAt(62));
  const auto shaders = RecordedSince<rg::ShaderBind>(mark);
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_EQ(shaders[0].stage, rg::ShaderStage::kPixel) << "pixel shader first";
  EXPECT_EQ(shaders[0].shader, game::PixelShaderAt(114));
  EXPECT_EQ(shaders[1].shader, game::VertexShaderAt(114));
  EXPECT_TRUE(RecordedSince<rg::TextureBind>(mark).empty()) << "no texture";
}

TEST_F(TrailDrawTest, NoVerticesOrNoArraysLeaveTheDeviceUntouched) {
  const std::size_t mark = Mark();
  game::FxModule9Draw(0);
  EXPECT_EQ(Mark(), mark) << "all forty counts 0";
  // With a count in place, only the missing array can be what stops the draws that follow.
  WriteBE<int32_t>(kCounts + 8, 3);
  for (auto [vertices, counts] : {std::pair{0u, kCounts}, std::pair{kTrailVertices, 0u}}) {
    SetArrays(vertices, counts);
    game::FxModule9Draw(0);
    EXPECT_EQ(Mark(), mark);
  }
}

TEST_F(TrailDrawTest, ARefusedReservationEndsTheStripsAndPutsTheStatesBack) {
  int calls = 0;
  fakes_.Add(console::BeginVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    ++calls;
    ctx.r3.u64 = 0;
  });
  WriteBE<int32_t>(kCounts, 4);
  // A second group with vertices is needed to tell a draw that stops at the refusal from one that
  // goes on asking.
  WriteBE<int32_t>(kCounts + 4, 4);
  const std::size_t mark = Mark();
  game::FxModule9Draw(0);
  EXPECT_EQ(calls, 1) << "the second strip is not tried";
  EXPECT_TRUE(RecordedSince<rg::ImmediateDraw>(mark).empty());
  EXPECT_EQ(console::GetRenderState(device(), 12), 1u);
  EXPECT_EQ(console::GetRenderState(device(), 14), 6u);
  EXPECT_EQ(console::GetRenderState(device(), 19), 7u);
  EXPECT_EQ(console::GetRenderState(device(), 52), Bits(0.0f));
}

TEST_F(TrailDrawTest, CountsPastTheArrayEndTheDraw) {
  WriteBE<int32_t>(kCounts, 4);
  // This count alone would fill the array, but 4 vertices are already taken, so the strip runs 4
  // past the end. The third group's 3 would fit after the first strip and must still not be drawn:
  // the draw ends there and does not skip ahead.
  WriteBE<int32_t>(kCounts + 4, int32_t(game::kModule9VertexBytes / 28));
  WriteBE<int32_t>(kCounts + 8, 3);
  const std::size_t mark = Mark();
  game::FxModule9Draw(0);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].count, 4u);
  EXPECT_EQ(console::GetRenderState(device(), 12), 1u);
}

// Module 2: one triangle strip per count of the drawn set, packed in strip
// order, under its data lock.
class StripDrawTest : public EffectDrawTest {
 protected:
  static constexpr uint32_t kStripVertices = kArea + 0x3000;  // 16 vertices of 36 bytes
  static constexpr uint32_t kStripCounts = kArea + 0x3400;    // 64 counts
  void SetUp() override {
    EffectDrawTest::SetUp();
    data_lock_ = game::ModuleLockAt(game::kModule2ExchangeLockPosition);
    Claim(data_lock_, sizeof(game::ModuleLock));
    game::InitLock(data_lock_);
    Claim(game::module2_strip::AcrossFar, game::module2_strip::kEnd - game::module2_strip::AcrossFar);
    game::WriteModule2StripImageData();
    // Overwrites one value of the image data just written, so that the draw's constant can be
    // recognised as 0.75 in all four components.
    WriteBE<float>(game::module2_strip::AcrossFar, 0.75f);
    Claim(kStripVertices, 16 * 36);
    for (uint32_t i = 0; i < 16 * 36; i += 4) WriteBE<uint32_t>(kStripVertices + i, 0x03000000u + i);
    Claim(kStripCounts, 256);
    for (uint32_t k = 0; k < 64; ++k) WriteBE<int32_t>(kStripCounts + 4 * k, 0);
    auto& s = game::EffectModules()->module2;
    s.currentRenderBuffer = kStripVertices;
    // The side block holds the 64 strip counts that belong to the vertex buffer; the draw needs
    // both.
    s.currentRenderSideBlock = kStripCounts;
    BindTexture(2, kEntry);
  }
  void TearDown() override {
    auto& s = game::EffectModules()->module2;
    s.currentRenderBuffer = 0;
    s.currentRenderSideBlock = 0;
    EffectDrawTest::TearDown();
  }
  int32_t DataLockCount() const {
    return int32_t(rex::GuestAtomicLoad32(data_lock_ + uint32_t(offsetof(game::ModuleLock, lockCount))));
  }
  static void Counts(std::initializer_list<std::pair<uint32_t, int32_t>> counts) {
    // Changes only the strips it names. Counts from an earlier call in the same test stay as they
    // were.
    for (auto [k, n] : counts) rex::Store<int32_t>(kStripCounts + 4 * k, n);
  }
  uint32_t data_lock_ = 0;
};

TEST_F(StripDrawTest, EachCountIsOneStripPackedAfterTheLastWithTheBlendStatesAndF) {
  // Strip 63 is the last count of the block, so the walk has to reach the very end. The three
  // strips take 12 of the 16 vertices.
  Counts({{1, 4}, {3, 6}, {63, 2}});
  int32_t lock_count_in_draw = -2;
  fakes_.Add(console::EndVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    lock_count_in_draw = DataLockCount();
    console::EndVertices(ctx.r3.u32);
  });
  const std::size_t mark = Mark();
  game::FxModule2Draw();
  EXPECT_EQ(lock_count_in_draw, 0) << "drawn under the data lock";
  EXPECT_EQ(DataLockCount(), -1);
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 3u);
  // Each start is the sum of the counts before it: 0, then 4, then 4 + 6 = 10. The strip's index
  // plays no part in where its vertices lie.
  const uint32_t starts[3] = {0, 4, 10}, counts[3] = {4, 6, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(draws[i].primitive, 6u) << "a triangle strip";
    EXPECT_EQ(draws[i].count, counts[i]);
    EXPECT_EQ(draws[i].stride, 36u);
    EXPECT_EQ(Drawn(draws[i]), Guest(kStripVertices + 36 * starts[i], 36 * counts[i])) << "strip " << i;
  }
  EXPECT_EQ(StatesSince(mark), (States{{10, 1}, {12, 0}, {18, 6}, {19, 7}, {10, 1}, {12, 1}, {18, 6}, {19, 7}}));
  EXPECT_EQ(RecordedSince<rg::TextureBind>(mark).at(0).texture, ReadBE<uint32_t>(kEntry));
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(VertexConstant(r, k), float(4 * r + k + 1)) << r << k;
  }
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(VertexConstant(game::kModule2AcrossRegister, k), 0.75f) << "F";
  const auto declarations = RecordedSince<rg::DeclarationBind>(mark);
  ASSERT_EQ(declarations.size(), 1u);
  EXPECT_NE(declarations[0].declaration, 0u);
  EXPECT_EQ(declarations[0].declaration, game::VertexDeclarationAt(game::kModule2Declaration));
  for (const auto& shader : RecordedSince<rg::ShaderBind>(mark)) {
    EXPECT_EQ(shader.shader, shader.stage == rg::ShaderStage::kPixel ? game::PixelShaderAt(game::kModule2Program)
                                                                      : game::VertexShaderAt(game::kModule2Program));
  }
}

TEST_F(StripDrawTest, NoStripNoTextureOrNoSetLeaveTheDeviceUntouched) {
  struct Case {
    const char* name;
    int32_t count;
    uint32_t entry, vertices;
  };
  const Case cases[] = {{"all counts 0", 0, kEntry, kStripVertices},
                        {"no texture", 4, 0, kStripVertices},
                        {"no drawn set", 4, kEntry, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case sets count, texture and buffer afresh, so nothing carries over from the case
    // before.
    Counts({{5, c.count}});
    BindTexture(2, c.entry);
    game::EffectModules()->module2.currentRenderBuffer = c.vertices;
    const std::size_t mark = Mark();
    game::FxModule2Draw();
    EXPECT_EQ(Mark(), mark);
    EXPECT_EQ(DataLockCount(), -1) << "left";
  }
}

TEST_F(StripDrawTest, ARefusedReservationDropsTheStripsLeftAndPutsTheStatesBack) {
  Counts({{0, 4}, {1, 4}, {2, 4}});
  int calls = 0;
  fakes_.Add(console::BeginVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    // The first strip gets its space, the second is refused.
    ctx.r3.u64 = ++calls == 1 ? console::BeginVertices(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32) : 0;
  });
  // State 12 starts at 0 and is expected to be 1 afterwards: module 2 writes a fixed value and
  // does not restore what it found, unlike module 4, which leaves the state alone.
  game::SetDeviceRenderState(device(), 12, 0);
  const std::size_t mark = Mark();
  game::FxModule2Draw();
  EXPECT_EQ(calls, 2) << "no third strip asked for";
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Drawn(draws[0]), Guest(kStripVertices, 4 * 36));
  EXPECT_EQ(console::GetRenderState(device(), 12), 1u);
  EXPECT_EQ(console::GetRenderState(device(), 19), 7u);
  EXPECT_EQ(DataLockCount(), -1);
}

TEST_F(StripDrawTest, CountsPastTheBufferEndTheStrips) {
  // Strip 2 has a valid count, so a single draw shows that the negative count ends the walk and is
  // not just passed over.
  Counts({{0, 4}, {1, -2}, {2, 4}});
  std::size_t mark = Mark();
  game::FxModule2Draw();
  EXPECT_EQ(RecordedSince<rg::ImmediateDraw>(mark).size(), 1u) << "a negative count ends the strips";
  // Replaces the -2 while strips 0 and 2 keep their 4. The sum is 16,385, one vertex too many, and
  // it has to be caught before copying, because the test array holds only 16 vertices.
  Counts({{1, 16'381}});
  mark = Mark();
  game::FxModule2Draw();
  EXPECT_EQ(RecordedSince<rg::ImmediateDraw>(mark).size(), 1u) << "4 + 16,381 vertices pass the buffer's 16,384";
  EXPECT_EQ(console::GetRenderState(device(), 12), 1u);
}

TEST_F(StripDrawTest, TheDrawWaitsForACopyInProgress) {
  Counts({{0, 4}});
  game::EnterLock(data_lock_);  // the copy holds the data lock
  std::atomic<bool> done{false};
  vk8test::GuestThread drawer([&] {
    game::FxModule2Draw();
    done = true;
    return 0u;
  });
  vk8test::AwaitTrue([&] { return DataLockCount() == 1; });  // the drawer waits for the lock
  EXPECT_FALSE(done.load());
  // Taken while the drawer still waits, so whatever is recorded after it was drawn once the lock
  // had been released.
  const std::size_t mark = Mark();
  game::LeaveLock(data_lock_);
  drawer.Join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(RecordedSince<rg::ImmediateDraw>(mark).size(), 1u) << "drawn after the copy";
  EXPECT_EQ(DataLockCount(), -1);
}

}  // namespace

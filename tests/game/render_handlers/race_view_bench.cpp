// The OpenGL frame renderer replaying a race view's frame record on this
// machine's renderer (Mesa's llvmpipe without a GPU). The scene is drawn by
// the game's own routines on the Direct3D stand-in, which records it: a
// course and a car, each a draw object built from a model geometry block
// (CreateDrawObject), the course one part of 32,768 textured triangles, the
// car six parts of 192, drawn with DrawObjectPart (material set-up, view
// constants from the draw state's matrices, indexed draws, restore) once for
// the course and once for each of 20 cars at its own place. Appended to that
// record as the stand-in writes them: the screen passes (two blur passes, a
// glow filter and add, an exposure pass and the view composite onto the
// back buffer) and a HUD of 120 sprites. The counter frame_share is one
// frame's time as a share of a 60 Hz frame (16.67 ms); skipped must stay 0
// (a skipped draw would make the frame look cheaper than it is); scene_drawn
// is the share of the scene's own picture (before the passes) that is not
// the clear colour (the course and cars are on screen); cpu_frame_share is
// the process's CPU time a frame (over all threads, the rasteriser's among
// them) as a share of 16.67 ms; picture_hash is a hash of the drawn
// picture's bytes, the same for every build that draws the same frame (the
// console rounds it: --benchmark_format=json shows it whole).
//
// BM_RaceViewFrameSmoothed/<effect> draws the frame with edge smoothing
// (0 none, the reference; 1 fxaa; 2 fxaa_extreme); smoothing_cpu_share is
// the pass's own CPU time as a share of 16.67 ms.
// BM_RaceViewFrameAnisotropic/<n> draws it with the largest anisotropy n
// (1, off, the reference; 4; 16).
//
// BM_RaceViewPass/<n>:<stretch> profiles the frame: the renderer waits for
// the GL work at the end of each stretch of the record (the draws into one
// target with one program, a copy into a texture, the read-back), and each
// benchmark's time is its stretch's wall time in a frame; share_of_frame is
// that time over the profiled frame's, cpu_frame_share the stretch's CPU time
// over all threads as a share of 16.67 ms, fragments the fragment shader runs
// llvmpipe counts in it.
//
//   LIBGL_ALWAYS_SOFTWARE=1 build/<preset>/tests/game/render_handlers/race_view_bench

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/texture_packets.h"
#include "frame_profile_bench.h"
#include "geometry_blocks.h"
#include "mesh_test.h"
#include "rex/graphics/device_states.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/graphics/gpu_formats.h"
#include "rex/graphics/shader_roles.h"
#include "rex/memory.h"


namespace {

namespace rg = rex::graphics;
using rg::ShaderRole;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kClearColour = 0xFF304060;
constexpr uint32_t kCars = 20, kCarParts = 6;
// Surfaces and textures of the passes and the HUD (addresses the record
// names; the renderer keeps its own objects for them).
constexpr uint32_t kBackBuffer = 0x10000, kPassA = 0x31000, kPassB = 0x32000;
constexpr uint32_t kSceneTexture = 0x40800000, kBlurTexture = 0x40C00000, kGlowTexture = 0x41000000;
constexpr uint32_t kHudTexture = 0x40740000;
// Texture keys of the course's and the car's materials.
constexpr uint32_t kCourseKey = 0xC0C0C001, kCarKey = 0xC0C0C002;
// The held objects and the texture table's value words.
constexpr uint32_t kCourseHolder = 0x40030000, kCarHolder = 0x40030004, kTextureSlots = 0x40030010;

void PutBigEndian(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24), at[1] = uint8_t(value >> 16), at[2] = uint8_t(value >> 8), at[3] = uint8_t(value);
}

// A geometry block of a grid of `cells` x `cells` quads over -1..1 in x and
// z at height y (position, normal, texture coordinate: 32 bytes a vertex),
// its triangles split into `parts` parts of equal size, each its own index
// list, all with one material of kind 0 (the plain textured look) sampling
// the texture of `key`, linear with mipmaps and wrapped.
vk8test::GeometryBlock GridBlock(uint32_t cells, float y, uint32_t parts, uint32_t key) {
  constexpr uint32_t kPositionNormalUv = 0x00100201;
  const uint32_t edge = cells + 1;
  vk8test::GeometryStream stream;
  stream.format = kPositionNormalUv;
  stream.vertex_count = edge * edge;
  for (uint32_t row = 0; row < edge; ++row) {
    for (uint32_t column = 0; column < edge; ++column) {
      const float u = float(column) / float(cells), w = float(row) / float(cells);
      for (float f : {u * 2 - 1, y + 0.05f * std::sin(u * 20.0f), w * 2 - 1, 0.0f, 1.0f, 0.0f, u * 8, w * 8}) {
        stream.words.push_back(std::bit_cast<uint32_t>(f));
      }
    }
  }
  std::vector<uint16_t> indices;
  for (uint32_t row = 0; row < cells; ++row) {
    for (uint32_t column = 0; column < cells; ++column) {
      const uint32_t a = row * edge + column, b = a + 1, c = a + edge, d = c + 1;
      for (uint32_t index : {a, b, c, b, d, c}) indices.push_back(uint16_t(index));
    }
  }
  vk8test::GeometryBlock g;
  g.streams = {stream};
  vk8test::GeometryMaterial material;
  material.kind = 0;
  material.refs = {vk8test::GeometryTextureRef{key, 0x00020202, 0x0101, {}}};
  g.materials = {material};
  const std::size_t per_part = indices.size() / 6 / parts * 6;
  for (uint32_t p = 0; p < parts; ++p) {
    vk8test::GeometryPart part;
    part.primitive = rg::kPrimitiveTriangleList;
    part.first_index_slot = p;
    g.parts.push_back(part);
    g.index_lists.emplace_back(indices.begin() + std::ptrdiff_t(p * per_part),
                               indices.begin() + std::ptrdiff_t((p + 1) * per_part));
  }
  return g;
}

// The course and the cars drawn by the game's routines on the Direct3D
// stand-in (the mesh fixture: graphics manager started, mesh constants,
// a current draw context). The record it returns names guest memory the
// object keeps (buffers, textures) until it goes.
class GameDrawnScene : public vk8test::MeshTest {
 public:
  GameDrawnScene() { SetUp(); }
  ~GameDrawnScene() override {
    game::ReleaseDrawObject(kCourseHolder);
    game::ReleaseDrawObject(kCarHolder);
    TearDown();
  }

  rg::FrameRecord Record() {
    game::InitTextureTable(8);
    EnterTexture(kCourseKey, 0, 512, 10, 0x404040, 0x7F7F7F);
    EnterTexture(kCarKey, 1, 128, 8, 0xC02020, 0x1F1F1F);
    Build(kCourseHolder, GridBlock(128, 0.0f, 1, kCourseKey));
    Build(kCarHolder, GridBlock(24, 0.2f, kCarParts, kCarKey));

    const uint32_t device = this->device();
    console::Clear(device, 0, 0, console::kClearColourTargets | console::kClearDepth | console::kClearStencil,
                   kClearColour, 0.0f, 0, 0);
    // The scene's colour, white, as the scene's model pass sets it.
    constexpr uint32_t kWhite = 0x40031010;
    PutFloats(kWhite, {1, 1, 1, 1});
    game::SetGlobalColour(kWhite);
    // Seen from above at a slant: x across, z up the screen; the higher,
    // the nearer (the depth test passes greater or equal depths, and the
    // clear is 0).
    Matrix(offsetof(game::DrawState, viewProjection), {1, 0, 0, 0, 0, 0.9f, 0.3f, 0, 0, -0.9f, 0.25f, 0,  //
                                                       0, 0, 0.5f, 1});
    Place(1.0f, 0, 0, 0);
    game::DrawObjectPart(Word(kCourseHolder), 0);
    for (uint32_t car = 0; car < kCars; ++car) {
      Place(0.04f, -0.8f + 0.085f * float(car), 0.1f, 0.2f * float(car % 4) - 0.3f);
      for (uint32_t part = 0; part < kCarParts; ++part) game::DrawObjectPart(Word(kCarHolder), part);
    }
    return Frame();
  }

 private:
  void TestBody() override {}

  void Build(uint32_t holder, const vk8test::GeometryBlock& block) {
    WriteBE<uint32_t>(holder, 0);
    game::CreateDrawObject(holder, MeshTest::Place(block.Bytes()), 1);
  }
  // A texture of `edge` x `edge` opaque ARGB texels, `base` with a pattern
  // in the bits of `pattern`, with `levels` levels, entered in the game's
  // texture table under `key`.
  void EnterTexture(uint32_t key, uint32_t n, uint32_t edge, uint32_t levels, uint32_t base, uint32_t pattern) {
    const uint32_t slot = kTextureSlots + 4 * n;
    Claim(slot, 4);
    game::CreateTextureEntry(slot);
    const uint32_t entry = Word(slot);
    const uint32_t texture = console::CreateTexture(device(), edge, edge, 1, levels, 0, 0x18280186, 1,
                                                    console::kResourceTexture);
    PutTextureEntry(entry, texture);
    for (uint32_t level = 0, size = edge; level < levels; ++level, size = std::max(size / 2, 1u)) {
      constexpr uint32_t kLocked = 0x40031000;
      Claim(kLocked, 8);
      console::LockTextureRect(texture, level, kLocked, 0, 0);
      uint8_t* texels = rex::GuestToHost(Word(kLocked + 4));
      const uint32_t pitch = Word(kLocked);
      for (uint32_t row = 0; row < size; ++row) {
        for (uint32_t at = 0; at < size * 4; at += 4) {
          PutBigEndian(texels + row * pitch + at,
                       0xFF000000u | (((row * size * 4 + at) * 2654435761u) >> 8 & pattern) | base);
        }
      }
    }
    WriteBE<uint32_t>(kTextureSlots + 16 + 4 * n, entry);
    game::InsertResourceSlot(game::kTextureTable, key, kTextureSlots + 16 + 4 * n);
  }
  void Matrix(std::size_t field, std::initializer_list<float> values) {
    uint32_t at = kState + uint32_t(field);
    for (float v : values) WriteBE<float>(std::exchange(at, at + 4), v);
    State()->matricesChanged = 1;
  }
  // The model matrix of an object scaled by `scale` at (x, y, z).
  void Place(float scale, float x, float y, float z) {
    Matrix(offsetof(game::DrawState, model), {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1});
  }
};

// An opaque texture of `edge` x `edge` ARGB texels with a pattern, and its
// description.
rg::TextureDescription WriteTexture(uint32_t address, uint32_t edge, uint32_t levels) {
  const rg::TextureDescription description{rg::kTextureType2D, rg::kLayout8888, edge, edge, 1, 1, levels, address,
                                           0};
  const rg::TextureShape shape{rg::LookupTexelLayout(rg::kLayout8888), edge, edge, 1, 1, levels};
  const uint32_t size = uint32_t(rg::TextureDataSize(shape));
  uint8_t* texels = rex::GuestToHost(address);
  for (uint32_t at = 0; at < size; at += 4) {
    PutBigEndian(texels + at, 0xFF000000u | ((at * 2654435761u) >> 8 & 0x7F7F7F) | 0x404040);
  }
  rg::TextureDescription out = description;
  out.data_size = size;
  return out;
}

// The record of the whole view: the game's scene, then the passes and the
// HUD added the way the stand-in writes them.
class RaceViewRecord {
 public:
  explicit RaceViewRecord(rg::FrameRecord scene) : record_(std::move(scene)) {}

  rg::FrameRecord Build() {
    const rg::SurfaceDescription colour{kWidth, kHeight, rg::kLayout8888, 0};
    const rg::TextureDescription hud_texture = WriteTexture(kHudTexture, 64, 1);

    // The passes: the scene into a texture, two blurs, a glow filter added
    // back, exposure, and the composite onto the back buffer.
    const rg::TextureDescription scene{rg::kTextureType2D, rg::kLayout8888, kWidth, kHeight, 1, 1, 1, 0, 0};
    const rg::TextureDescription half{rg::kTextureType2D, rg::kLayout8888, kWidth / 2, kHeight / 2, 1, 1, 1, 0, 0};
    const rg::SurfaceDescription half_surface{kWidth / 2, kHeight / 2, rg::kLayout8888, 0};
    Resolve(kSceneTexture, scene);
    record_.Add(rg::DepthStencilBind{0, {}});
    ScreenDeclaration();
    Samplers(0, rg::kFilterLinear, rg::kFilterLinear);
    Target(0, kPassA, half_surface);
    Pass(ShaderRole::kBlur, 92, kSceneTexture, scene);
    Resolve(kBlurTexture, half);
    Target(0, kPassB, half_surface);
    Pass(ShaderRole::kBlur, 93, kBlurTexture, half);
    Resolve(kGlowTexture, half);
    Target(0, kPassA, half_surface);
    Pass(ShaderRole::kGlow, 106, kGlowTexture, half);
    Resolve(kBlurTexture, half);
    Target(0, kBackBuffer, colour);
    record_.Add(rg::TextureBind{1, kBlurTexture, half});
    Pass(ShaderRole::kGlowComposite, 109, kSceneTexture, scene);
    record_.Add(rg::TextureBind{1, 0, {}});
    Resolve(kSceneTexture, scene);
    Pass(ShaderRole::kExposure, 94, kSceneTexture, scene);
    Resolve(kSceneTexture, scene);
    Pass(ShaderRole::kViewComposite, 100, kSceneTexture, scene);

    // The HUD: 120 alpha-blended textured sprites.
    using namespace rg::device_state_names;
    State(kAlphaBlendState, 1);
    State(kSourceBlendState, rg::kBlendSourceAlpha);
    State(kDestinationBlendState, rg::kBlendInverseSourceAlpha);
    Program(ShaderRole::kTextured, 2);
    Constants(rg::ShaderStage::kPixel, 0, {1, 1, 1, 0.8f});
    record_.Add(rg::TextureBind{0, kHudTexture, hud_texture});
    for (uint32_t sprite = 0; sprite < 120; ++sprite) {
      const float x = -0.95f + 0.15f * float(sprite % 12), y = 0.9f - 0.18f * float(sprite / 12);
      Quad(x, y, x + 0.12f, y - 0.15f);
    }
    return std::move(record_);
  }

 private:
  template <typename T>
  static std::span<const uint8_t> Bytes(const std::vector<T>& values) {
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T)};
  }
  void Target(uint32_t slot, uint32_t surface, const rg::SurfaceDescription& description) {
    record_.Add(rg::RenderTargetBind{slot, surface, description});
  }
  void State(uint32_t state, uint32_t value) { record_.Add(rg::RenderStateSet{state, value}); }
  void Clear(uint32_t flags, uint32_t argb) {
    record_.AddWithData(rg::ClearTargets{flags, argb, 1.0f, 0, 0, {}}, &rg::ClearTargets::rects, {});
  }
  void Program(ShaderRole role, uint32_t program) {
    record_.Add(rg::ShaderBind{rg::ShaderStage::kVertex, 0x50000 + program * 16,
                               {{rg::ShaderTagWord(rg::kVertexShaderStage, program), uint32_t(role)}, 2}});
    record_.Add(rg::ShaderBind{rg::ShaderStage::kPixel, 0x50008 + program * 16,
                               {{rg::ShaderTagWord(rg::kPixelShaderStage, program), uint32_t(role)}, 2}});
  }
  void Declaration(const std::vector<rg::VertexElementDescription>& elements) {
    record_.AddWithData(rg::DeclarationBind{0x60000 + uint32_t(elements.size()), uint32_t(elements.size()), {}},
                        &rg::DeclarationBind::elements, Bytes(elements));
  }
  void ScreenDeclaration() {
    Declaration({{0, 0, rg::kElementFloat3.code, rg::kUsagePosition, 0, {}},
                 {0, 12, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}}});
  }
  void Constants(rg::ShaderStage stage, uint32_t reg, const std::vector<float>& values) {
    record_.AddWithData(rg::ConstantUpload{stage, reg, uint32_t(values.size() / 4), {}}, &rg::ConstantUpload::values,
                        Bytes(values));
  }
  void Samplers(uint32_t sampler, uint32_t filter, uint32_t mip) {
    record_.Add(rg::SamplerStateSet{sampler, rg::kMagFilterState, filter});
    record_.Add(rg::SamplerStateSet{sampler, rg::kMinFilterState, filter});
    record_.Add(rg::SamplerStateSet{sampler, rg::kMipFilterState, mip});
  }
  void Resolve(uint32_t texture, const rg::TextureDescription& description) {
    record_.Add(rg::ResolveTarget{0, 0, 0, texture, description, 0, 0, false, {}, 0, 0});
  }
  // A whole-target pass of `role` sampling `texture` on unit 0.
  void Pass(ShaderRole role, uint32_t program, uint32_t texture, const rg::TextureDescription& description) {
    Program(role, program);
    Constants(rg::ShaderStage::kVertex, 0, {0.002f, 0, 0, 0, -0.002f, 0, 0, 0, 0, 0.002f, 0, 0, 0, -0.002f, 0, 0});
    Constants(rg::ShaderStage::kPixel, 0, {0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f});
    // One view: the split-screen passes' tiles (VS c32, c34) are the whole screen.
    Constants(rg::ShaderStage::kVertex, 32, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0});
    record_.Add(rg::TextureBind{0, texture, description});
    Quad(-1, 1, 1, -1);
  }
  // A quad list of one quad from (x0, y0) to (x1, y1), texture 0..1.
  void Quad(float x0, float y0, float x1, float y1) {
    std::vector<uint8_t> bytes;
    for (const auto& corner : {std::array{x0, y0, 0.0f, 0.0f}, {x1, y0, 1.0f, 0.0f}, {x1, y1, 1.0f, 1.0f},
                               {x0, y1, 0.0f, 1.0f}}) {
      for (float f : {corner[0], corner[1], 0.5f, corner[2], corner[3]}) {
        bytes.resize(bytes.size() + 4);
        PutBigEndian(bytes.data() + bytes.size() - 4, std::bit_cast<uint32_t>(f));
      }
    }
    record_.AddWithData(rg::ImmediateDraw{rg::kPrimitiveQuadList, 4, 20, {}}, &rg::ImmediateDraw::vertices, bytes);
  }

  rg::FrameRecord record_;
};

// The whole view's record, and the share of the picture the scene alone
// covers, made once: the game's scene keeps the guest memory the record
// names for the process's life.
struct RecordedView {
  rg::FrameRecord record;
  double scene_drawn = 0;
};
const RecordedView& ViewRecord(rg::FrameRenderer& renderer) {
  static const RecordedView view = [&] {
    static GameDrawnScene* game_scene = new GameDrawnScene;
    const rg::FrameRecord scene = game_scene->Record();
    rg::Picture picture;
    renderer.Render(scene, rex::GuestBase(), picture);
    std::size_t drawn = 0;
    for (std::size_t at = 0; at + 4 <= picture.rgba.size(); at += 4) {
      drawn += picture.rgba[at] != 0x30 || picture.rgba[at + 1] != 0x40 || picture.rgba[at + 2] != 0x60;
    }
    return RecordedView{RaceViewRecord(scene).Build(),
                        double(drawn) / double(std::max<std::size_t>(picture.rgba.size() / 4, 1))};
  }();
  return view;
}

using vk8test::kSixtiethSecond;
using vk8test::ProcessCpuSeconds;

rg::FrameRenderer* Renderer() {
  rex::InitializeGuestMemory();
  static rg::FrameRenderer* renderer = rg::FrameRenderer::Create().release();
  return renderer;
}

// Draws `record` once an iteration; the process's CPU seconds it took.
double DrawFrames(benchmark::State& state, rg::FrameRenderer& renderer, const rg::FrameRecord& record,
                  rg::Picture& picture) {
  const double cpu_start = ProcessCpuSeconds();
  for (auto _ : state) {
    renderer.Render(record, rex::GuestBase(), picture);
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  return ProcessCpuSeconds() - cpu_start;
}

void BM_RaceViewFrame(benchmark::State& state) {
  rg::FrameRenderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  renderer->SetProfiling(false);
  const RecordedView& view = ViewRecord(*renderer);
  rg::Picture picture;
  renderer->Render(view.record, rex::GuestBase(), picture);  // uploads the textures once
  const double cpu = DrawFrames(state, *renderer, view.record, picture);
  state.counters["skipped"] = double(picture.skipped);
  state.counters["scene_drawn"] = view.scene_drawn;
  state.counters["picture_hash"] = double(vk8test::PictureHash(picture));
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cpu_frame_share"] = cpu / double(std::max<int64_t>(state.iterations(), 1)) / kSixtiethSecond;
}
BENCHMARK(BM_RaceViewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame drawn by a renderer of its own with `settings` (one per
// benchmark, kept): cpu_frame_share as above; smoothing_cpu_share the edge
// smoothing's own CPU time (its profiled stretch) as a share of 16.67 ms.
void DrawWithSettings(benchmark::State& state, rg::FrameRenderer*& renderer, const rg::DrawSettings& settings) {
  if (!Renderer()) {  // the guest memory, and the renderer the recorded view was made with
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  if (!renderer) renderer = rg::FrameRenderer::Create(settings).release();
  if (!renderer) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  const RecordedView& view = ViewRecord(*Renderer());
  rg::Picture picture;
  renderer->SetProfiling(true);
  renderer->Render(view.record, rex::GuestBase(), picture);  // uploads the textures once
  double smoothing_cpu = 0;
  for (const rg::PassCost& cost : renderer->pass_costs()) {
    if (cost.name == "edge smoothing") smoothing_cpu += cost.cpu_seconds;
  }
  renderer->SetProfiling(false);
  const double cpu = DrawFrames(state, *renderer, view.record, picture);
  state.counters["skipped"] = double(picture.skipped);
  state.counters["picture_hash"] = double(vk8test::PictureHash(picture));
  state.counters["cpu_frame_share"] = cpu / double(std::max<int64_t>(state.iterations(), 1)) / kSixtiethSecond;
  state.counters["smoothing_cpu_share"] = smoothing_cpu / kSixtiethSecond;
}

// Edge smoothing: 0 none (the reference: the same frame without the pass),
// 1 fxaa, 2 fxaa_extreme.
void BM_RaceViewFrameSmoothed(benchmark::State& state) {
  static rg::FrameRenderer* renderers[3] = {};
  rg::DrawSettings settings;
  settings.post_effect = rg::PostEffect(state.range(0));
  DrawWithSettings(state, renderers[state.range(0)], settings);
}
BENCHMARK(BM_RaceViewFrameSmoothed)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Texture detail: the largest anisotropy 1 (off, the reference), 4 (the
// launcher's "Standard") or 16 (its "Highest"); the course's and cars'
// textures are mipmapped.
void BM_RaceViewFrameAnisotropic(benchmark::State& state) {
  static rg::FrameRenderer* renderers[3] = {};
  rg::DrawSettings settings;
  settings.max_anisotropy = uint32_t(state.range(0));
  DrawWithSettings(state, renderers[state.range(0) == 1 ? 0 : state.range(0) == 4 ? 1 : 2], settings);
}
BENCHMARK(BM_RaceViewFrameAnisotropic)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (rg::FrameRenderer* renderer = Renderer()) {
    const RecordedView& view = ViewRecord(*renderer);
    vk8test::RegisterFrameStretches("BM_RaceViewPass", *renderer, view.record);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The OpenGL frame renderer replaying a race view's frame record on this
// machine's renderer (Mesa's llvmpipe without a GPU): a course mesh of
// 32,768 triangles, 20 cars of six parts each (1,152 triangles a car,
// textured, from guest vertex and index buffers), the scene resolved and
// taken through the screen passes (two blur passes, a glow filter and add,
// an exposure pass and the view composite onto the back buffer), then a
// HUD of 120 sprites. The counter frame_share is one frame's time as a
// share of a 60 Hz frame (16.67 ms); the counter skipped must stay 0 (a
// skipped draw would make the frame look cheaper than it is).
//
// The record is written here the way the Direct3D stand-in writes one (the
// same commands, data and descriptions), not recorded from the game's own
// draw routines: it fixes the work, so runs compare.
//
//   LIBGL_ALWAYS_SOFTWARE=1 build/<preset>/tests/runtime/race_view_bench

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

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
constexpr uint32_t kBackBuffer = 0x10000, kDepth = 0x20000, kScene = 0x30000, kPassA = 0x31000, kPassB = 0x32000;
// Guest memory the record names: vertex and index buffers, textures.
constexpr uint32_t kCourseVertices = 0x40000000, kCourseIndices = 0x40400000;
constexpr uint32_t kCarVertices = 0x40500000, kCarIndices = 0x40580000;
constexpr uint32_t kCourseTexture = 0x40600000, kCarTexture = 0x40700000, kHudTexture = 0x40740000;
constexpr uint32_t kSceneTexture = 0x40800000, kBlurTexture = 0x40C00000, kGlowTexture = 0x41000000;
constexpr uint32_t kVertexStride = 32;  // position 3, normal 3, texture coordinate 2 (floats)

void PutBigEndian(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24), at[1] = uint8_t(value >> 16), at[2] = uint8_t(value >> 8), at[3] = uint8_t(value);
}

// A grid of `cells` x `cells` quads over -1..1 in x and z at height y, as
// vertices at `vertices` and 16-bit indices (two triangles a cell) at
// `indices`; the bytes each takes.
std::pair<uint32_t, uint32_t> WriteGrid(uint32_t vertices, uint32_t indices, uint32_t cells, float y) {
  const uint32_t edge = cells + 1;
  uint8_t* v = rex::GuestToHost(vertices);
  for (uint32_t row = 0; row < edge; ++row) {
    for (uint32_t column = 0; column < edge; ++column) {
      const float u = float(column) / float(cells), w = float(row) / float(cells);
      const float values[8] = {u * 2 - 1, y + 0.05f * std::sin(u * 20.0f), w * 2 - 1, 0, 1, 0, u * 8, w * 8};
      for (float f : values) {
        PutBigEndian(v, std::bit_cast<uint32_t>(f));
        v += 4;
      }
    }
  }
  uint8_t* i = rex::GuestToHost(indices);
  for (uint32_t row = 0; row < cells; ++row) {
    for (uint32_t column = 0; column < cells; ++column) {
      const uint32_t a = row * edge + column, b = a + 1, c = a + edge, d = c + 1;
      for (uint32_t index : {a, c, b, b, c, d}) {
        i[0] = uint8_t(index >> 8), i[1] = uint8_t(index);
        i += 2;
      }
    }
  }
  return {edge * edge * kVertexStride, cells * cells * 12};
}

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

class RaceViewRecord {
 public:
  RaceViewRecord() : record_(1) {}

  rg::FrameRecord Build() {
    const auto [course_vertex_bytes, course_index_bytes] = WriteGrid(kCourseVertices, kCourseIndices, 128, 0.0f);
    const auto [car_vertex_bytes, car_index_bytes] = WriteGrid(kCarVertices, kCarIndices, 24, 0.2f);
    const rg::TextureDescription course_texture = WriteTexture(kCourseTexture, 512, 10);
    const rg::TextureDescription car_texture = WriteTexture(kCarTexture, 128, 8);
    const rg::TextureDescription hud_texture = WriteTexture(kHudTexture, 64, 1);
    const rg::SurfaceDescription colour{kWidth, kHeight, rg::kLayout8888, 0};

    // The scene: course and cars into the scene surface with depth.
    Target(0, kScene, colour);
    record_.Add(rg::DepthStencilBind{kDepth, {kWidth, kHeight, rg::kLayoutDepth24S8, 0}});
    Clear(0x31, 0xFF304060);
    Program(ShaderRole::kGenericMesh, 12);
    Declaration({{0, 0, rg::kElementFloat3.code, rg::kUsagePosition, 0, {}},
                 {0, 12, rg::kElementFloat3.code, rg::kUsageNormal, 0, {}},
                 {0, 24, rg::kElementFloat2.code, rg::kUsageTexCoord, 0, {}}});
    Constants(rg::ShaderStage::kVertex, 8, {0.3f, 0.8f, 0.5f, 0});
    Constants(rg::ShaderStage::kPixel, 12, {1, 1, 1, 1});
    Samplers(0, rg::kFilterLinear, rg::kFilterLinear);
    record_.Add(rg::TextureBind{0, kCourseTexture, course_texture});
    Transform(0, 0, 1.0f, 0.9f);
    Mesh(kCourseVertices, course_vertex_bytes, kCourseIndices, course_index_bytes);
    record_.Add(rg::TextureBind{0, kCarTexture, car_texture});
    for (uint32_t car = 0; car < 20; ++car) {
      const float x = -0.8f + 0.085f * float(car), z = 0.2f * float(car % 4) - 0.3f;
      for (uint32_t part = 0; part < 6; ++part) {
        // Each part a sixth of the car's grid, as a car's body, wheels and
        // glass are parts of one object.
        Transform(x + 0.01f * float(part), z, 0.04f, 0.5f);
        const uint32_t part_indices = car_index_bytes / 2 / 6 / 3 * 3;
        record_.Add(rg::StreamBind{0, kCarVertices, 0, kVertexStride, {kCarVertices, car_vertex_bytes}});
        record_.Add(rg::IndexBind{kCarIndices, {kCarIndices, car_index_bytes}});
        record_.Add(rg::IndexedDraw{rg::kPrimitiveTriangleList, 0, part * part_indices, part_indices});
      }
    }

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
    Target(0, kScene, colour);
    record_.Add(rg::TextureBind{1, kBlurTexture, half});
    Pass(ShaderRole::kGlow, 109, kSceneTexture, scene);
    record_.Add(rg::TextureBind{1, 0, {}});
    Resolve(kSceneTexture, scene);
    Pass(ShaderRole::kExposure, 94, kSceneTexture, scene);
    Resolve(kSceneTexture, scene);
    Target(0, kBackBuffer, colour);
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
  // The view constants (VS c50-53) of an object at (x, z), scaled, seen from
  // above at a slant.
  void Transform(float x, float z, float scale, float slant) {
    Constants(rg::ShaderStage::kVertex, 50,
              {scale, 0, 0, x, 0, scale * slant, -scale * (1 - slant), -0.2f - 0.3f * z, 0, scale * 0.4f,
               scale * 0.4f, 0.5f + 0.2f * z, 0, 0, 0, 1});
  }
  void Mesh(uint32_t vertices, uint32_t vertex_bytes, uint32_t indices, uint32_t index_bytes) {
    record_.Add(rg::StreamBind{0, vertices, 0, kVertexStride, {vertices, vertex_bytes}});
    record_.Add(rg::IndexBind{indices, {indices, index_bytes}});
    record_.Add(rg::IndexedDraw{rg::kPrimitiveTriangleList, 0, 0, index_bytes / 2});
  }
  void Resolve(uint32_t texture, const rg::TextureDescription& description) {
    record_.Add(rg::ResolveTarget{0, 0, 0, texture, description, 0, 0, false, {}, 0, 0});
  }
  // A whole-target pass of `role` sampling `texture` on unit 0.
  void Pass(ShaderRole role, uint32_t program, uint32_t texture, const rg::TextureDescription& description) {
    Program(role, program);
    Constants(rg::ShaderStage::kVertex, 0, {0.002f, 0, 0, 0, -0.002f, 0, 0, 0, 0, 0.002f, 0, 0, 0, -0.002f, 0, 0});
    Constants(rg::ShaderStage::kPixel, 0, {0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f});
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

void BM_RaceViewFrame(benchmark::State& state) {
  rex::InitializeGuestMemory();
  static rg::FrameRenderer* renderer = rg::FrameRenderer::Create().release();
  if (!renderer) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  const rg::FrameRecord record = RaceViewRecord().Build();
  rg::Picture picture;
  renderer->Render(record, rex::GuestBase(), picture);  // uploads the textures once
  for (auto _ : state) {
    renderer->Render(record, rex::GuestBase(), picture);
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  state.counters["skipped"] = double(picture.skipped);
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceViewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A frame record drawn by the OpenGL back end: the commands whose bulk data
// travels in the record (constant uploads, vertex declarations, immediate
// draws, clears with rectangles) with any counts, registers and sizes, among
// render and sampler states, shader programs, viewports and clip planes, on
// a 64 x 32 colour target. The renderer draws or skips each command and
// always gives the target's picture; it copies nothing for empty data.
// Input: commands, each an opcode byte and its fields (big-endian), the
// data bytes a command carries following its fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/graphics/gpu_formats.h"
#include "rex/graphics/shader_roles.h"

namespace {

namespace rg = rex::graphics;

constexpr uint32_t kColourSurface = 0x10000;
constexpr std::size_t kMaxCommands = 256;
constexpr uint32_t kPrimitives[] = {rg::kPrimitivePointList,     rg::kPrimitiveLineList,      rg::kPrimitiveLineStrip,
                                    rg::kPrimitiveTriangleList,  rg::kPrimitiveTriangleFan,   rg::kPrimitiveTriangleStrip,
                                    rg::kPrimitiveRectangleList, rg::kPrimitiveQuadList};

rg::FrameRenderer* g_renderer = nullptr;

std::vector<uint8_t> Take(vk8fuzz::InputReader& in, std::size_t count) {
  const auto bytes = in.Bytes(count);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  g_renderer = rg::FrameRenderer::Create().release();
  if (g_renderer == nullptr) std::abort();  // the target needs Mesa's llvmpipe
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0x10000) return 0;
  vk8fuzz::InputReader in(data, size);
  rg::FrameRecord record(1);
  record.Add(rg::RenderTargetBind{0, kColourSurface, {64, 32, rg::kLayout8888, 0}});
  for (std::size_t n = 0; n < kMaxCommands && !in.empty(); ++n) {
    const uint8_t op = in.U8();
    switch (op % 9) {
      case 0: {
        const uint32_t state = in.U8();
        record.Add(rg::RenderStateSet{state, in.U32()});
        break;
      }
      case 1: {
        const uint32_t sampler = in.U8(), state = in.U8();
        record.Add(rg::SamplerStateSet{sampler, state, in.U32()});
        break;
      }
      case 2: {
        const uint32_t vertex_role = in.U8(), pixel_role = in.U8(), program = in.U8();
        record.Add(rg::ShaderBind{rg::ShaderStage::kVertex, 0x30000 + program * 16,
                                  {{rg::ShaderTagWord(rg::kVertexShaderStage, program), vertex_role}, 2}});
        record.Add(rg::ShaderBind{rg::ShaderStage::kPixel, 0x30008 + program * 16,
                                  {{rg::ShaderTagWord(rg::kPixelShaderStage, program), pixel_role}, 2}});
        break;
      }
      case 3: {
        const rg::ShaderStage stage = (in.U8() & 1) ? rg::ShaderStage::kPixel : rg::ShaderStage::kVertex;
        const uint32_t first = in.U16(), count = in.U8();
        // The data may be shorter than count x 16 bytes (or empty).
        const std::vector<uint8_t> values = Take(in, in.U16() % (16 * 64 + 1));
        record.AddWithData(rg::ConstantUpload{stage, first, count, {}}, &rg::ConstantUpload::values, values);
        break;
      }
      case 4: {
        const uint32_t count = in.U8() % 17;
        const std::vector<uint8_t> elements = Take(in, in.U8() % (sizeof(rg::VertexElementDescription) * 16 + 1));
        record.AddWithData(rg::DeclarationBind{0x50000, count, {}}, &rg::DeclarationBind::elements, elements);
        break;
      }
      case 5: {
        const uint32_t primitive = kPrimitives[in.U8() % std::size(kPrimitives)];
        const uint32_t stride = in.U8(), count = in.U8();
        const std::vector<uint8_t> vertices = Take(in, in.U16() % 0x2001);
        record.AddWithData(rg::ImmediateDraw{primitive, count, stride, {}}, &rg::ImmediateDraw::vertices, vertices);
        break;
      }
      case 6: {
        const uint32_t flags = in.U8(), colour = in.U32(), rects = in.U8() % 5;
        const std::vector<uint8_t> bytes = Take(in, in.U8() % 81);
        record.AddWithData(rg::ClearTargets{flags, colour, 1.0f, in.U8(), rects, {}}, &rg::ClearTargets::rects, bytes);
        break;
      }
      case 7: {
        const uint32_t x = in.U8(), y = in.U8(), w = in.U8(), h = in.U8();
        record.Add(rg::ViewportSet{x, y, w, h, 0.0f, 1.0f});
        break;
      }
      default: {
        rg::ClipPlaneSet plane{in.U8(), {}};
        for (float& f : plane.plane) f = float(int16_t(in.U16())) / 256.0f;
        record.Add(plane);
        break;
      }
    }
  }
  rg::Picture picture;
  g_renderer->Render(record, rex::GuestBase(), picture);
  VK8_FUZZ_CHECK(picture.width == 64 && picture.height == 32 && picture.rgba.size() == 64 * 32 * 4);
  return 0;
}

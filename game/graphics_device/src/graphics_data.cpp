// The graphics manager's section of the image data.
#include "game/graphics_device/graphics_data.h"

#include <cstring>
#include <initializer_list>
#include <span>
#include <utility>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/screen_filter.h"
#include "game/support/guest.h"

namespace game {

namespace {

using console::VertexElementType;

struct Element {
  VertexElementType type;
  uint8_t usage;
  uint8_t usage_index = 0;
};

// Writes an element list on stream 0 (offsets in order) with its end
// element; returns the address after it.
uint32_t WriteElementList(uint32_t at, std::span<const Element> elements) {
  uint32_t offset = 0;
  auto write = [&](uint16_t stream, uint16_t element_offset, uint32_t type, uint8_t usage, uint8_t index) {
    auto e = GuestRef<console::VertexElement>(at);
    e->Stream = stream;
    e->Offset = element_offset;
    e->Type = type;
    e->Method = 0;
    e->Usage = usage;
    e->UsageIndex = index;
    e->Reserved = 0;
    at += sizeof(console::VertexElement);
  };
  for (const Element& element : elements) {
    write(0, uint16_t(offset), element.type.code, element.usage, element.usage_index);
    offset += element.type.bytes;
  }
  write(console::kVertexElementEndStream, 0, console::kVertexElementEndType, 0, 0);
  return at;
}
uint32_t WriteElementList(uint32_t at, std::initializer_list<Element> elements) {
  return WriteElementList(at, std::span<const Element>(elements.begin(), elements.size()));
}

// The elements of a mesh declaration, from its component codes: c1 the
// position, c2 the normal, c3 and c9 tangents, c10 the binormal, c6 the
// colour, c7 and c8 texture coordinates 0 and 1, c4 and c5 coordinates 2
// and 3. A code's value picks the element type.
uint32_t WriteSignatureElementList(uint32_t at, const VertexSignature& signature) {
  using namespace console;
  struct Role {
    uint8_t usage, index;
  };
  constexpr Role kRoles[10] = {{kUsagePosition, 0}, {kUsageNormal, 0}, {kUsageTangent, 1},  {kUsageTexCoord, 2},
                               {kUsageTexCoord, 3}, {kUsageColour, 0}, {kUsageTexCoord, 0}, {kUsageTexCoord, 1},
                               {kUsageTangent, 0},  {kUsageBinormal, 0}};
  auto type_of = [](uint8_t code) {
    switch (code) {
      case 2: return kElementFloat2;
      case 3: return kElementFloat3;
      case 4: return kElementFloat4;
      case 5: return kElementNormal101010;
      case 6: return kElementColour;
      default: return kElementHalf2;  // 7
    }
  };
  Element elements[10];
  std::size_t count = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    if (signature.codes[i] != 0) elements[count++] = {type_of(signature.codes[i]), kRoles[i].usage, kRoles[i].index};
  }
  return WriteElementList(at, std::span<const Element>(elements, count));
}

uint32_t WriteDeclarationElements(uint32_t k, uint32_t at) {
  using namespace console;
  const Element position3{kElementFloat3, kUsagePosition};
  const Element colour{kElementColour, kUsageColour};
  const Element uv{kElementFloat2, kUsageTexCoord};
  if (k >= kFirstSignatureDeclaration && k < kFirstSignatureDeclaration + std::size(kSignatureDeclarations)) {
    return WriteSignatureElementList(at, kSignatureDeclarations[k - kFirstSignatureDeclaration]);
  }
  switch (k) {
    case 0: return WriteElementList(at, {{kElementFloat4, kUsagePosition}});  // SpriteVertexP, 16 bytes
    case 1: return WriteElementList(at, {position3, uv});                     // SpriteVertexPT, 20
    case 55: return WriteElementList(at, {position3, colour});                // SpriteVertexPC, 16
    case 56: return WriteElementList(at, {position3, uv, colour});            // SpriteVertexPTC, 24
    case 57: return WriteElementList(at, {position3, {kElementFloat3, kUsageTexCoord}});  // position-stq, 24
    case 62:  // trail vertices, 28 bytes
      return WriteElementList(at, {position3, {kElementFloat3, kUsageTexCoord}, colour});
    // Module 7's debris vertex (position, 12 cleared bytes, s, t) and
    // declaration 66's, 32 bytes.
    case 59:
    case 66: return WriteElementList(at, {position3, {kElementFloat3, kUsageNormal}, uv});
    // The camera-facing quads' vertex (centre, corner offset, colour, u, v)
    // of modules 1, 3, 8 (64), 10 (60) and 4 (65), 36 bytes.
    case 60:
    case 64:
    case 65: return WriteElementList(at, {position3, {kElementFloat3, kUsageTexCoord, 1}, colour, uv});
    // Module 12's: the same with a float (the particle's opacity) in place
    // of the colour; module 2's strip vertex (position, three floats, the
    // mark's strength as a float, u, v) has the same layout.
    case 61:
    case 63:
      return WriteElementList(at, {position3, {kElementFloat3, kUsageTexCoord, 1}, {kElementFloat1, kUsageColour}, uv});
    // Module 11's prism vertex (PrismVertex: anchor, colour word, eight
    // bytes, corner offset), 36 bytes; the other declarations the same.
    case 58:
    default: return WriteElementList(at, {position3, colour, uv, {kElementFloat3, kUsageTexCoord, 1}});
  }
}

void WriteWords(uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t word : words) {
    Store<uint32_t>(at, word);
    at += 4;
  }
}

// A capture list: the code of state `first`, then every other state's, then
// the terminator.
void WriteCaptureList(uint32_t at, uint32_t first, uint32_t count) {
  Store<uint32_t>(at, 4 * first);
  for (uint32_t state = 0; state < count; ++state) {
    if (state == first) continue;
    at += 4;
    Store<uint32_t>(at, 4 * state);
  }
  Store<uint32_t>(at + 4, kStateListEnd);
}

void WriteFloats(uint32_t at, std::initializer_list<float> values) {
  for (float value : values) {
    Store<float>(at, value);
    at += 4;
  }
}

// Screen-space values assume the 1280 x 720 display: clip space spans -1 to
// 1 across it, y upwards, and the quads sit half a pixel left and up so that
// texel centres meet pixel centres.
void WriteFrameData() {
  constexpr float kHalfPixelX = 1.0f / 1280, kHalfPixelY = 1.0f / 720;
  // The filter pass starts off; its defaults switch it on with zero vectors
  // and the selectors' constant 7 of two zero selectors (c1, c0).
  std::memset(GuestToHost(kScreenFilterParameters), 0, sizeof(ScreenFilterParameters));
  std::memset(GuestToHost(kDefaultScreenFilterParameters), 0, sizeof(ScreenFilterParameters));
  auto defaults = GuestRef<ScreenFilterParameters>(kDefaultScreenFilterParameters);
  defaults->Enabled = 1;
  defaults->Constants[7][0] = 1.0f;

  Store<uint32_t>(kFrameDoneFlag, 0);
  Store<uint32_t>(kSavedColourWriteMask, 15);
  // Sprites lie at depth 1, the nearest: with the greater-or-equal test
  // they pass over whatever the bound depth surface holds (the model
  // preview's quad is drawn with the preview's depth, its model's, bound).
  WriteFloats(kSpriteDepth, {1.0f, 1.0f / 255, 255.0f});
  WriteFloats(kClipMinusOne, {-1.0f, 1.0f});
  WriteFloats(kScreenQuadLeft, {-1.0f - kHalfPixelX, 1.0f - kHalfPixelX, 1.0f + kHalfPixelY, -1.0f + kHalfPixelY});
  // The copy draws its picture unchanged: colour scale 1, offset 0.
  WriteFloats(kCopyQuadConstants, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  WriteFloats(kFilterScaleX, {1.0f, 1.0f});
  constexpr int16_t kOutline[kSafeAreaOutlinePoints][3] = {
      {63, 35, 0}, {63, 684, 0}, {1216, 684, 0}, {1216, 35, 0}, {63, 35, 0}};
  for (uint32_t i = 0; i < kSafeAreaOutlinePoints; ++i) {
    for (uint32_t j = 0; j < 3; ++j) Store<int16_t>(kSafeAreaOutline + 6 * i + 2 * j, kOutline[i][j]);
  }

  // Pixel y grows downwards, clip y upwards: TexelSpanY is -1. 16-bit depths
  // span one unit per 32768.
  WriteFloats(kTexelSpanY, {-1.0f, 2.0f, 2.0f / 1280, 2.0f / 720, 1.0f / 32768, 1.0f / 255});
}

}  // namespace

void WriteGraphicsViewImageData() {
  // Each face keeps its own half of its square: faces 0 and 2 the upper-left
  // one (y above x in clip space), faces 1 and 3 the lower-right one.
  for (uint32_t face = 0; face < 4; ++face) {
    const float a = face % 2 == 0 ? -1.0f : 1.0f;
    WriteFloats(kEnvMapClipPlaneData + 16 * face, {a, -a, 0.0f, 0.0f});
  }
  using namespace console;
  WriteElementList(kEnvMapStripElements, {{kElementFloat3, kUsagePosition}, {kElementFloat2, kUsageTexCoord}});
  // The unfolded tetrahedron: corner directions with their places in the
  // face surface (u across, v down; faces 0 and 1 in the upper half).
  WriteFloats(kEnvMapStripVertices, {-1, 1, 1, 1, 1,       //
                                     1, -1, 1, 0, 1,       //
                                     1, 1, -1, 1, 0.5f,    //
                                     -1, -1, -1, 0, 0.5f,  //
                                     -1, 1, 1, 1, 0,       //
                                     1, -1, 1, 0, 0});
  // A face's field of view is 2 atan(3 / sqrt 2), its aspect 2 / sqrt 3: the
  // face's triangle then fills half of its square exactly.
  Store<double>(kEnvMapAspectSquare, 3.0);
  Store<double>(kEnvMapTangentSquare, 2.0);
  // The cube faces see 90 degrees each, from a near distance below 1/3 to a
  // far one above sqrt 3, which holds every part of the strip that lies in a
  // face's field. Odd faces split their square along the same line as even
  // ones.
  WriteFloats(kEnvMapTangentNumerator,
              {3.0f, 2.0f, 1.0f, 1.57079637f, 0.25f, 2.0f, 1.0f / 3, -1.0f / 3, -0.5f});
  // A unit square about the object; the overlay moves half a pixel.
  WriteFloats(kGroundSquareLow, {-0.5f, 0.5f});
  // Pixel 0 to the left and top clip edges, the full size to the others;
  // the overlay lies at depth 0 as the sprites do.
  WriteFloats(kOverlayScaleX, {2.0f, -2.0f, 0.0f});
}

static_assert(kShaderMicrocodeTable + 8 * kShaderProgramCount <= kDeclarationElementLists);
static_assert(kDeclarationElementLists + 4 * kVertexDeclarationCount <= kVertexElementLists);

void WriteGraphicsImageData() {
  WriteWords(kTargetFormatTable, {kTargetTextureFormat, kTargetTextureFormat});
  Store<double>(kFrameTimerUnit, 1000.0);

  // Depth test on, depth function greater-or-equal (the projection maps near
  // to 1), depth write on; the slope-scaled depth bias 0.
  WriteWords(kDefaultRenderStateHead, {4 * 10, 1, 4 * 11, 6, 4 * 12, 1, 4 * 51});

  // Every render state and every sampler state is captured, so that any
  // state a draw changes can be put back.
  WriteCaptureList(kRenderStateCaptureList, 10, console::kRenderStateCount);
  WriteCaptureList(kSamplerStateCaptureList, 1, console::kSamplerStateCount);

  // Every sampler state gets a default: wrapping addresses, linear filters
  // and mip filter, no LOD bias, anisotropy 1.
  uint32_t at = kDefaultSamplerStateTable;
  for (uint32_t state = 0; state < console::kSamplerStateCount; ++state) {
    const bool one = state == 4 || state == 5 || state == 6 || state == 9;
    WriteWords(at, {4 * state, one ? 1u : 0u});
    at += 8;
  }
  WriteWords(at, {kStateListEnd, 0});

  for (uint32_t k = 0; k < kShaderProgramCount; ++k) {
    const uint32_t pixel = kShaderMicrocode + kShaderMicrocodeBytes * k, vertex = pixel + 8;
    const uint32_t role = uint32_t(kProgramRoles[k]);
    WriteWords(kShaderMicrocodeTable + 8 * k, {pixel, vertex});
    WriteWords(pixel, {rex::graphics::ShaderTagWord(kPixelShaderStage, k), role});
    WriteWords(vertex, {rex::graphics::ShaderTagWord(kVertexShaderStage, k), role});
  }

  at = kVertexElementLists;
  for (uint32_t k = 0; k < kVertexDeclarationCount; ++k) {
    Store<uint32_t>(kDeclarationElementLists + 4 * k, at);
    at = WriteDeclarationElements(k, at);
  }

  WriteFrameData();
}

}  // namespace game

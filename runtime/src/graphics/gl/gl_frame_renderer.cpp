// FrameRenderer on OpenGL 3.3 core: replays a frame record command by command.
// Surfaces are GL textures (colour slots 0-3 and depth/stencil on one
// framebuffer); guest textures are uploaded from guest memory when first
// bound and again after a ResourceChange names them. Vertices are converted
// on the CPU (vertex_assembly.h): a stream's once into a GL buffer kept while
// its guest bytes stay the same, drawn through an index list of each draw;
// immediate vertices and rectangle lists per draw.
#include <epoxy/gl.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "gl_context.h"
#include "post_effect.h"
#include "rex/graphics/device_states.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/graphics/gpu_formats.h"
#include "rex/graphics/shader_roles.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "shader_sources.h"
#include "texture_formats.h"
#include "vertex_assembly.h"

namespace rex::graphics::gl {
namespace {

spdlog::logger* Log() { return GetLogger("gpu"); }

constexpr uint32_t kTargetSlots = 4;
constexpr uint32_t kConstantRegisters = 256;
constexpr GLuint kVertexConstantBinding = 0, kPixelConstantBinding = 1;
// The bytes of the registers the programs see (std140: 16 a register).
constexpr GLsizeiptr kProgramConstantBytes = GLsizeiptr{kProgramConstantRegisters} * 16;
static_assert(kProgramConstantRegisters <= kConstantRegisters);

GLenum CompareFunction(uint32_t code) {
  static constexpr GLenum kFunctions[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                           GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return kFunctions[code & 7];
}

// The blend factor a code draws with: an unknown code draws as one.
uint32_t DrawnBlendFactor(uint32_t code) {
  switch (code) {
    case kBlendZero:
    case kBlendOne:
    case kBlendSourceColour:
    case kBlendInverseSourceColour:
    case kBlendSourceAlpha:
    case kBlendInverseSourceAlpha:
    case kBlendDestinationColour:
    case kBlendInverseDestinationColour:
    case kBlendDestinationAlpha:
    case kBlendInverseDestinationAlpha:
    case kBlendConstantColour:
    case kBlendInverseConstantColour:
    case kBlendSourceAlphaSaturate: return code;
    default: return kBlendOne;
  }
}

// The blend operation a code draws with: an unknown code adds.
uint32_t DrawnBlendOperation(uint32_t code) {
  switch (code) {
    case kBlendSubtract:
    case kBlendMin:
    case kBlendMax:
    case kBlendReverseSubtract: return code;
    default: return kBlendAdd;
  }
}

GLenum BlendFactor(uint32_t code) {
  switch (DrawnBlendFactor(code)) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSourceColour: return GL_SRC_COLOR;
    case kBlendInverseSourceColour: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSourceAlpha: return GL_SRC_ALPHA;
    case kBlendInverseSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestinationColour: return GL_DST_COLOR;
    case kBlendInverseDestinationColour: return GL_ONE_MINUS_DST_COLOR;
    case kBlendDestinationAlpha: return GL_DST_ALPHA;
    case kBlendInverseDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendConstantColour: return GL_CONSTANT_COLOR;
    case kBlendInverseConstantColour: return GL_ONE_MINUS_CONSTANT_COLOR;
    case kBlendSourceAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendOperation(uint32_t code) {
  switch (DrawnBlendOperation(code)) {
    case kBlendSubtract: return GL_FUNC_SUBTRACT;
    case kBlendMin: return GL_MIN;
    case kBlendMax: return GL_MAX;
    case kBlendReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOperation(uint32_t code) {
  switch (code) {
    case kStencilZero: return GL_ZERO;
    case kStencilReplace: return GL_REPLACE;
    case kStencilIncrementClamp: return GL_INCR;
    case kStencilDecrementClamp: return GL_DECR;
    case kStencilInvert: return GL_INVERT;
    case kStencilIncrementWrap: return GL_INCR_WRAP;
    case kStencilDecrementWrap: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum AddressMode(uint32_t code) {
  switch (code) {
    case kAddressMirror: return GL_MIRRORED_REPEAT;
    case kAddressClamp: return GL_CLAMP_TO_EDGE;
    case kAddressBorder: return GL_CLAMP_TO_BORDER;
    case kAddressMirrorOnce: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

void ColourOf(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// The swizzle that reads each channel as itself.
constexpr GLint kRgbaSwizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

// The GL format of a colour surface.
GLenum ColourSurfaceFormat(const SurfaceDescription& description) {
  switch (description.format & kFormatLayoutMask) {
    case kLayout16Fx4: return GL_RGBA16F;
    case kLayout32F: return GL_R32F;
    case kLayout32Fx2: return GL_RG32F;
    case kLayout32Fx4: return GL_RGBA32F;
    default: return GL_RGBA8;
  }
}

// The host bytes of a guest range; empty when the range is not one stretch
// of the host reservation.
std::span<const uint8_t> GuestBytes(const uint8_t* base, uint32_t address, uint32_t size) {
  if (size == 0 || address == 0 || memory_detail::SplitInHost(address, size)) return {};
  return {base + GuestOffset(address), size};
}

// The GL target of a description's texture type; 0 for an unknown type.
GLenum TextureTarget(uint32_t type) {
  switch (type) {
    case kTextureType2D: return GL_TEXTURE_2D;
    case kTextureTypeVolume: return GL_TEXTURE_3D;
    case kTextureTypeCube: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
  }
}

// The layout shape of a description: a 2D texture has one slice and one
// face whatever the other words say, a cube six faces of one slice.
TextureShape ShapeOf(const TextureDescription& d) {
  const bool volume = d.type == kTextureTypeVolume, cube = d.type == kTextureTypeCube;
  return {LookupTexelLayout(d.format), d.width, d.height, volume ? d.depth : 1, cube ? kCubeFaces : 1, d.levels};
}

// Textures beyond this size are not uploaded: the largest 2D texture of the
// widest format.
constexpr uint64_t kMaxTextureBytes = uint64_t{kMaxTextureEdge} * kMaxTextureEdge * 16;

// Whether a description is one the renderer can upload.
bool Drawable(const TextureDescription& d) {
  const GlTextureFormat* format = LookupGlTextureFormat(d.format);
  const GLenum target = TextureTarget(d.type);
  if (!format || !LookupTexelLayout(d.format) || target == 0 || d.width == 0 || d.height == 0 ||
      d.width > kMaxTextureEdge || d.height > kMaxTextureEdge || d.levels == 0) {
    return false;
  }
  const TextureShape shape = ShapeOf(d);
  if (shape.depth == 0 || shape.depth > kMaxVolumeDepth ||
      d.levels > FullMipChainLevels(d.width, d.height, shape.depth)) {
    return false;
  }
  // Cube faces are square; block-compressed volumes have no GL format.
  if (target == GL_TEXTURE_CUBE_MAP && d.width != d.height) return false;
  if (target == GL_TEXTURE_3D && format->format == 0) return false;
  return TextureDataSize(shape) <= kMaxTextureBytes;
}

// What a draw's vertex colours' alphas are: all 1 or more, all finite.
struct ColourAlphas {
  bool opaque = true;
  bool finite = true;
};

ColourAlphas ColourAlphasOf(std::span<const float> vertices) {
  ColourAlphas alphas;
  for (std::size_t at = 4 * kColourSlot + 3; at < vertices.size(); at += kVertexFloats) {
    alphas.opaque = alphas.opaque && vertices[at] >= 1.0f;
    alphas.finite = alphas.finite && std::isfinite(vertices[at]);
  }
  return alphas;
}

// Whether every vertex of converted `vertices` has a colour alpha of 1 or more.
bool ColoursOpaque(std::span<const float> vertices) { return ColourAlphasOf(vertices).opaque; }

GLenum ModeOf(AssembledKind kind) {
  return kind == AssembledKind::kPoints ? GL_POINTS : kind == AssembledKind::kLines ? GL_LINES : GL_TRIANGLES;
}

// What draws were skipped for, each logged once.
enum class SkipReason : uint32_t {
  kNoShader,
  kNoRole,
  kUnknownRole,
  kPairMismatch,
  kNoDeclaration,
  kUnknownElement,
  kUnknownPrimitive,
  kPastBuffer,
  kTooManyVertices,
  kNoTarget,
  kUnknownFormat,
  kCount
};
constexpr const char* kSkipTexts[] = {
    "a draw without a vertex and a pixel shader",
    "a draw whose shader microcode names no role (not our image's microcode)",
    "a draw whose shaders name a role there is no program for",
    "a draw whose vertex and pixel shaders name different roles",
    "a draw without a vertex declaration",
    "a draw with a vertex element of an unknown type or stream",
    "a draw of an unknown primitive type",
    "a draw that reads past a vertex, index or record range",
    "a draw of more vertices than one draw may take",
    "a draw or clear without a surface to draw into",
    "a texture or surface of a format that cannot be drawn with",
};
static_assert(std::size(kSkipTexts) == size_t(SkipReason::kCount));

SkipReason SkipReasonOf(AssemblyError error) {
  switch (error) {
    case AssemblyError::kUnknownElement: return SkipReason::kUnknownElement;
    case AssemblyError::kUnknownPrimitive: return SkipReason::kUnknownPrimitive;
    case AssemblyError::kTooManyVertices: return SkipReason::kTooManyVertices;
    default: return SkipReason::kPastBuffer;
  }
}

// The names of the shader roles, for the profile's stretches.
constexpr const char* kRoleNames[] = {
    "none",          "flat colour",  "textured vertex colour", "textured",         "projective",
    "rotated",       "textured by transform", "movie layer", "flat by transform", "vertex colour by transform",
    "ground sprite", "copy",         "scaled copy",            "screen filter",    "tinted disc",
    "pass overlay",  "colour quad",  "blur",                   "exposure",         "constant filter",
    "view composite", "textured layer", "glow",                "generic mesh",     "glow threshold",
    "movie planes",  "effect debris", "effect quad",            "effect strip",     "glow composite",
    "effect quad fade", "effect prism", "trail strip",           "glow measure",     "glow sample",
    "glow quad",     "glow model",
};
static_assert(std::size(kRoleNames) == size_t(ShaderRole::kCount));

// Frames a kept stream conversion may go unused before it is dropped.
constexpr uint64_t kConvertedVerticesKeptFrames = 8;

struct SurfaceEntry {
  SurfaceDescription description;
  GLuint texture = 0;
  bool depth = false;
  uint32_t width = 0, height = 0;  // the GL texture's size
  // Every texel's alpha is 255 (8-bit colour surfaces only).
  bool opaque = false;
};

struct TextureEntry {
  TextureDescription description;
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;
  uint32_t address = 0;  // the texture's guest address
  // GL texels per guest texel across and down: the render scale once a
  // resolve has copied a scaled surface into it, 1 while it holds the
  // texels uploaded from guest memory.
  uint32_t scale_x = 1, scale_y = 1;
  // A ResourceChange named the texture since its last upload: it is
  // uploaded again before anything reads it, and at the frame's end.
  bool stale = false;
  // Every texel of every level reads alpha 1.
  bool opaque = false;
};

// Whether `holds(source, destination, operation)` holds of the blend of
// colour and of alpha alike (alpha's own with a separate alpha blend), as
// the codes draw.
template <typename Holds>
bool BlendOfBothHolds(const uint32_t* rs, const Holds& holds) {
  const auto drawn = [&](uint32_t source, uint32_t destination, uint32_t operation) {
    return holds(DrawnBlendFactor(source), DrawnBlendFactor(destination), DrawnBlendOperation(operation));
  };
  return drawn(rs[kSourceBlendState], rs[kDestinationBlendState], rs[kBlendOperationState]) &&
         (!rs[kSeparateAlphaBlendState] ||
          drawn(rs[kSourceBlendAlphaState], rs[kDestinationBlendAlphaState], rs[kBlendOperationAlphaState]));
}

// A blend that leaves the source as it is when the source's alpha is 1:
// source x alpha (or one), plus or less the target x (1 - alpha) (or zero).
bool BlendReplacesOpaqueSource(const uint32_t* rs) {
  return BlendOfBothHolds(rs, [](uint32_t source, uint32_t destination, uint32_t operation) {
    return (source == kBlendSourceAlpha || source == kBlendOne) &&
           (destination == kBlendInverseSourceAlpha || destination == kBlendZero) &&
           (operation == kBlendAdd || operation == kBlendSubtract);
  });
}

// Whether a blend keeps a target's alpha of 1 whatever the source's: the
// target's alpha times one added (an 8-bit target keeps at most 1), or the
// larger of the two.
bool BlendKeepsOpaqueTarget(const uint32_t* rs) {
  const bool separate = rs[kSeparateAlphaBlendState] != 0;
  const uint32_t destination =
      DrawnBlendFactor(separate ? rs[kDestinationBlendAlphaState] : rs[kDestinationBlendState]);
  const uint32_t operation = DrawnBlendOperation(separate ? rs[kBlendOperationAlphaState] : rs[kBlendOperationState]);
  return operation == kBlendMax ||
         (operation == kBlendAdd && (destination == kBlendOne || destination == kBlendDestinationAlpha));
}

// Whether a blend leaves its target as it is where the source's alpha is 0:
// the source times zero (or its alpha) added to, or taken from, the target
// times one (or one less the source's alpha).
bool BlendKeepsTargetUnderClearSource(const uint32_t* rs) {
  return BlendOfBothHolds(rs, [](uint32_t source, uint32_t destination, uint32_t operation) {
    return (source == kBlendZero || source == kBlendSourceAlpha) &&
           (destination == kBlendOne || destination == kBlendInverseSourceAlpha) &&
           (operation == kBlendAdd || operation == kBlendReverseSubtract);
  });
}

// What the frames drawn after dropped ones rely on: the contents of the
// surfaces and textures the renderer keeps (by guest address). A command
// reads a resource's contents, writes them in part (which keeps what it does
// not cover, so it reads them too) or overwrites them whole (a kill).
using ResourceKey = uint64_t;
ResourceKey SurfaceKey(uint32_t address) { return uint64_t{1} << 32 | address; }
ResourceKey TextureKey(uint32_t address) { return uint64_t{2} << 32 | address; }

// A rectangle of a texture's texels: x, y, right, bottom.
using TexelRect = std::array<int64_t, 4>;

struct ResourceAccess {
  // A draw, clear or resolve: not made when nothing later reads what it writes.
  bool drawing = false;
  // The pixels of what it draws into (a copy: of what it copies), a measure
  // of its cost.
  uint64_t pixels = 1;
  std::vector<ResourceKey> reads, writes, kills;  // kills are among the writes
  // A copy into a rectangle of a one-level 2D texture: it overwrites that
  // rectangle and leaves the rest as it was (neither reading nor writing it).
  bool writes_rect = false;
  ResourceKey rect_key = 0;
  TexelRect rect{};
  // Textures a draw samples only within a rectangle of their one level
  // (`whole`, the level's extent), and surfaces a copy reads only within a
  // rectangle (`whole`, kAnySurfaceRect).
  struct RectRead {
    ResourceKey key;
    TexelRect rect, whole;
    bool operator==(const RectRead&) const = default;
  };
  std::vector<RectRead> rect_reads;
  // Surfaces a draw writes in part within a rectangle alone (its viewport,
  // within the reach of its vertices): there it reads and writes them, the
  // rest it leaves as it was.
  std::vector<RectRead> rect_writes;
};

// Every pixel a surface may have (larger than any GL holds).
constexpr TexelRect kAnySurfaceRect = {0, 0, int64_t{1} << 32, int64_t{1} << 32};

// Whether `next` is an immediate draw that may be drawn in one call with
// immediate draw `draw` before it: their lists are of one kind.
bool JoinsImmediate(const FrameCommand& draw, const FrameCommand& next) {
  const auto* a = std::get_if<ImmediateDraw>(&draw);
  const auto* b = std::get_if<ImmediateDraw>(&next);
  AssembledKind kind_a{}, kind_b{};
  uint32_t used = 0;
  return a && b && PrimitiveUse(a->primitive, a->count, kind_a, used) == AssemblyError::kNone &&
         PrimitiveUse(b->primitive, b->count, kind_b, used) == AssemblyError::kNone && kind_a == kind_b;
}

// `into` as the accesses of both commands taken as one: it touches what
// either touches (each touch once: draws of one state mostly touch alike).
void JoinAccess(ResourceAccess& into, const ResourceAccess& next) {
  const auto append = [](auto& to, const auto& from) {
    for (const auto& item : from) {
      if (std::find(to.begin(), to.end(), item) == to.end()) to.push_back(item);
    }
  };
  into.drawing = into.drawing || next.drawing;
  into.pixels = std::max(into.pixels, next.pixels);
  append(into.reads, next.reads);
  append(into.writes, next.writes);
  append(into.kills, next.kills);
  append(into.rect_reads, next.rect_reads);
  append(into.rect_writes, next.rect_writes);
  if (next.writes_rect) {
    if (!into.writes_rect) {
      into.writes_rect = true;
      into.rect_key = next.rect_key;
      into.rect = next.rect;
    } else {
      into.rect_writes.push_back({next.rect_key, next.rect, kAnySurfaceRect});
    }
  }
}

// The rectangles of textures that later commands overwrite before anything
// reads them.
using DeadRects = std::unordered_map<ResourceKey, std::vector<TexelRect>>;

bool RectsMeet(const TexelRect& a, const TexelRect& b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// `rects` less the texels of `cut` (each rectangle split into at most four).
void SubtractRect(std::vector<TexelRect>& rects, const TexelRect& cut) {
  // Most cuts miss every rectangle (a carry's liveness passes cut the long
  // lists of a surface's dead parts by each small piece a command reads):
  // then nothing is copied.
  if (std::none_of(rects.begin(), rects.end(), [&](const TexelRect& r) { return RectsMeet(r, cut); })) return;
  // (Into a buffer kept for the thread: the liveness passes call this for
  // every draw.)
  thread_local std::vector<TexelRect> kept;
  kept.clear();
  for (const TexelRect& r : rects) {
    if (!RectsMeet(r, cut)) {
      kept.push_back(r);
      continue;
    }
    const int64_t top = std::max(r[1], cut[1]), bottom = std::min(r[3], cut[3]);
    if (r[1] < cut[1]) kept.push_back({r[0], r[1], r[2], cut[1]});
    if (cut[3] < r[3]) kept.push_back({r[0], cut[3], r[2], r[3]});
    if (r[0] < cut[0]) kept.push_back({r[0], top, cut[0], bottom});
    if (cut[2] < r[2]) kept.push_back({cut[2], top, r[2], bottom});
  }
  rects.swap(kept);
}

// What is live (not dead) of the rectangles a draw writes in part, as
// rectangles apart from each other; `whole` when a write's surface is live
// all over.
struct LiveParts {
  bool whole = false;
  std::vector<TexelRect> parts;
};
LiveParts LivePartsOf(const std::vector<ResourceAccess::RectRead>& writes, const std::unordered_set<ResourceKey>& dead,
                      const DeadRects& dead_rects) {
  LiveParts out;
  for (const auto& w : writes) {
    if (dead.count(w.key)) continue;
    const auto found = dead_rects.find(w.key);
    if (found == dead_rects.end()) return {true, {}};
    std::vector<TexelRect> live = {w.rect};
    for (const TexelRect& d : found->second) SubtractRect(live, d);
    for (const TexelRect& p : out.parts) SubtractRect(live, p);
    out.parts.insert(out.parts.end(), live.begin(), live.end());
  }
  return out;
}

// Boxes apart from each other that hold the parts, for a carried draw made
// once within each: two join while their box adds few pixels to theirs
// (each draw again repeats its vertex work), and at most kMaxCarryBoxes
// stay. Empty when a box would be all a write reaches (the draw is made
// whole).
constexpr int64_t kCarryBoxJoinPixels = 32 * 32;
constexpr std::size_t kMaxCarryBoxes = 8;
std::vector<TexelRect> CarryBoxes(std::vector<TexelRect> boxes, const std::vector<ResourceAccess::RectRead>& writes) {
  const auto area = [](const TexelRect& r) { return (r[2] - r[0]) * (r[3] - r[1]); };
  const auto join = [](const TexelRect& a, const TexelRect& b) {
    return TexelRect{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
  };
  while (boxes.size() > 1) {
    std::size_t first = 0, second = 1;
    int64_t least = std::numeric_limits<int64_t>::max();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const int64_t added = area(join(boxes[i], boxes[j])) - area(boxes[i]) - area(boxes[j]);
        if (added < least) least = added, first = i, second = j;
      }
    }
    if (least > kCarryBoxJoinPixels && boxes.size() <= kMaxCarryBoxes) break;
    boxes[first] = join(boxes[first], boxes[second]);
    boxes.erase(boxes.begin() + std::ptrdiff_t(second));
    // A joined box takes in every box it now meets, so that no pixel is
    // drawn twice.
    for (bool met = true; met;) {
      met = false;
      for (std::size_t k = 0; k < boxes.size(); ++k) {
        if (k == first || !RectsMeet(boxes[first], boxes[k])) continue;
        boxes[first] = join(boxes[first], boxes[k]);
        boxes.erase(boxes.begin() + std::ptrdiff_t(k));
        if (k < first) --first;
        met = true;
        break;
      }
    }
  }
  for (const auto& w : writes) {
    if (boxes.size() == 1 && boxes[0] == w.rect) return {};
  }
  return boxes;
}

// Whether a rectangle of `key` in `rects` meets `rect`.
bool RectMeetsAny(const DeadRects& rects, ResourceKey key, const TexelRect& rect) {
  const auto found = rects.find(key);
  return found != rects.end() &&
         std::any_of(found->second.begin(), found->second.end(), [&](const TexelRect& r) { return RectsMeet(r, rect); });
}

// Whether the dead rectangles of `key` hold every texel of `rect`.
bool RectIsDead(const DeadRects& dead, ResourceKey key, const TexelRect& rect) {
  const auto found = dead.find(key);
  if (found == dead.end()) return false;
  // The dead rectangles' parts within `rect` cover it only when their areas
  // add up to its own at least: when they fall short, a texel is left, and
  // the cutting (whose pieces multiply with many small dead rectangles) is
  // spared.
  const uint64_t width = uint64_t(rect[2] - rect[0]), height = uint64_t(rect[3] - rect[1]);
  if (rect[2] > rect[0] && rect[3] > rect[1] && height <= UINT64_MAX / width) {
    const uint64_t area = width * height;
    uint64_t within = 0;
    for (const TexelRect& d : found->second) {
      if (!RectsMeet(d, rect)) continue;
      const uint64_t part = uint64_t(std::min(d[2], rect[2]) - std::max(d[0], rect[0])) *
                            uint64_t(std::min(d[3], rect[3]) - std::max(d[1], rect[1]));
      if (part >= area - within) {
        within = area;
        break;
      }
      within += part;
    }
    if (within < area) return false;
  }
  std::vector<TexelRect> left = {rect};
  for (const TexelRect& d : found->second) {
    if (!RectsMeet(d, rect)) continue;  // cuts nothing of what is left
    SubtractRect(left, d);
    if (left.empty()) return true;
  }
  return false;
}

// The largest size each depth surface may take in GL: it grows to cover the
// colour targets it is drawn with.
using DepthExtents = std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>>;

// Which pixel centres lying exactly on a polygon's edge the rasteriser
// draws, as measured on it at start-up (GlFrameRenderer::MeasureEdgeRule):
// those on an upright edge with the polygon to their right, and those on a
// level edge with the polygon below them (rows from the top). A whole-target
// quad at -1 .. 1 has its left and top edges on the first column's and
// row's centres once the half-pixel shift has moved it.
struct EdgeRule {
  bool left = false, top = false;
};

// What it takes to tell whether a draw overwrites its whole target: the
// record's data and snapshot (its vertices), the roles that compile (a draw
// of another is skipped), the render scale, and what the renderer's opacity
// test reads: its textures (with the addresses whose entry or opacity the
// frames may change before a draw reads them) and its alpha test's tolerance.
struct CoverageInputs {
  const FrameRecord* frame = nullptr;
  const GuestSnapshot* snapshot = nullptr;
  const bool* role_compiles = nullptr;  // by role
  const uint32_t* sampled_units = nullptr;  // by role: bit n, the program may sample unit n
  uint32_t scale_x = 1, scale_y = 1;
  const std::unordered_map<uint32_t, TextureEntry>* textures = nullptr;
  const std::unordered_set<uint32_t>* changing_textures = nullptr;
  bool fuzzy_alpha = false;
  EdgeRule edges;
};

// The most vertices a draw may have for its coverage to be worked out (a
// whole-target pass has a handful; a mesh is not looked into).
constexpr uint32_t kMaxCoverageVertices = 64;
// The most vertices a draw may have for the texels it samples to be worked
// out (beyond, it reads its textures whole).
constexpr uint32_t kMaxSampledVertices = 4096;
// The most vertices a draw may have for the pixels it reaches to be worked
// out (beyond, it may reach all of its viewport).
constexpr uint32_t kMaxBoundedVertices = 1u << 16;
// The least clip w of a vertex whose window place bounds its draw (nearer
// the eye, or behind it, a draw's triangles may reach anywhere).
constexpr float kNearestW = 1e-6f;
// How far beyond its vertices' box a draw's samples may lie, in the game's
// pixels: the rasteriser's rounding of the window places.
constexpr double kReachMargin = 1.0 / 64;
// How far inside every edge the outermost pixel centres must lie, in
// pixels: no rounding of the rasteriser's may leave one out.
constexpr float kCoverageMargin = 1.0f / 64;

// The most texels a target may have for its pixel centres to be looked at
// one by one (a small surface drawn by a fan or a few triangles).
constexpr uint64_t kMaxCentresLookedAt = 512 * 512;

// Whether the triangles `at` (window positions, three a triangle; those that
// `drawn` keeps) hold every texel centre of the target, looked at centre by
// centre. A centre well inside one triangle is drawn; so is one near an edge
// that two drawn triangles share with the same corners from either side
// (the rasteriser draws it with one of them: the spot between them has no
// gap), when it is well inside the other edges of both; and one on a left or
// top edge through the first column or row that `edges` says is drawn.
template <typename Drawn>
bool EveryCentreCovered(const std::vector<std::array<double, 2>>& at, uint32_t width, uint32_t height,
                        uint32_t scale_x, uint32_t scale_y, const Drawn& drawn, EdgeRule edges) {
  const uint64_t columns = uint64_t{width} * scale_x, rows = uint64_t{height} * scale_y;
  if (columns * rows > kMaxCentresLookedAt) return false;
  struct Edge {
    double a = 0, b = 0, c = 0;  // inside distance of (x, y): a x + b y + c
    bool shared = false, left = false, top = false;
    int neighbour = -1;  // the triangle on its other side
  };
  struct Triangle {
    std::array<double, 2> p[3];
    Edge e[3];
  };
  constexpr double kOnCentre = 1.0 / 1024;
  std::vector<Triangle> triangles;
  for (std::size_t t = 0; t + 2 < at.size(); t += 3) {
    if (!drawn(t)) continue;
    Triangle tri;
    for (int i = 0; i < 3; ++i) tri.p[i] = at[t + i];
    const double turn = (tri.p[1][0] - tri.p[0][0]) * (tri.p[2][1] - tri.p[0][1]) -
                        (tri.p[1][1] - tri.p[0][1]) * (tri.p[2][0] - tri.p[0][0]);
    for (int i = 0; i < 3; ++i) {
      const auto& p = tri.p[i];
      const auto& q = tri.p[(i + 1) % 3];
      const double length = std::hypot(q[0] - p[0], q[1] - p[1]);
      if (!(length > 0)) return false;
      const double sign = turn > 0 ? 1.0 : -1.0;
      Edge& e = tri.e[i];
      e.a = -(q[1] - p[1]) / length * sign;
      e.b = (q[0] - p[0]) / length * sign;
      e.c = -(e.a * p[0] + e.b * p[1]);
      const double first_column = 0.5 / scale_x, first_row = 0.5 / scale_y;
      e.left = edges.left && std::abs(p[0] - first_column) < kOnCentre && std::abs(q[0] - first_column) < kOnCentre &&
               e.a > 0;
      e.top = edges.top && std::abs(p[1] - first_row) < kOnCentre && std::abs(q[1] - first_row) < kOnCentre && e.b > 0;
    }
    triangles.push_back(tri);
  }
  // Edges with the same two corners, run the other way with the same turn:
  // the two triangles lie on either side.
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    for (int i = 0; i < 3; ++i) {
      const auto& p = triangles[t].p[i];
      const auto& q = triangles[t].p[(i + 1) % 3];
      for (std::size_t u = 0; u < triangles.size() && !triangles[t].e[i].shared; ++u) {
        if (u == t) continue;
        for (int j = 0; j < 3; ++j) {
          if (triangles[u].p[j] == q && triangles[u].p[(j + 1) % 3] == p) {
            triangles[t].e[i].shared = true;
            triangles[t].e[i].neighbour = int(u);
          }
        }
      }
    }
  }
  const auto inside_others = [&](const Triangle& tri, int skip, double x, double y) {
    for (int i = 0; i < 3; ++i) {
      if (i != skip && !(tri.e[i].a * x + tri.e[i].b * y + tri.e[i].c > kCoverageMargin)) return false;
    }
    return true;
  };
  const auto covers = [&](const Triangle& tri, double x, double y) {
    for (int i = 0; i < 3; ++i) {
      const Edge& e = tri.e[i];
      const double d = e.a * x + e.b * y + e.c;
      if (d > kCoverageMargin) continue;
      if ((e.left || e.top) && std::abs(d) < kOnCentre) continue;
      if (e.shared && std::abs(d) <= kCoverageMargin && inside_others(tri, i, x, y)) {
        const Triangle& other = triangles[std::size_t(e.neighbour)];
        int back = 0;
        while (back < 3 && other.e[back].neighbour != &tri - triangles.data()) ++back;
        if (back < 3 && inside_others(other, back, x, y)) continue;
      }
      return false;
    }
    return true;
  };
  std::size_t last = 0;  // the triangle that held the last centre
  for (uint64_t row = 0; row < rows; ++row) {
    const double y = (double(row) + 0.5) / scale_y;
    for (uint64_t column = 0; column < columns; ++column) {
      const double x = (double(column) + 0.5) / scale_x;
      if (!triangles.empty() && covers(triangles[last], x, y)) continue;
      bool held = false;
      for (std::size_t t = 0; t < triangles.size() && !held; ++t) {
        if (covers(triangles[t], x, y)) {
          held = true;
          last = t;
        }
      }
      if (!held) return false;
    }
  }
  return true;
}

// A convex polygon in window positions, its corners in turn.
using WindowPolygon = std::vector<std::array<double, 2>>;

// The signed distance of `point` inside the edge from corner i to the next
// of a polygon turning `turn` (+1 or -1); negative outside.
double InsideEdge(const WindowPolygon& polygon, std::size_t i, double turn, const std::array<double, 2>& point) {
  const auto& a = polygon[i];
  const auto& b = polygon[(i + 1) % polygon.size()];
  const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
  if (!(length > 0)) return -1;
  return turn * ((b[0] - a[0]) * (point[1] - a[1]) - (b[1] - a[1]) * (point[0] - a[0])) / length;
}

// The part of `polygon` (convex) on the side of the line a -> b where
// `side` (+1 left, -1 right, in these coordinates) holds, the line included.
WindowPolygon CutByLine(const WindowPolygon& polygon, const std::array<double, 2>& a, const std::array<double, 2>& b,
                        double side) {
  const auto along = [&](const std::array<double, 2>& p) {
    return side * ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]));
  };
  WindowPolygon out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& p = polygon[i];
    const auto& q = polygon[(i + 1) % polygon.size()];
    const double fp = along(p), fq = along(q);
    if (fp >= 0) out.push_back(p);
    if ((fp >= 0) != (fq >= 0)) {
      const double t = fp / (fp - fq);
      out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
    }
  }
  return out;
}

// TrianglesCoverTarget for a draw some of whose corners lie behind the eye
// or beyond the near or far plane (z < 0 or z > w). GL clips each triangle
// against those planes and draws the convex polygon left. The polygon
// covers the target when every corner of the target's outermost pixel
// centres, grown by a margin, lies inside each of its edges by that margin;
// so do two such polygons (of any two triangles of the draw) that share an
// edge between two corners of their triangles that were not clipped (drawn
// without a gap along it), when the
// target's part on each one's side of the edge's line lies so inside that
// one's other edges. The margin grows with the polygon's reach (the
// corners GL makes by clipping are worked out in single precision). Centres
// on an edge through the first column or row are not taken as drawn here,
// but for one corner centre of the target on a triangle's own corner: where
// the edge rule draws centres on left and top edges alike, GL draws a
// centre on a polygon's corner when a point just right of it (and below,
// on a level edge) lies inside the polygon, so when both edges at that
// corner lean clear of the rightward direction it is drawn, and the
// polygons need hold only the target's other centres.
bool ClippedTrianglesCoverTarget(std::span<const float> clip, const uint32_t viewport[4], uint32_t width,
                                 uint32_t height, uint32_t scale_x, uint32_t scale_y, uint32_t cull_mode,
                                 EdgeRule edges) {
  const std::size_t count = clip.size() / 4;
  const double vx = viewport[0], vy = viewport[1], vw = viewport[2], vh = viewport[3];
  struct Shape {
    WindowPolygon at;
    std::vector<char> kept;  // the corner is one of the triangle's, not made by clipping
    double turn = 0;         // +1 or -1; 0: draws nothing, or not looked into
    double margin = kCoverageMargin;
  };
  // Beyond this reach (in pixels) the window positions are not looked into.
  constexpr double kReach = 1 << 20;
  std::vector<Shape> shapes(count / 3);
  for (std::size_t t = 0; t < shapes.size(); ++t) {
    struct Corner {
      std::array<double, 4> p;
      bool kept;
    };
    std::vector<Corner> polygon;
    for (int i = 0; i < 3; ++i) {
      const float* p = &clip[4 * (3 * t + i)];
      polygon.push_back({{p[0], p[1], p[2], p[3]}, true});
    }
    // Clipped by z >= 0, then by w - z >= 0 (a corner on a plane is kept).
    for (int plane = 0; plane < 2; ++plane) {
      const auto distance = [&](const std::array<double, 4>& p) { return plane == 0 ? p[2] : p[3] - p[2]; };
      std::vector<Corner> out;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Corner& a = polygon[i];
        const Corner& b = polygon[(i + 1) % polygon.size()];
        const double da = distance(a.p), db = distance(b.p);
        if (!std::isfinite(da) || !std::isfinite(db)) return false;
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
          const double s = da / (da - db);
          Corner c{{}, false};
          for (int k = 0; k < 4; ++k) c.p[k] = a.p[k] + s * (b.p[k] - a.p[k]);
          out.push_back(c);
        }
      }
      polygon = std::move(out);
    }
    if (polygon.size() < 3) continue;  // nothing of it is drawn
    Shape& shape = shapes[t];
    double reach = 0;
    bool clipped = false;
    for (const Corner& c : polygon) {
      if (!(c.p[3] > 1e-6)) {
        shape.at.clear();
        break;
      }
      const std::array<double, 2> at = {vx + (c.p[0] / c.p[3] + 1.0 / vw + 1.0) * vw / 2.0,
                                        vy + (1.0 - c.p[1] / c.p[3] + 1.0 / vh) * vh / 2.0};
      if (!(std::abs(at[0]) < kReach && std::abs(at[1]) < kReach)) {
        shape.at.clear();
        break;
      }
      reach = std::max({reach, std::abs(at[0]), std::abs(at[1])});
      clipped = clipped || !c.kept;
      shape.at.push_back(at);
      shape.kept.push_back(c.kept);
    }
    if (shape.at.size() != polygon.size()) continue;
    double area = 0;
    for (std::size_t i = 0; i < shape.at.size(); ++i) {
      const auto& a = shape.at[i];
      const auto& b = shape.at[(i + 1) % shape.at.size()];
      area += a[0] * b[1] - a[1] * b[0];
    }
    // A triangle the cull mode drops draws nothing. These rows are GL's
    // window rows, so its counter-clockwise front faces turn positive here.
    if (area == 0 || (cull_mode == kCullClockwise && area > 0) || (cull_mode == kCullCounterClockwise && area < 0)) {
      continue;
    }
    shape.turn = area > 0 ? 1 : -1;
    // Each corner strictly convex.
    for (std::size_t i = 0; i < shape.at.size() && shape.turn != 0; ++i) {
      if (!(InsideEdge(shape.at, i, shape.turn, shape.at[(i + 2) % shape.at.size()]) > 0)) shape.turn = 0;
    }
    if (clipped) shape.margin = kCoverageMargin + 1e-5 * (reach + width + height);
  }
  // The target's corner centres (left, top, right, bottom in turn) that a
  // polygon draws on its own corner.
  const double first_column = 0.5 / scale_x, first_row = 0.5 / scale_y;
  const double last_column = width - 0.5 / scale_x, last_row = height - 0.5 / scale_y;
  const std::array<double, 2> corner_centres[4] = {
      {first_column, first_row}, {last_column, first_row}, {last_column, last_row}, {first_column, last_row}};
  bool drawn_corner[4] = {};
  // A place within this of a centre is snapped onto it by the rasteriser's
  // sub-pixel grid; an edge leaning less than this from level is not taken
  // to lean clear of it (GL's clip corners are single precision).
  constexpr double kOnCentre = 1.0 / 1024, kLeaning = 1.0 / 1024;
  for (std::size_t k = 0; k < 4 && edges.left && edges.top && uint64_t{width} * scale_x > 2 &&
                          uint64_t{height} * scale_y > 2;
       ++k) {
    for (const Shape& shape : shapes) {
      const std::size_t n = shape.at.size();
      for (std::size_t i = 0; i < n && shape.turn != 0 && !drawn_corner[k]; ++i) {
        const auto& v = shape.at[i];
        if (!shape.kept[i] || std::abs(v[0] - corner_centres[k][0]) >= kOnCentre ||
            std::abs(v[1] - corner_centres[k][1]) >= kOnCentre) {
          continue;
        }
        // How fast a point moving right from the corner goes inside each
        // edge at it (the edge into the corner, and the one out of it).
        const auto rightward = [&](const std::array<double, 2>& a, const std::array<double, 2>& b) {
          const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
          return length > 0 ? -shape.turn * (b[1] - a[1]) / length : 0.0;
        };
        drawn_corner[k] = rightward(shape.at[(i + n - 1) % n], v) > kLeaning &&
                          rightward(v, shape.at[(i + 1) % n]) > kLeaning;
      }
    }
  }
  // The outermost pixel centres grown by a margin; a corner centre that a
  // polygon draws on its own corner is cut off (the part holds the two
  // centres beside it).
  const auto rectangle = [&](double margin) {
    const double left = first_column - margin, right = last_column + margin;
    const double top = first_row - margin, bottom = last_row + margin;
    const std::array<double, 2> grown[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    WindowPolygon part;
    for (std::size_t k = 0; k < 4; ++k) {
      if (!drawn_corner[k]) {
        part.push_back(grown[k]);
        continue;
      }
      // Towards the next corner and from the one before, one centre along.
      const double across = k == 0 || k == 3 ? 1.0 / scale_x : -1.0 / scale_x;
      const double down = k < 2 ? 1.0 / scale_y : -1.0 / scale_y;
      const std::array<double, 2> along_row = {grown[k][0] + across, grown[k][1]};
      const std::array<double, 2> along_column = {grown[k][0], grown[k][1] + down};
      if (k % 2 == 0) {
        part.push_back(along_column);
        part.push_back(along_row);
      } else {
        part.push_back(along_row);
        part.push_back(along_column);
      }
    }
    return part;
  };
  // Whether every corner of `part` lies inside the shape's edges (but `skip`) by its margin.
  const auto holds = [&](const Shape& shape, const WindowPolygon& part, double margin, std::size_t skip) {
    for (const auto& corner : part) {
      for (std::size_t i = 0; i < shape.at.size(); ++i) {
        if (i != skip && !(InsideEdge(shape.at, i, shape.turn, corner) > margin)) return false;
      }
    }
    return true;
  };
  const auto pair_holds = [&](const Shape& first, const Shape& second) {
    if (first.turn == 0 || first.turn != second.turn) return false;
    for (std::size_t i = 0; i < first.at.size(); ++i) {
      const std::size_t i1 = (i + 1) % first.at.size();
      if (!first.kept[i] || !first.kept[i1]) continue;
      for (std::size_t j = 0; j < second.at.size(); ++j) {
        const std::size_t j1 = (j + 1) % second.at.size();
        if (!second.kept[j] || !second.kept[j1] || second.at[j] != first.at[i1] || second.at[j1] != first.at[i]) {
          continue;
        }
        const double margin = std::max(first.margin, second.margin);
        const WindowPolygon whole = rectangle(margin);
        const auto& a = first.at[i];
        const auto& b = first.at[i1];
        // The first lies on the side of a -> b where its turn is positive.
        if (holds(first, CutByLine(whole, a, b, first.turn), margin, i) &&
            holds(second, CutByLine(whole, a, b, -first.turn), margin, j)) {
          return true;
        }
      }
    }
    return false;
  };
  for (const Shape& shape : shapes) {
    if (shape.turn != 0 && holds(shape, rectangle(shape.margin), shape.margin, SIZE_MAX)) return true;
  }
  // Two of the triangles sharing an edge between corners of theirs.
  for (std::size_t t = 0; t < shapes.size(); ++t) {
    for (std::size_t u = t + 1; u < shapes.size(); ++u) {
      if (pair_holds(shapes[t], shapes[u])) return true;
    }
  }
  return false;
}

// Whether the triangles (kVertexFloats a vertex, in list order; their
// clip-space positions `clip`, four floats a vertex) cover every pixel
// centre of a width x height target drawn at scale_x x scale_y texels a
// pixel through the viewport (x, y, w, h), culled by `cull_mode`, as the
// vertex epilogue places them (half-pixel shift, y flipped, depth 0..w).
// Centres exactly on an edge count where `edges` says they are drawn.
bool TrianglesCoverTarget(std::span<const float> clip, const uint32_t viewport[4], uint32_t width, uint32_t height,
                          uint32_t scale_x, uint32_t scale_y, uint32_t cull_mode, EdgeRule edges) {
  const std::size_t count = clip.size() / 4;
  if (count < 3 || count % 3 != 0) return false;
  const double vx = viewport[0], vy = viewport[1], vw = viewport[2], vh = viewport[3];
  // Outside the viewport nothing is drawn.
  if (vx != 0 || vy != 0 || vw < width || vh < height) return false;
  // Window positions, in the target's pixels (rows from the top, as the
  // target's memory holds them).
  std::vector<std::array<double, 2>> at(count);
  const auto project = [&](const double* p) -> std::array<double, 2> {
    return {vx + (p[0] / p[3] + 1.0 / vw + 1.0) * vw / 2.0, vy + (1.0 - p[1] / p[3] + 1.0 / vh) * vh / 2.0};
  };
  for (std::size_t i = 0; i < count; ++i) {
    const float* p = &clip[4 * i];
    // Behind the eye, or cut by the near or far plane: GL draws the part
    // of its triangles within them.
    if (!(p[3] > 1e-6f) || !(p[2] >= 0.0f) || !(p[2] <= p[3])) {
      return ClippedTrianglesCoverTarget(clip, viewport, width, height, scale_x, scale_y, cull_mode, edges);
    }
    const double position[4] = {p[0], p[1], p[2], p[3]};
    at[i] = project(position);
  }
  // The outermost pixel centres of the texels drawn.
  const double first_column = 0.5 / scale_x, first_row = 0.5 / scale_y;
  const double left = first_column - kCoverageMargin, right = width - 0.5 / scale_x + kCoverageMargin;
  const double top = first_row - kCoverageMargin, bottom = height - 0.5 / scale_y + kCoverageMargin;
  const auto cross = [](const std::array<double, 2>& o, const std::array<double, 2>& a,
                        const std::array<double, 2>& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  // A position within this of a centre is snapped onto it by any
  // rasteriser's sub-pixel grid (the vertices' rounding is far smaller).
  constexpr double kOnCentre = 1.0 / 1024;
  // Whether the convex polygon holds every corner, each off its edges (or,
  // where the edge rule draws them, on its left or top edge).
  const auto holds = [&](std::span<const std::array<double, 2>> polygon) {
    const std::size_t n = polygon.size();
    double turn = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double c = cross(polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]);
      if (c == 0 || (turn != 0 && (c > 0) != (turn > 0))) return false;  // not strictly convex
      turn = c;
    }
    const auto inside = [&](std::size_t i, const std::array<double, 2>& point) {
      const double c = cross(polygon[i], polygon[(i + 1) % n], point);
      return c != 0 && (c > 0) == (turn > 0);
    };
    // The edges on the first column's (row's) centres with the polygon to
    // their right (below them).
    std::vector<char> left_edge(n), top_edge(n);
    bool on_left = false, on_top = false;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = polygon[i];
      const auto& b = polygon[(i + 1) % n];
      left_edge[i] = edges.left && std::abs(a[0] - first_column) < kOnCentre &&
                     std::abs(b[0] - first_column) < kOnCentre && inside(i, {a[0] + 1, a[1]});
      top_edge[i] = edges.top && std::abs(a[1] - first_row) < kOnCentre && std::abs(b[1] - first_row) < kOnCentre &&
                    inside(i, {a[0], a[1] + 1});
      on_left = on_left || left_edge[i];
      on_top = on_top || top_edge[i];
    }
    const double x0 = on_left ? first_column : left, y0 = on_top ? first_row : top;
    const std::array<double, 2> corners[4] = {{x0, y0}, {right, y0}, {right, bottom}, {x0, bottom}};
    for (int k = 0; k < 4; ++k) {
      const bool left_corner = k == 0 || k == 3, top_corner = k < 2;
      for (std::size_t i = 0; i < n; ++i) {
        if ((left_corner && left_edge[i]) || (top_corner && top_edge[i])) continue;  // on it: drawn
        if (!inside(i, corners[k])) return false;
      }
    }
    return true;
  };
  // A triangle the cull mode drops draws nothing. These rows are GL's window
  // rows, so its counter-clockwise front faces turn positive here.
  const auto drawn = [&](std::size_t t) {
    const double c = cross(at[t], at[t + 1], at[t + 2]);
    if (c == 0) return false;
    if (cull_mode == kCullClockwise) return c < 0;
    if (cull_mode == kCullCounterClockwise) return c > 0;
    return true;
  };
  for (std::size_t t = 0; t < count; t += 3) {
    if (!drawn(t)) continue;
    if (holds(std::span(&at[t], 3))) return true;
    // With the next triangle, when the two share an edge: their union is
    // drawn without a gap along it.
    if (t + 3 >= count || !drawn(t + 3)) continue;
    int shared[3] = {-1, -1, -1};  // for each corner of t, the corner of t + 3 at its place
    int matches = 0;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (at[t + i] == at[t + 3 + j]) {
          shared[i] = j;
          ++matches;
        }
      }
    }
    if (matches != 2) continue;
    const int own = shared[0] < 0 ? 0 : shared[1] < 0 ? 1 : 2;  // t's corner off the edge
    int other = 0;                                            // t + 3's corner off the edge
    while (other == shared[(own + 1) % 3] || other == shared[(own + 2) % 3]) ++other;
    const std::array<double, 2> quad[4] = {at[t + own], at[t + (own + 1) % 3], at[t + 3 + other],
                                           at[t + (own + 2) % 3]};
    if (holds(quad)) return true;
  }
  return EveryCentreCovered(at, width, height, scale_x, scale_y, drawn, edges);
}

// Follows a record's bindings as the renderer does (a record starts with
// nothing bound) and gives each command's accesses. With `coverage`, a
// draw that overwrites every pixel of its one colour target whatever the
// target held (no blend, alpha, depth or stencil test, clip plane or write
// mask keeps any of it) kills it. So does a pass over a depth surface
// cleared whole in the frame that ends in such a draw whose depth test
// fails only where an earlier draw of the pass wrote the target whole:
// after it no pixel holds what the target held before the pass, which the
// pass's first write of the target then kills. Those passes are found by
// a first scan of the frame (FindPasses), whose kills a second one takes.
class AccessScanner {
 public:
  explicit AccessScanner(const DepthExtents* extents, const CoverageInputs* coverage = nullptr)
      : extents_(extents), coverage_(coverage) {
    FillDefaultRenderStates(states_);
    for (auto& sampler : samplers_) FillDefaultSamplerStates(sampler);
  }

  // How a draw's fragments meet slot 0's surface, the one colour target
  // bound: kWhole, it overwrites every pixel with what its program gives
  // alone; kWhereDepthUntouched, it would, but its depth test (less-equal or
  // greater-equal, no depth bias) can fail where the depth surface no
  // longer holds its clear value. `replaces`: wherever a fragment of it is
  // written, it writes the whole pixel with what its program gives alone.
  // With `in_part`, the cover holds only within its viewport, `part` (a
  // rectangle within the target).
  enum class Cover { kNone, kWhole, kWhereDepthUntouched };
  struct DrawCover {
    Cover cover = Cover::kNone;
    bool replaces = false;
    bool in_part = false;
    TexelRect part{};
  };

  // The first write of each pass that leaves nothing of what its target held
  // before: command index -> the target (a surface's or a texture's key);
  // and the first write that meets each rectangle of a surface that a pass
  // within a viewport leaves nothing of: command index -> the surfaces' keys
  // and those rectangles. `covers`: each command's cover (a draw's; none
  // for the others), which the second scan, following the same states,
  // takes instead of working it out again.
  struct PassKills {
    std::unordered_map<std::size_t, ResourceKey> whole;
    std::unordered_map<std::size_t, std::vector<std::pair<ResourceKey, TexelRect>>> parts;
    std::vector<DrawCover> covers;
  };

  // Scans the whole frame for the passes that cover their target (what the
  // draws sample is not looked at: only the second scan gives it).
  static PassKills FindPasses(const DepthExtents* extents, const CoverageInputs& coverage) {
    AccessScanner scanner(extents, &coverage);
    scanner.finding_passes_ = true;
    const std::vector<FrameCommand>& commands = coverage.frame->commands();
    scanner.found_kills_.covers.resize(commands.size());
    for (const FrameCommand& command : commands) scanner.Scan(command);
    return std::move(scanner.found_kills_);
  }
  void TakePassKills(const PassKills* kills) { pass_kills_ = kills; }
  // The depth surfaces whose stencil a dropped frame may write: a clear of
  // another's depth alone leaves its stencil as every dropped frame found it.
  void TakeStencilWrites(const std::unordered_set<uint32_t>* written) { stencil_written_ = written; }
  // Whether a draw's writes are bounded by the pixels it may reach (else it
  // writes its targets in part anywhere).
  void TakeDrawBounds(bool on) { draw_bounds_ = on; }
  // Draws looked at for their reach alone: none is shown to cover its
  // target (each writes within its reach), which spares the proofs of cover.
  void TakeReachOnly(bool on) { reach_only_ = on; }
  // With reach alone: a draw into slot 0 of a surface an earlier copy read
  // is still proved to cover it or not.
  void TakeCoverAfterCopies(bool on) { cover_after_copies_ = on; }
  // With cover after copies: a surface read by a copy before the frame
  // (one that owes what it held).
  void TakeCopiedBefore(uint32_t surface) { copied_.insert(surface); }

  // The command's accesses, in a record of the scanner's own that the next
  // Scan overwrites (its vectors keep their storage: scanning allocates
  // nothing once they have grown).
  const ResourceAccess& Scan(const FrameCommand& command) {
    ResourceAccess& a = access_;
    a.drawing = false;
    a.pixels = 1;
    a.reads.clear();
    a.writes.clear();
    a.kills.clear();
    a.writes_rect = false;
    a.rect_key = 0;
    a.rect = {};
    a.rect_reads.clear();
    a.rect_writes.clear();
    const std::size_t at = index_++;
    const auto pass_kill = [&]() -> ResourceKey {
      if (!pass_kills_) return 0;
      const auto found = pass_kills_->whole.find(at);
      return found != pass_kills_->whole.end() ? found->second : 0;
    };
    if (const auto* texture = std::get_if<TextureBind>(&command)) {
      if (texture->sampler < uint32_t(kProgramSamplers)) {
        textures_[texture->sampler] = texture->texture;
        texture_descriptions_[texture->sampler] = texture->description;
      }
    } else if (const auto* target = std::get_if<RenderTargetBind>(&command)) {
      if (target->slot < kTargetSlots) targets_[target->slot] = {target->surface, target->description};
    } else if (const auto* depth = std::get_if<DepthStencilBind>(&command)) {
      depth_ = {depth->surface, depth->description};
    } else if (std::holds_alternative<StreamDraw>(command) || std::holds_alternative<IndexedDraw>(command) ||
               std::holds_alternative<ImmediateDraw>(command)) {
      a.drawing = true;
      a.pixels = TargetPixels();
      DrawCover cover;
      if (coverage_ && pass_kills_ && at < pass_kills_->covers.size()) {
        cover = pass_kills_->covers[at];
      } else if (coverage_ && (!reach_only_ || (cover_after_copies_ && copied_.count(targets_[0].surface)))) {
        cover = CoverOf(command);
        if (finding_passes_ && at < found_kills_.covers.size()) found_kills_.covers[at] = cover;
      }
      const ResourceKey killed = pass_kill();
      const ShaderRole role = coverage_ ? Role() : ShaderRole::kNone;
      TexelRect reach{};
      const bool bounded = draw_bounds_ && coverage_ && DrawReach(command, role, reach);
      const auto write_part = [&](uint32_t surface) {
        if (bounded && surface != 0) {
          // A draw that reaches no pixel writes nothing.
          if (reach[0] < reach[2] && reach[1] < reach[3]) {
            a.rect_writes.push_back({SurfaceKey(surface), reach, kAnySurfaceRect});
          }
        } else {
          WritePart(a, surface);
        }
      };
      // What it leaves nothing of within rectangles of slot 0's surface:
      // the viewport it covers, and what passes within viewports found.
      std::vector<TexelRect> parts;
      if (cover.cover == Cover::kWhole && cover.in_part) parts.push_back(cover.part);
      if (pass_kills_ && targets_[0].surface != 0) {
        if (const auto found = pass_kills_->parts.find(at); found != pass_kills_->parts.end()) {
          for (const auto& [key, rect] : found->second) {
            if (key == SurfaceKey(targets_[0].surface)) parts.push_back(rect);
          }
        }
      }
      const TexelRect whole_target = {0, 0, int64_t{targets_[0].description.width},
                                      int64_t{targets_[0].description.height}};
      TexelRect part{};
      const PartsCover parts_cover = CoverOfParts(parts, whole_target, part);
      if (cover.cover == Cover::kWhole && !cover.in_part) {
        Kill(a, SurfaceKey(targets_[0].surface));
      } else {
        for (std::size_t slot = 0; slot < kTargetSlots; ++slot) {
          const Target& t = targets_[slot];
          if (t.surface != 0 && (SurfaceKey(t.surface) == killed || (slot == 0 && parts_cover == PartsCover::kWhole))) {
            Kill(a, SurfaceKey(t.surface));
          } else if (slot == 0 && parts_cover == PartsCover::kRect) {
            // It overwrites the rectangle; what it may reach beyond (without
            // the bounds of its vertices, beyond within its viewport), it
            // writes in part.
            a.writes_rect = true;
            a.rect_key = SurfaceKey(t.surface);
            a.rect = part;
            TexelRect within = reach;
            if (!bounded) {
              within = ViewportReach();
              within = {std::max<int64_t>(within[0], 0), std::max<int64_t>(within[1], 0),
                        std::min(within[2], whole_target[2]), std::min(within[3], whole_target[3])};
            }
            std::vector<TexelRect> beyond = {within};
            SubtractRect(beyond, part);
            for (const TexelRect& r : beyond) {
              if (r[0] < r[2] && r[1] < r[3]) a.rect_writes.push_back({SurfaceKey(t.surface), r, kAnySurfaceRect});
            }
          } else {
            write_part(t.surface);
          }
        }
      }
      if (coverage_) FollowDraw(at, cover, DrawnViewportReach(command));
      // Without a depth or stencil test the draw leaves the depth surface
      // alone (the states are followed with `coverage` only).
      if (!coverage_ || states_[kDepthTestState] || states_[kStencilEnableState]) write_part(depth_.surface);
      const uint32_t sampled =
          role != ShaderRole::kNone ? coverage_->sampled_units[uint32_t(role)] : (1u << kProgramSamplers) - 1;
      for (int unit = 0; unit < kProgramSamplers; ++unit) {
        const uint32_t t = textures_[unit];
        if (!t || !(sampled & (1u << unit))) continue;  // a unit the program never samples reads nothing
        cube_faces_.erase(t);
        if (finding_passes_) continue;
        TexelRect rect{}, whole{};
        if (role != ShaderRole::kNone && SampledRect(command, role, unit, rect, whole)) {
          a.rect_reads.push_back({TextureKey(t), rect, whole});
        } else {
          a.reads.push_back(TextureKey(t));
        }
      }
    } else if (const auto* clear = std::get_if<ClearTargets>(&command)) {
      a.drawing = true;
      a.pixels = TargetPixels();
      if (coverage_) FollowClear(at, *clear);
      const ResourceKey killed = pass_kill();
      for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
        if (!(clear->flags & (1u << slot)) || targets_[slot].surface == 0) continue;
        if ((clear->rect_count == 0 && Covers(targets_[slot].description.width, targets_[slot].description.height)) ||
            SurfaceKey(targets_[slot].surface) == killed) {
          Kill(a, SurfaceKey(targets_[slot].surface));
        } else {
          WritePart(a, targets_[slot].surface);
        }
      }
      if (depth_.surface && (clear->flags & 0x30)) {
        const auto extent = DepthExtent();
        const bool whole = (clear->flags & 0x30) == 0x30 ||
                           ((clear->flags & 0x10) && stencil_written_ && !stencil_written_->count(depth_.surface));
        if (whole && clear->rect_count == 0 && Covers(extent.first, extent.second)) {
          Kill(a, SurfaceKey(depth_.surface));
        } else {
          WritePart(a, depth_.surface);
        }
      }
    } else if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
      a.drawing = true;
      if (resolve->source_slot >= kTargetSlots || resolve->texture == 0) return a;
      const Target& source = targets_[resolve->source_slot];
      if (cover_after_copies_ && source.surface) copied_.insert(source.surface);
      // The copy reads the source within its rectangle alone.
      if (TexelRect read{}; source.surface && SourceRect(*resolve, source.description, read)) {
        a.rect_reads.push_back({SurfaceKey(source.surface), read, kAnySurfaceRect});
      }
      a.pixels = std::max<uint64_t>(1, uint64_t{source.description.width} * source.description.height);
      if (coverage_ && source.surface) {
        for (auto& [surface, pass] : passes_) pass.read.insert(source.surface);
      }
      if (coverage_) {
        // A copy that does not write a whole face of it breaks the cube's pass.
        const TextureDescription& d = resolve->description;
        if (!(source.surface && d.type == kTextureTypeCube && resolve->slice < kCubeFaces &&
              CopiesWholeImage(*resolve, source.description))) {
          cube_faces_.erase(resolve->texture);
        }
      }
      // The copy overwrites the whole texture when it is one level of one
      // 2D image that the source's copied rectangle covers; the six faces
      // of a cube, each so, when a pass of copies writes them all before
      // anything reads the cube.
      const TextureDescription& d = resolve->description;
      const bool image = source.surface && CopiesWholeImage(*resolve, source.description);
      if (coverage_ && image && d.type == kTextureTypeCube && resolve->slice < kCubeFaces) {
        auto& faces = cube_faces_.try_emplace(resolve->texture, CubeFaces{at, 0}).first->second;
        faces.written |= 1u << resolve->slice;
        if (faces.written == (1u << kCubeFaces) - 1) found_kills_.whole[faces.first] = TextureKey(resolve->texture);
      }
      TexelRect rect{};
      if ((image && d.type == kTextureType2D) || pass_kill() == TextureKey(resolve->texture)) {
        Kill(a, TextureKey(resolve->texture));
      } else if (source.surface && CopiedRect(*resolve, source.description, rect)) {
        a.writes_rect = true;
        a.rect_key = TextureKey(resolve->texture);
        a.rect = rect;
      } else {
        a.reads.push_back(TextureKey(resolve->texture));
        a.writes.push_back(TextureKey(resolve->texture));
      }
    } else if (const auto* change = std::get_if<ResourceChange>(&command)) {
      // A changed texture is uploaded whole before it is read again; a freed
      // resource's contents are gone.
      a.kills.push_back(TextureKey(change->resource));
      if (change->freed) a.kills.push_back(SurfaceKey(change->resource));
      if (change->freed) passes_.erase(change->resource);
      cube_faces_.erase(change->resource);
    } else if (coverage_) {
      Follow(command);
    } else if (const auto* set = std::get_if<RenderStateSet>(&command); set && set->state < kRenderStateCount) {
      states_[set->state] = set->value;
    }
    return a;
  }

  // A depth surface as GL holds it: its description and its size in the
  // game's pixels.
  struct HeldDepth {
    SurfaceDescription description;
    uint32_t width = 0, height = 0;
  };
  using HeldDepths = std::unordered_map<uint32_t, HeldDepth>;

  // Grows the depth extents by what each draw and clear may reach of its
  // depth surface: no more than its colour targets (GL draws only where
  // every attachment reaches), or without one, the whole of the surface as
  // described or as GL holds it. Bound in another description than GL holds
  // (which makes it anew, its old depths lost), all of it.
  // With `stencil_writes`, notes the depth surfaces whose stencil a draw
  // with the stencil test on or a clear of the stencil may write.
  void Extend(const FrameCommand& command, const HeldDepths& held, DepthExtents& extents,
              std::unordered_set<uint32_t>* stencil_writes) {
    // Only what the extents rest on is followed (the targets bound and the
    // stencil test), not each command's accesses.
    ++index_;
    if (const auto* target = std::get_if<RenderTargetBind>(&command)) {
      if (target->slot < kTargetSlots) targets_[target->slot] = {target->surface, target->description};
    } else if (const auto* depth = std::get_if<DepthStencilBind>(&command)) {
      depth_ = {depth->surface, depth->description};
    } else if (const auto* set = std::get_if<RenderStateSet>(&command); set && set->state < kRenderStateCount) {
      states_[set->state] = set->value;
    }
    const auto* clear = std::get_if<ClearTargets>(&command);
    const bool draws = std::holds_alternative<StreamDraw>(command) || std::holds_alternative<IndexedDraw>(command) ||
                       std::holds_alternative<ImmediateDraw>(command) || clear;
    if (!draws || depth_.surface == 0) return;
    if (stencil_writes && (clear ? (clear->flags & 0x20) != 0 : states_[kStencilEnableState] != 0)) {
      stencil_writes->insert(depth_.surface);
    }
    auto& extent = extents[depth_.surface];
    const auto grow = [&](uint32_t width, uint32_t height) {
      extent.first = std::max(extent.first, width);
      extent.second = std::max(extent.second, height);
    };
    const auto found = held.find(depth_.surface);
    if (found != held.end() && !(found->second.description == depth_.description)) {
      grow(kMaxTextureEdge + 1, kMaxTextureEdge + 1);
      return;
    }
    bool colour = false;
    for (const Target& t : targets_) {
      if (t.surface == 0) continue;
      grow(t.description.width, t.description.height);
      colour = true;
    }
    if (colour) return;
    grow(depth_.description.width, depth_.description.height);
    if (found != held.end()) grow(found->second.width, found->second.height);
  }

 private:
  struct Target {
    uint32_t surface = 0;
    SurfaceDescription description;
  };

  // The texels of unit `unit`'s texture that the draw's samples may read,
  // when the role samples it at a place known from the draw (a one-level 2D
  // texture, every sample well inside it): with coordinates interpolated
  // from the vertices, each sample's texel and its neighbours, which hold
  // the four a filtered sample reads at any render scale and rounding of
  // the coordinates; at one constant place, the texels a filter reads there
  // (SpotTexels).
  bool SampledRect(const FrameCommand& command, ShaderRole role, int unit, TexelRect& rect, TexelRect& whole) {
    SamplePlace place;
    if (!SamplePlaceOfRole(role, unit, place) || place.pixel_register >= kProgramConstantRegisters) return false;
    const TextureDescription& d = texture_descriptions_[unit];
    if (d.type != kTextureType2D || d.levels != 1 || d.width == 0 || d.height == 0) return false;
    const float* offset = constants_[1][place.pixel_register];
    std::vector<std::array<float, 2>>& spots = spots_;
    spots.clear();
    if (!place.by_vertex) {
      spots.push_back({offset[0], offset[1]});
    } else {
      DrawInput input;
      StreamSource immediate[kVertexStreams] = {};
      if (!declared_ || !InputOf(command, input, immediate) || input.count == 0 || input.count > kMaxSampledVertices ||
          !ReadDrawIndices(command, input)) {
        return false;
      }
      if (AssembleDraw(input, assembled_) != AssemblyError::kNone) return false;
      for (uint32_t v = 0; v < assembled_.vertex_count(); ++v) {
        const float* coordinates = &assembled_.vertices[std::size_t{v} * kVertexFloats + kTexCoordSlot0 * 4];
        spots.push_back({coordinates[0] + offset[0], coordinates[1] + offset[1]});
      }
    }
    // Interpolated coordinates stay within the vertices' box.
    double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
    for (const auto& spot : spots) {
      for (int i = 0; i < 2; ++i) {
        if (!std::isfinite(spot[i])) return false;
        low[i] = std::min<double>(low[i], spot[i]);
        high[i] = std::max<double>(high[i], spot[i]);
      }
    }
    const double size[2] = {double(d.width), double(d.height)};
    int64_t from[2], to[2];
    const uint32_t scales[2] = {coverage_->scale_x, coverage_->scale_y};
    for (int i = 0; i < 2; ++i) {
      if (place.by_vertex) {
        from[i] = int64_t(std::floor(low[i] * size[i])) - 1;
        to[i] = int64_t(std::floor(high[i] * size[i])) + 2;
      } else {
        SpotTexels(low[i], size[i], scales[i], from[i], to[i]);
      }
      // Near an edge the wrap mode would decide what is read.
      if (from[i] < 0 || to[i] > int64_t(size[i])) return false;
    }
    rect = {from[0], from[1], to[0], to[1]};
    whole = {0, 0, int64_t{d.width}, int64_t{d.height}};
    return true;
  }

  // The texels along one axis (from, to: a half-open range of the guest's)
  // that a texture lookup at the normalised coordinate `spot` reads of a
  // texture `size` texels long, held at its own size or `scale` times it
  // (copied from a scaled surface). At c, the spot in the GL texture's
  // texels, a linear filter reads the two texels about c - 0.5, a nearest
  // one the first or the second of them. At a texel's centre (c - 0.5 a
  // whole number, c a float: the driver's product and any fixed point of
  // it are exact) those two alone; elsewhere also what c moved by its
  // rounding (a sixteenth of a texel, far more than the driver's) reaches.
  static void SpotTexels(double spot, double size, uint32_t scale, int64_t& from, int64_t& to) {
    from = std::numeric_limits<int64_t>::max(), to = std::numeric_limits<int64_t>::min();
    for (const uint32_t k : {1u, std::max(scale, 1u)}) {
      const double c = spot * size * k;
      if (!(std::abs(c) < 0x1p31)) {  // far outside the texture: the wrap mode decides
        from = -1, to = 0;
        return;
      }
      const bool centre = double(float(c)) == c && std::floor(c - 0.5) == c - 0.5;
      const double margin = centre ? 0.0 : 1.0 / 16 + std::abs(c) * 0x1p-20;
      // The GL texels read, then the guest's that hold them.
      const double first = std::floor(c - 0.5 - margin), last = std::floor(c - 0.5 + margin) + 1;
      from = std::min(from, int64_t(std::floor(first / k)));
      to = std::max(to, int64_t(std::floor(last / k)) + 1);
    }
  }

  // Whether a copy of the source surface overwrites the whole image (level
  // and face) it writes, of a texture of one level, as Resolve clips it.
  static bool CopiesWholeImage(const ResolveTarget& resolve, const SurfaceDescription& source) {
    const TextureDescription& d = resolve.description;
    const LevelLayout level = ComputeLevelLayout(ShapeOf(d), 0);
    TexelRect rect{};
    return CopiedRect(resolve, source, rect) && rect[0] == 0 && rect[1] == 0 && rect[2] == int64_t{level.width} &&
           rect[3] == int64_t{level.height};
  }

  // The texels a copy into a one-level 2D texture (or a cube's face)
  // overwrites, as Resolve clips the copy; false when it writes none or the
  // texture is of another kind.
  static bool CopiedRect(const ResolveTarget& resolve, const SurfaceDescription& source, TexelRect& out) {
    const TextureDescription& d = resolve.description;
    const GlTextureFormat* format = LookupGlTextureFormat(d.format);
    if (d.levels != 1 || resolve.level != 0 || !format || format->format == 0 || !Drawable(d)) return false;
    if (d.type == kTextureType2D ? resolve.slice != 0 : d.type != kTextureTypeCube) return false;
    const LevelLayout level = ComputeLevelLayout(ShapeOf(d), 0);
    int64_t sx = 0, sy = 0, sx1 = source.width, sy1 = source.height, dx = 0, dy = 0;
    if (resolve.has_rect) {
      sx = resolve.rect[0], sy = resolve.rect[1], sx1 = resolve.rect[2], sy1 = resolve.rect[3];
      dx = resolve.dest_x, dy = resolve.dest_y;
    }
    const auto clip = [](int64_t& from, int64_t& to, int64_t& at, int64_t edge, int64_t level_edge) {
      if (from < 0) at -= from, from = 0;
      if (at < 0) from -= at, at = 0;
      to = std::min({to, edge, from + (level_edge - at)});
    };
    clip(sx, sx1, dx, source.width, level.width);
    clip(sy, sy1, dy, source.height, level.height);
    if (sx1 <= sx || sy1 <= sy) return false;
    out = {dx, dy, dx + (sx1 - sx), dy + (sy1 - sy)};
    return true;
  }

  // The pixels of the source a copy may read, as Resolve clips its
  // rectangle to the source (the level's clip only shortens it); false when
  // it reads none.
  static bool SourceRect(const ResolveTarget& resolve, const SurfaceDescription& source, TexelRect& out) {
    int64_t sx = 0, sy = 0, sx1 = source.width, sy1 = source.height;
    if (resolve.has_rect) {
      sx = resolve.rect[0], sy = resolve.rect[1], sx1 = resolve.rect[2], sy1 = resolve.rect[3];
      // A destination left of or above the level moves the source's start.
      if (resolve.dest_x < 0) sx -= int64_t{resolve.dest_x};
      if (resolve.dest_y < 0) sy -= int64_t{resolve.dest_y};
    }
    sx = std::max<int64_t>(sx, 0), sy = std::max<int64_t>(sy, 0);
    sx1 = std::min<int64_t>(sx1, source.width), sy1 = std::min<int64_t>(sy1, source.height);
    if (sx1 <= sx || sy1 <= sy) return false;
    out = {sx, sy, sx1, sy1};
    return true;
  }

  // The viewport (x, y, w, h), as ApplyStates sets it.
  std::array<int64_t, 4> Viewport() const {
    const SurfaceDescription& shape = targets_[0].surface ? targets_[0].description : depth_.description;
    int64_t vx = 0, vy = 0, vw = shape.width, vh = shape.height;
    if (viewport_set_) {
      vx = std::min(viewport_.x, kMaxTextureEdge), vy = std::min(viewport_.y, kMaxTextureEdge);
      vw = viewport_.width, vh = viewport_.height;
    }
    vw = std::clamp<int64_t>(vw, 1, kMaxTextureEdge), vh = std::clamp<int64_t>(vh, 1, kMaxTextureEdge);
    return {vx, vy, vw, vh};
  }
  // The pixels any draw may write now: its viewport's, a pixel wider each
  // way (DrawReach without the vertices).
  TexelRect ViewportReach() const {
    const auto [vx, vy, vw, vh] = Viewport();
    return {vx - 1, vy - 1, vx + vw + 1, vy + vh + 1};
  }
  // The pixels a draw of `command` may write now: a list of triangles (GL
  // clips them to the view volume, so they cover no pixel centre beyond the
  // viewport) its viewport's, another ViewportReach.
  TexelRect DrawnViewportReach(const FrameCommand& command) const {
    uint32_t primitive = 0, count = 0;
    if (const auto* draw = std::get_if<StreamDraw>(&command)) {
      primitive = draw->primitive, count = draw->count;
    } else if (const auto* draw = std::get_if<IndexedDraw>(&command)) {
      primitive = draw->primitive, count = draw->index_count;
    } else if (const auto* draw = std::get_if<ImmediateDraw>(&command)) {
      primitive = draw->primitive, count = draw->count;
    }
    AssembledKind kind{};
    uint32_t used = 0;
    if (PrimitiveUse(primitive, count, kind, used) != AssemblyError::kNone || kind != AssembledKind::kTriangles) {
      return ViewportReach();
    }
    const auto [vx, vy, vw, vh] = Viewport();
    return {vx, vy, vx + vw, vy + vh};
  }
  // The pixels a draw may write of its targets: its viewport's (the whole
  // of slot 0's surface until one is set, as ApplyStates sets it; a pixel
  // wider each way for points and lines), within the pixels whose samples
  // the box of its vertices' window places reaches when the role's
  // placement is known and every vertex lies in front of the eye (a
  // triangle's points then project inside the box of its corners'); clipped
  // to the colour surfaces bound (empty when it reaches none).
  bool DrawReach(const FrameCommand& command, ShaderRole role, TexelRect& out) {
    const auto [vx, vy, vw, vh] = Viewport();
    int64_t from[2] = {vx - 1, vy - 1}, to[2] = {vx + vw + 1, vy + vh + 1};
    DrawInput input;
    StreamSource immediate[kVertexStreams] = {};
    // The positions alone are assembled (the box of its vertices takes no
    // order).
    AssembledKind kind = AssembledKind::kTriangles;
    bool placed = role != ShaderRole::kNone && declared_ && InputOf(command, input, immediate) && input.count != 0 &&
                  input.count <= kMaxBoundedVertices && ReadDrawIndices(command, input);
    if (placed) placed = AssemblePositions(input, kind, positions_) == AssemblyError::kNone && !positions_.empty();
    if (placed) {
      double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
      bool known = true;
      for (uint32_t v = 0; known && v < positions_.size(); ++v) {
        const float* position = positions_[v].data();
        float clip[4], pixel[2];
        double at[2];
        if (PixelPositionOfRole(role, position, constants_[0], pixel)) {
          at[0] = pixel[0], at[1] = pixel[1];
        } else if (ClipPositionOfRole(role, position, constants_[0], clip) && clip[3] > kNearestW) {
          // The game's pixel coordinates (whole numbers are pixel centres,
          // rows from the top) that the vertex epilogue takes it to.
          at[0] = double(vx) + (double(clip[0]) / clip[3] + 1) / 2 * double(vw);
          at[1] = double(vy) + (1 - double(clip[1]) / clip[3]) / 2 * double(vh);
        } else {
          known = false;
          break;
        }
        for (int i = 0; i < 2; ++i) {
          if (!std::isfinite(at[i]) || std::abs(at[i]) > 1e9) known = false;
          low[i] = std::min(low[i], at[i]);
          high[i] = std::max(high[i], at[i]);
        }
      }
      // Pixel n's samples lie within n +- (1 - 1 / scale) / 2; a point or
      // a line reaches half its size (the scale's pixels) beyond its vertices.
      const bool wide = kind != AssembledKind::kTriangles;
      const double scale[2] = {double(coverage_->scale_x), double(coverage_->scale_y)};
      const double size = std::max(scale[0], scale[1]);
      for (int i = 0; known && i < 2; ++i) {
        const double reach = kReachMargin + (wide ? size / 2 : 0.0) + 0.5 - 0.5 / scale[i];
        from[i] = std::max(from[i], int64_t(std::ceil(low[i] - reach)));
        to[i] = std::min(to[i], int64_t(std::floor(high[i] + reach)) + 1);
      }
    }
    // GL draws only where every surface bound reaches.
    for (const Target& t : targets_) {
      if (t.surface == 0) continue;
      to[0] = std::min<int64_t>(to[0], t.description.width);
      to[1] = std::min<int64_t>(to[1], t.description.height);
    }
    from[0] = std::max<int64_t>(from[0], 0), from[1] = std::max<int64_t>(from[1], 0);
    out = {from[0], from[1], std::max(to[0], from[0]), std::max(to[1], from[1])};
    return true;
  }

  // The pixels of the largest surface bound (the depth surface's without a
  // colour target).
  uint64_t TargetPixels() const {
    uint64_t most = 0;
    for (const Target& t : targets_) most = std::max<uint64_t>(most, uint64_t{t.description.width} * t.description.height);
    if (most == 0) most = uint64_t{depth_.description.width} * depth_.description.height;
    return std::max<uint64_t>(1, most);
  }

  static void WritePart(ResourceAccess& a, uint32_t surface) {
    if (surface == 0) return;
    a.reads.push_back(SurfaceKey(surface));
    a.writes.push_back(SurfaceKey(surface));
  }
  static void Kill(ResourceAccess& a, ResourceKey key) {
    a.writes.push_back(key);
    a.kills.push_back(key);
  }
  // GL clears only where every attachment reaches: whether each colour target
  // is at least width x height (the depth surface covers them all).
  bool Covers(uint32_t width, uint32_t height) const {
    if (width == 0 || height == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge) return false;
    for (const Target& t : targets_) {
      if (t.surface && (t.description.width < width || t.description.height < height)) return false;
    }
    return true;
  }
  std::pair<uint32_t, uint32_t> DepthExtent() const {
    const auto found = extents_ ? extents_->find(depth_.surface) : DepthExtents::const_iterator();
    if (!extents_ || found == extents_->end()) return {kMaxTextureEdge + 1, kMaxTextureEdge + 1};
    return found->second;
  }

  // The states, shaders, constants and vertex sources a draw's coverage
  // rests on, as Execute follows them.
  void Follow(const FrameCommand& command) {
    const FrameRecord& frame = *coverage_->frame;
    if (const auto* set = std::get_if<RenderStateSet>(&command)) {
      if (set->state < kRenderStateCount) states_[set->state] = set->value;
    } else if (const auto* sampler = std::get_if<SamplerStateSet>(&command)) {
      if (sampler->sampler < uint32_t(kProgramSamplers) && sampler->state < kSamplerStateCount) {
        samplers_[sampler->sampler][sampler->state] = sampler->value;
      }
    } else if (const auto* shader = std::get_if<ShaderBind>(&command)) {
      shaders_[shader->stage == ShaderStage::kPixel ? 1 : 0] = *shader;
    } else if (const auto* upload = std::get_if<ConstantUpload>(&command)) {
      const auto bytes = frame.Data(upload->values);
      const uint64_t end = uint64_t{upload->first_register} + upload->count;
      if (upload->count != 0 && end <= kConstantRegisters && bytes.size() >= uint64_t{upload->count} * 16) {
        float(*registers)[4] = constants_[upload->stage == ShaderStage::kPixel ? 1 : 0];
        for (uint32_t r = upload->first_register; r < std::min<uint64_t>(end, kProgramConstantRegisters); ++r) {
          std::memcpy(registers[r], bytes.data() + 16 * size_t{r - upload->first_register}, 16);
        }
      }
    } else if (const auto* declaration = std::get_if<DeclarationBind>(&command)) {
      elements_.clear();
      const auto bytes = frame.Data(declaration->elements);
      const uint64_t wanted = uint64_t{declaration->element_count} * sizeof(VertexElementDescription);
      declared_ = declaration->declaration != 0 && bytes.size() >= wanted;
      if (declared_ && wanted != 0) {
        elements_.resize(declaration->element_count);
        std::memcpy(elements_.data(), bytes.data(), wanted);
      }
    } else if (const auto* stream = std::get_if<StreamBind>(&command)) {
      if (stream->stream < kVertexStreams) {
        std::span<const uint8_t> bytes =
            stream->buffer ? coverage_->snapshot->Use(stream->description.data, stream->description.length)
                           : std::span<const uint8_t>();
        bytes = stream->offset <= bytes.size() ? bytes.subspan(stream->offset) : std::span<const uint8_t>();
        streams_[stream->stream] = {bytes, stream->stride};
      }
    } else if (const auto* index = std::get_if<IndexBind>(&command)) {
      indices_ = index->buffer ? coverage_->snapshot->Use(index->description.data, index->description.length)
                               : std::span<const uint8_t>();
    } else if (const auto* viewport = std::get_if<ViewportSet>(&command)) {
      viewport_ = *viewport;
      viewport_set_ = true;
    }
  }

  // The role both shaders name, when it compiles (else the draw is skipped).
  ShaderRole Role() const {
    ShaderRole roles[2]{};
    for (int stage = 0; stage < 2; ++stage) {
      const ShaderDescription& d = shaders_[stage].description;
      const uint32_t wanted = stage == 0 ? kVertexShaderStage : kPixelShaderStage;
      if (shaders_[stage].shader == 0 || d.word_count < 2 ||
          (d.words[0] & kShaderMicrocodeTagMask) != kShaderMicrocodeTag || ((d.words[0] >> 8) & 0xFF) != wanted) {
        return ShaderRole::kNone;
      }
      roles[stage] = ShaderRole(d.words[1]);
    }
    if (roles[0] != roles[1] || uint32_t(roles[0]) >= uint32_t(ShaderRole::kCount) ||
        !coverage_->role_compiles[uint32_t(roles[0])]) {
      return ShaderRole::kNone;
    }
    return roles[0];
  }

  // What rectangles of a target leave nothing of: all of it (`whole`), one
  // rectangle (`out`: their union, or the largest of them when that is not
  // one), or nothing.
  enum class PartsCover { kNone, kRect, kWhole };
  static PartsCover CoverOfParts(const std::vector<TexelRect>& parts, const TexelRect& whole, TexelRect& out) {
    if (parts.empty()) return PartsCover::kNone;
    std::vector<TexelRect> left = {whole};
    for (const TexelRect& r : parts) SubtractRect(left, r);
    if (left.empty()) return PartsCover::kWhole;
    TexelRect box = parts.front();
    for (const TexelRect& r : parts) {
      box = {std::min(box[0], r[0]), std::min(box[1], r[1]), std::max(box[2], r[2]), std::max(box[3], r[3])};
    }
    left = {box};
    for (const TexelRect& r : parts) SubtractRect(left, r);
    if (left.empty()) {
      out = box;
    } else {
      const auto area = [](const TexelRect& r) { return (r[2] - r[0]) * (r[3] - r[1]); };
      out = *std::max_element(parts.begin(), parts.end(),
                              [&](const TexelRect& a, const TexelRect& b) { return area(a) < area(b); });
    }
    return PartsCover::kRect;
  }

  // The draw's vertices, as Draw assembles them (an indexed draw's indices
  // are read by ReadDrawIndices); an immediate draw's stand in `immediate`.
  bool InputOf(const FrameCommand& command, DrawInput& input, StreamSource (&immediate)[kVertexStreams]) const {
    input.elements = elements_;
    if (const auto* draw = std::get_if<StreamDraw>(&command)) {
      input.primitive = draw->primitive;
      input.first_vertex = draw->start;
      input.count = draw->count;
      input.streams = streams_;
    } else if (const auto* draw = std::get_if<IndexedDraw>(&command)) {
      input.primitive = draw->primitive;
      input.count = draw->index_count;
      input.streams = streams_;
    } else if (const auto* draw = std::get_if<ImmediateDraw>(&command)) {
      if (!coverage_->frame->HoldsRange(draw->vertices)) return false;
      immediate[0] = {coverage_->frame->Data(draw->vertices), draw->stride};
      input.primitive = draw->primitive;
      input.count = draw->count;
      input.streams = immediate;
    }
    return true;
  }
  bool ReadDrawIndices(const FrameCommand& command, DrawInput& input) {
    const auto* draw = std::get_if<IndexedDraw>(&command);
    if (!draw) return true;
    if (!ReadIndices(indices_, draw->start_index, draw->index_count, draw->base_vertex, index_list_)) return false;
    input.indices = index_list_;
    return true;
  }

  DrawCover CoverOf(const FrameCommand& command) {
    DrawCover result;
    const uint32_t* rs = states_;
    const Target& target = targets_[0];
    if (target.surface == 0 || targets_[1].surface || targets_[2].surface || targets_[3].surface) return result;
    if ((rs[kColourWriteMaskState] & 0xF) != 0xF) return result;
    const SurfaceDescription& shape = target.description;
    if (shape.width == 0 || shape.height == 0 || shape.width > kMaxTextureEdge || shape.height > kMaxTextureEdge) {
      return result;
    }
    const ShaderRole role = Role();
    if (role == ShaderRole::kNone || !declared_) return result;
    DrawInput input;
    StreamSource immediate[kVertexStreams] = {};
    if (!InputOf(command, input, immediate) || input.count == 0) return result;
    // The renderer's opacity test, asked only where a blend or an alpha test
    // would rest on it.
    const bool blends = rs[kAlphaBlendState] != 0;
    const bool tests_alpha = rs[kAlphaTestState] && (rs[kAlphaFunctionState] & 7) != kCompareAlways;
    const bool plain_blend =
        !blends || BlendOfBothHolds(rs, [](uint32_t source, uint32_t destination, uint32_t operation) {
          return source == kBlendOne && destination == kBlendZero && operation == kBlendAdd;
        });
    bool opaque = false;
    if ((!plain_blend && BlendReplacesOpaqueSource(rs)) || tests_alpha) {
      opaque = DrawsOpaque(role, command, input);
    }
    result.replaces = plain_blend || (opaque && BlendReplacesOpaqueSource(rs));
    if (!result.replaces) return result;
    // Every fragment must pass the alpha test, clip planes and stencil test.
    if (tests_alpha && !(opaque && AlphaTestPasses(rs[kAlphaFunctionState] & 7, 255.0f,
                                                   rs[kAlphaReferenceState] & 0xFF, coverage_->fuzzy_alpha))) {
      return result;
    }
    if ((rs[kClipPlaneEnableState] & 0x3F) != 0) return result;
    const bool depth_bound = depth_.surface != 0;
    if (depth_bound && rs[kStencilEnableState] &&
        ((rs[kStencilFunctionState] & 7) != kCompareAlways ||
         (rs[kTwoSidedStencilState] && (rs[kBackStencilFunctionState] & 7) != kCompareAlways))) {
      return result;
    }
    Cover mode = Cover::kWhole;
    if (depth_bound && rs[kDepthTestState] && (rs[kDepthFunctionState] & 7) != kCompareAlways) {
      const uint32_t function = rs[kDepthFunctionState] & 7;
      if ((function != kCompareLessEqual && function != kCompareGreaterEqual) || rs[kDepthBiasState] != 0 ||
          rs[kSlopeScaledDepthBiasState] != 0) {
        return result;
      }
      mode = Cover::kWhereDepthUntouched;
    }
    // Its triangles must hold every pixel centre.
    if (input.count > kMaxCoverageVertices || !ReadDrawIndices(command, input)) return result;
    if (AssembleDraw(input, assembled_) != AssemblyError::kNone || assembled_.kind != AssembledKind::kTriangles) {
      return result;
    }
    clip_.resize(std::size_t{assembled_.vertex_count()} * 4);
    for (uint32_t v = 0; v < assembled_.vertex_count(); ++v) {
      const float* position = &assembled_.vertices[std::size_t{v} * kVertexFloats + kPositionSlot * 4];
      if (!ClipPositionOfRole(role, position, constants_[0], &clip_[std::size_t{v} * 4])) return result;
    }
    uint32_t viewport[4] = {0, 0, shape.width, shape.height};
    if (viewport_set_) {
      viewport[0] = viewport_.x;
      viewport[1] = viewport_.y;
      viewport[2] = std::max<uint32_t>(1, std::min(viewport_.width, kMaxTextureEdge));
      viewport[3] = std::max<uint32_t>(1, std::min(viewport_.height, kMaxTextureEdge));
    }
    if (TrianglesCoverTarget(clip_, viewport, shape.width, shape.height, coverage_->scale_x, coverage_->scale_y,
                             rs[kCullModeState], coverage_->edges)) {
      result.cover = mode;
    } else if (viewport[0] < shape.width && viewport[1] < shape.height &&
               (viewport[0] != 0 || viewport[1] != 0 || viewport[2] < shape.width || viewport[3] < shape.height)) {
      // A viewport within the target: the triangles cover its pixels when
      // they cover a target of its size (the viewport's offset moves every
      // pixel centre by whole pixels).
      const uint32_t own[4] = {0, 0, viewport[2], viewport[3]};
      if (TrianglesCoverTarget(clip_, own, viewport[2], viewport[3], coverage_->scale_x, coverage_->scale_y,
                               rs[kCullModeState], coverage_->edges)) {
        result.cover = mode;
        result.in_part = true;
        result.part = {int64_t{viewport[0]}, int64_t{viewport[1]},
                       std::min<int64_t>(int64_t{viewport[0]} + viewport[2], shape.width),
                       std::min<int64_t>(int64_t{viewport[1]} + viewport[3], shape.height)};
      }
    }
    return result;
  }

  // The renderer's opacity test for the draw (DrawsOpaque): an 8-bit target,
  // and the role's alpha 1 from its textures' opacity, the vertex colours
  // and the constants. A texture counts as opaque only when the renderer
  // holds it opaque now and nothing in the frames changes it first; the
  // vertex colours, when every vertex the streams hold (all a kept
  // conversion may span) or the draw's own immediate vertices have alpha 1.
  bool DrawsOpaque(ShaderRole role, const FrameCommand& command, const DrawInput& input) {
    if (ColourSurfaceFormat(targets_[0].description) != GL_RGBA8) return false;
    uint32_t bound = 0, opaque_textures = 0;
    for (int unit = 0; unit < kProgramSamplers; ++unit) {
      const uint32_t address = textures_[unit];
      const TextureDescription& d = texture_descriptions_[unit];
      if (address == 0) continue;
      for (int other = 0; other < kProgramSamplers; ++other) {
        // One address in two shapes: one entry replaces the other.
        if (other != unit && textures_[other] == address && !(texture_descriptions_[other] == d)) return false;
      }
      if (d.type != kTextureType2D) continue;  // not sampled as 2D: reads as none
      const auto found = coverage_->textures->find(address);
      const bool held = found != coverage_->textures->end() && found->second.description == d &&
                        !coverage_->changing_textures->count(address);
      if (!held) {
        if (Drawable(d)) bound |= 1u << unit;  // made at the draw: its opacity is not known here
        continue;
      }
      bound |= 1u << unit;
      const uint32_t* ss = samplers_[unit];
      const bool border = AddressMode(ss[kAddressUState]) == GL_CLAMP_TO_BORDER ||
                          AddressMode(ss[kAddressVState]) == GL_CLAMP_TO_BORDER ||
                          AddressMode(ss[kAddressWState]) == GL_CLAMP_TO_BORDER;
      if (found->second.opaque && !found->second.stale && (!border || (ss[kBorderColourState] >> 24) == 0xFF)) {
        opaque_textures |= 1u << unit;
      }
    }
    bool colours = false;
    if (std::holds_alternative<ImmediateDraw>(command)) {
      colours = AssembleDraw(input, assembled_) == AssemblyError::kNone && ColoursOpaque(assembled_.vertices);
    } else {
      colours = StreamColoursOpaque();
    }
    return WritesOpaqueAlpha(role, {bound, opaque_textures, colours, constants_[0], constants_[1]});
  }

  // Whether every vertex the bound streams hold has a colour alpha of 1 or
  // more (kept per streams and declaration for the scan).
  bool StreamColoursOpaque() {
    key_.assign(reinterpret_cast<const char*>(elements_.data()), elements_.size() * sizeof(VertexElementDescription));
    uint64_t most = kMaxDrawVertices;
    for (uint32_t s = 0; s < kVertexStreams; ++s) {
      if (std::none_of(elements_.begin(), elements_.end(), [&](const auto& e) { return e.stream == s; })) continue;
      const StreamSource& stream = streams_[s];
      const uint64_t words[3] = {uint64_t(uintptr_t(stream.bytes.data())), stream.bytes.size(), stream.stride};
      key_.append(reinterpret_cast<const char*>(words), sizeof(words));
      most = std::min<uint64_t>(most, stream.stride == 0 ? 1 : stream.bytes.size() / stream.stride + 1);
    }
    if (const auto found = colours_opaque_.find(key_); found != colours_opaque_.end()) return found->second;
    bool opaque = false;
    DrawInput range;
    range.primitive = kPrimitivePointList;
    range.elements = elements_;
    range.streams = streams_;
    // The last vertices may be cut short by the streams' ends.
    for (uint64_t count = most, tries = 0; count > 0 && tries < 4; --count, ++tries) {
      range.count = uint32_t(count);
      const AssemblyError error = AssembleDraw(range, assembled_);
      if (error == AssemblyError::kPastBuffer) continue;
      opaque = error == AssemblyError::kNone && ColoursOpaque(assembled_.vertices);
      break;
    }
    colours_opaque_.emplace(key_, opaque);
    return opaque;
  }

  // What a pass over a depth surface has done since the surface's last whole
  // clear: its clear value and the area it reached, the one colour target
  // every depth write went with, each colour surface's first write and the
  // surfaces read since.
  struct DepthPass {
    float value = 0;
    uint32_t width = 0, height = 0;
    // The depth surface as cleared, and the largest colour target then: a
    // larger one, or another description, makes it anew (its depths lost).
    SurfaceDescription description;
    uint32_t most_width = 0, most_height = 0;
    uint32_t target = 0;  // 0: no depth write yet
    // The pixels that depth writes not writing their pixel whole into
    // `target` may reach (each draw's, DrawnViewportReach);
    // `broken`: too many to keep, taken as reaching every pixel.
    std::vector<TexelRect> breaks;
    bool broken = false;
    std::unordered_map<uint32_t, std::size_t> first_writes;
    // Each colour surface's writes, in order, with the pixels each may
    // reach (one within an earlier one's is left out); `too_many`: not all
    // are kept (kMaxPassWrites), and none is looked up.
    struct Write {
      std::size_t at;
      TexelRect reach;
    };
    std::unordered_map<uint32_t, std::vector<Write>> writes;
    bool too_many = false;
    std::unordered_set<uint32_t> read;
  };
  static constexpr std::size_t kMaxPassWrites = 1024;
  static constexpr std::size_t kMaxPassBreaks = 64;

  void NoteWrite(std::size_t at, uint32_t surface, const TexelRect& reach) {
    if (surface == 0) return;
    for (auto& [depth, pass] : passes_) {
      pass.first_writes.try_emplace(surface, at);
      std::vector<DepthPass::Write>& writes = pass.writes[surface];
      if (std::any_of(writes.begin(), writes.end(), [&](const DepthPass::Write& w) {
            return w.reach[0] <= reach[0] && w.reach[1] <= reach[1] && reach[2] <= w.reach[2] && reach[3] <= w.reach[3];
          })) {
        continue;
      }
      if (writes.size() == kMaxPassWrites) {
        pass.too_many = true;
      } else {
        writes.push_back({at, reach});
      }
    }
  }

  void FollowClear(std::size_t at, const ClearTargets& clear) {
    if (depth_.surface && (clear.flags & 0x10)) {
      if (clear.rect_count != 0) {
        passes_.erase(depth_.surface);
      } else {
        // GL clears where every attachment reaches; the depth texture
        // reaches the colour targets bound with it.
        DepthPass pass;
        pass.value = clear.depth;
        pass.description = depth_.description;
        pass.width = pass.most_width = depth_.description.width;
        pass.height = pass.most_height = depth_.description.height;
        bool colour = false;
        for (const Target& t : targets_) {
          if (t.surface == 0) continue;
          pass.width = colour ? std::min(pass.width, t.description.width) : t.description.width;
          pass.height = colour ? std::min(pass.height, t.description.height) : t.description.height;
          pass.most_width = colour ? std::max(pass.most_width, t.description.width) : t.description.width;
          pass.most_height = colour ? std::max(pass.most_height, t.description.height) : t.description.height;
          colour = true;
        }
        passes_[depth_.surface] = std::move(pass);
      }
    }
    for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
      if (clear.flags & (1u << slot)) NoteWrite(at, targets_[slot].surface, kAnySurfaceRect);
    }
    KeepDepthOrForget();
  }

  // A depth surface made anew loses the depths its pass knows.
  void KeepDepthOrForget() {
    const auto found = depth_.surface ? passes_.find(depth_.surface) : passes_.end();
    if (found == passes_.end()) return;
    const DepthPass& pass = found->second;
    bool kept = depth_.description == pass.description;
    for (const Target& t : targets_) {
      if (t.surface && (t.description.width > pass.most_width || t.description.height > pass.most_height)) kept = false;
    }
    if (!kept) passes_.erase(found);
  }

  // `drawn`: the pixels the draw may write (DrawnViewportReach).
  void FollowDraw(std::size_t at, const DrawCover& cover, const TexelRect& drawn) {
    const TexelRect reach = ViewportReach();
    for (const Target& t : targets_) NoteWrite(at, t.surface, reach);
    KeepDepthOrForget();
    const uint32_t* rs = states_;
    const uint32_t target = targets_[0].surface;
    const auto found = depth_.surface ? passes_.find(depth_.surface) : passes_.end();
    if (found == passes_.end()) return;
    DepthPass& pass = found->second;
    if (rs[kDepthTestState] && rs[kDepthWriteState]) {
      if (!cover.replaces || (pass.target != 0 && pass.target != target)) {
        // Its depth writes reach what it draws alone: beyond, every pixel
        // whose depth the pass wrote still holds what a draw wrote whole.
        if (pass.breaks.size() == kMaxPassBreaks) {
          pass.broken = true;
        } else {
          pass.breaks.push_back(drawn);
        }
      } else {
        pass.target = target;
      }
    }
    if (cover.cover != Cover::kWhereDepthUntouched || pass.broken || (pass.target != 0 && pass.target != target) ||
        pass.read.count(target)) {
      return;
    }
    // Where the depth surface holds its clear value the test must pass: the
    // fragments' depths lie in the viewport's range.
    const float least = viewport_set_ ? viewport_.min_z : 0.0f, most = viewport_set_ ? viewport_.max_z : 1.0f;
    const uint32_t function = rs[kDepthFunctionState] & 7;
    const bool passes = (function == kCompareGreaterEqual && pass.value <= std::min(least, most)) ||
                        (function == kCompareLessEqual && pass.value >= std::max(least, most));
    const SurfaceDescription& shape = targets_[0].description;
    if (!passes) return;
    if (cover.in_part) {
      // Within its viewport, but where the pass's depth writes that leave
      // their pixels' colour in part may reach (another view's, or a pixel
      // beyond its edge for points and lines): the pass's first write that
      // meets each rectangle of that leaves nothing there of what the
      // target held before.
      if (cover.part[2] > int64_t{pass.width} || cover.part[3] > int64_t{pass.height} || pass.too_many) return;
      const auto writes = pass.writes.find(target);
      if (writes == pass.writes.end()) return;
      std::vector<TexelRect> parts = {cover.part};
      for (const TexelRect& b : pass.breaks) SubtractRect(parts, b);
      for (const TexelRect& part : parts) {
        for (const DepthPass::Write& w : writes->second) {
          if (RectsMeet(w.reach, part)) {
            found_kills_.parts[w.at].emplace_back(SurfaceKey(target), part);
            break;
          }
        }
      }
      return;
    }
    if (!pass.breaks.empty() || pass.width < shape.width || pass.height < shape.height) return;
    const auto first = pass.first_writes.find(target);
    if (first != pass.first_writes.end()) found_kills_.whole[first->second] = SurfaceKey(target);
  }

  const DepthExtents* extents_;
  Target targets_[kTargetSlots], depth_;
  uint32_t textures_[kProgramSamplers] = {};
  const CoverageInputs* coverage_;
  uint32_t states_[kRenderStateCount];
  ShaderBind shaders_[2] = {};
  float constants_[2][kProgramConstantRegisters][4] = {};  // vertex, pixel
  uint32_t samplers_[kProgramSamplers][kSamplerStateCount];
  TextureDescription texture_descriptions_[kProgramSamplers] = {};
  std::size_t index_ = 0;  // of the next command scanned
  std::unordered_map<uint32_t, DepthPass> passes_;  // by depth surface
  // The faces of a cube texture written whole since its pass's first copy.
  struct CubeFaces {
    std::size_t first = 0;
    uint32_t written = 0;  // bit n: face n
  };
  std::unordered_map<uint32_t, CubeFaces> cube_faces_;
  std::vector<std::array<float, 2>> spots_;
  ResourceAccess access_;  // what Scan gives
  PassKills found_kills_;
  const PassKills* pass_kills_ = nullptr;
  const std::unordered_set<uint32_t>* stencil_written_ = nullptr;
  bool draw_bounds_ = false;
  bool reach_only_ = false;
  bool cover_after_copies_ = false;
  std::unordered_set<uint32_t> copied_;  // the surfaces copies read (with cover_after_copies_)
  bool finding_passes_ = false;
  std::string key_;
  std::unordered_map<std::string, bool> colours_opaque_;
  std::vector<VertexElementDescription> elements_;
  std::vector<std::array<float, 4>> positions_;  // DrawReach's
  bool declared_ = false;
  StreamSource streams_[kVertexStreams] = {};
  std::span<const uint8_t> indices_;
  ViewportSet viewport_{};
  bool viewport_set_ = false;
  std::vector<uint32_t> index_list_;
  AssembledDraw assembled_;
  std::vector<float> clip_;
};

class GlFrameRenderer final : public FrameRenderer {
 public:
  GlFrameRenderer(std::unique_ptr<GlContext> context, const DrawSettings& settings)
      : context_(std::move(context)), settings_(settings) {}
  ~GlFrameRenderer() override;

  bool Initialize();
  // The settings as drawn with (the anisotropy as the device offers it).
  const DrawSettings& settings() const { return settings_; }
  void Render(const FrameRecord& frame, const uint8_t* guest_base, Picture& picture) override;
  void Snapshot(const FrameRecord& frame, const uint8_t* guest_base, GuestSnapshot& snapshot) override;
  void Render(const FrameRecord& frame, GuestSnapshot& snapshot, Picture& picture) override;
  void RenderPipelined(const FrameRecord& frame, GuestSnapshot& snapshot, Picture& picture,
                       std::function<void(Picture&)> read) override;
  void RenderPipelined(const FrameRecord& frame, const uint8_t* guest_base, Picture& picture,
                       std::function<void(Picture&)> read) override;
  void ReadPipelined() override;
  double CarryDroppedFrames(std::span<const DroppedFrame> dropped, const DroppedFrame& next) override;
  void SetProfiling(bool on) override;
  const std::vector<PassCost>& pass_costs() const override { return costs_; }
  const char* renderer_name() const override { return context_->renderer().c_str(); }
  void ReadTexture(uint32_t address, uint32_t layer, uint32_t level, Picture& picture) override;
  float SamplerMaxAnisotropy(uint32_t unit) override;

 private:
  struct Program {
    GLuint program = 0;
    GLint pixel = -1, viewport = -1, clip_planes = -1, clip_enable = -1, alpha_reference = -1;
  };

  void ResetFrameState();
  // The frame's commands, up to the read-back (the context is current); with
  // `made`, only the commands it marks.
  // With `scissors`, a draw with boxes there draws only within them. With
  // `accesses` (each command's, as a carry's scan found them), the commands
  // made group their copies as a whole frame's do. Unless `settled` (a
  // carry's first dropped frame, settled against before its plan), a chain
  // waiting is settled against the frame first.
  void DrawFrame(const FrameRecord& frame, GuestSnapshot& snapshot, const std::vector<bool>* made = nullptr,
                 const std::vector<std::vector<TexelRect>>* scissors = nullptr,
                 const std::vector<ResourceAccess>* accesses = nullptr, bool settled = false);
  // Executes command `index` of the frame, a draw within its carry boxes
  // (carry_scissors_) when it has some.
  void ExecuteAt(const FrameRecord& frame, std::size_t index);
  // What a frame drawn after others reads and overwrites of theirs: what it
  // overwrites whole before reading (`dead`) or within rectangles before
  // reading there (`dead_rects`), what it meets at all, and the parts it
  // reads or writes of what it meets in part.
  struct FollowingReads {
    std::unordered_set<ResourceKey> dead, met;
    DeadRects dead_rects, read_rects;
  };
  FollowingReads ScanFollowing(const FrameRecord& frame, const GuestSnapshot& snapshot,
                               const std::unordered_set<uint32_t>& changing, const DepthExtents& extents,
                               const std::unordered_set<uint32_t>* stencil_writes) const;
  // Adds what a command of that frame reads and overwrites (`a`, scanned as
  // ScanFollowing scans) to `out`.
  static void NoteFollowing(const ResourceAccess& a, FollowingReads& out);
  // A carry's plan: which commands of each dropped frame are made (every one
  // but the draws, clears and resolves whose results no later frame reads),
  // and which of those only frames after `next` may need (`deferred`, which
  // wait until one does: what `next` neither reads nor writes).
  struct CarryPlan {
    std::vector<std::vector<bool>> made, deferred;
    std::vector<std::vector<ResourceAccess>> accesses;
    // For each command, the pixels it draws into (0 for one that does not
    // draw, clear or copy).
    std::vector<std::vector<uint64_t>> pixels;
    // What commands not made would have written: with every made command,
    // and with the deferred ones left out.
    std::unordered_set<ResourceKey> left, left_deferring;
    DepthExtents dropped_extents;  // what the dropped frames reach of each depth surface
    std::unordered_set<uint32_t> stencil_writes;  // the depth surfaces whose stencil they may write
    // What the dropped frames write that `next` neither reads nor writes.
    std::unordered_set<ResourceKey> untouched;
    // Textures the dropped frames copy into in part that `next` reads or
    // overwrites in part alone: what `next` does not read of them may wait
    // too. The commands deferred, and what commands not made would have
    // written, when those parts wait as well (none deferred so: empty).
    std::unordered_set<ResourceKey> untouched_parts;
    std::vector<std::vector<bool>> deferred_parts;
    std::unordered_set<ResourceKey> left_parts;
    // For each draw made, the boxes of the pixels it need write alone
    // (none: all it reaches): with every made command, and with the
    // deferred ones left out.
    std::vector<std::vector<std::vector<TexelRect>>> scissors, scissors_deferring;
    FollowingReads next_reads;  // of `next`
    std::vector<AccessScanner::PassKills> passes;  // of each dropped frame
  };
  // With `bounded`, a draw writes only the pixels it may reach. With
  // `earlier`, a plan of the same carry: its first scans of the frames
  // (which do not depend on `bounded`) are taken.
  CarryPlan PlanCarry(std::span<const DroppedFrame> dropped, const DroppedFrame& next, bool bounded,
                      const CarryPlan* earlier = nullptr) const;
  std::unordered_set<uint32_t> ChangingTextures(const FrameRecord& frame) const;
  CoverageInputs Coverage(const FrameRecord& frame, const GuestSnapshot& snapshot,
                          const std::unordered_set<uint32_t>& changing) const;
  AccessScanner::HeldDepths HeldDepths() const;
  // Dropped frames' commands whose results only a later frame may read:
  // kept, with what they draw with, and redone before the first frame that
  // may read what they write or change what they read; never, when every
  // result is overwritten first.
  struct DeferredChain {
    std::vector<FrameRecord> frames;
    std::vector<GuestSnapshot> snapshots;
    std::vector<std::vector<bool>> redo;  // by frame: the commands redone
    std::vector<std::vector<ResourceAccess>> accesses;  // by frame: each command's, as the carry found them
    // What the chain writes last and no frame since has overwritten; what
    // frames since overwrote whole (drawn into stand-ins when redone); what
    // it reads as it was when dropped.
    std::unordered_set<ResourceKey> pending, overwritten, inputs;
    // Textures the next frame touched in part: the rectangles the chain
    // writes last there that no frame since has overwritten. Redone, it
    // writes these alone (the rest keeps what frames since wrote).
    DeadRects owed;
    // What it reads that a frame since overwrote whole, as it was then (its
    // GL texture kept for the chain; the frame drew into a new one).
    std::unordered_map<uint32_t, SurfaceEntry> saved_surfaces;
    std::unordered_map<uint32_t, TextureEntry> saved_textures;
    std::unordered_map<uint32_t, TextureDescription> texture_descriptions;
    std::unordered_map<uint32_t, SurfaceDescription> surface_descriptions;
    DepthExtents extents;
    std::unordered_set<uint32_t> stencil_writes;
    // Textures and colour surfaces it reads that the carry writes: copied
    // before the carry (kept in `saved_textures` and `saved_surfaces`).
    std::unordered_set<ResourceKey> save_first;
    // Of those, the ones it writes for frames after the next (the next frame
    // neither reads nor writes them): redone from the copy, the result
    // replaces what the carry wrote.
    std::unordered_set<ResourceKey> restart;
    // It redoes every drawing command its carry made (those made then too).
    bool every = false;
    // Whether its redo sets the colour surface at `address` aside (frames
    // since overwrote it, or what it kept stands in for it): the surface's
    // debt goes aside with it (RedoDeferred).
    bool SetsAside(uint32_t address) const {
      return overwritten.count(SurfaceKey(address)) || saved_surfaces.count(address);
    }
  };
  // The chain of `plan`'s deferred commands (but its frames and snapshots);
  // false when they cannot wait (a command made after them changes what
  // they read, or the frames bind what they draw with in two descriptions).
  // With `every`, the chain redoes every drawing command the whole carry
  // makes (those made now too), from what they read as the dropped frames
  // found it.
  bool MakeDeferredChain(std::span<const DroppedFrame> dropped, const CarryPlan& plan, DeferredChain& chain,
                         bool every) const;
  // Copies what the chain reads that the carry writes; false (nothing kept)
  // when one cannot be copied.
  bool SaveChainInputs(DeferredChain& chain);
  // Before `frame` is drawn: redoes the waiting chain when the frame needs it.
  void SettleDeferred(const FrameRecord& frame, const GuestSnapshot& snapshot);
  // With `following` (what the frame drawn next reads and overwrites), only
  // the chain's commands whose results that frame or a later one may read
  // are made, within boxes around the parts read.
  void RedoDeferred(const FollowingReads* following);
  // The waiting chain is not made: what it kept goes.
  void DropDeferred();
  // What a command not made would have left in a surface or texture is not
  // known: not taken as opaque (its next whole write decides again).
  void ForgetOpacity(const std::unordered_set<ResourceKey>& keys);
  // A copy of a one-level 2D texture's texels in a new GL texture (false,
  // nothing made, for another kind or one GL cannot read).
  bool CopyTexture(const TextureEntry& from, TextureEntry& to);
  // The same of a colour surface (false for a depth surface).
  bool CopySurface(const SurfaceEntry& from, SurfaceEntry& to);
  // A new one-level GL 2D texture of `width` x `height` in `internal`
  // holding what `from` holds from its corner (0 when GL cannot read it).
  GLuint CopyImage(GLuint from, GLenum internal, GLenum format, GLenum type, GLsizei width, GLsizei height);
  // The texels of `entry`'s description: the frame's snapshot, else those a
  // snapshot gave before and no frame used yet (empty when neither has them).
  std::span<const uint8_t> Texels(const TextureEntry& entry, uint64_t size);
  // The surface of slot 0 and its size (0 when nothing is bound there).
  GLuint PictureSurface(uint32_t& width, uint32_t& height);
  // The picture to read at the frame's end: slot 0's surface after the post
  // effect, and its size (0 when nothing is bound there).
  GLuint FinishedPicture(uint32_t& width, uint32_t& height);
  void Skip(SkipReason reason);
  void Execute(const FrameRecord& frame, const FrameCommand& command);
  void Clear(const FrameRecord& frame, const ClearTargets& clear);
  // Whether each cleared surface's alpha is then 1 everywhere.
  void NoteClearedAlpha(const ClearTargets& clear);
  void Draw(const FrameRecord& frame, uint32_t primitive, const DrawInput& input);
  // Draws assembled vertices (kVertexFloats each) as a list of `kind`.
  void DrawList(ShaderRole role, AssembledKind kind, std::span<const float> vertices, ColourAlphas alphas);
  // Immediate draws that follow one another with no command between them
  // but ones that change nothing (ChangesNothing: so the same states,
  // constants, textures and targets) and make lists of one kind: the
  // `count` commands from `first` on, the draws among them drawn as Execute
  // draws each, in one call for each stretch of them whose vertex colours'
  // alphas are alike (what the program and its alpha test rest on). One
  // call keeps their order, so overlapping blended ones come out the same.
  void DrawImmediates(const FrameRecord& frame, std::size_t first, std::size_t count);
  // Command `first` (ExecuteAt), or the `count` commands of a run of
  // immediate draws from it on (DrawImmediates).
  void ExecuteRun(const FrameRecord& frame, std::size_t first, std::size_t count);
  // Whether the command sets a state, a texture or constants to what they
  // hold now (or is a control packet): executed now, it would change nothing.
  bool ChangesNothing(const FrameRecord& frame, const FrameCommand& command) const;
  // The role both bound shaders name, or kNone (the reason logged once).
  ShaderRole RoleForDraw();
  // The role's program for the alpha test the states set (decided here when
  // the draw's alpha is 1 everywhere) and the units `bound_textures` names
  // (compiled on first use); null when it does not compile.
  const Program* ProgramFor(ShaderRole role, uint32_t bound_textures, uint32_t alpha_function, bool unit_scale);
  // The alpha test's compare bits for the draw: the render states', or
  // always or never where every fragment's alpha is known (1 when
  // `opaque`, 0 when `zero_alpha`).
  uint32_t AlphaFunctionFor(bool opaque, bool zero_alpha) const;
  // Whether a draw whose every fragment passes with an alpha of 0 leaves
  // everything as it was: a blend that then keeps the target, an 8-bit
  // target alone (it blends a source alpha of 0 as 0 whatever the colour),
  // no depth or stencil written.
  bool ClearSourceChangesNothing() const;
  bool CompileProgram(ShaderRole role, const ProgramVariant& variant, Program& program);
  // Draws a whole-target quad into a small surface and notes which centres
  // on its edges the rasteriser drew (edge_rule_).
  void MeasureEdgeRule();
  bool BindTargets();
  // `opaque`: every fragment's alpha is 1 (blending that would leave the
  // source as it is is left off). A draw whose inputs to it are those of the
  // draw before sets nothing again but the constants (AppliedStates).
  void ApplyStates(const Program& program, bool opaque);
  // Makes the next ApplyStates set every state: code that changed GL states
  // it sets (a clear's masks, another program) calls this.
  void ForgetAppliedStates() { applied_valid_ = false; }
  // Binds the textures and samplers; returns the units that have a texture,
  // in `opaque` those whose texture reads alpha 1 wherever sampled and in
  // `finite` those that read finite texels (or have no texture).
  uint32_t BindTextures(uint32_t& opaque, uint32_t& finite);
  // The states, textures and program of a draw of `role` whose vertices'
  // colour alphas are `colours`; null (nothing to draw) when the program
  // does not compile or no fragment passes the alpha test.
  const Program* PrepareDraw(ShaderRole role, ColourAlphas colours);
  // Calls `draw` once, or once within each box of the carried draw.
  template <typename Call>
  void DrawInBoxes(const Call& draw);
  // Whether the draw about to be made writes alpha 1 into slot 0, an 8-bit
  // surface and the only one bound.
  bool DrawsOpaque(ShaderRole role, uint32_t bound, uint32_t opaque_textures, bool opaque_colours) const;
  // After the draw's states are applied: whether each target keeps alpha 1.
  void NoteDrawnAlpha(bool opaque);
  // The surface entry of colour slot `slot`, if one is bound and made.
  SurfaceEntry* TargetEntry(uint32_t slot);
  // A depth surface is made at least `least_width` x `least_height` (the
  // colour targets it serves).
  GLuint SurfaceTexture(uint32_t surface, const SurfaceDescription& description, bool depth,
                        uint32_t least_width = 0, uint32_t least_height = 0);
  const TextureEntry* Texture(uint32_t address, const TextureDescription& description);
  void UploadTexture(TextureEntry& entry);
  // Makes `entry`'s GL texture the render scale's times its size, every
  // level's texels scaled up from what it held, so that a resolve copies a
  // scaled surface whole.
  void ScaleTexture(TextureEntry& entry);
  // The size of level `level` of `entry`'s GL texture.
  uint32_t GlLevelWidth(const TextureEntry& entry, uint32_t level) const;
  uint32_t GlLevelHeight(const TextureEntry& entry, uint32_t level) const;
  // Uploads the textures a ResourceChange left stale.
  void UploadStaleTextures();
  void Resolve(const ResolveTarget& resolve);
  // A resolve of a whole colour surface into a one-level 2D texture of the
  // same GL size and format: the texture takes the surface's GL texture and
  // the surface the texture's old one, owing what it held (SurfaceDebt).
  void HandOver(uint32_t surface, SurfaceEntry& drawn, TextureEntry& target);
  // The GL texture that holds a colour surface's contents: its own, or the
  // one it handed over while it owes them.
  GLuint ContentsOf(uint32_t surface, GLuint own) const;
  // Before a surface's contents are read (drawn over in part, cleared in
  // part): what it owes is copied back into it.
  void PayDebtOf(uint32_t surface);
  // Before a GL texture is written again or goes: what a surface owes from
  // it is copied back.
  void PayDebtsHeldBy(GLuint texture);
  // A surface overwritten whole or gone owes nothing.
  void ForgiveDebtOf(uint32_t surface);
  // Every debt paid (before a carry or a waiting chain's work, which read
  // and write surfaces' own contents).
  void SettleDebts();
  // Copies back the debts `pay` picks; `count`: the copy is counted as one
  // of the frame's waits; `aside_too`: those of surfaces set aside too
  // (a pick by what they hold: a pick by address means the surface there).
  template <typename Pick>
  void PayDebts(const Pick& pay, bool count, bool aside_too = false);
  // Copies `held` whole into level 0 of `texture` (`width` x `height`); the
  // read framebuffer is bound, unit 0 active.
  void CopyHeldInto(GLuint held, GLuint texture, GLsizei width, GLsizei height);
  // Before a draw: the debts of the surfaces it writes colour into; true
  // (slot 0's debt kept) when it covers slot 0's surface (the frame's scan
  // proved it), which owes nothing once the draw is made.
  bool PayDrawnTargetDebts(const FrameRecord& frame, const FrameCommand& command);
  void ForgiveCoveredDebt() {
    if (drew_) ForgiveDebtOf(targets_[0].surface);
  }
  // The colour slots a clear overwrites whole (GL clears only where every
  // attachment reaches).
  uint32_t WhollyClearedSlots(const ClearTargets& clear);
  // Makes the copies resolves left waiting, in their order.
  void FlushCopies();
  // What a draw, clear or copy reads and writes, each as a resource and the
  // rectangle of it (kAnySurfaceRect: all of it).
  struct Touch {
    ResourceKey key = 0;
    TexelRect rect{};
    bool write = false;
  };
  static std::vector<Touch> TouchesOf(const ResourceAccess& access);
  // Grouping of copies: a draw, clear or copy of a frame waits, its device
  // state kept, while it meets a command waiting before it (or, a draw or a
  // clear, a copy still to be made); the rest go ahead of those, so that
  // more copies are made after one wait for the drawing.
  struct DeviceState;
  struct WaitingCommand {
    std::size_t index = 0, count = 1;  // the commands it runs (ExecuteRun)
    std::vector<Touch> touches;
    std::unique_ptr<DeviceState> state;
  };
  void SaveDevice(DeviceState& state);
  void RestoreDevice(const DeviceState& state);
  bool MeetsWaiting(const std::vector<Touch>& touches) const;
  bool MeetsCopies(const std::vector<Touch>& touches) const;
  // Whether every surface and texture the command draws with, clears or
  // copies between is made as it is bound (none is made anew when it runs).
  bool EntriesReady(const FrameCommand& command);
  void Schedule(const FrameRecord& frame, std::size_t index, const ResourceAccess& access, std::size_t count = 1);
  // The copies made, then each waiting command that meets nothing waiting
  // before it and no copy left to make.
  void RunWaiting(const FrameRecord& frame);
  void DrainWaiting(const FrameRecord& frame);
  std::unique_ptr<DeviceState> TakeState();  // a kept state no command holds, or a new one
  // Before a draw or a clear: the waiting copies, when the command samples a
  // texture one copies into or draws into a surface one copies from.
  void FlushCopiesMet();
  // Before the GL texture changes or goes: the waiting copies, when one
  // reads or writes it.
  void FlushCopiesOf(GLuint texture);
  void Forget(uint32_t resource, bool freed);
  // The frame's picture, its post effect drawn, held to be read into
  // `picture` (ReadHeldPicture).
  void HoldPicture(const FrameRecord& frame, Picture& picture, std::function<void(Picture&)> read);
  // The stream draw of `input` from the stream's kept conversion; false
  // (nothing drawn, nothing skipped) when the draw is not one the kept
  // conversions serve, so that it is assembled on its own.
  bool DrawConverted(ShaderRole role, const DrawInput& input);
  void PointAttributesAt(GLuint buffer);
  void UploadConstants();
  // Profiling: a drawing command of stretch `name` (it begins a new stretch
  // when the last one had another name), and the end of the open stretch.
  void Stretch(std::string name);
  void EndStretch();
  std::string TargetName() const;
  std::string DrawStretchName() const;

  // A stream's vertices converted from `first` on, and the guest bytes they
  // were converted from (every stream the declaration reads, in turn).
  struct ConvertedVertices {
    GLuint buffer = 0;
    uint32_t first = 0, count = 0;
    ColourAlphas colour_alphas{false, false};  // of every converted vertex
    std::vector<uint8_t> source;
    uint64_t checked_frame = 0;  // the frame whose guest bytes matched `source`
  };
  // The byte range of each stream the declaration reads that vertices
  // first .. first + count - 1 cover, appended to `out`.
  void SourceBytes(uint32_t first, uint32_t count, std::span<const StreamSource> streams,
                   std::vector<uint8_t>& out) const;
  bool SourceMatches(const ConvertedVertices& entry, std::span<const StreamSource> streams) const;

  std::unique_ptr<GlContext> context_;
  DrawSettings settings_;
  // Whether the device offers anisotropic filtering.
  bool anisotropic_ = false;
  // The largest GL texture edge a scaled surface may have.
  uint32_t max_edge_ = kMaxTextureEdge;
  PostEffectPass post_effect_;
  GLuint scale_framebuffer_ = 0;  // the drawing side of a texture's scaling
  // Programs by role and variant (ProgramKey); a role's first variant is
  // compiled at start-up, so that a role that does not compile is known.
  std::unordered_map<uint32_t, Program> programs_;
  std::array<bool, size_t(ShaderRole::kCount)> role_compiles_{};
  // The units each role's program samples (its first variant's, which binds
  // every unit: the others sample fewer).
  std::array<uint32_t, size_t(ShaderRole::kCount)> role_sampled_units_{};
  EdgeRule edge_rule_;
  std::array<bool, size_t(SkipReason::kCount)> skip_logged_{};
  GLuint framebuffer_ = 0, read_framebuffer_ = 0, vertex_array_ = 0, vertex_buffer_ = 0, index_buffer_ = 0;
  GLuint attributes_buffer_ = 0;  // the buffer the attribute pointers read
  GLuint constant_buffers_[2] = {};
  GLuint samplers_[kProgramSamplers] = {};
  // What each sampler object was last set to (none: a wrap mode of 0).
  struct SamplerParameters {
    GLint wrap[3] = {};
    float border[4] = {};
    GLint mag_filter = 0, min_filter = 0;
    float lod_bias = 0, min_lod = 0;
    float max_anisotropy = 0;
    bool operator==(const SamplerParameters&) const = default;
  } sampler_parameters_[kProgramSamplers];
  std::unordered_map<uint32_t, SurfaceEntry> surfaces_;
  std::unordered_map<uint32_t, TextureEntry> textures_;
  std::vector<uint32_t> stale_textures_;  // addresses of entries marked stale
  // The guest bytes of the frame being drawn, and texels snapshots gave
  // that no frame has used yet.
  GuestSnapshot* snapshot_ = nullptr;
  GuestSnapshot own_snapshot_;  // of Render and RenderPipelined from guest memory
  GuestSnapshot::KeptTexels kept_texels_;
  std::vector<uint8_t> upload_bytes_;  // UploadTexture's levels, kept up to kKeptUploadBytes
  static constexpr std::size_t kKeptUploadBytes = std::size_t{4} << 20;
  std::optional<DeferredChain> deferred_;
  bool redoing_ = false;
  // A chain that redoes every command its carry made costs more than that
  // carry making them all once it is redone: after one is, carries make no
  // such chain until kCarriesBeforeEveryRetry more carries have been made.
  static constexpr uint64_t kCarriesBeforeEveryRetry = 60;
  uint64_t carries_ = 0, every_paused_until_ = 0;
  // The plan whose draws write anywhere is a second plan of the whole carry:
  // after kUnboundedMissesToPause in a row were not taken, carries try none
  // until kCarriesBeforeUnboundedRetry more have been made (either plan
  // draws the next frame alike; this one is seldom the cheaper).
  static constexpr int kUnboundedMissesToPause = 2;
  static constexpr uint64_t kCarriesBeforeUnboundedRetry = 60;
  int unbounded_misses_ = 0;
  uint64_t unbounded_paused_until_ = 0;
  // Snapshot's own record of what it gave: the description of each texture
  // whose texels went into a snapshot, until its contents change or it goes.
  std::unordered_map<uint32_t, TextureDescription> given_textures_;

  // The device state as the record has set it so far.
  uint32_t render_states_[kRenderStateCount] = {};
  uint32_t sampler_states_[kSamplerCount][kSamplerStateCount] = {};
  struct BoundTexture {
    uint32_t address = 0;
    TextureDescription description;
  } textures_bound_[kSamplerCount];
  // A resolve's copy, made once a command needs it: Mesa's software renderer
  // copies into a texture on the CPU, after waiting for every draw queued so
  // far; the copies made at one time wait once.
  struct PendingCopy {
    uint32_t surface_address = 0, texture_address = 0;
    GLuint surface = 0, texture = 0;
    GLenum target = 0;
    uint32_t level = 0, slice = 0;
    GLint source_x = 0, source_y = 0, dest_x = 0, dest_y = 0;
    GLsizei width = 0, height = 0;
    // What it reads and writes in the game's pixels: the source's rectangle,
    // and the texture's (all of it unless one level of a 2D texture).
    TexelRect source_rect{}, dest_rect{};
  };
  std::vector<PendingCopy> pending_copies_;
  uint32_t frame_copy_waits_ = 0;
  // A surface that handed its GL texture to a texture (HandOver) owes its
  // contents, which `held` (the texture's now) holds, until it is
  // overwritten whole; anything that reads it first, or writes the texture,
  // copies them back. Only a whole frame's commands hand over; a debt lasts
  // into the frames after (the next one mostly clears the surface first)
  // until a carry or a waiting chain's work settles it.
  struct SurfaceDebt {
    uint32_t surface = 0;
    GLuint held = 0;
  };
  std::vector<SurfaceDebt> debts_;
  // While a chain is redone: the debts of the surfaces it sets aside (they
  // come back with them), each with the GL texture and size of the surface
  // set aside, which nothing draws into meanwhile.
  struct AsideDebt {
    SurfaceDebt debt;
    GLuint texture = 0;
    GLsizei width = 0, height = 0;
  };
  std::vector<AsideDebt> aside_debts_;
  bool handing_over_ = false;
  // By command of the frame drawn whole: the draws that cover slot 0's
  // surface.
  std::vector<bool> covering_draws_;
  // Whether the last draw was made (set by DrawInBoxes).
  bool drew_ = false;
  // While a frame's commands are grouped: the commands waiting, in their
  // order, and the device states they keep (reused from frame to frame).
  bool grouping_ = false;
  std::vector<WaitingCommand> waiting_;
  std::vector<std::unique_ptr<DeviceState>> free_states_;
  struct BoundSurface {
    uint32_t surface = 0;
    SurfaceDescription description;
  } targets_[kTargetSlots], depth_target_;
  std::vector<VertexElementDescription> elements_;
  uint32_t declaration_ = 0;
  ShaderBind shaders_[2] = {};
  float constants_[2][kConstantRegisters][4] = {};
  // Each stage's constants are named by a number that changes whenever
  // they do; a waiting command shares the copy of an unchanged stage with
  // the command saved before it, and restoring that copy onto the same
  // number copies nothing.
  using ConstantBlock = float[kConstantRegisters][4];
  uint64_t constants_version_[2] = {};
  uint64_t last_constants_version_ = 0;
  std::shared_ptr<ConstantBlock> saved_constants_[2];
  uint64_t saved_constants_version_[2] = {};
  void ChangeConstants(int stage) {
    constants_version_[stage] = ++last_constants_version_;
    constants_dirty_[stage] = true;
  }
  StreamSource streams_[kVertexStreams] = {};
  uint32_t stream_addresses_[kVertexStreams] = {};  // each stream's first byte in guest memory
  std::span<const uint8_t> indices_;
  ViewportSet viewport_{};
  bool viewport_set_ = false;
  const std::vector<TexelRect>* carry_boxes_ = nullptr;  // the carried draw's pixels (none: no scissor)
  const std::vector<std::vector<TexelRect>>* carry_scissors_ = nullptr;  // the boxes of each carried command
  float clip_planes_[6][4] = {};
  AssembledDraw assembled_;
  std::vector<float> joined_;  // DrawImmediates' vertices
  std::vector<uint32_t> index_list_;
  uint32_t frame_skips_ = 0;
  bool constants_dirty_[2] = {true, true};
  // What ApplyStates set last: its inputs, floats by their bits. Setting
  // them again changes nothing in GL, yet its thirty-odd calls take the
  // drawing thread's time on most draws of a frame.
  struct AppliedStates {
    uint32_t render_states[kRenderStateCount] = {};
    GLuint program = 0;
    bool opaque = false;
    bool viewport_set = false;
    uint32_t viewport[6] = {};      // x, y, width, height and the depth range's bits
    uint32_t shape[2] = {};         // the viewport's size without one
    bool depth_bound = false;
    uint32_t clip_planes[6][4] = {};
    bool operator==(const AppliedStates&) const = default;
  } applied_;
  bool applied_valid_ = false;
  // Whether framebuffer_ holds the bound surfaces as BindTargets last
  // attached them (and whether that was complete): until a target binding
  // or a surface's texture changes, the next draw needs no attaching.
  bool targets_attached_ = false, targets_complete_ = false;

  // Kept stream conversions by their key: the declaration's elements and,
  // for each stream they read, its bytes' host address, size and stride.
  std::unordered_map<std::string, ConvertedVertices> converted_;
  uint64_t frame_count_ = 0;
  std::string key_;
  std::vector<uint32_t> order_, draw_indices_;

  // The picture RenderPipelined holds unread (`texture` 0: an empty one).
  // Reading it waits for the drawing, so it is read where the drawing
  // thread waits anyway (after a frame's or a carry's copies), before
  // anything writes or frees its texture (BeforeWriting), or else before
  // the next picture is held.
  struct HeldPicture {
    GLuint texture = 0;
    uint32_t width = 0, height = 0;
    Picture* into = nullptr;
    std::function<void(Picture&)> read;
    uint64_t frame_number = 0;
    uint32_t skipped = 0, copy_waits = 0;
  };
  std::optional<HeldPicture> held_;
  // `readable` false: the context is lost, and the picture read is empty.
  void ReadHeldPicture(bool readable = true);
  void BeforeWriting(GLuint texture) {
    if (held_ && held_->texture == texture && texture != 0) ReadHeldPicture();
  }
  void DeleteTexture(GLuint texture) {
    BeforeWriting(texture);
    glDeleteTextures(1, &texture);
  }

  bool profiling_ = false;
  std::vector<PassCost> costs_;
  // The query counting the open stretch's fragment shader runs (0 without
  // pipeline statistics queries) and whether it is counting.
  GLuint fragment_query_ = 0;
  bool counting_fragments_ = false;
  std::chrono::steady_clock::time_point stretch_wall_{};
  double stretch_cpu_ = 0;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

GlFrameRenderer::~GlFrameRenderer() {
  held_.reset();  // (going with the renderer, unread)
  CurrentContext current(*context_);
  if (!current) return;
  for (auto& [key, program] : programs_) {
    if (program.program) glDeleteProgram(program.program);
  }
  for (auto& [address, entry] : surfaces_) glDeleteTextures(1, &entry.texture);
  for (auto& [address, entry] : textures_) glDeleteTextures(1, &entry.texture);
  DropDeferred();
  glDeleteSamplers(kProgramSamplers, samplers_);
  glDeleteBuffers(2, constant_buffers_);
  glDeleteBuffers(1, &vertex_buffer_);
  glDeleteBuffers(1, &index_buffer_);
  for (auto& [key, entry] : converted_) glDeleteBuffers(1, &entry.buffer);
  glDeleteVertexArrays(1, &vertex_array_);
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteFramebuffers(1, &read_framebuffer_);
  glDeleteFramebuffers(1, &scale_framebuffer_);
  post_effect_.Release();
  if (fragment_query_) glDeleteQueries(1, &fragment_query_);
}

// The units whose samplers (s0 ..) a program uses, as GL lists its active
// uniforms: the program never reads a texture bound at another unit.
uint32_t ActiveSamplerUnits(GLuint program) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  uint32_t units = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[64] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), GLsizei(sizeof(name)), &length, &size, &type, name);
    for (int unit = 0; unit < kProgramSamplers; ++unit) {
      if (std::string_view(name, std::size_t(std::max<GLsizei>(length, 0))) == fmt::format("s{}", unit)) {
        units |= 1u << unit;
      }
    }
  }
  return units;
}

uint32_t ProgramKey(ShaderRole role, const ProgramVariant& variant) {
  return uint32_t(variant.unit_scale) << 16 | uint32_t(role) << 8 | uint32_t(variant.fuzzy_alpha) << 7 |
         (variant.alpha_function & 7) << 4 | (variant.bound_textures & 0xF);
}

bool GlFrameRenderer::CompileProgram(ShaderRole role, const ProgramVariant& variant, Program& program) {
  ForgetAppliedStates();  // it makes the new program current
  ShaderSource source;
  if (!SourcesOfRole(role, variant, source)) return false;
  std::string log;
  const GLuint vertex = CompileStage(GL_VERTEX_SHADER, source.vertex, log);
  const GLuint fragment = vertex ? CompileStage(GL_FRAGMENT_SHADER, source.fragment, log) : 0;
  if (!vertex || !fragment) {
    Log()->error("The program of shader role {} did not compile: {}", uint32_t(role), log);
    if (vertex) glDeleteShader(vertex);
    return false;
  }
  program.program = glCreateProgram();
  glAttachShader(program.program, vertex);
  glAttachShader(program.program, fragment);
  glLinkProgram(program.program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    Log()->error("The program of shader role {} did not link", uint32_t(role));
    glDeleteProgram(program.program);
    program.program = 0;
    return false;
  }
  const GLuint vertex_block = glGetUniformBlockIndex(program.program, "VertexConstants");
  const GLuint pixel_block = glGetUniformBlockIndex(program.program, "PixelConstants");
  if (vertex_block != GL_INVALID_INDEX) glUniformBlockBinding(program.program, vertex_block, kVertexConstantBinding);
  if (pixel_block != GL_INVALID_INDEX) glUniformBlockBinding(program.program, pixel_block, kPixelConstantBinding);
  program.pixel = glGetUniformLocation(program.program, "u_pixel");
  program.viewport = glGetUniformLocation(program.program, "u_viewport");
  program.clip_planes = glGetUniformLocation(program.program, "u_clip_planes");
  program.clip_enable = glGetUniformLocation(program.program, "u_clip_enable");
  program.alpha_reference = glGetUniformLocation(program.program, "u_alpha_reference");
  glUseProgram(program.program);
  for (int s = 0; s < kProgramSamplers; ++s) {
    const std::string name = "s" + std::to_string(s);
    glUniform1i(glGetUniformLocation(program.program, name.c_str()), s);
  }
  return true;
}

bool GlFrameRenderer::Initialize() {
  CurrentContext current(*context_);
  if (!current) return false;
  for (uint32_t r = 1; r < uint32_t(ShaderRole::kCount); ++r) {
    ShaderSource source;
    ProgramVariant first;
    first.fuzzy_alpha = settings_.fuzzy_alpha_test;
    if (!SourcesOfRole(ShaderRole(r), first, source)) continue;
    Program program;
    if (!CompileProgram(ShaderRole(r), first, program)) return false;
    programs_[ProgramKey(ShaderRole(r), first)] = program;
    role_compiles_[r] = true;
    role_sampled_units_[r] = ActiveSamplerUnits(program.program);
  }
  glGenFramebuffers(1, &framebuffer_);
  glGenFramebuffers(1, &read_framebuffer_);
  glGenFramebuffers(1, &scale_framebuffer_);
  // Scaled surfaces may reach past the game's largest edge, up to the
  // device's.
  GLint texture_edge = 0, viewport_edges[2] = {};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture_edge);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_edges);
  max_edge_ = std::max<uint32_t>(
      kMaxTextureEdge, uint32_t(std::max(0, std::min({texture_edge, viewport_edges[0], viewport_edges[1]}))));
  anisotropic_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  if (anisotropic_) {
    GLfloat most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    settings_.max_anisotropy = std::min(settings_.max_anisotropy, uint32_t(std::max(1.0f, most)));
  } else {
    if (settings_.max_anisotropy > 1) {
      Log()->warn("Texture detail: the device offers no anisotropic filtering; textures are filtered without it");
    }
    settings_.max_anisotropy = 1;
  }
  if (!post_effect_.Initialize(settings_.post_effect)) {
    Log()->error("Edge smoothing is off: its program could not be set up");
    settings_.post_effect = PostEffect::kNone;
  }
  glGenVertexArrays(1, &vertex_array_);
  glGenBuffers(1, &vertex_buffer_);
  glGenBuffers(1, &index_buffer_);
  glGenBuffers(2, constant_buffers_);
  for (GLuint buffer : constant_buffers_) {
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, kProgramConstantBytes, nullptr, GL_DYNAMIC_DRAW);
  }
  // They stay at their binding points: an upload gives a buffer new storage,
  // not a new name, and nothing else binds uniform buffers.
  glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantBinding, constant_buffers_[0]);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantBinding, constant_buffers_[1]);
  glGenSamplers(kProgramSamplers, samplers_);
  if (epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) glGenQueries(1, &fragment_query_);
  glBindVertexArray(vertex_array_);
  for (GLuint slot = 0; slot < kAttributeSlots; ++slot) glEnableVertexAttribArray(slot);
  PointAttributesAt(vertex_buffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    Log()->error("Setting up the OpenGL objects failed (error {:#x})", error);
    return false;
  }
  MeasureEdgeRule();
  return true;
}

void GlFrameRenderer::MeasureEdgeRule() {
  ForgetAppliedStates();
  edge_rule_ = {};
  Program program;
  ProgramVariant variant;
  if (!CompileProgram(ShaderRole::kFlatColour, variant, program)) return;
  constexpr GLsizei kEdge = 8;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kEdge, kEdge, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const GLfloat none[4] = {0, 0, 0, 0};
  glClearBufferfv(GL_COLOR, 0, none);
  glViewport(0, 0, kEdge, kEdge);
  glDepthRange(0.0, 1.0);
  glUseProgram(program.program);
  glUniform2f(program.pixel, 1.0f / kEdge, 1.0f / kEdge);
  glUniform4f(program.viewport, 0.0f, 0.0f, float(kEdge), float(kEdge));
  glUniform1i(program.clip_enable, 0);
  std::vector<float> registers(std::size_t{kProgramConstantRegisters} * 4, 0.0f);
  glBindBuffer(GL_UNIFORM_BUFFER, constant_buffers_[0]);
  glBufferData(GL_UNIFORM_BUFFER, kProgramConstantBytes, registers.data(), GL_STREAM_DRAW);
  std::fill_n(registers.begin(), 4, 1.0f);  // PS c0: white
  glBindBuffer(GL_UNIFORM_BUFFER, constant_buffers_[1]);
  glBufferData(GL_UNIFORM_BUFFER, kProgramConstantBytes, registers.data(), GL_STREAM_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantBinding, constant_buffers_[0]);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantBinding, constant_buffers_[1]);
  constants_dirty_[0] = constants_dirty_[1] = true;
  // The quad as the game draws a whole-target pass: -1 .. 1, depth 0.
  const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  std::vector<float> vertices(6 * std::size_t{kVertexFloats}, 0.0f);
  for (int v = 0; v < 6; ++v) {
    float* at = &vertices[std::size_t(v) * kVertexFloats];
    at[kPositionSlot * 4] = corners[v][0];
    at[kPositionSlot * 4 + 1] = corners[v][1];
    at[kPositionSlot * 4 + 3] = 1.0f;
    for (int c = 0; c < 4; ++c) at[kColourSlot * 4 + c] = 1.0f;
  }
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
  attributes_buffer_ = 0;
  PointAttributesAt(vertex_buffer_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  std::vector<uint8_t> texels(std::size_t{kEdge} * kEdge * 4);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  const auto drawn = [&](int x, int y) { return texels[(std::size_t(y) * kEdge + x) * 4] == 0xFF; };
  // Row 0 in memory is the target's top row; the quad covers every centre
  // off its left and top edges.
  bool inner = true, left = true, top = true;
  for (int y = 1; y < kEdge; ++y) {
    for (int x = 1; x < kEdge; ++x) inner = inner && drawn(x, y);
    left = left && drawn(0, y);
    top = top && drawn(y, 0);
  }
  if (inner && glGetError() == GL_NO_ERROR) edge_rule_ = {left && drawn(0, 0), top && drawn(0, 0)};
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteTextures(1, &texture);
  glDeleteProgram(program.program);
  targets_attached_ = false;
}

void GlFrameRenderer::Skip(SkipReason reason) {
  ++frame_skips_;
  bool& logged = skip_logged_[size_t(reason)];
  if (logged) return;
  logged = true;
  Log()->warn("Skipped {}; further ones are not logged", kSkipTexts[size_t(reason)]);
}

void GlFrameRenderer::ResetFrameState() {
  // A record starts from a new device's states with nothing bound: the
  // stand-in restates at each record's start whatever the device holds.
  FillDefaultRenderStates(render_states_);
  for (auto& sampler : sampler_states_) FillDefaultSamplerStates(sampler);
  for (auto& t : textures_bound_) t = {};
  for (auto& t : targets_) t = {};
  depth_target_ = {};
  elements_.clear();
  declaration_ = 0;
  shaders_[0] = shaders_[1] = {};
  std::memset(constants_, 0, sizeof(constants_));
  ChangeConstants(0);
  ChangeConstants(1);
  for (auto& s : streams_) s = {};
  indices_ = {};
  viewport_set_ = false;
  std::memset(clip_planes_, 0, sizeof(clip_planes_));
  constants_dirty_[0] = constants_dirty_[1] = true;
  targets_attached_ = false;
}

void GlFrameRenderer::DrawFrame(const FrameRecord& frame, GuestSnapshot& snapshot, const std::vector<bool>* made,
                                const std::vector<std::vector<TexelRect>>* scissors,
                                const std::vector<ResourceAccess>* accesses, bool settled) {
  // (A chain redone first is profiled with the frame.)
  if (profiling_ && !redoing_) costs_.clear();
  if (!settled) SettleDeferred(frame, snapshot);
  snapshot_ = &snapshot;
  // A whole frame's resolves hand surfaces over; a carry's commands (parts
  // of their frames) and a chain redone copy.
  handing_over_ = !made && !scissors;
  ResetFrameState();
  frame_skips_ = 0;
  frame_copy_waits_ = 0;
  ++frame_count_;
  ForgetAppliedStates();  // the context served others between frames
  // Conversions of streams no draw has read for a while go.
  std::erase_if(converted_, [&](auto& item) {
    if (frame_count_ - item.second.checked_frame <= kConvertedVerticesKeptFrames) return false;
    glDeleteBuffers(1, &item.second.buffer);
    return true;
  });
  if (profiling_) glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glBindVertexArray(vertex_array_);
  const std::vector<FrameCommand>& commands = frame.commands();
  carry_scissors_ = scissors;
  // A frame drawn unprofiled groups its copies (a profiled one times each
  // stretch on its own): a whole frame from its own scan, a carry's commands
  // from the carry's (without it, in their order).
  if (!profiling_ && ((!made && !scissors) || accesses)) {
    std::optional<AccessScanner> scanner;
    DepthExtents extents;
    std::unordered_set<uint32_t> changing;
    std::optional<CoverageInputs> inputs;
    std::optional<AccessScanner::PassKills> passes;
    if (!accesses) {
      const AccessScanner::HeldDepths held = HeldDepths();
      AccessScanner extent_scanner(nullptr);
      for (const FrameCommand& command : commands) extent_scanner.Extend(command, held, extents, nullptr);
      changing = ChangingTextures(frame);
      inputs = Coverage(frame, snapshot, changing);
      scanner.emplace(&extents, &*inputs);
      scanner->TakeDrawBounds(true);
      scanner->TakeReachOnly(true);
      scanner->TakeCoverAfterCopies(true);
      for (const SurfaceDebt& debt : debts_) scanner->TakeCopiedBefore(debt.surface);
      // A surface that owes may be overwritten whole by a pass of draws
      // (the scene's meshes and the backdrop that fills what they leave):
      // then it owes nothing from the pass's first write.
      if (!debts_.empty()) {
        passes = AccessScanner::FindPasses(&extents, *inputs);
        scanner->TakePassKills(&*passes);
      }
      covering_draws_.assign(commands.size(), false);
    }
    grouping_ = true;
    // (Assigned, not made, for each command: they keep their storage.)
    ResourceAccess scanned, next;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const FrameCommand& command = commands[i];
      if (scanner) scanned = scanner->Scan(command);
      if (made && !(*made)[i]) continue;
      const ResourceAccess& access = accesses ? (*accesses)[i] : scanned;
      const bool draw = std::holds_alternative<StreamDraw>(command) || std::holds_alternative<IndexedDraw>(command) ||
                        std::holds_alternative<ImmediateDraw>(command);
      // (A draw's kills in the frame's own scan: slot 0's surface, which it
      // covers.)
      if (draw && scanner && !access.kills.empty()) covering_draws_[i] = true;
      if (draw || std::holds_alternative<ClearTargets>(command) || std::holds_alternative<ResolveTarget>(command)) {
        // In a frame's own scan, immediate draws after this one, of its
        // list's kind, with nothing between them but commands that change
        // nothing, go with it: they touch what any of them touches (the
        // scanned access). A draw that covers its target goes on its own.
        std::size_t count = 1;
        const bool joins = scanner && std::holds_alternative<ImmediateDraw>(command) && !covering_draws_[i];
        for (std::size_t k = i + 1; joins && k < commands.size(); ++k) {
          if (JoinsImmediate(command, commands[k])) {
            for (std::size_t between = i + count; between < k; ++between) scanner->Scan(commands[between]);
            next = scanner->Scan(commands[k]);
            if (!next.kills.empty()) {
              // Scanned already: it follows the run on its own.
              covering_draws_[k] = true;
              Schedule(frame, i, scanned, count);
              i = k;
              std::swap(scanned, next);
              count = 1;
              break;
            }
            JoinAccess(scanned, next);
            count = k - i + 1;
          } else if (!ChangesNothing(frame, commands[k])) {
            break;
          }
        }
        Schedule(frame, i, access, count);
        i += count - 1;
        continue;
      }
      // A texture changed or freed: what waits reads it as it was.
      if (std::holds_alternative<ResourceChange>(command)) DrainWaiting(frame);
      Execute(frame, command);
    }
    DrainWaiting(frame);
    grouping_ = false;
  } else {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (!made || (*made)[i]) ExecuteAt(frame, i);
    }
  }
  carry_scissors_ = nullptr;
  UploadStaleTextures();
  handing_over_ = false;
  covering_draws_.clear();
  snapshot.TakeUnusedTexels(kept_texels_);
  snapshot_ = nullptr;
}

void GlFrameRenderer::ExecuteAt(const FrameRecord& frame, std::size_t index) {
  carry_boxes_ = carry_scissors_ && !(*carry_scissors_)[index].empty() ? &(*carry_scissors_)[index] : nullptr;
  Execute(frame, frame.commands()[index]);
  if (carry_boxes_) glDisable(GL_SCISSOR_TEST);
  carry_boxes_ = nullptr;
}

void GlFrameRenderer::Render(const FrameRecord& frame, const uint8_t* guest_base, Picture& picture) {
  own_snapshot_.Clear();
  Snapshot(frame, guest_base, own_snapshot_);
  Render(frame, own_snapshot_, picture);
}

void GlFrameRenderer::Render(const FrameRecord& frame, GuestSnapshot& snapshot, Picture& picture) {
  picture.frame_number = frame.frame_number();
  picture.skipped = 0;
  picture.copy_waits = 0;
  picture.read_ns = 0;
  CurrentContext current(*context_);
  ReadHeldPicture(bool(current));
  if (!current) {
    snapshot.TakeUnusedTexels(kept_texels_);
    picture.width = picture.height = 0;
    picture.rgba.clear();
    return;
  }
  DrawFrame(frame, snapshot);
  // The read is done when it returns: nothing is left to wait for.
  HoldPicture(frame, picture, nullptr);
  ReadHeldPicture();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (profiling_) EndStretch();
}

void GlFrameRenderer::RenderPipelined(const FrameRecord& frame, const uint8_t* guest_base, Picture& picture,
                                      std::function<void(Picture&)> read) {
  own_snapshot_.Clear();
  Snapshot(frame, guest_base, own_snapshot_);
  RenderPipelined(frame, own_snapshot_, picture, std::move(read));
}

void GlFrameRenderer::RenderPipelined(const FrameRecord& frame, GuestSnapshot& snapshot, Picture& picture,
                                      std::function<void(Picture&)> read) {
  CurrentContext current(*context_);
  if (!current) {
    snapshot.TakeUnusedTexels(kept_texels_);
    // Without a context every picture is empty, as Render's are.
    ReadHeldPicture(false);
    picture.frame_number = frame.frame_number();
    picture.skipped = 0;
    picture.copy_waits = 0;
    picture.read_ns = 0;
    picture.width = picture.height = 0;
    picture.rgba.clear();
    if (read) read(picture);
    return;
  }
  DrawFrame(frame, snapshot);
  // The picture held before, if nothing read it yet (this frame's picture
  // and its post effect may be drawn where it is).
  ReadHeldPicture();
  HoldPicture(frame, picture, std::move(read));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFlush();
  if (profiling_) EndStretch();
}

void GlFrameRenderer::ReadPipelined() {
  if (!held_) return;
  CurrentContext current(*context_);
  ReadHeldPicture(bool(current));
}

void GlFrameRenderer::ReadHeldPicture(bool readable) {
  if (!held_) return;
  HeldPicture held = std::move(*held_);
  held_.reset();
  Picture& picture = *held.into;
  picture.frame_number = held.frame_number;
  picture.skipped = held.skipped;
  picture.copy_waits = held.copy_waits;
  picture.scale_x = settings_.scale_x;
  picture.scale_y = settings_.scale_y;
  readable = readable && held.texture != 0;
  picture.width = readable ? held.width : 0;
  picture.height = readable ? held.height : 0;
  picture.rgba.resize(size_t{picture.width} * picture.height * 4);
  const auto read_start = std::chrono::steady_clock::now();
  if (!picture.rgba.empty()) {
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held.texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(picture.width), GLsizei(picture.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.rgba.data());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
  }
  picture.read_ns = uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - read_start).count());
  if (held.read) held.read(picture);
}

namespace {

// The threads that may take part in work done apart: the cores this process
// may run on, the calling thread's among them (at most kMostApart).
constexpr std::size_t kMostApart = 4;
std::size_t ThreadsApart() {
  static const std::size_t threads = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp<std::size_t>(std::size_t(std::max(cores, 1)), 1, kMostApart);
  }();
  return threads;
}

// Calls `work(0)` ... `work(count - 1)`, each once, on the calling thread and
// on up to ThreadsApart() - 1 threads of their own; back when all are done.
template <typename Work>
void RunApart(std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < std::min(count, ThreadsApart()); ++t) helpers.emplace_back(take);
  take();
  for (std::thread& helper : helpers) helper.join();
}

// Back from the last frame's last command: a drawing command is made when it
// writes what a later command (or frame) may read; then what it reads may be
// read, and what it kills is not read before it. `dead` and `dead_rects`:
// what no frame after these reads. With `considered`, only the commands it
// marks are looked at (the others are neither made nor read from).
// With each draw made that writes only within rectangles, the boxes of what
// a later command or frame may read of them (empty: all it reaches); into
// `left`, what commands not made would have written.
std::vector<std::vector<bool>> MadeFor(const std::vector<std::vector<ResourceAccess>>& frames,
                                       const std::vector<std::vector<bool>>* considered,
                                       std::unordered_set<ResourceKey> dead, DeadRects dead_rects,
                                       std::unordered_set<ResourceKey>& left,
                                       std::vector<std::vector<std::vector<TexelRect>>>& scissors) {
  std::vector<std::vector<bool>> made(frames.size());
  scissors.assign(frames.size(), {});
  for (std::size_t f = frames.size(); f-- > 0;) {
    const std::vector<ResourceAccess>& accesses = frames[f];
    made[f].assign(accesses.size(), true);
    scissors[f].assign(accesses.size(), {});
    for (std::size_t i = accesses.size(); i-- > 0;) {
      if (considered && !(*considered)[f][i]) {
        made[f][i] = false;
        continue;
      }
      const ResourceAccess& a = accesses[i];
      const bool rect_dead =
          !a.writes_rect || dead.count(a.rect_key) || RectIsDead(dead_rects, a.rect_key, a.rect);
      const bool parts_dead = std::all_of(a.rect_writes.begin(), a.rect_writes.end(), [&](const auto& w) {
        return dead.count(w.key) || RectIsDead(dead_rects, w.key, w.rect);
      });
      if (a.drawing && rect_dead && parts_dead &&
          std::all_of(a.writes.begin(), a.writes.end(), [&](ResourceKey k) { return dead.count(k); })) {
        made[f][i] = false;
        left.insert(a.writes.begin(), a.writes.end());
        if (a.writes_rect) left.insert(a.rect_key);
        for (const auto& w : a.rect_writes) left.insert(w.key);
        continue;
      }
      // What a draw writes in part is read later only in its live parts:
      // it is made within boxes around them, and (each pixel drawn from
      // what its targets hold at that pixel alone) reads its targets
      // there alone.
      LiveParts live;
      live.whole = true;
      if (a.drawing && !a.writes_rect && !a.rect_writes.empty() &&
          std::all_of(a.writes.begin(), a.writes.end(), [&](ResourceKey k) { return dead.count(k); })) {
        live = LivePartsOf(a.rect_writes, dead, dead_rects);
        if (!live.whole) scissors[f][i] = CarryBoxes(live.parts, a.rect_writes);
        if (!scissors[f][i].empty()) {
          for (const auto& w : a.rect_writes) left.insert(w.key);
        }
      }
      // (The rectangles of a key dead whole are dropped: they lie within
      // it, and would pile up frame after frame.)
      if (a.writes_rect && !dead.count(a.rect_key)) dead_rects[a.rect_key].push_back(a.rect);
      for (const ResourceKey k : a.kills) {
        dead.insert(k);
        dead_rects.erase(k);
      }
      for (const ResourceKey k : a.reads) {
        dead.erase(k);
        dead_rects.erase(k);
      }
      // A read of part of a texture or surface (a write in part within a
      // rectangle reads it there): the rest stays as dead as it was.
      const auto read_part = [&](const ResourceAccess::RectRead& read, const TexelRect& rect) {
        std::vector<TexelRect>& rects = dead_rects[read.key];
        if (dead.erase(read.key)) rects.assign(1, read.whole);
        SubtractRect(rects, rect);
      };
      for (const auto& read : a.rect_reads) read_part(read, read.rect);
      for (const auto& write : a.rect_writes) {
        if (live.whole) {
          read_part(write, write.rect);
        } else {
          for (const TexelRect& part : live.parts) read_part(write, part);
        }
      }
    }
  }
  return made;
}

}  // namespace

GlFrameRenderer::FollowingReads GlFrameRenderer::ScanFollowing(const FrameRecord& frame, const GuestSnapshot& snapshot,
                                                               const std::unordered_set<uint32_t>& changing,
                                                               const DepthExtents& extents,
                                                               const std::unordered_set<uint32_t>* stencil_writes) const {
  FollowingReads out;
  const CoverageInputs inputs = Coverage(frame, snapshot, changing);
  const AccessScanner::PassKills passes = AccessScanner::FindPasses(&extents, inputs);
  AccessScanner scanner(&extents, &inputs);
  scanner.TakePassKills(&passes);
  scanner.TakeStencilWrites(stencil_writes);
  for (const FrameCommand& command : frame.commands()) NoteFollowing(scanner.Scan(command), out);
  return out;
}

void GlFrameRenderer::NoteFollowing(const ResourceAccess& a, FollowingReads& out) {
  for (const ResourceKey k : a.reads) out.met.insert(k);
  for (const auto& read : a.rect_reads) out.read_rects[read.key].push_back(read.rect);
  for (const auto& write : a.rect_writes) out.read_rects[write.key].push_back(write.rect);
  for (const ResourceKey k : a.kills) {
    if (out.met.insert(k).second && !out.read_rects.count(k)) out.dead.insert(k);
  }
  if (a.writes_rect && !out.met.count(a.rect_key)) {
    // What it overwrites of what the frame has not read.
    std::vector<TexelRect> unread = {a.rect};
    if (const auto read = out.read_rects.find(a.rect_key); read != out.read_rects.end()) {
      for (const TexelRect& r : read->second) SubtractRect(unread, r);
    }
    std::vector<TexelRect>& rects = out.dead_rects[a.rect_key];
    rects.insert(rects.end(), unread.begin(), unread.end());
  }
}

GlFrameRenderer::CarryPlan GlFrameRenderer::PlanCarry(std::span<const DroppedFrame> dropped,
                                                      const DroppedFrame& next, bool bounded,
                                                      const CarryPlan* earlier) const {
  CarryPlan plan;
  // What the frames may reach of each depth surface. Beyond it a surface
  // keeps what it holds whichever of their commands are made, so a clear
  // over that reach overwrites all that the dropped frames wrote.
  const AccessScanner::HeldDepths held = HeldDepths();
  DepthExtents extents;
  std::unordered_set<uint32_t>& stencil_writes = plan.stencil_writes;  // by the dropped frames
  // Each frame's reach on its own (apart from the others'), then the most
  // of them.
  std::vector<DepthExtents> reaches(dropped.size() + 1);
  std::vector<std::unordered_set<uint32_t>> stencils(dropped.size());
  RunApart(reaches.size(), [&](std::size_t f) {
    AccessScanner scanner(nullptr);
    const bool is_next = f == dropped.size();
    for (const FrameCommand& command : (is_next ? next : dropped[f]).frame->commands()) {
      scanner.Extend(command, held, reaches[f], is_next ? nullptr : &stencils[f]);
    }
  });
  const auto widen = [&](const DepthExtents& reach) {
    for (const auto& [surface, extent] : reach) {
      auto& most = extents[surface];
      most.first = std::max(most.first, extent.first);
      most.second = std::max(most.second, extent.second);
    }
  };
  for (std::size_t f = 0; f < dropped.size(); ++f) {
    widen(reaches[f]);
    stencil_writes.insert(stencils[f].begin(), stencils[f].end());
  }
  const DepthExtents dropped_extents = extents;
  widen(reaches.back());
  std::unordered_set<uint32_t> changing = ChangingTextures(*next.frame);
  for (const DroppedFrame& d : dropped) {
    const std::unordered_set<uint32_t> more = ChangingTextures(*d.frame);
    changing.insert(more.begin(), more.end());
  }
  const auto coverage = [&](const DroppedFrame& d) { return Coverage(*d.frame, *d.snapshot, changing); };
  // What `next` overwrites whole before it reads it: nothing dropped needs
  // to have written it.
  if (earlier) plan.next_reads = earlier->next_reads;
  plan.accesses.resize(dropped.size());
  plan.pixels.resize(dropped.size());
  plan.passes.resize(dropped.size());
  const auto scan = [&](std::size_t f) {
    if (f == dropped.size()) {
      plan.next_reads = ScanFollowing(*next.frame, *next.snapshot, changing, extents, &stencil_writes);
      return;
    }
    const CoverageInputs inputs = coverage(dropped[f]);
    plan.passes[f] = earlier ? earlier->passes[f] : AccessScanner::FindPasses(&extents, inputs);
    AccessScanner scanner(&extents, &inputs);
    scanner.TakePassKills(&plan.passes[f]);
    scanner.TakeStencilWrites(&stencil_writes);
    scanner.TakeDrawBounds(bounded);
    const std::vector<FrameCommand>& commands = dropped[f].frame->commands();
    plan.accesses[f].reserve(commands.size());
    plan.pixels[f].reserve(commands.size());
    for (const FrameCommand& command : commands) {
      plan.accesses[f].push_back(scanner.Scan(command));
      plan.pixels[f].push_back(plan.accesses[f].back().drawing ? plan.accesses[f].back().pixels : 0);
    }
  };
  // Each frame's scans (and `next`'s) read only what is set above and the
  // renderer's entries, and write their own parts of the plan.
  RunApart(dropped.size() + (earlier ? 0 : 1), scan);
  const std::unordered_set<ResourceKey>& dead = plan.next_reads.dead;
  const std::unordered_set<ResourceKey>& met = plan.next_reads.met;
  const DeadRects& dead_rects = plan.next_reads.dead_rects;
  const DeadRects& read_rects = plan.next_reads.read_rects;
  // Taken as dead too: what the dropped frames write that `next` neither
  // reads nor writes. Only a frame not seen yet may read it; the commands
  // made for it alone are deferred.
  std::unordered_set<ResourceKey> untouched = dead;
  bool any_untouched = false;
  for (const std::vector<ResourceAccess>& accesses : plan.accesses) {
    for (const ResourceAccess& a : accesses) {
      const auto note = [&](ResourceKey k) {
        if (met.count(k) || read_rects.count(k) || dead_rects.count(k)) return;
        any_untouched = untouched.insert(k).second || any_untouched;
      };
      for (const ResourceKey k : a.writes) note(k);
      if (a.writes_rect) note(a.rect_key);
      for (const auto& w : a.rect_writes) note(w.key);
    }
  }
  for (const ResourceKey k : untouched) {
    if (!dead.count(k)) plan.untouched.insert(k);
  }
  // Textures copied into in part that `next` reads or overwrites in part
  // alone (a one-level 2D texture already at the render scale, which a
  // chain redone can copy aside and back): what `next` does not read of
  // them is dead for it as well.
  DeadRects parts_dead = dead_rects;
  for (const std::vector<ResourceAccess>& accesses : plan.accesses) {
    for (const ResourceAccess& a : accesses) {
      const ResourceKey k = a.rect_key;
      if (!a.writes_rect || k != TextureKey(uint32_t(k)) || met.count(k) || dead.count(k) || untouched.count(k) ||
          plan.untouched_parts.count(k)) {
        continue;
      }
      const auto found = textures_.find(uint32_t(k));
      if (found == textures_.end()) continue;
      const TextureEntry& entry = found->second;
      const GlTextureFormat* format = LookupGlTextureFormat(entry.description.format);
      if (entry.target != GL_TEXTURE_2D || entry.description.levels != 1 || entry.stale || !format ||
          format->format == 0 || entry.scale_x != settings_.scale_x || entry.scale_y != settings_.scale_y) {
        continue;
      }
      plan.untouched_parts.insert(k);
      std::vector<TexelRect> unread = {kAnySurfaceRect};
      if (const auto read = read_rects.find(k); read != read_rects.end()) {
        for (const TexelRect& r : read->second) SubtractRect(unread, r);
      }
      std::vector<TexelRect>& rects = parts_dead[k];
      rects.insert(rects.end(), unread.begin(), unread.end());
    }
  }
  // The commands made with every one made, with what waits left out, and
  // with the untouched parts' too: passes apart from each other.
  std::unordered_set<ResourceKey> every_left, deferred_left;
  std::vector<std::vector<bool>> made_now, made_parts;
  std::vector<std::vector<std::vector<TexelRect>>> parts_scissors;
  std::vector<int> passes = {0};
  if (any_untouched) passes.push_back(1);
  if (!plan.untouched_parts.empty()) passes.push_back(2);
  RunApart(passes.size(), [&](std::size_t p) {
    if (passes[p] == 0) {
      plan.made = MadeFor(plan.accesses, nullptr, dead, dead_rects, every_left, plan.scissors);
    } else if (passes[p] == 1) {
      made_now = MadeFor(plan.accesses, nullptr, untouched, dead_rects, deferred_left, plan.scissors_deferring);
    } else {
      made_parts = MadeFor(plan.accesses, nullptr, untouched, parts_dead, plan.left_parts, parts_scissors);
    }
  });
  plan.deferred.resize(dropped.size());
  for (std::size_t f = 0; f < dropped.size(); ++f) plan.deferred[f].assign(plan.made[f].size(), false);
  plan.left = std::move(every_left);
  plan.dropped_extents = dropped_extents;
  const auto defer = [&](const std::vector<std::vector<bool>>& made_so, std::vector<std::vector<bool>>& deferred) {
    bool any = false;
    deferred = plan.deferred;
    for (std::size_t f = 0; f < dropped.size(); ++f) {
      for (std::size_t i = 0; i < made_so[f].size(); ++i) {
        deferred[f][i] = plan.made[f][i] && !made_so[f][i];
        any = any || deferred[f][i];
      }
    }
    return any;
  };
  if (!plan.untouched_parts.empty() && !defer(made_parts, plan.deferred_parts)) plan.untouched_parts.clear();
  if (any_untouched && defer(made_now, plan.deferred)) plan.left_deferring = std::move(deferred_left);
  return plan;
}
std::unordered_set<uint32_t> GlFrameRenderer::ChangingTextures(const FrameRecord& frame) const {
  // The textures whose entry or opacity a command of the frame may change
  // before a later draw reads it: their opacity is not taken as known.
  std::unordered_set<uint32_t> changing;
  for (const FrameCommand& command : frame.commands()) {
    if (const auto* change = std::get_if<ResourceChange>(&command)) {
      changing.insert(change->resource);
    } else if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
      changing.insert(resolve->texture);
    } else if (const auto* texture = std::get_if<TextureBind>(&command)) {
      const auto found = textures_.find(texture->texture);
      if (texture->texture && (found == textures_.end() || !(found->second.description == texture->description))) {
        changing.insert(texture->texture);
      }
    }
  }
  return changing;
}

CoverageInputs GlFrameRenderer::Coverage(const FrameRecord& frame, const GuestSnapshot& snapshot,
                                         const std::unordered_set<uint32_t>& changing) const {
  return CoverageInputs{&frame,           &snapshot, role_compiles_.data(), role_sampled_units_.data(), settings_.scale_x,
                        settings_.scale_y, &textures_, &changing, settings_.fuzzy_alpha_test, edge_rule_};
}

AccessScanner::HeldDepths GlFrameRenderer::HeldDepths() const {
  AccessScanner::HeldDepths held;
  for (const auto& [address, entry] : surfaces_) {
    if (entry.depth) {
      held[address] = {entry.description, (entry.width + settings_.scale_x - 1) / settings_.scale_x,
                       (entry.height + settings_.scale_y - 1) / settings_.scale_y};
    }
  }
  return held;
}

namespace {

// The surface or texture a command binds, copies into, changes or frees (0
// for none): every resource its scan may find it reading or writing is one
// that a command of its frame names so.
uint32_t NamedResource(const FrameCommand& command) {
  if (const auto* texture = std::get_if<TextureBind>(&command)) return texture->texture;
  if (const auto* target = std::get_if<RenderTargetBind>(&command)) return target->surface;
  if (const auto* depth = std::get_if<DepthStencilBind>(&command)) return depth->surface;
  if (const auto* resolve = std::get_if<ResolveTarget>(&command)) return resolve->texture;
  if (const auto* change = std::get_if<ResourceChange>(&command)) return change->resource;
  return 0;
}

// What a command reads, and what it writes (a copy into part of a texture
// reads the rest, which it keeps).
void ReadsAndWrites(const ResourceAccess& a, std::vector<ResourceKey>& reads, std::vector<ResourceKey>& writes) {
  reads = a.reads;
  for (const auto& read : a.rect_reads) reads.push_back(read.key);
  writes = a.writes;
  for (const auto& write : a.rect_writes) {
    reads.push_back(write.key);
    writes.push_back(write.key);
  }
  if (a.writes_rect) {
    reads.push_back(a.rect_key);
    writes.push_back(a.rect_key);
  }
}

// The description each texture and surface the frame binds or copies into
// has there; into `two`, the keys of those it binds in two.
void NoteDescriptions(const FrameRecord& frame, std::unordered_map<uint32_t, TextureDescription>& textures,
                      std::unordered_map<uint32_t, SurfaceDescription>& surfaces, std::unordered_set<ResourceKey>& two) {
  const auto texture = [&](uint32_t address, const TextureDescription& d) {
    if (address != 0 && !(textures.try_emplace(address, d).first->second == d)) two.insert(TextureKey(address));
  };
  const auto surface = [&](uint32_t address, const SurfaceDescription& d) {
    if (address != 0 && !(surfaces.try_emplace(address, d).first->second == d)) two.insert(SurfaceKey(address));
  };
  for (const FrameCommand& command : frame.commands()) {
    if (const auto* bind = std::get_if<TextureBind>(&command)) {
      texture(bind->texture, bind->description);
    } else if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
      texture(resolve->texture, resolve->description);
    } else if (const auto* target = std::get_if<RenderTargetBind>(&command)) {
      surface(target->surface, target->description);
    } else if (const auto* depth = std::get_if<DepthStencilBind>(&command)) {
      surface(depth->surface, depth->description);
    }
  }
}

}  // namespace

bool GlFrameRenderer::MakeDeferredChain(std::span<const DroppedFrame> dropped, const CarryPlan& plan,
                                        DeferredChain& chain, bool every) const {
  // Forward through the commands the whole carry makes: what the deferred
  // ones read that they did not write themselves must still be as they
  // found it when they are redone (no command made after them changes it),
  // and what they write last is theirs to write when redone; what another
  // command wrote after them is drawn into a stand-in then.
  std::unordered_map<ResourceKey, bool> last_by_chain;
  std::unordered_set<ResourceKey> written;
  std::vector<ResourceKey> reads, writes;
  std::unordered_set<ResourceKey> two_descriptions;
  // With `every`: what the commands made now write, and what the deferred
  // ones write that no command made after them overwrites (whole, or within
  // the rectangles a copy overwrites).
  std::unordered_set<ResourceKey> written_now, deferred_whole;
  std::unordered_map<ResourceKey, std::vector<TexelRect>> deferred_rects;
  // Of the textures whose untouched parts wait: the rectangles the chain
  // writes (what it reads of them must lie there: the rest frames since
  // may overwrite), and of those the ones it writes last.
  const std::unordered_set<ResourceKey>& parts = plan.untouched_parts;
  DeadRects chain_written, owed;
  // False when a command reads or writes such a texture but by a copy into
  // part of it or a read of a part the chain wrote.
  const auto note_parts = [&](const ResourceAccess& a, bool in_chain) {
    for (const ResourceKey k : a.reads) {
      if (parts.count(k)) return false;
    }
    for (const auto& w : a.rect_writes) {
      if (parts.count(w.key)) return false;
    }
    for (const ResourceKey k : a.writes) {
      if (!parts.count(k)) continue;
      if (in_chain || std::find(a.kills.begin(), a.kills.end(), k) == a.kills.end()) return false;
      chain_written.erase(k);
      owed.erase(k);
    }
    for (const auto& r : a.rect_reads) {
      if (!parts.count(r.key)) continue;
      if (in_chain ? !RectIsDead(chain_written, r.key, r.rect) : RectMeetsAny(owed, r.key, r.rect)) return false;
    }
    if (a.writes_rect && parts.count(a.rect_key)) {
      if (in_chain) {
        chain_written[a.rect_key].push_back(a.rect);
        owed[a.rect_key].push_back(a.rect);
      } else {
        if (const auto found = chain_written.find(a.rect_key); found != chain_written.end()) SubtractRect(found->second, a.rect);
        if (const auto found = owed.find(a.rect_key); found != owed.end()) SubtractRect(found->second, a.rect);
      }
    }
    return true;
  };
  const auto without_parts = [&](std::vector<ResourceKey>& keys) {
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](ResourceKey k) { return parts.count(k) != 0; }), keys.end());
  };
  bool any = false, any_deferred = false;
  for (std::size_t f = 0; f < dropped.size(); ++f) {
    bool frame_deferred = false;
    for (std::size_t i = 0; i < plan.accesses[f].size(); ++i) {
      if (!plan.made[f][i]) continue;
      const bool in_chain = every ? plan.accesses[f][i].drawing : plan.deferred[f][i];
      ReadsAndWrites(plan.accesses[f][i], reads, writes);
      if (!parts.empty()) {
        if (every || !note_parts(plan.accesses[f][i], in_chain)) return false;
        without_parts(reads);
        without_parts(writes);
      }
      if (every && in_chain) {
        const ResourceAccess& a = plan.accesses[f][i];
        if (plan.deferred[f][i]) {
          deferred_whole.insert(a.writes.begin(), a.writes.end());
          if (a.writes_rect) deferred_rects[a.rect_key].push_back(a.rect);
          for (const auto& w : a.rect_writes) deferred_rects[w.key].push_back(w.rect);
        } else {
          written_now.insert(writes.begin(), writes.end());
          for (const ResourceKey k : a.kills) {
            deferred_whole.erase(k);
            deferred_rects.erase(k);
          }
          const auto found = a.writes_rect ? deferred_rects.find(a.rect_key) : deferred_rects.end();
          if (found != deferred_rects.end()) {
            SubtractRect(found->second, a.rect);
            if (found->second.empty()) deferred_rects.erase(found);
          }
        }
      }
      any_deferred = any_deferred || plan.deferred[f][i];
      if (in_chain) {
        for (const ResourceKey k : reads) {
          const auto last = last_by_chain.find(k);
          if (last == last_by_chain.end() || !last->second) chain.inputs.insert(k);
        }
      } else {
        for (const ResourceKey k : writes) {
          if (chain.inputs.count(k)) return false;
        }
      }
      for (const ResourceKey k : writes) last_by_chain[k] = in_chain;
      if (in_chain) written.insert(writes.begin(), writes.end());
      frame_deferred = frame_deferred || in_chain;
    }
    if (!frame_deferred) continue;
    any = true;
    NoteDescriptions(*dropped[f].frame, chain.texture_descriptions, chain.surface_descriptions, two_descriptions);
  }
  if (!any || !any_deferred) return false;
  // What the chain draws with is made anew when bound in another
  // description: bound in two, it cannot wait.
  for (const ResourceKey k : two_descriptions) {
    if (chain.inputs.count(k) || written.count(k) || owed.count(k)) return false;
  }
  for (auto& [k, rects] : owed) {
    if (!rects.empty()) chain.owed.emplace(k, std::move(rects));
  }
  if (every) {
    // What the deferred commands write, or what the carry writes that no
    // frame drawn next reads or writes, may differ from what the whole
    // carry would leave: the chain's to write. The rest the carry made as
    // the whole carry would for every later reader: drawn into stand-ins
    // when redone. What the chain reads that the carry writes is copied
    // first (of a depth surface, it cannot wait).
    for (const ResourceKey k : written) {
      const bool pending = deferred_whole.count(k) || deferred_rects.count(k) || plan.untouched.count(k);
      (pending ? chain.pending : chain.overwritten).insert(k);
      if (!chain.inputs.count(k) || !written_now.count(k)) continue;
      const auto surface = k == SurfaceKey(uint32_t(k)) ? surfaces_.find(uint32_t(k)) : surfaces_.end();
      // (One the next frame touches would be redone before it.)
      if ((pending && !plan.untouched.count(k)) || (surface != surfaces_.end() && surface->second.depth)) return false;
      chain.save_first.insert(k);
      if (pending) chain.restart.insert(k);
    }
    chain.extents = plan.dropped_extents;
    chain.stencil_writes = plan.stencil_writes;
    return true;
  }
  for (const ResourceKey k : written) {
    if (last_by_chain[k]) {
      chain.pending.insert(k);
    } else {
      if (chain.inputs.count(k)) return false;
      chain.overwritten.insert(k);
    }
  }
  chain.extents = plan.dropped_extents;
  chain.stencil_writes = plan.stencil_writes;
  return true;
}

void GlFrameRenderer::SettleDeferred(const FrameRecord& frame, const GuestSnapshot& snapshot) {
  if (!deferred_ || redoing_) return;
  DeferredChain& chain = *deferred_;
  // A frame that names nothing the chain keeps (binds, copies into, changes
  // or frees none of it) neither reads nor changes any of it: the chain
  // waits on as it is.
  std::unordered_set<uint32_t> kept_addresses;
  for (const ResourceKey k : chain.pending) kept_addresses.insert(uint32_t(k));
  for (const ResourceKey k : chain.inputs) kept_addresses.insert(uint32_t(k));
  for (const auto& [k, rects] : chain.owed) kept_addresses.insert(uint32_t(k));
  if (std::none_of(frame.commands().begin(), frame.commands().end(), [&](const FrameCommand& command) {
        return kept_addresses.count(NamedResource(command)) != 0;
      })) {
    return;
  }
  // The chain's redone commands, and what it sets aside, work on the own
  // contents of what it keeps: what those owe or hold is given back first,
  // when the frame redoes the chain or sets something aside (a frame that
  // does neither leaves the debts to its own commands).
  for (const ResourceKey k : chain.overwritten) kept_addresses.insert(uint32_t(k));
  // (Redone, the chain sets aside what frames since overwrote and what it
  // kept aside stands in for: such a surface keeps its debt, set aside with
  // it, RedoDeferred.)
  const auto pay_kept = [&](const std::unordered_set<uint32_t>& addresses, bool redone) {
    std::unordered_set<GLuint> textures;
    for (const auto& [address, entry] : textures_) {
      if (addresses.count(address)) textures.insert(entry.texture);
    }
    PayDebts(
        [&](const SurfaceDebt& debt) {
          return !(redone && chain.SetsAside(debt.surface)) && (addresses.count(debt.surface) || textures.count(debt.held));
        },
        false);
  };
  // Whether the frame may read what the chain writes (or write in part over
  // it), or change what it reads: then it is redone first. What the frame
  // overwrites whole of what it writes is drawn into a stand-in when redone.
  const AccessScanner::HeldDepths held = HeldDepths();
  DepthExtents extents = chain.extents;
  {
    AccessScanner scanner(nullptr);
    for (const FrameCommand& command : frame.commands()) scanner.Extend(command, held, extents, nullptr);
  }
  const std::unordered_set<uint32_t> changing = ChangingTextures(frame);
  const CoverageInputs inputs = Coverage(frame, snapshot, changing);
  const AccessScanner::PassKills passes = AccessScanner::FindPasses(&extents, inputs);
  AccessScanner scanner(&extents, &inputs);
  scanner.TakePassKills(&passes);
  scanner.TakeStencilWrites(&chain.stencil_writes);
  const auto kept = [&](ResourceKey k) { return chain.pending.count(k) || chain.inputs.count(k) || chain.owed.count(k); };
  std::vector<ResourceKey> reads, writes;
  // What the chain reads that the frame overwrites whole before it reads
  // it: kept for the chain, and the frame draws into a new one; a texture it
  // writes in part: a copy kept for the chain.
  std::unordered_set<ResourceKey> read_here, set_aside;
  bool redo = false;
  // What the frame reads and overwrites, as ScanFollowing finds it (the
  // same scan): what a redo before it need not make.
  FollowingReads following;
  const std::vector<FrameCommand>& commands = frame.commands();
  std::size_t scanned = 0;
  for (const FrameCommand& command : commands) {
    // Bound in another description, a texture or surface is made anew.
    const auto another = [&](const auto& descriptions, ResourceKey key, uint32_t address, const auto& description) {
      const auto found = descriptions.find(address);
      return kept(key) && found != descriptions.end() && !(found->second == description);
    };
    if (const auto* bind = std::get_if<TextureBind>(&command)) {
      redo = another(chain.texture_descriptions, TextureKey(bind->texture), bind->texture, bind->description);
    } else if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
      redo = another(chain.texture_descriptions, TextureKey(resolve->texture), resolve->texture, resolve->description);
    } else if (const auto* target = std::get_if<RenderTargetBind>(&command)) {
      redo = another(chain.surface_descriptions, SurfaceKey(target->surface), target->surface, target->description);
    } else if (const auto* depth = std::get_if<DepthStencilBind>(&command)) {
      redo = another(chain.surface_descriptions, SurfaceKey(depth->surface), depth->surface, depth->description);
    }
    const ResourceAccess& a = scanner.Scan(command);
    ++scanned;
    NoteFollowing(a, following);
    ReadsAndWrites(a, reads, writes);
    for (const ResourceKey k : reads) redo = redo || chain.pending.count(k);
    // Of a texture it owes in part: a read of it whole or where it owes, or
    // a draw into it there. (A copy into part of it overwrites what it
    // covers.)
    if (!chain.owed.empty()) {
      for (const ResourceKey k : a.reads) redo = redo || chain.owed.count(k);
      for (const auto& r : a.rect_reads) redo = redo || RectMeetsAny(chain.owed, r.key, r.rect);
      for (const auto& w : a.rect_writes) redo = redo || RectMeetsAny(chain.owed, w.key, w.rect);
      for (const ResourceKey k : a.writes) {
        const bool kill = std::find(a.kills.begin(), a.kills.end(), k) != a.kills.end();
        redo = redo || (chain.owed.count(k) && !kill);
      }
    }
    // Redone before the frame is drawn, the chain finds what it reads as it
    // is now: nothing of it is kept aside (what it writes stays).
    if (redo) break;
    for (const ResourceKey k : a.kills) {
      // (Texels kept for a texture would go with a new one.)
      if (chain.inputs.count(k) && !read_here.count(k) && !kept_texels_.count(uint32_t(k))) set_aside.insert(k);
    }
    for (const ResourceKey k : writes) {
      if (!chain.inputs.count(k) || set_aside.count(k)) continue;
      const auto found = k == TextureKey(uint32_t(k)) ? textures_.find(uint32_t(k)) : textures_.end();
      TextureEntry copy;
      if (found != textures_.end() && CopyTexture(found->second, copy)) {
        chain.saved_textures.emplace(uint32_t(k), copy);
        chain.inputs.erase(k);
      } else {
        redo = true;
      }
    }
    if (redo) break;
    read_here.insert(reads.begin(), reads.end());
    for (const ResourceKey k : a.kills) {
      if (chain.pending.erase(k)) chain.overwritten.insert(k);
      chain.owed.erase(k);
    }
    if (a.writes_rect) {
      if (const auto found = chain.owed.find(a.rect_key); found != chain.owed.end()) {
        SubtractRect(found->second, a.rect);
        if (found->second.empty()) chain.owed.erase(found);
      }
    }
  }
  if (redo) {
    // What the frame overwrites before it reads it the chain need not make.
    for (std::size_t i = scanned; i < commands.size(); ++i) NoteFollowing(scanner.Scan(commands[i]), following);
    // (What the chain kept aside stands in for those while it is redone.)
    for (const auto& [address, entry] : chain.saved_surfaces) kept_addresses.insert(address);
    for (const auto& [address, entry] : chain.saved_textures) kept_addresses.insert(address);
    pay_kept(kept_addresses, true);
    RedoDeferred(&following);
    return;
  }
  if (!set_aside.empty()) {
    std::unordered_set<uint32_t> addresses;
    for (const ResourceKey k : set_aside) addresses.insert(uint32_t(k));
    pay_kept(addresses, false);
  }
  FlushCopies();
  for (const ResourceKey k : set_aside) {
    const uint32_t address = uint32_t(k);
    chain.inputs.erase(k);
    if (k == SurfaceKey(address)) {
      if (const auto found = surfaces_.find(address); found != surfaces_.end()) {
        chain.saved_surfaces.emplace(address, found->second);
        surfaces_.erase(found);
      }
    } else if (const auto found = textures_.find(address); found != textures_.end()) {
      chain.saved_textures.emplace(address, found->second);
      textures_.erase(found);
    }
  }
  if (!set_aside.empty()) targets_attached_ = false;
  // Every result overwritten before anything read it: nothing is redone.
  if (chain.pending.empty() && chain.owed.empty()) DropDeferred();
}

GLuint GlFrameRenderer::CopyImage(GLuint from, GLenum internal, GLenum format, GLenum type, GLsizei width,
                                  GLsizei height) {
  FlushCopies();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  GLuint copy = 0;
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glGenTextures(1, &copy);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, type, nullptr);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  }
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return copy;
}

bool GlFrameRenderer::CopyTexture(const TextureEntry& from, TextureEntry& to) {
  const GlTextureFormat* format = LookupGlTextureFormat(from.description.format);
  if (from.target != GL_TEXTURE_2D || from.description.levels != 1 || !format || format->format == 0) return false;
  const GLuint copy = CopyImage(from.texture, format->internal_format, format->format, format->type,
                                GLsizei(GlLevelWidth(from, 0)), GLsizei(GlLevelHeight(from, 0)));
  if (copy == 0) return false;
  to = from;
  to.texture = copy;
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
  return true;
}

bool GlFrameRenderer::CopySurface(const SurfaceEntry& from, SurfaceEntry& to) {
  if (from.depth) return false;
  const GLuint copy = CopyImage(from.texture, ColourSurfaceFormat(from.description), GL_RGBA, GL_UNSIGNED_BYTE,
                                GLsizei(from.width), GLsizei(from.height));
  if (copy == 0) return false;
  to = from;
  to.texture = copy;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  targets_attached_ = false;
  return true;
}

bool GlFrameRenderer::SaveChainInputs(DeferredChain& chain) {
  // The copies are of surfaces' own contents: what the last frame drawn
  // owes is given back first.
  SettleDebts();
  for (const ResourceKey k : chain.save_first) {
    const uint32_t address = uint32_t(k);
    chain.inputs.erase(k);
    // One not made yet is made anew when redone, as on first use.
    bool copied = true;
    if (k == SurfaceKey(address)) {
      const auto found = surfaces_.find(address);
      SurfaceEntry copy;
      if (found != surfaces_.end() && (copied = CopySurface(found->second, copy))) {
        chain.saved_surfaces.emplace(address, copy);
      }
    } else {
      const auto found = textures_.find(address);
      TextureEntry copy;
      if (found != textures_.end() && (copied = CopyTexture(found->second, copy))) {
        chain.saved_textures.emplace(address, copy);
      }
    }
    if (!copied) {
      for (auto& [saved, entry] : chain.saved_surfaces) DeleteTexture(entry.texture);
      for (auto& [saved, entry] : chain.saved_textures) DeleteTexture(entry.texture);
      chain.saved_surfaces.clear();
      chain.saved_textures.clear();
      return false;
    }
  }
  return true;
}

void GlFrameRenderer::DropDeferred() {
  if (!deferred_) return;
  for (auto& [address, entry] : deferred_->saved_surfaces) DeleteTexture(entry.texture);
  for (auto& [address, entry] : deferred_->saved_textures) DeleteTexture(entry.texture);
  deferred_.reset();
}

void GlFrameRenderer::RedoDeferred(const FollowingReads* following) {
  DeferredChain chain = std::move(*deferred_);
  deferred_.reset();
  if (chain.every) every_paused_until_ = carries_ + kCarriesBeforeEveryRetry;
  // Of the chain's commands, those whose results a later frame may read:
  // what the frame drawn next overwrites before reading it, and what frames
  // since overwrote (drawn into stand-ins that go), no later frame reads.
  // Of a texture it owes in part, the rest no later frame reads of what it
  // writes (frames since wrote it, or the carry and its frames did).
  std::vector<std::vector<bool>> made = chain.redo;
  std::vector<std::vector<std::vector<TexelRect>>> scissors;
  std::unordered_set<ResourceKey> left;
  const bool limited = following || !chain.owed.empty();
  if (limited) {
    std::unordered_set<ResourceKey> dead = chain.overwritten;
    DeadRects dead_rects;
    if (following) {
      dead.insert(following->dead.begin(), following->dead.end());
      dead_rects = following->dead_rects;
    }
    for (const auto& [k, rects] : chain.owed) {
      std::vector<TexelRect> rest = {kAnySurfaceRect};
      for (const TexelRect& r : rects) SubtractRect(rest, r);
      std::vector<TexelRect>& into = dead_rects[k];
      into.insert(into.end(), rest.begin(), rest.end());
      left.insert(k);
    }
    made = MadeFor(chain.accesses, &chain.redo, std::move(dead), std::move(dead_rects), left, scissors);
  }
  FlushCopies();
  // A texture it owes in part is copied first: the copy takes what the chain
  // writes where it owes, and then stands for the texture.
  std::unordered_map<uint32_t, TextureEntry> owed_copies;
  for (const auto& [k, rects] : chain.owed) {
    const auto found = textures_.find(uint32_t(k));
    TextureEntry copy;
    if (found != textures_.end() && CopyTexture(found->second, copy)) owed_copies.emplace(uint32_t(k), copy);
  }
  // What later frames overwrote is set aside; the chain draws into new
  // surfaces and textures there (or into those kept for it), which go when
  // it is done.
  std::unordered_map<uint32_t, SurfaceEntry> surfaces;
  std::unordered_map<uint32_t, TextureEntry> textures;
  GuestSnapshot::KeptTexels texels;
  std::unordered_set<ResourceKey> swapped = chain.overwritten;
  for (const auto& [address, entry] : chain.saved_surfaces) swapped.insert(SurfaceKey(address));
  for (const auto& [address, entry] : chain.saved_textures) swapped.insert(TextureKey(address));
  for (const ResourceKey k : swapped) {
    const uint32_t address = uint32_t(k);
    if (k == SurfaceKey(address)) {
      if (const auto found = surfaces_.find(address); found != surfaces_.end()) {
        surfaces.emplace(address, found->second);
        surfaces_.erase(found);
      }
    } else {
      if (const auto found = textures_.find(address); found != textures_.end()) {
        textures.emplace(address, found->second);
        textures_.erase(found);
      }
      if (const auto found = kept_texels_.find(address); found != kept_texels_.end()) {
        texels.emplace(address, std::move(found->second));
        kept_texels_.erase(found);
      }
    }
  }
  // A surface set aside takes its debt with it (what is drawn at its address
  // meanwhile owes nothing).
  std::erase_if(debts_, [&](const SurfaceDebt& debt) {
    const auto found = surfaces.find(debt.surface);
    if (found == surfaces.end()) return false;
    aside_debts_.push_back({debt, found->second.texture, GLsizei(found->second.width), GLsizei(found->second.height)});
    return true;
  });
  surfaces_.merge(chain.saved_surfaces);
  textures_.merge(chain.saved_textures);
  redoing_ = true;
  for (std::size_t f = 0; f < chain.frames.size(); ++f) {
    DrawFrame(chain.frames[f], chain.snapshots[f], &made[f], limited ? &scissors[f] : nullptr, &chain.accesses[f]);
  }
  redoing_ = false;
  FlushCopies();
  for (auto& [address, copy] : owed_copies) {
    const auto found = textures_.find(address);
    if (found == textures_.end()) {
      DeleteTexture(copy.texture);
      continue;
    }
    TextureEntry& entry = found->second;
    const uint32_t width = GlLevelWidth(entry, 0), height = GlLevelHeight(entry, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry.texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, copy.texture);
    for (const TexelRect& r : chain.owed.at(TextureKey(address))) {
      const int64_t x0 = std::clamp<int64_t>(r[0] * entry.scale_x, 0, width);
      const int64_t y0 = std::clamp<int64_t>(r[1] * entry.scale_y, 0, height);
      const int64_t x1 = std::clamp<int64_t>(r[2] * entry.scale_x, 0, width);
      const int64_t y1 = std::clamp<int64_t>(r[3] * entry.scale_y, 0, height);
      if (x1 > x0 && y1 > y0) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x0), GLint(y0), GLint(x0), GLint(y0), GLsizei(x1 - x0),
                            GLsizei(y1 - y0));
      }
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    DeleteTexture(entry.texture);
    entry.texture = copy.texture;
  }
  for (const ResourceKey k : swapped) {
    const uint32_t address = uint32_t(k);
    // Redone from its copy, what the chain wrote for later frames is the
    // whole of it (no frame since has written it): the carry's goes.
    if (chain.restart.count(k) && chain.pending.count(k) && !chain.overwritten.count(k)) {
      if (k == SurfaceKey(address)) {
        // (What the chain wrote replaces what it owed.)
        std::erase_if(aside_debts_, [&](const AsideDebt& aside) { return aside.debt.surface == address; });
        if (const auto found = surfaces.find(address); found != surfaces.end()) DeleteTexture(found->second.texture);
      } else {
        if (const auto found = textures.find(address); found != textures.end()) {
          PayDebtsHeldBy(found->second.texture);
          DeleteTexture(found->second.texture);
        }
        kept_texels_.erase(address);
        if (auto found = texels.find(address); found != texels.end()) kept_texels_.emplace(address, std::move(found->second));
      }
      continue;
    }
    if (k == SurfaceKey(address)) {
      if (const auto found = surfaces_.find(address); found != surfaces_.end()) {
        DeleteTexture(found->second.texture);
        surfaces_.erase(found);
      }
      if (const auto found = surfaces.find(address); found != surfaces.end()) surfaces_.emplace(address, found->second);
    } else {
      if (const auto found = textures_.find(address); found != textures_.end()) {
        DeleteTexture(found->second.texture);
        textures_.erase(found);
      }
      if (const auto found = textures.find(address); found != textures.end()) textures_.emplace(address, found->second);
      kept_texels_.erase(address);
      if (auto found = texels.find(address); found != texels.end()) kept_texels_.emplace(address, std::move(found->second));
    }
  }
  // The surfaces back in their place owe again.
  for (const AsideDebt& aside : aside_debts_) {
    const auto found = surfaces_.find(aside.debt.surface);
    if (found != surfaces_.end() && found->second.texture == aside.texture) debts_.push_back(aside.debt);
  }
  aside_debts_.clear();
  ForgetOpacity(left);
  targets_attached_ = false;
}

void GlFrameRenderer::ForgetOpacity(const std::unordered_set<ResourceKey>& keys) {
  for (const ResourceKey k : keys) {
    const uint32_t address = uint32_t(k);
    if (k == SurfaceKey(address)) {
      if (const auto found = surfaces_.find(address); found != surfaces_.end()) found->second.opaque = false;
    } else if (const auto found = textures_.find(address); found != textures_.end()) {
      found->second.opaque = false;
    }
  }
}

double GlFrameRenderer::CarryDroppedFrames(std::span<const DroppedFrame> dropped, const DroppedFrame& next) {
  CurrentContext current(*context_);
  if (!current) {
    for (const DroppedFrame& d : dropped) d.snapshot->TakeUnusedTexels(kept_texels_);
    return 0;
  }
  // A draw writes only the pixels it may reach. When what waits cannot
  // wait alone, it waits with every command the carry makes (redone then
  // from what they read as the dropped frames found it); when neither can
  // wait, the plan that takes each draw to write anywhere is tried, whose
  // waiting commands were found to wait alone more often: it is taken when
  // it makes less, those that wait included (they are mostly redone soon),
  // than the first plan makes with nothing waiting.
  // A chain still waiting is settled against the first dropped frame
  // first (as drawing it would): one it overwrites goes.
  if (!dropped.empty()) SettleDeferred(*dropped.front().frame, *dropped.front().snapshot);
  // The commands of dropped frame `f` a plan makes now, and the pixels it
  // makes of them (a draw made within boxes costs its pixels there).
  const auto made_now = [](const CarryPlan& p, std::size_t f, bool deferring_now) {
    std::vector<bool> made = p.made[f];
    for (std::size_t i = 0; deferring_now && i < made.size(); ++i) made[i] = made[i] && !p.deferred[f][i];
    return made;
  };
  const auto made_pixels = [](const CarryPlan& p, std::size_t f, const std::vector<bool>& made,
                              const std::vector<std::vector<TexelRect>>& scissors) {
    uint64_t carried = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
      uint64_t boxed = 0;
      for (const TexelRect& r : scissors[i]) boxed += uint64_t((r[2] - r[0]) * (r[3] - r[1]));
      const uint64_t pixels = scissors[i].empty() ? p.pixels[f][i] : std::min(p.pixels[f][i], boxed);
      carried += made[i] ? pixels : 0;
    }
    return carried;
  };
  CarryPlan plan = PlanCarry(dropped, next, true);
  DeferredChain chain;
  bool deferring = false;
  // First with the parts of textures the next frame leaves waiting too.
  if (!plan.untouched_parts.empty()) {
    std::swap(plan.deferred, plan.deferred_parts);
    std::swap(plan.left_deferring, plan.left_parts);
    deferring = MakeDeferredChain(dropped, plan, chain, false);
    if (!deferring) {
      std::swap(plan.deferred, plan.deferred_parts);
      std::swap(plan.left_deferring, plan.left_parts);
      plan.untouched_parts.clear();
      chain = DeferredChain{};
    }
  }
  if (!deferring) deferring = MakeDeferredChain(dropped, plan, chain, false);
  bool every = false;
  ++carries_;
  if (!deferring && !deferred_ && carries_ > every_paused_until_) {
    chain = DeferredChain{};
    every = deferring = MakeDeferredChain(dropped, plan, chain, true) && SaveChainInputs(chain);
    chain.every = every;
  }
  if (!deferring && carries_ > unbounded_paused_until_ &&
      std::any_of(plan.deferred.begin(), plan.deferred.end(), [](const std::vector<bool>& d) {
        return std::find(d.begin(), d.end(), true) != d.end();
      })) {
    CarryPlan unbounded = PlanCarry(dropped, next, false, &plan);
    unbounded.untouched_parts.clear();  // (its waiting commands are those of whole textures)
    chain = DeferredChain{};
    uint64_t bounded_pixels = 0, unbounded_pixels = 0;
    for (std::size_t f = 0; f < dropped.size(); ++f) {
      bounded_pixels += made_pixels(plan, f, plan.made[f], plan.scissors[f]);
      unbounded_pixels += made_pixels(unbounded, f, unbounded.made[f], unbounded.scissors[f]);
    }
    if (unbounded_pixels < bounded_pixels && MakeDeferredChain(dropped, unbounded, chain, false)) {
      plan = std::move(unbounded);
      deferring = true;
      unbounded_misses_ = 0;
    } else if (++unbounded_misses_ >= kUnboundedMissesToPause) {
      unbounded_misses_ = 0;
      unbounded_paused_until_ = carries_ + kCarriesBeforeUnboundedRetry;
    }
  }
  // The picture held before is read once the plan is made (so that the end
  // of its drawing goes on while the carry plans), before the carry's
  // drawing: waiting for it is that frame's, not the carry's.
  ReadHeldPicture();
  // The cost: the draws', clears' and copies' pixels made, of all of theirs.
  uint64_t drawing = 0, carried = 0;
  for (std::size_t f = 0; f < dropped.size(); ++f) {
    const std::vector<bool> made = made_now(plan, f, deferring);
    const std::vector<std::vector<TexelRect>>& scissors = (every ? plan.scissors_deferring : plan.scissors)[f];
    // (The first was settled against before the plan, and nothing has
    // changed the chain since.)
    DrawFrame(*dropped[f].frame, *dropped[f].snapshot, &made, &scissors, &plan.accesses[f], f == 0);
    for (std::size_t i = 0; i < made.size(); ++i) drawing += plan.pixels[f][i];
    carried += made_pixels(plan, f, made, scissors);
  }
  if (deferring) {
    // One chain waits at a time: an older one still waiting is redone now
    // (what it needs is as it was until the next frame). A redone chain
    // works on surfaces' own contents: what the last frame drawn owes is
    // given back first, but for the surfaces it sets aside. (The carry's own
    // commands pay what they read.)
    if (deferred_) {
      const DeferredChain& older = *deferred_;
      const auto pay = [&](const SurfaceDebt& debt) { return !older.SetsAside(debt.surface); };
      if (profiling_ && std::any_of(debts_.begin(), debts_.end(), pay)) Stretch("copy back");
      PayDebts(pay, false);
      RedoDeferred(&plan.next_reads);
    }
    for (std::size_t f = 0; f < dropped.size(); ++f) {
      if (!every && std::find(plan.deferred[f].begin(), plan.deferred[f].end(), true) == plan.deferred[f].end()) {
        continue;
      }
      // Redone: the deferred commands (or every drawing command made), with
      // every command but the resource changes (made already) that sets what
      // they draw with.
      std::vector<bool> redo = plan.deferred[f];
      const std::vector<FrameCommand>& commands = dropped[f].frame->commands();
      for (std::size_t i = 0; i < commands.size(); ++i) {
        const bool drawing = plan.accesses[f][i].drawing;
        redo[i] = redo[i] || (every && drawing && plan.made[f][i]) ||
                  (!drawing && !std::holds_alternative<ResourceChange>(commands[i]));
      }
      chain.frames.push_back(*dropped[f].frame);
      std::swap(chain.snapshots.emplace_back(), *dropped[f].snapshot);
      chain.redo.push_back(std::move(redo));
      chain.accesses.push_back(std::move(plan.accesses[f]));
    }
    deferred_ = std::move(chain);
  }
  ForgetOpacity(deferring ? plan.left_deferring : plan.left);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return drawing == 0 ? 1.0 : double(carried) / double(drawing);
}

void GlFrameRenderer::Snapshot(const FrameRecord& frame, const uint8_t* guest_base, GuestSnapshot& snapshot) {
  // What DrawFrame reads of guest memory, or more: every buffer the frame
  // binds, and the texels of every texture a draw or a resolve may upload
  // (one not given before in its description, or whose contents changed).
  const auto give = [&](uint32_t texture, const TextureDescription& d) {
    given_textures_[texture] = d;
    if (!Drawable(d)) return;
    const uint64_t total = TextureDataSize(ShapeOf(d));
    if (d.data != 0 && d.data_size >= total && total <= UINT32_MAX) {
      snapshot.AddTexels(guest_base, texture, d.data, uint32_t(total));
    }
  };
  const auto need = [&](uint32_t texture, const TextureDescription& d) {
    const auto given = given_textures_.find(texture);
    if (given == given_textures_.end() || !(given->second == d)) give(texture, d);
  };
  BoundTexture bound[kSamplerCount] = {};
  std::vector<uint32_t> changed;  // uploaded again at their next use or the frame's end
  for (const FrameCommand& command : frame.commands()) {
    if (const auto* stream = std::get_if<StreamBind>(&command)) {
      if (stream->stream < kVertexStreams && stream->buffer) {
        snapshot.Add(guest_base, stream->description.data, stream->description.length);
      }
    } else if (const auto* index = std::get_if<IndexBind>(&command)) {
      if (index->buffer) snapshot.Add(guest_base, index->description.data, index->description.length);
    } else if (const auto* texture = std::get_if<TextureBind>(&command)) {
      if (texture->sampler < kSamplerCount) bound[texture->sampler] = {texture->texture, texture->description};
    } else if (std::holds_alternative<StreamDraw>(command) || std::holds_alternative<IndexedDraw>(command) ||
               std::holds_alternative<ImmediateDraw>(command)) {
      for (const BoundTexture& b : std::span(bound, kProgramSamplers)) {
        if (b.address) need(b.address, b.description);
      }
    } else if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
      if (resolve->texture != 0) need(resolve->texture, resolve->description);
    } else if (const auto* change = std::get_if<ResourceChange>(&command)) {
      if (change->freed) {
        given_textures_.erase(change->resource);
      } else if (given_textures_.count(change->resource)) {
        changed.push_back(change->resource);
      }
    }
  }
  // Guest memory holds still while the frame is handed over: one copy of a
  // changed texture's texels serves its uploads in the frame and at its end.
  for (const uint32_t texture : changed) {
    const auto given = given_textures_.find(texture);
    if (given != given_textures_.end()) give(texture, given->second);
  }
}

void GlFrameRenderer::SetProfiling(bool on) {
  profiling_ = on;
  costs_.clear();
}

void GlFrameRenderer::EndStretch() {
  if (costs_.empty()) return;
  if (counting_fragments_) {
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    counting_fragments_ = false;
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(fragment_query_, GL_QUERY_RESULT, &fragments);
    costs_.back().fragments += fragments;
  }
  glFinish();
  const auto now = std::chrono::steady_clock::now();
  const double cpu = ProcessCpuSeconds();
  costs_.back().wall_seconds += std::chrono::duration<double>(now - stretch_wall_).count();
  costs_.back().cpu_seconds += cpu - stretch_cpu_;
}

void GlFrameRenderer::Stretch(std::string name) {
  if (!costs_.empty() && costs_.back().name == name) {
    ++costs_.back().commands;
    return;
  }
  EndStretch();
  costs_.push_back({std::move(name), 1, 0, 0, 0});
  if (fragment_query_) {
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, fragment_query_);
    counting_fragments_ = true;
  }
  stretch_wall_ = std::chrono::steady_clock::now();
  stretch_cpu_ = ProcessCpuSeconds();
}

std::string GlFrameRenderer::TargetName() const {
  const BoundSurface& target = targets_[0].surface ? targets_[0] : depth_target_;
  return fmt::format("{:08X} {}x{}", target.surface, target.description.width, target.description.height);
}

std::string GlFrameRenderer::DrawStretchName() const {
  const uint32_t role = shaders_[1].description.word_count >= 2 ? shaders_[1].description.words[1] : 0;
  return fmt::format("{} {}", TargetName(), role < std::size(kRoleNames) ? kRoleNames[role] : "unknown role");
}

void GlFrameRenderer::Execute(const FrameRecord& frame, const FrameCommand& command) {
  if (const auto* set = std::get_if<RenderStateSet>(&command)) {
    if (set->state < kRenderStateCount) render_states_[set->state] = set->value;
  } else if (const auto* sampler = std::get_if<SamplerStateSet>(&command)) {
    if (sampler->sampler < kSamplerCount && sampler->state < kSamplerStateCount) {
      sampler_states_[sampler->sampler][sampler->state] = sampler->value;
    }
  } else if (const auto* texture = std::get_if<TextureBind>(&command)) {
    if (texture->sampler < kSamplerCount) textures_bound_[texture->sampler] = {texture->texture, texture->description};
  } else if (const auto* target = std::get_if<RenderTargetBind>(&command)) {
    if (target->slot < kTargetSlots) {
      targets_[target->slot] = {target->surface, target->description};
      targets_attached_ = false;
    }
  } else if (const auto* depth = std::get_if<DepthStencilBind>(&command)) {
    depth_target_ = {depth->surface, depth->description};
    targets_attached_ = false;
  } else if (const auto* declaration = std::get_if<DeclarationBind>(&command)) {
    declaration_ = declaration->declaration;
    elements_.clear();
    const auto bytes = frame.Data(declaration->elements);
    const uint64_t wanted = uint64_t{declaration->element_count} * sizeof(VertexElementDescription);
    if (bytes.size() >= wanted) {
      elements_.resize(declaration->element_count);
      // An empty declaration copies nothing (its data pointer may be null).
      if (wanted != 0) std::memcpy(elements_.data(), bytes.data(), wanted);
    } else if (declaration_ != 0) {
      declaration_ = 0;
      Skip(SkipReason::kPastBuffer);
    }
  } else if (const auto* shader = std::get_if<ShaderBind>(&command)) {
    shaders_[shader->stage == ShaderStage::kPixel ? 1 : 0] = *shader;
  } else if (const auto* upload = std::get_if<ConstantUpload>(&command)) {
    const auto bytes = frame.Data(upload->values);
    const uint64_t end = uint64_t{upload->first_register} + upload->count;
    if (upload->count != 0 && end <= kConstantRegisters && bytes.size() >= uint64_t{upload->count} * 16) {
      const int stage = upload->stage == ShaderStage::kPixel ? 1 : 0;
      std::memcpy(constants_[stage][upload->first_register], bytes.data(), size_t(upload->count) * 16);
      ChangeConstants(stage);
    }
  } else if (const auto* stream = std::get_if<StreamBind>(&command)) {
    if (stream->stream < kVertexStreams) {
      std::span<const uint8_t> bytes =
          stream->buffer ? snapshot_->Use(stream->description.data, stream->description.length) : std::span<const uint8_t>();
      bytes = stream->offset <= bytes.size() ? bytes.subspan(stream->offset) : std::span<const uint8_t>();
      streams_[stream->stream] = {bytes, stream->stride};
      stream_addresses_[stream->stream] = stream->description.data + stream->offset;
    }
  } else if (const auto* index = std::get_if<IndexBind>(&command)) {
    indices_ = index->buffer ? snapshot_->Use(index->description.data, index->description.length)
                             : std::span<const uint8_t>();
  } else if (const auto* viewport = std::get_if<ViewportSet>(&command)) {
    viewport_ = *viewport;
    viewport_set_ = true;
  } else if (const auto* plane = std::get_if<ClipPlaneSet>(&command)) {
    if (plane->index < 6) std::memcpy(clip_planes_[plane->index], plane->plane, sizeof(plane->plane));
  } else if (const auto* draw = std::get_if<StreamDraw>(&command)) {
    if (profiling_) Stretch(DrawStretchName());
    FlushCopiesMet();
    const bool covering = PayDrawnTargetDebts(frame, command);
    DrawInput input;
    input.first_vertex = draw->start;
    input.count = draw->count;
    input.streams = streams_;
    Draw(frame, draw->primitive, input);
    if (covering) ForgiveCoveredDebt();
  } else if (const auto* draw = std::get_if<IndexedDraw>(&command)) {
    if (profiling_) Stretch(DrawStretchName());
    FlushCopiesMet();
    const bool covering = PayDrawnTargetDebts(frame, command);
    if (!ReadIndices(indices_, draw->start_index, draw->index_count, draw->base_vertex, index_list_) ||
        index_list_.empty()) {
      if (draw->index_count != 0) Skip(SkipReason::kPastBuffer);
      return;
    }
    DrawInput input;
    input.indices = index_list_;
    input.count = draw->index_count;
    input.streams = streams_;
    Draw(frame, draw->primitive, input);
    if (covering) ForgiveCoveredDebt();
  } else if (const auto* draw = std::get_if<ImmediateDraw>(&command)) {
    if (profiling_) Stretch(DrawStretchName());
    FlushCopiesMet();
    const bool covering = PayDrawnTargetDebts(frame, command);
    const auto bytes = frame.Data(draw->vertices);
    if (!frame.HoldsRange(draw->vertices)) {
      Skip(SkipReason::kPastBuffer);
      return;
    }
    // The vertices stand in for stream 0.
    StreamSource immediate[kVertexStreams] = {};
    immediate[0] = {bytes, draw->stride};
    DrawInput input;
    input.count = draw->count;
    input.streams = immediate;
    Draw(frame, draw->primitive, input);
    if (covering) ForgiveCoveredDebt();
  } else if (const auto* clear = std::get_if<ClearTargets>(&command)) {
    if (profiling_) Stretch(TargetName() + " clear");
    FlushCopiesMet();
    Clear(frame, *clear);
  } else if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
    if (profiling_) {
      const TextureDescription& d = resolve->description;
      Stretch(fmt::format("{} copy into {:08X} {}x{}{}", TargetName(), resolve->texture, d.width, d.height,
                          d.type == kTextureTypeCube ? " (cube face)" : ""));
    }
    Resolve(*resolve);
  } else if (const auto* change = std::get_if<ResourceChange>(&command)) {
    Forget(change->resource, change->freed);
  }
  // Control packets change nothing that is drawn.
}

GLuint GlFrameRenderer::SurfaceTexture(uint32_t surface, const SurfaceDescription& description, bool depth,
                                      uint32_t least_width, uint32_t least_height) {
  if (!depth) least_width = least_height = 0;
  auto found = surfaces_.find(surface);
  if (found != surfaces_.end()) {
    const SurfaceEntry& e = found->second;
    if (e.description == description && e.depth == depth && e.width >= least_width && e.height >= least_height) {
      return e.texture;
    }
    if (e.description == description && e.depth == depth) {
      least_width = std::max(least_width, e.width);
      least_height = std::max(least_height, e.height);
    }
    FlushCopiesOf(found->second.texture);
    ForgiveDebtOf(surface);  // made anew, black
    DeleteTexture(found->second.texture);
    surfaces_.erase(found);
    targets_attached_ = false;
  }
  if (description.width == 0 || description.height == 0 || description.width > kMaxTextureEdge ||
      description.height > kMaxTextureEdge) {
    Skip(SkipReason::kUnknownFormat);
    return 0;
  }
  // Drawn at the render scale.
  const uint32_t width = std::min(std::max(description.width * settings_.scale_x, least_width), max_edge_);
  const uint32_t height = std::min(std::max(description.height * settings_.scale_y, least_height), max_edge_);
  GLenum internal = ColourSurfaceFormat(description), format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  if (depth) {
    internal = GL_DEPTH24_STENCIL8;
    format = GL_DEPTH_STENCIL;
    type = GL_UNSIGNED_INT_24_8;
  }
  SurfaceEntry entry{description, 0, depth, width, height};
  glGenTextures(1, &entry.texture);
  targets_attached_ = false;
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), GLsizei(width), GLsizei(height), 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A new surface starts black (and at depth 0), as render memory does after
  // start-up here.
  glBindFramebuffer(GL_FRAMEBUFFER, read_framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         entry.texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    ForgetAppliedStates();
    glDisable(GL_SCISSOR_TEST);
    if (depth) {
      glDepthMask(GL_TRUE);
      glStencilMask(0xFF);
      glClearBufferfi(GL_DEPTH_STENCIL, 0, 0.0f, 0);
    } else {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      const float black[4] = {0, 0, 0, 0};
      glClearBufferfv(GL_COLOR, 0, black);
    }
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0,
                         0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  surfaces_[surface] = entry;
  return entry.texture;
}

// Attaches the bound surfaces; false when slot 0 and the depth surface are
// both empty or the framebuffer is not complete.
bool GlFrameRenderer::BindTargets() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (targets_attached_) {
    if (!targets_complete_) Skip(SkipReason::kNoTarget);
    return targets_complete_;
  }
  GLenum buffers[kTargetSlots];
  bool any = false;
  uint32_t width = 0, height = 0;
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    GLuint texture = targets_[slot].surface ? SurfaceTexture(targets_[slot].surface, targets_[slot].description, false)
                                            : 0;
    BeforeWriting(texture);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D, texture, 0);
    buffers[slot] = texture ? GL_COLOR_ATTACHMENT0 + slot : GL_NONE;
    any = any || texture != 0;
    if (texture) {
      width = std::max(width, targets_[slot].description.width * settings_.scale_x);
      height = std::max(height, targets_[slot].description.height * settings_.scale_y);
    }
  }
  // The device draws the whole colour target whatever the depth surface's
  // size (its render memory goes on beyond the surface); GL draws only where
  // every attachment reaches, so the depth texture covers the colour targets.
  const GLuint depth = depth_target_.surface
                           ? SurfaceTexture(depth_target_.surface, depth_target_.description, true, width, height)
                           : 0;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
  glDrawBuffers(kTargetSlots, buffers);
  targets_complete_ = (any || depth) && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Making the surfaces above may have reset the flag: they are attached now.
  targets_attached_ = true;
  if (!targets_complete_) Skip(SkipReason::kNoTarget);
  return targets_complete_;
}

uint32_t GlFrameRenderer::WhollyClearedSlots(const ClearTargets& clear) {
  // GL clears only where every attachment reaches: a whole clear covers a
  // surface when no other attachment is smaller.
  if (clear.rect_count != 0) return 0;
  uint32_t width = kMaxTextureEdge, height = kMaxTextureEdge;
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    if (const SurfaceEntry* entry = TargetEntry(slot)) {
      width = std::min(width, entry->width);
      height = std::min(height, entry->height);
    }
  }
  if (const auto depth = surfaces_.find(depth_target_.surface); depth_target_.surface && depth != surfaces_.end()) {
    width = std::min(width, depth->second.width);
    height = std::min(height, depth->second.height);
  }
  uint32_t slots = 0;
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    const SurfaceEntry* entry = TargetEntry(slot);
    if (entry && (clear.flags & (1u << slot)) && entry->width <= width && entry->height <= height) slots |= 1u << slot;
  }
  return slots;
}

void GlFrameRenderer::NoteClearedAlpha(const ClearTargets& clear) {
  const uint32_t wholly = WhollyClearedSlots(clear);
  const bool opaque_colour = (clear.colour >> 24) == 0xFF;
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    SurfaceEntry* entry = TargetEntry(slot);
    if (!entry || !(clear.flags & (1u << slot))) continue;
    const bool whole = wholly & (1u << slot);
    entry->opaque = opaque_colour && ColourSurfaceFormat(entry->description) == GL_RGBA8 && (whole || entry->opaque);
  }
}

void GlFrameRenderer::Clear(const FrameRecord& frame, const ClearTargets& clear) {
  if (!BindTargets()) return;
  const auto rect_bytes = frame.Data(clear.rects);
  if (rect_bytes.size() < uint64_t{clear.rect_count} * 16) {
    Skip(SkipReason::kPastBuffer);
    return;
  }
  float colour[4];
  ColourOf(clear.colour, colour);
  // A surface cleared whole owes nothing; one cleared in part keeps the
  // rest of what it owes.
  const uint32_t wholly = WhollyClearedSlots(clear);
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    if (!(clear.flags & (1u << slot)) || !targets_[slot].surface) continue;
    if (wholly & (1u << slot)) {
      ForgiveDebtOf(targets_[slot].surface);
    } else {
      PayDebtOf(targets_[slot].surface);
    }
  }
  NoteClearedAlpha(clear);
  auto clear_once = [&] {
    for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
      if ((clear.flags & (1u << slot)) && targets_[slot].surface) glClearBufferfv(GL_COLOR, GLint(slot), colour);
    }
    const bool depth = clear.flags & 0x10, stencil = clear.flags & 0x20;
    if (depth_target_.surface && (depth || stencil)) {
      if (depth && stencil) {
        glClearBufferfi(GL_DEPTH_STENCIL, 0, clear.depth, GLint(clear.stencil & 0xFF));
      } else if (depth) {
        glClearBufferfv(GL_DEPTH, 0, &clear.depth);
      } else {
        const GLint value = GLint(clear.stencil & 0xFF);
        glClearBufferiv(GL_STENCIL, 0, &value);
      }
    }
  };
  // Clears write whole pixels whatever the write masks say.
  ForgetAppliedStates();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  if (clear.rect_count == 0) {
    glDisable(GL_SCISSOR_TEST);
    clear_once();
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  for (uint32_t i = 0; i < clear.rect_count; ++i) {
    int32_t r[4];
    std::memcpy(r, rect_bytes.data() + 16 * size_t{i}, sizeof(r));
    // Rows count from the top in every target (see the vertex epilogue).
    const int64_t x1 = std::max<int64_t>(0, r[0]), y1 = std::max<int64_t>(0, r[1]);
    const int64_t x2 = std::min<int64_t>(kMaxTextureEdge, r[2]), y2 = std::min<int64_t>(kMaxTextureEdge, r[3]);
    if (x2 <= x1 || y2 <= y1) continue;
    const int64_t sx = settings_.scale_x, sy = settings_.scale_y;
    glScissor(GLint(x1 * sx), GLint(y1 * sy), GLsizei((x2 - x1) * sx), GLsizei((y2 - y1) * sy));
    clear_once();
  }
  glDisable(GL_SCISSOR_TEST);
}

ShaderRole GlFrameRenderer::RoleForDraw() {
  const ShaderBind& vertex = shaders_[0];
  const ShaderBind& pixel = shaders_[1];
  if (vertex.shader == 0 || pixel.shader == 0) {
    Skip(SkipReason::kNoShader);
    return ShaderRole::kNone;
  }
  auto role_of = [](const ShaderBind& bind, uint32_t stage, ShaderRole& role, uint32_t& program) {
    const ShaderDescription& d = bind.description;
    if (d.word_count < 2 || (d.words[0] & kShaderMicrocodeTagMask) != kShaderMicrocodeTag ||
        ((d.words[0] >> 8) & 0xFF) != stage) {
      return false;
    }
    program = d.words[0] & 0xFF;
    role = ShaderRole(d.words[1]);
    return true;
  };
  ShaderRole vertex_role{}, pixel_role{};
  uint32_t vertex_program = 0, pixel_program = 0;
  if (!role_of(vertex, kVertexShaderStage, vertex_role, vertex_program) ||
      !role_of(pixel, kPixelShaderStage, pixel_role, pixel_program)) {
    Skip(SkipReason::kNoRole);
    return ShaderRole::kNone;
  }
  if (vertex_role != pixel_role) {
    Skip(SkipReason::kPairMismatch);
    return ShaderRole::kNone;
  }
  if (uint32_t(vertex_role) >= uint32_t(ShaderRole::kCount) || !role_compiles_[uint32_t(vertex_role)]) {
    Skip(SkipReason::kUnknownRole);
    return ShaderRole::kNone;
  }
  return vertex_role;
}

bool GlFrameRenderer::ClearSourceChangesNothing() const {
  const uint32_t* rs = render_states_;
  if (!rs[kAlphaBlendState] || !BlendKeepsTargetUnderClearSource(rs)) return false;
  if (targets_[0].surface == 0 || ColourSurfaceFormat(targets_[0].description) != GL_RGBA8) return false;
  for (uint32_t slot = 1; slot < kTargetSlots; ++slot) {
    if (targets_[slot].surface) return false;
  }
  // (GL writes depth only where it tests it.)
  const bool depth_bound = depth_target_.surface != 0;
  return !(depth_bound && rs[kDepthTestState] && rs[kDepthWriteState]) && !(depth_bound && rs[kStencilEnableState]);
}

uint32_t GlFrameRenderer::AlphaFunctionFor(bool opaque, bool zero_alpha) const {
  const uint32_t* rs = render_states_;
  const uint32_t alpha_function = rs[kAlphaTestState] ? rs[kAlphaFunctionState] & 7 : kCompareAlways;
  if (alpha_function == kCompareAlways || !(opaque || zero_alpha)) return alpha_function;
  // Every fragment's alpha is 255 (or 0): the test passes all or none.
  const bool passes = AlphaTestPasses(alpha_function, opaque ? 255.0f : 0.0f, rs[kAlphaReferenceState] & 0xFF,
                                      settings_.fuzzy_alpha_test);
  return passes ? kCompareAlways : kCompareNever;
}

const GlFrameRenderer::Program* GlFrameRenderer::ProgramFor(ShaderRole role, uint32_t bound_textures,
                                                            uint32_t alpha_function, bool unit_scale) {
  const ProgramVariant variant{alpha_function, bound_textures, settings_.fuzzy_alpha_test, unit_scale};
  const uint32_t key = ProgramKey(role, variant);
  if (auto found = programs_.find(key); found != programs_.end()) {
    return found->second.program != 0 ? &found->second : nullptr;
  }
  Program& program = programs_[key];  // one that does not compile stays 0 and is not tried again
  return CompileProgram(role, variant, program) ? &program : nullptr;
}

const GlFrameRenderer::Program* GlFrameRenderer::PrepareDraw(ShaderRole role, ColourAlphas colours) {
  uint32_t opaque_textures = 0, finite_textures = 0;
  const uint32_t bound = BindTextures(opaque_textures, finite_textures);
  const bool opaque = DrawsOpaque(role, bound, opaque_textures, colours.opaque);
  const bool blends_as_nothing = ClearSourceChangesNothing();
  const bool zero_alpha =
      !opaque && (render_states_[kAlphaTestState] || blends_as_nothing) &&
      WritesZeroAlpha(role, {bound, opaque_textures, colours.opaque, constants_[0], constants_[1], finite_textures,
                             colours.finite});
  const uint32_t alpha_function = AlphaFunctionFor(opaque, zero_alpha);
  // Every fragment would be discarded, or would blend into the target as
  // nothing: the draw changes nothing.
  if (alpha_function == kCompareNever || (zero_alpha && blends_as_nothing)) return nullptr;
  const Program* program =
      ProgramFor(role, bound, alpha_function, ScalesTexelsByOne(role, constants_[1], finite_textures));
  if (!program) return nullptr;
  ApplyStates(*program, opaque);
  NoteDrawnAlpha(opaque);
  // Of a carried draw, only what later commands or frames read (DrawInBoxes).
  if (carry_boxes_) glEnable(GL_SCISSOR_TEST);
  return program;
}

template <typename Call>
void GlFrameRenderer::DrawInBoxes(const Call& draw) {
  drew_ = true;
  if (!carry_boxes_) {
    draw();
    return;
  }
  for (const TexelRect& box : *carry_boxes_) {
    glScissor(GLint(box[0] * settings_.scale_x), GLint(box[1] * settings_.scale_y),
              GLsizei((box[2] - box[0]) * settings_.scale_x), GLsizei((box[3] - box[1]) * settings_.scale_y));
    draw();
  }
}

SurfaceEntry* GlFrameRenderer::TargetEntry(uint32_t slot) {
  if (targets_[slot].surface == 0) return nullptr;
  const auto found = surfaces_.find(targets_[slot].surface);
  return found != surfaces_.end() && !found->second.depth ? &found->second : nullptr;
}

bool GlFrameRenderer::DrawsOpaque(ShaderRole role, uint32_t bound, uint32_t opaque_textures,
                                  bool opaque_colours) const {
  // Only an 8-bit target stores an alpha a little under 1 (a vertex
  // colour's, interpolated) as 255, and the program writes slot 0 alone.
  if (targets_[0].surface == 0 || ColourSurfaceFormat(targets_[0].description) != GL_RGBA8) return false;
  for (uint32_t slot = 1; slot < kTargetSlots; ++slot) {
    if (targets_[slot].surface) return false;
  }
  return WritesOpaqueAlpha(role, {bound, opaque_textures, opaque_colours, constants_[0], constants_[1]});
}

void GlFrameRenderer::NoteDrawnAlpha(bool opaque) {
  const uint32_t* rs = render_states_;
  const bool blending = rs[kAlphaBlendState] && !(opaque && BlendReplacesOpaqueSource(rs));
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    SurfaceEntry* entry = TargetEntry(slot);
    if (!entry || !(rs[kColourWriteMaskState + slot] & kWriteAlpha)) continue;
    // The program writes slot 0 alone: what the others get is not known.
    const bool keeps = slot == 0 && (blending ? BlendKeepsOpaqueTarget(rs) : opaque);
    entry->opaque = entry->opaque && keeps;
  }
}

void GlFrameRenderer::ApplyStates(const Program& program, bool opaque) {
  const uint32_t* rs = render_states_;
  const SurfaceDescription& shape = targets_[0].surface ? targets_[0].description : depth_target_.description;
  AppliedStates inputs;
  std::memcpy(inputs.render_states, rs, sizeof(inputs.render_states));
  inputs.program = program.program;
  inputs.opaque = opaque;
  inputs.viewport_set = viewport_set_;
  if (viewport_set_) {
    const ViewportSet& v = viewport_;
    const uint32_t words[6] = {v.x, v.y, v.width, v.height, std::bit_cast<uint32_t>(v.min_z),
                               std::bit_cast<uint32_t>(v.max_z)};
    std::copy(std::begin(words), std::end(words), inputs.viewport);
  } else {
    inputs.shape[0] = shape.width;
    inputs.shape[1] = shape.height;
  }
  inputs.depth_bound = depth_target_.surface != 0;
  std::memcpy(inputs.clip_planes, clip_planes_, sizeof(inputs.clip_planes));
  if (applied_valid_ && inputs == applied_) {
    UploadConstants();
    return;
  }
  applied_ = inputs;
  applied_valid_ = true;
  glUseProgram(program.program);

  // Viewport (the whole of slot 0's surface until one is set); rows from the top.
  uint32_t vx = 0, vy = 0, vw = 0, vh = 0;
  float min_z = 0.0f, max_z = 1.0f;
  if (viewport_set_) {
    vx = viewport_.x;
    vy = viewport_.y;
    vw = viewport_.width;
    vh = viewport_.height;
    min_z = viewport_.min_z;
    max_z = viewport_.max_z;
  } else {
    vw = shape.width;
    vh = shape.height;
  }
  vw = std::max<uint32_t>(1, std::min(vw, kMaxTextureEdge));
  vh = std::max<uint32_t>(1, std::min(vh, kMaxTextureEdge));
  // On the scaled surface; the half-pixel shift (u_pixel) stays the game's.
  const uint32_t sx = settings_.scale_x, sy = settings_.scale_y;
  glViewport(GLint(std::min(vx, kMaxTextureEdge) * sx), GLint(std::min(vy, kMaxTextureEdge) * sy),
             GLsizei(vw * sx), GLsizei(vh * sy));
  glDepthRange(min_z, max_z);
  glUniform2f(program.pixel, 1.0f / float(vw), 1.0f / float(vh));
  glUniform4f(program.viewport, float(vx), float(vy), float(vw), float(vh));
  // A point covers one of the game's pixels, on a scaled surface too.
  glPointSize(float(std::max(sx, sy)));
  glUniform4fv(program.clip_planes, 6, &clip_planes_[0][0]);
  const uint32_t clip_enable = rs[kClipPlaneEnableState] & 0x3F;
  glUniform1i(program.clip_enable, GLint(clip_enable));
  for (uint32_t i = 0; i < 6; ++i) {
    if (clip_enable & (1u << i)) {
      glEnable(GL_CLIP_DISTANCE0 + i);
    } else {
      glDisable(GL_CLIP_DISTANCE0 + i);
    }
  }

  // Depth.
  const bool depth_bound = depth_target_.surface != 0;
  if (rs[kDepthTestState] && depth_bound) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[kDepthFunctionState]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[kDepthWriteState] && depth_bound ? GL_TRUE : GL_FALSE);
  const float slope = std::bit_cast<float>(rs[kSlopeScaledDepthBiasState]);
  const float bias = std::bit_cast<float>(rs[kDepthBiasState]);
  if (slope != 0.0f || bias != 0.0f) {
    // GL's constant unit is the smallest step of a 24-bit depth buffer; the
    // slope is per pixel, so at a render scale it takes the scale's times as
    // much to move by what the game's pixels would.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(slope * float(std::max(sx, sy)), bias * float(1 << 24));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // Culling: with y flipped, a clockwise triangle on the game's screen is
  // counter-clockwise, GL's front face, in ours.
  glFrontFace(GL_CCW);
  switch (rs[kCullModeState]) {
    case kCullClockwise: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case kCullCounterClockwise: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }

  // Blending (none where it would leave an opaque source as it is).
  if (rs[kAlphaBlendState] && !(opaque && BlendReplacesOpaqueSource(rs))) {
    glEnable(GL_BLEND);
    const bool separate = rs[kSeparateAlphaBlendState] != 0;
    const uint32_t source_alpha = separate ? rs[kSourceBlendAlphaState] : rs[kSourceBlendState];
    const uint32_t destination_alpha = separate ? rs[kDestinationBlendAlphaState] : rs[kDestinationBlendState];
    const uint32_t operation_alpha = separate ? rs[kBlendOperationAlphaState] : rs[kBlendOperationState];
    glBlendFuncSeparate(BlendFactor(rs[kSourceBlendState]), BlendFactor(rs[kDestinationBlendState]),
                        BlendFactor(source_alpha), BlendFactor(destination_alpha));
    glBlendEquationSeparate(BlendOperation(rs[kBlendOperationState]), BlendOperation(operation_alpha));
    float constant[4];
    ColourOf(rs[kBlendColourState], constant);
    glBlendColor(constant[0], constant[1], constant[2], constant[3]);
  } else {
    glDisable(GL_BLEND);
  }

  // Alpha test, in the fragment epilogue (its function is the program's).
  glUniform1i(program.alpha_reference, GLint(rs[kAlphaReferenceState] & 0xFF));

  // Stencil; without two-sided stencil the front state serves both faces.
  if (rs[kStencilEnableState] && depth_bound) {
    glEnable(GL_STENCIL_TEST);
    auto apply = [&](GLenum face, uint32_t first) {
      glStencilOpSeparate(face, StencilOperation(rs[first]), StencilOperation(rs[first + 1]),
                          StencilOperation(rs[first + 2]));
      glStencilFuncSeparate(face, CompareFunction(rs[first + 3]), GLint(rs[first + 4] & 0xFF), rs[first + 5] & 0xFF);
      glStencilMaskSeparate(face, rs[first + 6] & 0xFF);
    };
    apply(GL_FRONT, kStencilFailState);
    apply(GL_BACK, rs[kTwoSidedStencilState] ? kBackStencilFailState : kStencilFailState);
  } else {
    glDisable(GL_STENCIL_TEST);
  }

  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) {
    const uint32_t mask = rs[kColourWriteMaskState + slot];
    glColorMaski(slot, mask & kWriteRed, mask & kWriteGreen, mask & kWriteBlue, mask & kWriteAlpha);
  }

  UploadConstants();
}

// The constants go up only when an upload changed them since the last draw,
// each time into fresh storage: rewriting storage an earlier draw of the
// frame still reads would make the driver wait for that draw.
void GlFrameRenderer::UploadConstants() {
  for (int stage = 0; stage < 2; ++stage) {
    if (!constants_dirty_[stage]) continue;
    glBindBuffer(GL_UNIFORM_BUFFER, constant_buffers_[stage]);
    glBufferData(GL_UNIFORM_BUFFER, kProgramConstantBytes, constants_[stage], GL_STREAM_DRAW);
    constants_dirty_[stage] = false;
  }
}

uint32_t GlFrameRenderer::BindTextures(uint32_t& opaque, uint32_t& finite) {
  uint32_t bound_mask = 0;
  opaque = 0;
  finite = 0;
  // Every entry first: creating one uploads through unit 0. A unit whose
  // entry a later unit replaced (one address, two shapes) samples nothing.
  for (const BoundTexture& bound : std::span(textures_bound_, kProgramSamplers)) {
    if (bound.address) Texture(bound.address, bound.description);
  }
  for (int unit = 0; unit < kProgramSamplers; ++unit) {
    const BoundTexture& bound = textures_bound_[unit];
    const auto found = bound.address ? textures_.find(bound.address) : textures_.end();
    const TextureEntry* entry =
        found != textures_.end() && found->second.description == bound.description ? &found->second : nullptr;
    glActiveTexture(GL_TEXTURE0 + unit);
    const bool has_texture = entry && entry->target == GL_TEXTURE_2D;
    glBindTexture(GL_TEXTURE_2D, has_texture ? entry->texture : 0);
    if (has_texture) bound_mask |= 1u << unit;
    if (!has_texture || TexelsFinite(entry->description.format)) finite |= 1u << unit;
    const uint32_t* ss = sampler_states_[unit];
    const GLuint sampler = samplers_[unit];
    SamplerParameters wanted;
    wanted.wrap[0] = GLint(AddressMode(ss[kAddressUState]));
    wanted.wrap[1] = GLint(AddressMode(ss[kAddressVState]));
    wanted.wrap[2] = GLint(AddressMode(ss[kAddressWState]));
    ColourOf(ss[kBorderColourState], wanted.border);
    const bool mag_linear = ss[kMagFilterState] != kFilterPoint;
    const bool min_linear = ss[kMinFilterState] != kFilterPoint;
    GLenum min_filter = min_linear ? GL_LINEAR : GL_NEAREST;
    if (ss[kMipFilterState] == kFilterPoint) min_filter = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (ss[kMipFilterState] == kFilterLinear) min_filter = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    // With one level the mip filter reads level 0 whatever the level of
    // detail; when minifying and magnifying filter alike, that is the plain
    // filter, which spares the level-of-detail work per pixel.
    if (has_texture && entry->description.levels == 1 && min_linear == mag_linear) {
      min_filter = min_linear ? GL_LINEAR : GL_NEAREST;
    }
    wanted.mag_filter = mag_linear ? GL_LINEAR : GL_NEAREST;
    wanted.min_filter = GLint(min_filter);
    wanted.lod_bias = std::bit_cast<float>(ss[kMipLodBiasState]);
    wanted.min_lod = float(ss[kMaxMipLevelState]);
    // Texture detail: mipmapped textures filtered linearly (the world's) take
    // the setting's anisotropy whatever the game asked; one-level pictures,
    // such as the screen passes', are sampled as they were.
    const bool mipmapped = min_filter == GL_LINEAR_MIPMAP_NEAREST || min_filter == GL_LINEAR_MIPMAP_LINEAR;
    wanted.max_anisotropy = mipmapped ? float(settings_.max_anisotropy) : 1.0f;
    // An opaque texture reads alpha 1 anywhere unless a border shows through.
    const bool border = std::find(std::begin(wanted.wrap), std::end(wanted.wrap), GL_CLAMP_TO_BORDER) !=
                        std::end(wanted.wrap);
    if (has_texture && entry->opaque && (!border || wanted.border[3] >= 1.0f)) opaque |= 1u << unit;
    // The sampler objects are ours alone: they keep what was set last, and
    // setting a parameter again (the border colour above all) would make
    // the driver look at every sampler again at the draw.
    if (!(sampler_parameters_[unit] == wanted)) {
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wanted.wrap[0]);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wanted.wrap[1]);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wanted.wrap[2]);
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, wanted.border);
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, wanted.mag_filter);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, wanted.min_filter);
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, wanted.lod_bias);
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, wanted.min_lod);
      if (anisotropic_) glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, wanted.max_anisotropy);
      sampler_parameters_[unit] = wanted;
    }
    glBindSampler(unit, sampler);
  }
  glActiveTexture(GL_TEXTURE0);
  return bound_mask;
}

void GlFrameRenderer::Draw(const FrameRecord& frame, uint32_t primitive, const DrawInput& base_input) {
  const ShaderRole role = RoleForDraw();
  if (role == ShaderRole::kNone) return;
  if (declaration_ == 0) {
    Skip(SkipReason::kNoDeclaration);
    return;
  }
  DrawInput input = base_input;
  input.primitive = primitive;
  input.elements = elements_;
  if (input.streams.data() == streams_ && DrawConverted(role, input)) return;
  if (const AssemblyError error = AssembleDraw(input, assembled_); error != AssemblyError::kNone) {
    Skip(SkipReasonOf(error));
    return;
  }
  if (assembled_.vertex_count() == 0) return;
  DrawList(role, assembled_.kind, assembled_.vertices, ColourAlphasOf(assembled_.vertices));
}

void GlFrameRenderer::DrawList(ShaderRole role, AssembledKind kind, std::span<const float> vertices,
                               ColourAlphas alphas) {
  if (!BindTargets() || !PrepareDraw(role, alphas)) return;
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
  PointAttributesAt(vertex_buffer_);
  DrawInBoxes([&] { glDrawArrays(ModeOf(kind), 0, GLsizei(vertices.size() / kVertexFloats)); });
}

void GlFrameRenderer::ExecuteRun(const FrameRecord& frame, std::size_t first, std::size_t count) {
  if (count == 1) {
    ExecuteAt(frame, first);
  } else {
    DrawImmediates(frame, first, count);
  }
}

bool GlFrameRenderer::ChangesNothing(const FrameRecord& frame, const FrameCommand& command) const {
  if (std::holds_alternative<ControlPacket>(command)) return true;
  if (const auto* set = std::get_if<RenderStateSet>(&command)) {
    return set->state < kRenderStateCount && render_states_[set->state] == set->value;
  }
  if (const auto* sampler = std::get_if<SamplerStateSet>(&command)) {
    return sampler->sampler < kSamplerCount && sampler->state < kSamplerStateCount &&
           sampler_states_[sampler->sampler][sampler->state] == sampler->value;
  }
  if (const auto* texture = std::get_if<TextureBind>(&command)) {
    return texture->sampler < kSamplerCount && textures_bound_[texture->sampler].address == texture->texture &&
           textures_bound_[texture->sampler].description == texture->description;
  }
  if (const auto* upload = std::get_if<ConstantUpload>(&command)) {
    const auto bytes = frame.Data(upload->values);
    const uint64_t end = uint64_t{upload->first_register} + upload->count;
    return upload->count != 0 && end <= kConstantRegisters && bytes.size() >= uint64_t{upload->count} * 16 &&
           std::memcmp(constants_[upload->stage == ShaderStage::kPixel ? 1 : 0][upload->first_register], bytes.data(),
                       size_t(upload->count) * 16) == 0;
  }
  return false;
}

void GlFrameRenderer::DrawImmediates(const FrameRecord& frame, std::size_t first, std::size_t count) {
  // What each draw's Execute does first, done for all at once: none of them
  // covers its target, and they draw into the same ones.
  FlushCopiesMet();
  PayDrawnTargetDebts(frame, frame.commands()[first]);
  AssembledKind kind = AssembledKind::kTriangles;
  ColourAlphas alphas;
  const auto draw_joined = [&](const ShaderRole role) {
    if (!joined_.empty()) DrawList(role, kind, joined_, alphas);
    joined_.clear();
  };
  ShaderRole joined_role = ShaderRole::kNone;
  for (std::size_t i = first; i < first + count; ++i) {
    // Each as Execute and Draw take it, each skipped for its own reason;
    // the commands between them change nothing.
    const auto* draw_at = std::get_if<ImmediateDraw>(&frame.commands()[i]);
    if (!draw_at) continue;
    const ImmediateDraw& draw = *draw_at;
    if (!frame.HoldsRange(draw.vertices)) {
      Skip(SkipReason::kPastBuffer);
      continue;
    }
    const ShaderRole role = RoleForDraw();
    if (role == ShaderRole::kNone) continue;
    if (declaration_ == 0) {
      Skip(SkipReason::kNoDeclaration);
      continue;
    }
    StreamSource immediate[kVertexStreams] = {};
    immediate[0] = {frame.Data(draw.vertices), draw.stride};
    DrawInput input;
    input.primitive = draw.primitive;
    input.elements = elements_;
    input.count = draw.count;
    input.streams = immediate;
    if (const AssemblyError error = AssembleDraw(input, assembled_); error != AssemblyError::kNone) {
      Skip(SkipReasonOf(error));
      continue;
    }
    if (assembled_.vertex_count() == 0) continue;
    const ColourAlphas these = ColourAlphasOf(assembled_.vertices);
    // (A call takes no more vertices than one draw may.)
    if (!joined_.empty() && (these.opaque != alphas.opaque || these.finite != alphas.finite ||
                             joined_.size() / kVertexFloats + assembled_.vertex_count() > kMaxDrawVertices)) {
      draw_joined(joined_role);
    }
    kind = assembled_.kind;
    alphas = these;
    joined_role = role;
    joined_.insert(joined_.end(), assembled_.vertices.begin(), assembled_.vertices.end());
  }
  draw_joined(joined_role);
}

void GlFrameRenderer::PointAttributesAt(GLuint buffer) {
  if (attributes_buffer_ == buffer) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (GLuint slot = 0; slot < kAttributeSlots; ++slot) {
    glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, kVertexFloats * sizeof(float),
                          reinterpret_cast<const void*>(uintptr_t(slot * 4 * sizeof(float))));
  }
  attributes_buffer_ = buffer;
}

void GlFrameRenderer::SourceBytes(uint32_t first, uint32_t count, std::span<const StreamSource> streams,
                                  std::vector<uint8_t>& out) const {
  for (uint32_t s = 0; s < kVertexStreams; ++s) {
    uint64_t extent = 0;  // the bytes of a vertex the declaration reads in stream s
    for (const VertexElementDescription& e : elements_) {
      const VertexElementType* type = LookupVertexElementType(e.type);
      if (e.stream == s && type) extent = std::max<uint64_t>(extent, uint64_t{e.offset} + type->bytes);
    }
    if (extent == 0) continue;
    const StreamSource& stream = streams[s];
    const uint64_t begin = std::min<uint64_t>(uint64_t{first} * stream.stride, stream.bytes.size());
    const uint64_t end =
        std::min<uint64_t>(uint64_t{first + count - 1} * stream.stride + extent, stream.bytes.size());
    if (end > begin) out.insert(out.end(), stream.bytes.begin() + begin, stream.bytes.begin() + end);
  }
}

bool GlFrameRenderer::SourceMatches(const ConvertedVertices& entry, std::span<const StreamSource> streams) const {
  // Compared stream by stream, as SourceBytes lays them out.
  std::size_t at = 0;
  for (uint32_t s = 0; s < kVertexStreams; ++s) {
    uint64_t extent = 0;
    for (const VertexElementDescription& e : elements_) {
      const VertexElementType* type = LookupVertexElementType(e.type);
      if (e.stream == s && type) extent = std::max<uint64_t>(extent, uint64_t{e.offset} + type->bytes);
    }
    if (extent == 0) continue;
    const StreamSource& stream = streams[s];
    const uint64_t begin = std::min<uint64_t>(uint64_t{entry.first} * stream.stride, stream.bytes.size());
    const uint64_t end =
        std::min<uint64_t>(uint64_t{entry.first + entry.count - 1} * stream.stride + extent, stream.bytes.size());
    if (end <= begin) continue;
    const std::size_t size = std::size_t(end - begin);
    if (at + size > entry.source.size() || std::memcmp(entry.source.data() + at, stream.bytes.data() + begin, size)) {
      return false;
    }
    at += size;
  }
  return at == entry.source.size();
}

bool GlFrameRenderer::DrawConverted(ShaderRole role, const DrawInput& input) {
  AssembledKind kind{};
  uint32_t used = 0;
  if (input.primitive == kPrimitiveRectangleList ||
      PrimitiveUse(input.primitive, input.count, kind, used) != AssemblyError::kNone || used == 0 ||
      used > kMaxDrawVertices || (!input.indices.empty() && input.indices.size() < used)) {
    return false;  // assembled on its own, which skips it for its reason
  }
  // The vertices the draw reads.
  uint32_t low = input.first_vertex, high = input.first_vertex + (used - 1);
  if (!input.indices.empty()) {
    const auto [min, max] = std::minmax_element(input.indices.begin(), input.indices.begin() + used);
    low = *min;
    high = *max;
  } else if (high < low) {
    return false;
  }
  // A few vertices spread over a wide range are assembled on their own.
  const uint64_t span = uint64_t{high} - low + 1;
  if (span > kMaxDrawVertices || span > 4 * uint64_t{used} + 4096) return false;

  key_.clear();
  key_.append(reinterpret_cast<const char*>(elements_.data()), elements_.size() * sizeof(VertexElementDescription));
  for (uint32_t s = 0; s < kVertexStreams; ++s) {
    if (std::none_of(elements_.begin(), elements_.end(), [&](const auto& e) { return e.stream == s; })) continue;
    const StreamSource& stream = input.streams[s];
    // By guest address: each frame's bytes are a snapshot of their own.
    const uint64_t words[3] = {stream_addresses_[s], stream.bytes.size(), stream.stride};
    key_.append(reinterpret_cast<const char*>(&s), sizeof(s));
    key_.append(reinterpret_cast<const char*>(words), sizeof(words));
  }
  ConvertedVertices& entry = converted_[key_];
  const bool fresh = entry.buffer != 0 && entry.checked_frame == frame_count_;
  const bool current = fresh || (entry.buffer != 0 && SourceMatches(entry, input.streams));
  if (!current || low < entry.first || high >= entry.first + entry.count) {
    // Converted again over the range it held and the draw's, or the draw's
    // alone when its bytes changed.
    uint32_t first = low, last = high;
    if (current && entry.count != 0) {
      first = std::min(first, entry.first);
      last = std::max(last, entry.first + entry.count - 1);
    }
    DrawInput range;
    range.primitive = kPrimitivePointList;
    range.elements = input.elements;
    range.streams = input.streams;
    range.first_vertex = first;
    range.count = last - first + 1;
    const AssemblyError error = AssembleDraw(range, assembled_);
    if (error != AssemblyError::kNone) {
      // The draw's own vertices decide whether it is skipped, and why.
      if (entry.buffer == 0) converted_.erase(key_);
      return false;
    }
    if (entry.buffer == 0) glGenBuffers(1, &entry.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, entry.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(assembled_.vertices.size() * sizeof(float)), assembled_.vertices.data(),
                 GL_STATIC_DRAW);
    attributes_buffer_ = 0;
    entry.first = first;
    entry.count = range.count;
    entry.colour_alphas = ColourAlphasOf(assembled_.vertices);
    entry.source.clear();
    SourceBytes(first, range.count, input.streams, entry.source);
  }
  entry.checked_frame = frame_count_;

  // The draw's list: its vertices in list order, counted from the kept
  // conversion's first.
  draw_indices_.clear();
  auto vertex_of = [&](uint32_t i) { return (input.indices.empty() ? input.first_vertex + i : input.indices[i]) - entry.first; };
  if (ListsInOrder(input.primitive)) {
    draw_indices_.resize(used);
    for (uint32_t i = 0; i < used; ++i) draw_indices_[i] = vertex_of(i);
  } else {
    ListOrder(input.primitive, used, order_);
    draw_indices_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) draw_indices_[i] = vertex_of(order_[i]);
  }
  if (draw_indices_.empty()) return true;
  if (!BindTargets() || !PrepareDraw(role, entry.colour_alphas)) return true;
  glBindVertexArray(vertex_array_);
  PointAttributesAt(entry.buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(draw_indices_.size() * sizeof(uint32_t)), draw_indices_.data(),
               GL_STREAM_DRAW);
  // The range the list reads, known here: the driver need not look for it.
  const GLuint lowest = low - entry.first, highest = high - entry.first;
  DrawInBoxes([&] {
    glDrawRangeElements(ModeOf(kind), lowest, highest, GLsizei(draw_indices_.size()), GL_UNSIGNED_INT, nullptr);
  });
  return true;
}

const TextureEntry* GlFrameRenderer::Texture(uint32_t address, const TextureDescription& description) {
  auto found = textures_.find(address);
  if (found != textures_.end()) {
    if (found->second.description == description) {
      if (found->second.stale) UploadTexture(found->second);
      return &found->second;
    }
    FlushCopiesOf(found->second.texture);
    PayDebtsHeldBy(found->second.texture);
    DeleteTexture(found->second.texture);
    textures_.erase(found);
  }
  if (!Drawable(description)) {
    Skip(SkipReason::kUnknownFormat);
    return nullptr;
  }
  TextureEntry entry{description, 0, TextureTarget(description.type), address};
  glGenTextures(1, &entry.texture);
  UploadTexture(entry);
  return &(textures_[address] = entry);
}

void GlFrameRenderer::UploadStaleTextures() {
  for (const uint32_t address : stale_textures_) {
    const auto found = textures_.find(address);
    if (found != textures_.end() && found->second.stale) UploadTexture(found->second);
  }
  stale_textures_.clear();
}

void GlFrameRenderer::UploadTexture(TextureEntry& entry) {
  BeforeWriting(entry.texture);
  FlushCopiesOf(entry.texture);
  PayDebtsHeldBy(entry.texture);
  entry.stale = false;
  // Guest texels are at the guest's size: the levels are made at it again.
  entry.scale_x = entry.scale_y = 1;
  const TextureDescription& d = entry.description;
  const GlTextureFormat* format = LookupGlTextureFormat(d.format);
  const TextureShape shape = ShapeOf(d);
  const GLenum target = entry.target;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, entry.texture);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(d.levels - 1));
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
  // Texels the description does not hold (no data yet, or a range that is
  // not one stretch of guest memory) read as zero. Faces follow each other,
  // each with all its levels.
  const uint64_t total = TextureDataSize(shape);
  const uint64_t face_size = FaceDataSize(shape);
  std::span<const uint8_t> source;
  if (d.data != 0 && d.data_size >= total && total <= UINT32_MAX) source = Texels(entry, total);
  // Into bytes kept from upload to upload (a rare big texture gives them back
  // when done): a frame's uploads then neither allocate nor fault in pages.
  // (Only grown: a level's bytes are its first ones.)
  struct Release {
    std::vector<uint8_t>& bytes;
    ~Release() {
      if (bytes.size() > kKeptUploadBytes) std::vector<uint8_t>().swap(bytes);
    }
  } release{upload_bytes_};
  entry.opaque = true;
  for (uint32_t face = 0; face < shape.faces; ++face) {
    const GLenum image = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    for (uint32_t level = 0; level < d.levels; ++level) {
      const LevelLayout l = ComputeLevelLayout(shape, level);
      if (upload_bytes_.size() < l.size) upload_bytes_.resize(size_t(l.size));
      const std::span<uint8_t> level_bytes(upload_bytes_.data(), size_t(l.size));
      if (source.empty()) {
        std::fill(level_bytes.begin(), level_bytes.end(), uint8_t{0});
      } else {
        std::memcpy(level_bytes.data(), source.data() + face * face_size + l.offset, size_t(l.size));
      }
      SwapElements(level_bytes, shape.layout->swap_unit);
      entry.opaque = entry.opaque && TexelsOpaque(d.format, level_bytes);
      if (target == GL_TEXTURE_3D) {
        glTexImage3D(target, GLint(level), GLint(format->internal_format), GLsizei(l.width), GLsizei(l.height),
                     GLsizei(l.depth), 0, format->format, format->type, level_bytes.data());
      } else if (format->format == 0) {
        glCompressedTexImage2D(image, GLint(level), format->internal_format, GLsizei(l.width), GLsizei(l.height), 0,
                               GLsizei(l.size), level_bytes.data());
      } else {
        glTexImage2D(image, GLint(level), GLint(format->internal_format), GLsizei(l.width), GLsizei(l.height), 0,
                     format->format, format->type, level_bytes.data());
      }
    }
  }
  kept_texels_.erase(entry.address);
}

std::span<const uint8_t> GlFrameRenderer::Texels(const TextureEntry& entry, uint64_t size) {
  const uint32_t address = entry.description.data;
  const std::span<const uint8_t> texels =
      snapshot_ ? snapshot_->UseTexels(entry.address, address, uint32_t(size)) : std::span<const uint8_t>();
  if (!texels.empty()) return texels;
  const auto kept = kept_texels_.find(entry.address);
  if (kept == kept_texels_.end() || kept->second.first != GuestSnapshot::Key(address, uint32_t(size))) return {};
  return kept->second.second;
}

void GlFrameRenderer::Resolve(const ResolveTarget& resolve) {
  // Copies the source surface into the texture's level (of the face of a
  // cube, or the slice of a volume, that `slice` names); the texture then
  // holds what was drawn until its contents change again.
  if (resolve.source_slot >= kTargetSlots || resolve.texture == 0) return;
  const BoundSurface& source = targets_[resolve.source_slot];
  if (source.surface == 0) {
    Skip(SkipReason::kNoTarget);
    return;
  }
  const TextureEntry* entry = Texture(resolve.texture, resolve.description);
  if (!entry || resolve.level >= resolve.description.levels) return;
  const LevelLayout level = ComputeLevelLayout(ShapeOf(resolve.description), resolve.level);
  const uint32_t layers = entry->target == GL_TEXTURE_CUBE_MAP ? kCubeFaces : level.depth;
  if (resolve.slice >= layers) return;
  const GLuint surface = SurfaceTexture(source.surface, source.description, false);
  if (!surface || LookupGlTextureFormat(resolve.description.format)->format == 0) return;
  // The source rectangle and the destination corner in the game's pixels,
  // clipped to the surface and to the level (each clip moves the other side
  // with it).
  int64_t sx = 0, sy = 0, sx1 = source.description.width, sy1 = source.description.height, dx = 0, dy = 0;
  if (resolve.has_rect) {
    sx = resolve.rect[0], sy = resolve.rect[1], sx1 = resolve.rect[2], sy1 = resolve.rect[3];
    dx = resolve.dest_x, dy = resolve.dest_y;
  }
  auto clip = [](int64_t& from, int64_t& to, int64_t& at, int64_t edge, int64_t level_edge) {
    if (from < 0) at -= from, from = 0;
    if (at < 0) from -= at, at = 0;
    to = std::min({to, edge, from + (level_edge - at)});
  };
  clip(sx, sx1, dx, source.description.width, level.width);
  clip(sy, sy1, dy, source.description.height, level.height);
  if (sx1 <= sx || sy1 <= sy) return;
  const uint32_t width = uint32_t(sx1 - sx), height = uint32_t(sy1 - sy);
  // The copy of a scaled surface keeps its texels: the texture is scaled too.
  TextureEntry& target = textures_[resolve.texture];
  if ((settings_.scale_x != 1 || settings_.scale_y != 1) && (target.scale_x == 1 && target.scale_y == 1)) {
    ScaleTexture(target);
  }
  SurfaceEntry& drawn = surfaces_[source.surface];
  const int64_t kx = target.scale_x, ky = target.scale_y;
  const int64_t gl_sx = sx * kx, gl_sy = sy * ky, gl_dx = dx * kx, gl_dy = dy * ky;
  const int64_t copy_width = std::min({int64_t{width} * kx, int64_t{GlLevelWidth(target, resolve.level)} - gl_dx,
                                       int64_t{drawn.width} - gl_sx});
  const int64_t copy_height = std::min({int64_t{height} * ky, int64_t{GlLevelHeight(target, resolve.level)} - gl_dy,
                                        int64_t{drawn.height} - gl_sy});
  if (copy_width <= 0 || copy_height <= 0) return;
  const bool one_image = target.target == GL_TEXTURE_2D && resolve.description.levels == 1;
  // The texture is written: what a surface owes from it is paid first.
  PayDebtsHeldBy(target.texture);
  // A copy of the whole surface into a texture of its GL size and format
  // (read unswizzled, as the surface is) is the surface's GL texture itself,
  // unless the surface owes its own.
  const GLuint contents = ContentsOf(source.surface, surface);
  const GlTextureFormat* format = LookupGlTextureFormat(resolve.description.format);
  const bool whole_surface = one_image && gl_sx == 0 && gl_sy == 0 && gl_dx == 0 && gl_dy == 0 &&
                             copy_width == int64_t{drawn.width} && copy_height == int64_t{drawn.height} &&
                             GlLevelWidth(target, 0) == drawn.width && GlLevelHeight(target, 0) == drawn.height &&
                             target.scale_x == settings_.scale_x && target.scale_y == settings_.scale_y &&
                             GLenum(format->internal_format) == ColourSurfaceFormat(drawn.description) &&
                             std::equal(std::begin(format->swizzle), std::end(format->swizzle), std::begin(kRgbaSwizzle));
  if (handing_over_ && whole_surface && contents == surface) {
    HandOver(source.surface, drawn, target);
  } else {
    pending_copies_.push_back({source.surface, resolve.texture, contents, target.texture, target.target, resolve.level,
                               resolve.slice, GLint(gl_sx), GLint(gl_sy), GLint(gl_dx), GLint(gl_dy),
                               GLsizei(copy_width), GLsizei(copy_height), TexelRect{sx, sy, sx1, sy1},
                               one_image ? TexelRect{dx, dy, dx + width, dy + height} : kAnySurfaceRect});
  }
  // The texture's alpha after the copy: a layout whose alpha reads one stays
  // opaque; one whose alpha is the surface's is opaque when the surface is
  // and the copy leaves no older texel (or those were opaque too).
  const uint32_t layout = resolve.description.format & kFormatLayoutMask;
  if (layout == kLayout8888 || layout == kLayout1555 || layout == kLayout4444) {
    const bool whole = target.target == GL_TEXTURE_2D && resolve.description.levels == 1 && dx == 0 && dy == 0 &&
                       width == level.width && height == level.height;
    target.opaque = drawn.opaque && (target.opaque || whole);
  } else if (layout != kLayout565 && layout != kLayout32Fx2) {
    target.opaque = false;
  }
  // A profiled stretch times its own copy.
  if (profiling_) FlushCopies();
}

void GlFrameRenderer::HandOver(uint32_t surface, SurfaceEntry& drawn, TextureEntry& target) {
  // Copies still to be made into the texture's old GL texture are made
  // before it becomes the surface's.
  FlushCopiesOf(target.texture);
  const GLuint held = drawn.texture;
  drawn.texture = target.texture;
  target.texture = held;
  targets_attached_ = false;
  // Each GL texture takes the parameters its new owner gives its own: one
  // level, unswizzled (HandOver takes only formats read so), a surface's
  // filters nearest (sampling itself is in sampler objects).
  const auto parameters = [](GLuint texture, GLint min_filter, GLint mag_filter) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kRgbaSwizzle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
  };
  glActiveTexture(GL_TEXTURE0);
  parameters(held, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR);
  parameters(drawn.texture, GL_NEAREST, GL_NEAREST);
  debts_.push_back({surface, held});
}

GLuint GlFrameRenderer::ContentsOf(uint32_t surface, GLuint own) const {
  for (const SurfaceDebt& debt : debts_) {
    if (debt.surface == surface) return debt.held;
  }
  return own;
}

template <typename Pick>
void GlFrameRenderer::PayDebts(const Pick& pay, bool count, bool aside_too) {
  const auto pay_aside = [&](const AsideDebt& aside) { return aside_too && pay(aside.debt); };
  if (std::none_of(debts_.begin(), debts_.end(), pay) &&
      std::none_of(aside_debts_.begin(), aside_debts_.end(), pay_aside)) {
    return;
  }
  // The copies resolves left waiting go with these (one wait for both).
  if (count && pending_copies_.empty()) ++frame_copy_waits_;
  FlushCopies();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  glActiveTexture(GL_TEXTURE0);
  std::erase_if(debts_, [&](const SurfaceDebt& debt) {
    if (!pay(debt)) return false;
    const auto found = surfaces_.find(debt.surface);
    if (found == surfaces_.end()) return true;
    BeforeWriting(found->second.texture);
    CopyHeldInto(debt.held, found->second.texture, GLsizei(found->second.width), GLsizei(found->second.height));
    return true;
  });
  // (Into the surface set aside: the one drawn meanwhile at its address
  // stands in for it and owes nothing.)
  std::erase_if(aside_debts_, [&](const AsideDebt& aside) {
    if (!pay_aside(aside)) return false;
    BeforeWriting(aside.texture);
    CopyHeldInto(aside.debt.held, aside.texture, aside.width, aside.height);
    return true;
  });
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  ReadHeldPicture();  // (the copies waited for the drawing)
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void GlFrameRenderer::CopyHeldInto(GLuint held, GLuint texture, GLsizei width, GLsizei height) {
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

void GlFrameRenderer::PayDebtOf(uint32_t surface) {
  PayDebts([&](const SurfaceDebt& debt) { return debt.surface == surface; }, true);
}

void GlFrameRenderer::PayDebtsHeldBy(GLuint texture) {
  PayDebts([&](const SurfaceDebt& debt) { return debt.held == texture; }, true, true);
}

void GlFrameRenderer::ForgiveDebtOf(uint32_t surface) {
  std::erase_if(debts_, [&](const SurfaceDebt& debt) { return debt.surface == surface; });
}

void GlFrameRenderer::SettleDebts() {
  if (debts_.empty() && aside_debts_.empty()) return;
  if (profiling_) Stretch("copy back");
  PayDebts([](const SurfaceDebt&) { return true; }, false, true);
}

bool GlFrameRenderer::PayDrawnTargetDebts(const FrameRecord& frame, const FrameCommand& command) {
  drew_ = false;
  if (debts_.empty()) return false;
  const std::size_t at = std::size_t(&command - frame.commands().data());
  const bool covering = at < covering_draws_.size() && covering_draws_[at] && targets_[0].surface;
  // A target the draw writes no colour into (a depth pass) is not read.
  for (uint32_t slot = covering ? 1 : 0; slot < kTargetSlots; ++slot) {
    if (targets_[slot].surface && (render_states_[kColourWriteMaskState + slot] & 0xF)) {
      PayDebtOf(targets_[slot].surface);
    }
  }
  return covering;
}

void GlFrameRenderer::FlushCopies() {
  if (pending_copies_.empty()) return;
  ++frame_copy_waits_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  glActiveTexture(GL_TEXTURE0);
  for (const PendingCopy& copy : pending_copies_) {
    BeforeWriting(copy.texture);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.surface, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) continue;
    glBindTexture(copy.target, copy.texture);
    switch (copy.target) {
      case GL_TEXTURE_CUBE_MAP:
        glCopyTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + copy.slice, GLint(copy.level), copy.dest_x,
                            copy.dest_y, copy.source_x, copy.source_y, copy.width, copy.height);
        break;
      case GL_TEXTURE_3D:
        glCopyTexSubImage3D(GL_TEXTURE_3D, GLint(copy.level), copy.dest_x, copy.dest_y, GLint(copy.slice),
                            copy.source_x, copy.source_y, copy.width, copy.height);
        break;
      default:
        glCopyTexSubImage2D(GL_TEXTURE_2D, GLint(copy.level), copy.dest_x, copy.dest_y, copy.source_x, copy.source_y,
                            copy.width, copy.height);
        break;
    }
  }
  pending_copies_.clear();
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  // The copies waited for all the drawing queued: a picture held is read
  // without waiting more.
  ReadHeldPicture();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void GlFrameRenderer::FlushCopiesMet() {
  // Grouped commands meet no copy left to make (Schedule).
  if (grouping_) return;
  for (const PendingCopy& copy : pending_copies_) {
    bool met = depth_target_.surface == copy.surface_address;
    for (const BoundSurface& target : targets_) met = met || target.surface == copy.surface_address;
    for (const BoundTexture& bound : textures_bound_) met = met || bound.address == copy.texture_address;
    if (met) {
      FlushCopies();
      return;
    }
  }
}

void GlFrameRenderer::FlushCopiesOf(GLuint texture) {
  for (const PendingCopy& copy : pending_copies_) {
    if (copy.surface == texture || copy.texture == texture) {
      FlushCopies();
      return;
    }
  }
}

// The device state a waiting command draws with.
struct GlFrameRenderer::DeviceState {
  uint32_t render_states[kRenderStateCount] = {};
  uint32_t sampler_states[kSamplerCount][kSamplerStateCount] = {};
  BoundTexture textures_bound[kSamplerCount];
  BoundSurface targets[kTargetSlots], depth_target;
  std::vector<VertexElementDescription> elements;
  uint32_t declaration = 0;
  ShaderBind shaders[2] = {};
  std::shared_ptr<ConstantBlock> constants[2];  // shared with other states of the same version
  uint64_t constants_version[2] = {};
  StreamSource streams[kVertexStreams] = {};
  uint32_t stream_addresses[kVertexStreams] = {};
  std::span<const uint8_t> indices;
  ViewportSet viewport{};
  bool viewport_set = false;
  float clip_planes[6][4] = {};
};

void GlFrameRenderer::SaveDevice(DeviceState& state) {
  std::memcpy(state.render_states, render_states_, sizeof(render_states_));
  std::memcpy(state.sampler_states, sampler_states_, sizeof(sampler_states_));
  std::copy(std::begin(textures_bound_), std::end(textures_bound_), state.textures_bound);
  std::copy(std::begin(targets_), std::end(targets_), state.targets);
  state.depth_target = depth_target_;
  state.elements = elements_;
  state.declaration = declaration_;
  std::copy(std::begin(shaders_), std::end(shaders_), state.shaders);
  for (int stage = 0; stage < 2; ++stage) {
    if (!saved_constants_[stage] || saved_constants_version_[stage] != constants_version_[stage]) {
      // A copy no other state holds is written over; else a new one.
      std::shared_ptr<ConstantBlock>& own = state.constants[stage];
      if (saved_constants_[stage] && saved_constants_[stage].use_count() == 1) {
        own = std::move(saved_constants_[stage]);
      } else if (!own || own.use_count() != 1) {
        own = std::make_shared<ConstantBlock>();
      }
      std::memcpy(own.get(), constants_[stage], sizeof(constants_[stage]));
      saved_constants_[stage] = own;
      saved_constants_version_[stage] = constants_version_[stage];
    }
    state.constants[stage] = saved_constants_[stage];
    state.constants_version[stage] = constants_version_[stage];
  }
  std::copy(std::begin(streams_), std::end(streams_), state.streams);
  std::memcpy(state.stream_addresses, stream_addresses_, sizeof(stream_addresses_));
  state.indices = indices_;
  state.viewport = viewport_;
  state.viewport_set = viewport_set_;
  std::memcpy(state.clip_planes, clip_planes_, sizeof(clip_planes_));
}

void GlFrameRenderer::RestoreDevice(const DeviceState& state) {
  const auto same = [](const BoundSurface& a, const BoundSurface& b) {
    return a.surface == b.surface && a.description == b.description;
  };
  bool targets_same = same(depth_target_, state.depth_target);
  for (uint32_t slot = 0; slot < kTargetSlots; ++slot) targets_same = targets_same && same(targets_[slot], state.targets[slot]);
  // The attachments are set again only when they change.
  if (!targets_same) targets_attached_ = false;
  std::memcpy(render_states_, state.render_states, sizeof(render_states_));
  std::memcpy(sampler_states_, state.sampler_states, sizeof(sampler_states_));
  std::copy(std::begin(state.textures_bound), std::end(state.textures_bound), textures_bound_);
  std::copy(std::begin(state.targets), std::end(state.targets), targets_);
  depth_target_ = state.depth_target;
  elements_ = state.elements;
  declaration_ = state.declaration;
  std::copy(std::begin(state.shaders), std::end(state.shaders), shaders_);
  for (int stage = 0; stage < 2; ++stage) {
    if (state.constants_version[stage] == constants_version_[stage]) continue;  // they are these already
    std::memcpy(constants_[stage], state.constants[stage].get(), sizeof(constants_[stage]));
    constants_version_[stage] = state.constants_version[stage];
    constants_dirty_[stage] = true;
  }
  std::copy(std::begin(state.streams), std::end(state.streams), streams_);
  std::memcpy(stream_addresses_, state.stream_addresses, sizeof(stream_addresses_));
  indices_ = state.indices;
  viewport_ = state.viewport;
  viewport_set_ = state.viewport_set;
  std::memcpy(clip_planes_, state.clip_planes, sizeof(clip_planes_));
}

std::vector<GlFrameRenderer::Touch> GlFrameRenderer::TouchesOf(const ResourceAccess& access) {
  std::vector<Touch> touches;
  for (const ResourceKey k : access.reads) touches.push_back({k, kAnySurfaceRect, false});
  for (const ResourceKey k : access.writes) touches.push_back({k, kAnySurfaceRect, true});
  for (const auto& read : access.rect_reads) touches.push_back({read.key, read.rect, false});
  // Within its rectangles a draw reads and writes.
  for (const auto& write : access.rect_writes) touches.push_back({write.key, write.rect, true});
  if (access.writes_rect) touches.push_back({access.rect_key, access.rect, true});
  return touches;
}

bool GlFrameRenderer::MeetsWaiting(const std::vector<Touch>& touches) const {
  // Latest first: a command that waits mostly meets one just before it.
  for (auto waiting = waiting_.rbegin(); waiting != waiting_.rend(); ++waiting) {
    for (const Touch& a : waiting->touches) {
      for (const Touch& b : touches) {
        if (a.key == b.key && (a.write || b.write) && RectsMeet(a.rect, b.rect)) return true;
      }
    }
  }
  return false;
}

bool GlFrameRenderer::MeetsCopies(const std::vector<Touch>& touches) const {
  for (const PendingCopy& copy : pending_copies_) {
    const ResourceKey source = SurfaceKey(copy.surface_address), dest = TextureKey(copy.texture_address);
    for (const Touch& t : touches) {
      if (t.key == source && t.write && RectsMeet(t.rect, copy.source_rect)) return true;
      if (t.key == dest && RectsMeet(t.rect, copy.dest_rect)) return true;
    }
  }
  return false;
}

bool GlFrameRenderer::EntriesReady(const FrameCommand& command) {
  const auto surface_ready = [&](const BoundSurface& bound, bool depth, uint32_t width, uint32_t height) {
    if (bound.surface == 0) return true;
    const auto found = surfaces_.find(bound.surface);
    return found != surfaces_.end() && found->second.description == bound.description &&
           found->second.depth == depth && found->second.width >= width && found->second.height >= height;
  };
  if (const auto* resolve = std::get_if<ResolveTarget>(&command)) {
    if (resolve->source_slot >= kTargetSlots || resolve->texture == 0) return true;
    const auto found = textures_.find(resolve->texture);
    const bool scaled = settings_.scale_x != 1 || settings_.scale_y != 1;
    return surface_ready(targets_[resolve->source_slot], false, 0, 0) && found != textures_.end() &&
           found->second.description == resolve->description && !found->second.stale &&
           !(scaled && found->second.scale_x == 1 && found->second.scale_y == 1);
  }
  uint32_t width = 0, height = 0;
  for (const BoundSurface& target : targets_) {
    if (!surface_ready(target, false, 0, 0)) return false;
    if (target.surface) {
      width = std::max(width, target.description.width * settings_.scale_x);
      height = std::max(height, target.description.height * settings_.scale_y);
    }
  }
  if (!surface_ready(depth_target_, true, width, height)) return false;
  if (std::holds_alternative<ClearTargets>(command)) return true;
  for (const BoundTexture& bound : std::span(textures_bound_, kProgramSamplers)) {
    if (!bound.address) continue;
    const auto found = textures_.find(bound.address);
    if (found == textures_.end() || !(found->second.description == bound.description) || found->second.stale) {
      return false;
    }
  }
  return true;
}

void GlFrameRenderer::Schedule(const FrameRecord& frame, std::size_t index, const ResourceAccess& access,
                               std::size_t count) {
  // Commands waiting at once, at most: each keeps its device state. A pass
  // of glows (a copy, a draw reading it, a copy of what that draw wrote, the
  // draws reading that, for each light in turn) keeps some 250 waiting, so
  // that each copy is made at the first wait its inputs allow.
  constexpr std::size_t kWaitingWindow = 256;
  const FrameCommand& command = frame.commands()[index];
  std::vector<Touch> touches = TouchesOf(access);
  const bool copy = std::holds_alternative<ResolveTarget>(command);
  const bool wait = MeetsWaiting(touches) || (!copy && MeetsCopies(touches));
  if ((wait || !waiting_.empty()) && !EntriesReady(command)) {
    // It makes a surface or a texture anew: in its order, after what waits.
    DrainWaiting(frame);
    if (!copy && MeetsCopies(touches)) FlushCopies();
    ExecuteRun(frame, index, count);
    return;
  }
  if (!wait) {
    ExecuteRun(frame, index, count);
    return;
  }
  std::unique_ptr<DeviceState> state = TakeState();
  SaveDevice(*state);
  waiting_.push_back({index, count, std::move(touches), std::move(state)});
  if (waiting_.size() >= kWaitingWindow) RunWaiting(frame);
}

void GlFrameRenderer::RunWaiting(const FrameRecord& frame) {
  FlushCopies();
  std::unique_ptr<DeviceState> current = TakeState();
  SaveDevice(*current);
  std::vector<WaitingCommand> commands = std::move(waiting_);
  waiting_.clear();
  for (WaitingCommand& waiting : commands) {
    const FrameCommand& command = frame.commands()[waiting.index];
    const bool copy = std::holds_alternative<ResolveTarget>(command);
    if (MeetsWaiting(waiting.touches) || (!copy && MeetsCopies(waiting.touches))) {
      waiting_.push_back(std::move(waiting));
      continue;
    }
    RestoreDevice(*waiting.state);
    ExecuteRun(frame, waiting.index, waiting.count);
    free_states_.push_back(std::move(waiting.state));
  }
  RestoreDevice(*current);
  free_states_.push_back(std::move(current));
}

std::unique_ptr<GlFrameRenderer::DeviceState> GlFrameRenderer::TakeState() {
  if (free_states_.empty()) return std::make_unique<DeviceState>();
  std::unique_ptr<DeviceState> state = std::move(free_states_.back());
  free_states_.pop_back();
  return state;
}

void GlFrameRenderer::DrainWaiting(const FrameRecord& frame) {
  while (!waiting_.empty()) RunWaiting(frame);
}

void GlFrameRenderer::Forget(uint32_t resource, bool freed) {
  // Texels kept from an earlier snapshot are not the contents any more.
  kept_texels_.erase(resource);
  auto texture = textures_.find(resource);
  if (texture != textures_.end()) {
    // What a surface owes from the texture is paid before it changes.
    PayDebtsHeldBy(texture->second.texture);
    if (freed) {
      FlushCopiesOf(texture->second.texture);
      DeleteTexture(texture->second.texture);
      textures_.erase(texture);
    } else if (!texture->second.stale) {
      // Uploaded once however many changes come before the next read (a
      // texture's levels are written one lock at a time).
      texture->second.stale = true;
      stale_textures_.push_back(resource);
    }
  }
  if (freed) {
    auto surface = surfaces_.find(resource);
    if (surface != surfaces_.end()) {
      FlushCopiesOf(surface->second.texture);
      ForgiveDebtOf(resource);
      DeleteTexture(surface->second.texture);
      surfaces_.erase(surface);
      targets_attached_ = false;
    }
  }
}

GLuint GlFrameRenderer::PictureSurface(uint32_t& width, uint32_t& height) {
  const BoundSurface& target = targets_[0];
  const GLuint surface = target.surface ? SurfaceTexture(target.surface, target.description, false) : 0;
  // The surface as drawn, at the render scale.
  const auto entry = surfaces_.find(target.surface);
  width = surface ? entry->second.width : 0;
  height = surface ? entry->second.height : 0;
  return surface ? ContentsOf(target.surface, surface) : 0;
}

GLuint GlFrameRenderer::FinishedPicture(uint32_t& width, uint32_t& height) {
  GLuint surface = PictureSurface(width, height);
  if (surface && post_effect_.active()) {
    ForgetAppliedStates();
    if (profiling_) Stretch("edge smoothing");
    surface = post_effect_.Apply(surface, width, height);
  }
  if (profiling_) Stretch("read-back");
  return surface;
}

void GlFrameRenderer::HoldPicture(const FrameRecord& frame, Picture& picture, std::function<void(Picture&)> read) {
  uint32_t width = 0, height = 0;
  const GLuint surface = FinishedPicture(width, height);
  held_ = HeldPicture{surface, width, height, &picture, std::move(read), frame.frame_number(), frame_skips_,
                      frame_copy_waits_};
}

void GlFrameRenderer::ReadTexture(uint32_t address, uint32_t layer, uint32_t level, Picture& picture) {
  ForgetAppliedStates();
  picture.width = picture.height = 0;
  picture.rgba.clear();
  CurrentContext current(*context_);
  if (!current) return;
  FlushCopies();
  const auto found = textures_.find(address);
  if (found == textures_.end()) return;
  const TextureEntry& entry = found->second;
  const TextureDescription& d = entry.description;
  if (level >= d.levels) return;
  const LevelLayout l = ComputeLevelLayout(ShapeOf(d), level);
  if (layer >= (entry.target == GL_TEXTURE_CUBE_MAP ? kCubeFaces : l.depth)) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  if (entry.target == GL_TEXTURE_3D) {
    glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, entry.texture, GLint(level), GLint(layer));
  } else {
    const GLenum image = entry.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, image, entry.texture, GLint(level));
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Block-compressed levels cannot be attached: nothing is read.
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    picture.width = l.width;
    picture.height = l.height;
    picture.rgba.resize(size_t{l.width} * l.height * 4);
    GLuint reduced = 0;
    if (entry.scale_x != 1 || entry.scale_y != 1) {
      // A scaled level is read at the guest's size, each texel the filtered
      // average of the texels it covers.
      glGenRenderbuffers(1, &reduced);
      glBindRenderbuffer(GL_RENDERBUFFER, reduced);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(l.width), GLsizei(l.height));
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scale_framebuffer_);
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, reduced);
      glDisable(GL_SCISSOR_TEST);
      glBlitFramebuffer(0, 0, GLint(GlLevelWidth(entry, level)), GLint(GlLevelHeight(entry, level)), 0, 0,
                        GLint(l.width), GLint(l.height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, scale_framebuffer_);
    }
    glReadPixels(0, 0, GLsizei(l.width), GLsizei(l.height), GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    if (reduced) {
      glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
      glDeleteRenderbuffers(1, &reduced);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    }
  }
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

float GlFrameRenderer::SamplerMaxAnisotropy(uint32_t unit) {
  CurrentContext current(*context_);
  if (!current || unit >= uint32_t(kProgramSamplers) || !anisotropic_) return 1.0f;
  GLfloat value = 1.0f;
  glGetSamplerParameterfv(samplers_[unit], GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
  return value;
}

uint32_t GlFrameRenderer::GlLevelWidth(const TextureEntry& entry, uint32_t level) const {
  const uint32_t base = std::min(entry.description.width * entry.scale_x, max_edge_);
  return std::max(1u, base >> std::min(level, 31u));
}

uint32_t GlFrameRenderer::GlLevelHeight(const TextureEntry& entry, uint32_t level) const {
  const uint32_t base = std::min(entry.description.height * entry.scale_y, max_edge_);
  return std::max(1u, base >> std::min(level, 31u));
}

void GlFrameRenderer::ScaleTexture(TextureEntry& entry) {
  ForgetAppliedStates();
  FlushCopiesOf(entry.texture);
  PayDebtsHeldBy(entry.texture);
  const TextureDescription& d = entry.description;
  const GlTextureFormat* format = LookupGlTextureFormat(d.format);
  const TextureShape shape = ShapeOf(d);
  TextureEntry scaled = entry;
  scaled.scale_x = settings_.scale_x;
  scaled.scale_y = settings_.scale_y;
  glGenTextures(1, &scaled.texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(entry.target, scaled.texture);
  glTexParameteri(entry.target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(entry.target, GL_TEXTURE_MAX_LEVEL, GLint(d.levels - 1));
  glTexParameteriv(entry.target, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scale_framebuffer_);
  glDisable(GL_SCISSOR_TEST);
  // Attaches level `level` of face or slice `layer` of `texture` to `side`.
  const auto attach = [&](GLenum side, GLuint texture, uint32_t face, uint32_t slice, uint32_t level) {
    if (entry.target == GL_TEXTURE_3D) {
      glFramebufferTextureLayer(side, GL_COLOR_ATTACHMENT0, texture, GLint(level), GLint(slice));
    } else {
      const GLenum image = entry.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
      glFramebufferTexture2D(side, GL_COLOR_ATTACHMENT0, image, texture, GLint(level));
    }
  };
  for (uint32_t level = 0; level < d.levels; ++level) {
    const LevelLayout l = ComputeLevelLayout(shape, level);
    const GLsizei width = GLsizei(GlLevelWidth(scaled, level)), height = GLsizei(GlLevelHeight(scaled, level));
    for (uint32_t face = 0; face < shape.faces; ++face) {
      if (entry.target == GL_TEXTURE_3D) {
        glTexImage3D(GL_TEXTURE_3D, GLint(level), GLint(format->internal_format), width, height, GLsizei(l.depth), 0,
                     format->format, format->type, nullptr);
      } else {
        const GLenum image =
            entry.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        glTexImage2D(image, GLint(level), GLint(format->internal_format), width, height, 0, format->format,
                     format->type, nullptr);
      }
    }
  }
  // What the texture held, each texel repeated over the texels it becomes.
  for (uint32_t level = 0; level < d.levels; ++level) {
    const LevelLayout l = ComputeLevelLayout(shape, level);
    const uint32_t layers = entry.target == GL_TEXTURE_3D ? l.depth : shape.faces;
    for (uint32_t layer = 0; layer < layers; ++layer) {
      const uint32_t face = entry.target == GL_TEXTURE_3D ? 0 : layer, slice = entry.target == GL_TEXTURE_3D ? layer : 0;
      attach(GL_READ_FRAMEBUFFER, entry.texture, face, slice, level);
      attach(GL_DRAW_FRAMEBUFFER, scaled.texture, face, slice, level);
      if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
          glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glBlitFramebuffer(0, 0, GLint(l.width), GLint(l.height), 0, 0, GLint(GlLevelWidth(scaled, level)),
                          GLint(GlLevelHeight(scaled, level)), GL_COLOR_BUFFER_BIT, GL_NEAREST);
      }
    }
  }
  attach(GL_READ_FRAMEBUFFER, 0, 0, 0, 0);
  attach(GL_DRAW_FRAMEBUFFER, 0, 0, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  DeleteTexture(entry.texture);
  entry = scaled;
}

}  // namespace
}  // namespace rex::graphics::gl

namespace rex::graphics {

std::unique_ptr<FrameRenderer> FrameRenderer::Create(const DrawSettings& settings) {
  using gl::GlContext;
  using gl::GlFrameRenderer;
  using gl::Log;
  std::string reason;
  std::unique_ptr<GlContext> context = GlContext::Create(reason);
  if (!context) {
    Log()->error("No OpenGL 3.3 context to draw frames with ({}); frames stay black", reason);
    return nullptr;
  }
  Log()->info("Drawing frames with OpenGL on {} ({} display)", context->renderer(), context->platform());
  auto renderer = std::make_unique<GlFrameRenderer>(std::move(context), settings);
  if (!renderer->Initialize()) {
    Log()->error("The OpenGL programs could not be set up; frames stay black");
    return nullptr;
  }
  Log()->info("Display settings: {}", DescribeDrawSettings(renderer->settings()));
  return renderer;
}

void GuestSnapshot::Clear() {
  bytes_ = 0;
  stretches_.clear();
  texels_.clear();
  used_texels_.clear();
}

void GuestSnapshot::Add(const uint8_t* guest_base, uint32_t address, uint32_t size) {
  const std::span<const uint8_t> bytes = gl::GuestBytes(guest_base, address, size);
  if (bytes.empty()) return;
  std::vector<uint8_t>& stretch = stretches_[Key(address, size)];
  if (stretch.empty()) {
    stretch.assign(bytes.begin(), bytes.end());
    bytes_ += stretch.size();
  }
}

void GuestSnapshot::AddTexels(const uint8_t* guest_base, uint32_t texture, uint32_t address, uint32_t size) {
  Add(guest_base, address, size);
  if (stretches_.count(Key(address, size))) texels_.emplace_back(texture, Key(address, size));
}

std::span<const uint8_t> GuestSnapshot::Use(uint32_t address, uint32_t size) const {
  const auto found = stretches_.find(Key(address, size));
  return found != stretches_.end() ? std::span<const uint8_t>(found->second) : std::span<const uint8_t>();
}

std::span<const uint8_t> GuestSnapshot::UseTexels(uint32_t texture, uint32_t address, uint32_t size) {
  const std::span<const uint8_t> bytes = Use(address, size);
  if (!bytes.empty()) used_texels_.push_back(texture);
  return bytes;
}

void GuestSnapshot::TakeUnusedTexels(KeptTexels& kept) {
  for (const auto& [texture, key] : texels_) {
    const auto found = stretches_.find(key);
    if (found == stretches_.end() || std::find(used_texels_.begin(), used_texels_.end(), texture) != used_texels_.end()) {
      continue;
    }
    kept[texture] = {key, found->second};
  }
  texels_.clear();
  used_texels_.clear();
}

void PictureExchange::Publish() {
  std::lock_guard lock(mutex_);
  std::swap(back_, middle_);
  fresh_ = true;
}

const Picture* PictureExchange::TakeNewest() {
  std::lock_guard lock(mutex_);
  if (!fresh_) return nullptr;
  std::swap(front_, middle_);
  fresh_ = false;
  return &slots_[front_];
}

}  // namespace rex::graphics

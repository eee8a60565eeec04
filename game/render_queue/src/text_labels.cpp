/*
 * Lays out glyph rectangles as textured vertices in a fixed set of labels and draws each label
 * above a point in the scene. LayoutTextLabel stores pixel positions and the address of the anchor
 * point; DrawTextLabel reads that point afresh on each draw, projects it and scales the stored
 * vertices around it. A non-zero anchor is what marks a label as visible. The constants from
 * WriteTextLabelImageData must be in place before drawing, and ConstructTextLabels puts all labels
 * in the hidden state.
 */
#include "game/render_queue/text_labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_handlers/texture_queries.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "queue_internal.h"

namespace game {

namespace {

// Pixels added after every glyph; the one after the last glyph is taken off again when the label
// is centred.
constexpr uint32_t kGlyphGap = 2;
using queue_internal::kMatrixBytes;

rex::GuestRef<TextLabel> Label(uint32_t label) { return GuestRef<TextLabel>(label); }

// LayoutTextLabel steps through the vertices with literal multiples of 20, so LabelVertex must
// stay 20 bytes long.
uint32_t VertexAddress(uint32_t label, uint32_t index) {
  return label + uint32_t(offsetof(TextLabel, vertices)) + uint32_t(sizeof(LabelVertex)) * index;
}

void CopyVertex(uint32_t from, uint32_t to) { std::memmove(GuestToHost(to), GuestToHost(from), sizeof(LabelVertex)); }

// Label numbers come from the view-node code: one past the sixteen labels
// would reach other globals.
bool KnownLabel(const char* routine, uint32_t number) {
  if (number < kTextLabelCount) return true;
  if (auto* log = CoreLogger()) log->warn("{}: no text label {}; ignored", routine, number);
  return false;
}

void Hide(uint32_t label) {
  auto l = Label(label);
  l->anchor = 0;
  l->vertexCount = 0;
}

}  // namespace

void WriteTextLabelImageData() {
  // The four scale values depend on each other: the fade rate is 1 / (150 - 1), and span plus base
  // make 1. Halfway, at 75.5, the scale is (1 - 74.5 / 149) * 0.75 + 0.25 = 0.625. Moving a
  // distance means changing the rate too.
  Store<float>(kLabelNearDistance, 1.0f);
  Store<float>(kLabelFarDistance, 150.0f);
  // Full size at the near distance, a quarter at the far one.
  Store<float>(kLabelFadeRate, 1.0f / 149.0f);
  Store<float>(kLabelScaleSpan, 0.75f);
  Store<float>(kLabelScaleBase, 0.25f);
  Store<float>(kLabelLift, 1.0f);
  // Also used in DrawTextLabel's vertical half-pixel shift, even for labels that are not flipped,
  // so another value would move all labels up or down.
  Store<float>(kLabelFlipFactor, -1.0f);
  // Pixels to clip space, x to the right and y downwards.
  Store<float>(kLabelClipScaleX, 2.0f);
  Store<float>(kLabelClipScaleY, -2.0f);
}

void ConstructTextLabels() {
  for (uint32_t number = 0; number < kTextLabelCount; ++number) Hide(TextLabelAddress(number));
}

void HideTextLabel(uint32_t number) {
  // Clears the anchor alone: the vertices and their count stay, but nothing is drawn until the
  // next layout sets an anchor.
  if (KnownLabel("HideTextLabel", number)) Label(TextLabelAddress(number))->anchor = 0;
}

void LayoutTextLabelAt(uint32_t number, uint32_t anchor, uint32_t glyphs, uint32_t glyph_count) {
  if (KnownLabel("LayoutTextLabelAt", number)) LayoutTextLabel(TextLabelAddress(number), anchor, glyphs, glyph_count);
}

// Positions stay in pixels, while texture coordinates become fractions: u = 64 on a texture 256
// wide gives 0.25. The label's texture size is the divisor, so it must be stored before the first
// vertex is written.
void WriteLabelVertex(uint32_t label, uint32_t vertex, int16_t x, int16_t y, int16_t z, uint16_t u, uint16_t v) {
  auto l = Label(label);
  auto out = GuestRef<LabelVertex>(vertex);
  out->x = float(x);
  out->y = float(y);
  out->z = float(z);
  out->u = float(double(u) / double(int32_t(l->textureWidth)));
  out->v = float(double(v) / double(int32_t(l->textureHeight)));
}

// Builds one triangle strip for the whole text. Glyph widths of 10 and 8 put the pen at 12 and
// then 22, which gives 12 vertices and a text width of 22 - 2 = 20, half of which becomes the
// centre offset. The anchor is kept as an address, so the point must stay valid while the label is
// shown.
void LayoutTextLabel(uint32_t label, uint32_t anchor, uint32_t glyphs, uint32_t glyph_count) {
  auto l = Label(label);
  l->textureKey = kTextLabelFontKey;
  const uint32_t font = LookupTextureEntry(kTextLabelFontKey);
  const uint32_t width = font != 0 ? GetTextureWidth(font, 0) : 0, height = font != 0 ? GetTextureHeight(font, 0) : 0;
  // A missing font or an empty one ends here, before its size could be used as a divisor.
  if (width == 0 || height == 0) {
    Hide(label);
    if (auto* log = CoreLogger()) {
      log->warn("TextLabel {:08X}: font texture {:08X} is not there; the label stays hidden", label,
                kTextLabelFontKey);
    }
    return;
  }
  l->textureWidth = int32_t(width);
  l->textureHeight = int32_t(height);
  l->anchor = anchor;
  // Must be zero before the loop, since each glyph finds its place in the buffer from this count.
  l->vertexCount = 0;
  // Only the low 16 bits count: 0x10003 means 3 glyphs.
  uint32_t count = glyph_count & 0xFFFF;
  if (count > kTextLabelGlyphLimit) {
    if (auto* log = CoreLogger()) {
      log->warn("TextLabel {:08X}: {} glyphs cut to {}", label, count, kTextLabelGlyphLimit);
    }
    count = kTextLabelGlyphLimit;
  }
  int16_t pen = 0, tallest = 0;
  for (uint32_t g = 0; g < count; ++g) {
    auto rect = GuestRef<GlyphRect>(glyphs + uint32_t(sizeof(GlyphRect)) * g);
    const int16_t gw = rect->width, gh = rect->height;
    const uint16_t gx = uint16_t(int16_t(rect->x)), gy = uint16_t(int16_t(rect->y));
    const int16_t right = int16_t(pen + gw);
    const uint16_t u_right = uint16_t(gx + uint16_t(gw)), v_bottom = uint16_t(gy + uint16_t(gh));
    const uint32_t first = VertexAddress(label, l->vertexCount);
    WriteLabelVertex(label, first, pen, 0, 0, gx, gy);
    // The first and last corner of each glyph are written twice. The repeats make triangles
    // without area between neighbouring glyphs, so one strip can hold separate quads with gaps.
    CopyVertex(first, first + 20);
    WriteLabelVertex(label, first + 40, pen, gh, 0, gx, v_bottom);
    WriteLabelVertex(label, first + 60, right, 0, 0, u_right, gy);
    WriteLabelVertex(label, first + 80, right, gh, 0, u_right, v_bottom);
    CopyVertex(first + 80, first + 100);
    tallest = std::max(tallest, gh);
    pen = int16_t(pen + gw + int16_t(kGlyphGap));
    l->vertexCount = l->vertexCount + 6;
  }
  l->height = float(tallest);
  l->centreOffset = float(int32_t(pen) - int32_t(kGlyphGap)) * Load<float>(kImageOneHalf);
}

void BeginTextLabelStates() {
  const uint32_t device = GraphicsGlobals()->Device;
  // Flipping a label mirrors its x positions and so reverses the winding; with culling on, one of
  // the two forms would vanish. DrawTextLabels turns depth writing back on but leaves this cull
  // mode set.
  SetDeviceRenderState(device, kCullModeState, kCullNone);
  SetDeviceRenderState(device, kDepthWriteState, 0);
}

void DrawTextLabels(uint32_t camera, uint8_t flip) {
  BeginTextLabelStates();
  for (uint32_t number = 0; number < kTextLabelCount; ++number) DrawTextLabel(TextLabelAddress(number), camera, flip);
  SetDeviceRenderState(GraphicsGlobals()->Device, kDepthWriteState, 1);
}

// Takes a point of four floats as a row vector through model, view and projection, divides by w
// and maps to pixels; three floats are written to out. With a unit of 1 and a half of 0.5, a
// divided x and y of 0.5 in a 1280 by 720 viewport at the origin give 960 and 180.
void ProjectToViewport(uint32_t out, uint32_t point, uint32_t model, uint32_t view, uint32_t projection, float x,
                       float y, float width, float height, float min_z, float max_z) {
  GuestStackFrame frame;
  const uint32_t m = frame.Allocate(kMatrixBytes);
  MultiplyMatrix4x4(m, model, view);
  // The product overwrites its own first operand, so this relies on MultiplyMatrix4x4 allowing the
  // output to be an input.
  MultiplyMatrix4x4(m, m, projection);
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) p[i] = Load<float>(point + 4 * i);
  float r[4];
  for (uint32_t j = 0; j < 4; ++j) {
    r[j] = p[0] * Load<float>(m + 4 * j) + p[1] * Load<float>(m + 16 + 4 * j) + p[2] * Load<float>(m + 32 + 4 * j) +
           p[3] * Load<float>(m + 48 + 4 * j);
  }
  const float nx = r[0] / r[3], ny = r[1] / r[3], nz = r[2] / r[3];
  const float half = Load<float>(kImageOneHalf), unit = ScreenUnit();
  Store<float>(out, x + (unit + nx) * width * half);
  // The sign differs from x because clip space grows upwards and pixel rows grow downwards.
  Store<float>(out + 4, y + (unit - ny) * height * half);
  Store<float>(out + 8, min_z + nz * (max_z - min_z));
}

void DrawTextLabel(uint32_t label, uint32_t camera, uint8_t flip) {
  auto l = Label(label);
  const uint32_t anchor = l->anchor;
  if (anchor == 0) return;
  const float ax = Load<float>(anchor), ay = Load<float>(anchor + 4), az = Load<float>(anchor + 8);
  const float dx = ax - Load<float>(camera), dy = ay - Load<float>(camera + 4), dz = az - Load<float>(camera + 8);
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float near = Load<float>(kLabelNearDistance);
  // Both limits are still drawn. The cut also keeps the scale below between a quarter and full
  // size, as the formula would go on past them.
  if (distance < near || distance > Load<float>(kLabelFarDistance)) return;
  const float unit = ScreenUnit();
  const float scale =
      (unit - (distance - near) * Load<float>(kLabelFadeRate)) * Load<float>(kLabelScaleSpan) +
      Load<float>(kLabelScaleBase);

  const uint32_t device = GraphicsGlobals()->Device;
  SetTextureForDraw(LookupTextureEntry(l->textureKey), 0);
  BindDeclarationAndProgram(device, 1, 2);
  SetPixelConstant(device, 0, unit, unit, unit, unit);

  GuestStackFrame frame;
  const uint32_t lifted = frame.Allocate(16), viewport = frame.Allocate(sizeof(console::GuestViewport)),
                 matrices = frame.Allocate(3 * kMatrixBytes), screen = frame.Allocate(16);
  Store<float>(lifted, ax);
  // Only y is raised, so the label floats above the anchor in model space, before any matrix is
  // applied.
  Store<float>(lifted + 4, ay + Load<float>(kLabelLift));
  Store<float>(lifted + 8, az);
  Store<float>(lifted + 12, unit);
  console::GetViewport(device, viewport);
  auto vp = GuestRef<console::GuestViewport>(viewport);
  const uint32_t state = CurrentDrawTransform();
  const std::size_t sources[3] = {offsetof(DrawState, model), offsetof(DrawState, view),
                                  offsetof(DrawState, projection)};
  // Copied in the order model, view, projection, which the three matrix arguments below depend on.
  for (uint32_t k = 0; k < 3; ++k) {
    std::memmove(GuestToHost(matrices + kMatrixBytes * k), GuestToHost(state + uint32_t(sources[k])), kMatrixBytes);
  }
  const float view_width = float(uint32_t(vp->Width)), view_height = float(uint32_t(vp->Height));
  ProjectToViewport(screen, lifted, matrices, matrices + kMatrixBytes, matrices + 2 * kMatrixBytes,
                    float(uint32_t(vp->X)), float(uint32_t(vp->Y)), view_width, view_height, vp->MinZ, vp->MaxZ);
  const float px = Load<float>(screen), py = Load<float>(screen + 4), pz = Load<float>(screen + 8);
  // A point whose viewport depth is negative is dropped before any vertex space is asked for.
  if (pz < ScreenZero()) return;

  const uint32_t count = l->vertexCount;
  const uint32_t space = CallGuest<uint32_t>(console::BeginVerticesAddress(), device, console::kPrimitiveTriangleStrip,
                                             count, uint32_t(sizeof(LabelVertex)));
  if (space != 0) {
    const float centre = l->centreOffset, height = l->height;
    const float flip_factor = Load<float>(kLabelFlipFactor);
    const float per_x = unit / view_width, per_y = unit / view_height;
    const float scale_x = per_x * Load<float>(kLabelClipScaleX), scale_y = per_y * Load<float>(kLabelClipScaleY);
    for (uint32_t k = 0; k < count; ++k) {
      auto in = GuestRef<LabelVertex>(VertexAddress(label, k));
      auto out = GuestRef<LabelVertex>(space + uint32_t(sizeof(LabelVertex)) * k);
      // Offsets are taken from the middle of the text and the foot of its tallest glyph, then
      // scaled, so the label shrinks towards the projected point and stands above it.
      float ox = (float(in->x) - centre) * scale;
      // Negating the offset, not the final position, mirrors the text about its own centre and
      // leaves it in place.
      if (flip != 0) ox = ox * flip_factor;
      const float oy = (float(in->y) - height) * scale;
      const float sx = px + ox, sy = py + oy;
      // A pixel is 2 / width in clip space, so per_x is half a pixel. At 1280 wide, sx = 640 gives
      // 1 - 1 - 1/1280, half a pixel left of centre; y moves half a pixel up in the same way.
      out->x = sx * scale_x - unit - per_x;
      out->y = sy * scale_y + unit - per_y * flip_factor;
      // Depth is reversed on output: with a unit of 1, a projected 0.9 is written as 0.1.
      out->z = unit - pz;
      out->u = in->u;
      out->v = in->v;
    }
  }
  CallGuest(console::EndVerticesAddress(), device);
}

// Only ConstructTextLabels goes into the function table, paired with its guest adapter.
void RegisterTextLabelRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&ConstructTextLabels>(), &rex::GuestAdapter<&ConstructTextLabels>);
}

}  // namespace game

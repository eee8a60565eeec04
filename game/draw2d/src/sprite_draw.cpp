/*
 * Keeps a screen element's sprite entries and draws them. InitElementSpriteList must run first: it
 * saves the entries' starting corners as base quads and allocates the per-entry words.
 * BuildScreenTransform then writes an entry's corners from its base quad, and DrawHudSpriteGroups
 * walks the entries in order, sending a visible one out as a quad or, through its per-entry word,
 * as a fan. Both shapes are drawn with the global target set under the identity transform.
 */
#include "game/draw2d/sprite_draw.h"

#include <cstring>

#include "console/heap.h"
#include "game/draw2d/layer_2d.h"
#include "game/math/math.h"
#include "game/screen_elements/screen_element.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "draw2d_internal.h"

namespace game {

namespace {

// The base quads and per-entry words: count x 64 and count x 4 bytes, none
// for a count of 0 or less.
uint32_t SpriteListBytes(int32_t count, uint32_t stride) { return count > 0 ? uint32_t(count) * stride : 0; }

void WriteIdentity(uint32_t matrix) {
  for (uint32_t i = 0; i < 16; ++i) Store<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

float MatrixAt(uint32_t matrix, uint32_t row, uint32_t column) { return Load<float>(matrix + 16 * row + 4 * column); }

}  // namespace

// entries and texture_table are kept by address, not copied, so they must stay valid as long as
// the element is drawn.
void InitElementSpriteList(uint32_t element, uint32_t entries, int32_t count, uint32_t texture_table) {
  auto e = Element(element);
  e->entries = entries;
  e->entryCount = count;
  e->textureTable = texture_table;
  // A count whose arrays would pass 32-bit sizes has no room in the heap.
  const uint32_t quads = console::OperatorNewArray(SpriteListBytes(count, kBaseQuadSize));
  e->baseQuads = quads;
  const uint32_t words = console::OperatorNewArray(SpriteListBytes(count, 4));
  e->perEntryWords = words;
  for (int32_t i = 0; i < count; ++i) {
    // Copies the leading bytes of the entry, so a sprite entry has to begin with the layout of a
    // base quad.
    std::memcpy(GuestToHost(quads + kBaseQuadSize * uint32_t(i)), GuestToHost(entries + kSpriteEntrySize * uint32_t(i)),
                kBaseQuadSize);
    // 0 stands for no fan record; a fan entry is skipped until the word is filled in.
    Store<uint32_t>(words + 4 * uint32_t(i), 0);
  }
  // -1 matches no entry index, so no state packets are queued until these are set.
  e->firstStateIndex = -1;
  e->secondStateIndex = -1;
  e->thirdStateIndex = -1;
}

void SetupScreenMatrix(uint32_t out, uint32_t in, uint32_t scale) {
  GuestStackFrame frame;
  const uint32_t diagonal = frame.Allocate(64);
  WriteIdentity(diagonal);
  // 20 bytes is one row plus one column, so this writes elements 0, 5 and 10; the last diagonal
  // element stays 1.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(diagonal + 20 * i, Load<float>(scale + 4 * i));
  MultiplyMatrix4x4(out, in, diagonal);
}

void BuildScreenTransform(uint32_t element, int32_t index, float angle, float pivot_x, float pivot_y, float scale_x,
                          float scale_y, float position_x, float position_y) {
  if (!IsElementEntry(element, index) || Element(element)->baseQuads == 0) return;
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64), scale = frame.Allocate(16), s = frame.Allocate(64);
  const uint32_t turn = frame.Allocate(64), r = frame.Allocate(64), m = frame.Allocate(64);
  WriteIdentity(identity);
  Store<float>(scale, scale_x);
  Store<float>(scale + 4, scale_y);
  Store<float>(scale + 8, Load<float>(kHighConstant));
  Store<float>(scale + 12, 0.0f);
  SetupScreenMatrix(s, identity, scale);
  BuildRotationZ(turn, angle);
  MultiplyMatrix4x4(r, identity, turn);
  // Scale and turn do not commute when scale_x and scale_y differ, so the operand order has to
  // stay.
  MultiplyMatrix4x4(m, s, r);
  // The position is stored after the products, so it is neither scaled nor turned.
  Store<float>(m + 48, position_x);
  Store<float>(m + 52, position_y);
  const float low = Load<float>(kLowConstant);
  auto base = ElementBaseQuad(element, index);
  auto entry = ElementEntry(element, index);
  for (int k = 0; k < 4; ++k) {
    // Starts from the base quad and not from the entry, so repeated calls do not add up. With
    // angle 0, scale_x 2, pivot_x 10 and position_x 100, a base x of 30 gives (30 - 10) * 2 + 100
    // = 140.
    const float a = float(base->x[k]) - pivot_x, b = float(base->y[k]) - pivot_y;
    float out[2];
    for (uint32_t c = 0; c < 2; ++c) {
      const float ax = a * MatrixAt(m, 0, c), by = b * MatrixAt(m, 1, c), lz = low * MatrixAt(m, 2, c);
      out[c] = ((ax + by) + lz) + MatrixAt(m, 3, c);
    }
    entry->x[k] = out[0];
    entry->y[k] = out[1];
  }
}

void DrawHudSpriteGroups(uint32_t element) {
  Apply2dDrawModeFromGlobal();
  auto e = Element(element);
  for (int32_t i = 0; i < int32_t(e->entryCount); ++i) {
    // Tested before visibility, so a hidden entry still switches the state. When two of the
    // indices are equal, only the earlier branch runs.
    if (i == e->firstStateIndex) {
      Queue2dStateA();
    } else if (i == e->secondStateIndex) {
      Queue2dStateB();
      Queue2dStateC();
    } else if (i == e->thirdStateIndex) {
      Queue2dStateD();
    }
    auto s = ElementEntry(element, i);
    if (s->visible == 0) continue;
    const uint32_t texture = Load<uint32_t>(e->textureTable + 4 * uint32_t(int32_t(s->textureIndex)));
    if (s->drawKind == 1) {
      const uint32_t record = Load<uint32_t>(e->perEntryWords + 4 * uint32_t(i));
      if (record == 0) continue;
      auto fan = GuestRef<SpriteFanRecord>(record);
      // The shape comes from the record, colour and texture from the entry; the entry's own
      // corners are not used.
      DrawSpriteFan(fan->x, fan->y, fan->u, fan->v, fan->n, s->red, s->green, s->blue, s->alpha, texture);
      continue;
    }
    EmitSpriteQuads(s->x[0], s->y[0], s->x[1], s->y[1], s->x[2], s->y[2], s->x[3], s->y[3], s->u[0], s->u[1], s->u[2],
                    s->u[3], s->v[0], s->v[1], s->v[2], s->v[3], s->red, s->green, s->blue, s->alpha, texture);
  }
  Apply2dDrawModeBFromGlobal();
}

void EmitSpriteQuads(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, int32_t u0,
                     int32_t u1, int32_t u2, int32_t u3, int32_t v0, int32_t v1, int32_t v2, int32_t v3, float red,
                     float green, float blue, float alpha, uint32_t texture) {
  GuestStackFrame frame;
  const uint32_t vertices = frame.Allocate(4 * sizeof(Vertex2d)), texels = frame.Allocate(4 * sizeof(TexelPair));
  const float xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
  const int32_t us[4] = {u0, u1, u2, u3}, vs[4] = {v0, v1, v2, v3};
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
    v->x = xs[k];
    v->y = ys[k];
    v->spare[0] = 0;
    v->spare[1] = 0;
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    // Texels are taken as they are, not scaled by the texture's size, and cut to 16 bits: -1
    // becomes 65535.
    t->u = uint16_t(uint32_t(us[k]));
    t->v = uint16_t(uint32_t(vs[k]));
  }
  DrawTexturedQuad(draw2d_internal::GlobalSet(), vertices, texels, red, green, blue, alpha, texture);
}

void DrawSpriteFan(uint32_t xs, uint32_t ys, uint32_t us, uint32_t vs, int32_t n, float red, float green, float blue,
                   float alpha, uint32_t texture) {
  // A fan of n triangles needs n + 2 points, so 4 triangles read 6 values from each array. The
  // 64-bit sum cannot overflow for any n.
  const int64_t points = int64_t(n) + 2;
  if (points <= 0) return;
  const uint64_t vertex_bytes = uint64_t(points) * sizeof(Vertex2d);
  if (vertex_bytes > 0xFFFFFFFFu) {
    if (auto* log = CoreLogger()) log->warn("[2d] a fan of {} triangles does not fit a vertex array; not drawn", n);
    return;
  }
  const uint32_t vertices = console::OperatorNewForInput(uint32_t(vertex_bytes));
  // Not tried when the vertices failed. The size fits 32 bits because a TexelPair is smaller than
  // the Vertex2d checked above.
  const uint32_t texels = vertices != 0 ? console::OperatorNewForInput(uint32_t(points) * sizeof(TexelPair)) : 0;
  if (texels != 0) {
    for (uint32_t k = 0; k < uint32_t(points); ++k) {
      auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
      v->x = Load<float>(xs + 4 * k);
      v->y = Load<float>(ys + 4 * k);
      auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
      t->u = uint16_t(Load<uint32_t>(us + 4 * k));
      t->v = uint16_t(Load<uint32_t>(vs + 4 * k));
    }
    DrawTexturedFan(draw2d_internal::GlobalSet(), vertices, texels, uint32_t(n), red, green, blue, alpha, texture);
  }
  console::OperatorDeleteArray(texels);
  console::OperatorDeleteArray(vertices);
}

void RegisterSpriteDrawRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInitElementSpriteListAddress, &rex::GuestAdapter<&InitElementSpriteList>);
  builder.Add(kDrawHudSpriteGroupsAddress, &rex::GuestAdapter<&DrawHudSpriteGroups>);
}

}  // namespace game

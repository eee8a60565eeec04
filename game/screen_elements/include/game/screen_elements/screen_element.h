// The screen element head: the 48 bytes that start every 2D screen element
// (HUD and menu elements, data-built layouts). It holds a list of 96-byte
// sprite entries, each one textured quad, and a table of named entries that
// names groups of consecutive sprite entries. The operations here set an
// entry's texel rectangle, corners and texel words, move its quad, build,
// search and release the named-entry table, release the head's buffers and
// acquire the textures of a texture list. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// --- Records -------------------------------------------------------------------

struct ScreenElement {
  be<uint32_t> entries;         // SpriteEntry array (stride 96); not owned
  be<uint32_t> baseQuads;       // entry count x 64 bytes, owned (array allocation)
  be<int32_t> entryCount;
  be<uint32_t> textureTable;    // texture record words, by texture index; not owned
  be<uint32_t> perEntryWords;   // entry count words (a fan entry's SpriteFanRecord), owned
  be<int32_t> firstStateIndex;  // entry before which the draw queues render state A; -1 none
  be<int32_t> secondStateIndex; // ... states B and C
  be<int32_t> thirdStateIndex;  // ... state D
  be<uint32_t> namedEntries;    // NamedEntry array (stride 12), owned
  be<int32_t> namedEntryCount;
  be<uint32_t> namedEntryBlock; // the block the table was built from; not owned
  be<uint32_t> namedEntryBlockSize;
};
static_assert(offsetof(ScreenElement, baseQuads) == 4);
static_assert(offsetof(ScreenElement, entryCount) == 8);
static_assert(offsetof(ScreenElement, textureTable) == 12);
static_assert(offsetof(ScreenElement, perEntryWords) == 16);
static_assert(offsetof(ScreenElement, firstStateIndex) == 20);
static_assert(offsetof(ScreenElement, secondStateIndex) == 24);
static_assert(offsetof(ScreenElement, thirdStateIndex) == 28);
static_assert(offsetof(ScreenElement, namedEntries) == 32);
static_assert(offsetof(ScreenElement, namedEntryCount) == 36);
static_assert(offsetof(ScreenElement, namedEntryBlock) == 40);
static_assert(offsetof(ScreenElement, namedEntryBlockSize) == 44);
static_assert(sizeof(ScreenElement) == 48);

// One textured quad. Corner 0 is the top left, 1 the top right, 2 the bottom
// right and 3 the bottom left.
struct SpriteEntry {
  be<float> x[4];
  be<float> y[4];
  be<int32_t> u[4];
  be<int32_t> v[4];
  be<float> red, green, blue, alpha;
  be<int32_t> textureIndex;
  be<uint32_t> visible;   // 0: not drawn
  be<uint32_t> dataWord;  // carried from the data
  be<uint32_t> drawKind;  // 1: a fan through the entry's SpriteFanRecord
};
static_assert(offsetof(SpriteEntry, y) == 16);
static_assert(offsetof(SpriteEntry, u) == 32);
static_assert(offsetof(SpriteEntry, v) == 48);
static_assert(offsetof(SpriteEntry, red) == 64);
static_assert(offsetof(SpriteEntry, alpha) == 76);
static_assert(offsetof(SpriteEntry, textureIndex) == 80);
static_assert(offsetof(SpriteEntry, visible) == 84);
static_assert(offsetof(SpriteEntry, dataWord) == 88);
static_assert(offsetof(SpriteEntry, drawKind) == 92);
static_assert(sizeof(SpriteEntry) == 96);

// The base quad of an entry: its first 64 bytes as they were when the sprite
// list was built.
struct BaseQuad {
  be<float> x[4];
  be<float> y[4];
  be<int32_t> u[4];
  be<int32_t> v[4];
};
static_assert(sizeof(BaseQuad) == 64);

// Texel coordinates of the edges of an atlas cell.
struct TexelRect {
  be<int32_t> left, top, right, bottom;
};
static_assert(sizeof(TexelRect) == 16);

struct NamedEntry {
  be<uint32_t> name;  // own heap copy, NUL-terminated
  be<int32_t> first;  // first sprite entry of the group
  be<int32_t> count;  // consecutive sprite entries
};
static_assert(sizeof(NamedEntry) == 12);

// A texture list block: a word not read, the record count, then records of
// (image offset from the block's start, texture id, a word not read).
struct TextureListRecord {
  be<uint32_t> imageOffset;
  be<uint32_t> textureId;
  be<uint32_t> unused;
};
static_assert(sizeof(TextureListRecord) == 12);
inline constexpr uint32_t kTextureListCount = 4;
inline constexpr uint32_t kTextureListRecords = 8;

// Screen element textures: group 5, keys 0x05000000 + texture id.
inline constexpr uint32_t kElementTextureGroup = 5;
inline constexpr uint32_t kElementTextureKeyBase = 0x05000000;

inline constexpr uint32_t kSpriteEntrySize = sizeof(SpriteEntry);
inline constexpr uint32_t kBaseQuadSize = sizeof(BaseQuad);

// --- Guest addresses -------------------------------------------------------------

inline constexpr uint32_t kReleaseElementBuffersAddress = 0x820F8A28;
inline constexpr uint32_t kLookupElementResourcesAddress = 0x820F8F20;
inline constexpr uint32_t kBindElementDataAddress = 0x820F9098;
inline constexpr uint32_t kReleaseElementEntriesAddress = 0x820F90F8;
inline constexpr uint32_t kFindElementEntryByNameAddress = 0x820F9170;

// --- Access ------------------------------------------------------------------------

inline GuestRef<ScreenElement> Element(uint32_t element) { return GuestRef<ScreenElement>(element); }
// True when 0 <= index < the element's entry count.
bool IsElementEntry(uint32_t element, int32_t index);
// Visits the entries of the run first .. first + count - 1 that the element
// has, in order, as visit(index, j) with j the place in the run: a count or
// first read from game data takes no more steps than the element has
// entries, and first + j never overflows.
template <typename Visit> void ForEachEntryOfRun(uint32_t element, int32_t first, int32_t count, Visit visit) {
  const int64_t entries = int64_t(int32_t(Element(element)->entryCount));
  const int64_t lo = first > 0 ? int64_t(first) : 0;
  const int64_t end = int64_t(first) + (count > 0 ? int64_t(count) : 0);
  for (int64_t i = lo; i < end && i < entries; ++i) visit(int32_t(i), int32_t(i - first));
}
// The address of entry `index` (no check).
inline uint32_t ElementEntryAddress(uint32_t element, int32_t index) {
  return Element(element)->entries + kSpriteEntrySize * uint32_t(index);
}
inline GuestRef<SpriteEntry> ElementEntry(uint32_t element, int32_t index) {
  return GuestRef<SpriteEntry>(ElementEntryAddress(element, index));
}
// The base quad of entry `index` (no check).
inline GuestRef<BaseQuad> ElementBaseQuad(uint32_t element, int32_t index) {
  return GuestRef<BaseQuad>(Element(element)->baseQuads + kBaseQuadSize * uint32_t(index));
}

// --- Entry operations (nothing for an index outside the entries) -------------------

// u = left, right, right, left; v = top, top, bottom, bottom.
void SetElementRect(uint32_t element, int32_t index, uint32_t rect);
void SetEntryQuadFloats(uint32_t element, int32_t index, float x0, float y0, float x1, float y1, float x2, float y2,
                        float x3, float y3);
void SetEntryVertexWords(uint32_t element, int32_t index, int32_t u0, int32_t v0, int32_t u1, int32_t v1, int32_t u2,
                         int32_t v2, int32_t u3, int32_t v3);
void OffsetEntryQuad(uint32_t element, int32_t index, float dx, float dy);
// Moves the quad so that corner 0 lands on (x, y).
void MoveEntryQuadTo(uint32_t element, int32_t index, float x, float y);

// --- Named entries -------------------------------------------------------------------

// Binds the named-entry block and builds the table: 1 for a null block or
// size 0 (nothing built), else AllocateElementArray's result. A table the
// element already holds is released first. Only whole records inside the
// block count; a record that reaches past its end ends the walk (logged).
int32_t BindElementData(uint32_t element, uint32_t block, uint32_t size);
// Builds the table from the bound block: 0 when built (or nothing to
// build), 1 when the walk meets more records than were counted.
int32_t AllocateElementArray(uint32_t element);
// The first entry index of the first group named `name`, or -1.
int32_t FindElementEntryByName(uint32_t element, uint32_t name);
// That group's NamedEntry, or 0.
uint32_t FindElementEntry(uint32_t element, uint32_t name);
// Frees the names and the table; clears the table word.
void ReleaseElementEntries(uint32_t element);

// --- Head buffers and textures --------------------------------------------------------

// Frees the base quads and the per-entry words and clears both words.
void ReleaseElementBuffers(uint32_t element);
// Acquires every texture of the list under group 5 (key 0x05000000 + id);
// always 0. Records past the list's allocation and images whose offset lies
// outside it are skipped (logged).
int32_t LookupElementResources(uint32_t block);

}  // namespace game

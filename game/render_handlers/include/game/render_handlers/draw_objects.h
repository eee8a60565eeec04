// Draw objects: the render-side form of one model geometry block, a part
// table (DrawItemList) with a material per part, a vertex set
// (DrawTextureSet) and an index set (DrawBatchSet), built on the render
// thread and drawn part by part with the Direct3D device.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/support/guest.h"

namespace game {

struct DrawObject {
  uint8_t flag;  // enable byte, the creator's flag
  uint8_t pad[3];
  be<uint32_t> partTable;  // DrawPartTable, 0: none
  be<uint32_t> vertexSet;  // VertexSet, 0: none
  be<uint32_t> indexSet;   // IndexSet, 0: none
};
static_assert(offsetof(DrawObject, partTable) == 4);
static_assert(sizeof(DrawObject) == 16);

// Six words; each array has `count` entries.
struct DrawPartTable {
  be<uint32_t> count;
  be<uint32_t> materials;       // MeshMaterial per part, 0 for an empty part
  be<uint32_t> primitiveTypes;  // 0x7FFFFFFF for an empty part
  be<uint32_t> ranges;          // DrawPartRange
  be<uint32_t> centres;         // float4 (x, y, z, 1)
  be<uint32_t> radii;           // f32
};
static_assert(sizeof(DrawPartTable) == 24);

struct DrawPartRange {
  be<uint16_t> rangeCount;
  uint8_t pad[2];
  be<uint32_t> firstVertexSlot;
  be<uint32_t> firstIndexSlot;
};
static_assert(sizeof(DrawPartRange) == 12);

// Fills `object` from a geometry block: a block that is not one, or that
// does not fit its allocation, gives an empty object (three zero words).
// Returns the object.
uint32_t ConstructDrawObject(uint32_t object, uint32_t block, uint8_t flag);
// Fills a part table from a relocated part section; the vertex set and the
// flag are not read. Returns the table.
uint32_t BuildDrawPartTable(uint32_t table, uint32_t part_section, uint32_t vertex_set, uint32_t index_set,
                            uint8_t flag);

// Holder words: the object's address, or 0.
void CreateDrawObject(uint32_t holder, uint32_t block, uint8_t flag);
void ReleaseDrawObject(uint32_t holder);
// Releases what the object owns and clears its words.
void DestroyDrawObjectParts(uint32_t object);
// Releases the materials and arrays of a part table (DestroyDrawItemList).
void ReleaseDrawPartTable(uint32_t table);
// Releases the buffers of a vertex set and frees its arrays.
void DestroyDrawTextureSet(uint32_t set);
// Releases the buffers of an index set and frees its arrays.
void DestroyDrawBatchSet(uint32_t set);

// The material flags of every part, last to first, while the object's flag
// is set (SetDrawItemFlags): mode 0 sets the alpha-reference override, 1
// clears it and sets the blend flag, 2 clears the blend flag.
void SetDrawItemFlags(uint32_t object, uint32_t mode);

// Index counts to primitive counts, once per index set
// (ConvertCountsToPrimitives; RegisterPartIndexCounts is its other name):
// slots first .. first + count - 1, unless bit 0 of the set's flags is set.
// Slots past the set are left alone.
void ConvertCountsToPrimitives(uint32_t index_set, uint32_t first, uint32_t count, uint32_t primitive);
// The same, leaving alone the slots marked in `converted` and marking those
// it converts: the parts of one build convert each slot once.
void ConvertSlotsOnce(uint32_t index_set, uint32_t first, uint32_t count, uint32_t primitive,
                      std::vector<bool>& converted);
uint32_t PrimitiveCountFromVertexCount(uint32_t unused, uint32_t count, uint32_t primitive);

// Draws part n (DrawMeshPart): nothing for an empty object, a part past the
// table or an empty part; a culled part (while the mesh draw mode is set)
// before its material; otherwise the material set-up, one indexed draw per
// range entry (stopping at a slot outside its set) and the material's end.
void DrawObjectPart(uint32_t object, uint32_t n);

}  // namespace game

/*
 * Turns a geometry block into a drawable object, draws its parts and frees it again. Construction
 * builds the index set, the vertex set and then the part table, which holds a material, a slot
 * range and a bounding sphere for each part. Building the table also changes the index set's
 * counts from indices to primitives, which drawing multiplies back. The object owns all three
 * pieces, and a zero pointer stands for a missing piece throughout.
 */
#include "game/render_handlers/draw_objects.h"

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/cull_view.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/index_vertex_sets.h"
#include "game/render_handlers/materials.h"
#include "game/render_handlers/mesh_data.h"
#include "handler_internal.h"

namespace game {

namespace {

// ConstructDrawObject calls this after each building step, when the piece just built is already
// stored in the object.
void RefreshAfterDrawObject() { DrawCompositeStage(Load<double>(kDrawObjectRefresh)); }

using handler_internal::NewWords;

// The word is cleared so that a later release does not free the same memory again.
void FreeWord(uint32_t address) {
  console::OperatorDelete(Load<uint32_t>(address));
  Store<uint32_t>(address, 0);
}

// Word i of the array at `array`.
uint32_t At(uint32_t array, uint32_t i) { return Load<uint32_t>(array + 4 * i); }

// ReleaseResource on each non-zero buffer of the array.
void ReleaseBuffers(uint32_t array, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (const uint32_t buffer = At(array, i); buffer != 0) console::ReleaseResource(buffer);
  }
}

}  // namespace

// The pointers are cleared before the block is checked, so a refused block leaves an empty object
// that can still be destroyed and draws nothing.
uint32_t ConstructDrawObject(uint32_t object, uint32_t block, uint8_t flag) {
  auto o = GuestRef<DrawObject>(object);
  o->flag = flag;
  o->partTable = 0;
  o->vertexSet = 0;
  o->indexSet = 0;
  if (CheckGeometryBlockMagic(block) == 2 || !PrepareGeometryBlock(block)) return object;
  RefreshAfterDrawObject();
  const auto header = GuestRef<GeometryBlockHeader>(block);

  // The sets come before the part table because the table's build converts counts inside the index
  // set. A set that cannot be allocated is stored as 0 and the build goes on.
  uint32_t index_set = console::OperatorNew(sizeof(IndexSet));
  if (index_set != 0) BuildIndexSet(index_set, header->indexSection);
  o->indexSet = index_set;
  RefreshAfterDrawObject();

  uint32_t vertex_set = console::OperatorNew(sizeof(VertexSet));
  if (vertex_set != 0) BuildVertexSet(vertex_set, header->vertexSection);
  o->vertexSet = vertex_set;
  RefreshAfterDrawObject();

  uint32_t table = console::OperatorNew(sizeof(DrawPartTable));
  if (table != 0) BuildDrawPartTable(table, header->partSection, vertex_set, index_set, flag);
  o->partTable = table;
  RefreshAfterDrawObject();
  return object;
}

// Reads the part count at offset 4 of the section and the part addresses from offset 8. Each part
// gets the same index in all five arrays.
uint32_t BuildDrawPartTable(uint32_t table, uint32_t part_section, uint32_t, uint32_t index_set, uint8_t) {
  auto t = GuestRef<DrawPartTable>(table);
  const uint32_t n = Load<uint32_t>(part_section + 4);
  t->primitiveTypes = NewWords(n);
  t->count = n;
  t->materials = NewWords(n);
  t->ranges = NewWords(n, sizeof(DrawPartRange));
  t->centres = NewWords(n, 16);
  t->radii = NewWords(n);
  if (t->primitiveTypes == 0 || t->materials == 0 || t->ranges == 0 || t->centres == 0 || t->radii == 0) {
    // A failed array leaves a table without parts.
    t->count = 0;
    // With the count at 0 the release frees the arrays without walking material words that were
    // never filled.
    ReleaseDrawPartTable(table);
    return table;
  }
  // Parts may share index slots: each slot's count is converted once, by
  // the first part over it, not again from the count already converted.
  std::vector<bool> converted;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t part = At(part_section + 8, i);
    // A missing part keeps its place so that later indices stay right. Its range, centre and
    // radius stay unwritten, which is harmless because DrawObjectPart stops at the zero material
    // before reading them.
    if (part == 0) {
      Store<uint32_t>(t->primitiveTypes + 4 * i, kInvalidStateValue);
      Store<uint32_t>(t->materials + 4 * i, 0);
      continue;
    }
    const auto p = GuestRef<PartSourceRecord>(part);
    const uint32_t type = p->primitiveType;
    Store<uint32_t>(t->primitiveTypes + 4 * i, type);
    if (index_set != 0) ConvertSlotsOnce(index_set, p->firstIndexSlot, p->rangeCount, type, converted);
    uint32_t material = console::OperatorNewForInput(sizeof(MeshMaterial));
    // If the allocation failed, a zero material is stored and the part is skipped when drawing.
    if (material != 0) BuildMaterial(material, p->material);
    Store<uint32_t>(t->materials + 4 * i, material);
    auto range = GuestRef<DrawPartRange>(t->ranges + sizeof(DrawPartRange) * i);
    range->rangeCount = p->rangeCount;
    range->pad[0] = range->pad[1] = 0;
    range->firstVertexSlot = p->firstVertexSlot;
    range->firstIndexSlot = p->firstIndexSlot;
    const uint32_t centre = t->centres + 16 * i;
    for (uint32_t c = 0; c < 3; ++c) Store<float>(centre + 4 * c, p->centre[c]);
    // The fourth component 1 makes the model matrix's translation apply when CullPartSphere
    // transforms the centre.
    Store<float>(centre + 12, 1.0f);
    Store<float>(t->radii + 4 * i, p->radius);
  }
  if (index_set != 0) {
    auto s = GuestRef<IndexSet>(index_set);
    // Set only after the last part, since ConvertSlotsOnce does nothing once the flag is there.
    // From now on ConvertCountsToPrimitives leaves this set alone too.
    s->flags = uint32_t(s->flags) | kIndexSetConverted;
  }
  return table;
}

// The holder's word is overwritten, not released, so an object already in it has to go through
// ReleaseDrawObject first. A failed allocation stores 0.
void CreateDrawObject(uint32_t holder, uint32_t block, uint8_t flag) {
  const uint32_t object = console::OperatorNew(sizeof(DrawObject));
  if (object != 0) ConstructDrawObject(object, block, flag);
  Store<uint32_t>(holder, object);
}

void ReleaseDrawObject(uint32_t holder) {
  if (const uint32_t object = Load<uint32_t>(holder); object != 0) {
    DestroyDrawObjectParts(object);
    console::OperatorDelete(object);
  }
  Store<uint32_t>(holder, 0);
}

// Frees the three pieces but not the object record, which ReleaseDrawObject deletes afterwards.
void DestroyDrawObjectParts(uint32_t object) {
  auto o = GuestRef<DrawObject>(object);
  if (const uint32_t table = o->partTable; table != 0) {
    ReleaseDrawPartTable(table);
    console::OperatorDelete(table);
  }
  o->partTable = 0;
  if (const uint32_t set = o->vertexSet; set != 0) {
    DestroyDrawTextureSet(set);
    console::OperatorDelete(set);
  }
  o->vertexSet = 0;
  if (const uint32_t set = o->indexSet; set != 0) {
    DestroyDrawBatchSet(set);
    console::OperatorDelete(set);
  }
  o->indexSet = 0;
}

void ReleaseDrawPartTable(uint32_t table) {
  auto t = GuestRef<DrawPartTable>(table);
  if (const uint32_t materials = t->materials; materials != 0) {
    // The count must still cover the materials here; it is cleared only after each material has
    // been released and deleted.
    const uint32_t n = t->count;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t material = At(materials, i);
      if (material == 0) continue;
      ReleaseMaterial(material);
      console::OperatorDelete(material);
    }
    FreeWord(table + offsetof(DrawPartTable, materials));
  }
  t->count = 0;
  FreeWord(table + offsetof(DrawPartTable, radii));
  FreeWord(table + offsetof(DrawPartTable, centres));
  FreeWord(table + offsetof(DrawPartTable, ranges));
  FreeWord(table + offsetof(DrawPartTable, primitiveTypes));
}

// Works on a VertexSet. The buffers are released before the array that lists them is freed; of the
// declarations only the array is freed, as the set does not release the declarations themselves.
void DestroyDrawTextureSet(uint32_t set) {
  auto s = GuestRef<VertexSet>(set);
  if (s->buffers == 0) return;
  ReleaseBuffers(s->buffers, s->count);
  FreeWord(set + offsetof(VertexSet, strides));
  FreeWord(set + offsetof(VertexSet, vertexCounts));
  FreeWord(set + offsetof(VertexSet, buffers));
  FreeWord(set + offsetof(VertexSet, declarations));
}

// Works on an IndexSet. Once the counts word is 0, ConvertSlotsOnce returns without touching the
// set.
void DestroyDrawBatchSet(uint32_t set) {
  auto s = GuestRef<IndexSet>(set);
  FreeWord(set + offsetof(IndexSet, counts));
  if (const uint32_t buffers = s->buffers; buffers != 0) {
    ReleaseBuffers(buffers, s->count);
    FreeWord(set + offsetof(IndexSet, buffers));
  }
}

// Affects only objects built with a non-zero flag. Mode 0 leaves blendFlag as it was and mode 2
// leaves alphaRefOverride, so the result can depend on the modes used before; only mode 1 sets
// both.
void SetDrawItemFlags(uint32_t object, uint32_t mode) {
  const auto o = GuestRef<DrawObject>(object);
  if (o->flag == 0 || o->partTable == 0) return;
  const auto t = GuestRef<DrawPartTable>(o->partTable);
  if (t->materials == 0) return;
  for (uint32_t i = t->count; i-- > 0;) {
    const uint32_t material = At(t->materials, i);
    if (material == 0) continue;
    auto m = GuestRef<MeshMaterial>(material);
    switch (mode) {
      case 0: m->alphaRefOverride = 1; break;
      case 1:
        m->alphaRefOverride = 0;
        m->blendFlag = 1;
        break;
      case 2: m->blendFlag = 0; break;
      default: break;
    }
  }
}

// Leftover indices are dropped: 12 indices make 4 list triangles, 10 strip triangles or 3 quads,
// and 7 make 2 list triangles. An unknown type gives 0.
uint32_t PrimitiveCountFromVertexCount(uint32_t, uint32_t count, uint32_t primitive) {
  switch (primitive) {
    case console::kPrimitivePointList: return count;
    case console::kPrimitiveLineList: return count >> 1;
    // A strip or fan too short for one primitive has none (the
    // subtraction would wrap to a count of about four thousand million).
    case console::kPrimitiveLineStrip: return count >= 1 ? count - 1 : 0;
    case console::kPrimitiveTriangleList: return count / 3;
    case console::kPrimitiveTriangleFan: return count >= 2 ? count - 2 : 0;
    case console::kPrimitiveTriangleStrip: return count >= 2 ? count - 2 : 0;
    case console::kPrimitiveRectangleList: return count / 3;
    case console::kPrimitiveQuadList: return count >> 2;
    default: return 0;
  }
}

// The record of converted slots lasts for this call only. A second call over the same slots would
// divide again unless the set has been flagged as converted.
void ConvertCountsToPrimitives(uint32_t index_set, uint32_t first, uint32_t count, uint32_t primitive) {
  std::vector<bool> converted;
  ConvertSlotsOnce(index_set, first, count, primitive, converted);
}

// The caller passes the same vector for all parts of one set, which is how overlapping ranges are
// noticed. The first part to reach a slot decides the primitive type used for it.
void ConvertSlotsOnce(uint32_t index_set, uint32_t first, uint32_t count, uint32_t primitive,
                      std::vector<bool>& converted) {
  const auto s = GuestRef<IndexSet>(index_set);
  if ((s->flags & kIndexSetConverted) != 0 || s->counts == 0) return;
  const uint32_t slots = s->count;
  if (converted.size() < slots) converted.resize(slots, false);
  // The end is summed in 64 bits so that it cannot wrap, and slots past the set are left out:
  // first 2 and count 3 in a set of 4 convert slots 2 and 3.
  for (uint64_t i = first; i < uint64_t(first) + count && i < slots; ++i) {
    if (converted[i]) continue;
    converted[i] = true;
    const uint32_t slot = s->counts + 4 * uint32_t(i);
    Store<uint32_t>(slot, PrimitiveCountFromVertexCount(0, Load<uint32_t>(slot), primitive));
  }
}

void DrawObjectPart(uint32_t object, uint32_t n) {
  const auto o = GuestRef<DrawObject>(object);
  const uint32_t table = o->partTable;
  if (table == 0) return;
  const auto t = GuestRef<DrawPartTable>(table);
  if (n >= t->count || t->materials == 0) return;
  const uint32_t material = At(t->materials, n);
  if (material == 0) return;
  const uint32_t range = t->ranges + sizeof(DrawPartRange) * n;
  // The sphere test needs SetupCullView to have run for the current view. A culled part returns
  // before its material is applied, so there are no states to restore.
  if (Load<uint8_t>(kMeshDrawMode) != 0 && CullPartSphere(t->centres + 16 * n, Load<float>(t->radii + 4 * n)) != 0) {
    return;
  }
  ApplyMeshMaterial(material);
  const uint32_t device = GraphicsGlobals()->Device;
  const uint32_t vertex_set = o->vertexSet, index_set = o->indexSet;
  const uint32_t streams = vertex_set != 0 ? uint32_t(GuestRef<VertexSet>(vertex_set)->count) : 0;
  const uint32_t lists = index_set != 0 ? uint32_t(GuestRef<IndexSet>(index_set)->count) : 0;
  const uint32_t type = At(t->primitiveTypes, n);
  uint32_t last_declaration = 0;
  for (uint32_t i = 0; i < GuestRef<DrawPartRange>(range)->rangeCount; ++i) {
    const auto r = GuestRef<DrawPartRange>(range);
    // Position i in the range pairs vertex slot first + i with index slot first + i; 64-bit sums
    // keep a large first slot from wrapping back into range.
    const uint64_t v = uint64_t(r->firstVertexSlot) + i, x = uint64_t(r->firstIndexSlot) + i;
    // A missing set counts as 0 slots, so this test also keeps the loop from reading through a
    // zero address. It leaves by break so that RestoreMaterialStates still runs.
    if (v >= streams || x >= lists || type >= kIndexCountTableEntries) break;
    const auto vs = GuestRef<VertexSet>(vertex_set);
    const auto is = GuestRef<IndexSet>(index_set);
    const uint32_t declaration = At(vs->declarations, uint32_t(v));
    // Neighbouring slots often share a declaration, so it is set only when it changes.
    if (declaration != last_declaration) {
      console::SetVertexDeclaration(device, declaration);
      last_declaration = declaration;
    }
    console::SetStreamSource(device, 0, At(vs->buffers, uint32_t(v)), 0, At(vs->strides, uint32_t(v)));
    console::SetIndices(device, At(is->buffers, uint32_t(x)));
    const uint32_t count = At(is->counts, uint32_t(x));
    // The counts hold primitives, but the draw call takes indices. The table gives a factor and an
    // addend for each type: a row of 3 and 0 would turn 4 primitives into 12 indices.
    const uint32_t per = Load<uint32_t>(kIndexCountTable + 8 * type), extra = Load<uint32_t>(kIndexCountTable + 8 * type + 4);
    console::DrawIndexedStreamVertices(device, type, 0, 0, count * per + extra);
  }
  RestoreMaterialStates();
}

}  // namespace game

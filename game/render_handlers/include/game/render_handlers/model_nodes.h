// Model nodes: the render-side object of a model node file ("VK8M", also
// "K8M\0"), one DrawObject whose parts are grouped into LOD groups, each
// group a list of LodRecords that choose one part by a LOD value.
//
// A node file is a load-in-place block: a 20-byte header, a LOD-group
// section, a LOD-record section and an embedded geometry block (see
// geometry_blocks.h), linked by byte offsets and in either byte order.
// Preparing it turns it big-endian and its offsets into guest addresses,
// each step once (flag bit 0 of the header and of each section). No routine
// is given a file's length: PrepareModelFile bounds it by the heap
// allocation that holds it and checks it whole before it changes a byte; a
// file that does not fit is left as loaded and its node is built empty.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The magics as the first word reads big-endian.
inline constexpr uint32_t kModelNodeMagic = 0x564B384D;       // "VK8M"
inline constexpr uint32_t kShortModelNodeMagic = 0x4B384D00;  // "K8M\0"

struct ModelNodeHeader {
  be<uint32_t> magic;
  be<uint16_t> reserved;
  be<uint16_t> flags;
  be<uint32_t> lodGroups;  // offsets from the file, then guest addresses
  be<uint32_t> lodRecords;
  be<uint32_t> geometry;  // the embedded geometry block
};
static_assert(sizeof(ModelNodeHeader) == 20);

// An entry of the LOD-group section: the group's record count and the index
// of its first entry in the LOD-record section's list, then the address of
// that entry.
struct LodGroupEntry {
  be<uint32_t> recordCount;
  be<uint32_t> firstRecord;
};
static_assert(sizeof(LodGroupEntry) == 8);

// A LOD record: N level thresholds choose one of N consecutive parts of set
// A or set B (-1: the set is absent). The pick reads the first N - 1.
struct LodRecord {
  be<uint32_t> levelCount;
  be<int32_t> firstPartA;
  be<int32_t> firstPartB;
  be<float> thresholds[1];  // levelCount of them
};
static_assert(offsetof(LodRecord, thresholds) == 12);

// A node's deep copy of the LOD groups (BatchTable): per group its record
// count and an owned array of pointers to owned copies of its LodRecords.
struct LodGroupTable {
  be<uint32_t> groupCount;
  be<uint32_t> recordCounts;  // u32[groupCount]
  be<uint32_t> records;       // per group, a pointer to its record pointers
};
static_assert(sizeof(LodGroupTable) == 12);

// RenderNodeObject; all three words are 0 for an empty node.
struct ModelNode {
  be<uint32_t> lodGroups;      // the owned LodGroupTable
  be<uint32_t> nodeByte;       // an owned one-byte object passed to the pick
  be<uint32_t> holder;         // owned word holding the node's DrawObject
};
static_assert(sizeof(ModelNode) == 12);

// --- Node files -----------------------------------------------------------------

// 0 when the first word reads big-endian as a node magic, 1 when it reads
// byte-reversed, 2 otherwise (ModelFileKind; GetModelFileKind and
// CheckModelNodeMagicAt forward to it).
uint32_t CheckModelNodeMagic(uint32_t file);
// Whether the file, in whatever order and relocation state it is, fits the
// heap allocation that holds it, with every record preparing it and
// building a node from it reads or writes; a file that does not is logged.
bool ModelFileFits(uint32_t file);
// A byte-reversed file turned big-endian (SwapModelFile); other files stay.
void SwapModelNodeBlock(uint32_t file);
// Offsets to addresses once (FixUpModelFile); only for a big-endian file.
void RelocateModelNodeBlock(uint32_t file);
// One-time relocation of an offset table {u16, u16 flags, u32 n, n offsets
// from +8}: each entry becomes the table's address plus the entry.
void RelocateOffsetTable(uint32_t table);
// The same with the n offsets from +136.
void RelocateEmbeddedBlock(uint32_t block);
// Byte order, then relocation, for a file that fits (ModelFileFits); any
// other file stays as it is (PrepareModelNodeBlock). Returns whether the
// file is prepared.
bool PrepareModelFile(uint32_t file);

// --- Nodes ------------------------------------------------------------------------

// Builds the node from a node file (ConstructModelNode): an empty node when
// the file is not usable.
void ConstructRenderNode(uint32_t node, uint32_t file);
// Releases and frees the node's parts, each word then 0 (DestroyModelNode).
void DestroyRenderNodeParts(uint32_t node);
// Deep copy of a relocated LOD-group section {u16, u16, u32 n, n
// LodGroupEntry}; each record copy is (N + 3) words.
void CopyBatchTable(uint32_t table, uint32_t source);
void FreeBatchTable(uint32_t table);

// A node made from the node file into the holder word, or 0 there when
// nothing could be allocated (CreateSpriteNode).
void CreateModelNode(uint32_t holder, uint32_t node_data);
// The held node destroyed and freed, the holder word 0 (SpriteOpD).
void ReleaseModelNode(uint32_t holder);
// The held node's group count; 0 for an empty holder or node (SpriteOpB).
uint32_t GetModelNodeGroupCount(uint32_t holder);
// Draws one LOD group of the held node; `use_set_b` picks the second set.
// An empty holder or node, or a group past the count, draws nothing
// (DrawSpriteBatch).
void DrawModelNodeGroupAt(uint32_t holder, uint32_t group, uint32_t unused, uint8_t use_set_b, float lod);
void DrawModelNodeGroup(uint32_t node, uint32_t group, uint32_t unused, uint8_t use_set_b, float lod);

// The part a LodRecord picks for a LOD value, or -1 when its set is absent:
// the first level whose threshold is above the value (ordered compare), else
// the last. A level count of 0 counts as 1.
int32_t PickLodPartA(uint32_t node_byte, uint32_t record, float lod);
int32_t PickLodPartB(uint32_t node_byte, uint32_t record, float lod);
// PickLodPartA's twin over a threshold table {u32 n, u32, s32 base,
// thresholds}.
int32_t SelectLodIndex(uint32_t table, float distance);

// Model shading and culling around a run of node draws; the end resets the
// device draw state and puts the default LOD bias on samplers 0 to 7
// (SpriteOpA and SpriteOpC).
void BeginModelDrawing(uint32_t a, uint32_t b);
void EndModelDrawing(uint32_t a, uint32_t b);
void RestoreSamplerLodBias();

// The default texture LOD bias, a float of the game image.
inline constexpr uint32_t kModelNodeConstants = kRenderHandlersImageData + 0x800;
inline constexpr uint32_t kDefaultLodBias = kModelNodeConstants + 0x00;
inline constexpr uint32_t kModelNodeConstantsEnd = kModelNodeConstants + 0x04;
// Stands in for the data above: writes it at its guest address.
void WriteModelNodeConstants();

}  // namespace game

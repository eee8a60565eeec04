// Model geometry blocks (ModelObjectBlock; "VK8O", also "K8O\0"): load-in-place blocks of the
// game files with a header and four sections (parts, materials, vertex
// streams, index lists) whose links are byte offsets. Preparing a block
// brings a byte-reversed one into big-endian order, then turns its offsets
// into guest addresses, each step once (flag bit 0 of the header and of
// each section).
//
// No routine is given a block's length: a block is bounded by the guest
// heap allocation that holds it. PrepareGeometryBlock checks every offset,
// count and record against that extent before it changes a byte, and
// leaves a block that does not fit as loaded (one log line naming the
// block and the field).
// Render thread only; a block is not shared while it is prepared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The magics as the first word reads big-endian.
inline constexpr uint32_t kGeometryBlockMagic = 0x564B384F;  // "VK8O"
inline constexpr uint32_t kObjectBlockMagic = 0x4B384F00;    // "K8O\0"
inline constexpr uint16_t kRelocatedFlag = 1;
inline constexpr uint32_t kNoPart = 0xFFFFFFFF;
inline constexpr uint32_t kInvalidStateValue = 0x7FFFFFFF;

struct GeometryBlockHeader {
  be<uint32_t> magic;
  be<uint16_t> reserved;
  be<uint16_t> flags;
  be<uint32_t> partSection;  // offsets from the block, then guest addresses
  be<uint32_t> materialSection;
  be<uint32_t> vertexSection;
  be<uint32_t> indexSection;  // the fourth section
};
static_assert(sizeof(GeometryBlockHeader) == 24);
static_assert(offsetof(GeometryBlockHeader, flags) == 6);
static_assert(offsetof(GeometryBlockHeader, indexSection) == 20);

// The head every section starts with; its entries follow at +8.
struct GeometrySectionHeader {
  be<uint16_t> reserved;
  be<uint16_t> flags;
  be<uint32_t> count;
};
static_assert(sizeof(GeometrySectionHeader) == 8);

// A part record of the part section (104 bytes).
struct PartSourceRecord {
  be<uint16_t> rangeCount;  // consecutive stream and index slots drawn
  be<uint16_t> reserved0;
  be<uint32_t> reserved1;
  be<uint32_t> primitiveType;  // 4, 6 or 13 once fixed up; else 0x7FFFFFFF
  be<float> centre[3];
  be<float> radius;
  be<float> matrix[16];
  be<uint32_t> material;  // index into the material section, then its address
  be<uint32_t> firstVertexSlot;
  be<uint32_t> firstIndexSlot;
};
static_assert(offsetof(PartSourceRecord, primitiveType) == 8);
static_assert(offsetof(PartSourceRecord, centre) == 12);
static_assert(offsetof(PartSourceRecord, radius) == 24);
static_assert(offsetof(PartSourceRecord, matrix) == 28);
static_assert(offsetof(PartSourceRecord, material) == 92);
static_assert(sizeof(PartSourceRecord) == 104);

// An entry of the vertex-stream section.
struct VertexStreamRecord {
  be<uint32_t> data;  // offset from the section, then the address (0: none)
  be<uint32_t> format;
  be<uint32_t> vertexCount;
};
static_assert(sizeof(VertexStreamRecord) == 12);

// An entry of the index section: a list of u16 vertex indices.
struct IndexListRecord {
  be<uint32_t> indices;  // offset from the section, then the address
  be<uint32_t> count;
};
static_assert(sizeof(IndexListRecord) == 8);

// The head of a material record; then T texture-reference offsets, W
// parameter words, P render-state pairs {id, value} and the T texture
// references back to back.
struct MaterialRecordHead {
  be<uint32_t> word0;
  be<uint32_t> kind;  // w1: the MaterialKind
  be<uint32_t> word2;
  be<uint32_t> wordCount;       // W
  be<uint32_t> stateCount;      // P
  be<uint32_t> referenceCount;  // T
};
static_assert(sizeof(MaterialRecordHead) == 24);

// A texture reference; `pairCount` pairs {kind, value} follow.
struct TextureReference {
  be<uint32_t> key;
  be<uint32_t> filter;
  be<uint32_t> address;
  be<uint32_t> pairCount;
};
static_assert(sizeof(TextureReference) == 16);

// 0: the first word is a magic in big-endian order; 1: a magic byte-reversed;
// 2: neither. GetObjectBlockKind and TestObjectBlockMagic are its other names.
uint32_t CheckGeometryBlockMagic(uint32_t block);

// Whether the block, in whatever order and relocation state it is, fits the
// heap allocation that holds it, with every record that preparing it and
// building from it reads or writes; a block that does not is logged.
bool GeometryBlockFits(uint32_t block);
// The same for a block embedded in a larger one: its records must also stay
// clear of the enclosing block's ranges [begin, end): of the ranges its
// preparation writes, and of those it only reads (`written` false), which the
// block's own reads may share.
struct GuestSpan {
  uint64_t begin, end;
  bool written = true;
};
bool GeometryBlockFits(uint32_t block, const GuestSpan* taken, std::size_t taken_count);

// Byte order (the block turned big-endian when its magic reads reversed;
// SwapGeometryBlock is its other name) and its steps.
void SwapObjectBlock(uint32_t block);
void SwapObjectBlockHeader(uint32_t block);
void SwapPartSection(uint32_t section);
void SwapMatrixWords(uint32_t words);  // sixteen words
void SwapFourWords(uint32_t words);    // SwapPartWords: four words
void SwapMaterialSection(uint32_t section);
void SwapVertexStreamSection(uint32_t section);
void SwapIndexSection(uint32_t section);  // SwapFourthSection
// A model file's indexed word entry {u32 n, u32, then n words}: the words
// at 0, 4 and 8 are reversed, then the n - 1 words from 12.
void SwapIndexedWordEntry(uint32_t entry);

// Relocation.
void RelocateGeometryBlockHeader(uint32_t block, uint32_t base);
void RelocateIndexSection(uint32_t section);
void FixVertexStreamSection(uint32_t section);
void FixMaterialSection(uint32_t section);
void FixUpPartSection(uint32_t part_section, uint32_t material_section, uint32_t vertex_section,
                      uint32_t index_section);
// Does nothing unless the magic reads natively.
void RelocateGeometryBlock(uint32_t block);
// A model file section of 8-byte records whose second word j becomes the
// address of slot j of the target section's offset table.
void FixIndexedRefSection(uint32_t section, uint32_t target);
// Byte order, then relocation, for a block that fits (GeometryBlockFits);
// any other block stays as it is. Returns whether the block is prepared.
bool PrepareGeometryBlock(uint32_t block);

// Render-state records of the materials, converted from the files'
// numbering to the device's render-state ids.
void ConvertRenderStateRecord(uint32_t record);
uint32_t ConvertCompareFunc(uint32_t value);
uint32_t ConvertAlphaFunc(uint32_t value);
uint32_t ConvertBlendFactor(uint32_t value);
// The blend operation (ConvertBlendOp): 0 to 4 kept, else 0x7FFFFFFF.
uint32_t MapStateCode(uint32_t value);

// The word array and the render-state records of a material record, 0 when
// it has none.
uint32_t GetMaterialWordArray(uint32_t entry);
uint32_t GetMaterialStateRecords(uint32_t entry);

}  // namespace game

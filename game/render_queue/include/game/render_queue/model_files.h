// Model files: self-contained big-endian blocks, loaded whole, that hold a
// 3D model. The car code reads their dimension block.
#pragma once

#include <cstdint>

namespace game {

// The header fields read here (offsets from the start of the file).
inline constexpr uint32_t kModelFileMagic = 0x564B3843;  // "VK8C"
inline constexpr uint16_t kModelFileVersion = 1;
inline constexpr uint32_t kModelFileVersionOffset = 4;
inline constexpr uint32_t kModelFileFlagsOffset = 6;       // bit 0: offsets already turned into addresses
inline constexpr uint32_t kModelFileKindOffset = 8;
inline constexpr uint32_t kModelFileDimensionsOffset = 48;  // seven floats
inline constexpr uint32_t kModelFileNodeTable2Offset = 88;  // count, then records of 36 bytes
inline constexpr uint32_t kModelNodeTable2RecordSize = 36;
// Node table 2 records scanned at most: a larger count in the file is
// bounded here.
inline constexpr int32_t kModelNodeTableLimit = 0x10000;

// Fills a CarModelDimensions record from a model file header: the seven
// dimension values (all but the fifth and seventh times the course scale),
// whether node table 2 holds a flagged node (bit 0 of a record's byte 3), and
// 0 for model kinds 3 and 6, else 1. Another magic or version gives the zero
// constant in every value and both flags 0. Works on a relocated file or
// not.
void ReadModelDimensions(uint32_t record, uint32_t file);

}  // namespace game

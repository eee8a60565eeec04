// The sample kernels of the MPEG video decoder: macroblock reconstruction
// (residual, one prediction or the average of two, saturated), co-located
// macroblock copies, and the eight prediction fetch kernels.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Block destinations and pitches (block order Cb, Cr, Y0..Y3).
struct OutputDescriptor {
  be<int32_t> mode;
  struct Block {
    be<uint32_t> destination;
    be<int32_t> pitch;
  } blocks[6];
};
static_assert(sizeof(OutputDescriptor) == 52);

// The reconstruction kernels' sources.
struct MacroblockSources {
  be<uint32_t> word0;
  be<uint32_t> residual;     // six 128-byte residual blocks
  be<uint32_t> predictionA;  // six 64-byte prediction blocks
  be<uint32_t> predictionB;
};
static_assert(sizeof(MacroblockSources) == 16);

// A macroblock's offsets within the chroma and luma planes.
struct MacroblockOffsets {
  be<uint32_t> chroma;
  be<uint32_t> luma;
};
static_assert(sizeof(MacroblockOffsets) == 8);

// The fetch kernels' parameter block (instance + 204); the kernels read
// destination, pitch and source.
struct PredFetchParams {
  uint8_t driver0[24];
  be<uint32_t> destination;  // 24
  be<uint32_t> word28;
  be<uint32_t> pitch;        // 32
  be<uint32_t> source;       // 36
  be<uint32_t> source2;      // 40
  uint8_t driver44[8];
  be<uint32_t> words52[4];   // 52..67 cleared by ClearPredFetchWords
};
static_assert(sizeof(PredFetchParams) == 68);
static_assert(offsetof(PredFetchParams, destination) == 24);
static_assert(offsetof(PredFetchParams, source) == 36);
static_assert(offsetof(PredFetchParams, words52) == 52);

void PutIntraMacroblock(uint32_t residual, uint32_t descriptor, uint32_t pattern, uint32_t flags);
void PutIntraMacroblockClearLines(uint32_t residual, uint32_t descriptor, uint32_t pattern, uint32_t flags);
void PutPredictedMacroblock(uint32_t sources, uint32_t descriptor, uint32_t pattern, uint32_t flags);
void PutPredictedMacroblockClearLines(uint32_t sources, uint32_t descriptor, uint32_t pattern, uint32_t flags);
void PutAveragedMacroblock(uint32_t sources, uint32_t descriptor, uint32_t pattern, uint32_t flags);
void PutAveragedMacroblockClearLines(uint32_t sources, uint32_t descriptor, uint32_t pattern, uint32_t flags);

void CopyMacroblock(uint32_t offsets, uint32_t source, uint32_t destination);
void CopyMacroblockClearLines(uint32_t offsets, uint32_t source, uint32_t destination, uint32_t flags);

void PredFetch8x8Full(uint32_t params);
void PredFetch8x8HalfX(uint32_t params);
void PredFetch8x8HalfY(uint32_t params);
void PredFetch8x8HalfXY(uint32_t params);
void PredFetch16x16Full(uint32_t params);
void PredFetch16x16HalfX(uint32_t params);
void PredFetch16x16HalfY(uint32_t params);
void PredFetch16x16HalfXY(uint32_t params);

// The 16 fetch kernels by slot: 8 x luma + 4 x switch + 2 x vertical half +
// horizontal half. Called directly at start-up (InitPredFetchKernelTableEntry,
// its caller's name for it, has no forwarder of its own).
void InitPredFetchKernelTable();
void ClearPredFetchWords(uint32_t record);

void RegisterMpegKernelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

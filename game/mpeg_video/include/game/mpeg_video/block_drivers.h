// The macroblock block drivers (decode a macroblock's six or coded blocks
// through the instance's block decoder slots), the inverse-transform
// dispatch (DC-only fills and one transform call per macroblock), and the
// per-picture set-up routines that install them.
#pragma once

#include <cstdint>

namespace game {

// Fills a ReconstructParams record as an instance's set-up leaves it.
void InitReconstructParams(uint32_t record);
void InverseTransformIntraMacroblock(uint32_t record);
void InverseTransformCodedMacroblock(uint32_t record, uint32_t pattern);
int32_t DecodeIntraMacroblockBlocks(uint32_t instance);
int32_t DecodeCodedMacroblockBlocks(uint32_t instance);

// Per-picture set-up of the routine slots.
void BindReconstructionRoutines(uint32_t instance, int32_t set);
// SelectMacroblockRoutines: the intra and non-intra macroblock routines of a
// routine set into the instance.
void BindMacroblockRoutines(uint32_t instance, int32_t set);
void BindPictureRoutines(uint32_t instance);
void SelectBlockDecoders(uint32_t instance);

}  // namespace game

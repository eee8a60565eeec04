/*
 * Takes the six blocks of a macroblock through coefficient decoding and then reconstruction. A
 * decode driver calls the bound block decoder for a block, keeps its result byte, and passes the
 * reconstruct record to the bound transform driver. That driver sends a block whose byte is zero
 * to the DC-only routine and gathers the others in a mask for one IDCT call. The bind and select
 * functions must have filled the routine pointers beforehand, from globals set by the table
 * start-up.
 */
#include "game/mpeg_video/block_drivers.h"

#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/mpeg_video/decoder_instance.h"
#include "guest_vectors.h"

namespace game {

void InitReconstructParams(uint32_t record) {
  for (uint32_t i = 0; i < sizeof(ReconstructParams); i += 4) Store<uint32_t>(record + i, 0);
  GuestRef<ReconstructParams> r(record);
  r->dcOnlyRoutine = rex::HostRoutineAddress<&FillDcBlock>();
  r->transformRoutine = rex::HostRoutineAddress<&IdctCodedBlocks>();
  // The two limits double as bit masks in the transform drivers: 0x80000000 is the bit of block 0,
  // and 0x7FFFFFFF clears it.
  r->lowLimit = int32_t(0x80000000u);
  r->highLimit = 0x7FFFFFFF;
  r->constant32 = 0x3F000000;  // 0.5f
  r->word36 = 256;
  r->word56 = 512;
  r->word60 = 128;
  // Copies the table addresses as they are now, so InitIdctTables must have run before.
  r->evenTable = Load<uint32_t>(IdctEvenTableRef);
  r->oddTable = Load<uint32_t>(IdctOddTableRef);
}

void InverseTransformIntraMacroblock(uint32_t record) {
  GuestRef<ReconstructParams> r(record);
  // Block k owns bit 31 - k. Nonzero result bytes for blocks 0 and 5 alone give the mask
  // 0x84000000.
  uint32_t mask = 0, bit = uint32_t(r->lowLimit);
  uint32_t coefficients = r->coefficientBlocks, destination = r->destinations;
  for (uint32_t k = 0; k < 6; ++k) {
    if (r->resultBytes[k] != 0) {
      mask |= bit;
    } else {
      CallGuest<void>(r->dcOnlyRoutine, coefficients, Load<uint32_t>(destination));
    }
    coefficients += uint32_t(r->word36);
    destination += 4;
    bit >>= 1;
  }
  if (mask != 0) {
    r->blockMask = mask;
    r->transformDestinations = uint32_t(r->destinations);
    CallGuest<void>(r->transformRoutine, record);
  }
}

void InverseTransformCodedMacroblock(uint32_t record, uint32_t /*pattern*/) {
  GuestRef<ReconstructParams> r(record);
  // m is a snapshot, so clearing bits in the record does not disturb the walk. It is tested before
  // the result byte because an uncoded block's byte may be left from an earlier macroblock.
  uint32_t m = r->blockMask, clear = uint32_t(r->highLimit);
  uint32_t coefficients = r->coefficientBlocks, destination = r->destinations;
  for (uint32_t k = 0; k < 6; ++k) {
    if ((m & 0x80000000u) != 0 && r->resultBytes[k] == 0) {
      CallGuest<void>(r->dcOnlyRoutine, coefficients, Load<uint32_t>(destination));
      r->blockMask = r->blockMask & clear;
    }
    coefficients += uint32_t(r->word36);
    destination += 4;
    m <<= 1;
    // Moves the single zero bit down one place: 0x7FFFFFFF becomes 0xBFFFFFFF, which clears block
    // 1.
    clear = (clear >> 1) | uint32_t(r->lowLimit);
  }
  if (r->blockMask != 0) {
    r->transformDestinations = uint32_t(r->destinations);
    CallGuest<void>(r->transformRoutine, record);
  }
}

int32_t DecodeIntraMacroblockBlocks(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  guest_vectors::ZeroBytes(instance + 1792, 6 * 256);
  const uint32_t params = instance + 68;
  GuestRef<BlockDecodeParams> p(params);
  p->weights = instance + 3328;
  p->nonIntra = 0;
  p->quantiserScale = d->quantiserScaleCode;
  p->dcPredictor = instance + 876;
  p->dcSizeTable = d->lumaDcSizeTable;
  for (uint32_t k = 0; k < 6; ++k) {
    // Blocks 0 to 3 share the luma DC predictor at 876; each chroma block has its own, at 880 and
    // 884.
    if (k == 4) {
      p->dcSizeTable = d->chromaDcSizeTable;
      p->dcPredictor = instance + 880;
    } else if (k == 5) {
      p->dcPredictor = instance + 884;
    }
    p->coefficients = instance + 1792 + 256 * k;
    d->reconstruct.resultBytes[k] = uint8_t(CallGuest<int32_t>(d->intraBlockDecoder, instance, params));
  }
  CallGuest<void>(d->intraTransformRoutine, instance + 120);
  return 0;
}

int32_t DecodeCodedMacroblockBlocks(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  const uint32_t params = instance + 68;
  GuestRef<BlockDecodeParams> p(params);
  p->nonIntra = 1;
  p->weights = instance + 3584;
  p->quantiserScale = d->quantiserScaleCode;
  const uint32_t pattern = d->pattern;
  // Bits 29 to 24 of the pattern stand for blocks 0 to 5, and the shift brings block 0 to the sign
  // bit. 0x24000000 becomes 0x90000000, blocks 0 and 3.
  uint32_t mask = pattern << 2, block = instance + 1792;
  for (uint32_t k = 0; k < 6; ++k, mask <<= 1, block += 256) {
    if ((mask & 0x80000000u) == 0) continue;
    p->coefficients = block;
    d->reconstruct.resultBytes[k] = uint8_t(CallGuest<int32_t>(d->nonIntraBlockDecoder, instance, params));
  }
  // The transform driver takes its coded blocks from this mask and ignores the pattern argument,
  // so the mask must be stored before the call.
  d->reconstruct.blockMask = pattern << 2;
  CallGuest<void>(d->codedTransformRoutine, instance + 120, pattern);
  return 0;
}

void BindReconstructionRoutines(uint32_t instance, int32_t set) {
  if (set != 1) return;
  GuestRef<DecoderInstance> d(instance);
  d->codedTransformRoutine = rex::HostRoutineAddress<&InverseTransformCodedMacroblock>();
  d->intraTransformRoutine = rex::HostRoutineAddress<&InverseTransformIntraMacroblock>();
  d->idctConstants = Load<uint32_t>(DecoderWorkArea) + kWorkIdctTables;
}

void BindMacroblockRoutines(uint32_t instance, int32_t set) {
  // The set number indexes an array of record addresses; a record holds the intra routine first
  // and the non-intra routine 4 bytes on.
  const uint32_t record = Load<uint32_t>(MacroblockRoutineSets + 4 * uint32_t(set));
  GuestRef<DecoderInstance> d(instance);
  d->intraMacroblockRoutine = Load<uint32_t>(record);
  d->nonIntraMacroblockRoutine = Load<uint32_t>(record + 4);
}

void BindPictureRoutines(uint32_t instance) {
  BindReconstructionRoutines(instance, 1);
  BindMacroblockRoutines(instance, 1);
}

void SelectBlockDecoders(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  const uint32_t table = Load<uint32_t>(BlockDecoderTable);
  const bool eleven_bit = d->alternateBlockSyntax != 0;
  // With tag format 8 the decoder pointers stay as they were, while the DC size tables below are
  // still chosen.
  if (d->tagFormat != 8) {
    d->intraBlockDecoder = Load<uint32_t>(table + (eleven_bit ? 4 : 0));
    d->nonIntraBlockDecoder = Load<uint32_t>(table + 8);
    d->word5408 = 0;
  }
  d->lumaDcSizeTable = DecodeTable(eleven_bit ? kSlotLumaDcSize : kSlotLumaDcSizeShort);
  d->chromaDcSizeTable = DecodeTable(eleven_bit ? kSlotChromaDcSize : kSlotChromaDcSizeShort);
}

}  // namespace game

/*
 * Fills in the addresses, pitches and mode words that a decoder instance's block kernels work
 * from, and resets its predictors. The work areas lie inside the instance at fixed offsets, so the
 * stored pointers hold only while the instance stays at its address. Two descriptors share one
 * mode value: the one at 340 sends its blocks to scratch memory, the one at 288 carries plane
 * pitches. The last routine instead alters samples already in the frame buffer.
 */
#include "game/mpeg_video/instance_setup.h"

#include "game/mpeg_video/decoder_instance.h"
#include "game/mpeg_video/kernels.h"

namespace game {

namespace {

// The mode word of both descriptors: 4 when the descriptor flag (420) is set.
int32_t DescriptorMode(uint32_t instance) { return Load<int32_t>(instance + 420) != 0 ? 4 : -1; }

}  // namespace

// All six blocks get the same address and a pitch of 8, so each one written through this
// descriptor overlays the 64 bytes of the one before.
void SetScratchDescriptor(uint32_t instance) {
  Store<int32_t>(instance + 340, DescriptorMode(instance));
  for (uint32_t k = 0; k < 6; ++k) {
    Store<uint32_t>(instance + 344 + 8 * k, instance + 3840);
    Store<int32_t>(instance + 348 + 8 * k, 8);
  }
}

void DecoderBindBuffers(uint32_t instance) {
  ClearPredFetchWords(instance + 204);
  SetScratchDescriptor(instance);
}

void BindDecoderWorkAreas(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  d->reconstruct.coefficientBlocks = instance + 1792;
  d->reconstruct.destinations = instance + 904;
  d->reconstruct.scratchArea = instance + 3840;
}

void BindMacroblockBuffers(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  d->sources[0] = uint32_t(d->clipPointer);
  d->sources[1] = instance + 1024;
  d->sources[2] = instance + 3840;
  d->sources[3] = instance + 4224;
  // Pointers 0 to 3 take the 128-byte blocks 2 to 5 of the area at 1024, and pointers 4 and 5 take
  // blocks 0 and 1: the put kernels walk the area in memory order, and its first two blocks go out
  // at the chroma pitch.
  const uint32_t destinations[6] = {1280, 1408, 1536, 1664, 1024, 1152};
  for (uint32_t k = 0; k < 6; ++k) d->outputPointers[k] = instance + destinations[k];
}

uint32_t SetupFrameBufferLayout(uint32_t instance) {
  const uint32_t y = Load<uint32_t>(instance + 664), cb = Load<uint32_t>(instance + 656),
                 cr = Load<uint32_t>(instance + 660);
  const int16_t chroma = Load<int16_t>(instance + 668), luma = Load<int16_t>(instance + 670);
  const bool accepted = y != 0 && cb != 0 && cr != 0 && y % 128 == 0 && cb % 128 == 0 && cr % 128 == 0 && y != cb &&
                        y != cr && cb != cr && luma > 0 && chroma > 0 && luma <= 16384 && chroma <= 16384 &&
                        luma % 128 == 0 && chroma % 128 == 0;
  GuestRef<DecoderInstance> d(instance);
  if (accepted) {
    d->planes.cb = cb;
    d->planes.cr = cr;
    d->planes.y = y;
    // Both 16-bit pitches move as one word, chroma in the high half.
    const uint32_t pitches = Load<uint32_t>(instance + 668);
    Store<uint32_t>(instance + 700, pitches);
    return pitches;
  }
  const uint32_t base = Load<uint32_t>(instance + 672);
  const uint32_t w16 = (uint32_t(int32_t(d->streamInfo.width)) + 15) & ~15u, h16 = (uint32_t(int32_t(d->streamInfo.height)) + 15) & ~15u;
  // The pitches are rounded separately, since half a luma pitch need not be a multiple of 128:
  // width 640 gives 640 and 384. For 720 x 480 they are 768 and 384, which puts cb at base +
  // 368640 and cr at base + 460800.
  const uint32_t luma_pitch = (w16 + 127) & ~127u, chroma_pitch = (w16 / 2 + 127) & ~127u;
  d->planes.y = base;
  d->planes.cb = base + luma_pitch * h16;
  d->planes.cr = d->planes.cb + chroma_pitch * h16 / 2;
  d->planes.lumaPitch = int16_t(luma_pitch);
  d->planes.chromaPitch = int16_t(chroma_pitch);
  return chroma_pitch;
}

// Only the mode and the pitches are written; the destination word before each pitch keeps its
// value.
void SetOutputDescriptor(uint32_t instance) {
  Store<int32_t>(instance + 288, DescriptorMode(instance));
  const int32_t chroma = Load<int16_t>(instance + 652), luma = Load<int16_t>(instance + 654);
  for (uint32_t k = 0; k < 6; ++k) Store<int32_t>(instance + 296 + 8 * k, k < 2 ? chroma : luma);
}

void SetPictureModeWords(uint32_t instance) {
  const int32_t mode = DescriptorMode(instance);
  Store<int32_t>(instance + 340, mode);
  Store<int32_t>(instance + 288, mode);
}

void ResetMotionPredictors(uint32_t motion_record) {
  for (uint32_t offset : {16u, 20u, 24u, 28u}) Store<int32_t>(motion_record + offset, 0);
}

void ResetDcPredictors(uint32_t instance) {
  Store<int32_t>(instance + 880, 1024);
  Store<int32_t>(instance + 884, 1024);
  Store<int32_t>(instance + 876, 1024);
}

void MarkMissingMacroblocks(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  const int32_t first = d->lastDecoded < 0 ? 0 : int32_t(d->lastDecoded);
  const int32_t end = d->macroblockAddress;
  const int32_t width = d->streamInfo.macroblocksPerRow;
  if (end <= first || width <= 0) return;
  const uint32_t pitch = uint32_t(int32_t(d->planes.chromaPitch)) & ~3u;
  const uint32_t plane = d->planes.cb;
  for (int32_t a = first; a < end; ++a) {
    const uint32_t row = uint32_t(a / width), column = uint32_t(a - int32_t(row) * width);
    const uint32_t p = plane + row * 8 * pitch + column * 8;
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t half = 0; half < 8; half += 4) {
        const uint32_t at = p + y * pitch + half;
        const uint32_t w = Load<uint32_t>(at);
        // The 0x7F mask drops the bit each byte would take from its neighbour in the word shift.
        // The result depends on the old samples, so a second pass over the same macroblock changes
        // it again.
        Store<uint32_t>(at, (((w >> 1) & 0x7F7F7F7Fu) ^ ConcealTintPattern) + (w & 0xDCDCDCDCu));
      }
    }
  }
}

}  // namespace game

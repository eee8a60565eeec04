/*
 * Fills in macroblocks for which the stream gave no data. One path walks a skipped run and, at
 * each position, copies from the forward reference or repeats the current prediction. The other
 * handles a gap since the last decoded macroblock through a handler chosen from a guest table,
 * which WriteMissingMacroblockHandlers must fill before SelectMissingMacroblockHandler reads it.
 * Both paths work on the instance's own position, vectors and type fields, changing them for a
 * while and then putting them back.
 */
#include "game/mpeg_video/missing_macroblocks.h"

#include "game/mpeg_video/decoder_instance.h"
#include "game/mpeg_video/instance_setup.h"
#include "game/mpeg_video/kernels.h"
#include "game/mpeg_video/reconstruction.h"

namespace game {

namespace {

// Walks the skipped run before the current macroblock (the run cut to the
// macroblocks before it, so the row never goes negative), calling `each` at
// every position, and leaves the position where it began.
template <typename F> void WalkSkippedRun(uint32_t instance, int32_t increment, F each) {
  GuestRef<DecoderInstance> d(instance);
  const int32_t a0 = d->macroblockAddress, k0 = d->macroblockColumn, r0 = d->macroblockRow;
  const int32_t per_row = d->streamInfo.macroblocksPerRow;
  // The increment counts the current macroblock too, so 1 means that nothing was skipped.
  int32_t n = increment - 1;
  if (n > a0) n = a0;
  if (n <= 0 || per_row <= 0) return;
  // The start may lie in an earlier row. With 45 per row, column 2, row 3 and increment 6, n is 5
  // and column -3 becomes column 42 of row 2; the address goes from 137 to 132, which is 2 * 45 +
  // 42.
  int32_t column = k0 - n, row = r0;
  while (column < 0) {
    column += per_row;
    --row;
  }
  for (int32_t address = a0 - n; address < a0; ++address) {
    // The position goes into the instance before each call because a prediction routine called
    // from there receives only the instance address.
    d->macroblockRow = row;
    d->macroblockColumn = column;
    d->macroblockAddress = address;
    each(row, column);
    if (++column == per_row) {
      column = 0;
      ++row;
    }
  }
  d->macroblockRow = r0;
  d->macroblockColumn = k0;
  d->macroblockAddress = a0;
}

// The co-located macroblock of the forward reference into `destination`.
void CopyColocated(uint32_t instance, int32_t row, int32_t column, uint32_t destination, bool variant) {
  GuestRef<PlaneRecord> ref(instance + 624);
  const int32_t cp = ref->chromaPitch, lp = ref->lumaPitch;
  // The pitches are those of the reference, and the same two offsets are used in the destination
  // planes.
  const uint32_t chroma = uint32_t(8 * row * cp + 8 * column), luma = uint32_t(16 * row * lp + 16 * column);
  // The offsets record lives in the driver's own words of the fetch block.
  const uint32_t offsets = instance + 204 + 8;
  Store<uint32_t>(offsets, chroma);
  Store<uint32_t>(offsets + 4, luma);
  if (!variant) {
    CopyMacroblock(offsets, instance + 624, destination);
    return;
  }
  // Each 8-byte entry holds a copy routine and the flags to pass to it. When the luma pitch is a
  // multiple of 16 the row drops out of the index: with pitch 1280, row 1 and column 3 give luma
  // 20528, then 1283, then entry 3.
  const uint32_t entry = CopyVariantTable + 8 * ((luma / 16) % 16);
  CallGuest<void>(Load<uint32_t>(entry), offsets, instance + 624, destination, Load<uint32_t>(entry + 4));
}

}  // namespace

void CopySkippedMacroblocks(uint32_t instance, int32_t increment) {
  WalkSkippedRun(instance, increment,
                 [instance](int32_t row, int32_t column) { CopyColocated(instance, row, column, instance + 640, true); });
}

void RepeatSkippedMacroblocks(uint32_t instance, int32_t increment) {
  GuestRef<DecoderInstance> d(instance);
  // With no pattern bits set, the predicted put kernels add no residual. The field is not restored
  // afterwards.
  d->pattern = 0;
  const uint32_t driver = d->currentPredictionRoutine;
  WalkSkippedRun(instance, increment, [instance, driver](int32_t row, int32_t column) {
    // Before any predicted macroblock of the picture there is no prediction
    // to repeat: the forward reference's macroblock is copied.
    if (driver == 0) {
      CopyColocated(instance, row, column, instance + 688, false);
    } else {
      CallGuest<void>(driver, instance);
    }
  });
}

// Fills the gap from neighbouring samples, without any reference frame. The order must be
// ascending, because each macroblock reads one above or to the left that may itself have just been
// filled.
void ConcealMacroblocks(uint32_t instance, int32_t first) {
  GuestRef<DecoderInstance> d(instance);
  const int32_t per_row = d->streamInfo.macroblocksPerRow;
  const int32_t cp = d->planes.chromaPitch, lp = d->planes.lumaPitch;
  const uint32_t end = uint32_t(int32_t(d->macroblockAddress));
  for (uint32_t a = uint32_t(first); a < end; ++a) {
    // A row length of zero cannot be divided by; every address then counts as a column of row 0.
    const int32_t row = per_row > 0 ? int32_t(a) / per_row : 0;
    const int32_t column = int32_t(a) - row * per_row;
    const uint32_t y = d->planes.y + uint32_t(16 * row * lp + 16 * column);
    const uint32_t chroma[2] = {d->planes.cb + uint32_t(8 * row * cp + 8 * column),
                                d->planes.cr + uint32_t(8 * row * cp + 8 * column)};
    for (int line = 0; line < 16; ++line) {
      for (uint32_t x = 0; x < 16; ++x) {
        const uint32_t at = y + uint32_t(line * lp) + x;
        uint8_t v = 0x10;
        // The last line of the macroblock above is repeated downwards. In the top row the left
        // neighbour's last sample is repeated across each line, and only macroblock 0 takes the
        // constant. From an empty start, 0x10 therefore spreads over all the luma filled, as 0x80
        // does over the chroma.
        if (row > 0) {
          v = Load<uint8_t>(y - uint32_t(lp) + x);
        } else if (column > 0) {
          v = Load<uint8_t>(y + uint32_t(line * lp) - 1);
        }
        Store<uint8_t>(at, v);
      }
    }
    for (uint32_t plane : chroma) {
      for (int line = 0; line < 8; ++line) {
        for (uint32_t x = 0; x < 8; ++x) {
          uint8_t v = 0x80;
          if (row > 0) {
            v = Load<uint8_t>(plane - uint32_t(cp) + x);
          } else if (column > 0) {
            v = Load<uint8_t>(plane + uint32_t(line * cp) - 1);
          }
          Store<uint8_t>(plane + uint32_t(line * cp) + x, v);
        }
      }
    }
  }
}

void SkipMacroblocks(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  const int32_t first = d->lastDecoded < 0 ? 0 : int32_t(d->lastDecoded);
  // In an opening picture of type 1 there is no earlier picture to copy from.
  if (d->streamInfo.pictureCodingType == 1 && d->picturesDecoded == 0) {
    ConcealMacroblocks(instance, first);
    return;
  }
  // The fields below are changed only for the call to the skip routine; decoding goes on with the
  // saved values.
  const int32_t saved[4] = {d->forward.vectorX, d->forward.vectorY, d->backward.vectorX, d->backward.vectorY};
  const int32_t type = d->streamInfo.pictureCodingType;
  const uint32_t flags = d->macroblockTypeFlags;
  // A type 1 picture has no prediction of its own, so the gap is treated as type 2 with zero
  // vectors, which points at the same place in the reference.
  if (d->streamInfo.pictureCodingType == 1) {
    d->streamInfo.pictureCodingType = 2;
    d->macroblockTypeFlags = 0x08;
  }
  if (d->streamInfo.pictureCodingType == 2) d->macroblockTypeFlags = d->macroblockTypeFlags | 0x08;
  // Adding 0x04 acts as setting the bit, since the test has just shown it to be clear. A type 3
  // macroblock that already has either bit keeps its flags.
  if (d->streamInfo.pictureCodingType == 3 && (d->macroblockTypeFlags & 0x0C) == 0) d->macroblockTypeFlags = d->macroblockTypeFlags + 0x04;
  d->forward.vectorX = 0;
  d->forward.vectorY = 0;
  d->backward.vectorX = 0;
  d->backward.vectorY = 0;
  const uint32_t skipped = d->remainderRoutine;
  if (skipped != 0 && d->macroblockAddress > first) {
    // The count includes the current macroblock, as WalkSkippedRun expects: first 10 and address
    // 14 pass 5, and the walk covers 10 to 13.
    CallGuest<void>(skipped, instance, int32_t(d->macroblockAddress) - first + 1);
  }
  d->forward.vectorX = saved[0];
  d->forward.vectorY = saved[1];
  d->backward.vectorX = saved[2];
  d->backward.vectorY = saved[3];
  d->streamInfo.pictureCodingType = type;
  d->macroblockTypeFlags = flags;
}

// The marking must come second, because it tints the samples that the filling writes. It works out
// the same range again from lastDecoded and macroblockAddress.
void SkipAndMarkMacroblocks(uint32_t instance) {
  SkipMacroblocks(instance);
  MarkMissingMacroblocks(instance);
}

uint32_t SelectMissingMacroblockHandler(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  // With -1 the handlers start from macroblock 0.
  d->lastDecoded = -1;
  // An index outside the table takes the default handler.
  uint32_t index = uint32_t(Load<int32_t>(instance + 448));
  if (index >= kMissingMacroblockHandlerCount) index = 0;
  const uint32_t handler = Load<uint32_t>(kMissingMacroblockHandlers + 4 * index);
  d->missingHandler = handler;
  return handler;
}

// Entry 0 is also the default. A new handler needs a store here, a matching
// kMissingMacroblockHandlerCount and a line in the registration below.
void WriteMissingMacroblockHandlers() {
  Store<uint32_t>(kMissingMacroblockHandlers, rex::HostRoutineAddress<&SkipMacroblocks>());
  Store<uint32_t>(kMissingMacroblockHandlers + 4, rex::HostRoutineAddress<&SkipAndMarkMacroblocks>());
}

void RegisterMissingMacroblockRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&CopySkippedMacroblocks>(), &rex::GuestAdapter<&CopySkippedMacroblocks>);
  builder.Add(rex::HostRoutineAddress<&RepeatSkippedMacroblocks>(), &rex::GuestAdapter<&RepeatSkippedMacroblocks>);
  builder.Add(rex::HostRoutineAddress<&SkipMacroblocks>(), &rex::GuestAdapter<&SkipMacroblocks>);
  builder.Add(rex::HostRoutineAddress<&SkipAndMarkMacroblocks>(), &rex::GuestAdapter<&SkipAndMarkMacroblocks>);
}

}  // namespace game

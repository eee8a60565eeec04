/*
 * Decodes the slices of one MPEG picture. DecodePictureHeaders finds each slice start code,
 * SliceStart reads the slice header and sets position and predictors, and the picture type slot
 * then receives the macroblock data; DecodeSlice is the shared body for the three picture kinds.
 * The bit position lives in the instance while a local VideoBitReader works on its own state, so
 * it is saved before calls that read the stream and reloaded after them. Gaps between lastDecoded
 * and macroblockAddress go to the missing macroblock handler.
 */
#include "game/mpeg_video/slices.h"

#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/mpeg_video/decoder_instance.h"
#include "game/mpeg_video/instance_setup.h"
#include "game/mpeg_video/missing_macroblocks.h"

namespace game {

namespace {

// A word of the stream, bytes at or past `end` reading as zeros.
uint32_t BoundedWord(uint32_t address, uint32_t end) {
  // Tested first because end - address is unsigned and would wrap past the end. With only the
  // bytes AA BB CC left, the result is 0xAABBCC00.
  if (address >= end) return 0;
  if (end - address >= 4) return Load<uint32_t>(address);
  uint32_t word = 0;
  for (uint32_t i = 0; i < end - address; ++i) word |= uint32_t(Load<uint8_t>(address + i)) << (24 - 8 * i);
  return word;
}

// Calls a routine slot when it holds a routine (a field picture's or a
// damaged stream's empty slot is passed over).
template <typename... Args> void CallSlot(uint32_t routine, Args... args) {
  if (routine != 0) CallGuest<void>(routine, args...);
}

// Bytes left in the chunk at or below which DecodeSlice exchanges it for a fresh one. The test
// runs between macroblocks, not within one.
constexpr int32_t kRefillMargin = 2048;

enum class PictureKind { kIntra, kPredicted, kBidirectional };

// The increment (and, where included, type) entry at the reader.
uint16_t IncrementEntry(PictureKind kind, uint32_t window) {
  // An entry packs the code length in bits 0 to 3, the increment or a control value in bits 4 to 9
  // and type flags in bits 10 to 15. Codes that begin with four zero bits go to the long table (12
  // bits below 256, or 11 bits below 128); the others are found by their first 6 or 5 bits.
  switch (kind) {
    case PictureKind::kIntra: {
      const uint32_t w12 = window >> 20;
      return w12 < 256 ? Load<uint16_t>(DecodeTable(kSlotIntraIncrementLong) + 2 * w12)
                       : Load<uint16_t>(DecodeTable(kSlotIntraIncrementShort) + 2 * (window >> 26));
    }
    case PictureKind::kPredicted: {
      const uint32_t w11 = window >> 21;
      return w11 < 128 ? Load<uint16_t>(DecodeTable(kSlotPredictedIncrementLong) + 2 * w11)
                       : Load<uint16_t>(DecodeTable(kSlotPredictedIncrementShort) + 2 * (window >> 27));
    }
    case PictureKind::kBidirectional: {
      const uint32_t w11 = window >> 21;
      return w11 < 128 ? Load<uint16_t>(DecodeTable(kSlotBidirectionalIncrementLong) + 2 * w11)
                       : Load<uint16_t>(DecodeTable(kSlotBidirectionalIncrementShort) + 2 * (window >> 27));
    }
  }
  // Reads as length 0 and value 36, which ends the slice without consuming bits.
  return 0x0240;
}

// Gives the consumed head of the span back as consumed and the rest back to
// the data side.
void ReturnSpan(uint32_t instance, uint32_t stream, int32_t consumed) {
  ClampSpan(instance + kHeaderChunkOffset, consumed, instance + kHeaderChunkOffset, instance + kTailChunkOffset);
  ChunkPut(stream, 0, instance + kHeaderChunkOffset);
  ChunkUnget(stream, 1, instance + kTailChunkOffset);
}

// Relies on SliceStart for position, predictors and chunkBitOffset. Each break of the outer loop
// leads to the closing Save and ReturnSpan, so the chunk goes back on a failed vector or an abort
// too.
void DecodeSlice(uint32_t instance, uint32_t stream, PictureKind kind) {
  GuestRef<DecoderInstance> d(instance);
  ChunkGet(stream, 1, kWholeChunk, instance + kHeaderChunkOffset);
  StartBitReader(instance, d->headerChunk.address, d->chunkBitOffset,
                 d->headerChunk.address + uint32_t(std::max<int32_t>(0, d->headerChunk.length)));
  VideoBitReader reader(instance);
  // A jump at the first macroblock of a slice says where the slice begins; it is not a run of
  // skipped macroblocks.
  bool first = kind != PictureKind::kIntra;
  const int32_t per_row = d->streamInfo.macroblocksPerRow;
  while (true) {
    // A start code (or the end of the data) follows.
    if ((reader.Peek32() >> 9) == 0) break;
    const int32_t old = d->macroblockAddress;
    bool end = false;
    while (true) {
      const uint16_t entry = IncrementEntry(kind, reader.Peek32());
      reader.Consume(entry & 15);
      const uint32_t value = (entry >> 4) & 63;
      // 34 is stuffing and has no effect, 35 is an escape that adds 33 and expects another code,
      // and 36 ends the slice. An escape followed by 5 advances the address by 38.
      if (value == 34) continue;
      if (value == 35) {
        d->macroblockAddress = d->macroblockAddress + 33;
        continue;
      }
      if (value == 36) {
        end = true;
        break;
      }
      d->macroblockAddress = d->macroblockAddress + int32_t(value);
      d->macroblockTypeFlags = uint32_t(entry >> 10);
      break;
    }
    if (end || d->macroblockAddress > d->lastMacroblockAddress) break;
    const int32_t increment = d->macroblockAddress - old;
    // The column starts at -1, so an increment of 1 lands on column 0. With 45 per row, column 44
    // plus 3 is 47, which becomes column 2 of the next row.
    int32_t column = d->macroblockColumn + increment;
    if (per_row > 0 && column >= per_row) {
      d->macroblockRow = d->macroblockRow + column / per_row;
      column %= per_row;
    }
    d->macroblockColumn = column;
    if (kind != PictureKind::kIntra) {
      // Inside a slice, an increment above 1 means skipped macroblocks, which the remainder
      // routine handles. They also break the prediction of DC values and, in predicted pictures,
      // of vectors.
      if (!first && increment > 1) {
        reader.Save(instance);
        CallSlot(uint32_t(d->remainderRoutine), instance, uint32_t(increment));
        if (kind == PictureKind::kPredicted) ResetMotionPredictors(instance + 780);
        ResetDcPredictors(instance);
      } else if (d->macroblockAddress > d->lastDecoded + 1) {
        reader.Save(instance);
        CallSlot(uint32_t(d->missingHandler), instance);
      }
      // Flag 0x20 means the increment entry already carried the type. Otherwise a type code
      // follows, whose entry has the flags in the high byte and the code length in the low byte.
      if ((d->macroblockTypeFlags & 0x20) == 0) {
        const uint32_t window = reader.Peek32();
        const uint16_t type = kind == PictureKind::kPredicted
                                  ? Load<uint16_t>(DecodeTable(kSlotPredictedTypeTable) + 2 * (window >> 27))
                                  : Load<uint16_t>(DecodeTable(kSlotBidirectionalTypeTable) + 2 * (window >> 26));
        d->macroblockTypeFlags = uint32_t(type >> 8);
        reader.Consume(type & 0xFF);
      }
    }
    // Flags as tested below: 0x10 new quantiser scale, 0x08 forward vector, 0x04 backward vector,
    // 0x02 coded block pattern, 0x01 intra.
    const uint32_t flags = d->macroblockTypeFlags;
    if ((flags & 0x10) != 0) {
      d->quantiserScaleCode = int32_t(reader.Peek32() >> 27);
      reader.Consume(5);
    }
    if (kind != PictureKind::kIntra) {
      // The motion decoder takes its bits through the instance, so the local reader is stored here
      // and rebuilt afterwards, on failure too.
      reader.Save(instance);
      bool failed = false;
      if ((flags & 0x08) != 0) {
        failed = DecodeMotionComponent(instance, instance + 780, instance + 804, instance + 796) != 0 ||
                 DecodeMotionComponent(instance, instance + 780, instance + 808, instance + 800) != 0;
      }
      if (!failed && kind == PictureKind::kBidirectional && (flags & 0x04) != 0) {
        failed = DecodeMotionComponent(instance, instance + 816, instance + 840, instance + 832) != 0 ||
                 DecodeMotionComponent(instance, instance + 816, instance + 844, instance + 836) != 0;
      }
      reader = VideoBitReader(instance);
      // Leaves before lastDecoded is updated, so a later slice's gap test still sees this
      // macroblock as undecoded.
      if (failed) break;
      // With no vector coded, prediction uses the reset one, and the next coded vector does not
      // build on an old value.
      if (kind == PictureKind::kPredicted && (flags & 0x08) == 0) ResetMotionPredictors(instance + 780);
      if ((flags & 0x02) != 0) {
        const uint16_t entry = Load<uint16_t>(DecodeTable(kSlotPatternTable) + 2 * (reader.Peek32() >> 23));
        d->pattern = uint32_t(entry & 0xFFF0) << 16;
        reader.Consume(entry & 0xFF);
      } else {
        d->pattern = 0;
      }
    }
    reader.Save(instance);
    // Intra pictures have no skipped macroblocks, so a jump inside the slice counts as a gap as
    // well.
    if (kind == PictureKind::kIntra && d->macroblockAddress != d->lastDecoded + 1) {
      CallSlot(uint32_t(d->missingHandler), instance);
    }
    if (kind == PictureKind::kIntra || (flags & 0x01) != 0) {
      CallSlot(uint32_t(d->intraMacroblockRoutine), instance);
      CallSlot(uint32_t(d->blockRoutine), instance);
      if (kind == PictureKind::kBidirectional) {
        ResetMotionPredictors(instance + 780);
        ResetMotionPredictors(instance + 816);
      }
    } else if (kind == PictureKind::kPredicted) {
      // Without a pattern there are no coefficients to read, but the prediction still has to be
      // written.
      if (d->pattern != 0) CallSlot(uint32_t(d->nonIntraMacroblockRoutine), instance);
      CallSlot(uint32_t(d->forwardRoutine), instance);
      ResetDcPredictors(instance);
    } else {
      // k is 1 for backward only, 2 for forward only and 3 for both, and picks one of four routine
      // words from instance + 752. Flags 0x0C give k = 3 and the word at instance + 764.
      const uint32_t k = (flags >> 2) & 3;
      d->currentPredictionRoutine = Load<uint32_t>(instance + 752 + 4 * k);
      if (d->pattern != 0) CallSlot(uint32_t(d->nonIntraMacroblockRoutine), instance);
      CallSlot(uint32_t(d->currentPredictionRoutine), instance);
      ResetDcPredictors(instance);
    }
    reader = VideoBitReader(instance);
    if (d->abortRequest != 0) break;
    d->lastDecoded = int32_t(d->macroblockAddress);
    // With an interval of 3 the hook runs after every third macroblock; an interval of 0 or less
    // runs it after each one.
    d->hookCountdown = d->hookCountdown - 1;
    if (d->hookCountdown <= 0) {
      d->hookCountdown = int32_t(d->hookInterval);
      CallSlot(uint32_t(d->hookCallback), uint32_t(d->hookArgument));
    }
    const int32_t consumed = int32_t(reader.BytePosition() - d->headerChunk.address);
    if (d->headerChunk.length - consumed <= kRefillMargin) {
      // The partly read byte stays with the unread data, and its used bits are skipped again in
      // the new chunk.
      const int32_t bit = reader.bitsUsed() % 8;
      ReturnSpan(instance, stream, consumed);
      ChunkGet(stream, 1, kWholeChunk, instance + kHeaderChunkOffset);
      StartBitReader(instance, d->headerChunk.address, bit,
                     d->headerChunk.address + uint32_t(std::max<int32_t>(0, d->headerChunk.length)));
      reader = VideoBitReader(instance);
    }
    first = false;
  }
  reader.Save(instance);
  // Here a partly read byte counts as consumed, unlike in the refill above, because the search for
  // the next start code begins on a whole byte.
  const int32_t consumed =
      int32_t(reader.BytePosition() - d->headerChunk.address) + (reader.bitsUsed() % 8 != 0 ? 1 : 0);
  ReturnSpan(instance, stream, consumed);
  SkipToNextStartCode(stream);
}

}  // namespace

void StartBitReader(uint32_t instance, uint32_t address, int32_t skip_bits, uint32_t end) {
  GuestRef<DecoderInstance> d(instance);
  // Loading starts at the aligned word, and the shift drops the bits before the position. An
  // address 2 bytes past alignment with 5 bits to skip gives used = 21.
  uint32_t word = address & ~3u;
  int32_t used = int32_t(8 * (address & 3)) + (skip_bits & 7);
  if (used >= 32) {
    used -= 32;
    word += 4;
  }
  d->reader.current = BoundedWord(word, end) << used;
  d->reader.next = BoundedWord(word + 4, end);
  d->reader.bitsUsed = used;
  d->reader.readPointer = word + 8;
  d->readEnd = end;
}

void DecodeIntraSlice(uint32_t instance, uint32_t stream) { DecodeSlice(instance, stream, PictureKind::kIntra); }
void DecodePredictedSlice(uint32_t instance, uint32_t stream) {
  DecodeSlice(instance, stream, PictureKind::kPredicted);
}
void DecodeBidirectionalSlice(uint32_t instance, uint32_t stream) {
  DecodeSlice(instance, stream, PictureKind::kBidirectional);
}

void SliceStart(uint32_t instance, uint32_t stream) {
  GuestRef<DecoderInstance> d(instance);
  const uint32_t span = instance + kHeaderChunkOffset;
  ChunkGet(stream, 1, kWholeChunk, span);
  const uint32_t address = d->headerChunk.address;
  const int32_t length = std::max<int32_t>(0, d->headerChunk.length);
  StartBitReader(instance, address, 0, address + uint32_t(length));
  VideoBitReader reader(instance);
  // The last byte of the start code is the slice's row, counted from 1.
  const int32_t row = int32_t(reader.Peek32() & 0xFF);
  reader.Consume(32);
  d->macroblockRow = row - 1;
  d->macroblockColumn = -1;
  // One before the row's first macroblock, so that the first increment of 1 reaches it: row byte 3
  // with 45 per row gives 89, and the increment makes it 90, column 0 of row 2.
  d->macroblockAddress = int32_t(d->streamInfo.macroblocksPerRow) * (row - 1) - 1;
  d->quantiserScaleCode = int32_t(reader.Peek32() >> 27);
  reader.Consume(5);
  ResetMotionPredictors(instance + 780);
  ResetMotionPredictors(instance + 816);
  ResetDcPredictors(instance);
  int32_t bits = 37;
  bool past = false;
  // Each set bit announces one extra byte, hence 9 bits a turn; a clear bit ends the list. The
  // length test stops a run of set bits at the end of the data.
  while ((reader.Peek32() >> 31) != 0) {
    reader.Consume(9);
    bits += 9;
    if ((bits + 7) / 8 >= length) {
      past = true;
      break;
    }
  }
  if (!past) {
    reader.Consume(1);
    bits += 1;
    past = (bits + 7) / 8 > length;
  }
  reader.Save(instance);
  if (past) {
    // The header runs past the readable bytes: end the read access and pass
    // over the start code, so the next search moves on; the slice's
    // macroblocks are left to the gap handling.
    ReturnSpan(instance, stream, 4);
    return;
  }
  // Whole bytes are returned as consumed and the rest is left as a bit offset for DecodeSlice.
  // With no extra bytes, 38 bits make 4 bytes and offset 6.
  d->chunkBitOffset = bits & 7;
  ReturnSpan(instance, stream, bits / 8);
  CallSlot(uint32_t(d->pictureTypeRoutine), instance, stream);
}

int32_t DecodePictureHeaders(uint32_t instance, uint32_t stream) {
  GuestRef<DecoderInstance> d(instance);
  d->hookCountdown = int32_t(d->hookInterval);
  SelectMissingMacroblockHandler(instance);
  d->missingCount = 0;
  if (d->abortRequest != 0) return 0;
  const uint32_t peek = instance + kPeekChunkOffset;
  while (true) {
    const int32_t code = SkipToStartCode(instance, kStartAll, stream);
    if (code != 0) return ReportDecoderError(instance, code);
    // Taken and put straight back, so the start code is examined without being consumed and
    // SliceStart can read it again.
    ChunkGet(stream, 1, kWholeChunk, peek);
    ChunkUnget(stream, 1, peek);
    if (d->peekChunk.length < 4) break;
    if ((ClassifyStartCode(d->peekChunk.address) & kStartSlice) == 0) break;
    SliceStart(instance, stream);
    if (d->macroblockAddress >= d->lastMacroblockAddress) break;
    if (d->abortRequest != 0) return 0;
  }
  // The slices stopped short of the last macroblock or ran past it. The position is set just
  // beyond the picture, so the handler sees the gap as reaching to its end.
  if (d->macroblockAddress != d->lastMacroblockAddress) {
    d->macroblockColumn = 0;
    d->macroblockAddress = d->lastMacroblockAddress + 1;
    d->macroblockRow = int32_t(d->streamInfo.macroblockRows);
    d->errorRecord.reserved[0] = d->errorRecord.reserved[0] + 1;
    CallSlot(uint32_t(d->missingHandler), instance);
  }
  d->picturesDecoded = d->picturesDecoded + 1;
  // Adds the macroblocks counted as missing during this picture to the same running error count.
  if (d->missingCount != 0) d->errorRecord.reserved[0] = uint32_t(int32_t(d->errorRecord.reserved[0]) + d->missingCount);
  return 0;
}

}  // namespace game

// The video elementary stream's start codes and headers: the scans, the
// chunk-buffer steps, the sequence, GOP, picture, extension and user-data
// handlers, and the picture entry point. Movie data is outside input: no
// parser reads past the chunk it took, and a header that is not whole in
// its chunk stays in the source.
#include <algorithm>

#include "game/movie_stream/video_decoder.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/mpeg_video/block_drivers.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/mpeg_video/instance_setup.h"
#include "game/mpeg_video/slices.h"

namespace game {

namespace {

GuestRef<DecoderInstance> Instance(uint32_t instance) { return GuestRef<DecoderInstance>(instance); }


// Most significant bit first from a guest byte range; bits at or past its
// end read as 0.
class HeaderBits {
 public:
  // first_bit counts from address, start code included, so the parsers pass 32 to begin behind the
  // four code bytes.
  HeaderBits(uint32_t address, int32_t length, uint32_t first_bit)
      : address_(address), length_(uint32_t(std::max<int32_t>(0, length))), bit_(first_bit) {}
  uint32_t Read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t byte = bit_ / 8;
      const uint32_t b = byte < length_ ? (Load<uint8_t>(address_ + byte) >> (7 - bit_ % 8)) & 1 : 0;
      v = v << 1 | b;
      ++bit_;
    }
    return v;
  }
  void Skip(uint32_t n) { bit_ += n; }
  uint32_t bit() const { return bit_; }
  // Whole bytes from the range's start through the byte holding the last
  // bit read.
  int32_t BytesUsed() const { return int32_t((bit_ + 7) / 8); }

 private:
  uint32_t address_, length_, bit_;
};

// The shared answer for "not enough data": parameters[1] selects between -2 and -3.
int32_t ExhaustedCode(uint32_t instance) { return Instance(instance)->parameters[1] == 0 ? -2 : -3; }

// Consumes the chunk's first `n` bytes and gives the rest back.
void ConsumeHead(uint32_t buffer, uint32_t chunk, int32_t n, uint32_t rest) {
  // chunk is both the input and the resulting head, so the caller's original span is gone
  // afterwards. The head goes to side 0, the used side, and the rest returns to side 1, where the
  // next ChunkGet finds it.
  ClampSpan(chunk, n, chunk, rest);
  ChunkPut(buffer, 0, chunk);
  ChunkUnget(buffer, 1, rest);
}

// The buffer's first word points to its routine table, and slot is a byte offset into that table.
uint32_t ChunkRoutine(uint32_t buffer, uint32_t slot) { return Load<uint32_t>(Load<uint32_t>(buffer) + slot); }

// The runtime's text-to-integer reading, bounded to [p, end): blanks, a
// sign, digits up to the first non-digit; 0 without digits.
int32_t ReadDecimal(uint32_t p, uint32_t end) {
  // Positions at or past end read as a zero character, which ends each loop below without a bounds
  // test of its own.
  auto at = [&](uint32_t a) { return a < end ? char(Load<uint8_t>(a)) : '\0'; };
  while (p < end && (at(p) == ' ' || (at(p) >= '\t' && at(p) <= '\r'))) ++p;
  bool negative = false;
  if (at(p) == '-' || at(p) == '+') {
    negative = at(p) == '-';
    ++p;
  }
  // Unsigned arithmetic makes an overlong digit run wrap instead of overflowing a signed value.
  uint32_t value = 0;
  while (at(p) >= '0' && at(p) <= '9') {
    value = value * 10 + uint32_t(at(p) - '0');
    ++p;
  }
  return int32_t(negative ? 0u - value : value);
}

// Compares at most 7 characters at p (within [p, end)) with a tag text.
bool TagAt(uint32_t p, uint32_t end, uint32_t text) {
  for (uint32_t i = 0; i < 7; ++i) {
    const uint8_t want = Load<uint8_t>(text + i);
    if (p + i >= end) return false;
    if (Load<uint8_t>(p + i) != want) return false;
    // A text shorter than 7 characters matches with its terminator included, so the data needs a
    // zero byte at that place too.
    if (want == 0) return true;
  }
  return true;
}

void CopyGuestBytes(uint32_t destination, uint32_t source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Store<uint8_t>(destination + i, Load<uint8_t>(source + i));
}

// Passes over a picture that cannot be decoded (no routine for its type, or
// a sequence the frame buffers were not sized for): its slices are skipped.
int32_t PassOverPicture(uint32_t instance, uint32_t source) {
  auto d = Instance(instance);
  const uint32_t peek = instance + kPeekChunkOffset;
  while (true) {
    const int32_t r = SkipToStartCode(instance, kStartAll, source);
    if (r != 0) return ReportDecoderError(instance, r);
    ChunkGet(source, 1, kWholeChunk, peek);
    ChunkUnget(source, 1, peek);
    // Stops in front of the first start code that is not a slice, leaving it for the next header
    // parse.
    if (d->peekChunk.length < 4 || (ClassifyStartCode(d->peekChunk.address) & kStartSlice) == 0) break;
    if (SkipStreamBytes(source, 1, 4) < 4) break;
  }
  // DecodeVideoPicture compares this counter before and after, so a passed-over picture shows up
  // as one error. Running out of data returns earlier and leaves the count alone.
  d->errorRecord.reserved[0] = d->errorRecord.reserved[0] + 1;
  return 0;
}

}  // namespace

// ---- Start codes ----

uint32_t ClassifyStartCode(uint32_t address) {
  // The bytes 00 00 01 B3 load as 0x000001B3: the upper 24 bits must be 1 and the low byte is the
  // code.
  const uint32_t v = Load<uint32_t>(address);
  if ((v >> 8) != 1) return 0;
  const uint32_t code = v & 0xFF;
  if (code == 0x00) return kStartPicture;
  // Slice 1 carries both bits, so a mask holding just kStartSlice finds it as well.
  if (code == 0x01) return kStartSlice | kStartFirstSlice;
  if (code <= 0xAF) return kStartSlice;
  switch (code) {
    case 0xB2: return kStartUserData;
    case 0xB3: return kStartSequence;
    case 0xB5: return kStartExtension;
    case 0xB7: return kStartSequenceEnd;
    case 0xB8: return kStartGroup;
    default: return 0;
  }
}

// state counts the prefix bytes matched so far. A candidate is judged when the byte after 01
// arrives, so all four bytes lie inside the range. Returns 0 when nothing fits the mask.
uint32_t FindNextStartCode(uint32_t start, int32_t length, uint32_t mask) {
  int state = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t b = Load<uint8_t>(start + uint32_t(i));
    switch (state) {
      case 0: state = b == 0 ? 1 : 0; break;
      case 1: state = b == 0 ? 2 : 0; break;
      // Extra zeros keep the state at 2, so 00 00 00 01 B3 is found at its second byte.
      case 2: state = b == 1 ? 3 : b == 0 ? 2 : 0; break;
      default: {
        const uint32_t candidate = start + uint32_t(i) - 3;
        if ((ClassifyStartCode(candidate) & mask) != 0) return candidate;
        state = 0;
      }
    }
  }
  return 0;
}

// Walks backwards and returns the match nearest to end. For 00 00 01 B8 it meets B8 (state 1), 01
// (state 2), 00 (state 3), and classifies at the last 00.
uint32_t FindPrevStartCode(uint32_t end, int32_t length, uint32_t mask) {
  int state = 0;
  for (int32_t i = 1; i <= length; ++i) {
    const uint32_t at = end - uint32_t(i);
    const uint8_t b = Load<uint8_t>(at);
    switch (state) {
      // The first byte met can be nothing but the code byte, because the prefix lies in front of
      // it. Whatever its value, it counts as one.
      case 0: state = 1; break;
      case 1: state = b == 1 ? 2 : 1; break;
      // Another 01 may itself be the prefix's last byte, with the 01 already passed as the code,
      // so the state holds at 2.
      case 2: state = b == 0 ? 3 : b == 1 ? 2 : 1; break;
      default:
        if (b == 0) {
          if ((ClassifyStartCode(at) & mask) != 0) return at;
          state = 0;
        } else {
          state = b == 1 ? 2 : 1;
        }
    }
  }
  return 0;
}

// ---- Chunk buffers ----

void ChunkGet(uint32_t buffer, int32_t side, int32_t maximum, uint32_t chunk) {
  // Takes the span out of the given side. The caller has to hand it on with ChunkPut or back with
  // ChunkUnget, as the helpers below do. Dispatch through the buffer's own table lets the parsers
  // work on different kinds of buffer.
  CallGuest<void>(ChunkRoutine(buffer, kChunkGetSlot), buffer, uint32_t(side), uint32_t(maximum), chunk);
}
void ChunkUnget(uint32_t buffer, int32_t side, uint32_t chunk) {
  CallGuest<void>(ChunkRoutine(buffer, kChunkUngetSlot), buffer, uint32_t(side), chunk);
}
void ChunkPut(uint32_t buffer, int32_t side, uint32_t chunk) {
  CallGuest<void>(ChunkRoutine(buffer, kChunkPutSlot), buffer, uint32_t(side), chunk);
}
int32_t ChunkTotal(uint32_t buffer, int32_t side) {
  return CallGuest<int32_t>(ChunkRoutine(buffer, kChunkTotalSlot), buffer, uint32_t(side));
}

// ---- Header steps ----

uint32_t SkipToNextStartCode(uint32_t buffer) {
  // The chunk and its rest live in a scratch pair of the library's block.
  const uint32_t chunk = kVideoDecoderLibraryDataBlock + 0x840, rest = chunk + 8;
  GuestRef<DataChunk> c(chunk);
  ChunkGet(buffer, 1, kWholeChunk, chunk);
  while (c->length >= 4) {
    const uint32_t found = FindNextStartCode(c->address, c->length, kStartAll);
    if (found != 0) {
      const uint32_t cls = ClassifyStartCode(found);
      // Just the bytes ahead of the code are consumed, so on return the start code is first in the
      // source. A return of 0 means that no known code was found.
      ConsumeHead(buffer, chunk, int32_t(found - c->address), rest);
      return cls;
    }
    // The last three bytes stay, because a start code may be split between chunks: of 100 bytes
    // without a code, 97 are consumed, and a closing 00 00 01 can still join its code byte. At
    // least one byte goes per round, so the loop advances.
    ConsumeHead(buffer, chunk, c->length - 3, rest);
    ChunkGet(buffer, 1, kWholeChunk, chunk);
  }
  ChunkUnget(buffer, 1, chunk);
  return 0;
}

int32_t SkipStreamBytes(uint32_t buffer, int32_t side, int32_t count) {
  const uint32_t chunk = kVideoDecoderLibraryDataBlock + 0x850;
  GuestRef<DataChunk> c(chunk);
  int32_t moved = 0;
  // One ChunkGet may yield less than asked for, hence the loop. The result falls short of count
  // when the side runs dry, and callers compare it with 4 to detect that.
  while (moved < count) {
    ChunkGet(buffer, side, count - moved, chunk);
    if (c->length <= 0) break;
    ChunkPut(buffer, 1 - side, chunk);
    moved += c->length;
  }
  return moved;
}

uint32_t PeekStartCodeClass(uint32_t buffer) {
  const uint32_t chunk = kVideoDecoderLibraryDataBlock + 0x858;
  GuestRef<DataChunk> c(chunk);
  ChunkGet(buffer, 1, kWholeChunk, chunk);
  ChunkUnget(buffer, 1, chunk);
  // Getting and ungetting leaves the buffer as it was, while the chunk still describes the span.
  // The answer is 0 both for fewer than four bytes and for an unknown code.
  return c->length >= 4 ? ClassifyStartCode(c->address) : 0;
}

int32_t DetectVideoStandard(uint32_t instance, uint32_t chunk) {
  auto d = Instance(instance);
  // Once decided, the standard is kept for later calls.
  if (d->videoStandard == 0) {
    GuestRef<DataChunk> c(chunk);
    const uint32_t address = c->address;
    const int32_t length = c->length;
    const uint32_t s = FindNextStartCode(address, length, kStartSequence);
    if (s != 0) {
      const int32_t left = int32_t(address + uint32_t(length) - (s + 4));
      const uint32_t n = FindNextStartCode(s + 4, left, kStartAll);
      // An extension as the next start code after the sequence header marks MPEG-2 (2); any other
      // known code gives 1. If no further code is in this chunk the value stays 0, and a later
      // call tries again.
      if (n != 0) d->videoStandard = (ClassifyStartCode(n) & kStartExtension) != 0 ? 2 : 1;
    }
  }
  return d->videoStandard;
}

void SetScanTable(uint32_t instance) { Instance(instance)->scanTable = Load<uint32_t>(ScanSlotTableRef); }

void LoadDefaultIntraMatrix(uint32_t instance) {
  const uint32_t source = Load<uint32_t>(DefaultIntraWeightsRef);
  // The words are copied unchanged, so the source must already hold the scaled floats that
  // ParseSequenceHeader would store.
  for (uint32_t i = 0; i < 64; ++i) Store<uint32_t>(instance + 3328 + 4 * i, Load<uint32_t>(source + 4 * i));
}

void LoadDefaultNonIntraMatrix(uint32_t instance) {
  // 1.0 is the standard's flat weight of 16 after the division by 16 used for transmitted
  // matrices.
  for (uint32_t i = 0; i < 64; ++i) Store<float>(instance + 3584 + 4 * i, 1.0f);
}

int32_t ParseGroupHeader(uint32_t instance, uint32_t buffer) {
  auto d = Instance(instance);
  const uint32_t chunk = instance + kHeaderChunkOffset;
  ChunkGet(buffer, 1, kWholeChunk, chunk);
  // The start code's 32 bits and 27 bits of fields make 59 bits, which need 8 bytes.
  if (d->headerChunk.length < 8) {
    ChunkUnget(buffer, 1, chunk);
    return ExhaustedCode(instance);
  }
  d->headerLevel = 2;
  d->streamInfo.groupCount = d->streamInfo.groupCount + 1;
  // Picture keys are built from these two counts, so the numbering restarts with each group.
  d->anchorCount = 0;
  d->bCount = 0;
  d->streamInfo.pictureKey = 0;
  HeaderBits bits(d->headerChunk.address, d->headerChunk.length, 32);
  d->streamInfo.dropFrame = int32_t(bits.Read(1));
  d->streamInfo.timeCode[0] = int32_t(bits.Read(5));
  d->streamInfo.timeCode[1] = int32_t(bits.Read(6));
  // The marker bit between minutes and seconds.
  bits.Skip(1);
  d->streamInfo.timeCode[2] = int32_t(bits.Read(6));
  d->streamInfo.timeCode[3] = int32_t(bits.Read(6));
  d->closedGop = int32_t(bits.Read(1));
  d->brokenLink = int32_t(bits.Read(1));
  ConsumeHead(buffer, chunk, 8, instance + kTailChunkOffset);
  return 0;
}

int32_t ParsePictureHeader(uint32_t instance, uint32_t buffer) {
  auto d = Instance(instance);
  const uint32_t chunk = instance + kHeaderChunkOffset;
  ChunkGet(buffer, 1, kWholeChunk, chunk);
  const int32_t length = d->headerChunk.length;
  HeaderBits bits(d->headerChunk.address, length, 32);
  // The fixed part must be whole in the chunk: the coding type first.
  const uint32_t t = length >= 6 ? (HeaderBits(d->headerChunk.address, length, 42).Read(3)) : 0;
  // Start code 32, temporal reference 10, type 3, delay 16 and one extra-information flag make 62
  // bits, or 8 bytes. Type 2 adds 4 bits for one motion record and type 3 adds 8 for two, so both
  // need 9 bytes.
  const int32_t fixed_bits = 62 + (t == 2 || t == 3 ? 4 : 0) + (t == 3 ? 4 : 0);
  if (length < 6 || length < (fixed_bits + 7) / 8) {
    ChunkUnget(buffer, 1, chunk);
    return ExhaustedCode(instance);
  }
  d->headerLevel = 3;
  d->streamInfo.temporalReference = int32_t(bits.Read(10));
  d->streamInfo.pictureCodingType = int32_t(bits.Read(3));
  d->vbvDelay = int32_t(bits.Read(16));
  // Intra and predicted pictures are anchors: each raises the upper half of the key and restarts
  // the count of the pictures that follow it.
  if (t == 1 || t == 2) {
    d->anchorCount = d->anchorCount + 1;
    d->bCount = 0;
    d->streamInfo.pictureKey = int32_t(uint32_t(int32_t(d->anchorCount)) << 16);
  } else {
    d->bCount = d->bCount + 1;
    // Places the picture between the last two anchors. With anchorCount 2 and bCount 1 the key is
    // 0x10001, above the first anchor's 0x10000 and below the second's 0x20000, which is display
    // order.
    d->streamInfo.pictureKey =
        int32_t(((uint32_t(int32_t(d->anchorCount)) << 16) - 0x10000u) | uint32_t(int32_t(d->bCount)));
  }
  auto motion = [&](MotionRecord& m) {
    m.fullPel = int32_t(bits.Read(1));
    const int32_t f_code = int32_t(bits.Read(3));
    m.rSize = f_code - 1;
    // The wrapped vector range takes f_code + 4 bits, and this is 32 minus that. An f_code of 3
    // gives rSize 2, f 4 and wrapShift 25, which leaves 7 bits.
    m.wrapShift = 28 - f_code;
    // An f_code of 0 would shift by -1, which is undefined, so f becomes 0.
    m.f = f_code == 0 ? 0 : 1 << (f_code - 1);
  };
  if (t == 2 || t == 3) motion(d->forward);
  if (t == 3) motion(d->backward);
  // The macroblock routines of the picture type (the decoder's
  // SelectPictureRoutines). Types 0 and 5-7 select none: the picture is
  // passed over.
  if (t >= 1 && t <= 4) {
    GuestRef<DecoderLibraryState> library(kDecoderLibraryState);
    const uint32_t m = d->parameters[6] == 3 ? 0 : 1;
    const uint32_t p = d->parameters[4] != 0 ? 1 : 0;
    // Each row of the table holds five slots indexed by t. Group 0 has four rows, chosen by m and
    // p, and ends at 19; the later groups have two rows, chosen by m. For m 1, p 1 and t 2 the
    // block routine is slot 17 and the remainder routine slot 47.
    auto entry = [&](uint32_t group, uint32_t index) { return uint32_t(library->kernelTable[group + index]); };
    d->pictureTypeRoutine = Load<uint32_t>(PictureTypeRoutineTable + 4 * t);
    d->remainderRoutine = entry(40, 5 * m + t);
    d->blockRoutine = entry(0, 5 * (m + 2 * p) + t);
    d->currentPredictionRoutine = entry(20, 5 * m + t);
    d->backwardRoutine = entry(30, 5 * m + t);
    d->forwardRoutine = entry(20, 5 * m + t);
    d->bidirectionalRoutine = entry(50, 5 * m + t);
  } else {
    // Routines left from an earlier picture must not survive, since DecodeVideoPicture decides by
    // a zero pictureTypeRoutine.
    for (uint32_t offset = 732; offset <= 764; offset += 4) Store<uint32_t>(instance + offset, 0);
  }
  // Each set flag announces eight more bits, and a clear flag ends the header.
  while (bits.Read(1) == 1) {
    bits.Skip(8);
    if (bits.BytesUsed() >= length) {
      // The extra information runs past the chunk: the chunk is consumed,
      // so the parse goes on after it.
      ChunkPut(buffer, 0, chunk);
      return -3;
    }
  }
  // Rounds up to the byte that holds the closing flag: 62 bits consume 8 bytes.
  ConsumeHead(buffer, chunk, bits.BytesUsed(), instance + kTailChunkOffset);
  return 0;
}

int32_t ParseUserDataTags(uint32_t instance, uint32_t address, int32_t length) {
  auto d = Instance(instance);
  const uint32_t end = address + uint32_t(std::max<int32_t>(0, length));
  // A tag may begin at any byte behind the start code, so each offset is tried until the field or
  // the next start code ends the search.
  for (int32_t i = 0; i < length - 4; ++i) {
    const uint32_t p = address + 4 + uint32_t(i);
    // A record counts only when its three numbers lie inside the field.
    if (p + 40 <= end) {
      // The number sits 16 bytes into the record; the format record has two more at 24 and 32. The
      // 40-byte test above covers all three.
      if (TagAt(p, end, kDcPrecisionTagText)) d->alternateBlockSyntax = ReadDecimal(p + 16, end) != 0 ? 3 : 0;
      if (TagAt(p, end, kFormatTagText)) {
        d->tagFormat = ReadDecimal(p + 16, end);
        d->tagValueB = ReadDecimal(p + 24, end);
        d->tagValueC = ReadDecimal(p + 32, end);
      }
    }
    if (p + 4 <= end && ClassifyStartCode(p) != 0) break;
  }
  // tagFormat lives in the instance, so a value of 8 or 9 from an earlier field still gives -1
  // when this one holds no format tag.
  return d->tagFormat == 8 || d->tagFormat == 9 ? -1 : 0;
}

// ---- Sequence-level handlers ----

int32_t ParseSequenceHeader(uint32_t instance, uint32_t source) {
  auto d = Instance(instance);
  const uint32_t chunk = instance + kHeaderChunkOffset;
  ChunkGet(source, 1, kWholeChunk, chunk);
  const uint32_t address = d->headerChunk.address;
  const int32_t length = d->headerChunk.length;
  // The header's length from its two load flags; not whole: it stays.
  int32_t need = 12;
  bool intra = false, non_intra = false;
  if (length >= need) {
    // The fixed fields up to the constrained flag end at bit 94, where the first load flag sits;
    // without an intra matrix the second follows at 95. With one, its 64 bytes move the second
    // flag to bit 95 + 512 = 607, the last bit of byte 76. The full header is then 12, 76 or 140
    // bytes.
    intra = HeaderBits(address, length, 94).Read(1) != 0;
    if (intra) need = 76;
    // Tested again because need may have grown, and the second flag must lie inside the chunk
    // before it is trusted.
    if (length >= need) {
      non_intra = HeaderBits(address, length, intra ? 607 : 95).Read(1) != 0;
      if (non_intra) need += 64;
    }
  }
  // No sequence state has changed yet, so a retry with more data counts this sequence once.
  if (length < need) {
    ChunkUnget(source, 1, chunk);
    return ExhaustedCode(instance);
  }
  d->headerLevel = 1;
  SetScanTable(instance);
  d->streamInfo.sequenceCount = d->streamInfo.sequenceCount + 1;
  d->anchorCount = 0;
  d->bCount = 0;
  d->streamInfo.pictureKey = 0;
  HeaderBits bits(address, length, 32);
  const int32_t width = int32_t(bits.Read(12)), height = int32_t(bits.Read(12));
  d->streamInfo.width = width;
  d->streamInfo.height = height;
  d->aspectRatioCode = int32_t(bits.Read(4));
  d->streamInfo.pictureRate = int32_t(bits.Read(4));
  d->bitRateValue = int32_t(bits.Read(18));
  bits.Skip(1);
  d->vbvBufferSizeValue = int32_t(bits.Read(10));
  d->constrainedFlag = int32_t(bits.Read(1));
  const uint32_t scan = d->scanTable;
  auto matrix = [&](uint32_t base) {
    for (uint32_t i = 0; i < 64; ++i) {
      // Weights arrive in scan order, and the scan table gives each its place, so SetScanTable has
      // to come first. The mask keeps the store inside the 64 entries. A transmitted 40 is stored
      // as 2.5.
      const uint32_t slot = Load<uint8_t>(scan + i) & 63;
      Store<float>(base + 4 * slot, float(bits.Read(8)) / 16.0f);
    }
  };
  // Steps over the load flag that was already read ahead of time; the second Skip does the same
  // for the other flag.
  bits.Skip(1);
  if (intra) {
    matrix(instance + 3328);
  } else {
    LoadDefaultIntraMatrix(instance);
  }
  bits.Skip(1);
  if (non_intra) {
    matrix(instance + 3584);
  } else {
    LoadDefaultNonIntraMatrix(instance);
  }
  // Rounds up to whole macroblocks: 352 by 240 gives 22 by 15 and a last address of 329.
  const int32_t mbw = (width + 15) >> 4, mbh = (height + 15) >> 4;
  d->streamInfo.macroblocksPerRow = mbw;
  d->streamInfo.macroblockRows = mbh;
  d->lastMacroblockAddress = mbw * mbh - 1;
  d->streamInfo.bitRate = int32_t(d->bitRateValue);
  d->streamInfo.vbvBufferSize = int32_t(d->vbvBufferSizeValue);
  d->streamInfo.aspectRatio = uint8_t(int32_t(d->aspectRatioCode));
  d->streamInfo.constrained = uint8_t(int32_t(d->constrainedFlag));
  // The caller sizes its frame buffers for the first sequence header: a
  // sequence of another size (or of none) has its pictures passed over.
  if (width == 0 || height == 0) {
    // A size with a zero in it is not remembered as the first size, so a later sequence can still
    // set it.
    d->passOver = 1;
  } else if (d->firstWidth == 0) {
    d->firstWidth = width;
    d->firstHeight = height;
    d->passOver = 0;
  } else {
    d->passOver = (width != d->firstWidth || height != d->firstHeight) ? 1 : 0;
  }
  ConsumeHead(source, chunk, need, instance + kTailChunkOffset);
  return 0;
}

int32_t SkipExtension(uint32_t instance, uint32_t source) {
  const uint32_t chunk = instance + kHeaderChunkOffset;
  ChunkGet(source, 1, kWholeChunk, chunk);
  // The start code itself has to go first, or the scan that follows would stop at this same
  // extension again.
  ConsumeHead(source, chunk, 4, instance + kTailChunkOffset);
  SkipToNextStartCode(source);
  return 0;
}

int32_t DeliverUserData(uint32_t instance, uint32_t address, int32_t length) {
  auto d = Instance(instance);
  int32_t n = 4, incomplete = 0;
  if (length >= 7) {
    incomplete = -1;
    // Without a following start code the last three bytes are held back, as they may begin one: a
    // length of 50 delivers 47 and reports -1.
    n = length - 3;
    // The upper limit keeps the four-byte read of ClassifyStartCode inside the chunk.
    for (int32_t i = 4; i <= length - 4; ++i) {
      if (ClassifyStartCode(address + uint32_t(i)) != 0) {
        n = i;
        incomplete = 0;
        break;
      }
    }
  }
  // For a chunk shorter than four bytes this cuts n down to what is there.
  n = std::min(n, std::max<int32_t>(0, length));
  int32_t tags = 0;
  // Tags are looked for just in user data at sequence level, before a group or picture header
  // raises headerLevel.
  if (d->headerLevel == 1) tags = ParseUserDataTags(instance, address, n);
  const int32_t level = d->headerLevel & 3;
  const uint32_t sink = d->userDataSinks[level].sink;
  if (sink != 0) {
    const uint32_t chunk = instance + kPeekChunkOffset;
    GuestRef<DataChunk> c(chunk);
    int32_t copied = 0;
    // The sink's free room may come in two pieces. What does not fit after the second is dropped.
    for (int pass = 0; pass < 2 && copied < n; ++pass) {
      ChunkGet(sink, 0, n - copied, chunk);
      const int32_t room = std::min<int32_t>(c->length, n - copied);
      if (room <= 0) break;
      CopyGuestBytes(c->address, address + uint32_t(copied), uint32_t(room));
      c->length = room;
      ChunkPut(sink, 1, chunk);
      copied += room;
    }
    const uint32_t callback = d->userDataSinks[level].callback;
    // Called even when the sink had no room, so the callback can't take the call as proof of new
    // data.
    if (callback != 0) CallGuest<void>(callback, uint32_t(d->userDataSinks[level].argument), uint32_t(d->headerLevel));
  }
  if (d->headerLevel == 3 && d->pictureUserData[0] != 0) {
    // pictureUserData holds the destination, its capacity and the delivered count. The copy
    // includes the start code, is cut to the capacity, and replaces the bytes of an earlier field
    // of the same picture.
    const int32_t count = std::min<int32_t>(n, int32_t(uint32_t(d->pictureUserData[1])));
    if (count > 0) CopyGuestBytes(d->pictureUserData[0], address, uint32_t(count));
    d->pictureUserData[2] = uint32_t(std::max(0, count));
  }
  // A tag result takes precedence over the report of an unfinished field.
  return tags != 0 ? tags : incomplete;
}

int32_t HandleUserData(uint32_t instance, uint32_t source) {
  auto d = Instance(instance);
  const uint32_t chunk = instance + kHeaderChunkOffset;
  ChunkGet(source, 1, kWholeChunk, chunk);
  // Delivery reads the bytes in place, so it comes before the chunk is handed back to the source.
  const int32_t r = DeliverUserData(instance, d->headerChunk.address, d->headerChunk.length);
  ConsumeHead(source, chunk, 4, instance + kTailChunkOffset);
  SkipToNextStartCode(source);
  return r;
}

int32_t SkipToStartCode(uint32_t instance, uint32_t mask, uint32_t source) {
  const int32_t exhausted = ExhaustedCode(instance);
  while (true) {
    const uint32_t cls = SkipToNextStartCode(source);
    if (cls == 0) return exhausted;
    if ((cls & mask) != 0) return 0;
    // An unwanted code is passed over, or the next scan would find it again. On success the wanted
    // code is still first in the source.
    if (SkipStreamBytes(source, 1, 4) < 4) return exhausted;
  }
}

int32_t SkipToNextPicture(uint32_t instance, uint32_t source) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrSkipToNextPicture);
  while (true) {
    const uint32_t cls = SkipToNextStartCode(source);
    if (cls == 0) break;
    if ((cls & kStartPictureBoundary) != 0) return ReportDecoderError(instance, 0);
    if (SkipStreamBytes(source, 1, 4) < 4) break;
  }
  return ReportDecoderError(instance, kErrNoNextPicture);
}

int32_t ParseVideoHeaders(uint32_t instance, uint32_t source) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrStreamInfo);
  auto d = Instance(instance);
  // Reset here so that a picture without user data reports 0 bytes instead of the previous
  // picture's count.
  d->pictureUserData[2] = 0;
  const uint32_t peek = instance + kPeekChunkOffset;
  ChunkGet(source, 1, kWholeChunk, peek);
  ChunkUnget(source, 1, peek);
  // An MPEG-2 stream is turned away before anything has been consumed.
  if (DetectVideoStandard(instance, peek) == 2) return -1;
  while (true) {
    const int32_t r = SkipToStartCode(instance, kStartAll, source);
    if (r != 0) return ReportDecoderError(instance, r);
    ChunkGet(source, 1, kWholeChunk, peek);
    ChunkUnget(source, 1, peek);
    // Kept in a local because DeliverUserData reuses the peek chunk for its sink.
    const uint32_t at = d->peekChunk.address;
    const uint32_t cls = d->peekChunk.length >= 4 ? ClassifyStartCode(at) : 0;
    // The headers are complete at the first slice, which stays in the source for
    // DecodeVideoPicture.
    if (cls == 0 || (cls & (kStartSlice | kStartFirstSlice)) != 0) return 0;
    // The end code is not consumed, so calling again at this place gives -2 again.
    if (cls == kStartSequenceEnd) return -2;
    switch (cls) {
      // The handlers' results are dropped; progress is judged below by whether the same code still
      // sits at the same address.
      case kStartPicture: ParsePictureHeader(instance, source); break;
      case kStartGroup: ParseGroupHeader(instance, source); break;
      case kStartExtension: SkipExtension(instance, source); break;
      case kStartUserData: HandleUserData(instance, source); break;
      case kStartSequence: ParseSequenceHeader(instance, source); break;
      default: break;
    }
    // A header that is not whole in its chunk stays first in the source:
    // the data is exhausted for now.
    ChunkGet(source, 1, kWholeChunk, peek);
    ChunkUnget(source, 1, peek);
    if (d->peekChunk.length >= 4 && d->peekChunk.address == at && ClassifyStartCode(at) == cls) {
      return ReportDecoderError(instance, ExhaustedCode(instance));
    }
  }
}

int32_t ParseVideoHeadersInMemory(uint32_t instance, uint32_t block, uint32_t consumed_out) {
  const uint32_t address = Load<uint32_t>(block);
  const int32_t size = Load<int32_t>(block + 4);
  // A block ChunkBuffer (the sound player's CreateBlockChunkBuffer) with the
  // whole block on its data side.
  // A negative size is no block (it comes with the movie's data).
  const uint32_t source = size >= 0 ? CreateMemoryStreamBuffer(address, size) : 0;
  if (source == 0) return -1;
  const int32_t result = ParseVideoHeaders(instance, source);
  // What is left on the data side was not consumed: a size of 1000 with 940 left gives 60. This
  // has to be read before the buffer is destroyed.
  Store<int32_t>(consumed_out, size - ChunkTotal(source, 1));
  DestroyStreamBuffer(source);
  return result;
}

// ---- Picture entry point ----

int32_t DecodeVideoPicture(uint32_t instance, uint32_t source, uint32_t request) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrDecodePicture);
  auto d = Instance(instance);
  if (d->videoStandard == 2) return -1;
  // Taken before decoding, so that errorChange reports just the errors this picture added.
  const int32_t errors = int32_t(d->errorRecord.reserved[0]);
  for (uint32_t i = 0; i < 64; i += 4) Store<uint32_t>(instance + 624 + i, Load<uint32_t>(request + i));
  int32_t r;
  // macroblocksPerRow is set by a sequence header, so a picture without usable dimensions is
  // passed over too.
  if (d->passOver != 0 || d->pictureTypeRoutine == 0 || d->streamInfo.macroblocksPerRow <= 0) {
    // With an abort pending, the slices are left in the source and 0 is returned.
    r = d->abortRequest != 0 ? 0 : PassOverPicture(instance, source);
  } else {
    // The picture set-up (SelectPictureStructure = SetOutputDescriptor,
    // DecoderResetPair = BindPictureRoutines, DecoderCheckFormat =
    // SelectBlockDecoders), then the slice loop (RunPictureSliceLoop).
    SetupFrameBufferLayout(instance);
    SetOutputDescriptor(instance);
    SetPictureModeWords(instance);
    BindPictureRoutines(instance);
    SelectBlockDecoders(instance);
    r = DecodePictureHeaders(instance, source);
  }
  GuestRef<DecodeRequest> out(request);
  const uint32_t info = out->infoOut;
  // The stream information is copied out whatever r is, so the caller gets it for passed-over
  // pictures as well.
  for (uint32_t i = 0; i < 128; i += 4) Store<uint32_t>(info + i, Load<uint32_t>(instance + 476 + i));
  out->errorChange = int32_t(d->errorRecord.reserved[0]) - errors;
  out->skipChange = 0;
  return r;
}

void RegisterVideoDecoderRoutines(rex::FunctionTableBuilder& builder) {
  // Pairs the address standing for each slice routine with an adapter for guest calls, since the
  // decoder keeps its picture routines as guest addresses.
  builder.Add(rex::HostRoutineAddress<&DecodeIntraSlice>(), &rex::GuestAdapter<&DecodeIntraSlice>);
  builder.Add(rex::HostRoutineAddress<&DecodePredictedSlice>(), &rex::GuestAdapter<&DecodePredictedSlice>);
  builder.Add(rex::HostRoutineAddress<&DecodeBidirectionalSlice>(), &rex::GuestAdapter<&DecodeBidirectionalSlice>);
  builder.Add(rex::HostRoutineAddress<&DecodeDPictureSlice>(), &rex::GuestAdapter<&DecodeDPictureSlice>);
}

}  // namespace game

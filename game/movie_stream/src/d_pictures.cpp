// D-picture slices (DC coefficients only) and the repeat-picture tests that
// look at a P- or B-picture's coded data in place. Neither reads past the
// data it is given.
#include <algorithm>

#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/mpeg_video/slices.h"

namespace game {

namespace {


// Splits the held chunk at the consumed byte count. The used front goes on under index 0, and the
// rest goes back under index 1, where the next ChunkGet finds it.
void ReturnDSliceChunk(uint32_t instance, uint32_t source, int32_t consumed) {
  ClampSpan(instance + kHeaderChunkOffset, consumed, instance + kHeaderChunkOffset, instance + kTailChunkOffset);
  ChunkPut(source, 0, instance + kHeaderChunkOffset);
  ChunkUnget(source, 1, instance + kTailChunkOffset);
}

void StartDSliceReader(uint32_t instance, int32_t skip_bits) {
  GuestRef<DecoderInstance> d(instance);
  const uint32_t address = d->headerChunk.address;
  StartBitReader(instance, address, skip_bits, address + uint32_t(std::max<int32_t>(0, d->headerChunk.length)));
}

// Reads bits of [address, address + length); a read past the end fails.
class BoundedBits {
 public:
  BoundedBits(uint32_t address, int32_t length) : address_(address), bits_(uint64_t(std::max(0, length)) * 8) {}
  // Bits are taken from the top of each byte down: the byte 0x38 gives 00111, or 7, for n = 5. A
  // failed peek leaves value and position alone.
  bool Peek(int n, uint32_t& value) const {
    if (bit_ + uint64_t(n) > bits_) return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t b = bit_ + uint64_t(i);
      value = value << 1 | ((Load<uint8_t>(address_ + uint32_t(b / 8)) >> (7 - b % 8)) & 1);
    }
    return true;
  }
  bool Read(int n, uint32_t& value) {
    if (!Peek(n, value)) return false;
    bit_ += uint64_t(n);
    return true;
  }
  bool Match(int n, uint32_t pattern) {
    uint32_t v = 0;
    if (!Peek(n, v) || v != pattern) return false;
    bit_ += uint64_t(n);
    return true;
  }
  int32_t BytesUsed() const { return int32_t((bit_ + 7) / 8); }

 private:
  uint32_t address_;
  uint64_t bits_;
  uint64_t bit_ = 0;
};

// macroblock_address_increment 1..33: {code, length}.
constexpr uint8_t kIncrementCode[34][2] = {
    {0, 0},   {1, 1},   {3, 3},   {2, 3},   {3, 4},   {2, 4},   {3, 5},   {2, 5},   {7, 7},
    {6, 7},   {11, 8},  {10, 8},  {9, 8},   {8, 8},   {7, 8},   {6, 8},   {23, 10}, {22, 10},
    {21, 10}, {20, 10}, {19, 10}, {18, 10}, {35, 11}, {34, 11}, {33, 11}, {32, 11}, {31, 11},
    {30, 11}, {29, 11}, {28, 11}, {27, 11}, {26, 11}, {25, 11}, {24, 11},
};
constexpr uint32_t kEscapeCode = 0x008;  // 0000 0001 000

bool RepeatPattern(BoundedBits& bits, bool b_picture) {
  // The leading bits are a macroblock type with motion but no coded blocks, and the last two 1
  // bits are zero motion codes. A B-picture may use forward or backward prediction.
  if (!b_picture) return bits.Match(5, 0b00111);
  return bits.Match(6, 0b001011) || bits.Match(5, 0b01011);
}

// Steps 1-8 of both tests: the bytes used, or 0 when the picture is not a
// repeat.
int32_t RepeatSlice(uint32_t address, int32_t length, int32_t macroblock_count, bool b_picture) {
  BoundedBits bits(address, length);
  uint32_t v = 0;
  if (!bits.Match(32, 0x00000101)) return 0;
  if (!bits.Read(5, v)) return 0;
  if (!bits.Match(1, 0) || !bits.Match(1, 1)) return 0;
  if (!RepeatPattern(bits, b_picture)) return 0;
  // The slice may hold just the first and the last macroblock, with one address step over all the
  // rest. For 330 macroblocks 329 remain; nine escapes of 33 leave 32, whose code is 25 in 11
  // bits.
  int32_t remaining = macroblock_count - 1;
  while (bits.Match(11, kEscapeCode)) {
    remaining -= 33;
    if (remaining < 34) break;
  }
  // Keeps the table index within 1 to 33. It also rejects a picture of one macroblock and an
  // escape too many.
  if (remaining < 1 || remaining > 33) return 0;
  if (!bits.Match(kIncrementCode[remaining][1], kIncrementCode[remaining][0])) return 0;
  if (!RepeatPattern(bits, b_picture)) return 0;
  const int32_t used = bits.BytesUsed();
  return used <= length ? used : 0;
}

}  // namespace

int32_t IsRepeatBPicture(uint32_t address, int32_t length, int32_t macroblock_count) {
  return RepeatSlice(address, length, macroblock_count, true) != 0 ? 1 : 0;
}

int32_t IsRepeatPPicture(uint32_t address, int32_t length, int32_t macroblock_count) {
  const int32_t used = RepeatSlice(address, length, macroblock_count, false);
  if (used == 0) return 0;
  const uint32_t end = address + uint32_t(length);
  uint32_t s = FindNextStartCode(address + uint32_t(used), length - used, kStartPictureBoundary);
  while (s != 0) {
    const uint32_t cls = ClassifyStartCode(s);
    // The time code fills bytes 4 to 6 and the top bit of byte 7, so 0x40 is the closed-group bit.
    // An open group gives 0, as does running out of start codes.
    if (cls == kStartGroup) return s + 8 <= end && (Load<uint8_t>(s + 7) & 0x40) != 0 ? 1 : 0;
    if (cls == kStartSequenceEnd) return s + 4 <= end ? 1 : 0;
    if (cls == kStartPicture) {
      // Bits 14 to 16 after the start code must read 3.
      if (s + 7 > end) return 0;
      const uint32_t window = uint32_t(Load<uint8_t>(s + 5)) << 16 | uint32_t(Load<uint8_t>(s + 6)) << 8;
      if (((window >> 15) & 7) != 3) return 0;
    }
    s = FindNextStartCode(s + 1, int32_t(end - (s + 1)), kStartPictureBoundary);
  }
  return 0;
}

uint32_t DecodeDPictureSlice(uint32_t instance, uint32_t source) {
  GuestRef<DecoderInstance> d(instance);
  ChunkGet(source, 1, kWholeChunk, instance + kHeaderChunkOffset);
  StartDSliceReader(instance, d->chunkBitOffset);
  VideoBitReader reader(instance);
  const int32_t width = d->streamInfo.macroblocksPerRow;
  const uint32_t short_table = Load<uint32_t>(DPictureAddressShortRef);
  const uint32_t long_table = Load<uint32_t>(DPictureAddressLongRef);
  while (true) {
    // No macroblock begins with 23 zero bits. They belong to the next start code, so the slice
    // ends here.
    if ((reader.Peek32() >> 9) == 0) break;
    const int32_t previous = d->macroblockAddress;
    int32_t increment = 0;
    uint16_t entry = 0;
    while (true) {
      const uint32_t w12 = reader.Peek32() >> 20;
      // A window that begins with four zero bits needs all 12 bits and the long table; the others
      // are found by their first 6. An entry holds the code length in its low 4 bits, the address
      // step in the next 6 and the type flags above.
      entry = w12 < 256 ? Load<uint16_t>(long_table + 2 * w12) : Load<uint16_t>(short_table + 2 * (w12 >> 6));
      reader.Consume(entry & 15);
      const int32_t value = (entry >> 4) & 63;
      if (value == 34) continue;
      if (value == 35) {
        d->macroblockAddress = d->macroblockAddress + 33;
        continue;
      }
      increment = value == 36 ? 0 : value;
      break;
    }
    if (increment == 0) break;
    d->macroblockTypeFlags = uint32_t(int32_t(int16_t(entry)) >> 10);
    d->macroblockAddress = d->macroblockAddress + increment;
    if (d->macroblockAddress > d->lastMacroblockAddress) break;
    // The difference includes the escapes, since previous was read before them. With 20
    // macroblocks per row, column 10 and a step of 38, the sum 48 becomes two rows down and column
    // 8.
    int32_t column = d->macroblockColumn + (d->macroblockAddress - previous);
    if (width > 0 && column >= width) {
      d->macroblockRow = d->macroblockRow + column / width;
      column %= width;
    }
    d->macroblockColumn = column;
    // The routines work on the bit position held in the instance, so it is saved before them and
    // loaded again after; without this the local reader would go on from a stale place.
    reader.Save(instance);
    if (d->intraMacroblockRoutine != 0) CallGuest<void>(uint32_t(d->intraMacroblockRoutine), instance);
    if (d->blockRoutine != 0) CallGuest<void>(uint32_t(d->blockRoutine), instance);
    // The gap handling of the picture's end starts after this macroblock.
    d->lastDecoded = int32_t(d->macroblockAddress);
    if (d->abortRequest != 0) {
      reader = VideoBitReader(instance);
      break;
    }
    d->hookCountdown = d->hookCountdown - 1;
    if (d->hookCountdown <= 0) {
      d->hookCountdown = int32_t(d->hookInterval);
      if (d->hookCallback != 0) CallGuest<void>(uint32_t(d->hookCallback), uint32_t(d->hookArgument));
    }
    reader = VideoBitReader(instance);
    const uint32_t end_of_macroblock = reader.Peek32() >> 31;
    reader.Consume(1);
    if (end_of_macroblock == 0) break;
    const int32_t passed = int32_t(reader.BytePosition() - d->headerChunk.address);
    // Near the end of the chunk the unread bytes are given back and fetched again, so that they
    // can come together with the data that follows. The byte in use is not counted as passed; its
    // used bits are skipped on the restart.
    if (d->headerChunk.length - passed <= 2048) {
      const int32_t bit = reader.bitsUsed() % 8;
      ReturnDSliceChunk(instance, source, passed);
      ChunkGet(source, 1, kWholeChunk, instance + kHeaderChunkOffset);
      StartDSliceReader(instance, bit);
      reader = VideoBitReader(instance);
    }
  }
  reader.Save(instance);
  // Unlike in the refill above, a partly used byte counts as consumed here, because the search for
  // the next start code begins after it.
  const int32_t consumed =
      int32_t(reader.BytePosition() - d->headerChunk.address) + (reader.bitsUsed() % 8 != 0 ? 1 : 0);
  ReturnDSliceChunk(instance, source, consumed);
  return SkipToNextStartCode(source);
}

}  // namespace game

// The block layer of the MPEG video decoder: the bit reader every decoding
// routine shares, the 512-entry coefficient dispatch, the dequantisation
// pass, the three block decoders, the DC-only fill and the inverse DCT.
#pragma once

#include <cstdint>

#include "game/mpeg_video/decoder_instance.h"

namespace game {

// The instance's bit reader held in locals, bounded by the instance's read
// end: words at or past it read as zeros, so nothing past the chunk is read.
class VideoBitReader {
 public:
  explicit VideoBitReader(uint32_t instance) {
    GuestRef<DecoderInstance> d(instance);
    current_ = d->reader.current;
    next_ = d->reader.next;
    used_ = d->reader.bitsUsed & 31;
    read_pointer_ = d->reader.readPointer;
    end_ = d->readEnd;
  }
  // Stores the four reader words back into the instance.
  void Save(uint32_t instance) const {
    GuestRef<DecoderInstance> d(instance);
    d->reader.current = current_;
    d->reader.next = next_;
    d->reader.bitsUsed = used_;
    d->reader.readPointer = read_pointer_;
  }
  uint32_t Peek32() const { return used_ == 0 ? current_ : current_ | (next_ >> (32 - used_)); }
  uint32_t Peek16() const {
    return used_ > 16 ? (current_ >> 16) | (next_ >> (48 - used_)) : current_ >> 16;
  }
  void Consume(int n) {
    used_ += n;
    if (used_ < 32) {
      current_ <<= n;
    } else {
      used_ -= 32;
      current_ = next_ << used_;
      next_ = LoadWord();
    }
  }
  uint32_t readPointer() const { return read_pointer_; }
  int32_t bitsUsed() const { return used_; }
  // The stream address of the next unread bit's byte, and the bit within it.
  uint32_t BytePosition() const { return read_pointer_ - 8 + uint32_t(used_ / 8); }

 private:
  // The next stream word, bytes at or past the end reading as zeros.
  uint32_t LoadWord() {
    const uint32_t at = read_pointer_;
    read_pointer_ += 4;
    if (at < end_ && end_ - at >= 4) return Load<uint32_t>(at);
    return LoadPartialWord(at);
  }
  uint32_t LoadPartialWord(uint32_t at) const;

  uint32_t current_, next_;
  int32_t used_;
  uint32_t read_pointer_, end_;
};

// One kind of action per 9-bit window value.
enum class DispatchKind : uint8_t { kSymbols, kEndOfBlock, kEscape, kLongCode };
struct DispatchAction {
  DispatchKind kind;
  uint8_t count;     // coefficients of a symbol entry (0..3)
  uint8_t bits;      // bits consumed
  bool endOfBlock;   // the entry ends with end-of-block
  uint8_t run[3];
  uint8_t level[3];  // absolute levels
  bool negative[3];
  uint32_t packed[2][3];  // the PackedLevel words of the coefficients: intra, non-intra
};
// The 512 entries (built once).
const DispatchAction* CoefficientDispatchTable();

// Decodes AC coefficients from scan position `position` until end-of-block
// (or a run past position 63, which ends the block there), storing packed
// levels (intra: 2|l|; non-intra: 2|l| + 1) at the scan table's slots.
void CoefficientDispatch(uint32_t instance, uint32_t params, VideoBitReader& reader, int position, bool non_intra);

// The packed level word of a coefficient.
inline uint32_t PackedLevel(int32_t magnitude, bool negative, bool non_intra) {
  return (negative ? 0xFFFF0000u : 0u) | (uint32_t(2 * magnitude + (non_intra ? 1 : 0)) & 0xFFFF);
}

// The dequantisation pass over a coefficient block: every slot from
// `first` (0, or 1 to keep the DC float of slot 0) to 63.
void DequantiseBlock(uint32_t block, uint32_t weights, int32_t quantiser_scale, int first);

int32_t DecodeBlocksA(uint32_t instance, uint32_t params);
int32_t DecodeBlocksB(uint32_t instance, uint32_t params);
int32_t DecodeBlocksC(uint32_t instance, uint32_t params);
void FillDcBlock(uint32_t coefficients, uint32_t destination);
void IdctCodedBlocks(uint32_t record);

// float -> s32, truncating toward zero, saturating, NaN -> 0.
int32_t TruncateSaturating(float value);

}  // namespace game

namespace game {

// One motion vector component (the instance's reader, a MotionRecord and two
// of its words): 0, or -1 for a window that begins no motion code. A
// forbidden f_code of 0 (r_size below 1) reads no residual bits.
int32_t DecodeMotionComponent(uint32_t instance, uint32_t record, uint32_t vector, uint32_t predictor);

}  // namespace game

#include "game/mpeg_video/block_decoders.h"

#include <cmath>
#include <limits>

#include "code_lists.h"
#include "game/mpeg_video/decode_tables.h"

namespace game {

// ---- Bit reader ----

VideoBitReader::VideoBitReader(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  current_ = d->reader.current;
  next_ = d->reader.next;
  used_ = d->reader.bitsUsed & 31;
  read_pointer_ = d->reader.readPointer;
  end_ = d->readEnd;
}

void VideoBitReader::Save(uint32_t instance) const {
  GuestRef<DecoderInstance> d(instance);
  d->reader.current = current_;
  d->reader.next = next_;
  d->reader.bitsUsed = used_;
  d->reader.readPointer = read_pointer_;
}

uint32_t VideoBitReader::LoadWord() {
  uint32_t word = 0;
  if (read_pointer_ < end_) {
    const uint32_t left = end_ - read_pointer_;
    if (left >= 4) {
      word = Load<uint32_t>(read_pointer_);
    } else {
      for (uint32_t i = 0; i < left; ++i) word |= uint32_t(Load<uint8_t>(read_pointer_ + i)) << (24 - 8 * i);
    }
  }
  read_pointer_ += 4;
  return word;
}

void VideoBitReader::Consume(int n) {
  used_ += n;
  if (used_ < 32) {
    current_ <<= n;
  } else {
    used_ -= 32;
    current_ = next_ << used_;
    next_ = LoadWord();
  }
}

// ---- Coefficient dispatch ----

namespace {

DispatchAction MakeAction(uint32_t v) {
  DispatchAction a{};
  if (v < 8) {
    a.kind = DispatchKind::kLongCode;
    return a;
  }
  if (v < 16) {
    a.kind = DispatchKind::kEscape;
    return a;
  }
  if (v >= 256 && v < 384) {
    a.kind = DispatchKind::kEndOfBlock;
    a.bits = 2;
    a.endOfBlock = true;
    return a;
  }
  a.kind = DispatchKind::kSymbols;
  int left = 9;
  while (left >= 2) {
    const uint32_t rest = v & ((1u << left) - 1);
    if ((rest >> (left - 2)) == 0b10) {
      a.bits = uint8_t(a.bits + 2);
      a.endOfBlock = true;
      break;
    }
    const mpeg_codes::Code* code = nullptr;
    for (const mpeg_codes::Code& c : mpeg_codes::kShortCoefficientCodes) {
      if (c.length + 1 <= left && (rest >> (left - c.length)) == c.bits) {
        code = &c;
        break;
      }
    }
    if (code == nullptr || a.count == 3) break;
    const int after = left - code->length - 1;
    a.run[a.count] = uint8_t(code->value & 0xFF);
    a.level[a.count] = uint8_t(code->value >> 8);
    a.negative[a.count] = ((rest >> after) & 1) != 0;
    ++a.count;
    a.bits = uint8_t(a.bits + code->length + 1);
    left = after;
  }
  return a;
}

struct DispatchTable {
  DispatchAction entries[512];
  DispatchTable() {
    for (uint32_t v = 0; v < 512; ++v) entries[v] = MakeAction(v);
  }
};

// Stores one coefficient: false when its run carries the scan position past
// 63 (a corrupt block; it ends there).
inline bool StoreCoefficient(GuestRef<BlockDecodeParams>& p, uint32_t scan, uint32_t block, int& position, int run,
                             uint32_t word) {
  position += run + 1;
  if (position > 63) return false;
  const uint32_t slot = uint32_t(Load<int8_t>(scan + uint32_t(position)) & 63);
  Store<uint32_t>(block + 4 * slot, word);
  p->lastPosition = int32_t(slot);
  return true;
}

// Escape (000001, 6-bit run, 8- or 16-bit level): run, level, length.
void DecodeEscape(uint32_t window, int& run, int& level, int& length) {
  run = int((window >> 20) & 63);
  const int8_t b = int8_t((window >> 12) & 0xFF);
  if ((b & 0x7F) != 0) {
    level = b;
    length = 20;
  } else {
    const int c = int((window >> 4) & 0xFF);
    level = b == 0 ? c : c - 256;
    length = 28;
  }
}

// A code of six or more leading zeros through the long-code tables.
void DecodeLongCode(uint32_t instance, uint32_t window, int& run, int& level, bool& negative, int& length) {
  GuestRef<DecoderInstance> d(instance);
  const uint32_t v = window >> 23;
  uint32_t entry_address;
  if (v >= 4) {
    const uint32_t field = (window >> 21) & 0x3FF;
    entry_address = d->longTables[0] + (field & ~1u);
    negative = (field & 1) != 0;
    length = 11;
  } else if (v >= 2) {
    const uint32_t field = (window >> 19) & 0xFFF;
    entry_address = d->longTables[1] + (field & ~1u);
    negative = (field & 1) != 0;
    length = 13;
  } else if (v == 1) {
    const uint32_t field = (window >> 18) & 0x1FFF;
    entry_address = d->longTables[2] + (field & ~1u);
    negative = (field & 1) != 0;
    length = 14;
  } else if ((window >> 22) & 1) {
    entry_address = d->longTables[3] + 2 * ((window >> 18) & 15);
    negative = ((window >> 17) & 1) != 0;
    length = 15;
  } else if ((window >> 21) & 1) {
    entry_address = d->longTables[4] + 2 * ((window >> 17) & 15);
    negative = ((window >> 16) & 1) != 0;
    length = 16;
  } else {
    // Twelve or more zeros read as if the twelfth bit were 1.
    entry_address = d->longTables[5] + 2 * ((window >> 16) & 15);
    negative = ((window >> 15) & 1) != 0;
    length = 17;
  }
  const uint16_t entry = Load<uint16_t>(entry_address);
  run = entry & 0xFF;
  level = int8_t(entry >> 8);
}

void WriteScratch(GuestRef<BlockDecodeParams>& p, int run, int magnitude, bool negative, int length) {
  p->escapeRun = run;
  p->escapeMagnitude = magnitude;
  p->escapeSign = negative ? 1 : 0;
  p->escapeLength = length;
}

}  // namespace

const DispatchAction* CoefficientDispatchTable() {
  static const DispatchTable table;
  return table.entries;
}

void CoefficientDispatch(uint32_t instance, uint32_t params, VideoBitReader& reader, int position, bool non_intra) {
  const DispatchAction* actions = CoefficientDispatchTable();
  GuestRef<BlockDecodeParams> p(params);
  const uint32_t scan = GuestRef<DecoderInstance>(instance)->scanTable;
  const uint32_t block = p->coefficients;
  for (;;) {
    const uint32_t window = reader.Peek32();
    const DispatchAction& a = actions[window >> 23];
    switch (a.kind) {
      case DispatchKind::kEndOfBlock:
        reader.Consume(2);
        return;
      case DispatchKind::kSymbols: {
        bool inside = true;
        for (int i = 0; i < a.count && inside; ++i) {
          inside = StoreCoefficient(p, scan, block, position, a.run[i], PackedLevel(a.level[i], a.negative[i], non_intra));
        }
        reader.Consume(a.bits);
        if (a.endOfBlock || !inside) return;
        break;
      }
      case DispatchKind::kEscape:
      case DispatchKind::kLongCode: {
        int run = 0, level = 0, length = 0;
        bool negative = false;
        if (a.kind == DispatchKind::kEscape) {
          DecodeEscape(window, run, level, length);
          negative = level < 0;
          level = negative ? -level : level;
        } else {
          DecodeLongCode(instance, window, run, level, negative, length);
        }
        WriteScratch(p, run, level, negative, length);
        reader.Consume(length);
        if (!StoreCoefficient(p, scan, block, position, run, PackedLevel(level, negative, non_intra))) return;
        break;
      }
    }
  }
}

// ---- Dequantisation ----

int32_t TruncateSaturating(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

namespace {

int32_t SubtractSaturating(int32_t a, int32_t b) {
  const int64_t r = int64_t(a) - int64_t(b);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

}  // namespace

void DequantiseBlock(uint32_t block, uint32_t weights, int32_t quantiser_scale, int first) {
  const float q = float(quantiser_scale);
  for (int k = first; k < 64; ++k) {
    const uint32_t address = block + 4 * uint32_t(k);
    const uint32_t w = Load<uint32_t>(address);
    const int32_t s = (w >> 16) == 0xFFFF ? -1 : 0;
    const float m = float(int16_t(w & 0xFFFF));
    const float x = (m * Load<float>(weights + 4 * uint32_t(k))) * q;
    int32_t p = TruncateSaturating(x);
    p = SubtractSaturating(p, 1) | 1;
    if (p < 0) p = 0;
    const int32_t v = SubtractSaturating(p ^ s, s);
    Store<float>(address, float(v));
  }
}

// ---- Block decoders ----

namespace {

// The DC step of the intra decoders: differential from `bits` (size bits).
int32_t DcDifferential(uint32_t bits, int size) {
  if (size == 0) return 0;
  return (bits >> (size - 1)) == 0 ? int32_t(bits) - ((1 << size) - 1) : int32_t(bits);
}

int32_t FinishIntraBlock(uint32_t instance, uint32_t params, VideoBitReader& reader) {
  GuestRef<BlockDecodeParams> p(params);
  GuestRef<DecoderInstance> d(instance);
  p->firstPosition = 0;
  p->lastPosition = 0;
  // A D-picture block carries its DC only.
  if (d->streamInfo.pictureCodingType != kDPictureType) CoefficientDispatch(instance, params, reader, 0, false);
  if (p->lastPosition != p->firstPosition) p->lastPosition = -p->lastPosition;
  reader.Save(instance);
  DequantiseBlock(p->coefficients, p->weights, p->quantiserScale, 1);
  return p->lastPosition;
}

}  // namespace

int32_t DecodeBlocksA(uint32_t instance, uint32_t params) {
  VideoBitReader reader(instance);
  GuestRef<BlockDecodeParams> p(params);
  const uint32_t w16 = reader.Peek16();
  const uint8_t e = Load<uint8_t>(p->dcSizeTable + (w16 >> 9));
  const int size = e >> 4, length = e & 15;
  int32_t d = 0;
  if (size != 0) {
    const uint32_t mask = uint32_t(Load<int16_t>(GuestRef<DecoderInstance>(instance)->dcMaskTable + 2 * uint32_t(length)));
    const int shift = 16 - length - size;
    const uint32_t bits = shift >= 0 ? (w16 & mask & 0xFFFF) >> shift : 0;
    d = DcDifferential(bits, size);
  }
  reader.Consume(length + size);
  const uint32_t predictor = p->dcPredictor;
  const int32_t dc = int32_t(uint32_t(Load<int32_t>(predictor)) + uint32_t(d * 8));
  Store<int32_t>(predictor, dc);
  Store<float>(p->coefficients, float(dc));
  return FinishIntraBlock(instance, params, reader);
}

int32_t DecodeBlocksB(uint32_t instance, uint32_t params) {
  VideoBitReader reader(instance);
  GuestRef<BlockDecodeParams> p(params);
  const uint32_t window = reader.Peek32();
  const uint8_t e = Load<uint8_t>(p->dcSizeTable + (window >> 22));
  const int size = e >> 4, length = e & 15;
  int32_t d = 0;
  if (size != 0 && length + size <= 32) {
    d = DcDifferential(uint32_t(window << length) >> (32 - size), size);
  }
  reader.Consume(length + size);
  const uint32_t predictor = p->dcPredictor;
  const int32_t dc = int32_t(uint32_t(Load<int32_t>(predictor)) + uint32_t(d));
  Store<int32_t>(predictor, dc);
  Store<float>(p->coefficients, float(dc));
  return FinishIntraBlock(instance, params, reader);
}

int32_t DecodeBlocksC(uint32_t instance, uint32_t params) {
  GuestRef<BlockDecodeParams> p(params);
  GuestRef<DecoderInstance> d(instance);
  const uint32_t block = p->coefficients;
  for (uint32_t i = 0; i < 64; ++i) Store<uint32_t>(block + 4 * i, 0);
  VideoBitReader reader(instance);
  const uint32_t window = reader.Peek32();
  int run = 0, level = 0, length = 0;
  bool negative = false;
  if (window >> 31) {
    level = 1;
    negative = ((window >> 30) & 1) != 0;
    length = 2;
  } else if (window >= 0x04000000) {
    const uint32_t e = Load<uint32_t>(d->coefficientTable + 4 * ((window >> 24) & 0x7F));
    if ((e & 0xFF) == 64) {
      DecodeEscape(window, run, level, length);
      negative = level < 0;
      level = negative ? -level : level;
    } else {
      run = int(e & 0xFF);
      level = int((e >> 8) & 0xFF);
      length = int((e >> 16) & 0xFF);
      // A table entry of length 0 cannot occur for these windows; keep the
      // reader moving regardless.
      if (length == 0) length = 1;
      negative = ((window >> (32 - length)) & 1) != 0;
    }
  } else {
    DecodeLongCode(instance, window, run, level, negative, length);
  }
  WriteScratch(p, run, level, negative, length);
  reader.Consume(length);
  const uint32_t scan = d->scanTable;
  const uint32_t slot = uint32_t(Load<int8_t>(scan + uint32_t(run & 63)) & 63);
  p->firstPosition = int32_t(slot);
  p->lastPosition = int32_t(slot);
  Store<uint32_t>(block + 4 * slot, PackedLevel(level, negative, true));
  if (d->streamInfo.pictureCodingType != kDPictureType) CoefficientDispatch(instance, params, reader, run, true);
  if (p->lastPosition != p->firstPosition) p->lastPosition = -p->lastPosition;
  reader.Save(instance);
  DequantiseBlock(block, p->weights, p->quantiserScale, 0);
  return p->lastPosition;
}

void FillDcBlock(uint32_t coefficients, uint32_t destination) {
  const int16_t h = int16_t(uint32_t(TruncateSaturating(Load<float>(coefficients))) & 0xFFFF);
  const int32_t v = h >= 0 ? (h + 4) >> 3 : -((4 - h) >> 3);
  for (uint32_t i = 0; i < 64; ++i) Store<int16_t>(destination + 2 * i, int16_t(v));
}

// ---- Inverse DCT ----

namespace {

inline float Sum4(const float in[4], const float table[4][4], int w) {
  float s = in[0] * table[0][w];
  s = s + in[1] * table[1][w];
  s = s + in[2] * table[2][w];
  s = s + in[3] * table[3][w];
  return s;
}

int16_t RoundResult(float value) {
  return int16_t(uint32_t(TruncateSaturating(std::nearbyint(value))) & 0xFFFF);
}

}  // namespace

void IdctCodedBlocks(uint32_t record) {
  GuestRef<ReconstructParams> r(record);
  uint32_t mask = r->blockMask;
  const uint32_t coefficients = r->coefficientBlocks;
  const uint32_t destinations = r->transformDestinations;
  float even[4][4], odd[4][4];
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t w = 0; w < 4; ++w) {
      even[j][w] = Load<float>(r->evenTable + 16 * j + 4 * w);
      odd[j][w] = Load<float>(r->oddTable + 16 * j + 4 * w);
    }
  }
  for (uint32_t k = 0; k < 6; ++k, mask <<= 1) {
    if ((mask & 0x80000000u) == 0) continue;
    const uint32_t block = coefficients + 256 * k;
    const uint32_t out = Load<uint32_t>(destinations + 4 * k);
    float h[8][8];  // h[v][x]
    for (uint32_t v = 0; v < 8; ++v) {
      float fe[4], fo[4];
      for (uint32_t j = 0; j < 4; ++j) {
        fe[j] = Load<float>(block + 4 * (16 * (v & 1) + 4 * (v / 2) + j));
        fo[j] = Load<float>(block + 4 * (32 + 16 * (v & 1) + 4 * (v / 2) + j));
      }
      for (int w = 0; w < 4; ++w) {
        const float e = Sum4(fe, even, w), o = Sum4(fo, odd, w);
        h[v][2 * w] = e + o;
        h[v][7 - 2 * w] = e - o;
      }
    }
    for (uint32_t x = 0; x < 8; ++x) {
      const float he[4] = {h[0][x], h[2][x], h[4][x], h[6][x]};
      const float ho[4] = {h[1][x], h[3][x], h[5][x], h[7][x]};
      for (int w = 0; w < 4; ++w) {
        const float e = Sum4(he, even, w), o = Sum4(ho, odd, w);
        Store<int16_t>(out + 16 * uint32_t(2 * w) + 2 * x, RoundResult(e + o));
        Store<int16_t>(out + 16 * uint32_t(7 - 2 * w) + 2 * x, RoundResult(e - o));
      }
    }
  }
}

}  // namespace game

namespace game {

int32_t DecodeMotionComponent(uint32_t instance, uint32_t record, uint32_t vector, uint32_t predictor) {
  VideoBitReader reader(instance);
  const uint32_t w = reader.Peek32() >> 21;
  const uint16_t entry = w >= 128 ? Load<uint16_t>(DecodeTable(kSlotMotionCodeShort) + 2 * (w >> 6))
                                  : Load<uint16_t>(DecodeTable(kSlotMotionCodeLong) + 2 * w);
  if ((entry & 0xFF) == 127) {
    reader.Save(instance);
    return -1;
  }
  reader.Consume(entry >> 8);
  const int32_t code = int8_t(entry & 0xFF);
  GuestRef<MotionRecord> m(record);
  int32_t value = Load<int32_t>(predictor);
  if (code != 0) {
    const int32_t r_size = m->rSize, f = m->f;
    int32_t d = code;
    if (r_size > 0) {
      const int32_t bits = r_size > 16 ? 16 : r_size;
      const int32_t residual = int32_t(reader.Peek32() >> (32 - bits));
      reader.Consume(bits);
      d = code * (1 << bits);
      d = d > 0 ? d - f + residual + 1 : d + f - residual - 1;
    }
    int32_t shift = m->wrapShift;
    shift = shift < 0 ? 0 : shift > 31 ? 31 : shift;
    value = int32_t(uint32_t(value + d) << shift) >> shift;
    Store<int32_t>(predictor, value);
  }
  Store<int32_t>(vector, m->fullPel != 0 ? value * 2 : value);
  reader.Save(instance);
  return 0;
}

}  // namespace game

#include "game/mpeg_video/kernels.h"

#include <algorithm>

#include "game/mpeg_video/decode_tables.h"

namespace game {

namespace {

inline uint8_t Clamp(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Zeroes the 128-byte line holding each of the block's row starts (all
// before any sample is written).
void ClearLines(uint32_t destination, int32_t pitch, int rows) {
  for (int y = 0; y < rows; ++y) {
    const uint32_t line = (destination + uint32_t(y * pitch)) & ~127u;
    for (uint32_t i = 0; i < 128; i += 4) Store<uint32_t>(line + i, 0);
  }
}

enum class Kind { kIntra, kPredicted, kAveraged };

template <Kind kind, bool clear>
void PutMacroblock(uint32_t source, uint32_t descriptor, uint32_t pattern, uint32_t flags) {
  uint32_t residual = source, a = 0, b = 0;
  if constexpr (kind != Kind::kIntra) {
    GuestRef<MacroblockSources> s(source);
    residual = s->residual;
    a = s->predictionA;
    b = s->predictionB;
  }
  GuestRef<OutputDescriptor> d(descriptor);
  for (int k = 0; k < 6; ++k, pattern <<= 1, flags <<= 1, residual += 128, a += 64, b += 64) {
    const uint32_t destination = d->blocks[k].destination;
    const int32_t pitch = d->blocks[k].pitch;
    if constexpr (clear) {
      if (flags & 0x80000000u) ClearLines(destination, pitch, 8);
    }
    const bool coded = kind == Kind::kIntra || (pattern & 0x80000000u) != 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        int32_t p = 0;
        if constexpr (kind == Kind::kPredicted) p = Load<uint8_t>(a + uint32_t(8 * y + x));
        if constexpr (kind == Kind::kAveraged) {
          p = (Load<uint8_t>(a + uint32_t(8 * y + x)) + Load<uint8_t>(b + uint32_t(8 * y + x)) + 1) >> 1;
        }
        const int32_t value = coded ? p + Load<int16_t>(residual + uint32_t(16 * y + 2 * x)) : p;
        Store<uint8_t>(destination + uint32_t(y * pitch + x), Clamp(value));
      }
    }
  }
}

template <bool clear> void Copy(uint32_t offsets, uint32_t source, uint32_t destination, uint32_t flags) {
  GuestRef<MacroblockOffsets> o(offsets);
  GuestRef<PlaneRecord> s(source), d(destination);
  const uint32_t c = o->chroma, l = o->luma;
  const int32_t cp = d->chromaPitch, lp = d->lumaPitch;
  if (clear && (flags & 0x80000000u)) {
    ClearLines(d->cb + c, cp, 8);
    ClearLines(d->cr + c, cp, 8);
  }
  for (int y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      Store<uint8_t>(d->cb + c + uint32_t(y * cp) + x, Load<uint8_t>(s->cb + c + uint32_t(y * cp) + x));
      Store<uint8_t>(d->cr + c + uint32_t(y * cp) + x, Load<uint8_t>(s->cr + c + uint32_t(y * cp) + x));
    }
  }
  if (clear && (flags & 0x20000000u)) ClearLines(d->y + l, lp, 16);
  for (int y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      Store<uint8_t>(d->y + l + uint32_t(y * lp) + x, Load<uint8_t>(s->y + l + uint32_t(y * lp) + x));
    }
  }
}

// p(y, x) of a fetch at half-sample flags (hx, hy).
template <int size, bool hx, bool hy> void Fetch(uint32_t params) {
  GuestRef<PredFetchParams> p(params);
  const uint32_t destination = p->destination, pitch = p->pitch, source = p->source;
  uint8_t out[size][size];
  for (int y = 0; y < size; ++y) {
    const uint32_t row = source + uint32_t(y) * pitch;
    for (int x = 0; x < size; ++x) {
      const uint32_t a = Load<uint8_t>(row + uint32_t(x));
      if (hx && hy) {
        const uint32_t b = Load<uint8_t>(row + uint32_t(x) + 1), c = Load<uint8_t>(row + pitch + uint32_t(x)),
                       d = Load<uint8_t>(row + pitch + uint32_t(x) + 1);
        out[y][x] = uint8_t((a + b + c + d + 2) >> 2);
      } else if (hx) {
        out[y][x] = uint8_t((a + Load<uint8_t>(row + uint32_t(x) + 1) + 1) >> 1);
      } else if (hy) {
        out[y][x] = uint8_t((a + Load<uint8_t>(row + pitch + uint32_t(x)) + 1) >> 1);
      } else {
        out[y][x] = uint8_t(a);
      }
    }
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t at = size == 8 ? uint32_t(8 * y + x)
                                    : uint32_t(64 * (2 * (y / 8) + x / 8) + 8 * (y % 8) + x % 8);
      Store<uint8_t>(destination + at, out[y][x]);
    }
  }
}

}  // namespace

void PutIntraMacroblock(uint32_t r, uint32_t d, uint32_t p, uint32_t f) { PutMacroblock<Kind::kIntra, false>(r, d, p, f); }
void PutIntraMacroblockClearLines(uint32_t r, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kIntra, true>(r, d, p, f);
}
void PutPredictedMacroblock(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kPredicted, false>(s, d, p, f);
}
void PutPredictedMacroblockClearLines(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kPredicted, true>(s, d, p, f);
}
void PutAveragedMacroblock(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kAveraged, false>(s, d, p, f);
}
void PutAveragedMacroblockClearLines(uint32_t s, uint32_t d, uint32_t p, uint32_t f) {
  PutMacroblock<Kind::kAveraged, true>(s, d, p, f);
}

void CopyMacroblock(uint32_t offsets, uint32_t source, uint32_t destination) {
  Copy<false>(offsets, source, destination, 0);
}
void CopyMacroblockClearLines(uint32_t offsets, uint32_t source, uint32_t destination, uint32_t flags) {
  Copy<true>(offsets, source, destination, flags);
}

void PredFetch8x8Full(uint32_t params) { Fetch<8, false, false>(params); }
void PredFetch8x8HalfX(uint32_t params) { Fetch<8, true, false>(params); }
void PredFetch8x8HalfY(uint32_t params) { Fetch<8, false, true>(params); }
void PredFetch8x8HalfXY(uint32_t params) { Fetch<8, true, true>(params); }
void PredFetch16x16Full(uint32_t params) { Fetch<16, false, false>(params); }
void PredFetch16x16HalfX(uint32_t params) { Fetch<16, true, false>(params); }
void PredFetch16x16HalfY(uint32_t params) { Fetch<16, false, true>(params); }
void PredFetch16x16HalfXY(uint32_t params) { Fetch<16, true, true>(params); }

void InitPredFetchKernelTable() {
  const uint32_t chroma[8] = {
      rex::HostRoutineAddress<&PredFetch8x8Full>(),  rex::HostRoutineAddress<&PredFetch8x8HalfX>(),
      rex::HostRoutineAddress<&PredFetch8x8HalfY>(), rex::HostRoutineAddress<&PredFetch8x8HalfXY>(),
      rex::HostRoutineAddress<&PredFetch8x8Full>(),  rex::HostRoutineAddress<&PredFetch8x8HalfX>(),
      rex::HostRoutineAddress<&PredFetch8x8HalfY>(), rex::HostRoutineAddress<&PredFetch8x8HalfY>(),
  };
  const uint32_t luma[8] = {
      rex::HostRoutineAddress<&PredFetch16x16Full>(),  rex::HostRoutineAddress<&PredFetch16x16HalfX>(),
      rex::HostRoutineAddress<&PredFetch16x16HalfY>(), rex::HostRoutineAddress<&PredFetch16x16HalfXY>(),
      rex::HostRoutineAddress<&PredFetch16x16Full>(),  rex::HostRoutineAddress<&PredFetch16x16HalfX>(),
      rex::HostRoutineAddress<&PredFetch16x16HalfY>(), rex::HostRoutineAddress<&PredFetch16x16HalfY>(),
  };
  for (uint32_t i = 0; i < 8; ++i) {
    Store<uint32_t>(PredFetchKernelTable + 4 * i, chroma[i]);
    Store<uint32_t>(PredFetchKernelTable + 32 + 4 * i, luma[i]);
  }
}

void ClearPredFetchWords(uint32_t record) {
  for (uint32_t offset : {52u, 56u, 60u, 64u}) Store<uint32_t>(record + offset, 0);
}

void RegisterMpegKernelRoutines(rex::FunctionTableBuilder& builder) {
#define VK8_MPEG_KERNEL(name) builder.Add(rex::HostRoutineAddress<&name>(), &rex::GuestAdapter<&name>)
  VK8_MPEG_KERNEL(PutIntraMacroblock);
  VK8_MPEG_KERNEL(PutIntraMacroblockClearLines);
  VK8_MPEG_KERNEL(PutPredictedMacroblock);
  VK8_MPEG_KERNEL(PutPredictedMacroblockClearLines);
  VK8_MPEG_KERNEL(PutAveragedMacroblock);
  VK8_MPEG_KERNEL(PutAveragedMacroblockClearLines);
  VK8_MPEG_KERNEL(CopyMacroblock);
  VK8_MPEG_KERNEL(CopyMacroblockClearLines);
  VK8_MPEG_KERNEL(PredFetch8x8Full);
  VK8_MPEG_KERNEL(PredFetch8x8HalfX);
  VK8_MPEG_KERNEL(PredFetch8x8HalfY);
  VK8_MPEG_KERNEL(PredFetch8x8HalfXY);
  VK8_MPEG_KERNEL(PredFetch16x16Full);
  VK8_MPEG_KERNEL(PredFetch16x16HalfX);
  VK8_MPEG_KERNEL(PredFetch16x16HalfY);
  VK8_MPEG_KERNEL(PredFetch16x16HalfXY);
#undef VK8_MPEG_KERNEL
}

}  // namespace game

/*
 * Converts a hue, saturation and value to four colour bytes in guest memory, fills chosen words of
 * a record from a constant table, and registers the empty routine under its guest address. The
 * routines share no mutable state and can run in any order.
 */
#include "game/common/common.h"

#include "game/support/guest.h"

namespace game {

namespace {

// 32-bit products and differences that wrap as the console's do (a
// saturation from command data may be any word).
int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// Default words of a frame-timing record, by word index.
struct RecordDefault {
  uint32_t word;
  uint32_t value;
};
constexpr RecordDefault kFrameRecordDefaults[] = {{1, 696}, {2, 4}, {3, 1280}, {5, 128}, {12, 5}};

}  // namespace

void NoOp() {}

void HsvToColour(uint32_t destination, int32_t hue, int32_t saturation, int32_t value, uint8_t alpha) {
  uint8_t* out = GuestToHost(destination);
  out[0] = alpha;
  if (saturation == 0) {
    out[1] = out[2] = out[3] = uint8_t(value);
    return;
  }
  // The remainder keeps the sign of the hue, so -30 stays -30 until 360 is added to give 330. This
  // bounds the sector to 0..5.
  hue %= 360;
  if (hue < 0) hue += 360;
  // Hue 90 gives scaled 540, sector 1 and f 180; with saturation and value 255, p is 0 and q is
  // 128, so the result is red 128, green 255, blue 0.
  const int32_t scaled = 6 * hue;
  const int32_t sector = scaled / 360;
  const int32_t f = scaled - 360 * sector;
  const int32_t s = saturation;
  const int32_t v = value;
  const int32_t p = Mul32(Sub32(255, s), v) / 255;
  const int32_t q = Mul32(Sub32(255, Mul32(s, f) / 360), v) / 255;
  const int32_t t = Mul32(Sub32(255, Mul32(s, 360 - f) / 360), v) / 255;
  int32_t red, green, blue;
  switch (sector) {
    case 0: red = v, green = t, blue = p; break;
    case 1: red = q, green = v, blue = p; break;
    case 2: red = p, green = v, blue = t; break;
    case 3: red = p, green = q, blue = v; break;
    case 4: red = t, green = p, blue = v; break;
    default: red = v, green = p, blue = q; break;
  }
  out[1] = uint8_t(red);
  out[2] = uint8_t(green);
  out[3] = uint8_t(blue);
}

void FillRecordDefaults(uint32_t record) {
  // Table indices count 32-bit words, so index 12 lands at byte offset 48.
  for (const auto& entry : kFrameRecordDefaults) Store<uint32_t>(record + 4 * entry.word, entry.value);
}

void RegisterCommonRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&NoOp>(), &rex::GuestAdapter<&NoOp>);
}

}  // namespace game

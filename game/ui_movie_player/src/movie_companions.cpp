#include "game/ui_movie_player/movie_companions.h"

#include <cstdint>
#include <cstring>

#include "game/support/guest.h"
#include "game/draw2d/font_system.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kListenerCallFunctionSlot = 22;
constexpr uint32_t kListenerDrawTextSlot = 21;
constexpr uint32_t kRendererTextRunSlot = 9;

bool SameText(uint32_t a, uint32_t b) {
  return std::strcmp(reinterpret_cast<const char*>(GuestToHost(a)), reinterpret_cast<const char*>(GuestToHost(b))) == 0;
}

// Stores `value` at the address when there is one; false without.
template <typename T> bool StoreAt(uint32_t address, T value) {
  if (address == 0) return false;
  Store<T>(address, value);
  return true;
}

// The callback at `field` of the hook with the sound name in r3 and the
// words after it moved down one register.
void CallSoundCallback(rex::PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t hook = ctx.r3.u32;
  const uint32_t callback = Load<uint32_t>(hook + field);
  if (callback == 0) return;
  ctx.r3.u64 = ctx.r4.u64;
  ctx.r4.u64 = ctx.r5.u64;
  ctx.r5.u64 = ctx.r6.u64;
  ctx.r6.u64 = ctx.r7.u64;
  rex::CallIndirect(ctx, base, callback);
}

}  // namespace

void CallMovieFunction(uint32_t drawer, uint32_t index, uint32_t target, uint32_t button) {
  const auto d = *GuestRef<MovieDrawer>(drawer);
  if (d.functionNames == 0 || d.player == 0) return;
  if (index >= ViewAt(d.player + kPlayerViewOffset)->nameTables[kFunctionNames].count) return;
  const uint32_t name = Load<uint32_t>(d.functionNames + 4 * index);
  if (SameText(name, kPadOnFunctionText)) {
    if (StoreAt<uint8_t>(d.directionByte, 1)) return;
  } else if (SameText(name, kPadOffFunctionText)) {
    if (StoreAt<uint8_t>(d.directionByte, 0)) return;
  } else if (SameText(name, kBusyFunctionText)) {
    if (StoreAt<uint32_t>(d.busyWord, 1)) return;
  }
  if (const uint32_t listener = d.listener; listener != 0) {
    CallGuest(VirtualRoutine(listener, kListenerCallFunctionSlot), listener, name, target, button);
  }
}

int32_t TextNumberOfName(uint32_t name) {
  const char* c = reinterpret_cast<const char*>(GuestToHost(name));
  for (int i = 0; i < 4 && *c != 0; ++i) ++c;
  while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v') ++c;
  const bool negative = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  int64_t value = 0;
  for (; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + (*c - '0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) return int32_t(-value);
  return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

uint32_t TextSizeCode(uint32_t twentieths) {
  const uint32_t size = twentieths / 20;
  return (size / 100) * 0x100 + ((size / 10) % 10) * 0x10 + size % 10;
}

void DrawTextRecord(uint32_t drawer, uint32_t renderer, uint32_t object, uint32_t record, uint32_t payload,
                    uint32_t state) {
  const auto d = *GuestRef<MovieDrawer>(drawer);
  const uint32_t name = GetMovieSymbolName(d.player, kTextFieldNames, int32_t(Load<uint32_t>(record) & 0x3FFFFFFF));
  const int32_t number = TextNumberOfName(name);
  const uint32_t code = TextSizeCode(Load<uint16_t>(record + 20));
  const int32_t width = Load<int16_t>(record + 10);
  const auto s = *GuestRef<MovieDrawState>(state);
  if (const uint32_t listener = d.listener; listener != 0) {
    float colour[4];
    for (uint32_t c = 0; c < 4; ++c) {
      colour[c] = float(Load<uint8_t>(record + 24 + c)) * ColourByteScale() * float(s.transform.colour.multiply[c]);
    }
    const uint32_t taken = CallGuest<uint32_t>(
        VirtualRoutine(listener, kListenerDrawTextSlot), listener, renderer, object, record, code, uint32_t(width),
        uint32_t(number), float(s.transform.matrix.m[12]), float(s.transform.matrix.m[13]), colour[0], colour[1],
        colour[2], colour[3]);
    if (taken != 0) return;
  }
  GuestStackFrame frame;
  const uint32_t header = frame.Allocate(sizeof(TextRunHeader));
  std::memset(GuestToHost(header), 0, sizeof(TextRunHeader));
  auto h = GuestRef<TextRunHeader>(header);
  h->textNumber = number;
  h->sizeCode = uint16_t(code);
  h->boxWidth = width;
  std::memcpy(h->colour, GuestToHost(record + 24), 4);
  CallGuest(VirtualRoutine(renderer, kRendererTextRunSlot), renderer, header, payload, state);
}

void DrawTextRun(uint32_t renderer, uint32_t header, uint32_t, uint32_t state) {
  (void)renderer;
  const uint32_t font = GetFontSystem();
  const auto h = *GuestRef<TextRunHeader>(header);
  const int32_t number = h.textNumber;
  const int32_t face = GetTextFace(font, number);
  const auto f = GuestRef<FontSystem>(font);
  const int32_t measure = face >= 0 && face < int32_t(kFontFaceLimit) ? int32_t(f->faceSize[face]) : 0;
  const int32_t width = h.boxWidth;
  const uint32_t flags = h.sizeCode;
  const auto s = *GuestRef<MovieDrawState>(state);
  float colour[4];
  for (uint32_t c = 0; c < 4; ++c) {
    colour[c] = float(h.colour[c]) * ColourByteScale() * float(s.transform.colour.multiply[c]);
  }
  const float x = s.transform.matrix.m[12], y = s.transform.matrix.m[13];
  if (measure > 0 && width > 0 && measure != width) {
    const float factor = float(width) / float(measure);
    CallGuest(kDrawTextByIdScaledAddress, font, x, y, factor, factor, colour[0], colour[1], colour[2], colour[3],
              int32_t(0), flags, number);
  } else {
    CallGuest(kDrawTextByIdAddress, font, x, y, colour[0], colour[1], colour[2], colour[3], int32_t(0), flags, number);
  }
}

void BeginMovieDrawing(uint32_t renderer) { GuestRef<MovieRenderer>(renderer)->imageMode = -1; }
void EndMovieDrawing(uint32_t renderer) { GuestRef<MovieRenderer>(renderer)->imageMode = -1; }

void AcceptMaskOperation(uint32_t) {
  static StandInOnce said;
  said.Log("UI movie player", "masks keep their nesting but change no drawing (no mask look is given)");
}
void AcceptOtherItem(uint32_t) {}

void StartMovieSound(rex::PPCContext& ctx, uint8_t* base) {
  CallSoundCallback(ctx, base, offsetof(MovieSoundHook, startCallback));
}
void StopMovieSound(rex::PPCContext& ctx, uint8_t* base) {
  CallSoundCallback(ctx, base, offsetof(MovieSoundHook, stopCallback));
}

}  // namespace game

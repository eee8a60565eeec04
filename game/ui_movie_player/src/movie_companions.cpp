/*
 * Supplies the routines behind a movie's drawer, renderer and sound hook: named function calls,
 * text, images, mask bookkeeping and sounds. Text takes two steps: a record is first offered to
 * the drawer's listener, and if that declines, it is packed into a run header that the text run
 * routine scales and draws through the font system. Images are mapped to the stage, culled, and
 * then sent to the listener, kept as a mask quad or drawn with their texture. The renderer's
 * imageMode remembers the last image mode, so whatever changes the 2D draw mode behind its back
 * must reset it to -1. The remaining routines accept their call and do nothing beyond a log line.
 */
#include "game/ui_movie_player/movie_companions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/support/guest.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/front_end/screen_object.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/update_pass.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Index into the renderer's virtual table. DrawTextRecord calls through it with renderer, header,
// payload and state, the same argument order that DrawTextRun takes.
constexpr uint32_t kRendererTextRunSlot = 9;

bool SameText(uint32_t a, uint32_t b) {
  return std::strcmp(reinterpret_cast<const char*>(GuestToHost(a)), reinterpret_cast<const char*>(GuestToHost(b))) == 0;
}

// Stores `value` at the address when there is one; false without.
template <typename T> bool StoreAt(uint32_t address, T value) {
  // The false result matters to CallMovieFunction: a built-in name without a storage address then
  // goes on to the listener instead of being swallowed.
  if (address == 0) return false;
  Store<T>(address, value);
  return true;
}

// The callback at `field` of the hook with the sound name in r3 and the
// words after it moved down one register.
void CallSoundCallback(rex::PPCContext& ctx, uint8_t* base, uint32_t field) {
  // The hook must be read before the shift below, because r3 is overwritten by the sound name.
  const uint32_t hook = ctx.r3.u32;
  const uint32_t callback = Load<uint32_t>(hook + field);
  // With no callback set the registers stay as they came in, so r3 still holds the hook on return.
  if (callback == 0) return;
  // The moves run upwards from r3, so each register is read before the next line overwrites it. In
  // reverse order r7 would end up in all four.
  ctx.r3.u64 = ctx.r4.u64;
  ctx.r4.u64 = ctx.r5.u64;
  ctx.r5.u64 = ctx.r6.u64;
  ctx.r6.u64 = ctx.r7.u64;
  rex::CallIndirect(ctx, base, callback);
}

}  // namespace

// Resolves a function index to its name and handles three built-in names by writing a flag
// straight to memory. All other names, and built-in names whose address is 0, go to the drawer's
// listener; without a listener the call is dropped.
void CallMovieFunction(uint32_t drawer, uint32_t index, uint32_t target, uint32_t button) {
  const auto d = *GuestRef<MovieDrawer>(drawer);
  if (d.functionNames == 0 || d.player == 0) return;
  // The index is unsigned, so this one comparison also rejects a negative number passed by the
  // caller.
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

// Skips up to four leading characters, then reads a signed decimal number the way atoi does,
// stopping at the first non-digit. "abcd 12x" gives 12, while "ab" ends during the skip and gives
// 0.
int32_t TextNumberOfName(uint32_t name) {
  const char* c = reinterpret_cast<const char*>(GuestToHost(name));
  for (int i = 0; i < 4 && *c != 0; ++i) ++c;
  while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v') ++c;
  const bool negative = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  int64_t value = 0;
  for (; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + (*c - '0');
    // Clamping at 2147483648 on each digit keeps the next multiplication far inside 64 bits,
    // however long the digit string is. One more than INT32_MAX is allowed so that INT32_MIN can
    // still be reached below.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) return int32_t(-value);
  return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// Turns a size in twentieths into a code whose hex digits read like the decimal size: 480 becomes
// 24 and then 0x24, and 2400 becomes 120 and then 0x120. The remainder of the division by 20 is
// dropped.
uint32_t TextSizeCode(uint32_t twentieths) {
  const uint32_t size = twentieths / 20;
  return (size / 100) * 0x100 + ((size / 10) % 10) * 0x10 + size % 10;
}

void DrawTextRecord(uint32_t drawer, uint32_t renderer, uint32_t object, uint32_t record, uint32_t payload,
                    uint32_t state) {
  const auto d = *GuestRef<MovieDrawer>(drawer);
  // The top two bits of the record's first word are not part of the name index and are masked off.
  const uint32_t name = GetMovieSymbolName(d.player, kTextFieldNames, int32_t(Load<uint32_t>(record) & 0x3FFFFFFF));
  const int32_t number = TextNumberOfName(name);
  const uint32_t code = TextSizeCode(Load<uint16_t>(record + 20));
  const int32_t width = Load<int16_t>(record + 10);
  const auto s = *GuestRef<MovieDrawState>(state);
  if (const uint32_t listener = d.listener; listener != 0) {
    float colour[4];
    // The listener gets colours with the state's multiply already applied, whereas the header
    // further down carries the raw bytes.
    for (uint32_t c = 0; c < 4; ++c) {
      colour[c] = float(Load<uint8_t>(record + 24 + c)) * ColourByteScale() * float(s.transform.colour.multiply[c]);
    }
    const uint32_t taken = CallGuest<uint32_t>(
        VirtualRoutine(listener, kListenerDrawTextSlot), listener, renderer, object, record, code, uint32_t(width),
        uint32_t(number), float(s.transform.matrix.m[12]), float(s.transform.matrix.m[13]), colour[0], colour[1],
        colour[2], colour[3]);
    // A nonzero answer means the listener has drawn the text itself, so the renderer must not draw
    // it again.
    if (taken != 0) return;
  }
  GuestStackFrame frame;
  const uint32_t header = frame.Allocate(sizeof(TextRunHeader));
  // Clears the header fields that are not assigned below, since stack memory holds old data.
  std::memset(GuestToHost(header), 0, sizeof(TextRunHeader));
  auto h = GuestRef<TextRunHeader>(header);
  h->textNumber = number;
  // The narrowing loses nothing: the 16-bit source is at most 65535, which gives size 3276 and
  // code 0x2076.
  h->sizeCode = uint16_t(code);
  h->boxWidth = width;
  // Copied unscaled, because DrawTextRun multiplies by the state's colour itself; doing it here
  // too would apply the tint twice.
  std::memcpy(h->colour, GuestToHost(record + 24), 4);
  CallGuest(VirtualRoutine(renderer, kRendererTextRunSlot), renderer, header, payload, state);
}

// Draws one run at the matrix translation. The payload argument is ignored, as the text is picked
// by number in the font system.
void DrawTextRun(uint32_t renderer, uint32_t header, uint32_t, uint32_t state) {
  (void)renderer;
  const uint32_t font = GetFontSystem();
  const auto h = *GuestRef<TextRunHeader>(header);
  const int32_t number = h.textNumber;
  const int32_t face = GetTextFace(font, number);
  const auto f = GuestRef<FontSystem>(font);
  // The face is range-checked before it indexes faceSize. An unusable face measures 0, which
  // selects the unscaled call below.
  const int32_t measure = face >= 0 && face < int32_t(kFontFaceLimit) ? int32_t(f->faceSize[face]) : 0;
  const int32_t width = h.boxWidth;
  const uint32_t flags = h.sizeCode;
  const auto s = *GuestRef<MovieDrawState>(state);
  float colour[4];
  for (uint32_t c = 0; c < 4; ++c) {
    colour[c] = float(h.colour[c]) * ColourByteScale() * float(s.transform.colour.multiply[c]);
  }
  const float x = s.transform.matrix.m[12], y = s.transform.matrix.m[13];
  // Scales both axes alike so that the face size fits the box width: a width of 30 against a face
  // of 24 gives 1.25. Equal or non-positive values take the plain call, which also avoids dividing
  // by zero.
  if (measure > 0 && width > 0 && measure != width) {
    const float factor = float(width) / float(measure);
    CallGuest(kDrawTextByIdScaledAddress, font, x, y, factor, factor, colour[0], colour[1], colour[2], colour[3],
              int32_t(0), flags, number);
  } else {
    CallGuest(kDrawTextByIdAddress, font, x, y, colour[0], colour[1], colour[2], colour[3], int32_t(0), flags, number);
  }
}

void BeginMovieDrawing(uint32_t renderer, uint32_t, uint32_t) {
  Apply2dDrawModeFromGlobal();
  // Image modes 0 to 2 never equal -1, so the first such image of the pass sets its 2D mode
  // afresh.
  GuestRef<MovieRenderer>(renderer)->imageMode = -1;
}
void EndMovieDrawing(uint32_t renderer) {
  Apply2dDrawModeBFromGlobal();
  GuestRef<MovieRenderer>(renderer)->imageMode = -1;
}

// The mask operations take their calls: the player keeps the nesting and
// the stored mask quad stays until the next mask definition.
void AcceptMaskOperation(uint32_t) {}
void AcceptOtherItem(uint32_t, uint32_t, uint32_t) {}

namespace {

// The 2D image mode of a record's image mode; -1 for a mode that sets none.
int32_t Image2dMode(int32_t mode) {
  // The two numberings differ, so a record's mode must pass through here before it reaches
  // Set2dDrawModeIndexed.
  switch (mode) {
    case 0: return 2;
    case 1: return 0;
    case 2: return 1;
    default: return -1;
  }
}

// m0 x + m4 y + m12 with the multiply-adds fused, each rounded to f32.
float MapX(const AffineMatrix2D& m, float x, float y) { return std::fmaf(m.m[0], x, std::fmaf(m.m[4], y, m.m[12])); }
// Fusing rounds twice instead of four times, so splitting this into plain multiplies and adds
// could shift results in the last bit.
float MapY(const AffineMatrix2D& m, float x, float y) { return std::fmaf(m.m[1], x, std::fmaf(m.m[5], y, m.m[13])); }

// Both tests are strict, so a quad that just touches the edge is kept, and a NaN corner never
// causes culling.
bool AllBelow(const float (&v)[4], float edge) { return v[0] < edge && v[1] < edge && v[2] < edge && v[3] < edge; }
bool AllAbove(const float (&v)[4], float edge) { return v[0] > edge && v[1] > edge && v[2] > edge && v[3] > edge; }

}  // namespace

// Draws one image item. The order of the steps counts: culling comes before any state change,
// markers before masks, and the texture is looked up last, so marked images and mask definitions
// need none.
void DrawImageItem(uint32_t renderer, uint32_t item, uint32_t state) {
  auto r = GuestRef<MovieRenderer>(renderer);
  const uint32_t player = r->player;
  const uint32_t index = Load<uint32_t>(item + 12);
  const uint32_t record = ViewAt(player + kPlayerViewOffset)->images.begin + kImageEntrySize * index;
  const float w = float(Load<int16_t>(record + 4)), h = float(Load<int16_t>(record + 6));
  const auto s = *GuestRef<MovieDrawState>(state);
  const AffineMatrix2D& m = s.transform.matrix;
  // The corners run around the rectangle, which makes corner 2 the opposite of corner 0. The
  // listener calls below rely on that for width and height.
  const float px[4] = {0.0f, w, w, 0.0f}, py[4] = {0.0f, 0.0f, h, h};
  float x[4], y[4];
  for (uint32_t k = 0; k < 4; ++k) {
    x[k] = MapX(m, px[k], py[k]);
    y[k] = MapY(m, px[k], py[k]);
  }
  const float edge = SingularConstantK2();
  // An image is skipped when all four corners lie beyond the same edge. On a stage 1280 wide,
  // corners at 1290 and 1400 are dropped, while 1270 and 1400 are still drawn.
  if (AllBelow(x, edge) || AllAbove(x, float(int32_t(r->stageWidth))) || AllBelow(y, edge) ||
      AllAbove(y, float(int32_t(r->stageHeight)))) {
    return;
  }
  const float sx = Load<float>(item + 20), sy = Load<float>(item + 24);
  // Converts the item's source rectangle from pixels to texture fractions: with an image 256 wide,
  // a start of 64 and a width of 128 give 0.25 to 0.75.
  const float left = sx / w, right = (sx + Load<float>(item + 28)) / w;
  const float top = sy / h, bottom = (sy + Load<float>(item + 32)) / h;
  const float u[4] = {left, right, right, left}, v[4] = {top, top, bottom, bottom};
  const int32_t mode = Load<int8_t>(record + 8);
  // The mode is set only when it differs from the last one. A mode without a 2D counterpart is
  // remembered too, but leaves the current draw mode in place.
  if (mode != r->imageMode) {
    r->imageMode = mode;
    if (const int32_t mode2d = Image2dMode(mode); mode2d >= 0) Set2dDrawModeIndexed(uint32_t(mode2d));
  }
  const auto& c = s.transform.colour;
  // The first colour offset doubles as a marker that hands the image to the listener instead of
  // drawing its texture; the second offset then travels along as an argument.
  const int32_t marker = TruncateToWord(c.offset[0]);
  if (marker == 1 || marker == 2) {
    const uint32_t listener = r->listener;
    if (listener == 0) return;
    Apply2dDrawModeBFromGlobal();
    // Markers 1 and 2 select two neighbouring listener slots. The size is the difference of
    // opposite corners, so a rotation in the matrix is not passed on.
    CallGuest(VirtualRoutine(listener, kListenerMarkedImageSlot + uint32_t(marker - 1)), listener, x[0], y[0],
              x[2] - x[0], y[2] - y[0], float(c.multiply[0]), float(c.multiply[1]), float(c.multiply[2]),
              float(c.multiply[3]), uint32_t(TruncateToWord(c.offset[1])));
    Apply2dDrawModeFromGlobal();
    // The draw mode was changed around the listener call, so the remembered image mode no longer
    // holds. Without this reset the next image of the same mode would skip setting it.
    r->imageMode = -1;
    return;
  }
  if (marker == kPreviewImageMarker) {
    // The live item preview: the listener's preview slot with the context
    // (the listener), the rectangle and the kind (the green offset) as its
    // sixth integer argument.
    const uint32_t listener = r->listener;
    if (listener == 0) return;
    CallGuest(VirtualRoutine(listener, kListenerModelPreviewSlot), listener, 0u, 0u, 0u, 0u, x[0], y[0], x[2] - x[0],
              y[2] - y[0], TruncateToWord(c.offset[1]));
    Apply2dDrawModeFromGlobal();
    // Forgets the image mode for the same reason as after a marked image.
    r->imageMode = -1;
    return;
  }
  // While a mask is being defined the quad is stored in the renderer and not drawn. The next
  // definition overwrites it.
  if (s.maskMode == 1) {
    for (uint32_t k = 0; k < 4; ++k) {
      r->maskX[k] = x[k];
      r->maskY[k] = y[k];
      r->maskU[k] = u[k];
      r->maskV[k] = v[k];
      r->maskColour[k] = float(c.multiply[k]);
    }
    r->maskWord = -1;
    return;
  }
  const uint32_t table = PlayerAt(player)->imageTable;
  // The texture table runs parallel to the movie's image list, one 4-byte word per image.
  // SetMovieImageTable can swap it while the movie is running.
  const uint32_t texture = table != 0 ? Load<uint32_t>(table + 4 * index) : 0;
  if (texture == 0) {
    LogMovieFault(player, "an image without its texture draws nothing");
    return;
  }
  DrawTexturedQuadUv(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2], x[3], y[3], u[3], v[3],
                     c.multiply[0], c.multiply[1], c.multiply[2], c.multiply[3], texture);
}

void AcceptDrawerNotice(uint32_t) {}
void TakeNoDataCommand(uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce said;
  said.Log("UI movie player", "the default drawer takes no data commands from movies");
}
void DrawNoButton(uint32_t, uint32_t, uint32_t, uint32_t) {}
// Returns 0 for each request; the static note keeps the log to a single line however often a movie
// asks.
uint32_t DrawerLoadsNothing(uint32_t, uint32_t) {
  static StandInOnce said;
  said.Log("UI movie player", "the default drawer loads no nested movie or resource (nothing names what their "
                              "argument is): 0");
  return 0;
}
void DrawerReleasesNothing(uint32_t, uint32_t) {}

// Works on the raw register context because the arguments are handed on shifted, without being
// interpreted here. The callback field is the one SetMovieSoundCallbacks fills.
void StartMovieSound(rex::PPCContext& ctx, uint8_t* base) {
  CallSoundCallback(ctx, base, offsetof(MovieSoundHook, startCallback));
}
void StopMovieSound(rex::PPCContext& ctx, uint8_t* base) {
  CallSoundCallback(ctx, base, offsetof(MovieSoundHook, stopCallback));
}

}  // namespace game

// The game's video decoder driven for one picture from host bytes: the
// stream placed in guest memory behind a chunk buffer of our own, the
// decoder library started in its work area, the picture decoded into one
// frame and its planes copied out.
#include "game/movie/still_picture.h"

#include <cstring>
#include <mutex>

#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/mpeg_video/decoder_instance.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Guest addresses of the still decoder's own data.
constexpr uint32_t kStillBufferObject = 0x45F00000;  // the object, its table at + 16
constexpr uint32_t kStillRequest = 0x45F01000;       // 64 bytes
constexpr uint32_t kStillInfo = 0x45F01100;          // 128 bytes
constexpr uint32_t kStillStream = 0x46000000;        // up to kStillStreamLimit
constexpr uint32_t kStillFrame = 0x48000000;         // one frame

// The chunk buffer's unread bytes [front, end) in guest memory.
struct StillSource {
  uint32_t front = 0, end = 0;
};
StillSource g_source;

// The chunk buffer's slots (r3 the object): get (6) hands out up to
// `maximum` unread bytes, unget (7) gives a chunk back, put (8) takes a
// consumed chunk, total (9) the bytes left, release (3) nothing.
void StillBufferRelease(uint32_t) {}
void StillBufferGet(uint32_t, int32_t side, int32_t maximum, uint32_t chunk) {
  uint32_t n = 0;
  if (side == 1 && maximum > 0) n = std::min<uint32_t>(uint32_t(maximum), g_source.end - g_source.front);
  rex::Store<uint32_t>(chunk, n != 0 ? g_source.front : 0);
  rex::Store<int32_t>(chunk + 4, int32_t(n));
  g_source.front += n;
}
void StillBufferUnget(uint32_t, int32_t side, uint32_t chunk) {
  const int32_t length = rex::Load<int32_t>(chunk + 4);
  if (side == 1 && length > 0) g_source.front = rex::Load<uint32_t>(chunk);
}
void StillBufferPut(uint32_t, int32_t, uint32_t) {}
int32_t StillBufferTotal(uint32_t, int32_t side) { return side == 1 ? int32_t(g_source.end - g_source.front) : 0; }

std::mutex g_still_mutex;

bool StartDecoder() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  if (!rex::GuestBase() && !rex::InitializeGuestMemory()) return false;
  rex::FunctionTableBuilder builder;
  RegisterMpegVideoRoutines(builder);
  RegisterVideoDecoderRoutines(builder);
  builder.Add(rex::HostRoutineAddress<&StillBufferRelease>(), &rex::GuestAdapter<&StillBufferRelease>);
  builder.Add(rex::HostRoutineAddress<&StillBufferGet>(), &rex::GuestAdapter<&StillBufferGet>);
  builder.Add(rex::HostRoutineAddress<&StillBufferUnget>(), &rex::GuestAdapter<&StillBufferUnget>);
  builder.Add(rex::HostRoutineAddress<&StillBufferPut>(), &rex::GuestAdapter<&StillBufferPut>);
  builder.Add(rex::HostRoutineAddress<&StillBufferTotal>(), &rex::GuestAdapter<&StillBufferTotal>);
  if (!rex::InstallFunctionTable(builder.Build().data())) return false;
  WriteMpegVideoImageData();
  WriteMpegVideoRoutineTables();
  WriteVideoDecoderImageData();
  WriteVideoDecoderRoutineTables();
  InitVideoDecoderLibrary(kVideoDecoderInstanceCount, kVideoDecoderWorkArea);
  // The chunk buffer object: its table after it.
  const uint32_t table = kStillBufferObject + 16;
  rex::Store<uint32_t>(kStillBufferObject, table);
  for (uint32_t slot = 0; slot < 10; ++slot) rex::Store<uint32_t>(table + 4 * slot, 0);
  rex::Store<uint32_t>(table + 12, rex::HostRoutineAddress<&StillBufferRelease>());
  rex::Store<uint32_t>(table + 24, rex::HostRoutineAddress<&StillBufferGet>());
  rex::Store<uint32_t>(table + 28, rex::HostRoutineAddress<&StillBufferUnget>());
  rex::Store<uint32_t>(table + 32, rex::HostRoutineAddress<&StillBufferPut>());
  rex::Store<uint32_t>(table + 36, rex::HostRoutineAddress<&StillBufferTotal>());
  ok = true;
  return ok;
}

}  // namespace

bool DecodeStillPicture(const uint8_t* bytes, size_t size, bool eleven_bit_dc, StillPlanes* out) {
  *out = StillPlanes{};
  if (!bytes || size == 0 || size > kStillStreamLimit) return false;
  std::lock_guard lock(g_still_mutex);
  if (!StartDecoder()) return false;
  std::memcpy(rex::GuestToHost(kStillStream), bytes, size);
  g_source = StillSource{kStillStream, kStillStream + uint32_t(size)};
  const uint32_t instance = CreateDecoderInstance();
  if (instance == 0) return false;
  rex::GuestRef<DecoderInstance> d(instance);
  d->alternateBlockSyntax = eleven_bit_dc ? 3 : 0;
  bool ok = ParseVideoHeaders(instance, kStillBufferObject) == 0;
  const int32_t width = d->streamInfo.width, height = d->streamInfo.height;
  ok = ok && width > 0 && height > 0 && width <= kStillSizeLimit && height <= kStillSizeLimit;
  // The frame's layout as playback lays it out: pitches rounded to 128.
  const int32_t w16 = (width + 15) & ~15, h16 = (height + 15) & ~15;
  const int32_t luma_pitch = (w16 + 127) & ~127, chroma_pitch = (w16 / 2 + 127) & ~127;
  PlaneRecord planes{};
  planes.y = kStillFrame;
  planes.cb = kStillFrame + uint32_t(luma_pitch * h16);
  planes.cr = uint32_t(planes.cb) + uint32_t(chroma_pitch * h16 / 2);
  planes.lumaPitch = int16_t(luma_pitch);
  planes.chromaPitch = int16_t(chroma_pitch);
  if (ok) {
    out->coding_type = d->streamInfo.pictureCodingType;
    rex::GuestRef<DecodeRequest> r(kStillRequest);
    r->forwardPlanes = planes;
    r->currentPlanes = planes;
    r->callerPlanes = planes;
    r->frameBase = kStillFrame;
    r->infoOut = kStillInfo;
    r->errorChange = 0;
    r->skipChange = 0;
    ok = DecodeVideoPicture(instance, kStillBufferObject, kStillRequest) == 0;
  }
  if (ok) {
    out->width = width;
    out->height = height;
    const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    out->y.resize(size_t(width) * size_t(height));
    out->cb.resize(size_t(cw) * size_t(ch));
    out->cr.resize(size_t(cw) * size_t(ch));
    for (int32_t row = 0; row < height; ++row)
      std::memcpy(out->y.data() + size_t(row) * size_t(width),
                  rex::GuestToHost(uint32_t(planes.y) + uint32_t(row * luma_pitch)), size_t(width));
    for (int32_t row = 0; row < ch; ++row) {
      std::memcpy(out->cb.data() + size_t(row) * size_t(cw),
                  rex::GuestToHost(uint32_t(planes.cb) + uint32_t(row * chroma_pitch)), size_t(cw));
      std::memcpy(out->cr.data() + size_t(row) * size_t(cw),
                  rex::GuestToHost(uint32_t(planes.cr) + uint32_t(row * chroma_pitch)), size_t(cw));
    }
  } else {
    *out = StillPlanes{};
  }
  ReleaseDecoderInstance(instance);
  return ok;
}

}  // namespace game

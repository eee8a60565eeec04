#include "game/movie_stream/named_blocks.h"

#include <algorithm>

#include "console/crt.h"
#include "game/movie/byte_spans.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kWholeData = 0x7FFFFFFF;
constexpr int32_t kNamedBlockEntry = 2;
constexpr int32_t kUnboundKind = 2;

struct Span {
  be<uint32_t> address;
  be<int32_t> length;
};

// The tag texts in guest memory (the lookup reads them there).
uint32_t TagAt(GuestStackFrame& frame, const char (&tag)[9]) {
  const uint32_t at = frame.Allocate(8);
  for (uint32_t i = 0; i < 8; ++i) Store<uint8_t>(at + i, uint8_t(tag[i]));
  return at;
}

// The entry named `tag` inside {address, length}: its data and size, or
// {0, 0}.
Span Lookup(uint32_t address, int32_t length, const char (&tag)[9]) {
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(Span));
  const uint32_t out = frame.Allocate(sizeof(Span));
  Store<uint32_t>(span, address);
  Store<int32_t>(span + 4, length);
  if (LookupNamedEntry(span, TagAt(frame, tag), TagAt(frame, kNamedStopTag), out) == 0) return {};
  return *GuestRef<Span>(out);
}

}  // namespace

// The handle's createMode is its params.kind, its createKind params'
// extraTrackMode; its decoderHook is infoObject and its NamedBlockRing
// (namedBlockRing, made by CreateNamedBlockRing = CreateExtraTrackReader
// through the sound player's CreateRingChunkBuffer = CreateRingStreamBuffer)
// extraTrackReader; BindNamedBlockRing is AttachExtraTrack, which stores it
// through StoreTrackInfoEntry = MovieSetTrackSink; NeedsNamedBlockRing is
// ExtraTrackEnabled, DecoderHookWorkSize GetInfoBufferSize, SetDecoderHookKind
// SetInfoObjectMode, ResetNamedBlockWords ResetPictureBookkeeping and
// UpdateNamedBlocks ExtraTrackStep. The ring's GetChunkBufferClass is its
// name slot.
int32_t IsCreateMode2(uint32_t handle) { return HandleAt(handle).params.kind == kUnboundKind ? 1 : 0; }

uint32_t ForwardCreateDecoderHook(uint32_t area, int32_t size) { return CreateDecoderHook(area, size); }
void ForwardDestroyDecoderHook(uint32_t instance) { DestroyDecoderHook(instance); }
uint32_t GetDecoderHook(uint32_t handle) { return HandleAt(handle).infoObject; }

int32_t UnbindNamedBlockRing(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  if (IsCreateMode2(handle) != 0 || h.extraTrackReader == 0) return 0;
  return MovieSetTrackSink(h.streamObject, kNamedBlockEntry, 0, 0) != 0 ? -1 : 0;
}

void ResetNamedBlockRing(uint32_t handle) {
  if (const uint32_t ring = HandleAt(handle).extraTrackReader; ring != 0) ResetStreamBuffer(ring);
}

void ReleaseNamedBlockRing(uint32_t handle) { ReleaseExtraTrackReader(handle); }

void ScanNamedBlockRing(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t ring = h.extraTrackReader;
  if (ring == 0) return;
  // The data is taken to start at the ring area's beginning; never more of
  // it than the area holds.
  const int32_t n = std::min(GetAvailable(ring, 1), int32_t(h.extraTrackBufferSize));
  const Span block = n > 0 ? Lookup(h.extraTrackBuffer, n, kNamedBlockTag) : Span{};
  const uint32_t copy = h.namedBlockCopy;
  h.namedBlockDone = 1;
  if (block.address != 0 && copy != 0) {
    if (block.length > h.namedBlockCopySize) {
      MovieDebugPrint("movie {:08X}: a named block of {} bytes does not fit its copy buffer of {}", handle,
                      int32_t(block.length), int32_t(h.namedBlockCopySize));
      h.namedBlockAddress = 0;
      h.namedBlockLength = 0;
      return;
    }
    console::memcpy(copy, block.address, uint32_t(int32_t(block.length)));
    h.namedBlockAddress = copy;
    h.namedBlockLength = block.length;
    GuestStackFrame frame;
    const uint32_t chunk = frame.Allocate(sizeof(DataSpan));
    TakeRegion(ring, 1, kWholeData, chunk);
    PutRegion(ring, 0, chunk);
    ResetStreamBuffer(ring);
    return;
  }
  if (block.address != 0) {
    h.namedBlockAddress = block.address;
    h.namedBlockLength = block.length;
    // The block stays in place: nothing more is written over it.
    UnbindNamedBlockRing(handle);
    return;
  }
  h.namedBlockAddress = 0;
  h.namedBlockLength = 0;
}

void PassNamedBlockToDecoderHook(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  const Span entry = h.namedBlockAddress != 0 ? Lookup(h.namedBlockAddress, h.namedBlockLength, kNamedEntryTag) : Span{};
  // A handle without a hook instance has nowhere to put it.
  if (h.infoObject == 0) return;
  AttachHookHeaderBlock(h.infoObject, entry.address, entry.length);
}

void ExtraTrackStep(uint32_t handle) {
  if (HandleAt(handle).extraTrackReader == 0) return;
  ScanNamedBlockRing(handle);
  PassNamedBlockToDecoderHook(handle);
}

}  // namespace game

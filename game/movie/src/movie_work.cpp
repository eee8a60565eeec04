// Create parameters and work size; the work-memory carver and the handle's
// buffer set-up; the video decoder's buffer configuration.
#include <algorithm>

#include "console/crt.h"
#include "game/movie/decoder_config.h"
#include "game/movie/movie_handle.h"
#include "movie_internal.h"
#include "game/movie/movie_library.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Computes how much memory one movie handle needs, then hands that memory out block by block.
// StreamSizesOf and PictureBytes64 feed both the work-size query and SetUpHandleBuffers, so a
// change to an allocation needs the same change in the totals. Once InitWorkCarver has prepared
// the handle, SetUpHandleBuffers takes blocks through AllocWorkBlock, fills the shared templates
// and decoder configuration, and creates the stream object. AllocInfoBuffers draws on the same
// work memory, and FreeAllWorkBlocks gives back what the handle's table lists.
constexpr int32_t kControlBlockBytes = 2048;
constexpr int32_t kControlBlockUnit = 64;
constexpr int32_t kStreamObjectBytes = 16384;
constexpr int32_t kReservedBytes = 1792;
constexpr int32_t kScratchBytes = 256;
constexpr int32_t kInfoBufferBytes = 8223;
constexpr int32_t kExtraTrackBytes = 131072;
constexpr int32_t kReadBufferAlign = 64;
constexpr int32_t kTrackBlockSlack = 128;
constexpr int32_t kPictureSlack = 128;
constexpr int32_t kKind2ReadHeaderBytes = 2048;
constexpr int32_t kErrorNoStream = -305;
constexpr int32_t kErrorStreamCallback = -303;

const MovieCreateParams& Params(uint32_t params) { return *GuestRef<MovieCreateParams>(params); }
MovieHandle& Handle(uint32_t handle) { return HandleAt(handle); }

// Output addresses are optional: 0 means the caller does not want that value, as when
// SetUpHandleBuffers passes zeros to GetControlBufferSizes.
void StoreIf(uint32_t out, int32_t value) {
  if (out != 0) Store<int32_t>(out, value);
}

// Divides instead of masking, so the unit need not be a power of two. For example, 360 in units of
// 32 gives 384.
int64_t RoundUp(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }

// The picture terms in 64 bits (the work size wraps them to 32).
int64_t PictureBytes64(int64_t width, int64_t height) {
  const int64_t w16 = RoundUp(width, 16);
  const int64_t h16 = RoundUp(height, 16);
  // The pitches are rounded to 128 after the width is rounded to 16, and the chroma pitch is
  // rounded separately, so it can exceed half the luma pitch. For 640x480: luma 640 * 480 =
  // 307200, chroma pitch 320 becomes 384, two planes of 384 * 240 add 184320, in total 491520
  // bytes.
  const int64_t luma_pitch = RoundUp(w16, 128);
  const int64_t chroma_pitch = RoundUp(w16 / 2, 128);
  return luma_pitch * h16 + 2 * chroma_pitch * (h16 / 2);
}

}  // namespace

// --- Create parameters and work size ------------------------------------------

int32_t ExtraTrackEnabled(uint32_t params) {
  const int32_t mode = Params(params).extraTrackMode;
  // Mode 0 counts as enabled, so parameters left at zero get the extra-track buffer.
  return mode == 0 || mode == 0x101 ? 1 : 0;
}

// Kinds other than 2 and 3 get sound buffers, including values that match no stream template.
int32_t HasSoundBuffers(int32_t kind) { return kind == 2 || kind == 3 ? 0 : 1; }

MovieStreamSizes StreamSizesOf(const MovieCreateParams& p) {
  MovieStreamSizes sizes;
  const int32_t kind = p.kind;
  // Both divisions drop the remainder, so the rate is in whole 2048-byte sectors: 8000000 bits/s
  // is 1000000 bytes/s, or 488 sectors.
  const int64_t sectors_per_second = (int64_t(p.maxBitRate) / 8) / 2048;
  // Values below 2 count as one second. At 488 sectors per second, a setting of 3 gives 3 * 488 *
  // 2048 = 2998272 bytes.
  const int64_t seconds = p.readBufferSeconds < 2 ? 1 : int64_t(p.readBufferSeconds);
  sizes.readBufferSize = int32_t(uint32_t(uint64_t(seconds * sectors_per_second * 2048)));
  sizes.spareSize = 0;
  // Half a second of data plus one sector: 488 * 1024 + 2048 = 501760 bytes. Kind 2 has no video
  // input.
  sizes.videoInputSize = kind == 2 ? 0 : int32_t(uint32_t(uint64_t(sectors_per_second * 1024 + 2048)));
  if (HasSoundBuffers(kind)) {
    sizes.audioInputSize = 24012;
    sizes.soundWorkSizeA = 24332;
    sizes.soundWorkSizeB = 33216;
  }
  return sizes;
}

void CalcStreamSizes(uint32_t params, uint32_t read_buffer_size, uint32_t spare_size, uint32_t video_input_size,
                     uint32_t audio_input_size, uint32_t sound_work_a, uint32_t sound_work_b) {
  const MovieStreamSizes sizes = StreamSizesOf(Params(params));
  StoreIf(read_buffer_size, sizes.readBufferSize);
  StoreIf(spare_size, sizes.spareSize);
  StoreIf(video_input_size, sizes.videoInputSize);
  StoreIf(audio_input_size, sizes.audioInputSize);
  StoreIf(sound_work_a, sizes.soundWorkSizeA);
  StoreIf(sound_work_b, sizes.soundWorkSizeB);
}

void GetPictureGeometry(uint32_t params, uint32_t width, uint32_t height, uint32_t chroma_width,
                        uint32_t chroma_height) {
  const MovieCreateParams& p = Params(params);
  StoreIf(width, p.width);
  StoreIf(height, p.height);
  // Here half the width is rounded to 32, not to the 128-byte pitch that PictureBytes64 uses: a
  // width of 720 gives 360, then 384.
  StoreIf(chroma_width, int32_t(RoundUp(int64_t(p.width) / 2, 32)));
  StoreIf(chroma_height, p.height / 2);
}

uint8_t MapPictureFormat(int32_t format) {
  // The unsigned cast sends negative formats to the default case, which reports them and falls
  // back to 3, the same result as for formats 0 and 3.
  switch (uint32_t(format)) {
    case 0:
      return 3;
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    default:
      MovieDebugPrint("movie: picture format {} is not one of 0 to 3", uint32_t(format));
      return 3;
  }
}

int32_t PictureBufferBytes(int32_t width, int32_t height) {
  // Keeps the low 32 bits, so a very large picture wraps here; MovieWorkSize64 works with the
  // unwrapped value.
  return int32_t(uint32_t(uint64_t(PictureBytes64(width, height))));
}

void CalcPictureSizes(uint32_t params, uint32_t reference_pictures_size, uint32_t extra_pictures_size) {
  // With external pictures registered, the handle takes no picture memory from its work area, so
  // both terms are zero.
  if (ExternalPictures()->count != 0) {
    StoreIf(reference_pictures_size, 0);
    StoreIf(extra_pictures_size, 0);
    return;
  }
  const MovieCreateParams& p = Params(params);
  // The result is dropped: the call matters for its debug message about an unknown format, as the
  // size does not depend on the format.
  MapPictureFormat(p.pictureFormat);
  const int32_t bytes = PictureBufferBytes(p.width, p.height);
  // The 256 is two times kPictureSlack, one for each block that AllocReferencePictures takes.
  StoreIf(reference_pictures_size, int32_t(uint32_t(2 * uint32_t(bytes) + 256)));
  StoreIf(extra_pictures_size,
          int32_t(uint32_t(uint32_t(int32_t(p.extraPictureBuffers)) * (uint32_t(bytes) + kPictureSlack))));
}

int32_t GetControlBufferSizes(uint32_t, uint32_t stream_object_bytes, uint32_t reserved_bytes) {
  StoreIf(stream_object_bytes, kStreamObjectBytes);
  StoreIf(reserved_bytes, kReservedBytes);
  // The sum, 16384 + 1792 = 18176, is returned even when both output addresses are 0;
  // CalcHandleBufferSizes relies on that.
  return kStreamObjectBytes + kReservedBytes;
}

int32_t GetHandleScratchSize() { return kScratchBytes; }

int32_t CalcHandleBufferSizes(uint32_t params) {
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(32);
  CalcStreamSizes(params, words, words + 4, words + 8, words + 12, words + 16, words + 20);
  CalcPictureSizes(params, words + 24, words + 28);
  // 2240 is the control block (2048), the read buffer's alignment room (64) and the track block's
  // slack (128). If one of those constants changes, this number must change too, here and in
  // MovieWorkSize64, or SetUpHandleBuffers will run out of work memory.
  uint32_t total = 2240 + uint32_t(GetHandleScratchSize()) + uint32_t(GetControlBufferSizes(params, 0, 0));
  // The two calls above fill all eight words, so the loop adds no unset value. The sum is unsigned
  // and wraps at 32 bits.
  for (uint32_t i = 0; i < 8; ++i) total += Load<uint32_t>(words + 4 * i);
  return int32_t(total);
}

int32_t CalcInfoBufferSizes(uint32_t params) {
  return kInfoBufferBytes + (ExtraTrackEnabled(params) ? kExtraTrackBytes : 0);
}

int32_t MovieCalcWorkSize(uint32_t params) {
  if (params == 0) {
    MovieDebugPrint("movie work size: no parameters");
    return 0;
  }
  return int32_t(uint32_t(CalcHandleBufferSizes(params)) + uint32_t(CalcInfoBufferSizes(params)));
}

// Adds the work size in 64 bits, so a total that MovieCalcWorkSize would wrap stays visible. The
// picture term is counted without asking ExternalPictures, so with external pictures this total is
// larger than the 32-bit one.
int64_t MovieWorkSize64(const MovieCreateParams& p) {
  const MovieStreamSizes s = StreamSizesOf(p);
  const int64_t sectors_per_second = (int64_t(p.maxBitRate) / 8) / 2048;
  const int64_t seconds = p.readBufferSeconds < 2 ? 1 : int64_t(p.readBufferSeconds);
  const int64_t read = seconds * sectors_per_second * 2048;
  const int64_t video = int32_t(p.kind) == 2 ? 0 : sectors_per_second * 1024 + 2048;
  const int64_t bytes = PictureBytes64(p.width, p.height);
  const int64_t pictures = 2 * bytes + 256 + int64_t(p.extraPictureBuffers) * (bytes + kPictureSlack);
  const int32_t extra = p.extraTrackMode == 0 || p.extraTrackMode == 0x101 ? kExtraTrackBytes : 0;
  return 2240 + kScratchBytes + kStreamObjectBytes + kReservedBytes + read + video + pictures + s.audioInputSize +
         s.soundWorkSizeA + s.soundWorkSizeB + kInfoBufferBytes + extra;
}

// --- Work-memory carver ---------------------------------------------------------

void InitWorkCarver(uint32_t handle, uint32_t params) {
  MovieHandle& h = Handle(handle);
  // A work address of 0 is a valid setting: AllocWorkBlock then asks the user's allocation hook
  // instead of carving.
  h.workArea = Params(params).workMemory;
  h.workCursor = Params(params).workMemory;
  h.workCapacity = uint32_t(int32_t(Params(params).workMemorySize));
  h.workUsed = 0;
  h.allocCount = 0;
  for (auto& entry : h.allocTable) entry = 0;
}

// Hands out consecutive pieces and adds no alignment, which is why callers ask for slack and round
// the address themselves. A request that does not fit returns 0 and moves nothing, so a smaller
// one may still succeed.
uint32_t CarveWorkBlock(uint32_t handle, int32_t size) {
  MovieHandle& h = Handle(handle);
  // Added in 64 bits so that a huge size cannot wrap round and pass the capacity test.
  const uint64_t used = uint64_t(uint32_t(h.workUsed)) + uint32_t(size);
  if (used > uint32_t(h.workCapacity)) return 0;
  h.workUsed = uint32_t(used);
  const uint32_t address = h.workCursor;
  h.workCursor = address + uint32_t(size);
  return address;
}

uint32_t UserAllocBlock(int32_t size) {
  const MovieLibContext& c = *MovieContext();
  if (c.allocHook == 0) return 0;
  return CallGuest<uint32_t>(uint32_t(c.allocHook), uint32_t(c.memoryHookArg), size);
}

void UserFreeBlock(uint32_t address) {
  const MovieLibContext& c = *MovieContext();
  if (c.freeHook != 0) CallGuest<void>(uint32_t(c.freeHook), uint32_t(c.memoryHookArg), address);
}

uint32_t AllocWorkBlock(uint32_t handle, int32_t size) {
  MovieHandle& h = Handle(handle);
  if (h.allocCount >= int32_t(kMovieAllocTableSize)) {
    MovieDebugPrint("movie work memory: more than 32 blocks");
    return 0;
  }
  // A size sum that has wrapped past the signed range arrives here as negative and is refused; as
  // unsigned it would be a request of over 2 GB.
  if (size < 0) return 0;
  const uint32_t address = h.workArea != 0 ? CarveWorkBlock(handle, size) : UserAllocBlock(size);
  if (address == 0) return 0;
  // The count doubles as the index of the next table entry, so it is raised only after a block was
  // obtained.
  h.allocTable[uint32_t(int32_t(h.allocCount))] = address;
  IncAllocCount(handle);
  return address;
}

void FreeWorkBlock(uint32_t handle, uint32_t address) {
  // Carved blocks are not returned one by one: the cursor and the used total stay where they are,
  // and just the count falls.
  if (Handle(handle).workArea == 0) UserFreeBlock(address);
  DecAllocCount(handle);
}

void FreeAllWorkBlocks(uint32_t handle) {
  MovieHandle& h = Handle(handle);
  // Runs from the last entry to the first and clears what it frees, so a second call finds an
  // empty table and does nothing.
  for (int32_t i = int32_t(kMovieAllocTableSize) - 1; i >= 0; --i) {
    if (const uint32_t block = h.allocTable[i]; block != 0) {
      FreeWorkBlock(handle, block);
      h.allocTable[i] = 0;
    }
  }
}

void IncAllocCount(uint32_t handle) { Handle(handle).allocCount += 1; }
void DecAllocCount(uint32_t handle) { Handle(handle).allocCount -= 1; }
int32_t GetAllocCount(uint32_t handle) { return Handle(handle).allocCount; }

// Writes two addresses at out and returns 0 only if both are nonzero. If one allocation fails, the
// other block stays in the handle's table, and SetUpHandleBuffers releases it through
// FreeAllWorkBlocks.
int32_t AllocReferencePictures(uint32_t handle, uint32_t params, uint32_t out) {
  const int32_t bytes = PictureBufferBytes(Params(params).width, Params(params).height);
  const MovieExternalPictures& external = *ExternalPictures();
  if (external.count == 0) {
    Store<uint32_t>(out, AllocWorkBlock(handle, bytes + kPictureSlack));
    // The slack lets MovieSetDecoderBuffers round the address up to 128 and still leave a full
    // picture behind it.
    Store<uint32_t>(out + 4, AllocWorkBlock(handle, bytes + kPictureSlack));
  } else if (external.count < 2 || external.bufferSize < bytes + kPictureSlack) {
    Store<uint32_t>(out, 0);
    Store<uint32_t>(out + 4, 0);
    return -1;
  } else {
    Store<uint32_t>(out, external.buffers[0]);
    Store<uint32_t>(out + 4, external.buffers[1]);
  }
  return Load<uint32_t>(out) != 0 && Load<uint32_t>(out + 4) != 0 ? 0 : -1;
}

int32_t AllocExtraPictures(uint32_t handle, uint32_t params, uint32_t out) {
  const MovieCreateParams& p = Params(params);
  MapPictureFormat(p.pictureFormat);
  const int32_t n = p.extraPictureBuffers;
  const int32_t bytes = PictureBufferBytes(p.width, p.height);
  const MovieExternalPictures& external = *ExternalPictures();
  int32_t result = 0;
  if (external.count == 0) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t block = AllocWorkBlock(handle, bytes + kPictureSlack);
      Store<uint32_t>(out + 4 * uint32_t(i), block);
      if (block == 0) result = -1;
    }
    return result;
  }
  // External buffers 0 and 1 are the reference pictures, so the extras start at index 2: three
  // extras need at least five buffers.
  if (external.count < n + 2 || external.bufferSize < bytes + kPictureSlack) return -1;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t block = external.buffers[uint32_t(i + 2)];
    Store<uint32_t>(out + 4 * uint32_t(i), block);
    if (block == 0) result = -1;
  }
  return result;
}

void SetControlBlock(uint32_t handle, uint32_t buffer, int32_t size, int32_t unit) {
  MovieHandle& h = Handle(handle);
  h.controlBlock[0] = buffer;
  h.controlBlock[1] = uint32_t(size);
  h.controlBlock[2] = uint32_t(unit);
  // The pointer refers to the three words inside the handle itself, so it holds only while the
  // handle stays at its address.
  h.controlBlockPtr = rex::HostToGuest(h.controlBlock);
}

void SetSoundConfig(uint32_t config) {
  MovieSoundConfig& sound = *SoundConfig();
  for (uint32_t i = 0; i < 7; ++i) {
    const int32_t word = Load<int32_t>(config + 4 * i);
    // Words 2 and 6 are the addresses of the two sound work blocks and are rounded up to a
    // multiple of 32; the other words are copied unchanged.
    sound.words[i] = i == 2 || i == 6 ? int32_t(RoundUp(word, 32)) : word;
  }
}

// Returns the new stream object, or 0 on failure. The size record, templates, decoder
// configuration and sound configuration are reached without a handle, so each set-up overwrites
// what the previous one left there.
uint32_t SetUpHandleBuffers(uint32_t handle, uint32_t params) {
  const MovieCreateParams& p = Params(params);
  MovieWorkSizes& sizes = *WorkSizes();
  const MovieStreamSizes stream = StreamSizesOf(p);
  sizes.readBufferSize = stream.readBufferSize;
  sizes.spareSize = stream.spareSize;
  sizes.videoInputSize = stream.videoInputSize;
  sizes.audioInputSize = stream.audioInputSize;
  sizes.soundWorkSizeA = stream.soundWorkSizeA;
  sizes.soundWorkSizeB = stream.soundWorkSizeB;
  CalcPictureSizes(params, rex::HostToGuest(&sizes.referencePicturesSize), rex::HostToGuest(&sizes.extraPicturesSize));
  GetControlBufferSizes(params, 0, 0);

  GuestStackFrame frame;
  const uint32_t references = frame.Allocate(8);
  const uint32_t extras = frame.Allocate(4 * 16);
  const uint32_t create = frame.Allocate(sizeof(MovieStreamCreateRecord));
  // Blocks are requested first and checked together afterwards; a failure midway is harmless
  // because the table lists what was obtained. With sound, no external pictures and n extras this
  // takes 10 + n of the 32 entries, and AllocInfoBuffers adds up to two.
  const uint32_t track_block =
      AllocWorkBlock(handle, stream.spareSize + stream.videoInputSize + stream.audioInputSize + kTrackBlockSlack);
  const uint32_t read_block = AllocWorkBlock(handle, stream.readBufferSize + kReadBufferAlign);
  const int32_t references_ok = AllocReferencePictures(handle, params, references);
  const int32_t extras_ok = AllocExtraPictures(handle, params, extras);
  const bool sound = HasSoundBuffers(p.kind) != 0;
  const uint32_t sound_a = sound ? AllocWorkBlock(handle, stream.soundWorkSizeA) : 0;
  const uint32_t sound_b = sound ? AllocWorkBlock(handle, stream.soundWorkSizeB) : 0;
  const uint32_t control = AllocWorkBlock(handle, kControlBlockBytes);
  const uint32_t stream_block = AllocWorkBlock(handle, kStreamObjectBytes);
  const uint32_t reserved = AllocWorkBlock(handle, kReservedBytes);
  const uint32_t scratch = AllocWorkBlock(handle, kScratchBytes);
  if (track_block == 0 || read_block == 0 || control == 0 || stream_block == 0 || reserved == 0 || scratch == 0 ||
      references_ok != 0 || extras_ok != 0) {
    MovieDebugPrint("movie: the handle's buffers do not fit its work memory");
    FreeAllWorkBlocks(handle);
    return 0;
  }
  if (sound && (sound_a == 0 || sound_b == 0)) {
    MovieDebugPrint("movie: the handle's sound buffers do not fit its work memory");
    FreeAllWorkBlocks(handle);
    return 0;
  }
  // Rounds up to 64, for example 0x1010 to 0x1040. The block was requested 64 bytes larger, so the
  // full read buffer still fits behind the new start.
  const uint32_t read_buffer = (read_block + kReadBufferAlign - 1) & ~uint32_t(kReadBufferAlign - 1);
  sizes.alignedReadBuffer = read_buffer;

  MovieStreamTemplates& templates = *StreamTemplates();
  GuestStackFrame geometry_frame;
  const uint32_t geometry = geometry_frame.Allocate(16);
  GetPictureGeometry(params, geometry, geometry + 4, geometry + 8, geometry + 12);
  const int32_t width = Load<int32_t>(geometry), height = Load<int32_t>(geometry + 4);
  // MovieSetDecoderBuffers copies these words by position, so their order must match the decoder's
  // word indices. The picture size goes in twice, at words 2 and 3 and at 5 and 6, and the
  // extra-picture count is word 7.
  const int32_t frame_words[9] = {Load<int32_t>(geometry + 8), Load<int32_t>(geometry + 12), width, height, 0,
                                  width, height, p.extraPictureBuffers, 0};
  for (uint32_t i = 0; i < 9; ++i) templates.frameConfig[i] = frame_words[i];
  templates.soundConfig[2] = int32_t(sound_a);
  templates.soundConfig[6] = int32_t(sound_b);

  const MovieStreamCreateRecord* source = nullptr;
  int32_t read_header = templates.readHeaderBytesDefault;
  switch (int32_t(p.kind)) {
    case 1:
      source = &templates.templateKind1;
      break;
    case 2:
      source = &templates.templateKind2;
      read_header = kKind2ReadHeaderBytes;
      break;
    case 3:
      source = &templates.templateKind3;
      break;
    default:
      break;
  }
  MovieStreamCreateRecord& record = *GuestRef<MovieStreamCreateRecord>(create);
  // The template is copied into a local record and the per-handle words are written over the copy,
  // so the template stays reusable. An unknown kind starts from zeros.
  for (uint32_t i = 0; i < 17; ++i) record.words[i] = source != nullptr ? int32_t(source->words[i]) : 0;
  MovieHandle& h = Handle(handle);
  h.readBuffer = read_buffer;
  h.readHeaderBytes = read_header;
  // The header area lies at the start of the read buffer and is taken off its usable size: for
  // kind 2, 999424 bytes leave 997376.
  h.readBufferBytes = stream.readBufferSize - read_header;
  record.words[kCreateTrackBlock] = int32_t(track_block);
  record.words[kCreateSpareSize] = stream.spareSize;
  record.words[kCreateVideoInputSize] = stream.videoInputSize;
  record.words[kCreateAudioInputSize] = stream.audioInputSize;
  record.words[kCreateReadHeaderSize] = read_header;
  record.words[kCreateExtraPictures] = p.extraPictureBuffers;
  record.words[kCreateWidth] = width;
  record.words[kCreateHeight] = height;
  record.words[kCreatePictureFormat] = MapPictureFormat(p.pictureFormat);
  record.words[kCreateStreamBlock] = int32_t(stream_block);
  record.words[kCreateStreamBlockSize] = kStreamObjectBytes;

  MovieSetDecoderBuffers(rex::HostToGuest(templates.frameConfig), references, extras);
  if (int32_t(p.kind) == 1) {
    SetSoundConfig(rex::HostToGuest(templates.soundConfig));
  } else {
    // No sound buffers: no earlier handle's buffers are taken for its sound.
    SoundConfig()->words[2] = 0;
    SoundConfig()->words[6] = 0;
  }
  const uint32_t stream_object = CreateStreamHandle(create, 0);
  if (stream_object == 0) {
    SetMovieLibError(kErrorNoStream);
    MovieDebugPrint("movie: the stream object could not be created");
    return 0;
  }
  if (SetMovieErrorCallback(stream_object, rex::HostRoutineAddress<&MovieLibErrorCallback>(), handle) != 0) {
    SetMovieLibError(kErrorStreamCallback);
    MovieDebugPrint("movie: the stream object took no error callback");
    return 0;
  }
  h.scratchBuffer = scratch;
  h.scratchSize = kScratchBytes;
  SetControlBlock(handle, control, kControlBlockBytes, kControlBlockUnit);
  h.frameAccessMode = 0;
  h.supplyEnded = 0;
  return stream_object;
}

// On failure this frees the handle's whole table, including the blocks SetUpHandleBuffers took, so
// after -1 the caller must not use any of the handle's work buffers.
int32_t AllocInfoBuffers(uint32_t handle) {
  MovieHandle& h = Handle(handle);
  const uint32_t info = AllocWorkBlock(handle, GetInfoBufferSize(h.params.width, h.params.height));
  if (info == 0) {
    MovieDebugPrint("movie: the information buffer does not fit the work memory");
    FreeAllWorkBlocks(handle);
    return -1;
  }
  h.infoBuffer = info;
  h.infoBufferSize = kInfoBufferBytes;
  if (ExtraTrackEnabled(rex::HostToGuest(&h.params)) == 0) {
    h.extraTrackBuffer = 0;
    h.extraTrackBufferSize = 0;
    return 0;
  }
  const uint32_t extra = AllocWorkBlock(handle, kExtraTrackBytes);
  if (extra == 0) {
    MovieDebugPrint("movie: the extra-track buffer does not fit the work memory");
    FreeAllWorkBlocks(handle);
    return -1;
  }
  h.extraTrackBuffer = extra;
  h.extraTrackBufferSize = kExtraTrackBytes;
  return 0;
}

// --- The video decoder's buffer configuration ---------------------------------

void MovieSetDecoderBuffers(uint32_t words, uint32_t buffers, uint32_t frames) {
  DecoderConfig& config = *DecoderConfiguration();
  for (uint32_t i = 0; i < 9; ++i) config.words[i] = Load<int32_t>(words + 4 * i);
  // Zero bases select separate buffer addresses instead of one contiguous area; FrameMemoryLayout
  // and CheckDecoderConfig both test for this. They are cleared after the copy, which would
  // otherwise overwrite them.
  config.words[kDecoderDisplayBase] = 0;
  config.words[kDecoderFrameBase] = 0;
  for (uint32_t i = 0; i < 2; ++i) config.displayBuffers[i] = uint32_t(RoundUp(Load<uint32_t>(buffers + 4 * i), 128));
  const int32_t count = config.words[kDecoderFrameCount];
  for (int32_t i = 0; i < int32_t(kDecoderFrameSlots); ++i) {
    // Slots past the count are cleared so that no earlier movie's address remains. A missing
    // buffer stays 0 after rounding, which lets CheckDecoderConfig detect it.
    config.frames[i] = i < count ? uint32_t(RoundUp(Load<uint32_t>(frames + 4 * uint32_t(i)), 128)) : 0;
  }
}

// Accepts two forms: both base addresses set, or both display buffers and each counted frame set.
// The frame count must lie in range in either case, so a count of 0 fails even with bases.
int32_t CheckDecoderConfig() {
  const DecoderConfig& config = *DecoderConfiguration();
  const int32_t count = config.words[kDecoderFrameCount];
  if (count < 1 || count > int32_t(kDecoderFrameSlots)) return -1;
  if (config.words[kDecoderDisplayBase] != 0 && config.words[kDecoderFrameBase] != 0) return 0;
  if (config.displayBuffers[0] == 0 || config.displayBuffers[1] == 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (config.frames[i] == 0) return -1;
  }
  return 0;
}

}  // namespace game

// The video decoder library: the work area and its pool of instances, the
// kernel and clip tables, the decoder's own table set-up, the instance
// operations and the error records.
#include <cassert>

#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/block_drivers.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/mpeg_video/instance_setup.h"
#include "game/mpeg_video/kernels.h"
#include "game/mpeg_video/missing_macroblocks.h"
#include "game/mpeg_video/reconstruction.h"
#include "game/mpeg_video/slices.h"

namespace game {

namespace {

// Sets up and runs the video decoder library out of guest memory. InitVideoDecoderLibrary carves a
// caller's work area into an instance pool, a shared block and a context, then fills the kernel,
// code and clip tables that new instances bind to. An instance's state word drives its life: 1
// marks it free, 2 active, and CheckDecoder gates many of the entry points on it. Default
// parameters and the library-wide error record live outside the instances, and a zero instance
// address selects them. The image data must be written before the library is initialised, and the
// library initialised before an instance is created.
GuestRef<DecoderLibraryState> Library() { return GuestRef<DecoderLibraryState>(kDecoderLibraryState); }

void ClearWords(uint32_t address, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Store<uint32_t>(address + 4 * i, 0);
}

// The count is in 32-bit words, not bytes: 16 copies 64 bytes.
void CopyGuestWords(uint32_t destination, uint32_t source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Store<uint32_t>(destination + 4 * i, Load<uint32_t>(source + 4 * i));
}

uint32_t InstanceAt(int32_t i) { return Library()->instances + kDecoderInstanceSize * uint32_t(i); }

// The kernel table's groups: their first entry.
constexpr uint32_t kGroupIntraOutput = 0, kGroupForward = 20, kGroupBackward = 30, kGroupSkipped = 40,
                   kGroupBidirectional = 50;

}  // namespace

// ---- Library set-up ----

void LayoutDecoderWorkArea(int32_t count, uint32_t work) {
  // Rounds up to a 128-byte boundary, so work = 1000 gives base = 1024. Up to 127 bytes at the
  // front of the caller's area are lost to this.
  const uint32_t base = (work + 127) & ~127u;
  // A negative count lays out no instances. It is still stored unchanged below, where the signed
  // loops over the pool then run zero times.
  const uint32_t n = count > 0 ? uint32_t(count) : 0;
  // Counts words, so this clears 8192 bytes per instance plus 8192 more; a count of 2 clears 24576
  // bytes. Instance states become 0, which is neither free nor active.
  ClearWords(base, (n + 1) * 2048);  // FillWords with 0
  auto library = Library();
  // The defaults fill the first 64 bytes of the library state, the same words InitDecoderInstance
  // later copies into each new instance.
  CopyGuestWords(kDecoderLibraryState, DefaultDecoderParameters, 16);  // MovieMemCopy, 64 bytes
  library->sharedBlock = base + n * kDecoderInstanceSize;
  library->decoderContext = library->sharedBlock + kDecoderSharedBlockSize;
  library->instanceCount = count;
  library->instances = base;
}

// The one kernel table (the decoder's five picture routine tables): group 1
// BlockKernel = ReconstructIntraMacroblock, group 2 ForwardKernel =
// ReconstructForwardMacroblock, group 3 BackwardKernel =
// ReconstructBackwardMacroblock, group 4 RemainderKernelAnchor =
// CopySkippedMacroblocks and RemainderKernelB = RepeatSkippedMacroblocks,
// group 5 BidirectionalKernel = ReconstructBidirectionalMacroblock. Only
// frame pictures (the first half of each group) have routines.
void InitDecoderKernelTable() {
  auto library = Library();
  // Entries not assigned below stay 0, meaning no routine for that combination.
  for (auto& entry : library->kernelTable) entry = 0;
  const uint32_t intra = rex::HostRoutineAddress<&ReconstructIntraMacroblock>();
  for (uint32_t t : {1u, 2u, 3u, 4u, 11u, 12u, 13u, 14u}) library->kernelTable[kGroupIntraOutput + t] = intra;
  const uint32_t forward = rex::HostRoutineAddress<&ReconstructForwardMacroblock>();
  // Offsets inside a group line up with the pictureCodingType values: forward prediction is filled
  // for 2 (P) and 3 (B), while backward and bidirectional prediction are filled for 3 alone.
  library->kernelTable[kGroupForward + 2] = forward;
  library->kernelTable[kGroupForward + 3] = forward;
  library->kernelTable[kGroupBackward + 3] = rex::HostRoutineAddress<&ReconstructBackwardMacroblock>();
  const uint32_t copy = rex::HostRoutineAddress<&CopySkippedMacroblocks>();
  library->kernelTable[kGroupSkipped + 1] = copy;
  library->kernelTable[kGroupSkipped + 2] = copy;
  library->kernelTable[kGroupSkipped + 3] = rex::HostRoutineAddress<&RepeatSkippedMacroblocks>();
  library->kernelTable[kGroupBidirectional + 3] = rex::HostRoutineAddress<&ReconstructBidirectionalMacroblock>();
}

// Builds a saturating lookup of 1024 bytes: 384 zeros, the ramp 0 to 255, then 255 to the end. The
// published pointer is moved on by 384 so that a signed sample indexes it directly, valid from
// -384 to 639. For example, -20 reads entry 364 and gives 0, 100 reads entry 484 and gives 100,
// and 300 reads entry 684 and gives 255.
void BuildClipTable() {
  for (uint32_t i = 0; i < 1024; ++i) {
    const uint8_t v = i < 384 ? 0 : i < 640 ? uint8_t(i - 384) : 255;
    Store<uint8_t>(kStaticClipTable + i, v);
  }
  Store<uint32_t>(kClipPointerWord, kStaticClipTable + 384);
}

void InstallClipTable(uint32_t destination) {
  BuildClipTable();
  // With no destination, the pointer word keeps addressing the static table that BuildClipTable
  // has just published.
  if (destination == 0) return;
  CopyGuestWords(destination, kStaticClipTable, 256);
  // Instances copy this pointer word when they are initialised, so it has to be final before the
  // first one is created.
  Store<uint32_t>(kClipPointerWord, destination + 384);
}

void MarkAllDecoderInstancesFree() {
  const int32_t count = Library()->instanceCount;
  for (int32_t i = 0; i < count; ++i) GuestRef<DecoderInstance>(InstanceAt(i))->state = 1;
}

int32_t InitVideoDecoderLibrary(int32_t count, uint32_t work) {
  // Must come first: it clears the work area and sets the context address that the table set-up
  // below writes through.
  LayoutDecoderWorkArea(count, work);
  // Clears the whole library error record, including its callback, so a callback registered before
  // this call is dropped.
  ClearDecoderLibraryError();
  InitDecoderKernelTable();
  const uint32_t context = Library()->decoderContext;
  // The decoder's set-up: its code tables (thirteen relocated into the
  // context), the scan, weight and long-code tables (DecoderSetupPair), the
  // prediction fetch kernels (DecoderSetupStep) and its globals
  // (SetDecoderGlobal).
  InitDecoderFunctions(context + kWorkRelocation);
  InitDecoderWorkTables(context);
  InitPredFetchKernelTable();
  SetDecoderGlobal(context);
  InstallClipTable(context + kClipTableContextOffset);
  // Comes after the table set-up because state 1 is what lets FindFreeDecoderInstance hand an
  // instance out.
  MarkAllDecoderInstancesFree();
  return 0;
}

void FinalizeVideoDecoderLibrary() {}

// ---- Instances ----

int32_t CheckDecoder(uint32_t instance) {
  if (instance == 0) return -1;
  // A released instance has state 1 and is rejected here just like a null address.
  return GuestRef<DecoderInstance>(instance)->state == 2 ? 0 : -1;
}

// Returns the first free instance without claiming it: the state stays 1 until InitDecoderInstance
// finishes. Returns 0 when the pool is exhausted or empty.
uint32_t FindFreeDecoderInstance() {
  const int32_t count = Library()->instanceCount;
  for (int32_t i = 0; i < count; ++i) {
    if (GuestRef<DecoderInstance>(InstanceAt(i))->state == 1) return InstanceAt(i);
  }
  return 0;
}

void InitVideoStreamInfoDefaults(uint32_t info) {
  GuestRef<VideoStreamInfo> v(info);
  // Zeroes width through vbvBufferSize. It has to precede the reserved56 writes, since those words
  // lie inside this range.
  for (uint32_t i = 0; i < 80; i += 4) Store<uint32_t>(info + i, 0);
  v->reserved56[0] = 3;
  v->reserved56[1] = 1;
  v->reserved56[2] = 1;
  v->reserved56[3] = 1;
  v->reserved80[0] = -1;
  v->reserved80[1] = -1;
  constexpr uint8_t bytes[17] = {0, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF};
  // Covers bytes 84 to 100, so bytes[5] sets aspectRatio to 1 and bytes[6] sets constrained to 0.
  for (uint32_t i = 0; i < 17; ++i) Store<uint8_t>(info + 84 + i, bytes[i]);
  v->pictureKey = 0;
}

// InitDecoderLimits: the reconstruction record's transform slots
// (InitReconstructParams), then the three work-area words.
void InitReconstructionRecord(uint32_t instance) {
  InitReconstructParams(instance + 120);
  BindDecoderWorkAreas(instance);
}

// Prepares a free instance for a new stream. This routine makes no bulk clear of the record, so a
// field that must not carry over from an earlier stream needs its own reset here.
void InitDecoderInstance(uint32_t instance) {
  GuestRef<DecoderInstance> d(instance);
  // The tables, the clip pointer, then the buffer pointers
  // (SetDecoderBufferPointers).
  BindDecoderTables(instance, instance);
  d->clipPointer = Load<uint32_t>(kClipPointerWord);
  BindMacroblockBuffers(instance);
  d->reserved396 = 0;
  // Takes a snapshot of the current default parameters; the instance's own copy can then be
  // changed separately.
  CopyGuestWords(instance + 400, kDecoderLibraryState, 16);
  // The largest interval serves as the hook's off value, matching SetMacroblockHook without a
  // callback.
  d->hookInterval = 0x7FFFFFFF;
  d->hookCallback = 0;
  d->hookArgument = 0;
  // The five words span the whole error record at 604 to 623, so the previous user's error
  // callback goes too.
  ClearWords(instance + 604, 5);  // ClearErrorRecord
  DecoderBindBuffers(instance);
  InitReconstructionRecord(instance);
  InitVideoStreamInfoDefaults(instance + 476);
  d->word5376 = 0;
  d->word5380 = 0;
  d->videoStandard = 0;
  d->tagFormat = 0;
  d->tagValueB = 0;
  d->tagValueC = 0;
  d->alternateBlockSyntax = 0;
  // Depends on hookInterval having been set above.
  d->hookCountdown = int32_t(d->hookInterval);
  for (int32_t level = 0; level < 4; ++level) SetUserDataSink(instance, level, 0, 0, 0);
  SetPictureUserDataBuffer(instance, 0, 0);
  d->picturesDecoded = 0;
  d->abortRequest = 0;
  d->word5424 = 0;
  // With a read end of 0, VideoBitReader finds every word at or past the end and does not take its
  // full-word load path.
  d->readEnd = 0;
  d->firstWidth = 0;
  d->firstHeight = 0;
  d->passOver = 0;
  // Set last, so CheckDecoder accepts the instance only once its set-up is complete.
  d->state = 2;
}

// Returns 0 when no instance is free, and records no error for that case.
uint32_t CreateDecoderInstance() {
  const uint32_t instance = FindFreeDecoderInstance();
  if (instance != 0) InitDecoderInstance(instance);
  return instance;
}

int32_t ReleaseDecoderInstance(uint32_t instance) {
  // Releasing twice fails here, because the first release already moved the state from 2 to 1. The
  // error goes to the library record, as the instance is not active.
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrRelease);
  GuestRef<DecoderInstance>(instance)->state = 1;
  return 0;
}

void SetParameterOnActiveInstances(int32_t index, int32_t value) {
  const int32_t count = Library()->instanceCount;
  for (int32_t i = 0; i < count; ++i) {
    GuestRef<DecoderInstance> d(InstanceAt(i));
    // Free instances are skipped because they take the defaults when created. The mask wraps the
    // index into 0 to 15, so 17 addresses parameter 1.
    if (d->state == 2) d->parameters[index & 15] = value;
  }
}

int32_t SetDecoderParameter(uint32_t instance, int32_t index, int32_t value) {
  // A null instance means library-wide: the value overwrites that parameter in every active
  // instance and becomes the default for later ones.
  if (instance == 0) {
    SetParameterOnActiveInstances(index, value);
    Library()->defaultParameters[index & 15] = value;
    return 0;
  }
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrSetParameter);
  GuestRef<DecoderInstance>(instance)->parameters[index & 15] = value;
  return 0;
}

int32_t GetDecoderParameter(uint32_t instance, int32_t index, uint32_t value_out) {
  // A null instance reads the default, which can differ from what an active instance holds after
  // its own SetDecoderParameter call.
  if (instance == 0) {
    Store<int32_t>(value_out, Library()->defaultParameters[index & 15]);
    return 0;
  }
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrGetParameter);
  Store<int32_t>(value_out, GuestRef<DecoderInstance>(instance)->parameters[index & 15]);
  return 0;
}

// Leaves hookCountdown untouched, so a count already under way keeps its value when the interval
// changes.
void SetMacroblockHook(uint32_t instance, int32_t interval, uint32_t callback, uint32_t argument) {
  GuestRef<DecoderInstance> d(instance);
  // A finite interval without a callback would call address 0: keep the
  // hook off instead.
  d->hookInterval = callback == 0 ? 0x7FFFFFFF : interval;
  d->hookCallback = callback;
  d->hookArgument = argument;
}

void SetUserDataSink(uint32_t instance, int32_t level, uint32_t sink, uint32_t callback, uint32_t argument) {
  // Sinks are indexed by header level: 1 sequence, 2 GOP, 3 picture. The mask wraps other values,
  // so 5 lands on 1.
  auto& s = GuestRef<DecoderInstance>(instance)->userDataSinks[level & 3];
  s.sink = sink;
  s.callback = callback;
  s.argument = argument;
}

void SetPictureUserDataBuffer(uint32_t instance, uint32_t buffer, int32_t capacity) {
  GuestRef<DecoderInstance> d(instance);
  d->pictureUserData[0] = buffer;
  d->pictureUserData[1] = uint32_t(capacity);
  // Resets the count of bytes copied, so GetPictureUserData reports length 0 for a freshly set
  // buffer.
  d->pictureUserData[2] = 0;
}

void GetPictureUserData(uint32_t instance, uint32_t buffer_out, uint32_t length_out) {
  GuestRef<DecoderInstance> d(instance);
  // Either output address may be 0 when the caller does not want that value.
  if (buffer_out != 0) Store<uint32_t>(buffer_out, d->pictureUserData[0]);
  if (length_out != 0) Store<uint32_t>(length_out, d->pictureUserData[2]);
}

// ---- Errors ----

void SetErrorRecordCode(uint32_t record, int32_t code) {
  GuestRef<MovieErrorRecord> r(record);
  // Despite its name the field holds the latest code, as each call overwrites it. It is stored
  // before the callback runs, and code 0 resets it without a callback.
  r->firstError = code;
  if (code != 0 && r->errorCallback != 0) CallGuest<void>(r->errorCallback, uint32_t(r->errorCallbackArg), uint32_t(code));
}

// Hands the code back so that callers can record an error and return it in one statement.
int32_t ReportDecoderError(uint32_t instance, int32_t code) {
  SetErrorRecordCode(instance != 0 ? instance + 604 : kDecoderLibraryErrorRecord, code);
  return code;
}

void ClearDecoderLibraryError() { ClearWords(kDecoderLibraryErrorRecord, 5); }

int32_t SetDecoderErrorCallback(uint32_t instance, uint32_t callback, uint32_t argument) {
  uint32_t record = kDecoderLibraryErrorRecord;
  if (instance != 0) {
    // A rejected instance is reported through the library record, so the library's own callback
    // hears of it, not the one being registered.
    if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrSetCallback);
    record = instance + 604;
  }
  GuestRef<MovieErrorRecord> r(record);
  r->errorCallback = callback;
  r->errorCallbackArg = argument;
  return 0;
}

// ---- Getters ----

int32_t GetVideoStreamInfo(uint32_t instance, uint32_t out) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrStreamInfo);
  // Copies 32 words, so the caller's buffer must hold 128 bytes. It is left untouched when the
  // check fails.
  CopyGuestWords(out, instance + 476, 32);
  return 0;
}

int32_t GetVideoBitRate(uint32_t instance, uint32_t out) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrBitRate);
  // This is the coded header value, in units of 400 bit/s, not bits per second.
  Store<int32_t>(out, GuestRef<DecoderInstance>(instance)->bitRateValue);
  return 0;
}

int32_t GetVideoVbvInfo(uint32_t instance, uint32_t buffer_bytes_out, uint32_t delay_out, uint32_t fill_out) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrVbvInfo);
  GuestRef<DecoderInstance> d(instance);
  const int32_t rate = d->bitRateValue, delay = d->vbvDelay;
  // The coded size counts units of 16 Kbit, which is 2048 bytes: a value of 20 gives 40960.
  Store<int32_t>(buffer_bytes_out, int32_t(uint32_t(int32_t(d->vbvBufferSizeValue)) * 2048u));
  Store<int32_t>(delay_out, delay);
  // The signed 32-bit product, wrapping as the console's multiply does.
  const int32_t product = int32_t(uint32_t(delay) * uint32_t(rate));
  // Delay is in 90 kHz ticks and rate in 400 bit/s units, so bytes = delay / 90000 * rate * 400 /
  // 8, which reduces to the division by 1800. A delay of 9000 at rate 2880 gives 14400 bytes. Rate
  // 0x3FFFF marks variable bit rate, where no fill can be derived, hence -1.
  Store<int32_t>(fill_out, rate == 0x3FFFF ? -1 : product / 1800);
  return 0;
}

int32_t GetGopFlags(uint32_t instance, uint32_t closed_out, uint32_t broken_out) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrGopFlags);
  GuestRef<DecoderInstance> d(instance);
  Store<int32_t>(closed_out, d->closedGop);
  Store<int32_t>(broken_out, d->brokenLink);
  return 0;
}

int32_t AbortVideoDecode(uint32_t instance) {
  if (CheckDecoder(instance) != 0) return ReportDecoderError(0, kErrAbort);
  // Only raises a request flag and returns at once; InitDecoderInstance lowers it again for a new
  // stream.
  GuestRef<DecoderInstance>(instance)->abortRequest = 1;
  return 0;
}

// ---- Image data ----

void WriteVideoDecoderImageData() {
  // LayoutDecoderWorkArea copies these defaults, so they must be written before it runs. Parameter
  // 6 is the one that starts non-zero.
  for (uint32_t i = 0; i < 16; ++i) Store<int32_t>(DefaultDecoderParameters + 4 * i, i == 6 ? 3 : 0);
  for (uint32_t i = 0; i < 8; ++i) {
    // Pads the tag text with zeros to a fixed 8 bytes.
    Store<uint8_t>(kDcPrecisionTagText + i, i < sizeof(kDcPrecisionTag) ? uint8_t(kDcPrecisionTag[i]) : 0);
    Store<uint8_t>(kFormatTagText + i, i < sizeof(kFormatTag) ? uint8_t(kFormatTag[i]) : 0);
  }
}

void WriteVideoDecoderRoutineTables() {
  // The table is indexed by picture coding type times 4, so a B picture (type 3) finds its routine
  // at +12. Type 0 is not a valid coding type and gets no routine.
  Store<uint32_t>(PictureTypeRoutineTable + 0, 0);
  Store<uint32_t>(PictureTypeRoutineTable + 4, rex::HostRoutineAddress<&DecodeIntraSlice>());
  Store<uint32_t>(PictureTypeRoutineTable + 8, rex::HostRoutineAddress<&DecodePredictedSlice>());
  Store<uint32_t>(PictureTypeRoutineTable + 12, rex::HostRoutineAddress<&DecodeBidirectionalSlice>());
  Store<uint32_t>(PictureTypeRoutineTable + 16, rex::HostRoutineAddress<&DecodeDPictureSlice>());
}

}  // namespace game

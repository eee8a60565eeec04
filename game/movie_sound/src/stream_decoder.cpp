// The stream decoders: their pool, the header step, the decode step (feeding,
// output room, completion) and the setters and getters.
#include "game/movie_sound/stream_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/media_platform/voice_layer.h"
#include "game/movie/byte_spans.h"
#include "game/support/call_trace.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_headers.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Serves both as the size asked of an input region and as the starting call limit; in either place
// it means that nothing is capped from this side.
constexpr int32_t kWholeStream = std::numeric_limits<int32_t>::max();
constexpr int32_t kNoFramesLimit = 0x1FFFFFFF;

constexpr ClassSlot kStreamDecoderRoutines[] = {MakeClassSlot<&ProvideDecoderOutput>()};

StreamDecoder& StreamAt(uint32_t record) { return *GuestRef<StreamDecoder>(record); }
uint32_t StreamField(uint32_t record, std::size_t offset) { return record + uint32_t(offset); }
uint32_t InputRegionOf(uint32_t record) { return StreamField(record, offsetof(StreamDecoder, inputRegion)); }
uint32_t OutputRegionOf(uint32_t record, int32_t channel) {
  return StreamField(record, offsetof(StreamDecoder, outputRegions) + std::size_t(channel) * sizeof(DataSpan));
}

// Zeroes the records alone. The pool's startCount lies outside them and survives, which
// InitStreamDecoders and FinalizeStreamDecoders rely on.
void ClearPool() { std::memset(&StreamDecoders()->records[0], 0, sizeof(StreamDecoderPool::records)); }

// The number of zero bytes the span begins with.
int32_t LeadingZeros(uint32_t span) {
  const DataSpan s = *GuestRef<DataSpan>(span);
  // An empty span counts as 0 zeros, which equals its length, so ReadStreamHeader takes it as "all
  // zeros so far" and not as an error.
  if (s.address == 0 || s.length <= 0) return 0;
  const uint8_t* bytes = rex::GuestToHost(s.address);
  int32_t z = 0;
  while (z < s.length && bytes[z] == 0) ++z;
  return z;
}

int32_t SpanLength(uint32_t span) { return GuestRef<DataSpan>(span)->length; }

// Moves the span's first `count` bytes to the input's free side (consumed)
// and leaves the rest in `span`.
void ConsumeFront(uint32_t input, uint32_t span, int32_t count, uint32_t head) {
  // The span is both source and remainder here, so the front part has to go through head before it
  // can be put back.
  ClampSpan(span, count, head, span);
  PutRegion(input, 0, head);
}

// Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic and wraps:
// 0x7FFFFFFF + 1 gives the lowest int32_t.
int32_t AddWrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The samples of a block that belong to the stream: none past its total.
int32_t ProducedWithinTotal(const StreamDecoder& s) {
  // With a total of 1000, 900 decoded and a block of 160, left is 100 and 100 is returned. The
  // floor of 0 also keeps the clamp's bounds in order when samplesDecoded has passed the total.
  // Call this before samplesDecoded is raised for the block.
  const int32_t left = int32_t(std::max<int64_t>(0, int64_t(GetSoundDecoderTotalFrames(s.decoder)) - s.samplesDecoded));
  return std::clamp(GetSoundDecoderFramesProduced(s.decoder), 0, left);
}

// After an end chunk: the zero bytes that follow, as far as they have arrived.
void ConsumeZeroFill(uint32_t record, uint32_t region, uint32_t head) {
  const uint32_t input = StreamAt(record).input;
  for (;;) {
    TakeRegion(input, 1, kWholeStream, region);
    if (SpanLength(region) <= 0) return;
    const int32_t length = SpanLength(region);
    const int32_t zeros = LeadingZeros(region);
    ConsumeFront(input, region, zeros, head);
    ReturnRegion(input, 1, region);
    // A nonzero byte ends the fill. A region that was zero throughout may have more behind it, so
    // the loop takes another until one comes back empty.
    if (zeros < length) return;
  }
}

}  // namespace

void InitStreamDecoders() {
  StreamDecoderPool& pool = *StreamDecoders();
  // Starts are counted: only the one that finds the count at 0 builds the tables and clears the
  // pool, so a later start leaves running streams alone.
  if (pool.startCount == 0) {
    InitSoundDecoderTables();
    ClearPool();
  }
  pool.startCount = pool.startCount + 1;
}

void FinalizeStreamDecoders() {
  TraceCall("FinalizeStreamDecoders");
  StreamDecoderPool& pool = *StreamDecoders();
  pool.startCount = pool.startCount - 1;
  // Destroy the streams before the last call, since clearing the pool drops the records' handles
  // without releasing their sound decoders.
  if (pool.startCount == 0) ClearPool();
}

// Takes the first record not in use. `outputs` is the guest address of an array of 32-bit ring
// buffer handles, one per channel. Returns 0 when the pool is full or the sound decoder can't be
// created.
uint32_t CreateStreamDecoder(uint32_t input, int32_t channels, uint32_t outputs) {
  for (StreamDecoder& s : StreamDecoders()->records) {
    if (s.inUse != 0) continue;
    const uint32_t first = Load<uint32_t>(outputs);
    const int32_t size = GetRingBufferSize(first);
    const int32_t overhang = GetRingBufferOverhang(first);
    // Ring buffer sizes are in bytes and the decoder wants 16-bit samples, hence the halves: 8192
    // bytes with an overhang of 512 give 4096 and 4352. The first output's figures stand for both
    // channels.
    const uint32_t decoder =
        CreateSoundDecoder(uint32_t(channels), GetRingBufferBase(first), size / 2, size / 2 + overhang / 2);
    if (decoder == 0) return 0;
    // Cleared only once the decoder exists, so a failed creation leaves the record free and
    // unchanged.
    std::memset(&s, 0, sizeof(s));
    const uint32_t record = rex::HostToGuest(&s);
    // The record's own address is the callback's argument; ProvideDecoderOutput finds the stream
    // by it. Records must therefore stay at their place in the pool.
    SetSoundDecoderRequestCallback(decoder, rex::HostRoutineAddress<&ProvideDecoderOutput>(), record);
    s.decoder = decoder;
    s.input = input;
    s.channelCount = int8_t(channels);
    for (int32_t c = 0; c < std::clamp(channels, 0, 2); ++c) s.outputs[c] = Load<uint32_t>(outputs + 4 * uint32_t(c));
    s.state = kStreamStopped;
    s.callLimit = kWholeStream;
    // A negative limit means none: the limit callback isn't called and the decoder is told
    // kNoFramesLimit.
    s.sampleLimit = -1;
    s.inUse = 1;
    return record;
  }
  return 0;
}

void DestroyStreamDecoder(uint32_t record) {
  if (record == 0) return;
  StreamDecoder& s = StreamAt(record);
  if (s.decoder != 0) {
    const uint32_t decoder = s.decoder;
    // The record lets go of the handle before the release, so it doesn't name a decoder that is
    // being torn down. The memset afterwards also clears inUse, which frees the slot.
    s.decoder = 0;
    ReleaseSoundDecoder(decoder);
  }
  std::memset(&s, 0, sizeof(s));
}

// Rewinds the counters and limits but keeps the ring buffers, the limit callback and skipZeroFill.
// Set callLimit, sampleLimit and endOnEmptyInput after this call, because it resets them. It
// doesn't reset the sound decoder; StopStreamDecoder does that.
void StartStreamDecoder(uint32_t record) {
  StreamDecoder& s = StreamAt(record);
  s.headerSize = 0;
  s.callLimit = kWholeStream;
  s.samplesDelivered = 0;
  s.bytesConsumed = 0;
  s.samplesDecoded = 0;
  s.sampleLimit = -1;
  s.samplesSinceLimit = 0;
  s.bytesSinceLimit = 0;
  s.endOnEmptyInput = 0;
  s.state = kStreamSeekingHeader;
}

void StopStreamDecoder(uint32_t record) {
  ResetSoundDecoder(StreamAt(record).decoder);
  StreamAt(record).state = kStreamStopped;
}

int32_t GetStreamDecoderState(uint32_t record) { return StreamAt(record).state; }

void SetStreamDecoderInput(uint32_t record, uint32_t input) {
  StreamAt(record).input = input;
  SetExternalCodecInput(StreamAt(record).decoder, input);
}

// Caps the free space that ProvideDecoderOutput reports to the decoder; an external codec is given
// the same number directly.
void SetStreamDecoderCallLimit(uint32_t record, int32_t samples) {
  StreamAt(record).callLimit = samples;
  SetExternalCodecSampleCount(StreamAt(record).decoder, samples);
}

void NotifyStreamDecoderCodec(uint32_t record) { NotifyExternalCodec(StreamAt(record).decoder, 0, 0, 0); }

void StepAllStreamDecoders() {
  for (StreamDecoder& s : StreamDecoders()->records) {
    if (s.inUse != 0) StepStreamDecoder(rex::HostToGuest(&s));
  }
}

void StepStreamDecoder(uint32_t record) {
  // The state is read once, so a stream whose header is found in this step starts decoding in the
  // next. Stopped, finished and failed streams are passed over.
  const int8_t state = StreamAt(record).state;
  if (state == kStreamDecoding) {
    RunStreamDecodeStep(record);
  } else if (state == kStreamSeekingHeader) {
    ReadStreamHeader(record);
  }
}

void ReadStreamHeader(uint32_t record) {
  StreamDecoder& s = StreamAt(record);
  const uint32_t input = s.input;
  GuestStackFrame frame;
  // Room for two 8-byte spans: the region taken from the input, then the piece split off its
  // front.
  const uint32_t region = frame.Allocate(16);
  const uint32_t head = region + 8;
  TakeRegion(input, 1, kStreamHeaderSearchBytes, region);
  const int32_t length = SpanLength(region);
  // Zero padding before the header must come in pairs. Three zeros and then data fail the stream;
  // five zeros with nothing behind them give up four and keep the fifth, since its partner may
  // still arrive.
  int32_t zeros = LeadingZeros(region);
  if (zeros == length) zeros &= ~1;  // all zeros so far: the pairs go, an odd last one waits for its partner
  if (zeros % 2 != 0) {
    ReturnRegion(input, 1, region);
    ReportSoundErrorDetail("stream decoder: misaligned stream", ": an odd number of zero bytes precedes its header");
    s.state = kStreamFailed;
    return;
  }
  ConsumeFront(input, region, zeros, head);
  const DataSpan rest = *GuestRef<DataSpan>(region);
  // Too little to parse yet. The padding is already consumed, the rest goes back, and the
  // unchanged state makes the next step try again.
  if (rest.length < 16) {
    ReturnRegion(input, 1, region);
    return;
  }
  const int32_t h = ParseSoundHeader(s.decoder, rest.address, rest.length);
  // Zero, or a header longer than the bytes at hand, means wait for more input. Only a negative
  // result fails the stream.
  if (h == 0 || h > rest.length) {
    ReturnRegion(input, 1, region);
    return;
  }
  if (h < 0) {
    ReturnRegion(input, 1, region);
    ReportSoundErrorDetail("stream decoder: unknown stream", ": no sound header the decoder reads starts it");
    s.state = kStreamFailed;
    return;
  }
  s.headerSize = h;
  const int32_t kind = GetSoundDecoderCodecKind(s.decoder);
  // Must come after StartStreamDecoder, which clears the flag. A stream of this kind then also
  // finishes when its input runs dry.
  if (kind == kCodecSnd) s.endOnEmptyInput = 1;
  if (kind == kCodecRawPcm) {
    std::memcpy(s.headerCopy, rex::GuestToHost(rest.address), std::size_t(std::min(int32_t(rest.length), kStreamHeaderCopyBytes)));
  }
  // The external codec's header stays in the input, so that the codec's own reading starts with
  // it.
  if (kind != kCodecExternal) ConsumeFront(input, region, h, head);
  ReturnRegion(input, 1, region);
  s.state = kStreamDecoding;
}

void RunStreamDecodeStep(uint32_t record) {
  const uint32_t decoder = StreamAt(record).decoder;
  // Feeding happens only between blocks. While a block is under way, the record still holds the
  // regions taken for it, and taking new ones would overwrite them.
  if (GetSoundDecoderStepState(decoder) == kStepIdle) FeedStreamDecoder(record);
  RunSoundDecoderStep(decoder);
  if (GetSoundDecoderStepState(decoder) == kStepDelivered) CompleteStreamDecodeCall(record);
  if (GetSoundDecoderCodecKind(decoder) == kCodecExternal) {
    StreamDecoder& s = StreamAt(record);
    const int32_t produced = ProducedWithinTotal(s);
    s.samplesDecoded = AddWrapping(s.samplesDecoded, produced);
    s.samplesDelivered = AddWrapping(s.samplesDelivered, produced);
    s.bytesConsumed = AddWrapping(s.bytesConsumed, GetSoundDecoderBlockBytes(decoder));
  }
}

void FeedStreamDecoder(uint32_t record) {
  StreamDecoder& s = StreamAt(record);
  // A limit of 0 fires at each feed, -1 at none. The callback runs before anything is taken, and
  // the rest of the feed reads the record through a reference, so it sees a new limit, count or
  // input set there.
  if (s.sampleLimit >= 0 && s.samplesSinceLimit >= s.sampleLimit && s.limitCallback != 0) {
    CallGuest<void>(s.limitCallback, uint32_t(s.limitArgument));
  }
  const uint32_t input = s.input;
  // Tested before the region is taken, so there is nothing to give back. Only the value 1 turns
  // this on.
  if (s.endOnEmptyInput == 1 && GetAvailable(input, 1) == 0) {
    s.state = kStreamFinished;
    return;
  }
  const uint32_t region = InputRegionOf(record);
  // The region lives in the record, not on the stack, because CompleteStreamDecodeCall splits it
  // once the block is done, possibly in a later step.
  TakeRegion(input, 1, kWholeStream, region);
  const DataSpan taken = s.inputRegion;
  const int32_t kind = GetSoundDecoderCodecKind(s.decoder);
  // Looked for before the total is compared, so an end chunk is consumed even when the stream has
  // reached its total. The length test comes first because the tag is read from the region.
  if (kind == kCodecAdpcm && taken.length >= 4 && Load<uint16_t>(taken.address) == kAdpcmEndTag) {
    s.state = kStreamFinished;
    uint16_t chunk = 0;
    // A bad or incomplete end chunk still finishes the stream, but its bytes stay in the input.
    if (CheckAdpcmEndChunk(taken.address, taken.length, chunk) != 0 || chunk > taken.length) {
      ReturnRegion(input, 1, region);
      return;
    }
    GuestStackFrame frame;
    const uint32_t head = frame.Allocate(16);
    ConsumeFront(input, region, chunk, head);
    ReturnRegion(input, 1, region);
    if (s.skipZeroFill != 0) ConsumeZeroFill(record, region, head);
    return;
  }
  if (s.samplesDecoded >= GetSoundDecoderTotalFrames(s.decoder)) {
    s.state = kStreamFinished;
    ReturnRegion(input, 1, region);
    return;
  }
  // The output has to hold a full block before one is requested: 64 free bytes are 32 samples,
  // enough for a block of 32 but not 33. Otherwise the input goes back and the next step tries
  // again.
  if (DecoderAt(s.decoder).samplesPerBlock > GetAvailable(s.outputs[0], 0) / 2) {
    ReturnRegion(input, 1, region);
    return;
  }
  // Given back whole before decoding; `taken` is a copy and still names the bytes for the decoder.
  if (kind == kCodecExternal) ReturnRegion(input, 1, region);
  SetSoundDecoderInput(s.decoder, taken.address, taken.length);
  RequestSoundDecoderBlock(s.decoder);
}

// The decoder calls this for room to write in. The regions taken here stay in the record until
// CompleteStreamDecodeCall shares them out.
uint32_t ProvideDecoderOutput(uint32_t record, uint32_t write_position, uint32_t free_space, uint32_t frames_left) {
  StreamDecoder& s = StreamAt(record);
  const int32_t channels = std::clamp(GetSoundDecoderChannelCount(s.decoder), 0, 2);
  for (int32_t c = 0; c < channels; ++c) {
    TakeRegion(s.outputs[c], 0, kStreamOutputRegionBytes, OutputRegionOf(record, c));
  }
  const DataSpan first = s.outputRegions[0];
  // The write position is in samples from the buffer's base: a region 256 bytes in gives 128.
  // Position and room come from channel 0 alone, so the outputs have to advance together.
  const int64_t offset = int64_t(first.address) - int64_t(GetRingBufferBase(s.outputs[0]));
  Store<int32_t>(write_position, int32_t(offset / 2));
  Store<int32_t>(free_space, std::min<int32_t>(first.length / 2, int32_t(s.callLimit)));
  // A limit of 1000 with 240 samples since it was set leaves 760.
  Store<int32_t>(frames_left, s.sampleLimit < 0 ? kNoFramesLimit : AddWrapping(s.sampleLimit, -s.samplesSinceLimit));
  return 0;
}

void CompleteStreamDecodeCall(uint32_t record) {
  StreamDecoder& s = StreamAt(record);
  const uint32_t decoder = s.decoder;
  if (GetSoundDecoderStepState(decoder) != kStepDelivered) return;
  const int32_t kind = GetSoundDecoderCodecKind(decoder);
  // Both figures are read before the acknowledgement at the end, and `produced` before
  // samplesDecoded moves.
  const int32_t used = GetSoundDecoderBlockBytes(decoder);
  const int32_t produced = ProducedWithinTotal(s);
  GuestStackFrame frame;
  const uint32_t head = frame.Allocate(16);
  if (kind != kCodecExternal) {  // the external codec's input went back at the feed
    ConsumeFront(s.input, InputRegionOf(record), used, head);
    ReturnRegion(s.input, 1, InputRegionOf(record));
  }
  const int32_t channels = std::clamp(GetSoundDecoderChannelCount(decoder), 0, 2);
  for (int32_t c = 0; c < channels; ++c) {
    const uint32_t region = OutputRegionOf(record, c);
    // 100 samples are 200 bytes per channel, which go to the filled side; the unused rest returns
    // to the free side. As `produced` stops at the total, samples past the end aren't passed on.
    ClampSpan(region, produced * 2, head, region);
    PutRegion(s.outputs[c], 1, head);
    ReturnRegion(s.outputs[c], 0, region);
  }
  if (kind != kCodecExternal) {  // the decode step counts the external codec's calls
    s.samplesDelivered = AddWrapping(s.samplesDelivered, produced);
    s.bytesConsumed = AddWrapping(s.bytesConsumed, used);
    s.samplesDecoded = AddWrapping(s.samplesDecoded, produced);
  }
  // The limit counters rise here for the external codec too, unlike the three above.
  s.samplesSinceLimit = AddWrapping(s.samplesSinceLimit, produced);
  s.bytesSinceLimit = AddWrapping(s.bytesSinceLimit, used);
  AcknowledgeSoundDecoderBlock(decoder);
}

int32_t GetStreamDecoderSamplesDelivered(uint32_t record) { return StreamAt(record).samplesDelivered; }
void SetStreamDecoderSamplesDecoded(uint32_t record, int32_t value) { StreamAt(record).samplesDecoded = value; }
void SetStreamDecoderSkipZeroFill(uint32_t record, int32_t flag) { StreamAt(record).skipZeroFill = flag; }
void SetStreamDecoderEndOnEmptyInput(uint32_t record, int32_t flag) { StreamAt(record).endOnEmptyInput = uint8_t(flag); }
void SetStreamDecoderLimitCallback(uint32_t record, uint32_t function, uint32_t argument) {
  StreamAt(record).limitCallback = function;
  StreamAt(record).limitArgument = argument;
}
void SetStreamDecoderSampleLimit(uint32_t record, int32_t samples) { StreamAt(record).sampleLimit = samples; }
void SetStreamDecoderSamplesSinceLimit(uint32_t record, int32_t samples) { StreamAt(record).samplesSinceLimit = samples; }
void SetStreamDecoderBytesSinceLimit(uint32_t record, int32_t bytes) { StreamAt(record).bytesSinceLimit = bytes; }
// An address inside the record, not a copy, so it holds only as long as the record does.
// ReadStreamHeader fills it for raw PCM alone.
uint32_t GetStreamDecoderHeaderCopy(uint32_t record) { return StreamField(record, offsetof(StreamDecoder, headerCopy)); }
int32_t GetStreamDecoderCodecKind(uint32_t record) { return GetSoundDecoderCodecKind(StreamAt(record).decoder); }
uint32_t GetStreamDecoderSampleRate(uint32_t record) { return GetSoundDecoderSampleRate(StreamAt(record).decoder); }
int32_t GetStreamDecoderChannelCount(uint32_t record) { return GetSoundDecoderChannelCount(StreamAt(record).decoder); }
int32_t GetStreamDecoderSampleBits(uint32_t record) { return GetSoundDecoderSampleBits(StreamAt(record).decoder); }
int32_t GetStreamDecoderBlockSamples(uint32_t record) { return DecoderAt(StreamAt(record).decoder).samplesPerBlock; }
int32_t GetStreamDecoderTotalSamples(uint32_t record) { return GetSoundDecoderTotalFrames(StreamAt(record).decoder); }
int32_t GetStreamDecoderLoopFlag(uint32_t record) { return GetSoundDecoderLoopFlag(StreamAt(record).decoder); }
int32_t GetStreamDecoderLoopStart(uint32_t record) { return GetSoundDecoderLoopStart(StreamAt(record).decoder); }
int32_t GetStreamDecoderLoopStartByte(uint32_t record) {
  // Record 0 is accepted here, unlike in the neighbouring getters.
  return record == 0 ? 0 : GetSoundDecoderLoopStartByte(StreamAt(record).decoder);
}
int32_t GetStreamDecoderLoopEnd(uint32_t record) { return GetSoundDecoderLoopEnd(StreamAt(record).decoder); }
int32_t GetStreamDecoderLoopEndByte(uint32_t record) { return GetSoundDecoderLoopEndByte(StreamAt(record).decoder); }

namespace {
// Info counts only once a header has been read, and remains readable after the stream finishes.
bool InfoReadable(uint32_t record) {
  const int8_t state = StreamAt(record).state;
  return GetSoundDecoderInfoWord(StreamAt(record).decoder) > 0 && (state == kStreamDecoding || state == kStreamFinished);
}
}  // namespace

uint32_t GetStreamDecoderInfoValue(uint32_t record) {
  return InfoReadable(record) ? GetSoundDecoderInfoValue(StreamAt(record).decoder) : 0;
}
uint32_t GetStreamDecoderInfoPair(uint32_t record, int32_t index) {
  // Without info the result is 0xFFFFFF80, that is -128 as unsigned, so that it differs from a
  // pair of 0.
  return InfoReadable(record) ? GetSoundDecoderInfoPair(StreamAt(record).decoder, index) : uint32_t(-128);
}
void SaveStreamDecoderProgress(uint32_t record) { SaveSoundDecoderProgress(StreamAt(record).decoder); }
void RestoreStreamDecoderProgress(uint32_t record) { RestoreSoundDecoderProgress(StreamAt(record).decoder); }

uint32_t GetStateByte(uint32_t record) {
  LockMiddleware();
  // 255 is the answer for record 0, after the error is reported. Both paths reach the unlock.
  uint32_t state = 255;
  if (record == 0) {
    ReportSoundError("get state byte: no record");
  } else {
    state = Load<uint8_t>(record + 1);
  }
  UnlockMiddleware();
  return state;
}

// The record must not be 0: there is no check, and the byte at offset 1 is read directly.
uint32_t GetStateByteUnchecked(uint32_t record) {
  LockMiddleware();
  const uint32_t state = Load<uint8_t>(record + 1);
  UnlockMiddleware();
  return state;
}

void RegisterStreamDecoderRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamDecoderRoutines);
}

}  // namespace game

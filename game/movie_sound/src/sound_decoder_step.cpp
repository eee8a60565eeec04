// The sound decoder's block step: the ADPCM block driver (request, submit,
// run, overshoot copy, completion in one call) and the plain formats'
// converters, which share one two-phase skeleton, and the external codec
// calls.
#include <algorithm>

#include "game/movie_sound/sound_decoder.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {


// Signed division toward zero; 0 for a division by 0.
int64_t DivideToZero(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

// The callback is handed the guest addresses of the three fields, not their values, so it can
// change the record itself. Callers must read writePosition, freeSpace and framesLeft only after
// this call returns.
void RequestBlock(uint32_t decoder) {
  const SoundDecoder& d = DecoderAt(decoder);
  CallGuest<uint32_t>(d.requestCallback, uint32_t(d.requestArgument),
                      DecoderField(decoder, offsetof(SoundDecoder, writePosition)),
                      DecoderField(decoder, offsetof(SoundDecoder, freeSpace)),
                      DecoderField(decoder, offsetof(SoundDecoder, framesLeft)));
}

// Both counts go out by value, so blockBytes and framesProduced must be stored before this call.
void CompleteBlock(uint32_t decoder) {
  const SoundDecoder& d = DecoderAt(decoder);
  CallGuest<void>(d.completionCallback, uint32_t(d.completionArgument), uint32_t(int32_t(d.blockBytes)),
                  uint32_t(int32_t(d.framesProduced)));
}

// workDistance counts 16-bit samples, hence the doubling: a distance of 4096 puts channel 2 at
// 8192 bytes after channel 1.
uint32_t PlaneStart(const SoundDecoder& d, int channel) {
  return d.workOutput + uint32_t(channel == 0 ? 0 : 2 * int32_t(d.workDistance));
}

// The request's write position lies in the planes: a position outside them
// (a request callback's fault) writes nothing.
bool PositionInPlanes(const SoundDecoder& d) { return d.writePosition >= 0 && d.writePosition <= d.workCapacity; }

// Frames still to come of the track (none below 0).
int64_t FramesLeft(const SoundDecoder& d) { return std::max<int64_t>(d.framesLeft, 0); }

// Frames needed to finish the track.
int64_t FramesToEnd(const SoundDecoder& d) {
  // Rounds up, so a partly used last block still counts: with 32 samples per block and 33 left,
  // (32 + 33 - 1) / 32 = 2. A block size of 0 gives 0.
  const int64_t s = d.workSamplesPerBlock;
  return DivideToZero(s + FramesLeft(d) - 1, s);
}

// --- Plain formats ---------------------------------------------------------------

// One input sample frame: its bytes and the samples of channels 1 and 2.
struct Layout {
  int32_t monoBytes, stereoBytes;
  int32_t (*mono)(const uint8_t*);
  void (*stereo)(const uint8_t*, int32_t&, int32_t&);
};

int32_t LittleSample(const uint8_t* b) { return int16_t(uint16_t(b[1] << 8 | b[0])); }
int32_t BigSample(const uint8_t* b) { return int16_t(uint16_t(b[0] << 8 | b[1])); }
// Moves the midpoint 128 to zero before widening: 0x80 gives 0, 0xFF gives 32512 and 0x00 gives
// -32768.
int32_t Unsigned8(const uint8_t* b) { return int16_t(uint16_t((b[0] - 128) << 8)); }
int32_t Signed8(const uint8_t* b) { return int16_t(uint16_t(b[0] << 8)); }
// The byte is an index into a guest memory table of 16-bit entries, so it is doubled to form the
// address.
int32_t Companded(const uint8_t* b) { return Load<int16_t>(kExpansionTable + 2 * uint32_t(b[0])); }

template <int32_t (*Sample)(const uint8_t*), int32_t Bytes> void Pair(const uint8_t* b, int32_t& l, int32_t& r) {
  l = Sample(b);
  r = Sample(b + Bytes);
}
// The low bytes of both channels come first, then both high bytes: 34 78 12 56 gives 0x1234 on the
// left and 0x5678 on the right.
void SplitPair(const uint8_t* b, int32_t& l, int32_t& r) {
  l = int16_t(uint16_t(b[2] << 8 | b[0]));
  r = int16_t(uint16_t(b[3] << 8 | b[1]));
}

constexpr Layout kLittle16{2, 4, &LittleSample, &Pair<&LittleSample, 2>};
constexpr Layout kBig16{2, 4, &BigSample, &Pair<&BigSample, 2>};
constexpr Layout kUnsigned8{1, 2, &Unsigned8, &Pair<&Unsigned8, 1>};
constexpr Layout kSigned8{1, 2, &Signed8, &Pair<&Signed8, 1>};
constexpr Layout kCompanded8{1, 2, &Companded, &Pair<&Companded, 1>};
// With a single channel the split order is low byte, then high byte, which is plain little-endian,
// so LittleSample serves for mono.
constexpr Layout kSplit16{2, 4, &LittleSample, &SplitPair};

void PutSample(uint32_t at, int32_t sample) { Store<uint16_t>(at, uint16_t(sample)); }

// The converters' skeleton: request, convert the smallest of the free space,
// the room to the planes' end and the input frames, then the completion
// call. Block bytes count the bytes read.
void Convert(uint32_t decoder, const Layout& layout) {
  SoundDecoder& d = DecoderAt(decoder);
  // A new block starts only when one is wanted and the job is idle, the same gate that
  // RunAdpcmBlockDriver uses.
  if (d.stepState == kStepWanted && GetAdpcmJobState(d.job) == kJobIdle) {
    RequestBlock(decoder);
    // The free space and write position are read after the request, since its callback may have
    // just rewritten them. With 500 free, 192 samples to the planes' end and 300 input frames, 192
    // frames are converted.
    int64_t frames = d.freeSpace;
    frames = std::min<int64_t>(frames, int64_t(d.workCapacity) - d.writePosition);
    frames = std::min<int64_t>(frames, d.inputFrames);
    const bool stereo = d.channelCount == 2;
    if (PositionInPlanes(d)) {
      const uint8_t* in = rex::GuestToHost(d.input);
      // writePosition counts samples, so it is doubled for a byte address. Both planes are written
      // at the same position.
      const uint32_t plane1 = PlaneStart(d, 0) + 2 * uint32_t(int32_t(d.writePosition));
      const uint32_t plane2 = PlaneStart(d, 1) + 2 * uint32_t(int32_t(d.writePosition));
      for (int64_t f = 0; f < frames; ++f) {
        const uint32_t at = 2 * uint32_t(f);
        if (stereo) {
          int32_t l = 0, r = 0;
          layout.stereo(in, l, r);
          PutSample(plane1 + at, l);
          PutSample(plane2 + at, r);
          in += layout.stereoBytes;
        } else {
          PutSample(plane1 + at, layout.mono(in));
          in += layout.monoBytes;
        }
      }
    }
    d.framesProduced = int32_t(frames);
    // The bytes follow from the frame count, not from the input pointer: 192 stereo frames of 4
    // bytes give 768.
    d.blockBytes = int32_t(uint32_t(int32_t(frames)) * uint32_t(stereo ? layout.stereoBytes : layout.monoBytes));
    d.stepState = kStepProducing;
  }
  // A separate test rather than an else, so a block converted above is completed in the same call.
  if (d.stepState == kStepProducing) {
    CompleteBlock(decoder);
    d.stepState = kStepDelivered;
  }
}

}  // namespace

// codecKind selects the step and is stored by the opener of the sound. An unknown kind leaves the
// decoder untouched.
void RunSoundDecoderStep(uint32_t decoder) {
  switch (DecoderAt(decoder).codecKind) {
    case kCodecAdpcm: return RunAdpcmBlockDriver(decoder);
    case kCodecWave: return StepWaveSound(decoder);
    case kCodecRawPcm: return CopyBigEndian16(decoder);
    case kCodecAiff: return StepAiffSound(decoder);
    case kCodecSnd: return StepSndSound(decoder);
    case kCodecExternal: RunExternalCodecStep(decoder); return;
    default: return;
  }
}

void RunAdpcmBlockDriver(uint32_t decoder) {
  SoundDecoder& d = DecoderAt(decoder);
  // Request and submission happen once per block. The state then stays at producing, so later
  // calls go straight to running the job.
  if (d.stepState == kStepWanted && GetAdpcmJobState(d.job) == kJobIdle) {
    RequestBlock(decoder);
    SubmitAdpcmBlock(decoder);
    d.stepState = kStepProducing;
  }
  if (d.stepState != kStepProducing) return;
  RunAdpcmJob(d.job);
  // An unfinished job leaves the state at producing, and the next call runs the same job again
  // without a second request.
  if (GetAdpcmJobState(d.job) != kJobDone) return;
  // The result must be taken before the job is acknowledged, and the completion call comes after
  // both because it reports the counts that FinishAdpcmBlock stores.
  FinishAdpcmBlock(decoder);
  AcknowledgeAdpcmJob(d.job);
  CompleteBlock(decoder);
  d.stepState = kStepDelivered;
}

void SubmitAdpcmBlock(uint32_t decoder) {
  const SoundDecoder& d = DecoderAt(decoder);
  const int64_t s = d.workSamplesPerBlock, k = d.workChannels, r = FramesLeft(d);
  const int64_t p = d.writePosition, q = d.freeSpace, n = d.workCapacity;
  const int64_t to_end = FramesToEnd(d);
  // The samples by which the last block runs past the track: with 100 left and 32 per block, 4
  // blocks hold 128, so 28 lie beyond.
  const int64_t beyond = to_end * s - r;
  // Rounds up, so the last block may run past the planes' end: 40 samples of room and 32 per block
  // allow 2 blocks. FinishAdpcmBlock copies the surplus to the planes' start.
  const int64_t to_planes_end = DivideToZero(n - p + s - 1, s);
  const int64_t in_input = DivideToZero(d.inputFrames, k);
  // When the rest of the track fits, the surplus of its last block is not held against the free
  // space. With 100 left, 110 free and 32 per block, (110 + 28) / 32 = 4 blocks, where 110 / 32
  // would stop at 3.
  const int64_t room = DivideToZero(r < q ? q + beyond : q, s);
  int64_t frames = std::min({in_input, room, to_end, to_planes_end});
  if (!PositionInPlanes(d)) frames = 0;
  // A count below 0 becomes 0, and the job is started even then, so the block still passes through
  // the normal completion.
  frames = std::max<int64_t>(frames, 0);
  if (k == 2) {
    SubmitStereoAdpcmBlock(decoder, int32_t(frames));
  } else {
    SubmitMonoAdpcmBlock(decoder, int32_t(frames));
  }
  StartAdpcmJob(d.job);
}

void SubmitMonoAdpcmBlock(uint32_t decoder, int32_t frames) {
  const SoundDecoder& d = DecoderAt(decoder);
  const uint32_t at = 2 * uint32_t(int32_t(d.writePosition));
  SubmitAdpcmMonoJob(d.job, d.input, frames, PlaneStart(d, 0) + at, 0);
}

void SubmitStereoAdpcmBlock(uint32_t decoder, int32_t frames) {
  const SoundDecoder& d = DecoderAt(decoder);
  const uint32_t at = 2 * uint32_t(int32_t(d.writePosition));
  // The job counts the frames of both channels together, hence twice the number per channel.
  // FinishAdpcmBlock divides by the channel count again.
  SubmitAdpcmStereoJob(d.job, d.input, 2 * frames, PlaneStart(d, 0) + at, PlaneStart(d, 1) + at);
}

void FinishAdpcmBlock(uint32_t decoder) {
  SoundDecoder& d = DecoderAt(decoder);
  const int64_t s = d.workSamplesPerBlock, k = d.workChannels, r = FramesLeft(d);
  const int64_t decoded = GetAdpcmJobResult(d.job);
  const int64_t to_end = FramesToEnd(d);
  int64_t produced = DivideToZero(decoded * s, k);
  // Once the track's last block is decoded, the padding is taken off. With 100 samples left, 32
  // per block and 8 frames for 2 channels, to_end is 4 and 100 - 128 + 128 leaves 100.
  if (decoded >= k * to_end) produced = r - s * to_end + produced;
  d.framesProduced = int32_t(produced);
  // Bytes cover the whole frames decoded, even where the sample count was trimmed at the track's
  // end.
  d.blockBytes = int32_t(decoded * d.workBytesPerFrame);
  const int64_t p = d.writePosition, n = d.workCapacity;
  if (!PositionInPlanes(d) || p + produced < n) return;
  // The samples past the planes' end go to their start, in ascending order.
  const int64_t overshoot = std::min<int64_t>(p + produced - n, std::max<int64_t>(s - 1, 0));
  // The overshoot is below one block because the submission rounds up by less than a block: 64
  // samples decoded into a room of 40 leave 24 to copy, in each channel's own plane.
  for (int channel = 0; channel < (d.workChannels == 2 ? 2 : 1); ++channel) {
    const uint32_t plane = PlaneStart(d, channel);
    for (int64_t i = 0; i < overshoot; ++i) {
      Store<uint16_t>(plane + 2 * uint32_t(i), Load<uint16_t>(plane + 2 * uint32_t(n + i)));
    }
  }
}

void StepWaveSound(uint32_t decoder) {
  // The formats are those ParseWaveHeader stores: 0 for 16 bits, 1 for 8 bits and 2 for a header
  // of 4 bits. Another value leaves the step state as it was.
  switch (DecoderAt(decoder).sampleFormat) {
    case 0: return ConvertWave16(decoder);
    case 1: return ConvertWave8(decoder);
    case 2: return ConvertWaveSplit16(decoder);
    default: return;
  }
}

void StepAiffSound(uint32_t decoder) {
  // ReadAiffLayout stores 1 for 8-bit samples, which are signed, and 0 for 16-bit ones.
  if (DecoderAt(decoder).sampleFormat == 1) return ConvertSigned8(decoder);
  CopyBigEndian16(decoder);
}

void StepSndSound(uint32_t decoder) {
  // ParseSndHeader stores 2 for the companded encoding, 1 for 8-bit linear and 0 for 16-bit
  // linear.
  const int32_t format = DecoderAt(decoder).sampleFormat;
  if (format == 2) return ExpandCompanded8(decoder);
  if (format == 1) return ConvertSigned8(decoder);
  ConvertSnd16(decoder);
}

void ConvertWave16(uint32_t decoder) { Convert(decoder, kLittle16); }
void ConvertWave8(uint32_t decoder) { Convert(decoder, kUnsigned8); }
void ConvertWaveSplit16(uint32_t decoder) { Convert(decoder, kSplit16); }
void CopyBigEndian16(uint32_t decoder) { Convert(decoder, kBig16); }
void ConvertSigned8(uint32_t decoder) { Convert(decoder, kSigned8); }
void ExpandCompanded8(uint32_t decoder) { Convert(decoder, kCompanded8); }
void ConvertSnd16(uint32_t decoder) { Convert(decoder, kLittle16); }

int32_t RunExternalCodecStep(uint32_t decoder) {
  const uint32_t hook = SoundDecoderWords()->externalStepHook;
  // Without a hook the step does nothing and the decoder's state stays as it was.
  return hook == 0 ? 0 : CallGuest<int32_t>(hook, decoder);
}

void SetExternalCodecSampleCount(uint32_t decoder, int32_t count) {
  SoundDecoder& d = DecoderAt(decoder);
  const uint32_t hook = SoundDecoderWords()->externalCountHook;
  if (d.externalCodec != 0 && hook != 0) CallGuest<void>(hook, uint32_t(d.externalCodec), uint32_t(count));
  // The counts are stored even when there is no codec handle or hook to tell. The block count
  // drops a remainder: 1000 samples give 10 blocks of 96.
  d.storedSampleCount = count;
  d.storedBlockCount = count / 96;
}

void NotifyExternalCodec(uint32_t decoder, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t handle = DecoderAt(decoder).externalCodec;
  const uint32_t hook = SoundDecoderWords()->externalNotifyHook;
  // Both the handle and the hook must be set; otherwise the notice is dropped silently.
  if (handle != 0 && hook != 0) CallGuest<void>(hook, handle, a, b, c);
}

}  // namespace game

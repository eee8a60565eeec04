// A movie file through the movie library's demultiplexer: the input arrives
// in the stream handle's input track in blocks of 2,048 bytes, MovieDemuxStep
// runs after each (collecting the stream information and keeping system
// headers in the header snapshot while the handle prepares) and the video
// and audio tracks are emptied; at the end the input ends, the stream must
// end within a few steps, a decoded picture is asked for and given back, and
// the snapshot's stored headers parse again. Nothing is consumed beyond the
// bytes put in. The video decode step runs after every block on what the
// demultiplexer wrote into the video track, and every picture it decodes is
// taken and given back; at the end the picture track ends unless the stream
// failed. The stream's own sound track takes the audio track (its output
// playing on the audio library, released as the stream would release it)
// and an extra sound output takes audio stream 1 (0xC1): a sound player of
// three stereo tracks reading its ring; after every block the sound track's
// step, the player server and the outputs' pass run and recording voices
// take 800 samples. The states stay among their own and the extra ring never
// holds more than its size.
// Input: the movie file's bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "demux_handle.h"
#include "game/movie/decoder_config.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_outputs.h"
#include "game/movie/sound_track.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_decode_loop.h"
#include "game/math/math_data.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/sound_track_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_stream/stream_stages.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/routines/routines.h"
#include "recording_voices.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr uint32_t kArea = 0x40000000;
constexpr uint32_t kSpan = kArea + 0x800;
constexpr uint32_t kWords = kArea + 0x900;
constexpr uint32_t kData = 0x41000000;
constexpr int32_t kInputSize = 16 * 1024;
constexpr int32_t kOutputSize = 16 * 1024;
constexpr std::size_t kBlock = 2048;
constexpr std::size_t kMostBytes = 1 << 20;
// The decoder's buffers: two display buffers and four frames of 1 MiB (a
// 720 x 576 picture fits), for pictures up to 720 x 576.
constexpr uint32_t kDecoderWords = kArea + 0xA00;
constexpr uint32_t kFrames = 0x48000000;
constexpr uint32_t kFrameStride = 0x100000;
constexpr int32_t kFrameCount = 4;
// The sound track's reader ring and output memory; the extra output's work
// memory (the player, then its ring).
constexpr uint32_t kSoundA = 0x42000000;
constexpr uint32_t kSoundB = 0x42010000;
constexpr uint32_t kExtraWork = 0x43000000;
constexpr uint32_t kVoiceSpan = kArea + 0xB00;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The decode step on the video track, its pictures taken and given back;
// the audio track emptied, and the video track too once the stream failed
// or it is more than half full (nothing more would be taken from it).
void DecodeAndDrain(uint32_t stream) {
  VideoDecodeStep(stream);
  for (int n = 0; n < 32; ++n) {
    MovieGetPicture(stream, kWords, kWords + 4);
    const uint32_t picture = rex::Load<uint32_t>(kWords);
    if (picture == 0) break;
    Check(MovieReleasePicture(stream, picture, 0) == 0);
  }
  // Without a sound output of its own nothing takes the audio track.
  if (SoundTrackAreaOf(stream).record.output == 0) {
    if (const int32_t n = GetTrackDataSize(stream, 2); n > 0) ConsumeTrackData(stream, 2, n);
  }
  if (StreamAt(stream).streamState < 0 || GetTrackDataSize(stream, 1) > kOutputSize / 2) vk8test::DrainDemuxOutputs(stream);
}

// The sound passes of a frame, checked.
void SoundPasses(uint32_t stream, uint32_t player, uint32_t ring, vk8test::RecordingVoices& voices) {
  SoundTrackStep(stream);
  SoundPlayerServer();
  RunSoundOutputServiceLocked();
  voices.Pass();
  const int32_t state = GetSoundPlayerState(player);
  Check(state >= kPlayerStopped && state <= kPlayerError);
  Check(GetAvailable(ring, 1) >= 0 && GetAvailable(ring, 1) <= kSoundOutputSizes[1]);
  if (const uint32_t output = SoundTrackAreaOf(stream).record.output; output != 0) {
    Check(GetStateByte(output) <= uint32_t(kOutputFailed));
  }
}

uint32_t Stream() {
  static const uint32_t stream = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMpegVideoImageData();
    WriteMpegVideoRoutineTables();
    WriteVideoDecoderImageData();
    WriteVideoDecoderRoutineTables();
    WriteMathImageData();
    WriteSoundDecoderImageData();
    WriteContainerSignature();
    // The audio library the voices play through, on its manual clock (kept to the end).
    static vk8test::ManualAudio audio;  // shut down by its destructor at exit
    if (!audio.started()) std::abort();
    const uint32_t s = vk8test::StartDemuxHandle(kArea, kInputSize, kOutputSize, true);
    // The sound track's configuration (the library's start wrote it without
    // buffers): {20,480, 2,048, A, 2, 0, 33,216, B}; each input's start of
    // the sound track attaches with it.
    const int32_t config[7] = {20480, 2048, int32_t(kSoundA), 2, 0, 33216, int32_t(kSoundB)};
    for (uint32_t i = 0; i < 7; ++i) rex::GuestRef<MovieSoundConfig>(kMovieSoundConfigAddress)->words[i] = config[i];
    if (s == 0) std::abort();
    for (uint32_t i = 0; i < 9; ++i) rex::Store<int32_t>(kDecoderWords + 4 * i, 0);
    rex::Store<int32_t>(kDecoderWords + 4 * kDecoderLargestWidth, 720);
    rex::Store<int32_t>(kDecoderWords + 4 * kDecoderLargestHeight, 576);
    rex::Store<int32_t>(kDecoderWords + 4 * kDecoderFrameCount, kFrameCount);
    rex::Store<uint32_t>(kDecoderWords + 64, kFrames);
    rex::Store<uint32_t>(kDecoderWords + 68, kFrames + kFrameStride);
    for (uint32_t i = 0; i < 16; ++i) rex::Store<uint32_t>(kDecoderWords + 128 + 4 * i, kFrames + (i + 2) * kFrameStride);
    MovieSetDecoderBuffers(kDecoderWords, kDecoderWords + 64, kDecoderWords + 128);
    StreamAt(s).createParams[kCreateOutputModeWord] = kOutputModeReferences;
    StreamAt(s).createParams[kCreateFrameCountWord] = 2;
    StartSoundPlayerServer();
    return s;
  }();
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size > kMostBytes) return 0;
  const uint32_t stream = Stream();
  // A fresh demultiplexer on emptied tracks for each input.
  Check(DemuxStageStart(stream, 0, 0, 0) == 0);
  for (int32_t track : {0, 1, 2}) {
    if (const int32_t n = GetTrackDataSize(stream, track); n > 0) ConsumeTrackData(stream, track, n);
    SetTrackEndOfData(stream, track, 0);
    SetTrackCompleted(stream, track, 0);
  }
  StreamHandle& s = StreamAt(stream);
  s.streamState = 2;
  s.errors.firstError = 0;
  for (int32_t slot : {5, 6, 79, 80}) s.effectiveOptions[slot] = 1;
  for (int32_t slot : {29, 30}) s.effectiveOptions[slot] = -1;
  // A fresh video context and decoder for each input.
  Check(VideoAttach(stream) == 0);
  SetTrackEndOfData(stream, PictureTrackOf(stream), 0);
  SetTrackCompleted(stream, PictureTrackOf(stream), 0);
  SystemStreamDemux& d = *rex::GuestRef<SystemStreamDemux>(DemuxRecordOf(stream));
  d.snapshot = DemuxRecordOf(stream) + kDemuxSnapshotOffset;
  vk8fuzz::ZeroGuest(d.snapshot, sizeof(DemuxHeaderSnapshot));
  // The sound track afresh (its reset closes the output, its start attaches
  // a new one), and the extra output over fresh memory on audio stream 1.
  CallStageHandler(stream, kSoundTrackStage, kStageSlotReset, 0, 0);
  s.effectiveOptions[kSoundSlotOwnTrack] = 1;
  Check(CallStageHandler(stream, kSoundTrackStage, kStageSlotStart, 0, 0) == 0);
  const std::string extra_memory(std::size_t(kSoundOutputSizes[0] + kSoundOutputSizes[1] + kSoundOutputSizes[2]), '\0');
  vk8fuzz::GuardedRange extra_range(kExtraWork, extra_memory);
  const uint32_t player = SoundOutputCreate(kExtraWork, kSoundOutputSizes[0]);
  const uint32_t ring =
      AllocPlayerSlot(kExtraWork + uint32_t(kSoundOutputSizes[0]), kSoundOutputSizes[1], kSoundOutputSizes[2]);
  Check(player != 0 && ring != 0);
  SoundOutputSetInput(player, ring);
  MovieSetStreamIdHandler(stream, kAudioStreamIdBase + 1, ring, 0, 0);
  vk8test::RecordingVoices voices(kVoiceSpan, 800, false);
  bool released = false;
  vk8fuzz::GuardedRange input(kData, data, size);
  std::size_t put = 0;
  int idle = 0;
  while (put < size && idle < 3) {
    const std::size_t n = vk8test::PutDemuxInput(stream, kSpan, rex::GuestToHost(kData + uint32_t(put)),
                                                 std::min(kBlock, size - put));
    put += n;
    idle = n == 0 ? idle + 1 : 0;
    MovieDemuxStep(stream);
    DecodeAndDrain(stream);
    Check(d.demuxedBytes <= put);
    // The stream plays once the player can: the sound is released.
    if (!released && GetSoundPlayerState(player) == kPlayerPlaying) {
      CallStageHandler(stream, kSoundInterfaceStage, kStageSlotStartSound, 0, 0);
      SoundOutputPause(player, 0);
      released = true;
    }
    SoundPasses(stream, player, ring, voices);
  }
  SetTrackEndOfData(stream, 0, 1);
  for (int i = 0; i < 4 && AllOutputTracksEnded(stream) == 0 && s.streamState > 0; ++i) {
    MovieDemuxStep(stream);
    DecodeAndDrain(stream);
    SoundPasses(stream, player, ring, voices);
  }
  // Every picture ends: the video the track still holds is decoded to the
  // end of the picture track, unless the stream failed.
  SetTrackCompleted(stream, 1, 1);
  for (int i = 0; i < 4096 && GetPictureTrackEnded(stream) != 1 && s.streamState > 0; ++i) DecodeAndDrain(stream);
  Check(GetPictureTrackEnded(stream) == 1 || s.streamState < 0 || put < size || GetTrackEndOfData(stream, 1) != 1);
  // A failed stream (an error recorded) stops where it is; any other ends.
  Check(AllOutputTracksEnded(stream) == 1 || s.streamState < 0 || put < size);
  Check(d.demuxedBytes <= put);
  // A picture asked for and given back (none is decoded here).
  MovieGetPicture(stream, kWords, kWords + 4);
  if (const uint32_t picture = rex::Load<uint32_t>(kWords); picture != 0) MovieReleasePicture(stream, picture, 0);
  // The snapshot completed: its stored headers parse again.
  rex::GuestRef<DemuxHeaderSnapshot>(d.snapshot)->valid = 1;
  RestoreHeaderSnapshot(stream);
  d.snapshot = 0;
  MovieSetStreamIdHandler(stream, kAudioStreamIdBase + 1, 0, 0, 0);
  SoundOutputDestroy(player);
  CallGuest<void>(VirtualRoutine(ring, kStreamBufferDestroySlot), ring);
  return 0;
}

// The console's audio library: source voices (16-bit and 8-bit PCM, XMA)
// and submix voices that a 48 kHz six-channel mixer plays, with packets
// queued per voice, output maps, levels and pitch.
//
// The entries take the game's big-endian records at guest addresses and
// serialise themselves with the library's one lock. A voice handle indexes a
// checked table: a bad or released handle gives kAudioInvalidCall (logged).
// Completion routines run on the library's own guest thread, outside the
// lock, once per finished (or flushed) packet, with the address of a record
// {context, completion value} in r3.
//
// Records (offsets in bytes, big-endian, bytes not listed are 0):
// - initialisation record: bytes 4-7 address of the audio configuration
//   block (kept, not read);
// - source voice creation record (88 bytes): byte 0 format code (1 16-bit
//   PCM, 2 8-bit unsigned PCM, 3 XMA), byte 4 channel count (PCM) or stream
//   count (XMA); PCM: bytes 8-11 sample rate; XMA: from byte 8 an 8-byte
//   entry per stream {bytes 0-3 sample rate, byte 4 channel count}; byte 59
//   packet capacity (0 takes 1); bytes 68-71 address of an output record (0:
//   no outputs yet); bytes 76-79 completion routine (0: none); bytes 84-87
//   completion context;
// - submix voice creation record (28 bytes): bytes 4-7 sample rate, byte 9
//   channel count, bytes 12-15 output list {byte 0 count, bytes 4-7 address
//   of one word per output, the address of an output descriptor {bytes 4-7
//   target voice, 0 the main output}}, bytes 16-19 speaker-map list {byte 0
//   count, bytes 4-7 address of 8-byte entries {bytes 0-3 output index,
//   bytes 4-7 map header}};
// - output record: byte 0 output count, bytes 4-7 address of 8-byte entries
//   {bytes 0-3 target voice (0 the main output), bytes 4-7 map header};
// - map header: byte 0 entry count (at most 12), bytes 4-7 address of 8-byte
//   entries {byte 0 input channel, byte 1 output channel, bytes 4-7 level};
// - channel-level record: byte 0 count, bytes 4-7 address of 8-byte entries
//   {byte 0 output index, bytes 4-7 map header of {byte 0 output channel,
//   bytes 4-7 level}}: each sets the level of the map entries of that output
//   that lead to that output channel;
// - packet record (88 bytes): bytes 0-3 data address, 4-7 size in bytes,
//   8-11 repeat count (0xFFFFFFFF without end); PCM: 12-15 loop start,
//   16-19 loop length in sample frames (0: the whole packet); XMA: from byte
//   12 a 12-byte entry per stream {bytes 0-3 loop start, 4-7 loop end in
//   decoded sample frames (no loop unless the end lies after the start)};
//   bytes 84-87 completion value;
// - effect record: bytes 0-3 address of a 48-byte effect descriptor {bytes
//   0-3 kind (0 dry, 1 reverb), 4-7 float wet level, 8-11 float feedback,
//   12-15 delay in frames (1 to 4,800)}, bytes 4-7 its size (48).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rex {
class FunctionTableBuilder;
}

namespace console {

inline constexpr int32_t kAudioOk = 0;
// A bad handle, record or argument.
inline constexpr int32_t kAudioInvalidCall = int32_t(0x88960001);
// The library is not started, or a voice could not be had.
inline constexpr int32_t kAudioNotReady = int32_t(0x88960002);

// Voice status bits (AudioVoiceGetStatus).
inline constexpr uint8_t kAudioVoiceActive = 0x01;
inline constexpr uint8_t kAudioVoiceEnded = 0x20;
// Set while the voice's packet queue has room for one more packet.
inline constexpr uint8_t kAudioVoiceAcceptsPackets = 0x40;

inline constexpr uint32_t kAudioSampleRate = 48000;
inline constexpr uint32_t kAudioChannels = 6;
inline constexpr uint32_t kAudioMaxOutputs = 4;
inline constexpr uint32_t kAudioMapEntries = 12;
inline constexpr uint32_t kAudioEffectDescriptorSize = 48;
inline constexpr uint32_t kAudioMaxReverbDelay = 4800;

// Starts the library: the output (the runtime's audio system when there is
// one, else a clock of its own), the completion thread. A second start
// while started gives kAudioOk and changes nothing.
int32_t XAudioInitializeEntry(uint32_t init_record);
// Stops the output and the completion thread, releases every voice and
// logs what was mixed. Nothing when not started.
void XAudioShutDownEntry();

int32_t AudioCreateSubmixVoice(uint32_t creation_record, uint32_t handle_out);
int32_t AudioCreateSourceVoice(uint32_t creation_record, uint32_t handle_out);
// Sets a submix voice's effect (the three words between are the effect
// slot and flags the game passes, kept as given).
int32_t AudioVoiceSetEffect(uint32_t voice, uint32_t slot, uint32_t enabled, uint32_t flags, uint32_t effect_record);
int32_t AudioVoiceSetOutputs(uint32_t voice, uint32_t output_record);
// Queues a packet; `last` 1 marks the voice's last packet. A full queue or a
// packet without data gives kAudioInvalidCall.
int32_t AudioVoiceSubmitPacket(uint32_t voice, uint32_t packet_record, uint32_t last);
// Flags 0 starts the voice at once; flags 1 schedules its start for the
// next AudioStartScheduledVoices.
int32_t AudioVoiceStart(uint32_t voice, uint32_t flags);
// Starts every voice scheduled since the previous call: they begin with the
// same mixed sample.
int32_t AudioStartScheduledVoices();
// Flags 1: the voice ends (status kAudioVoiceEnded); flags 0: it pauses in
// place and keeps its packets.
int32_t AudioVoiceStop(uint32_t voice, uint32_t flags);
// Stops, and completes and drops every queued packet.
int32_t AudioVoiceStopAndFlush(uint32_t voice);
// The handle is no longer valid; queued packets are dropped uncompleted.
int32_t AudioVoiceRelease(uint32_t voice);
int32_t AudioVoiceSetLevel(uint32_t voice, float level);
int32_t AudioVoiceSetChannelLevels(uint32_t voice, uint32_t record);
// Sets the levels of map entries by their index: a record {byte 0 count,
// bytes 4-7 address of 8-byte output entries {byte 0 output index, bytes 4-7
// address of an entry list {byte 0 count, bytes 4-7 address of 8-byte
// entries {byte 0 map entry index, bytes 4-7 float level}}}}.
int32_t AudioVoiceSetMapEntryLevels(uint32_t voice, uint32_t record);
// Pitch in octaves: the voice plays at 2^pitch times its rate.
int32_t AudioVoiceSetPitch(uint32_t voice, float pitch);
// Writes the status byte (kAudioVoiceActive, kAudioVoiceEnded).
int32_t AudioVoiceGetStatus(uint32_t voice, uint32_t status_out);
// Writes two words: the byte position in the playing packet, the number of
// queued packets.
int32_t AudioVoiceGetState(uint32_t voice, uint32_t state_out);

// Kernel events for the library's users (system API events).
uint32_t AudioCreateEvent(uint32_t manual_reset, uint32_t initial_state);
uint32_t SignalKernelEvent(uint32_t event);
// Waits for `count` events of the table at `events`; the index of the
// signalled one (wait-any), or the system API's wait result.
uint32_t WaitKernelEvents(uint32_t count, uint32_t events, uint32_t wait_all, uint32_t milliseconds,
                          uint32_t alertable);

// Host side.

// Called when the runtime's audio output closes at the program's exit,
// before the library logs what it mixed: a user whose threads feed voices
// ends them there. One handler; null removes it.
void SetAudioClosingHandler(void (*handler)());
// A further handler, called after that one (up to three, each once in the
// order added; adding one again changes nothing).
void AddAudioClosingHandler(void (*handler)());

// Mixes the next `frame_count` frames (kAudioChannels floats each) into
// `frames`: what the output and the library's own clock call, on their
// thread. Silence while the library is not started. Each chunk is mixed by
// the library's mix step, called through the function table, and then
// leaves through the console's output stage: the low-frequency channel
// (channel 3) keeps only its low band (a fourth-order low-pass at 120 Hz),
// and no sample passes full scale (where the mix of the six channels would,
// a limiter lowers their gain together at once and lets it back over 0.2 s;
// a sample that is not a finite number is silence).
void RenderAudioFrames(float* frames, uint32_t frame_count);
// The mix step (the library's audio engine callback): mixes the next
// `frame_count` frames, at most one chunk, into the main bus. Only
// RenderAudioFrames calls it, with the library locked. The game's code holds
// it at kAudioEngineCallbackAddress.
void AudioEngineCallback(uint32_t frame_count);
inline constexpr uint32_t kAudioEngineCallbackAddress = 0x822AA050;
// Registers the mix step at its address.
void RegisterAudioLibraryRoutines(rex::FunctionTableBuilder& builder);

// Tests: with the manual clock the library starts no output and no clock
// of its own, and nothing is mixed except by RenderAudioFrames.
void UseManualAudioClock(bool manual);
// Tests of the voices' routing: while set, the mix leaves without the
// output stage (channel 3 keeps its whole band, nothing is limited).
void UseRawAudioOutputForTesting(bool raw);
// Tests: while set, the library's start fails as when its thread cannot
// start.
void FailAudioStartForTesting(bool fail);
// Tests: while set, the frames each source voice mixes (its own channels,
// resampled, before its level and maps; only frames its packets gave) are
// kept per voice handle until taken.
void CaptureVoiceFramesForTesting(bool capture);
std::vector<float> TakeCapturedVoiceFramesForTesting(uint32_t voice);
// Waits until every completion queued so far has run.
void WaitForAudioCompletions();

struct AudioStatistics {
  uint64_t frames_mixed = 0;
  uint64_t voices_played = 0;  // source voices started at least once
  uint64_t packets_completed = 0;
  // The main output's limiter: the frames whose gain it lowered, and the
  // largest sample of the mix before it (see RenderAudioFrames).
  uint64_t limited_frames = 0;
  float output_peak = 0.0f;
  uint32_t source_voices = 0;  // live handles
  uint32_t submix_voices = 0;
  bool started = false;
};
AudioStatistics GetAudioStatistics();

// Tests: the packets queued on a source voice, as the library took them
// from their records (the two XMA loop subframe nibbles as given).
struct AudioQueuedPacket {
  uint32_t data = 0;
  uint32_t size = 0;
  uint64_t loop_start = 0;
  uint64_t loop_end = 0;
  uint8_t loop_subframes[2] = {};
  uint32_t completion = 0;
  bool last = false;
};
std::vector<AudioQueuedPacket> QueuedAudioPacketsForTesting(uint32_t voice);

// The XMA decoder seam: decodes one packet's data into interleaved float
// frames of `channels` channels. False (and no frames) for data it refuses.
class XmaDecoder {
 public:
  virtual ~XmaDecoder() = default;
  virtual bool Decode(std::span<const uint8_t> data, uint32_t channels, uint32_t sample_rate,
                      std::vector<float>& frames) = 0;
};
// libavcodec's xma2 decoder.
std::unique_ptr<XmaDecoder> CreateXmaDecoder();
// Replaces the decoder (null restores libavcodec's).
void SetXmaDecoderForTesting(std::unique_ptr<XmaDecoder> decoder);

}  // namespace console

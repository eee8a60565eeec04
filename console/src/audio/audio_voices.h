// The audio library's state: the voice table, the mixer and the completion
// queue, shared by the entries, the mixer and the library's threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "console/audio.h"

namespace console::audio_detail {

struct MapEntry {
  uint8_t input = 0;
  uint8_t output = 0;
  float level = 0.0f;
};

struct VoiceOutput {
  uint32_t target = 0;  // 0: the main output; else a submix voice handle
  uint32_t map_count = 0;
  MapEntry map[kAudioMapEntries];
};

struct QueuedPacket {
  uint32_t data = 0;
  uint32_t size = 0;
  uint32_t repeat = 0;
  uint64_t frames = 0;
  uint64_t loop_start = 0;
  uint64_t loop_end = 0;  // no loop unless above loop_start
  uint8_t loop_subframes[2] = {};  // XMA: the record's subframe nibbles
  uint32_t completion = 0;
  bool last = false;
  bool decoded_form = false;  // XMA: the frames below instead of guest data
  std::vector<float> decoded;
};

struct Voice {
  bool used = false;
  uint16_t generation = 0;
  bool submix = false;
  uint8_t format = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t capacity = 1;
  uint32_t output_count = 0;
  VoiceOutput outputs[kAudioMaxOutputs];
  float level = 1.0f;
  float ratio = 1.0f;  // 2^pitch
  bool started = false;
  bool scheduled = false;  // starts at the next AudioStartScheduledVoices
  bool paused = false;
  bool ended = false;
  bool ever_started = false;
  std::deque<QueuedPacket> packets;
  double position = 0.0;  // sample frames into the front packet
  uint32_t loops_done = 0;
  uint32_t routine = 0;
  uint32_t context = 0;
  bool refusal_logged = false;
  // Submix voices: the frames their senders mixed in, and the effect.
  std::vector<float> input;
  uint32_t effect_kind = 0;
  float wet = 0.0f;
  float feedback = 0.0f;
  uint32_t delay = 0;
  std::vector<float> line;
  uint32_t line_at = 0;
};

struct Completion {
  uint32_t routine;
  uint32_t context;
  uint32_t value;
};

// Frames mixed in one pass of the mixer.
inline constexpr uint32_t kMixChunkFrames = 256;

// The main output's last stage (see RenderAudioFrames): the LFE channel's
// low-pass and the limiter that keeps every sample within full scale.
struct OutputStage {
  // Two biquad sections in series (a fourth-order Butterworth low-pass),
  // each with its two states.
  struct Section {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
  };
  Section lfe[2];
  double gain = 1.0;  // the limiter's gain, 1 while nothing is limited
  uint64_t limited_frames = 0;
  float peak = 0.0f;  // the largest sample before the limiter
};
// Sets the filter up and clears every state (the library's start).
void ResetOutputStage(OutputStage& stage);
// Runs the stage over `frame_count` frames of the main bus.
void RunOutputStage(OutputStage& stage, float* frames, uint32_t frame_count);

struct Library {
  std::mutex mutex;  // the library lock: voices, statistics, started
  bool started = false;
  std::vector<Voice> voices;
  uint64_t frames_mixed = 0;
  uint64_t voices_played = 0;
  uint64_t packets_completed = 0;
  std::vector<float> main_bus = std::vector<float>(kMixChunkFrames * kAudioChannels);
  std::vector<float> scratch = std::vector<float>(kMixChunkFrames * kAudioChannels);
  OutputStage output;

  std::mutex completion_mutex;
  std::condition_variable completion_ready;
  std::condition_variable completion_done;
  std::deque<Completion> completions;
  uint64_t completions_queued = 0;
  uint64_t completions_run = 0;
  bool stop_completions = false;

  std::unique_ptr<XmaDecoder> decoder;

  // Tests: the frames each source voice mixed, by handle.
  bool capture = false;
  std::map<uint32_t, std::vector<float>> captured;
};

Library& TheLibrary();

// The voice a handle names; null (logged with the entry's name) for a bad
// or released one. Under the library lock.
Voice* FindVoice(Library& library, uint32_t handle, const char* entry);
// Queues a packet's completion (when the voice has a routine) and counts it.
// Under the library lock.
void CompletePacket(Library& library, Voice& voice, const QueuedPacket& packet);

// Mixes `frame_count` frames (at most kMixChunkFrames) into the main bus.
// Under the library lock.
void MixChunk(Library& library, uint32_t frame_count);

}  // namespace console::audio_detail

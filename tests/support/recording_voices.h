// Recording voices: what the output layer's voices play, heard per output
// slot. The console audio library runs on its manual clock; each pass mixes
// a set number of frames and keeps, for every slot in use with a voice, the
// frames its audio voice gave (its own channels, before levels and maps),
// as 16-bit samples per input channel. For the sound tests, fuzz targets and
// benchmarks (header only).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "console/audio.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_outputs.h"
#include "rex/memory.h"

namespace vk8test {

// The console audio library started on its manual clock with its voices'
// frames captured, for as long as the object lives (start it before the
// sound player, end it after).
class ManualAudio {
 public:
  ManualAudio() {
    console::UseManualAudioClock(true);
    started_ = console::XAudioInitializeEntry(0) == console::kAudioOk;
    console::CaptureVoiceFramesForTesting(true);
  }
  ~ManualAudio() {
    console::CaptureVoiceFramesForTesting(false);
    console::XAudioShutDownEntry();
  }
  ManualAudio(const ManualAudio&) = delete;
  ManualAudio& operator=(const ManualAudio&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

class RecordingVoices {
 public:
  RecordingVoices(uint32_t /*span*/, int32_t samples_per_pass, bool keep = true)
      : per_pass_(samples_per_pass), keep_(keep), mix_(std::size_t(samples_per_pass) * console::kAudioChannels) {}

  void Pass() {
    console::RenderAudioFrames(mix_.data(), uint32_t(per_pass_));
    console::WaitForAudioCompletions();
    for (uint32_t i = 0; i < game::kSoundOutputSlotCount; ++i) {
      const uint32_t slot = game::SoundOutputSlotAddress(i);
      const game::SoundOutputSlot& s = *rex::GuestRef<game::SoundOutputSlot>(slot);
      if (s.inUse == 0 || s.voice == 0) continue;
      const game::SoundOutputVoice& voice = *rex::GuestRef<game::SoundOutputVoice>(s.voice);
      const std::vector<float> frames = console::TakeCapturedVoiceFramesForTesting(voice.audioVoice);
      const std::size_t count = frames.size() / 2;
      for (int k = 0; k < voice.channelCount && k < 2; ++k) {
        if (keep_) {
          auto& out = taken_[slot][std::size_t(k)];
          for (std::size_t f = 0; f < count; ++f) out.push_back(int16_t(std::lround(frames[2 * f + std::size_t(k)] * 32768.0f)));
        }
        counts_[slot][std::size_t(k)] += int64_t(count);
      }
    }
  }

  // The samples a slot's voice played of an input channel.
  const std::vector<int16_t>& Taken(uint32_t slot, int channel) { return taken_[slot][std::size_t(channel)]; }
  int64_t Count(uint32_t slot, int channel) const {
    const auto it = counts_.find(slot);
    return it == counts_.end() ? 0 : it->second[std::size_t(channel)];
  }

 private:
  int32_t per_pass_;
  bool keep_;
  std::vector<float> mix_;
  std::map<uint32_t, std::array<std::vector<int16_t>, 2>> taken_;
  std::map<uint32_t, std::array<int64_t, 2>> counts_;
};

}  // namespace vk8test

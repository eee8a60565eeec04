// Recording voices: a player of the voice outputs' channel rings, as the
// sound engine behind them would be. Each pass every running voice that is
// not held takes up to a set number of samples from each of its channel
// rings (big-endian 16-bit), keeps them when asked to and counts them
// played; a voice told that no data follows stops once its first ring is
// empty. For the sound tests, fuzz targets and benchmarks (header only).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "rex/memory.h"

namespace vk8test {

class RecordingVoices {
 public:
  // span: guest room for one DataSpan.
  RecordingVoices(uint32_t span, int32_t samples_per_pass, bool keep = true)
      : span_(span), per_pass_(samples_per_pass), keep_(keep) {}

  void Pass() {
    for (uint32_t i = 0; i < game::kVoiceOutputCount; ++i) {
      const uint32_t address = game::VoiceOutputAddress(i);
      game::VoiceOutput& v = *rex::GuestRef<game::VoiceOutput>(address);
      if (v.inUse == 0 || v.running == 0 || v.hold != 0) continue;
      for (int k = 0; k < v.channelCount && k < 2; ++k) {
        const int32_t taken = Take(v.rings[k], address, k);
        if (k == 0) v.samplesPlayed = v.samplesPlayed + uint32_t(taken);
      }
      if (v.endOfData != 0 && game::GetAvailable(v.rings[0], 1) == 0) v.running = 0;
    }
  }

  // The samples a voice took from its channel ring.
  const std::vector<int16_t>& Taken(uint32_t voice, int channel) { return taken_[voice][std::size_t(channel)]; }
  int64_t Count(uint32_t voice, int channel) const {
    const auto it = counts_.find(voice);
    return it == counts_.end() ? 0 : it->second[std::size_t(channel)];
  }

 private:
  int32_t Take(uint32_t ring, uint32_t voice, int channel) {
    int32_t taken = 0;
    while (taken < per_pass_) {
      game::TakeRegion(ring, 1, 2 * (per_pass_ - taken), span_);
      const game::DataSpan data = *rex::GuestRef<game::DataSpan>(span_);
      if (data.length <= 0) break;
      const int32_t samples = int32_t(data.length) / 2;
      if (keep_) {
        auto& out = taken_[voice][std::size_t(channel)];
        for (int32_t i = 0; i < samples; ++i) out.push_back(rex::Load<int16_t>(uint32_t(data.address) + 2 * uint32_t(i)));
      }
      game::PutRegion(ring, 0, span_);
      taken += samples;
      if (samples == 0) break;
    }
    counts_[voice][std::size_t(channel)] += taken;
    return taken;
  }

  uint32_t span_;
  int32_t per_pass_;
  bool keep_;
  std::map<uint32_t, std::array<std::vector<int16_t>, 2>> taken_;
  std::map<uint32_t, std::array<int64_t, 2>> counts_;
};

}  // namespace vk8test

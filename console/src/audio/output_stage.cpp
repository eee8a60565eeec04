// The main output's last stage, what the console's six-channel output does
// to the mix before it leaves the console: the low-frequency channel is a
// band-limited channel (a fourth-order low-pass at 120 Hz keeps only its low
// band), and no sample leaves full scale (a limiter over the six channels
// together lowers the gain at once where the mix would pass it and lets it
// recover over a fifth of a second, so the device never clips).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio_voices.h"

namespace console::audio_detail {

namespace {

constexpr uint32_t kLfeChannel = 3;
constexpr double kLfeCutoff = 120.0;
// The two sections' quality factors of a fourth-order Butterworth response.
constexpr double kSectionQ[2] = {0.54119610, 1.30656296};
// The limiter's recovery: the gain moves 1/e of its way back to 1 in this
// many seconds.
constexpr double kLimiterRelease = 0.2;
// The largest sample the stage takes as sound (96 dB past full scale, far
// past any sum of the game's voices); larger ones, infinities and
// not-a-numbers are silence.
constexpr float kLargestSample = 65536.0f;
// Where the recovering gain counts as 1 again (0.01 dB below it; steps
// towards 1 would get there only in the limit).
constexpr double kLimiterRest = 0.999;

float Filter(OutputStage::Section& s, float sample) {
  // Transposed direct form II, in double.
  const double x = sample;
  const double y = s.b0 * x + s.z1;
  s.z1 = s.b1 * x - s.a1 * y + s.z2;
  s.z2 = s.b2 * x - s.a2 * y;
  return float(y);
}

}  // namespace

void ResetOutputStage(OutputStage& stage) {
  const double w = 2.0 * std::numbers::pi * kLfeCutoff / double(kAudioSampleRate);
  const double cosine = std::cos(w);
  for (int i = 0; i < 2; ++i) {
    const double alpha = std::sin(w) / (2.0 * kSectionQ[i]);
    const double a0 = 1.0 + alpha;
    OutputStage::Section& s = stage.lfe[i];
    s.b0 = (1.0 - cosine) / 2.0 / a0;
    s.b1 = (1.0 - cosine) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * cosine / a0;
    s.a2 = (1.0 - alpha) / a0;
    s.z1 = s.z2 = 0.0;
  }
  stage.gain = 1.0;
  stage.limited_frames = 0;
  stage.peak = 0.0f;
}

void RunOutputStage(OutputStage& stage, float* frames, uint32_t frame_count) {
  static const double recovery = 1.0 - std::exp(-1.0 / (kLimiterRelease * double(kAudioSampleRate)));
  for (uint32_t f = 0; f < frame_count; ++f) {
    float* frame = frames + std::size_t(f) * kAudioChannels;
    // A sum that overflowed (or came near it) reaches no speaker, and
    // leaves nothing in the filter to ring on.
    for (uint32_t c = 0; c < kAudioChannels; ++c) {
      if (!(std::fabs(frame[c]) <= kLargestSample)) frame[c] = 0.0f;
    }
    frame[kLfeChannel] = Filter(stage.lfe[1], Filter(stage.lfe[0], frame[kLfeChannel]));
    float peak = 0.0f;
    for (uint32_t c = 0; c < kAudioChannels; ++c) peak = std::max(peak, std::fabs(frame[c]));
    stage.peak = std::max(stage.peak, peak);
    double gain = stage.gain + (1.0 - stage.gain) * recovery;
    if (gain > kLimiterRest) gain = 1.0;
    if (double(peak) * gain > 1.0) gain = 1.0 / double(peak);
    if (gain < 1.0) {
      ++stage.limited_frames;
      for (uint32_t c = 0; c < kAudioChannels; ++c) frame[c] = std::clamp(float(double(frame[c]) * gain), -1.0f, 1.0f);
    }
    stage.gain = gain;
  }
}

}  // namespace console::audio_detail

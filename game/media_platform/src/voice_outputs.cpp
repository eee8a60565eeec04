#include "game/media_platform/voice_outputs.h"

#include <algorithm>

#include "console/crt.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/voice_layer.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

VoiceOutput* VoiceAt(uint32_t voice) { return voice != 0 ? &*GuestRef<VoiceOutput>(voice) : nullptr; }

}  // namespace

uint32_t VoiceOutCreate(uint32_t rings, int32_t channels) {
  static StandInOnce once;
  once.Log("Voice output", "voices keep their rings and settings and play nothing");
  for (uint32_t i = 0; i < kVoiceOutputCount; ++i) {
    VoiceOutput& v = *GuestRef<VoiceOutput>(VoiceOutputAddress(i));
    if (v.inUse != 0) continue;
    console::memset(VoiceOutputAddress(i), 0, sizeof(VoiceOutput));
    v.inUse = 1;
    v.channelCount = uint8_t(channels);
    for (int32_t k = 0; k < channels && k < 2; ++k) v.rings[k] = Load<uint32_t>(rings + 4 * uint32_t(k));
    return VoiceOutputAddress(i);
  }
  return 0;
}

void VoiceOutRelease(uint32_t voice) {
  if (voice != 0) console::memset(voice, 0, sizeof(VoiceOutput));
}

void VoiceOutSetRunning(uint32_t voice, int32_t flag) {
  VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr) return;
  if (flag != 1) {
    VoiceOutStop(voice);
    return;
  }
  v->running = 1;
  v->samplesPlayed = 0;
  v->endOfData = 0;
}

void VoiceOutStop(uint32_t voice) {
  if (VoiceOutput* v = VoiceAt(voice)) {
    v->running = 0;
    v->endOfData = 0;
  }
}

void VoiceOutStopIfFlag(uint32_t voice, int32_t flag) {
  if (flag != 0) VoiceOutStop(voice);
}

int32_t VoiceOutQueuedSamples(uint32_t voice) {
  const VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr || v->rings[0] == 0) return 0;
  return GetAvailable(v->rings[0], 1) / 2;
}

int32_t VoiceOutSetChannelCount(uint32_t voice, int32_t channels) {
  VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr || v->inUse == 0 || (channels != 1 && channels != 2)) {
    MwLogMessage("voice output: a channel count of 1 or 2 on a voice is needed");
    return -1;
  }
  v->channelCount = uint8_t(channels);
  return 0;
}

void VoiceOutSetSampleRate(uint32_t voice, uint32_t rate) {
  VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr || v->inUse == 0) {
    MwLogMessage("voice output sample rate: no voice");
    return;
  }
  v->sampleRate = rate;
}

void VoiceOutSetEndFlag(uint32_t voice) {
  VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr || v->inUse == 0) {
    MwLogMessage("voice output end: no voice");
    return;
  }
  v->endOfData = 1;
}

void VoiceOutSetHold(uint32_t voice, int32_t flag) {
  if (VoiceOutput* v = VoiceAt(voice)) v->hold = flag != 0 ? 1 : 0;
}

void VoiceOutSetVolume(uint32_t voice, int32_t level) {
  if (VoiceOutput* v = VoiceAt(voice)) v->volume = level;
}

void VoiceOutSetPan(uint32_t voice, int32_t channel, int32_t pan) {
  VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr || channel < 0 || channel > 1) return;
  v->pan[channel] = int16_t(std::clamp(pan, -15, 15));
}

void VoiceOutGetPosition(uint32_t voice, uint32_t samples_out, uint32_t rate_out) {
  const VoiceOutput* v = VoiceAt(voice);
  if (v == nullptr) return;
  Store<uint32_t>(samples_out, v->samplesPlayed);
  Store<uint32_t>(rate_out, v->sampleRate);
}

int32_t VoiceOutGetState(uint32_t voice) {
  const VoiceOutput* v = VoiceAt(voice);
  return v != nullptr && v->running != 0 ? 2 : 0;
}

int32_t ServiceVoiceOutputs() { return 0; }

void RouteOutputChannel(uint32_t output, int32_t channel, int32_t slot, int32_t level) {
  LockMiddleware();
  if (output == 0 || GuestRef<SoundOutput>(output)->inUse == 0) {
    MwLogMessage("voice output routing: no sound output in use");
  } else if (VoiceOutput* v = VoiceAt(GuestRef<SoundOutput>(output)->voice)) {
    if (channel >= 0 && channel < 2 && slot >= 0 && slot < 6) {
      v->levels[channel][slot] = level;
      v->slotMask[channel] = uint8_t(v->slotMask[channel] | (1u << slot));
    }
    v->routed = 1;
  }
  UnlockMiddleware();
}

}  // namespace game

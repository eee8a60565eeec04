/*
 * Plays sound through a fixed table of output slots, each tying one voice to the queues that feed
 * it. A slot's guest address is its handle, and 0 means none. VoiceOutInit has to come first
 * because it zeroes the table; VoiceOutCreate then claims a slot, the setters act on its voice,
 * and VoiceOutExecuteServer steps the voices. Init and shutdown are counted, so just the first and
 * the last user touch the table.
 */
#include "game/media_platform/voice_outputs.h"

#include <algorithm>
#include <cstdlib>

#include "console/crt.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_layer.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/call_trace.h"
#include "media_internal.h"

namespace game {

namespace {

SoundOutputSlot& S(uint32_t slot) { return *SlotAt(slot); }
// Slot 0 gives voice 0, so one test of the result covers both a null slot and a slot without a
// voice.
uint32_t VoiceOf(uint32_t slot) { return slot != 0 ? uint32_t(S(slot).voice) : 0u; }

}  // namespace

void VoiceOutInit() {
  auto layer = VoiceLayer();
  if (media::AddShared(layer->outputUsers, 1) != 1) return;
  VoiceLayerInitialize();
  console::memset(kSoundOutputSlotsAddress, 0, kSoundOutputSlotCount * sizeof(SoundOutputSlot));
}

void VoiceOutShutdown() {
  TraceCall("VoiceOutShutdown");
  auto layer = VoiceLayer();
  if (media::AddShared(layer->outputUsers, -1) != 0) return;
  // Voices are released while the voice layer is still up; its engine lock may go in
  // VoiceLayerFinalize.
  for (uint32_t i = 0; i < kSoundOutputSlotCount; ++i) {
    if (S(SoundOutputSlotAddress(i)).inUse != 0) VoiceOutRelease(SoundOutputSlotAddress(i));
  }
  VoiceLayerFinalize();
  console::memset(kSoundOutputSlotsAddress, 0, kSoundOutputSlotCount * sizeof(SoundOutputSlot));
}

uint32_t VoiceOutCreate(uint32_t queues, int32_t count) {
  for (uint32_t i = 0; i < kSoundOutputSlotCount; ++i) {
    const uint32_t slot = SoundOutputSlotAddress(i);
    if (S(slot).inUse != 0) continue;
    console::memset(slot, 0, sizeof(SoundOutputSlot));
    // On failure inUse is still 0, so a later call can claim the same slot.
    if (CreateSoundVoiceLocked(rex::HostToGuest(&S(slot).voice)) == -1 || S(slot).voice == 0) return 0;
    SetSoundVoiceSources(S(slot).voice, queues, count, kSoundOutputStepByteLimit);
    // Queue handles are 32-bit guest words, so the second is read at queues + 4. With a count of
    // 1, queues[1] stays 0 from the memset.
    for (int32_t k = 0; k < count && k < 2; ++k) S(slot).queues[k] = Load<uint32_t>(queues + 4 * uint32_t(k));
    S(slot).channelCount = count;
    S(slot).inUse = 1;
    return slot;
  }
  return 0;
}

void VoiceOutRelease(uint32_t slot) {
  if (slot == 0) return;
  if (VoiceOf(slot) != 0) StopSoundVoice(VoiceOf(slot));
  if (const uint32_t voice = VoiceOf(slot); voice != 0) {
    DestroySoundVoiceLocked(voice);
    S(slot).voice = 0;
  }
  // Clearing inUse frees the slot for VoiceOutCreate. The stored pans and levelsSet go too, so the
  // next owner starts with panning active.
  console::memset(slot, 0, sizeof(SoundOutputSlot));
}

void VoiceOutStop(uint32_t slot) {
  if (const uint32_t voice = VoiceOf(slot); voice != 0) StopSoundVoice(voice);
}

void VoiceOutStopIfFlag(uint32_t slot, int32_t flag) {
  if (const uint32_t voice = VoiceOf(slot); voice != 0 && flag != 0) StopSoundVoice(voice);
}

void VoiceOutSetRunning(uint32_t slot, int32_t flag) {
  const uint32_t voice = VoiceOf(slot);
  if (voice == 0) return;
  if (flag == 1) {
    StartSoundVoice(voice);
  } else {
    StopSoundVoice(voice);
  }
}

void VoiceOutGetPosition(uint32_t slot, uint32_t position_out, uint32_t rate_out) {
  const uint32_t voice = VoiceOf(slot);
  if (voice == 0) return;
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(16);
  // The position takes the first 8 bytes and the rate the word at offset 8. Both are zeroed first,
  // so a getter that writes nothing yields 0.
  Store<int64_t>(words, 0);
  GetVoicePositionLocked(voice, words);
  // Only the low 32 bits reach the caller: position 0x100000005 is stored as 5.
  Store<uint32_t>(position_out, uint32_t(uint64_t(Load<int64_t>(words))));
  Store<int32_t>(words + 8, 0);
  GetSoundVoiceRate(voice, words + 8);
  Store<int32_t>(rate_out, Load<int32_t>(words + 8));
}

int32_t VoiceOutGetQueuedSamples(uint32_t slot) {
  // Halves the amount queue 0 reports, so 4096 available gives 2048. The slot must not be 0, as it
  // is read without a check.
  return int32_t(uint32_t(GetAvailable(S(slot).queues[0], 1)) >> 1);
}

int32_t VoiceOutMaxValue(uint32_t) { return 0x7FFFFFFF; }

int32_t VoiceOutGetState(uint32_t slot) {
  const uint32_t voice = VoiceOf(slot);
  if (voice == 0) return 0;
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  Store<int32_t>(word, 0);
  GetSoundVoiceState(voice, word);
  // Callers see two states: 2 while the voice plays and 0 for everything else, including a slot
  // without a voice.
  return Load<int32_t>(word) == kSoundVoicePlaying ? 2 : 0;
}

void VoiceOutExecuteServer() {
  int32_t in_use = 0;
  for (uint32_t i = 0; i < kSoundOutputSlotCount; ++i) {
    const uint32_t slot = SoundOutputSlotAddress(i);
    if (S(slot).inUse == 0) continue;
    if (const uint32_t voice = VoiceOf(slot); voice != 0) StepSoundVoice(voice);
    ++in_use;
  }
  // The update is finished once, after all the voices have been stepped, and skipped when no slot
  // is in use.
  if (in_use > 0) FinishVoiceUpdate();
}

void VoiceOutSetChannelCount(uint32_t slot, int32_t count) {
  if (const uint32_t voice = VoiceOf(slot); voice != 0) SetSoundVoiceChannelCount(voice, count);
}

void VoiceOutSetSampleRate(uint32_t slot, int32_t rate) {
  if (const uint32_t voice = VoiceOf(slot); voice != 0) SetSoundVoiceRate(voice, rate);
}

void VoiceOutSetVolume(uint32_t slot, int32_t volume) {
  if (slot == 0) return;
  if (const uint32_t voice = VoiceOf(slot); voice != 0) SetVoiceVolume(voice, VoiceLevelFromValue(volume));
  // The unconverted value is kept, even when there is no voice to apply it to.
  S(slot).volume = volume;
}

void VoiceOutSetPan(uint32_t slot, int32_t input, int32_t pan) {
  if (slot == 0 || input < 0 || input > 1) return;
  SoundOutputSlot& s = S(slot);
  s.pan[input] = pan;
  // Levels set by VoiceOutSetSpeakerLevel win over panning: from then on a pan is recorded but not
  // applied, until the slot is cleared.
  if (s.levelsSet != 0) return;
  const VoiceLayerConstants& c = *VoiceConstants();
  // Each table index is the distance of the pan from a speaker's place (left -15, right 15, centre
  // 0), capped at 15. Pan -5 gives left 10, right 15 (cut from 20) and centre 5. The other three
  // speakers get the floor level.
  const int32_t left = std::min(std::abs(pan + 15), 15);
  const int32_t right = std::min(std::abs(pan - 15), 15);
  const int32_t centre = std::min(std::abs(pan), 15);
  const float levels[kVoiceSpeakers] = {c.panTable[left], c.panTable[right], c.panTable[centre],
                                        c.floorLevel,     c.floorLevel,      c.floorLevel};
  for (int32_t speaker = 0; speaker < kVoiceSpeakers; ++speaker) {
    SetVoiceChannelLevelLocked(s.voice, input, speaker, levels[speaker]);
  }
}

void VoiceOutSetSpeakerLevel(uint32_t slot, int32_t input, int32_t speaker, int32_t level) {
  if (slot == 0) return;
  if (const uint32_t voice = VoiceOf(slot); voice != 0) {
    SetVoiceChannelLevelLocked(voice, input, speaker, VoiceLevelFromValue(level));
  }
  S(slot).levelsSet = 1;
}

void VoiceOutSetEndFlag(uint32_t slot) {
  if (const uint32_t voice = VoiceOf(slot); voice != 0) MarkSoundVoiceEnd(voice);
}

void VoiceOutSetPause(uint32_t slot, int32_t flag) {
  if (flag != 0) {
    PauseSoundVoice(VoiceOf(slot));
  } else {
    ResumeSoundVoice(VoiceOf(slot));
  }
}

void RouteOutputChannel(uint32_t output, int32_t channel, int32_t speaker, int32_t level) {
  // Held from the inUse test to the level change, and released on both paths.
  LockMiddleware();
  if (output == 0 || GuestRef<SoundOutput>(output)->inUse == 0) {
    MwLogMessage("voice output routing: no sound output in use");
  } else {
    VoiceOutSetSpeakerLevel(GuestRef<SoundOutput>(output)->voice, channel, speaker, level);
  }
  UnlockMiddleware();
}

}  // namespace game

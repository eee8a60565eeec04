/*
 * Plays and updates cues that have a place in the 3D world. Each call first gets the cue's preset,
 * then builds a source record and an empty parameter block on a guest stack frame, lets
 * UpdateSoundEnvironment work on them, and hands the block to the cue manager. The first step that
 * fails ends the call with its status, so no cue is started or updated with a block from a failed
 * environment step.
 */
#include "game/sound/cue_3d.h"

#include <cstddef>

#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_environment.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// The source record {position, velocity, preset} on the caller's frame.
uint32_t SourceRecord(GuestStackFrame& frame, uint32_t position, uint32_t velocity, int32_t preset) {
  // The record lives in the caller's frame, so its address is good only while that frame exists.
  const uint32_t source = frame.Allocate(sizeof(Cue3DSource));
  auto s = GuestRef<Cue3DSource>(source);
  for (uint32_t i = 0; i < 3; ++i) {
    s->position[i] = Load<float>(position + 4 * i);
    s->velocity[i] = Load<float>(velocity + 4 * i);
  }
  s->preset = preset;
  return source;
}

}  // namespace

int32_t PlayCue3DInSlot(int32_t bank_slot, int32_t cue_index, float volume, int32_t c, uint32_t listener,
                        uint32_t position, uint32_t velocity, uint32_t play_id_out) {
  const int32_t preset = GetEntrySoundValue(bank_slot, cue_index);
  // A negative preset is an error status and goes back to the caller unchanged.
  if (preset < 0) return preset;
  GuestStackFrame frame;
  const uint32_t source = SourceRecord(frame, position, velocity, preset);
  const uint32_t block = frame.Allocate(4 * kParams3DWords);
  if (const int32_t status = UpdateSoundEnvironment(listener, source, block); status != 0) return status;
  return PlayCueEx(bank_slot, cue_index, -1, volume, Load<float>(kSoundZero), c, block, play_id_out);
}

int32_t PlayCue3DDefault(int32_t bank_slot, int32_t cue_index, uint32_t listener, uint32_t position,
                         uint32_t velocity, uint32_t play_id_out) {
  return PlayCue3DInSlot(bank_slot, cue_index, Load<float>(kSoundOne), 0, listener, position, velocity, play_id_out);
}

int32_t PlayCue3DById(int32_t bank_id, int32_t cue_index, float volume, int32_t c, uint32_t listener,
                      uint32_t position, uint32_t velocity, uint32_t play_id_out) {
  const int32_t slot = FindBankSlotById(bank_id);
  // Slots are not negative; a negative value is the status of the failed search.
  if (slot < 0) return slot;
  return PlayCue3DInSlot(slot, cue_index, volume, c, listener, position, velocity, play_id_out);
}

int32_t UpdatePlayingCue3D(uint32_t play_id, float volume, int32_t c, uint32_t listener, uint32_t position,
                           uint32_t velocity) {
  // One search for the first instance with the id serves the preset's and
  // the update's scans (the environment step changes no instance).
  const uint32_t first = FirstInstanceWithPlayId(play_id);
  const int32_t preset = CueSoundValueFrom(first, play_id);
  // Unlike the play path, the lookup's own status is replaced here, so callers see one code for a
  // play id that yields no preset.
  if (preset < 0) return kSndNoSuchPlayId;
  GuestStackFrame frame;
  const uint32_t source = SourceRecord(frame, position, velocity, preset);
  const uint32_t block = frame.Allocate(4 * kParams3DWords);
  if (const int32_t status = UpdateSoundEnvironment(listener, source, block); status != 0) return status;
  return UpdateCueInstancesFrom(first, play_id, volume, Load<float>(kSoundZero), c, block);
}

int32_t StopCue(uint32_t play_id) { return StopCueByPlayId(play_id); }

}  // namespace game

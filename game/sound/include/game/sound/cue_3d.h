// Positioned (3D) cues: started and refreshed with the 3D parameter block
// that the sound environment computes from a listener and the source's
// position and velocity (three floats each, read only).
#pragma once

#include <cstdint>

namespace game {

int32_t PlayCue3DInSlot(int32_t bank_slot, int32_t cue_index, float volume, int32_t c, uint32_t listener,
                        uint32_t position, uint32_t velocity, uint32_t play_id_out);
int32_t PlayCue3DDefault(int32_t bank_slot, int32_t cue_index, uint32_t listener, uint32_t position,
                         uint32_t velocity, uint32_t play_id_out);
int32_t PlayCue3DById(int32_t bank_id, int32_t cue_index, float volume, int32_t c, uint32_t listener,
                      uint32_t position, uint32_t velocity, uint32_t play_id_out);
int32_t UpdatePlayingCue3D(uint32_t play_id, float volume, int32_t c, uint32_t listener, uint32_t position,
                           uint32_t velocity);
int32_t StopCue(uint32_t play_id);

}  // namespace game

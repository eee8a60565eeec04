// The voice-line player: one spoken line at a time from its own stream
// slot, the entry chosen from the line kind (0..60), the game's random
// generator and the speech variant of the sound settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/audio_control/stream_slots.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct VoiceLinePlayer {
  be<uint32_t> classTable;  // slot 0: the destructor (player, flags)
  uint8_t firstLinePending;
  uint8_t pad[3];
  StreamSlotHolder slot;
};
static_assert(sizeof(VoiceLinePlayer) == 12);
static_assert(offsetof(VoiceLinePlayer, slot) == 8);

inline constexpr uint32_t kVoiceLineKinds = 61;
inline constexpr uint32_t kVoiceLinePlayerClass = kAudioControlDataBlock + 0x200;

// The speech variant (the settings block's fourth word; SndGetSettingWord) for selector 0;
// -1 for any other selector.
int32_t GetVoiceSetSetting(uint32_t facade, int32_t selector);

// The clip player's construction (ConstructClipPlayer; the start-up list's
// InitStreamTableGlobals for the front end's player).
uint32_t ConstructVoiceLinePlayer(uint32_t player, int32_t channel, int32_t file_index);
// Releases the slot holder; frees the player when bit 0 of `flags` is set.
void DestroyVoiceLinePlayer(uint32_t player, uint32_t flags);
// The deleting destructor of the voice-line player's class (the front
// end's menu stream player is one): its class stored back, the slot holder
// released, the player freed when bit 0 of `flags` is set; the player back.
uint32_t DestroyMenuStreamPlayer(uint32_t player, uint32_t flags);
// Other code calls these three PlayRandomClip, StopClipPlayer and
// IsClipPlayerIdle.
int32_t PlayVoiceLine(uint32_t player, int32_t kind);
// The front end's name of the same routine: a random entry of stream list
// (line kind) `list` played on the player's slot.
inline int32_t PickRandomStream(uint32_t player, int32_t list) { return PlayVoiceLine(player, list); }
int32_t ChooseVoiceLine(uint32_t player, int32_t kind);
int32_t ChooseKindZeroLine(uint32_t player);
int32_t IsVoiceLineIdle(uint32_t player);
int32_t StopVoiceLine(uint32_t player);
// The front end's voice player (channel 2, stream file 2), whose spoken menu
// lines the front end's sound requests play: built by the static
// initialiser at position 163, which registers the exit routine that
// releases its slot.
inline constexpr uint32_t kFrontEndVoicePlayer = kAudioControlDataBlock + 0x220;
inline constexpr int kFrontEndVoicePlayerPosition = 163;
void FrontEndVoicePlayerInitialiser();
void FrontEndVoicePlayerExitRoutine();

void RegisterVoiceLineRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

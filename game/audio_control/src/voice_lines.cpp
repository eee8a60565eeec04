/*
 * Turns a voice line kind into a stream line number and plays it through the stream slot held
 * inside the player. The choice depends on the voice set setting read through the sound facade and
 * on random draws; kind zero also depends on a one-shot flag in the player. One player at a fixed
 * address is built by the initialiser, which also registers the exit routine that releases its
 * slot.
 */
#include "game/audio_control/voice_lines.h"

#include "console/crt.h"
#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/sound_facade.h"
#include "game/support/class_table.h"

namespace game {

namespace {

constexpr ClassSlot kVoiceLinePlayerSlots[] = {MakeClassSlot<&DestroyMenuStreamPlayer>()};
constexpr ClassSlot kFrontEndVoiceRoutines[] = {MakeClassSlot<&FrontEndVoicePlayerInitialiser>(),
                                                MakeClassSlot<&FrontEndVoicePlayerExitRoutine>()};

GuestRef<VoiceLinePlayer> Player(uint32_t player) { return GuestRef<VoiceLinePlayer>(player); }
uint32_t HolderOf(uint32_t player) { return player + uint32_t(offsetof(VoiceLinePlayer, slot)); }
int32_t Variant() { return GetVoiceSetSetting(SoundFacade(), 0); }

}  // namespace

// Selector 0 is the one setting served here; other selectors give -1. Without a settings block the
// answer is 0, which the line choice treats as its default set.
int32_t GetVoiceSetSetting(uint32_t facade, int32_t selector) {
  if (selector != 0) return -1;
  const uint32_t settings = GuestRef<SoundFacadeState>(facade)->outputSettings;
  return settings != 0 ? int32_t(GuestRef<SoundSettingsBlock>(settings)->voiceSet) : 0;
}

uint32_t ConstructVoiceLinePlayer(uint32_t player, int32_t channel, int32_t file_index) {
  WriteClassTable(kVoiceLinePlayerClass, kVoiceLinePlayerSlots);
  Player(player)->classTable = kVoiceLinePlayerClass;
  CreateStreamSlotHolder(HolderOf(player));
  SetHeldStreamSlotName(HolderOf(player), channel, file_index);
  Player(player)->firstLinePending = 1;
  return player;
}

// The held slot is released first; bit 0 of the flags then decides whether the player's memory
// goes back to the heap.
void DestroyVoiceLinePlayer(uint32_t player, uint32_t flags) {
  ReleaseStreamSlotObject(HolderOf(player));
  if ((flags & 1) != 0) console::OperatorDelete(player);
}

uint32_t DestroyMenuStreamPlayer(uint32_t player, uint32_t flags) {
  Player(player)->classTable = kVoiceLinePlayerClass;
  DestroyVoiceLinePlayer(player, flags);
  return player;
}

int32_t PlayVoiceLine(uint32_t player, int32_t kind) {
  return PlayHeldStreamSlot(HolderOf(player), 0, ChooseVoiceLine(player, kind));
}

// The draw is taken before the range check, so a refused kind still advances the random sequence.
// A negative kind becomes a huge unsigned value and is refused with -1 too.
int32_t ChooseVoiceLine(uint32_t player, int32_t kind) {
  const uint32_t r = GetRandom();
  const uint32_t k = uint32_t(kind);
  if (k >= kVoiceLineKinds) return -1;
  const int32_t variant = Variant();
  if (k == 0) return ChooseKindZeroLine(player);
  if (k == 1) return int32_t(746 + r % 3);
  if (k <= 7) return int32_t(k + 749);
  if (k <= 15) return int32_t(k + 750);
  if (k == 16) return variant == 1 ? 946 : variant == 2 ? 816 : int32_t(7 + r % 4);
  if (k == 17) return variant == 1 ? 947 : variant == 2 ? int32_t(817 + r % 2) : int32_t(12 + r % 4);
  if (k <= 45) return int32_t(k + 748);
  if (k <= 55) return int32_t(k + 749);
  if (k == 56) return 807;
  if (k <= 59) {
    const uint32_t n = k - 57;
    return variant == 1 ? int32_t(1135 + 2 * n + r % 2) : variant == 2 ? int32_t(926 + n) : int32_t(808 + n);
  }
  return int32_t(805 + r % 2);
}

int32_t ChooseKindZeroLine(uint32_t player) {
  const uint32_t r = GetRandom();
  const int32_t variant = Variant();
  if (variant == 1) return int32_t(937 + r % 9);
  if (variant == 2) return int32_t(749 + r % 2);
  auto p = Player(player);
  if (p->firstLinePending == 1) {
    // The choice itself uses up the flag, whether or not the line then plays. Variants 1 and 2
    // return earlier and leave it set.
    p->firstLinePending = 0;
    return int32_t(749 + r % 2);
  }
  const uint32_t m = r % 9;
  // Remainders 0 to 6 are the line numbers themselves; 7 and 8 become 749 and 750.
  return m <= 6 ? int32_t(m) : int32_t(749 + (m - 7));
}

int32_t IsVoiceLineIdle(uint32_t player) { return IsHeldStreamSlotIdle(HolderOf(player)); }
int32_t StopVoiceLine(uint32_t player) { return StopHeldStreamSlot(HolderOf(player)); }

void FrontEndVoicePlayerInitialiser() {
  ConstructVoiceLinePlayer(kFrontEndVoicePlayer, 2, 2);
  console::atexit(rex::HostRoutineAddress<&FrontEndVoicePlayerExitRoutine>());
}

void FrontEndVoicePlayerExitRoutine() {
  Player(kFrontEndVoicePlayer)->classTable = kVoiceLinePlayerClass;
  ReleaseStreamSlotObject(HolderOf(kFrontEndVoicePlayer));
}

void RegisterVoiceLineRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kVoiceLinePlayerSlots);
  RegisterClassTable(builder, kFrontEndVoiceRoutines);
}

}  // namespace game

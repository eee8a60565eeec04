/*
 * Turns a menu cue number into a sound by its range: game cues, voice-line streams or interface
 * sounds. PlayMenuCue tests the ranges in that order, maps the number to a mix, list or sound, and
 * calls the sound routine by its guest address. Interface sounds share two voices, which the two
 * initialisers must set up before the first cue. Numbers that map to nothing are ignored silently.
 */
#include "game/front_end/menu_cues.h"

#include <bitset>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/audio_control/cue_slots.h"
#include "game/audio_control/voice_lines.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The two voices: cue slots of our own data, which their static initialisers
// set to play id 0 and bank -1.
uint32_t Voices() {
  // Both voices lie in one block, B directly after A, and the block is allocated once so that
  // their addresses stay the same.
  static const uint32_t voices = rex::memory::AllocateGuestData(2 * sizeof(IdPair));
  return voices;
}

// The three sound families' entries, called through the function table so
// that every caller reaches the same routine.
constexpr ClassSlot kMenuCueCalls[] = {MakeClassSlot<&PlayGameCue>(), MakeClassSlot<&PlayVoiceLine>()};
uint32_t PlayGameCueAddress() { return kMenuCueCalls[0].address(); }
uint32_t PickRandomStreamAddress() { return kMenuCueCalls[1].address(); }

}  // namespace

uint32_t MenuGameCueRoutine() { return PlayGameCueAddress(); }
uint32_t MenuStreamRoutine() { return PickRandomStreamAddress(); }

uint32_t InterfaceSoundVoiceA() { return Voices(); }
uint32_t InterfaceSoundVoiceB() { return Voices() + sizeof(IdPair); }
uint32_t MenuStreamPlayer() { return kFrontEndVoicePlayer; }
uint32_t MenuCueObject() { return kGameCuePlayer; }

int32_t MenuStreamList(int32_t cue) {
  if (cue < kFirstStreamCueId || cue > kLastStreamCueId) return -1;
  // The mapping is not one straight run: 10016 gives list 15 but 10017 gives 18, so lists 16 and
  // 17 are not reached.
  if (cue <= 10016) return cue - 10001;
  if (cue <= 10025) return cue - 9999;
  // These two are swapped against the run around them: 10025 gives 26, 10026 gives 28, 10027 gives
  // 27 and 10028 gives 29.
  if (cue == 10026) return 28;
  if (cue == 10027) return 27;
  if (cue <= 10055) return cue - 9999;
  return 60;
}

int32_t MenuInterfaceSound(int32_t cue) {
  if (cue < 1 || cue > kLastInterfaceCueId) return -1;
  // Cues 1 to 3 give sounds 0 to 2, and 4 to 30 give 6 to 32. 31 and 32 are crossed to 35 and 34,
  // and from 33 on the numbers start again at 2, so cues 3 and 33 share a sound.
  if (cue <= 3) return cue - 1;
  if (cue <= 30) return cue + 2;
  if (cue == 31) return 35;
  if (cue == 32) return 34;
  return cue - 31;
}

bool PlaysOnVoiceB(int32_t sound) { return sound == 17 || sound == 18 || sound == 24; }

void PlayMenuCue(int32_t cueId) {
  const int32_t cue = cueId;
  if (cue >= kFirstGameCueId && cue <= kLastGameCueId) {
    const int32_t n = cue - kFirstGameCueId;
    // The offset's tens are the group and its last digit the mix: offset 23 plays mix 3 of group
    // 2. Last digits 4 to 9 play nothing, and the cue still ends here.
    if (n % 10 <= 3) {
      CallGuest(PlayGameCueAddress(), MenuCueObject(), n / 10, n % 10);
      // The first selection of each game cue's mix is logged.
      static std::bitset<kLastGameCueId - kFirstGameCueId + 1> logged;
      if (!logged.test(uint32_t(n))) {
        logged.set(uint32_t(n));
        if (auto* log = CoreLogger()) log->info("[ui] menu cue {}: game cue mix {} of group {}", cue, n % 10, n / 10);
      }
    }
    return;
  }
  // The range reaches to 20000, beyond the last mapped stream cue, so unmapped numbers in between
  // stop here and are not tried as interface sounds.
  if (cue >= kFirstStreamCueId && cue <= 20000) {
    const int32_t list = MenuStreamList(cue);
    if (list < 0) return;
    // This one cue stays silent while the progress block's event state is 0.
    if (cue == kEventStreamCueId && GuestRef<ProgressBlock>(kProgressBlock)->eventState == 0) return;
    // PickRandomStream.
    CallGuest(PickRandomStreamAddress(), MenuStreamPlayer(), list);
    return;
  }
  if (const int32_t sound = MenuInterfaceSound(cue); sound >= 0) {
    // The result is kept because a negative one means that nothing started; such a cue is not
    // marked as logged, and a later successful start still is.
    const int32_t started = CallGuest<int32_t>(
        kPlayUiSoundAddress, PlaysOnVoiceB(sound) ? InterfaceSoundVoiceB() : InterfaceSoundVoiceA(), sound);
    // The first start of each interface cue is logged.
    static std::bitset<kLastInterfaceCueId + 1> logged;
    // A sound of 0 or more implies a cue from 1 to kLastInterfaceCueId, so the index fits the bit
    // set.
    if (started >= 0 && !logged.test(uint32_t(cue))) {
      logged.set(uint32_t(cue));
      if (auto* log = CoreLogger()) {
        log->info("[ui] menu cue {}: interface sound {} of bank {} started on voice {}", cue, sound, kUiSoundBank,
                  PlaysOnVoiceB(sound) ? 'B' : 'A');
      }
    }
  }
}

void RegisterMenuCueRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kMenuCueCalls); }

void InterfaceSoundVoiceAInitialiser() {
  // The pair is set up before its exit routine is queued; voice B follows the same pattern.
  InitIdPair(InterfaceSoundVoiceA());
  console::atexit(rex::HostRoutineAddress<&InterfaceSoundVoiceExitRoutine>());
}

void InterfaceSoundVoiceBInitialiser() {
  InitIdPair(InterfaceSoundVoiceB());
  console::atexit(rex::HostRoutineAddress<&InterfaceSoundVoiceExitRoutine>());
}

// An identifier pair holds nothing to release.
void InterfaceSoundVoiceExitRoutine() {}

}  // namespace game

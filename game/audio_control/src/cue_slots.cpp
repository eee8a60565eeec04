/*
 * Plays a set of cue layers that sound together as one mix. A mix, chosen by group and variant,
 * says which layers are heard, how fast they change and which one leads. PlayGameCue starts all
 * layers at once, the unheard ones silent, and a later change of mix only ramps volumes, so the
 * layers stay in step. If old cues still sound when a stopped set should start, the request is
 * parked and UpdateGameCues starts it once they have ended. Until LoadGameCueMixes has filled the
 * table, every mix counts as silent.
 */
#include "game/audio_control/cue_slots.h"

#include <cmath>

#include "console/crt.h"
#include "game/audio_control/record_chain.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
#include "game/sound/cue_3d.h"
#include "game/sound/sound_system.h"
#include "game/support/class_table.h"
#include "rex/logging.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

#include <spdlog/logger.h>

namespace game {

namespace {

GuestRef<IdPair> Pair(uint32_t pair) { return GuestRef<IdPair>(pair); }
GuestRef<GameCuePlayer> Player(uint32_t player) { return GuestRef<GameCuePlayer>(player); }

uint32_t PairAddress(uint32_t player, int32_t k) {
  return player + uint32_t(offsetof(GameCuePlayer, pairs) + sizeof(IdPair) * uint32_t(k));
}
// Records lie group after group, so group 0 with variant r reaches the r-th record of the whole
// table; the loops that fill the table rely on this. The caller has to keep both numbers in range.
uint32_t MixAddress(uint32_t table, int32_t group, int32_t variant) {
  return table + uint32_t(offsetof(CueMixTable, records)) +
         uint32_t(group * kCueMixVariants + variant) * uint32_t(sizeof(CueMixRecord));
}

// The bank is recorded only when the sound system took the cue.
int32_t RecordStart(uint32_t pair, int32_t status, int32_t bank) {
  if (status < 0) return -1;
  Pair(pair)->bankId = bank;
  return 0;
}

// The mix chain's head when each of its blocks holds records long enough
// for a mix; else 0 (logged: the table stays as it was).
uint32_t CueMixChain() {
  const uint32_t head = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kGameCueMixTableType));
  for (uint32_t b = head; b != 0; b = GuestRef<RecordBlock>(b)->next) {
    if (GuestRef<RecordBlock>(b)->recordStride < kCueMixSourceBytes) {
      if (auto* log = CoreLogger()) log->warn("[sound] the cue mix records are too short; the mixes stay silent");
      return 0;
    }
  }
  return head;
}

// Touches bookkeeping only: no cue is stopped and the play ids stay. With group at -1,
// PlayGameCueFromRecord returns -1 until a mix has been selected.
void ResetPlayerState(GuestRef<GameCuePlayer> p) {
  p->previousGroup = -1;
  p->group = -1;
  p->previousVariant = -1;
  p->variant = -1;
  p->pendingGroup = -1;
  p->pendingVariant = -1;
  p->active = 0;
  p->lead = -1;
  p->phase = kCueLowLevel;
  p->step = kCueLowLevel;
  for (uint8_t& on : p->layerOn) on = 0;
}

}  // namespace

void InitIdPair(uint32_t pair) {
  Pair(pair)->playId = 0;
  Pair(pair)->bankId = -1;
}

int32_t PlayCueForObject(uint32_t pair, int32_t bank, int32_t cue) {
  return RecordStart(pair, SndPlayCueDefault(bank, cue, pair), bank);
}

int32_t PlayIdPairCue(uint32_t pair, int32_t bank, int32_t cue, float volume) {
  return RecordStart(pair, SndPlayCue(bank, cue, volume, kCueLowLevel, 0, pair), bank);
}

// Mind the parameter order: the fade time comes before the target here, but after it in
// SndPlayCueFadeIn and in RampIdPairCue. Swapped arguments would still compile, since int and
// float convert silently.
int32_t FadeInIdPairCue(uint32_t pair, int32_t bank, int32_t cue, int32_t fade_ms, float target) {
  return RecordStart(pair, SndPlayCueFadeIn(bank, cue, target, fade_ms, pair), bank);
}

int32_t RampIdPairCue(uint32_t pair, float target, int32_t fade_ms) {
  return SndRampCueVolume(Pair(pair)->playId, target, fade_ms) < 0 ? -1 : 0;
}

int32_t IsIdPairPlaying(uint32_t pair) { return SndIsCuePlaying(Pair(pair)->playId); }

int32_t NoIdPairPlaying(uint32_t player) {
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    // Only an answer of exactly 1 counts as playing; any other result is taken as ended.
    if (IsIdPairPlaying(PairAddress(player, k)) == 1) return 0;
  }
  return 1;
}

// The unsigned cast turns negative numbers into huge ones, so one comparison checks both ends.
// Valid sounds map to themselves, the rest to -1, which PlayUiSound passes on as the cue.
int32_t GetUiSoundCue(int32_t sound) { return uint32_t(sound) < uint32_t(kUiSoundCount) ? sound : -1; }

int32_t PlayUiSound(uint32_t pair, int32_t sound) { return PlayCueForObject(pair, kUiSoundBank, GetUiSoundCue(sound)); }

void InitGameCueMixes(uint32_t table) {
  for (int32_t r = 0; r < kCueMixCount; ++r) {
    auto mix = GuestRef<CueMixRecord>(MixAddress(table, 0, r));
    for (CueMixLayer& layer : mix->layers) {
      layer.on = 0;
      layer.fadeMs = 0;
      layer.volume = kCueLowLevel;
    }
    mix->lead = -1;
    mix->cycleCount = 0;
    mix->last = kCueLowLevel;
  }
}

int32_t LoadGameCueMixes(uint32_t table) {
  const uint32_t chain = CueMixChain();
  // The record count must match exactly. Otherwise nothing is copied, and the table keeps its
  // earlier contents.
  if (chain == 0 || CountChainRecords(chain) != uint32_t(kCueMixCount)) return -1;
  for (int32_t r = 0; r < kCueMixCount; ++r) {
    const uint32_t source = GetRecordInChain(chain, r);
    // A record that isn't found leaves its entry as it was, and the load still returns 0.
    if (source == 0) continue;
    // The source record is the table's layout 4 bytes further on.
    const auto from = GuestRef<CueMixRecord>(source + kCueMixSourceShift);
    auto to = GuestRef<CueMixRecord>(MixAddress(table, 0, r));
    for (int32_t k = 0; k < kCueMixLayers; ++k) {
      to->layers[k].on = from->layers[k].on;
      to->layers[k].fadeMs = int16_t(from->layers[k].fadeMs);
      to->layers[k].volume = float(from->layers[k].volume);
    }
    to->lead = int16_t(from->lead);
    to->cycleCount = uint16_t(from->cycleCount);
    to->last = float(from->last);
  }
  return 0;
}

float GetMixLayerLevel(uint32_t table, int32_t group, int32_t variant, int32_t layer) {
  return GuestRef<CueMixRecord>(MixAddress(table, group, variant))->layers[layer].volume;
}

int32_t GetMixLeadLayer(uint32_t table, int32_t group, int32_t variant) {
  return GuestRef<CueMixRecord>(MixAddress(table, group, variant))->lead;
}

void InitCueTables(uint32_t player) {
  for (int32_t k = 0; k < kCueSlotCount; ++k) InitIdPair(PairAddress(player, k));
  InitGameCueMixes(player + uint32_t(offsetof(GameCuePlayer, mixes)));
  ResetPlayerState(Player(player));
}

int32_t ResetGameSoundObject(uint32_t player) {
  ResetPlayerState(Player(player));
  return LoadGameCueMixes(player + uint32_t(offsetof(GameCuePlayer, mixes)));
}

int32_t GetMixLayerOn(uint32_t table, int32_t group, int32_t variant, int32_t layer) {
  return GuestRef<CueMixRecord>(MixAddress(table, group, variant))->layers[layer].on;
}

int32_t GetMixLayerFade(uint32_t table, int32_t group, int32_t variant, int32_t layer) {
  return GuestRef<CueMixRecord>(MixAddress(table, group, variant))->layers[layer].fadeMs;
}

int32_t GetMixCycleCount(uint32_t table, int32_t group, int32_t variant) {
  // The unsigned field is read back as a signed 16-bit number: 65535 becomes -1, which makes the
  // phase run backwards.
  return int16_t(uint16_t(GuestRef<CueMixRecord>(MixAddress(table, group, variant))->cycleCount));
}

int32_t IsMixSilent(uint32_t player, int32_t group, int32_t variant) {
  const uint32_t table = player + uint32_t(offsetof(GameCuePlayer, mixes));
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    if (GetMixLayerOn(table, group, variant, k) != 0) return 0;
  }
  return 1;
}

int32_t StopIdPairCue(uint32_t pair) { return StopCue(Pair(pair)->playId) < 0 ? -1 : 0; }
int32_t SetIdPairCueParamB(uint32_t pair, float value) { return SndSetCueParamB(Pair(pair)->playId, value) < 0 ? -1 : 0; }
int32_t FadeOutIdPairCue(uint32_t pair, int32_t fade_ms) { return SndFadeOutCue(Pair(pair)->playId, fade_ms) < 0 ? -1 : 0; }

// Layer k plays cue k of the bank. layerOn records what the mix asks for, even if a start was
// refused; PlayGameCue notices a set in which nothing plays and starts it afresh.
void StartLayers(uint32_t player, int32_t group, int32_t variant) {
  auto p = Player(player);
  const uint32_t table = player + uint32_t(offsetof(GameCuePlayer, mixes));
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    const float volume = GetMixLayerLevel(table, group, variant, k);
    if (GetMixLayerOn(table, group, variant, k) != 0) {
      PlayIdPairCue(PairAddress(player, k), kGameCueBank, k, volume);
      p->layerOn[k] = 1;
    } else {
      // Started silent, with no ramp, so that the layers stay in step.
      FadeInIdPairCue(PairAddress(player, k), kGameCueBank, k, 0, kCueLowLevel);
      p->layerOn[k] = 0;
    }
  }
}

int32_t PlayGameCue(uint32_t player, int32_t group, int32_t variant) {
  // A negative variant means variant 0, while a negative group is refused before any state
  // changes.
  if (variant < 0) variant = 0;
  if (group < 0) return -1;
  auto p = Player(player);
  const uint32_t table = player + uint32_t(offsetof(GameCuePlayer, mixes));
  p->previousGroup = p->group;
  p->previousVariant = p->variant;
  p->group = group;
  p->variant = variant;
  // A new selection cancels a parked one, so only the latest request can start later.
  p->pendingGroup = -1;
  p->pendingVariant = -1;
  const bool silent = IsMixSilent(player, group, variant) == 1;
  // A set marked as running whose cues have all ended (its bank unloaded
  // under it, or its layers' starts refused while the bank was not yet
  // registered) is taken as stopped, so that a mix selected now starts its
  // layers again instead of ramping cues that no longer play.
  if (p->active == 1 && NoIdPairPlaying(player) == 1) p->active = 0;
  if (p->active == 1) {
    if (silent) {
      // Layers at zero volume are still running, so all of them are faded out, not just the
      // audible ones. The set counts as stopped while the fades go on; a mix selected in that time
      // finds cues playing and is parked.
      for (int32_t k = 0; k < kCueSlotCount; ++k) {
        FadeOutIdPairCue(PairAddress(player, k), GetMixLayerFade(table, group, variant, k));
        p->layerOn[k] = 0;
      }
      p->active = 0;
      return 0;
    }
    for (int32_t k = 0; k < kCueSlotCount; ++k) {
      const bool on = GetMixLayerOn(table, group, variant, k) != 0;
      const int32_t fade = GetMixLayerFade(table, group, variant, k);
      // Only a layer whose on state changes is ramped, using the new mix's fade time. A layer on
      // in both mixes keeps the volume it has.
      if (on && p->layerOn[k] == 0) {
        RampIdPairCue(PairAddress(player, k), GetMixLayerLevel(table, group, variant, k), fade);
        p->layerOn[k] = 1;
      } else if (!on && p->layerOn[k] == 1) {
        RampIdPairCue(PairAddress(player, k), kCueLowLevel, fade);
        p->layerOn[k] = 0;
      }
    }
  } else {
    if (silent) {
      for (uint8_t& on : p->layerOn) on = 0;
      return 0;
    }
    if (NoIdPairPlaying(player) == 0) {
      p->pendingGroup = group;
      p->pendingVariant = variant;
      return 0;
    }
    StartLayers(player, group, variant);
    p->active = 1;
  }
  const int32_t lead = GetMixLeadLayer(table, group, variant);
  p->lead = lead;
  // Without a lead the old step stays, so the phase keeps moving but is sent to no cue.
  if (lead < 0) return 0;
  const int32_t cycles = GetMixCycleCount(table, group, variant);
  // More cycles mean a smaller step: 4 cycles give a quarter of kCueTurn. A count of 0 would
  // divide by zero, so it holds the phase still instead. The phase itself isn't reset, and a new
  // lead continues from where it stands.
  p->step = cycles != 0 ? kCueTurn / float(cycles) : kCueLowLevel;
  if (lead < kCueSlotCount) SetIdPairCueParamB(PairAddress(player, lead), p->phase);
  return 0;
}

void UpdateGameCues(uint32_t player) {
  auto p = Player(player);
  // The phase moves on at every call, even with nothing playing or a mix still parked. A single
  // correction brings it back into range as long as one step is less than a full turn.
  float phase = std::fma(float(p->step), kCueStepRate, float(p->phase));
  if (phase > kCuePhaseHigh) {
    phase -= kCueTurn;
  } else if (phase < kCuePhaseLow) {
    phase += kCueTurn;
  }
  p->phase = phase;
  const int32_t lead = p->lead;
  if (p->pendingGroup >= 0 && p->pendingVariant >= 0) {
    // Starting while old cues still sound would overwrite their play ids in the pairs, and they
    // could no longer be faded or stopped.
    if (NoIdPairPlaying(player) != 1) return;
    StartLayers(player, p->pendingGroup, p->pendingVariant);
    p->active = 1;
    if (lead >= 0 && lead < kCueSlotCount) SetIdPairCueParamB(PairAddress(player, lead), phase);
    p->pendingGroup = -1;
    p->pendingVariant = -1;
    return;
  }
  if (lead >= 0 && lead < kCueSlotCount) SetIdPairCueParamB(PairAddress(player, lead), phase);
}

// Stops at once, without a fade. group and variant are kept, so PlayGameCueFromRecord can bring
// the same mix back; ResetGameCues forgets them as well.
int32_t StopGameCues(uint32_t player) {
  auto p = Player(player);
  p->phase = kCueLowLevel;
  p->step = kCueLowLevel;
  p->pendingGroup = -1;
  p->pendingVariant = -1;
  p->active = 0;
  p->lead = -1;
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    StopIdPairCue(PairAddress(player, k));
    p->layerOn[k] = 0;
  }
  return 0;
}

// Selecting the recorded mix again also makes previousGroup and previousVariant equal to the
// current ones.
int32_t PlayGameCueFromRecord(uint32_t player) {
  auto p = Player(player);
  return PlayGameCue(player, p->group, p->variant);
}

// Not a read-only query: calling it stops every layer.
int32_t QueryCueRecord(uint32_t player) { return StopGameCues(player); }

void ResetGameCues(uint32_t player) {
  StopGameCues(player);
  auto p = Player(player);
  p->previousGroup = -1;
  p->group = -1;
  p->previousVariant = -1;
  p->variant = -1;
}

void GameCuePlayerInitialiser() {
  // Sets defaults only; the mixes themselves are read later, by LoadGameCueMixes.
  InitCueTables(kGameCuePlayer);
  console::atexit(rex::HostRoutineAddress<&GameCuePlayerExitRoutine>());
}

// The sound object's destructor is empty.
void GameCuePlayerExitRoutine() {}

namespace {
constexpr ClassSlot kCuePlayerRoutines[] = {MakeClassSlot<&GameCuePlayerInitialiser>(),
                                            MakeClassSlot<&GameCuePlayerExitRoutine>()};
}  // namespace

void RegisterCueSlotRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kPlayUiSoundAddress, &rex::GuestAdapter<&PlayUiSound>);
  builder.Add(kInitIdPairAddress, &rex::GuestAdapter<&InitIdPair>);
  RegisterClassTable(builder, kCuePlayerRoutines);
}

}  // namespace game

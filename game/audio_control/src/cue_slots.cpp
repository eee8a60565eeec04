#include "game/audio_control/cue_slots.h"

#include "game/audio_control/record_chain.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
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

int32_t FadeInIdPairCue(uint32_t pair, int32_t bank, int32_t cue, int32_t fade_ms, float target) {
  return RecordStart(pair, SndPlayCueFadeIn(bank, cue, target, fade_ms, pair), bank);
}

int32_t RampIdPairCue(uint32_t pair, float target, int32_t fade_ms) {
  return SndRampCueVolume(Pair(pair)->playId, target, fade_ms) < 0 ? -1 : 0;
}

int32_t IsIdPairPlaying(uint32_t pair) { return SndIsCuePlaying(Pair(pair)->playId); }

int32_t NoIdPairPlaying(uint32_t player) {
  for (int32_t k = 0; k < kCueSlotCount; ++k) {
    if (IsIdPairPlaying(PairAddress(player, k)) == 1) return 0;
  }
  return 1;
}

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
  if (chain == 0 || CountChainRecords(chain) != uint32_t(kCueMixCount)) return -1;
  for (int32_t r = 0; r < kCueMixCount; ++r) {
    const uint32_t source = GetRecordInChain(chain, r);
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

void GameCuePlayerInitialiser() { InitCueTables(kGameCuePlayer); }

namespace {
constexpr ClassSlot kCuePlayerRoutines[] = {MakeClassSlot<&GameCuePlayerInitialiser>()};
}  // namespace

void RegisterCueSlotRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kPlayUiSoundAddress, &rex::GuestAdapter<&PlayUiSound>);
  builder.Add(kInitIdPairAddress, &rex::GuestAdapter<&InitIdPair>);
  RegisterClassTable(builder, kCuePlayerRoutines);
}

}  // namespace game

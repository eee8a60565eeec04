/*
 * Turns the entries of a cue into start records, and recomputes voice settings for sounds that
 * have an instance. PrepareCueStart hands out the play id and walks the cue's entries;
 * PrepareEntryStart claims one instance per entry and fills one record of the manager's start
 * list. StartCueSound then applies the records to voices, and a claimed instance whose start fails
 * must go back through DiscardUnstartedInstance. UpdateCueInstanceFrame repeats the level, send,
 * pitch and pan sums from values kept in the instance. Levels are added up first and turned into
 * gains by LevelToGain afterwards.
 */
#include "game/sound/cue_start.h"

#include <algorithm>

#include "game/sound/cue_instances.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/sound/sound_environment.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_levels.h"
#include "game/sound/sound_system.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<CueManager> StartManager(uint32_t manager) { return GuestRef<CueManager>(manager); }

// The level of a group chain, or 0.0 when the walk fails.
float ChainLevelOrZero(uint32_t group, uint32_t sums) {
  return WalkGroupChain(group, sums) == 0 ? float(GuestRef<GroupChainSums>(sums)->level) : 0.0f;
}

// The two send levels from the level sum L: the category's send offset and
// chain level (and a positioned sound's send offset), never above 0.0.
void ComputeSends(const SoundEntry& entry, float level_sum, bool positioned, float send_offset_3d, uint32_t sums,
                  float& send1, float& send2) {
  const float k = ChainLevelOrZero(kCategoryGroupBase + uint32_t(int32_t(entry.category)), sums);
  // With a category send of -3, a chain level of -2 and a level sum of -6, s is -5: send1 is the
  // gain of -5 and send2 the gain of -11. With a level sum of 2, send2 also takes the gain of -5,
  // so a positive sum does not raise it.
  float s = float(entry.categorySend) + k;
  if (positioned) s = s + send_offset_3d;
  s = std::min(s, 0.0f);
  send1 = LevelToGain(s);
  send2 = level_sum >= 0.0f ? LevelToGain(s) : LevelToGain(level_sum + s);
}

// Channel 3 (low frequency) as its own level: the entry's offset and the sum.
float LowFrequencyGain(const SoundEntry& entry, float level_sum, float channel3) {
  return LevelToGain((float(entry.lowFrequencyOffset) + level_sum) + GainToLevel(channel3));
}

}  // namespace

// Undoes a claim: the record is reset first, then the voice of the same index is silenced, stopped
// and released, provided the engine exists and CheckEngineVoice returns 0 for the voice.
void DiscardUnstartedInstance(uint32_t manager, int32_t index) {
  ResetCueInstance(StartManager(manager)->instances, uint32_t(index));
  const uint32_t engine = Load<uint32_t>(kSoundEnginePointer);
  if (engine == 0) return;
  const uint32_t voice = GetEngineVoice(engine + uint32_t(offsetof(SoundEngineObject, voiceTable)), index);
  if (voice == 0 || CheckEngineVoice(voice) != 0) return;
  SetEngineVoiceSends(voice, 0.0f, 0.0f);
  StopEngineVoice(voice);
  ReleaseEngineVoice(voice);
}

int32_t PrepareCueStart(uint32_t manager, int32_t bank_slot, int32_t cue_index, int32_t limit_class,
                        uint32_t block3d, float a, float b, int32_t c, uint32_t play_id_out, uint32_t count_out) {
  auto m = StartManager(manager);
  // Ids count upwards and skip 0, which the queries treat as no cue: after 0xFFFFFFFF the sum
  // wraps to 0 and becomes 1. The new id is stored before the checks, so a failed start uses one
  // up too.
  uint32_t play_id = m->lastPlayId + 1;
  if (play_id == 0) play_id = 1;
  m->lastPlayId = play_id;
  if (play_id_out == 0) return kSndNoPlayIdOut;
  Store<uint32_t>(play_id_out, play_id);
  GuestStackFrame frame;
  const uint32_t data_out = frame.Allocate(4);
  if (const int32_t status = GetBankData(m->registry, bank_slot, data_out); status != 0) return status;
  const uint32_t data = Load<uint32_t>(data_out);
  const uint32_t first = BankEntryRecord(data, cue_index);
  if (first == 0) return kSndBadEntry;
  const int64_t further = int32_t(GuestRef<SoundEntry>(first)->furtherEntries);
  // Claimed instances of a play that fails as a whole never start: they are
  // freed again rather than left starting.
  int32_t n = 0;
  // Covers only the n records already filled; an entry that fails inside PrepareEntryStart gives
  // back its own instance. n is captured by reference, so its value at the time of the failure
  // counts.
  const auto fail = [&](int32_t status) {
    for (int32_t k = 0; k < n; ++k) DiscardUnstartedInstance(manager, m->startList[k].instanceIndex);
    return status;
  };
  // A cue without sounds (a negative count) fails as a bad entry.
  int32_t s = kSndBadEntry;
  // The loop ends at the bank's last entry at the latest (its voice block
  // check fails past it).
  for (int64_t k = 0; k <= further; ++k) {
    const int64_t index = int64_t(cue_index) + k;
    if (index > INT32_MAX) return fail(kSndBadEntry);
    const int32_t e = int32_t(index);
    // The record goes to position n, not k, so the next entry reuses the place of a failed one and
    // the list has no gaps.
    const uint32_t record = manager + uint32_t(offsetof(CueManager, startList)) + uint32_t(n) * sizeof(CueStartRecord);
    s = PrepareEntryStart(manager, data, bank_slot, e, limit_class, a, b, c, play_id, block3d, record);
    if (s == 0) {
      ++n;
      // Filling the last record fails the whole play, so a cue can start at most
      // kCueStartRecordCount - 1 sounds.
      if (n == int32_t(kCueStartRecordCount)) return fail(kSndFailure);
    }
    const uint32_t voice_block = BankEntryVoiceBlock(data, e);
    if (voice_block == 0) return fail(kSndBadEntry);
    const int32_t mode = GuestRef<SoundEntry>(voice_block - kEntryVoiceBlockOffset)->sequenceMode;
    // Mode 1 stops after the first entry that succeeds, mode 2 at the first that fails, and other
    // modes go on to the next entry. If entry 5 fails and entry 6 would succeed, mode 1 on both
    // starts only 6, while mode 2 ends at 5 with nothing to start.
    if ((mode == 1 && s == 0) || (mode == 2 && s != 0)) break;
  }
  if (count_out != 0) Store<int32_t>(count_out, n);
  // One prepared sound is enough for success, even if other entries failed; with none, the status
  // of the last entry tried is returned.
  return n > 0 ? 0 : s;
}

// Claims an instance, then works out its start settings in a stack copy and in the start record.
// No step after the group walk returns a failure, so that walk is the one place here that has to
// give the instance back.
int32_t PrepareEntryStart(uint32_t manager, uint32_t bank_data, int32_t bank_slot, int32_t entry_index,
                          int32_t limit_class, float a, float b, int32_t c, uint32_t play_id, uint32_t block3d,
                          uint32_t record_out) {
  auto m = StartManager(manager);
  const uint32_t voice_block = BankEntryVoiceBlock(bank_data, entry_index);
  if (voice_block == 0) return kSndBadEntry;
  const uint32_t table = m->instances;
  const bool positioned = block3d != 0;
  const int32_t index = positioned ? AllocatePositionedCueInstance(table, play_id, voice_block, limit_class, block3d)
                                   : AllocateFlatCueInstance(table, play_id, voice_block, limit_class);
  if (index < 0) return index;
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(sizeof(CueInstance));
  const uint32_t sums = frame.Allocate(sizeof(GroupChainSums));
  // Read after the allocation, so that storing the whole copy at the end keeps what the allocation
  // wrote to the record.
  LoadInstanceRecord(table, uint32_t(index), copy);
  auto instance = GuestRef<CueInstance>(copy);
  const uint32_t entry_address = BankEntryRecord(bank_data, entry_index);
  const SoundEntry& entry = *GuestRef<SoundEntry>(entry_address);
  if (const uint32_t status = WalkGroupChain(uint32_t(int32_t(entry.soundGroup)), sums); status != 0) {
    DiscardUnstartedInstance(manager, index);
    return int32_t(status);
  }
  // Copied out now because ComputeSends later walks the category's chain into the same sums block
  // and overwrites these values.
  const float chain_level = GuestRef<GroupChainSums>(sums)->level;
  const float chain_pan = GuestRef<GroupChainSums>(sums)->pan;
  const int32_t chain_pitch = GuestRef<GroupChainSums>(sums)->pitch;
  auto record = GuestRef<CueStartRecord>(record_out);

  const float v = ComputeSoundLevel(manager, a);
  const float start_level = EvalStartLevel(entry_address);
  float level_sum = SumLevels(start_level, v, chain_level, entry.levelTrim, m->levelScale);
  if (positioned) level_sum = level_sum + GainToLevel(Load<float>(block3d + 4 * k3DDistanceGainWord));
  // The sound starts with the fade-in gain for 0 ms; from then on UpdateCueInstanceFrame takes the
  // gain from playMs.
  record->level = FadeInGain(entry.fadeInMs, 0) * LevelToGain(level_sum);

  const int32_t start_pitch = EvalStartPitch(entry_address);
  const float doppler = positioned ? RatioToPitch(Load<float>(block3d + 4 * k3DDopplerWord)) : 0.0f;
  record->pitch = SumPitch(start_pitch, c, chain_pitch, doppler);

  const uint32_t levels = record_out + uint32_t(offsetof(CueStartRecord, channelLevels));
  if (positioned) {
    for (uint32_t w = 0; w < 6; ++w) Store<float>(levels + 4 * w, Load<float>(block3d + 4 * w));
    instance->positioned = 1;
    for (uint32_t w = 0; w < kParams3DWords; ++w) instance->params3D[w] = Load<float>(block3d + 4 * w);
  } else {
    const float start_pan = EvalStartPan(entry_address);
    const float pan = SumPan(start_pan, b, chain_pan);
    const float start_spread = EvalStartSpread(entry_address);
    ComputeFlatPanLevels(pan, start_spread, levels);
    instance->positioned = 0;
    instance->startPan = start_pan;
    instance->startSpread = start_spread;
  }
  // Has to follow the branches above, because it reads the low-frequency gain they wrote before
  // replacing it.
  record->channelLevels[kLowFrequency] = LowFrequencyGain(entry, level_sum, record->channelLevels[kLowFrequency]);

  float send1 = 0.0f, send2 = 0.0f;
  ComputeSends(entry, level_sum, positioned, positioned ? Load<float>(block3d + 4 * k3DSendWord) : 0.0f, sums, send1,
               send2);
  record->send1 = send1;
  record->send2 = send2;

  instance->bankSlot = bank_slot;
  // The evaluated start values are kept in the instance, so that frame updates reuse them rather
  // than evaluate the entry again.
  instance->startLevel = start_level;
  instance->startPitch = start_pitch;
  instance->paramA = a;
  instance->paramB = b;
  instance->paramC = c;
  StoreInstanceRecord(table, uint32_t(index), copy);

  record->submitKind = entry.submitKind;
  // Bit 1 of the flags is the loop flag: flags of 2 give 1, flags of 5 (binary 101) give 0.
  record->loop = int32_t((uint32_t(entry.flags) >> 1) & 1u);
  record->submitArg1 = entry.submitArg1;
  record->submitArg2 = entry.submitArg2;
  record->category = entry.category;
  record->entryIndex = entry_index;
  record->instanceIndex = index;
  return 0;
}

// Computes the current settings of one instance without changing it, since the copy is only read.
// An instance without a play id or a sound fails, and the settings are then left unwritten.
int32_t UpdateCueInstanceFrame(uint32_t manager, int32_t index, uint32_t settings_out) {
  if (uint32_t(index) >= kCueInstanceCount) return kSndBadInstance;
  auto m = StartManager(manager);
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(sizeof(CueInstance));
  const uint32_t sums = frame.Allocate(sizeof(GroupChainSums));
  LoadInstanceRecord(m->instances, uint32_t(index), copy);
  const CueInstance& instance = *GuestRef<CueInstance>(copy);
  if (instance.playId == 0 || instance.sound == 0) return kSndFailure;
  // The instance stores the address of the entry's voice block, so the offset is subtracted to get
  // back to the start of the entry.
  const SoundEntry& entry = *GuestRef<SoundEntry>(uint32_t(instance.sound) - kEntryVoiceBlockOffset);
  if (const uint32_t status = WalkGroupChain(uint32_t(int32_t(entry.soundGroup)), sums); status != 0) {
    return int32_t(status);
  }
  const float chain_level = GuestRef<GroupChainSums>(sums)->level;
  const float chain_pan = GuestRef<GroupChainSums>(sums)->pan;
  const int32_t chain_pitch = GuestRef<GroupChainSums>(sums)->pitch;
  const bool positioned = instance.positioned == 1;
  auto out = GuestRef<VoiceSettings>(settings_out);

  const float v = ComputeSoundLevel(manager, instance.paramA);
  float level_sum = SumLevels(instance.startLevel, v, chain_level, entry.levelTrim, m->levelScale);
  if (positioned) level_sum = level_sum + GainToLevel(instance.params3D[k3DDistanceGainWord]);
  float level = LevelToGain(level_sum);

  float send1 = 0.0f, send2 = 0.0f;
  ComputeSends(entry, level_sum, positioned, instance.params3D[k3DSendWord], sums, send1, send2);

  const float fade_in = FadeInGain(entry.fadeInMs, instance.playMs);
  const float fade_out = FadeOutGain(entry.fadeOutMs, instance.stopMs);
  // The fades scale the level and send2; send1 does not follow them.
  level = level * fade_in;
  send2 = send2 * fade_in;
  int32_t action = 0;
  // stopMs stays 0 until AdvanceInstanceClocks has counted time for a stopping instance, so the
  // fade-out is not applied before that. Once its gain is down to 0, action 1 reports that the
  // fade is over.
  if (instance.stopMs > 0) {
    level = level * fade_out;
    send2 = send2 * fade_out;
    if (fade_out <= 0.0f) action = 1;
  }

  const float doppler = positioned ? RatioToPitch(instance.params3D[k3DDopplerWord]) : 0.0f;
  out->pitch = SumPitch(instance.startPitch, instance.paramC, chain_pitch, doppler);

  const uint32_t levels = settings_out + uint32_t(offsetof(VoiceSettings, channelLevels));
  if (positioned) {
    for (uint32_t w = 0; w < 6; ++w) out->channelLevels[w] = float(instance.params3D[w]);
  } else {
    ComputeFlatPanLevels(SumPan(instance.startPan, instance.paramB, chain_pan), instance.startSpread, levels);
  }
  out->channelLevels[kLowFrequency] = LowFrequencyGain(entry, level_sum, out->channelLevels[kLowFrequency]);
  out->level = level;
  out->send1 = send1;
  out->send2 = send2;
  out->action = action;
  return 0;
}

}  // namespace game

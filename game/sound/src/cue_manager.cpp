/*
 * Starts, changes, queries and stops cues through the manager whose address is stored at
 * kCueManagerPointer. Callers know a cue by its play id, and the sounds it started are the
 * instance records carrying that id, so a call by play id is a scan of the instance table.
 * Starting runs from PlayCue down to PlayCueEx, which has PrepareCueStart fill the manager's start
 * list and then hands the records one by one to StartCueSound. An instance and its engine voice
 * share one index. InitCueManager uses the registry that ConstructCueManager allocated, so
 * construction has to come first.
 */
#include "game/sound/cue_manager.h"

#include <spdlog/logger.h>

#include <cstring>

#include "console/heap.h"
#include "game/sound/cue_instances.h"
#include "game/sound/cue_start.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_config.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/sound/sound_groups.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

uint32_t CurrentCueManager() { return Load<uint32_t>(kCueManagerPointer); }

uint32_t InstanceTable(uint32_t manager) { return GuestRef<CueManager>(manager)->instances; }

// The engine pointer is used as it is, so the sound engine has to exist before a caller gets here.
// DiscardUnstartedInstance, by contrast, tests it first.
uint32_t EngineVoiceAt(uint32_t index) {
  const uint32_t engine = Load<uint32_t>(kSoundEnginePointer);
  return GetEngineVoice(engine + uint32_t(offsetof(SoundEngineObject, voiceTable)), int32_t(index));
}

// Runs `body` on every instance from `first` on carrying the play id;
// kSndNoSuchPlayId when none does.
template <typename F> int32_t ForEachWithPlayId(uint32_t play_id, F&& body, uint32_t first = 0) {
  const uint32_t manager = CurrentCueManager();
  if (manager == 0) return kSndNoSuchPlayId;
  const uint32_t table = InstanceTable(manager);
  // The ids compare as stored (big-endian images), in the table's host
  // records, which do not move while the body runs.
  be<uint32_t> wanted;
  wanted = play_id;
  CueInstance* records = GuestRef<CueInstanceTable>(table)->records;
  int32_t matches = 0;
  // The scan goes on after a match, since one cue can hold several instances. A caller that
  // already knows the first match can pass it as the start and skip the records before it.
  for (uint32_t i = first; i < kCueInstanceCount; ++i) {
    if (records[i].playId.raw() != wanted.raw()) continue;
    body(table, i, records[i]);
    ++matches;
  }
  return matches == 0 ? kSndNoSuchPlayId : 0;
}

}  // namespace

// Builds the manager in memory the caller supplies. The registry, instance table and level object
// are created first and their addresses stored last; the manager owns them until
// ReleaseCueManagerObjects frees them.
uint32_t ConstructCueManager(uint32_t manager) {
  auto m = GuestRef<CueManager>(manager);
  m->lastElapsedMs = 16;
  m->lastPlayId = 0;
  m->outputMode = 1;
  m->levelScale = Load<float>(kCueLevelScale);
  m->silenceLevel = Load<float>(kDefaultSilenceLevel);
  const uint32_t registry = console::OperatorNew(sizeof(SoundBankRegistry));
  ConstructBankRegistry(registry);
  const uint32_t instances = console::OperatorNew(sizeof(CueInstanceTable));
  // Each slot is reset before the table is stored in the manager, because scans by play id read
  // every record, used or not.
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) ResetCueInstance(instances, i);
  GuestRef<CueInstanceTable>(instances)->reserved = 0;
  const uint32_t level_math = console::OperatorNew(1);
  m->registry = registry;
  m->instances = instances;
  m->levelMath = level_math;
  return manager;
}

// Resets the play ids, reads the configuration and sets up what depends on it. A non-zero parse
// status is returned at once, before groups and registry are touched but after lastPlayId has gone
// back to 0.
int32_t InitCueManager(uint32_t manager, uint32_t config, uint32_t wave_table) {
  auto m = GuestRef<CueManager>(manager);
  m->levelScale = Load<float>(kCueLevelScale);
  m->outputMode = 1;
  m->lastPlayId = 0;
  if (const int32_t status = ParseSoundConfig(config); status != 0) return status;
  InitSoundGroups();
  InitBankRegistry(m->registry, wave_table);
  // Replaces the default level that the constructor loaded. The value is the first float of the
  // configuration scalars, so this has to follow the parse.
  m->silenceLevel = Load<float>(GetSoundConfigScalars());
  auto parsed = GuestRef<SoundConfig>(kSoundConfigAddress);
  uint32_t groups = 0, categories = 0, classes = 0;
  // Both kinds share one array: indices below kCategoryGroupBase are counted as groups, those from
  // it on as categories.
  for (uint32_t g = 0; g < kSoundGroupCount; ++g) (g < kCategoryGroupBase ? groups : categories) += parsed->groups[g].defined;
  for (const VoiceLimitClass& c : parsed->classes) classes += c.defined;
  if (auto* log = CoreLogger()) {
    log->info("[sound] sound configuration read: {} groups, {} categories, {} voice classes", groups, categories,
              classes);
  }
  return 0;
}

// Frees in the reverse order of construction and zeroes each field, so the manager keeps no stale
// addresses. The manager's own memory and the global pointer to it are left alone.
void ReleaseCueManagerObjects(uint32_t manager) {
  auto m = GuestRef<CueManager>(manager);
  console::OperatorDelete(m->levelMath);
  m->levelMath = 0;
  console::OperatorDelete(m->instances);
  m->instances = 0;
  console::OperatorDelete(m->registry);
  m->registry = 0;
}

int32_t PlayCue(int32_t bank_id, int32_t cue_index, float a, float b, int32_t c, uint32_t play_id_out) {
  return PlayCueById(bank_id, cue_index, -1, a, b, c, play_id_out);
}

int32_t PlayCueDefault(int32_t bank_id, int32_t cue_index, uint32_t play_id_out) {
  return PlayCueById(bank_id, cue_index, -1, 1.0f, 0.0f, 0, play_id_out);
}

// Turns the bank id into a slot and starts the cue without a 3D block. A negative slot is itself
// the failure status and goes straight back. Of the three parameters, a becomes the volume, b
// enters the pan sum of flat sounds and c enters the pitch sum.
int32_t PlayCueById(int32_t bank_id, int32_t cue_index, int32_t limit_class, float a, float b, int32_t c,
                    uint32_t play_id_out) {
  const int32_t slot = FindBankSlotById(bank_id);
  if (slot < 0) return slot;
  return PlayCueEx(slot, cue_index, limit_class, a, b, c, 0, play_id_out);
}

int32_t CopyStartRecord(uint32_t manager, int32_t index, uint32_t record_out) {
  // The unsigned comparison rejects negative indices too: -1 becomes 0xFFFFFFFF, which is above
  // the limit.
  if (uint32_t(index) >= kCueStartRecordCount) return int32_t(0x80000000u);
  std::memcpy(GuestToHost(record_out), &GuestRef<CueManager>(manager)->startList[index], sizeof(CueStartRecord));
  return 0;
}

// Works in two stages: PrepareCueStart claims instances and fills the start list, then each record
// is copied to this frame and started. The list is one array shared by all cues of the manager, so
// its contents count only until the next cue is prepared.
int32_t PlayCueEx(int32_t bank_slot, int32_t cue_index, int32_t limit_class, float a, float b, int32_t c,
                  uint32_t block3d, uint32_t play_id_out) {
  const uint32_t manager = CurrentCueManager();
  GuestStackFrame frame;
  const uint32_t count_out = frame.Allocate(4);
  Store<int32_t>(count_out, 0);
  const int32_t status =
      PrepareCueStart(manager, bank_slot, cue_index, limit_class, block3d, a, b, c, play_id_out, count_out);
  if (status != 0) return status;
  const int32_t count = Load<int32_t>(count_out);
  const uint32_t record = frame.Allocate(sizeof(CueStartRecord));
  for (int32_t k = 0; k < count; ++k) {
    if (const int32_t copied = CopyStartRecord(manager, k, record); copied != 0) return copied;
    if (const int32_t started = StartCueSound(bank_slot, record); started != 0) {
      // The failing sound and those after it never start: their instances
      // are freed rather than left starting.
      for (int32_t rest = k; rest < count; ++rest) {
        // With three sounds and a failure at k = 1, the instances of records 1 and 2 are freed,
        // while sound 0 has already started and plays on. StepInstanceState would not free them,
        // as it leaves starting instances alone when their voice is inactive.
        DiscardUnstartedInstance(manager, GuestRef<CueManager>(manager)->startList[rest].instanceIndex);
      }
      return started;
    }
  }
  return 0;
}

// Moves one start record into the engine voice of its instance. The voice is started last, once
// its source is bound and its level, pitch and speaker levels are set. On failure the instance
// stays claimed, and PlayCueEx gives it back.
int32_t StartCueSound(int32_t bank_slot, uint32_t record) {
  const uint32_t manager = CurrentCueManager();
  auto r = GuestRef<CueStartRecord>(record);
  const int32_t handle = GetEntryHandle(GuestRef<CueManager>(manager)->registry, bank_slot, r->entryIndex);
  if (handle < 0) return handle;
  const uint32_t voice = EngineVoiceAt(uint32_t(int32_t(r->instanceIndex)));
  if (voice == 0) return int32_t(0x80000000u);
  SetEngineVoiceCategory(voice, r->category);
  SetEngineVoiceSends(voice, r->send1, r->send2);
  int32_t bound = 0;
  // submitKind picks the binding: 0 binds an XMA voice, 1 a PCM voice with two further arguments,
  // and other values fail.
  if (r->submitKind == 0) {
    bound = BindXmaVoice(voice, uint32_t(handle), r->loop);
  } else if (r->submitKind == 1) {
    bound = BindPcmVoice(voice, uint32_t(handle), r->loop, r->submitArg1, r->submitArg2);
  } else {
    return kSndBadStartKind;
  }
  // Negative bind results are folded into one general failure code, so callers cannot tell them
  // apart.
  if (bound < 0) return int32_t(0x80000000u);
  SetEngineVoiceLevel(voice, r->level);
  SetEngineVoicePitch(voice, r->pitch);
  SetEngineVoiceSpeakerLevels(voice, record + uint32_t(offsetof(CueStartRecord, channelLevels)), 6);
  StartEngineVoice(voice);
  return 0;
}

int32_t StopAllCues() {
  if (const uint32_t manager = CurrentCueManager(); manager != 0) StopAllInstances(InstanceTable(manager));
  return 0;
}

int32_t StopCueByPlayId(uint32_t play_id) {
  return ForEachWithPlayId(play_id, [](uint32_t table, uint32_t i, CueInstance&) { StopInstanceSlot(table, i); });
}

int32_t SetCueParams(uint32_t play_id, float a, float b, int32_t c) {
  return ForEachWithPlayId(play_id, [&](uint32_t, uint32_t, CueInstance& instance) {
    instance.paramA = a;
    instance.paramB = b;
    instance.paramC = c;
  });
}

int32_t SetCueParamA(uint32_t play_id, float a) { return SetCueParamAFrom(0, play_id, a); }

// UpdateCueRamps passes the index it has just found, which spares a second scan of the lower
// records. The call reports kSndNoSuchPlayId when no record from that index on matches, even if a
// lower one does.
int32_t SetCueParamAFrom(uint32_t first, uint32_t play_id, float a) {
  return ForEachWithPlayId(play_id, [&](uint32_t, uint32_t, CueInstance& instance) { instance.paramA = a; }, first);
}

// Returns kCueInstanceCount, one past the last index, when nothing matches or there is no manager,
// so callers must compare the result with that count before they use it as an index.
uint32_t FirstInstanceWithPlayId(uint32_t play_id) {
  const uint32_t manager = CurrentCueManager();
  if (manager == 0) return kCueInstanceCount;
  be<uint32_t> wanted;
  wanted = play_id;
  const CueInstance* records = GuestRef<CueInstanceTable>(InstanceTable(manager))->records;
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) {
    if (records[i].playId.raw() == wanted.raw()) return i;
  }
  return kCueInstanceCount;
}

// Checks neither the manager nor the index; the caller needs an index that FirstInstanceWithPlayId
// has just found.
float InstanceParamA(uint32_t index) {
  return GuestRef<CueInstanceTable>(InstanceTable(CurrentCueManager()))->records[index].paramA;
}

int32_t SetCueParamB(uint32_t play_id, float b) {
  return ForEachWithPlayId(play_id, [&](uint32_t, uint32_t, CueInstance& instance) { instance.paramB = b; });
}

int32_t SetCueParamInt(uint32_t play_id, int32_t c) {
  return ForEachWithPlayId(play_id, [&](uint32_t, uint32_t, CueInstance& instance) { instance.paramC = c; });
}

// The first matching instance speaks for the whole cue, as SetCueParams writes the same value to
// every match. Nothing is written to the output address on failure.
int32_t ReadCueParamA(uint32_t manager, uint32_t play_id, uint32_t out) {
  be<uint32_t> wanted;
  wanted = play_id;
  for (const CueInstance& instance : GuestRef<CueInstanceTable>(InstanceTable(manager))->records) {
    if (instance.playId.raw() == wanted.raw()) {
      Store<float>(out, instance.paramA);
      return 0;
    }
  }
  return kSndNoSuchPlayId;
}

int32_t UpdateCueInstances(uint32_t play_id, float a, float b, int32_t c, uint32_t block3d) {
  return UpdateCueInstancesFrom(0, play_id, a, b, c, block3d);
}

int32_t UpdateCueInstancesFrom(uint32_t first, uint32_t play_id, float a, float b, int32_t c, uint32_t block3d) {
  return ForEachWithPlayId(
      play_id,
      [&](uint32_t, uint32_t, CueInstance& instance) {
        instance.paramA = a;
        instance.paramB = b;
        instance.paramC = c;
        // A block address of 0 leaves the stored 3D values as they are. The positioned flag is not
        // changed here, so a sound started flat keeps its flat pan even when a block is given.
        if (block3d != 0) {
          for (uint32_t w = 0; w < 11; ++w) instance.params3D[w] = Load<float>(block3d + 4 * w);
        }
      },
      first);
}

int32_t GetCueParamA(uint32_t play_id, uint32_t out) {
  const uint32_t manager = CurrentCueManager();
  return manager != 0 ? ReadCueParamA(manager, play_id, out) : kSndNoSuchPlayId;
}

// An id is finished when it has been handed out and no instance carries it any more. With
// lastPlayId at 7, id 9 gives 0 here and in TestCuePlaying too, so a result of 0 does not mean
// that the cue is playing.
int32_t TestCueFinished(uint32_t manager, uint32_t play_id) {
  if (play_id == 0 || play_id > GuestRef<CueManager>(manager)->lastPlayId) return 0;
  for (const CueInstance& instance : GuestRef<CueInstanceTable>(InstanceTable(manager))->records) {
    if (instance.playId == play_id) return 0;
  }
  return 1;
}

int32_t TestCuePlaying(uint32_t manager, uint32_t play_id) {
  if (play_id == 0 || play_id > GuestRef<CueManager>(manager)->lastPlayId) return 0;
  for (const CueInstance& instance : GuestRef<CueInstanceTable>(InstanceTable(manager))->records) {
    if (instance.playId == play_id) return 1;
  }
  return 0;
}

int32_t IsCueFinished(uint32_t play_id) {
  const uint32_t manager = CurrentCueManager();
  return manager != 0 ? TestCueFinished(manager, play_id) : 0;
}

int32_t IsCuePlaying(uint32_t play_id) {
  const uint32_t manager = CurrentCueManager();
  return manager != 0 ? TestCuePlaying(manager, play_id) : 0;
}

uint32_t GetInstancePlayId(int32_t index) {
  const uint32_t manager = CurrentCueManager();
  return manager != 0 ? ReadInstancePlayId(InstanceTable(manager), uint32_t(index)) : 0;
}

int32_t GetCueSoundValue(uint32_t play_id) { return CueSoundValueFrom(0, play_id); }

// Takes the value from the first matching instance that has a sound; matches whose sound address
// is 0 are passed over. -1 means that none was found.
int32_t CueSoundValueFrom(uint32_t first, uint32_t play_id) {
  const uint32_t manager = CurrentCueManager();
  if (manager == 0) return -1;
  const CueInstance* records = GuestRef<CueInstanceTable>(InstanceTable(manager))->records;
  for (uint32_t i = first; i < kCueInstanceCount; ++i) {
    const CueInstance& instance = records[i];
    if (instance.playId == play_id && instance.sound != 0) return Load<int32_t>(uint32_t(instance.sound) + 36);
  }
  return -1;
}

int32_t StopBankInstances(int32_t bank_slot) {
  const uint32_t manager = CurrentCueManager();
  if (manager == 0) return 0;
  const uint32_t table = InstanceTable(manager);
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) {
    if (ReadInstanceBankSlot(table, i) != bank_slot) continue;
    // On a non-zero result this loop leaves the voice alone; on 0 the voice is silenced, stopped
    // and released at once, without a fade.
    if (StopInstanceSlot(table, i) != 0) continue;
    if (const uint32_t voice = EngineVoiceAt(i); voice != 0) {
      SetEngineVoiceSends(voice, 0.0f, 0.0f);
      StopEngineVoice(voice);
      ReleaseEngineVoice(voice);
    }
  }
  return 0;
}

// Advances one clock per instance, chosen by its state. playMs stands still once an instance is
// stopping, so the fade-in gain keeps the value it had: a sound stopped 40 ms into its fade-in
// fades out from the 40 ms gain.
void AdvanceInstanceClocks(uint32_t table, int32_t elapsed_ms) {
  for (CueInstance& instance : GuestRef<CueInstanceTable>(table)->records) {
    if (instance.state == kCueInstancePlaying) instance.playMs = instance.playMs + elapsed_ms;
    else if (instance.state == kCueInstanceStopping) instance.stopMs = instance.stopMs + elapsed_ms;
  }
}

// Moves an instance along according to its voice. An active voice turns starting into playing; an
// inactive one frees the slot, except in the starting state, where the voice may not have become
// active yet.
void StepInstanceState(uint32_t table, int32_t index, int32_t voice_active) {
  if (uint32_t(index) >= kCueInstanceCount) return;
  CueInstance& instance = GuestRef<CueInstanceTable>(table)->records[index];
  if (voice_active == 1) {
    if (instance.state == kCueInstanceStarting) instance.state = kCueInstancePlaying;
  } else if (instance.state != kCueInstanceStarting) {
    ResetCueInstance(table, uint32_t(index));
  }
}

}  // namespace game

/*
 * Runs the progress save as a step machine that a repeated RunFrontEndSaves call drives, each call
 * doing one step and returning at once. The path goes from device selection through a check to an
 * optional load, then rests in the ready step, from which a wanted save starts and to which it
 * returns. State lives in one guest-memory record, while the save driver and the progress block
 * are shared with other code. OnFrontEndStarted requests saves, and FrontEndSavesAtRest tells
 * callers when nothing is pending.
 */
#include "game/front_end/save_runner.h"

#include <spdlog/spdlog.h>

#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/settings_defaults.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/storage_task.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

struct SaveRunner {
  be<uint32_t> step;
  be<uint32_t> entries;     // front-end starts seen
  be<uint32_t> saveWanted;  // the front end is back after a race
  be<uint32_t> savedPlayTime;  // the play time as the running save took it
};

// The record is allocated on the first call and its address kept for the life of the process, so
// every function here works on the same state.
GuestRef<SaveRunner> Runner() {
  static const uint32_t runner = rex::memory::AllocateGuestData(sizeof(SaveRunner));
  return GuestRef<SaveRunner>(runner);
}

StandInOnce g_runner_note;

uint32_t Driver() { return SaveDriverObject(); }
uint32_t PlayTime() { return Load<uint32_t>(kPlayTimeSeconds); }

void Release() { ReleaseReaderObject(Driver() + offsetof(SaveDriver, stream)); }

// The runner settles on the defaults: their options apply.
void KeepDefaults() { ApplyOptionSettings(kProgressBlock); }

// The settings are reset again before they are applied, so that nothing a failed load left in the
// progress block takes effect.
void Damaged(uint32_t code) {
  if (auto* log = CoreLogger()) log->warn("[save] the progress save is damaged (code {}): the defaults stay", code);
  ResetGameSettings(kProgressBlock);
  KeepDefaults();
}

}  // namespace

void OnFrontEndStarted() {
  auto r = Runner();
  r->entries = r->entries + 1;
  // The first start has no race behind it: entries becomes 1 and no save is asked for. The second
  // makes it 2 and sets the request, which waits until the ready step picks it up.
  if (r->entries > 1) r->saveWanted = 1;
}

void RunFrontEndSaves() {
  auto r = Runner();
  switch (uint32_t(r->step)) {
    case kFrontEndSavesNotStarted:
      // Without a controller in slot 0 the step stays unchanged, so the next call tries again.
      if (SlotController(0) < 0) return;
      g_runner_note.Log("Front end", "save screens: not built yet ([save-dialog]): a least runner checks, loads and saves the progress");
      OpenDeviceSelectorUi(kSystemServices, kProgressRecordSaveSize / 1024);
      r->step = kFrontEndSavesSelectingDevice;
      return;
    case kFrontEndSavesSelectingDevice: {
      if (PollDeviceSelectorRequest(kSystemServices) == 0) return;
      // A chosen device starts from the defaults, as the status screen does.
      ResetGameSettings(kProgressBlock);
      const uint32_t device = GuestRef<SystemServices>(kSystemServices)->storageDevice;
      // A zero result ends the sequence without a device. The defaults are already in the block at
      // this point and need only be applied.
      if (CheckStorageDevice(0, int32_t(device)) == 0) {
        if (auto* log = CoreLogger()) log->warn("[save] no storage device (device {}): progress is not saved", device);
        KeepDefaults();
        r->step = kFrontEndSavesNoDevice;
        return;
      }
      UpdateSaveDataFlags(Driver(), device);
      // Each driver operation is prepared before its step is entered: this call passes 4 ahead of
      // checking, the later ones 3 ahead of loading and 1 ahead of saving.
      PrepareSaveDataBuffers(Driver(), 0, 4, 1);
      r->step = kFrontEndSavesChecking;
      return;
    }
    case kFrontEndSavesChecking: {
      const uint32_t code = ProcessSaveData(Driver());
      if (code == kSaveChecking) return;
      Release();
      // Ready is set first as the outcome for every finished check; a good check alone replaces it
      // with loading. A missing or damaged save therefore still leads to a state that can save.
      r->step = kFrontEndSavesReady;
      if (code == kSaveChecked) {
        PrepareSaveDataBuffers(Driver(), 0, 3, 1);
        r->step = kFrontEndSavesLoading;
      } else if (code == kSaveNone) {
        if (auto* log = CoreLogger()) {
          log->info("[save] no progress save on device {}: the defaults stay",
                    uint32_t(GuestRef<SystemServices>(kSystemServices)->storageDevice));
        }
        KeepDefaults();
      } else if (code == kSaveDamaged || code == kSaveLoadFailed) {
        Damaged(code);
      } else {
        if (auto* log = CoreLogger()) log->warn("[save] the progress check ended with code {}: the defaults stay", code);
        KeepDefaults();
      }
      return;
    }
    case kFrontEndSavesLoading: {
      const uint32_t code = ProcessSaveData(Driver());
      if (code == kSaveLoading) return;
      Release();
      r->step = kFrontEndSavesReady;
      if (code == kSaveLoaded) {
        if (auto* log = CoreLogger()) log->info("[save] progress loaded: play time {} s", PlayTime());
        ApplyOptionSettings(kProgressBlock);
      } else {
        Damaged(code);
      }
      return;
    }
    case kFrontEndSavesSaving: {
      // The save's first step writes the progress into its stream: the play
      // time saved is the one of that call.
      const bool first = GuestRef<SaveDriver>(Driver())->state == 5;
      const uint32_t code = ProcessSaveData(Driver());
      if (first) r->savedPlayTime = PlayTime();
      if (code == kSaveSaving) return;
      Release();
      r->step = kFrontEndSavesReady;
      if (code == kSaveSaved) {
        if (auto* log = CoreLogger()) {
          log->info("[save] progress saved: {} bytes, play time {} s", kProgressRecordSaveSize,
                    uint32_t(r->savedPlayTime));
        }
      } else if (auto* log = CoreLogger()) {
        log->warn("[save] the progress save failed (code {})", code);
      }
      return;
    }
    case kFrontEndSavesReady:
      if (r->saveWanted != 0) {
        // The request is cleared before the save starts, so a front-end start during the save sets
        // it anew and another save follows.
        r->saveWanted = 0;
        PrepareSaveDataBuffers(Driver(), 0, 1, 0);
        r->step = kFrontEndSavesSaving;
      }
      return;
    // The no-device step lands here and stays until ResetFrontEndSaves.
    default:
      return;
  }
}

bool FrontEndSavesAtRest() {
  auto r = Runner();
  const uint32_t step = r->step;
  // Without a device a pending request is never taken up, so it must not count as work
  // outstanding.
  if (step == kFrontEndSavesNoDevice) return true;
  return step == kFrontEndSavesReady && r->saveWanted == 0;
}

uint32_t FrontEndSaveStep() { return Runner()->step; }

void ResetFrontEndSaves() {
  auto r = Runner();
  r->step = 0;
  r->entries = 0;
  r->saveWanted = 0;
}

}  // namespace game

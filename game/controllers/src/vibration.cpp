/*
 * Keeps the wanted motor levels of a pad channel and sends them to the controller. The setters
 * only store levels and raise vibrationPending; StepVibration, run once per frame, does the
 * sending, limits long runs and ends timed vibration.
 */
#include <algorithm>

#include "game/controllers/controller_record.h"
#include "game/controllers/pad_reading.h"

namespace game {
namespace {

PadChannel& VibrationChannel(uint32_t channel) { return *GuestRef<PadChannel>(channel); }

bool MotorsAtRest(const PadChannel& c) {
  return c.motorLevel[0] == kVibrationRestLevel && c.motorLevel[1] == kVibrationRestLevel;
}

}  // namespace

void SetVibrationLevel(uint32_t channel, int32_t motor, float level) {
  PadChannel& c = VibrationChannel(channel);
  level = std::min(level, kVibrationFullLevel);
  level = std::max(level, kVibrationRestLevel);
  c.motorLevel[motor == 0 ? 0 : 1] = level;
  c.vibrationPending = 1;
}

void SetVibrationLevelTimed(uint32_t channel, int32_t motor, uint32_t spare, int32_t frames, float level) {
  // SetVibrationLevel leaves this count alone, so an untimed level set meanwhile ends with it.
  VibrationChannel(channel).vibrationFrames = frames;
  SetVibrationLevel(channel, motor, level);
}

void StopVibration(uint32_t channel) {
  PadChannel& c = VibrationChannel(channel);
  SetMotorsAtRest(c);
  c.vibrationPending = 1;
}

void StepVibration(uint32_t channel) {
  PadChannel& c = VibrationChannel(channel);
  int n = ChannelController(c);

  // The kind is tested first because it then indexes vibrationEnabled.
  bool allowed = (c.kind == kKindPresent || c.kind == kKindLayout1) && c.vibrationEnabled[c.kind] != 0 && n >= 0;
  if (!allowed) {
    c.vibrationPending = 0;
    c.vibrationRun = 0;
    c.vibrationIdle = 0;
    c.vibrationPause = 0;
    c.vibrationFrames = 0;
    SetMotorsAtRest(c);
    return;
  }

  // Use tracking: gaps shorter than kVibrationGapFrames do not end a run.
  if (!MotorsAtRest(c)) {
    c.vibrationIdle = 0;
    c.vibrationRun += 1;
  } else if (c.vibrationIdle > kVibrationGapFrames - 1) {
    c.vibrationRun = 0;
  } else {
    c.vibrationIdle += 1;
    if (c.vibrationRun > 0) c.vibrationRun += 1;
  }

  // Forced pause after a long run.
  if (c.vibrationRun <= kVibrationRunLimit) {
    c.vibrationPause = 0;
  } else if (c.vibrationPause > kVibrationPauseFrames - 1) {
    c.vibrationRun = 0;
    // The motor levels were kept through the pause, so raising the flag sends them again.
    c.vibrationPending = 1;
  } else {
    SetPadRumble(kPadStateTable, uint32_t(n), kVibrationRestLevel, kVibrationRestLevel);
    c.vibrationPause += 1;
  }

  if (c.vibrationPending == 0) return;
  uint32_t status = SetPadRumble(kPadStateTable, uint32_t(n), c.motorLevel[0], c.motorLevel[1]);
  if (c.vibrationFrames > 0) {
    // The flag stays up while frames remain. With 3 frames, three steps send the level and the
    // fourth sends rest; the flag then drops only on status 0, so a failed send is repeated.
    c.vibrationFrames -= 1;
    if (c.vibrationFrames == 0) SetMotorsAtRest(c);
  } else if (status == 0) {
    c.vibrationPending = 0;
  }
}

}  // namespace game

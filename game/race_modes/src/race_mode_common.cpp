#include "race_mode_common.h"

#include <cstring>

#include "game/audio_control/game_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/game_state.h"
#include "game/hud/input_recorder.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"

namespace game::race_mode_common {

namespace {

// The HUD slot object's copy of its pad's vibration setting; the controller
// record's pad index byte, vibration settings and channel.
constexpr uint32_t kSlotVibrationWord = offsetof(HudSlotObject, vibrationWord);
constexpr uint32_t kSlotController = offsetof(HudSlotObject, controller);
constexpr uint32_t kRecordPadIndex = 9;
constexpr uint32_t kRecordVibrationSettings = 140;
constexpr uint32_t kRecordChannel = 4;

}  // namespace

void SetProgress(int32_t progress) {
  State().raceProgress = progress;
  Store<int32_t>(RaceProgressWord(), progress);
}

bool CourseOrderByte() { return GuestRef<GameStateObject>(kGameStateObjectAddress)->useCourseOrder != 0; }

bool GamePaused() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  if (game == 0) return false;
  const GameObject& g = *GuestRef<GameObject>(game);
  return g.pauseFlagA != 0 || g.pauseFlagB != 0;
}

int32_t SplitCount() {
  const int32_t n = Buffer().splitCount;
  return n < 0 ? 0 : (n > kSplitTableSplits ? kSplitTableSplits : n);
}

int32_t Crossing(uint32_t car, uint32_t line, int32_t time) {
  const int32_t phase = time - kRaceClockGrid * (time / kRaceClockGrid);
  return LineCrossingOffset(car + uint32_t(offsetof(RaceCar, tracker)), line, kFrame, kRaceClockGrid, phase);
}

uint32_t SplitLine(int32_t i) {
  if (i < 0 || i >= kSplitTableSplits) i = 0;
  return State().buffer + uint32_t(offsetof(RaceStateBuffer, splitDistances)) + 4 * uint32_t(i);
}

bool EndTestPasses(const RaceMode& m) {
  return StreamTablesReady(StreamTables()) == 1 || m.frame > m.endFrame + kEndTestFrames;
}

void CopyRaceHeader(RaceMode& m, uint32_t record) {
  std::memcpy(m.header, GuestToHost(record), kRaceHeaderSize + kRaceSettingsSize);
  if (CurrentRaceState() != 0) std::memcpy(State().header, m.header, kRaceHeaderSize + kRaceSettingsSize);
}

void SetUpHudSlotObject(uint32_t object, int32_t presetRun, uint32_t value) {
  if (object == 0) return;
  if (presetRun != 0) {
    ResetSlotsForMode(object, kRecorderPlaying, value);
    Store<uint32_t>(object + kSlotVibrationWord, 0);
    return;
  }
  ResetSlotsForMode(object, kRecorderRecording, value);
  const uint32_t pad = Load<uint32_t>(object + kSlotController);
  const int32_t index = pad != 0 ? int32_t(Load<int8_t>(pad + kRecordPadIndex)) : 0;
  Store<uint32_t>(object + kSlotVibrationWord,
                  pad != 0 ? Load<uint32_t>(pad + kRecordVibrationSettings + 4 * uint32_t(index)) : 0);
}

void StopPadVibration(uint32_t object) {
  if (object == 0) return;
  const float zero = Load<float>(kRaceModeZero);
  for (int32_t side = 0; side < 2; ++side) {
    const uint32_t pad = Load<uint32_t>(object + kSlotController);
    if (pad == 0 || Load<uint32_t>(object + kSlotVibrationWord) == 0) return;
    ClampFloatToLimits(pad + kRecordChannel, side, zero);
  }
}

}  // namespace game::race_mode_common

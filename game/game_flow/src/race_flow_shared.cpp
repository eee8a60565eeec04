/*
 * Gives the race flows their common sub-steps as small free functions that keep no state beyond
 * one log-once flag. They read and write shared guest memory: the game object, the system
 * services, the game state with its race set-up block, and the progress block. Controller helpers
 * call through the class table of the controller they are given, and the gate helpers reach the
 * race mode object through that same controller. A controller must therefore be created and set up
 * before it is updated, finished or deleted. Outcomes go back to a flow as events queued with
 * Post.
 */
#include "race_flow_shared.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/online_screens/online_result_screen.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/input_recorder.h"
#include "game/hud/coded_streams.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/render_queue/packet_writers.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game::race_flow {

namespace {
using rex::Load;
using rex::Store;

constexpr int32_t kFlowCountdownFrames = 2;
constexpr uint32_t kOnlineManagerSessionByte = 20;
constexpr uint32_t kControllerFinishSlot = 3;
constexpr uint32_t kRaceRecordEndedWord = 100;
constexpr uint32_t kProgressSavedRaceMode = offsetof(ProgressBlock, secondProfileOption);

// One flag serves all controllers and slots, so after the first warning a different empty slot is
// skipped without a log line.
OnceFlag g_no_controller_slot;
}  // namespace

// The pointer word is loaded on each call, so the reference follows the current object. There is
// no zero test here; RenderSystem makes its own before calling this.
GameObject& Game() { return *GuestRef<GameObject>(Load<uint32_t>(kGameObjectPointer)); }
SystemServices& System() { return *GuestRef<SystemServices>(kSystemServices); }
uint32_t RenderSystem() { return Load<uint32_t>(kGameObjectPointer) != 0 ? uint32_t(Game().renderer) : 0; }
uint32_t OnlineManagerObject() { return GameStateRecord().onlineManager; }
int32_t RaceKind() { return GameRaceSetup().event.raceKind; }
uint32_t ResultScreen() { return ScreenSetObject() + kScreenSetResultScreen; }
uint32_t RaceMessageScreen() { return MessageScreenObject(); }
void RestartAndEnterResultScreen() {
  RestartScreenMovies(ResultScreen());
  CallGuest<uint32_t>(VirtualRoutine(ResultScreen(), kScreenTextsSlot), ResultScreen());
  // Logged after the class call, so the line shows the mode and state that entering the screen
  // left behind.
  if (auto* log = CoreLogger()) {
    const OnlineResultScreen& r = ResultScreenAt(ResultScreen());
    log->info("[flow] result screen: result mode {}, state {}", int32_t(r.resultMode), int32_t(r.screenState));
  }
}

void Post(uint32_t mode, int32_t event) { PostFlowEvent(mode, event); }
void SetCountdown() { Game().settleFrames = uint32_t(kFlowCountdownFrames); }
bool CountdownDone() { return Game().settleFrames == 0; }

void ClearOnlineSessionByte() {
  if (const uint32_t manager = OnlineManagerObject(); manager != 0) Store<uint8_t>(manager + kOnlineManagerSessionByte, 0);
}

// Tests the slot before calling, so a controller class may leave it empty. The update, delete and
// set-up calls below go straight through their slots and need them filled.
void CallControllerSlot(uint32_t controller, uint32_t slot) {
  const uint32_t routine = VirtualRoutine(controller, slot);
  if (routine == 0) {
    if (g_no_controller_slot.First()) {
      if (auto* log = CoreLogger()) log->warn("[flow] the race controller's class has no slot {}; it is not called", slot);
    }
    return;
  }
  CallGuest(routine, controller);
}
void FinishController(uint32_t controller) { CallControllerSlot(controller, kControllerFinishSlot); }
uint32_t UpdateController(uint32_t controller) {
  return CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerUpdateSlot), controller);
}
void DeleteController(uint32_t controller) {
  CallGuest(VirtualRoutine(controller, kRaceControllerDeleteSlot), controller, 1u);
}
void CreateController(uint32_t word) {
  const uint32_t controller = CreateRaceController(uint32_t(RaceKind()));
  // Stored before the zero test, so a failed creation leaves 0 in the word, not an old
  // controller's address. RaceModeOf and the two gates accept that 0 and answer 0 or false.
  Store<uint32_t>(word, controller);
  if (controller == 0) {
    if (auto* log = CoreLogger()) log->error("[flow] no race controller for race kind {}", RaceKind());
    return;
  }
  CallGuest(VirtualRoutine(controller, kRaceControllerSetupSlot), controller, kGameStateRaceSetupAddress);
}

uint32_t RaceModeOf(uint32_t controller) { return controller != 0 ? uint32_t(ControllerAt(controller).raceMode) : 0; }
// A missing controller or race mode counts as not allowed, so callers need no zero test of their
// own.
bool HoldAllowed(uint32_t controller) {
  const uint32_t mode = RaceModeOf(controller);
  return mode != 0 && Load<uint32_t>(mode + offsetof(RaceMode, openRace)) != 0;
}
bool ButtonAllowed(uint32_t controller) {
  const uint32_t mode = RaceModeOf(controller);
  return mode != 0 && Load<uint32_t>(mode + offsetof(RaceMode, presetClockPassed)) != 0;
}
void TakeRaceMusicRequest(uint32_t controller) {
  const uint32_t race_mode = RaceModeOf(controller);
  if (race_mode == 0) return;
  const uint32_t music = race_mode + offsetof(RaceMode, musicWord);
  const uint32_t taken = Load<uint32_t>(music);
  // The word is cleared before it is tested, so one setting of it leads to at most one track
  // request, however often this is polled.
  Store<uint32_t>(music, 0);
  if (taken != 0) RequestStreamTrack(StreamManager(), GameRaceSetup().musicTrack);
}

void SetRenderViewState() {
  if (const uint32_t renderer = RenderSystem(); renderer != 0) ViewCallSetState2(renderer);
}
void NotifyHudRaceEnd() {
  if (const uint32_t hud = GameRaceSetup().overlay; hud != 0) CallGuest(VirtualRoutine(hud, kHudElementRaceEndSlot), hud);
}
void MarkRaceRecordEnded(uint32_t controller) {
  const uint32_t record = GameRaceSetup().courseData;
  // Without a record the flag is still set with 1; with one, the value read back from the record
  // is passed on.
  uint32_t ended = 1;
  if (record != 0) {
    Store<uint32_t>(record + kRaceRecordEndedWord, 1);
    ended = Load<uint32_t>(record + kRaceRecordEndedWord);
  }
  SetRaceEndedFlag(controller, ended);
}
void SaveRaceModeWord() {
  const int32_t word = Results().viewOptionWord;
  GameRaceSetup().cameraView = word;
  Store<int32_t>(kProgressBlock + kProgressSavedRaceMode, word);
}
// The stream slot's poll (PollStreamSlot) is the stream manager's StopManagedStream.
void PollStream() { StopManagedStream(StreamManager()); }
bool RaceHasNoRecord() { return Results().recordTotal == -1 && Results().recordBestLap == -1; }

// Has three outcomes. With no change, or while the system UI shows, it returns false and leaves
// `stop` alone. When not allowed it sets `stop` and keeps the change pending for a later call.
// Otherwise it posts and returns true. `stop` is never reset here, so the caller must start it at
// false.
bool SignInCheck(uint32_t mode, bool allowed, bool& stop, int32_t event) {
  SystemServices& s = System();
  if (s.signInChanged != 1 || s.systemUiShowing != 0) return false;
  if (!allowed) {
    stop = true;
    return false;
  }
  // Both words are cleared along with the post, so the same change is not posted again on the next
  // frame.
  s.signInChanged = 0;
  s.signInWatch = 0;
  ClearOnlineSessionByte();
  Post(mode, event);
  return true;
}
// Reads the pending word without clearing it, so a later call under the same conditions posts
// again.
void InvitationCheck(uint32_t mode, bool allowed, int32_t event) {
  SystemServices& s = System();
  if (s.invitePending == 1 && s.systemUiShowing == 0 && allowed) {
    ClearOnlineSessionByte();
    Post(mode, event);
  }
}

void StoreActiveUserName(uint32_t at) {
  // Clearing the field first covers both cases: no name leaves zeros, and a short name leaves no
  // bytes of an earlier one behind it.
  std::memset(GuestToHost(at), 0, kResultUserNameSize);
  if (const uint32_t name = GetActiveUserName(kSystemServices); name != 0) {
    rex::WriteGuestString(at, rex::ReadGuestString(name, kResultUserNameSize - 1));
  }
}

void ConstructRaceFlowObject(uint32_t object, uint32_t class_table, uint32_t entries, uint32_t script,
                             std::span<const ClassSlot> handlers) {
  FlowModeObject& m = *GuestRef<FlowModeObject>(object);
  m.classTable = class_table;
  m.entryTable = entries;
  m.script = script;
  // Equal read and write indices mean an empty event ring.
  m.readIndex = 0;
  m.writeIndex = 0;
  for (std::size_t n = 0; n < handlers.size(); ++n) {
    // Handler n lands 4 * n bytes into the table, so the span must be in phase order. Entries past
    // its end are not written.
    Store<uint32_t>(object + kFlowHandlerTableOffset + 4 * uint32_t(n), handlers[n].address());
  }
}

// Packs the sections back to back and records each as two 16-bit offsets, start then end. Sections
// of 10 and 6 bytes for phases 2 and 5 put 0 and 10 at entries +8, then 10 and 16 at entries +20.
// The total must fit 16 bits, and phases without a section keep their entry as it was.
void WriteScriptSections(uint32_t entries, uint32_t script, std::span<const RaceFlowScriptSection> sections) {
  uint32_t offset = 0;
  for (const RaceFlowScriptSection& section : sections) {
    std::memcpy(GuestToHost(script + offset), section.bytes, section.size);
    Store<uint16_t>(entries + 4 * uint32_t(section.phase), uint16_t(offset));
    offset += section.size;
    Store<uint16_t>(entries + 4 * uint32_t(section.phase) + 2, uint16_t(offset));
  }
}

bool CaptureRaceOfSignedInPlayer() {
  const PadChannel& first = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  const int32_t user = ChannelController(first);
  if (user < 0 || GetPlayerSigninState(kSystemServices, user) == 0) return false;
  const uint32_t record = CaptureRecord();
  // A buffer left from an earlier capture is freed first: nothing else
  // holds it once its address is replaced.
  if (const uint32_t old = Load<uint32_t>(record + 12); old != 0) console::OperatorDeleteArray(old);
  // This word carries the buffer's capacity into WriteRaceCapture, which gets its address; after a
  // success it is read as the capture's length.
  Store<uint32_t>(record + 16, kCaptureBufferSize);
  const uint32_t buffer = console::OperatorNewArray(kCaptureBufferSize);
  // Stored even when the allocation gave 0, so the record never keeps the address just freed.
  Store<uint32_t>(record + 12, buffer);
  GameRaceSetup().secondPlayer = GameRaceSetup().players[1].words[kEntryPackageName / 4] != 0 ? 1 : 0;
  if (buffer == 0) {
    if (auto* log = CoreLogger()) log->warn("[flow] race capture: no buffer; the race is not captured");
  } else if (const int32_t code = WriteRaceCapture(buffer, record + 16); code != 0) {
    if (auto* log = CoreLogger()) log->warn("[flow] race capture: refused (code {})", code);
  } else {
    KeepLastRaceCapture(buffer, Load<uint32_t>(record + 16));
    if (auto* log = CoreLogger()) {
      log->info("[flow] race capture: {} bytes", Load<uint32_t>(record + 16));
      // Player 1's recorder writes one byte a frame on its stream 0.
      const uint32_t first_store = GameRaceSetup().slotStoreBlocks[0];
      const uint32_t frames =
          first_store != 0 ? uint32_t(GuestRef<CodedStream>(StreamRecord(RecorderStore(first_store), 0))->writtenCount)
                           : 0u;
      log->info("[flow] race capture: player 1's input, {} frames recorded", frames);
    }
  }
  return true;
}

}  // namespace game::race_flow

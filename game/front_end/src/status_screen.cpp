/*
 * Runs a status screen that either shows a random tip or walks the signed-in user through profile,
 * storage device, save data, statistics and the join of an accepted invitation.
 * BeginStatusSequence picks the first step, and UpdateStatusScreen then runs at most one step per
 * call through RunStep, which polls the pending operation and moves sequenceStep on. Step 0 means
 * that no sequence is running, and in the sign-in kind the listener reports the panel flag only
 * then. The screen holds the statistics row, the manager address and the message number shared by
 * the steps, while the wait counter lives in one guest word outside the screen. The class tables
 * and image data must be written before a screen is used.
 */
#include "game/front_end/status_screen.h"

#include <spdlog/spdlog.h>

#include <array>

#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/front_end_utilities.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/game_flow/game_state.h"
#include "game/online/online_data.h"
#include "game/online/stats_view.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/storage_task.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_transport.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

// The guest data of this screen must end before the online data begins; an addition that makes
// them overlap fails the build here.
static_assert(kStatusScreenDataEnd <= kOnlineImageData);

namespace {

// The routines that the code below reaches with CallThroughTable. RegisterStatusScreenRoutines
// registers them, so a newly added call of that kind needs its entry here too.
constexpr ClassSlot kStatusScreenCalls[] = {
    MakeClassSlot<&GotoNamedObjectLabel>(),   MakeClassSlot<&PlayNamedObject>(),
    MakeClassSlot<&GetFrameRandom>(),         MakeClassSlot<&GetPlayerSigninState>(),
    MakeClassSlot<&OnlineManagerOpA>(),       MakeClassSlot<&OnlineManagerPollOp>(),
    MakeClassSlot<&CreateStatsView>(),        MakeClassSlot<&DestroyStatsView>(),
    MakeClassSlot<&RequestStatsRow>(),        MakeClassSlot<&UpdateStatsView>(),
    MakeClassSlot<&GetStatsViewState>(),      MakeClassSlot<&GetActiveUserXuid>(),
    MakeClassSlot<&ResetProfileSettingsRequest>(), MakeClassSlot<&ReadActiveUserProfileSettings>(),
    MakeClassSlot<&ReadProfileSettingsForUser>(),  MakeClassSlot<&EnumerateAchievements>(),
    MakeClassSlot<&OpenDeviceSelectorUi>(),   MakeClassSlot<&PollProfileSettingsRequest>(),
    MakeClassSlot<&ReleaseProfileSettings>(), MakeClassSlot<&PollDeviceSelectorRequest>(),
    MakeClassSlot<&ResetGameSettings>(),      MakeClassSlot<&CheckStorageDevice>(),
    MakeClassSlot<&UpdateSaveDataFlags>(),    MakeClassSlot<&PrepareSaveDataBuffers>(),
    MakeClassSlot<&ProcessSaveData>(),        MakeClassSlot<&ReleaseReaderObject>(),
    MakeClassSlot<&ApplyOptionSettings>(),    MakeClassSlot<&OnlineManagerGet52>(),
    MakeClassSlot<&GetSessionTransport>(),    MakeClassSlot<&GetLocalPlayerRecord>(),
    MakeClassSlot<&GetMemberNetState>(),      MakeClassSlot<&SetPlayerRecordFlagA>(),
    MakeClassSlot<&SetPlayerRecordFlagB>(),   MakeClassSlot<&SetThirdWord>(),
    MakeClassSlot<&SetNetStateWordB>(),       MakeClassSlot<&SetNetStateWordC>(),
    MakeClassSlot<&IsHostSilent>(),           MakeClassSlot<&GetMessageBlockCount>(),
    MakeClassSlot<&EndOnlineSession>(),       MakeClassSlot<&GetOnlineStateClass>(),
    MakeClassSlot<&SetLocalPlayerState>(),    MakeClassSlot<&EvaluateUnlocks>(),
};

// Starts from the shared listener slots and replaces three of them, so the other slots keep the
// common screen behaviour.
constexpr std::array<ClassSlot, kListenerSlotCount> kStatusListenerSlots = [] {
  auto slots = ScreenListenerBaseSlots();
  slots[kListenerExportSlot] = MakeClassSlot<&StatusScreenExportFlag>();
  slots[kListenerValueSlot] = MakeClassSlot<&StatusScreenGetFlag>();
  slots[kListenerDrawTextSlot] = MakeClassSlot<&StatusScreenDrawText>();
  return slots;
}();

StatusScreen& StatusAt(uint32_t screen) { return *GuestRef<StatusScreen>(screen); }
uint32_t StatusHandleOf(uint32_t screen) { return screen + uint32_t(offsetof(StatusScreen, handle)); }
uint32_t StatusOwnerOf(uint32_t listener) { return GuestRef<ScreenMovieListener>(listener)->owner; }

// Goes to the label of the panel and stops there, then lets the panel play.
void ShowStatusPanelLabel(uint32_t screen, StatusPanelName label) {
  CallThroughTable<&GotoNamedObjectLabel>(StatusHandleOf(screen), StatusPanelNameAddress(StatusPanelChild),
                                          StatusPanelNameAddress(label), 0u);
  CallThroughTable<&PlayNamedObject>(StatusHandleOf(screen), StatusPanelNameAddress(StatusPanelChild), 0u);
}

// The panel flag as the listener answers it: in the sign-in kind only once
// the sequence has finished.
uint32_t FlagAnswer(const StatusScreen& s) {
  // While steps 1 to 9 run, the answer stays 0 even if the panel has already raised its flag. With
  // step 0 and a panel flag of 1 the answer is 1.
  if (s.statusKind == kStatusKindSignIn) return s.sequenceStep == 0 && s.panelFlag != 0 ? 1 : 0;
  return s.panelFlag;
}

ScreenMovieParts StatusParts(uint32_t screen) {
  return {StatusHandleOf(screen), screen + uint32_t(offsetof(StatusScreen, listener)),
          screen + uint32_t(offsetof(StatusScreen, textures))};
}

// The parameter is the guest address of a float, not the step itself; WriteStatusScreenImageData
// stores the values found there.
void SetRevealStep(uint32_t step) { GuestRef<FontSystem>(GetFontSystem())->horizontalStep = Load<float>(step); }

// The sequence's frame counter, statusWaitFrames.
int32_t LoadWait() {
  const uint32_t statusWaitFrames = StatusWaitFramesAddress();
  return Load<int32_t>(statusWaitFrames);
}
void StoreWait(int32_t v) { Store<int32_t>(StatusWaitFramesAddress(), v); }

// The statistics row of the active user (the rating view's row around the
// user), written later by the view into the screen's row and its summary,
// the second output.
void RequestUserStatsRow(uint32_t screen) {
  const uint64_t id = CallThroughTable<&GetActiveUserXuid>(kSystemServices);
  // Both outputs point into the screen object, and the view fills them after this call has
  // returned. The screen must therefore outlive the request, and UnloadStatusScreen destroys the
  // view before it takes the movie parts down.
  CallThroughTable<&RequestStatsRow>(uint32_t(StatusAt(screen).statsView), id, 1u, screen + uint32_t(offsetof(StatusScreen, statsRow)),
                         screen + uint32_t(offsetof(StatusScreen, statsExtra)));
}

// The accepted invitation the sequence joins: its private-slot word
// (localPlayerOption) and its session information (localPlayerBlock).
const InviteInfo& AcceptedInvite() { return GuestRef<SystemServices>(kSystemServices)->inviteInfo; }
uint32_t LocalPlayerBlockAddress() {
  return kSystemServices + uint32_t(offsetof(SystemServices, inviteInfo) + offsetof(InviteInfo, localPlayerBlock));
}

uint32_t RecordSet() {
  // Allocated on first use and then shared by later calls, so the contents of an earlier
  // evaluation are still there until they are cleared.
  static const uint32_t set = rex::memory::AllocateGuestData(sizeof(RecordTableSet));
  return set;
}

// The local record tables evaluated for the reward flag of the local player
// record, then the local player's state.
void RunDoneActions(StatusScreen& s) {
  const uint32_t set = RecordSet();
  // The order matters: the set is cleared, the tables are loaded from the registry, and only then
  // can EvaluateUnlocks fill the feature flags that are read two lines further on.
  ClearRecordTableSet(set);
  LoadRecordTables(set, kDataRegistry);
  CallThroughTable<&EvaluateUnlocks>(set);
  const uint32_t player = CallThroughTable<&GetLocalPlayerRecord>(uint32_t(s.onlineManager));
  CallThroughTable<&SetPlayerRecordFlagB>(player, GuestRef<RecordTableSet>(set)->featureFlags[kFeatureFlagCount - 1] != 0 ? 1u : 0u);
  ReleaseRecordTables(set);
  ReleaseRecordTables(set);
  const uint32_t localPlayerBlock = LocalPlayerBlockAddress();
  // A nonzero private-slot word sets flag A of the record and passes 1 with the session
  // information. Otherwise 0 is passed and flag A is left as it stands, not cleared.
  if (AcceptedInvite().localPlayerOption != 0) {
    CallThroughTable<&SetPlayerRecordFlagA>(player, 1u);
    CallThroughTable<&SetLocalPlayerState>(uint32_t(s.onlineManager), localPlayerBlock, 1u);
  } else {
    CallThroughTable<&SetLocalPlayerState>(uint32_t(s.onlineManager), localPlayerBlock, 0u);
  }
}

void JoinSucceeded(StatusScreen& s) {
  // Step 0 releases the panel flag to the listener. A failed sequence also ends in step 0, so
  // onlineReady is what tells a completed join from a failure.
  s.sequenceStep = 0;
  s.onlineReady = 1;
  const uint32_t net = CallThroughTable<&GetMemberNetState>(uint32_t(s.onlineManager));
  // GetOnlineManagerOption: the joined session's game type, 1 standard.
  if (CallThroughTable<&OnlineManagerGet52>(uint32_t(s.onlineManager)) == 1) {
    // A standard game takes its two net words from the saved progress and leaves the rating word
    // unwritten.
    const ProgressBlock& p = Progress();
    CallThroughTable<&SetNetStateWordB>(net, int32_t(p.pendingProgressCounter));
    CallThroughTable<&SetNetStateWordC>(net, int32_t(p.progressionWords31[0]));
  } else if (s.statsRow.presence == 0) {
    // A user without a statistics row enters with a rating of 1000 and two zero words.
    CallThroughTable<&SetThirdWord>(net, 1000);
    CallThroughTable<&SetNetStateWordB>(net, 0);
    CallThroughTable<&SetNetStateWordC>(net, 0);
  } else {
    // The columns do not go over in order: value 0 becomes the rating, value 2 goes to word B and
    // value 1 to word C.
    CallThroughTable<&SetThirdWord>(net, int32_t(s.statsRow.values[0]));
    CallThroughTable<&SetNetStateWordB>(net, int32_t(s.statsRow.values[2]));
    CallThroughTable<&SetNetStateWordC>(net, int32_t(s.statsRow.values[1]));
  }
}

void JoinFailed(uint32_t screen) {
  StatusScreen& s = StatusAt(screen);
  // The failure goes through step 8 first, because the session ended below has to leave its online
  // state before step 7 begins counting down the message.
  s.sequenceStep = 8;
  ShowStatusPanelLabel(screen, StatusMessageLabel);
  s.statusText = kStatusOnlineFailed;
  CallThroughTable<&EndOnlineSession>(uint32_t(s.onlineManager));
}

// Handles one step per call. The full successful path is 1, 2, 3, 4, 9, 6, 0: profile settings,
// device choice, save check, save load, statistics, join, end. A failed save passes through 5 and
// still goes on to 9. A failed join goes through 8 and 7 to 0, and failed statistics go from 9
// straight to 7. A step whose operation is still pending returns without changing sequenceStep, so
// it is polled again on the next update.
void RunStep(uint32_t screen) {
  StatusScreen& s = StatusAt(screen);
  const uint32_t manager = s.onlineManager;
  switch (int32_t(s.sequenceStep)) {
    case 1:
      if (CallThroughTable<&PollProfileSettingsRequest>(kSystemServices) != 1) return;
      CallThroughTable<&ReleaseProfileSettings>(kSystemServices);
      CallThroughTable<&OpenDeviceSelectorUi>(kSystemServices, 0u);
      s.sequenceStep = 2;
      return;
    case 2: {
      if (CallThroughTable<&PollDeviceSelectorRequest>(kSystemServices) == 0) return;
      // The defaults go in before any save is read, so they hold when the device check or the load
      // fails.
      CallThroughTable<&ResetGameSettings>(kProgressBlock);
      const uint32_t device = GuestRef<SystemServices>(kSystemServices)->storageDevice;
      // An answer of 0 skips the save steps altogether and goes on to the statistics with the
      // default settings.
      if (CallThroughTable<&CheckStorageDevice>(0u, int32_t(device)) == 0) {
        s.sequenceStep = 9;
        RequestUserStatsRow(screen);
        return;
      }
      s.sequenceStep = 3;
      CallThroughTable<&UpdateSaveDataFlags>(SaveDriverObject(), device);
      CallThroughTable<&PrepareSaveDataBuffers>(SaveDriverObject(), 0u, 4u, 1u);  // StartSaveDataOperation
      return;
    }
    case 3: {
      // Zeroed on each poll of this step. Step 4 does not touch the counter, so step 5 starts
      // counting from 0 whether it is entered from here or from step 4.
      StoreWait(0);
      const uint32_t r = CallThroughTable<&ProcessSaveData>(SaveDriverObject());
      // While the save driver answers 9 the step repeats. An answer of 10 starts the load, and any
      // other answer is treated as a failed save.
      if (r == 9) return;
      // The first operation is released before the next one is prepared, since both use the same
      // driver object.
      CallThroughTable<&ReleaseReaderObject>(SaveDriverObject());
      if (r == 10) {
        CallThroughTable<&PrepareSaveDataBuffers>(SaveDriverObject(), 0u, 3u, 1u);  // StartSaveDataOperation
        s.sequenceStep = 4;
        ShowStatusPanelLabel(screen, StatusMessageLabel);
        s.statusText = kStatusLoadingSave;
      } else {
        s.sequenceStep = 5;
      }
      return;
    }
    case 4: {
      const uint32_t r = CallThroughTable<&ProcessSaveData>(SaveDriverObject());
      if (r == 16) {
        CallThroughTable<&ReleaseReaderObject>(SaveDriverObject());
        // The loaded block may carry other layouts, volumes and sound modes than the defaults, so
        // they are applied once the load has finished and not before.
        CallThroughTable<&ApplyOptionSettings>(kProgressBlock);
        s.sequenceStep = 9;
        RequestUserStatsRow(screen);
        ShowStatusPanelLabel(screen, StatusDoneLabel);
      } else if (r == 17) {
        CallThroughTable<&ReleaseReaderObject>(SaveDriverObject());
        s.sequenceStep = 5;
      }
      return;
    }
    case 5:
      s.statusText = kStatusSaveLoadFailed;
      // The counter is raised before the test, so from 0 the message stands for kStatusFailFrames
      // updates, and the sequence then goes on without the save.
      StoreWait(LoadWait() + 1);
      if (LoadWait() >= kStatusFailFrames) {
        s.sequenceStep = 9;
        RequestUserStatsRow(screen);
        StoreWait(0);
      }
      return;
    case 6: {
      const int32_t r = CallThroughTable<&OnlineManagerPollOp>(manager);
      if (r == 1) {
        // CheckPeerNetwork: the host has gone silent; the message block is
        // the session block the host shares, its count the session's peers.
        const uint32_t transport = CallThroughTable<&GetSessionTransport>(manager);
        // Silence of the host is tested before the peer count, so a count left from a host that
        // has gone quiet cannot complete the join. With a live host and a count of 0 the step
        // keeps polling.
        if (CallThroughTable<&IsHostSilent>(PeerNetworkOf(transport)) != 0) {
          JoinFailed(screen);
        } else if (CallThroughTable<&GetMessageBlockCount>(SessionBlockOf(PeerTableOf(transport))) >= 1) {
          JoinSucceeded(s);
        }
      } else if (r >= 2 && r <= 9) {
        JoinFailed(screen);
      }
      return;
    }
    case 7:
      s.statusText = kStatusOnlineFailed;
      StoreWait(LoadWait() + 1);
      // After the last frame the counter is returned to 0 for the next user of it, and step 0 ends
      // the sequence with onlineReady not set by this path.
      if (LoadWait() >= kStatusFailFrames) {
        StoreWait(0);
        s.sequenceStep = 0;
      }
      return;
    case 8:
      // Waits until the online state class is no longer 1 after the session was ended.
      if (CallThroughTable<&GetOnlineStateClass>(manager) != 1) s.sequenceStep = 7;
      return;
    case 9: {
      CallThroughTable<&UpdateStatsView>(uint32_t(s.statsView));
      const int32_t state = CallThroughTable<&GetStatsViewState>(uint32_t(s.statsView));
      if (state == kStatsViewDone) {
        // The record flags and the local player's state are set once, on the change to step 6, and
        // not again on each poll of the join.
        s.sequenceStep = 6;
        RunDoneActions(s);
      } else if (state == kStatsViewFailed) {
        s.sequenceStep = 7;
        ShowStatusPanelLabel(screen, StatusMessageLabel);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

uint32_t StatusWaitFramesAddress() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

void LoadStatusScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList) {
  LoadScreenMovieParts(screen, kStatusScreenClass, StatusParts(screen), movieResource, textureList);
  StatusScreen& s = StatusAt(screen);
  s.panelFlag = 0;
  s.onlineReady = 0;
  s.statsView = kGlobalStatsView;
  // The kind must be chosen before loading. ShowRandomTip stores the kind even while there is no
  // movie, and this second call then picks the message once the panel can show it.
  if (s.statusKind == kStatusKindTip) ShowRandomTip(screen);
  SetRevealStep(kStatusRevealNormal);
}

void UnloadStatusScreen(uint32_t screen) {
  StatusScreen& s = StatusAt(screen);
  // LoadStatusScreen stores the view's address for each kind of screen, so this call has its
  // target even when no sequence was started.
  CallThroughTable<&DestroyStatsView>(uint32_t(s.statsView));
  UnloadScreenMovieParts(kStatusScreenClass, StatusParts(screen));
  s.statusKind = 0;
  s.sequenceStep = 0;
  SetRevealStep(kStatusRevealUnload);
}

void BeginStatusSequence(uint32_t screen, int32_t argument) {
  // Unless the sign-in state is exactly 2, the call returns without changing the screen, and no
  // sequence runs.
  if (CallThroughTable<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0))) != 2) return;
  StatusScreen& s = StatusAt(screen);
  s.sequenceArgument = argument;
  s.statusKind = kStatusKindSignIn;
  s.onlineManager = Load<uint32_t>(kGameStateOnlineManagerAddress);
  CallThroughTable<&OnlineManagerOpA>(uint32_t(s.onlineManager));
  s.statsView = kGlobalStatsView;
  CallThroughTable<&CreateStatsView>(kGlobalStatsView);
  // A first profile value that is already present skips profile, device and save steps, and the
  // sequence begins with the statistics.
  if (GuestRef<SystemServices>(kSystemServices)->profileValue1 != 0) {
    s.sequenceStep = 9;
    RequestUserStatsRow(screen);
    return;
  }
  CallThroughTable<&ResetProfileSettingsRequest>(kSystemServices);
  // A nonzero answer means that step 1 has nothing to wait for, so the device selector opens at
  // once. Otherwise the read for the user is started and step 1 polls it.
  if (CallThroughTable<&ReadActiveUserProfileSettings>(kSystemServices) != 0) {
    CallThroughTable<&OpenDeviceSelectorUi>(kSystemServices, 0u);
    s.sequenceStep = 2;
  } else {
    CallThroughTable<&ReadProfileSettingsForUser>(kSystemServices);
    s.sequenceStep = 1;
  }
  CallThroughTable<&EnumerateAchievements>(kSystemServices);
}

uint32_t UpdateStatusScreen(uint32_t screen) {
  const PadChannel& pad = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  uint32_t step = kStatusRevealNormal;
  if (uint16_t(pad.analog[kStatusFastAnalogA]) >= kStatusFastHeld) step = kStatusRevealFastA;
  // Tested after analog A, so B wins when both are held: the step is then 8.0 and not 4.0.
  if (uint16_t(pad.analog[kStatusFastAnalogB]) >= kStatusFastHeld) step = kStatusRevealFastB;
  SetRevealStep(step);
  const StatusScreen& s = StatusAt(screen);
  // The reveal speed above applies to each kind of screen; only the sign-in kind with a step from
  // 1 to 9 goes on to RunStep.
  if (s.statusKind != kStatusKindSignIn || s.sequenceStep < 1 || s.sequenceStep > 9) return 0;
  RunStep(screen);
  return 0;
}

// The online manager's operations by class slot: the third registers it
// with its transport's peer table (once), the thirteenth polls the join of
// the session the sequence asked for. Without a manager nothing starts and
// the poll answers failed.
void OnlineManagerOpA(uint32_t manager) {
  if (manager == 0) return;
  CallGuest<void>(VirtualRoutine(manager, kOnlineManagerRegisterSlot), manager);
}

int32_t OnlineManagerPollOp(uint32_t manager) {
  // The 2 lies in the range that step 6 treats as a failed join.
  if (manager == 0) return 2;
  return CallGuest<int32_t>(VirtualRoutine(manager, kOnlineManagerPollJoinSlot), manager);
}

uint32_t GetSessionTransport(uint32_t manager) { return GuestRef<OnlineManagerBase>(manager)->transport; }
uint32_t GetLocalPlayerRecord(uint32_t manager) { return manager + uint32_t(offsetof(OnlineManagerBase, localPlayer)); }
uint32_t GetMemberNetState(uint32_t manager) { return manager + uint32_t(offsetof(OnlineManager, localNetState)); }
void SetPlayerRecordFlagA(uint32_t record, uint32_t value) { GuestRef<PlayerRecord>(record)->flagA = uint8_t(value); }
void SetPlayerRecordFlagB(uint32_t record, uint32_t value) { GuestRef<PlayerRecord>(record)->flagB = uint8_t(value); }
// Byte offset 8 is the third 32-bit word of the record, after those at 0 and 4.
void SetThirdWord(uint32_t record, int32_t value) { Store<int32_t>(record + 8, value); }
// Net words 2 and 3 of a net-state record, the two words after the one
// SetThirdWord stores (net word 1, the rating): the same words the lobby
// sets from the player's options or rating row.
void SetNetStateWordB(uint32_t record, int32_t value) { GuestRef<PlayerNetState>(record)->raceWordA = uint32_t(value); }
void SetNetStateWordC(uint32_t record, int32_t value) { GuestRef<PlayerNetState>(record)->raceWordB = uint32_t(value); }

void ShowRandomTip(uint32_t screen) {
  StatusScreen& s = StatusAt(screen);
  s.statusKind = kStatusKindTip;
  if (s.handle.player == 0) return;
  // The remainder runs from 0 to kTipCount - 1, so the tip messages must be numbered in a row from
  // kFirstTipMessage.
  s.statusText = kFirstTipMessage + int32_t(CallThroughTable<&GetFrameRandom>() % uint32_t(kTipCount));
  ShowStatusPanelLabel(screen, StatusTipLabel);
}

uint32_t StatusScreenGetFlag(uint32_t listener) {
  const uint32_t owner = StatusOwnerOf(listener);
  if (owner == 0) return 0;
  return FlagAnswer(StatusAt(owner));
}

void StatusScreenExportFlag(uint32_t listener, uint32_t variableName) {
  const uint32_t owner = StatusOwnerOf(listener);
  if (owner == 0) return;
  // Sends the panel flag as it stands, without the step test that StatusScreenGetFlag applies in
  // the sign-in kind.
  CallGuest(kMovieSetIntVariableAddress, StatusHandleOf(owner), variableName, int32_t(StatusAt(owner).panelFlag));
}

uint32_t StatusScreenListenerClass() {
  // One 4-byte word per listener slot. The address is fixed from the first call on, but the words
  // hold nothing useful until WriteStatusScreenClassTables has filled them.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kListenerSlotCount);
  return table;
}

void ConstructStatusScreen(uint32_t screen) {
  ConstructScreenWithMovie(screen, StatusParts(screen), StatusScreenListenerClass());
  StatusAt(screen).base.classTable = StatusScreenClassTable();
  // No message has been chosen yet; tips and failing steps store their message number here later.
  StatusAt(screen).statusText = -1;
}

uint32_t EndStatusScreenWithoutMovie(uint32_t screen) {
  StatusScreen& s = StatusAt(screen);
  // With a movie present this routine does nothing. Without one, it marks the result ready as soon
  // as the listener's answer would be nonzero, so a running sign-in sequence still finishes first.
  if (s.handle.player != 0) return 0;
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) log->warn("[ui] a status screen without its movie ends on its panel flag");
  }
  if (FlagAnswer(s) != 0) s.base.resultReady = 1;
  return 0;
}

void WriteStatusScreenClassTables() { WriteClassTable(StatusScreenListenerClass(), kStatusListenerSlots); }

void WriteStatusScreenImageData() {
  Store<float>(kStatusRevealNormal, 2.0f);
  Store<float>(kStatusRevealFastA, 4.0f);
  Store<float>(kStatusRevealFastB, 8.0f);
  Store<float>(kStatusRevealUnload, 2.0f);
  for (uint32_t n = 0; n < kStatusPanelNameCount; ++n) {
    rex::WriteGuestString(StatusPanelNameAddress(StatusPanelName(n)), kStatusPanelNameTexts[n]);
  }
}

void RegisterStatusScreenRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStatusScreenCalls);
  RegisterClassTable(builder, kStatusListenerSlots);
}

}  // namespace game

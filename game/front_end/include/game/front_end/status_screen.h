// The status screen: the screen of the title and of the loading screens. Its
// movie shows one status text (a tip, or the sign-in sequence's status) in
// a panel; the movie asks the listener for the panel flag and ends the
// screen once the flag is answered. The sign-in sequence runs as the
// screen's per-frame step. Its panel's object and frame labels are game
// data (after the save dialog's names).
#pragma once

#include <cstdint>

#include "game/front_end/save_dialog.h"
#include "rex/ppc/function_table.h"

namespace game {

// The status screen's kinds.
inline constexpr int32_t kStatusKindSignIn = 1;
inline constexpr int32_t kStatusKindTip = 3;

// The panel (a named child of the movie) and its three frame labels.
enum StatusPanelName : uint32_t {
  StatusPanelChild,
  StatusTipLabel,
  StatusMessageLabel,
  StatusDoneLabel,
  kStatusPanelNameCount,
};
inline constexpr uint32_t kStatusPanelNames = kSaveDialogImageDataEnd;
inline constexpr uint32_t StatusPanelNameAddress(StatusPanelName name) {
  return kStatusPanelNames + kDialogNameRoom * name;
}
inline constexpr uint32_t kStatusPanelNamesEnd = kStatusPanelNames + kDialogNameRoom * kStatusPanelNameCount;
inline constexpr const char* kStatusPanelNameTexts[kStatusPanelNameCount] = {"panel", "tip", "message", "done"};

// The font system's reveal steps the screen sets (floats of the game's
// data, after the panel's names): the normal step, the two held-control
// steps, the step left after an unload.
inline constexpr uint32_t kStatusRevealNormal = kStatusPanelNamesEnd;
inline constexpr uint32_t kStatusRevealFastA = kStatusPanelNamesEnd + 4;
inline constexpr uint32_t kStatusRevealFastB = kStatusPanelNamesEnd + 8;
inline constexpr uint32_t kStatusRevealUnload = kStatusPanelNamesEnd + 12;
inline constexpr uint32_t kStatusScreenDataEnd = kStatusPanelNamesEnd + 16;

// The status texts of the sign-in sequence.
inline constexpr int32_t kStatusLoadingSave = 9004031;
inline constexpr int32_t kStatusSaveLoadFailed = 9004019;
inline constexpr int32_t kStatusOnlineFailed = 6045003;
// The first controller's two analog values that speed the reveal up, and
// the value from which they count as held.
inline constexpr int kStatusFastAnalogA = 8;
inline constexpr int kStatusFastAnalogB = 9;
inline constexpr uint16_t kStatusFastHeld = 65;
// Frames a failure's status text stays (two seconds).
inline constexpr int32_t kStatusFailFrames = 120;

// The sequence's frame counter (a guest word).
uint32_t StatusWaitFramesAddress();

// The loading steps of a screen with one movie (texture group 14), then the
// panel flag and onlineReady cleared, the global stats view taken, a new tip
// in the tip kind, the normal reveal step.
void LoadStatusScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList);
// The stats view destroyed, the movie's parts released, kind and step 0,
// the unload reveal step.
void UnloadStatusScreen(uint32_t screen);
// Starts the sign-in sequence for the active user when they are signed in
// online; otherwise nothing.
void BeginStatusSequence(uint32_t screen, int32_t argument);
// The per-frame step: the reveal step from the first controller, then one
// step of the sign-in sequence. Returns 0.
uint32_t UpdateStatusScreen(uint32_t screen);

// The online manager's calls the sequence makes. OnlineManagerOpA and
// OnlineManagerPollOp call the manager's class slots 2 (register with the
// transport) and 12 (poll the join). The statistics row is the stats view's
// RequestStatsRow; the manager's option word is its game type
// (OnlineManagerGet52); the peer network's check is IsHostSilent and the
// message block count the session block's (GetMessageBlockCount).
void OnlineManagerOpA(uint32_t manager);
int32_t OnlineManagerPollOp(uint32_t manager);
uint32_t GetSessionTransport(uint32_t manager);
uint32_t GetLocalPlayerRecord(uint32_t manager);
uint32_t GetMemberNetState(uint32_t manager);
void SetPlayerRecordFlagA(uint32_t record, uint32_t value);
void SetPlayerRecordFlagB(uint32_t record, uint32_t value);
void SetThirdWord(uint32_t record, int32_t value);
void SetNetStateWordB(uint32_t record, int32_t value);
void SetNetStateWordC(uint32_t record, int32_t value);

// statusKind 3; with the movie loaded, one of the six tips from the frame's
// random number in the status text and the panel at its tip label.
void ShowRandomTip(uint32_t screen);
// The listener's panel flag: in the sign-in kind set only once the sequence
// has finished; in any other kind the flag as it is.
uint32_t StatusScreenGetFlag(uint32_t listener);
// The movie's number variable of that name set to the panel flag.
void StatusScreenExportFlag(uint32_t listener, uint32_t variableName);

// The screen's construction: a screen object with its empty handle, its
// listener's class, no status text (-1), the status screen's class.
void ConstructStatusScreen(uint32_t screen);
// The listener's class: the export (slot 1), the flag answer (the value
// query, slot 3) and the text hook.
uint32_t StatusScreenListenerClass();
// The screen's PostDrawUpdate: a screen whose movie did not load (the
// package held no movie) has nothing that would read its flag: it reports a
// result while the listener's flag answer is 1, so that the flow goes on.
uint32_t EndStatusScreenWithoutMovie(uint32_t screen);

void WriteStatusScreenImageData();
void WriteStatusScreenClassTables();
void RegisterStatusScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

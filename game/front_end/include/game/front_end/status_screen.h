// The status screen's routines that stand on their own: a tip shown at
// random, and the listener's two operations on its panel flag. Its panel's
// object and frame labels are game data (after the save dialog's names).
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

// statusKind 3; with the movie loaded, one of the six tips from the frame's
// random number in the status text and the panel at its tip label.
void ShowRandomTip(uint32_t screen);
// The listener's panel flag: in the sign-in kind set only once the sequence
// has finished; in any other kind the flag as it is.
uint32_t StatusScreenGetFlag(uint32_t listener);
// The movie's number variable of that name set to the panel flag.
void StatusScreenExportFlag(uint32_t listener, uint32_t variableName);

void WriteStatusScreenImageData();
void RegisterStatusScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

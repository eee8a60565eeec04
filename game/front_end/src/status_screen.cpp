#include "game/front_end/status_screen.h"

#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/online/online_data.h"
#include "game/support/class_table.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory.h"

namespace game {

static_assert(kStatusPanelNamesEnd <= kOnlineImageData);

namespace {

constexpr ClassSlot kStatusScreenCalls[] = {MakeClassSlot<&GotoNamedObjectLabel>(), MakeClassSlot<&PlayNamedObject>(),
                                      MakeClassSlot<&GetFrameRandom>()};

StatusScreen& StatusAt(uint32_t screen) { return *GuestRef<StatusScreen>(screen); }
uint32_t StatusHandleOf(uint32_t screen) { return screen + uint32_t(offsetof(StatusScreen, handle)); }
uint32_t StatusOwnerOf(uint32_t listener) { return GuestRef<ScreenMovieListener>(listener)->owner; }

// Goes to the label of the panel and stops there, then lets the panel play.
void ShowStatusPanelLabel(uint32_t screen, StatusPanelName label) {
  CallThroughTable<&GotoNamedObjectLabel>(StatusHandleOf(screen), StatusPanelNameAddress(StatusPanelChild),
                                          StatusPanelNameAddress(label), 0u);
  CallThroughTable<&PlayNamedObject>(StatusHandleOf(screen), StatusPanelNameAddress(StatusPanelChild), 0u);
}

}  // namespace

void ShowRandomTip(uint32_t screen) {
  StatusScreen& s = StatusAt(screen);
  s.statusKind = kStatusKindTip;
  if (s.handle.player == 0) return;
  s.statusText = kFirstTipMessage + int32_t(CallThroughTable<&GetFrameRandom>() % uint32_t(kTipCount));
  ShowStatusPanelLabel(screen, StatusTipLabel);
}

uint32_t StatusScreenGetFlag(uint32_t listener) {
  const uint32_t owner = StatusOwnerOf(listener);
  if (owner == 0) return 0;
  const StatusScreen& s = StatusAt(owner);
  if (s.statusKind == kStatusKindSignIn) return s.sequenceStep == 0 && s.panelFlag != 0 ? 1 : 0;
  return s.panelFlag;
}

void StatusScreenExportFlag(uint32_t listener, uint32_t variableName) {
  const uint32_t owner = StatusOwnerOf(listener);
  if (owner == 0) return;
  CallGuest(kMovieSetIntVariableAddress, StatusHandleOf(owner), variableName, int32_t(StatusAt(owner).panelFlag));
}

void WriteStatusScreenImageData() {
  for (uint32_t n = 0; n < kStatusPanelNameCount; ++n) {
    rex::WriteGuestString(StatusPanelNameAddress(StatusPanelName(n)), kStatusPanelNameTexts[n]);
  }
}

void RegisterStatusScreenRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kStatusScreenCalls); }

}  // namespace game

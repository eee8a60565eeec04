// The least versions of the map menu's navigation, video, slide, switch and
// panel routines: back in the overview leaves the map, the videos return at
// once, the cursor and the switch jump to their targets, and the overview
// highlight and the info panel show nothing. Each says so once in the log.
#include "game/front_end_screens/map_navigation.h"

#include "game/controllers/controller_record.h"
#include "game/front_end_screens/map_menu.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"

namespace game {

namespace {

constexpr const char* kNavigationService = "Map navigation";

StandInOnce g_navigation_note;
StandInOnce g_video_note;
StandInOnce g_slide_note;
StandInOnce g_switch_note;
StandInOnce g_route_confirm_note;
StandInOnce g_highlight_note;
StandInOnce g_panel_note;

void PutSwitchHome(const MovieMenuScreen& m) {
  SetNamedObjectPosition(m.movie, MapName(SwitchChild), m.switchHomeX, m.switchHomeY);
}

}  // namespace

void RunMapNavigation(uint32_t screen) {
  g_navigation_note.Log(kNavigationService, "only back is read");
  MovieMenuScreen& m = MenuAt(screen);
  const uint32_t pressed = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed;
  if ((pressed & kMapBackButton) == 0 || m.state != 11) return;
  GotoAndPlayChild(screen, MapName(StatusChild), MapName(StatusLabelExit));
  m.state = -1;
}

void StartMapVideo(uint32_t screen, int32_t video) {
  g_video_note.Log(kNavigationService, "the map's videos are not played: back to the saved state at once");
  static_cast<void>(video);
  MovieMenuScreen& m = MenuAt(screen);
  m.state = m.savedState;
}

void RunVideoInterlude(uint32_t screen) {
  g_video_note.Log(kNavigationService, "the map's videos are not played: back to the saved state at once");
  MovieMenuScreen& m = MenuAt(screen);
  m.videoPlaying = 0;
  m.state = m.savedState;
}

void SlideCursorToTarget(uint32_t screen) {
  g_slide_note.Log(kNavigationService, "the cursor jumps to its target");
  const MovieMenuScreen& m = MenuAt(screen);
  SetMovieObjectPosition(m.movie, m.cursorChildId, float(int32_t(m.cursorX)), float(int32_t(m.cursorY)));
}

void RunSettingSwitch(uint32_t screen) {
  g_switch_note.Log(kNavigationService, "the setting switch stays at home and reads no button");
  PutSwitchHome(MenuAt(screen));
}

void RunRouteConfirm(uint32_t screen) {
  g_route_confirm_note.Log(kNavigationService, "the route confirm's switch stays at home and reads no button");
  PutSwitchHome(MenuAt(screen));
}

void HighlightOverviewCell(uint32_t) { g_highlight_note.Log(kNavigationService, "the overview highlights no cell"); }

void RefreshCellPanel(uint32_t) { g_panel_note.Log(kNavigationService, "the info panel shows nothing"); }

}  // namespace game

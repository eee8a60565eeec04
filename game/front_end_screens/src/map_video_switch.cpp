// The map menu's video interlude (a video played through a movie layer,
// then back to the saved state), the cursor slide toward its target and
// the two switch dialogs (the setting switch and the route confirm).
#include <cmath>
#include <cstdint>

#include <spdlog/spdlog.h>

#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/map_navigation.h"
#include "game/save_data/progress_block.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "map_movie_calls.h"
#include "outside_calls.h"

namespace game {

namespace {

constexpr uint32_t kConfirm = 0x4000, kCancel = 0x2000, kSkipOther = 0x0008;
constexpr uint32_t kHomeDirections = 0x80 | 0x10000, kAwayDirections = 0x20 | 0x20000;
constexpr uint32_t kListUp = 0x10 | 0x40000, kListDown = 0x40 | 0x80000;
// The route list scrolls only past this many points.
constexpr int32_t kRouteListRoom = 7;
// The choice a confirmed setting switch at home stores.
constexpr int32_t kSwitchChoiceHome = 2;
// The menu cue after a video.
constexpr int32_t kAfterVideoCue = 2;

OnceFlag g_no_layer_note;

const PadChannel& Pad() { return GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel; }
bool LayerSays(uint32_t layer, uint32_t slot) {
  return (CallGuest<uint32_t>(VirtualRoutine(layer, slot), layer) & 0xFF) != 0;
}

// The interlude's end: the layer released, the menu sound back, the status
// child playing again unless the overview takes over, the saved state.
void FinishVideo(uint32_t screen, bool release) {
  MovieMenuScreen& m = MenuAt(screen);
  m.videoPlaying = 0;
  if (release) Outside<&ReleaseMovieLayer>(kMovieLayerTable, uint32_t(m.videoLayer));
  // The released layer is not asked again (a state 15 set by a message
  // finds none).
  m.videoLayer = 0;
  Outside<&PlayGameCue>(MenuCueObject(), kAfterVideoCue, 0);
  if (m.savedState != 11) PlayNamedObject(m.movie, MapName(StatusChild), 0);
  m.state = int32_t(m.savedState);
}

// The switch's home captured once its child is there; true while it is not
// captured yet (the routine ends for the frame).
bool CaptureSwitchHome(MovieMenuScreen& m) {
  const float marker = Load<float>(ExactHitDistance);
  if (!(float(m.switchHomeX) == marker && float(m.switchHomeY) == marker)) return false;
  float x = m.switchHomeX, y = m.switchHomeY;
  ReadChildPosition(m.movie, SwitchChild, x, y);
  m.switchHomeX = x;
  m.switchHomeY = y;
  return true;
}
float SwitchX(const MovieMenuScreen& m) {
  float x = 0, y = 0;
  ReadChildPosition(m.movie, SwitchChild, x, y);
  return x;
}
bool SwitchAtHome(const MovieMenuScreen& m) { return SwitchX(m) == float(m.switchHomeX); }

// The switch's directions; true when home was asked with the switch home
// (the routine ends at once).
bool MoveSwitch(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const uint32_t d = Pad().pulses;
  if ((d & kHomeDirections) != 0) {
    if (SwitchAtHome(m)) return true;
    SetNamedObjectPosition(m.movie, MapName(SwitchChild), m.switchHomeX, m.switchHomeY);
    GotoAndPlayChild(screen, MapName(SwitchChild), MapName(SwitchLabelHome));
  }
  if ((d & kAwayDirections) != 0) {
    const float x = SwitchX(m);
    if (x == float(m.switchHomeX)) {
      SetNamedObjectPosition(m.movie, MapName(SwitchChild), x + Load<float>(SwitchShift), m.switchHomeY);
      GotoAndPlayChild(screen, MapName(SwitchChild), MapName(SwitchLabelAway));
    }
  }
  return false;
}

}  // namespace

// --- The video interlude -------------------------------------------------------

void StartMapVideo(uint32_t screen, int32_t video) {
  MovieMenuScreen& m = MenuAt(screen);
  m.videoPlaying = 1;
  Outside<&StopGameCues>(MenuCueObject());
  StopNamedObject(m.movie, MapName(StatusChild), 0);
  const uint32_t layer = Outside<&OpenMovieLayer>(kMovieLayerTable, uint32_t(video));
  m.videoLayer = layer;
  if (layer == 0) {
    if (g_no_layer_note.First()) {
      if (auto* log = CoreLogger()) log->warn("[map] no free movie layer for video {}: back to the map at once", video);
    }
    FinishVideo(screen, false);
    return;
  }
  Outside<&PlayMovieLayer>(layer);
  m.state = 15;
}

void RunVideoInterlude(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  const uint32_t buttons = Pad().pressed;
  const uint32_t layer = m.videoLayer;
  // Without a layer there is nothing to wait for.
  if (layer == 0) {
    FinishVideo(screen, false);
    return;
  }
  if (LayerSays(layer, kMapVideoEndQueryA) || LayerSays(layer, kMapVideoEndQueryB)) {
    FinishVideo(screen, true);
    return;
  }
  const SystemServices& services = *GuestRef<SystemServices>(kSystemServices);
  const bool stop = (buttons & kConfirm) != 0 || (buttons & kSkipOther) != 0 ||
                    (m.ownerFlag != 0 && LayerSays(layer, kMapVideoSkipQuery)) ||
                    (services.invitePending == 1 && services.systemUiShowing == 0);
  if (stop) Outside<&StopMovieLayer>(layer);
}

// --- The cursor slide and the switches -------------------------------------------

void SlideCursorToTarget(uint32_t screen) {
  const MovieMenuScreen& m = MenuAt(screen);
  float x = 0, y = 0;
  ReadChildPosition(m.movie, CursorChild, x, y);
  const float tx = float(int32_t(m.cursorX)), ty = float(int32_t(m.cursorY));
  if (x == tx && y == ty) return;
  const float dx = m.zoomDeltaX, dy = m.zoomDeltaY;
  const float nx = std::fabs(tx - x) <= std::fabs(dx) ? tx : x + dx;
  const float ny = std::fabs(ty - y) <= std::fabs(dy) ? ty : y + dy;
  SetMovieObjectPosition(m.movie, m.cursorChildId, nx, ny);
}

void RunSettingSwitch(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  if (CaptureSwitchHome(m)) return;
  if ((Pad().pressed & kConfirm) != 0) {
    Outside<&PlayMenuCue>(4);
    if (SwitchAtHome(m)) Progress().soundMode = kSwitchChoiceHome;
    GotoNamedObjectLabel(m.movie, MapName(ExitChild), MapName(ExitLabel), 0);
    m.state = 1;
  }
  MoveSwitch(screen);
}

void RunRouteConfirm(uint32_t screen) {
  MovieMenuScreen& m = MenuAt(screen);
  if (CaptureSwitchHome(m)) return;
  const uint32_t buttons = Pad().pressed;
  const uint32_t confirm_child = MapName(RouteConfirmChild);
  if ((buttons & kCancel) != 0) {
    Outside<&PlayMenuCue>(5);
    GotoNamedObjectLabel(m.movie, confirm_child, MapName(RouteConfirmLabelNo), 0);
  } else if ((buttons & kConfirm) != 0) {
    Outside<&PlayMenuCue>(4);
    if (SwitchAtHome(m)) {
      GotoNamedObjectLabel(m.movie, confirm_child, MapName(RouteConfirmLabelYes), 0);
      m.state = -1;
    } else {
      GotoNamedObjectLabel(m.movie, confirm_child, MapName(RouteConfirmLabelNo), 0);
    }
  }
  if (MoveSwitch(screen)) return;
  const uint32_t d = Pad().pulses;
  if ((d & kListUp) != 0 && m.routeLength > kRouteListRoom) {
    GotoNamedObjectLabel(m.movie, MapName(RouteListChild), MapName(RouteListLabelA), 0);
  }
  if ((d & kListDown) != 0 && m.routeLength > kRouteListRoom) {
    GotoNamedObjectLabel(m.movie, MapName(RouteListChild), MapName(RouteListLabelB), 0);
  }
}

}  // namespace game

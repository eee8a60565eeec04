// The front-end screen's drawing-time step: the map menu's tick, then the
// screen's full-screen video: a movie layer opened on request, sized at its
// first frame, drawn every frame into the 2D target and shown from there as
// one textured quad, and stopped when it ends, on a skip button or when the
// system services ask for it.
#include <cstdint>

#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/movie/movie_player.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "outside_calls.h"

namespace game {

static_assert(kScreenVideoWidthOffset == kMovieLayerVideo + kVideoWidthOffset);
static_assert(kScreenVideoHeightOffset == kMovieLayerVideo + kVideoHeightOffset);

namespace {

constexpr uint32_t kSkipButtons = 0x4000 | 0x0008;

uint32_t LayerSlot(uint32_t layer, uint32_t slot) {
  return CallGuest<uint32_t>(VirtualRoutine(layer, slot), layer) & 0xFF;
}

void StopScreenVideo(FrontEndScreen& s, uint32_t layer) {
  s.videoPlay = 0;
  if (layer != 0) Outside<&ReleaseMovieLayer>(kMovieLayerTable, layer);
  s.videoLayer = 0;
  s.base.suspended = 0;
  Outside<&PlayGameCue>(MenuCueObject(), 0, 0);
}

// The layer's picture drawn into the set's first target, then shown from it
// as one quad of the picture's size at the origin.
void DrawScreenVideo(uint32_t layer) {
  const uint32_t set = Get2dTargetSet();
  Outside<&Set2dDrawModeB>(set);
  GuestRef<TargetSet2d>(set)->targetIndex = 0;
  Outside<&Begin2dBatch>(set);
  CallGuest(VirtualRoutine(layer, kMovieSlotDraw), layer);
  Outside<&End2dBatch>(set);
  Outside<&Set2dDrawMode>(set);
  const int32_t width = Load<int32_t>(layer + kScreenVideoWidthOffset);
  const int32_t height = Load<int32_t>(layer + kScreenVideoHeightOffset);
  const float w = float(width), h = float(height);
  GuestStackFrame frame;
  const uint32_t vertices = frame.Allocate(4 * sizeof(Vertex2d));
  const uint32_t texels = frame.Allocate(4 * sizeof(TexelPair));
  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  const float fractions[4][2] = {{kScreenVideoTexelLow, kScreenVideoTexelLow},
                                 {kScreenVideoTexelHigh, kScreenVideoTexelLow},
                                 {kScreenVideoTexelHigh, kScreenVideoTexelHigh},
                                 {kScreenVideoTexelLow, kScreenVideoTexelHigh}};
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
    v->x = corners[k][0];
    v->y = corners[k][1];
    v->spare[0] = 0;
    v->spare[1] = 0;
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    t->u = uint16_t(fractions[k][0] * w);
    t->v = uint16_t(fractions[k][1] * h);
  }
  const uint32_t texture = GuestRef<TargetSet2d>(set)->records[0];
  Outside<&DrawTexturedQuad>(set, vertices, texels, 1.0f, 1.0f, 1.0f, 1.0f, texture);
}

}  // namespace

namespace {

// The map menu's tick of the drawing-time step (tick false: the owner's
// words only).
void DrawTimeMenuTick(uint32_t screen, bool tick) {
  FrontEndScreen& s = FrontEndAt(screen);
  if (s.movieMenuRuns == 0) return;
  const uint32_t menu = MovieMenuScreenObject();
  if (MenuAt(menu).suspended != 0) return;
  if (tick) RunMovieMenuScreen(menu);
  MovieMenuScreen& m = MenuAt(menu);
  s.base.suspended = m.videoPlaying;
  m.ownerFlag = s.base.inputHeldB;
}

}  // namespace

void RunScreenVideoLayer(uint32_t screen) {
  DrawTimeMenuTick(screen, true);
  RunScreenVideoStep(screen);
}

void RunScreenVideoLayerAfterDispatch(uint32_t screen) {
  DrawTimeMenuTick(screen, !DispatcherRunsMovieMenu(screen));
  RunScreenVideoStep(screen);
}

void RunScreenVideoStep(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  if (s.videoPlay == 0) return;
  const uint32_t layer = s.videoLayer;
  if (GuestRef<SystemServices>(kSystemServices)->invitePending == 1) {
    StopScreenVideo(s, layer);
    return;
  }
  if (s.videoOpenRequest != 0) {
    Outside<&StopGameCues>(MenuCueObject());
    if (layer != 0) Outside<&ReleaseMovieLayer>(kMovieLayerTable, layer);
    s.videoLayer = Outside<&OpenMovieLayer>(kMovieLayerTable, 0u);
    s.videoOpenRequest = 0;
    Store<uint32_t>(kScreenVideoFirstFrame, 0);
    return;
  }
  if (layer != 0) {
    const uint32_t ready = LayerSlot(layer, kMovieSlotWaiting);
    const bool first_shown = Load<uint32_t>(kScreenVideoFirstFrame) != 0;
    if (ready != 0 && !first_shown) {
      Outside<&PlayMovieLayer>(layer);
      auto l = GuestRef<MovieLayer>(layer);
      l->drawFlag = 0;
      l->x = float(Load<int32_t>(layer + kScreenVideoWidthOffset)) * kScreenVideoScale;
      l->y = float(Load<int32_t>(layer + kScreenVideoHeightOffset)) * kScreenVideoScale;
      Outside<&SetMovieLayerLoop>(layer, 0u);
      Store<uint32_t>(kScreenVideoFirstFrame, 1);
      return;
    }
    if (first_shown) DrawScreenVideo(layer);
    if (LayerSlot(layer, kMovieSlotFinished) != 0) {
      StopScreenVideo(s, layer);
      return;
    }
  }
  const uint32_t buttons = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed;
  if ((buttons & kSkipButtons) != 0) StopScreenVideo(s, layer);
}

}  // namespace game

// The live inset of a screen movie: the arcade machine's picture (kind 2)
// or a looping movie layer of the screen's chosen movie.
#include <cmath>

#include <spdlog/spdlog.h>

#include "game/arcade_machine/arcade_machine.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/render_queue/packet_writers.h"
#include "game/scene/ui_movie.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "arcade_quad.h"
#include "outside_calls.h"
#include "rex/memory/guest_heap.h"

namespace game {

// Holds 1 once the current inset movie has been started and 0 while a newly requested one is not
// ready. The word is shared by all screens.
uint32_t InsetMovieReady() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

uint32_t GameStateFlags() {
  static const uint32_t block = rex::memory::AllocateGuestData(sizeof(GameStateFlagBlock));
  return block;
}

// The corners are copied to the guest stack because the draw call takes guest addresses. That
// memory belongs to the frame and is given up on return. Both callers list the corners round the
// edge from the top left: top right, bottom right, bottom left.
void QueueInsetQuad(const InsetCorner (&corners)[4], float red, float green, float blue, float alpha, uint32_t texture) {
  GuestStackFrame frame;
  const uint32_t vertices = frame.Allocate(4 * sizeof(Vertex2d));
  const uint32_t texels = frame.Allocate(4 * sizeof(TexelPair));
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
    v->x = corners[k].x;
    v->y = corners[k].y;
    v->spare[0] = 0;
    v->spare[1] = 0;
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    t->u = corners[k].u;
    t->v = corners[k].v;
  }
  Outside<Draw2dQuadHostPath>(Get2dTargetSet(), vertices, texels, red, green, blue, alpha, texture);
}

void DrawArcadePicture(float x, float y, float w, float h, uint32_t texture) {
  const float x0 = SnapToWholeUnit(x), y0 = SnapToWholeUnit(y);
  // The size is snapped on its own and added to the snapped origin, so the drawn width does not
  // change as the inset moves.
  const float x1 = x0 + SnapToWholeUnit(w), y1 = y0 + SnapToWholeUnit(h);
  const uint32_t r = FrontEndRenderer();
  // Both parameters are 0 for this quad only and are put back to 1 in reverse order afterwards, so
  // nothing may return in between.
  Outside<&QueueSetQueueParam26>(r, 0u, 0u);
  Outside<&QueueSetQueueParam27>(r, 0u);
  constexpr uint16_t kW = uint16_t(kArcadePictureWidth), kH = uint16_t(kArcadePictureHeight);
  const InsetCorner corners[4] = {{x0, y0, 0, 0}, {x1, y0, kW, 0}, {x1, y1, kW, kH}, {x0, y1, 0, kH}};
  QueueInsetQuad(corners, kInsetArcadeColour, kInsetArcadeColour, kInsetArcadeColour, kInsetArcadeColour, texture);
  Outside<&QueueSetQueueParam27>(r, 1u);
  Outside<&QueueSetQueueParam26>(r, 1u, 1u);
}

// Packs the first controller's state into one word for the machine. With up held and start newly
// pressed, the result is 0x1 + 0x1000 + 0x2000 = 0x3001, before the stick's bits are added.
uint32_t ArcadeInsetInput() {
  const uint32_t record = ControllerRecordAddress(0);
  const PadChannel& pad = GuestRef<ControllerRecord>(record)->channel;
  const uint32_t held = pad.held;
  uint32_t m = 0;
  if ((held & record_button::kDpadUp) != 0) m |= 0x1;
  if ((held & record_button::kDpadDown) != 0) m |= 0x2;
  if ((held & record_button::kDpadLeft) != 0) m |= 0x4;
  if ((held & record_button::kDpadRight) != 0) m |= 0x8;
  if ((held & record_button::kStart) != 0) m |= 0x1000;
  // Tests the pressed word instead of the held one, so this bit is separate from 0x1000 above.
  if ((uint32_t(pad.pressed) & record_button::kStart) != 0) m |= 0x2000;
  const GameStateFlagBlock& flags = *GuestRef<GameStateFlagBlock>(GameStateFlags());
  const uint8_t port = uint8_t(pad.slot);
  // The port test comes first to keep the index inside the four-entry user table. The same bit is
  // also set for a missing controller and, below, for paused input.
  if ((port < 4 && flags.portUsers[port] == 0xFF) || pad.kind == kKindNoController) m |= 0x4000;
  // Each axis is the difference of two unsigned 16-bit values. They are widened to signed first so
  // that the result can be negative: 0 less 200 gives -200.
  const float dx = float(int32_t(Load<uint16_t>(record + 58)) - int32_t(Load<uint16_t>(record + 56)));
  const float dy = float(int32_t(Load<uint16_t>(record + 60)) - int32_t(Load<uint16_t>(record + 62)));
  m |= ArcadeStickDirection(dx, dy);
  if (flags.pauseInput == 1) m |= 0x4000;
  return m;
}

namespace {

OnceFlag g_inset_movie_said;

// The layer's virtual operations the inset calls.
uint8_t LayerReadyQuery(uint32_t layer) { return uint8_t(CallGuest<uint32_t>(VirtualRoutine(layer, kMovieSlotWaiting), layer)); }
void LayerRenderFrame(uint32_t layer) { CallGuest(VirtualRoutine(layer, kMovieSlotDraw), layer); }

void DrawArcadeInset(FrontEndScreen& s, float x, float y, float width, float height) {
  if (s.arcadeRunning == 0 || s.arcadeClosing != 0) return;
  // The closing mark set here makes the test above return on later calls, so this branch closes
  // the sound stream just once.
  if (GuestRef<GameStateFlagBlock>(GameStateFlags())->endArcadeInset == 1) {
    s.arcadeClosing = 1;
    Outside<&CloseArcadeSoundStream>();
    return;
  }
  // Drawing also drives the machine: each call that gets here updates it once with the current
  // input.
  const uint32_t t = Outside<&ArcadeMachineUpdate>(ArcadeInsetInput());
  // A stopped machine gives no picture: nothing to draw.
  if (t != 0) DrawArcadePicture(x, y, width, height, t);
}

// Works as a sequence spread over frames: a request opens the layer, later calls wait until it is
// ready and start it, and from then on each call renders a frame and draws it as a quad.
void DrawMovieInset(FrontEndScreen& s, float x, float y, float width, float height, float red, float green, float blue,
                    float alpha) {
  // The old layer is released before its handle is replaced. The request is then cleared, so a
  // movie that cannot be opened is not tried again on each frame.
  if (s.insetMovieRequest != 0) {
    if (s.videoLayer != 0) {
      Outside<&ReleaseMovieLayer>(kMovieLayerTable, uint32_t(s.videoLayer));
      s.videoLayer = 0;
    }
    s.insetMovieRequest = 0;
    // The chosen movie comes from the screen movies' data: a number past
    // the layer kinds opens nothing.
    const int64_t movie = int64_t(s.spinItem) + kInsetMovieBase;
    // The sum is made in 64 bits, so it cannot overflow, and a negative number is caught before
    // the cast to unsigned.
    if (movie >= 0 && movie < int64_t(kMovieKindCount)) {
      s.videoLayer = Outside<&OpenMovieLayer>(kMovieLayerTable, uint32_t(movie));
    } else if (g_inset_movie_said.First()) {
      if (auto* log = CoreLogger()) log->warn("[front end] a screen inset asked for movie {}, which has no layer; it shows nothing", movie);
    }
    // Without this the previous movie's ready mark would let the new layer be drawn before it has
    // been started.
    Store<uint32_t>(InsetMovieReady(), 0);
    if (s.videoLayer != 0) GuestRef<MovieLayer>(s.videoLayer)->drawFlag = 0;
  }
  const uint32_t layer = s.videoLayer;
  if (layer == 0) return;
  if (LayerReadyQuery(layer) != 0) {
    Outside<&PlayMovieLayer>(layer);
    auto l = GuestRef<MovieLayer>(layer);
    l->drawFlag = 0;
    Store<uint32_t>(InsetMovieReady(), 1);
    // The position is worked out from the video's size, which is read here, after the layer has
    // reported ready.
    l->x = kInsetLayerSizeFactor * float(Load<int32_t>(layer + kScreenVideoWidthOffset));
    l->y = kInsetLayerSizeFactor * float(Load<int32_t>(layer + kScreenVideoHeightOffset));
    Outside<&SetMovieLayerLoop>(layer, 1u);
  }
  if (Load<uint32_t>(InsetMovieReady()) == 0) return;
  const uint32_t set = Get2dTargetSet();
  Outside<&Set2dDrawModeB>(set);
  Outside<&Begin2dBatch>(set);
  // The layer is rendered inside its own batch in the second draw mode. The normal mode is set
  // again before the quad is queued.
  LayerRenderFrame(layer);
  Outside<&End2dBatch>(set);
  Outside<&Set2dDrawMode>(set);
  // Across, the quad covers the video's full width in texels. Down, it shows a fixed band between
  // two constants, whatever the video's height.
  const uint16_t w = uint16_t(Load<uint32_t>(layer + kScreenVideoWidthOffset));
  const InsetCorner corners[4] = {{x, y, 0, kInsetBandTop},
                                  {x + width, y, w, kInsetBandTop},
                                  {x + width, y + height, w, kInsetBandBottom},
                                  {x, y + height, 0, kInsetBandBottom}};
  // The picture comes from record 0 of the draw state, not from the layer, and it takes the
  // caller's colour.
  QueueInsetQuad(corners, red, green, blue, alpha, GuestRef<Draw2dStateObject>(set)->records[0]);
}

}  // namespace

// The screen is reached through the host's owner. Every kind other than the arcade one is treated
// as a movie, and the arcade picture ignores the colour passed in.
void DrawScreenInset(uint32_t host, float x, float y, float width, float height, float red, float green, float blue,
                     float alpha, int32_t kind) {
  FrontEndScreen& s = FrontEndAt(GuestRef<ScreenMovieHost>(host)->owner);
  if (kind == kInsetArcadeKind) {
    DrawArcadeInset(s, x, y, width, height);
  } else {
    DrawMovieInset(s, x, y, width, height, red, green, blue, alpha);
  }
}

}  // namespace game

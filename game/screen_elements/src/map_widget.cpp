/*
 * Places markers on a HUD map by turning world points into screen points and moving or turning
 * entries of a screen element. InitMapWidget gives the record its class table and start values;
 * AttachMapWidget then stores the element, runs the bind routine and works out offsets, marker
 * centre and mirroring. BindMapWidgetEntries fills the slot table that PlaceMapMarker indexes, so
 * a widget must be bound before markers are placed. MapPointToScreen is the step both marker looks
 * share.
 */
#include <cmath>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/draw2d/sprite_draw.h"
#include "game/hud/layout_tables.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "widgets_internal.h"

namespace game {

namespace {

using namespace widgets;

GuestRef<MapWidget> Map(uint32_t widget) { return GuestRef<MapWidget>(widget); }

bool IsMarkerSlot(int32_t slot) {
  if (slot >= 0 && slot < kMapMarkerSlots) return true;
  static OnceFlag said;
  // The flag is static, so one warning stands for all widgets, not one for each.
  if (said.First()) {
    if (auto* log = CoreLogger()) log->warn("[widgets] map marker slot {} outside 0 to 16: nothing changed", slot);
  }
  return false;
}

}  // namespace

// Leaves slots and mapRotation untouched; the slots come from the bind step. MapPointToScreen
// divides by the two scale divisors unchecked, so they need their real values before a point is
// mapped.
void InitMapWidget(uint32_t widget) {
  auto m = Map(widget);
  m->classTable = kMapWidgetClassTable;
  m->element = 0;
  const float low = LowConstant();
  m->scaleDivisor1 = low;
  m->scaleDivisor2 = low;
  m->mapOrigin1 = low;
  m->mapOrigin2 = low;
  m->screenOffset1 = low;
  m->screenOffset2 = low;
  m->markerCentreX = low;
  m->markerCentreY = low;
  m->mirror = 0;
}

void MapPointToScreen(uint32_t widget, float wx, float wy, uint32_t out_first, uint32_t out_second) {
  auto m = Map(widget);
  const float scale = Load<float>(kMapScale);
  const float u = (scale * wx) / float(m->scaleDivisor1);
  const float v = (scale * wy) / float(m->scaleDivisor2);
  // The scaled point is turned by this angle: at a quarter turn, (u, v) = (1, 0) becomes about (0,
  // 1).
  const float a = float(m->mapRotation) * Load<float>(kAngleFactor);
  const float c = console::cosf(a), s = console::sinf(a);
  float r1 = std::fmaf(c, u, -(s * v));
  const float r2 = std::fmaf(c, v, s * u);
  // Mirroring acts after the rotation and on the first coordinate alone. The origin is added
  // later, so AttachMapWidget has to mirror that separately.
  if (m->mirror != 0) r1 = Load<float>(kMapMirrorFactor) * r1;
  Store<float>(out_first, (float(m->mapOrigin1) + float(m->screenOffset1)) + r1);
  Store<float>(out_second, (float(m->mapOrigin2) + float(m->screenOffset2)) + r2);
}

void PlaceMapMarker(uint32_t widget, int32_t slot, int32_t look, int32_t visible, float wx, float wy,
                    float heading) {
  if (!IsMarkerSlot(slot)) return;
  auto m = Map(widget);
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(8);
  MapPointToScreen(widget, wx, wy, out, out + 4);
  const float first = Load<float>(out), second = Load<float>(out + 4);
  const uint32_t element = ElementOf(widget);
  const int32_t e = m->slots[slot];
  if (look != 0) {
    // Corner 0 goes back from the mapped point by the centre offset: point 100 with an offset of 8
    // puts it at 92.
    MoveEntryQuadTo(element, e, first - float(m->markerCentreX), second - float(m->markerCentreY));
  } else {
    // Look 0 turns with the map and its own heading; the mirror factor that flips the first
    // coordinate flips the angle too.
    float angle = float(m->mapRotation) * Load<float>(kAngleFactor) - heading;
    if (m->mirror != 0) angle = Load<float>(kMapMirrorFactor) * angle;
    if (IsElementEntry(element, e) && Element(element)->baseQuads != 0) {
      auto base = ElementBaseQuad(element, e);
      const float high = HighConstant();
      BuildScreenTransform(element, e, angle, float(base->x[0]) + float(m->markerCentreX),
                           float(base->y[0]) + float(m->markerCentreY), high, high, first, second);
    }
  }
  SetEntryRow(element, e, kMarkerRows, look);
  WriteVisible(element, e, uint32_t(visible) & 0xFF);
}

int32_t BindMapWidgetEntries(uint32_t widget) {
  auto m = Map(widget);
  const uint32_t element = m->element;
  m->slots[0] = FindElementEntryByName(element, kMapPictureName);
  const int32_t n = FindElementEntryByName(element, kMarkerGroupName);
  if (n < 0) {
    // Without the group every marker slot is missing: n + 16 - j would name
    // other entries of the element.
    for (int32_t j = 1; j < kMapMarkerSlots; ++j) m->slots[j] = -1;
    return n;
  }
  // Slots 1 to 14 run backwards through the group: slot 1 takes n + 15 and slot 14 takes n + 2,
  // which leaves n and n + 1 for slots 15 and 16.
  for (int32_t j = 1; j <= 14; ++j) m->slots[j] = After(n, 16 - j);
  m->slots[15] = n;
  m->slots[16] = After(n, 1);
  return n;
}

int32_t AttachMapWidget(uint32_t widget, uint32_t element, uint32_t code, uint32_t mirror) {
  auto m = Map(widget);
  m->element = element;
  // The element is stored first because BindMapWidgetEntries reads it from the record. The slots
  // used below must be filled by this call.
  CallGuest(VirtualRoutine(widget, kWidgetBindSlot), widget, element);
  m->mirror = uint8_t(mirror & 0xFF);
  const uint32_t block = console::OperatorNew(8);
  if (block != 0) {
    Store<uint32_t>(block, 0);
    Store<uint32_t>(block + 4, 0);
    LoadMapParams(block, code, widget);
    console::OperatorDelete(block);
  }
  // Without the map picture, the first marker or the marker group the
  // parameters they give stay as they are: no entry is read.
  const int32_t a = m->slots[0];
  if (IsElementEntry(element, a)) {
    auto picture = ElementEntry(element, a);
    m->screenOffset1 = picture->x[0];
    m->screenOffset2 = picture->y[0];
  }
  const int32_t b = m->slots[1];
  if (IsElementEntry(element, b)) {
    auto marker = ElementEntry(element, b);
    const float centre = Load<float>(kElementCentreFactor);
    m->markerCentreX = centre * (float(marker->x[1]) - float(marker->x[0]));
    m->markerCentreY = centre * (float(marker->y[3]) - float(marker->y[0]));
  }
  if (m->mirror != 0 && IsElementEntry(element, a)) {
    auto picture = ElementEntry(element, a);
    // Swaps texel corners 0 with 1 and 3 with 2, which flips the picture left to right. It starts
    // from the current texels, so a second run would flip it back.
    SetEntryVertexWords(element, a, picture->u[1], picture->v[1], picture->u[0], picture->v[0], picture->u[3],
                        picture->v[3], picture->u[2], picture->v[2]);
    // Measures the origin from the opposite edge: a picture 128 wide with origin 40 gets 88.
    m->mapOrigin1 = (float(picture->x[1]) - float(picture->x[0])) - float(m->mapOrigin1);
  }
  // Every marker slot of the group starts hidden; a group longer than the
  // sixteen marker slots hides only those.
  for (int32_t i = 0; i < kMapMarkerSlots - 1; ++i) {
    const uint32_t group = FindElementEntry(element, kMarkerGroupName);
    if (group == 0 || i >= GuestRef<NamedEntry>(group)->count) break;
    // Slot 0 is the map picture, so the index starts at 1 and the picture keeps its visibility.
    WriteVisible(element, m->slots[1 + i], 0);
  }
  return 0;
}

}  // namespace game

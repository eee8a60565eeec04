/*
 * Copies rows of the HUD's layout tables into guest-memory structures. SetUpLayoutTables records
 * key, selector and layout in a binding, and the loaders it calls take that binding alone, so its
 * words must be written first. The loaders here walk their rows twice, once to count and once to
 * fill a 16-byte-record array of that size, and report an empty or failed load through the count
 * rather than the return value. Separate entry points fill a map widget from a course row and turn
 * a table of texture ids into a list of textures.
 */
#include "game/hud/layout_tables.h"
#include "game/hud/race_pause_menu.h"

#include "game/hud/lap_panel.h"
#include "game/hud/race_hud_base.h"

#include "console/heap.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/layout_table_rows.h"
#include "game/screen_elements/screen_element.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

uint32_t BindingKey(uint32_t binding) { return GuestRef<LayoutTableBinding>(binding)->key; }
uint32_t BindingSelector(uint32_t binding) { return GuestRef<LayoutTableBinding>(binding)->selector; }
uint32_t BindingLayout(uint32_t binding) { return GuestRef<LayoutTableBinding>(binding)->layout; }
GuestRef<HudLayoutSource> Source() { return GuestRef<HudLayoutSource>(kHudLayoutSource); }

// operator new[] of count records of 16 bytes: a request of 0xFFFFFFFF bytes
// for a count whose size would not fit the word.
uint32_t NewRecords(int32_t count) {
  // The largest count that passes is 0x0FFFFFFF, for 0xFFFFFFF0 bytes; one more would multiply to
  // 0x100000000 and wrap to a request of 0. A negative count turns into a large unsigned one and
  // takes the same refusal path.
  return console::OperatorNewArray(uint32_t(count) > 0x0FFFFFFFu ? 0xFFFFFFFFu : 16 * uint32_t(count));
}

// Byte 5 of a row names its curve and byte 4 its selector. A row selector of 0 or 1 has to equal
// the binding's, while 2 or more fits whatever selector is bound.
bool CurveRowCounts(uint32_t row, uint8_t curve, uint32_t selector) {
  const uint8_t row_selector = Load<uint8_t>(row + 4);
  return Load<uint8_t>(row + 5) == curve && (row_selector >= 2 || row_selector == selector);
}

// Counts the curve's rows, then (when `always` or the count is positive)
// allocates and fills its points in table order.
void LoadCurve(const LayoutTableRows& rows, uint32_t selector, uint8_t curve, uint32_t array_word,
               uint32_t count_word, bool always) {
  int32_t count = 0;
  // The guest's count word is kept in step with the local count, so it is right on the early
  // return below as well.
  Store<int32_t>(count_word, 0);
  for (uint32_t row = rows.Next(0); row != 0; row = rows.Next(row)) {
    if (CurveRowCounts(row, curve, selector)) Store<int32_t>(count_word, ++count);
  }
  // On this return the array word keeps its former value, so a reader has to test the count before
  // it follows the pointer.
  if (!always && count <= 0) return;
  const uint32_t points = NewRecords(count);
  Store<uint32_t>(array_word, points);
  // An allocation that failed holds no points.
  if (points == 0) {
    Store<int32_t>(count_word, 0);
    return;
  }
  int32_t written = 0;
  // The filter must be the same as in the counting walk, since the array was sized by it. The test
  // on `written` also keeps the writes inside the allocation.
  for (uint32_t row = rows.Next(0); row != 0 && written < count; row = rows.Next(row)) {
    if (!CurveRowCounts(row, curve, selector)) continue;
    auto p = GuestRef<GaugeMapRecord>(points + 16 * uint32_t(written));
    p->x0 = Load<float>(row + 8);
    p->x1 = Load<float>(row + 12);
    p->y0 = Load<float>(row + 16);
    p->y1 = Load<float>(row + 20);
    ++written;
  }
}

}  // namespace

// Rows are read in a fixed order: kind row, colour sets and rects for whatever layout is given,
// then what the kind calls for. Kind 1 takes bar steps, kinds 0, 2 and 3 take needle anchors and
// curves, and another kind takes nothing more.
int32_t SetUpLayoutTables(uint32_t binding, uint32_t key, int32_t selector, uint32_t layout) {
  auto b = GuestRef<LayoutTableBinding>(binding);
  b->key = key;
  b->selector = uint32_t(selector);
  b->layout = layout;
  ReadLayoutKindRow(binding);
  ReadLayoutColourSets(binding);
  ReadLayoutRects(binding);
  // Loaded after the three reads above, so a kind they store in the layout is the one tested here.
  const uint32_t kind = Layout(layout)->kind;
  if (kind == 1) {
    ReadLayoutBarSteps(binding);
  } else if (kind == 0 || kind == 2 || kind == 3) {
    LoadLayoutAnchors(binding);
    LoadLayoutCurves(binding);
  }
  return 0;
}

// Two walks over the rows of the binding's key, as in LoadCurve but without a filter. With no rows
// the count is 0 and `needles` is left as it was.
int32_t LoadLayoutAnchors(uint32_t binding) {
  GuestStackFrame frame;
  const LayoutTableRows rows(frame, BindingKey(binding), Source()->needleTable, kAnchorRowBytes, "needle anchor");
  const uint32_t layout = BindingLayout(binding);
  auto l = Layout(layout);
  l->needleCount = 0;
  int32_t count = 0;
  for (uint32_t row = rows.Next(0); row != 0; row = rows.Next(row)) l->needleCount = ++count;
  if (count <= 0) return 0;
  const uint32_t anchors = NewRecords(count);
  l->needles = anchors;
  if (anchors == 0) {
    l->needleCount = 0;
    return 0;
  }
  int32_t written = 0;
  for (uint32_t row = rows.Next(0); row != 0 && written < count; row = rows.Next(row), ++written) {
    auto a = GuestRef<NeedleRecord>(anchors + 16 * uint32_t(written));
    // A name outside the table names no entry.
    const uint32_t name = rows.Text(row, 4);
    // The name is resolved to an entry index now, against the entries the layout has at this
    // moment; -1 marks an anchor without a name.
    a->entry = name != 0 ? FindElementEntryByName(layout, name) : -1;
    a->set = Load<uint8_t>(row + 8);
    a->dx = Load<float>(row + 12);
    a->dy = Load<float>(row + 16);
  }
  return 0;
}

// Both curves come from the same rows, split by LoadCurve. With selector 1 and rows of (selector,
// curve) (1,0), (0,0), (2,0) and (2,1), the main map gets two points and the second map one. The
// main map's array is allocated even for no points, the second map's is not.
int32_t LoadLayoutCurves(uint32_t binding) {
  GuestStackFrame frame;
  const LayoutTableRows rows(frame, BindingKey(binding), Source()->gaugeMapTable, kCurveRowBytes, "needle curve");
  const uint32_t layout = BindingLayout(binding);
  const uint32_t selector = BindingSelector(binding);
  LoadCurve(rows, selector, 0, layout + uint32_t(offsetof(ScreenLayout, mainMap)),
            layout + uint32_t(offsetof(ScreenLayout, mainMapCount)), true);
  LoadCurve(rows, selector, 1, layout + uint32_t(offsetof(ScreenLayout, secondMap)),
            layout + uint32_t(offsetof(ScreenLayout, secondMapCount)), false);
  return 0;
}

// The request is two words, the map widget and the course name. The first row under the key is
// used; without one the widget stays unchanged and the result is still 0, so a caller cannot tell
// the two apart.
int32_t LoadCourseMapTransform(uint32_t request) {
  GuestStackFrame frame;
  // The key: the name's first two characters and a 0 byte.
  const uint32_t name = Load<uint32_t>(request + 4);
  const uint32_t key = frame.Allocate(4);
  const uint8_t first = Load<uint8_t>(name);
  Store<uint8_t>(key, first);
  // An empty name stops at its own 0 byte, and the byte after it is not read. A name such as "abc"
  // gives the key "ab".
  Store<uint8_t>(key + 1, first != 0 ? Load<uint8_t>(name + 1) : 0);
  Store<uint8_t>(key + 2, 0);
  const LayoutTableRows rows(frame, key, Source()->courseMapTable, kCourseMapRowBytes, "course map");
  const uint32_t row = rows.Next(0);
  if (row == 0) return 0;
  auto m = GuestRef<MapWidget>(Load<uint32_t>(request));
  // A quotient of two row values: 512 at row + 4 and 2 at row + 12 would give 256.
  m->scaleDivisor1 = Load<float>(row + 4) / Load<float>(row + 12);
  m->scaleDivisor2 = Load<float>(row + 8) / Load<float>(row + 16);
  m->mapOrigin1 = Load<float>(row + 20);
  m->mapOrigin2 = Load<float>(row + 24);
  m->mapRotation = Load<float>(row + 28);
  return 0;
}

// Builds the two-word request in the caller's scratch, which must have room for 8 bytes.
int32_t LoadCourseMapTransformFor(uint32_t scratch, uint32_t course_name, uint32_t sprite_set) {
  Store<uint32_t>(scratch, sprite_set);
  Store<uint32_t>(scratch + 4, course_name);
  return LoadCourseMapTransform(scratch);
}

// Returns a newly allocated array of one word per id, with no count stored in it, so its user must
// know the length from the kind. An unknown kind and a failed allocation both give 0.
uint32_t LoadHudTextureList(uint32_t, uint32_t kind) {
  if (kind >= kHudTextureListKinds) return 0;
  const HudTextureIdTable& table = kHudTextureIdTables[kind];
  const uint32_t list = console::OperatorNewArray(4 * table.count);
  if (list == 0) return 0;
  for (uint32_t i = 0; i < table.count; ++i) {
    // Ids in the table are relative; the base is added to make the key under which the texture is
    // looked up.
    const uint32_t id = Load<uint32_t>(table.address + 4 * i);
    Store<uint32_t>(list + 4 * i, FindTextureInMap(id + kElementTextureKeyBase));
  }
  return list;
}

// Must run before LoadHudTextureList reads the tables. Ids go from 1 to kHudAtlasTextureIds and
// then start again at 1.
void WriteHudTextureIdTables() {
  for (const HudTextureIdTable& table : kHudTextureIdTables) {
    for (uint32_t i = 0; i < table.count; ++i) Store<uint32_t>(table.address + 4 * i, 1 + i % kHudAtlasTextureIds);
  }
  // These two entries are replaced after the general fill, which would otherwise overwrite them.
  const HudTextureIdTable& lap = kHudTextureIdTables[kLapRaceHudTextureListKind];
  Store<uint32_t>(lap.address + 4 * kHudPositionTextureIndex, kHudClearTextureId);
  const HudTextureIdTable& position = kHudTextureIdTables[kPositionRaceHudTextureListKind];
  Store<uint32_t>(position.address + 4 * kHudLapItemsTextureIndex, kHudClearTextureId);
}

// Ties guest addresses to the host functions above, so that guest calls to those addresses arrive
// here, then lets the related HUD parts add theirs.
void RegisterHudRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kLoadLayoutCurvesAddress, &rex::GuestAdapter<&LoadLayoutCurves>);
  builder.Add(kLoadLayoutAnchorsAddress, &rex::GuestAdapter<&LoadLayoutAnchors>);
  builder.Add(kSetUpLayoutTablesAddress, &rex::GuestAdapter<&SetUpLayoutTables>);
  builder.Add(kLoadCourseMapTransformAddress, &rex::GuestAdapter<&LoadCourseMapTransform>);
  builder.Add(kLoadCourseMapTransformForAddress, &rex::GuestAdapter<&LoadCourseMapTransformFor>);
  builder.Add(kLoadHudTextureListAddress, &rex::GuestAdapter<&LoadHudTextureList>);
  RegisterRaceHudBaseRoutines(builder);
  RegisterRacePauseMenuRoutines(builder);
  RegisterLapPanelRoutines(builder);
}

}  // namespace game

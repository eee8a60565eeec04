/*
 * Builds a screen layout from the HUD source blocks and takes it down again.
 * CreateScreenLayoutFromData copies the sprites, binds the named entries, has the tables read,
 * resolves the textures, finds the lettered groups and lets the layout's kind choose its value and
 * state handlers; then it sets the starting look. Later steps read what earlier ones stored in the
 * layout, so their order is part of the contract. The allocated blocks hang on the layout until
 * DestroyScreenLayout frees them.
 */
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/draw2d/sprite_draw.h"
#include "game/hud/layout_tables.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/float_words.h"
#include "game/support/log.h"

namespace game {

namespace {

constexpr uint32_t kTableContextBytes = sizeof(LayoutTableBinding);
// Equals the first slot that ReadLayoutRects gives to group C; the two must change together.
constexpr int32_t kChoiceFirstSlot = 17;

GuestRef<NamedEntry> Named(uint32_t group) { return GuestRef<NamedEntry>(group); }

// The ending zero byte is compared too, so a name that merely begins with the group's name does
// not match.
bool SameGroupName(uint32_t name, char letter) {
  const uint32_t group = LayoutGroupName(letter);
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load<uint8_t>(name + i);
    if (c != Load<uint8_t>(group + i)) return false;
    if (c == 0) return true;
  }
}

// `size` bytes of a source member, cut to what its allocation holds (logged).
uint32_t MemberBytes(uint32_t member, uint32_t size, const char* what) {
  // A null member counts as 0 bytes, so the caller copies nothing from it.
  if (member == 0) return 0;
  const uint32_t held = console::HeapBytesFrom(member);
  if (size > held) {
    if (auto* log = CoreLogger()) {
      log->warn("[layouts] {} {:08X}: {} bytes named, {} inside its allocation; the rest is not read", what, member,
                size, held);
    }
    return held;
  }
  return size;
}

void HideGroup(uint32_t layout, uint32_t group) {
  // Group 0 means that the layout has no such group; its run must not be read.
  if (group == 0) return;
  ForEachEntryOfRun(layout, Named(group)->first, Named(group)->count,
                    [&](int32_t i, int32_t) { ElementEntry(layout, i)->visible = 0; });
}

// Step 9: each named entry's address in the shortcut of the first name it
// equals; a later entry of a group replaces an earlier one.
void FindGroups(uint32_t layout) {
  auto l = Layout(layout);
  const uint32_t table = l->head.namedEntries;
  const int32_t count = table != 0 ? int32_t(l->head.namedEntryCount) : 0;
  struct Shortcut {
    char letter;
    uint32_t offset;
  };
  // C and D share one word, and so do H and I, so of such a pair the entry standing later in the
  // table is kept. Code that uses groupC or groupH cannot tell which letter filled it.
  constexpr Shortcut kShortcuts[] = {
      {'A', offsetof(ScreenLayout, groupA)}, {'B', offsetof(ScreenLayout, groupB)},
      {'C', offsetof(ScreenLayout, groupC)}, {'D', offsetof(ScreenLayout, groupC)},
      {'E', offsetof(ScreenLayout, groupE)}, {'F', offsetof(ScreenLayout, groupF)},
      {'G', offsetof(ScreenLayout, groupG)}, {'H', offsetof(ScreenLayout, groupH)},
      {'I', offsetof(ScreenLayout, groupH)}, {'J', offsetof(ScreenLayout, groupJ)},
  };
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = table + uint32_t(sizeof(NamedEntry)) * uint32_t(i);
    const uint32_t name = Named(entry)->name;
    if (name == 0) continue;
    for (const Shortcut& s : kShortcuts) {
      if (SameGroupName(name, s.letter)) {
        // Stores the address of the entry inside the named table, not a copy, so the shortcut
        // holds only as long as that table does.
        Store<uint32_t>(layout + s.offset, entry);
        break;
      }
    }
  }
}

void SetHandlers(uint32_t layout, uint32_t value, uint32_t state) {
  Layout(layout)->valueHandler = value;
  Layout(layout)->stateHandler = state;
}

}  // namespace

void InitLayoutKind1(uint32_t layout) {
  SetHandlers(layout, rex::HostRoutineAddress<&UpdateBarGauge>(), 0);
  auto l = Layout(layout);
  // Hides the bar that UpdateBarGauge will not light: it fills J in mode 1 and H otherwise, and
  // this hides the reverse. Groups must have been found by now.
  HideGroup(layout, l->mode == 1 ? uint32_t(l->groupH) : uint32_t(l->groupJ));
}

void InitLayoutKind2(uint32_t layout) {
  SetHandlers(layout, rex::HostRoutineAddress<&UpdateDialGauge>(), rex::HostRoutineAddress<&UpdateDialHighlight>());
  auto l = Layout(layout);
  const uint32_t block = console::OperatorNew(sizeof(DialGaugeState));
  // The block starts as zeros, so if the early return below is taken the radii and points are 0
  // while the handlers are already set.
  std::memset(GuestToHost(block), 0, sizeof(DialGaugeState));
  l->dialBlock = block;
  auto d = GuestRef<DialGaugeState>(block);
  d->tickEntry = FindElementEntryByName(layout, LayoutGroupName('K'));
  d->highlightEntry = FindElementEntryByName(layout, LayoutGroupName('L'));
  // Without a needle there is no fan entry.
  const int32_t f = l->needles != 0 && l->needleCount > 0 ? GuestRef<NeedleRecord>(l->needles)->entry : int32_t(-1);
  // These are absolute guest addresses into the block itself, so the block cannot be moved or
  // copied without setting them again.
  d->xArray = block + offsetof(DialGaugeState, x);
  d->yArray = block + offsetof(DialGaugeState, y);
  d->uArray = block + offsetof(DialGaugeState, u);
  d->vArray = block + offsetof(DialGaugeState, v);
  d->triangles = 2;
  // Leaves before f is used as an index: it is -1 without a needle, and there may be no base quads
  // to measure.
  if (!IsElementEntry(layout, f) || l->head.baseQuads == 0) return;
  ElementEntry(layout, f)->drawKind = 1;
  // The sprite's per-entry word carries the block's address, so the point arrays can be reached
  // from the entry.
  Store<uint32_t>(l->head.perEntryWords + 4 * uint32_t(f), block);
  auto q = ElementBaseQuad(layout, f);
  const float rx = float(q->x[1]) - float(q->x[0]), ry = float(q->y[3]) - float(q->y[0]);
  d->radiusX = rx;
  d->radiusY = ry;
  const float c = Load<float>(kDialHubFactor);
  // Half-extents of the hub. For a base quad at (100, 50) sized 80 by 80 and a hub factor of 0.1,
  // both are 8, and the loop gives (108, 58), (92, 58), (108, 42), (188, 58) and (172, 138).
  const float dx = rx * c, dy = ry * c;
  const int32_t du = TruncateToWord(dx), dv = TruncateToWord(dy);
  // Hub, then the rim points the sweep passes; point 5 stays 0.
  const int sx[5] = {+1, -1, +1, +1, -1}, sy[5] = {+1, +1, -1, +1, +1};
  const int corner[5] = {0, 0, 0, 1, 2};
  for (int p = 0; p < 5; ++p) {
    const int k = corner[p];
    d->x[p] = float(q->x[k]) + float(sx[p]) * dx;
    d->y[p] = float(q->y[k]) + float(sy[p]) * dy;
    // In the console's 32-bit arithmetic: a saturated offset wraps.
    d->u[p] = int32_t(uint32_t(int32_t(q->u[k])) + uint32_t(sx[p]) * uint32_t(du));
    d->v[p] = int32_t(uint32_t(int32_t(q->v[k])) + uint32_t(sy[p]) * uint32_t(dv));
  }
  // Saves the untouched x, y, u and v arrays as the base copy. One copy of 96 bytes covers all
  // four, 6 points of 4 bytes each, so the arrays must stay adjacent and in the same order in both
  // halves of the struct.
  std::memcpy(GuestToHost(block + offsetof(DialGaugeState, baseX)), GuestToHost(block + offsetof(DialGaugeState, x)),
              4 * 24);
}

void InitLayoutKind3(uint32_t layout) {
  SetHandlers(layout, rex::HostRoutineAddress<&UpdateSlideGauge>(), rex::HostRoutineAddress<&UpdateSlidePanel>());
  const uint32_t block = console::OperatorNew(sizeof(SlidePanelState));
  std::memset(GuestToHost(block), 0, sizeof(SlidePanelState));
  Layout(layout)->slideBlock = block;
  auto b = GuestRef<SlidePanelState>(block);
  // The names are looked up among the bound named entries, so this has to run after
  // BindElementData.
  b->sprite1 = FindElementEntryByName(layout, LayoutGroupName('M'));
  b->sprite2 = FindElementEntryByName(layout, LayoutGroupName('N'));
}

// Expects a layout cleared by InitScreenLayout, as fields that no step writes are taken to be
// zero.
void CreateScreenLayoutFromData(uint32_t layout, uint32_t key, int32_t mode) {
  auto l = Layout(layout);
  auto source = GuestRef<HudLayoutSource>(kHudLayoutSource);
  l->mode = mode;
  // Only a kind row sets the texture ids; a layout without one (no kind
  // table, or no row for its key) has none, whatever its memory held.
  l->textureIds = 0;
  l->textureIdCount = 0;
  const uint32_t sprite_bytes = MemberBytes(source->spriteBlock, source->spriteBlockSize, "sprite block");
  const uint32_t copy = console::OperatorNewArray(sprite_bytes);
  if (sprite_bytes != 0) std::memcpy(GuestToHost(copy), GuestToHost(source->spriteBlock), sprite_bytes);
  l->spriteCopy = copy;
  // The named entries are bound before the tables are read, because the colour rows look up their
  // entries by name.
  BindElementData(layout, source->namedEntryBlock,
                  MemberBytes(source->namedEntryBlock, source->namedEntryBlockSize, "named-entry block"));
  const uint32_t context = console::OperatorNew(kTableContextBytes);
  std::memset(GuestToHost(context), 0, kTableContextBytes);
  SetUpLayoutTables(context, key, mode, layout);
  console::OperatorDelete(context);
  if (source->textureListAll != 0) LookupElementResources(source->textureListAll);
  // Modes 0 and 2 share one texture list and mode 1 has its own; another mode gets only the common
  // list. All lists are handled before the ids are looked up below.
  if ((mode == 0 || mode == 2) && source->textureListModes02 != 0) LookupElementResources(source->textureListModes02);
  if (mode == 1 && source->textureListMode1 != 0) LookupElementResources(source->textureListMode1);
  const int32_t ids = l->textureIdCount;
  const uint32_t table = console::OperatorNewArray(ids > 0 ? 4 * uint32_t(ids) : 0);
  for (int32_t i = 0; i < ids; ++i) {
    const uint32_t id = Load<uint32_t>(l->textureIds + 4 * uint32_t(i));
    Store<uint32_t>(table + 4 * uint32_t(i), FindTextureInMap(kElementTextureKeyBase + id));
  }
  l->textureTable = table;
  // The texture table must be complete by now. The division drops a trailing piece smaller than
  // one sprite entry, which can arise when MemberBytes cuts the block.
  InitElementSpriteList(layout, copy, int32_t(sprite_bytes / kSpriteEntrySize), table);
  // Has to precede the kind setup and the steps after it, which read the group words.
  FindGroups(layout);
  switch (uint32_t(l->kind)) {
    case 0: SetHandlers(layout, rex::HostRoutineAddress<&UpdateNeedleGauge>(), 0); break;
    case 1: InitLayoutKind1(layout); break;
    case 2: InitLayoutKind2(layout); break;
    case 3: InitLayoutKind3(layout); break;
    // An unknown kind keeps both handler words at the 0 from InitScreenLayout, so value and state
    // changes do nothing.
    default: break;
  }
  ApplyElementColours(layout, 0);
  SetElementNumber(layout, 0);
  // Slots 27 and 25 are the first slots that ReadLayoutRects fills for groups B and F.
  if (l->groupB != 0) SetElementRect(layout, Named(l->groupB)->first, LayoutSlot(layout, 27));
  SelectElementDigit(layout, 1);
  if (l->groupF != 0) SetElementRect(layout, Named(l->groupF)->first, LayoutSlot(layout, 25));
  if (l->groupG != 0 && IsElementEntry(layout, Named(l->groupG)->first)) {
    ElementEntry(layout, Named(l->groupG)->first)->visible = 0;
  }
  // Runs the kind's state handler once with 0, 0, so the sprites begin in a defined state.
  if (l->stateHandler != 0) CallGuest(uint32_t(l->stateHandler), layout, 0, 0);
  const uint32_t list = l->rectList;
  // Chooses the same group as UpdateBarGauge for modes 0, 1 and 2; another mode gets no rectangles
  // from the list.
  const uint32_t rect_group = mode == 1 ? uint32_t(l->groupJ) : (mode == 0 || mode == 2) ? uint32_t(l->groupH) : 0;
  if (list != 0 && rect_group != 0) {
    // No more rectangles than the list holds.
    const int32_t rects = int32_t(console::HeapBytesFrom(list) / 16);
    const int32_t count = Named(rect_group)->count, first = Named(rect_group)->first;
    for (int32_t j = 0; j < count && j < rects; ++j) SetElementRect(layout, first + j, list + 16 * uint32_t(j));
  }
  // Only when both groups exist does one give way: mode 1 hides C and the others hide E. A single
  // group stays visible.
  if (l->groupC != 0 && l->groupE != 0) HideGroup(layout, mode == 1 ? uint32_t(l->groupC) : uint32_t(l->groupE));
  if (l->choiceStyle == 1) {
    for (uint32_t group : {uint32_t(l->groupC), uint32_t(l->groupE)}) {
      if (group == 0) continue;
      const int32_t count = Named(group)->count, first = Named(group)->first;
      // Slots end at 28.
      for (int32_t j = 0; j < count && kChoiceFirstSlot + j <= kLastRectSlot; ++j) {
        SetElementRect(layout, first + j, LayoutSlot(layout, kChoiceFirstSlot + j));
      }
    }
  }
}

// Frees what the layout holds, but not the layout's own memory. The texture group is a constant
// and not tied to one layout, so any other user of that group loses it as well.
void DestroyScreenLayout(uint32_t layout) {
  ReleaseElementBuffers(layout);
  ReleaseElementEntries(layout);
  UnloadTextureGroup(kElementTextureGroup);
  // Byte offsets of the owned blocks in ScreenLayout; 56 and 60 are the texture table and texture
  // ids. A newly added owned block needs its offset here.
  for (uint32_t offset : {48u, 56u, 60u, 492u, 468u, 476u, 484u, 500u, 464u, 508u, 512u}) {
    const uint32_t block = Load<uint32_t>(layout + offset);
    if (block != 0) console::OperatorDelete(block);
    // Clearing the word keeps a second call from freeing the same block again.
    Store<uint32_t>(layout + offset, 0);
  }
}

void DestroyScreenLayoutAndData(uint32_t layout) {
  DestroyScreenLayout(layout);
  // DestroyScreenLayout has already called both release routines, so they must accept a layout
  // that was released before.
  ReleaseElementEntries(layout);
  ReleaseElementBuffers(layout);
}

}  // namespace game

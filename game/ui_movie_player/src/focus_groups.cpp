/*
 * Moves the focus among the buttons of a focus group and routes input events to display objects
 * and groups. DispatchDisplayObjectEvent carries an event through the object tree, while
 * DispatchMovieEvent picks a group handler by event type from a guest table that
 * WriteMovieEventHandlerTable must have filled before. The handlers turn a direction, point or id
 * into an item index, and SetFocusItem applies it and runs the focus-out and focus-in actions. The
 * group record is the shared state: currentItem is the live focus, selectedItem the item an
 * activation starts from.
 */
#include "game/ui_movie_player/focus_groups.h"

#include <array>

#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kAttachedElementEventSlot = 3;
constexpr int32_t kKeyDownEventAction = 3;
constexpr int32_t kKeyUpEventAction = 4;

GuestRef<FocusGroup> GroupAt(uint32_t group) { return GuestRef<FocusGroup>(group); }

// Item n of the group, 0 outside its items.
uint32_t ItemAt(uint32_t group, int32_t n) {
  const auto g = *GroupAt(group);
  // The index -1 stands for no item and gives 0 here, so callers can pass currentItem without a
  // test of their own.
  if (n < 0 || uint32_t(n) >= g.itemCount) return 0;
  return g.itemsBegin + kFocusItemSize * uint32_t(n);
}
// A result of -1 covers both a missing item and an item whose stored id is -1; PressOrRelease
// treats the two alike.
int32_t ButtonIdOf(uint32_t group, int32_t n) {
  const uint32_t item = ItemAt(group, n);
  return item == 0 ? -1 : int32_t(GuestRef<FocusItem>(item)->buttonId);
}
// The button of item n through the host, 0 when there is none.
uint32_t ItemButton(uint32_t group, int32_t n) {
  const uint32_t item = ItemAt(group, n);
  if (item == 0) return 0;
  return FindHostObjectById(GroupAt(group)->player, GuestRef<FocusItem>(item)->buttonId);
}
uint32_t StateOf(uint32_t button) { return GuestRef<ButtonRecord>(button)->state; }
// The item is not tested for 0, so n must be an item of the group and d must be 0 to 3.
// NavigateFocus makes sure of both before it calls.
FocusItemLink LinkOf(uint32_t group, int32_t n, uint32_t d) { return GuestRef<FocusItem>(ItemAt(group, n))->links[d]; }

void SendGroupCommand(uint32_t group, int32_t command) {
  const uint32_t player = GroupAt(group)->player;
  SendHostCommand(player, uint32_t(command), PlayerAt(player)->root, 0);
}

// Press (0x100) or release (0x200) of the focused button.
void PressOrRelease(uint32_t group, uint32_t mask) {
  const int32_t current = GroupAt(group)->currentItem;
  if (current == -1 || ButtonIdOf(group, current) == -1) return;
  const uint32_t button = ItemButton(group, current);
  if (button == 0) return;
  // A button in the command state runs none of its own actions: the group's activate command goes
  // out instead. The mask plays no part on this path, so press and release both send it.
  if ((StateOf(button) & kButtonCommandState) != 0) {
    SendGroupCommand(group, GroupAt(group)->activateCommand);
  } else {
    RunButtonActions(button, mask);
  }
}

template <void (*Handler)(uint32_t, uint32_t)> constexpr ClassSlot EventSlot() { return MakeClassSlot<Handler>(); }
// The position in the array is the event type: 0 navigates, 1 takes a point, 2 an id, 3 presses
// and 4 releases. The empty slots leave types 5 to 7 without a group handler.
constexpr std::array<ClassSlot, kMovieEventTypeCount> kEventHandlers = {
    EventSlot<&NavigateFocus>(), EventSlot<&FocusItemAtPoint>(), EventSlot<&FocusItemById>(),
    EventSlot<&PressFocusItem>(), EventSlot<&ReleaseFocusItem>(), ClassSlot{}, ClassSlot{}, ClassSlot{},
};

}  // namespace

// The room is allocated on the first call and the same address is returned from then on, so writer
// and dispatcher share one table.
uint32_t MovieEventHandlerTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kMovieEventTypeCount);
  return table;
}

// Children come first, then the attached element, the nested movie and last the object's own key
// actions, so a child acts on an event before its parent does.
void DispatchDisplayObjectEvent(uint32_t object, uint32_t event) {
  const DisplayTreeUse use;
  // The next sibling is read once the child's dispatch is over (handlers
  // may have placed children; nothing is freed while the walk runs).
  for (uint32_t child = ObjectAt(object)->firstChild; child != 0; child = ObjectAt(child)->nextSibling) {
    DispatchDisplayObjectEvent(child, event);
  }
  // These fields are read afresh after the children have run, since their handlers may have
  // changed this object.
  if (const uint32_t element = ObjectAt(object)->attachedElement; element != 0) {
    CallGuest(VirtualRoutine(element, kAttachedElementEventSlot), element, event);
  }
  if (const uint32_t nested = ObjectAt(object)->nestedPlayer; nested != 0) HandleMovieInput(nested, event);
  const uint32_t type = GuestRef<MovieInputEvent>(event)->type;
  if (type == kMovieEventKeyDown) {
    // The event's first data word is added to the key-press base, so the mask tells a button both
    // that a key went down and which one.
    const uint32_t mask = kButtonKeyPress + GuestRef<MovieInputEvent>(event)->data[0];
    for (uint32_t button = ObjectAt(object)->firstButton; button != 0; button = GuestRef<ButtonRecord>(button)->nextButton) {
      RunButtonActions(button, mask);
    }
    RunObjectEventAction(object, kKeyDownEventAction);
  } else if (type == kMovieEventKeyUp) {
    // Key up runs just the object's own action; its buttons are not told.
    RunObjectEventAction(object, kKeyUpEventAction);
  }
}

void DispatchMovieEvent(uint32_t group, uint32_t event) {
  const uint32_t type = GuestRef<MovieInputEvent>(event)->type;
  // The type is used as an index, so values past the table are dropped before the load. An entry
  // of 0 means that groups ignore this type.
  if (type >= kMovieEventTypeCount) return;
  if (const uint32_t handler = Load<uint32_t>(MovieEventHandlerTable() + 4 * type); handler != 0) {
    CallGuest(handler, group, event);
  }
}

uint32_t InitFocusGroup(uint32_t out, uint32_t player, uint32_t host, uint32_t view, int32_t index,
                        uint32_t definition) {
  const auto d = *GuestRef<FocusGroupDefinition>(definition);
  auto g = GroupAt(out);
  g->player = player;
  g->host = host;
  g->definition = definition;
  // The definition stores an offset from the view's resource base. The items are read in place
  // there rather than copied, and itemsEnd lies one past the last of them.
  g->itemsBegin = uint32_t(ViewAt(view)->resourceBase) + uint32_t(d.itemsOffset);
  g->itemCount = d.itemCount;
  g->itemsEnd = g->itemsBegin + kFocusItemSize * uint32_t(d.itemCount);
  g->groupIndex = index;
  g->selectedItem = d.selectedItem;
  // Not read before the group's activation; set so that nothing stale lies
  // there.
  g->currentItem = -1;
  g->requester = 0;
  g->requesterFrame = -1;
  // The three command names are looked up once, here, so WriteMovieInputImageData must have
  // written the name strings before a group is initialised.
  g->activateCommand = SearchNameTable(view, kFunctionNames, kFocusActivateCommandText);
  g->blockedCommand = SearchNameTable(view, kFunctionNames, kFocusBlockedCommandText);
  g->edgeCommand = SearchNameTable(view, kFunctionNames, kFocusEdgeCommandText);
  return out;
}

void ActivateFocusGroup(uint32_t group) {
  // Clearing currentItem first makes SetFocusItem see a change even when the same item had the
  // focus before, so its focus-in actions run again. No focus-out actions run for the old item.
  GroupAt(group)->currentItem = -1;
  SetFocusItem(group, GroupAt(group)->selectedItem);
}

void SetFocusItem(uint32_t group, int32_t item) {
  // An index past the items is no item.
  if (ItemAt(group, item) == 0) item = -1;
  const int32_t current = GroupAt(group)->currentItem;
  if (item == current) return;
  // The old button's focus-out actions run before the new one's focus-in actions, and currentItem
  // is stored after both, so an action that looks at the group still sees the old item.
  if (current != -1) {
    if (const uint32_t button = ItemButton(group, current); button != 0) RunButtonActions(button, kButtonFocusOutMask);
  }
  if (item != -1) {
    if (const uint32_t button = ItemButton(group, item); button != 0) RunButtonActions(button, kButtonFocusInMask);
  }
  auto g = GroupAt(group);
  g->currentItem = item;
  // With focusFollows set, the next activation returns to this item. A lost focus is remembered
  // too: selectedItem then becomes -1.
  if (PlayerAt(g->player)->focusFollows != 0) g->selectedItem = item;
}

// Returns an item index, not a record, and also stores it as selectedItem; an unknown id therefore
// leaves selectedItem at -1. The first match wins, and currentItem is not touched.
int32_t FindDisplayRecordById(uint32_t group, int32_t button_id) {
  const int32_t count = int32_t(GroupAt(group)->itemCount);
  int32_t found = -1;
  for (int32_t n = 0; n < count; ++n) {
    if (ButtonIdOf(group, n) == button_id) {
      found = n;
      break;
    }
  }
  GroupAt(group)->selectedItem = found;
  return found;
}

void NavigateFocus(uint32_t group, uint32_t event) {
  auto g = GroupAt(group);
  // With nothing focused, navigation starts from the selected item. It is stored directly, so no
  // focus-in actions run for it.
  if (g->currentItem == -1) g->currentItem = int32_t(g->selectedItem);
  const int32_t current = g->currentItem;
  const uint32_t from = current == -1 ? 0 : ItemButton(group, current);
  // A start without a usable button clears the focus directly, again without running any focus-out
  // actions.
  if (from == 0 || (StateOf(from) & (kButtonBlockedState | kButtonSkippedState)) != 0) {
    g->currentItem = -1;
    return;
  }
  const uint32_t direction = Load<uint32_t>(event + offsetof(MovieInputEvent, data));
  // 0 moves nothing; nor does a direction the table has no entry for.
  if (direction == 0 || direction > 4) return;
  // Direction 1 reads entry 0 of the table and direction 4 reads entry 3. The entry is then an
  // index into the item's links, hence the second range test.
  const uint32_t d = Load<uint32_t>(kFocusDirectionTable + 4 * (direction - 1));
  if (d > 3) return;
  const FocusItemLink link = LinkOf(group, current, d);
  // The link's own command goes out before the move is tried, and so also when the move then ends
  // at an edge or at a blocked button.
  if (link.command != -1) SendGroupCommand(group, link.command);
  int32_t n = link.neighbour;
  // A chain of skipped or missing buttons ends after as many steps as the
  // group has items (a loop of them would never end): as at its end.
  const uint32_t limit = g->itemCount;
  for (uint32_t steps = 0;; ++steps) {
    // With three items that are all skipped and linked in a ring, steps 0 to 2 pass over them and
    // step 3 sends the edge command.
    if (n == -1 || ItemAt(group, n) == 0 || steps >= limit) {
      SendGroupCommand(group, g->edgeCommand);
      return;
    }
    const uint32_t button = ItemButton(group, n);
    if (button == 0 || StateOf(button) == kButtonSkippedState) {
      // The search goes on in the same direction from the skipped item; the command on that item's
      // link is not sent.
      n = LinkOf(group, n, d).neighbour;
      continue;
    }
    if (StateOf(button) == kButtonBlockedState) {
      SendGroupCommand(group, g->blockedCommand);
      return;
    }
    SetFocusItem(group, n);
    return;
  }
}

void FocusItemAtPoint(uint32_t group, uint32_t event) {
  auto e = GuestRef<MovieInputEvent>(event);
  const float x = Load<float>(event + offsetof(MovieInputEvent, data)), y = e->y;
  const int32_t count = int32_t(GroupAt(group)->itemCount);
  int32_t item = -1;
  // Setting consumed ends the loop, so the first item hit wins. An event that arrives already
  // consumed matches nothing, and this group then drops its focus through SetFocusItem with -1.
  for (int32_t n = 0; n < count && e->consumed == 0; ++n) {
    const uint32_t button = ItemButton(group, n);
    if (button != 0 && PointInButtonBounds(button, x, y) != 0) {
      e->consumed = 1;
      item = n;
    }
  }
  SetFocusItem(group, item);
}

void FocusItemById(uint32_t group, uint32_t event) {
  const int32_t id = Load<int32_t>(event + offsetof(MovieInputEvent, data));
  int32_t item = -1;
  const int32_t count = int32_t(GroupAt(group)->itemCount);
  // An id of -1 skips the search, so it clears the focus even if some item stores -1 as its button
  // id. An id that no item has clears it as well.
  for (int32_t n = 0; id != -1 && n < count; ++n) {
    if (ButtonIdOf(group, n) == id) {
      item = n;
      break;
    }
  }
  SetFocusItem(group, item);
}

void PressFocusItem(uint32_t group, uint32_t) { PressOrRelease(group, kButtonPressMask); }
void ReleaseFocusItem(uint32_t group, uint32_t) { PressOrRelease(group, kButtonReleaseMask); }

// Fills the guest memory that NavigateFocus reads its directions from and InitFocusGroup its
// command names.
void WriteMovieInputImageData() {
  for (uint32_t i = 0; i < 4; ++i) Store<int32_t>(kFocusDirectionTable + 4 * i, kFocusDirectionValues[i]);
  rex::WriteGuestString(kFocusActivateCommandText, kFocusActivateCommandValue);
  rex::WriteGuestString(kFocusBlockedCommandText, kFocusBlockedCommandValue);
  rex::WriteGuestString(kFocusEdgeCommandText, kFocusEdgeCommandValue);
}

void WriteMovieEventHandlerTable() { WriteClassTable(MovieEventHandlerTable(), kEventHandlers); }

void RegisterFocusGroupRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kEventHandlers);
  builder.Add(kLookupBuiltinSymbolsAddress, &rex::GuestAdapter<&InitFocusGroup>);
  builder.Add(kDispatchDisplayObjectEventAddress, &rex::GuestAdapter<&DispatchDisplayObjectEvent>);
}

}  // namespace game

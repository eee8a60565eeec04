/*
 * Turns controller state and input codes into movie events and delivers them to the player. A pad
 * mapping reads the controller record, picks at most one direction and one button, and posts each
 * as an event built on the guest stack. The event handler then routes by type: key events go to
 * the display tree and the script listeners, the others to the active focus group. Focus changes
 * take two steps: a request only records the wanted group, and the later update fetches it from
 * the host and activates it. Until then the handler holds back focus events, because the active
 * and the requested group differ.
 */
#include "game/ui_movie_player/movie_input.h"

#include <cmath>

#include "game/controllers/controller_record.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/affine_2d.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/movie_host.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Virtual table slots of the script context, reached through NotifyListeners once the display tree
// has seen the key.
constexpr uint32_t kKeyDownListenersSlot = 77;
constexpr uint32_t kKeyUpListenersSlot = 78;

StandInOnce g_empty_handle_note;

// One direction as the movie sees it: any of the bits triggers both the key and the navigation
// event.
struct DirectionRow {
  uint32_t bits;
  uint8_t key;
  uint32_t direction;
};
// The order is a priority, since MapPad stops at the first match. Up and left held together send
// only up.
constexpr DirectionRow kDirectionRows[] = {
    {record_button::kDpadUp | record_button::kLeftStickUp, 0x77, kNavigateUp},
    {record_button::kDpadLeft | record_button::kLeftStickLeft, 0x61, kNavigateLeft},
    {record_button::kDpadDown | record_button::kLeftStickDown, 0x78, kNavigateDown},
    {record_button::kDpadRight | record_button::kLeftStickRight, 0x64, kNavigateRight},
};
struct ButtonRow {
  uint32_t bit;
  uint8_t key;
};
// Also searched in order with one match at most. With X and A held together only the X key is
// posted, and the activate event that goes with A is left out.
constexpr ButtonRow kButtonRows[] = {
    {record_button::kY, 0x65},          {record_button::kX, 0x73},
    {record_button::kA, kActivateKey},  {record_button::kB, 0x66},
    {record_button::kBack, 0x71},       {record_button::kStart, 0x7A},
    {record_button::kLeftThumb, 0x72},  {record_button::kRightThumb, 0x76},
    {record_button::kLeftShoulder, 0x74}, {record_button::kRightShoulder, 0x62},
};
// Either of these bits on controller 1 is enough to post the second controller's key.
constexpr uint32_t kSecondControllerBits = record_button::kStart | record_button::kA;

// The word argument is a byte offset into the controller's record, not an index.
uint32_t PadWord(int32_t controller, uint32_t word) {
  return Load<uint32_t>(ControllerRecordAddress(controller) + word);
}

// An event on the guest stack, handed to the player.
void Post(uint32_t player, uint32_t type, uint32_t data) {
  GuestStackFrame frame;
  const uint32_t event = frame.Allocate(sizeof(MovieInputEvent));
  auto e = GuestRef<MovieInputEvent>(event);
  e->type = type;
  // The data field is written as one whole word, so the same bytes can carry a key, a direction or
  // a pointer coordinate depending on the type.
  Store<uint32_t>(event + offsetof(MovieInputEvent, data), data);
  e->y = 0.0f;
  e->consumed = 0;
  HandleMovieInput(player, event);
}
// The handler reads the key from the first data byte. Guest words are big-endian, so the key has
// to sit in the top byte: 0x66 is posted as 0x66000000.
void PostKey(uint32_t player, uint8_t key) { Post(player, kMovieEventKeyDown, uint32_t(key) << 24); }

// The player of a handle that takes input; 0 (logged once) for an empty
// handle.
uint32_t InputPlayer(uint32_t handle) {
  const uint32_t player = UiHandleAt(handle)->player;
  if (player == 0) g_empty_handle_note.Log("UI movie player", "input for a handle without a movie: nothing posted");
  return player;
}

// One mapping: the first direction row, then the first button row (the
// activate event after "c"), then the second controller's key.
void MapPad(uint32_t handle, int32_t controller, uint32_t direction_word, bool second_controller_key) {
  const uint32_t player = InputPlayer(handle);
  if (player == 0) return;
  const uint32_t directions = PadWord(controller, direction_word);
  for (const DirectionRow& row : kDirectionRows) {
    if ((directions & row.bits) == 0) continue;
    PostKey(player, row.key);
    // A direction is sent twice, as a key for the display tree and scripts and as a navigation
    // event for the focus group, because the handler routes the two types differently.
    Post(player, kMovieEventNavigate, row.direction);
    break;
  }
  // Buttons come from the first button word in each mapping; direction_word changes the source of
  // the directions alone.
  const uint32_t buttons = PadWord(controller, kPadFirstButtonWord);
  for (const ButtonRow& row : kButtonRows) {
    if ((buttons & row.bit) == 0) continue;
    PostKey(player, row.key);
    if (row.bit == record_button::kA) Post(player, kMovieEventActivate, 0);
    break;
  }
  // Controller 1 is read whatever the controller argument is, and independently of the matches
  // above, so one call can post up to five events.
  if (second_controller_key && (PadWord(1, kPadFirstButtonWord) & kSecondControllerBits) != 0) {
    PostKey(player, kSecondControllerKey);
  }
}

}  // namespace

// A and B differ only in the word that supplies the directions, and both take the controller from
// the handle.
void MapGamepadToKeysA(uint32_t handle) { MapPad(handle, UiHandleAt(handle)->padSource, kPadFirstButtonWord, false); }
void MapGamepadToKeysB(uint32_t handle) { MapPad(handle, UiHandleAt(handle)->padSource, kPadSecondButtonWord, false); }
// Reads controller 0 regardless of the handle's padSource, and adds the second controller's key.
void MapGamepadToKeysC(uint32_t handle) { MapPad(handle, 0, kPadSecondButtonWord, true); }

// Picks the mapping from the handle's settings. A padSource of -1 posts nothing, 1 to 3 read that
// controller alone, and any other value is treated as controller 0 with the extra key from
// controller 1.
void PostGamepadToMovie(uint32_t handle) {
  const auto h = UiHandleAt(handle);
  const int32_t source = h->padSource;
  if (source == -1) return;
  if (source >= 1 && source <= 3) {
    if (h->directionSource != 0) {
      MapGamepadToKeysB(handle);
    } else {
      MapGamepadToKeysA(handle);
    }
    return;
  }
  if (h->directionSource != 0) {
    MapGamepadToKeysC(handle);
    return;
  }
  MapPad(handle, 0, kPadFirstButtonWord, true);
}

void PostMovieInputCode(uint32_t handle, uint32_t code) {
  const uint32_t player = InputPlayer(handle);
  if (player == 0) return;
  // Only the low byte is looked at: 0 to 4 are commands and the rest are posted as keys. A code of
  // 0x101 therefore navigates up, just like 1.
  switch (code & 0xFF) {
    case 0: Post(player, kMovieEventActivate, 0); break;
    case 1: Post(player, kMovieEventNavigate, kNavigateUp); break;
    case 2: Post(player, kMovieEventNavigate, kNavigateLeft); break;
    case 3: Post(player, kMovieEventNavigate, kNavigateDown); break;
    case 4: Post(player, kMovieEventNavigate, kNavigateRight); break;
    default: PostKey(player, uint8_t(code)); break;
  }
}

// The entry point for every event posted here. It records the pointer or key state on the player
// first, so display objects and scripts that run during dispatch already see the new state.
void HandleMovieInput(uint32_t player, uint32_t event) {
  auto p = PlayerAt(player);
  // A halted or input-disabled player drops the event entirely; the key map is not updated either.
  if (p->halted != 0 || p->inputEnabled == 0) return;
  const auto e = GuestRef<MovieInputEvent>(event);
  const uint32_t type = e->type;
  const uint8_t key = e->data[0];
  if (type == kMovieEventPointer) {
    p->pointerX = Load<float>(event + offsetof(MovieInputEvent, data));
    p->pointerY = float(e->y);
  } else if (type == kMovieEventKeyDown) {
    // The map holds one bit per key, 32 to a word: key 0x66 is 102, which lands in word 3 at bit
    // 6.
    p->keyMap[key >> 5] = uint32_t(p->keyMap[key >> 5]) | (1u << (key & 31));
    p->lastKey = key;
  } else if (type == kMovieEventKeyUp) {
    // Only the held bit is cleared; lastKey goes on naming the most recent key pressed.
    p->keyMap[key >> 5] = uint32_t(p->keyMap[key >> 5]) & ~(1u << (key & 31));
  }
  if (type == kMovieEventKeyDown || type == kMovieEventKeyUp) {
    // The display tree is served even without a host; only the script listeners need one.
    if (const uint32_t root = p->root; root != 0) DispatchDisplayObjectEvent(root, event);
    const uint32_t host = p->host;
    if (host == 0) return;
    const uint32_t executor = CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostExecutorSlot), host);
    if (type == kMovieEventKeyDown) {
      NotifyKeyDownListeners(executor);
    } else {
      NotifyKeyUpListeners(executor);
    }
    // Key events end here and never reach the focus group.
    return;
  }
  const uint32_t group = p->activeFocusGroup;
  // The active group must still be the requested one. After RequestFocusGroup names another index,
  // events are dropped until UpdateFocusGroup has caught up.
  if (group != 0 && GuestRef<FocusGroup>(group)->groupIndex == p->requestedFocusGroup) DispatchMovieEvent(group, event);
}

namespace {
void NotifyListeners(uint32_t executor, uint32_t slot) {
  const uint32_t context = GuestRef<ActionExecutor>(executor)->scriptContext;
  // An executor without a script context has no listeners to notify, so the call is skipped.
  if (context != 0) CallGuest(VirtualRoutine(context, slot), context, executor);
}
}  // namespace

void NotifyKeyDownListeners(uint32_t executor) { NotifyListeners(executor, kKeyDownListenersSlot); }
void NotifyKeyUpListeners(uint32_t executor) { NotifyListeners(executor, kKeyUpListenersSlot); }

// Records the wish without activating anything. The requester's executed frame is noted along with
// it and is later handed to the group.
void RequestFocusGroup(uint32_t player, int32_t index, uint32_t requester) {
  auto p = PlayerAt(player);
  p->requestedFocusGroup = index;
  // An index of -1 withdraws the request and leaves the previous requester and frame in place.
  if (index == -1) return;
  p->focusObject = requester;
  p->focusFrame = requester != 0 ? GetExecutedFrame(requester) : -1;
}

// Brings the active group in line with the last request. It can be called repeatedly: the
// requester fields are refreshed each time, but activation happens only when the group changes.
void UpdateFocusGroup(uint32_t player) {
  auto p = PlayerAt(player);
  const int32_t index = p->requestedFocusGroup;
  const uint32_t host = p->host;
  // An index that names no group is no request.
  const uint32_t group =
      index == -1 || host == 0 ? 0 : CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostRecordSlot), host, index);
  if (group == 0) {
    // With the active group cleared, a later request for the same group counts as a change and
    // activates it again.
    p->activeFocusGroup = 0;
    return;
  }
  auto g = GuestRef<FocusGroup>(group);
  g->requester = uint32_t(p->focusObject);
  g->requesterFrame = int32_t(p->focusFrame);
  if (group != p->activeFocusGroup) {
    // Stored before the activation, so code that reads the player during ActivateFocusGroup
    // already finds the new group.
    p->activeFocusGroup = group;
    ActivateFocusGroup(group);
  }
}

// Maps a stage point into the button's own space and tests it against the source's width and
// height. Returns 1 for inside and 0 for outside.
uint32_t PointInButtonBounds(uint32_t button, float x, float y) {
  const auto b = *GuestRef<ButtonRecord>(button);
  const uint32_t owner = b.owner;
  if (owner == 0) return 0;  // not placed: nowhere on the stage
  const auto source = GuestRef<ButtonSource>(b.source);
  const auto v = ViewAt(ObjectAt(owner)->view);
  GuestStackFrame frame;
  // Two adjacent floats that MapPointToLocal reads and overwrites in place, so they must be loaded
  // again afterwards.
  const uint32_t point = frame.Allocate(8);
  Store<float>(point, x);
  Store<float>(point + 4, y);
  MapPointToLocal(owner, point, point + 4, v->matrices.begin + kMatrixEntrySize * uint32_t(source->matrix),
                  b.secondaryPlacement, b.primaryPlacement);
  // The range is half open, so neighbouring buttons do not share an edge: with a width of 100, 0
  // and 99.9 are inside and 100 is outside.
  const float lx = Load<float>(point), ly = Load<float>(point + 4);
  // NaN fails every comparison.
  return lx >= 0.0f && lx < float(source->width) && ly >= 0.0f && ly < float(source->height) ? 1 : 0;
}

// Registers the routines under addresses derived from the host functions themselves, not from
// fixed constants as in RegisterMovieControlRoutines.
void RegisterMovieInputRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&HandleMovieInput>(), &rex::GuestAdapter<&HandleMovieInput>);
  builder.Add(rex::HostRoutineAddress<&RequestFocusGroup>(), &rex::GuestAdapter<&RequestFocusGroup>);
  builder.Add(rex::HostRoutineAddress<&UpdateFocusGroup>(), &rex::GuestAdapter<&UpdateFocusGroup>);
  builder.Add(rex::HostRoutineAddress<&PostGamepadToMovie>(), &rex::GuestAdapter<&PostGamepadToMovie>);
  builder.Add(rex::HostRoutineAddress<&PostMovieInputCode>(), &rex::GuestAdapter<&PostMovieInputCode>);
}

}  // namespace game

/*
 * Removes and duplicates display objects, swaps their nested movies and drawer resources, and
 * converts points between local and world space. Removal depends on per-thread state: while the
 * innermost scope is a DisplayTreeUse, RemoveDisplayObject only queues the object, and the queue
 * is drained when the last use ends with no destruction running. A DisplayObjectDestruction scope
 * turns immediate removal back on for its duration and first destroys the queued children that the
 * timeline's list does not hold. The nested movie and resource calls go through virtual slots of
 * the player's drawer.
 */
#include "game/ui_movie_player/display_object.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "console/crt.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/affine_2d.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/update_pass.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kLoadNestedMovieSlot = 10;
constexpr uint32_t kReleaseNestedMovieSlot = 11;
constexpr uint32_t kLoadResourceSlot = 12;
constexpr uint32_t kReleaseResourceSlot = 13;
constexpr uint32_t kElementTakeResourceSlot = 5;

// Gives 0 for an object without a player, so a nonzero result also tells callers that the player
// can be dereferenced.
uint32_t DrawerOf(uint32_t display_object) {
  const uint32_t player = DisplayObjectAt(display_object)->player;
  return player != 0 ? uint32_t(PlayerAt(player)->drawer) : 0;
}
template <typename... Args> uint32_t DrawerCall(uint32_t drawer, uint32_t slot, Args... args) {
  return CallGuest<uint32_t>(VirtualRoutine(drawer, slot), drawer, args...);
}

// Removals waiting for the tree's uses to end, and the destructions that
// run (game thread only: each thread has its own).
struct Removals {
  // Counts the live DisplayTreeUse scopes at every nesting level, while defer describes only the
  // innermost scope. A destruction inside a use therefore has uses = 1 and defer = false.
  uint32_t uses = 0;
  bool defer = false;  // the innermost scope is a use of the tree
  // Stops a use that opens and closes inside a drained destruction from starting a second drain
  // over the same queue.
  bool draining = false;
  std::vector<uint32_t> waiting;  // in the order asked for
  // Works as a stack of the objects now being destroyed; removal requests for them are ignored, so
  // none is destroyed twice.
  std::vector<uint32_t> dying;
};
thread_local Removals g_removals;

bool Dying(uint32_t object) {
  return std::find(g_removals.dying.begin(), g_removals.dying.end(), object) != g_removals.dying.end();
}
void Forget(uint32_t object) {
  auto& w = g_removals.waiting;
  w.erase(std::remove(w.begin(), w.end(), object), w.end());
}

// A root, or a child in its parent's timeline list: the timeline owns it.
bool OwnedByTimeline(uint32_t object) {
  const uint32_t parent = DisplayObjectAt(object)->parent;
  if (parent == 0) return true;
  for (uint32_t c = DisplayObjectAt(parent)->firstChild; c != 0; c = DisplayObjectAt(c)->nextSibling) {
    if (c == object) return true;
  }
  return false;
}

// An object without a context is left alone, since slot 6 of the context's table does the
// destroying.
void DestroyNow(uint32_t object) {
  const uint32_t table = DisplayObjectAt(object)->context;
  if (table != 0) CallGuest(VirtualRoutine(table, 6), table, object);
}

// The waiting removals, once nothing uses the tree and no destruction runs.
void Drain() {
  Removals& r = g_removals;
  if (r.uses != 0 || r.draining || !r.dying.empty()) return;
  r.draining = true;
  while (!r.waiting.empty()) {
    const uint32_t object = r.waiting.front();
    // Taken out before the destruction starts, so an object whose removal raises is not tried
    // again, and removals queued meanwhile join at the end.
    r.waiting.erase(r.waiting.begin());
    // The object may still be, or have become, part of the timeline; its queue entry is dropped
    // and only its pendingRemoval mark remains.
    if (OwnedByTimeline(object)) continue;
    try {
      DestroyNow(object);
    } catch (const console::LogicError&) {
      LogMovieFault(DisplayObjectAt(object)->player, "a removal that could not finish: the object stays");
    }
  }
  r.draining = false;
}

}  // namespace

// The number of exceptions in flight is kept so that the destructor can tell an error raised
// inside this scope from one already unwinding outside it. Starting at 1 and ending at 1 still
// drains; starting at 0 and ending at 1 does not.
DisplayTreeUse::DisplayTreeUse() : saved_defer_(g_removals.defer), unwinding_(std::uncaught_exceptions()) {
  ++g_removals.uses;
  g_removals.defer = true;
}

DisplayTreeUse::~DisplayTreeUse() {
  --g_removals.uses;
  g_removals.defer = saved_defer_;
  // An error unwinding the use leaves the removals for the next one.
  if (std::uncaught_exceptions() == unwinding_) Drain();
}

// Queued children outside the sibling list must go before their parent, because OwnedByTimeline
// follows their parent field and would otherwise read a destroyed object. Children in the list are
// left to the parent's own teardown.
DisplayObjectDestruction::DisplayObjectDestruction(uint32_t object)
    : object_(object), saved_defer_(g_removals.defer), unwinding_(std::uncaught_exceptions()) {
  g_removals.dying.push_back(object);
  g_removals.defer = false;
  try {
    // The search restarts after each destruction, since DestroyNow can change the queue and
    // invalidate iterators. The child's address is copied before its entry is erased for the same
    // reason.
    for (;;) {
      auto& w = g_removals.waiting;
      const auto child = std::find_if(w.begin(), w.end(), [object](uint32_t c) {
        return DisplayObjectAt(c)->parent == object && !OwnedByTimeline(c);
      });
      if (child == w.end()) break;
      const uint32_t c = *child;
      w.erase(child);
      DestroyNow(c);
    }
  } catch (...) {
    // No destructor runs for a constructor that raised.
    Leave();
    throw;
  }
}

void DisplayObjectDestruction::Leave() {
  // The object's address must not stay queued after its destruction, or a later drain would use it
  // again.
  Forget(object_);
  auto& d = g_removals.dying;
  // Removes the innermost entry for the object. The base of a reverse iterator lies one element
  // further on, so std::next is needed to erase the element that was found.
  if (const auto at = std::find(d.rbegin(), d.rend(), object_); at != d.rend()) d.erase(std::next(at).base());
  g_removals.defer = saved_defer_;
}

DisplayObjectDestruction::~DisplayObjectDestruction() {
  // The object has to leave the dying list first, because Drain does nothing while that list has
  // entries.
  Leave();
  if (std::uncaught_exceptions() == unwinding_) Drain();
}

bool DisplayRemovalsDeferred() { return g_removals.defer; }

// Only the low byte of flag counts, so 0x100 acts as 0. A nonzero byte marks the object and leaves
// the removal to others; otherwise the object is ignored if dying, queued once if deferred, or
// destroyed at once.
void RemoveDisplayObject(uint32_t display_object, uint32_t flag) {
  auto d = DisplayObjectAt(display_object);
  if ((flag & 0xFF) != 0) {
    d->pendingRemoval = 1;
    return;
  }
  if (Dying(display_object)) return;
  if (g_removals.defer) {
    d->pendingRemoval = 1;
    auto& w = g_removals.waiting;
    if (std::find(w.begin(), w.end(), display_object) == w.end()) w.push_back(display_object);
    return;
  }
  DestroyNow(display_object);
}

// Returns 0 if the source has no context, the parent is too deep or the context makes nothing; a
// parent of 0 skips the depth check. Only the placements and five event slots are carried over
// here, not the playing position or user matrix.
uint32_t DuplicateDisplayObject(uint32_t source, uint32_t parent) {
  auto s = DisplayObjectAt(source);
  const uint32_t table = s->context;
  if (table == 0) return 0;
  if (parent != 0 && !ChildDepthAllowed(parent, kAttachedTooDeep)) return 0;
  const uint32_t made = CallGuest<uint32_t>(VirtualRoutine(table, 5), table, parent, uint32_t(s->view),
                                            uint32_t(s->characterData), 0xFFFFFFFFu, 1u);
  if (made == 0) return 0;
  auto n = DisplayObjectAt(made);
  n->secondaryPlacement = s->secondaryPlacement;
  n->primaryPlacement = s->primaryPlacement;
  for (uint32_t i = 0; i < 5; ++i) n->eventSlots[i] = s->eventSlots[i];
  return made;
}

void LoadNestedMovie(uint32_t display_object, uint32_t argument) {
  const uint32_t drawer = DrawerOf(display_object);
  if (drawer == 0) return;
  auto d = DisplayObjectAt(display_object);
  // The old movie is released before the new one is loaded, so a failed load leaves the object
  // with no nested movie. Without a drawer the old one stays.
  if (const uint32_t old = d->nestedPlayer; old != 0) DrawerCall(drawer, kReleaseNestedMovieSlot, old);
  const uint32_t nested = DrawerCall(drawer, kLoadNestedMovieSlot, argument);
  d->nestedPlayer = nested;
  if (nested != 0) PlayerAt(nested)->resourceFlag = PlayerAt(d->player)->resourceFlag;
}

void AttachDrawerResource(uint32_t display_object, uint32_t argument) {
  auto d = DisplayObjectAt(display_object);
  const uint32_t element = d->attachedElement;
  const uint32_t drawer = DrawerOf(display_object);
  if (element == 0 || drawer == 0) return;
  if (const uint32_t old = d->attachedResource; old != 0) DrawerCall(drawer, kReleaseResourceSlot, old);
  const uint32_t handle = DrawerCall(drawer, kLoadResourceSlot, argument);
  d->attachedResource = handle;
  // The element is told even when the handle is 0, which replaces the handle it was given before
  // and which has just been released.
  CallGuest(VirtualRoutine(element, kElementTakeResourceSlot), element, uint32_t(PlayerAt(d->player)->scriptContext),
            handle);
}

// Overwrites the point in place, so both coordinates are read before the first store.
void LocalToWorldPoint(uint32_t display_object, uint32_t x, uint32_t y) {
  const auto& m = DisplayObjectAt(display_object)->world.matrix.m;
  const float px = Load<float>(x), py = Load<float>(y);
  Store<float>(x, float(m[12]) + std::fmaf(m[4], py, float(m[0]) * px));
  Store<float>(y, float(m[13]) + std::fmaf(m[5], py, float(m[1]) * px));
}

// Inverts the world matrix into a temporary on each call, so the object itself is not changed.
// Here the x row fuses the m0 product, where LocalToWorldPoint fuses the m4 one; keep each order
// to keep the rounding.
void WorldToLocalPoint(uint32_t display_object, uint32_t x, uint32_t y) {
  GuestStackFrame frame;
  const uint32_t inverse = frame.Allocate(sizeof(AffineMatrix2D));
  InvertAffine2D(inverse, display_object + offsetof(DisplayObject, world));
  const auto& m = GuestRef<AffineMatrix2D>(inverse)->m;
  const float px = Load<float>(x), py = Load<float>(y);
  Store<float>(x, float(m[12]) + std::fmaf(m[0], px, float(m[4]) * py));
  Store<float>(y, float(m[13]) + std::fmaf(m[5], py, float(m[1]) * px));
}

// The adapters are built from the functions' own types, so changing a parameter list here also
// changes what guest callers must pass.
void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kLocalToWorldPointAddress, &rex::GuestAdapter<&LocalToWorldPoint>);
  builder.Add(kWorldToLocalPointAddress, &rex::GuestAdapter<&WorldToLocalPoint>);
  builder.Add(kRemoveDisplayObjectAddress, &rex::GuestAdapter<&RemoveDisplayObject>);
  builder.Add(kDuplicateDisplayObjectAddress, &rex::GuestAdapter<&DuplicateDisplayObject>);
  builder.Add(kLoadNestedMovieAddress, &rex::GuestAdapter<&LoadNestedMovie>);
  builder.Add(kAttachDrawerResourceAddress, &rex::GuestAdapter<&AttachDrawerResource>);
}

}  // namespace game

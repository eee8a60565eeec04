/*
 * Advances movies in time and updates their trees of display objects. AdvanceMoviePlayer turns
 * accumulated time into whole frame steps, and each step updates the tree from the root down:
 * timeline, transforms, child list, then the children and nested players. Children survive a
 * rebuild through detachedChildren: the old list is moved there, sprite placements take back the
 * ones that match, and the rest are released. The command handlers read their operands at the
 * object's command cursor and must move it on when done.
 */
#include "game/ui_movie_player/update_pass.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/affine_2d.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/movie_host.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// The sound hook's slots and the drawer's around a time advance.
constexpr uint32_t kSoundStartSlot = 2;
constexpr uint32_t kSoundStopSlot = 3;
constexpr uint32_t kDrawerBeforeAdvanceSlot = 4;
constexpr uint32_t kDrawerAfterAdvanceSlot = 5;
constexpr uint32_t kAttachedElementUpdateSlot = 1;
constexpr uint32_t kVisitorSlot = 1;

// Fault texts already logged, kept by player address, so that a fault met on every frame reaches
// the log once. The lock guards the map.
struct MovieFaults {
  std::mutex lock;
  std::unordered_map<uint32_t, std::set<std::string>> logged;
};
MovieFaults& Faults() {
  static MovieFaults faults;
  return faults;
}

uint32_t Context(uint32_t object) { return ObjectAt(object)->context; }
uint32_t ContextCall(uint32_t object, uint32_t slot) {
  const uint32_t context = Context(object);
  return CallGuest<uint32_t>(VirtualRoutine(context, slot), context);
}
template <typename... Args> uint32_t ContextCall(uint32_t object, uint32_t slot, Args... args) {
  const uint32_t context = Context(object);
  return CallGuest<uint32_t>(VirtualRoutine(context, slot), context, args...);
}


// The character index must already lie within the view's entries. An entry stores its data as an
// offset, which becomes an address once resourceBase is added.
uint32_t CharacterDataOf(uint32_t object, uint32_t character) {
  const auto v = ViewAt(ObjectAt(object)->view);
  return v->resourceBase + GuestRef<CharacterEntry>(v->characters.begin + kCharacterEntrySize * character)->data;
}

// The object's own transform under the parent's world transform.
void UpdateOwnTransform(uint32_t object, uint32_t parent) {
  auto o = ObjectAt(object);
  const uint32_t world = object + offsetof(DisplayObject, world);
  const uint32_t primary = o->primaryPlacement;
  // The primary placement wins, and the secondary one counts only when there is no primary. With
  // neither, the object takes its parent's world transform unchanged.
  const uint32_t record = primary != 0 ? primary : uint32_t(o->secondaryPlacement);
  if (record == 0) {
    std::memmove(GuestToHost(world), GuestToHost(parent), sizeof(WorldTransform));
    o->localMatrix = kIdentityMatrix;
    return;
  }
  const uint32_t local = GetRecordMatrix(object, record);
  o->localMatrix = local;
  MultiplyAffine2D(world, parent, local);
  const uint32_t colour = GetRecordColour(object, record);
  ChainColourTransform(world + offsetof(WorldTransform, colour), parent + offsetof(WorldTransform, colour), colour);
}

// Releases the children the rebuild took off the list and did not place
// again.
void ReleaseDetachedChildren(uint32_t object) {
  auto o = ObjectAt(object);
  for (uint32_t left = o->detachedChildren; left != 0;) {
    // The link is read before the release, because the object may be gone afterwards.
    const uint32_t next = ObjectAt(left)->nextSibling;
    ContextCall(object, kTableReleaseSlot, left);
    left = next;
  }
  o->detachedChildren = 0;
}

// Rebuilds the child list from the frame's commands and runs the frame's
// queued blocks until an action no longer moves the timeline.
void RebuildChildren(uint32_t object) {
  auto o = ObjectAt(object);
  for (uint32_t pass = 0;; ++pass) {
    // Each action that moves currentFrame costs another pass. At the limit currentFrame is set
    // back to the frame last executed, so the two agree again and the update can go on.
    if (pass == kRebuildPassLimit) {
      LogMovieFault(o->player, "frames that jump without end: the object stays on its frame");
      o->currentFrame = int32_t(o->executedFrame);
      return;
    }
    const int32_t frames = OwnFrameCount(object);
    // The timeline wraps here: with 10 frames, frame 10 becomes 0, and so does a negative frame.
    if (o->currentFrame < 0 || o->currentFrame >= frames) o->currentFrame = 0;
    // The old children move to the detached list as a whole. The walk below then fills an empty
    // list, and placements can find and reuse what was there.
    o->detachedChildren = uint32_t(o->firstChild);
    o->firstChild = 0;
    o->lastChild = 0;
    o->lastButton = 0;
    o->firstButton = 0;
    ContextCall(object, kTableRebuildSlot);
    ContextCall(object, kTableClearListSlot);
    // An object that has not started executes frame 0 first, whatever currentFrame says. If
    // currentFrame is 3, the first pass runs frame 0 and the comparison at the end of the loop
    // leads to a second pass for frame 3.
    o->executedFrame = o->started != 0 ? int32_t(o->currentFrame) : 0;
    try {
      if (frames > 0) WalkFrameCommands(object, o->executedFrame, UpdateCommandTable());
    } catch (const console::LogicError&) {
      // The pool gave out half way: the children the frame did not place
      // again go as they would after the walk (else nothing would reach
      // them again).
      ReleaseDetachedChildren(object);
      throw;
    }
    ReleaseDetachedChildren(object);
    // Event 0 runs once in the object's life, after the first walk, when its children are already
    // in place.
    if (o->started == 0) {
      RunObjectEventAction(object, 0);
      o->started = 1;
    }
    const int32_t n = int32_t(ContextCall(object, kTableListCountSlot));
    if (n < 1) {
      // Forgetting the frame lets its blocks run on a later return. If frame 5 has blocks and
      // frame 6 has none, going 5, 6, 5 runs the blocks of 5 twice; a 5 kept here would suppress
      // the second run.
      o->actionsFrame = -1;
    } else {
      // Staying on a frame does not run its blocks again, unless hold is set.
      if (!(o->actionsFrame == o->executedFrame && o->hold == 0)) {
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t block = ContextCall(object, kTableListedSlot, uint32_t(i));
          const uint32_t executor = ContextCall(object, kTableExecutorSlot);
          CallGuest(kRunActionBlockAtAddress, executor, block, object);
        }
      }
      o->actionsFrame = int32_t(o->executedFrame);
      ContextCall(object, kTableClearListSlot);
    }
    if (o->executedFrame == o->currentFrame) return;
  }
}

// The number of display objects above the object.
uint32_t DepthOf(uint32_t object) {
  uint32_t depth = 0;
  // The walk gives up just past the limit, so the result is at most kChildDepthLimit + 1 and even
  // a circular parent chain ends.
  for (uint32_t p = ObjectAt(object)->parent; p != 0 && depth <= kChildDepthLimit; p = ObjectAt(p)->parent) ++depth;
  return depth;
}

// The buffer is one byte longer than the stored name and zeroed first, so it ends in a zero even
// when the name fills its whole field. With no player or no resource the name is empty and the
// result is 0.
uint32_t ResourceNameOf(uint32_t player, char (&name)[kMovieNameBytes + 1]) {
  std::memset(name, 0, sizeof(name));
  const uint32_t resource = player == 0 ? 0 : uint32_t(PlayerAt(player)->view.resource);
  if (resource != 0) std::memcpy(name, GuestToHost(resource + offsetof(MovieResource, name)), kMovieNameBytes);
  return resource;
}

}  // namespace

void LogMovieFault(uint32_t player, std::string_view what) {
  {
    std::lock_guard hold(Faults().lock);
    // Inserting fails for a text already present, which is how a repeat is recognised. The lock is
    // held for this check alone and not while logging.
    if (!Faults().logged[player].emplace(what).second) return;
  }
  char name[kMovieNameBytes + 1];
  ResourceNameOf(player, name);
  if (auto* log = CoreLogger()) log->warn("[ui] movie '{}': {}", name, what);
}

// Faults are keyed by address, so without this a new player at the same address would stay silent
// about faults its predecessor had logged.
void ForgetMovieFaults(uint32_t player) {
  std::lock_guard hold(Faults().lock);
  Faults().logged.erase(player);
}

void UpdateDisplayObject(uint32_t object, uint32_t parent) {
  const DisplayTreeUse use;
  auto o = ObjectAt(object);
  const uint8_t playing = o->nestedPlayer != 0 ? uint8_t(IsDisplayObjectPlaying(object)) : o->playing;
  // The frame is counted before the active test, so an inactive object that is playing still moves
  // along its timeline. Running past the last frame is allowed here, since RebuildChildren wraps
  // it.
  if (playing != 0 && o->hold == 0) o->currentFrame = o->currentFrame + 1;
  if (o->active == 0) return;
  UpdateOwnTransform(object, parent);
  RebuildChildren(object);
  const uint32_t world = object + offsetof(DisplayObject, world);
  // The user transform is applied after the rebuild, so a change made by this frame's actions
  // shows in the same update, and before the children, which inherit it.
  if (o->userMatrixEnabled != 0) {
    GuestStackFrame frame;
    // The world matrix is both an operand and the destination, so the product is built in a
    // temporary first.
    const uint32_t product = frame.Allocate(sizeof(AffineMatrix2D));
    MultiplyAffine2D(product, world, object + offsetof(DisplayObject, userMatrix));
    std::memcpy(GuestToHost(world), GuestToHost(product), sizeof(AffineMatrix2D));
  }
  if (o->userColourEnabled != 0) {
    const uint32_t colour = world + offsetof(WorldTransform, colour);
    ChainColourTransform(colour, colour, object + offsetof(DisplayObject, userColour));
  }
  for (uint32_t child = o->firstChild; child != 0;) {
    UpdateDisplayObject(child, world);
    // The sibling is read after the child's update, so links changed during that update are
    // followed as they now stand.
    child = ObjectAt(child)->nextSibling;
  }
  if (const uint32_t element = o->attachedElement; element != 0) {
    CallGuest(VirtualRoutine(element, kAttachedElementUpdateSlot), element);
  }
  if (const uint32_t nested = o->nestedPlayer; nested != 0) {
    // A nested movie's root starts from an identity parent in AdvanceMoviePlayer. Handing it this
    // object's world matrix and colour as its user transform is what puts the nested movie in the
    // right place.
    if (const uint32_t root = PlayerAt(nested)->root; root != 0) {
      auto r = ObjectAt(root);
      std::memcpy(&r->userMatrix, &o->world.matrix, sizeof(AffineMatrix2D));
      r->userMatrixEnabled = 1;
      std::memcpy(&r->userColour, &o->world.colour, sizeof(ColourTransform));
      r->userColourEnabled = 1;
    }
    // The nested player advances by a fixed constant, since the outer time step is not passed down
    // the tree.
    AdvanceMoviePlayer(nested, MatrixConstantK());
  }
  RunObjectEventAction(object, 2);
  // If a child or event 2 has moved currentFrame since the rebuild, a set hold stays. The next
  // update then executes that frame instead of stepping past it.
  if (o->executedFrame == o->currentFrame) o->hold = 0;
}

void UpdateChildDisplayObject(uint32_t parent_object, uint32_t child) {
  UpdateDisplayObject(child, parent_object + offsetof(DisplayObject, world));
}

bool ChildDepthAllowed(uint32_t parent, std::string_view what) {
  // The new child sits one level below its parent: with a limit of 10, a parent at depth 8 may
  // take a child and one at depth 9 may not.
  if (DepthOf(parent) + 1 < kChildDepthLimit) return true;
  LogMovieFault(ObjectAt(parent)->player, what);
  return false;
}

uint32_t CreateCharacterInstance(uint32_t object, int32_t n) {
  const auto v = ViewAt(ObjectAt(object)->view);
  // Scripts give n: outside the vector there is no character.
  if (n < 0 || uint32_t(n) >= v->characterIndices.count) return 0;
  if (!ChildDepthAllowed(object, kAttachedTooDeep)) return 0;
  // The script's number is not a character index itself: it selects a four-byte entry that holds
  // one.
  const uint32_t character = Load<uint32_t>(v->characterIndices.begin + 4 * uint32_t(n));
  // All ones stands where PlaceSpriteCharacter passes the placement's name, and the last argument
  // is 1 where that routine passes 0.
  return ContextCall(object, kTableCreateSlot, object, uint32_t(ObjectAt(object)->view), CharacterDataOf(object, character),
                     0xFFFFFFFFu, 1u);
}

// The visitor holds the wanted id at offset 4 and a byte at offset 8. The result is 1 only for a
// matching object whose visit leaves that byte zero.
uint32_t VisitDisplayObjectById(uint32_t visitor, uint32_t object) {
  if (Load<int32_t>(visitor + 4) != ObjectAt(object)->id) return 0;
  CallGuest(VirtualRoutine(visitor, kVisitorSlot), visitor, object);
  return Load<uint8_t>(visitor + 8) == 0 ? 1 : 0;
}

void AdvanceMoviePlayer(uint32_t player, float dt) {
  auto p = PlayerAt(player);
  if (p->halted != 0 || p->paused != 0) return;
  p->timeValue = p->timeValue + dt;
  ResetOpcodeBudget(player);
  const uint32_t drawer = p->drawer;
  if (drawer != 0) CallGuest(VirtualRoutine(drawer, kDrawerBeforeAdvanceSlot), drawer);
  const float base = float(int32_t(p->framePeriod));
  // Each step uses up one framePeriod: with a period of 1000 and 2500 accumulated, two steps run
  // and 500 stays for later.
  for (uint32_t steps = 0; base <= float(p->frameAccumulator); ++steps) {
    if (steps == kFrameStepLimit) {
      // Frames due beyond the limit are dropped (a frame rate the game
      // cannot keep up with).
      LogMovieFault(player, "more frames due than one advance runs: the rest dropped");
      // Only the part below a whole frame is kept. The remainder is not a number when the period
      // is zero, and such a value would spoil later sums, so it becomes zero.
      const float rest = std::fmod(float(p->frameAccumulator), base);
      p->frameAccumulator = std::isfinite(rest) ? rest : 0.0f;
      break;
    }
    p->requestedFocusGroup = -1;
    p->frameAccumulator = float(p->frameAccumulator) - base;
    GuestStackFrame frame;
    const uint32_t transform = frame.Allocate(sizeof(WorldTransform) + 4);
    // The root has no parent object, so it is given an identity matrix and an identity colour as
    // its parent transform.
    std::memcpy(GuestToHost(transform), GuestToHost(kIdentityMatrix), sizeof(AffineMatrix2D));
    std::memcpy(GuestToHost(transform + sizeof(AffineMatrix2D)), GuestToHost(kIdentityColourTransform),
                sizeof(ColourTransform));
    Store<uint32_t>(transform + sizeof(WorldTransform), 0);
    try {
      if (const uint32_t root = p->root; root != 0) UpdateDisplayObject(root, transform);
    } catch (const console::LogicError&) {
      // The pool could not give a display object: this advance stops.
      LogMovieFault(player, "no room for its display objects: the update stopped");
      break;
    }
    UpdateFocusGroup(player);
  }
  // Both early exits from the loop still arrive here, so the drawer's call before the advance is
  // matched by the one after it.
  if (drawer != 0) CallGuest(VirtualRoutine(drawer, kDrawerAfterAdvanceSlot), drawer);
  const int32_t rate = GuestRef<MovieResource>(p->view.resource)->frameRate;
  // This call's time is added after the loop, so it counts towards frames of the next advance.
  p->frameAccumulator = std::fmaf(float(rate), dt, float(p->frameAccumulator));
}

void PlaceSpriteCharacter(uint32_t parent, uint32_t entry, uint32_t placement, uint32_t command) {
  auto p = ObjectAt(parent);
  const uint32_t data = ObjectResourceBase(parent) + GuestRef<CharacterEntry>(entry)->data;
  const uint32_t slot = Load<uint32_t>(placement + 4);
  const int32_t name = Load<int32_t>(placement + 12);
  uint32_t child = ContextCall(parent, kTablePreviousSlot, slot);
  if (!IsDisplayObject(child)) child = 0;
  // The child last held in this slot is reused if it has the same data and name, which keeps its
  // timeline and state from frame to frame.
  if (child != 0 && ObjectAt(child)->characterData == data && ObjectAt(child)->id == name) {
    auto c = ObjectAt(child);
    const uint32_t previous = c->previousSibling, next = c->nextSibling;
    // The child leaves the detached list, or it would be released after the walk. Taking B from A,
    // B, C links A to C; taking A makes B the new head.
    if (previous != 0) ObjectAt(previous)->nextSibling = next;
    if (next != 0) ObjectAt(next)->previousSibling = previous;
    if (p->detachedChildren == child) p->detachedChildren = next;
  } else {
    if (!ChildDepthAllowed(parent, "children placed too deep: the placement creates nothing")) return;
    child = ContextCall(parent, kTableCreateSlot, parent, uint32_t(p->view), data, uint32_t(name), 0u);
    if (child == 0) return;
  }
  auto c = ObjectAt(child);
  c->secondaryPlacement = placement;
  // UpdateOwnTransform looks at the primary placement first, so a command given here takes
  // precedence over the placement record.
  c->primaryPlacement = command;
  ContextCall(parent, kTableRegisterSlot, slot, child);
  // Children are appended at the tail, so the list, and with it the update order, follows the
  // order of placement.
  c->nextSibling = 0;
  c->previousSibling = uint32_t(p->lastChild);
  if (p->lastChild != 0) ObjectAt(p->lastChild)->nextSibling = child;
  p->lastChild = child;
  if (p->firstChild == 0) p->firstChild = child;
}

void PlaceButtonCharacter(uint32_t parent, uint32_t entry, uint32_t placement, uint32_t command) {
  auto p = ObjectAt(parent);
  const uint32_t data = ObjectResourceBase(parent) + GuestRef<CharacterEntry>(entry)->data;
  const uint32_t button = ContextCall(parent, kTableButtonSlot, Load<uint32_t>(data));
  if (button == 0) return;
  auto b = GuestRef<ButtonRecord>(button);
  b->secondaryPlacement = placement;
  b->primaryPlacement = command;
  b->owner = parent;
  ContextCall(parent, kTableRegisterSlot, Load<uint32_t>(placement + 4), button);
  // Buttons go to the front, unlike sprites: placing A and then B leaves B as firstButton and A as
  // lastButton.
  b->previousButton = 0;
  b->nextButton = uint32_t(p->firstButton);
  if (p->firstButton != 0) GuestRef<ButtonRecord>(p->firstButton)->previousButton = button;
  p->firstButton = button;
  if (p->lastButton == 0) p->lastButton = button;
}

namespace {

void SoundCommand(uint32_t object, uint32_t slot, bool start) {
  const uint32_t player = ObjectAt(object)->player;
  const uint32_t hook = PlayerAt(player)->soundHook;
  if (hook != 0) {
    // The command names a character, and the first word of that character's data is the index into
    // the movie's sound names.
    const uint32_t data = CharacterDataOf(object, Load<uint32_t>(CommandCursor(object) + 4));
    const uint32_t name = GetMovieSymbolName(player, kSoundNames, Load<int32_t>(data));
    rex::PPCContext& ctx = rex::CurrentContext();
    ctx.r3.u64 = hook;
    ctx.r4.u64 = name;
    if (start) {
      // (name, 1, K2): the 1 both as the third word and as the loop count
      // the sound hook reads after the float.
      ctx.r5.u64 = 1;
      ctx.r6.u64 = 1;
      ctx.f1.f64 = double(SingularConstantK2());
    }
    rex::CallIndirect(ctx, rex::GuestBase(), VirtualRoutine(hook, slot));
  }
  // The cursor moves on even without a sound hook, so the walk does not stay on this command.
  // Start and stop step by the same size.
  AdvanceCommandCursor(object, kFrameCommandSizes[kFrameStartSound]);
}

}  // namespace

void StartSoundCommand(uint32_t object) { SoundCommand(object, kSoundStartSlot, true); }
void StopSoundCommand(uint32_t object) { SoundCommand(object, kSoundStopSlot, false); }

void SetChildEventActionCommand(uint32_t object) {
  const uint32_t command = CommandCursor(object);
  const uint32_t instance = ContextCall(object, kTableCurrentSlot, Load<uint32_t>(command + 4));
  const uint32_t slot = Load<uint32_t>(command + 8);
  // A slot index outside the five event slots has no slot to go to.
  if (IsDisplayObject(instance) && slot < kEventSlotCount) {
    ObjectAt(instance)->eventSlots[slot] = Load<int32_t>(command + 12);
  }
  AdvanceCommandCursor(object, kFrameCommandSizes[kFrameChildEventAction]);
}

void RemoveInstanceCommand(uint32_t object) {
  ContextCall(object, kTableRemoveInstanceSlot, Load<uint32_t>(CommandCursor(object) + 4));
  AdvanceCommandCursor(object, kFrameCommandSizes[kFrameRemove]);
}

void QueueFrameActionCommand(uint32_t object) {
  // The block is only queued here. RebuildChildren runs it after the whole frame has been walked,
  // so actions find the frame's children in place.
  ContextCall(object, kTableQueueSlot, Load<uint32_t>(CommandCursor(object) + 4));
  AdvanceCommandCursor(object, kFrameCommandSizes[kFrameAction]);
}

void RegisterUpdatePassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kUpdateDisplayObjectAddress, &rex::GuestAdapter<&UpdateDisplayObject>);
  builder.Add(kUpdateChildDisplayObjectAddress, &rex::GuestAdapter<&UpdateChildDisplayObject>);
  builder.Add(kCreateCharacterInstanceAddress, &rex::GuestAdapter<&CreateCharacterInstance>);
  builder.Add(rex::HostRoutineAddress<&VisitDisplayObjectById>(), &rex::GuestAdapter<&VisitDisplayObjectById>);
  builder.Add(rex::HostRoutineAddress<&AdvanceMoviePlayer>(), &rex::GuestAdapter<&AdvanceMoviePlayer>);
}

}  // namespace game

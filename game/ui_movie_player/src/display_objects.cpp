/*
 * Builds, tears down and queries display objects in guest memory, and resets the player that owns
 * the root of their tree. Construction points an object at the frame and label tables of its
 * character, and the later frame and label queries read those ranges. Several queries first pass
 * through Effective, so an object holding a nested movie answers for that movie's root. Deletion
 * releases children and attachments before the object's own memory, and a player reset destroys
 * the old root before creating the next.
 */
#include "game/ui_movie_player/display_objects.h"

#include <cstring>

#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// The display object's drawer slots that take back what the drawer gave.
constexpr uint32_t kDrawerReleaseMovieSlot = 11;
// Slots 11 and 13 are the ones LoadNestedMovie and AttachDrawerResource call to drop what they
// replace; the two sets of constants must agree.
constexpr uint32_t kDrawerReleaseResourceSlot = 13;
// Indexes the attached element's table, not the drawer's.
constexpr uint32_t kAttachedElementDetachSlot = 4;
constexpr uint32_t kDrawerAfterResetSlot = 3;

// Copies raw guest bytes, so values keep their guest byte order. The size is in bytes and the
// ranges must not overlap.
void CopyWords(uint32_t to, uint32_t from, uint32_t bytes) {
  std::memcpy(GuestToHost(to), GuestToHost(from), bytes);
}

}  // namespace

// Follows nested players down to an object that has none, through several levels if needed. Each
// nested player on the way must have a root, because the next round reads it.
uint32_t Effective(uint32_t object) {
  while (const uint32_t nested = ObjectAt(object)->nestedPlayer) object = PlayerAt(nested)->root;
  return object;
}

// The character data stores offsets relative to the view's resource base, turned here into
// addresses. Each end lies count records past begin, so 3 frames end 3·kFrameRecordSize further
// on. The ranges point into the resource, which must outlive the object.
void InitDisplayObjectTimeline(uint32_t object, uint32_t view, uint32_t character_data) {
  auto o = ObjectAt(object);
  o->view = view;
  o->characterData = character_data;
  const uint32_t base = ViewAt(view)->resourceBase;
  const auto sprite = *GuestRef<SpriteCharacterData>(character_data);
  o->frames.begin = base + sprite.frameOffset;
  o->frames.count = sprite.frameCount;
  o->frames.end = o->frames.begin + kFrameRecordSize * sprite.frameCount;
  o->labels.begin = base + sprite.labelOffset;
  o->labels.count = sprite.labelCount;
  o->labels.end = o->labels.begin + kLabelEntrySize * sprite.labelCount;
}

// Clearing the whole object comes first, so each field not set below starts at zero: no children,
// no nested player, no attachments. The caller supplies at least kDisplayObjectSize bytes.
uint32_t ConstructDisplayObject(uint32_t object, uint32_t player, uint32_t context, uint32_t parent, uint32_t view,
                                uint32_t character_data, int32_t id) {
  std::memset(GuestToHost(object), 0, kDisplayObjectSize);
  auto o = ObjectAt(object);
  o->classTable = kDisplayObjectClass;
  o->player = player;
  o->context = context;
  o->parent = parent;
  InitDisplayObjectTimeline(object, view, character_data);
  // The user matrix and colour are private copies that can be changed, whereas localMatrix below
  // holds the address of the shared identity and must be redirected, not written through.
  CopyWords(object + offsetof(DisplayObject, userMatrix), kIdentityMatrix, sizeof(AffineMatrix2D));
  CopyWords(object + offsetof(DisplayObject, userColour), kIdentityColourTransform, sizeof(ColourTransform));
  o->scriptNumber = SingularConstantK2();
  o->id = id;
  o->playing = 1;
  o->active = 1;
  // The three frame fields start at -1 because 0 is a valid frame index; -1 in an event slot
  // likewise means that no action block is set.
  o->currentFrame = -1;
  o->executedFrame = -1;
  o->actionsFrame = -1;
  o->localMatrix = kIdentityMatrix;
  for (auto& slot : o->eventSlots) slot = -1;
  return object;
}

// The class table is set to this class for the teardown and to the base class at its end, as in a
// C++ destructor chain. Bit 0 of flags decides whether the memory goes back to the pool; the
// returned address is then no longer usable.
uint32_t DeleteDisplayObject(uint32_t object, uint32_t flags) {
  auto o = ObjectAt(object);
  o->classTable = kDisplayObjectClass;
  const uint32_t context = o->context;
  for (uint32_t child = o->firstChild; child != 0;) {
    // Read before the release, which may free the child and its sibling link with it.
    const uint32_t next = ObjectAt(child)->nextSibling;
    CallGuest(VirtualRoutine(context, kContextReleaseSlot), context, child);
    child = next;
  }
  // The element goes before the drawer's resource because AttachDrawerResource handed it that
  // resource's handle.
  if (const uint32_t element = o->attachedElement; element != 0) {
    CallGuest(VirtualRoutine(element, kAttachedElementDetachSlot), element);
  }
  const uint32_t drawer = o->player != 0 ? uint32_t(PlayerAt(o->player)->drawer) : 0;
  if (drawer != 0 && o->nestedPlayer != 0) {
    CallGuest(VirtualRoutine(drawer, kDrawerReleaseMovieSlot), drawer, uint32_t(o->nestedPlayer));
  }
  if (drawer != 0 && o->attachedResource != 0) {
    CallGuest(VirtualRoutine(drawer, kDrawerReleaseResourceSlot), drawer, uint32_t(o->attachedResource));
  }
  o->classTable = DisplayObjectBaseClass();
  if ((flags & 1) != 0) PoolFree(object);
  return object;
}

// An index outside the slots also reads as -1, so it does nothing, just like an empty slot.
void RunObjectEventAction(uint32_t object, int32_t k) {
  const int32_t block = GetDisplayObjectSlot(object, k);
  if (block == -1) return;
  const uint32_t context = ObjectAt(object)->context;
  const uint32_t executor = CallGuest<uint32_t>(VirtualRoutine(context, kContextExecutorSlot), context);
  CallGuest(kRunActionBlockAtAddress, executor, uint32_t(block), object);
}

// Leaves p->root as it was. ResetMoviePlayerState makes the same host call but then stores a new
// root.
void NotifyDisplayObjectOwner(uint32_t player) {
  const auto p = PlayerAt(player);
  const uint32_t root = p->root, host = p->host;
  if (root == 0 || host == 0) return;
  CallGuest(VirtualRoutine(host, kMovieHostDestroySlot), host, root);
}

void ResetMoviePlayerState(uint32_t player) {
  auto p = PlayerAt(player);
  p->timeValue = SingularConstantK2();
  p->activeFocusGroup = 0;
  // Starts with one full frame period already accumulated, not zero.
  p->frameAccumulator = float(int32_t(p->framePeriod));
  for (auto& word : p->keyMap) word = 0;
  p->lastKey = 0;
  const uint32_t host = p->host;
  if (host != 0 && p->root != 0) CallGuest(VirtualRoutine(host, kMovieHostDestroySlot), host, uint32_t(p->root));
  const uint32_t view = player + kPlayerViewOffset;
  // The host prepares the view before the name, character and resource tables are read from it
  // below; moving those reads up would use the state from before the preparation.
  if (host != 0) CallGuest(VirtualRoutine(host, kMovieHostPrepareSlot), host, player, view);
  p->rootSymbol = SearchNameTable(view, kInstanceNames, kRootNameText);
  const auto v = ViewAt(view);
  const uint32_t root_index = GuestRef<MovieResource>(v->resource)->rootCharacter;
  const uint32_t root_data =
      v->resourceBase + GuestRef<CharacterEntry>(v->characters.begin + kCharacterEntrySize * root_index)->data;
  // Without a host there is nobody to create the root, so the player ends with none. The view's
  // resource is still read above, so it must be set in either case.
  p->root = host == 0 ? 0
                      : CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostCreateSlot), host, uint32_t{0}, view,
                                            root_data, int32_t(p->rootSymbol), uint32_t{0});
  if (const uint32_t drawer = p->drawer; drawer != 0) CallGuest(VirtualRoutine(drawer, kDrawerAfterResetSlot), drawer);
}

// Searches depth first and does not test object itself. If child A has a child X with id 7 and A's
// sibling B also has id 7, a recursive search returns X and a flat one returns B. Only the low
// byte of recursive counts.
uint32_t FindMovieObjectById(uint32_t object, int32_t id, uint32_t recursive) {
  for (uint32_t child = ObjectAt(object)->firstChild; child != 0; child = ObjectAt(child)->nextSibling) {
    if (ObjectAt(child)->id == id) return child;
    if ((recursive & 0xFF) != 0) {
      if (const uint32_t found = FindMovieObjectById(child, id, recursive); found != 0) return found;
    }
  }
  return 0;
}

uint32_t ResolveMovieObject(uint32_t player, int32_t id) {
  const uint32_t root = PlayerAt(player)->root;
  if (root == 0) return 0;
  // The root needs its own test because the search below looks only at descendants.
  if (ObjectAt(root)->id == id) return root;
  return FindMovieObjectById(root, id, 1);
}

// Gives -1 for a freshly constructed object, before a frame has been recorded.
int32_t GetExecutedFrame(uint32_t object) { return ObjectAt(Effective(object))->executedFrame; }

int32_t GetFrameCount(uint32_t object) {
  const auto o = ObjectAt(Effective(object));
  // Derived from the address range, not from the stored count, so begin and end must stay a whole
  // number of records apart.
  return int32_t(o->frames.end - o->frames.begin) / int32_t(kFrameRecordSize);
}

uint32_t IsDisplayObjectPlaying(uint32_t object) { return ObjectAt(Effective(object))->playing; }

bool LabelKeyLess(uint32_t entry, int32_t key) { return GuestRef<LabelEntry>(entry)->label < key; }

// Finds the first entry that is not less than key, or end if there is none; the entries must be
// sorted by label. For labels 2, 5, 9 and key 6, the middle entry 5 is less, so the search moves
// to index 2 with one entry left; 9 is not less, and index 2 is returned.
uint32_t LowerBoundLabelEntry(uint32_t begin, uint32_t end, int32_t key, bool (*less)(uint32_t, int32_t)) {
  uint32_t first = begin;
  uint32_t count = (end - begin) / kLabelEntrySize;
  while (count > 0) {
    const uint32_t half = count / 2;
    const uint32_t mid = first + kLabelEntrySize * half;
    if (less(mid, key)) {
      first = mid + kLabelEntrySize;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

// Works on the object given, without following nested movies. Returns -1 for an empty table or a
// missing label; if a label occurs twice, the first entry wins.
int32_t LookupLabelFrame(uint32_t object, int32_t label) {
  const auto o = ObjectAt(object);
  const uint32_t end = o->labels.end;
  if (end <= uint32_t(o->labels.begin)) return -1;
  const uint32_t found = LowerBoundLabelEntry(o->labels.begin, end, label, &LabelKeyLess);
  // The lower bound may be the next larger label, so the match has to be confirmed, and end must
  // be ruled out before it is read.
  if (found == end || GuestRef<LabelEntry>(found)->label != label) return -1;
  return GuestRef<LabelEntry>(found)->frame;
}

// The name is resolved with the effective object's player, because symbol numbers and label table
// have to come from the same movie. An unknown name and a label without a frame both give -1.
int32_t FindFrameByLabel(uint32_t object, uint32_t name) {
  const uint32_t effective = Effective(object);
  const int32_t label = FindMovieSymbol(ObjectAt(effective)->player, kLabelNames, name);
  if (label == -1) return -1;
  return LookupLabelFrame(effective, label);
}

int32_t GetDisplayObjectSlot(uint32_t object, int32_t n) {
  if (n < 0 || n >= int32_t(kEventSlotCount)) return -1;
  return ObjectAt(object)->eventSlots[n];
}

// An index out of range is ignored without notice; storing -1 empties a slot for
// RunObjectEventAction.
void SetDisplayObjectSlot(uint32_t object, int32_t n, int32_t value) {
  if (n < 0 || n >= int32_t(kEventSlotCount)) return;
  ObjectAt(object)->eventSlots[n] = value;
}

void RegisterDisplayObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructDisplayObjectAddress, &rex::GuestAdapter<&ConstructDisplayObject>);
  builder.Add(kDeleteDisplayObjectAddress, &rex::GuestAdapter<&DeleteDisplayObject>);
  builder.Add(kNotifyDisplayObjectOwnerAddress, &rex::GuestAdapter<&NotifyDisplayObjectOwner>);
  builder.Add(kResetMoviePlayerStateAddress, &rex::GuestAdapter<&ResetMoviePlayerState>);
  builder.Add(kRunObjectEventActionAddress, &rex::GuestAdapter<&RunObjectEventAction>);
  builder.Add(kSetDisplayObjectSlotAddress, &rex::GuestAdapter<&SetDisplayObjectSlot>);
  builder.Add(kGetDisplayObjectSlotAddress, &rex::GuestAdapter<&GetDisplayObjectSlot>);
  builder.Add(kGetExecutedFrameAddress, &rex::GuestAdapter<&GetExecutedFrame>);
  builder.Add(kGetFrameCountAddress, &rex::GuestAdapter<&GetFrameCount>);
  builder.Add(kFindFrameByLabelAddress, &rex::GuestAdapter<&FindFrameByLabel>);
}

}  // namespace game

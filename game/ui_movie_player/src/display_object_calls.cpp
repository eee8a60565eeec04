#include "game/ui_movie_player/display_object.h"

#include <cmath>

#include "game/support/stack_frame.h"
#include "game/ui_movie_player/affine_2d.h"
#include "game/ui_movie_player/focus_groups.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kLoadNestedMovieSlot = 10;
constexpr uint32_t kReleaseNestedMovieSlot = 11;
constexpr uint32_t kLoadResourceSlot = 12;
constexpr uint32_t kReleaseResourceSlot = 13;
constexpr uint32_t kElementTakeResourceSlot = 5;

uint32_t DrawerOf(uint32_t display_object) {
  const uint32_t player = DisplayObjectAt(display_object)->player;
  return player != 0 ? uint32_t(PlayerAt(player)->drawer) : 0;
}
template <typename... Args> uint32_t DrawerCall(uint32_t drawer, uint32_t slot, Args... args) {
  return CallGuest<uint32_t>(VirtualRoutine(drawer, slot), drawer, args...);
}

}  // namespace

void RemoveDisplayObject(uint32_t display_object, uint32_t flag) {
  auto d = DisplayObjectAt(display_object);
  // While an event travels down the tree, removals wait for the mark: the
  // walk goes on to the object's siblings.
  if ((flag & 0xFF) != 0 || DisplayObjectEventRunning()) {
    d->pendingRemoval = 1;
    return;
  }
  const uint32_t table = d->context;
  if (table != 0) CallGuest(VirtualRoutine(table, 6), table, display_object);
}

uint32_t DuplicateDisplayObject(uint32_t source, uint32_t parent) {
  auto s = DisplayObjectAt(source);
  const uint32_t table = s->context;
  if (table == 0) return 0;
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
  CallGuest(VirtualRoutine(element, kElementTakeResourceSlot), element, uint32_t(PlayerAt(d->player)->scriptContext),
            handle);
}

void LocalToWorldPoint(uint32_t display_object, uint32_t x, uint32_t y) {
  const auto& m = DisplayObjectAt(display_object)->world.matrix.m;
  const float px = Load<float>(x), py = Load<float>(y);
  Store<float>(x, float(m[12]) + std::fmaf(m[4], py, float(m[0]) * px));
  Store<float>(y, float(m[13]) + std::fmaf(m[5], py, float(m[1]) * px));
}

void WorldToLocalPoint(uint32_t display_object, uint32_t x, uint32_t y) {
  GuestStackFrame frame;
  const uint32_t inverse = frame.Allocate(sizeof(AffineMatrix2D));
  InvertAffine2D(inverse, display_object + offsetof(DisplayObject, world));
  const auto& m = GuestRef<AffineMatrix2D>(inverse)->m;
  const float px = Load<float>(x), py = Load<float>(y);
  Store<float>(x, float(m[12]) + std::fmaf(m[0], px, float(m[4]) * py));
  Store<float>(y, float(m[13]) + std::fmaf(m[5], py, float(m[1]) * px));
}

void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kLocalToWorldPointAddress, &rex::GuestAdapter<&LocalToWorldPoint>);
  builder.Add(kWorldToLocalPointAddress, &rex::GuestAdapter<&WorldToLocalPoint>);
  builder.Add(kRemoveDisplayObjectAddress, &rex::GuestAdapter<&RemoveDisplayObject>);
  builder.Add(kDuplicateDisplayObjectAddress, &rex::GuestAdapter<&DuplicateDisplayObject>);
  builder.Add(kLoadNestedMovieAddress, &rex::GuestAdapter<&LoadNestedMovie>);
  builder.Add(kAttachDrawerResourceAddress, &rex::GuestAdapter<&AttachDrawerResource>);
}

}  // namespace game

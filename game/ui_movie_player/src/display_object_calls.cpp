#include "game/ui_movie_player/display_object.h"

#include <cmath>

#include "game/support/stand_in.h"
#include "game/ui_movie_player/focus_groups.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

StandInOnce load_stand_in;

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

void LoadNestedMovie(uint32_t, uint32_t) { load_stand_in.Log("movie player", "movie loads keep nothing"); }
void AttachDrawerResource(uint32_t, uint32_t) { load_stand_in.Log("movie player", "movie loads keep nothing"); }

namespace movie {

void TransformPointByMatrix(uint32_t display_object, uint32_t x, uint32_t y) {
  const auto& m = DisplayObjectAt(display_object)->world.matrix.m;
  const float px = Load<float>(x), py = Load<float>(y);
  Store<float>(x, float(m[0]) * px + float(m[4]) * py + float(m[12]));
  Store<float>(y, float(m[1]) * px + float(m[5]) * py + float(m[13]));
}

void TransformPointByInverseMatrix(uint32_t display_object, uint32_t x, uint32_t y) {
  const auto& m = DisplayObjectAt(display_object)->world.matrix.m;
  const float a = m[0], b = m[1], c = m[4], d = m[5];
  const float det = a * d - b * c;
  if (det == 0.0f || !std::isfinite(det)) return;
  const float px = Load<float>(x) - float(m[12]), py = Load<float>(y) - float(m[13]);
  Store<float>(x, (d * px - c * py) / det);
  Store<float>(y, (a * py - b * px) / det);
}

}  // namespace movie

void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kTransformPointByMatrixAddress, &rex::GuestAdapter<&movie::TransformPointByMatrix>);
  builder.Add(kTransformPointByInverseMatrixAddress, &rex::GuestAdapter<&movie::TransformPointByInverseMatrix>);
  builder.Add(kRemoveDisplayObjectAddress, &rex::GuestAdapter<&RemoveDisplayObject>);
  builder.Add(kDuplicateDisplayObjectAddress, &rex::GuestAdapter<&DuplicateDisplayObject>);
  builder.Add(kLoadNestedMovieAddress, &rex::GuestAdapter<&LoadNestedMovie>);
  builder.Add(kAttachDrawerResourceAddress, &rex::GuestAdapter<&AttachDrawerResource>);
}

}  // namespace game

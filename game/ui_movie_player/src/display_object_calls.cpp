#include "game/ui_movie_player/display_object.h"

#include "game/support/stand_in.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

StandInOnce event_stand_in, load_stand_in;

void CallScriptObjectSlot(uint32_t display_object, uint32_t slot, uint32_t argument) {
  const uint32_t script = DisplayObjectAt(display_object)->attachedElement;
  if (script != 0) CallGuest(VirtualRoutine(script, slot), script, argument);
}

}  // namespace

void RemoveDisplayObject(uint32_t display_object, uint32_t flag) {
  auto d = DisplayObjectAt(display_object);
  if ((flag & 0xFF) != 0) {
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

void DispatchDisplayObjectEvent(uint32_t display_object, uint32_t event) {
  event_stand_in.Log("movie player", "display-object events reach the script object only (no display list)");
  CallScriptObjectSlot(display_object, 3, event);
}

void LoadNestedMovie(uint32_t, uint32_t) { load_stand_in.Log("movie player", "movie loads keep nothing"); }
void AttachDrawerResource(uint32_t, uint32_t) { load_stand_in.Log("movie player", "movie loads keep nothing"); }

void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kRemoveDisplayObjectAddress, &rex::GuestAdapter<&RemoveDisplayObject>);
  builder.Add(kDuplicateDisplayObjectAddress, &rex::GuestAdapter<&DuplicateDisplayObject>);
  builder.Add(kDispatchDisplayObjectEventAddress, &rex::GuestAdapter<&DispatchDisplayObjectEvent>);
  builder.Add(kLoadNestedMovieAddress, &rex::GuestAdapter<&LoadNestedMovie>);
  builder.Add(kAttachDrawerResourceAddress, &rex::GuestAdapter<&AttachDrawerResource>);
}

}  // namespace game

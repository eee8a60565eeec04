#include "game/ui_runtime/movie_host.h"

#include "rex/ppc/guest_call.h"

namespace game {

uint32_t ConstructDisplayRecordSet(uint32_t object) {
  auto host = GuestRef<MovieHost>(object);
  host->classTable = kMovieHostClass;
  host->displayRecords.first = 0;
  host->displayRecords.last = 0;
  host->displayRecords.end = 0;
  host->symbolRecords.first = 0;
  host->symbolRecords.last = 0;
  host->symbolRecords.end = 0;
  InitPoolList(object + offsetof(MovieHost, watchers));
  return object;
}

void RegisterMovieHostRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructDisplayRecordSetAddress, &rex::GuestAdapter<&ConstructDisplayRecordSet>);
}

}  // namespace game

#include "game/render_queue/primitive_writers.h"

#include "game/support/stand_in.h"

namespace game {

void QueueQuads(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log("render queue", "QueueQuads: no packet written");
}

uint32_t QueueQuadsAddress() { return rex::HostRoutineAddress<&QueueQuads>(); }

void RegisterPrimitiveWriterRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(QueueQuadsAddress(), &rex::GuestAdapter<&QueueQuads>);
}

}  // namespace game

/*
 * Forwards shading table set-up and shutdown, and reaches objects through holder words, treating
 * an empty holder as nothing to do.
 */
#include "game/render_handlers/render_objects.h"

#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/draw_slots.h"
#include "game/support/guest.h"

namespace game {

void InitShadingTables() { InitDrawSlotTable(); }

void ShutdownShadingTables() { ReleaseShadingTables(); }

// Follows holder, object, then the table at object + 4, and returns the table's first word, or 0
// if either link is zero.
uint32_t LoadIndirectWord(uint32_t holder) {
  const uint32_t object = Load<uint32_t>(holder);
  const uint32_t table = object != 0 ? Load<uint32_t>(object + 4) : 0;
  return table != 0 ? Load<uint32_t>(table) : 0;
}

void DrawObjectPartAt(uint32_t holder, uint32_t part) {
  if (const uint32_t object = Load<uint32_t>(holder); object != 0) DrawObjectPart(object, part);
}

}  // namespace game

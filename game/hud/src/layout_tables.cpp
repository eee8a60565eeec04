#include "game/hud/layout_tables.h"

#include "game/screen_elements/screen_layout.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_tables_note;

}  // namespace

int32_t BuildLayoutTables(uint32_t context, uint32_t key, int32_t mode, uint32_t layout) {
  g_tables_note.Log("HUD layout tables", "needle and gauge-map tables are not read; needles and gauge maps stay empty");
  Store<uint32_t>(context, key);
  Store<int32_t>(context + 4, mode);
  Store<uint32_t>(context + 8, layout);
  ReadLayoutKindRow(context);
  ReadLayoutColourSets(context);
  ReadLayoutRects(context);
  if (Layout(layout)->kind == 1) ReadLayoutBarSteps(context);
  return 0;
}

}  // namespace game

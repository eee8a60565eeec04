/*
 * Fills a map widget's scale divisors, origin and rotation from the first course table row whose
 * key is the code's two characters.
 */
#include "game/hud/map_params.h"

#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/layout_table_rows.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/stack_frame.h"

namespace game {

// The block receives widget and code as its two words; the widget is read back from it below.
int32_t LoadMapParams(uint32_t block, uint32_t code, uint32_t widget) {
  Store<uint32_t>(block, widget);
  Store<uint32_t>(block + 4, code);
  GuestStackFrame frame;
  // The key: the code's two characters and a 0 byte.
  const uint32_t key = frame.Allocate(4);
  Store<uint8_t>(key, Load<uint8_t>(code));
  // Read whatever the first byte was, so the code needs two readable bytes.
  Store<uint8_t>(key + 1, Load<uint8_t>(code + 1));
  Store<uint8_t>(key + 2, 0);
  const LayoutTableRows rows(frame, key, GuestRef<HudLayoutSource>(kHudLayoutSource)->courseMapTable,
                             kCourseMapRowBytes, "course map");
  const uint32_t row = rows.Next(0);
  // The widget keeps its values.
  if (row == 0) return 0;
  auto m = GuestRef<MapWidget>(Load<uint32_t>(block));
  m->scaleDivisor1 = Load<float>(row + 4) / Load<float>(row + 12);
  m->scaleDivisor2 = Load<float>(row + 8) / Load<float>(row + 16);
  m->mapOrigin1 = Load<float>(row + 20);
  m->mapOrigin2 = Load<float>(row + 24);
  m->mapRotation = Load<float>(row + 28);
  return 0;
}

}  // namespace game

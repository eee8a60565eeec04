#include "game/draw2d/font_system.h"

#include "game/support/stand_in.h"

namespace game {

uint32_t GetFontSystem() { return kFontSystem; }

int32_t LayoutTextById(uint32_t, int32_t, int32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log("text layout", "no font is loaded: texts are not laid out");
  return 0;
}

int32_t DrawTextByIdScaled(uint32_t, float, float, float, float, float, float, float, float, int32_t, uint32_t,
                           int32_t) {
  static StandInOnce once;
  once.Log("text drawing", "no font is loaded: texts are not drawn");
  return 1;
}

uint32_t DrawTextByIdScaledAddress() { return rex::HostRoutineAddress<&DrawTextByIdScaled>(); }

void RegisterDraw2dRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&GetFontSystem>(), &rex::GuestAdapter<&GetFontSystem>);
  builder.Add(rex::HostRoutineAddress<&LayoutTextById>(), &rex::GuestAdapter<&LayoutTextById>);
  builder.Add(DrawTextByIdScaledAddress(), &rex::GuestAdapter<&DrawTextByIdScaled>);
}

}  // namespace game

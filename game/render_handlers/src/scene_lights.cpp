/*
 * Turns a light set and a tint into the five shader constants shared by both stages, the mesh
 * factors, the light slots and the slot flags, and puts draw state back to defaults for a model
 * pass or projector. The per-draw inputs come from the shade record of the current draw context.
 * The default colours are read from the sky constants, so WriteSkyImageData has to run before they
 * are used.
 */
#include "game/render_handlers/scene_lights.h"

#include <cstddef>

#include "console/d3d.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/device_reset.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kSceneLightRegisters = 5;

uint32_t SkyField(std::size_t offset) { return kSkyConstants + uint32_t(offset); }

}  // namespace

void SetSceneLights(uint32_t light_set, uint32_t tint, uint8_t mode) {
  const float zero = Load<float>(ZeroConstant);
  const uint32_t context = Load<uint32_t>(kCurrentDrawContext);
  const uint32_t shade = context != 0 ? uint32_t(GuestRef<DrawContext>(context)->shade) : 0;
  auto set = GuestRef<ImageSlotSet>(light_set);

  GuestStackFrame frame;
  const uint32_t registers = frame.Allocate(16 * kSceneLightRegisters);
  // Registers 1 and 2 and the w components are not written below, so this fill is what makes them
  // zero.
  for (uint32_t i = 0; i < 4 * kSceneLightRegisters; ++i) Store<float>(registers + 4 * i, zero);
  for (uint32_t c = 0; c < 3; ++c) {
    const float k = Load<float>(tint + 4 * c);
    float a0 = zero, v = zero, b0 = zero;
    // Without a context or shade record all three factors stay zero, which uploads zero colours
    // and a zero direction.
    if (shade != 0) {
      auto s = GuestRef<ShadeRecord>(shade);
      a0 = s->slotA[0][c];
      v = s->vectorC[c];
      b0 = s->slotB[0][c];
    }
    Store<float>(registers + 4 * c, float(set->colourA[c]) * (a0 * k));
    Store<float>(registers + 48 + 4 * c, float(set->colourB[c]) * (v * k));
    Store<float>(registers + 64 + 4 * c, b0);
  }
  // Offset 64 is register 4, so light direction 0 is the same vector the shaders get there.
  SetLightDirection(0, registers + 64);
  const uint32_t device = GraphicsGlobals()->Device;
  console::SetVertexShaderConstantF(device, 0, registers, kSceneLightRegisters);
  console::SetPixelShaderConstantF(device, 0, registers, kSceneLightRegisters);
  SetMeshParamFactors(set->valueA, set->valueB);  // SetHemispherePair
  for (uint32_t i = 0; i < kImageSlotSetSlots; ++i) {
    // Slots are addressed inside light_set itself, one LightRecord apart, without a copy here.
    SetLightSlot(i, light_set + uint32_t(offsetof(ImageSlotSet, slots) + sizeof(LightRecord) * i));
  }
  GuestRef<DrawParamBlock>(kDrawParamBlock)->slotFlags = mode;
}

void BeginSceneModelPass() {
  SetPartCulling(1);
  ResetDeviceDrawState();                         // BindShadowSurface
  SetMeshParamScale(Load<float>(UnitConstant));  // SetShadingFactor, as ExecDrawMeshCommand forwards it
  ExecSetGlobalColourCommand(SkyField(offsetof(SkyConstants, defaultSceneColour)));
}

void SetDefaultProjectorState() {
  SetDrawParamWordA(0);                                                 // SetProjectorATexture
  SetMeshFadeColour(SkyField(offsetof(SkyConstants, defaultProjectorColour)));  // SetProjectorATint
}

}  // namespace game

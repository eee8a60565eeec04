/*
 * Applies small fixed groups of render states for colour writes, depth comparison, culling and
 * stencil to the current device. Each preset writes just the states it names and leaves the others
 * as they were, so the result depends on the presets run before it. The only value kept between
 * calls is the saved colour write mask.
 */
#include "game/graphics_device/render_state_presets.h"

#include <initializer_list>
#include <utility>

#include "game/graphics_device/graphics_data.h"
#include "graphics_internal.h"

namespace game {

namespace gi = graphics_internal;

namespace {

constexpr uint32_t kCompareLess = 1, kCompareGreaterEqual = 6, kCompareAlways = 7;
constexpr uint32_t kStencilKeep = 0, kStencilZero = 1, kStencilDecrementClamp = 4;
constexpr uint32_t kWriteNone = 0, kWriteRgb = 7, kWriteAll = 15;

// Sets {state, value} pairs in order.
void SetStates(std::initializer_list<std::pair<uint32_t, uint32_t>> states) {
  // The device is looked up once, so a whole group of states goes to the same one.
  const uint32_t device = gi::CurrentDevice();
  for (const auto& [state, value] : states) gi::SetDeviceRenderState(device, state, value);
}

void SetColourWriteMask(uint32_t mask) { SetStates({{gi::kColourWriteMaskState, mask}}); }

}  // namespace

// Modes 1 and 2 remember their mask and mode -1 sets it again, while mode 0 leaves the saved word
// alone. Mode 2, then 0, then -1 thus writes 7, 0 and 7.
void SetPassRenderStateA(int32_t mode) {
  switch (mode) {
    case 0:
      SetColourWriteMask(kWriteNone);
      break;
    case 1:
    case 2: {
      const uint32_t mask = mode == 1 ? kWriteAll : kWriteRgb;
      Store<uint32_t>(kSavedColourWriteMask, mask);
      SetColourWriteMask(mask);
      break;
    }
    case -1:
      SetColourWriteMask(Load<uint32_t>(kSavedColourWriteMask));
      break;
    default:
      break;
  }
}

void SetPassRenderStateB() { SetStates({{gi::kDepthFunctionState, kCompareGreaterEqual}}); }

void SetPassRenderStateC(uint32_t flag) {
  // Only the low byte of the flag counts: 0x100 selects no culling, 0x101 counter-clockwise
  // culling.
  SetStates({{gi::kCullModeState, (flag & 0xFF) != 0 ? gi::kCullCounterClockwise : gi::kCullNone}});
}

void SetPassRenderStateD() { SetStates({{gi::kStencilEnableState, 1}, {gi::kStencilPassState, kStencilZero}}); }

void SetPassRenderStateE() { SetStates({{gi::kStencilEnableState, 0}, {gi::kStencilPassState, kStencilKeep}}); }

// Turns colour writes off and lowers the stencil value, stopping at 0, wherever the depth test
// passes. ExecRenderStateCommand29 turns colour writes on and the stencil off again, but leaves
// the comparison at always.
void ExecRenderStateCommand28() {
  SetStates({{gi::kColourWriteMaskState, kWriteNone},
             {gi::kStencilEnableState, 1},
             {gi::kStencilFunctionState, kCompareAlways},
             {gi::kStencilDepthFailState, kStencilKeep},
             {gi::kStencilPassState, kStencilDecrementClamp}});
}

void ExecRenderStateCommand29() {
  SetStates({{gi::kColourWriteMaskState, kWriteAll},
             {gi::kStencilEnableState, 0},
             {gi::kStencilPassState, kStencilKeep}});
}

void ExecRenderStateCommand30() {
  SetStates({{gi::kStencilEnableState, 1}, {gi::kStencilFunctionState, kCompareLess}});
}

void ExecRenderStateCommand31() {
  SetStates({{gi::kStencilFunctionState, kCompareAlways}, {gi::kStencilEnableState, 0}});
}

}  // namespace game

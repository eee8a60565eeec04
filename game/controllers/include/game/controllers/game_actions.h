// The nine game actions: per layout and action a list of selectable inputs
// in the game data, the record's choice of each, the routines that edit and
// apply the choices, and the queries that read an action through its chosen
// input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/controllers/controller_globals.h"
#include "game/support/guest.h"

namespace game {

// Input classes (low four bits of a descriptor's class word).
inline constexpr uint32_t kInputButton = 0;        // primary: RecordButtons mask
inline constexpr uint32_t kInputButtonAxis = 1;    // primary/secondary: masks of the two sides
inline constexpr uint32_t kInputAnalog = 2;        // primary: button index
inline constexpr uint32_t kInputAnalogAxis = 3;    // primary/secondary: indices of the two sides
inline constexpr uint32_t kInputAnalogAxisB = 4;   // as class 3
inline constexpr uint32_t kInputAnalogAxis3 = 5;   // as class 3, plus a third index
inline constexpr uint32_t kNoInputClass = 255;

struct InputDescriptor {
  be<uint32_t> classWord;
  be<uint32_t> primary;
  be<uint32_t> secondary;
  be<uint32_t> tertiary;
};
static_assert(sizeof(InputDescriptor) == 16);

struct ActionBinding {
  be<uint32_t> choiceCount;
  be<uint32_t> descriptors;  // InputDescriptor[choiceCount]
};
static_assert(sizeof(ActionBinding) == 8);

// Two pointers, one per layout, each to nine ActionBindings.
struct ActionBindingTable {
  be<uint32_t> layouts[2];
};

inline constexpr int kButtonMaskCount = 30;

uint32_t GetActionInputClass(uint32_t record, int32_t action);
uint32_t GetActionInputWord(uint32_t record, int32_t action);
uint32_t GetActionPrimaryInput(uint32_t record, int32_t action);
uint32_t GetActionSecondaryInput(uint32_t record, int32_t action);
uint32_t GetActionTertiaryInput(uint32_t record, int32_t action);

uint32_t SetActionButton(uint32_t record, int32_t action, int32_t choice);
void ResetActionButtons(uint32_t record);
void ApplyPendingActionButtons(uint32_t record);
void ResetControllerConfig(uint32_t record, int32_t preset);

uint32_t QueryActionState(uint32_t record, int32_t action);
uint32_t QueryActionPressed(uint32_t record, int32_t action);  // QueryActionStateAlt to the cameras
int32_t QueryActionHeldAxis(uint32_t record, int32_t action);
int32_t QueryActionPressedAxis(uint32_t record, int32_t action);
int32_t QueryActionAnalogStub(uint32_t record);
uint32_t QueryAction2(uint32_t record);
uint32_t QueryAction3(uint32_t record);
uint32_t QueryAction7(uint32_t record);
uint32_t QueryAction8(uint32_t record);
int32_t QueryActionAnalogFull(uint32_t record);

}  // namespace game

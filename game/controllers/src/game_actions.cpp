/*
 * Answers what a controller record's actions are doing and changes which input an action uses. A
 * lookup takes the layout from the record's kind, finds the action's binding in that layout and
 * picks one descriptor by the choice in actionButtons. The descriptor's class then decides whether
 * its input words are button masks or indices of analog values, and the queries hold them against
 * the channel's held, pressed and analog state. New choices collect in pendingButtons; the queries
 * see them once ApplyPendingActionButtons has copied them to the current layout's row.
 */
#include "game/controllers/game_actions.h"

#include <cstring>

#include "game/controllers/controller_record.h"

namespace game {
namespace {

constexpr uint32_t kNoInput = 0xFFFFFFFF;
constexpr uint32_t kAllButtons = 0xFFFFFFFF;

const ControllerRecord& Record(uint32_t record) { return *GuestRef<ControllerRecord>(record); }

bool IsAction(int32_t action) { return action >= 0 && action < kActionCount; }

// The record's action layout (its kind while 0 or 1), or -1 without a controller.
int Layout(const ControllerRecord& r) {
  // As an unsigned byte a kind of -1 reads as 255, so the single comparison below rejects negative
  // kinds too.
  uint8_t kind = uint8_t(r.channel.kind);
  return kind < kActionLayoutCount ? kind : -1;
}

bool SlotHasPad(const ControllerRecord& r) { return PadClaimEntry(r.channel.slot) != kNoPad; }

const ActionBinding& Binding(int layout, int32_t action) {
  uint32_t bindings = GuestRef<ActionBindingTable>(kActionBindingTable)->layouts[layout];
  return GuestRef<ActionBinding>(bindings)[action];
}

// The chosen descriptor of action 0..8 under the record's layout, or null.
const InputDescriptor* Chosen(const ControllerRecord& r, int32_t action) {
  int layout = Layout(r);
  if (layout < 0 || !IsAction(action)) return nullptr;
  const ActionBinding& b = Binding(layout, action);
  // The bound on the choice index is kept in SetActionButton, which refuses a choice at or above
  // the binding's choiceCount.
  return &GuestRef<InputDescriptor>(b.descriptors)[r.actionButtons[layout][action]];
}

// The class word, or the fixed classes of actions 9..17.
uint32_t ClassWord(uint32_t record, int32_t action, uint32_t chosen_mask) {
  const ControllerRecord& r = Record(record);
  if (Layout(r) < 0) return kNoInputClass;
  // Actions 0 to 8 end here; chosen_mask narrows only the descriptor's word, not the fixed classes
  // below.
  if (const InputDescriptor* d = Chosen(r, action)) return d->classWord & chosen_mask;
  if (action >= 9 && action <= 11) return kInputButtonAxis;
  if (action >= 12 && action <= 17) return kInputButton;
  return kNoInputClass;
}

uint32_t InputWord(uint32_t record, int32_t action, be<uint32_t> InputDescriptor::*word) {
  const InputDescriptor* d = Chosen(Record(record), action);
  return d ? uint32_t((*d).*word) : kNoInput;
}

// The RecordButtons mask an input word stands for under a class.
uint32_t MaskOf(uint32_t input_class, uint32_t word) {
  // Below kInputAnalog the word already is a mask; from there on it is an index into the mask
  // table. With no descriptor the word is 0xFFFFFFFF, and both paths then give a mask of all bits,
  // so QueryActionState reports 1 while any held bit is set.
  if (input_class < kInputAnalog) return word;
  if (word >= uint32_t(kButtonMaskCount)) return kAllButtons;
  return Load<uint32_t>(kButtonMaskTable + word * 4);
}

uint32_t PrimaryMask(uint32_t record, int32_t action) {
  return MaskOf(GetActionInputClass(record, action), GetActionPrimaryInput(record, action));
}
uint32_t SecondaryMask(uint32_t record, int32_t action) {
  return MaskOf(GetActionInputClass(record, action), GetActionSecondaryInput(record, action));
}

int32_t MaskAxis(uint32_t word, uint32_t record, int32_t action) {
  // The secondary input is tested first, so it wins with 1 when both directions are down.
  if (word & SecondaryMask(record, action)) return 1;
  if (word & PrimaryMask(record, action)) return -1;
  return 0;
}

// analog[index]; an index outside the 30 values reads as 0.
int32_t ActionAnalog(uint32_t record, uint32_t index) {
  return index < uint32_t(kRecordButtonCount) ? int32_t(Record(record).channel.analog[index]) : 0;
}

int32_t ActionAnalogAxis(uint32_t record, int32_t action) {
  // Same sign as MaskAxis: secondary 200 and primary 50 give 150. A missing input has the index
  // 0xFFFFFFFF and adds 0.
  return ActionAnalog(record, GetActionSecondaryInput(record, action)) - ActionAnalog(record, GetActionPrimaryInput(record, action));
}

uint32_t AnalogAction(uint32_t record, int32_t action) {
  if (GetActionInputClass(record, action) != kInputAnalog) return 0;
  return uint32_t(ActionAnalog(record, GetActionPrimaryInput(record, action)));
}

uint32_t FullAnalogAction(uint32_t record, int32_t action) {
  if (GetActionInputClass(record, action) != kInputAnalog) return QueryActionState(record, action);
  // An analog input counts as held only from 255 up; 254 still gives 0.
  return ActionAnalog(record, GetActionPrimaryInput(record, action)) >= 255 ? 1 : 0;
}

}  // namespace

// The class is the low four bits of the class word, so a word of 0x25 has class 5.
// GetActionInputWord returns the same word with its upper bits kept.
uint32_t GetActionInputClass(uint32_t record, int32_t action) { return ClassWord(record, action, 0xF); }
uint32_t GetActionInputWord(uint32_t record, int32_t action) { return ClassWord(record, action, 0xFFFFFFFF); }
uint32_t GetActionPrimaryInput(uint32_t record, int32_t action) {
  return InputWord(record, action, &InputDescriptor::primary);
}
uint32_t GetActionSecondaryInput(uint32_t record, int32_t action) {
  return InputWord(record, action, &InputDescriptor::secondary);
}
uint32_t GetActionTertiaryInput(uint32_t record, int32_t action) {
  return InputWord(record, action, &InputDescriptor::tertiary);
}

uint32_t SetActionButton(uint32_t record, int32_t action, int32_t choice) {
  ControllerRecord& r = *GuestRef<ControllerRecord>(record);
  int layout = Layout(r);
  // These tests must come before Binding, which indexes its tables with layout and action
  // directly. A negative choice is refused here because the next line compares it as unsigned. The
  // result is 1 for a refusal, which leaves the pending choice as it was, and 0 for a stored
  // choice.
  if (!SlotHasPad(r) || layout < 0 || !IsAction(action) || choice < 0) return 1;
  if (uint32_t(choice) >= Binding(layout, action).choiceCount) return 1;
  r.pendingButtons[action] = uint8_t(choice);
  return 0;
}

void ResetActionButtons(uint32_t record) {
  ControllerRecord& r = *GuestRef<ControllerRecord>(record);
  // Clearing comes before the pad test, so the pending choices become 0 even when the slot has no
  // pad.
  std::memset(r.pendingButtons, 0, sizeof(r.pendingButtons));
  if (!SlotHasPad(r)) return;
  if (r.channel.kind == 0) {
    for (int32_t a = 0; a < kActionCount; ++a) SetActionButton(record, a, 0);
  } else if (r.channel.kind == 1) {
    // The actions not named in this branch keep the 0 from the memset. Action 5 starts at choice 2
    // if its binding has that many choices, else it stays at 0 as well.
    for (int32_t a : {0, 2, 3, 4}) SetActionButton(record, a, 0);
    SetActionButton(record, 5, 2);
  }
}

void ApplyPendingActionButtons(uint32_t record) {
  ControllerRecord& r = *GuestRef<ControllerRecord>(record);
  int layout = Layout(r);
  if (!SlotHasPad(r) || layout < 0) return;
  // One pending row serves both layouts, and only the row of the record's present kind is
  // replaced; the other layout keeps its choices.
  std::memcpy(r.actionButtons[layout], r.pendingButtons, sizeof(r.pendingButtons));
}

void ResetControllerConfig(uint32_t record, int32_t preset) {
  ResetActionButtons(record);
  // Runs after the reset so that an action refusing the preset keeps its default: with preset 3,
  // an action with two choices stays at the value ResetActionButtons gave it.
  for (int32_t a = 0; a < kActionCount; ++a) SetActionButton(record, a, preset);
  ApplyPendingActionButtons(record);
}

uint32_t QueryActionState(uint32_t record, int32_t action) {
  return (Record(record).channel.held & PrimaryMask(record, action)) != 0 ? 1 : 0;
}
uint32_t QueryActionPressed(uint32_t record, int32_t action) {
  return (Record(record).channel.pressed & PrimaryMask(record, action)) != 0 ? 1 : 0;
}
int32_t QueryActionHeldAxis(uint32_t record, int32_t action) {
  return MaskAxis(Record(record).channel.held, record, action);
}
int32_t QueryActionPressedAxis(uint32_t record, int32_t action) {
  return MaskAxis(Record(record).channel.pressed, record, action);
}
int32_t QueryActionAnalogStub(uint32_t record) { return QueryActionHeldAxis(record, 0); }

uint32_t QueryAction2(uint32_t record) { return AnalogAction(record, 2); }
uint32_t QueryAction3(uint32_t record) { return AnalogAction(record, 3); }
uint32_t QueryAction7(uint32_t record) { return FullAnalogAction(record, 7); }
uint32_t QueryAction8(uint32_t record) { return FullAnalogAction(record, 8); }

int32_t QueryActionAnalogFull(uint32_t record) {
  uint32_t steer_class = GetActionInputClass(record, 0);
  if (steer_class == kInputAnalogAxis || steer_class == kInputAnalogAxisB) return ActionAnalogAxis(record, 0);
  if (steer_class == kInputAnalogAxis3) {
    uint32_t difference = uint32_t(ActionAnalogAxis(record, 0)) & 0xFFFF;
    // The packed form holds the third input in the high half and the axis in the low half as
    // 16-bit two's complement: a third value of 5 and a difference of -3 give 0x0005FFFD.
    uint32_t third = uint32_t(ActionAnalog(record, GetActionTertiaryInput(record, 0)));
    return int32_t(third << 16 | difference);
  }
  // Action 1 is consulted only when action 0 has none of the three analog axis classes.
  if (GetActionInputClass(record, 1) == kInputAnalogAxis) return ActionAnalogAxis(record, 1);
  return 0;
}

}  // namespace game

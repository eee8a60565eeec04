/*
 * Connects the controller code to the guest program: it enters routines into the function table
 * and writes the class table, the button masks and the selectable inputs of the actions into guest
 * memory. The inputs form three linked levels, from a pointer per layout to its bindings and from
 * each binding to its run of descriptors. The class table holds the allocated address of
 * DeleteControllerRecord, which leads to the routine only once RegisterControllerRoutines has
 * entered it.
 */
#include "game/controllers/controllers.h"

#include <cassert>
#include <span>
#include <vector>

#include "console/xinput.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/game_actions.h"
#include "rex/ppc/guest_call.h"

namespace game {
namespace {

// Button indices of the analog values.
constexpr uint32_t kLeftTriggerIndex = 8;
constexpr uint32_t kRightTriggerIndex = 9;
constexpr uint32_t kLeftStickLeftIndex = 14;
constexpr uint32_t kLeftStickRightIndex = 15;
constexpr uint32_t kLeftStickUpIndex = 16;
constexpr uint32_t kLeftStickDownIndex = 17;
constexpr uint32_t kRightStickLeftIndex = 18;
constexpr uint32_t kRightStickRightIndex = 19;

// Host-side form of an InputDescriptor, field for field. What the numbers mean depends on the
// class: button masks for classes 0 and 1, analog indices for the others.
struct Choice {
  uint32_t input_class;
  uint32_t primary;
  uint32_t secondary = 0;
  uint32_t tertiary = 0;
};
using Choices = std::vector<Choice>;

namespace rb = record_button;
constexpr Choice Button(uint32_t mask) { return {kInputButton, mask}; }
constexpr Choice ButtonAxisChoice(uint32_t negative, uint32_t positive) { return {kInputButtonAxis, negative, positive}; }
constexpr Choice AnalogChoice(uint32_t index) { return {kInputAnalog, index}; }
// The third index matters to class 5 alone; the other classes leave it 0.
constexpr Choice AnalogAxisChoice(uint32_t cls, uint32_t negative, uint32_t positive, uint32_t third = 0) {
  return {cls, negative, positive, third};
}

// The selectable inputs of the nine actions, choice 0 first: 0 steering,
// 1 second steering source, 2 accelerate, 3 brake, 4 step down/up, 5 view
// toggle, 6 handbrake, 7 and 8 two further buttons.
const Choices kLayout0[kActionCount] = {
    {AnalogAxisChoice(kInputAnalogAxis, kLeftStickLeftIndex, kLeftStickRightIndex), ButtonAxisChoice(rb::kDpadLeft, rb::kDpadRight),
     AnalogAxisChoice(kInputAnalogAxis, kRightStickLeftIndex, kRightStickRightIndex)},
    {ButtonAxisChoice(rb::kDpadLeft, rb::kDpadRight), AnalogAxisChoice(kInputAnalogAxis, kRightStickLeftIndex, kRightStickRightIndex)},
    {AnalogChoice(kRightTriggerIndex), Button(rb::kA), AnalogChoice(kLeftStickUpIndex)},
    {AnalogChoice(kLeftTriggerIndex), Button(rb::kX), AnalogChoice(kLeftStickDownIndex)},
    {ButtonAxisChoice(rb::kLeftShoulder, rb::kRightShoulder), ButtonAxisChoice(rb::kDpadDown, rb::kDpadUp)},
    {Button(rb::kY), Button(rb::kB), Button(rb::kRightThumb)},
    {Button(rb::kB), Button(rb::kA), Button(rb::kX)},
    {Button(rb::kLeftThumb), AnalogChoice(kRightTriggerIndex), Button(rb::kX)},
    {Button(rb::kDpadDown), AnalogChoice(kLeftTriggerIndex), Button(rb::kRightThumb)},
};
// A record stores its choice as a position in these lists, so reordering a list changes what a
// stored number selects: 2 for action 5 is the right thumb button here. The lists are built during
// static initialisation, which must be over before WriteControllerTables runs.
const Choices kLayout1[kActionCount] = {
    {AnalogAxisChoice(kInputAnalogAxisB, kLeftStickLeftIndex, kLeftStickRightIndex),
     AnalogAxisChoice(kInputAnalogAxis3, kLeftStickLeftIndex, kLeftStickRightIndex, kRightTriggerIndex),
     ButtonAxisChoice(rb::kDpadLeft, rb::kDpadRight)},
    {AnalogAxisChoice(kInputAnalogAxis, kLeftTriggerIndex, kRightTriggerIndex), ButtonAxisChoice(rb::kDpadLeft, rb::kDpadRight)},
    {Button(rb::kA), AnalogChoice(kRightTriggerIndex)},
    {Button(rb::kX), AnalogChoice(kLeftTriggerIndex)},
    {ButtonAxisChoice(rb::kLeftShoulder, rb::kRightShoulder), ButtonAxisChoice(rb::kDpadDown, rb::kDpadUp)},
    {Button(rb::kY), Button(rb::kB), Button(rb::kRightThumb)},
    {Button(rb::kB), Button(rb::kA)},
    {Button(rb::kLeftThumb), AnalogChoice(kRightTriggerIndex)},
    {Button(rb::kDpadDown), AnalogChoice(kLeftTriggerIndex)},
};

}  // namespace

void RegisterControllerRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kXInputGetStateAddress, &rex::GuestAdapter<&console::XInputGetState>);
  builder.Add(kIsCancelPressedAddress, &rex::GuestAdapter<&IsCancelPressed>);
  builder.Add(kGetActionInputClassAddress, &rex::GuestAdapter<&GetActionInputClass>);
  builder.Add(kGetActionInputWordAddress, &rex::GuestAdapter<&GetActionInputWord>);
  builder.Add(kQueryActionStateAddress, &rex::GuestAdapter<&QueryActionState>);
  builder.Add(kQueryActionPressedAxisAddress, &rex::GuestAdapter<&QueryActionPressedAxis>);
  builder.Add(kQueryActionAnalogFullAddress, &rex::GuestAdapter<&QueryActionAnalogFull>);
  builder.Add(kQueryAction2Address, &rex::GuestAdapter<&QueryAction2>);
  builder.Add(kQueryActionAnalogStubAddress, &rex::GuestAdapter<&QueryActionAnalogStub>);
  // The other addresses are given constants; this one is allocated at run time, and the same call
  // supplies it to the class table.
  builder.Add(DeleteControllerRecordAddress(), &rex::GuestAdapter<&DeleteControllerRecord>);
}

void WriteControllerClassTable() { Store<uint32_t>(kControllerRecordClassTable, DeleteControllerRecordAddress()); }

void WriteControllerTables() {
  // Indices the update never sets have no button.
  for (int i = 0; i < kButtonMaskCount; ++i) {
    Store<uint32_t>(kButtonMaskTable + 4 * i, i < kUpdatedButtonCount ? kRecordButtonOfIndex[i] : 0);
  }

  // Both cursors run on across the layouts. Layout 0 has 9 bindings and 25 descriptors, so layout
  // 1 starts 72 bytes into the bindings and 400 bytes into the descriptors.
  uint32_t binding = kActionBindings;
  uint32_t descriptor = kInputDescriptors;
  GuestRef<ActionBindingTable> table(kActionBindingTable);
  for (int layout = 0; layout < kActionLayoutCount; ++layout) {
    table->layouts[layout] = binding;
    for (const Choices& choices : layout == 0 ? std::span(kLayout0) : std::span(kLayout1)) {
      GuestRef<ActionBinding> b(binding);
      b->choiceCount = uint32_t(choices.size());
      // Taken before the inner loop moves the cursor, so that it names the binding's first choice.
      b->descriptors = descriptor;
      for (const Choice& c : choices) {
        GuestRef<InputDescriptor> d(descriptor);
        d->classWord = c.input_class;
        d->primary = c.primary;
        d->secondary = c.secondary;
        d->tertiary = c.tertiary;
        descriptor += sizeof(InputDescriptor);
      }
      binding += sizeof(ActionBinding);
    }
  }
  // The cursor is now one past the last descriptor, so being equal to the end still fits; the 45
  // choices of 16 bytes take 720 bytes from kInputDescriptors.
  assert(descriptor <= kControllerImageDataEnd);
}

}  // namespace game

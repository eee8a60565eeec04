/*
 * Turns script values into text. The three ToText functions construct a pool string at the result
 * address, the numeric ones through a printf format kept in guest memory. TopOperandText copies
 * the text of a context's top operand into a buffer that outlives the call, and
 * ResolveIndexArgument turns a value into a zero-based index, looking strings up as frame labels.
 * WriteValueTexts must have run before the texts and the number format it writes are used.
 */
#include "game/ui_runtime/value_text.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

#include "console/format.h"
#include "game/support/data_area.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_value.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Formats one value with an image format text into at most 31 characters
// and constructs the result from them.
uint32_t FormatInto(uint32_t result, uint32_t format, console::PrintfArg arg) {
  const std::array<console::PrintfArg, 1> args{arg};
  std::string text = console::FormatPrintf(rex::ReadGuestString(format, 64), args);
  // The text is cut before the copy, which keeps it and its terminator within the stack buffer
  // allocated below.
  text.resize(std::min<std::size_t>(text.size(), kNumberTextLimit));
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kNumberTextLimit + 1);
  rex::WriteGuestString(buffer, text);
  // The string has to be built here, while the stack frame still holds the buffer.
  return PoolStringAssignCStr(result, buffer);
}

// One text buffer per script context: the top operand's text stays there
// until the context's next call. Contexts take the buffers in turn.
constexpr uint32_t kBufferBytes = kOperandTextLimit + 1;
// As many whole buffers as fit in the data block; a remainder stays unused.
constexpr uint32_t kBufferCount = kOwnDataBlockSize / kBufferBytes;
struct OperandTextBuffers {
  std::mutex lock;
  std::unordered_map<uint32_t, uint32_t> by_context;
  uint32_t next = 0;
};
// The table is created on first use and then shared by every caller, with its lock guarding the
// map and the counter.
OperandTextBuffers& Buffers() {
  static OperandTextBuffers buffers;
  return buffers;
}
// A known context keeps its buffer. A new one takes the next in turn, even if it is in use: with
// room for four, the fifth context gets the first one's buffer, and the first context is given
// another at its next call.
uint32_t BufferOf(uint32_t context) {
  OperandTextBuffers& b = Buffers();
  std::lock_guard lock(b.lock);
  if (auto found = b.by_context.find(context); found != b.by_context.end()) return found->second;
  const uint32_t buffer = kUiRuntimeDataBlock + kBufferBytes * (b.next % kBufferCount);
  ++b.next;
  // The buffer's earlier owner gives it up.
  std::erase_if(b.by_context, [buffer](const auto& entry) { return entry.second == buffer; });
  b.by_context[context] = buffer;
  return buffer;
}

}  // namespace

uint32_t IntegerToText(uint32_t result, uint32_t self) {
  return FormatInto(result, kIntegerFormatText, int32_t(GuestRef<IntegerCell>(self)->value));
}

uint32_t BooleanToText(uint32_t result, uint32_t self) {
  // Any nonzero byte reads as true.
  return PoolStringAssignCStr(result, GuestRef<BooleanCell>(self)->value != 0 ? kTrueText : kFalseText);
}

uint32_t NumberToText(uint32_t result, uint32_t self) {
  // Seven significant digits hide the float's rounding error: 0.1 prints as 0.1, while 16777216
  // prints as 1.677722e+07.
  return FormatInto(result, kNumberFormatText, double(float(GuestRef<NumberCell>(self)->value)));
}

uint32_t ContextTextBuffer(uint32_t context) { return BufferOf(context); }

// Reads the operand without popping it. An empty stack gives the address of an empty text and
// takes no buffer.
uint32_t TopOperandText(uint32_t context) {
  auto stack = ContextAt(context)->operandStack;
  const uint32_t head = stack.head;
  if (stack.count == 0 || head == 0) return kEmptyImageText;
  // The list is circular, so the element before the head is the last one pushed.
  const uint32_t top = ListLinksAt(head)->prev;
  if (top == head) {
    ContainerTrap();  // a count without an element
    return kEmptyImageText;
  }
  const uint32_t value = SharedRefAt(top + offsetof(SharedRefNode, value))->object;
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  // The string lies in raw stack memory, so it is set up before the value writes to it, and tidied
  // once its characters have been copied.
  PoolStringTidy(text, 0, 0);
  CallGuest(ValueRoutine(value, ValueSlot::ToScriptString), text, value);
  const uint32_t buffer = BufferOf(context);
  // Longer text is cut, leaving one byte of the buffer for the terminator.
  const uint32_t length = std::min<uint32_t>(GuestRef<PoolString>(text)->length, kOperandTextLimit);
  console::memcpy_s(buffer, kBufferBytes, StringData(text), length);
  Store<uint8_t>(buffer + length, 0);
  PoolStringTidy(text, 1, 0);
  return buffer;
}

int32_t ResolveIndexArgument(uint32_t, uint32_t display_object, uint32_t value_ref) {
  const uint32_t value = SharedRefAt(value_ref)->object;
  const int32_t kind = CallGuest<int32_t>(ValueRoutine(value, ValueSlot::GetKind), value);
  if (kind != int32_t(ValueKind::String)) {
    // Numbers count from 1 in scripts and from 0 in the result, so 1 gives 0 and 0 gives -1. No
    // display object is needed on this path.
    return CallGuest<int32_t>(ValueRoutine(value, ValueSlot::ToInteger), value) - 1;
  }
  // A label can't be looked up without a display object, so the answer is -1.
  if (display_object == 0) return -1;
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  PoolStringTidy(text, 0, 0);
  CallGuest(ValueRoutine(value, ValueSlot::ToScriptString), text, value);
  const int32_t result = CallGuest<int32_t>(kFindFrameByLabelAddress, display_object, StringData(text));
  // The label's characters must last through the lookup, so the string is tidied after it.
  PoolStringTidy(text, 1, 0);
  return result;
}

void WriteValueTexts() {
  rex::WriteGuestString(kFalseText, "false");
  rex::WriteGuestString(kTrueText, "true");
  rex::WriteGuestString(kNumberFormatText, "%.7g");
}

// The functions registered here take the result address before the value, the same order in which
// TopOperandText calls ToScriptString.
void RegisterValueTextRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kIntegerToTextAddress, &rex::GuestAdapter<&IntegerToText>);
  builder.Add(kBooleanToTextAddress, &rex::GuestAdapter<&BooleanToText>);
  builder.Add(kNumberToTextAddress, &rex::GuestAdapter<&NumberToText>);
  builder.Add(kTopOperandTextAddress, &rex::GuestAdapter<&TopOperandText>);
  builder.Add(kResolveIndexArgumentAddress, &rex::GuestAdapter<&ResolveIndexArgument>);
}

}  // namespace game

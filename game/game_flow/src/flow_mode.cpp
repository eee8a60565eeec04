#include "game/game_flow/flow_mode.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Room for each global mode object: the record, its handler table and the
// mode's own fields.
constexpr uint32_t kFlowModeObjectRoom = 1024;

FlowModeObject& ModeAt(uint32_t mode) { return *GuestRef<FlowModeObject>(mode); }

template <typename... Args> void Refuse(uint32_t mode, fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) {
    log->warn("[flow] mode object {:#010x}: {}", mode, fmt::format(what, std::forward<Args>(args)...));
  }
}

uint32_t HandlerAddress(uint32_t mode, uint32_t n) { return mode + kFlowHandlerTableOffset + 4 * n; }

// The start and end offsets of a phase's section.
void SectionOf(uint32_t mode, uint32_t phase, uint32_t& start, uint32_t& end) {
  const uint32_t entry = ModeAt(mode).entryTable + 4 * phase;
  start = Load<uint16_t>(entry);
  end = Load<uint16_t>(entry + 2);
}

// Where the mode's script ends: the largest section end of its entries. A
// run of commands may go on past its own section, never past this.
uint32_t ScriptExtent(uint32_t mode, uint32_t entries) {
  uint32_t extent = 0;
  for (uint32_t p = 0; p < entries; ++p) {
    uint32_t start = 0, end = 0;
    SectionOf(mode, p, start, end);
    extent = std::max(extent, end);
  }
  return extent;
}

void Push(uint32_t mode, int32_t value) {
  FlowModeObject& m = ModeAt(mode);
  const uint32_t count = m.stackCount;
  if (count >= kFlowPhaseStackWords) {
    Refuse(mode, "a push onto the full phase stack ({} words) is refused", kFlowPhaseStackWords);
    return;
  }
  m.stack[count] = value;
  m.stackCount = count + 1;
}

// Pops the top word into `value`; false (logged) on an empty stack.
bool Pop(uint32_t mode, int32_t& value, std::string_view what) {
  FlowModeObject& m = ModeAt(mode);
  const uint32_t count = m.stackCount;
  if (count == 0 || count > kFlowPhaseStackWords) {
    Refuse(mode, "{} of the empty phase stack is refused", what);
    return false;
  }
  m.stackCount = count - 1;
  value = m.stack[count - 1];
  return true;
}

// Drains the ring. With `fixed_phase` every event is interpreted in that
// phase, otherwise in the phase current when the event is taken.
void Drain(uint32_t mode, const int32_t* fixed_phase) {
  static OnceFlag bounded;
  FlowModeObject& m = ModeAt(mode);
  for (uint32_t taken = 0; m.readIndex != m.writeIndex; ++taken) {
    if (taken == kFlowEventsPerDrain) {
      if (bounded.First()) {
        Refuse(mode, "{} events in one drain: its script keeps posting them; the rest wait for the next step",
               kFlowEventsPerDrain);
      }
      return;
    }
    const uint32_t read = m.readIndex & (kFlowEventRingSlots - 1);
    const int32_t event = m.ring[read];
    m.readIndex = (read + 1) & (kFlowEventRingSlots - 1);
    if (event < 0) return;
    RunFlowScript(mode, fixed_phase != nullptr ? *fixed_phase : int32_t(m.phase), event);
  }
}

constexpr ClassSlot kBaseSlots[kFlowModeSlotCount] = {
    MakeClassSlot<&EnterFlowMode>(), MakeClassSlot<&UpdateFlowMode>(), MakeClassSlot<&ExitFlowMode>(),
    MakeClassSlot<&RunFlowCommand>(), MakeClassSlot<&DispatchFlowPhaseHandler>()};

}  // namespace

uint32_t FlowModeObjectAddress(int32_t mode) {
  static const uint32_t block = rex::memory::AllocateGuestData(kFlowModeObjectRoom * kFlowModeCount);
  return mode >= 0 && mode < kFlowModeCount ? block + kFlowModeObjectRoom * uint32_t(mode) : 0;
}

FlowModeLimits FlowModeTableLimits(uint32_t mode) {
  for (int32_t n = 0; n < kFlowModeCount; ++n) {
    if (FlowModeObjectAddress(n) == mode) return kFlowModeLimits[n];
  }
  return {};
}

void PostFlowEvent(uint32_t mode, int32_t event) {
  FlowModeObject& m = ModeAt(mode);
  const uint32_t write = m.writeIndex & (kFlowEventRingSlots - 1);
  const uint32_t next = (write + 1) & (kFlowEventRingSlots - 1);
  // A 16th event would make the ring look empty and lose the other 15.
  if (next == (m.readIndex & (kFlowEventRingSlots - 1))) {
    Refuse(mode, "event {} is refused: {} events are waiting", event, kFlowEventRingSlots - 1);
    return;
  }
  m.ring[write] = event;
  m.writeIndex = next;
}

void PostFlowEventBack(uint32_t mode) { PostFlowEvent(mode, kFlowEventBack); }

uint32_t SetFlowPhase(uint32_t mode, int32_t phase) {
  const FlowModeLimits limits = FlowModeTableLimits(mode);
  if (uint32_t(phase) >= limits.entries) {
    Refuse(mode, "phase {} is refused: the mode has {} phases", phase, limits.entries);
    return 0;
  }
  const uint32_t result = CallGuest<uint32_t>(VirtualRoutine(mode, kFlowModeDispatchSlot), mode, phase);
  FlowModeObject& m = ModeAt(mode);
  m.phase = phase;
  m.phaseChanged = 1;
  m.framesInPhase = 0;
  return result;
}

uint32_t DispatchFlowPhaseHandler(uint32_t mode, int32_t phase) {
  const FlowModeLimits limits = FlowModeTableLimits(mode);
  if (uint32_t(phase) >= limits.handlers) {
    Refuse(mode, "handler {} is refused: the mode has {} handlers", phase, limits.handlers);
    return 0;
  }
  const uint32_t handler = Load<uint32_t>(HandlerAddress(mode, uint32_t(phase)));
  if (handler == 0) return 0;
  return CallGuest<uint32_t>(handler, mode, phase);
}

uint32_t RunFlowCommand(uint32_t mode, int32_t command) { return DispatchFlowPhaseHandler(mode, command); }

void RunFlowScript(uint32_t mode, int32_t phase, int32_t event) {
  const FlowModeLimits limits = FlowModeTableLimits(mode);
  if (uint32_t(phase) >= limits.entries) {
    Refuse(mode, "event {} in phase {} is refused: the mode has {} script entries", event, phase, limits.entries);
    return;
  }
  uint32_t start = 0, end = 0;
  SectionOf(mode, uint32_t(phase), start, end);
  ModeAt(mode).cursor = start;
  if (start >= end) return;
  const uint32_t extent = ScriptExtent(mode, limits.entries);
  const uint32_t script = ModeAt(mode).script;
  auto byte_at = [script](uint32_t offset) { return Load<uint8_t>(script + offset); };
  auto& cursor = ModeAt(mode).cursor;

  // Label search: the byte at the cursor is taken as a label whatever it
  // is; on a mismatch the scan goes on to the next label byte of the section
  // (operand bytes in the label range included).
  uint32_t at = start;
  for (;;) {
    const int32_t label = int32_t(byte_at(at)) - kFlowLabelFirst;
    cursor = ++at;
    if (label == event) break;
    while (at < end && !(byte_at(at) >= kFlowLabelFirst && byte_at(at) < kFlowOpcodeFirst)) cursor = ++at;
    if (at >= end) return;
  }

  // Command run: the byte after the label is always taken as a command;
  // after it every byte from 0xF0 up is one more, anything else ends the run.
  bool first = true;
  for (;;) {
    if (at >= extent) {
      // After a command the script's end simply ends the run; a label with
      // no byte after it names commands that are not there.
      if (first) {
        Refuse(mode, "the commands of event {} in phase {} run past the script's end ({})", event, phase, extent);
      }
      return;
    }
    const uint8_t op = byte_at(at);
    if (!first && op < kFlowOpcodeFirst) return;
    first = false;
    cursor = ++at;
    const bool takes_operand = op == kFlowOpSetPhase || op == kFlowOpCallPhase || op == kFlowOpPush ||
                               op == kFlowOpCommand;
    uint8_t operand = 0;
    if (takes_operand) {
      if (at >= extent) {
        Refuse(mode, "the operand of command {:#04x} lies past the script's end ({})", op, extent);
        return;
      }
      operand = byte_at(at);
      cursor = ++at;
    }
    switch (op) {
      case kFlowOpSetPhase:
        SetFlowPhase(mode, operand);
        break;
      case kFlowOpCallPhase:
        // On a full stack the return is not remembered (the push is refused,
        // logged, as an eleventh word would overwrite the script cursor) but
        // the call still goes, as the script asks.
        Push(mode, ModeAt(mode).phase);
        SetFlowPhase(mode, operand);
        break;
      case kFlowOpReturn: {
        int32_t value = 0;
        if (Pop(mode, value, "a return")) SetFlowPhase(mode, value);
        break;
      }
      case kFlowOpPush:
        Push(mode, operand);
        break;
      case kFlowOpDrop: {
        int32_t value = 0;
        Pop(mode, value, "a drop");
        break;
      }
      case kFlowOpClear:
        ModeAt(mode).stackCount = 0;
        break;
      case kFlowOpEnd:
        return;
      case kFlowOpCommand:
        CallGuest<uint32_t>(VirtualRoutine(mode, kFlowModeCommandSlot), mode, int32_t(operand));
        break;
      default:
        break;
    }
    // The run goes on from the cursor word, as the commands left it.
    at = cursor;
  }
}

void RunFlowEventStep(uint32_t mode) {
  FlowModeObject& m = ModeAt(mode);
  if (m.phaseChanged != 0) {
    PostFlowEvent(mode, kFlowEventEntered);
    Drain(mode, nullptr);
  }
  m.phaseChanged = 0;
  PostFlowEvent(mode, kFlowEventStep);
  const int32_t phase = m.phase;
  Drain(mode, &phase);
  m.framesInPhase = m.framesInPhase + 1;
}

uint32_t EnterFlowMode(uint32_t mode) {
  FlowModeObject& m = ModeAt(mode);
  m.phase = 0;
  m.phaseChanged = 1;
  m.framesInPhase = 0;
  m.stackCount = 0;
  return 0;
}

uint32_t UpdateFlowMode(uint32_t mode) {
  RunFlowEventStep(mode);
  return 0;
}

uint32_t ExitFlowMode(uint32_t) { return 0; }

void RunActivityLifecycle(uint32_t activity) {
  ActivityObject& a = *GuestRef<ActivityObject>(activity);
  switch (int32_t(a.state)) {
    case kActivityIdle:
      if (a.request == kActivityRequestStart) {
        a.request = 0;
        a.state = kActivityToInit;
      }
      break;
    case kActivityToInit:
      CallGuest(VirtualRoutine(activity, kActivityInitSlot), activity);
      a.state = kActivityToStart;
      break;
    case kActivityToStart:
      CallGuest(VirtualRoutine(activity, kActivityStartSlot), activity);
      a.state = kActivityRunning;
      break;
    case kActivityRunning:
      a.done = CallGuest<int32_t>(VirtualRoutine(activity, kActivityUpdateSlot), activity);
      if (a.request == kActivityRequestStop) {
        a.request = 0;
        a.done = 1;
      }
      if (a.done != 0) a.state = kActivityToFinish;
      break;
    case kActivityToFinish:
      CallGuest(VirtualRoutine(activity, kActivityFinishSlot), activity);
      a.state = kActivityIdle;
      break;
    default:
      break;
  }
}

uint32_t FlowModeBaseClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kFlowModeSlotCount);
  return table;
}

void WriteFlowModeBaseClassTable() { WriteClassTable(FlowModeBaseClassTable(), kBaseSlots); }

void RegisterFlowModeRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kBaseSlots); }

}  // namespace game

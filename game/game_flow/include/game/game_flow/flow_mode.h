// Flow modes: each of the four flow modes (the front end and three race
// flows) is a FlowModeObject, a small interpreter that turns events into
// phase changes. Events posted to a mode wait in its 16-slot ring; the event
// step at the start of every update looks each one up in the current
// phase's section of the mode's flow script, whose commands change the
// phase (running the new phase's handler), remember and recall phases on a
// 10-word stack, or run a handler as a command. Activities (screens and
// other long tasks) step through their lifecycle once per update.
//
// Scripts and entry tables are data of the image: a command that would leave
// the mode's tables, the ring or the stack is refused and logged, and a run
// never reads past the end of the mode's last section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kFlowPhaseStackWords = 10;
inline constexpr uint32_t kFlowEventRingSlots = 16;
// Events one drain of the event step takes at most: a script whose command
// posts its own event again would otherwise keep the drain going for ever;
// what remains waits in the ring for the next step.
inline constexpr uint32_t kFlowEventsPerDrain = 4 * kFlowEventRingSlots;
inline constexpr int32_t kFlowModeCount = 4;

// Event numbers the event step posts, and the one PostFlowEventBack posts.
inline constexpr int32_t kFlowEventEntered = 0;
inline constexpr int32_t kFlowEventStep = 1;
inline constexpr int32_t kFlowEventBack = 2;

// Script bytes.
inline constexpr uint8_t kFlowLabelFirst = 0xC0;   // 0xC0 + event: the label of events 0 to 47
inline constexpr uint8_t kFlowOpcodeFirst = 0xF0;
inline constexpr uint8_t kFlowOpSetPhase = 0xF0;   // phase n
inline constexpr uint8_t kFlowOpCallPhase = 0xF1;  // push the phase, then phase n
inline constexpr uint8_t kFlowOpReturn = 0xF2;     // pop a phase and enter it
inline constexpr uint8_t kFlowOpPush = 0xF3;       // push n
inline constexpr uint8_t kFlowOpDrop = 0xF4;
inline constexpr uint8_t kFlowOpClear = 0xF5;
inline constexpr uint8_t kFlowOpEnd = 0xF6;
inline constexpr uint8_t kFlowOpCommand = 0xF7;    // command n

struct FlowModeObject {
  be<uint32_t> classTable;
  be<uint32_t> stackCount;
  be<int32_t> stack[kFlowPhaseStackWords];
  be<uint32_t> cursor;        // offset of the next script byte read
  be<uint32_t> entryTable;    // per phase: 16-bit start, 16-bit end of its section
  be<uint32_t> script;
  uint8_t phaseChanged;       // set by a phase change or enter, cleared by the event step
  uint8_t unused061[3];
  be<int32_t> phase;
  be<uint32_t> framesInPhase;
  be<int32_t> ring[kFlowEventRingSlots];
  be<uint32_t> readIndex;
  be<uint32_t> writeIndex;
  // The phase-handler table follows (one routine address per phase), then
  // the fields of the individual mode.
};
static_assert(offsetof(FlowModeObject, stack) == 8);
static_assert(offsetof(FlowModeObject, cursor) == 48);
static_assert(offsetof(FlowModeObject, entryTable) == 52);
static_assert(offsetof(FlowModeObject, script) == 56);
static_assert(offsetof(FlowModeObject, phaseChanged) == 60);
static_assert(offsetof(FlowModeObject, phase) == 64);
static_assert(offsetof(FlowModeObject, framesInPhase) == 68);
static_assert(offsetof(FlowModeObject, ring) == 72);
static_assert(offsetof(FlowModeObject, readIndex) == 136);
static_assert(offsetof(FlowModeObject, writeIndex) == 140);
inline constexpr uint32_t kFlowHandlerTableOffset = 144;

// Slots of a flow mode's class table.
enum FlowModeSlot : uint32_t {
  kFlowModeEnterSlot = 0,
  kFlowModeUpdateSlot = 1,
  kFlowModeExitSlot = 2,
  kFlowModeCommandSlot = 3,
  kFlowModeDispatchSlot = 4,
  kFlowModeSlotCount = 5,
};

// The sizes of each mode's tables: phase handlers, and script entries (the
// phases a script can enter; the upper handlers run only as commands).
struct FlowModeLimits {
  uint32_t handlers = 0;
  uint32_t entries = 0;
};
inline constexpr FlowModeLimits kFlowModeLimits[kFlowModeCount] = {{84, 32}, {55, 22}, {55, 22}, {40, 15}};

// The four global mode objects (mode 0 the front end, 1 to 3 the race
// flows) and the limits of a mode object: those of its mode number, none
// for an address that is not one of the four.
uint32_t FlowModeObjectAddress(int32_t mode);
FlowModeLimits FlowModeTableLimits(uint32_t mode);

// Posts an event: ring slot [write index], then the write index moves on.
// A ring already holding 15 events refuses it (logged) and keeps them.
void PostFlowEvent(uint32_t mode, int32_t event);
void PostFlowEventBack(uint32_t mode);

// Runs the handler of `phase` (while the old phase and its frame count are
// still in place), then makes `phase` current with a fresh frame count. A
// phase past the mode's script entries is refused (logged).
uint32_t SetFlowPhase(uint32_t mode, int32_t phase);
// Runs phase-handler table entry `phase` with (mode, phase); a number past
// the handler table runs nothing (logged).
uint32_t DispatchFlowPhaseHandler(uint32_t mode, int32_t phase);
// Runs the commands the script of `phase` holds for `event`.
void RunFlowScript(uint32_t mode, int32_t phase, int32_t event);
// The event step that starts every mode's update.
void RunFlowEventStep(uint32_t mode);

// The operations every mode shares: enter (phase 0, empty stack), update
// (the event step), exit (nothing), command n (handler n without a phase
// change) and slot 4 (DispatchFlowPhaseHandler).
uint32_t EnterFlowMode(uint32_t mode);
uint32_t UpdateFlowMode(uint32_t mode);
uint32_t ExitFlowMode(uint32_t mode);
uint32_t RunFlowCommand(uint32_t mode, int32_t command);

// The head of every screen or task stepped by RunActivityLifecycle.
struct ActivityObject {
  be<uint32_t> classTable;  // slot 1 init, 2 start, 3 update (non-zero: finished), 4 finish
  be<int32_t> state;        // 0 idle, 1 to init, 2 to start, 4 running, 6 to finish
  be<int32_t> request;      // 1 start, 2 stop, 0 none
  be<int32_t> done;         // the update's last result
};
static_assert(sizeof(ActivityObject) == 16);

enum ActivitySlot : uint32_t {
  kActivityInitSlot = 1,
  kActivityStartSlot = 2,
  kActivityUpdateSlot = 3,
  kActivityFinishSlot = 4,
};
inline constexpr int32_t kActivityIdle = 0;
inline constexpr int32_t kActivityToInit = 1;
inline constexpr int32_t kActivityToStart = 2;
inline constexpr int32_t kActivityRunning = 4;
inline constexpr int32_t kActivityToFinish = 6;
inline constexpr int32_t kActivityRequestStart = 1;
inline constexpr int32_t kActivityRequestStop = 2;

// Moves an activity one step through its states.
void RunActivityLifecycle(uint32_t activity);

// The class table of the shared operations (image data of our routines).
uint32_t FlowModeBaseClassTable();
void WriteFlowModeBaseClassTable();
void RegisterFlowModeRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

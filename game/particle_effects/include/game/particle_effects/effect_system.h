// The effect system: the object the render system keeps (group A and the
// worker's thread object), the process-wide words shared by the game, the
// effect worker and the render thread, and the worker thread itself.
//
// The worker runs group B: once per race frame signalled it hands group B's
// finished buffers to the render side, swaps and drains the request buffers
// and prepares group B's next frame. It runs from ResumeEffectWorker (race
// set-up, effect phases) to SuspendEffectWorker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_resources.h"
#include "game/support/guest.h"

namespace game {

struct EffectSystem {
  be<uint32_t> groupA;
  be<uint32_t> workerThread;
};
inline constexpr uint32_t kEffectSystemBytes = sizeof(EffectSystem);

// Words shared by the game, worker and render threads. The frame counter,
// state word, stop flag and busy flag are atomic (SharedWord accessors,
// below); busy and state sequentially consistent, so that "raise busy, read
// state" (render side) and "store 3, poll busy" (worker) cannot both miss.
struct EffectWorkerState {
  be<uint32_t> groupC;        // EffectGroupC: module 9's node table holder and object
  be<uint32_t> frameCounter;  // race frames signalled and not yet taken
  be<uint32_t> requestBufferA;
  be<uint32_t> requestBufferB;
  be<uint32_t> groupB;        // only while the worker runs
  be<uint32_t> stateWord;     // 0 stopped, 1 starting, 2 running, 3 finishing
  uint8_t stopFlag;
  uint8_t busyFlag;           // set by the render side while it draws the modules
  uint8_t pad[2];
};
static_assert(offsetof(EffectWorkerState, stateWord) == 20);
static_assert(offsetof(EffectWorkerState, busyFlag) == 25);
inline constexpr uint32_t kEffectWorkerStopped = 0;
inline constexpr uint32_t kEffectWorkerStarting = 1;
inline constexpr uint32_t kEffectWorkerRunning = 2;
inline constexpr uint32_t kEffectWorkerFinishing = 3;
inline constexpr uint32_t kEffectWorkerHardwareThread = 4;

uint32_t EffectWorkerStateAddress();
inline rex::GuestRef<EffectWorkerState> EffectWorker() { return GuestRef<EffectWorkerState>(EffectWorkerStateAddress()); }

// Atomic access to the shared words.
uint32_t EffectFrameCounter();
uint32_t EffectWorkerStateWord();
bool EffectStopRequested();
// The render side's hand-over: raises busy, then reads the state word; true
// when it reads running (groups A and B may be drawn). LeaveEffectDrawing
// clears busy; call it whatever EnterEffectDrawing returned.
bool EnterEffectDrawing();
void LeaveEffectDrawing();

// Clears both words of the system.
void ResetEffectBuffers(uint32_t system);
// Builds the worker's thread object, both request buffers, group A and
// group C (a second call frees the first set); does not start the worker.
void CreateEffectSystem(uint32_t system);
// Frees what CreateEffectSystem built. A worker still running is stopped
// first (logged).
void DestroyEffectSystem(uint32_t system);
// 1 when it started the worker (the state word was 0 and the thread
// started); 0 otherwise.
uint32_t ResumeEffectWorker(uint32_t system);
// 1 when it stopped a running worker: returns after the worker has freed
// group B, stored state 0 and ended. 0 when the state word was not 2.
uint32_t SuspendEffectWorker(uint32_t system);
// Adds 1 to the frame counter (the first call of every race frame). The
// argument (the render system's effect system) is not used.
void SignalEffectWorker(uint32_t system);
uint32_t EffectWorkerMain();
// One worker step: 0 after the step, 1 when the stop flag ended the wait.
uint32_t EffectWorkerFrame();
void CreateEffectGroupB();
void DestroyEffectGroupB();

// Module 9's node list update on the render thread: effect_node_lists.h.

// The race scene's per-car emitters: car_effect_emitters.h.

// Packets 68 and 69: effect_resources.h.

}  // namespace game

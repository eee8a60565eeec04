/*
 * Manages the command queues: a heap buffer of packets, each a type word, a length word and a
 * payload. A writer gets a payload address from BeginPacketIfFits, fills it and calls
 * EndCommandPacket, which moves write and end past the packet; until then no reader sees it.
 * Functions that take a slot read the queue's address from that word, the others take the queue
 * itself. The view projection goes beside the packets, either straight into the DrawState or
 * parked in the queue until ApplyQueueProjection. Queues created with kQueueSharesNodeRoot share
 * one counted view node root.
 */
#include "game/render_queue/command_queue.h"

#include <atomic>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_queue/primitive_writers.h"
#include "game/render_queue/render_queue_data.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_render.h"
#include "queue_internal.h"

namespace game {

namespace {

using queue_internal::Queue;
uint32_t QueueOf(uint32_t slot) { return Load<uint32_t>(slot); }

constexpr uint32_t RoundUp8(uint32_t value) { return (value + 7) & ~7u; }

// The bytes of old packets stay in the buffer, but with end at data a walk finds none. Clearing
// refusalLogged lets the next fill log a refusal again.
void Rewind(uint32_t queue) {
  auto q = Queue(queue);
  q->write = uint32_t(q->data);
  q->end = uint32_t(q->data);
  q->refusalLogged = 0;
}

// The DrawState of the queue's DrawContext.
uint32_t SlotDrawState(uint32_t slot) {
  return GuestRef<DrawContext>(Queue(QueueOf(slot))->drawContext)->drawState;
}

}  // namespace

// Returns the slot, not the queue; the slot holds 0 when the record could not be allocated.
uint32_t CreateCommandQueue(uint32_t slot, uint32_t capacity, uint32_t draw_context, uint32_t flags, uint32_t tag) {
  const uint32_t queue = console::OperatorNew(sizeof(CommandQueue));
  Store<uint32_t>(slot, queue != 0 ? InitCommandQueue(queue, capacity, draw_context, flags, tag) : 0);
  return slot;
}

uint32_t InitCommandQueue(uint32_t queue, uint32_t capacity, uint32_t draw_context, uint32_t flags, uint32_t tag) {
  auto q = Queue(queue);
  q->tag = tag;
  q->capacity = capacity;
  q->peak = 0;
  // Rounded up because EndCommandPacket steps in multiples of 8: a capacity of 100 gives 104
  // bytes, the same room BeginPacketIfFits counts with.
  const uint32_t buffer = console::OperatorNewArray(RoundUp8(capacity));
  q->data = buffer;
  q->write = buffer;
  q->end = buffer;
  q->drawContext = draw_context;
  q->nodeRoot = 0;
  q->refusalLogged = 0;
  q->projectionHandOver = 0;
  q->projectionPending = 0;
  if ((flags & kQueueSharesNodeRoot) != 0) {
    // The count before this queue: 0 means it is the first holder and creates the root, later
    // holders only take the pointer.
    const int32_t holders = Load<int32_t>(kViewNodeRootHolders);
    Store<int32_t>(kViewNodeRootHolders, holders + 1);
    if (holders == 0) {
      const uint32_t block = console::OperatorNew(kViewNodeRootBytes);
      Store<uint32_t>(kViewNodeRootPointer, block != 0 ? InitNodeArray(block) : 0);
    }
    q->nodeRoot = Load<uint32_t>(kViewNodeRootPointer);
  }
  return queue;
}

// Frees what the record owns but not the record itself, which ReleaseCommandQueue does. The shared
// root goes with its last holder.
void DestroyCommandQueue(uint32_t queue) {
  auto q = Queue(queue);
  if (q->nodeRoot != 0) {
    const int32_t holders = Load<int32_t>(kViewNodeRootHolders) - 1;
    Store<int32_t>(kViewNodeRootHolders, holders);
    if (holders == 0) {
      // The root came from operator new as a single object: it is destroyed
      // and freed as one (flags 1), not as an array, which it is not.
      DeleteViewNodeRoot(q->nodeRoot, 1);
      Store<uint32_t>(kViewNodeRootPointer, 0);
    }
  }
  console::OperatorDeleteArray(q->data);
  q->nodeRoot = 0;
  q->data = 0;
}

void ReleaseCommandQueue(uint32_t slot) {
  if (const uint32_t queue = QueueOf(slot); queue != 0) {
    DestroyCommandQueue(queue);
    console::OperatorDelete(queue);
  }
  Store<uint32_t>(slot, 0);
}

// Stores only the type and moves nothing, so a second call before EndCommandPacket overwrites the
// first packet. Room is not tested here.
uint32_t BeginCommandPacket(uint32_t slot, uint32_t type) {
  const uint32_t write = Queue(QueueOf(slot))->write;
  Store<uint32_t>(write, type);
  return write + kPacketHeaderBytes;
}

// payload_end is the address just past the last payload byte. The length is stored unrounded,
// while the next packet starts at a multiple of 8 from this one.
void EndCommandPacket(uint32_t slot, uint32_t payload_end) {
  auto q = Queue(QueueOf(slot));
  const uint32_t write = q->write;
  Store<uint32_t>(write + 4, payload_end - (write + kPacketHeaderBytes));
  const uint32_t next = write + RoundUp8(payload_end - write);
  q->write = next;
  q->end = next;
}

// Returns 0 on refusal, and the caller must then write no payload and not call EndCommandPacket.
// The size is 64 bits wide so that a large count cannot wrap and seem to fit.
uint32_t BeginPacketIfFits(uint32_t slot, uint32_t type, uint64_t payload_bytes) {
  const uint32_t queue = slot != 0 ? QueueOf(slot) : 0;
  // A queue whose buffer could not be allocated has no room at all.
  if (queue == 0 || Queue(queue)->data == 0) {
    static OnceFlag logged;
    if (logged.First()) {
      if (auto* log = CoreLogger()) {
        log->error("CommandQueue: packet {} for slot {:08X} without a queue or buffer; refused", type, slot);
      }
    }
    return 0;
  }
  auto q = Queue(queue);
  const uint64_t used = uint64_t(uint32_t(q->write) - uint32_t(q->data));
  const uint64_t room = RoundUp8(q->capacity);
  if (used + PacketBytes(payload_bytes) > room) {
    if (q->refusalLogged == 0) {
      q->refusalLogged = 1;
      if (auto* log = CoreLogger()) {
        log->error("CommandQueue {:08X}: packet {} with {} payload bytes does not fit ({} of {} bytes used); refused",
                   queue, type, payload_bytes, used, room);
      }
    }
    return 0;
  }
  return CallGuest<uint32_t>(BeginCommandPacketAddress(), slot, type);
}

void ResetCommandQueue(uint32_t slot) {
  if (const uint32_t queue = QueueOf(slot); queue != 0) Rewind(queue);
}

// For a queue with a node root, emptying also swaps the view node buffers; ResetCommandQueue
// leaves them alone.
void ResetQueueLayer(uint32_t queue) {
  if (const uint32_t root = Queue(queue)->nodeRoot; root != 0) SwapViewNodeBuffers(root);
  Rewind(queue);
}

void ResetQueueLayerAt(uint32_t slot) {
  if (const uint32_t queue = QueueOf(slot); queue != 0) ResetQueueLayer(queue);
}

// Takes effect at once in the DrawState, not in order with the queued packets.
void SetQueueTargetRect(uint32_t slot, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  auto s = GuestRef<DrawState>(SlotDrawState(slot));
  s->viewport.X = x;
  s->viewport.Y = y;
  s->viewport.Width = width;
  s->viewport.Height = height;
}

void SetDrawProjection(uint32_t draw_state, float p0, float p1, float p2, float p3) {
  auto s = GuestRef<DrawState>(draw_state);
  s->P0 = p0;
  s->P1 = p1;
  s->projectionChanged = 1;
  SetDrawProjectionP2(draw_state, p2);
  SetDrawProjectionP3(draw_state, p3);
}

// There is no p1 argument because it is the view aspect. The aspect lies in guest memory so that
// the routine at AspectRoutineAddress can change it in place.
void SetQueueProjection(uint32_t slot, float p0, float p2, float p3) {
  GuestStackFrame frame;
  const uint32_t aspect = frame.Allocate(4);
  Store<float>(aspect, Load<float>(kViewAspect));
  CallGuest(AspectRoutineAddress(), aspect);
  auto q = Queue(QueueOf(slot));
  if (q->projectionHandOver == 0) {
    SetDrawProjection(SlotDrawState(slot), p0, Load<float>(aspect), p2, p3);
    return;
  }
  // Parked until ApplyQueueProjection; a second call before that replaces the first, so the last
  // projection wins.
  q->pendingProjection[0] = p0;
  q->pendingProjection[1] = Load<float>(aspect);
  q->pendingProjection[2] = p2;
  q->pendingProjection[3] = p3;
  q->projectionPending = 1;
}

void HandOverQueueProjection(uint32_t slot) {
  if (const uint32_t queue = slot != 0 ? QueueOf(slot) : 0; queue != 0) Queue(queue)->projectionHandOver = 1;
}

void ApplyQueueProjection(uint32_t slot) {
  const uint32_t queue = slot != 0 ? QueueOf(slot) : 0;
  if (queue == 0 || Queue(queue)->projectionPending == 0) return;
  auto q = Queue(queue);
  // Cleared so that later calls do nothing until SetQueueProjection parks a new projection.
  q->projectionPending = 0;
  SetDrawProjection(SlotDrawState(slot), q->pendingProjection[0], q->pendingProjection[1], q->pendingProjection[2],
                    q->pendingProjection[3]);
}

void KeepAspectSlot(uint32_t) {}

uint32_t AspectRoutineAddress() {
  // Allocated on the first call only, so that registration and SetQueueProjection use the same
  // address.
  static const uint32_t address = rex::AllocateHostRoutineAddress();
  return address;
}

void QueueQuadsForward(uint32_t renderer, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  CallGuest(QueueQuadsAddress(), renderer, 1u, a, b, c, d);
}

// Flag 2 treats root as an array with a stored element count, flag 1 also frees the memory: 3
// destroys and frees an array, 1 a single object, 0 only destroys. After freeing, the returned
// address must not be read.
uint32_t DeleteViewNodeRoot(uint32_t root, uint32_t flags) {
  if ((flags & 2) != 0) {
    const uint32_t count = console::ArrayElementCount(root);
    // Last element first; i is one above the index, so an unsigned count of 0 runs no step.
    for (uint32_t i = count; i > 0; --i) DestroyNodeListB(root + (i - 1) * kViewNodeRootBytes);
    if ((flags & 1) != 0) console::DeleteArrayWithCount(root);
  } else {
    DestroyNodeListB(root);
    if ((flags & 1) != 0) console::OperatorDelete(root);
  }
  return root;
}

void RegisterCommandQueueRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(BeginCommandPacketAddress(), &rex::GuestAdapter<&BeginCommandPacket>);
  builder.Add(AspectRoutineAddress(), &rex::GuestAdapter<&KeepAspectSlot>);
}

}  // namespace game

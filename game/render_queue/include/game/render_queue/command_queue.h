// Command queues: the game thread writes typed render command packets into a
// queue's buffer; the render thread later replays them (interpreter.h).
//
// A packet is an 8-byte header, u32 type and u32 exact payload byte count,
// followed by the payload; the next packet starts at the next multiple of 8.
// The type is written when the packet is opened, the count when it is
// closed, so a packet that was never closed lies past `end` and is not seen.
//
// A QueueSlot is a word holding the address of a CommandQueue (or 0); the
// writer-side routines take the slot, so that its owner can replace the
// queue behind it. One writer (the game thread) and one reader (the render
// thread), never at the same time; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct CommandQueue {
  be<uint32_t> data;            // start of the packet buffer
  be<uint32_t> write;           // where the next packet opens
  be<uint32_t> end;             // end of the last closed packet
  be<uint32_t> capacity;        // as requested; the buffer holds it rounded up to 8
  be<uint32_t> tag;             // the creator's descriptor; not read
  be<uint32_t> peak;            // largest write - data seen at the end of a replay
  be<uint32_t> groupParam[5];   // sprite-group parameters, 1, 1, 1, 2, 1 before a replay
  be<uint32_t> nodeRoot;        // the shared ViewNodeRoot, or 0
  be<uint32_t> drawContext;     // the queue's DrawContext, or 0
  be<float> matrixA[16];        // written by packet 55
  be<float> matrixB[16];        // written by packet 56
  be<uint32_t> refusalLogged;   // 1 once a refused packet was logged since the last reset
  // A queue whose DrawContext its pair of the other half shares (a view's
  // layers 1 and 2) keeps the game side's projection here until the
  // hand-over: the render thread reads that DrawContext while the game
  // thread fills the other half.
  be<uint32_t> projectionHandOver;  // 1: SetQueueProjection waits for the hand-over
  be<uint32_t> projectionPending;   // 1 while pendingProjection waits
  be<float> pendingProjection[4];   // P0, P1 (the aspect), P2, P3
};
static_assert(offsetof(CommandQueue, peak) == 20);
static_assert(offsetof(CommandQueue, groupParam) == 24);
static_assert(offsetof(CommandQueue, nodeRoot) == 44);
static_assert(offsetof(CommandQueue, drawContext) == 48);
static_assert(offsetof(CommandQueue, matrixA) == 52);
static_assert(offsetof(CommandQueue, matrixB) == 116);
static_assert(sizeof(CommandQueue) == 208);

inline constexpr uint32_t kPacketHeaderBytes = 8;
// Every queue of the game is made with this capacity.
inline constexpr uint32_t kCommandQueueCapacity = 0x100000;
// Flag of CreateCommandQueue: the queue shares the ViewNodeRoot.
inline constexpr uint32_t kQueueSharesNodeRoot = 1;

// The bytes a packet with `payload_bytes` of payload takes in a queue.
constexpr uint64_t PacketBytes(uint64_t payload_bytes) {
  return (kPacketHeaderBytes + payload_bytes + 7) & ~uint64_t{7};
}

// Makes a queue into the slot (0 there when it could not be allocated);
// returns the slot.
uint32_t CreateCommandQueue(uint32_t slot, uint32_t capacity, uint32_t draw_context, uint32_t flags, uint32_t tag);
// Builds the queue in its record; flag bit 0 makes it a holder of the shared
// ViewNodeRoot (created by the first holder). Returns the queue.
uint32_t InitCommandQueue(uint32_t queue, uint32_t capacity, uint32_t draw_context, uint32_t flags, uint32_t tag);
// Frees the buffer and drops the queue's hold on the root (the last holder
// destroys it). The record itself stays.
void DestroyCommandQueue(uint32_t queue);
// DestroyCommandQueue and free of the slot's queue; the slot becomes 0.
void ReleaseCommandQueue(uint32_t slot);

// Writes the type at the write position and returns the payload address;
// `write` does not move. The host replaces it in the function table, so
// writers reach it through BeginPacketIfFits.
uint32_t BeginCommandPacket(uint32_t slot, uint32_t type);
// Closes the open packet with the payload ending at `payload_end`.
void EndCommandPacket(uint32_t slot, uint32_t payload_end);
// The writers' way to open a packet: 0, and nothing written, when the slot
// holds no queue (or one without a buffer) or the packet would not fit
// (logged once per queue and frame); otherwise BeginCommandPacket through
// the function table. The size is taken in 64 bits: writers compute it so,
// and a size past 32 bits never fits.
uint32_t BeginPacketIfFits(uint32_t slot, uint32_t type, uint64_t payload_bytes);

// write = end = data.
void ResetCommandQueue(uint32_t slot);
// SwapViewNodeBuffers on the queue's node root when it has one, then as
// ResetCommandQueue.
void ResetQueueLayer(uint32_t queue);
void ResetQueueLayerAt(uint32_t slot);

// The queue DrawState's target rectangle (viewport x, y, width, height).
void SetQueueTargetRect(uint32_t slot, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// P0, P1 (the aspect), P2 and P3 of a DrawState; projectionChanged := 1.
// The view code calls it SetProjectionValues.
void SetDrawProjection(uint32_t draw_state, float p0, float p1, float p2, float p3);
// SetDrawProjection on the queue's DrawState with the display aspect: the
// image's aspect constant (kViewAspect, 16/9) in a float slot, handed to
// the aspect hook at AspectRoutineAddress (the hook's site in the queue's
// aspect step, GetQueueAspectScale).
// A queue marked with HandOverQueueProjection keeps the values instead, for
// ApplyQueueProjection at the hand-over.
void SetQueueProjection(uint32_t slot, float p0, float p2, float p3);
// Marks the slot's queue: its projection reaches its DrawState at the
// hand-over (a view's layers whose DrawContext both halves share).
void HandOverQueueProjection(uint32_t slot);
// At the hand-over, while the render thread waits for the frame: the
// projection kept since the last one, when there is one, goes to the
// queue's DrawState (SetDrawProjection).
void ApplyQueueProjection(uint32_t slot);
// The game's routine at the two aspect hooks (AspectRoutineAddress and
// ScaleByWideAspectAddress, view_projection.h): each site first stores the
// image's constant in a float slot and hands the slot's address to the hook,
// which here leaves it as it is. The host's widescreen fix registers its
// own hooks at both addresses.
void KeepAspectSlot(uint32_t slot);
uint32_t AspectRoutineAddress();
// The one-quad form of packet 14: QueueQuads (renderer, 1, a, b, c, d),
// through the function table.
void QueueQuadsForward(uint32_t renderer, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// The deleting destructor of the shared root: flag bit 1, an array whose
// element count is the word ahead of it; bit 0 frees the memory.
uint32_t DeleteViewNodeRoot(uint32_t root, uint32_t flags);

// Where the game's code holds BeginCommandPacket; the packet writers open
// their packets through the function table there.
inline constexpr uint32_t kBeginCommandPacketAddress = 0x82143D38;
constexpr uint32_t BeginCommandPacketAddress() { return kBeginCommandPacketAddress; }

void RegisterCommandQueueRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

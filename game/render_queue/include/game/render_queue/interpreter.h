// The command interpreter: on the render thread it walks a queue's packets
// from `data` to `end`, runs a pair of group hooks whenever the packet type
// changes (skipped types included), and dispatches every packet of type 4 to
// 71 to its handler with the arguments unpacked from the payload; a few types
// run inside the interpreter (group parameters, the 3D view scene, lighting,
// matrices, the effect pass). Other types are skipped.
//
// A packet whose payload would run past `end` is not dispatched and ends the
// walk. The handlers of types 6 to 12 and 14 to 18 are reached through the
// function table, where the host wraps them.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFirstPacketType = 4;
inline constexpr uint32_t kLastPacketType = 71;
// The "previous type" of a walk's start: no hook reacts to it.
inline constexpr uint32_t kNoPacketGroup = 72;

// RunViewQueue on the queue the slot holds (nothing for an empty slot).
void ExecuteDrawQueue(uint32_t slot);
// With a DrawContext: makes it current, rebuilds its DrawState's transform
// and sets its viewport. Then the group parameters 1, 1, 1, 2, 1 and the walk.
void RunViewQueue(uint32_t queue);
// The walk; afterwards peak is raised to write - data and write = data.
void InterpretCommandQueue(uint32_t queue);
void BeginPacketGroup(uint32_t queue, uint32_t type);
void EndPacketGroup(uint32_t queue, uint32_t type);

// Packets 52 and 53: the view nodes of the queue's node root.
void ExecViewCommand52(uint32_t queue, uint32_t key, uint32_t descriptor);
void ReleaseQueueNodeList(uint32_t queue);
// Game thread: the view-node update before packet 34 is written.
void UpdateViewNodes(uint32_t queue, uint32_t value);
void UpdateViewNodesAt(uint32_t slot, uint32_t value);
void ClearViewNodesActive();

}  // namespace game

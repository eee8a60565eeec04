// The render view's calls that the render queue's forwarders reach.
//
// This build has the key-table forwarders, the scene word and the vertex
// packet whole; the view methods and the camera set-up of the full view
// code do nothing yet and say so in the log ("[stand-in]") at their first
// call.
#pragma once

#include <cstdint>

namespace game {

// Layer codes of the view's queues: the game half's queue-set queue, layer
// 2 and layer 1.
inline constexpr uint32_t kLayerCodeSetQueue = 0;
inline constexpr uint32_t kLayerCodeLayer2 = 5;
inline constexpr uint32_t kLayerCodeLayer1 = 6;

// The address of the game half's QueueSlot of a layer code; 0 for another
// code.
uint32_t ViewLayerSlot(uint32_t view, uint32_t layer_code);

// The scene context's flag word A (its word at byte 552).
uint32_t GetViewField552(uint32_t view);
// ReleaseKeyRef and AcquireKeyRef on the view's KeyRefTable.
void ViewReadA(uint32_t view, uint32_t index);
uint32_t ViewReadB(uint32_t view, uint32_t key, uint32_t out_index);
// Packet 55: the 16 words at `source` into the queue of the layer code.
void WriteVerticesCommand(uint32_t view, uint32_t layer_code, uint32_t source);

// Stand-ins of the full view code.
void ViewVirtualA(uint32_t view, uint32_t a, uint32_t b);
void ViewVirtualB(uint32_t view, uint32_t id, uint32_t record);
void ViewVirtual56(uint32_t view, uint32_t a);
void SetViewProjection(uint32_t view, uint32_t layer, float field_of_view, float near, float far);
void SetViewCameraState(uint32_t view, uint32_t layer, uint32_t matrix);
void SetViewCameraVirtual(uint32_t view, uint32_t layer, uint32_t matrix);

}  // namespace game

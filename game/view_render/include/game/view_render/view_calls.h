// The render view's forwarders: what the command layer calls on behalf of
// the cameras, the race controller and the front end. Each takes the
// game-side frame (RenderView::sets[index]) and the game-side layer queues.
//
// Layers: 0 the game-side frame's own queue and camera (frame slots 18, 19,
// 20), 1 to 4 its four camera slots (frame slots 3, 4, 5), 5 the overlay
// queue, 6 the screen queue, 7 (WriteVerticesCommand only) the current
// layer that SetViewCameraState stored. Any other layer is ignored.
//
// Game thread.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kViewLayerFrame = 0;
inline constexpr uint32_t kViewLayerFirstCamera = 1;
inline constexpr uint32_t kViewLayerLastCamera = 4;
inline constexpr uint32_t kViewLayerOverlay = 5;
inline constexpr uint32_t kViewLayerScreen = 6;
inline constexpr uint32_t kViewLayerCurrent = 7;

// The game-side queue handle of layer 0, 5 or 6; 0 for any other layer.
uint32_t ViewLayerSlot(uint32_t view, uint32_t layer);

// 1 when no scene is attached (bit 0 of the draw state's flag word clear).
uint32_t IsViewSceneMissing(uint32_t view);
// DropNodeRef and AddNodeRef on the view's KeyRefTable (also named ViewReadA
// and ViewReadB).
void ViewDropNodeRef(uint32_t view, uint32_t index);
uint32_t ViewAddNodeRef(uint32_t view, uint32_t key, uint32_t out_index);
// Packet 55: the 16 words at `source` into the queue of the layer.
void WriteVerticesCommand(uint32_t view, uint32_t layer, uint32_t source);
// Stores the layer as the current one, then the matrix to the layer: frame
// slot 19 (layer 0), packet 56 (layers 5, 6), frame slot 3 (layers 1 to 4).
void SetViewCameraState(uint32_t view, uint32_t layer, uint32_t matrix);
// Layers 1 to 4 only: frame slot 4.
void SetViewCameraVirtual(uint32_t view, uint32_t layer, uint32_t matrix);
// The layer's projection: frame slot 20 (layer 0), SetQueueProjection on
// the layer's queue (5, 6), frame slot 5 (1 to 4).
void SetViewProjection(uint32_t view, uint32_t layer, float field_of_view, float near, float far);
// Frame slot 14: the frame's shading record.
void SubmitViewFrame(uint32_t view, uint32_t record);
// ResetFollowerNodeRecords on the view's follower set, then frame slot 16.
void ViewVirtualA(uint32_t view, uint32_t a, uint32_t b);
// Frame slot 15, then the view nodes of the NodeArray.
// The frame's scene id enlisted (class slot 15), then node `index` created
// from the placement record (word 0 the node description, word 1 the path
// record, word 2 the state, a text from +12, a value at +32, parameters
// from +56); when created, its label and its path follower are set.
void PlaceViewNode(uint32_t view, uint32_t index, uint32_t record);

}  // namespace game

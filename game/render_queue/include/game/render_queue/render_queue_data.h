// Guest addresses of the render queue's globals, class tables and image
// data. The globals without a given address lie in the render queue's own
// data block, the image data without one in its block of the image's data.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// Globals with a given address.
inline constexpr uint32_t kRendererPointer = 0x824D4F2C;      // the Renderer
inline constexpr uint32_t kFeedbackCellPointer = 0x824D4F20;  // the registered render feedback cell
inline constexpr uint32_t kCurrentNodeListKey = 0x824D4EF8;   // key of the last packet 52; 0 after 53
inline constexpr uint32_t kViewNodesActive = 0x824D4EFC;      // raised by packet 52, cleared by the game side

// Globals of our data block (zero at load).
inline constexpr uint32_t kHandOverWord = kRenderQueueDataBlock + 0x00;        // s32
inline constexpr uint32_t kRenderBusyCount = kRenderQueueDataBlock + 0x04;     // s32
inline constexpr uint32_t kEffect6Resources = kRenderQueueDataBlock + 0x08;
inline constexpr uint32_t kViewNodeRootHolders = kRenderQueueDataBlock + 0x0C;  // s32
inline constexpr uint32_t kViewNodeRootPointer = kRenderQueueDataBlock + 0x10;
// The render thread's frame-timing record (words 0 to 15).
inline constexpr uint32_t kFrameStatisticsBlock = kRenderQueueDataBlock + 0x40;
inline constexpr uint32_t kFrameStatisticsWords = 16;
inline constexpr uint32_t kRenderQueueDataEnd = kFrameStatisticsBlock + 4 * kFrameStatisticsWords;
static_assert(kRenderQueueDataEnd <= kRenderQueueDataBlock + kOwnDataBlockSize);

// Class tables of the image (our routines, written always), 24 slots each.
inline constexpr uint32_t kQueueSetClassTable = 0x8200F9FC;
inline constexpr uint32_t kSingleQueueSetClassTable = 0x8200FA7C;
inline constexpr uint32_t kQueueSetClassSlots = 24;

// Queue descriptors of the image, stored as the queues' tags (never read).
inline constexpr uint32_t kSingleQueueDescriptor = 0x8200FA60;
inline constexpr uint32_t kBaseLayerDescriptor = 0x8200FAE8;
inline constexpr uint32_t kScreenLayerDescriptor = 0x8200FAF4;
inline constexpr uint32_t kOverlayLayerDescriptor = 0x8200FB00;

// Image data of our block (stand-ins written where no image provides them).
// f64: the composite interval used once after layer 0, and the one used
// after layer 2 and while the render thread waits (frame timer unit).
inline constexpr uint32_t kCompositeIntervalAfterLayer0 = kRenderQueueImageData + 0x00;
inline constexpr uint32_t kCompositeIntervalWaiting = kRenderQueueImageData + 0x08;
// f32 constants of the interpreter: the animation time step and the two
// view-step values (packet 34), the effect constant (packet 65), the angle
// factor (integer angle to radians) and the colour factor (byte to unit
// colour) of packet 41.
inline constexpr uint32_t kAnimationTimeStep = kRenderQueueImageData + 0x10;
inline constexpr uint32_t kViewStepDistance = kRenderQueueImageData + 0x14;
inline constexpr uint32_t kViewStepScale = kRenderQueueImageData + 0x18;
inline constexpr uint32_t kEffectPassConstant = kRenderQueueImageData + 0x1C;
inline constexpr uint32_t kLightAngleFactor = kRenderQueueImageData + 0x20;
inline constexpr uint32_t kLightColourFactor = kRenderQueueImageData + 0x24;
// f32: the scale of the path-follower inputs of UpdateViewFrame.
inline constexpr uint32_t kFollowerInputScale = kRenderQueueImageData + 0x28;
// Six f32: the default scattering table of packets 33 and 41.
inline constexpr uint32_t kDefaultScatteringTable = kRenderQueueImageData + 0x30;
// The 48-byte default view-node record of packet 52.
inline constexpr uint32_t kDefaultViewNodeRecord = kRenderQueueImageData + 0x48;
inline constexpr uint32_t kViewNodeRecordBytes = 48;
// f32: the opacity below which a model part is not drawn.
inline constexpr uint32_t kMinimumOpacity = kDefaultViewNodeRecord + kViewNodeRecordBytes;
inline constexpr uint32_t kRenderQueueImageDataEnd = kMinimumOpacity + 4;

// Stands in for the image data above.
void WriteRenderQueueImageData();
// Writes the queue-set class tables (our routines).
void WriteRenderQueueClassTables();

}  // namespace game

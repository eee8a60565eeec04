// The guest data areas of our own. Globals that have no given guest address
// lie outside the console image, above the range of host routine addresses;
// each subsystem owns one 64 KiB block, listed here so that no two overlap.
// Image data without a given address lies in the image (below).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kOwnDataAreaBase = 0x8F100000;
inline constexpr uint32_t kOwnDataBlockSize = 0x10000;
inline constexpr uint32_t kOwnDataAreaLimit = 0x8F800000;

inline constexpr uint32_t OwnDataBlock(uint32_t index) { return kOwnDataAreaBase + index * kOwnDataBlockSize; }

// Blocks by subsystem (index into the area).
inline constexpr uint32_t kControllerDataBlock = OwnDataBlock(4);
inline constexpr uint32_t kSystemServicesDataBlock = OwnDataBlock(5);
inline constexpr uint32_t kSaveDataBlock = OwnDataBlock(6);
inline constexpr uint32_t kAchievementDataBlock = OwnDataBlock(7);
inline constexpr uint32_t kFileIoDataBlock = OwnDataBlock(8);
inline constexpr uint32_t kPackageDataBlock = OwnDataBlock(9);
inline constexpr uint32_t kDataTablesDataBlock = OwnDataBlock(10);
inline constexpr uint32_t kOnlineManagerDataBlock = OwnDataBlock(11);
inline constexpr uint32_t kPackageLoaderDataBlock = OwnDataBlock(12);
inline constexpr uint32_t kMainLoopDataBlock = OwnDataBlock(13);
inline constexpr uint32_t kGraphicsDeviceDataBlock = OwnDataBlock(14);
inline constexpr uint32_t kRenderQueueDataBlock = OwnDataBlock(15);
inline constexpr uint32_t kRenderHandlersDataBlock = OwnDataBlock(16);
inline constexpr uint32_t kCourseDataBlock = OwnDataBlock(17);
inline constexpr uint32_t kCarDynamicsDataBlock = OwnDataBlock(18);
inline constexpr uint32_t kCarClassesDataBlock = OwnDataBlock(19);
inline constexpr uint32_t kRaceDataBlock = OwnDataBlock(20);
inline constexpr uint32_t kViewRenderDataBlock = OwnDataBlock(21);
inline constexpr uint32_t kSceneDataBlock = OwnDataBlock(22);
// Blocks 23 and 24: the render queue's 16 world text labels of 6428 bytes each.
inline constexpr uint32_t kTextLabelsDataBlock = OwnDataBlock(23);
inline constexpr uint32_t kDraw2dDataBlock = OwnDataBlock(25);
inline constexpr uint32_t kMovieDataBlock = OwnDataBlock(26);
// The race modes' globals: the race-state pointer, the results block and its words.
inline constexpr uint32_t kRaceModesDataBlock = OwnDataBlock(27);
// The UI runtime's text buffers (one per script context).
inline constexpr uint32_t kUiRuntimeDataBlock = OwnDataBlock(28);
// The UI script runtime's texts and tables where no image gives them.
inline constexpr uint32_t kUiScriptDataBlock = OwnDataBlock(30);
// The media platform layer's state, its device tables and its texts.
inline constexpr uint32_t kMediaPlatformDataBlock = OwnDataBlock(40);
// Blocks 41, 42, 43 and 45: the movie stream layer's globals, the movie sound
// player's, its message channel and demultiplexer table, and its stream
// buffer pools (named in their headers).
// The online services' globals and the session transport's.
inline constexpr uint32_t kOnlineServicesDataBlock = OwnDataBlock(48);
inline constexpr uint32_t kSessionTransportDataBlock = OwnDataBlock(49);
// The MPEG video decoder's tables and globals (its constants in the second
// half); block 51 the video decoder library's state, blocks 52 and 53 its
// work area (eight instances and the decoder context).
inline constexpr uint32_t kMpegVideoDataBlock = OwnDataBlock(50);
inline constexpr uint32_t kVideoDecoderLibraryDataBlock = OwnDataBlock(51);
inline constexpr uint32_t kVideoDecoderWorkBlock = OwnDataBlock(52);
// Block 80: the arcade machine's class tables (game/arcade_machine).
// Block 90: the race pause menu's entry controller class and names (game/hud).
// The add-on content listing's buffers (its listed items).
inline constexpr uint32_t kAddOnListingDataBlock = OwnDataBlock(57);
// Blocks 60 and 61: the sound system's and the engine services facade's.
inline constexpr uint32_t kSoundDataBlock = OwnDataBlock(60);
inline constexpr uint32_t kAudioControlDataBlock = OwnDataBlock(61);

// Image data that has no given address: our own place for it in the image's
// initialised data (below the image's achievement data at 0x82560000), one
// 4 KiB block per subsystem. A loaded image carries these values there;
// without one, game/image_data writes stand-ins for them.
inline constexpr uint32_t kImageDataAreaBase = 0x82540000;
inline constexpr uint32_t kImageDataBlockSize = 0x1000;
inline constexpr uint32_t kImageDataAreaLimit = 0x82560000;

inline constexpr uint32_t ImageDataBlock(uint32_t index) { return kImageDataAreaBase + index * kImageDataBlockSize; }

inline constexpr uint32_t kControllerImageData = ImageDataBlock(0);
inline constexpr uint32_t kSystemServicesImageData = ImageDataBlock(1);
// The online services', online manager's and session transport's constants:
// the second half of the system services' block.
inline constexpr uint32_t kOnlineImageData = ImageDataBlock(1) + kImageDataBlockSize / 2;
inline constexpr uint32_t kDataTablesImageData = ImageDataBlock(2);
inline constexpr uint32_t kPackageImageData = ImageDataBlock(3);
inline constexpr uint32_t kMainLoopImageData = ImageDataBlock(4);
inline constexpr uint32_t kCourseImageData = ImageDataBlock(5);
// Two blocks: shader microcode and vertex element lists take room.
inline constexpr uint32_t kGraphicsImageData = ImageDataBlock(6);
inline constexpr uint32_t kRenderQueueImageData = ImageDataBlock(8);
inline constexpr uint32_t kRenderHandlersImageData = ImageDataBlock(9);
inline constexpr uint32_t kCarDynamicsImageData = ImageDataBlock(10);
inline constexpr uint32_t kCarClassesImageData = ImageDataBlock(11);
// The graphics manager's data for the 3D views: environment maps, ground
// sprites and the overlay quad.
inline constexpr uint32_t kGraphicsViewImageData = ImageDataBlock(12);
inline constexpr uint32_t kRaceImageData = ImageDataBlock(13);
inline constexpr uint32_t kSceneImageData = ImageDataBlock(14);
// The mesh and material tables of the render handlers (restore lists,
// shader tables, arc-tangent coefficients).
inline constexpr uint32_t kMeshImageData = ImageDataBlock(15);
inline constexpr uint32_t kDraw2dImageData = ImageDataBlock(16);
// The animated scene object types' constants and tables: the second half of
// the 2D block (the 2D code's constants take its first words).
inline constexpr uint32_t kSceneAnimationImageData = ImageDataBlock(16) + kImageDataBlockSize / 2;
inline constexpr uint32_t kMovieImageData = ImageDataBlock(17);
// The render handlers' sky, light and projector constants and the default
// sky parameter record.
inline constexpr uint32_t kSkyImageData = ImageDataBlock(18);
// The flow modes' script entry tables and scripts.
inline constexpr uint32_t kGameFlowImageData = ImageDataBlock(19);
// The race modes' class table and tuning constants.
inline constexpr uint32_t kRaceModesImageData = ImageDataBlock(20);
// The view nodes' constants of our own (the owned animators'): the
// last 256 bytes of the race modes' block (the screen elements' constants
// take the first words of its second half).
inline constexpr uint32_t kViewNodeOwnImageData = ImageDataBlock(20) + 0xF00;
// Our shader microcode: each program's two halves, tag and role words.
inline constexpr uint32_t kShaderImageData = ImageDataBlock(22);
inline constexpr uint32_t kSoundImageData = ImageDataBlock(23);
// The effect modules' constants: the second half of the movie block (the
// movie player's data takes only its first words).
inline constexpr uint32_t kEffectConstantsImageData = ImageDataBlock(17) + kImageDataBlockSize / 2;
// From here to the limit (32 KiB): tables that only an image carries (an
// image's package directory tables and their names); nothing stands in for
// them.
inline constexpr uint32_t kImageTableArea = ImageDataBlock(24);

}  // namespace game

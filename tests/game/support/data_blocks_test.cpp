// Each subsystem's own data block is its alone: two subsystems given the
// same 64 KiB block would write over each other's globals.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/stream_layer.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/data_area.h"

namespace {

// The table is written out by hand, so a block that is absent from it is not compared with the
// others; a new data block needs its own row here.
TEST(OwnDataBlocks, NoTwoSubsystemsShareABlock) {
  using namespace game;
  // A subsystem that spans two blocks has a second row, one kOwnDataBlockSize past its start.
  // Without that row, another block placed right after kTextLabelsDataBlock or
  // kVideoDecoderWorkBlock would go unnoticed.
  const std::pair<const char*, uint32_t> blocks[] = {
      {"controllers", kControllerDataBlock},       {"system services", kSystemServicesDataBlock},
      {"save data", kSaveDataBlock},               {"achievements", kAchievementDataBlock},
      {"file io", kFileIoDataBlock},               {"packages", kPackageDataBlock},
      {"data tables", kDataTablesDataBlock},       {"online manager", kOnlineManagerDataBlock},
      {"package loader", kPackageLoaderDataBlock}, {"main loop", kMainLoopDataBlock},
      {"graphics device", kGraphicsDeviceDataBlock}, {"render queue", kRenderQueueDataBlock},
      {"render handlers", kRenderHandlersDataBlock}, {"course", kCourseDataBlock},
      {"car dynamics", kCarDynamicsDataBlock},     {"car classes", kCarClassesDataBlock},
      {"race", kRaceDataBlock},                    {"view render", kViewRenderDataBlock},
      {"scene", kSceneDataBlock},                  {"text labels", kTextLabelsDataBlock},
      {"text labels (second)", kTextLabelsDataBlock + kOwnDataBlockSize},
      {"draw2d", kDraw2dDataBlock},                {"movie", kMovieDataBlock},
      {"race modes", kRaceModesDataBlock},         {"ui runtime", kUiRuntimeDataBlock},
      {"ui script", kUiScriptDataBlock},
      {"media platform", kMediaPlatformDataBlock}, {"movie stream", kMovieStreamDataBlock},
      {"movie sound", kMovieSoundDataBlock},       {"stream buffers", kStreamBufferDataBlock},
      {"scene objects", kSceneObjectDataBlock},    {"online services", kOnlineServicesDataBlock},
      {"session transport", kSessionTransportDataBlock}, {"mpeg video", kMpegVideoDataBlock},
      {"video decoder library", kVideoDecoderLibraryDataBlock}, {"video decoder work", kVideoDecoderWorkBlock},
      {"video decoder work (second)", kVideoDecoderWorkBlock + kOwnDataBlockSize},
      {"add-on listing", kAddOnListingDataBlock},
      {"sound", kSoundDataBlock},                  {"audio control", kAudioControlDataBlock},
  };
  std::map<uint32_t, std::string> owner;
  for (const auto& [name, address] : blocks) {
    // A start two blocks past the base leaves 0; one 4 bytes further leaves 4 and stops the test.
    // The subtraction is unsigned and wraps below the base, where the remainder can still be 0, so
    // the range needs its own checks.
    ASSERT_EQ((address - kOwnDataAreaBase) % kOwnDataBlockSize, 0u) << name;
    ASSERT_GE(address, kOwnDataAreaBase) << name;
    ASSERT_LT(address, kOwnDataAreaLimit) << name;
    // emplace leaves an existing entry alone, so on a clash the iterator points to the earlier
    // owner and the message can name both. EXPECT then lets the loop go on and report further
    // clashes.
    const auto [at, fresh] = owner.emplace(address, name);
    EXPECT_TRUE(fresh) << name << " and " << at->second << " share block "
                       << (address - kOwnDataAreaBase) / kOwnDataBlockSize;
  }
}

}  // namespace

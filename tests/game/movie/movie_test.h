// The movie library's test fixture: the library's, the stream layer's, the
// sound player's and the media layer's state zeroed around each test, their
// constants written, their routines installed, the media core in its
// single-threaded mode, the call trace of the least layers on, and helpers
// for create parameters and work memory in guest memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_skip_defaults.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/call_trace.h"
#include "guest_test.h"

namespace movie_test {

inline constexpr uint32_t kParams = 0x40100000;
inline constexpr uint32_t kWords = 0x40101000;
// Work memory for handles: eight areas of 12 MiB.
inline constexpr uint32_t kWork = 0x41000000;
inline constexpr uint32_t kWorkStride = 0xC00000;

// The media layer's, the movie library's, the stream layer's and the sound
// player's routines installed, their state blocks and constants claimed
// (claim(address, size), zeroed around the test) and their data written.
template <typename Claim> void SetUpMovieLayers(Claim claim) {
  for (auto routines : {&game::RegisterMediaPlatformRoutines, &game::RegisterMovieRoutines,
                        &game::RegisterMovieStreamRoutines, &game::RegisterMovieSoundRoutines}) {
    vk8test::InstallRoutines(routines);
  }
  for (uint32_t block : {game::kMediaPlatformDataBlock, game::kMovieDataBlock, game::kMovieStreamDataBlock,
                         game::kMovieSoundDataBlock, game::kStreamBufferDataBlock}) {
    claim(block, game::kOwnDataBlockSize);
  }
  claim(game::kMovieImageData, game::kMovieImageDataEnd - game::kMovieImageData);
  claim(game::kVideoSkipDefaults, game::kVideoSkipDefaultsEnd - game::kVideoSkipDefaults);
  claim(game::kStreamImageData, game::kStreamImageDataEnd - game::kStreamImageData);
  game::WriteMediaPlatformData();
  game::WriteMovieImageData();
  game::WriteVideoSkipDefaults();
  game::WriteMovieStageTables();
  game::WriteMovieSoundData();
  game::WriteMovieStreamData();
  game::WriteStreamLayerImageData();
  game::WriteStreamClockTables();
  game::WriteStreamClockImageData();
}

class MovieTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    SetUpMovieLayers([this](uint32_t address, uint32_t size) { Claim(address, size); });
    Claim(kParams, 0x2000);
    game::MwInitializeEntry(1, 0);
    game::EnableCallTrace(true);
  }
  void TearDown() override {
    game::EnableCallTrace(false);
    GuestMemoryTest::TearDown();
  }

  // The library started as the game starts it.
  void StartLibrary() { game::MovieLibInitialize(game::kMovieLibInitParamsAddress); }

  // The game's create parameters at kParams (work memory not set).
  game::MovieCreateParams& GameParams() {
    auto p = Record<game::MovieCreateParams>(kParams);
    std::memset(&*p, 0, sizeof(game::MovieCreateParams));
    p->kind = 1;
    p->maxBitRate = 24'000'000;
    p->width = 1280;
    p->height = 720;
    p->extraPictureBuffers = 2;
    p->readBufferSeconds = 1;
    return *p;
  }
  // Gives the parameters work memory of exactly the work size (plus
  // `extra`, which may be negative) in area `index`.
  void GiveWorkMemory(uint32_t index, int32_t extra = 0) {
    auto p = rex::GuestRef<game::MovieCreateParams>(kParams);
    p->workMemory = kWork + index * kWorkStride;
    p->workMemorySize = game::MovieCalcWorkSize(kParams) + extra;
  }
  game::MovieHandle& H(uint32_t handle) { return game::HandleAt(handle); }
  // The "[media] " lines (the library's debug prints end there).
  int DebugLinesContaining(std::string_view fragment) const {
    int count = 0;
    for (const std::string& line : log_.Lines()) {
      count += line.find("|[media] ") != std::string::npos && line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  vk8test::LogCapture log_;
};

}  // namespace movie_test

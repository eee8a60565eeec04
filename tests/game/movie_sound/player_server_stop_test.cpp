// A sound player ended on the game thread while a media worker runs the
// sound player server's passes (group 2, as the tick worker does): nothing
// the pass reads (the player table, the players' demultiplexers) may be
// freed while it runs. ThreadSanitizer reports an end that does.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "player_server_fixture.h"
#include "game/media_platform/server_callbacks.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_sound/track_demux.h"
#include "sound_decoder_setup.h"
#include "stream_ring_io.h"
#include "track_containers.h"

namespace file_reader_test {
namespace {

using namespace game;

constexpr uint32_t kStopInput = kRings + 0x100000;

// A media worker's passes of group 2 back to back, from the construction
// until the destruction.
class WorkerPasses {
 public:
  WorkerPasses()
      : worker_([this]() -> uint32_t {
          while (!stop_.load()) {
            MwRunServerGroup(2);
            passes_.fetch_add(1);
          }
          return 0;
        }) {}
  ~WorkerPasses() { stop_ = true; }
  // Until `more` passes have ended after the call.
  void AwaitMore(int more) {
    const int from = passes_.load();
    vk8test::AwaitTrue([&] { return passes_.load() >= from + more; });
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> passes_{0};
  vk8test::GuestThread worker_;  // last: it starts once the counters are made
};

class PlayerServerStop : public PlayerServerFixture {
 protected:
  void TearDown() override {
    MwServer()->testAndSetHook = 0;
    PlayerServerFixture::TearDown();
  }
  // Three stereo tracks of 20,000 samples a channel in a container.
  static std::string Container() {
    std::vector<std::string> tracks;
    for (uint32_t seed : {3u, 4u, 5u}) tracks.push_back(vk8test::MakeStereoTestTrack(20000, seed, 12000, 9000, kPlayerServerPlaces).bytes);
    return vk8test::MakeInterleavedContainer(tracks, 3);
  }
  static std::size_t Feed(uint32_t input, const std::string& bytes, std::size_t most) {
    return vk8test::PutIntoStream(input, kPlayerServerFeedSpan, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), most);
  }
};

// A player whose demultiplexer is past its header and whose outputs play,
// stepped and pumped by a worker's passes; once the worker has taken its
// first step the game thread ends the player, as a movie's close does: it
// destroys the player, or stops the server (its last stop releases the
// players and clears their table). The player is released, and the
// worker's passes never read what the game thread frees at the same time.
TEST_F(PlayerServerStop, APlayerEndsWhileAWorkerRunsTheServersPasses) {
  const std::string container = Container();
  struct Case {
    const char* name;
    bool destroy;  // else the server's last stop
  } cases[] = {{"the player destroyed", true}, {"the server's last stop", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t player = CreateSoundPlayer(3, 2, kPlayerServerWork, kPlayerServerThreeTracks);
    ASSERT_NE(player, 0u);
    const uint32_t input = CreateRingStreamBuffer(kStopInput, 65536, 4096);
    StartSoundPlayer(player, input);
    const std::size_t fed = Feed(input, container, 32768);
    for (int pass = 0; pass < 20 && GetSoundPlayerState(player) == kPlayerStarting; ++pass) MwRunServerGroup(2);
    ASSERT_EQ(GetSoundPlayerState(player), kPlayerPlaying);
    ASSERT_LT(fed, container.size()) << "the worker's pump has input left";

    // The platform's atomic test-and-set wrapped: the first step the worker
    // takes tells the test.
    std::mutex mutex;
    std::condition_variable stepping;
    bool stepped = false;
    const uint32_t test_and_set = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
      ctx.r3.s64 = MwAtomicTestAndSet(ctx.r3.u32);
      std::lock_guard lock(mutex);
      if (!stepped) {
        stepped = true;
        stepping.notify_all();
      }
    });
    MwServer()->testAndSetHook = test_and_set;
    {
      WorkerPasses worker;
      {
        std::unique_lock lock(mutex);
        stepping.wait(lock, [&] { return stepped; });
      }
      if (c.destroy) {
        DestroySoundPlayer(player);
      } else {
        StopSoundPlayerServer();
      }
      worker.AwaitMore(2);
    }
    MwServer()->testAndSetHook = 0;
    EXPECT_EQ(rex::GuestRef<SoundPlayerRecord>(player)->inUse, 0) << "released";
    EXPECT_EQ(rex::GuestRef<SoundOutput>(SoundOutputAddress(0))->inUse, 0);
    EXPECT_EQ(MwServer()->callbacks[2][0].function, c.destroy ? rex::HostRoutineAddress<&SoundPlayerServer>() : 0u);
    DestroyStreamBuffer(input);
  }
}

// The speakers attached (the header callback set) on the game thread while
// the worker's pump is in the header callback it read: a callback of the
// test's, set before the worker starts, says (through a relaxed flag, which
// orders nothing, so the sanitizer sees whether the attach waits for the
// pass) that the pump has read it and calls it. The attach then sets the
// speakers' callback, which stays.
TEST_F(PlayerServerStop, TheSpeakersAreAttachedWhileTheWorkersPumpCallsTheHeaderCallback) {
  const std::string container = Container();
  const uint32_t player = CreateSoundPlayer(3, 2, kPlayerServerWork, kPlayerServerThreeTracks);
  ASSERT_NE(player, 0u);
  const uint32_t input = CreateRingStreamBuffer(kStopInput, 65536, 4096);
  const uint32_t demux = rex::GuestRef<SoundPlayerRecord>(player)->demultiplexer;
  std::atomic<int> calls{0};
  std::atomic<uint32_t> argument{0};
  const uint32_t header_seen = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    argument.store(ctx.r3.u32, std::memory_order_relaxed);
    calls.fetch_add(1, std::memory_order_relaxed);
  });
  SetDemultiplexerCallback(demux, header_seen, player);
  StartSoundPlayer(player, input);
  Feed(input, container, 32768);
  {
    WorkerPasses worker;
    vk8test::AwaitTrue([&] { return calls.load(std::memory_order_relaxed) > 0; });
    AttachSoundOutput(player);
    vk8test::AwaitTrue([&] { return GetSoundPlayerState(player) == kPlayerPlaying; });
  }
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(argument.load(), player);
  EXPECT_EQ(rex::GuestRef<TrackDemultiplexer>(demux)->headerCallback, rex::HostRoutineAddress<&EmptyHook>());
  EXPECT_EQ(GetContainerTrackCount(demux), 3);
  DestroySoundPlayer(player);
  DestroyStreamBuffer(input);
}

}  // namespace
}  // namespace file_reader_test

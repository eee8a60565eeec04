// The game's movie glue on the movie library, with the stream handle's
// least picture queue scripted (the test queues the pictures it hands out
// and sets the handle's states) and the real texture registry, whose
// packets the test reads back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "movie_test.h"
#include "console/heap.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/media_platform/sector_files.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/work_locks.h"
#include "game/render_handlers/resource_map.h"
#include "game/media_platform/media_core.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_picture.h"
#include "game/movie/movie_playback.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_stages.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_options.h"
#include "game/scene/texture_registry.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_system.h"
#include "game/scene/ui_movie.h"
#include "game/support/call_trace.h"
#include "console/files.h"
#include "game/media_platform/device_layer.h"
#include "host_test.h"
#include "recording_voices.h"
#include "sound_decoder_setup.h"
#include "movie_sound.h"
#include "scene_movie.h"

namespace {

using game::VideoPlayback;

class MovieGlue : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    // The texture registry, through a renderer's main view.
    Claim(game::kSceneDataBlock, 0x400);
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    Claim(game::kTextureRegistryClassTable, 4);
    Claim(game::kResourceMapClassTable, 4);
    Claim(game::kDrawParamConstants, game::kDrawParamConstantsEnd - game::kDrawParamConstants);
    game::WriteDrawParamConstants();
    game::WriteTextureRegistryClassTable();
    game::WriteResourceMapClassTable();
    vk8test::InstallRoutines(&game::RegisterSceneRoutines);
    game::CreateResourceGroup(game::kTextureRegistry);
    game::ConstructResourceMap(game::kTextureTable);
    ASSERT_EQ(game::InitResourceMap(64), 1u);
    renderer_ = Next(sizeof(game::Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    rex::GuestRef<game::Renderer>(renderer_)->mainView = view_;
    const uint32_t object = Next(sizeof(game::GameObject));
    rex::GuestRef<game::GameObject>(object)->renderer = renderer_;
    WriteBE<uint32_t>(game::kGameObjectPointer, object);
    // The movie library, its stream layer, sound player and media layer.
    movie_test::SetUpMovieLayers([this](uint32_t address, uint32_t size) { Claim(address, size); });
    game::MwInitializeEntry(1, 0);
    game::MovieLibInitialize(game::kMovieLibInitParamsAddress);
    name_ = Next(64);
    rex::WriteGuestString(name_, "movies/test.mpg");
    for (uint32_t i = 0; i < 9; ++i) blocks_.push_back(Next(sizeof(VideoPlayback)));
  }
  void TearDown() override {
    game::MovieLibFinalize();
    game::ReleaseResourceMap();
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }

  VideoPlayback& B(uint32_t block) { return *rex::GuestRef<VideoPlayback>(block); }
  game::MovieHandle& H(uint32_t block) { return game::HandleAt(B(block).handle); }
  game::StreamHandle& S(uint32_t block) { return *rex::GuestRef<game::StreamHandle>(H(block).streamObject); }
  game::LeastStreamRecord& L(uint32_t block) { return *game::LeastStreamRecordOf(H(block).streamObject); }
  game::MovieTrackRecord& Input(uint32_t block) { return game::TrackOf(H(block).streamObject, 0); }
  // The library reports the handle playing: the stream object plays.
  void Playing(uint32_t block) {
    H(block).status = 2;
    S(block).streamState = 4;
  }

  struct Packet {
    uint32_t type = 0;
    std::vector<uint32_t> words;
  };
  // The registry's packets queued since the last call.
  std::vector<Packet> TakePackets() {
    auto v = rex::GuestRef<game::RenderView>(view_);
    auto q = Queue(v->layer0[v->index & 1]);
    std::vector<Packet> packets;
    for (uint32_t p = q->data + seen_; p < q->write;) {
      const uint32_t bytes = ReadBE<uint32_t>(p + 4);
      Packet packet{ReadBE<uint32_t>(p), {}};
      for (uint32_t i = 0; i < bytes / 4; ++i) packet.words.push_back(ReadBE<uint32_t>(p + 8 + 4 * i));
      packets.push_back(packet);
      p += uint32_t(game::PacketBytes(bytes));
    }
    seen_ = q->write - q->data;
    return packets;
  }

  // A decoded picture of width x height in frame memory of its own: plane
  // p's byte at (x, y) is Pixel(n, p, x, y), the rest of each row is 0xEE.
  static uint8_t Pixel(uint32_t n, uint32_t plane, uint32_t x, uint32_t y) {
    return uint8_t(n * 71 + plane * 29 + x * 3 + y * 7);
  }
  uint32_t MakePicture(uint32_t n, int32_t width, int32_t height, int32_t time_value = 0, int32_t time_unit = 1000) {
    const uint32_t record = Next(8 + sizeof(game::MoviePicture));
    const uint32_t picture = record + 8;
    const uint32_t set = Next(16);
    const uint32_t frame = Next(0x40000);
    game::ComputeFramePlanes(frame, width, height, set);
    const game::PlaneSet& s = *rex::GuestRef<game::PlaneSet>(set);
    const uint32_t bases[3] = {s.luma, s.chromaB, s.chromaR};
    const uint32_t pitches[3] = {s.lumaPitch, s.chromaPitch, s.chromaPitch};
    for (uint32_t p = 0; p < 3; ++p) {
      const uint32_t w = p == 0 ? uint32_t(width) : uint32_t(width) / 2;
      const uint32_t h = p == 0 ? uint32_t(height) : uint32_t(height) / 2;
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < pitches[p]; ++x) {
          WriteBE<uint8_t>(bases[p] + y * pitches[p] + x, x < w ? Pixel(n, p, x, y) : 0xEE);
        }
      }
    }
    game::MoviePicture& m = *rex::GuestRef<game::MoviePicture>(picture);
    m.width = width;
    m.height = height;
    m.codingType = 1;
    m.frameAddress = frame;
    m.gameWords[1] = time_unit;
    m.frameWords[game::kPictureTimeValueWord] = time_value;
    m.frameWords[game::kPictureNumberWord] = int32_t(n);
    m.info14 = 3;
    return picture;
  }
  // The plane buffer of set `set`, plane `plane`, as packed rows.
  bool PlaneHolds(uint32_t block, uint32_t set, uint32_t plane, uint32_t n, uint32_t w, uint32_t h) {
    const uint32_t buffer = B(block).planeBuffers[set][plane];
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        if (ReadBE<uint8_t>(buffer + y * w + x) != Pixel(n, plane, x, y)) return false;
      }
    }
    return true;
  }

  int Count(std::string_view fragment) const {
    int count = 0;
    for (const std::string& line : log_.Lines()) count += line.find(fragment) != std::string::npos ? 1 : 0;
    return count;
  }

  // The folder as the game device, the media layer's services on it, and
  // `file` of it opened in the first block (silent, or with sound).
  uint32_t OpenFolderMovie(vk8test::TempDir& dir, const char* file, bool with_sound = false) {
    console::ResetFileSystemForTesting();
    EXPECT_TRUE(console::MountFileDevice("game", dir.path()));
    const uint32_t config = Next(16);
    rex::WriteGuestString(config + 4, "game:\\");
    WriteBE<uint32_t>(config, config + 4);
    game::MwStartServices(config);
    const uint32_t name = Next(64);
    rex::WriteGuestString(name, file);
    if (with_sound) {
      game::OpenMovieWithSound(blocks_[0], name);
    } else {
      game::OpenMovieSilent(blocks_[0], name);
    }
    return blocks_[0];
  }
  // movies/scene_a.mpg of `bytes` in the folder, opened so.
  uint32_t OpenFolderMovie(vk8test::TempDir& dir, const std::string& bytes) {
    dir.Write("movies/scene_a.mpg", bytes);
    return OpenFolderMovie(dir, "movies/scene_a.mpg");
  }

  static constexpr int32_t kFrameSamples = 800;
  // The sound decoder's tables and the sound system's output mode (its cue
  // manager's word) 2, under which a movie opened with sound gets its output.
  void UseSoundOutputModeTwo() {
    Claim(game::kMovieSoundTablesBlock, game::kOwnDataBlockSize);
    Claim(game::kContainerSignatureAddress, game::kContainerSignatureLength);
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, uint32_t(n)); });
    game::WriteContainerSignature();
    const uint32_t manager = Next(sizeof(game::CueManager));
    rex::GuestRef<game::CueManager>(manager)->outputMode = 2;
    WriteBE<uint32_t>(game::kCueManagerPointer, manager);
  }
  // What a movie played as the game runs it needs besides the sound output
  // mode 2: a controllable clock, the audio library mixed by hand, voices
  // that take a frame's samples each pass, and a folder for its file.
  struct GameRun {
    vk8test::TestClock clock{48'000, 1'000'000};
    vk8test::ManualAudio audio;
    vk8test::RecordingVoices voices{0, kFrameSamples};
    vk8test::TempDir dir;
  };
  // The sound output mode 2, `run`'s audio library started and the
  // folder's scene movie (or its subtitled form) written as `file` of its
  // folder: the movie's bytes, empty when something failed.
  std::string PrepareSceneMovieRun(GameRun& run, const char* file, bool subtitled = false) {
    UseSoundOutputModeTwo();
    EXPECT_TRUE(run.audio.started());
    EXPECT_EQ(game::SndGetOutputMode(), 2);
    std::string problem;
    std::string bytes = gamefolder::SceneMovieBytes(problem, subtitled);
    EXPECT_FALSE(bytes.empty()) << problem;
    run.dir.Write(file, bytes);
    return run.audio.started() ? bytes : std::string();
  }
  // The file service's jobs given out so far (a file's open, a read with
  // its transfers) run to their end before the game goes on: its request
  // workers are threads, which a loaded machine runs late.
  static void FinishFileJobs() {
    console::HoldFileTransfers(false);
    console::CompleteHeldFileTransfers();
    if (game::EnterFileServiceLock()) {
      for (uint32_t i = 0; i < game::kSectorFileRecordCount; ++i) {
        const auto& r = *rex::GuestRef<game::SectorFileRecord>(game::SectorFileRecordAddress(i));
        if (r.inUse == 1 && r.jobSerial > 0) game::FlushWorkerRequestLocked(r.worker, r.jobSerial);
      }
      game::LeaveFileServiceLock();
    }
    console::HoldFileTransfers(true);
  }
  // Plays `block` as the game runs it (the workers stopped), for at most
  // `frames` frames: each frame the clock advances by a frame's samples,
  // the media core's worker passes run in their order (the tick group, the
  // background group while it reports work, the second tick group), then
  // the block's update and the per-frame group; then `frame` (false ends
  // the run) and the movie's poll. The file system answers each open and
  // read at once, after the pass that asked for it (transfers are held
  // while a pass runs): the pictures' and the track's data arrive on the
  // same frames whatever the machine's load.
  // While `hold` answers true the frame runs without the block's update:
  // the game takes no picture (a game frame that falls behind the movie's).
  void PlayAsTheGame(uint32_t block, vk8test::TestClock& clock, int frames, const std::function<bool()>& frame,
                     const std::function<bool()>& hold = nullptr) {
    game::MwStopWorkerThreads();
    console::HoldFileTransfers(true);
    const auto run_group = [](uint32_t group) {
      const int32_t result = game::MwRunServerGroup(group);
      FinishFileJobs();
      return result;
    };
    game::PlayMovie(block);
    const uint32_t handle = B(block).handle;
    for (int n = 0; n < frames; ++n) {
      clock.Advance(kFrameSamples);
      run_group(game::kSoundOutputPassGroup);
      for (int pass = 0; pass < 64 && run_group(6) != 0; ++pass) {
      }
      run_group(game::kFileServicePassGroup);
      if (!hold || !hold()) game::UpdateMovie(block);
      FinishFileJobs();
      run_group(5);
      const bool more = frame();
      game::MovieLibPoll(handle);
      if (!more) break;
    }
  }

  uint32_t renderer_ = 0, view_ = 0, name_ = 0, seen_ = 0;
  std::vector<uint32_t> blocks_;
  vk8test::LogCapture log_;
};

// --- Opening and closing -----------------------------------------------------------

TEST_F(MovieGlue, AnOpenTakesTheFirstFreeSlotAndQueuesTheFilePaused) {
  game::OpenMovieSilent(blocks_[0], name_);
  const VideoPlayback& b = B(blocks_[0]);
  EXPECT_EQ(b.state, game::kVideoStarting);
  EXPECT_EQ(std::string(b.fileName), "movies/test.mpg");
  EXPECT_EQ(b.pictureWidth, 1280);
  EXPECT_EQ(b.pictureHeight, 720);
  EXPECT_EQ(b.slot, 0);
  EXPECT_EQ(b.createParams.kind, 1);
  EXPECT_EQ(b.createParams.maxBitRate, 24'000'000);
  EXPECT_EQ(b.createParams.extraPictureBuffers, 2);
  EXPECT_EQ(b.createParams.workMemorySize, 10'271'095);
  EXPECT_GE(console::HeapBytesFrom(b.createParams.workMemory), 10'271'095u);
  ASSERT_NE(b.handle, 0u);
  const game::MovieHandle& h = H(blocks_[0]);
  EXPECT_EQ(h.queuedFiles, 1);
  EXPECT_EQ(h.status, 1) << "started";
  EXPECT_EQ(h.outputStart[0], 0) << "start flag cleared";
  EXPECT_EQ(h.outputStart[1], 1) << "so the input ends once the reader is idle";
  EXPECT_EQ(h.outputStart[2], 1) << "paused";
  EXPECT_EQ(h.noFrameDrop, 1);
  EXPECT_EQ(game::MovieIsPaused(b.handle), 1);
  EXPECT_EQ(b.soundOutputMemory, 0u);
  EXPECT_EQ(Count("[movie] movies/test.mpg: slot 0, 10,271,095 bytes of work memory"), 1);
  EXPECT_EQ(game::GetMovieFrameTexture(blocks_[0], 0), 0u) << "no picture yet";
}

TEST_F(MovieGlue, EightMoviesHaveTheirOwnSlotsAndANinthOrALongNameIsRefused) {
  for (uint32_t i = 0; i < 8; ++i) {
    game::OpenMovieSilent(blocks_[i], name_);
    EXPECT_EQ(B(blocks_[i]).slot, int32_t(i));
    EXPECT_EQ(game::MoviePlaneKey(int32_t(i), 0, 0), 0x0A000700u + 6 * i);
    EXPECT_EQ(game::MoviePlaneKey(int32_t(i), 1, 2), 0x0A000700u + 6 * i + 5);
  }
  game::OpenMovieSilent(blocks_[8], name_);
  EXPECT_EQ(B(blocks_[8]).state, game::kVideoFailed);
  EXPECT_EQ(B(blocks_[8]).handle, 0u);
  EXPECT_EQ(Count("all eight movie slots are in use"), 1);
  game::PlayMovie(blocks_[8]);
  game::StopMovie(blocks_[8]);
  EXPECT_EQ(B(blocks_[8]).state, game::kVideoFailed) << "a refused movie stays refused";
  // Closing one frees exactly its slot, which the next open takes.
  const uint32_t work = B(blocks_[3]).createParams.workMemory;
  game::CloseMovie(blocks_[3]);
  EXPECT_EQ(console::HeapBytesFrom(work), 0u);
  game::OpenMovieSilent(blocks_[8], name_);
  EXPECT_EQ(B(blocks_[8]).slot, 3);
  // A name of 64 characters does not fit the block.
  const uint32_t long_name = Next(80);
  rex::WriteGuestString(long_name, std::string(64, 'n'));
  game::CloseMovie(blocks_[8]);
  game::OpenMovieSilent(blocks_[8], long_name);
  EXPECT_EQ(B(blocks_[8]).state, game::kVideoFailed);
  EXPECT_EQ(B(blocks_[8]).handle, 0u);
  EXPECT_EQ(Count("the file name is longer than 63 characters"), 1);
  rex::WriteGuestString(long_name, std::string(63, 'n'));
  game::OpenMovieSilent(blocks_[8], long_name);
  EXPECT_NE(B(blocks_[8]).handle, 0u);
}

// --- Control -------------------------------------------------------------------------

TEST_F(MovieGlue, PauseLoopAndPlayFollowTheirBytesAndStates) {
  const uint32_t block = blocks_[0];
  game::OpenMovieSilent(block, name_);
  game::PauseMovie(block, 2);
  EXPECT_EQ(game::MovieIsPaused(B(block).handle), 0) << "only 1 pauses";
  game::PauseMovie(block, 0x101);
  EXPECT_EQ(game::MovieIsPaused(B(block).handle), 1) << "the low byte counts";
  game::SetMovieLoop(block, 1);
  EXPECT_EQ(B(block).loopCount, -1);
  game::SetMovieLoop(block, 2);
  EXPECT_EQ(B(block).loopCount, 0);
  struct Case {
    int32_t state, after;
    int32_t queued;  // files queued after the call
    int32_t paused;
  };
  const Case cases[] = {{game::kVideoStarting, game::kVideoStarting, 1, 0},
                        {game::kVideoStartedPaused, game::kVideoStartedPaused, 1, 0},
                        {game::kVideoPlaying, game::kVideoPlaying, 1, 1},
                        {game::kVideoPausedPicture, game::kVideoPausedPicture, 1, 1},
                        {game::kVideoFailed, game::kVideoFailed, 1, 1},
                        {game::kVideoFinished, game::kVideoStarting, 2, 0},
                        {game::kVideoIdle, game::kVideoStarting, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    game::CloseMovie(block);
    game::OpenMovieSilent(block, name_);
    B(block).playCount = 5;
    B(block).state = c.state;
    game::PlayMovie(block);
    EXPECT_EQ(B(block).state, c.after);
    EXPECT_EQ(H(block).queuedFiles, c.queued);
    EXPECT_EQ(game::MovieIsPaused(B(block).handle), c.paused);
    EXPECT_EQ(B(block).playCount, c.queued == 2 ? 0 : 5);
  }
  game::StopMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoFinished);
  EXPECT_EQ(H(block).status, 0);
  EXPECT_EQ(H(block).queuedFiles, 0);
}

TEST_F(MovieGlue, TheStateFollowsTheLibrarysStatusAndThePause) {
  const uint32_t block = blocks_[0];
  game::OpenMovieSilent(block, name_);
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoStarting) << "status 1, preparing";
  Playing(block);
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoStartedPaused) << "playing while paused before play started";
  game::PlayMovie(block);
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoPlaying);
  game::PauseMovie(block, 1);
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoPausedPicture);
  H(block).status = 3;
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoPausedPicture) << "paused at the end";
  // The end gives the stream's clock and its counters, once.
  const uint32_t stream = H(block).streamObject;
  game::StreamAt(stream).clock.clockTime = 3 * 59940 / 2;
  game::StreamAt(stream).clock.clockScale = 59940;
  game::StatisticsOf(stream).framesOut = 4;
  game::StatisticsOf(stream).stallCount = 1;
  game::PauseMovie(block, 0);
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoFinished);
  game::UpdateMovie(block);
  EXPECT_EQ(Count("[movie] movies/test.mpg finished after 1.50 s of clock: 4 pictures, 1 stalls"), 1);
  H(block).status = 4;
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoFailed);
  H(block).status = 0;
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoIdle) << "state 6 lasts only while the library reports it";
  // A failed stream object ends a playing movie (an error state would
  // answer no end query).
  H(block).status = 2;
  S(block).streamState = -4;
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoFinished);
}

// --- Pictures and plane textures -----------------------------------------------------

TEST_F(MovieGlue, EveryPictureBecomesOneOfTwoAlternatingSetsOfThreePlaneTextures) {
  const uint32_t block = blocks_[1];
  game::OpenMovieSilent(blocks_[0], name_);
  game::OpenMovieSilent(block, name_);  // slot 1
  game::PlayMovie(block);
  Playing(block);
  TakePackets();
  constexpr int32_t kW = 72, kH = 40;
  const uint32_t pictures[3] = {MakePicture(0, kW, kH), MakePicture(1, kW, kH), MakePicture(2, kW, kH)};
  const uint32_t sizes[3][2] = {{72, 40}, {36, 20}, {36, 20}};
  game::UpdateMovie(block);
  EXPECT_EQ(game::GetMovieFrameTexture(block, 0), 0u) << "no picture handed out yet";
  EXPECT_TRUE(TakePackets().empty());
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(game::QueueStreamPicture(H(block).streamObject, pictures[n], 0), 0);
    game::UpdateMovie(block);
    const VideoPlayback& b = B(block);
    const uint32_t set = n % 2;
    EXPECT_EQ(b.backBuffer, int32_t(1 - set));
    EXPECT_EQ(b.pictureWidth, kW);
    EXPECT_EQ(b.pictureHeight, kH);
    std::vector<Packet> packets = TakePackets();
    std::size_t at = 0;
    if (n == 0) {
      // Six textures: set 0 planes 0..2, then set 1, keys of slot 1.
      ASSERT_GE(packets.size(), 6u);
      for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(packets[k].type, 44u);
        EXPECT_EQ(packets[k].words[1], 0x0A000700u + 6 + k);
        EXPECT_EQ(packets[k].words[2], sizes[k % 3][0]);
        EXPECT_EQ(packets[k].words[3], sizes[k % 3][1]);
        EXPECT_EQ(packets[k].words[4], 0x04900002u);
      }
      at = 6;
    }
    ASSERT_EQ(packets.size(), at + 3);
    for (uint32_t p = 0; p < 3; ++p) {
      EXPECT_EQ(packets[at + p].type, 45u);
      EXPECT_EQ(packets[at + p].words[0], sizes[p][0]);
      EXPECT_EQ(packets[at + p].words[1], sizes[p][1]);
      EXPECT_EQ(packets[at + p].words[2], ReadBE<uint32_t>(b.planeTextures[set][p])) << "the entry's texture";
      EXPECT_EQ(packets[at + p].words[3], uint32_t(b.planeBuffers[set][p]));
      EXPECT_TRUE(PlaneHolds(block, set, p, n, sizes[p][0], sizes[p][1])) << "plane " << p;
      EXPECT_EQ(game::GetMovieFrameTexture(block, p), uint32_t(b.planeTextures[set][p]));
    }
    EXPECT_EQ(ReadBE<int32_t>(pictures[n] - 8), 0) << "handed back";
    EXPECT_EQ(H(block).returnedCount, H(block).deliveredCount);
  }
  // The set the render thread may still read (picture 1's) is untouched
  // until the picture after next.
  EXPECT_TRUE(PlaneHolds(block, 1, 0, 1, 72, 40));
  EXPECT_TRUE(PlaneHolds(block, 0, 0, 2, 72, 40));
  // A frame without a picture changes neither the planes nor the textures.
  const uint32_t texture = game::GetMovieFrameTexture(block, 0);
  game::UpdateMovie(block);
  EXPECT_TRUE(TakePackets().empty());
  EXPECT_EQ(game::GetMovieFrameTexture(block, 0), texture);
  // Closing releases the six keys and frees the buffers.
  const uint32_t buffer = B(block).planeBuffers[1][2];
  game::CloseMovie(block);
  EXPECT_EQ(console::HeapBytesFrom(buffer), 0u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(game::FindTextureInMap(0x0A000700u + 6 + k), 0u);
}

TEST_F(MovieGlue, PicturesLargerThanTheHandleOrOfAnotherSizeAreNotCopied) {
  const uint32_t block = blocks_[0];
  game::OpenMovieSilent(block, name_);
  Playing(block);
  ASSERT_EQ(game::QueueStreamPicture(H(block).streamObject, MakePicture(0, 1296, 32), 0), 0);
  game::UpdateMovie(block);
  EXPECT_EQ(B(block).state, game::kVideoFailed);
  EXPECT_EQ(B(block).planeBuffers[0][0], 0u);
  EXPECT_EQ(Count("a picture of 1296 x 32 does not fit 1280 x 720"), 1);
  EXPECT_EQ(H(block).returnedCount, 1) << "the picture went back all the same";
  game::CloseMovie(block);
  game::OpenMovieSilent(block, name_);
  Playing(block);
  for (const auto& [w, h] : {std::pair{64, 32}, std::pair{80, 32}, std::pair{80, 32}, std::pair{64, 32}}) {
    ASSERT_EQ(game::QueueStreamPicture(H(block).streamObject, MakePicture(uint32_t(w), w, h), 0), 0);
    game::UpdateMovie(block);
  }
  EXPECT_EQ(B(block).pictureWidth, 64);
  EXPECT_EQ(B(block).backBuffer, 0) << "two pictures of the first size were copied";
  EXPECT_EQ(Count("a picture of 80 x 32 after pictures of 64 x 32 is not copied"), 1) << "once";
  EXPECT_EQ(B(block).state, game::kVideoStartedPaused) << "opened paused, the library playing";
}

// The file is queued again once per pass, when the position crosses 2,000 ms
// into the pass: a period of 10 s (length 300 at the stream's 30 pictures a
// second, rate code 5 of its sequence header; 300 x 1,000 / (0.001 x 30,000)
// in single precision is 9,999.999, truncated to 9,999 ms).
TEST_F(MovieGlue, LoopingQueuesTheFileOncePerPassAsTheLoopCountAllows) {
  struct Case {
    int32_t loop;
    int32_t queued;
  };
  // Positions 0, 1,500, 2,500 (first crossing), 9,000, 11,000, 12,500
  // (second), 21,000, 22,100 (third), 22,500.
  const int32_t positions[] = {0, 1500, 2500, 9000, 11000, 12500, 21000, 22100, 22500};
  for (const Case& c : {Case{-1, 3}, Case{0, 0}, Case{2, 2}}) {
    SCOPED_TRACE(c.loop);
    const uint32_t block = blocks_[0];
    game::OpenMovieSilent(block, name_);
    B(block).loopCount = c.loop;
    B(block).state = game::kVideoFinished;
    game::PlayMovie(block);
    // The start flag (more files follow) stays set while the loop may queue
    // the file again; cleared when the last pass is queued.
    EXPECT_EQ(H(block).outputStart[0], c.loop != 0 ? 1 : 0) << "played";
    Playing(block);
    S(block).clock.currentTimeCode.rateCode = 5;
    for (auto& entry : H(block).packetRing) {
      entry.valid = 1;
      entry.recordWord = 300;
    }
    const int32_t before = H(block).queuedFiles;
    uint32_t n = 0;
    for (const int32_t position : positions) {
      ASSERT_EQ(game::QueueStreamPicture(H(block).streamObject, MakePicture(n++, 32, 16, position), 0), 0);
      game::UpdateMovie(block);
      EXPECT_EQ(B(block).period, 9999);
      EXPECT_EQ(B(block).position, position);
      game::UpdateMovie(block);  // no picture: no crossing
    }
    EXPECT_EQ(H(block).queuedFiles - before, c.queued);
    EXPECT_EQ(B(block).playCount, c.queued);
    EXPECT_EQ(H(block).outputStart[0], c.loop == -1 ? 1 : 0) << "after the passes";
    EXPECT_EQ(H(block).outputStart[1], c.loop == -1 ? 0 : 1) << "the input's end pending";
    game::CloseMovie(block);
  }
}

// The handle's start flag (more files follow the ones queued) and its
// pending input end follow the loop: set while the loop may queue the file
// again, which calls off an end still pending; cleared (the end pending
// again) when the loop is turned off. A stopped play follows at its next
// play.
TEST_F(MovieGlue, TheStartFlagStaysSetWhileTheLoopMayQueueTheFileAgain) {
  const uint32_t block = blocks_[0];
  const auto flags = [&] { return std::pair<int, int>{H(block).outputStart[0], H(block).outputStart[1]}; };
  using Flags = std::pair<int, int>;
  game::OpenMovieSilent(block, name_);
  EXPECT_EQ(flags(), (Flags{0, 1})) << "opened: the input ends once read";
  game::SetMovieLoop(block, 1);
  EXPECT_EQ(flags(), (Flags{1, 0})) << "looping: the pending end is called off";
  EXPECT_EQ(game::GetHandleSlotWord(H(block).streamObject, 49), 1) << "end codes between files do not end";
  game::SetMovieLoop(block, 0);
  EXPECT_EQ(flags(), (Flags{0, 1})) << "the loop turned off";
  game::StopMovie(block);
  game::SetMovieLoop(block, 1);
  EXPECT_EQ(flags().first, 0) << "stopped: nothing until the next play";
  struct Case {
    uint32_t loop;
    Flags played;
  };
  for (const Case& c : {Case{1, {1, 0}}, Case{0, {0, 1}}}) {
    SCOPED_TRACE(c.loop);
    game::StopMovie(block);
    game::SetMovieLoop(block, c.loop);
    game::PlayMovie(block);
    EXPECT_EQ(B(block).state, game::kVideoStarting);
    EXPECT_EQ(flags(), c.played);
  }
  game::CloseMovie(block);
}

// A play whose stream recorded an error ends; the next play starts without
// that error, whether the stream was stopped from a failed state (it is
// rebuilt) or already stood stopped (state 1: not rebuilt), and its error
// callback stays the library's.
TEST_F(MovieGlue, AReplayStartsWithoutTheErrorOfThePlayBefore) {
  const uint32_t block = blocks_[0];
  game::OpenMovieSilent(block, name_);
  const uint32_t callback = S(block).errors.errorCallback;
  ASSERT_NE(callback, 0u);
  for (const int32_t state : {1, 4}) {
    SCOPED_TRACE(state);
    S(block).streamState = state;
    game::RecordMovieError(H(block).streamObject, int32_t(0xFF000D03));
    EXPECT_EQ(S(block).streamState, -state);
    // A stop that stood the failed stream at state 1 (the end of playback
    // stops it so) for the first case.
    if (state == 1) S(block).streamState = 1;
    EXPECT_EQ(S(block).errors.firstError, int32_t(0xFF000D03));
    game::StopMovie(block);
    game::PlayMovie(block);
    EXPECT_EQ(B(block).state, game::kVideoStarting);
    EXPECT_EQ(S(block).errors.firstError, 0) << "the replay's stream has no error";
    EXPECT_EQ(S(block).errors.errorCallback, callback);
    EXPECT_GT(S(block).streamState, 0);
  }
  game::CloseMovie(block);
}

// --- The handle update ---------------------------------------------------------------

TEST_F(MovieGlue, LatePicturesAreDroppedAtMostExtraBuffersTimesUnlessFrameDropIsOff) {
  const uint32_t block = blocks_[0];
  game::OpenMovieSilent(block, name_);
  const uint32_t handle = B(block).handle;
  const uint32_t stream = H(block).streamObject;
  const uint32_t info = Next(sizeof(game::MoviePictureInfo));
  std::vector<uint32_t> pictures;
  for (uint32_t n = 0; n < 5; ++n) pictures.push_back(MakePicture(n, 32, 16));
  for (const uint32_t p : pictures) ASSERT_EQ(game::QueueStreamPicture(stream, p, 1), 0);
  game::MovieUpdateHandle(handle, info);
  EXPECT_EQ(ReadBE<uint32_t>(info), ReadBE<uint32_t>(pictures[0] + 32)) << "frame drop off: the first is handed out";
  game::MovieReturnPicture(handle);
  game::MovieSetNoFrameDrop(handle, 0);
  game::MovieUpdateHandle(handle, info);
  EXPECT_EQ(ReadBE<uint32_t>(info), ReadBE<uint32_t>(pictures[3] + 32)) << "two dropped, the third due one out";
  EXPECT_EQ(game::MovieGetDroppedCount(handle), 2);
  EXPECT_EQ(ReadBE<int32_t>(pictures[1] - 8), 0);
  EXPECT_EQ(ReadBE<int32_t>(pictures[3] - 8), 1) << "lent until it is handed back";
  EXPECT_EQ(H(block).ringRead, 3) << "the picture number";
  // Handing back twice returns it once.
  game::MovieReturnPicture(handle);
  const int32_t returned = H(block).returnedCount;
  game::MovieReturnPicture(handle);
  EXPECT_EQ(H(block).returnedCount, returned);
  // No picture ready: only word 0 changes.
  game::MovieUpdateHandle(handle, info);  // picture 4
  game::MovieReturnPicture(handle);
  for (uint32_t i = 1; i < 36; ++i) WriteBE<uint32_t>(info + 4 * i, 0xABCD0000 + i);
  game::MovieUpdateHandle(handle, info);
  EXPECT_EQ(ReadBE<uint32_t>(info), 0u);
  for (uint32_t i = 1; i < 36; ++i) EXPECT_EQ(ReadBE<uint32_t>(info + 4 * i), 0xABCD0000 + i);
  // A closed handle zeroes the record.
  game::CloseMovie(block);
  game::MovieUpdateHandle(handle, info);
  for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(ReadBE<uint32_t>(info + 4 * i), 0u);
}

TEST_F(MovieGlue, ThePictureDescriptionCarriesThePicturesWordsFieldModeAndUserData) {
  game::OpenMovieSilent(blocks_[0], name_);
  const uint32_t handle = B(blocks_[0]).handle;
  const uint32_t picture = MakePicture(7, 32, 16, 4500, 1000);
  game::MoviePicture& m = *rex::GuestRef<game::MoviePicture>(picture);
  S(blocks_[0]).clock.currentTimeCode.rateCode = 4;  // 29.97 pictures a second
  m.outputMode = 2;
  m.codingType = 3;
  m.info2 = 11;
  m.info3 = 12;
  m.frameWords[game::kPictureFrameWord19] = 3000;
  m.frameWords[0] = 16;
  m.frameWords[1] = 17;
  m.presence = 2;
  m.time = 0x1122334455667788;
  // A side-data slot of 10 bytes: start code and 6 bytes of user data.
  const uint32_t slot = Next(8), data = Next(16);
  WriteBE<uint32_t>(slot, data);
  WriteBE<int32_t>(slot + 4, 10);
  m.frameWords[game::kPictureSideDataWord] = int32_t(slot);
  const uint32_t info = Next(sizeof(game::MoviePictureInfo));
  ASSERT_EQ(game::QueueStreamPicture(H(blocks_[0]).streamObject, picture, 0), 0);
  game::MovieUpdateHandle(handle, info);
  const game::MoviePictureInfo& i = *rex::GuestRef<game::MoviePictureInfo>(info);
  EXPECT_EQ(i.frameAddress, m.frameAddress);
  EXPECT_EQ(i.outputKind, 2);
  EXPECT_EQ(i.codingType, 3);
  EXPECT_EQ(i.info2, 11);
  EXPECT_EQ(i.info3, 12);
  EXPECT_EQ(i.rate, 29970);
  // 4,500 x 29,970 / (1,000 x 1,000) = 134.865: frame 134.
  EXPECT_EQ(i.frameNumber, 134);
  EXPECT_EQ(i.frameCopy, 134);
  EXPECT_EQ(i.entryFrame, 89) << "3,000 x 29,970 / 1,000,000";
  EXPECT_EQ(i.timeValue, 4500);
  EXPECT_EQ(i.timeUnit, 1000);
  EXPECT_EQ(i.pictureNumber, 7);
  EXPECT_EQ(i.frameWord16, 16);
  EXPECT_EQ(i.frameWord17, 17);
  EXPECT_EQ(i.userData, 0u) << "the handle's own control block: no user data";
  EXPECT_EQ(i.userDataLength, 0);
  EXPECT_EQ(i.fieldMode, 2) << "a frame picture whose byte 85 is 0";
  EXPECT_EQ(i.pictureTail[0], 2);
  EXPECT_EQ(uint32_t(i.pictureTail[1]), 0x11223344u);
  EXPECT_EQ(uint32_t(i.pictureTail[2]), 0x55667788u);
  EXPECT_EQ(H(blocks_[0]).highestPicture, 7);
  struct Case {
    int32_t structure;
    uint8_t byte85;
    int32_t mode;
  };
  for (const Case& c : {Case{1, 1, 2}, Case{2, 0, 2}, Case{3, 1, 0}, Case{3, 0, 2}, Case{0, 0, 0}, Case{4, 0, 0}}) {
    m.info14 = c.structure;
    m.infoBytes[0] = c.byte85;
    EXPECT_EQ(game::PictureFieldMode(handle, picture, 0, 0), c.mode) << c.structure << " " << int(c.byte85);
  }
  // A marked entry gives field mode 2 whatever the picture.
  const uint32_t entry = Next(32);
  WriteBE<uint8_t>(entry + 18, game::kUserDataMarkCharacter);
  EXPECT_EQ(game::PictureFieldMode(handle, picture, entry, 20), 2);
  // With a control block of the caller's the user data is passed on past
  // its start code; a slot of 4 bytes as it is.
  game::MovieHandle& h = H(blocks_[0]);
  h.controlBlockPtr = Next(12);
  game::FillPictureUserData(handle, picture, info);
  EXPECT_EQ(i.userData, data + 4);
  EXPECT_EQ(i.userDataLength, 6);
  WriteBE<int32_t>(slot + 4, 4);
  game::FillPictureUserData(handle, picture, info);
  EXPECT_EQ(i.userData, data);
  EXPECT_EQ(i.userDataLength, 4);
  h.controlBlockPtr = rex::HostToGuest(h.controlBlock);
  EXPECT_EQ(game::FrameNumberOfTime(4500, 29970, 0), 0);
  EXPECT_EQ(game::MapOutputKind(1), 1);
  EXPECT_EQ(game::MapOutputKind(7), 3);
  EXPECT_EQ(game::CheckCodingType(5), 1);
}

TEST_F(MovieGlue, FramePlanesLieBehindTheLumaAtPitchesOf128) {
  const uint32_t planes = Next(sizeof(game::MoviePlanes));
  game::MovieGetPicturePlanes(0x50000000, 720, 480, planes);
  const game::MoviePlanes& p = *rex::GuestRef<game::MoviePlanes>(planes);
  EXPECT_EQ(p.base[0], 0x50000000u);
  EXPECT_EQ(p.base[1], 0x50000000u + 368640u);
  EXPECT_EQ(p.base[2], 0x50000000u + 368640u + 92160u);
  EXPECT_EQ(p.pitch[0], 768);
  EXPECT_EQ(p.pitch[1], 384);
  EXPECT_EQ(p.pitch[2], 384);
  game::MovieGetPicturePlanes(0x50000000, 1280, 720, planes);
  EXPECT_EQ(p.pitch[0], 1280);
  EXPECT_EQ(p.pitch[1], 640);
  EXPECT_EQ(p.base[1], 0x50000000u + 1280u * 720u);
}

// --- Control entries -------------------------------------------------------------------

TEST_F(MovieGlue, ControlEntriesKeepTheirFlagsCountsAndDescriptors) {
  game::OpenMovieSilent(blocks_[0], name_);
  const uint32_t handle = B(blocks_[0]).handle;
  game::MovieHandle& h = H(blocks_[0]);
  game::StreamHandle& s = S(blocks_[0]);
  // Resuming a handle that is not paused does nothing at all.
  game::MovieSetPause(handle, 0);
  game::MovieSetPause(handle, 0);
  EXPECT_EQ(h.outputStart[2], 0);
  s.holdFlag = 7;
  game::MovieSetPause(handle, 0);
  EXPECT_EQ(s.holdFlag, 7) << "no stream call";
  s.holdFlag = 0;
  // The start flag sets slot 49 once; 0 after 1 makes the input end pending.
  h.outputStart[1] = 0;
  s.effectiveOptions[49] = 0;
  game::MovieSetStartFlag(handle, 1);
  EXPECT_EQ(s.effectiveOptions[49], 1);
  s.effectiveOptions[49] = 0;
  game::MovieSetStartFlag(handle, 1);
  EXPECT_EQ(s.effectiveOptions[49], 0);
  game::MovieSetStartFlag(handle, 0);
  EXPECT_EQ(h.outputStart[1], 1);
  h.outputStart[1] = 0;
  game::MovieSetStartFlag(handle, 0);
  EXPECT_EQ(h.outputStart[1], 0);
  // Stopping a stopped handle runs the stop again; the first stop dropped
  // the running queue's file.
  game::MovieStopHandle(handle);
  game::MovieStopHandle(handle);
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.queuedFiles, 0);
  for (int i = 0; i < 3; ++i) game::MovieEnqueueFile(handle, name_);
  EXPECT_EQ(h.queuedFiles, 3);
  for (int i = 3; i < 16; ++i) game::MovieEnqueueFile(handle, name_);
  EXPECT_EQ(h.queuedFiles, 16);
  EXPECT_EQ(h.status, 0);
  game::MovieEnqueueFile(handle, name_);
  EXPECT_EQ(h.status, 4) << "the reader's queue holds 16 files: a 17th is refused";
  EXPECT_EQ(Count("movies/test.mpg cannot be queued"), 1);
  // A restart with another source gives the other-source descriptor.
  const uint32_t source = Next(32);
  game::MovieRestartWithSource(handle, source);
  EXPECT_EQ(h.status, 1);
  // The descriptor: {kind, source, a, b, c, d}.
  const game::LeastStreamRecord& r = L(blocks_[0]);
  const int32_t other[6] = {2, int32_t(source), 0, 0, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(r.input[i], other[i]) << i;
  game::MovieRestartLocked(handle, h.filePlayer);
  const int32_t file[6] = {0, int32_t(h.filePlayer), int32_t(h.readBuffer), h.readBufferBytes, h.readHeaderBytes, 0};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(r.input[i], file[i]) << i;
  // Volume: the glue's scale, then the volume routine of the stream's sound
  // output stage (the fourth word of its working object).
  vk8test::FakeRoutines fakes;
  std::vector<uint32_t> volume_calls;
  const uint32_t sound_object = Next(32);
  WriteBE<uint32_t>(sound_object + 12, fakes.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    volume_calls = {ctx.r3.u32, ctx.r4.u32};
    ctx.r3.u64 = 0;
  }));
  game::StageOf(h.streamObject, game::kSoundOutputStage).instance = sound_object;
  s.effectiveOptions[game::kOptionSoundOn] = 1;
  game::SetMovieVolume(blocks_[0], 0.5f);
  EXPECT_EQ(volume_calls, (std::vector<uint32_t>{uint32_t(h.streamObject), 50u}));
  game::StageOf(h.streamObject, game::kSoundOutputStage).instance = 0;
  EXPECT_EQ(game::MovieCalcSoundOutputSize(), 520596);
}

TEST_F(MovieGlue, StatusTimeAndTheEndOfSupply) {
  game::OpenMovieSilent(blocks_[0], name_);
  const uint32_t handle = B(blocks_[0]).handle;
  game::MovieHandle& h = H(blocks_[0]);
  h.status = 2;
  S(blocks_[0]).streamState = 3;
  EXPECT_EQ(game::MovieGetRawStatus(handle), 1) << "prepared, not yet playing";
  S(blocks_[0]).streamState = 6;
  EXPECT_EQ(game::MovieGetRawStatus(handle), 2);
  const uint32_t words = Next(8);
  game::MovieGetTime(handle, words, words + 4);
  EXPECT_EQ(ReadBE<int32_t>(words), 0) << "a negative stream time gives 0 / 1";
  EXPECT_EQ(ReadBE<int32_t>(words + 4), 1);
  // A running clock's reading is the playback time: 90 ticks of 30 a second.
  S(blocks_[0]).clock.clockTime = 90;
  S(blocks_[0]).clock.clockScale = 30;
  game::MovieGetTime(handle, words, words + 4);
  EXPECT_EQ(ReadBE<int32_t>(words), 90);
  EXPECT_EQ(ReadBE<int32_t>(words + 4), 30);
  // The reader has played its file out.
  rex::GuestRef<game::FileReader>(h.readerOutput)->status = 3;
  game::MovieTerminateSupply(handle);
  EXPECT_EQ(h.supplyEnded, 1);
  EXPECT_EQ(Input(blocks_[0]).endOfData, 1) << "the input track's end";
  Input(blocks_[0]).endOfData = 0;
  game::MovieTerminateSupply(handle);
  EXPECT_EQ(Input(blocks_[0]).endOfData, 0) << "the second time changes nothing";
  // The frame step stops a handle whose supply ended once it drained.
  game::MwExecuteServer();
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.supplyEnded, 0);
  game::MovieTerminateSupply(handle);
  EXPECT_EQ(Input(blocks_[0]).endOfData, 0) << "a stopped handle: nothing";
  game::CloseMovie(blocks_[0]);
  game::SetMovieLibError(0);
  EXPECT_EQ(game::MovieGetRawStatus(handle), 0);
  EXPECT_EQ(game::MovieContext()->lastError, -12);
  game::MovieSetFrameAccessMode(handle, 1);
  game::MovieSetFrameAccessMode(handle, 2);
  EXPECT_EQ(game::HandleAt(handle).frameAccessMode, 1);
}

// A pause or resume while the stream plays stops or restarts its clock: each
// is said once with the clock's seconds (a reader of the log places the
// pictures on the clock across it); a repeated call, or one before the
// stream plays or after it finished, says nothing.
TEST_F(MovieGlue, APauseOrResumeWhileTheStreamPlaysSaysTheClocksSecondsOnce) {
  const uint32_t block = blocks_[0];
  game::OpenMovieSilent(block, name_);
  game::PauseMovie(block, 0);
  EXPECT_EQ(Count("resumed after"), 0) << "not playing yet";
  Playing(block);
  const uint32_t stream = H(block).streamObject;
  game::StreamAt(stream).clock.clockTime = 59940 * 9 / 4;
  game::StreamAt(stream).clock.clockScale = 59940;
  game::PauseMovie(block, 1);
  game::PauseMovie(block, 1);
  EXPECT_EQ(game::MovieIsPaused(B(block).handle), 1);
  EXPECT_EQ(Count("[movie] movies/test.mpg paused after 2.25 s of clock"), 1);
  game::PauseMovie(block, 0);
  game::PauseMovie(block, 0);
  EXPECT_EQ(game::MovieIsPaused(B(block).handle), 0);
  EXPECT_EQ(Count("[movie] movies/test.mpg resumed after 2.25 s of clock"), 1);
  S(block).streamState = 6;
  game::PauseMovie(block, 1);
  EXPECT_EQ(game::MovieIsPaused(B(block).handle), 1) << "the pause still applies";
  EXPECT_EQ(Count("paused after"), 1) << "nothing said once the stream finished";
  // Its pictures' end, where the clock stands, is said once at the next
  // update, though the paused movie's end is not reported yet.
  game::UpdateMovie(block);
  game::UpdateMovie(block);
  EXPECT_EQ(Count("[movie] movies/test.mpg pictures ended after 2.25 s of clock"), 1);
  EXPECT_EQ(Count("finished after"), 0);
}

// --- The folder's movie, read through the media layer ---------------------------------

TEST_F(MovieGlue, TheFoldersMapVideosCarryTheNamesTheLayersOfVideosOneAndFiveOpen) {
  vk8test::TempDir dir;
  std::string problem;
  ASSERT_TRUE(gamefolder::WriteMapVideos(dir.path(), problem)) << problem;
  // subtitled.mpg also carries the extra output's container.
  const std::string bytes[2] = {gamefolder::SceneMovieBytes(problem, true), gamefolder::SceneMovieBytes(problem)};
  EXPECT_NE(bytes[0], bytes[1]);
  Claim(game::kMovieLayerClassTable, game::kMovieLayerImageDataEnd - game::kMovieLayerClassTable);
  game::WriteMovieLayerImageData();
  const uint32_t kinds[] = {1, 5};
  for (std::size_t k = 0; k < 2; ++k) {
    // The layer's name: the prefix, then the kind's name.
    const std::string name = rex::ReadGuestString(ReadBE<uint32_t>(game::kMovieNamePrefix)) +
                             rex::ReadGuestString(ReadBE<uint32_t>(game::kMovieKindNames + 4 * kinds[k]));
    EXPECT_EQ(name, gamefolder::kMapVideoFiles[k]);
    EXPECT_TRUE(vk8test::ReadFile(dir.path() / name) == bytes[k]) << name << ": the scene movie's pictures";
  }
}

// A movie whose file is not in the folder: the file queue cannot open it
// and the handle fails; the movie ends as soon as the queue has tried
// (finished, which the layers' end query answers; failed would answer none
// and its player would wait for ever), said once however often it is
// updated, and a new play ends the same way.
TEST_F(MovieGlue, AMovieWhoseFileCannotBeOpenedEndsAtOnce) {
  vk8test::TempDir dir;
  const uint32_t block = OpenFolderMovie(dir, "movies/missing.mpg");
  game::PlayMovie(block);
  const auto step = [&] {
    game::MwExecuteServer();
    game::ServiceFileQueuesLocked();
    game::RunFileService();
    game::UpdateMovie(block);
  };
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play);
    // The queue's open (on the media worker) fails; the handle's service
    // then sees it.
    vk8test::AwaitTrue([&] {
      step();
      return game::GetFileQueueState(H(block).fileReader) == 3;
    });
    step();
    EXPECT_EQ(int32_t(H(block).status), 4) << "the handle failed";
    EXPECT_EQ(B(block).state, game::kVideoFinished);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(B(block).state, game::kVideoFinished) << "it stays ended";
    EXPECT_EQ(Count("[movie] movies/missing.mpg: its file cannot be read: the movie ends"), play + 1) << "once a play";
    if (play == 0) game::PlayMovie(block);
  }
  EXPECT_EQ(Count("finished after"), 0) << "no clock to report";
  game::CloseMovie(block);
  game::MwStopServices();
  console::ResetFileSystemForTesting();
}

TEST_F(MovieGlue, TheFoldersMovieIsReadWholeOnceIntoTheFilePlayersRing) {
  vk8test::TempDir dir;
  std::string problem;
  const std::string bytes = gamefolder::SceneMovieBytes(problem);
  ASSERT_FALSE(bytes.empty()) << problem;
  ASSERT_EQ(bytes.size() % 2048, 0u) << "whole packs";
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\xBA", 4)) << "the header pack first";
  EXPECT_EQ(bytes.substr(2048, 4), std::string("\0\0\1\xBA", 4)) << "then the system stream's packs";
  const uint32_t block = OpenFolderMovie(dir, bytes);
  game::SetMovieLoop(block, 1);
  game::PlayMovie(block);
  EXPECT_EQ(H(block).status, 1) << "starting";
  // The sound player's file service steps the queue (its server callback is
  // not built): each read lands in the ring's free side and is put to its
  // data side, which is taken here as the source stage would take it.
  const uint32_t ring = H(block).filePlayer;
  const uint32_t span = Next(8);
  std::string read;
  vk8test::AwaitTrue([&] {
    game::MwExecuteServer();
    game::UpdateMovie(block);
    game::ServiceFileQueuesLocked();
    game::RunFileService();
    while (game::GetAvailable(ring, 1) > 0) {
      game::TakeRegion(ring, 1, game::GetAvailable(ring, 1), span);
      const uint32_t at = ReadBE<uint32_t>(span);
      const int32_t length = ReadBE<int32_t>(span + 4);
      for (int32_t i = 0; i < length; ++i) read.push_back(char(ReadBE<uint8_t>(at + uint32_t(i))));
      game::PutRegion(ring, 0, span);
    }
    return game::GetFileQueueCount(H(block).fileReader) == 0 || H(block).status == 4;
  });
  EXPECT_EQ(read.size(), bytes.size());
  EXPECT_TRUE(read == bytes) << "every byte once, in order";
  EXPECT_EQ(Count("[movie] movies/scene_a.mpg: " + std::to_string(bytes.size() / 2048) + " sectors read"), 1);
  game::ServiceFileQueuesLocked();
  EXPECT_EQ(game::GetStateByte(H(block).readerOutput), 3) << "the reader played its file out";
  // The stream service steps the handle's stream: it waits in preparing
  // until its output stages are ready (the library's stage tables have no
  // sound stage yet), so the handle stays starting.
  EXPECT_EQ(S(block).streamState, 2);
  EXPECT_EQ(H(block).status, 1);
  const uint32_t handle = B(block).handle;
  game::CloseMovie(block);
  EXPECT_EQ(game::HandleAt(handle).state, 0);
  EXPECT_EQ(game::DeviceLayer()->files[0].deviceFile, 0u) << "the file was closed";
  EXPECT_EQ(Count("[movie] movies/scene_a.mpg: closed"), 1);
  game::MwStopServices();
  console::ResetFileSystemForTesting();
}

// The movie file is read by the sound player's tick passes only: the
// stream's source stage, run as often as it likes, reads nothing of it; the
// passes of groups 2 (the file queues) and 4 (the file service) read it
// whole into the read ring.
TEST_F(MovieGlue, OnlyTheTickPassesReadTheMovieFile) {
  vk8test::TempDir dir;
  std::string problem;
  const std::string bytes = gamefolder::SceneMovieBytes(problem);
  ASSERT_FALSE(bytes.empty()) << problem;
  const uint32_t block = OpenFolderMovie(dir, bytes);
  game::PlayMovie(block);
  const game::RingStreamBuffer& ring = *rex::GuestRef<game::RingStreamBuffer>(H(block).filePlayer);
  const uint32_t stream = H(block).streamObject;
  // Every server group but the two tick passes (in this single-threaded
  // set-up the server's execute step would run those too, and their reads
  // land whenever the file system answers).
  for (int step = 0; step < 50; ++step) {
    for (uint32_t group = 0; group < game::kServerGroupCount; ++group) {
      if (group != game::kSoundOutputPassGroup && group != game::kFileServicePassGroup) game::MwRunServerGroup(group);
    }
    game::UpdateMovie(block);
    game::MovieSourceStageStep(stream, 0, 0, 0);
  }
  EXPECT_EQ(ring.dataPut, 0u) << "the source stage read nothing";
  EXPECT_NE(game::GetFileQueueCount(H(block).fileReader), 0) << "the file is still queued";
  for (int pass = 0; pass < 4000 && ring.dataPut < bytes.size(); ++pass) {
    game::MwExecuteServer();
    game::MwRunServerGroup(game::kSoundOutputPassGroup);
    game::MwRunServerGroup(game::kFileServicePassGroup);
  }
  EXPECT_EQ(ring.dataPut, uint32_t(bytes.size())) << "read whole by the passes";
  game::CloseMovie(block);
  game::MwStopServices();
  console::ResetFileSystemForTesting();
}

// subtitled.mpg opened with sound while the sound system's output mode is 2:
// the glue attaches the extra sound output, whose player plays the 0xC1
// container's track 0 (the bursts, one at each whole second of the movie's
// time) and whose sound time is the stream's clock. Run as the game runs it
// (the workers stopped): each frame the media core's worker passes in their
// order (the tick group, the background group while it reports work, the
// second tick group), the block's update and the per-frame group, 800
// samples mixed, then the movie's poll. The extra output's first voice plays
// the track's samples whole and in order (within the coding's error), the
// pictures advance by number and time together (the subtitles follow the
// number), and each whole second's burst starts within two pictures of that
// second's picture reaching the block.
TEST_F(MovieGlue, TheSubtitledMoviesExtraOutputPlaysItsBurstsOnThePicturesClock) {
  GameRun run;
  const std::string bytes = PrepareSceneMovieRun(run, "movies/subtitled.mpg", true);
  ASSERT_FALSE(bytes.empty());
  vk8test::TestClock& clock = run.clock;
  vk8test::RecordingVoices& voices = run.voices;
  const uint32_t block = OpenFolderMovie(run.dir, "movies/subtitled.mpg", true);
  const uint32_t handle = B(block).handle;
  const uint32_t player = game::GetSoundOutputInstance(handle);
  const uint32_t output = player != 0 ? uint32_t(rex::GuestRef<game::SoundPlayerRecord>(player)->trackOutputs[0]) : 0;
  const uint32_t slot = output != 0 ? uint32_t(rex::GuestRef<game::SoundOutput>(output)->voice) : 0;
  struct Shown {
    int32_t number, time;  // picture number, milliseconds
    int64_t sample;        // samples mixed when it reached the block
  };
  std::vector<Shown> shown;
  int64_t mixed = 0, voice_start = -1;  // the mix's sample of the voice's first
  if (slot != 0) {
    // Until the pictures have ended and the player has played its track out.
    PlayAsTheGame(block, clock, 480, [&] {
      if (B(block).state == game::kVideoPlaying && (shown.empty() || shown.back().time != B(block).position)) {
        shown.push_back({B(block).frameNumber, B(block).position, mixed});
      }
      voices.Pass();
      mixed += kFrameSamples;
      // The voice's first frames are the end of the pass it started in.
      if (voice_start < 0 && voices.Count(slot, 0) > 0) voice_start = mixed - voices.Count(slot, 0);
      return B(block).state != game::kVideoFinished || game::GetSoundPlayerState(player) != game::kPlayerFinished;
    });
  }
  const int32_t end_state = B(block).state;
  game::CloseMovie(block);
  game::MwStopServices();
  console::ResetFileSystemForTesting();
  WriteBE<uint32_t>(game::kCueManagerPointer, 0);
  ASSERT_NE(slot, 0u) << "the extra output and its player's first voice";
  EXPECT_EQ(end_state, game::kVideoFinished);
  ASSERT_GT(shown.size(), 100u) << "the pictures play";
  EXPECT_GE(shown.back().time, 3900) << "to the movie's last picture";
  // Number and time advance together: the number is the time at the
  // stream's 29.97 pictures a second (the picture at 300 ms is number 9).
  for (const Shown& s : shown) EXPECT_NEAR(s.number, s.time * 29.97 / 1000.0, 1.0) << "picture at " << s.time << " ms";
  // The track's samples, whole and in order: the coding's error stays small
  // against the bursts' 12,000.
  const std::vector<int16_t>& heard = voices.Taken(slot, 0);
  const std::vector<int16_t> track = gamefolder::MovieSoundSamples(gamefolder::kSceneMovieSoundSeconds);
  ASSERT_EQ(heard.size(), track.size()) << "every sample of the track once";
  double error = 0;
  for (std::size_t i = 0; i < track.size(); ++i) error += std::pow(double(heard[i]) - double(track[i]), 2);
  EXPECT_LT(std::sqrt(error / double(track.size())), 300.0) << "the track as it was coded";
  // The first sample of each burst: loud after half a second of quiet.
  std::vector<int64_t> bursts;
  int64_t quiet = 24000;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    if (std::abs(int32_t(heard[i])) > 2000) {
      if (quiet >= 24000) bursts.push_back(voice_start + int64_t(i));
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  std::string trace;
  for (const int64_t b : bursts) trace += std::to_string(b) + " ";
  ASSERT_EQ(bursts.size(), 5u) << "seconds 0 to 4 of its 4.25 s: " << trace;
  constexpr int64_t kTwoPictures = int64_t(2 * 48000 / 29.97);
  for (int second = 0; second <= 3; ++second) {
    const auto first = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.time >= 1000 * second; });
    ASSERT_NE(first, shown.end()) << second;
    EXPECT_LE(std::llabs(bursts[std::size_t(second)] - first->sample), kTwoPictures)
        << "second " << second << ": its picture (" << first->time << " ms) at sample " << first->sample
        << "; bursts at " << trace;
  }
}

// The race's scene movie opened to loop for ever (its layer's loop flag 1),
// with sound, played as the game runs it: its header (the packet after the
// first pack header) gives its length, 120 pictures, so when its pictures'
// position crosses 2,000 ms into a pass the file is queued again; after its
// last picture (number 119, about 3.97 s) the file's pictures come again,
// numbered on from 120 (a queued file goes on with the movie's numbering),
// the same pictures as the first pass, and the movie does not finish.
// Opened without the loop flag it finishes after one pass.
TEST_F(MovieGlue, TheFoldersSceneMovieOpenedToLoopPlaysItsPicturesAgain) {
  GameRun run;
  const std::string bytes = PrepareSceneMovieRun(run, "movies/scene_a.mpg");
  ASSERT_FALSE(bytes.empty());
  vk8test::TestClock& clock = run.clock;
  vk8test::RecordingVoices& voices = run.voices;
  constexpr int32_t kPictures = gamefolder::kSceneMoviePictures;
  struct Case {
    uint32_t loop;
    bool again;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.loop);
    const uint32_t block = OpenFolderMovie(run.dir, "movies/scene_a.mpg");
    game::SetMovieLoop(block, c.loop);
    // The luma plane of the file's picture 10 in each pass, the numbers
    // shown and the positions they were shown at.
    std::vector<std::vector<uint8_t>> tenth;
    std::vector<int32_t> numbers, positions;
    bool finished = false;
    // 7.5 s: past the second pass's 2,000 ms, before the third pass.
    PlayAsTheGame(block, clock, 450, [&] {
      voices.Pass();
      const VideoPlayback& b = B(block);
      finished = finished || b.state == game::kVideoFinished;
      if (b.state == game::kVideoPlaying && (numbers.empty() || numbers.back() != b.frameNumber)) {
        numbers.push_back(b.frameNumber);
        positions.push_back(b.position);
        if (b.frameNumber % kPictures == 10) {
          const uint32_t plane = b.planeBuffers[1 - b.backBuffer][0];
          const uint32_t size = uint32_t(b.pictureWidth) * uint32_t(b.pictureHeight);
          const uint8_t* at = rex::GuestToHost(plane);
          tenth.emplace_back(at, at + size);
        }
      }
      return !finished;
    });
    const int32_t queued_again = B(block).playCount;
    game::CloseMovie(block);
    game::MwStopServices();
    console::ResetFileSystemForTesting();
    ASSERT_FALSE(numbers.empty()) << "the pictures play";
    const auto last = std::find(numbers.begin(), numbers.end(), kPictures - 1);
    ASSERT_NE(last, numbers.end()) << "to the last picture";
    const bool again = std::find_if(last, numbers.end(), [&](int32_t n) { return n >= kPictures + 10; }) != numbers.end();
    EXPECT_EQ(again, c.again) << "the file's pictures after its last";
    EXPECT_EQ(finished, !c.again);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "numbered on";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "on the movie's clock";
    // Each queueing said once (the looping case runs first).
    EXPECT_EQ(Count("[movie] movies/scene_a.mpg queued again after "), 2);
    if (c.again) {
      EXPECT_EQ(queued_again, 2) << "queued again in each pass";
      ASSERT_EQ(tenth.size(), 2u) << "picture 10 once in each pass";
      EXPECT_TRUE(tenth[0] == tenth[1]) << "the same picture in the second pass";
    } else {
      EXPECT_EQ(queued_again, 0);
      EXPECT_EQ(numbers.back(), kPictures - 1);
    }
  }
}

// The loop against the end of the input: the folder's scene movie opened to
// loop, whose file the reader reads whole at once, with its pictures held
// back (the game takes none) until the demultiplexer has taken the file up
// to its last sector (whose units wait for bytes that may follow). Its
// pictures then reach 2,000 ms of the pass after the
// demultiplexer met the file's end code: the input is not ended while the
// loop may still queue the file, so the file queued then plays a second
// pass and the movie does not finish. The demultiplexer never says the
// movie's end.
TEST_F(MovieGlue, ALoopingMoviesInputDoesNotEndBeforeItsPicturesReachTheLoopPoint) {
  GameRun run;
  const std::string bytes = PrepareSceneMovieRun(run, "movies/scene_a.mpg");
  ASSERT_FALSE(bytes.empty());
  constexpr int32_t kPictures = gamefolder::kSceneMoviePictures;
  const uint32_t block = OpenFolderMovie(run.dir, "movies/scene_a.mpg");
  game::SetMovieLoop(block, 1);
  const auto demuxed = [&] {
    const uint32_t demux = game::DemuxRecordOf(H(block).streamObject);
    return demux == 0 ? uint64_t(0) : uint64_t(rex::GuestRef<game::SystemStreamDemux>(demux)->demuxedBytes);
  };
  bool held = true, finished = false;
  int held_frames = 0;
  std::vector<int32_t> numbers;
  PlayAsTheGame(
      block, run.clock, 900,
      [&] {
        run.voices.Pass();
        const VideoPlayback& b = B(block);
        finished = finished || b.state == game::kVideoFinished;
        if (!held && (numbers.empty() || numbers.back() != b.frameNumber)) numbers.push_back(b.frameNumber);
        return !finished && (numbers.empty() || numbers.back() < kPictures + 10);
      },
      [&] {
        held = held && demuxed() + 2048 < uint64_t(bytes.size());
        held_frames += held ? 1 : 0;
        return held;
      });
  const int32_t queued_again = B(block).playCount;
  game::CloseMovie(block);
  game::MwStopServices();
  console::ResetFileSystemForTesting();
  EXPECT_FALSE(held) << "the demultiplexer took the whole file";
  EXPECT_GT(held_frames, 10) << "before the pictures came";
  EXPECT_FALSE(finished);
  EXPECT_GE(queued_again, 1);
  ASSERT_FALSE(numbers.empty());
  EXPECT_GE(numbers.back(), kPictures + 10) << "the second pass plays";
  EXPECT_EQ(Count("[movie] movies/scene_a.mpg: finished, "), 0) << "the demultiplexer went on";
}

}  // namespace

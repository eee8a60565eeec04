// The movie layer table and the base movie layer: opening into the eight
// slots, the close countdown, the per-frame service and the picture quad,
// with the test writing the movie resource's state and frame words.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_service.h"
#include "game/movie_stream/stream_states.h"
#include "game/support/shared_words.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "movie_layer_test.h"
#include "scene_movie.h"
#include "host_test.h"

namespace {

using game::kMovieLayerTable;
using vk8test::MovieLayerTest;

// The menu's video (kind 1, as the map menu opens it), opened, played and
// updated once (the library starts it); 0 when it cannot be opened.
uint32_t PlayMenuVideo() {
  const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, 1);
  if (layer == 0) return 0;
  game::PlayMovieLayer(layer);
  game::UpdateUiMovie(kMovieLayerTable);
  return layer;
}
game::MovieHandle& HandleOf(uint32_t layer) {
  return game::HandleAt(rex::Load<uint32_t>(layer + game::kMovieLayerVideo + game::kVideoHandleOffset));
}

// The menu's video file (the folder's map video with its subtitles) in a
// folder mounted as the game's for the holder's lifetime: its reader finds
// it, so the only failure is the one a test records.
struct MenuVideoFile {
  MenuVideoFile() {
    const std::string bytes = gamefolder::SceneMovieBytes(problem, true);
    if (bytes.empty()) return;
    dir.Write(gamefolder::kMapVideoFiles[0], bytes);
    console::ResetFileSystemForTesting();
    if (!console::MountFileDevice("game", dir.path())) problem = "the folder could not be mounted";
  }
  ~MenuVideoFile() { console::ResetFileSystemForTesting(); }
  vk8test::TempDir dir;
  std::string problem;
};

// The stream service held (its busy word taken) for the holder's lifetime
// or until Release: no run of it, the media core workers' included, steps
// a handle or its stream meanwhile.
class HeldStreamService {
 public:
  HeldStreamService() {
    vk8test::AwaitTrue([this] { return game::TryTakeServiceFlag(busy_) == 1; });
  }
  ~HeldStreamService() { Release(); }
  void Release() {
    if (held_) game::StoreSharedWord(busy_, 0);
    held_ = false;
  }

 private:
  uint32_t busy_ = rex::HostToGuest(&game::MovieContext()->serviceBusy);
  bool held_ = true;
};

int CountLines(const vk8test::LogCapture& log, std::string_view fragment) {
  const std::vector<std::string> lines = log.Lines();
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

TEST_F(MovieLayerTest, EightLayersFitAndANinthIsRefused) {
  std::vector<uint32_t> layers;
  for (uint32_t i = 0; i < 8; ++i) layers.push_back(game::OpenMovieLayer(kMovieLayerTable, i % 2 == 0 ? 0 : 6));
  for (uint32_t i = 0; i < 8; ++i) {
    ASSERT_NE(layers[i], 0u);
    EXPECT_EQ(uint32_t(Table()->layers[i]), layers[i]);
  }
  EXPECT_EQ(game::OpenMovieLayer(kMovieLayerTable, 0), 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(uint32_t(Table()->layers[i]), layers[i]) << "slot " << i;
  // A freed slot is the next to be taken.
  SetState(layers[3], game::kVideoIdle);
  game::CloseMovieLayer(kMovieLayerTable, layers[3]);
  game::UpdateUiMovie(kMovieLayerTable);
  game::UpdateUiMovie(kMovieLayerTable);
  EXPECT_EQ(uint32_t(Table()->layers[3]), 0u) << "an idle movie is deleted two frames after its close";
  const uint32_t again = game::OpenMovieLayer(kMovieLayerTable, 0);
  EXPECT_NE(again, 0u);
  EXPECT_EQ(uint32_t(Table()->layers[3]), again);
}

TEST_F(MovieLayerTest, KindsAndNamesThatCannotBeOpenedGiveNoLayer) {
  EXPECT_EQ(game::OpenMovieLayer(kMovieLayerTable, game::kMovieKindCount), 0u);
  EXPECT_EQ(game::OpenMovieLayer(kMovieLayerTable, 0xFFFFFFFF), 0u);
  // A prefix that makes the name 288 bytes long: one too many.
  const uint32_t prefix = Next(400);
  const std::string name_of_kind_0 = rex::ReadGuestString(ReadBE<uint32_t>(game::kMovieKindNames));
  rex::WriteGuestString(prefix, std::string(game::kMovieNameCapacity - name_of_kind_0.size(), 'p'));
  WriteBE<uint32_t>(game::kMovieNamePrefix, prefix);
  EXPECT_EQ(game::OpenMovieLayer(kMovieLayerTable, 0), 0u);
  rex::WriteGuestString(prefix, std::string(game::kMovieNameCapacity - 1 - name_of_kind_0.size(), 'p'));
  EXPECT_NE(game::OpenMovieLayer(kMovieLayerTable, 0), 0u) << "287 bytes and the zero fit";
  for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(uint32_t(Table()->layers[i]), 0u);
}

// Kinds 0 and 1 get V0 as their volume offset, the text rolls K_ONE, and 6
// and above keep the constructor's V_INIT.
TEST_F(MovieLayerTest, TheVolumeOffsetFollowsTheKind) {
  WriteBE<float>(game::kMovieVolumeOffset, 0.25f);
  WriteBE<float>(game::kMovieInitialVolume, 0.75f);
  struct Case {
    uint32_t kind;
    float offset;
  };
  const Case cases[] = {{0, 0.25f}, {1, 0.25f}, {2, 1.0f}, {5, 1.0f}, {6, 0.75f}, {7, 0.75f}};
  for (const Case& c : cases) {
    const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, c.kind);
    ASSERT_NE(layer, 0u);
    EXPECT_EQ(float(rex::GuestRef<game::MovieLayer>(layer)->volumeOffset), c.offset) << "kind " << c.kind;
    game::CloseMovieLayer(kMovieLayerTable, layer);
    game::UpdateUiMovie(kMovieLayerTable);
    game::UpdateUiMovie(kMovieLayerTable);
  }
}

TEST_F(MovieLayerTest, AClosedLayerIsDeletedOnlyAfterTwoIdleOrFinishedFrames) {
  struct Case {
    const char* name;
    int32_t state;
    bool deleted;
  };
  const Case cases[] = {{"idle", game::kVideoIdle, true},
                        {"finished", game::kVideoFinished, true},
                        {"playing", game::kVideoPlaying, false},
                        {"failed", game::kVideoFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, 0);
    ASSERT_EQ(uint32_t(Table()->layers[0]), layer);
    SetState(layer, c.state);
    SetPicture(layer, 64, 32);
    game::CloseMovieLayer(kMovieLayerTable, layer);
    EXPECT_EQ(int32_t(Table()->countdowns[0]), 2);
    FreshLayer1();
    game::UpdateUiMovie(kMovieLayerTable);
    EXPECT_EQ(uint32_t(Table()->layers[0]), layer) << "one frame is not enough";
    for (int i = 0; i < 5; ++i) game::UpdateUiMovie(kMovieLayerTable);
    EXPECT_TRUE(PacketsOfType(17).empty()) << "a closing layer is not drawn";
    EXPECT_EQ(uint32_t(Table()->layers[0]) == 0, c.deleted);
    if (!c.deleted) {
      SetState(layer, game::kVideoIdle);
      game::UpdateUiMovie(kMovieLayerTable);
      game::UpdateUiMovie(kMovieLayerTable);
      EXPECT_EQ(uint32_t(Table()->layers[0]), 0u);
    }
    EXPECT_EQ(int32_t(Table()->countdowns[0]), 0);
  }
  // A layer that is not in the table is left alone.
  const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, 0);
  game::CloseMovieLayer(kMovieLayerTable, layer + 4);
  game::RemoveMovieLayer(kMovieLayerTable, layer + 4);
  EXPECT_EQ(uint32_t(Table()->layers[0]), layer);
  EXPECT_EQ(int32_t(Table()->countdowns[0]), 0);
}

TEST_F(MovieLayerTest, PlayStopAndThePredicatesFollowTheStateWord) {
  const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, 0);
  ASSERT_NE(layer, 0u);
  EXPECT_EQ(State(layer), game::kVideoStarting) << "an opened movie starts paused";
  SetState(layer, game::kVideoIdle);
  game::PlayMovieLayer(layer);
  EXPECT_EQ(State(layer), game::kVideoStarting);
  SetState(layer, game::kVideoPlaying);
  game::PlayMovieLayer(layer);
  EXPECT_EQ(State(layer), game::kVideoPlaying) << "playing stays playing";
  game::StopMovieLayer(layer);
  EXPECT_EQ(State(layer), game::kVideoFinished);
  game::PlayMovieLayer(layer);
  EXPECT_EQ(State(layer), game::kVideoStarting) << "a finished movie starts again";
  struct Case {
    int32_t state;
    uint32_t idle, waiting, picture, paused, finished;
  };
  const Case cases[] = {{0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2, 0, 1, 0, 0, 0}, {3, 0, 0, 1, 0, 0},
                        {4, 0, 0, 1, 1, 0}, {5, 0, 0, 0, 0, 1}, {6, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SetState(layer, c.state);
    EXPECT_EQ(game::IsMovieLayerIdle(layer), c.idle) << c.state;
    EXPECT_EQ(game::IsMovieLayerWaiting(layer), c.waiting) << c.state;
    EXPECT_EQ(game::HasMovieLayerPicture(layer), c.picture) << c.state;
    EXPECT_EQ(game::IsMovieLayerPaused(layer), c.paused) << c.state;
    EXPECT_EQ(game::IsMovieLayerFinished(layer), c.finished) << c.state;
  }
}

// The picture quad: the movie's size in pixels centred on the layer, texels
// spanning (0, 0) to (w, h), alpha from the opacity, the three frame
// textures; drawn only with a picture and a draw flag of 1.
TEST_F(MovieLayerTest, TheTableDrawsThePictureQuadOfLayersWithAPicture) {
  const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, 0);
  ASSERT_NE(layer, 0u);
  auto l = rex::GuestRef<game::MovieLayer>(layer);
  l->x = 600.0f;
  l->y = 300.0f;
  SetPicture(layer, 320, 180);
  struct Case {
    const char* name;
    int32_t state;
    uint8_t draw_flag;
    float opacity;
    bool drawn;
    uint32_t alpha;
  };
  const Case cases[] = {
      {"starting", game::kVideoStarting, 1, 1.0f, false, 0},
      {"playing", game::kVideoPlaying, 1, 1.0f, true, 255},
      {"paused on a picture, half opaque", game::kVideoPausedPicture, 1, 0.5f, true, 127},
      {"opacity 0", game::kVideoPlaying, 1, 0.0f, true, 0},
      {"draw flag 0", game::kVideoPlaying, 0, 1.0f, false, 0},
      {"finished", game::kVideoFinished, 1, 1.0f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetState(layer, c.state);
    l->drawFlag = c.draw_flag;
    l->opacity = c.opacity;
    FreshLayer1();
    game::UpdateUiMovie(kMovieLayerTable);
    const auto quads = PacketsOfType(17);
    const auto matrices = PacketsOfType(55);
    if (!c.drawn) {
      EXPECT_TRUE(quads.empty());
      continue;
    }
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(matrices.size(), 1u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(F(matrices[0].payload + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
    const uint32_t p = quads[0].payload;
    EXPECT_EQ(ReadBE<uint32_t>(p), c.alpha << 24 | 0xFFFFFF);
    const float corners[4][2] = {{440, 210}, {760, 210}, {760, 390}, {440, 390}};
    const uint16_t texels[4][2] = {{0, 0}, {320, 0}, {320, 180}, {0, 180}};
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(F(p + 16 + 16 * k), corners[k][0]) << k;
      EXPECT_EQ(F(p + 20 + 16 * k), corners[k][1]) << k;
      EXPECT_EQ(ReadBE<uint16_t>(p + 92 + 4 * k), texels[k][0]) << k;
      EXPECT_EQ(ReadBE<uint16_t>(p + 94 + 4 * k), texels[k][1]) << k;
    }
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ReadBE<uint32_t>(p + 80 + 4 * k), MovieLayerTest::kFrameKeys[k]) << k;
  }
}

// The menu's video (kind 1, as the map menu opens it) whose stream fails
// while it prepares: its decoder cannot read the first picture, so the
// video decode loop records the error (the stream's state reads negative).
// The handle's next service fails it and the movie ends at once: the
// layer answers the end query the menu waits on, and the cause is said
// once. A starting movie would keep the menu waiting for ever. The error is
// recorded while the stream service is held, as the decoder records it
// within the stream's step: a step running on a worker meanwhile would
// write its own state back over the failed one.
TEST_F(MovieLayerTest, AVideoWhoseFirstPictureCannotBeDecodedEnds) {
  MenuVideoFile file;
  ASSERT_TRUE(file.problem.empty()) << file.problem;
  vk8test::LogCapture log;
  HeldStreamService held;
  const uint32_t layer = PlayMenuVideo();
  ASSERT_NE(layer, 0u);
  game::MovieHandle& h = HandleOf(layer);
  EXPECT_EQ(State(layer), game::kVideoStarting);
  ASSERT_EQ(int32_t(h.status), 1) << "starting";
  game::RecordMovieError(h.streamObject, game::kVideoErrorHeaders);
  ASSERT_LT(game::StreamAt(h.streamObject).streamState, 0);
  held.Release();
  // The media core's workers run the service too: while one of theirs holds
  // it, ours returns at once, and a run of theirs already past this handle
  // leaves it to the next. So the service runs until the handle leaves its
  // starting status.
  vk8test::AwaitTrue([&] {
    game::RunStreamService();
    return int32_t(h.status) != 1;
  });
  EXPECT_EQ(int32_t(h.status), 4) << "the handle failed";
  for (int frame = 0; frame < 3; ++frame) game::UpdateUiMovie(kMovieLayerTable);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(layer, game::kMovieSlotFinished), layer) & 0xFF, 1u)
      << "the end query the menu asks answers";
  EXPECT_EQ(CountLines(log, ": its stream failed (error FF000F04): the movie ends"), 1);
}

// The same video's failure in each order the media core's worker can take
// against the layer's update: the worker fails the handle (status 4, its
// stream read as failed) or ends it (status 3, the stream had read as
// finished), and moves the stream's state on from failed (it stops the
// stream) before or after the layer's next update. Whatever it did, the
// movie ends by what stays recorded, the error of its stream: the layer
// answers the end query the menu waits on and says the cause once, never
// the plain end of a play. The test holds the stream service so that no
// worker's run changes the handle or the stream between its steps.
TEST_F(MovieLayerTest, AVideoWhoseStreamFailedEndsWhateverTheWorkerDidToTheStreamMeanwhile) {
  MenuVideoFile file;
  ASSERT_TRUE(file.problem.empty()) << file.problem;
  struct Case {
    const char* name;
    int32_t status;
    bool stopped_first;
  };
  const Case cases[] = {{"failed, stream stopped before the update", 4, true},
                        {"failed, stream stopped after the update", 4, false},
                        {"ended, stream stopped before the update", 3, true},
                        {"ended, stream stopped after the update", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vk8test::LogCapture log;
    HeldStreamService held;
    const uint32_t layer = PlayMenuVideo();
    ASSERT_NE(layer, 0u);
    game::MovieHandle& h = HandleOf(layer);
    ASSERT_EQ(State(layer), game::kVideoStarting);
    const uint32_t stream = h.streamObject;
    game::RecordMovieError(stream, game::kVideoErrorHeaders);
    ASSERT_LT(game::StreamAt(stream).streamState, 0);
    h.status = c.status;
    const auto stop = [&] {
      game::StopPlayback(stream);
      ASSERT_GT(game::StreamAt(stream).streamState, 0) << "no longer read as failed";
    };
    if (c.stopped_first) stop();
    game::UpdateUiMovie(kMovieLayerTable);
    if (!c.stopped_first) stop();
    game::UpdateUiMovie(kMovieLayerTable);
    game::UpdateUiMovie(kMovieLayerTable);
    EXPECT_EQ(State(layer), game::kVideoFinished);
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(layer, game::kMovieSlotFinished), layer) & 0xFF, 1u)
        << "the end query the menu asks answers";
    EXPECT_EQ(CountLines(log, ": its stream failed (error FF000F04): the movie ends"), 1);
    EXPECT_EQ(CountLines(log, "finished after"), 0);
    held.Release();
    // The menu stops and closes it; the slot is free for the next case.
    game::StopMovieLayer(layer);
    game::CloseMovieLayer(kMovieLayerTable, layer);
    game::UpdateUiMovie(kMovieLayerTable);
    game::UpdateUiMovie(kMovieLayerTable);
    ASSERT_EQ(uint32_t(Table()->layers[0]), 0u);
  }
}

}  // namespace

namespace {

// Ten races' worth of the scene movie, on the folder's movie: each race's
// scene load opens the player's layer (the table's first slot, the glue's
// first slot), a held movie trigger plays it and the library starts it,
// the race's end lets the trigger go (the movie pauses), and the scene's
// unload closes the layer and, releasing the trigger's instance, stops it
// (in the unload's order, which the scene set's own test pins): two
// frames later the layer is deleted and both slots are free again, and the
// tenth race's movie opens and starts as the first one did. A
// movie left paused would hold its slots for ever, and the ninth race's
// open would find none.
TEST_F(MovieLayerTest, TheSceneMovieOpensAndPlaysRaceAfterRace) {
  vk8test::TempDir dir;
  std::string problem;
  const std::string bytes = gamefolder::SceneMovieBytes(problem);
  ASSERT_FALSE(bytes.empty()) << problem;
  dir.Write("movies/scene_a.mpg", bytes);
  console::ResetFileSystemForTesting();
  ASSERT_TRUE(console::MountFileDevice("game", dir.path()));
  Claim(game::kSceneMoviePlayer, sizeof(game::SceneMoviePlayer));
  vk8test::InstallRoutines(&game::RegisterSceneMovieRoutines);
  const uint32_t trigger = Next(sizeof(game::MovieTriggerInstance));
  game::ConstructMovieTriggerInstance(trigger);
  const auto player = rex::GuestRef<game::SceneMoviePlayer>(game::kSceneMoviePlayer);
  const auto slot_taken = [this](uint32_t slot) { return ReadBE<uint8_t>(game::kMovieSlotFlags + slot) != 0; };
  for (int race = 1; race <= 10; ++race) {
    SCOPED_TRACE(race);
    game::OpenSceneMovie(game::kSceneMoviePlayer);
    const uint32_t layer = player->layer;
    ASSERT_NE(layer, 0u) << "the scene movie opened";
    EXPECT_EQ(uint32_t(Table()->layers[0]), layer);
    const uint32_t video = layer + game::kMovieLayerVideo;
    EXPECT_EQ(int32_t(rex::GuestRef<game::VideoPlayback>(video)->slot), 0) << "the glue's first slot";
    EXPECT_TRUE(slot_taken(0));
    for (uint32_t slot = 1; slot < 8; ++slot) EXPECT_FALSE(slot_taken(slot)) << "slot " << slot;
    // The race: the trigger plays the movie and the library starts it.
    game::PlaySceneMovie(game::kSceneMoviePlayer);
    EXPECT_EQ(player->state, game::kSceneMoviePlaying);
    for (int frame = 0; frame < 30; ++frame) {
      game::UpdateSceneMovie(game::kSceneMoviePlayer, uint32_t(frame), 0);
      game::UpdateUiMovie(game::kMovieLayerTable);
    }
    const int32_t playing = ReadBE<int32_t>(video + game::kVideoStateOffset);
    // Started: the library prepares it (the stream's stages are not run
    // here; the program's scene movie test follows its pictures).
    EXPECT_EQ(playing, game::kVideoStarting) << "state " << playing;
    EXPECT_NE(uint32_t(rex::GuestRef<game::VideoPlayback>(video)->handle), 0u);
    // The race's end: the trigger is let go, then the scene is unloaded.
    game::PauseSceneMovie(game::kSceneMoviePlayer, 1);
    game::UpdateUiMovie(game::kMovieLayerTable);
    game::CloseSceneMovie(game::kSceneMoviePlayer);
    game::ReleaseMovieTriggerInstance(trigger, 0);
    game::LetGoOfSceneMovie(game::kSceneMoviePlayer);
    for (int frame = 0; frame < 3; ++frame) game::UpdateUiMovie(game::kMovieLayerTable);
    EXPECT_EQ(uint32_t(Table()->layers[0]), 0u) << "the closed layer is deleted";
    EXPECT_FALSE(slot_taken(0)) << "its slot is given back";
  }
  console::ResetFileSystemForTesting();
}

}  // namespace

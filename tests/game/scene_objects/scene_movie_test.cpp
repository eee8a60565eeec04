// The scene movie player and the type 36 movie triggers: which movie layer
// operations run (recorded) as triggers are held and let go, as the game
// pauses and unpauses, and what the player queues while it plays.
#include <functional>
#include <memory>

#include "game/scene_objects/scene_movie.h"
#include "scene_call_recorder.h"
#include "scene_objects_test.h"

namespace {

using Calls = std::vector<std::string>;

class SceneMovieTest : public vk8test::SceneObjectsTest {
 protected:
  void SetUp() override {
    SceneObjectsTest::SetUp();
    layer_ = Next(sizeof(game::MovieLayer));
    rex::GuestRef<game::MovieLayer>(layer_)->drawFlag = 1;
    recorder_ = std::make_unique<vk8test::SceneCallRecorder>(layer_);
    vk8test::SceneRecordDraft draft;
    draft.type = 36;
    const uint32_t directory = Directory({draft, draft}, 100);
    for (uint32_t i = 0; i < 2; ++i) {
      triggers_[i] = Next(sizeof(game::MovieTriggerInstance));
      game::ConstructMovieTriggerInstance(triggers_[i]);
      game::InitMovieTriggerInstance(triggers_[i], RecordAddress(directory, i), 0);
      definitions_[i] = Next(sizeof(game::MovieTriggerDefinition));
      game::ConstructMovieTriggerDefinition(definitions_[i], RecordAddress(directory, i), triggers_[i]);
    }
  }
  void TearDown() override {
    recorder_.reset();
    SceneObjectsTest::TearDown();
  }

 public:
  // The steps of the scenario tables (run on the fixture by reference).
  // Opens the player and forgets the calls of the open.
  void Open() {
    game::OpenSceneMovie(game::kSceneMoviePlayer);
    recorder_->movie.clear();
  }
  // A layer takes up trigger i: its first evaluation.
  void Hold(int i) {
    rex::GuestRef<game::SceneDefinition>(definitions_[i])->evaluationCount = 0;
    game::CallDefinitionUpdate(definitions_[i], 0, 100, 0);
  }
  // The layer lets it go; the next instance update sees it.
  void LetGo(int i) {
    game::CallDefinitionStop(definitions_[i]);
    game::UpdateMovieTriggerInstance(triggers_[i], 0, 0.0f);
  }
  Calls Take() {
    Calls out = std::move(recorder_->movie);
    recorder_->movie.clear();
    return out;
  }
  rex::GuestRef<game::SceneMoviePlayer> Player() const {
    return rex::GuestRef<game::SceneMoviePlayer>(game::kSceneMoviePlayer);
  }
  int32_t State() const { return Player()->state; }

  uint32_t layer_ = 0;
  uint32_t triggers_[2] = {}, definitions_[2] = {};
  std::unique_ptr<vk8test::SceneCallRecorder> recorder_;
};

TEST_F(SceneMovieTest, OpeningLoopsAndStopsTheSceneMovieHiddenFromTheLayerTable) {
  game::OpenSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), (Calls{"open 6", "loop 1", "stop"}));
  EXPECT_EQ(uint32_t(Player()->layer), layer_);
  EXPECT_EQ(rex::GuestRef<game::MovieLayer>(layer_)->drawFlag, 0);
  EXPECT_EQ(State(), game::kSceneMovieStopped);
  EXPECT_EQ(Player()->pauseHold, 0);
  game::ResetSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), (Calls{"stop"}));
  // Closing releases the layer but keeps it the player's, so that the
  // unload's instance release can still stop it; letting go forgets it.
  game::CloseSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), (Calls{"release"}));
  EXPECT_EQ(uint32_t(Player()->layer), layer_);
  game::StopSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), (Calls{"stop"}));
  game::LetGoOfSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(uint32_t(Player()->layer), 0u);
  EXPECT_EQ(State(), game::kSceneMovieStopped);
  game::StopSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), Calls{}) << "a player without its layer does nothing";
}

TEST_F(SceneMovieTest, TriggersPlayPauseAndResumeTheOneMovie) {
  struct Step {
    const char* what;
    std::function<void(SceneMovieTest&)> run;
    Calls calls;
    int32_t state;
  };
  struct Scenario {
    const char* name;
    std::vector<Step> steps;
  };
  const auto hold = [](int i) { return [i](SceneMovieTest& t) { t.Hold(i); }; };
  const auto let_go = [](int i) { return [i](SceneMovieTest& t) { t.LetGo(i); }; };
  const auto reset = [](int i) {
    return [i](SceneMovieTest& t) { game::ResetMovieTriggerInstance(t.triggers_[i], 0); };
  };
  const Scenario scenarios[] = {
      {"two held at once",
       {{"hold 0", hold(0), {"play"}, game::kSceneMoviePlaying},
        {"hold 1", hold(1), {}, game::kSceneMoviePlaying},
        // The first one let go pauses the movie although the second is held.
        {"let go 0", let_go(0), {"pause 1"}, game::kSceneMoviePaused}}},
      {"taken up again",
       {{"hold 0", hold(0), {"play"}, game::kSceneMoviePlaying},
        {"let go 0", let_go(0), {"pause 1"}, game::kSceneMoviePaused},
        {"hold 0 again", hold(0), {"pause 0"}, game::kSceneMoviePlaying},
        {"let go 0 again", let_go(0), {"pause 1"}, game::kSceneMoviePaused},
        // A set reset clears the flags: the next showing plays, which for
        // a paused movie resumes it.
        {"reset", reset(0), {}, game::kSceneMoviePaused},
        {"hold 0 after the reset", hold(0), {"pause 0"}, game::kSceneMoviePlaying}}},
      {"released",
       {{"hold 0", hold(0), {"play"}, game::kSceneMoviePlaying},
        {"release 0", [](SceneMovieTest& t) { game::ReleaseMovieTriggerInstance(t.triggers_[0], 0); }, {"stop"},
         game::kSceneMovieStopped}}},
  };
  for (const Scenario& s : scenarios) {
    Open();
    for (int i = 0; i < 2; ++i) game::ResetMovieTriggerInstance(triggers_[i], 0);
    for (const Step& step : s.steps) {
      step.run(*this);
      EXPECT_EQ(Take(), step.calls) << s.name << ": " << step.what;
      EXPECT_EQ(State(), step.state) << s.name << ": " << step.what;
    }
  }
  EXPECT_EQ(uint32_t(rex::GuestRef<game::SceneInstance>(triggers_[0])->record), 0u);  // released
}

TEST_F(SceneMovieTest, TheGamePauseHoldsTheMovieWhateverItsState) {
  struct Case {
    const char* name;
    std::function<void(SceneMovieTest&)> before;
    Calls pause_calls, unpause_calls;
    int32_t state;
  };
  const Case cases[] = {
      // Stopped: the layer is paused all the same; unpausing leaves it.
      {"stopped", [](SceneMovieTest&) {}, {"pause 1"}, {}, game::kSceneMovieStopped},
      // Paused by a trigger: unpausing the game resumes the layer, the
      // state stays paused.
      {"paused by a trigger",
       [](SceneMovieTest& t) {
         t.Hold(0);
         t.LetGo(0);
       },
       {"pause 1"}, {"pause 0"}, game::kSceneMoviePaused},
  };
  for (const Case& c : cases) {
    Open();
    game::ResetMovieTriggerInstance(triggers_[0], 0);
    c.before(*this);
    Take();
    game::UpdateSceneMovie(game::kSceneMoviePlayer, 5, 1);
    EXPECT_EQ(Take(), c.pause_calls) << c.name;
    EXPECT_EQ(Player()->pauseHold, 1) << c.name;
    game::UpdateSceneMovie(game::kSceneMoviePlayer, 5, 0x101);  // the low byte is the flag
    EXPECT_EQ(Take(), Calls{}) << c.name << ": held already";
    game::UpdateSceneMovie(game::kSceneMoviePlayer, 5, 0);
    EXPECT_EQ(Take(), c.unpause_calls) << c.name;
    EXPECT_EQ(Player()->pauseHold, 0) << c.name;
    EXPECT_EQ(State(), c.state) << c.name;
  }
}

TEST_F(SceneMovieTest, APlayingMovieQueuesItsTexturesEveryFrame) {
  Open();
  game::UpdateSceneMovie(game::kSceneMoviePlayer, 1, 0);
  EXPECT_EQ(Take(), Calls{}) << "stopped: nothing queued";
  Hold(0);
  Take();
  // Slots 2, 1, 0 in that order, queued as (0, 1, 2).
  const Calls textures = {"texture 2", "texture 1", "texture 0", "queue 0 4 8"};
  game::UpdateSceneMovie(game::kSceneMoviePlayer, 2, 0);
  EXPECT_EQ(Take(), textures);
  Calls paused = {"pause 1"};
  paused.insert(paused.end(), textures.begin(), textures.end());
  game::UpdateSceneMovie(game::kSceneMoviePlayer, 2, 1);
  EXPECT_EQ(Take(), paused) << "a paused frame still queues";
}

TEST_F(SceneMovieTest, WithoutALayerThePlayerDoesNothing) {
  recorder_.reset();  // its fakes put back before the new ones go in
  recorder_ = std::make_unique<vk8test::SceneCallRecorder>(0);
  vk8test::LogCapture log;
  game::OpenSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), (Calls{"open 6"}));
  EXPECT_TRUE(log.Contains("the scene movie did not open"));
  Hold(0);
  game::UpdateSceneMovie(game::kSceneMoviePlayer, 1, 1);
  game::UpdateSceneMovie(game::kSceneMoviePlayer, 1, 0);
  LetGo(0);
  game::ResetSceneMovie(game::kSceneMoviePlayer);
  game::ReleaseMovieTriggerInstance(triggers_[0], 0);
  game::CloseSceneMovie(game::kSceneMoviePlayer);
  EXPECT_EQ(Take(), Calls{});
  EXPECT_EQ(State(), game::kSceneMovieStopped);
}

}  // namespace

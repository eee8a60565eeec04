// The screen object's per-frame update against a recording class table and
// four movies whose drawer and renderer record each advance and each draw
// (the pad, pressed A, leaves its key in the movie it reached): the order of
// the steps, the hold flags, busy movies, the result reported once, the
// restart, the hold routine, the frame random number and the reveal reset.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/screen_object.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "guest_test.h"
#include "ui_movie_fixture.h"

namespace {

using vk8test::UiMovieBuilder;

constexpr uint32_t kScreen = 0x4E000000;
constexpr uint32_t kClass = 0x4E000100;
constexpr uint32_t kHandles = 0x4E001000;
constexpr uint32_t kCompanions = 0x4E002000;  // per movie: drawer, renderer and their tables
constexpr uint32_t kMovies = 4;
// The slots the four movies are put in: the two main ones and two extras.
constexpr uint32_t kSlots[kMovies] = {0, 1, 2, 20};

class ScreenObjects : public vk8test::UiMovieTest {
 protected:
  void SetUp() override {
    UiMovieTest::SetUp();
    Claim(kScreen, 256);
    Claim(kClass, 4 * game::kScreenSlotCount);
    Claim(kHandles, kMovies * game::kUiMovieHandleSize);
    Claim(kCompanions, 0x1000 * kMovies);
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kFrontEndServicesImageData, game::kFrontEndServicesImageDataEnd - game::kFrontEndServicesImageData);
    game::WriteFrontEndServicesImageData();
    game::WriteScreenObjectClassTables();
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    const char* names[] = {"", "", "", "", "", "suspended", "predraw", "postdraw", "wait", "restarted"};
    for (uint32_t slot = 0; slot < game::kScreenSlotCount; ++slot) {
      WriteBE<uint32_t>(kClass + 4 * slot, fakes_.AddAnywhere([this, slot, names](rex::PPCContext& ctx, uint8_t*) {
        const std::string name = slot < 10 ? names[slot] : "";
        events_.push_back(name.empty() ? "slot " + std::to_string(slot) : name);
        ctx.r3.u64 = slot == game::kScreenPreDrawUpdateSlot ? predraw_ : slot == game::kScreenWaitForMoviesSlot ? wait_ : 0;
      }));
    }
    game::InitScreenObject(kScreen);
    WriteBE<uint32_t>(kScreen, kClass);
    UiMovieBuilder b;
    b.Name("screen_movie");
    const uint32_t root = b.Sprite(1);
    b.Frame(root, {});
    b.Root(root);
    bytes_ = b.Build();
    const uint32_t resource = UiMovieBuilder::Place(bytes_);
    for (uint32_t m = 0; m < kMovies; ++m) {
      game::InitUiMovieHandle(Handle(m));
      ASSERT_EQ(game::InstantiateMovie(Handle(m), resource, 0, 0, 0, 0, 0), 1u);
      Record(m);
      Screen()->movieSlots[kSlots[m]] = Handle(m);
    }
    // Pad 0 holds A: every movie fed the pad keeps its key.
    WriteBE<uint32_t>(game::ControllerRecordAddress(0) + game::kPadFirstButtonWord, game::record_button::kA);
  }
  void TearDown() override {
    for (uint32_t m = 0; m < kMovies; ++m) game::ReleaseUiMovieHandle(Handle(m));
    UiMovieTest::TearDown();
  }
  static uint32_t Handle(uint32_t m) { return kHandles + game::kUiMovieHandleSize * m; }
  static rex::GuestRef<game::ScreenObject> Screen() { return rex::GuestRef<game::ScreenObject>(kScreen); }
  static auto PlayerOf(uint32_t m) { return game::PlayerAt(game::UiHandleAt(Handle(m))->player); }
  // The movie's drawer notes its advances (slot 4, before each) and its
  // renderer its draws (slot 2, the draw's start).
  void Record(uint32_t m) {
    const uint32_t drawer = kCompanions + 0x1000 * m, renderer = drawer + 0x800;
    WriteBE<uint32_t>(drawer, drawer + 0x10);
    for (uint32_t slot = 0; slot < game::kDrawerSlotCount; ++slot) {
      WriteBE<uint32_t>(drawer + 0x10 + 4 * slot, fakes_.AddAnywhere([this, m, slot](rex::PPCContext&, uint8_t*) {
        if (slot == 4) events_.push_back("advance " + std::to_string(m));
      }));
    }
    WriteBE<uint32_t>(renderer, renderer + 0x10);
    for (uint32_t slot = 0; slot < game::kRendererSlotCount; ++slot) {
      WriteBE<uint32_t>(renderer + 0x10 + 4 * slot, fakes_.AddAnywhere([this, m, slot](rex::PPCContext&, uint8_t*) {
        if (slot == 2) events_.push_back("draw " + std::to_string(m));
      }));
    }
    PlayerOf(m)->drawer = drawer;
    PlayerOf(m)->renderer = renderer;
  }
  // One update: its result; the movies the pad reached.
  uint32_t Update() {
    events_.clear();
    for (uint32_t m = 0; m < kMovies; ++m) PlayerOf(m)->lastKey = 0;
    const uint32_t result = game::UpdateScreenMovies(kScreen);
    fed_.clear();
    for (uint32_t m = 0; m < kMovies; ++m) {
      if (PlayerOf(m)->lastKey != 0) fed_.insert(m);
    }
    return result;
  }
  std::vector<std::string> events_;
  std::set<uint32_t> fed_;
  uint32_t predraw_ = 0, wait_ = 0;
};

const std::set<uint32_t> kAll = {0, 1, 2, 3};

TEST_F(ScreenObjects, TheUpdateAdvancesTheMoviesInSlotOrderAndDrawsEachFromItsSecondUpdate) {
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(events_, (std::vector<std::string>{"wait", "advance 0", "advance 1", "advance 2", "advance 3", "predraw",
                                               "postdraw"}))
      << "placed this frame: advanced, not drawn";
  EXPECT_EQ(fed_, kAll);
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(events_, (std::vector<std::string>{"wait", "advance 0", "advance 1", "advance 2", "advance 3", "predraw",
                                               "draw 0", "draw 1", "draw 2", "draw 3", "postdraw"}));
  // Movie 3 moves from slot 20 to slot 5: a new placement.
  Screen()->movieSlots[20] = 0;
  Screen()->movieSlots[5] = Handle(3);
  Update();
  EXPECT_EQ(events_, (std::vector<std::string>{"wait", "advance 0", "advance 1", "advance 2", "advance 3", "predraw",
                                               "draw 0", "draw 1", "draw 2", "postdraw"}));
  Update();
  EXPECT_EQ(events_.size(), 11u) << "drawn again from its second update in slot 5";
}

// Each hold after a first update (all movies drawn from then on): what
// advances, what takes the pad, which class operations run.
TEST_F(ScreenObjects, EachHoldStopsItsPartOfTheUpdate) {
  struct Case {
    uint32_t offset;  // the flag byte
    std::vector<std::string> events;
    std::set<uint32_t> fed;
  };
  const std::vector<std::string> draws = {"draw 0", "draw 1", "draw 2", "draw 3"};
  const auto with = [&](std::vector<std::string> head, bool logic) {
    std::vector<std::string> e;
    if (logic) e.push_back("wait");
    e.insert(e.end(), head.begin(), head.end());
    if (logic) e.push_back("predraw");
    e.insert(e.end(), draws.begin(), draws.end());
    if (logic) e.push_back("postdraw");
    return e;
  };
  const std::vector<std::string> all = {"advance 0", "advance 1", "advance 2", "advance 3"};
  const std::vector<std::string> mains = {"advance 0", "advance 1"};
  const Case cases[] = {
      {offsetof(game::ScreenObject, extrasHeldA), with(mains, true), {0, 1}},
      {offsetof(game::ScreenObject, extrasHeldB), with(mains, true), {0, 1}},
      {offsetof(game::ScreenObject, inputHeldA), with(all, true), {}},
      {offsetof(game::ScreenObject, inputHeldB), with(all, true), {}},
      {offsetof(game::ScreenObject, extrasFrozenA), with(mains, true), kAll},
      {offsetof(game::ScreenObject, extrasFrozenB), with(mains, true), kAll},
      {offsetof(game::ScreenObject, logicHeld), with(all, false), kAll},
  };
  Update();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    WriteBE<uint8_t>(kScreen + c.offset, 1);
    EXPECT_EQ(Update(), 0u);
    EXPECT_EQ(events_, c.events);
    EXPECT_EQ(fed_, c.fed);
    WriteBE<uint8_t>(kScreen + c.offset, 0);
  }
}

TEST_F(ScreenObjects, ASuspendedScreenOnlyRunsItsSuspendedUpdate) {
  Update();
  Screen()->suspended = 1;
  Screen()->resultReady = 1;
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(events_, std::vector<std::string>{"suspended"});
  EXPECT_TRUE(fed_.empty());
  EXPECT_EQ(Screen()->resultReady, 1) << "kept for a later update";
}

TEST_F(ScreenObjects, ABusyMovieHoldsTheScreenWhenItsClassWaitsForMovies) {
  Update();
  // The busy movie is an extra whose updates are held: it still counts.
  game::UiHandleAt(Handle(3))->busy = 1;
  Screen()->extrasHeldA = 1;
  wait_ = 1;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(events_, std::vector<std::string>{"wait"}) << "nothing advanced or drawn";
  EXPECT_TRUE(fed_.empty());
  // A class that does not wait: the frame runs and the busy movie is
  // reported at its end.
  wait_ = 0;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(events_.back(), "postdraw");
  // With the logic held the class is not asked; the busy movie is reported.
  wait_ = 1;
  Screen()->logicHeld = 1;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(events_.front(), "advance 0");
}

TEST_F(ScreenObjects, TheResultIsReportedByOneUpdateAndAPreDrawRefusalDefersIt) {
  Update();
  Screen()->resultReady = 1;
  predraw_ = 1;
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(events_.back(), "predraw") << "nothing drawn, no post-draw update";
  predraw_ = 0;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(Screen()->resultReady, 0);
  EXPECT_EQ(Update(), 0u);
  // Also with the logic held.
  Screen()->logicHeld = 1;
  Screen()->resultReady = 1;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(Update(), 0u);
}

TEST_F(ScreenObjects, ARestartRestartsEveryMovieAndKeepsThemInTheirSlots) {
  Update();
  for (uint32_t m = 0; m < kMovies; ++m) game::UiHandleAt(Handle(m))->busy = 1;
  events_.clear();
  game::RestartScreenMovies(kScreen);
  EXPECT_EQ(events_, std::vector<std::string>{"restarted"});
  for (uint32_t m = 0; m < kMovies; ++m) {
    EXPECT_EQ(game::UiHandleAt(Handle(m))->busy, 0u) << m;
    EXPECT_EQ(Screen()->movieSlots[kSlots[m]], Handle(m));
  }
}

TEST_F(ScreenObjects, TheHoldSetsTheLogicAndSecondInputHoldsTogether) {
  for (uint32_t on : {5u, 0u}) {
    EXPECT_EQ(game::SetScreenHold(kScreen, on), on != 0 ? 1u : 0u);
    for (uint32_t b = offsetof(game::ScreenObject, suspended); b <= offsetof(game::ScreenObject, resultReady); ++b) {
      const bool pair = b == offsetof(game::ScreenObject, logicHeld) || b == offsetof(game::ScreenObject, inputHeldB);
      EXPECT_EQ(ReadBE<uint8_t>(kScreen + b), pair && on != 0 ? 1 : 0) << b;
    }
  }
  // The constructor clears slots and flags but keeps the drawn slots.
  Update();
  std::memset(rex::GuestToHost(kScreen + offsetof(game::ScreenObject, suspended)), 1, 9);
  game::InitScreenObject(kScreen);
  EXPECT_EQ(Screen()->movieSlots[0], 0u);
  EXPECT_EQ(Screen()->drawnSlots[0], Handle(0));
  EXPECT_EQ(Screen()->resultReady, 0);
  EXPECT_EQ(Screen()->classTable, game::ScreenBaseClassTable());
}

// The front end's generator on its frame counter: counter x 1664525 +
// 1013904223, halved. Counter 0: 1013904223 / 2; counter 1: 1015568748 / 2.
TEST_F(ScreenObjects, TheFrameRandomNumberChangesOnlyWithTheUpdate) {
  WriteBE<int32_t>(game::FrontEndFrameCounter(), 0);
  EXPECT_EQ(game::GetFrameRandom(), 506952111u);
  EXPECT_EQ(game::GetFrameRandom(), 506952111u) << "the same within the frame";
  EXPECT_EQ(ReadBE<uint32_t>(game::LastFrameRandom()), 1013904223u);
  Update();
  EXPECT_EQ(ReadBE<int32_t>(game::FrontEndFrameCounter()), 1);
  EXPECT_EQ(game::GetFrameRandom(), 507784374u);
  WriteBE<int32_t>(game::FrontEndFrameCounter(), -1);
  EXPECT_EQ(game::GetFrameRandom(), (0xFFFFFFFFu * 1664525u + 1013904223u) >> 1) << "the counter taken as 32 bits";
}

// A revealing text drawn in a frame keeps its reveal for the next; one not
// drawn for a frame starts again from the reveal start.
TEST_F(ScreenObjects, ARevealNotDrawnForAFrameStartsAgain) {
  WriteBE<float>(game::kRevealStartValue, 0.25f);
  auto f = rex::GuestRef<game::FontSystem>(game::kFontSystem);
  f->scroll2Position = 40.0f;
  f->scroll2Text = 3001001;
  f->scroll2Hold = 7;
  f->scroll2Drawn = 1;
  Update();
  EXPECT_EQ(float(f->scroll2Position), 40.0f);
  EXPECT_EQ(f->scroll2Text, 3001001);
  EXPECT_EQ(f->scroll2Hold, 7);
  EXPECT_EQ(f->scroll2Drawn, 0) << "the mark is cleared in every update";
  Update();
  EXPECT_EQ(float(f->scroll2Position), 0.25f);
  EXPECT_EQ(f->scroll2Text, -1);
  EXPECT_EQ(f->scroll2Hold, 0);
}

}  // namespace

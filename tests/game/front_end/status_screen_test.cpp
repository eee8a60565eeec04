// The status screen's tip and its listener's panel flag: a tip only on a
// loaded movie (one of six, the panel at its tip label), the flag as the
// movie reads it in each kind, and its export into the movie's variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/status_screen.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "guest_test.h"

namespace {

using game::StatusScreen;

constexpr uint32_t kScreen = 0x4E600000;
constexpr uint32_t kListener = kScreen + offsetof(StatusScreen, listener);
constexpr uint32_t kHandle = kScreen + offsetof(StatusScreen, handle);
constexpr uint32_t kName = 0x4E610000;

class StatusScreenTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kScreen, sizeof(StatusScreen));
    Claim(game::kStatusPanelNames, game::kStatusPanelNamesEnd - game::kStatusPanelNames);
    game::WriteStatusScreenImageData();
    S().listener.owner = kScreen;
    S().listener.handle = kHandle;
    S().statusText = 77;
    auto text = [](uint32_t at) { return std::string(rex::GuestStringView(at, 32)); };
    fakes_.Add(rex::HostRoutineAddress<&game::GotoNamedObjectLabel>(), [this, text](rex::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kHandle);
      EXPECT_EQ(c.r6.u32, 0u);
      calls_.push_back(fmt::format("Goto({}, {})", text(c.r4.u32), text(c.r5.u32)));
    });
    fakes_.Add(rex::HostRoutineAddress<&game::PlayNamedObject>(), [this, text](rex::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kHandle);
      calls_.push_back(fmt::format("Play({})", text(c.r4.u32)));
    });
    fakes_.Add(rex::HostRoutineAddress<&game::GetFrameRandom>(),
               [this](rex::PPCContext& c, uint8_t*) { c.r3.u64 = random_; });
    fakes_.Add(game::kMovieSetIntVariableAddress, [this, text](rex::PPCContext& c, uint8_t*) {
      calls_.push_back(fmt::format("Set({:#x}, {}, {})", c.r3.u32, text(c.r4.u32), c.r5.s32));
    });
  }
  static StatusScreen& S() { return *rex::GuestRef<StatusScreen>(kScreen); }
  std::vector<std::string> calls_;
  uint32_t random_ = 0;
};

TEST_F(StatusScreenTest, ATipIsShownOnlyOnALoadedMovie) {
  S().statusKind = 1;
  game::ShowRandomTip(kScreen);
  EXPECT_EQ(S().statusKind, 3);
  EXPECT_EQ(S().statusText, 77) << "no movie: only the kind";
  EXPECT_TRUE(calls_.empty());

  S().handle.player = 0x4E620000;
  for (uint32_t v : {0u, 5u, 6u, 13u, 0x7FFFFFFFu}) {
    calls_.clear();
    random_ = v;
    game::ShowRandomTip(kScreen);
    EXPECT_EQ(S().statusText, 23003001 + int32_t(v % 6)) << v;
    EXPECT_EQ(calls_, (std::vector<std::string>{"Goto(panel, tip)", "Play(panel)"}));
  }
}

TEST_F(StatusScreenTest, TheFlagIsReadByKindAndExported) {
  struct Case {
    int32_t kind, step;
    uint8_t flag;
    uint32_t read;
  };
  for (const Case c : {Case{1, 0, 1, 1}, {1, 4, 1, 0}, {1, 0, 0, 0}, {3, 5, 1, 1}, {3, 0, 0, 0}, {0, 2, 1, 1}}) {
    S().statusKind = c.kind;
    S().sequenceStep = c.step;
    S().panelFlag = c.flag;
    EXPECT_EQ(game::StatusScreenGetFlag(kListener), c.read) << c.kind << " " << c.step << " " << int(c.flag);
  }
  WriteString(kName, "ready");
  S().panelFlag = 1;
  game::StatusScreenExportFlag(kListener, kName);
  S().panelFlag = 0;
  game::StatusScreenExportFlag(kListener, kName);
  EXPECT_EQ(calls_, (std::vector<std::string>{fmt::format("Set({:#x}, ready, 1)", kHandle),
                                              fmt::format("Set({:#x}, ready, 0)", kHandle)}));
  // A listener without its screen reads and writes nothing.
  S().listener.owner = 0;
  S().panelFlag = 1;
  EXPECT_EQ(game::StatusScreenGetFlag(kListener), 0u);
  calls_.clear();
  game::StatusScreenExportFlag(kListener, kName);
  EXPECT_TRUE(calls_.empty());
}

}  // namespace

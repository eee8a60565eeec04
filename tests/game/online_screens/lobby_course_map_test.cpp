// The in-session lobby's course map on the generated game folder's data:
// the folder's course records give the map's words, and a player racing on
// the folder's course is marked on the course map movie's ring where the
// ring's dot of that angle stands.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "course_scene.h"
#include "front_end_movies.h"
#include "game/online_screens/online_player_list.h"
#include "game/ui_movie_player/movie_control.h"
#include "game_folder.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

class FolderCourseMap : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40600000;
  static constexpr uint32_t kBlocks = 0x40700000;
  void SetUp() override {
    LobbyTest::SetUp();
    BuildOnScreen(kScreen);
    // The folder's table blocks, each registered as the game registers it.
    std::size_t room = 0;
    const std::vector<std::string> blocks = gamefolder::DataTableBlocks();
    for (const std::string& block : blocks) room = std::max(room, block.size());
    Claim(kBlocks, uint32_t(room));
    for (const std::string& block : blocks) {
      std::memcpy(rex::GuestToHost(kBlocks), block.data(), block.size());
      ASSERT_EQ(RegisterDataBlock(kDataRegistry, kBlocks, uint32_t(block.size())), 1u);
    }
    LoadRecordTables(kScreen + kFrontEndRecordTables, kDataRegistry);
    fakes_.Add(rex::HostRoutineAddress<&SetNamedObjectPosition>(), [this](rex::PPCContext& c, uint8_t*) {
      placed_.push_back({reinterpret_cast<const char*>(rex::GuestToHost(c.r4.u32)), float(c.f1.f64), float(c.f2.f64)});
    });
  }
  void TearDown() override {
    ReleaseRecordTables(kScreen + kFrontEndRecordTables);
    LobbyTest::TearDown();
  }
  static FrontEndScreen& S() { return FrontEndAt(kScreen); }
  struct Placed {
    std::string name;
    float x, y;
  };
  std::vector<Placed> placed_;
};

// The folder's course records carry the map's centre, scale and angle; a
// waiting local player's lobby in the race's sub-state marks each racing,
// marked remote player at its car's world x and z on the folder's course
// (the circle of the course's radius about the origin) on the ring's dot of
// that angle; a racing player who is not marked, and every entry at or past
// the player count, is parked off the map. Each course of the folder gives
// the same map.
TEST_F(FolderCourseMap, APlayerRacingOnTheFoldersCourseIsMarkedOnTheRingsDotOfItsAngle) {
  const float radius = gamefolder::kFolderCourseRadius * kCourseMapScale;
  const auto dot = [&](int32_t k) {
    const float a = 2.0f * std::numbers::pi_v<float> * float(k) / float(kCourseMapDots);
    return std::pair{kCourseMapCentreX + radius * std::cos(a), kCourseMapCentreY + radius * std::sin(a)};
  };
  // Entry j's dot on the ring (-1: not marked).
  const int32_t dots[] = {0, 8, 20, -1, 31};
  for (int32_t course = 0; course < 4; ++course) {
    SCOPED_TRACE(course);
    M().base.subState = 5;
    M().base.statusSubState = 0;
    M().base.state = 3;
    Local().state = kPlayerStateReady;
    S().onlineStateCopy = 3;
    S().lobbyState = 22;
    OnlinePlayerList& l = S().playerList;
    l.descriptorIndex = course;
    l.playerCount = 6;
    for (int32_t j = 1; j <= 5; ++j) {
      const float a = 2.0f * std::numbers::pi_v<float> * float(dots[j - 1] < 0 ? 3 : dots[j - 1]) / float(kCourseMapDots);
      l.playerState[j] = uint32_t(kPlayerStateRacing);
      l.marked[j] = dots[j - 1] < 0 ? 0 : 1;
      l.netX[j] = gamefolder::kFolderCourseRadius * std::cos(a);
      l.netY[j] = gamefolder::kFolderCourseRadius * std::sin(a);
    }
    // Entry 6 races at the count: parked.
    l.playerState[6] = uint32_t(kPlayerStateRacing);
    l.marked[6] = 1;
    placed_.clear();
    RunInSessionLobby(kScreen);
    ASSERT_EQ(placed_.size(), size_t(kCourseMapMarkers));
    for (int32_t j = 1; j <= kCourseMapMarkers; ++j) {
      SCOPED_TRACE(j);
      const Placed& p = placed_[size_t(j - 1)];
      EXPECT_EQ(p.name, fmt::format("Marker{}", j));
      if (j <= 5 && dots[j - 1] >= 0) {
        EXPECT_NEAR(p.x, dot(dots[j - 1]).first, 0.01);
        EXPECT_NEAR(p.y, dot(dots[j - 1]).second, 0.01);
      } else {
        EXPECT_FLOAT_EQ(p.y, kCourseMapOffMap);
      }
    }
  }
}

}  // namespace

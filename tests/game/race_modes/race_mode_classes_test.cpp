// The race modes' shared texts: race-clock times as the log shows them.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_state.h"

namespace {

using namespace game;

TEST(RaceTimeText, MinutesSecondsAndMilliseconds) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "0:00.000"}, {123750, "0:41.250"}, {3 * 61234, "1:01.234"}, {-3000, "-0:01.000"}, {kNoRaceTime, "60:00.000"}};
  for (const auto& [counts, text] : cases) EXPECT_EQ(RaceTimeText(counts), text) << counts;
}

}  // namespace

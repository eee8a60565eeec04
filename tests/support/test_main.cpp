// The test programs' entry: Google Test's own, plus one listener that arms
// the game's once-only log switches before every test, so a test that checks
// a once-only log line sees it however many tests ran before (and under
// --gtest_repeat or --gtest_shuffle). Windows and sound run on SDL's dummy
// drivers unless the environment names others: what SDL would pick on its
// own depends on the machine (a display server, an EGL-only offscreen driver).
// Mesa's software renderer starts a thread per core in every process that
// draws (the programs the tests start inherit the setting); the test runner
// runs several such processes at once, so each gets four unless told.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/support/once_flag.h"

namespace {

class ArmOnceFlags : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { game::OnceFlag::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "4", 0);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ArmOnceFlags);
  return RUN_ALL_TESTS();
}

// The test programs' entry: Google Test's own, plus one listener that arms
// the game's once-only log switches before every test, so a test that checks
// a once-only log line sees it however many tests ran before (and under
// --gtest_repeat or --gtest_shuffle).
#include <gtest/gtest.h>

#include "game/support/once_flag.h"

namespace {

class ArmOnceFlags : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { game::OnceFlag::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ArmOnceFlags);
  return RUN_ALL_TESTS();
}

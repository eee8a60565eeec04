/*
 * Checks that online services start once, stop once and recover from a failed start, by comparing
 * what the console layer recorded with what the game functions returned. The fixture clears the
 * recorded calls around each test, then a start fills the call counts, the voice engine word in
 * guest memory and the log that the tests read back. A separate table test covers the mapping from
 * region codes to indices and needs no guest memory.
 */
#include "game/online/online_services.h"

#include <vector>

#include "console/network.h"
#include "console/online_services.h"
#include "game/online/online_data.h"
#include "guest_test.h"

namespace {

using namespace game;

class OnlineServices : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kVoiceEngineAddress, 8);
    // The tests compare call counts as absolute totals, so calls left over from an earlier test
    // would make them fail.
    console::ResetOnlineServices();
    console::ResetNetwork();
    WriteOnlineImageData();
  }
  void TearDown() override {
    console::ResetOnlineServices();
    console::ResetNetwork();
    GuestMemoryTest::TearDown();
  }
};

TEST_F(OnlineServices, StartUpRunsOnceWithTheVoiceEngineForFourteenRemoteTalkers) {
  vk8test::LogCapture log;
  EXPECT_EQ(StartOnlineServices(), 1u);
  EXPECT_EQ(OnlineServicesStarted(), 1u);
  const console::OnlineServiceCalls calls = console::OnlineCalls();
  EXPECT_EQ(calls.startups, 1);
  ASSERT_EQ(calls.engines.size(), 1u);
  const console::VoiceEngineCreation& e = calls.engines[0];
  EXPECT_EQ(e.maxRemoteTalkers, 14u);
  EXPECT_EQ(e.maxLocalTalkers, 1u);
  EXPECT_EQ(e.localModes, (std::vector<uint32_t>{kVoiceModeLocalOnly, kVoiceModeChat}));
  EXPECT_EQ(e.remoteModes, (std::vector<uint32_t>{kVoiceModeChat}));
  EXPECT_TRUE(e.optionsClear);
  EXPECT_NE(ReadBE<uint32_t>(kVoiceEngineAddress), 0u);
  // All 13 bytes are compared, so a nonzero value anywhere but in bytes 0 and 8 fails as well.
  // Byte 0 equals the length of the record.
  std::vector<uint8_t> startup(13, 0);
  startup[0] = 13;
  startup[8] = 255;
  EXPECT_EQ(console::LastNetStartupRecord(), startup);
  EXPECT_TRUE(log.Contains("[online] online services started: voice engine, 14 remote talkers"));

  // A second start calls nothing.
  EXPECT_EQ(StartOnlineServices(), 1u);
  EXPECT_EQ(console::OnlineCalls().startups, 1);
  EXPECT_EQ(console::OnlineCalls().engines.size(), 1u);
  EXPECT_EQ(console::NetStartupCalls(), 1);

  const uint32_t engine = ReadBE<uint32_t>(kVoiceEngineAddress);
  StopOnlineServices();
  EXPECT_EQ(OnlineServicesStarted(), 0u);
  EXPECT_EQ(console::OnlineCalls().cleanups, 1);
  EXPECT_EQ(ReadBE<uint32_t>(kVoiceEngineAddress), engine) << "the engine is kept";
  EXPECT_TRUE(log.Contains("[online] online services stopped"));
  StopOnlineServices();
  EXPECT_EQ(console::OnlineCalls().cleanups, 1) << "a second stop does nothing";
}

TEST_F(OnlineServices, AFailedEngineCreationReturnsZeroAndTheNextStartTriesAgain) {
  console::SetVoiceEngineResult(console::kXhvOutOfMemory);
  EXPECT_EQ(StartOnlineServices(), 0u);
  EXPECT_EQ(OnlineServicesStarted(), 0u);
  StopOnlineServices();
  EXPECT_EQ(console::OnlineCalls().cleanups, 0) << "nothing was started to stop";
  console::SetVoiceEngineResult(0);
  EXPECT_EQ(StartOnlineServices(), 1u);
  // The failed attempt is in these totals: it had already made its startup calls and its engine
  // request, and the retry runs the whole sequence again rather than resuming it.
  EXPECT_EQ(console::OnlineCalls().startups, 2);
  EXPECT_EQ(console::NetStartupCalls(), 2);
  EXPECT_EQ(console::OnlineCalls().engines.size(), 2u);
  StopOnlineServices();
}

TEST(RegionCodeToIndex, MapsTheRegionTableAndEveryOtherCodeTo27) {
  // The first 27 pairs cover the indices 0 to 26 once each, and their order does not follow the
  // codes: 6 gives 0 but 5 gives 1. Codes 7 and 102 sit between mapped neighbours, so a plain
  // range check in the mapping would fail here.
  const std::pair<int32_t, int32_t> codes[] = {
      {6, 0},   {5, 1},   {8, 2},   {16, 3},  {21, 4},  {25, 5},  {32, 6},  {34, 7},  {24, 8},   {37, 9},
      {39, 10}, {44, 11}, {50, 12}, {53, 13}, {56, 14}, {71, 15}, {74, 16}, {76, 17}, {75, 18},  {84, 19},
      {91, 20}, {31, 21}, {90, 22}, {18, 23}, {101, 24}, {35, 25}, {103, 26}, {0, 27}, {7, 27}, {102, 27},
      {104, 27}, {-1, 27}, {1000, 27}};
  for (const auto& [code, index] : codes) EXPECT_EQ(RegionCodeToIndex(code), index) << code;
}

}  // namespace

// The front-end screen's build (the pool linked to its host records, the
// movies instantiated, the binding tables, the resets, the scene-node
// array), its leave (the race type of the selection code, the arcade
// machine, the video layer, the releases in order) and the host operations
// on shared variables and movie references.
#include <gtest/gtest.h>

#include <algorithm>

#include "front_end_screen_fixture.h"

namespace {

using fetest::FrontEndScreenTest;
using Calls = std::vector<std::string>;

// The test makes up these addresses, and SetUp claims the memory behind them. With 0x1000 bytes at
// kMovies and 0x100 per resource, the index given to Movie has to stay below 16.
constexpr uint32_t kMovieSet = 0x40340000;
constexpr uint32_t kTextureSet = 0x40341000;
constexpr uint32_t kMovies = 0x40342000;  // movie resources, 0x100 apart

class ScreenBuild : public FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(kMovieSet, game::kMovieSetRequestSize);
    Claim(kTextureSet, game::kMovieSetRequestSize);
    Claim(kMovies, 0x1000);
  }
  // A movie resource named `name` (its name at +8).
  static uint32_t Movie(uint32_t k, const std::string& name) {
    // Index 2 gives 0x40342200. The call strings expected further down are built from the same
    // sum, so a new spacing has to be carried into them as well.
    const uint32_t r = kMovies + 0x100 * k;
    rex::WriteGuestString(r + 8, name);
    return r;
  }
  // A texture set of 0 stands for no texture set: the movies are then instantiated with 0x0 in
  // place of the table's address.
  void Build(uint32_t texture_set = 0) { game::BuildFrontEndScreen(kScreen, kMovieSet, texture_set); }
};

// Four words of the movie set are filled and the rest stay empty, so the list of calls also shows
// that a slot without a movie is neither instantiated nor given a callback.
TEST_F(ScreenBuild, TheBuildLinksEverySlotToItsHostAndInstantiatesTheSetsMovies) {
  WriteBE<uint32_t>(kMovieSet + 8, Movie(0, "main"));
  WriteBE<uint32_t>(kMovieSet + 16, Movie(1, "menu"));        // slot 1
  // The offsets in the set do not rise evenly with the slot. Going on by 8 from slot 0 at +8 and
  // slot 1 at +16 would put slot 15 at +128, yet its word is at +108.
  WriteBE<uint32_t>(kMovieSet + 108, Movie(2, "map"));        // slot 15
  WriteBE<uint32_t>(kMovieSet + 176, Movie(3, "transition"));  // the transition slot
  Build();
  const auto& s = Screen();
  // The link runs both ways: the host record holds its slot's address and the slot holds its
  // host's. The ASSERT stops at the first bad slot, whose index is printed.
  for (uint32_t i = 0; i < game::kFrontEndPoolSlots; ++i) {
    ASSERT_EQ(s.hosts[i].handle, game::PoolSlot(kScreen, i)) << i;
    ASSERT_EQ(s.hosts[i].owner, kScreen) << i;
    ASSERT_EQ(s.pool[i].listener, Host(i)) << i;
  }
  EXPECT_EQ(s.transitionHost.handle, kScreen + game::kFrontEndTransitionSlot);
  EXPECT_EQ(s.transitionSlot.listener, kScreen + offsetof(game::FrontEndScreen, transitionHost));
  const Calls calls = FakeCalls();
  // Just the first eight calls are compared in full, since the build goes on to others. They show
  // that every movie is instantiated before the first callback is set, and that the callbacks come
  // before the blend state.
  const Calls head(calls.begin(), calls.begin() + 8);
  EXPECT_EQ(head, (Calls{fmt::format("InstantiateMovie(slot 0, {:#x}, 0x0)", kMovies),
                         fmt::format("InstantiateMovie(slot 1, {:#x}, 0x0)", kMovies + 0x100),
                         fmt::format("InstantiateMovie(slot 15, {:#x}, 0x0)", kMovies + 0x200),
                         fmt::format("InstantiateMovie(T, {:#x}, 0x0)", kMovies + 0x300),
                         "SetMovieRootCallback(slot 0)", "SetMovieRootCallback(slot 1)",
                         "SetMovieRootCallback(slot 15)", "SetBlendStateA"}))
      << "no textures without a texture set; the transition slot takes no sound callback";
  // Of the calls after the eighth only the last one is pinned, so calls may be added in between
  // without touching this test, but not after the cue.
  EXPECT_EQ(calls.back(), "PlayGameCueVariantB");
  EXPECT_EQ(s.base.movieSlots[10], game::PoolSlot(kScreen, 0));
  EXPECT_EQ(uint32_t(Screen().menuRecord.recordTables), kSet);
}

TEST_F(ScreenBuild, ATextureSetGivesTheMoviesTheTableAndBindsItsTextures) {
  WriteBE<uint32_t>(kMovieSet + 8, Movie(0, "main"));
  const uint32_t textured = Movie(1, "menu");
  WriteBE<uint32_t>(textured + 4, 1);
  // This overwrites the first four bytes of the name that Movie put at +8. The value is an offset
  // from the start of the resource, which is why the texture's name is written at textured + 0x80.
  WriteBE<uint32_t>(textured + 8 + 0, 0x80);
  WriteString(textured + 0x80, "plate");
  // The textured resource is put in the texture set alone. The movie set holds just slot 0, so the
  // texture request expected below can only come from the second set.
  WriteBE<uint32_t>(kTextureSet + 16, textured);
  Build(kTextureSet);
  const Calls calls = FakeCalls();
  const uint32_t table = kScreen + offsetof(game::FrontEndScreen, textureTable);
  // The third argument is now the address of the table inside the screen, where the build without
  // a texture set passed 0x0.
  EXPECT_EQ(calls[0], fmt::format("InstantiateMovie(slot 0, {:#x}, {:#x})", kMovies, table));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "AcquireNamedTexture(plate, 4, 0x4000000)"), calls.end());
  EXPECT_EQ(Screen().textureCount, 1u);
}

// Ids and targets are parallel arrays, so entry i of one belongs to entry i of the other. The test
// samples the first, last and some middle entries, then checks the order of the whole table.
TEST_F(ScreenBuild, TheTablesBindTheirIdsInOrderEachEntryItsOwn) {
  Build();
  const auto& s = Screen();
  const uint32_t p = game::kProgressBlock;
  EXPECT_EQ(s.commandIds[0], 2);
  EXPECT_EQ(s.commandTargets[0], p + 200);
  EXPECT_EQ(s.commandIds[10], 321);
  EXPECT_EQ(s.commandIds[11], 322);
  // Two ids may share one variable: 321 and 322 both write the word at +12048, so whichever
  // command comes later wins.
  EXPECT_EQ(s.commandTargets[10], kScreen + 12048);
  EXPECT_EQ(s.commandTargets[11], kScreen + 12048);
  EXPECT_EQ(s.commandIds[14], 410);
  EXPECT_EQ(s.commandIds[16], 412);
  EXPECT_EQ(s.commandTargets[14], s.commandTargets[16]);
  EXPECT_EQ(s.commandIds[28], 618);
  EXPECT_EQ(s.commandTargets[28], p + 7540);
  EXPECT_EQ(s.commandIds[72], 1003);
  EXPECT_EQ(s.commandTargets[72], p + 200);
  // A target of 0 marks the end of the table. The last command entry is 72, and the value table
  // ends in the same way after entry 43.
  EXPECT_EQ(s.commandTargets[73], 0u) << "the table ends";
  EXPECT_EQ(s.valueIds[0], 101);
  EXPECT_EQ(s.valueTargets[0], kScreen + 15680);
  EXPECT_EQ(s.valueIds[32], 659);
  EXPECT_EQ(s.valueTargets[32], p + 7544);
  EXPECT_EQ(s.valueIds[43], 1002);
  EXPECT_EQ(s.valueTargets[44], 0u);
  // Every id in increasing order: no entry lost or swapped.
  for (uint32_t i = 1; i < game::kCommandBindingCount; ++i) ASSERT_LE(s.commandIds[i - 1], s.commandIds[i]) << i;
  // The comparison lets equal neighbours through, as an id may stand in the table more than once
  // to reach several variables.
  for (uint32_t i = 1; i < game::kValueBindingCount; ++i) ASSERT_LE(s.valueIds[i - 1], s.valueIds[i]) << i;
  // A bound command reaches its variable through the table.
  LinkHost(0);
  // Command 822 with 4 has to arrive in the progress block, which proves that the table the build
  // filled is the one the command handler walks.
  game::HandleScreenCommand(Host(0), 822, 4);
  EXPECT_EQ(P().courseVariantWord, 4);
}

TEST_F(ScreenBuild, TheBuildResetsTheExchangeWordsAndMakesOneSceneNodeWordPerStage) {
  // The record blocks are registered before Build because the length of the scene-node array comes
  // from the stage table: three stages give three words.
  Register(fetest::ItemBlock(1, {{"car"}}));
  Register(fetest::StageBlock(2, {{"a"}, {"b"}, {"c"}}));
  auto& s = Screen();
  // Every word gets a value that differs from its reset value, so an untouched word shows. The
  // reset values are not alike: -1 for the exchange words, 1 for the search key, 0 for the flags
  // and 2 for the rival mode.
  s.exchangeIdle = 4;
  s.exchangeA = 4;
  s.detailCopy = 4;
  s.searchKeys[2] = 7;
  s.arcadeRunning = 1;
  s.spinItem = 5;
  s.onlineManager = 9;
  s.choiceFirstKey = 3;
  P().rivalMode = 0;
  Build();
  EXPECT_EQ(s.exchangeIdle, -1);
  EXPECT_EQ(s.exchangeA, -1);
  EXPECT_EQ(s.detailCopy, -1);
  EXPECT_EQ(s.searchKeys[2], 1);
  EXPECT_EQ(s.arcadeRunning, 0);
  EXPECT_EQ(s.spinItem, 0);
  EXPECT_EQ(s.onlineManager, 0u);
  EXPECT_EQ(s.choiceFirstKey, -1);
  EXPECT_EQ(P().rivalMode, 2);
  ASSERT_EQ(S().stageCount, 3);
  // ASSERT rather than EXPECT, because the loop below reads through this address.
  ASSERT_NE(s.sceneNodeIds, 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadBE<uint32_t>(s.sceneNodeIds + 4 * i), 0xFFFFFFFFu);
  // No leave runs in this test, so the test itself frees the array that the build allocated and
  // clears the pointer so that nothing uses it again.
  console::OperatorDeleteArray(s.sceneNodeIds);
  s.sceneNodeIds = 0;
}

class ScreenLeave : public FrontEndScreenTest {
 protected:
  static constexpr uint32_t kScreenClass = 0x40343000;
  // The screen's class: its two leave hooks record their calls.
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    // One word of 4 bytes for each slot of the class. Just the two leave hooks are filled in, so a
    // test here must not make the screen call another slot.
    Claim(kScreenClass, 4 * game::kScreenSlotCount);
    const std::pair<uint32_t, const char*> hooks[] = {{game::kScreenLeaveBeginSlot, "LeaveBegin"},
                                                      {game::kScreenLeaveEndSlot, "LeaveEnd"}};
    for (const auto& [slot, name] : hooks) {
      const std::string call = name;
      WriteBE<uint32_t>(kScreenClass + 4 * slot, fakes_.AddAnywhere([this, call](rex::PPCContext& c, uint8_t*) {
        // The calls traced so far are moved into the list before the hook adds its own name.
        // Otherwise LeaveBegin and LeaveEnd would not stand in their true place among the others.
        DrainTrace();
        // Register r3 carries the first argument of a guest call, here the screen. A call for
        // another screen gets a different text and so fails the comparison.
        calls_.push_back(c.r3.u32 == kScreen ? call : call + "(another screen)");
      }));
    }
    Screen().base.classTable = kScreenClass;
  }
  void Leave(int32_t code) {
    // The leave reads the code from the movie in the selection slot and not from the screen's own
    // field, so the variable is planted under that slot's address.
    variables_[{game::PoolSlot(kScreen, game::kSelectionCodeSlot), "menuSelection"}] = code;
    game::LeaveFrontEndScreen(kScreen);
  }
};

TEST_F(ScreenLeave, TheSelectionCodeGivesTheRaceType) {
  // The type does not follow from the hundreds alone: 1111 gives 2 while 1112 gives none, and 1331
  // gives 4 while 1332 gives 5. New codes need their own row.
  const std::pair<int32_t, int32_t> cases[] = {
      {1000, 0}, {1001, 9}, {1100, 2}, {1110, 2}, {1111, 2}, {1112, 9}, {1121, 2}, {1200, 1}, {1310, 4},
      {1331, 4}, {1320, 5}, {1332, 5}, {1400, 3}, {1430, 3}, {1500, 6}, {0, 9},
  };
  for (const auto& [code, race_type] : cases) {
    // 9 is not a race type that the leave writes in these cases, so finding it afterwards means
    // the field was left alone, as with 1001, 1112 and 0.
    P().raceType = 9;
    P().eventCursor = 7;
    Leave(code);
    EXPECT_EQ(Screen().selectionCode, code);
    EXPECT_EQ(P().raceType, race_type) << code;
    // Only code 1000 puts the event cursor back to 0; the other codes keep the 7.
    EXPECT_EQ(P().eventCursor, code == 1000 ? 0 : 7) << code;
  }
}

TEST_F(ScreenLeave, TheLeaveReleasesInItsOrder) {
  Screen().arcadeRunning = 1;
  Screen().videoLayer = 0x4455;
  // The array is allocated here so that the leave has a real one to release. The pointer must be 0
  // afterwards, or a second leave would meet it again.
  Screen().sceneNodeIds = console::OperatorNewForInput(8);
  Leave(1200);
  Calls expected = {"CloseArcadeSoundStream", "ReleaseArcadeMachine", "PlayGameCueVariantA", "UnloadTextureGroup(4)",
                    "PollStreamSlot", "MovieReadVariable(slot 12, menuSelection)", "CloseOnlineLobby(0)",
                    "LeaveBegin", "SetBlendStateB", "ReleaseMovieLayer(0x4455)", "CloseStatsViewForScreen",
                    "LeaveEnd", "ResolveMovieResource(T)"};
  // The transition movie's resource is resolved first, then the pool's in slot order. The loop
  // covers empty slots too, since no movie was set up in this test.
  for (uint32_t i = 0; i < game::kFrontEndPoolSlots; ++i) expected.push_back(fmt::format("ResolveMovieResource(slot {})", i));
  expected.push_back("ApplyOptionSettings");
  EXPECT_EQ(AllCalls(), expected);
  EXPECT_EQ(Screen().videoLayer, 0u);
  EXPECT_EQ(Screen().sceneNodeIds, 0u);
  EXPECT_EQ(Screen().arcadeRunning, 0);
}

TEST_F(ScreenLeave, AClosingArcadeCornerIsNotClosedTwiceAndNoVideoMeansNoLayerRelease) {
  Screen().arcadeRunning = 1;
  // With the corner already closing, the sound stream is not closed again, but the machine is
  // still released exactly once and both closing fields go back to 0.
  Screen().arcadeClosing = 1;
  Screen().arcadeClosingFrames = 1;
  Leave(0);
  const Calls calls = AllCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseArcadeSoundStream"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReleaseArcadeMachine"), 1);
  // rfind with position 0 can match only at the start of the string, so this counts the layer
  // releases whatever handle they name.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("ReleaseMovieLayer", 0) == 0; }), 0);
  EXPECT_EQ(Screen().arcadeClosing, 0);
  EXPECT_EQ(Screen().arcadeClosingFrames, 0);
}

class MovieHost : public FrontEndScreenTest {
 protected:
  static constexpr uint32_t kNames = 0x40350000;
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(kNames, 0x1000);
    // No build runs in this fixture, so the hosts are linked to their slots by hand; the
    // operations below are given a host and have to find its slot.
    for (uint32_t i = 0; i < game::kFrontEndPoolSlots; ++i) LinkHost(i);
  }
  // Pool slot i holds a movie named `name`.
  void Live(uint32_t i, const std::string& name) {
    // The resources take 0x40 bytes each and must end before the texts at +0x800, which leaves
    // room for slots 0 to 31.
    const uint32_t resource = kNames + 0x40 * i;
    WriteString(resource + 8, name);
    // A player other than 0 is what makes a slot live. The value differs from slot to slot, and
    // setting it back to 0 empties the slot.
    Screen().pool[i].player = 0x4F000000 + i;
    Screen().pool[i].resource = resource;
  }
  uint32_t Text(const std::string& text) {
    // Each text gets a fresh 0x20 bytes, so two texts can be passed to one call. A text must fit
    // in them with its closing zero.
    const uint32_t at = kNames + 0x800 + 0x20 * texts_++;
    WriteString(at, text);
    return at;
  }
  // at() throws when the variable is missing, where operator[] would quietly create it with 0 and
  // hide a write that never came.
  int32_t Var(uint32_t i, const std::string& name) { return variables_.at({game::PoolSlot(kScreen, i), name}); }
  void SetVar(uint32_t i, const std::string& name, int32_t v) { variables_[{game::PoolSlot(kScreen, i), name}] = v; }
  // The references are words on both sides of +52: -3 is at +40 and 10 is at +92. The cast of a
  // negative offset wraps round, and the unsigned sum still lands on the right address.
  uint32_t Reference(int32_t n) { return ReadBE<uint32_t>(kScreen + 52 + uint32_t(4 * n)); }
  uint32_t texts_ = 0;
};

TEST_F(MovieHost, ABroadcastReachesEveryOtherLiveMovieAndAPullReadsSlotZero) {
  Live(0, "main");
  Live(2, "menu");
  Live(5, "map");
  SetVar(0, "speed", 1);
  SetVar(2, "speed", 40);
  SetVar(5, "speed", 3);
  game::BroadcastMovieVariable(Host(2), Text("speed"));
  // The sender's value 40 goes to slots 0 and 5 in slot order, and the sender does not write to
  // itself. FakeCalls also empties the list, so each later check sees only what happened since.
  EXPECT_EQ(FakeCalls(), (Calls{"MovieReadVariable(slot 2, speed)", "MovieWriteVariable(slot 0, speed, 40)",
                                "MovieWriteVariable(slot 5, speed, 40)"}));
  SetVar(0, "speed", 6);
  game::PullMovieVariable(Host(5), Text("speed"));
  EXPECT_EQ(Var(5, "speed"), 6);
  Screen().pool[0].player = 0;
  // The variable is removed together with the player, so the read from slot 0 fails. The read is
  // still made, but no write to slot 5 follows it.
  variables_.erase({game::PoolSlot(kScreen, 0), "speed"});
  game::PullMovieVariable(Host(5), Text("speed"));
  EXPECT_EQ(FakeCalls(), (Calls{"MovieReadVariable(slot 0, speed)", "MovieWriteVariable(slot 5, speed, 6)",
                                "MovieReadVariable(slot 0, speed)"}))
      << "an empty slot 0 gives nothing to pull";
}

TEST_F(MovieHost, TheSharedBroadcastKeepsTheFirstVariableInTheSelectionCode) {
  Live(1, "menu");
  Live(3, "other");
  SetVar(1, "menuSelection", 1200);
  SetVar(1, "menuMode", 5);
  SetVar(3, "menuSelection", 0);
  SetVar(3, "menuMode", 0);
  game::BroadcastSharedVariables(Host(1));
  EXPECT_EQ(Screen().selectionCode, 1200);
  EXPECT_EQ(Var(3, "menuSelection"), 1200);
  EXPECT_EQ(Var(3, "menuMode"), 5);
  // Without this variable the broadcast has nothing to put in the selection code. The 7 written
  // next would show a code that was cleared or overwritten.
  variables_.erase({game::PoolSlot(kScreen, 1), "menuSelection"});
  Screen().selectionCode = 7;
  game::BroadcastSharedVariables(Host(1));
  EXPECT_EQ(Screen().selectionCode, 7) << "a movie without the first variable leaves the code";
  SetVar(0, "menuSelection", 1400);
  Live(0, "main");
  game::PullSharedVariables(Host(3));
  EXPECT_EQ(Var(3, "menuSelection"), 1400);
}

TEST_F(MovieHost, ReferencesBindTheLowestSlotOfTheNameInAnyCaseWithinTheirRange) {
  Live(4, "Garage");
  Live(9, "garage");
  // Both movies match whatever the case of the letters, and slot 4 wins over slot 9 because it is
  // lower.
  game::BindMovieReference(Host(0), Text("GARAGE"), -3);
  EXPECT_EQ(Reference(-3), game::PoolSlot(kScreen, 4));
  game::BindMovieReference(Host(0), Text("nothing"), -3);
  EXPECT_EQ(Reference(-3), game::PoolSlot(kScreen, 4)) << "no movie of that name: unchanged";
  // Word 11 lies just past the last reference and belongs to something else in the screen, so its
  // value is kept first and compared after the refused bind.
  const uint32_t past = ReadBE<uint32_t>(kScreen + 52 + 44);
  game::BindMovieReference(Host(0), Text("garage"), 11);
  EXPECT_EQ(ReadBE<uint32_t>(kScreen + 52 + 44), past) << "11 is outside -10..10";
  game::UnbindMovieReference(Host(0), -3);
  EXPECT_EQ(Reference(-3), 0u);
  game::BindMovieReference(Host(0), Text("garage"), 10);
  EXPECT_EQ(Reference(10), game::PoolSlot(kScreen, 4));
  game::ApplyToReferencedMovie(Host(0), 10, Text("door"), Text("open"));
  // Reference 2 was never bound, so this call must leave no trace: the list below holds only the
  // two calls made through reference 10.
  game::ApplyToReferencedMovie(Host(0), 2, Text("door"), Text("open"));  // no reference
  EXPECT_EQ(FakeCalls(), (Calls{"MovieApplyChildPathA(slot 4, door, open)", "MovieApplyChildC(slot 4, door)"}));
}

TEST_F(MovieHost, ARestartByNameTakesTheLowerSlotAndAMoviesOwnWaitsForTheNextFrame) {
  Live(6, "Pause");
  Live(8, "pause");
  game::RestartNamedMovie(Host(0), Text("PAUSE"));
  EXPECT_EQ(FakeCalls(), Calls{"MovieGotoFrame(slot 6)"});
  // The name leads back to slot 6, the movie that asks. Its restart is put off until the next
  // RunFrontEndScreen, while a restart asked for by another movie is done at once.
  game::RestartNamedMovie(Host(6), Text("pause"));
  EXPECT_EQ(FakeCalls(), Calls{}) << "its own block still runs";
  game::RunFrontEndScreen(kScreen);
  const Calls calls = FakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "MovieGotoFrame(slot 6)");
  game::RunFrontEndScreen(kScreen);
  // The second frame starts with its usual first call, so the waiting restart was used up by the
  // frame before.
  EXPECT_EQ(FakeCalls()[0], "UpdateSoundObject") << "once";
}

// The host's slots without an operation of the screens answer 0 and say so
// once each as a warning; a movie function is taken silently (the screens
// have none).
TEST_F(MovieHost, SlotsWithoutAnOperationAnswerZeroAndAMovieFunctionIsTakenSilently) {
  Live(0, "main");
  vk8test::LogCapture log;
  auto call = [&](uint32_t slot) {
    // The call goes through the host's own table of routines, as a movie player would make it, so
    // the test also covers how that table is filled.
    return rex::CallGuest<uint32_t>(game::VirtualRoutine(Host(0), slot), Host(0), Text("main_menu"), 0u, 0u);
  };
  EXPECT_EQ(call(game::kListenerCallFunctionSlot), 0u);
  EXPECT_TRUE(log.Lines().empty()) << "the movie function";
  for (uint32_t slot : {0u, 4u, 7u, 13u, 15u, 16u, 18u}) {
    log.Clear();
    EXPECT_EQ(call(slot), 0u) << slot;
    EXPECT_TRUE(log.Contains(fmt::format("host operation {}, which the screens do not have", slot))) << slot;
    EXPECT_FALSE(log.Contains("[stand-in]")) << slot;
    log.Clear();
    // A second call to the same slot, with the log emptied before it, must add no line: the
    // warning is kept back for each slot separately.
    call(slot);
    EXPECT_TRUE(log.Lines().empty()) << "once: " << slot;
  }
  EXPECT_TRUE(FakeCalls().empty()) << "nothing else happens";
}

}  // namespace

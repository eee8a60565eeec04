// The race music player over the stream manager's channel 0 and the disc
// jockey's channel 1 (the engine's threads stopped: a test reads the play
// requests the player posts and ends a stream by making its channel idle).
// The music-track table is registered in the data registry; the standard
// library generator's draws are computed apart from the runtime's.
#include <cstring>
#include <string>
#include <vector>

#include "console/content.h"
#include "console/heap.h"
#include "console/random.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/race_music.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_lines.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/save_data/progress_block.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "rex/memory/guest_heap.h"
#include "sound_fixtures.h"
#include "sound_test.h"
#include "stream_directory.h"
#include "table_blocks.h"

namespace {

using game::RaceMusicPlayer;

constexpr uint32_t kRaceMusicPlayer = 0x40100000;
constexpr uint32_t kRaceMusicTableSource = 0x40101000;
constexpr uint32_t kRaceMusicDirectoryBlocks = 0x40104000;

// A track: group, second word, the stream manager's track (an entry of
// stream file 0), title text id, availability index.
struct Track {
  int32_t group, kind, stream, title, unlock;
};

// The standard library generator (214013, 2531011, bits 16 to 30).
struct Rand {
  uint32_t state;
  int32_t operator()() {
    state = state * 214013u + 2531011u;
    return int32_t((state >> 16) & 0x7FFF);
  }
};

class RaceMusic : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterRaceMusicRoutines);
    vk8test::InstallRoutines(&game::RegisterVoiceLineRoutines);
    vk8test::InstallRoutines(&console::RegisterContentRoutines);
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(kRaceMusicPlayer, 0x100);
    Claim(kRaceMusicTableSource, 0x3000);
    Claim(kRaceMusicDirectoryBlocks, 0x4000);
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    Claim(game::kAddOnContentList, sizeof(game::AddOnContentList));
    std::memset(rex::GuestToHost(game::kProgressBlock), 0, game::kProgressBlockSize);
    std::memset(rex::GuestToHost(game::kAddOnContentList), 0, sizeof(game::AddOnContentList));
    game::WriteDataTableClassTables();
    game::ConstructDataRegistry(game::kDataRegistry);
    game::InitSoundFacadeGlobals(game::SoundFacade());
    // Files 0 and 1: entry e starts at sector e.
    std::vector<uint32_t> sectors(1141);
    for (uint32_t e = 0; e < sectors.size(); ++e) sectors[e] = e;
    directory_ = audiotest::StartStreamDirectory({{0, kRaceMusicDirectoryBlocks}, {1, kRaceMusicDirectoryBlocks + 0x2000}}, sectors);
    game::ConstructStreamManager(game::StreamManager());
    game::InitStreamManager(game::StreamManager());
    console::srand(7);
  }
  void TearDown() override {
    if (constructed_) game::DeleteRaceMusicPlayer(kRaceMusicPlayer, 0);
    audiotest::StopStreamDirectory(directory_);
    game::ReleaseSoundFacadeGlobals(game::SoundFacade());
    SoundCueTest::TearDown();
  }
  static void RegisterTracks(const std::vector<Track>& tracks) {
    vk8test::TableBlockBuilder table(uint8_t(game::kMusicTrackTableType), 1, 28);
    table.Column("group", game::kColumnInt32, 4)
        .Column("kind", game::kColumnInt32, 8)
        .Column("stream", game::kColumnInt32, 12)
        .Column("title", game::kColumnInt32, 16)
        .Column("unlock", game::kColumnInt32, 24);
    for (const Track& t : tracks) table.Record({t.group, t.kind, t.stream, t.title, t.unlock});
    const std::vector<uint8_t> bytes = table.Build();
    std::memcpy(rex::GuestToHost(kRaceMusicTableSource), bytes.data(), bytes.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kRaceMusicTableSource, uint32_t(bytes.size())), 1u);
  }
  // Three groups: group 1 records 0, 2, 4 (streams 0, 2, 4), group 2
  // records 1, 3 (streams 1, 3), group 3 record 5 (stream 5).
  void Construct(const std::vector<Track>& tracks) {
    RegisterTracks(tracks);
    game::ConstructRaceMusicPlayer(kRaceMusicPlayer);
    constructed_ = true;
  }
  void ConstructStandard() {
    Construct({{1, 0, 0, 500, 0}, {2, 0, 1, 501, 0}, {1, 0, 2, 502, 0}, {2, 0, 3, 503, 0}, {1, 0, 4, 504, 0},
               {3, 0, 5, 505, 0}});
  }
  static rex::GuestRef<RaceMusicPlayer> P() { return rex::GuestRef<RaceMusicPlayer>(kRaceMusicPlayer); }
  static std::vector<int32_t> Words(uint32_t array, int32_t count) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(rex::Load<int32_t>(array + 4 * uint32_t(i)));
    return out;
  }
  static game::StreamChannel& C(int32_t channel) { return game::StreamChannelRecord(channel); }
  // The entry the channel was last asked to play (entry e starts at sector e).
  static int32_t PlayedEntry(int32_t channel) { return int32_t(C(channel).startOffset / 2048); }
  // A 10-second mono stream on channel 0 of which `played_ms` have played.
  static void Playing(int32_t played_ms, int32_t length_ms = 10000) {
    game::StreamChannel& c = C(0);
    c.phase = game::kStreamPlaying;
    c.request = game::kNoRequest;
    c.sampleRate = 48000;
    c.channelCount = 1;
    c.dataSize = uint32_t(length_ms) * 96;
    c.statusWords[11] = 0;
    c.submitPosition = played_ms * 96;
  }
  static void EndStream(int32_t channel) {
    C(channel).phase = game::kStreamIdle;
    C(channel).request = game::kNoRequest;
  }
  static void Update(int times = 1) {
    for (int i = 0; i < times; ++i) game::UpdateRaceMusic(kRaceMusicPlayer);
  }
  uint32_t directory_ = 0;
  bool constructed_ = false;
};

// Playable tracks by group in chain order; group 3's kind-6 track needs the
// progress word, group 4's tracks their availability bytes, and a group 4
// left empty drops out of the group count. Group numbers outside 1..64 are
// left out.
TEST_F(RaceMusic, TheListsHoldThePlayableTracksByGroup) {
  const std::vector<Track> tracks = {{2, 0, 10, 600, 0}, {1, 0, 11, 601, 0}, {3, 6, 12, 602, 0}, {4, 0, 13, 603, 2},
                                     {1, 0, 14, 604, 0}, {4, 0, 15, 605, 3}, {3, 1, 16, 606, 0}, {0, 0, 17, 607, 0},
                                     {65, 0, 18, 608, 0}};
  struct Case {
    int32_t progress;
    uint8_t available2, available3;
    int32_t groups;
    std::vector<int32_t> sizes, starts, keys;
  };
  const Case cases[] = {
      {0, 0, 0, 3, {2, 1, 1, 0}, {0, 2, 3, 4}, {1, 4, 0, 6}},
      {1, 0, 0, 3, {2, 1, 2, 0}, {0, 2, 3, 5}, {1, 4, 0, 2, 6}},
      {0, 0, 1, 4, {2, 1, 1, 1}, {0, 2, 3, 4}, {1, 4, 0, 6, 5}},
      {5, 1, 1, 4, {2, 1, 2, 2}, {0, 2, 3, 5}, {1, 4, 0, 2, 6, 3, 5}},
  };
  RegisterTracks(tracks);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.progress * 100 + k.available2 * 10 + k.available3);
    rex::Store<int32_t>(game::kMusicProgressWord, k.progress);
    rex::Store<uint8_t>(game::kAddOnContentList + offsetof(game::AddOnContentList, descriptorPresent) + 2, k.available2);
    rex::Store<uint8_t>(game::kAddOnContentList + offsetof(game::AddOnContentList, descriptorPresent) + 3, k.available3);
    game::ConstructRaceMusicPlayer(kRaceMusicPlayer);
    EXPECT_EQ(P()->groupCount, k.groups);
    EXPECT_EQ(P()->trackCount, int32_t(k.keys.size()));
    EXPECT_EQ(Words(P()->groupSizes, 4), k.sizes);
    EXPECT_EQ(Words(P()->groupStarts, 4), k.starts);
    EXPECT_EQ(Words(P()->trackKeys, int32_t(k.keys.size())), k.keys);
    EXPECT_EQ(Words(P()->groupOrder, int32_t(k.keys.size())), std::vector<int32_t>(k.keys.size(), -1));
    EXPECT_EQ(P()->currentGroup, 0);
    EXPECT_EQ(P()->currentIndex, 0);
    EXPECT_EQ(P()->state, 0);
    EXPECT_EQ(rex::Load<uint32_t>(P()->discJockey), game::kDiscJockeyClass);
    EXPECT_EQ(P()->classTable, game::kRaceMusicPlayerClass);
    game::DeleteRaceMusicPlayer(kRaceMusicPlayer, 0);
  }
}

// Next and previous track within a group (wrapping), next and previous
// group (wrapping, index 0); the texts of the current track and group.
TEST_F(RaceMusic, TracksAndGroupsStepInOrderWithoutShuffle) {
  ConstructStandard();
  struct Step {
    void (*op)(uint32_t);
    int32_t group, index, title;
  };
  const Step steps[] = {
      {&game::AdvanceMusicTrack, 0, 1, 502},     {&game::AdvanceMusicTrack, 0, 2, 504},
      {&game::AdvanceMusicTrack, 0, 0, 500},     {&game::SelectPreviousTrack, 0, 2, 504},
      {&game::SelectNextGroup, 1, 0, 501},     {&game::AdvanceMusicTrack, 1, 1, 503},
      {&game::SelectNextGroup, 2, 0, 505},     {&game::SelectNextGroup, 0, 0, 500},
      {&game::SelectPreviousGroup, 2, 0, 505}, {&game::AdvanceMusicTrack, 2, 0, 505},
  };
  for (const Step& s : steps) {
    s.op(kRaceMusicPlayer);
    EXPECT_EQ(P()->currentGroup, s.group);
    EXPECT_EQ(P()->currentIndex, s.index);
    EXPECT_EQ(game::GetTrackTitleTextId(kRaceMusicPlayer, -1, -1), s.title);
    EXPECT_EQ(game::GetGroupNameTextId(kRaceMusicPlayer, -1), game::kMusicGroupTextBase + s.group + 1);
  }
  EXPECT_EQ(game::GetGroupNameTextId(kRaceMusicPlayer, 1), 3007003) << "0x2DE21A + 1";
  EXPECT_EQ(game::GetTrackTitleTextId(kRaceMusicPlayer, 0, 2), 504);
  EXPECT_EQ(game::GetTrackTitleTextId(kRaceMusicPlayer, 0, 3), game::kMusicNoText) << "past the group";
  P()->currentGroup = -1;
  EXPECT_EQ(game::GetGroupNameTextId(kRaceMusicPlayer, -1), 3007007);
  EXPECT_EQ(game::GetTrackTitleTextId(kRaceMusicPlayer, -1, 0), 3007007);
}

// Shuffle within a group: the order starts with the current track, the
// next tracks follow it; a group change draws the new index first. Orders
// of groups of one and two tracks need no swap.
TEST_F(RaceMusic, TheGroupShuffleStartsWithTheCurrentTrack) {
  ConstructStandard();
  game::AdvanceMusicTrack(kRaceMusicPlayer);  // group 0, index 1
  console::srand(11);
  Rand r{11};
  game::ToggleGroupShuffle(kRaceMusicPlayer);
  EXPECT_EQ(game::IsMusicShuffleOn(kRaceMusicPlayer), 1);
  EXPECT_EQ(P()->orderPosition, 0);
  std::vector<int32_t> order = {1, 2, 0};
  for (int k = 0; k < 6; ++k) {
    const int32_t a = 1 + r() % 2;
    const int32_t b = 1 + r() % 2;
    std::swap(order[std::size_t(a)], order[std::size_t(b)]);
  }
  EXPECT_EQ(Words(P()->groupOrder, 6), (std::vector<int32_t>{order[0], order[1], order[2], -1, -1, -1}));
  game::AdvanceMusicTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentIndex, order[1]);
  game::AdvanceMusicTrack(kRaceMusicPlayer);
  game::AdvanceMusicTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentIndex, order[0]) << "the order wraps";
  // Next group (two tracks): index rand() % 2, the order that index, then the other.
  const int32_t index = r() % 2;
  for (int draw = 0; draw < 8; ++draw) r();  // four swaps of position 1 with itself
  game::SelectNextGroup(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentGroup, 1);
  EXPECT_EQ(P()->currentIndex, index);
  EXPECT_EQ(Words(P()->groupOrder, 3), (std::vector<int32_t>{index, 1 - index, -1}));
  // Group 3 of one track: the index draw, no swap.
  r();
  game::SelectNextGroup(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentIndex, 0);
  EXPECT_EQ(Words(P()->groupOrder, 2), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(console::rand(), r()) << "no further draws";
  game::ToggleGroupShuffle(kRaceMusicPlayer);
  EXPECT_EQ(game::IsMusicShuffleOn(kRaceMusicPlayer), 0);
}

// Start settings: -1 and above 3 play all tracks in one shuffled order (the
// group requests and the group shuffle then do nothing); 3 with three
// groups starts in group 0.
TEST_F(RaceMusic, StartSettingsAndTheAllTracksOrder) {
  ConstructStandard();
  game::SetMusicStartGroup(kRaceMusicPlayer, 3);
  EXPECT_EQ(P()->currentGroup, 0);
  EXPECT_EQ(P()->shuffleAll, 0);
  game::SetMusicStartGroup(kRaceMusicPlayer, 2);
  EXPECT_EQ(P()->currentGroup, 2);
  for (int32_t setting : {-1, 4}) {
    SCOPED_TRACE(setting);
    console::srand(3);
    Rand r{3};
    std::vector<int32_t> order = {0, 1, 2, 3, 4, 5};
    for (int k = 0; k < 12; ++k) {
      const int32_t a = r() % 6;
      const int32_t b = r() % 6;
      std::swap(order[std::size_t(a)], order[std::size_t(b)]);
    }
    game::SetMusicStartGroup(kRaceMusicPlayer, setting);
    EXPECT_EQ(P()->shuffleAll, 1);
    EXPECT_EQ(Words(P()->shuffleOrder, 6), order);
    // Positions into the track list {0, 2, 4, 1, 3, 5}: group, index.
    const int32_t group_of[] = {0, 0, 0, 1, 1, 2}, index_of[] = {0, 1, 2, 0, 1, 0};
    EXPECT_EQ(P()->currentGroup, group_of[order[0]]);
    EXPECT_EQ(P()->currentIndex, index_of[order[0]]);
    P()->orderPosition = 0;
    game::AdvanceMusicTrack(kRaceMusicPlayer);
    EXPECT_EQ(P()->currentGroup, group_of[order[1]]);
    EXPECT_EQ(P()->currentIndex, index_of[order[1]]);
    game::SelectPreviousTrack(kRaceMusicPlayer);
    game::SelectPreviousTrack(kRaceMusicPlayer);
    EXPECT_EQ(P()->orderPosition, 5);
    EXPECT_EQ(P()->currentGroup, group_of[order[5]]);
  }
  P()->state = 1;
  const int32_t group = P()->currentGroup;
  game::RequestNextGroup(kRaceMusicPlayer);
  game::RequestPreviousGroup(kRaceMusicPlayer);
  game::ToggleGroupShuffle(kRaceMusicPlayer);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(P()->currentGroup, group);
  EXPECT_EQ(game::IsMusicShuffleOn(kRaceMusicPlayer), 0);
}

// Opening line, first track, natural end, pause, the line between tracks,
// the next track: 6 -> 1 -> 2 -> 5 -> 3 -> 1; with repeat 1 -> 2 -> 5 -> 1
// on the same track without a line.
TEST_F(RaceMusic, TracksFollowEachOtherWithTheDiscJockeyBetween) {
  ConstructStandard();
  game::StartRaceMusic(kRaceMusicPlayer);
  EXPECT_EQ(P()->state, 6);
  EXPECT_EQ(P()->request, game::kMusicReplay);
  EXPECT_EQ(C(1).phase, game::kStreamStartRequested) << "the opening line";
  const int32_t opening = PlayedEntry(1);
  EXPECT_GE(opening, 7);
  EXPECT_LE(opening, 10);
  game::StartRaceMusic(kRaceMusicPlayer);
  EXPECT_EQ(P()->state, 6) << "only from state 0";
  Update();
  EXPECT_EQ(P()->state, 6) << "the line still plays";
  EndStream(1);
  Update();
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(C(0).phase, game::kStreamStartRequested);
  EXPECT_EQ(PlayedEntry(0), 0) << "group 0's first track plays stream 0";
  Playing(3000);
  Update();
  EXPECT_EQ(P()->state, 1);
  EndStream(0);
  Update();
  EXPECT_EQ(P()->state, 2);
  EXPECT_EQ(P()->request, game::kMusicNextTrack);
  EXPECT_EQ(P()->currentIndex, 1);
  Update();
  EXPECT_EQ(P()->state, 5);
  EXPECT_EQ(P()->countdown, 30);
  Update(29);
  EXPECT_EQ(P()->state, 5);
  Update();
  EXPECT_EQ(P()->state, 3);
  EXPECT_EQ(C(1).phase, game::kStreamStartRequested) << "the line between tracks";
  EXPECT_GE(PlayedEntry(1), 12);
  EXPECT_LE(PlayedEntry(1), 15);
  EndStream(1);
  Update();
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(PlayedEntry(0), 2) << "the next track";
  // Repeat: the same track again, no line.
  game::ToggleRepeat(kRaceMusicPlayer);
  EXPECT_EQ(game::IsMusicRepeatOn(kRaceMusicPlayer), 1);
  EndStream(0);
  C(1).startOffset = 0;
  Update();
  EXPECT_EQ(P()->request, game::kMusicReplay);
  Update(31);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(PlayedEntry(0), 2);
  EXPECT_EQ(C(1).startOffset, 0u) << "no line before a repeat";
}

// Back within two seconds of the start goes to the previous track, later
// it restarts the track (through states 2 and 5); a request during the
// pause restarts the pause; requests while stopping are ignored; the stop
// request acts in states 1 and 3 only.
TEST_F(RaceMusic, RequestsByStateAndPlayedTime) {
  ConstructStandard();
  game::AdvanceMusicTrack(kRaceMusicPlayer);  // index 1
  game::PlayCurrentTrack(kRaceMusicPlayer);
  ASSERT_EQ(P()->state, 1);
  Playing(1500);
  game::RequestPreviousTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->request, game::kMusicPreviousTrack);
  EXPECT_EQ(P()->state, 2);
  EXPECT_EQ(P()->currentIndex, 0);
  EXPECT_EQ(C(0).request, game::kStopRequest) << "the track is stopped";
  for (auto request : {&game::RequestNextTrack, &game::RequestPreviousTrack, &game::RequestNextGroup,
                       &game::RequestMusicStop}) {
    request(kRaceMusicPlayer);
    EXPECT_EQ(P()->request, game::kMusicPreviousTrack) << "ignored while stopping";
  }
  EndStream(0);
  Update();
  EXPECT_EQ(P()->state, 5);
  Update(10);
  game::RequestNextTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->countdown, 30) << "the pause starts again";
  EXPECT_EQ(P()->currentIndex, 1);
  game::RequestPreviousTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentIndex, 0);
  Update(30);
  EXPECT_EQ(P()->state, 1) << "a previous-track request plays without a line";
  EXPECT_EQ(PlayedEntry(0), 0);
  Playing(2500);
  game::RequestPreviousTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->request, game::kMusicReplay);
  EXPECT_EQ(P()->currentIndex, 0) << "the same track again";
  EndStream(0);
  Update(32);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(PlayedEntry(0), 0);
  // Stop: from state 1 through 2 to 0.
  game::RequestMusicStop(kRaceMusicPlayer);
  EXPECT_EQ(P()->state, 2);
  EndStream(0);
  Update();
  EXPECT_EQ(P()->state, 0);
  game::RequestMusicStop(kRaceMusicPlayer);
  EXPECT_EQ(P()->state, 0);
}

// The fade-out starts on the step where the remaining time falls from above
// 2000 to 2000 or below, once.
TEST_F(RaceMusic, TheFadeOutStartsWhenTheLastTwoSecondsBegin) {
  ConstructStandard();
  game::PlayCurrentTrack(kRaceMusicPlayer);
  const auto m = rex::GuestRef<game::StreamManagerRecord>(game::StreamManager());
  Playing(7000);
  Update();
  EXPECT_EQ(P()->remainingMs, 3000);
  Playing(7999);
  Update();
  EXPECT_EQ(m->fadeTotal, 0);
  Playing(8000);
  Update();
  EXPECT_EQ(m->fadeTotal, 2000);
  EXPECT_EQ(m->fadeRemaining, 2000);
  m->fadeRemaining = 1000;
  Playing(8500);
  Update();
  EXPECT_EQ(m->fadeRemaining, 1000) << "not again";
}

// Mute sets the master volume to the mute level and back; the destructor
// stops the playing track, restores the volume, deletes the disc jockey
// and frees the lists.
TEST_F(RaceMusic, MuteAndDestruction) {
  game::SndSetMasterVolume(0.75f);
  ConstructStandard();
  EXPECT_FLOAT_EQ(P()->musicLevel, 0.75f);
  game::ToggleMusicMute(kRaceMusicPlayer);
  EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), game::kMusicMuteLevel);
  game::ToggleMusicMute(kRaceMusicPlayer);
  EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), 0.75f);
  game::ToggleMusicMute(kRaceMusicPlayer);
  game::PlayCurrentTrack(kRaceMusicPlayer);
  const uint32_t jockey = P()->discJockey;
  const uint32_t lists[] = {P()->groupSizes, P()->groupStarts, P()->trackKeys, P()->groupOrder, P()->shuffleOrder};
  rex::CallGuest(rex::Load<uint32_t>(game::kRaceMusicPlayerClass), kRaceMusicPlayer, 0u);
  constructed_ = false;
  EXPECT_EQ(C(0).request, game::kStopRequest);
  EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), 0.75f);
  EXPECT_EQ(P()->discJockey, 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(jockey), 0u);
  for (uint32_t list : lists) EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(list), 0u);
}

// No table or no playable track: nothing is selected or played and no
// step divides by zero.
TEST_F(RaceMusic, NoTracksSelectNothing) {
  Construct({{0, 0, 1, 1, 0}});
  EXPECT_EQ(P()->trackCount, 0);
  EXPECT_EQ(P()->groupCount, 0);
  game::SetMusicStartGroup(kRaceMusicPlayer, -1);
  game::AdvanceMusicTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentIndex, -1);
  P()->shuffleAll = 0;
  game::SelectNextGroup(kRaceMusicPlayer);
  game::SelectPreviousTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->currentGroup, -1);
  EXPECT_EQ(P()->currentIndex, -1);
  game::PlayCurrentTrack(kRaceMusicPlayer);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(C(0).phase, game::kStreamIdle) << "nothing plays";
  Update();
  EXPECT_EQ(P()->state, 2) << "the stopped stream moves on";
}

}  // namespace

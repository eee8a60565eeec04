// The stream manager over the stream engine's channel 0 (the engine's
// threads stopped: the tests read the requests the manager posts, and run
// the control pass where a stream has to end) and the console's content
// store for content tracks.
#include <cstring>
#include <string>
#include <vector>

#include "console/content.h"
#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/sound/stream_engine.h"
#include "game/support/class_table.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"
#include "host_test.h"
#include "sound_fixtures.h"
#include "sound_test.h"

namespace {

using game::StreamManagerRecord;

constexpr uint32_t kManager = 0x40000000;
constexpr uint32_t kStreamManagerBlock = 0x40001000;
constexpr uint32_t kScratch = 0x40002000;

class StreamManager : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    vk8test::InstallRoutines(&console::RegisterContentRoutines);
    console::ResetContentDevices();
    Claim(kManager, 0x1000);
    Claim(kStreamManagerBlock, 0x100);
    Claim(kScratch, 0x1000);
    ASSERT_EQ(game::InitStreamEngine(4), 0);
    game::StopStreamEngine();
    game::WriteStreamFileTables();
    directory_ = console::OperatorNew(8);
    game::CreateStreamDirectory(directory_);
    rex::Store<uint32_t>(game::StreamDirectoryPointer(), directory_);
    const std::string block = vk8test::MakeStreamDirectory({0, 2, 5, 9});
    std::memcpy(rex::GuestToHost(kStreamManagerBlock), block.data(), block.size());
    ASSERT_EQ(game::SetStreamDataBlock(game::StreamDirectoryTable(), 0, kStreamManagerBlock), 0);
    game::SetStreamDataBlockSize(0, uint32_t(block.size()));
    game::ConstructStreamManager(kManager);
    game::InitStreamManager(kManager);
  }
  void TearDown() override {
    game::ReleaseStreamGlobals(directory_);
    console::OperatorDelete(directory_);
    rex::Store<uint32_t>(game::StreamDirectoryPointer(), 0);
    std::memset(rex::GuestToHost(game::kContentTrackTable), 0, game::kContentDataSize * game::kContentTrackCount);
    console::ResetContentDevices();
    SoundTest::TearDown();
  }
  static rex::GuestRef<StreamManagerRecord> M() { return rex::GuestRef<StreamManagerRecord>(kManager); }
  static game::StreamChannel& C0() { return game::StreamChannelRecord(0); }
  uint32_t directory_ = 0;
};

TEST_F(StreamManager, StartUpBindsTheSlotToChannelAndFileZero) {
  EXPECT_EQ(M()->track, -1);
  EXPECT_EQ(M()->pendingTrack, -1);
  EXPECT_EQ(float(M()->level), game::kStreamFullLevel);
  EXPECT_EQ(M()->slot.channel, 0);
  EXPECT_EQ(M()->slot.fileIndex, 0);
  EXPECT_STREQ(M()->slot.fileName, game::kStreamFileNameTexts[0]);
  EXPECT_EQ(M()->fileName[0], '\0');
  EXPECT_EQ(game::IsManagedStreamStopped(kManager), 1);
}

// The manager is an object of its class: its slot 0, the deleting
// destructor, stores the class back and frees the manager only with bit 0
// of its flags.
TEST_F(StreamManager, ItsClassFreesItOnlyWithBitZero) {
  vk8test::InstallRoutines(&game::RegisterStreamManagerRoutines);
  Claim(game::kStreamManagerClass, 4);
  EXPECT_EQ(M()->classTable, game::kStreamManagerClass);
  for (uint32_t flags : {0u, 1u}) {
    const uint32_t manager = console::OperatorNew(sizeof(StreamManagerRecord));
    ASSERT_NE(manager, 0u);
    game::ConstructStreamManager(manager);
    const uint64_t before = rex::memory::GeneralHeap().BytesInUse();
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(manager, 0), manager, flags), manager) << flags;
    if (flags == 0) {
      EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), before) << "not freed";
      EXPECT_EQ(rex::GuestRef<StreamManagerRecord>(manager)->classTable, game::kStreamManagerClass);
      console::OperatorDelete(manager);
    } else {
      EXPECT_LT(rex::memory::GeneralHeap().BytesInUse(), before) << "freed";
    }
  }
}

// A request with no track starts at once; requests while a track plays wait,
// the later one overwriting the earlier, and start on the next update.
TEST_F(StreamManager, RequestsStartOrWaitAndTheLaterOneWins) {
  EXPECT_EQ(game::RequestStreamTrack(kManager, 1), 0);
  EXPECT_EQ(M()->track, 1);
  EXPECT_EQ(C0().phase, game::kStreamStartRequested);
  EXPECT_EQ(C0().startOffset, 2u * 2048);
  EXPECT_EQ(game::RequestStreamTrack(kManager, 2), 0);
  EXPECT_EQ(game::RequestStreamTrack(kManager, 3), 0);
  EXPECT_EQ(M()->pendingTrack, 3);
  EXPECT_EQ(M()->track, 1);
  game::UpdateStreamManager(kManager);
  EXPECT_EQ(M()->track, 3);
  EXPECT_EQ(M()->pendingTrack, -1);
  EXPECT_EQ(C0().startOffset, 9u * 2048);
  EXPECT_EQ(game::IsManagedStreamStopped(kManager), 0);
  // Track 80 stops the stream and closes its file.
  EXPECT_EQ(game::RequestStreamTrack(kManager, 80), -1);
  EXPECT_EQ(M()->track, -1);
  EXPECT_EQ(C0().request, game::kStopRequest);
  EXPECT_EQ(C0().closeFileOnStop, 1);
}

// A 2000 ms fade takes 125 updates: 1984/2000 after the first, the stop at
// the 125th; short fades stop at the next update, none starts for 0 or less.
TEST_F(StreamManager, FadesLowerTheLevelAndStopTheTrack) {
  ASSERT_EQ(game::RequestStreamTrack(kManager, 0), 0);
  EXPECT_EQ(game::StartStreamFadeOut(kManager, 2000), 0);
  game::UpdateStreamManager(kManager);
  EXPECT_FLOAT_EQ(float(C0().level), 1984.0f / 2000.0f);
  for (int update = 2; update < 125; ++update) game::UpdateStreamManager(kManager);
  EXPECT_EQ(M()->track, 0) << "still playing after 124 updates";
  EXPECT_NEAR(float(C0().level), 16.0f / 2000.0f, 1e-6f);
  game::UpdateStreamManager(kManager);
  EXPECT_EQ(M()->track, -1);
  EXPECT_EQ(M()->fadeRemaining, 0);
  EXPECT_EQ(C0().request, game::kStopRequest);
  struct Case {
    int32_t ms;
    bool stops;
  };
  for (const Case& k : {Case{0, false}, Case{-5, false}, Case{1, true}, Case{16, true}, Case{17, false}}) {
    C0().phase = game::kStreamIdle;
    ASSERT_EQ(game::RequestStreamTrack(kManager, 0), 0) << k.ms;
    game::StartStreamFadeOut(kManager, k.ms);
    game::UpdateStreamManager(kManager);
    EXPECT_EQ(M()->track == -1, k.stops) << k.ms;
    game::StopManagedStream(kManager);
  }
}

TEST_F(StreamManager, StopsPausesAndResumes) {
  // No track: the stop still goes to channel 0 and the pending track stays.
  C0().phase = game::kStreamPlaying;
  M()->pendingTrack = 2;
  game::StopManagedStream(kManager);
  EXPECT_EQ(C0().request, game::kStopRequest);
  EXPECT_EQ(M()->pendingTrack, 2);
  game::UpdateStreamManager(kManager);
  EXPECT_EQ(M()->track, 2) << "the pending track starts at the next update";
  C0().phase = game::kStreamPlaying;
  game::PauseStreamSlot(kManager);
  EXPECT_EQ(M()->paused, 1);
  EXPECT_EQ(C0().request, game::kPauseRequest);
  C0().phase = game::kStreamPaused;
  EXPECT_EQ(game::ResumeManagedStream(kManager), 0);
  EXPECT_EQ(M()->paused, 0);
  EXPECT_EQ(C0().request, game::kResumeRequest);
  C0().phase = game::kStreamIdle;
}

// Tracks 0 to 15 are the bank's clips: track 15 starts clip 15's sector;
// track 16 on is content and leaves the slot's clip alone.
TEST_F(StreamManager, TrackFifteenIsTheBanksLastClip) {
  std::vector<uint32_t> sectors;
  for (uint32_t e = 0; e < 16; ++e) sectors.push_back(3 * e + 1);
  const std::string block = vk8test::MakeStreamDirectory(sectors);
  std::memcpy(rex::GuestToHost(kStreamManagerBlock), block.data(), block.size());
  game::SetStreamDataBlockSize(0, uint32_t(block.size()));
  EXPECT_EQ(game::RequestStreamTrack(kManager, 15), 0);
  EXPECT_EQ(M()->track, 15);
  EXPECT_EQ(C0().phase, game::kStreamStartRequested);
  EXPECT_EQ(C0().startOffset, 46u * 2048) << "clip 15's sector";
  game::StopManagedStream(kManager);
  C0().phase = game::kStreamIdle;
  EXPECT_EQ(M()->slot.entryIndex, 15);
  EXPECT_EQ(M()->slot.startOffset, 46 * 2048);
  C0().startOffset = 7;
  EXPECT_EQ(game::RequestStreamTrack(kManager, 16), -1) << "record 16 is empty";
  EXPECT_EQ(M()->slot.entryIndex, 15) << "the slot's clip is not touched";
  EXPECT_EQ(M()->slot.startOffset, 46 * 2048);
  EXPECT_EQ(C0().startOffset, 7u);
  EXPECT_EQ(C0().phase, game::kStreamIdle);
}

}  // namespace

namespace {

// Content tracks: packages of the content store, each with one stream file.
class ContentTracks : public StreamManager {
 protected:
  void SetUp() override {
    StreamManager::SetUp();
    // Track 16: package "mus" holding the folders "a" and "b" and the file
    // "track.str" (a search gives names in order).
    Describe(0, "mus");
    WriteRoot("mus");
    ASSERT_EQ(console::XContentCreate(0, kScratch, Entry(0), console::kContentCreateAlways, 0, 0, 0), 0u);
    WriteRoot("mus:\\track.str");
    const uint32_t file = console::CreateFile(kScratch, console::kGenericWrite, 0, 0, console::kCreateAlways, 0, 0);
    ASSERT_NE(file, console::kInvalidHandleValue);
    console::CloseHandle(file);
    for (const char* folder : {"mus:\\a", "mus:\\b"}) {
      WriteRoot(folder);
      ASSERT_NE(console::CreateDirectory(kScratch, 0), 0u);
    }
    WriteRoot("mus");
    ASSERT_EQ(console::XContentClose(kScratch, 0), 0u);
  }
  static uint32_t Entry(uint32_t index) { return game::kContentTrackTable + game::kContentDataSize * index; }
  void Describe(uint32_t index, const std::string& name) {
    Claim(Entry(index), game::kContentDataSize);
    rex::Store<uint32_t>(Entry(index), 1);
    rex::Store<uint32_t>(Entry(index) + 4, 1);
    rex::Store<uint16_t>(Entry(index) + 8, u'M');
    std::memcpy(rex::GuestToHost(Entry(index) + game::kContentFileNameOffset), name.c_str(), name.size() + 1);
  }
  static void WriteRoot(const std::string& text) { std::memcpy(rex::GuestToHost(kScratch), text.c_str(), text.size() + 1); }
  // Updates until the content state is `state` (each update polls the
  // overlapped request once).
  static void UpdateUntil(int32_t state) {
    for (int i = 0; i < 100 && M()->contentState != state; ++i) game::UpdateStreamManager(kManager);
    ASSERT_EQ(M()->contentState, state);
  }

  vk8test::TempDir dir_;
  vk8test::ScopedDataRoots roots_{{{}, dir_.path(), {}, {}}};
};

TEST_F(ContentTracks, ATrackOpensPlaysItsFirstFileStopsAndCloses) {
  ASSERT_EQ(game::RequestStreamTrack(kManager, 16), 0);
  EXPECT_EQ(M()->contentState, game::kContentOpening);
  EXPECT_EQ(M()->contentRecord, Entry(0));
  game::UpdateStreamManager(kManager);
  UpdateUntil(game::kContentIdle);
  EXPECT_STREQ(M()->fileName, "mus:\\track.str") << "both folders are skipped";
  EXPECT_EQ(C0().phase, game::kStreamStartRequested);
  EXPECT_STREQ(C0().fileName, "mus:\\track.str");
  EXPECT_EQ(C0().startOffset, 0u);
  EXPECT_EQ(game::IsManagedStreamStopped(kManager), 0);
  game::StopManagedStream(kManager);
  EXPECT_EQ(M()->contentState, game::kContentCloseRequested);
  game::UpdateStreamManager(kManager);
  EXPECT_EQ(M()->contentState, game::kContentCloseRequested) << "the stream has not ended yet";
  game::StreamControlPass();  // the stop ends the stream
  game::UpdateStreamManager(kManager);
  UpdateUntil(game::kContentIdle);
  EXPECT_EQ(M()->track, -1);
  EXPECT_EQ(M()->contentRecord, 0u);
  EXPECT_EQ(M()->fileName[0], '\0');
  EXPECT_EQ(game::IsManagedStreamStopped(kManager), 1);
}

TEST_F(ContentTracks, AStopWhileOpeningClosesWithoutPlaying) {
  ASSERT_EQ(game::RequestStreamTrack(kManager, 16), 0);
  game::StopManagedStream(kManager);
  EXPECT_EQ(M()->stopWhileOpening, 1);
  UpdateUntil(game::kContentCloseRequested);
  EXPECT_EQ(C0().phase, game::kStreamIdle) << "nothing was played";
  UpdateUntil(game::kContentIdle);
  EXPECT_EQ(M()->track, -1);
}

TEST_F(ContentTracks, EmptyEntriesAndMissingPackagesPlayNothing) {
  EXPECT_EQ(game::RequestStreamTrack(kManager, 17), -1) << "an entry without a name";
  EXPECT_EQ(M()->track, 17);
  EXPECT_EQ(M()->contentState, game::kContentIdle);
  game::StopManagedStream(kManager);
  UpdateUntil(game::kContentIdle);
  M()->track = -1;
  Describe(2, "gone");
  EXPECT_EQ(game::RequestStreamTrack(kManager, 18), 0);
  UpdateUntil(game::kContentIdle);
  EXPECT_EQ(M()->track, -1) << "a package that does not open drops its track";
  EXPECT_EQ(C0().phase, game::kStreamIdle);
  // An open refused at once (its root name is in use) leaves the request
  // record untouched: the track is dropped at once.
  WriteRoot("mus");
  ASSERT_EQ(console::XContentCreate(0, kScratch, Entry(0), console::kContentOpenExisting, 0, 0, 0), 0u);
  EXPECT_EQ(game::RequestStreamTrack(kManager, 16), -1);
  EXPECT_EQ(M()->track, -1);
  EXPECT_EQ(M()->contentState, game::kContentIdle);
  ASSERT_EQ(console::XContentClose(kScratch, 0), 0u);
}

// Track 79 is the last content record's; a pause while the content opens
// only marks the pause, which the stream takes once it starts.
TEST_F(ContentTracks, TheLastRecordAndAPauseWhileOpening) {
  Describe(63, "mus");
  ASSERT_EQ(game::RequestStreamTrack(kManager, 79), 0);
  EXPECT_EQ(M()->track, 79);
  EXPECT_EQ(M()->contentRecord, Entry(63));
  EXPECT_EQ(M()->contentState, game::kContentOpening);
  game::PauseStreamSlot(kManager);
  EXPECT_EQ(M()->paused, 1);
  EXPECT_NE(C0().request, game::kPauseRequest) << "no stream to pause yet";
  UpdateUntil(game::kContentIdle);
  EXPECT_STREQ(M()->fileName, "mus:\\track.str");
  EXPECT_EQ(C0().phase, game::kStreamStartRequested);
  EXPECT_EQ(C0().request, game::kPauseRequest) << "the pause follows the start";
  // Track 80 stops the content, which is then closed.
  EXPECT_EQ(game::RequestStreamTrack(kManager, 80), -1);
  EXPECT_EQ(M()->contentState, game::kContentCloseRequested);
  game::StreamControlPass();
  UpdateUntil(game::kContentClosing);
  UpdateUntil(game::kContentIdle);
  EXPECT_EQ(M()->track, -1);
  EXPECT_EQ(M()->contentRecord, 0u);
}

// The first file's name: names with a separator, a colon or ".." are
// skipped, and the name written is at most 255 characters.
TEST_F(ContentTracks, TheFileSearchKeepsToPlainNames) {
  WriteRoot("mus");
  ASSERT_EQ(console::XContentCreate(0, kScratch, Entry(0), console::kContentOpenExisting, 0, 0, 0), 0u);
  const uint32_t out = kScratch + 0x100;
  std::memset(rex::GuestToHost(out), 'x', 300);
  game::EnumerateContentFiles(kManager, kScratch, out);
  EXPECT_STREQ(reinterpret_cast<const char*>(rex::GuestToHost(out)), "mus:\\track.str");
  // A name with a parent step before it is passed over; a name that makes
  // the path longer than 255 characters is cut there.
  WriteRoot("mus:\\a..b");
  uint32_t file = console::CreateFile(kScratch, console::kGenericWrite, 0, 0, console::kCreateAlways, 0, 0);
  ASSERT_NE(file, console::kInvalidHandleValue);
  console::CloseHandle(file);
  WriteRoot("mus");
  game::EnumerateContentFiles(kManager, kScratch, out);
  EXPECT_STREQ(reinterpret_cast<const char*>(rex::GuestToHost(out)), "mus:\\track.str");
  const std::string long_path = "mus:\\" + std::string(252, 'l');
  WriteRoot(long_path);
  file = console::CreateFile(kScratch, console::kGenericWrite, 0, 0, console::kCreateAlways, 0, 0);
  ASSERT_NE(file, console::kInvalidHandleValue);
  console::CloseHandle(file);
  WriteRoot("mus");
  std::memset(rex::GuestToHost(out), 'x', 300);
  game::EnumerateContentFiles(kManager, kScratch, out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(out))), long_path.substr(0, 255));
  EXPECT_EQ(rex::Load<uint8_t>(out + 256), uint8_t('x')) << "nothing written past the terminator";
  ASSERT_EQ(console::XContentClose(kScratch, 0), 0u);
  // A root without a package: no entry is read and the output stays.
  WriteRoot("none");
  std::memcpy(rex::GuestToHost(out), "kept", 5);
  game::EnumerateContentFiles(kManager, kScratch, out);
  EXPECT_STREQ(reinterpret_cast<const char*>(rex::GuestToHost(out)), "kept");
}

}  // namespace

namespace {

// The race's music steps on the game's stream manager: a pause of many
// frames pauses the stream once; the first frame after it resumes the
// stream or, when the race allows a change and the player chose another
// track, stops it and requests that track.
class RaceMusicSteps : public StreamManager {
 protected:
  void SetUp() override {
    StreamManager::SetUp();
    Claim(kMode, sizeof(game::RaceMode));
    Claim(rex::HostToGuest(&game::GameRaceSetup().musicTrack), 4);
    game::ConstructStreamManager(game::StreamManager());
    game::InitStreamManager(game::StreamManager());
  }
  static rex::GuestRef<StreamManagerRecord> G() { return rex::GuestRef<StreamManagerRecord>(game::StreamManager()); }
  static constexpr uint32_t kMode = 0x40003000;
};

TEST_F(RaceMusicSteps, APauseHoldsTheStreamOnceAndTheFirstFrameAfterItResumesOrChangesTheTrack) {
  struct Case {
    const char* what;
    int32_t allowed, chosen;
    bool requests;      // the chosen track is requested instead of a resume
    int32_t track_after;  // the race mode's track after the resume
  };
  const Case cases[] = {
      {"the same track", 1, 2, false, 2},
      {"another track, no change allowed", 0, 3, false, 3},
      {"another track, a change allowed", 1, 3, true, 3},
  };
  for (const Case& c : cases) {
    auto m = rex::GuestRef<game::RaceMode>(kMode);
    m->musicChangeAllowed = c.allowed;
    m->musicTrack = 2;
    m->musicPaused = 0;
    game::InitStreamManager(game::StreamManager());
    ASSERT_EQ(game::RequestStreamTrack(game::StreamManager(), 2), 0) << c.what;
    C0().phase = game::kStreamPlaying;
    C0().request = game::kNoRequest;
    game::ResumeRaceMusic(kMode);
    EXPECT_EQ(C0().request, game::kNoRequest) << c.what << ": no resume without a pause";
    for (int frame = 0; frame < 30; ++frame) {
      game::PauseRaceMusic(kMode);
      if (frame == 0) {
        EXPECT_EQ(C0().request, game::kPauseRequest) << c.what;
        C0().request = game::kNoRequest;
        C0().phase = game::kStreamPaused;
      }
    }
    EXPECT_EQ(C0().request, game::kNoRequest) << c.what << ": one pause for the whole hold";
    EXPECT_EQ(G()->paused, 1) << c.what;
    EXPECT_EQ(m->musicPaused, 1) << c.what;
    game::GameRaceSetup().musicTrack = int32_t(c.chosen);
    game::ResumeRaceMusic(kMode);
    EXPECT_EQ(m->musicPaused, 0) << c.what;
    EXPECT_EQ(m->musicTrack, c.track_after) << c.what;
    if (c.requests) {
      EXPECT_EQ(C0().request, game::kPlayRequest) << c.what << ": the chosen track plays in the old one's place";
      EXPECT_EQ(G()->track, c.chosen) << c.what << ": and the chosen one opens";
      EXPECT_EQ(C0().startOffset, 9u * 2048) << c.what << ": clip 3's sector";
      EXPECT_EQ(G()->paused, 0) << c.what;
    } else {
      EXPECT_EQ(C0().request, game::kResumeRequest) << c.what;
      EXPECT_EQ(G()->paused, 0) << c.what;
      EXPECT_EQ(G()->track, 2) << c.what;
    }
    C0().phase = game::kStreamIdle;
    C0().request = game::kNoRequest;
  }
}

}  // namespace

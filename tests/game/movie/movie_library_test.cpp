// The movie library's start and shutdown, its context, error history and
// polls; the handle's work size, carving, creation and destruction; the
// handle settings.
#include <algorithm>
#include <string>
#include <vector>

#include "game/media_platform/server_callbacks.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie/decoder_config.h"
#include "game/movie/movie_control.h"
#include "movie_test.h"

namespace movie_test {
namespace {

using namespace game;

// Keeps the calls in trace order, repeats included, so comparing the result checks both the order
// and the number of the named calls and ignores the rest. The order of wanted has no effect. For
// the trace A, B, A, C and wanted {C, A} it returns A, A, C.
std::vector<std::string> Subsequence(const std::vector<std::string>& trace, const std::vector<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& call : trace) {
    if (std::find(wanted.begin(), wanted.end(), call) != wanted.end()) kept.push_back(call);
  }
  return kept;
}

// --- Start and shutdown ---------------------------------------------------------

class MovieLibrary : public MovieTest {};

TEST_F(MovieLibrary, TheStartRunsItsStepsInOrderAndRegistersThreeCallbacks) {
  // TakeCallTrace hands over the recorded calls and empties the record, so a later take shows only
  // what ran in between. A helper that appears twice below was really called twice, because the
  // sound player and the stream layer both use the same buffer modules.
  StartLibrary();
  EXPECT_EQ(TakeCallTrace(),
            (std::vector<std::string>{"StreamLayerStart", "CreateLibraryLock", "SoundPlayerInit",
                                      // The sound player library's own buffer modules and core
                                      // reference.
                                      "InitChunkQueueStreamBuffers", "InitRingStreamBuffers",
                                      "InitMemoryStreamBuffers", "InitFileQueueTable", "SetQueueMessageCallback",
                                      "AcquirePlatformCore", "SetQueueMessageCallback", "InitRingStreamBuffers", "InitMemoryStreamBuffers",
                                      "InitChunkQueueStreamBuffers", "ReturnZero", "InitStreamLayer",
                                      // The stream layer's own use of the ring module, and
                                      // its probe of the two buffer kinds.
                                      "InitRingStreamBuffers", "DestroyStreamBuffer", "DestroyStreamBuffer",
                                      "InitFileQueueTable", "SetQueueMessageCallback",
                                      "StartVideoDecoderModule"}));
  EXPECT_EQ(MovieGlobals()->initializationCount, 1);
  EXPECT_EQ(MovieGlobals()->initialized, 1);
  EXPECT_NE(StreamLocks()->libraryLock, 0u);
  // The callback takes the first free slot of its group at registration time. The slots checked
  // here, 2, 1 and 0, are the numbers the library keeps as idleSlot, controlSlot and decodeSlot to
  // clear them at shutdown.
  EXPECT_EQ(MwServer()->callbacks[2][2].function, rex::HostRoutineAddress<&IdleServerCallback>());
  // Group 5's first slot holds the sound player's empty callback (its start
  // comes first).
  EXPECT_EQ(MwServer()->callbacks[5][0].function, rex::HostRoutineAddress<&ReturnZero>());
  EXPECT_EQ(MwServer()->callbacks[5][1].function, rex::HostRoutineAddress<&ControlServerCallback>());
  EXPECT_EQ(MwServer()->callbacks[6][0].function, rex::HostRoutineAddress<&DecodeServerCallback>());
  // The context: the rate, the words of the parameters, user data on.
  EXPECT_FLOAT_EQ(MovieContext()->refreshRate, kMovieFrameClockRate);
  EXPECT_EQ(MovieContext()->configWordB, 1);
  EXPECT_EQ(MovieContext()->userDataEnabled, 1);
  // 59.94 x 1000 + 0.5, truncated: the stream layer's tick rate.
  EXPECT_EQ(Streams()->tickRate, 59940);
  // The version and the defaults below are read after the start, when both the stream layer and
  // the movie library's own settings are in place.
  EXPECT_EQ(Streams()->version, kStreamLayerVersion);
  // Option 27 takes the rate's whole part, option 7 is 1.
  EXPECT_EQ(Streams()->defaultOptions[27], 59);
  EXPECT_EQ(Streams()->defaultOptions[7], 1);
  EXPECT_EQ(Streams()->globalErrors.errorCallback, rex::HostRoutineAddress<&MovieLibErrorCallback>());
  EXPECT_EQ(FileQueues()->messageCallback, rex::HostRoutineAddress<&MovieMessageForwarder>());
  MovieLibFinalize();
}

// The stored word is max(word2 - 2, 0): 5 gives 3, 2 gives 0, and 1 and -4 would go negative and
// are held at 0.
TEST_F(MovieLibrary, WordTwoOfTheParametersLosesTwoButNotBelowZero) {
  struct Case {
    int32_t word2;
    int32_t stored;
  };
  for (const Case c : {Case{1, 0}, Case{5, 3}, Case{2, 0}, Case{-4, 0}}) {
    WriteBE<float>(kWords, 59.94f);
    // Words 1 to 7 are cleared in every round, so nothing from the previous case remains. The two
    // words under test are written after this and would be wiped if the order were swapped.
    for (uint32_t i = 1; i < 8; ++i) WriteBE<int32_t>(kWords + 4 * i, 0);
    WriteBE<int32_t>(kWords + 8, c.word2);
    // Word 3 is the contrast to word 2: it must arrive in serviceMode unchanged, with nothing
    // subtracted.
    WriteBE<int32_t>(kWords + 12, 7);
    MovieLibInitialize(kWords);
    EXPECT_EQ(MovieContext()->configWordC, c.stored) << c.word2;
    EXPECT_EQ(MovieContext()->serviceMode, 7);
    // The stop brings the count back to 0, so the next round is a first start again. Without it
    // the next initialization would be a nested one, which only raises the count.
    MovieLibFinalize();
  }
}

TEST_F(MovieLibrary, ANestedStartOnlyCountsAndTheLastStopShutsDown) {
  StartLibrary();
  // The lock's value is kept from the first start. A second start that created a new lock would
  // leave callers holding the old one, and the comparison below would show it.
  const uint32_t server_lock = StreamLocks()->serverCallbackLock;
  TakeCallTrace();
  StartLibrary();
  // The second start rebuilds nothing: the first lock and the kept
  // callback slots stay.
  EXPECT_EQ(TakeCallTrace(), std::vector<std::string>{"StreamLayerStart"});
  EXPECT_EQ(StreamLocks()->serverCallbackLock, server_lock);
  EXPECT_EQ(StreamLocks()->idleSlot, 2);
  EXPECT_EQ(StreamLocks()->controlSlot, 1);
  EXPECT_EQ(StreamLocks()->decodeSlot, 0);
  EXPECT_EQ(MovieGlobals()->initializationCount, 2);
  // The first of two stops takes the count from 2 to 1. It must make no traced call and must leave
  // the library lock standing, since one user is still active.
  MovieLibFinalize();
  EXPECT_TRUE(TakeCallTrace().empty());
  EXPECT_NE(StreamLocks()->libraryLock, 0u);
  MovieLibFinalize();
  const std::vector<std::string> trace = TakeCallTrace();
  // The names passed here only select calls; the expected order is the second list. EmptyHook
  // comes first because no handle is open, and the locks go last, after the modules have been shut
  // down.
  EXPECT_EQ(Subsequence(trace, {"EmptyHook", "StopVideoDecoderModule", "FinalizeFileQueueTable",
                                "FinalizeStreamLayer", "SoundPlayerFinalize", "ReturnZero",
                                "FinalizeChunkQueueStreamBuffers", "FinalizeMemoryStreamBuffers",
                                "FinalizeRingStreamBuffers", "DestroyServerCallbackLock", "DestroyLibraryLock"}),
            (std::vector<std::string>{"EmptyHook", "StopVideoDecoderModule", "FinalizeFileQueueTable",
                                      "FinalizeStreamLayer", "FinalizeRingStreamBuffers", "SoundPlayerFinalize",
                                      "FinalizeFileQueueTable",
                                      // The sound player library's modules, in the reverse of its start.
                                      "FinalizeMemoryStreamBuffers", "FinalizeRingStreamBuffers",
                                      "FinalizeChunkQueueStreamBuffers", "ReturnZero",
                                      "FinalizeChunkQueueStreamBuffers", "FinalizeMemoryStreamBuffers",
                                      "FinalizeRingStreamBuffers", "DestroyServerCallbackLock",
                                      "DestroyLibraryLock"}));
  EXPECT_EQ(StreamLocks()->libraryLock, 0u);
  // Shutdown clears the callback slots, so the server does not call into a library that has
  // stopped.
  EXPECT_EQ(MwServer()->callbacks[5][0].function, 0u);
  EXPECT_EQ(MwServer()->callbacks[2][2].function, 0u);
  // A stop at count 0 only lowers it.
  MovieLibFinalize();
  EXPECT_EQ(MovieGlobals()->initializationCount, -1);
  EXPECT_TRUE(TakeCallTrace().empty());
}

TEST_F(MovieLibrary, TheStopDestroysOpenHandlesAndSkipsTheHoldPulse) {
  StartLibrary();
  GameParams();
  // Each handle gets an area of its own. Both are open at the same time, so sharing one area would
  // let the second creation overwrite the blocks of the first.
  GiveWorkMemory(0);
  const uint32_t first = MovieCreateHandle(kParams);
  GiveWorkMemory(1);
  const uint32_t second = MovieCreateHandle(kParams);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  TakeCallTrace();
  MovieLibFinalize();
  const std::vector<std::string> trace = TakeCallTrace();
  // One CloseStreamHandle per open handle proves that the shutdown destroyed both, not just the
  // first it found.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "CloseStreamHandle"), 2);
  // EmptyHook belongs to the shutdown without open handles, as in the nested-start test above;
  // with handles to destroy it must not run at all.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "EmptyHook"), 0);
  EXPECT_EQ(H(first).state, 0);
  EXPECT_EQ(H(second).state, 0);
}

// Codes reach the history through the error callback: the first 15 in
// entries 0..14, every later one in entry 15; 0 is printed, not stored.
TEST_F(MovieLibrary, TheErrorHistoryKeepsFifteenAndOverwritesTheLast) {
  // The codes -1 to -18 overflow the history by three: -1 to -15 fill entries 0 to 14, then -16,
  // -17 and -18 are written one over the other into entry 15.
  for (int32_t code = 1; code <= 18; ++code) MovieLibErrorCallback(0, -code);
  MovieLibErrorCallback(0, 0);
  const MovieLibGlobals& g = *MovieGlobals();
  for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(g.errorHistory[i], -(i + 1)) << i;
  EXPECT_EQ(g.errorHistory[15], -18);
  // The count stops at 15 and does not follow the overwrites, so it gives the number of ordinary
  // entries. The newest code after an overflow is in entry 15, beyond the count.
  EXPECT_EQ(g.errorCount, 15);
  // 16 of the 18 codes and 0 get the general text; -2 and -3 the decoder's.
  EXPECT_EQ(DebugLinesContaining("movie: stream error"), 17);
  EXPECT_EQ(DebugLinesContaining("movie: the video decoder reported -3"), 1);
  EXPECT_EQ(DebugLinesContaining("movie: the video decoder reported -2"), 1);
  EXPECT_EQ(DebugLinesContaining("movie: stream error 00000000"), 1);
  // The texts by code, and the handle of the error kept.
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {{0xFF00040C, "a stream buffer could not be set up (error FF00040C)"},
                        {0xFF000C04, "the movie clock could not be set up"},
                        {0xFF000F18, "refused a picture (error FF000F18)"},
                        {0xFF000F1F, "handed back that was never handed out"},
                        {0xFF000F15, "context could not be set up"},
                        {0x12345678, "stream error 12345678"}};
  // The log is cleared per case, so a count of 1 belongs to this code alone. The same text must
  // also be in the globals' message, which outlives the log.
  for (const Case& c : cases) {
    log_.Clear();
    MovieLibErrorCallback(0, int32_t(c.code));
    EXPECT_EQ(DebugLinesContaining(c.text), 1) << c.text;
    EXPECT_EQ(std::string(g.message).find(c.text) != std::string::npos, true) << c.text;
  }
}

TEST_F(MovieLibrary, PollsOfANullOrAClosedHandlePollEveryStreamObject) {
  StartLibrary();
  TakeCallTrace();
  // A null handle is a valid way to ask for a poll of everything and is not reported. A handle
  // whose record is not in use falls back to the same poll but leaves a message.
  MovieLibPoll(0);
  EXPECT_EQ(DebugLinesContaining("not open"), 0);
  MovieLibPoll(MovieHandleAddress(3));
  EXPECT_EQ(DebugLinesContaining("the handle is not open"), 1);
  EXPECT_EQ(TakeCallTrace(), (std::vector<std::string>{"PollStreamClocks(all)", "PollStreamClocks(all)"}));
  GameParams();
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  TakeCallTrace();
  // An open handle polls its own stream object only, which is why the trace says "one" here and
  // "all" above.
  MovieLibPoll(handle);
  EXPECT_EQ(TakeCallTrace(), std::vector<std::string>{"PollStreamClocks(one)"});
  MovieLibFinalize();
}

// --- Work size ------------------------------------------------------------------

class WorkSizes : public MovieTest {};

// The total is pinned as a number because callers allocate exactly this many bytes, and creation
// uses them to the last one. Any change to a buffer size or to its alignment space shows up here
// first.
TEST_F(WorkSizes, TheGamesParametersNeed10271095Bytes) {
  GameParams();
  EXPECT_EQ(MovieCalcWorkSize(kParams), 10'271'095);
  const MovieStreamSizes s = StreamSizesOf(GameParams());
  EXPECT_EQ(s.readBufferSize, 2'998'272);
  EXPECT_EQ(s.videoInputSize, 1'501'184);
  // 1280 x 720 is 921,600 bytes of luma; the two chroma planes add half of that, 460,800, which
  // gives 1,382,400.
  EXPECT_EQ(PictureBufferBytes(1280, 720), 1'382'400);
  EXPECT_EQ(MovieCalcWorkSize(0), 0);
  EXPECT_EQ(DebugLinesContaining("no parameters"), 1);
}

TEST_F(WorkSizes, EachParameterChangesItsTerms) {
  // The base size is taken before any case changes the parameters, so every expected value below
  // is a difference from the game's own setup.
  const int32_t game = [&] {
    GameParams();
    return MovieCalcWorkSize(kParams);
  }();
  // These are the separate terms of the total, named so that a case can say which ones it drops.
  // The sound term is three buffers, 81,560 bytes together; its first part, 24,012, is also the
  // audio input size in the stream's create record.
  const int32_t read = 2'998'272, video = 1'501'184, sound = 24'012 + 24'332 + 33'216, extra_track = 131'072;
  struct Case {
    const char* what;
    void (*change)(MovieCreateParams&);
    int32_t difference;
  };
  // Two seconds add one more read buffer and leave the video input alone. Two pictures of
  // 1,382,400 bytes with 128 bytes of alignment space each make 2,765,056. At 16,383 bit/s a
  // second holds less than one 2048-byte block, so the read buffer falls to 0 and the video input
  // to 2048. The extra track keeps its buffer for 0x101 but not for 1 or 256 alone.
  const Case cases[] = {
      {"0 seconds count as 1", [](MovieCreateParams& p) { p.readBufferSeconds = 0; }, 0},
      {"-3 seconds count as 1", [](MovieCreateParams& p) { p.readBufferSeconds = -3; }, 0},
      {"2 seconds", [](MovieCreateParams& p) { p.readBufferSeconds = 2; }, read},
      {"kind 2: no video input, no sound", [](MovieCreateParams& p) { p.kind = 2; }, -video - sound},
      {"kind 3: no sound", [](MovieCreateParams& p) { p.kind = 3; }, -sound},
      {"extra track 0x101", [](MovieCreateParams& p) { p.extraTrackMode = 0x101; }, 0},
      {"extra track 1", [](MovieCreateParams& p) { p.extraTrackMode = 1; }, -extra_track},
      {"extra track 256", [](MovieCreateParams& p) { p.extraTrackMode = 256; }, -extra_track},
      {"no extra pictures", [](MovieCreateParams& p) { p.extraPictureBuffers = 0; }, -2'765'056},
      {"below 16,384 bit/s", [](MovieCreateParams& p) { p.maxBitRate = 16'383; }, -read - (video - 2048)},
  };
  for (const Case& c : cases) {
    // GameParams rewrites the whole parameter block and returns a reference to it, so the change
    // of one case does not carry over into the next.
    MovieCreateParams& p = GameParams();
    c.change(p);
    EXPECT_EQ(MovieCalcWorkSize(kParams), game + c.difference) << c.what;
  }
  EXPECT_EQ(PictureBufferBytes(1, 1), 4096);
  // Picture buffers from outside leave the picture terms out.
  GameParams();
  // The four pictures, two reference and two extra, drop out together, hence twice 2,765,056. The
  // count is library state and not part of the parameters, so it has to be set back to 0 by hand.
  ExternalPictures()->count = 3;
  EXPECT_EQ(MovieCalcWorkSize(kParams), game - 2'765'056 * 2);
  ExternalPictures()->count = 0;
}

TEST_F(WorkSizes, PictureFormatsMapAndGeometryRoundsChroma) {
  struct Case {
    int32_t format;
    uint8_t mapped;
    bool reported;
  };
  // Format 0 means the default and becomes 3 without a message, while 4 and -1 also become 3 but
  // are reported. Formats 1 and 2 pass through here, although handle creation refuses them.
  for (const Case c : {Case{0, 3, false}, Case{1, 1, false}, Case{2, 2, false}, Case{3, 3, false},
                       Case{4, 3, true}, Case{-1, 3, true}}) {
    log_.Clear();
    EXPECT_EQ(MapPictureFormat(c.format), c.mapped) << c.format;
    EXPECT_EQ(DebugLinesContaining("picture format"), c.reported ? 1 : 0) << c.format;
  }
  MovieCreateParams& p = GameParams();
  p.width = 330;
  p.height = 177;
  // The four output words are width, height, chroma width and chroma height, in that order. Only
  // the chroma width is aligned: 330 / 2 = 165 becomes 192, while 177 / 2 is simply cut to 88.
  GetPictureGeometry(kParams, kWords, kWords + 4, kWords + 8, kWords + 12);
  EXPECT_EQ(ReadBE<int32_t>(kWords + 8), 192);  // 165 rounded up to 32
  EXPECT_EQ(ReadBE<int32_t>(kWords + 12), 88);
  EXPECT_EQ(HasSoundBuffers(1), 1);
  EXPECT_EQ(HasSoundBuffers(2), 0);
  EXPECT_EQ(HasSoundBuffers(3), 0);
  EXPECT_EQ(GetControlBufferSizes(kParams, kWords, kWords + 4), 18'176);
}

// --- Carving and creation -------------------------------------------------------

class MovieHandles : public MovieTest {
 protected:
  // The base fixture must be ready before the library starts. The trace is then emptied, so that
  // tests of this class see only the calls they cause themselves.
  void SetUp() override {
    MovieTest::SetUp();
    StartLibrary();
    TakeCallTrace();
  }
  void TearDown() override {
    // The library stops before the base fixture is taken down. Its stop destroys handles that are
    // still open, so a test may end without destroying its own.
    MovieLibFinalize();
    MovieTest::TearDown();
  }
  // User allocation from a bump area, and the frees it is asked for.
  void InstallUserAllocation() {
    // Stands in for the user's allocation routine: the hook argument arrives in r3 and the size in
    // r4, and the block goes back in r3. The cursor moves in steps of 16, so a request of 8,223
    // bytes uses 8,224. Nothing is reused, which keeps every block address distinct.
    const uint32_t alloc = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, 0xAB0u);
      const uint32_t block = next_user_block_;
      next_user_block_ += (ctx.r4.u32 + 15) & ~15u;
      allocated_.push_back(block);
      ctx.r3.u64 = block;
    });
    // The free routine gets the block in r4, after the hook argument. It only records the address,
    // so the test can compare the order of the frees.
    const uint32_t free = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) { freed_.push_back(ctx.r4.u32); });
    MovieContext()->allocHook = alloc;
    MovieContext()->freeHook = free;
    MovieContext()->memoryHookArg = 0xAB0;
  }
  uint32_t next_user_block_ = kWork;
  std::vector<uint32_t> allocated_, freed_;
};

TEST_F(MovieHandles, AnAreaOfExactlyTheWorkSizeIsUsedToTheLastByte) {
  GameParams();
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  ASSERT_EQ(handle, MovieHandleAddress(0));
  const MovieHandle& h = H(handle);
  EXPECT_EQ(h.state, 1);
  // The size calculation and the carving are separate code that must agree on every term. If a
  // buffer or its alignment space is added to one of them only, this line fails or the creation
  // runs out of memory.
  EXPECT_EQ(h.workUsed, h.workCapacity);
  EXPECT_EQ(h.workCapacity, 10'271'095u);
  // Track block, read buffer, 2 + 2 pictures, 2 sound, control, stream,
  // reserved, scratch, information and extra-track buffers.
  EXPECT_EQ(h.allocCount, 14);
  EXPECT_EQ(h.allocTable[0], kWork);
  EXPECT_EQ(h.readBuffer % 64, 0u);
  // The size usable for data excludes the header, while readBufferSize further down keeps the full
  // size.
  EXPECT_EQ(h.readBufferBytes, 2'998'272 - kMovieReadHeaderBytesDefault);
  EXPECT_EQ(h.readHeaderBytes, kMovieReadHeaderBytesDefault);
  EXPECT_EQ(h.readBufferSize, 2'998'272);
  EXPECT_EQ(h.scratchSize, 256);
  EXPECT_EQ(h.controlBlock[1], 2048u);
  EXPECT_EQ(h.controlBlock[2], 64u);
  EXPECT_EQ(h.controlBlockPtr, rex::HostToGuest(h.controlBlock));
  EXPECT_EQ(h.infoBufferSize, 8223);
  EXPECT_EQ(h.extraTrackBufferSize, 131'072);
  EXPECT_NE(h.extraTrackReader, 0u);
  EXPECT_NE(h.filePlayer, 0u);
  EXPECT_NE(h.streamSlot, 0u);
  EXPECT_NE(h.readerOutput, 0u);
  EXPECT_NE(h.fileReader, 0u);
  EXPECT_NE(h.infoObject, 0u);
  EXPECT_EQ(h.noFrameDrop, 1);
  // Offset 0 and picture 0 are valid values, so -1 stands for "none yet". These fields need an
  // explicit setting, because a cleared record would hold 0.
  EXPECT_EQ(h.startOffset, -1);
  EXPECT_EQ(h.highestPicture, -1);
  EXPECT_EQ(h.packetRing[7].classValue, 17);
  // The refill level: eight tenths of the read buffer.
  EXPECT_EQ(GuestRef<FileReader>(h.readerOutput)->refillThreshold, int32_t((2'998'272 - 2048) * 0.8));
  EXPECT_EQ(GuestRef<FileQueue>(h.fileReader)->reader, h.readerOutput);
}

// The create record the stream object is built from, word by word, and the
// stream object's creation-time options.
TEST_F(MovieHandles, TheStreamObjectGetsTheCreateRecord) {
  GameParams();
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  ASSERT_NE(handle, 0u);
  const StreamHandle& s = *GuestRef<StreamHandle>(H(handle).streamObject);
  EXPECT_EQ(H(handle).streamObject % 32, 0u);
  EXPECT_EQ(uint32_t(s.createParams[kCreateTrackBlock]), kWork);
  EXPECT_EQ(s.createParams[kCreateSpareSize], 0);
  EXPECT_EQ(s.createParams[kCreateVideoInputSize], 1'501'184);
  EXPECT_EQ(s.createParams[kCreateAudioInputSize], 24'012);
  EXPECT_EQ(s.createParams[kCreateReadHeaderSize], kMovieReadHeaderBytesDefault);
  EXPECT_EQ(s.createParams[kCreateExtraPictures], 2);
  EXPECT_EQ(s.createParams[kCreateWidth], 1280);
  EXPECT_EQ(s.createParams[kCreateHeight], 720);
  EXPECT_EQ(s.createParams[kCreatePictureFormat], 3);
  EXPECT_EQ(s.createParams[kCreateStreamBlockSize], 16'384);
  // The record holds the address as carved, while the stream object starts at the next multiple of
  // 32. The object therefore lies 0 to 31 bytes above the block, which these two lines check.
  EXPECT_LE(uint32_t(s.createParams[kCreateStreamBlock]), H(handle).streamObject);
  EXPECT_GT(uint32_t(s.createParams[kCreateStreamBlock]) + 32, H(handle).streamObject);
  EXPECT_EQ(s.errors.errorCallbackArg, handle);
  // Read from the effective options, which are what the stream works with. Options 27 and 7 were
  // not chosen for this handle in particular: they match the defaults set at library start, 59 and
  // 1.
  for (const auto& [option, value] : std::vector<std::pair<int, int>>{
           {8, 0}, {1, 1}, {0, 0}, {23, 4}, {45, 0}, {44, 0}, {42, 0}, {15, 2}, {51, 0}, {27, 59}, {7, 1}}) {
    EXPECT_EQ(s.effectiveOptions[option], value) << option;
  }
  // The picture records of the control block: five of 64 bytes.
  EXPECT_EQ(s.callbacks.videoOutput[0], H(handle).controlBlock[0]);
  EXPECT_EQ(s.callbacks.videoOutput[1], 5u);
  EXPECT_EQ(s.callbacks.videoOutput[2], 64u);
  // The header blocks reach the handle's packet ring through the header-arrival hook.
  EXPECT_EQ(s.callbacks.headerHook, rex::HostRoutineAddress<&game::MoviePacketCallback>());
  EXPECT_EQ(s.callbacks.headerHookArg, handle);
  EXPECT_EQ(s.callbacks.packetCallback, 0u);
  // The extra track's reader is the sink of output kind 2.
  EXPECT_EQ(s.tracks[kInfoTrackIndex].block.info.entries[2][0], H(handle).extraTrackReader);
  // The frame configuration and the decoder's buffers: the two reference
  // pictures and the two extra ones.
  const MovieStreamTemplates& t = *StreamTemplates();
  EXPECT_EQ(t.frameConfig[0], 640);
  EXPECT_EQ(t.frameConfig[1], 360);
  EXPECT_EQ(t.frameConfig[7], 2);
  const DecoderConfig& d = *DecoderConfiguration();
  // Blocks 2 and 3 of the table are the reference pictures, 4 and 5 the extra ones. Each is
  // rounded up to 128 bytes, which is what the 128 spare bytes per picture are for. With two extra
  // pictures, frames[1] is the last one in use and frames[2] must stay 0.
  EXPECT_EQ(d.displayBuffers[0], (H(handle).allocTable[2] + 127) & ~127u);
  EXPECT_EQ(d.frames[1], (H(handle).allocTable[5] + 127) & ~127u);
  EXPECT_EQ(d.frames[2], 0u);
  EXPECT_EQ(CheckDecoderConfig(), 0);
  // The sound buffers in the sound configuration, rounded up to 32.
  EXPECT_EQ(uint32_t(SoundConfig()->words[2]), (H(handle).allocTable[6] + 31) & ~31u);
}

TEST_F(MovieHandles, OneByteLessFailsTheLastCarveAndFreesEverything) {
  GameParams();
  // The second argument shifts the size of the area, here to one byte too few. The extra-track
  // buffer is carved last, so everything before it already exists and has to be undone.
  GiveWorkMemory(0, -1);
  EXPECT_EQ(MovieCreateHandle(kParams), 0u);
  EXPECT_EQ(DebugLinesContaining("the extra-track buffer does not fit"), 1);
  const std::vector<uint8_t> zero(sizeof(MovieHandle), 0);
  // The whole record is compared, not only its state, because a leftover pointer or count would be
  // taken over by the next handle that uses it. The stream object made on the way must be gone as
  // well.
  EXPECT_EQ(std::memcmp(&H(MovieHandleAddress(0)), zero.data(), zero.size()), 0);
  EXPECT_EQ(Streams()->streamHandles[0], 0u);
}

TEST_F(MovieHandles, WithoutWorkMemoryBlocksComeFromTheUserAllocationAndGoBackLastFirst) {
  GameParams();
  // Without the routines nothing is touched.
  EXPECT_EQ(MovieCreateHandle(kParams), 0u);
  EXPECT_EQ(DebugLinesContaining("no work memory and no allocation routines"), 1);
  InstallUserAllocation();
  const uint32_t handle = MovieCreateHandle(kParams);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(allocated_.size(), 14u);
  // The table keeps the blocks in the order they were allocated, and destruction walks it
  // backwards to free them.
  for (std::size_t i = 0; i < allocated_.size(); ++i) EXPECT_EQ(H(handle).allocTable[i], allocated_[i]);
  MovieDestroyHandle(handle);
  EXPECT_EQ(freed_, std::vector<uint32_t>(allocated_.rbegin(), allocated_.rend()));
}

TEST_F(MovieHandles, KindsTwoAndThreeCarveNoSoundBuffers) {
  struct Case {
    int32_t kind;
    int32_t blocks;
    int32_t read_header;
    bool extra_sink;
  };
  // The 12 blocks are the usual 14 without the two sound buffers. The kinds differ in the rest:
  // kind 2 has a 2048-byte read header and no sink for the extra track, kind 3 keeps the default
  // header and the sink.
  for (const Case c : {Case{2, 12, 2048, false}, Case{3, 12, kMovieReadHeaderBytesDefault, true}}) {
    SCOPED_TRACE(c.kind);
    GameParams().kind = c.kind;
    // Comes after the kind is set, since the area is sized from the parameters. The check of
    // workUsed against workCapacity below relies on that.
    GiveWorkMemory(0);
    const uint32_t handle = MovieCreateHandle(kParams);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(H(handle).workUsed, H(handle).workCapacity);
    EXPECT_EQ(H(handle).allocCount, c.blocks);
    EXPECT_EQ(H(handle).readHeaderBytes, c.read_header);
    const StreamHandle& s = *GuestRef<StreamHandle>(H(handle).streamObject);
    EXPECT_EQ(s.createParams[kCreateAudioInputSize], 0);
    EXPECT_EQ(s.tracks[kInfoTrackIndex].block.info.entries[2][0] != 0, c.extra_sink);
    MovieDestroyHandle(handle);
  }
}

TEST_F(MovieHandles, BadParametersTakeNoRecord) {
  struct Case {
    const char* what;
    void (*change)(MovieCreateParams&);
    const char* report;
  };
  const Case cases[] = {
      {"format 1", [](MovieCreateParams& p) { p.pictureFormat = 1; }, "picture format 1"},
      {"format 2", [](MovieCreateParams& p) { p.pictureFormat = 2; }, "picture format 2"},
      {"15 extra pictures", [](MovieCreateParams& p) { p.extraPictureBuffers = 15; }, "15 extra pictures"},
      {"kind 0", [](MovieCreateParams& p) { p.kind = 0; }, "kind 0"},
      {"kind 4", [](MovieCreateParams& p) { p.kind = 4; }, "kind 4"},
      {"a size past 32 bits",
       [](MovieCreateParams& p) {
         // 100,000 x 100,000 is 10,000,000,000, more than 32 bits can hold. Computed in 32 bits it
         // could wrap to a small, plausible size, so creation has to notice and refuse it.
         p.width = 100000;
         p.height = 100000;
       },
       "sizes out of range"},
      {"a read buffer under its header", [](MovieCreateParams& p) { p.maxBitRate = 1000; }, "sizes out of range"},
      {"no width", [](MovieCreateParams& p) { p.width = 0; }, "sizes out of range"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    // Each case starts from good parameters and spoils one thing, so the report can only come from
    // that change. The work memory is supplied all the same, which rules out a refusal for lack of
    // memory.
    c.change(GameParams());
    GiveWorkMemory(0);
    EXPECT_EQ(MovieCreateHandle(kParams), 0u) << c.what;
    EXPECT_EQ(DebugLinesContaining(c.report), 1) << c.what;
    EXPECT_EQ(H(MovieHandleAddress(0)).workArea, 0u) << c.what;
  }
  EXPECT_EQ(MovieCreateHandle(0), 0u);
}

TEST_F(MovieHandles, ANinthHandleIsRefusedWithMinus11) {
  GameParams();
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    // Creation takes the lowest free record, so handle i lands in record i, with work area i to
    // itself.
    GiveWorkMemory(i);
    EXPECT_EQ(MovieCreateHandle(kParams), MovieHandleAddress(i));
  }
  EXPECT_EQ(MovieCreateHandle(kParams), 0u);
  EXPECT_EQ(MovieContext()->lastError, -11);
  // A destroyed record is all zero and is taken again.
  MovieDestroyHandle(MovieHandleAddress(4));
  const std::vector<uint8_t> zero(sizeof(MovieHandle), 0);
  EXPECT_EQ(std::memcmp(&H(MovieHandleAddress(4)), zero.data(), zero.size()), 0);
  GiveWorkMemory(4);
  EXPECT_EQ(MovieCreateHandle(kParams), MovieHandleAddress(4));
}

TEST_F(MovieHandles, WithoutTheExtraTrackThereIsNoReader) {
  // 5 has bit 0 set but not bit 8, so no buffer is carved and no reader made. The value itself is
  // still kept in the handle and passed to the information object.
  GameParams().extraTrackMode = 5;
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(H(handle).extraTrackReader, 0u);
  EXPECT_EQ(H(handle).extraTrackBuffer, 0u);
  EXPECT_EQ(H(handle).extraTrackModeA, 5);
  EXPECT_EQ(ReadBE<int32_t>(H(handle).infoObject + 4), 5);
}

// Destruction stops the handle, then releases its records in a fixed order,
// and leaves the record all zero.
TEST_F(MovieHandles, DestructionRunsItsStepsInOrder) {
  GameParams();
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  ASSERT_NE(handle, 0u);
  TakeCallTrace();
  MovieDestroyHandle(handle);
  const std::vector<std::string> trace = TakeCallTrace();
  // StopFileQueue appears twice: once when the handle is stopped, and once more from within
  // DestroyFileQueue, which stops the queue again before it releases the reader.
  EXPECT_EQ(Subsequence(trace, {"StreamFlushDecoding", "StreamResetForStart", "DestroyStreamBuffer",
                                "DestroyInfoObject", "DestroyFileQueue", "StopFileQueue", "ReleaseFileReader",
                                "CloseStreamHandle"}),
            (std::vector<std::string>{"StreamFlushDecoding", "StreamResetForStart", "StopFileQueue",
                                      "DestroyStreamBuffer", "DestroyInfoObject", "DestroyFileQueue", "StopFileQueue",
                                      "ReleaseFileReader", "DestroyStreamBuffer", "DestroyStreamBuffer",
                                      "CloseStreamHandle", "DestroyStreamBuffer", "DestroyStreamBuffer"}))
      << "the close gives back the rings of the stream handle's two input tracks";
  EXPECT_EQ(H(handle).state, 0);
  EXPECT_EQ(H(handle).allocCount, 0);
  EXPECT_EQ(Streams()->streamHandles[0], 0u);
  // Service must be running again after the destruction; a value left above 0 would hold up the
  // other handles. The loop after it checks that no ring is still marked as in use.
  EXPECT_EQ(MovieContext()->serviceSuspended, 0);
  for (const RingStreamBuffer& ring : BufferModules()->rings) EXPECT_EQ(ring.inUse, 0);
}

// --- Settings -------------------------------------------------------------------

TEST_F(MovieHandles, SoundModesAndOptions) {
  GameParams().kind = 3;
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  ASSERT_NE(handle, 0u);
  const StreamHandle& s = *GuestRef<StreamHandle>(H(handle).streamObject);
  struct Case {
    int32_t mode;
    int32_t option15;
  };
  // Mode 0 gives option value 0, modes 1 and 2 both give 1, and all the others tried, -1 included,
  // end up at 5.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 5}, Case{4, 5}, Case{-1, 5}}) {
    MovieSetSoundMode(handle, c.mode);
    EXPECT_EQ(s.effectiveOptions[15], c.option15) << c.mode;
  }
  MovieSetStreamParam(handle, 9);
  EXPECT_EQ(s.effectiveOptions[71], 9);
  MovieSetStreamOption6(handle, 0);
  EXPECT_EQ(s.effectiveOptions[6], 0);
  // The library's stages include the sound track: sound can be switched on
  // again.
  MovieSetStreamOption6(handle, 1);
  EXPECT_EQ(s.effectiveOptions[6], 1);
  // The null handle sets the library default and every live handle's
  // effective option; the handle's user-set copy keeps its value.
  MovieSetOption(0, 27, 30);
  EXPECT_EQ(Streams()->defaultOptions[27], 30);
  EXPECT_EQ(s.effectiveOptions[27], 30);
  EXPECT_EQ(s.userOptions[27], 59);
  // The return value is only a status, 0 for success; the option itself is written to the given
  // guest address. With a null handle the same call reads the library default.
  EXPECT_EQ(MovieGetOption(handle, 27, kWords), 0);
  EXPECT_EQ(ReadBE<int32_t>(kWords), 30);
  EXPECT_EQ(MovieGetOption(0, 27, kWords), 0);
  EXPECT_EQ(ReadBE<int32_t>(kWords), 30);
  // Option numbers outside 0..99 are refused.
  MovieSetOption(handle, 100, 1);
  EXPECT_EQ(DebugLinesContaining("stream option 100 is not an option"), 1);
}

TEST_F(MovieHandles, ClosedHandlesAnswerZeroWithOneMessage) {
  const uint32_t closed = MovieHandleAddress(2);
  EXPECT_EQ(MovieGetBufferedCount(closed), 0);
  EXPECT_EQ(DebugLinesContaining("not open"), 1);
  EXPECT_EQ(MovieGetStream(closed), 0u);
  EXPECT_EQ(GetHandleState(0), 0);
  MovieSetSoundMode(closed, 1);
  // Three messages for four calls so far: the null handle given to GetHandleState returns 0
  // without one.
  EXPECT_EQ(DebugLinesContaining("not open"), 3);
  GameParams();
  GiveWorkMemory(0);
  const uint32_t handle = MovieCreateHandle(kParams);
  // Fields are set directly here and below, without playing anything, to check what each query
  // reads: the buffered count comes from droppedCount, and a file queue in state 3 counts as
  // failed. A null reader is not a failure.
  H(handle).droppedCount = 3;
  EXPECT_EQ(MovieGetBufferedCount(handle), 3);
  EXPECT_EQ(MovieIsReaderFailed(H(handle).fileReader), 0);
  GuestRef<FileQueue>(H(handle).fileReader)->state = 3;
  EXPECT_EQ(MovieIsReaderFailed(H(handle).fileReader), 1);
  EXPECT_EQ(MovieIsReaderFailed(0), 0);
}

}  // namespace
}  // namespace movie_test

// The stream layer's frame: its start-up and shut-down inside the library's,
// the error records, the option table, the track records over ring buffers,
// the stage routing and the library interfaces.
#include "game/movie_stream/stream_layer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie/movie_library.h"
#include "game/movie_sound/stream_buffers.h"
#include "stream_test.h"

namespace {

using namespace game;
using streamtest::StreamLayer;
using namespace streamtest;

// --- Start-up and shut-down ----------------------------------------------------------

TEST_F(StreamLayer, TheLibraryStartRunsTheStreamLayersShare) {
  StartLibrary();
  StreamGlobals& g = *Streams();
  EXPECT_EQ(g.version, kStreamLayerVersion);
  // The rate stands in the globals twice: in its own word and as the third word of the tick
  // record, whose first two words start at 0.
  EXPECT_EQ(g.tickRate, 59940);
  EXPECT_EQ(g.tickRecord[0], 0);
  EXPECT_EQ(g.tickRecord[1], 0);
  EXPECT_EQ(g.tickRecord[2], 59940);
  EXPECT_EQ(g.interfaceTable, kMovieStreamInterfaceTable);
  // The defaults come from the built-in table: video and sound on.
  EXPECT_EQ(g.defaultOptions[5], 1);
  EXPECT_EQ(g.defaultOptions[6], 1);
  EXPECT_EQ(g.defaultOptions[20], -4);
  // The frame-access start records nothing: the first error stays clear
  // until the library's callback hears codes.
  EXPECT_EQ(g.globalErrors.firstError, 0);
  // A lock word that is not 0 means the lock exists. The stop below must bring it back to 0, so
  // the word also tells whether the layer is running.
  EXPECT_NE(StreamLocks()->streamLock, 0u);
  EXPECT_EQ(StreamLocks()->ringBufferClass, kRingStreamBufferName);
  EXPECT_EQ(StreamLocks()->blockBufferClass, kMemoryStreamBufferName);
  EXPECT_TRUE(log_.Contains("[movie] stream layer started: version 13976, 100 options"));
  MovieLibFinalize();
  EXPECT_EQ(StreamLocks()->streamLock, 0u);
  EXPECT_TRUE(log_.Contains("[movie] stream layer stopped"));
  EXPECT_EQ(Streams()->version, kStreamLayerVersion) << "the version word is written separately";
}

// The check is for equality and not for a minimum: 13975 and 13977 both answer 0, as do 0 and the
// negated number. The answer is a plain 1 or 0, not an error code.
TEST_F(StreamLayer, OnlyTheHandleSizeIsTheVersion) {
  for (const auto& [version, answer] : std::vector<std::pair<int32_t, int32_t>>{
           {13976, 1}, {13975, 0}, {13977, 0}, {0, 0}, {-13976, 0}}) {
    EXPECT_EQ(CheckStreamLayerVersion(kMovieLibraryName, version), answer) << version;
  }
}

// The interface table is a list of addresses, read from its first word on, and a first word of 0
// makes it empty. Each address leads to a record whose word 0 is the attach function and whose
// word 1 is the detach function. The start walks the list in order and copies the addresses into
// the globals; the stop calls the detach functions in the same order.
TEST_F(StreamLayer, AttachedInterfacesAreDetachedAtTheStop) {
  // Two interfaces: slot 0 attaches, slot 1 detaches; then the end.
  std::vector<std::string> calls;
  const uint32_t first = kScratch;
  const uint32_t second = kScratch + 0x10;
  Store<uint32_t>(first, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("attach 1");
    ctx.r3.u64 = 0;
  }));
  Store<uint32_t>(first + 4, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("detach 1");
    ctx.r3.u64 = 0;
  }));
  Store<uint32_t>(second, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("attach 2");
    ctx.r3.u64 = 0;
  }));
  Store<uint32_t>(second + 4, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back("detach 2");
    // A negative answer has to go through the signed 64-bit view of r3 so that the caller reads -7
    // and not a large positive number. This is the value FinalizeStreamLayer must pass on below.
    ctx.r3.s64 = -7;
  }));
  Store<uint32_t>(kMovieStreamInterfaceTable, first);
  Store<uint32_t>(kMovieStreamInterfaceTable + 4, second);
  StartLibrary();
  EXPECT_EQ(calls, (std::vector<std::string>{"attach 1", "attach 2"}));
  // The globals keep their own copy of the list: entry 1 of it is the second interface's address.
  EXPECT_EQ(Streams()->interfaceCopy[1], second);
  EXPECT_EQ(FinalizeStreamLayer(), -7) << "the detach result wins over the closes'";
  EXPECT_EQ(calls, (std::vector<std::string>{"attach 1", "attach 2", "detach 1", "detach 2"}));
  // An attach that fails stops the walk and fails the start.
  calls.clear();
  // Slot 0 of the first interface now holds the function that answers -7. The walk therefore calls
  // it once as an attach and stops: "detach 2" is logged a single time and the second interface's
  // attach does not run.
  Store<uint32_t>(first, Load<uint32_t>(second + 4));
  EXPECT_EQ(AttachInterfaces(kScratch + 0x100, kMovieStreamInterfaceTable), -7);
  EXPECT_EQ(calls, std::vector<std::string>{"detach 2"});
  // An empty table attaches nothing.
  Store<uint32_t>(kScratch + 0x200, 0);
  calls.clear();
  EXPECT_EQ(AttachInterfaces(kScratch + 0x100, kScratch + 0x200), 0);
  EXPECT_TRUE(calls.empty());
  // The fake functions capture the local vector by reference, so the table must not lead to them
  // once this test body has ended. Both entries are cleared before the final shut-down.
  Store<uint32_t>(kMovieStreamInterfaceTable, 0);
  Store<uint32_t>(kMovieStreamInterfaceTable + 4, 0);
  MovieLibFinalize();
}

// A thread inside the library lock when the shut-down drains it: the
// shut-down goes on only after that thread has left.
TEST_F(StreamLayer, TheShutdownDrainWaitsForALockHolder) {
  StartLibrary();
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};
  // The lock is taken and given back by the same guest thread, and the shut-down runs on another
  // one. On a single thread the drain could not be seen to wait for somebody else.
  vk8test::GuestThread holder([&]() -> uint32_t {
    LockMovieLibrary();
    held = true;
    // Hold the lock until the shut-down has stopped the stream layer, the
    // step right before the drain.
    vk8test::AwaitTrue([&] { return log_.Contains("[movie] stream layer stopped"); });
    // The flag must be set before the unlock. Set after it, the stopper could come through the
    // drain and read false although it had waited correctly.
    released = true;
    UnlockMovieLibrary();
    return 0;
  });
  // The stopper may start only once the lock is held. Otherwise the drain could find the lock
  // free, and the test would show nothing about waiting.
  vk8test::AwaitTrue([&] { return held.load(); });
  bool released_when_done = false;
  vk8test::GuestThread stopper([&]() -> uint32_t {
    MovieLibFinalize();
    // The flag is sampled on the stopper's own thread, directly after the shut-down returns.
    // Reading it after the joins would give true in either case, because by then the holder has
    // finished.
    released_when_done = released.load();
    return 0;
  });
  stopper.Join();
  holder.Join();
  EXPECT_TRUE(released_when_done);
  EXPECT_EQ(StreamLocks()->libraryLock, 0u);
}

// --- Errors -----------------------------------------------------------------------------

TEST_F(StreamLayer, ErrorsGoToTheHandlesRecordOrTheGlobalOne) {
  const uint32_t stream = BuildStream({}, 2048);
  // The third argument is handed back to the callback with each code. That is how the list below
  // tells this handle's codes (0x55) from those of the global record (9).
  ASSERT_EQ(SetMovieErrorCallback(stream, error_callback_, 0x55), 0);
  // Code 0 records nothing, even on a handle.
  EXPECT_EQ(RecordMovieError(stream, 0), 0);
  EXPECT_EQ(StreamAt(stream).errors.firstError, 0);
  EXPECT_EQ(StreamAt(stream).streamState, 1);
  EXPECT_TRUE(errors_.empty());
  // Two codes: the first stays, the callback hears both; the state turns
  // negative once.
  const int32_t a = StreamErrorCode(4, 0x0B);
  const int32_t b = StreamErrorCode(4, 0x01);
  EXPECT_EQ(RecordMovieError(stream, a), a);
  EXPECT_EQ(RecordMovieError(stream, b), b);
  EXPECT_EQ(StreamAt(stream).errors.firstError, a);
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0x55, a}, {0x55, b}}));
  EXPECT_EQ(StreamAt(stream).streamState, -1);
  // If an error simply flipped the sign, a second one would turn -2 back into 2 and revive a
  // failed handle. Starting from -2 shows that this does not happen.
  StreamAt(stream).streamState = -2;
  RecordMovieError(stream, a);
  EXPECT_EQ(StreamAt(stream).streamState, -2) << "only positive states are negated";
  // Validity depends on the state not being 0, so -2 still passes. The check also notes the handle
  // as the last valid one, which the next line reads.
  EXPECT_EQ(ValidateStreamHandle(stream), 0) << "a failed handle is still a handle";
  EXPECT_EQ(Streams()->lastValidHandle, stream);
  EXPECT_EQ(Streams()->globalErrors.firstError, 0);
  // A handle in state 0 is none: its codes go to the global record.
  StreamAt(stream).streamState = 0;
  EXPECT_EQ(ValidateStreamHandle(stream), -1);
  EXPECT_EQ(ValidateStreamHandle(0), -1);
  // The refused call records its own code, and since a handle in state 0 has no record of its own,
  // the code lands in the global one. It stays the first error there to the end of the test, even
  // after the global callback is set and code b is recorded.
  EXPECT_EQ(SetMovieErrorCallback(stream, error_callback_, 1), kErrorCallbackHandle);
  EXPECT_EQ(Streams()->globalErrors.firstError, kErrorCallbackHandle);
  // The global callback can be set before any handle exists.
  errors_.clear();
  EXPECT_EQ(SetMovieErrorCallback(0, error_callback_, 9), 0);
  RecordMovieError(0, b);
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{9, b}}));
  EXPECT_EQ(Streams()->globalErrors.firstError, kErrorCallbackHandle);
}

// --- Options -----------------------------------------------------------------------------

TEST_F(StreamLayer, VideoAndSoundCanOnlyBeSwitchedOnWithTheirStages) {
  StartLibrary();
  const uint32_t stream = BuildStream({4096, 4096, 4096}, 2048, StageList({0, 1, 3}));
  // Tracks are set up before stages, because the track set-up resets the writer and reader of each
  // track and the stage set-up then fills them in.
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  ASSERT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
  StreamHandle& s = StreamAt(stream);
  // The routing cleared video (no stage 2) in both arrays.
  EXPECT_EQ(s.effectiveOptions[5], 0);
  EXPECT_EQ(s.userOptions[5], 0);
  EXPECT_EQ(s.effectiveOptions[6], 1);
  // A refused switch still answers 0, so a caller cannot learn of the refusal from the result. The
  // option has to be read back.
  EXPECT_EQ(SetHandleOption(stream, 5, 1), 0);
  EXPECT_EQ(s.effectiveOptions[5], 0) << "refused without a video stage";
  EXPECT_EQ(s.userOptions[5], 0);
  EXPECT_EQ(SetHandleOption(stream, 6, 0), 0);
  EXPECT_EQ(SetHandleOption(stream, 6, 1), 0);
  EXPECT_EQ(s.effectiveOptions[6], 1) << "sound has its stage";
  EXPECT_EQ(SetHandleOption(stream, 5, 7), 0);
  EXPECT_EQ(s.effectiveOptions[5], 7) << "only the value 1 is tested";
  ASSERT_EQ(Streams()->streamHandles[0], 0u);
  // The hand-built handle goes into entry 3 while entry 0 is empty. A walk over the table that
  // ended at the first free entry would miss it, so the null-handle call below must look past
  // gaps.
  Streams()->streamHandles[3] = stream;
  // The null handle: the live handles' effective words and the default,
  // never the user-set copies.
  EXPECT_EQ(SetHandleOption(0, 6, 0), 0);
  EXPECT_EQ(s.effectiveOptions[6], 0);
  EXPECT_EQ(s.userOptions[6], 1);
  EXPECT_EQ(Streams()->defaultOptions[6], 0);
  EXPECT_EQ(GetHandleOption(0, 6, kScratch), 0);
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 0);
  // Written straight into the handle so that its effective value, 44, differs from the default, 0.
  // The two reads that follow can then tell which of the two was returned.
  s.effectiveOptions[30] = 44;
  EXPECT_EQ(GetHandleOption(0, 30, kScratch), 0);
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 0) << "the default, whatever the handles hold";
  EXPECT_EQ(GetHandleOption(stream, 30, kScratch), 0);
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 44);
  // The entry was put in by hand, so it is taken out by hand before the library shuts down.
  Streams()->streamHandles[3] = 0;
  MovieLibFinalize();
}

// Valid option numbers run from 0 to 99. 100 is the first one past the end and -1 the first one
// before the start, where a missing check would touch a neighbouring word. The null handle needs
// the same range check, since it writes to the default table.
TEST_F(StreamLayer, OptionNumbersOutsideTheTableAreRefused) {
  const uint32_t stream = BuildStream({}, 2048);
  WriteBE<int32_t>(kScratch, 0x1234);
  const std::vector<int32_t> before(StreamAt(stream).effectiveOptions, StreamAt(stream).effectiveOptions + 100);
  for (int32_t option : {100, -1, 1000}) {
    EXPECT_NE(SetHandleOption(stream, option, 5), 0) << option;
    EXPECT_NE(SetHandleOption(0, option, 5), 0) << option;
    EXPECT_NE(GetHandleOption(stream, option, kScratch), 0) << option;
  }
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 0x1234) << "the result word is not written";
  EXPECT_EQ(std::vector<int32_t>(StreamAt(stream).effectiveOptions, StreamAt(stream).effectiveOptions + 100), before);
  // The last valid user option is checked as well, as it lies at the edge of its array and the
  // comparison above covers the effective options only.
  EXPECT_EQ(StreamAt(stream).userOptions[99], Streams()->defaultOptions[99]);
  // Nine calls were refused above, three numbers with three calls each, and they share a single
  // log line.
  EXPECT_EQ(DebugLinesContaining("is not an option"), 1) << "logged once";
}

// Three predicates over three options: the flag follows option 49 alone, the value follows 49 or
// 56, and the 57 flag follows 49 or 57. Answers are brought down to 0 or 1, so option 56 at 3
// gives a value of 1. Each call on an invalid handle has its own error code and leaves the result
// word alone.
TEST_F(StreamLayer, SlotFlagPredicatesAndInvalidHandles) {
  const uint32_t stream = BuildStream({}, 2048);
  struct Case {
    int32_t o49, o56, o57;
    int32_t flag, value, flag57;
  };
  for (const Case c : {Case{0, 0, 0, 0, 0, 0}, Case{1, 0, 0, 1, 1, 1}, Case{0, 3, 0, 0, 1, 0},
                       Case{0, 0, 2, 0, 0, 1}}) {
    StreamAt(stream).effectiveOptions[49] = c.o49;
    StreamAt(stream).effectiveOptions[56] = c.o56;
    StreamAt(stream).effectiveOptions[57] = c.o57;
    EXPECT_EQ(GetHandleSlotFlag(stream), c.flag);
    EXPECT_EQ(GetHandleSlotValue(stream), c.value);
    EXPECT_EQ(GetHandleSlotFlag57(stream), c.flag57);
  }
  // The last case already left option 49 at 0; setting it here keeps the check of
  // SetHandleSlotFlag independent of the case list.
  StreamAt(stream).effectiveOptions[49] = 0;
  EXPECT_EQ(SetHandleSlotFlag(stream), 0);
  EXPECT_EQ(StreamAt(stream).effectiveOptions[49], 1);
  StreamAt(stream).streamState = 0;
  WriteBE<int32_t>(kScratch, 77);
  EXPECT_EQ(SetHandleOption(stream, 3, 1), int32_t(0xFF000112));
  EXPECT_EQ(GetHandleOption(stream, 3, kScratch), int32_t(0xFF000113));
  EXPECT_EQ(SetHandleSlotFlag(stream), int32_t(0xFF000161));
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 77);
  // Three codes were recorded globally, and the first of them stays.
  EXPECT_EQ(Streams()->globalErrors.firstError, int32_t(0xFF000112));
}

// --- Tracks ------------------------------------------------------------------------------

class StreamTracks : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    StartLibrary();
  }
  // Order matters: the ring buffers go back while the library that holds them is still running,
  // then the library ends, then the base fixture takes down the memory.
  void TearDown() override {
    ReleaseInputChunkBuffers(kStream);
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  // Returns a copy of the span, because the peek writes to the shared scratch memory and the next
  // use of it would overwrite the answer. Side 1 is the one that shows bytes waiting to be read.
  TrackSpan Peek(uint32_t stream, int32_t track, int32_t side) {
    PeekTrack(stream, track, kScratch, side);
    return *rex::GuestRef<TrackSpan>(kScratch);
  }
};

// Buffers follow one another in the track area at their full sizes, reserves included: 5000 + 8192
// + 3000 puts track 3 at 16192, then 100 more gives 16292 for track 4 and 200 more gives 16492 for
// track 5. Tracks 0 to 2 are inputs, 3 and 5 frames, 4 and 6 streams; track 7 holds info and is
// present without having a size.
TEST_F(StreamTracks, TheSetupLaysTheBuffersBackToBack) {
  const uint32_t stream = BuildStream({5000, 8192, 3000, 100, 200, 300, 400}, 2048);
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  StreamHandle& s = StreamAt(stream);
  const InputTrackBlock& t0 = s.tracks[0].block.input;
  EXPECT_EQ(s.tracks[0].kind, InternalInputTrack);
  EXPECT_EQ(s.tracks[0].present, 1);
  EXPECT_EQ(t0.source.bufferAddress, kTrackArea);
  // 5000 = 2 blocks of 2048 and 904 bytes of reserve.
  EXPECT_EQ(t0.source.usableSize, 4096);
  EXPECT_EQ(t0.source.reserve, 904);
  EXPECT_EQ(GetRingBufferSize(t0.source.chunkBuffer), 4096);
  EXPECT_EQ(GetRingBufferOverhang(t0.source.chunkBuffer), 904);
  EXPECT_EQ(s.tracks[1].block.input.source.bufferAddress, kTrackArea + 5000);
  // Track 1 gives up a whole block as reserve even though 8192 is an exact multiple of 2048,
  // leaving 6144. Track 0 gives up just the part beyond its last whole block, and track 2 keeps
  // its full 3000.
  EXPECT_EQ(s.tracks[1].block.input.source.usableSize, 8192 - 2048);
  EXPECT_EQ(s.tracks[2].block.input.source.usableSize, 3000);
  EXPECT_EQ(s.tracks[3].kind, FrameTrack);
  EXPECT_EQ(s.tracks[3].block.frame.bufferAddress, kTrackArea + 16192);
  EXPECT_EQ(s.tracks[3].block.frame.frameInfoTable, FrameInfoTableOf(stream));
  EXPECT_EQ(s.tracks[4].kind, StreamTrack);
  EXPECT_EQ(s.tracks[4].block.stream.bufferAddress, kTrackArea + 16292);
  EXPECT_EQ(s.tracks[5].block.frame.bufferAddress, kTrackArea + 16492);
  EXPECT_EQ(s.tracks[6].block.stream.bufferSize, 400);
  EXPECT_EQ(s.tracks[7].kind, InfoTrack);
  EXPECT_EQ(s.tracks[7].present, 1);
  for (const MovieTrackRecord& track : s.tracks) {
    EXPECT_EQ(track.writerStage, kNoStage);
    EXPECT_EQ(track.readerStage, kNoStage);
    EXPECT_EQ(track.endOfData, 0);
  }
  EXPECT_EQ(IsRingChunkBuffer(t0.source.chunkBuffer), 1);
  EXPECT_EQ(IsBlockChunkBuffer(t0.source.chunkBuffer), 0);
}

// An input must have usable bytes left after its reserve. Track 1 with 2048 bytes loses one block
// of 2048 and has 0 left; track 0 with 1000 bytes holds no whole block, so it has 0 as well. A
// block size of 0 or below is refused with the same code.
TEST_F(StreamTracks, BuffersNoLargerThanTheirReserveFailTheSetup) {
  struct Case {
    std::vector<int32_t> sizes;
    int32_t block_size;
  };
  for (const Case& c : {Case{{4096, 2048, 100}, 2048}, Case{{1000, 4096, 100}, 2048}, Case{{4096, 4096, 100}, 0},
                        Case{{4096, 4096, 100}, -5}}) {
    // The first error is kept once set, so it is cleared for each case. Otherwise the code of the
    // first case would satisfy the checks of the later ones.
    Streams()->globalErrors.firstError = 0;
    const uint32_t stream = BuildStream(c.sizes, c.block_size);
    EXPECT_EQ(SetupTracks(stream, stream), kErrorTrackBufferTooSmall) << c.sizes[0] << " " << c.sizes[1];
    EXPECT_EQ(Streams()->globalErrors.firstError, kErrorTrackBufferTooSmall);
    EXPECT_EQ(StreamAt(stream).errors.firstError, 0) << "the handle is still being built";
    // Whatever buffers the failed set-up had already taken are given back before the next case
    // builds its handle.
    ReleaseInputChunkBuffers(stream);
  }
}

// A size of 0 does not mean a missing input: the track becomes an external one that waits for the
// application's own buffer. Until a source is attached it is not present, and asking for its chunk
// buffer is an error.
TEST_F(StreamTracks, AnExternalTrackIsPresentOnceASourceIsAttached) {
  const uint32_t stream = BuildStream({0, 0, 0}, 2048, StageList({0, 2, 6}));
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  ASSERT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
  for (int32_t track : {0, 1, 2}) {
    EXPECT_EQ(TrackOf(stream, track).kind, ExternalInputTrack);
    EXPECT_EQ(TrackOf(stream, track).present, 0);
  }
  // No buffer: the peek is seven zero words and no advance happens.
  Store<uint32_t>(kScratch, 0xFFFFFFFF);
  const TrackSpan empty = Peek(stream, 1, 1);
  EXPECT_EQ(std::vector<uint32_t>(empty.zero, empty.zero + 3), (std::vector<uint32_t>{0, 0, 0}));
  // The four words are joined with OR, so the result is 0 only when each one of them is 0.
  EXPECT_EQ(uint32_t(empty.firstAddress) | uint32_t(empty.firstLength) | uint32_t(empty.secondAddress) |
                uint32_t(empty.secondLength),
            0u);
  EXPECT_EQ(GetTrackChunkBuffer(stream, 1, kScratch + 0x80), kErrorTrackNoBuffer);
  StreamAt(stream).streamState = 1;
  // An invalid source is refused; a valid one goes to track 1 (the video
  // stage reads the source directly).
  TrackSourceRecord& source = *Record<TrackSourceRecord>(kScratch + 0x100);
  source.mode = 0;
  source.chunkBuffer = CreateMemoryStreamBuffer(kTrackArea, 100);
  // The address of 0 is what makes this source invalid. The same record is accepted below once the
  // address is filled in, with its other fields unchanged.
  source.bufferAddress = 0;
  source.usableSize = 100;
  EXPECT_EQ(AttachInputSource(stream, kScratch + 0x100), kErrorTrackSourceInvalid);
  source.bufferAddress = kTrackArea;
  // A recorded error turns a positive state negative, so the state is put back to 1 before the
  // next call is tried.
  StreamAt(stream).streamState = 1;
  EXPECT_EQ(AttachInputSource(stream, kScratch + 0x100), 0);
  EXPECT_EQ(TrackOf(stream, 1).present, 1);
  EXPECT_EQ(TrackOf(stream, 0).present, 0);
  EXPECT_EQ(GetTrackDataSize(stream, 1), 100);
  EXPECT_EQ(GetTrackChunkBuffer(stream, 1, kScratch + 0x80), 0);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch + 0x80), uint32_t(source.chunkBuffer));
  // The source's buffer is the application's: releasing the handle's
  // inputs leaves it.
  ReleaseInputChunkBuffers(stream);
  EXPECT_EQ(GetAvailable(source.chunkBuffer, 1), 100);
  // Only an external track takes a source.
  EXPECT_EQ(AttachTrackSource(stream, kScratch + 0x100, 3), kErrorTrackNotExternal);
  // The buffer was created here and not by the track set-up, so it is destroyed here.
  DestroyStreamBuffer(source.chunkBuffer);
}

// There are eight track records, 0 to 7, so number 8 stands for no track and must not be used as
// an index. It reads as completed and without end of data, and setting either flag on it does
// nothing.
TEST_F(StreamTracks, TrackEightIsNoTrack) {
  const uint32_t stream = BuildStream({4096}, 2048);
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  EXPECT_EQ(GetTrackCompleted(stream, kNoTrack), 1);
  EXPECT_EQ(GetTrackEndOfData(stream, kNoTrack), 0);
  // The whole handle is compared, not just the track records, because a write through index 8
  // would land behind the array in some other field.
  const std::vector<uint8_t> before(rex::GuestToHost(kStream), rex::GuestToHost(kStream) + kStreamHandleSize);
  SetTrackCompleted(stream, kNoTrack, 1);
  SetTrackEndOfData(stream, kNoTrack, 1);
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(kStream), kStreamHandleSize), 0);
  // The same setters on a real track do take effect, which shows that the unchanged handle above
  // is due to the track number.
  SetTrackEndOfData(stream, 2, 1);
  SetTrackCompleted(stream, 2, 1);
  EXPECT_EQ(GetTrackEndOfData(stream, 2), 1);
  EXPECT_EQ(GetTrackCompleted(stream, 2), 1);
}

TEST_F(StreamTracks, BytesMoveAcrossTheRingEndInTwoPieces) {
  const uint32_t stream = BuildStream({2000}, 1000);
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  // 2000 bytes of ring without overhang: commit 1500, consume 1500, then
  // 1000 more wrap around the end.
  StreamAt(stream).pendingWork = 0;
  EXPECT_EQ(CommitTrackData(stream, 0, 1500), 0);
  EXPECT_EQ(StreamAt(stream).pendingWork, 1);
  EXPECT_EQ(ConsumeTrackData(stream, 0, 1500), 0);
  EXPECT_EQ(CommitTrackData(stream, 0, 1000), 0);
  const TrackSpan data = Peek(stream, 0, 1);
  EXPECT_EQ(data.firstAddress, kTrackArea + 1500);
  EXPECT_EQ(data.firstLength, 500);
  EXPECT_EQ(data.secondAddress, kTrackArea);
  EXPECT_EQ(data.secondLength, 500);
  // The size is what is queued now, while the supplied count runs on from the start: 1500 + 1000 =
  // 2500 supplied, less 1500 consumed, leaves the 1000 queued.
  EXPECT_EQ(GetTrackDataSize(stream, 0), 1000);
  EXPECT_EQ(GetTrackBytesSupplied(stream, 0), 2500);
  EXPECT_EQ(GetTrackBytesConsumed(stream, 0), 1500);
  EXPECT_EQ(StreamAt(stream).errors.firstError, 0);
  // The peek left the buffer as it was.
  EXPECT_EQ(ConsumeTrackData(stream, 0, 1000), 0);
  EXPECT_EQ(GetTrackDataSize(stream, 0), 0);
  // A short move: more than the side holds. The counters take what moved.
  StreamAt(stream).streamState = 1;
  EXPECT_EQ(ConsumeTrackData(stream, 0, 300), kErrorTrackShortMove);
  EXPECT_EQ(StreamAt(stream).errors.firstError, kErrorTrackShortMove);
  // The ring was empty, so none of the 300 bytes moved and the count stays at 2500. Adding the
  // requested amount instead would make it 2800. A move of 0 bytes, as below, is complete and no
  // error.
  EXPECT_EQ(GetTrackBytesConsumed(stream, 0), 2500);
  EXPECT_EQ(CommitTrackData(stream, 0, 0), 0);
}

// The supplied count has three readings: a negative one means unknown and reads as 0x7FFFFFFF, 0
// falls back to a computed sum, and a positive one is returned as it is. A negative consumed count
// is returned unchanged. Additions leave a negative count of either kind alone.
TEST_F(StreamTracks, SuppliedAndConsumedCounts) {
  const uint32_t stream = BuildStream({4096}, 2048);
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  InputTrackBlock& b = TrackOf(stream, 0).block.input;
  EXPECT_EQ(GetTrackBytesSupplied(stream, 0), 0);
  b.suppliedBytes = -1;
  EXPECT_EQ(GetTrackBytesSupplied(stream, 0), 0x7FFFFFFF);
  // The ten bytes do enter the ring although the count stays at -1. The fallback further down
  // relies on them: 40 consumed + 10 queued = 50.
  CommitTrackData(stream, 0, 10);
  EXPECT_EQ(int32_t(b.suppliedBytes), -1) << "a negative count stays";
  // No supplied count: what was consumed plus what is queued.
  b.suppliedBytes = 0;
  b.consumedBytes = 40;
  EXPECT_EQ(GetTrackBytesSupplied(stream, 0), 50);
  // 0x7FFFFFFC plus the ten queued bytes does not fit in a signed 32-bit word, so the sum stops at
  // 0x7FFFFFFF instead of turning negative. Adding 2 to the consumed count still fits and gives
  // 0x7FFFFFFE.
  b.consumedBytes = 0x7FFFFFFC;
  EXPECT_EQ(GetTrackBytesSupplied(stream, 0), 0x7FFFFFFF);
  AddTrackBytesConsumed(stream, 0, 2);
  EXPECT_EQ(GetTrackBytesConsumed(stream, 0), 0x7FFFFFFE);
  b.consumedBytes = -3;
  AddTrackBytesConsumed(stream, 0, 2);
  EXPECT_EQ(GetTrackBytesConsumed(stream, 0), -3);
}

// A scan position is an address inside the queued data and is worthless once the reader has gone
// past it. With 1000 bytes queued and the position at 600, consuming 500 leaves it ahead of the
// data's start; 200 more move the start to 700, and the position then reads as 0 with its second
// word 0 too.
TEST_F(StreamTracks, AStaleScanPositionOfTheVideoTrackIsDropped) {
  const uint32_t stream = BuildStream({4096, 8192}, 2048);
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  const uint32_t base = TrackOf(stream, 1).block.input.source.bufferAddress;
  CommitTrackData(stream, 1, 1000);
  SetTrackScanPosition(stream, 1, base + 600, 5);
  ConsumeTrackData(stream, 1, 500);
  GetTrackScanPosition(stream, 1, kScratch, kScratch + 4);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch), base + 600) << "still inside the data";
  EXPECT_EQ(ReadBE<int32_t>(kScratch + 4), 5);
  ConsumeTrackData(stream, 1, 200);
  GetTrackScanPosition(stream, 1, kScratch, kScratch + 4);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch), 0u);
  EXPECT_EQ(ReadBE<int32_t>(kScratch + 4), 0);
}

// An info entry is four words, and writing entry 2 must leave entry 1 alone. The totals differ by
// buffer kind: a ring reports bytes put in and bytes taken out, while a block buffer counts its
// full 900 bytes as supplied from the moment it is created.
TEST_F(StreamTracks, InfoEntriesAndChunkTotals) {
  const uint32_t stream = BuildStream({4096}, 2048);
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(kScratch + 4 * i, 0x100 + i);
  SetTrackInfoEntry(stream, 7, 2, kScratch);
  GetTrackInfoEntry(stream, 7, 2, kScratch + 0x40);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadBE<uint32_t>(kScratch + 0x40 + 4 * i), 0x100 + i);
  EXPECT_EQ(TrackOf(stream, 7).block.info.entries[1][0], 0u);
  // Ring totals: bytes put to each side; block totals: size and taken.
  const uint32_t ring = TrackOf(stream, 0).block.input.source.chunkBuffer;
  CommitTrackData(stream, 0, 700);
  ConsumeTrackData(stream, 0, 300);
  GetChunkBufferTotals(ring, kScratch, kScratch + 4);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch), 700u);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch + 4), 300u);
  const uint32_t block = CreateMemoryStreamBuffer(kTrackArea, 900);
  EXPECT_EQ(MoveChunkBytes(block, 1, 250), 250);
  GetChunkBufferTotals(block, kScratch, kScratch + 4);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch), 900u);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch + 4), 250u);
  DestroyStreamBuffer(block);
}

// The new value takes the high word of the previous one, plus one when the low word went down.
// From 0x1FFFFFFF0 to 0x10 the low word fell, so the high word goes from 1 to 2 and gives
// 0x200000010. An equal low word counts as no movement, not as a full turn, so two readings must
// lie less than one wrap apart.
TEST(StreamCounters, MakeInt64FromPairUnwrapsA32BitCounter) {
  struct Case {
    int64_t previous;
    uint32_t now;
    int64_t result;
  };
  for (const Case c : {Case{0x1FFFFFFF0, 0x10, 0x200000010}, Case{0x100000010, 0x20, 0x100000020},
                       Case{0, 0, 0}, Case{0x100000010, 0x10, 0x100000010}, Case{0xFFFFFFFF, 0, 0x100000000}}) {
    EXPECT_EQ(MakeInt64FromPair(c.previous, c.now), c.result) << std::hex << c.previous << " " << c.now;
  }
}

// --- Stages ------------------------------------------------------------------------------

struct RoutingCase {
  // The numbers of the stages this case puts in its list; the remaining ones have no handler
  // table.
  std::vector<int32_t> present;
  // Per track: writer, reader; per stage: input, outputs 0-2.
  std::vector<std::pair<int32_t, int32_t>> tracks;
  std::vector<std::vector<int32_t>> stages;
  // What the routing must leave in options 5 (video) and 6 (sound), in both the effective and the
  // user array: 1 with stage 2 or stage 3 respectively, 0 without it.
  int32_t option5, option6;
};

// Each track has one writer and one reader, and the routing links them from the stages found.
// Stage 2 writes track 3, which goes to stage 6 directly, or to stage 4 if that is present; stage
// 4 then passes track 5 on to stage 6. Stage 5 sits between stages 3 and 7 in the same way,
// through tracks 4 and 6. Both views, the tracks' and the stages', must agree.
TEST_F(StreamLayer, TheStagesThatArePresentDecideTheRouting) {
  constexpr int32_t N = 8;  // no track
  constexpr int32_t S = 9;  // no stage
  const std::vector<RoutingCase> cases = {
      // A system stream with video and sound.
      {{0, 1, 2, 3, 6, 7},
       {{0, 1}, {1, 2}, {1, 3}, {2, 6}, {3, 7}, {S, S}, {S, S}, {S, S}},
       {{N, 0, N, N}, {0, 1, 2, N}, {1, 3, N, N}, {2, 4, N, N}, {N, N, N, N}, {N, N, N, N}, {3, N, N, N},
        {4, N, N, N}, {N, N, N, N}},
       1, 1},
      // No sound, a second video stage.
      {{0, 1, 2, 4, 6},
       {{0, 1}, {1, 2}, {S, S}, {2, 4}, {S, S}, {4, 6}, {S, S}, {S, S}},
       {{N, 0, N, N}, {0, 1, N, N}, {1, 3, N, N}, {N, N, N, N}, {3, 5, N, N}, {N, N, N, N}, {5, N, N, N},
        {N, N, N, N}, {N, N, N, N}},
       1, 0},
      // Video alone: the source writes the video track directly.
      {{2, 6},
       {{S, S}, {0, 2}, {S, S}, {2, 6}, {S, S}, {S, S}, {S, S}, {S, S}},
       {{N, 1, N, N}, {N, N, N, N}, {1, 3, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {3, N, N, N},
        {N, N, N, N}, {N, N, N, N}},
       1, 0},
      // Sound alone, with a second sound stage.
      {{3, 5},
       {{S, S}, {S, S}, {0, 3}, {S, S}, {3, 5}, {S, S}, {5, 7}, {S, S}},
       {{N, 2, N, N}, {N, N, N, N}, {N, N, N, N}, {2, 4, N, N}, {N, N, N, N}, {4, 6, N, N}, {N, N, N, N},
        {6, N, N, N}, {N, N, N, N}},
       0, 1},
      // The third stream only.
      {{8},
       {{S, S}, {S, S}, {S, S}, {S, S}, {S, S}, {S, S}, {S, S}, {0, 8}},
       {{N, 7, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N},
        {N, N, N, N}, {7, N, N, N}},
       0, 0},
      // The demultiplexer with the third stream and sound.
      {{0, 1, 3, 7, 8},
       {{0, 1}, {S, S}, {1, 3}, {S, S}, {3, 7}, {S, S}, {S, S}, {1, 8}},
       {{N, 0, N, N}, {0, N, 2, 7}, {N, N, N, N}, {2, 4, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N},
        {4, N, N, N}, {7, N, N, N}},
       0, 1},
  };
  for (const RoutingCase& c : cases) {
    handler_calls_.clear();
    // The handle starts with an empty stage list, and the next loop enters this case's stages by
    // hand, since they come from a vector at run time. Stage k gets the table at kTables + 0x100 +
    // k * 0x40, so stage 6 gets the one at kTables + 0x280.
    const uint32_t stream = BuildStream({}, 2048, StageList(std::initializer_list<int32_t>{}));
    // The list of this case's stages.
    for (int32_t k : c.present) Store<uint32_t>(kTables + 4 * uint32_t(k), kTables + 0x100 + uint32_t(k) * 0x40);
    ASSERT_EQ(SetupTracks(stream, stream), 0);
    ASSERT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
    // The stage numbers joined together name the case in a failure message, for example 012367.
    std::string name;
    for (int32_t k : c.present) name += std::to_string(k);
    for (int32_t t = 0; t < 8; ++t) {
      EXPECT_EQ(TrackOf(stream, t).writerStage, c.tracks[size_t(t)].first) << name << " track " << t;
      EXPECT_EQ(TrackOf(stream, t).readerStage, c.tracks[size_t(t)].second) << name << " track " << t;
    }
    for (int32_t k = 0; k < 9; ++k) {
      const MovieStageRecord& r = StageOf(stream, k);
      EXPECT_EQ((std::vector<int32_t>{r.inputTrack, r.outputTracks[0], r.outputTracks[1], r.outputTracks[2]}),
                c.stages[size_t(k)])
          << name << " stage " << k;
      EXPECT_EQ(r.stageValue, -1);
      EXPECT_EQ(HasStageHandler(stream, k), std::find(c.present.begin(), c.present.end(), k) != c.present.end());
    }
    StreamHandle& s = StreamAt(stream);
    EXPECT_EQ(s.effectiveOptions[5], c.option5) << name;
    EXPECT_EQ(s.userOptions[5], c.option5) << name;
    EXPECT_EQ(s.effectiveOptions[6], c.option6) << name;
    EXPECT_EQ(s.userOptions[6], c.option6) << name;
    EXPECT_TRUE(handler_calls_.empty()) << "the routing calls no handler";
  }
}

// Stages 4, 6 and 7 take their input from another stage and not from the source, so stage 0 has
// nobody to read what it writes. Unlike a failing track set-up, this error is recorded on the
// handle itself and turns its state to -1.
TEST_F(StreamLayer, WithoutAReaderOfTheSourceTheSetupFails) {
  const uint32_t stream = BuildStream({}, 2048, StageList({0, 4, 6, 7}));
  EXPECT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), kErrorNoSourceReader);
  EXPECT_EQ(StreamAt(stream).errors.firstError, kErrorNoSourceReader);
  EXPECT_EQ(StreamAt(stream).streamState, -1);
}

TEST_F(StreamLayer, StageHandlersAreCalledWithTheHandleFirst) {
  const uint32_t stream = BuildStream({}, 2048, StageList({0, 1, 2, 6}));
  ASSERT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
  std::vector<uint32_t> args;
  const uint32_t recorder = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    args = {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32};
    ctx.r3.s64 = 42;
  });
  // Handler tables are arrays of 32-bit addresses indexed by slot, so a slot lies at four times
  // its number. The recorder takes over this one slot and the others keep their logging handlers.
  Store<uint32_t>(StageOf(stream, 2).handlerTable + 4 * kStageSlotStopRequest, recorder);
  EXPECT_EQ(CallStageHandler(stream, 2, kStageSlotStopRequest, 7, 8), 42);
  // The handle comes first and the two arguments follow; the fourth register is expected to hold
  // 0.
  EXPECT_EQ(args, (std::vector<uint32_t>{stream, 7, 8, 0}));
  EXPECT_EQ(CallStageHandler(stream, 3, kStageSlotStep, 1, 2), 0) << "an absent stage answers 0";
  // All stages in order; the first non-zero answer stops the walk.
  EXPECT_EQ(CallAllStageHandlers(stream, kStageSlotStart), 0);
  EXPECT_EQ(handler_calls_, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {1, 3}, {2, 3}, {6, 3}}));
  // The recorder answers 42 and writes no entry to the call log. Stage 0 is therefore the only one
  // logged below, and the missing entries for stages 2 and 6 show that the walk ended at stage 1.
  Store<uint32_t>(StageOf(stream, 1).handlerTable + 4 * kStageSlotReset, recorder);
  handler_calls_.clear();
  EXPECT_EQ(CallAllStageHandlers(stream, kStageSlotReset), 42);
  EXPECT_EQ(handler_calls_, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}}));
  // A frame track without a buffer asks its writer.
  SetupTracks(stream, stream);
  // The track set-up just above has reset the writers, so the link from stage 2 to track 3 must be
  // made again. Without it the track has no stage to forward to.
  LinkStageOutput0(stream, 2, 3);
  handler_calls_.clear();
  StreamAt(stream).pendingWork = 0;
  EXPECT_EQ(ForwardPeekToWriter(stream, 3, 0, 0), 0);
  EXPECT_EQ(ForwardReleaseToWriter(stream, 3, 0, 0), 0);
  EXPECT_EQ(handler_calls_, (std::vector<std::pair<int32_t, int32_t>>{{2, 11}, {2, 12}}));
  EXPECT_EQ(StreamAt(stream).pendingWork, 1);
  SetStageEndSeen(stream, 6, 1);
  SetStageCompleteSeen(stream, 6, 1);
  EXPECT_EQ(GetStageEndSeen(stream, 6), 1);
  EXPECT_EQ(GetStageCompleteSeen(stream, 6), 1);
  EXPECT_EQ(GetStageEndSeen(stream, 2), 0);
}


// --- Controls ----------------------------------------------------------------------------

TEST_F(StreamLayer, PauseHoldersPauseAtTheFirstAndResumeAfterTheLast) {
  const uint32_t stream = BuildStream({}, 2048, StageList({0, 1, 2, 3, 6, 7}));
  ASSERT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
  StreamHandle& s = StreamAt(stream);
  // Pausing and resuming both go through slot 8 of stage 7, so this counts the two together. A
  // full pause and resume adds 2.
  const auto pause_calls = [&] {
    return std::count(handler_calls_.begin(), handler_calls_.end(), std::make_pair(7, 8));
  };
  s.requestedState = 4;
  s.streamState = 4;
  // The caller's pause, then a stall: paused once; the caller resumes, the
  // stall ends: resumed once.
  EXPECT_EQ(SetStreamHandlePause(stream, 1), 0);
  EXPECT_EQ(s.pauseNesting, 1);
  EXPECT_EQ(pause_calls(), 1);
  // A second holder raises the nesting to 2 without another call to the sound stage. Calls are
  // made when the count leaves 0 and when it returns there.
  ChangePauseNesting(stream, 1);
  EXPECT_EQ(pause_calls(), 1);
  EXPECT_EQ(SetStreamHandlePause(stream, 0), 0);
  EXPECT_EQ(s.pauseNesting, 1);
  EXPECT_EQ(pause_calls(), 1);
  ChangePauseNesting(stream, 0);
  EXPECT_EQ(s.pauseNesting, 0);
  EXPECT_EQ(pause_calls(), 2);
  // A further pause while paused re-applies it (state 4 only); a resume of a
  // running handle changes nothing.
  s.pendingWork = 0;
  // The caller's resume takes away a hold only if the caller has one. On a running handle the
  // nesting stays at 0 and no work is raised.
  EXPECT_EQ(SetStreamHandlePause(stream, 0), 0);
  EXPECT_EQ(s.pendingWork, 0);
  SetStreamHandlePause(stream, 1);
  SetStreamHandlePause(stream, 1);
  EXPECT_EQ(s.pauseNesting, 1) << "the second pause is command 2";
  EXPECT_EQ(pause_calls(), 4);
  s.streamState = 3;
  // Command 2 re-applies the pause without touching the nesting. With the state at 3 it does not
  // reach the sound stage, so the count stays at 4.
  ChangePauseNesting(stream, 2);
  EXPECT_EQ(pause_calls(), 4);
  // Outside standby and play nothing reaches the sound stage.
  s.requestedState = 2;
  SetStreamHandlePause(stream, 0);
  EXPECT_EQ(s.pauseNesting, 0);
  EXPECT_EQ(pause_calls(), 4);
  // The bare nesting change has no such guard as the caller's resume: a release without a matching
  // hold takes the count to -1. Callers must keep their holds and releases in pairs.
  ChangePauseNesting(stream, 0);
  EXPECT_EQ(s.pauseNesting, -1);
  // An invalid handle: the code on the library, nothing changed.
  s.streamState = 0;
  EXPECT_EQ(SetStreamHandlePause(stream, 1), int32_t(0xFF000142));
  // The hold flag remembers the caller's own pause. A refused call must leave it at 0, or a later
  // resume would release a hold that was never taken.
  EXPECT_EQ(s.holdFlag, 0);
  EXPECT_EQ(Streams()->globalErrors.firstError, int32_t(0xFF000142));
  EXPECT_EQ(GetStreamHandleState(stream), 0);
}

TEST_F(StreamLayer, TheSoundPositionQueueHoldsThirtyTwo) {
  const uint32_t stream = BuildStream({}, 2048);
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(PushSoundPosition(stream, 1000 + i, 100 + i), 1);
  // A full queue refuses the new entry and keeps the old ones. The rate of the refused push is
  // dropped too: the pop below gives 131, from the last accepted push (100 + 31), and not 999.
  EXPECT_EQ(PushSoundPosition(stream, 5000, 999), 0) << "the 33rd";
  ASSERT_EQ(PopSoundPosition(stream, kScratch, kScratch + 4), 1);
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 1000);
  EXPECT_EQ(ReadBE<int32_t>(kScratch + 4), 131) << "the rate of the latest push";
  for (int32_t i = 1; i < 32; ++i) ASSERT_EQ(PopSoundPosition(stream, kScratch, kScratch + 4), 1);
  EXPECT_EQ(ReadBE<int32_t>(kScratch), 1031);
  WriteBE<int32_t>(kScratch + 4, 77);
  // An empty queue answers 0 and writes -1 as the position but leaves the rate word as it was, so
  // a caller must look at the result before using the rate.
  EXPECT_EQ(PopSoundPosition(stream, kScratch, kScratch + 4), 0);
  EXPECT_EQ(ReadBE<int32_t>(kScratch), -1);
  EXPECT_EQ(ReadBE<int32_t>(kScratch + 4), 77);
  // Interval samples: running totals at count modulo 32.
  AddIntervalSample(stream, 10);
  AddIntervalSample(stream, 5);
  // The count goes up before the sample is stored, so the first total lands in entry 1. Totals add
  // up, 10 and then 10 + 5 = 15, which makes the interval between two entries their difference.
  EXPECT_EQ(StreamAt(stream).clock.intervalRing[1], 10);
  EXPECT_EQ(StreamAt(stream).clock.intervalRing[2], 15);
  EXPECT_EQ(StreamAt(stream).clock.intervalCount, 2);
}

// The words before and after the range, 0 and 18, must keep their value. 17 is no multiple of 2,
// 4, 8 or 16, so a fill working in blocks would need a correct tail. A count of 0 writes nothing,
// not even one word.
TEST_F(StreamLayer, FillWordsWritesExactlyItsCount) {
  for (uint32_t i = 0; i < 20; ++i) WriteBE<uint32_t>(kScratch + 4 * i, 0);
  FillWords(kScratch + 4, 0xABCD1234, 17);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch), 0u);
  for (uint32_t i = 1; i <= 17; ++i) EXPECT_EQ(ReadBE<uint32_t>(kScratch + 4 * i), 0xABCD1234u) << i;
  EXPECT_EQ(ReadBE<uint32_t>(kScratch + 4 * 18), 0u);
  FillWords(kScratch, 5, 0);
  EXPECT_EQ(ReadBE<uint32_t>(kScratch), 0u);
}

// --- The state machine -------------------------------------------------------------------

class StreamStates : public StreamLayer {
 protected:
  // Builds a handle on which a start can go through with sound. Both input tracks need to have
  // been supplied with data, because an empty sound input makes the start switch the sound option
  // off.
  uint32_t Playable() {
    const uint32_t stream = BuildStream({4096, 8192, 4096}, 2048, StageList({0, 1, 2, 3, 6, 7}));
    // The checks here do not abort on failure: GoogleTest's ASSERT macros return without a value
    // and cannot be used in a function that returns one.
    EXPECT_EQ(SetupTracks(stream, stream), 0);
    EXPECT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
    // Both input tracks have had data.
    CommitTrackData(stream, 1, 10);
    CommitTrackData(stream, 2, 10);
    InitClockRecord(stream, rex::HostToGuest(&StreamAt(stream).clock));
    return stream;
  }
  void TearDown() override {
    ReleaseInputChunkBuffers(kStream);
    StreamLayer::TearDown();
  }
};

// One service makes at most one state change. From 1 with 4 requested the handle reaches 2 and not
// 4; from 2 it moves on once the outputs are ready, to 3 if 3 is requested or the pre-roll option
// holds it, else to 4. Stage 7's slot 6, the sound start, is called on entering 4 and not while 4
// continues.
TEST_F(StreamStates, OneStepPerPendingWork) {
  struct Case {
    int32_t state, requested;
    bool outputs_ready;
    int32_t option14;  // 1: the start waits for the pre-roll
    int32_t next;
    bool sound_started;
  };
  for (const Case c : {Case{1, 4, false, 0, 2, false}, Case{1, 1, false, 0, 1, false}, Case{1, 6, false, 0, 2, false},
                       Case{2, 4, false, 0, 2, false}, Case{2, 3, true, 0, 3, false}, Case{2, 4, true, 0, 4, true},
                       Case{2, 6, true, 1, 3, false}, Case{2, 2, true, 0, 2, false}, Case{3, 6, false, 1, 3, false},
                       Case{3, 2, false, 1, 2, false}, Case{3, 4, false, 0, 4, true}, Case{3, 5, false, 0, 3, false},
                       Case{4, 4, false, 0, 4, false}, Case{4, 6, false, 0, 6, false}}) {
    handler_calls_.clear();
    const uint32_t stream = Playable();
    StreamHandle& s = StreamAt(stream);
    s.streamState = c.state;
    s.requestedState = c.requested;
    s.effectiveOptions[14] = c.option14;
    s.effectiveOptions[45] = 100;
    // Ready, not completed (a completed sink would end the pre-roll wait).
    if (c.outputs_ready) {
      // Both sinks, stage 6 for video and stage 7 for sound, must have reported for the outputs to
      // count as ready.
      SetStageEndSeen(stream, 6, 1);
      SetStageEndSeen(stream, 7, 1);
    }
    s.pendingWork = 1;
    EXPECT_EQ(ServiceStreamHandle(stream), 0);
    EXPECT_EQ(s.streamState, c.next) << c.state << " " << c.requested;
    EXPECT_EQ(std::count(handler_calls_.begin(), handler_calls_.end(), std::make_pair(7, 6)), c.sound_started ? 1 : 0)
        << c.state << " " << c.requested;
    // Stages tick in the running states only.
    EXPECT_EQ(std::count(handler_calls_.begin(), handler_calls_.end(), std::make_pair(0, 2)), c.state >= 2 ? 1 : 0);
    // The step uses up the pending work even if the state did not change, as in the case of state
    // 1 with 1 requested. Further progress needs new work to be raised.
    EXPECT_EQ(s.pendingWork, 0);
    ReleaseInputChunkBuffers(stream);
  }
}

// A step needs pending work and a state that is not negative. Without work a requested state of 4
// is left waiting; with a failed handle the work word stays at 1, and the handle still counts as
// idle, so that waiting for idleness ends after an error.
TEST_F(StreamStates, NoPendingWorkOrAnErrorMeansNoStep) {
  const uint32_t stream = Playable();
  StreamHandle& s = StreamAt(stream);
  s.requestedState = 4;
  s.pendingWork = 0;
  StepStreamHandle(stream);
  EXPECT_EQ(s.streamState, 1);
  EXPECT_EQ(IsStreamHandleIdle(stream), 1);
  s.pendingWork = 1;
  EXPECT_EQ(IsStreamHandleIdle(stream), 0);
  s.streamState = -2;
  StepStreamHandle(stream);
  EXPECT_EQ(s.streamState, -2);
  EXPECT_EQ(s.pendingWork, 1);
  EXPECT_EQ(IsStreamHandleIdle(stream), 1);
  EXPECT_TRUE(handler_calls_.empty());
  s.streamState = 0;
  // State 0 is no handle at all, and the service reports that with its own code, in contrast to
  // the silent return for a failed one.
  EXPECT_EQ(ServiceStreamHandle(stream), int32_t(0xFF000138));
}

// A start only sets the requested state and raises work; the change itself is left to later steps.
// Option 47 makes the same call ask for standby (3) instead of play (4).
TEST_F(StreamStates, StartRequestsPlayOrStandby) {
  const uint32_t stream = Playable();
  StreamHandle& s = StreamAt(stream);
  s.pendingWork = 0;
  EXPECT_EQ(StartPlayback(stream), 0);
  EXPECT_EQ(s.requestedState, 4);
  EXPECT_EQ(s.pendingWork, 1);
  s.effectiveOptions[47] = 1;
  EXPECT_EQ(StartPlayback(stream), 0);
  EXPECT_EQ(s.requestedState, 3);
  // The source's completion goes to stage 0's output track once.
  s.pendingWork = 0;
  EXPECT_EQ(MarkSourceCompleted(stream), 0);
  EXPECT_EQ(GetTrackCompleted(stream, 0), 1);
  EXPECT_EQ(s.pendingWork, 1);
  s.pendingWork = 0;
  // The track is already completed, so marking it again raises no work and does not wake the
  // handle for nothing.
  MarkSourceCompleted(stream);
  EXPECT_EQ(s.pendingWork, 0);
}

// Tracks and stages for sound exist, but track 2 gets no data. On leaving state 2 the handle
// therefore turns sound off and moves the clock option from 2 to 1 and the end option from 0 to 2,
// since a sound clock or a sound end would never come.
TEST_F(StreamStates, AMovieWithoutSoundRunsOnTheDisplayClockAndEndsWithItsVideo) {
  const uint32_t stream = BuildStream({4096, 8192, 4096}, 2048, StageList({0, 1, 2, 3, 6, 7}));
  ASSERT_EQ(SetupTracks(stream, stream), 0);
  ASSERT_EQ(SetupStages(stream, rex::HostToGuest(StreamAt(stream).stages), stream), 0);
  CommitTrackData(stream, 1, 10);  // video only
  StreamHandle& s = StreamAt(stream);
  s.effectiveOptions[15] = 2;
  s.effectiveOptions[25] = 0;
  s.streamState = 2;
  s.requestedState = 4;
  // Both sinks report ready, the silent one included, so the missing sound data is the only thing
  // that differs from a normal start.
  SetStageEndSeen(stream, 6, 1);
  SetStageEndSeen(stream, 7, 1);
  s.pendingWork = 1;
  StepStreamHandle(stream);
  EXPECT_EQ(s.streamState, 4);
  EXPECT_EQ(s.effectiveOptions[6], 0) << "the sound input had no data";
  EXPECT_EQ(s.effectiveOptions[15], 1);
  EXPECT_EQ(s.effectiveOptions[25], 2) << "the video's end ends the movie";
  // The video output stage completes: the next step finishes the movie.
  SetStageCompleteSeen(stream, 6, 1);
  s.pendingWork = 1;
  StepStreamHandle(stream);
  EXPECT_EQ(s.streamState, 6);
  EXPECT_EQ(s.requestedState, 6);
  EXPECT_EQ(std::count(handler_calls_.begin(), handler_calls_.end(), std::make_pair(7, 7)), 1)
      << "the sound sink was stopped";
}


// --- Waiting for a handle's service -------------------------------------------------------

TEST_F(StreamLayer, TheHoldAndWaitEndsWhenTheStepEndsOrAfterTenFrames) {
  vk8test::TestClock clock;
  clock.DriveSleeps(true);
  const uint32_t handle = MovieHandleAddress(0);
  H(handle).state = 1;
  SetHandleInService(handle, 1);
  EXPECT_EQ(IsHandleOutOfService(handle), 0);
  // The step ends during the third frame: three rounds, no report.
  {
    int rounds = 0;
    vk8test::GuestThread waiter([&]() -> uint32_t {
      WaitIfHandleInService(handle);
      return 0;
    });
    for (; rounds < 3; ++rounds) {
      // The clock may move only when the waiter is asleep on it. Moving it earlier could lose a
      // wake, and the round count would no longer match the frames waited.
      clock.AwaitSleepers(1);
      EXPECT_EQ(GetServiceHold(), 1) << "the server is held while the caller waits";
      EXPECT_EQ(H(handle).serviceHold, 1);
      // The word is cleared while the waiter sleeps in its third frame. On waking it finds the
      // handle free and leaves, which is why no further sleep is pending after the join.
      if (rounds == 2) SetHandleInService(handle, 0);
      clock.AdvanceToNextWake();
    }
    waiter.Join();
    EXPECT_TRUE(clock.WaitTargets().empty()) << "no fourth frame";
  }
  EXPECT_EQ(MovieContext()->serviceHold, 0);
  EXPECT_EQ(IsHandleOutOfService(handle), 1);
  EXPECT_EQ(DebugLinesContaining("still in service"), 0);
  // A step that never ends: ten frames, one report, and the caller goes on.
  SetHandleInService(handle, 1);
  vk8test::GuestThread waiter([&]() -> uint32_t {
    WaitHandleServiceIdle(handle);
    return 0;
  });
  // No step ever clears the in-service word here, so the wait has to end by its own limit. The
  // hold must be released in this case too, or the server would stay blocked after the caller has
  // gone on.
  for (int round = 0; round < kServiceWaitFrames; ++round) clock.AdvanceToNextWake();
  waiter.Join();
  EXPECT_EQ(MovieContext()->serviceHold, 0);
  EXPECT_EQ(DebugLinesContaining("still in service after 10 frames"), 1);
  // A closed handle is reported and counts as in service.
  H(handle).state = 0;
  // The answer 0 does not prove that a step is running: a handle that is not open gives it as
  // well, whatever its in-service word holds.
  EXPECT_EQ(IsHandleOutOfService(handle), 0);
  EXPECT_EQ(DebugLinesContaining("not open"), 1);
}

// The decoding flush pulses the server's hold (left 0 whatever it was) and
// waits whole frames only while the handle's in-service word is exactly 1.
TEST_F(StreamLayer, TheDecodingFlushPulsesTheHoldAndWaitsOnlyForAStepInService) {
  vk8test::TestClock clock;
  clock.DriveSleeps(true);
  const uint32_t handle = MovieHandleAddress(2);
  H(handle).state = 1;
  // No step in service (0, and 2 which is not 1): no frame waited, and a
  // hold set before is cleared (the pulse ends with 0).
  for (const int32_t word : {0, 2}) {
    SetServiceHold(handle, 1);
    H(handle).inService = word;
    // The flush runs on this very thread, so nobody could move the clock for it while it sleeps.
    // With the clock running free a wait shows up as a changed counter, which the check after the
    // call would catch.
    clock.RunFree(true);
    const uint64_t before = clock.Counter();
    StreamFlushDecoding(handle);
    EXPECT_EQ(clock.Counter(), before) << "no frame waited for in-service word " << word;
    EXPECT_EQ(GetServiceHold(), 0) << word;
    EXPECT_EQ(H(handle).serviceHold, 0) << word;
    clock.RunFree(false);
  }
  // A step in service that ends during the second frame: the server is held
  // through each waited frame, and free after.
  SetHandleInService(handle, 1);
  {
    std::atomic<bool> done{false};
    vk8test::GuestThread flusher([&]() -> uint32_t {
      StreamFlushDecoding(handle);
      done = true;
      return 0;
    });
    for (int round = 0; round < 2; ++round) {
      // Waiting for either event keeps the test from hanging. If the flush returned too early, no
      // sleeper would ever appear, and the check below reports that instead.
      vk8test::AwaitTrue([&] { return done.load() || !clock.WaitTargets().empty(); });
      ASSERT_FALSE(done.load()) << "the flush ended with the step still in service, in frame " << round;
      EXPECT_EQ(GetServiceHold(), 1) << "frame " << round;
      EXPECT_EQ(H(handle).serviceHold, 1) << "frame " << round;
      // Cleared during the second round, before the clock moves, so the flush wakes from its
      // second frame to a free handle and waits no third time.
      if (round == 1) SetHandleInService(handle, 0);
      clock.AdvanceToNextWake();
    }
    flusher.Join();
    EXPECT_TRUE(clock.WaitTargets().empty()) << "no third frame";
  }
  EXPECT_EQ(GetServiceHold(), 0);
  EXPECT_EQ(H(handle).serviceHold, 0);
  EXPECT_EQ(DebugLinesContaining("still in service"), 0);
}

// --- Debug print -------------------------------------------------------------------------

TEST_F(StreamLayer, OutsideTextInADebugPrintIsNoFormat) {
  // The name carries brace and percent placeholders alike. Passed as an argument it must come out
  // letter for letter; joined into the format string, its braces would be taken as further
  // arguments.
  const std::string name = "movies/{0}{}%s%n.mpg";
  MovieDebugPrint("queue message: {}", name);
  EXPECT_EQ(DebugLinesContaining("queue message: movies/{0}{}%s%n.mpg"), 1);
}

}  // namespace

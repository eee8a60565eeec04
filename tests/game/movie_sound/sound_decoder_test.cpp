// The sound decoder: its table and callbacks, the ADPCM block driver's
// figures, the header readers and openers of the five header kinds (cut at
// every length, and refused), the PCM converters, and whole tracks decoded
// block by block into planes and compared with what their encoder was given.
#include "game/movie_sound/sound_decoder.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adpcm_coding.h"
#include "sound_decoder_setup.h"
#include "adpcm_stream.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_player.h"
#include "guest_test.h"

namespace {

using namespace game;
using vk8test::AdpcmCoding;
using vk8test::AdpcmStreamLayout;
using vk8test::MakeAdpcmStreamHeader;

// The input region runs up to where the planes begin: 0x40000000 plus the 0x400000 bytes claimed
// in SetUp is 0x40400000. A longer test stream would run into the planes, so the two must move
// together.
constexpr uint32_t kInput = 0x40000000;
// One plane of big-endian 16-bit samples per channel, the second 2 * kDistance = 8,320 bytes after
// the first. Both take 16,640 bytes of the 0x10000 claimed.
constexpr uint32_t kPlanes = 0x40400000;
constexpr int32_t kCapacity = 4096;
// An ADPCM frame gives 32 samples at once, so one begun just before frame 4,096 writes up to 31
// samples past it. The 64 spare frames keep those out of the next channel's plane.
constexpr int32_t kDistance = kCapacity + 64;  // room for a frame's overshoot
// Scratch memory for results that the decoder's functions write through guest addresses; 0x100
// bytes are claimed. Tests that need a key or several sets of words at once keep them at separate
// offsets here.
constexpr uint32_t kSoundDecoderPlaces = 0x40800000;

using vk8test::AiffHeader;
using vk8test::Be16;
using vk8test::Be32;
using vk8test::Le16;
using vk8test::Le32;
using vk8test::RawPcmHeader;
using vk8test::SndHeader;
using vk8test::WaveHeader;

// The fixture of all the tests here: guest memory with the media platform's data and the decoder's
// tables set up, and helpers that parse a header from kInput and run the block cycle. Decoders are
// named by guest address, as the game names them, and D gives the record behind one.
class SoundDecoderTest : public vk8test::GuestMemoryTest {
 protected:
  // The order matters: the two data blocks are claimed before WriteMediaPlatformData fills them,
  // and InitSoundDecoderTables comes last, once the routines and the data are in place.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&RegisterMediaPlatformRoutines);
    vk8test::InstallRoutines(&RegisterMovieSoundRoutines);
    for (uint32_t block : {kMediaPlatformDataBlock, kMovieSoundTablesBlock}) Claim(block, kOwnDataBlockSize);
    Claim(kInput, 0x400000);
    Claim(kPlanes, 0x10000);
    Claim(kSoundDecoderPlaces, 0x100);
    WriteMediaPlatformData();
    // The shared setup knows which image ranges the decoder reads and claims them through this
    // callback, so that they belong to this fixture's memory.
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, n); });
    InitSoundDecoderTables();
  }

  // Returns 0 when no decoder record or no ADPCM job is free. The records are few, so tests that
  // loop over cases release each decoder before the next.
  uint32_t NewDecoder() { return CreateSoundDecoder(2, kPlanes, kCapacity, kDistance); }
  // A reference into guest memory, not a copy: fields read through it show what later decoder
  // calls have changed, and writing them puts the decoder into a chosen state.
  SoundDecoder& D(uint32_t decoder) { return *GuestRef<SoundDecoder>(decoder); }
  void PutInput(const std::string& bytes) { WriteBytes(kInput, bytes.data(), bytes.size()); }
  // Writes the whole of `bytes` but tells the parser only of `length`, so a header can be offered
  // cut short. The result is the header's size, 0 when more bytes are needed, or -1 when it is
  // refused.
  int32_t Parse(uint32_t decoder, const std::string& bytes, std::size_t length) {
    PutInput(bytes);
    return ParseSoundHeader(decoder, kInput, int32_t(length));
  }

  // The stream decoder's cycle with the default callbacks: each block the
  // rest of the input, the frames produced read from the planes' start, the
  // input moved on by the block bytes; until a block gives no frames.
  std::vector<std::vector<int16_t>> DecodeTrack(uint32_t decoder, std::size_t header, std::size_t length,
                                                int32_t most_bytes = 1 << 30, std::vector<int32_t>* blocks = nullptr) {
    // Sized from the parsed header, so the header must have been parsed before the track is
    // decoded.
    std::vector<std::vector<int16_t>> out(D(decoder).channelCount == 2 ? 2 : 1);
    std::size_t at = header;
    // The bound keeps a decoder that never reports an empty block from hanging the test.
    for (int guard = 0; guard < 10000; ++guard) {
      // At the end of the input this is 0 bytes, and the block then gives no frames, which ends
      // the loop. The subtraction is unsigned, so it relies on `at` never passing `length`.
      const int32_t bytes = int32_t(std::min<std::size_t>(length - at, std::size_t(most_bytes)));
      SetSoundDecoderInput(decoder, kInput + uint32_t(at), bytes);
      RequestSoundDecoderBlock(decoder);
      // One step is enough here: the request marks a block as wanted, and a single run of the step
      // decodes it and leaves it delivered.
      RunSoundDecoderStep(decoder);
      EXPECT_EQ(GetSoundDecoderStepState(decoder), uint32_t(kStepDelivered));
      const int32_t frames = GetSoundDecoderFramesProduced(decoder);
      if (blocks) blocks->push_back(frames);
      for (std::size_t c = 0; c < out.size(); ++c) {
        const uint32_t plane = kPlanes + uint32_t(c) * 2 * kDistance;
        // Each block is read from frame 0 because the acknowledgement puts the default callbacks'
        // write position back there. The samples must be copied out before the next block
        // overwrites them.
        for (int32_t f = 0; f < frames; ++f) out[c].push_back(ReadBE<int16_t>(plane + 2 * uint32_t(f)));
      }
      // Moves on by the bytes the block used, not by those offered. With 180 bytes offered and 72
      // used, the next block begins 72 bytes further on.
      at += std::size_t(GetSoundDecoderBlockBytes(decoder));
      AcknowledgeSoundDecoderBlock(decoder);
      // Tested after the acknowledgement, so the last, empty block is acknowledged like the
      // others.
      if (frames <= 0) break;
    }
    return out;
  }
};

// Fills the table, frees one record in the middle and checks that it comes back with its defaults,
// then exhausts the ADPCM jobs instead of the records.
TEST_F(SoundDecoderTest, TheTableHands32DecodersWithTheirDefaults) {
  std::vector<uint32_t> decoders;
  for (uint32_t i = 0; i < kSoundDecoderCount; ++i) {
    decoders.push_back(NewDecoder());
    ASSERT_NE(decoders.back(), 0u);
  }
  // One more than the table holds gives 0 and no record.
  EXPECT_EQ(NewDecoder(), 0u);
  ReleaseSoundDecoder(decoders[4]);
  // A null decoder is accepted and ignored.
  ReleaseSoundDecoder(0);
  // Releasing a decoder frees its job as well. Jobs were handed out in the same order as decoders,
  // so decoder 4 has job 4.
  EXPECT_EQ(GuestRef<AdpcmDecodeJob>(kAdpcmJobTableAddress + 4 * sizeof(AdpcmDecodeJob))->inUse, 0u);
  const uint32_t again = NewDecoder();
  EXPECT_EQ(again, decoders[4]);
  const SoundDecoder& d = D(again);
  EXPECT_EQ(d.stepState, 0u);
  // The info pair's value while no info chunk has been read; a parsed header without that chunk
  // leaves the same 65408.
  EXPECT_EQ(GetSoundDecoderInfoPair(again, 0), 65408u);
  EXPECT_EQ(GetSoundDecoderInfoPair(again, 1), 65408u);
  EXPECT_EQ(d.requestCallback, rex::HostRoutineAddress<&DefaultRequestCallback>());
  // The default callbacks work on the decoder's own planes and position, so their argument is the
  // decoder itself.
  EXPECT_EQ(d.requestArgument, again);
  EXPECT_EQ(d.completionCallback, rex::HostRoutineAddress<&DefaultCompletionCallback>());
  EXPECT_EQ(d.outputCapacity, kCapacity);
  // A new job already holds the coefficients for a cutoff of 500 at 44,100 Hz, before any header
  // has been read. They are computed again here to compare with.
  ComputePredictorCoefficients(500, 44100, kSoundDecoderPlaces, kSoundDecoderPlaces + 2);
  EXPECT_EQ(int16_t(GuestRef<AdpcmDecodeJob>(d.job)->coefficient1), ReadBE<int16_t>(kSoundDecoderPlaces));
  // No free job: no decoder, and no record stays taken.
  for (auto x : decoders) ReleaseSoundDecoder(x);
  // `again` is the same record as decoders[4], so this releases it a second time, and the checks
  // below still hold.
  ReleaseSoundDecoder(again);
  std::vector<uint32_t> jobs;
  while (const uint32_t job = AllocAdpcmJob()) jobs.push_back(job);
  // Every record is free and every job taken. Creation must fail and hand back the record it had
  // picked, or slot 0 would stay in use with nobody to release it.
  EXPECT_EQ(NewDecoder(), 0u);
  EXPECT_EQ(SoundDecoderSlot(0)->inUse, 0);
  // A null decoder's channel count is reported and -1.
  EXPECT_EQ(GetSoundDecoderChannelCount(0), -1);
  EXPECT_EQ(GetSoundDecoderLoopStartByte(0), 0);
}

// Drives the step state by hand, without decoding anything, to check the units of the input, which
// calls act in which step, and the default callbacks' bookkeeping.
TEST_F(SoundDecoderTest, TheBlockCycleMovesThroughItsStepStates) {
  const uint32_t decoder = NewDecoder();
  SoundDecoder& d = D(decoder);
  // Input units: ADPCM channel frames of 18 bytes; plain sample frames.
  d.codecKind = kCodecAdpcm;
  // Only whole frames count: 100 bytes hold 5 channel frames of 18 bytes, and the 10 bytes left
  // over are not counted.
  d.bytesPerFrame = 18;
  SetSoundDecoderInput(decoder, kInput, 100);
  EXPECT_EQ(d.inputFrames, 5);
  d.codecKind = kCodecWave;
  d.bitsPerSample = 16;
  // For plain samples the unit is a frame over all channels: 100 / (2 bytes * 2 channels) = 25.
  d.channelCount = 2;
  SetSoundDecoderInput(decoder, kInput, 100);
  EXPECT_EQ(d.inputFrames, 25);
  // In step 2 neither a request nor an acknowledgement changes the state, so calls that come at
  // the wrong moment cannot disturb a block under way.
  d.stepState = 2;
  RequestSoundDecoderBlock(decoder);
  AcknowledgeSoundDecoderBlock(decoder);
  EXPECT_EQ(d.stepState, 2u);
  // The default callbacks: two blocks of 32 and 16 frames, each
  // acknowledged: 48 delivered, the own write position back at 0.
  d.totalFrames = 1000;
  for (int32_t frames : {32, 16}) {
    // No block has run, so the delivered state is set by hand; the acknowledgement below acts on
    // it.
    d.stepState = kStepDelivered;
    DefaultCompletionCallback(decoder, 0, frames);
    // The second block expects 16 here, not 48: the acknowledgement of the first has added its 32
    // frames to deliveredFrames and put the position back to 0.
    EXPECT_EQ(d.ownWritePosition, frames);
    AcknowledgeSoundDecoderBlock(decoder);
  }
  EXPECT_EQ(d.deliveredFrames, 48);
  EXPECT_EQ(d.ownWritePosition, 0);
  // The default request returns the planes' address and writes three answers: the write position
  // 0, the free room of 4,096 frames, and the 1000 - 48 = 952 frames of the track still to come.
  EXPECT_EQ(DefaultRequestCallback(decoder, kSoundDecoderPlaces, kSoundDecoderPlaces + 4, kSoundDecoderPlaces + 8), kPlanes);
  EXPECT_EQ(ReadBE<int32_t>(kSoundDecoderPlaces), 0);
  EXPECT_EQ(ReadBE<int32_t>(kSoundDecoderPlaces + 4), kCapacity);
  EXPECT_EQ(ReadBE<int32_t>(kSoundDecoderPlaces + 8), 1000 - 48);
  // Reset: step 0 from any state, the job's histories cleared.
  GuestRef<AdpcmDecodeJob>(d.job)->history1.newest = 9;
  // Step 2 ignored a request and an acknowledgement above, but a reset takes the decoder out of
  // it.
  d.stepState = 2;
  ResetSoundDecoder(decoder);
  EXPECT_EQ(d.stepState, 0u);
  EXPECT_EQ(GuestRef<AdpcmDecodeJob>(d.job)->history1.newest, 0);
}

// What decoding changes as it goes, the histories of both channels and the scramble words, is
// saved and restored together. A restore that missed one of them would go on decoding with wrong
// samples.
TEST_F(SoundDecoderTest, SavedProgressComesBackWhole) {
  const uint32_t decoder = NewDecoder();
  const uint32_t job = D(decoder).job;
  AdpcmDecodeJob& j = *GuestRef<AdpcmDecodeJob>(job);
  j.history1.newest = 11;
  j.history1.older = 12;
  j.history2.newest = 21;
  j.history2.older = 22;
  SetAdpcmJobScramble(job, 0x123, 0x45, 0x67);
  SaveSoundDecoderProgress(decoder);
  // One value of each history and all three scramble words are overwritten after the save; the
  // other two values must come through untouched.
  j.history1.newest = 0;
  j.history2.older = 0;
  SetAdpcmJobScramble(job, 1, 2, 3);
  RestoreSoundDecoderProgress(decoder);
  EXPECT_EQ(j.history1.newest, 11);
  EXPECT_EQ(j.history1.older, 12);
  EXPECT_EQ(j.history2.newest, 21);
  EXPECT_EQ(j.history2.older, 22);
  EXPECT_EQ(j.scrambleState, 0x123);
  EXPECT_EQ(j.scrambleMultiplier, 0x45);
  EXPECT_EQ(j.scrambleAddend, 0x67);
}

// A decoder opened on a mono or stereo ADPCM stream of `frames` silent-free
// frames, with a request callback the test answers.
class BlockDriverTest : public SoundDecoderTest {
 protected:
  // `frames` counts frames per channel, so a stereo stream gets twice as many channel frames. The
  // track's length of 100,000 is far beyond the input, so that only the answers of the test's
  // callback, the planes' end or the input can end a block.
  uint32_t Open(int channels, int frames) {
    decoder_ = NewDecoder();
    AdpcmStreamLayout layout;
    layout.channels = uint8_t(channels);
    layout.totalFrames = 100000;
    std::string stream = MakeAdpcmStreamHeader(layout);
    header_ = stream.size();
    // One channel frame of 18 bytes: a two-byte word of 5, then 16 bytes holding 32 four-bit codes
    // of 1. The codes are not zero, so that decoded samples can be told from untouched memory.
    for (int f = 0; f < frames * channels; ++f) stream += std::string(1, '\0') + std::string(1, '\x05') + std::string(16, '\x11');
    PutInput(stream);
    EXPECT_EQ(ParseSoundHeader(decoder_, kInput, int32_t(stream.size())), int32_t(header_));
    // Answers with the fixture's current values when a block asks, so a test can set p_, q_ and r_
    // after Open and before Block. The count shows whether the driver asked at all.
    SetSoundDecoderRequestCallback(decoder_, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      WriteBE<int32_t>(ctx.r4.u32, p_);
      WriteBE<int32_t>(ctx.r5.u32, q_);
      WriteBE<int32_t>(ctx.r6.u32, r_);
      ++requests_;
    }), 0);
    // Records the block's bytes and frames. It takes the default's place, so the decoder's own
    // write position is not advanced and a block starts where p_ says.
    D(decoder_).completionCallback = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      completed_.push_back({int32_t(ctx.r4.u32), int32_t(ctx.r5.u32)});
    });
    SetSoundDecoderInput(decoder_, kInput + uint32_t(header_), frames * channels * 18);
    return decoder_;
  }
  // The block is left delivered and unacknowledged, so the tests can look at its figures; they
  // open a new decoder for the next block.
  void Block() {
    RequestSoundDecoderBlock(decoder_);
    RunSoundDecoderStep(decoder_);
  }

  uint32_t decoder_ = 0;
  std::size_t header_ = 0;
  // The answers to a request, in order: the write position, the free room in frames, and the
  // frames left in the track. The fixture is new for each test, but within one test the values
  // stay until they are set again.
  int32_t p_ = 0, q_ = 1000, r_ = 100;
  int requests_ = 0;
  std::vector<std::pair<int32_t, int32_t>> completed_;
};

// The smallest of three limits ends a block. Room and input allow only whole ADPCM frames, while
// the track's end may cut one: for 100 samples four frames are decoded, 128 samples and 72 bytes,
// but only 100 are reported.
TEST_F(BlockDriverTest, ABlockStopsAtTheTracksEndTheRoomAndTheInput) {
  struct Case {
    int32_t r, q;
    int input_frames;
    int32_t produced, block_bytes;
  } cases[] = {
      {100, 1000, 10, 100, 72},  // 4 frames, the last one's 28 surplus samples not counted
      {1000, 40, 10, 32, 18},    // room for one frame
      {1000, 1000, 3, 96, 54},   // the input's three frames
      {0, 1000, 10, 0, 0},       // the track has ended
      {-5, 1000, 10, 0, 0},      // a callback's negative rest is none
  };
  // A room of 40 holds one frame of 32 samples, since a second would need 64. An input of 3 frames
  // gives 96 samples and 54 bytes.
  for (const Case& c : cases) {
    Open(1, c.input_frames);
    r_ = c.r;
    q_ = c.q;
    Block();
    EXPECT_EQ(GetSoundDecoderStepState(decoder_), uint32_t(kStepDelivered));
    EXPECT_EQ(GetSoundDecoderFramesProduced(decoder_), c.produced) << c.r << " " << c.q;
    EXPECT_EQ(GetSoundDecoderBlockBytes(decoder_), c.block_bytes);
    ASSERT_FALSE(completed_.empty());
    // The completion callback gets the same two figures as the getters, and it is called for an
    // empty block too. The list grows over the cases, so the last entry is the one to compare.
    EXPECT_EQ(completed_.back(), std::make_pair(c.block_bytes, c.produced));
    ReleaseSoundDecoder(decoder_);
  }
}

// The planes are rings of 4,096 frames. A frame that crosses the end is written straight on into
// the spare room, and the part past the end is then copied to the start, where a reader that wraps
// round finds it.
TEST_F(BlockDriverTest, SamplesPastThePlanesEndGoToTheirStart) {
  Open(2, 4);
  // 4,090 + 32 = 4,122, so 26 samples pass the end and belong at frames 0 to 25.
  p_ = 4090;
  q_ = 1000;
  r_ = 1000;
  // A marker on the first frame after the copied part, in each channel, shows a copy that is too
  // long.
  for (int c = 0; c < 2; ++c) WriteBE<int16_t>(kPlanes + uint32_t(c) * 2 * kDistance + 2 * 26, 777);
  Block();
  // The room of 1,000 would allow more, but the block stops at the planes' end: one frame per
  // channel, 2 * 18 = 36 bytes.
  EXPECT_EQ(GetSoundDecoderFramesProduced(decoder_), 32);  // one frame reaches the end
  EXPECT_EQ(GetSoundDecoderBlockBytes(decoder_), 36);
  for (int c = 0; c < 2; ++c) {
    const uint32_t plane = kPlanes + uint32_t(c) * 2 * kDistance;
    for (int i = 0; i < 26; ++i) {
      EXPECT_EQ(ReadBE<int16_t>(plane + 2 * uint32_t(i)), ReadBE<int16_t>(plane + 2 * uint32_t(4096 + i))) << i;
    }
    // Rules out that the comparison above passed only because both places held zeros.
    EXPECT_NE(ReadBE<int16_t>(plane + 2 * 4096), 0);
    EXPECT_EQ(ReadBE<int16_t>(plane + 2 * 26), 777);  // frame 26 is not the overshoot's
  }
  // A write position outside the planes writes nothing.
  Open(1, 4);
  // Position 4,196 lies outside the 4,096 frames, so the block gives no frames and the marker at
  // frame 0 stays.
  p_ = kCapacity + 100;
  WriteBE<int16_t>(kPlanes, 555);
  Block();
  EXPECT_EQ(GetSoundDecoderFramesProduced(decoder_), 0);
  EXPECT_EQ(ReadBE<int16_t>(kPlanes), 555);
}

// A word of 0x8000 where a channel frame would begin marks the end of the data. The marker counts
// for the pair: when the second channel's frame is missing, the first channel's is dropped too, so
// both channels keep the same length.
TEST_F(BlockDriverTest, AnEndMarkerEndsTheBlockAndABusyJobWaits) {
  Open(2, 3);
  r_ = 1000;
  // The marker on the second pair's second frame: one pair decoded, 2 of
  // 6 channel frames, 2 x 32 / 2 = 32 frames.
  WriteBE<uint16_t>(kInput + uint32_t(header_) + 3 * 18, 0x8000);
  Block();
  EXPECT_EQ(GetSoundDecoderFramesProduced(decoder_), 32);
  EXPECT_EQ(GetSoundDecoderBlockBytes(decoder_), 36);
  // On the third pair's first frame: 4 of 6 give 64.
  Open(2, 3);
  r_ = 1000;
  // Channel frame 4 is the first of the third pair, so the four before it are whole: 4 * 32 / 2 =
  // 64 frames.
  WriteBE<uint16_t>(kInput + uint32_t(header_) + 4 * 18, 0x8000);
  Block();
  EXPECT_EQ(GetSoundDecoderFramesProduced(decoder_), 64);
  // Step 1 with the job busy: nothing, not even the request.
  Open(1, 3);
  AdpcmDecodeJob& j = *GuestRef<AdpcmDecodeJob>(D(decoder_).job);
  j.state = kJobStarted;
  // The count goes on from the earlier block requests in this test, so only the difference
  // matters.
  const int before = requests_;
  RequestSoundDecoderBlock(decoder_);
  j.state = kJobRunning;
  // The states are set by hand to a block wanted while the job still runs. The driver is then
  // called directly and must return without asking for a place to write.
  D(decoder_).stepState = kStepWanted;
  RunAdpcmBlockDriver(decoder_);
  EXPECT_EQ(requests_, before);
}

// Tracks of each header kind decoded whole.
TEST_F(SoundDecoderTest, AdpcmTracksDecodeBlockByBlockToTheTracksEnd) {
  struct Case {
    int channels;
    uint8_t version, mode;
    // The limit splits the input into blocks, so histories and scramble state must carry over from
    // block to block. 5 * 36 bytes are five stereo pairs, 160 frames a block.
    int32_t most_bytes;  // input a block
  } cases[] = {{1, 3, 0, 1 << 30}, {2, 3, 0, 5 * 36}, {1, 4, 8, 7 * 18}, {2, 4, 16, 3 * 36}, {2, 4, 16, 1 << 30}};
  // 5,000 / 32 is 156.25, so the encoder makes 157 frames per channel, 5,024 samples, and the last
  // 24 are surplus.
  constexpr int kFrames = 5000;  // not a whole number of ADPCM frames
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, version " << int(c.version) << " mode "
                                    << int(c.mode) << " blocks of " << c.most_bytes);
    const uint32_t decoder = NewDecoder();
    AdpcmStreamLayout layout;
    layout.channels = uint8_t(c.channels);
    layout.totalFrames = kFrames;
    layout.version = c.version;
    layout.scrambleMode = c.mode;
    layout.sampleRate = 48000;
    layout.cutoff = 700;
    layout.histories[0][0] = 100;
    layout.histories[1][1] = -50;
    const std::string header = MakeAdpcmStreamHeader(layout);
    AdpcmCoding coding;
    ComputePredictorCoefficients(700, 48000, kSoundDecoderPlaces, kSoundDecoderPlaces + 2);
    coding.coefficient1 = ReadBE<int16_t>(kSoundDecoderPlaces);
    coding.coefficient2 = ReadBE<int16_t>(kSoundDecoderPlaces + 2);
    // Only a version 4 header passes on starting histories. For version 3 the coding keeps none,
    // so the decoder must ignore those put in the layout.
    if (c.version == 4) {
      coding.history[0][0] = 100;
      coding.history[1][1] = -50;
    }
    // From mode 16 on the words are derived from a key. Mode 8 takes the module's defaults, which
    // are zero here, so the coding stays unscrambled.
    if (c.mode >= 16) {
      // The key of the track's length.
      const std::string key = "00005000";
      // The key is the track's length as eight decimal digits. It lies 16 bytes in, clear of the
      // three words written to the front of the same scratch memory.
      WriteBytes(kSoundDecoderPlaces + 16, key.data(), key.size());
      DeriveScrambleWords(kSoundDecoderPlaces + 16, 8, kSoundDecoderPlaces, kSoundDecoderPlaces + 2, kSoundDecoderPlaces + 4);
      coding.scrambleState = ReadBE<uint16_t>(kSoundDecoderPlaces);
      coding.scrambleMultiplier = ReadBE<uint16_t>(kSoundDecoderPlaces + 2);
      coding.scrambleAddend = ReadBE<uint16_t>(kSoundDecoderPlaces + 4);
      // A multiplier of 0 would mean that the case tests no scrambling at all.
      EXPECT_NE(coding.scrambleMultiplier, 0);
    }
    std::vector<std::vector<int16_t>> input = {vk8test::SweepSignal(kFrames, 48000, 15000)};
    if (c.channels == 2) input.push_back(vk8test::NoiseSignal(kFrames, 5, 9000));
    // The encoder and the reference decoder each get their own copy, so both begin from the same
    // histories and scramble state.
    AdpcmCoding encoder = coding;
    const std::string frames = vk8test::EncodeAdpcm(input, encoder);
    AdpcmCoding reference = coding;
    // ADPCM loses detail, so the decoder is compared with a reference decoding of the same bytes,
    // not with the signal that was encoded.
    auto expected = vk8test::DecodeAdpcmReference(frames, c.channels, int32_t(frames.size() / 18), reference);
    for (auto& channel : expected) channel.resize(kFrames);  // the last frame's surplus is not the track's
    // The end chunk follows the last frame, so the input goes on after the track's samples; the
    // decoder must not turn it into more of them.
    const std::string stream = header + frames + vk8test::MakeAdpcmEndChunk();
    ASSERT_EQ(Parse(decoder, stream, stream.size()), int32_t(header.size()));
    EXPECT_EQ(GetSoundDecoderCodecKind(decoder), kCodecAdpcm);
    EXPECT_EQ(GetSoundDecoderChannelCount(decoder), c.channels);
    EXPECT_EQ(GetSoundDecoderSampleRate(decoder), 48000u);
    const auto decoded = DecodeTrack(decoder, header.size(), stream.size(), c.most_bytes);
    ASSERT_EQ(decoded.size(), expected.size());
    for (std::size_t ch = 0; ch < expected.size(); ++ch) EXPECT_EQ(decoded[ch], expected[ch]) << "channel " << ch;
    ReleaseSoundDecoder(decoder);
  }
}

// The switch is a word in the module's globals, set before the decoder is created. The stereo
// track still gives two channels, both holding the mix.
TEST_F(SoundDecoderTest, TheDownmixSwitchMixesAStereoTrack) {
  WriteBE<int32_t>(kSoundDecoderGlobalsAddress, 1);
  const uint32_t decoder = NewDecoder();
  AdpcmStreamLayout layout;
  layout.channels = 2;
  // 640 is exactly 20 ADPCM frames of 32, so there is no surplus to cut from the expected samples.
  layout.totalFrames = 640;
  const std::string header = MakeAdpcmStreamHeader(layout);
  AdpcmCoding coding;
  ComputePredictorCoefficients(500, 44100, kSoundDecoderPlaces, kSoundDecoderPlaces + 2);
  coding.coefficient1 = ReadBE<int16_t>(kSoundDecoderPlaces);
  coding.coefficient2 = ReadBE<int16_t>(kSoundDecoderPlaces + 2);
  AdpcmCoding encoder = coding;
  const std::string frames = vk8test::EncodeAdpcm(
      {vk8test::ToneSignal(640, 300, 44100, 20000), vk8test::ToneSignal(640, 1100, 44100, 20000)}, encoder);
  // The last argument makes the reference decoding mix the two channels as well. `coding` is not
  // needed afterwards, so it is passed without a copy.
  const auto expected = vk8test::DecodeAdpcmReference(frames, 2, int32_t(frames.size() / 18), coding, true);
  const std::string stream = header + frames;
  ASSERT_EQ(Parse(decoder, stream, stream.size()), int32_t(header.size()));
  const auto decoded = DecodeTrack(decoder, header.size(), stream.size());
  EXPECT_EQ(decoded, expected);
  EXPECT_EQ(decoded[0], decoded[1]);
}

// A plain track and what it must decode to: `data` holds the bytes as they lie after the header,
// and `samples` is indexed by channel, then frame.
struct PlainTrack {
  const char* name;
  std::string header;
  std::string data;
  int channels;
  SoundCodecKind kind;
  std::vector<std::vector<int16_t>> samples;
};

// Four frames of each plain kind: the header, the data bytes, the samples
// they stand for.
std::vector<PlainTrack> PlainTracks() {
  // The byte strings are built with explicit lengths, because they hold zero bytes that would
  // otherwise end them early.
  std::vector<PlainTrack> tracks;
  // 16-bit WAVE samples are stored low byte first and the channels take turns: 34 12 is the left
  // 0x1234, then 00 80 the right -32768.
  tracks.push_back({"16-bit WAVE stereo", WaveHeader(2, 22050, 16, 4, 16),
                    std::string("\x34\x12\x00\x80\xFF\x7F\x01\x00\x00\x00\xFF\xFF\x10\x00\x20\x00", 16), 2, kCodecWave,
                    {{0x1234, 32767, 0, 16}, {-32768, 1, -1, 32}}});
  // 8-bit WAVE bytes are unsigned around 0x80 and scaled to 16 bits as (byte - 128) * 256: 0x00
  // gives -32768, 0xFF gives 127 * 256 = 32512.
  tracks.push_back({"8-bit WAVE mono", WaveHeader(1, 8000, 8, 1, 4), std::string("\x00\x80\xFF\x81", 4), 1, kCodecWave,
                    {{-32768, 0, 32512, 256}}});
  // Here the channels alternate by byte and two bytes of one channel make a sample, low byte
  // first. Of 01 02 03 04 the left channel gets 0x0301 and the right 0x0402.
  tracks.push_back({"4-bit WAVE stereo", WaveHeader(2, 11025, 4, 2, 16),
                    std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16), 2, kCodecWave,
                    {{0x0301, 0x0705, 0x0B09, 0x0F0D}, {0x0402, 0x0806, 0x0C0A, 0x100E}}});
  // Raw PCM is stored high byte first: 12 34 is 0x1234.
  tracks.push_back({"raw PCM mono", RawPcmHeader(1, 32000, 8), std::string("\x12\x34\x80\x00\x7F\xFF\x00\x01", 8), 1,
                    kCodecRawPcm, {{0x1234, -32768, 32767, 1}}});
  // AIFF's 8-bit samples are signed, unlike WAVE's: 0x80 gives -32768 and 0xFF gives -1 * 256 =
  // -256.
  tracks.push_back({"AIFF 8-bit stereo", AiffHeader(2, 4, 8, 0x400E, 0xAC44), std::string("\x7F\x80\x00\x01\xFF\x10\x20\x30", 8),
                    2, kCodecAiff, {{32512, 0, -256, 8192}, {-32768, 256, 4096, 12288}}});
  tracks.push_back({"AIFF 16-bit mono", AiffHeader(1, 4, 16, 0x400D, 0xAC44), std::string("\x12\x34\xFF\xFE\x80\x00\x00\x05", 8),
                    1, kCodecAiff, {{0x1234, -2, -32768, 5}}});
  // Mu-law has two codes for zero, 0xFF and 0x7F; 0x00 and 0x80 are its negative and positive
  // extremes.
  tracks.push_back({"mu-law .snd mono", SndHeader(1, 1, 8000, 4), std::string("\xFF\x7F\x00\x80", 4), 1, kCodecSnd,
                    {{0, 0, -32124, 32124}}});
  // Signed bytes as in AIFF: 0x7F gives 32512 and 0x01 gives 256.
  tracks.push_back({"8-bit .snd mono", SndHeader(2, 1, 8000, 4), std::string("\x7F\x80\x00\x01", 4), 1, kCodecSnd,
                    {{32512, -32768, 0, 256}}});
  // The same bytes and samples as the 16-bit WAVE track: this decoder takes 16-bit .snd samples
  // low byte first too.
  tracks.push_back({"16-bit .snd stereo", SndHeader(3, 2, 8000, 16),
                    std::string("\x34\x12\x00\x80\xFF\x7F\x01\x00\x00\x00\xFF\xFF\x10\x00\x20\x00", 16), 2, kCodecSnd,
                    {{0x1234, 32767, 0, 16}, {-32768, 1, -1, 32}}});
  return tracks;
}

TEST_F(SoundDecoderTest, PlainTracksConvertToTheirSamples) {
  for (const PlainTrack& t : PlainTracks()) {
    SCOPED_TRACE(t.name);
    const uint32_t decoder = NewDecoder();
    std::string header = t.header;
    // The AIFF reader takes 4,096 header bytes: the samples and silence
    // after them stand in for the rest of the file.
    const std::string stream = header + t.data + std::string(4096, '\0');
    // The parser is told of the padding as well, yet the result is the size of the header alone,
    // where the samples begin.
    ASSERT_EQ(Parse(decoder, stream, stream.size()), int32_t(header.size()));
    EXPECT_EQ(GetSoundDecoderCodecKind(decoder), t.kind);
    EXPECT_EQ(GetSoundDecoderChannelCount(decoder), t.channels);
    std::vector<int32_t> blocks;
    // The length stops at the end of the data, so the padding that the AIFF reader needs is never
    // offered as samples.
    const auto decoded = DecodeTrack(decoder, header.size(), header.size() + t.data.size(), 1 << 30, &blocks);
    EXPECT_EQ(decoded.size(), t.samples.size());
    for (std::size_t c = 0; c < decoded.size(); ++c) {
      EXPECT_EQ(std::vector<int32_t>(decoded[c].begin(), decoded[c].end()),
                std::vector<int32_t>(t.samples[c].begin(), t.samples[c].end()))
          << "channel " << c;
    }
    ReleaseSoundDecoder(decoder);
  }
}

// Checks the fields that the block cycle later relies on: the frame's size sets how input bytes
// are counted, and the total decides where the track ends.
TEST_F(SoundDecoderTest, ThePlainHeadersLayouts) {
  struct Case {
    std::string header;
    SoundCodecKind kind;
    int16_t format;
    int bits, bytes_per_frame, samples_per_block;
    // For the .snd and WAVE rows this comes from the data's size, as 1,000 bytes / 4 per frame =
    // 250. AIFF names its frame count itself, so 300 stays 300 whatever follows the header.
    int32_t total;
    // AIFF stores its rate as an extended float. With mantissa 0xAC44, exponent 0x400E gives
    // 44,100 and 0x400D, one lower, half of that.
    uint32_t rate;
  } cases[] = {
      {SndHeader(3, 2, 8000, 1000), kCodecSnd, 0, 16, 4, 1, 250, 8000},
      {SndHeader(1, 2, 8000, 1000), kCodecSnd, 2, 8, 2, 1, 500, 8000},
      {SndHeader(2, 1, 11025, 1000), kCodecSnd, 1, 8, 1, 1, 1000, 11025},
      {WaveHeader(1, 22050, 4, 1, 1000), kCodecWave, 2, 16, 2, 4, 500, 22050},
      {WaveHeader(2, 22050, 16, 4, 1000), kCodecWave, 0, 16, 4, 1, 250, 22050},
      {RawPcmHeader(1, 32000, 1000, 1), kCodecRawPcm, 1, 16, 2, 1, 500, 32000},
      {RawPcmHeader(2, 32000, 1000, 3), kCodecRawPcm, 2, 16, 2, 1, 500, 32000},
      {AiffHeader(1, 300, 16, 0x400D, 0xAC44) + std::string(4096, '\0'), kCodecAiff, 0, 16, 2, 1, 300, 22050},
      {AiffHeader(2, 300, 8, 0x400E, 0xAC44) + std::string(4096, '\0'), kCodecAiff, 1, 8, 2, 1, 300, 44100},
  };
  for (const Case& c : cases) {
    const uint32_t decoder = NewDecoder();
    // Compared with 0, not with the string's length, because the AIFF rows carry padding after
    // their header.
    ASSERT_GT(Parse(decoder, c.header, c.header.size()), 0) << c.header.substr(0, 4);
    const SoundDecoder& d = D(decoder);
    EXPECT_EQ(d.codecKind, c.kind);
    EXPECT_EQ(d.sampleFormat, c.format) << c.header.substr(0, 4);
    EXPECT_EQ(d.bitsPerSample, c.bits);
    EXPECT_EQ(d.bytesPerFrame, c.bytes_per_frame) << c.header.substr(0, 4);
    EXPECT_EQ(d.samplesPerBlock, c.samples_per_block);
    EXPECT_EQ(d.totalFrames, c.total) << c.header.substr(0, 4);
    EXPECT_EQ(d.sampleRate, c.rate);
    EXPECT_EQ(d.encoding, kPlainEncoding);
    EXPECT_EQ(d.headerRead, 1);
    ReleaseSoundDecoder(decoder);
  }
}

// A caller moves its input on by the block bytes, so they must match the frames really converted,
// not the bytes offered.
TEST_F(SoundDecoderTest, TheConvertersBlockBytesAreTheBytesRead) {
  struct Case {
    std::string header;
    int32_t frames, block_bytes;
  } cases[] = {
      {WaveHeader(1, 8000, 8, 1, 1000), 10, 10},       {WaveHeader(2, 8000, 8, 2, 1000), 10, 20},
      {WaveHeader(2, 8000, 16, 4, 1000), 10, 40},      {SndHeader(1, 2, 8000, 1000), 10, 20},
      {AiffHeader(1, 100, 8, 0x400E, 0xAC44), 10, 10}, {RawPcmHeader(2, 8000, 1000), 10, 40},
  };
  for (const Case& c : cases) {
    const uint32_t decoder = NewDecoder();
    const std::string stream = c.header + std::string(5000, '\x11');
    ASSERT_EQ(Parse(decoder, stream, stream.size()), int32_t(c.header.size()));
    // Free space 100, the planes' end 50 frames away, 500 input frames: 50.
    SoundDecoder& d = D(decoder);
    d.ownWritePosition = kCapacity - 50;
    // Turns 500 frames into bytes for the sample width and channels just parsed; 16-bit stereo
    // takes 2,000 of the 5,000 data bytes.
    SetSoundDecoderInput(decoder, kInput + uint32_t(c.header.size()), 500 * (d.bitsPerSample / 8) * d.channelCount);
    RequestSoundDecoderBlock(decoder);
    RunSoundDecoderStep(decoder);
    EXPECT_EQ(GetSoundDecoderFramesProduced(decoder), 50);
    // The acknowledgement puts the write position back to 0, so the planes' end no longer limits
    // the second block and the input does.
    AcknowledgeSoundDecoderBlock(decoder);
    // Then c.frames frames from a run of that many.
    SetSoundDecoderInput(decoder, kInput + uint32_t(c.header.size()), c.frames * (d.bitsPerSample / 8) * d.channelCount);
    RequestSoundDecoderBlock(decoder);
    RunSoundDecoderStep(decoder);
    EXPECT_EQ(GetSoundDecoderFramesProduced(decoder), c.frames);
    EXPECT_EQ(GetSoundDecoderBlockBytes(decoder), c.block_bytes) << int(d.codecKind) << " " << int(d.channelCount);
    ReleaseSoundDecoder(decoder);
  }
}

// Every header kind: 0 while it is cut short, its size when whole; refused
// headers -1.
TEST_F(SoundDecoderTest, HeadersWaitUntilWholeAndBadOnesAreRefused) {
  // A header with all its optional parts, the histories, the loop fields and the info chunk, so
  // that the cuts fall inside each of them.
  AdpcmStreamLayout loop;
  loop.version = 4;
  loop.totalFrames = 1000;
  loop.loopFlag = 1;
  loop.loopStart = 100;
  loop.loopEnd = 900;
  loop.info = true;
  const std::string whole[] = {
      MakeAdpcmStreamHeader(AdpcmStreamLayout{}), MakeAdpcmStreamHeader(loop), WaveHeader(2, 44100, 16, 4, 400),
      WaveHeader(1, 44100, 8, 1, 400, 1, 12 + 4 * 3), RawPcmHeader(2, 44100, 400), SndHeader(3, 2, 44100, 400, 32),
  };
  for (const std::string& h : whole) {
    const uint32_t decoder = NewDecoder();
    // One decoder takes all the cuts in turn, as while a stream fills up: an attempt that came too
    // early must not keep the whole header from opening afterwards.
    for (std::size_t cut = 0; cut < h.size(); ++cut) {
      ASSERT_EQ(Parse(decoder, h, cut), 0) << h.substr(0, 4) << " cut at " << cut;
    }
    EXPECT_EQ(Parse(decoder, h, h.size()), int32_t(h.size())) << h.substr(0, 4);
    ReleaseSoundDecoder(decoder);
  }
  // AIFF waits for 4,096 bytes.
  const std::string aiff = AiffHeader(1, 4096, 16, 0x400E, 0xAC44) + std::string(8192, '\0');
  const uint32_t decoder = NewDecoder();
  EXPECT_EQ(Parse(decoder, aiff, 4095), 0);
  // 54 is 12 bytes of FORM, 26 of COMM and 16 of SSND before the first sample. The 4,096 bytes are
  // a condition for reading, not the header's size.
  EXPECT_EQ(Parse(decoder, aiff, 4096), 54);
  EXPECT_EQ(GetSoundDecoderSampleRate(decoder), 44100u);

  // Builds a default header with one change applied, so that each refusal comes from that change
  // alone.
  auto adpcm = [](auto change) {
    AdpcmStreamLayout layout;
    change(layout);
    return MakeAdpcmStreamHeader(layout);
  };
  std::string short_length = MakeAdpcmStreamHeader(AdpcmStreamLayout{});
  short_length[3] = 14;  // L 14: no version field
  // Version 4 in a header of 24 bytes (L 20): no histories.
  std::string v4_short = adpcm([](AdpcmStreamLayout& s) { s.version = 4; });
  v4_short[3] = 20;
  // Cut to 4 + 20 bytes so that the string agrees with its length field. It is then a complete
  // header that lacks the histories, not a cut one that would give 0.
  v4_short.resize(24);
  std::string long_length = MakeAdpcmStreamHeader(AdpcmStreamLayout{});
  // Sets the top bit of the 16-bit length. The header must be refused at once, not waited for as
  // if more bytes could complete it.
  long_length[2] = char(0x80);
  const std::string refused[] = {
      adpcm([](AdpcmStreamLayout& s) { s.frameBytes = 17; }),
      adpcm([](AdpcmStreamLayout& s) { s.bits = 3; }),
      adpcm([](AdpcmStreamLayout& s) { s.channels = 3; }),
      adpcm([](AdpcmStreamLayout& s) { s.channels = 0; }),
      adpcm([](AdpcmStreamLayout& s) { s.sampleRate = 0; }),
      adpcm([](AdpcmStreamLayout& s) { s.encoding = 5; }),
      v4_short,
      short_length,
      long_length,
      WaveHeader(2, 44100, 16, 4, 400, 2),            // format code 2
      WaveHeader(3, 44100, 16, 6, 400),               // 3 channels
      WaveHeader(2, 0, 16, 4, 400),                   // rate 0
      WaveHeader(2, 44100, 12, 4, 400),               // 12 bits
      WaveHeader(2, 44100, 16, 2, 400),               // alignment 2 for 2 x 16 bits
      WaveHeader(1, 44100, 8, 2, 400),                // alignment 2 for 8-bit mono
      WaveHeader(1, 44100, 16, 2, 400, 1, 10 + 4),    // fmt at offset 26, not a multiple of 4
      RawPcmHeader(3, 44100, 400),                    // 3 channels
      RawPcmHeader(1, 0, 400),                        // rate 0
      RawPcmHeader(1, 44100, 400, 0, 0),              // header size 0
      SndHeader(4, 1, 8000, 400),                     // encoding 4
      SndHeader(1, 3, 8000, 400),                     // 3 channels
      SndHeader(1, 1, 0, 400),                        // rate 0
      SndHeader(1, 1, 8000, 400, 0),                  // data offset 0
      AiffHeader(1, 100, 12, 0x400E, 0xAC44) + std::string(4096, '\0'),          // 12-bit
      AiffHeader(1, 100, 16, 0x400E, 0xAC44, false) + std::string(4096, '\0'),   // no COMM
      AiffHeader(1, 100, 16, 0x400E, 0xAC44, true, 16) + std::string(4096, '\0'),  // COMM of 16 bytes
      AiffHeader(1, 100, 16, 0x400F, 0xAC44) + std::string(4096, '\0'),          // rate 0
      std::string("OggS") + std::string(60, '\0'),                               // no known header
  };
  for (const std::string& h : refused) {
    // -1 and 0 must not be confused: on 0 a caller waits for more bytes, which would never help
    // with these headers. One decoder takes them all, so a refusal must not keep it from reading
    // the next.
    EXPECT_EQ(Parse(decoder, h, h.size()), -1) << h.substr(0, 4) << " " << h.size();
  }
}

TEST_F(SoundDecoderTest, TheAdpcmHeaderFieldsReachTheDecoder) {
  struct Case {
    uint8_t version;
    uint16_t loop_flag;
    bool info;
    // The histories of version 4 add 12 bytes and a loop adds 20: 24, 36, 44 and 56. Loop flag 2
    // takes up the loop's bytes as well, though its values are not used.
    uint32_t info_at;  // where the info chunk is read
  } cases[] = {{3, 0, true, 24}, {3, 1, true, 44}, {4, 0, true, 36}, {4, 1, true, 56}, {3, 2, true, 44}, {3, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " loop flag " << c.loop_flag);
    const uint32_t decoder = NewDecoder();
    AdpcmStreamLayout layout;
    layout.version = c.version;
    layout.totalFrames = 10000;
    layout.loopFlag = c.loop_flag;
    layout.loopStart = 100;
    layout.loopEnd = 9000;
    layout.loopStartByte = 2000;
    layout.loopEndByte = 90000;
    layout.info = c.info;
    layout.infoValue = 12;
    layout.pans[0] = 0x0010;
    layout.pans[1] = 0xFFF0;
    const std::string h = MakeAdpcmStreamHeader(layout);
    if (c.info) {
      // Checks the test's own header first, so that a wrong layout is not mistaken for a fault of
      // the parser.
      ASSERT_EQ(std::string(h.data() + c.info_at, 4), "AINF");
    }
    ASSERT_EQ(Parse(decoder, h, h.size()), int32_t(h.size()));
    // The flag comes back as stored, 2 included, but the loop's start and end are reported only
    // for flag 1.
    EXPECT_EQ(GetSoundDecoderLoopFlag(decoder), int32_t(c.loop_flag));
    EXPECT_EQ(GetSoundDecoderLoopStart(decoder), c.loop_flag == 1 ? 100 : 0);
    EXPECT_EQ(GetSoundDecoderLoopEndByte(decoder), c.loop_flag == 1 ? 90000 : 0);
    EXPECT_EQ(GetSoundDecoderInfoWord(decoder), c.info ? 1u : 0u);
    EXPECT_EQ(GetSoundDecoderInfoValue(decoder), c.info ? 12u : 0u);
    EXPECT_EQ(GetSoundDecoderInfoPair(decoder, 0), c.info ? 0x10u : 65408u);
    // The pair's values are unsigned: 0xFFF0 comes back as 65520, not as -16.
    EXPECT_EQ(GetSoundDecoderInfoPair(decoder, 1), c.info ? 0xFFF0u : 65408u);
    ReleaseSoundDecoder(decoder);
  }
  // Loops that never end or run past the track are dropped.
  for (auto [start, end] : {std::pair{500, 500}, {600, 500}, {100, 10001}, {-1, 50}}) {
    const uint32_t decoder = NewDecoder();
    AdpcmStreamLayout layout;
    layout.totalFrames = 10000;
    layout.loopFlag = 1;
    layout.loopStart = start;
    layout.loopEnd = end;
    const std::string h = MakeAdpcmStreamHeader(layout);
    // A bad loop does not make the header bad: it still parses to its full size and the track
    // plays without a loop. The end may equal the track's length of 10,000 at most; 10,001 is too
    // far.
    ASSERT_EQ(Parse(decoder, h, h.size()), int32_t(h.size()));
    EXPECT_EQ(GetSoundDecoderLoopFlag(decoder), 0) << start << " to " << end;
    ReleaseSoundDecoder(decoder);
  }
}

// Calls the field readers directly, since each reports a header that is too short and a wrong tag
// with its own codes.
TEST_F(SoundDecoderTest, TheFieldReadersCheckTheirBytes) {
  const std::string h = MakeAdpcmStreamHeader(AdpcmStreamLayout{});
  PutInput(h);
  AdpcmHeaderCore core;
  EXPECT_EQ(ReadAdpcmHeaderCore(kInput, 15, core), -1);
  ASSERT_EQ(ReadAdpcmHeaderCore(kInput, 16, core), 0);
  // 18 bytes less the 2 at the front leave 16, or 128 bits; at 4 bits a sample that is 32.
  EXPECT_EQ(core.samplesPerBlock, 32);
  WriteBE<uint8_t>(kInput + 6, 0);  // bits 0: no division
  ASSERT_EQ(ReadAdpcmHeaderCore(kInput, 16, core), 0);
  EXPECT_EQ(core.samplesPerBlock, 0);
  // 0x8001 is the end chunk's word, not the header's 0x8000, so the readers must refuse it even
  // though the other fields are still in place.
  WriteBE<uint16_t>(kInput, 0x8001);
  AdpcmHistories histories;
  uint8_t version = 0, mode = 0;
  EXPECT_EQ(ReadAdpcmHeaderCore(kInput, 16, core), -2);
  EXPECT_EQ(ReadAdpcmVersion(kInput, 20, version, mode), -2);
  EXPECT_EQ(ReadAdpcmHistories(kInput, 20, histories), -1);  // -1 for the tag
  // The end chunk and the tag search.
  const std::string end = std::string("\x80\x01\x00\x0C", 4) + std::string(12, '\0');
  PutInput(end);
  uint16_t size = 0;
  EXPECT_EQ(CheckAdpcmEndChunk(kInput, 16, size), 0);
  // The length field 0x000C counts what follows it, so the chunk takes 4 + 12 = 16 bytes.
  EXPECT_EQ(size, 16);
  EXPECT_EQ(CheckAdpcmEndChunk(kInput, 15, size), -1);
  PutInput(std::string("\x00\x80\x00\x00\x80\x00", 6));
  // Starts at a value the search cannot find here, to show that a failed search writes 0. The tag
  // at offset 4 needs bytes 4 and 5, so 5 bytes are too few and 6 are enough.
  uint16_t offset = 9;
  EXPECT_EQ(FindAdpcmHeaderTag(kInput, 5, offset), -1);  // offsets 0 and 2 only; 1 is odd
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(FindAdpcmHeaderTag(kInput, 6, offset), 0);
  EXPECT_EQ(offset, 4);
}

TEST_F(SoundDecoderTest, ScrambleWordsByModeAndKey) {
  const uint32_t decoder = NewDecoder();
  struct Case {
    uint32_t version, mode;
    // Whether the words come out other than zero. Versions below 4 and modes below 8 give zeros,
    // modes 8 to 15 the module's defaults, still zero at this point, and modes from 16 on words
    // derived from the length.
    bool derived;
  } cases[] = {{3, 16, false}, {4, 7, false}, {4, 8, false}, {4, 15, false}, {4, 16, true}, {5, 255, true}};
  for (const Case& c : cases) {
    SelectScrambleWords(decoder, c.version, c.mode, 4410, kSoundDecoderPlaces, kSoundDecoderPlaces + 2, kSoundDecoderPlaces + 4);
    const bool any = ReadBE<uint16_t>(kSoundDecoderPlaces) || ReadBE<uint16_t>(kSoundDecoderPlaces + 2) || ReadBE<uint16_t>(kSoundDecoderPlaces + 4);
    EXPECT_EQ(any, c.derived) << c.version << " " << c.mode;
  }
  // Equal lengths share their words; another length has others.
  SelectScrambleWords(decoder, 4, 16, 4410, kSoundDecoderPlaces, kSoundDecoderPlaces + 2, kSoundDecoderPlaces + 4);
  // Mode 20 instead of 16 must change nothing, because the key is made of the length alone.
  SelectScrambleWords(decoder, 4, 20, 4410, kSoundDecoderPlaces + 8, kSoundDecoderPlaces + 10, kSoundDecoderPlaces + 12);
  SelectScrambleWords(decoder, 4, 16, 4411, kSoundDecoderPlaces + 16, kSoundDecoderPlaces + 18, kSoundDecoderPlaces + 20);
  // Reads the three 16-bit words in one go; the shift drops the two bytes behind them, which
  // belong to none.
  EXPECT_EQ(ReadBE<uint64_t>(kSoundDecoderPlaces) >> 16, ReadBE<uint64_t>(kSoundDecoderPlaces + 8) >> 16);
  EXPECT_NE(ReadBE<uint64_t>(kSoundDecoderPlaces) >> 16, ReadBE<uint64_t>(kSoundDecoderPlaces + 16) >> 16);
  // The sequence runs through every state: multiplier 1 modulo 4, addend odd.
  EXPECT_EQ(ReadBE<uint16_t>(kSoundDecoderPlaces + 2) % 4, 1);
  EXPECT_EQ(ReadBE<uint16_t>(kSoundDecoderPlaces + 4) % 2, 1);
  // Modes 8 to 15 use the decoder's words, filled from the module defaults.
  WriteBE<uint16_t>(kSoundDecoderGlobalsAddress + 4, 7);
  WriteBE<uint16_t>(kSoundDecoderGlobalsAddress + 6, 5);
  WriteBE<uint16_t>(kSoundDecoderGlobalsAddress + 8, 3);
  SelectScrambleWords(decoder, 4, 9, 4410, kSoundDecoderPlaces, kSoundDecoderPlaces + 2, kSoundDecoderPlaces + 4);
  EXPECT_EQ(ReadBE<uint16_t>(kSoundDecoderPlaces + 2), 5);
  EXPECT_EQ(D(decoder).scramble[2], 3);
  // No key: all zero.
  DeriveScrambleWords(0, 0, kSoundDecoderPlaces, kSoundDecoderPlaces + 2, kSoundDecoderPlaces + 4);
  // The mode 9 selection left 5 here, so the 0 shows that a missing key really writes its zeros.
  EXPECT_EQ(ReadBE<uint16_t>(kSoundDecoderPlaces + 2), 0);
}

TEST_F(SoundDecoderTest, ASampleBitsAndExternalCodecWords) {
  const uint32_t decoder = NewDecoder();
  SoundDecoder& d = D(decoder);
  struct Case {
    int16_t kind, format;
    // The width follows from kind and format, not from the stored bitsPerSample, which is not set
    // here. Only kinds 1 and 2 look at the format; the others give 16.
    int32_t bits;
  } cases[] = {{0, 2, 16}, {1, 2, 4}, {1, 1, 16}, {2, 2, 4}, {2, 1, 8}, {2, 0, 16}, {3, 2, 16}, {4, 1, 16}};
  for (const Case& c : cases) {
    d.codecKind = c.kind;
    d.sampleFormat = c.format;
    EXPECT_EQ(GetSoundDecoderSampleBits(decoder), c.bits) << c.kind << " " << c.format;
  }
  SetExternalCodecSampleCount(decoder, 1000);
  EXPECT_EQ(d.storedSampleCount, 1000);
  // One block for each 100 samples, so 1,000 make 10. The division is signed, and -100 gives -1.
  EXPECT_EQ(d.storedBlockCount, 10);
  SetExternalCodecSampleCount(decoder, -100);
  EXPECT_EQ(d.storedBlockCount, -1);
  // No codec is installed: the calls do nothing.
  d.codecKind = kCodecExternal;
  RunSoundDecoderStep(decoder);
  NotifyExternalCodec(decoder, 1, 2, 3);
  SetExternalCodecInput(decoder, kInput);
  EXPECT_EQ(GetDefaultExternalCodec(), 0u);
}

}  // namespace

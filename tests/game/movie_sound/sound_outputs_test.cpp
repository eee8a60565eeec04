// Sound outputs: the work memory's layout, creation and its refusals, the
// 32 records, destruction, the service's guard, start and stop on a
// buffer, zero frames of silence into the source, and the accessors and
// stream probes.
#include "game/movie_sound/sound_outputs.h"

#include <string>
#include <utility>

#include "file_reader_fixture.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/sound_decoder.h"

namespace file_reader_test {
namespace {

using namespace game;

// Starting on a 64-byte boundary lets the tests add 1 or 20 to this address and know exactly how
// many bytes alignment will skip: 63 and 44.
constexpr uint32_t kWork = kRings + 0x100000;  // 64-byte aligned, after the test's rings
// Room for the worst alignment skip (63), two channel rings of 16,384 + 192 = 16,576 bytes, 292
// bytes more, and an input ring of four 2,048-byte units: 41,699 bytes in all. Whatever the
// alignment of the base, a stereo output made from this size gets its full input ring.
constexpr int32_t kStereoWork = 63 + 2 * 16576 + 292 + 4 * 2048;

// Adds the media platform's data block to the file reader fixture, plus two shortcuts into live
// records. Both return references into guest memory, so a test can read what the library wrote and
// also plant a state directly.
class SoundOutputs_ : public FileReaderFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first; the claim below adds to the memory it prepares.
    FileReaderFixture::SetUp();
    Claim(kMediaPlatformDataBlock, kOwnDataBlockSize);
  }
  SoundOutput& O(uint32_t output) { return *rex::GuestRef<SoundOutput>(output); }
  // Two hops: the output's voice field addresses a slot, and the slot's own voice field addresses
  // the record that holds the packet count and pause flag. The output must have been created, or
  // there is no slot to follow.
  SoundOutputVoice& Engine(uint32_t output) {
    return *rex::GuestRef<SoundOutputVoice>(rex::GuestRef<SoundOutputSlot>(O(output).voice)->voice);
  }
};

TEST_F(SoundOutputs_, TheWorkMemoryIsLaidOutFromItsAlignedBase) {
  // 20 bytes past a 64-byte boundary: 44 are skipped.
  const uint32_t output = CreateSoundOutputLocked(2, kWork + 20, kStereoWork);
  ASSERT_EQ(output, SoundOutputAddress(0));
  const SoundOutput& o = O(output);
  EXPECT_EQ(o.inUse, 1);
  EXPECT_EQ(o.state, kOutputIdle);
  EXPECT_EQ(o.workBase, kWork + 64);
  EXPECT_EQ(o.inputBase, kWork + 64 + 33152) << "after both channel rings";
  // (kStereoWork - 44 - 33,152 - 292) = 8,211: four whole units of 2,048.
  EXPECT_EQ(o.inputSize, 4 * 2048);
  // 36 bytes is one 18-byte frame for each of the two channels, the same stereo frame the silence
  // test counts in.
  EXPECT_EQ(o.inputOverhang, 36);
  EXPECT_EQ(GetRingBufferBase(o.channelRings[0]), kWork + 64);
  EXPECT_EQ(GetRingBufferBase(o.channelRings[1]), kWork + 64 + 16576);
  EXPECT_EQ(GetRingBufferSize(o.channelRings[1]), 16384);
  EXPECT_EQ(GetRingBufferOverhang(o.channelRings[1]), 192);
  EXPECT_EQ(GetRingBufferSize(o.inputRing), 4 * 2048);
  EXPECT_EQ(o.serviceRate, 60) << "the library's default";
  EXPECT_EQ(o.pan[0], -128);
  EXPECT_EQ(o.pan[1], -128);
  EXPECT_EQ(o.loopEnable, 1);
  EXPECT_EQ(o.spareFlag, 1);
  EXPECT_EQ(o.useHeaderLevels, 1);
  EXPECT_EQ(Q(o.fileQueue).reader, o.fileReader);
  EXPECT_EQ(Q(o.fileQueue).source, o.inputRing);
  EXPECT_EQ(R(o.fileReader).destination, o.inputRing);
  const SoundOutputSlot& v = *rex::GuestRef<SoundOutputSlot>(o.voice);
  EXPECT_EQ(v.channelCount, 2);
  EXPECT_EQ(v.queues[1], o.channelRings[1]);
  // The slot and the voice behind it must name the same ring; otherwise one would be fed while the
  // other drained a different one.
  EXPECT_EQ(rex::GuestRef<SoundOutputVoice>(v.voice)->queues[1], o.channelRings[1]);
  EXPECT_EQ(GetStateByte(output), 0u);
  // Read by raw offset rather than by field name, so a change to the record's layout fails here
  // even if the code still compiles.
  EXPECT_EQ(ReadBE<uint32_t>(output + 12), uint32_t(o.voice)) << "the voice at +12";
}

// Walks both sides of each size limit. The rings are required, but the input ring may shrink to
// nothing: a size that leaves less than one 2,048-byte unit after the 292 bytes still makes an
// output, with an input size of 0.
TEST_F(SoundOutputs_, CreationRefusesWhatTheRecordOrTheMemoryCannotHold) {
  struct Case {
    int32_t channels;
    uint32_t work;
    int32_t size;
    bool made;
  } cases[] = {
      {-1, kWork, kStereoWork, false}, {0, kWork, kStereoWork, false}, {3, kWork, kStereoWork, false},
      {1, 0, kStereoWork, false},      {1, kWork, -1, false},
      {2, kWork, 2 * 16576 - 1, false},  // the rings do not fit
      {2, kWork, 2 * 16576, true},       // an input ring of size 0
      {2, kWork, 2 * 16576 + 64, true},  // a player's track output area
      {2, kWork, 2 * 16576 + 292 + 2047, true},
      {1, kWork + 1, 16576 + 63, true},
      {1, kWork + 1, 16576 + 62, false},  // 63 bytes skipped
  };
  // The accepted sizes all leave less than one whole unit, so one expectation of 0 serves them
  // all: 2 * 16576 + 292 + 2047, for example, is a single byte short of a unit. Destroying the
  // output inside the loop frees its record and voice for the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.size << " bytes");
    const int before = Count("sound output create");
    const uint32_t output = CreateSoundOutputLocked(c.channels, c.work, c.size);
    EXPECT_EQ(output != 0, c.made);
    EXPECT_EQ(Count("sound output create"), before + (c.made ? 0 : 1)) << "each refusal is reported";
    if (output != 0) {
      EXPECT_EQ(O(output).inputSize, 0);
      DestroySoundOutputLocked(output);
    }
  }
}

TEST_F(SoundOutputs_, ThirtyTwoOutputsAndTheirDestruction) {
  // 18,979 bytes, which fits in the 0x8000 stride used below, so the 32 work areas do not overlap.
  constexpr int32_t kMono = 63 + 16576 + 292 + 2048;
  for (uint32_t i = 0; i < kSoundOutputCount; ++i) {
    ASSERT_EQ(CreateMonoSoundOutputLocked(kWork + i * 0x8000, kMono), SoundOutputAddress(i)) << i;
  }
  EXPECT_EQ(CreateMonoSoundOutputLocked(kWork, kMono), 0u);
  EXPECT_EQ(Count("all 32 outputs are in use"), 1);
  const uint32_t output = SoundOutputAddress(7);
  // These addresses are copied out first because destruction clears the record, and the checks
  // below still have to reach the reader, queue and voice it pointed to.
  const uint32_t reader = O(output).fileReader;
  const uint32_t queue = O(output).fileQueue;
  const uint32_t voice = O(output).voice;
  DestroySoundOutputLocked(output);
  EXPECT_EQ(O(output).inUse, 0);
  EXPECT_EQ(R(reader).inUse, 0) << "its reader released";
  EXPECT_EQ(Q(queue).inUse, 0) << "its queue destroyed";
  EXPECT_EQ(rex::GuestRef<SoundOutputSlot>(voice)->inUse, 0) << "its voice released";
  DestroySoundOutputLocked(output);
  EXPECT_EQ(Count("sound output destroy"), 0) << "a cleared record releases nothing";
  DestroySoundOutputLocked(0);
  EXPECT_EQ(Count("sound output destroy: no output"), 1);
  // The other 31 records are still in use, so the new output can land only on record 7.
  EXPECT_EQ(CreateMonoSoundOutputLocked(kWork + 7 * 0x8000, kMono), output) << "its record is free again";
  DestroyAllSoundOutputs();
  for (uint32_t i = 0; i < kSoundOutputCount; ++i) EXPECT_EQ(O(SoundOutputAddress(i)).inUse, 0) << i;
}

TEST_F(SoundOutputs_, StartAndStopOnABuffer) {
  const uint32_t output = CreateSoundOutputLocked(2, kWork, kStereoWork);
  const uint32_t source = Ring(4096);
  SoundOutput& o = O(output);
  // A leftover value, planted so that the 0 expected after the start proves a reset and not merely
  // an untouched field.
  o.playTimeBase = 77;
  SoundOutputs()->FrameCounter = 1234;
  StartSoundOutputOnBuffer(output, source);
  EXPECT_EQ(o.state, kOutputStarting);
  EXPECT_EQ(o.sourceKind, 3);
  EXPECT_EQ(o.source, source);
  EXPECT_EQ(o.skipZeroFill, 1);
  EXPECT_EQ(o.loopEndSector, 0x7FFFFFFF);
  EXPECT_EQ(o.loopSampleMark, -1);
  EXPECT_EQ(o.playTimeBase, 0);
  EXPECT_EQ(o.playTimeStamp, 1234u);
  EXPECT_EQ(GetStreamDecoderState(o.decoder), kStreamSeekingHeader) << "the decoder waits for the header";
  // This is the test's first output, so its decoder is record 0. The decoder reads straight from
  // the caller's ring, without passing through the output's own input ring.
  EXPECT_EQ(StreamDecoders()->records[0].input, source);
  EXPECT_EQ(GetSoundOutputSampleRate(output), 0) << "no header yet";
  StopSoundOutputLocked(output);
  EXPECT_EQ(o.state, kOutputIdle);
  EXPECT_EQ(o.source, 0u);
  EXPECT_EQ(GetStreamDecoderState(o.decoder), kStreamStopped);
  EXPECT_EQ(R(o.fileReader).status, kReaderStopped);
  // Either argument being null refuses the start under one shared report, hence the count of 2,
  // and the idle output must stay idle.
  StartSoundOutputOnBuffer(output, 0);
  StartSoundOutputOnBuffer(0, source);
  StopSoundOutputLocked(0);
  EXPECT_EQ(Count("sound output start: no output or no buffer"), 2);
  EXPECT_EQ(Count("sound output stop: no output"), 1);
  EXPECT_EQ(o.state, kOutputIdle);
}

// Zero frames into the source: whole 18-byte frames per channel, in two
// pieces where the free side wraps round the ring's end.
TEST_F(SoundOutputs_, SilenceIsWholeZeroFramesInTheSource) {
  // The byte count passed in measures decoded data, not source data: 16 bytes per channel stand
  // for one 18-byte frame. For stereo, 100 / 32 gives 3 whole frames, so 96 is returned while 3 *
  // 36 = 108 bytes enter the ring.
  const uint32_t output = CreateSoundOutputLocked(2, kWork, kStereoWork);
  const uint32_t source = Ring(1000);
  StartSoundOutputOnBuffer(output, source);
  const uint32_t base = GetRingBufferBase(source);
  // A nonzero pattern makes the written zeros visible and shows exactly where they stop.
  for (uint32_t i = 0; i < 1000; ++i) WriteBE<uint8_t>(base + i, 0xEE);
  EXPECT_EQ(InsertSourceSilenceLocked(output, 2, 31), 0) << "less than a frame";
  EXPECT_EQ(GetAvailable(source, 1), 0);
  EXPECT_EQ(InsertSourceSilenceLocked(output, 2, 100), 96) << "3 frames of 36 bytes";
  EXPECT_EQ(GetAvailable(source, 1), 108);
  EXPECT_EQ(ReadBE<uint8_t>(base + 107), 0);
  EXPECT_EQ(ReadBE<uint8_t>(base + 108), 0xEE) << "not a byte more";
  // Drain those and move the positions near the end: 928 of 1,000 used,
  // 72 bytes (two frames) to the end.
  Drain(source);
  const uint32_t span = kWords + 0x100;
  // The 108 bytes drained above leave both positions at 108; passing 820 more through the ring
  // moves them to 928. Side 0 is the free side and side 1 the filled one, so the region taken from
  // the first is handed to the second and then drained.
  TakeRegion(source, 0, 820, span);
  PutRegion(source, 1, span);
  Drain(source);
  // The pattern is laid again because the first insertion left zeros at the start of the ring,
  // which would hide a missing second piece.
  for (uint32_t i = 0; i < 1000; ++i) WriteBE<uint8_t>(base + i, 0xEE);
  // Five frames are 180 bytes: 72 fill 928 to 999, and the remaining 108 fill 0 to 107. The checks
  // below look at both edges of both pieces.
  EXPECT_EQ(InsertSourceSilenceLocked(output, 2, 32 * 5), 32 * 5) << "2 frames to the end, 3 from the start";
  EXPECT_EQ(GetAvailable(source, 1), 5 * 36);
  EXPECT_EQ(ReadBE<uint8_t>(base + 927), 0xEE);
  EXPECT_EQ(ReadBE<uint8_t>(base + 928), 0);
  EXPECT_EQ(ReadBE<uint8_t>(base + 999), 0);
  EXPECT_EQ(ReadBE<uint8_t>(base + 107), 0);
  EXPECT_EQ(ReadBE<uint8_t>(base + 108), 0xEE);
  EXPECT_EQ(InsertSourceSilenceLocked(0, 2, 100), 0);
  StopSoundOutputLocked(output);
  EXPECT_EQ(InsertSourceSilenceLocked(output, 2, 100), 0) << "no source";
}

TEST_F(SoundOutputs_, TheServiceTheHoldAndTheAccessors) {
  const uint32_t output = CreateSoundOutputLocked(1, kWork, kStereoWork);
  // The service does not enter itself again.
  SoundOutputs()->SoundOutputServicePhase = 2;
  RunSoundOutputServiceLocked();
  EXPECT_EQ(SoundOutputs()->SoundOutputServicePhase, 2);
  SoundOutputs()->SoundOutputServicePhase = 0;
  RunSoundOutputServiceLocked();
  EXPECT_EQ(SoundOutputs()->SoundOutputServicePhase, 0);
  // Any nonzero hold becomes a flag of 1 on the voice.
  SetSoundOutputHold(output, 5);
  EXPECT_EQ(Engine(output).pauseFlag, 1);
  SetSoundOutputHold(output, 0);
  EXPECT_EQ(Engine(output).pauseFlag, 0);
  SetSoundOutputServiceRate(output, 30);
  EXPECT_EQ(O(output).serviceRate, 30);
  SetSoundOutputTimeOffset(output, -40);
  EXPECT_EQ(O(output).timeOffset, -40);
  SetSoundOutputSkipZeroFill(output, 1);
  EXPECT_EQ(O(output).skipZeroFill, 1);
  // The setting is passed on to the decoder as well as stored in the output, so the two must
  // agree.
  EXPECT_EQ(StreamDecoders()->records[0].skipZeroFill, 1);
  // The flag is kept as a byte: 0x100 has an empty low byte and is stored as 0, replacing the 1
  // set at creation.
  SetSoundOutputSpareFlag(output, 0x100);
  EXPECT_EQ(O(output).spareFlag, 0);
  O(output).errorCode = -1;
  EXPECT_EQ(GetSoundOutputError(output), -1);
  O(output).errorCode = 0;
  EXPECT_EQ(GetSoundOutputError(output), 0);
  for (const auto get : {&GetSoundOutputTotalSamples, &GetSoundOutputSampleRate, &GetSoundOutputChannelCount,
                         &GetSoundOutputError}) {
    EXPECT_EQ(get(0), -1);
  }
  SetSoundOutputHold(0, 1);
  SetSoundOutputServiceRate(0, 1);
  SetSoundOutputTimeOffset(0, 1);
  SetSoundOutputSkipZeroFill(0, 1);
  SetSoundOutputSpareFlag(0, 1);
  NotifySoundOutputCodec(0);
  // Four getters from the loop, five setters and the codec notification make ten.
  EXPECT_EQ(Count(": no output"), 10) << "each null output reported";
  RaiseSoundNestCount();
  RaiseSoundNestCount();
  LowerSoundNestCount();
  EXPECT_EQ(SoundOutputs()->nestCount, 1);
}

// The levels and pans sent to the voice: the stored values plus the info
// chunk's when the output uses them; the default pan places a stereo
// track's channels left and right.
TEST_F(SoundOutputs_, VolumeAndPanAddTheInfoChunksLevels) {
  const uint32_t stereo = CreateSoundOutputLocked(2, kWork, kStereoWork);
  // The second work area starts 65,536 bytes on, beyond the 41,699 the stereo output may use.
  const uint32_t mono = CreateSoundOutputLocked(1, kWork + 0x10000, kStereoWork);
  SoundOutput& o = O(stereo);
  const SoundOutputSlot& v = *rex::GuestRef<SoundOutputSlot>(o.voice);
  // The stereo output's decoder has read a header and an info chunk: level
  // -20, pans -3 (then 3) and none.
  StreamDecoder& d = *rex::GuestRef<StreamDecoder>(o.decoder);
  // The decoder's state and header fields are set by hand, so no stream has to be parsed to test
  // the arithmetic.
  d.state = kStreamDecoding;
  SoundDecoder& sd = DecoderAt(d.decoder);
  sd.channelCount = 2;
  sd.infoWord = 1;
  // Negative levels sit in unsigned 16-bit fields and have to be read back as signed; taken as
  // unsigned, -20 would add 65,516 to the volume.
  sd.infoValue = uint16_t(int16_t(-20));
  sd.infoPair[0] = uint16_t(int16_t(-3));
  sd.infoPair[1] = uint16_t(int16_t(-128));
  struct Case {
    int32_t channel, pan, sent;
  } cases[] = {{0, 5, 2}, {1, 5, 5}, {0, -128, -15 + 3}, {1, -128, 15}, {1, -40, -40}};
  for (const Case& c : cases) {
    if (c.pan == -128 && c.channel == 0) sd.infoPair[0] = 3;
    SetSoundOutputPan(stereo, c.channel, c.pan);
    EXPECT_EQ(v.pan[c.channel], c.sent) << c.channel << ", " << c.pan;
    EXPECT_EQ(GetSoundOutputPan(stereo, c.channel), c.pan) << "the value set is kept";
  }
  SetSoundOutputVolume(stereo, -100);
  EXPECT_EQ(v.volume, -120);
  EXPECT_EQ(GetSoundOutputVolume(stereo), -100);
  o.useHeaderLevels = 0;
  SetSoundOutputVolume(stereo, -100);
  EXPECT_EQ(v.volume, -100) << "without the info chunk's level";
  // The info chunk's pan for channel 0 is 3 by now, so a result of 8 would mean it was still being
  // added.
  SetSoundOutputPan(stereo, 0, 5);
  EXPECT_EQ(v.pan[0], 5);
  SoundOutputs()->PanLevelsOff = 1;
  SetSoundOutputPan(stereo, 0, 5);
  EXPECT_EQ(v.pan[0], 0) << "pans off";
  SoundOutputs()->PanLevelsOff = 0;
  // A mono track: the default pan is the middle; it has no channel 1.
  const SoundOutputSlot& m = *rex::GuestRef<SoundOutputSlot>(O(mono).voice);
  DecoderAt(rex::GuestRef<StreamDecoder>(O(mono).decoder)->decoder).channelCount = 1;
  // Moves the pan off the middle first, so that the 0 after the default is a real change.
  SetSoundOutputPan(mono, 0, 7);
  SetSoundOutputPan(mono, 0, -128);
  EXPECT_EQ(m.pan[0], 0);
  SetSoundOutputPan(mono, 1, 3);
  EXPECT_EQ(m.pan[1], 0);
  EXPECT_EQ(O(mono).pan[1], 0) << "nothing stored";
  EXPECT_EQ(GetSoundOutputPan(mono, 1), 0);
  EXPECT_EQ(Count("the output has no such channel"), 2);
  const int before = Count("sound output volume: no output") + Count("sound output pan: no output");
  SetSoundOutputVolume(0, 1);
  SetSoundOutputPan(0, 0, 1);
  EXPECT_EQ(GetSoundOutputVolume(0), 0);
  EXPECT_EQ(GetSoundOutputPan(0, 0), 0);
  // The two setters and two getters report under the same pair of messages. These getters return 0
  // for a null output, unlike the accessors that return -1.
  EXPECT_EQ(Count("sound output volume: no output") + Count("sound output pan: no output"), before + 4);
}

// The play time: the voice's position in clock mode 0; the smoothed time,
// which moves only on a resynchronisation, in the other mode.
TEST_F(SoundOutputs_, ThePlayTimeFollowsTheVoiceOrItsSmoothedClock) {
  const uint32_t output = CreateSoundOutputLocked(2, kWork, kStereoWork);
  SoundOutput& o = O(output);
  // The voice's position: its packets completed, 256 frames each.
  const auto played = [&](int64_t frames) { Engine(output).completed = frames / kVoiceFramesPerPacket; };
  SoundDecoder& sd = DecoderAt(rex::GuestRef<StreamDecoder>(o.decoder)->decoder);
  const uint32_t words = kWords + 0x400;
  // Returns the pair the call writes: a count, and the units per second it is counted in. Both
  // words are set to 7 beforehand so that a word left unwritten shows up.
  const auto play_time = [&] {
    WriteBE<int32_t>(words, 7);
    WriteBE<int32_t>(words + 4, 7);
    GetSoundOutputPlayTimeLocked(output, words, words + 4);
    return std::pair<int32_t, int32_t>(ReadBE<int32_t>(words), ReadBE<int32_t>(words + 4));
  };
  EXPECT_EQ(SoundOutputs()->PlayClockMode, 0);
  played(1024);
  o.state = kOutputPlaying;
  EXPECT_EQ(play_time(), std::make_pair(1024, 48000));
  o.timeOffset = 5;
  // In these states the voice's position is ignored although it still stands at 1,024; just the
  // offset comes back, over a rate of 1.
  for (const int8_t state : {kOutputIdle, kOutputStarting, kOutputPrepared, kOutputFailed}) {
    o.state = state;
    EXPECT_EQ(play_time(), std::make_pair(5, 1)) << int(state);
  }
  // Ended: the track's end, 96,000 frames of 16 bits at 48,000 Hz.
  sd.totalFrames = 96000;
  sd.sampleRate = 48000;
  sd.bitsPerSample = 16;
  o.state = kOutputEnded;
  EXPECT_EQ(play_time(), std::make_pair(96005, 48000));
  // Smoothed: the ended track is 2,000 ms, plus the base and 1.
  SoundOutputs()->PlayClockMode = 1;
  o.playTimeBase = 10;
  EXPECT_EQ(play_time(), std::make_pair(2000 + 10 + 1 + 5, 1000));
  o.state = kOutputIdle;
  EXPECT_EQ(play_time(), std::make_pair(5, 1000));
  // Playing, the frame counter still: inside the band the base is kept.
  o.state = kOutputPlaying;
  o.timeOffset = 0;
  o.playTimeBase = 1000;
  // Stamping the base with the current frame count means no time has passed since, so the smoothed
  // time equals the base until a resynchronisation.
  o.playTimeStamp = uint32_t(int32_t(SoundOutputs()->FrameCounter));
  played(48000 + 1920);  // 1.04 s: 40 ms off
  EXPECT_EQ(play_time(), std::make_pair(1000, 1000));
  EXPECT_EQ(o.playTimeBase, 1000);
  played(48000 * 2);  // 2 s: a second off
  // The resynchronisation takes effect one call late: this call returns the time worked out from
  // the old base and then stores 2,000 for the next one. Swapping or merging the two calls would
  // break the expectations.
  EXPECT_EQ(play_time(), std::make_pair(1000, 1000)) << "the old base, once more";
  EXPECT_EQ(o.playTimeBase, 2000) << "resynchronised";
  EXPECT_EQ(play_time(), std::make_pair(2000, 1000));
  WriteBE<int32_t>(words, 7);
  GetSoundOutputPlayTimeLocked(0, words, words + 4);
  // A null result address is refused like a null output, under the same report.
  GetSoundOutputPlayTimeLocked(output, 0, words + 4);
  EXPECT_EQ(ReadBE<int32_t>(words), 7) << "nothing written";
  EXPECT_EQ(Count("sound output play time: no output"), 2);
  SoundOutputs()->PlayClockMode = 0;
}

TEST_F(SoundOutputs_, TheStreamProbes) {
  const uint32_t data = kWords + 0x200;
  const uint32_t out = kWords + 0x300;
  // A marker for the failure cases: a probe that refuses must leave the caller's word as it was.
  WriteBE<int32_t>(out, 99);
  WriteBE<uint8_t>(data, 0x80);
  EXPECT_EQ(IsSoundDataStartChunk(data, 1, out), 0) << "a single byte";
  WriteBE<uint8_t>(data + 1, 0x01);
  // The second byte tells the chunks apart: 0x80 0x01 starts the sound data, while 0x80 0x00 opens
  // a header. One byte is too little to decide, so it is refused above.
  EXPECT_EQ(IsSoundDataStartChunk(data, 18, out), 1);
  EXPECT_EQ(ReadBE<int32_t>(out), 18);
  WriteBE<uint8_t>(data + 1, 0x00);
  EXPECT_EQ(IsSoundDataStartChunk(data, 18, out), 0);
  // A header chunk: its length field 0x24 gives 40 bytes.
  WriteBE<uint16_t>(data + 2, 0x0024);
  WriteBE<uint8_t>(data + 4, 3);
  WriteBE<uint8_t>(data + 5, 18);
  WriteBE<uint8_t>(data + 6, 4);
  WriteBE<uint8_t>(data + 7, 1);
  WriteBE<uint32_t>(data + 8, 48000);
  WriteBE<uint32_t>(data + 12, 1000);
  WriteBE<int32_t>(out, 99);
  EXPECT_EQ(GetSoundHeaderLength(data, 8, out), 0) << "too short for the header";
  EXPECT_EQ(ReadBE<int32_t>(out), 99);
  EXPECT_EQ(GetSoundHeaderLength(data, 40, out), 1);
  EXPECT_EQ(ReadBE<int32_t>(out), 40);
  // The same 40 bytes with the data marker in place of the header's are refused, so the length
  // field alone is not enough.
  WriteBE<uint8_t>(data + 1, 0x01);
  EXPECT_EQ(GetSoundHeaderLength(data, 40, out), 0) << "not a header chunk";
}

}  // namespace
}  // namespace file_reader_test

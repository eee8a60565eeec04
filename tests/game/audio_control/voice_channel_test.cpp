// The race voice's channel and director over the stream engine's channels
// (its threads stopped: a test sets the phase a channel reports and reads
// the requests the channel posts): the channel's state machine clip by
// clip, its pauses, stop, retries and time limits; the director's phrase
// choice (voice sets, weights, intervals, limits, history, follow-ups) and
// its step that hands the queue's chain to the channel.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console/heap.h"
#include "course_fixture.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_channel.h"
#include "game/audio_control/voice_queue.h"
#include "game/audio_control/voice_system.h"
#include "game/sound/stream_engine.h"
#include "sound_test.h"
#include "stream_directory.h"

namespace {

using namespace game;

constexpr uint32_t kChannel = 0x40300000;
constexpr uint32_t kItem = 0x40301000;
constexpr uint32_t kRecords = 0x40302000;
constexpr uint32_t kRows = 0x40303000;
constexpr uint32_t kDirectoryBlocks = 0x40304000;
constexpr uint32_t kData = 0x40310000;

// Stream files 1 and 2 hold entries 0..19 at sectors 0..19.
class VoiceStreams : public vk8test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Claim(kChannel, 0x1000);
    Claim(kItem, sizeof(VoiceQueueItem));
    Claim(kRecords, 0x1000);
    Claim(kRows, 0x100);
    Claim(kDirectoryBlocks, 0x2000);
    Claim(kData, 0x10000);
    Claim(kVoiceSystemAddress, sizeof(VoiceSystem));
    std::memset(rex::GuestToHost(kVoiceSystemAddress), 0, sizeof(VoiceSystem));
    std::vector<uint32_t> sectors(20);
    for (uint32_t e = 0; e < sectors.size(); ++e) sectors[e] = e;
    directory_ = audiotest::StartStreamDirectory({{1, kDirectoryBlocks}, {2, kDirectoryBlocks + 0x1000}}, sectors);
  }
  void TearDown() override {
    audiotest::StopStreamDirectory(directory_);
    SoundTest::TearDown();
  }
  static StreamChannel& Stream(int32_t channel) { return StreamChannelRecord(channel); }
  static rex::GuestRef<VoiceSystem> System() { return rex::GuestRef<VoiceSystem>(kVoiceSystemAddress); }
  // The clip a stream channel was asked to start (its start offset).
  static int32_t Requested(int32_t channel = 1) { return int32_t(Stream(channel).startOffset / 2048); }
  uint32_t directory_ = 0;
};

struct Phrase {
  uint8_t clipCount = 1;
  int8_t bank = 1;
  int32_t pauseMs = 0;
  int16_t playMarker = 0;
  uint16_t phraseId = 0;
};

class VoiceChannelTest : public VoiceStreams {
 protected:
  void SetUp() override {
    VoiceStreams::SetUp();
    ConstructVoiceChannel(kChannel, 0);
    ASSERT_EQ(InitVoiceChannel(kChannel, 1, -1), 0);
  }
  void TearDown() override {
    ReleaseVoiceChannelSlots(kChannel);
    VoiceStreams::TearDown();
  }
  static rex::GuestRef<VoiceChannel> C() { return rex::GuestRef<VoiceChannel>(kChannel); }
  // Loads a chain of the phrases with their clips; every entry's event row
  // has the given flags.
  static void Load(const std::vector<Phrase>& phrases, const std::vector<std::vector<uint16_t>>& clips,
                   uint8_t flags = 0) {
    std::memset(rex::GuestToHost(kItem), 0, sizeof(VoiceQueueItem));
    rex::Store<uint8_t>(kRows, 2);
    rex::Store<uint8_t>(kRows + 1, flags);
    auto item = rex::GuestRef<VoiceQueueItem>(kItem);
    for (std::size_t i = 0; i < phrases.size(); ++i) {
      const uint32_t record = kRecords + uint32_t(i) * kPhraseRecordSize;
      std::memset(rex::GuestToHost(record), 0, kPhraseRecordSize);
      auto r = rex::GuestRef<PhraseRecord>(record);
      r->clipCount = phrases[i].clipCount;
      r->bank = phrases[i].bank;
      r->pauseMs = phrases[i].pauseMs;
      r->playMarker = phrases[i].playMarker;
      r->phraseId = phrases[i].phraseId;
      for (uint32_t c = 0; c < 4; ++c) {
        item->entries[i].clips[c] = c < clips[i].size() ? clips[i][c] : uint16_t(0xFFFF);
        r->clips[c] = item->entries[i].clips[c];
      }
      item->entries[i].record = record;
      item->entries[i].eventRow = kRows;
    }
    LoadVoiceChannel(kChannel, kItem, int32_t(phrases.size()), -1);
  }
  static int32_t Step() {
    UpdateVoiceChannel(kChannel);
    return C()->state;
  }
  // Steps the chain's take-over: active, state 0, the channel, the play.
  static void StartChain() {
    for (int32_t expected : {kVoiceChannelTakeOver, kVoiceChannelFirstChannel, kVoiceChannelPlay}) {
      ASSERT_EQ(Step(), expected);
    }
  }
  // Plays the clip the channel started through to its end: primed, go,
  // playing, idle.
  static void PlayThrough(int32_t channel) {
    Stream(channel).phase = kStreamPrimed;
    ASSERT_EQ(Step(), kVoiceChannelStart);
    ASSERT_EQ(Step(), kVoiceChannelPreload);
    EXPECT_EQ(Stream(channel).request, kGoRequest);
    ASSERT_EQ(Step(), kVoiceChannelWaitEnd);
    Stream(channel).phase = kStreamPlaying;
    ASSERT_EQ(Step(), kVoiceChannelWaitEnd);
    Stream(channel).phase = kStreamIdle;
    ASSERT_EQ(Step(), kVoiceChannelAdvance);
  }
};

TEST_F(VoiceChannelTest, AChainPlaysItsClipsAndSkipsTheUnresolvedOne) {
  EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1);
  Load({{.clipCount = 2, .phraseId = 7}}, {{5, 0xFFFF}});
  EXPECT_EQ(C()->channelInUse, 1) << "the first channel when none is given";
  EXPECT_EQ(IsVoiceChannelInactive(kChannel), 1) << "the chain starts on the next step";
  EXPECT_EQ(IsVoiceChannelIdle(kChannel), 0);
  EXPECT_EQ(GetVoicePhraseId(kChannel), 7);
  EXPECT_EQ(Step(), kVoiceChannelTakeOver);
  EXPECT_EQ(C()->active, 1);
  EXPECT_EQ(Step(), kVoiceChannelFirstChannel);
  EXPECT_EQ(Step(), kVoiceChannelPlay);
  System()->framesSinceClip = 9;
  EXPECT_EQ(Step(), kVoiceChannelWaitStart);
  EXPECT_EQ(System()->framesSinceClip, 0) << "the start attempt resets it";
  EXPECT_EQ(Requested(1), 5);
  EXPECT_EQ(Stream(1).waitForGo, 1);
  EXPECT_STREQ(Stream(1).fileName, kStreamFileNameTexts[1]);
  EXPECT_EQ(Step(), kVoiceChannelWaitStart) << "not primed yet";
  EXPECT_EQ(C()->startWaitMs, 16);
  EXPECT_EQ(System()->framesSinceClip, 1);
  PlayThrough(1);
  EXPECT_EQ(C()->endWaitMs, 16) << "one step waited for the end";
  EXPECT_EQ(Step(), kVoiceChannelPlayNext);
  EXPECT_EQ(C()->clipIndex, 1);
  EXPECT_EQ(C()->endWaitMs, 0) << "the timers are cleared for the next clip";
  EXPECT_EQ(Step(), kVoiceChannelAdvance) << "clip 0xFFFF is skipped";
  EXPECT_EQ(Step(), kVoiceChannelTakeOver);
  EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1);
  EXPECT_EQ(C()->channelInUse, -1);
  EXPECT_EQ(GetVoicePhraseId(kChannel), -1);
}

// A phrase without clips keeps its pause (40 ms: three steps of 16), then
// the next phrase takes its channel and plays on slot A (no second channel).
TEST_F(VoiceChannelTest, APhraseWithoutClipsPausesThenTheNextPhrasePlays) {
  Load({{.clipCount = 0, .pauseMs = 40}, {.clipCount = 1, .bank = 2}}, {{}, {3}});
  StartChain();
  EXPECT_EQ(Step(), kVoiceChannelPause);
  for (int32_t left : {24, 8, -8}) {
    Step();
    EXPECT_EQ(C()->pauseMs, left);
  }
  EXPECT_EQ(C()->state, kVoiceChannelAdvance) << "the step that began at 8 ends the pause";
  EXPECT_EQ(Step(), kVoiceChannelNextPhrase);
  EXPECT_EQ(C()->phraseIndex, 1);
  EXPECT_EQ(Step(), kVoiceChannelNextChannel);
  EXPECT_EQ(Step(), kVoiceChannelPlayNext);
  EXPECT_EQ(C()->channelInUse, 2) << "stream file 2's channel";
  EXPECT_EQ(Step(), kVoiceChannelWaitStart);
  EXPECT_EQ(C()->slotInUse, C()->slotA);
  EXPECT_EQ(Requested(2), 3);
}

// A chain of three phrases over frames, without a second channel: nothing
// is primed ahead (state 7 goes straight to 8), the middle phrase has no
// entries and no pause (state 4 straight to 10), the last plays from slot A.
TEST_F(VoiceChannelTest, AChainOverFramesWithAnEmptyPhraseInTheMiddle) {
  Load({{.clipCount = 1}, {.clipCount = 0, .pauseMs = 0}, {.clipCount = 1}}, {{3}, {}, {4}});
  struct Frame {
    int32_t phase;  // the stream channel's phase before the step, -1 as it is
    int32_t state;  // the state after the step
  };
  const Frame frames[] = {
      {-1, kVoiceChannelTakeOver},          {-1, kVoiceChannelFirstChannel},  {-1, kVoiceChannelPlay},
      {-1, kVoiceChannelWaitStart},         {kStreamPrimed, kVoiceChannelStart}, {-1, kVoiceChannelPreload},
      {-1, kVoiceChannelWaitEnd},           {kStreamIdle, kVoiceChannelAdvance}, {-1, kVoiceChannelNextPhrase},
      {-1, kVoiceChannelNextChannel},       {-1, kVoiceChannelPlayNext},      {-1, kVoiceChannelAdvance},
      {-1, kVoiceChannelNextPhrase},        {-1, kVoiceChannelNextChannel},   {-1, kVoiceChannelPlayNext},
      {-1, kVoiceChannelWaitStart},         {kStreamPrimed, kVoiceChannelStart}, {-1, kVoiceChannelPreload},
      {-1, kVoiceChannelWaitEnd},           {kStreamIdle, kVoiceChannelAdvance}, {-1, kVoiceChannelTakeOver},
  };
  std::vector<int32_t> started;
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    if (frames[f].phase >= 0) Stream(1).phase = frames[f].phase;
    const uint32_t before = uint32_t(Stream(1).startOffset);
    EXPECT_EQ(Step(), frames[f].state) << "frame " << f;
    if (uint32_t(Stream(1).startOffset) != before) started.push_back(Requested(1));
    EXPECT_EQ(C()->preloaded, 0u) << "frame " << f << ": nothing primed ahead";
    EXPECT_EQ(C()->slotInUse, C()->slotA) << "frame " << f;
  }
  EXPECT_EQ(started, (std::vector<int32_t>{3, 4})) << "both entries, in order";
  EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1);
}

TEST_F(VoiceChannelTest, AStopRequestEndsTheChainAfterTheCurrentClip) {
  RequestVoiceChannelStop(kChannel);
  EXPECT_EQ(C()->stopRequested, 0) << "nothing speaks";
  for (bool stop : {false, true}) {
    Load({{.pauseMs = 100}, {}}, {{1}, {2}});
    StartChain();
    ASSERT_EQ(Step(), kVoiceChannelWaitStart);
    if (stop) RequestVoiceChannelStop(kChannel);
    PlayThrough(1);
    Step();
    if (stop) {
      EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1) << "no pause, no second phrase";
    } else {
      EXPECT_EQ(C()->state, kVoiceChannelPause) << "the first phrase's pause";
      Stream(1).phase = kStreamPlaying;
      StopVoiceChannel(kChannel);
      EXPECT_EQ(Stream(1).request, kStopRequest);
      EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1);
    }
  }
}

// Six refused starts skip the clip (and its pause); a clip that is not
// primed in 10 s or does not end in 20 s, or a phrase whose stream file
// has no channel, ends the chain.
TEST_F(VoiceChannelTest, RefusedStartsAndSlowStreamsEndTheirClipOrChain) {
  Load({{.pauseMs = 100}}, {{50}});  // file 1 has no entry 50
  StartChain();
  for (int32_t attempt = 1; attempt < kVoiceClipAttempts; ++attempt) {
    EXPECT_EQ(Step(), kVoiceChannelPlay) << attempt;
    EXPECT_EQ(C()->failedStarts, attempt);
  }
  EXPECT_EQ(Step(), kVoiceChannelAdvance);
  EXPECT_EQ(C()->pauseMs, 0) << "the skipped clip's pause with it";
  Step();
  EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1);

  struct Case {
    const char* what;
    int32_t primed_phase;  // the phase the channel keeps once started
    int32_t steps;
  };
  for (const Case& c : {Case{"never primed", kStreamOpening, kVoiceStartWaitLimitMs / 16},
                        Case{"never ends", kStreamPlaying, kVoiceEndWaitLimitMs / 16}}) {
    Load({{}}, {{4}});
    StartChain();
    ASSERT_EQ(Step(), kVoiceChannelWaitStart) << c.what;
    if (c.primed_phase == kStreamPlaying) {
      Stream(1).phase = kStreamPrimed;
      for (int32_t s : {kVoiceChannelStart, kVoiceChannelPreload, kVoiceChannelWaitEnd}) ASSERT_EQ(Step(), s);
    }
    Stream(1).phase = c.primed_phase;
    for (int32_t s = 1; s < c.steps; ++s) ASSERT_NE(Step(), kVoiceChannelAbort) << c.what << " step " << s;
    EXPECT_EQ(Step(), kVoiceChannelAbort) << c.what;
    Step();
    EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1) << c.what;
    Stream(1).phase = kStreamIdle;
  }

  Load({{.bank = 7}}, {{4}});
  Step();
  Step();
  EXPECT_EQ(Step(), kVoiceChannelAbort) << "stream file 7 has no channel";
  EXPECT_EQ(Step(), kVoiceChannelTakeOver);
  EXPECT_EQ(IsVoiceChannelIdle(kChannel), 1);
}

TEST_F(VoiceChannelTest, TheNextClipAndTheStreamChannelsAheadInTheChain) {
  EXPECT_EQ(PeekNextVoiceClip(kChannel), 0xFFFF) << "no phrase";
  EXPECT_EQ(GetNextClipChannel(kChannel), -1);
  Load({{.clipCount = 2}, {.clipCount = 1, .bank = 2}}, {{1, 2}, {7}});
  struct Case {
    int32_t phrase, clip;
    int32_t peek, next_channel, uses1, uses2;
  };
  const Case cases[] = {{0, 0, 2, 1, 0, 1}, {0, 1, 7, 2, 0, 1}, {1, 0, 0xFFFF, -1, 0, 0}};
  for (const Case& c : cases) {
    C()->phraseIndex = c.phrase;
    C()->clipIndex = c.clip;
    EXPECT_EQ(PeekNextVoiceClip(kChannel), c.peek) << c.phrase << "/" << c.clip;
    EXPECT_EQ(GetNextClipChannel(kChannel), c.next_channel) << c.phrase << "/" << c.clip;
    EXPECT_EQ(UsesStreamChannel(kChannel, 1), c.uses1) << "only phrases after the current one";
    EXPECT_EQ(UsesStreamChannel(kChannel, 2), c.uses2) << c.phrase << "/" << c.clip;
  }
}

TEST_F(VoiceChannelTest, TheSpeakingChainsFlagsDecideNewPhrasesAndInterrupts) {
  EXPECT_EQ(AcceptsNewPhrases(kChannel), 1);
  EXPECT_EQ(IsInterruptible(kChannel), 1);
  struct Case {
    uint8_t flags;
    int32_t accepts, interruptible;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{8, 0, 1}, Case{16, 1, 0}, Case{24 | 1, 0, 0}}) {
    Load({{}}, {{1}}, c.flags);
    EXPECT_EQ(AcceptsNewPhrases(kChannel), c.accepts) << int(c.flags);
    EXPECT_EQ(IsInterruptible(kChannel), c.interruptible) << int(c.flags);
  }
}

TEST_F(VoiceChannelTest, InitKeepsOnlyStreamChannelsUpToThree) {
  struct Case {
    int32_t first, second, result, stored_second;
  };
  for (const Case& c : {Case{1, -1, 0, -1}, Case{0, 3, 0, 3}, Case{4, -1, -1, -1}, Case{-1, -1, -1, -1},
                        Case{2, 4, -1, -1}}) {
    C()->secondChannel = -1;
    EXPECT_EQ(InitVoiceChannel(kChannel, c.first, c.second), c.result) << c.first << "," << c.second;
    EXPECT_EQ(C()->secondChannel, c.stored_second) << c.first << "," << c.second;
    EXPECT_EQ(C()->channelInUse, -1);
  }
  const auto slot_b = rex::GuestRef<StreamSlot>(rex::Load<uint32_t>(C()->slotB));
  EXPECT_EQ(slot_b->channel, 3);
  EXPECT_STREQ(slot_b->fileName, kStreamFileNameTexts[1]);
}

// ---- Director ------------------------------------------------------------------------

struct PhraseSpec {
  int16_t event;
  uint16_t id;
  int8_t weight = 100;
  uint8_t history = 0;
  int16_t followKey = -1;
  int16_t followEvent = -1;
  uint8_t maxPlays = 0;
  uint16_t interval = 0;
  int8_t bank = 1;
  uint16_t clip = 1;
  int16_t setId = -1;  // the record's line set word; -1: the set it is in
};

constexpr uint16_t kRow = 159;

class VoiceDirectorTest : public VoiceStreams {
 protected:
  void SetUp() override {
    VoiceStreams::SetUp();
    InitSoundFacadeGlobals(SoundFacade());
    SetRandomSeed(1);
  }
  void TearDown() override {
    if (started_) StopVoiceSystem(kVoiceSystemAddress);
    ReleaseSoundFacadeGlobals(SoundFacade());
    VoiceStreams::TearDown();
  }
  // Phrase data of voice sets 0, 1 and 2, each with the given records
  // (keys 0, 1, ... in order); event e's row: priority `priorities[e]` (2
  // when not given), flags `flags[e]`.
  void Start(const std::vector<PhraseSpec>& phrases, std::vector<std::pair<int16_t, uint8_t>> flags = {},
             std::vector<std::pair<int16_t, uint8_t>> priorities = {}) {
    constexpr uint16_t kSets = 3;
    const uint16_t n = uint16_t(phrases.size());
    vk8test::BigEndianBytes b;
    b.U32(0).U16(kSets).U16(64).U32(0).U32(0).U16(0).U16(0).U16(0).U16(kRow).U16(100).U16(32).U32(0);
    const uint32_t records = 32 + kSets * 8 + kSets * kRow * 2;
    for (uint16_t set = 0; set < kSets; ++set) b.U16(set).U16(n).U32(records + set * n * kPhraseRecordSize);
    for (uint16_t set = 0; set < kSets; ++set) {
      for (int16_t e = 0; e < int16_t(kRow); ++e) {
        uint8_t priority = 2, flag = 0;
        for (auto [event, value] : priorities) priority = event == e ? value : priority;
        for (auto [event, value] : flags) flag = event == e ? value : flag;
        b.U8(priority).U8(flag);
      }
    }
    for (uint16_t set = 0; set < kSets; ++set) {
      for (uint16_t k = 0; k < n; ++k) {
        const PhraseSpec& p = phrases[k];
        b.U16(p.setId >= 0 ? uint16_t(p.setId) : set).U16(k).U16(p.id).U16(uint16_t(p.event)).U16(0).U8(1).U8(p.history);
        b.U16(uint16_t(p.followKey)).U16(uint16_t(p.followEvent));
        b.U8(0).U8(uint8_t(p.bank)).U8(uint8_t(p.weight)).U8(p.maxPlays);
        b.U32(0).U32(0).U32(0).U16(p.interval);
        for (int i = 0; i < 6; ++i) b.U8(0xFF);
        b.U16(p.clip).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF);
      }
    }
    ASSERT_LE(b.size(), 0x10000u);
    std::memcpy(rex::GuestToHost(kData), b.bytes.data(), b.size());
    StartVoiceSystem(kVoiceSystemAddress, kData, uint32_t(b.size()), 0, 0);
    started_ = true;
    ASSERT_NE(System()->director, 0u);
  }
  static rex::GuestRef<VoiceDirector> D() { return rex::GuestRef<VoiceDirector>(System()->director); }
  static rex::GuestRef<VoiceChannel> C() { return rex::GuestRef<VoiceChannel>(D()->channel); }
  static rex::GuestRef<VoiceQueue> Q() { return rex::GuestRef<VoiceQueue>(D()->queue); }
  static uint32_t Record(int32_t set, int32_t k) { return GetPhraseRecord(D()->phrases, set, k); }
  static int32_t Word(uint32_t array, int32_t id) { return rex::Load<int32_t>(array + 4 * uint32_t(id)); }
  // The choice for an event of voice set 0 with every parameter posted as any.
  static int32_t Choose(int32_t event) {
    for (uint32_t i = 0; i < 6; ++i) rex::Store<uint8_t>(kAnyParameters + i, 0xFF);
    return ChooseVoicePhrase(System()->director, 0, event, kAnyParameters);
  }
  // The draw GetRandom gives next, computed apart from the game's.
  static uint32_t NextDraw() { return (rex::Load<uint32_t>(kGameRandomSeed) * 1664525u + 1013904223u) >> 1; }
  static constexpr uint32_t kAnyParameters = kRows + 0x80;
  bool started_ = false;
};

TEST_F(VoiceDirectorTest, TheVoiceSetDecidesBetweenEvents55And56) {
  Start({{.event = 55, .id = 0}, {.event = 56, .id = 1}});
  struct Case {
    int32_t setting;
    int32_t result55, result56;
    int32_t set;  // the voice set whose phrase is staged
  };
  for (const Case& c : {Case{0, 0, -1, 0}, Case{1, 0, -1, 1}, Case{2, -1, 0, 2}, Case{5, 0, -1, 0}}) {
    // The option record's word as it is (the setter keeps only 0..2).
    const uint32_t settings = rex::GuestRef<SoundFacadeState>(SoundFacade())->outputSettings;
    rex::GuestRef<SoundSettingsBlock>(settings)->voiceSet = c.setting;
    EXPECT_EQ(PostVoiceEvent(kVoiceSystemAddress, 55), c.result55) << c.setting;
    EXPECT_EQ(PostVoiceEvent(kVoiceSystemAddress, 56), c.result56) << c.setting;
    // The phrase staged is the posted event's, from the setting's voice set.
    EXPECT_EQ(Q()->staging.count, 1) << c.setting;
    EXPECT_EQ(Q()->staging.entries[0].record, Record(c.set, c.result55 == 0 ? 0 : 1)) << c.setting;
    ClearVoiceQueue(D()->queue);
  }
}

// A posted event's chain is committed, handed to the channel, counted and
// remembered, and spoken; the announcement is done once the voice is idle.
TEST_F(VoiceDirectorTest, APostedEventIsSpokenAndTheAnnouncementWaitsForIt) {
  Start({{.event = 120, .id = 3, .history = 1, .clip = 6}});
  ASSERT_EQ(PostVoiceEvent(kVoiceSystemAddress, 120), 0);
  EXPECT_EQ(IsAnnouncementDone(kVoiceSystemAddress), 0) << "staged";
  UpdateVoiceSystem(kVoiceSystemAddress);
  EXPECT_EQ(C()->entries[0].record, Record(0, 0));
  EXPECT_EQ(C()->active, 1);
  EXPECT_EQ(Word(D()->playCounts, 3), 1);
  EXPECT_EQ(IsPhraseInHistory(D()->phrases, Record(0, 0)), 1);
  EXPECT_EQ(D()->phraseId, 3);
  EXPECT_EQ(Q()->linked, 0) << "the item was released";
  for (int32_t s = 0; s < 3; ++s) UpdateVoiceSystem(kVoiceSystemAddress);
  EXPECT_EQ(Requested(), 6);
  EXPECT_EQ(C()->state, kVoiceChannelWaitStart);
  EXPECT_EQ(IsAnnouncementDone(kVoiceSystemAddress), 0) << "speaking";
  StreamChannelRecord(1).phase = kStreamPrimed;
  UpdateVoiceSystem(kVoiceSystemAddress);
  UpdateVoiceSystem(kVoiceSystemAddress);
  StreamChannelRecord(1).phase = kStreamIdle;
  for (int32_t s = 0; s < 3; ++s) UpdateVoiceSystem(kVoiceSystemAddress);
  EXPECT_EQ(IsAnnouncementDone(kVoiceSystemAddress), 1);
  EXPECT_EQ(D()->phraseId, -1);
  EXPECT_EQ(Word(D()->lastSpoken, 3), D()->stepCounter - 1) << "the step at which it stopped being spoken";
  EXPECT_EQ(Choose(120), int32_t(0x80000002u)) << "remembered";
  ResetVoiceSystem(kVoiceSystemAddress);
  EXPECT_EQ(Word(D()->playCounts, 3), 0);
  EXPECT_EQ(Choose(120), 0) << "the history is per race";
}

TEST_F(VoiceDirectorTest, TheDrawFollowsTheWeights) {
  struct Case {
    const char* what;
    int8_t a, b;
  };
  for (const Case& c : {Case{"30 and 30", 30, 30}, Case{"no weights", 0, 0}, Case{"negative", -5, -5},
                        Case{"all -1", -1, -1}, Case{"70 and 50", 70, 50}, Case{"zero sum", 40, -40}}) {
    if (started_) StopVoiceSystem(kVoiceSystemAddress);
    Start({{.event = 3, .id = 0, .weight = c.a}, {.event = 4, .id = 1}, {.event = 3, .id = 2, .weight = c.b}});
    // Draws at the edges of the weights' ranges (r = draw % 100), each from
    // a seed found for it.
    std::set<int32_t> seen;
    for (uint32_t r : {0u, 1u, 29u, 30u, 59u, 60u, 69u, 70u, 99u}) {
      uint32_t seed = 0;
      while (((seed * 1664525u + 1013904223u) >> 1) % 100 != r) ++seed;
      SetRandomSeed(seed);
      const uint32_t draw = NextDraw();
      ASSERT_EQ(draw % 100, r);
      // A negative sum picks either alike (draw modulo 2); a sum of 0 draws
      // none; a positive one walks the positive weights.
      const int32_t sum = c.a + c.b;
      int32_t expected;
      if (sum < 0) {
        expected = draw % 2 == 0 ? 0 : 2;
      } else if (sum == 0) {
        expected = int32_t(0x80000003u);
      } else {
        const int32_t a = std::max<int32_t>(c.a, 0), b = std::max<int32_t>(c.b, 0);
        expected = int32_t(r) < a ? 0 : int32_t(r) < a + b ? 2 : int32_t(0x80000003u);
      }
      EXPECT_EQ(Choose(3), expected) << c.what << " draw " << draw;
      seen.insert(expected);
    }
    const std::size_t outcomes = c.a + c.b == 0 ? 1u : c.a + c.b > 0 && c.a + c.b < 100 ? 3u : 2u;
    EXPECT_EQ(seen.size(), outcomes) << c.what << ": every outcome drawn";
  }
}

TEST_F(VoiceDirectorTest, IntervalsPlayLimitsHistoryAndTheQueueKeepPhrasesBack) {
  Start({{.event = 1, .id = 0, .interval = 10},
         {.event = 2, .id = 1, .maxPlays = 2},
         {.event = 3, .id = 2, .history = 1},
         {.event = 4, .id = 3, .history = 1, .clip = 9}});
  const uint32_t director = System()->director;
  // Spoken until step 100, a gap of one second: 63 steps of 16 ms are more.
  rex::Store<int32_t>(uint32_t(D()->lastSpoken), 100);
  for (auto [step, over] : {std::pair{100, 0}, {162, 0}, {163, 1}}) {
    D()->stepCounter = step;
    EXPECT_EQ(IsPhraseIntervalOver(director, 0, 10), over) << step;
    EXPECT_EQ(Choose(1) == 0, over == 1) << step;
  }
  // 0.8 s are 50 steps: only more than that will do.
  for (auto [step, over] : {std::pair{150, 0}, {151, 1}}) {
    D()->stepCounter = step;
    EXPECT_EQ(IsPhraseIntervalOver(director, 0, 8), over) << step;
  }
  rex::Store<int32_t>(uint32_t(D()->playCounts) + 4, 1);
  EXPECT_EQ(Choose(2), 1) << "one play of two";
  rex::Store<int32_t>(uint32_t(D()->playCounts) + 4, 2);
  EXPECT_EQ(Choose(2), int32_t(0x80000002u));
  // A flagged phrase is kept back while queued, and so is any phrase with
  // the same clips.
  ASSERT_EQ(PostVoicePhrase(director, 0, 3, 0, -1), 2);
  UpdateVoiceSystem(kVoiceSystemAddress);  // committed and spoken at once: the channel was free
  ASSERT_EQ(PostVoicePhrase(director, 0, 4, 0, -1), 3);
  StepVoiceQueue(D()->queue, 1);
  EXPECT_EQ(IsPhraseQueued(director, Record(0, 3)), 1);
  EXPECT_EQ(IsPhraseQueued(director, Record(0, 2)), 0) << "spoken, not queued";
  EXPECT_EQ(IsPhraseQueued(director, 0), 0);
  EXPECT_EQ(Choose(4), int32_t(0x80000002u)) << "queued";
  EXPECT_EQ(Choose(3), int32_t(0x80000002u)) << "remembered";
  rex::GuestRef<PhraseRecord>(Record(0, 3))->historyFlag = 0;
  EXPECT_EQ(Choose(4), 3) << "without the flag neither matters";
}

// A chain follows its records by key, then by a chosen phrase of the
// follow-up event; a missing key ends it; eight phrases at most.
TEST_F(VoiceDirectorTest, ChainsFollowKeysAndFollowUpEvents) {
  Start({{.event = 10, .id = 0, .followKey = 2},
         {.event = 11, .id = 1, .followKey = 1},
         {.event = 12, .id = 2, .followEvent = 13, .clip = 4},
         {.event = 13, .id = 3, .followKey = 40, .clip = 5},
         {.event = 14, .id = 4, .followEvent = 159}});
  const uint32_t director = System()->director;
  struct Case {
    int32_t event;
    std::vector<int32_t> chain;  // record indexes
  };
  const Case cases[] = {{10, {0, 2, 3}}, {11, {1, 1, 1, 1, 1, 1, 1, 1}}, {14, {4}}};
  for (const Case& c : cases) {
    ClearVoiceQueue(D()->queue);
    ASSERT_GE(PostVoicePhrase(director, 0, c.event, 0, -1), 0) << c.event;
    const VoiceQueueItem& staged = Q()->staging;
    ASSERT_EQ(int32_t(staged.count), int32_t(c.chain.size())) << c.event;
    for (std::size_t j = 0; j < c.chain.size(); ++j) {
      EXPECT_EQ(staged.entries[j].record, Record(0, c.chain[j])) << c.event << " entry " << j;
    }
  }
  EXPECT_EQ(Q()->staging.entries[0].eventRow,
            kData + 32 + 3 * 8 + 2 * uint32_t(14)) << "the event's row of voice set 0";
}

// A follow key is looked up in the line set that the record's first word
// names: record 0 of every set says set 2, so set 1's chain continues with
// set 2's record of key 1.
TEST_F(VoiceDirectorTest, AFollowKeyIsLookedUpInTheRecordsOwnLineSet) {
  Start({{.event = 10, .id = 0, .followKey = 1, .setId = 2}, {.event = 11, .id = 1}});
  ASSERT_EQ(PostVoicePhrase(System()->director, 1, 10, 0, -1), 0);
  const VoiceQueueItem& staged = Q()->staging;
  ASSERT_EQ(int32_t(staged.count), 2);
  EXPECT_EQ(staged.entries[0].record, Record(1, 0));
  EXPECT_EQ(staged.entries[1].record, Record(2, 1));
}

// A paused director steps its queue (committing, not ageing) and nothing
// else: the channel is not advanced, the frame not counted.
TEST_F(VoiceDirectorTest, APausedDirectorNeitherSpeaksNorCounts) {
  Start({{.event = 5, .id = 0, .clip = 3}});
  ASSERT_EQ(PostVoiceEvent(kVoiceSystemAddress, 5), 0);
  D()->paused = 1;
  const int32_t frame = D()->stepCounter;
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(UpdateVoiceDirector(System()->director), -1);
  EXPECT_EQ(D()->stepCounter, frame);
  EXPECT_EQ(Q()->linked, 1) << "committed";
  EXPECT_EQ(C()->entries[0].record, 0u) << "not handed to the channel";
  D()->paused = 0;
  EXPECT_EQ(UpdateVoiceDirector(System()->director), 0);
  EXPECT_EQ(D()->stepCounter, frame + 1);
  EXPECT_EQ(C()->entries[0].record, Record(0, 0));
}

// While an exclusive chain speaks no chain is queued (yet the event found
// a phrase); an interrupting event takes the channel from an interruptible
// chain at once; a phrase of stream file 0 (below the voice's channel) is
// dropped.
TEST_F(VoiceDirectorTest, ExclusiveAndInterruptingChainsAndTheVoicesOwnChannel) {
  Start({{.event = 20, .id = 0, .clip = 2}, {.event = 21, .id = 1, .clip = 3}, {.event = 22, .id = 2, .bank = 0}},
        {{20, 8}, {21, 1}});
  const uint32_t director = System()->director;
  ASSERT_EQ(PostVoiceEvent(kVoiceSystemAddress, 20), 0);
  UpdateVoiceSystem(kVoiceSystemAddress);
  ASSERT_EQ(C()->entries[0].record, Record(0, 0));
  EXPECT_EQ(QueueVoiceChain(director, 0, 1, kAnyParameters, -1), -1) << "exclusive";
  EXPECT_EQ(PostVoiceEvent(kVoiceSystemAddress, 21), 0) << "a phrase was found";
  EXPECT_EQ(HasStagedPhrases(D()->queue), 0);
  // Without the exclusive flag the interrupting chain replaces the one
  // speaking in the same step.
  rex::Store<uint8_t>(C()->entries[0].eventRow + 1, 0);
  for (int32_t s = 0; s < 3; ++s) UpdateVoiceSystem(kVoiceSystemAddress);
  ASSERT_EQ(C()->state, kVoiceChannelWaitStart);
  ASSERT_EQ(PostVoiceEvent(kVoiceSystemAddress, 21), 0);
  UpdateVoiceSystem(kVoiceSystemAddress);
  EXPECT_EQ(C()->entries[0].record, Record(0, 1));
  EXPECT_EQ(StreamChannelRecord(1).request, kStopRequest) << "the interrupted clip was stopped";
  StopRaceVoice(kVoiceSystemAddress);
  ASSERT_EQ(PostVoiceEvent(kVoiceSystemAddress, 22), 0);
  UpdateVoiceSystem(kVoiceSystemAddress);
  EXPECT_EQ(C()->entries[0].record, 0u) << "stream file 0 is not the voice's";
  EXPECT_EQ(Q()->linked, 0);
  EXPECT_EQ(IsVoiceDirectorIdle(director), 1);
}

}  // namespace

/*
 * Plays a chain of phrases, each made of clips and an optional pause, through stream slots.
 * LoadVoiceChannel fills in the chain, and each UpdateVoiceChannel call then runs one step of a
 * state machine: take a channel, prime the clip, start it, wait for its end, advance. With a
 * second channel, the following clip is primed on the other slot while the current one plays, and
 * the two slots swap roles at each change. When the chain ends or a step gives up, FullReset
 * empties the channel for the next load.
 */
#include "game/audio_control/voice_channel.h"

#include <cstring>

#include "console/heap.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_system.h"
#include "game/support/once_flag.h"
#include "rex/logging.h"

#include <spdlog/logger.h>

namespace game {

namespace {

OnceFlag g_skipped_note;

GuestRef<VoiceChannel> Channel(uint32_t channel) { return GuestRef<VoiceChannel>(channel); }
GuestRef<PhraseRecord> Phrase(uint32_t record) { return GuestRef<PhraseRecord>(record); }

// The record of entry i, or 0 outside the loaded entries' storage.
uint32_t RecordOf(const VoiceChannel& c, int32_t i) {
  // Callers may pass an index one past the chain; it reads as no record.
  return i >= 0 && i < kVoiceChainEntries ? uint32_t(c.entries[i].record) : 0u;
}
uint32_t CurrentRecord(const VoiceChannel& c) { return RecordOf(c, c.phraseIndex); }
uint8_t EventFlags(const VoiceChannel& c) {
  // The flags of the whole chain come from its first entry.
  const uint32_t row = c.entries[0].eventRow;
  return row != 0 ? Load<uint8_t>(row + 1) : uint8_t(0);
}
int32_t BankChannel(const VoiceChannel& c, uint32_t record) { return GetStreamFileChannel(c.selector, Phrase(record)->bank); }
// The slot a holder owns, 0 when none.
uint32_t HeldSlot(uint32_t holder) { return holder != 0 ? uint32_t(GuestRef<StreamSlotHolder>(holder)->slot) : 0u; }

// These counters belong to one clip, so they are cleared whenever the chain moves to another clip
// or phrase.
void ClearTimers(VoiceChannel& c) {
  c.failedStarts = 0;
  c.startWaitMs = 0;
  c.endWaitMs = 0;
}

// Keeps the slots, the configured channels and the selector. Clearing the first record marks the
// channel as free, and the state is left where the next chain begins.
void FullReset(VoiceChannel& c) {
  c.entries[0].record = 0;
  c.clipIndex = 0;
  c.phraseIndex = 0;
  c.count = 0;
  c.pauseMs = 0;
  c.state = kVoiceChannelTakeOver;
  c.word48 = 0;
  ClearTimers(c);
  c.channelInUse = -1;
  c.stopRequested = 0;
  c.active = 0;
}

// The first and later phrases set the slot in use to the channel of the
// phrase's stream file; a file without a channel, or a slot that refuses
// it, ends the chain.
void TakePhraseChannel(uint32_t channel, int32_t next_state, bool set_slot) {
  VoiceChannel& c = *Channel(channel);
  const uint32_t record = CurrentRecord(c);
  const int32_t ch = record != 0 ? BankChannel(c, record) : -1;
  const uint32_t slot = HeldSlot(c.slotInUse);
  // With set_slot false only the channel number is recorded, and the slot keeps the channel that
  // the preload gave it.
  if (ch < 0 || (set_slot && (slot == 0 || SetStreamSlotChannel(slot, ch) < 0))) {
    c.state = kVoiceChannelAbort;
    return;
  }
  c.channelInUse = ch;
  c.state = next_state;
}

// Starts `clip` on the holder's slot; a clip that fails six times is
// skipped (its pause with it).
void StartClip(VoiceChannel& c, uint32_t holder, int32_t clip, int32_t done_state) {
  const uint32_t slot = HeldSlot(holder);
  if (slot != 0 && PlayStreamSlotAlt(slot, clip) >= 0) {
    c.failedStarts = 0;
    c.state = done_state;
    return;
  }
  c.failedStarts = c.failedStarts + 1;
  // The state is unchanged, so the next update runs the same step and tries again.
  if (c.failedStarts < kVoiceClipAttempts) return;
  c.pauseMs = 0;
  c.state = kVoiceChannelAdvance;
  if (g_skipped_note.First()) {
    if (auto* log = rex::GetLogger("core")) {
      log->warn("[voice] clip {} did not start after {} attempts: skipped", clip, kVoiceClipAttempts);
    }
  }
}

}  // namespace

uint32_t ConstructVoiceChannel(uint32_t channel, int32_t selector) {
  std::memset(GuestToHost(channel), 0, sizeof(VoiceChannel));
  VoiceChannel& c = *Channel(channel);
  // A failed allocation leaves 0 in the holder's place; HeldSlot then reports no slot and the
  // states cope with that.
  for (be<uint32_t>* holder : {&c.slotA, &c.slotB}) {
    const uint32_t h = console::OperatorNew(sizeof(StreamSlotHolder));
    if (h != 0) CreateStreamSlotHolder(h);
    *holder = h;
  }
  c.slotInUse = c.slotA;
  c.preloaded = 0;
  c.nextSlot = 0;
  c.previousSlot = 1;
  c.selector = selector;
  c.channelInUse = -1;
  c.secondChannel = -1;
  return channel;
}

// A negative second channel selects single-slot play, in which nothing is preloaded. The channel
// is reset even when the arguments are refused.
int32_t InitVoiceChannel(uint32_t channel, int32_t first, int32_t second) {
  VoiceChannel& c = *Channel(channel);
  FullReset(c);
  if (uint32_t(first) > 3) return -1;
  if (const uint32_t slot = HeldSlot(c.slotA); slot != 0) SetStreamSlotName(slot, first, kVoiceStreamFile);
  c.firstChannel = first;
  if (second > 3) return -1;
  if (second >= 0) {
    if (const uint32_t slot = HeldSlot(c.slotB); slot != 0) SetStreamSlotName(slot, second, kVoiceStreamFile);
  }
  c.secondChannel = second;
  c.preloaded = 0;
  return 0;
}

void LoadVoiceChannel(uint32_t channel, uint32_t item, int32_t count, int32_t stream_channel) {
  VoiceChannel& c = *Channel(channel);
  // The whole entry array is copied whatever the count, so item must be readable to its full size.
  // Records are copied as addresses and must stay valid until the chain ends.
  std::memcpy(GuestToHost(channel + uint32_t(offsetof(VoiceChannel, entries))), GuestToHost(item),
              sizeof(c.entries));
  c.count = uint16_t(count);
  // A channel number of zero or more also lets RequestVoiceChannelStop take effect before the
  // first clip starts.
  c.channelInUse = stream_channel >= 0 ? stream_channel : int32_t(c.firstChannel);
}

void UpdateVoiceChannel(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  if (c.active == 0) {
    // The update that notices a loaded chain only marks it active; its first state runs on the
    // next call.
    if (c.entries[0].record != 0) c.active = 1;
    return;
  }
  switch (c.state) {
    case kVoiceChannelTakeOver:
      ClearTimers(c);
      c.preloaded = 0;
      // nextSlot is the index of the slot in use, 0 for slotA and 1 for slotB, and previousSlot
      // that of the other one, which is free for preloading. The pair goes from 0 and 1 to 1 and 0
      // at the first change, then back.
      c.nextSlot = 0;
      c.previousSlot = 1;
      c.slotInUse = c.slotA;
      c.state = kVoiceChannelFirstChannel;
      return;
    case kVoiceChannelFirstChannel: SetVoiceClipChannel(channel); return;
    case kVoiceChannelNextChannel: SetNextPhraseChannel(channel); return;
    case kVoiceChannelPlay: PlayVoiceClip(channel); return;
    case kVoiceChannelPlayNext:
      if (c.secondChannel < 0) {
        PlayVoiceClip(channel);
      } else {
        PlayVoiceClipAlternate(channel);
      }
      return;
    case kVoiceChannelWaitStart: WaitVoiceClipStart(channel); return;
    case kVoiceChannelStart:
      if (const uint32_t slot = HeldSlot(c.slotInUse); slot != 0) StartPrimedStreamSlot(slot);
      c.state = kVoiceChannelPreload;
      return;
    case kVoiceChannelPreload: PreloadNextVoiceClip(channel); return;
    case kVoiceChannelWaitEnd: WaitVoiceClipEnd(channel); return;
    case kVoiceChannelPause: {
      const int32_t before = c.pauseMs;
      c.pauseMs = before - kVoiceChannelStepMs;
      // Back in the advance step, pauseMs is now zero or less, so the pause is not entered twice.
      if (before <= kVoiceChannelStepMs) c.state = kVoiceChannelAdvance;
      return;
    }
    case kVoiceChannelAdvance: AdvanceVoiceClip(channel); return;
    case kVoiceChannelNextPhrase:
      c.clipIndex = 0;
      c.state = kVoiceChannelNextChannel;
      return;
    case kVoiceChannelHold: return;
    // The abort state has no case of its own and ends here, one update after it was set.
    default: FullReset(c); return;
  }
}

void SetVoiceClipChannel(uint32_t channel) { TakePhraseChannel(channel, kVoiceChannelPlay, true); }

void SetNextPhraseChannel(uint32_t channel) {
  // A preloaded slot had its channel set when the clip was preloaded.
  TakePhraseChannel(channel, kVoiceChannelPlayNext, Channel(channel)->preloaded == 0);
}

// Starts the current clip on the slot in use. StartClip may leave the state as it is, so this can
// run several times for one clip.
void PlayVoiceClip(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  const uint32_t record = CurrentRecord(c);
  GuestRef<VoiceSystem>(kVoiceSystemAddress)->framesSinceClip = 0;
  if (record == 0) {
    c.state = kVoiceChannelAbort;
    return;
  }
  const PhraseRecord& r = *Phrase(record);
  c.pauseMs = r.pauseMs;
  // A phrase without clips serves as a pure pause.
  if (r.clipCount == 0) {
    c.state = c.pauseMs > 0 ? kVoiceChannelPause : kVoiceChannelAdvance;
    return;
  }
  // An entry has room for four clips. The signed 16-bit reading turns 0xFFFF, which marks no clip,
  // into -1.
  const int32_t clip = uint32_t(c.clipIndex) < 4 ? int32_t(int16_t(c.entries[c.phraseIndex].clips[c.clipIndex])) : -1;
  if (r.playMarker < 0 || clip < 0) {
    c.state = kVoiceChannelAdvance;
    return;
  }
  StartClip(c, c.slotInUse, clip, kVoiceChannelWaitStart);
}

// Starts nothing itself: PreloadNextVoiceClip has already asked for the clip, so this step swaps
// the slots and then waits for the new one to be primed.
void PlayVoiceClipAlternate(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  const uint32_t record = CurrentRecord(c);
  const int32_t clips = record != 0 ? int32_t(Phrase(record)->clipCount) : -1;
  // The clip was preloaded on the other slot: switch to it.
  c.previousSlot = c.nextSlot;
  c.nextSlot = c.nextSlot == 0 ? 1 : 0;
  c.slotInUse = c.nextSlot == 0 ? c.slotA : c.slotB;
  GuestRef<VoiceSystem>(kVoiceSystemAddress)->framesSinceClip = 0;
  if (record == 0) {
    c.state = kVoiceChannelAbort;
    return;
  }
  c.pauseMs = Phrase(record)->pauseMs;
  if (clips > 0) {
    const int32_t clip = uint32_t(c.clipIndex) < 4 ? int32_t(int16_t(c.entries[c.phraseIndex].clips[c.clipIndex])) : -1;
    c.state = clip >= 0 ? kVoiceChannelWaitStart : kVoiceChannelAdvance;
  } else {
    c.state = c.pauseMs > 0 ? kVoiceChannelPause : kVoiceChannelAdvance;
  }
}

void WaitVoiceClipStart(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  auto system = GuestRef<VoiceSystem>(kVoiceSystemAddress);
  system->framesSinceClip = system->framesSinceClip + 1;
  const uint32_t slot = HeldSlot(c.slotInUse);
  if (slot != 0 && IsStreamSlotPrimed(slot) == 1) {
    c.state = kVoiceChannelStart;
    return;
  }
  // The wait adds up over updates, so a stream that never becomes primed ends the chain instead of
  // blocking the channel.
  c.startWaitMs = c.startWaitMs + kVoiceChannelStepMs;
  if (c.startWaitMs >= kVoiceStartWaitLimitMs) c.state = kVoiceChannelAbort;
}

// Runs right after the current clip was started, to have the next one ready by the time it ends.
void PreloadNextVoiceClip(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  if (c.secondChannel < 0) {
    c.state = kVoiceChannelWaitEnd;
    return;
  }
  const int32_t clip = PeekNextVoiceClip(channel);
  const int32_t next_channel = GetNextClipChannel(channel);
  // With nothing to follow, or a following phrase whose file has no channel, only the end of the
  // current clip is awaited.
  if (clip == 0xFFFF || next_channel < 0) {
    c.state = kVoiceChannelWaitEnd;
    return;
  }
  const uint32_t holder = c.previousSlot == 0 ? c.slotA : c.slotB;
  c.preloaded = holder;
  if (const uint32_t slot = HeldSlot(holder); slot != 0) {
    // While slotA plays, slotB gets the second channel; while slotB plays, slotA gets the channel
    // of the next clip's file.
    SetStreamSlotChannel(slot, c.nextSlot == 0 ? int32_t(c.secondChannel) : next_channel);
  }
  StartClip(c, holder, clip, kVoiceChannelWaitEnd);
}

void WaitVoiceClipEnd(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  const uint32_t slot = HeldSlot(c.slotInUse);
  // A missing slot counts as finished, as nothing can be playing on it.
  if (slot == 0 || IsStreamSlotIdle(slot) == 1) {
    c.state = kVoiceChannelAdvance;
    return;
  }
  c.endWaitMs = c.endWaitMs + kVoiceChannelStepMs;
  if (c.endWaitMs >= kVoiceEndWaitLimitMs) c.state = kVoiceChannelAbort;
}

// Chooses what follows a clip: the next clip of the phrase, then the phrase's pause, then the next
// phrase, then the end. The pause thus comes once, after the last clip, and not between clips.
void AdvanceVoiceClip(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  const uint32_t record = CurrentRecord(c);
  const int32_t next = c.clipIndex + 1;
  if (record != 0 && next < int32_t(Phrase(record)->clipCount)) {
    c.clipIndex = next;
    c.state = kVoiceChannelPlayNext;
    ClearTimers(c);
    return;
  }
  // A requested stop is looked at only here, after the phrase's last clip, so the phrase is spoken
  // to its end but its pause is dropped.
  if (c.stopRequested == 0) {
    if (c.pauseMs > 0) {
      c.state = kVoiceChannelPause;
      return;
    }
    if (c.phraseIndex + 1 < int32_t(c.count) && c.phraseIndex + 1 < kVoiceChainEntries) {
      c.phraseIndex = c.phraseIndex + 1;
      c.state = kVoiceChannelNextPhrase;
      ClearTimers(c);
      return;
    }
  }
  // The chain is done (or was asked to stop).
  FullReset(c);
}

int32_t GetVoicePhraseId(uint32_t channel) {
  const uint32_t record = Channel(channel)->entries[0].record;
  return record != 0 ? int32_t(Phrase(record)->phraseId) : -1;
}

int32_t AcceptsNewPhrases(uint32_t channel) {
  const VoiceChannel& c = *Channel(channel);
  // The record is tested first because FullReset leaves eventRow in place, and the flags of a
  // finished chain must not count.
  return c.entries[0].record == 0 || (EventFlags(c) & kVoiceEventExclusive) == 0 ? 1 : 0;
}

int32_t IsInterruptible(uint32_t channel) {
  const VoiceChannel& c = *Channel(channel);
  return c.entries[0].record == 0 || (EventFlags(c) & kVoiceEventUninterruptible) == 0 ? 1 : 0;
}

int32_t IsVoiceChannelInactive(uint32_t channel) { return Channel(channel)->active == 0 ? 1 : 0; }

int32_t IsVoiceChannelIdle(uint32_t channel) {
  const VoiceChannel& c = *Channel(channel);
  // Between loading and the next update a channel is inactive but not idle, so only this test
  // shows that it can take a new chain.
  return c.active == 0 && c.entries[0].record == 0 ? 1 : 0;
}

int32_t IsPhraseLoaded(uint32_t channel) { return Channel(channel)->entries[0].record != 0 ? 1 : 0; }

// Looks ahead without changing the chain: first in the current phrase, then at the first clip of
// the following one. Returns 0xFFFF when neither has a clip.
int32_t PeekNextVoiceClip(uint32_t channel) {
  const VoiceChannel& c = *Channel(channel);
  const uint32_t record = CurrentRecord(c);
  if (record == 0) return 0xFFFF;
  const int32_t next = c.clipIndex + 1;
  if (next < int32_t(Phrase(record)->clipCount) && next < 4) return c.entries[c.phraseIndex].clips[next];
  const int32_t following = c.phraseIndex + 1;
  const uint32_t next_record = following < int32_t(c.count) ? RecordOf(c, following) : 0;
  if (next_record != 0 && Phrase(next_record)->clipCount >= 1) return c.entries[following].clips[0];
  return 0xFFFF;
}

int32_t GetNextClipChannel(uint32_t channel) {
  const VoiceChannel& c = *Channel(channel);
  const uint32_t record = CurrentRecord(c);
  if (record == 0) return -1;
  // Clips of one phrase share its stream file and therefore its channel. The order of the tests
  // matches PeekNextVoiceClip, so both describe the same clip.
  if (c.clipIndex + 1 < int32_t(Phrase(record)->clipCount)) return c.channelInUse;
  const int32_t following = c.phraseIndex + 1;
  const uint32_t next_record = following < int32_t(c.count) ? RecordOf(c, following) : 0;
  if (next_record != 0 && Phrase(next_record)->clipCount >= 1) return BankChannel(c, next_record);
  return -1;
}

int32_t UsesStreamChannel(uint32_t channel, int32_t stream_channel) {
  const VoiceChannel& c = *Channel(channel);
  if (c.channelInUse < 0) return 0;
  // Only the phrases still to come are compared; the current one is left out.
  for (int32_t i = c.phraseIndex + 1; i < int32_t(c.count) && i < kVoiceChainEntries; ++i) {
    const uint32_t record = RecordOf(c, i);
    if (record != 0 && BankChannel(c, record) == stream_channel) return 1;
  }
  return 0;
}

void RequestVoiceChannelStop(uint32_t channel) {
  // Without a channel in use no chain is loaded, and the mark would otherwise cut short the next
  // one.
  if (Channel(channel)->channelInUse >= 0) Channel(channel)->stopRequested = 1;
}

void StopVoiceChannel(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  // The slot is stopped at once, unlike RequestVoiceChannelStop, which lets the phrase finish.
  // This must precede the reset, which forgets the chain.
  if (const uint32_t slot = HeldSlot(c.slotInUse); slot != 0) StopStreamSlot(slot);
  FullReset(c);
}

void ReleaseVoiceChannelSlots(uint32_t channel) {
  VoiceChannel& c = *Channel(channel);
  for (be<uint32_t>* holder : {&c.slotA, &c.slotB}) {
    if (*holder != 0) {
      // The slot goes first, because its address is stored in the holder that is freed next.
      ReleaseStreamSlotObject(*holder);
      console::OperatorDelete(*holder);
    }
    *holder = 0;
  }
  // Both fields repeat the address of one of the freed holders, so they are cleared as well.
  c.slotInUse = 0;
  c.preloaded = 0;
}

}  // namespace game

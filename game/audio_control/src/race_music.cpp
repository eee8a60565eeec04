/*
 * Plays the race's music as a state machine stepped by UpdateRaceMusic: an opening voice line, a
 * track, a wait for the stream to stop, a pause, a voice line, then the next track. Construction
 * turns the music-track table into flat lists of playable records by group, and all selection
 * works on group and index within those lists. Player requests and the natural end of a track both
 * go through SetMusicRequest, which stores the request and lets ApplyMusicRequest act on the
 * current state. Sound comes from the shared stream manager, and the voice lines from a player
 * owned here.
 */
#include "game/audio_control/race_music.h"

#include <spdlog/logger.h>

#include <algorithm>

#include "console/heap.h"
#include "console/random.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/record_chain.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_lines.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/save_data/progress_block.h"
#include "game/sound/sound_system.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/front_end/record_tables.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// The order is the slot order of the class table: deletion in slot 0, the update in slot 1.
constexpr ClassSlot kRaceMusicSlots[] = {MakeClassSlot<&DeleteRaceMusicPlayer>(), MakeClassSlot<&UpdateRaceMusic>()};
constexpr ClassSlot kDiscJockeySlots[] = {MakeClassSlot<&DestroyVoiceLinePlayer>()};

GuestRef<RaceMusicPlayer> MusicOf(uint32_t player) { return GuestRef<RaceMusicPlayer>(player); }

int32_t ListWord(uint32_t array, int32_t i) { return Load<int32_t>(array + 4 * uint32_t(i)); }
void SetListWord(uint32_t array, int32_t i, int32_t value) { Store<int32_t>(array + 4 * uint32_t(i), value); }

// An array of `count` words (a count above 1073741823 asks for 0xFFFFFFFF
// bytes, which fails); 0 when the allocation fails.
uint32_t NewMusicList(int64_t count) {
  // 1073741823 words are 4294967292 bytes, the largest multiple of 4 that a 32-bit size can hold.
  const uint32_t bytes = count > 1073741823 ? 0xFFFFFFFFu : uint32_t(count * 4);
  return console::OperatorNewForInput(bytes);
}
void FreeMusicList(be<uint32_t>& array) {
  // Zeroing the field makes a second call do nothing.
  if (array != 0) console::OperatorDelete(array);
  array = 0;
}

uint32_t MusicStreamSlot() { return StreamManager() + uint32_t(offsetof(StreamManagerRecord, slot)); }

// The music-track table's head when every block of its chain holds the
// words a track record is read for; else 0 (logged).
uint32_t MusicTrackTable() {
  const uint32_t head = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kMusicTrackTableType));
  for (uint32_t b = head; b != 0; b = GuestRef<RecordBlock>(b)->next) {
    // One short block rejects the whole table, since record numbers run on through the chain and
    // could land in that block.
    if (GuestRef<RecordBlock>(b)->recordStride < kMusicTrackRecordBytes) {
      if (auto* log = CoreLogger()) log->warn("[sound] the music-track table's records are too short; no music");
      return 0;
    }
  }
  return head;
}

int32_t TrackWord(uint32_t table, int32_t record, uint32_t offset) {
  const uint32_t at = GetRecordInChain(table, record);
  // A record that is not found reads as 0, which TrackGroup then takes as no group.
  return at != 0 ? Load<int32_t>(at + offset) : 0;
}

int32_t TrackGroup(uint32_t table, int32_t record) {
  // Records number their groups from 1, the player's lists from 0. Values outside the range become
  // 0, meaning the track belongs to no group.
  const int32_t group = TrackWord(table, record, kMusicTrackGroup);
  return group >= 1 && group <= kMusicGroupLimit ? group : 0;
}

// A record plays unless it is group 3's track of kind 6 without the
// grant flag, or a group-4 track whose visibility byte of the secondary save
// record is 0 (or whose index lies outside its 64 bytes).
bool TrackPlayable(uint32_t table, int32_t record) {
  const int32_t group = TrackGroup(table, record);
  if (group == 0) return false;
  if (group == 3 && TrackWord(table, record, kMusicTrackKind) == 6 && Load<int32_t>(kMusicProgressWord) <= 0) {
    return false;
  }
  if (group == 4) {
    return SaveVisibilityByte(TrackWord(table, record, kMusicTrackUnlock)) != 0;
  }
  return true;
}

int32_t MusicGroupSize(const RaceMusicPlayer& p, int32_t group) {
  // An unknown group, -1 among them, counts as empty, so callers need no range check of their own.
  if (p.groupSizes == 0 || group < 0 || group >= p.groupCount) return 0;
  return ListWord(p.groupSizes, group);
}

// The record of the group's track `index`, or -1 when there is none.
int32_t MusicTrackRecord(const RaceMusicPlayer& p, int32_t group, int32_t index) {
  if (index < 0 || index >= MusicGroupSize(p, group) || p.groupStarts == 0 || p.trackKeys == 0) return -1;
  // trackKeys holds the groups one after another. With sizes 3, 0 and 2 the starts are 0, 3 and 3,
  // so track 1 of group 2 is at position 4.
  return ListWord(p.trackKeys, ListWord(p.groupStarts, group) + index);
}

int32_t MusicRand() { return console::rand(); }

void SelectForRequest(uint32_t player, int32_t request) {
  switch (request) {
    case kMusicPreviousGroup: SelectPreviousGroup(player); break;
    case kMusicNextGroup: SelectNextGroup(player); break;
    case kMusicPreviousTrack: SelectPreviousTrack(player); break;
    case kMusicNextTrack: AdvanceMusicTrack(player); break;
    // A replay or a stop changes no selection, so the current track stays chosen.
    default: break;
  }
}

void SetMusicRequest(uint32_t player, int32_t request) {
  // The request is stored first because ApplyMusicRequest reads it, and UpdateRaceMusic looks at
  // it again when the stop is complete.
  MusicOf(player)->request = request;
  ApplyMusicRequest(player);
}

// In states 2 and 4 a stop is already under way. The request functions refuse new requests then,
// so the choice already made stands.
bool MusicStopping(const RaceMusicPlayer& p) { return p.state == 2 || p.state == 4; }

// Group selection: the new group's first track, or a random one and a new
// in-group order with the shuffle.
void EnterMusicGroup(uint32_t player, int32_t group) {
  auto p = MusicOf(player);
  p->currentGroup = group;
  const int32_t size = MusicGroupSize(*p, group);
  if (size <= 0) {
    // An empty group has no track, and -1 makes every later lookup find none.
    p->currentIndex = -1;
  } else if (p->groupShuffle != 0) {
    // The pick must come before the order is built, because BuildGroupPlayOrder puts the current
    // index at its head.
    p->currentIndex = MusicRand() % size;
    BuildGroupPlayOrder(player, -1);
  } else {
    p->currentIndex = 0;
  }
}

// Track selection one step forward (+1) or back (-1).
void StepMusicTrack(uint32_t player, int32_t step) {
  auto p = MusicOf(player);
  if (p->shuffleAll != 0) {
    const int32_t n = p->trackCount;
    if (n <= 0 || p->shuffleOrder == 0) {
      p->currentGroup = -1;
      p->currentIndex = -1;
      return;
    }
    // Adding n keeps the value from going negative on a step back: with 5 tracks, position 0 and
    // step -1 give 9 - 5, which is 4.
    p->orderPosition = (p->orderPosition + n + step) % n;
    // The shuffle order holds positions in trackKeys, not record numbers, so one more lookup is
    // needed.
    const int32_t position = ListWord(p->shuffleOrder, p->orderPosition);
    // The search writes through this address and the word after it, so currentIndex must directly
    // follow currentGroup in the record.
    const uint32_t at = player + uint32_t(offsetof(RaceMusicPlayer, currentGroup));
    if (position >= 0 && position < n) FindGroupAndIndex(player, ListWord(p->trackKeys, position), at, at + 4);
    return;
  }
  const int32_t size = MusicGroupSize(*p, p->currentGroup);
  if (size <= 0) {
    p->currentIndex = -1;
  } else if (p->groupShuffle != 0) {
    p->orderPosition = (p->orderPosition + size + step) % size;
    p->currentIndex = ListWord(p->groupOrder, p->orderPosition);
  } else {
    // The same wrap serves the plain order. An index of -1 with step 1 lands on track 0.
    p->currentIndex = (p->currentIndex + size + step) % size;
  }
}

}  // namespace

uint32_t ConstructRaceMusicPlayer(uint32_t player) {
  // Builds the lists in two passes over the table: the first counts each group's playable tracks,
  // the second files their records. A failed allocation leaves that list at 0, and the lookups
  // then find no track.
  WriteClassTable(kRaceMusicPlayerClass, kRaceMusicSlots);
  WriteClassTable(kDiscJockeyClass, kDiscJockeySlots);
  auto p = MusicOf(player);
  p->classTable = kRaceMusicPlayerClass;
  p->state = 0;
  p->request = 0;
  p->countdown = 0;
  p->orderPosition = 0;
  p->groupShuffle = 0;
  p->repeat = 0;
  p->muted = 0;
  p->shuffleAll = 0;
  p->trackCount = 0;
  p->groupCount = 0;
  p->groupSizes = 0;
  p->groupStarts = 0;
  p->trackKeys = 0;
  p->groupOrder = 0;
  p->shuffleOrder = 0;
  p->currentGroup = -1;
  p->currentIndex = -1;
  p->remainingMs = 0;
  p->musicLevel = kMusicMuteLevel;
  const uint32_t table = MusicTrackTable();
  p->trackTable = table;
  // The head block's own count and the count of the blocks after it are added, giving the range of
  // record numbers for the whole chain.
  const int32_t total =
      table == 0 ? 0
                 : int32_t(GuestRef<RecordBlock>(table)->recordCount +
                           (GuestRef<RecordBlock>(table)->next != 0 ? CountChainRecords(GuestRef<RecordBlock>(table)->next) : 0));
  int32_t groups = 0;
  // The highest group number is taken over all records, playable or not, so a group may exist with
  // size 0.
  for (int32_t r = 0; r < total; ++r) groups = std::max(groups, TrackGroup(table, r));
  p->groupCount = groups;
  p->groupSizes = NewMusicList(groups);
  p->groupStarts = NewMusicList(groups);
  if (p->groupSizes != 0 && p->groupStarts != 0) {
    for (int32_t g = 0; g < groups; ++g) SetListWord(p->groupSizes, g, 0);
    for (int32_t r = 0; r < total; ++r) {
      // This test must match the one in the filling pass; otherwise records would run past their
      // group's part of trackKeys.
      if (TrackPlayable(table, r)) {
        const int32_t g = TrackGroup(table, r) - 1;
        SetListWord(p->groupSizes, g, ListWord(p->groupSizes, g) + 1);
      }
    }
    int32_t n = 0;
    for (int32_t g = 0; g < groups; ++g) {
      // Each start is the sum of the sizes before it, and the final sum is the length of
      // trackKeys.
      SetListWord(p->groupStarts, g, n);
      n += ListWord(p->groupSizes, g);
    }
    p->trackCount = n;
    p->trackKeys = NewMusicList(n);
    const uint32_t counters = NewMusicList(groups);
    if (p->trackKeys != 0 && counters != 0) {
      for (int32_t i = 0; i < n; ++i) SetListWord(p->trackKeys, i, -1);
      for (int32_t g = 0; g < groups; ++g) SetListWord(counters, g, 0);
      for (int32_t r = 0; r < total; ++r) {
        if (!TrackPlayable(table, r)) continue;
        const int32_t g = TrackGroup(table, r) - 1;
        // The counter is the number of tracks already filed in the group, so records keep their
        // table order within it.
        SetListWord(p->trackKeys, ListWord(p->groupStarts, g) + ListWord(counters, g), r);
        SetListWord(counters, g, ListWord(counters, g) + 1);
      }
    }
    if (counters != 0) console::OperatorDelete(counters);
    // With four groups and nothing playable in the last, the count drops to three. Group steps
    // then pass it by, and SetMusicStartGroup turns setting 3 into group 0.
    if (groups >= 4 && ListWord(p->groupSizes, 3) == 0) p->groupCount = groups - 1;
  } else {
    p->groupCount = 0;
  }
  // Both orders have room for all tracks, so the play order of a group fits whatever its size.
  p->groupOrder = NewMusicList(p->trackCount);
  p->shuffleOrder = NewMusicList(p->trackCount);
  for (int32_t i = 0; i < p->trackCount; ++i) {
    if (p->groupOrder != 0) SetListWord(p->groupOrder, i, -1);
    if (p->shuffleOrder != 0) SetListWord(p->shuffleOrder, i, -1);
  }
  const uint32_t jockey = console::OperatorNewForInput(sizeof(VoiceLinePlayer));
  if (jockey != 0) {
    ConstructVoiceLinePlayer(jockey, 1, 1);
    // The class table is set after the construction so that slot 0 leads to
    // DestroyVoiceLinePlayer, which the player's destruction calls through it. Without memory the
    // field is 0 and the music runs without voice lines.
    GuestRef<VoiceLinePlayer>(jockey)->classTable = kDiscJockeyClass;
  }
  p->discJockey = jockey;
  // The master volume found here is the level that unmuting and the destruction put back.
  p->musicLevel = SndGetMasterVolume();
  p->currentGroup = 0;
  p->currentIndex = 0;
  if (auto* log = CoreLogger()) {
    log->info("[sound] race music: {} tracks in {} groups", int32_t(p->trackCount), int32_t(p->groupCount));
  }
  return player;
}

void DestroyRaceMusicPlayer(uint32_t player) {
  auto p = MusicOf(player);
  p->classTable = kRaceMusicPlayerClass;
  // The stop has to come before the jockey goes, since in state 3 it calls StopVoiceLine on it.
  if (p->state == 1 || p->state == 3) SetMusicRequest(player, kMusicStop);
  // The volume is put back here too, so a player destroyed while muted does not leave the rest of
  // the sound silent.
  SndSetMasterVolume(p->musicLevel);
  if (p->discJockey != 0) {
    const uint32_t jockey = p->discJockey;
    CallGuest<void>(Load<uint32_t>(Load<uint32_t>(jockey)), jockey, 1u);
    p->discJockey = 0;
  }
  FreeMusicList(p->shuffleOrder);
  FreeMusicList(p->groupOrder);
  FreeMusicList(p->trackKeys);
  FreeMusicList(p->groupStarts);
  FreeMusicList(p->groupSizes);
}

uint32_t DeleteRaceMusicPlayer(uint32_t player, uint32_t flags) {
  DestroyRaceMusicPlayer(player);
  // Bit 0 asks for the memory to be freed as well. The address is returned either way and must not
  // be used after that.
  if ((flags & 1) != 0) console::OperatorDelete(player);
  return player;
}

void UpdateRaceMusic(uint32_t player) {
  auto p = MusicOf(player);
  switch (p->state) {
    case 1: {
      const int32_t remaining = GetStreamSlotRemaining(MusicStreamSlot());
      // The fade starts on the one update where the remaining time crosses kMusicFadeMs, so it is
      // not started again as the time runs down. A track no longer than that from the start gets
      // no fade.
      if (p->remainingMs > kMusicFadeMs && remaining <= kMusicFadeMs) StartStreamFadeOut(StreamManager(), kMusicFadeMs);
      p->remainingMs = GetStreamSlotRemaining(MusicStreamSlot());
      if (IsManagedStreamStopped(StreamManager()) != 0) {
        // The end of a track is handled as a request, so it takes the same path through states 2
        // and 5 as a player's skip.
        SetMusicRequest(player, p->repeat != 0 ? kMusicReplay : kMusicNextTrack);
      }
      break;
    }
    case 2:
      // The next step waits until the stream has really stopped, as the new track uses the same
      // stream slot.
      if (IsManagedStreamStopped(StreamManager()) != 0) {
        if (p->request == kMusicStop) {
          p->state = 0;
        } else {
          p->countdown = kMusicPauseSteps;
          p->state = 5;
        }
      }
      break;
    case 3:
    case 4:
    case 6:
      // States 3, 4 and 6 all wait for the voice line to end. Without a jockey they pass on at the
      // next update.
      if (p->discJockey == 0 || IsVoiceLineIdle(p->discJockey) != 0) {
        if (p->request == kMusicStop) {
          p->state = 0;
        } else {
          PlayCurrentTrack(player);
        }
      }
      break;
    case 5:
      if (p->countdown > 0) p->countdown = p->countdown - 1;
      // The pause lasts kMusicPauseSteps updates, counted by calls and not by time.
      if (p->countdown <= 0) {
        // A replay or a step back goes straight to the track; other requests get a voice line
        // first and play from state 3.
        if (p->request == kMusicReplay || p->request == kMusicPreviousTrack) {
          PlayCurrentTrack(player);
        } else {
          if (p->discJockey != 0) PlayVoiceLine(p->discJockey, kBetweenTracksLineKind);
          p->state = 3;
        }
      }
      break;
    default:
      break;
  }
}

void SetMusicStartGroup(uint32_t player, int32_t setting) {
  auto p = MusicOf(player);
  // Settings 0 to 3 name a group; others turn on the shuffle over all tracks, which starts with
  // the track at the head of its order.
  if (setting < 0 || setting > 3) {
    p->shuffleAll = 1;
    ShuffleAllTracks(player);
    if (p->trackCount > 0 && p->shuffleOrder != 0 && p->trackKeys != 0) {
      const int32_t position = ListWord(p->shuffleOrder, 0);
      const uint32_t at = player + uint32_t(offsetof(RaceMusicPlayer, currentGroup));
      FindGroupAndIndex(player, ListWord(p->trackKeys, position), at, at + 4);
    }
    return;
  }
  // Setting 3 falls back to group 0 when the fourth group is absent or was dropped for having no
  // playable track.
  p->currentGroup = setting == 3 && p->groupCount < 4 ? 0 : setting;
  p->currentIndex = 0;
}

void StartRaceMusic(uint32_t player) {
  auto p = MusicOf(player);
  if (p->state != 0) return;
  // This replaces an earlier kMusicStop, which would otherwise send state 6 back to 0 as soon as
  // the opening line ends.
  p->request = kMusicReplay;
  if (p->discJockey != 0) PlayVoiceLine(p->discJockey, kOpeningLineKind);
  p->state = 6;
}

void RequestMusicStop(uint32_t player) {
  const int32_t state = MusicOf(player)->state;
  // Only a playing track or the line between tracks can be stopped. In the other states the call
  // does nothing.
  if (state == 1 || state == 3) SetMusicRequest(player, kMusicStop);
}

void RequestPreviousGroup(uint32_t player) {
  auto p = MusicOf(player);
  // With the shuffle over all tracks there is no group order to step through, so group requests
  // are refused.
  if (p->shuffleAll != 0 || MusicStopping(*p)) return;
  SetMusicRequest(player, kMusicPreviousGroup);
}

void RequestNextGroup(uint32_t player) {
  auto p = MusicOf(player);
  if (p->shuffleAll != 0 || MusicStopping(*p)) return;
  SetMusicRequest(player, kMusicNextGroup);
}

void RequestPreviousTrack(uint32_t player) {
  if (MusicStopping(*MusicOf(player))) return;
  // Length less remaining time is the time played. Up to and including kMusicBackLimit the request
  // goes to the track before; later it restarts the current one.
  const int32_t played = GetStreamSlotLength(MusicStreamSlot()) - GetStreamSlotRemaining(MusicStreamSlot());
  SetMusicRequest(player, played <= kMusicBackLimit ? kMusicPreviousTrack : kMusicReplay);
}

void RequestNextTrack(uint32_t player) {
  if (MusicStopping(*MusicOf(player))) return;
  SetMusicRequest(player, kMusicNextTrack);
}

void ToggleGroupShuffle(uint32_t player) {
  auto p = MusicOf(player);
  if (p->shuffleAll != 0) return;
  p->groupShuffle = p->groupShuffle != 0 ? 0 : 1;
  if (p->groupShuffle != 0) {
    // The current track heads the new order, so position 0 matches what is playing and the next
    // step moves to another. Turning the shuffle off keeps the current index.
    p->orderPosition = 0;
    BuildGroupPlayOrder(player, -1);
  }
}

void ToggleRepeat(uint32_t player) {
  auto p = MusicOf(player);
  p->repeat = p->repeat != 0 ? 0 : 1;
}

void ToggleMusicMute(uint32_t player) {
  auto p = MusicOf(player);
  p->muted = p->muted != 0 ? 0 : 1;
  // musicLevel itself is not changed by muting, which is how the old volume comes back.
  SndSetMasterVolume(p->muted != 0 ? kMusicMuteLevel : float(p->musicLevel));
}

void ApplyMusicRequest(uint32_t player) {
  auto p = MusicOf(player);
  switch (p->state) {
    case 1:
      // A selection of -1 means no track was opened, so there is no stream to stop.
      if (p->currentGroup != -1 && p->currentIndex != -1) StopManagedStream(StreamManager());
      // The new track is chosen at once, though it plays only after the stop. The title and group
      // name queries therefore already give the new choice during the wait.
      SelectForRequest(player, p->request);
      p->state = 2;
      break;
    case 3:
      SelectForRequest(player, p->request);
      if (p->discJockey != 0) StopVoiceLine(p->discJockey);
      p->state = 4;
      break;
    case 5:
      SelectForRequest(player, p->request);
      // Each request during the pause starts the count again, so quick presses in a row step
      // through tracks without playing them.
      p->countdown = kMusicPauseSteps;
      break;
    // In states 0, 2, 4 and 6 the request is kept but selects nothing.
    default:
      break;
  }
}

int32_t GetTrackTitleTextId(uint32_t player, int32_t group, int32_t index) {
  auto p = MusicOf(player);
  // -1 stands for the current group or track. If that is -1 too, no record is found and the result
  // is kMusicNoText.
  if (group == -1) group = p->currentGroup;
  if (index == -1) index = p->currentIndex;
  const int32_t record = MusicTrackRecord(*p, group, index);
  if (record < 0) return kMusicNoText;
  return TrackWord(p->trackTable, record, kMusicTrackTitle);
}

int32_t GetGroupNameTextId(uint32_t player, int32_t group) {
  auto p = MusicOf(player);
  if (group == -1) group = p->currentGroup;
  const int32_t record = MusicTrackRecord(*p, group, 0);
  if (record < 0) return kMusicNoText;
  // The name follows from the group number in the group's first record, which counts from 1: list
  // group 0 gives the base plus 1. An empty group has no such record and so no name.
  return kMusicGroupTextBase + TrackWord(p->trackTable, record, kMusicTrackGroup);
}

uint8_t IsMusicRepeatOn(uint32_t player) { return MusicOf(player)->repeat; }
uint8_t IsMusicShuffleOn(uint32_t player) { return MusicOf(player)->groupShuffle; }

void ShuffleAllTracks(uint32_t player) {
  auto p = MusicOf(player);
  const int32_t n = p->trackCount;
  if (n <= 0 || p->shuffleOrder == 0) return;
  for (int32_t i = 0; i < n; ++i) SetListWord(p->shuffleOrder, i, i);
  // Two swaps per track mix the order. As entries are only exchanged, each position stays in it
  // exactly once, and a swap with itself does no harm.
  for (int32_t k = 0; k < 2 * n; ++k) {
    const int32_t a = MusicRand() % n;
    const int32_t b = MusicRand() % n;
    const int32_t t = ListWord(p->shuffleOrder, a);
    SetListWord(p->shuffleOrder, a, ListWord(p->shuffleOrder, b));
    SetListWord(p->shuffleOrder, b, t);
  }
}

void BuildGroupPlayOrder(uint32_t player, int32_t group) {
  auto p = MusicOf(player);
  if (group == -1) group = p->currentGroup;
  const int32_t size = MusicGroupSize(*p, group);
  if (p->groupOrder == 0) return;
  // Entries past the group's size stay -1, so nothing of a larger group's order is left behind.
  for (int32_t i = 0; i < p->trackCount; ++i) SetListWord(p->groupOrder, i, -1);
  if (size <= 0) return;
  const int32_t current = p->currentIndex >= 0 ? int32_t(p->currentIndex) : 0;
  // The order starts as a rotation from the current track: size 4 and index 2 give 2, 3, 0, 1.
  for (int32_t i = 0; i < size; ++i) SetListWord(p->groupOrder, i, (current + i) % size);
  // With one track the swaps below would take a remainder by 0.
  if (size <= 1) return;
  for (int32_t k = 0; k < 2 * size; ++k) {
    // Places start at 1, so the current track keeps the head while the others are mixed.
    const int32_t a = 1 + MusicRand() % (size - 1);
    const int32_t b = 1 + MusicRand() % (size - 1);
    const int32_t t = ListWord(p->groupOrder, a);
    SetListWord(p->groupOrder, a, ListWord(p->groupOrder, b));
    SetListWord(p->groupOrder, b, t);
  }
}

// Searches the groups in turn for a record. If it is in none of them, neither output is written
// and the caller's values stay.
void FindGroupAndIndex(uint32_t player, int32_t record, uint32_t group_out, uint32_t index_out) {
  auto p = MusicOf(player);
  for (int32_t g = 0; g < p->groupCount; ++g) {
    const int32_t size = MusicGroupSize(*p, g);
    for (int32_t i = 0; i < size; ++i) {
      if (MusicTrackRecord(*p, g, i) == record) {
        Store<int32_t>(group_out, g);
        Store<int32_t>(index_out, i);
        return;
      }
    }
  }
}

void SelectNextGroup(uint32_t player) {
  const int32_t g = MusicOf(player)->groupCount;
  // The index wraps round the groups: of three, group 2 leads to 0. From -1 the step gives 0, and
  // with no groups at all the selection becomes -1.
  EnterMusicGroup(player, g > 0 ? (MusicOf(player)->currentGroup + 1 + g) % g : -1);
}

void SelectPreviousGroup(uint32_t player) {
  const int32_t g = MusicOf(player)->groupCount;
  // Adding the count twice keeps the value from going negative even from -1 with a single group:
  // -1 + 1 - 1 + 1 is 0.
  EnterMusicGroup(player, g > 0 ? (MusicOf(player)->currentGroup + g - 1 + g) % g : -1);
}

void AdvanceMusicTrack(uint32_t player) { StepMusicTrack(player, 1); }
void SelectPreviousTrack(uint32_t player) { StepMusicTrack(player, -1); }

void PlayCurrentTrack(uint32_t player) {
  auto p = MusicOf(player);
  const int32_t record = MusicTrackRecord(*p, p->currentGroup, p->currentIndex);
  if (record >= 0) OpenStreamContent(StreamManager(), TrackWord(p->trackTable, record, kMusicTrackStream));
  // Read after the opening, so the fade test in UpdateRaceMusic compares against the new track.
  // The state becomes 1 even when no record was found; the next update then judges the stream as
  // it stands.
  p->remainingMs = GetStreamSlotRemaining(MusicStreamSlot());
  p->state = 1;
}

void RegisterRaceMusicRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kRaceMusicSlots);
  RegisterClassTable(builder, kDiscJockeySlots);
}

}  // namespace game

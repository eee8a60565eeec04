// The race commentary object, its cue requests and its frame step.

#include "game/hud/race_commentary.h"

#include <cstring>

#include "game/audio_control/voice_system.h"
#include "game/data_tables/record_block.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/save_data/progress_block.h"
#include "game/support/once_flag.h"
#include "game/support/ppc_support.h"
#include "commentary_internal.h"
#include "rex/logging.h"
#include "rex/memory.h"

#include <spdlog/logger.h>

namespace game {

using namespace commentary;

namespace {

// Both flags outlive a single race, so a missing record or zero weights is logged once per run of
// the program and not at each reset.
OnceFlag g_no_record_logged;
OnceFlag g_no_weights_logged;

constexpr int32_t kFinished = 2;

// Deferred cues do not play when asked for. RequestCommentaryCue parks them in the player's
// pending slot and FlushPendingCues posts them at the start of a later step.
bool IsDeferredCue(int32_t cue) { return (cue >= 44 && cue <= 57) || (cue >= 149 && cue <= 155) || cue == 157; }

void PlayCue(RaceCommentary& c, int32_t cue, int32_t player) {
  // PostVoiceEvent (which other code calls PlayStreamCue); the player is the
  // commentary's: the voice has one director.
  CallGuest<int32_t>(kPostVoiceEventAddress, kVoiceSystemAddress, cue);
  // The value 1 is what RearmPlayedCues looks for. Until it is cleared, further requests for this
  // cue and player are dropped. There is no range check here, so callers must pass a cue and
  // player within the table.
  c.played[cue][player] = 1;
}

int32_t PlayersInPlay() { return S().header.raceKind == kGameModeTwoPlayers ? 2 : 1; }

// The course intro cue of a course index (0 to 29).
int32_t CourseIntroCue(uint32_t course) {
  // Two neighbouring course indices share a cue: 18 and 19 both give entry 9, cue 15, while 20 and
  // 21 give cue 14, so the cues are not in strict rising order. An index above 29 would read past
  // the table; PlayRaceIntroCue tests for that first.
  constexpr int32_t kCues[15] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 16, 17, 18, 19};
  return kCues[course / 2];
}

}  // namespace

namespace commentary {

// A linear congruential step modulo 2^32, relying on unsigned wrap; a seed of 0 becomes
// 1013904223. Multiplier and increment are both odd, so the lowest bit merely alternates from step
// to step, which is why the reset shifts it out before using a draw.
uint32_t StepCommentarySeed(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  const uint32_t seed = uint32_t(c.seed) * 1664525u + 1013904223u;
  c.seed = seed;
  return seed;
}

}  // namespace commentary

// ---- Object and cue requests -------------------------------------------------------

void RequestCommentaryCue(uint32_t commentary, int32_t cue, int32_t player) {
  RaceCommentary& c = *Object(commentary);
  // The unsigned casts let one comparison per index reject negative values as well as large ones:
  // -1 becomes 0xFFFFFFFF.
  if (uint32_t(cue) >= uint32_t(kCommentaryCueCount) || uint32_t(player) >= uint32_t(kCommentaryPlayers)) return;
  if (c.played[cue][player] != 0) return;
  if (IsDeferredCue(cue)) {
    // There is one slot per player, so a second deferred request before the next flush replaces
    // the first. The replaced cue was not marked as played and can be asked for again.
    c.pending[player] = cue;
    return;
  }
  PlayCue(c, cue, player);
}

// StepRaceCommentary calls this before its rules, so a deferred cue raised by a rule waits until
// the next step. The slot is emptied whether or not the cue was posted, and -1 marks it empty
// because 0 is a valid cue.
void FlushPendingCues(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  for (int32_t p = 0; p < kCommentaryPlayers; ++p) {
    const int32_t cue = c.pending[p];
    if (cue < 0) continue;
    if (cue < kCommentaryCueCount && c.played[cue][p] == 0) PlayCue(c, cue, p);
    c.pending[p] = -1;
  }
}

// Counts the steps since a cue was played and lets it play again once the record's limit is
// reached. With a limit of 3, the third call clears the flag; limits of 0 and 1 both clear it on
// the first call. A negative limit keeps the cue silent for that player until the next reset.
void RearmPlayedCues(uint32_t commentary, int32_t player) {
  RaceCommentary& c = *Object(commentary);
  if (c.record == 0) return;
  const CommentaryRecord& record = *GuestRef<CommentaryRecord>(c.record);
  for (int32_t n = 0; n < kCommentaryCueCount; ++n) {
    const int32_t limit = record.rearmCounts[n];
    if (limit < 0 || c.played[n][player] != 1) continue;
    const int32_t count = c.rearmFrames[n][player] + 1;
    c.rearmFrames[n][player] = count;
    if (count >= limit) {
      c.played[n][player] = 0;
      c.rearmFrames[n][player] = 0;
    }
  }
}

// Takes record 0 of the chain, or stores 0 when there is no chain. A record of 0 is the state in
// which UpdateRaceCommentary asks for nothing.
void LoadCommentaryRecord(uint32_t commentary) {
  const uint32_t chain = Load<uint32_t>(kCommentaryChainHead);
  Object(commentary)->record = chain != 0 ? GetRecordInChain(chain, 0) : 0;
}

// Clears the whole object, then fills in what must not be zero. The order matters: the seed has to
// be stored before the first draw, and the record loaded before its weights are read.
void ResetRaceCommentary(uint32_t commentary) {
  std::memset(GuestToHost(commentary), 0, sizeof(RaceCommentary));
  RaceCommentary& c = *Object(commentary);
  const bool state = State() != 0;
  c.players[0] = state ? State() + uint32_t(offsetof(RaceState, players[0])) : 0;
  c.players[1] = state ? State() + uint32_t(offsetof(RaceState, players[1])) : 0;
  // The seed is the first word of the game object. Without that object it is 0, and the draws
  // below then follow the same sequence at each reset.
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  c.seed = game != 0 ? Load<uint32_t>(game) : 0;
  LoadCommentaryRecord(commentary);
  if (c.record == 0) {
    if (g_no_record_logged.First()) {
      if (auto* log = rex::GetLogger("core")) log->warn("[commentary] no commentary record (table type 14): no cues");
    }
  } else {
    // The cue set: a weighted pick over the record's four weights.
    const CommentaryRecord& record = *GuestRef<CommentaryRecord>(c.record);
    uint32_t total = 0;
    for (const auto& w : record.cueSetWeights) total += uint32_t(int32_t(w));
    // The draw is made even when the weights sum to 0, so with a record loaded the course intro
    // toss below is the second draw.
    const uint32_t v = StepCommentarySeed(commentary) >> 1;
    if (total == 0) {
      // The division traps; the handler logs and the pick finds nothing.
      ppc_trap(rex::CurrentContext(), rex::GuestBase(), 0);
      if (g_no_weights_logged.First()) {
        if (auto* log = rex::GetLogger("core")) log->warn("[commentary] the cue-set weights sum to 0: set 0 is used");
      }
    } else {
      // Walks the running sum until it passes r. With weights 1, 2, 0, 1 the total is 4: r = 0
      // picks set 0, r = 1 or 2 picks set 1, and r = 3 picks set 3. A set of weight 0 adds nothing
      // to the sum and so cannot be picked.
      const uint32_t r = v % total;
      uint32_t sum = 0;
      for (int32_t set = 0; set < 4; ++set) {
        sum += uint32_t(int32_t(record.cueSetWeights[set]));
        if (sum > r) {
          c.cueSet = set;
          break;
        }
      }
    }
  }
  // Setting 1 forces the course intro and 2 turns it off; other values leave it to a coin toss on
  // one bit of the next draw. PlayRaceIntroCue reads the result.
  const int32_t intro = Load<int32_t>(kProgressBlock + kProgressIntroSetting);
  if (intro == 1) {
    c.courseIntro = 1;
  } else if (intro == 2) {
    c.courseIntro = 0;
  } else {
    c.courseIntro = (StepCommentarySeed(commentary) >> 1) & 1;
  }
  c.phase = 0;
  c.countdownFrames = 0;
  c.racingFrames = 0;
  c.lowValueFrames = 0;
  // The clear above left 0 in both slots, which the first flush would take for cue 0.
  c.pending[0] = -1;
  c.pending[1] = -1;
  std::memset(c.played, 0, sizeof(c.played));
  std::memset(c.snapshots, 0, sizeof(c.snapshots));
  const int32_t level = state ? LevelWord() : 0;
  // Levels 0 and 1 get the short distance, 4 with the values written below, and others get 8. The
  // unsigned cast puts a negative level with the others.
  c.firstLapDistance = ImageFloat(uint32_t(level) < 2 ? kFirstLapDistanceShort : kCommentaryLimit);
  c.zoneState = 0;
  c.zoneIndex = 0;
  c.placeLostFrames = 0;
  c.placeLostCar = 0;
  c.placeGainedFrames = 0;
  c.placeGainedCar = 0;
  c.placeLostActive = 0;
  c.placeGainedActive = 0;
  // Copied at the reset, so a later change to the race state's word leaves this start value as it
  // was.
  c.recordWordAtStart = state ? S().targetTotalTime : 0;
}

// ---- Frame step ----------------------------------------------------------------------

int32_t UpdateRaceCommentary(uint32_t commentary, int32_t mode) {
  // A paused frame returns before anything is counted, so frame counters and rearm counts stand
  // still during a pause.
  if (GamePausedByEitherByte()) return 0;
  // Without its record the race gets no cue (the reset logged it).
  if (commentary == 0 || Object(commentary)->record == 0 || State() == 0) return 1;
  // Mode 0 asks for the intro cue, and mode 1 either runs the step or, once presetRun is non-zero,
  // only asks for the race-over cue. Other modes do nothing but still return 1. Repeated calls are
  // harmless because the played flags drop a repeated request.
  if (mode == 0) {
    PlayRaceIntroCue(commentary);
  } else if (mode == 1) {
    if (S().presetRun != 0) {
      PlayRaceOverCue(commentary);
    } else {
      StepRaceCommentary(commentary);
    }
  }
  return 1;
}

// The difference mode has its own cue and ignores the course intro choice. In the course intro
// branch an index above 29 asks for no cue at all; it does not fall back to the mode's cue.
int32_t PlayRaceIntroCue(uint32_t commentary) {
  const int32_t mode = S().header.raceKind;
  if (mode == kGameModeDifference) {
    RequestCommentaryCue(commentary, 1, 0);
  } else if (Object(commentary)->courseIntro != 0) {
    const uint32_t course = Load<uint32_t>(State() + uint32_t(offsetof(RaceState, settings)) + kSettingsCourseIndex);
    if (course <= 29) RequestCommentaryCue(commentary, CourseIntroCue(course), 0);
  } else {
    // Cue 0 is a real cue here, the one for all remaining cases: mode 0 with grade 3 gives cue 4,
    // with any other grade cue 0.
    const int32_t cue = mode == kGameModeFour                                   ? 2
                        : mode == kGameModeTwoPlayers                           ? 3
                        : mode == 0 && S().header.grade == 3             ? 4
                                                                                : 0;
    RequestCommentaryCue(commentary, cue, 0);
  }
  return 0;
}

void PlayRaceOverCue(uint32_t commentary) {
  const int32_t mode = S().header.raceKind;
  // Nothing is marked as played while one of the two words holds the cue back, so it goes out on
  // the first call after both are 0.
  if (Load<uint8_t>(kRaceOverHoldByte) != 0 || S().hudSetupWords[6] != 0 || mode == kGameModeFour) return;
  RequestCommentaryCue(commentary, mode == kGameModeDifference ? 134 : 133, 0);
}

// The order is flush, rules, then snapshot. The rules compare the live player values with the
// snapshot of the step before; taking it earlier would hide each change from them. From phase 2 on
// no rules run, but flushing, snapshots and rearming go on.
int32_t StepRaceCommentary(uint32_t commentary) {
  FlushPendingCues(commentary);
  RaceCommentary& c = *Object(commentary);
  // The else-if chain means a phase raised inside a rule routine takes effect in the next step.
  if (c.phase == 0) {
    RunCountdownCommentary(commentary);
  } else if (c.phase == 1) {
    if (S().header.raceKind == kGameModeTwoPlayers) {
      RunTwoPlayerCommentary(commentary);
    } else {
      RunOnePlayerCommentary(commentary);
    }
  }
  for (int32_t p = 0; p < PlayersInPlay(); ++p) {
    CommentarySnapshot& s = c.snapshots[p];
    s.laps = Player(p).laps;
    s.place = Player(p).place;
    for (uint32_t i = 0; i < 3; ++i) s.levels[i] = Player(p).levels[i];
    RearmPlayedCues(commentary, p);
  }
  return 0;
}

// The race clock is 0 or below until the start. The tests run from the nearest threshold outwards:
// -9500 asks for nothing, -9000 gives word 0, -5900 word 1 and -2000 word 2. With cue set 1, -5900
// therefore asks for cue 25. The same cue is requested frame after frame, and the played flag
// keeps it from repeating.
void RunCountdownCommentary(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  const int32_t s = S().raceClock;
  const uint32_t set = kCountdownCueTable + 16 * uint32_t(c.cueSet);
  if (s > 0) {
    // Word 3 is the start cue, asked for in the first step with a clock above 0; raising the phase
    // then hands over to the racing rules.
    RequestCommentaryCue(commentary, Load<int32_t>(set + 12), 0);
    c.phase = c.phase + 1;
  } else {
    const float x = float(s);
    int32_t word = -1;
    if (x >= ImageFloat(kCountdownOneSecond)) {
      word = 2;
    } else if (x >= ImageFloat(kCountdownTwoSeconds)) {
      word = 1;
    } else if (x >= ImageFloat(kCountdownThreeSeconds)) {
      word = 0;
    }
    if (word >= 0) RequestCommentaryCue(commentary, Load<int32_t>(set + 4 * uint32_t(word)), 0);
  }
  c.countdownFrames = c.countdownFrames + 1;
}

void RunOnePlayerCommentary(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  // The finish is handled once: raising the phase to 2 keeps this routine from being called again
  // before a reset.
  if (S().raceProgress == kFinished) {
    RuleRaceFinished(commentary);
    c.phase = c.phase + 1;
    return;
  }
  RuleEarlyCarWordCue(commentary, 0);
  RuleFirstLapDistanceCue(commentary, 0);
  // A snapshot below 0 is left out, so a lap counter going from -1 to 0 is not a completed lap,
  // while 0 to 1 is.
  const int32_t laps = c.snapshots[0].laps;
  if (laps >= 0 && laps < Player(0).laps) RuleLapCompleted(commentary);
  // Once cue 113 or 114 counts as played, the rules in this block fall silent; those after it
  // still run.
  if (!Played(commentary, 113, 0) && !Played(commentary, 114, 0)) {
    if (S().header.raceKind != kGameModeDifference) {
      RuleNearbyCarStateCue(commentary);
      RuleNeighbourEventCue(commentary);
      RuleCarCloseBehind(commentary);
      RuleCarCloseAhead(commentary);
      RuleRepeatedPlaceSwaps(commentary);
      RulePlaceLostWatch(commentary);
      RulePlaceGainedWatch(commentary);
    }
    RulePlayerCarStateCues(commentary, 0);
    const uint32_t car = PlayerCar(0);
    if (car != 0 && Car(car).word28C != 0) RequestCommentaryCue(commentary, 110, 0);
    RuleOwnEventCue(commentary);
    RuleCarTableFlagCue(commentary);
    RuleFinalLapCueA(commentary, 0);
    RuleFinalLapCueB(commentary, 0);
    RuleZoneTimingCue(commentary);
  }
  RuleValueLadderCue(commentary);
  if (S().players[0].holdFlag != 0) RequestCommentaryCue(commentary, 146, 0);
  RuleCarFloatsLowTimerCue(commentary);
  RuleLowValueTimerCue(commentary);
  // Raised last, so the first racing step's rules run before the count has moved.
  c.racingFrames = c.racingFrames + 1;
}

// Follows the one-player routine, but with a snapshot and a 113/114 gate for each player, so one
// player's gate does not silence the other. The finish and event rules take no player and run once
// per step.
void RunTwoPlayerCommentary(uint32_t commentary) {
  RaceCommentary& c = *Object(commentary);
  if (S().raceProgress == kFinished) {
    RuleRaceFinished(commentary);
    c.phase = c.phase + 1;
    return;
  }
  for (int32_t p = 0; p < 2; ++p) {
    RuleEarlyCarWordCue(commentary, p);
    RuleFirstLapDistanceCue(commentary, p);
    const int32_t laps = c.snapshots[p].laps;
    if (laps >= 0 && laps < Player(p).laps) RuleTwoPlayerLapCompleted(commentary, p);
    if (!Played(commentary, 113, p) && !Played(commentary, 114, p)) {
      RulePlayerCarStateCues(commentary, p);
      const uint32_t car = PlayerCar(p);
      if (car != 0 && Car(car).word28C != 0) RequestCommentaryCue(commentary, 110, p);
      RuleFinalLapCueA(commentary, p);
      RuleFinalLapCueB(commentary, p);
    }
  }
  RuleTwoPlayerEventCue(commentary);
  c.racingFrames = c.racingFrames + 1;
}

}  // namespace game

namespace game {

// Fills the cue table and thresholds that the reset, the countdown and the rules read, so it has
// to run before them.
void WriteCommentaryImageData() {
  // Countdown: four cue sets of the three counts (three, two and one
  // seconds before the start) and the start cue, cues 20 to 35.
  for (uint32_t set = 0; set < 4; ++set) {
    for (uint32_t word = 0; word < 4; ++word) {
      // Each set is 16 bytes, four words: set 0 holds cues 20 to 23 and set 3 holds 32 to 35.
      Store<int32_t>(kCountdownCueTable + 16 * set + 4 * word, int32_t(20 + 4 * set + word));
    }
  }
  // Race-clock units: 3,000 a second.
  Store<float>(kCountdownThreeSeconds, -9000.0f);
  // The countdown compares with >=, so a clock of exactly -6000 already counts as two seconds.
  Store<float>(kCountdownTwoSeconds, -6000.0f);
  Store<float>(kCountdownOneSecond, -3000.0f);
  // Course distances (course points): the first lap's call a quarter of a
  // short loop in, the gaps of "right behind" and "pulling away".
  Store<float>(kFirstLapDistanceShort, 4.0f);
  Store<float>(kNearGap, 0.5f);
  Store<float>(kFarGap, 4.0f);
  // Also the final lap's "close" difference (race-clock units) and the
  // highest of the three sum thresholds.
  Store<float>(kCommentaryLimit, 8.0f);
  Store<float>(kSumThresholdLow, 2.0f);
  // The ladder's thresholds lie below zero: a race that leaves its counter
  // at 0 asks for no ladder cue.
  for (uint32_t i = 0; i < 8; ++i) Store<float>(kLadderThresholds[i], -8.0f + float(i));
  Store<float>(kCloseBehindLimit, 1.0f);
  Store<float>(kCloseAheadLimit, -1.0f);
  Store<float>(kStateCueAheadLimit, -2.0f);
  Store<float>(kStateCueBehindLimit, 2.0f);
  // Two seconds of frames before a place change is judged.
  Store<float>(kPlaceWatchDelay, 120.0f);
  Store<float>(kPlaceLostLimit, 1.0f);
  Store<float>(kPlaceGainedLimit, 2.0f);
  // Speed shown (the HUD's factor) at or below which the car counts as
  // stopped.
  Store<float>(kLowValueLimit, 5.0f);
}

}  // namespace game

/*
 * Decides which packages each numbered load set needs and how much memory they take. Planning and
 * loading share `RequestLoadSetPackages`: a planner fills the request list, measures it, empties
 * it and stores the size, and the chains later fill the list again to load. The two agree only
 * while the screen key, race set-up and course order stay the same in between. Names are built
 * from fixed guest texts that `WriteLoadNames` must have written, and a name that is too long is
 * dropped with a warning instead of being cut.
 */
#include "game/game_flow/load_planners.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "game/audio_control/race_audio.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/language.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"

namespace game {

// The load names must start at or after the end of the menu texts, or `WriteLoadNames` would
// overwrite those.
static_assert(kLoadNames >= kMenuTextNamesEnd);

namespace {

// The progress block's course-variant word.
constexpr uint32_t kProgressCourseVariantOffset = offsetof(ProgressBlock, courseVariantWord);
// Selection kinds: 4 takes the opponents from the set-up's own entries;
// 0, 1 and 10 also request the course names.
constexpr int32_t kOwnOpponentsSelection = 4;
constexpr uint32_t kLastFiveCharacters = 5;
// `AdvanceCourseOrder` and `PlanLargestVariantSize` use the same length as plain numbers, so a
// change has to reach all three.
constexpr uint32_t kCourseOrderLength = 5;

GameStateObject& PlannerStateAt(uint32_t object) { return *GuestRef<GameStateObject>(object); }

uint32_t Name(LoadName name) { return LoadNameAddress(name); }
std::string NameText(LoadName name) { return rex::ReadGuestString(Name(name), kLoadNameRoom); }

void Warn(std::string_view what) {
  if (auto* log = CoreLogger()) log->warn("[flow] {}", what);
}

// Requests the package of a name built on the host: the name goes into a
// local guest buffer, as the caller's buffer would be.
void RequestText(const std::string& name) {
  // An empty name is what `FormatLoadName` returns on failure. The warning has been logged there,
  // so nothing more is said here.
  if (name.empty()) return;
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kLoadNameBufferSize);
  rex::WriteGuestString(buffer, name);
  RequestPackage(buffer);
}

void RequestFixed(LoadName name) { RequestPackage(Name(name)); }

// A name text of the set-up (a package name of an entry): at most a name
// buffer's length is read.
std::string EntryText(uint32_t address) { return rex::ReadGuestString(address, kLoadNameBufferSize); }

int32_t ActivePlayers(const GameStateObject& s) {
  const uint32_t kind = s.raceSetup.event.raceKind;
  // Race kind 3 always has two players, kind 2 only with `twoPlayer` set, and the rest have one.
  return kind == 3 || (kind == 2 && s.twoPlayer != 0) ? 2 : 1;
}

// The opponents' entries: the set-up's own with selection kind 4 (the
// first opponent-count of them), else the race entry list's.
template <typename Fn> void ForEachOpponent(const GameStateObject& s, Fn&& fn) {
  if (s.courseSelection.listMode == kOwnOpponentsSelection) {
    // The count comes from guest memory, so it is clamped to the array: -1 visits no entry, and a
    // count above the limit stops at the last one. The flag passed to `fn` tells which source an
    // entry came from.
    const int32_t count = std::clamp<int32_t>(s.raceSetup.event.gridSelector, 0, kRaceSetupOpponents);
    for (int32_t i = 0; i < count; ++i) fn(s.raceSetup.opponents[i], true);
    return;
  }
  const RaceEntryList& list = *GuestRef<RaceEntryList>(kRaceEntryList);
  const int32_t count = std::clamp<int32_t>(list.entryCount, 0, kRaceEntries);
  for (int32_t i = 0; i < count; ++i) fn(list.entries[i], false);
}

uint32_t ScreenTable() { return Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kScreenTableType)); }

uint32_t FindScreenRecord(uint32_t object) {
  const uint32_t table = ScreenTable();
  if (table == 0) return 0;
  return FindTableRecord(table, PlannerStateAt(object).screenKey, Name(kLoadC1), 0, kScreenTableMatchMode);
}

// The planning pattern: the set's requests, then the bytes they need.
uint32_t PlanRequested() {
  // The list must be empty before a set's requests go in and is emptied again here, so each size
  // covers one set alone.
  CollectRequestedPackages();
  const uint32_t size = PlanPackageLoads();
  ClearPackageRequests();
  return size;
}

}  // namespace

void WriteLoadNames() {
  for (uint32_t name = 0; name < kLoadNameCount; ++name) {
    rex::WriteGuestString(LoadNameAddress(LoadName(name)), kLoadNameTexts[name]);
  }
}

std::string FormatLoadName(LoadName format, const std::string& text) {
  // The text goes in as a guest text: format it through a local copy.
  GuestStackFrame frame;
  // The frame has to outlive the formatting, because the argument is the guest address of this
  // copy and not the text itself.
  const uint32_t copy = frame.Allocate(kLoadNameBufferSize + 1);
  // Callers read texts with a limit of `kLoadNameBufferSize` characters. A longer text therefore
  // arrives with exactly that length and is refused here, instead of passing as a shortened name.
  if (text.size() >= kLoadNameBufferSize) {
    Warn(fmt::format("the name \"{}\" is too long for a package name: nothing is requested for it", text));
    return {};
  }
  rex::WriteGuestString(copy, text);
  const std::array<console::PrintfArg, 1> with_text{console::PrintfArg(copy)};
  const std::string name = console::FormatPrintf(NameText(format), with_text);
  // The size must stay below the buffer's, as the terminator needs one byte.
  if (name.size() >= kLoadNameBufferSize) {
    Warn(fmt::format("the package name \"{}\" does not fit its buffer: it is not requested", name));
    return {};
  }
  return name;
}

std::string FormatLoadName(LoadName format, int32_t number) {
  const std::array<console::PrintfArg, 1> args{console::PrintfArg(number)};
  const std::string name = console::FormatPrintf(NameText(format), args);
  if (name.size() >= kLoadNameBufferSize) {
    Warn(fmt::format("the package name \"{}\" does not fit its buffer: it is not requested", name));
    return {};
  }
  return name;
}

std::string LanguagePackageName(LoadName name) {
  // The language path is formatted first and its result becomes the text of the F1 format.
  return FormatLoadName(kLoadF1, rex::ReadGuestString(FormatLanguagePath(Name(name)), kLoadNameBufferSize));
}

int32_t CourseVariantIndex(uint32_t object) {
  const GameStateObject& s = PlannerStateAt(object);
  if (s.useCourseOrder != 0) {
    const int32_t position = s.courseOrderPosition;
    // The cast turns a negative position into a large number, so one comparison covers both ends.
    if (uint32_t(position) >= kCourseOrderLength) {
      Warn(fmt::format("course order position {} is outside the order: variant 0", position));
      return 0;
    }
    // The stored order counts from 1 and the package names from 0: an entry of 5 gives variant 4.
    return s.courseOrder[position] - 1;
  }
  const int32_t word = Load<int32_t>(kProgressBlock + kProgressCourseVariantOffset);
  // Without the shuffled order, the progress block's word chooses: 3 gives variant 2, and 6 or
  // more falls back to variant 0.
  return word > 5 ? 0 : word - 1;
}

void AdvanceCourseOrder(uint32_t object) {
  GameStateObject& s = PlannerStateAt(object);
  s.courseOrderPosition = s.courseOrderPosition + 1;
  // Positions run 0 to 4 and then start over. The order is not shuffled again, so the same five
  // variants repeat in the same sequence. The position moves even when `useCourseOrder` is 0, but
  // then it isn't read.
  if (s.courseOrderPosition > 4) s.courseOrderPosition = 0;
}

void RequestCarPackages(uint32_t object) {
  const GameStateObject& s = PlannerStateAt(object);
  auto request_pair = [](const CarEntryRecord& entry) {
    for (uint32_t word : {kEntryPackageName, kEntrySecondPackageName}) {
      // The name constants are byte offsets into the entry. An entry without one of its two names
      // just requests the other.
      if (const uint32_t name = entry.words[word / 4]; name != 0) RequestPackage(name);
    }
  };
  for (int32_t p = 0; p < ActivePlayers(s); ++p) request_pair(s.raceSetup.players[p]);
  ForEachOpponent(s, [&](const CarEntryRecord& entry, bool) { request_pair(entry); });
  const int32_t kind = s.courseSelection.listMode;
  if (kind != kOwnOpponentsSelection && (kind == 0 || kind == 1 || kind == 10)) {
    RequestFixed(kLoadN13);
    RequestRacePackage(kGameStateCourseSelectionAddress);  // FormatRaceText
  }
}

void RequestCarExtraPackages(uint32_t object) {
  const GameStateObject& s = PlannerStateAt(object);
  RequestFixed(kLoadN14);
  auto request_extra = [](const CarEntryRecord& entry) {
    const uint32_t name = entry.words[kEntryPackageName / 4];
    if (name == 0) {
      Warn("a car entry names no car: no extra package is requested for it");
      return;
    }
    // The extra package's name is the car's package name put through the F1 format.
    RequestText(FormatLoadName(kLoadF1, EntryText(name)));
  };
  for (int32_t p = 0; p < ActivePlayers(s); ++p) request_extra(s.raceSetup.players[p]);
  ForEachOpponent(s, [&](const CarEntryRecord& entry, bool own) {
    // The set-up's own opponents skip empty entries without a word.
    if (own && entry.words[kEntryPackageName / 4] == 0) return;
    request_extra(entry);
  });
}

void RequestCoursePackages(uint32_t object) {
  const GameStateObject& s = PlannerStateAt(object);
  RequestFixed(kLoadN15);
  const uint32_t kind = s.raceSetup.event.raceKind;
  // Kinds 4 and 3 exclude each other, so N17 is requested once at most.
  if (kind == 4) {
    RequestFixed(kLoadN16);
    RequestFixed(kLoadN17);
  }
  if (kind == 3) {
    RequestFixed(kLoadN18);
    RequestFixed(kLoadN17);
  }
  RequestFixed(kLoadN19);
  RequestPackage(FormatLanguagePath(Name(kLoadN20)));
  RequestFixed(kLoadN21);
  if (const uint32_t name = s.raceSetup.players[0].words[1]; name != 0) RequestPackage(name);
  const uint32_t course = Load<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, event.courseName));
  // The first two characters of the course name are a package name of their own: a course "ab1N"
  // requests "ab".
  if (course != 0) RequestText(EntryText(course).substr(0, 2));
}

void RequestScreenTablePackages(uint32_t object) {
  GameStateObject& s = PlannerStateAt(object);
  const uint32_t record = FindScreenRecord(object);
  // The count is reset before the record is tested, so a failed lookup doesn't leave the names of
  // an earlier screen in force.
  s.screenTableNameCount = 0;
  if (record == 0) {
    Warn(fmt::format("no screen-table record has the key \"{}\": its screens request nothing",
                     rex::ReadGuestString(s.screenKey, kLoadNameBufferSize)));
    return;
  }
  const uint32_t table = ScreenTable();
  const uint32_t group = Load<uint32_t>(record + kScreenRecordGroup);
  uint32_t entry = 0;
  // The last match goes back in as the starting point, so each search continues behind it, and 0
  // ends the loop.
  while ((entry = FindTableRecord(table, group, Name(kLoadC2), entry, kScreenTableMatchMode)) != 0) {
    const int32_t count = s.screenTableNameCount;
    const std::string name = rex::ReadGuestString(Load<uint32_t>(entry), kLoadNameBufferSize);
    if (count >= kGameScreenTableNames) {
      Warn(fmt::format("screen-table record \"{}\" is past the {} a screen takes: skipped", name,
                       kGameScreenTableNames));
      // Skipped names don't raise the count, so the stored names stay without gaps. The search
      // goes on, and each further name gets its own warning.
      continue;
    }
    if (name.size() >= kGameScreenTableNameSize) {
      Warn(fmt::format("screen-table name \"{}\" is {} characters or longer: skipped", name, kGameScreenTableNameSize));
      continue;
    }
    std::memset(s.screenTableNames[count], 0, kGameScreenTableNameSize);
    // The copy has no terminator of its own. The length test above leaves at least one zero byte
    // from the `memset`.
    std::memcpy(s.screenTableNames[count], name.data(), name.size());
    s.screenTableNameCount = count + 1;
    RequestText(FormatLoadName(kLoadF3, name));
    RequestText(FormatLoadName(kLoadF4, name));
  }
  const int32_t count = s.screenTableNameCount;
  // The number of accepted names, not of matches, decides here. Three names request four more
  // packages (F5 to F8), four names request two (F7 and F8), and other counts request none.
  if (count == 3 || count == 4) {
    const std::string first(s.screenTableNames[0], strnlen(s.screenTableNames[0], kGameScreenTableNameSize));
    // Drops the last five characters of the first name: 12 characters leave the first 7. A name of
    // five or fewer leaves an empty text, which is still put through the formats.
    const std::string shortened = first.size() >= kLastFiveCharacters ? first.substr(0, first.size() - 5) : std::string();
    if (count == 3) {
      for (LoadName format : {kLoadF5, kLoadF6}) RequestText(FormatLoadName(format, shortened));
    }
    for (LoadName format : {kLoadF7, kLoadF8}) RequestText(FormatLoadName(format, shortened));
  }
  RequestFixed(kLoadN22);
}

void RequestScreenRecordPackages(uint32_t object) {
  // Requested before the lookup, so this package is loaded even when no record has the key.
  RequestPackage(FormatLanguagePath(Name(kLoadN23)));
  const uint32_t record = FindScreenRecord(object);
  if (record == 0) {
    Warn(fmt::format("no screen-table record has the key \"{}\": its screen records request nothing",
                     rex::ReadGuestString(PlannerStateAt(object).screenKey, kLoadNameBufferSize)));
    return;
  }
  const std::string name = EntryText(Load<uint32_t>(record));
  RequestText(FormatLoadName(kLoadF3, name));
  RequestText(FormatLoadName(kLoadF4, name));
  if (const uint32_t course = Load<uint32_t>(record + kScreenRecordCourseText); course != 0) RequestPackage(course);
}

void RequestCourseVariantPackage(uint32_t object) { RequestText(FormatLoadName(kLoadF2, CourseVariantIndex(object))); }

void RequestLoadSetPackages(uint32_t object, int32_t set) {
  const uint32_t course = Load<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, event.courseName));
  // Case numbers are the set numbers that the chains and planners use. Sets 7 and 8 both come from
  // the course name, once as it is and once through F1, and request nothing while the set-up has
  // no course.
  switch (set) {
    case 0: RequestFixed(kLoadN1); break;
    case 1: for (LoadName n : {kLoadN2, kLoadN3, kLoadN4}) RequestFixed(n); break;
    case 2: RequestText(LanguagePackageName(kLoadN5)); break;
    case 3: RequestText(LanguagePackageName(kLoadN6)); RequestFixed(kLoadN7); break;
    case 4: RequestFixed(kLoadN8); RequestFixed(kLoadN9); break;
    case 5: CollectCarSoundIds(RaceAudio(), 0); break;
    case 6: RequestRaceSoundFiles(RaceAudio()); break;
    case 7: if (course != 0) RequestPackage(course); break;
    case 8: if (course != 0) RequestText(FormatLoadName(kLoadF1, EntryText(course))); break;
    case 9: RequestCarPackages(object); break;
    case 10: RequestCarExtraPackages(object); break;
    case 11: RequestFixed(kLoadN10); break;
    case 12: RequestCoursePackages(object); break;
    case 13: for (LoadName n : {kLoadN11, kLoadN3, kLoadN4}) RequestFixed(n); break;
    case 14: RequestText(LanguagePackageName(kLoadN11)); RequestFixed(kLoadN9); break;
    case 15: RequestFixed(kLoadN12); break;
    // This also rewrites the object's screen-table names, so it does more than fill the request
    // list.
    case 16: RequestScreenTablePackages(object); break;
    case 17: RequestScreenRecordPackages(object); break;
    case 18: RequestCourseVariantPackage(object); break;
    default: Warn(fmt::format("there is no load set {}: nothing is requested", set)); break;
  }
}

uint32_t PlanLoadSetSize(uint32_t object, int32_t set) {
  RequestLoadSetPackages(object, set);
  return PlanRequested();
}

uint32_t PlanLargestVariantSize(uint32_t object) {
  int32_t largest = 0;
  // Each variant is measured alone and the largest size wins, not the sum: sizes of 30, 50 and 40
  // would give 50. Set 18 can then change its variant in the same arena without a new plan.
  for (int32_t v = 0; v < 5; ++v) {
    ClearPackageRequests();
    RequestText(FormatLoadName(kLoadF2, v));
    largest = std::max(largest, int32_t(PlanRequested()));
  }
  ClearPackageRequests();
  return uint32_t(largest);
}

void PlanFrontEndLoadSizes(uint32_t object) {
  GameStateObject& s = PlannerStateAt(object);
  for (int32_t set : {0, 1, 2, 3, 4, 15}) s.loadSetSizes[set] = PlanLoadSetSize(object, set);
  // This set gets a constant size, so its contents are not requested or measured here.
  s.loadSetSizes[kFixedSizeLoadSet] = kFixedLoadSetSize;
  s.loadSetSizes[11] = PlanLoadSetSize(object, 11);
  s.loadSetSizes[18] = PlanLargestVariantSize(object);
}

void PlanScreenRecordLoadSizes(uint32_t object) {
  GameStateObject& s = PlannerStateAt(object);
  // Just the four sets that tasks A3 to A7 load.
  for (int32_t set : {5, 6, 11, 17}) s.loadSetSizes[set] = PlanLoadSetSize(object, set);
}

void PlanRaceLoadSizes(uint32_t object) {
  GameStateObject& s = PlannerStateAt(object);
  // Covers the ten sets of chains 1 to 3. Chain 9 uses the same plan but loads neither 13 nor 14.
  // The sizes of sets 8, 10 and 14 also set the length of the scratch blocks.
  for (int32_t set = 5; set <= 14; ++set) s.loadSetSizes[set] = PlanLoadSetSize(object, set);
}

}  // namespace game

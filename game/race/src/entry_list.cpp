// The race entry list.
//
// BuildRaceEntries, in order: the seed and the settings into the list head;
// the player driver index; every car eligible, then the pool rule (or the
// fixed cars, which skip the draw); locked cars ineligible; the cars of the
// requested class become candidates (50 at most; ineligible ones start at
// weight 999); each entry draws the least-weight candidate, which then
// weighs the car penalty more and the cars of its group the group penalty
// more; then the three style indices of every entry by the same least-used
// rule; the entries after the count are marked empty.

#include "game/race/entry_list.h"
#include "game/race/race_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/audio_control/record_chain.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/game_flow.h"
#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "rex/memory.h"

namespace game {

namespace {

RaceEntryList& List(uint32_t list) { return *GuestRef<RaceEntryList>(list); }
uint32_t EntryAddress(uint32_t list, int i) {
  return list + uint32_t(offsetof(RaceEntryList, entries)) + uint32_t(i) * uint32_t(sizeof(CarEntryRecord));
}

// The build's working arrays (PickLeastWeightIndex takes weights and counts
// by address).
struct EntryBuildArea {
  CarEntryRecord candidates[kEntryCandidates];
  CarEntryRecord scratch;
  be<int32_t> weights[kEntryCandidates];
  be<int32_t> candidateCount;
  be<int32_t> styleWeights[3][kStyleCount];
  be<int32_t> styleCount;
};
static_assert(sizeof(EntryBuildArea) <= kRacePackageName - kEntryBuildArea);
EntryBuildArea& Area() { return *GuestRef<EntryBuildArea>(kEntryBuildArea); }
uint32_t AreaField(std::size_t offset) { return kEntryBuildArea + uint32_t(offset); }

constexpr uint32_t kSpecialGroups[] = {26, 27, 35, 34};
constexpr uint32_t kStandardStyles[] = {1, 3, 5, 8, 11, 15, 17, 18};
constexpr int32_t kPoolThreeFixed = -3;
constexpr int32_t kPoolOneFixed = -1;
constexpr int32_t kPoolAllButSpecial = 1;
constexpr int32_t kPoolAllButThreeSpecial = 2;
constexpr int32_t kStyleRuleStandard = 1;
constexpr int32_t kStyleRuleAZero = 8;
constexpr int32_t kStyleRuleBZero = 3;

void Log(spdlog::level::level_enum level, std::string_view message) {
  if (auto* log = CoreLogger()) log->log(level, "[race] {}", message);
}

// A key text for the log: at most 64 printable characters.
std::string KeyText(uint32_t address) {
  if (address == 0) return "(none)";
  std::string text;
  for (uint32_t i = 0; i < 64; ++i) {
    const char c = char(Load<uint8_t>(address + i));
    if (c == 0) return text;
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text + "...";
}

// Copies the car of key text `key` into entry i and sets its slot; a key
// that finds nothing leaves the entry as it was.
void CopyFixedCar(uint32_t list, uint32_t cars, int i, uint32_t key) {
  const uint32_t record = cars != 0 ? FindTableRecord(cars, key, 0, 0, kTextEqual) : 0;
  if (record == 0) {
    Log(spdlog::level::warn, fmt::format("no car has the key \"{}\"; entry {} stays empty", KeyText(key), i));
    return;
  }
  CopyEntryRecord(EntryAddress(list, i), record);
  List(list).slots[i] = i;
}

bool LockedByProgress(uint32_t record) {
  if (Load<int32_t>(record + kCarRecordLockKind) != kLockedUntilUnlocked) return false;
  const uint32_t index = Load<uint32_t>(record + kCarRecordUnlockIndex);
  // An index outside the unlock words counts as locked.
  if (index >= kCarUnlockWordCount) return true;
  return Load<uint32_t>(kCarUnlockWords + 4 * index) == 0;
}

void AddToAll(int32_t count, const std::array<uint8_t, kEntryCandidates>& flags, int32_t amount) {
  EntryBuildArea& a = Area();
  for (int32_t k = 0; k < count; ++k) {
    if (flags[k] == 0) a.weights[k] = a.weights[k] + amount;
  }
}

void DrawCars(uint32_t list, int32_t count, int32_t group_penalty, int32_t car_penalty) {
  EntryBuildArea& a = Area();
  RaceEntryList& l = List(list);
  const int32_t candidates = a.candidateCount;
  std::array<uint8_t, kEntryCandidates> car_used{}, group_used{};
  int32_t distinct_cars = 0, distinct_groups = 0;
  for (int v = 0; v < count; ++v) {
    const int32_t c = PickLeastWeightIndex(list, AreaField(offsetof(EntryBuildArea, weights)),
                                           AreaField(offsetof(EntryBuildArea, candidateCount)));
    if (c < 0 || c >= candidates) {
      Log(spdlog::level::err, fmt::format("no car of class {} to draw; entries {} to {} stay empty", int32_t(l.classKey),
                                          v, count - 1));
      for (int e = v; e < count; ++e) {
        l.entries[e].words[0] = 0;
        l.slots[e] = -1;
      }
      return;
    }
    l.entries[v] = a.candidates[c];
    l.slots[v] = v;
    a.weights[c] = a.weights[c] + car_penalty;
    if (car_used[c] == 0) {
      car_used[c] = 1;
      if (distinct_cars < car_penalty - 1) ++distinct_cars;
      else AddToAll(candidates, car_used, kExcludedWeight);
    }
    const uint32_t group = l.entries[v].words[kEntryGroup / 4];
    const bool group_new = group_used[c] == 0;
    for (int32_t k = 0; k < candidates; ++k) {
      if (a.candidates[k].words[kEntryGroup / 4] != group) continue;
      if (group_new) group_used[k] = 1;
      a.weights[k] = a.weights[k] + group_penalty;
    }
    if (group_new) {
      if (distinct_groups < group_penalty - 1) ++distinct_groups;
      else AddToAll(candidates, group_used, kExcludedWeight);
    }
  }
}

void DrawStyles(uint32_t list, const RaceEntrySettings& s, int32_t count, int32_t allow_all_styles) {
  EntryBuildArea& a = Area();
  RaceEntryList& l = List(list);
  bool allowed[kStyleCount] = {};
  auto allow_standard = [&] {
    for (uint32_t style : kStandardStyles) allowed[style] = true;
  };
  auto allow_standard_or_all = [&] {
    if (allow_all_styles == 0) allow_standard();
    else std::fill(std::begin(allowed), std::end(allowed), true);
  };
  if (s.listMode == 1) {
    allow_standard_or_all();
  } else if (s.styleRuleA == kStyleRuleStandard) {
    allow_standard();
  } else if (s.styleRuleA == kStyleRuleAZero || s.styleRuleB == kStyleRuleBZero) {
    allowed[0] = true;
  } else {
    allow_standard_or_all();
  }
  for (auto& weights : a.styleWeights) {
    for (uint32_t i = 0; i < kStyleCount; ++i) weights[i] = allowed[i] ? 0 : kExcludedWeight;
  }
  a.styleCount = int32_t(kStyleCount);
  for (int v = 0; v < count; ++v) std::memset(&l.styles[v], 0, sizeof(StyleBlock));
  for (int v = 0; v < count; ++v) {
    for (int r = 0; r < 3; ++r) {
      const uint32_t weights = AreaField(offsetof(EntryBuildArea, styleWeights) + r * sizeof(a.styleWeights[0]));
      const int32_t style = PickLeastWeightIndex(list, weights, AreaField(offsetof(EntryBuildArea, styleCount)));
      if (style < 0) continue;  // every style weighs too much: the record keeps style 0
      l.styles[v].records[r][0] = uint8_t(style);
      a.styleWeights[r][style] = a.styleWeights[r][style] + 1;
    }
  }
}

// Formats the race package name: the format text at `format` (at most 32
// bytes) with the settings' words, one conversion per word (flags and a
// width of at most two digits): d, i, u, x or X for a number, s for the
// guest text the word addresses (a record's name); %% is a percent sign.
// False when the conversions do not take exactly the words, a text is
// missing or empty, or the name does not fit `capacity` bytes with its
// terminator.
bool FormatPackageName(uint32_t format, std::span<const int32_t> numbers, uint32_t capacity, std::string& name) {
  name.clear();
  std::size_t used = 0;
  uint32_t i = 0;
  auto at = [&](uint32_t k) { return k < kRaceTextCapacity ? char(Load<uint8_t>(format + k)) : '\0'; };
  for (; i < kRaceTextCapacity && at(i) != '\0'; ++i) {
    const char c = at(i);
    if (c != '%') {
      name += c;
      continue;
    }
    if (at(i + 1) == '%') {
      name += '%';
      ++i;
      continue;
    }
    std::string spec = "%";
    uint32_t k = i + 1;
    while (std::string_view("-+ #0").find(at(k)) != std::string_view::npos && at(k) != '\0') spec += at(k++);
    for (int digits = 0; at(k) >= '0' && at(k) <= '9'; ++digits) {
      if (digits == 2) return false;
      spec += at(k++);
    }
    const char conversion = at(k);
    if (std::string_view("diuxXs").find(conversion) == std::string_view::npos || conversion == '\0') return false;
    if (used == numbers.size()) return false;
    spec += conversion;
    char text[kRacePackageNameCapacity];
    int n = 0;
    if (conversion == 's') {
      // The word is the guest address of a text (a record's name): a
      // missing or empty text names nothing.
      const uint32_t address = uint32_t(numbers[used++]);
      const std::string word_text = address != 0 ? rex::ReadGuestString(address, capacity) : std::string();
      if (word_text.empty() || word_text.size() >= capacity) return false;
      n = std::snprintf(text, sizeof(text), spec.c_str(), word_text.c_str());
    } else {
      n = std::snprintf(text, sizeof(text), spec.c_str(), numbers[used++]);
    }
    if (n < 0 || std::size_t(n) >= sizeof(text)) return false;
    name += text;
    i = k;
  }
  if (i == kRaceTextCapacity) return false;  // no terminator
  return used == numbers.size() && name.size() < capacity;
}

}  // namespace

void ClearRaceEntryList(uint32_t list) {
  RaceEntryList& l = List(list);
  l.seed = 0;
  l.settings.packageNumber = 0;
  l.classKey = 0;
  l.entryCount = 0;
  l.playerDriverIndex = 0;
  for (int i = 0; i < kRaceEntries; ++i) {
    l.entries[i].words[0] = 0;
    l.slots[i] = -1;
  }
}

int32_t PickLeastWeightIndex(uint32_t list, uint32_t weights, uint32_t countAddress) {
  RaceEntryList& l = List(list);
  l.seed = uint32_t(l.seed) * 1664525u + 1013904223u;
  int32_t n = Load<int32_t>(countAddress);
  if (n > kPickTieLimit) {
    Log(spdlog::level::err, fmt::format("{} weights to pick from; only the first {} are read", n, kPickTieLimit));
    n = kPickTieLimit;
  }
  std::array<int32_t, kPickTieLimit> ties;
  int32_t minimum = kPickLimit, tie_count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t w = Load<int32_t>(weights + 4 * uint32_t(i));
    if (w < minimum) {
      minimum = w;
      ties[0] = i;
      tie_count = 1;
    } else if (w == minimum && tie_count != 0) {  // 99,999 itself is never drawn
      ties[tie_count++] = i;
    }
  }
  if (tie_count == 0) return -1;
  const float fraction = Load<float>(kRandomFractionScale) * float(uint32_t(l.seed) >> 8);
  const float pick = fraction * float(tie_count);
  // A scale that does not keep the fraction in [0, 1) still picks a tie.
  const int32_t k = pick >= 0.0f && pick < float(tie_count) ? int32_t(pick) : tie_count - 1;
  return ties[k];
}

void BuildRaceEntries(uint32_t list, uint32_t seedSource, uint32_t settings, uint32_t, int32_t allowAllStyles,
                      int32_t groupPenalty, int32_t carPenalty) {
  RaceEntryList& l = List(list);
  const RaceEntrySettings& s = *GuestRef<RaceEntrySettings>(settings);
  EntryBuildArea& a = Area();

  // The car table: at most 200 records are examined.
  const uint32_t cars = ReadableTable(kCarTableType, kCarRecordStride, "car");
  uint32_t car_count = cars != 0 ? CountChainRecords(cars) : 0;
  if (car_count > kEntryBuildCars) {
    Log(spdlog::level::warn, fmt::format("the car table holds {} cars; the race entries come from the first {}",
                                         car_count, kEntryBuildCars));
    car_count = kEntryBuildCars;
  }

  l.seed = Load<uint32_t>(seedSource);
  l.settings = s;
  l.classKey = s.classKey;
  int32_t count = s.entryCount;
  if (count > kRaceEntries || count < 0) {
    Log(spdlog::level::warn, fmt::format("an entry count of {} is taken as {}", count, count < 0 ? 0 : kRaceEntries));
    count = std::clamp(count, 0, kRaceEntries);
  }
  l.entryCount = count;

  if (s.listMode == 0) l.playerDriverIndex = count == 1 ? 1 : count == 3 ? 3 : 20;
  else if (s.listMode == 1) l.playerDriverIndex = 20;
  else return;

  std::array<uint8_t, kEntryBuildCars> eligible;
  eligible.fill(1);
  auto exclude_groups = [&](std::span<const uint32_t> groups) {
    for (uint32_t i = 0; i < car_count; ++i) {
      const uint32_t group = Load<uint32_t>(GetRecordInChain(cars, int32_t(i)) + kCarRecordGroup);
      if (std::find(groups.begin(), groups.end(), group) != groups.end()) eligible[i] = 0;
    }
  };
  bool draw = true;
  if (s.listMode == 1) {
    exclude_groups(kSpecialGroups);
  } else if (s.poolRule == kPoolThreeFixed || s.poolRule == kPoolOneFixed) {
    const int fixed = s.poolRule == kPoolThreeFixed ? 3 : 1;
    for (int i = 0; i < fixed; ++i) CopyFixedCar(list, cars, i, s.fixedKeys[i]);
    draw = false;
  } else if (s.poolRule == kPoolAllButSpecial) {
    exclude_groups(kSpecialGroups);
  } else if (s.poolRule == kPoolAllButThreeSpecial) {
    exclude_groups(std::span(kSpecialGroups, 3));
  }

  if (draw) {
    for (uint32_t i = 0; i < car_count; ++i) {
      if (LockedByProgress(GetRecordInChain(cars, int32_t(i)))) eligible[i] = 0;
    }
    int32_t candidates = 0;
    const uint32_t scratch = AreaField(offsetof(EntryBuildArea, scratch));
    for (uint32_t i = 0; i < car_count && candidates < int32_t(kEntryCandidates); ++i) {
      CopyEntryRecord(scratch, GetRecordInChain(cars, int32_t(i)));
      if (int32_t(a.scratch.words[kEntryClassKey / 4]) != int32_t(l.classKey)) continue;
      a.candidates[candidates] = a.scratch;
      a.weights[candidates] = eligible[i] != 0 ? 0 : kExcludedWeight;
      ++candidates;
    }
    a.candidateCount = candidates;
    DrawCars(list, count, groupPenalty, carPenalty);
  }

  DrawStyles(list, s, count, allowAllStyles);
  for (int v = count; v < kRaceEntries; ++v) {
    l.entries[v].words[0] = 0;
    l.slots[v] = -1;
  }
}

void RequestRacePackage(uint32_t settings) {
  const RaceEntrySettings& s = *GuestRef<RaceEntrySettings>(settings);
  uint32_t format = 0;
  std::array<int32_t, 2> numbers{};
  std::size_t number_count = 0;
  if (s.listMode == 1) {
    format = kRacePackageFormatA;
    numbers = {s.packageNumberB, s.classKey};
    number_count = 2;
  } else if (s.listMode == 0) {
    format = kRacePackageFormatB;
    numbers = {s.packageNumber, 0};
    number_count = 1;
  } else {
    return;
  }
  std::string name;
  if (!FormatPackageName(format, std::span(numbers.data(), number_count), kRacePackageNameCapacity, name)) {
    Log(spdlog::level::err, fmt::format("the race package name format \"{}\" does not fit its numbers; no race "
                                        "package is requested",
                                        KeyText(format)));
    return;
  }
  std::memcpy(GuestToHost(kRacePackageName), name.c_str(), name.size() + 1);
  RequestNamedPackage(0, kRacePackageName);
}

void RaceEntryListInitialiser() {
  RaceEntryList& list = List(kRaceEntryListAddress);
  for (int i = 0; i < kRaceEntries; ++i) {
    list.entries[i].words[0] = 0;
    list.slots[i] = -1;
  }
  console::atexit(rex::HostRoutineAddress<&RaceEntryListExitRoutine>());
}

// The list holds nothing to release.
void RaceEntryListExitRoutine() {}

}  // namespace game

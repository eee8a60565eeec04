/*
 * Turns the sound configuration text into the SoundConfig block at a fixed guest address.
 * ParseSoundConfig clears the block, loads the text into a temporary key/value table on the guest
 * stack, then fills the groups, effect slots, voice limit classes and silence level from it. Too
 * many keys or a bad group parent stop the parse with a status, whereas surplus effect values or
 * an effect slot number out of range are only logged. Parsed records set defined, so a reader can
 * tell an absent key from one whose values are zero.
 */
#include "game/sound/sound_config.h"

#include <spdlog/logger.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "game/sound/key_value_table.h"
#include "game/sound/sound_data.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr std::string_view kConfigEndMarker = "end";
constexpr const char* kGroupKeyForms[] = {"grp{}", "group{}"};
constexpr const char* kCategoryKeyForms[] = {"categ{}", "category{}"};
constexpr std::string_view kRootWord = "root";
constexpr std::string_view kGroupPrefix = "grp";      // 3 characters
constexpr std::string_view kCategoryPrefix = "categ";  // 5 characters
constexpr std::string_view kSlotPrefix = "fx";         // 2 characters
constexpr std::string_view kSilenceKey = "silence";

GuestRef<SoundConfig> Config() { return GuestRef<SoundConfig>(kSoundConfigAddress); }

void WarnParse(std::string_view what) {
  if (auto* log = CoreLogger()) log->warn("[sound] sound configuration: {}", what);
}

std::string_view Text(uint32_t address) {
  return address != 0 ? rex::GuestStringView(address, kKeyValueScratchSize) : std::string_view();
}

// The decimal number after `prefix` at the start of `token`; false when the
// token has another form.
bool PrefixedNumber(std::string_view token, std::string_view prefix, long& number) {
  if (token.substr(0, prefix.size()) != prefix || token.size() == prefix.size()) return false;
  const std::string rest(token.substr(prefix.size()));
  // strtol gives 0 for text without a number, so the first character is tested to keep such a
  // token from passing as number 0. A sign is let through, and callers check the range.
  if (!(rest[0] >= '0' && rest[0] <= '9') && rest[0] != '-' && rest[0] != '+') return false;
  number = std::strtol(rest.c_str(), nullptr, 10);
  return true;
}

// The first key form the table has, or an empty key.
std::string FoundKey(uint32_t table, const char* const (&forms)[2], uint32_t n) {
  // The short form is tried first and wins if the table has both.
  for (const char* form : forms) {
    std::string key = fmt::format(fmt::runtime(form), n);
    if (HasKey(table, key)) return key;
  }
  return {};
}

// Token 0 of a group line: the parent, or a failure status.
int32_t ReadParent(uint32_t table, const std::string& key, int16_t& parent) {
  const std::string token(Text(GetValueText(table, key, 0)));
  long number = 0;
  if (token == kRootWord) {
    parent = -1;
    return 0;
  }
  if (PrefixedNumber(token, kGroupPrefix, number)) {
  } else if (PrefixedNumber(token, kCategoryPrefix, number)) {
    // Categories share the group array, placed after the plain groups: "categ3" becomes index
    // kCategoryGroupBase + 3.
    number += kCategoryGroupBase;
  } else {
    WarnParse(fmt::format("{}: the parent \"{}\" is no group", key, token));
    return kSndConfigMalformed;
  }
  parent = int16_t(number);
  if (parent < 0 || parent >= int32_t(kSoundGroupCount)) {
    WarnParse(fmt::format("{}: the parent \"{}\" is outside the 96 groups", key, token));
    return kSndConfigMalformed;
  }
  return 0;
}

// A parent chain that comes back on itself would make every walk endless.
bool HasParentCycle() {
  auto config = Config();
  for (uint32_t g = 0; g < kSoundGroupCount; ++g) {
    int32_t at = int32_t(g);
    for (uint32_t steps = 0; at >= 0; ++steps) {
      // A chain without a cycle visits each group at most once, so more steps than there are
      // groups means one was met twice, as in 5 to 7 to 5.
      if (steps > kSoundGroupCount) return true;
      // A parent that was never defined ends the chain and is not an error here.
      if (at >= int32_t(kSoundGroupCount) || config->groups[at].defined == 0) break;
      at = config->groups[at].parent;
    }
  }
  return false;
}

int32_t ParseGroups(uint32_t table) {
  auto config = Config();
  for (uint32_t n = 0; n < 64; ++n) {
    const std::string key = FoundKey(table, kGroupKeyForms, n);
    if (key.empty()) continue;
    SoundGroupDef& def = config->groups[n];
    int16_t parent = -1;
    if (const int32_t status = ReadParent(table, key, parent); status != 0) return status;
    def.parent = parent;
    // Other groups may name the root as well, but group 0 must.
    if (n == 0 && parent != -1) {
      WarnParse("group 0 is the master group and has no parent");
      return kSndGroupRootExpected;
    }
    def.level = GetValueFloat(table, key, 1);
    def.pan = GetValueFloat(table, key, 2);
    def.pitch = GetValueInt(table, key, 3);
    // Written explicitly because the cleared block holds 0, which is a valid effect slot index.
    def.effectSlot = -1;
    def.defined = 1;
  }
  for (uint32_t c = 0; c < 32; ++c) {
    const std::string key = FoundKey(table, kCategoryKeyForms, c);
    if (key.empty()) continue;
    SoundGroupDef& def = config->groups[kCategoryGroupBase + c];
    int16_t parent = -1;
    if (const int32_t status = ReadParent(table, key, parent); status != 0) return status;
    def.parent = parent;
    def.level = GetValueFloat(table, key, 1);
    def.pan = 0.0f;
    def.pitch = 0;
    const std::string slot(Text(GetValueText(table, key, 2)));
    long k = 0;
    int16_t effect_slot = -1;
    if (PrefixedNumber(slot, kSlotPrefix, k)) {
      // Slots are numbered from 1 in the text and from 0 in the table, so "fx3" is stored as 2. A
      // token of another form means no slot and logs nothing.
      if (k >= 1 && k <= int32_t(kEffectSlotCount)) {
        effect_slot = int16_t(k - 1);
      } else {
        WarnParse(fmt::format("{}: effect slot {} is outside 1 to 32; no slot", key, slot));
      }
    }
    def.effectSlot = effect_slot;
    def.defined = 1;
  }
  // Has to wait until both loops are done, since a group may name a parent that is defined later.
  if (HasParentCycle()) {
    WarnParse("the group parents form a cycle");
    return kSndConfigMalformed;
  }
  return 0;
}

void ParseEffectSlots(uint32_t table) {
  auto config = Config();
  for (uint32_t s = 0; s < kEffectSlotCount; ++s) {
    const std::string key = fmt::format("fx{}", s + 1);
    if (!HasKey(table, key)) continue;
    EffectSlotDef& def = config->effectSlots[s];
    int32_t count = GetValueCount(table, key);
    if (count > int32_t(kEffectSlotValues)) {
      WarnParse(fmt::format("{}: {} values; the first 32 are kept", key, count));
      count = int32_t(kEffectSlotValues);
    }
    // Each value takes 4 bytes, whether integer or float, so 5 values give 20.
    def.valueBytes = uint32_t(4 * count);
    for (int32_t t = 0; t < count; ++t) {
      const std::string token(Text(GetValueText(table, key, t)));
      // The spelling picks the type, and both kinds share one array of 32-bit words. "0.5" is
      // stored as the float bits 0x3F000000 and "1f" as 0x3F800000, because strtod stops at the f,
      // while "7" is stored as the integer 7.
      if (token.find('f') != std::string::npos || token.find('.') != std::string::npos) {
        const float value = float(std::strtod(token.c_str(), nullptr));
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        def.values[t] = bits;
      } else {
        def.values[t] = uint32_t(int32_t(std::strtol(token.c_str(), nullptr, 10)));
      }
    }
    def.defined = 1;
  }
}

void ParseVoiceLimitClasses(uint32_t table) {
  auto config = Config();
  for (uint32_t v = 0; v < kVoiceLimitClassCount; ++v) {
    const std::string key = fmt::format("voices{}", v);
    if (!HasKey(table, key)) continue;
    // Lets a reader tell a limit of 0 from a class the text does not mention.
    config->classes[v].defined = 1;
    config->classes[v].limit = GetValueInt(table, key, 0);
  }
}

}  // namespace

int32_t ParseSoundConfig(uint32_t text) {
  auto config = Config();
  // Removes what an earlier parse left, so that groups missing from the new text do not stay
  // defined. A failed parse therefore does not bring the former configuration back.
  std::memset(&*config, 0, sizeof(SoundConfig));
  GuestStackFrame frame;
  const uint32_t table = frame.Allocate(sizeof(KeyValueTable));
  LoadKeyValueTable(table, text, kConfigEndMarker);
  // Checked before any key is read, so that an incomplete table is not taken for a text with keys
  // left out.
  if (KeyValueTableOverflowed(table)) {
    WarnParse("more than 127 keys; the sound system does not start");
    return kSndConfigMalformed;
  }
  if (const int32_t status = ParseGroups(table); status != 0) return status;
  ParseEffectSlots(table);
  ParseVoiceLimitClasses(table);
  config->silenceLevel =
      HasKey(table, kSilenceKey) ? GetValueFloat(table, kSilenceKey, 0) : Load<float>(kDefaultSilenceLevel);
  return 0;
}

// This address and the three below are fixed and stay the same across parses; only the contents
// change.
uint32_t GetGroupDefTable() { return kSoundConfigAddress + uint32_t(offsetof(SoundConfig, groups)); }
uint32_t GetEffectSlotDefTable() { return kSoundConfigAddress + uint32_t(offsetof(SoundConfig, effectSlots)); }
uint32_t GetVoiceLimitClassTable() { return kSoundConfigAddress + uint32_t(offsetof(SoundConfig, classes)); }
uint32_t GetSoundConfigScalars() { return kSoundConfigAddress + uint32_t(offsetof(SoundConfig, silenceLevel)); }

}  // namespace game

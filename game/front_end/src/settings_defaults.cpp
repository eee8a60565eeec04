/*
 * Fills a progress block in guest memory with its starting values and carries the option fields of
 * such a block over to the pads and the sound system. ResetGameSettings writes the block, taking
 * the player name and a few options from the system services, while ApplyOptionSettings only reads
 * it. A reset alone therefore reaches neither controller layouts nor volumes; they follow when
 * ApplyOptionSettings runs on the same block. ProgressBlockInitialiser resets the shared block,
 * logs the outcome and registers the exit routine.
 */
#include "game/front_end/settings_defaults.h"

#include <cstring>
#include <string>

#include "console/crt.h"
#include "console/xconfig.h"
#include "game/audio_control/sound_facade.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/game_actions.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/record_tables.h"
#include "game/online/online_data.h"
#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

constexpr int32_t kDefaultVolume = 90;
constexpr uint32_t kDefaultTint = 0x7F7F7F;
constexpr uint32_t kRegionWithFlag = 0xFF;

// A zero-terminated guest text of at most `room` bytes as a host string.
std::string GuestString(uint32_t address, uint32_t room) {
  const char* text = reinterpret_cast<const char*>(GuestToHost(address));
  return std::string(text, strnlen(text, room));
}

// Writes `text` into the name field, cut to the field's 31 characters.
void StoreName(ProgressBlock& p, const std::string& text) {
  // Clearing the whole field first leaves zeros behind a shorter name. The copy stops one byte
  // before the end, so even a 40-character name keeps a terminating zero.
  std::memset(p.playerName, 0, kPlayerNameSize);
  std::memcpy(p.playerName, text.data(), std::min<std::size_t>(text.size(), kPlayerNameSize - 1));
}

// The format text with each "%s" replaced by the name ("%%" is one percent
// sign; any other conversion is copied as it stands, so that the format of
// the image's data never reads more arguments than there are).
std::string FormatName(const std::string& format, const std::string& name) {
  std::string out;
  // One pass from left to right: "%s 100%%" with the name Ann gives "Ann 100%". The inserted name
  // is not scanned again, so a "%s" inside it stays as it is, and a lone "%" at the end of the
  // format is copied.
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += name;
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The 35 progression words' defaults, by position from 1: reward counters 6
// and 7 start at 1; positions 10, 12, 15, 18, 20, 22 and 25 have their own.
void ResetProgressionWords(ProgressBlock& p) {
  be<int32_t>* words = p.rewardCounters;  // positions 1 to 35 in a row
  // The loop below runs past the end of rewardCounters into the fields after it. This check stops
  // the build if a layout change makes the distance to unlockFlags anything other than 35 words of
  // 4 bytes.
  static_assert(offsetof(ProgressBlock, unlockFlags) - offsetof(ProgressBlock, rewardCounters) == 35 * 4);
  for (int i = 0; i < 35; ++i) words[i] = 0;
  words[6 - 1] = 1;
  words[7 - 1] = 1;
  words[10 - 1] = 3;
  words[12 - 1] = 6;
  words[15 - 1] = 8;
  words[18 - 1] = 2;
  words[20 - 1] = 3;
  words[22 - 1] = 6;
  words[25 - 1] = 8;
}

template <typename T, std::size_t N> void Fill(T (&words)[N], int32_t value) {
  for (auto& w : words) w = value;
}

}  // namespace

void ResetGameSettings(uint32_t block) {
  ProgressBlock& p = *GuestRef<ProgressBlock>(block);
  // The default name goes in first and stays when nobody is signed in or when the services return
  // no name address.
  StoreName(p, GuestString(kDefaultPlayerName, kDefaultPlayerNameSize));
  const int32_t user = SlotController(0);
  if (GetPlayerSigninState(kSystemServices, user) != 0) {
    const uint32_t name = GetActiveUserName(kSystemServices);
    if (name != 0) {
      StoreName(p, FormatName(GuestString(kPlayerNameFormat, kSettingsTextSize), GuestString(name, kGamerNameSize)));
    }
  }
  const SystemServices& services = *GuestRef<SystemServices>(kSystemServices);
  p.raceType = 0;
  p.selectedCategory = 1;
  Fill(p.categoryGroup, 1);
  Fill(p.categoryVariant, 1);
  p.stageKey = 1;
  p.optionWordA = 0;
  p.optionWordB = 0;
  // The profile values are taken as they stand at this moment. A profile read that finishes later
  // does not reach the block until the next reset, which is why the sign-in sequence of the status
  // screen resets only after its profile steps.
  p.firstProfileOption = int32_t(uint32_t(services.profileValue1));
  p.entryGroup = 1;
  p.entryOrdinal = 1;
  p.secondProfileOption = int32_t(uint32_t(services.profileValue2));
  p.rivalMode = 0;
  p.optionWord116 = 1;
  Fill(p.controllerLayout, int32_t(uint32_t(services.profileValue3)));
  Fill(p.flagWords, 1);
  Fill(p.vibration, 1);
  Fill(p.volumeLevels, kDefaultVolume);
  p.soundMode = 0;
  p.outputConfiguration = 0;
  p.arcadeAvailable = 1;
  p.arcadeScore = 0;
  // The whole region value must match: 0xFF gives 1, while a value with only some of those bits,
  // such as 0x01, gives 0.
  p.regionFlag = console::XGetGameRegion() == kRegionWithFlag ? 1 : 0;
  p.menuRequestFlag = 0;
  p.courseVariantWord = 1;
  p.menuSetting = 1;
  // The clear starts at onlineOptions but runs for a fixed byte count, not for the size of that
  // field. The fields laid out from there on must stay in agreement with kProgressClearedAreaSize.
  std::memset(&p.onlineOptions, 0, kProgressClearedAreaSize);
  p.playTimeSeconds = 0;
  p.progressFigure = 0;
  for (auto& part : p.paintIndex) Fill(part, 0);
  for (auto& part : p.paintTint) Fill(part, int32_t(kDefaultTint));
  p.localPlayerCount = 2;
  p.localLapCount = 3;
  p.localOptionA = 0;
  p.localOptionB = 3;
  Fill(p.localCategory, 1);
  Fill(p.localGroup, 1);
  Fill(p.localVariant, 1);
  Fill(p.localPlayerOption, 0);
  p.eventState = 0;
  p.lastResult = 0;
  p.eventCursor = 0;
  p.grantFlag = 0;
  Fill(p.selectedEvents, 0);
  // This must follow the fill, which would otherwise overwrite the -1 of the first entry with 0.
  p.selectedEvents[0] = -1;
  // The reward marks keep their values.
  Fill(p.eventStatus, 0);
  ResetProgressionWords(p);
  Fill(p.unlockFlags, 0);
  // The record times are reset only when the registry slot of the item table is filled; on a reset
  // before that, this step is skipped.
  if (Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kItemTableKind)) != 0) ResetRecordTimes(kProgressTable);
}

void StopPadVibration(uint32_t channel) {
  PadChannel& c = *GuestRef<PadChannel>(channel);
  // A slot outside 0 and 1 (also a negative one) has no switch to clear.
  const int8_t slot = c.kind;
  if (slot < 0 || slot >= 2) return;
  if (c.vibrationEnabled[slot] != 1) return;
  // Without a claim entry for the pad the motors are left alone, but the switch below is still
  // cleared.
  if (PadClaimEntry(c.slot) >= 0) {
    const float lowest = FrontEndFloat(FrontEndFloatA);
    for (int32_t motor = 0; motor < 4; ++motor) SetVibrationLevel(channel, motor, lowest);
  }
  c.vibrationEnabled[slot] = 0;
}

void ApplyOptionSettings(uint32_t block) {
  const ProgressBlock& p = *GuestRef<ProgressBlock>(block);
  for (int k = 0; k < kProgressPadCount; ++k) {
    const uint32_t record = ControllerRecordAddress(k);
    // Layouts are stored counting from 1 and handed over counting from 0, so a stored 1 selects
    // configuration 0.
    ResetControllerConfig(record, p.controllerLayout[k] - 1);
    PadChannel& c = *GuestRef<PadChannel>(ChannelOf(record));
    if (p.vibration[k] != 0) {
      // Only a switch that stands at 0 is raised to 1; another value is kept. The bounds test
      // comes first because the kind is used as an array index.
      if (c.kind >= 0 && c.kind < 2 && c.vibrationEnabled[c.kind] == 0) c.vibrationEnabled[c.kind] = 1;
    } else {
      StopPadVibration(ChannelOf(record));
    }
  }
  for (int32_t n = 0; n < kVolumeLevelCount; ++n) SndApplyVolumeSetting(kSoundFacadeState, n, p.volumeLevels[n]);
  // Sound modes 1 and 2 reach the sound system exchanged.
  constexpr int32_t kModeSetting[] = {0, 2, 1};
  const int32_t mode = p.soundMode;
  // The range test guards the table index. A mode outside 0 to 2 leaves the sound system's present
  // setting as it was.
  if (mode >= 0 && mode <= 2) SetVoiceSetSetting(kSoundFacadeState, 0, kModeSetting[mode]);
  const int32_t output = p.outputConfiguration;
  // Stored 0 is passed on as 2 and stored 1 as 1; for other values no output call is made.
  if (output == 0) SndSetOutputConfigChecked(kSoundFacadeState, 2);
  if (output == 1) SndSetOutputConfigChecked(kSoundFacadeState, 1);
  if (auto* log = CoreLogger()) {
    log->info("[settings] options applied: layouts {} {} {} {}, volumes {} {} {}, sound mode {}, output {}",
              int32_t(p.controllerLayout[0]), int32_t(p.controllerLayout[1]), int32_t(p.controllerLayout[2]),
              int32_t(p.controllerLayout[3]), int32_t(p.volumeLevels[0]), int32_t(p.volumeLevels[1]),
              int32_t(p.volumeLevels[2]), mode, output);
  }
}

void ProgressBlockInitialiser() {
  ResetGameSettings(kProgressBlock);
  const ProgressBlock& p = Progress();
  const char* fallback = reinterpret_cast<const char*>(GuestToHost(kDefaultPlayerName));
  const std::string_view default_name(fallback, strnlen(fallback, kDefaultPlayerNameSize));
  const std::string_view name(p.playerName, strnlen(p.playerName, kPlayerNameSize));
  if (auto* log = CoreLogger()) {
    log->info("[settings] defaults: player \"{}\", region flag {}", default_name, int32_t(p.regionFlag));
    if (name != default_name) log->info("[settings] player name \"{}\" (the signed-in user's)", name);
  }
  console::atexit(rex::HostRoutineAddress<&ProgressBlockExitRoutine>());
}

// Runs at exit and writes nothing but the record's class table word; the progress values stay
// untouched.
void ProgressBlockExitRoutine() { GuestRef<ProgressRecord>(kProgressRecord)->classTable = kProgressRecordClassTable; }

}  // namespace game

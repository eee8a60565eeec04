// The packages of the start-up list: their names and the names of the
// members it takes from them (game data, kept as image data), and the
// PackageObjects of the four packages that stay loaded for the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/main_loop/main_loop_data.h"

namespace game {

enum StartupName : uint32_t {
  kSoundSetupPackage,        // step 5: sound engine start-up data
  kSoundEngineData,
  kSoundEnvironmentData,
  kBankHeaderPackage,        // step 6: the banks' headers (stays loaded)
  kBankDataPackage,          //         the banks' data
  kFirstBank,
  kSecondBank,
  kRaceAudioPackage,         // step 7 (stays loaded)
  kStreamPackage,            // steps 9 and 11 (stays loaded)
  kStreamData0,
  kStreamData1,
  kStreamData2,
  kStreamData3,
  kStreamConfigA,
  kStreamConfigB,
  kDataTablePackage,         // step 14
  kDataTable0,
  kDataTable1,
  kDataTable3,
  kDataTable4,
  kDataTable5,
  kDataTable6,
  kDataTable7,
  kDataTable8,
  kDataTable9,
  kDataTable10,
  kEffectPackage,            // step 20 (stays loaded)
  kStartupNameCount,
};

inline constexpr const char* kStartupNameTexts[kStartupNameCount] = {
    "sound_setup",  "sound_engine",  "sound_environment", "sound_bank_headers", "sound_bank_data",
    "bank_menu",    "bank_race",     "race_audio",        "streams",            "stream_data_0",
    "stream_data_1", "stream_data_2", "stream_data_3",    "stream_config",      "stream_tracks",
    "data_tables",  "table_0",       "table_1",           "table_3",            "table_4",
    "table_5",      "table_6",       "table_7",           "table_8",            "table_9",
    "table_10",     "effect_resources",
};

static_assert([] {
  for (std::string_view text : kStartupNameTexts) {
    if (text.size() >= kStartupNameSize) return false;
  }
  return true;
}());

constexpr uint32_t StartupNameAddress(StartupName name) { return kStartupNames + kStartupNameSize * name; }
static_assert(StartupNameAddress(kStartupNameCount) <= kMainLoopImageDataEnd);

// The stream package's four data blocks, by slot.
inline constexpr StartupName kStreamDataMembers[] = {kStreamData0, kStreamData1, kStreamData2, kStreamData3};
// The data-table package's eleven blocks in registration order; the third
// bears the name of the second sound bank.
inline constexpr StartupName kDataTableMembers[] = {kDataTable0, kDataTable1, kSecondBank,  kDataTable3,
                                                    kDataTable4, kDataTable5, kDataTable6,  kDataTable7,
                                                    kDataTable8, kDataTable9, kDataTable10};

// PackageObjects of the run: the four resident packages and the one that a
// start-up step opens and releases for itself.
inline constexpr uint32_t kRaceAudioPackageObject = kMainLoopPackages + 0 * kMainLoopPackageStride;
inline constexpr uint32_t kStreamPackageObject = kMainLoopPackages + 1 * kMainLoopPackageStride;
inline constexpr uint32_t kBankHeaderPackageObject = kMainLoopPackages + 2 * kMainLoopPackageStride;
inline constexpr uint32_t kEffectPackageObject = kMainLoopPackages + 3 * kMainLoopPackageStride;
inline constexpr uint32_t kStepPackageObject = kMainLoopPackages + 4 * kMainLoopPackageStride;

// Stands in for the image's start-up names: writes them into guest memory.
void WriteStartupNames();

}  // namespace game

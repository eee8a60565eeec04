/*
 * Puts the save system's constant data into guest memory and registers its routines with the
 * function table builder. The class tables and the texts are written by separate functions, and
 * the save driver later reads the names, titles and formats by their fixed addresses. The one
 * piece of run-time state set here is the group of device flags for each storage user.
 */
#include "game/save_data/save_data.h"

#include <cstring>
#include <string_view>

#include "game/save_data/online_transfer.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data_area.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_slot_stand_ins.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/save_stream.h"
#include "game/save_data/slot_tasks.h"
#include "game/save_data/storage_task.h"

namespace game {

namespace {

// The terminator is copied as well, so the place at the address needs strlen + 1 bytes.
void WriteText(uint32_t address, const char* text) { std::memcpy(GuestToHost(address), text, std::strlen(text) + 1); }

// Units go through Store one by one so that they land in guest byte order. A text of n units takes
// 2 * n + 2 bytes: "Race data" has 9 units and takes 20.
void WriteWideText(uint32_t address, std::u16string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) Store<uint16_t>(address + 2 * uint32_t(k), text[k]);
  Store<uint16_t>(address + 2 * uint32_t(text.size()), 0);
}

// By game language: Japanese, English, French, German, Italian, Spanish.
constexpr std::u16string_view kTitles[kSaveLanguageCount] = {u"\u9032\u884C\u30C7\u30FC\u30BF", u"Progress",
                                                             u"Progression", u"Fortschritt", u"Progressi", u"Progreso"};
// The formats differ in the decimal sign alone. FiguresProgressName passes the same five arguments
// for all languages, so title, two kilometre parts and two mile parts must keep this order.
constexpr std::u16string_view kFiguresFormats[kSaveLanguageCount] = {
    u"%s %d.%d km / %d.%d mi", u"%s %d.%d km / %d.%d mi", u"%s %d,%d km / %d,%d mi",
    u"%s %d,%d km / %d,%d mi", u"%s %d,%d km / %d,%d mi", u"%s %d,%d km / %d,%d mi"};
// PrepareSaveDataBuffers picks the name by mode: 0 and 1 take the first two, 2 and 3 share the
// third.
constexpr const char* kThumbnails[3] = {"save_icon", "save_icon_race", "save_icon_online"};
// The figure's second unit: miles per kilometre.
constexpr float kMilesPerKilometre = 0.621371f;

}  // namespace

void WriteSaveDataTables() {
  WriteSaveStreamTables();
  WriteProgressRecordTables();
  WriteRaceDataRecordTables();
  WriteSlotTaskTables();
}

void WriteSaveDataImageData() {
  WriteNameTextTable();
  WriteText(kStoragePathFormat, "save:\\%s");
  WriteText(kDeviceDataName, "SaveDevice");
  WriteText(kProgressPackageName, "progress");
  WriteText(kProgressFilePattern, "*");
  Store<float>(kProgressConversionFactor, kMilesPerKilometre);
  WriteText(kSavePackageName, "fe_resident");
  for (uint32_t k = 0; k < 3; ++k) WriteText(kThumbnailNames + k * kThumbnailNameRoom, kThumbnails[k]);
  WriteWideText(kProgressPlainFormat, u"%s - %d");
  // The index is the game language, and the readers step by the same fixed room, so a title or
  // format has to fit its room with the terminator.
  for (uint32_t k = 0; k < uint32_t(kSaveLanguageCount); ++k) {
    WriteWideText(kProgressTitles + k * kProgressTitleRoom, kTitles[k]);
    WriteWideText(kProgressFiguresFormats + k * kProgressFormatRoom, kFiguresFormats[k]);
  }
  WriteWideText(kSlotSet1Title, u"Race data");
  WriteWideText(kSlotSet2Title, u"Race data (online)");
  WriteSlotTaskImageData();
  WriteWideText(kOnlineTransferItemName, u"racedata");
}

void StorageFlagsInitialiser() {
  auto s = Storage();
  for (int u = 0; u < kStorageUserCount; ++u) {
    s->devicePresent[u] = 0;
    // Starts set, unlike the other two flags, so a user counts as newly attached until a device
    // check finds the device usable.
    s->deviceReattached[u] = 1;
    s->deviceChanged[u] = 0;
  }
}

void RegisterSaveDataRoutines(rex::FunctionTableBuilder& builder) {
  RegisterSaveStreamRoutines(builder);
  RegisterProgressRecordRoutines(builder);
  RegisterStorageTaskRoutines(builder);
  RegisterSaveDriverRoutines(builder);
  builder.Add(rex::HostRoutineAddress<&StorageFlagsInitialiser>(), &rex::GuestAdapter<&StorageFlagsInitialiser>);
  builder.Add(rex::HostRoutineAddress<&OnlineTransferInitialiser>(), &rex::GuestAdapter<&OnlineTransferInitialiser>);
}

}  // namespace game

#include "game/save_data/save_data.h"

#include <cstring>

#include "game/save_data/progress_record.h"
#include "game/save_data/save_data_area.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/save_stream.h"
#include "game/save_data/storage_task.h"

namespace game {

namespace {

void WriteText(uint32_t address, const char* text) { std::memcpy(GuestToHost(address), text, std::strlen(text) + 1); }

}  // namespace

void WriteSaveDataTables() {
  WriteSaveStreamTables();
  WriteProgressRecordTables();
}

void WriteSaveDataImageData() {
  WriteNameTextTable();
  WriteText(kStoragePathFormat, "save:\\%s");
  WriteText(kDeviceDataName, "SaveDevice");
  WriteText(kProgressPackageName, "progress");
  WriteText(kProgressFilePattern, "*");
}

void StorageStateInitialiser() { ResetStorageState(); }

void RegisterSaveDataRoutines(rex::FunctionTableBuilder& builder) {
  RegisterSaveStreamRoutines(builder);
  RegisterProgressRecordRoutines(builder);
  RegisterStorageTaskRoutines(builder);
  builder.Add(rex::HostRoutineAddress<&StorageStateInitialiser>(), &rex::GuestAdapter<&StorageStateInitialiser>);
}

}  // namespace game

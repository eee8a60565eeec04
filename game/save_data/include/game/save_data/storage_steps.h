// The storage request steps: each issues one request of the file and
// content layer on its first call and polls it on every call; 0 while it
// runs, 1 once it is over with its outcome in StorageErrorFlag and
// StorageResultCode. The list and write steps chain several requests.
#pragma once

#include <cstdint>

#include "game/file_io/file_io.h"
#include "game/save_data/save_data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// A single-request step's globals.
struct StorageStepState {
  be<uint32_t> pending;  // 1 while its request is issued
  be<int32_t> handle;
  be<int32_t> result;    // filled by OnStorageRequestDone
};
// The device-data block the device-data step hands to the layer.
struct StorageDeviceData {
  be<uint64_t> freeBytes;
  be<uint64_t> totalBytes;
  be<uint32_t> marker;
  uint8_t unused20[4];
};
struct StorageListState {
  be<uint32_t> state;
  be<int32_t> counter;
  be<int32_t> findHandle;
  be<int32_t> handle;
  be<int32_t> result;
  char path[64];
};
struct StorageWriteState {
  be<uint32_t> state;
  be<int32_t> fileHandle;
  be<int32_t> handle;
  be<int32_t> result;
};
struct StorageSteps {
  StorageStepState checkDevice, readDeviceData, openContent, createContent, closeContent, setThumbnail,
      openFileForRead, readFile, closeFile;
  StorageDeviceData deviceData;
  StorageListState list;
  StorageWriteState write;
};
static_assert(kStorageStepsAddress + sizeof(StorageSteps) <= kStorageBodiesAddress);

inline GuestRef<StorageSteps> StorageStepGlobals() { return GuestRef<StorageSteps>(kStorageStepsAddress); }

// Every step idle, its results cleared.
void ResetStorageSteps();
// Whether every request the steps have issued has left the file layer, and
// a wait until it has.
bool StorageStepRequestsLeft();
void AwaitStorageStepRequests();

uint32_t StepCheckDevice(uint32_t request);
uint32_t StepReadDeviceData(uint32_t request);
uint32_t StepOpenContent(uint32_t request);
uint32_t StepCreateContent(uint32_t request);
uint32_t StepCloseContent(uint32_t request);
uint32_t StepSetThumbnail(uint32_t request);
uint32_t StepOpenFileForRead(uint32_t request);
uint32_t StepReadFile(uint32_t request);
uint32_t StepCloseFile(uint32_t request);
uint32_t StepListFiles(uint32_t request);
uint32_t StepWriteFile(uint32_t request);

uint32_t OnStorageRequestDone(int32_t handle, int32_t result, uint32_t context);
int32_t ContentSizeKB(uint32_t unused, uint32_t sizes, int32_t count);
// The index of the first of `count` find records whose name begins with
// `name`, or -1.
int32_t FindListedFile(uint32_t records, int32_t count, uint32_t name);
// Formats the request block's path from the game's path format and a file
// name; a name that does not fit the 64-byte path is cut (logged).
void BuildRequestPath(uint32_t request, uint32_t file_name);

// The find record size of the layer's listings.
inline constexpr uint32_t kFindRecordSize = sizeof(FileInfoRecord);

void RegisterStorageStepRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

// The layer's constants (device tables, names, texts) and the routines that
// guest tables and threads reach.
#include <span>

#include "game/media_platform/device_layer.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/media_platform/memory_device.h"
#include "game/media_platform/sector_files.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/work_locks.h"
#include "game/media_platform/file_root.h"
#include "game/support/class_table.h"
#include "media_internal.h"

namespace game {

namespace media {

// No length check happens here. For the report texts, the static_assert after kMediaTextOffsets
// proves that the last one, terminator included, ends within kMediaPlatformDataEnd.
void PutGuestText(uint32_t address, std::string_view text) { rex::WriteGuestString(address, text); }

}  // namespace media

namespace {

// Turns a routine, given as a template argument, into a table entry at compile time, so the arrays
// below can be constexpr. An entry written {} is a value-initialized ClassSlot that names no
// routine.
template <auto Fn> constexpr ClassSlot Slot() { return MakeClassSlot<Fn>(); }

// The sector file device: slots 0, 4-8, 11 and 24 as the layer calls them;
// the operations the layer does not call in slots of ours (2, 3, 9, 10, 12,
// and 13-23 the unsupported one); no error callback (slot 1).
constexpr ClassSlot kSectorDeviceSlots[kDeviceSlotCount] = {
    Slot<&SectorDeviceServer>(),        {},
    Slot<&SectorFileStop>(),            Slot<&SectorFileGetBytesRead>(),
    Slot<&SectorFileOpen>(),            Slot<&SectorFileClose>(),
    Slot<&SectorFileSeek>(),            Slot<&SectorFileTell>(),
    Slot<&SectorFileRead>(),            Slot<&SectorDeviceGetSectorSize>(),
    Slot<&SectorDeviceFileExists>(),    Slot<&SectorFileGetState>(),
    Slot<&SectorDeviceGetFileSize>(),   Slot<&SectorDeviceUnsupported>(),
    Slot<&SectorDeviceUnsupported>(),   Slot<&SectorDeviceUnsupported>(),
    Slot<&SectorDeviceUnsupported>(),   Slot<&SectorDeviceUnsupported>(),
    Slot<&SectorDeviceUnsupported>(),   Slot<&SectorDeviceUnsupported>(),
    Slot<&SectorDeviceUnsupported>(),   Slot<&SectorDeviceUnsupported>(),
    Slot<&SectorDeviceUnsupported>(),   Slot<&SectorDeviceUnsupported>(),
    Slot<&SectorFileControl>(),
};

// The memory device: no server (it has no periodic work); its further
// operations in slots 2, 3, 9, 10 and 12.
constexpr ClassSlot kMemoryDeviceSlots[kDeviceSlotCount] = {
    {},                              Slot<&MemDevSetErrorCallback>(),
    Slot<&MemDevStop>(),             Slot<&MemDevGetTransferred>(),
    Slot<&MemDevOpen>(),             Slot<&MemDevClose>(),
    Slot<&MemDevSeek>(),             Slot<&MemDevTell>(),
    Slot<&MemDevRead>(),             Slot<&MemDevGetSectorSize>(),
    Slot<&MemDevSetSectorSize>(),    Slot<&MemDevGetStatus>(),
    Slot<&MemDevSizeOfName>(),       {},
    {},                              {},
    {},                              {},
    {},                              {},
    {},                              {},
    {},                              {},
    Slot<&MemDevControl>(),
};

// Routines that threads, hooks, callbacks and jobs reach by address.
constexpr ClassSlot kMediaRoutines[] = {
    Slot<&MwTickWorkerMain>(),      Slot<&MwSecondTickWorkerMain>(), Slot<&MwBackgroundWorkerMain>(),
    Slot<&WorkerThreadMain>(),      Slot<&MwServerLockEnter>(),      Slot<&MwServerLockLeave>(),
    Slot<&MwAtomicTestAndSet>(),    Slot<&MwWakeBackgroundWorker>(), Slot<&MwLogForward>(),
    Slot<&MwDeviceErrorForward>(),  Slot<&GetSectorDeviceTable>(),   Slot<&GetMemoryDeviceTable>(),
    Slot<&MwOpenSectorFile>(),      Slot<&MwReadSectorChunks>(),     Slot<&MwRunServerGroup0>(),
    Slot<&MwRunServerGroup1>(),     Slot<&MwRunServerGroup2>(),      Slot<&MwRunServerGroup3>(),
    Slot<&MwRunServerGroup4>(),     Slot<&MwRunServerGroup5>(),      Slot<&MwRunServerGroup6>(),
    Slot<&MwRunServerGroup7>(),     Slot<&MwRunAllServerGroups>(),   Slot<&MwExecuteServer>(),
};

}  // namespace

// Writes the guest memory side of the platform: tables, names and texts at fixed addresses.
// RegisterMediaPlatformRoutines hands the same two device arrays to the function table builder, so
// a routine put into a slot is picked up by both.
void WriteMediaPlatformData() {
  // GetSectorDeviceTable returns this same address, so the table has to be written before anyone
  // follows that pointer. The memory device table below stands in the same relation to
  // GetMemoryDeviceTable.
  WriteClassTable(kSectorDeviceTableAddress, kSectorDeviceSlots);
  WriteVoiceLayerConstants();
  WriteClassTable(kMemoryDeviceTableAddress, kMemoryDeviceSlots);
  media::PutGuestText(kSectorDeviceName, kSectorDeviceNameText);
  media::PutGuestText(kMemoryDeviceName, kMemoryDeviceNameText);
  media::PutGuestText(kDefaultServerCallbackName, "media server callback");
  // The texts are packed one after another with their terminators. Text 0 has 35 characters, so
  // text 1 starts at offset 36; that one has 37, so text 2 starts at 74.
  for (size_t i = 0; i < media::kMediaTexts.size(); ++i) {
    // TextAddress computes the same sum from a MediaText value, so the enum and kMediaTexts must
    // keep the same order or an error callback receives the wrong text.
    media::PutGuestText(kMediaTextsAddress + media::kMediaTextOffsets[i], media::kMediaTexts[i]);
  }
}

// Registers the routines behind the slots; the guest tables themselves are written by
// WriteMediaPlatformData.
void RegisterMediaPlatformRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSectorDeviceSlots);
  RegisterClassTable(builder, kMemoryDeviceSlots);
  // These routines stand in no device table. MwOpenSectorFile and MwReadSectorChunks, for example,
  // are posted to workers by address, so this list is where they get registered.
  RegisterClassTable(builder, kMediaRoutines);
  RegisterSoundVoiceRoutines(builder);
}

}  // namespace game

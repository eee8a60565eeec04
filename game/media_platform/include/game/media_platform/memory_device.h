// The memory device: a range of guest memory opened as a file of the device
// layer. A name holds the range's address and size as two hexadecimal
// numbers joined by one separator; reads copy at once, in units of a sector
// size that starts at 2,048 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kMemoryDeviceFileCount = 80;
inline constexpr uint32_t kMemoryFileNameField = 20;
// Names of this many characters or more are reported.
inline constexpr uint32_t kMemoryFileNameReport = 18;

struct MemoryDeviceFile {
  uint8_t inUse;                      // 0
  uint8_t status;                     // 1: 0 idle, 1 last read done, 2 reading
  uint8_t reserved[2];                // 2
  be<int32_t> sectorSize;             // 4
  be<int32_t> size;                   // 8
  be<int32_t> sectorCount;            // 12
  be<int32_t> position;               // 16
  be<int32_t> transferred;            // 20
  be<int32_t> requested;              // 24
  char name[kMemoryFileNameField];    // 28
  be<int32_t> readOffset;             // 48
  be<int32_t> readLength;             // 52
};
static_assert(offsetof(MemoryDeviceFile, name) == 28);
static_assert(sizeof(MemoryDeviceFile) == 56);

struct MemoryDeviceState {
  be<uint32_t> errorCallback;   // 0
  be<uint32_t> errorUserWord;   // 4
  char message[320];            // 8
  MemoryDeviceFile files[kMemoryDeviceFileCount];  // 328
};
static_assert(offsetof(MemoryDeviceState, files) == 328);

inline GuestRef<MemoryDeviceState> MemoryDevice() { return GuestRef<MemoryDeviceState>(kMemoryDeviceStateAddress); }

uint32_t GetMemoryDeviceTable();
// The hexadecimal value of the text at text (32 bits, wrapping); the address
// of the character that stopped it goes to the word at end_out.
uint32_t ParseHexDigits(uint32_t text, uint32_t end_out, uint32_t base);
// The address part of a memory-file name; its size part to size_out (when
// not 0).
uint32_t ParseMemoryFileName(uint32_t name, uint32_t size_out);
void MemDevSetErrorCallback(uint32_t function, uint32_t user_word);
uint32_t MemDevOpen(uint32_t name, uint32_t word, int32_t mode);
void MemDevClose(uint32_t file);
void MemDevStop(uint32_t file);
int32_t MemDevSeek(uint32_t file, int32_t offset, int32_t origin);
int32_t MemDevTell(uint32_t file);
int32_t MemDevRead(uint32_t file, int32_t sectors, uint32_t buffer);
int32_t MemDevGetStatus(uint32_t file);
int32_t MemDevGetSectorSize(uint32_t file);
void MemDevSetSectorSize(uint32_t file, int32_t sector_size);
int32_t MemDevGetTransferred(uint32_t file);
uint32_t MemDevSizeOfName(uint32_t name);
int32_t MemDevControl(uint32_t file, int32_t code, uint32_t a, uint32_t b);
uint32_t MemDevAllocFile();
void MemDevInitFile(uint32_t file);

}  // namespace game

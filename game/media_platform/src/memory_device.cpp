/*
 * Presents ranges of guest memory as read-only files whose name is the range itself: a hexadecimal
 * address, one separator character and a hexadecimal size. MemDevOpen parses and checks the name,
 * then fills a free record of the shared device state; the record's guest address is the file
 * handle. MemDevRead copies whole sectors in the calling thread and has finished when it returns,
 * so nothing has to be polled. Positions and counts are in sectors, sizes in bytes. A record's
 * status is 0 when fresh or stopped, 2 during a copy and 1 after a read. Errors go as guest texts
 * to the callback set by MemDevSetErrorCallback.
 */
#include "game/media_platform/memory_device.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "console/crt.h"
#include "game/media_platform/server_callbacks.h"
#include "media_internal.h"

namespace game {

using media::FieldAddress;
using media::MediaText;
using media::TextAddress;

namespace {

// Names are read at most this far (digits beyond are not looked at).
constexpr uint64_t kLongestMemoryNameRead = 4096;

MemoryDeviceState& MemoryState() { return *MemoryDevice(); }
MemoryDeviceFile& MemoryFileAt(uint32_t file) { return *GuestRef<MemoryDeviceFile>(file); }

// The callback receives the user word, the guest address of the text and a 0. Without a callback
// the report is dropped, and the caller sees only the return value.
void ReportMemoryText(uint32_t text) {
  const uint32_t callback = MemoryState().errorCallback;
  if (callback != 0) CallGuest<void>(callback, uint32_t(MemoryState().errorUserWord), text, int32_t{0});
}
void ReportMemory(MediaText text) { ReportMemoryText(TextAddress(text)); }

// A result of -1 marks a character that ends the number, so callers test the sign.
int32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits at the front of text in `base` (32 bits, wrapping); how many
// characters they took goes to `stop`.
uint32_t HexValue(std::string_view text, uint32_t base, std::size_t& stop) {
  uint32_t value = 0;
  stop = 0;
  while (stop < text.size()) {
    const int32_t digit = HexDigit(text[stop]);
    if (digit < 0) break;
    // Unsigned arithmetic drops the high digits: in base 16, "123456789" gives 0x23456789.
    // StrToULong16 saturates instead.
    value = value * base + uint32_t(digit);
    ++stop;
  }
  return value;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number at text by the rules of strtoul with base 16 on the console
// (32-bit unsigned long): spaces, a sign, an optional 0x; a value past 32
// bits gives 0xFFFFFFFF.
uint32_t StrToULong16(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view rest = text.substr(i);
  // The prefix is skipped only when a hexadecimal digit follows it. In "0xg" the 0 is the number
  // and the parse ends at the x.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') && HexDigit(rest[2]) >= 0) i += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
    value = value * 16 + uint64_t(HexDigit(text[i]));
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      // Clamping keeps the next multiplication by 16 within 64 bits however many digits follow.
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  // A minus sign negates modulo 2^32, so "-10" gives 0xFFFFFFF0. An overflow has already returned
  // above, whatever the sign.
  return negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
}

struct MemoryRange {
  uint32_t address;
  uint32_t size;
};

// The two numbers of a memory-file name.
MemoryRange ParseName(std::string_view name) {
  std::size_t stop = 0;
  // "82000000.1000" gives address 0x82000000 and size 0x1000. The address takes no 0x prefix: its
  // parse would stop at the x, which would then count as the separator.
  const uint32_t address = HexValue(name, 16, stop);
  // A name that ends after the address leaves an empty rest, which parses as size 0.
  if (stop < name.size()) ++stop;  // one separator of any kind
  return {address, StrToULong16(name.substr(stop))};
}

// Leaves out the report of a long name, for MemDevRead, which has already had it from
// ParseMemoryFileName.
uint32_t MemDevSizeOfNameQuiet(uint32_t name) { return ParseName(rex::GuestStringView(name, kLongestMemoryNameRead)).size; }

}  // namespace

uint32_t GetMemoryDeviceTable() { return kMemoryDeviceTableAddress; }

uint32_t ParseHexDigits(uint32_t text, uint32_t end_out, uint32_t base) {
  std::size_t stop = 0;
  const uint32_t value = HexValue(rex::GuestStringView(text, kLongestMemoryNameRead), base, stop);
  // The caller gets the guest address of the first character that is not a digit; it equals text
  // when there were no digits.
  if (end_out != 0) Store<uint32_t>(end_out, text + uint32_t(stop));
  return value;
}

uint32_t ParseMemoryFileName(uint32_t name, uint32_t size_out) {
  const std::string_view text = rex::GuestStringView(name, kLongestMemoryNameRead);
  // A long name is reported but still parsed, so the caller gets the range all the same.
  if (text.size() >= kMemoryFileNameReport) {
    const uint32_t message = FieldAddress(MemoryState().message);
    const std::string report =
        fmt::format("memory file name \"{}\" has {} characters or more", text, kMemoryFileNameReport);
    // Cut to leave room for the terminator. The buffer is shared by the whole device, so the next
    // long name overwrites the text.
    rex::WriteGuestString(message, std::string_view(report).substr(0, sizeof(MemoryState().message) - 1));
    ReportMemoryText(message);
  }
  const MemoryRange range = ParseName(text);
  if (size_out != 0) Store<uint32_t>(size_out, range.size);
  return range.address;
}

uint32_t MemDevSizeOfName(uint32_t name) {
  // The size part of ParseMemoryFileName, with its report of a long name.
  const std::string_view text = rex::GuestStringView(name, kLongestMemoryNameRead);
  // Called for its report alone; with size_out 0 it stores nothing.
  if (text.size() >= kMemoryFileNameReport) ParseMemoryFileName(name, 0);
  return ParseName(text).size;
}

void MemDevSetErrorCallback(uint32_t function, uint32_t user_word) {
  MemoryState().errorCallback = function;
  MemoryState().errorUserWord = user_word;
}

// Does not claim the record it finds: inUse is set by MemDevInitFile, so a second call before that
// returns the same record.
uint32_t MemDevAllocFile() {
  for (MemoryDeviceFile& file : MemoryState().files) {
    if (file.inUse == 0) return FieldAddress(&file);
  }
  return 0;
}

// The name must already be in the record, because the size is parsed from it.
void MemDevInitFile(uint32_t file) {
  MemoryDeviceFile& f = MemoryFileAt(file);
  f.sectorSize = 2048;
  f.size = int32_t(MemDevSizeOfName(FieldAddress(f.name)));
  f.position = 0;
  f.transferred = 0;
  f.requested = 0;
  f.status = 0;
  // Rounds up, in 64 bits so that a size near INT32_MAX cannot overflow: 4097 bytes give (4097 +
  // 2047) / 2048 = 3 sectors.
  f.sectorCount = int32_t((int64_t(f.size) + 2048 - 1) / 2048);
  f.inUse = 1;
}

// The name and mode are checked before a record is looked for, so a refused open changes no
// record.
uint32_t MemDevOpen(uint32_t name, uint32_t, int32_t mode) {
  if (name == 0) {
    ReportMemory(MediaText::kMemOpenNoName);
    return 0;
  }
  if (mode != 0) {
    ReportMemory(MediaText::kMemOpenMode);
    return 0;
  }
  const std::string_view text = rex::GuestStringView(name, kLongestMemoryNameRead);
  // The name field holds 19 characters: a longer name is refused, not cut.
  if (text.size() >= kMemoryFileNameField) {
    ReportMemory(MediaText::kMemOpenLongName);
    return 0;
  }
  // Names come from data: the range must lie in guest memory and its size
  // fit the file's size word.
  const MemoryRange range = ParseName(text);
  // The sum is taken in 64 bits. In 32 bits, address 0xFFFFF000 with size 0x2000 would wrap to
  // 0x1000 and appear to fit.
  if (range.size > uint32_t(INT32_MAX) || uint64_t(range.address) + range.size > rex::kGuestAddressSpaceSize) {
    ReportMemory(MediaText::kMemOpenOutside);
    return 0;
  }
  const uint32_t file = MemDevAllocFile();
  if (file == 0) {
    ReportMemory(MediaText::kMemOpenFull);
    return 0;
  }
  rex::WriteGuestString(FieldAddress(MemoryFileAt(file).name), text);
  MemDevInitFile(file);
  return file;
}

void MemDevStop(uint32_t file) {
  if (file == 0) {
    ReportMemory(MediaText::kMemStopNoFile);
    return;
  }
  LockServer();
  MemoryFileAt(file).status = 0;
  UnlockServer();
}

void MemDevClose(uint32_t file) {
  if (file == 0) return;
  MemDevStop(file);
  // Zeroing the record clears inUse, which is what frees it for MemDevAllocFile. A record that is
  // already free is left alone.
  if (MemoryFileAt(file).inUse == 1) console::memset(file, 0, sizeof(MemoryDeviceFile));
}

int32_t MemDevSeek(uint32_t file, int32_t offset, int32_t origin) {
  if (file == 0) {
    ReportMemory(MediaText::kMemSeekNoFile);
    return 0;
  }
  MemoryDeviceFile& f = MemoryFileAt(file);
  LockServer();
  // An origin other than 0, 1 or 2 keeps this value, so the position stays where it was.
  // SectorFileSeek goes to 0 in that case.
  int64_t position = f.position;
  if (origin == 0) {
    position = offset;
  } else if (origin == 1) {
    position += offset;
  } else if (origin == 2) {
    position = int64_t(f.sectorCount) + offset;
  }
  // The end itself is a valid position. With 3 sectors, a target of 5 becomes 3 and a target of -1
  // becomes 0.
  position = std::clamp<int64_t>(position, 0, std::max<int32_t>(0, f.sectorCount));
  f.position = int32_t(position);
  UnlockServer();
  return int32_t(position);
}

int32_t MemDevTell(uint32_t file) {
  if (file == 0) {
    ReportMemory(MediaText::kMemTellNoFile);
    return 0;
  }
  return MemoryFileAt(file).position;
}

int32_t MemDevRead(uint32_t file, int32_t sectors, uint32_t buffer) {
  if (file == 0) {
    ReportMemory(MediaText::kMemReadNoFile);
    return 0;
  }
  if (sectors < 0) {
    ReportMemory(MediaText::kMemReadNegative);
    return 0;
  }
  if (buffer == 0) {
    ReportMemory(MediaText::kMemReadNoBuffer);
    return 0;
  }
  MemoryDeviceFile& f = MemoryFileAt(file);
  if (sectors == 0) {
    f.status = 1;
    return 0;
  }
  // Another thread is copying for this file; the request changes nothing and reports 0 sectors.
  if (f.status == 2) return 0;
  LockServer();
  f.transferred = 0;
  // Limits the request to what is left: 3 sectors, position 2 and a request for 4 give 1.
  const int32_t n = std::max(0, std::min(sectors, f.sectorCount - f.position));
  f.requested = n;
  const int64_t bytes = int64_t(n) * f.sectorSize;
  // Covers the end of the file and a sector size of 0. The read counts as done with nothing
  // transferred.
  if (bytes <= 0 || bytes > INT32_MAX) {
    f.status = 1;
    UnlockServer();
    return 0;
  }
  const int64_t read_offset = int64_t(f.position) * f.sectorSize;
  f.readOffset = int32_t(read_offset);
  f.readLength = int32_t(bytes);
  // Set while the lock is still held, so that a second read of this file sees it during the
  // unlocked copy below.
  f.status = 2;
  // The range as the name gives it (ParseMemoryFileName, with its report of
  // a long name).
  const uint32_t name = FieldAddress(f.name);
  const uint32_t address = ParseMemoryFileName(name, 0);
  const uint32_t size = MemDevSizeOfNameQuiet(name);
  // The last sector may be partly backed. With size 4097, position 2 and one sector of 2048, the
  // offset is 4096 and 1 byte is available; the other 2047 are filled with zeros.
  const int64_t available = std::clamp<int64_t>(int64_t(size) - read_offset, 0, bytes);
  // The copy runs without the lock, so other threads can take it meanwhile.
  UnlockServer();
  if (available > 0) console::memcpy(buffer, address + uint32_t(read_offset), uint32_t(available));
  if (available < bytes) console::memset(buffer + uint32_t(available), 0, uint32_t(bytes - available));
  LockServer();
  f.status = 1;
  // Counts whole sectors, the zero padding included.
  f.transferred = int32_t(int64_t(f.sectorSize) * f.requested);
  f.position = f.position + f.requested;
  UnlockServer();
  return f.requested;
}

int32_t MemDevGetStatus(uint32_t file) {
  if (file == 0) {
    ReportMemory(MediaText::kMemStatusNoFile);
    return 0;
  }
  return MemoryFileAt(file).status;
}

int32_t MemDevGetSectorSize(uint32_t file) {
  if (file == 0) {
    ReportMemory(MediaText::kMemSectorSizeNoFile);
    return 0;
  }
  return MemoryFileAt(file).sectorSize;
}

void MemDevSetSectorSize(uint32_t file, int32_t sector_size) {
  if (file == 0 || sector_size < 0) {
    // A negative size is reported with the same text as a missing file. Zero is accepted and sets
    // the sector count and position to 0.
    ReportMemory(MediaText::kMemSetSectorSizeNoFile);
    return;
  }
  MemoryDeviceFile& f = MemoryFileAt(file);
  f.transferred = int32_t(int64_t(f.requested) * sector_size);
  const int32_t old = f.sectorSize;
  f.sectorSize = sector_size;
  f.sectorCount = sector_size != 0 ? int32_t((int64_t(f.size) + sector_size - 1) / sector_size) : 0;
  // Keeps the byte offset, rounded down to a new sector: position 3 at 2048 is byte 6144, which
  // becomes position 1 at 4096.
  f.position = sector_size != 0 ? int32_t(int64_t(f.position) * old / sector_size) : 0;
}

int32_t MemDevGetTransferred(uint32_t file) {
  if (file == 0) {
    ReportMemory(MediaText::kMemTransferredNoFile);
    return 0;
  }
  return MemoryFileAt(file).transferred;
}

int32_t MemDevControl(uint32_t file, int32_t code, uint32_t, uint32_t) {
  if (file == 0) return 0;
  switch (code) {
    case 201:
      return MemDevGetTransferred(file);
    case 203:
    case 205:
      return int32_t(MemDevSizeOfName(file));  // here the word is a name
    // An open is complete as soon as MemDevOpen returns, so there is no pending case to tell
    // apart.
    case 400:
      return 1;
    default:
      return 0;
  }
}

}  // namespace game

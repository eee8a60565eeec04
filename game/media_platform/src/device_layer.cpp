/*
 * Turns calls on file handles into calls of guest routines supplied by named devices. Opening
 * splits a path into device and file name, resolves the device to its operation table and stores
 * that table with the device's own file word in a free slot, whose address becomes the handle.
 * Later calls check the handle, look up the routine in the slot's table and pass on the device's
 * word. The registry, slots, default device and error callback share one guest record, so the
 * layer must be initialised before devices are registered. Errors reach the callback as texts.
 */
#include "game/media_platform/device_layer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "console/crt.h"
#include "game/support/stack_frame.h"
#include "media_internal.h"

namespace game {

using media::FieldAddress;
using media::MediaText;
using media::TextAddress;

namespace {

// Device names are read at most this far; a longer one is refused.
constexpr uint64_t kLongestDeviceNameRead = kDevicePathBuffer;

DeviceLayerState& Layer() { return *DeviceLayer(); }

// Without a callback the report is dropped. The callback receives its user word, the guest address
// of the text and code 0, the same three arguments that MwDeviceErrorForward passes for errors
// raised inside a device.
void ReportDevice(MediaText text) {
  const uint32_t callback = Layer().errorCallback;
  if (callback != 0) CallGuest<void>(callback, uint32_t(Layer().errorUserWord), TextAddress(text), int32_t{0});
}

// The routine in a slot of a device's table, 0 when the device lacks it.
uint32_t DeviceOperation(uint32_t table, uint32_t slot) { return table != 0 ? Load<uint32_t>(table + 4 * slot) : 0; }

std::string_view DeviceText(uint32_t address, uint64_t limit) { return rex::GuestStringView(address, limit); }

// Changes the guest string in place, so the memory behind a name given to MwRegisterDevice or
// MwSetDefaultDevice must be writable. Bytes outside a to z stay as they are.
void UpperCaseDeviceName(uint32_t address, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const uint8_t c = Load<uint8_t>(address + uint32_t(i));
    if (c >= 'a' && c <= 'z') Store<uint8_t>(address + uint32_t(i), uint8_t(c - 'a' + 'A'));
  }
}

// Writes text with its terminator into a buffer of `room` bytes, cut to fit.
void PutDeviceText(uint32_t buffer, std::string_view text, std::size_t room) {
  // room must be at least 1: room - 1 is unsigned, so a room of 0 would wrap to a huge limit and
  // switch the cut off.
  rex::WriteGuestString(buffer, text.substr(0, std::min(text.size(), room - 1)));
}

// strncmp(entry name, name, length of name) == 0.
bool NameMatches(const DeviceRegistryEntry& entry, std::string_view name) {
  // The entry has to begin with the name, not equal it: the name "AB" matches an entry "ABC",
  // while "ABC" does not match an entry "AB". The comparison is case-sensitive, which is why names
  // are put in upper case before they get here.
  return std::strncmp(entry.name, std::string(name).c_str(), name.size()) == 0;
}

// The file slot a handle names; null for 0 or an address that is not one.
DeviceFileSlot* FileSlotAt(uint32_t file) {
  // An address inside a slot fails the remainder test, so a handle has to be the exact start of a
  // slot. The slot may still be a closed one: its table is then 0, DeviceOperation gives 0, and
  // Forward reports a missing operation.
  const uint32_t first = FieldAddress(Layer().files);
  if (file < first || file >= first + sizeof(Layer().files) || (file - first) % sizeof(DeviceFileSlot) != 0) {
    return nullptr;
  }
  return GuestRef<DeviceFileSlot>(file).get();
}

// Forwards to the device operation in `slot` of the file's table, or gives
// `fallback` after the report of a null file or a missing operation.
template <typename... Args>
int32_t Forward(uint32_t file, uint32_t slot, MediaText no_file, MediaText no_operation, int32_t fallback,
                Args... args) {
  DeviceFileSlot* s = FileSlotAt(file);
  if (s == nullptr) {
    ReportDevice(no_file);
    return fallback;
  }
  const uint32_t operation = DeviceOperation(s->table, slot);
  if (operation == 0) {
    ReportDevice(no_operation);
    return fallback;
  }
  // The device gets the word its own open routine returned, not the slot address the caller holds.
  // The extra arguments keep the types of the calling method's parameters, and these make up the
  // guest call's signature.
  return CallGuest<int32_t>(operation, uint32_t(s->deviceFile), args...);
}

}  // namespace

void MwDeviceLayerInit() {
  DeviceLayerState& layer = Layer();
  // Initialisations nest: a later one just raises the count and leaves registered devices and open
  // files untouched.
  if (layer.initializationCount == 0) {
    for (DeviceFileSlot& slot : layer.files) {
      slot.deviceFile = 0;
      slot.table = 0;
    }
    for (DeviceRegistryEntry& entry : layer.devices) entry.name[0] = 0;
    layer.defaultDevice[0] = 0;
  }
  layer.initializationCount += 1;
}

void MwDeviceLayerFinalize() {
  DeviceLayerState& layer = Layer();
  layer.initializationCount -= 1;
  // Earlier finalisations stop here; the one that brings the count to 0 closes what is still open.
  if (layer.initializationCount != 0) return;
  for (DeviceFileSlot& slot : layer.files) {
    if (slot.table != 0) {
      // The close routine has to be called before the slot is cleared, because the slot holds both
      // the routine's table and the device's file word.
      if (const uint32_t close = DeviceOperation(slot.table, kDeviceClose); close != 0) {
        CallGuest<void>(close, uint32_t(slot.deviceFile));
      }
    }
    slot.deviceFile = 0;
    slot.table = 0;
  }
  for (DeviceRegistryEntry& entry : layer.devices) {
    entry.name[0] = 0;
    // MwRunDeviceServers looks at the table and not at the name, so clearing the name alone would
    // leave the device's server being called.
    entry.table = 0;
  }
  layer.defaultDevice[0] = 0;
}

void MwSetDeviceErrorCallback(uint32_t function, uint32_t user_word) {
  Layer().errorCallback = function;
  // A user word without a function is dropped, so removing the callback leaves no old word behind.
  Layer().errorUserWord = function != 0 ? user_word : 0;
}

uint32_t MwRegisterDevice(uint32_t name, uint32_t get_table) {
  const std::string_view text = DeviceText(name, kLongestDeviceNameRead);
  // A registry entry holds 11 characters: a longer name is refused, not cut.
  if (text.empty() || text.size() > kDeviceNameLength) return 0;
  UpperCaseDeviceName(name, text.size());
  // The table is fetched before the search for an existing entry. When the name is already
  // matched, the caller gets this table, no second entry is made and the old entry keeps the table
  // it had.
  const uint32_t table = CallGuest<uint32_t>(get_table);
  if (MwFindDevice(name) != 0) return table;
  for (DeviceRegistryEntry& entry : Layer().devices) {
    // An empty name marks a free entry. When none is free, the loop ends and the result is 0,
    // which MwRegisterDeviceHooked reports as a refusal.
    if (entry.name[0] != 0) continue;
    entry.table = table;
    PutDeviceText(FieldAddress(entry.name), text, sizeof(entry.name));
    return table;
  }
  return 0;
}

void MwRegisterDeviceHooked(uint32_t name, uint32_t get_table, uint32_t) {
  if (name == 0) {
    ReportDevice(MediaText::kRegisterNoName);
    return;
  }
  if (get_table == 0) {
    ReportDevice(MediaText::kRegisterNoTable);
    return;
  }
  const uint32_t table = MwRegisterDevice(name, get_table);
  // A table of 0 covers an empty or too long name, a full registry and a get_table routine that
  // itself returned 0.
  if (table == 0) {
    ReportDevice(MediaText::kRegisterRefused);
    return;
  }
  if (const uint32_t hook = DeviceOperation(table, kDeviceSetErrorCallback); hook != 0) {
    // The device is given the forwarder and not the current callback. The forwarder reads the
    // callback at the time of the error, so a later MwSetDeviceErrorCallback also takes effect for
    // devices registered before it.
    CallGuest<void>(hook, rex::HostRoutineAddress<&MwDeviceErrorForward>(), uint32_t{0});
  }
}

void MwDeviceErrorForward(uint32_t, uint32_t text, int32_t code) {
  const uint32_t callback = Layer().errorCallback;
  if (callback != 0) CallGuest<void>(callback, uint32_t(Layer().errorUserWord), text, code);
}

// Expects the name in upper case and does not convert it. The first matching entry in registry
// order wins.
uint32_t MwFindDevice(uint32_t name) {
  const std::string_view text = DeviceText(name, kLongestDeviceNameRead);
  for (const DeviceRegistryEntry& entry : Layer().devices) {
    if (NameMatches(entry, text)) return entry.table;
  }
  return 0;
}

void MwSetDefaultDevice(uint32_t name) {
  if (name == 0) {
    ReportDevice(MediaText::kDefaultNoName);
    return;
  }
  const std::string_view text = DeviceText(name, kLongestDeviceNameRead);
  if (text.empty()) {
    // An empty name is a valid request that removes the default device. An unknown name, by
    // contrast, is reported and leaves the earlier default in place.
    Layer().defaultDevice[0] = 0;
    return;
  }
  UpperCaseDeviceName(name, text.size());
  for (const DeviceRegistryEntry& entry : Layer().devices) {
    if (NameMatches(entry, text)) {
      PutDeviceText(FieldAddress(Layer().defaultDevice), text, sizeof(Layer().defaultDevice));
      return;
    }
  }
  ReportDevice(MediaText::kDefaultUnknown);
}

// "abc:x.bin" has its colon at index 3 and gives device "ABC" and file "x.bin". "d:\x.bin" has it
// at index 1 and gives an empty device and the whole path as file, so the default device will open
// it. ":x.bin" gives an empty device and "x.bin". Only the device part is put in upper case.
void MwSplitDevicePath(uint32_t device_out, uint32_t file_out, uint32_t path) {
  const std::string_view text = DeviceText(path, kDevicePathScan);
  const std::size_t colon = text.find(':');
  const std::string_view device = text.substr(0, colon);
  if (colon == std::string_view::npos && text.size() < kDevicePathScan) {
    PutDeviceText(device_out, {}, kDevicePathBuffer);
    PutDeviceText(file_out, text, kDevicePathBuffer);
    return;
  }
  // A colon at index k, or 297 characters without one (k = 297).
  const std::size_t k = colon == std::string_view::npos ? kDevicePathScan : colon;
  std::size_t start = k + 1;
  std::string_view device_part = device;
  if (k == 1) {
    // A one-character device is a drive letter: the whole path is the name.
    device_part = {};
    start = 0;
  }
  // With no colon in 297 characters, start is 298 and lies past the text; the test then yields an
  // empty file name, where substr would throw. MwOpenFile refuses such a path for lack of a file
  // name.
  PutDeviceText(file_out, start < text.size() ? text.substr(start) : std::string_view(), kDevicePathBuffer);
  PutDeviceText(device_out, device_part, kDevicePathBuffer);
  UpperCaseDeviceName(device_out, device_part.size());
}

uint32_t MwResolveDevice(uint32_t device_buffer, uint32_t file_buffer, uint32_t path) {
  const uint32_t default_name = FieldAddress(Layer().defaultDevice);
  // A path without a device uses the default one; with no default set either, there is nothing to
  // resolve.
  if (Load<uint8_t>(device_buffer) == 0) {
    PutDeviceText(device_buffer, DeviceText(default_name, sizeof(Layer().defaultDevice)), kDevicePathBuffer);
    if (Load<uint8_t>(device_buffer) == 0) return 0;
  }
  // Must come before the lookup result is returned, since it may rewrite the file name that the
  // caller then hands to the device's open routine.
  MwApplyDevicePrefix(device_buffer, file_buffer);
  if (const uint32_t table = MwFindDevice(device_buffer); table != 0) return table;
  // An unregistered device name: the default device opens the whole path.
  PutDeviceText(device_buffer, DeviceText(default_name, sizeof(Layer().defaultDevice)), kDevicePathBuffer);
  const uint32_t table = MwFindDevice(device_buffer);
  // The split had removed the unknown device name from the file buffer, so the name is restored
  // from the original path.
  if (table != 0) PutDeviceText(file_buffer, DeviceText(path, kDevicePathBuffer), kDevicePathBuffer);
  return table;
}

void MwApplyDevicePrefix(uint32_t device_name, uint32_t file_buffer) {
  const uint32_t name = device_name != 0 ? device_name : FieldAddress(Layer().defaultDevice);
  // An unknown device gives table 0, which DeviceOperation turns into control 0, so the file name
  // is left alone.
  const uint32_t control = DeviceOperation(MwFindDevice(name), kDeviceControl);
  if (control == 0 || CallGuest<int32_t>(control, uint32_t{0}, kDeviceControlWantsPrefix, uint32_t{0}, uint32_t{0}) != 1) {
    return;
  }
  // The file buffer is both source and target, so its text is first copied aside. For device "ABC"
  // and file "x.bin" the buffer ends up holding "ABC:x.bin", cut if it exceeds the buffer.
  const uint32_t scratch = FieldAddress(Layer().scratchName);
  PutDeviceText(scratch, DeviceText(file_buffer, kDevicePathBuffer), kDevicePathBuffer);
  PutDeviceText(file_buffer,
          fmt::format("{}:{}", DeviceText(name, kLongestDeviceNameRead), DeviceText(scratch, kDevicePathBuffer)),
          kDevicePathBuffer);
}

uint32_t MwOpenFile(uint32_t path, uint32_t word, int32_t mode) {
  if (path == 0) {
    ReportDevice(MediaText::kOpenNoPath);
    return 0;
  }
  GuestStackFrame frame;
  const uint32_t device = frame.Allocate(kDevicePathBuffer);
  const uint32_t file_name = frame.Allocate(kDevicePathBuffer);
  MwSplitDevicePath(device, file_name, path);
  if (Load<uint8_t>(file_name) == 0) {
    ReportDevice(MediaText::kOpenNoFileName);
    return 0;
  }
  DeviceFileSlot* slot = nullptr;
  for (DeviceFileSlot& s : Layer().files) {
    // deviceFile decides whether a slot is free, so a device must return a word other than 0 for
    // an open file; 0 means that the open failed.
    if (s.deviceFile == 0) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    ReportDevice(MediaText::kOpenNoSlot);
    return 0;
  }
  // From here on a failure has to leave the slot empty, because the table is stored before the
  // device has opened anything.
  auto fail = [slot](MediaText text) {
    slot->table = 0;
    slot->deviceFile = 0;
    ReportDevice(text);
    return uint32_t{0};
  };
  const uint32_t table = MwResolveDevice(device, file_name, path);
  slot->table = table;
  if (table == 0) return fail(MediaText::kOpenNoDevice);
  const uint32_t open = DeviceOperation(table, kDeviceOpen);
  if (open == 0) return fail(MediaText::kOpenNoOperation);
  const uint32_t device_file = CallGuest<uint32_t>(open, file_name, word, mode);
  slot->deviceFile = device_file;
  if (device_file == 0) return fail(MediaText::kOpenFailed);
  return FieldAddress(slot);
}

void MwCloseFile(uint32_t file) {
  DeviceFileSlot* slot = FileSlotAt(file);
  if (slot == nullptr) {
    ReportDevice(MediaText::kCloseNoFile);
    return;
  }
  const uint32_t close = DeviceOperation(slot->table, kDeviceClose);
  if (close == 0) {
    ReportDevice(MediaText::kCloseNoOperation);
    return;
  }
  // The device closes its file first; clearing deviceFile afterwards is what makes the slot
  // available to MwOpenFile again.
  CallGuest<void>(close, uint32_t(slot->deviceFile));
  slot->table = 0;
  slot->deviceFile = 0;
}

int32_t MwSeekFile(uint32_t file, int32_t offset, int32_t origin) {
  return Forward(file, kDeviceSeek, MediaText::kSeekNoFile, MediaText::kSeekNoOperation, 0, offset, origin);
}

int32_t MwTellFile(uint32_t file) {
  return Forward(file, kDeviceTell, MediaText::kTellNoFile, MediaText::kTellNoOperation, 0);
}

int32_t MwReadFile(uint32_t file, int32_t sectors, uint32_t buffer) {
  return Forward(file, kDeviceRead, MediaText::kReadNoFile, MediaText::kReadNoOperation, 0, sectors, buffer);
}

int32_t MwGetFileStatus(uint32_t file) {
  // Status 3 is the answer for a bad handle or a device without a status routine, where the other
  // forwarded calls give 0.
  return Forward(file, kDeviceStatus, MediaText::kStatusNoFile, MediaText::kStatusNoOperation, 3);
}

int32_t MwGetFileSize(uint32_t file) {
  DeviceFileSlot* slot = FileSlotAt(file);
  if (slot == nullptr) {
    ReportDevice(MediaText::kSizeNoFile);
    return -1;
  }
  const uint32_t control = DeviceOperation(slot->table, kDeviceControl);
  // A bad handle gives -1, but a device that cannot be asked gives the largest positive size, so
  // callers can tell the two apart.
  if (control == 0) return 0x7FFFFFFF;
  return CallGuest<int32_t>(control, uint32_t(slot->deviceFile), kDeviceControlFileSize, uint32_t{0}, uint32_t{0});
}

int32_t MwIsFileOpen(uint32_t file) {
  DeviceFileSlot* slot = FileSlotAt(file);
  if (slot == nullptr) {
    ReportDevice(MediaText::kIsOpenNoFile);
    return 0;
  }
  const uint32_t control = DeviceOperation(slot->table, kDeviceControl);
  if (control == 0) return 1;
  return CallGuest<int32_t>(control, uint32_t(slot->deviceFile), kDeviceControlIsOpen, uint32_t{0}, uint32_t{0});
}

void MwCancelFile(uint32_t file) {
  DeviceFileSlot* slot = FileSlotAt(file);
  // Unlike the other calls on a handle, this one ignores a bad handle without a report.
  if (slot == nullptr) return;
  if (const uint32_t control = DeviceOperation(slot->table, kDeviceControl); control != 0) {
    CallGuest<int32_t>(control, uint32_t(slot->deviceFile), kDeviceControlCancel, uint32_t{0}, uint32_t{0});
  }
}

void MwRunDeviceServers() {
  for (const DeviceRegistryEntry& entry : Layer().devices) {
    // Servers run in registry order and take no arguments; unused entries have table 0 and are
    // skipped.
    if (const uint32_t server = DeviceOperation(entry.table, kDeviceServer); server != 0) CallGuest<void>(server);
  }
}

uint32_t MwRegisteredDeviceCount() {
  uint32_t count = 0;
  for (const DeviceRegistryEntry& entry : Layer().devices) count += entry.name[0] != 0 ? 1 : 0;
  return count;
}

}  // namespace game

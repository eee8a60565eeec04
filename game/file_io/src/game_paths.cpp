// Game paths: the device table, the device mappings, path resolution and the
// path helpers of the directory operations.
#include <algorithm>
#include <cstring>
#include <string>

#include "console/files.h"
#include "file_layer_internal.h"

namespace game {

using namespace file_layer;

namespace {

// Both forms of a mapping hold at most this many characters.
constexpr std::size_t kMaxMapping = 259;
// The terminator comes on top, so the longest path built from a mapping takes 259 bytes at
// `output`.
constexpr std::size_t kMaxSystemPath = 258;

// The index is not checked; it must be one that FindDevice returned, or 0 for a path without a
// device part.
DeviceMappingEntry& Mapping(uint32_t device) { return Globals()->deviceMappings.entries[device]; }

std::string_view DeviceName(uint32_t device) {
  return GuestText(Globals()->deviceNameTable[device], kPathBufferSize);
}

std::string ToSystemForm(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// The index of the first device name that the device part at the start of
// `path` matches, or kIoDeviceUnknown.
int32_t FindDevice(std::string_view path) {
  for (uint32_t index = 0; index < kDeviceMappingCount; ++index) {
    const uint32_t name_address = Globals()->deviceNameTable[index];
    // A zero address ends the table early.
    if (name_address == 0) break;
    const std::string_view name = GuestText(name_address, kPathBufferSize);
    std::size_t i = 0;
    while (i < name.size() && name[i] != ':' && i < path.size() && path[i] == name[i]) ++i;
    // Only the path has to be at its colon when the comparison stops, so a shortened name matches
    // too: "ca:" matches "cache:" unless an earlier entry does. Letter case matters.
    if (i < path.size() && path[i] == ':') return int32_t(index);
  }
  return kIoDeviceUnknown;
}

}  // namespace

// Cleared mappings are empty texts, which ResolveGamePath takes as no mapping, and the invalid
// handle keeps ReadThroughMemo from trusting what the TransferBuffer holds.
void ResetFileTables() {
  auto globals = Globals();
  std::memset(&globals->deviceMappings, 0, sizeof(globals->deviceMappings));
  globals->readMemo.handle = console::kInvalidHandleValue;
  globals->transferBufferRef = kTransferBuffer;
  globals->transferSize = kTransferBufferSize;
}

int32_t FindDeviceIndex(uint32_t path) { return FindDevice(GuestText(path, kPathBufferSize)); }

// Returns the device index, or a negative code with `output` left unwritten. With "cache:" mapped
// to "d:\save\", the path "cache:a/b" becomes "d:\save\a\b".
int32_t ResolveGamePath(uint32_t game_path, uint32_t output, uint32_t sector_size_output) {
  // Reads one character beyond the limit so that an overlong path is refused, not silently cut.
  const std::string_view path = GuestText(game_path, kMaxGamePath + 1);
  if (path.size() > kMaxGamePath) return kIoPathTooLong;
  std::string_view rest = path;
  int32_t device = 0;
  const std::size_t colon = path.find(':');
  if (colon != std::string_view::npos) {
    if (colon > kMaxDevicePart) return kIoDeviceUnknown;
    rest = path.substr(colon + 1);
  }
  const std::string system_rest = ToSystemForm(rest);
  // True when a second device part follows the first: "game:d:/x" leaves "d:\x", which is used as
  // it stands, without the mapping. "d:/x" alone is not such a path; its "d" is looked up as a
  // device.
  const bool full_path = system_rest.find(":\\") != std::string::npos;
  if (colon != std::string_view::npos) {
    // Looked up for full paths as well, so an unknown first device part is refused even where its
    // mapping would not be used.
    device = FindDevice(path.substr(0, colon + 1));
    if (device < 0) return device;
  }
  if (full_path) {
    StoreText(output, system_rest);
  } else {
    // A device without a mapping keeps its own folder: the system path names
    // it ("cache:\x" stays on "cache:"), where dropping the device part
    // would land on the game device's folder.
    const std::string_view mapping = Mapping(uint32_t(device)).system;
    std::string system_path;
    if (!mapping.empty()) {
      system_path = std::string(mapping) + system_rest;
    } else if (colon != std::string_view::npos) {
      system_path = std::string(DeviceName(uint32_t(device))) + system_rest;
    } else {
      system_path = system_rest;
    }
    if (system_path.size() > kMaxSystemPath) return kIoPathTooLong;
    StoreText(output, system_path);
  }
  if (sector_size_output != 0) Store<uint32_t>(sector_size_output, console::kSectorSize);
  return device;
}

// Takes "device:target" and stores the target twice: as given, for GetDeviceMapping, and with
// backslashes, for ResolveGamePath to put in front of paths.
int32_t SetDeviceMapping(uint32_t text_address) {
  const std::string_view text = GuestText(text_address, kPathBufferSize + kMaxDevicePart + 2);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return kIoBadPath;
  if (colon > kMaxDevicePart) return kIoDeviceUnknown;
  const int32_t device = FindDevice(text.substr(0, colon + 1));
  if (device < 0) return device;
  const std::string_view target = text.substr(colon + 1);
  const bool ends_with_slash = !target.empty() && target.back() == '/';
  // A target without a final slash has a lower limit, because one is added below.
  if (target.size() > (ends_with_slash ? kMaxMapping : kMaxMapping - 2)) return kIoPathTooLong;
  std::string given(target), system = ToSystemForm(target);
  // The mapping is joined to the rest of a path with nothing in between, so it has to end in a
  // separator. An empty target becomes "/" and "\".
  if (!ends_with_slash) {
    given += '/';
    system += '\\';
  }
  DeviceMappingEntry& entry = Mapping(uint32_t(device));
  StoreText(rex::HostToGuest(entry.given), given);
  StoreText(rex::HostToGuest(entry.system), system);
  return 0;
}

int32_t GetDeviceMapping(uint32_t name_address, uint32_t size, uint32_t output) {
  const std::string_view name = GuestText(name_address, kPathBufferSize);
  const int32_t device = FindDevice(name);
  if (device < 0) return device;
  // With size 0 nothing is written, and the call only tells whether the device is known.
  if (size == 0) return 0;
  std::string text(name);
  text += ':';
  text += Mapping(uint32_t(device)).given;
  char* out = reinterpret_cast<char*>(GuestToHost(output));
  // `size` counts the terminator, and longer text is cut without an error: size 8 keeps 7
  // characters.
  const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = 0;
  out[size - 1] = 0;
  return 0;
}

uint32_t JoinPath(uint32_t output, uint32_t directory, uint32_t name) {
  // Copied first because `output` may be the directory's own buffer, as when DeleteTreeStep enters
  // a subdirectory.
  const std::string joined_directory(GuestText(directory, kPathBufferSize));
  const bool ends_with_separator = !joined_directory.empty() && joined_directory.back() == '\\';
  if (name == 0) {
    if (joined_directory.size() >= kPathBufferSize) return 0;
    StoreText(output, joined_directory);
    return 1;
  }
  const std::string_view entry = GuestText(name, kPathBufferSize);
  // The separator to be added counts towards the limit: a directory of 200 characters without one
  // takes a name of 58, making 259, but not one of 59.
  if (joined_directory.size() + entry.size() > (ends_with_separator ? kMaxJoinedPath : kMaxJoinedPath - 1)) return 0;
  std::string joined = joined_directory;
  if (!ends_with_separator) joined += '\\';
  joined += entry;
  StoreText(output, joined);
  return 1;
}

// Undoes the JoinPath by which DeleteTreeStep entered a directory: "a\b" becomes "a". Text without
// a backslash is left unchanged.
void DropLastPathComponent(uint32_t path) {
  const std::string_view text = GuestText(path, kPathBufferSize);
  if (const std::size_t separator = text.rfind('\\'); separator != std::string_view::npos) {
    Store<uint8_t>(path + uint32_t(separator), 0);
  }
}

// `param3` is the device name, `param2` the size of the output and `param1` its address.
uint32_t HandleGetMappingRequest(uint32_t request) {
  auto record = Request(request);
  record->status = GetDeviceMapping(record->param3, record->param2, record->param1);
  return 1;
}

uint32_t HandleSetMappingRequest(uint32_t request) {
  auto record = Request(request);
  record->status = SetDeviceMapping(record->param3);
  return 1;
}

}  // namespace game

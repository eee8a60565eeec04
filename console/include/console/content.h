// The console's content packages (saved games and other storage units) over
// host folders, on guest addresses.
//
// Packages live below the folder "content" of the user data root that the
// runtime publishes (rex/filesystem.h); without one every device is absent.
//   content/<device id, 8 hex digits>/<content type, 8 hex digits>/packages/<file name>/
// holds a package's files, and beside "packages" the folder "info" holds
// "<file name>.title" (the display name, UTF-16 big-endian, no terminator)
// and "<file name>.thumb" (the thumbnail image), each written beside its
// place and then renamed. An open package is the file device named by its
// root name (console/files.h) until it is closed. A package that "create
// always" replaces keeps its files until the new one is closed: the new one
// is written under "staging" and then takes the old one's place.
//
// Calls that take an overlapped record (console/overlapped.h) end at once:
// the record holds the final status and result, its event is signalled and
// the call answers 997; without a record the call answers the status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rex/byte_order.h"
#include "rex/system/content_manager.h"

namespace rex {
class FunctionTableBuilder;
}

namespace console {

// Where the game's code holds the library's content calls: the game calls
// each through the function table there, so that host replacements see
// every call (XGetOverlappedResult from console/overlapped.h among them).
inline constexpr uint32_t kXContentCreateAddress = 0x82247E10;
inline constexpr uint32_t kXContentDeleteAddress = 0x82247E30;
inline constexpr uint32_t kXContentCloseAddress = 0x82247E38;
inline constexpr uint32_t kXContentSetThumbnailAddress = 0x82247E40;
inline constexpr uint32_t kXContentCreateEnumeratorAddress = 0x82247E48;
inline constexpr uint32_t kXContentGetDeviceStateAddress = 0x82247E50;
inline constexpr uint32_t kXContentGetDeviceDataAddress = 0x82247E58;
inline constexpr uint32_t kXGetOverlappedResultAddress = 0x82247F80;
// Registers the eight calls above at their addresses.
void RegisterContentRoutines(rex::FunctionTableBuilder& builder);

inline constexpr uint32_t kContentDisplayNameUnits = 128;  // with the terminator
inline constexpr uint32_t kContentFileNameBytes = 42;      // a full field has no terminator

// The description of a package.
struct XContentData {
  rex::be<uint32_t> deviceId;
  rex::be<uint32_t> contentType;
  rex::be<uint16_t> displayName[kContentDisplayNameUnits];
  char fileName[kContentFileNameBytes];
  uint8_t reserved[2];
};
static_assert(sizeof(XContentData) == 308);
static_assert(offsetof(XContentData, displayName) == 8);
static_assert(offsetof(XContentData, fileName) == 264);

// What XContentGetDeviceData gives.
struct XDeviceData {
  rex::be<uint32_t> deviceId;
  rex::be<uint32_t> deviceType;
  rex::be<uint64_t> totalBytes;
  rex::be<uint64_t> freeBytes;
  rex::be<uint16_t> name[28];
};
static_assert(offsetof(XDeviceData, totalBytes) == 8);
static_assert(offsetof(XDeviceData, freeBytes) == 16);

// Creation dispositions of XContentCreate (low four bits of its flags).
inline constexpr uint32_t kContentCreateNew = 1;
inline constexpr uint32_t kContentCreateAlways = 2;
inline constexpr uint32_t kContentOpenExisting = 3;
inline constexpr uint32_t kContentOpenAlways = 4;
inline constexpr uint32_t kContentDispositionMask = 0x0F;
// What XContentCreate writes at its disposition output.
inline constexpr uint32_t kContentCreated = 1;
inline constexpr uint32_t kContentOpened = 2;
// The status of a package that does not exist (open existing, delete,
// thumbnail).
inline constexpr uint32_t kErrorContentNotFound = 1627;
// The size every storage device claims.
inline constexpr uint64_t kContentDeviceCapacity = 512ull << 20;
// Longest root name and largest thumbnail accepted.
inline constexpr uint32_t kMaxContentRootName = 31;
inline constexpr uint32_t kMaxContentThumbnail = 0x10000;

// Opens or creates the package described at `content_data` as the device
// `root_name` (zero-terminated); `user` is a user index or kContentNoUser.
// Statuses: 0; 87 a bad user, name or root
// name, a root name already open, or an unknown disposition; 1167 the device
// is absent; 112 it is full (a package to create); 80 create new of an
// existing package; 1627 open existing of a missing one; 32 create always of
// a package that is open under another root name.
// The user index of content that belongs to no signed-in user.
inline constexpr uint32_t kContentNoUser = 254;
uint32_t XContentCreate(uint32_t user, uint32_t root_name, uint32_t content_data, uint32_t flags,
                        uint32_t disposition, uint32_t license_mask, uint32_t overlapped);
// Closes the package open as `root_name`; 1168 when none is. A package that
// replaces another takes its place now; 5 (the old one kept) when it cannot,
// or when a write into it failed or came up short.
uint32_t XContentClose(uint32_t root_name, uint32_t overlapped);
// Deletes a package with its display name and thumbnail; 1627 missing, 32
// while it is open, 1167 absent device.
uint32_t XContentDelete(uint32_t user, uint32_t content_data, uint32_t overlapped);
// Stores the `size` bytes at `image` as the package's thumbnail; 87 for a
// size of 0 or over kMaxContentThumbnail, 1627 missing package.
uint32_t XContentSetThumbnail(uint32_t user, uint32_t content_data, uint32_t image, uint32_t size,
                              uint32_t overlapped);
// An enumerator over the packages of one content type on a device (device 0:
// every present device), in device then file-name order, `items` per
// XEnumerate (console/xuser.h); the buffer size a step needs goes to `size`.
uint32_t XContentCreateEnumerator(uint32_t user, uint32_t device, uint32_t content_type, uint32_t flags,
                                  uint32_t items, uint32_t size, uint32_t handle);
// 0 present, 1167 absent, 112 full.
uint32_t XContentGetDeviceState(uint32_t device, uint32_t overlapped);
// Fills the XDeviceData at `device_data`; 1167 absent.
uint32_t XContentGetDeviceData(uint32_t device, uint32_t device_data);

// What a test makes of a storage device. Every device starts present; a
// change posts the storage-devices-changed notification.
enum class ContentDeviceState { kPresent, kAbsent, kFull };
void SetContentDeviceState(uint32_t device, ContentDeviceState state);
// Every device present again, every package closed (no notification).
void ResetContentDevices();

// The store as the runtime's content manager: ListContent lists one
// device's packages of a type (the records XContentCreateEnumerator gives,
// with the title asked for), WriteContentHeaderFile writes a package's
// display name (its ".title" file, 2 bytes a unit).
std::unique_ptr<rex::system::xam::ContentManager> MakeContentManager();

}  // namespace console

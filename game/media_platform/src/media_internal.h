// What the media platform's sources share: the report texts that the device
// layer and the memory device hand to their error callbacks (guest texts in
// the layer's constants), shared words, and calls of guest routines.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"
#include "game/support/shared_words.h"

namespace game::media {

enum class MediaText : uint32_t {
  kRegisterNoName,
  kRegisterNoTable,
  kRegisterRefused,
  kDefaultNoName,
  kDefaultUnknown,
  kOpenNoPath,
  kOpenNoFileName,
  kOpenNoSlot,
  kOpenNoDevice,
  kOpenNoOperation,
  kOpenFailed,
  kCloseNoFile,
  kCloseNoOperation,
  kSeekNoFile,
  kSeekNoOperation,
  kTellNoFile,
  kTellNoOperation,
  kReadNoFile,
  kReadNoOperation,
  kStatusNoFile,
  kStatusNoOperation,
  kSizeNoFile,
  kIsOpenNoFile,
  kMemOpenNoName,
  kMemOpenMode,
  kMemOpenFull,
  kMemOpenLongName,
  kMemOpenOutside,
  kMemSeekNoFile,
  kMemTellNoFile,
  kMemReadNoFile,
  kMemReadNegative,
  kMemReadNoBuffer,
  kMemStopNoFile,
  kMemStatusNoFile,
  kMemSectorSizeNoFile,
  kMemSetSectorSizeNoFile,
  kMemTransferredNoFile,
  kCount,
};

inline constexpr std::array<std::string_view, size_t(MediaText::kCount)> kMediaTexts = {
    "device registration: no device name",
    "device registration: no table routine",
    "device registration: the registry is full or the name is longer than 11 characters",
    "default device: no device name",
    "default device: no device of that name is registered",
    "open: no path",
    "open: the path names no file",
    "open: all 80 file slots are in use",
    "open: no device for the path",
    "open: the device cannot open files",
    "open: the device could not open the file",
    "close: no file",
    "close: the device cannot close files",
    "seek: no file",
    "seek: the device cannot seek",
    "tell: no file",
    "tell: the device cannot tell a position",
    "read: no file",
    "read: the device cannot read",
    "status: no file",
    "status: the device reports no status",
    "file size: no file",
    "open test: no file",
    "memory file open: no name",
    "memory file open: the mode must be 0",
    "memory file open: all 80 memory files are open",
    "memory file open: the name does not fit 19 characters",
    "memory file open: the range does not lie in guest memory",
    "memory file seek: no file",
    "memory file tell: no file",
    "memory file read: no file",
    "memory file read: a negative sector count",
    "memory file read: no buffer",
    "memory file stop: no file",
    "memory file status: no file",
    "memory file sector size: no file",
    "memory file sector size change: no file",
    "memory file transferred bytes: no file",
};

// Where each text lies in the layer's constants.
constexpr std::array<uint32_t, size_t(MediaText::kCount)> MediaTextOffsets() {
  std::array<uint32_t, size_t(MediaText::kCount)> offsets{};
  uint32_t at = 0;
  for (size_t i = 0; i < offsets.size(); ++i) {
    offsets[i] = at;
    at += uint32_t(kMediaTexts[i].size()) + 1;
  }
  return offsets;
}
inline constexpr auto kMediaTextOffsets = MediaTextOffsets();
static_assert(kMediaTextsAddress + kMediaTextOffsets.back() + kMediaTexts.back().size() + 1 <= kMediaPlatformDataEnd);

inline uint32_t TextAddress(MediaText text) { return kMediaTextsAddress + kMediaTextOffsets[size_t(text)]; }

// A be<int32_t> field shared between threads without a lock: atomic access
// in place (the field lies at a multiple of 4).
inline uint32_t FieldAddress(const void* field) { return rex::HostToGuest(field); }
inline int32_t LoadShared(const be<int32_t>& field, std::memory_order order = std::memory_order_seq_cst) {
  return int32_t(LoadSharedWord(FieldAddress(&field), order));
}
inline void StoreShared(be<int32_t>& field, int32_t value, std::memory_order order = std::memory_order_seq_cst) {
  StoreSharedWord(FieldAddress(&field), uint32_t(value), order);
}
// Adds to the field atomically; the new value.
inline int32_t AddShared(be<int32_t>& field, int32_t add) {
  return int32_t(AddSharedWord(FieldAddress(&field), uint32_t(add)));
}

// Copies a host text with its terminator into guest memory (the caller has
// checked that it fits).
void PutGuestText(uint32_t address, std::string_view text);

}  // namespace game::media

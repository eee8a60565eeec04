// What the file layer's sources share (internal).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include "game/file_io/file_layer.h"
#include "game/support/guest.h"

namespace game::file_layer {

// The layer's lock: the request pool, the path buffers, the queue with its
// id counter, the open-file table, the ReadMemo, the live search records and
// the storage-device watch are taken and changed under it. Nothing calls a
// guest routine or waits while holding it.
std::mutex& Lock();

// A joined path holds at most this many characters.
inline constexpr std::size_t kMaxJoinedPath = 259;

inline GuestRef<FileLayerGlobals> Globals() { return GuestRef<FileLayerGlobals>(kFileLayerGlobals); }
inline GuestRef<FileRequest> Request(uint32_t address) { return GuestRef<FileRequest>(address); }
inline GuestRef<OpenFileSlot> Slot(uint32_t address) { return GuestRef<OpenFileSlot>(address); }

// The zero-terminated text at a guest address, at most `max_length` bytes.
inline std::string_view GuestText(uint32_t address, std::size_t max_length) {
  const char* text = reinterpret_cast<const char*>(GuestToHost(address));
  return {text, strnlen(text, max_length)};
}

// Writes the text and its terminator at a guest address.
inline void StoreText(uint32_t address, std::string_view text) {
  char* out = reinterpret_cast<char*>(GuestToHost(address));
  std::memmove(out, text.data(), text.size());
  out[text.size()] = 0;
}

// Forgets every search record (a new start of the layer knows none).
void ForgetSearches();

// Makes the device the watched one (its entry cleared) unless it is; -7
// when the watch is not enabled, else 0.
int32_t WatchDevice(uint32_t device);

// The state word is read without the lock on any thread.
int32_t LoadState();
void StoreState(int32_t state);

}  // namespace game::file_layer

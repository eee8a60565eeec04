// The console's online storage: items of bytes that a user stores under a
// path of its own and that any user fetches by the owner's id and the path.
// The items live in the online service's store (console/online_service.h),
// one row per (owner id, path); a send is one transaction. Sends and fetches
// are overlapped requests: the start answers 997 and the storage worker
// finishes the request later (the status word holds 997 until then).
#pragma once

#include <cstdint>

namespace console {

// The longest path, with its terminator, and the longest item.
inline constexpr uint32_t kOnlineStoragePathBytes = 512;
inline constexpr uint32_t kOnlineStorageMaxItemBytes = 16u << 20;

// The path of the item named by the wide `name` (big-endian, zero-ended,
// at most 255 units) of facility `facility` and the 4-byte value, for the
// console user `user` (A) or the owner id `owner` (B): an 8-bit text into
// `path`, whose room the word at `path_size` gives (at most 512 used). 0;
// 122 with nothing written when the room is too small; 1627 when the user
// is not signed in online. The id at `id` (of `id_size` bytes) is not read:
// the value names the item.
uint32_t XLiveBaseRequest58035A(uint32_t user, uint32_t facility, uint32_t id, uint32_t id_size, uint32_t name,
                                uint32_t path, uint32_t path_size, uint32_t value);
uint32_t XLiveBaseRequest58035B(uint64_t owner, uint32_t facility, uint32_t id, uint32_t id_size, uint32_t name,
                                uint32_t path, uint32_t path_size, uint32_t value);
// Sends `count` bytes at `buffer` as the item at the user's own `path`
// (the bytes are taken at the start). 997 with the request running; 1627
// without an online service, for a user not signed in online or a path
// that is not the user's; 87 for a count above the longest item. The
// request ends with 0, or 1627 when the store did not commit the item.
uint32_t XamAsyncRequestB(uint32_t user, uint32_t path, uint32_t count, uint32_t buffer, uint32_t overlapped);
// Fetches the item at `path` into the `capacity` bytes at `buffer`; the
// result block (`block_size` bytes at `block`, 4 used) gets the byte count.
// 997 with the request running, else as the send. The request ends with 0
// (result: the byte count), 2 for an unknown item or 122 for an item larger
// than the capacity (nothing copied: an item is never cut).
uint32_t XamAsyncRequestA(uint32_t user, uint32_t path, uint32_t capacity, uint32_t buffer, uint32_t block_size,
                          uint32_t block, uint32_t overlapped);

// Waits until every started request has ended (tests; the service's close).
void AwaitOnlineStorage();
// Tests: while held, started requests stay running (997).
void HoldOnlineStorage(bool hold);

}  // namespace console

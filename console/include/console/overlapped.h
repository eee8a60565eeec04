// The console's overlapped request record: 28 bytes in guest memory that a
// caller hands to an asynchronous system call and then polls. The status word
// reads 997 while the request runs and its final status once it has ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"

namespace console {

struct XOverlapped {
  rex::be<uint32_t> status;             // 997 while pending, then the final status
  rex::be<uint32_t> result;             // the request's result (a count or a length)
  rex::be<uint32_t> context;            // the system's own word
  rex::be<uint32_t> event;              // event handle to signal at the end, 0 none
  rex::be<uint32_t> completionRoutine;  // guest routine to call at the end, 0 none
  rex::be<uint32_t> completionContext;
  rex::be<uint32_t> extendedError;      // 0 on success, else the status as a failure code
};
static_assert(sizeof(XOverlapped) == 28);
static_assert(offsetof(XOverlapped, status) == 0);
static_assert(offsetof(XOverlapped, result) == 4);
static_assert(offsetof(XOverlapped, event) == 12);
static_assert(offsetof(XOverlapped, extendedError) == 24);

// The extended error of a final status: 0 for success, otherwise the status
// in the failure-code form (0x80070000 | status).
uint32_t ExtendedErrorOf(uint32_t status);

// The extended error word of the request at `overlapped`: 0 while it runs
// and after success, the failure code after a failure.
// The request's extended error; with no request (0), that of the calling
// thread's last call made without one.
uint32_t XGetOverlappedExtendedError(uint32_t overlapped);
// The status of a call made without a request, as the thread's last
// extended error.
void SetLastExtendedError(uint32_t status);

// Marks the request at `overlapped` as running (status 997).
void BeginOverlapped(uint32_t overlapped);
// Ends the request: final status, result and extended error. Only the record
// is written; its event and completion routine words are not acted on.
void CompleteOverlapped(uint32_t overlapped, uint32_t status, uint32_t result);
// The status word, read with acquire (requests end on other threads).
uint32_t OverlappedStatus(uint32_t overlapped);

// Cancels the request at `overlapped`: one that has not ended ends now with
// status 995 (operation aborted) and writes nothing more, not even its
// record, later. 0, or 87 for a request that is not running.
uint32_t XCancelOverlapped(uint32_t overlapped);

// The outcome of the request at `overlapped`: its final status, and its
// result at `result` (when not 0) on success. While it runs: 996, or with
// `wait` set the call returns once it has ended. A record that no call
// started (all zero) reads as ended with status 0.
uint32_t XGetOverlappedResult(uint32_t overlapped, uint32_t result, uint32_t wait);

}  // namespace console

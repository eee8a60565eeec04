/*
 * Tracks asynchronous requests through records in guest memory. BeginOverlapped marks a record
 * pending, CompleteOverlapped fills in the outcome, and XGetOverlappedResult polls the status
 * until it changes. Begin has to run before anything can complete the record, or it would
 * overwrite the final status with pending. Errors of calls without a record go to a value kept
 * separately for each thread.
 */
#include "console/overlapped.h"

#include "console/status.h"
#include "console/timing.h"
#include "rex/memory.h"
#include "rex/ppc/guest_atomic.h"

namespace console {

// Packs the low 16 bits of a failure under 0x8007: status 87 (0x57) gives 0x80070057, while
// success stays 0.
uint32_t ExtendedErrorOf(uint32_t status) { return status == kErrorSuccess ? 0 : 0x80070000u | (status & 0xFFFF); }

namespace {
thread_local uint32_t g_last_extended_error = 0;
}

uint32_t XGetOverlappedExtendedError(uint32_t overlapped) {
  if (overlapped == 0) return g_last_extended_error;
  return rex::GuestRef<XOverlapped>(overlapped)->extendedError;
}

void SetLastExtendedError(uint32_t status) { g_last_extended_error = ExtendedErrorOf(status); }

void BeginOverlapped(uint32_t overlapped) {
  rex::GuestRef<XOverlapped> request(overlapped);
  request->status = kErrorIoPending;
  request->result = 0;
  request->extendedError = 0;
}

void CompleteOverlapped(uint32_t overlapped, uint32_t status, uint32_t result) {
  rex::GuestRef<XOverlapped> request(overlapped);
  request->result = result;
  request->extendedError = ExtendedErrorOf(status);
  // Last, with release: a poller that sees the final status sees the rest.
  rex::GuestAtomicStore32(overlapped + offsetof(XOverlapped, status), status);
}

uint32_t OverlappedStatus(uint32_t overlapped) {
  return rex::GuestAtomicLoad32(overlapped + offsetof(XOverlapped, status));
}

uint32_t XGetOverlappedResult(uint32_t overlapped, uint32_t result, uint32_t wait) {
  rex::GuestRef<XOverlapped> request(overlapped);
  // Requests end on other threads without a wake-up of their own: poll.
  uint32_t status;
  while ((status = OverlappedStatus(overlapped)) == kErrorIoPending) {
    // A zero `wait` asks once; any other value keeps polling with no time limit.
    if (wait == 0) return kErrorIoIncomplete;
    Sleep(1);
  }
  // A failed request leaves the caller's result word untouched, and a zero address skips the
  // store.
  if (status == kErrorSuccess && result != 0) rex::Store<uint32_t>(result, request->result);
  return status;
}

}  // namespace console

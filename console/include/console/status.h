// Status values of the console system API as the game code tests them.
#pragma once

#include <cstdint>

namespace console {

// System API results.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorNotSameDevice = 17;      // a move between two devices
inline constexpr uint32_t kErrorNoMoreFiles = 18;        // an enumeration has nothing more to give
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorSharingViolation = 32;   // another open of the file does not share it
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;  // a size query has filled in the size
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorDirectoryNotEmpty = 145;
inline constexpr uint32_t kErrorBusy = 170;                // a system screen is already open
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kStillActive = 259;              // exit code of a thread that still runs
inline constexpr uint32_t kErrorDirectory = 267;           // the path names no folder
inline constexpr uint32_t kErrorOperationAborted = 995; // a request was cancelled
inline constexpr uint32_t kErrorIoIncomplete = 996;        // an overlapped request has not ended yet
inline constexpr uint32_t kErrorIoPending = 997;           // an overlapped request is still pending
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kErrorNotFound = 1168;
inline constexpr uint32_t kErrorCancelled = 1223;          // the user backed out of a system screen
inline constexpr uint32_t kErrorNotLoggedOn = 1245;        // nobody is signed in on that user index
inline constexpr uint32_t kErrorNoSuchUser = 1317;         // no signed-in profile has that identifier
inline constexpr uint32_t kErrorFunctionFailed = 1627;     // the service could not do what was asked

// Wait results and limits.
inline constexpr uint32_t kWaitObject0 = 0;  // + index of the object that ended the wait
inline constexpr uint32_t kWaitTimeout = 258;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;
inline constexpr uint32_t kMaximumWaitObjects = 64;
// Result of ResumeThread, SuspendThread and XSetThreadProcessor for a bad handle.
inline constexpr uint32_t kThreadCallFailed = 0xFFFFFFFF;
// CreateThread creation flag: start suspended.
inline constexpr uint32_t kCreateSuspended = 4;
// Runtime library error numbers.
inline constexpr int32_t kErrnoInvalidArgument = 22;
inline constexpr int32_t kErrnoRange = 34;

}  // namespace console

// Save fixes: host routines in the place of the console library's eight
// content calls (create or open, the overlapped-result query, close, delete,
// set thumbnail, create enumerator, device state, device data). Each calls
// the routine it replaces and around it
// - logs the call with its arguments and result ("[save]");
// - turns a file-not-found (2) or path-not-found (3) completion of an
//   asynchronous create into ERROR_FUNCTION_FAILED (1627), which the game
//   reads as "no save data yet";
// - does not store a save's thumbnail unless vk8_save_thumbnail asks for it.
// The device state and device data calls log the same answer three times
// more at most (after that only changes).
//
// Any guest thread.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

// Result codes the overrides read and write.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorIoIncomplete = 996;
inline constexpr uint32_t ERROR_FUNCTION_FAILED = 1627;

// The overrides, in the order of the calls above. Arguments as the wrapped
// calls take them (r3 to r9); the result in r3.
void ContentCreateOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentOpenFinishedOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentCloseOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentDeleteOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentSetThumbnailOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentCreateEnumeratorOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentGetDeviceStateOverride(rex::PPCContext& ctx, uint8_t* base);
void ContentGetDeviceDataOverride(rex::PPCContext& ctx, uint8_t* base);

// Adds the overrides at the calls' addresses (after the routines there).
void RegisterSaveFixRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8

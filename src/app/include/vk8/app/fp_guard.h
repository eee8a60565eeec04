// Host fixes of the program itself that keep translated code running where
// the host's floating-point environment or a computed jump would stop it.
//
// - FpExceptionGuard: the process's SIGFPE handler, installed before the
//   other host modules start. A floating-point exception raised because the
//   faulting thread's MXCSR has exceptions unmasked is masked there (all six
//   masks set, pending flags cleared) and the instruction runs again,
//   giving the IEEE default result; the first 16 such events are appended
//   to "logs/fp-guard.txt" in the current folder. Everything else (integer
//   division, an exception while every mask is already set) goes to the
//   handler that was there before.
// - RunWithFpExceptionsMaskedA/B: in the place of the audio library's mix
//   step and the Direct3D library's per-blank step, which run on threads of
//   their own: every exception masked, then the step.
// - DispatchGuestJumpTableA/B: the two computed jumps of the UI movie
//   player's draw-command interpreter, through its jump tables and the
//   function table.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

// The exception codes the guard handles.
inline constexpr uint32_t kFpDenormalOperand = 0xC000008D;
inline constexpr uint32_t kFpDivideByZero = 0xC000008E;
inline constexpr uint32_t kFpInexactResult = 0xC000008F;
inline constexpr uint32_t kFpInvalidOperation = 0xC0000090;
inline constexpr uint32_t kFpOverflow = 0xC0000091;
inline constexpr uint32_t kFpStackCheck = 0xC0000092;
inline constexpr uint32_t kFpUnderflow = 0xC0000093;
inline constexpr uint32_t kFpMultipleFaults = 0xC00002B4;
inline constexpr uint32_t kFpMultipleTraps = 0xC00002B5;

// MXCSR: the six exception flags and the six exception masks.
inline constexpr uint32_t kMxcsrFlags = 0x003F;
inline constexpr uint32_t kMxcsrMasks = 0x1F80;

// The MXCSR the guard leaves: flags and masks cleared, then every mask set
// (rounding, flush-to-zero and denormals-are-zero kept).
constexpr uint32_t MaskedMxcsr(uint32_t mxcsr) { return (mxcsr & 0xFFFFE040u) | kMxcsrMasks; }

// The exception code of a SIGFPE (its si_code) raised with this MXCSR, or 0
// for one that is not a floating-point exception of the guard's.
uint32_t FpExceptionCode(int si_code, uint32_t mxcsr);

// Installs the guard (once; later calls do nothing).
void InstallFpExceptionGuard();
// Handled exceptions so far.
uint32_t FpExceptionGuardHits();

void RunWithFpExceptionsMaskedA(rex::PPCContext& ctx, uint8_t* base);
void RunWithFpExceptionsMaskedB(rex::PPCContext& ctx, uint8_t* base);

// The interpreter's two jump sites and their jump tables (handler addresses
// by command code).
inline constexpr uint32_t kJumpSiteA = 0x8217C938;
inline constexpr uint32_t kJumpSiteB = 0x8217D288;
inline constexpr uint32_t kJumpTableA = 0x8236D1E8;
inline constexpr uint32_t kJumpTableB = 0x8236D1B0;
inline constexpr uint32_t kJumpTableEntries = 14;
// r3: an object whose word at +32 is the address of the word holding the
// command stream's base; r4: a stream state whose word at +12 (A) or +8
// (B) is the offset of the next command. The handler gets r4 = the
// command's address, r9 = the offset, r10 = code x 4, r11 = ctr = its
// address, and returns straight to the dispatcher's caller. A code past the
// table calls nothing (logged once a run), as does a handler that neither the
// function table nor the resolver has (logged).
void DispatchGuestJumpTableA(rex::PPCContext& ctx, uint8_t* base);
void DispatchGuestJumpTableB(rex::PPCContext& ctx, uint8_t* base);
// Lets the next code past the table be logged again (each run's first).
void ForgetJumpDispatchLog();

// Adds the masking wrappers and the dispatchers at their addresses.
void RegisterFpGuardRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8

#include "vk8/app/fp_guard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <atomic>
#include <cstring>

#include "console/audio.h"
#include "console/d3d.h"
#include "rex/host_routines.h"

namespace vk8 {
namespace {

// The hit log "logs\fp-guard.txt", with this system's separator (a
// backslash would be part of the file name here).
constexpr const char* kGuardLog = "logs/fp-guard.txt";
constexpr uint32_t kLoggedHits = 16;

std::atomic<uint32_t> g_hits{0};
std::atomic<bool> g_installed{false};
struct sigaction g_previous {};
// The load address of the program's executable module.
uintptr_t g_module_base = 0;

rex::WrappedRoutine g_audio_engine_callback;
rex::WrappedRoutine g_graphics_interrupt_callback;

// A line written with plain system calls, which a signal handler may make.
class LineWriter {
 public:
  void Text(const char* text) {
    while (*text && size_ < sizeof(buffer_)) buffer_[size_++] = *text++;
  }
  void Decimal(uint64_t value) {
    char digits[20];
    int n = 0;
    do {
      digits[n++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0 && size_ < sizeof(buffer_)) buffer_[size_++] = digits[--n];
  }
  // Upper-case hexadecimal, at least `width` digits.
  void Hex(uint64_t value, int width) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789ABCDEF"[value & 15];
      value >>= 4;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    while (n > 0 && size_ < sizeof(buffer_)) buffer_[size_++] = digits[--n];
  }
  void AppendTo(const char* path) const {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, buffer_, size_);
    (void)ignored;
    ::close(fd);
  }

 private:
  char buffer_[160];
  std::size_t size_ = 0;
};

// "hit %u: code %08lX at exe+%llX thread %lu mxcsr %08lX\n"
void LogHit(uint32_t hit, uint32_t code, uint64_t offset, uint64_t thread, uint32_t mxcsr) {
  LineWriter line;
  line.Text("hit ");
  line.Decimal(hit);
  line.Text(": code ");
  line.Hex(code, 8);
  line.Text(" at exe+");
  line.Hex(offset, 1);
  line.Text(" thread ");
  line.Decimal(thread);
  line.Text(" mxcsr ");
  line.Hex(mxcsr, 8);
  line.Text("\n");
  line.AppendTo(kGuardLog);
}

// Hands the signal to the handler that was there before the guard.
void PassOn(int signal, siginfo_t* info, void* context) {
  if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
    g_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous.sa_handler == SIG_DFL || g_previous.sa_handler == SIG_IGN) {
    // The default action: the instruction faults again on return and ends
    // the process (a fault cannot be ignored).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    return;
  }
  g_previous.sa_handler(signal);
}

void FpExceptionGuard(int signal, siginfo_t* info, void* raw_context) {
  auto* context = static_cast<ucontext_t*>(raw_context);
  fpregset_t fp = context != nullptr ? context->uc_mcontext.fpregs : nullptr;
  const uint32_t code = fp != nullptr ? FpExceptionCode(info->si_code, fp->mxcsr) : 0;
  if (code == 0 || (fp->mxcsr & kMxcsrMasks) == kMxcsrMasks) {
    PassOn(signal, info, raw_context);
    return;
  }
  const uint32_t before = fp->mxcsr;
  fp->mxcsr = MaskedMxcsr(before);
  const uint32_t n = g_hits.fetch_add(1, std::memory_order_relaxed);
  if (n < kLoggedHits) {
    const uint64_t address = uint64_t(context->uc_mcontext.gregs[REG_RIP]);
    LogHit(n + 1, code, address - g_module_base, uint64_t(::syscall(SYS_gettid)), before);
  }
}

void MaskFpExceptions(rex::PPCContext& ctx) {
  const uint32_t mxcsr = _mm_getcsr() | kMxcsrMasks;
  ctx.fpscr.csr = mxcsr;
  _mm_setcsr(mxcsr);
}

// Installed during static initialisation, ahead of the other host modules.
struct GuardInstaller {
  GuardInstaller() { InstallFpExceptionGuard(); }
};
GuardInstaller g_guard_installer __attribute__((init_priority(101)));

}  // namespace

uint32_t FpExceptionCode(int si_code, uint32_t mxcsr) {
  // The unmasked exceptions whose flags are raised.
  const uint32_t raised = ~(mxcsr >> 7) & mxcsr & kMxcsrFlags;
  switch (si_code) {
    case FPE_FLTINV: return kFpInvalidOperation;
    case FPE_FLTDIV: return kFpDivideByZero;
    case FPE_FLTOVF: return kFpOverflow;
    // The kernel reports a denormal operand as an underflow.
    case FPE_FLTUND: return (raised & 0x10) == 0 && (raised & 0x02) != 0 ? kFpDenormalOperand : kFpUnderflow;
    case FPE_FLTRES: return kFpInexactResult;
#ifdef FPE_FLTUNK
    case FPE_FLTUNK: return kFpMultipleFaults;
#endif
    default: return 0;
  }
}

void InstallFpExceptionGuard() {
  if (g_installed.exchange(true)) return;
  Dl_info module{};
  if (::dladdr(reinterpret_cast<void*>(&InstallFpExceptionGuard), &module) != 0) {
    g_module_base = reinterpret_cast<uintptr_t>(module.dli_fbase);
  }
  struct sigaction guard {};
  guard.sa_sigaction = &FpExceptionGuard;
  guard.sa_flags = SA_SIGINFO;
  sigemptyset(&guard.sa_mask);
  ::sigaction(SIGFPE, &guard, &g_previous);
}

uint32_t FpExceptionGuardHits() { return g_hits.load(std::memory_order_relaxed); }

void RunWithFpExceptionsMaskedA(rex::PPCContext& ctx, uint8_t* base) {
  MaskFpExceptions(ctx);
  g_audio_engine_callback(ctx, base);
}

void RunWithFpExceptionsMaskedB(rex::PPCContext& ctx, uint8_t* base) {
  MaskFpExceptions(ctx);
  g_graphics_interrupt_callback(ctx, base);
}

void RegisterFpGuardRoutines(rex::FunctionTableBuilder& builder) {
  rex::AddOverride(builder, console::kAudioEngineCallbackAddress, &RunWithFpExceptionsMaskedA,
                   g_audio_engine_callback);
  rex::AddOverride(builder, console::kGraphicsInterruptCallbackAddress, &RunWithFpExceptionsMaskedB,
                   g_graphics_interrupt_callback);
  builder.Add(kJumpSiteA, &DispatchGuestJumpTableA);
  builder.Add(kJumpSiteB, &DispatchGuestJumpTableB);
}

}  // namespace vk8

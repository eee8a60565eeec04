#include "rex/ppc/context.h"

#include <memory>

namespace rex {
namespace {

thread_local PPCContext* t_current_context = nullptr;

PPCContext* ThreadFallbackContext() {
  // A thread that is not a guest thread (the UI thread, a test) gets a
  // context of its own on first use.
  thread_local std::unique_ptr<PPCContext> fallback;
  if (!fallback) {
    fallback = std::make_unique<PPCContext>();
    fallback->fpscr.InitHost();
  }
  return fallback.get();
}

}  // namespace

PPCContext& CurrentContext() {
  if (!t_current_context) t_current_context = ThreadFallbackContext();
  return *t_current_context;
}

void SetCurrentContext(PPCContext* ctx) { t_current_context = ctx; }

}  // namespace rex

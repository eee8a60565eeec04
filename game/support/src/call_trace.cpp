/*
 * Records calls as text while tracing is on. EnableCallTrace starts with an empty list, and
 * TakeCallTrace hands the list over and leaves it empty.
 */
#include "game/support/call_trace.h"

#include <atomic>
#include <mutex>

namespace game {

namespace {

std::atomic<bool> g_tracing{false};
std::mutex g_trace_mutex;
std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

}  // namespace

void EnableCallTrace(bool on) {
  g_tracing.store(on);
  std::lock_guard lock(g_trace_mutex);
  Trace().clear();
}

void TraceCall(std::string_view call) {
  // This check takes no lock, so calls stay cheap while tracing is off.
  if (!g_tracing.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(g_trace_mutex);
  Trace().emplace_back(call);
}

std::vector<std::string> TakeCallTrace() {
  std::lock_guard lock(g_trace_mutex);
  std::vector<std::string> calls;
  calls.swap(Trace());
  return calls;
}

}  // namespace game

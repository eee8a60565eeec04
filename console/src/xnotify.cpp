/*
 * Keeps a queue of notifications per listener in the shared user state and hands them out one at a
 * time. Each call holds the state lock to its end, so finding an entry and removing it are one
 * step to other threads.
 */
#include "console/xnotify.h"

#include <algorithm>

#include "rex/memory.h"
#include "user_state.h"

namespace console {
namespace {

constexpr std::size_t kMaxListeners = 16;

}  // namespace

uint32_t XNotifyCreateListener(uint64_t areas) {
  detail::LockedState l = detail::Lock();
  if (areas == 0 || l.state.listeners.size() == kMaxListeners) return 0;
  uint32_t handle = detail::NewHandle(l.state);
  // 0 is the failure result of this call, so a listener is never stored under it.
  if (handle == 0) return 0;
  detail::Listener& listener = l.state.listeners[handle];
  listener.areas = areas;
  // A listener created after the connection status became known would otherwise miss it, so the
  // current status is its first entry.
  if (l.state.connection_status && (areas & NotificationArea(kNotifyConnectionChanged)) != 0) {
    listener.queue.push_back({kNotifyConnectionChanged, *l.state.connection_status});
  }
  return handle;
}

void XNotifyPositionUI(uint32_t position) {
  detail::LockedState l = detail::Lock();
  l.state.notification_position = position;
}

uint32_t XNotifyGetNext(uint32_t listener, uint32_t id_filter, uint32_t id, uint32_t parameter) {
  detail::LockedState l = detail::Lock();
  auto found = l.state.listeners.find(listener);
  if (found == l.state.listeners.end() || id == 0 || parameter == 0) return 0;
  auto& queue = found->second.queue;
  // Takes the first match, not just the front: with ids A, B, A queued and a filter of B, the
  // middle entry is given and both A entries keep their order.
  auto next = std::find_if(queue.begin(), queue.end(), [&](const detail::Notification& n) {
    return id_filter == 0 || n.id == id_filter;
  });
  if (next == queue.end()) return 0;
  rex::Store<uint32_t>(id, next->id);
  rex::Store<uint32_t>(parameter, next->parameter);
  queue.erase(next);
  return 1;
}

}  // namespace console

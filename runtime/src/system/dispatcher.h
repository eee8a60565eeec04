// The one lock and wake-up of every kernel wait (internal to the runtime).
#pragma once

#include <condition_variable>
#include <mutex>

namespace rex::system::detail {

struct Dispatcher {
  std::mutex mutex;
  std::condition_variable wake;
};

Dispatcher& GetDispatcher();

}  // namespace rex::system::detail

// The UI thread's context on SDL: SDL's event loop, woken by an SDL user
// event when functions are queued.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "rex/ui/windowed_app_context.h"

union SDL_Event;

namespace rex::ui {

class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;

  // Starts SDL's event handling; false (logged) when SDL refuses.
  bool Initialize();
  // Runs the loop until QuitFromUIThread or SDL's quit event (for instance on
  // SIGINT, exit code 0); returns the exit code.
  int RunMainMessageLoop();

  // Every SDL event the loop takes goes to the observers, in the order they
  // were added (UI thread). An observer may add or remove observers.
  using EventObserver = std::function<void(const SDL_Event&)>;
  uint64_t AddEventObserver(EventObserver observer);
  void RemoveEventObserver(uint64_t id);
  // Hands one event to the observers as the loop does.
  void DispatchEvent(const SDL_Event& event);

 protected:
  void NotifyUILoopOfPendingFunctions() override;

 private:
  bool initialized_ = false;
  uint32_t wake_event_type_ = 0;
  std::map<uint64_t, std::shared_ptr<EventObserver>> observers_;
  uint64_t next_observer_id_ = 1;
};

}  // namespace rex::ui

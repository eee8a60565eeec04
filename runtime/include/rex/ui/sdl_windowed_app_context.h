// The UI thread's context on SDL: SDL's event loop, woken by an SDL user
// event when functions are queued.
#pragma once

#include <cstdint>

#include "rex/ui/windowed_app_context.h"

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

 protected:
  void NotifyUILoopOfPendingFunctions() override;

 private:
  bool initialized_ = false;
  uint32_t wake_event_type_ = 0;
};

}  // namespace rex::ui

/*
 * Runs the UI thread's loop on SDL's event queue and hands each event to the registered observers.
 * Functions queued for the UI thread are announced by a user event of a type registered in
 * Initialize, which wakes the waiting loop so that it runs them. Initialize therefore has to
 * succeed before such a wake-up can be sent.
 */
#include "rex/ui/sdl_windowed_app_context.h"

#include <vector>

#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/logging.h"

namespace rex::ui {

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SDLWindowedAppContext::Initialize() {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    GetLogger("core")->error("SDL event handling could not be started: {}", SDL_GetError());
    return false;
  }
  // Set before the event type is registered, so the destructor gives the subsystem back even if
  // that step fails.
  initialized_ = true;
  Uint32 type = SDL_RegisterEvents(1);
  if (type == Uint32(-1)) {
    GetLogger("core")->error("SDL has no user event left for the UI thread's queue");
    return false;
  }
  wake_event_type_ = type;
  return true;
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  try {
    // Runs what was queued before the loop began, for which no wake event may have been sent.
    ExecutePendingFunctionsFromUIThread();
    while (!HasQuitFromUIThread()) {
      SDL_Event event;
      if (!SDL_WaitEvent(&event)) {
        GetLogger("core")->error("Waiting for SDL events failed: {}", SDL_GetError());
        QuitFromUIThread(1);
        break;
      }
      if (event.type == wake_event_type_) {
        ExecutePendingFunctionsFromUIThread();
        continue;
      }
      DispatchEvent(event);
      // Observers see SDL_QUIT first, so windows can close before the loop ends.
      if (event.type == SDL_QUIT) QuitFromUIThread(0);
    }
  } catch (...) {
    MarkLoopEnded();
    throw;
  }
  MarkLoopEnded();
  return exit_code();
}

uint64_t SDLWindowedAppContext::AddEventObserver(EventObserver observer) {
  uint64_t id = next_observer_id_++;
  observers_.emplace(id, std::make_shared<EventObserver>(std::move(observer)));
  return id;
}

void SDLWindowedAppContext::RemoveEventObserver(uint64_t id) { observers_.erase(id); }

void SDLWindowedAppContext::DispatchEvent(const SDL_Event& event) {
  // Observers removed by an earlier one in this round are skipped; the
  // function stays alive while it runs even if it removes itself.
  std::vector<uint64_t> ids;
  ids.reserve(observers_.size());
  // An observer added during this round is not in the list and gets its first call with the next
  // event.
  for (auto& [id, observer] : observers_) ids.push_back(id);
  for (uint64_t id : ids) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    std::shared_ptr<EventObserver> observer = it->second;
    (*observer)(event);
  }
}

void SDLWindowedAppContext::NotifyUILoopOfPendingFunctions() {
  // Zero means that no event type has been registered yet.
  if (!wake_event_type_) return;
  SDL_Event event{};
  event.type = wake_event_type_;
  SDL_PushEvent(&event);
}

}  // namespace rex::ui

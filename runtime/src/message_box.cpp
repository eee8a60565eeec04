/*
 * Shows a message box through SDL, unless a handler is set, which then gets the type and text
 * instead, or SDL_VIDEODRIVER is "dummy", when nothing appears.
 */
#include "rex/message_box.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <SDL.h>

namespace rex {
namespace {
std::atomic<MessageBoxHandler> g_handler{nullptr};
}  // namespace

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler) { g_handler.store(handler); }

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  if (MessageBoxHandler handler = g_handler.load()) {
    handler(type, text);
    return;
  }
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string_view(driver) == "dummy") return;
  Uint32 flags = type == SimpleMessageBoxType::kError     ? SDL_MESSAGEBOX_ERROR
                 : type == SimpleMessageBoxType::kWarning ? SDL_MESSAGEBOX_WARNING
                                                          : SDL_MESSAGEBOX_INFORMATION;
  // A string_view need not end in zero, so a temporary string, alive until the call returns,
  // supplies the terminator.
  SDL_ShowSimpleMessageBox(flags, program_invocation_short_name, std::string(text).c_str(), nullptr);
}

}  // namespace rex

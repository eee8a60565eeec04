// A simple modal message for the user.
#pragma once

#include <string_view>

namespace rex {

enum class SimpleMessageBoxType { kInfo = 0, kWarning = 1, kError = 2 };

// Shows the text in a box titled with the program's name and waits until the
// user closes it. Shows nothing without a display (or with SDL's dummy video
// driver), so callers log the text as well.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text);

// Tests put a function in place of the box (null restores it).
using MessageBoxHandler = void (*)(SimpleMessageBoxType type, std::string_view text);
void SetMessageBoxHandlerForTesting(MessageBoxHandler handler);

}  // namespace rex

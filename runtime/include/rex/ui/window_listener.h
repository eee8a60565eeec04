// What a window tells the objects that listen to it. Every event arrives on
// the UI thread.
#pragma once

#include "rex/ui/ui_event.h"

namespace rex::ui {

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // The window has been shown.
  virtual void OnOpened(UIEvent& e) {}
  // The user (or the program) asks the window to close; it closes once every
  // listener has heard of it.
  virtual void OnClosing(UIEvent& e) {}
  // The window is closed and shows nothing any more.
  virtual void OnClosed(UIEvent& e) {}
  // Minimised, and shown again.
  virtual void OnMinimized(UIEvent& e) {}
  virtual void OnRestored(UIEvent& e) {}
  // The window moved to a display of another pixel density.
  virtual void OnDpiChanged(UIEvent& e) {}
  // The client area changed its size.
  virtual void OnSizeChanged(UIEvent& e) {}
  virtual void OnFocusGained(UIEvent& e) {}
  virtual void OnFocusLost(UIEvent& e) {}
  // Full screen was switched on or off.
  virtual void OnFullscreenChanged(UIEvent& e) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyEvent(KeyEvent& e) {}
  virtual void OnTextInput(TextInputEvent& e) {}
  virtual void OnMouseEvent(MouseEvent& e) {}
};

}  // namespace rex::ui

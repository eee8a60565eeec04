// Immediate drawing for the overlay layer: draws through a presenter's
// renderer within its frames.
#pragma once

#include <memory>

#include "rex/ui/presenter.h"

namespace rex::ui {

class ImmediateDrawer {
 public:
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }
  // The renderer to draw with; null without a presenter bound to a window.
  SDL_Renderer* renderer() const { return presenter_ ? presenter_->renderer() : nullptr; }

 private:
  Presenter* presenter_ = nullptr;
};

// What a graphics system offers the overlay layer.
class UIProvider {
 public:
  virtual ~UIProvider() = default;
  virtual std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() = 0;
};

}  // namespace rex::ui

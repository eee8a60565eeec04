// A graphics system of the test's that keeps every frame record the
// console's Direct3D library hands it (Present on any thread), to be read
// by the test. Install it with rex::graphics::SetCurrentGraphicsSystem and
// remove it before it goes.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "rex/graphics/frame_record.h"
#include "rex/graphics/graphics_system.h"

namespace vk8test {

// A graphics system that presents nothing, for tests to build on.
class TestGraphicsSystem : public rex::graphics::GraphicsSystem {
 public:
  uint32_t SetupPresentation(rex::ui::WindowedAppContext&) override { return 0; }
  rex::ui::Presenter* presenter() override { return nullptr; }
  rex::ui::UIProvider* ui_provider() override { return nullptr; }
  void InitializeShaderStorage(const std::filesystem::path&, uint32_t, bool) override {}
  void ExecuteCommands(uint32_t, uint32_t) override {}
  void Swap() override {}
};

class FrameKeeper final : public TestGraphicsSystem {
 public:
  using Frames = std::vector<std::shared_ptr<const rex::graphics::FrameRecord>>;

  void SubmitFrame(std::shared_ptr<const rex::graphics::FrameRecord> frame) override {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }

  // The frames handed over since the last call, oldest first.
  Frames Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(frames_, {});
  }

 private:
  std::mutex mutex_;
  Frames frames_;
};

}  // namespace vk8test

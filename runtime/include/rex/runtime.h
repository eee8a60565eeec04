// The runtime: the guest machine a title runs on (guest memory, kernel,
// guest threads) with the host systems it uses (graphics, audio, input), and
// the loading of the console executable image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rex/audio/audio_system.h"
#include "rex/graphics/graphics_system.h"
#include "rex/guest_range.h"
#include "rex/input/input_system.h"
#include "rex/ppc/function_table.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"

namespace rex {

namespace ui {
class ImGuiDrawer;
class Window;
class WindowedAppContext;
}  // namespace ui

class Runtime;

// What the application hands the runtime to set itself up with.
struct RuntimeConfig {
  std::unique_ptr<graphics::GraphicsSystem> graphics_system;  // none: no GPU emulation
  std::string gpu_plugin;
  std::function<std::unique_ptr<audio::AudioSystem>(runtime::FunctionDispatcher*)> audio_factory;
  // Called with `headless`.
  std::function<std::unique_ptr<input::InputSystem>(bool)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_init;
  // True: no host devices are read (the input factory is told so).
  bool headless = false;
};

class Runtime {
 public:
  // The program's own part of the image's data: LoadXexImage runs it once the
  // image is placed, before any guest code, with the guest range the image
  // covers. It writes the tables of the program's routine addresses, and what
  // stands in for image data where the image did not provide it.
  using ImageDataWriter = void (*)(GuestRange loaded_image);
  static void SetImageDataWriter(ImageDataWriter writer);

  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  void set_display_window(ui::Window* window) { display_window_ = window; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }
  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* display_window() const { return display_window_; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }

  // Reserves guest memory, checks the image-info record (this runtime serves
  // the image layout of rex/memory.h), makes the kernel state and the host
  // systems the configuration names, and runs its kernel initialiser. Once
  // per runtime. A status (failure from 0x40000000).
  uint32_t Setup(const PPCImageInfo& image_info, RuntimeConfig config);

  // Loads the console executable image at a guest path ("game:\\..." or
  // "d:\\...", both under the game data root): reads and checks the whole
  // image (rex/xex_image.h; an encrypted one with the key of the setting
  // xex_image_key), places it at its load address inside the guest image
  // range, installs the image-info record's function table and has the
  // program's part of the image's data written. A refused image leaves guest
  // memory as it was. Once per runtime, after Setup.
  uint32_t LoadXexImage(std::string_view path);
  // Why the last LoadXexImage refused its image, as it logged it ("<path>:
  // <explanation>"); empty after a load that succeeded.
  const std::string& load_problem() const { return load_problem_; }
  // The guest range the loaded image covers; empty before an image is loaded.
  GuestRange loaded_image() const { return loaded_image_; }

  // The guest main thread, created suspended at the image's entry point, or
  // empty (logged) when there is no image or no routine at the entry point.
  system::object_ref<system::XThread> PrepareModuleLaunch();

  // The host path of a guest path under the game data root; nullopt for
  // another device or a path that would leave the root.
  std::optional<std::filesystem::path> ResolveGuestPath(std::string_view path) const;

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  // The file of the user data folder that keeps the unlocked achievements.
  static constexpr const char* kAchievementUnlocksFile = "achievement-unlocks.txt";
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

  uint8_t* guest_memory() const { return guest_memory_; }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  graphics::GraphicsSystem* graphics_system() const { return graphics_system_.get(); }
  audio::AudioSystem* audio_system() const { return audio_system_.get(); }
  input::InputSystem* input_system() const { return input_system_.get(); }
  runtime::FunctionDispatcher* function_dispatcher() { return &function_dispatcher_; }
  // The image's entry point; 0 before an image is loaded.
  uint32_t entry_point() const { return entry_point_; }

 private:
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* display_window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;

  bool set_up_ = false;
  PPCImageInfo image_info_{};
  uint8_t* guest_memory_ = nullptr;
  runtime::FunctionDispatcher function_dispatcher_;
  std::unique_ptr<system::KernelState> kernel_state_;
  std::unique_ptr<graphics::GraphicsSystem> graphics_system_;
  std::unique_ptr<audio::AudioSystem> audio_system_;
  std::unique_ptr<input::InputSystem> input_system_;
  uint32_t entry_point_ = 0;
  GuestRange loaded_image_;
  std::string load_problem_;
};

}  // namespace rex

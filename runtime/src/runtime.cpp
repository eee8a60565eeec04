#include "rex/runtime.h"

#include <algorithm>
#include <fstream>

#include <spdlog/logger.h>

#include "rex/audio/audio_system.h"
#include "rex/graphics/graphics_system.h"
#include "rex/input/input_system.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/status.h"
#include "rex/system/kernel_state.h"
#include "rex/xex_image.h"

namespace rex {
namespace {

std::atomic<Runtime::ImageDataWriter> g_image_data_writer{nullptr};

spdlog::logger* Log() { return GetLogger("core"); }

}  // namespace

void Runtime::SetImageDataWriter(ImageDataWriter writer) { g_image_data_writer.store(writer); }

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  if (input_system_ && input::CurrentInputSystem() == input_system_.get()) input::SetCurrentInputSystem(nullptr);
  if (graphics_system_ && graphics::CurrentGraphicsSystem() == graphics_system_.get()) {
    graphics::SetCurrentGraphicsSystem(nullptr);
  }
}

uint32_t Runtime::Setup(const PPCImageInfo& image_info, RuntimeConfig config) {
  if (set_up_) {
    Log()->error("The runtime is set up already");
    return kStatusUnsuccessful;
  }
  // Kept even when the set-up fails: the window may present with it already.
  graphics_system_ = std::move(config.graphics_system);
  if (graphics_system_) graphics::SetCurrentGraphicsSystem(graphics_system_.get());
  if (image_info.code_base != kGuestCodeBase || image_info.code_size != kGuestCodeSize ||
      image_info.image_base != kGuestImageBase || image_info.image_size != kGuestImageSize ||
      !image_info.func_mappings) {
    Log()->error(
        "The image-info record (code {:08X}+{:X}, image {:08X}+{:X}{}) does not match the runtime's guest image "
        "(code {:08X}+{:X}, image {:08X}+{:X})",
        image_info.code_base, image_info.code_size, image_info.image_base, image_info.image_size,
        image_info.func_mappings ? "" : ", no function table", kGuestCodeBase, kGuestCodeSize, kGuestImageBase,
        kGuestImageSize);
    return kStatusInvalidParameter;
  }
  image_info_ = image_info;
  guest_memory_ = InitializeGuestMemory();
  kernel_state_ = std::make_unique<system::KernelState>(this);
  if (config.input_factory) input_system_ = config.input_factory(config.headless);
  if (input_system_) input::SetCurrentInputSystem(input_system_.get());
  if (config.audio_factory) audio_system_ = config.audio_factory(&function_dispatcher_);
  if (config.kernel_init) config.kernel_init(this, kernel_state_.get());
  set_up_ = true;
  return kStatusSuccess;
}

std::optional<std::filesystem::path> Runtime::ResolveGuestPath(std::string_view path) const {
  auto colon = path.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string device(path.substr(0, colon));
  std::transform(device.begin(), device.end(), device.begin(), [](unsigned char c) { return std::tolower(c); });
  if (device != "game" && device != "d") return std::nullopt;
  std::filesystem::path host = game_data_root_;
  std::string_view rest = path.substr(colon + 1);
  while (!rest.empty()) {
    auto end = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    host /= std::string(part);
  }
  return host;
}

uint32_t Runtime::LoadXexImage(std::string_view path) {
  if (!set_up_ || entry_point_ != 0) {
    Log()->error("{}: {}", path, set_up_ ? "an image is loaded already" : "the runtime is not set up");
    return kStatusUnsuccessful;
  }
  auto host = ResolveGuestPath(path);
  if (!host) {
    Log()->error("{}: not a path under the game data (game:\\ or d:\\)", path);
    return kStatusObjectPathNotFound;
  }
  std::ifstream file(*host, std::ios::binary);
  if (!file) {
    Log()->error("{}: {} cannot be opened", path, host->string());
    return kStatusObjectNameNotFound;
  }
  std::vector<uint8_t> headers(kXexMinimumHeaderSize);
  file.read(reinterpret_cast<char*>(headers.data()), std::streamsize(headers.size()));
  headers.resize(std::size_t(file.gcount()));
  std::string problem;
  std::optional<XexHeaderInfo> info;
  if (auto size = XexHeaderSize(headers, problem)) {
    headers.resize(*size);
    file.read(reinterpret_cast<char*>(headers.data()) + kXexMinimumHeaderSize,
              std::streamsize(*size - kXexMinimumHeaderSize));
    headers.resize(kXexMinimumHeaderSize + std::size_t(file.gcount()));
    info = ParseXexHeaders(headers, problem);
  }
  if (!info) {
    Log()->error("{}: {}", path, problem);
    return kStatusInvalidImageFormat;
  }
  if (!InstallFunctionTable(image_info_.func_mappings)) {
    Log()->error("{}: the function table could not be installed", path);
    return kStatusUnsuccessful;
  }
  if (ImageDataWriter write = g_image_data_writer.load()) write();
  kernel_state_->set_title_id(info->title_id);
  entry_point_ = info->entry_point;
  Log()->info("Loaded {}: title {:08X}, entry point {:08X}", path, info->title_id, info->entry_point);
  return kStatusSuccess;
}

system::object_ref<system::XThread> Runtime::PrepareModuleLaunch() {
  if (entry_point_ == 0) {
    Log()->error("No image is loaded, so there is no module to launch");
    return {};
  }
  if (!LookupGuestFunction(entry_point_)) {
    Log()->error("No routine is registered at the image's entry point {:08X}", entry_point_);
    return {};
  }
  system::XThread::CreateParams params;
  params.start_address = entry_point_;
  params.suspended = true;
  return system::object_ref<system::XThread>(system::XThread::Create(params));
}

}  // namespace rex

#include "rex/runtime.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "rex/audio/audio_system.h"
#include "rex/filesystem.h"
#include "rex/graphics/graphics_system.h"
#include "rex/input/input_system.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/runtime_flags.h"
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
      metadata_root_(std::move(metadata_root)) {
  filesystem::SetDataRoots({game_data_root_, user_data_root_, update_data_root_, cache_root_});
}

Runtime::~Runtime() {
  const filesystem::DataRoots own{game_data_root_, user_data_root_, update_data_root_, cache_root_};
  if (filesystem::CurrentDataRoots() == own) filesystem::SetDataRoots({});
  if (input_system_ && input::CurrentInputSystem() == input_system_.get()) input::SetCurrentInputSystem(nullptr);
  if (graphics_system_ && graphics::CurrentGraphicsSystem() == graphics_system_.get()) {
    graphics::SetCurrentGraphicsSystem(nullptr);
  }
  if (audio_system_ && audio::CurrentAudioSystem() == audio_system_.get()) audio::SetCurrentAudioSystem(nullptr);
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
  // The title's achievements come from its data block in the image; the
  // unlocks are kept in the user data folder.
  kernel_state_->achievement_manager()->SetTitleData(guest_memory_ + system::kTitleDataAddress);
  if (!user_data_root_.empty()) {
    kernel_state_->achievement_manager()->SetUnlockStore(user_data_root_ / kAchievementUnlocksFile);
  }
  if (config.input_factory) input_system_ = config.input_factory(config.headless);
  if (input_system_) input::SetCurrentInputSystem(input_system_.get());
  if (config.audio_factory) audio_system_ = config.audio_factory(&function_dispatcher_);
  if (audio_system_) audio::SetCurrentAudioSystem(audio_system_.get());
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

namespace {

// The largest image file read: the headers and a whole uncompressed image.
constexpr uint64_t kMaximumImageFileSize = uint64_t{kXexMaximumHeaderSize} + kGuestImageSize;

// Reads a whole file of at most `limit` bytes; nullopt (with the status and
// the reason) when it cannot be read or is larger.
std::optional<std::vector<uint8_t>> ReadImageFile(const std::filesystem::path& path, uint64_t limit,
                                                  XexProblem& problem) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    problem = {kStatusObjectNameNotFound, fmt::format("{} cannot be opened", path.string())};
    return std::nullopt;
  }
  const std::streamoff size = file.tellg();
  if (size < 0) {
    problem = {kStatusIoDeviceError, fmt::format("{} cannot be read", path.string())};
    return std::nullopt;
  }
  if (uint64_t(size) > limit) {
    problem = {kStatusInvalidImageFormat,
               fmt::format("the file ({} bytes) is larger than any image this program runs ({} bytes)", size, limit)};
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
    problem = {kStatusIoDeviceError, fmt::format("{} cannot be read", path.string())};
    return std::nullopt;
  }
  return bytes;
}

const char* ImageKind(const XexHeaderInfo& info) {
  const bool encrypted = info.encryption != kXexEncryptionNone;
  if (info.compression == kXexCompressionBasic) return encrypted ? "encrypted, basic compression" : "basic compression";
  return encrypted ? "encrypted" : "plain";
}

}  // namespace

uint32_t Runtime::LoadXexImage(std::string_view path) {
  load_problem_.clear();
  auto refuse = [&](std::string_view problem, uint32_t status) {
    load_problem_ = fmt::format("{}: {}", path, problem);
    Log()->error("{}", load_problem_);
    return status;
  };
  if (!set_up_ || entry_point_ != 0) {
    return refuse(set_up_ ? "an image is loaded already" : "the runtime is not set up", kStatusUnsuccessful);
  }
  auto host = ResolveGuestPath(path);
  if (!host) return refuse("not a path under the game data (game:\\ or d:\\)", kStatusObjectPathNotFound);
  XexProblem refused;
  auto file = ReadImageFile(*host, kMaximumImageFileSize, refused);
  if (!file) return refuse(refused.reason, refused.status);
  // Everything is checked, decrypted and unpacked on the host first: guest
  // memory changes only once the whole image is good.
  auto image = ReadXexImage(*file, flags::xex_image_key(), {kGuestImageBase, kGuestImageSize}, refused);
  if (!image) return refuse(refused.reason, refused.status);
  if (!InstallFunctionTable(image_info_.func_mappings)) {
    return refuse("the function table could not be installed", kStatusUnsuccessful);
  }
  const XexHeaderInfo& info = image->info;
  std::memcpy(GuestToHost(guest_memory_, info.load_address), image->data.data(), image->data.size());
  loaded_image_ = {info.load_address, info.image_size};
  if (ImageDataWriter write = g_image_data_writer.load()) write(loaded_image_);
  kernel_state_->set_title_id(info.title_id);
  entry_point_ = info.entry_point;
  Log()->info("Loaded {}: title {:08X}, entry point {:08X}, image {:08X}-{:08X} ({})", path, info.title_id,
              info.entry_point, info.load_address, loaded_image_.end(), ImageKind(info));
  if (info.encryption == kXexEncryptionNone && !flags::xex_image_key().empty()) {
    Log()->info("{}: the image is not encrypted, so the setting xex_image_key is not needed", path);
  }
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

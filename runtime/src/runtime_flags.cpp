#include "rex/runtime_flags.h"

#include <algorithm>
#include <charconv>

#include "rex/cvar.h"

namespace rex::flags {
namespace {

template <typename T>
struct RuntimeFlag {
  RuntimeFlag(const char* name, const char* category, const char* help, T initial, bool secret = false)
      : storage(std::move(initial)),
        registrar(cvar::RegisterFlag(SecretIf(storage.Entry(name, category, help), secret)) ? cvar::FlagRegistrar(name)
                                                                                            : cvar::FlagRegistrar()) {}
  static cvar::FlagEntry SecretIf(cvar::FlagEntry entry, bool secret) {
    entry.secret = secret;
    return entry;
  }
  cvar::Flag<T> storage;
  cvar::FlagRegistrar registrar;
};

RuntimeFlag<std::string> game_data_root_flag{"game_data_root", "Paths",
                                             "Folder of the game files (the contents copied from the disc)", ""};
RuntimeFlag<std::string> user_data_root_flag{
    "user_data_root", "Paths", "Folder for save data and content; empty: the program's folder in the user's data folder",
    ""};
RuntimeFlag<std::string> update_data_root_flag{"update_data_root", "Paths", "Folder of title update files; empty: none",
                                               ""};
RuntimeFlag<std::string> cache_root_flag{"cache_root", "Paths",
                                         "Folder for caches; empty: the folder \"cache\" in the user data folder", ""};
RuntimeFlag<std::string> metadata_root_flag{"metadata_root", "Paths", "Folder of title metadata; empty: none", ""};

RuntimeFlag<std::string> log_file_flag{"log_file", "Logging",
                                       "Log file; empty: a file in the folder \"logs\" next to the program", ""};
RuntimeFlag<std::string> log_level_flag{
    "log_level", "Logging", "Lowest level logged: trace, debug, info, warn, error, critical or off", "info"};
RuntimeFlag<bool> log_verbose_flag{"log_verbose", "Logging", "Log everything (trace) while log_level is info", false};
RuntimeFlag<uint32_t> log_flush_interval_flag{
    "log_flush_interval", "Logging", "Seconds between flushes of the log file; 0: flush on warnings and errors only", 5};
RuntimeFlag<uint32_t> log_max_file_size_mb_flag{
    "log_max_file_size_mb", "Logging", "Size in MiB at which the log file starts over; 0: no limit", 10};
RuntimeFlag<uint32_t> log_max_files_flag{"log_max_files", "Logging",
                                         "Number of older log files kept (one more each start)", 3};

RuntimeFlag<bool> fullscreen_flag{"fullscreen", "Display", "Show the game full screen", false};
RuntimeFlag<uint32_t> rexcrt_heap_size_mb_flag{
    "rexcrt_heap_size_mb", "Memory", "Size in MiB of the guest runtime-library heap, for images that ask for one", 256};

RuntimeFlag<std::string> xex_image_key_flag{
    "xex_image_key", "Image",
    "Key of an encrypted default.xex, 32 hexadecimal digits; empty: only unencrypted images are read", "",
    /*secret=*/true};

RuntimeFlag<std::string> gpu_capture_frame_flag{
    "gpu_capture_frame", "GPU",
    "Writes the pictures of these frames (numbers separated by commas; 1: the first one presented) as frame_<N>.png "
    "in the cache folder; empty: none",
    ""};

RuntimeFlag<std::string> user_profile_name_flag{
    "user_profile_name", "Profile", "Name of the local player's profile; empty: the user's login name", ""};

}  // namespace

std::string game_data_root() { return game_data_root_flag.storage.Get(); }
std::string user_data_root() { return user_data_root_flag.storage.Get(); }
std::string update_data_root() { return update_data_root_flag.storage.Get(); }
std::string cache_root() { return cache_root_flag.storage.Get(); }
std::string metadata_root() { return metadata_root_flag.storage.Get(); }
std::string log_file() { return log_file_flag.storage.Get(); }
std::string log_level() { return log_level_flag.storage.Get(); }
bool log_verbose() { return log_verbose_flag.storage.Get(); }
uint32_t log_flush_interval() { return log_flush_interval_flag.storage.Get(); }
uint32_t log_max_file_size_mb() { return log_max_file_size_mb_flag.storage.Get(); }
uint32_t log_max_files() { return log_max_files_flag.storage.Get(); }
bool fullscreen() { return fullscreen_flag.storage.Get(); }
uint32_t rexcrt_heap_size_mb() { return rexcrt_heap_size_mb_flag.storage.Get(); }
std::string xex_image_key() { return xex_image_key_flag.storage.Get(); }
std::vector<uint64_t> gpu_capture_frames(std::string& error) {
  error.clear();
  const std::string text = gpu_capture_frame_flag.storage.Get();
  std::vector<uint64_t> frames;
  if (text.empty()) return frames;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, end - at);
    uint64_t number = 0;
    const auto [last, failure] = std::from_chars(item.data(), item.data() + item.size(), number);
    if (item.empty() || failure != std::errc() || last != item.data() + item.size() || number == 0) {
      error = "\"" + text + "\" is not a list of frame numbers (1 or more, separated by commas)";
      return {};
    }
    frames.push_back(number);
    at = end + 1;
  }
  return frames;
}
std::string user_profile_name() { return user_profile_name_flag.storage.Get(); }

}  // namespace rex::flags

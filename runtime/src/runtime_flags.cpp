#include "rex/runtime_flags.h"

#include <algorithm>
#include <charconv>

#include "rex/cvar.h"


#include <memory>
#include <string_view>
#include <vector>

namespace rex {

cvar::Flag<int32_t> FLAGS_user_language_storage_{1};

}  // namespace rex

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

// Presentation and the keyboard map (written by the launcher).
RuntimeFlag<bool> present_letterbox_flag{
    "present_letterbox", "Display", "Keep the picture's shape with bars at the sides; false: fill the window", true};
RuntimeFlag<bool> mnk_mode_flag{"mnk_mode", "Input", "Use the keyboard as pad 0, together with a controller", true};
// The keys of each pad input: key names separated by commas. The defaults
// are the keyboard map the input driver had before these flags.
struct KeybindFlag {
  const char* name;
  const char* keys;
};
constexpr KeybindFlag kKeybindDefaults[] = {
    {"keybind_lstick_left", "A"}, {"keybind_lstick_right", "D"}, {"keybind_lstick_up", "R"},
    {"keybind_lstick_down", "F"}, {"keybind_a", "Space"}, {"keybind_b", "Backspace"}, {"keybind_x", "X"},
    {"keybind_y", "Y"}, {"keybind_right_trigger", "W"}, {"keybind_left_trigger", "S"},
    {"keybind_right_shoulder", "E"}, {"keybind_left_shoulder", "Q"}, {"keybind_start", "Return"},
    {"keybind_back", "Tab"}, {"keybind_dpad_up", "Up"}, {"keybind_dpad_down", "Down"}, {"keybind_dpad_left", "Left"},
    {"keybind_dpad_right", "Right"}, {"keybind_rstick_up", "I"}, {"keybind_rstick_down", "K"},
    {"keybind_rstick_left", "J"}, {"keybind_rstick_right", "L"}, {"keybind_lstick_press", "C"},
    {"keybind_rstick_press", "V"},
};
std::vector<std::unique_ptr<RuntimeFlag<std::string>>> MakeKeybindFlags() {
  std::vector<std::unique_ptr<RuntimeFlag<std::string>>> flags;
  for (const KeybindFlag& k : kKeybindDefaults)
    flags.push_back(std::make_unique<RuntimeFlag<std::string>>(k.name, "Input", "Keys of this pad input, separated by commas", k.keys));
  return flags;
}
std::vector<std::unique_ptr<RuntimeFlag<std::string>>> keybind_flags = MakeKeybindFlags();

// Display settings (written by the launcher; ranges as its pages write them).
RuntimeFlag<uint32_t> draw_resolution_scale_x_flag{
    "draw_resolution_scale_x", "Display", "Horizontal render scale: the game's pictures are drawn this many times wider (1 to 8)", 1};
RuntimeFlag<uint32_t> draw_resolution_scale_y_flag{
    "draw_resolution_scale_y", "Display", "Vertical render scale: the game's pictures are drawn this many times taller (1 to 4)", 1};
RuntimeFlag<std::string> swap_post_effect_flag{"swap_post_effect", "Display",
                                               "Edge smoothing over the picture: none, fxaa or fxaa_extreme", "none"};
// Without the launcher's value no anisotropy: on Mesa's software renderer it
// doubles the drawing's cost.
RuntimeFlag<uint32_t> anisotropic_override_flag{
    "anisotropic_override", "Display",
    "Texture detail: anisotropic filtering 4x (3), 8x (4) or 16x (5); 0: none (the game's own filtering)", 0};
RuntimeFlag<bool> use_fuzzy_alpha_epsilon_flag{
    "use_fuzzy_alpha_epsilon", "Display",
    "Foliage fix: an alpha that equals the alpha test's reference by rounding passes the test", true};
RuntimeFlag<bool> mnk_mouse_flag{"mnk_mouse", "Input",
                                 "Mouse as the right stick (the window grabs the mouse while it has focus)", false};

RuntimeFlag<std::string> user_profile_name_flag{
    "user_profile_name", "Profile", "Name of the local player's profile; empty: the user's login name", ""};

// Registered on the storage above, which other units read directly.
cvar::FlagRegistrar user_language_registrar =
    cvar::RegisterFlag(FLAGS_user_language_storage_.Entry(
        "user_language", "Profile",
        "Language of the game: 1 English, 2 Japanese, 3 German, 4 French, 5 Spanish, 6 Italian"))
        ? cvar::FlagRegistrar("user_language")
        : cvar::FlagRegistrar();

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
int32_t user_language() { return FLAGS_user_language_storage_.Get(); }
bool present_letterbox() { return present_letterbox_flag.storage.Get(); }
bool mnk_mode() { return mnk_mode_flag.storage.Get(); }
std::string keybind(std::string_view name) {
  for (size_t i = 0; i < keybind_flags.size(); ++i)
    if (name == kKeybindDefaults[i].name) return keybind_flags[i]->storage.Get();
  return {};
}
uint32_t draw_resolution_scale_x() { return draw_resolution_scale_x_flag.storage.Get(); }
uint32_t draw_resolution_scale_y() { return draw_resolution_scale_y_flag.storage.Get(); }
std::string swap_post_effect() { return swap_post_effect_flag.storage.Get(); }
uint32_t anisotropic_override() { return anisotropic_override_flag.storage.Get(); }
bool use_fuzzy_alpha_epsilon() { return use_fuzzy_alpha_epsilon_flag.storage.Get(); }
bool mnk_mouse() { return mnk_mouse_flag.storage.Get(); }

}  // namespace rex::flags

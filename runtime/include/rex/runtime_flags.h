// The runtime's own flags (registered with the flag registry at start-up).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rex/cvar.h"

namespace rex {

// The storage of the flag user_language: the console's number of the
// language the game is to take (1 English to 6 Italian; the game's own
// language query reads it at every call).
extern cvar::Flag<int32_t> FLAGS_user_language_storage_;

}  // namespace rex

namespace rex::flags {

// Data roots; empty when not given.
std::string game_data_root();
std::string user_data_root();
std::string update_data_root();
std::string cache_root();
std::string metadata_root();

// Logging.
std::string log_file();
std::string log_level();
bool log_verbose();
uint32_t log_flush_interval();    // seconds; 0: no periodic flush
uint32_t log_max_file_size_mb();  // 0: no size limit
uint32_t log_max_files();         // older files kept when the log rotates

// Display and guest memory.
bool fullscreen();
uint32_t rexcrt_heap_size_mb();

// The key that opens an encrypted console image (32 hexadecimal digits);
// empty: none. Never logged.
std::string xex_image_key();

// The frames whose pictures the drawing plug-in writes to the cache folder
// (1: the first presented), from the flag's comma-separated numbers; none
// for an empty flag. A flag that is not such a list names no frame (the
// reason in `error`).
std::vector<uint64_t> gpu_capture_frames(std::string& error);

// The local player's profile name; empty: the user's login name.
std::string user_profile_name();
// The language number of user_language.
int32_t user_language();

// Presentation: the picture keeps its shape with bars (true) or fills the window.
bool present_letterbox();
// The keyboard as pad 0, and the keys of each pad input ("keybind_a" ...:
// key names separated by commas; empty for an unknown name).
bool mnk_mode();
std::string keybind(std::string_view name);
// The mouse as the right stick.
bool mnk_mouse();

// Display settings as written (rex/graphics/draw_settings.h checks them).
uint32_t draw_resolution_scale_x();
uint32_t draw_resolution_scale_y();
std::string swap_post_effect();
uint32_t anisotropic_override();
bool use_fuzzy_alpha_epsilon();

}  // namespace rex::flags

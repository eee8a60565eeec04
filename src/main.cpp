// Entry of the game program.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "rex/logging.h"

namespace {

// The value of --game_data_root in either form (--name=value, --name value).
std::string FindGameDataRoot(int argc, char** argv) {
  constexpr std::string_view kFlag = "--game_data_root";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, kFlag.size()) != kFlag) continue;
    if (arg.size() == kFlag.size()) return i + 1 < argc ? argv[i + 1] : "";
    if (arg[kFlag.size()] == '=') return std::string(arg.substr(kFlag.size() + 1));
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto* log = rex::GetLogger("core");
  std::string root = FindGameDataRoot(argc, argv);
  if (root.empty()) {
    log->error("--game_data_root was not provided.");
    return 1;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    log->error("--game_data_root does not exist: {}", root);
    return 1;
  }
  log->error("Starting the game from {} is not available in this build yet.", root);
  return 1;
}

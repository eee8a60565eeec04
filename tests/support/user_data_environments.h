// One table of environments and the user data folder each gives, pinned by
// both programs' suites: the game program's default user folder and the
// launcher's UserDataRoot (that folder plus "/vk8_zareda").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vk8test {

struct UserDataEnvironment {
  const char* name;
  std::optional<std::string> xdg_data_home;  // nullopt: unset
  std::optional<std::string> home;
  std::string user_folder;  // before "/vk8_zareda"
};

inline const std::vector<UserDataEnvironment>& UserDataEnvironments() {
  static const std::vector<UserDataEnvironment> table = {
      {"XDG_DATA_HOME absolute", "/data/xdg", "/home/u", "/data/xdg"},
      {"XDG_DATA_HOME relative is ignored", "relative/xdg", "/home/u", "/home/u/.local/share"},
      {"XDG_DATA_HOME empty", "", "/home/u", "/home/u/.local/share"},
      {"XDG_DATA_HOME unset", std::nullopt, "/home/v", "/home/v/.local/share"},
  };
  return table;
}

}  // namespace vk8test

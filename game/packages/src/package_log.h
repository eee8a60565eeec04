// Log lines of the package layer: category "core", tag "[packages]".
#pragma once

#include <cstdint>
#include <string_view>

#include <spdlog/spdlog.h>

namespace game {

spdlog::logger* PackageLog();
// "[packages] package "<name>" (slot <n>) refused: <reason>"; the package
// stays unloaded.
void LogPackageRefused(int32_t slot, std::string_view reason);

}  // namespace game

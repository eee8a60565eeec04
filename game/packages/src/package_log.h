// Log lines of the package layer: category "core", tag "[packages]".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

namespace game {

spdlog::logger* PackageLog();
// "[packages] package "<name>" (slot <n>) refused: <reason>"; the package
// stays unloaded.
void LogPackageRefused(int32_t slot, std::string_view reason);

struct LoadRequest;
// "package "<name>" (slot <n>)" or "member "<name>" (member <n>)".
std::string DescribeRequest(const LoadRequest& request);
// "[packages] <request> refused: <reason>"; nothing of it is set.
void LogRequestRefused(const LoadRequest& request, std::string_view reason);

}  // namespace game

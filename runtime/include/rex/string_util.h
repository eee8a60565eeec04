// Conversions between the host's text forms: UTF-8 texts, UTF-16 texts and
// host paths (UTF-8 on this platform).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rex {

// A host path from UTF-8 text.
std::filesystem::path to_path(std::string_view utf8);
// A host path as UTF-8 text.
std::string path_to_utf8(const std::filesystem::path& path);
// A host path as UTF-16 text.
std::u16string path_to_utf16(const std::filesystem::path& path);

namespace string {
// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view utf16);
// UTF-8 text as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string to_utf16(std::string_view utf8);
}  // namespace string

}  // namespace rex

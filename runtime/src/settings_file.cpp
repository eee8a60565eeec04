#include "settings_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include <fmt/format.h>
#include <toml++/toml.h>

namespace rex::detail {
namespace {

constexpr std::uintmax_t kMaxSettingsFileSize = 1 << 20;

std::optional<std::string> ScalarText(const toml::node& node) {
  if (auto* s = node.as_string()) return s->get();
  if (auto* i = node.as_integer()) return std::to_string(i->get());
  if (auto* f = node.as_floating_point()) return fmt::format("{}", f->get());
  if (auto* b = node.as_boolean()) return b->get() ? "true" : "false";
  return std::nullopt;
}

// Appends every value of a table; line overrides the nodes' own line numbers
// (used when the table came from a single line of the file).
void Collect(const toml::table& table, const std::string& prefix, std::optional<int64_t> line,
             std::vector<SettingsValue>& out) {
  for (auto&& [key, node] : table) {
    std::string path = prefix + std::string(key.str());
    if (auto* sub = node.as_table()) {
      Collect(*sub, path + ".", line, out);
      continue;
    }
    out.push_back({std::move(path), ScalarText(node), line.value_or(node.source().begin.line)});
  }
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Reads a document that is not valid TOML one line at a time. A section
// header applies to the lines after it; keys under a malformed header are
// skipped until the next good one.
void CollectLineByLine(std::string_view text, const std::string& source, std::vector<SettingsValue>& out,
                       const std::function<void(const std::string&)>& report) {
  std::string header;
  bool header_ok = true;
  int64_t line_number = 0;
  for (std::size_t pos = 0; pos <= text.size();) {
    auto end = std::min(text.find('\n', pos), text.size());
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    bool is_header = line.front() == '[';
    if (!is_header && !header_ok) {
      report(fmt::format("{}:{}: line skipped: it belongs to the malformed section above", source, line_number));
      continue;
    }
    std::string document = is_header ? std::string(line) : header + std::string(line);
    try {
      toml::table table = toml::parse(document, source);
      if (is_header) {
        header = std::string(line) + "\n";
        header_ok = true;
      } else {
        Collect(table, "", line_number, out);
      }
    } catch (const toml::parse_error& error) {
      report(fmt::format("{}:{}: {}; line ignored", source, line_number, error.description()));
      if (is_header) header_ok = false;
    }
  }
}

}  // namespace

std::optional<std::vector<SettingsValue>> ReadSettingsFile(
    const std::filesystem::path& path, const std::function<void(const std::string&)>& report) {
  const std::string source = path.string();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    report(fmt::format("Settings file {} could not be read: {}", source, ec.message()));
    return std::nullopt;
  }
  if (size > kMaxSettingsFileSize) {
    report(fmt::format("Settings file {} is larger than {} bytes; not loaded", source, kMaxSettingsFileSize));
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file.is_open() || file.bad()) {
    report(fmt::format("Settings file {} could not be read", source));
    return std::nullopt;
  }

  std::vector<SettingsValue> values;
  try {
    Collect(toml::parse(text, source), "", std::nullopt, values);
  } catch (const toml::parse_error& error) {
    report(fmt::format("Settings file {} is not valid TOML ({} at line {}); reading it line by line", source,
                       error.description(), error.source().begin.line));
    values.clear();
    CollectLineByLine(text, source, values, report);
  }
  return values;
}

}  // namespace rex::detail

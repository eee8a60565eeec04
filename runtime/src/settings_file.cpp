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

// The whole file, or nullopt with the reason.
std::optional<std::string> ReadWhole(const std::filesystem::path& path, std::string& problem) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    problem = fmt::format("could not be read: {}", ec.message());
    return std::nullopt;
  }
  if (size > kMaxSettingsFileSize) {
    problem = fmt::format("is larger than {} bytes", kMaxSettingsFileSize);
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file.is_open() || file.bad()) {
    problem = "could not be read";
    return std::nullopt;
  }
  return text;
}

// A TOML basic string holding the text.
std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// The text with one top-level key set. Where things are comes from the
// parser, not from what lines look like: a line inside a multi-line string
// may look like a key or a table header. A present key = value on one line
// has that line replaced; a new key goes before the first table header (and
// the blank lines before it). A key whose value spans lines, or that names a
// table, gets a second definition, which the caller's check refuses.
std::string WithKeySet(const toml::table& present, std::string_view text, const SettingsUpdate& update) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    auto end = std::min(text.find('\n', pos), text.size());
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  auto is_header = [&](std::size_t line) { return Trim(lines[line - 1]).substr(0, 1) == "["; };
  std::string line = update.key + " = " + (update.is_text ? QuotedText(update.value) : update.value);
  if (const toml::node* node = present.get(update.key)) {
    const auto first = std::size_t(node->source().begin.line), last = std::size_t(node->source().end.line);
    if (first != 0 && first == last && last <= lines.size() && !is_header(first)) {
      lines[first - 1] = std::move(line);
      line.clear();
    }
  }
  if (!line.empty()) {
    std::size_t insert_at = lines.size();
    for (auto&& [key, node] : present) {
      const auto at = std::size_t(node.source().begin.line);
      if (at != 0 && at <= lines.size() && is_header(at)) insert_at = std::min(insert_at, at - 1);
    }
    while (insert_at > 0 && Trim(lines[insert_at - 1]).empty()) --insert_at;
    lines.insert(lines.begin() + std::ptrdiff_t(insert_at), std::move(line));
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

std::optional<std::string> UpdatedSettingsText(std::string_view text, const std::string& source,
                                               const std::vector<SettingsUpdate>& updates, std::string& error) {
  toml::table present;
  try {
    present = toml::parse(text, source);
  } catch (const toml::parse_error& parse_error) {
    error = fmt::format("{} is not valid TOML (line {}: {}); it was left as it is", source,
                        parse_error.source().begin.line, parse_error.description());
    return std::nullopt;
  }
  std::string updated(text);
  for (const SettingsUpdate& update : updates) {
    updated = WithKeySet(present, updated, update);
    try {
      present = toml::parse(updated, source);
    } catch (const toml::parse_error& parse_error) {
      error = fmt::format("{} could not be updated without breaking it (line {}: {}); it was left as it is",
                          source, parse_error.source().begin.line, parse_error.description());
      return std::nullopt;
    }
  }
  if (updates.empty() && !updated.empty() && updated.back() != '\n') updated += '\n';
  return updated;
}

bool UpdateSettingsFile(const std::filesystem::path& path, const std::vector<SettingsUpdate>& updates,
                        std::string& error) {
  std::string text;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::string problem;
    auto present = ReadWhole(path, problem);
    if (!present) {
      error = fmt::format("{} {}", path.string(), problem);
      return false;
    }
    text = std::move(*present);
  }
  const std::optional<std::string> updated = UpdatedSettingsText(text, path.string(), updates, error);
  if (!updated) return false;

  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << *updated;
    out.flush();
    if (!out) {
      error = fmt::format("{} could not be written", part.string());
      out.close();
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::filesystem::rename(part, path, ec);
  if (ec) {
    error = fmt::format("{} could not be replaced: {}", path.string(), ec.message());
    std::filesystem::remove(part, ec);
    return false;
  }
  return true;
}

std::optional<std::vector<SettingsValue>> ReadSettingsFile(
    const std::filesystem::path& path, const std::function<void(const std::string&)>& report) {
  const std::string source = path.string();
  std::string problem;
  std::optional<std::string> text = ReadWhole(path, problem);
  if (!text) {
    report(fmt::format("Settings file {} {}; not loaded", source, problem));
    return std::nullopt;
  }

  return ParseSettingsText(*text, source, report);
}

std::vector<SettingsValue> ParseSettingsText(std::string_view text, const std::string& source,
                                             const std::function<void(const std::string&)>& report) {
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

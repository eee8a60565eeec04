// Settings file reader and writer.
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace launcher {

namespace {

// Turns the text of a settings file into an ordered list of entries and back, and supplies the
// file access and text conversion around it. Parse cuts the text into lines, decodes each value,
// stores it through Set and then attaches the value's original spelling as raw. Serialize prefers
// raw, and Set clears it as soon as the value or its quoting differs, so untouched values are
// written back as they stood while changed ones are escaped anew. Comment lines, section lines and
// comments behind values are not stored and so vanish on the next write.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// U+00E9 becomes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0xFFFF) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Above 0x10FFFF too: four bytes of the low 21 bits, without a check.
    out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The hexadecimal digits read like strtoul with base 16 from the start of
// the text: reading stops at the first other character.
uint32_t ReadHex(std::string_view digits) {
  // Parse passes 4 or 8 characters, and eight digits just fill the 32 bits. Without a leading
  // digit the result is 0.
  uint32_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

std::string Escape(std::string_view value) {
  std::string out;
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::vector<std::string> SplitOn(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
  for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1) {
    pieces.emplace_back(text.substr(start, at - start));
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

void Settings::Parse(std::string_view text) {
  entries.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = Trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // After the last line, start is set one past the size, which ends the loop; a final line feed
    // merely yields one more empty line, skipped below.
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (line.empty() || line[0] == '[' || line[0] == '#') continue;
    // The first equals sign divides the line; later ones belong to the value.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string rest = Trim(std::string_view(line).substr(eq + 1));
    std::string value, raw;
    bool quoted = false;
    // A value starting with three quotes is not decoded: it falls to the last branch and is
    // treated as bare text.
    if (!rest.empty() && rest[0] == '"' && rest.rfind("\"\"\"", 0) != 0) {
      quoted = true;
      bool closed = false;
      size_t i = 1;
      while (i < rest.size()) {
        char c = rest[i];
        if (c == '"') {
          raw = rest.substr(0, i + 1);
          closed = true;
          break;
        }
        if (c == '\\' && i + 1 < rest.size()) {
          char e = rest[i + 1];
          if (e == 'u' || e == 'U') {
            size_t n = e == 'u' ? 4 : 8;
            // Leaves the loop with closed still false, so value keeps what was decoded so far and
            // raw keeps the whole text.
            if (i + 2 + n > rest.size()) break;  // the digits reach past the end: unterminated
            AppendUtf8(value, ReadHex(std::string_view(rest).substr(i + 2, n)));
            i += 2 + n;
            continue;
          }
          switch (e) {
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            // Covers \" and \\, and drops the backslash of an unknown escape: \q becomes q.
            default: value += e; break;
          }
          i += 2;
          continue;
        }
        value += c;  // a backslash that ends the text is taken literally
        ++i;
      }
      if (!closed) raw = rest;
    } else if (!rest.empty() && rest[0] == '\'' && rest.rfind("'''", 0) != 0) {
      quoted = true;
      // Single quotes have no escapes, so a backslash stays as it is and the next single quote
      // ends the value.
      size_t close = rest.find('\'', 1);
      if (close == std::string::npos) {
        value = rest.substr(1);
        raw = rest;
      } else {
        value = rest.substr(1, close - 1);
        raw = rest.substr(0, close + 1);
      }
    } else {
      value = Trim(std::string_view(rest).substr(0, rest.find('#')));
      raw = value;
    }
    if (key.empty()) continue;
    // A repeated key keeps its first position and takes the last value. Set leaves raw empty or
    // outdated, so it has to be filled in afterwards.
    Set(key, value, quoted);
    for (Entry& entry : entries)
      if (entry.key == key) {
        entry.raw = raw;
        break;
      }
  }
}

std::string Settings::Serialize(std::string_view header) const {
  std::string out(header);
  for (const Entry& e : entries) {
    std::string text;
    // An empty bare value has an empty raw as well and falls through to the same empty text.
    if (!e.raw.empty())
      text = e.raw;
    else if (e.quoted)
      text = "\"" + Escape(e.value) + "\"";
    else
      text = e.value;
    out += e.key;
    out += " = ";
    out += text;
    out += '\n';
  }
  return out;
}

void Settings::Set(std::string_view key, std::string_view value, bool quoted) {
  for (Entry& e : entries)
    if (e.key == key) {
      // Storing an equal value keeps raw, so a save without changes does not alter how the user
      // wrote it.
      if (e.value != value || e.quoted != quoted) e.raw.clear();
      e.value = std::string(value);
      e.quoted = quoted;
      return;
    }
  entries.push_back(Entry{std::string(key), std::string(value), quoted, {}});
}

void Settings::SetBool(std::string_view key, bool flag) { Set(key, flag ? "true" : "false", false); }

void Settings::Remove(std::string_view key) {
  std::erase_if(entries, [&](const Entry& e) { return e.key == key; });
}

// The pointer leads into the vector; a Set that appends or a Remove can make it invalid.
const Entry* Settings::Find(std::string_view key) const {
  for (const Entry& e : entries)
    if (e.key == key) return &e;
  return nullptr;
}

bool ReadFileUtf8(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  // Left in place, the mark would become part of the first line, and a key there would not be
  // found by its name.
  if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
      static_cast<unsigned char>(data[2]) == 0xBF)
    data.erase(0, 3);
  out = std::move(data);
  return true;
}

std::u16string Widen(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  auto cont = [&](size_t k) { return k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0xFFFD;
    // A malformed byte gives one U+FFFD and moves on by a single byte, so decoding picks up again
    // at the next valid start byte.
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
      // Refuses overlong forms: C0 80 would decode to 0, which fits in one byte.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The call stands before "&& ok" here and in the next line, so the file is flushed and closed
  // even after a failed write.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

}  // namespace launcher

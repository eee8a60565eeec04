// The launcher's settings model: reading lines, writing them back, setting,
// removing, and the file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_test.h"
#include "settings.h"

namespace {

using launcher::Entry;
using launcher::Settings;

// Checks the settings model on text in memory, then the file helpers on real files. Parse turns
// each line into an entry with the decoded value, whether it was quoted, and the raw text as
// written; Serialize writes the raw text back while there is one and otherwise builds it from the
// value. Set drops the raw text when the value or its form changes, so untouched lines keep their
// spelling. The line table runs as a parameterized test, one test per case.
struct LineCase {
  const char* name;
  std::string line;
  std::string value;
  bool quoted;
  std::string raw;
  std::string written;  // the line Serialize writes back (without the line feed)
};

class SettingsLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SettingsLine, ReadsValueQuotesAndRawAndWritesItBack) {
  const LineCase& c = GetParam();
  Settings s;
  s.Parse(c.line);
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].value, c.value);
  EXPECT_EQ(s.entries[0].quoted, c.quoted);
  EXPECT_EQ(s.entries[0].raw, c.raw);
  // Comments and extra spaces are dropped, while the raw value is copied back character by
  // character.
  EXPECT_EQ(s.Serialize(""), c.written + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsLine,
    ::testing::Values(
        LineCase{"BareWithComment", "a = 1 # note", "1", false, "1", "a = 1"},
        LineCase{"BasicStringWithEscapeAndComment", "name = \"x\\ty\" # c", "x\ty", true, "\"x\\ty\"", "name = \"x\\ty\""},
        LineCase{"LiteralString", "p = 'C:\\path'", "C:\\path", true, "'C:\\path'", "p = 'C:\\path'"},
        LineCase{"EmptyValue", "a =", "", false, "", "a = "},
        LineCase{"Spaces", "  key\t=\t  true  ", "true", false, "true", "key = true"},
        LineCase{"UnicodeEscapes", "u = \"\\u00e9\\u20AC\\U0001F600\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
                 "\"\\u00e9\\u20AC\\U0001F600\"", "u = \"\\u00e9\\u20AC\\U0001F600\""},
        // Digits stop at the first non-hexadecimal character; the four are consumed anyway.
        LineCase{"ShortHexDigits", "h = \"\\u4zzzq\"", "\x04q", true, "\"\\u4zzzq\"", "h = \"\\u4zzzq\""},
        LineCase{"OtherEscapesStandForThemselves", "e = \"\\q\\\\\\\"\"", "q\\\"", true, "\"\\q\\\\\\\"\"",
                 "e = \"\\q\\\\\\\"\""},
        LineCase{"Unterminated", "s = \"abc # d", "abc # d", true, "\"abc # d", "s = \"abc # d"},
        LineCase{"UnicodeEscapePastTheEnd", "s = \"ab\\u00", "ab", true, "\"ab\\u00", "s = \"ab\\u00"},
        LineCase{"TrailingBackslashIsLiteral", "s = \"ab\\", "ab\\", true, "\"ab\\", "s = \"ab\\"},
        LineCase{"UnterminatedLiteral", "s = 'abc", "abc", true, "'abc", "s = 'abc"},
        LineCase{"TripleQuotesAreBare", "s = \"\"\"x\"\"\"", "\"\"\"x\"\"\"", false, "\"\"\"x\"\"\"",
                 "s = \"\"\"x\"\"\""},
        LineCase{"SurrogateEncodedWithoutCheck", "s = \"\\uD800\"", "\xED\xA0\x80", true, "\"\\uD800\"",
                 "s = \"\\uD800\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, SkipsCommentsSectionsAndLinesWithoutKeyOrEquals) {
  Settings s;
  // Section names are not part of the key, so x under [gpu] and x under [cpu] are one setting.
  s.Parse("= 5\njusttext\n# x = 1\n\n[gpu]\nx = 1\n[cpu]\nx = 2\ny = 3\ny = 4");
  ASSERT_EQ(s.entries.size(), 2u);
  // One entry x at the place of the first x, with the last value.
  EXPECT_EQ(s.entries[0].key, "x");
  EXPECT_EQ(s.entries[0].value, "2");
  EXPECT_EQ(s.entries[1].key, "y");
  EXPECT_EQ(s.entries[1].value, "4");
  EXPECT_EQ(s.Serialize("# h\n"), "# h\nx = 2\ny = 4\n");
}

TEST(Settings, SetKeepsTheRawTextOfAnUnchangedValueAndRewritesAChangedOne) {
  Settings s;
  s.Parse("name = \"x\\ty\"\nv = 1.0\nb = true\nc = 1\np = 'C:\\path'");
  s.Set("v", "1.0", false);  // same text, same form: kept as written
  s.SetBool("b", true);      // read as true: kept
  s.SetBool("c", true);      // read as 1: rewritten
  s.Set("name", "z", true);
  s.Set("p", "D:\\other", true);  // a changed literal string: double quotes, backslashes doubled
  s.Set("line", "a\nb\x7F", true);
  EXPECT_EQ(s.Serialize(""),
            "name = \"z\"\nv = 1.0\nb = true\nc = true\np = \"D:\\\\other\"\nline = \"a\\u000Ab\\u007F\"\n");
  // A written line feed reads back as the same text.
  Settings back;
  back.Parse(s.Serialize(""));
  EXPECT_EQ(back.Find("line")->value, "a\nb\x7F");
  EXPECT_EQ(back.Find("p")->value, "D:\\other");
  // Changing the form alone (quoted to bare) rewrites too.
  s.Set("v", "1.0", true);
  // Empty raw text marks an entry that Serialize has to build from its value.
  EXPECT_EQ(s.Find("v")->raw, "");
}

TEST(Settings, RemoveTakesEveryEntryOfTheKeyAndNothingElse) {
  Settings s;
  // The entries are filled in directly because Parse would merge the two a lines into one.
  s.entries = {Entry{"a", "1", false, "1"}, Entry{"b", "2", false, "2"}, Entry{"a", "3", false, "3"}};
  s.Remove("missing");
  EXPECT_EQ(s.entries.size(), 3u);
  s.Remove("a");
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].key, "b");
}

TEST(Settings, KeysAreCaseSensitiveAndNewKeysAreAppended) {
  Settings s;
  s.Parse("Key = 1");
  // Key and key differ, so the first entry stays as it is and a second one is added behind it.
  s.Set("key", "2", false);
  s.Set("other", "x", true);
  EXPECT_EQ(s.Serialize(""), "Key = 1\nkey = 2\nother = \"x\"\n");
}

TEST(SettingsFiles, ByteOrderMarkIsDroppedAndATwoByteFileKept) {
  vk8test::TempDir dir;
  std::string out = "unchanged";
  // A failed read leaves the output string alone, so a caller keeps what it had.
  EXPECT_FALSE(launcher::ReadFileUtf8((dir.path() / "missing").string(), out));
  EXPECT_EQ(out, "unchanged");
  // The literal is split because a hexadecimal escape takes every hex digit that follows and would
  // swallow the a.
  auto with_bom = dir.Write("bom.toml", "\xEF\xBB\xBF" "a = 1\n");
  auto without = dir.Write("plain.toml", "a = 1\n");
  // Two of the mark's three bytes are not a mark, and a file shorter than three bytes must not be
  // read past its end.
  auto two = dir.Write("two", "\xEF\xBB");
  std::string a, b, c;
  ASSERT_TRUE(launcher::ReadFileUtf8(with_bom.string(), a));
  ASSERT_TRUE(launcher::ReadFileUtf8(without.string(), b));
  ASSERT_TRUE(launcher::ReadFileUtf8(two.string(), c));
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, "\xEF\xBB");
  // A file longer than one 4096-byte piece is read whole.
  std::string big(10000, 'x');
  auto large = dir.Write("large", big);
  std::string d;
  ASSERT_TRUE(launcher::ReadFileUtf8(large.string(), d));
  EXPECT_EQ(d, big);
}

TEST(SettingsFiles, AFailedWriteLeavesTheOldFileWholeAndNoPartFile) {
  vk8test::TempDir dir;
  auto file = dir.Write("vk8_zareda.toml", "old = 1\n");
  EXPECT_TRUE(launcher::WriteFileAtomic(file.string(), "new = 2\n"));
  EXPECT_EQ(vk8test::ReadFile(file), "new = 2\n");
  // The new text goes through a .part file beside the target, which must be gone after a success
  // and, as checked below, after a failure too.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
  // A target that is a folder cannot be replaced.
  std::filesystem::create_directories(dir.path() / "folder.toml");
  EXPECT_FALSE(launcher::WriteFileAtomic((dir.path() / "folder.toml").string(), "x = 1\n"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.toml"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "folder.toml.part"));
}

TEST(SettingsText, TrimAndWiden) {
  EXPECT_EQ(launcher::Trim(" \t\r\nab c\n\r\t "), "ab c");
  EXPECT_EQ(launcher::Trim(" \t"), "");
  EXPECT_EQ(launcher::Widen(""), u"");
  EXPECT_EQ(launcher::Widen("A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"), u"A\u00E9\u65E5\U0001F600");
  // Only the bad byte is replaced; the letter after it survives.
  EXPECT_EQ(launcher::Widen("\xFF" "a"), u"\uFFFDa");  // an invalid byte
}

}  // namespace

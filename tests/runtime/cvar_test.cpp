/*
 * Tests the flag registry from registration through its sources to saving. TestFlags registers a
 * set of flags with known defaults, Parse feeds a command line to Init, and the tests then read
 * the values back through the storage or as text. The registry is shared by the whole process, so
 * flags, callbacks and environment variables set up by a test have to be gone when it ends; scoped
 * objects or explicit unregistering see to that. Many tests are tables of cases, with fresh flags
 * made inside the loop so that no case inherits a value from the one before.
 */
#include "rex/cvar.h"
#include "rex/runtime_flags.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guest_test.h"
#include "host_test.h"

namespace {

using rex::cvar::Flag;
using rex::cvar::FlagRegistrar;

// One flag of each type, registered for the test's lifetime with fresh
// storage, so every test starts from the defaults.
struct TestFlags {
  // The tables below rely on these defaults: a refused integer is expected to stay 7, a refused
  // unsigned 9, and so on. Changing one here means changing those expectations.
  Flag<bool> boolean{false};
  Flag<int32_t> integer{7};
  Flag<uint32_t> unsigned_{9};
  Flag<double> number{0.0};
  Flag<std::string> text{"default"};
  // Declared after the flags, so it is destroyed before them and the names leave the registry
  // while the storage still exists.
  std::vector<FlagRegistrar> registrars;

  TestFlags() {
    Add(boolean.Entry("cvt_bool", "Test", "boolean"));
    Add(integer.Entry("cvt_int", "Test", "integer"));
    Add(unsigned_.Entry("cvt_uint", "Test", "unsigned"));
    Add(number.Entry("cvt_float", "Test", "number"));
    Add(text.Entry("cvt_text", "Test", "text"));
  }
  void Add(rex::cvar::FlagEntry entry) {
    // Copied first, since the entry is moved away before the name is needed for the message and
    // the registrar.
    std::string name = entry.name;
    EXPECT_TRUE(rex::cvar::RegisterFlag(std::move(entry))) << name;
    registrars.emplace_back(name);
  }
  static std::string Text(std::string_view name) {
    auto entry = rex::cvar::FindFlag(name);
    // The placeholder turns a missing flag into a readable mismatch instead of a read through an
    // empty result.
    return entry ? entry->get_as_text() : "<unregistered>";
  }
};

std::vector<std::string> Parse(std::vector<std::string> args) {
  // Init expects the program name in front, as main gets it. It must go in before the pointers are
  // collected, because inserting moves the strings.
  args.insert(args.begin(), "program");
  std::vector<const char*> argv;
  for (auto& arg : args) argv.push_back(arg.c_str());
  return rex::cvar::Init(int(argv.size()), argv.data());
}

struct ParseCase {
  std::vector<std::string> args;
  std::string flag;
  std::string expected;
  // Empty unless a case says otherwise, so the other cases also check that a flag's value is not
  // left over as a positional argument.
  std::vector<std::string> positional = {};
};

TEST(FlagCommandLine, BothFormsBooleansAndPositionals) {
  // A value flag takes the next word even if it starts with one dash, as -42 does. A boolean takes
  // the next word only if it reads as a boolean: "0" is used up and gives false, while "game.iso"
  // stays positional and the flag becomes true. Capitals are not refused but read as false. A lone
  // "--" ends the flags, so the "--cvt_int=5" after it is positional and the integer keeps its 7.
  const ParseCase cases[] = {
      {{"--cvt_text=hello"}, "cvt_text", "hello"},
      {{"--cvt_text", "hello"}, "cvt_text", "hello"},
      {{"--cvt_text="}, "cvt_text", ""},
      {{"--cvt_text=a=b"}, "cvt_text", "a=b"},
      {{"--cvt_text=Gr\xC3\xBC\xC3\x9F" "e"}, "cvt_text", "Gr\xC3\xBC\xC3\x9F" "e"},
      {{"--cvt_int=-42"}, "cvt_int", "-42"},
      {{"--cvt_int", "-42"}, "cvt_int", "-42"},
      {{"--cvt_int=1", "--cvt_int=2"}, "cvt_int", "2"},
      {{"--cvt_uint", "4294967295"}, "cvt_uint", "4294967295"},
      {{"--cvt_float=2.5"}, "cvt_float", "2.5"},
      {{"--cvt_bool"}, "cvt_bool", "true"},
      {{"--cvt_bool=yes"}, "cvt_bool", "true"},
      {{"--cvt_bool=1"}, "cvt_bool", "true"},
      {{"--cvt_bool=YES"}, "cvt_bool", "false"},
      {{"--cvt_bool=maybe"}, "cvt_bool", "false"},
      {{"--cvt_bool", "true"}, "cvt_bool", "true"},
      {{"--cvt_bool", "0"}, "cvt_bool", "false"},
      {{"--cvt_bool", "TRUE"}, "cvt_bool", "false"},
      {{"--cvt_bool", "game.iso"}, "cvt_bool", "true", {"game.iso"}},
      {{"first", "--cvt_text=x", "-v", "--", "--cvt_int=5"}, "cvt_int", "7", {"first", "-v", "--cvt_int=5"}},
  };
  for (const auto& c : cases) {
    TestFlags flags;
    auto positional = Parse(c.args);
    EXPECT_EQ(TestFlags::Text(c.flag), c.expected) << c.args.front();
    EXPECT_EQ(positional, c.positional) << c.args.front();
  }
}

TEST(FlagCommandLine, BadValuesAreReportedAndTheOtherFlagsStillApply) {
  struct BadCase {
    std::vector<std::string> args;
    std::string flag;
    std::string kept;
    std::string message;
  };
  // Messages are matched as fragments, so most cases leave out the beginning. In the two "needs a
  // value" cases the next word begins with two dashes and so counts as the next flag, not as a
  // value.
  const BadCase cases[] = {
      {{"--cvt_int=abc"}, "cvt_int", "7", "--cvt_int on the command line: value 'abc' refused"},
      {{"--cvt_int=1.5"}, "cvt_int", "7", "value '1.5' refused (it takes a whole number)"},
      {{"--cvt_int=99999999999"}, "cvt_int", "7", "value '99999999999' refused"},
      {{"--cvt_uint=-1"}, "cvt_uint", "9", "value '-1' refused (it takes a whole number of 0 or more)"},
      {{"--cvt_float=nan"}, "cvt_float", "0", "value 'nan' refused (it takes a number)"},
      {{"--cvt_float=1e999"}, "cvt_float", "0", "value '1e999' refused"},
      {{"--cvt_int"}, "cvt_int", "7", "Flag --cvt_int on the command line needs a value"},
      {{"--cvt_int", "--cvt_bool"}, "cvt_int", "7", "Flag --cvt_int on the command line needs a value"},
      {{"--cvt_nosuch=1"}, "cvt_int", "7", "Unknown flag --cvt_nosuch on the command line"},
  };
  for (const auto& c : cases) {
    TestFlags flags;
    vk8test::LogCapture log;
    auto args = c.args;
    // Placed last to prove that parsing goes on after the bad flag. After a bare "--cvt_int" it
    // also shows that the following flag is not swallowed as its value.
    args.push_back("--cvt_text=applied");
    Parse(args);
    EXPECT_EQ(TestFlags::Text(c.flag), c.kept) << c.message;
    EXPECT_EQ(flags.text.Get(), "applied") << c.message;
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
  }
}

TEST(FlagCommandLine, HelpIsAskedBeforeALoneDoubleDash) {
  // Only the exact words "--help" and "-h" count; a longer word, an attached value or a single
  // dash before help does not.
  const struct {
    std::vector<std::string> args;
    bool help;
  } cases[] = {
      {{"--help"}, true},          {{"-h"}, true},        {{"--cvt_int=1", "-h"}, true},
      {{"--", "--help"}, false},   {{"--helpful"}, false}, {{"--help=1"}, false},
      {{"-help"}, false},          {{}, false},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"program"};
    for (auto& arg : c.args) argv.push_back(arg.c_str());
    EXPECT_EQ(rex::cvar::AsksForHelp(int(argv.size()), argv.data()), c.help) << testing::PrintToString(c.args);
  }
}

// Every flag with its type, default and description, under its category;
// each category once.
TEST(FlagCommandLine, UsageListsEveryFlagByCategory) {
  TestFlags flags;
  Flag<uint32_t> other{3};
  FlagRegistrar other_registrar(rex::cvar::RegisterFlag(other.Entry("cvt_other", "Zz Test", "another category"))
                                    ? "cvt_other"
                                    : "");
  const std::string usage = rex::cvar::UsageText("game");
  EXPECT_EQ(usage.rfind("Usage: game [--<flag>=<value> | --<flag> <value>]...\n", 0), 0u) << usage;
  // The leading line break ties the match to a whole line; without it "Test:" would also be found
  // inside "Zz Test:".
  const std::size_t test = usage.find("\nTest:\n"), zz = usage.find("\nZz Test:\n");
  ASSERT_NE(test, std::string::npos) << usage;
  ASSERT_NE(zz, std::string::npos) << usage;
  EXPECT_EQ(usage.find("\nTest:\n", test + 1), std::string::npos) << "one heading per category";
  for (const char* line : {"  --cvt_bool (a boolean, default false)\n      boolean\n",
                           "  --cvt_int (a whole number, default 7)\n      integer\n",
                           "  --cvt_text (a text, default \"default\")\n      text\n"}) {
    // A flag's line must lie between the two headings, which also requires the Test category to be
    // listed before Zz Test.
    const std::size_t at = usage.find(line);
    EXPECT_TRUE(at != std::string::npos && at > test && at < zz) << line << "\n" << usage;
  }
  EXPECT_GT(usage.find("  --cvt_other (a whole number of 0 or more, default 3)\n      another category\n"), zz);
  // The runtime's own flags are there too.
  EXPECT_NE(usage.find("  --game_data_root (a text, default \"\")"), std::string::npos);
}

TEST(FlagSources, CommandLineBeatsEnvironmentBeatsSettingsFile) {
  vk8test::TempDir dir;
  auto file = dir.Write("settings.toml", "cvt_text = \"file\"\ncvt_int = 1\ncvt_uint = 70\n");
  // The variable's name is REX_ followed by the flag's name in capitals.
  vk8test::ScopedEnv env_text("REX_CVT_TEXT", "env");
  vk8test::ScopedEnv env_int("REX_CVT_INT", "2");
  const std::function<void()> command_line = [] { Parse({"--cvt_text=cmd"}); };
  const std::function<void()> environment = [] { rex::cvar::ApplyEnvironment(); };
  const std::function<void()> settings = [&] { EXPECT_TRUE(rex::cvar::LoadConfig(file)); };
  // The result must not depend on the order of loading. The text is given by all three sources and
  // ends as "cmd", the integer by environment and file and ends as 2, and the unsigned by the file
  // alone and ends as 70. If the last writer simply won, the first order would leave "file" in the
  // text.
  const std::vector<std::vector<std::function<void()>>> orders = {
      {command_line, environment, settings},
      {settings, environment, command_line},
      {environment, settings, command_line},
  };
  for (const auto& order : orders) {
    TestFlags flags;
    for (auto& step : order) step();
    EXPECT_EQ(flags.text.Get(), "cmd");
    EXPECT_EQ(flags.integer.Get(), 2);
    EXPECT_EQ(flags.unsigned_.Get(), 70u);
  }
}

TEST(FlagSources, BadEnvironmentValueNamesTheVariable) {
  TestFlags flags;
  vk8test::ScopedEnv env("REX_CVT_UINT", "lots");
  vk8test::LogCapture log;
  rex::cvar::ApplyEnvironment();
  EXPECT_EQ(flags.unsigned_.Get(), 9u);
  EXPECT_TRUE(log.Contains("Environment variable REX_CVT_UINT: value 'lots' refused for flag cvt_uint"));
}

TEST(FlagChangeCallbacks, FireOncePerChangeUntilUnregistered) {
  TestFlags flags;
  std::vector<std::string> calls;
  // The callback writes to the local list by reference, so it has to be unregistered before the
  // test returns.
  auto id = rex::cvar::RegisterChangeCallback("cvt_int", [&](std::string_view name, std::string_view value) {
    calls.push_back(std::string(name) + "=" + std::string(value));
  });
  Parse({"--cvt_int=5", "--cvt_text=other"});
  Parse({"--cvt_int=5"});  // same value: no change
  Parse({"--cvt_int=abc"});  // refused: no change
  Parse({"--cvt_int=6"});
  rex::cvar::UnregisterChangeCallback(id);
  Parse({"--cvt_int=8"});
  // Of the five parses only two count: 7 to 5 and 5 to 6. The change of cvt_text in the first one
  // belongs to another flag, and the 8 comes after unregistering.
  EXPECT_EQ(calls, (std::vector<std::string>{"cvt_int=5", "cvt_int=6"}));
}

TEST(FlagRegistration, RefusesBadEntriesAndUnregistersWithTheRegistrar) {
  Flag<int32_t> storage{3};
  const std::pair<std::string, std::function<void(rex::cvar::FlagEntry&)>> refused[] = {
      {"empty name", [](auto& e) { e.name.clear(); }},
      {"capitals", [](auto& e) { e.name = "Cvt_Reg"; }},
      {"dash", [](auto& e) { e.name = "cvt-reg"; }},
      {"no setter", [](auto& e) { e.set_from_text = nullptr; }},
      {"no getter", [](auto& e) { e.get_as_text = nullptr; }},
  };
  for (auto& [what, spoil] : refused) {
    // Each case starts from an entry that would be accepted and spoils one field, so the refusal
    // can only come from that field.
    auto entry = storage.Entry("cvt_reg", "Test", "help");
    spoil(entry);
    EXPECT_FALSE(rex::cvar::RegisterFlag(std::move(entry))) << what;
  }
  {
    ASSERT_TRUE(rex::cvar::RegisterFlag(storage.Entry("cvt_reg", "Test", "help")));
    FlagRegistrar registrar("cvt_reg");
    // The refused duplicate must leave the first registration in place; the lookup below still
    // finds it with its default of 3.
    EXPECT_FALSE(rex::cvar::RegisterFlag(storage.Entry("cvt_reg", "Test", "again"))) << "duplicate";
    // Set through the registrar after registration, so the lookup has to come later to see it.
    registrar.lifecycle(rex::cvar::Lifecycle::kRequiresRestart);
    auto entry = rex::cvar::FindFlag("cvt_reg");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->lifecycle, rex::cvar::Lifecycle::kRequiresRestart);
    EXPECT_EQ(entry->type, rex::cvar::FlagType::kInteger);
    EXPECT_EQ(entry->default_value, "3");
  }
  EXPECT_FALSE(rex::cvar::FindFlag("cvt_reg")) << "the registrar unregisters when destroyed";
}

TEST(FlagRegistration, DefaultValueTexts) {
  Flag<bool> boolean{false};
  Flag<double> number{0.0};
  Flag<std::string> text{"Escape"};
  EXPECT_EQ(boolean.Entry("a", "", "").default_value, "false");
  // The default is written with six decimals, while the current value of the same 0.0 reads as "0"
  // in the refused cases above.
  EXPECT_EQ(number.Entry("b", "", "").default_value, "0.000000");
  EXPECT_EQ(text.Entry("c", "", "").default_value, "Escape");
}

TEST(SettingsFile, GoodFileSetsEveryType) {
  TestFlags flags;
  vk8test::TempDir dir;
  vk8test::LogCapture log;
  auto file = dir.Write("vk8.toml",
                        "# comment\n"
                        "cvt_bool = true\n"
                        "cvt_int = -3\n"
                        "cvt_uint = 12\n"
                        "cvt_float = 1.25\n"
                        "cvt_text = \"a \\\"quoted\\\" text\"\n"
                        "log_levels.cpu = \"debug\"\n");
  EXPECT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_TRUE(flags.boolean.Get());
  EXPECT_EQ(flags.integer.Get(), -3);
  EXPECT_EQ(flags.unsigned_.Get(), 12u);
  EXPECT_EQ(flags.number.Get(), 1.25);
  EXPECT_EQ(flags.text.Get(), "a \"quoted\" text");
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST(SettingsFile, ProblemsNameFileAndLineAndLoseNothingElse) {
  struct FileCase {
    std::string content;
    std::string message;  // after the file path
  };
  const FileCase cases[] = {
      {"cvt_text = \"kept\"\ncvt_int = = 4\ncvt_uint = 5\n", ":2: "},
      {"cvt_text = \"kept\"\ncvt_int = \"abc\"\ncvt_uint = 5\n", ":2: flag 'cvt_int': value 'abc' refused"},
      {"cvt_text = \"kept\"\ncvt_nosuch = 1\ncvt_uint = 5\n", ":2: unknown flag 'cvt_nosuch'"},
      {"cvt_text = \"kept\"\ncvt_int = [1, 2]\ncvt_uint = 5\n", ":2: 'cvt_int' is not a single value"},
      {"cvt_text = \"kept\"\ncvt_uint = 5\n[broken\ncvt_int = 4\n", ":4: line skipped"},
      {"cvt_text = \"kept\"\ncvt_uint = 5\ncvt_uint = 5\n", ""},  // duplicate key: not TOML, still read
  };
  for (const auto& c : cases) {
    TestFlags flags;
    vk8test::TempDir dir;
    auto file = dir.Write("vk8.toml", c.content);
    vk8test::LogCapture log;
    // Problems on single lines do not make the load fail; false is kept for a file that cannot be
    // used at all.
    EXPECT_TRUE(rex::cvar::LoadConfig(file));
    EXPECT_EQ(flags.text.Get(), "kept") << c.content;
    EXPECT_EQ(flags.unsigned_.Get(), 5u) << c.content;
    EXPECT_EQ(flags.integer.Get(), 7) << c.content;
    EXPECT_TRUE(log.Contains(file.string() + c.message)) << c.content;
  }
}

TEST(SettingsFile, MissingOrUnreadableFileChangesNothing) {
  TestFlags flags;
  vk8test::TempDir dir;
  vk8test::LogCapture log;
  EXPECT_FALSE(rex::cvar::LoadConfig(dir.path() / "absent.toml"));
  // A directory exists but cannot be read as a file, and must fail like an absent one.
  EXPECT_FALSE(rex::cvar::LoadConfig(dir.path()));
  EXPECT_TRUE(log.Contains("absent.toml could not be read"));
  EXPECT_EQ(flags.text.Get(), "default");
}

TEST(SettingsFile, OversizedFileIsRefused) {
  TestFlags flags;
  vk8test::TempDir dir;
  // The padding is one long comment of 1,048,576 characters, so the content is valid TOML and only
  // its size can cause the refusal.
  auto file = dir.Write("big.toml", "cvt_text = \"big\"\n" + std::string(1 << 20, '#'));
  vk8test::LogCapture log;
  EXPECT_FALSE(rex::cvar::LoadConfig(file));
  EXPECT_TRUE(log.Contains("is larger than"));
  EXPECT_EQ(flags.text.Get(), "default");
}

TEST(FlagSources, AChangeWhileRunningBeatsEverySourceAndIsAnnounced) {
  TestFlags flags;
  std::vector<std::string> calls;
  auto id = rex::cvar::RegisterChangeCallback("cvt_bool", [&](std::string_view, std::string_view value) {
    calls.emplace_back(value);
  });
  // False is already the default, so this parse does not call the callback.
  Parse({"--cvt_bool=false", "--cvt_int=3"});
  EXPECT_TRUE(rex::cvar::SetFlag("cvt_bool", "yes"));
  EXPECT_TRUE(rex::cvar::SetFlag("cvt_int", "3")) << "unchanged is still accepted";
  EXPECT_FALSE(rex::cvar::SetFlag("cvt_int", "three"));
  EXPECT_FALSE(rex::cvar::SetFlag("cvt_absent", "1"));
  // A value from SetFlag stays on top, so this changes nothing and makes no second call. The
  // callback got the normalized "true", not the "yes" that was passed in.
  Parse({"--cvt_bool=false"});  // the command line no longer wins
  rex::cvar::UnregisterChangeCallback(id);
  EXPECT_TRUE(flags.boolean.Get());
  EXPECT_EQ(flags.integer.Get(), 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"true"}));
  auto listed = rex::cvar::ListFlags();
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](auto& a, auto& b) { return a.name < b.name; }));
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](auto& e) { return e.name == "cvt_uint"; }));
}

TEST(SettingsFile, SavingSetsTheNamedKeysAndKeepsTheRest) {
  struct SaveCase {
    std::string what;
    std::optional<std::string> before;
    std::string after;
  };
  // cvt_text holds a text that needs escapes; cvt_bool is true.
  const SaveCase cases[] = {
      {"no file yet", std::nullopt, "cvt_text = \"a \\\"b\\\" \\\\ c\\n\"\ncvt_bool = true\n"},
      {"keys replaced in place, comments and tables kept",
       "# my settings\ncvt_text = \"old\" # note\ncvt_int = 4\n\n[log_levels]\ncore = \"debug\"\n",
       "# my settings\ncvt_text = \"a \\\"b\\\" \\\\ c\\n\"\ncvt_int = 4\ncvt_bool = true\n\n[log_levels]\ncore = "
       "\"debug\"\n"},
      {"a key inside a table is not the flag",
       "[other]\ncvt_bool = false\n",
       "cvt_text = \"a \\\"b\\\" \\\\ c\\n\"\ncvt_bool = true\n[other]\ncvt_bool = false\n"},
      {"lines inside a multi-line text are neither keys nor tables",
       "note = \"\"\"\n[not a table]\ncvt_bool = false\n\"\"\"\n",
       "note = \"\"\"\n[not a table]\ncvt_bool = false\n\"\"\"\ncvt_text = \"a \\\"b\\\" \\\\ c\\n\"\ncvt_bool = true\n"},
  };
  for (const auto& c : cases) {
    TestFlags flags;
    flags.boolean.Set(true);
    flags.text.Set("a \"b\" \\ c\n");
    vk8test::TempDir dir;
    auto file = dir.path() / "settings.toml";
    if (c.before) dir.Write("settings.toml", *c.before);
    std::string error;
    EXPECT_TRUE(rex::cvar::SaveConfig(file, {"cvt_text", "cvt_bool"}, error)) << c.what << ": " << error;
    EXPECT_EQ(vk8test::ReadFile(file), c.after) << c.what;
    // No partly written file may stay beside the settings after a successful save.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.toml.part")) << c.what;
    // What was saved reads back.
    flags.boolean.Set(false);
    // Overwritten so that only the load can bring the saved values back. Setting the storage
    // directly does not outrank the file, unlike a change made through SetFlag.
    flags.text.Set("");
    EXPECT_TRUE(rex::cvar::LoadConfig(file));
    EXPECT_TRUE(flags.boolean.Get()) << c.what;
    EXPECT_EQ(flags.text.Get(), "a \"b\" \\ c\n") << c.what;
  }
}

TEST(SettingsFile, SavingRefusesWhatWouldLoseData) {
  TestFlags flags;
  struct RefuseCase {
    std::string what;
    std::string content;
    std::vector<std::string> names;
    std::string reason;
  };
  // In the second case the value runs over two lines; replacing just the line with the key would
  // leave its tail behind as broken text.
  const RefuseCase cases[] = {
      {"not valid TOML", "cvt_int = = 4\n", {"cvt_int"}, "is not valid TOML"},
      {"the key spans lines", "cvt_text = \"\"\"one\ntwo\"\"\"\n", {"cvt_text"}, "without breaking it"},
      {"an unknown flag", "cvt_int = 4\n", {"cvt_absent"}, "no setting named cvt_absent"},
  };
  for (const auto& c : cases) {
    vk8test::TempDir dir;
    auto file = dir.Write("settings.toml", c.content);
    std::string error;
    EXPECT_FALSE(rex::cvar::SaveConfig(file, c.names, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // A refused save must leave the file exactly as it was.
    EXPECT_EQ(vk8test::ReadFile(file), c.content) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.toml.part")) << c.what;
  }
}

}  // namespace

// The capture flag names frames by number, separated by commas; anything
// else names none and says why.
TEST(RuntimeFlags, TheCaptureFlagTakesAListOfFrameNumbers) {
  struct Case {
    const char* text;
    std::vector<uint64_t> frames;
    bool refused;
  };
  // One bad item voids the whole list: "3," gives no frames, not frame 3. Zero is refused, so
  // numbers start at 1, and "1e3" fails because only digits are taken. An empty text is no error;
  // it just asks for no capture.
  const Case cases[] = {
      {"", {}, false},         {"2", {2}, false},   {"600,1400,1500", {600, 1400, 1500}, false},
      {"0", {}, true},         {"3,", {}, true},    {",3", {}, true},
      {"3,,4", {}, true},      {"3 4", {}, true},   {"-1", {}, true},
      {"frame", {}, true},     {"1e3", {}, true},
  };
  for (const Case& c : cases) {
    // Setting succeeds even for the bad lists, because the flag itself holds plain text; the list
    // is checked only when gpu_capture_frames reads it.
    ASSERT_TRUE(rex::cvar::SetFlag("gpu_capture_frame", c.text)) << c.text;
    std::string error;
    EXPECT_EQ(rex::flags::gpu_capture_frames(error), c.frames) << c.text;
    EXPECT_EQ(!error.empty(), c.refused) << c.text << ": " << error;
    if (c.refused) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
  // This flag belongs to the runtime and outlives the test, so it is cleared; otherwise the last
  // case's "1e3" would remain set for later tests.
  ASSERT_TRUE(rex::cvar::SetFlag("gpu_capture_frame", ""));
}

// Play: the game program's argument vector, the exit record, the result
// boxes, cleaning, the refusals, and the problem report's zip. The game
// program is a fake that records its arguments and exits as told.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <zlib.h>

#include <filesystem>
#include <map>

#include "launcher_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// Records its arguments and folder, then exits with the code in the file
// "exit-code" beside it ("sigN": ends by signal N).
constexpr const char* kFakeGame =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
    "pwd > \"$here/cwd.txt\"\n"
    "code=$(cat \"$here/exit-code\" 2>/dev/null || echo 0)\n"
    "case \"$code\" in sig*) kill -${code#sig} $$ ;; esac\n"
    "exit $code\n";

// Runs the launcher against a temporary package folder and a temporary user data folder. The fake
// game leaves `args.txt`, `cwd.txt` and the exit it was told to make on disk, so the tests judge a
// run by those files, the recorded message boxes and the window's state.
class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    vk8test::HeadlessLauncher(clock_, boxes_, answer_);
    folder_ = (dir_.path() / "launch").string() + "/";
    vk8test::FakeGameBesideLauncher(dir_, folder_, kFakeGame);
    // The lambda reads `devices_` at each call, so a test can set the count to 0 after SetUp and
    // the next Play sees it.
    audio_output_devices = [this] { return devices_; };
    folder_opener = "vk8-no-such-opener";  // folders go to the status line
  }
  void TearDown() override { vk8test::EndLauncher(); }
  void Start() { vk8test::StartLauncher(folder_); }
  // The script reads this file when it runs, so the call must come before Play. Without the file
  // it exits 0, and `sig9` makes it kill itself with signal 9.
  void ExitWith(const std::string& code) { dir_.Write("launch/exit-code", code + "\n"); }
  void WithReportTool() {
    fs::create_directories(folder_ + "tools");
    fs::copy_file(VK8_COLLECT_REPORT, folder_ + "tools/collect-report", fs::copy_options::overwrite_existing);
  }
  // The script prints one argument per line, so a path with spaces stays a single entry here.
  std::vector<std::string> Args() { return vk8test::FileLines(folder_ + "args.txt"); }

  vk8test::TempDir dir_;
  vk8test::TempDir user_;
  // Must stay declared after `user_`: members are initialised in declaration order, and this
  // initialiser reads that folder's path.
  vk8test::ScopedEnv xdg_{"XDG_DATA_HOME", user_.path().string()};
  std::string folder_;
  FakeClock clock_;
  std::vector<test::MessageBoxCall> boxes_;
  int answer_ = IDOK;
  int devices_ = 1;
};

TEST_F(Play, ACleanRunStartsTheGameWithItsArgumentsRecordsTheExitAndCloses) {
  Start();
  // Kept so that the check after the run asks about this very window, which a clean exit closes.
  HWND main = app.main;
  // Goes in through the button's command, and returns only after the game has ended: the files it
  // wrote are read on the next lines.
  HandleCommand(main, MAKEWPARAM(kPlay, BN_CLICKED));
  EXPECT_EQ(Args(), (std::vector<std::string>{"--game_data_root", folder_ + "game", "--gpu_plugin=xenos", "--log_file",
                                               folder_ + "logs/run.log"}));
  // `pwd` ends with a newline and has no trailing slash, while `folder_` has one. Trim and
  // canonical bring both to the same form, and canonical also resolves links in the temporary
  // path.
  EXPECT_EQ(Trim(vk8test::ReadFile(folder_ + "cwd.txt")), fs::canonical(folder_).string());
  EXPECT_EQ(vk8test::ReadFile(folder_ + "logs/last-exit.txt"), "exit code 0 (0x00000000)\r\n");
  EXPECT_TRUE(fs::exists(folder_ + "vk8_zareda.toml"));  // saved before the start
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Play, TheDetailedLogAddsItsFlags) {
  Start();
  // The checkbox exists only once Start has built the window, so it can't be ticked earlier.
  SendMessage(Ctl(kDetailedLog), BM_SETCHECK, BST_CHECKED, 0);
  HandleCommand(app.main, MAKEWPARAM(kPlay, BN_CLICKED));
  EXPECT_EQ(Args(), (std::vector<std::string>{"--game_data_root", folder_ + "game", "--gpu_plugin=xenos", "--log_file",
                                               folder_ + "logs/run-debug.log", "--log_level", "debug",
                                               "--log_flush_interval", "1", "--log_max_file_size_mb", "50",
                                               "--log_max_files", "3"}));
  // Exit 0 with the detailed log and no report program: the launcher closes.
  EXPECT_FALSE(IsWindow(app.main));
  // The tick is also written to the launcher's settings, so it outlives this run.
  EXPECT_NE(vk8test::ReadFile(folder_ + "vk8_launcher.ini").find("diagnostic = true"), std::string::npos);
}

TEST_F(Play, ResultBoxesForEachOutcome) {
  const std::string kHelp =
      "\n\nTo help find the cause: on the Troubleshooting tab, tick \"Record a detailed log\", press Play, and when it happens again send everything in the logs folder (the \"Open logs folder\" button on the same tab).";
  const std::string kReport =
      "\n\nA file named bug-report.zip was saved in the game folder. Please send it together with a short description of what you were doing.";
  const std::string kTick =
      "\n\nIf it happens again, tick \"Record a detailed log\" on the Troubleshooting tab before pressing Play: the report then says much more.";
  const std::string kDetailed =
      "\n\nThe detailed log is in the logs folder (Troubleshooting tab, \"Open logs folder\"). Please send everything in it together with a short description of what you were doing.";
  // One run: `exit` goes to the fake game, `detailed` sets the checkbox and `tool` installs the
  // report program. The remaining fields are what the run must leave behind.
  struct Case {
    const char* name;
    std::string exit;
    bool detailed, tool;
    std::string last_exit;
    std::string text;  // empty: no box, the launcher closed
    UINT icon;
    std::string status;
  };
  // The advice after the first sentence depends on both switches: neither gives kHelp, the
  // detailed log alone kDetailed, the report program alone kReport and kTick. A signal N is
  // recorded as 128 + N, so sig9 gives 137, or 0x89. Exit 127, the shell's code for a command not
  // found, puts a paragraph about missing files before the help.
  const Case cases[] = {
      {"exit 0 with the detailed log and the report", "0", true, true, "exit code 0 (0x00000000)\r\n",
       "The detailed log was packed into bug-report.zip in the game folder.\n\nIf you are reporting a problem, send that file together with a short description of what you were doing and what went wrong.",
       MB_ICONINFORMATION, "bug-report.zip was saved in the game folder."},
      {"exit 0 with the detailed log, no report program", "0", true, false, "exit code 0 (0x00000000)\r\n", "", 0, ""},
      {"crash without report", "3", false, false, "exit code 3 (0x00000003)\r\n",
       "The game closed unexpectedly (code 0x00000003)." + kHelp, MB_ICONWARNING,
       "The game closed unexpectedly (code 0x00000003)."},
      {"crash with the detailed log", "3", true, false, "exit code 3 (0x00000003)\r\n",
       "The game closed unexpectedly (code 0x00000003)." + kDetailed, MB_ICONWARNING,
       "The game closed unexpectedly (code 0x00000003)."},
      {"crash with a report", "3", false, true, "exit code 3 (0x00000003)\r\n",
       "The game closed unexpectedly (code 0x00000003)." + kReport + kTick, MB_ICONWARNING,
       "The game closed unexpectedly (code 0x00000003)."},
      {"signal", "sig9", false, false, "exit code 137 (0x00000089)\r\n",
       "The game closed unexpectedly (code 0x00000089)." + kHelp, MB_ICONWARNING,
       "The game closed unexpectedly (code 0x00000089)."},
      {"library missing", "127", false, false, "exit code 127 (0x0000007F)\r\n",
       "The game closed unexpectedly (code 0x0000007F).\n\nWindows could not find a file the game needs. Extract the whole package again and check that the Visual C++ runtime is installed." +
           kHelp,
       MB_ICONWARNING, "The game closed unexpectedly (code 0x0000007F)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // The rounds share one folder, so the tool and zip of an earlier round must go, or a round
    // without the tool would find them.
    fs::remove_all(folder_ + "tools");
    fs::remove(folder_ + "bug-report.zip");
    if (c.tool) WithReportTool();
    ExitWith(c.exit);
    Start();
    // Set in both directions, since the choice is saved in the settings and an earlier round's
    // tick could otherwise carry over.
    SendMessage(Ctl(kDetailedLog), BM_SETCHECK, c.detailed ? BST_CHECKED : BST_UNCHECKED, 0);
    HWND main = app.main;
    PlaySequence();
    EXPECT_EQ(vk8test::ReadFile(folder_ + "logs/last-exit.txt"), c.last_exit);
    if (c.text.empty()) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_FALSE(IsWindow(main));
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, c.text);
      EXPECT_EQ(boxes_[0].type, MB_OK | c.icon);
      EXPECT_EQ(boxes_[0].caption, "Velkaro");
      ASSERT_TRUE(IsWindow(main));
      EXPECT_TRUE(IsWindowVisible(main));
      // With a report the folder is shown (no xdg-open here: its path).
      EXPECT_EQ(GetWindowText(Ctl(kStatus)), c.tool ? folder_.substr(0, folder_.size() - 1) : c.status);
      // The zip must exist exactly when the report program was there to make it.
      EXPECT_EQ(fs::exists(folder_ + "bug-report.zip"), c.tool);
    }
    // The launcher ends before the test windowing state is reset. The screen, the box hook and the
    // clock are then installed again, because the next round counts its boxes through that hook.
    ShutDown();
    test::Reset();
    test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    test::SetMessageBoxHook([this](const test::MessageBoxCall& b) {
      boxes_.push_back(b);
      return answer_;
    });
    SetClock(&clock_);
  }
}

TEST_F(Play, CleaningDeletesLargeShaderFilesAndTheContentStoresSaveThumbnails) {
  // `XDG_DATA_HOME` points at `user_` for the whole test, so this is the root the launcher cleans.
  fs::path root = user_.path() / "vk8_zareda";
  fs::path shaders = root / "cache/shaders/shareable";
  fs::create_directories(shaders);
  // Gives a file its size without writing the megabytes. The file is created first because
  // resize_file needs an existing one.
  auto sparse = [](const fs::path& p, uintmax_t size) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fclose(f);
    fs::resize_file(p, size);
  };
  // 4194304 is 4 * 1024 * 1024: a file of exactly 4 MiB stays and one byte more is deleted. The
  // third file is larger still but has another extension, so it stays.
  sparse(shaders / "keep.d3d12.xpso", 4194304);
  sparse(shaders / "big.d3d12.xpso", 4194305);
  sparse(shaders / "big.other", 5000000);
  // The content store's saves on two devices: each save's thumbnail goes;
  // its title, its data, other content types' files, a hidden device
  // folder and what a link named like a thumbnail points to stay.
  const std::vector<std::pair<const char*, bool>> files{
      {"content/00000001/00000001/info/progress.thumb", false},
      {"content/00000002/00000001/info/other.thumb", false},
      {"content/00000001/00000001/info/progress.title", true},
      {"content/00000001/00000001/info/progress.thumb.part", true},
      {"content/00000001/00000001/packages/progress/progress.thumb", true},
      {"content/00000001/00000002/info/pack.thumb", true},
      {"content/.00000003/00000001/info/hidden.thumb", true},
      {"outside.thumb", true}};
  // The two entries expected to go share the shape content/device/00000001/info/name.thumb. The
  // others each depart from it: another ending, `packages` for `info`, type 00000002, a device
  // folder starting with a dot, or a place outside `content`.
  for (const auto& [p, kept] : files) user_.Write(fmt::format("vk8_zareda/{}", p), "x");
  fs::create_symlink(root / "outside.thumb", root / "content/00000001/00000001/info/link.thumb");
  Start();
  PlaySequence();
  EXPECT_TRUE(fs::exists(shaders / "keep.d3d12.xpso"));
  EXPECT_FALSE(fs::exists(shaders / "big.d3d12.xpso"));
  EXPECT_TRUE(fs::exists(shaders / "big.other"));
  for (const auto& [p, kept] : files) EXPECT_EQ(fs::exists(root / p), kept) << p;
  // is_symlink looks at the link itself, where exists would follow it to its target.
  EXPECT_TRUE(fs::is_symlink(root / "content/00000001/00000001/info/link.thumb"));
}

// Each section repairs the fault of the one before, clears the boxes and starts a new launcher, so
// the single box it finds belongs to its own fault.
TEST_F(Play, EachRefusalStopsBeforeTheGameStarts) {
  // No game program.
  fs::remove(folder_ + "vk8_zareda");
  Start();
  PlaySequence();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "vk8_zareda was not found next to this launcher.\n\nExtract the whole package again and start the launcher from that folder.");
  EXPECT_EQ(boxes_[0].type, MB_OK | MB_ICONERROR);
  ShutDown();
  dir_.Write("launch/vk8_zareda", kFakeGame);
  // The rewritten script needs its execute permission, or the later sections would fail at the
  // start of the program instead.
  fs::permissions(folder_ + "vk8_zareda", fs::perms::owner_all);
  // No sound device: No stops, Yes goes on.
  boxes_.clear();
  devices_ = 0;
  answer_ = IDNO;
  Start();
  PlaySequence();
  ASSERT_EQ(boxes_.size(), 1u);
  // MB_DEFBUTTON2 makes No the default answer, so pressing Enter doesn't start a game without
  // sound.
  EXPECT_EQ(boxes_[0].type, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  // The fake game writes `args.txt` as soon as it runs, so its absence shows that the game never
  // started.
  EXPECT_FALSE(fs::exists(folder_ + "args.txt"));
  EXPECT_TRUE(IsWindow(app.main));
  answer_ = IDYES;
  // The same launcher is used again: answering No left its window open and ready for another Play.
  PlaySequence();
  EXPECT_TRUE(fs::exists(folder_ + "args.txt"));
  ShutDown();
  // Removed so that the check at the end of the test can't be met by the file of this run.
  fs::remove(folder_ + "args.txt");
  devices_ = 1;
  // The settings file cannot be written.
  boxes_.clear();
  // The run after Yes saved this file, and a directory can't be created while a file has its name.
  // A directory there makes writing fail even for root, whom a read-only permission wouldn't stop.
  fs::remove(folder_ + "vk8_zareda.toml");
  fs::create_directories(folder_ + "vk8_zareda.toml");
  Start();
  PlaySequence();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "The settings file could not be written. Is the folder read-only, or still inside the zip? Extract the package to a normal folder first.");
  ShutDown();
  fs::remove(folder_ + "vk8_zareda.toml");
  // The game files are missing.
  boxes_.clear();
  fs::remove(folder_ + "game/default.xex");
  Start();
  PlaySequence();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "The game files were not found in:\n" + folder_ + "game");
  EXPECT_TRUE(fs::is_directory(folder_ + "logs"));  // made before the check
  EXPECT_FALSE(fs::exists(folder_ + "args.txt"));
}

TEST_F(Play, AProgramThatCannotStartIsReported) {
  // The file still exists, so the check for a missing program passes and the failure comes from
  // starting it.
  fs::permissions(folder_ + "vk8_zareda", fs::perms::owner_read);  // not executable
  Start();
  PlaySequence();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "The game could not be started.");
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The game could not be started.");
  EXPECT_TRUE(IsWindowVisible(app.main));
}

TEST_F(Play, AQuitDuringTheWaitEndsItAndIsPostedAgain) {
  // The sleep keeps the program alive long enough for the wait to meet the quit message first.
  dir_.Write("launch/slow", "#!/bin/sh\nsleep 0.3\n");
  fs::permissions(folder_ + "slow", fs::perms::owner_all);
  Start();
  PostQuitMessage(3);
  // 99 is a value the program never returns: finding it unchanged shows that an interrupted wait
  // leaves the code alone.
  uint32_t code = 99;
  EXPECT_FALSE(RunAndWait({folder_ + "slow"}, &code));
  EXPECT_EQ(code, 99u);
  MSG msg;
  // Taking the message off the queue also matters for the second wait below, which a pending quit
  // would end at once.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  // A timer of the main window keeps running during a wait.
  static int ticks;
  ticks = 0;
  // SetWindowSubclass takes a plain function pointer, so the lambda can't capture. That is why
  // `ticks` is static, and why it is set to 0 by hand for repeated runs.
  auto count = [](HWND h, UINT m, WPARAM wp, LPARAM lp, uintptr_t, uintptr_t) -> LRESULT {
    if (m == WM_TIMER && wp == 9) ++ticks;
    return DefSubclassProc(h, m, wp, lp);
  };
  SetWindowSubclass(app.main, count, 9, 0);
  SetTimer(app.main, 9, 10);
  // The fake clock moves only when told, so the 10 ms timer is made due here and the wait has to
  // deliver it.
  clock_.Advance(10);
  EXPECT_TRUE(RunAndWait({folder_ + "slow"}, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_GE(ticks, 1);
}

// The report program's zip, read back with zlib: every file inside.
std::map<std::string, std::string> ReadZip(const std::string& bytes) {
  std::map<std::string, std::string> out;
  // Zip numbers are little-endian. The casts to uint8_t keep bytes from 0x80 up from being
  // sign-extended into the higher bits.
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8)); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  // The end record lies at the back of the archive, so the search runs backwards. Without one the
  // map stays empty and the caller's comparisons fail.
  size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) return out;
  uint32_t count = u16(end + 10), central = u32(end + 16);
  size_t at = central;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t packed = u32(at + 20), size = u32(at + 24), crc = u32(at + 16);
    uint32_t name_len = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32), local = u32(at + 42);
    std::string name = bytes.substr(at + 46, name_len);
    // The data follows the local header: 30 fixed bytes, then a name and an extra field whose
    // lengths are read from that header, as its extra field may differ from the central one.
    size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    std::string content(size, '\0');
    z_stream z{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header or checksum;
    // the CRC is compared separately below.
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + data));
    z.avail_in = packed;
    z.next_out = reinterpret_cast<Bytef*>(content.data());
    z.avail_out = size;
    int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // An empty entry leaves inflate no output space, so its result isn't required to be the end of
    // the stream.
    EXPECT_TRUE(r == Z_STREAM_END || size == 0) << name;
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(content.data()), size), crc) << name;
    out[name] = content;
    // Steps to the next central entry: 46 fixed bytes plus the variable parts. With the
    // 12-character name `logs/run.log` and no extra field or comment, that is 58 bytes.
    at += 46 + name_len + extra + comment;
  }
  return out;
}

TEST(CollectReport, PacksTheLogsTheExitTheSettingsAndADescription) {
  vk8test::TempDir dir;
  dir.Write("logs/run.log", "the log\n");
  dir.Write("logs/last-exit.txt", "exit code 3 (0x00000003)\r\n");
  dir.Write("bin/vk8_zareda", "#!");
  dir.Write("bin/vk8_zareda.toml", "a = 1\n");
  dir.Write("bin/vk8_launcher.ini", "names = xbox\n");
  // The tool runs from the package's top folder, where the zip is then looked for.
  std::string command = fmt::format("cd '{}' && '{}'", dir.path().string(), VK8_COLLECT_REPORT);
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, std::string> files = ReadZip(vk8test::ReadFile(dir.path() / "bug-report.zip"));
  // Indexing the map gives an empty string for a missing entry, so a file left out fails its
  // comparison. The files from `bin` are expected without that folder in their names, while those
  // from `logs` keep theirs.
  EXPECT_EQ(files["logs/run.log"], "the log\n");
  EXPECT_EQ(files["logs/last-exit.txt"], "exit code 3 (0x00000003)\r\n");
  EXPECT_EQ(files["vk8_zareda.toml"], "a = 1\n");
  EXPECT_EQ(files["vk8_launcher.ini"], "names = xbox\n");
  ASSERT_TRUE(files.count("system.txt"));
  EXPECT_NE(files["system.txt"].find("System: Linux"), std::string::npos);
  EXPECT_NE(files["system.txt"].find("Memory: MemTotal"), std::string::npos);
  // No partial zip may remain beside the finished one.
  EXPECT_FALSE(fs::exists(dir.path() / "bug-report.zip.part"));
}

}  // namespace

#include "user_data_environments.h"

namespace {

TEST(UserData, TheLaunchersUserDataRootFollowsTheGamesRule) {
  for (const vk8test::UserDataEnvironment& e : vk8test::UserDataEnvironments()) {
    SCOPED_TRACE(e.name);
    // Both variables are scoped to one round of the loop, so each environment is set up without
    // the values of the one before.
    vk8test::ScopedEnv xdg("XDG_DATA_HOME", e.xdg_data_home);
    vk8test::ScopedEnv home("HOME", e.home);
    EXPECT_EQ(launcher::UserDataRoot(), e.user_folder + "/vk8_zareda");
  }
}

}  // namespace

// The installer's runs over a runtime: the installed-content list, the DLC
// folder scan at a start, and the install mode with its result file.
#include "vk8/dlc_install/dlc_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/content.h"
#include "console/files.h"
#include "console/xuser.h"
#include "dlc_test.h"
#include "rex/cvar.h"
#include "rex/runtime.h"
#include "rex/status.h"

namespace {

namespace fs = std::filesystem;
using vk8test::kSamplePackageName;

// Runs the three calls that take a runtime, WriteInstalledContentList, InstallRequestedContent and
// AddContentFromDlcFolder, against a temporary user folder, then checks the text files, store
// folders and log lines they leave. The fixture starts a headless runtime with an empty routine
// table, gives it a title id and puts a content manager in its kernel state. Input reaches the
// installer through string flags, so a test sets a flag, makes the call and reads the files back.
// Store, records, flags and captured log carry over from step to step within one test, so its
// steps depend on their order.
const rex::PPCFuncMapping kNoRoutines[] = {{0, nullptr}};

// A content manager whose listing fails.
class BrokenStore final : public rex::system::xam::ContentManager {
 public:
  // The exception text comes back in the error line that the list test expects, which shows that
  // the list writer catches it and logs its message.
  std::vector<rex::system::xam::XCONTENT_AGGREGATE_DATA> ListContent(uint32_t, uint64_t, uint32_t,
                                                                     uint32_t) override {
    throw std::runtime_error("the store is gone");
  }
  uint32_t WriteContentHeaderFile(uint64_t, const rex::system::xam::XCONTENT_AGGREGATE_DATA&, uint32_t) override {
    return 5;
  }
};

// Each test gets its own folders and runtime. The small readers below fetch the output files again
// on each call, so a check sees what the latest run wrote.
class ContentRunsTest : public vk8test::GuestMemoryTest {
 protected:
  // The game folder is made before the runtime that is given its path. MakeRuntime comes last
  // because it also installs the content manager over the user folder.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    console::ResetContentDevices();
    fs::create_directories(Game());
    MakeRuntime(Game());
  }
  // Flags outlive a fixture, so they are emptied here or the next test in the process would
  // inherit a package list or a DLC folder. The runtime goes before the devices are reset and
  // before the base class takes down its part.
  void TearDown() override {
    for (const char* flag : {"vk8_install_content", "vk8_install_result", "vk8_dlc_folder"}) rex::cvar::SetFlag(flag, "");
    runtime_.reset();
    console::ResetContentDevices();
    GuestMemoryTest::TearDown();
  }
  // Can be called again in the middle of a test: the new runtime uses the same user folder, so
  // installed content and records stay while the title id and the content manager are new. A
  // failed ASSERT here leaves only this function, not the test that called it.
  void MakeRuntime(const fs::path& game, uint32_t title_id = vk8::kContentTitleId) {
    // Destroys the old runtime before the new one is built. The assignment alone would construct
    // the second while the first still existed.
    runtime_.reset();
    runtime_ = std::make_unique<rex::Runtime>(game, folders_.user(), "", "", "");
    rex::RuntimeConfig config;
    config.headless = true;
    ASSERT_EQ(runtime_->Setup(rex::GuestImageInfo(kNoRoutines), std::move(config)), rex::kStatusSuccess);
    runtime_->kernel_state()->set_title_id(title_id);
    runtime_->kernel_state()->set_content_manager(console::MakeContentManager());
  }
  fs::path Game() const { return folders_.root() / "game"; }
  fs::path User() const { return folders_.user(); }
  std::string Result() const { return vk8test::ReadFile(User() / "dlc-install-result.txt"); }
  std::string Installed() const { return vk8test::ReadFile(User() / "dlc-installed.txt"); }
  std::string Added() const { return vk8test::ReadFile(User() / "dlc-folder-added.txt"); }
  // The added-files record's line for a package file.
  static std::string Stamp(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // Converts Unix time to 100-nanosecond ticks counted from 1601, which lies 11644473600 seconds
    // before 1970. A file time of 1 second and 250 nanoseconds gives 116444736010000000 + 2, as
    // the division drops the last 50 nanoseconds.
    const int64_t time = (int64_t(info.st_mtim.tv_sec) + 11644473600) * 10000000 + info.st_mtim.tv_nsec / 100;
    return std::to_string(fs::file_size(file)) + "\t" + std::to_string(time);
  }
  // The flag keeps the list after the run, so a later direct call to InstallRequestedContent in
  // the same test still sees it.
  void Install(const std::string& list) {
    rex::cvar::SetFlag("vk8_install_content", list);
    vk8::InstallRequestedContent(runtime_.get());
  }
  static void SetMtime(const fs::path& file, int64_t seconds) {
    // The argument is an offset from now and not a point in time: -3600 dates the file one hour
    // back.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  // Declared before runtime_, so it is destroyed after it and the folders outlast the runtime that
  // works in them.
  vk8test::InstallerFolders folders_;
  std::unique_ptr<rex::Runtime> runtime_;
  vk8test::LogCapture log_;
};

TEST_F(ContentRunsTest, TheInstalledListFollowsTheStore) {
  // An empty store still gives a list file, with no lines in it, so existence and content are
  // checked separately.
  vk8::WriteInstalledContentList(runtime_.get());
  EXPECT_TRUE(fs::exists(User() / "dlc-installed.txt"));
  EXPECT_EQ(Installed(), "");
  EXPECT_TRUE(log_.Contains("core|info|[dlc] 0 content package(s) installed"));

  vk8test::PackageSpec untitled;
  untitled.title.clear();
  // The flag takes several paths separated by "|". Zeta is named first, yet the list below starts
  // with Alpha, so the list does not keep the order of installation.
  Install(folders_.Package("in/Zeta", vk8test::SamplePackageSpec()).string() + "|" +
          folders_.Package("in/Alpha", untitled).string());
  EXPECT_EQ(Installed(), "Alpha\tAlpha\nZeta\tVelkaro Track Pack\n") << "the store's order, the file name for no title";
  EXPECT_TRUE(log_.Contains("core|info|[dlc] 2 content package(s) installed"));
  EXPECT_TRUE(log_.Contains("core|info|[dlc]   Zeta\tVelkaro Track Pack"));

  // A package that has left the store leaves the list.
  fs::remove_all(folders_.Installed("Alpha"));
  // Only the package's folder was removed; its description file lies elsewhere and was left alone.
  // The list is rebuilt from what the store reports, so Alpha's line goes.
  vk8::WriteInstalledContentList(runtime_.get());
  EXPECT_EQ(Installed(), "Zeta\tVelkaro Track Pack\n");

  // A store that cannot be listed: logged, the old list kept.
  runtime_->kernel_state()->set_content_manager(std::make_unique<BrokenStore>());
  vk8::WriteInstalledContentList(runtime_.get());
  EXPECT_TRUE(log_.Contains("core|error|[dlc] the installed content could not be listed: the store is gone"));
  EXPECT_EQ(Installed(), "Zeta\tVelkaro Track Pack\n");
}

TEST_F(ContentRunsTest, InstalledContentIsTheGamesToListAndOpen) {
  Install(folders_.Package(std::string("in/") + kSamplePackageName, vk8test::SamplePackageSpec()).string());
  // Guest addresses 0x1000 apart, so the blocks cannot overlap. kWords holds three results: the
  // buffer size at +0, the enumerator handle at +4 and the number of records returned at +8.
  constexpr uint32_t kWords = 0x40000000, kBuffer = 0x40001000, kData = 0x40002000, kRoot = 0x40003000;
  Claim(kWords, 16);
  Claim(kBuffer, 2 * sizeof(console::XContentData));
  ASSERT_EQ(console::XContentCreateEnumerator(0, 1, 2, 0, 2, kWords, kWords + 4), 0u);
  // The handle is read back from guest memory in big-endian order. The buffer has room for two
  // records and the count must still be 1, so one install gives one entry.
  ASSERT_EQ(console::XEnumerate(ReadBE<uint32_t>(kWords + 4), kBuffer, 2 * sizeof(console::XContentData), kWords + 8, 0),
            0u);
  ASSERT_EQ(ReadBE<uint32_t>(kWords + 8), 1u);
  auto listed = Record<console::XContentData>(kBuffer);
  EXPECT_EQ(std::string(listed->fileName), kSamplePackageName);
  std::u16string title;
  // Nothing but the zero unit ends this loop, so it relies on the record's title being terminated.
  for (uint32_t i = 0; listed->displayName[i] != 0; ++i) title += char16_t(uint16_t(listed->displayName[i]));
  EXPECT_EQ(title, vk8test::kSamplePackageTitle);

  // The game opens it as a device and finds its files.
  auto data = Record<console::XContentData>(kData);
  *data = *listed;
  WriteString(kRoot, "dlc");
  ASSERT_EQ(console::XContentCreate(0, kRoot, kData, console::kContentOpenExisting, 0, 0, 0), 0u);
  // Written 0x100 bytes past the root name so that "dlc" stays intact, because XContentClose reads
  // it from kRoot again. The path's "dlc:" prefix is that same root name.
  WriteString(kRoot + 0x100, "dlc:\\tracks\\track_list.txt");
  EXPECT_EQ(console::GetFileAttributes(kRoot + 0x100), console::kFileAttributeNormal);
  EXPECT_EQ(console::XContentClose(kRoot, 0), 0u);
}

TEST_F(ContentRunsTest, TheResultFileHasOneLinePerOutcome) {
  const fs::path a = folders_.Package("in/PackA", vk8test::SamplePackageSpec());
  const fs::path b = folders_.Package("in/sub dir/Pack B", vk8test::SamplePackageSpec());
  vk8test::PackageSpec save = vk8test::SamplePackageSpec();
  // Content type 1 is what the installer reports as a saved game. The two saves lie at different
  // depths, so the folder case below must look at both and still give one line for the whole
  // folder.
  save.content_type = 1;
  folders_.Package("saves/one", save);
  folders_.Package("saves/deeper/two", save);
  folders_.File("saves/notes.txt", "x");
  struct Case {
    std::string what;
    std::string list;
    std::string result;
  };
  // Expected text is a header line, one line per outcome (state, title or reason, file name), then
  // "done" with the installed, refused and failed counts. Empty pieces, spaces and empty quotes
  // yield no outcome at all, so " | |  \"\" |" ends in three zeros.
  const Case cases[] = {
      {"two files, an empty piece and a trailing separator", a.string() + "||" + b.string() + "|",
       "VK8-DLC-INSTALL 1\ninstalled\tVelkaro Track Pack\tPackA\ninstalled\tVelkaro Track Pack\tPack B\n"
       "done\t2\t0\t0\n"},
      {"separators and spaces only", " | |  \"\" |", "VK8-DLC-INSTALL 1\ndone\t0\t0\t0\n"},
      {"a quoted path with spaces", " \" " + b.string() + " \" ",
       "VK8-DLC-INSTALL 1\ninstalled\tVelkaro Track Pack\tPack B\ndone\t1\t0\t0\n"},
      {"a missing path", (folders_.root() / "no" / "such.pkg").string(),
       "VK8-DLC-INSTALL 1\nfailed\tfile not found\tsuch.pkg\ndone\t0\t0\t1\n"},
      {"a folder of saves", (folders_.root() / "saves").string(),
       "VK8-DLC-INSTALL 1\nrefused\tno Velkaro content in this folder or the folders inside it\tsaves\ndone\t0\t1\t0\n"},
      {"a saved game named directly", (folders_.root() / "saves" / "one").string(),
       "VK8-DLC-INSTALL 1\nrefused\ta saved game, not downloadable content\tone\ndone\t0\t1\t0\n"},
      {"a folder with a package", (folders_.root() / "in").string() + "/",
       "VK8-DLC-INSTALL 1\ninstalled\tVelkaro Track Pack\tPackA\ninstalled\tVelkaro Track Pack\tPack B\n"
       "done\t2\t0\t0\n"},
  };
  // All cases share one store, so later ones install over copies left by earlier ones. The exact
  // comparison also shows that each run replaces the result file and starts its counts from zero.
  for (const Case& c : cases) {
    Install(c.list);
    EXPECT_EQ(Result(), c.result) << c.what;
    EXPECT_FALSE(fs::exists(folders_.Staging())) << c.what;
  }
  EXPECT_TRUE(log_.Contains("core|info|[dlc] finished: 2 installed, 0 refused, 0 failed"));
  // PackA was installed first, but "Pack B" leads: the names differ at the fifth character, and a
  // space (0x20) sorts before "A" (0x41).
  EXPECT_EQ(Installed(), "Pack B\tVelkaro Track Pack\nPackA\tVelkaro Track Pack\n");

  // A result file named by its flag.
  rex::cvar::SetFlag("vk8_install_result", (folders_.root() / "out.txt").string());
  Install(a.string());
  EXPECT_EQ(vk8test::ReadFile(folders_.root() / "out.txt"),
            "VK8-DLC-INSTALL 1\ninstalled\tVelkaro Track Pack\tPackA\ndone\t1\t0\t0\n");
}

TEST_F(ContentRunsTest, AFolderSearchedOnlyInPartSaysSo) {
  folders_.Package("big/A", vk8test::SamplePackageSpec());
  const fs::path filler = folders_.root() / "big" / "filler";
  fs::create_directories(filler);
  // With the package A and the filler folder itself this makes 50,002 entries, two more than the
  // search limit. A lies directly in the searched folder, whose files come before those of its
  // subfolders, so it is found before the stop.
  for (uint32_t i = 0; i < 50000; ++i) std::fclose(std::fopen((filler / std::to_string(i)).c_str(), "wb"));
  // A partial search does not hold back what was found: A is installed, and the folder gets its
  // own failed line, which makes the counts 1, 0, 1.
  Install((folders_.root() / "big").string());
  EXPECT_EQ(Result(),
            "VK8-DLC-INSTALL 1\ninstalled\tVelkaro Track Pack\tA\n"
            "failed\tnot all of this folder was searched: the search stopped after 50,000 files and folders; choose a "
            "folder closer to the content\tbig\ndone\t1\t0\t1\n");
  fs::remove_all(filler);
  // Folder 7 lies seven levels below "deep", one more than the search enters. The result is the
  // single failed line, without a second one saying that no content was found.
  folders_.File("deep/1/2/3/4/5/6/7/x", "");
  Install((folders_.root() / "deep").string());
  EXPECT_EQ(Result(),
            "VK8-DLC-INSTALL 1\nfailed\tnot all of this folder was searched: folders more than 6 levels down were not "
            "searched; choose a folder closer to the content\tdeep\ndone\t0\t0\t1\n");
}

TEST_F(ContentRunsTest, WholeRunFailuresStillGiveACompleteResultFile) {
  const fs::path a = folders_.Package("in/PackA", vk8test::SamplePackageSpec());
  // Starts again with another title id over the same folders. The failure concerns the whole run,
  // so the result has one line with "-" in place of a file name, however many packages were
  // listed.
  MakeRuntime(Game(), 0x564B0001);
  Install(a.string());
  EXPECT_EQ(Result(), "VK8-DLC-INSTALL 1\nfailed\tthe game's executable is not the expected one\t-\ndone\t0\t0\t1\n");
  EXPECT_TRUE(fs::exists(User() / "dlc-installed.txt")) << "the list is still written";
  EXPECT_FALSE(fs::exists(folders_.Installed("PackA")));

  // The title id is still the unexpected one, yet the result below names the missing content
  // support. The content manager is therefore checked before the title id.
  runtime_->kernel_state()->set_content_manager(nullptr);
  Install(a.string());
  EXPECT_EQ(Result(), "VK8-DLC-INSTALL 1\nfailed\tthe game's content support did not start\t-\ndone\t0\t0\t1\n");
  EXPECT_TRUE(log_.Contains("core|error|[dlc] the content manager is not available; nothing installed"));

  // No runtime: nothing installed, only a named result file written.
  vk8::InstallRequestedContent(nullptr);
  rex::cvar::SetFlag("vk8_install_result", (folders_.root() / "named.txt").string());
  vk8::InstallRequestedContent(nullptr);
  EXPECT_EQ(vk8test::ReadFile(folders_.root() / "named.txt"),
            "VK8-DLC-INSTALL 1\nfailed\tthe game's content support did not start\t-\ndone\t0\t0\t1\n");
}

TEST_F(ContentRunsTest, TheDlcFolderAddsNewAndChangedPackagesOnce) {
  // The DLC folder flag is empty here, so the scan uses its default places, among them the DLC
  // folder inside the game files folder.
  const fs::path package = folders_.Package("game/DLC/" + std::string(kSamplePackageName), vk8test::SamplePackageSpec());
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_TRUE(fs::is_directory(folders_.Installed(kSamplePackageName)));
  EXPECT_TRUE(log_.Contains("core|info|[dlc] DLC folder: 1 added, 0 refused, 0 failed, 0 already there"));
  // A record line is the file name, the size and the time, separated by tabs. The scans below
  // compare these to decide whether a file has changed.
  EXPECT_EQ(Added(), std::string(kSamplePackageName) + "\t" + Stamp(package) + "\n");
  EXPECT_FALSE(fs::exists(folders_.Staging()));

  // The next start: already there, and no summary.
  log_.Clear();
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_FALSE(log_.Contains("[dlc] DLC folder:"));
  EXPECT_FALSE(log_.Contains("[dlc] installed"));

  // A touched file is installed again and its line rewritten.
  SetMtime(package, -3600);
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_TRUE(log_.Contains("core|info|[dlc] DLC folder: 1 added, 0 refused, 0 failed, 0 already there"));
  EXPECT_EQ(Added(), std::string(kSamplePackageName) + "\t" + Stamp(package) + "\n");

  // Content removed from the store comes back while its file stays.
  log_.Clear();
  // The record line still matches the file, so a matching line alone must not count as installed:
  // the scan has to look at the store too.
  fs::remove_all(folders_.Installed(kSamplePackageName));
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_TRUE(fs::is_directory(folders_.Installed(kSamplePackageName)));

  // A record line with a carriage return never matches: installed again,
  // rewritten without it.
  log_.Clear();
  // The carriage return becomes part of the time field, so the comparison fails. The line for
  // "other" has no file in the DLC folder and must survive the rewrite unchanged.
  folders_.File("user/dlc-folder-added.txt", std::string(kSamplePackageName) + "\t" + Stamp(package) + "\r\nother\t1\t2\n");
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_TRUE(log_.Contains("[dlc] DLC folder: 1 added"));
  EXPECT_EQ(Added(), std::string(kSamplePackageName) + "\t" + Stamp(package) + "\nother\t1\t2\n");
}

TEST_F(ContentRunsTest, TheDlcFolderSettingAndItsWarnings) {
  // "none" switches the scan off: nothing is installed, written or removed.
  folders_.Package("game/DLC/P", vk8test::SamplePackageSpec());
  // A scan that does run clears the staging folder, as the check after the two named folders
  // shows. This file surviving means that "none" returns before that cleanup.
  folders_.File("user/dlc-staging/left/over", "x");
  rex::cvar::SetFlag("vk8_dlc_folder", "none");
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_FALSE(fs::exists(folders_.Installed("P")));
  EXPECT_TRUE(fs::exists(folders_.Staging() / "left" / "over"));
  EXPECT_FALSE(fs::exists(User() / "dlc-folder-added.txt"));

  // Any other text is a folder, even "None" and " none" (here relative to
  // the current folder).
  const fs::path cwd = fs::current_path();
  // The current folder belongs to the whole process, so it is saved above and put back before the
  // checks.
  fs::current_path(folders_.root());
  folders_.Package("None/Q1", vk8test::SamplePackageSpec());
  folders_.Package(" none/Q2", vk8test::SamplePackageSpec());
  for (const char* folder : {"None", " none"}) {
    rex::cvar::SetFlag("vk8_dlc_folder", folder);
    vk8::AddContentFromDlcFolder(runtime_.get());
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_directory(folders_.Installed("Q1")));
  EXPECT_TRUE(fs::is_directory(folders_.Installed("Q2")));
  EXPECT_FALSE(fs::exists(folders_.Installed("P"))) << "the named folder in place of the defaults";
  EXPECT_FALSE(fs::exists(folders_.Staging()));

  // One name twice, a damaged package, a folder searched in part: warnings.
  log_.Clear();
  const fs::path dlc = folders_.root() / "dlc";
  folders_.Package("dlc/a/Twin", vk8test::SamplePackageSpec());
  folders_.Package("dlc/b/Twin", vk8test::SamplePackageSpec());
  // (Files written within one tick of the file system's clock share their
  // time, and the second of two copies with one stamp counts as already
  // there: the second copy is a second newer.)
  fs::last_write_time(dlc / "b" / "Twin", fs::last_write_time(dlc / "a" / "Twin") + std::chrono::seconds(1));
  vk8test::PackageSpec damaged = vk8test::SamplePackageSpec();
  // Item 2 is the readme, a file, so item 1 now names a parent that is no folder and the package
  // is refused as damaged.
  damaged.items[1].parent = 2;
  folders_.Package("dlc/Broken", damaged);
  folders_.File("dlc/1/2/3/4/5/6/7/deep", "");
  rex::cvar::SetFlag("vk8_dlc_folder", dlc.string());
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_TRUE(log_.Contains("core|warning|[dlc] not all of the DLC folder " + dlc.string() + " could be searched"));
  EXPECT_TRUE(log_.Contains(
      "core|warning|[dlc] from the DLC folder: refused\ta file with the same name was already added from another "
      "folder\tTwin"));
  EXPECT_TRUE(log_.Contains(
      "core|warning|[dlc] from the DLC folder: refused\tdamaged: a file is listed in a folder that does not "
      "exist\tBroken"));
  // Twin from "a" is the one added; the other Twin and Broken are the two refused. The partly
  // searched folder gives a warning only, whereas the install mode counts it as failed.
  EXPECT_TRUE(log_.Contains("core|info|[dlc] DLC folder: 1 added, 2 refused, 0 failed, 0 already there"));
  EXPECT_EQ(Added().find("Broken"), std::string::npos) << "only installed packages are recorded";

  // Another executable: no scan.
  MakeRuntime(Game(), 0x564B0001);
  rex::cvar::SetFlag("vk8_dlc_folder", "");
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_FALSE(fs::exists(folders_.Installed("P")));
  MakeRuntime(Game());
  vk8::AddContentFromDlcFolder(runtime_.get());
  EXPECT_TRUE(fs::exists(folders_.Installed("P"))) << "the game files folder's DLC";
}

}  // namespace

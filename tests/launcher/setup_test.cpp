// The game files setup page: whether the folder is ready, choosing the disc
// image, the copy thread and its result, headless.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <filesystem>

#include "disc_image_writer.h"
#include "launcher_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// Follows the game files from a missing folder to a finished copy, with the file dialog and the
// message boxes answered by hooks. app.setup_state is 0 when the files are ready, 1 when an image
// must be chosen and 2 while a copy runs; app.copy is set only during a copy. The copy works on
// its own thread and its result is handled by the message loop, so a test starts it and then calls
// WaitForCopy before it looks at the result. Tests set answer_ before the dialog opens; without a
// value the dialog counts as cancelled.
class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    vk8test::HeadlessLauncher(clock_, boxes_, box_answer_);
    test::SetOpenFileHook([this](const OpenFileRequest& r) {
      // The request is kept for later checks, and answer_ is read at the time of the call, so a
      // test can change it between two dialogs.
      requests_.push_back(r);
      return answer_;
    });
    folder_ = (dir_.path() / "launch").string() + "/";
    fs::create_directories(folder_);
    dir_.Write("launch/vk8_zareda", "#!");
    game_ = dir_.path() / "launch" / "game";
  }
  void TearDown() override {
    ShutDown();
    test::Reset();
    // Tests point this global at a digest of their own, so it is put back for the next test; it is
    // null when the built-in text is empty.
    expected_executable_digest = kGameExecutableSha256[0] ? kGameExecutableSha256 : nullptr;
  }

  void Start() {
    ASSERT_EQ(StartUp(folder_, ""), -1);
    Pump();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  }
  // Runs the loop until the copy thread has reported.
  static void WaitForCopy() {
    // GetMessage sleeps until a message arrives, so the loop does not spin while the thread works.
    // app.copy becomes null when the copy's result is handled here, and a quit message also ends
    // the wait.
    MSG msg;
    while (app.copy && GetMessage(&msg, nullptr, 0, 0) > 0) HandleLoopMessage(msg);
    Pump();
  }

  vk8test::TempDir dir_;
  std::string folder_;
  fs::path game_;
  FakeClock clock_;
  std::vector<test::MessageBoxCall> boxes_;
  std::vector<OpenFileRequest> requests_;
  std::optional<std::string> answer_;
  int box_answer_ = IDOK;
};

TEST_F(Setup, GameFilesReadyFollowsTheExecutableTheMarkersAndThePreparationScript) {
  struct Case {
    bool xex, copying, ready, script, expected;
  };
  // The executable is needed in every case, and the copying marker overrules the ready one. With
  // neither marker the script decides: if it is there, the files still count as unprepared; if
  // not, they are taken as they are.
  const Case cases[] = {
      {false, false, true, false, false},  // no default.xex
      {true, true, false, false, false},   // an interrupted copy
      {true, true, true, false, false},    // both markers: not ready
      {true, false, true, true, true},     // complete, even with the script
      {true, false, false, false, true},   // prepared by other means
      {true, false, false, true, false},   // no marker while the script is shipped
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xex << c.copying << c.ready << c.script);
    // Both folders are removed each time so that no marker or script from the row before remains.
    fs::remove_all(game_);
    fs::remove_all(folder_ + "tools");
    fs::create_directories(game_);
    if (c.xex) dir_.Write("launch/game/default.xex", "X");
    if (c.copying) dir_.Write("launch/game/.vk8-copying", "ok\n");
    if (c.ready) dir_.Write("launch/game/.vk8-ready", "ok\n");
    if (c.script) dir_.Write("launch/tools/prepare-game.ps1", "");
    EXPECT_EQ(GameFilesReady(), c.expected);
    RefreshSetup();
    EXPECT_EQ(app.setup_state, c.expected ? 0 : 1);
    // One button has two jobs, and its label must follow the state.
    EXPECT_EQ(GetWindowText(Ctl(kPlay)), c.expected ? "Play" : "Choose disc image...");
  }
  // A folder named default.xex is not the executable.
  fs::remove_all(game_);
  fs::create_directories(game_ / "default.xex");
  EXPECT_FALSE(GameFilesReady());
}

TEST_F(Setup, TheStatusLineSaysWhatIsMissing) {
  Start();
  EXPECT_EQ(app.setup_state, 1);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)),
            "The game files are not here yet. Choose your Velkaro disc image (.iso) and they are copied out of it: "
            "once, about 6 GB, a few minutes.");
  ShutDown();
  test::Reset();
  test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  fs::remove(folder_ + "vk8_zareda");
  ASSERT_EQ(StartUp(folder_, ""), -1);
  // The game files are missing here as well, but the missing program is what gets reported.
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The game (vk8_zareda) was not found next to the launcher.");
}

TEST_F(Setup, TheDialogOpensInPutIsoHereWithItsFirstImage) {
  Start();
  // b.iso is written first and c.txt has another extension. The suggestion must still be a.ISO, so
  // names are taken in order and the extension is matched in any case.
  dir_.Write("launch/PUT-ISO-HERE/b.iso", "");
  dir_.Write("launch/PUT-ISO-HERE/a.ISO", "");
  dir_.Write("launch/PUT-ISO-HERE/c.txt", "");
  EXPECT_EQ(PickDiscImage(), "");  // cancelled
  ASSERT_EQ(requests_.size(), 1u);
  const OpenFileRequest& r = requests_[0];
  EXPECT_EQ(r.owner, app.main);
  EXPECT_EQ(r.title, "Choose your Velkaro disc image");
  EXPECT_EQ(r.initial_folder, folder_ + "PUT-ISO-HERE");
  EXPECT_EQ(r.file_name, "a.ISO");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0], (std::pair<std::string, std::string>{"Disc images (*.iso)", "*.iso"}));
  EXPECT_EQ(r.filters[1], (std::pair<std::string, std::string>{"All files (*.*)", "*.*"}));
  fs::remove_all(folder_ + "PUT-ISO-HERE");
  PickDiscImage();
  // Without that folder both fields stay empty and no path that does not exist is passed to the
  // dialog.
  EXPECT_EQ(requests_[1].initial_folder, "");
  EXPECT_EQ(requests_[1].file_name, "");
}

TEST_F(Setup, ChoosingCopiesTheGameFilesWithProgressAndReportsReady) {
  const std::vector<vk8test::DiscFile> files{{"default.xex", "XEX2"}, {"data/a.pak", std::string(3000, 'a')}};
  fs::path image = dir_.path() / "game.iso";
  ASSERT_TRUE(vk8test::WriteDiscImage(image.string(), files));
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>("XEX2"), 4, d);
  // Only a pointer to the digest is stored, and TearDown shuts the launcher down after this
  // function's locals are gone, so the text must be static.
  static std::string digest;
  digest.clear();
  for (unsigned char c : d) digest += fmt::format("{:02X}", c);
  expected_executable_digest = digest.c_str();
  Start();
  answer_ = image.string();
  HandleCommand(app.main, MAKEWPARAM(kPlay, BN_CLICKED));  // "Choose disc image..."
  // The command returns while the thread is still at work. The result is handled only by the loop,
  // which has not run since, so state 2 is certain here however fast the copy is.
  EXPECT_EQ(app.setup_state, 2);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "Reading the disc image...");
  EXPECT_FALSE(IsWindowVisible(Ctl(kPlay)));
  EXPECT_TRUE(IsWindowVisible(Ctl(kStop)));
  EXPECT_FALSE(IsWindowEnabled(Ctl(kCopyAgain)));
  // The Play button was just hidden, so the focus has to move to a button that can be used.
  EXPECT_EQ(GetFocus(), Ctl(kStop));
  // Choosing again while copying does nothing.
  ChooseDiscImage(true);
  EXPECT_EQ(requests_.size(), 1u);
  WaitForCopy();
  EXPECT_EQ(app.copy, nullptr);
  EXPECT_EQ(app.setup_state, 0);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The game files are ready. Press Play.");
  EXPECT_EQ(GetWindowText(Ctl(kPlay)), "Play");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(vk8test::ReadFile(game_ / "data/a.pak"), files[1].data);
  EXPECT_EQ(vk8test::ReadFile(game_ / ".vk8-ready"), "ok\n");
  // Timer 1 stopped with the copy.
  clock_.Advance(1000);
  Pump();
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The game files are ready. Press Play.");
}

TEST_F(Setup, AWrongImageIsReportedWithItsWarningBox) {
  fs::path image = dir_.path() / "other.iso";
  ASSERT_TRUE(vk8test::WriteDiscImage(image.string(), {{"default.xex", "another game"}}));
  expected_executable_digest = "0000000000000000000000000000000000000000000000000000000000000000";
  Start();
  answer_ = image.string();
  ChooseDiscImage(false);
  WaitForCopy();
  EXPECT_EQ(app.setup_state, 1);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The game files were not copied. Choose the disc image to try again.");
  ASSERT_EQ(boxes_.size(), 1u);
  // rfind with position 0 tests whether the text starts with this sentence.
  EXPECT_EQ(boxes_[0].text.rfind("This is a different game, or a different version of Velkaro", 0), 0u);
  // The refused executable must not stay: with default.xex there, no markers and no script, the
  // folder would count as ready.
  EXPECT_FALSE(fs::exists(game_ / "default.xex"));
}

TEST_F(Setup, CancellingOrAFailedThreadStartLeavesNoCopyBehind) {
  Start();
  answer_ = std::nullopt;
  ChooseDiscImage(false);
  EXPECT_EQ(app.setup_state, 1);
  EXPECT_EQ(app.copy, nullptr);
  fs::path image = dir_.path() / "game.iso";
  ASSERT_TRUE(vk8test::WriteDiscImage(image.string(), {{"default.xex", "X"}}));
  answer_ = image.string();
  // The flag fails one start only, so the next choice below works without clearing it.
  fail_next_copy_thread = true;
  ChooseDiscImage(false);
  EXPECT_EQ(app.copy, nullptr);
  EXPECT_EQ(app.setup_state, 1);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The copy could not be started.");
  // A later choice starts normally.
  ChooseDiscImage(false);
  EXPECT_EQ(app.setup_state, 2);
  WaitForCopy();
  EXPECT_EQ(app.setup_state, 0);
}

TEST_F(Setup, StopAndCopyAgainAskFirst) {
  Start();
  StopCopy();  // nothing runs: nothing happens
  EXPECT_NE(GetWindowText(Ctl(kStatus)), "Stopping...");
  // The box is answered with OK and the dialog is then cancelled, so the whole path runs but no
  // copy starts.
  HandleCommand(app.main, MAKEWPARAM(kCopyAgain, BN_CLICKED));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type, MB_OKCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(boxes_[0].text.rfind("This copies all the game files from your disc image again", 0), 0u);
  EXPECT_EQ(requests_.size(), 1u);  // OK: the dialog was shown
}

}  // namespace

namespace {

// The game folder tool's disc image: what it writes extracts into the same
// files, byte for byte.
TEST(GameFolderDiscImage, ExtractsIntoTheGeneratedFolder) {
  vk8test::TempDir dir;
  fs::path folder = dir.path() / "folder", image = dir.path() / "game.iso", out = dir.path() / "copy";
  // The paths are quoted for the shell, and only standard output is discarded, so the tool's error
  // messages still show.
  std::string command = fmt::format("'{}' '{}' --disc-image '{}' > /dev/null", VK8_MAKE_GAME_FOLDER, folder.string(), image.string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  disc::Progress progress;
  std::string text;
  ASSERT_EQ(disc::Extract(disc::Options{image, out, nullptr, 0}, progress, text), 0) << text;
  size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    // Compares from the source folder to the copy, so the ready marker that Extract adds does not
    // count as a difference.
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), folder);
    EXPECT_EQ(vk8test::ReadFile(out / rel), vk8test::ReadFile(e.path())) << rel;
    ++files;
  }
  // Without this an empty source folder would pass, since the loop would compare nothing.
  EXPECT_GT(files, 1u);
  EXPECT_TRUE(fs::exists(out / "default.xex"));
  EXPECT_TRUE(fs::exists(out / ".vk8-ready"));
}

}  // namespace

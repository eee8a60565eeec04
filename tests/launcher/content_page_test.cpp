// The DLC page: the list from the content folder and dlc-installed.txt, the
// install run's argument vector and its limits, the result file's outcome.
// The game program is a fake that records its arguments and writes the
// result file it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "launcher_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// Records its arguments, then copies "result-to-write" beside it (when
// there) to the --vk8_install_result file.
const std::string kContentPageFakeGame =
    vk8test::kFakeGameStart +
    "for a in \"$@\"; do case \"$a\" in --vk8_install_result=*) out=${a#--vk8_install_result=} ;; esac; done\n"
    "if [ -f \"$here/result-to-write\" ]; then cp \"$here/result-to-write\" \"$out\"; fi\n"
    "exit 0\n";

// Two folders are in use: `dir_` holds the launcher with the fake game beside it, and `user_`
// stands in for the user's data folder. Tests put packages and result files in place, press a
// button, and read the arguments, the message boxes and the status line.
class ContentPage : public ::testing::Test {
 protected:
  void SetUp() override {
    vk8test::HeadlessLauncher(clock_, boxes_, answer_);
    folder_ = (dir_.path() / "launch").string() + "/";
    vk8test::FakeGameBesideLauncher(dir_, folder_, kContentPageFakeGame);
    // A program name that does not exist, so that opening a folder starts nothing on the machine
    // and the launcher falls back to showing the path.
    folder_opener = "vk8-no-such-opener";
  }
  void TearDown() override { vk8test::EndLauncher(); }
  void Start() { vk8test::StartLauncher(folder_); }
  fs::path User() const { return user_.path() / "vk8_zareda"; }
  fs::path Packages() const { return User() / "content/00000001/00000002/packages"; }
  // Reads the rows from the list control itself and not from launcher data, so the tests see what
  // a user would see.
  std::vector<std::string> Listed() const {
    std::vector<std::string> items;
    HWND list = Ctl(kContentList);
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) items.push_back(ListBox_GetText(list, i));
    return items;
  }
  std::vector<std::string> Args() { return vk8test::FileLines(folder_ + "args.txt"); }
  // Calls the command handler directly and not through the message queue, so the next line of a
  // test can look at the outcome.
  void Click(int id) { HandleCommand(app.main, MAKEWPARAM(id, BN_CLICKED)); }

  vk8test::TempDir dir_;
  vk8test::TempDir user_;
  // Declared after `user_`, whose path it needs. Members are destroyed in reverse order, so the
  // variable is restored before the folder goes.
  vk8test::ScopedEnv xdg_{"XDG_DATA_HOME", user_.path().string()};
  std::string folder_;
  FakeClock clock_;
  std::vector<test::MessageBoxCall> boxes_;
  // The answer handed to the headless launcher for its message boxes.
  int answer_ = IDOK;
};

TEST_F(ContentPage, TheListShowsEachPackageFolderByItsDisplayName) {
  Start();
  ShowPage(3);
  // With nothing to list there is one row of explanation, and the disabled list keeps it from
  // being chosen as if it were a package.
  EXPECT_EQ(Listed(), std::vector<std::string>{"No downloadable content has been added."});
  EXPECT_FALSE(IsWindowEnabled(Ctl(kContentList)));

  fs::create_directories(Packages() / "PACKAGE_A");
  fs::create_directories(Packages() / "PACKAGE_B");
  user_.Write("vk8_zareda/content/00000001/00000002/packages/stray.txt", "not a package");
  // The same folder twice: the later line wins; a line of one field and
  // one with an empty name mean nothing.
  user_.Write("vk8_zareda/dlc-installed.txt",
              "PACKAGE_A\tFirst name\r\nPACKAGE_A\tTrack Pack\nlonely\n\tNo name\n");
  // Showing the page again is what refills the list; the folders were made while it was already
  // open.
  ShowPage(3);
  auto listed = Listed();
  // The order in which a folder's entries are read is not fixed, so the rows are sorted before
  // they are compared.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"PACKAGE_B", "Track Pack"})) << "a folder without a line: its name";
  EXPECT_TRUE(IsWindowEnabled(Ctl(kContentList)));
}

TEST_F(ContentPage, ResultFilesGiveTheirSummaries) {
  // The parser and the summary work on text alone, so no launcher is started. `summary` is the
  // line for the status text and `message` is the full box.
  struct Case {
    std::string what;
    std::string file;
    std::string summary;
    std::string message;
    bool warning;
  };
  // Shared by the two cases that count as unfinished: a missing "done" line, and a missing header
  // even though a "done" line is there.
  const std::string stopped =
      "\n\nNot added:\n    The game program stopped before it was done. The log of this attempt is dlc-install.log in "
      "the logs folder (Troubleshooting tab, \"Open logs folder\").";
  // A refused package or an unfinished run makes the outcome a warning. The closing sentence about
  // the next start appears when at least one package was added. Carriage returns are dropped, and
  // lines with too few fields or an unknown first word are passed over.
  const Case cases[] = {
      {"two installed and one refused",
       "VK8-DLC-INSTALL 1\ninstalled\tTrack Pack\tA\ninstalled\tCar Pack\tB\nrefused\ta saved game, not "
       "downloadable content\tsave\ndone\t2\t1\t0\n",
       "2 added, 1 not added.",
       "2 added, 1 not added.\n\nAdded:\n    Track Pack\n    Car Pack\n\nNot added:\n    save: a saved game, not "
       "downloadable content\n\nThe game looks for added content each time it starts.",
       true},
      {"header and done only", "VK8-DLC-INSTALL 1\ndone\t0\t0\t0\n", "0 content packages added.",
       "0 content packages added.", false},
      {"one installed, lines with carriage returns", "VK8-DLC-INSTALL 1\r\ninstalled\tTrack Pack\tA\r\ndone\t1\t0\t0\r\n",
       "1 content package added.",
       "1 content package added.\n\nAdded:\n    Track Pack\n\nThe game looks for added content each time it starts.",
       false},
      {"no done line", "VK8-DLC-INSTALL 1\ninstalled\tTrack Pack\tA\n",
       "Adding content did not finish (1 added before it stopped).",
       "Adding content did not finish (1 added before it stopped).\n\nAdded:\n    Track Pack" + stopped +
           "\n\nThe game looks for added content each time it starts.",
       true},
      {"no header", "done\t0\t0\t0\n", "Adding content did not finish (0 added before it stopped).",
       "Adding content did not finish (0 added before it stopped)." + stopped, true},
      {"short and unknown lines", "VK8-DLC-INSTALL 1\ninstalled\tonly two\nskipped\ta\tb\ndone\t0\t0\t0\n",
       "0 content packages added.", "0 content packages added.", false},
  };
  for (const Case& c : cases) {
    const DlcOutcome outcome = DlcOutcomeOf(ReadDlcResult(c.file));
    EXPECT_EQ(outcome.summary, c.summary) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(outcome.warning, c.warning) << c.what;
  }
}

TEST_F(ContentPage, AddingRunsTheInstallModeAndShowsItsOutcome) {
  Start();
  dir_.Write("launch/result-to-write",
             "VK8-DLC-INSTALL 1\ninstalled\tTrack Pack\tPACKAGE_A\nrefused\tnot an Xbox 360 content package\t"
             "notes.txt\ndone\t1\t1\t0\n");
  // The fake game installs nothing. The package folder and its name are put in place here, so that
  // the list has something to show when it is refilled after the run.
  fs::create_directories(Packages() / "PACKAGE_A");
  user_.Write("vk8_zareda/dlc-installed.txt", "PACKAGE_A\tTrack Pack\n");
  test::SetOpenFilesHook([&](const OpenFileRequest& request) {
    EXPECT_TRUE(request.multiple);
    EXPECT_EQ(request.title, "Choose your Velkaro content files");
    // The path with quotes cannot go on the command line and is left out. The other two are joined
    // with "|" into one argument, as the expected arguments show.
    return std::vector<std::string>{"/media/drive/PACKAGE_A", "/media/drive/with \"quote\"", "/media/notes.txt"};
  });
  Click(kAddContentFiles);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--game_data_root", folder_ + "game", "--gpu_plugin=xenos",
                                               "--fullscreen=false", "--log_file", folder_ + "logs/dlc-install.log",
                                               "--vk8_install_result=" + folder_ + "logs/dlc-install-result.txt",
                                               "--vk8_install_content=/media/drive/PACKAGE_A|/media/notes.txt"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "1 added, 1 not added.\n\nAdded:\n    Track Pack\n\nNot added:\n    notes.txt: not an Xbox 360 content "
            "package\n\nThe game looks for added content each time it starts.");
  EXPECT_EQ(boxes_[0].caption, "Velkaro");
  // The mask keeps the icon bits of the box type and leaves out its buttons.
  EXPECT_EQ(boxes_[0].type & 0xF0u, MB_ICONWARNING);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "1 added, 1 not added.");
  EXPECT_EQ(Listed(), std::vector<std::string>{"Track Pack"}) << "the list is refilled";
  for (int id : {kAddContentFiles, kAddContentFolder, kPlay}) EXPECT_TRUE(IsWindowEnabled(Ctl(id))) << id;
  EXPECT_EQ(GetWindowText(Ctl(kContentNote)),
            "To remove content, delete its folder (\"Open content folder\"), and take its file out of the DLC folder "
            "if it is there.");

  // A folder: its trailing separator goes; the root stays the root.
  boxes_.clear();
  test::SetOpenFileHook([&](const OpenFileRequest& request) {
    EXPECT_TRUE(request.folders_only);
    EXPECT_EQ(request.title, "Choose the folder that holds your Velkaro content files");
    return std::optional<std::string>("/media/drive/content//");
  });
  Click(kAddContentFolder);
  // Both trailing slashes are gone. The root has to be an exception: without its slash the path
  // would be empty.
  EXPECT_EQ(Args().back(), "--vk8_install_content=/media/drive/content");
  AddDlc({"/"});
  EXPECT_EQ(Args().back(), "--vk8_install_content=/");

  // A program that does not report back.
  boxes_.clear();
  // The fake now exits normally without writing a result. The file of the run before must be
  // deleted ahead of the start, or its "1 added" would be shown as the outcome of this run.
  fs::remove(folder_ + "result-to-write");
  AddDlc({"/media/x"});
  EXPECT_FALSE(fs::exists(folder_ + "logs/dlc-install-result.txt")) << "the old result file was deleted";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "The content could not be added: the game program did not report back.\n\nCheck that the game itself "
            "starts with Play. The log of this attempt is dlc-install.log in the logs folder (Troubleshooting tab, "
            "\"Open logs folder\").");
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "The content could not be added.");
}

TEST_F(ContentPage, WhatStopsAnInstallRunBeforeItStarts) {
  Start();
  const std::string too_many =
      "That is too many files to pass on at once. Use \"Add a folder...\" and choose the folder they are in.";
  struct Case {
    std::string what;
    std::vector<std::string> paths;
    std::function<void()> before;
    std::string box;  // empty: the run starts
  };
  // The command line's fixed part around the content text.
  std::string fixed;
  // The call fills `fixed` with the whole command line for a path of one character. Taking that
  // character off leaves the fixed part: if `fixed` were 401 long, `room` would be 29,600, and the
  // line would come to exactly 30,000.
  DlcInstallCommand({"x"}, &fixed);
  const size_t room = 30000 - (fixed.size() - 1);
  // The copying case has to stay last: the marker file it writes is not removed and would stop the
  // cases after it as well.
  const Case cases[] = {
      {"nothing chosen", {}, [] {}, ""},
      {"only paths with quotes", {"a\"b", "\""}, [] {}, too_many},
      {"a command line of 30,000 characters", {std::string(room, 'p')}, [] {}, ""},
      {"one character more", {std::string(room + 1, 'p')}, [] {}, too_many},
      {"game files still being copied", {"/x"}, [&] { dir_.Write("launch/game/.vk8-copying", ""); },
       "Set the game up first: the game files have to be copied from your disc image before content can be added."},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    // The arguments of an earlier case are removed, so the file's presence afterwards proves that
    // this case started the game.
    fs::remove(folder_ + "args.txt");
    c.before();
    AddDlc(c.paths);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes_.size() <= 1u) << c.what;  // the "did not report back" box of a run
      // A run is expected when there are paths. With nothing chosen there is no box and no run
      // either.
      EXPECT_EQ(fs::exists(folder_ + "args.txt"), !c.paths.empty()) << c.what;
    } else {
      ASSERT_EQ(boxes_.size(), 1u) << c.what;
      EXPECT_EQ(boxes_[0].text, c.box) << c.what;
      EXPECT_FALSE(fs::exists(folder_ + "args.txt")) << c.what << ": nothing started";
    }
  }
}

// The first click finds no folder and says so. Once the folder exists, the opener is tried, cannot
// be started, and the status line gives the path instead.
TEST_F(ContentPage, OpenContentFolder) {
  Start();
  Click(kOpenContentFolder);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "No downloadable content has been added yet.");
  fs::create_directories(Packages());
  Click(kOpenContentFolder);
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), Packages().string()) << "no opener here: the path in the status line";
}

}  // namespace

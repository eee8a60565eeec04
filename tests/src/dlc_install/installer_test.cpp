// One package installed into the content store: what each outcome leaves
// on disk, the result line and the counters; and the installer's shared
// pieces (folder search, line files, text filters).
#include "vk8/dlc_install/installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dlc_test.h"
#include "vk8/dlc_install/installer_files.h"

namespace {

namespace fs = std::filesystem;
using vk8::InstallFault;
using vk8test::kSamplePackageName;

// Installs packages one at a time with InstallOne and compares the returned line, the counters,
// the log and the bytes on disk; later tests call the folder search, line files and text filters
// directly. An Installer holds the state of one run: its counters, the names it has already met
// and an optional hook that makes a chosen step fail. Tests therefore take a Fresh one whenever
// the same name must be installed again. The content manager and the user folder are shared by all
// installers of a test, so a second run sees what the first left. Utf16Be builds the expected
// bytes of a description file.
std::string Utf16Be(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    // High byte first, so u'V' (0x0056) becomes 00 56. No byte-order mark or terminator is added,
    // and the comparisons therefore demand a description file that holds the title's units and
    // nothing else.
    bytes += char(c >> 8);
    bytes += char(c);
  }
  return bytes;
}

// installer_ serves as one run across several Install calls, which is what lets tests add up
// counts and meet a name twice.
class InstallerTest : public ::testing::Test {
 protected:
  // An installer on this test's store and user data folder.
  vk8::Installer Fresh() const {
    vk8::Installer installer;
    // A borrowed pointer: manager_ keeps ownership, so an installer made here must not outlive the
    // fixture.
    installer.content_manager = manager_.get();
    installer.user_data_folder = folders_.user();
    return installer;
  }
  // found_by_search tells whether a folder search turned the file up or the user named it, which
  // decides whether an unsuitable file gets a line.
  std::string Install(const fs::path& path, bool found_by_search = false) {
    return vk8::InstallOne(installer_, path, found_by_search);
  }
  // Gives installed, refused and failed in that order, so "1 3 0" means one installed and three
  // refused.
  std::string Counts() const {
    return std::to_string(installer_.installed) + " " + std::to_string(installer_.refused) + " " +
           std::to_string(installer_.failed);
  }
  // Every path under the user data folder, relative to it, with each
  // file's bytes: the whole state a failed step must leave as it was.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    // The iterator throws if the user folder does not exist, so callers have to create it first.
    // Folders get an entry of their own, which makes a leftover empty folder show up as a
    // difference.
    for (const auto& entry : fs::recursive_directory_iterator(folders_.user())) {
      tree[entry.path().lexically_relative(folders_.user()).string()] =
          entry.is_regular_file() ? vk8test::ReadFile(entry.path()) : "(folder)";
    }
    return tree;
  }

  vk8test::InstallerFolders folders_;
  std::unique_ptr<rex::system::xam::ContentManager> manager_ = console::MakeContentManager();
  // Fresh() reads folders_ and manager_, so this member must stay declared after both of them.
  vk8::Installer installer_ = Fresh();
  vk8test::LogCapture log_;
};

TEST_F(InstallerTest, APackageIsUnpackedIntoTheStoreWithItsDescription) {
  const auto path = folders_.Package(std::string("in/") + kSamplePackageName, vk8test::SamplePackageSpec());
  // A result line has three fields separated by tabs: the state, the title or the reason, and the
  // file name.
  EXPECT_EQ(Install(path), std::string("installed\tVelkaro Track Pack\t") + kSamplePackageName);
  EXPECT_EQ(Counts(), "1 0 0");
  const fs::path installed = folders_.Installed(kSamplePackageName);
  EXPECT_EQ(vk8test::ReadFile(installed / "tracks" / "track_list.txt"), "harbour\nquarry\n");
  EXPECT_EQ(vk8test::ReadFile(installed / "readme.txt"), "Velkaro track pack: two tracks.\n");
  EXPECT_EQ(vk8test::ReadFile(folders_.Description(kSamplePackageName)), Utf16Be(u"Velkaro Track Pack"));
  EXPECT_TRUE(log_.Contains(std::string("core|info|[dlc] installed ") + kSamplePackageName +
                            " (Velkaro Track Pack), 3 file(s)"));
  // The staging folder holds nothing of it (the caller removes the folder).
  EXPECT_TRUE(fs::is_empty(folders_.Staging()));
  // The store lists it with its title.
  const auto records = manager_->ListContent(1, 0, 2, vk8::kContentTitleId);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::string(records[0].file_name), kSamplePackageName);
  EXPECT_EQ(records[0].display_name[0], u'V');
}

TEST_F(InstallerTest, ALargeFileComesOutWholeAcrossTheHashTables) {
  vk8test::PackageSpec spec;
  std::string data;
  // Makes 200 full blocks of 4096 bytes and a tail of 7. The i * 7 part repeats every 256 bytes
  // and would make all blocks alike; adding the block number shifts each one, and 201 blocks are
  // too few for the shift to wrap at 256. A swapped, repeated or missing block therefore changes
  // the result.
  for (uint32_t i = 0; i < 200 * 4096 + 7; ++i) data += char(i * 7 + i / 4096);
  spec.separation_flags = 2;
  // One level 0 hash table of an STFS package covers 170 blocks, so 201 data blocks reach into a
  // second group. Only group 1 answers true here, so the two groups differ in which table copy is
  // in use, and the reader has to choose for each group.
  spec.level0_second = [](uint32_t group) { return group == 1; };
  spec.scramble_inactive = true;
  spec.items = {{"big.bin", false, vk8test::kNoParent, data}};
  EXPECT_EQ(Install(folders_.Package("in/big", spec)), "installed\tTest Pack\tbig");
  EXPECT_EQ(vk8test::ReadFile(folders_.Installed("big") / "big.bin"), data);
}

TEST_F(InstallerTest, QuietRefusalsGiveALineOnlyForAFileNamedDirectly) {
  vk8test::PackageSpec save = vk8test::SamplePackageSpec();
  save.content_type = 1;
  const auto saved = folders_.Package("in/save", save);
  const auto other = folders_.File("in/notes.txt", "not a package");
  // A file met by a search is passed over with an empty line and no count, because a searched
  // folder may hold many unrelated files.
  EXPECT_EQ(Install(saved, true), "");
  EXPECT_EQ(Install(other, true), "");
  EXPECT_EQ(Counts(), "0 0 0");
  // The same files through the same installer now get their own reasons and not the one for a
  // repeated name, so the quiet pass did not use up their names.
  EXPECT_EQ(Install(saved), "refused\ta saved game, not downloadable content\tsave");
  EXPECT_EQ(Install(other), "refused\tnot an Xbox 360 content package\tnotes.txt");
  EXPECT_EQ(Counts(), "0 2 0");
  EXPECT_TRUE(log_.Contains("core|info|[dlc] refused save: a saved game, not downloadable content"));
  EXPECT_FALSE(fs::exists(folders_.Installed("save")));
}

TEST_F(InstallerTest, FileNamesAPackageCannotHave) {
  const std::string reason =
      "its file name is not one a content package can have (keep the name it had on the console)";
  struct Case {
    std::string name;
    bool accepted;
  };
  // 42 characters is the longest name accepted and 43 the first refused. The others end in a dot,
  // match a reserved Windows device name (in either case, with or without an extension) or contain
  // a control character.
  const Case cases[] = {{std::string(42, 'N'), true}, {std::string(43, 'N'), false}, {"pack.", false},
                        {"com1", false},              {"COM1.pkg", false},         {"tab\tname", false}};
  for (const Case& c : cases) {
    const std::string line = Install(folders_.Package("in/" + c.name, vk8test::SamplePackageSpec()));
    // The refused name is flattened in the expected line: "tab\tname" must appear as "tab name",
    // or its tab would add a fourth field.
    EXPECT_EQ(line, c.accepted ? "installed\tVelkaro Track Pack\t" + c.name
                               : "refused\t" + reason + "\t" + vk8::FlattenText(c.name))
        << c.name;
  }
  EXPECT_TRUE(fs::is_directory(folders_.Installed(std::string(42, 'N'))));
}

TEST_F(InstallerTest, ANameIsAddedOncePerRunEvenWhenItsPackageIsRefused) {
  const std::string twice = "a file with the same name was already added from another folder";
  EXPECT_EQ(Install(folders_.Package("a/Pack", vk8test::SamplePackageSpec())), "installed\tVelkaro Track Pack\tPack");
  // "pACK" counts as the same name as "Pack", so the comparison ignores case.
  EXPECT_EQ(Install(folders_.Package("b/pACK", vk8test::SamplePackageSpec())), "refused\t" + twice + "\tpACK");

  vk8test::PackageSpec damaged = vk8test::SamplePackageSpec();
  damaged.items[1].parent = 2;
  EXPECT_EQ(Install(folders_.Package("a/Bad", damaged)),
            "refused\tdamaged: a file is listed in a folder that does not exist\tBad");
  // This package is intact, but the damaged "Bad" has already taken the name, so it is refused
  // without being installed. That makes three refusals beside the one install.
  EXPECT_EQ(Install(folders_.Package("b/bad", vk8test::SamplePackageSpec())), "refused\t" + twice + "\tbad");
  EXPECT_EQ(Counts(), "1 3 0");
}

TEST_F(InstallerTest, AReinstallReplacesTheEarlierCopyAndLeavesNoPreviousCopy) {
  const auto path = folders_.Package("in/P", vk8test::SpecWithReadme("first"));
  ASSERT_EQ(Install(path), "installed\tVelkaro Track Pack\tP");
  // Put into the installed copy by hand. If a reinstall only wrote over existing files, this one
  // would remain.
  folders_.File("user/content/00000001/00000002/packages/P/stray.txt", "from the first copy");
  vk8test::PackageSpec second = vk8test::SpecWithReadme("second");
  second.title = u"Track Pack II";
  // Overwrites the package file in place, so the path from the first install now leads to the
  // second version.
  folders_.Package("in/P", second);
  // installer_ has already added P and would refuse it as a repeated name; a new installer stands
  // for a later run.
  vk8::Installer next = Fresh();
  EXPECT_EQ(vk8::InstallOne(next, path, false), "installed\tTrack Pack II\tP");
  EXPECT_EQ(vk8test::ReadFile(folders_.Installed("P") / "readme.txt"), "second");
  EXPECT_FALSE(fs::exists(folders_.Installed("P") / "stray.txt")) << "the earlier copy is replaced whole";
  EXPECT_EQ(vk8test::ReadFile(folders_.Description("P")), Utf16Be(u"Track Pack II"));
  EXPECT_FALSE(fs::exists(folders_.Staging() / "P.previous"));
  EXPECT_FALSE(fs::exists(folders_.Staging() / "P"));
}

TEST_F(InstallerTest, AnEmptyTitleIsTheFileNameAndAnEmptyPackageIsAnEmptyFolder) {
  vk8test::PackageSpec spec;
  spec.title.clear();
  // The file name stands in for the missing title in the result line and the description, while
  // the log line further down shows the title as it was read, in empty brackets.
  EXPECT_EQ(Install(folders_.Package("in/Blank", spec)), "installed\tBlank\tBlank");
  EXPECT_EQ(vk8test::ReadFile(folders_.Description("Blank")), Utf16Be(u"Blank"));
  EXPECT_TRUE(fs::is_directory(folders_.Installed("Blank")));
  EXPECT_TRUE(fs::is_empty(folders_.Installed("Blank")));
  EXPECT_TRUE(log_.Contains("core|info|[dlc] installed Blank (), 0 file(s)"));
}

// A failure at each step after the unpack, and an exception there, leave
// the user data folder as it was before the package: the earlier copy, its
// description bytes, and nothing staged.
TEST_F(InstallerTest, AFailedStepLeavesTheStoreAsItWas) {
  // step is where the hook strikes, exception chooses a throw over a reported failure, and line is
  // the result expected from it.
  struct Case {
    std::string what;
    InstallFault step;
    bool exception;
    std::string line;
  };
  const Case cases[] = {
      {"the unpack's writes", InstallFault::kUnpackWrite, false,
       "failed\tcould not be unpacked: writing tracks/track_list.txt failed (is the disk full?)\tP"},
      {"moving the earlier copy aside", InstallFault::kMoveAside, false,
       "failed\tthe copy added earlier could not be replaced (is the game running?)\tP"},
      {"moving the new copy in", InstallFault::kMoveIn, false, "failed\tcould not be moved into the content folder\tP"},
      {"the description", InstallFault::kDescription, false,
       "failed\tits description file could not be written (is the disk full?)\tP"},
      {"an exception moving the new copy in", InstallFault::kMoveIn, true, "failed\tunexpected error: no space\tP"},
      {"an exception after the description", InstallFault::kDescription, true,
       "failed\tunexpected error: no space\tP"},
  };
  for (bool earlier : {true, false}) {
    for (const Case& c : cases) {
      // That leaves eleven combinations: six over an earlier copy and five with none.
      if (!earlier && c.step == InstallFault::kMoveAside) continue;  // nothing to move aside
      SCOPED_TRACE(c.what + (earlier ? " over an earlier copy" : " with none before"));
      // Clears what the previous combination left, so each one starts from an empty store.
      fs::remove_all(folders_.user());
      const auto path = folders_.Package("in/P", vk8test::SpecWithReadme("first"));
      if (earlier) {
        vk8::Installer first = Fresh();
        ASSERT_EQ(vk8::InstallOne(first, path, false), "installed\tVelkaro Track Pack\tP");
        // The second version has other readme bytes, so a failed install that left any of it in
        // place would show up in the tree comparison.
        folders_.Package("in/P", vk8test::SpecWithReadme("second"));
      } else {
        // Nothing has been installed on this path, and Tree() needs the folder to exist.
        fs::create_directories(folders_.user());
      }
      auto before = Tree();
      // Removes the entry for the staging folder alone. Anything left inside it has a key of its
      // own, such as "dlc-staging/P", and would still make the comparison fail.
      before.erase("dlc-staging");
      vk8::Installer installer = Fresh();
      // The installer asks this hook at its steps. True makes that step report failure, false lets
      // it proceed, and a throw stands for an unexpected error, whose text must come back in the
      // result line.
      installer.fault = [&](InstallFault step) {
        if (step != c.step) return false;
        if (c.exception) throw std::runtime_error("no space");
        return true;
      };
      EXPECT_EQ(vk8::InstallOne(installer, path, false), c.line);
      EXPECT_EQ(installer.failed, 1u);
      EXPECT_EQ(installer.installed, 0u);
      auto after = Tree();
      // The run's own leftovers: the staging folder itself and, without an
      // earlier install, the content folder made for the move.
      after.erase("dlc-staging");
      if (!earlier) {
        for (const char* made : {"content", "content/00000001", "content/00000001/00000002",
                                 "content/00000001/00000002/packages", "content/00000001/00000002/info"}) {
          // Erases by exact key, so these folders may remain but a package or description inside
          // them may not.
          after.erase(made);
        }
      }
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(InstallerTest, TheUnpackStaysInsideItsFolderAndReadsOnlyThePackage) {
  const auto path = folders_.File("in/pkg", std::string(8192, 'z'));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  rex::filesystem::StfsHeader header{};
  // The size given here matches the file's length and is the limit for the extents below. The file
  // stays open until the last unpack is done.
  vk8::PackageReader reader(file, 8192, header);
  const fs::path target = folders_.root() / "target";
  // From "target", the first two paths both lead to "escape" beside it, the second after stepping
  // through "a". The empty path and "." name the target folder itself and no file in it.
  for (const std::string bad : {"../escape", "a/../../escape", "", "."}) {
    const auto result = vk8::UnpackContentPackage(reader, {{bad, false, 1, {{0, 1}}}}, target);
    EXPECT_EQ(result.reason, "it holds a file with a path that is not allowed") << bad;
    EXPECT_TRUE(result.refused);
  }
  EXPECT_FALSE(fs::exists(folders_.root() / "escape"));
  // An extent past the file's end is a read error in the package.
  const auto result = vk8::UnpackContentPackage(reader, {{"d/f", false, 10, {{8190, 10}}}}, target);
  EXPECT_EQ(result.reason, "damaged: d/f could not be read");
  EXPECT_TRUE(result.refused);
  std::fclose(file);
}

TEST_F(InstallerTest, NothingIsWrittenOrRemovedThroughALink) {
  const fs::path outside = folders_.root() / "outside";
  fs::create_directories(outside / "P");
  folders_.File("outside/P/keep.txt", "keep");
  fs::create_directories(folders_.user());
  // Staging now leads to "outside", which already holds a folder P. Clearing or unpacking
  // "dlc-staging/P" through the link would destroy keep.txt.
  fs::create_directory_symlink(outside, folders_.Staging());
  const auto path = folders_.Package("in/P", vk8test::SamplePackageSpec());
  const std::string line = Install(path);
  // Only the state is checked; the reason may vary as long as nothing outside changes.
  EXPECT_TRUE(line.starts_with("failed\t")) << line;
  EXPECT_EQ(vk8test::ReadFile(outside / "P" / "keep.txt"), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(folders_.Installed("P")));

  // A content folder that is a link is not moved into.
  fs::remove(folders_.Staging());
  fs::create_directories(folders_.user() / "content" / "00000001");
  // The link is now a parent of the packages folder, so the installer must notice it above the
  // folder it moves into. One entry in "outside" afterwards means that no folder was made through
  // it.
  fs::create_directory_symlink(outside, folders_.user() / "content" / "00000001" / "00000002");
  vk8::Installer next = Fresh();
  EXPECT_EQ(vk8::InstallOne(next, path, false), "failed\tcould not be moved into the content folder\tP");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// The folder search, over trees made here.
class FolderSearchTest : public ::testing::Test {
 protected:
  // Makes missing parent folders and an empty file, which is enough because the search looks at
  // entries and not at contents.
  fs::path Touch(const fs::path& relative) {
    const fs::path path = dir_.path() / relative;
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fclose(file);
    return path;
  }
  vk8test::TempDir dir_;
};

TEST_F(FolderSearchTest, FiftyThousandEntriesAreSearchedAndOneMoreStopsIt) {
  // 49,994 files in 4 folders, the 4 folders and a link to a folder (whose
  // file is never found): 49,999 entries, the link counted, not entered.
  const fs::path root = dir_.path() / "tree";
  Touch("elsewhere/hidden.pkg");
  for (uint32_t d = 0; d < 4; ++d) fs::create_directories(root / ("d" + std::to_string(d)));
  // i % 4 spreads the files over the four folders, so the count has to run across folders and not
  // start again in each.
  for (uint32_t i = 0; i < 49994; ++i) {
    const fs::path path = root / ("d" + std::to_string(i % 4)) / std::to_string(i);
    std::fclose(std::fopen(path.c_str(), "wb"));
  }
  fs::create_directory_symlink(dir_.path() / "elsewhere", root / "link");
  auto result = vk8::SearchContentFolder(root);
  EXPECT_EQ(result.files.size(), 49994u);
  EXPECT_FALSE(result.stopped);
  Touch("tree/one_more");
  result = vk8::SearchContentFolder(root);
  EXPECT_FALSE(result.stopped) << "50,000 entries";
  EXPECT_EQ(result.files.size(), 49995u);
  // The 50,001st entry, the first one past the limit.
  Touch("tree/d0/past_the_limit");
  result = vk8::SearchContentFolder(root);
  EXPECT_TRUE(result.stopped);
  // Of 50,000 counted entries, 4 are folders and 1 is a link, which leaves 49,995 files; the bound
  // allows for one fewer.
  EXPECT_GE(result.files.size(), 49994u) << "the files found before the stop";
  for (const auto& file : result.files) EXPECT_NE(file.filename(), "hidden.pkg");
}

TEST_F(FolderSearchTest, SixLevelsDownAreSearchedAndTheSeventhIsNot) {
  Touch("r/1/2/3/4/5/6/six.pkg");
  auto result = vk8::SearchContentFolder(dir_.path() / "r");
  ASSERT_EQ(result.files.size(), 1u);
  EXPECT_FALSE(result.too_deep);
  // Folder 7 is one level too deep. Its file is left out, too_deep is set, and six.pkg is still
  // returned.
  Touch("r/1/2/3/4/5/6/7/seven.pkg");
  result = vk8::SearchContentFolder(dir_.path() / "r");
  EXPECT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.files[0].filename(), "six.pkg");
  EXPECT_TRUE(result.too_deep);
}

TEST_F(FolderSearchTest, OrderAndFoldersThatCannotBeOpened) {
  Touch("r/b");
  Touch("r/a");
  Touch("r/B");
  Touch("r/sub/x");
  Touch("r/locked/y");
  // Opening a pipe for reading waits for a writer, so a pipe in the result could stall whoever
  // reads the files found.
  mkfifo((dir_.path() / "r" / "pipe").c_str(), 0600);
  // The callback marks folders to be treated as impossible to open, which needs no change of
  // permissions. "locked" adds one to unopened, and its file y is left out.
  auto result = vk8::SearchContentFolder(dir_.path() / "r", [](const fs::path& folder) {
    return folder.filename() == "locked";
  });
  EXPECT_EQ(result.unopened, 1u);
  ASSERT_EQ(result.files.size(), 4u) << "the pipe is no regular file";
  // The root's files first, in code-unit order (capitals first), then its
  // folders'.
  EXPECT_EQ(result.files[0].filename(), "B");
  EXPECT_EQ(result.files[1].filename(), "a");
  EXPECT_EQ(result.files[2].filename(), "b");
  EXPECT_EQ(result.files[3].filename(), "x");
  // A missing root is counted as one unopened folder and does not throw.
  EXPECT_TRUE(vk8::SearchContentFolder(dir_.path() / "missing").unopened == 1);
}

TEST(LineFiles, WrittenWholeOrNotAtAll) {
  vk8test::TempDir dir;
  vk8test::LogCapture log;
  const fs::path target = dir.path() / "list.txt";
  // No lines still make a file, an empty one. Each line gets its own newline, so the empty string
  // in the next call shows up as a blank line.
  vk8::WriteLines(target, {});
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(vk8test::ReadFile(target), "");
  vk8::WriteLines(target, {"a\tb", "", "c"});
  EXPECT_EQ(vk8test::ReadFile(target), "a\tb\n\nc\n");
  // A target that cannot be replaced (a folder with something in it).
  const fs::path folder = dir.Write("busy/inside", "x").parent_path();
  vk8::WriteLines(folder, {"new"});
  EXPECT_EQ(vk8test::ReadFile(folder / "inside"), "x");
  EXPECT_FALSE(fs::exists(dir.path() / "busy.part"));
  EXPECT_TRUE(log.Contains("core|error|[dlc] could not replace " + folder.string()));
  // Missing parent folders are not created, and this failure is logged as "could not write", apart
  // from the failed replacement above.
  vk8::WriteLines(dir.path() / "no" / "such" / "folder.txt", {"x"});
  EXPECT_TRUE(log.Contains("core|error|[dlc] could not write " + (dir.path() / "no/such/folder.txt").string()));

  std::string text = "old";
  // The earlier "old" must be gone: the text is replaced, not appended to.
  EXPECT_TRUE(vk8::ReadFileText(target, text));
  EXPECT_EQ(text, "a\tb\n\nc\n");
  EXPECT_FALSE(vk8::ReadFileText(folder, text));
  EXPECT_FALSE(vk8::ReadFileText(dir.path() / "missing", text));
  fs::create_symlink(target, dir.path() / "link");
  EXPECT_TRUE(vk8::ReadFileText(dir.path() / "link", text)) << "links are followed";
}

TEST(TextFilters, KeepLineFilesWellFormed) {
  // Each control character becomes one space, so "\r\n" gives two.
  EXPECT_EQ(vk8::FlattenText("a\r\nb\tc"), "a  b c");
  // The bytes 7F, 1F and 80 each become "?", while the space (20) and "~" (7E), the two ends of
  // printable ASCII, stay.
  EXPECT_EQ(vk8::PrintableText(std::string("a\x7F\x1F\x80 ~", 6)), "a??? ~");
  // The length of 15 carries the embedded zero and "hidden" into the string; without it the
  // constructor would stop at the zero and the cut would go untested. The tab becomes a space.
  EXPECT_EQ(vk8::DisplayNameText(std::u16string(u"Pack\tOne\0hidden", 15)), "Pack One");
  // The result is UTF-8: U+00E9 takes two bytes, C3 A9, and U+8ECA takes three, E8 BB 8A.
  EXPECT_EQ(vk8::DisplayNameText(u"Caf\u00E9 \u8ECA"), "Caf\xC3\xA9 \xE8\xBB\x8A");
}

}  // namespace

// The disc image reader and the extraction, on images the tests build (a
// few KB; sparse files where a partition or a directory is large).
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "disc.h"
#include "disc_image_writer.h"
#include "host_test.h"

namespace {

namespace fs = std::filesystem;
using vk8test::DiscDirEntry;
using vk8test::DiscFile;
using vk8test::DiscImageWriter;

// Hashes with OpenSSL directly, not with disc::Sha256, so the digests expected by the extraction
// tests do not depend on the class under test. The letters are upper case because Extract reports
// a digest that way and the tests compare the text exactly.
std::string HexSha(const std::string& data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : d) {
    // High half first: the byte 0xBA gives "B" (0xBA >> 4 is 11) and then "A" (0xBA & 15 is 10).
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Reads a tree from an image file.
struct Tree {
  // The code from disc::ReadTree, or -1 when the image could not be opened. No test expects -1, so
  // a missing file cannot pass for one of the reader's own results.
  int result;
  disc::Image image;
};
// Opens the image, walks it once with a fresh Progress and closes it again. The returned tree
// holds names and sizes to look at, not a file that can still be read from.
Tree Read(const fs::path& path) {
  Tree t;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  t.image.file = f;
  disc::Progress p;
  t.result = f ? disc::ReadTree(t.image, p) : -1;
  if (f) std::fclose(f);
  // The handle is closed by now and the Tree outlives this call, so the pointer is cleared rather
  // than left dangling.
  t.image.file = nullptr;
  return t;
}

// An image with a root directory of the given entries at sector 40.
fs::path RawImage(const vk8test::TempDir& dir, const std::string& root_bytes, uint64_t partition = 0,
                  std::map<uint32_t, std::string> more = {}) {
  DiscImageWriter w(partition);
  // The directory size is the exact byte count, without rounding up to a sector. The damaged-tree
  // cases rely on this: an entry cut short ends where the directory ends.
  w.SetRoot(40, static_cast<uint32_t>(root_bytes.size()));
  w.Put(40, root_bytes);
  // Extra sectors, keyed by sector number, for file data or subdirectories that the root's entries
  // point at.
  for (auto& [s, b] : more) w.Put(s, b);
  fs::path p = dir.path() / "raw.iso";
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns a path.
  EXPECT_TRUE(w.Write(p.string()));
  return p;
}

// A hand-made entry: left and right child offsets in 4-byte units.
std::string RawEntry(uint16_t left, uint16_t right, uint32_t sector, uint32_t size, uint8_t attributes,
                     const std::string& name, size_t pad_to = 0) {
  // The header takes 14 bytes: two 2-byte child offsets, 4-byte sector, 4-byte size, attribute
  // byte and name length byte. The name follows, then zeros up to a multiple of four, since child
  // offsets count in fours. "default.xex" needs 14 + 11 = 25 bytes, padded to 28, so an entry
  // placed after it is at offset 7.
  std::string e;
  auto le16 = [&](uint16_t v) { e += char(v & 0xFF), e += char(v >> 8); };
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) e += char((v >> (8 * i)) & 0xFF);
  };
  le16(left);
  le16(right);
  le32(sector);
  le32(size);
  e += char(attributes);
  // The length is a single byte, so a name given here must not be longer than 255 characters.
  e += char(name.size());
  e += name;
  while (e.size() < pad_to || e.size() % 4) e += '\0';
  return e;
}

TEST(DiscTree, ThePartitionIsFoundAtEachOfTheFourOffsets) {
  for (uint64_t offset : disc::kPartitionOffsets) {
    SCOPED_TRACE(offset);
    vk8test::TempDir dir;
    fs::path p = dir.path() / "game.iso";
    ASSERT_TRUE(vk8test::WriteDiscImage(p.string(), {{"default.xex", "XEX2"}, {"data/a.bin", "abc"}}, offset));
    Tree t = Read(p);
    ASSERT_EQ(t.result, 0);
    // The base shows which offset matched. The file and folder lists alone would be the same in
    // all rounds.
    EXPECT_EQ(t.image.base, offset);
    ASSERT_EQ(t.image.files.size(), 2u);
    EXPECT_EQ(t.image.dirs, std::vector<std::string>{"data"});
    EXPECT_FALSE(t.image.bad_name);
  }
  // Without a volume descriptor anywhere: no game.
  vk8test::TempDir dir;
  fs::path empty = dir.path() / "empty.iso";
  dir.Write("empty.iso", std::string(0x20000, '\0'));
  EXPECT_EQ(Read(empty).result, 3);
}

TEST(DiscTree, ASizeZeroDirectoryIsNeitherReadNorCounted) {
  vk8test::TempDir dir;
  // Two empty subdirectories at the same sector: a size of 0 is not read,
  // so the second is not "a directory read twice".
  std::string root = vk8test::EncodeDiscDirectory(
      {{"a", 99, 0, true}, {"b", 99, 0, true}, {"default.xex", 50, 4, false}});
  // Sector 99 holds nothing the test wrote, and both folders name it. Trying to read either one
  // would show up as a different result, while both must still be listed among the folders.
  Tree t = Read(RawImage(dir, root, 0, {{50, "XEX2"}}));
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.image.dirs.size(), 2u);
  EXPECT_EQ(t.image.files.size(), 1u);
}

TEST(DiscTree, NamesThatCannotBeUsedSetTheBadNameFlag) {
  struct Case {
    std::vector<std::string> names;
    // Whether the flag is expected. Two names in one case test a clash: "A.bin" and "a.BIN" differ
    // only in letter case, so together they are bad although each is fine alone.
    bool bad;
  };
  const Case cases[] = {
      {{"ok.bin"}, false},         {{"A.bin", "a.BIN"}, true}, {{"aux.txt"}, true},  {{"com1"}, true},
      {{"com10"}, false},          {{"lpt1.txt"}, true},       {{"name."}, true},    {{"name "}, true},
      {{".vk8-ready"}, true},      {{".VK8-COPYING"}, true},   {{"x.part"}, true},   {{".part"}, true},  {{"a.parts"}, false},
      {{"a:b"}, true},             {{"tab\tname"}, true},      {{".."}, true},       {{"con"}, true},
      {{"console"}, false},        {{"nul.x.y"}, true},        {{"\x80x"}, true},    {{"q?"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    vk8test::TempDir dir;
    std::vector<DiscDirEntry> entries{{"default.xex", 50, 4, false}};
    // All entries share sector 51, which gets no data here. Reading the tree looks at the entries
    // and not at file contents, so that does no harm.
    for (const std::string& n : c.names) entries.push_back({n, 51, 1, false});
    Tree t = Read(RawImage(dir, vk8test::EncodeDiscDirectory(entries), 0, {{50, "XEX2"}}));
    // A bad name does not stop the walk: the tree is still read in full with result 0 and the flag
    // is set beside it. Extract turns the flag into code 5 later, after the digest check, as the
    // table of result codes shows.
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.image.bad_name, c.bad);
  }
}

TEST(DiscTree, DamagedAndHostileTreesEndWithTheirCodes) {
  struct Case {
    const char* name;
    std::string root;
    std::map<uint32_t, std::string> more;
    int result;
  };
  // A subdirectory "s" at sector 41 whose own entry points back (by
  // sector) at the root: a directory read twice.
  std::string back_to_root = vk8test::EncodeDiscDirectory({{"s", 41, 16, true}});
  // The entry "t" takes 14 + 1 bytes, padded to 16, which is the size that "s" declares for its
  // directory. The size given for sector 40 is the root's real one, so the repeated sector is what
  // ends the walk with 4.
  std::string sub_pointing_back = vk8test::EncodeDiscDirectory({{"t", 40, static_cast<uint32_t>(back_to_root.size()), true}});
  // Offsets follow from the padded sizes. The one-letter entry "a" fills 16 bytes, so "b" sits at
  // unit 4, and its right child 4 is "b" again. In "header does not fit", child 3 is byte 12 of a
  // 16-byte directory, which leaves 4 bytes for a 14-byte header. Child 100 is byte 400, far past
  // the end. Sector 5000 lies beyond the end of the small image, so that is a read error, 8, and
  // not a damaged tree.
  const Case cases[] = {
      // Entry 0's right child is itself: a loop inside the tree.
      // 0 -> right 28 -> right 44 -> left back to 28.
      {"child back to an ancestor",
       RawEntry(0, 7, 50, 4, 0, "default.xex") + RawEntry(0, 11, 50, 1, 0, "ab") + RawEntry(7, 0, 50, 1, 0, "cd"), {}, 4},
      {"right child is itself", RawEntry(0, 4, 50, 4, 0, "a") + RawEntry(0, 4, 50, 1, 0, "b"), {}, 4},
      {"directory read twice", back_to_root, {{41, sub_pointing_back}}, 4},
      {"name past the directory", RawEntry(0xFFFF, 0xFFFF, 50, 4, 0, "default.xex").substr(0, 20), {}, 3},
      {"header does not fit", RawEntry(0, 3, 50, 4, 0, "ab").substr(0, 16), {}, 4},
      {"child outside the directory", RawEntry(0, 100, 50, 4, 0, "ab"), {}, 4},
      {"directory unreadable", vk8test::EncodeDiscDirectory({{"d", 5000, 2048, true}}), {}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vk8test::TempDir dir;
    EXPECT_EQ(Read(RawImage(dir, c.root, 0, c.more)).result, c.result);
  }
}

TEST(DiscTree, PaddingEntriesAreSkippedWithoutChildren) {
  vk8test::TempDir dir;
  // A real entry whose right child is padding: skipped, not a file.
  std::string root = RawEntry(0, 7, 50, 4, 0, "default.xex") + RawEntry(0xFFFF, 0xFFFF, 0xFFFFFFFF, 0, 0, "pad");
  // The real entry fills 28 bytes, so its right child 7 is the padding entry. That entry has
  // 0xFFFF in both child fields; following them would lead to byte 262,140, far outside this
  // directory, and give code 4 instead of 0.
  Tree t = Read(RawImage(dir, root, 0, {{50, "XEX2"}}));
  EXPECT_EQ(t.result, 0);
  ASSERT_EQ(t.image.files.size(), 1u);
  EXPECT_EQ(t.image.files[0].path, "default.xex");
}

TEST(DiscTree, DepthAndPathLengthAndSizeLimits) {
  // 33 nested folders: depth 33 is over the limit; 32 is fine.
  for (int depth : {32, 33}) {
    SCOPED_TRACE(depth);
    vk8test::TempDir dir;
    std::string path;
    // Each round adds one folder level, so the file "f" lies inside exactly depth folders.
    for (int i = 0; i < depth; ++i) path += "d/";
    Tree t;
    ASSERT_TRUE(vk8test::WriteDiscImage((dir.path() / "deep.iso").string(), {{"default.xex", "X"}, {path + "f", "y"}}));
    t = Read(dir.path() / "deep.iso");
    EXPECT_EQ(t.result, depth == 32 ? 0 : 4);
  }
  // A path of 1,001 characters is refused; 1,000 is fine.
  for (size_t length : {1000u, 1001u}) {
    SCOPED_TRACE(length);
    vk8test::TempDir dir;
    std::string path;
    const std::string folder(200, 'p');
    while (path.size() + 201 < length) path += vk8test::Concat({folder, "/"});
    // The file name fills up what the folders leave. For 1,000 the loop stops at four folders, 804
    // characters, and 196 are added; for 1,001 it is 197. Four levels stay well under the depth
    // limit, and each name fits the one-byte length.
    path += std::string(length - path.size(), 'f');
    ASSERT_TRUE(vk8test::WriteDiscImage((dir.path() / "long.iso").string(), {{"default.xex", "X"}, {path, "y"}}));
    EXPECT_EQ(Read(dir.path() / "long.iso").result, length == 1000 ? 0 : 4);
  }
  // A directory of 16 MiB is read (sparse), one byte more is no game.
  for (uint32_t size : {disc::kMaxDirectoryBytes, disc::kMaxDirectoryBytes + 1}) {
    SCOPED_TRACE(size);
    vk8test::TempDir dir;
    DiscImageWriter w(0);
    std::string root = vk8test::EncodeDiscDirectory({{"default.xex", 50, 4, false}});
    // The root goes to sector 100, behind the file data at sector 50, so that its 16 MiB can run
    // on to the end of the image without covering anything.
    w.SetRoot(100, size);
    w.Put(100, root);
    w.Put(50, "XEX2");
    // The image must reach to the directory's last byte. Otherwise the walk could fail on a short
    // read, and the result would say nothing about the size limit.
    w.SetMinimumSize(100ull * 2048 + size);
    ASSERT_TRUE(w.Write((dir.path() / "big.iso").string()));
    EXPECT_EQ(Read(dir.path() / "big.iso").result, size == disc::kMaxDirectoryBytes ? 0 : 3);
  }
}

// Directories that overlap (each 16 MiB, one sector apart) cannot make the
// walk read more than its budget: a tree of exactly kMaxTreeBytes is read,
// one byte more is no game.
TEST(DiscTree, TheWalkReadsNoMoreThanItsByteBudget) {
  for (uint32_t over : {0u, 1u}) {
    SCOPED_TRACE(over);
    vk8test::TempDir dir;
    // Each directory is at the largest size allowed for one, so the limit on a single directory
    // cannot be what ends the walk.
    const uint32_t big = disc::kMaxDirectoryBytes;
    // The root's own size is the same in both rounds (the sizes are fixed width).
    const uint32_t root_size = static_cast<uint32_t>(
        vk8test::EncodeDiscDirectory({{"default.xex", 50, 4, false}, {"d0", 100, big, true}, {"d1", 101, big, true},
                                      {"d2", 102, big, true}, {"d3", 103, big, true}})
            .size());
    // The sums below need this relation: four directories of the largest size use up the budget
    // exactly. If either constant changes, the test stops here instead of checking the wrong
    // boundary.
    ASSERT_EQ(uint64_t(big) * 4, disc::kMaxTreeBytes);
    // The root counts towards the budget too, so d3 is shortened by the root's size. The total is
    // root_size + 3 * big + (big - root_size + over), which is kMaxTreeBytes + over. The start
    // sectors 100 to 103 all differ, so none of them counts as a directory read twice.
    const std::string root = vk8test::EncodeDiscDirectory({{"default.xex", 50, 4, false}, {"d0", 100, big, true},
                                                           {"d1", 101, big, true}, {"d2", 102, big, true},
                                                           {"d3", 103, big - root_size + over, true}});
    ASSERT_EQ(root.size(), root_size);
    DiscImageWriter w(0);
    w.SetRoot(40, root_size);
    w.Put(40, root);
    w.Put(50, "XEX2");
    // Covers the directory that starts last, at sector 103, even at full size, so every read in
    // the walk finds its bytes.
    w.SetMinimumSize(103ull * 2048 + big);
    ASSERT_TRUE(w.Write((dir.path() / "overlap.iso").string()));
    EXPECT_EQ(Read(dir.path() / "overlap.iso").result, over == 0 ? 0 : 3);
  }
}

TEST(DiscTree, AStopRequestEndsTheWalk) {
  vk8test::TempDir dir;
  ASSERT_TRUE(vk8test::WriteDiscImage((dir.path() / "g.iso").string(), {{"default.xex", "X"}}));
  std::FILE* f = std::fopen((dir.path() / "g.iso").c_str(), "rb");
  disc::Image image;
  image.file = f;
  disc::Progress p;
  // Set before the call on an image that is otherwise good, so the 1 can come from nothing but the
  // stop.
  p.stop = true;
  EXPECT_EQ(disc::ReadTree(image, p), 1);
  std::fclose(f);
}

// ---- Extraction ---------------------------------------------------------------

class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = {{"default.xex", "XEX2 image bytes"}, {"data/a.pak", std::string(5000, 'a')}, {"data/sub/b.bin", "bee"},
              {"empty.txt", ""}};
    image_ = dir_.path() / "game.iso";
    // Neither "out" nor "game" exists yet, so Extract has to create the parent folder as well.
    dest_ = dir_.path() / "out" / "game";
    ASSERT_TRUE(vk8test::WriteDiscImage(image_.string(), files_));
    digest_ = HexSha(files_[0].data);
  }
  // The query set by a test stays in place after it, and the lambdas capture the test's locals or
  // the fixture by reference. Without this reset a later extraction could call one whose captures
  // are gone.
  void TearDown() override { disc::SetSpaceQuery(nullptr); }

  // Without a digest the executable is not compared. progress_ and text_ are members shared by all
  // runs of a test, so a stop set once also applies to the next Run.
  int Run(const char* sha = nullptr, uint8_t copy_all = 0) {
    disc::Options o{image_, dest_, sha, copy_all};
    return disc::Extract(o, progress_, text_);
  }

  vk8test::TempDir dir_;
  std::vector<DiscFile> files_;
  fs::path image_, dest_;
  std::string digest_;
  disc::Progress progress_;
  std::string text_;
};

TEST_F(Extraction, CopiesEveryFileAndMarksTheFolderReady) {
  ASSERT_EQ(Run(digest_.c_str()), 0);
  for (const DiscFile& f : files_) EXPECT_EQ(vk8test::ReadFile(dest_ / f.path), f.data) << f.path;
  // Comparing contents says little about a file with no bytes, so its existence is checked
  // separately.
  EXPECT_TRUE(fs::is_regular_file(dest_ / "empty.txt"));
  EXPECT_EQ(vk8test::ReadFile(dest_ / ".vk8-ready"), "ok\n");
  EXPECT_FALSE(fs::exists(dest_ / ".vk8-copying"));
  // The sizes of default.xex, a.pak and b.bin, 5,019 together; empty.txt adds nothing. The marker
  // files are not counted.
  EXPECT_EQ(progress_.total.load(), 16u + 5000 + 3);
  EXPECT_EQ(progress_.copied.load(), progress_.total.load());
  EXPECT_TRUE(progress_.current.empty());
  EXPECT_TRUE(text_.empty());
  for (auto& e : fs::recursive_directory_iterator(dest_)) EXPECT_NE(e.path().extension(), ".part") << e.path();
}

TEST(ExtractionCodes, ResultCodesAsATable) {
  const std::vector<DiscFile> good{{"default.xex", "XEX2 image bytes"}, {"data/a.pak", "aaaa"}, {"empty.txt", ""}};
  const std::string good_digest = HexSha(good[0].data);
  struct Paths {
    fs::path root, image, dest;
  };
  struct Case {
    const char* name;
    // Runs after the good image is written and before Extract, so it can replace or remove the
    // image or put something in the way at the destination.
    std::function<void(const Paths&)> prepare;
    bool with_digest;
    int code;
    std::string text;  // "$dest" stands for the destination
  };
  const Case cases[] = {
      {"all copied", [](const Paths&) {}, true, 0, ""},
      {"missing image", [](const Paths& p) { fs::remove(p.image); }, false, 2, ""},
      {"no default.xex in the root",
       [](const Paths& p) { vk8test::WriteDiscImage(p.image.string(), {{"sub/default.xex", "X"}}); }, false, 3, ""},
      {"no files", [](const Paths& p) { vk8test::WriteDiscImage(p.image.string(), {}); }, false, 3, ""},
      {"bad names",
       [](const Paths& p) { vk8test::WriteDiscImage(p.image.string(), {{"default.xex", "XEX2 image bytes"}, {"aux.txt", "x"}}); },
       true, 5, ""},
      {"wrong executable before bad names",
       [](const Paths& p) { vk8test::WriteDiscImage(p.image.string(), {{"default.xex", "other"}, {"aux.txt", "x"}}); },
       true, 6, HexSha("other")},
      {"destination is a file",
       [](const Paths& p) {
         fs::create_directories(p.dest.parent_path());
         std::FILE* f = std::fopen(p.dest.c_str(), "w");
         std::fclose(f);
       },
       false, 9, "$dest"},
      {"target occupied by a folder", [](const Paths& p) { fs::create_directories(p.dest / "data" / "a.pak"); }, false,
       9, "$dest/data/a.pak"},
      {"planted folder link",
       [](const Paths& p) {
         fs::create_directories(p.dest);
         // The link's target lies outside the destination and starts empty. A file appearing in it
         // would mean that the copy had followed the link.
         fs::create_directories(p.root / "elsewhere");
         fs::create_directory_symlink(p.root / "elsewhere", p.dest / "data");
       },
       false, 9, "$dest/data/a.pak"},
      {"planted hard link at a temporary name",
       [](const Paths& p) {
         fs::create_directories(p.dest / "data");
         std::FILE* f = std::fopen((p.root / "victim").c_str(), "w");
         std::fputs("keep", f);
         std::fclose(f);
         // The temporary name shares its data with "victim". Opening it and truncating it in place
         // would destroy "keep", so the old name has to be removed first. The copy is still
         // expected to succeed with 0.
         fs::create_hard_link(p.root / "victim", p.dest / "data" / "a.pak.part");
       },
       false, 0, ""},
      {"planted file link",
       [](const Paths& p) {
         fs::create_directories(p.dest);
         std::FILE* f = std::fopen((p.root / "victim").c_str(), "w");
         std::fputs("keep", f);
         std::fclose(f);
         // Here the link stands at a final name, not a temporary one, and is refused with 9 and
         // its path rather than replaced.
         fs::create_symlink(p.root / "victim", p.dest / "empty.txt");
       },
       false, 9, "$dest/empty.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vk8test::TempDir dir;
    Paths p{dir.path(), dir.path() / "game.iso", dir.path() / "out" / "game"};
    ASSERT_TRUE(vk8test::WriteDiscImage(p.image.string(), good));
    c.prepare(p);
    disc::Progress progress;
    // Starts with old text to show that Extract clears it: cases without a detail expect an empty
    // string afterwards.
    std::string text = "left over";
    int code = disc::Extract(disc::Options{p.image, p.dest, c.with_digest ? good_digest.c_str() : nullptr, 0}, progress, text);
    EXPECT_EQ(code, c.code);
    // The temporary folder is known only at run time, so the prefix is filled in here. For
    // "$dest/data/a.pak", substr(5) leaves "/data/a.pak", which is appended to the real
    // destination.
    std::string expected = c.text.rfind("$dest", 0) == 0 ? p.dest.string() + c.text.substr(5) : c.text;
    EXPECT_EQ(text, expected);
    // Nothing was written through a link.
    if (fs::exists(p.root / "elsewhere")) {
      EXPECT_TRUE(fs::is_empty(p.root / "elsewhere"));
    }
    if (fs::exists(p.root / "victim")) {
      EXPECT_EQ(vk8test::ReadFile(p.root / "victim"), "keep");
    }
    // The checks run before the first write: codes 2 to 7 leave no marker.
    if (code >= 2 && code <= 7) {
      EXPECT_FALSE(fs::exists(p.dest / ".vk8-copying"));
    }
    if (code == 9) {
      // A failed write must not leave a folder that looks finished. The first half covers the case
      // where the destination itself is a plain file and can hold no marker.
      EXPECT_TRUE(!fs::is_directory(p.dest) || !fs::exists(p.dest / ".vk8-ready"));
    }
  }
}

TEST_F(Extraction, FreeSpaceIsCheckedWithTheMarginAndAFailedQueryChecksNothing) {
  // The bytes of all files plus the fixed margin. One byte less is refused with 7, and exactly
  // this much is enough.
  const uint64_t needed = 16 + 5000 + 3 + disc::kFreeSpaceMargin;
  disc::SetSpaceQuery([&](const fs::path&) { return std::optional<uint64_t>(needed - 1); });
  EXPECT_EQ(Run(), 7);
  // The detail text is the bytes needed, a space, then the bytes available.
  EXPECT_EQ(text_, std::to_string(needed) + " " + std::to_string(needed - 1));
  EXPECT_FALSE(fs::exists(dest_ / ".vk8-copying"));
  disc::SetSpaceQuery([&](const fs::path&) { return std::optional<uint64_t>(needed); });
  EXPECT_EQ(Run(), 0);
  disc::SetSpaceQuery([&](const fs::path&) { return std::optional<uint64_t>(); });
  // The run before has finished the copy, so copy_all is set to make this one write every file
  // again while the free space is unknown.
  EXPECT_EQ(Run(nullptr, 1), 0);
}

TEST_F(Extraction, AnImageCutInsideAFileGives8AndKeepsTheWholeFiles) {
  // Cut the image inside its last file.
  uintmax_t size = fs::file_size(image_);
  fs::resize_file(image_, size - 2);
  EXPECT_EQ(Run(), 8);
  // The short read shows up while copying, not in the checks before it. So unlike codes 2 to 7
  // this one leaves the copying marker behind, which tells an unfinished folder from a ready one.
  EXPECT_TRUE(fs::exists(dest_ / ".vk8-copying"));
  EXPECT_FALSE(fs::exists(dest_ / ".vk8-ready"));
  for (auto& e : fs::recursive_directory_iterator(dest_)) EXPECT_NE(e.path().extension(), ".part") << e.path();
  // The files before the cut are whole.
  EXPECT_EQ(vk8test::ReadFile(dest_ / "default.xex"), files_[0].data);
}

TEST_F(Extraction, AResumedCopySkipsFilesOfTheRightSizeAndRewritesTheRest) {
  ASSERT_EQ(Run(), 0);
  // Same size, other bytes: kept (only sizes are compared). Other size: rewritten.
  std::string same_size(5000, 'z');
  dir_.Write("out/game/data/a.pak", same_size);
  dir_.Write("out/game/data/sub/b.bin", "different size");
  dir_.Write("out/game/default.xex", std::string(16, 'q'));  // right size, always rewritten
  // Takes away the sign of a finished copy, so the next run meets a folder with files in it but no
  // ready marker.
  fs::remove(dest_ / ".vk8-ready");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(vk8test::ReadFile(dest_ / "data/a.pak"), same_size);
  // The 14 bytes put there do not match the 3 in the image, so the file is copied again.
  EXPECT_EQ(vk8test::ReadFile(dest_ / "data/sub/b.bin"), "bee");
  EXPECT_EQ(vk8test::ReadFile(dest_ / "default.xex"), files_[0].data);
  // copy_all writes every file again.
  ASSERT_EQ(Run(nullptr, 1), 0);
  // The z bytes that the previous run kept are gone. The folder was marked ready by then, and
  // copy_all still wrote the file.
  EXPECT_EQ(vk8test::ReadFile(dest_ / "data/a.pak"), files_[1].data);
}

TEST_F(Extraction, AStopWhileHashingLeavesTheFolderUntouched) {
  progress_.stop = true;
  EXPECT_EQ(Run(digest_.c_str()), 1);
  // Hashing comes before anything is created, so even the destination folder is absent. The stop
  // flag is not reset, and the second run below meets it again.
  EXPECT_FALSE(fs::exists(dest_));
  // Without a digest the stop comes after the checks, still before writing.
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(fs::exists(dest_ / ".vk8-copying"));
}

TEST_F(Extraction, AStopWhileCopyingRemovesTheTemporaryFileAndKeepsTheCopyingMarker) {
  // The space query runs after the checks and before the first write: a
  // stop asked there is seen before the first chunk is copied.
  disc::SetSpaceQuery([&](const fs::path&) {
    progress_.stop = true;
    // An empty answer means the free space is unknown, so the run goes on to the copying instead
    // of ending with 7.
    return std::optional<uint64_t>();
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(dest_ / ".vk8-copying"));
  EXPECT_FALSE(fs::exists(dest_ / ".vk8-ready"));
  // Neither the temporary nor the final name may remain: a partial default.xex under its real name
  // could be taken for a whole one.
  EXPECT_FALSE(fs::exists(dest_ / "default.xex.part"));
  EXPECT_FALSE(fs::exists(dest_ / "default.xex"));
  EXPECT_TRUE(fs::is_directory(dest_ / "data" / "sub"));  // folders are made before the files
}

TEST(DiscSha256, KnownDigests) {
  disc::Sha256 empty;
  EXPECT_EQ(empty.HexDigest(), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  disc::Sha256 abc;
  // The input is fed in two pieces and must give the digest of "abc" in one, which shows that
  // state is carried over between Update calls.
  abc.Update("a", 1);
  abc.Update("bc", 2);
  EXPECT_EQ(abc.HexDigest(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

}  // namespace

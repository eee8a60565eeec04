/*
 * Checks how game paths with a device part become system paths, how device mappings are stored and
 * read back, and how paths are joined and cut. Most tests run a table of cases straight through
 * the path functions, with inputs placed by Text and results read from one shared output area.
 * Mappings live in the file layer's global tables, so a mapping set in a test stays in force for
 * its later calls unless the tables are reset. Many rows sit just on either side of a length
 * limit.
 */
#include <cstring>
#include <string>

#include "file_io_test.h"
#include "game/support/guest.h"

namespace {

using namespace game;
using namespace file_io_test;

using GamePaths = FileIoTest;

constexpr uint32_t kOutput = kRecords;

std::string GuestString(uint32_t address) { return rex::ReadGuestString(address, 600); }

GuestRef<FileLayerGlobals> GamePathsGlobals() { return GuestRef<FileLayerGlobals>(kFileLayerGlobals); }

TEST_F(GamePaths, DeviceNamesMatchTheirDevicePartExactlyOrByItsStart) {
  struct Case {
    const char* path;
    int32_t index;
  };
  // The part before the colon only has to begin a device name, and case counts. So "c" finds
  // "cache" at index 2, and an empty part begins every name and yields the first, index 0. "gamex"
  // is longer than "game" and does not match, and a text without a colon names no device here.
  const Case cases[] = {
      {"game:\\a", 0},  {"update:", 1},   {"cache:x", 2},   {"ga:\\a", 0},  // a device part that begins a name
      {"c:\\a", 2},     {":\\a", 0},      {"GAME:\\a", kIoDeviceUnknown},   {"gamex:\\a", kIoDeviceUnknown},
      {"save:\\a", 3},  // the open content package's root name
      {"game", kIoDeviceUnknown},         {"", kIoDeviceUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(FindDeviceIndex(Text(c.path)), c.index) << c.path;
}

TEST_F(GamePaths, ResolvingReplacesTheDevicePartByItsMappingOrKeepsItsDevice) {
  const std::string upd(20, 'u');
  ASSERT_EQ(SetDeviceMapping(Text("update:" + upd)), 0);
  // Only the first colon ends the device part, so the mapping may itself contain one, as in
  // "c:/tmp/".
  ASSERT_EQ(SetDeviceMapping(Text("cache:c:/tmp/")), 0);
  const std::string longest(kMaxGamePath, 'p');
  struct Case {
    std::string path;
    int32_t result;
    std::string system;
  };
  // The length limit applies to the finished path, not to the input. "ga:" plus 254 characters is
  // 257 long, but expands to "game:" plus 254 = 259 and is refused. With the mapping, 20 + 1 + 237
  // = 258 still fits and one more does not.
  const Case cases[] = {
      {"game:/data/a.bin", 0, "game:\\data\\a.bin"},    // no mapping: the device keeps its folder
      {"ga:a", 0, "game:a"},                             // under its own name
      {"save:\\slot\\x", 3, "save:\\slot\\x"},
      {"data/a.bin", 0, "data\\a.bin"},                  // no device part: device 0
      {"update:a/b", 1, upd + "\\a\\b"},
      {"cache:\\x", 2, "c:\\tmp\\\\x"},                  // separators are not merged
      {"game:save:/a", 0, "save:\\a"},                   // a full path after the device part
      {"nodev:\\x", kIoDeviceUnknown, ""},
      {"fifteen_chars_x:\\x", kIoDeviceUnknown, ""},
      {longest, 0, longest},
      {longest + "p", kIoPathTooLong, ""},
      {"game:" + std::string(253, 'g'), 0, "game:" + std::string(253, 'g')},
      {"ga:" + std::string(254, 'g'), kIoPathTooLong, ""},  // 259 with the device's own name
      {"update:" + std::string(237, 'a'), 1, upd + "\\" + std::string(237, 'a')},  // 258 with the mapping
      {"update:" + std::string(238, 'a'), kIoPathTooLong, ""},
  };
  const uint32_t sector = ResultWord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // 260 bytes hold 259 characters and the terminator.
    Claim(kOutput, 260);
    EXPECT_EQ(ResolveGamePath(Text(c.path), kOutput, sector), c.result);
    // The output is compared only on success; a failed call promises nothing about it here.
    if (c.result >= 0) {
      EXPECT_EQ(GuestString(kOutput), c.system);
      EXPECT_EQ(ReadBE<uint32_t>(sector), 2048u);
    }
  }
  EXPECT_EQ(ResolveGamePath(Text("a"), kOutput, 0), 0) << "the sector size is optional";
}

TEST_F(GamePaths, MappingsKeepAGivenAndASystemForm) {
  struct Case {
    std::string text;
    int32_t result;
    std::string given, system;
  };
  // A separator is appended unless the text already ends in a slash, and this shifts the limit.
  // 257 characters plus the added one make 258 and fit, while 258 plus an added one are refused. A
  // text that brings its own slash may reach 259 in total, but not 260. Without a colon the whole
  // text is a bad path.
  const Case cases[] = {
      {"cache:dir", 0, "dir/", "dir\\"},
      {"cache:a/b/", 0, "a/b/", "a\\b\\"},
      {"cache:a\\b\\", 0, "a\\b\\/", "a\\b\\\\"},  // a backslash is no slash: a second separator
      {"cache:", 0, "/", "\\"},
      {"cache" + std::string(1, '/'), kIoBadPath, "", ""},
      {"fifteen_chars_x:dir", kIoDeviceUnknown, "", ""},
      {"nodev:dir", kIoDeviceUnknown, "", ""},
      {"cache:" + std::string(257, 'd'), 0, vk8test::Concat({std::string(257, 'd'), "/"}),
       vk8test::Concat({std::string(257, 'd'), "\\"})},
      {"cache:" + std::string(258, 'd'), kIoPathTooLong, "", ""},
      {vk8test::Concat({"cache:", std::string(258, 'd'), "/"}), 0, vk8test::Concat({std::string(258, 'd'), "/"}),
       vk8test::Concat({std::string(258, 'd'), "\\"})},
      {vk8test::Concat({"cache:", std::string(259, 'd'), "/"}), kIoPathTooLong, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    // Without the reset, a refused mapping would leave the previous case's text in the entry and
    // the checks for empty strings would fail.
    ResetFileTables();
    EXPECT_EQ(SetDeviceMapping(Text(c.text)), c.result);
    // Index 2 is the entry of "cache", the device that the accepted rows name.
    const DeviceMappingEntry& entry = GamePathsGlobals()->deviceMappings.entries[2];
    EXPECT_EQ(std::string(entry.given), c.result == 0 ? c.given : "");
    EXPECT_EQ(std::string(entry.system), c.result == 0 ? c.system : "");
  }
}

TEST_F(GamePaths, GettingAMappingFitsItIntoTheOutput) {
  ASSERT_EQ(SetDeviceMapping(Text("cache:dir")), 0);
  const uint32_t name = Text("cache:");
  struct Case {
    uint32_t size;
    std::string output;
  };
  // The size includes the terminator, so at most size - 1 characters arrive: 10 gives the nine of
  // "cache::di", and 12 is the first size to hold all eleven of "cache::dir/". The double colon
  // appears because the name passed in already ends in one. A cut text still returns 0.
  const Case cases[] = {
      {1, ""}, {4, "cac"}, {7, "cache:"}, {8, "cache::"}, {10, "cache::di"}, {12, "cache::dir/"}, {40, "cache::dir/"},
  };
  for (const Case& c : cases) {
    Claim(kOutput, 64);
    // The filler makes a write beyond the given size visible at the byte just after it.
    std::memset(GuestToHost(kOutput), 'x', 64);
    EXPECT_EQ(GetDeviceMapping(name, c.size, kOutput), 0);
    EXPECT_EQ(GuestString(kOutput), c.output) << c.size;
    EXPECT_EQ(Load<uint8_t>(kOutput + c.size), uint8_t('x')) << "nothing past the size";
  }
  EXPECT_EQ(GetDeviceMapping(Text("nodev:"), 10, kOutput), kIoDeviceUnknown);
  // The 'c' expected next is left over from the last loop case, so neither the unknown device nor
  // the size of 0 may have changed the first byte.
  EXPECT_EQ(GetDeviceMapping(name, 0, kOutput), 0);
  EXPECT_EQ(Load<uint8_t>(kOutput), uint8_t('c')) << "a size of 0 writes nothing";
}

TEST_F(GamePaths, JoiningPutsOneSeparatorBetweenDirectoryAndName) {
  struct Case {
    std::string directory;
    const char* name;  // null: none
    uint32_t result;
    std::string joined;
  };
  // The result may have 259 characters at most. 257 + separator + 1 = 259 passes, and a directory
  // that already ends in a backslash gets no second one, so its 258 characters + 1 pass too.
  // Without a name nothing is appended, and the directory alone may use all 259.
  const Case cases[] = {
      {"a\\b", "c", 1, "a\\b\\c"},
      {"a\\b\\", "c", 1, "a\\b\\c"},
      {"a", nullptr, 1, "a"},
      {std::string(257, 'd'), "n", 1, vk8test::Concat({std::string(257, 'd'), "\\n"})},  // 259 characters
      {std::string(258, 'd'), "n", 0, ""},
      {vk8test::Concat({std::string(257, 'd'), "\\"}), "n", 1, vk8test::Concat({std::string(257, 'd'), "\\n"})},
      {vk8test::Concat({std::string(258, 'd'), "\\"}), "n", 0, ""},
      {std::string(259, 'd'), nullptr, 1, std::string(259, 'd')},
      {std::string(260, 'd'), nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory.size());
    Claim(kOutput, 300);
    EXPECT_EQ(JoinPath(kOutput, Text(c.directory), c.name ? Text(c.name) : 0), c.result);
    if (c.result) {
      EXPECT_EQ(GuestString(kOutput), c.joined);
    }
  }
  // The output may be the directory itself.
  const uint32_t in_place = Text(vk8test::Concat({"x\\y", std::string(20, '\0')}));
  // The 20 zero bytes stored after "x\y" reserve room for the path to grow in place, so adding
  // "\z" does not run into the next text.
  ASSERT_EQ(JoinPath(in_place, in_place, Text("z")), 1u);
  EXPECT_EQ(GuestString(in_place), "x\\y\\z");
}

TEST_F(GamePaths, DroppingTheLastComponentCutsAtTheLastBackslash) {
  // Only a backslash counts as a separator, so "a/b" stays whole, as does a text with none. A
  // trailing backslash is itself the cut point: "a\b\" loses just that character.
  const std::pair<const char*, const char*> cases[] = {
      {"a\\b\\c", "a\\b"}, {"a\\b\\", "a\\b"}, {"\\a", ""}, {"abc", "abc"}, {"a/b", "a/b"},
  };
  for (auto [path, result] : cases) {
    const uint32_t text = Text(path);
    DropLastPathComponent(text);
    EXPECT_EQ(GuestString(text), result) << path;
  }
}

TEST_F(GamePaths, MappingRequestHandlersFinishAtOnce) {
  // The record is allocated but not queued, so the handlers run on the test thread. Both read
  // their text from param3, and the second also takes the output address from param1 and its size
  // from param2.
  const uint32_t request = AllocIoRequest(kIoRequestSetMapping);
  auto record = GuestRef<FileRequest>(request);
  record->param3 = Text("cache:tmp");
  EXPECT_EQ(HandleSetMappingRequest(request), 1u);
  EXPECT_EQ(record->status, 0);
  // The same record is used again, and the second handler reads back the mapping that the first
  // one stored, so the order of the two calls matters.
  record->param3 = Text("cache:");
  record->param2 = 20;
  Claim(kOutput, 20);
  record->param1 = kOutput;
  EXPECT_EQ(HandleGetMappingRequest(request), 1u);
  EXPECT_EQ(record->status, 0);
  EXPECT_EQ(GuestString(kOutput), "cache::tmp/");
}

}  // namespace

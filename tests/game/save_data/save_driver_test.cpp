// The save driver's progress operations run frame by frame on real packages
// of the content store: check, save, load, the add-on test, the display
// names, and the operation table.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/content.h"
#include "console/online_service.h"
#include "console/online_storage.h"
#include "console/user_services.h"
#include "online_user_fixture.h"
#include "console/files.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/audio_control/voice_lines.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/front_end/settings_defaults.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/coded_streams.h"
#include "game/hud/input_recorder.h"
#include "game/race/entry_record.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_slot_stand_ins.h"
#include "game/save_data/save_stream.h"
#include "game/save_data/slot_tasks.h"
#include "game/save_data/storage_task_bodies.h"
#include "game/system_services/system_services.h"
#include "storage_test.h"

namespace save_test {
namespace {

using namespace game;
namespace fs = std::filesystem;

constexpr uint32_t kDriver = kSaveDriverAddress;
constexpr uint32_t kSaveDriverTask = kStorageTaskAddress;
constexpr uint32_t kGame = 0x40500000;
constexpr uint32_t kSaveDriverThumbnail = 0x40520000;
constexpr char kThumbnailBytes[] = "PNG-THUMBNAIL";

class SaveDriverTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Claim(kProgressBlock, kProgressTable + sizeof(ProgressTable) - kProgressBlock);
    Claim(kAddOnContentList, sizeof(AddOnContentList));
    Claim(kAddOnListingDataBlock, kOwnDataBlockSize);
    Claim(kGame, sizeof(GameObject));
    Claim(kSaveDriverThumbnail, sizeof(kThumbnailBytes));
    WriteBytes(kSaveDriverThumbnail, kThumbnailBytes, sizeof(kThumbnailBytes));
    vk8test::InstallRoutines(&RegisterSystemServicesRoutines);
    ResetGameSettings(kProgressBlock);
    OpenStorageTask();
    WriteBE<uint32_t>(kGameObjectPointer, kGame);
    std::memset(GuestToHost(kDriver), 0, sizeof(SaveDriver));
    std::memset(GuestToHost(kRetiredSaveStreams), 0, 16);
  }
  // The task object opened, its device checked (and so present).
  void OpenStorageTask() {
    StartStorageTask(kSaveDriverTask, 0);
    EnableDeviceWatch();
    SubmitStorageTask(kSaveDriverTask, 1);
    while (RunStorageTask(kSaveDriverTask) != 1) AwaitStepRequests();
  }
  // The race a slot save takes: a capture of race kind 0 (a set-up block of
  // a pattern, a recording in the first car's store) written by the game
  // flow's writer into `buffer`, made the capture record's; its size.
  uint32_t MakeRaceCapture(uint32_t buffer) {
    Claim(buffer, kCaptureBufferBytes);
    Claim(kStreamCodeTable, kStreamCodeTablesEnd - kStreamCodeTable);
    Claim(kStreamSymbolOrder, 2 * kStreamSymbolCount);
    Claim(kStreamCoderClassTable, 4);
    Claim(kGameStateObjectAddress, sizeof(GameStateObject));
    WriteStreamCodeImageData();
    WriteStreamCoderClassTable();
    ConstructGameStateObject(kGameStateObjectAddress);
    for (uint32_t i = 0; i < kGameRaceSetupSize; ++i) WriteBE<uint8_t>(kGameStateRaceSetupAddress + i, uint8_t(i * 5 + 1));
    GameRaceSetup().event.raceKind = 0u;
    GameRaceSetup().slotStoreBlocks[0] = GameSlotStoreAddress(kGameStateObjectAddress, 0);
    const uint32_t store = RecorderStore(GameSlotStoreAddress(kGameStateObjectAddress, 0));
    EXPECT_EQ(OpenWriteStream(store, 0, 1), 0);
    for (uint32_t i = 0; i < 2000; ++i) WriteStreamByte(store, 0, i % 3 == 0 ? uint8_t(i) : 0);
    FlushStreamRun(store, 0);
    auto capture = GuestRef<CaptureRecordFields>(CaptureRecord());
    capture->buffer = buffer;
    capture->size = kCaptureBufferBytes;
    EXPECT_EQ(WriteRaceCapture(buffer, CaptureRecord() + offsetof(CaptureRecordFields, size)), kCaptureAccepted);
    EXPECT_GT(uint32_t(capture->size), 100u);
    return capture->size;
  }
  GuestRef<SaveDriver> Driver() { return GuestRef<SaveDriver>(kDriver); }
  // A frame's requests have left the file layer (the storage steps' and the
  // add-on listing's) and the online storage.
  void AwaitFrameRequests() {
    AwaitStepRequests();
    console::AwaitOnlineStorage();
    if (GuestRef<AddOnContentList>(kAddOnContentList)->state == 2) {
      const int32_t handle = Load<int32_t>(kAddOnListingHandle);
      vk8test::AwaitTrue([&] { return handle <= 0 || IsIoRequestPending(handle) == 0; });
    }
    AwaitWorkerIdle();
  }
  GuestRef<StorageTask> Task() { return GuestRef<StorageTask>(kSaveDriverTask); }
  // Runs the prepared operation one call per frame to its final code; the
  // busy code it gave meanwhile must be `busy`.
  uint32_t Run(uint32_t mode, uint32_t operation, uint32_t flavour, uint32_t busy, int* calls = nullptr) {
    PrepareSaveDataBuffers(kDriver, mode, operation, flavour);
    // No language package is loaded here: the thumbnail member a loaded
    // one would give (without one the thumbnail step fails the save).
    Driver()->thumbnail = kSaveDriverThumbnail;
    Driver()->thumbnailSize = sizeof(kThumbnailBytes);
    for (int n = 1; n < 2000; ++n) {
      const uint32_t code = ProcessSaveData(kDriver);
      AwaitFrameRequests();
      if (code != busy) {
        if (calls) *calls = n;
        EXPECT_EQ(Driver()->state, 0u) << "a final code ends the operation";
        return code;
      }
    }
    ADD_FAILURE() << "the operation did not end";
    return 0;
  }
  // The progress block's saved words hold a pattern (each its own offset's
  // low byte plus `seed`).
  void FillProgress(uint8_t seed) {
    for (uint32_t at = 4; at < kProgressUnsavedFirst; at += 4) WriteBE<uint32_t>(kProgressBlock + at, (at + seed) & 0xFF);
  }
  std::string Progress() { return GuestBytes(kProgressBlock + 4, kProgressUnsavedFirst - 4); }
  fs::path SaveFile() {
    for (const auto& entry : fs::directory_iterator(PackageFolder("progress"))) return entry.path();
    return {};
  }
  std::u16string DisplayName() {
    std::u16string name;
    for (int i = 0; i < 128 && Task()->displayName[i] != 0; ++i) name += char16_t(uint16_t(Task()->displayName[i]));
    return name;
  }
};

TEST_F(SaveDriverTest, TheOperationTableSetsEachFirstState) {
  struct Case {
    uint32_t mode, operation, state;
  };
  for (const Case c : {Case{0, 0, 0}, {0, 1, 5}, {0, 2, 1}, {0, 3, 13}, {0, 4, 8}, {0, 5, 0}, {1, 1, 20}, {1, 2, 16},
                       {1, 3, 23}, {1, 4, 17}, {1, 5, 40}, {1, 6, 42}, {1, 7, 0}, {2, 0, 26}, {2, 4, 33}, {3, 0, 33},
                       {3, 1, 30}, {3, 3, 37}}) {
    PrepareSaveDataBuffers(kDriver, c.mode, c.operation, 0);
    EXPECT_EQ(Driver()->state, c.state) << c.mode << " " << c.operation;
  }
  // An operation the table lacks leaves the driver idle: no result code.
  PrepareSaveDataBuffers(kDriver, 0, 0, 0);
  EXPECT_EQ(ProcessSaveData(kDriver), kSaveNoResult);
  PrepareSaveDataBuffers(kDriver, 1, 7, 0);
  EXPECT_EQ(ProcessSaveData(kDriver), kSaveNoResult);
  // Mode 4: the thumbnail fields stay as they are.
  Driver()->thumbnail = 0x1234;
  Driver()->thumbnailSize = 99;
  PrepareSaveDataBuffers(kDriver, 4, 1, 0);
  EXPECT_EQ(Driver()->state, 0u);
  EXPECT_EQ(Driver()->thumbnail, 0x1234u);
  EXPECT_EQ(Driver()->thumbnailSize, 99u);
  EXPECT_EQ(Driver()->mode, 4u);
}

TEST_F(SaveDriverTest, TheFiguresShowWholeThousandsAndAHundredsDigitCappedAt99999Point9) {
  struct Case {
    int32_t value, thousands, hundreds;
  };
  for (const Case c : {Case{123456, 123, 4}, {99999999, 99999, 9}, {150000000, 99999, 9}, {999, 0, 9}, {-1500, -1, -5}}) {
    const ProgressNameFigures f = ProgressFigureParts(c.value);
    EXPECT_EQ(f.thousands, c.thousands) << c.value;
    EXPECT_EQ(f.hundreds, c.hundreds) << c.value;
  }
  // K = 0.621371 (miles per kilometre): 123,456 x K = 76,711.98, truncated.
  EXPECT_EQ(ConvertedProgressFigure(123456), 76711);
  EXPECT_EQ(ConvertedProgressFigure(-1000), -621);
}

// No save yet: the check reports 6; a save writes the record's 72,192
// bytes; the load restores every saved word; a second save replaces the
// first; the check then finds it (10) and reads its header back.
TEST_F(SaveDriverTest, SaveLoadAndSaveAgainOnTheDevice) {
  EXPECT_EQ(Run(0, 4, 1, kSaveChecking), kSaveNone);
  EXPECT_GT(Driver()->freeKB, 0u);
  EXPECT_EQ(Driver()->sizeKB, GetSaveSizeKB(kSaveDriverTask));

  FillProgress(7);
  WriteBE<uint32_t>(kProgressBlock + kProgressFigureOffset, 123456);
  GuestRef<GameObject>(kGame)->frameStartTicks = 0x55AA;
  std::memcpy(Driver()->playerName, "Racer", 6);
  int calls = 0;
  EXPECT_EQ(Run(0, 1, 0, kSaveSaving, &calls), kSaveSaved);
  EXPECT_EQ(calls, 2 + 181) << "two set-up states, then the write task's 181 calls";
  EXPECT_EQ(fs::file_size(SaveFile()), kProgressRecordSaveSize);
  EXPECT_EQ(DisplayName(), u"Progress 123.4 km / 76.7 mi");
  EXPECT_EQ(Driver()->timeStamp, 0x55AAu);
  const std::string saved = Progress();

  FillProgress(99);
  ASSERT_NE(Progress(), saved);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_EQ(Progress(), saved) << "every saved word back";
  EXPECT_EQ(DisplayName(), u"Progress - 123456");
  EXPECT_EQ(std::string(Driver()->playerName), "Racer");
  EXPECT_EQ(Driver()->header, kSaveDriverTask + offsetof(StorageTask, found));

  FillProgress(3);
  WriteBE<uint32_t>(kProgressBlock + kProgressFigureOffset, 150000000);
  EXPECT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  EXPECT_EQ(DisplayName(), u"Progress 99999.9 km / 93205.6 mi");
  EXPECT_EQ(Run(0, 2, 0, kSaveChecking), kSaveChecked);
  EXPECT_EQ(Driver()->headerFigure, 150000000) << "the stored figure is not capped";
  EXPECT_GT(Driver()->year, 2000u);
  EXPECT_GE(Driver()->month, 1u);
  EXPECT_EQ(Driver()->headerText[0], 0x52616365u) << "\"Race\"";
  const std::string second = Progress();
  FillProgress(50);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_EQ(Progress(), second);
}

// A check with the add-on test refuses a save that needs packs the user
// lacks: the lowest missing index; with the packs installed it passes.
TEST_F(SaveDriverTest, TheAddOnTestReportsTheLowestMissingPack) {
  auto list = GuestRef<AddOnContentList>(kAddOnContentList);
  ResetSaveRecordA(kAddOnContentList, 0);
  list->packPresent[11] = 1;
  list->packPresent[4] = 1;
  ASSERT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  EXPECT_EQ(Run(0, 4, 1, kSaveChecking), kSaveAddOnMissing);
  EXPECT_EQ(Driver()->missingPack, 4);
  EXPECT_EQ(Driver()->headerPacks[11], 1);
  // Packs 05 and 12 installed (type 2 packages named by their display
  // names), and one whose name begins with its number.
  for (const auto& [name, title] :
       {std::pair{"pack_a", u"Pack05"}, std::pair{"pack_b", u"Pack12"}, std::pair{"pack_c", u"07 Extra"}}) {
    const fs::path type = dir_.path() / "content" / "00000001" / "00000002";
    fs::create_directories(type / "packages" / name);
    fs::create_directories(type / "info");
    std::ofstream out(type / "info" / (std::string(name) + ".title"), std::ios::binary);
    for (const char16_t unit : std::u16string_view(title)) out << char(unit >> 8) << char(unit & 0xFF);
  }
  EXPECT_EQ(Run(0, 4, 1, kSaveChecking), kSaveChecked);
  EXPECT_EQ(list->packPresent[4], 1);
  EXPECT_EQ(list->packPresent[11], 1);
  EXPECT_EQ(list->packPresent[6], 0) << "\"07 Extra\": the scan begins at its second character";
  EXPECT_EQ(list->descriptorPresent[6], 1) << "its descriptor is kept";
  EXPECT_EQ(list->descriptorPresent[4], 0);
  const auto* descriptor = reinterpret_cast<const ContentDescriptor*>(list->descriptors[6]);
  EXPECT_EQ(std::string(descriptor->fileName), "pack_c");
  EXPECT_EQ(descriptor->contentType, 2u);
  EXPECT_EQ(descriptor->displayName[1], u'7');
}

TEST_F(SaveDriverTest, PackNumbersAreReadFromTheSecondCharacterOn) {
  const uint32_t name = 0x40510000;
  Claim(name, 512);
  struct Case {
    std::u16string_view text;
    int32_t index;
  };
  for (const Case c : {Case{u"A12", 11}, {u"Pack12", 11}, {u"Pack 12", -1}, {u"12", -1}, {u"X01", 0}, {u"X00", -1},
                       {u"X36", 35}, {u"X37", -1}, {u"1234", 22}, {u"X1A2", -1}, {u"", -1}}) {
    for (std::size_t i = 0; i < c.text.size(); ++i) WriteBE<uint16_t>(name + 2 * uint32_t(i), c.text[i]);
    WriteBE<uint16_t>(name + 2 * uint32_t(c.text.size()), 0);
    EXPECT_EQ(ParsePackNumber(kAddOnContentList, name), c.index) << std::string(c.text.begin(), c.text.end());
  }
  // A name without a terminator is read within its 128 units.
  for (uint32_t i = 0; i < 256; ++i) WriteBE<uint16_t>(name + 2 * i, i < 127 ? 'x' : '1');
  EXPECT_EQ(ParsePackNumber(kAddOnContentList, name), -1);
}

TEST_F(SaveDriverTest, AListingWithNothingInstalledEndsEmptyAndASecondStartWaits) {
  auto list = GuestRef<AddOnContentList>(kAddOnContentList);
  ResetSaveRecordA(kAddOnContentList, 0);
  list->packPresent[3] = 1;
  ASSERT_EQ(ResetSaveRecordB(kAddOnContentList), 0);
  EXPECT_EQ(list->packPresent[3], 0);
  EXPECT_EQ(list->state, 1u);
  EXPECT_EQ(ResetSaveRecordB(kAddOnContentList), -1);
  EXPECT_EQ(list->state, 1u);
  int steps = 0;
  while (SaveDataFileStep(kAddOnContentList) == 0) {
    ++steps;
    AwaitFrameRequests();
  }
  EXPECT_EQ(list->stepCount, uint32_t(steps + 1));
  EXPECT_EQ(list->state, 0u);
  for (uint8_t flag : list->packPresent) EXPECT_EQ(flag, 0);
  EXPECT_EQ(SaveDataFileStep(kAddOnContentList), 1u) << "idle";
}

// A cut data file is damaged (5) at the check and the load; a stored
// record of another version fails the read-back (5) with the block as it
// was, and the operation ends.
TEST_F(SaveDriverTest, ADamagedSaveGivesFiveAndLeavesTheProgressAsItWas) {
  FillProgress(1);
  ASSERT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  const fs::path file = SaveFile();
  {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.put(char(149));  // the version byte
  }
  FillProgress(2);
  const std::string before = Progress();
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveDamaged);
  EXPECT_EQ(Progress(), before);
  fs::resize_file(file, 5000);
  EXPECT_EQ(Run(0, 4, 1, kSaveChecking), kSaveDamaged);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveDamaged);
  EXPECT_EQ(Progress(), before);
}

// A second save whose write the device cuts off half way fails, and the
// first save stays whole: checked and loaded as it was.
TEST_F(SaveDriverTest, AWriteRefusedHalfWayKeepsTheFirstSaveLoadable) {
  FillProgress(1);
  ASSERT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  const std::string first = Progress();
  const std::string bytes = ReadHostFile(SaveFile());
  FillProgress(2);
  console::LimitNextFileWrite(kProgressRecordSaveSize / 2);
  EXPECT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaveFailed);
  EXPECT_TRUE(ReadHostFile(SaveFile()) == bytes) << "the first save's file as it was";
  EXPECT_EQ(Run(0, 4, 1, kSaveChecking), kSaveChecked);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_TRUE(Progress() == first);
}

// Closing the task object while a save is under way (its package open, its
// file being written) finishes that save: every step is at rest and the
// package closed, so the next save and load work as ever.
TEST_F(SaveDriverTest, ClosingTheTaskDuringASaveFinishesItAndTheNextSaveWorks) {
  FillProgress(1);
  ASSERT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  FillProgress(2);
  const std::string second = Progress();
  PrepareSaveDataBuffers(kDriver, 0, 1, 0);
  Driver()->thumbnail = kSaveDriverThumbnail;
  Driver()->thumbnailSize = sizeof(kThumbnailBytes);
  // The file's write is held until the task has seen its package open and
  // issued the write; then let go, and the task object is closed before
  // the task sees the write's end.
  auto bodies = GuestRef<StorageBodies>(kStorageBodiesAddress);
  console::HoldFileTransfers(true);
  for (int n = 0; n < 50 && console::HeldFileTransferCount() == 0; ++n) {
    ProcessSaveData(kDriver);
    vk8test::AwaitTrue([&] { return console::HeldFileTransferCount() != 0 || StorageStepRequestsLeft(); });
  }
  console::HoldFileTransfers(false);
  ASSERT_EQ(console::HeldFileTransferCount(), 1u);
  ASSERT_EQ(bodies->write.state, 4u) << "the package is open, its file being written";
  console::CompleteHeldFileTransfers();
  EndStorageTask(kSaveDriverTask);
  EXPECT_EQ(Task()->open, 0);
  EXPECT_EQ(Task()->kind, 0u);
  auto steps = StorageStepGlobals();
  for (const StorageStepState* step : {&steps->checkDevice, &steps->readDeviceData, &steps->openContent,
                                       &steps->createContent, &steps->closeContent, &steps->setThumbnail,
                                       &steps->openFileForRead, &steps->readFile, &steps->closeFile}) {
    EXPECT_EQ(step->pending, 0u) << "every step at rest";
  }
  EXPECT_EQ(steps->list.state, 0u);
  EXPECT_EQ(steps->write.state, 0u);
  EXPECT_EQ(bodies->write.state, 0u);

  OpenStorageTask();
  FillProgress(9);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_TRUE(Progress() == second) << "the save under way was finished";
  FillProgress(3);
  const std::string third = Progress();
  EXPECT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  FillProgress(9);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_TRUE(Progress() == third);
}

// Runs this test again in a process of its own with the variables added to
// its environment (output discarded); the child's id.
pid_t SpawnThisTest(const std::vector<std::string>& variables) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::string program = "/proc/self/exe";
  std::vector<std::string> environment;
  for (char** v = environ; *v != nullptr; ++v) {
    if (std::strncmp(*v, "GTEST_", 6) != 0) environment.push_back(*v);  // no shard or output of the parent's
  }
  environment.insert(environment.end(), variables.begin(), variables.end());
  std::vector<char*> argv{program.data(), filter.data(), nullptr};
  std::vector<char*> envp;
  for (std::string& v : environment) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A save whose process is killed half way through writing its file leaves
// the first save whole: the check finds it and the load gives it back; the
// next save clears what the killed one left.
TEST_F(SaveDriverTest, ASaveKilledHalfWayThroughItsWriteLeavesTheFirstWhole) {
  if (const char* ready = std::getenv("VK8_SAVE_CHILD_READY")) {
    // The child: saves over the parent's save and stops for good half way
    // through the write, once it has said so.
    vk8test::ScopedDataRoots parent{{{}, fs::path(std::getenv("VK8_SAVE_CHILD_ROOT")), {}, {}}};
    FillProgress(2);
    const std::string said = ready;
    console::PauseNextFileWrite(kProgressRecordSaveSize / 2, [said] {
      std::ofstream(said) << "half written\n";
      for (;;) ::pause();
    });
    Run(0, 1, 0, kSaveSaving);
    return;
  }
  FillProgress(1);
  ASSERT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  const std::string first = Progress();
  const fs::path file = SaveFile();
  const std::string bytes = ReadHostFile(file);
  const fs::path ready = dir_.path() / "child-half-written";
  const pid_t child = SpawnThisTest({"VK8_SAVE_CHILD_READY=" + ready.string(), "VK8_SAVE_CHILD_ROOT=" + dir_.path().string()});
  ASSERT_GT(child, 0);
  vk8test::AwaitTrue([&] { return fs::exists(ready); });
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // It died with half of its file written, beside the first save.
  const fs::path staged = dir_.path() / "content" / "00000001" / "00000001" / "staging" / "new" / "progress";
  std::vector<uintmax_t> sizes;
  std::error_code error;
  for (fs::directory_iterator it(staged, error), end; !error && it != end; it.increment(error)) {
    sizes.push_back(fs::file_size(it->path()));
  }
  EXPECT_EQ(sizes, std::vector<uintmax_t>{kProgressRecordSaveSize / 2});
  EXPECT_TRUE(ReadHostFile(file) == bytes) << "the first save's file as it was";
  FillProgress(3);
  EXPECT_EQ(Run(0, 4, 1, kSaveChecking), kSaveChecked);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_TRUE(Progress() == first);
  FillProgress(4);
  const std::string fourth = Progress();
  EXPECT_EQ(Run(0, 1, 0, kSaveSaving), kSaveSaved);
  EXPECT_FALSE(fs::exists(staged));
  FillProgress(5);
  EXPECT_EQ(Run(0, 3, 1, kSaveLoading), kSaveLoaded);
  EXPECT_TRUE(Progress() == fourth);
}

// A stream whose record did not fit is not saved.
TEST_F(SaveDriverTest, AnOverflowedStreamIsRefused) {
  PrepareSaveDataBuffers(kDriver, 0, 1, 0);
  EXPECT_EQ(ProcessSaveData(kDriver), kSaveSaving);
  GuestRef<SaveStream>(Driver()->stream)->overflowed = 1;
  EXPECT_EQ(ProcessSaveData(kDriver), kSaveSaveFailed);
  EXPECT_EQ(Task()->kind, 0u) << "nothing submitted";
}

TEST_F(SaveDriverTest, ADisplayNameKeeps127UnitsAndItsTerminator) {
  const uint32_t text = 0x40510000;
  Claim(text, 512);
  for (uint32_t i = 0; i < 200; ++i) WriteBE<uint16_t>(text + 2 * i, uint16_t('a' + i % 26));
  WriteBE<uint16_t>(text + 400, 0);
  SetStorageTaskDisplayName(kSaveDriverTask, text);
  EXPECT_EQ(DisplayName().size(), 127u);
  EXPECT_EQ(Task()->displayName[127], 0);
}

// The front end's least runner of the progress saves, one step per
// front-end frame, on the device the console's selector answers (1).
// The save-data dialog's flows on the driver and the content store, frame by
// frame: the screen is a recording of the dialog movie's views (a shown view
// is ready, the closed one at rest; an answer puts it at rest), everything
// else is the real routines.
class DialogOnDiskTest : public SaveDriverTest {
 protected:
  static constexpr uint32_t kRecord = 0x40540000;
  static constexpr uint32_t kOwner = 0x40541000;
  static constexpr uint32_t kMovie = 0x40542000;
  static constexpr uint32_t kWords = 0x40543000;  // reply, messageId, dialogOpen

  void SetUp() override {
    SaveDriverTest::SetUp();
    Claim(kSystemServices, sizeof(SystemServices));
    Claim(kRecord, sizeof(SaveDialogRecord));
    Claim(kOwner, sizeof(ScreenObject));
    Claim(kWords, 12);
    Claim(kSaveDialogImageData, kSaveDialogImageDataEnd - kSaveDialogImageData);
    WriteSaveDialogImageData();
    vk8test::InstallRoutines(&RegisterSaveDialogRoutines);
    InitSaveDialogRecord(kRecord, kMovie, kOwner);
    // The device the selector chose.
    GuestRef<SystemServices>(kSystemServices)->storageDevice = kDevice;
    UpdateSaveDataFlags(kDriver, kDevice);
    fakes_.Add(rex::HostRoutineAddress<&GotoNamedObjectLabel>(), [this](rex::PPCContext& c, uint8_t*) {
      const std::string view(rex::GuestStringView(c.r5.u32, 32));
      frame_views_.push_back(view);
      status_ = view == "close" ? 0 : 1;
    });
    fakes_.Add(rex::HostRoutineAddress<&PlayNamedObject>(), [](rex::PPCContext&, uint8_t*) {});
    fakes_.Add(rex::HostRoutineAddress<&RestartMovie>(), [this](rex::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kMovie);
      frame_views_.push_back("restart");
      status_ = 1;
    });
    fakes_.Add(rex::HostRoutineAddress<&StopVoiceLine>(), [this](rex::PPCContext&, uint8_t*) {
      frame_views_.push_back("music stops");
    });
    // The save's thumbnail (no language package is loaded here).
    fakes_.Add(rex::HostRoutineAddress<&PrepareSaveDataBuffers>(), [this](rex::PPCContext& c, uint8_t*) {
      PrepareSaveDataBuffers(c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32);
      Driver()->thumbnail = kSaveDriverThumbnail;
      Driver()->thumbnailSize = sizeof(kThumbnailBytes);
    });
  }
  SaveDialogRecord& R() { return *GuestRef<SaveDialogRecord>(kRecord); }
  // One frame: the runner, then the screen draws each view shown with the
  // message the runner left.
  void Frame() {
    RunSaveDataDialog(kRecord, status_, button_, kWords, kWords + 4, kWords + 8);
    for (const std::string& view : frame_views_) {
      shown_.push_back(view == "restart" || view == "music stops" ? view
                                                                 : view + " " + std::to_string(Load<int32_t>(kWords + 4)));
    }
    frame_views_.clear();
    AwaitFrameRequests();
  }
  // Frames until the flow waits for an answer or has finished.
  void ToAnswer() {
    for (int n = 0; n < 4000; ++n) {
      Frame();
      if (R().finished != 0 || (Load<int32_t>(kWords) == 0 && Waits(R().state))) return;
    }
    ADD_FAILURE() << "the flow did not come to a question";
  }
  static bool Waits(int32_t state) {
    for (int32_t s : {4, 6, 8, 11, 13, 17, 22, 23, 25}) {
      if (state == s) return true;
    }
    return false;
  }
  void Answer(int32_t button) {
    Store<int32_t>(kWords, 1);
    button_ = button;
    status_ = 0;
    ToAnswer();
  }
  // The screen starts an operation: once accepted its dialog-open byte is
  // set and the restarted dialog (the starter restarts its movie) is ready.
  void Start(int32_t operation, int32_t slot = -1) {
    shown_.clear();
    ASSERT_EQ(CheckMenuItemAction(kRecord, operation, slot), 1u);
    Store<uint8_t>(kWords + 8, 1);
    status_ = 1;
    ToAnswer();
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> s = shown_;
    shown_.clear();
    return s;
  }
  using Views = std::vector<std::string>;
  int32_t status_ = 0;
  int32_t button_ = 0;
  std::vector<std::string> shown_;
  std::vector<std::string> frame_views_;
};

// A save to an empty device: the check finds nothing (outcome 3), the
// confirmed save asks the other question and writes the progress; a second
// save finds the first, asks the usual question and replaces it.
TEST_F(DialogOnDiskTest, ASaveToAnEmptyDeviceThenOverIt) {
  FillProgress(3);
  WriteBE<uint32_t>(kPlayTimeSeconds, 61);
  Start(2);
  EXPECT_EQ(Shown(), (Views{"busy 9004003", "close 9004003"}));
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().outcome, 3) << "no save there";
  EXPECT_FALSE(fs::exists(PackageFolder("progress")));

  Start(4);
  EXPECT_EQ(Shown(), (Views{"question_alt 9004012"}));
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"busy 9004013", "notice 9004016"}));
  EXPECT_EQ(R().state, 13);
  EXPECT_EQ(R().outcome, 4);
  Answer(0);
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().state, 0);
  const std::string first = ReadHostFile(SaveFile());
  ASSERT_EQ(first.size(), kProgressRecordSaveSize);
  EXPECT_EQ(uint8_t(first[0]), kProgressRecordVersion);
  EXPECT_EQ(first.substr(330, 4), std::string("\x3D\0\0\0", 4));

  WriteBE<uint32_t>(kPlayTimeSeconds, 200);
  Start(2);
  EXPECT_EQ(Shown(), (Views{"busy 9004003", "close 9004003"}));
  EXPECT_EQ(R().outcome, 0) << "a save found";
  EXPECT_EQ(R().saveInUse, 1);
  Start(4);
  EXPECT_EQ(Shown(), (Views{"question 9004011"}));
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"busy 9004013", "notice 9004016"}));
  Answer(0);
  EXPECT_EQ(ReadHostFile(SaveFile()).substr(330, 4), std::string("\xC8\0\0\0", 4)) << "the save replaced";
}

// A load of a cut save: the check says damaged, the notice leads to the
// question, whose second answer closes (outcome 1). A whole save of another
// version passes the check and fails the confirmed load, which falls back
// to the first attempt; the file stays as it was.
TEST_F(DialogOnDiskTest, ALoadOfADamagedSave) {
  FillProgress(3);
  Start(4);
  Answer(1);
  Answer(0);
  const fs::path file = SaveFile();
  ASSERT_FALSE(file.empty());

  fs::resize_file(file, 5000);
  Start(3);
  EXPECT_EQ(Shown(), (Views{"busy 9004003", "notice 9004007"}));
  Answer(0);
  EXPECT_EQ(Shown(), (Views{"question 9004022"}));
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"close 9004022"}));
  ToAnswer();
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().outcome, 1);
  EXPECT_EQ(fs::file_size(file), 5000u);

  fs::resize_file(file, kProgressRecordSaveSize);
  {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.put(char(kProgressRecordVersion + 1));
  }
  FillProgress(9);
  const std::string before = Progress();
  Start(3);
  EXPECT_EQ(Shown(), (Views{"busy 9004003", "close 9004003"}));
  EXPECT_EQ(R().saveInUse, 1);
  Start(6);
  EXPECT_EQ(Shown(), (Views{"question 9004017"}));
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"busy 9004018", "notice 9004007"}));
  EXPECT_EQ(R().operation, 3) << "back to the first attempt";
  EXPECT_EQ(R().state, 4);
  EXPECT_EQ(uint8_t(ReadHostFile(file)[0]), kProgressRecordVersion + 1);
}

// The device goes while a confirmed save runs: the save fails, its notice
// (the operation back to its first attempt) is met by the device watch's
// question; choosing a device opens the selector, and with the device back
// the flow starts again from its first attempt (a check, which finds no
// save: outcome 3).
TEST_F(DialogOnDiskTest, TheDeviceGoesDuringASave) {
  FillProgress(3);
  Start(4);
  EXPECT_EQ(Shown(), (Views{"question 9004011"}));
  Store<int32_t>(kWords, 1);
  button_ = 1;
  status_ = 0;
  Frame();
  ASSERT_EQ(R().state, 12) << "the save runs";
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  ToAnswer();
  Frame();  // the notice's next frame, not answered: the device watch
  EXPECT_EQ(Shown(), (Views{"busy 9004013", "notice 9004015", "device_lost 9004015"}));
  EXPECT_EQ(R().state, 8);
  EXPECT_EQ(R().operation, 2);
  EXPECT_EQ(R().deviceLost, 1);
  EXPECT_FALSE(fs::exists(PackageFolder("progress")) && !SaveFile().empty()) << "nothing saved";
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kPresent);
  Answer(1);  // choose a device: the selector answers at once with device 1
  EXPECT_EQ(Shown(), (Views{"close 9004015", "restart", "busy 9004003", "close 9004003"}));
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().outcome, 3);
  EXPECT_EQ(R().operation, 2);
}

// The front end's start-up load (operation 8: the device selector, then the
// check and the load) and the menu's save (operation 4), as three runs of
// the program: no save at first (the no-save question answered no: nothing
// is written), the save after a race with the play time of its write, and
// the next run's load bringing every saved word back. Each final code is
// said in the log.
TEST_F(DialogOnDiskTest, TheStartUpLoadFindsNothingTheSaveWritesAndTheNextStartLoads) {
  vk8test::LogCapture log;
  FillProgress(5);
  Start(8);
  EXPECT_EQ(Shown(), (Views{"restart", "device_result 0"})) << "no save: the device's result";
  EXPECT_EQ(R().state, 22);
  Answer(0);
  EXPECT_EQ(Shown(), (Views{"question_alt 9004012"})) << "a new save?";
  Answer(0);
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().state, 0);
  EXPECT_TRUE(log.Contains("[save] no progress save on device 1: the defaults stay"));
  EXPECT_FALSE(fs::exists(PackageFolder("progress")) && !SaveFile().empty()) << "no is no save";

  WriteBE<uint32_t>(kPlayTimeSeconds, 95);
  Start(4);
  EXPECT_EQ(Shown(), (Views{"question 9004011"}));
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"busy 9004013", "notice 9004016"}));
  Answer(0);
  EXPECT_EQ(R().finished, 1);
  EXPECT_TRUE(log.Contains("[save] progress saved: 72192 bytes, play time 95 s"));
  // The file: the record's version byte first, the play time low byte
  // first at 330 to 333.
  const std::string file = ReadHostFile(SaveFile());
  ASSERT_EQ(file.size(), kProgressRecordSaveSize);
  EXPECT_EQ(uint8_t(file[0]), kProgressRecordVersion);
  EXPECT_EQ(file.substr(330, 4), std::string("\x5F\0\0\0", 4));
  const std::string saved = Progress();

  // The next run: another progress, the record bound again; the load finds
  // the save and brings every saved word back.
  log.Clear();
  FillProgress(77);
  WriteBE<uint32_t>(kPlayTimeSeconds, 0);
  ASSERT_NE(Progress(), saved);
  InitSaveDialogRecord(kRecord, kMovie, kOwner);
  Start(8);
  EXPECT_EQ(Shown(), (Views{"restart", "busy 9004031", "close 9004031"}));
  ToAnswer();
  EXPECT_EQ(R().finished, 1);
  EXPECT_TRUE(log.Contains("[save] progress loaded: play time 95 s"));
  EXPECT_FALSE(log.Contains("[save] no progress save"));
  EXPECT_EQ(ReadBE<uint32_t>(kPlayTimeSeconds), 95u);
  EXPECT_TRUE(Progress() == saved) << "the saved progress back";
}

// A cut save at start-up: the check says damaged (said in the log), the
// notice leads to the question, whose yes goes on without the load; the
// progress is left as it was and the file as it is.
TEST_F(DialogOnDiskTest, TheStartUpLoadOfACutSaveGoesOnWithoutIt) {
  FillProgress(3);
  Start(4);
  Answer(1);
  Answer(0);
  const fs::path file = SaveFile();
  ASSERT_FALSE(file.empty());
  fs::resize_file(file, 5000);

  vk8test::LogCapture log;
  FillProgress(9);
  const std::string before = Progress();
  InitSaveDialogRecord(kRecord, kMovie, kOwner);
  Start(8);
  EXPECT_EQ(Shown(), (Views{"restart", "notice 9004007"}));
  Answer(0);
  EXPECT_EQ(Shown(), (Views{"question 9004022"}));
  Answer(1);
  ToAnswer();
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().outcome, 1);
  EXPECT_TRUE(log.Contains("[save] the progress save is damaged (code 5): the defaults stay"));
  EXPECT_FALSE(log.Contains("[save] progress loaded"));
  EXPECT_TRUE(Progress() == before) << "the progress as it was";
  EXPECT_EQ(fs::file_size(file), 5000u);
}

// Without the device the start-up load finds nothing to load: the device's
// result, and no at the new-save question writes nothing.
TEST_F(DialogOnDiskTest, WithoutTheDeviceTheStartUpLoadEndsOnTheDevicesResult) {
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  Start(8);
  EXPECT_EQ(Shown(), (Views{"restart", "device_result 0"}));
  Answer(0);
  Answer(0);
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(GuestRef<StorageTask>(kSaveDriverTask)->kind, 0u) << "nothing ran on the content store";
}

// The race saved through the dialog into a new slot of set 1 (the list for
// saving, then the confirmed save of a new slot) and loaded back from it
// (the list, then the confirmed load of slot 0): each final code said in
// the log with the slot and the bytes of its file.
TEST_F(DialogOnDiskTest, ARaceSavedIntoANewSlotOfSetOneAndLoadedBackIsSaidInTheLog) {
  constexpr uint32_t kCapture = 0x40600000;
  Claim(kSlotBodiesAddress, sizeof(SlotBodies));
  Claim(kSlotDataFileName, 12);
  WriteSaveDataTables();
  const uint32_t size = MakeRaceCapture(kCapture);
  const std::string race = GuestBytes(kCapture, size);
  vk8test::LogCapture log;
  Start(15);
  EXPECT_EQ(Shown(), (Views{"busy_tip 9004003", "close 9004003"})) << "the list for saving";
  ToAnswer();
  ASSERT_EQ(R().finished, 1);
  EXPECT_EQ(Driver()->firstFreeSlot, 0);
  Start(16, -1);
  EXPECT_EQ(Shown(), (Views{"question_alt 9004036"})) << "a new slot?";
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"busy 9004013", "notice 9004016"}));
  Answer(0);
  EXPECT_EQ(R().finished, 1);
  const std::string saved = fmt::format("[save] race saved in slot 0 of set 1: {} bytes", size + 5);
  EXPECT_TRUE(log.Contains(saved)) << saved;
  fs::path file;
  for (const auto& entry : fs::directory_iterator(PackageFolder("raceslot00"))) file = entry.path();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(fs::file_size(file), size + 5);

  std::memset(GuestToHost(kCapture), 0, size);
  Start(11);
  EXPECT_EQ(Shown(), (Views{"busy_tip 9004003", "close 9004003"})) << "the list";
  ToAnswer();
  ASSERT_EQ(Driver()->slotSummaryCount, 1);
  Start(12, 0);
  EXPECT_EQ(Shown(), (Views{"question 9004037"})) << "load slot 0?";
  Answer(1);
  EXPECT_EQ(Shown(), (Views{"busy 9004018", "notice 9004020"}));
  Answer(0);
  EXPECT_EQ(R().finished, 1);
  const std::string loaded = fmt::format("[save] race loaded from slot 0: {} bytes", size + 5);
  EXPECT_TRUE(log.Contains(loaded)) << loaded;
  EXPECT_EQ(GuestBytes(kCapture, size), race) << "the race back in the capture";
}

// Slot lists and searches turn the storage task's slot table into the
// driver's summaries; a set-2 load takes its table position from the
// search's summary.
class SlotSummariesTest : public SaveDriverTest {
 protected:
  // Entry k of the table: slot number, size, date, the four input bytes,
  // time and name from k; `damaged` marks it unreadable.
  void PutEntry(int k, uint8_t slot, bool damaged) {
    SaveSlotEntry& e = Task()->slots[k];
    std::memset(&e, 0, sizeof(e));
    e.present = 1;
    e.damaged = damaged ? 1 : 0;
    e.sizeKB = uint16_t(100 + k);
    e.year = uint16_t(2020 + k);
    e.month = uint8_t(1 + k);
    e.day = uint8_t(10 + k);
    e.slotNumber = slot;
    auto* bytes = reinterpret_cast<uint8_t*>(&e);
    for (int i = 0; i < 4; ++i) bytes[43 + i] = uint8_t(10 * k + i + 1);
    e.word = uint32_t(3000 * 61 + k);
    std::snprintf(e.text, sizeof(e.text), "Player %d", k);
  }
  // Every summary's words hold a pattern (to see what a build leaves).
  void PatternSummaries() { std::memset(&Driver()->slotSummaries, 0x5A, sizeof(Driver()->slotSummaries)); }
  static constexpr uint32_t kPattern = 0x5A5A5A5A;
  void ExpectFields(const SaveSlotSummary& s, int k) {
    EXPECT_EQ(s.sizeKB, uint32_t(100 + k));
    EXPECT_EQ(s.year, uint32_t(2020 + k));
    EXPECT_EQ(s.month, uint32_t(1 + k));
    EXPECT_EQ(s.day, uint32_t(10 + k));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.inputs[i], uint32_t(10 * k + i + 1)) << i;
    EXPECT_EQ(s.time, uint32_t(3000 * 61 + k));
    EXPECT_EQ(std::string(s.playerName, strnlen(s.playerName, 16)), "Player " + std::to_string(k));
  }
};

TEST_F(SlotSummariesTest, AListCopiesEachEntryAndMarksTheUnusableOnes) {
  PutEntry(0, 0, false);
  PutEntry(1, 2, true);
  PutEntry(2, 5, false);
  Task()->slotCount = 3;
  PatternSummaries();
  BuildSlotSummaries(kDriver, 2);
  EXPECT_EQ(Driver()->slotSummaryCount, 3);
  const int32_t kinds[] = {2, -1, 2};
  const uint32_t slots[] = {0, 2, 5};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const SaveSlotSummary& s = Driver()->slotSummaries[k];
    EXPECT_EQ(s.kind, kinds[k]);
    EXPECT_EQ(s.slotNumber, slots[k]);
    ExpectFields(s, k);  // an unusable entry's fields too
    EXPECT_EQ(s.entryIndex, kPattern) << "a list leaves the table position";
  }
  EXPECT_EQ(Driver()->slotSummaries[3].kind, int32_t(kPattern)) << "nothing past the count";
  BuildSlotSummaries(kDriver, 3);
  EXPECT_EQ(Driver()->slotSummaries[0].kind, 3) << "set 2's list";

  // A listing of more than the table holds: the table's 60.
  for (int k = 0; k < kSaveSlotCount; ++k) PutEntry(k, uint8_t(k), false);
  Task()->slotCount = 75;
  BuildSlotSummaries(kDriver, 2);
  EXPECT_EQ(Driver()->slotSummaryCount, kSaveSlotCount);
  EXPECT_EQ(Driver()->slotSummaries[kSaveSlotCount].kind, int32_t(kPattern));
}

TEST_F(SlotSummariesTest, ASearchNumbersItsSummariesByTablePosition) {
  PutEntry(0, 7, false);
  PutEntry(1, 8, true);
  PutEntry(2, 9, false);
  Task()->slotCount = 3;
  PatternSummaries();
  Driver()->slotSummaryCount = 0;  // as the search's first state leaves it
  BuildSearchSummaries(kDriver);
  EXPECT_EQ(Driver()->slotSummaryCount, 3) << "every entry counts";
  const SaveSlotSummary* s = Driver()->slotSummaries;
  EXPECT_EQ(s[0].kind, 3);
  EXPECT_EQ(s[0].entryIndex, 0u);
  ExpectFields(s[0], 0);
  EXPECT_EQ(s[0].slotNumber, kPattern) << "a search does not write the slot number";
  EXPECT_EQ(s[1].kind, -1);
  EXPECT_EQ(s[1].entryIndex, kPattern) << "an unusable entry gets its kind only";
  EXPECT_EQ(s[1].sizeKB, kPattern);
  EXPECT_EQ(s[2].kind, 3);
  EXPECT_EQ(s[2].entryIndex, 2u);
  ExpectFields(s[2], 2);

  // The set-2 load's table position: the search's, none outside the list.
  struct Case {
    int32_t index, position;
  };
  for (const Case c : {Case{0, 0}, {2, 2}, {3, -1}, {-1, -1}, {100, -1}, {1 << 20, -1}}) {
    EXPECT_EQ(SlotEntryIndexOfSummary(kDriver, c.index), c.position) << c.index;
  }
  // A count that is not the driver's own stops at the summaries' end.
  Driver()->slotSummaryCount = 99;
  BuildSearchSummaries(kDriver);
  EXPECT_EQ(Driver()->slotSummaryCount, kSaveSlotSummaryCount);
}

// A load of a summary outside the list fails before any storage work.
TEST_F(SlotSummariesTest, ALoadOfASummaryOutsideTheListFailsAtOnce) {
  PutEntry(0, 4, false);
  Task()->slotCount = 1;
  Driver()->slotSummaryCount = 0;
  BuildSearchSummaries(kDriver);
  for (uint32_t state : {24u, 38u}) {
    for (int32_t index : {1, -1, 100}) {
      Driver()->state = state;
      Driver()->selectedSummary = index;
      Task()->kind = 0;
      EXPECT_EQ(ProcessSaveData(kDriver), kSaveLoadFailed) << state << " " << index;
      EXPECT_EQ(Task()->kind, 0u) << "nothing submitted";
      EXPECT_EQ(Driver()->state, 0u);
    }
  }
}


// Race data in slots: the capture buffer saved into a new slot of set 1 by
// the driver, listed and loaded back; the stored block's checks.
class RaceDataSlotsTest : public SaveDriverTest {
 protected:
  static constexpr uint32_t kCapture = 0x40600000;
  void SetUp() override {
    SaveDriverTest::SetUp();
    Claim(kSlotBodiesAddress, sizeof(SlotBodies));
    Claim(kSlotDataFileName, 12);
    WriteSaveDataTables();
    race_size_ = MakeRaceCapture(kCapture);
    saved_setup_ = SetupBytes();
    ASSERT_GT(race_size_, 100u);
  }
  CaptureRecordFields& Capture() { return *GuestRef<CaptureRecordFields>(CaptureRecord()); }
  std::string SetupBytes() { return GuestBytes(kGameStateRaceSetupAddress, kGameRaceSetupSize); }
  // The one data file of set 1's slot package.
  fs::path SlotFile(int slot) {
    fs::path file;
    for (const auto& entry : fs::directory_iterator(SlotFolder(slot))) file = entry.path();
    return file;
  }
  uint32_t race_size_ = 0;
  std::string saved_setup_;  // the set-up block the capture holds
  fs::path SlotFolder(int slot) {
    char name[16];
    std::snprintf(name, sizeof(name), "raceslot%02d", slot);
    return PackageFolder(name);
  }
};

TEST_F(RaceDataSlotsTest, ARaceSavedIntoANewSlotIsListedAndLoadsBack) {
  const uint32_t size = race_size_;
  const std::string race = GuestBytes(kCapture, size);
  EXPECT_EQ(Run(1, 2, 0, kSaveChecking), kSaveChecked) << "the list for saving";
  EXPECT_EQ(Driver()->slotSummaryCount, 0);
  EXPECT_EQ(Driver()->firstFreeSlot, 0);
  Driver()->selectedSummary = -1;
  Driver()->slotTime = 3000 * 61 + 3;
  std::memcpy(Driver()->playerName, "Racer", 6);
  EXPECT_EQ(Run(1, 1, 0, kSaveSaving), kSaveSaved);
  ASSERT_TRUE(fs::is_directory(SlotFolder(0)));
  const std::string stored = ReadHostFile(SlotFile(0));
  ASSERT_EQ(stored.size(), 5u + size) << "the version byte, the length, the race";
  EXPECT_EQ(uint8_t(stored[0]), 100);
  EXPECT_EQ(uint32_t(uint8_t(stored[1]) | uint8_t(stored[2]) << 8 | uint8_t(stored[3]) << 16), size)
      << "least significant byte first";
  EXPECT_EQ(stored.substr(5), race);

  // A set-1 load hands nothing on: the set-up the game holds stays.
  std::memset(GuestToHost(kCapture), 0, size);
  Capture().size = 1;
  WriteBE<uint8_t>(kGameStateRaceSetupAddress + 100, 0xA5);
  const std::string setup = SetupBytes();
  EXPECT_EQ(Run(1, 4, 0, kSaveChecking), kSaveChecked);
  ASSERT_EQ(Driver()->slotSummaryCount, 1);
  const SaveSlotSummary& s = Driver()->slotSummaries[0];
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.slotNumber, 0u);
  EXPECT_EQ(s.time, 3000u * 61 + 3);
  EXPECT_EQ(std::string(s.playerName), "Racer");
  Driver()->selectedSummary = 0;
  EXPECT_EQ(Run(1, 3, 0, kSaveLoading), kSaveLoaded);
  EXPECT_EQ(Capture().size, size) << "the stored length";
  EXPECT_EQ(GuestBytes(kCapture, size), race);
  EXPECT_EQ(SetupBytes(), setup) << "set 1 reads the race without applying it";
}

// A stored race the capture reader refuses (its first word not 0, or cut
// short inside its set-up chunk) loads in neither set: 5, the capture the
// game holds kept whole (bytes and size), nothing applied.
TEST_F(RaceDataSlotsTest, AStoredRaceTheCaptureReaderRefusesLoadsInNeitherSet) {
  const uint32_t size = race_size_;
  const std::string race = GuestBytes(kCapture, size);
  Driver()->selectedSummary = -1;
  ASSERT_EQ(Run(1, 2, 0, kSaveChecking), kSaveChecked);
  ASSERT_EQ(Run(1, 1, 0, kSaveSaving), kSaveSaved);
  ASSERT_EQ(Run(2, 0, 0, kSaveChecking), kSaveChecked);
  ASSERT_EQ(Run(3, 1, 0, kSaveSaving), kSaveSaved);
  const fs::path set1 = SlotFile(0);
  fs::path set2;
  for (const auto& entry : fs::directory_iterator(PackageFolder("onlineslot00"))) set2 = entry.path();
  const std::string stored = ReadHostFile(set1);
  ASSERT_EQ(stored, ReadHostFile(set2));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string first_word = stored;
  first_word[8] = 1;
  // The length the block gives stays the cut file's (the block's own
  // checks pass), the capture inside it is cut in its set-up chunk.
  std::string cut = stored.substr(0, 5 + 30);
  cut[1] = char(30);
  cut[2] = cut[3] = cut[4] = 0;
  const Case cases[] = {{"a first word that is not 0", first_word}, {"cut in the set-up chunk", cut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& file : {set1, set2}) std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::memset(GuestToHost(kCapture), 0x3C, size);
    Capture().size = 77;
    const std::string held = GuestBytes(kCapture, size);
    WriteBE<uint8_t>(kGameStateRaceSetupAddress + 100, 0x5A);
    const std::string setup = SetupBytes();
    ASSERT_EQ(Run(1, 4, 0, kSaveChecking), kSaveChecked);
    Driver()->selectedSummary = 0;
    EXPECT_EQ(Run(1, 3, 0, kSaveLoading), kSaveDamaged) << "set 1";
    ASSERT_EQ(Run(3, 0, 0, kSaveChecking), kSaveChecked) << "the search";
    Driver()->selectedSummary = 0;
    Driver()->slotTime = 777;
    EXPECT_EQ(Run(3, 3, 0, kSaveLoading), kSaveDamaged) << "set 2";
    EXPECT_EQ(Driver()->slotTime, 777u);
    EXPECT_EQ(GuestBytes(kCapture, size), held);
    EXPECT_EQ(Capture().size, 77u);
    EXPECT_EQ(SetupBytes(), setup);
  }
  // The race whole again: set 2 applies it (the set-up the capture holds).
  for (const fs::path& file : {set1, set2}) std::ofstream(file, std::ios::binary | std::ios::trunc) << stored;
  ASSERT_EQ(Run(3, 0, 0, kSaveChecking), kSaveChecked);
  Driver()->selectedSummary = 0;
  EXPECT_EQ(Run(3, 3, 0, kSaveLoading), kSaveLoaded);
  EXPECT_EQ(GuestBytes(kCapture, size), race);
  EXPECT_EQ(SetupBytes()[100], saved_setup_[100]) << "the saved set-up applied";
}

// The game flow's result record after a race is the driver's slot inputs:
// the slot saved next carries the race's kind, course key, the two entry
// words, the local place's time and the player's name, which the next list
// decodes from the slot's file name. A record written after the save changes
// nothing stored.
TEST_F(RaceDataSlotsTest, ASlotSavedAfterARaceCarriesItsCourseTimeAndName) {
  console::ResetUserServices();
  console::UserProfile p = console::GetUserProfile(0);
  p.signin_state = 1;
  p.name = "Slot Racer";
  console::SetUserProfile(0, p);
  GameRaceSetup().event.raceKind = 0u;
  GameRaceSetup().course.courseKey = 3u;
  GameRaceSetup().event.recordClass = 2;
  GameRaceSetup().players[0].words[kEntryCarKey / 4] = 100u;
  Claim(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
  Results().localPlace = 1;
  Results().resultTimes[0] = 11;
  Results().resultTimes[1] = 3000 * 75 + 1234;  // 1:15.411
  FillRaceResultRecord();
  Driver()->selectedSummary = -1;
  ASSERT_EQ(Run(1, 2, 0, kSaveChecking), kSaveChecked) << "the list for saving";
  ASSERT_EQ(Run(1, 1, 0, kSaveSaving), kSaveSaved);
  GameRaceSetup().course.courseKey = 4u;
  Results().resultTimes[1] = 5;
  p.name = "Later";
  console::SetUserProfile(0, p);
  FillRaceResultRecord();
  ASSERT_EQ(Run(1, 4, 0, kSaveChecking), kSaveChecked);
  ASSERT_EQ(Driver()->slotSummaryCount, 1);
  const SaveSlotSummary& s = Driver()->slotSummaries[0];
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.inputs[0], 0u) << "race kind 0";
  EXPECT_EQ(s.inputs[1], 3u) << "the course key";
  EXPECT_EQ(s.inputs[2], 2u) << "the record class word";
  EXPECT_EQ(s.inputs[3], 100u) << "the first player's car key";
  EXPECT_EQ(s.time, 3000u * 75 + 1234) << "the local place's time";
  EXPECT_EQ(std::string(s.playerName), "Slot Racer");
  console::ResetUserServices();
}

TEST_F(RaceDataSlotsTest, AStoredBlockOfAnotherVersionOrWithoutABufferIsNotLoaded) {
  const uint32_t size = race_size_;
  Driver()->selectedSummary = -1;
  ASSERT_EQ(Run(1, 2, 0, kSaveChecking), kSaveChecked);
  ASSERT_EQ(Run(1, 1, 0, kSaveSaving), kSaveSaved);
  const fs::path file = SlotFile(0);
  std::string stored = ReadHostFile(file);
  stored[0] = char(99);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << stored;
  std::memset(GuestToHost(kCapture), 0, size);
  ASSERT_EQ(Run(1, 4, 0, kSaveChecking), kSaveChecked);
  Driver()->selectedSummary = 0;
  EXPECT_EQ(Run(1, 3, 0, kSaveLoading), kSaveDamaged);
  EXPECT_EQ(GuestBytes(kCapture, size), std::string(size, '\0')) << "nothing copied";
  EXPECT_EQ(Capture().size, size) << "the capture's size kept";
  stored[0] = char(100);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << stored;
  Capture().buffer = 0;
  EXPECT_EQ(Run(1, 3, 0, kSaveLoading), kSaveDamaged) << "no buffer to take the race";
}

TEST_F(RaceDataSlotsTest, ARefusedRaceOfSetTwoIsNotHandedOnAndKeepsTheInputs) {
  // A capture the race reader refuses (its first word is not 0).
  std::memset(GuestToHost(kCapture), 0xEE, 3000);
  Driver()->selectedSummary = -1;
  ASSERT_EQ(Run(2, 0, 0, kSaveChecking), kSaveChecked);
  ASSERT_EQ(Run(3, 1, 0, kSaveSaving), kSaveSaved);
  ASSERT_EQ(Run(3, 0, 0, kSaveChecking), kSaveChecked) << "the search";
  ASSERT_EQ(Driver()->slotSummaryCount, 1);
  Driver()->selectedSummary = 0;
  Driver()->slotTime = 777;
  Driver()->gameStateWord = 555;
  EXPECT_EQ(Run(3, 3, 0, kSaveLoading), kSaveDamaged);
  EXPECT_EQ(Driver()->slotTime, 777u);
  EXPECT_EQ(Driver()->gameStateWord, 555u);
}


TEST_F(RaceDataSlotsTest, AnUploadedRaceIsStoredOnlineAndARefusedDownloadIsNotHandedOn) {
  vk8test::ScopedOnlineService service;
  const uint64_t own = console::GetUserProfile(0).xuid;
  Driver()->transferUser = 0;
  Driver()->transferId = 7;
  EXPECT_EQ(Run(1, 5, 0, kSaveUploading), kSaveUploaded);
  const std::optional<std::vector<uint8_t>> item = console::StoredOnlineItem(own, "1/00000007/racedata");
  ASSERT_TRUE(item.has_value());
  ASSERT_EQ(item->size(), 5u + race_size_);
  EXPECT_EQ((*item)[0], 100);
  EXPECT_EQ(std::string(item->begin() + 5, item->end()), GuestBytes(kCapture, race_size_));
  const std::string race = GuestBytes(kCapture, race_size_);
  // Downloaded back: the capture restored and applied, then the inputs from
  // the game state's words (the values put there before are the race's
  // after it is applied).
  WriteBE<uint32_t>(kGameStateObjectAddress + 0x358D4, 41);
  WriteBE<uint32_t>(kGameStateObjectAddress + 0x3467C, 42);
  WriteBE<uint32_t>(kGameStateObjectAddress + 0x34864, 43);
  std::memset(GuestToHost(kCapture), 0, race_size_);
  WriteBE<uint8_t>(kGameStateRaceSetupAddress + 100, 0x5A);
  Driver()->ownerId = own;
  EXPECT_EQ(Run(1, 6, 0, kSaveDownloading), kSaveDownloaded);
  EXPECT_EQ(GuestBytes(kCapture, race_size_), race);
  EXPECT_EQ(SetupBytes()[100], saved_setup_[100]) << "applied";
  // (The words as the applied race leaves them: its slot stores lie there.)
  EXPECT_EQ(Driver()->slotInputs[2], ReadBE<uint32_t>(kGameStateObjectAddress + 0x358D4));
  EXPECT_EQ(Driver()->slotInputs[3], ReadBE<uint32_t>(kGameStateObjectAddress + 0x3467C));
  EXPECT_EQ(Driver()->gameStateWord, ReadBE<uint32_t>(kGameStateObjectAddress + 0x34864));
  EXPECT_NE(Driver()->slotInputs[2], 41u);
  // A stored race the capture reader refuses: not handed on, the capture
  // the game holds kept.
  std::memset(GuestToHost(kCapture), 0xEE, race_size_);
  ASSERT_EQ(Run(1, 5, 0, kSaveUploading), kSaveUploaded);
  WriteBytes(kCapture, race.data(), race.size());
  Driver()->gameStateWord = 555;
  EXPECT_EQ(Run(1, 6, 0, kSaveDownloading), kSaveDownloadFailed);
  EXPECT_EQ(Driver()->gameStateWord, 555u);
  EXPECT_EQ(GuestBytes(kCapture, race_size_), race);
  Driver()->ownerId = own + 1;
  EXPECT_EQ(Run(1, 6, 0, kSaveDownloading), kSaveDownloadFailed) << "no item of that player";
}

}  // namespace
}  // namespace save_test

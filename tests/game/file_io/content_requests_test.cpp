// The storage-device watch and the content-package requests over the
// console's folder store.
#include <spdlog/spdlog.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/content.h"
#include "console/files.h"
#include "console/status.h"
#include "console/xnotify.h"
#include "file_io_test.h"
#include "game/support/guest.h"
#include "rex/logging.h"

namespace file_io_test {
namespace {

using namespace game;
namespace fs = std::filesystem;

constexpr uint32_t kDevice = 1;
constexpr uint32_t kOtherDevice = 2;
constexpr uint32_t kEntries = 0x40300000;
// The status of an enumeration that finds nothing at all. One that runs out after some entries
// returns their count instead.
constexpr int32_t kNoMoreItems = IoSystemError(18);

// Fixture that starts each test with the content devices reset, an enabled watch without old
// notifications, and two recording callbacks. Requests go through Run, which pairs the id of a
// request with the result word that Word() handed out last.
class ContentRequests : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    // Tests set devices to full or absent, and that state would reach the next test.
    console::ResetContentDevices();
    auto watch = Watch();
    // Drop what earlier tests left for the listener.
    const uint32_t id = ResultWord(), parameter = ResultWord();
    // Reads until the listener has nothing left. A notification from an earlier test would
    // otherwise be taken by this test's first pump and reported as a change.
    while (console::XNotifyGetNext(watch->listener, 0, id, parameter) != 0) {
    }
    // Cleared first, so that EnableDeviceWatch starts from a disabled watch whatever the test
    // before left in it.
    watch->watchEnabled = 0;
    EnableDeviceWatch();
    arrivals_ = Recorder();
    removals_ = Recorder();
    // Calls from both recorders end up in one list of completions. The values 0xA0 and 0xB0 tell
    // arrivals from removals there.
    SetDeviceArrivalCallback(arrivals_, 0xA0);
    SetDeviceRemovalCallback(removals_, 0xB0);
  }
  void TearDown() override {
    SetDeviceArrivalCallback(0, 0);  // the watch outlives the test's routines
    SetDeviceRemovalCallback(0, 0);
    console::ResetContentDevices();
    FileIoTest::TearDown();
  }

  // The watch lies at a fixed guest address. The reference leads to the live record, so a test can
  // both read it and change it, for example to switch the watch off.
  static GuestRef<DeviceWatch> Watch() { return GuestRef<DeviceWatch>(kDeviceWatch); }

  // A UTF-16 text in guest memory.
  uint32_t Wide(std::u16string_view text) {
    // Reserves two bytes for each unit and two for the end: "Saved game" has 10 units and needs 22
    // bytes. The filler is then overwritten with big-endian units, and the terminator is written
    // explicitly.
    const uint32_t address = Text(std::string(text.size() * 2 + 2, 'x'));
    for (std::size_t i = 0; i < text.size(); ++i) WriteBE<uint16_t>(address + 2 * uint32_t(i), text[i]);
    WriteBE<uint16_t>(address + 2 * uint32_t(text.size()), 0);
    return address;
  }
  // An id of 0 or less is already the result, and waiting for it would never end. The argument is
  // evaluated before this body, so a Word() inside it has set last_word_ by the time it is read.
  int32_t Run(int32_t id) { return id <= 0 ? id : AwaitResult(id, last_word_); }
  uint32_t Word() { return last_word_ = ResultWord(); }
  int32_t Create(std::string_view name, uint32_t device = kDevice) {
    // On success the package stays open, so tests call Close before they delete it or create
    // another.
    return Run(ContentRequestCreateAlways(0, device, Wide(u"Saved game"), Text(name), 0, 0, Word()));
  }
  int32_t Open(std::string_view name) {
    return Run(ContentRequestOpenExisting(0, kDevice, 1, Wide(u"Saved game"), Text(name), 0, Word()));
  }
  int32_t Close() { return Run(ContentRequestCloseRoot(0, Word())); }
  int32_t EnumerateAll(uint32_t device, uint32_t capacity) {
    // There is room for four entries, so a capacity above 4 must not be passed.
    Claim(kEntries, 4 * sizeof(EnumerationEntry));
    return Run(ContentRequestEnumerateAll(0, device, 1, kEntries, capacity, 0, Word()));
  }
  // A type 28 request: no front end queues it.
  int32_t Delete(std::string_view name) {
    // Builds the record by hand: param2 takes the device, param4 the wide display name and param5
    // the package name.
    const uint32_t request = AllocIoRequest(kIoRequestContentDelete);
    auto record = GuestRef<FileRequest>(request);
    record->priority = 5;
    record->param1 = 0;
    record->param2 = kDevice;
    record->param4 = Wide(u"Saved game");
    record->param5 = Text(name);
    return Run(QueueIoRequest(request, 0, Word()));
  }
  fs::path TypeFolder(uint32_t device = kDevice) {
    // Eight hexadecimal digits and the terminator. Device 1 gives content/00000001/00000001, whose
    // last part is the same for both devices.
    char part[9];
    std::snprintf(part, sizeof(part), "%08X", device);
    return dir_.path() / "content" / part / "00000001";
  }
  std::vector<Completion> CallsTo(uint32_t user) {
    std::vector<Completion> out;
    for (const Completion& c : Completions()) {
      // A recorder keeps the device in id and the value registered with the callback in status. An
      // arrival of device 2 is thus recorded as id 2 with status 0xA0.
      if (c.status == int32_t(user)) out.push_back(c);
    }
    return out;
  }

  // Puts the content store below dir_, where TypeFolder looks for it. The base class is
  // constructed before this member, so dir_ can be used here.
  vk8test::ScopedDataRoots roots_{{{}, dir_.path(), {}, {}}};
  uint32_t arrivals_ = 0;
  uint32_t removals_ = 0;
  uint32_t last_word_ = 0;
};

// ---- device watch ---------------------------------------------------------------------

TEST_F(ContentRequests, ChecksReportArrivalOnceAndRetargetToAnotherDevice) {
  // The same check gives 0 when it is the first to report the device and 1 afterwards. Only the
  // first one calls the arrival callback.
  EXPECT_EQ(Run(ContentRequestCheckDevice(kDevice, 0, Word())), 0) << "first report of the present device";
  EXPECT_EQ(Run(ContentRequestCheckDevice(kDevice, 0, Word())), 1) << "reported before";
  EXPECT_EQ(CallsTo(0xA0).size(), 1u);
  // Checking another device moves the watch to it, and that counts as a new arrival.
  EXPECT_EQ(Run(ContentRequestCheckDevice(kOtherDevice, 0, Word())), 0);
  EXPECT_EQ(Watch()->watchedDevice, kOtherDevice);
  const auto arrivals = CallsTo(0xA0);
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[1].id, int32_t(kOtherDevice));
  console::SetContentDeviceState(kOtherDevice, console::ContentDeviceState::kFull);
  EXPECT_EQ(Run(ContentRequestCheckDevice(kOtherDevice, 0, Word())), -5);
  console::SetContentDeviceState(kOtherDevice, console::ContentDeviceState::kAbsent);
  // An absent device comes back as the plain 1167, not in the IoSystemError form that MapIoError
  // returns.
  EXPECT_EQ(Run(ContentRequestCheckDevice(kOtherDevice, 0, Word())), 1167);
}

TEST_F(ContentRequests, ACheckWithTheWatchDisabledIsRefusedAtOnce) {
  Watch()->watchEnabled = 0;
  // The refusal comes from the call itself and nothing is queued, so no result word is needed.
  EXPECT_EQ(ContentRequestCheckDevice(kDevice, 0, 0), -7);
  EXPECT_EQ(CheckWatchedDevice(kDevice), -7);
}

TEST_F(ContentRequests, RemovalIsReportedOnceAndOnlyForTheWatchedDevice) {
  // The check makes kDevice the watched device and arms its removal report; the calls below depend
  // on that.
  ASSERT_EQ(Run(ContentRequestCheckDevice(kDevice, 0, Word())), 0);
  const int32_t mapped = IoSystemError(1167);
  // MapIoError always returns the mapped error here; the report is a side effect that depends on
  // the device.
  EXPECT_EQ(MapIoError(1167, kOtherDevice), mapped);
  EXPECT_TRUE(CallsTo(0xB0).empty()) << "another device";
  EXPECT_EQ(MapIoError(1167, kDevice), mapped);
  EXPECT_EQ(MapIoError(1167, kDevice), mapped);
  const auto removals = CallsTo(0xB0);
  ASSERT_EQ(removals.size(), 1u) << "once per arrival";
  EXPECT_EQ(removals[0].id, int32_t(kDevice));
  // Stays at -1 although MapIoError ran twice for the watched device: the second call neither
  // reports nor counts further down.
  EXPECT_EQ(Watch()->armedCount, -1);
}

TEST_F(ContentRequests, RemovalReportsFromManyThreadsCallTheCallbackOnce) {
  ASSERT_EQ(Run(ContentRequestCheckDevice(kDevice, 0, Word())), 0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // The threads wait for the flag, so that their calls overlap instead of running one thread
      // after another. Together they make 8 * 50 = 400 reports, of which one may reach the
      // callback.
      vk8test::AwaitTrue([&] { return go.load(); });
      for (int i = 0; i < 50; ++i) MapIoError(1167, kDevice);
    });
  }
  go = true;
  // The count is read only after the join, when no call can still be under way.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(CallsTo(0xB0).size(), 1u);
  EXPECT_EQ(Watch()->armedCount, -1);
}

TEST_F(ContentRequests, ThePumpFollowsDeviceChangeNotifications) {
  vk8test::LogCapture log;
  // The messages checked here are logged at debug level; the end of the test sets the level back
  // to info.
  rex::GetLogger("core")->set_level(spdlog::level::debug);
  ASSERT_EQ(Run(ContentRequestCheckDevice(kDevice, 0, Word())), 0);
  EXPECT_TRUE(log.Contains("[io] storage device 00000001 arrived"));
  log.Clear();
  // The error alone is not enough for this variant: it is mapped, but a removal is reported only
  // when a notification waits.
  EXPECT_EQ(MapIoErrorPumping(1167), IoSystemError(1167));
  EXPECT_TRUE(CallsTo(0xB0).empty()) << "no notification waits";

  EXPECT_FALSE(log.Contains("[io]")) << "nothing changed";
  // The change of state leaves a notification for the listener, and the next pump turns it into
  // the removal callback.
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  MapIoErrorPumping(1167);
  ASSERT_EQ(CallsTo(0xB0).size(), 1u);
  EXPECT_EQ(Watch()->present, 0u);
  // A removal seen through a notification leaves the count at 0, while one reported by MapIoError
  // leaves it at -1.
  EXPECT_EQ(Watch()->armedCount, 0);
  EXPECT_TRUE(log.Contains("core|debug|[io] storage device 00000001 was removed"));

  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kPresent);
  log.Clear();
  PumpIoNotifications();
  EXPECT_EQ(CallsTo(0xA0).size(), 2u) << "arrived again";
  EXPECT_TRUE(log.Contains("[io] storage device 00000001 arrived"));
  EXPECT_EQ(Watch()->present, 1u);
  // The pump set present and called the callback, yet this check still returns 0 and not 1. Only a
  // check marks the arrival as acknowledged.
  EXPECT_EQ(Run(ContentRequestCheckDevice(kDevice, 0, Word())), 0) << "a notification does not acknowledge";

  // Gone while marked present, without a removal callback: the entry is cleared all the same.
  SetDeviceRemovalCallback(0, 0);
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  PumpIoNotifications();
  EXPECT_EQ(Watch()->present, 0u);
  EXPECT_EQ(Watch()->acknowledged, 0u);
  EXPECT_EQ(CallsTo(0xB0).size(), 1u);
  rex::GetLogger("core")->set_level(spdlog::level::info);
}

// ---- packages -----------------------------------------------------------------------

TEST_F(ContentRequests, CreateCloseReopenAndDelete) {
  ASSERT_EQ(Create("slot1"), 0);
  EXPECT_TRUE(fs::is_directory(TypeFolder() / "packages" / "slot1"));
  EXPECT_EQ(console::XContentGetDeviceState(kDevice, 0), 0u);
  EXPECT_EQ(Close(), 0);
  // Closing with no package open counts as success, so callers need not keep track of it.
  EXPECT_EQ(Close(), 0) << "nothing open";
  EXPECT_EQ(Open("slot1"), 0);
  // An open package and a missing one give the same -1, so the folder on disk is checked to tell
  // what a deletion did.
  EXPECT_EQ(Delete("slot1"), -1) << "open";
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(Delete("slot1"), 0);
  EXPECT_FALSE(fs::exists(TypeFolder() / "packages" / "slot1"));
  EXPECT_EQ(Delete("slot1"), -1) << "gone";
  EXPECT_EQ(Open("slot1"), kIoContentMissing);
}

TEST_F(ContentRequests, TheOpenPackageIsTheDeviceOfItsRootName) {
  // The name save: exists as a device only while a package is open. Before that a path on it fails
  // like one in a missing folder.
  EXPECT_EQ(OpenFile(Text("save:\\slot.dat"), kIoAccessWrite, console::kCreateNew, 5, 0),
            IoSystemError(console::kErrorPathNotFound))
      << "no package open";
  ASSERT_EQ(Create("slot1"), 0);
  const int32_t file = OpenFile(Text("save:\\slot.dat"), kIoAccessWrite, console::kCreateNew, 5, 0);
  ASSERT_GT(file, 0);
  EXPECT_EQ(CloseFile(file), 0);
  EXPECT_TRUE(fs::exists(TypeFolder() / "packages" / "slot1" / "slot.dat"));
  EXPECT_FALSE(fs::exists(dir_.path() / "slot.dat")) << "not on the game device";
  EXPECT_EQ(Close(), 0);
}

TEST_F(ContentRequests, ARecreatedPackageReplacesTheOldOneWhenClosed) {
  ASSERT_EQ(Create("slot1"), 0);
  int32_t file = OpenFile(Text("save:\\old.dat"), kIoAccessWrite, console::kCreateNew, 5, 0);
  ASSERT_GT(file, 0);
  CloseFile(file);
  ASSERT_EQ(Close(), 0);
  ASSERT_EQ(Create("slot1"), 0) << "create always over it";
  // The recreated package is filled apart from the old one, so old.dat cannot be seen through
  // save: although it is still on disk.
  EXPECT_EQ(OpenFile(Text("save:\\old.dat"), kIoAccessRead, console::kOpenExisting, 5, 0),
            IoSystemError(console::kErrorFileNotFound))
      << "the new package starts empty";
  EXPECT_TRUE(fs::exists(TypeFolder() / "packages" / "slot1" / "old.dat")) << "the old one is whole meanwhile";
  file = OpenFile(Text("save:\\new.dat"), kIoAccessWrite, console::kCreateNew, 5, 0);
  ASSERT_GT(file, 0);
  CloseFile(file);
  // Closing puts the new package in place of the old one as a whole. The files are not merged:
  // old.dat goes and new.dat stays.
  ASSERT_EQ(Close(), 0);
  EXPECT_FALSE(fs::exists(TypeFolder() / "packages" / "slot1" / "old.dat"));
  EXPECT_TRUE(fs::exists(TypeFolder() / "packages" / "slot1" / "new.dat"));
}

TEST_F(ContentRequests, LongNamesAreRefusedByTheWorkerTooNeverCut) {
  // 41 characters is the longest name accepted. A longer one cut to that length would name this
  // existing package, and the request would act on the wrong one.
  const std::string kept(41, 'k');
  ASSERT_EQ(Create(kept), 0);
  ASSERT_EQ(Close(), 0);
  // Requests built without the front ends: a cut name would be `kept`.
  EXPECT_EQ(Delete(kept + "-longer"), -1);
  EXPECT_TRUE(fs::is_directory(TypeFolder() / "packages" / kept)) << "another package was not deleted";
  for (uint8_t type : {kIoRequestContentCreate, kIoRequestContentOpen}) {
    const uint32_t request = AllocIoRequest(type);
    auto record = GuestRef<FileRequest>(request);
    record->priority = 5;
    record->param2 = kDevice;
    record->param3 = 1;
    record->param4 = Wide(u"Saved game");
    record->param5 = Text(kept + "-longer");
    EXPECT_EQ(Run(QueueIoRequest(request, 0, Word())), -1) << int(type);
  }
  // The first call fails on a name of 42 characters, the second on a display name of 128 units.
  // Neither may leave a thumbnail under the shortened name.
  EXPECT_EQ(SetContentThumbnail(0, kDevice, Wide(u"Saved game"), Text(kept + "x"), kData, 4), -1);
  EXPECT_EQ(SetContentThumbnail(0, kDevice, Wide(std::u16string(128, u'w')), Text(kept), kData, 4), -1);
  EXPECT_FALSE(fs::exists(TypeFolder() / "info" / (kept + ".thumb")));
  // Also shows that none of the refused requests left the package open, as deleting an open one
  // gives -1.
  EXPECT_EQ(Delete(kept), 0);
}

TEST_F(ContentRequests, AnAbsentDeviceRefusesPackages) {
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  // An absent and a full device are refused alike. For the absent one the store must not even
  // create its folders.
  EXPECT_EQ(Create("slot1"), kIoContentFailed);
  EXPECT_FALSE(fs::exists(TypeFolder()));
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kFull);
  EXPECT_EQ(Create("slot1"), kIoContentFailed);
}

TEST_F(ContentRequests, NamesThePackageCannotHoldAreRefused) {
  EXPECT_EQ(Create(std::string(41, 'n')), 0);
  EXPECT_EQ(Close(), 0);
  // Checks both limits just past their end: 42 characters in the name, and 128 units in the
  // display name. The call refuses these at once, so it gets no result word.
  EXPECT_EQ(ContentRequestCreateAlways(0, kDevice, Wide(u"x"), Text(std::string(42, 'n')), 0, 0, 0), kIoBadPath);
  EXPECT_EQ(ContentRequestCreateAlways(0, kDevice, Wide(std::u16string(128, u'w')), Text("a"), 0, 0, 0), kIoBadPath);
  // These are short enough but cannot serve as the name of one folder. They come back as -1, and
  // the buffers of their requests must be free again afterwards.
  for (const char* name : {"..", "a\\..\\..\\b", "a/b", ""}) {
    EXPECT_EQ(Create(name), -1) << name;
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "b"));
  AwaitWorkerIdle();
  ExpectPathBuffersFree();
}

TEST_F(ContentRequests, ThumbnailIsStoredBesideThePackage) {
  const uint32_t image = kData;
  WriteBytes(image, "PNGDATA", 7);
  auto thumbnail = [&](std::string_view name) {
    return Run(ContentRequestThumbnail(0, kDevice, Wide(u"Saved game"), Text(name), image, 7, 0, Word()));
  };
  // A thumbnail needs its package to exist. The second try works while the package is still open,
  // as Create does not close it.
  EXPECT_EQ(thumbnail("slot1"), -1) << "no such package";
  ASSERT_EQ(Create("slot1"), 0);
  EXPECT_EQ(thumbnail("slot1"), 0);
  EXPECT_EQ(vk8test::ReadFile(TypeFolder() / "info" / "slot1.thumb"), "PNGDATA");
}

TEST_F(ContentRequests, EnumerateAllListsPackagesUpToTheCapacity) {
  EXPECT_EQ(EnumerateAll(kDevice, 3), kNoMoreItems) << "no packages";
  ASSERT_EQ(Create("b"), 0);
  ASSERT_EQ(Close(), 0);
  ASSERT_EQ(Create("a"), 0);
  ASSERT_EQ(Close(), 0);
  // No room is not an error when packages exist: the count is simply 0.
  EXPECT_EQ(EnumerateAll(kDevice, 0), 0);
  EXPECT_EQ(EnumerateAll(kDevice, 1), 1);
  // Two packages fit into the four places. They come as "a" and "b" although "b" was created
  // first.
  EXPECT_EQ(EnumerateAll(kDevice, 4), 2) << "stops at the end";
  GuestRef<EnumerationEntry> entries(kEntries);
  EXPECT_EQ(entries[0].deviceId, kDevice);
  EXPECT_STREQ(entries[0].fileName, "a");
  EXPECT_STREQ(entries[1].fileName, "b");
  EXPECT_EQ(entries[1].displayName[0], u'S');
  // "Saved game" fills the units 0 to 9, so the terminator is at index 10.
  EXPECT_EQ(entries[1].displayName[10], 0);
  EXPECT_EQ(ReadBE<uint32_t>(kEntries + 2 * sizeof(EnumerationEntry)), 0u) << "the third entry is not written";
  Watch()->watchEnabled = 0;
  EXPECT_EQ(EnumerateAll(kDevice, 4), kIoWatchDisabled);
}

TEST_F(ContentRequests, DeviceDataNeedsTheWatch) {
  const uint32_t result = kRecords;
  Claim(result, sizeof(DeviceDataResult));
  Watch()->watchEnabled = 0;
  // With the watch off the request finishes with 0 and leaves the result record alone. 1 means
  // that the record was filled.
  EXPECT_EQ(Run(ContentRequestDeviceData(0, kDevice, result, 0, Word())), 0);
  EXPECT_EQ(ReadBE<uint32_t>(result + 16), 0u) << "untouched";
  Watch()->watchEnabled = 1;
  EXPECT_EQ(Run(ContentRequestDeviceData(0, kDevice, result, 0, Word())), 1);
  auto data = GuestRef<DeviceDataResult>(result);
  EXPECT_EQ(data->totalBytes, console::kContentDeviceCapacity);
  EXPECT_EQ(data->freeBytes, console::kContentDeviceCapacity);
  EXPECT_EQ(data->marker, kDeviceDataMarker);
  console::SetContentDeviceState(kDevice, console::ContentDeviceState::kAbsent);
  EXPECT_EQ(Run(ContentRequestDeviceData(0, kDevice, result, 0, Word())), 0);
}

}  // namespace
}  // namespace file_io_test

/*
 * Takes a runtime through its life: construction publishes the data roots, Setup checks the image
 * info and builds the systems, LoadXexImage places an image and registers its routines, and
 * PrepareModuleLaunch makes the suspended main thread. The order matters, and the tests also try
 * steps too early or twice to see them refused. Much of the state is process-wide (current
 * systems, data roots, guest functions, settings), so the fixture and the tests check or undo what
 * a runtime leaves behind. Failures are judged by status, by log text and by guest memory staying
 * as it was. The closing tests cover the secret setting and the default user folder.
 */
#include "rex/runtime.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/input/input_system.h"
#include "rex/status.h"
#include "rex/system/kernel_state.h"

namespace {

// This lies inside the image that the loading test places at 0x82000000 to 0x820C1000, and differs
// from the entry points used below, so loading alone registers no routine at an entry point.
constexpr uint32_t kTableRoutine = 0x820C0200;
// These are globals because the writer is registered as a plain function, which has no object to
// keep its results in.
std::atomic<int> g_image_data_writes{0};
rex::GuestRange g_image_data_range;
std::atomic<int> g_table_routine_calls{0};

void TableRoutine(rex::PPCContext&, uint8_t*) { ++g_table_routine_calls; }
void WriteImageData(rex::GuestRange loaded_image) {
  ++g_image_data_writes;
  g_image_data_range = loaded_image;
}

// The entry with address 0 and a null routine ends the table.
const rex::PPCFuncMapping kTable[] = {{kTableRoutine, &TableRoutine}, {0, nullptr}};

rex::PPCImageInfo ImageInfo() { return rex::GuestImageInfo(kTable); }

class RuntimeTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    // The base fixture goes first here and last in TearDown, so guest memory is ready for as long
    // as this class uses it.
    GuestMemoryTest::SetUp();
    rex::Runtime::SetImageDataWriter(&WriteImageData);
    g_image_data_writes = 0;
  }
  void TearDown() override {
    rex::Runtime::SetImageDataWriter(nullptr);
    // A successful load registers the table's routine for the whole process. Left in place, it
    // would break the later check that a failed load registers nothing.
    rex::SetGuestFunction(kTableRoutine, nullptr);
    GuestMemoryTest::TearDown();
  }

  // Makes a runtime over the temporary folder and sets it up. The status is checked with EXPECT
  // because a GoogleTest ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<rex::Runtime> SetUpRuntime(rex::RuntimeConfig config = {}) {
    auto runtime = std::make_unique<rex::Runtime>(dir_.path(), dir_.path() / "user", "", dir_.path() / "cache", "");
    EXPECT_EQ(runtime->Setup(ImageInfo(), std::move(config)), rex::kStatusSuccess);
    return runtime;
  }

  vk8test::TempDir dir_;
  vk8test::LogCapture log_;
};

TEST_F(RuntimeTest, SetupChecksTheImageInfoAndBuildsTheConfiguredSystems) {
  struct SetupCase {
    std::string what;
    std::function<void(rex::PPCImageInfo&)> change;
    uint32_t status;
  };
  // Each case after the first spoils one field of an otherwise good image info, so a refusal can
  // come only from that field.
  const SetupCase cases[] = {
      {"the program's layout", [](rex::PPCImageInfo&) {}, rex::kStatusSuccess},
      {"another code base", [](rex::PPCImageInfo& i) { i.code_base += 0x1000; }, rex::kStatusInvalidParameter},
      {"another image size", [](rex::PPCImageInfo& i) { i.image_size = 0x100000; }, rex::kStatusInvalidParameter},
      {"no function table", [](rex::PPCImageInfo& i) { i.func_mappings = nullptr; }, rex::kStatusInvalidParameter},
  };
  for (const auto& c : cases) {
    rex::Runtime runtime(dir_.path(), "", "", "", "");
    rex::PPCImageInfo info = ImageInfo();
    c.change(info);
    // The flag starts as false while config.headless is true, so reading true proves both that the
    // factory ran and that it was given the setting. In the refused cases it must stay false.
    bool headless_seen = false;
    rex::Runtime* initialised = nullptr;
    rex::RuntimeConfig config;
    config.headless = true;
    config.input_factory = [&](bool headless) {
      headless_seen = headless;
      return rex::input::CreateDefaultInputSystem(headless);
    };
    config.kernel_init = [&](rex::Runtime* r, rex::system::KernelState*) { initialised = r; };
    EXPECT_EQ(runtime.Setup(info, std::move(config)), c.status) << c.what;
    bool ok = c.status == rex::kStatusSuccess;
    EXPECT_EQ(runtime.kernel_state() != nullptr, ok) << c.what;
    EXPECT_EQ(runtime.input_system() != nullptr, ok) << c.what;
    if (ok) {
      EXPECT_EQ(rex::input::CurrentInputSystem(), runtime.input_system()) << c.what;
    }
    // kernel_init has to receive this very runtime after a good set-up and must not run at all
    // after a refused one.
    EXPECT_EQ(initialised, ok ? &runtime : nullptr) << c.what;
    EXPECT_EQ(headless_seen, ok) << c.what;
    if (ok) {
      EXPECT_EQ(runtime.Setup(ImageInfo(), {}), rex::kStatusUnsuccessful) << "a second set-up";
    }
  }
  // The runtimes were local to the loop body, so the last one is already destroyed here.
  EXPECT_EQ(rex::input::CurrentInputSystem(), nullptr) << "a runtime that goes takes its input system along";
}

TEST_F(RuntimeTest, TheRuntimePublishesItsDataRootsWhileItLives) {
  const rex::filesystem::DataRoots roots{"/g", "/u", "/up", "/c"};
  {
    // The fifth path, "/m", is no part of the published roots, which hold four.
    rex::Runtime runtime("/g", "/u", "/up", "/c", "/m");
    EXPECT_EQ(rex::filesystem::CurrentDataRoots(), roots);
    {
      rex::Runtime other("/g2", "", "", "", "");
      EXPECT_EQ(rex::filesystem::CurrentDataRoots().game, "/g2");
    }
    // The inner runtime replaced the roots, and its end clears them; it does not bring back those
    // of the outer runtime, which is still alive.
    EXPECT_EQ(rex::filesystem::CurrentDataRoots(), rex::filesystem::DataRoots{}) << "the last one made went";
    // Puts the roots back so that the next check shows the outer runtime's own destructor clearing
    // them, not the emptiness left by the inner one.
    rex::filesystem::SetDataRoots(roots);
  }
  EXPECT_EQ(rex::filesystem::CurrentDataRoots(), rex::filesystem::DataRoots{});
}

TEST_F(RuntimeTest, ItsGraphicsSystemIsTheCurrentOneWhileItLives) {
  // The least that satisfies the interface: this test needs only the object's identity, not any
  // drawing.
  class NoGraphics final : public rex::graphics::GraphicsSystem {
   public:
    uint32_t SetupPresentation(rex::ui::WindowedAppContext&) override { return rex::kStatusSuccess; }
    rex::ui::Presenter* presenter() override { return nullptr; }
    rex::ui::UIProvider* ui_provider() override { return nullptr; }
    void InitializeShaderStorage(const std::filesystem::path&, uint32_t, bool) override {}
    void ExecuteCommands(uint32_t, uint32_t) override {}
    void Swap() override {}
  };
  EXPECT_EQ(rex::graphics::CurrentGraphicsSystem(), nullptr);
  {
    rex::RuntimeConfig config;
    // Ownership passes to the config and from there to the runtime, so the end of the block
    // destroys the graphics system too.
    config.graphics_system = std::make_unique<NoGraphics>();
    auto runtime = SetUpRuntime(std::move(config));
    ASSERT_NE(runtime->graphics_system(), nullptr);
    EXPECT_EQ(rex::graphics::CurrentGraphicsSystem(), runtime->graphics_system());
  }
  EXPECT_EQ(rex::graphics::CurrentGraphicsSystem(), nullptr) << "a runtime that goes takes its graphics system along";
}

TEST_F(RuntimeTest, GuestPathsResolveUnderTheGameDataOnly) {
  // Setup is not called: resolving a path needs only the game data root given here, and the test
  // creates no files under it.
  rex::Runtime runtime("/games/title", "", "", "", "");
  struct PathCase {
    std::string guest;
    std::optional<std::filesystem::path> host;
  };
  // The device name is matched without regard to case, and "game:" and "d:" share one root. Empty
  // and "." parts drop out. In "game:\sub\..\..\secret" the first ".." returns to the root and the
  // second would leave it, so there is no result; a path without a device has none either.
  const PathCase cases[] = {
      {"game:\\default.xex", "/games/title/default.xex"},
      {"GAME:\\media\\intro.wmv", "/games/title/media/intro.wmv"},
      {"d:\\default.xex", "/games/title/default.xex"},
      {"game:/sub//./file.bin", "/games/title/sub/file.bin"},
      {"game:\\..\\secret", std::nullopt},
      {"game:\\sub\\..\\..\\secret", std::nullopt},
      {"cache:\\file", std::nullopt},
      {"default.xex", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtime.ResolveGuestPath(c.guest), c.host) << c.guest;
  }
}

TEST_F(RuntimeTest, LoadingAnImageChecksItsHeadersAndWritesItsData) {
  // The entry point is 0x820C0400 and the title id 0x4D5307E6; both are read back after the load.
  dir_.Write("default.xex", vk8test::MakeXexImage(vk8test::XexAt(0x820C0400, 0x4D5307E6)));
  // The first four bytes are right but no header follows them, so this reaches the length check.
  // The next file is long enough but starts with other bytes.
  dir_.Write("short.xex", "XEX2");
  dir_.Write("other.exe", std::string(64, 'M'));
  dir_.Write("sub/default.xex", "");
  // Larger than the headers and a whole image together.
  std::filesystem::resize_file(dir_.Write("huge.xex", vk8test::MakeXexImage()),
                               rex::kXexMaximumHeaderSize + rex::kGuestImageSize + 1);
  struct LoadCase {
    std::string path;
    uint32_t status;
    std::string logged;
  };
  const LoadCase cases[] = {
      {"game:\\absent.xex", rex::kStatusObjectNameNotFound, "cannot be opened"},
      {"cache:\\default.xex", rex::kStatusObjectPathNotFound, "not a path under the game data"},
      {"game:\\short.xex", rex::kStatusInvalidImageFormat, "too short"},
      {"game:\\other.exe", rex::kStatusInvalidImageFormat, "no XEX2 header"},
      {"d:\\sub\\default.xex", rex::kStatusInvalidImageFormat, "too short"},
      {"game:\\huge.xex", rex::kStatusInvalidImageFormat, "is larger than any image this program runs"},
  };
  for (const auto& c : cases) {
    // A fresh runtime for each case shows that the failed load itself left no entry point, image
    // range or registered routine.
    auto runtime = SetUpRuntime();
    EXPECT_EQ(runtime->LoadXexImage(c.path), c.status) << c.path;
    EXPECT_TRUE(log_.Contains("core|error|" + c.path + ": ")) << c.path;
    EXPECT_TRUE(log_.Contains(c.logged)) << c.path;
    EXPECT_EQ(runtime->entry_point(), 0u) << c.path;
    EXPECT_TRUE(runtime->loaded_image().empty()) << c.path;
    EXPECT_EQ(g_image_data_writes, 0) << c.path;
    EXPECT_EQ(rex::LookupGuestFunction(kTableRoutine), nullptr) << c.path;
  }

  auto runtime = SetUpRuntime();
  ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), rex::kStatusSuccess);
  EXPECT_EQ(runtime->entry_point(), 0x820C0400u);
  EXPECT_EQ(runtime->kernel_state()->title_id(), 0x4D5307E6u);
  EXPECT_EQ(g_image_data_writes, 1);
  EXPECT_EQ(g_image_data_range.base, 0x82000000u);
  // The entry point 0x820C0400 rounded up to a 4096-byte page is 0x820C1000, and less the base
  // 0x82000000 that is 0xC1000.
  EXPECT_EQ(g_image_data_range.size, 0xC1000u) << "to the page after the entry point";
  EXPECT_EQ(runtime->loaded_image().end(), 0x820C1000u);
  EXPECT_EQ(rex::LookupGuestFunction(kTableRoutine), &TableRoutine);
  EXPECT_TRUE(log_.Contains(
      "core|info|Loaded game:\\default.xex: title 4D5307E6, entry point 820C0400, image 82000000-820C1000 (basic "
      "compression)"));
  // A runtime takes one image only, even when the same file is named again.
  EXPECT_EQ(runtime->LoadXexImage("game:\\default.xex"), rex::kStatusUnsuccessful) << "a second image";

  // This one skips Setup, so loading must be refused although the file itself is good.
  rex::Runtime not_set_up(dir_.path(), "", "", "", "");
  EXPECT_EQ(not_set_up.LoadXexImage("game:\\default.xex"), rex::kStatusUnsuccessful);
}

// The image's bytes at its load address, as a text.
std::string PlacedBytes(uint32_t address, std::size_t size) {
  // The size is passed explicitly because the image contains zero bytes, at which a C string would
  // end.
  return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
}

TEST_F(RuntimeTest, AnImageIsPlacedWholeOrNotAtAll) {
  constexpr uint32_t kLoad = 0x82400000;
  std::string content(3 * rex::kXexSmallPageSize, '\0');
  // The three marks stand in a field of zeros, so an image that is shifted or placed only in part
  // compares unequal.
  content.replace(0, 2, "MZ");
  content.replace(0x1800, 5, "image");
  content.replace(0x2FF0, 4, "tail");
  vk8test::XexFixture plain = vk8test::XexWithImage(kLoad + 0x100, content, rex::kXexCompressionNone);
  plain.load_address = kLoad;
  // Copied once the load address is set, so each variant keeps the content and address of plain
  // and differs only in the fields changed below.
  vk8test::XexFixture encrypted = plain;
  encrypted.compression = rex::kXexCompressionBasic;
  encrypted.key = vk8test::kTestImageKey;
  vk8test::XexFixture normal = plain;
  normal.compression = rex::kXexCompressionNormal;
  struct PlaceCase {
    std::string what;
    vk8test::XexFixture fixture;
    std::string key;
    uint32_t status;
    std::string logged;
  };
  const PlaceCase cases[] = {
      {"plain", plain, "", rex::kStatusSuccess, "(plain)"},
      {"encrypted, the key in the setting", encrypted, vk8test::kTestImageKeyText, rex::kStatusSuccess,
       "(encrypted, basic compression)"},
      {"encrypted, no key", encrypted, "", rex::kStatusAccessDenied, "xex_image_key is empty"},
      {"encrypted, another key", encrypted, "00000000000000000000000000000000", rex::kStatusInvalidImageFormat,
       "check the key"},
      {"normal compression", normal, "", rex::kStatusNotSupported, "normal compression"},
  };
  for (const auto& c : cases) {
    Claim(kLoad, content.size());
    // The filler is 0xEE and not zero because the image is mostly zeros: a partial write by a
    // refused load would otherwise be hard to see.
    std::memset(rex::GuestToHost(kLoad), 0xEE, content.size());
    dir_.Write("default.xex", vk8test::MakeXexImage(c.fixture));
    ASSERT_TRUE(rex::cvar::SetFlag("xex_image_key", c.key));
    // The log is emptied for each case, so the expected message has to come from this load.
    log_.Clear();
    g_image_data_writes = 0;
    auto runtime = SetUpRuntime();
    EXPECT_EQ(runtime->LoadXexImage("game:\\default.xex"), c.status) << c.what;
    EXPECT_TRUE(log_.Contains(c.logged)) << c.what;
    if (c.status == rex::kStatusSuccess) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing the whole image as text.
      EXPECT_TRUE(PlacedBytes(kLoad, content.size()) == content) << c.what;
      EXPECT_EQ(g_image_data_writes, 1) << c.what;
      EXPECT_EQ(runtime->entry_point(), kLoad + 0x100) << c.what;
    } else {
      EXPECT_TRUE(PlacedBytes(kLoad, content.size()) == std::string(content.size(), '\xEE'))
          << c.what << ": guest memory is left as it was";
      EXPECT_EQ(g_image_data_writes, 0) << c.what;
      EXPECT_EQ(runtime->entry_point(), 0u) << c.what;
    }
    EXPECT_FALSE(log_.Contains(vk8test::kTestImageKeyText)) << c.what << ": the key is never logged";
  }
  ASSERT_TRUE(rex::cvar::SetFlag("xex_image_key", ""));
}

TEST_F(RuntimeTest, TheGuestMainThreadRunsTheEntryRoutineOnceResumed) {
  // No table routine lies at this address, so the entry point has nothing to run until the test
  // adds a routine itself.
  constexpr uint32_t kEntry = 0x820C0800;
  dir_.Write("default.xex", vk8test::MakeXexImage(vk8test::XexAt(kEntry, 0)));
  auto runtime = SetUpRuntime();
  EXPECT_FALSE(runtime->PrepareModuleLaunch()) << "no image";
  EXPECT_TRUE(log_.Contains("core|error|No image is loaded"));
  ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), rex::kStatusSuccess);
  // Having an image is not enough: the launch is refused here, before a thread exists, instead of
  // failing later on that thread.
  EXPECT_FALSE(runtime->PrepareModuleLaunch()) << "no routine at the entry point";
  EXPECT_TRUE(log_.Contains("core|error|No routine is registered at the image's entry point 820C0800"));

  std::atomic<bool> ran{false};
  // A plain variable is enough, since the main thread reads it only after waiting for the guest
  // thread to end.
  std::thread::id ran_on;
  fakes_.Add(kEntry, [&](rex::PPCContext& ctx, uint8_t*) {
    ran_on = std::this_thread::get_id();
    EXPECT_EQ(&rex::CurrentContext(), &ctx);
    // The value the entry routine leaves in r3 becomes the thread's exit code, checked at the end.
    ctx.r3.u64 = 7;
    ran = true;
  });
  auto thread = runtime->PrepareModuleLaunch();
  ASSERT_TRUE(thread);
  // Created suspended: nothing runs until it is resumed.
  const int64_t no_wait = 0;
  // A timeout of zero only polls, and the thread has not ended, so the answer is a timeout.
  EXPECT_EQ(thread->Wait(0, 0, 0, &no_wait), rex::system::kStatusTimeout);
  EXPECT_FALSE(ran);
  // Starts at a value Resume must overwrite: the suspend count before the call, which is 1 for a
  // thread created suspended.
  uint32_t previous = 9;
  EXPECT_EQ(thread->Resume(&previous), rex::system::kStatusSuccess);
  EXPECT_EQ(previous, 1u);
  // With a null timeout the wait lasts until the thread ends, so the checks after it need no
  // further synchronisation.
  EXPECT_EQ(thread->Wait(0, 0, 0, nullptr), rex::system::kStatusSuccess);
  EXPECT_TRUE(ran);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(thread->HasEnded());
  EXPECT_EQ(thread->exit_code(), 7u);
}

// The settings overlay masks the image key; ordinary settings stay readable.
TEST(RuntimeFlags, TheImageKeyIsTheSecretSetting) {
  // The count makes sure that all three settings were found; without it, a renamed or missing
  // setting would pass unnoticed.
  int listed = 0;
  for (const rex::cvar::FlagEntry& entry : rex::cvar::ListFlags()) {
    if (entry.name == "xex_image_key" || entry.name == "game_data_root" || entry.name == "user_profile_name") {
      ++listed;
      EXPECT_EQ(entry.secret, entry.name == "xex_image_key") << entry.name;
    }
  }
  EXPECT_EQ(listed, 3);
}

}  // namespace

#include "rex/filesystem.h"
#include "host_test.h"
#include "user_data_environments.h"

namespace {

// Runs through a shared table of environments, each naming the folder expected for its
// XDG_DATA_HOME and HOME.
TEST(UserFolder, TheDefaultUserFolderFollowsTheEnvironment) {
  for (const vk8test::UserDataEnvironment& e : vk8test::UserDataEnvironments()) {
    // Adds the environment's name to a failure message, since the compared paths alone may not
    // tell which row failed.
    SCOPED_TRACE(e.name);
    // Both variables are handled in each pass, so the result does not depend on the values of the
    // machine running the test.
    vk8test::ScopedEnv xdg("XDG_DATA_HOME", e.xdg_data_home);
    vk8test::ScopedEnv home("HOME", e.home);
    EXPECT_EQ(rex::filesystem::GetUserFolder().string(), e.user_folder);
  }
}

}  // namespace

/*
 * Drives a window through its life with hand-made SDL events: the app context's DispatchEvent
 * passes them to the window, whose listeners log what reached them for comparison with the
 * expected order. The painting tests attach the xenos plug-in's presenter to the window, swap or
 * submit frames, then run the main loop with a quit already queued. Their order is fixed: set up
 * presentation, open the window, attach the presenter, submit, run the loop, detach the presenter.
 * The plug-in tests at the end need no window.
 */
#include "rex/ui/window.h"

#include <array>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>


#include "rex/cvar.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/gpu_formats.h"
#include "rex/graphics/graphics_system.h"
#include "rex/memory.h"
#include "rex/system/gpu_plugin.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/presenter.h"
#include "rex/ui/sdl_windowed_app_context.h"

namespace {

using rex::ui::Window;
using rex::ui::WindowState;

// Records the window's events by name.
struct RecordingListener final : rex::ui::WindowListener {
  void OnOpened(rex::ui::UIEvent&) override { events.push_back("opened"); }
  void OnClosing(rex::ui::UIEvent& e) override {
    events.push_back("closing");
    // Read here because the state has moved on to kClosed by the time DispatchEvent returns.
    state_while_closing = e.target()->state();
  }
  void OnClosed(rex::ui::UIEvent&) override { events.push_back("closed"); }
  void OnMinimized(rex::ui::UIEvent&) override { events.push_back("minimized"); }
  void OnRestored(rex::ui::UIEvent&) override { events.push_back("restored"); }
  void OnSizeChanged(rex::ui::UIEvent&) override { events.push_back("size"); }
  void OnFocusGained(rex::ui::UIEvent&) override { events.push_back("focus"); }
  void OnFocusLost(rex::ui::UIEvent&) override { events.push_back("blur"); }
  void OnFullscreenChanged(rex::ui::UIEvent& e) override {
    // The name is taken from the window itself, which must therefore hold the new state before it
    // notifies.
    events.push_back(e.target()->IsFullscreen() ? "fullscreen" : "windowed");
  }
  std::vector<std::string> events;
  WindowState state_while_closing = WindowState::kNotOpened;
};

// Several of these share one log, which so shows the order in which they were reached. The entry
// is written before the event is marked handled, so a listener that stops it is logged too.
struct KeyListener final : rex::ui::WindowInputListener {
  KeyListener(std::string name, std::vector<std::string>& log, bool handles)
      : name(std::move(name)), log(log), handles(handles) {}
  void OnKeyEvent(rex::ui::KeyEvent& e) override {
    log.push_back(name + (e.pressed() ? " down " : " up ") + std::to_string(e.scancode()));
    if (handles) e.set_handled(true);
  }
  std::string name;
  std::vector<std::string>& log;
  bool handles;
};

// GoogleTest builds the fixture anew for each test, so every test starts with its own context and
// a window that is created but not open.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.Initialize());
    window_ = Window::Create(context_, "test window", 320, 200);
    ASSERT_TRUE(window_);
  }

  // A window_id of 0 stands for the fixture's own window, as SDL gives no window that id. The
  // other fields stay zero, so a size event made here carries no size.
  SDL_Event WindowEvent(uint8_t what, uint32_t window_id = 0) const {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = window_id ? window_id : window_->sdl_window_id();
    return e;
  }
  SDL_Event Key(SDL_Scancode key, bool down, uint32_t window_id = 0) const {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id ? window_id : window_->sdl_window_id();
    e.key.keysym.scancode = key;
    return e;
  }

  // Declared before the window and so destroyed after it: the window is created from this context
  // and has to go first.
  rex::ui::SDLWindowedAppContext context_;
  std::unique_ptr<Window> window_;
};

TEST_F(WindowTest, TheWindowsLifeReachesItsListenersInOrder) {
  RecordingListener listener;
  window_->AddListener(&listener);
  EXPECT_EQ(window_->state(), WindowState::kNotOpened);
  EXPECT_EQ(window_->client_width(), 0u) << "no client area before it opens";
  window_->RequestClose();  // not open: nothing happens
  EXPECT_TRUE(listener.events.empty());

  ASSERT_TRUE(window_->Open());
  EXPECT_EQ(window_->state(), WindowState::kOpen);
  EXPECT_EQ(window_->client_width(), 320u);
  EXPECT_EQ(window_->client_height(), 200u);
  // DispatchEvent runs the listeners before it returns, so the state can be checked straight after
  // each call.
  for (uint8_t what : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_MINIMIZED}) {
    context_.DispatchEvent(WindowEvent(what));
  }
  EXPECT_EQ(window_->state(), WindowState::kMinimized);
  context_.DispatchEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_EQ(window_->state(), WindowState::kOpen);
  // Events of another window are not this one's.
  context_.DispatchEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, window_->sdl_window_id() + 100));
  context_.DispatchEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));
  EXPECT_EQ(listener.state_while_closing, WindowState::kClosing);
  EXPECT_EQ(window_->state(), WindowState::kClosed);
  EXPECT_EQ(window_->client_width(), 0u);
  context_.DispatchEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));  // closed already
  EXPECT_EQ(listener.events, (std::vector<std::string>{"opened", "focus", "size", "minimized", "restored",
                                                       "closing", "closed"}));
}

// SDL_QUIT names no window, yet it has to take the same path as a close of the window: closing,
// then closed.
TEST_F(WindowTest, AQuitRequestClosesTheOpenWindow) {
  RecordingListener listener;
  window_->AddListener(&listener);
  window_->Open();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  context_.DispatchEvent(quit);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"opened", "closing", "closed"}));
}

TEST_F(WindowTest, FullScreenSwitchesAndIsReported) {
  RecordingListener listener;
  window_->AddListener(&listener);
  window_->SetFullscreen(true);
  EXPECT_TRUE(window_->IsFullscreen());
  window_->SetFullscreen(true);  // no change, no event
  window_->SetFullscreen(false);
  EXPECT_FALSE(window_->IsFullscreen());
  EXPECT_EQ(listener.events, (std::vector<std::string>{"fullscreen", "windowed"}));
}

// A lower order is reached first: -1, then 0, then 64, whatever the order of the AddInputListener
// calls.
TEST_F(WindowTest, InputGoesToListenersByOrderUntilOneHandlesIt) {
  std::vector<std::string> log;
  KeyListener late("late", log, false), early("early", log, false), handler("handler", log, true),
      same("same", log, false);
  window_->AddInputListener(&late, 64);
  window_->AddInputListener(&early, -1);
  window_->AddInputListener(&same, -1);  // after the earlier one of the same order
  context_.DispatchEvent(Key(SDL_SCANCODE_F3, true));
  context_.DispatchEvent(Key(SDL_SCANCODE_F3, true, window_->sdl_window_id() + 1));  // another window's
  // Order 0 puts it between the two at -1 and the one at 64, so from here on late sees nothing: F4
  // ends at handler.
  window_->AddInputListener(&handler, 0);
  context_.DispatchEvent(Key(SDL_SCANCODE_F4, false));
  window_->RemoveInputListener(&early);
  context_.DispatchEvent(Key(SDL_SCANCODE_A, true));
  const std::string f3 = std::to_string(SDL_SCANCODE_F3), f4 = std::to_string(SDL_SCANCODE_F4),
                    a = std::to_string(SDL_SCANCODE_A);
  // F3 is logged once by each listener, since the second F3 belongs to another window. With early
  // removed, A reaches only same and handler.
  EXPECT_EQ(log, (std::vector<std::string>{"early down " + f3, "same down " + f3, "late down " + f3,
                                           "early up " + f4, "same up " + f4, "handler up " + f4,
                                           "same down " + a, "handler down " + a}));
}

TEST_F(WindowTest, PaintRequestsBeforeALoopTurnMakeOnePaint) {
  auto graphics = rex::system::LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(graphics);
  ASSERT_EQ(graphics->SetupPresentation(context_), rex::kStatusSuccess);
  rex::ui::Presenter* presenter = graphics->presenter();
  ASSERT_TRUE(presenter);
  window_->Open();
  window_->SetPresenter(presenter);
  ASSERT_NE(presenter->renderer(), nullptr);
  for (int i = 0; i < 3; ++i) graphics->Swap();
  // Queued ahead of the loop, since nothing else here would end RunMainMessageLoop; the 0 is the
  // exit code it returns.
  context_.CallInUIThreadDeferred([&] { context_.QuitFromUIThread(0); });
  EXPECT_EQ(context_.RunMainMessageLoop(), 0);
  EXPECT_EQ(presenter->painted_frames(), 1u);
  // The plug-in is a local and is destroyed before the fixture's window, so the window lets go of
  // the presenter first.
  window_->SetPresenter(nullptr);
  EXPECT_EQ(presenter->renderer(), nullptr) << "the renderer goes with the window";
}

TEST_F(WindowTest, XenosKeepsTheLatestFrameRecordAndStillPaints) {
  auto graphics = rex::system::LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(graphics);
  ASSERT_EQ(graphics->SetupPresentation(context_), rex::kStatusSuccess);
  rex::ui::Presenter* presenter = graphics->presenter();
  window_->Open();
  window_->SetPresenter(presenter);
  EXPECT_EQ(graphics->LatestFrame(), nullptr);
  auto first = std::make_shared<const rex::graphics::FrameRecord>(1);
  auto second = std::make_shared<const rex::graphics::FrameRecord>(2);
  graphics->SubmitFrame(first);
  graphics->SubmitFrame(second);
  // Both frames have to be through before the latest is asked for. Pointers are compared: the very
  // object submitted second must come back.
  graphics->WaitForDrawing();
  EXPECT_EQ(graphics->LatestFrame(), second);
  context_.CallInUIThreadDeferred([&] { context_.QuitFromUIThread(0); });
  EXPECT_EQ(context_.RunMainMessageLoop(), 0);
  EXPECT_EQ(presenter->painted_frames(), 1u) << "a submitted frame is painted (black) like a swap";
  window_->SetPresenter(nullptr);
}

// Reads window pixels while the overlays draw: what the picture left there.
struct PixelProbe final : rex::ui::UIDrawer {
  // Each point is read into the entry of the same index, so seen must be as long as points before
  // the first paint. The pitch 4 is the size of one RGBA32 pixel.
  void Draw(SDL_Renderer* renderer, uint32_t, uint32_t) override {
    for (std::size_t i = 0; i < points.size(); ++i) {
      SDL_Rect at{points[i].first, points[i].second, 1, 1};
      SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_RGBA32, &seen[i], 4);
    }
  }
  std::vector<std::pair<int, int>> points;
  std::vector<uint32_t> seen;
};

// Shows a 64 x 32 frame cleared red in the 320 x 200 window through the xenos
// plug-in and reads `probe`'s points of the one frame painted.
void ShowRedFrame(rex::ui::SDLWindowedAppContext& context, Window& window, PixelProbe& probe) {
  rex::InitializeGuestMemory();
  auto graphics = rex::system::LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(graphics);
  ASSERT_EQ(graphics->SetupPresentation(context), rex::kStatusSuccess);
  rex::ui::Presenter* presenter = graphics->presenter();
  window.Open();
  window.SetPresenter(presenter);
  auto frame = std::make_shared<rex::graphics::FrameRecord>(1);
  // The bind is added before the clear that is to fill its target. 0xFFFF0000 has alpha in its top
  // byte, then red, green and blue: opaque red.
  frame->Add(rex::graphics::RenderTargetBind{0, 0x10000, {64, 32, rex::graphics::kLayout8888, 0}});
  frame->Add(rex::graphics::ClearTargets{1, 0xFFFF0000, 1.0f, 0, 0, {}});
  probe.seen.assign(probe.points.size(), 0);
  presenter->AddUIDrawer(&probe, 0);
  // A frame's picture is read at its end: it is shown once the frame is
  // drawn, not a frame later.
  graphics->SubmitFrame(frame);
  graphics->WaitForDrawing();
  context.CallInUIThreadDeferred([&] { context.QuitFromUIThread(0); });
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_EQ(presenter->painted_frames(), 1u);
  // The probe belongs to the caller and the presenter was given its address, so it is taken out
  // before this function returns.
  presenter->RemoveUIDrawer(&probe);
  window.SetPresenter(nullptr);
}

TEST_F(WindowTest, XenosDrawsASubmittedFrameAndThePresenterShowsItLetterboxed) {
  // In the 320 x 200 window the 64 x 32 frame is scaled by 5 to 320 x 160,
  // with bands of 20 rows above and below.
  PixelProbe probe;
  // The scale is the smaller of 320 / 64 = 5 and 200 / 32 = 6.25, so that the whole picture fits.
  // It fills rows 20 to 179, which makes (0, 20) and (319, 179) its outermost pixels; the last two
  // points lie inside the bands.
  probe.points = {{160, 100}, {0, 20}, {319, 179}, {160, 10}, {160, 190}};
  ShowRedFrame(context_, *window_, probe);
  // Looks at the bytes in memory, because RGBA32 fixes their order and not the value of the word;
  // alpha is not compared.
  const auto red = [](uint32_t rgba) {
    const auto* b = reinterpret_cast<const uint8_t*>(&rgba);
    return b[0] == 255 && b[1] == 0 && b[2] == 0;
  };
  const auto black = [](uint32_t rgba) {
    const auto* b = reinterpret_cast<const uint8_t*>(&rgba);
    return b[0] == 0 && b[1] == 0 && b[2] == 0;
  };
  EXPECT_TRUE(red(probe.seen[0])) << "centre";
  EXPECT_TRUE(red(probe.seen[1])) << "the picture's top-left corner";
  EXPECT_TRUE(red(probe.seen[2])) << "the picture's bottom-right corner";
  EXPECT_TRUE(black(probe.seen[3])) << "the band above";
  EXPECT_TRUE(black(probe.seen[4])) << "the band below";
}

// Drawn at a render scale of 3 x 1 (the launcher's flags), the 64 x 32
// frame's picture is 192 x 32 texels but shown at the game's own shape:
// letterboxed in the 320 x 200 window as the picture at scale 1 is.
TEST_F(WindowTest, APictureDrawnAtARenderScaleIsShownAtTheGamesShape) {
  // Flags are shared by the whole process, so the destructor sets both back to 1 on every way out,
  // a failed ASSERT included, and later tests draw at scale 1.
  struct Restore {
    ~Restore() {
      rex::cvar::SetFlag("draw_resolution_scale_x", "1");
      rex::cvar::SetFlag("draw_resolution_scale_y", "1");
    }
  } restore;
  ASSERT_TRUE(rex::cvar::SetFlag("draw_resolution_scale_x", "3"));
  ASSERT_TRUE(rex::cvar::SetFlag("draw_resolution_scale_y", "1"));
  PixelProbe probe;
  // Fitted by its texel size, 192 x 32 would be scaled by 320 / 192 to about 320 x 53, near rows
  // 73 to 126, and both corner points would be black.
  probe.points = {{0, 20}, {319, 179}, {160, 10}, {160, 190}};
  ShowRedFrame(context_, *window_, probe);
  const auto channels = [](uint32_t rgba) {
    const auto* b = reinterpret_cast<const uint8_t*>(&rgba);
    return std::array<int, 3>{b[0], b[1], b[2]};
  };
  EXPECT_EQ(channels(probe.seen[0]), (std::array<int, 3>{255, 0, 0})) << "the picture's top-left corner";
  EXPECT_EQ(channels(probe.seen[1]), (std::array<int, 3>{255, 0, 0})) << "the picture's bottom-right corner";
  EXPECT_EQ(channels(probe.seen[2]), (std::array<int, 3>{0, 0, 0})) << "the band above";
  EXPECT_EQ(channels(probe.seen[3]), (std::array<int, 3>{0, 0, 0})) << "the band below";
}

TEST(GpuPlugin, OnlyKnownPluginsAndBackendsLoad) {
  struct PluginCase {
    std::string name;
    std::string backend;
    bool loads;
  };
  // Names are matched whole and by case, so Xenos and a path to a library are refused, as is a
  // known name with an unsupported backend.
  const PluginCase cases[] = {
      {"xenos", "any", true},  {"xenos", "sdl", true},      {"xenos", "vulkan", false},
      {"null", "any", true},   {"null", "sdl", true},       {"null", "vulkan", false},
      {"", "any", false},      {"../libevil.so", "any", false}, {"Xenos", "any", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rex::system::LoadGpuPlugin(c.name, c.backend) != nullptr, c.loads) << c.name << " " << c.backend;
  }
}

TEST(GpuPlugin, XenosOffersAPresenterAndOverlayDrawingOncePresentationIsSetUp) {
  rex::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto graphics = rex::system::LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(graphics);
  // Both are null until SetupPresentation has run, so callers have to set presentation up before
  // they ask for them.
  EXPECT_EQ(graphics->presenter(), nullptr);
  EXPECT_EQ(graphics->ui_provider(), nullptr);
  EXPECT_EQ(graphics->SetupPresentation(context), rex::kStatusSuccess);
  EXPECT_NE(graphics->presenter(), nullptr);
  ASSERT_NE(graphics->ui_provider(), nullptr);
  EXPECT_NE(graphics->ui_provider()->CreateImmediateDrawer(), nullptr);
}

}  // namespace

// The render view: its creation and release, its forwarders and layers, the
// 3D frames with their pending state, records and requests, the hand-over
// between the frames, and the view projections with the split-screen layout.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/course/course_data.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_queue/queue_sets.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/support/once_flag.h"
#include "game/view_render/view_calls.h"
#include "render_queue_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::DrawState;
using game::RenderView;
using game::ViewDrawState;
using game::ViewFrame;
using game::ViewPendingState;
using vk8test::LogCapture;

// Each test runs on a new view at guest address view_. The helpers read the view's words again on
// every call, so after a hand-over they follow the view, while an address a test saved earlier
// still names the old frame.
class ViewRenderTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
  }
  void TearDown() override {
    // A test that has released the view itself sets view_ to 0, which keeps this line from
    // releasing it again.
    if (view_ != 0) game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }
  rex::GuestRef<RenderView> View() const { return rex::GuestRef<RenderView>(view_); }
  rex::GuestRef<ViewDrawState> State() const { return rex::GuestRef<ViewDrawState>(View()->sceneContext); }
  // The low bit of index picks the frame the game side fills, and the other entry of sets belongs
  // to the render side. With index 0 the game side is sets[0]; PrepareViewFrame makes index 1, so
  // sets[1] becomes the game side and sets[0] the render side.
  uint32_t GameFrame() const { return View()->sets[View()->index & 1]; }
  uint32_t RenderFrame() const { return View()->sets[(View()->index & 1) ^ 1]; }
  static rex::GuestRef<ViewFrame> Frame(uint32_t frame) { return rex::GuestRef<ViewFrame>(frame); }
  // The pending state is a block of its own that the frame only points to, so the frame's word is
  // followed before the fields can be read.
  static rex::GuestRef<ViewPendingState> Pending(uint32_t frame) {
    return rex::GuestRef<ViewPendingState>(Frame(frame)->pending);
  }
  rex::GuestRef<DrawState> Camera(uint32_t c) const {
    return rex::GuestRef<DrawState>(game::GetSceneCamera(View()->sceneContext, c));
  }
  // Bytes written into the queue of a handle.
  static uint32_t Written(uint32_t slot) {
    // The slot holds the address of the queue, not the queue itself, so it is loaded first. The
    // result is in bytes: one matrix packet counts 72, that is 8 bytes of header and 64 of matrix.
    auto q = rex::GuestRef<game::CommandQueue>(rex::Load<uint32_t>(slot));
    return q->end - q->data;
  }
  // The screen and overlay queues come in pairs like the frames. Both helpers give the game-side
  // half, the one the forwarders write into.
  uint32_t Screen() const { return View()->layer1[View()->index & 1]; }
  uint32_t Overlay() const { return View()->layer2[View()->index & 1]; }
  uint32_t FrameQueue() const { return Frame(GameFrame())->queueSlot; }
  // A 64-byte matrix of counting words.
  uint32_t Matrix(uint32_t first) {
    // Matrix(100) holds 100 to 115, so element 0 shows where a copy began and element 15 that it
    // reached the end. Each call takes new memory, so an earlier matrix is not overwritten.
    const uint32_t at = Next(64);
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(at + 4 * i, float(first + i));
    return at;
  }
  // The pending state begins with 16 flag bytes: 2 to 6 for primary matrices 0 to 4, 7 to 10 for
  // target matrices 1 to 4, and 11 to 15 for projections 0 to 4. They are single bytes, so a plain
  // copy needs no byte swap. Comparing all 16 at once also catches a flag raised by mistake.
  std::array<uint8_t, 16> PendingFlags(uint32_t frame) const {
    std::array<uint8_t, 16> flags;
    std::memcpy(flags.data(), rex::GuestToHost(Frame(frame)->pending), 16);
    return flags;
  }
  // Calls a class slot of a frame through its table.
  template <typename R = void, typename... Args> static R Slot(uint32_t frame, uint32_t slot, Args... args) {
    return game::CallQueueSet<R>(frame, slot, args...);
  }

  uint32_t view_ = 0;
};

// --- The render view ------------------------------------------------------------

TEST_F(ViewRenderTest, CreateViewBuildsTwoSceneFramesTheDrawStateAndTheLayerQueues) {
  // The expected values below are the state a view has before any call, which the other tests take
  // as their starting point.
  auto v = View();
  EXPECT_EQ(v->index, 0u);
  EXPECT_EQ(v->pendingKind, game::kNoPendingQueueSet);
  EXPECT_EQ(v->sceneState, 0u);
  EXPECT_EQ(v->initialKind, 0u);
  EXPECT_EQ(v->clearColour, 0xFF000000u);
  EXPECT_EQ(v->frameWord, 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t frame = v->sets[i];
    ASSERT_NE(frame, 0u);
    auto f = Frame(frame);
    EXPECT_EQ(f->classTable, game::kViewFrameClassTable) << "kind 0";
    EXPECT_EQ(f->drawState, uint32_t(v->sceneContext));
    EXPECT_EQ(f->targetState, 0u);
    EXPECT_EQ(f->sceneState, 0u);
    EXPECT_EQ(f->nodeListState, 0u);
    EXPECT_EQ(PendingFlags(frame), (std::array<uint8_t, 16>{}));
    EXPECT_EQ(Queue(f->queueSlot)->drawContext, game::GetCameraDrawContext(v->sceneContext, 0));
    EXPECT_EQ(Queue(f->queueSlot)->tag, game::kViewFrameQueueDescriptor);
    EXPECT_EQ(Slot<uint32_t>(frame, game::kQueueSetQueueSlot), uint32_t(f->queueSlot));
  }
  // The two sides work on different frames between hand-overs, so the two entries must not name
  // the same one.
  EXPECT_NE(v->sets[0], v->sets[1]);
  auto s = State();
  EXPECT_EQ(s->nodeList, uint32_t(v->nodeRoot));
  EXPECT_NE(v->nodeRoot, 0u);
  for (uint32_t c = 0; c < game::kSceneCameraCount; ++c) {
    auto camera = Camera(c);
    EXPECT_EQ(camera->P0, 1.04719758f) << c;
    EXPECT_EQ(camera->P1, 16.0f / 9.0f) << c;
    // Half a world unit and 5,000 world units (the views are in world units).
    EXPECT_EQ(camera->P2, 0.5f) << c;
    EXPECT_EQ(camera->P3, 5000.0f) << c;
    EXPECT_EQ(camera->projectionChanged, 1u) << c;
    if (c != 1) {  // camera 1 takes the screen queue's target rectangle (below)
      EXPECT_EQ(camera->viewport.Width, 1440u) << c;
      EXPECT_EQ(camera->viewport.Height, 800u) << c;
    }
    // Each camera has a draw context of its own, but all of them point at the one shading record
    // of the draw state.
    const uint32_t context = game::GetCameraDrawContext(v->sceneContext, c);
    EXPECT_EQ(rex::GuestRef<game::DrawContext>(context)->shade, uint32_t(s->shadingRecord)) << c;
  }
  // The screen queue draws with camera 1, the overlay with the view's own.
  EXPECT_EQ(Queue(Screen())->drawContext, game::GetCameraDrawContext(v->sceneContext, 1));
  EXPECT_EQ(Queue(Overlay())->drawContext, uint32_t(v->drawContext));
  EXPECT_EQ(Camera(1)->viewport.Width, 1280u) << "the screen queue's target rectangle";
  EXPECT_EQ(rex::GuestRef<DrawState>(v->drawState)->viewport.Height, 720u);
}

TEST_F(ViewRenderTest, DestroyViewReleasesEverythingAndAnEmptyViewNothing) {
  game::DestroyView(view_);
  auto v = View();
  // Walks the view's words from +16 to +80 and expects a zero in each, so that a later release
  // cannot follow an old pointer.
  for (uint32_t offset = 16; offset < 84; offset += 4) {
    if (offset == 72) continue;  // the current layer, not a member
    EXPECT_EQ(ReadBE<uint32_t>(view_ + offset), 0u) << "+" << offset;
  }
  // This cell lies at a fixed address outside the view, so the loop above does not cover it; the
  // release has to clear it as well.
  EXPECT_EQ(ReadBE<uint32_t>(game::kFeedbackCellPointer), 0u);
  game::DestroyView(view_);
  EXPECT_EQ(v->sets[0], 0u) << "a second release finds nothing";
  // Tells TearDown that the view is already gone.
  view_ = 0;
}

// The forwarders of the layers, each call from a new view.
TEST_F(ViewRenderTest, ForwardersReachTheirLayer) {
  // Names the group of the pending state a call should raise; it decides which stored value is
  // compared at the end of the loop.
  enum Raised { kNone, kPrimary, kTarget, kProjection };
  struct Case {
    const char* what;
    std::function<void(uint32_t view, uint32_t matrix)> call;
    uint32_t screen, overlay, frame_queue;  // packets written into each
    Raised pending;
    uint32_t index;    // the flag of the pending state that is raised
    uint32_t current;  // the current layer after the call
  };
  // Layer 6 writes to the screen queue and layer 5 to the overlay. Layer 0 sends vertices to the
  // frame's own queue, but its camera state to the pending primary matrices. Layers 2 and 4 leave
  // their camera state in the pending target matrices. Vertices for layer 7 go to the current
  // layer, the one SetViewCameraState set last.
  const Case cases[] = {
      {"vertices 7 after camera state 6", [](uint32_t v, uint32_t m) {
         // Both calls end in the screen queue: the camera state writes one packet and makes 6 the
         // current layer, then the vertices for layer 7 follow it there. That makes 2 packets, or
         // 144 bytes.
         game::SetViewCameraState(v, 6, m);
         game::WriteVerticesCommand(v, 7, m);
       }, 2, 0, 0, kNone, 0, 6},
      {"vertices 5", [](uint32_t v, uint32_t m) { game::WriteVerticesCommand(v, 5, m); }, 0, 1, 0, kNone, 0, 0},
      {"vertices 0", [](uint32_t v, uint32_t m) { game::WriteVerticesCommand(v, 0, m); }, 0, 0, 1, kNone, 0, 0},
      {"vertices 3", [](uint32_t v, uint32_t m) { game::WriteVerticesCommand(v, 3, m); }, 0, 0, 0, kNone, 0, 0},
      {"vertices 7 after camera state 2", [](uint32_t v, uint32_t m) {
         // Layer 2 has no queue for vertices, so the second call writes nothing; the one flag
         // raised, 8, comes from the camera state.
         game::SetViewCameraState(v, 2, m);
         game::WriteVerticesCommand(v, 7, m);
       }, 0, 0, 0, kTarget, 8, 2},
      {"vertices 7 after camera state 9", [](uint32_t v, uint32_t m) {
         // 9 is no layer with a target, yet it is still stored as the current one. The vertices
         // that follow it are therefore dropped instead of going to the layer set before.
         game::SetViewCameraState(v, 9, m);
         game::WriteVerticesCommand(v, 7, m);
       }, 0, 0, 0, kNone, 0, 9},
      {"camera state 0", [](uint32_t v, uint32_t m) { game::SetViewCameraState(v, 0, m); }, 0, 0, 0, kPrimary, 2, 0},
      {"camera state 5", [](uint32_t v, uint32_t m) { game::SetViewCameraState(v, 5, m); }, 0, 1, 0, kNone, 0, 5},
      {"camera state 4", [](uint32_t v, uint32_t m) { game::SetViewCameraState(v, 4, m); }, 0, 0, 0, kTarget, 10, 4},
      {"camera virtual 1", [](uint32_t v, uint32_t m) { game::SetViewCameraVirtual(v, 1, m); }, 0, 0, 0, kPrimary, 3,
       0},
      {"camera virtual 0, 5, 6, 7", [](uint32_t v, uint32_t m) {
         // Four calls share one case because none of them may leave a trace. The current layer
         // also stays 0, so unlike SetViewCameraState this call does not change it.
         for (uint32_t layer : {0u, 5u, 6u, 7u}) game::SetViewCameraVirtual(v, layer, m);
       }, 0, 0, 0, kNone, 0, 0},
      {"projection 3", [](uint32_t v, uint32_t) { game::SetViewProjection(v, 3, 1.5f, 2.0f, 900.0f); }, 0, 0, 0,
       kProjection, 14, 0},
      {"projection 8", [](uint32_t v, uint32_t) { game::SetViewProjection(v, 8, 1.5f, 2.0f, 900.0f); }, 0, 0, 0,
       kNone, 0, 0},
  };
  for (const Case& c : cases) {
    // Flags, packets and the current layer add up from call to call, so each case builds the view
    // anew in the same memory.
    game::DestroyView(view_);
    view_ = game::CreateView(view_, 0);
    const uint32_t matrix = Matrix(100);
    c.call(view_, matrix);
    const uint32_t frame = GameFrame();
    EXPECT_EQ(Written(Screen()), 72 * c.screen) << c.what;
    EXPECT_EQ(Written(Overlay()), 72 * c.overlay) << c.what;
    EXPECT_EQ(Written(FrameQueue()), 72 * c.frame_queue) << c.what;
    for (uint32_t base : {uint32_t(View()->layer0[0]), uint32_t(View()->layer0[1])}) {
      EXPECT_EQ(Written(base), 0u) << c.what << ": the base queue takes no view packet";
    }
    // At most one flag is expected, and it is compared as part of the whole array, so a call that
    // raises its own flag and a second one fails too.
    std::array<uint8_t, 16> flags{};
    if (c.pending != kNone) flags[c.index] = 1;
    EXPECT_EQ(PendingFlags(frame), flags) << c.what;
    EXPECT_EQ(PendingFlags(RenderFrame()), (std::array<uint8_t, 16>{})) << c.what << ": only the game-side frame";
    EXPECT_EQ(View()->frameWord, c.current) << c.what;
    if (c.pending == kPrimary) {
      // The matrix counts up from 100, so element 15 must be 115. Flag 2 belongs to primary matrix
      // 0, hence the index minus 2; flag 3, raised by camera virtual 1, gives matrix 1.
      EXPECT_EQ(Pending(frame)->primaryMatrices[c.index - 2][15], 115.0f) << c.what;
    } else if (c.pending == kTarget) {
      // Target matrices are stored from 0 but belong to layers 1 to 4: layer 2 raises flag 8 and
      // fills entry 1, layer 4 raises flag 10 and fills entry 3.
      EXPECT_EQ(Pending(frame)->targetMatrices[c.index - 7][0], 100.0f) << c.what;
    } else if (c.pending == kProjection) {
      // The caller gives three values, 1.5, 2 and 900. The aspect is put in second place by
      // SetViewProjection, which is why four are compared. Flag 14 stands for projection 3.
      auto p = Pending(frame)->projections[c.index - 11];
      EXPECT_EQ((std::array<float, 4>{p[0], p[1], p[2], p[3]}), (std::array<float, 4>{1.5f, 16.0f / 9.0f, 2.0f, 900.0f}))
          << c.what;
    }
  }
}

TEST_F(ViewRenderTest, PacketsCarryTheSixteenWordsUnchanged) {
  // The words are written as integers and compared as integers, so the check is on the exact bits
  // and not on float values.
  const uint32_t matrix = Next(64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<uint32_t>(matrix + 4 * i, 0xA0000000u + i);
  game::WriteVerticesCommand(view_, 6, matrix);
  game::SetViewCameraState(view_, 6, matrix);
  const uint32_t data = Queue(Screen())->data;
  for (uint32_t packet = 0; packet < 2; ++packet) {
    // A packet is a command word, a length word that counts only the 64 bytes after the header,
    // and the 16 matrix words. The second packet therefore starts at +72.
    const uint32_t at = data + 72 * packet;
    // Command 55 comes from WriteVerticesCommand and 56 from SetViewCameraState; the queue keeps
    // them in the order of the calls.
    EXPECT_EQ(ReadBE<uint32_t>(at), packet == 0 ? 55u : 56u);
    EXPECT_EQ(ReadBE<uint32_t>(at + 4), 64u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadBE<uint32_t>(at + 8 + 4 * i), 0xA0000000u + i);
  }
}

// The screen layer's projection (layer 6) reaches the camera both halves of
// the layer share at the hand-over, while the render thread waits for the
// frame; layer 0's reaches the frame queue's camera at once.
TEST_F(ViewRenderTest, QueueProjectionsNeverReachAFrame) {
  auto screen = Camera(1);
  const auto screen_projection = [&] { return std::array<float, 4>{screen->P0, screen->P1, screen->P2, screen->P3}; };
  const auto before = screen_projection();
  game::SetViewProjection(view_, 6, 1.25f, 3.0f, 700.0f);
  game::SetViewProjection(view_, 0, 0.75f, 4.0f, 800.0f);
  EXPECT_EQ(screen_projection(), before) << "not before the hand-over";
  auto frame_camera = Camera(0);
  EXPECT_EQ((std::array<float, 4>{frame_camera->P0, frame_camera->P1, frame_camera->P2, frame_camera->P3}),
            (std::array<float, 4>{0.75f, 16.0f / 9.0f, 4.0f, 800.0f}))
      << "layer 0 sets the frame queue's camera at once";
  // Neither layer 6 nor layer 0 uses the pending flags for its projection, so the frame's draw has
  // none to apply for them.
  EXPECT_EQ(PendingFlags(GameFrame()), (std::array<uint8_t, 16>{}));
  game::PrepareViewFrame(view_);
  EXPECT_EQ(screen_projection(), (std::array<float, 4>{1.25f, 16.0f / 9.0f, 3.0f, 700.0f}));
  // Cleared by hand so that a second application would show: setting the same projection again
  // would leave the four values equal but raise this word.
  screen->projectionChanged = 0;
  game::PrepareViewFrame(view_);
  EXPECT_EQ(screen->projectionChanged, 0u) << "the next hand-over has nothing to apply";
}

TEST_F(ViewRenderTest, NodeRefsAndTheSceneQuestion) {
  const uint32_t out = Next(4);
  // The first reference to a key returns 0 and a repeated one 2, which tells a new entry from one
  // that was already there.
  EXPECT_EQ(game::ViewAddNodeRef(view_, 0x77, out), 0u);
  const uint32_t index = ReadBE<uint32_t>(out);
  EXPECT_EQ(game::ViewAddNodeRef(view_, 0x77, out), 2u);
  // Two references were taken, so two drops are needed before the entry is free. An entry of the
  // table is 8 bytes, and its first word reads 0 once it is free.
  game::ViewDropNodeRef(view_, index);
  game::ViewDropNodeRef(view_, index);
  EXPECT_EQ(ReadBE<uint32_t>(View()->keyRefTable + 8 * index), 0u) << "the last drop frees the key";
  EXPECT_EQ(game::IsViewSceneMissing(view_), 1u);
  // Only bit 0 of the flag word answers the question. 6 has bits 1 and 2 set and bit 0 clear, so
  // the scene still counts as missing; 1 has just bit 0 and it does not.
  State()->flagWord = 6;
  EXPECT_EQ(game::IsViewSceneMissing(view_), 1u);
  State()->flagWord = 1;
  EXPECT_EQ(game::IsViewSceneMissing(view_), 0u);
}

// --- The scene frame ----------------------------------------------------------------

TEST_F(ViewRenderTest, BeginSceneFrameCopiesTheSettingsAndResetsTheCameraSlots) {
  const uint32_t frame = GameFrame();
  auto f = Frame(frame);
  // The pattern makes every field that the call leaves alone recognisable, so the test can tell a
  // reset to zero from a field that was zero before.
  for (auto& r : f->records) std::memset(&r, 0xEE, sizeof(r));
  const uint32_t settings = Next(20);
  for (uint32_t i = 0; i < 5; ++i) WriteBE<uint32_t>(settings + 4 * i, 10 + i);
  // Applying the settings also puts the frame in target state 2, the request that the next draw
  // serves and turns into state 1.
  Slot(frame, game::kQueueSetApplyConfigurationSlot, settings);
  EXPECT_EQ(f->targetState, 2u);
  // The getter returns the address of the settings inside the frame, at +24, and not of a copy.
  // The five words end at +44.
  EXPECT_EQ(Slot<uint32_t>(frame, game::kQueueSetGetConfigurationSlot), frame + 24);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ReadBE<uint32_t>(frame + 24 + 4 * i), 10 + i);
  struct Field {
    uint32_t offset, value;
  };
  // Offsets are within one camera record. 0x3F800000 is the float 1.0, so the groups at +128 and
  // +144 have 0 in their first word and 1 in their fourth.
  const Field reset[] = {{0, 2},   {4, 0},   {112, 0}, {116, 0}, {176, 0}, {180, 0}, {216, 0},
                         {320, 0}, {348, 0}, {364, 0}, {388, 0}, {456, 0}, {128, 0}, {140, 0x3F800000},
                         {144, 0}, {156, 0x3F800000}};
  for (uint32_t k = 0; k < 4; ++k) {
    // The records start at +64 of the frame and are 544 bytes apart, so record 3 is at 64 + 3 *
    // 544 = 1696.
    const uint32_t record = frame + 64 + 544 * k;
    for (const Field& field : reset) EXPECT_EQ(ReadBE<uint32_t>(record + field.offset), field.value) << k << " +" << field.offset;
    EXPECT_EQ(ReadBE<uint8_t>(record + 8), 0xEEu) << "the event byte is the draw's";
    EXPECT_EQ(ReadBE<uint32_t>(record + 160), 0xEEEEEEEEu) << "the view matrix pointer is the draw's";
  }
  // Only asks for the reset: the state becomes 3, and the work is done at the end of the next
  // draw.
  Slot(frame, game::kQueueSetClearSceneSlot);
  EXPECT_EQ(f->targetState, 3u);
}

TEST_F(ViewRenderTest, CopyFrameRecordsCopiesAtMostFourSlotsAnd32ObjectRecords) {
  const uint32_t from = GameFrame(), to = RenderFrame();
  auto f = Frame(from);
  // Both counts are larger than their tables, which hold 4 camera records and 32 object records.
  // The copy has to stop at the table sizes, or it would run past them.
  f->settings.viewCount = 7;
  f->settings.idEntryCount = 40;
  // +540 is the last word of a 544-byte camera record and +344 the last of a 348-byte object
  // record, so a copy that stops short of the end is noticed.
  for (uint32_t k = 0; k < 4; ++k) WriteBE<uint32_t>(from + 64 + 544 * k + 540, 0x5100 + k);
  for (uint32_t i = 0; i < 32; ++i) WriteBE<uint32_t>(f->idEntries + 348 * i + 344, 0x0B00 + i);
  f->holdWord = 0x01000000;
  f->frameStep = 0.25f;
  // The hold word has its first byte set, which in an enabled scene update would write 1 to this
  // flag. The 7 must survive, since the copy moves the hold word and the step without acting on
  // them.
  game::SetEffectModuleFlag(9, 7);
  Slot(from, game::kQueueSetSyncSlot, to);
  auto t = Frame(to);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadBE<uint32_t>(to + 64 + 544 * k + 540), 0x5100 + k) << k;
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(ReadBE<uint32_t>(t->idEntries + 348 * i + 344), 0x0B00 + i) << i;
  EXPECT_EQ(t->holdWord, 0x01000000u);
  EXPECT_EQ(t->frameStep, 0.25f);
  EXPECT_EQ(game::EffectModuleFlag(9), 7u) << "the copy's step sets no effect flags";
  EXPECT_EQ(t->settings.viewCount, 0u) << "the settings stay the frame's own";
}

TEST_F(ViewRenderTest, UpdateFrameSceneSetsTheHoldFlagsOnlyWhenEnabled) {
  const uint32_t frame = GameFrame();
  const uint32_t record = Next(8);
  struct Case {
    uint32_t first_word;
    uint32_t enable;
    uint8_t flags;
  };
  // The flag comes from the first byte of the record's word. 0x01000000 starts with byte 1 and
  // sets the flags to 1; 0x00FFFFFF starts with byte 0 and sets them to 0, although the word is
  // not zero. Without the enable argument both flags keep the 9 set before the call.
  for (const Case& c : {Case{0x01000000, 0, 9}, Case{0x01000000, 1, 1}, Case{0x00FFFFFF, 1, 0}}) {
    game::SetEffectModuleFlag(9, 9);
    game::SetEffectModuleFlag(11, 9);
    WriteBE<uint32_t>(record, c.first_word);
    WriteBE<float>(record + 4, 0.5f);
    Slot(frame, game::kQueueSetOptionSlot, record, c.enable);
    EXPECT_EQ(game::EffectModuleFlag(9), c.flags) << "module 9's pause byte: " << c.first_word << " " << c.enable;
    EXPECT_EQ(game::EffectModuleFlag(11), c.flags) << "module 11's pause byte: " << c.first_word << " " << c.enable;
    // The hold word and the step are stored in the frame in every case, also when the flags are
    // left alone.
    EXPECT_EQ(Frame(frame)->holdWord, c.first_word);
    EXPECT_EQ(Frame(frame)->frameStep, 0.5f);
  }
}

TEST_F(ViewRenderTest, RecordsOutsideTheirTablesAreRefused) {
  const uint32_t frame = GameFrame();
  // One buffer serves both kinds of record; its 548 bytes cover the larger one, the 544-byte
  // camera record.
  const uint32_t record = Next(548);
  WriteBE<uint32_t>(record, 0x1234);
  const uint32_t entries = Frame(frame)->idEntries;
  LogCapture log;
  // Slot 11 sets a camera record and slot 10 an object record. Both indexes here are the first
  // past their table.
  Slot(frame, 11, 4u, record);
  Slot(frame, 10, 32u, record);
  // The index is compared as unsigned, so -1 is 4294967295 and fails the same upper bound; no
  // separate check for negative values is needed.
  Slot(frame, 11, uint32_t(-1), record);
  EXPECT_TRUE(log.Contains("SetFrameViewRecord: camera slot 4 is out of range"));
  EXPECT_TRUE(log.Contains("SetObjectRecord: object record 32 is out of range"));
  EXPECT_TRUE(log.Contains("SetFrameViewRecord: camera slot 4294967295 is out of range"));
  EXPECT_EQ(Frame(frame)->idEntries, entries) << "the word after the camera slots is the table";
  // The last index of each table must still be taken, which pins the bounds at 4 and 32 from
  // below.
  Slot(frame, 11, 3u, record);
  Slot(frame, 10, 31u, record);
  EXPECT_EQ(ReadBE<uint32_t>(frame + 64 + 3 * 544), 0x1234u);
  EXPECT_EQ(ReadBE<uint32_t>(entries + 31 * 348), 0x1234u);
}

TEST_F(ViewRenderTest, AttachingASceneBuildsItsNodeAndMarksTheDrawState) {
  // A zeroed scene node object; the definition's word +8 gives the node count.
  const uint32_t node = Next(sizeof(game::ResourceContext));
  const uint32_t record = Next(44);
  const uint32_t definition = Next(12);
  WriteBE<uint32_t>(record, node);
  struct Case {
    uint32_t definition;
    int32_t count;
  };
  // Without a definition the node count falls back to 100; with one it is the word at +8, here 37.
  // The same node is built twice, so the second call must replace the first count.
  for (const Case& c : {Case{0, 100}, Case{definition, 37}}) {
    WriteBE<uint32_t>(record + 4, c.definition);
    WriteBE<int32_t>(definition + 8, 37);
    // The node is built in place in the memory the record's first word names, and the same address
    // comes back.
    EXPECT_EQ(game::CreateFrameSceneNode(record, 0), node);
    EXPECT_EQ(rex::GuestRef<game::ResourceContext>(node)->loopLength, c.count);
  }
  // Building the node does not attach it: the view's scene is missing until the frame's own slot
  // is called with the record.
  EXPECT_EQ(game::IsViewSceneMissing(view_), 1u);
  const uint32_t frame = GameFrame();
  WriteBE<uint32_t>(record + 4, 0);
  Slot(frame, game::kQueueSetFollowersSlot, record);
  EXPECT_EQ(Frame(frame)->sceneState, 1u);
  EXPECT_EQ(State()->scene, node);
  // Bits 0 and 1 are set by the attach. Bit 0 is the one IsViewSceneMissing looks at.
  EXPECT_EQ(State()->flagWord, 3u);
  EXPECT_EQ(game::IsViewSceneMissing(view_), 0u);
}

TEST_F(ViewRenderTest, ADetachIsRequestedOnlyForAnAttachedScene) {
  const uint32_t frame = GameFrame();
  // A new view has no scene attached, so the call leaves no request behind.
  Slot(frame, game::kQueueSetReleaseFollowersSlot);
  EXPECT_EQ(Frame(frame)->sceneState, 0u);
  // Setting bit 0 by hand is enough to make the scene count as attached; no node is needed,
  // because the slot only records the request and the draw carries it out.
  State()->flagWord = 1;
  Slot(frame, game::kQueueSetReleaseFollowersSlot);
  EXPECT_EQ(Frame(frame)->sceneState, 2u);
  // The node list has a request word of its own, so the scene request from the line above is not
  // replaced.
  Slot(frame, game::kQueueSetReleaseNodesSlot);
  EXPECT_EQ(Frame(frame)->nodeListState, 2u);
}

// The pending setters keep layers 0-4 (target matrices 1-4); any other
// index is refused and said once per setter, and no flag or value moves.
TEST_F(ViewRenderTest, PendingIndexesOutsideTheirRangesAreRefusedAndLogged) {
  struct Case {
    const char* what;
    std::function<void(uint32_t pending, uint32_t matrix)> call;
    int flag;  // the one flag set, -1 none
    const char* said;
  };
  const Case cases[] = {
      {"primary 4", [](uint32_t p, uint32_t m) { game::SetPendingPrimaryMatrix(p, 4, m); }, 6, nullptr},
      {"primary 5", [](uint32_t p, uint32_t m) { game::SetPendingPrimaryMatrix(p, 5, m); }, -1,
       "[view] pending primary matrix 5 refused: the index is outside 0-4"},
      {"target 1", [](uint32_t p, uint32_t m) { game::SetPendingTargetMatrix(p, 1, m); }, 7, nullptr},
      {"target 0", [](uint32_t p, uint32_t m) { game::SetPendingTargetMatrix(p, 0, m); }, -1,
       "[view] pending target matrix 0 refused: the index is outside 1-4"},
      {"target 5", [](uint32_t p, uint32_t m) { game::SetPendingTargetMatrix(p, 5, m); }, -1,
       "[view] pending target matrix 5 refused: the index is outside 1-4"},
      {"projection 0", [](uint32_t p, uint32_t) { game::SetPendingProjection(p, 0, 1, 2, 3, 4); }, 11, nullptr},
      {"projection -1", [](uint32_t p, uint32_t) { game::SetPendingProjection(p, uint32_t(-1), 1, 2, 3, 4); }, -1,
       "[view] pending projection -1 refused: the index is outside 0-4"},
  };
  const uint32_t frame = GameFrame();
  const uint32_t pending = Frame(frame)->pending;
  const std::size_t bytes = sizeof(ViewPendingState);
  for (const Case& c : cases) {
    // Target matrices 0 and 5 are refused by the same setter, which speaks only once. Without this
    // reset the second of the two cases would find its message already used up.
    game::OnceFlag::ResetAll();
    game::ClearViewStateHead(pending);
    // The snapshot covers the whole pending state and not just the flags, so a value stored
    // without its flag is found as well.
    std::vector<uint8_t> before(bytes);
    std::memcpy(before.data(), rex::GuestToHost(pending), bytes);
    LogCapture log;
    c.call(pending, Matrix(100));
    // The repeated call shows that a refusal is logged once and not once per call. For an accepted
    // index it shows that storing twice still leaves one flag.
    c.call(pending, Matrix(100));
    std::array<uint8_t, 16> flags{};
    if (c.flag >= 0) flags[c.flag] = 1;
    EXPECT_EQ(PendingFlags(frame), flags) << c.what;
    if (c.said != nullptr) {
      EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(pending), bytes), 0) << c.what << ": nothing stored";
      int count = 0;
      for (const std::string& line : log.Lines()) count += line.find(c.said) != std::string::npos;
      EXPECT_EQ(count, 1) << c.what << ": said once";
    } else {
      EXPECT_FALSE(log.Contains("refused")) << c.what;
    }
  }
}

TEST_F(ViewRenderTest, PendingChangesAreAppliedOnceByTheNextDraw) {
  Start();
  const uint32_t frame = GameFrame();
  // Four changes of different kinds wait in the same frame: primary matrices 2 and 0, target
  // matrix 3 and projection 2. None of them reaches a camera before the draw.
  game::SetViewCameraVirtual(view_, 2, Matrix(200));
  game::SetViewCameraState(view_, 3, Matrix(300));
  game::SetViewCameraState(view_, 0, Matrix(400));
  game::SetViewProjection(view_, 2, 1.5f, 2.5f, 600.0f);
  const uint32_t settings = Next(20);
  // The second word of the settings is the number of views; three of them are asked for here.
  WriteBE<uint32_t>(settings + 4, 3);
  Slot(frame, game::kQueueSetApplyConfigurationSlot, settings);
  const float camera3_p0 = Camera(3)->P0;
  EXPECT_EQ(Slot<uint8_t>(frame, game::kQueueSetRenderSlot, 0u, 0u), 0u) << "the view is not ready";
  EXPECT_EQ(PendingFlags(frame), (std::array<uint8_t, 16>{})) << "every applied flag is cleared";
  EXPECT_EQ(Camera(2)->view[0], 200.0f);
  EXPECT_EQ(Camera(0)->view[15], 415.0f) << "the frame's own camera";
  // Layer 3's matrix goes to target context 2 times the bias diag(-1, 1,
  // -1, 1) and the turn by the angle word (0): columns 0 and 2 negated.
  for (uint32_t i = 0; i < 16; ++i) {
    // The matrix counts from 300 in rows of four. Element 0 becomes -300, element 1 stays 301,
    // element 2 becomes -302 and element 3 stays 303; later rows repeat the pattern.
    const float sign = i % 4 == 0 || i % 4 == 2 ? -1.0f : 1.0f;
    // The target contexts' cameras follow the first five, so layer 3 uses target context 2 and
    // with it camera 7.
    EXPECT_EQ(Camera(5 + 2)->view[i], sign * float(300 + i)) << "target context 2, element " << i;
  }
  EXPECT_EQ(Camera(2)->P0, 1.5f);
  EXPECT_EQ(Camera(2)->P2, 2.5f);
  EXPECT_EQ(Camera(3)->P0, camera3_p0) << "a projection of camera 2 leaves camera 3 alone";
  // Bit 2 alone is set here, and the draw returned 0: applying a primary matrix does not make the
  // view ready by itself.
  EXPECT_EQ(State()->flagWord, 4u) << "a primary matrix was applied";
  EXPECT_EQ(State()->targetCount, 4) << "three cameras are laid out as four";
  EXPECT_EQ(Frame(frame)->targetState, 1u);
  // With four cells of 720 by 400, camera 4 has the lower right one.
  EXPECT_EQ(Camera(4)->viewport.X, 720u);
  EXPECT_EQ(Camera(4)->viewport.Y, 400u);
  // Applied once: the next draw leaves a later change of the camera alone.
  Camera(2)->view[0] = -1.0f;
  Slot<uint8_t>(frame, game::kQueueSetRenderSlot, 0u, 0u);
  EXPECT_EQ(Camera(2)->view[0], -1.0f);
}

TEST_F(ViewRenderTest, TheEndOfTheDrawServesTheFramesRequests) {
  Start();
  const uint32_t frame = GameFrame();
  auto s = State();
  auto f = Frame(frame);
  const uint32_t fade = Next(36);
  for (uint32_t i = 0; i < 9; ++i) WriteBE<float>(fade + 4 * i, 3.0f);
  // All four timers start at the given 2.0 and not at the 3.0 in the record, so the checks below
  // can tell a kept timer from a restarted one.
  for (uint32_t k = 0; k < 4; ++k) game::StartSlotFade(View()->sceneContext, k, fade, 2.0f);

  // A reset without a pending rebuild changes nothing but the state.
  f->targetState = 3;
  Slot<uint8_t>(frame, game::kQueueSetRenderSlot, 0u, 0u);
  EXPECT_EQ(f->targetState, 0u);
  EXPECT_EQ(s->targetTimers[0], 2.0f);

  // With a rebuild counter that is not 0 the same request does its full work: the counter, the
  // target flag and the four timers all go to 0.
  s->rebuildCounter = 2;
  s->targetFlag = 1;
  f->targetState = 3;
  // All three requests are set before one draw, which must serve each of them and put its word
  // back to 0.
  f->sceneState = 2;
  f->nodeListState = 2;
  // A scene node without objects, its environment object (a key track set)
  // attached: the detach deletes the object through its class and clears
  // the word.
  Claim(game::kSceneNodeImageData, game::kSceneNodeImageDataEnd - game::kSceneNodeImageData);
  // The detach deletes the environment object through its class table, so the table and the
  // routines behind it must be in place before the draw.
  game::WriteKeyTrackSetClassTable();
  vk8test::InstallRoutines(&game::RegisterSceneRoutines);
  // Taken before the object is allocated, so that equal numbers after the draw prove its memory
  // went back to the heap.
  const uint64_t heap_before = rex::memory::GeneralHeap().BytesInUse();
  const uint32_t environment = console::OperatorNew(sizeof(game::KeyTrackSet));
  ASSERT_NE(environment, 0u);
  game::ConstructKeyTrackSet(environment);
  const uint32_t scene = Next(sizeof(game::ResourceContext));
  rex::GuestRef<game::ResourceContext>(scene)->keyTracks = environment;
  s->scene = scene;
  s->flagWord = 7;
  s->clearedWord = 1;
  // A value other than the default shows that the draw's end puts camera 1 back to the full 1280
  // by 720 rectangle.
  Camera(1)->viewport.X = 9;
  // Both projectors on: the node list's release takes them off.
  auto params = rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock);
  auto shading = rex::GuestRef<game::MeshShadeParams>(game::kMeshShadeParams);
  // These blocks are global and not part of the view, so they get marked values first; otherwise a
  // release that does nothing could pass.
  params->wordA = 0xA1;
  params->wordB = 0xB2;
  shading->scalar = 0.75f;
  for (uint32_t k = 0; k < 4; ++k) shading->fade[k] = 9.0f;
  EXPECT_EQ(Slot<uint8_t>(frame, game::kQueueSetRenderSlot, 0u, 0u), 0u);
  EXPECT_EQ(params->wordA, 0u) << "projector A's texture is off";
  EXPECT_EQ(params->wordB, 0u) << "projector B's texture is off";
  EXPECT_EQ(float(shading->scalar), 0.0f);
  EXPECT_EQ(float(shading->fade[3]), 1.0f) << "projector A's tint is the default one";
  EXPECT_EQ(f->targetState, 0u);
  EXPECT_EQ(s->rebuildCounter, 0u);
  EXPECT_EQ(s->targetFlag, 0u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(s->targetTimers[k], 0.0f) << k;
  EXPECT_EQ(f->sceneState, 0u);
  EXPECT_EQ(s->scene, 0u);
  EXPECT_EQ(rex::GuestRef<game::ResourceContext>(scene)->keyTracks, 0u) << "the scene's environment is released";
  EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), heap_before) << "the environment object is freed";
  EXPECT_EQ(s->flagWord, 0u);
  EXPECT_EQ(s->clearedWord, 0u);
  EXPECT_EQ((std::array<uint32_t, 4>{Camera(1)->viewport.X, Camera(1)->viewport.Y, Camera(1)->viewport.Width,
                                      Camera(1)->viewport.Height}),
            (std::array<uint32_t, 4>{0, 0, 1280, 720}));
  EXPECT_EQ(f->nodeListState, 0u);

  // A ready view's draw ends with the same step.
  s->targetCount = 1;
  s->flagWord = 7;
  f->sceneState = 2;
  EXPECT_EQ(Slot<uint8_t>(frame, game::kQueueSetRenderSlot, 0u, 0u), 1u) << "the 3D path ran";
  EXPECT_EQ(f->sceneState, 0u);
  EXPECT_EQ(s->flagWord, 0u);
}

TEST_F(ViewRenderTest, SlotFadesStartFromTheValueOrTheRecordsDuration) {
  const uint32_t state = View()->sceneContext;
  auto s = State();
  const uint32_t record = Next(36);
  // The record holds 1 to 9, so its first word is 1.0 and its last, the duration at +32, is 9.0.
  for (uint32_t i = 0; i < 9; ++i) WriteBE<float>(record + 4 * i, float(i + 1));
  game::StartSlotFade(state, 2, record, 0.5f);
  EXPECT_EQ(s->targetTimers[2], 0.5f);
  // The copies start at +628 of the draw state and are 36 bytes each. Slot 2 is at +72 from there,
  // and +32 is the last word of its copy.
  EXPECT_EQ(ReadBE<float>(state + 628 + 72 + 32), 9.0f) << "the copy of the record";
  // A negative start value asks for the duration, and a record address of 0 keeps the copy from
  // the call before, so the timer becomes 9.0.
  game::StartSlotFade(state, 2, 0, -1.0f);
  EXPECT_EQ(s->targetTimers[2], 9.0f) << "the duration of the copy it holds";
  // A NaN is handled like a negative value. The fallback is read before the new record is copied
  // in: slot 1 still holds its duration of 1.0 then, and the opposite order would give 9.0.
  game::StartSlotFade(state, 1, record, std::nanf(""));
  EXPECT_EQ(s->targetTimers[1], 1.0f) << "the duration held before the copy";
  s->rebuildCounter = 0;
  s->targetFlag = 1;
  game::ResetSceneCameras(state);
  EXPECT_EQ(s->targetFlag, 1u) << "no reset pending: nothing changes";
  EXPECT_EQ(s->targetTimers[2], 9.0f);
}

// --- The hand-over ----------------------------------------------------------------------

TEST_F(ViewRenderTest, TheHandOverStatesReachTheNewGameSideFrame) {
  struct Case {
    uint32_t state;
    uint32_t target_state;  // of the new game-side frame
    bool settings_copied;
    uint32_t after;
  };
  // State 1 passes the settings on, puts the new frame in target state 2 and becomes 3, so they
  // are passed on once. State 2 asks the new frame for a reset and falls back to 0. States 0 and 3
  // ask for nothing and stay as they are.
  const Case cases[] = {{0, 0, false, 0}, {2, 3, false, 0}, {1, 2, true, 3}, {3, 0, false, 3}};
  for (const Case& c : cases) {
    game::DestroyView(view_);
    view_ = game::CreateView(view_, 0);
    // Saved before the hand-over, because afterwards this frame is the render side and GameFrame
    // gives the other one.
    const uint32_t old_game = GameFrame();
    Frame(old_game)->settings.viewCount = 2;
    Frame(old_game)->settings.idEntryCount = 5;
    View()->sceneState = c.state;
    // The current layer lasts for one frame only: each hand-over sets it back to 0.
    View()->frameWord = 6;
    game::PrepareViewFrame(view_);
    EXPECT_EQ(View()->index, 1u);
    const uint32_t game_frame = GameFrame();
    EXPECT_EQ(Frame(game_frame)->targetState, c.target_state) << c.state;
    EXPECT_EQ(Frame(game_frame)->settings.viewCount, c.settings_copied ? 2u : 0u) << c.state;
    EXPECT_EQ(Frame(game_frame)->settings.idEntryCount, c.settings_copied ? 5u : 0u) << c.state;
    EXPECT_EQ(Frame(old_game)->targetState, 0u) << c.state << ": the render-side frame is not touched";
    EXPECT_EQ(View()->sceneState, c.after) << c.state;
    EXPECT_EQ(View()->frameWord, 0u) << c.state;
  }
}

// --- Projections and layout ---------------------------------------------------------------

TEST_F(ViewRenderTest, LayoutViewportsForOneToFourCameras) {
  using Rect = std::array<uint32_t, 4>;
  struct Case {
    int32_t count;
    uint32_t split;
    std::vector<Rect> cells;  // cameras 1 to 4
  };
  const Rect full{0, 0, 1440, 800};
  // Two cameras are stacked in halves of the full width, whatever the split word says. Three or
  // more get quarters, and 9 is laid out like 4. The split word swaps left and right in the
  // quarters, and only its low part counts: 0x201 acts like 1 and 0x100 like 0. A count of 0 or
  // less lays out nothing.
  const Case cases[] = {
      {1, 0, {full}},
      {1, 1, {full}},
      {2, 0, {{0, 0, 1440, 400}, {0, 400, 1440, 400}}},
      {2, 1, {{0, 0, 1440, 400}, {0, 400, 1440, 400}}},
      {3, 0, {{0, 0, 720, 400}, {720, 0, 720, 400}, {0, 400, 720, 400}, {720, 400, 720, 400}}},
      {4, 0, {{0, 0, 720, 400}, {720, 0, 720, 400}, {0, 400, 720, 400}, {720, 400, 720, 400}}},
      {3, 1, {{720, 0, 720, 400}, {0, 0, 720, 400}, {720, 400, 720, 400}, {0, 400, 720, 400}}},
      {4, 0x201, {{720, 0, 720, 400}, {0, 0, 720, 400}, {720, 400, 720, 400}, {0, 400, 720, 400}}},
      {4, 0x100, {{0, 0, 720, 400}, {720, 0, 720, 400}, {0, 400, 720, 400}, {720, 400, 720, 400}}},
      {9, 0, {{0, 0, 720, 400}, {720, 0, 720, 400}, {0, 400, 720, 400}, {720, 400, 720, 400}}},
      {0, 0, {}},
      {-2, 1, {}},
  };
  // 7 occurs in none of the expected rectangles, so a camera that still has it was not written.
  const Rect untouched{7, 7, 7, 7};
  for (const Case& c : cases) {
    for (uint32_t id = 0; id < game::kSceneCameraCount; ++id) {
      auto cam = Camera(id);
      cam->viewport.X = 7;
      cam->viewport.Y = 7;
      cam->viewport.Width = 7;
      cam->viewport.Height = 7;
    }
    game::LayoutViewports(View()->sceneContext, c.count, c.split);
    for (uint32_t id = 0; id < game::kSceneCameraCount; ++id) {
      auto cam = Camera(id);
      const Rect got{cam->viewport.X, cam->viewport.Y, cam->viewport.Width, cam->viewport.Height};
      // Camera 0 is never part of the layout, and cell 0 belongs to camera 1. With two cells,
      // cameras 1 and 2 are checked against them and the rest must still be untouched.
      const bool laid_out = id >= 1 && id <= c.cells.size();
      EXPECT_EQ(got, laid_out ? c.cells[id - 1] : untouched) << c.count << " x " << c.split << ": camera " << id;
    }
  }
}

// The aspect routines as the host's widescreen fix gives them for a setting.
class ViewAspectTest : public ViewRenderTest {
 protected:
  void UseSetting(float setting) {
    fakes_.Clear();
    // Settings from 1 to 6 are used, both ends included. Anything outside counts as 16:9, so the
    // second routine then multiplies by 1.
    const bool inside = setting >= 1.0f && setting <= 6.0f;
    // The routine gets the address of a float in r3 and stores its result there; the second one
    // below reads the float from the same place and scales it.
    fakes_.Add(game::AspectRoutineAddress(), [=](rex::PPCContext& ctx, uint8_t*) {
      rex::Store<float>(ctx.r3.u32, inside ? setting : 16.0f / 9.0f);
    });
    fakes_.Add(game::ScaleByWideAspectAddress(), [=](rex::PPCContext& ctx, uint8_t*) {
      const float factor = inside ? setting / (16.0f / 9.0f) : 1.0f;
      rex::Store<float>(ctx.r3.u32, rex::Load<float>(ctx.r3.u32) * factor);
    });
  }
};

TEST_F(ViewAspectTest, TheSettingReachesEveryProjectionAndTheTwoCameraStripes) {
  struct Case {
    float setting;
    float single, two_cameras;
  };
  // With two cameras each one has the full width and half the height, so the aspect doubles from
  // 16/9 to 32/9.
  const float stripe = 32.0f / 9.0f;
  // The expected values repeat the steps of the fakes, quotient first and product second, because
  // EXPECT_EQ compares the floats exactly and another order could round differently.
  const Case cases[] = {
      {0.0f, 16.0f / 9.0f, stripe},
      {1.0f, 1.0f, stripe * (1.0f / (16.0f / 9.0f))},
      {2.4f, 2.4f, stripe * (2.4f / (16.0f / 9.0f))},
      {6.0f, 6.0f, stripe * (6.0f / (16.0f / 9.0f))},
      {7.0f, 16.0f / 9.0f, stripe},
  };
  for (const Case& c : cases) {
    UseSetting(c.setting);
    const uint32_t projection = Next(sizeof(DrawState));
    game::InitViewProjection(projection);
    EXPECT_EQ(rex::GuestRef<DrawState>(projection)->P1, c.single) << c.setting;
    const uint32_t frame = GameFrame();
    // Only a count of two takes the stripe aspect. Four cameras halve both width and height, so
    // their cells keep the aspect of the whole screen.
    for (uint32_t count : {1u, 2u, 4u}) {
      Frame(frame)->settings.viewCount = count;
      game::SetViewProjection(view_, 1, 1.0f, 2.0f, 3.0f);
      EXPECT_EQ(Pending(frame)->projections[1][1], count == 2 ? c.two_cameras : c.single)
          << c.setting << ", " << count << " cameras";
    }
    // The last count of the loop, 4, is still set here. Layer 0 is set at once and goes to camera
    // 0 directly, so it is read from the camera and not from the pending state.
    game::SetViewProjection(view_, 0, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Camera(0)->P1, c.single) << c.setting << ": the frame's own projection";
  }
  // For a setting of 2.4 the stripe grows by 2.4 / (16/9) = 1.35, giving an aspect of 4.8.
  EXPECT_NEAR(stripe * (2.4f / (16.0f / 9.0f)) / stripe, 1.35f, 1e-6f);
}

TEST_F(ViewRenderTest, WithoutTheHostFixTheAspectsAreTheImagesOwn) {
  const uint32_t frame = GameFrame();
  // No routines are installed here, so the aspects must come from the view code's own values: 32/9
  // for two cameras and 16/9 for one.
  Frame(frame)->settings.viewCount = 2;
  game::SetViewProjection(view_, 4, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(Pending(frame)->projections[4][1], 32.0f / 9.0f);
  Frame(frame)->settings.viewCount = 1;
  game::SetViewProjection(view_, 4, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(Pending(frame)->projections[4][1], 16.0f / 9.0f);
}

}  // namespace

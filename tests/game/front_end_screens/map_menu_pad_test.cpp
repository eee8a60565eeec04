// The map menu driven end to end by the pad through its frame dispatch and
// its state messages, on the real movie player with our map data: the
// overview's gate plays video 1 and returns, the zoom into the detail map,
// a route of two points built by settles and confirms, the pops, then back
// to the overview and out of the map.
#include <gtest/gtest.h>

#include <cstring>

#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/data_registry.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/map_navigation.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "map_menu_fixture.h"

namespace {

using maptest::MapMenuTest;
using maptest::Text;

constexpr uint32_t kMapMenuPadLeft = 0x80, kMapMenuPadUp = 0x10, kMapMenuPadDown = 0x40;
constexpr uint32_t kMapMenuPadConfirm = 0x4000, kMapMenuPadBack = 0x2000;

class MapMenuPad : public MapMenuTest {
 protected:
  static constexpr uint32_t kEvents = kSource + 0x8000;
  static constexpr uint32_t kLayer = 0x40600000;
  static constexpr uint32_t kLayerClass = 0x40601000;

  void SetUp() override {
    MapMenuTest::SetUp();
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(kLayer, 64);
    Claim(kLayerClass, 32);
    fakes_.Add(rex::HostRoutineAddress<&game::PlayMenuCue>(),
               [this](rex::PPCContext& c, uint8_t*) { cues_.push_back(c.r3.s32); });
    // The video's layer: it reports its end on the interlude's second frame.
    WriteBE<uint32_t>(kLayer, kLayerClass);
    const uint32_t no = fakes_.AddAnywhere([](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    const uint32_t ended = fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) { c.r3.u64 = ++end_asks_ >= 2; });
    for (uint32_t slot = 0; slot < 8; ++slot) WriteBE<uint32_t>(kLayerClass + 4 * slot, no);
    WriteBE<uint32_t>(kLayerClass + 4 * game::kMapVideoEndQueryA, ended);
    fakes_.Add(rex::HostRoutineAddress<&game::OpenMovieLayer>(), [this](rex::PPCContext& c, uint8_t*) {
      videos_.push_back(int32_t(c.r4.u32));
      c.r3.u64 = kLayer;
    });
    for (uint32_t address : {rex::HostRoutineAddress<&game::PlayMovieLayer>(),
                             rex::HostRoutineAddress<&game::ReleaseMovieLayer>(),
                             rex::HostRoutineAddress<&game::StopMovieLayer>(),
                             rex::HostRoutineAddress<&game::StopGameCues>(), rex::HostRoutineAddress<&game::PlayGameCue>()}) {
      fakes_.Add(address, [](rex::PPCContext&, uint8_t*) {});
    }
    // The records of points (1, 1) and (1, 2): positions 0 and 1.
    std::vector<fetest::Event> events = {{.major = 1, .minor = 1}, {.major = 1, .minor = 2}};
    const std::vector<uint8_t> block = fetest::EventBlock(2, events).Build();
    std::memcpy(rex::GuestToHost(kEvents), block.data(), block.size());
    ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, kEvents, uint32_t(block.size())), 1u);
    P().eventState = 1;  // the map was visited before: no intro video
    for (int k = 0; k < 20; ++k) P().selectedEvents[k] = 77;
    game::InitMovieMenuScreen(kMenu, kHandle, 0);
  }
  void Frame(uint32_t held = 0, uint32_t pressed = 0) {
    auto& channel = rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
    channel.held = held;
    channel.pressed = pressed;
    game::RunMovieMenuScreen(kMenu);
    channel.held = 0;
    channel.pressed = 0;
  }
  // One step: the direction held for a frame, then released for one.
  void Step(uint32_t direction) {
    Frame(direction);
    Frame();
  }
  void Still(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  static void Message(int32_t state) { game::HandleMovieMenuMessage(kMenu, 399, state); }
  std::vector<int32_t> Records() {
    std::vector<int32_t> records;
    for (int k = 0; k < 4; ++k) records.push_back(P().selectedEvents[k]);
    return records;
  }

  std::vector<int32_t> cues_, videos_;
  int end_asks_ = 0;
};

TEST_F(MapMenuPad, TheGateVideoTheZoomARouteOfTwoAPopAndBackOut) {
  Message(0);
  Message(11);
  ASSERT_EQ(M().state, 11);
  // To the gate of state 13 (absolute -285, 165): three columns left, one
  // row down; its pointer label shows.
  for (uint32_t d : {kMapMenuPadLeft, kMapMenuPadLeft, kMapMenuPadLeft, kMapMenuPadDown}) Step(d);
  EXPECT_EQ(M().cursorX + M().scrollX, -285);
  EXPECT_EQ(M().cursorY + M().scrollY, 165);
  EXPECT_EQ(LabelOf(game::PointerChild), Text(game::PointerLabelGate13));
  Frame(0, kMapMenuPadConfirm);
  EXPECT_EQ(M().state, 13);
  Frame();  // the video starts
  EXPECT_EQ(M().state, 15);
  EXPECT_EQ(M().videoPlaying, 1);
  Still(2);  // it ends on its second frame
  EXPECT_EQ(videos_, std::vector<int32_t>{1});
  EXPECT_EQ(M().state, 11);
  EXPECT_EQ(M().videoPlaying, 0);

  // Three columns further left and two rows up (absolute -570, -110), then
  // into the detail map: five times the overview position, snapped.
  for (uint32_t d : {kMapMenuPadLeft, kMapMenuPadLeft, kMapMenuPadLeft, kMapMenuPadUp, kMapMenuPadUp}) Step(d);
  Frame(0, kMapMenuPadConfirm);
  ASSERT_EQ(M().state, 12);
  EXPECT_EQ(M().scrollX, -2850);
  EXPECT_EQ(M().scrollY, -220);
  Still(10);  // the cursor slides to the centre
  EXPECT_EQ(Position(game::CursorChild), (std::pair<float, float>{0.0f, 0.0f}));
  Message(21);  // the movie's message at the end of the zoom
  Still(1);     // the first still frame settles at once: nothing under the cursor
  EXPECT_EQ(M().selIndex, -1);
  EXPECT_EQ(LabelOf(game::PointerChild), Text(game::PointerLabelNone));

  // One row down is point 1 of area 1 (-2850, -110): it settles after 16
  // still frames and starts the route.
  Step(kMapMenuPadDown);
  Still(15);
  EXPECT_EQ(M().selTable, 1);
  EXPECT_EQ(M().selArea, 1);
  EXPECT_EQ(M().selIndex, 1);
  EXPECT_EQ(LabelOf(game::PointerChild), Text(game::PointerLabelStart));
  cues_.clear();
  Frame(0, kMapMenuPadConfirm);
  EXPECT_EQ(M().routeLength, 1);
  EXPECT_EQ(cues_, std::vector<int32_t>{4});
  // Two rows further down is point 2, linked from point 1.
  Step(kMapMenuPadDown);
  Step(kMapMenuPadDown);
  Still(15);
  EXPECT_EQ(M().selIndex, 2);
  EXPECT_EQ(LabelOf(game::PointerChild), Text(game::PointerLabelRouteOn));
  Frame(0, kMapMenuPadConfirm);
  EXPECT_EQ(M().routeLength, 2);
  EXPECT_EQ(M().routeIds[0], 1001);
  EXPECT_EQ(M().routeIds[1], 1002);
  EXPECT_EQ(Records(), (std::vector<int32_t>{0, 1, -1, -1}));

  // Back pops the last point (the progress block keeps it), once more the
  // first, then zooms out.
  Frame(0, kMapMenuPadBack);
  EXPECT_EQ(M().routeLength, 1);
  EXPECT_EQ(M().state, 21);
  EXPECT_EQ(LabelOf(game::StatusChild), Text(game::StatusLabelPop));
  EXPECT_EQ(Records(), (std::vector<int32_t>{0, 1, -1, -1}));
  Frame(0, kMapMenuPadBack);
  Frame(0, kMapMenuPadBack);
  EXPECT_EQ(M().state, 22);
  EXPECT_EQ(M().routeLength, 0);
  Message(11);
  Frame(0, kMapMenuPadBack);
  EXPECT_EQ(M().state, -1);
  EXPECT_EQ(LabelOf(game::StatusChild), Text(game::StatusLabelExit));
}

}  // namespace

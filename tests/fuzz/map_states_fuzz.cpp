// The map menu's state entries over progress words from the input (the
// save data's map intro word, route cursor, route records and values) and
// a route length as saved state could leave it; then messages 399 (a state
// entered), 398 and 324 in the order the input gives. Every call returns;
// the state-6 target lies on the staggered grid (whole steps, column and
// half-row parities apart); the state-43 entry clears the route past its
// length (the length taken as 0 outside 0 to 20); 398 never takes a length
// of 0 or more below 0.
// Input: a count byte, then that many (16-bit word index, 32-bit value)
// progress words; a 32-bit route length; then (op byte, 32-bit value)
// steps: an even op sends 399 with the value, an odd one 398 (op bit 1) or
// 324.
#include <cstddef>
#include <cstdlib>

#include "fuzz_support.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/image_data/map_menu_data.h"
#include "game/save_data/progress_block.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kMovieMenuDataBlock, kMovieMenuDataEnd - kMovieMenuDataBlock);
  vk8fuzz::ZeroGuest(kMapMenuImageData, kMapMenuImageDataEnd - kMapMenuImageData);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  WriteMapMenuImageData();
  ConstructMovieMenuScreen();
  const uint32_t screen = MovieMenuScreenObject();
  // An empty movie handle slot (its calls do nothing) and no record table.
  InitMovieMenuScreen(screen, kMovieMenuDataBlock + 0x700, 0);
  MovieMenuScreen& m = MenuAt(screen);
  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = (in.U16() % (kProgressBlockSize / 4)) * 4;
    Store<uint32_t>(kProgressBlock + offset, in.U32());
  }
  m.routeLength = int32_t(in.U32());
  const ProgressBlock& p = Progress();
  while (!in.empty()) {
    const uint8_t op = in.U8();
    const int32_t value = int32_t(in.U32());
    const int32_t before = m.routeLength;
    if (op % 2 == 0) {
      HandleMovieMenuMessage(screen, 399, value);
    } else {
      HandleMovieMenuMessage(screen, (op & 2) != 0 ? 398 : 324, 0);
    }
    if (op % 2 == 1 && (op & 2) != 0 && before >= 0) VK8_FUZZ_CHECK(m.routeLength >= 0);
    if (op % 2 != 0) continue;
    if (value == 6) {
      const int32_t x = m.cursorX, y = m.cursorY;
      VK8_FUZZ_CHECK(x % 95 == 0 && y % 55 == 0);
      VK8_FUZZ_CHECK((std::abs(x) / 95) % 2 != (std::abs(y) / 55) % 2);
    }
    if (value == 43) {
      const int32_t n = m.routeLength >= 0 && m.routeLength <= kSelectedEventCount ? int32_t(m.routeLength) : 0;
      for (int32_t k = n; k < kSelectedEventCount; ++k) {
        VK8_FUZZ_CHECK(p.selectedEvents[k] == -1 && p.rewardMarks[k] == -1);
      }
    }
  }
  return 0;
}

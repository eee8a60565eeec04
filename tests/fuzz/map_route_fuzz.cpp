// The map menu's route rules and typed places over map data and progress
// words from the input: the link and type tables, the progress block's
// point statuses and route records, the selection and the route as the
// map's own steps could leave them; then the panel refresh and the
// confirms in the order the input gives. Every call returns, the route
// stays inside its 15 ids and nothing is written over the selection.
// Input: three counts, each followed by that many (16-bit word index,
// 32-bit value) pairs: link words, typed-place words, progress words; a
// route length byte and that many 32-bit ids; then (op byte, 32-bit area,
// 32-bit index, status byte) steps: op % 4 refresh, confirm a point,
// confirm a place, pop.
#include <cstddef>

#include "fuzz_support.h"
#include "game/front_end_screens/map_navigation.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/image_data/map_menu_data.h"
#include "game/save_data/progress_block.h"

namespace {

constexpr uint32_t kLinkWords = game::kMapAreas * game::kMapPointsPerAreaA * sizeof(game::MapPointLink) / 4;
constexpr uint32_t kPlaceWords = game::kMapAreas * game::kMapPointsPerAreaB * sizeof(game::MapPointB) / 4;

void Words(vk8fuzz::InputReader& in, uint32_t base, uint32_t count) {
  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = (in.U16() % count) * 4;
    game::Store<uint32_t>(base + offset, in.U32());
  }
}

}  // namespace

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
  MovieMenuScreen& m = MenuAt(screen);
  // The movie handle slot is an empty one (its calls do nothing).
  m.movie = kMovieMenuDataBlock + 0x700;
  Words(in, MapPointLinks, kLinkWords);
  Words(in, MapPointsB, kPlaceWords);
  Words(in, kProgressBlock, kProgressBlockSize / 4);
  const uint32_t length = in.U8() % (kMapRouteIdWords + 1);
  m.routeLength = int32_t(length);
  for (uint32_t k = 0; k < length; ++k) m.routeIds[k] = int32_t(in.U32());
  m.state = 21;
  while (!in.empty()) {
    const uint8_t op = in.U8();
    m.selArea = int32_t(in.U32());
    m.selIndex = int32_t(in.U32());
    m.selTable = (op & 0x10) != 0 ? 2 : 1;
    m.selStatus = in.U8() % 4;
    m.searchBand = op >> 5;
    const int32_t area = m.selArea, index = m.selIndex, table = m.selTable, band = m.searchBand;
    switch (op % 4) {
      case 0: RefreshCellPanel(screen); break;
      case 1: ConfirmRouteCell(screen); break;
      case 2: ConfirmPlaceCell(screen); break;
      default: BackFromDetailMap(screen); break;
    }
    VK8_FUZZ_CHECK(m.routeLength >= 0 && m.routeLength <= kMapRouteIdWords);
    VK8_FUZZ_CHECK(m.selArea == area || op % 4 == 3);
    VK8_FUZZ_CHECK(m.selIndex == index || op % 4 == 3);
    VK8_FUZZ_CHECK(m.selTable == table || op % 4 == 3);
    VK8_FUZZ_CHECK(m.searchBand == band);
    if (m.state != 21) m.state = 21;
  }
  return 0;
}

// Shared test support of the UI movie player: a UI pool, the movie
// player's constant data and class tables as the image data writes them
// (the movie host's, the display-object table's, the companions', the
// display object's, the handler tables, the script context's), and a UI
// movie handle to
// instantiate built movies into.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/element_lists.h"
#include "game/ui_runtime/movie_handles.h"
#include "console/heap.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/ui_script.h"
#include "script_runtime_setup.h"
#include "ui_movie_builder.h"
#include "ui_pool_fixture.h"

namespace vk8test {

class UiMovieTest : public UiPoolTest {
 protected:
  static constexpr uint32_t kHandle = 0x4D000000;

  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(kPoolBytes);
    Claim(game::kMovieHostClass, 4 * game::kMovieHostSlotCount);
    Claim(game::kDisplayObjectTableClass, 4 * game::kTableSlotCount);
    Claim(game::kDisplayObjectTableBaseClass, 4);
    Claim(game::kDisplayRecordBaseClass, 4);
    Claim(game::kDisplayRecordClass, 4);
    Claim(game::kMovieRendererClass, game::kMovieSoundHookClass + 4 * game::kSoundHookSlotCount -
                                         game::kMovieRendererClass);
    Claim(game::kDisplayObjectClass, 4);
    Claim(game::kIdentityMatrix, game::kIdentityRecordsEnd - game::kIdentityMatrix);
    Claim(game::kMovieSignatureText, game::kMovieSignatureTextEnd - game::kMovieSignatureText);
    Claim(game::kNoNameText, 1);
    Claim(game::kUiMovieImageData, game::kUiMovieImageDataEnd - game::kUiMovieImageData);
    Claim(game::kMovieInputImageData, game::kMovieInputImageDataEnd - game::kMovieInputImageData);
    InstallRoutines(&game::RegisterUiScriptRoutines);
    Claim(game::kScriptContextClass, 4 * game::kScriptContextSlotCount);
    game::WriteScriptContextClassTable();
    WriteUiMoviePlayerData();
    Claim(kHandle, game::kUiMovieHandleSize);
    game::InitUiMovieHandle(kHandle);
  }

  // Places the built movie in the heap; its guest address.
  uint32_t PlaceMovie(UiMovieBuilder& builder) {
    bytes_ = builder.Build();
    return UiMovieBuilder::Place(bytes_);
  }
  // Instantiates the movie into the fixture's handle with default
  // companions; the result of InstantiateMovie.
  uint32_t Instantiate(uint32_t resource) {
    return game::InstantiateMovie(kHandle, resource, 0, 0, 0, 0, 0);
  }
  uint32_t Player() const { return ReadBE<uint32_t>(kHandle); }
  uint32_t Root() const { return ReadBE<uint32_t>(Player() + offsetof(game::MoviePlayer, root)); }

  // The blocks on the pool's used list, most recent first.
  std::vector<uint32_t> UsedBlocks() const {
    std::vector<uint32_t> blocks;
    for (uint32_t h = game::Pool()->usedHead; h != 0; h = ReadBE<uint32_t>(h)) blocks.push_back(h);
    return blocks;
  }

  static constexpr uint32_t kPoolBytes = 0x100000;
  std::vector<uint8_t> bytes_;
};

}  // namespace vk8test

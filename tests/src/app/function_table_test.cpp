// The program's function table: the game's routines, with the host modules'
// overrides at the addresses they take.
#include <map>

#include <gtest/gtest.h>

#include "console/audio.h"
#include "console/content.h"
#include "console/d3d.h"
#include "game/controllers/controller_globals.h"
#include "game/draw2d/sprite_draw.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/primitive_writers.h"
#include "game/routines/routines.h"
#include "game/support/system_imports.h"
#include "game/view_render/view_projection.h"
#include "vk8/app/fp_guard.h"
#include "vk8/app/guest_function_table.h"
#include "vk8/depth_bias_fix/depth_bias_fix.h"
#include "vk8/frame_stats/frame_stats.h"
#include "vk8/input_fixes/input_fixes.h"
#include "vk8/language/language.h"
#include "vk8/save_fixes/save_fixes.h"
#include "vk8/widescreen/widescreen.h"

namespace {

// Indexes the rows by guest address, so two tables can be compared whatever their order. Host
// pointers are only compared, never called. If an address appears in two rows the later one wins,
// so the map's size counts different addresses, not rows.
std::map<uint32_t, rex::PPCFunc*> Entries(const std::vector<rex::PPCFuncMapping>& table) {
  std::map<uint32_t, rex::PPCFunc*> entries;
  for (const rex::PPCFuncMapping& m : table) {
    // A row with guest address 0 is treated as no routine. Kept in, it would add an entry that the
    // size comparison in the test counts as a routine.
    if (m.guest != 0) entries[uint32_t(m.guest)] = m.host;
  }
  return entries;
}

// Tests the table from both sides: the listed addresses must hold their overrides, and what is
// left must be the game's own. The list has to name every override, so one added to the program
// without a row here fails the last count.
TEST(GuestFunctionTable, TheOverridesTakeTheGamesAddressesAndEverythingElseIsTheGames) {
  const auto program = Entries(vk8::GuestFunctionTable());
  const auto game = Entries(game::GameFunctionTable());
  struct Case {
    uint32_t address;
    rex::PPCFunc* override_routine;
  };
  // There are 38 rows: 36 addresses that the game's table holds too, and the two jump sites. The 2
  // in both counts after the loop stands for those sites.
  const Case cases[] = {
      {console::kXContentCreateAddress, &vk8::ContentCreateOverride},
      {console::kXGetOverlappedResultAddress, &vk8::ContentOpenFinishedOverride},
      {console::kXContentCloseAddress, &vk8::ContentCloseOverride},
      {console::kXContentDeleteAddress, &vk8::ContentDeleteOverride},
      {console::kXContentSetThumbnailAddress, &vk8::ContentSetThumbnailOverride},
      {console::kXContentCreateEnumeratorAddress, &vk8::ContentCreateEnumeratorOverride},
      {console::kXContentGetDeviceStateAddress, &vk8::ContentGetDeviceStateOverride},
      {console::kXContentGetDeviceDataAddress, &vk8::ContentGetDeviceDataOverride},
      {game::kDrawSpriteGroupAddresses[0], &vk8::DrawSpriteGroupScopeA},
      {game::kDrawSpriteGroupAddresses[1], &vk8::DrawSpriteGroupScopeB},
      {game::kDrawSpriteGroupAddresses[2], &vk8::DrawSpriteGroupScopeC},
      {game::kDrawSpriteGroupAddresses[3], &vk8::DrawSpriteGroupScopeD},
      {game::kDrawSpriteGroupAddresses[4], &vk8::DrawSpriteGroupScopeE},
      {game::kDrawSpriteGroupAddresses[5], &vk8::DrawSpriteGroupScopeF},
      {game::kDrawSpriteGroupAddresses[6], &vk8::DrawSpriteGroupScopeG},
      {game::kDrawSpriteGroupAddresses[7], &vk8::DrawSpriteGroupScopeH},
      {game::kDrawSpriteGroupDAddress, &vk8::DrawSpriteGroupScopeI},
      {game::kDrawSpriteGroupEAddress, &vk8::DrawSpriteGroupScopeJ},
      {game::kDrawSpriteGroupFAddress, &vk8::DrawSpriteGroupScopeK},
      {console::kBeginVerticesAddress, &vk8::CaptureSpriteVertices},
      {console::kEndVerticesAddress, &vk8::SqueezeSpriteVertices},
      {game::kDrawHudSpriteGroupsAddress, &vk8::HudDrawOverride},
      {game::kBeginCommandPacketAddress, &vk8::BeginCommandPacketOverride},
      {game::kQueueQuadsAddress, &vk8::QueueQuadsOverride},
      {game::kQueueColourQuadsAddress, &vk8::QueueColourQuadsOverride},
      {game::kQueueOp11QuadsAddress, &vk8::QueueOp11QuadsOverride},
      {game::kQueueFansAddress, &vk8::QueueFansOverride},
      {console::kSlopeScaledDepthBiasHandlerAddress, &vk8::DepthBiasOverride},
      {console::kMipLodBiasHandlerAddress, &vk8::LodBiasOverride},
      {console::kAudioEngineCallbackAddress, &vk8::RunWithFpExceptionsMaskedA},
      {console::kGraphicsInterruptCallbackAddress, &vk8::RunWithFpExceptionsMaskedB},
      {game::kXGetLanguageAddress, &vk8::GetLanguageOverride},
      {console::kPresentFrameAddress, &vk8::CountFrame},
      {game::AspectRoutineAddress(), &vk8::WideAspect},
      {game::ScaleByWideAspectAddress(), &vk8::ScaleByWideAspect},
      {vk8::kJumpSiteA, &vk8::DispatchGuestJumpTableA},
      {vk8::kJumpSiteB, &vk8::DispatchGuestJumpTableB},
      {game::kXInputGetStateAddress, &vk8::PadReadOverride},
  };
  for (const Case& c : cases) {
    // Asserted, because at() on the next line throws for an address the program lacks.
    ASSERT_TRUE(program.count(c.address)) << std::hex << c.address;
    EXPECT_EQ(program.at(c.address), c.override_routine) << std::hex << c.address;
    // The game holds a routine of its own at each address, which the
    // override wraps; only the jump sites have none.
    const bool jump_site = c.address == vk8::kJumpSiteA || c.address == vk8::kJumpSiteB;
    // A map's count is 0 or 1, so one comparison covers both kinds of row: 1 for a wrapped
    // routine, 0 for a jump site.
    EXPECT_EQ(game.count(c.address) == 1, !jump_site) << std::hex << c.address;
  }
  EXPECT_EQ(program.size(), game.size() + 2) << "only the jump sites are new";
  std::size_t same = 0;
  // Here at() throws if the program has dropped one of the game's addresses, so a lost routine
  // fails the test and is not passed over.
  for (const auto& [address, host] : game) same += program.at(address) == host;
  // 36 entries may differ. With 1,000 addresses in the game's table, 964 would have to keep the
  // game's pointer; one unlisted override would make it 963.
  EXPECT_EQ(same, game.size() - (std::size(cases) - 2)) << "every other entry is the game's";
}

}  // namespace

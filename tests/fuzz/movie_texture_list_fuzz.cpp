// A front-end movie's texture list as the game data gives it (+4 the count,
// then 12-byte entries: name offset, texture index, a word), bound by the
// front-end screen into its texture table with the texture registry a
// recording stand-in. The binder writes no word outside the table's room
// past the words in use and counts no more than that room. Input: the words
// in use (first 2 bytes), then the list.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/scene/texture_registry.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace {

constexpr uint32_t kScreen = 0x41000000;
constexpr uint32_t kList = 0x42000000;
constexpr uint32_t kMark = 0x5A5A5A5A;

void AcquireStandIn(rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0x1234; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool registered = [] {
    rex::SetGuestFunction(rex::HostRoutineAddress<&game::AcquireNamedTexture>(), &AcquireStandIn);
    return true;
  }();
  (void)registered;
  if (size < 2 || size > 0x10000) return 0;
  const uint32_t in_use = (uint32_t(data[0]) << 8 | data[1]) % (game::kFrontEndTextureWords + 1);
  // The list is read up to the room's entries: zeros past the input are the list's own.
  const vk8fuzz::GuardedRange list(kList, data + 2, size - 2, 8 + 12 * game::kFrontEndTextureWords);
  vk8fuzz::ZeroGuest(kScreen, sizeof(game::FrontEndScreen) + 4);
  auto& s = game::FrontEndAt(kScreen);
  s.textureCount = in_use;
  for (auto& word : s.textureTable) word = kMark;
  rex::Store<uint32_t>(kScreen + sizeof(game::FrontEndScreen), kMark);
  const uint32_t before_table = kScreen + offsetof(game::FrontEndScreen, textureTable) - 4;
  const uint32_t before = rex::Load<uint32_t>(before_table);
  const uint32_t sub_table = kScreen + offsetof(game::FrontEndScreen, textureTable) + 4 * in_use;
  const uint32_t n = game::LoadMovieTextures(kScreen, list.address(), kScreen + offsetof(game::FrontEndScreen, pool), sub_table);
  VK8_FUZZ_CHECK(n <= game::kFrontEndTextureWords - in_use);
  for (uint32_t i = 0; i < in_use; ++i) VK8_FUZZ_CHECK(s.textureTable[i] == kMark);
  VK8_FUZZ_CHECK(s.textureCount == in_use);
  VK8_FUZZ_CHECK(rex::Load<uint32_t>(before_table) == before);
  VK8_FUZZ_CHECK(rex::Load<uint32_t>(kScreen + sizeof(game::FrontEndScreen)) == kMark);
  return 0;
}

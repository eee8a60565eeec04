// Scene descriptions and key tables as the game files hold them, each in a
// heap block of its own size: the scene check, and for data it passes the
// description binding, the node command lists of every pass (with the cell
// search) and the key tracks built both ways and evaluated. Refused data is
// left as it was. Input: a big-endian length n, n bytes of description, then
// the key table.
#include <cstring>
#include <string_view>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/cameras/view_frustum.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"
#include "scene_builder.h"
#include "table_blocks.h"

namespace {

constexpr uint32_t kSpacer = 0x11000;  // past a guard band

// The block is exactly as long as the bytes, and nothing here frees it: the heap reset at the
// start of the next input takes it back.
uint32_t Place(const std::vector<uint8_t>& bytes) {
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  VK8_FUZZ_CHECK(block != 0);
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

uint32_t Zeroed(uint32_t size) {
  const uint32_t block = console::malloc(size);
  VK8_FUZZ_CHECK(block != 0);
  std::memset(rex::GuestToHost(block), 0, size);
  return block;
}

// Compares only as many bytes as the view holds, so the block must be at least that long.
bool Same(uint32_t block, std::string_view bytes) {
  return std::memcmp(rex::GuestToHost(block), bytes.data(), bytes.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
  game::WriteDataTableClassTables();
  game::WriteMathImageData();
  game::WriteSceneNodeImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  // Drops every block of the previous input at once, so the early returns below need no frees.
  rex::memory::GeneralHeap().ResetForTesting();
  vk8fuzz::InputReader in(data, size);
  const uint32_t length = in.U32();
  const std::string_view description_bytes = in.Bytes(length);
  const std::string_view key_bytes = in.Rest();
  // Both parts must hold at least one byte, since each gets a heap block of its own size; inputs
  // above 256 KiB are skipped.
  if (description_bytes.empty() || key_bytes.empty() || size > 0x40000) return 0;

  const uint32_t state = Zeroed(sizeof(LayerPairState));
  const uint32_t header = Zeroed(sizeof(NodeTableHeader));
  const uint32_t cursor = Zeroed(sizeof(DataBlockCursor));
  const uint32_t view = Zeroed(256);
  const uint32_t set = Zeroed(sizeof(KeyTrackSet));
  // 256 items of four zero bytes each, for the cursor that the description is bound through.
  const uint32_t items = Place(vk8test::ItemBlock(std::vector<std::vector<uint8_t>>(256, std::vector<uint8_t>(4))));
  vk8test::TableBlockBuilder heading(1, 0, 16);
  heading.Column("word", kColumnInt32, 0).Record({7});
  const uint32_t key_header = Place(heading.Build());
  // The spacers before, between and after the two input blocks keep the guard bands off the other
  // live blocks.
  Zeroed(kSpacer);
  const uint32_t description = Zeroed(uint32_t(description_bytes.size()));
  Zeroed(kSpacer);
  const uint32_t keys = Zeroed(uint32_t(key_bytes.size()));
  Zeroed(kSpacer);
  const vk8fuzz::GuardedRange d(description, description_bytes, console::HeapBytesFrom(description));
  const vk8fuzz::GuardedRange k(keys, key_bytes, console::HeapBytesFrom(keys));

  // Zero means refused. The check runs before any binding, so both blocks must still equal the
  // input byte for byte.
  if (CheckSceneData(items, 0, description, 0, key_header, keys) == 0) {
    VK8_FUZZ_CHECK(Same(description, description_bytes));
    VK8_FUZZ_CHECK(Same(keys, key_bytes));
    return 0;
  }

  InitNodeTableHeader(header);
  BindDataBlockCursor(cursor, items);
  BindSceneDescription(header, description, cursor);
  // Sixteen floats take 64 bytes, so the matrix fills the 256-byte view block exactly from 192 to
  // its end.
  const uint32_t matrix = view + 192;
  // Indexes 0, 5, 10 and 15 are the diagonal, which gives an identity matrix.
  for (uint32_t i = 0; i < 16; ++i) Store<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  auto v = GuestRef<ViewFrustum>(view);
  v->viewMatrix = matrix;
  auto s = GuestRef<LayerPairState>(state);
  s->header = header;
  // Each pass looks from another place: course positions -10, 30, 70 and 110, with x rising by 7
  // and z by 3.
  for (uint32_t pass = 0; pass < 4; ++pass) {
    v->coursePosition = int32_t(pass * 40) - 10;
    v->x = float(pass) * 7.0f;
    v->z = float(pass) * 3.0f;
    BuildNodeCommandLists(state, view, pass, 1.0e9f);
    const auto& b = s->passes[pass];
    // The split address may reach the end of this pass's own buffer but not run into the next one:
    // for pass 1, two buffers past the start of passes.
    VK8_FUZZ_CHECK(b.fixedEnd <= b.culledEnd && b.split <= state + offsetof(LayerPairState, passes) +
                                                                  sizeof(PassBuffer) * (pass + 1));
    BuildMaskedPassList(state, view, pass);
  }

  // The set is constructed and released in each round, so the second direction starts afresh over
  // the same key bytes.
  for (int32_t reverse = 0; reverse < 2; ++reverse) {
    ConstructKeyTrackSet(set);
    BuildKeyTracks(set, key_header, keys, reverse, 100);
    auto t = GuestRef<KeyTrackSet>(set);
    VK8_FUZZ_CHECK(t->keyCount >= 0 && t->eventCount >= 0);
    // A table may yield no keys, and then there is nothing to evaluate.
    if (t->keyCount > 0) EvaluateNodeTransform(set, 37.0f, 100.0f);
    ReleaseKeyTrackArrays(set);
  }
  return 0;
}

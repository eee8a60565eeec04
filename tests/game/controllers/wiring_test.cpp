/*
 * Checks that the controller code is reachable from the guest side: the game's function table must
 * map guest addresses to the right host routines, and WriteImageData must fill the controller
 * tables in guest memory. The second test wipes both data ranges first, so that earlier contents
 * cannot satisfy its checks.
 */
#include <algorithm>

#include "console/xinput.h"
#include "controllers_test.h"
#include "game/image_data/image_data.h"
#include "game/routines/routines.h"

namespace {

using namespace game;

class ControllerWiring : public vk8test::ControllersTest {};

TEST_F(ControllerWiring, TheGameTableRoutesTheStateReadAndTheGivenAddresses) {
  const auto& table = GameFunctionTable();
  auto host_at = [&](uint32_t address) -> rex::PPCFunc* {
    auto it = std::find_if(table.begin(), table.end(), [&](const rex::PPCFuncMapping& m) { return m.guest == address; });
    // Null for an address that is not in the table, which fails the comparison instead of reading
    // past the end.
    return it == table.end() ? nullptr : it->host;
  };
  EXPECT_EQ(host_at(kXInputGetStateAddress), &rex::GuestAdapter<&console::XInputGetState>);
  EXPECT_EQ(host_at(kQueryActionAnalogFullAddress), &rex::GuestAdapter<&QueryActionAnalogFull>);
  EXPECT_EQ(host_at(DeleteControllerRecordAddress()), &rex::GuestAdapter<&DeleteControllerRecord>);
}

TEST_F(ControllerWiring, TheImageDataHoldsTheControllerTables) {
  std::memset(GuestToHost(kControllerRecordClassTable), 0, kControllerDataEnd - kControllerRecordClassTable);
  std::memset(GuestToHost(kControllerImageData), 0, kControllerImageDataEnd - kControllerImageData);
  WriteImageData();
  EXPECT_EQ(Load<uint32_t>(kControllerRecordClassTable), DeleteControllerRecordAddress());
  // Entries are 4 bytes wide, so 4 * 12 is the offset of entry 12.
  EXPECT_EQ(Load<uint32_t>(kButtonMaskTable + 4 * 12), record_button::kA);
  EXPECT_EQ(Load<uint32_t>(kButtonMaskTable + 4 * 21), record_button::kRightStickDown);
  EXPECT_EQ(Load<uint32_t>(kButtonMaskTable + 4 * 22), 0u);
  EXPECT_EQ(Load<uint32_t>(kActionBindingTable), kActionBindings);
  // Every choice list is there, and each descriptor lies in the image data block.
  for (int layout = 0; layout < kActionLayoutCount; ++layout) {
    uint32_t bindings = GuestRef<ActionBindingTable>(kActionBindingTable)->layouts[layout];
    for (int a = 0; a < kActionCount; ++a) {
      const ActionBinding& b = GuestRef<ActionBinding>(bindings)[a];
      // Action 5 of layout 1 needs at least three choices, the others one.
      EXPECT_GE(b.choiceCount, layout == 1 && a == 5 ? 3u : 1u) << layout << " " << a;
      EXPECT_GE(b.descriptors, kInputDescriptors);
      // Checks the end of the whole list, since a list may start inside the block and run past it.
      EXPECT_LE(b.descriptors + b.choiceCount * sizeof(InputDescriptor), kControllerImageDataEnd);
    }
  }
}

}  // namespace

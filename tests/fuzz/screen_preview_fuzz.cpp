// The item preview over screen fields and look words from the input, the
// screen's per-item tables in guarded ranges, and frames of every kind with
// the pad from the input, through the real render queue and 2D writers
// (with no renderer they queue nothing). Every call returns, nothing is read
// outside the tables, the start-up count stays within 0 to 25, the
// sequence within its 480 frames and states 0 to 3, the pitch and the second
// parameter within their limits.
// Input: a count byte and that many (16-bit word index, 32-bit value)
// screen words (the preview's fields, +11860 up to the record tables); the
// same for the progress block's six look arrays; the shade table's and the
// spin text table's bytes (16-bit size, bytes; a flag word each item, a
// text word each stage); then frames of a kind byte (its top bit: the call
// goes through the screens' host class's preview element, as a movie's
// marked image makes it, which leaves the 2D target index at 0 or 1), the
// held and pressed words, eight analog values (+44, +46, +60 to +70) and the
// rectangle as four 16-bit values.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/model_preview.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/math/math_data.h"
#include "game/save_data/progress_block.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kHost = 0x40010000;
constexpr uint32_t kShade = 0x40100000;
constexpr uint32_t kSpin = 0x40200000;
constexpr uint32_t kDrawContext = 0x40300000;
constexpr uint32_t kHostClass = 0x40310000;
constexpr uint32_t kAnalogOffsets[8] = {44, 46, 60, 62, 64, 66, 68, 70};
constexpr uint32_t kFieldWords = (game::kFrontEndRecordTables - game::kScreenPreviewFields) / 4;
constexpr uint32_t kLookWords = 6 * game::kPreviewLookWords;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  rex::FunctionTableBuilder builder;
  game::RegisterFrontEndScreenRoutines(builder);
  if (!rex::InstallFunctionTable(builder.Build().data())) return 1;
  game::WriteMathImageData();
  game::WriteScreenMovieHostClass(kHostClass);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, sizeof(FrontEndScreen));
  vk8fuzz::ZeroGuest(kHost, 12);
  vk8fuzz::ZeroGuest(kPreviewDataBlock, kPreviewDataEnd - kPreviewDataBlock);
  vk8fuzz::ZeroGuest(kProgressBlock, kProgressBlockSize);
  vk8fuzz::ZeroGuest(kControllerRecords, 4 * kControllerRecordSize);
  Store<uint32_t>(kHost, kHostClass);
  Store<uint32_t>(kHost + 8, kScreen);

  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = kScreenPreviewFields + (in.U16() % kFieldWords) * 4;
    Store<uint32_t>(kScreen + offset, in.U32());
  }
  for (uint32_t n = in.U8(), w = 0; w < n; ++w) {
    const uint32_t offset = offsetof(ProgressBlock, paintIndex) + (in.U16() % kLookWords) * 4;
    Store<uint32_t>(kProgressBlock + offset, in.U32());
  }
  const std::string_view shade = in.Bytes(in.U16());
  const std::string_view spin = in.Bytes(in.U16());
  vk8fuzz::GuardedRange shade_table(kShade, shade);
  vk8fuzz::GuardedRange spin_table(kSpin, spin);
  const uint32_t context_word = 0xC0DE;
  vk8fuzz::GuardedRange draw_context(kDrawContext, &context_word, 4);
  // The tables and their counts are the screens' own: the input's bytes,
  // counted in whole words.
  ScreenPreviewFields& f = PreviewFieldsOf(kScreen);
  f.recordTables.activeSelection = shade.size() >= 4 ? kShade : 0;
  f.recordTables.itemCount = int32_t(shade.size() / 4);
  f.spinTextTable = spin.size() >= 4 ? kSpin : 0;
  f.recordTables.stageCount = int32_t(spin.size() / 4);
  f.drawContextA = kDrawContext;

  const PreviewState& st = ThePreviewState();
  auto& pad = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  for (int frames = 0; !in.empty() && frames < 256; ++frames) {
    const uint8_t kind_byte = in.U8();
    const int32_t kind = int32_t((kind_byte & 0x7F) % 9);
    const bool element = (kind_byte & 0x80) != 0;
    pad.held = in.U32();
    pad.pressed = in.U32();
    for (uint32_t offset : kAnalogOffsets) Store<uint16_t>(ControllerRecordAddress(0) + offset, in.U16());
    const float x = float(in.U16()), y = float(in.U16()), w = float(in.U16()), h = float(in.U16());
    if (element) {
      rex::CallGuest(VirtualRoutine(kHost, kListenerModelPreviewSlot), kHost, 0u, 0u, 0u, 0u, kind, x, y, w, h);
      const int32_t index = GuestRef<TargetSet2d>(Get2dTargetSet())->targetIndex;
      VK8_FUZZ_CHECK(index == 0 || index == 1);
    } else {
      rex::CallGuest(DrawModelPreviewAddress(), kHost, 0u, 0u, 0u, 0u, kind, x, y, w, h);
    }
    VK8_FUZZ_CHECK(st.frameCount >= 0 && st.frameCount <= kPreviewOpaqueCount);
    VK8_FUZZ_CHECK(st.comboTimer >= 0 && st.comboTimer <= kComboFrames);
    VK8_FUZZ_CHECK(st.comboState >= 0 && st.comboState <= 3);
    const float pitch = st.cameraPitch, b = st.paramB;
    VK8_FUZZ_CHECK(pitch == 0.0f || (pitch >= kOrbitPitchMin && pitch <= kOrbitPitchMax));
    VK8_FUZZ_CHECK(b >= 0.0f && b <= kParamBMax);
  }
  return 0;
}

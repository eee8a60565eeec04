/*
 * Brings a device to its default render and sampler states and keeps a copy of state values for
 * later queries. ApplyDefaultDeviceState builds the render-state list in guest memory on first
 * use, then walks lists of state codes, calling the setter or reader that the device's own tables
 * hold for each code. A code is a byte offset into those tables, four times the state number, and
 * the same code also selects the saved word. The getters and SetSavedSamplerState work on the
 * saved words alone and never reach the device. The target extent is a separate heap block, owned
 * through the graphics globals and replaced on each apply.
 */
#include "game/graphics_device/default_state.h"

#include <array>
#include <cstddef>
#include <utility>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/support/log.h"

namespace game {

namespace {

// Codes are byte offsets of 4-byte table entries, so these ends are exclusive: the last valid code
// is 4 below.
constexpr uint32_t kRenderStateCodeEnd = 4 * console::kRenderStateCount;
constexpr uint32_t kSamplerStateCodeEnd = 4 * console::kSamplerStateCount;
// No list of the image is longer; a list without its terminator ends here.
constexpr uint32_t kMaxListEntries = 256;

// Entries 5 to 69 of the default table: {render state, value}.
constexpr std::pair<uint32_t, uint32_t> kDefaultRenderStateTail[] = {
    {52, 0},  {15, 1},  {18, 6},  {19, 7},          {20, 0},          {16, 0},  {21, 6},  {22, 7},
    {23, 0},  {17, 0xFFFFFFFF},                                                                     // 5-14
    {53, 15}, {54, 15}, {55, 15}, {56, 15},         {57, 0},                                       // 15-19
    {24, 1},  {25, 0},  {26, 4},  {27, 0},                                                         // 20-23
    {28, 0},  {29, 0},  {30, 0},  {31, 0},          {32, 7},          {33, 0},  {34, 0xFFFFFFFF},
    {35, 0xFFFFFFFF},   {36, 0},  {37, 0},          {38, 0},          {39, 7},  {40, 0},
    {41, 0xFFFFFFFF},   {42, 0xFFFFFFFF},           {50, 0},          {14, 6},                     // 24-40
    {61, 0},  {62, 0},  {63, 0},  {64, 0},          {65, 0},          {66, 0},  {67, 0},  {68, 0},
    {69, 0},  {70, 0},  {71, 0},  {72, 0},          {73, 0},          {74, 0},  {75, 0},  {76, 0},  // 41-56
    {13, 0},  {43, 0},  {46, 0},  {48, 1},          {49, 0xFFFFFFFF},                              // 57-61
    {77, 1},  {78, 0},  {79, 0},  {80, 0},          {81, 0},          {82, 0},  {83, 1},  {84, 0xFFFF},  // 62-69
};
// The other four entries are read from the image's head list when the table is built, so the tail
// has to grow or shrink together with kDefaultRenderStateEntries.
static_assert(std::size(kDefaultRenderStateTail) == kDefaultRenderStateEntries - 4);

// Writes the table as 8-byte {code, value} pairs in the order they will be applied: the head list,
// the tail, then the terminator that ForEachListEntry stops at.
void BuildDefaultRenderStateTable() {
  uint32_t at = kDefaultRenderStateTable;
  auto add = [&](uint32_t code, uint32_t value) {
    Store<uint32_t>(at, code);
    Store<uint32_t>(at + 4, value);
    at += 8;
  };
  for (uint32_t i = 0; i < kDefaultRenderStateHeadEntries; ++i) {
    add(Load<uint32_t>(kDefaultRenderStateHead + 8 * i), Load<uint32_t>(kDefaultRenderStateHead + 8 * i + 4));
  }
  // This entry takes only its code from the head list; its value is always 0, whatever word
  // follows the code there.
  add(Load<uint32_t>(kDefaultRenderStateHead + 8 * kDefaultRenderStateHeadEntries), 0);
  // The tail holds state numbers while the table holds codes, hence the factor 4: {52, 0} is
  // stored as code 208, value 0.
  for (const auto& [state, value] : kDefaultRenderStateTail) add(4 * state, value);
  add(kStateListEnd, kStateListEnd);
}

// Whether a state code names a handler of a table of `end` bytes; a bad code
// of the image's lists is logged and skipped.
bool ValidCode(uint32_t code, uint32_t end, const char* list) {
  // The alignment test matters as much as the range: a code such as 6 would load a handler address
  // made of halves of two neighbouring entries.
  if (code < end && code % 4 == 0) return true;
  if (auto* log = CoreLogger()) log->error("{}: state code {:#x} is not a state; skipped", list, code);
  return false;
}

// Calls `visit` with each entry address of a list of `stride`-byte entries
// until the terminator code.
template <typename Visit> void ForEachListEntry(uint32_t list, uint32_t stride, Visit visit) {
  for (uint32_t i = 0; i < kMaxListEntries; ++i) {
    const uint32_t entry = list + stride * i;
    // Only the first word of an entry is compared, so a value equal to the terminator does not end
    // a list of pairs.
    if (Load<uint32_t>(entry) == kStateListEnd) return;
    visit(entry);
  }
}

// `table` is the byte offset of a handler or reader table within the device, and `code` is added
// unscaled because it is already a byte offset. Callers check the code with ValidCode first.
uint32_t DeviceTableWord(uint32_t device, std::size_t table, uint32_t code) {
  return Load<uint32_t>(device + uint32_t(table) + code);
}

}  // namespace

void ApplyDefaultDeviceState(uint32_t device) {
  using console::GraphicsDevice;
  auto globals = GraphicsGlobals();
  // Bit 0 records that the table has been built. Later calls skip the build but still apply every
  // state again.
  if ((globals->DefaultStateGuard & 1) == 0) {
    globals->DefaultStateGuard |= 1;
    BuildDefaultRenderStateTable();
  }

  ForEachListEntry(kDefaultRenderStateTable, 8, [&](uint32_t entry) {
    const uint32_t code = Load<uint32_t>(entry);
    // The return leaves only the lambda, so a bad code costs its own entry and the walk goes on.
    if (!ValidCode(code, kRenderStateCodeEnd, "DefaultRenderStateTable")) return;
    CallGuest(DeviceTableWord(device, offsetof(GraphicsDevice, RenderStateHandlers), code), device,
              Load<uint32_t>(entry + 4));
  });
  // Runs after the defaults were applied, so the saved render states are read back from a device
  // already in its default state.
  ForEachListEntry(kRenderStateCaptureList, 4, [&](uint32_t entry) {
    const uint32_t code = Load<uint32_t>(entry);
    if (!ValidCode(code, kRenderStateCodeEnd, "RenderStateCaptureList")) return;
    // The code indexes words here, so it is scaled by 4 once more: state 52 has code 208 and is
    // saved at byte offset 832.
    Store<uint32_t>(kSavedRenderStates + 4 * code,
                    CallGuest<uint32_t>(DeviceTableWord(device, offsetof(GraphicsDevice, RenderStateReaders), code),
                                        device));
  });
  // Sampler 0's values before the sampler defaults.
  ForEachListEntry(kSamplerStateCaptureList, 4, [&](uint32_t entry) {
    const uint32_t code = Load<uint32_t>(entry);
    if (!ValidCode(code, kSamplerStateCodeEnd, "SamplerStateCaptureList")) return;
    Store<uint32_t>(kSavedSamplerStates + 4 * code,
                    CallGuest<uint32_t>(DeviceTableWord(device, offsetof(GraphicsDevice, SamplerStateReaders), code),
                                        device, 0u));
  });
  // The whole default list is applied to one sampler before the next one begins.
  for (uint32_t sampler : kDefaultSamplerOrder) {
    ForEachListEntry(kDefaultSamplerStateTable, 8, [&](uint32_t entry) {
      const uint32_t code = Load<uint32_t>(entry);
      if (!ValidCode(code, kSamplerStateCodeEnd, "DefaultSamplerStateTable")) return;
      CallGuest(DeviceTableWord(device, offsetof(GraphicsDevice, SamplerStateHandlers), code), device, sampler,
                Load<uint32_t>(entry + 4));
    });
  }

  // The old extent is freed first, so repeated calls do not leak. If the allocation then fails,
  // the global stays 0.
  ReleaseTargetExtent();
  if (const uint32_t extent = console::malloc(sizeof(TargetExtent)); extent != 0) {
    *GuestRef<TargetExtent>(extent) = {};
    globals->TargetExtent = extent;
  }
}

// Takes the code (four times the state number), not the state number. The 0 returned for a code
// out of range cannot be told from a saved 0 except by the log.
uint32_t GetSavedRenderState(uint32_t code) {
  if (code >= kSavedRenderStateWords) {
    if (auto* log = CoreLogger()) log->error("GetSavedRenderState: state code {:#x} is out of range", code);
    return 0;
  }
  return Load<uint32_t>(kSavedRenderStates + 4 * code);
}

uint32_t GetSavedSamplerState(uint32_t code) {
  if (code >= kSavedSamplerStateWords) {
    if (auto* log = CoreLogger()) log->error("GetSavedSamplerState: state code {:#x} is out of range", code);
    return 0;
  }
  return Load<uint32_t>(kSavedSamplerStates + 4 * code);
}

void SetSavedSamplerState(uint32_t code, uint32_t value) {
  if (code >= kSavedSamplerStateWords) {
    if (auto* log = CoreLogger()) log->error("SetSavedSamplerState: state code {:#x} is out of range", code);
    return;
  }
  Store<uint32_t>(kSavedSamplerStates + 4 * code, value);
}

void ReleaseTargetExtent() {
  auto globals = GraphicsGlobals();
  if (const uint32_t extent = globals->TargetExtent; extent != 0) console::free(extent);
  // Cleared so that a second release finds 0 and does not free the block twice.
  globals->TargetExtent = 0;
}

}  // namespace game

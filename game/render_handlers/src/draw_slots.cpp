/*
 * Owns the table of light records behind the draw slots and publishes their values to the arrays
 * kept per slot. InitDrawSlotTable allocates the table and fills all slots with the default sky;
 * later reloads and packets refill single slots, and each refill is published at once. The table
 * address in the draw parameter block is 0 when there is no table, which the refilling paths check
 * first. ReleaseShadingTables returns the block to that state.
 */
#include "game/render_handlers/draw_slots.h"

#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/scattering.h"
#include "game/render_handlers/sky_data.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "handler_internal.h"

namespace game {

namespace {

// The extra 4 bytes in front hold the record count, which DeleteLightRecordArray reads back.
constexpr uint32_t kSlotTableBytes = 4 + kDrawSlotCount * uint32_t(sizeof(LightRecord));
// A list without its end record is walked no further than this.
constexpr uint32_t kStaticListLimit = 4096;

using handler_internal::DrawParams;
using handler_internal::LightSlotAddress;

// Filling comes first because SetLightSlot copies the values out of the record; a record changed
// without publishing would leave the arrays stale.
void FillAndPublish(uint32_t table, uint32_t index, uint32_t record, uint32_t block2) {
  const uint32_t slot = LightSlotAddress(table, index);
  FillLightRecord(slot, record, block2);
  SetLightSlot(index, slot);
}

void MarkStaticRenderStates() {
  // Old flags are cleared first, so only states in the present list end up marked.
  std::memset(GuestToHost(RenderStateTrackFlags), 0, 4 * kRenderStateTrackCount);
  uint32_t at = kStaticRenderStateList;
  for (uint32_t n = 0;; ++n, at += 12) {
    const uint32_t index = Load<uint32_t>(at);
    // The end is tested before the limit, so a list of exactly 4096 records with its end record
    // passes without an error.
    if (index == kStaticRenderStateListEnd) return;
    if (n == kStaticListLimit) {
      if (auto* log = CoreLogger()) log->error("[render] static render-state list: no end record; walk stopped");
      return;
    }
    // An index past the flags would write over the memory behind them.
    if (index < kRenderStateTrackCount) {
      Store<uint32_t>(RenderStateTrackFlags + 4 * index, 1);
    } else if (auto* log = CoreLogger()) {
      log->warn("[render] static render-state list: index {} is past the {} flags; ignored", index,
                kRenderStateTrackCount);
    }
  }
}

}  // namespace

void SetLightSlot(uint32_t index, uint32_t record) {
  auto slot = GuestRef<LightRecord>(record);
  Store<uint32_t>(kDrawSlotTextures + 8 * index, slot->textureA);
  Store<uint32_t>(kDrawSlotTextures + 8 * index + 4, slot->textureB);
  for (uint32_t k = 0; k < 4; ++k) Store<float>(kDrawSlotVectors + 16 * index + 4 * k, slot->fill[k]);
  const float one = Load<float>(UnitConstant);
  // Maps 0 to 1 onto -1 to 1: 0.75 becomes 0.5.
  Store<float>(kDrawSlotValues + 8 * index, std::fmaf(slot->slotFloat0, 2.0f, -one));
  Store<float>(kDrawSlotValues + 8 * index + 4, std::fmaf(slot->slotFloat1, 2.0f, -one));
}

void InitDrawSlotTable() {
  auto block = DrawParams();
  uint32_t table = 0;
  if (const uint32_t memory = console::OperatorNew(kSlotTableBytes); memory != 0) {
    Store<uint32_t>(memory, kDrawSlotCount);
    // The stored address points past the count word, so the allocation itself starts 4 bytes
    // earlier.
    table = memory + 4;
    // Each record is constructed before FillAndPublish writes to it below.
    for (uint32_t i = 0; i < kDrawSlotCount; ++i) ConstructLightRecord(LightSlotAddress(table, i));
  }
  block->drawSlotTable = table;
  const uint32_t params = console::OperatorNew(sizeof(ScatteringParams));
  // The parameters are allocated separately from the slot table, so either can be missing without
  // the other.
  if (params != 0) CreateScatteringParams(params);
  block->scatterParams = params;
  MarkStaticRenderStates();
  if (table != 0) {
    for (uint32_t i = 0; i < kDrawSlotCount; ++i) FillAndPublish(table, i, kDefaultSkyRecord, kDefaultSkyBlock);
  }
  block->MaterialClock = 0;
}

// Bit 2 of the flags means an array with its count at records - 4, and bit 1 means the memory is
// freed too. Without bit 2 a single record is released and its address is the allocation itself.
// Passing 3 destroys and frees a whole table.
void DeleteLightRecordArray(uint32_t records, uint32_t flags) {
  if ((flags & 2) != 0) {
    const uint32_t count = Load<uint32_t>(records - 4);
    for (uint32_t i = count; i-- > 0;) ReleaseImageSlot(LightSlotAddress(records, i));
    if ((flags & 1) != 0) console::OperatorDelete(records - 4);
  } else {
    ReleaseImageSlot(records);
    if ((flags & 1) != 0) console::OperatorDelete(records);
  }
}

void ReleaseShadingTables() {
  auto block = DrawParams();
  if (const uint32_t table = block->drawSlotTable; table != 0) {
    // The word is cleared after the delete, so a second call finds nothing to free and packet 37
    // is refused.
    DeleteLightRecordArray(table, 3);
    block->drawSlotTable = 0;
  }
  if (const uint32_t params = block->scatterParams; params != 0) {
    DestroyScatteringParams(params);
    console::OperatorDelete(params);
    block->scatterParams = 0;
  }
}

void ResetDrawParams() {
  auto block = DrawParams();
  auto m = GuestRef<MeshShadeParams>(kMeshShadeParams);
  const float zero = Load<float>(ZeroConstant);
  block->textureWord = 0;
  m->scale = Load<float>(UnitConstant);
  m->factorA = zero;
  m->factorB = zero;
  // Zero products match the zero factors, so UpdateProducts is not needed here.
  m->product1 = zero;
  m->product2 = zero;
  block->wordA = 0;
  block->wordB = 0;
  for (auto& word : block->materialWords) word = 0;
}

// The parameters are reset even when there is no table to refill. Slots below kFirstReloadedSlot
// keep their records.
void ReloadDrawSlots() {
  ResetDrawParams();
  const uint32_t table = DrawParams()->drawSlotTable;
  if (table == 0) {
    if (auto* log = CoreLogger()) log->warn("[render] draw slots reloaded without a slot table; nothing refilled");
    return;
  }
  const uint32_t chain = Load<uint32_t>(kDataRegistry + kDrawSlotRecordChainOffset);
  for (uint32_t s = kFirstReloadedSlot; s < kDrawSlotCount; ++s) {
    // Record numbers start at 0 for the first reloaded slot. An absent chain counts as a missing
    // record, so each slot keeps what it had.
    const uint32_t record = chain != 0 ? GetRecordInChain(chain, int32_t(s - kFirstReloadedSlot)) : 0;
    if (record == 0) {
      if (auto* log = CoreLogger()) {
        log->warn("[render] draw slot {}: record {} is not in the draw-slot records; slot kept", s,
                  s - kFirstReloadedSlot);
      }
      continue;
    }
    FillAndPublish(table, s, record, kDefaultSkyBlock);
  }
}

void ExecUpdateDrawSlotCommand(uint32_t slot_index, uint32_t record, uint32_t block2) {
  const uint32_t table = DrawParams()->drawSlotTable;
  // The slot index selects the address written to, so it is checked before the table is touched;
  // 15 is the last one accepted.
  if (slot_index >= kDrawSlotCount || table == 0) {
    if (auto* log = CoreLogger()) {
      log->warn("[render] packet 37 for draw slot {} ignored ({})", slot_index,
                table == 0 ? "no slot table" : "slots run from 0 to 15");
    }
    return;
  }
  FillAndPublish(table, slot_index, record, block2);
}

// Clears the slot data and then writes the end value as the first record of the static list, so
// MarkStaticRenderStates finds an empty list and marks nothing.
void WriteDrawSlotData() {
  std::memset(GuestToHost(kDrawSlotImageData), 0, kDrawSlotImageDataEnd - kDrawSlotImageData);
  Store<uint32_t>(kStaticRenderStateList, kStaticRenderStateListEnd);
}

}  // namespace game

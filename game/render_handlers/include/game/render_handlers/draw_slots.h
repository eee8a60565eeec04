// The draw slots: the DrawSlotTable of 16 ImageSlots (LightRecords) made at
// graphics start-up, filled from the default parameter record, reloaded
// (slots 3 to 15) from the game's draw-slot records and refilled one at a
// time by packet 37; and the three render-side tables the model shaders
// read them through (DrawSlotTables), indexed by draw slot 0 to 15.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/data_tables/data_registry.h"
#include "game/support/data_area.h"

namespace game {

// DrawSlotTables: a vector of four floats per slot, two floats per slot and
// two texture object words per slot.
inline constexpr uint32_t kDrawSlotVectors = kRenderHandlersDataBlock + 0x9100;
inline constexpr uint32_t kDrawSlotValues = kRenderHandlersDataBlock + 0x9200;
inline constexpr uint32_t kDrawSlotTextures = kRenderHandlersDataBlock + 0x9280;
inline constexpr uint32_t kDrawSlotTablesEnd = kRenderHandlersDataBlock + 0x9300;

// RenderStateTrackFlags: one word per render-state index, 1 for the indices
// of the game's static render-state list.
inline constexpr uint32_t kRenderStateTrackCount = 388;
inline constexpr uint32_t RenderStateTrackFlags = kRenderHandlersDataBlock + 0x9300;

// A DrawSlotParamRecord is 352 bytes.
inline constexpr uint32_t kDrawSlotRecordSize = 352;
// The DataRegistry word that holds the chain of draw-slot records: the type
// slot of table type 11, so the game data registers the records as a table
// block of that type.
inline constexpr uint32_t kDrawSlotRecordChainOffset = 164620;
inline constexpr uint32_t kDrawSlotRecordTableType = 6;
static_assert(RegistryTypeSlot(0, kDrawSlotRecordTableType) == kDrawSlotRecordChainOffset);
// The first slot that ReloadDrawSlots refills; the ones before it keep what
// they hold.
inline constexpr uint32_t kFirstReloadedSlot = 3;

// Game data without a given address: the static render-state list
// ({u32 index, two words} records ended by an index of 0x7FFFFFFF). The
// slots are filled from the sky data's default record and block
// (kDefaultSkyRecord, kDefaultSkyBlock in sky_data.h).
inline constexpr uint32_t kDrawSlotImageData = kRenderHandlersImageData + 0xD00;
inline constexpr uint32_t kStaticRenderStateList = kDrawSlotImageData;
inline constexpr uint32_t kStaticRenderStateListEnd = 0x7FFFFFFF;
inline constexpr uint32_t kDrawSlotImageDataEnd = kStaticRenderStateList + 12;
static_assert(kDrawSlotImageDataEnd <= kRenderHandlersImageData + 0x1000);

// Publishes a LightRecord as draw slot `index` (ApplyDrawSlotRecord): its
// two textures, its four floats, and its two floats v as 2v - 1.
void SetLightSlot(uint32_t index, uint32_t record);

// Graphics start-up: the 16 slots (count word 16 ahead of them) with their
// textures, the scattering parameters, RenderStateTrackFlags, every slot
// filled from the default record and published, the material clock 0. A
// failed allocation leaves its pointer 0.
void InitDrawSlotTable();
// Destroys light records: with flags bit 1 the array whose count word sits
// just ahead of `records`, from the last record to the first, else the one
// record; each releases its textures. With bit 0 the block (count word
// included) is freed as well.
void DeleteLightRecordArray(uint32_t records, uint32_t flags);
// Graphics shut-down (ReleaseDrawSlotTable): the slots' textures from the
// last slot to the first, the table block, then the scattering parameters
// with the block they own; both pointers 0, so a second call releases
// nothing.
void ReleaseShadingTables();
inline void ReleaseDrawSlotTable() { ReleaseShadingTables(); }
// ResetDrawParams, then slots 3 to 15 from records 0 to 12 of the
// draw-slot record chain (ReloadLightRecords). Without a table nothing is
// refilled; a record the chain does not hold leaves its slot as it is
// (logged).
void ReloadDrawSlots();
// The draw-parameter words and the five mesh products and factors back to
// their rest values (ResetMaterialGlobals).
void ResetDrawParams();
// Packet 37: refills and publishes one slot. Slots above 15 and a missing
// table are ignored (logged).
void ExecUpdateDrawSlotCommand(uint32_t slot_index, uint32_t record, uint32_t block2);

// Stands in for the game data above: a zero default record and second
// block and an empty render-state list.
void WriteDrawSlotData();

}  // namespace game

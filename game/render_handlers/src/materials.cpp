/*
 * Builds a material by copying its record into heap blocks the material owns, puts its render
 * states, samplers and textures on the device, and afterwards returns the recorded states to their
 * saved values. BuildMaterial comes first; ApplyMaterialStates and BindMaterialSamplers then work
 * from the copies, and ReleaseMaterial frees them. Applying and binding note what they change in
 * one shared pair of restore lists, which RestoreMaterialStates plays back and empties.
 * ApplyMaterialStates starts the render list afresh, so the restore for one material has to run
 * before the next one is applied.
 */
#include "game/render_handlers/materials.h"

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/default_state.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/texture_queries.h"
#include "game/support/log.h"
#include "handler_internal.h"

namespace game {

namespace {

auto Lists() { return GuestRef<StateRestoreLists>(kStateRestoreLists); }
using handler_internal::DrawParams;
using handler_internal::Device;

// Copies `bytes` bytes into a new block (0 when none or on failure).
uint32_t CopyBlock(uint32_t source, uint32_t bytes, uint32_t extra = 0) {
  if (bytes == 0) return 0;
  // The extra bytes are allocated but not filled; BuildMaterial writes its end pair there.
  const uint32_t copy = console::OperatorNewForInput(bytes + extra);
  if (copy != 0) std::memcpy(GuestToHost(copy), GuestToHost(source), bytes);
  return copy;
}

void RecordRenderState(uint32_t id) {
  auto lists = Lists();
  const uint32_t n = lists->renderCount;
  // A full list drops the entry with a warning. The state itself may already be set, and
  // RestoreMaterialStates will then leave it as it is.
  if (n >= kRenderStateRestoreRoom) {
    if (auto* log = CoreLogger()) log->warn("Material states: restore list full; state {:#x} not recorded", id);
    return;
  }
  lists->renderIds[n] = id;
  lists->renderCount = n + 1;
}

void RecordSamplerState(uint32_t sampler, uint32_t id) {
  auto lists = Lists();
  const uint32_t n = lists->samplerCount;
  if (n >= kSamplerStateRestoreRoom) {
    if (auto* log = CoreLogger()) {
      log->warn("Material samplers: restore list full; sampler {} state {:#x} not recorded", sampler, id);
    }
    return;
  }
  // The two arrays run in parallel: entry n of each together names one sampler and one of its
  // states.
  lists->samplerIds[n] = id;
  lists->samplers[n] = sampler;
  lists->samplerCount = n + 1;
}

// Ids are byte offsets, four to a state, so id 16 is state index 4 and id 18 is refused.
bool RenderStateId(uint32_t id) { return id % 4 == 0 && id / 4 < console::kRenderStateCount; }

// Sets render state `id` and records it; ids outside the device's table are
// skipped.
void SetRecordedState(uint32_t id, uint32_t value) {
  if (!RenderStateId(id)) return;
  SetDeviceRenderState(Device(), id / 4, value);
  RecordRenderState(id);
}

// Filter and address codes of a texture reference, and the values they set.
int32_t FilterValue(uint32_t code) {
  switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 4;
    default: return -1;
  }
}
int32_t AddressValue(uint32_t code) {
  switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 6;
    default: return -1;
  }
}

void BindDrawParamTexture(uint32_t word, uint32_t sampler) {
  // A zero word means there is no texture to bind, and the sampler count then stays as it was.
  if (word == 0 || sampler >= console::kSamplerCount) return;
  SetTextureForDraw(word, sampler);
  const uint32_t device = Device();
  // These sampler values are not entered in the restore list, so they stay until something sets
  // them again.
  SetDeviceSamplerState(device, sampler, kAddressUState, kAddressClamp);
  SetDeviceSamplerState(device, sampler, kAddressVState, kAddressClamp);
  SetDeviceSamplerState(device, sampler, kMinFilterState, 1);
  SetDeviceSamplerState(device, sampler, kMagFilterState, 1);
  auto params = DrawParams();
  // The count only grows: binding sampler 3 makes it at least 4, and a higher count is kept.
  if (!(params->SamplerCount > sampler)) params->SamplerCount = sampler + 1;
}

}  // namespace

void SelectShaderPair(uint32_t pair) {
  // The last pair chosen is remembered to skip repeated device calls. Code that sets shaders by
  // another route must also change kCurrentShaderPair, or asking for the remembered pair does
  // nothing here.
  if (Load<uint32_t>(kCurrentShaderPair) == pair) return;
  Store<uint32_t>(kCurrentShaderPair, pair);
  const uint32_t device = Device();
  console::SetPixelShader(device, PixelShaderAt(pair));
  console::SetVertexShader(device, VertexShaderAt(pair));
}

// Call this after ApplyMaterialStates, which empties the list. The id is not checked here but when
// the list is played back.
void AppendRenderStateRestore(uint32_t id) { RecordRenderState(id); }

void BindDrawParamTextureA(uint32_t sampler) { BindDrawParamTexture(DrawParams()->wordA, sampler); }
void BindDrawParamTextureB(uint32_t sampler) { BindDrawParamTexture(DrawParams()->wordB, sampler); }

uint32_t BuildMaterial(uint32_t material, uint32_t record) {
  DrawParams()->slotFlags = 0;  // the lighting mode byte
  auto m = GuestRef<MeshMaterial>(material);
  // Clearing the pointers and counts before any check lets the early returns below hand back a
  // material that the other functions treat as having nothing to apply or free.
  m->alphaRefOverride = 0;
  m->blendFlag = 0;
  m->textureCount = 0;
  m->statePairs = 0;
  m->params = 0;
  m->references = 0;
  m->textureEntries = 0;
  const uint64_t held = console::HeapBytesFrom(record);
  if (held < sizeof(MaterialRecordHead)) {
    if (auto* log = CoreLogger()) log->error("Material record {:08X}: outside its block; material left empty", record);
    return material;
  }
  const auto head = GuestRef<MaterialRecordHead>(record);
  const uint32_t t = head->referenceCount, w = head->wordCount, p = head->stateCount;
  m->MaterialKind = head->kind;
  // The sum is taken in 64 bits so that large counts cannot wrap and pass the check: a
  // referenceCount of 0x40000000 times 4 would be 0 in 32 bits.
  const uint64_t size = sizeof(MaterialRecordHead) + 4 * uint64_t(t) + 4 * uint64_t(w) + 8 * uint64_t(p);
  if (size > held) {
    if (auto* log = CoreLogger()) log->error("Material record {:08X}: counts run past its block; material left empty", record);
    return material;
  }
  // After the head come the reference words, the float words, then the state pairs. With t = 2, w
  // = 4 and p = 1, the floats start 8 bytes past refs and the pairs 24 bytes past it.
  const uint32_t refs = record + sizeof(MaterialRecordHead);
  const uint32_t words = refs + 4 * t;
  const uint32_t pairs = words + 4 * w;
  // The pairs get an end pair of their own, so that the walk stops at the
  // copy's end whatever the record holds.
  if (p != 0) {
    const uint32_t copy = CopyBlock(pairs, 8 * p, 8);
    if (copy != 0) {
      Store<uint32_t>(copy + 8 * p, kMaterialStateEnd);
      Store<uint32_t>(copy + 8 * p + 4, 0);
    }
    m->statePairs = copy;
  }
  // Every kind finds its floats: at least kMaterialParamFloats, zero past W.
  const uint32_t floats = std::max(w, kMaterialParamFloats);
  if (const uint32_t copy = console::OperatorNewForInput(4 * floats); copy != 0) {
    std::memset(GuestToHost(copy), 0, 4 * floats);
    if (w != 0) std::memcpy(GuestToHost(copy), GuestToHost(words), 4 * w);
    m->params = copy;
  }
  if (t != 0) {
    const uint32_t references = console::OperatorNewForInput(4 * t), entries = console::OperatorNewForInput(4 * t);
    // If either array is missing, both are given up and textureCount stays 0; the parameters and
    // state pairs already copied remain usable.
    if (references == 0 || entries == 0) {
      console::OperatorDelete(references);
      console::OperatorDelete(entries);
      return material;
    }
    for (uint32_t i = 0; i < t; ++i) {
      const uint32_t ref = Load<uint32_t>(refs + 4 * i);
      uint32_t copy = 0, entry = 0;
      // The fixed part must lie inside the block before pairCount can be read; only then is the
      // full size known and checked in turn.
      if (console::HeapBytesFrom(ref) >= sizeof(TextureReference)) {
        const uint64_t bytes = sizeof(TextureReference) + 8 * uint64_t(GuestRef<TextureReference>(ref)->pairCount);
        if (bytes <= console::HeapBytesFrom(ref)) {
          copy = CopyBlock(ref, uint32_t(bytes));
          entry = LookupTextureEntry(GuestRef<TextureReference>(ref)->key);
        }
      }
      if (copy == 0) {
        if (auto* log = CoreLogger()) log->error("Material record {:08X}: texture reference {} outside its block", record, i);
      }
      // A bad reference still takes its place, with 0 in both arrays, because the index is also
      // the sampler number and later textures must not shift down.
      Store<uint32_t>(references + 4 * i, copy);
      Store<uint32_t>(entries + 4 * i, copy != 0 ? entry : 0);
    }
    m->references = references;
    m->textureEntries = entries;
    m->textureCount = t;
  }
  return material;
}

// Frees what the material owns but not the material block itself. Each pointer is zeroed once
// freed, so a second call finds nothing left to free twice.
void ReleaseMaterial(uint32_t material) {
  auto m = GuestRef<MeshMaterial>(material);
  console::OperatorDelete(m->params);
  m->params = 0;
  console::OperatorDelete(m->statePairs);
  m->statePairs = 0;
  if (const uint32_t refs = m->references; refs != 0) {
    for (uint32_t i = 0; i < m->textureCount; ++i) {
      // The reference copies belong to the material and go before the array that lists them. The
      // texture entries were only looked up, so just their array is freed.
      console::OperatorDelete(Load<uint32_t>(refs + 4 * i));
      Store<uint32_t>(refs + 4 * i, 0);
    }
    console::OperatorDelete(refs);
    m->references = 0;
  }
  console::OperatorDelete(m->textureEntries);
  m->textureEntries = 0;
}

void ApplyMaterialStates(uint32_t material) {
  const auto m = GuestRef<MeshMaterial>(material);
  Lists()->renderCount = 0;
  // BuildMaterial clears this byte, so it has to be set between building and applying to have an
  // effect.
  const bool lighting = DrawParams()->slotFlags != 0;
  if (const uint32_t pairs = m->statePairs; pairs != 0) {
    for (uint32_t at = pairs;; at += 8) {
      const uint32_t id = Load<uint32_t>(at);
      // BuildMaterial appends this end pair to its copy; without it the walk would run off the
      // block, as no count is kept.
      if (id == kMaterialStateEnd) break;
      uint32_t value = Load<uint32_t>(at + 4);
      if (id == kAlphaReferenceId && m->alphaRefOverride != 0) value = 0xFF;
      // With lighting on, cull values 2 and 6 trade places; others, such as 0, pass unchanged.
      if (id == kCullModeId && lighting) value = value == 2 ? 6 : value == 6 ? 2 : value;
      SetRecordedState(id, value);
    }
  }
  if (m->blendFlag != 0) {
    // Set after the pairs so that these blend values win over any the material's own list gave.
    SetDeviceRenderState(Device(), kBlendEnableId / 4, 1);
    SetDeviceRenderState(Device(), kBlendSourceId / 4, 6);
    SetDeviceRenderState(Device(), kBlendDestinationId / 4, 7);
    RecordRenderState(kAlphaTestEnableId);
    RecordRenderState(kBlendSourceId);
    RecordRenderState(kBlendDestinationId);
    // The blend enable is restored too, so that blending ends with the part.
    RecordRenderState(kBlendEnableId);
  }
}

void BindMaterialSamplers(uint32_t material) {
  const auto m = GuestRef<MeshMaterial>(material);
  const uint32_t t = m->textureCount, refs = m->references, entries = m->textureEntries;
  auto params = DrawParams();
  // The count is raised even when there are no references to walk, and it never drops below what
  // an earlier bind needed.
  params->SamplerCount = std::max<uint32_t>(params->SamplerCount, t);
  if (refs == 0) return;
  const uint32_t device = Device();
  for (uint32_t i = 0; i < t && i < console::kSamplerCount; ++i) {
    const uint32_t ref = Load<uint32_t>(refs + 4 * i);
    if (ref == 0) continue;
    const auto r = GuestRef<TextureReference>(ref);
    const uint32_t filter = r->filter, address = r->address;
    // Each code is a four-bit field at bit 0, 8 or 16. A filter word of 0x00030201 gives codes 1,
    // 2 and 3, so states 5, 4 and 6 become 0, 1 and 4. An unmapped code leaves the first two
    // states alone, but the third falls back to 2.
    if (int32_t v = FilterValue(filter & 0xF); v >= 0) SetDeviceSamplerState(device, i, 5, uint32_t(v));
    if (int32_t v = FilterValue(filter >> 8 & 0xF); v >= 0) SetDeviceSamplerState(device, i, 4, uint32_t(v));
    const int32_t mip = FilterValue(filter >> 16 & 0xF);
    SetDeviceSamplerState(device, i, 6, mip >= 0 ? uint32_t(mip) : 2);
    if (int32_t v = AddressValue(address & 0xF); v >= 0) SetDeviceSamplerState(device, i, 0, uint32_t(v));
    if (int32_t v = AddressValue(address >> 8 & 0xF); v >= 0) SetDeviceSamplerState(device, i, 1, uint32_t(v));
    const uint32_t n = r->pairCount;
    for (uint32_t k = 0; k < n; ++k) {
      // Pairs start 16 bytes into the reference, id first and value 4 bytes later, so pair 1 is at
      // 24 and 28. Only id 0 is used, and its LOD bias is the one sampler state recorded for
      // restoring.
      if (Load<uint32_t>(ref + 16 + 8 * k) != 0) continue;
      SetDeviceSamplerState(device, i, kMipLodBiasId / 4, Load<uint32_t>(ref + 20 + 8 * k));
      RecordSamplerState(i, kMipLodBiasId);
    }
    // A key the texture table does not hold (entry 0) leaves the sampler
    // without a texture rather than with whatever the last draw bound there.
    if (const uint32_t entry = entries != 0 ? Load<uint32_t>(entries + 4 * i) : 0; entry != 0) {
      SetTextureForDraw(entry, i);
    } else {
      console::SetTexture(device, i, 0);
    }
  }
}

void RestoreMaterialStates() {
  auto lists = Lists();
  const uint32_t device = Device();
  for (uint32_t i = 0; i < lists->renderCount && i < kRenderStateRestoreRoom; ++i) {
    const uint32_t id = lists->renderIds[i];
    // Ids are checked again because AppendRenderStateRestore records them unchecked. The saved
    // value is read now, not when the id was recorded, so a state listed twice is simply set
    // twice.
    if (RenderStateId(id)) SetDeviceRenderState(device, id / 4, GetSavedRenderState(id));
  }
  lists->renderCount = 0;
  for (uint32_t j = 0; j < lists->samplerCount && j < kSamplerStateRestoreRoom; ++j) {
    const uint32_t id = lists->samplerIds[j], sampler = lists->samplers[j];
    if (id % 4 == 0 && id / 4 < console::kSamplerStateCount && sampler < console::kSamplerCount) {
      SetDeviceSamplerState(device, sampler, id / 4, GetSavedSamplerState(id));
    }
  }
  // The sampler list is emptied only here; binding without restoring keeps adding to it until it
  // is full.
  lists->samplerCount = 0;
}

}  // namespace game

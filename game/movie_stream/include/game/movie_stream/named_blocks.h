// The stream side of a movie handle: its decoder hook instance (built in
// the handle's 8,223-byte hook area) and its named-block ring (a ring over
// 131,072 bytes, for create kinds 0 and 0x101), bound as information entry
// 2 of the stream handle. After each new frame the ring is scanned for a
// named block (tagged entries: 8 name characters, 8 hexadecimal digits of
// size, the data); a found block is copied out or kept in place, and its
// header entry handed to the decoder hook instance.
#pragma once

#include <cstdint>

namespace game {

// The three tags (ours; compared in their first 7 characters).
inline constexpr char kNamedBlockTag[9] = "VKBLOCK ";   // the outer block
inline constexpr char kNamedEntryTag[9] = "VKHEADR ";   // the entry handed to the hook
inline constexpr char kNamedStopTag[9] = "VKBLEND ";    // ends a search
inline constexpr int32_t kDecoderHookAreaSize = 8223;
inline constexpr int32_t kNamedBlockRingSize = 0x20000;

uint32_t ForwardCreateDecoderHook(uint32_t area, int32_t size);
void ForwardDestroyDecoderHook(uint32_t instance);
uint32_t GetDecoderHook(uint32_t handle);
// 1 in create kind 2, which leaves the ring unbound.
int32_t IsCreateMode2(uint32_t handle);
// -1 when the information entry could not be cleared, else 0; nothing in
// create kind 2 or without a ring.
int32_t UnbindNamedBlockRing(uint32_t handle);
// The ring's slot 5 (before it is bound again).
void ResetNamedBlockRing(uint32_t handle);
void ReleaseNamedBlockRing(uint32_t handle);
void ScanNamedBlockRing(uint32_t handle);
void PassNamedBlockToDecoderHook(uint32_t handle);
// The per-frame step: with a ring, the scan and the hand-over.
void ExtraTrackStep(uint32_t handle);

}  // namespace game

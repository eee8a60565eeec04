// The packet writers of the game thread and the view forwarders beside them.
//
// Every writer takes the Renderer and writes one packet of a fixed type into
// a queue of its main view's game half: layer 0 (resources, replayed first
// in the render frame), layer 1 (drawing and state) or the queue set's
// queue. A writer opens the packet, stores the payload words big-endian and
// closes it; a writer whose queue has no room writes nothing (the queue
// logs it). Without a main view nothing is written. Game thread only.
//
// The 2D primitive writers are in primitive_writers.h.
#pragma once

#include <cstdint>


namespace game {

// --- State packets (layer 1) -------------------------------------------------

// Type 24: the game modes 0 to 5 as the render modes 4, 0, 1, 2, 3, 2.
// Out-of-range values (here and in 25 to 27) write no packet (logged).
void QueueSetQueueParam24(uint32_t renderer, uint32_t mode);
// Type 25: 0, 1 or 2.
void QueueSetQueueParam25(uint32_t renderer, uint32_t value);
// Type 26: a and b, each 0 or 1.
void QueueSetQueueParam26(uint32_t renderer, uint32_t a, uint32_t b);
// Type 27: 0 or 1.
void QueueSetQueueParam27(uint32_t renderer, uint32_t a);
// Types 28 to 31, no payload.
void QueueRenderState28(uint32_t renderer);
void QueueRenderState29(uint32_t renderer);
void QueueRenderState30(uint32_t renderer);
void QueueRenderState31(uint32_t renderer);
// Type 62: colour and depth (rounded to f32).
void QueueClearTargets(uint32_t renderer, uint32_t colour, double depth);
// The flows' name of type 62: a colour word and a float.
inline void QueueFloatStateCommand(uint32_t renderer, uint32_t colour, float value) {
  QueueClearTargets(renderer, colour, value);
}
// Types 61, 63 and 64, no payload; the resolve and the quad are also named
// QueueTypedCommandE and QueueTypedCommandA.
void QueueClearTarget(uint32_t renderer);
void QueueResolveFrameTarget(uint32_t renderer);
void QueueFullscreenQuad(uint32_t renderer);
// Type 60 (also named QueueTypedCommandD).
void QueueBindRenderTarget(uint32_t renderer, uint32_t word);
// Type 57: x, width, y, height.
void QueueSetViewport(uint32_t renderer, uint32_t x, uint32_t width, uint32_t y, uint32_t height);
// QueueSetViewport with 0, 1280, 0, 720.
void QueueViewportDefault(uint32_t renderer);

// --- Sprite-list and view packets --------------------------------------------

// Type 33 (layer 1).
void QueueSpriteListCommand(uint32_t renderer, uint32_t word);
// The view-node update and effect group A's preparation, then type 34 (layer 1).
void QueueDrawView(uint32_t renderer, uint32_t value);
// Type 38 into the set queue (layer code 0) or layer 1 (code 6): the first
// word of the holder, or 0 without one. Another code writes nothing (logged).
void QueueViewCommand38(uint32_t renderer, uint32_t holder, uint32_t spare, uint32_t layer_code);
// Type 40: the 12 words of the record (layer 1).
void QueueViewCommand40(uint32_t renderer, uint32_t record);
// Type 41: the 9 words of the record (layer 1).
void QueueLightingCommand(uint32_t renderer, uint32_t record);
// Type 52 (layer 0): the key, the game half's layer-1 slot and the 12 words
// of the record, or of the default record when it is 0.
void QueueViewCommand52(uint32_t renderer, uint32_t key, uint32_t record);
// Type 53 (layer 0): the game half's layer-1 slot; clears the view-nodes-
// active counter.
void QueueViewCommand53(uint32_t renderer);

// The front-end previews' names of the type 25, 41 and 33 writers.
inline void QueueTypedCommandB(uint32_t renderer, uint32_t mode) { QueueSetQueueParam25(renderer, mode); }
inline void QueueTypedCommandC(uint32_t renderer, uint32_t record) { QueueLightingCommand(renderer, record); }
inline void QueueDrawText(uint32_t renderer, uint32_t word) { QueueSpriteListCommand(renderer, word); }

// --- Resource packets (layer 0) ----------------------------------------------

// Type 42: entry, image-file copy (or 0) and key.
void QueueLoadTexture(uint32_t renderer, uint32_t entry, uint32_t file, uint32_t key);
// Type 43.
void QueueRegisterTexture(uint32_t renderer, uint32_t entry, uint32_t key);
// Type 44: an empty one-level texture of that size and format.
void QueueCreateTexture(uint32_t renderer, uint32_t entry, uint32_t key, uint32_t width, uint32_t height,
                        uint32_t format);
// Type 45: rows of row_bytes from source (read on replay) into level 0.
void QueueUpdateTexture(uint32_t renderer, uint32_t row_bytes, uint32_t rows, uint32_t entry, uint32_t source);
// Type 46.
void QueueRemoveTexture(uint32_t renderer, uint32_t key);
// Type 47, no payload.
void QueueUnbindTextures(uint32_t renderer);
// Type 49, then the index's KeyRefTable reference dropped.
void QueueCommand49(uint32_t renderer, uint32_t index);
// Takes the description's KeyRefTable entry: a new one writes type 50.
// Returns the entry's index (also of an entry the description already
// held), or -1 when the table is full.
uint32_t QueueCreateSceneNode(uint32_t renderer, uint32_t description);
// Type 51, then the index's KeyRefTable reference dropped (also named
// QueueAttachSceneResource).
void QueueReleaseSceneResource(uint32_t renderer, uint32_t index);
// Type 54: the first word of each holder, 0 for an absent one.
void QueueFontParams(uint32_t renderer, uint32_t holder_a, uint32_t holder_b, uint32_t holder_c);
// Type 54 with the scene movie's three frame textures: the word at each
// texture pointer, 0 for a null one. The render side keeps them as the
// current movie frame textures.
void QueueMovieTextures(uint32_t renderer, uint32_t texture0, uint32_t texture1, uint32_t texture2);
// Registers the key's texture (group 4), then type 58 with the sizes, the
// key and the registered entry (0 when the key was not registered now).
void QueueCreateRenderTarget(uint32_t renderer, uint32_t size_a, uint32_t size_b, uint32_t key);
// Type 59.
void QueueReleaseRenderTarget(uint32_t renderer, uint32_t word);
// Types 66 and 67, no payload.
void QueueEffect6Update(uint32_t renderer);
void QueueEffect6Release(uint32_t renderer);
// Type 68.
void QueueCreateEffectDrawObjects(uint32_t renderer, uint32_t a, uint32_t b);
// Type 69, no payload.
void QueueReleaseEffectDrawObjects(uint32_t renderer);

// --- View forwarders ---------------------------------------------------------

void ViewCallC(uint32_t renderer, uint32_t a, uint32_t configuration);  // UpdateViewFrame
uint32_t ViewCallD(uint32_t renderer);                                   // IsViewSceneMissing (GetViewField552)
// ViewVirtualA, then type 38 with no holder into layer 1.
void ViewCallE(uint32_t renderer, uint32_t a, uint32_t b);
// pendingKind := 0, then ReleaseViewPathFollowers.
void ViewCallF(uint32_t renderer);
void ViewCallG(uint32_t renderer, uint32_t a);                        // SubmitViewFrame (ViewVirtual56)
void ViewCallH(uint32_t renderer, uint32_t a, uint32_t b);            // UpdateViewFrameB
void ViewCallI(uint32_t renderer, uint32_t id, uint32_t record);      // PlaceViewNode (ViewVirtualB)
void ViewCallJ(uint32_t renderer, uint32_t configuration);            // SetViewScene
void ViewCallK(uint32_t renderer, uint32_t value);                    // SetViewSceneOption
void ViewCallSetState2(uint32_t renderer);                            // ClearViewScene
// When no scene is attached (IsViewSceneMissing): SetupViewPathFollowers, and
// word 1 of the configuration into the renderer's reserved word.
void ViewSetupPair(uint32_t renderer, uint32_t configuration);
void SetViewCameraA(uint32_t renderer, uint32_t layer, float field_of_view, float near, float far);
void SetViewCameraB(uint32_t renderer, uint32_t layer, uint32_t matrix);  // SetViewCameraState
void SetViewCameraC(uint32_t renderer, uint32_t layer, uint32_t matrix);  // SetViewCameraVirtual
// WriteVerticesCommand (view, layer code, source).
void QueueDrawVerticesRecord(uint32_t renderer, uint32_t source, uint32_t layer_code);
// 1 when the draw state's camera count is above 0, the low three bits of
// its flag word are set and bit 0 of the word after it is set; else 0.
uint32_t GetViewTypeWord(uint32_t renderer);

}  // namespace game

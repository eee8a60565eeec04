// The render-side state of the effect modules: each module's module-wide
// words (EffectModuleState), the double-buffer object of the double-buffered
// modules (EffectModuleBuffers) and their lifecycle: reset, create, release,
// destroy, swap, asset binding and asset clearing.
//
// A module's game side fills one buffer of its pair during a frame, the
// render side reads the other; the swap exchanges them under the module's
// lock. Three swap styles: reference (modules 1, 3, 4, 8, 12: the state
// keeps addresses of the game and render buffers and counts), copy (7, 10,
// 11: render buffer and a copy of its count) and exchange (module 2: staged
// and current render pairs).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The double-buffer object of modules 1, 3, 4, 7, 8, 10, 11 and 12.
struct EffectModuleBuffers {
  be<uint32_t> buffer[2];
  be<uint32_t> count[2];
  be<uint32_t> index;  // the buffer the game side fills this frame
};
static_assert(sizeof(EffectModuleBuffers) == 20);
using EffectDoubleBuffer = EffectModuleBuffers;

// Module 2's object: its game-side buffer and side block pairs.
struct Module2Buffers {
  be<uint32_t> buffer[2];     // buffers 0 and 1
  be<uint32_t> sideBlock[2];  // side blocks 0 and 1
  be<uint32_t> unused;
  be<uint32_t> gameBuffer;    // buffer 1
  be<uint32_t> gameSideBlock; // side block 1
};
static_assert(sizeof(Module2Buffers) == 28);

// --- Module-wide state, one record per module, fields in the module's order.
struct Module1State {
  be<uint32_t> renderBuffer, gameCountRef, gameBuffer, renderCountRef;
  be<uint32_t> textureEntry, textureData, vertexArray, vertexCount;
};
struct Module2State {
  be<uint32_t> currentRenderBuffer, gameBuffer;
  be<uint32_t> ownedSideBlock[2];
  be<uint32_t> currentRenderSideBlock;
  be<uint32_t> ownedBuffer[2];
  be<uint32_t> stagedRenderBuffer, stagedSideBlock, gameSideBlock;
  be<uint32_t> textureEntry, textureData;
};
struct Module3State {
  be<uint32_t> gameCountRef, renderBuffer, gameBuffer, renderCountRef;
  be<uint32_t> textureEntry, textureData, vertexArray, vertexCount;
};
struct Module4State {
  be<uint32_t> renderBuffer, gameBuffer, renderCountRef, gameCountRef;
  be<uint32_t> vertexArray, vertexCount, textureEntry, textureData;
};
struct Module5State {
  be<uint32_t> textureEntry, textureData;
};
// Module 7's vertex: position, 12 bytes cleared, texture s and t.
struct Module7Vertex {
  be<float> x, y, z;
  be<uint32_t> unused[3];
  be<float> s, t;
};
static_assert(sizeof(Module7Vertex) == 32);

struct Module7State {
  be<uint32_t> renderBuffer, renderCount, textureEntry, textureData;
};
using Module8State = Module3State;
struct Module9State {
  be<uint32_t> buffer;  // 25,600 trail vertices of 28 bytes
  be<uint32_t> block;   // 40 vertex counts
  uint8_t flag;         // set by the view code (atomic byte)
  uint8_t pad[3];
};
struct Module10State {
  be<uint32_t> renderBuffer, renderCount, textureEntry, textureData, vertexArray, vertexCount;
};
struct Module11State {
  be<uint32_t> renderCount;
  uint8_t flag;  // set by the view code (atomic byte)
  uint8_t pad[3];
  be<uint32_t> renderBuffer, wordA, wordB, textureEntry, textureData;
};
struct Module12State {
  be<uint32_t> gameCountRef, renderBuffer, renderCountRef, gameBuffer;
  be<uint32_t> textureEntry, textureData, vertexArray, vertexCount;
};

// Module 6's texture words (its glow state is not built yet).
struct Module6Texture {
  be<uint32_t> textureEntry, textureData;
};

// Every module's state, in our own guest data; zero at program start.
struct EffectModuleState {
  Module1State module1;
  Module2State module2;
  Module3State module3;
  Module4State module4;
  Module5State module5;
  Module7State module7;
  Module8State module8;
  Module9State module9;
  Module10State module10;
  Module11State module11;
  Module12State module12;
  Module6Texture module6;
};
uint32_t EffectModuleStateAddress();
inline rex::GuestRef<EffectModuleState> EffectModules() { return GuestRef<EffectModuleState>(EffectModuleStateAddress()); }

// --- Module locks: the static module locks (ModuleLockAt) at these
// initialiser positions. Module 2 has two, its exchange lock and its copy
// lock.
inline constexpr int kModule1LockPosition = 197;
inline constexpr int kModule2ExchangeLockPosition = 199;
inline constexpr int kModule2CopyLockPosition = 200;
inline constexpr int kModule3LockPosition = 202;
inline constexpr int kModule4LockPosition = 204;
inline constexpr int kModule7LockPosition = 208;
inline constexpr int kModule8LockPosition = 210;
inline constexpr int kModule10LockPosition = 213;
inline constexpr int kModule11LockPosition = 215;
inline constexpr int kModule12LockPosition = 217;

// --- Sizes (bytes, array allocations).
inline constexpr uint32_t kModule1BufferBytes = 20'480, kModule1VertexBytes = 9'216;
inline constexpr uint32_t kModule2BufferBytes = 589'824, kModule2SideBlockBytes = 256;
inline constexpr uint32_t kModule3BufferBytes = 262'144, kModule3VertexBytes = 147'456;
inline constexpr uint32_t kModule4BufferBytes = 65'536, kModule4VertexBytes = 36'864;
inline constexpr uint32_t kModule7BufferBytes = 65'536;  // 2,048 Module7Vertex
inline constexpr uint32_t kModule8BufferBytes = 327'680, kModule8VertexBytes = 147'456;
inline constexpr uint32_t kModule9VertexBytes = 716'800, kModule9CountBytes = 160;
inline constexpr uint32_t kModule10BufferBytes = 131'072, kModule10VertexBytes = 73'728;
inline constexpr uint32_t kModule11BufferBytes = 110'592;
inline constexpr uint32_t kModule12BufferBytes = 960'000, kModule12VertexBytes = 216'000;

// --- Texture keys and groups.
inline constexpr uint32_t kEffectModuleTextureGroup = 8;
inline constexpr uint32_t kEffectScreenTextureGroup = 9;  // module 5 (and module 6)
inline constexpr uint32_t kModule11TextureKey = 0x0A000000;
inline constexpr uint32_t kModule10TextureKey = 0x0A000001;
inline constexpr uint32_t kModule7TextureKey = 0x0A000002;
inline constexpr uint32_t kModule2TextureKey = 0x0A000003;
inline constexpr uint32_t kModule12TextureKey = 0x0A000004;
inline constexpr uint32_t kModule3TextureKey = 0x0A000005;
inline constexpr uint32_t kModule4TextureKey = 0x0A000006;
inline constexpr uint32_t kModule1TextureKey = 0x0A000007;
inline constexpr uint32_t kModule8TextureKey = 0x0A000008;
inline constexpr uint32_t kModule5TextureKey = 0x0A000200;
inline constexpr uint32_t kModule6TextureKey = 0x0A000201;

// --- Image data of the effects (no given address: the last KiB of the
// sound block of our image data area). The names from +0, the effect
// helpers' constants from +0x200, the request handlers from +0x300.
inline constexpr uint32_t kEffectImageData = kSoundImageData + 0xC00;
inline constexpr uint32_t kEffectImageDataEnd = kEffectImageData + 0x400;
static_assert(kEffectImageDataEnd <= kSoundImageData + kImageDataBlockSize);

// The effects' package name and each module's texture member
// name (zero-ended texts of 32 bytes each, in module order 1 to 12; module
// 9 has none).
inline constexpr const char* kEffectPackageNameText = "effect_resources";
inline constexpr const char* kEffectTextureMemberTexts[12] = {
    "fx_sprite", "fx_trail", "fx_spark", "fx_flip",  "fx_screen", "fx_glow",
    "fx_debris", "fx_smoke", "",         "fx_puff",  "fx_anchor", "fx_spin"};
uint32_t EffectPackageName();
uint32_t EffectTextureMemberName(int module);
void WriteEffectModuleImageData();

// One module's texture binding (modules 1 to 12 but 9): the module's member
// of the effects' package made a texture under the key in the group. Without
// the package or the member both texture words are 0 (logged once); a key
// still registered from an earlier binding keeps its entry.
void BindEffectModuleTexture(int module, uint32_t key, uint32_t group);

// The texture entry the draws bind (atomic word: bound on the game thread,
// read by the render thread), and the texture data word.
uint32_t EffectTextureEntryAddress(int module);
uint32_t EffectTextureDataAddress(int module);
uint32_t LoadEffectTextureEntry(int module);
// The texture record the draws bind (SetTextureForDraw takes it and binds
// its first word, the texture): the first word of the module's texture
// entry; 0 without an entry or a record.
uint32_t LoadEffectTextureRecord(int module);

// --- Lifecycle. `object` is the module's render module object; the
// game-side object that Create takes is not used.
void FxModule1Reset(uint32_t object);
void FxModule1Create(uint32_t object, uint32_t game_side);
void FxModule1Release(uint32_t object);
void FxModule1Destroy(uint32_t object);
void FxModule1SwapBuffers(uint32_t object);
void FxModule1BindAssets(uint32_t key);
void FxModule1ClearAsset();

void FxModule2Reset(uint32_t object);
void FxModule2Create(uint32_t object, uint32_t game_side);
void FxModule2Release(uint32_t object);
void FxModule2Destroy(uint32_t object);
void FxModule2SwapBuffers(uint32_t object);
void FxModule2BindAssets(uint32_t key);
void FxModule2ClearAsset();

void FxModule3Reset(uint32_t object);
void FxModule3Create(uint32_t object, uint32_t game_side);
void FxModule3Release(uint32_t object);
void FxModule3Destroy(uint32_t object);
void FxModule3SwapBuffers(uint32_t object);
void FxModule3BindAssets(uint32_t key);
void FxModule3ClearAsset();

void FxModule4Reset(uint32_t object);
void FxModule4Create(uint32_t object, uint32_t game_side);
void FxModule4Release(uint32_t object);
void FxModule4Destroy(uint32_t object);
void FxModule4SwapBuffers(uint32_t object);
void FxModule4BindAssets(uint32_t key);
void FxModule4ClearAsset();

void FxModule5BindAssets(uint32_t key);
void FxModule5ClearAsset();

void FxModule7Reset(uint32_t object);
void FxModule7Create(uint32_t object, uint32_t game_side);
void FxModule7Release(uint32_t object);
void FxModule7Destroy(uint32_t object);
void FxModule7SwapBuffers(uint32_t object);
void FxModule7BindAssets(uint32_t key);
void FxModule7ClearAsset();

void FxModule8Reset(uint32_t object);
void FxModule8Create(uint32_t object, uint32_t game_side);
void FxModule8Release(uint32_t object);
void FxModule8Destroy(uint32_t object);
void FxModule8SwapBuffers(uint32_t object);
void FxModule8BindAssets(uint32_t key);
void FxModule8ClearAsset();

// Module 9: the object is ignored; its state holds the trail vertex array
// and the 40 vertex counts.
uint32_t FxModule9Reset(uint32_t object);
void FxModule9Create(uint32_t object, uint32_t holder);
void FxModule9Release(uint32_t object);
void FxModule9Destroy(uint32_t object);

void FxModule10Reset(uint32_t object);
void FxModule10Create(uint32_t object, uint32_t game_side);
void FxModule10Release(uint32_t object);
void FxModule10Destroy(uint32_t object);
void FxModule10SwapBuffers(uint32_t object);
void FxModule10BindAssets(uint32_t key);
void FxModule10ClearAsset();

void FxModule11Reset(uint32_t object);
void FxModule11Create(uint32_t object, uint32_t game_side);
void FxModule11Release(uint32_t object);
void FxModule11Destroy(uint32_t object);
void FxModule11SwapBuffers(uint32_t object);
void FxModule11BindAssets(uint32_t key);
void FxModule11ClearAsset();

void FxModule12Reset(uint32_t object);
void FxModule12Create(uint32_t object, uint32_t game_side);
void FxModule12Release(uint32_t object);
void FxModule12Destroy(uint32_t object);
void FxModule12SwapBuffers(uint32_t object);
void FxModule12BindAssets(uint32_t key);
void FxModule12ClearAsset();

// Stores 0 into every module's texture entry (the registry has forgotten
// the keys once their groups are unloaded).
void ClearEffectTextureEntries();

// Module 9's and module 11's flag bytes (atomic: the view code sets them on
// the render thread).
void SetEffectModuleFlag(int module, uint8_t value);
uint8_t EffectModuleFlag(int module);

// --- Render-side prepares: the game side's records into the module's game
// buffer.
// Modules 1, 3 and 8 (built): each live particle of the game side becomes
// one render record of the game half, in pool order, with its cell's table
// entry; module 2's are in module2_render.h.
void FxModule1Prepare(uint32_t object, uint32_t game_side);
void FxModule3Prepare(uint32_t object, uint32_t game_side);
// Module 4's (built): each live particle of the set becomes one
// Module4RenderRecord in the game half, in pool order.
void FxModule4Prepare(uint32_t object, uint32_t game_side);
// Module 7's (built): each live debris piece of the set becomes one quad of
// four 32-bit vertices (Module7Vertex) in the game half, turned by its two
// angles, at its position, with the texture cell of its frame number.
void FxModule7Prepare(uint32_t object, uint32_t game_side);
void FxModule8Prepare(uint32_t object, uint32_t game_side);
void FxModule10Prepare(uint32_t object, uint32_t game_side);
void FxModule11Prepare(uint32_t object, uint32_t game_side);  // module11_prisms.h
void FxModule12Prepare(uint32_t object, uint32_t game_side);

}  // namespace game

/*
 * Owns the memory and texture bindings of the effect modules: it allocates, clears, swaps and
 * frees their buffers and finds their textures in a loaded package. Most modules pair an object,
 * holding two buffers, two counts and an index, with a part of one shared state block through
 * which the render side finds its data. A Reset forgets addresses without freeing them, a Create
 * frees what is still recorded before it allocates, and a swap exchanges the two sides under the
 * module's lock. Reset therefore has to come before the first Create, and the name strings have to
 * be written before a texture is bound.
 */
#include "game/effect_modules/effect_module_state.h"

#include <spdlog/spdlog.h>

#include <cstring>

#include "console/heap.h"
#include "game/effect_modules/module_lock.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/static_initialisers.h"
#include "game/packages/package_objects.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/shared_words.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Image data: the package name, then one member name per module (1 to 12).
constexpr uint32_t kNameBytes = 32;
// Thirteen slots of kNameBytes: the package name at +0 and module n's member name at +32n, so
// module 12's slot runs from 384 to 416.
constexpr uint32_t kEffectModuleImageData = kEffectImageData;

// Holds a module's lock until the end of the enclosing scope. Copying is deleted because a second
// holder would leave the lock twice for one entry.
class ScopedModuleLock {
 public:
  explicit ScopedModuleLock(int position) : lock_(ModuleLockAt(position)) { EnterLock(lock_); }
  ~ScopedModuleLock() { LeaveLock(lock_); }
  ScopedModuleLock(const ScopedModuleLock&) = delete;
  ScopedModuleLock& operator=(const ScopedModuleLock&) = delete;

 private:
  uint32_t lock_;
};

rex::GuestRef<EffectModuleBuffers> Buffers(uint32_t object) { return GuestRef<EffectModuleBuffers>(object); }
// The guest address of count[n] inside the object, 4 bytes a count. The reference-style modules
// publish this address rather than the count, so the object has to stay in place while they run.
uint32_t CountAddress(uint32_t object, uint32_t n) { return object + uint32_t(offsetof(EffectModuleBuffers, count)) + 4 * n; }

// Frees the block, if there is one, and zeroes the word, so a second release of the same word does
// nothing.
void FreeArray(be<uint32_t>& word) {
  if (const uint32_t block = word; block != 0) console::OperatorDeleteArray(block);
  word = 0;
}

// The object's five words cleared.
void ClearObject(uint32_t object) { std::memset(GuestToHost(object), 0, sizeof(EffectModuleBuffers)); }

// 0 or 1: the swap reads any non-zero index as 1.
uint32_t OldIndex(uint32_t object) { return Buffers(object)->index != 0 ? 1 : 0; }

// --- Reference style (modules 1, 3, 4, 8, 12) -------------------------------
template <typename State> void ResetReferences(State& s, uint32_t object) {
  // The addresses are dropped, not freed, so this is for an object that owns nothing yet.
  // vertexArray is not touched: the next CreateReferences frees a former one.
  ClearObject(object);
  s.gameBuffer = 0;
  s.gameCountRef = 0;
  s.renderBuffer = 0;
  s.renderCountRef = 0;
}

// Frees both buffers and the vertex array. The zeroed vertexArray makes the quad draw return
// early. The published game and render words keep their values until a Create or Reset rewrites
// them, so nothing may read through them in between.
template <typename State> void ReleaseWithVertices(State& s, uint32_t object) {
  auto b = Buffers(object);
  FreeArray(b->buffer[0]);
  FreeArray(b->buffer[1]);
  FreeArray(s.vertexArray);
}

// Allocates both buffers and the vertex array, then publishes the starting roles: the game side
// fills buffer 0 and the render side reads buffer 1. The index names the game's buffer.
template <typename State>
void CreateReferences(State& s, uint32_t object, uint32_t buffer_bytes, uint32_t vertex_bytes) {
  // Without this a repeated Create would lose the earlier blocks. It needs each word to be 0 or a
  // live block, which Reset provides.
  ReleaseWithVertices(s, object);
  auto b = Buffers(object);
  b->buffer[0] = console::OperatorNewArray(buffer_bytes);
  b->buffer[1] = console::OperatorNewArray(buffer_bytes);
  s.vertexArray = console::OperatorNewArray(vertex_bytes);
  b->index = 0;
  s.gameBuffer = b->buffer[0];
  s.gameCountRef = CountAddress(object, 0);
  s.renderBuffer = b->buffer[1];
  s.renderCountRef = CountAddress(object, 1);
}

// Exchanges the roles without moving any records. With index 0, the game goes on to buffer 1 and
// count 1 while the render side gets buffer 0 and count 0, just filled; the next swap turns this
// round.
template <typename State> void SwapReferences(State& s, uint32_t object, int lock) {
  // Modules 4 and 12 hold this same lock for their whole sorted build, so the records cannot
  // change sides while quads are written from them.
  ScopedModuleLock held(lock);
  auto b = Buffers(object);
  const uint32_t old_index = OldIndex(object);
  const uint32_t new_index = 1 - old_index;
  b->index = new_index;
  s.gameBuffer = b->buffer[new_index];
  s.gameCountRef = CountAddress(object, new_index);
  s.renderBuffer = b->buffer[old_index];
  s.renderCountRef = CountAddress(object, old_index);
}

// --- Copy style (modules 7, 10, 11) -----------------------------------------
template <typename State> void ReleaseBuffers(State&, uint32_t object) {
  // The state argument only keeps the call shape; its renderBuffer still holds the old address
  // afterwards.
  auto b = Buffers(object);
  FreeArray(b->buffer[0]);
  FreeArray(b->buffer[1]);
}

// Frees nothing itself, so callers release first. renderCount is left at what Reset or the last
// swap gave it.
template <typename State> void CreateCopies(State& s, uint32_t object, uint32_t buffer_bytes) {
  auto b = Buffers(object);
  b->buffer[0] = console::OperatorNewArray(buffer_bytes);
  b->buffer[1] = console::OperatorNewArray(buffer_bytes);
  b->index = 0;
  s.renderBuffer = b->buffer[1];
}

// Only the render side is published here; the game side finds its buffer through the index, as
// FxModule10Prepare does. With index 0 and count[0] at 12, the index becomes 1 and the render side
// gets buffer 0 with a count of 12.
template <typename State> void SwapCopies(State& s, uint32_t object, int lock) {
  ScopedModuleLock held(lock);
  auto b = Buffers(object);
  const uint32_t old_index = OldIndex(object);
  b->index = 1 - old_index;
  s.renderBuffer = b->buffer[old_index];
  // A copy of the value, so later changes to the object's count do not reach the render side
  // before the next swap.
  s.renderCount = b->count[old_index];
}

rex::GuestRef<EffectModuleState> M() { return EffectModules(); }

// One flag for all modules: only the first missing texture is logged.
OnceFlag g_unbound_logged;

}  // namespace

// Looks up the module's member in the loaded package, records its data address, then acquires a
// texture entry for it and publishes that. The module has to be one with an entry word, which 9 is
// not.
void BindEffectModuleTexture(int module, uint32_t key, uint32_t group) {
  const uint32_t package = FindLoadedPackage(kGameStateObjectAddress, EffectPackageName());
  const uint32_t data = package != 0 ? GetPackageMember(package, EffectTextureMemberName(module)) : 0;
  // Stored even when 0, so a failed lookup does not leave an earlier binding's data address
  // behind.
  Store<uint32_t>(EffectTextureDataAddress(module), data);
  uint32_t entry = 0;
  if (data == 0) {
    if (g_unbound_logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[effects] module {}: no texture member \"{}\" in a loaded package \"{}\"; drawn untextured",
                  module, kEffectTextureMemberTexts[module - 1], kEffectPackageNameText);
      }
    }
  } else {
    entry = AcquireNamedTexture(data, group, key);
    // When nothing is acquired, an entry already in the map under the same key is used.
    if (entry == 0) entry = FindTextureInMap(key);
  }
  // Written last and as a shared word, since the draws load it the same way. With 0 stored,
  // LoadEffectTextureRecord returns 0 and the quad draws skip the module.
  StoreSharedWord(EffectTextureEntryAddress(module), entry);
}

namespace {

// Clears the data address only; the entry stays until ClearEffectTextureEntries.
void ClearTextureData(int module) { Store<uint32_t>(EffectTextureDataAddress(module), 0); }
void BindModuleTexture(int module, uint32_t key, uint32_t group) { BindEffectModuleTexture(module, key, group); }

}  // namespace

// The block is allocated at the first call and its address stays the same from then on.
uint32_t EffectModuleStateAddress() {
  static const uint32_t state = rex::memory::AllocateGuestData(sizeof(EffectModuleState));
  return state;
}

uint32_t EffectPackageName() { return kEffectModuleImageData; }
uint32_t EffectTextureMemberName(int module) { return kEffectModuleImageData + kNameBytes * uint32_t(module); }

// Fills the name slots that BindEffectModuleTexture searches by, so it has to run before any
// binding.
void WriteEffectModuleImageData() {
  auto put = [](uint32_t address, const char* text) {
    // The slot is cleared first because the copy leaves out the terminator; a name may have at
    // most 31 characters to keep a zero after it.
    std::memset(GuestToHost(address), 0, kNameBytes);
    std::memcpy(GuestToHost(address), text, std::strlen(text));
  };
  put(EffectPackageName(), kEffectPackageNameText);
  for (int module = 1; module <= 12; ++module) put(EffectTextureMemberName(module), kEffectTextureMemberTexts[module - 1]);
}

// Module 9 has no case, as its trails are drawn without a texture; it and any unknown number give
// 0.
uint32_t EffectTextureEntryAddress(int module) {
  auto m = M();
  switch (module) {
    case 1: return rex::HostToGuest(&m->module1.textureEntry);
    case 2: return rex::HostToGuest(&m->module2.textureEntry);
    case 3: return rex::HostToGuest(&m->module3.textureEntry);
    case 4: return rex::HostToGuest(&m->module4.textureEntry);
    case 5: return rex::HostToGuest(&m->module5.textureEntry);
    case 6: return rex::HostToGuest(&m->module6.textureEntry);
    case 7: return rex::HostToGuest(&m->module7.textureEntry);
    case 8: return rex::HostToGuest(&m->module8.textureEntry);
    case 10: return rex::HostToGuest(&m->module10.textureEntry);
    case 11: return rex::HostToGuest(&m->module11.textureEntry);
    case 12: return rex::HostToGuest(&m->module12.textureEntry);
    default: return 0;
  }
}
// The data word sits 4 bytes after the entry word. The test keeps a module without an entry from
// yielding address 4.
uint32_t EffectTextureDataAddress(int module) {
  const uint32_t entry = EffectTextureEntryAddress(module);
  return entry != 0 ? entry + 4 : 0;
}
uint32_t LoadEffectTextureEntry(int module) { return LoadSharedWord(EffectTextureEntryAddress(module)); }
// Two steps: the shared word gives the entry, and the entry's first word gives the record. Reading
// it at each call picks up a changed record without a new binding.
uint32_t LoadEffectTextureRecord(int module) {
  const uint32_t entry = LoadEffectTextureEntry(module);
  return entry != 0 ? Load<uint32_t>(entry) : 0;
}

void ClearEffectTextureEntries() {
  // Module 9 is left out because its entry address would be 0. Module 6's entry is not cleared
  // here.
  for (int module : {11, 10, 7, 2, 12, 3, 4, 1, 8, 5}) StoreSharedWord(EffectTextureEntryAddress(module), 0);
}

// Only modules 9 and 11 have a flag; any number other than 9 selects module 11's.
void SetEffectModuleFlag(int module, uint8_t value) {
  StoreSharedByte(rex::HostToGuest(module == 9 ? &M()->module9.flag : &M()->module11.flag), value);
}
uint8_t EffectModuleFlag(int module) {
  return LoadSharedByte(rex::HostToGuest(module == 9 ? &M()->module9.flag : &M()->module11.flag));
}

// --- Module 1 -------------------------------------------------------------
void FxModule1Reset(uint32_t object) { ResetReferences(M()->module1, object); }
void FxModule1Create(uint32_t object, uint32_t) {
  CreateReferences(M()->module1, object, kModule1BufferBytes, kModule1VertexBytes);
}
void FxModule1Release(uint32_t object) { ReleaseWithVertices(M()->module1, object); }
// After a Release this finds only zeroed words and frees nothing.
void FxModule1Destroy(uint32_t object) { FxModule1Release(object); }
void FxModule1SwapBuffers(uint32_t object) { SwapReferences(M()->module1, object, kModule1LockPosition); }
void FxModule1BindAssets(uint32_t key) { BindModuleTexture(1, key, kEffectModuleTextureGroup); }
void FxModule1ClearAsset() { ClearTextureData(1); }

// --- Module 2 -------------------------------------------------------------
void FxModule2Reset(uint32_t object) {
  // The object is a Module2Buffers, so the common ClearObject does not fit it. The current and
  // staged render words are not reset; Create assigns them.
  std::memset(GuestToHost(object), 0, sizeof(Module2Buffers));
  auto& s = M()->module2;
  s.gameBuffer = 0;
  s.ownedSideBlock[0] = 0;
  s.ownedSideBlock[1] = 0;
  s.ownedBuffer[0] = 0;
  s.ownedBuffer[1] = 0;
  s.gameSideBlock = 0;
}

// Allocates four buffers, each with a side block. Pairs 0 and 1 belong to the object, with the
// game starting on pair 1; pairs 2 and 3 belong to the shared state as the current and the staged
// render pair.
void FxModule2Create(uint32_t object, uint32_t) {
  FxModule2Release(object);
  uint32_t buffer[4], side[4];
  for (int i = 0; i < 4; ++i) {
    buffer[i] = console::OperatorNewArray(kModule2BufferBytes);
    side[i] = console::OperatorNewArray(kModule2SideBlockBytes);
  }
  auto o = GuestRef<Module2Buffers>(object);
  o->buffer[0] = buffer[0];
  o->buffer[1] = buffer[1];
  o->sideBlock[0] = side[0];
  o->sideBlock[1] = side[1];
  o->gameBuffer = buffer[1];
  o->gameSideBlock = side[1];
  auto& s = M()->module2;
  // The owned words keep the addresses for freeing, while the current and staged words change
  // places at every swap.
  s.currentRenderBuffer = s.ownedBuffer[0] = buffer[2];
  s.ownedBuffer[1] = s.stagedRenderBuffer = buffer[3];
  s.currentRenderSideBlock = s.ownedSideBlock[0] = side[2];
  s.ownedSideBlock[1] = s.stagedSideBlock = side[3];
  s.gameBuffer = buffer[1];
  s.gameSideBlock = side[1];
}

// Frees through the owned words, so each block is freed once whichever role it has at the time.
void FxModule2Release(uint32_t object) {
  auto o = GuestRef<Module2Buffers>(object);
  FreeArray(o->buffer[0]);
  FreeArray(o->sideBlock[0]);
  FreeArray(o->buffer[1]);
  FreeArray(o->sideBlock[1]);
  auto& s = M()->module2;
  FreeArray(s.ownedBuffer[0]);
  FreeArray(s.ownedBuffer[1]);
  FreeArray(s.ownedSideBlock[0]);
  FreeArray(s.ownedSideBlock[1]);
}
void FxModule2Destroy(uint32_t object) { FxModule2Release(object); }

// Exchanges the current and staged render pairs. After Create the first swap makes pair 3 current
// and pair 2 staged, and a second restores them. Buffer and side block move under one lock, so
// that a reader holding it never sees a buffer with the other pair's side block.
void FxModule2SwapBuffers(uint32_t) {
  ScopedModuleLock held(kModule2ExchangeLockPosition);
  auto& s = M()->module2;
  const uint32_t buffer = s.currentRenderBuffer, side = s.currentRenderSideBlock;
  s.currentRenderBuffer = uint32_t(s.stagedRenderBuffer);
  s.currentRenderSideBlock = uint32_t(s.stagedSideBlock);
  s.stagedRenderBuffer = buffer;
  s.stagedSideBlock = side;
}
void FxModule2BindAssets(uint32_t key) { BindModuleTexture(2, key, kEffectModuleTextureGroup); }
void FxModule2ClearAsset() { ClearTextureData(2); }

// --- Module 3 -------------------------------------------------------------
void FxModule3Reset(uint32_t object) { ResetReferences(M()->module3, object); }
void FxModule3Create(uint32_t object, uint32_t) {
  CreateReferences(M()->module3, object, kModule3BufferBytes, kModule3VertexBytes);
}
void FxModule3Release(uint32_t object) { ReleaseWithVertices(M()->module3, object); }
void FxModule3Destroy(uint32_t object) { FxModule3Release(object); }
void FxModule3SwapBuffers(uint32_t object) { SwapReferences(M()->module3, object, kModule3LockPosition); }
void FxModule3BindAssets(uint32_t key) { BindModuleTexture(3, key, kEffectModuleTextureGroup); }
void FxModule3ClearAsset() { ClearTextureData(3); }

// --- Module 4 -------------------------------------------------------------
void FxModule4Reset(uint32_t object) { ResetReferences(M()->module4, object); }
void FxModule4Create(uint32_t object, uint32_t) {
  CreateReferences(M()->module4, object, kModule4BufferBytes, kModule4VertexBytes);
}
void FxModule4Release(uint32_t object) { ReleaseWithVertices(M()->module4, object); }
void FxModule4Destroy(uint32_t object) { FxModule4Release(object); }
void FxModule4SwapBuffers(uint32_t object) { SwapReferences(M()->module4, object, kModule4LockPosition); }
void FxModule4BindAssets(uint32_t key) { BindModuleTexture(4, key, kEffectModuleTextureGroup); }
void FxModule4ClearAsset() { ClearTextureData(4); }

// --- Module 5 -------------------------------------------------------------
void FxModule5BindAssets(uint32_t key) { BindModuleTexture(5, key, kEffectScreenTextureGroup); }
void FxModule5ClearAsset() { ClearTextureData(5); }

// --- Module 7 -------------------------------------------------------------
void FxModule7Reset(uint32_t object) {
  ClearObject(object);
  M()->module7.renderBuffer = 0;
  M()->module7.renderCount = 0;
}
// There is no vertex array: the render buffer already holds finished vertices, which FxModule7Draw
// copies straight out.
void FxModule7Create(uint32_t object, uint32_t) {
  FxModule7Release(object);
  CreateCopies(M()->module7, object, kModule7BufferBytes);
}
void FxModule7Release(uint32_t object) { ReleaseBuffers(M()->module7, object); }
void FxModule7Destroy(uint32_t object) { FxModule7Release(object); }
// FxModule7Draw holds this lock throughout, so a swap waits until the draw has finished with the
// buffer.
void FxModule7SwapBuffers(uint32_t object) { SwapCopies(M()->module7, object, kModule7LockPosition); }
void FxModule7BindAssets(uint32_t key) { BindModuleTexture(7, key, kEffectModuleTextureGroup); }
void FxModule7ClearAsset() { ClearTextureData(7); }

// --- Module 8 -------------------------------------------------------------
void FxModule8Reset(uint32_t object) { ResetReferences(M()->module8, object); }
void FxModule8Create(uint32_t object, uint32_t) {
  CreateReferences(M()->module8, object, kModule8BufferBytes, kModule8VertexBytes);
}
void FxModule8Release(uint32_t object) { ReleaseWithVertices(M()->module8, object); }
void FxModule8Destroy(uint32_t object) { FxModule8Release(object); }
void FxModule8SwapBuffers(uint32_t object) { SwapReferences(M()->module8, object, kModule8LockPosition); }
void FxModule8BindAssets(uint32_t key) { BindModuleTexture(8, key, kEffectModuleTextureGroup); }
void FxModule8ClearAsset() { ClearTextureData(8); }

// --- Module 9 -------------------------------------------------------------
uint32_t FxModule9Reset(uint32_t object) {
  // Module 9 keeps its two blocks in the shared state, so the object is handed back untouched.
  M()->module9.buffer = 0;
  M()->module9.block = 0;
  return object;
}
// One vertex array and one array of group counts, with no second copy and no swap.
void FxModule9Create(uint32_t object, uint32_t) {
  FxModule9Release(object);
  auto& s = M()->module9;
  s.buffer = console::OperatorNewArray(kModule9VertexBytes);
  s.block = console::OperatorNewArray(kModule9CountBytes);
  // Cleared: the update writes only some of a vertex's bytes.
  if (const uint32_t buffer = s.buffer; buffer != 0) std::memset(GuestToHost(buffer), 0, kModule9VertexBytes);
  // With every count 0, FxModule9Draw returns before it changes any device state.
  if (const uint32_t counts = s.block; counts != 0) std::memset(GuestToHost(counts), 0, kModule9CountBytes);
}
void FxModule9Release(uint32_t) {
  FreeArray(M()->module9.buffer);
  FreeArray(M()->module9.block);
}
void FxModule9Destroy(uint32_t object) { FxModule9Release(object); }

// --- Module 10 ------------------------------------------------------------
void FxModule10Reset(uint32_t object) {
  ClearObject(object);
  M()->module10.renderBuffer = 0;
  M()->module10.renderCount = 0;
}
void FxModule10Create(uint32_t object, uint32_t) {
  FxModule10Release(object);
  CreateCopies(M()->module10, object, kModule10BufferBytes);
  // Allocated separately, since CreateCopies makes only the two record buffers.
  M()->module10.vertexArray = console::OperatorNewArray(kModule10VertexBytes);
}
// Module 10 swaps like 7 and 11 but also builds quads, so its vertex array has to be freed with
// the buffers.
void FxModule10Release(uint32_t object) { ReleaseWithVertices(M()->module10, object); }
void FxModule10Destroy(uint32_t object) { FxModule10Release(object); }
void FxModule10SwapBuffers(uint32_t object) { SwapCopies(M()->module10, object, kModule10LockPosition); }
void FxModule10BindAssets(uint32_t key) { BindModuleTexture(10, key, kEffectModuleTextureGroup); }
void FxModule10ClearAsset() { ClearTextureData(10); }

// --- Module 11 ------------------------------------------------------------
void FxModule11Reset(uint32_t object) {
  ClearObject(object);
  auto& s = M()->module11;
  s.renderCount = 0;
  s.renderBuffer = 0;
  s.wordA = 0;
  s.wordB = 0;
}
void FxModule11Create(uint32_t object, uint32_t) {
  FxModule11Release(object);
  CreateCopies(M()->module11, object, kModule11BufferBytes);
}
void FxModule11Release(uint32_t object) { ReleaseBuffers(M()->module11, object); }
void FxModule11Destroy(uint32_t object) { FxModule11Release(object); }
void FxModule11SwapBuffers(uint32_t object) { SwapCopies(M()->module11, object, kModule11LockPosition); }
void FxModule11BindAssets(uint32_t key) { BindModuleTexture(11, key, kEffectModuleTextureGroup); }
void FxModule11ClearAsset() { ClearTextureData(11); }

// --- Module 12 ------------------------------------------------------------
void FxModule12Reset(uint32_t object) { ResetReferences(M()->module12, object); }
// FxModule12Prepare counts its records through gameCountRef, so it returns at once between a Reset
// and this call.
void FxModule12Create(uint32_t object, uint32_t) {
  CreateReferences(M()->module12, object, kModule12BufferBytes, kModule12VertexBytes);
}
void FxModule12Release(uint32_t object) { ReleaseWithVertices(M()->module12, object); }
void FxModule12Destroy(uint32_t object) { FxModule12Release(object); }
void FxModule12SwapBuffers(uint32_t object) { SwapReferences(M()->module12, object, kModule12LockPosition); }
void FxModule12BindAssets(uint32_t key) { BindModuleTexture(12, key, kEffectModuleTextureGroup); }
void FxModule12ClearAsset() { ClearTextureData(12); }

}  // namespace game

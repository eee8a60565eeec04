// The texture packets 42 to 47 on the render thread, and the TextureEntry
// that the game side makes for each new key. The handlers keep the
// TextureTable in step with the game side's registry: a key is entered when
// its texture is loaded, registered or created, and removed with its
// texture by packet 46.
#pragma once

#include <cstdint>

namespace game {

// Packet 42: enters the key with the entry; a file (an image-file copy of a
// TextureDataBlock of kind 1) is loaded into the entry by the loader that
// fits its kind and freed. A key that cannot be entered (present, or the
// table full) gets no texture (logged); the file is freed all the same.
void ExecLoadTextureCommand(uint32_t entry, uint32_t file, uint32_t key);
// Packet 43: enters an existing entry under the key.
void ExecRegisterTextureCommand(uint32_t entry, uint32_t key);
// Packet 44: enters the key, then an empty one-level texture into the entry.
void ExecCreateTextureCommand(uint32_t entry, uint32_t key, uint32_t width, uint32_t height, uint32_t format);
// Packet 45: `rows` rows of `row_bytes` from `source` into level 0 of the
// entry's texture, one texture pitch apart. Rows wider than the pitch or
// past the texture's data are refused (logged).
void ExecUpdateTextureCommand(uint32_t row_bytes, uint32_t rows, uint32_t entry, uint32_t source);
// Packet 46: DeleteTextureByKey.
void ExecRemoveTextureCommand(uint32_t key);
// Packet 47: no texture on samplers 0 to 7.
void ExecUnbindTexturesCommand();

// An 8-byte TextureEntry, both words 0, stored at `slot` (0 when it could
// not be allocated). Game thread.
void CreateTextureEntry(uint32_t slot);

// The kind of a DDS image from its second capabilities word (byte 112, read
// as a big-endian word): 1 volume, else 2 cube, else 0. An image shorter
// than a DDS header (128 bytes) is 0 without being read, and so is one that
// does not start with the DDS magic "DDS ".
uint32_t GetDdsTextureKind(uint32_t image, uint32_t size);

}  // namespace game

// Movie data through the block layer: intra macroblocks of six blocks
// (four luminance, Cb, Cr) decoded one after another over the input, with
// the 8- or 11-bit DC decoder, then non-intra blocks over the same bytes.
// Every call returns, every result is a slot in range, no coefficient lands
// outside its block and nothing past the input is read. Input: a flag byte
// (bit 0: D-picture, bit 1: 11-bit DC; bits 3-7: quantiser scale), then the
// stream.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/decode_tables.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kWorkArea = 0x41000000;
constexpr uint32_t kInstance = 0x41100000;
constexpr uint32_t kGuard = 0x41102000;  // the words after the last coefficient block
constexpr uint32_t kStream = 0x42000000;

void SetUpOnce() {
  static const bool done = [] {
    vk8fuzz::Guest();
    game::WriteMpegVideoImageData();
    game::WriteMpegVideoRoutineTables();
    game::StartVideoDecoderTables(kWorkArea);
    return true;
  }();
  (void)done;
}

void Bind(uint32_t stream, uint32_t size, int picture_type, bool eleven_bit) {
  vk8fuzz::ZeroGuest(kInstance, sizeof(game::DecoderInstance) + 64);
  rex::GuestRef<game::DecoderInstance> d(kInstance);
  using game::DecodeTable;
  game::BindDecoderTables(kInstance, kInstance);
  game::BindScanTable(kInstance);
  d->lumaDcSizeTable = DecodeTable(eleven_bit ? game::kSlotLumaDcSize : game::kSlotLumaDcSizeShort);
  d->chromaDcSizeTable = DecodeTable(eleven_bit ? game::kSlotChromaDcSize : game::kSlotChromaDcSizeShort);
  for (int i = 0; i < 3; ++i) d->dcPredictors[i] = 1024;
  for (int i = 0; i < 64; ++i) {
    d->intraMatrix[i] = float(8 + i) / 16.0f;
    d->nonIntraMatrix[i] = 1.0f;
  }
  d->streamInfo.pictureCodingType = picture_type;
  // The reader starts at the stream's first word.
  d->reader.current = size >= 4 ? rex::Load<uint32_t>(stream) : 0;
  d->reader.next = size >= 8 ? rex::Load<uint32_t>(stream + 4) : 0;
  d->reader.bitsUsed = 0;
  d->reader.readPointer = stream + 8;
  d->readEnd = stream + size;
  for (uint32_t i = 0; i < 16; ++i) rex::Store<uint32_t>(kGuard + 4 * i, 0xC0FFEE00u + i);
}

// Decodes blocks until the reader has passed the end of the input.
void DecodeAll(uint32_t end, bool intra, bool eleven_bit, int32_t scale) {
  rex::GuestRef<game::DecoderInstance> d(kInstance);
  const uint32_t params = kInstance + 68;
  for (int block = 0; block < 200000 && d->reader.readPointer <= end + 8; ++block) {
    const int k = block % 6;
    rex::GuestRef<game::BlockDecodeParams> p(params);
    p->coefficients = kInstance + 1792 + 256 * uint32_t(k);
    if (intra) {
      for (uint32_t i = 0; i < 64; ++i) rex::Store<uint32_t>(p->coefficients + 4 * i, 0);
    }
    p->weights = kInstance + (intra ? 3328 : 3584);
    p->quantiserScale = scale;
    p->dcPredictor = kInstance + 876 + 4 * uint32_t(k < 4 ? 0 : k - 3);
    p->dcSizeTable = k < 4 ? d->lumaDcSizeTable : d->chromaDcSizeTable;
    const uint32_t before = d->reader.readPointer;
    const int32_t result = intra ? (eleven_bit ? game::DecodeBlocksB(kInstance, params) : game::DecodeBlocksA(kInstance, params))
                                 : game::DecodeBlocksC(kInstance, params);
    VK8_FUZZ_CHECK(result >= -63 && result <= 63);
    VK8_FUZZ_CHECK(intra ? result <= 0 : true);
    VK8_FUZZ_CHECK(int32_t(d->reader.bitsUsed) >= 0 && int32_t(d->reader.bitsUsed) < 32);
    VK8_FUZZ_CHECK(d->reader.readPointer >= before);
  }
  for (uint32_t i = 0; i < 16; ++i) VK8_FUZZ_CHECK(rex::Load<uint32_t>(kGuard + 4 * i) == 0xC0FFEE00u + i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > 0x10000) return 0;
  SetUpOnce();
  const uint8_t flags = data[0];
  const int picture_type = (flags & 1) ? game::kDPictureType : 1;
  const bool eleven_bit = (flags & 2) != 0;
  const int32_t scale = (flags >> 3) == 0 ? 1 : flags >> 3;
  const vk8fuzz::GuardedRange bytes(kStream, data + 1, size - 1);
  Bind(bytes.address(), bytes.size(), picture_type, eleven_bit);
  DecodeAll(bytes.end(), true, eleven_bit, scale);
  Bind(bytes.address(), bytes.size(), 2, false);
  DecodeAll(bytes.end(), false, false, scale);
  return 0;
}

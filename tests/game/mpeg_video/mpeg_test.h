// The decoder tests' fixture: the decoder's constants and tables built as the
// movie library's start builds them, one decoder instance bound to them, and
// streams from a bit writer placed in guest memory behind the instance's
// reader.
#pragma once

#include <cstdint>
#include <vector>

#include "game/mpeg_video/block_decoders.h"
#include "game/mpeg_video/decode_tables.h"
#include "guest_test.h"
#include "mpeg_bits.h"

namespace mpegtest {

class MpegTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kWorkArea = 0x40100000;
  static constexpr uint32_t kInstance = 0x40200000;
  static constexpr uint32_t kStream = 0x40300000;
  static constexpr uint32_t kParams = kInstance + 68;
  static constexpr uint32_t kBlock0 = kInstance + 1792;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kWorkArea, game::kWorkAreaSize);
    Claim(kInstance, sizeof(game::DecoderInstance));
    game::WriteMpegVideoImageData();
    game::WriteMpegVideoRoutineTables();
    game::StartVideoDecoderTables(kWorkArea);
    BindInstance();
  }

  // The table pointers and work-area tables an instance is bound to.
  void BindInstance() {
    auto d = Record<game::DecoderInstance>(kInstance);
    game::BindDecoderTables(kInstance, kInstance);
    game::BindScanTable(kInstance);
    for (int i = 0; i < 3; ++i) d->dcPredictors[i] = 1024;
    for (int i = 0; i < 64; ++i) {
      d->intraMatrix[i] = 1.0f;
      d->nonIntraMatrix[i] = 1.0f;
    }
    d->streamInfo.pictureCodingType = 1;
  }

  // Places the stream at kStream (followed by `slack` zero bytes inside the
  // read bound) and points the reader at its first bit.
  void LoadStream(const std::vector<uint8_t>& bytes, int skip_bits = 0) {
    std::vector<uint8_t> padded = bytes;
    padded.resize((bytes.size() + 3) / 4 * 4 + 8, 0);
    WriteBytes(kStream, padded.data(), padded.size());
    auto d = Record<game::DecoderInstance>(kInstance);
    d->reader.current = rex::Load<uint32_t>(kStream) << skip_bits;
    d->reader.next = rex::Load<uint32_t>(kStream + 4);
    d->reader.bitsUsed = skip_bits;
    d->reader.readPointer = kStream + 8;
    d->readEnd = kStream + uint32_t(bytes.size());
  }
  void LoadStream(const vk8test::BitWriter& writer, int skip_bits = 0) { LoadStream(writer.bytes(), skip_bits); }

  // Bits consumed since LoadStream (with no skip).
  uint32_t BitsConsumed() {
    auto d = Record<game::DecoderInstance>(kInstance);
    return (d->reader.readPointer - kStream - 8) * 8 + uint32_t(int32_t(d->reader.bitsUsed));
  }

  // The block parameters of an intra luminance block at coefficient block 0.
  void SetIntraParams(int32_t scale, bool chroma = false) {
    auto p = Record<game::BlockDecodeParams>(kParams);
    p->coefficients = kBlock0;
    p->weights = kInstance + 3328;
    p->quantiserScale = scale;
    p->dcPredictor = kInstance + (chroma ? 880 : 876);
    p->dcSizeTable = game::DecodeTable(chroma ? game::kSlotChromaDcSizeShort : game::kSlotLumaDcSizeShort);
    p->nonIntra = 0;
    for (uint32_t i = 0; i < 64; ++i) WriteBE<uint32_t>(kBlock0 + 4 * i, 0);
  }
  void SetNonIntraParams(int32_t scale) {
    SetIntraParams(scale);
    auto p = Record<game::BlockDecodeParams>(kParams);
    p->weights = kInstance + 3584;
    p->nonIntra = 1;
  }

  // A picture's PlaneRecord: luma at `base`, Cb and Cr 256 and 384 KiB on.
  void Picture(uint32_t record, uint32_t base, int16_t luma_pitch, int16_t chroma_pitch) {
    auto p = Record<game::PlaneRecord>(record);
    p->y = base;
    p->cb = base + 0x40000;
    p->cr = base + 0x60000;
    p->lumaPitch = luma_pitch;
    p->chromaPitch = chroma_pitch;
    Claim(base, 0x80000);
  }

  float Coefficient(uint32_t slot) { return ReadBE<float>(kBlock0 + 4 * slot); }
  // The slot of zig-zag scan position n.
  uint32_t ScanSlot(int n) { return ReadBE<uint8_t>(rex::Load<uint32_t>(game::ScanSlotTableRef) + uint32_t(n)); }
  int32_t Predictor(int component) { return ReadBE<int32_t>(kInstance + 876 + 4 * uint32_t(component)); }
};

}  // namespace mpegtest

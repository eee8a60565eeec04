// Textures of the Direct3D stand-in: creation, descriptions, locks, headers
// the game builds with the tiling helpers, procedural fills and the loader
// of DDS, PNG and JPEG files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/d3d.h"
#include "console/d3d_extension.h"
#include "console/d3d_formats.h"
#include "console/heap.h"
#include "d3d_test.h"
#include "dds_files.h"
#include "image_files.h"
#include "rex/memory/guest_heap.h"

namespace {

using vk8test::Direct3DTest;

// Format word of four-byte texels with alpha in the top byte. The tests read its low six bits as
// the layout: 0x18280186 & 0x3F is 6, the layout the 32-bit image files end up in as well.
constexpr uint32_t kArgb = 0x18280186;
constexpr uint32_t kHeader = 0x40000000;  // a header the "game" builds
// Several results share this block: descriptions and lock results at +0, the lock rectangle at
// +64, and for the file loader the texture at +0, a lock result at +8 and the source information
// at +32. A new use must stay clear of those a test still reads.
constexpr uint32_t kD3dTextureOut = 0x40000100;     // descriptions, lock results, entries
constexpr uint32_t kFile = 0x40010000;    // image files

class D3DTexture : public Direct3DTest {
 protected:
  void SetUp() override {
    Direct3DTest::SetUp();
    Claim(kHeader, 256);
    Claim(kD3dTextureOut, 256);
  }
  // The index counts 32-bit words, not bytes, so Out(6) reads the big-endian word at +24.
  uint32_t Out(uint32_t word) { return ReadBE<uint32_t>(kD3dTextureOut + 4 * word); }
  // Fills 16 words, 64 bytes, so that a call which writes nothing cannot pass on the previous
  // case's values. The rectangle at +64 lies just past the fill, which lets the lock loop write it
  // before clearing.
  void ClearOut() {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<uint32_t>(kD3dTextureOut + 4 * i, 0xCDCDCDCD);
  }
  // The word at +12 of a header is the address of its texels. Level 0 of face 0 starts there, and
  // the tests add their byte offsets to it.
  uint32_t Base(uint32_t texture) { return ReadBE<uint32_t>(texture + 12); }

  // A refusal returns just a negative result or 0, so the tests tell one cause from another by the
  // text that was logged.
  vk8test::LogCapture log_;
};

TEST_F(D3DTexture, LevelsAreDescribedAndLockedFromTheHeader) {
  // The fourth size is the depth of a volume or the six faces of a cube, and the number after it
  // is the level count, where 0 asks for a full chain.
  const uint32_t flat = console::CreateTexture(device(), 64, 32, 1, 0, 0, kArgb, 0, console::kResourceTexture);
  const uint32_t cube = console::CreateTexture(device(), 64, 64, 6, 1, 0, kArgb, 0, console::kResourceCubeTexture);
  const uint32_t volume = console::CreateTexture(device(), 8, 8, 4, 2, 0, kArgb, 0, console::kResourceVolumeTexture);
  const uint32_t bc1 = console::CreateTexture(device(), 16, 16, 1, 1, 0, 0x1A200152, 0, console::kResourceTexture);
  ASSERT_NE(flat, 0u);
  // The level count is the word at +28. The chain is 64 x 32, 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x
  // 1, 1 x 1, which makes seven.
  EXPECT_EQ(ReadBE<uint32_t>(flat + 28), 7u) << "levels 0 make the whole chain down to 1 x 1";
  EXPECT_EQ(console::GetResourceType(cube), console::kResourceCubeTexture);
  EXPECT_EQ(console::GetResourceType(volume), console::kResourceVolumeTexture);

  struct DescCase {
    uint32_t texture, level, width, height;
  };
  // Each level halves both sides but never goes below 1: at level 6 the width is 64 >> 6 = 1,
  // while 32 >> 6 would be 0 and is held at 1. Compressed textures report texels, not blocks.
  for (const DescCase c : {DescCase{flat, 2, 16, 8}, DescCase{flat, 6, 1, 1}, DescCase{cube, 0, 64, 64},
                           DescCase{bc1, 0, 16, 16}}) {
    ClearOut();
    EXPECT_EQ(console::GetTextureLevelDesc(c.texture, c.level, kD3dTextureOut), console::kD3DOk);
    EXPECT_EQ(Out(6), c.width) << "width at +24";
    EXPECT_EQ(Out(7), c.height) << "height at +28";
  }
  ClearOut();
  // Level 1 of 8 x 8 x 4 is 4 x 4 x 2. A volume description keeps its sizes at +16, +20 and +24,
  // so word 6 is the depth here but the width in a 2D description.
  EXPECT_EQ(console::GetVolumeLevelDesc(volume, 1, kD3dTextureOut), console::kD3DOk);
  EXPECT_EQ(Out(4), 4u) << "width at +16";
  EXPECT_EQ(Out(5), 4u) << "height at +20";
  EXPECT_EQ(Out(6), 2u);
  ClearOut();
  // Levels 0 to 6 exist, so 7 is the first one past the end. The width must be written as 0, not
  // left at the fill pattern.
  EXPECT_LT(console::GetTextureLevelDesc(flat, 7, kD3dTextureOut), 0);
  EXPECT_EQ(Out(6), 0u) << "a bad level reads as size 0";
  EXPECT_LT(console::GetVolumeLevelDesc(flat, 0, kD3dTextureOut), 0);

  // The pitch is in bytes per row of texels, or per row of blocks for the compressed texture, and
  // the offset is in bytes from Base.
  struct LockCase {
    uint32_t texture, face, level;
    // Left, top, right and bottom, in that order.
    int32_t rect[4];  // all 0: no rectangle
    uint32_t pitch, offset;
  };
  // Level 2 lies behind level 0 (8192 bytes) and level 1 (2048 bytes), so at 10240. The rectangle
  // from (8, 2) starts two rows of 256 bytes down and eight texels of 4 bytes across, at 544. Four
  // blocks of 8 bytes give bc1 a pitch of 32. The cube has a single level, so its faces follow
  // each other every 16384 bytes.
  const LockCase locks[] = {
      {flat, 0, 0, {}, 256, 0},
      {flat, 0, 2, {}, 64, 64 * 32 * 4 + 32 * 16 * 4},
      {flat, 0, 0, {8, 2, 16, 4}, 256, 2 * 256 + 8 * 4},
      {bc1, 0, 0, {4, 4, 8, 8}, 32, 32 + 8},  // one row of 4 x 4 blocks down, one block across
      {cube, 3, 0, {}, 256, 3 * 64 * 64 * 4},
  };
  for (const LockCase& c : locks) {
    // A rectangle that covers anything has a right edge above 0, so that edge serves as the mark.
    // Without a rectangle the call gets address 0 and locks the whole level.
    const bool rect = c.rect[2] != 0;
    for (int i = 0; i < 4; ++i) WriteBE<int32_t>(kD3dTextureOut + 64 + 4 * i, c.rect[i]);
    ClearOut();
    const int32_t result = c.texture == cube
                               ? console::LockCubeFaceRect(c.texture, c.face, c.level, kD3dTextureOut, rect ? kD3dTextureOut + 64 : 0, 0)
                               : console::LockTextureRect(c.texture, c.level, kD3dTextureOut, rect ? kD3dTextureOut + 64 : 0, 0);
    EXPECT_EQ(result, console::kD3DOk);
    EXPECT_EQ(Out(0), c.pitch);
    EXPECT_EQ(Out(1), Base(c.texture) + c.offset);
  }
  // A rectangle past the level, a cube locked as 2D, a face past 5.
  WriteBE<int32_t>(kD3dTextureOut + 72, 65);
  EXPECT_LT(console::LockTextureRect(flat, 0, kD3dTextureOut, kD3dTextureOut + 64, 0), 0);
  // Nothing cleared the block since the loop's last lock, so a 0 here shows that the refused call
  // replaced the old address.
  EXPECT_EQ(Out(1), 0u);
  EXPECT_LT(console::LockTextureRect(cube, 0, kD3dTextureOut, 0, 0), 0);
  EXPECT_LT(console::LockCubeFaceRect(cube, 6, 0, kD3dTextureOut, 0, 0), 0);
  for (uint32_t texture : {flat, cube, volume, bc1}) console::ReleaseResource(texture);
}

// The game can fill a header in its own memory instead of creating a texture. The helper for 2D or
// cube textures writes the layout and returns the bytes needed, then XgSetTextureHeaderD adds the
// data address, and only after that can the texels be locked.
TEST_F(D3DTexture, HeadersTheGameBuildsServeQueriesLocksAndBinding) {
  Claim(kHeader, 40);
  Claim(kD3dTextureOut, 64);
  // A 2D header: 128 x 128 at 32 bits is 65536 bytes.
  EXPECT_EQ(console::XgSetTextureHeaderA(128, 128, 1, 0, kArgb, 1, 0, 0xFFFFFFFF, 0, kHeader, kD3dTextureOut, kD3dTextureOut + 4), 65536u);
  // The two optional outputs repeat the size of the texels and, for this texture of one level,
  // give 0.
  EXPECT_EQ(Out(0), 65536u);
  EXPECT_EQ(Out(1), 0u);
  const uint32_t pixels = console::XPhysicalAlloc(65536, 0xFFFFFFFF, 0, 0x404);
  EXPECT_LT(console::LockTextureRect(kHeader, 0, kD3dTextureOut, 0, 0), 0) << "no data address yet";
  console::XgSetTextureHeaderD(kHeader, pixels);
  EXPECT_EQ(console::GetResourceType(kHeader), console::kResourceTexture);
  EXPECT_EQ(console::LockTextureRect(kHeader, 0, kD3dTextureOut, 0, 0), console::kD3DOk);
  // One row is 128 texels of 4 bytes. The lock returns the address that was put into the header,
  // unchanged.
  EXPECT_EQ(Out(0), 512u);
  EXPECT_EQ(Out(1), pixels);
  console::SetTexture(device(), 0, kHeader);
  // This count of one is the baseline for the end of the test, where binding a refused header must
  // not add another record.
  ASSERT_EQ(Recorded<rex::graphics::TextureBind>().size(), 1u);
  EXPECT_EQ(console::ReleaseResource(kHeader), 0u) << "the game frees its own headers";
  EXPECT_TRUE(log_.Contains("not a resource"));

  // A cube of edge 16 with two levels: 1024 + 256 bytes a face.
  constexpr uint32_t kCube = kHeader + 0x80;
  Claim(kCube, 40);
  // Level 0 takes 16 * 16 * 4 = 1024 bytes and level 1 takes 8 * 8 * 4 = 256, so a face is 1280
  // bytes and six faces are 7680.
  EXPECT_EQ(console::XgSetTextureHeaderB(16, 2, 0, kArgb, 1, 0, 0xFFFFFFFF, kCube, 0, 0), 6u * 1280);
  const uint32_t faces = console::XPhysicalAlloc(6 * 1280, 0xFFFFFFFF, 0, 0x404);
  console::XgSetTextureHeaderD(kCube, faces);
  // The offsets below assume that both levels are stored on their own, one after the other. A
  // packed tail starting at level 1 would move the texels and make those sums wrong.
  EXPECT_GE(console::XgGetTileLayout(16, 16, 0), 2u) << "no level is in a packed tail";
  EXPECT_EQ(console::LockCubeFaceRect(kCube, 2, 1, kD3dTextureOut, 0, 0), console::kD3DOk);
  // Two whole faces and then level 0 of the third come first: 2560 + 1024 = 3584.
  EXPECT_EQ(Out(1), faces + 2 * 1280 + 1024);
  // The returned value is the size of level 1 alone. An uncompressed texel counts as a block of
  // one, so the 8 texels of a row are 8 blocks of 4 bytes.
  EXPECT_EQ(console::XgTileHelperEntry(kCube, 1, kD3dTextureOut), 256u);
  EXPECT_EQ(Out(console::TileLayoutWords::kWidthInBlocks), 8u) << "word 8";
  EXPECT_EQ(Out(console::TileLayoutWords::kBytesPerBlock), 4u) << "word 11";
  // Gives the address of one face and level without a lock: five faces of 1280 bytes plus level 0
  // make 7424.
  EXPECT_EQ(console::ComputeTextureLayout(kCube, 5, 1, kD3dTextureOut), 256u);
  EXPECT_EQ(Out(0), faces + 5 * 1280 + 1024);

  // An impossible texture leaves a header that is no texture.
  EXPECT_EQ(console::XgSetTextureHeaderA(0, 16, 1, 0, kArgb, 1, 0, 0, 0, kHeader, 0, 0), 0u);
  EXPECT_EQ(console::XgSetTextureHeaderA(16, 16, 1, 0, 0x1828013F, 1, 0, 0, 0, kHeader, 0, 0), 0u);
  // The header held a valid texture before these calls, so type 0 shows that a refused build also
  // wipes what was there.
  EXPECT_EQ(console::GetResourceType(kHeader), 0u);
  // Six faces of 8192 x 8192 are already 402653184 texels at level 0. The byte count no longer
  // fits 32 bits, and the result must be 0 rather than a wrapped, much smaller size that a caller
  // would allocate.
  EXPECT_EQ(console::XgSetTextureHeaderB(8192, 14, 0, 0x1A22AB66, 1, 0, 0, kHeader, 0, 0), 0u)
      << "more than 4 GiB of texels";
  EXPECT_TRUE(log_.Contains("more than 4 GiB"));
  console::SetTexture(device(), 1, kHeader);
  EXPECT_EQ(Recorded<rex::graphics::TextureBind>().size(), 1u);
}

TEST_F(D3DTexture, CheckedTexturesFitTheDeviceLimits) {
  Claim(kD3dTextureOut, 4);
  WriteBE<uint32_t>(kD3dTextureOut, 0xCDCDCDCD);
  // Sizes outside the limits are brought into range instead of refused: width 10000 becomes 8192,
  // height 0 becomes 1, and 20 levels become 14, the full chain of 8192 = 2^13.
  EXPECT_EQ(console::CreateCheckedTexture(device(), 10000, 0, 20, 0, kArgb, 1, kD3dTextureOut), console::kD3DOk);
  const uint32_t texture = Out(0);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 16), 8192u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 20), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 28), 14u);
  console::ReleaseResource(texture);
  EXPECT_LT(console::CreateCheckedTexture(device(), 16, 16, 1, 0, 0x1828013F, 1, kD3dTextureOut), 0) << "no such format";
  // The word still held the address of the texture released above, so the failing call must have
  // stored the 0.
  EXPECT_EQ(Out(0), 0u);
}

// A guest function supplies the colours. The fill calls it once a texel with the centre and size
// of that texel in texture coordinates, takes four floats back and converts them to the texture's
// layout.
TEST_F(D3DTexture, FillTextureCallsTheCallbackForEveryTexelOfEveryLevel) {
  struct Call {
    float u, v, size_u;
    uint32_t data;
  };
  std::vector<Call> calls;
  const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    // The callback gets the address for its colour in r3, the centre in r4, the texel size in r5
    // and the caller's own value in r6.
    const uint32_t out = ctx.r3.u32, centre = ctx.r4.u32, size = ctx.r5.u32;
    const Call call{rex::Load<float>(centre), rex::Load<float>(centre + 4), rex::Load<float>(size), ctx.r6.u32};
    calls.push_back(call);
    // Red and green repeat the centre and blue is four times the texel size, so an expected texel
    // can be worked out by hand and the smaller levels exceed 1 on purpose.
    rex::Store<float>(out, call.u);
    rex::Store<float>(out + 4, call.v);
    rex::Store<float>(out + 8, call.size_u * 4.0f);
    rex::Store<float>(out + 12, 1.0f);
  });
  const uint32_t texture = console::CreateTexture(device(), 4, 4, 1, 0, 0, kArgb, 0, console::kResourceTexture);
  EXPECT_EQ(console::FillTexture(texture, callback, 0x12345678), console::kD3DOk);
  ASSERT_EQ(calls.size(), 16u + 4 + 1);
  // The first centre is half a texel in: 0.5 / 4 = 0.125, with a texel size of 1 / 4.
  EXPECT_EQ(calls[0].u, 0.125f);
  EXPECT_EQ(calls[0].size_u, 0.25f);
  EXPECT_EQ(calls[0].data, 0x12345678u);
  // Levels are visited from the largest down, so call 20, after 16 + 4 others, belongs to the last
  // level.
  EXPECT_EQ(calls[20].u, 0.5f) << "the 1 x 1 level's centre";
  const auto changes = Recorded<rex::graphics::ResourceChange>();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().resource, texture) << "the frame learns that the texels changed";
  EXPECT_FALSE(changes.back().freed);
  // Texel (1, 2) of level 0: red 0.375, green 0.625, blue 1, alpha 1.
  EXPECT_EQ(ReadBE<uint32_t>(Base(texture) + (2 * 4 + 1) * 4), 0xFF609FFFu);
  // The 2 x 2 level follows: texel (0, 0) has centre (0.25, 0.25) and size 0.5 -> blue 2, clamped.
  EXPECT_EQ(ReadBE<uint32_t>(Base(texture) + 64), 0xFF4040FFu);

  // Float layouts keep the values: a 16-bit float texel.
  const uint32_t half = console::CreateTexture(device(), 2, 2, 1, 1, 0, 0x1A22AB60, 0, console::kResourceTexture);
  EXPECT_EQ(console::FillTexture(half, callback, 0), console::kD3DOk);
  // Four halves make a texel, red at +0 and alpha at +6. 0.25 is 2^-2, whose biased exponent 13
  // gives 13 << 10 = 0x3400; 1.0 has exponent 15 and gives 0x3C00.
  EXPECT_EQ(ReadBE<uint16_t>(Base(half)), 0x3400u) << "0.25 as a half";
  EXPECT_EQ(ReadBE<uint16_t>(Base(half) + 6), 0x3C00u) << "1.0 as a half";
  // Compressed texels cannot be filled.
  const uint32_t bc1 = console::CreateTexture(device(), 4, 4, 1, 1, 0, 0x1A200152, 0, console::kResourceTexture);
  EXPECT_LT(console::FillTexture(bc1, callback, 0), 0);
  for (uint32_t t : {texture, half, bc1}) console::ReleaseResource(t);
}

// Writes sixteen floats, a 4 x 4 matrix row by row. The first angle is yaw and the last is roll;
// the middle one stays 0 in this test.
TEST_F(D3DTexture, ExtensionVectorHelperBuildsARotationFromThreeAngles) {
  Claim(kD3dTextureOut, 64);
  console::ExtensionVectorHelper(kD3dTextureOut, 0.0f, 0.0f, 0.0f);
  // Indices 0, 5, 10 and 15 are the diagonal, so three zero angles must give the exact identity.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadBE<float>(kD3dTextureOut + 4 * i), i % 5 == 0 ? 1.0f : 0.0f);
  // A quarter turn of roll takes x to y (row vectors: row 0 is the image of x).
  console::ExtensionVectorHelper(kD3dTextureOut, 0.0f, 0.0f, 1.5707964f);
  // The float 1.5707964 is not exactly a quarter turn, so its cosine is tiny but not 0 and needs a
  // tolerance.
  EXPECT_NEAR(ReadBE<float>(kD3dTextureOut + 0), 0.0f, 1e-6f);
  EXPECT_NEAR(ReadBE<float>(kD3dTextureOut + 4), 1.0f, 1e-6f);
  // A quarter turn of yaw takes z to x.
  console::ExtensionVectorHelper(kD3dTextureOut, 1.5707964f, 0.0f, 0.0f);
  // Byte 32 is row 2, column 0: the x part of the image of z. Byte 60 is the corner, which a
  // rotation leaves at 1.
  EXPECT_NEAR(ReadBE<float>(kD3dTextureOut + 32), 1.0f, 1e-6f);
  EXPECT_EQ(ReadBE<float>(kD3dTextureOut + 60), 1.0f);
}

// --- Image files ------------------------------------------------------------

using vk8test::Counting;
using vk8test::Dds;
using vk8test::EncodeJpeg;
using vk8test::EncodePng;
using vk8test::FourCC;
using vk8test::Put32;

class D3DTextureFile : public D3DTexture {
 protected:
  enum Kind { k2D, kCube, kVolume };

  // Loads a file through the entry of its kind with the loader's default
  // arguments; returns the result, the texture in `texture`.
  int32_t Load(const std::vector<uint8_t>& file, Kind kind, uint32_t& texture, uint32_t levels = 0,
               uint32_t format = 0xFFFFFFFF) {
    WriteBytes(kFile, file.data(), file.size());
    WriteBE<uint32_t>(kD3dTextureOut, 0xCDCDCDCD);
    // Room for the source information, seven words: the level count is at +12 and the kind of file
    // at +24.
    Claim(kD3dTextureOut + 32, 28);
    int32_t result = 0;
    // The entries differ in how many sizes they take: width and height, one cube edge, or three
    // for a volume. The values passed here mean that the file decides; a 3 x 2 image stays 3 x 2.
    switch (kind) {
      case k2D:
        result = console::CreateTextureFromFileInMemoryA(device(), kFile, uint32_t(file.size()), 0xFFFFFFFE,
                                                         0xFFFFFFFE, levels, 0, format, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
                                                         kD3dTextureOut + 32, 0, kD3dTextureOut);
        break;
      case kCube:
        result = console::CreateTextureFromFileInMemoryB(device(), kFile, uint32_t(file.size()), 0xFFFFFFFF, levels,
                                                         0, format, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, kD3dTextureOut + 32, 0, kD3dTextureOut);
        break;
      case kVolume:
        result = console::CreateTextureFromFileInMemoryC(device(), kFile, uint32_t(file.size()), 0xFFFFFFFF,
                                                         0xFFFFFFFF, 0xFFFFFFFF, levels, 0, format, 1, 0xFFFFFFFF,
                                                         0xFFFFFFFF, 0, kD3dTextureOut + 32, 0, kD3dTextureOut);
        break;
    }
    // Read after failures too, because a refused load must have replaced the pattern with 0.
    texture = Out(0);
    return result;
  }
};

TEST_F(D3DTextureFile, DdsMipChainsArriveInGuestByteOrder) {
  // 8 x 4 with three levels (8 x 4, 4 x 2, 2 x 1) of 32-bit B, G, R, A texels.
  Dds dds;
  dds.width = 8;
  dds.height = 4;
  dds.mips = 3;
  // The levels follow each other without gaps: 32, 8 and 2 texels of 4 bytes, 168 bytes in all.
  dds.texels = Counting((32 + 8 + 2) * 4);
  uint32_t texture = 0;
  ASSERT_EQ(Load(dds.File(), k2D, texture), console::kD3DOk);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 8), 0x18280186u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 28), 3u);
  EXPECT_EQ(ReadBE<uint32_t>(kD3dTextureOut + 32 + 12), 3u) << "the source information: levels";
  EXPECT_EQ(ReadBE<uint32_t>(kD3dTextureOut + 32 + 24), console::kImageFileDds);
  // Level 1, texel (1, 0): file bytes B, G, R, A at (32 + 1) * 4.
  const auto& t = dds.texels;
  const std::size_t at = (32 + 1) * 4;
  EXPECT_EQ(console::LockTextureRect(texture, 1, kD3dTextureOut + 8, 0, 0), console::kD3DOk);
  const uint32_t level1 = ReadBE<uint32_t>(kD3dTextureOut + 12);
  // The file has blue first and alpha last, while the guest reads a big-endian word with alpha on
  // top, so the four bytes must be turned round on loading.
  EXPECT_EQ(ReadBE<uint32_t>(level1 + 4), uint32_t(t[at + 3]) << 24 | uint32_t(t[at + 2]) << 16 |
                                              uint32_t(t[at + 1]) << 8 | t[at]);
  console::ReleaseResource(texture);

  // Fewer levels than the file: the first ones.
  ASSERT_EQ(Load(dds.File(), k2D, texture, 2), console::kD3DOk);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 28), 2u);
  console::ReleaseResource(texture);
}

// Files of a single texel, which make the stored bytes easy to list: channels are put into the
// guest's order and alpha that a format lacks is filled in.
TEST_F(D3DTextureFile, PlainFormatsBecomeTheirLayouts) {
  struct FormatCase {
    const char* what;
    uint32_t pixel_flags, bits, masks[4];
    std::vector<uint8_t> texel;  // one texel of the file
    uint32_t layout;
    std::vector<uint8_t> stored;  // that texel in the texture
  };
  // The masks are red, green, blue, alpha. A zero alpha mask stores opaque texels, so the unused
  // 0x00 of X8R8G8B8 becomes 0xFF. In X1R5G5B5 the file word 0x1234 gets its top bit set, 0x9234,
  // and is stored as 0x92, 0x34.
  const FormatCase cases[] = {
      {"X8R8G8B8", 0x40, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {0x30, 0x20, 0x10, 0x00}, 6, {0xFF, 0x10, 0x20, 0x30}},
      {"A8B8G8R8", 0x41, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {0x10, 0x20, 0x30, 0x40}, 6, {0x40, 0x10, 0x20, 0x30}},
      {"R8G8B8", 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {0x30, 0x20, 0x10}, 6, {0xFF, 0x10, 0x20, 0x30}},
      {"R5G6B5", 0x40, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x34, 0x12}, 4, {0x12, 0x34}},
      {"X1R5G5B5", 0x40, 16, {0x7C00, 0x03E0, 0x001F, 0}, {0x34, 0x12}, 3, {0x92, 0x34}},
      {"L8", 0x20000, 8, {0xFF, 0, 0, 0}, {0x5A}, 2, {0x5A}},
  };
  for (const FormatCase& c : cases) {
    Dds dds;
    dds.width = dds.height = 1;
    dds.pixel_flags = c.pixel_flags;
    dds.bits = c.bits;
    std::copy(std::begin(c.masks), std::end(c.masks), dds.masks);
    dds.texels = c.texel;
    uint32_t texture = 0;
    ASSERT_EQ(Load(dds.File(), k2D, texture), console::kD3DOk) << c.what;
    EXPECT_EQ(ReadBE<uint32_t>(texture + 8) & 0x3F, c.layout) << c.what;
    std::vector<uint8_t> stored(c.stored.size());
    // Copies raw bytes, because reading whole words would convert their order and hide a wrong
    // one.
    std::memcpy(stored.data(), rex::GuestToHost(Base(texture)), stored.size());
    EXPECT_EQ(stored, c.stored) << c.what;
    console::ReleaseResource(texture);
  }
}

TEST_F(D3DTextureFile, CubeAndVolumeFilesLoadThroughTheirEntries) {
  // A DXT1 cube of edge 8 with two levels: 4 + 1 blocks of 8 bytes a face.
  Dds cube;
  cube.pixel_flags = 0x4;
  cube.fourcc = FourCC("DXT1");
  cube.mips = 2;
  // 0x200 marks a cube and the six bits of 0xFC00 say that each face is present. The case with
  // 0x0C00 further down has just two faces and is refused.
  cube.caps2 = 0x200 | 0xFC00;
  cube.texels = Counting(6 * 40);
  uint32_t texture = 0;
  ASSERT_EQ(Load(cube.File(), kCube, texture), console::kD3DOk);
  EXPECT_EQ(console::GetResourceType(texture), console::kResourceCubeTexture);
  ASSERT_EQ(console::LockCubeFaceRect(texture, 3, 1, kD3dTextureOut + 8, 0, 0), console::kD3DOk);
  const uint32_t block = ReadBE<uint32_t>(kD3dTextureOut + 12);
  // Each face takes 32 + 8 = 40 bytes and carries its own levels, so this is byte 152 of the
  // texels.
  const std::size_t at = 3 * 40 + 32;  // face 3, level 1
  EXPECT_EQ(ReadBE<uint16_t>(block), uint16_t(cube.texels[at + 1] << 8 | cube.texels[at]))
      << "the 16-bit words of a block are stored big-endian";
  console::ReleaseResource(texture);
  EXPECT_LT(Load(cube.File(), k2D, texture), 0) << "a cube file is no 2D texture";
  EXPECT_TRUE(log_.Contains("the file holds a cube texture"));

  // An 8-bit volume of 4 x 4 x 2.
  Dds volume;
  volume.width = volume.height = 4;
  volume.depth = 2;
  volume.caps2 = 0x200000;
  volume.pixel_flags = 0x20000;
  volume.bits = 8;
  volume.texels = Counting(32);
  ASSERT_EQ(Load(volume.File(), kVolume, texture), console::kD3DOk);
  EXPECT_EQ(console::GetVolumeLevelDesc(texture, 0, kD3dTextureOut + 8), console::kD3DOk);
  EXPECT_EQ(ReadBE<uint32_t>(kD3dTextureOut + 8 + 16), 4u);
  EXPECT_EQ(ReadBE<uint32_t>(kD3dTextureOut + 8 + 24), 2u);
  // Byte 31 is texel (3, 3) of the second slice, 16 + 3 * 4 + 3, the last one, so both slices must
  // have arrived.
  EXPECT_EQ(rex::Load<uint8_t>(Base(texture) + 31), volume.texels[31]);
  console::ReleaseResource(texture);
}

TEST_F(D3DTextureFile, BadFilesAreRefusedBeforeAnythingIsAllocated) {
  // Starts from a valid 8 x 8 file with 256 bytes of texels and applies one change, so that a
  // refusal can be traced to that change.
  auto make = [](auto change) {
    Dds dds;
    dds.texels = Counting(8 * 8 * 4);
    change(dds);
    return dds.File();
  };
  std::vector<uint8_t> truncated = make([](Dds&) {});
  truncated.pop_back();
  std::vector<uint8_t> bad_header = make([](Dds&) {});
  // The field at 4, right after the magic, is the header's own size, which is 124 in a DDS file.
  Put32(bad_header, 4, 100);
  struct BadCase {
    const char* what;
    std::vector<uint8_t> file;
    Kind kind;
    const char* reason;
  };
  // A size in the header is checked against the bytes that follow it: DXT5 at 8192 x 8192 needs
  // 2048 * 2048 blocks of 16 bytes, 67108864, and the file has 256. Five levels are too many for 8
  // x 8, whose chain is 8, 4, 2, 1.
  const BadCase cases[] = {
      {"truncated", truncated, k2D, "bytes of texels where its levels need"},
      {"huge", make([](Dds& d) { d.width = d.height = 8192; d.pixel_flags = 4; d.fourcc = FourCC("DXT5"); }), k2D,
       "where its levels need 67108864"},
      {"too large", make([](Dds& d) { d.width = 16384; }), k2D, "outside 1 to 8192"},
      {"no width", make([](Dds& d) { d.width = 0; }), k2D, "outside 1 to 8192"},
      {"unknown format", make([](Dds& d) { d.pixel_flags = 4; d.fourcc = FourCC("ATI2"); }), k2D, "'ATI2'"},
      {"odd masks", make([](Dds& d) { d.masks[0] = 0xF0F000; }), k2D, "is not supported"},
      {"too many levels", make([](Dds& d) { d.mips = 5; }), k2D, "more levels than the mip chain"},
      {"partial cube", make([](Dds& d) { d.caps2 = 0x200 | 0x0C00; }), kCube, "lacks some of its six faces"},
      {"volume as 2D", make([](Dds& d) { d.depth = 1; d.caps2 = 0x200000; }), k2D, "holds a volume texture"},
      {"header sizes", bad_header, k2D, "header sizes are wrong"},
      {"short", std::vector<uint8_t>{'D', 'D', 'S', ' ', 1, 2}, k2D, "shorter than a DDS header"},
      {"not an image", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}, k2D, "not a DDS, PNG or JPEG"},
      {"broken PNG", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'}, k2D,
       "PNG:"},
      {"broken JPEG", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, k2D, "JPEG:"},
  };
  const std::size_t physical_blocks = rex::memory::PhysicalHeap().LiveBlocks();
  for (const BadCase& c : cases) {
    // Without this, the reason logged for an earlier case could satisfy the check of a later one.
    log_.Clear();
    uint32_t texture = 1;
    EXPECT_LT(Load(c.file, c.kind, texture), 0) << c.what;
    EXPECT_EQ(texture, 0u) << c.what << ": the entry holds no texture";
    EXPECT_TRUE(log_.Contains(c.reason)) << c.what;
    EXPECT_EQ(rex::memory::PhysicalHeap().LiveBlocks(), physical_blocks) << c.what;
  }
  for (const auto& resource : console::LiveResources()) {
    EXPECT_EQ(resource.type, console::kResourceSurface) << "only the device's own surfaces are alive";
  }
}

TEST_F(D3DTextureFile, RequestsTheFileCannotMeetAreRefused) {
  Dds dds;
  dds.texels = Counting(8 * 8 * 4);
  uint32_t texture = 0;
  EXPECT_LT(Load(dds.File(), k2D, texture, 0, 0x1A200152), 0) << "another layout";
  EXPECT_TRUE(log_.Contains("texels are not converted"));
  // 0x28280106 & 0x3F is 6, the layout of the file, so no texel needs converting and the header
  // keeps the requested word as given.
  ASSERT_EQ(Load(dds.File(), k2D, texture, 0, 0x28280106), console::kD3DOk) << "the same layout, another word";
  EXPECT_EQ(ReadBE<uint32_t>(texture + 8), 0x28280106u);
  console::ReleaseResource(texture);
  WriteBytes(kFile, dds.File().data(), dds.File().size());
  // Calls the entry directly because Load cannot ask for a size. The file is 128 bytes of magic
  // and header plus 256 of texels, and holds 8 x 8 where 16 x 16 is requested.
  EXPECT_LT(console::CreateTextureFromFileInMemoryA(device(), kFile, 128 + 256, 16, 16, 0, 0, 0xFFFFFFFF, 1, 0, 0,
                                                    0, 0, 0, kD3dTextureOut),
            0);
  EXPECT_TRUE(log_.Contains("textures are not resized"));
}

TEST_F(D3DTextureFile, PngAndJpegBecomeOneLevelArgbTextures) {
  // Six texels in A, R, G, B order. Those with alpha 0x00 and 0x01 still have colour, which
  // multiplying by alpha would destroy.
  const std::vector<uint8_t> argb = {0xFF, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0x00, 0x70, 0x80, 0x90,
                                     0xFF, 0xA0, 0xB0, 0xC0, 0x7F, 0xD0, 0xE0, 0xF0, 0x01, 0x02, 0x03, 0x04};
  uint32_t texture = 0;
  ASSERT_EQ(Load(EncodePng(3, 2, argb), k2D, texture), console::kD3DOk);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 8), 0x18280186u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 16), 3u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 20), 2u);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 28), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kD3dTextureOut + 32 + 24), console::kImageFilePng);
  std::vector<uint8_t> stored(argb.size());
  std::memcpy(stored.data(), rex::GuestToHost(Base(texture)), stored.size());
  EXPECT_EQ(stored, argb) << "PNG texels keep their exact colours and alpha";
  const auto changes = Recorded<rex::graphics::ResourceChange>();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().resource, texture) << "the loaded texels are marked";
  console::ReleaseResource(texture);
  EXPECT_LT(Load(EncodePng(3, 2, argb), kCube, texture), 0) << "an image file is a 2D texture";

  const uint8_t colour[3] = {200, 100, 50};
  ASSERT_EQ(Load(EncodeJpeg(16, 8, colour), k2D, texture), console::kD3DOk);
  EXPECT_EQ(ReadBE<uint32_t>(texture + 16), 16u);
  EXPECT_EQ(ReadBE<uint32_t>(kD3dTextureOut + 32 + 24), console::kImageFileJpeg);
  // Texel (9, 5) of a 16-wide image. JPEG is lossy, so each colour may differ by 3, but it has no
  // alpha and the texel must be fully opaque.
  const uint32_t texel = ReadBE<uint32_t>(Base(texture) + 4 * (16 * 5 + 9));
  EXPECT_EQ(texel >> 24, 0xFFu);
  EXPECT_NEAR(double((texel >> 16) & 0xFF), 200.0, 3.0);
  EXPECT_NEAR(double((texel >> 8) & 0xFF), 100.0, 3.0);
  EXPECT_NEAR(double(texel & 0xFF), 50.0, 3.0);
  console::ReleaseResource(texture);
}

}  // namespace

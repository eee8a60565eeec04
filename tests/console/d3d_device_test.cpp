// The Direct3D stand-in's device: handler tables, constants, references,
// draws, immediate vertices, targets and frames.
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "console/d3d.h"
#include "console/d3d_extension.h"
#include "console/heap.h"
#include "console/d3d_resources.h"
#include "d3d_test.h"
#include "frame_keeper.h"
#include "rex/graphics/graphics_system.h"
#include "rex/ppc/guest_call.h"

namespace {

namespace rg = rex::graphics;
using vk8test::Direct3DTest;

// Guest address, so values go through the big-endian helpers and never through a host pointer. The
// tests place several blocks at fixed offsets from it, so a block that grows must not run into the
// next one.
constexpr uint32_t kData = 0x40000000;  // fixture data the calls read

// Adds short readers of the device's own guest memory to the shared Direct3D fixture. The tests
// check raw offsets as well as the library's getters, because guest code can read and write these
// fields directly.
class D3DDevice : public Direct3DTest {
 protected:
  // Mostly reads handler addresses. Four tables of 4-byte entries follow each other without gaps:
  // render state setters at 96, sampler setters at 484 (96 + 4 * 97), render state readers at 564
  // (484 + 4 * 20) and sampler readers at 952 (564 + 4 * 97).
  uint32_t Word(uint32_t offset) { return ReadBE<uint32_t>(device() + offset); }
  // Reads a mask of changed constants: offset 16 holds the vertex stage's, offset 24 the pixel
  // stage's. Bit 63 stands for registers 0-3, and each lower bit for the next four.
  uint64_t Mask(uint32_t offset) { return ReadBE<uint64_t>(device() + offset); }
  void WriteFloats(uint32_t address, std::initializer_list<float> values) {
    uint32_t at = address;
    for (float v : values) {
      WriteBE<float>(at, v);
      at += 4;
    }
  }
  // A 20-byte-stride vertex buffer of `count` vertices on stream 0.
  uint32_t BindVertices(uint32_t count) {
    // The size is exactly count * 20 with no slack, so 4 vertices take 80 bytes and a draw that
    // touches vertex 4 needs 100. The bounds tests depend on this.
    const uint32_t buffer = console::CreateVertexBuffer(device(), count * 20, 8, 0);
    console::SetStreamSource(device(), 0, buffer, 0, 20);
    return buffer;
  }

  // Refused calls mostly return nothing a test can check, so the captured log shows that a call
  // was refused for the expected reason.
  vk8test::LogCapture log_;
};

// Each value is set through the address in the setter table, then read back through the reader
// table and through the direct getter. All three must agree, or guest code that uses the tables
// would see a different state from code that calls the library.
TEST_F(D3DDevice, StateHandlersAndReadersAreReachedThroughTheDeviceTables) {
  struct RenderCase {
    uint32_t state, value;
  };
  // States 0 and 96 are the two ends of the table: the entry for 96 is at 96 + 4 * 96 = 480, the
  // last before the sampler setters at 484. 0x3F000000 is the bit pattern of 0.5f, which must pass
  // through as raw bits.
  for (const RenderCase c : {RenderCase{0, 5}, RenderCase{14, 6}, RenderCase{51, 0x3F000000}, RenderCase{96, 1}}) {
    rex::CallGuest(Word(96 + 4 * c.state), device(), c.value);
    EXPECT_EQ(rex::CallGuest<uint32_t>(Word(564 + 4 * c.state), device()), c.value) << c.state;
    EXPECT_EQ(console::GetRenderState(device(), c.state), c.value) << c.state;
  }
  struct SamplerCase {
    uint32_t state, sampler, value;
  };
  // The last case uses the highest sampler and the highest state, both 19.
  for (const SamplerCase c : {SamplerCase{0, 0, 2}, SamplerCase{7, 5, 0xBF800000}, SamplerCase{19, 19, 3}}) {
    rex::CallGuest(Word(484 + 4 * c.state), device(), c.sampler, c.value);
    EXPECT_EQ(rex::CallGuest<uint32_t>(Word(952 + 4 * c.state), device(), c.sampler), c.value) << c.state;
    // The modulo keeps the neighbour valid: for sampler 19 it checks sampler 0. A setter that
    // stored by state alone would fail here.
    EXPECT_EQ(console::GetSamplerState(device(), (c.sampler + 1) % 20, c.state), 0u) << "other samplers keep theirs";
  }
  // Exactly four entries means that the reads above recorded nothing and that creating the device
  // left no state changes in the first frame's record. Entries are in call order, so index 2 is
  // the third case.
  const auto renders = Recorded<rg::RenderStateSet>();
  ASSERT_EQ(renders.size(), 4u);
  EXPECT_EQ(renders[2].state, 51u);
  EXPECT_EQ(renders[2].value, 0x3F000000u);
  const auto samplers = Recorded<rg::SamplerStateSet>();
  ASSERT_EQ(samplers.size(), 3u);
  EXPECT_EQ(samplers[1].sampler, 5u);
  EXPECT_EQ(samplers[1].state, 7u);

  // Out of range: logged, nothing stored or recorded.
  console::SetRenderState(device(), 97, 1);
  // The first call has a bad sampler and the second a bad state. Each index needs its own check,
  // since either could reach memory beyond the stored states.
  console::SetSamplerState(device(), 20, 0, 1);
  console::SetSamplerState(device(), 0, 20, 1);
  EXPECT_EQ(Recorded<rg::RenderStateSet>().size(), 4u);
  EXPECT_EQ(Recorded<rg::SamplerStateSet>().size(), 3u);
  EXPECT_TRUE(log_.Contains("render state 97 is out of range"));
}

// Guest code can replace a handler at its address. The table must therefore hold the very address
// that a replacement is registered for, or callers through the table would bypass it.
TEST_F(D3DDevice, ARoutineReplacingTheLodBiasHandlerSeesEveryCaller) {
  EXPECT_EQ(Word(484 + 4 * console::kSamplerMipLodBias), console::kMipLodBiasHandlerAddress);
  EXPECT_EQ(Word(96 + 4 * rex::graphics::kSlopeScaledDepthBiasState), console::kSlopeScaledDepthBiasHandlerAddress);
  std::vector<uint32_t> seen;
  // The arguments arrive in guest registers: r3 the device, r4 the sampler, r5 the value. The
  // replacement calls the library's function directly, since a call through the table's address
  // would lead back to the replacement.
  fakes_.Add(Word(484 + 4 * console::kSamplerMipLodBias), [&](rex::PPCContext& ctx, uint8_t*) {
    seen.push_back(ctx.r5.u32);
    console::SetMipLodBiasState(ctx.r3.u32, ctx.r4.u32, 0);  // an override that zeroes the bias
  });
  for (uint32_t sampler = 0; sampler < 8; ++sampler) {
    rex::CallGuest(Word(484 + 4 * console::kSamplerMipLodBias), device(), sampler, 0x3F800000u);
  }
  EXPECT_EQ(seen.size(), 8u);
  // The callers passed 0x3F800000, which is 1.0f. Reading 0 shows that the library's own handler
  // did not also store the caller's value.
  EXPECT_EQ(console::GetSamplerState(device(), 3, console::kSamplerMipLodBias), 0u);
}

// Guest code may write constants straight into the device's shadow copy, and only the mask tells a
// draw to look there. The pixel shadow starts at 6016, which is 1920 + 256 * 16, right after the
// 256 vertex registers of 16 bytes.
TEST_F(D3DDevice, AShadowWriteReachesTheNextDrawOnlyWithItsBit) {
  BindVertices(4);
  // Register 0 of the pixel shadow written directly, without its bit: the
  // draw uploads nothing.
  WriteFloats(device() + 6016, {0.25f, 0.5f, 0.75f, 1.0f});
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleStrip, 0, 4);
  EXPECT_TRUE(Recorded<rg::ConstantUpload>().empty());

  // With its bit (the top one) the next draw uploads registers 0-3 and
  // clears the mask; the draw after uploads nothing again.
  WriteBE<uint64_t>(device() + 24, console::ConstantDirtyBit(0));
  // Only register 0 was written, but one bit covers four registers, so the upload has a count of
  // 4.
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleStrip, 0, 4);
  auto uploads = Recorded<rg::ConstantUpload>();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].stage, rg::ShaderStage::kPixel);
  EXPECT_EQ(uploads[0].first_register, 0u);
  EXPECT_EQ(uploads[0].count, 4u);
  float values[4];
  // The record holds the constants in host byte order, so they can be copied out as floats without
  // a swap.
  std::memcpy(values, Frame().Data(uploads[0].values).data(), sizeof(values));
  EXPECT_EQ(values[0], 0.25f);
  EXPECT_EQ(values[3], 1.0f);
  // The draw clears the mask once it has uploaded. If the bit stayed set, each later draw would
  // upload the same registers again.
  EXPECT_EQ(Mask(24), 0u);
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleStrip, 0, 4);
  EXPECT_EQ(Recorded<rg::ConstantUpload>().size(), 1u);

  // The upload is in call order: after the state change, before its draw.
  const auto& commands = Frame().commands();
  const auto upload = std::find_if(commands.begin(), commands.end(),
                                   [](const auto& c) { return std::holds_alternative<rg::ConstantUpload>(c); });
  // This must be an ASSERT: the next line dereferences the command after the upload, which is
  // undefined if none was found.
  ASSERT_NE(upload, commands.end());
  EXPECT_TRUE(std::holds_alternative<rg::StreamDraw>(*std::next(upload)));
}

TEST_F(D3DDevice, ConstantSettersMarkTheirBlocksAndDrawsUploadRuns) {
  std::vector<float> data(4 * 8);
  for (std::size_t i = 0; i < data.size(); ++i) WriteBE<float>(kData + 4 * uint32_t(i), float(i));
  // Register 30 is in block 30 / 4 = 7, and bit 63 - 7 = 56 gives the mask below. The block covers
  // registers 28-31.
  console::SetVertexShaderConstantF(device(), 30, kData, 1);
  EXPECT_EQ(Mask(16), 0x0100000000000000u) << "register 30 is marked by bit 56";
  EXPECT_EQ(ReadBE<float>(device() + 1920 + 16 * 30 + 4), 1.0f);
  // Eight registers from 0 fill blocks 0 and 1, bits 63 and 62. Together with bit 56 from before,
  // the top byte becomes 0xC0 + 0x01 = 0xC1, so marks add up until a draw.
  console::SetVertexShaderConstantF(device(), 0, kData, 8);  // blocks 0 and 1
  EXPECT_EQ(Mask(16), 0xC100000000000000u);
  // Registers 250-256 would be needed and 256 does not exist. The whole call is refused rather
  // than cut short, so not even the valid registers are marked.
  console::SetPixelShaderConstantF(device(), 250, kData, 7);  // past register 255
  EXPECT_EQ(Mask(24), 0u);
  EXPECT_TRUE(log_.Contains("outside the 256 registers"));

  BindVertices(3);
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleList, 0, 3);
  const auto uploads = Recorded<rg::ConstantUpload>();
  // Adjacent marked blocks join into one upload and a gap starts a new one: registers 0-7, then
  // 28-31. The second run starts at 28, not at 30, because uploads work in whole blocks.
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].first_register, 0u);
  EXPECT_EQ(uploads[0].count, 8u) << "blocks 0 and 1 in one run";
  EXPECT_EQ(uploads[1].first_register, 28u);
  EXPECT_EQ(uploads[1].count, 4u);
  EXPECT_EQ(Mask(16), 0u);
}

TEST_F(D3DDevice, ReferencesCountGettersAndReleasesAndTheAuditNamesLeaks) {
  // A getter adds a reference that the caller must release. The count is the word at offset 4 of
  // the resource.
  const uint32_t back_buffer = console::GetRenderTarget(device(), 0);
  ASSERT_NE(back_buffer, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(back_buffer + 4), 2u) << "the device's reference and the getter's";
  EXPECT_EQ(console::ReleaseResource(back_buffer), 1u);
  const uint32_t depth = console::GetDepthStencilSurface(device());
  EXPECT_EQ(console::ReleaseResource(depth), 1u);

  // Kept on purpose, so that the audit at the device's release has exactly one resource to report.
  const uint32_t kept = console::CreateTexture(device(), 64, 32, 1, 1, 0, 0x18280186, 0, 3);
  const uint32_t dropped = console::CreateVertexBuffer(device(), 256, 8, 0);
  // A release returns the number of references left, so 0 means either that the last one went or
  // that the call was ignored. The log and the stored count tell these apart.
  EXPECT_EQ(console::ReleaseResource(dropped), 0u);
  EXPECT_EQ(console::ReleaseResource(dropped), 0u) << "a double release is ignored";
  EXPECT_TRUE(log_.Contains("released already"));
  EXPECT_EQ(console::ReleaseResource(0x40001000), 0u);
  EXPECT_TRUE(log_.Contains("not a resource"));
  // A release function for one kind must check the resource's kind before it touches the count.
  // The texture still has its one reference afterwards.
  EXPECT_EQ(console::ReleasePixelShader(kept), 0u) << "a release of another kind is ignored";
  EXPECT_EQ(ReadBE<uint32_t>(kept + 4), 1u);

  // The audit runs as part of the device's release, so its result can be read only after this
  // call.
  ReleaseDeviceNow();
  const auto leaks = console::LastLeakAudit();
  ASSERT_EQ(leaks.size(), 1u) << "the back buffer and depth surface go with the device";
  EXPECT_EQ(leaks[0].address, kept);
  EXPECT_EQ(leaks[0].type, console::kResourceTexture);
  // One level of 64 by 32 texels at 4 bytes each, 8192 bytes.
  EXPECT_EQ(leaks[0].size, 64u * 32 * 4);
  EXPECT_TRUE(log_.Contains("1 resources left"));
  EXPECT_TRUE(log_.Contains("texture"));
  // A resource can outlive its device: it can still be released, and that takes it off the live
  // list.
  EXPECT_EQ(console::ReleaseResource(kept), 0u);
  EXPECT_TRUE(console::LiveResources().empty());
}

TEST_F(D3DDevice, BindingsRefuseReleasedResourcesAndForgetFreedOnes) {
  const uint32_t texture = console::CreateTexture(device(), 16, 16, 1, 1, 0, 0x18280186, 0, 3);
  const uint32_t other = console::CreateTexture(device(), 16, 16, 1, 1, 0, 0x18280186, 0, 3);
  // Binding adds no reference. The release on the next line therefore drops the last one while the
  // texture is still bound, and the library has to clear the sampler itself.
  console::SetTexture(device(), 3, texture);
  console::ReleaseResource(texture);
  // The release cleared the binding, in the record too.
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[1].sampler, 3u);
  EXPECT_EQ(binds[1].texture, 0u);

  console::SetTexture(device(), 4, other);
  // The address is still recognised as that of a released resource, so the call is refused and
  // sampler 4 keeps the other texture.
  console::SetTexture(device(), 4, texture);  // released: ignored
  console::SetTexture(device(), 20, other);   // no sampler 20
  console::SetRenderTarget(device(), 0, other);  // a texture is no surface
  EXPECT_TRUE(log_.Contains("was released"));
  EXPECT_TRUE(log_.Contains("sampler 20 is out of range"));
  EXPECT_TRUE(log_.Contains("is a texture; ignored"));
  const auto after = Recorded<rg::TextureBind>();
  // Two entries from sampler 3, the bind and its clearing, plus the one valid bind on sampler 4.
  // The refused calls add nothing.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2].texture, other);
  EXPECT_EQ(Recorded<rg::RenderTargetBind>().size(), 1u) << "only the device's own binding";
  console::ReleaseResource(other);
}

// A release on another thread and a bind on the render thread: whatever
// order they run in, the record never binds a texture after its release,
// and a freed texture is never the one bound. Under ThreadSanitizer the
// bindings' lock is checked too.
TEST_F(D3DDevice, ReleasesOnAnotherThreadNeverLeaveAReleasedTextureBound) {
  // All textures are made before the second thread starts and none later, so an address in the
  // record stands for one texture throughout.
  constexpr uint32_t kTextures = 200;
  std::vector<uint32_t> textures;
  for (uint32_t i = 0; i < kTextures; ++i) {
    textures.push_back(console::CreateTexture(device(), 16, 16, 1, 1, 0, 0x18280186, 0, 3));
  }
  // The only signal between the two threads: it tells the binding loop when to stop. The order of
  // binds and releases is deliberately left open.
  std::atomic<uint32_t> released{0};
  std::thread releaser([&] {
    for (uint32_t texture : textures) {
      console::ReleaseResource(texture);
      released.fetch_add(1);
    }
  });
  // Bind them in turn until every release is done.
  for (uint32_t i = 0; released.load() < kTextures && i < 400000; ++i) {
    // The loop goes on binding textures that may be gone already, and the library has to ignore
    // those. The cap of 400000 rounds ends the loop even if the releases take very long.
    console::SetTexture(device(), 0, textures[i % kTextures]);
  }
  // The join has to come before the record is read, because releases write to it from the other
  // thread.
  releaser.join();
  ASSERT_EQ(released.load(), kTextures);
  std::set<uint32_t> freed;
  uint32_t bound = 0;
  // Replays the record in order, keeping the texture last bound to sampler 0 and the set of those
  // freed. Clearing a binding is recorded as texture 0, which is never in that set.
  for (const auto& command : Frame().commands()) {
    if (const auto* bind = std::get_if<rg::TextureBind>(&command); bind != nullptr && bind->sampler == 0) {
      EXPECT_EQ(freed.count(bind->texture), 0u) << std::hex << bind->texture << " bound after its release";
      bound = bind->texture;
    } else if (const auto* change = std::get_if<rg::ResourceChange>(&command); change != nullptr && change->freed) {
      freed.insert(change->resource);
      // For a bound texture the clearing entry must come before the freed entry. In the other
      // order a reader of the record would hold a freed texture for a moment.
      EXPECT_NE(bound, change->resource) << std::hex << change->resource << " freed while bound";
    }
  }
  // Every texture was released, so whichever was bound last must have been cleared as well.
  EXPECT_EQ(bound, 0u);
}

// DrawVertices has to reach BeginVertices and EndVertices through their guest addresses. If it
// called the library's functions directly, a replacement would miss these draws.
TEST_F(D3DDevice, DrawVerticesReachesAReplacedBeginVertices) {
  struct Call {
    uint32_t device, primitive, count, stride;
  };
  std::vector<Call> calls;
  fakes_.Add(console::BeginVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    calls.push_back({ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32});
    // The address of the reserved space goes back in r3, the guest's return register. DrawVertices
    // needs it to know where to copy the vertices.
    ctx.r3.u64 = console::BeginVertices(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
  });
  int ends = 0;
  fakes_.Add(console::EndVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    ++ends;
    console::EndVertices(ctx.r3.u32);
  });
  // Each byte holds its own position, 0 to 63, so the first and last bytes checked below show that
  // all 4 * 16 bytes arrived in place.
  for (uint32_t i = 0; i < 4 * 16; ++i) WriteBE<uint8_t>(kData + i, uint8_t(i));
  console::DrawVertices(device(), console::kPrimitiveTriangleFan, 4, kData, 16);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].device, device());
  EXPECT_EQ(calls[0].primitive, console::kPrimitiveTriangleFan);
  EXPECT_EQ(calls[0].count, 4u);
  EXPECT_EQ(calls[0].stride, 16u);
  EXPECT_EQ(ends, 1);
  const auto draws = Recorded<rg::ImmediateDraw>();
  ASSERT_EQ(draws.size(), 1u);
  const auto bytes = Frame().Data(draws[0].vertices);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[0], 0u);
  EXPECT_EQ(bytes[63], 63u);
}

TEST_F(D3DDevice, AnOversizeReservationIsRefusedAndDrawsNothing) {
  struct Case {
    uint32_t count, stride;
    bool fits;
  };
  // The limit is 4194304 bytes. 262144 * 16 is exactly that and fits; one vertex more makes
  // 4194320. For the third case the product is 2 to the power of 32, so the size has to be
  // computed in more than 32 bits.
  const Case cases[] = {
      {262144, 16, true},      // exactly the immediate space
      {262145, 16, false},     // one vertex more
      {0x10000000, 16, false}, // 4 GiB: 32-bit arithmetic would wrap to 0
      {0, 20, true},
  };
  for (const Case& c : cases) {
    // A refusal returns 0. A reservation of no vertices is not a refusal and must still return an
    // address.
    const uint32_t space = console::BeginVertices(device(), console::kPrimitiveQuadList, c.count, c.stride);
    EXPECT_EQ(space != 0, c.fits) << c.count;
    // Called after refusals too, as a caller that ignores the result would do. It must then record
    // no draw.
    console::EndVertices(device());
  }
  const auto draws = Recorded<rg::ImmediateDraw>();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].count, 262144u);
  EXPECT_EQ(Frame().Data(draws[0].vertices).size(), console::kImmediateVertexBytes);
  // The empty reservation still records a draw, with a count of 0, so the two entries are the
  // first and last cases.
  EXPECT_EQ(draws[1].count, 0u);
  EXPECT_TRUE(log_.Contains("exceed the 4194304 bytes of immediate vertex space"));
  console::EndVertices(device());
  EXPECT_TRUE(log_.Contains("EndVertices: no vertices were reserved"));
}

TEST_F(D3DDevice, StreamAndIndexedDrawsStayInsideTheirBuffers) {
  BindVertices(4);
  const uint32_t indices = console::CreateIndexBuffer(device(), 12, 8, 0);
  const uint16_t values[6] = {0, 1, 2, 2, 1, 3};
  // The lock returns the guest address of the index data, and the six 16-bit indices fill the 12
  // bytes exactly.
  const uint32_t locked = console::LockIndexBuffer(indices, 0, 0, 0);
  for (int i = 0; i < 6; ++i) rex::Store<uint16_t>(locked + 2 * i, values[i]);
  console::UnlockIndexBuffer(indices);
  // Offset 8 plus 8 bytes ends at 16, beyond the 12 the buffer has.
  EXPECT_EQ(console::LockBuffer(indices, 8, 8, 0), 0u) << "a lock past the end";
  console::SetIndices(device(), indices);

  console::DrawStreamVertices(device(), console::kPrimitiveTriangleStrip, 0, 4);
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleStrip, 1, 4);   // vertex 4 is past the buffer
  console::DrawIndexedVertices(device(), console::kPrimitiveTriangleList, 0, 0, 6);
  // The largest index used is 3, and the base of 1 makes it vertex 4. That needs 5 * 20 = 100
  // bytes of the 80 bound, which can be found only by reading the indices.
  console::DrawIndexedVertices(device(), console::kPrimitiveTriangleList, 1, 0, 6);  // 3 + 1 is past the buffer
  console::DrawIndexedVertices(device(), console::kPrimitiveTriangleList, 0, 4, 3);  // indices 4-6: past the end
  // The base is signed. Treated as unsigned, -1 would become a huge vertex number instead of one
  // before the buffer.
  console::DrawIndexedVertices(device(), console::kPrimitiveTriangleList, -1, 0, 6); // index 0 - 1
  EXPECT_EQ(Recorded<rg::StreamDraw>().size(), 1u);
  const auto indexed = Recorded<rg::IndexedDraw>();
  ASSERT_EQ(indexed.size(), 1u);
  EXPECT_EQ(indexed[0].index_count, 6u);
  EXPECT_TRUE(log_.Contains("pass the end of index buffer"));
  EXPECT_TRUE(log_.Contains("need 100 bytes"));
  console::SetIndices(device(), 0);
  console::ReleaseResource(indices);
}

// A draw must find a vertex buffer on every stream its declaration uses, not just on stream 0.
TEST_F(D3DDevice, DeclarationsNameTheStreamsADrawMustFind) {
  // Stream 0 and stream 2, then the end element.
  const uint16_t streams[] = {0, 2, 255};
  // Each element takes 12 bytes, with its stream at offset 0 and its type at offset 4. Stream 255
  // with type 0xFFFFFFFF marks the end.
  for (int i = 0; i < 3; ++i) {
    WriteBE<uint16_t>(kData + 12 * i, streams[i]);
    WriteBE<uint32_t>(kData + 12 * i + 4, i == 2 ? 0xFFFFFFFF : 0x002A23B9);
  }
  const uint32_t declaration = console::CreateVertexDeclaration(kData);
  ASSERT_NE(declaration, 0u);
  // The word at offset 8 is the number of elements, without the end element.
  EXPECT_EQ(ReadBE<uint32_t>(declaration + 8), 2u);
  console::SetVertexDeclaration(device(), declaration);
  BindVertices(3);
  // Refused, because stream 2 has nothing bound yet. The same draw passes below once three
  // vertices of 12 bytes are bound there.
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleList, 0, 3);
  EXPECT_TRUE(log_.Contains("stream 2 has no vertex buffer"));
  const uint32_t second = console::CreateVertexBuffer(device(), 36, 8, 0);
  console::SetStreamSource(device(), 2, second, 0, 12);
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleList, 0, 3);
  EXPECT_EQ(Recorded<rg::StreamDraw>().size(), 1u);

  // An element list without its end within the bound is refused.
  for (uint32_t i = 0; i <= console::kMaxVertexElements; ++i) WriteBE<uint16_t>(kData + 0x1000 + 12 * i, 1);
  // The loop wrote one element more than the maximum, all on stream 1, so the search has to stop
  // at its bound instead of running on through guest memory.
  EXPECT_EQ(console::CreateVertexDeclaration(kData + 0x1000), 0u);
  console::ReleaseVertexDeclaration(declaration);
}

TEST_F(D3DDevice, ClearsResolvesAndControlPacketsAreRecordedInOrder) {
  const uint32_t texture = console::CreateTexture(device(), 64, 64, 1, 1, 1, 0x18280186, 0, 3);
  WriteFloats(kData, {0.0f, 0.5f, 1.0f, 1.0f});
  console::Clear(device(), 0, 0, console::kClearColourTargets | console::kClearDepth, 0xFF102030, 0.75f, 0, 0);
  console::Resolve(device(), 0, 0, texture, 0, 0, 0, kData, 1.0f, 0, 0);
  // The texture was created with one level, so level 1 does not exist. If this call were recorded,
  // the positions counted from the end below would shift and std::get would throw.
  console::Resolve(device(), 0, 0, texture, 0, 1, 0, 0, 1.0f, 0, 0);  // no level 1: ignored
  console::WriteGpuControlPacket(device(), 0, 64, 64);
  const auto& commands = Frame().commands();
  // Guards the subtractions below: with fewer than three commands, size() - 3 would wrap to a huge
  // index.
  ASSERT_GE(commands.size(), 3u);
  const auto& clear = std::get<rg::ClearTargets>(commands[commands.size() - 3]);
  EXPECT_EQ(clear.flags, 0x1Fu);
  EXPECT_EQ(clear.colour, 0xFF102030u);
  EXPECT_EQ(clear.depth, 0.75f);
  const auto& resolve = std::get<rg::ResolveTarget>(commands[commands.size() - 2]);
  EXPECT_EQ(resolve.texture, texture);
  EXPECT_EQ(resolve.source_slot, 0u);
  // The record names the surface as well as the slot, so a later change of the slot's binding
  // cannot alter what this resolve copies.
  EXPECT_NE(resolve.source_surface, 0u) << "the back buffer bound at creation";
  EXPECT_TRUE(resolve.has_clear_colour);
  EXPECT_EQ(resolve.clear_colour[1], 0.5f);
  const auto& packet = std::get<rg::ControlPacket>(commands.back());
  EXPECT_EQ(packet.words[1], 64u);
  console::ReleaseResource(texture);
}

// A resolve with a source rectangle copies that part alone, to the given
// destination point (the level's corner without one); the whole-target form
// carries no rectangle; an empty or inverted rectangle records nothing.
TEST_F(D3DDevice, AResolveCarriesItsRectangleAndDestinationPoint) {
  const uint32_t texture = console::CreateTexture(device(), 64, 64, 1, 1, 1, 0x18280186, 0, 3);
  const uint32_t rect = kData, dest = kData + 16, empty = kData + 32, inverted = kData + 48;
  const int32_t words[] = {-8, 40, 24, 72, 24, 8, 10, 10, 10, 20, 10, 10, 12, 5};
  for (uint32_t i = 0; i < std::size(words); ++i) WriteBE<int32_t>(kData + 4 * i, words[i]);
  console::Resolve(device(), 0, rect, texture, dest, 0, 0, 0, 1.0f, 0, 0);
  console::Resolve(device(), 0, rect, texture, 0, 0, 0, 0, 1.0f, 0, 0);
  console::Resolve(device(), 0, 0, texture, dest, 0, 0, 0, 1.0f, 0, 0);
  // Taken after the three valid resolves, so any command added by the next two calls shows as a
  // larger count.
  const std::size_t before = Frame().commands().size();
  console::Resolve(device(), 0, empty, texture, dest, 0, 0, 0, 1.0f, 0, 0);
  console::Resolve(device(), 0, inverted, texture, dest, 0, 0, 0, 1.0f, 0, 0);
  EXPECT_EQ(Frame().commands().size(), before) << "empty rectangles copy nothing";
  const auto resolves = Recorded<rg::ResolveTarget>();
  ASSERT_GE(resolves.size(), 3u);
  // The three valid resolves are the last ones recorded, so they are counted from the end in call
  // order.
  const rg::ResolveTarget& to_point = resolves[resolves.size() - 3];
  EXPECT_TRUE(to_point.has_rect);
  // The negative left edge is recorded as given: the rectangle is neither clipped to the surface
  // nor moved to 0.
  EXPECT_EQ((std::array<int32_t, 4>{to_point.rect[0], to_point.rect[1], to_point.rect[2], to_point.rect[3]}),
            (std::array<int32_t, 4>{-8, 40, 24, 72}));
  EXPECT_EQ(to_point.dest_x, 24);
  EXPECT_EQ(to_point.dest_y, 8);
  const rg::ResolveTarget& to_corner = resolves[resolves.size() - 2];
  EXPECT_TRUE(to_corner.has_rect);
  EXPECT_EQ(to_corner.dest_x, 0);
  EXPECT_EQ(to_corner.dest_y, 0);
  EXPECT_FALSE(resolves.back().has_rect) << "without a rectangle the whole target is copied";
  console::ReleaseResource(texture);
}

TEST_F(D3DDevice, ViewportsAndClipPlanesRoundTrip) {
  // The block is six words: x, y, width and height as integers, then the near and far depth as
  // floats. That makes the 24 bytes claimed for the result below.
  WriteBE<uint32_t>(kData, 0);
  WriteBE<uint32_t>(kData + 4, 256);
  WriteBE<uint32_t>(kData + 8, 512);
  WriteBE<uint32_t>(kData + 12, 256);
  WriteFloats(kData + 16, {0.0f, 1.0f});
  console::SetViewport(device(), kData);
  Claim(kData + 0x100, 24);
  console::GetViewport(device(), kData + 0x100);
  EXPECT_EQ(ReadBE<uint32_t>(kData + 0x104), 256u);
  EXPECT_EQ(ReadBE<uint32_t>(kData + 0x108), 512u);
  EXPECT_EQ(ReadBE<float>(kData + 0x114), 1.0f);
  // A colour target bound to slot 0 takes the viewport of its whole
  // surface (recorded too); one of another slot leaves the viewport.
  const uint32_t surface = console::CreateSurface(device(), 320, 180, 0x18280186, 0, 0);
  // Fetched before slot 0 is replaced, so that it can be bound again. The getter's reference is
  // released once that is done.
  const uint32_t back_buffer = console::GetRenderTarget(device(), 0);
  console::SetRenderTarget(device(), 1, surface);
  console::GetViewport(device(), kData + 0x100);
  EXPECT_EQ(ReadBE<uint32_t>(kData + 0x108), 512u) << "slot 1";
  console::SetRenderTarget(device(), 0, surface);
  console::GetViewport(device(), kData + 0x100);
  EXPECT_EQ((std::vector<uint32_t>{ReadBE<uint32_t>(kData + 0x100), ReadBE<uint32_t>(kData + 0x104),
                                   ReadBE<uint32_t>(kData + 0x108), ReadBE<uint32_t>(kData + 0x10C)}),
            (std::vector<uint32_t>{0, 0, 320, 180}));
  EXPECT_EQ(Recorded<rg::ViewportSet>().back().width, 320u);
  EXPECT_EQ(Recorded<rg::ViewportSet>().back().height, 180u);
  console::SetRenderTarget(device(), 0, back_buffer);
  console::ReleaseResource(back_buffer);
  EXPECT_EQ(Recorded<rg::ViewportSet>().back().width, 1280u) << "the back buffer's again";
  console::SetRenderTarget(device(), 1, 0);
  console::ReleaseResource(surface);
  WriteFloats(kData + 0x200, {-1.0f, 1.0f, 0.0f, 0.5f});
  // Plane 0 is valid and plane 6 is out of range, so only one entry is recorded.
  console::SetClipPlane(device(), 0, kData + 0x200);
  console::SetClipPlane(device(), 6, kData + 0x200);
  const auto planes = Recorded<rg::ClipPlaneSet>();
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_EQ(planes[0].plane[3], 0.5f);
}

// Each bind records a full description of the resource and not only its address, so the frame can
// be read without going back to the guest's headers.
TEST_F(D3DDevice, BindingsCarryTheDescriptionsTheLibraryChecked) {
  const uint32_t texture = console::CreateTexture(device(), 64, 32, 1, 2, 0, 0x18280186, 0, 3);
  // The word at offset 12 of a texture is the address of its texels; for vertex and index buffers
  // the data address is at offset 20.
  const uint32_t base = ReadBE<uint32_t>(texture + 12);
  // A header the game built, without texels yet.
  Claim(kData + 0x400, 40);
  ASSERT_NE(console::XgSetTextureHeaderA(16, 16, 1, 0, 0x18280152, 0, 0, 0, 0, kData + 0x400, 0, 0), 0u);
  console::SetTexture(device(), 0, texture);
  console::SetTexture(device(), 1, kData + 0x400);
  const auto textures = Recorded<rg::TextureBind>();
  ASSERT_EQ(textures.size(), 2u);
  // The size covers both levels: 64 * 32 * 4 = 8192 bytes, then 32 * 16 * 4 = 2048, together
  // 10240.
  const rg::TextureDescription expected{3, 0x18280186, 64, 32, 1, 1, 2, base, 64 * 32 * 4 + 32 * 16 * 4};
  EXPECT_EQ(textures[0].description, expected);
  EXPECT_EQ(textures[1].description.format, 0x18280152u);
  EXPECT_EQ(textures[1].description.data, 0u) << "no texels yet";

  const uint32_t vertices = console::CreateVertexBuffer(device(), 96, 8, 0);
  const uint32_t indices = console::CreateIndexBuffer(device(), 12, 8, 0);
  console::SetStreamSource(device(), 0, vertices, 16, 20);
  console::SetIndices(device(), indices);
  // The stream starts at offset 16, but the description still gives the whole buffer: its full 96
  // bytes from the start of its data.
  EXPECT_EQ(Recorded<rg::StreamBind>().back().description, (rg::BufferDescription{ReadBE<uint32_t>(vertices + 20), 96}));
  EXPECT_EQ(Recorded<rg::IndexBind>().back().description, (rg::BufferDescription{ReadBE<uint32_t>(indices + 20), 12}));

  // Position and colour, then the end element.
  WriteBytes(kData, "\x00\x00\x00\x00\x00\x2A\x23\xB9\x00\x00\x00\x00"
                    "\x00\x00\x00\x0C\x00\x18\x28\x86\x00\x0A\x01\x00"
                    "\x00\xFF\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 36);
  const uint32_t declaration = console::CreateVertexDeclaration(kData);
  console::SetVertexDeclaration(device(), declaration);
  const auto declarations = Recorded<rg::DeclarationBind>();
  ASSERT_EQ(declarations.back().element_count, 2u);
  const auto bytes = Frame().Data(declarations.back().elements);
  ASSERT_EQ(bytes.size(), 2 * sizeof(rg::VertexElementDescription));
  rg::VertexElementDescription colour;
  // The second element is copied out of the record's raw bytes, which avoids reading a struct
  // through a pointer of another type.
  std::memcpy(&colour, bytes.data() + sizeof(rg::VertexElementDescription), sizeof(colour));
  EXPECT_EQ(colour.offset, 12u);
  EXPECT_EQ(colour.type, console::kElementColour.code);
  EXPECT_EQ(colour.usage, console::kUsageColour);
  EXPECT_EQ(colour.usage_index, 1u);

  WriteBE<uint32_t>(kData + 0x100, 0x56530205);
  WriteBE<uint32_t>(kData + 0x104, 7);
  const uint32_t shader = console::CreateVertexShader(kData + 0x100);
  console::SetVertexShader(device(), shader);
  const auto shaders = Recorded<rg::ShaderBind>();
  EXPECT_EQ(shaders.back().description.word_count, 2u);
  EXPECT_EQ(shaders.back().description.words[0], 0x56530205u);
  EXPECT_EQ(shaders.back().description.words[1], 7u);

  WriteBE<uint32_t>(kData + 0x200, 0);
  const uint32_t surface = console::CreateSurface(device(), 320, 180, 0x18280186, 0, 0);
  console::SetRenderTarget(device(), 1, surface);
  EXPECT_EQ(Recorded<rg::RenderTargetBind>().back().description, (rg::SurfaceDescription{320, 180, 0x18280186, 0}));
  // The first depth entry comes from the device's creation, with the back buffer's size of 1280 by
  // 720.
  EXPECT_EQ(Recorded<rg::DepthStencilBind>().front().description, (rg::SurfaceDescription{1280, 720, 0x1A220197, 0}))
      << "the device's own depth surface";
  // Level 1 exists here, since the texture was created with two. The description is still that of
  // the whole texture, not of the level.
  console::Resolve(device(), 0, 0, texture, 0, 1, 0, 0, 1.0f, 0, 0);
  EXPECT_EQ(Recorded<rg::ResolveTarget>().back().description, expected);

  console::SetVertexShader(device(), 0);
  console::SetRenderTarget(device(), 1, 0);
  console::SetStreamSource(device(), 0, 0, 0, 0);
  console::SetIndices(device(), 0);
  console::SetVertexDeclaration(device(), 0);
  console::SetTexture(device(), 0, 0);
  for (uint32_t resource : {texture, vertices, indices, surface}) console::ReleaseResource(resource);
  console::ReleaseVertexShader(shader);
  console::ReleaseVertexDeclaration(declaration);
}

TEST_F(D3DDevice, ContentChangesAndFreesAreMarkedWhereTheyHappen) {
  const uint32_t texture = console::CreateTexture(device(), 16, 16, 1, 1, 0, 0x18280186, 0, 3);
  const uint32_t buffer = console::CreateVertexBuffer(device(), 64, 8, 0);
  Claim(kData, 0x600);
  // A call, the resource its entry must name, and whether that entry must report a free.
  struct ChangeCase {
    const char* what;
    std::function<void()> call;
    uint32_t resource;  // 0: no change recorded
    bool freed;
  };
  // The order matters: the data address case needs the header written just before it, and the
  // release comes last because the first case locks the same buffer. The lambdas capture by
  // reference and run in the loop below.
  const ChangeCase cases[] = {
      {"a buffer lock", [&] { console::LockBuffer(buffer, 0, 0, 0); }, buffer, false},
      {"a texture lock", [&] { console::LockTextureRect(texture, 0, kData, 0, 0); }, texture, false},
      {"a read-only lock", [&] { console::LockTextureRect(texture, 0, kData, 0, console::kLockReadOnly); }, 0, false},
      {"a header the game writes",
       [&] { console::XgSetTextureHeaderA(8, 8, 1, 0, 0x18280186, 0, 0, 0, 0, kData + 0x100, 0, 0); }, kData + 0x100,
       false},
      {"its data address", [&] { console::XgSetTextureHeaderD(kData + 0x100, kData + 0x200); }, kData + 0x100, false},
      {"a release", [&] { console::ReleaseResource(buffer); }, buffer, true},
  };
  for (const auto& c : cases) {
    // Only commands added after this mark belong to the case, so entries from creation or earlier
    // cases are not counted.
    const std::size_t mark = Frame().commands().size();
    c.call();
    std::vector<rg::ResourceChange> changes;
    for (std::size_t i = mark; i < Frame().commands().size(); ++i) {
      if (const auto* change = std::get_if<rg::ResourceChange>(&Frame().commands()[i])) changes.push_back(*change);
    }
    if (c.resource == 0) {
      EXPECT_TRUE(changes.empty()) << c.what;
      continue;
    }
    // One call gives exactly one entry; a second one would report the same change twice.
    ASSERT_EQ(changes.size(), 1u) << c.what;
    EXPECT_EQ(changes[0].resource, c.resource) << c.what;
    EXPECT_EQ(changes[0].freed, c.freed) << c.what;
  }
  console::ReleaseResource(texture);
}

// The frame's record refers to guest memory by address. Freeing that memory before the frame is
// handed over would let a new allocation overwrite what a recorded draw still has to read.
TEST_F(D3DDevice, FreedMemoryStaysUntilTheFrameThatNamedItIsPresented) {
  const uint32_t buffer = console::CreateVertexBuffer(device(), 4096, 8, 0);
  const uint32_t data = ReadBE<uint32_t>(buffer + 20);
  console::HeapExtent extent;
  console::SetStreamSource(device(), 0, buffer, 0, 16);
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleList, 0, 3);
  console::ReleaseResource(buffer);
  EXPECT_TRUE(console::FindHeapExtent(data, extent)) << "the frame drew from it";
  // The resource's header is a heap block of its own and has to be kept along with its data.
  EXPECT_TRUE(console::FindHeapExtent(buffer, extent));
  console::Present(device());
  EXPECT_FALSE(console::FindHeapExtent(data, extent));
  EXPECT_FALSE(console::FindHeapExtent(buffer, extent));

  // A release with the device gone frees at once; so does the device's own.
  const uint32_t texture = console::CreateTexture(device(), 16, 16, 1, 1, 0, 0x18280186, 0, 3);
  const uint32_t texels = ReadBE<uint32_t>(texture + 12);
  console::ReleaseResource(texture);
  // This texture was neither bound nor drawn, yet its memory is kept too: with a live device, a
  // release waits for the end of the frame.
  EXPECT_TRUE(console::FindHeapExtent(texels, extent));
  ReleaseDeviceNow();
  EXPECT_FALSE(console::FindHeapExtent(texels, extent)) << "the device's release returns it";
  // Device 0 makes a buffer without a device. No frame can refer to it, so its release returns the
  // memory at once.
  const uint32_t late = console::CreateVertexBuffer(0, 64, 8, 0);
  const uint32_t late_data = ReadBE<uint32_t>(late + 20);
  console::ReleaseResource(late);
  EXPECT_FALSE(console::FindHeapExtent(late_data, extent));
}

// A draw records where its data is, so changing a buffer after the draw can change what that draw
// shows. The library logs this once for a buffer, so a guest that locks it again and again does
// not flood the log.
TEST_F(D3DDevice, AChangeOfWhatTheFrameDrewIsLoggedOnce) {
  const uint32_t first = BindVertices(4);
  console::DrawStreamVertices(device(), console::kPrimitiveTriangleList, 0, 3);
  const uint32_t untouched = console::CreateVertexBuffer(device(), 64, 8, 0);
  console::LockBuffer(untouched, 0, 0, 0);
  EXPECT_FALSE(log_.Contains("before its contents changed")) << "not drawn";
  console::LockBuffer(first, 0, 0, 0);
  console::LockBuffer(first, 0, 0, 0);
  std::size_t lines = 0;
  // The comparison yields a bool, which adds 1 for each matching line.
  for (const auto& line : log_.Lines()) lines += line.find("before its contents changed") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(log_.Contains(fmt::format("{:08X}", first)));
  console::SetStreamSource(device(), 0, 0, 0, 0);
  console::ReleaseResource(first);
  console::ReleaseResource(untouched);
}

TEST_F(D3DDevice, PresentHandsTheFrameToTheGraphicsSystemOrKeepsIt) {
  vk8test::FrameKeeper graphics;
  rg::SetCurrentGraphicsSystem(&graphics);
  console::SetRenderState(device(), 14, 6);
  console::Present(device());
  console::SetRenderState(device(), 14, 0);
  console::Present(device());
  // Cleared before the later presents, which need the case without a graphics system. It also
  // keeps the global pointer from outliving the local object.
  rg::SetCurrentGraphicsSystem(nullptr);
  const vk8test::FrameKeeper::Frames frames = graphics.Take();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->frame_number(), 0u);
  EXPECT_EQ(frames[1]->frame_number(), 1u);
  // The second record starts with what the device holds (the cull mode of
  // the first frame among its states, the back buffer, the depth surface and
  // the viewport of the creation), then its own change.
  const auto& last = frames[1]->commands();
  ASSERT_FALSE(last.empty());
  // The frame's own change has to come after the restated states. In the other order the old cull
  // mode of 6 would win.
  EXPECT_EQ(std::get<rg::RenderStateSet>(last.back()).value, 0u);
  std::vector<uint32_t> cull_values;
  std::size_t render_states = 0, sampler_states = 0;
  bool back_buffer = false, depth = false, viewport = false;
  for (const auto& command : last) {
    if (const auto* set = std::get_if<rg::RenderStateSet>(&command)) {
      ++render_states;
      if (set->state == 14) cull_values.push_back(set->value);
    }
    sampler_states += std::holds_alternative<rg::SamplerStateSet>(command);
    if (const auto* bind = std::get_if<rg::RenderTargetBind>(&command)) back_buffer |= bind->slot == 0 && bind->surface != 0;
    if (const auto* bind = std::get_if<rg::DepthStencilBind>(&command)) depth |= bind->surface != 0;
    if (const auto* set = std::get_if<rg::ViewportSet>(&command)) viewport |= set->width == 1280 && set->height == 720;
    // States carry over to a new frame, but draws do not, or they would be drawn twice.
    EXPECT_FALSE(std::holds_alternative<rg::StreamDraw>(command) || std::holds_alternative<rg::ImmediateDraw>(command));
  }
  // 6 is the value left by the first frame, restated at the start, and 0 is this frame's own
  // change.
  EXPECT_EQ(cull_values, (std::vector<uint32_t>{6, 0}));
  // Every render state is restated once, and the one explicit change adds the extra entry.
  EXPECT_EQ(render_states, console::kRenderStateCount + 1);
  EXPECT_EQ(sampler_states, console::kSamplerCount * console::kSamplerStateCount);
  EXPECT_TRUE(back_buffer && depth && viewport);
  // Both frames went to the graphics system, so the device kept none.
  EXPECT_EQ(console::LastPresentedFrame(device()), nullptr);
  EXPECT_EQ(ReadBE<uint32_t>(device() + 8), 2u) << "presents counted";

  // Without a graphics system the device keeps the frame.
  console::WriteGpuControlPacket(device(), 0, 64, 64);
  console::Present(device());
  const auto kept = console::LastPresentedFrame(device());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->frame_number(), 2u);
  EXPECT_TRUE(std::holds_alternative<rg::ControlPacket>(kept->commands().back()));
  // The kept frame has the restated states plus one control packet, so the new frame is exactly
  // one command shorter.
  EXPECT_EQ(Frame().commands().size(), kept->commands().size() - 1) << "a new frame starts with the states alone";
}

// Uses a plain TEST, because the fixture already has a device and this case needs to start without
// one.
TEST(D3DDeviceCreation, AFailedCreationLeavesNoDevice) {
  vk8test::LogCapture log;
  rex::InitializeGuestMemory();
  console::ResetDirect3DForTesting();
  constexpr uint32_t kParams = 0x40000000, kOut = 0x40000100;
  std::memset(rex::GuestToHost(kParams), 0, 132);
  rex::Store<uint32_t>(kParams, 1280);
  rex::Store<uint32_t>(kParams + 4, 720);
  // A nonzero marker, so the zero read below proves that the failed call wrote the output itself.
  rex::Store<uint32_t>(kOut, 0xDEADBEEF);
  // Affects only the next creation. The second failure below comes from the parameters alone.
  console::FailNextDeviceCreationForTesting();
  EXPECT_LT(console::CreateDevice(0, 1, 0, 0, kParams, kOut), 0);
  EXPECT_EQ(rex::Load<uint32_t>(kOut), 0u);
  // A width of 9000 has to be refused by the check on sizes, before anything is created for it.
  rex::Store<uint32_t>(kParams, 9000);  // past the device limits
  EXPECT_LT(console::CreateDevice(0, 1, 0, 0, kParams, kOut), 0);
  EXPECT_EQ(rex::Load<uint32_t>(kOut), 0u);
  EXPECT_TRUE(log.Contains("outside the device limits"));
  // These parameters are at the same guest address as the other tests' data, so the block is left
  // zeroed.
  std::memset(rex::GuestToHost(kParams), 0, 132);
}

}  // namespace

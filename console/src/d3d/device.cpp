// The device: creation and release, state, draws, targets and the frame
// record.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <spdlog/logger.h>

#include "console/heap.h"
#include "d3d_internal.h"
#include "rex/graphics/graphics_system.h"
#include "rex/ppc/guest_call.h"

namespace console {

namespace rg = rex::graphics;
using d3d::Log;

namespace d3d {
namespace {

// One vertex stream as SetStreamSource bound it, with offset and stride in bytes. Buffer 0 means
// nothing is bound; UnbindEverywhere clears the buffer alone, so offset and stride mean something
// only while the buffer is not 0.
struct StreamBinding {
  uint32_t buffer = 0;
  uint32_t offset = 0;
  uint32_t stride = 0;
};

// The vertices promised between BeginVertices and EndVertices. It keeps the draw's parameters,
// because EndVertices is given nothing but the device.
struct Reservation {
  bool open = false;
  // A reservation that was too large stays open with this set, so that the matching EndVertices
  // closes it quietly instead of reporting that nothing was reserved.
  bool refused = false;
  uint32_t primitive = 0;
  uint32_t count = 0;
  uint32_t stride = 0;
};

// The host side of a device: bindings and the frame being recorded. State
// values live in the guest record. The frame, the set of resources it drew
// and the resource bindings are guarded by frame_mutex: other threads record
// resource changes, and a release on any thread unbinds the resource.
struct DeviceState {
  // Guest address of the device's record, which is also its key in Devices::by_address.
  uint32_t address = 0;
  // The surfaces CreateDevice made for the device. They are kept apart from the bindings below, so
  // that ReleaseDevice still finds them after the game has bound other targets.
  uint32_t back_buffer = 0;
  uint32_t depth_surface = 0;
  std::array<uint32_t, kRenderTargetSlots> render_targets{};
  uint32_t depth_stencil = 0;
  std::array<uint32_t, kSamplerCount> textures{};
  uint32_t declaration = 0;
  uint32_t vertex_shader = 0;
  uint32_t pixel_shader = 0;
  uint32_t indices = 0;
  std::array<StreamBinding, kStreamCount> streams{};
  // Host copy of the viewport: GetViewport answers from it and RestateDevice puts it into each new
  // record.
  rg::ViewportSet viewport{};
  // The clip planes set so far (a record restates them).
  std::array<std::optional<rg::ClipPlaneSet>, kClipPlaneCount> clip_planes{};
  Reservation reservation;
  // Recursive: a draw holds it over its checks of the bindings and the
  // records it adds.
  std::recursive_mutex frame_mutex;
  // Set from CreateDevice on: Present moves the record out and puts a new one in under one hold of
  // the lock, so Record can use it without a null check.
  std::unique_ptr<rg::FrameRecord> frame;
  std::unordered_set<uint32_t> drawn;  // buffers and textures the frame's draws read
  // Textures a resolve of this device wrote, in any frame so far, until freed.
  std::unordered_set<uint32_t> resolved;
  // Filled by a Present that finds no graphics system, and emptied by one that hands its frame to
  // a system.
  std::shared_ptr<const rg::FrameRecord> last_presented;
  // Taken from the creation parameters. WaitForVerticalBlank waits for the values 1 to
  // kMaxPresentationInterval and lets the others through at once.
  uint32_t presentation_interval = 0;
  // The vertical blank the last present went out on; empty before the first.
  std::optional<std::chrono::steady_clock::time_point> last_blank;

  // The record in guest memory, looked up from the address at each call. Its fields are in guest
  // byte order and convert as they are read and written.
  GraphicsDevice& guest() const { return *rex::GuestRef<GraphicsDevice>(address); }
  // Takes the frame lock itself. Callers that already hold it, such as the draws, may still call
  // this because the mutex is recursive.
  void Record(const rg::FrameCommand& command) {
    std::lock_guard lock(frame_mutex);
    frame->Add(command);
  }
  // A binding changed and recorded as one step, so that a release on
  // another thread sees the binding and the frame agree. The resource was
  // checked before; a release that came in between has already unbound it
  // everywhere, so it is looked up again under the lock and not bound.
  template <typename T> void Bind(T& binding, T value, uint32_t resource, const rg::FrameCommand& command,
                                  const char* operation) {
    std::lock_guard lock(frame_mutex);
    if (resource != 0 && LookUpResource(resource) == ResourceState::kReleased) {
      Log()->error("{}: {:08X} was released meanwhile; ignored", operation, resource);
      return;
    }
    binding = value;
    frame->Add(command);
  }
  // For commands with a payload of variable length: attach names the member of the command through
  // which the record refers to the bytes. Callers pass spans over local vectors, so the bytes need
  // be valid only during the call.
  template <typename Command>
  void RecordWithData(Command command, rg::DataRange Command::*attach, std::span<const uint8_t> bytes) {
    std::lock_guard lock(frame_mutex);
    frame->AddWithData(command, attach, bytes);
  }
};

// The devices of the process and what they share. Code that needs both locks takes this mutex
// first and a device's frame_mutex second, as UnbindEverywhere and RecordResourceChange do; the
// opposite order could deadlock with them.
struct Devices {
  std::mutex mutex;
  std::unordered_map<uint32_t, std::unique_ptr<DeviceState>> by_address;
  // What was still alive when a device was last released, for LastLeakAudit.
  std::vector<LiveResource> last_audit;
  // Released records and their data (0: none), freed after the next present.
  std::vector<std::pair<uint32_t, uint32_t>> frees_after_frame;
  // A change of something a frame drew before has been logged.
  std::atomic<bool> change_after_draw_logged{false};
};

// Made on first use and never deleted, so no destructor runs at exit and other threads or static
// destructors can still use it then.
Devices& AllDevices() {
  static auto* devices = new Devices;
  return *devices;
}

// One-shot switch for tests: the next CreateDevice reads and clears it in one step, so exactly one
// creation fails.
std::atomic<bool> g_fail_next_creation{false};

// Looks the device up under the lock but returns a bare pointer after letting it go. The states
// are held by unique_ptr, so adding other devices does not move them; the pointer stays good until
// ReleaseDevice takes the entry out. An unknown address is logged under the caller's name and
// gives null.
DeviceState* FindDevice(uint32_t device, const char* operation) {
  Devices& devices = AllDevices();
  std::lock_guard lock(devices.mutex);
  auto it = devices.by_address.find(device);
  if (it == devices.by_address.end()) {
    Log()->error("{}: {:08X} is not a device", operation, device);
    return nullptr;
  }
  return it->second.get();
}

// The check in front of the array accesses by a number the game passes. count must be at least 1,
// because the message prints count - 1 as the highest index.
bool InRange(uint32_t index, uint32_t count, const char* what, const char* operation) {
  if (index < count) return true;
  Log()->error("{}: {} {} is out of range (0 to {}); ignored", operation, what, index, count - 1);
  return false;
}

// Blocks count from the top bit down: block 0 (registers 0 to 3) is 0x8000000000000000 and block
// 63 (registers 252 to 255) is 1. block must be below 64, or the shift amount wraps.
constexpr uint64_t BlockBit(uint32_t block) { return uint64_t{1} << (63 - block); }

// Uploads the changed constant blocks of both stages into the record (runs
// of neighbouring blocks as one upload) and clears the masks.
void FlushConstants(DeviceState& state) {
  GraphicsDevice& device = state.guest();
  // Holds references into the guest record, not copies, so that clearing the mask through it
  // clears the device's own.
  struct Stage {
    rg::ShaderStage stage;
    be<uint64_t>& mask;
    be<float> (&shadow)[kConstantRegisterCount][4];
  };
  for (Stage stage : {Stage{rg::ShaderStage::kVertex, device.VertexConstantDirty, device.VertexConstants},
                      Stage{rg::ShaderStage::kPixel, device.PixelConstantDirty, device.PixelConstants}}) {
    const uint64_t mask = stage.mask;
    if (mask == 0) continue;
    for (uint32_t block = 0; block < 64;) {
      if ((mask & BlockBit(block)) == 0) {
        ++block;
        continue;
      }
      // Start of a run. With blocks 2 and 3 dirty, first is 2 and block stops at 4: registers 8 to
      // 15 go out as one upload of 32 floats.
      const uint32_t first = block;
      while (block < 64 && (mask & BlockBit(block)) != 0) ++block;
      std::vector<float> values;
      values.reserve((block - first) * 16);
      for (uint32_t reg = first * 4; reg < block * 4; ++reg) {
        // Each component is converted from guest to host byte order here, so the upload holds
        // plain host floats.
        for (const auto& component : stage.shadow[reg]) values.push_back(component);
      }
      state.RecordWithData(
          rg::ConstantUpload{stage.stage, first * 4, (block - first) * 4, {}}, &rg::ConstantUpload::values,
          std::span(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float)));
    }
    // Clears the bits just uploaded, so the next draw sends nothing for this stage until
    // SetConstants or RestateDevice sets bits again.
    stage.mask = 0;
  }
}

// The streams a draw reads: those the bound declaration names, else stream 0.
std::vector<uint32_t> StreamsInUse(const DeviceState& state) {
  std::vector<uint32_t> streams;
  if (state.declaration != 0 && LookUpResource(state.declaration) == ResourceState::kLive) {
    const uint32_t count = rex::GuestRef<DeclarationRecord>(state.declaration)->ElementCount;
    const auto elements = rex::GuestRef<VertexElement>(state.declaration + sizeof(DeclarationRecord));
    // ElementCount comes from guest memory, so kMaxVertexElements bounds the walk whatever it
    // says.
    for (uint32_t i = 0; i < count && i < kMaxVertexElements; ++i) {
      const uint32_t stream = elements[i].Stream;
      // Keeps each stream once, in the order of first mention: elements on streams 0, 0 and 1 give
      // {0, 1}.
      if (std::find(streams.begin(), streams.end(), stream) == streams.end()) streams.push_back(stream);
    }
  }
  // Reached without a live declaration and also with a declaration of no elements, so callers get
  // at least one stream.
  if (streams.empty()) streams.push_back(0);
  return streams;
}

// Notes what a draw reads: the buffers of the streams in use (not for an
// immediate draw), the index buffer of an indexed draw and the bound textures.
void NoteDrawn(DeviceState& state, bool streams, bool indexed) {
  const std::vector<uint32_t> in_use = streams ? StreamsInUse(state) : std::vector<uint32_t>{};
  std::lock_guard lock(state.frame_mutex);
  for (uint32_t stream : in_use) {
    // The stream number comes from the guest's declaration and may lie beyond the array, hence the
    // bound before the access. RecordResourceChange uses the resulting set to notice contents that
    // change after a draw.
    if (stream < kStreamCount && state.streams[stream].buffer != 0) state.drawn.insert(state.streams[stream].buffer);
  }
  if (indexed && state.indices != 0) state.drawn.insert(state.indices);
  for (uint32_t texture : state.textures) {
    if (texture != 0) state.drawn.insert(texture);
  }
}

// The bytes of a declaration's elements as the frame record describes them.
std::vector<rg::VertexElementDescription> DescribeDeclaration(uint32_t declaration) {
  std::vector<rg::VertexElementDescription> elements;
  ResourceInfo info;
  if (declaration == 0 || LookUpResource(declaration, &info) != ResourceState::kLive ||
      info.size < sizeof(DeclarationRecord)) {
    return elements;
  }
  // The number of elements the allocation can hold. The size test above keeps this unsigned
  // subtraction from wrapping, and the minimum below keeps a too large ElementCount from reading
  // past the record.
  const uint64_t room = (info.size - sizeof(DeclarationRecord)) / sizeof(VertexElement);
  const uint32_t count = uint32_t(std::min<uint64_t>(rex::GuestRef<DeclarationRecord>(declaration)->ElementCount, room));
  const auto source = rex::GuestRef<VertexElement>(declaration + sizeof(DeclarationRecord));
  for (uint32_t i = 0; i < count; ++i) {
    rg::VertexElementDescription element;
    element.stream = source[i].Stream;
    element.offset = source[i].Offset;
    element.type = source[i].Type;
    element.usage = source[i].Usage;
    element.usage_index = source[i].UsageIndex;
    elements.push_back(element);
  }
  return elements;
}

// The first words of a shader's microcode.
rg::ShaderDescription DescribeShader(uint32_t shader) {
  rg::ShaderDescription description;
  // For shader 0, or one that is no longer live, the description stays empty, which is what an
  // unbinding records.
  if (shader == 0 || LookUpResource(shader) != ResourceState::kLive) return description;
  const uint32_t microcode = rex::GuestRef<ShaderRecord>(shader)->Microcode;
  for (uint32_t i = 0; i < rg::kShaderDescriptionWords; ++i) {
    const uint32_t word = microcode + 4 * i;
    // Stops at the first word that cannot be read. The comparison with microcode catches an
    // address that wraps: from 0xFFFFFFFC the second word would be at 0.
    if (microcode == 0 || word < microcode || !GuestRangeFits(word, 4)) break;
    description.words[i] = rex::Load<uint32_t>(word);
    // Raised only after the word was loaded, so word_count covers exactly the words that were
    // filled in.
    description.word_count = i + 1;
  }
  return description;
}

// Whether every stream in use holds vertices 0 .. vertex_end - 1.
bool StreamsHold(const DeviceState& state, uint64_t vertex_end, const char* operation) {
  for (uint32_t stream : StreamsInUse(state)) {
    // Stream numbers come from the declaration in guest memory, so the bound must be tested before
    // the array is indexed.
    if (stream >= kStreamCount || state.streams[stream].buffer == 0) {
      Log()->error("{}: stream {} has no vertex buffer; the draw is ignored", operation, stream);
      return false;
    }
    const StreamBinding& binding = state.streams[stream];
    ResourceInfo info;
    LookUpResource(binding.buffer, &info);
    // The last vertex counts with its full stride: offset 16 and 100 vertices of 32 bytes need 16
    // + 3200 = 3216 bytes. vertex_end is 64 bits wide, so the product is not cut to 32 bits.
    const uint64_t needed = binding.offset + vertex_end * binding.stride;
    if (needed > info.size) {
      Log()->error("{}: {} vertices of stream {} need {} bytes of buffer {:08X}, which has {}; the draw is ignored",
                   operation, vertex_end, stream, needed, binding.buffer, info.size);
      return false;
    }
  }
  return true;
}

// The guest calls a state's handler through a table, with the device and the value but no state
// number. A function for each K carries the number in its own address; the three templates below
// do the same for the other tables.
template <uint32_t K> void RenderStateHandler(uint32_t device, uint32_t value) { SetRenderState(device, K, value); }
template <uint32_t K> uint32_t RenderStateReader(uint32_t device) { return GetRenderState(device, K); }
template <uint32_t K> void SamplerStateHandler(uint32_t device, uint32_t sampler, uint32_t value) {
  SetSamplerState(device, sampler, K, value);
}
template <uint32_t K> uint32_t SamplerStateReader(uint32_t device, uint32_t sampler) {
  return GetSamplerState(device, sampler, K);
}
// Sampler-state handler 7 is the named LOD-bias routine.
template <uint32_t K> constexpr auto kSamplerHandler = &SamplerStateHandler<K>;
// Gives the same result as SamplerStateHandler for this state; only the routine behind the address
// differs.
template <> constexpr auto kSamplerHandler<kSamplerMipLodBias> = &SetMipLodBiasState;

// The address of render-state handler K and sampler-state handler K: the
// game's own for the two it holds, else one of our range.
template <uint32_t K> uint32_t RenderHandlerAddress() {
  if constexpr (K == rex::graphics::kSlopeScaledDepthBiasState) {
    return kSlopeScaledDepthBiasHandlerAddress;
  } else {
    return rex::HostRoutineAddress<&RenderStateHandler<K>>();
  }
}
template <uint32_t K> uint32_t SamplerHandlerAddress() {
  if constexpr (K == kSamplerMipLodBias) {
    return kMipLodBiasHandlerAddress;
  } else {
    return rex::HostRoutineAddress<kSamplerHandler<K>>();
  }
}

// Expands to one address per index. The index sequence counts up from 0, so entry k of the array
// is the handler of state k, the order in which CreateDevice copies it into the guest record. The
// three functions below work alike.
template <std::size_t... K> std::array<uint32_t, sizeof...(K)> RenderHandlers(std::index_sequence<K...>) {
  return {RenderHandlerAddress<K>()...};
}
template <std::size_t... K> std::array<uint32_t, sizeof...(K)> RenderReaders(std::index_sequence<K...>) {
  return {rex::HostRoutineAddress<&RenderStateReader<K>>()...};
}
template <std::size_t... K> std::array<uint32_t, sizeof...(K)> SamplerHandlers(std::index_sequence<K...>) {
  return {SamplerHandlerAddress<K>()...};
}
template <std::size_t... K> std::array<uint32_t, sizeof...(K)> SamplerReaders(std::index_sequence<K...>) {
  return {rex::HostRoutineAddress<&SamplerStateReader<K>>()...};
}

// Built on the first call and kept, so each device gets the same addresses and the address getters
// further down agree with them.
const auto& RenderHandlerTable() {
  static const auto table = RenderHandlers(std::make_index_sequence<kRenderStateCount>());
  return table;
}
const auto& RenderReaderTable() {
  static const auto table = RenderReaders(std::make_index_sequence<kRenderStateCount>());
  return table;
}
const auto& SamplerHandlerTable() {
  static const auto table = SamplerHandlers(std::make_index_sequence<kSamplerStateCount>());
  return table;
}
const auto& SamplerReaderTable() {
  static const auto table = SamplerReaders(std::make_index_sequence<kSamplerStateCount>());
  return table;
}

// Registers the functions at the addresses the tables hold. Both sides take them from
// RenderHandlerAddress and HostRoutineAddress, so an address read from a device record leads to
// its routine.
template <std::size_t... K> void AddRenderRoutines(rex::FunctionTableBuilder& builder, std::index_sequence<K...>) {
  (builder.Add(RenderHandlerAddress<K>(), &rex::GuestAdapter<&RenderStateHandler<K>>), ...);
  (builder.Add(rex::HostRoutineAddress<&RenderStateReader<K>>(), &rex::GuestAdapter<&RenderStateReader<K>>), ...);
}
// The LOD-bias state comes out right here too: kSamplerHandler picks the function and
// SamplerHandlerAddress its address, both by the same K.
template <std::size_t... K> void AddSamplerRoutines(rex::FunctionTableBuilder& builder, std::index_sequence<K...>) {
  (builder.Add(SamplerHandlerAddress<K>(), &rex::GuestAdapter<kSamplerHandler<K>>), ...);
  (builder.Add(rex::HostRoutineAddress<&SamplerStateReader<K>>(), &rex::GuestAdapter<&SamplerStateReader<K>>), ...);
}

// A surface for the device itself.
uint32_t MakeDeviceSurface(uint32_t device, uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                           uint32_t tile_base) {
  // CreateSurface takes its parameters from guest memory: three words, the tile base first and the
  // other two 0. The block is needed only during the call. Without memory for it the result is 0,
  // meaning no surface.
  const uint32_t parameters = console::malloc(12);
  if (parameters == 0) return 0;
  rex::Store<uint32_t>(parameters, tile_base);
  rex::Store<uint32_t>(parameters + 4, 0);
  rex::Store<uint32_t>(parameters + 8, 0);
  const uint32_t surface = CreateSurface(device, width, height, format, multisample, parameters);
  console::free(parameters);
  return surface;
}

// Writes one line per leftover resource with its creation number, which helps to find the call
// that made it.
void LogLeakAudit(uint32_t device, const std::vector<LiveResource>& live) {
  if (live.empty()) {
    Log()->info("Direct3D device {:08X} released; no resources are left", device);
    return;
  }
  Log()->warn("Direct3D device {:08X} released with {} resources left:", device, live.size());
  for (const LiveResource& resource : live) {
    Log()->warn("  #{} {} {:08X}, {} bytes", resource.creation_order, ResourceTypeName(resource.type),
                resource.address, resource.size);
  }
}

}  // namespace

// Removes a resource from the bindings of all devices and records each removal, so the frames stop
// naming it too. It takes the device list's lock and then each frame lock, so the caller must not
// hold the list's lock, which is not recursive.
void UnbindEverywhere(uint32_t resource) {
  Devices& devices = AllDevices();
  std::lock_guard lock(devices.mutex);
  for (auto& entry : devices.by_address) {
    auto& state = entry.second;  // a named variable: clang 14 captures no structured binding
    // Releases come from any thread: the bindings and the frame are the
    // render thread's too, and change under the device's frame lock.
    std::lock_guard frame_lock(state->frame_mutex);
    // Clears one binding and records its unbinding, but only where it held this resource. A
    // texture bound to samplers 0 and 3 gives two TextureBind commands with texture 0, and the
    // other samplers stay as they are.
    auto clear = [&](uint32_t& binding, auto command) {
      if (binding != resource) return;
      binding = 0;
      state->frame->Add(command);
    };
    for (uint32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
      clear(state->render_targets[slot], rg::RenderTargetBind{slot, 0, {}});
    }
    clear(state->depth_stencil, rg::DepthStencilBind{0, {}});
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler) {
      clear(state->textures[sampler], rg::TextureBind{sampler, 0, {}});
    }
    clear(state->declaration, rg::DeclarationBind{0, 0, {}});
    clear(state->vertex_shader, rg::ShaderBind{rg::ShaderStage::kVertex, 0, {}});
    clear(state->pixel_shader, rg::ShaderBind{rg::ShaderStage::kPixel, 0, {}});
    clear(state->indices, rg::IndexBind{0, {}});
    for (uint32_t stream = 0; stream < kStreamCount; ++stream) {
      // Compares and clears the buffer alone; the offset and stride left behind are not used while
      // the buffer is 0.
      clear(state->streams[stream].buffer, rg::StreamBind{stream, 0, 0, 0, {}});
    }
  }
}

// Tells the frame being recorded by each device that a resource's contents changed or that it was
// freed. The change stands in the record between the draws before it and those after it.
void RecordResourceChange(uint32_t resource, bool freed) {
  Devices& devices = AllDevices();
  bool drawn = false;
  {
    std::lock_guard lock(devices.mutex);
    for (auto& entry : devices.by_address) {
      DeviceState& state = *entry.second;
      std::lock_guard frame_lock(state.frame_mutex);
      state.frame->Add(rg::ResourceChange{resource, freed});
      // A freed address can be given to a new resource. Left in the sets, it would make the new
      // one look drawn or resolved.
      if (freed) {
        state.drawn.erase(resource);
        state.resolved.erase(resource);
      } else if (state.drawn.count(resource) != 0) {
        drawn = true;
      }
    }
  }
  // Logged after the locks are released. drawn is tested first, so a harmless change does not use
  // up the single message; exchange lets one thread through when several arrive together.
  if (drawn && !devices.change_after_draw_logged.exchange(true)) {
    Log()->warn("The frame being recorded drew {:08X} before its contents changed: the frame is drawn at Present and "
                "those draws show the new contents (logged once)",
                resource);
  }
}

// Puts off freeing while a device exists, because the frame being recorded may still name the
// memory. With no device there is no frame, and the memory goes back at once. data is 0 for a
// resource without data of its own.
void FreeAfterFrame(uint32_t record, uint32_t data) {
  {
    Devices& devices = AllDevices();
    std::lock_guard lock(devices.mutex);
    if (!devices.by_address.empty()) {
      devices.frees_after_frame.emplace_back(record, data);
      return;
    }
  }
  console::XPhysicalFree(data);
  console::free(record);
}

namespace {

// Frees what FreeAfterFrame kept.
void ReturnFreedMemory() {
  std::vector<std::pair<uint32_t, uint32_t>> frees;
  {
    Devices& devices = AllDevices();
    std::lock_guard lock(devices.mutex);
    // Takes the whole list in one step, so the lock is not held while the memory is freed and no
    // entry can be freed twice.
    frees.swap(devices.frees_after_frame);
  }
  for (const auto& [record, data] : frees) {
    console::XPhysicalFree(data);
    console::free(record);
  }
}

// Starts a device's new frame record with everything the device holds: a
// device keeps a state or binding until it is set again, while each record
// is drawn on its own (and the frame so far is drawn again for a read-back),
// so a record must not depend on the one before. The constants go with the
// record's first draw. Under the frame lock.
void RestateDevice(DeviceState& state) {
  GraphicsDevice& guest = state.guest();
  for (uint32_t k = 0; k < kRenderStateCount; ++k) state.frame->Add(rg::RenderStateSet{k, guest.RenderStates[k]});
  for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler) {
    for (uint32_t k = 0; k < kSamplerStateCount; ++k) {
      state.frame->Add(rg::SamplerStateSet{sampler, k, guest.SamplerStates[sampler][k]});
    }
  }
  for (uint32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
    // Empty slots are left out here and in the loops below: the record restates what is bound and
    // adds nothing for the rest.
    if (const uint32_t surface = state.render_targets[slot]; surface != 0) {
      state.frame->Add(rg::RenderTargetBind{slot, surface, DescribeSurface(surface)});
    }
  }
  if (state.depth_stencil != 0) {
    state.frame->Add(rg::DepthStencilBind{state.depth_stencil, DescribeSurface(state.depth_stencil)});
  }
  for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler) {
    if (const uint32_t texture = state.textures[sampler]; texture != 0) {
      state.frame->Add(rg::TextureBind{sampler, texture, DescribeBoundTexture(texture)});
    }
  }
  if (state.declaration != 0) {
    const auto elements = DescribeDeclaration(state.declaration);
    // The declaration needs AddWithData because its elements vary in number; the other bindings
    // fit in their command.
    state.frame->AddWithData(rg::DeclarationBind{state.declaration, uint32_t(elements.size()), {}},
                             &rg::DeclarationBind::elements,
                             std::span(reinterpret_cast<const uint8_t*>(elements.data()),
                                       elements.size() * sizeof(rg::VertexElementDescription)));
  }
  if (state.vertex_shader != 0) {
    state.frame->Add(rg::ShaderBind{rg::ShaderStage::kVertex, state.vertex_shader, DescribeShader(state.vertex_shader)});
  }
  if (state.pixel_shader != 0) {
    state.frame->Add(rg::ShaderBind{rg::ShaderStage::kPixel, state.pixel_shader, DescribeShader(state.pixel_shader)});
  }
  for (uint32_t stream = 0; stream < kStreamCount; ++stream) {
    const StreamBinding& binding = state.streams[stream];
    if (binding.buffer != 0) {
      state.frame->Add(
          rg::StreamBind{stream, binding.buffer, binding.offset, binding.stride, DescribeBuffer(binding.buffer)});
    }
  }
  if (state.indices != 0) state.frame->Add(rg::IndexBind{state.indices, DescribeBuffer(state.indices)});
  // The viewport is recorded after the render targets, the same order in which SetRenderTarget
  // records them.
  state.frame->Add(state.viewport);
  for (const auto& plane : state.clip_planes) {
    if (plane) state.frame->Add(*plane);
  }
  // A full mask is a single run of 64 blocks, so the first draw of the new record uploads
  // registers 0 to 255 of each stage, even if the game set none of them since the last frame.
  guest.VertexConstantDirty = ~uint64_t{0};
  guest.PixelConstantDirty = ~uint64_t{0};
}

}  // namespace

}  // namespace d3d

using d3d::DeviceState;
using d3d::FindDevice;
using d3d::InRange;

// --- Device ------------------------------------------------------------------

int32_t CreateDevice(uint32_t adapter, uint32_t device_type, uint32_t focus_window, uint32_t behaviour_flags,
                     uint32_t parameters, uint32_t device_out) {
  // Cleared before the checks, so a caller that ignores the result finds 0 after a failure and not
  // an old value.
  if (device_out != 0) rex::Store<uint32_t>(device_out, 0);
  // Reading the switch also clears it: the creation after this one works again.
  if (d3d::g_fail_next_creation.exchange(false)) {
    Log()->error("CreateDevice: failing as the test asked");
    return kD3DErrorInvalidCall;
  }
  if (parameters == 0 || device_out == 0) {
    Log()->error("CreateDevice: no parameters or no place for the device");
    return kD3DErrorInvalidCall;
  }
  const auto& params = *rex::GuestRef<DevicePresentParameters>(parameters);
  const uint32_t width = params.BackBufferWidth, height = params.BackBufferHeight;
  const uint32_t format = params.BackBufferFormat, multisample = params.MultisampleType;
  if (width == 0 || height == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge || multisample > 2) {
    Log()->error("CreateDevice: a back buffer of {} x {} (multisample {}) is outside the device limits", width,
                 height, multisample);
    return kD3DErrorInvalidCall;
  }

  auto state = std::make_unique<DeviceState>();
  state->presentation_interval = params.PresentationInterval;
  state->address = console::malloc(sizeof(GraphicsDevice));
  const uint32_t immediate = d3d::AllocateResourceData(kImmediateVertexBytes);
  // One of the two allocations may have succeeded, so both are given back before the call fails.
  if (state->address == 0 || immediate == 0) {
    console::free(state->address);
    console::XPhysicalFree(immediate);
    Log()->error("CreateDevice: no memory for the device");
    return kD3DErrorOutOfMemory;
  }
  const uint32_t device = state->address;
  // Zeroes the whole record first: constants, dirty masks and the present count start at 0, and
  // the lines below fill in what must differ.
  std::memset(rex::GuestToHost(device), 0, sizeof(GraphicsDevice));
  GraphicsDevice& guest = state->guest();
  guest.Common = kResourceMarker | kResourceDevice;
  guest.ReferenceCount = 1;
  guest.ImmediateVertices = immediate;
  for (uint32_t k = 0; k < kRenderStateCount; ++k) {
    guest.RenderStateHandlers[k] = d3d::RenderHandlerTable()[k];
    guest.RenderStateReaders[k] = d3d::RenderReaderTable()[k];
  }
  for (uint32_t k = 0; k < kSamplerStateCount; ++k) {
    guest.SamplerStateHandlers[k] = d3d::SamplerHandlerTable()[k];
    guest.SamplerStateReaders[k] = d3d::SamplerReaderTable()[k];
  }
  // The defaults are written to a host array and then copied one by one, because the fields in the
  // guest record are in guest byte order.
  uint32_t render_states[kRenderStateCount];
  rg::FillDefaultRenderStates(render_states);
  for (uint32_t k = 0; k < kRenderStateCount; ++k) guest.RenderStates[k] = render_states[k];
  uint32_t sampler_states[kSamplerStateCount];
  rg::FillDefaultSamplerStates(sampler_states);
  // Each sampler starts with the same defaults.
  for (auto& sampler : guest.SamplerStates) {
    for (uint32_t k = 0; k < kSamplerStateCount; ++k) sampler[k] = sampler_states[k];
  }

  state->back_buffer = d3d::MakeDeviceSurface(device, width, height, format, multisample, 0);
  if (params.EnableAutoDepthStencil != 0) {
    // The depth surface is placed behind the back buffer: its tile base is the number of tiles the
    // back buffer takes, so the two do not overlap in render memory.
    state->depth_surface = d3d::MakeDeviceSurface(device, width, height, params.AutoDepthStencilFormat, multisample,
                                                  RenderMemoryTiles(width, height, format, multisample));
  }
  state->render_targets[0] = state->back_buffer;
  state->depth_stencil = state->depth_surface;
  state->viewport = {0, 0, width, height, 0.0f, 1.0f};
  // Must exist before the three Record calls below, which add to it. Frames count from 0, and
  // Present gives each following record the next number.
  state->frame = std::make_unique<rg::FrameRecord>(0);
  state->Record(rg::RenderTargetBind{0, state->back_buffer, d3d::DescribeSurface(state->back_buffer)});
  state->Record(rg::DepthStencilBind{state->depth_surface, d3d::DescribeSurface(state->depth_surface)});
  state->Record(state->viewport);
  {
    d3d::Devices& devices = d3d::AllDevices();
    std::lock_guard lock(devices.mutex);
    // Entered only when complete: from here on other threads can find the device. The move leaves
    // state empty, so the lines below use the saved address.
    devices.by_address.emplace(device, std::move(state));
  }
  rex::Store<uint32_t>(device_out, device);
  Log()->info("Direct3D device {:08X}: back buffer {} x {}, format {:08X}", device, width, height, format);
  return kD3DOk;
}

// Takes a device apart in order: out of the list, its own surfaces and memory, then the memory
// waiting for a frame, and last the audit of what the game left behind.
void ReleaseDevice(uint32_t device) {
  std::unique_ptr<DeviceState> state;
  {
    d3d::Devices& devices = d3d::AllDevices();
    std::lock_guard lock(devices.mutex);
    auto it = devices.by_address.find(device);
    if (it == devices.by_address.end()) {
      Log()->error("ReleaseDevice: {:08X} is not a device; ignored", device);
      return;
    }
    // The state is moved out so that it outlives the map entry. Once the entry is gone, FindDevice
    // refuses the address, and UnbindEverywhere and RecordResourceChange pass this device by.
    state = std::move(it->second);
    devices.by_address.erase(it);
  }
  // The device's own surfaces go before the audit, so they are not counted as leaks unless
  // something else still holds a reference.
  ReleaseResource(state->depth_surface);
  ReleaseResource(state->back_buffer);
  // The address is read from the record, so this must come before the record is zeroed.
  console::XPhysicalFree(state->guest().ImmediateVertices);
  std::memset(rex::GuestToHost(device), 0, sizeof(GraphicsDevice));
  console::free(device);

  // No later Present of this device would return this memory, so it is done here.
  d3d::ReturnFreedMemory();

  std::vector<LiveResource> live = LiveResources();
  d3d::LogLeakAudit(device, live);
  d3d::Devices& devices = d3d::AllDevices();
  std::lock_guard lock(devices.mutex);
  devices.last_audit = std::move(live);
}

void FailNextDeviceCreationForTesting() { d3d::g_fail_next_creation.store(true); }

// Puts the host-side bookkeeping back to its starting state between tests. Dropping the list
// entries here returns no guest memory; it only forgets the addresses.
void ResetDirect3DForTesting() {
  {
    d3d::Devices& devices = d3d::AllDevices();
    std::lock_guard lock(devices.mutex);
    devices.by_address.clear();
    devices.last_audit.clear();
    devices.frees_after_frame.clear();
    devices.change_after_draw_logged.store(false);
  }
  d3d::ForgetAllResources();
  d3d::g_fail_next_creation.store(false);
}

// Returns a copy taken under the lock, so the caller can read it while another device is being
// released.
std::vector<LiveResource> LastLeakAudit() {
  d3d::Devices& devices = d3d::AllDevices();
  std::lock_guard lock(devices.mutex);
  return devices.last_audit;
}

// Must run before the first guest call to these addresses: DrawVertices reaches BeginVertices and
// EndVertices through the table, and the blank thread reaches GraphicsInterruptCallback the same
// way.
void RegisterDirect3DRoutines(rex::FunctionTableBuilder& builder) {
  d3d::AddRenderRoutines(builder, std::make_index_sequence<kRenderStateCount>());
  d3d::AddSamplerRoutines(builder, std::make_index_sequence<kSamplerStateCount>());
  builder.Add(BeginVerticesAddress(), &rex::GuestAdapter<&BeginVertices>);
  builder.Add(EndVerticesAddress(), &rex::GuestAdapter<&EndVertices>);
  builder.Add(kPresentFrameAddress, &rex::GuestAdapter<&Present>);
  builder.Add(kGraphicsInterruptCallbackAddress, &rex::GuestAdapter<&GraphicsInterruptCallback>);
}

// --- State -------------------------------------------------------------------

void SetRenderState(uint32_t device, uint32_t state, uint32_t value) {
  DeviceState* s = FindDevice(device, "SetRenderState");
  if (!s || !InRange(state, kRenderStateCount, "render state", "SetRenderState")) return;
  // The value goes to two places: the guest record holds the current value, for GetRenderState and
  // RestateDevice, and the command marks the point in the frame where it changed.
  s->guest().RenderStates[state] = value;
  s->Record(rg::RenderStateSet{state, value});
}

// Reads the guest record, not the frame. A bad device or state number gives 0, which a caller
// cannot tell from a state set to 0.
uint32_t GetRenderState(uint32_t device, uint32_t state) {
  DeviceState* s = FindDevice(device, "GetRenderState");
  if (!s || !InRange(state, kRenderStateCount, "render state", "GetRenderState")) return 0;
  return s->guest().RenderStates[state];
}

void SetSamplerState(uint32_t device, uint32_t sampler, uint32_t state, uint32_t value) {
  DeviceState* s = FindDevice(device, "SetSamplerState");
  if (!s || !InRange(sampler, kSamplerCount, "sampler", "SetSamplerState") ||
      !InRange(state, kSamplerStateCount, "sampler state", "SetSamplerState")) {
    return;
  }
  // Kept for each sampler separately, in the guest record and in the frame, as SetRenderState
  // does.
  s->guest().SamplerStates[sampler][state] = value;
  s->Record(rg::SamplerStateSet{sampler, state, value});
}

uint32_t GetSamplerState(uint32_t device, uint32_t sampler, uint32_t state) {
  DeviceState* s = FindDevice(device, "GetSamplerState");
  if (!s || !InRange(sampler, kSamplerCount, "sampler", "GetSamplerState") ||
      !InRange(state, kSamplerStateCount, "sampler state", "GetSamplerState")) {
    return 0;
  }
  return s->guest().SamplerStates[sampler][state];
}

// The routine in the LOD-bias slot of the sampler handler table. It has the same parameters as the
// other handlers and supplies the state number itself.
void SetMipLodBiasState(uint32_t device, uint32_t sampler, uint32_t value) {
  SetSamplerState(device, sampler, kSamplerMipLodBias, value);
}

// The address stored in the device records for this state, or 0 for a number past the table. The
// three getters below follow the same rule.
uint32_t RenderStateHandlerAddress(uint32_t state) {
  return state < kRenderStateCount ? d3d::RenderHandlerTable()[state] : 0;
}
uint32_t SamplerStateHandlerAddress(uint32_t state) {
  return state < kSamplerStateCount ? d3d::SamplerHandlerTable()[state] : 0;
}
uint32_t RenderStateReaderAddress(uint32_t state) {
  return state < kRenderStateCount ? d3d::RenderReaderTable()[state] : 0;
}
uint32_t SamplerStateReaderAddress(uint32_t state) {
  return state < kSamplerStateCount ? d3d::SamplerReaderTable()[state] : 0;
}

void SetRenderTarget(uint32_t device, uint32_t slot, uint32_t surface) {
  DeviceState* s = FindDevice(device, "SetRenderTarget");
  if (!s || !InRange(slot, kRenderTargetSlots, "slot", "SetRenderTarget") ||
      !d3d::CheckBindable(surface, d3d::TypeBit(kResourceSurface), false, "SetRenderTarget")) {
    return;
  }
  // Described before the lock is taken; Bind checks under the lock that the surface has not been
  // released since.
  const rg::SurfaceDescription description = d3d::DescribeSurface(surface);
  // Held over both the binding and the viewport, so another thread cannot unbind the surface
  // between the two. Bind and Record lock the same mutex again.
  std::lock_guard lock(s->frame_mutex);
  s->Bind(s->render_targets[slot], surface, surface, rg::RenderTargetBind{slot, surface, description}, "SetRenderTarget");
  // A new colour target of slot 0 takes the viewport of its whole surface,
  // as the device's targets always do.
  if (slot == 0 && surface != 0 && s->render_targets[0] == surface) {
    // Reached only if Bind accepted the surface; one released in the meantime leaves the viewport
    // alone. A target of 1280 x 720 gives {0, 0, 1280, 720} with depth 0 to 1, replacing what the
    // game set before, so a viewport of its own has to be set after the target.
    s->viewport = {0, 0, description.width, description.height, 0.0f, 1.0f};
    s->Record(s->viewport);
  }
}

void SetDepthStencilSurface(uint32_t device, uint32_t surface) {
  DeviceState* s = FindDevice(device, "SetDepthStencilSurface");
  if (!s || !d3d::CheckBindable(surface, d3d::TypeBit(kResourceSurface), false, "SetDepthStencilSurface")) return;
  // Unlike a colour target, a new depth surface leaves the viewport as it is.
  s->Bind(s->depth_stencil, surface, surface, rg::DepthStencilBind{surface, d3d::DescribeSurface(surface)},
          "SetDepthStencilSurface");
}

uint32_t GetRenderTarget(uint32_t device, uint32_t slot) {
  DeviceState* s = FindDevice(device, "GetRenderTarget");
  if (!s || !InRange(slot, kRenderTargetSlots, "slot", "GetRenderTarget")) return 0;
  // Held while the binding is read and the reference added, so an unbinding on another thread
  // cannot come between them.
  std::lock_guard lock(s->frame_mutex);
  const uint32_t surface = s->render_targets[slot];
  // The caller receives a reference of its own and has to release it. An empty slot, or a surface
  // that can no longer be referenced, gives 0.
  return surface != 0 && d3d::AddReference(surface, "GetRenderTarget") ? surface : 0;
}

uint32_t GetDepthStencilSurface(uint32_t device) {
  DeviceState* s = FindDevice(device, "GetDepthStencilSurface");
  if (!s) return 0;
  std::lock_guard lock(s->frame_mutex);
  const uint32_t surface = s->depth_stencil;
  // Adds a reference for the caller under the same rules as GetRenderTarget.
  return surface != 0 && d3d::AddReference(surface, "GetDepthStencilSurface") ? surface : 0;
}

void SetTexture(uint32_t device, uint32_t sampler, uint32_t texture) {
  DeviceState* s = FindDevice(device, "SetTexture");
  if (!s || !InRange(sampler, kSamplerCount, "sampler", "SetTexture") ||
      !d3d::CheckBindable(texture, d3d::kTextureTypes, true, "SetTexture")) {
    return;
  }
  s->Bind(s->textures[sampler], texture, texture,
          rg::TextureBind{sampler, texture, d3d::DescribeBoundTexture(texture)}, "SetTexture");
}

void SetVertexDeclaration(uint32_t device, uint32_t declaration) {
  DeviceState* s = FindDevice(device, "SetVertexDeclaration");
  if (!s ||
      !d3d::CheckBindable(declaration, d3d::TypeBit(kResourceVertexDeclaration), false, "SetVertexDeclaration")) {
    return;
  }
  const auto elements = d3d::DescribeDeclaration(declaration);
  // Does by hand what Bind does for the other resources, because the elements go with the command
  // as data and Bind records only plain commands. The second look-up catches a release since
  // CheckBindable.
  std::lock_guard lock(s->frame_mutex);
  if (declaration != 0 && d3d::LookUpResource(declaration) == d3d::ResourceState::kReleased) {
    Log()->error("SetVertexDeclaration: {:08X} was released meanwhile; ignored", declaration);
    return;
  }
  s->declaration = declaration;
  s->RecordWithData(rg::DeclarationBind{declaration, uint32_t(elements.size()), {}}, &rg::DeclarationBind::elements,
                    std::span(reinterpret_cast<const uint8_t*>(elements.data()),
                              elements.size() * sizeof(rg::VertexElementDescription)));
}

void SetVertexShader(uint32_t device, uint32_t shader) {
  DeviceState* s = FindDevice(device, "SetVertexShader");
  if (!s || !d3d::CheckBindable(shader, d3d::TypeBit(kResourceVertexShader), false, "SetVertexShader")) return;
  // The first microcode words are copied into the command, so the record can describe the shader
  // without reading guest memory again.
  s->Bind(s->vertex_shader, shader, shader, rg::ShaderBind{rg::ShaderStage::kVertex, shader, d3d::DescribeShader(shader)},
          "SetVertexShader");
}

void SetPixelShader(uint32_t device, uint32_t shader) {
  DeviceState* s = FindDevice(device, "SetPixelShader");
  if (!s || !d3d::CheckBindable(shader, d3d::TypeBit(kResourcePixelShader), false, "SetPixelShader")) return;
  s->Bind(s->pixel_shader, shader, shader, rg::ShaderBind{rg::ShaderStage::kPixel, shader, d3d::DescribeShader(shader)},
          "SetPixelShader");
}

namespace {

// Shared by both stages. It only fills the shadow registers and marks their blocks; FlushConstants
// puts them into the frame at the next draw, so several calls before a draw become as few uploads
// as possible.
void SetConstants(uint32_t device, uint32_t start, uint32_t data, uint32_t count, bool pixel, const char* operation) {
  DeviceState* s = FindDevice(device, operation);
  if (!s) return;
  // Written as a subtraction so that start + count cannot overflow. start is tested first, which
  // keeps 256 - start from wrapping: start 250 leaves room for 6, so a count of 10 is refused.
  if (start >= kConstantRegisterCount || count > kConstantRegisterCount - start ||
      (count != 0 && (data == 0 || !d3d::GuestRangeFits(data, uint64_t{count} * 16)))) {
    Log()->error("{}: registers {} + {} from {:08X} are outside the 256 registers; ignored", operation, start, count,
                 data);
    return;
  }
  // Must come before the block loop, where start + count - 1 would wrap for 0 + 0.
  if (count == 0) return;
  GraphicsDevice& guest = s->guest();
  auto& shadow = pixel ? guest.PixelConstants : guest.VertexConstants;
  // Source and shadow are both in guest byte order, so the registers of 16 bytes each are copied
  // as they are.
  std::memcpy(&shadow[start], rex::GuestToHost(data), count * 16);
  uint64_t bits = 0;
  // Marks the blocks the range touches, whole or in part: registers 6 to 10 (start 6, count 5) lie
  // in blocks 1 and 2, so registers 4 to 11 will be uploaded.
  for (uint32_t block = start / 4; block <= (start + count - 1) / 4; ++block) bits |= d3d::BlockBit(block);
  auto& mask = pixel ? guest.PixelConstantDirty : guest.VertexConstantDirty;
  mask = mask | bits;
}

}  // namespace

void SetVertexShaderConstantF(uint32_t device, uint32_t start, uint32_t data, uint32_t count) {
  SetConstants(device, start, data, count, false, "SetVertexShaderConstantF");
}

void SetPixelShaderConstantF(uint32_t device, uint32_t start, uint32_t data, uint32_t count) {
  SetConstants(device, start, data, count, true, "SetPixelShaderConstantF");
}

void SetStreamSource(uint32_t device, uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride) {
  DeviceState* s = FindDevice(device, "SetStreamSource");
  if (!s || !InRange(stream, kStreamCount, "stream", "SetStreamSource") ||
      !d3d::CheckBindable(buffer, d3d::TypeBit(kResourceVertexBuffer), false, "SetStreamSource")) {
    return;
  }
  // Offset and stride are taken as given. Whether the buffer is large enough depends on the draw,
  // so StreamsHold tests it there.
  s->Bind(s->streams[stream], d3d::StreamBinding{buffer, offset, stride}, buffer,
          rg::StreamBind{stream, buffer, offset, stride, d3d::DescribeBuffer(buffer)}, "SetStreamSource");
}

void SetIndices(uint32_t device, uint32_t buffer) {
  DeviceState* s = FindDevice(device, "SetIndices");
  if (!s || !d3d::CheckBindable(buffer, d3d::TypeBit(kResourceIndexBuffer), false, "SetIndices")) return;
  // The range of indices used is checked by DrawIndexedVertices, which knows the start and count.
  s->Bind(s->indices, buffer, buffer, rg::IndexBind{buffer, d3d::DescribeBuffer(buffer)}, "SetIndices");
}

void SetViewport(uint32_t device, uint32_t viewport) {
  DeviceState* s = FindDevice(device, "SetViewport");
  if (!s) return;
  if (viewport == 0) {
    Log()->error("SetViewport: no viewport record; ignored");
    return;
  }
  // viewport is the guest address of a record; its fields are converted to host values here, so
  // the game may change or reuse the record after the call.
  const auto& v = *rex::GuestRef<GuestViewport>(viewport);
  s->viewport = {v.X, v.Y, v.Width, v.Height, v.MinZ, v.MaxZ};
  s->Record(s->viewport);
}

// Answers from the host copy, so it also returns the viewport that SetRenderTarget or CreateDevice
// chose. Without a device or a place for the result nothing is written.
void GetViewport(uint32_t device, uint32_t viewport_out) {
  DeviceState* s = FindDevice(device, "GetViewport");
  if (!s || viewport_out == 0) return;
  auto& v = *rex::GuestRef<GuestViewport>(viewport_out);
  v.X = s->viewport.x;
  v.Y = s->viewport.y;
  v.Width = s->viewport.width;
  v.Height = s->viewport.height;
  v.MinZ = s->viewport.min_z;
  v.MaxZ = s->viewport.max_z;
}

void SetClipPlane(uint32_t device, uint32_t index, uint32_t plane) {
  DeviceState* s = FindDevice(device, "SetClipPlane");
  if (!s || !InRange(index, kClipPlaneCount, "clip plane", "SetClipPlane")) return;
  if (plane == 0) {
    Log()->error("SetClipPlane: no plane; ignored");
    return;
  }
  rg::ClipPlaneSet command{index, {}};
  // Four floats in a row at plane, plane + 4, plane + 8 and plane + 12, each converted from guest
  // byte order.
  for (uint32_t i = 0; i < 4; ++i) command.plane[i] = rex::Load<float>(plane + 4 * i);
  std::lock_guard lock(s->frame_mutex);
  // Kept besides being recorded, because RestateDevice repeats the planes in each new record;
  // planes never set stay empty and are not repeated.
  s->clip_planes[index] = command;
  s->Record(command);
}

// --- Draws -------------------------------------------------------------------

void DrawVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t data, uint32_t stride) {
  // Multiplied in 64 bits: 65536 vertices of 65536 bytes would come out as 0 in 32 bits and pass
  // the check below.
  const uint64_t bytes = uint64_t{count} * stride;
  if (bytes != 0 && (data == 0 || !d3d::GuestRangeFits(data, bytes))) {
    Log()->error("DrawVertices: {} vertices of {} bytes at {:08X} are not in guest memory; ignored", count, stride,
                 data);
    return;
  }
  // Begin and End are called through the function table, not directly, so that whatever is
  // registered at these addresses runs.
  const uint32_t space = rex::CallGuest<uint32_t>(BeginVerticesAddress(), device, primitive, count, stride);
  // The source may lie inside the immediate vertex space itself, which memmove allows and memcpy
  // does not. space is 0 for a refused reservation, and then nothing is copied.
  if (space != 0 && bytes != 0) std::memmove(rex::GuestToHost(space), rex::GuestToHost(data), bytes);
  // Called after a refusal too: it closes the reservation, which would otherwise be reported as
  // never drawn at the next BeginVertices.
  rex::CallGuest<void>(EndVerticesAddress(), device);
}

void DrawStreamVertices(uint32_t device, uint32_t primitive, uint32_t start, uint32_t count) {
  DeviceState* s = FindDevice(device, "DrawStreamVertices");
  if (!s) return;
  // Held from the checks to the draw command, so a release on another thread cannot unbind a
  // buffer after it was checked.
  std::lock_guard lock(s->frame_mutex);
  // The streams are read from vertex 0 on for this test: start 10 and count 20 need room for 30
  // vertices. A count of 0 needs no buffer and is still recorded.
  if ((count != 0 && !d3d::StreamsHold(*s, uint64_t{start} + count, "DrawStreamVertices"))) return;
  // The constants have to stand in the record before the draw that uses them.
  d3d::FlushConstants(*s);
  d3d::NoteDrawn(*s, true, false);
  s->Record(rg::StreamDraw{primitive, start, count});
}

void DrawIndexedVertices(uint32_t device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                         uint32_t count) {
  DeviceState* s = FindDevice(device, "DrawIndexedVertices");
  if (!s) return;
  std::lock_guard lock(s->frame_mutex);
  // An empty draw skips the checks, which need at least one index, but is still recorded.
  if (count != 0) {
    d3d::ResourceInfo info;
    if (s->indices == 0 || d3d::LookUpResource(s->indices, &info) != d3d::ResourceState::kLive) {
      Log()->error("DrawIndexedVertices: no index buffer is bound; the draw is ignored");
      return;
    }
    // Indices are two bytes each: start 6 and count 3 need (6 + 3) * 2 = 18 bytes. The sum is 64
    // bits wide, so large values cannot wrap past the test.
    if ((uint64_t{start_index} + count) * 2 > info.size) {
      Log()->error("DrawIndexedVertices: indices {} + {} pass the end of index buffer {:08X} ({} bytes); ignored",
                   start_index, count, s->indices, info.size);
      return;
    }
    const uint32_t data = info.data;
    // Starts from the opposite ends of the 16-bit range, so the first index read replaces both.
    uint32_t lowest = 0xFFFF, highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t index = rex::Load<uint16_t>(data + 2 * (start_index + i));
      lowest = std::min(lowest, index);
      highest = std::max(highest, index);
    }
    // The base vertex is signed. Base -10 with lowest index 4 would read vertex -6, so the draw is
    // refused; this test also makes the unsigned conversion below sound.
    if (int64_t{base_vertex} + lowest < 0) {
      Log()->error("DrawIndexedVertices: base vertex {} puts index {} before the first vertex; ignored", base_vertex,
                   lowest);
      return;
    }
    // The highest vertex decides the size needed: base 100 and highest index 7 reach vertex 107,
    // so the streams must hold 108.
    if (!d3d::StreamsHold(*s, uint64_t(int64_t{base_vertex} + highest + 1), "DrawIndexedVertices")) return;
  }
  d3d::FlushConstants(*s);
  d3d::NoteDrawn(*s, true, true);
  s->Record(rg::IndexedDraw{primitive, base_vertex, start_index, count});
}

// Opens a reservation and returns where to write the vertices, or 0 if they do not fit. The device
// has one such space and hands out its start each time, so only one reservation can be open.
uint32_t BeginVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride) {
  DeviceState* s = FindDevice(device, "BeginVertices");
  if (!s) return 0;
  if (s->reservation.open) Log()->error("BeginVertices: the reservation before it was never drawn; dropped");
  const uint64_t bytes = uint64_t{count} * stride;
  // Stored even when refused, so that EndVertices knows which case it is closing. The size is
  // compared in 64 bits, before the space is handed out.
  s->reservation = {true, bytes > kImmediateVertexBytes, primitive, count, stride};
  if (s->reservation.refused) {
    Log()->error("BeginVertices: {} vertices of {} bytes ({} bytes) exceed the {} bytes of immediate vertex space; "
                 "refused",
                 count, stride, bytes, kImmediateVertexBytes);
    return 0;
  }
  return s->guest().ImmediateVertices;
}

void EndVertices(uint32_t device) {
  DeviceState* s = FindDevice(device, "EndVertices");
  if (!s) return;
  // Closes the reservation before anything else can return, so a second EndVertices finds nothing
  // open.
  const d3d::Reservation reservation = std::exchange(s->reservation, {});
  if (!reservation.open) {
    Log()->error("EndVertices: no vertices were reserved; ignored");
    return;
  }
  if (reservation.refused) return;
  d3d::FlushConstants(*s);
  // An immediate draw reads no streams and no index buffer, so only the bound textures are noted.
  d3d::NoteDrawn(*s, false, false);
  // The vertices go to the record now, because the next reservation is written to the same space.
  s->RecordWithData(rg::ImmediateDraw{reservation.primitive, reservation.count, reservation.stride, {}},
                    &rg::ImmediateDraw::vertices,
                    d3d::GuestBytes(s->guest().ImmediateVertices, uint64_t{reservation.count} * reservation.stride));
}

// --- Targets and frames ------------------------------------------------------

namespace {
// Bounds what a count from the game can make Clear allocate: at most 256 * 4 = 1024 integers.
constexpr uint32_t kMaxClearRects = 256;
}

void Clear(uint32_t device, uint32_t rect_count, uint32_t rects, uint32_t flags, uint32_t colour, float depth,
           uint32_t stencil, uint32_t unused) {
  DeviceState* s = FindDevice(device, "Clear");
  if (!s) return;
  if (rect_count > kMaxClearRects || (rect_count != 0 && rects == 0)) {
    Log()->error("Clear: {} rectangles at {:08X}; ignored", rect_count, rects);
    return;
  }
  std::vector<int32_t> values(size_t{rect_count} * 4);
  // A rectangle is four integers of 4 bytes, so rectangle 2 starts at rects + 32. They are
  // converted to host order here; without rectangles the vector and the data are empty.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = rex::Load<int32_t>(rects + uint32_t(4 * i));
  s->RecordWithData(rg::ClearTargets{flags, colour, depth, stencil, rect_count, {}}, &rg::ClearTargets::rects,
                    std::span(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(int32_t)));
}

// Checks the destination, gathers all that the copy needs into one command and records it. The
// pixels are copied when the record is drawn, not here.
void Resolve(uint32_t device, uint32_t flags, uint32_t source_rect, uint32_t texture, uint32_t dest_point,
             uint32_t level, uint32_t slice, uint32_t clear_colour, float depth_clear, uint32_t stencil_clear,
             uint32_t parameters) {
  DeviceState* s = FindDevice(device, "Resolve");
  if (!s) return;
  d3d::TextureView view;
  if (!d3d::ReadTexture(texture, view, false, "Resolve")) return;
  // A cube has six faces; other textures have as many slices as the level is deep. level has not
  // been checked yet, so it is clamped for the layout: with 5 levels, level 9 asks for level 4 and
  // is then refused below.
  const uint32_t slices =
      view.type == kResourceCubeTexture ? 6 : ComputeLevelLayout(view.shape, std::min(level, view.shape.levels - 1)).depth;
  if (level >= view.shape.levels || slice >= slices) {
    Log()->error("Resolve: texture {:08X} has no level {} slice {}; ignored", texture, level, slice);
    return;
  }
  rg::ResolveTarget command{};
  command.flags = flags;
  // The low two bits of the flags select the colour target: flags 6 gives slot 2.
  command.source_slot = flags & 3;
  {
    std::lock_guard lock(s->frame_mutex);
    command.source_surface = s->render_targets[command.source_slot];
  }
  command.texture = texture;
  command.description = d3d::DescribeTexture(view);
  command.level = level;
  command.slice = slice;
  // clear_colour is the guest address of four floats, and 0 means there is no colour; the loop
  // below then reads nothing.
  command.has_clear_colour = clear_colour != 0;
  for (uint32_t i = 0; command.has_clear_colour && i < 4; ++i) {
    command.clear_colour[i] = rex::Load<float>(clear_colour + 4 * i);
  }
  command.depth_clear = depth_clear;
  command.stencil_clear = stencil_clear;
  // A source rectangle copies that part alone, to the destination point (the
  // level's corner without one); an empty or inverted rectangle copies nothing.
  if (source_rect != 0) {
    for (uint32_t i = 0; i < 4; ++i) command.rect[i] = rex::Load<int32_t>(source_rect + 4 * i);
    // The values are left, top, right and bottom, with right and bottom outside the rectangle:
    // (10, 10) to (10, 20) has no width and is refused.
    if (command.rect[2] <= command.rect[0] || command.rect[3] <= command.rect[1]) {
      Log()->error("Resolve: empty rectangle ({}, {}) to ({}, {}); ignored", command.rect[0], command.rect[1],
                   command.rect[2], command.rect[3]);
      return;
    }
    command.has_rect = true;
    if (dest_point != 0) {
      command.dest_x = rex::Load<int32_t>(dest_point);
      command.dest_y = rex::Load<int32_t>(dest_point + 4);
    }
  }
  // The command and the note go in under one lock, so a free on another thread cannot fall between
  // them and leave a freed texture marked as resolved.
  std::lock_guard lock(s->frame_mutex);
  s->Record(command);
  s->resolved.insert(texture);
}

// Records the three words as they are, in their place among the frame's other commands.
void WriteGpuControlPacket(uint32_t device, uint32_t a, uint32_t b, uint32_t c) {
  DeviceState* s = FindDevice(device, "WriteGpuControlPacket");
  if (s) s->Record(rg::ControlPacket{{a, b, c}});
}

namespace {

// Blanks per second, used by the blank thread and by Present. At 0 there is no blank clock and
// Present does not wait.
std::atomic<uint32_t> g_vertical_blank_rate{0};
// When the program started (static initialisation, before main): the first
// present reports the start-up time from it.
const std::chrono::steady_clock::time_point g_program_start = std::chrono::steady_clock::now();
std::atomic<bool> g_first_present_logged{false};
// Larger intervals (the "immediate" code among them) present without waiting.
constexpr uint32_t kMaxPresentationInterval = 4;

// Waits, with a presentation interval of n >= 1, until n vertical blanks have
// passed since the last present. A present that comes late goes out at once
// and the blanks count from it: missed blanks are not made up later.
void WaitForVerticalBlank(DeviceState& s) {
  const uint32_t rate = g_vertical_blank_rate.load(std::memory_order_relaxed);
  if (rate == 0 || s.presentation_interval == 0 || s.presentation_interval > kMaxPresentationInterval) return;
  using Clock = std::chrono::steady_clock;
  // At 60 blanks a second and an interval of 2 this is twice 16.7 ms, so presents go out at least
  // 33.3 ms apart.
  const auto blanks = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate)) *
                      s.presentation_interval;
  Clock::time_point now = Clock::now();
  if (s.last_blank && now < *s.last_blank + blanks) {
    std::this_thread::sleep_until(*s.last_blank + blanks);
    // Advances by the planned time, not by the moment the thread woke, so that waking a little
    // late does not add up over the frames.
    s.last_blank = *s.last_blank + blanks;
  } else {
    s.last_blank = now;
  }
}

}  // namespace

namespace {

// Blanks since the program started. GraphicsInterruptCallback raises it, and changing the rate
// does not reset it.
std::atomic<uint64_t> g_vertical_blanks{0};

// The thread that runs the library's step once a vertical blank, through the
// function table (so that a host wrapper of the step applies), and nothing
// else. It waits for each blank on a condition that a stop also wakes.
class BlankThread {
 public:
  // Stops and joins the thread; destroying a std::thread that is still joinable would end the
  // program.
  ~BlankThread() { Run(0); }
  // Starts it at the rate (after stopping a running one); 0 only stops it.
  void Run(uint32_t per_second) {
    // Lets one Run at a time stop and start the thread. It is a separate mutex because the loop
    // needs mutex_ to finish while this call waits in join.
    std::lock_guard control(control_mutex_);
    {
      std::lock_guard lock(mutex_);
      // Set under the loop's mutex, so it cannot slip in between the loop's test and its wait,
      // where the wake-up would be lost until the next blank.
      stop_ = true;
    }
    wake_.notify_all();
    // Waits for a step in progress to end. The step must therefore not change the rate itself: the
    // thread would be joining itself.
    if (thread_.joinable()) thread_.join();
    if (per_second == 0) return;
    // No thread runs at this point, so the flag needs no lock.
    stop_ = false;
    thread_ = std::thread([this, per_second] { Loop(per_second); });
  }

 private:
  void Loop(uint32_t per_second) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / per_second));
    Clock::time_point next = Clock::now() + period;
    std::unique_lock lock(mutex_);
    // The wait gives true when a stop was asked for, which ends the loop, and false when the time
    // of the blank has come.
    while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
      // Released during the step, so that Run can set the stop flag without waiting for the guest
      // code.
      lock.unlock();
      rex::CallGuest(kGraphicsInterruptCallbackAddress);
      lock.lock();
      // Blanks missed while the step ran late are not made up.
      next += period;
      // With a period of 16 ms, a blank planned for 32 ms and a clock already at 50 ms, the next
      // one comes at 66 ms instead of several at once.
      if (const Clock::time_point now = Clock::now(); next < now) next = now + period;
    }
  }

  std::mutex control_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = true;
  std::thread thread_;
};

// Made on first use and destroyed at exit, when its destructor stops the thread.
BlankThread& Blanks() {
  static BlankThread blanks;
  return blanks;
}

}  // namespace

// Sets the rate for Present's waiting and restarts the blank thread with it; 0 turns both off. It
// returns after the old thread has ended.
void SetVerticalBlankRate(uint32_t per_second) {
  g_vertical_blank_rate.store(per_second, std::memory_order_relaxed);
  Blanks().Run(per_second);
}

// The step the blank thread runs at each blank, reached through the function table.
void GraphicsInterruptCallback() { g_vertical_blanks.fetch_add(1, std::memory_order_relaxed); }

uint64_t VerticalBlankCount() { return g_vertical_blanks.load(std::memory_order_relaxed); }

// Ends the frame: waits for its blank, raises the present count, swaps in a new record that
// restates the device, and then passes the finished one to the graphics system or keeps it.
void Present(uint32_t device) {
  DeviceState* s = FindDevice(device, "Present");
  if (!s) return;
  // Done before the frame lock is taken, so other threads can go on recording resource changes
  // during the wait.
  WaitForVerticalBlank(*s);
  GraphicsDevice& guest = s->guest();
  // Other threads watch the count (the game's frame pacing, tests): it
  // changes atomically.
  std::atomic_ref<uint32_t> count(guest.PresentCount.raw_word());
  // The word is kept in guest byte order, so it is swapped, raised and swapped back: 7 is stored
  // as 0x07000000 on a little-endian host and becomes 0x08000000. The release order lets a thread
  // that reads the new count with acquire see what was written before it.
  count.store(rex::ByteSwap(rex::ByteSwap(count.load(std::memory_order_relaxed)) + 1), std::memory_order_release);
  std::shared_ptr<const rg::FrameRecord> frame;
  {
    std::lock_guard lock(s->frame_mutex);
    // Taking the old record, putting in the new one and restating the device happen under one
    // lock, so no other thread finds the frame missing or half restated.
    frame = std::move(s->frame);
    s->frame = std::make_unique<rg::FrameRecord>(frame->frame_number() + 1);
    d3d::RestateDevice(*s);
    // The new record has no draws yet, so changing a resource that the last frame drew is no
    // longer worth a warning.
    s->drawn.clear();
  }
  if (!g_first_present_logged.exchange(true, std::memory_order_relaxed)) {
    const auto elapsed = std::chrono::steady_clock::now() - g_program_start;
    Log()->info("[startup] first frame presented {} ms after the start",
                std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }
  if (frame->dropped() != 0) {
    Log()->warn("Frame {}: the record was full; {} commands were dropped", frame->frame_number(), frame->dropped());
  }
  if (rg::GraphicsSystem* system = rg::CurrentGraphicsSystem()) {
    {
      std::lock_guard lock(s->frame_mutex);
      // Lets go of a frame kept while there was no graphics system, so LastPresentedFrame does not
      // return an outdated one.
      s->last_presented.reset();
    }
    // Called without the frame lock: the record is no longer the device's, and other threads can
    // add to the next one meanwhile.
    system->SubmitFrame(std::move(frame));
  } else {
    // Another thread may be taking the last frame (LastPresentedFrame).
    std::lock_guard lock(s->frame_mutex);
    s->last_presented = std::move(frame);
  }
  // The frame has been drawn or kept: the memory of what it named may go.
  d3d::ReturnFreedMemory();
}

namespace d3d {

// Reads a texture that a resolve wrote, including resolves that are still waiting in the frame
// being recorded. It returns false without a graphics system, or when no device has resolved to
// the texture.
bool ReadBackResolvedTexture(uint32_t texture, uint32_t layer, uint32_t level, rg::Picture& picture) {
  rg::GraphicsSystem* system = rg::CurrentGraphicsSystem();
  if (!system) return false;
  DeviceState* state = nullptr;
  {
    Devices& devices = AllDevices();
    std::lock_guard lock(devices.mutex);
    for (auto& entry : devices.by_address) {
      if (entry.second->resolved.count(texture) != 0) state = entry.second.get();
    }
  }
  if (!state) return false;
  // Held over the whole read-back, because the pending frame is passed by reference and must not
  // grow or be replaced by Present while it is used. The device list's lock has been released by
  // then.
  std::lock_guard frame_lock(state->frame_mutex);
  return system->ReadBackTexture(*state->frame, texture, layer, level, picture);
}

}  // namespace d3d

// The record still belongs to the device: the pointer is good until the next Present moves that
// record out, and its contents grow with each recorded command.
const rg::FrameRecord* PendingFrame(uint32_t device) {
  DeviceState* s = FindDevice(device, "PendingFrame");
  return s ? s->frame.get() : nullptr;
}

std::shared_ptr<const rg::FrameRecord> LastPresentedFrame(uint32_t device) {
  DeviceState* s = FindDevice(device, "LastPresentedFrame");
  if (!s) return nullptr;
  std::lock_guard lock(s->frame_mutex);
  // The shared pointer keeps the frame alive for the caller after a later Present replaces it. It
  // is null before the first present and when a graphics system took the last frame.
  return s->last_presented;
}

}  // namespace console

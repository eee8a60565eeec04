/*
 * Brings up the D3D device and the objects built on it, and keeps them as fields of the shared
 * GraphicsGlobals record. InitGraphicsManager creates the device first, then targets, pass
 * manager, shader programs, declarations, slots and frame timer, and leaves the scene target and
 * its depth surface bound. ShutdownGraphicsManager releases the objects that depend on the device
 * before the device itself. Some routines are called through the function table, even while the
 * pass manager is being made, so RegisterGraphicsDeviceRoutines has to run before the
 * initialisation.
 */
#include "game/graphics_device/graphics_manager.h"

#include <cmath>

#include "console/d3d.h"
#include "console/heap.h"
#include "console/timing.h"
#include "game/graphics_device/default_state.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/managed_targets.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/render_object_slots.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/graphics_device/target_records.h"
#include "game/render_handlers/render_objects.h"
#include "game/render_queue/pass_manager.h"
#include "graphics_internal.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kFrameWidth = 1280, kFrameHeight = 720;

// operator new, then the constructor when the block was given; the block or 0.
template <typename Construct> uint32_t NewObject(uint32_t bytes, Construct construct) {
  // The result is what `construct` returns, not the block, so a constructor passed here must
  // return its own block: DeleteObject later frees the address kept in the field.
  const uint32_t block = console::OperatorNew(bytes);
  return block != 0 ? construct(block) : 0;
}

// Runs `release` on the object of a field and frees it, then clears the field.
template <typename Release> void DeleteObject(be<uint32_t>& field, Release release) {
  // The field keeps its value while `release` runs and is cleared afterwards, so a second call on
  // the same field does nothing.
  if (const uint32_t object = field; object != 0) {
    release(object);
    console::OperatorDelete(object);
  }
  field = 0;
}

void FillPresentParameters(console::DevicePresentParameters& p) {
  // Clearing the whole record first leaves no old value in a field that is not set below.
  p = {};
  p.BackBufferWidth = kFrameWidth;
  p.BackBufferHeight = kFrameHeight;
  p.BackBufferFormat = kBackBufferFormat;
  p.BackBufferCount = 1;
  p.MultisampleType = 0;
  p.MultisampleQuality = 0;
  p.SwapEffect = 1;
  p.DeviceWindow = 0;
  p.Windowed = 0;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = kDepthStencilFormat;
  p.Flags = 0;
  p.RefreshRate = 0;
  p.PresentationInterval = 1;
}

int64_t ReadCounter() { return int64_t(console::QueryPerformanceCounter()); }

}  // namespace

int32_t InitGraphicsManager() {
  auto g = GraphicsGlobals();
  FillPresentParameters(g->PresentParameters);
  const uint32_t parameters = kGraphicsManagerGlobalsAddress + offsetof(GraphicsManagerGlobals, PresentParameters);
  const int32_t result = console::CreateDevice(0, 1, 0, 0, parameters, graphics_internal::kCreatedDevice);
  // The device is stored before the result is checked, because the target creators below are not
  // handed one. On failure the function stops here, with no target or owner object made.
  g->Device = Load<uint32_t>(graphics_internal::kCreatedDevice);
  if (result < 0) return -1;
  const uint32_t device = g->Device;

  g->DisplayTarget = CreateCaptureTarget(kFrameWidth, kFrameHeight, kBackBufferFormat, 0);
  // The reduced targets and the depth surface are passed this tile count where the full-size
  // targets are passed 0, so it has to be known before they are created.
  const uint32_t scene_tiles = GetSurfaceTileCount(graphics_internal::kSceneWidth, graphics_internal::kSceneHeight, kBackBufferFormat, 0);
  g->SceneTarget = CreateTargetTexture(graphics_internal::kSceneWidth, graphics_internal::kSceneHeight, kTargetTextureFormat, 0, 0);
  g->ReducedTargetA = CreateTargetTexture(320, 180, kTargetTextureFormat, scene_tiles, 0);
  g->ReducedTargetB = CreateTargetTexture(320, 90, kTargetTextureFormat, scene_tiles, 0);
  *ReducedTargetC() = CreateTargetTexture(160, 90, kTargetTextureFormat, scene_tiles, 0);
  g->SceneDepthSurface =
      CreateTargetSurface(kFrameWidth, kFrameHeight, g->PresentParameters.AutoDepthStencilFormat, scene_tiles, 0);
  g->FrameTarget = CreateTargetTexture(kFrameWidth, kFrameHeight, kTargetTextureFormat, 0, 0);
  g->ComposedFrameTarget = CreateTargetTexture(kFrameWidth, kFrameHeight, kTargetTextureFormat, 0, 0);
  InitManagedTargetTable();
  g->PassManagerOwner = NewObject(kPassManagerBytes, &CreatePassManager);

  ApplyDefaultDeviceState(device);
  // The extent record is optional. This fills in the fixed scene and back buffer sizes; the size
  // of the currently bound target is written by the managed target binds.
  if (const uint32_t extent = g->TargetExtent; extent != 0) {
    auto e = GuestRef<TargetExtent>(extent);
    e->sceneWidth = graphics_internal::kSceneWidth;
    e->sceneHeight = graphics_internal::kSceneHeight;
    e->backBufferWidth = uint32_t(g->PresentParameters.BackBufferWidth);
    e->backBufferHeight = uint32_t(g->PresentParameters.BackBufferHeight);
  }

  g->ShaderProgramOwner =
      NewObject(sizeof(ShaderProgramSet), [&](uint32_t set) { return CreateShaderPrograms(set, device); });
  g->VertexDeclarationOwner =
      NewObject(sizeof(VertexDeclarationSet), [&](uint32_t set) { return CreateVertexDeclarations(set, device); });
  InitShadingTables();
  g->RenderObjectSlotOwner = NewObject(kRenderObjectSlotTableBytes, &InitRenderObjectSlots);
  g->FrameTimer = NewObject(sizeof(FrameTimerRecord), &CreateFrameTimer);

  // Colour goes to slot 0 through the record's virtual bind. The globals below hold the target
  // records, not the device surfaces, and must match what is bound.
  if (const uint32_t scene = g->SceneTarget; scene != 0) {
    CallGuest(VirtualRoutine(scene, kTargetBindSlot), scene, device, 0u);
  }
  g->CurrentColourTarget = g->SceneTarget;
  const uint32_t depth = g->SceneDepthSurface;
  // Without a depth record, surface 0 is set, so the device has no depth surface rather than an
  // earlier one.
  console::SetDepthStencilSurface(device, depth != 0 ? uint32_t(GuestRef<TargetSurface>(depth)->surface) : 0u);
  g->CurrentDepthTarget = depth;
  return 0;
}

void ShutdownGraphicsManager() {
  auto g = GraphicsGlobals();
  // The owner objects go first, while the device and the targets still exist.
  DeleteObject(g->RenderObjectSlotOwner, &ReleaseAllRenderObjectSlots);
  ShutdownShadingTables();
  DeleteObject(g->VertexDeclarationOwner, &ReleaseVertexDeclarations);
  DeleteObject(g->ShaderProgramOwner, &ReleaseShaderPrograms);
  DeleteObject(g->PassManagerOwner, &DestroyPassManager);
  // The helper gets the record by value and cannot clear the field, hence the separate store after
  // it.
  DeleteTargetSurfaceIfSet(g->SceneDepthSurface);
  g->SceneDepthSurface = 0;
  // Each record is released through its own virtual routine, since the display target is made by a
  // different creator than the texture targets. ReducedTargetC is a word in our data block, not a
  // field of the globals, so its address is taken through get().
  for (be<uint32_t>* field : {&g->ComposedFrameTarget, ReducedTargetC().get(), &g->ReducedTargetB,
                              &g->ReducedTargetA, &g->FrameTarget, &g->SceneTarget, &g->DisplayTarget}) {
    if (const uint32_t record = *field; record != 0) CallGuest(VirtualRoutine(record, kTargetReleaseSlot), record);
    *field = 0;
  }
  ReleaseTargetExtent();
  // The device goes last: the surfaces, textures and shaders released above were created on it.
  if (const uint32_t device = g->Device; device != 0) console::ReleaseDevice(device);
  g->Device = 0;
}

void DeleteTargetSurfaceIfSet(uint32_t record) {
  if (record != 0) DestroyTargetSurface(record, 1);
}

uint32_t CreateFrameTimer(uint32_t timer) {
  const int64_t frequency = int64_t(console::QueryPerformanceFrequency());
  // The scale turns counter ticks into the timer's unit: with a unit of 1000 and 50000 ticks a
  // second it would be 0.02. It must be set before the mark, which multiplies by it.
  GuestRef<FrameTimerRecord>(timer)->scale = Load<double>(kFrameTimerUnit) / double(frequency);
  MarkFrameTimer(timer);
  return timer;
}

void MarkFrameTimer(uint32_t timer) {
  auto t = GuestRef<FrameTimerRecord>(timer);
  t->lastMark = double(ReadCounter()) * double(t->scale);
}

double GetFrameTimerElapsed(uint32_t timer) {
  auto t = GuestRef<FrameTimerRecord>(timer);
  // Leaves the mark alone, so repeated calls measure from the same start. With a scale of 0.5, a
  // mark of 100 and a counter of 260 the result is 30. The fused operation rounds once, after the
  // subtraction, which keeps small differences between large values more exact.
  return std::fma(double(ReadCounter()), double(t->scale), -double(t->lastMark));
}

uint32_t LoadWordIfSet(uint32_t pointer) { return pointer != 0 ? Load<uint32_t>(pointer) : 0; }
// The object must be set: 0 is not filtered out here as it is in LoadWordIfSet.
uint32_t LoadIndirectWord8(uint32_t object) { return Load<uint32_t>(object + 8); }

// ReadBackTargetTexture calls this with the finished image and passes its -1 on to the caller.
int32_t ReturnMinusOne() { return -1; }

void RegisterGraphicsDeviceRoutines(rex::FunctionTableBuilder& builder) {
  RegisterTargetRecordRoutines(builder);
  RegisterSpriteGroupRoutines(builder);
  // The pass manager's mesh colour callbacks, called while it is made.
  RegisterScreenPassRoutines(builder);
  // The image sink of the read-back.
  builder.Add(rex::HostRoutineAddress<&ReturnMinusOne>(), &rex::GuestAdapter<&ReturnMinusOne>);
}

}  // namespace game

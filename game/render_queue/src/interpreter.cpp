/*
 * Runs the packets of a command queue. ExecuteDrawQueue and RunViewQueue install the queue's draw
 * context and default group parameters, then InterpretCommandQueue walks the buffer, opens and
 * closes a state group at each change of packet type, and passes each packet that holds its
 * counted data to Dispatch. Some packets only leave state for later ones: 24 to 27 set group
 * parameters, 55 and 56 matrices, and 52 creates the view node that 34, 40 and 41 need.
 * UpdateViewNodes and ClearViewNodesActive are the game thread's side of those nodes and share the
 * kViewNodesActive counter with the render thread.
 */
#include "game/render_queue/interpreter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "game/common/common.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/managed_targets.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/render_object_slots.h"
#include "game/graphics_device/render_state_presets.h"
#include "game/graphics_device/screen_filter.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/graphics_device/target_set.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/screen_primitives.h"
#include "game/render_handlers/sprite_states.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_handlers/texture_packets.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/render_thread.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_render.h"
#include "queue_internal.h"
#include "rex/ppc/guest_atomic.h"

namespace game {

namespace {

using queue_internal::kMatrixBytes;

using queue_internal::Queue;

// Payload word, float and byte at an offset.
[[gnu::always_inline]] inline uint32_t U32(uint32_t payload, uint32_t offset) { return Load<uint32_t>(payload + offset); }
[[gnu::always_inline]] inline float F32(uint32_t payload, uint32_t offset) { return Load<float>(payload + offset); }
[[gnu::always_inline]] inline uint8_t U8(uint32_t payload, uint32_t offset) { return Load<uint8_t>(payload + offset); }

// The render-object table of the graphics manager: word G of the handlers.
uint32_t RenderObjectTable() { return Load<uint32_t>(kRenderObjectSlotsAddress); }

uint32_t QueueDrawContext(uint32_t queue) { return Queue(queue)->drawContext; }
// Returns 0 for a queue without a draw context; packets 55 and 56 rely on that to skip the draw
// state.
uint32_t QueueDrawState(uint32_t queue) {
  const uint32_t context = QueueDrawContext(queue);
  return context != 0 ? uint32_t(GuestRef<DrawContext>(context)->drawState) : 0;
}

// The view-nodes-active counter: raised on the render thread, cleared on
// the game thread, read by both.
uint32_t NodesActive() { return rex::GuestAtomicLoad32(kViewNodesActive); }

// Packets 34, 40 and 41 need the queue's view nodes and a packet 52 since
// the last clear.
uint32_t ActiveNodeRoot(uint32_t queue) {
  // Returns 0 unless both conditions hold, so callers need only one test.
  const uint32_t root = Queue(queue)->nodeRoot;
  return root != 0 && NodesActive() != 0 ? root : 0;
}

// Words 0 and 1 of the effect system's pair block (0 when there is none).
uint32_t EffectPairWord(uint32_t word) {
  const uint32_t pair = GuestRef<EffectWorkerState>(EffectWorkerStateAddress())->groupC;
  return pair != 0 ? Load<uint32_t>(pair + 4 * word) : 0;
}

// Either flag pauses; without a game object the game counts as running.
bool GamePaused() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  if (game == 0) return false;
  auto g = GuestRef<GameObject>(game);
  return g->pauseFlagA != 0 || g->pauseFlagB != 0;
}

constexpr int32_t kAllParticles = -1;

// Packet 34: the 3D view scene.
void RunViewScene(uint32_t queue) {
  const uint32_t root = ActiveNodeRoot(queue);
  if (root == 0) return;
  // A pause stops only the animation clock; the scene is still drawn, so the picture stands still
  // instead of vanishing.
  if (!GamePaused()) AdvanceAnimationClock(Load<float>(kAnimationTimeStep));
  const uint32_t draw_state = QueueDrawState(queue);
  DrawViewStep(root, draw_state, 0, 0, 0, 0, 0, Load<float>(kViewStepDistance), Load<float>(kViewStepScale));
  DrawViewScene(root, 0);
  DrawViewElements(root, 0);
  DrawViewSceneB(root, 0);
  UpdateEffectNodeList(EffectPairWord(0));
  FxModule9Update(EffectPairWord(1), EffectPairWord(0), 0);
  FxModule9Draw(0);
  FxModule1Update(kAllParticles);
  FxModule1Draw();
  FxModule8Update(kAllParticles);
  FxModule8Draw();
  UpdateViewLighting(root, draw_state, 0);
}

// Packet 41: the light colours and direction of the queue's ShadeRecord.
void RunLighting(uint32_t queue, uint32_t payload) {
  // Payload: three integers at 0 for the colour of vector C, three at 12 for the colour of slot A,
  // the yaw at 24 and pitch at 28 as integers, and at 32 a float used for all three parts of
  // vector D.
  const uint32_t context = QueueDrawContext(queue);
  if (ActiveNodeRoot(queue) == 0 || context == 0) return;
  const uint32_t shade = GuestRef<DrawContext>(context)->shade;
  const float colour_factor = Load<float>(kLightColourFactor);
  GuestStackFrame frame;
  const uint32_t colour = frame.Allocate(4);
  // Byte n of the converted colour as a float; byte 0 is not used. With a factor of 1/255 a byte
  // of 255 would give 1.0.
  auto channel = [&](uint32_t n) { return float(Load<uint8_t>(colour + n)) * colour_factor; };

  HsvToColour(colour, int32_t(U32(payload, 12)), int32_t(U32(payload, 16)), int32_t(U32(payload, 20)), 0);
  SetShadeSlotA(shade, 0, channel(1), channel(2), channel(3));
  // Overwrites the same four bytes, so slot A has to be set from the first colour before this
  // call.
  HsvToColour(colour, int32_t(U32(payload, 0)), int32_t(U32(payload, 4)), int32_t(U32(payload, 8)), 0);
  SetShadeVectorC(shade, channel(1), channel(2), channel(3));
  const float d = F32(payload, 32);
  SetShadeVectorD(shade, d, d, d);
  const float angle_factor = Load<float>(kLightAngleFactor);
  // The factor turns the integer angle into the radians that sin and cos take.
  const float yaw = float(int32_t(U32(payload, 24))) * angle_factor;
  const float pitch = float(int32_t(U32(payload, 28))) * angle_factor;
  const float cos_pitch = std::cos(pitch);
  // A direction of length 1: yaw 0 and pitch 0 give (0, 0, 1), a pitch of a quarter turn gives (0,
  // 1, 0).
  SetShadeSlotB(shade, 0, std::sin(yaw) * cos_pitch, std::sin(pitch), std::cos(yaw) * cos_pitch);
  ApplyScatteringTable(kDefaultScatteringTable);
}

// Packet 65: the effect pass.
void RunEffectPass() {
  UpdateEffectNodeList(EffectPairWord(0));
  FxModule9Update(EffectPairWord(1), EffectPairWord(0), 0);
  FxModule9Draw(0);
  // Modules 11, 7, 10, 2, 12, 3 and 4 draw only if entering succeeded; modules 9, 1 and 8 draw in
  // either case, outside the bracket.
  if (EnterEffectDrawing()) {
    FxModule11Draw();
    FxModule7Draw();
    GuestStackFrame frame;
    const uint32_t constants = frame.Allocate(16);
    const float value = Load<float>(kEffectPassConstant);
    // One value in all four floats, in guest memory because FxModule10Update takes an address.
    for (uint32_t i = 0; i < 4; ++i) Store<float>(constants + 4 * i, value);
    FxModule10Update(constants);
    FxModule10Draw();
    FxModule2Draw();
    FxModule12Update();
    FxModule12Draw();
    FxModule3Update();
    FxModule3Draw();
    FxModule4Update();
    FxModule4Draw();
  }
  LeaveEffectDrawing();
  FxModule1Update(kAllParticles);
  FxModule1Draw();
  FxModule8Update(kAllParticles);
  FxModule8Draw();
}

// Texture packets 42 to 46 run once: their key word is cleared afterwards.
template <typename Run> void RunOnce(uint32_t key_word, Run run) {
  // A zero word means the packet has already run, which matters when the same buffer is walked
  // twice. The word is cleared only after run, because run itself reads it as an argument.
  if (Load<uint32_t>(key_word) == 0) return;
  run();
  Store<uint32_t>(key_word, 0);
}

// Packets 55 and 56 keep their matrix in the queue record.
uint32_t KeepMatrix(uint32_t queue, uint32_t payload, std::size_t field) {
  // The copy lets the matrix outlive its packet, whose bytes the next fill of the queue
  // overwrites. The returned address points into the queue record.
  const uint32_t matrix = queue + uint32_t(field);
  std::memmove(GuestToHost(matrix), GuestToHost(payload), kMatrixBytes);
  return matrix;
}

// The payload bytes a packet that carries a count of points needs for that
// count (64 bits), or 0 for a packet without one: the handlers walk as many
// points as the count says, so a count the packet's length does not cover
// would read past the packet (and the queue).
struct CountedLayout {
  // The need is fixed + per_point x count: packet 6 with a count of 10 needs 8 + 6 x 10 = 68
  // bytes. count_at is the payload offset of the count itself.
  uint32_t type, count_at, fixed, per_point;
};
constexpr CountedLayout kCountedPackets[] = {
    {6, 0, 8, 6},     // points from 8, 6 bytes each
    {11, 4, 8, 6},    //
    {12, 4, 12, 10},  // points from 12, then their texel pairs
    {14, 0, 12, 48},  // four positions and texel pairs a quad
    {18, 0, 36, 12},  // count + 2 positions and texel pairs
    {19, 4, 16, 16},  //
    {20, 0, 4, 28},   //
    {21, 4, 16, 16},  //
    {22, 0, 4, 28},   //
    {23, 4, 16, 32},  // positions, then texture coordinates
};

// Whether the packet's length holds what its count makes its handler read;
// a packet that does not is logged (once) and not run.
// The entry of kCountedPackets for each packet type, or -1: one look-up a
// packet instead of a walk of the table.
constexpr auto kCountedLayoutOfType = [] {
  // Built at compile time; -1 marks a type without a count. A new row in kCountedPackets is picked
  // up by itself, but its type must not exceed kLastPacketType.
  std::array<int8_t, kLastPacketType + 1> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < std::size(kCountedPackets); ++i) index[kCountedPackets[i].type] = int8_t(i);
  return index;
}();

bool CountFitsPacket(uint32_t type, uint32_t p, uint32_t length) {
  if (type >= kCountedLayoutOfType.size() || kCountedLayoutOfType[type] < 0) return true;
  const CountedLayout& layout = kCountedPackets[kCountedLayoutOfType[type]];
  // The count is read only if the payload reaches that far. Otherwise it is taken as 0 and the
  // minimum of count_at + 4 refuses the packet: packet 11 with 4 payload bytes needs 8.
  const uint32_t count = length >= layout.count_at + 4 ? U32(p, layout.count_at) : 0;
  // In 64 bits, since a huge count times 48 would wrap in 32 bits and look small enough.
  const uint64_t needed = std::max<uint64_t>(layout.fixed + uint64_t(layout.per_point) * count, layout.count_at + 4);
  if (needed <= length) return true;
  static OnceFlag logged;
  if (logged.First()) {
    if (auto* log = CoreLogger()) {
      log->error("Packet {} of {} payload bytes: its count {} needs {} bytes; not run (logged once)", type, length,
                 count, needed);
    }
  }
  return false;
}

// p is the address of the payload, after the header. The offsets in each case are the layout the
// packet's writer must follow, and for counted packets they must agree with kCountedPackets.
void Dispatch(uint32_t queue, uint32_t type, uint32_t p) {
  auto q = Queue(queue);
  switch (type) {
    case 4:
      ExecParameterBlockCommand(U32(p, 0), U8(p, 4), U8(p, 5), p + 8, p + 20, p + 32, p + 44, p + 56, p + 68, p + 80);
      break;
    case 6: CallGuest(DrawSpriteGroupAddress(1), p + 8, U32(p, 0), U32(p, 4)); break;
    case 7: CallGuest(DrawSpriteGroupAddress(2), p + 4, U32(p, 0)); break;
    case 8: CallGuest(DrawSpriteGroupAddress(3), p + 8, p + 20, U32(p, 0), U32(p, 4), F32(p, 36)); break;
    case 9: CallGuest(DrawSpriteGroupAddress(4), p + 8, p + 20, U32(p, 0), U32(p, 4), F32(p, 44)); break;
    case 10: CallGuest(DrawSpriteGroupAddress(5), p + 8, p + 20, U32(p, 0), U32(p, 4), F32(p, 32)); break;
    case 11: CallGuest(DrawSpriteGroupAddress(6), p + 8, U32(p, 4), U32(p, 0)); break;
    case 12: {
      const uint32_t n = U32(p, 4);
      // 6 x (n + 2) is 12 + 6 x n, the end of the points: for n = 10 the texel pairs start at 72.
      CallGuest(DrawSpriteGroupAddress(7), p + 12, p + 6 * (n + 2), n, U32(p, 0), U32(p, 8));
      break;
    }
    case 13: DrawQuadListCommand(p + 16, U32(p, 0)); break;
    case 14: {
      const uint32_t n = U32(p, 0);
      // Each quad has 32 bytes of positions, so for n = 2 the texel pairs start at 12 + 64 = 76.
      CallGuest(kDrawSpriteGroupDAddress, n, p + 12, p + 12 + 32 * n, U32(p, 4), U32(p, 8), 0u);
      break;
    }
    case 15: CallGuest(kDrawSpriteGroupEAddress, p + 32, p + 96, p + 4, U32(p, 0), 0u); break;
    // A single quad through the same routine as packet 14, with the count fixed at 1 and a block
    // at 56 in place of the final 0.
    case 16: CallGuest(kDrawSpriteGroupDAddress, 1u, p + 4, p + 40, U32(p, 0), U32(p, 36), p + 56); break;
    case 17:
      CallGuest(kDrawSpriteGroupFAddress, p + 16, p + 92, U32(p, 0), U32(p, 80), U32(p, 84), U32(p, 88), 0u);
      break;
    case 18: {
      const uint32_t n = U32(p, 0);
      // There are n + 2 positions of 8 bytes from 12 on: for n = 3 they end at 12 + 40 = 52, which
      // is 28 + 8 x 3.
      CallGuest(DrawSpriteGroupAddress(8), n, p + 12, p + 28 + 8 * n, U32(p, 4), U32(p, 8));
      break;
    }
    case 19: DrawLineStripCommand(p + 16, U32(p, 4), U32(p, 0)); break;
    case 20: DrawSpriteCommand20(p + 4, U32(p, 0)); break;
    case 21: DrawSpriteGroupA(p + 16, U32(p, 4), U32(p, 0)); break;
    case 22: DrawSpriteGroupB(p + 4, U32(p, 0)); break;
    case 23: {
      const uint32_t n = U32(p, 4);
      // 16 x (n + 1) skips the 16 fixed bytes and n positions of 16 bytes: for n = 3 the texture
      // coordinates start at 64.
      DrawSpriteGroupC(p + 16, p + 16 * (n + 1), n, U32(p, 0), U32(p, 8));
      break;
    }
    // Packets 24 to 27 only store values; BeginPacketGroup reads them when the next sprite group
    // opens. Coming between two sprite packets, such a packet also ends the open group, so the new
    // values apply from the next sprite packet on.
    case 24: q->groupParam[3] = U32(p, 0); break;
    case 25: q->groupParam[4] = U32(p, 0); break;
    case 26:
      q->groupParam[0] = U32(p, 0);
      q->groupParam[1] = U32(p, 4);
      break;
    case 27: q->groupParam[2] = U32(p, 0); break;
    case 28: ExecRenderStateCommand28(); break;
    case 29: ExecRenderStateCommand29(); break;
    case 30: ExecRenderStateCommand30(); break;
    case 31: ExecRenderStateCommand31(); break;
    case 32: ExecSpriteListCommand32(RenderObjectTable(), U32(p, 0)); break;
    case 33:
      ApplyScatteringTable(kDefaultScatteringTable);
      ExecSpriteListCommand32(RenderObjectTable(), U32(p, 0));
      break;
    case 34: RunViewScene(queue); break;
    case 35: ExecSetGlobalColourCommand(p); break;
    case 36: ExecDrawCommandB(F32(p, 0), F32(p, 4)); break;
    case 37: ExecUpdateDrawSlotCommand(U32(p, 0), p + 4, p + 356); break;
    case 38: {
      const uint32_t record = U32(p, 0);
      Store<uint32_t>(kCurrentPartMaterial, record != 0 ? Load<uint32_t>(record) : 0);
      break;
    }
    case 39: Store<uint32_t>(kCurrentPartMaterial, LoadWordIfSet(U32(p, 0))); break;
    case 40:
      if (const uint32_t root = ActiveNodeRoot(queue); root != 0) ExecViewCommand40(root, 0, p);
      break;
    case 41: RunLighting(queue, p); break;
    case 42: RunOnce(p, [&] { ExecLoadTextureCommand(U32(p, 0), U32(p, 4), U32(p, 8)); }); break;
    case 43: RunOnce(p, [&] { ExecRegisterTextureCommand(U32(p, 0), U32(p, 4)); }); break;
    case 44:
      RunOnce(p, [&] { ExecCreateTextureCommand(U32(p, 0), U32(p, 4), U32(p, 8), U32(p, 12), U32(p, 16)); });
      break;
    case 45: RunOnce(p + 8, [&] { ExecUpdateTextureCommand(U32(p, 0), U32(p, 4), U32(p, 8), U32(p, 12)); }); break;
    case 46: RunOnce(p, [&] { ExecRemoveTextureCommand(U32(p, 0)); }); break;
    case 47: ExecUnbindTexturesCommand(); break;
    case 48: ExecCreateDrawObjectCommand(RenderObjectTable(), U32(p, 0), U32(p, 4)); break;
    case 49:
    case 51: ExecReleaseSceneNodeCommand(RenderObjectTable(), U32(p, 0)); break;
    case 50: ExecCreateSceneNodeCommand(RenderObjectTable(), U32(p, 0), U32(p, 4)); break;
    case 52:
      // The payload names a slot, so the node is created in the queue of that slot, which need not
      // be the queue being run.
      if (const uint32_t slot = U32(p, 4); slot != 0) ExecViewCommand52(Load<uint32_t>(slot), U32(p, 0), p + 8);
      break;
    case 53:
      if (const uint32_t slot = U32(p, 0); slot != 0) ReleaseQueueNodeList(Load<uint32_t>(slot));
      break;
    case 54: ExecSetDrawParamWords(U32(p, 0), U32(p, 4), U32(p, 8)); break;
    case 55: {
      const uint32_t matrix = KeepMatrix(queue, p, offsetof(CommandQueue, matrixA));
      // The matrix is kept in the queue even when there is no draw state to set it in.
      if (const uint32_t state = QueueDrawState(queue); state != 0) SetDrawWorldMatrix(state, matrix);
      break;
    }
    case 56: {
      const uint32_t matrix = KeepMatrix(queue, p, offsetof(CommandQueue, matrixB));
      if (const uint32_t state = QueueDrawState(queue); state != 0) {
        SetDrawMatrixA(state, matrix);
        // The transform is set again after matrix A has changed.
        SetDrawTransform(state);
      }
      break;
    }
    // The payload order is x, width, y, height, while the call takes x, y, width, height.
    case 57: ApplyGameViewport(U32(p, 0), U32(p, 8), U32(p, 4), U32(p, 12)); break;
    // The surface is created first and then handed to the command together with the two remaining
    // words.
    case 58: ExecCreateTargetCommand(CreateManagedSurface(U32(p, 0), U32(p, 4), 0, 1), U32(p, 8), U32(p, 12)); break;
    case 59: ReleaseManagedSurface(ExecReleaseTargetCommand(U32(p, 0))); break;
    case 60: BindManagedTargets(ExecBindTargetCommand(U32(p, 0))); break;
    case 61: ResolveManagedTarget(ExecResolveTargetCommand()); break;
    case 62: {
      const float depth = F32(p, 4);
      // A depth below ScreenZero() asks for the colour targets only; other values also clear the
      // depth to that value.
      if (depth < ScreenZero()) {
        ClearColourTargets(U32(p, 0));
      } else {  // also a depth that is not a number
        ClearTargetsAndDepth(U32(p, 0), 0, 0, depth);
      }
      break;
    }
    case 63: ResolveDisplayTarget(); break;
    case 64: ExecFullscreenQuadCommand(); break;
    case 65: RunEffectPass(); break;
    case 66: FxModule6Update(); break;
    case 67: ExecReleaseEffect6Command(); break;
    case 68: CreateEffectDrawObjects(U32(p, 0), U32(p, 4)); break;
    case 69: ReleaseEffectDrawObjects(); break;
    case 70: ExecSpriteListCommand70(RenderObjectTable(), U32(p, 0), U32(p, 4)); break;
    default: break;  // 5 and 71: no operation
  }
}

// Run before every walk by RunViewQueue, so parameters set by packets 24 to 27 do not carry over
// into the next run.
void SetGroupParameters(uint32_t queue) {
  auto q = Queue(queue);
  constexpr uint32_t kDefaults[5] = {1, 1, 1, 2, 1};
  for (int i = 0; i < 5; ++i) q->groupParam[i] = kDefaults[i];
}

}  // namespace

void ExecuteDrawQueue(uint32_t slot) {
  if (const uint32_t queue = Load<uint32_t>(slot); queue != 0) RunViewQueue(queue);
}

// The context must be current before the walk because the packets draw with it. A queue without a
// context is still walked.
void RunViewQueue(uint32_t queue) {
  if (const uint32_t context = QueueDrawContext(queue); context != 0) {
    SetCurrentDrawContext(context);
    const uint32_t state = GuestRef<DrawContext>(context)->drawState;
    SetDrawTransform(state);
    ApplyDrawContextViewport(state);
  }
  SetGroupParameters(queue);
  InterpretCommandQueue(queue);
}

void InterpretCommandQueue(uint32_t queue) {
  auto q = Queue(queue);
  // Read once, so the walk covers the packets finished when it began.
  const uint32_t end = q->end;
  uint32_t previous = kNoPacketGroup;
  uint32_t p = q->data;
  while (p < end) {
    const uint32_t type = Load<uint32_t>(p);
    // Kept in 64 bits so that a damaged length near the 32-bit limit cannot wrap the sum below and
    // pass the end test.
    const uint64_t size = PacketBytes(Load<uint32_t>(p + 4));
    // A packet whose payload runs past the end is not run, and ends the walk.
    if (uint64_t(p) + size > end) break;
    if (type != previous) {
      // The old group closes before the new one opens. For the types 14, 14, 16 this opens 14 once
      // for both packets, closes it, opens 16, and the call after the loop closes that.
      EndPacketGroup(queue, previous);
      BeginPacketGroup(queue, type);
      previous = type;
    }
    // The unsigned subtraction tests both bounds at once: a type one below the first becomes
    // 0xFFFFFFFF and fails. A refused packet is stepped over by its size and the walk goes on.
    if (type - kFirstPacketType <= kLastPacketType - kFirstPacketType &&
        CountFitsPacket(type, p + kPacketHeaderBytes, Load<uint32_t>(p + 4))) {
      Dispatch(queue, type, p + kPacketHeaderBytes);
    }
    p += uint32_t(size);
  }
  EndPacketGroup(queue, previous);
  const uint32_t data = q->data;
  const uint32_t used = uint32_t(q->write) - data;
  // The largest number of bytes used in any walk so far.
  if (q->peak <= used) q->peak = used;
  // Only write goes back to the start. end stays, so a second walk before the next
  // EndCommandPacket runs the same packets again; RunOnce keeps texture packets from repeating
  // their work then.
  q->write = data;
}

// Sets the state shared by a run of packets of one type. The group parameters are read here only,
// so they hold for the whole run.
void BeginPacketGroup(uint32_t queue, uint32_t type) {
  auto q = Queue(queue);
  switch (type) {
    case 14:
    case 16:
    case 18:
      BeginSpriteGroupStateA(q->groupParam[0], q->groupParam[1], q->groupParam[2], q->groupParam[3],
                             q->groupParam[4]);
      break;
    case 15:
      BeginSpriteGroupStateB(q->groupParam[0], q->groupParam[1], q->groupParam[2], q->groupParam[3],
                             q->groupParam[4]);
      break;
    case 17:
      BeginSpriteGroupStateC(q->groupParam[0], q->groupParam[1], q->groupParam[2], q->groupParam[3],
                             q->groupParam[4]);
      break;
    case 32:
    case 33: ForwardSpriteOpA(RenderObjectTable(), 0); break;
    default: break;
  }
}

// Must mirror BeginPacketGroup, and the letters do not match: groups begun with state A or B end
// with EndSpriteGroupStateB, those begun with C end with EndSpriteGroupStateA.
void EndPacketGroup(uint32_t, uint32_t type) {
  switch (type) {
    case 14:
    case 15:
    case 16:
    case 18: EndSpriteGroupStateB(); break;
    case 17: EndSpriteGroupStateA(); break;
    case 32:
    case 33: ForwardSpriteOpB(RenderObjectTable(), 0); break;
    default: break;
  }
}

void ExecViewCommand52(uint32_t queue, uint32_t key, uint32_t descriptor) {
  if (queue == 0) return;
  const uint32_t root = Queue(queue)->nodeRoot;
  if (root == 0) return;
  // A non-zero key means a node list still exists, and it is released before a new one is created.
  if (Load<uint32_t>(kCurrentNodeListKey) != 0) ReleaseQueueNodeList(queue);
  CreateNodeArray(root, 1, 1);
  ClearNodeListMode(root);
  CreateViewNode(root, 0, key, 0, descriptor);
  Store<uint32_t>(kCurrentNodeListKey, key);
  // Raised last, so that NodesActive() reports nodes only after the node exists. Atomic because
  // the game thread clears the same word.
  rex::GuestAtomicFetchAdd32(kViewNodesActive, 1);
}

// Undoes packet 52 in reverse: the node first, then the list that holds it, then the key that
// marks a list as present.
void ReleaseQueueNodeList(uint32_t queue) {
  if (queue == 0) return;
  const uint32_t root = Queue(queue)->nodeRoot;
  if (root == 0) return;
  ReleaseViewNode(root, 0);
  DestroyNodeList(root);
  Store<uint32_t>(kCurrentNodeListKey, 0);
}

void UpdateViewNodes(uint32_t queue, uint32_t value) {
  const uint32_t root = Queue(queue)->nodeRoot;
  // Tested before the wait, so a queue without active nodes does not hold up the game thread.
  if (root == 0 || NodesActive() == 0) return;
  // The render thread may still be drawing these nodes for the frame
  // handed over last.
  WaitForScreenLayerDrawn();
  UpdateViewObject(root, 0, value);
  DispatchNodeEvent(root, 0);
}

void UpdateViewNodesAt(uint32_t slot, uint32_t value) {
  if (const uint32_t queue = Load<uint32_t>(slot); queue != 0) UpdateViewNodes(queue, value);
}

// After this, packets 34, 40 and 41 and UpdateViewNodes do nothing until a packet 52 raises the
// counter again.
void ClearViewNodesActive() { rex::GuestAtomicStore32(kViewNodesActive, 0); }

}  // namespace game

/*
 * Drives the particle effects and lights attached to a view node. An emitter holds a point, a
 * direction, a mask and a state: 0 is idle, 1 runs an effect through the handle at +44, 2 runs a
 * random effect through the handle at +48, and the start, emit and stop routines branch on it. A
 * light group instead keeps a state for each of four passes, moving from 1 (start) to 2 (update).
 * Set-up blanks the entries it refuses, so later steps only test for a zero mask or definition.
 * Matrices come from the node half passed in, which must be filled first.
 */
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/render_queue/model_files.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/view_nodes.h"

namespace game {

namespace {

constexpr uint32_t kGroupRecordBytes = 36;
constexpr uint32_t kGroupParameterBytes = 40;

auto Emitter(uint32_t emitter) { return GuestRef<NodeEmitter>(emitter); }

// The flag is consumed before the logger is looked up, so a warning raised while there is no
// logger is not repeated later.
void WarnEffectsOnce(OnceFlag& once, const std::string& text) {
  if (!once.First()) return;
  if (auto* log = CoreLogger()) log->warn("[view] {}", text);
}

// The 72-byte effect record on the caller's frame.
uint32_t EffectRecord(GuestStackFrame& frame, uint32_t emitter, uint32_t half, uint32_t slot) {
  // The record lives in the caller's stack frame, so it has to be consumed before that frame goes
  // out of scope.
  const uint32_t record = frame.Allocate(sizeof(NodeEffectFrame));
  BuildEmitterEffectRecord(emitter, record, half, slot);
  return record;
}

}  // namespace

void InitNodeEmitter(uint32_t emitter, uint32_t definition, uint32_t mirror) {
  static OnceFlag refused;
  auto e = Emitter(emitter);
  const float one = Load<float>(kImageOne);
  const float x = Load<float>(definition + 4);
  // Mirroring flips the x of the point only and leaves the direction as given. Just the low byte
  // of the argument counts, so 0x100 does not mirror.
  e->point[0] = (mirror & 0xFF) != 0 ? -x : x;
  e->point[1] = Load<float>(definition + 8);
  e->point[2] = Load<float>(definition + 12);
  e->point[3] = one;
  float d[3] = {Load<float>(definition + 16), Load<float>(definition + 20), Load<float>(definition + 24)};
  const float n2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // A zero direction stays zero instead of dividing by zero. Otherwise it becomes unit length: (0,
  // 3, 4) gives n2 = 25 and s = 0.2, hence (0, 0.6, 0.8).
  if (n2 > 0.0f) {
    const float s = one / std::sqrt(n2);
    for (float& c : d) c *= s;
  }
  for (uint32_t i = 0; i < 3; ++i) e->direction[i] = d[i];
  // The point carries one in its fourth component and the direction zero, the usual homogeneous
  // split between a position, which a translation moves, and a direction, which it does not.
  e->direction[3] = Load<float>(kImageZero);
  e->parameter2 = Load<float>(definition + 32);
  e->parameter1 = Load<float>(definition + 28);
  const uint16_t matrix = Load<uint16_t>(definition);
  e->mask = Load<uint8_t>(definition + 3);
  e->state = 0;
  e->matrix = matrix;
  if (matrix >= kNodeMatrixCount) {
    // Refused at set-up: the emitter never starts an effect.
    WarnEffectsOnce(refused, fmt::format("an emitter names matrix {} (at most {}); it emits nothing", matrix,
                                         kNodeMatrixCount - 1));
    // Index 0 keeps later matrix addressing in range, and the empty mask makes both start routines
    // return 0, so the state stays 0 and the emit routine returns early as well.
    e->matrix = 0;
    e->mask = 0;
  }
}

// Fills the part common to the emitter's effects. The variant and count base are not set here;
// callers that need them store them afterwards.
void BuildEmitterEffectRecord(uint32_t emitter, uint32_t record, uint32_t half, uint32_t slot) {
  auto e = Emitter(emitter);
  // Position at +0 and direction at +32; the spare vector is not written.
  TransformNormaliseKernel(record, emitter, emitter + 16, half + 64 * uint32_t(uint16_t(e->matrix)));
  auto f = GuestRef<NodeEffectFrame>(record);
  f->sizeA = float(e->parameter1);
  f->sizeB = float(e->parameter2);
  // Byte 3977 is 2 at this point when the node's state is zero. The blink bit is added after the
  // emitters are stepped, so blinking does not reach this field in that frame.
  f->visibility = Load<uint8_t>(half + 3977) != 2 ? 1 : 0;
  f->owner = slot;
}

// Builds the emitter array in one block: a 16-byte header holding the count, then the emitters.
// The set is made empty first, so a zero count, an oversized count or a failed allocation leaves a
// set whose loops do nothing.
void InitNodeEmitters(uint32_t set, uint32_t record, uint32_t index) {
  auto s = GuestRef<NodeEmitterSet>(set);
  s->slot = uint8_t(index);
  s->count = 0;
  s->emitters = 0;
  const uint32_t n = CountNodeTable2Slots(record);
  // The table was checked against the definition by the model reader; its
  // count is bounded by the file's size, and the count field is 16 bits.
  if (n != 0 && n <= 0xFFFF) {
    const uint32_t block = console::OperatorNewForInput(16 + uint32_t(sizeof(NodeEmitter)) * n);
    if (block != 0) {
      Store<uint32_t>(block, n);
      const uint32_t array = block + 16;
      // InitNodeEmitter does not touch the handles, so they are cleared here. The zero mask also
      // keeps a slot idle if the definitions run out before the slots do.
      for (uint32_t e = 0; e < n; ++e) {
        auto x = Emitter(array + sizeof(NodeEmitter) * e);
        x->mask = 0;
        x->state = 0;
        x->handleD = 0;
        x->handleRandom[0] = 0;
        x->handleRandom[1] = 0;
      }
      s->count = uint16_t(n);
      s->emitters = array;
      uint32_t j = 0;
      const uint32_t definitions = GetNodeTable2Count(record);
      for (uint32_t k = 0; k < definitions && j < n; ++k) {
        const uint32_t definition = GetNodeTable2Record(record, k);
        InitNodeEmitter(array + sizeof(NodeEmitter) * j++, definition, 0);
        // A non-zero byte at +2 asks for a mirrored twin in the next slot. With three definitions
        // of which the second is mirrored, the slots are 0, then 1 and 2, then 3. The test on j
        // keeps a twin from being written past the array.
        if (Load<uint8_t>(definition + 2) != 0 && j < n) {
          InitNodeEmitter(array + sizeof(NodeEmitter) * j++, definition, 1);
        }
      }
    }
  }
  s->mode = 0;
  s->counter = 0;
}

// Bit 2 of the flags means an array whose count sits 16 bytes before it, and bit 1 means free the
// memory too. Flags of 3 stop the emitters from last to first and then free the block from its
// header; flags of 1 stop and free a single emitter.
void DeleteNodeEmitters(uint32_t emitters, uint32_t flags) {
  if ((flags & 2) != 0) {
    const uint32_t n = Load<uint32_t>(emitters - 16);
    for (uint32_t e = n; e > 0; --e) {
      StopEmitterEffectA(emitters + sizeof(NodeEmitter) * (e - 1));
      StopEmitterRandomEffect(emitters + sizeof(NodeEmitter) * (e - 1));
    }
    if ((flags & 1) != 0) console::OperatorDelete(emitters - 16);
    return;
  }
  StopEmitterEffectA(emitters);
  StopEmitterRandomEffect(emitters);
  if ((flags & 1) != 0) console::OperatorDelete(emitters);
}

// Acts in state 1 only and then goes idle, so calling it twice, or on an emitter running the
// random effect, does nothing.
void StopEmitterEffectA(uint32_t emitter) {
  auto e = Emitter(emitter);
  if (e->state != 1) return;
  EmitEffectForNodeA(emitter + 44);
  e->state = 0;
}

// The counterpart for state 2, working on the handle at +48. Because each stop routine ignores the
// other's state, DeleteNodeEmitters can call both without asking which effect is running.
void StopEmitterRandomEffect(uint32_t emitter) {
  auto e = Emitter(emitter);
  if (e->state != 2) return;
  EmitEffectForNodeE(emitter + 48);
  e->state = 0;
}

uint32_t StartEmitterEffectD(uint32_t emitter, uint32_t half, uint32_t slot) {
  auto e = Emitter(emitter);
  // A random effect takes precedence and is not interrupted here; mask bit 0 must permit this
  // kind. The return value of 1 tells StepNodeEmitters that the emitter has been served this step.
  if (e->state == 2 || (e->mask & 1) == 0) return 0;
  // A running effect of the same kind is stopped first, so its handle is released before the new
  // start reuses it.
  if (e->state == 1) StopEmitterEffectA(emitter);
  e->state = 1;
  GuestStackFrame frame;
  EmitEffectForNodeD(emitter + 44, EffectRecord(frame, emitter, half, slot));
  return 1;
}

uint32_t StartEmitterRandomEffect(uint32_t emitter, uint32_t half, int32_t mode, int32_t count, uint32_t slot) {
  auto e = Emitter(emitter);
  const uint32_t bit = uint32_t(mode) & 63;
  // The mode picks a bit of the 8-bit mask: mode 2 needs mask value 4. Mode -1 becomes bit 63 and
  // is refused, which also keeps the shift within range.
  if (bit >= 8 || (e->mask & (1u << bit)) == 0) return 0;
  // Either kind may be running. Stopping the first sets the state to 0, so the second test then
  // fails and at most one stop is issued.
  if (e->state == 1) StopEmitterEffectA(emitter);
  if (e->state == 2) StopEmitterRandomEffect(emitter);
  e->state = 2;
  GuestStackFrame frame;
  const uint32_t record = EffectRecord(frame, emitter, half, slot);
  GuestRef<NodeEffectFrame>(record)->variant = mode;
  GuestRef<NodeEffectFrame>(record)->countBase = count;
  EmitRandomEffectForNode(emitter + 48, record);
  return 1;
}

// Continues whatever is already running and never starts anything. State 1 goes to the handle at
// +44 without a mode or count; state 2 needs both in the record.
void EmitEmitterEffectBC(uint32_t emitter, uint32_t half, int32_t mode, int32_t count, uint32_t slot) {
  auto e = Emitter(emitter);
  if (e->state == 0) return;
  GuestStackFrame frame;
  const uint32_t record = EffectRecord(frame, emitter, half, slot);
  if (e->state == 1) {
    EmitEffectForNodeC(emitter + 44, record);
    return;
  }
  GuestRef<NodeEffectFrame>(record)->variant = mode;
  GuestRef<NodeEffectFrame>(record)->countBase = count;
  EmitEffectForNodeB(emitter + 48, record);
}

// Holds back the random effect for modes 1 to 3 by a delay chosen by mode, counted in calls. With
// a delay of 5 and a part count of 20, five calls pass mode 0 and count 0, and later ones pass the
// mode with count 15.
void StepNodeDEmitters(uint32_t node, uint32_t half) {
  auto d = GuestRef<ViewNodeD>(node);
  auto n = GuestRef<ViewNode>(node);
  const int32_t m = int8_t(n->mode);
  const int32_t c = uint16_t(n->partCount);
  int32_t mode = m, count = c;
  if (m <= 0) {
    // This is the only place here where the counter restarts. A direct change from mode 1 to mode
    // 2 keeps the elapsed count, so a counter of 5 against a new delay of 8 waits three more
    // calls.
    d->delayCounter = 0;
  } else if (m <= 3) {
    const int32_t delay = int16_t(uint16_t(d->emissionDelays[m - 1]));
    const int32_t k = int16_t(uint16_t(d->delayCounter));
    // Sound form: the counter stops at the delay instead of wrapping.
    if (k < delay) d->delayCounter = uint16_t(k + 1);
    if (k < delay) {
      mode = 0;
      count = 0;
    } else {
      count = c - delay;
      // A part count smaller than the delay would go negative, so the effect is switched off
      // instead.
      if (count < 0) mode = 0, count = 0;
    }
  }
  StepNodeEmitters(node + 8344, half, n->emitterTrigger, mode, count);
}

// Builds the light records, 36 bytes apiece: four 8-byte handles, one a pass, then the definition
// address at +32. A word before the first record stores the count for DeleteEffectGroupRecords.
void InitNodeEffectGroups(uint32_t set, uint32_t record) {
  auto g = GuestRef<NodeEffectGroup>(set);
  const uint32_t n = GetNodeTable3Count(record);
  if (n == 0) {
    for (auto& state : g->states) state = 0;
    return;
  }
  const uint32_t block = console::OperatorNewForInput(4 + kGroupRecordBytes * n);
  uint32_t first = 0;
  if (block != 0) {
    Store<uint32_t>(block, n);
    first = block + 4;
    for (uint32_t r = 0; r < n; ++r) {
      const uint32_t x = first + kGroupRecordBytes * r;
      // The four effect-slot handles start empty.
      for (uint32_t w = 0; w < 8; ++w) Store<uint32_t>(x + 4 * w, 0);
      Store<uint32_t>(x + 32, 0);
    }
  }
  // After a failed allocation the count is zero, so the pass loops visit no record even though the
  // states are still set to 1 below.
  g->count = block != 0 ? int32_t(n) : 0;
  g->records = first;
  g->parameters = GetNodeTable3Record(record, 0);
  // Parameter records follow the n definitions, one a trail point: a
  // definition whose points (index to index + count) do not all lie among
  // the n records is refused at set-up (the record keeps no definition and
  // requests nothing), so no slot reads past the description's table.
  static OnceFlag refused, refused_light;
  for (uint32_t r = 0; block != 0 && r < n; ++r) {
    const uint32_t definition = GetNodeTable3Entry(record, r);
    const uint16_t index = Load<uint16_t>(definition + 6);
    const uint16_t type = Load<uint16_t>(definition), matrix = Load<uint16_t>(definition + 2);
    // Both numbers are used later as unchecked indices, the type into the half's channels by
    // PrepareLightFade and the matrix into its 64-byte matrices, so they are bounded here.
    if (kLightChannelBase + uint32_t(type) >= kHalfChannelCount || matrix >= kNodeMatrixCount) {
      WarnEffectsOnce(refused_light, fmt::format("effect group {} has light type {} on matrix {} (types up to {}, "
                                                 "matrices up to {}); it is left out",
                                                 r, type, matrix, kHalfChannelCount - 1 - kLightChannelBase,
                                                 kNodeMatrixCount - 1));
      continue;
    }
    const uint16_t points = Load<uint16_t>(definition + 4);
    // With six records, index 4 and two points end at 6 and are accepted, while three points end
    // at 7 and are refused. The second test also turns away an index at the end that names no
    // points.
    if (uint32_t(index) + points > n || index >= n) {
      WarnEffectsOnce(refused, fmt::format("effect group {} names parameter records {} to {} of {}; it requests no "
                                           "effect slot",
                                           r, index, uint32_t(index) + points, n));
      continue;
    }
    // The definition is stored only after both checks, so a non-zero word at +32 means the indices
    // have been validated.
    Store<uint32_t>(first + kGroupRecordBytes * r + 32, definition);
  }
  for (auto& state : g->states) state = 1;
}

void StepEffectGroupSlot(uint32_t set, uint32_t argument, uint32_t pass) {
  if (pass >= 4) return;
  // The state is read once, before either branch. StartLightSet moves it to 2, but the copy still
  // says 1, so the first update comes on the next call for that pass.
  const uint8_t state = Load<uint8_t>(set + pass);
  if (state == 1) StartLightSet(set, argument, pass);
  if (state == 2) UpdateLightSet(set, argument, pass);
}

// Requests a slot for each record and then attaches a light through the same handle, hence the
// order. The state becomes 2 whatever the requests achieve, so a start is not retried.
void StartLightSet(uint32_t set, uint32_t half, uint32_t pass) {
  auto g = GuestRef<NodeEffectGroup>(set);
  for (int32_t r = 0; r < g->count; ++r) {
    const uint32_t record = g->records + kGroupRecordBytes * uint32_t(r);
    RequestGroupEffectSlot(record, g->parameters, pass);
    AttachLightEntry(record, half, pass);
  }
  Store<uint8_t>(set + pass, 2);
}

void RequestGroupEffectSlot(uint32_t record, uint32_t table, uint32_t pass) {
  const uint32_t definition = Load<uint32_t>(record + 32);
  if (definition == 0 || table == 0 || pass >= 4) return;
  GuestStackFrame frame;
  const uint32_t request = frame.Allocate(16);
  Store<uint32_t>(request, record + 8 * pass);
  Store<uint32_t>(request + 4, Load<uint16_t>(definition));
  Store<uint32_t>(request + 8, Load<uint16_t>(definition + 4));
  // The index at +6 counts 40-byte parameter records, so index 3 points 120 bytes into the table.
  Store<uint32_t>(request + 12, table + kGroupParameterBytes * Load<uint16_t>(definition + 6));
  FindUnusedEffectSlot(request);
}

void UpdateLightSet(uint32_t set, uint32_t half, uint32_t pass) {
  auto g = GuestRef<NodeEffectGroup>(set);
  for (int32_t r = 0; r < g->count; ++r) UpdateLightFade(g->records + kGroupRecordBytes * uint32_t(r), half, pass);
}

// Fills a 16-byte request of handle address, matrix address, value and pass. It returns false,
// leaving the request unwritten, when there is nothing to send.
bool PrepareLightFade(uint32_t record, uint32_t half, uint32_t pass, uint32_t request) {
  const uint32_t definition = Load<uint32_t>(record + 32);
  // Records refused at set-up keep no definition and fade nothing.
  if (definition == 0 || pass >= 4) return false;
  const uint32_t type = Load<uint16_t>(definition), matrix = Load<uint16_t>(definition + 2);
  float value = Load<float>(half + kHalfChannels + 4 * (kLightChannelBase + type));
  // Types 4 and 5 use their channel value as it is; the others are scaled.
  if (type != 4 && type != 5) value *= kLightFadeScale;
  Store<uint32_t>(request, record + 8 * pass);
  Store<uint32_t>(request + 4, half + 64 * matrix);
  Store<float>(request + 8, value);
  Store<uint32_t>(request + 12, pass);
  return true;
}

// Same layout as the fade request, but with the zero constant as its value; the channel is first
// read when the pass is updated.
bool PrepareLightAttach(uint32_t record, uint32_t half, uint32_t pass, uint32_t request) {
  const uint32_t definition = Load<uint32_t>(record + 32);
  if (definition == 0 || pass >= 4) return false;
  Store<uint32_t>(request, record + 8 * pass);
  Store<uint32_t>(request + 4, half + 64 * uint32_t(Load<uint16_t>(definition + 2)));
  Store<float>(request + 8, Load<float>(kImageZero));
  Store<uint32_t>(request + 12, pass);
  return true;
}

void AttachLightEntry(uint32_t record, uint32_t half, uint32_t pass) {
  GuestStackFrame frame;
  const uint32_t request = frame.Allocate(16);
  if (PrepareLightAttach(record, half, pass, request)) AttachLightRequest(request);
}

void UpdateLightFade(uint32_t record, uint32_t half, uint32_t pass) {
  GuestStackFrame frame;
  const uint32_t request = frame.Allocate(16);
  if (PrepareLightFade(record, half, pass, request)) UpdateEffectFade(request);
}

// Clears one pass across the group and leaves the states alone. BuildVisibleNodeList calls it for
// nodes it leaves out.
void UpdateEffectGroupRecords(uint32_t set, uint32_t pass) {
  auto g = GuestRef<NodeEffectGroup>(set);
  for (int32_t r = 0; r < g->count; ++r) ClearLightList(g->records + kGroupRecordBytes * uint32_t(r), pass);
}

void ClearLightList(uint32_t record, uint32_t pass) {
  if (pass >= 4) return;
  GuestStackFrame frame;
  const uint32_t request = frame.Allocate(16);
  Store<uint32_t>(request, record + 8 * pass);
  Store<uint32_t>(request + 4, 0);
  Store<float>(request + 8, Load<float>(kImageZero));
  Store<uint32_t>(request + 12, 0);
  ClearEffectListCount(request);
}

// Uses the same flag bits as DeleteNodeEmitters, but the header here is 4 bytes, so the block
// starts at records - 4. Dropping the definition makes a record inert to the request, attach and
// fade routines.
void DeleteEffectGroupRecords(uint32_t records, uint32_t flags) {
  if ((flags & 2) != 0) {
    const uint32_t n = Load<uint32_t>(records - 4);
    for (uint32_t r = n; r > 0; --r) Store<uint32_t>(records + kGroupRecordBytes * (r - 1) + 32, 0);
    if ((flags & 1) != 0) console::OperatorDelete(records - 4);
    return;
  }
  Store<uint32_t>(records + 32, 0);
  if ((flags & 1) != 0) console::OperatorDelete(records);
}

}  // namespace game

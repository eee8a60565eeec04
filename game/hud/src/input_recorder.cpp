/*
 * Records a controller's actions as byte differences in a set of streams and plays them back into
 * the same recorder fields. StartInputRecorder sets the mode and zeroes the values, which gives
 * recording and playback the same starting point; StepInputRecorder then writes or reads one byte
 * per stream. Since each step builds on the one before, steps must be replayed from the start and
 * in order. FinishInputRecorder flushes the streams at the end of a recording.
 */
#include "game/hud/input_recorder.h"

#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/game_actions.h"

namespace game {

namespace {

auto Recorder(uint32_t recorder) { return GuestRef<InputRecorder>(recorder); }

// The controller services by the names the recorder's steps give them.
uint32_t QueryActionEdge(uint32_t record, int32_t action) { return GetActionInputWord(record, action); }
uint32_t GetActionButtonMask(uint32_t record, int32_t action) { return GetActionInputClass(record, action); }
int32_t QueryActionAnalog(uint32_t record, int32_t action) { return QueryActionPressedAxis(record, action); }

// A and B: 0 for an edge word of 0xFF; the action's state x 255 for kind 0,
// its own query for kind 2.
int32_t TriggerValue(uint32_t record, int32_t action, uint32_t edge, uint32_t (*query)(uint32_t)) {
  // The low four bits of the edge word give the kind; kinds other than 0 and 2 also read as 0.
  if (edge == 0xFF) return 0;
  if ((edge & 0xF) == 0) return int32_t(255 * QueryActionState(record, action));
  if ((edge & 0xF) == 2) return int32_t(query(record));
  return 0;
}

bool StickKind(uint32_t edge) { return (edge & 0xF) == 1 || (edge & 0xF) == 3; }
bool ButtonKind(uint32_t mask) { return mask == 0 || mask == 2; }

void Record(uint32_t recorder) {
  auto r = Recorder(recorder);
  const uint32_t rec = r->controller;
  // Without a controller there is nothing to read.
  if (rec == 0) return;
  const uint32_t e2 = QueryActionEdge(rec, 2);
  const int32_t a = TriggerValue(rec, 2, e2, &QueryAction2);
  const uint32_t e3 = QueryActionEdge(rec, 3);
  const int32_t b = TriggerValue(rec, 3, e3, &QueryAction3);
  const uint32_t e0 = QueryActionEdge(rec, 0);
  const uint32_t e1 = QueryActionEdge(rec, 1);
  const bool invert = r->invert != 0;
  int32_t s = 0;
  if (e0 != 0xFF && StickKind(e0)) {
    // The inversion is already in the recorded steering value, so playback does not look at the
    // invert field. The second source is asked only when the first gives 0 and action 1 is of a
    // stick kind too.
    s = QueryActionAnalogStub(rec) * (invert ? -255 : 255);
    if (s == 0 && StickKind(e1)) {
      s = QueryActionAnalogFull(rec);
      if (invert) s = -s;
    }
  }
  const int32_t d = GetActionButtonMask(rec, 4) == 1 ? QueryActionAnalog(rec, 4) : 0;
  const int32_t g = ButtonKind(GetActionButtonMask(rec, 6)) ? int32_t(QueryActionState(rec, 6)) : 0;
  const int32_t e = ButtonKind(GetActionButtonMask(rec, 7)) ? int32_t(QueryAction7(rec)) : 0;
  const int32_t f = ButtonKind(GetActionButtonMask(rec, 8)) ? int32_t(QueryAction8(rec)) : 0;
  // The controller byte of a slot whose pad is claimed; 4 otherwise (and for
  // a slot outside the claim table's four).
  const int8_t slot = Load<int8_t>(rec + 8);
  const bool claimed = slot >= 0 && slot < 4 && Load<uint8_t>(kPadClaimTable + uint32_t(slot)) != 0xFF;
  const int32_t h = claimed ? Load<int8_t>(rec + 9) : 4;
  // Packs the shift into bits 0 and 1, with -1 stored as 3, and the two switches into bits 2 and
  // 3. Shift -1 with the first switch on gives 3 | 4 = 7, which Play splits back into -1, 1 and 0.
  const int32_t i = (d < 0 ? 3 : d) | (e << 2) | (f << 3);

  const uint32_t store = RecorderStore(recorder);
  // Differences are kept modulo 256, which is enough for values from 0 to 255: going from 250 to 5
  // stores 11, and Play gets (250 + 11) & 0xFF = 5.
  auto delta = [](int32_t now, int32_t old) { return uint32_t(now - old) & 0xFF; };
  WriteStreamByte(store, 0, delta(a, r->throttle));
  WriteStreamByte(store, 1, delta(b, r->brake));
  int32_t ds = s - r->steering;
  // Steering takes two bytes. A change of -300 becomes 65236, stored as 212 and 254, which Play
  // joins and reads as the signed 16-bit value -300. Without the addition, the division by 256
  // would round towards zero and give a wrong high byte.
  if (ds < 0) ds += 0x10000;
  WriteStreamByte(store, 2, uint32_t(ds) & 0xFF);
  WriteStreamByte(store, 3, uint32_t(ds / 256) & 0xFF);
  WriteStreamByte(store, 4, delta(int32_t(e2), r->edge2));
  WriteStreamByte(store, 5, delta(int32_t(e3), r->edge3));
  WriteStreamByte(store, 6, delta(int32_t(e0), r->edge0));
  WriteStreamByte(store, 7, delta(h, r->controllerByte));
  WriteStreamByte(store, 8, delta(i, r->packedFlags));

  // The fields are replaced only after all the differences have been written, because those are
  // taken against the previous step's values.
  r->throttle = a;
  r->brake = b;
  r->steering = s;
  r->shift = d;
  r->firstSwitch = e;
  r->secondSwitch = f;
  r->copiedWord = g;
  r->edge2 = int32_t(e2);
  r->edge3 = int32_t(e3);
  r->edge0 = int32_t(e0);
  r->controllerByte = h;
  r->packedFlags = i;
}

void Play(uint32_t recorder) {
  auto r = Recorder(recorder);
  const uint32_t store = RecorderStore(recorder);
  // The stream numbers here must match those in Record: 0 and 1 throttle and brake, 2 and 3
  // steering, 4 to 6 the edge words, 7 the controller byte and 8 the packed flags. The copied word
  // has no stream, so playback leaves it alone.
  uint32_t bytes[kRecorderStreams];
  for (uint32_t n = 0; n < kRecorderStreams; ++n) bytes[n] = ReadStreamByte(store, n);
  auto add = [](int32_t old, uint32_t byte) { return int32_t(uint32_t(old + int32_t(byte)) & 0xFF); };
  r->throttle = add(r->throttle, bytes[0]);
  r->brake = add(r->brake, bytes[1]);
  r->steering = r->steering + int32_t(int16_t(uint16_t(bytes[2] | bytes[3] << 8)));
  r->edge2 = add(r->edge2, bytes[4]);
  r->edge3 = add(r->edge3, bytes[5]);
  r->edge0 = add(r->edge0, bytes[6]);
  r->controllerByte = add(r->controllerByte, bytes[7]);
  const int32_t i = add(r->packedFlags, bytes[8]);
  r->packedFlags = i;
  r->shift = (i & 3) == 3 ? -1 : (i & 3);
  r->firstSwitch = (i >> 2) & 1;
  r->secondSwitch = (i >> 3) & 1;
}

}  // namespace

uint32_t ConstructInputRecorder(uint32_t recorder) {
  const uint32_t store = RecorderStore(recorder);
  ConstructStreamStore(store);
  // The store works with the block array inside the recorder, handed over once the store itself
  // has been constructed.
  InitStreamStore(store, recorder + uint32_t(offsetof(InputRecorder, blocks)), kMaxStreamBlocks);
  return recorder;
}

void DestroyInputRecorder(uint32_t recorder) {
  DestroyStreamCoder(RecorderStore(recorder) + uint32_t(offsetof(CodedStreamStore, coder)));
}

void BindRecorderController(uint32_t recorder, int32_t n) {
  // A number outside 0 to 3 leaves the controller bound before in place.
  if (n < 0 || n > 3) return;
  Recorder(recorder)->controller = ControllerRecordAddress(n);
}

// Any other mode is stored but leaves the streams and values as they are, and StepInputRecorder
// then does nothing.
void StartInputRecorder(uint32_t recorder, uint32_t mode, uint32_t invert) {
  auto r = Recorder(recorder);
  r->mode = mode;
  r->invert = invert;
  const uint32_t store = RecorderStore(recorder);
  if (mode == kRecorderPlaying) {
    for (uint32_t n = 0; n < kRecorderStreams; ++n) RewindStream(store, n);
  } else if (mode == kRecorderRecording) {
    // All streams are freed before the first is opened, so the new recording does not begin while
    // streams of an earlier one are still held.
    for (uint32_t n = 0; n < kRecorderStreams; ++n) FreeStream(store, n);
    for (uint32_t n = 0; n < kRecorderStreams; ++n) OpenWriteStream(store, n, 1);
  } else {
    return;
  }
  // Every recorded value starts at 0; G keeps its value.
  r->throttle = 0;
  r->brake = 0;
  r->steering = 0;
  r->shift = 0;
  r->firstSwitch = 0;
  r->secondSwitch = 0;
  r->edge2 = 0;
  r->edge3 = 0;
  r->edge0 = 0;
  r->controllerByte = 0;
  r->packedFlags = 0;
}

void StepInputRecorder(uint32_t recorder) {
  const uint32_t mode = Recorder(recorder)->mode;
  if (mode == kRecorderRecording) {
    Record(recorder);
  } else if (mode == kRecorderPlaying) {
    Play(recorder);
  }
}

void FinishInputRecorder(uint32_t recorder) {
  // Only a recording has output to flush. The mode is left unchanged, so a later step would go on
  // recording.
  if (Recorder(recorder)->mode != kRecorderRecording) return;
  for (uint32_t n = 0; n < kRecorderStreams; ++n) FlushStreamRun(RecorderStore(recorder), n);
}

void ForwardFinishInputRecorder(uint32_t recorder) { FinishInputRecorder(recorder); }

void FreeRecorderStreams(uint32_t recorder) {
  for (uint32_t n = 1; n < kRecorderStreams; ++n) FreeStream(RecorderStore(recorder), n);
}

}  // namespace game

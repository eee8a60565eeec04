// The object step routine in its four copies, from object 0's fourth rate
// test to the end of object 3's copy: the head (objects 1-3: status byte 1,
// hold byte 0, the 0x1B probe into rate flag A), the rate tests and the
// default pattern's rotation (the first pattern whose flag is set, rotated
// one bit; the object advances only when a 1 bit came out), the step test
// (the position byte the step moves along centred in its cell), the
// cell-centre code (the look-ahead check, the queued requests, the flip
// routine, the requested step taken) and the move (position plus step, the
// cell pair derived). One description of the routine over an object's
// addresses makes every copy; each entry keeps a block of its own, with the
// instructions in the comment beside its form.
#include "arcade_middle_blocks.h"

namespace game {
namespace {

using Z = ArcadeZ80<>;

// One object's copy: its work-RAM variables, its routine addresses and the
// address of its default-pattern rotation, which the blocks from there on
// follow at fixed distances.
struct ObjectCopy {
  uint8_t number;  // A for the look-ahead check: the object number + 1
  uint16_t status, hold, cell, flagA, patternA, flagB, patternB, defaultPattern;
  uint16_t position, current, requested, lookAhead, currentCode, requestedCode;
  uint16_t flip;      // the per-object step flip routine
  uint16_t head;      // the entry of objects 1-3 (object 0's head is the count selection's neighbour)
  uint16_t rotation;  // the default-pattern rotation
};

// The blocks after the default-pattern rotation, by their distance from it.
constexpr uint16_t kStepTest = 0x14, kSecondByte = 0x29, kCentreCall = 0x33, kAfterCheck = 0x38;
constexpr uint16_t kFirstInline = 0x42, kResume = 0x44, kLookAheadProbe = 0x47, kPlaceByte = 0x4D;
constexpr uint16_t kSecondInline = 0x53, kFlipCall = 0x55, kLookAheadAdd = 0x58, kTakeRequest = 0x63;
constexpr uint16_t kMove = 0x72, kStorePosition = 0x7D, kStoreCell = 0x83;
// The rate tests of objects 1-3 after their heads.
constexpr uint16_t kRateTestA = 0x14, kRateTestB = 0x32;

constexpr ObjectCopy Copy(uint16_t k, uint16_t head, uint16_t rotation) {
  return ObjectCopy{uint8_t(k + 1),
                    uint16_t(0x4DA0 + k),
                    uint16_t(0x4DAC + k),
                    uint16_t(0x4D31 + 2 * k),
                    uint16_t(0x4D99 + k),
                    uint16_t(0x4D5E + 12 * k),
                    uint16_t(0x4DA7 + k),
                    uint16_t(0x4D5A + 12 * k),
                    uint16_t(0x4D56 + 12 * k),
                    uint16_t(0x4D00 + 2 * k),
                    uint16_t(0x4D14 + 2 * k),
                    uint16_t(0x4D1E + 2 * k),
                    uint16_t(0x4D0A + 2 * k),
                    uint16_t(0x4D28 + k),
                    uint16_t(0x4D2C + k),
                    uint16_t(0x1EFE + 0x27 * k),
                    head,
                    rotation};
}

constexpr ObjectCopy kObjects[4] = {Copy(0, 0x1B36, 0x1BC4), Copy(1, 0x1C4B, 0x1C9B), Copy(2, 0x1D22, 0x1D72),
                                    Copy(3, 0x1DF9, 0x1E49)};
// Objects 1-3 lie 0xD7 bytes apart; object 0 from its rotation on too.
static_assert(kObjects[2].rotation - kObjects[1].rotation == 0xD7 && kObjects[3].rotation - kObjects[2].rotation == 0xD7);
static_assert(kObjects[1].rotation - kObjects[0].rotation == 0xD7);
static_assert(kObjects[3].head + 0x50 == kObjects[3].rotation && kObjects[1].head + 0x50 == kObjects[1].rotation);

constexpr uint16_t At(const ObjectCopy& o, uint16_t distance) { return uint16_t(o.rotation + distance); }

// LD A,(status); CP 01h; RET NZ; LD A,(hold); AND A; RET NZ; LD HL,(cell);
// LD BC,flag A; CALL 205Ah (the probe rewrites flag A).
uint32_t Head(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.LdAFrom(o.status);
  z.CpN(0x01);
  if (auto to = z.RetIf(z.NZ())) return *to;
  TestByteOf(z, o.hold);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHLFrom(o.cell);
  z.LdBC(o.flagA);
  return z.Call(0x205A, uint16_t(o.head + kRateTestA));
}

// Flag A's pattern, or flag B's test.
uint32_t RateTestA(uint32_t machine, const ObjectCopy& o) {
  return RateTest(machine, o.flagA, uint16_t(o.head + kRateTestB), o.patternA, At(o, kStepTest));
}

// Flag B's pattern, or the default pattern's rotation.
uint32_t RateTestB(uint32_t machine, const ObjectCopy& o) {
  return RateTest(machine, o.flagB, o.rotation, o.patternB, At(o, kStepTest));
}

// The default pattern rotated (into the step test).
uint32_t DefaultRotation(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  uint32_t to = 0;
  if (!RotatePattern(z, o.defaultPattern, to)) return to;
  return z.Exit(At(o, kStepTest));
}

// LD A,(at); AND 07h; CP 04h: Z when the byte is centred in its cell.
void TestCentred(Z& z, uint16_t at) {
  z.LdAFrom(at);
  z.AndN(0x07);
  z.CpN(0x04);
}

// LD HL,current; LD A,(HL); AND A; JP Z,second; LD A,(position); AND 07h;
// CP 04h; JP Z,centre; JP move.
uint32_t StepTest(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.LdHL(o.current);
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  if (z.JpIf(z.Z())) return z.Exit(At(o, kSecondByte));
  TestCentred(z, o.position);
  if (z.JpIf(z.Z())) return z.Exit(At(o, kCentreCall));
  return z.Jp(At(o, kMove));
}

// LD A,(position + 1); AND 07h; CP 04h; JP NZ,move (else into the centre).
uint32_t SecondByteTest(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  TestCentred(z, uint16_t(o.position + 1));
  if (z.JpIf(z.NZ())) return z.Exit(At(o, kMove));
  return z.Exit(At(o, kCentreCall));
}

// LD A,number; CALL 1ED0h.
uint32_t CentreCall(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.LdN(z.s.a, o.number);
  return z.Call(0x1ED0, At(o, kAfterCheck));
}

// JR C,flip call; LD A,(flag B); AND A; JP Z,look-ahead probe; RST 28h
// (QueuePairRestart, the two bytes after it).
uint32_t AfterCheck(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  if (z.JrIf(z.C())) return z.Exit(At(o, kFlipCall));
  TestByteOf(z, o.flagB);
  if (z.JpIf(z.Z())) return z.Exit(At(o, kLookAheadProbe));
  return z.Rst(0x0028, At(o, kFirstInline));
}

// JP flip call.
uint32_t Resume(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  return z.Jp(At(o, kFlipCall));
}

// LD HL,(look-ahead); CALL 2052h.
uint32_t LookAheadProbe(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.LdHLFrom(o.lookAhead);
  return z.Call(0x2052, At(o, kPlaceByte));
}

// LD A,(HL); CP 1Ah; JR Z,flip call; RST 28h (the two bytes after it).
uint32_t PlaceByte(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.CpN(0x1A);
  if (z.JrIf(z.Z())) return z.Exit(At(o, kFlipCall));
  return z.Rst(0x0028, At(o, kSecondInline));
}

// CALL flip.
uint32_t FlipCall(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  return z.Call(o.flip, At(o, kLookAheadAdd));
}

// The look-ahead pair plus the requested step.
uint32_t LookAheadAdd(uint32_t machine, const ObjectCopy& o) {
  return PairCall(machine, o.requested, o.lookAhead, 0x2000, At(o, kTakeRequest));
}

// LD (look-ahead),HL; LD HL,(requested); LD (current),HL;
// LD A,(requested code); LD (current code),A (into the move).
uint32_t TakeRequest(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.StHL(o.lookAhead);
  z.LdHLFrom(o.requested);
  z.StHL(o.current);
  z.LdAFrom(o.requestedCode);
  z.StA(o.currentCode);
  return z.Exit(At(o, kMove));
}

// The position plus the current step.
uint32_t Move(uint32_t machine, const ObjectCopy& o) {
  return PairCall(machine, o.current, o.position, 0x2000, At(o, kStorePosition));
}

// LD (position),HL; CALL 2018h.
uint32_t StorePosition(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.StHL(o.position);
  return z.Call(0x2018, At(o, kStoreCell));
}

// LD (cell),HL; RET.
uint32_t StoreCell(uint32_t machine, const ObjectCopy& o) {
  Z z(machine);
  z.StHL(o.cell);
  return z.Ret();
}

}  // namespace

// Each entry's block: the form and the copy; the entry checked against the
// copy's layout.
#define VK8_OBJECT_BLOCK(entry, form, k, place)                \
  static_assert(0x##entry == (place), "the copy's layout");  \
  uint32_t ArcadeBlock##entry(uint32_t machine) { return form(machine, kObjects[k]); }

// The blocks from the default-pattern rotation to the end of copy k.
#define VK8_OBJECT_TAIL(k, e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13) \
  VK8_OBJECT_BLOCK(e0, DefaultRotation, k, kObjects[k].rotation)                    \
  VK8_OBJECT_BLOCK(e1, StepTest, k, At(kObjects[k], kStepTest))                     \
  VK8_OBJECT_BLOCK(e2, SecondByteTest, k, At(kObjects[k], kSecondByte))             \
  VK8_OBJECT_BLOCK(e3, CentreCall, k, At(kObjects[k], kCentreCall))                 \
  VK8_OBJECT_BLOCK(e4, AfterCheck, k, At(kObjects[k], kAfterCheck))                 \
  VK8_OBJECT_BLOCK(e5, Resume, k, At(kObjects[k], kResume))                         \
  VK8_OBJECT_BLOCK(e6, LookAheadProbe, k, At(kObjects[k], kLookAheadProbe))         \
  VK8_OBJECT_BLOCK(e7, PlaceByte, k, At(kObjects[k], kPlaceByte))                   \
  VK8_OBJECT_BLOCK(e8, FlipCall, k, At(kObjects[k], kFlipCall))                     \
  VK8_OBJECT_BLOCK(e9, LookAheadAdd, k, At(kObjects[k], kLookAheadAdd))             \
  VK8_OBJECT_BLOCK(e10, TakeRequest, k, At(kObjects[k], kTakeRequest))              \
  VK8_OBJECT_BLOCK(e11, Move, k, At(kObjects[k], kMove))                            \
  VK8_OBJECT_BLOCK(e12, StorePosition, k, At(kObjects[k], kStorePosition))          \
  VK8_OBJECT_BLOCK(e13, StoreCell, k, At(kObjects[k], kStoreCell))

// The head and the two rate tests of copies 1-3.
#define VK8_OBJECT_HEAD(k, e0, e1, e2)                               \
  VK8_OBJECT_BLOCK(e0, Head, k, kObjects[k].head)                    \
  VK8_OBJECT_BLOCK(e1, RateTestA, k, kObjects[k].head + kRateTestA)  \
  VK8_OBJECT_BLOCK(e2, RateTestB, k, kObjects[k].head + kRateTestB)

// Object 0's fourth rate test: flag 0x4DB6 with the pattern at 0x4D52, or
// the default pattern's rotation.
uint32_t ArcadeBlock1BA6(uint32_t machine) {
  return RateTest(machine, 0x4DB6, kObjects[0].rotation, 0x4D52, At(kObjects[0], kStepTest));
}
VK8_OBJECT_TAIL(0, 1BC4, 1BD8, 1BED, 1BF7, 1BFC, 1C08, 1C0B, 1C11, 1C19, 1C1C, 1C27, 1C36, 1C41, 1C47)

VK8_OBJECT_HEAD(1, 1C4B, 1C5F, 1C7D)
VK8_OBJECT_TAIL(1, 1C9B, 1CAF, 1CC4, 1CCE, 1CD3, 1CDF, 1CE2, 1CE8, 1CF0, 1CF3, 1CFE, 1D0D, 1D18, 1D1E)

VK8_OBJECT_HEAD(2, 1D22, 1D36, 1D54)
VK8_OBJECT_TAIL(2, 1D72, 1D86, 1D9B, 1DA5, 1DAA, 1DB6, 1DB9, 1DBF, 1DC7, 1DCA, 1DD5, 1DE4, 1DEF, 1DF5)

// Object 3's head and first rate test, then its tail from 0x1E2B.
VK8_OBJECT_HEAD(3, 1DF9, 1E0D, 1E2B)
VK8_OBJECT_TAIL(3, 1E49, 1E5D, 1E72, 1E7C, 1E81, 1E8D, 1E90, 1E96, 1E9E, 1EA1, 1EAC, 1EBB, 1EC6, 1ECC)

#undef VK8_OBJECT_HEAD
#undef VK8_OBJECT_TAIL
#undef VK8_OBJECT_BLOCK

}  // namespace game

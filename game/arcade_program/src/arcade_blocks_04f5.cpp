// The arcade program's blocks 0x04F5-0x0739: the tail of the attract
// sequence's last step (0x04F5), the column fill (0x0506), the wait heads
// and their ten calls (0x051C-0x056B), the command routines (0x0580, 0x0585,
// 0x0593) and the state advance (0x058E), the table fetch of 0x05A5, the code
// group of 0x05BF, the dispatchers on 0x4E03 and 0x4E04 with the credit,
// start and play steps (0x05F3, 0x061B, 0x0674, 0x06A8), and the record
// set-up 0x070E/0x0716. Each block carries out its instructions (in
// the comment beside each) in program order and hands back the next address.
#include "arcade_blocks.h"
#include "game/arcade_machine/arcade_machine.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD HL,flag; LD B,target; LD A,(watched): a wait head's operands for the
// comparison at 0x0524.
void HeadOperands(Z& z, uint16_t flag, uint8_t target, uint16_t watched) {
  z.LdHL(flag);
  z.LdN(z.s.b, target);
  z.LdAFrom(watched);
}

// LD HL,head; LD B,target; LD A,(4D32h); JP 0524h.
template <uint16_t Flag, uint8_t Target> uint32_t HeadBlock(uint32_t machine) {
  Z z(machine);
  HeadOperands(z, Flag, Target, 0x4D32);
  return z.Jp(0x0524);
}

// LD A,(4E75h); ADD A,C; LD C,A: the code offset added to C.
uint32_t AddCodeOffset(uint32_t machine, uint16_t next) {
  Z z(machine);
  z.LdAFrom(0x4E75);
  z.Add(z.s.c);
  z.Ld(z.s.c, z.s.a);
  return z.Exit(next);
}

// LD B,1Ch; CALL 0042h: the command (1Ch, C) queued.
template <uint16_t After> uint32_t QueueCommand(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x1C);
  return z.Call(0x0042, After);
}

}  // namespace

// LD A,1; LD (4E14h),A; XOR A; LD (4E70h),A; LD (4E15h),A; LD A,14h;
// LD (4332h),A.
uint32_t ArcadeBlock04F5(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 1);
  z.StA(0x4E14);
  z.Xor(z.s.a);
  z.StA(0x4E70);
  z.StA(0x4E15);
  z.LdN(z.s.a, 0x14);
  z.StA(0x4332);
  return z.Exit(0x0506);
}

// FillTwoColumns, the routine other ranges call at 0x0506 (0xFC into
// 0x4051 + 20h n and 0x4053 + 20h n, n = 0-27; A = FCh, B = 0, DE = 0020h,
// IX = 43C0h after): LD IX,4040h; LD B,1Ch; LD DE,0020h; LD A,0FCh.
uint32_t ArcadeBlock0506(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4040);
  z.LdN(z.s.b, 0x1C);
  z.LdDE(0x0020);
  z.LdN(z.s.a, 0xFC);
  return z.Exit(0x0511);
}

// LD (IX+11h),A; LD (IX+13h),A; ADD IX,DE; DJNZ 0511h; RET.
uint32_t ArcadeBlock0511(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 0x11, z.s.a);
  z.LdToIndex(z.s.ix, 0x13, z.s.a);
  z.AddIX(z.s.DE());
  if (z.Djnz()) return z.Exit(0x0511);
  return z.Ret();
}

// LD HL,4DA0h; LD B,21h; LD A,(4D3Ah).
uint32_t ArcadeBlock051C(uint32_t machine) {
  Z z(machine);
  HeadOperands(z, 0x4DA0, 0x21, 0x4D3A);
  return z.Exit(0x0524);
}

// SUB B; JR NZ,052Ch; LD (HL),1; JP 058Eh.
uint32_t ArcadeBlock0524(uint32_t machine) {
  Z z(machine);
  z.Sub(z.s.b);
  if (z.JrIf(z.NZ())) return z.Exit(0x052C);
  z.LdToHLN(1);
  return z.Jp(0x058E);
}

// The ten calls between two comparisons, one block each.
uint32_t ArcadeBlock052C(uint32_t machine) { return CallBlock<0x1017, 0x052F>(machine); }
uint32_t ArcadeBlock052F(uint32_t machine) { return CallBlock<0x1017, 0x0532>(machine); }
uint32_t ArcadeBlock0532(uint32_t machine) { return CallBlock<0x0E23, 0x0535>(machine); }
uint32_t ArcadeBlock0535(uint32_t machine) { return CallBlock<0x0C0D, 0x0538>(machine); }
uint32_t ArcadeBlock0538(uint32_t machine) { return CallBlock<0x0BD6, 0x053B>(machine); }
uint32_t ArcadeBlock053B(uint32_t machine) { return CallBlock<0x05A5, 0x053E>(machine); }
uint32_t ArcadeBlock053E(uint32_t machine) { return CallBlock<0x1EFE, 0x0541>(machine); }
uint32_t ArcadeBlock0541(uint32_t machine) { return CallBlock<0x1F25, 0x0544>(machine); }
uint32_t ArcadeBlock0544(uint32_t machine) { return CallBlock<0x1F4C, 0x0547>(machine); }
uint32_t ArcadeBlock0547(uint32_t machine) { return CallBlock<0x1F73, 0x054A>(machine); }

uint32_t ArcadeBlock054A(uint32_t machine) { return HeadBlock<0x4DA1, 0x20>(machine); }
uint32_t ArcadeBlock0555(uint32_t machine) { return HeadBlock<0x4DA2, 0x22>(machine); }
uint32_t ArcadeBlock0560(uint32_t machine) { return HeadBlock<0x4DA3, 0x24>(machine); }

// LD A,(4DD0h); LD B,A; LD A,(4DD1h); ADD A,B; CP 6; JP Z,058Eh; JP 052Ch.
uint32_t ArcadeBlock056B(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DD0);
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4DD1);
  z.Add(z.s.b);
  z.CpN(6);
  if (z.JpIf(z.Z())) return z.Exit(0x058E);
  return z.Jp(0x052C);
}

uint32_t ArcadeBlock057C(uint32_t machine) { return CallBlock<0x06BE, 0x057F>(machine); }
uint32_t ArcadeBlock0580(uint32_t machine) { return AddCodeOffset(machine, 0x0585); }
uint32_t ArcadeBlock0585(uint32_t machine) { return QueueCommand<0x058A>(machine); }
uint32_t ArcadeBlock058A(uint32_t machine) { return EntryBlock<0x058A>(machine); }
uint32_t ArcadeBlock058E(uint32_t machine) { return AdvanceState<0x4E02>(machine); }
uint32_t ArcadeBlock0593(uint32_t machine) { return AddCodeOffset(machine, 0x0598); }
uint32_t ArcadeBlock0598(uint32_t machine) { return QueueCommand<0x059D>(machine); }
uint32_t ArcadeBlock059D(uint32_t machine) { return EntryBlock<0x059D>(machine); }
uint32_t ArcadeBlock05A1(uint32_t machine) { return CallBlock<0x058E, 0x05A4>(machine); }

// FifthStepFlip, the routine other ranges call at 0x05A5 (A = 0 and HL
// unchanged without a request; otherwise HL = the step word stored at
// 4D26h): LD A,(4DB5h); AND A; RET Z; XOR A; LD (4DB5h),A; LD A,(4D30h);
// XOR 2; LD (4D3Ch),A; LD B,A; LD HL,32FFh; RST 18h.
uint32_t ArcadeBlock05A5(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DB5);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.Xor(z.s.a);
  z.StA(0x4DB5);
  z.LdAFrom(0x4D30);
  z.XorN(2);
  z.StA(0x4D3C);
  z.Ld(z.s.b, z.s.a);
  z.LdHL(0x32FF);
  return z.Rst(0x0018, 0x05BB);
}

// LD (4D26h),HL; RET.
uint32_t ArcadeBlock05BB(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D26);
  return z.Ret();
}

// LD (HL),0B1h; INC L; LD (HL),0B3h; INC L; LD (HL),0B5h; LD BC,001Eh;
// ADD HL,BC; LD (HL),0B0h; INC L; LD (HL),0B2h; INC L; LD (HL),0B4h;
// LD DE,0400h; ADD HL,DE; LD (HL),A; DEC L; LD (HL),A; DEC L; LD (HL),A;
// AND A; SBC HL,BC; LD (HL),A; DEC L; LD (HL),A; DEC L; LD (HL),A; RET.
uint32_t ArcadeBlock05BF(uint32_t machine) {
  Z z(machine);
  const auto row = [&z](uint8_t first) {
    z.LdToHLN(first);
    z.Inc(z.s.l);
    z.LdToHLN(uint8_t(first + 2));
    z.Inc(z.s.l);
    z.LdToHLN(uint8_t(first + 4));
  };
  const auto attributes = [&z] {
    z.LdToHL(z.s.a);
    z.Dec(z.s.l);
    z.LdToHL(z.s.a);
    z.Dec(z.s.l);
    z.LdToHL(z.s.a);
  };
  row(0xB1);
  z.LdBC(0x001E);
  z.AddHL(z.s.BC());
  row(0xB0);
  z.LdDE(0x0400);
  z.AddHL(z.s.DE());
  attributes();
  z.And(z.s.a);
  z.SbcHL(z.s.BC());
  attributes();
  return z.Ret();
}

// LD A,(4E03h); RST 20h; LD A,(4E04h); RST 20h: the jump tables follow.
uint32_t ArcadeBlock05E5(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E03);
  return z.Rst(0x0020, 0x05E9);
}
uint32_t ArcadeBlock06BE(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E04);
  return z.Rst(0x0020, 0x06C2);
}

// The credit state's first block: the program phase becomes 1 (machine
// data, not the memory map, before any T-state), then CALL 2BA1h.
uint32_t ArcadeBlock05F3(uint32_t machine) {
  Store<uint32_t>(ArcadeProgramPhase, 1);
  return CallBlock<0x2BA1, 0x05F6>(machine);
}
uint32_t ArcadeBlock05F6(uint32_t machine) { return CommandBlock<0x05F6>(machine); }
uint32_t ArcadeBlock05F9(uint32_t machine) { return CommandBlock<0x05F9>(machine); }
uint32_t ArcadeBlock05FC(uint32_t machine) { return CommandBlock<0x05FC>(machine); }
uint32_t ArcadeBlock05FF(uint32_t machine) { return CommandBlock<0x05FF>(machine); }
uint32_t ArcadeBlock0602(uint32_t machine) { return CommandBlock<0x0602>(machine); }

// LD HL,4E03h; INC (HL); LD A,1; LD (4DD6h),A; LD A,(4E71h); CP 0FFh;
// RET Z; RST 28h.
uint32_t ArcadeBlock0605(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E03);
  z.IncAtHL();
  z.LdN(z.s.a, 1);
  z.StA(0x4DD6);
  z.LdAFrom(0x4E71);
  z.CpN(0xFF);
  if (auto to = z.RetIf(z.Z())) return *to;
  return z.Rst(0x0028, 0x0615);
}

uint32_t ArcadeBlock0617(uint32_t machine) { return CommandBlock<0x0617>(machine); }
uint32_t ArcadeBlock061B(uint32_t machine) { return CallBlock<0x2BA1, 0x061E>(machine); }

// LD A,(4E6Eh); LD B,9; CP 1; JR NZ,0629h; LD B,8.
uint32_t ArcadeBlock061E(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.LdN(z.s.b, 9);
  z.CpN(1);
  if (z.JrIf(z.NZ())) return z.Exit(0x0629);
  z.LdN(z.s.b, 8);
  return z.Exit(0x0629);
}

uint32_t ArcadeBlock0629(uint32_t machine) { return CallBlock<0x2C5E, 0x062C>(machine); }

// LD A,(4E6Eh); CP 1; LD A,(5040h); JR Z,0642h; BIT 6,A; JR NZ,0642h;
// LD A,1; LD (4E70h),A; JP 0649h.
uint32_t ArcadeBlock062C(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.CpN(1);
  z.LdAFrom(0x5040);
  if (z.JrIf(z.Z())) return z.Exit(0x0642);
  z.Bit(6, z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x0642);
  z.LdN(z.s.a, 1);
  z.StA(0x4E70);
  return z.Jp(0x0649);
}

// BIT 5,A; RET NZ; XOR A; LD (4E70h),A.
uint32_t ArcadeBlock0642(uint32_t machine) {
  Z z(machine);
  z.Bit(5, z.s.a);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.Xor(z.s.a);
  z.StA(0x4E70);
  return z.Exit(0x0649);
}

// LD A,(4E6Bh); AND A; JR Z,0664h; LD A,(4E70h); AND A; LD A,(4E6Eh);
// JR Z,065Bh; ADD A,99h; DAA: the first of two count-downs.
uint32_t ArcadeBlock0649(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6B);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x0664);
  z.LdAFrom(0x4E70);
  z.And(z.s.a);
  z.LdAFrom(0x4E6E);
  if (z.JrIf(z.Z())) return z.Exit(0x065B);
  z.AddN(0x99);
  z.Daa();
  return z.Exit(0x065B);
}

// The play state's count-down: the program phase becomes 2 (machine data,
// before any T-state), then ADD A,99h; DAA; LD (4E6Eh),A; CALL 2BA1h.
uint32_t ArcadeBlock065B(uint32_t machine) {
  Store<uint32_t>(ArcadeProgramPhase, 2);
  Z z(machine);
  z.AddN(0x99);
  z.Daa();
  z.StA(0x4E6E);
  return z.Call(0x2BA1, 0x0664);
}

// LD HL,4E03h; INC (HL); XOR A; LD (4DD6h),A; INC A; LD (4ECCh),A;
// LD (4EDCh),A; RET.
uint32_t ArcadeBlock0664(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E03);
  z.IncAtHL();
  z.Xor(z.s.a);
  z.StA(0x4DD6);
  z.Inc(z.s.a);
  z.StA(0x4ECC);
  z.StA(0x4EDC);
  return z.Ret();
}

uint32_t ArcadeBlock0674(uint32_t machine) { return CommandBlock<0x0674>(machine); }
uint32_t ArcadeBlock0677(uint32_t machine) { return CommandBlock<0x0677>(machine); }
uint32_t ArcadeBlock067A(uint32_t machine) { return CommandBlock<0x067A>(machine); }
uint32_t ArcadeBlock067D(uint32_t machine) { return CommandBlock<0x067D>(machine); }
uint32_t ArcadeBlock0680(uint32_t machine) { return CommandBlock<0x0680>(machine); }
uint32_t ArcadeBlock0683(uint32_t machine) { return CommandBlock<0x0683>(machine); }
uint32_t ArcadeBlock0686(uint32_t machine) { return CommandBlock<0x0686>(machine); }
uint32_t ArcadeBlock0689(uint32_t machine) { return CommandBlock<0x0689>(machine); }
uint32_t ArcadeBlock068C(uint32_t machine) { return CommandBlock<0x068C>(machine); }

// XOR A; LD (4E13h),A; LD A,(4E6Fh); LD (4E14h),A; LD (4E15h),A; RST 28h.
uint32_t ArcadeBlock068F(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4E13);
  z.LdAFrom(0x4E6F);
  z.StA(0x4E14);
  z.StA(0x4E15);
  return z.Rst(0x0028, 0x069D);
}

uint32_t ArcadeBlock069F(uint32_t machine) { return EntryBlock<0x069F>(machine); }
uint32_t ArcadeBlock06A3(uint32_t machine) { return AdvanceState<0x4E03>(machine); }

// LD HL,4E15h; DEC (HL); CALL 2B6Ah.
uint32_t ArcadeBlock06A8(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E15);
  z.DecAtHL();
  return z.Call(0x2B6A, 0x06AF);
}

// XOR A; LD (4E03h),A; LD (4E02h),A; LD (4E04h),A; LD HL,4E00h; INC (HL);
// RET.
uint32_t ArcadeBlock06AF(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4E03);
  z.StA(0x4E02);
  z.StA(0x4E04);
  z.LdHL(0x4E00);
  z.IncAtHL();
  return z.Ret();
}

// LD A,B; AND A; JR NZ,0716h; LD HL,(4E0Ah); LD A,(HL).
uint32_t ArcadeBlock070E(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.And(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x0716);
  z.LdHLFrom(0x4E0A);
  z.LdFromHL(z.s.a);
  return z.Exit(0x0716);
}

// Record n's first byte v, then B = 2v, C = 8v, HL = 330Fh + 42v (8-bit
// products): LD B,A; ADD A,A; ADD A,A; ADD A,B; ADD A,B; LD E,A; LD D,0;
// LD IX,0796h; ADD IX,DE; LD A,(IX+0); ADD A,A; LD B,A; ADD A,A; ADD A,A;
// LD C,A; ADD A,A; ADD A,A; ADD A,C; ADD A,B; LD E,A; LD D,0; LD HL,330Fh;
// ADD HL,DE; CALL 0814h.
uint32_t ArcadeBlock0716(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.b, z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.b);
  z.Add(z.s.b);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdIX(0x0796);
  z.AddIX(z.s.DE());
  z.LdFromIndex(z.s.a, z.s.ix, 0);
  z.Add(z.s.a);
  z.Ld(z.s.b, z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.a);
  z.Ld(z.s.c, z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.c);
  z.Add(z.s.b);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdHL(0x330F);
  z.AddHL(z.s.DE());
  return z.Call(0x0814, 0x073A);
}

}  // namespace game

// The blocks of the arcade program's first range, named by their entries.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "game/arcade_program/arcade_instructions.h"

namespace game {

#define VK8_ARCADE_BLOCKS_0000(X)                                                                              \
  X(0000, 0x821AE208) X(0008, 0x821AE238) X(000C, 0x821AE2B8) X(0010, 0x821AE2D0) X(0018, 0x821AE3D8)          \
  X(001B, 0x821AE4A8) X(0020, 0x821AE540) X(0023, 0x821AE640) X(0028, 0x821AE6B8) X(0030, 0x821AE7A8)          \
  X(0038, 0x821AE7D0) X(0042, 0x821AE870) X(004D, 0x821AE968) X(0051, 0x821AE9D0) X(005B, 0x821AEAF0)          \
  X(005E, 0x821AEB58) X(0065, 0x821AEC40) X(008D, 0x821AEC58) X(00B4, 0x821AEEE0) X(00C3, 0x821AEFD8)          \
  X(00D2, 0x821AF0D0)
#define VK8_ARCADE_BLOCKS_0153(X)                                                                              \
  X(0153, 0x821AF6F0) X(0176, 0x821AF878) X(018F, 0x821AF998) X(0192, 0x821AF9E8) X(0195, 0x821AFA38)          \
  X(019E, 0x821AFB08) X(01A1, 0x821AFB58) X(01A4, 0x821AFBA8) X(01A7, 0x821AFBF8) X(01AA, 0x821AFC48)          \
  X(01AD, 0x821AFC98) X(01B9, 0x821AFD68) X(01BC, 0x821AFDB8) X(01BF, 0x821AFE08) X(01D4, 0x821B0008)          \
  X(01DA, 0x821B0070) X(01DC, 0x821B00F0) X(01E9, 0x821B01E8) X(0204, 0x821B04F8) X(0208, 0x821B0538)          \
  X(0221, 0x821B0708) X(022A, 0x821B0770) X(025B, 0x821B0AB0) X(025D, 0x821B0B38) X(0263, 0x821B0BF0)          \
  X(0267, 0x821B0C40)
#define VK8_ARCADE_BLOCKS_0286(X)                                                                              \
  X(0286, 0x821B0EB0) X(029A, 0x821B1020) X(02AD, 0x821B11D0) X(02C4, 0x821B1388) X(02CE, 0x821B1488)          \
  X(02DF, 0x821B1610) X(02F6, 0x821B18A8) X(02FD, 0x821B1948) X(031B, 0x821B1B98) X(031E, 0x821B1BD8)          \
  X(0325, 0x821B1C40) X(0340, 0x821B1DE8) X(0344, 0x821B1E38) X(0353, 0x821B1F58) X(0356, 0x821B1FC0)          \
  X(0359, 0x821B1FD8) X(035E, 0x821B2058) X(0361, 0x821B20C0) X(0369, 0x821B2188) X(0376, 0x821B2230)          \
  X(0383, 0x821B22D8) X(0390, 0x821B2380) X(039D, 0x821B2428) X(03C8, 0x821B26D8) X(03D4, 0x821B2750)          \
  X(03DC, 0x821B27C8) X(03DF, 0x821B2818) X(03E2, 0x821B2868) X(03E5, 0x821B28B8) X(03E8, 0x821B2908)          \
  X(03EB, 0x821B2958) X(03EE, 0x821B29A8) X(03F1, 0x821B29F8) X(03F4, 0x821B2A48) X(03FE, 0x821B2B20)          \
  X(0401, 0x821B2B70) X(0413, 0x821B2CE0) X(045F, 0x821B2D58) X(0462, 0x821B2DB0) X(0465, 0x821B2E00)          \
  X(0468, 0x821B2E50) X(046B, 0x821B2EA0) X(0471, 0x821B2EF8) X(0479, 0x821B2F58) X(047F, 0x821B2FB0)          \
  X(0485, 0x821B3008) X(048B, 0x821B3060) X(0493, 0x821B30C0) X(0499, 0x821B3118) X(049F, 0x821B3170)          \
  X(04A5, 0x821B31C8) X(04AD, 0x821B3228) X(04B3, 0x821B3280) X(04B9, 0x821B32D8) X(04BF, 0x821B3330)          \
  X(04C7, 0x821B3390) X(04CD, 0x821B33E8) X(04D3, 0x821B3440) X(04D8, 0x821B3460) X(04DB, 0x821B34B0)          \
  X(04E0, 0x821B34D0) X(04E5, 0x821B3528) X(04E8, 0x821B3578) X(04EC, 0x821B3630) X(04EF, 0x821B3680)          \
  X(04F2, 0x821B36D0)
#define VK8_ARCADE_BLOCKS_04F5(X)                                                                     \
  X(04F5, 0x821B3720) X(0506, 0x821B3800) X(0511, 0x821B3838) X(051C, 0x821B3938) X(0524, 0x821B3990) \
  X(052C, 0x821B3A80) X(052F, 0x821B3AD0) X(0532, 0x821B3B20) X(0535, 0x821B3B70) X(0538, 0x821B3BC0) \
  X(053B, 0x821B3C10) X(053E, 0x821B3C60) X(0541, 0x821B3CB0) X(0544, 0x821B3D00) X(0547, 0x821B3D50) \
  X(054A, 0x821B3DA0) X(0555, 0x821B3E08) X(0560, 0x821B3E70) X(056B, 0x821B3ED8) X(057C, 0x821B3FE8) \
  X(0580, 0x821B4038) X(0585, 0x821B4110) X(058A, 0x821B4168) X(058E, 0x821B41B8) X(0593, 0x821B4268) \
  X(0598, 0x821B4340) X(059D, 0x821B4398) X(05A1, 0x821B43E8) X(05A5, 0x821B4438) X(05BB, 0x821B45C8) \
  X(05BF, 0x821B4630) X(05E5, 0x821B48D8) X(05F3, 0x821B4950) X(05F6, 0x821B49A8) X(05F9, 0x821B49F8) \
  X(05FC, 0x821B4A48) X(05FF, 0x821B4A98) X(0602, 0x821B4AE8) X(0605, 0x821B4B38) X(0617, 0x821B4CA8) \
  X(061B, 0x821B4CF8) X(061E, 0x821B4D48) X(0629, 0x821B4E30) X(062C, 0x821B4E80) X(0642, 0x821B4FB8) \
  X(0649, 0x821B5080) X(065B, 0x821B5240) X(0664, 0x821B5360) X(0674, 0x821B5488) X(0677, 0x821B54D8) \
  X(067A, 0x821B5528) X(067D, 0x821B5578) X(0680, 0x821B55C8) X(0683, 0x821B5618) X(0686, 0x821B5668) \
  X(0689, 0x821B56B8) X(068C, 0x821B5708) X(068F, 0x821B5758) X(069F, 0x821B5858) X(06A3, 0x821B58A8) \
  X(06A8, 0x821B5958) X(06AF, 0x821B5A18) X(06BE, 0x821B5B30) X(070E, 0x821B5BA8) X(0716, 0x821B5C70)
#define VK8_ARCADE_BLOCKS_073A(X)                                                                     \
  X(073A, 0x821B5E08) X(0750, 0x821B5F88) X(0814, 0x821B6260) X(083A, 0x821B6558) X(0879, 0x821B6618) \
  X(0880, 0x821B66A8) X(0883, 0x821B66F8) X(0894, 0x821B67D8) X(08A5, 0x821B68C0) X(08A8, 0x821B6910) \
  X(08AB, 0x821B6960) X(08AE, 0x821B69B0) X(08B1, 0x821B6A00) X(08B4, 0x821B6A50) X(08B7, 0x821B6AA0) \
  X(08BB, 0x821B6AF0) X(08BF, 0x821B6B40) X(08CD, 0x821B6C18) X(08DE, 0x821B6CF0) X(08EB, 0x821B6E08) \
  X(08EE, 0x821B6E58) X(08F1, 0x821B6EA8) X(08F4, 0x821B6EF8) X(08F7, 0x821B6F48) X(08FA, 0x821B6F98) \
  X(08FD, 0x821B6FE8) X(0900, 0x821B7038) X(0903, 0x821B7088) X(0906, 0x821B70D8) X(0909, 0x821B7128) \
  X(090D, 0x821B7178) X(0915, 0x821B71F8) X(0936, 0x821B7448) X(0939, 0x821B7498) X(093E, 0x821B74E8) \
  X(0940, 0x821B7590) X(094C, 0x821B76A0) X(0955, 0x821B7770) X(0958, 0x821B77C0) X(0961, 0x821B7810) \
  X(0964, 0x821B7860) X(096C, 0x821B7900) X(0972, 0x821B7970) X(0988, 0x821B7AA0) X(098B, 0x821B7AF0) \
  X(098E, 0x821B7B40) X(0991, 0x821B7B90) X(0994, 0x821B7BE0) X(0997, 0x821B7C30) X(099A, 0x821B7C80) \
  X(099D, 0x821B7CD0) X(09A0, 0x821B7D20) X(09A3, 0x821B7D70) X(09A6, 0x821B7DC0) X(09A9, 0x821B7E10) \
  X(09B3, 0x821B7F10) X(09B6, 0x821B7F60) X(09BA, 0x821B7FB0) X(09D2, 0x821B8080) X(09D8, 0x821B80F0) \
  X(09DC, 0x821B8140) X(09E8, 0x821B8230) X(09EA, 0x821B8250) X(09EF, 0x821B82A8) X(09F3, 0x821B82F8) \
  X(09FA, 0x821B8350) X(09FE, 0x821B8370) X(0A00, 0x821B8388) X(0A0E, 0x821B83A0) X(0A11, 0x821B83F0) \
  X(0A14, 0x821B8440) X(0A17, 0x821B8490) X(0A1A, 0x821B84E0) X(0A1D, 0x821B8530) X(0A20, 0x821B8580) \
  X(0A23, 0x821B85D0) X(0A2C, 0x821B8620) X(0A44, 0x821B8780) X(0A6F, 0x821B87D0) X(0A7C, 0x821B88F0) \
  X(0A89, 0x821B89C8)
#define VK8_ARCADE_BLOCKS_0A8C(X)                                                                     \
  X(0A8C, 0x821B8A18) X(0AA0, 0x821B8BC0) X(0AA3, 0x821B8BD8) X(0AA6, 0x821B8BF0) X(0AB0, 0x821B8C20) \
  X(0AC3, 0x821B8D28) X(0AFB, 0x821B9110) X(0AFE, 0x821B9148) X(0B1A, 0x821B9380) X(0B21, 0x821B93D8) \
  X(0B2F, 0x821B9500) X(0B33, 0x821B9540) X(0B4F, 0x821B9778) X(0B56, 0x821B97D0) X(0B64, 0x821B98F8) \
  X(0B68, 0x821B9938) X(0B84, 0x821B9B70) X(0B8B, 0x821B9BC8) X(0B99, 0x821B9CF0) X(0B9D, 0x821B9D30) \
  X(0BB9, 0x821B9F68) X(0BC0, 0x821B9FC0) X(0BCE, 0x821BA0E8) X(0BD2, 0x821BA128) X(0BD6, 0x821BA1D0) \
  X(0BE2, 0x821BA2B8) X(0BF0, 0x821BA378) X(0BFA, 0x821BA430) X(0C04, 0x821BA4E8) X(0C0D, 0x821BA5C0) \
  X(0C28, 0x821BA890) X(0C33, 0x821BA950) X(0C3D, 0x821BAA60) X(0C42, 0x821BAAE8) X(0C47, 0x821BABA0) \
  X(0C61, 0x821BAD18) X(0C90, 0x821BAF08) X(0CA5, 0x821BB128)
#define VK8_ARCADE_BLOCKS_0CAA(X)                                                                     \
  X(0CAA, 0x821BB208) X(0CBB, 0x821BB2B0) X(0CC1, 0x821BB300) X(0CCC, 0x821BB360) X(0CFB, 0x821BB550) \
  X(0D10, 0x821BB770) X(0D15, 0x821BB850) X(0D26, 0x821BB8F8) X(0D2C, 0x821BB948) X(0D3F, 0x821BBA58) \
  X(0D59, 0x821BBBB0) X(0D64, 0x821BBC10) X(0D93, 0x821BBE00) X(0DA6, 0x821BC040) X(0DAB, 0x821BC120) \
  X(0DBC, 0x821BC1C8) X(0DC0, 0x821BC230) X(0DD3, 0x821BC340) X(0DEA, 0x821BC4B0) X(0DF5, 0x821BC510) \
  X(0E23, 0x821BC720) X(0E36, 0x821BC8F8) X(0E6C, 0x821BCC48) X(0E77, 0x821BCD58) X(0E89, 0x821BCEE8) \
  X(0E93, 0x821BD058) X(0E9D, 0x821BD1C8) X(0EA7, 0x821BD338) X(0EAD, 0x821BD410) X(0ECC, 0x821BD708) \
  X(0ED5, 0x821BD820)
#define VK8_ARCADE_BLOCKS_0EE7(X)                                                                     \
  X(0EE7, 0x821BD930) X(0EEB, 0x821BDA18) X(1000, 0x821BDB28) X(1004, 0x821BDB98) X(100B, 0x821BDC08) \
  X(100E, 0x821BDC58) X(1017, 0x821BDD38) X(101A, 0x821BDD88) X(1022, 0x821BDE68) X(1025, 0x821BDEB8) \
  X(1028, 0x821BDF08) X(102B, 0x821BDF58) X(102E, 0x821BDFA8) X(1039, 0x821BE078) X(103C, 0x821BE0C8) \
  X(103F, 0x821BE118) X(1047, 0x821BE1F8) X(104A, 0x821BE248) X(104D, 0x821BE298) X(1050, 0x821BE2E8) \
  X(1053, 0x821BE338) X(105C, 0x821BE450) X(105F, 0x821BE4A0) X(1062, 0x821BE4F0) X(1065, 0x821BE540) \
  X(1066, 0x821BE590) X(1076, 0x821BE718) X(1081, 0x821BE838) X(108C, 0x821BE958) X(1094, 0x821BEA18) \
  X(109E, 0x821BEA90) X(10A8, 0x821BEB08) X(10B4, 0x821BEB80) X(10C0, 0x821BEBF8) X(10C3, 0x821BEC48) \
  X(10D2, 0x821BEDC0) X(10DD, 0x821BEE20) X(1101, 0x821BF030) X(1118, 0x821BF1B8) X(111B, 0x821BF208) \
  X(112A, 0x821BF380) X(1135, 0x821BF3E0) X(115C, 0x821BF5F8) X(115F, 0x821BF648) X(116E, 0x821BF7C0) \
  X(1179, 0x821BF820) X(118F, 0x821BF9D0) X(119A, 0x821BFA30) X(11C9, 0x821BFC88) X(11CC, 0x821BFCD8) \
  X(11DB, 0x821BFE50) X(11E6, 0x821BFEB0) X(11FC, 0x821C0060) X(1207, 0x821C00C0)

#define VK8_DECLARE_ARCADE_BLOCK(entry, address) uint32_t ArcadeBlock##entry(uint32_t machine);
VK8_ARCADE_BLOCKS_0000(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_0153(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_0286(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_04F5(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_073A(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_0A8C(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_0CAA(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_0EE7(VK8_DECLARE_ARCADE_BLOCK)
#undef VK8_DECLARE_ARCADE_BLOCK

// A block of one CALL nn.
template <uint16_t Target, uint16_t After> uint32_t CallBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  return z.Call(Target, After);
}

// A block of one RST 28h at `At`: its two command bytes follow it.
template <uint16_t At> uint32_t CommandBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  return z.Rst(0x0028, At + 1);
}

// A block of one RST 30h at `At`: its three entry bytes follow it.
template <uint16_t At> uint32_t EntryBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  return z.Rst(0x0030, At + 1);
}

// LD HL,state; INC (HL); RET: the state byte advanced.
template <uint16_t State> uint32_t AdvanceState(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.LdHL(State);
  z.IncAtHL();
  return z.Ret();
}

// LD A,(flag); AND A: Z when the flag byte is 0.
inline void TestByte(ArcadeZ80<>& z, uint16_t flag) {
  z.LdAFrom(flag);
  z.And(z.s.a);
}

// LD A,(flag); AND A; RET NZ: the popped word when the flag byte is set.
inline std::optional<uint32_t> ReturnUnlessZero(ArcadeZ80<>& z, uint16_t flag) {
  TestByte(z, flag);
  return z.RetIf(z.NZ());
}

// CP 14h; JR C,next; LD A,14h: A limited to 0x14 (unsigned).
inline uint32_t LimitTo14(ArcadeZ80<>& z, uint16_t next) {
  z.CpN(0x14);
  if (z.JrIf(z.C())) return z.Exit(next);
  z.LdN(z.s.a, 0x14);
  return z.Exit(next);
}

// Our block at the continuations 0x095C and 0x0A27: 0x4E04 advanced.
uint32_t ArcadeAdvancePlayState(uint32_t machine);

// The slot steps of routine 0x0C42 for slot k (0-3): the slot word at
// 0x4D00 + 2k, the state byte 0x4DA0 + k, the byte pair 0x4D28 + k and
// 0x4D2C + k. A `Next` of 0 makes the block return where the other slots
// pass on to the next slot's section.
struct SlotAddresses {
  uint16_t word, state, first, second;
};
constexpr SlotAddresses Slot(int k) {
  return {uint16_t(0x4D00 + 2 * k), uint16_t(0x4DA0 + k), uint16_t(0x4D28 + k), uint16_t(0x4D2C + k)};
}

// LD IX,record; LD IY,word; CALL 2000h: one step of the slot word.
template <uint16_t Record, uint16_t Word, uint16_t After> uint32_t StepCall(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.LdIX(Record);
  z.LdIY(Word);
  return z.Call(0x2000, After);
}

// LD A,(state); CP 1; JP Z,pass (RET Z for the last slot); CP 0;
// JP NZ,other; LD A,(word); CP 78h; CALL Z,routine.
template <int K, uint16_t Pass, uint16_t Other, uint16_t Routine, uint16_t After>
uint32_t SlotStateTest(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.LdAFrom(Slot(K).state);
  z.CpN(1);
  if constexpr (Pass == 0) {
    if (auto to = z.RetIf(z.Z())) return *to;
  } else {
    if (z.JpIf(z.Z())) return z.Exit(Pass);
  }
  z.CpN(0);
  if (z.JpIf(z.NZ())) return z.Exit(Other);
  z.LdAFrom(Slot(K).word);
  z.CpN(0x78);
  if (auto to = z.CallIf(z.Z(), Routine, After)) return *to;
  return z.Exit(After);
}

// CP 80h; CALL Z,routine.
template <uint16_t Routine, uint16_t After> uint32_t SlotSecondCall(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.CpN(0x80);
  if (auto to = z.CallIf(z.Z(), Routine, After)) return *to;
  return z.Exit(After);
}

// State 0: LD A,(second); LD (first),A; LD IX,4D1Eh + 2k; LD IY,word;
// CALL 2000h.
template <int K, uint16_t After> uint32_t SlotOwnStep(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.LdAFrom(Slot(K).second);
  z.StA(Slot(K).first);
  z.LdIX(uint16_t(0x4D1E + 2 * K));
  z.LdIY(Slot(K).word);
  return z.Call(0x2000, After);
}

// LD (word),HL; JP next (RET for the last slot).
template <int K, uint16_t Next> uint32_t SlotStore(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.StHL(Slot(K).word);
  if constexpr (Next == 0) {
    return z.Ret();
  } else {
    return z.Jp(Next);
  }
}

// LD A,(state); CP 3; JP NZ,other; then the state-3 step call.
template <int K, uint16_t Other, uint16_t Record, uint16_t After> uint32_t SlotState3Test(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.LdAFrom(Slot(K).state);
  z.CpN(3);
  if (z.JpIf(z.NZ())) return z.Exit(Other);
  z.LdIX(Record);
  z.LdIY(Slot(K).word);
  return z.Call(0x2000, After);
}

// After a state-3 step: LD (word),HL; the pair value (XOR A for 0, else
// LD A,v); LD (first),A; LD (second),A; LD A,(word + 1); CP 80h;
// JP NZ,next / RET NZ; LD A,2; LD (state),A; JP next / RET.
template <int K, uint8_t Value, uint16_t Next> uint32_t SlotState3Arrival(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.StHL(Slot(K).word);
  if constexpr (Value == 0) {
    z.Xor(z.s.a);
  } else {
    z.LdN(z.s.a, Value);
  }
  z.StA(Slot(K).first);
  z.StA(Slot(K).second);
  z.LdAFrom(uint16_t(Slot(K).word + 1));
  z.CpN(0x80);
  if constexpr (Next == 0) {
    if (auto to = z.RetIf(z.NZ())) return *to;
  } else {
    if (z.JpIf(z.NZ())) return z.Exit(Next);
  }
  z.LdN(z.s.a, 2);
  z.StA(Slot(K).state);
  if constexpr (Next == 0) {
    return z.Ret();
  } else {
    return z.Jp(Next);
  }
}

// After a step by 0x3305: LD (word),HL; LD A,3; LD (first),A;
// LD (second),A; LD A,(word); CP 64h; JP NZ,next / RET NZ; LD HL,2E2Ch;
// LD (4D0Ah + 2k),HL; LD HL,0100h; LD (4D14h + 2k),HL; LD (4D1Eh + 2k),HL;
// LD A,2; LD (first),A; LD (second),A; LD A,1; LD (state),A; then the next
// slot's entry (RET for the last slot).
template <int K, uint16_t Next> uint32_t SlotArrival(uint32_t machine) {
  ArcadeZ80<> z(machine);
  const SlotAddresses at = Slot(K);
  z.StHL(at.word);
  z.LdN(z.s.a, 3);
  z.StA(at.first);
  z.StA(at.second);
  z.LdAFrom(at.word);
  z.CpN(0x64);
  if constexpr (Next == 0) {
    if (auto to = z.RetIf(z.NZ())) return *to;
  } else {
    if (z.JpIf(z.NZ())) return z.Exit(Next);
  }
  z.LdHL(0x2E2C);
  z.StHL(uint16_t(0x4D0A + 2 * K));
  z.LdHL(0x0100);
  z.StHL(uint16_t(0x4D14 + 2 * K));
  z.StHL(uint16_t(0x4D1E + 2 * K));
  z.LdN(z.s.a, 2);
  z.StA(at.first);
  z.StA(at.second);
  z.LdN(z.s.a, 1);
  z.StA(at.state);
  if constexpr (Next == 0) {
    return z.Ret();
  } else {
    return z.Exit(Next);
  }
}

}  // namespace game

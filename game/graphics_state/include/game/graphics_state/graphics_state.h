// The detached graphics-state library: a self-contained library of
// graphics-state nodes and command lists that nothing else calls. Only its
// two global objects are built, before main: a node and a list head linked
// to it.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct GraphicsStateNode {
  be<uint32_t> words[9];
};
static_assert(sizeof(GraphicsStateNode) == 36);

struct GraphicsListHead {
  be<uint32_t> words[5];
};
static_assert(sizeof(GraphicsListHead) == 20);

// The node's third word: the low seven bits of the value in bits 7 to 13,
// and bit 22.
inline constexpr uint32_t kNodeValueShift = 7;
inline constexpr uint32_t kNodeValueMask = 0x7F;
inline constexpr uint32_t kNodeKindBit = 1u << 22;
// The head's first word: its top bit marks a head.
inline constexpr uint32_t kListHeadBit = 0x80000000u;
// The value the start-up gives the library's node.
inline constexpr uint32_t kGlobalNodeValue = 108;

// Clears the node's nine words, then stores the value as above.
void InitGraphicsStateNode(uint32_t node, uint32_t value);
// Clears the head's five words, keeps the node in its fifth, sets the top
// bit of its first and stores the head's address in the node's second word.
void InitListHead(uint32_t head, uint32_t node);

// Three one-line routines of the library: 0, and the word at offset 16 or
// 20 of the object.
uint32_t ReturnZeroStub();
uint32_t GetWordAt16(uint32_t object);
uint32_t GetWordAt20(uint32_t object);

// The library's global node and list head (a data area of our own).
uint32_t GraphicsStateNodeObject();
uint32_t GraphicsListHeadObject();

// Their static initialisers (no exit routines).
void GraphicsStateNodeInitialiser();
void GraphicsListHeadInitialiser();
inline constexpr int kGraphicsStateNodePosition = 230;
inline constexpr int kGraphicsListHeadPosition = 231;

}  // namespace game

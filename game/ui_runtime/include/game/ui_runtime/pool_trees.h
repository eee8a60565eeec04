// Ordered trees on the UI pool: red-black trees with a head node. The head's
// parent is the root (the head itself when empty), its left the leftmost
// node, its right the rightmost; a child link to the head stands for a
// missing child, and a node is known as the head by its nil byte. Nodes are
// {left, parent, right, value, colour byte (0 red, 1 black), nil byte}; an
// iterator is {tree, node}, end() is {tree, head}.
//
// The trees hold what movie scripts make (outside input): iterator misuse
// traps and then changes nothing (the iterator stays where it was), a node
// the pool cannot give raises the length error before anything is linked,
// and erasing end() raises the out-of-range error.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct PoolTree {
  be<uint32_t> allocator;  // the allocator and comparator word: not read
  be<uint32_t> head;
  be<uint32_t> count;
};
static_assert(sizeof(PoolTree) == 12);

struct TreeIterator {
  be<uint32_t> tree;
  be<uint32_t> node;
};
static_assert(sizeof(TreeIterator) == 8);

struct TreeLinks {
  be<uint32_t> left;
  be<uint32_t> parent;
  be<uint32_t> right;
};
static_assert(sizeof(TreeLinks) == 12);

// A {name, reference} pair.
struct NamedRef {
  ScriptNameKey name;
  SharedRef ref;
};
static_assert(sizeof(NamedRef) == 24 && offsetof(NamedRef, ref) == 16);

// The value map's pair: a 32-bit key and a named reference.
struct ValueMapPair {
  be<uint32_t> key;
  NamedRef value;
};
static_assert(sizeof(ValueMapPair) == 28 && offsetof(ValueMapPair, value) == 4);

// Word tree: 32-bit key, 32-bit word.
struct WordTreeNode {
  TreeLinks links;
  be<uint32_t> key;
  be<uint32_t> word;
  uint8_t colour;
  uint8_t nil;
  uint8_t pad22[2];
};
// Name-word tree: a script name and a word.
struct NameWordTreeNode {
  TreeLinks links;
  ScriptNameKey name;
  be<uint32_t> word;
  uint8_t colour;
  uint8_t nil;
  uint8_t pad34[2];
};
// Property tree: a named reference.
struct PropertyTreeNode {
  TreeLinks links;
  NamedRef value;
  uint8_t colour;
  uint8_t nil;
  uint8_t pad38[2];
};
// Value map (the display-object map): 32-bit key and a named reference.
struct ValueMapNode {
  TreeLinks links;
  ValueMapPair pair;
  uint8_t colour;
  uint8_t nil;
  uint8_t pad42[2];
};
// Intern set: one pool string.
struct InternSetNode {
  TreeLinks links;
  PoolString text;
  uint8_t colour;
  uint8_t nil;
  uint8_t pad42[2];
};
static_assert(sizeof(WordTreeNode) == 24 && offsetof(WordTreeNode, colour) == 20 && offsetof(WordTreeNode, nil) == 21);
static_assert(sizeof(NameWordTreeNode) == 36 && offsetof(NameWordTreeNode, word) == 28 &&
              offsetof(NameWordTreeNode, colour) == 32 && offsetof(NameWordTreeNode, nil) == 33);
static_assert(sizeof(PropertyTreeNode) == 40 && offsetof(PropertyTreeNode, colour) == 36 &&
              offsetof(PropertyTreeNode, nil) == 37);
static_assert(sizeof(ValueMapNode) == 44 && offsetof(ValueMapNode, pair) == 12 && offsetof(ValueMapNode, colour) == 40 &&
              offsetof(ValueMapNode, nil) == 41);
static_assert(offsetof(ValueMapNode, pair) + offsetof(ValueMapPair, value) + offsetof(NamedRef, ref) == 32);
static_assert(sizeof(InternSetNode) == 44 && offsetof(InternSetNode, text) == 12 && offsetof(InternSetNode, colour) == 40);

inline constexpr uint8_t kRed = 0;
inline constexpr uint8_t kBlack = 1;

// The unique insert's result: the iterator and whether the value was new.
struct InsertResult {
  TreeIterator it;
  uint8_t inserted;
  uint8_t pad9[3];
};
static_assert(sizeof(InsertResult) == 12);

// InternInsertGet's result: the set and the stored string.
struct InternedText {
  be<uint32_t> set;
  be<uint32_t> text;
};

// --- Name order and named references.
// 1 when name a orders before name b: indexed names first by index, then
// unindexed ones by the address of their interned text.
uint32_t CompareScriptIds(uint32_t a, uint32_t b);
// ScriptObjectOp3AD8: copies the name, assigns the reference.
uint32_t NamedRefAssign(uint32_t target, uint32_t source);
// ScriptObjectOp4100: {name, copy of the reference}; the by-value reference
// is released.
uint32_t MakeNamedRef(uint32_t target, uint32_t name, uint32_t ref);

// --- Word tree (24-byte nodes).
void TreeRotateRight21(uint32_t tree, uint32_t node);
void TreeRotateLeft21(uint32_t tree, uint32_t node);
void TreeNext21(uint32_t iterator);
void TreePrev21(uint32_t iterator);
uint32_t WordTreeLowerBound(uint32_t tree, uint32_t key);
uint32_t WordTreeLowerBoundIter(uint32_t result, uint32_t tree, uint32_t key);
// ScriptObjectOp4368: the node of an equal key, or end().
uint32_t WordTreeFind(uint32_t result, uint32_t tree, uint32_t key);
// A 24-byte node for a head (links 0, black, nil byte 0), or 0 when the pool
// is exhausted (nothing written).
uint32_t TreeBuyHeadNode21();
// A 24-byte node with its links, the 8-byte value, colour and nil byte, or
// 0 when the pool is exhausted (nothing written).
uint32_t WordTreeBuyNode(uint32_t left, uint32_t parent, uint32_t right, uint32_t value, uint32_t colour,
                         uint32_t nil);
// An empty tree with its head; raises the length error when the pool has
// no head for it.
uint32_t WordTreeConstruct(uint32_t tree);
// Frees the subtree's nodes (the right subtree first, then the node, then
// on to its left).
void WordTreeEraseSubtree(uint32_t tree, uint32_t node);
// Frees every node; the head stays, linked to itself.
void WordTreeClear(uint32_t tree);
// Erases the iterator's node and rebalances; the result is the next node.
// Erasing end() raises the out-of-range error.
uint32_t WordTreeErase(uint32_t result, uint32_t tree, uint32_t iterator);

// --- Name-word tree (36-byte nodes).
void TreeNext33(uint32_t iterator);
void TreePrev33(uint32_t iterator);
void TreeRotateLeft33(uint32_t tree, uint32_t node);
void TreeRotateRight33(uint32_t tree, uint32_t node);
uint32_t NameTreeLowerBoundNode(uint32_t tree, uint32_t name);
// ScriptObjectOp4400.
uint32_t NameTreeLowerBound(uint32_t result, uint32_t tree, uint32_t name);
uint32_t TreeBuyHeadNode33();
// ScriptObjectOp3F70: an empty tree with its head.
void TreeInit33(uint32_t tree);
// A 36-byte node, or 0 (nothing written) when the pool is exhausted.
uint32_t TreeBuyNode33(uint32_t left, uint32_t parent, uint32_t right, uint32_t value, uint32_t colour);
void TreeEraseSubtree(uint32_t tree, uint32_t node);
void TreeClear(uint32_t tree);

// --- Property tree (40-byte nodes).
void TreeRotateLeft37(uint32_t tree, uint32_t node);
void TreeRotateRight37(uint32_t tree, uint32_t node);
void TreeNext37(uint32_t iterator);
// A 40-byte node for a head (links 0, black, nil byte 0), or 0 when the
// pool is exhausted (nothing written).
uint32_t TreeBuyHeadNode37();
// The property map of a script object, empty; raises the length error when
// the pool has no head for it.
uint32_t PropertyTreeConstruct(uint32_t tree);
// Releases each node's reference and frees the node, over the subtree.
void PropertyTreeEraseSubtree(uint32_t tree, uint32_t node);

// --- Trees of 44-byte nodes: the value map and the intern set.
void TreeRotateLeft41(uint32_t tree, uint32_t node);
void TreeRotateRight41(uint32_t tree, uint32_t node);
void TreeNext41(uint32_t iterator);
// From end() to the rightmost node; before the first node traps.
void TreePrev41(uint32_t iterator);
// A 44-byte node for a head (links 0, black, nil byte 0); raises the length
// error when the pool is exhausted.
uint32_t TreeBuyHeadNode41();
// An empty 44-byte tree: its head with nil byte 1 linked to itself.
uint32_t TreeConstruct41(uint32_t tree);

// Value map (ObjectMap...: the display-object map).
uint32_t ValueMapLowerBoundNode(uint32_t map, uint32_t key);
uint32_t ValueMapLowerBound(uint32_t result, uint32_t map, uint32_t key);
// ObjectMapFind.
uint32_t ValueMapFind(uint32_t result, uint32_t map, uint32_t key);
// ObjectMapEntry: the mapped NamedRef of a key, inserted {key {0, -1, 0, 0},
// empty reference} first when absent.
uint32_t ValueMapIndex(uint32_t map, uint32_t key);
uint32_t ValueMapInsertHint(uint32_t result, uint32_t map, uint32_t hint, uint32_t pair);
// -> {iterator, inserted}.
uint32_t ValueMapInsert(uint32_t result, uint32_t map, uint32_t pair);
uint32_t ValueMapInsertAt(uint32_t result, uint32_t map, uint32_t add_left, uint32_t parent, uint32_t pair);
// ObjectMapErase.
uint32_t ValueMapErase(uint32_t result, uint32_t map, uint32_t iterator);
uint32_t ValueMapEraseRange(uint32_t result, uint32_t map, uint32_t first, uint32_t last);
void ValueMapEraseSubtree(uint32_t map, uint32_t node);
// ScriptObjectOpE710.
void ValueMapClear(uint32_t map);
// ScriptObjectOpF000: erases everything and frees the head.
void ValueMapDestroy(uint32_t map);
uint32_t ValueMapConstructNode(uint32_t node, uint32_t left, uint32_t parent, uint32_t right, uint32_t pair,
                               uint32_t colour);
void ValueMapPairCopy(uint32_t target, uint32_t source);
void ValueMapPairMake(uint32_t target, uint32_t key, uint32_t named_ref);

// Intern set.
uint32_t InternSetInsert(uint32_t result, uint32_t set, uint32_t text);
uint32_t InternSetInsertAt(uint32_t result, uint32_t set, uint32_t add_left, uint32_t parent, uint32_t text);
uint32_t InternSetConstructNode(uint32_t node, uint32_t left, uint32_t parent, uint32_t right, uint32_t text,
                                uint32_t colour);
uint32_t InternSetEraseOne(uint32_t result, uint32_t set, uint32_t iterator);
uint32_t InternSetEraseRange(uint32_t result, uint32_t set, uint32_t first, uint32_t last);
void InternSetEraseSubtree(uint32_t set, uint32_t node);
void InternSetClear(uint32_t set);
// ScriptObjectOpED78.
void InternSetDestroy(uint32_t set);
// ScriptObjectOp1920: {set, the stored copy of the text}.
uint32_t InternInsertGet(uint32_t result, uint32_t set, uint32_t text);

inline constexpr uint32_t kCompareScriptIdsAddress = 0x821637C8;
inline constexpr uint32_t kNamedRefAssignAddress = 0x82163AD8;
inline constexpr uint32_t kMakeNamedRefAddress = 0x82164100;
inline constexpr uint32_t kTreeRotateRight21Address = 0x82162080;
inline constexpr uint32_t kTreeRotateLeft21Address = 0x82163208;
inline constexpr uint32_t kTreeNext21Address = 0x82162160;
inline constexpr uint32_t kTreePrev21Address = 0x82162380;
inline constexpr uint32_t kWordTreeLowerBoundAddress = 0x821632F8;
inline constexpr uint32_t kWordTreeLowerBoundIterAddress = 0x82163E48;
inline constexpr uint32_t kWordTreeFindAddress = 0x82164368;
inline constexpr uint32_t kTreeBuyHeadNode21Address = 0x821638F8;
inline constexpr uint32_t kWordTreeBuyNodeAddress = 0x82163950;
inline constexpr uint32_t kWordTreeConstructAddress = 0x82164028;
inline constexpr uint32_t kWordTreeEraseSubtreeAddress = 0x821621E8;
inline constexpr uint32_t kWordTreeClearAddress = 0x82163488;
inline constexpr uint32_t kWordTreeEraseAddress = 0x82164D70;
inline constexpr uint32_t kTreeRotateLeft33Address = 0x821633B0;
inline constexpr uint32_t kTreeRotateRight33Address = 0x82163418;
inline constexpr uint32_t kTreeRotateRight37Address = 0x821620F0;
inline constexpr uint32_t kTreeBuyHeadNode37Address = 0x82163848;
inline constexpr uint32_t kPropertyTreeConstructAddress = 0x82163F18;
inline constexpr uint32_t kPropertyTreeEraseSubtreeAddress = 0x82164970;
inline constexpr uint32_t kTreeNext33Address = 0x821622F8;
inline constexpr uint32_t kTreePrev33Address = 0x82162248;
inline constexpr uint32_t kNameTreeLowerBoundNodeAddress = 0x82163FC8;
inline constexpr uint32_t kNameTreeLowerBoundAddress = 0x82164400;
inline constexpr uint32_t kTreeBuyHeadNode33Address = 0x821638A0;
inline constexpr uint32_t kTreeInit33Address = 0x82163F70;
inline constexpr uint32_t kTreeBuyNode33Address = 0x82164080;
inline constexpr uint32_t kTreeEraseSubtreeAddress = 0x821631A8;
inline constexpr uint32_t kTreeClearAddress = 0x82163770;
inline constexpr uint32_t kTreeRotateLeft37Address = 0x82163348;
inline constexpr uint32_t kTreeNext37Address = 0x82163270;
inline constexpr uint32_t kTreeRotateLeft41Address = 0x8215C130;
inline constexpr uint32_t kTreeRotateRight41Address = 0x8215B818;
inline constexpr uint32_t kTreeNext41Address = 0x8215B8D0;
inline constexpr uint32_t kTreePrev41Address = 0x8215B958;
inline constexpr uint32_t kTreeBuyHeadNode41Address = 0x8215C910;
inline constexpr uint32_t kTreeConstruct41Address = 0x8215CE80;
inline constexpr uint32_t kValueMapLowerBoundNodeAddress = 0x8215C0E0;
inline constexpr uint32_t kValueMapLowerBoundAddress = 0x8215CDC8;
inline constexpr uint32_t kValueMapFindAddress = 0x821642D0;
inline constexpr uint32_t kValueMapIndexAddress = 0x82161808;
inline constexpr uint32_t kValueMapInsertHintAddress = 0x8215EDE8;
inline constexpr uint32_t kValueMapInsertAddress = 0x8215E870;
inline constexpr uint32_t kValueMapInsertAtAddress = 0x8215E050;
inline constexpr uint32_t kValueMapEraseAddress = 0x8215DAA8;
inline constexpr uint32_t kValueMapEraseRangeAddress = 0x8215E980;
inline constexpr uint32_t kValueMapEraseSubtreeAddress = 0x8215DFF8;
inline constexpr uint32_t kValueMapClearAddress = 0x8215E710;
inline constexpr uint32_t kValueMapDestroyAddress = 0x8215F000;
inline constexpr uint32_t kValueMapConstructNodeAddress = 0x8215D758;
inline constexpr uint32_t kValueMapPairCopyAddress = 0x8215CFB8;
inline constexpr uint32_t kValueMapPairMakeAddress = 0x8215CE28;
inline constexpr uint32_t kInternSetInsertAddress = 0x8215F070;
inline constexpr uint32_t kInternSetInsertAtAddress = 0x8215EA88;
inline constexpr uint32_t kInternSetConstructNodeAddress = 0x8215D8D0;
inline constexpr uint32_t kInternSetEraseOneAddress = 0x8215E2A8;
inline constexpr uint32_t kInternSetEraseRangeAddress = 0x8215E768;
inline constexpr uint32_t kInternSetEraseSubtreeAddress = 0x8215DF98;
inline constexpr uint32_t kInternSetClearAddress = 0x8215E6B8;
inline constexpr uint32_t kInternSetDestroyAddress = 0x8215ED78;
inline constexpr uint32_t kInternInsertGetAddress = 0x82161920;

void RegisterPoolTreeRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

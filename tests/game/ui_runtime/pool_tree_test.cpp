/*
 * Checks the red-black trees whose nodes come from the pool: the value map, the intern set, the
 * word, name-word and property trees. A tree record holds its head node and a count; the head's
 * links name the first node, the root and the last node, and a nil flag marks it as the end of
 * each path. Tests write keys or pairs into scratch words, call the routines and read nodes
 * through the iterator they return, while a checker walks the tree to prove order and colours.
 * Reference counts and free pool bytes show whether values and nodes were released. A tree must be
 * constructed before use.
 */
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/crt.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "rb_tree_checker.h"
#include "ui_pool_fixture.h"

namespace {

using game::TreeIterator;

// Scratch records are packed closely from here, and one claim in SetUp covers them up to kText. An
// iterator takes 8 bytes, an insert result 12 and a pair 28, so a larger record could run into its
// neighbour.
constexpr uint32_t kTree = 0x40001000;
constexpr uint32_t kPoolTreeOther = 0x40001010;
constexpr uint32_t kIt = 0x40001020;
constexpr uint32_t kIt2 = 0x40001028;
constexpr uint32_t kPoolTreeResult = 0x40001030;
constexpr uint32_t kKey = 0x40001040;
constexpr uint32_t kPair = 0x40001050;
constexpr uint32_t kPoolTreeRef = 0x40001070;
constexpr uint32_t kText = 0x40001100;
constexpr uint32_t kPoolTreeObject = 0x40002000;
constexpr uint32_t kPoolTreeObjectTable = 0x40002100;

// Offsets of the colour byte and the nil flag in a 44-byte node. The value lies between the three
// links and the colour, from +12 to +39.
constexpr vk8test::TreeNodeShape k44{40, 41};

class PoolTrees : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x40000);
    Claim(kTree, 0x100);
    // The fake object's slot 0 notes the object's address, so a test can tell when the last
    // reference went and that it happened once.
    WriteSlots(kPoolTreeObjectTable, {{0, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                                 destroyed_.push_back(ctx.r3.u32);
                               })}});
    WriteBE<uint32_t>(kPoolTreeObject, kPoolTreeObjectTable);
  }
  // In the head node, the left link is the first node, the parent link the root and the right link
  // the last node. In an empty tree all three point at the head itself.
  uint32_t Head(uint32_t tree = kTree) { return rex::Load<uint32_t>(tree + 4); }
  uint32_t Count(uint32_t tree = kTree) { return rex::Load<uint32_t>(tree + 8); }
  uint32_t Left(uint32_t n) { return rex::Load<uint32_t>(n); }
  uint32_t Parent(uint32_t n) { return rex::Load<uint32_t>(n + 4); }
  uint32_t Right(uint32_t n) { return rex::Load<uint32_t>(n + 8); }
  uint8_t Colour(uint32_t n) { return rex::Load<uint8_t>(n + 40); }
  uint32_t NodeOf(uint32_t it) { return rex::Load<uint32_t>(it + 4); }
  // An iterator is the pair of tree and node, and the node is the head for end(). Writing the
  // words directly lets tests make iterators that no routine would return.
  void SetIt(uint32_t it, uint32_t tree, uint32_t node) {
    rex::Store<uint32_t>(it, tree);
    rex::Store<uint32_t>(it + 4, node);
  }

  // The value map: the pair {key, name {0, -1, 0, 0}, ref}.
  void MakePair(uint32_t key, uint32_t object = 0) {
    // The node holds this pair from +12 on: the key at node +12, the name at +16 and the reference
    // at +32.
    rex::Store<uint32_t>(kPair, key);
    rex::Store<uint32_t>(kPair + 4, 0);
    rex::Store<int32_t>(kPair + 8, -1);
    rex::Store<uint32_t>(kPair + 12, 0);
    rex::Store<uint32_t>(kPair + 16, 0);
    if (object != 0) {
      // Starts a new count at 1, held by the pair itself. The test must release it after
      // inserting, as the tree takes a copy of its own.
      game::InitSharedRef(kPair + 20, object);
    } else {
      // The same pair is filled again and again, so an earlier reference must be blanked, or the
      // next insert would count it once more.
      rex::Store<uint32_t>(kPair + 20, 0);
      rex::Store<uint32_t>(kPair + 24, 0);
    }
  }
  uint32_t Insert(uint32_t key) {
    // Returns the node holding the key, whether it was just made or was there before; the byte at
    // result +8 tells which.
    MakePair(key);
    game::ValueMapInsert(kPoolTreeResult, kTree, kPair);
    return NodeOf(kPoolTreeResult);
  }
  static bool KeyLess(uint32_t a, uint32_t b) { return rex::Load<uint32_t>(a + 12) < rex::Load<uint32_t>(b + 12); }
  // Compares the string records stored at +12, so the order comes from the texts and not from the
  // nodes' addresses.
  static bool TextLess(uint32_t a, uint32_t b) { return game::PoolStringLess(a + 12, b + 12) != 0; }
  std::string Text(uint32_t node) { return game::StringText(node + 12); }

  uint32_t InsertText(std::string_view text) {
    NewString(kText, text);
    Claim(kPoolTreeResult, 12);
    game::InternSetInsert(kPoolTreeResult, kTree, kText);
    // Releasing the source right after the insert shows that the set owns its copy: a node sharing
    // the source's block would lose its text here.
    game::PoolStringTidy(kText, 1, 0);
    return NodeOf(kPoolTreeResult);
  }

  std::vector<uint32_t> destroyed_;
};

TEST_F(PoolTrees, NamesOrderByIndexThenByTheirInternedTexts) {
  struct Case {
    int32_t index_a;
    uint32_t text_a;
    int32_t index_b;
    uint32_t text_b;
    uint32_t before;
  };
  // A smaller index goes first, and an indexed name goes before one with index -1. The text word
  // counts only when both indexes are -1: with 5 on both sides, 0x999 and 0x111 order equal. It is
  // compared as a number, so nothing has to be readable at those addresses.
  const Case cases[] = {
      {3, 0, 7, 0, 1},          {7, 0, 3, 0, 0},          {0, 0, -1, 0x10, 1},        {-1, 0x10, 0, 0, 0},
      {-1, 0x100, -1, 0x200, 1}, {-1, 0x200, -1, 0x100, 0}, {5, 0x999, 5, 0x111, 0},    {-1, 0x100, -1, 0x100, 0},
      {-1, 0x80000000, -1, 0x1, 0},  // unsigned
  };
  // Two names of 16 bytes side by side. The second one lies over kPair, which this test does not
  // use.
  Claim(kKey, 32);
  for (const Case& c : cases) {
    rex::Store<int32_t>(kKey + 4, c.index_a);
    rex::Store<uint32_t>(kKey + 12, c.text_a);
    rex::Store<int32_t>(kKey + 20, c.index_b);
    rex::Store<uint32_t>(kKey + 28, c.text_b);
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::kCompareScriptIdsAddress, kKey, kKey + 16), c.before)
        << c.index_a << "/" << c.text_a << " " << c.index_b << "/" << c.text_b;
  }
}

TEST_F(PoolTrees, TheInternSetKeepsOneCopyOfEachText) {
  const uint64_t start_free = game::PoolFreeBytes();
  game::TreeConstruct41(kTree);
  // Inserting "b" before "a" and "c" makes it the root with a child on each side, so the links and
  // colours below follow without a rotation.
  const uint32_t b = InsertText("b");
  EXPECT_EQ(rex::Load<uint8_t>(kPoolTreeResult + 8), 1);
  EXPECT_EQ(Parent(Head()), b);
  EXPECT_EQ(Left(Head()), b);
  EXPECT_EQ(Right(Head()), b);
  EXPECT_EQ(Colour(b), game::kBlack) << "the root of one";
  const uint32_t a = InsertText("a");
  const uint32_t c = InsertText("c");
  EXPECT_EQ(Parent(Head()), b);
  EXPECT_EQ(Colour(b), game::kBlack);
  EXPECT_EQ(Colour(a), game::kRed);
  EXPECT_EQ(Colour(c), game::kRed);
  EXPECT_EQ(Left(Head()), a);
  EXPECT_EQ(Right(Head()), c);
  EXPECT_EQ(Text(a), "a");
  const uint64_t free = game::PoolFreeBytes();
  // The search must find the text before a node is bought. The unchanged free byte count below
  // shows that none was bought and thrown away.
  EXPECT_EQ(InsertText("a"), a);
  EXPECT_EQ(rex::Load<uint8_t>(kPoolTreeResult + 8), 0) << "present already";
  EXPECT_EQ(game::PoolFreeBytes(), free) << "nothing allocated";
  EXPECT_EQ(Count(), 3u);
  // InternInsertGet names the one stored copy.
  NewString(kText, "c");
  game::InternInsertGet(kPoolTreeResult, kTree, kText);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolTreeResult), kTree);
  // The address is that of the string inside the node, at +12, not of the node or of the source in
  // kText.
  EXPECT_EQ(rex::Load<uint32_t>(kPoolTreeResult + 4), c + 12);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, k44, TextLess), "");
  // The destructor frees every node and the head.
  game::InternSetDestroy(kTree);
  game::PoolStringTidy(kText, 1, 0);
  EXPECT_EQ(Head(), 0u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(game::PoolFreeBytes(), start_free) << "three nodes and the head given back";
}

TEST_F(PoolTrees, LowerBoundsAndFindsCompareKeysUnsigned) {
  game::TreeConstruct41(kTree);
  Claim(kKey, 4);
  // The tree is still empty here, so the lower bound can only be the head, which stands for end().
  rex::Store<uint32_t>(kKey, 3);
  EXPECT_EQ(game::ValueMapLowerBoundNode(kTree, kKey), Head()) << "empty";
  const uint32_t n2 = Insert(2), n5 = Insert(5), n9 = Insert(9), n1 = Insert(1), big = Insert(0x80000000);
  struct Case {
    uint32_t key, lower_bound, found;
  };
  // With keys 1, 2, 5, 9 and 0x80000000, key 3 has the lower bound 5 but is not found, so the find
  // gives end(). Key 10 leads to 0x80000000, which a signed comparison would have put before 1.
  for (const Case c : {Case{3, n5, Head()}, Case{9, n9, n9}, Case{10, big, Head()}, Case{0x80000001, Head(), Head()},
                       Case{0, n1, Head()}, Case{2, n2, n2}}) {
    rex::Store<uint32_t>(kKey, c.key);
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::kValueMapLowerBoundNodeAddress, kTree, kKey), c.lower_bound) << c.key;
    game::ValueMapFind(kPoolTreeResult, kTree, kKey);
    EXPECT_EQ(rex::Load<uint32_t>(kPoolTreeResult), kTree);
    EXPECT_EQ(NodeOf(kPoolTreeResult), c.found) << c.key;
  }
}

TEST_F(PoolTrees, IndexingInsertsAMissingKeyOnce) {
  game::TreeConstruct41(kTree);
  Claim(kKey, 4);
  rex::Store<uint32_t>(kKey, 42);
  const uint32_t mapped = rex::CallGuest<uint32_t>(game::kValueMapIndexAddress, kTree, kKey);
  EXPECT_EQ(Count(), 1u);
  const uint32_t node = Parent(Head());
  // The key takes the four bytes at +12, so the mapped value starts at +16. Within it the name's
  // index is at +4 and the reference at +16.
  EXPECT_EQ(mapped, node + 16);
  EXPECT_EQ(rex::Load<uint32_t>(node + 12), 42u);
  EXPECT_EQ(rex::Load<int32_t>(mapped + 4), -1) << "the name {0, -1, 0, 0}";
  EXPECT_EQ(rex::Load<uint32_t>(mapped + 16), 0u) << "an empty reference";
  EXPECT_EQ(rex::Load<uint32_t>(mapped + 20), 0u);
  const uint64_t free = game::PoolFreeBytes();
  // A second lookup must return the same address and buy nothing, or pointers to mapped values
  // held by callers would go stale.
  EXPECT_EQ(game::ValueMapIndex(kTree, kKey), mapped);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(game::PoolFreeBytes(), free);
}

TEST_F(PoolTrees, AHintAtTheEndLinksWithoutASearch) {
  game::TreeConstruct41(kTree);
  for (uint32_t k : {10u, 20u, 30u, 40u}) Insert(k);
  const uint32_t rightmost = Right(Head());
  // A hint of end() fits when the key is above the last one, here 50 after 40. Linking 50 below 40
  // rotates 30 under 40, and 40 remains the parent of the new node.
  SetIt(kIt, kTree, Head());
  MakePair(50);
  game::ValueMapInsertHint(kPoolTreeResult, kTree, kIt, kPair);
  const uint32_t node = NodeOf(kPoolTreeResult);
  EXPECT_EQ(rex::Load<uint32_t>(node + 12), 50u);
  EXPECT_EQ(Parent(node), rightmost) << "the right child of the rightmost node";
  EXPECT_EQ(Right(Head()), node);
  // A key already present: that node, nothing inserted.
  SetIt(kIt, kTree, Left(Head()));
  MakePair(30);
  // The hint names 10, which says nothing about 30, so the insert has to fall back on a search and
  // there meets the existing node.
  game::ValueMapInsertHint(kPoolTreeResult, kTree, kIt, kPair);
  EXPECT_EQ(rex::Load<uint32_t>(NodeOf(kPoolTreeResult) + 12), 30u);
  EXPECT_EQ(Count(), 5u);
  // A hint before its place is used when it fits: 25 between 20 and 30.
  std::vector<uint32_t> nodes;
  // The checker also lists the nodes in key order: 10, 20, 30, 40, 50. That makes nodes[2] the
  // node of key 30.
  ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess, &nodes), "");
  SetIt(kIt, kTree, nodes[2]);  // 30
  MakePair(25);
  game::ValueMapInsertHint(kPoolTreeResult, kTree, kIt, kPair);
  EXPECT_EQ(rex::Load<uint32_t>(NodeOf(kPoolTreeResult) + 12), 25u);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess, &nodes), "");
  EXPECT_EQ(nodes.size(), 6u);
}

TEST_F(PoolTrees, ErasingKeepsTheSuccessorNodeAndReleasesTheValue) {
  game::TreeConstruct41(kTree);
  // After these inserts 20 is the root, 10 and 30 are black and 25 and 35 are red below 30. The
  // successor's colour thus differs from that of the node to be erased, which gives the colour
  // check below its meaning.
  for (uint32_t k : {20u, 10u, 30u, 25u, 35u}) Insert(k);
  std::vector<uint32_t> nodes;
  ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess, &nodes), "");
  // 30 has two children; its successor 35 takes its place and colour.
  const uint32_t thirty = nodes[3], successor = nodes[4];
  // Makes sure that 30 has a left child; otherwise the erase would take the simpler path with a
  // single child.
  ASSERT_NE(rex::Load<uint32_t>(thirty) , Head());
  const uint8_t colour = Colour(thirty);
  SetIt(kIt, kTree, thirty);
  // The successor is relinked rather than its value copied over, so iterators to 35 stay good
  // after 30 is gone.
  game::ValueMapErase(kPoolTreeResult, kTree, kIt);
  EXPECT_EQ(NodeOf(kPoolTreeResult), successor);
  EXPECT_EQ(rex::Load<uint32_t>(successor + 12), 35u) << "the successor node stays at its address";
  EXPECT_EQ(Colour(successor), colour);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess), "");

  // The erased node's reference: a count of 2 drops to 1, of 1 frees it.
  MakePair(60, kPoolTreeObject);
  // The count runs 1 for the pair, 2 with this copy, 3 with the node's and 2 after the pair's
  // release. Erasing the node takes it to 1, and the object lives on.
  game::CopySharedRef(kPoolTreeRef, kPair + 20);
  game::ValueMapInsert(kPoolTreeResult, kTree, kPair);
  game::ReleaseSharedRef(kPair + 20);
  const uint32_t cell = rex::Load<uint32_t>(kPoolTreeRef + 4);
  EXPECT_EQ(rex::Load<uint32_t>(cell), 2u);
  SetIt(kIt, kTree, NodeOf(kPoolTreeResult));
  game::ValueMapErase(kPoolTreeResult, kTree, kIt);
  EXPECT_EQ(rex::Load<uint32_t>(cell), 1u);
  EXPECT_EQ(NodeOf(kPoolTreeResult), Head()) << "the largest erased: end()";
  MakePair(61);
  // Now the node is to hold the last reference: 2 with the pair's copy, 1 after kPoolTreeRef goes,
  // 2 with the node's, 1 after the pair goes. The erase then drops it to 0 and the object is
  // destroyed.
  game::CopySharedRef(kPair + 20, kPoolTreeRef);
  game::ReleaseSharedRef(kPoolTreeRef);
  game::ValueMapInsert(kPoolTreeResult, kTree, kPair);
  game::ReleaseSharedRef(kPair + 20);
  SetIt(kIt, kTree, NodeOf(kPoolTreeResult));
  game::ValueMapErase(kPoolTreeResult, kTree, kIt);
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{kPoolTreeObject}));
}

TEST_F(PoolTrees, ErasingTheOnlyNodeAndEndAndClearing) {
  game::TreeConstruct41(kTree);
  const uint64_t empty_free = game::PoolFreeBytes();
  const uint32_t only = Insert(7);
  SetIt(kIt, kTree, only);
  game::ValueMapErase(kPoolTreeResult, kTree, kIt);
  EXPECT_EQ(NodeOf(kPoolTreeResult), Head());
  // With the last node gone, the head's links must all return to the head. A link left on the
  // freed node would send the next insert or search into freed memory.
  EXPECT_EQ(Parent(Head()), Head());
  EXPECT_EQ(Left(Head()), Head());
  EXPECT_EQ(Right(Head()), Head());
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(game::PoolFreeBytes(), empty_free);

  for (uint32_t k = 1; k <= 6; ++k) Insert(k);
  SetIt(kIt, kTree, Head());
  // end() names the head, which is no value node. The error has to come before any link or the
  // count changes, as the six nodes counted next show.
  EXPECT_THROW(game::ValueMapErase(kPoolTreeResult, kTree, kIt), console::LogicError) << "end()";
  EXPECT_EQ(Count(), 6u);
  // Six nodes released and freed by the clear; the head stays.
  const uint64_t before = game::PoolFreeBytes();
  rex::CallGuest(game::kValueMapClearAddress, kTree);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Parent(Head()), Head());
  // A 44-byte node sits in a 64-byte block with a 16-byte header, 80 bytes in all. The keys carry
  // no references, so nodes are all that the clear gives back.
  EXPECT_EQ(game::PoolFreeBytes(), before + 6 * 80);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess), "");
}

TEST_F(PoolTrees, StepsAtBothEnds) {
  game::TreeConstruct41(kTree);
  // A trap writes a line to the log and the routine then returns, so a misused step is seen in the
  // log and in an unmoved iterator, not as an exception.
  vk8test::LogCapture log;
  SetIt(kIt, kTree, Head());
  game::TreePrev41(kIt);
  EXPECT_EQ(NodeOf(kIt), Head()) << "an empty tree: trapped, the iterator stays";
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
  for (uint32_t k : {1u, 2u, 3u}) Insert(k);
  std::vector<uint32_t> nodes;
  ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess, &nodes), "");
  // Drops the line from the first trap, so that the check for no trap below covers only the two
  // valid steps.
  log.Clear();
  SetIt(kIt, kTree, Head());
  rex::CallGuest(game::kTreePrev41Address, kIt);
  EXPECT_EQ(NodeOf(kIt), nodes[2]) << "end() back to the rightmost";
  game::TreeNext41(kIt);
  EXPECT_EQ(NodeOf(kIt), Head()) << "the rightmost on to end()";
  EXPECT_FALSE(log.Contains("trap hit"));
  game::TreeNext41(kIt);
  EXPECT_EQ(NodeOf(kIt), Head()) << "past end(): trapped, stays";
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
  log.Clear();
  SetIt(kIt, kTree, nodes[0]);
  // The first node has no predecessor, and the iterator must not slip to the head, which would
  // read as end().
  game::TreePrev41(kIt);
  EXPECT_EQ(NodeOf(kIt), nodes[0]) << "before the first: trapped, stays";
  EXPECT_TRUE(log.Contains("trap hit"));
  SetIt(kIt, 0, nodes[1]);
  game::TreeNext41(kIt);
  EXPECT_EQ(NodeOf(kIt), nodes[1]) << "no tree: trapped, stays";
}

// The name-word tree: its head, a node bought for it, and the clear.
TEST_F(PoolTrees, TheNameWordTreeClearsDownToItsHead) {
  const uint64_t empty_free = game::PoolFreeBytes();
  rex::CallGuest(game::kTreeInit33Address, kTree);
  const uint32_t head = Head();
  EXPECT_EQ(rex::Load<uint8_t>(head + 33), 1);
  EXPECT_EQ(rex::Load<uint8_t>(head + 32), game::kBlack);
  EXPECT_EQ(Parent(head), head);
  // A root and two children, linked by hand.
  Claim(kKey, 20);
  rex::Store<int32_t>(kKey + 4, -1);
  // The arguments are the left, parent and right links, then the value and the colour. The head
  // stands in for a missing child, and for the root's parent.
  const uint32_t root = game::TreeBuyNode33(head, head, head, kKey, game::kBlack);
  const uint32_t left = game::TreeBuyNode33(head, root, head, kKey, game::kRed);
  const uint32_t right = game::TreeBuyNode33(head, root, head, kKey, game::kRed);
  rex::Store<uint32_t>(root, left);
  rex::Store<uint32_t>(root + 8, right);
  // The head needs root, first and last node set along with the nodes' own links: the search
  // starts from the root, and the clear must find all three nodes.
  rex::Store<uint32_t>(head + 4, root);
  rex::Store<uint32_t>(head, left);
  rex::Store<uint32_t>(head + 8, right);
  rex::Store<uint32_t>(kTree + 8, 3);
  // The name order finds them: keys all {0, -1, 0, 0} order equal.
  EXPECT_EQ(game::NameTreeLowerBoundNode(kTree, kKey), left) << "the first node not before the name";
  game::TreeClear(kTree);
  EXPECT_EQ(Parent(head), head);
  EXPECT_EQ(Left(head), head);
  EXPECT_EQ(Right(head), head);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(game::PoolFreeBytes(), empty_free - 80) << "only the head's block stays (64 bytes and its header)";

  // The word tree's head and its find on an empty tree.
  const uint32_t word_head = game::TreeBuyHeadNode21();
  // The nil flag and the links to itself are set by hand to make an empty tree. Without the flag,
  // a search would take the head for a value node.
  rex::Store<uint8_t>(word_head + 21, 1);
  rex::Store<uint32_t>(word_head, word_head);
  rex::Store<uint32_t>(word_head + 4, word_head);
  rex::Store<uint32_t>(word_head + 8, word_head);
  rex::Store<uint32_t>(kPoolTreeOther + 4, word_head);
  game::WordTreeFind(kPoolTreeResult, kPoolTreeOther, kKey);
  EXPECT_EQ(NodeOf(kPoolTreeResult), word_head);
  // The pool from SetUp must go before an empty one replaces it. Both trees lived in it and are
  // not used again.
  game::ShutdownPool();
  MakePool(0);
  EXPECT_EQ(game::TreeBuyHeadNode21(), 0u) << "an exhausted pool: no head, nothing written";
  EXPECT_EQ(game::TreeBuyNode33(0, 0, 0, kKey, 0), 0u);
}

TEST_F(PoolTrees, NamedReferencesCopyTheNameAndCountTheReference) {
  Claim(kPoolTreeRef, 0x40);
  constexpr uint32_t kTarget = kPoolTreeRef + 0x20;
  // Gives the four words the distinct values 0x11, 0x55, 0x99 and 0xDD, so a word skipped or
  // copied to the wrong place shows up.
  for (uint32_t i = 0; i < 16; i += 4) rex::Store<uint32_t>(kPoolTreeRef + i, 0x11 * (i + 1));
  game::InitSharedRef(kPoolTreeRef + 16, kPoolTreeObject);
  game::NamedRefAssign(kTarget, kPoolTreeRef);
  for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(rex::Load<uint32_t>(kTarget + i), 0x11 * (i + 1));
  const uint32_t cell = rex::Load<uint32_t>(kPoolTreeRef + 20);
  EXPECT_EQ(rex::Load<uint32_t>(cell), 2u);
  // MakeNamedRef takes the by-value reference and releases it.
  Claim(kPair, 8);
  // A third reference, handed over by value: the call itself must release it, and the test does
  // not.
  game::CopySharedRef(kPair, kPoolTreeRef + 16);
  // The count goes from 3 to 4 with the copy in kTarget and back to 3. The reference kTarget held
  // before is not released, because the call builds the target rather than assigning to it.
  game::MakeNamedRef(kTarget, kPoolTreeRef, kPair);
  EXPECT_EQ(rex::Load<uint32_t>(cell), 3u) << "two held before, one copy made, the by-value one given back";
  EXPECT_EQ(rex::Load<uint32_t>(kPair + 4), 0u);
}

TEST_F(PoolTrees, MisusedIteratorsTrapAndChangeNothing) {
  game::TreeConstruct41(kTree);
  game::TreeConstruct41(kPoolTreeOther);
  for (uint32_t k : {1u, 2u}) Insert(k);
  vk8test::LogCapture log;
  // The node does belong to kTree and only the tree word is wrong, so it is the tree word that the
  // erase has to compare.
  SetIt(kIt, kPoolTreeOther, Left(Head()));
  game::ValueMapErase(kPoolTreeResult, kTree, kIt);
  EXPECT_EQ(Count(), 2u) << "an iterator of another tree";
  SetIt(kIt, kTree, Left(Head()));
  SetIt(kIt2, kPoolTreeOther, Head(kPoolTreeOther));
  game::ValueMapEraseRange(kPoolTreeResult, kTree, kIt, kIt2);
  EXPECT_EQ(Count(), 2u) << "a range across two trees";
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess), "");
  // Erase from begin to end takes the clear path.
  SetIt(kIt2, kTree, Head());
  // kIt still names the first node because the refused calls changed nothing, so together with
  // end() it spans the whole tree.
  game::ValueMapEraseRange(kPoolTreeResult, kTree, kIt, kIt2);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(PoolTrees, AFullTreeRaisesBeforeLinking) {
  // Replaces the large pool from SetUp with one whose 160 bytes are used up by the head and a
  // single node.
  game::ShutdownPool();
  MakePool(80 + 80);  // the head and one node
  game::TreeConstruct41(kTree);
  Insert(1);
  MakePair(2);
  // The node is bought before the tree is touched. If linking came first, a failed allocation
  // would leave the count or a link wrong.
  EXPECT_THROW(game::ValueMapInsert(kPoolTreeResult, kTree, kPair), console::LogicError);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess), "");
}

// 2,000 random inserts and erases, each step checked against the red-black
// rules and against std::map / std::set.
TEST_F(PoolTrees, RandomInsertsAndErasesKeepTheValueMapSound) {
  game::TreeConstruct41(kTree);
  // The fixed seed makes each run the same, so a step number in a failure message can be reached
  // again.
  std::mt19937 random(11);
  std::map<uint32_t, uint32_t> model;
  std::vector<uint32_t> nodes;
  for (int step = 0; step < 2000; ++step) {
    const uint32_t key = random() % 300;
    if (random() % 3 != 0) {
      MakePair(key);
      rex::Store<uint32_t>(kPair + 16, uint32_t(step));  // the name's +12 word as a payload
      if (step % 2 == 0) {
        game::ValueMapInsert(kPoolTreeResult, kTree, kPair);
        EXPECT_EQ(rex::Load<uint8_t>(kPoolTreeResult + 8), model.count(key) ? 0 : 1);
      } else {
        // The node list comes from the check at the end of the previous step, so the hint is a
        // live node though mostly a useless one. A wrong hint may cost a search but must not
        // change the result.
        const uint32_t hint = nodes.empty() ? Head() : nodes[random() % nodes.size()];
        SetIt(kIt, kTree, random() % 4 == 0 ? Head() : hint);
        game::ValueMapInsertHint(kPoolTreeResult, kTree, kIt, kPair);
      }
      ASSERT_EQ(rex::Load<uint32_t>(NodeOf(kPoolTreeResult) + 12), key);
      // Like the tree, emplace leaves an existing entry alone, so the model keeps the step number
      // of the first insert as well.
      model.emplace(key, uint32_t(step));
    } else {
      Claim(kKey, 4);
      rex::Store<uint32_t>(kKey, key);
      game::ValueMapFind(kIt, kTree, kKey);
      if (NodeOf(kIt) != Head()) {
        game::ValueMapErase(kPoolTreeResult, kTree, kIt);
        // Looked up before the key leaves the model, this is the key that the returned iterator
        // must name. ~0u stands for end() and cannot clash with a key, as keys stay below 300.
        auto next = model.upper_bound(key);
        EXPECT_EQ(NodeOf(kPoolTreeResult) == Head() ? ~0u : rex::Load<uint32_t>(NodeOf(kPoolTreeResult) + 12),
                  next == model.end() ? ~0u : next->first);
      }
      model.erase(key);
    }
    ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, k44, KeyLess, &nodes), "") << "step " << step;
    ASSERT_EQ(nodes.size(), model.size());
    auto m = model.begin();
    for (uint32_t node : nodes) {
      ASSERT_EQ(rex::Load<uint32_t>(node + 12), m->first);
      ASSERT_EQ(rex::Load<uint32_t>(node + 28), m->second) << "the first insert's pair stays";
      ++m;
    }
  }
}

TEST_F(PoolTrees, RandomInsertsAndErasesKeepTheInternSetSound) {
  game::TreeConstruct41(kTree);
  std::mt19937 random(12);
  std::set<std::string> model;
  std::vector<uint32_t> nodes;
  for (int step = 0; step < 2000; ++step) {
    // About one text in five gets the suffix, which takes it past 15 characters. The set thus
    // holds inline strings and strings with blocks, which are released differently.
    const std::string text = "t" + std::to_string(random() % 200) + (random() % 5 == 0 ? "-long-enough-for-a-block" : "");
    if (random() % 3 != 0) {
      const uint32_t node = InsertText(text);
      ASSERT_EQ(Text(node), text);
      model.insert(text);
    } else if (model.count(text)) {
      // Lists the nodes again to look the text up by hand. Each text occurs once, so the loop can
      // stop after the erase.
      ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, k44, TextLess, &nodes), "");
      for (uint32_t node : nodes) {
        if (Text(node) != text) continue;
        SetIt(kIt, kTree, node);
        game::InternSetEraseOne(kPoolTreeResult, kTree, kIt);
        break;
      }
      model.erase(text);
    }
    ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, k44, TextLess, &nodes), "") << "step " << step;
    ASSERT_EQ(nodes.size(), model.size());
    auto m = model.begin();
    for (uint32_t node : nodes) ASSERT_EQ(Text(node), *m++);
  }
  // The clear tidies every string and frees every node.
  const uint64_t before = game::PoolFreeBytes();
  game::InternSetClear(kTree);
  // The exact gain depends on how many of the remaining texts own blocks, so only an increase is
  // asked for.
  EXPECT_GT(game::PoolFreeBytes(), before);
  EXPECT_EQ(Count(), 0u);
}

// The 24-, 36- and 40-byte trees: a test-side unique insert that links a
// red node and restores the red-black rules with the tree's own rotation
// routines, erases through the routines of each tree, every step checked.
class SmallTrees : public PoolTrees {
 protected:
  struct Kind {
    vk8test::TreeNodeShape shape;
    void (*rotate_left)(uint32_t, uint32_t);
    void (*rotate_right)(uint32_t, uint32_t);
  };
  // Red is 0 and black is 1. The colour offset comes from the tree's shape, so one set of helpers
  // serves nodes of different sizes.
  bool Red(const Kind& k, uint32_t n) { return rex::Load<uint8_t>(n + k.shape.colour) == 0; }
  void Paint(const Kind& k, uint32_t n, uint8_t c) { rex::Store<uint8_t>(n + k.shape.colour, c); }
  bool Nil(const Kind& k, uint32_t n) { return rex::Load<uint8_t>(n + k.shape.nil) != 0; }

  // Links `node` (links to the head, red) where `less` puts it; false when an
  // equal value is there (the node is not linked).
  bool Link(const Kind& k, uint32_t node, const std::function<bool(uint32_t, uint32_t)>& less) {
    // Returns before writing anything when the value is a duplicate, so the caller still owns the
    // node and has to free it.
    const uint32_t head = Head();
    uint32_t parent = head;
    bool left = true;
    // Walks down from the root to the nil head, remembering the last node and the side taken. In
    // an empty tree the loop does not run and `parent` stays the head.
    for (uint32_t n = Parent(head); !Nil(k, n);) {
      parent = n;
      if (less(node, n)) {
        left = true;
        n = Left(n);
      } else if (less(n, node)) {
        left = false;
        n = Right(n);
      } else {
        return false;
      }
    }
    rex::Store<uint32_t>(node + 4, parent);
    if (parent == head) {
      // The first node is root, first and last at once.
      rex::Store<uint32_t>(head + 4, node);
      rex::Store<uint32_t>(head, node);
      rex::Store<uint32_t>(head + 8, node);
    } else if (left) {
      rex::Store<uint32_t>(parent, node);
      // The new node becomes the first only if it hangs to the left of the old first node; the
      // right side below works the same way for the last.
      if (parent == Left(head)) rex::Store<uint32_t>(head, node);
    } else {
      rex::Store<uint32_t>(parent + 8, node);
      if (parent == Right(head)) rex::Store<uint32_t>(head + 8, node);
    }
    rex::Store<uint32_t>(kTree + 8, Count() + 1);
    // Ends at the root or under a black parent. A red parent is never the root, which is kept
    // black, so the grandparent read below is a real node.
    for (uint32_t x = node; x != Parent(head) && Red(k, Parent(x));) {
      const uint32_t p = Parent(x), g = Parent(p);
      const bool p_left = p == Left(g);
      const uint32_t uncle = p_left ? Right(g) : Left(g);
      // With a red uncle, recolouring is enough here, but the grandparent turns red and may now
      // clash with its own parent, so the loop goes on from there.
      if (!Nil(k, uncle) && Red(k, uncle)) {
        Paint(k, p, 1);
        Paint(k, uncle, 1);
        Paint(k, g, 0);
        x = g;
        continue;
      }
      // An inner child is first turned outward, with x moving to the old parent, so that the
      // single rotation at the grandparent can finish the job.
      if (x == (p_left ? Right(p) : Left(p))) {
        x = p;
        (p_left ? k.rotate_left : k.rotate_right)(kTree, x);
      }
      // Inserting 1, 2, 3 shows this step: at 3 the parent 2 turns black, 1 turns red, and a left
      // rotation at 1 makes 2 the root.
      Paint(k, Parent(x), 1);
      Paint(k, Parent(Parent(x)), 0);
      (p_left ? k.rotate_right : k.rotate_left)(kTree, Parent(Parent(x)));
    }
    // Recolouring may have reached the root, and a first node arrives red, so the root is painted
    // black in any case.
    Paint(k, Parent(head), 1);
    return true;
  }
};

TEST_F(SmallTrees, RandomInsertsAndErasesKeepTheWordTreeSound) {
  const Kind kind{{20, 21}, &game::TreeRotateLeft21, &game::TreeRotateRight21};
  // Taken before the tree is built, so the head's own block is part of the difference checked at
  // the end.
  const uint64_t empty_free = game::PoolFreeBytes();
  rex::CallGuest<uint32_t>(game::kWordTreeConstructAddress, kTree);
  EXPECT_EQ(rex::Load<uint8_t>(Head() + 21), 1);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, kind.shape, KeyLess), "");
  auto key_less = [](uint32_t a, uint32_t b) { return rex::Load<uint32_t>(a + 12) < rex::Load<uint32_t>(b + 12); };
  std::mt19937 random(21);
  std::map<uint32_t, uint32_t> model;
  std::vector<uint32_t> nodes;
  Claim(kPair, 8);
  Claim(kKey, 4);
  for (int step = 0; step < 1500; ++step) {
    const uint32_t key = random() % 200;
    if (random() % 3 != 0) {
      rex::Store<uint32_t>(kPair, key);
      rex::Store<uint32_t>(kPair + 4, uint32_t(step));
      // Bought red with its links on the head, the state that Link expects.
      const uint32_t node = game::WordTreeBuyNode(Head(), Head(), Head(), kPair, game::kRed, 0);
      ASSERT_NE(node, 0u);
      ASSERT_EQ(rex::Load<uint32_t>(node + 16), uint32_t(step));
      if (Link(kind, node, key_less)) {
        model.emplace(key, uint32_t(step));
      } else {
        // A word node holds only a key and a number, so a refused one can go straight back to the
        // pool with nothing to release first.
        game::PoolFree(node);
      }
    } else {
      rex::Store<uint32_t>(kKey, key);
      game::WordTreeFind(kIt, kTree, kKey);
      if (NodeOf(kIt) != Head()) {
        rex::CallGuest<uint32_t>(game::kWordTreeEraseAddress, kPoolTreeResult, kTree, kIt);
        auto next = model.upper_bound(key);
        EXPECT_EQ(NodeOf(kPoolTreeResult) == Head() ? ~0u : rex::Load<uint32_t>(NodeOf(kPoolTreeResult) + 12),
                  next == model.end() ? ~0u : next->first);
      }
      model.erase(key);
    }
    ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, kind.shape, key_less, &nodes), "") << "step " << step;
    ASSERT_EQ(nodes.size(), model.size());
    auto m = model.begin();
    for (uint32_t node : nodes) {
      ASSERT_EQ(rex::Load<uint32_t>(node + 12), m->first);
      ASSERT_EQ(rex::Load<uint32_t>(node + 16), m->second);
      ++m;
    }
  }
  // Erasing end() raises; the clear gives every node back.
  SetIt(kIt, kTree, Head());
  try {
    game::WordTreeErase(kPoolTreeResult, kTree, kIt);
    ADD_FAILURE() << "no out-of-range error";
  } catch (const console::LogicError& error) {
    EXPECT_EQ(error.class_table(), console::kOutOfRangeClass);
  }
  // The clear runs after the refused erase of end(), so it also shows that the error left the tree
  // in working order.
  rex::CallGuest(game::kWordTreeClearAddress, kTree);
  EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, kind.shape, key_less), "");
  EXPECT_EQ(game::PoolFreeBytes(), empty_free - 48) << "only the head stays (a 32-byte block and its header)";
}

// The name-word and property trees: random unique inserts rebalanced with
// their rotations, then cleared or erased whole.
TEST_F(SmallTrees, TheNameWordAndPropertyTreesRotateAndEraseSound) {
  auto name_less = [](uint32_t a, uint32_t b) { return game::CompareScriptIds(a + 12, b + 12) != 0; };
  Claim(kPair, 20);
  // Keys below 100 become indexed names and the others unindexed ones, so both halves of the name
  // order meet in one tree: 5 is stored as index 5, and 150 as index -1 with 150 at +12.
  auto write_name = [](uint32_t at, uint32_t key) {
    rex::Store<uint32_t>(at, 0);
    rex::Store<int32_t>(at + 4, key < 100 ? int32_t(key) : -1);  // unindexed ones by their +12 word
    rex::Store<uint32_t>(at + 8, 0);
    rex::Store<uint32_t>(at + 12, key < 100 ? 0 : key);
  };
  const uint64_t empty_free = game::PoolFreeBytes();
  {
    const Kind kind{{32, 33}, &game::TreeRotateLeft33, &game::TreeRotateRight33};
    game::TreeInit33(kTree);
    std::mt19937 random(33);
    std::set<uint32_t> model;
    for (int step = 0; step < 600; ++step) {
      const uint32_t key = random() % 200;
      write_name(kPair, key);
      rex::Store<uint32_t>(kPair + 16, key);
      const uint32_t node = game::TreeBuyNode33(Head(), Head(), Head(), kPair, game::kRed);
      if (Link(kind, node, name_less)) {
        model.insert(key);
      } else {
        game::PoolFree(node);
      }
      std::vector<uint32_t> nodes;
      ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, kind.shape, name_less, &nodes), "") << "step " << step;
      ASSERT_EQ(nodes.size(), model.size());
    }
    game::TreeClear(kTree);
    EXPECT_EQ(vk8test::CheckRedBlackTree(kTree, kind.shape, name_less), "");
    // The clear keeps the head, so it is freed by hand. kTree can then take the next tree without
    // losing a block.
    game::PoolFree(Head());
    EXPECT_EQ(game::PoolFreeBytes(), empty_free);
  }
  {
    const Kind kind{{36, 37}, &game::TreeRotateLeft37, &game::TreeRotateRight37};
    rex::CallGuest<uint32_t>(game::kPropertyTreeConstructAddress, kTree);
    const uint32_t head = Head();
    EXPECT_EQ(rex::Load<uint8_t>(head + 37), 1);
    EXPECT_EQ(rex::Load<uint8_t>(head + 36), game::kBlack);
    std::mt19937 random(37);
    Claim(kPoolTreeRef, 8);
    game::InitSharedRef(kPoolTreeRef, kPoolTreeObject);
    const uint32_t cell = rex::Load<uint32_t>(kPoolTreeRef + 4);
    // Counts the references expected on the object: one in kPoolTreeRef and one for each linked
    // node.
    uint32_t held = 1;
    for (int step = 0; step < 600; ++step) {
      const uint32_t node = game::PoolAlloc(40);
      for (uint32_t w : {0u, 4u, 8u}) rex::Store<uint32_t>(node + w, head);
      write_name(node + 12, random() % 200);
      // A 16-bit store, so it clears the colour at +36 and the nil flag at +37 together.
      rex::Store<uint16_t>(node + 36, 0);  // red, not the head
      game::CopySharedRef(node + 28, kPoolTreeRef);
      if (Link(kind, node, name_less)) {
        ++held;
      } else {
        // The refused node already holds a counted reference. It must be released before the
        // memory goes, or the count would stay above `held`.
        game::ReleaseSharedRef(node + 28);
        game::PoolFree(node);
      }
      ASSERT_EQ(vk8test::CheckRedBlackTree(kTree, kind.shape, name_less), "") << "step " << step;
      ASSERT_EQ(rex::Load<uint32_t>(cell), held);
    }
    // The parent link of the head is the root, so the whole tree goes, but not the head, which is
    // freed separately below.
    rex::CallGuest(game::kPropertyTreeEraseSubtreeAddress, kTree, Parent(head));
    EXPECT_EQ(rex::Load<uint32_t>(cell), 1u) << "each node's reference released";
    EXPECT_TRUE(destroyed_.empty());
    // The last reference outside the tree; only now may the object be destroyed, and just once.
    game::ReleaseSharedRef(kPoolTreeRef);
    EXPECT_EQ(destroyed_, std::vector<uint32_t>{kPoolTreeObject});
    game::PoolFree(head);
    EXPECT_EQ(game::PoolFreeBytes(), empty_free) << "every node freed";
  }
  game::ShutdownPool();
  MakePool(0);
  // With no pool bytes to be had, buying a node returns 0 rather than raising, so callers have to
  // test the result before they write to it.
  EXPECT_EQ(game::TreeBuyHeadNode37(), 0u);
  EXPECT_EQ(game::WordTreeBuyNode(0, 0, 0, kPair, 0, 0), 0u);
}

}  // namespace

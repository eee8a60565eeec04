// Scene contexts: a scene of the 3D views loaded into a ResourceContext from
// its description, key tracks, node items and textures; evaluated once per
// view pass (the key tracks at the view's course position, then the node
// command lists of one layer pair) and drawn from those lists through the
// render-side node objects.
//
// Scene data comes from game files and no routine is given a block's length:
// CreateSceneNode checks every offset and count it will write through or that
// the list building indexes against the live allocation holding each block
// before it changes a byte, and refuses a bad scene with a log line.
// Game thread (load, unload, evaluation); the drawing runs where the 3D view
// draws, reaching render-side objects directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- Records ------------------------------------------------------------------

// A cached view of one of the scene's data blocks: word +0 item count, +4 a
// header word, +8 offset of a secondary area, item table of 8-byte entries
// from +16 (first word: offset of the item from the block start).
struct DataBlockCursor {
  be<uint32_t> block;
  be<uint32_t> secondary;
  be<uint32_t> items;
  be<uint32_t> count;
  be<uint32_t> header;
};
static_assert(sizeof(DataBlockCursor) == 20);

inline constexpr uint32_t kNodeListWords = 16384;

// The codes of a NodeCommandList (16-bit words; below 0x8000 an element index
// or the operand of the code before).
enum NodeListCode : uint16_t {
  kNodeListFixed = 0x8000,
  kNodeListCulled = 0x8001,
  kNodeListSectionEnd = 0x8002,
  kNodeListEntriesBegin = 0x8003,
  kNodeListNode = 0x8004,
  kNodeListEntriesEnd = 0x8005,
  kNodeListMode = 0x8006,
  kNodeListEnd = 0x8007,
  kNodeListSplit = 0x8008,
};

struct PassBuffer {
  be<uint16_t> words[kNodeListWords];
  be<uint32_t> start;
  be<uint32_t> fixedEnd;
  be<uint32_t> culledEnd;
  be<uint32_t> split;  // after the 0x8008, or the end position without a split
  be<uint16_t> elementCount;
  uint8_t pad[2];
};
static_assert(offsetof(PassBuffer, start) == 32768);
static_assert(offsetof(PassBuffer, split) == 32780);
static_assert(offsetof(PassBuffer, elementCount) == 32784);
static_assert(sizeof(PassBuffer) == 32788);

struct LayerPairState {
  be<int32_t> cellX;
  be<int32_t> cellZ;
  be<uint32_t> view;    // ViewFrustum of the current build
  be<uint32_t> header;  // NodeTableHeader
  be<uint32_t> layers[2];
  be<float> distanceLimit;
  be<int32_t> area;
  be<int32_t> cell;
  be<uint32_t> word36;
  be<uint32_t> basePosition;
  be<uint16_t> baseWords[kNodeListWords];
  be<uint32_t> baseSplit;  // after the base list's 0x8008, 0 = none
  PassBuffer passes[4];
  uint8_t byte163968;
  uint8_t flag163969;
  uint8_t cellHold;  // non-zero: keep the current cell
  uint8_t pad;
};
static_assert(offsetof(LayerPairState, header) == 12);
static_assert(offsetof(LayerPairState, distanceLimit) == 24);
static_assert(offsetof(LayerPairState, cell) == 32);
static_assert(offsetof(LayerPairState, basePosition) == 40);
static_assert(offsetof(LayerPairState, baseWords) == 44);
static_assert(offsetof(LayerPairState, baseSplit) == 32812);
static_assert(offsetof(LayerPairState, passes) == 32816);
static_assert(offsetof(LayerPairState, flag163969) == 163969);
static_assert(offsetof(LayerPairState, cellHold) == 163970);
static_assert(sizeof(LayerPairState) == 163972);

// The bound description inside a context.
struct NodeTableHeader {
  be<int32_t> state[4];
  be<uint32_t> description;
  be<uint32_t> nodes;
  be<uint32_t> cells;
  be<uint32_t> fixedRefs;
  be<uint32_t> restoreRefs;
  be<uint32_t> culledRefs;
  be<uint32_t> orderedRefs;
  be<uint32_t> areas;
  be<uint32_t> names;
  be<uint32_t> links;
  be<int32_t> mode;           // the link record in use
  be<int32_t> reverseLength;  // -1 = not reversed
};
static_assert(offsetof(NodeTableHeader, description) == 16);
static_assert(offsetof(NodeTableHeader, areas) == 44);
static_assert(offsetof(NodeTableHeader, mode) == 56);
static_assert(sizeof(NodeTableHeader) == 64);

// The header of a scene description block (offsets from the block start).
struct SceneDescription {
  be<uint32_t> nodeOffset;
  be<int32_t> nodeCount;
  be<uint32_t> cellOffset;
  be<int32_t> cellRunCount;  // entries of each link record's run-table array
  be<uint32_t> areaOffset;
  be<int32_t> areaCount;
  be<uint32_t> fixedRefOffset;
  be<uint32_t> word28;
  be<uint32_t> culledRefOffset;
  be<uint32_t> word36;
  be<uint32_t> orderedRefOffset;
  be<uint32_t> word44;
  be<int32_t> orderedCount;
  be<uint32_t> nameOffset;
  be<uint32_t> linkOffset;
  be<int32_t> linkCount;
  be<uint32_t> restoreRefOffset;
  be<uint32_t> word68;
  be<float> cellSizeX;
  be<float> cellSizeZ;
  be<uint32_t> word80;
  be<uint32_t> word84;
  be<int32_t> originX;
  be<int32_t> originZ;
};
static_assert(offsetof(SceneDescription, orderedCount) == 48);
static_assert(offsetof(SceneDescription, restoreRefOffset) == 64);
static_assert(offsetof(SceneDescription, cellSizeX) == 72);
static_assert(offsetof(SceneDescription, originZ) == 92);
static_assert(sizeof(SceneDescription) == 96);

struct SceneNodeRecord {
  be<uint32_t> name;
  be<uint32_t> word4;
  be<uint32_t> word8;
  be<int32_t> kind;
  be<uint32_t> item;
  be<int32_t> elementCount;
  be<uint32_t> elements;  // ElementSphere array
  be<uint32_t> words28[4];
  be<float> orderKey;
  be<uint32_t> words48[2];
  be<uint32_t> shown;
  be<float> radius;  // of the model: ModelDistancePriority ranks it out of range beyond
};
static_assert(offsetof(SceneNodeRecord, item) == 16);
static_assert(offsetof(SceneNodeRecord, orderKey) == 44);
static_assert(offsetof(SceneNodeRecord, shown) == 56);
static_assert(sizeof(SceneNodeRecord) == 64);

struct ElementSphere {
  be<float> x, y, z, radius;
};
static_assert(sizeof(ElementSphere) == 16);

struct NodeRef {
  be<uint32_t> node;
  be<uint32_t> passMask;
};
static_assert(sizeof(NodeRef) == 8);

struct SceneLinkRecord {
  be<uint32_t> offsets[4];
  be<uint32_t> fixedList;
  be<uint32_t> restoreList;
  be<uint32_t> culledList;
  be<uint32_t> cellRuns;  // CellRunTable pointers by cell index
};
static_assert(offsetof(SceneLinkRecord, fixedList) == 16);
static_assert(sizeof(SceneLinkRecord) == 32);

struct SceneArea {
  be<int32_t> start;
  be<int32_t> firstCell;
  be<int32_t> cellCount;
  be<uint32_t> word12;
};
struct SceneCell {
  be<uint32_t> word0, word4;
  be<int32_t> x, z;
};
static_assert(sizeof(SceneArea) == 16 && sizeof(SceneCell) == 16);

struct CellRemapEntry {
  be<int32_t> x, z, newX, newZ;
};
static_assert(sizeof(CellRemapEntry) == 16);


inline constexpr uint32_t kSceneKeyBytes = 128;
struct SceneKey {
  be<uint32_t> word0;
  be<float> position;
  uint8_t values[120];
};
static_assert(sizeof(SceneKey) == kSceneKeyBytes);

struct KeyEvent {
  be<float> position;
  be<uint32_t> word;
};

struct KeyTrackSet {
  be<uint32_t> classTable;
  be<uint32_t> header;  // record 0 of the header table
  be<uint32_t> keys;
  be<int32_t> keyCount;
  be<uint32_t> events;
  be<int32_t> eventCount;
  be<float> evaluationPoint;
  SceneKey current;
};
static_assert(offsetof(KeyTrackSet, current) == 28);
static_assert(sizeof(KeyTrackSet) == 156);

struct SceneTreePair {
  be<uint32_t> trees[2][6];  // course-area tree headers at +0 and +24
  uint8_t boundA;            // tree at +0
  uint8_t boundB;            // tree at +24
  uint8_t pad[2];
};
static_assert(offsetof(SceneTreePair, boundA) == 48);
static_assert(sizeof(SceneTreePair) == 52);

inline constexpr uint32_t kSceneNodeSlots = 256;
inline constexpr uint32_t kSceneTextureGroup = 2;

struct ResourceContext {
  uint8_t creationByte;
  uint8_t pad1[3];
  DataBlockCursor aux;
  be<uint32_t> description;
  LayerPairState pairs[4];
  NodeTableHeader nodeTable;
  be<uint32_t> keyTracks;
  be<uint32_t> trees;
  be<uint32_t> objects;  // SceneObjectSet
  uint8_t pad2[8];
  be<float> baseMatrix[16];
  be<int32_t> loopLength;
  uint8_t nodeFlags[kSceneNodeSlots];
  be<int32_t> handles[kSceneNodeSlots];
  be<int32_t> handleCount;
  uint8_t pad3[8];
};
static_assert(offsetof(ResourceContext, aux) == 4);
static_assert(offsetof(ResourceContext, description) == 24);
static_assert(offsetof(ResourceContext, pairs) == 28);
static_assert(offsetof(ResourceContext, nodeTable) == 655916);
static_assert(offsetof(ResourceContext, keyTracks) == 655980);
static_assert(offsetof(ResourceContext, trees) == 655984);
static_assert(offsetof(ResourceContext, objects) == 655988);
static_assert(offsetof(ResourceContext, baseMatrix) == 656000);
static_assert(offsetof(ResourceContext, loopLength) == 656064);
static_assert(offsetof(ResourceContext, nodeFlags) == 656068);
static_assert(offsetof(ResourceContext, handles) == 656324);
static_assert(offsetof(ResourceContext, handleCount) == 657348);
static_assert(sizeof(ResourceContext) == 657360);

// --- Our constants in the image's read-only data --------------------------------
inline constexpr uint32_t kSceneNodeImageData = kSceneImageData + 0xC00;
inline constexpr uint32_t kKeyTrackSetClassTable = kSceneNodeImageData + 0x00;  // slot 0: DeleteKeyTrackSet
inline constexpr uint32_t kKeyPositionThreshold = kSceneNodeImageData + 0x10;   // T0
inline constexpr uint32_t kNodeSplitThreshold = kSceneNodeImageData + 0x14;     // T
inline constexpr uint32_t kSceneUnit = kSceneNodeImageData + 0x18;              // U
inline constexpr uint32_t kAngleToRadians = kSceneNodeImageData + 0x1C;         // A
inline constexpr uint32_t kRadiansToAngle = kSceneNodeImageData + 0x20;         // B
inline constexpr uint32_t kArcSineLowerBound = kSceneNodeImageData + 0x24;
inline constexpr uint32_t kArcSineLowerClamp = kSceneNodeImageData + 0x28;
inline constexpr uint32_t kArcSineUpperClamp = kSceneNodeImageData + 0x2C;
inline constexpr uint32_t kSineBandLow = kSceneNodeImageData + 0x30;
inline constexpr uint32_t kSineBandHigh = kSceneNodeImageData + 0x34;
inline constexpr uint32_t kSceneTwoPi = kSceneNodeImageData + 0x38;
inline constexpr uint32_t kSceneInverseTwoPi = kSceneNodeImageData + 0x3C;
inline constexpr uint32_t kPassLayerSlots = kSceneNodeImageData + 0x40;  // four words
inline constexpr uint32_t kCellRemapTable1 = kSceneNodeImageData + 0x60;
inline constexpr uint32_t kCellRemapTable2 = kSceneNodeImageData + 0xA0;
inline constexpr uint32_t kCellRemapTable3 = kSceneNodeImageData + 0xE0;
inline constexpr uint32_t kSceneNodeImageDataEnd = kSceneNodeImageData + 0x120;

// Writes the stand-in values above (constants and remap tables).
void WriteSceneNodeImageData();
// The KeyTrackSet class table (routine addresses: written always).
void WriteKeyTrackSetClassTable();
void RegisterSceneNodeRoutines(rex::FunctionTableBuilder& builder);

// --- Scene description --------------------------------------------------------
// Checks the blocks a scene load reads (0: none given) against the live
// allocations holding them: 1 when they can be loaded; 0, logged with the
// block and field, when not. Changes nothing.
uint32_t CheckSceneData(uint32_t nodeItems, uint32_t textureNames, uint32_t description, uint32_t auxBlock,
                        uint32_t keyHeaderTable, uint32_t keyTable);
// Relocates the description in place and fills the header's pointers. The
// block is trusted here: CreateSceneNode checks it first.
void BindSceneDescription(uint32_t header, uint32_t description, uint32_t nodeItemCursor);

// --- Data blocks ----------------------------------------------------------------
void ClearLeadingWord(uint32_t record);
void BindDataBlockCursor(uint32_t cursor, uint32_t block);
uint32_t GetDataBlockItem(uint32_t cursor, uint32_t n);
// The cursor's block plus the first word of item n: the address of item n
// (the resource context's animation table gives an animation clip); 0 when
// the cursor has no block or n is not one of its items.
uint32_t GetOffsetTableEntry(uint32_t table, uint32_t n);

// --- Key tracks -------------------------------------------------------------------
void ConstructKeyTrackSet(uint32_t set);
uint32_t DeleteKeyTrackSet(uint32_t set, uint32_t flags);
void ReleaseKeyTrackArrays(uint32_t set);
void BuildKeyTracks(uint32_t set, uint32_t keyHeaderTable, uint32_t keyTable, int32_t reverseKeys, int32_t loopLength);

// --- Key track evaluation ---------------------------------------------------------
void UpdateResourceNode(uint32_t context, uint32_t pair, uint32_t request, uint32_t view, uint32_t unused,
                        uint32_t use_alternate, uint32_t flags, float distance_limit);
void EvaluateNodeTransform(uint32_t set, float t, float loopLength);
void EvaluateNodeAngles(uint32_t set, float t, float loopLength);
void InterpolateAnglePair(uint32_t heading_out, uint32_t pitch_out, uint16_t heading_a, uint16_t pitch_a,
                          uint16_t heading_b, uint16_t pitch_b, float u);
uint32_t SlerpUnitVectors(uint32_t out, uint32_t p, uint32_t q, float u);

// --- Scene context ------------------------------------------------------------------
uint32_t CreateResourceContext(uint32_t context, uint8_t creation_byte);
void DestroyResourceContext(uint32_t context);
void ClearLayerPairState(uint32_t state);
void InitLayerPairState(uint32_t state, uint32_t first_layer, uint32_t second_layer);
void InitNodeTableHeader(uint32_t header);
// 1 when the scene was loaded; 0 (nothing changed) when its data was refused.
uint32_t CreateSceneNode(uint32_t context, uint32_t nodeItems, uint32_t textureNames, uint32_t description,
                         uint32_t objectData, uint32_t auxBlock, int32_t loopLength, uint32_t objectOwner,
                         uint32_t keyHeaderTable, uint32_t keyTable, int32_t reverseKeys, uint32_t treeBlockA,
                         uint32_t treeBlockB);
void BindSceneTreePair(uint32_t pair, uint32_t treeBlockA, uint32_t treeBlockB);
void ReleaseSceneTreePair(uint32_t pair);
void UnloadSceneNodes(uint32_t context);
int32_t GetSceneNodeCount(uint32_t context);
int32_t GetSceneNodeHandle(uint32_t context, int32_t n);
// The context's model list (the node table header); the scene object set,
// which keeps it as its context member, names it ReturnResourceConstant.
uint32_t GetNodeTableHeader(uint32_t context);
void ApplyNodeFlags(uint32_t context);

// Forwarders to the context's scene object set.
void ForwardNodeOpA(uint32_t context, uint32_t paused, uint32_t status_block, float time_step);
void ForwardNodeOpB(uint32_t context, uint32_t id, uint32_t flag);
void ForwardNodeOpC(uint32_t context);
void ForwardNodeOpD(uint32_t context, uint32_t pair, uint32_t a, uint32_t b);
void ForwardNodeOpE(uint32_t context, uint32_t a, uint32_t b, uint32_t flag);
// The resource attached to the scene (its environment object, the key track
// set): deleted through its virtual destructor and the word cleared; nothing
// without one.
void AttachSceneNodeResource(uint32_t context);

// --- View cell search -----------------------------------------------------------------
int32_t FindViewCell(uint32_t header, int32_t position, uint32_t, uint32_t, uint32_t area_out, int32_t area,
                     int32_t cell, uint32_t cell_x_out, float x, float z, uint32_t cell_z_out);
int32_t FindStartArea(uint32_t header, int32_t position);
int32_t FindCellInArea(uint32_t header, int32_t area, int32_t x, int32_t z);
uint32_t RemapCellByTable(uint32_t header, uint32_t table, uint32_t x, uint32_t z);
void RemapViewCellsA(uint32_t header, uint32_t x, uint32_t z);
void RemapViewCellsB(uint32_t header, uint32_t x, uint32_t z);

// --- Node command lists ------------------------------------------------------------------
void BuildNodeCommandLists(uint32_t state, uint32_t view, uint32_t pass, float distance_limit);
void BuildMaskedPassList(uint32_t state, uint32_t view, uint32_t pass);
void BuildBaseNodeList(uint32_t state, int32_t cell);
void BuildPassNodeList(uint32_t state, int32_t cell, uint32_t pass);
uint32_t WriteFixedSection(uint32_t state, uint32_t p, uint32_t buffer);
uint32_t WriteCulledSection(uint32_t state, uint32_t p, uint32_t buffer);
uint32_t WriteRestoreSection(uint32_t state, uint32_t p, uint32_t buffer);
uint32_t WriteNodeCellRuns(uint32_t state, uint32_t p, uint32_t cursor, uint32_t node, uint32_t ref, uint32_t buffer);
uint32_t IsNodeSphereInView(uint32_t state, uint32_t sphere, float radius);
uint32_t IsNodeSphereNear(uint32_t state, uint32_t sphere, float radius);
uint32_t IsSphereInView(uint32_t centre, uint32_t unused, uint32_t view, float radius);
void SetSceneNodeShown(uint32_t header, uint32_t node, uint32_t value);

uint32_t GetSceneNodeRecord(uint32_t header, uint32_t n);
uint32_t GetFixedNodeRef(uint32_t header, uint32_t n);
uint32_t GetRestoreNodeRef(uint32_t header, uint32_t n);
uint32_t GetCulledNodeRef(uint32_t header, uint32_t n);
uint32_t GetOrderedNodeRef(uint32_t header, uint32_t n);
int32_t GetOrderedNodeRefCount(uint32_t header);
int32_t GetNodeTableMode(uint32_t header);
uint32_t GetFixedRefList(uint32_t header);
uint32_t GetRestoreRefList(uint32_t header);
uint32_t GetCulledRefList(uint32_t header);
uint32_t GetCellRunTable(uint32_t header, int32_t n);

// --- Drawing -----------------------------------------------------------------------------
void DrawResourceNode(uint32_t context, uint32_t pair, uint32_t mode, uint32_t view, uint32_t draw_context,
                      uint32_t pass);
void DrawNodeListA(uint32_t state, uint32_t context, uint32_t k, uint32_t j);
void DrawNodeListB(uint32_t state, uint32_t context, uint32_t k, uint32_t j);
void DrawNodeListC(uint32_t state, uint32_t context, uint32_t k, uint32_t j);
void DrawNodeListCPassOne(uint32_t state, uint32_t context, uint32_t k, uint32_t j);
void DrawNodeListD(uint32_t state, uint32_t context, uint32_t k, uint32_t j);
uint32_t RunNodeCommandList(uint32_t state, uint32_t context, uint32_t layer, uint32_t begin, uint32_t end,
                            uint32_t pass);
uint32_t DrawModelInstance(int32_t node, uint32_t matrix, uint32_t result, uint32_t context, uint32_t tint);

// --- Surface colour source -------------------------------------------------------------------
// The context's tree pair (its colour patches, for SampleSurfaceColour), or 0.
uint32_t GetSceneNodeFollower(uint32_t context);

// --- Scene node timer --------------------------------------------------------------------------
// The race frame's reset of its scene context's timers, once per race frame.
// The context's record (above) holds no timer: its animation time comes with
// each update (UpdateSceneObjectSet's time value) and its counters are the
// scene object set's. So there is nothing to clear, and the race frame reads
// nothing back.
void ResetNodeTimer(uint32_t node);

}  // namespace game

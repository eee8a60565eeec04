// The UI movie player's records: the movie resource's header, the player's
// definition view of it, the UI movie handle, the movie player, its default
// companions, the display object, 2D affine matrices and colour
// transforms, and the frame records and character entries of the resource.
// All of them are big-endian guest records; resources are read in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// --- The movie resource.

// The format stamp of a movie resource (header +4).
inline constexpr uint32_t kMovieFormatStamp = 0x7782D30F;
// Header flags (+72).
inline constexpr uint32_t kMovieHasScripts = 0x1;
inline constexpr uint32_t kMovieResourceFlag = 0x2;
inline constexpr uint32_t kMoviePlayable = 0x8;
inline constexpr uint32_t kMovieNameBytes = 64;
inline constexpr uint32_t kNameTableCount = 8;

struct MovieTableField {
  be<uint32_t> offset;
  be<uint32_t> count;
};
// The name tables store the count first.
struct MovieNameTableField {
  be<uint32_t> count;
  be<uint32_t> offset;
};

// The header of a MovieResource (the resource is read in place from its
// first byte).
struct MovieResource {
  uint8_t signature[4];
  be<uint32_t> stamp;
  char name[kMovieNameBytes];  // NUL-terminated before +72
  be<uint32_t> flags;
  be<int32_t> frameRate;
  be<int16_t> stageWidth;
  uint8_t stageHeight[2];  // byte 82 x 256 + byte 83
  MovieTableField matrices;          // +84, 64-byte entries
  MovieTableField colours;           // +92, 32-byte entries
  MovieTableField images;            // +100, 12-byte entries
  MovieTableField records40;         // +108, 40-byte entries
  MovieTableField focusGroups;       // +116, 12-byte entries
  MovieTableField characters;        // +124, 8-byte entries
  MovieTableField buttonCharacters;  // +132, u32 character indices of the buttons
  MovieTableField symbolWords;       // +140, u32 entries
  MovieTableField characterIndices;  // +148, u32 character indices
  uint8_t unused156[4];
  MovieNameTableField nameTables[kNameTableCount];  // +160
  be<uint32_t> rootCharacter;                       // +224
};
static_assert(offsetof(MovieResource, stamp) == 4 && offsetof(MovieResource, name) == 8);
static_assert(offsetof(MovieResource, flags) == 72 && offsetof(MovieResource, frameRate) == 76);
static_assert(offsetof(MovieResource, stageWidth) == 80 && offsetof(MovieResource, stageHeight) == 82);
static_assert(offsetof(MovieResource, matrices) == 84 && offsetof(MovieResource, colours) == 92);
static_assert(offsetof(MovieResource, images) == 100 && offsetof(MovieResource, records40) == 108);
static_assert(offsetof(MovieResource, focusGroups) == 116 && offsetof(MovieResource, characters) == 124);
static_assert(offsetof(MovieResource, buttonCharacters) == 132 && offsetof(MovieResource, symbolWords) == 140);
static_assert(offsetof(MovieResource, characterIndices) == 148 && offsetof(MovieResource, nameTables) == 160);
static_assert(offsetof(MovieResource, rootCharacter) == 224);
inline constexpr uint32_t kMovieHeaderSize = sizeof(MovieResource);
static_assert(kMovieHeaderSize == 228);

// Entry sizes of the tables.
inline constexpr uint32_t kMatrixEntrySize = 64;
inline constexpr uint32_t kColourEntrySize = 32;
inline constexpr uint32_t kImageEntrySize = 12;
inline constexpr uint32_t kRecord40EntrySize = 40;
inline constexpr uint32_t kCharacterEntrySize = 8;
inline constexpr uint32_t kFocusGroupEntrySize = 12;
inline constexpr uint32_t kFocusItemSize = 36;
inline constexpr uint32_t kFrameRecordSize = 8;
inline constexpr uint32_t kLabelEntrySize = 8;

// Name-table kinds.
inline constexpr int32_t kLabelNames = 0;
inline constexpr int32_t kFocusItemNames = 1;
inline constexpr int32_t kTextFieldNames = 2;
inline constexpr int32_t kInstanceNames = 3;
inline constexpr int32_t kFunctionNames = 5;
inline constexpr int32_t kFocusGroupNames = 6;
inline constexpr int32_t kSoundNames = 7;

// --- The definition view: every table as {begin, end, count}.
struct TableTriple {
  be<uint32_t> begin;
  be<uint32_t> end;
  be<uint32_t> count;
};
struct MovieDefinitionView {
  be<uint32_t> resourceBase;
  be<uint32_t> resource;
  TableTriple matrices;
  TableTriple colours;
  TableTriple images;
  TableTriple records40;
  TableTriple characters;
  TableTriple focusGroups;
  TableTriple buttonCharacters;
  TableTriple symbolWords;
  TableTriple characterIndices;
  TableTriple nameTables[kNameTableCount];
};
static_assert(sizeof(MovieDefinitionView) == 212);
static_assert(offsetof(MovieDefinitionView, characters) == 56 && offsetof(MovieDefinitionView, focusGroups) == 68);
static_assert(offsetof(MovieDefinitionView, buttonCharacters) == 80 && offsetof(MovieDefinitionView, nameTables) == 116);

// --- The UI movie handle (44 bytes, embedded in a screen).
struct UiMovieHandle {
  be<uint32_t> player;  // 0 when empty
  be<uint32_t> ownsRenderer;
  be<uint32_t> ownsSoundHook;
  be<uint32_t> ownsDrawer;
  be<uint32_t> busy;
  be<uint32_t> spare;
  be<int32_t> padSource;  // -1 none, 0..3 a controller
  uint8_t directionSource;
  uint8_t unused29[3];
  be<uint32_t> defaultImageTable;
  be<uint32_t> listener;
  be<uint32_t> resource;
};
inline constexpr uint32_t kUiMovieHandleSize = 44;
static_assert(sizeof(UiMovieHandle) == kUiMovieHandleSize);
static_assert(offsetof(UiMovieHandle, busy) == 16 && offsetof(UiMovieHandle, padSource) == 24);
static_assert(offsetof(UiMovieHandle, directionSource) == 28 && offsetof(UiMovieHandle, defaultImageTable) == 32);
static_assert(offsetof(UiMovieHandle, listener) == 36 && offsetof(UiMovieHandle, resource) == 40);

// --- The movie player (336 bytes of UI pool memory, no class table).
struct MoviePlayer {
  uint8_t halted;
  uint8_t paused;
  uint8_t inputEnabled;
  uint8_t unused3;
  be<float> timeValue;
  MovieDefinitionView view;  // +8
  be<uint32_t> host;         // +220
  be<uint32_t> renderer;     // +224
  be<uint32_t> soundHook;    // +228
  be<uint32_t> scriptContext;  // +232
  be<uint32_t> drawer;       // +236
  be<uint32_t> imageTable;   // +240
  be<uint32_t> root;         // +244
  be<int32_t> rootSymbol;
  be<uint32_t> activeFocusGroup;
  be<int32_t> requestedFocusGroup;
  be<int32_t> framePeriod;
  be<float> frameAccumulator;
  uint8_t focusFollows;
  uint8_t unused269[3];
  be<uint32_t> focusObject;
  be<int32_t> focusFrame;
  uint8_t resourceFlag;  // +280
  uint8_t unused281[3];
  be<uint32_t> maskMode;
  be<uint32_t> maskDepth;
  be<float> pointerX;  // +292
  be<float> pointerY;
  be<uint32_t> keyMap[8];  // +300
  uint8_t lastKey;         // +332
  uint8_t unused333[3];
};
inline constexpr uint32_t kMoviePlayerSize = 336;
static_assert(sizeof(MoviePlayer) == kMoviePlayerSize);
static_assert(offsetof(MoviePlayer, view) == 8 && offsetof(MoviePlayer, view) + 4 == 12);
static_assert(offsetof(MoviePlayer, view) + offsetof(MovieDefinitionView, symbolWords) == 100);
static_assert(offsetof(MoviePlayer, host) == 220 && offsetof(MoviePlayer, renderer) == 224);
static_assert(offsetof(MoviePlayer, soundHook) == 228 && offsetof(MoviePlayer, scriptContext) == 232);
static_assert(offsetof(MoviePlayer, drawer) == 236 && offsetof(MoviePlayer, imageTable) == 240);
static_assert(offsetof(MoviePlayer, root) == 244 && offsetof(MoviePlayer, resourceFlag) == 280);
static_assert(offsetof(MoviePlayer, pointerX) == 292 && offsetof(MoviePlayer, keyMap) == 300);
static_assert(offsetof(MoviePlayer, lastKey) == 332);
inline constexpr uint32_t kPlayerViewOffset = offsetof(MoviePlayer, view);

// --- Default companions.
struct MovieRenderer {
  be<uint32_t> classTable;
  be<uint32_t> player;
  be<int32_t> imageMode;
  be<uint32_t> listener;
  be<int32_t> stageWidth;
  be<int32_t> stageHeight;
  be<float> maskX[4], maskY[4], maskU[4], maskV[4];
  be<uint32_t> further[8];
  be<float> maskColour[4];
  be<int32_t> maskWord;
};
static_assert(sizeof(MovieRenderer) == 140 && offsetof(MovieRenderer, stageWidth) == 16);
struct MovieSoundHook {
  be<uint32_t> classTable;
  be<uint32_t> player;
  be<uint32_t> startCallback;
  be<uint32_t> stopCallback;
};
static_assert(sizeof(MovieSoundHook) == 16);
struct MovieDrawer {
  be<uint32_t> classTable;
  be<uint32_t> player;
  be<uint32_t> textNames;      // pool block of absolute name pointers (name table 2)
  be<uint32_t> functionNames;  // the same for name table 5
  be<uint32_t> listener;
  be<uint32_t> busyWord;       // address of the handle's busy word
  be<uint32_t> directionByte;  // address of the handle's direction-source byte
};
static_assert(sizeof(MovieDrawer) == 28 && offsetof(MovieDrawer, textNames) == 8 &&
              offsetof(MovieDrawer, functionNames) == 12);

inline constexpr uint32_t kMovieRendererClass = 0x82010838;
inline constexpr uint32_t kMovieDrawerClass = 0x8201086C;
inline constexpr uint32_t kMovieSoundHookClass = 0x820108AC;
inline constexpr uint32_t kRendererSlotCount = 11;
inline constexpr uint32_t kDrawerSlotCount = 14;
inline constexpr uint32_t kSoundHookSlotCount = 4;
static_assert(kMovieRendererClass + 4 * kRendererSlotCount <= kMovieDrawerClass);
static_assert(kMovieDrawerClass + 4 * kDrawerSlotCount <= kMovieSoundHookClass);

// --- Matrices and colour transforms.
struct AffineMatrix2D {
  be<float> m[16];
};
struct ColourTransform {
  be<float> multiply[4];
  be<float> offset[4];
};
struct WorldTransform {
  AffineMatrix2D matrix;
  ColourTransform colour;
};
// The movie draw state (a DrawState of the movie player; the render
// handlers have a DrawState of their own).
struct MovieDrawState {
  WorldTransform transform;
  be<uint32_t> maskMode;
  be<int32_t> maskDepth;
};
static_assert(sizeof(AffineMatrix2D) == 64 && sizeof(ColourTransform) == 32 && sizeof(WorldTransform) == 96);
static_assert(sizeof(MovieDrawState) == 104);

// --- The display object (416-byte UI pool block).
inline constexpr uint32_t kEventSlotCount = 5;
struct DisplayObject {
  be<uint32_t> classTable;
  be<uint32_t> secondaryPlacement;
  be<uint32_t> primaryPlacement;
  be<uint32_t> player;   // +12
  be<uint32_t> context;  // +16
  be<uint32_t> parent;   // +20
  be<uint32_t> nextSibling;
  be<uint32_t> previousSibling;
  be<uint32_t> view;           // +32
  be<uint32_t> characterData;  // +36
  TableTriple frames;          // +40
  TableTriple labels;          // +52
  uint8_t userMatrixEnabled;   // +64
  uint8_t unused65[15];
  AffineMatrix2D userMatrix;   // +80
  uint8_t userColourEnabled;   // +144
  uint8_t unused145[15];
  ColourTransform userColour;  // +160
  be<float> scriptNumber;      // +192
  uint8_t unused196[12];
  be<int32_t> id;              // +208
  uint8_t started;             // +212
  uint8_t playing;
  uint8_t hold;
  uint8_t active;
  be<int32_t> currentFrame;    // +216
  be<int32_t> executedFrame;   // +220
  be<int32_t> actionsFrame;    // +224
  be<uint32_t> firstChild;     // +228
  be<uint32_t> lastChild;
  be<uint32_t> lastButton;
  be<uint32_t> firstButton;
  be<uint32_t> detachedChildren;  // +244
  be<uint32_t> commandCursor;     // +248
  be<uint32_t> localMatrix;       // +252
  WorldTransform world;           // +256
  be<uint32_t> extraWord;         // +352
  uint8_t unused356[12];
  be<int32_t> eventSlots[kEventSlotCount];  // +368
  be<uint32_t> attachedElement;   // +388
  be<uint32_t> nestedPlayer;      // +392
  be<uint32_t> attachedResource;  // +396
  uint8_t pendingRemoval;         // +400
  uint8_t unused401[15];
};
inline constexpr uint32_t kDisplayObjectSize = 416;
static_assert(sizeof(DisplayObject) == kDisplayObjectSize);
static_assert(offsetof(DisplayObject, player) == 12 && offsetof(DisplayObject, context) == 16);
static_assert(offsetof(DisplayObject, parent) == 20 && offsetof(DisplayObject, view) == 32);
static_assert(offsetof(DisplayObject, frames) == 40 && offsetof(DisplayObject, labels) == 52);
static_assert(offsetof(DisplayObject, userMatrixEnabled) == 64 && offsetof(DisplayObject, userMatrix) == 80);
static_assert(offsetof(DisplayObject, userColourEnabled) == 144 && offsetof(DisplayObject, userColour) == 160);
static_assert(offsetof(DisplayObject, scriptNumber) == 192 && offsetof(DisplayObject, id) == 208);
static_assert(offsetof(DisplayObject, started) == 212 && offsetof(DisplayObject, active) == 215);
static_assert(offsetof(DisplayObject, currentFrame) == 216 && offsetof(DisplayObject, actionsFrame) == 224);
static_assert(offsetof(DisplayObject, firstChild) == 228 && offsetof(DisplayObject, localMatrix) == 252);
static_assert(offsetof(DisplayObject, world) == 256 && offsetof(DisplayObject, eventSlots) == 368);
static_assert(offsetof(DisplayObject, attachedElement) == 388 && offsetof(DisplayObject, nestedPlayer) == 392);
static_assert(offsetof(DisplayObject, attachedResource) == 396 && offsetof(DisplayObject, pendingRemoval) == 400);

// --- Resource records read by the display object and the frame walks.
struct SpriteCharacterData {
  be<uint32_t> instanceSlots;  // the number of instance slots (its table's n)
  be<uint32_t> labelOffset;
  be<uint32_t> labelCount;
  be<uint32_t> frameOffset;
  be<uint32_t> frameCount;
};
static_assert(sizeof(SpriteCharacterData) == 20);
struct LabelEntry {
  be<int32_t> label;
  be<int32_t> frame;
};
struct FrameRecord {
  be<uint32_t> commands;  // offset of the frame's command stream
  be<int32_t> count;
};
// A transform record: any record whose first word is a transform kind
// (place commands are their own transform records).
struct TransformRecord {
  be<uint32_t> kind;
  be<uint32_t> words[3];
};
struct CharacterEntry {
  be<uint32_t> kind;
  be<uint32_t> data;
};

// --- Action blocks: the executor every block of a movie runs through
// (embedded in its host), and the run-time record of a button.
struct ActionExecutor {
  be<uint32_t> player;
  be<uint32_t> blockTarget;
  be<uint32_t> button;
  be<uint32_t> scriptContext;
  be<uint32_t> codeBase;
  be<uint32_t> programCounter;
  be<uint32_t> currentTarget;
};
static_assert(sizeof(ActionExecutor) == 28 && offsetof(ActionExecutor, button) == 8);
static_assert(offsetof(ActionExecutor, programCounter) == 20 && offsetof(ActionExecutor, currentTarget) == 24);

struct ButtonRecord {
  be<uint32_t> classTable;
  be<uint32_t> secondaryPlacement;
  be<uint32_t> primaryPlacement;
  be<uint32_t> source;        // the button's record in the resource
  be<uint32_t> firstEntry;    // source + 20
  be<uint32_t> endOfEntries;  // first + 8 x count
  be<uint32_t> entryCount;
  be<uint32_t> state;         // 1 at construction
  be<uint32_t> owner;         // the display object that shows the button
  be<uint32_t> previousButton;
  be<uint32_t> nextButton;
};
static_assert(sizeof(ButtonRecord) == 44 && offsetof(ButtonRecord, source) == 12);
static_assert(offsetof(ButtonRecord, state) == 28 && offsetof(ButtonRecord, owner) == 32);
static_assert(offsetof(ButtonRecord, nextButton) == 40);

// A button's record in the resource: name index (name table 1), entry
// count, hit width and height, matrix index, then the action entries.
struct ButtonSource {
  be<uint32_t> name;
  be<uint32_t> entryCount;
  be<float> width;
  be<float> height;
  be<uint32_t> matrix;
};
static_assert(sizeof(ButtonSource) == 20);
struct ButtonActionEntry {
  be<uint32_t> condition;
  be<uint32_t> block;
};
static_assert(sizeof(ButtonActionEntry) == 8);

// A drawable text run's head: the drawer builds one for each text record;
// a static text's parts carry one (word 0 also names the next part).
struct TextRunHeader {
  be<int32_t> textNumber;
  uint8_t unused4[2];
  be<uint16_t> sizeCode;  // packed decimal: hundreds, tens, units
  be<int32_t> boxWidth;   // 0 or less: no fitting
  uint8_t unused12[8];
  uint8_t colour[4];      // red, green, blue, alpha
};
static_assert(sizeof(TextRunHeader) == 24 && offsetof(TextRunHeader, sizeCode) == 6);
static_assert(offsetof(TextRunHeader, boxWidth) == 8 && offsetof(TextRunHeader, colour) == 20);

// A focus group of the host (its record; InitFocusGroup fills it).
struct FocusGroup {
  be<uint32_t> player;
  be<uint32_t> host;
  be<uint32_t> definition;
  be<uint32_t> itemsBegin;
  be<uint32_t> itemsEnd;
  be<uint32_t> itemCount;
  be<int32_t> groupIndex;
  be<int32_t> selectedItem;
  be<int32_t> currentItem;
  be<uint32_t> requester;       // copied from the player's focus parameters
  be<int32_t> requesterFrame;
  be<int32_t> activateCommand;
  be<int32_t> blockedCommand;
  be<int32_t> edgeCommand;
};
static_assert(sizeof(FocusGroup) == 56 && offsetof(FocusGroup, requester) == 36);

inline GuestRef<MoviePlayer> PlayerAt(uint32_t player) { return GuestRef<MoviePlayer>(player); }
inline GuestRef<DisplayObject> ObjectAt(uint32_t object) { return GuestRef<DisplayObject>(object); }
inline GuestRef<MovieDefinitionView> ViewAt(uint32_t view) { return GuestRef<MovieDefinitionView>(view); }
inline GuestRef<UiMovieHandle> UiHandleAt(uint32_t handle) { return GuestRef<UiMovieHandle>(handle); }

}  // namespace game

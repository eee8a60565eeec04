/*
 * Builds the dispatch tables and constant records that the movie player reads from guest memory.
 * Host arrays list the routine for each frame code, character kind and group item kind; the Write
 * functions copy them into one guest block or to fixed class addresses, and the Register function
 * hands the same slots to the function table. The block is allocated on first use and divided by
 * fixed offsets, so table order and sizes must agree with the address functions. The float
 * accessors read guest memory and therefore need the image data written first.
 */
#include "game/ui_movie_player/movie_player_data.h"

#include <array>

#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/affine_2d.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/movie_companions.h"
#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Fills a position that has no routine, so the later entries keep their index.
constexpr ClassSlot kEmpty{};

// Indexed by frame code, with entry 0 for code 0. This table and the draw table must list their
// codes in the same order, because a frame's command stream uses one numbering: code 4 removes an
// instance in the update pass and is skipped in the draw pass.
constexpr std::array<ClassSlot, kFrameCodeCount> kUpdateCommands = {
    MakeClassSlot<&SkipFrameCommand4>(),
    MakeClassSlot<&PlaceCharacterUpdateByReference>(),
    MakeClassSlot<&PlaceCharacterUpdateInline20>(),
    MakeClassSlot<&PlaceCharacterUpdateInline24>(),
    MakeClassSlot<&RemoveInstanceCommand>(),
    MakeClassSlot<&StartSoundCommand>(),
    MakeClassSlot<&StopSoundCommand>(),
    MakeClassSlot<&SetChildEventActionCommand>(),
    MakeClassSlot<&SkipFrameCommand4>(),
    MakeClassSlot<&SkipFrameCommand4>(),
    MakeClassSlot<&SkipFrameCommand4>(),
    MakeClassSlot<&SkipFrameCommand4>(),
    kEmpty,
    MakeClassSlot<&QueueFrameActionCommand>(),
};
// Commands that only matter to the update pass appear here as skips, and the mask commands are
// skips in the update table. A skip still has to move past its whole command, hence the variants
// for different sizes.
constexpr std::array<ClassSlot, kFrameCodeCount> kDrawCommands = {
    MakeClassSlot<&SkipFrameCommand4>(),
    MakeClassSlot<&PlaceCharacterDrawByReference>(),
    MakeClassSlot<&PlaceCharacterDrawInline20>(),
    MakeClassSlot<&PlaceCharacterDrawInline24>(),
    MakeClassSlot<&SkipFrameCommand8>(),
    MakeClassSlot<&SkipFrameCommand8>(),
    MakeClassSlot<&SkipFrameCommand8>(),
    MakeClassSlot<&SkipFrameCommand16>(),
    MakeClassSlot<&MaskFrameCommandBeginA>(),
    MakeClassSlot<&MaskFrameCommandEndA>(),
    MakeClassSlot<&MaskFrameCommandBeginB>(),
    MakeClassSlot<&MaskFrameCommandEndB>(),
    kEmpty,
    MakeClassSlot<&SkipFrameCommand16>(),
};
// The kinds that are no placements hold no transform.
constexpr std::array<ClassSlot, kFrameCodeCount> kMatrixKinds = {
    kEmpty,
    MakeClassSlot<&MatrixFromFirstSubRecord>(),
    MakeClassSlot<&TableMatrixC>(),
    MakeClassSlot<&TableMatrixC>(),
    kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
    MakeClassSlot<&TableMatrixA>(),
    MakeClassSlot<&TableMatrixB>(),
};
// Positions 12 and 13 are transform records here, although position 13 in the command tables
// queues an action. Kinds 2 and 13 get the identity colour: they name a matrix but no colour
// entry.
constexpr std::array<ClassSlot, kFrameCodeCount> kColourKinds = {
    kEmpty,
    MakeClassSlot<&ColourFromSecondSubRecord>(),
    MakeClassSlot<&GetIdentityColourTransform>(),
    MakeClassSlot<&TableColourB>(),
    kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
    MakeClassSlot<&TableColourA>(),
    MakeClassSlot<&GetIdentityColourTransform>(),
};
// The update pass places sprites and buttons; the draw pass draws every
// kind but sounds.
constexpr std::array<ClassSlot, kCharacterKindCount> kUpdateCharacters = {
    MakeClassSlot<&PlaceSpriteCharacter>(), MakeClassSlot<&PlaceButtonCharacter>(), kEmpty, kEmpty, kEmpty, kEmpty,
};
constexpr std::array<ClassSlot, kCharacterKindCount> kDrawCharacters = {
    MakeClassSlot<&DrawSpriteCharacter>(),     MakeClassSlot<&DrawButtonCharacter>(),
    MakeClassSlot<&DrawStaticTextCharacter>(), MakeClassSlot<&DrawTextFieldCharacter>(),
    MakeClassSlot<&DrawGroupCharacter>(),      kEmpty,
};
// The resource check refuses group items whose kind is not below kGroupItemKindCount, so a new
// kind needs a handler here as well as a larger count.
constexpr std::array<ClassSlot, kGroupItemKindCount> kGroupItemHandlers = {
    MakeClassSlot<&DrawGroupItemFirstKind>(), MakeClassSlot<&DrawGroupItemSecondKind>()};

constexpr ClassSlot kDeleteCompanion = MakeClassSlot<&DeleteMovieCompanion>();
constexpr ClassSlot kAttachCompanion = MakeClassSlot<&AttachMovieCompanion>();
constexpr ClassSlot kAcceptDrawerNotice = MakeClassSlot<&AcceptDrawerNotice>();
constexpr ClassSlot kTakeNoDataCommand = MakeClassSlot<&TakeNoDataCommand>();
constexpr ClassSlot kDrawNoButton = MakeClassSlot<&DrawNoButton>();
constexpr ClassSlot kDrawerLoadsNothing = MakeClassSlot<&DrawerLoadsNothing>();
constexpr ClassSlot kDrawerReleasesNothing = MakeClassSlot<&DrawerReleasesNothing>();
constexpr ClassSlot kCallMovieFunction = MakeClassSlot<&CallMovieFunction>();
constexpr ClassSlot kDrawTextRecord = MakeClassSlot<&DrawTextRecord>();
constexpr ClassSlot kDrawTextRun = MakeClassSlot<&DrawTextRun>();
constexpr ClassSlot kBeginMovieDrawing = MakeClassSlot<&BeginMovieDrawing>();
constexpr ClassSlot kEndMovieDrawing = MakeClassSlot<&EndMovieDrawing>();
constexpr ClassSlot kAcceptMaskOperation = MakeClassSlot<&AcceptMaskOperation>();
constexpr ClassSlot kAcceptOtherItem = MakeClassSlot<&AcceptOtherItem>();
constexpr ClassSlot kDrawImageItem = MakeClassSlot<&DrawImageItem>();
constexpr ClassSlot kStartMovieSound{&rex::HostRoutineAddress<&StartMovieSound>, &StartMovieSound};
constexpr ClassSlot kStopMovieSound{&rex::HostRoutineAddress<&StopMovieSound>, &StopMovieSound};

// Gives a companion class its common first two slots and fills the others with one default that
// the caller then overrides. N must be at least 2; slot 1 is the one ConstructMovieInstance calls
// to hand over the player.
template <std::size_t N> std::array<ClassSlot, N> CompanionSlots(ClassSlot rest) {
  std::array<ClassSlot, N> slots;
  slots.fill(rest);
  slots[0] = kDeleteCompanion;
  slots[1] = kAttachCompanion;
  return slots;
}

// Declared ahead of its body because the constant slot below needs its address.
uint32_t DeleteDisplayObjectBase(uint32_t object, uint32_t flags);
constexpr ClassSlot kDisplayObjectBaseSlot = MakeClassSlot<&DeleteDisplayObjectBase>();

// Counts the words of all eight tables: four by frame code, two by character kind, one by item
// kind and one class slot. With 14 codes, 6 character kinds and 2 item kinds that is 56 + 12 + 2 +
// 1 = 71 words, or 284 bytes. A table added to the block must be added here too.
constexpr uint32_t kTableWords = 4 * kFrameCodeCount + 2 * kCharacterKindCount + kGroupItemKindCount + 1;

// Allocates the block once, on the first call; every table address derives from it, so the
// addresses stay the same for the whole run.
uint32_t Room() {
  static const uint32_t room = rex::memory::AllocateGuestData(4 * kTableWords);
  return room;
}

}  // namespace

float MatrixConstantK() { return Load<float>(kMatrixConstantK); }
float SingularConstantK2() { return Load<float>(kSingularConstantK2); }
float OpcodeTimeScale() { return Load<float>(kOpcodeTimeScale); }
float ColourByteScale() { return Load<float>(kMovieColourScale); }

// The tables lie end to end, 4 bytes per entry. With 14 codes the draw table starts at +56, the
// matrix kinds at +112, the colour kinds at +168 and the update characters at +224.
uint32_t UpdateCommandTable() { return Room(); }
uint32_t DrawCommandTable() { return Room() + 4 * kFrameCodeCount; }
uint32_t MatrixKindTable() { return Room() + 8 * kFrameCodeCount; }
uint32_t ColourKindTable() { return Room() + 12 * kFrameCodeCount; }
uint32_t UpdateCharacterTable() { return Room() + 16 * kFrameCodeCount; }
uint32_t DrawCharacterTable() { return UpdateCharacterTable() + 4 * kCharacterKindCount; }
uint32_t GroupItemTable() { return DrawCharacterTable() + 4 * kCharacterKindCount; }
// The last word of the block, a class table with a single slot.
uint32_t DisplayObjectBaseClass() { return GroupItemTable() + 4 * kGroupItemKindCount; }

namespace {
// The base class's deleting destructor: nothing to destroy.
uint32_t DeleteDisplayObjectBase(uint32_t object, uint32_t flags) {
  // Bit 0 of flags asks for the memory to be freed as well. The address is returned either way,
  // but after a free it must not be read through.
  if ((flags & 1) != 0) PoolFree(object);
  return object;
}
}  // namespace

void WriteIdentityRecords() {
  for (uint32_t i = 0; i < 16; ++i) Store<float>(kIdentityMatrix + 4 * i, 0.0f);
  // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix stored as 16 consecutive floats.
  for (uint32_t i : {0u, 5u, 10u, 15u}) Store<float>(kIdentityMatrix + 4 * i, kMatrixConstantValue);
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(kIdentityColourTransform + 4 * i, kMatrixConstantValue);
    // The second group of four floats starts at byte 16, right behind the four set to the
    // constant.
    Store<float>(kIdentityColourTransform + 16 + 4 * i, 0.0f);
  }
}
void WriteMovieSignatureText() { rex::WriteGuestString(kMovieSignatureText, kMovieSignatureValue); }
// A lone terminator, so the address GetMovieSymbolName returns on failure can be read as a text.
void WriteNoNameText() { Store<uint8_t>(kNoNameText, 0); }

void WriteUiMoviePlayerImageData() {
  Store<float>(kMatrixConstantK, kMatrixConstantValue);
  Store<float>(kSingularConstantK2, kSingularConstantValue);
  Store<float>(kOpcodeTimeScale, kOpcodeTimeScaleValue);
  rex::WriteGuestString(kRootNameText, kRootNameValue);
  rex::WriteGuestString(kPadOnFunctionText, kPadOnFunctionValue);
  rex::WriteGuestString(kPadOffFunctionText, kPadOffFunctionValue);
  rex::WriteGuestString(kBusyFunctionText, kBusyFunctionValue);
  Store<float>(kMovieColourScale, kMovieColourScaleValue);
}

void WriteUiMoviePlayerTables() {
  WriteClassTable(UpdateCommandTable(), kUpdateCommands);
  WriteClassTable(DrawCommandTable(), kDrawCommands);
  WriteClassTable(MatrixKindTable(), kMatrixKinds);
  WriteClassTable(ColourKindTable(), kColourKinds);
  WriteClassTable(UpdateCharacterTable(), kUpdateCharacters);
  WriteClassTable(DrawCharacterTable(), kDrawCharacters);
  WriteClassTable(GroupItemTable(), kGroupItemHandlers);
  WriteClassTable(DisplayObjectBaseClass(), {&kDisplayObjectBaseSlot, 1});
  // Fills first and overrides afterwards; in the other order the fill would wipe the specific
  // handlers. Slots 3 to 6 share one handler for the mask operations.
  auto renderer = CompanionSlots<kRendererSlotCount>(kAcceptOtherItem);
  renderer[2] = kBeginMovieDrawing;
  for (uint32_t slot = 3; slot <= 6; ++slot) renderer[slot] = kAcceptMaskOperation;
  renderer[7] = kDrawImageItem;
  renderer[8] = kAcceptOtherItem;
  renderer[9] = kDrawTextRun;
  renderer[10] = kEndMovieDrawing;
  WriteClassTable(kMovieRendererClass, renderer);
  // Slots 2 to 5 keep the notice handler. Slot 2 is the one AttachMovieDefinition calls with a new
  // resource, so this drawer takes that call as a notice.
  auto drawer = CompanionSlots<kDrawerSlotCount>(kAcceptDrawerNotice);
  drawer[6] = kCallMovieFunction;
  drawer[7] = kTakeNoDataCommand;
  drawer[8] = kDrawNoButton;
  drawer[9] = kDrawTextRecord;
  drawer[10] = kDrawerLoadsNothing;
  drawer[11] = kDrawerReleasesNothing;
  drawer[12] = kDrawerLoadsNothing;
  drawer[13] = kDrawerReleasesNothing;
  WriteClassTable(kMovieDrawerClass, drawer);
  // Its four slots: delete, attach, start and stop.
  static_assert(kSoundHookSlotCount == 4);
  // The fill puts the start routine in slots 2 and 3, and the next line replaces slot 3 with stop.
  auto sound_hook = CompanionSlots<kSoundHookSlotCount>(kStartMovieSound);
  sound_hook[3] = kStopMovieSound;
  WriteClassTable(kMovieSoundHookClass, sound_hook);
  Store<uint32_t>(kDisplayObjectClass, kDeleteDisplayObjectAddress);
  WriteDeferredCommandClasses();
  WriteScriptOpcodeTable();
  WriteMovieEventHandlerTable();
}

void RegisterUiMoviePlayerTableRoutines(rex::FunctionTableBuilder& builder) {
  // These four arrays share one type and can be walked together. Some routines, such as
  // SkipFrameCommand4, stand in several positions, so registration has to accept the same slot
  // repeatedly.
  for (const auto* table : {&kUpdateCommands, &kDrawCommands, &kMatrixKinds, &kColourKinds}) {
    RegisterClassTable(builder, *table);
  }
  RegisterClassTable(builder, kUpdateCharacters);
  RegisterClassTable(builder, kDrawCharacters);
  RegisterClassTable(builder, kGroupItemHandlers);
  for (const ClassSlot* slot : {&kDeleteCompanion, &kAttachCompanion, &kAcceptDrawerNotice, &kTakeNoDataCommand, &kDrawNoButton,
                                &kDrawerLoadsNothing, &kDrawerReleasesNothing, &kDisplayObjectBaseSlot, &kCallMovieFunction, &kDrawTextRecord, &kDrawTextRun, &kBeginMovieDrawing,
                                &kEndMovieDrawing, &kAcceptMaskOperation, &kAcceptOtherItem, &kDrawImageItem, &kStartMovieSound,
                                &kStopMovieSound}) {
    // Wraps the single slot as a table of length one. A slot that is written into a class by hand
    // above belongs in this list too.
    RegisterClassTable(builder, {slot, 1});
  }
}

}  // namespace game

// The arcade machine's class tables, the routines it reaches through the
// function table, and the block table written from the block lists.
#include "console/heap.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_sound.h"
#include "game/arcade_machine/arcade_state.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/scene/texture_registry.h"
#include "game/sound/sound_system.h"
#include "game/support/class_table.h"

namespace game {
namespace {

// The processor alone has no memory: its read and write slots are empty.
constexpr ClassSlot kCpuSlots[kArcadeCpuClassSlots] = {
    MakeClassSlot<&ArcadeBlockDispatch>(),  ClassSlot{},
    ClassSlot{},                            MakeClassSlot<&ArcadeInterruptMode0>(),
    MakeClassSlot<&ArcadeInterruptMode1>(), MakeClassSlot<&ArcadeInterruptMode2>(),
    MakeClassSlot<&ResetArcadeCpu>(),       MakeClassSlot<&DestroyArcadeCpu>(),
    MakeClassSlot<&WriteArcadeCpuState>(),  MakeClassSlot<&ReadArcadeCpuState>(),
    MakeClassSlot<&RestartArcadeMachine>(),
};
// The position in the array is the slot number, so a routine moved here is reached by the wrong
// call. Dispatch, the three interrupt modes and restart are the same routines as in kCpuSlots, at
// the same positions. The machine fills the two memory slots and puts its own reset, destroy, save
// and load in place of the processor's.
constexpr ClassSlot kMachineSlots[kArcadeCpuClassSlots] = {
    MakeClassSlot<&ArcadeBlockDispatch>(),  MakeClassSlot<&ArcadeReadByte>(),
    MakeClassSlot<&ArcadeWriteByte>(),      MakeClassSlot<&ArcadeInterruptMode0>(),
    MakeClassSlot<&ArcadeInterruptMode1>(), MakeClassSlot<&ArcadeInterruptMode2>(),
    MakeClassSlot<&ResetArcadeMachine>(),   MakeClassSlot<&DestroyArcadeMachine>(),
    MakeClassSlot<&SaveArcadeMachine>(),    MakeClassSlot<&LoadArcadeMachine>(),
    MakeClassSlot<&RestartArcadeMachine>(),
};
// The video base class draws nothing of its own.
constexpr ClassSlot kVideoBaseSlots[kArcadeVideoClassSlots] = {
    ClassSlot{}, ClassSlot{}, ClassSlot{}, ClassSlot{}, ClassSlot{}, ClassSlot{},
    MakeClassSlot<&SetArcadeVideoFlip>(),    MakeClassSlot<&DestroyArcadeVideoBase>(),
    MakeClassSlot<&SaveRendererFlip>(),      MakeClassSlot<&LoadRendererFlip>(),
};
// Setting, saving and loading the flip are shared with the base class at the same positions. The
// six drawing slots that the base leaves empty are filled here, and the destroy routine is the
// renderer's own.
constexpr ClassSlot kRendererSlots[kArcadeVideoClassSlots] = {
    MakeClassSlot<&ArcadeBeforeDrawHook>(), MakeClassSlot<&ArcadeDrawTile>(),
    MakeClassSlot<&ArcadeDrawTileRotated>(), MakeClassSlot<&ArcadeDrawSprite>(),
    MakeClassSlot<&ArcadeAfterDrawHook>(),  MakeClassSlot<&ArcadeRenderLayers>(),
    MakeClassSlot<&SetArcadeVideoFlip>(),   MakeClassSlot<&DestroyArcadeRenderer>(),
    MakeClassSlot<&SaveRendererFlip>(),     MakeClassSlot<&LoadRendererFlip>(),
};
// The destroy routine comes first here, unlike in the other classes, and the generator follows in
// slot 1.
constexpr ClassSlot kSoundSlots[] = {MakeClassSlot<&DestroyArcadeSound>(), MakeClassSlot<&ArcadeGenerateSound>()};
// The texture registry and the sample stream, called through the table.
constexpr ClassSlot kOutsideSlots[] = {
    MakeClassSlot<&CreateDynamicTextureByKeyB>(), MakeClassSlot<&QueueTexturePixelUpdate>(),
    MakeClassSlot<&UnloadTextureGroup>(),         MakeClassSlot<&SndOpenSampleStream>(),
    MakeClassSlot<&SndSetSampleStreamParams>(),   MakeClassSlot<&SndSubmitSampleStreamBuffer>(),
    MakeClassSlot<&SndCloseSampleStream>(),
};

}  // namespace

void WriteArcadeCpuClassTables() {
  WriteClassTable(kArcadeCpuClassTable, kCpuSlots);
  WriteClassTable(kArcadeMachineClassTable, kMachineSlots);
}
void WriteArcadeVideoClassTables() {
  WriteClassTable(kArcadeVideoBaseClassTable, kVideoBaseSlots);
  WriteClassTable(kArcadeRendererClassTable, kRendererSlots);
}
void WriteArcadeSoundClassTable() { WriteClassTable(kArcadeSoundClassTable, kSoundSlots); }

// Writes the tables of all five classes. kOutsideSlots has no part in this, since it is only
// registered as a list of routines and never written as a class table.
void WriteArcadeMachineTables() {
  WriteArcadeCpuClassTables();
  WriteArcadeVideoClassTables();
  WriteArcadeSoundClassTable();
}

// Routines named in both arrays, such as ArcadeBlockDispatch, are passed to registration twice,
// once with each class.
void RegisterArcadeCpuRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kCpuSlots);
  RegisterClassTable(builder, kMachineSlots);
  RegisterArcadeBlocks(builder, ArcadeBlockLists());
}

// Each block is added under its own address, not its pc. The pc is not checked here, so a block
// whose pc lies outside the block table is still registered, though WriteArcadeBlockTable gives it
// no entry.
void RegisterArcadeBlocks(rex::FunctionTableBuilder& builder, ArcadeBlockListSet lists) {
  for (std::span<const ArcadeBlockEntry> list : lists) {
    for (const ArcadeBlockEntry& block : list) builder.Add(block.address(), block.routine);
  }
}
void RegisterArcadeVideoRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kVideoBaseSlots);
  RegisterClassTable(builder, kRendererSlots);
}
void RegisterArcadeSoundRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kSoundSlots); }

// Registration makes routines known to the builder, while WriteArcadeMachineTables stores the
// class tables. A class added to one needs adding to the other as well.
void RegisterArcadeMachineRoutines(rex::FunctionTableBuilder& builder) {
  RegisterArcadeCpuRoutines(builder);
  RegisterArcadeVideoRoutines(builder);
  RegisterArcadeSoundRoutines(builder);
  RegisterClassTable(builder, kOutsideSlots);
}

// Uses the same lists as RegisterArcadeCpuRoutines, so each address stored in the table is also
// one that was registered.
void WriteArcadeBlockTable() { WriteArcadeBlockTable(ArcadeBlockLists()); }

void WriteArcadeBlockTable(ArcadeBlockListSet lists) {
  // Every entry is cleared first, so a pc at which no block starts reads as 0 and nothing from an
  // earlier table remains. Entries are four bytes wide: pc 0x100 is at ArcadeBlockTable + 0x400.
  for (uint32_t pc = 0; pc < kArcadeBlockTableEntries; ++pc) Store<uint32_t>(ArcadeBlockTable + 4 * pc, 0);
  for (std::span<const ArcadeBlockEntry> list : lists) {
    for (const ArcadeBlockEntry& block : list) {
      // The bound keeps a large pc from storing past the end of the table. If two blocks have the
      // same pc, the one later in the lists replaces the earlier.
      if (block.pc < kArcadeBlockTableEntries) Store<uint32_t>(ArcadeBlockTable + 4 * block.pc, block.address());
    }
  }
}

}  // namespace game

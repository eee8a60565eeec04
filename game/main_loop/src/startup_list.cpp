// The start-up list and the shut-down list of the game run.
#include <iterator>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/sound_facade.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/file_io/file_io.h"
#include "game/game_flow/game_flow.h"
#include "game/graphics_device/render_globals.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/startup_data.h"
#include "game/online/online_services.h"
#include "game/online_screens/flow_record.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_resources.h"
#include "game/render_queue/render_thread.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/support/log.h"
#include "game/ui_runtime/ui_pool.h"

namespace game {

namespace {

// The texture registry's resource map and the physical memory of the banks.
constexpr uint32_t kResourceMapEntries = 2000;
constexpr uint32_t kBankMemoryHighestAddress = 0xFFFFFFFF;
constexpr uint32_t kBankMemoryProtection = 4;  // read and write

static_assert(sizeof(PackageObject) <= kMainLoopPackageStride);

uint32_t Name(StartupName name) { return StartupNameAddress(name); }

// A start-up package that is missing or damaged ends the start-up; the
// console would stop there.
bool StartupFails(StartupName package, std::string_view problem) {
  if (auto* log = CoreLogger()) {
    log->error("[startup] package \"{}\" {}; the game cannot start", kStartupNameTexts[package], problem);
  }
  return false;
}

// True when every member of the package's slot has been loaded.
bool PackageLoaded(uint32_t package) {
  auto object = GuestRef<PackageObject>(package);
  int32_t first = 0, end = 0;
  if (!PackageMemberRange(object->slot, first, end)) return false;
  for (int32_t member = first; member < end; ++member) {
    if (object->members[member - first] == 0) return false;
  }
  return true;
}

// Opens and reads a package (OpenPackage, then ReadPackageMembers, which
// waits for the loader); false (logged) when the directory has no such
// package or it did not load.
bool OpenAndReadPackage(uint32_t package, StartupName name) {
  if (FindPackageSlot(Name(name)) < 0) return StartupFails(name, "is not in the package directory");
  OpenPackage(package, Name(name), 0, 0);
  ReadPackageMembers(package, 0);
  if (!PackageLoaded(package)) return StartupFails(name, "could not be read");
  return true;
}

// The same for the package a step opens for itself (its first word is -1
// until it is opened).
bool OpenAndReadStepPackage(StartupName name) {
  Store<int32_t>(kStepPackageObject, -1);
  return OpenAndReadPackage(kStepPackageObject, name);
}

// A member of a loaded package; false (logged) when the package has none of
// that name.
bool FindMember(uint32_t package, StartupName package_name, StartupName member, uint32_t& address) {
  address = GetPackageMember(package, Name(member));
  if (address != 0) return true;
  return StartupFails(package_name, fmt::format("has no member \"{}\"", kStartupNameTexts[member]));
}

// Step 5: the sound engine, from two members of a package released again.
bool StartSoundEngine() {
  uint32_t engine_data = 0, environment_data = 0;
  const bool ok = OpenAndReadStepPackage(kSoundSetupPackage) &&
                  FindMember(kStepPackageObject, kSoundSetupPackage, kSoundEngineData, engine_data) &&
                  FindMember(kStepPackageObject, kSoundSetupPackage, kSoundEnvironmentData, environment_data);
  if (ok) StartEngineServices(SoundFacade(), engine_data, environment_data);
  ReleasePackage(kStepPackageObject);
  return ok;
}

// Step 6: the two sound banks. Their data is copied into physical memory
// (never freed); their headers stay in the resident header package.
bool LoadSoundBanks() {
  constexpr StartupName kBanks[] = {kFirstBank, kSecondBank};
  if (!OpenAndReadPackage(kBankHeaderPackageObject, kBankHeaderPackage)) return false;
  uint32_t sizes[2] = {};
  for (int bank = 0; bank < 2; ++bank) {
    const int32_t member = FindMemberByNames(Name(kBanks[bank]), Name(kBankDataPackage));
    if (member < 0) {
      return StartupFails(kBankDataPackage, fmt::format("has no member \"{}\"", kStartupNameTexts[kBanks[bank]]));
    }
    sizes[bank] = GetMemberSize(member);
  }
  uint32_t blocks[2] = {};
  for (int bank = 0; bank < 2; ++bank) {
    blocks[bank] = console::XPhysicalAlloc(sizes[bank], kBankMemoryHighestAddress, 0, kBankMemoryProtection);
    if (blocks[bank] == 0) {
      return StartupFails(kBankDataPackage, fmt::format("has a bank \"{}\" of {} bytes that does not fit in memory",
                                                        kStartupNameTexts[kBanks[bank]], sizes[bank]));
    }
  }
  bool ok = OpenAndReadStepPackage(kBankDataPackage);
  for (int bank = 0; ok && bank < 2; ++bank) {
    uint32_t data = 0;
    ok = FindMember(kStepPackageObject, kBankDataPackage, kBanks[bank], data);
    if (ok) console::memcpy(blocks[bank], data, GetPackageMemberSize(kStepPackageObject, Name(kBanks[bank])));
  }
  uint32_t headers[2] = {};
  for (int bank = 0; ok && bank < 2; ++bank) {
    ok = FindMember(kBankHeaderPackageObject, kBankHeaderPackage, kBanks[bank], headers[bank]);
  }
  // The facade word that SndLoadBank is given (and does not use).
  const uint32_t facade_word = Load<uint32_t>(SoundFacade() + 8);
  for (int bank = 0; ok && bank < 2; ++bank) SndLoadBank(facade_word, headers[bank], blocks[bank], 0);
  ReleasePackage(kStepPackageObject);
  return ok;
}

// Steps 8 to 11: the stream directory, its four data blocks, the stream
// manager and the stream tables (the file name tables are image data, there
// before the stream manager's initialiser names its slot).
bool StartStreams() {
  const uint32_t memory = console::OperatorNew(8);
  const uint32_t directory = memory != 0 ? CreateStreamDirectory(memory) : 0;
  Store<uint32_t>(StreamDirectoryPointer(), directory);
  ActivateStreamDirectory(directory);

  if (!OpenAndReadPackage(kStreamPackageObject, kStreamPackage)) return false;
  for (uint32_t slot = 0; slot < kStreamDataSlots; ++slot) {
    uint32_t block = 0;
    if (!FindMember(kStreamPackageObject, kStreamPackage, kStreamDataMembers[slot], block)) return false;
    SetStreamDataBlock(StreamDirectoryTable(), slot, block);
    SetStreamDataBlockSize(slot, GetPackageMemberSize(kStreamPackageObject, Name(kStreamDataMembers[slot])));
  }
  InitStreamManager(StreamManager());
  uint32_t first = 0, second = 0;
  if (!FindMember(kStreamPackageObject, kStreamPackage, kStreamConfigA, first) ||
      !FindMember(kStreamPackageObject, kStreamPackage, kStreamConfigB, second)) {
    return false;
  }
  // The voice's phrase data and course section data.
  StartVoiceSystem(StreamTables(), first, GetPackageMemberSize(kStreamPackageObject, Name(kStreamConfigA)), second,
                   GetPackageMemberSize(kStreamPackageObject, Name(kStreamConfigB)));
  return true;
}

// Step 14: the eleven blocks of the data registry, copied by the registry
// from a package released again.
bool RegisterDataTables() {
  bool ok = OpenAndReadStepPackage(kDataTablePackage);
  for (std::size_t i = 0; ok && i < std::size(kDataTableMembers); ++i) {
    uint32_t block = 0;
    ok = FindMember(kStepPackageObject, kDataTablePackage, kDataTableMembers[i], block);
    if (ok) RegisterDataBlock(kDataRegistry, block, GetPackageMemberSize(kStepPackageObject, Name(kDataTableMembers[i])));
  }
  ReleasePackage(kStepPackageObject);
  return ok;
}

}  // namespace

bool InitGameSystems(uint32_t game) {
  auto g = GuestRef<GameObject>(game);
  g->frameNumber = 0;
  g->settleFrames = 0;
  g->playSecondFrames = 0;
  for (auto& flag : g->startFlags) flag = 1;
  g->pauseFlagA = 0;
  g->pauseFlagB = 0;
  g->flowFlag = 0;
  g->skipDraw = 0;

  InitResourceMap(kResourceMapEntries);
  StartFileIo();
  InitGameStateObject(kGameStateObjectAddress);
  if (!StartSoundEngine() || !LoadSoundBanks()) return false;
  if (!OpenAndReadPackage(kRaceAudioPackageObject, kRaceAudioPackage)) return false;
  if (!StartStreams()) return false;
  // The device is published by the render thread's start-up.
  WaitForRenderThreadStart(g->renderer);
  StartUiMovie(kMovieLayerTable, GraphicsGlobals()->Device);
  StartOnlineServices();
  if (!RegisterDataTables()) return false;
  InitPool(kUiPoolSize);
  InitRegionSettings(FrontEndActivityObject());
  LoadLoadingTextPackage(LoadingActivityObject());
  ClearFlowRecord(ScreenSetObject());
  LoadMessageTextPackage(MessageActivityObject());
  if (!OpenAndReadPackage(kEffectPackageObject, kEffectPackage)) return false;
  BindEffectResources(kEffectPackageObject);
  const uint32_t flow_root = g->flowRoot;
  CallGuest(VirtualRoutine(flow_root, kFlowManagerStartSlot), flow_root);
  return true;
}

void ShutdownGame(uint32_t game) {
  auto g = GuestRef<GameObject>(game);
  if (const uint32_t flow_root = g->flowRoot; flow_root != 0) {
    CallGuest(VirtualRoutine(flow_root, kFlowManagerShutdownSlot), flow_root);
    g->flowRoot = 0;
  }
  ReleaseMessageTextPackage(MessageActivityObject());
  ClearFlowRecordWords(ScreenSetObject());
  ReleaseLoadingTextPackage(LoadingActivityObject());
  ReleaseFrontEndTextPackages(FrontEndActivityObject());
  ShutdownPool();
  StopOnlineServices();
  StopUiMovie(kMovieLayerTable);
  StopVoiceSystem(StreamTables());
  if (const uint32_t directory = Load<uint32_t>(StreamDirectoryPointer()); directory != 0) {
    ReleaseStreamGlobals(directory);
    console::OperatorDelete(directory);
  }
  ReleasePackage(kStreamPackageObject);
  ReleasePackage(kBankHeaderPackageObject);
  UnloadTextureGroup(kEffectTextureGroup);
  ForwardGameViewHandle();
  ReleasePackage(kEffectPackageObject);
  StopEngineServices(SoundFacade());
  ShutdownGameStateObject(kGameStateObjectAddress);
  StopFileIo();
}

void WriteStartupNames() {
  for (uint32_t name = 0; name < kStartupNameCount; ++name) {
    rex::WriteGuestString(StartupNameAddress(StartupName(name)), kStartupNameTexts[name]);
  }
}

}  // namespace game

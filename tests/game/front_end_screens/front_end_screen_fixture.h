// Fixture of the front-end screen tests: the screen object placed so that
// its record-table set is the tables fixture's set, the progress block, the
// map menu's object, the shared online record, the font system and the pad
// records; every routine the screen reaches through the function table is
// a recording fake ("Name(arguments)"), and the least versions of the
// unbuilt subsystems record into the same list through the call trace.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "front_end_tables.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/audio_control/cue_slots.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/support/call_trace.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory/guest_heap.h"

namespace fetest {

// The text at a guest address ("0" for none).
inline std::string GuestText(uint32_t address) {
  // An address of 0 gives the text "0", so a null pointer and an empty string stay apart in a
  // recorded call. Any other address must hold a string that ends in a zero byte, since the
  // std::string constructor reads up to it.
  return address == 0 ? std::string("0") : std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)));
}

// Recorded calls reach a test through two lists: the fakes push text into calls_, and the call
// trace gathers its own lines until DrainTrace moves them over. The fakes and both reading methods
// drain first, which keeps one list in true call order. Tests steer the fakes by setting
// variables_, signin_state_ and profile_read_, then send work in through Command and compare what
// AllCalls or FakeCalls returns.
class FrontEndScreenTest : public FrontEndTablesTest {
 protected:
  // Worked back from kSet, so the screen moves along with it. Host, LinkHost and SlotName all
  // count from kScreen and need no change if kSet does.
  static constexpr uint32_t kScreen = kSet - game::kFrontEndRecordTables;
  static constexpr uint32_t kHostClass = 0x40300000;
  // The low 16 bits are zero, which leaves room for the part of the key that AcquireNamedTexture's
  // fake adds.
  static constexpr uint32_t kTextureEntry = 0x4A000000;

  void SetUp() override {
    // The base fixture goes first, before anything here claims memory or registers a fake.
    FrontEndTablesTest::SetUp();
    Claim(kScreen, sizeof(game::FrontEndScreen));
    Claim(game::kMovieMenuDataBlock, game::kMovieMenuDataEnd - game::kMovieMenuDataBlock);
    // The menu object is constructed only after its data block is claimed, and before the call
    // trace is switched on, so nothing it does belongs to a test's list.
    game::ConstructMovieMenuScreen();
    Claim(game::SharedOnlineScreenRecord(), game::kOnlineScreenRecordSize);
    Claim(game::ScreenListCursor(), 4);
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    // One 32-bit word for each slot of the host class. WriteScreenMovieHostClass fills the table
    // below, and LinkHost puts its address into the first word of a host record.
    Claim(kHostClass, 4 * game::kScreenHostSlotCount);
    vk8test::InstallRoutines(&game::RegisterFrontEndScreenRoutines);
    game::WriteScreenMovieHostClass(kHostClass);
    game::EnableCallTrace(true);
    // The result is dropped on purpose: taking the trace empties it, so a test starts without
    // lines left from earlier work.
    game::TakeCallTrace();
    // The entry a texture acquire gives: its key's low bits mark it.
    Record<&game::AcquireNamedTexture>([](rex::PPCContext& c) {
      // The text is built before r3 is written, because r3 carries the name on entry and the
      // result on return. Swapping the two steps would make TextAt read at the made-up entry
      // address.
      const std::string call = fmt::format("AcquireNamedTexture({}, {}, {:#x})", TextAt(c.r3.u32), c.r4.u32, c.r5.u32);
      // A key of 0x12345 gives 0x4A000000 + 0x2345 = 0x4A002345. Keys that differ only above the
      // low 16 bits give the same entry.
      c.r3.u64 = kTextureEntry + (c.r5.u32 & 0xFFFF);
      return call;
    });
    // This describer sets no result, so r3 still holds the first argument when the fake returns.
    // The same goes for the other describers that do not write r3.
    Record<&game::AcquireNamedTextureEx>([](rex::PPCContext& c) {
      return fmt::format("AcquireNamedTextureEx({}, {})", TextAt(c.r3.u32), c.r4.u32);
    });
    Record<&game::UnloadTextureGroup>([](rex::PPCContext& c) { return fmt::format("UnloadTextureGroup({})", c.r3.u32); });
    Record<&game::CloseArcadeSoundStream>([](rex::PPCContext&) { return std::string("CloseArcadeSoundStream"); });
    Record<&game::ReleaseArcadeMachine>([](rex::PPCContext&) { return std::string("ReleaseArcadeMachine"); });
    Record<&game::QueueViewCommand53>([](rex::PPCContext&) { return std::string("QueueViewCommand53"); });
    Record<&game::SubmitRenderFrame>([](rex::PPCContext&) { return std::string("SubmitRenderFrame"); });
    Record<&game::QueueCommand49>([](rex::PPCContext& c) { return fmt::format("QueueCommand49({})", c.r4.u32); });
    Record<&game::QueueCreateSceneNode>([](rex::PPCContext& c) {
      const uint32_t description = c.r4.u32;
      // The result is tied to its input so that a test can tell which description a node came
      // from: a description at 0x40001000 gives node 0x40001001.
      c.r3.u64 = description + 1;
      return fmt::format("QueueCreateSceneNode({:#x})", description);
    });
    // The recorded text differs from the routine's name here and in several fakes below. Tests see
    // only the text, so an expected list must use "SetBlendStateA", and renaming the routine does
    // not alter it.
    Record<&game::Apply2dDrawModeFromGlobal>([](rex::PPCContext&) { return std::string("SetBlendStateA"); });
    Record<&game::Apply2dDrawModeBFromGlobal>([](rex::PPCContext&) { return std::string("SetBlendStateB"); });
    Record<&game::ReleaseMovieLayer>([](rex::PPCContext& c) { return fmt::format("ReleaseMovieLayer({:#x})", c.r4.u32); });
    Record<&game::StopMovieLayer>([](rex::PPCContext& c) { return fmt::format("StopMovieLayer({:#x})", c.r3.u32); });
    Record<&game::UpdateGameCues>([](rex::PPCContext&) { return std::string("UpdateSoundObject"); });
    Record<&game::PlayGameCueFromRecord>([](rex::PPCContext&) { return std::string("PlayGameCueVariantB"); });
    Record<&game::QueryCueRecord>([](rex::PPCContext&) { return std::string("PlayGameCueVariantA"); });
    Record<&game::StopManagedStream>([](rex::PPCContext&) { return std::string("PollStreamSlot"); });
    Record<&game::ApplyOptionSettings>([](rex::PPCContext&) { return std::string("ApplyOptionSettings"); });
    Record<&game::ResetGameSettings>([](rex::PPCContext&) { return std::string("ResetGameSettings"); });
    Record<&game::PlayMenuCue>([](rex::PPCContext& c) { return fmt::format("PlayMenuCue({})", c.r3.s32); });
    // The lambda captures the fixture and reads signin_state_ at each call, so a test can change
    // the state between two steps.
    Record<&game::GetPlayerSigninState>([this](rex::PPCContext& c) {
      c.r3.u64 = signin_state_;
      return std::string("GetPlayerSigninState");
    });
    Record<&game::ResetProfileSettingsRequest>([](rex::PPCContext&) { return std::string("ResetProfileSettingsRequest"); });
    Record<&game::ReadActiveUserProfileSettings>([this](rex::PPCContext& c) {
      c.r3.u64 = profile_read_;
      return std::string("ReadActiveUserProfileSettings");
    });
    Record<&game::ReadProfileSettingsForUser>([](rex::PPCContext&) { return std::string("ReadProfileSettingsForUser"); });
    Record<&game::EnumerateAchievements>([](rex::PPCContext&) { return std::string("EnumerateAchievements"); });
    Record<&game::SndApplyVolumeSetting>([](rex::PPCContext& c) {
      return fmt::format("SndApplyVolumeSetting({}, {})", c.r4.s32, c.r5.s32);
    });
    Record<&game::SetVoiceSetSetting>([](rex::PPCContext& c) {
      return fmt::format("SndSetModeSetting({}, {})", c.r4.s32, c.r5.s32);
    });
    Record<&game::SndSetOutputConfigChecked>([](rex::PPCContext& c) {
      return fmt::format("SndSetOutputConfigChecked({})", c.r4.s32);
    });
    // The fourth value comes from the floating-point register f1, and r5 is not recorded. With r3
    // = 0x10, r4 = 2, r6 = 5 and f1 = 0.5 the text is "RequestControllerVibration(0x10, 2, 5,
    // 0.5)".
    Record<&game::SetVibrationLevelTimed>([](rex::PPCContext& c) {
      return fmt::format("RequestControllerVibration({:#x}, {}, {}, {})", c.r3.u32, c.r4.s32, c.r6.s32, c.f1.f64);
    });
    // The movie calls: an instantiated slot gets a player word (the
    // resource's address) and keeps the resource.
    Record<&game::InstantiateMovie>([](rex::PPCContext& c) {
      auto h = game::UiHandleAt(c.r3.u32);
      h->player = c.r4.u32;
      h->resource = c.r4.u32;
      return fmt::format("InstantiateMovie({}, {:#x}, {:#x})", SlotName(c.r3.u32), c.r4.u32, c.r5.u32);
    });
    Record<&game::SetMovieSoundCallbacks>([](rex::PPCContext& c) {
      return fmt::format("SetMovieRootCallback({})", SlotName(c.r3.u32));
    });
    Record<&game::ReleaseUiMovieHandle>([](rex::PPCContext& c) {
      // Only the player word is cleared. The resource word keeps what InstantiateMovie's fake
      // stored, so a test can still see which resource the slot last had.
      game::UiHandleAt(c.r3.u32)->player = 0;
      return fmt::format("ResolveMovieResource({})", SlotName(c.r3.u32));
    });
    Record<&game::RestartMovie>([](rex::PPCContext& c) { return fmt::format("MovieGotoFrame({})", SlotName(c.r3.u32)); });
    Record<&game::AdvanceMovie>([](rex::PPCContext& c) { return fmt::format("MovieAdvanceFrame({})", SlotName(c.r3.u32)); });
    Record<&game::PostGamepadToMovie>([](rex::PPCContext& c) { return fmt::format("PostGamepadToMovie({})", SlotName(c.r3.u32)); });
    Record<&game::DrawUiMovie>([](rex::PPCContext& c) { return fmt::format("MovieDeliverEvents({})", SlotName(c.r3.u32)); });
    Record<&game::GotoNamedObjectLabel>([](rex::PPCContext& c) {
      return fmt::format("MovieApplyChildPathA({}, {}, {})", SlotName(c.r3.u32), TextAt(c.r4.u32), TextAt(c.r5.u32));
    });
    Record<&game::PlayNamedObject>([](rex::PPCContext& c) {
      return fmt::format("MovieApplyChildB({}, {})", SlotName(c.r3.u32), TextAt(c.r4.u32));
    });
    Record<&game::StopNamedObject>([](rex::PPCContext& c) {
      return fmt::format("MovieApplyChildC({}, {})", SlotName(c.r3.u32), TextAt(c.r4.u32));
    });
    // Registered by address constant and not through Record, so this fake has to drain the trace
    // and push its own text. The call is listed before the lookup, which means a failed read shows
    // up too.
    fakes_.Add(game::kMovieGetIntVariableAddress, [this](rex::PPCContext& c, uint8_t*) {
      const std::string name = TextAt(c.r4.u32);
      DrainTrace();
      calls_.push_back(fmt::format("MovieReadVariable({}, {})", SlotName(c.r3.u32), name));
      auto found = variables_.find({c.r3.u32, name});
      // A variable the test has not placed in variables_ gives result 0, and the word that r5
      // points to is left untouched.
      if (found == variables_.end()) {
        c.r3.u64 = 0;
        return;
      }
      // On success the value goes out through the pointer in r5, while r3 only says that the
      // variable was found.
      rex::Store<int32_t>(c.r5.u32, found->second);
      c.r3.u64 = 1;
    });
    fakes_.Add(game::kMovieSetIntVariableAddress, [this](rex::PPCContext& c, uint8_t*) {
      const std::string name = TextAt(c.r4.u32);
      DrainTrace();
      calls_.push_back(fmt::format("MovieWriteVariable({}, {}, {})", SlotName(c.r3.u32), name, c.r5.s32));
      // A write changes only a variable that is already in the map. If a test placed 3 and the
      // screen writes 5, the next read gives 5; a write to an unknown name is listed but not kept,
      // so reading it still reports 0.
      if (variables_.count({c.r3.u32, name}) != 0) variables_[{c.r3.u32, name}] = c.r5.s32;
    });
  }
  void TearDown() override {
    // The trace is reached through free functions and outlives this object. It is switched off and
    // emptied here so that no lines carry over into the next test.
    game::EnableCallTrace(false);
    game::TakeCallTrace();
    FrontEndTablesTest::TearDown();
  }

  // Registers a recording fake; the describer names the call (and may set
  // the result).
  template <auto Fn> void Record(std::function<std::string(rex::PPCContext&)> describe) {
    // The closure holds its own copy of the describer but a plain pointer to the fixture, so the
    // fake may run only while the fixture lives.
    fakes_.Add(rex::HostRoutineAddress<Fn>(), [this, describe](rex::PPCContext& c, uint8_t*) {
      // Draining comes before the push to keep the order. If a traced call A runs and then fake B,
      // the list reads A, B; without this step A would join at a later drain and land after B.
      DrainTrace();
      calls_.push_back(describe(c));
    });
  }
  // The fakes of the layer, 2D and cue calls that drawing steps make; a
  // quad names its four corners (x,y u,v), its colour and its texture.
  void RecordDrawingCalls() {
    // SetUp does not call this method, so a test that wants drawing steps recorded has to call it
    // itself.
    Record<&game::PlayMovieLayer>([](rex::PPCContext& c) { return fmt::format("PlayMovieLayer({:#x})", c.r3.u32); });
    Record<&game::SetMovieLayerLoop>([](rex::PPCContext& c) {
      return fmt::format("SetMovieLayerLoop({:#x}, {})", c.r3.u32, c.r4.u32);
    });
    Record<&game::StopGameCues>([](rex::PPCContext&) { return std::string("StopSoundObjectCues"); });
    Record<&game::PlayGameCue>([](rex::PPCContext& c) {
      return fmt::format("PlayGameCue({}, {})", c.r4.s32, c.r5.s32);
    });
    Record<&game::Set2dDrawModeB>([](rex::PPCContext&) { return std::string("Set2dDrawModeB"); });
    Record<&game::Set2dDrawMode>([](rex::PPCContext&) { return std::string("Set2dDrawMode"); });
    Record<&game::End2dBatch>([](rex::PPCContext&) { return std::string("End2dBatch"); });
    Record<&game::DrawTexturedQuad>([this](rex::PPCContext& c) {
      std::string corners;
      // Positions lie 16 bytes apart at r4, of which only the first two floats are read, and
      // texture coordinates are pairs of 16-bit values 4 bytes apart at r5. Corner 2 thus takes x
      // and y from r4 + 32 and r4 + 36, and u and v from r5 + 8 and r5 + 10. The coordinates are
      // printed as raw integers, without scaling.
      for (uint32_t k = 0; k < 4; ++k) {
        corners += fmt::format(" ({},{} {},{})", ReadBE<float>(c.r4.u32 + 16 * k), ReadBE<float>(c.r4.u32 + 16 * k + 4),
                               ReadBE<uint16_t>(c.r5.u32 + 4 * k), ReadBE<uint16_t>(c.r5.u32 + 4 * k + 2));
      }
      return fmt::format("Quad{} rgba {} {} {} {} texture {:#x}", corners, c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64,
                         c.r6.u32);
    });
  }
  // The least versions' calls so far join the list (so both keep their order).
  void DrainTrace() {
    // Taking the trace also empties it, so draining again adds no line twice.
    for (const std::string& t : game::TakeCallTrace()) calls_.push_back(t);
  }
  static std::string TextAt(uint32_t address) { return GuestText(address); }
  static std::string SlotName(uint32_t slot) {
    // The transition slot is tested first, so it gets its own name and never a pool number.
    if (slot == kScreen + game::kFrontEndTransitionSlot) return "T";
    // The distance from pool slot 0 divided by the handle size gives the index: an address two
    // handles past the start becomes "slot 2". The division drops any remainder, so an address
    // inside a handle takes that handle's number.
    return fmt::format("slot {}", (slot - game::PoolSlot(kScreen, 0)) / game::kUiMovieHandleSize);
  }
  // The fakes' calls and the least versions' calls, in order, and both
  // lists emptied.
  std::vector<std::string> AllCalls() {
    // This picks up traced calls made after the last fake ran, which no fake has drained yet.
    DrainTrace();
    std::vector<std::string> all = calls_;
    calls_.clear();
    return all;
  }
  // The recording fakes only (the trace emptied too).
  std::vector<std::string> FakeCalls() {
    // The trace is drained even though its lines are filtered out below; otherwise they would turn
    // up in a later AllCalls. Traced lines dropped here are gone for good.
    DrainTrace();
    std::vector<std::string> all;
    for (const std::string& call : calls_) {
      if (!IsTraced(call)) all.push_back(call);
    }
    calls_.clear();
    return all;
  }
  static bool IsTraced(const std::string& call) {
    // These are the starts of the lines that come from the trace. A traced call whose name is not
    // covered here would pass as a fake in FakeCalls, and a fake whose text begins with one of
    // these would be left out.
    for (const char* least : {"RunSignin",
                              "RunArcadeCorner", "RunOnlineLobbyScreen", "UpdateLeaderboardScreen", "OpenStatsView",
                              "CloseStatsView", "AllocateScreenArray", "SetNetState", "BuildOnlinePlayerList",
                              "StartOnlineLobby", "CloseOnlineLobby", "InitSaveDialogRecord", "RunSaveDataDialog",
                              "CheckMenuItemAction"}) {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test: "SetNetState(3)" matches, but a name that merely contains "SetNetState" further in
      // does not.
      if (call.rfind(least, 0) == 0) return true;
    }
    return false;
  }

  static game::FrontEndScreen& Screen() { return game::FrontEndAt(kScreen); }
  static game::MovieMenuScreen& Menu() { return *rex::GuestRef<game::MovieMenuScreen>(game::MovieMenuScreenObject()); }
  // A host record is 12 bytes, the three words that LinkHost fills, so Host(2) lies 24 bytes past
  // the start of hosts.
  static uint32_t Host(uint32_t i) { return kScreen + offsetof(game::FrontEndScreen, hosts) + 12 * i; }
  // A host record tied to pool slot i (and the screen).
  void LinkHost(uint32_t i) {
    rex::Store<uint32_t>(Host(i), kHostClass);
    rex::Store<uint32_t>(Host(i) + 4, game::PoolSlot(kScreen, i));
    rex::Store<uint32_t>(Host(i) + 8, kScreen);
  }
  void Command(int32_t id, int32_t argument, uint32_t host = 0) {
    // The host is linked afresh on every command, so a test need not prepare it, and anything a
    // test wrote into those three words is overwritten before the handler runs.
    LinkHost(host);
    game::HandleScreenCommand(Host(host), id, argument);
  }

  std::vector<std::string> calls_;
  // The key is the slot's guest address, not its index, together with the variable's name, so one
  // name can hold different values in two movies.
  std::map<std::pair<uint32_t, std::string>, int32_t> variables_;
  uint32_t signin_state_ = 0;
  // Result of the ReadActiveUserProfileSettings fake, 1 unless a test changes it.
  uint32_t profile_read_ = 1;
};

}  // namespace fetest

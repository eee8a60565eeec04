/*
 * Carries out the numbered commands that the screen's movies send, each with one integer argument.
 * HandleScreenCommand finds the screen through the host record and picks the runner by id; the
 * runner does the work and tells whether the binding step follows. If it does, Bind stores the
 * argument in the words that the screen's command table lists for that id, so a runner still sees
 * the old values there and must take the new one from the argument. The choice commands build on
 * one another: first choice, second and third choice, then the commit, with the found item kept in
 * detailRecord and the rest in the screen and the progress block.
 */
#include "game/front_end_screens/screen_commands.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "console/crt.h"
#include "game/audio_control/sound_facade.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/game_flow/race_capture.h"
#include "game/online_screens/screen_records.h"
#include "game/save_data/progress_block.h"
#include "game/scene/ui_movie.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "outside_calls.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kPlayers = 4;
constexpr uint32_t kDetailRecords = 200;
// The same value as each byte of kNeutralColour (127 is 0x7F). Change both together, or the
// editor's components and the stored colour disagree after a reset.
constexpr int32_t kNeutralComponent = 127;
constexpr uint32_t kNeutralColour = 0x7F7F7F;
constexpr int32_t kProfileNotSignedIn = 1;
constexpr int32_t kProfileReadStarted = 5;
constexpr int32_t kLevelWithAction11 = 6;
constexpr int32_t kRouteCommandArgument = 43;
constexpr int32_t kRouteShortcutKind = 7;

// The command's context: the screen, its record tables, the progress block.
struct Command {
  uint32_t screen;
  FrontEndScreen& s;
  uint32_t tables;
  ProgressBlock& p;
  int32_t id;
  int32_t argument;
};

// The cast turns a negative index into a huge one, so a single comparison rejects both ends.
// Command 800 with argument 0 sets player -1, which is refused here.
bool PlayerInRange(int32_t j) { return uint32_t(j) < kPlayers; }
bool DetailInRange(int32_t k) { return uint32_t(k) < kDetailRecords; }

// Menu action n with value v; accepted (non-zero) raises the menu-action flag.
uint32_t MenuAction(const Command& c, int32_t n, int32_t v = 0) {
  const uint32_t accepted = CheckMenuItemAction(c.screen + kFrontEndMenuRecord, n, v);
  if (accepted != 0) c.s.menuActionFlag = 1;
  return accepted;
}

void NothingToSave() {
  static StandInOnce said;
  said.Log("Front end", "no race has been run yet: the race slots' save has nothing to save");
}

// The first zero target ends the table. The scan goes on after a match, so an id listed twice
// would have the argument stored in both words.
void Bind(const Command& c) {
  for (uint32_t i = 0; i < kFrontEndTableEntries; ++i) {
    const uint32_t target = c.s.commandTargets[i];
    if (target == 0) return;
    if (c.s.commandIds[i] == c.id) Store<int32_t>(target, c.argument);
  }
}

int32_t ListSearch(const Command& c, int32_t wanted) { return StageListSearch(c.tables, wanted); }

// Records whose first, second (and third, when given) keys equal the wanted.
int32_t KeySearch(const Command& c, int32_t first, int32_t second, const int32_t* third) {
  const int32_t n = c.s.recordTables.itemCount;
  for (int32_t k = 0; k < n; ++k) {
    if (GetItemCategory(c.tables, k) != first) continue;
    if (GetItemGroup(c.tables, k) != second) continue;
    if (third != nullptr && GetItemByte45(c.tables, k) != *third) continue;
    return k;
  }
  // No match gives the item count, one past the last index (50 items give 50), and 0 for an empty
  // table. A caller detects a miss by comparing with itemCount.
  return n > 0 ? n : 0;
}

void SetChoiceValues(const Command& c, int32_t list_record) {
  // Field 32 of the stage record is the index of an entry; the group and the ordinal are then read
  // from that entry.
  const int32_t q = GetStageField32(c.tables, list_record);
  c.p.entryGroup = GetEntryGroup(c.tables, q);
  c.p.entryOrdinal = GetEntryField8(c.tables, q);
}

int32_t Category(const Command& c) { return c.p.selectedCategory; }
// The second and third choice of category c (c = 1 to 5).
be<int32_t>* SecondChoice(const Command& c) {
  const int32_t cat = Category(c);
  // Category 1 to 5 becomes index 0 to 4. Category 0 wraps to a huge number and gives null, so
  // callers test the pointer before they store.
  return uint32_t(cat - 1) < uint32_t(kItemCategoryCount) ? &c.p.categoryGroup[cat - 1] : nullptr;
}
be<int32_t>* ThirdChoice(const Command& c) {
  const int32_t cat = Category(c);
  return uint32_t(cat - 1) < uint32_t(kItemCategoryCount) ? &c.p.categoryVariant[cat - 1] : nullptr;
}

void FirstChoice(const Command& c) {
  const int32_t j = c.s.currentPlayer;
  if (!PlayerInRange(j)) return;
  // A new category puts the group and variant back to 1, while choosing the same one again keeps
  // them. The comparison has to come before the store below.
  if (c.p.localCategory[j] != c.argument) {
    c.p.localGroup[j] = 1;
    c.p.localVariant[j] = 1;
  }
  c.p.localCategory[j] = c.argument;
}

void SecondChoiceCommand(const Command& c) {
  int32_t first_key = 0;
  // In the shared mode the choice goes to the category's own word, or is parked in pendingChoices
  // while pendingChoice is set, until CommitChoice writes it out. In the per-player mode it goes
  // to the current player's word at once.
  if (c.s.perPlayerMode == 0) {
    first_key = Category(c);
    if (c.s.pendingChoice != 0) {
      c.s.pendingChoices[0] = c.argument;
    } else if (auto* choice = SecondChoice(c)) {
      *choice = c.argument;
    }
  } else {
    const int32_t j = c.s.currentPlayer;
    if (!PlayerInRange(j)) return;
    c.p.localGroup[j] = c.argument;
    first_key = c.p.localCategory[j];
  }
  // Null for the third key takes the first item of this category and group, whatever its variant.
  const int32_t k = KeySearch(c, first_key, c.argument, nullptr);
  // The choice itself is already stored at this point; a miss only skips the change of item name.
  if (k >= c.s.recordTables.itemCount) return;  // no record found
  // Repeating the same pair changes nothing, so the texture set stays active. Commands 399 and 902
  // set both keys to -1 to force the next lookup through.
  if (c.s.choiceSecondKey == c.argument && c.s.choiceFirstKey == first_key) return;
  c.s.textureSetActive = 0;
  c.s.answer3 = int32_t(GetItemName(c.tables, k));
  c.s.choiceSecondKey = c.argument;
  c.s.choiceFirstKey = first_key;
}

void ThirdChoiceCommand(const Command& c) {
  c.s.lastDetailArgument = c.argument;
  c.s.word11928 = 0;
  if (c.s.perPlayerMode != 0) {
    const int32_t j = c.s.currentPlayer;
    if (!PlayerInRange(j)) return;
    // The group comes from the word that the second choice stored for this player, so the two
    // commands must arrive in that order.
    const int32_t k = KeySearch(c, c.p.localCategory[j], c.p.localGroup[j], &c.argument);
    c.s.detailRecord = k;
    c.s.playerDetail[j] = k;
    c.p.localVariant[j] = c.argument;
    return;
  }
  const be<int32_t>* second = SecondChoice(c);
  // A parked second choice wins over the stored one, which is still the previous choice until the
  // commit. The key is -1 if the category has no word.
  const int32_t second_key = c.s.pendingChoice != 0 ? int32_t(c.s.pendingChoices[0]) : second ? int32_t(*second) : -1;
  c.s.detailRecord = KeySearch(c, Category(c), second_key, &c.argument);
  if (c.s.pendingChoice != 0) {
    c.s.pendingChoices[1] = c.argument;
  } else if (auto* third = ThirdChoice(c)) {
    *third = c.argument;
  }
}

void CommitChoice(const Command& c) {
  // The item found by the last third choice decides which cue is played.
  const int32_t k = c.s.detailRecord;
  Outside<&PlayMenuCue>(SelectionCueId(GetItemCategory(c.tables, k), GetItemGroup(c.tables, k)));
  c.s.listRecord = c.s.spinItem;
  // Words 7500 and 7496 keep the category and stage key of this commit; the command table also
  // binds 411 and 413 to the first, 410 and 412 to the second.
  Store<int32_t>(kProgressBlock + 7500, c.p.selectedCategory);
  c.s.savedCategory = c.p.selectedCategory;
  Store<int32_t>(kProgressBlock + 7496, c.p.stageKey);
  // The parked choices go to the words of the category selected now. pendingChoice itself stays
  // set here; command 200 with argument 0 clears it.
  if (c.s.pendingChoice != 0) {
    if (auto* second = SecondChoice(c)) *second = c.s.pendingChoices[0];
    if (auto* third = ThirdChoice(c)) *third = c.s.pendingChoices[1];
  }
}

void FourthValue(const Command& c) {
  if (c.s.perPlayerMode == 0) {
    c.p.firstProfileOption = c.argument;
  } else if (PlayerInRange(c.s.currentPlayer)) {
    c.p.localPlayerOption[c.s.currentPlayer] = c.argument;
  }
}

void ProfileStep(const Command& c) {
  c.s.answer9 = 0;
  SystemServices& services = *GuestRef<SystemServices>(kSystemServices);
  // The watch word decides how much is done: 1 ends the step here, 0 allows the whole step, and
  // with another value only the signed-out case below is handled.
  if (services.signInWatch == 1) return;
  const uint32_t state = Outside<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0)));
  // State 0 means that nobody is signed in. The settings then go back to their defaults, and the
  // unlocks are evaluated after that reset so that they match the reset block.
  if (state == 0) {
    c.s.profileStep = kProfileNotSignedIn;
    c.s.base.inputHeldA = 1;
    Outside<&RestartMovie>(c.screen + kFrontEndTransitionSlot);
    c.s.menuActionFlag = 1;
    Outside<&ResetProfileSettingsRequest>(kSystemServices);
    Outside<&ResetGameSettings>(kProgressBlock);
    EvaluateUnlocks(c.tables);
    return;
  }
  if (services.signInWatch != 0) return;
  Outside<&ResetGameSettings>(kProgressBlock);
  EvaluateUnlocks(c.tables);
  // A zero result starts a read and notes it in profileStep, and this branch leaves the watch word
  // alone. Otherwise menu action 8 is raised at once and the watch word becomes 1, so a repeated
  // command returns early.
  if (Outside<&ReadActiveUserProfileSettings>(kSystemServices) == 0) {
    c.s.base.inputHeldA = 1;
    Outside<&ReadProfileSettingsForUser>(kSystemServices);
    c.s.profileStep = kProfileReadStarted;
  } else {
    c.s.base.inputHeldA = 1;
    MenuAction(c, 8);
    services.signInWatch = 1;
  }
  Outside<&EnumerateAchievements>(kSystemServices);
}

// The colour editor's layer word and colour of layer L for detail record k.
uint32_t LayerWordAddress(int32_t layer, int32_t k) { return kProgressBlock + 1220 + 800 * uint32_t(layer) + 4 * uint32_t(k); }
// A layer takes 800 bytes, 200 records of four. The three blocks of layer words run from 1220 up
// to 3620, where the colours begin, so a layer of 3 in the function above would land in the
// colours of layer 0. Callers check both ranges first.
uint32_t LayerColourAddress(int32_t layer, int32_t k) { return kProgressBlock + 3620 + 800 * uint32_t(layer) + 4 * uint32_t(k); }

void NeutralComponents(FrontEndScreen& s) {
  for (auto& component : s.colour) component = kNeutralComponent;
}

// 910 to 919; true when the binding step follows.
bool ColourCommand(const Command& c) {
  FrontEndScreen& s = c.s;
  const int32_t k = s.detailRecord;
  const int32_t layer = s.colourLayer;
  // A colourLayer of -1 means that no layer is being edited; it fails this test, so commands 914
  // and 918 then store nothing.
  const bool layer_ok = uint32_t(layer) <= 2 && DetailInRange(k);
  switch (c.id) {
    case 910: s.detailCopy = k; return true;
    case 911: s.colourLayer = c.argument; return false;
    case 912:
      s.layerWord = c.argument;
      NeutralComponents(s);
      return false;
    case 913:
    case 917: s.colourLayer = -1; return false;
    case 914:
      if (layer_ok) {
        // Takes over the chosen layer word and gives it the neutral colour, not the components
        // being edited. Command 918 is the one that stores those.
        Store<int32_t>(LayerWordAddress(layer, k), s.layerWord);
        Store<uint32_t>(LayerColourAddress(layer, k), kNeutralColour);
      }
      s.colourLayer = -1;
      NeutralComponents(s);
      return false;
    case 915:
      s.colourLayer = c.argument;
      // Loads the stored layer into the editor. For a layer or record out of range the editor
      // keeps its earlier word and components.
      if (uint32_t(c.argument) <= 2 && DetailInRange(k)) {
        s.layerWord = Load<int32_t>(LayerWordAddress(c.argument, k));
        const uint32_t colour = Load<uint32_t>(LayerColourAddress(c.argument, k));
        s.colour[0] = int32_t((colour >> 16) & 0xFF);
        s.colour[1] = int32_t((colour >> 8) & 0xFF);
        s.colour[2] = int32_t(colour & 0xFF);
      }
      return false;
    case 916: {
      // The argument holds the component index in its thousands and the value in the rest: 2127
      // sets component 2 to 127. An index outside 0 to 2 is ignored.
      const int32_t q = c.argument / 1000;
      const int32_t v = c.argument - 1000 * q;
      if (q >= 0 && q <= 2) s.colour[q] = v;
      return false;
    }
    case 918:
      if (layer_ok) {
        // Packs the components as 0xRRGGBB, the reverse of the split in command 915: 255, 127 and
        // 0 give 0xFF7F00. A component above 255 would carry into the next one.
        const uint32_t colour = (uint32_t(int32_t(s.colour[0])) * 256u + uint32_t(int32_t(s.colour[1]))) * 256u +
                                uint32_t(int32_t(s.colour[2]));
        Store<uint32_t>(LayerColourAddress(layer, k), colour);
      }
      s.colourLayer = -1;
      return false;
    case 919:
      s.colourLayer = -1;
      if (DetailInRange(k)) {
        // Resets all three layers of the record, whichever layer was being edited.
        for (int32_t l = 0; l < 3; ++l) Store<uint32_t>(LayerColourAddress(l, k), kNeutralColour);
        for (int32_t l = 0; l < 3; ++l) Store<int32_t>(LayerWordAddress(l, k), 0);
      }
      s.layerWord = 0;
      NeutralComponents(s);
      return false;
    default: return true;
  }
}

void VibrationPulse(const Command& c) {
  const int32_t j = c.s.currentPlayer;
  if (!PlayerInRange(j)) return;
  const uint32_t record = ControllerRecordAddress(j);
  const int8_t kind = Load<int8_t>(record + 9);
  // Kinds 0 and 1 pick the word at 140 or 144. It is raised only from 0, so a value already there
  // is kept; both motors are pulsed whatever the kind.
  if (kind < 2 && kind >= 0) {
    const uint32_t word = record + 140 + 4 * uint32_t(kind);
    if (Load<uint32_t>(word) == 0) Store<uint32_t>(word, 1);
  }
  for (int32_t motor = 0; motor < 2; ++motor) {
    Outside<&SetVibrationLevelTimed>(record + 4, motor, 0u, kCommandVibrationFrames, kCommandVibrationStrength);
  }
}

void RouteChoice(const Command& c) {
  if (c.argument != kRouteCommandArgument) return;
  const int32_t r = c.p.selectedEvents[0];
  // An event of this kind gets a fixed entry, group 3 and ordinal 6. For others the entry is
  // worked out from the stage that belongs to the event.
  if (GetEventField4(c.tables, r) == kRouteShortcutKind) {
    c.p.entryGroup = 3;
    c.p.entryOrdinal = 6;
  } else {
    SetChoiceValues(c, FindStageOfEvent(c.tables, r));
  }
  c.p.selectedCategory = GetEventField20(c.tables, r);
  c.s.answer3 = 0;
  c.s.choiceSecondKey = -1;
  c.s.choiceFirstKey = -1;
  c.s.textureSetActive = 0;
}

// The commands below 400 and from 700 up; true when the binding step
// follows.
bool RunCommand(const Command& c) {
  FrontEndScreen& s = c.s;
  ProgressBlock& p = c.p;
  const int32_t a = c.argument;
  switch (c.id) {
    case 0:
    case 1: s.exchangeIdle = a; return false;
    case kProfileStepCommand: ProfileStep(c); return true;
    case 11:
      if (a != 0) {
        s.answer1 = 1;
      } else {
        s.videoOpenRequest = 1;
        s.base.suspended = 1;
        s.videoPlay = 1;
      }
      return false;
    case 100:
      // A key that is not in the stage list leaves spinItem at the stage count, one past the last
      // record.
      s.spinItem = ListSearch(c, a);
      s.insetMovieRequest = 1;
      return true;
    case 102:
      // Uses the record that command 100 or 702 put in spinItem, then falls through to stop the
      // video layer as 103 does.
      Outside<&PlayMenuCue>(RecordCueId(s.spinItem));
      SetChoiceValues(c, s.spinItem);
      s.word11940 = 0;
      [[fallthrough]];
    case 103:
      if (s.videoLayer != 0) Outside<&StopMovieLayer>(uint32_t(s.videoLayer));
      return false;
    case 110:
      // In the shared mode the binding step stores the argument; in the per-player mode
      // FirstChoice stores it for the current player and the binding is left out.
      if (s.perPlayerMode == 0) return true;
      FirstChoice(c);
      return false;
    case 122: SecondChoiceCommand(c); return false;
    case 123: ThirdChoiceCommand(c); return false;
    case 124: CommitChoice(c); return false;
    case 130: FourthValue(c); return false;
    case 143:
      p.entryGroup = s.boundValues[2];
      // Six ordinals to a step of the first value: 2 and 3 give 3 + 6 * 2 = 15.
      p.entryOrdinal = s.boundValues[1] + 6 * s.boundValues[0];
      return false;
    case 144: MenuAction(c, 21); return true;
    case 200:
      if (a == 0) {
        CloseOnlineLobby(c.screen, 0);
        s.pendingChoice = 0;
        EvaluateUnlocks(c.tables);
      } else {
        StartOnlineLobby(c.screen);
      }
      return true;
    case 201:
      if (a != 0) {
        BuildUnlockList(c.tables);
        EvaluateUnlocks(c.tables);
        BuildVisibleList(c.tables, 0);
      }
      // HandleScreenCommand tests this word before it runs the command, so the command that
      // switches the menu on is not passed to it, while the one that switches it off is.
      s.movieMenuRuns = a;
      return false;
    case 202: s.perPlayerMode = a; return false;
    case 204: s.answer9 = 1; return true;
    case 320:
      if (a != 0) p.soundMode = 2;
      return false;
    case 321:
    case 322: s.word12052 = c.id == 321 ? 0 : 1; return true;
    case 399: RouteChoice(c); return true;
    case 702:
      s.spinItem = ListSearch(c, a);
      SetChoiceValues(c, s.spinItem);
      return true;
    case 800:
      // The argument counts players from 1. The pool slots that hold a movie then take their input
      // from the same player.
      s.currentPlayer = a - 1;
      for (auto& slot : s.pool) {
        if (slot.player != 0) slot.padSource = s.currentPlayer;
      }
      return true;
    case 801:
      if (PlayerInRange(s.currentPlayer)) p.controllerLayout[s.currentPlayer] = a;
      return true;
    case 802:
      if (PlayerInRange(s.currentPlayer)) p.vibration[s.currentPlayer] = a;
      return true;
    case 803:
      if (a != 0) VibrationPulse(c);
      return true;
    case 821:
      if (p.courseVariantWord == kLevelWithAction11) {
        MenuAction(c, 11);
      } else {
        s.answer1 = 3;
      }
      return false;
    case 822: s.spinItem = LevelRecordIndex(a); return true;
    case 824: MenuAction(c, 12, a - 1); return false;
    // Called directly and not through MenuAction, so an accepted action does not raise the
    // menu-action flag.
    case 825: CheckMenuItemAction(c.screen + kFrontEndMenuRecord, 17, 0); return true;
    case 826:
    case 1002: s.menuRecord.saveInUse = 0; return false;
    case 831: s.arcadeStartRequest = 1; return false;
    case 850:
    case 851:
    case 852: Outside<&SndApplyVolumeSetting>(kSoundFacadeState, c.id - 850, a); return true;
    case 853: {
      constexpr int32_t kModes[3] = {0, 2, 1};
      if (uint32_t(a) < 3) Outside<&SetVoiceSetSetting>(kSoundFacadeState, 0, kModes[a]);
      return true;
    }
    case 854:
      if (a == 0 || a == 1) Outside<&SndSetOutputConfigChecked>(kSoundFacadeState, a == 0 ? 2 : 1);
      return true;
    case 855:
      // Commands 850 to 854 change the sound at once but are bound to screen words. A nonzero
      // argument copies the edited values into the progress block; the block is applied in both
      // cases, so 0 brings its stored settings back into force.
      if (a != 0) {
        for (int i = 0; i < kVolumeLevelCount; ++i) p.volumeLevels[i] = s.optionValues[i];
        p.soundMode = s.optionValues[3];
        p.outputConfiguration = s.optionValues[4];
      }
      Outside<&ApplyOptionSettings>(kProgressBlock);
      return false;
    case 860:
    case 1004:
      if (a != 0 && p.menuRequestFlag != 0) {
        MenuAction(c, 7);
        s.base.inputHeldA = 1;
      }
      return false;
    case 902: {
      // The argument is the variant, looked up under the category and group in searchKeys, which
      // the build sets to 1 each.
      s.detailRecord = KeySearch(c, s.searchKeys[0], s.searchKeys[1], &a);
      s.answer3 = 0;
      s.choiceSecondKey = -1;
      s.choiceFirstKey = -1;
      s.textureSetActive = 0;
      s.lastDetailArgument = a;
      return true;
    }
    case 903:
      s.textureSetActive = 0;
      s.answer3 = int32_t(GetItemName(c.tables, s.detailRecord));
      s.colourLayer = -1;
      return true;
    case 1000:
      if (a == 0 || a == 1) MenuAction(c, a == 0 ? 2 : 3);
      if (a == 3) CheckMenuItemAction(c.screen + kFrontEndMenuRecord, 17, 0);
      return false;
    case kSaveCommand: MenuAction(c, a == 0 ? 4 : 6); return false;
    // Before a race has been run there is no race to save: the save's two
    // steps open no dialog.
    case kSaveRaceListCommand:
      if (!LastRaceCaptureKept()) {
        NothingToSave();
        return false;
      }
      // The capture is restored before menu action 15 is raised, so the action finds the last race
      // in place.
      RestoreLastRaceCapture();
      MenuAction(c, 15);
      return false;
    case kSaveRaceCommand:
      if (LastRaceCaptureKept()) MenuAction(c, 16, a - 1);
      return false;
    case kLoadRaceListCommand: MenuAction(c, 11); return false;
    default:
      if (c.id >= 910 && c.id <= 919) return ColourCommand(c);
      // An id without a case still reaches the binding step. Command 101, for instance, needs no
      // more than its table entry for progress word 88.
      return true;
  }
}

}  // namespace

int32_t StageListSearch(uint32_t tables, int32_t wanted) {
  const int32_t n = TableSet(tables).stageCount;
  int32_t k = 0;
  while (k < n && GetStageField52(tables, k) != wanted) ++k;
  return k;
}

int32_t LevelRecordIndex(int32_t level) {
  constexpr int32_t kRecords[5] = {2, 8, 12, 18, 26};
  return level >= 1 && level <= 5 ? kRecords[level - 1] : -1;
}

// Two neighbouring records share a cue: 0 and 1 give 10017, 28 and 29 give 10031.
int32_t RecordCueId(int32_t record) { return record >= 0 && record <= 29 ? 10017 + record / 2 : -1; }

int32_t SelectionCueId(int32_t category, int32_t choice) {
  // The cues are not in order of choice: the ninth has 10047, while the third already has 10048.
  // That is why this category needs a table where the others add a base.
  constexpr int32_t kCategory5[10] = {10045, 10046, 10048, 10049, 10050, 10051, 10052, 10053, 10047, 10054};
  if ((category == 1 || category == 3) && choice >= 1 && choice <= 6) return 10031 + choice;
  if ((category == 2 || category == 4) && choice >= 1 && choice <= 7) return 10037 + choice;
  if (category == 5 && choice >= 1 && choice <= 10) return kCategory5[choice - 1];
  return -1;
}

void HandleScreenCommand(uint32_t host, int32_t id, int32_t argument) {
  // The owner word was set when the build linked the slot, so a host must be linked before it can
  // send commands.
  const uint32_t screen = GuestRef<ScreenMovieHost>(host)->owner;
  FrontEndScreen& s = FrontEndAt(screen);
  if (s.movieMenuRuns != 0) HandleMovieMenuMessage(MovieMenuScreenObject(), id, argument);
  const Command c{screen, s, screen + kFrontEndRecordTables, Progress(), id, argument};
  // Ids 400 to 699: the player lists, the system screens and the online
  // set-up; 680 to 682 act as 110, 122 and 123.
  if (id >= 680 && id <= 682) {
    constexpr int32_t kAliases[3] = {110, 122, 123};
    // Runs under the alias id but binds under the original one: 680 has its own table entry,
    // progress word 40. This test must stay ahead of the range below, which includes these three
    // ids.
    const Command alias{screen, s, c.tables, c.p, kAliases[id - 680], argument};
    if (RunCommand(alias)) Bind(c);
    return;
  }
  if (id >= 400 && id <= 699) {
    if (RunListCommand(screen, id, argument)) Bind(c);
    return;
  }
  if (RunCommand(c)) Bind(c);
}

}  // namespace game

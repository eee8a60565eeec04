// The screen's lists as the queries, commands and text elements read them:
// the own 64- and 48-byte entry arrays, the downloaded pages, the online
// player records and word arrays, each read within its bounds.
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/support/once_flag.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "query_context.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

// Turns a list position into a guest address or a word after checking it against the list's size.
// The two ScreenListEntry functions share Entry, which picks the own array or the downloaded page;
// callers treat address 0 as no entry. Failed range checks go through NoteOutside, and this flag
// keeps its warning to the first one.
OnceFlag g_outside_note;

uint32_t Entry(uint32_t screen, bool paged, int32_t e, uint32_t own, int32_t own_count, uint32_t page_word,
               uint32_t size) {
  if (!paged) {
    if (e < 0 || e >= own_count) return uint32_t(NoteOutside(0));
    return screen + own + size * uint32_t(e);
  }
  // The 64- and 48-byte pages have separate address words but share one entry count.
  const uint32_t pages = Load<uint32_t>(screen + page_word);
  const int32_t count = Load<int32_t>(screen + kListEntryCount);
  // A page that is not there gives 0 without a warning, whatever the position; only a bad position
  // in an existing page is noted.
  if (pages == 0) return 0;
  if (e < 0 || e >= count) return uint32_t(NoteOutside(0));
  return pages + size * uint32_t(e);
}

}  // namespace

// Hands back the caller's neutral value on every call, logged or not, so a range check can return
// it directly.
int32_t NoteOutside(int32_t neutral) {
  if (g_outside_note.First()) {
    CoreLogger()->warn("Front-end screens: a list position outside its entries reads nothing");
  }
  return neutral;
}

uint32_t ScreenListEntry64(uint32_t screen, bool paged, int32_t e) {
  return Entry(screen, paged, e, kOwnList64, kOwnEntries64, kPagedList64Word, 64);
}
uint32_t ScreenListEntry48(uint32_t screen, bool paged, int32_t e) {
  return Entry(screen, paged, e, kOwnList48, kOwnEntries48, kPagedList48Word, 48);
}

uint32_t ScreenPlayerRecord(uint32_t screen, int32_t k) {
  const uint32_t records = Load<uint32_t>(screen + kPlayerRecordList);
  if (records == 0) return 0;
  if (k < 0 || k >= kScreenPlayerRecords) return uint32_t(NoteOutside(0));
  return records + kScreenPlayerRecordSize * uint32_t(k);
}

// The array argument is a byte offset in the screen and i counts words: array 12952 with i = 3
// reads the word at 12964.
int32_t ScreenOnlineWord(uint32_t screen, uint32_t array, int32_t i) {
  if (i < 0 || i >= kOnlineArrayWords) return NoteOutside(0);
  return Load<int32_t>(screen + array + 4 * uint32_t(i));
}

void RegisterScreenQueryRoutines(rex::FunctionTableBuilder& builder) {
  static constexpr ClassSlot kSlots[] = {
      MakeClassSlot<&QueryActiveUserSignin>(), MakeClassSlot<&CheckActiveUserPrivilege>(),
      MakeClassSlot<&OpenGamerCardUi>(),       MakeClassSlot<&OpenPlayerReviewUi>(),
      MakeClassSlot<&OpenGameInviteUi>(),
  };
  RegisterClassTable(builder, kSlots);
}

}  // namespace game

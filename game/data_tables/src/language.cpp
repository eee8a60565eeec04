/*
 * Turns the system language into the game's own index and uses it to pick the text appended to a
 * name. The result lives in one shared guest buffer, so a caller must use or copy it before
 * formatting again.
 */
#include "game/data_tables/language.h"

#include <array>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "game/data_tables/data_tables.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/system_imports.h"

namespace game {

int32_t GetGameLanguage() {
  // By system language: 1 English, 2 Japanese, 3 German, 4 French,
  // 5 Spanish, 6 Italian.
  switch (CallGuest<uint32_t>(kXGetLanguageAddress)) {
    // The two numberings differ: system language 4 gives index 2, which selects "_fr".
    case 2: return 0;
    case 3: return 3;
    case 4: return 2;
    case 5: return 5;
    case 6: return 4;
    default: return kGameLanguageEnglish;
  }
}

uint32_t FormatLanguagePath(uint32_t text) {
  const uint32_t language = Load<uint32_t>(kLanguageTextTable + 4 * uint32_t(GetGameLanguage()));
  const std::array<console::PrintfArg, 2> args{text, language};
  std::string path = console::FormatPrintf(rex::GuestStringView(kLanguagePathFormat), args);
  // The terminating zero needs a byte too, so 255 characters fit and 256 do not.
  if (path.size() >= kLanguagePathCapacity) {
    if (auto* log = CoreLogger()) {
      log->error("[tables] language path of {} bytes does not fit its {}-byte buffer: {}", path.size(),
                 kLanguagePathCapacity, path);
    }
    path.clear();
  }
  rex::WriteGuestString(kLanguagePathBuffer, path);
  return kLanguagePathBuffer;
}

}  // namespace game

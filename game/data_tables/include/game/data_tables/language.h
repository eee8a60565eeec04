// The game's language index and the language-specific form of a name.
#pragma once

#include <cstdint>

namespace game {

// Game language indices: Japanese, English, French, German, Italian,
// Spanish.
inline constexpr int32_t kGameLanguageCount = 6;
inline constexpr int32_t kGameLanguageEnglish = 1;

// The language text of each game language, and the two-text format that
// joins a name and a language text (and, elsewhere, a folder and a file).
inline constexpr const char* kLanguageTextList[kGameLanguageCount] = {"_ja", "_en", "_fr", "_de", "_it", "_es"};
inline constexpr const char* kLanguagePathFormatText = "%s%s";

// The game language of the system language that XGetLanguage answers now
// (asked through the function table, so that the host's answer counts);
// English for a language the game does not know.
int32_t GetGameLanguage();
// Formats the text at `text` with the current language's text into the one
// language path buffer and returns the buffer's address; the next call
// overwrites it. A result that would not fit the buffer is logged and left
// empty.
uint32_t FormatLanguagePath(uint32_t text);

}  // namespace game

// What each of the 19 load sets holds and how large its arena must be: the
// request builders mark a set's packages requested; the size planners
// request, measure and clear again, and store each set's size before the
// load chains begin the sets.
//
// Package names are game data: fixed names N1 to N23, name formats F1 to
// F8 and the screen table's columns C1 and C2 (image data). A formatted
// name that does not fit its buffer, a screen-table name of 32 characters or
// more and a seventh screen-table record are skipped (logged); a screen key
// that names no record requests nothing.
#pragma once

#include <cstdint>
#include <string>

#include "game/support/data_area.h"

namespace game {

// The labels of the load names, in image-data order.
enum LoadName : uint32_t {
  kLoadN1, kLoadN2, kLoadN3, kLoadN4, kLoadN5, kLoadN6, kLoadN7, kLoadN8, kLoadN9, kLoadN10, kLoadN11, kLoadN12,
  kLoadN13, kLoadN14, kLoadN15, kLoadN16, kLoadN17, kLoadN18, kLoadN19, kLoadN20, kLoadN21, kLoadN22, kLoadN23,
  kLoadF1, kLoadF2, kLoadF3, kLoadF4, kLoadF5, kLoadF6, kLoadF7, kLoadF8,
  kLoadC1, kLoadC2,
  kLoadNameCount,
};
inline constexpr const char* kLoadNameTexts[kLoadNameCount] = {
    "fe_resident", "fe_common",  "hud_common", "hud_icons",   "fe_titles",  "fe_menu",   "fe_menu_art",
    "fe_garage",   "fe_buttons", "effect_resources", "race_texts", "fe_showcase", "course_names", "car_common",
    "race_common", "race_online", "race_versus", "race_split", "race_hud",   "race_voice", "race_sky",
    "fe_tables",   "fe_records",
    "%s_x",        "variant%d",  "%s_a",       "%s_b",        "%s_c",       "%s_d",      "%s_e",
    "%s_f",
    "screen_key",  "screen_group",
};
inline constexpr uint32_t kLoadNameRoom = 24;
inline constexpr uint32_t kLoadNames = kGameFlowImageData + 0xAA0;
inline constexpr uint32_t LoadNameAddress(LoadName name) { return kLoadNames + kLoadNameRoom * name; }
inline constexpr uint32_t kLoadNamesEnd = kLoadNames + kLoadNameRoom * kLoadNameCount;
static_assert(kLoadNamesEnd <= kGameFlowImageData + kImageDataBlockSize);
void WriteLoadNames();

// The screen table of the data registry (table type 10).
inline constexpr uint32_t kScreenTableType = 10;
// The screen-table record words the requests read.
inline constexpr uint32_t kScreenRecordGroup = 16;
inline constexpr uint32_t kScreenRecordCourseText = 108;
// The match mode of the screen-table searches.
inline constexpr uint32_t kScreenTableMatchMode = 10;
// The size of the names' local buffers.
inline constexpr uint32_t kLoadNameBufferSize = 64;

// The course variant index and the advance of the course order.
int32_t CourseVariantIndex(uint32_t object);
void AdvanceCourseOrder(uint32_t object);

// A format (F1 to F8) applied to a text or a number; empty (logged) when the
// result would not fit a local name buffer.
std::string FormatLoadName(LoadName format, const std::string& text);
std::string FormatLoadName(LoadName format, int32_t number);
// The language package of a name: F1 applied to its language path.
std::string LanguagePackageName(LoadName name);

// Request builders.
void RequestLoadSetPackages(uint32_t object, int32_t set);
void RequestCarPackages(uint32_t object);
void RequestCarExtraPackages(uint32_t object);
void RequestCoursePackages(uint32_t object);
void RequestScreenTablePackages(uint32_t object);
void RequestScreenRecordPackages(uint32_t object);
void RequestCourseVariantPackage(uint32_t object);

// Size planners.
uint32_t PlanLoadSetSize(uint32_t object, int32_t set);
void PlanFrontEndLoadSizes(uint32_t object);
void PlanScreenRecordLoadSizes(uint32_t object);
void PlanRaceLoadSizes(uint32_t object);
uint32_t PlanLargestVariantSize(uint32_t object);

}  // namespace game

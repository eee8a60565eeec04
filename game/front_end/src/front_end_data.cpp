#include "game/front_end/front_end_data.h"

#include <array>
#include <cstring>

namespace game {

namespace {

// The name format: the gamer name as it stands.
constexpr char kPlayerNameFormatText[] = "%s";

// FrontEndFloatA to FrontEndFloatJ: A is the lowest motor level (also the
// start of the completion sums), B the weight of a completed event or an
// achieved reward, C to H the camera defaults of the item and stage views,
// I the weight of an event done with a non-zero result, J the scale of the
// completion ratio (percent).
constexpr std::array<float, kFrontEndFloatCount> kFrontEndFloatValues = {
    0.0f, 1.0f, 1.2f, 5.0f, 0.0f, 0.6f, 1.5f, 10.0f, 0.5f, 100.0f,
};
// A paint tint byte's offset from 127 in colour units of 1/128.
constexpr float kPaintScaleValue = 1.0f / 128.0f;
constexpr char kDefaultItemNameText[] = "car_default";
// A reveal starts at its first character.
constexpr float kRevealStart = 0.0f;
// The item's number as it stands, and its value in the second unit (an
// output in kilowatts shown in metric horsepower).
constexpr char kItemNumberFormatText[] = "%d";
constexpr float kItemUnitFactorValue = 1.36f;
constexpr char kItemKeyColumnText[] = "item_key";

// The reward counters' name lists: 2, 3 and 4 names, then ten shared by
// lists 3 and 4.
constexpr const char* kCounterNames[] = {
    "car_1",  "car_2",  "car_3",  "car_4",  "car_5",  "car_6",  "car_7",  "car_8",  "car_9",  "car_10",
    "car_11", "car_12", "car_13", "car_14", "car_15", "car_16", "car_17", "car_18", "car_19",
};
constexpr uint32_t kCounterListStart[kCounterNameListCount] = {0, 2, 5, 9, 9};
constexpr uint32_t kCounterListSize[kCounterNameListCount] = {2, 3, 4, 10, 10};
constexpr uint32_t kCounterNameCount = sizeof(kCounterNames) / sizeof(kCounterNames[0]);

void WriteText(uint32_t address, const char* text, uint32_t room) {
  std::memset(GuestToHost(address), 0, room);
  std::memcpy(GuestToHost(address), text, std::min<std::size_t>(std::strlen(text), room - 1));
}

}  // namespace

void WriteFrontEndServicesImageData() {
  std::memset(GuestToHost(kFrontEndServicesImageData), 0, kFrontEndServicesImageDataEnd - kFrontEndServicesImageData);
  WriteText(kPlayerNameFormat, kPlayerNameFormatText, kSettingsTextSize);
  for (int i = 0; i < kFrontEndFloatCount; ++i) Store<float>(kFrontEndFloats + 4 * uint32_t(i), kFrontEndFloatValues[i]);
  Store<float>(PaintScale, kPaintScaleValue);
  WriteText(DefaultItemName, kDefaultItemNameText, kSettingsTextSize);
  Store<float>(kRevealStartValue, kRevealStart);
  const uint32_t pointers = kCounterNameTexts;
  const uint32_t texts = pointers + 4 * kCounterNameCount;
  static_assert(kCounterNameTexts + 4 * kCounterNameCount + kCounterNameRoom * kCounterNameCount <=
                kFrontEndServicesImageDataEnd);
  for (uint32_t k = 0; k < kCounterNameCount; ++k) {
    WriteText(texts + kCounterNameRoom * k, kCounterNames[k], kCounterNameRoom);
    Store<uint32_t>(pointers + 4 * k, texts + kCounterNameRoom * k);
  }
  for (int n = 0; n < kCounterNameListCount; ++n) {
    Store<uint32_t>(kCounterNameLists + 8 * uint32_t(n), kCounterListSize[n]);
    Store<uint32_t>(kCounterNameLists + 8 * uint32_t(n) + 4, pointers + 4 * kCounterListStart[n]);
  }
  static_assert(kCounterNameTexts + 4 * kCounterNameCount + kCounterNameRoom * kCounterNameCount <= kItemNumberFormat);
  WriteText(kItemNumberFormat, kItemNumberFormatText, kItemNumberFormatSize);
  Store<float>(kItemUnitFactor, kItemUnitFactorValue);
  WriteText(kItemKeyColumnName, kItemKeyColumnText, kSettingsTextSize);
}

}  // namespace game

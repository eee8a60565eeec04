#include "game/hud/lap_panel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "console/format.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr int32_t kTimeSlotBytes = 10;
constexpr int32_t kDeltaSlotBytes = 12;
// Format texts are read up to this many bytes.
constexpr std::size_t kFormatTextLimit = 64;

struct Parts {
  int32_t minutes, seconds, thousandths;
};

// Signed truncating divisions, the minutes modulo 100.
Parts Split(int64_t t) {
  return {int32_t(t / 180000 - 100 * (t / 18000000)), int32_t(t / 3000 - 60 * (t / 180000)),
          int32_t(t / 3 - 1000 * (t / 3000))};
}

// The formatted text, cut to the slot and terminated.
int32_t WriteSlot(uint32_t slot_address, int32_t slot_bytes, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(slot_bytes - 1));
  std::memcpy(GuestToHost(slot_address), text.data(), n);
  Store<uint8_t>(slot_address + uint32_t(n), 0);
  return int32_t(n);
}

std::string GuestText(uint32_t address) { return rex::ReadGuestString(address, kFormatTextLimit); }

}  // namespace

int32_t FormatLapTime(uint32_t record, int32_t slot, int32_t t) {
  const Parts p = Split(t);
  const std::array<console::PrintfArg, 3> args{p.minutes, p.seconds, p.thousandths};
  const uint32_t at = record + uint32_t(offsetof(LapPanelRecord, timeTexts)) + uint32_t(kTimeSlotBytes * (slot & 1));
  return WriteSlot(at, kTimeSlotBytes, console::FormatPrintf(GuestText(kLapTimeFormat), args));
}

int32_t FormatLapTimeDelta(uint32_t record, int32_t slot, int32_t d) {
  const uint32_t sign = d >= 0 ? kLapDeltaPlus : kLapDeltaMinus;
  // The magnitude in 64 bits: that of the most negative difference fits.
  const Parts p = Split(d >= 0 ? int64_t(d) : -int64_t(d));
  const std::array<console::PrintfArg, 4> args{sign, p.minutes, p.seconds, p.thousandths};
  const uint32_t at = record + uint32_t(offsetof(LapPanelRecord, deltaTexts)) + uint32_t(kDeltaSlotBytes * (slot & 1));
  return WriteSlot(at, kDeltaSlotBytes, console::FormatPrintf(GuestText(kLapDeltaFormat), args));
}

void WriteLapPanelTexts() {
  rex::WriteGuestString(kLapTimeFormat, "%d:%02d.%03d");
  rex::WriteGuestString(kLapDeltaFormat, "%s%d:%02d.%03d");
  rex::WriteGuestString(kLapDeltaPlus, "+");
  rex::WriteGuestString(kLapDeltaMinus, "-");
}

void RegisterLapPanelRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kFormatLapTimeAddress, &rex::GuestAdapter<&FormatLapTime>);
  builder.Add(kFormatLapTimeDeltaAddress, &rex::GuestAdapter<&FormatLapTimeDelta>);
}

}  // namespace game

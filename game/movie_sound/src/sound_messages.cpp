/*
 * Delivers error messages and writes small decimal strings into guest memory. An error's text and
 * its optional detail are joined in a zeroed guest stack buffer, handed to the registered callback
 * if there is one, and then always sent to the status reporter. The number formatters stay within
 * the size given and end their text with a zero.
 */
#include "game/movie_sound/sound_messages.h"

#include <algorithm>
#include <cstring>

#include "game/media_platform/media_core.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// The text up to its first zero, at most `most` characters.
std::string_view Terminated(std::string_view text, std::size_t most) {
  text = text.substr(0, std::min(text.size(), most));
  // Without a zero, find returns the largest size value, and the minimum then keeps the whole
  // text.
  return text.substr(0, std::min(text.size(), text.find('\0')));
}

// The message (at most 255 characters) in a zeroed buffer on the caller's
// guest stack, to the callback and then to the status reporter.
void Deliver(std::string_view first, std::string_view second) {
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kSoundMessageLength + 1);
  char* text = reinterpret_cast<char*>(rex::GuestToHost(buffer));
  std::memset(text, 0, kSoundMessageLength + 1);
  first = Terminated(first, kSoundMessageLength);
  // The detail gets only the room the first text left: after 250 of 255 characters, 5 remain.
  second = Terminated(second, kSoundMessageLength - first.size());
  if (!first.empty()) std::memcpy(text, first.data(), first.size());
  if (!second.empty()) std::memcpy(text + first.size(), second.data(), second.size());
  // The channel is copied first, so a callback that resets the registration does not alter this
  // delivery.
  const SoundMessageChannel channel = *SoundMessages();
  if (channel.callback != 0) CallGuest<void>(channel.callback, uint32_t(channel.user), buffer);
  MwReportStatus("{}", std::string_view(text, first.size() + second.size()));
}

}  // namespace

void SoundPlayerFormatMessage(std::string_view text) { MwFormatMessage(text); }

void ReportSoundError(std::string_view text) { Deliver(text, {}); }

void ReportSoundErrorDetail(std::string_view text, std::string_view detail) { Deliver(text, detail); }

void ResetSoundMessages() {
  SoundMessages()->callback = 0;
  SoundMessages()->user = 0;
}

void FormatDecimal(int32_t value, uint32_t buffer, int32_t size) {
  if (size <= 0) return;
  // Digits least significant first, then the sign.
  char scratch[32];
  std::size_t count = 0;
  // Widened to 64 bits because the lowest 32-bit value has no positive counterpart in 32 bits.
  int64_t rest = value;
  const bool negative = rest < 0;
  if (negative) rest = -rest;
  do {
    scratch[count++] = char('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) scratch[count++] = '-';
  // Text that does not fit loses its last characters: -1234 in a buffer of 4 becomes "-12" and the
  // closing zero.
  const std::size_t n = std::min(count, std::size_t(size - 1));
  for (std::size_t i = 0; i < n; ++i) Store<uint8_t>(buffer + uint32_t(i), uint8_t(scratch[count - 1 - i]));
  Store<uint8_t>(buffer + uint32_t(n), 0);
}

void FormatNumberPair(int32_t first, int32_t second, uint32_t buffer, int32_t size) {
  if (size <= 0) return;
  FormatDecimal(first, buffer, size);
  uint32_t length = uint32_t(rex::GuestStringView(buffer, uint64_t(size)).size());
  // One byte is held back for the zero, so the separator is cut short in a nearly full buffer.
  const std::size_t separator = std::min(kNumberPairSeparator.size(), std::size_t(size) - length - 1);
  std::memcpy(rex::GuestToHost(buffer + length), kNumberPairSeparator.data(), separator);
  length += uint32_t(separator);
  Store<uint8_t>(buffer + length, 0);
  // The second number begins on the separator's closing zero and gets only the space that remains.
  FormatDecimal(second, buffer + length, size - int32_t(length));
}

}  // namespace game

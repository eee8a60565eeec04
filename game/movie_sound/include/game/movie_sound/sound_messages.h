// The sound player's message channel: where its problems become text. A
// report goes to the channel's own callback (when one is set) and to the media
// core's status reporter; the stream layer forwards its debug texts through
// the plain forwarding entry. Each report is built in a buffer on its
// caller's own guest stack, so reports of the server threads and of the game
// thread never mix. Also the decimal texts the reports put numbers in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// Block 43: the sound player's message channel and its demultiplexer table
// (the demultiplexer's header names where in it).
inline constexpr uint32_t kMovieSoundTablesBlock = OwnDataBlock(43);

// A report holds at most 255 characters; the media core keeps 127 of them.
inline constexpr std::size_t kSoundMessageLength = 255;
// Between the two numbers of a pair.
inline constexpr std::string_view kNumberPairSeparator = " / ";

struct SoundMessageChannel {
  be<uint32_t> callback;  // 0: routine (user word, message text), 0 = none
  be<uint32_t> user;      // 4
};
static_assert(sizeof(SoundMessageChannel) == 8);

inline constexpr uint32_t kSoundMessageChannelAddress = kMovieSoundTablesBlock;
inline GuestRef<SoundMessageChannel> SoundMessages() {
  return GuestRef<SoundMessageChannel>(kSoundMessageChannelAddress);
}

// The text, unchanged, to the media core's message channel (127 characters
// reach its log).
void SoundPlayerFormatMessage(std::string_view text);
// The text (up to its first zero, 255 characters at most) to the callback and
// then to the media core's status reporter, as plain text.
void ReportSoundError(std::string_view text);
// The text followed by the detail (a file name, a pair of numbers), 255
// characters at most in all, reported as ReportSoundError does.
void ReportSoundErrorDetail(std::string_view text, std::string_view detail);
// Clears the callback and its user word.
void ResetSoundMessages();

// The value in decimal (a minus sign before a negative one) at the guest
// buffer: at most size - 1 characters, most significant first, then a zero.
// A size of 0 or less writes nothing.
void FormatDecimal(int32_t value, uint32_t buffer, int32_t size);
// Value 1, the separator, value 2: at most size - 1 characters, terminated.
void FormatNumberPair(int32_t first, int32_t second, uint32_t buffer, int32_t size);

}  // namespace game

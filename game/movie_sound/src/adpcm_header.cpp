// The player's ADPCM stream header: its field readers, the opener that fills
// a decoder and prepares its job, the scramble words, and the dispatcher over
// all five header kinds.
#include <cstddef>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/movie_sound/sound_headers.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {


// Recognises a sound header, reads its fields and, for ADPCM, fills the decoder and readies its
// job. ParseSoundHeader clears the info fields and hands over to the opener whose tag matches;
// OpenAdpcmSound then runs the field readers in turn and passes scramble words, filter and
// histories to the job. Openers work on a buffer that may still be filling: OpenAdpcmSound returns
// the header size when done, 0 while bytes are lacking and -1 to refuse. The readers check both
// the bytes present and the length the header declares, which leaves out its first four bytes.
uint16_t HeaderWord(uint32_t bytes, int32_t at) { return Load<uint16_t>(bytes + uint32_t(at)); }
uint32_t HeaderLong(uint32_t bytes, int32_t at) { return Load<uint32_t>(bytes + uint32_t(at)); }
uint8_t HeaderByte(uint32_t bytes, int32_t at) { return Load<uint8_t>(bytes + uint32_t(at)); }

bool HasTag(uint32_t bytes) { return HeaderWord(bytes, offsetof(AdpcmStreamHeader, tag)) == kAdpcmHeaderTag; }
// L, compared as a signed 16-bit value.
int32_t Length(uint32_t bytes) { return int16_t(HeaderWord(bytes, offsetof(AdpcmStreamHeader, length))); }
int32_t Version(uint32_t bytes) { return HeaderByte(bytes, offsetof(AdpcmStreamHeader, version)); }
// Exactly 4 selects the longer layout for the loop and info readers, while ReadAdpcmHistories and
// SelectScrambleWords test for 4 or above.
bool IsVersion4(uint32_t bytes) { return Version(bytes) == 4; }
int32_t LoopBase(uint32_t bytes) { return IsVersion4(bytes) ? kAdpcmLoopBaseVersion4 : kAdpcmLoopBase; }

// The checks the version, loop and info readers share.
int32_t CheckVersioned(uint32_t bytes, int32_t length) {
  // The two limits describe the same extent, since the declared length omits four bytes: 16
  // declared means 20 in the buffer. The first test must precede the tag and length reads, which
  // would otherwise go past the buffer.
  if (length < 20) return -1;
  if (!HasTag(bytes)) return -2;
  if (Length(bytes) < 16) return -1;
  return 0;
}

void ReportMissingCodec(int32_t encoding) {
  GuestStackFrame frame;
  const uint32_t number = frame.Allocate(16);
  FormatDecimal(encoding, number, 16);
  ReportSoundErrorDetail("sound decoder: no codec for the stream's encoding ",
                         rex::GuestStringView(number, 16));
}

OnceFlag dropped_loop_logged;

// A loop that never ends or reaches past the track is no loop.
void CheckLoop(SoundDecoder& d) {
  if (d.loopFlag != 1) return;
  const int32_t start = d.loopStart, end = d.loopEnd, total = d.totalFrames;
  // The end may equal the track length: in a track of 1000 frames a loop from 0 to 1000 stays,
  // while 500 to 500 or 0 to 1001 is dropped.
  if (start >= 0 && end > start && end <= total) return;
  // Cleared ahead of the logging test, so a bad loop is dropped whether or not it is reported.
  d.loopFlag = 0;
  if (!dropped_loop_logged.First()) return;
  if (auto* log = CoreLogger()) {
    log->warn("[movie] sound: a loop from frame {} to {} of a track of {} frames is dropped", start, end, total);
  }
}

}  // namespace

// Fills the fixed fields and checks just the length and tag. Frame size, depth and channel count
// are sign-extended bytes and may hold odd values, so the caller has to judge them before use.
int32_t ReadAdpcmHeaderCore(uint32_t bytes, int32_t length, AdpcmHeaderCore& core) {
  if (length < 16) return -1;
  if ((HeaderByte(bytes, 0) << 8 | HeaderByte(bytes, 1)) != kAdpcmHeaderTag) return -2;
  core.headerSize = uint16_t(HeaderWord(bytes, offsetof(AdpcmStreamHeader, length)) + 4);
  core.encoding = HeaderByte(bytes, offsetof(AdpcmStreamHeader, encoding));
  core.frameBytes = int8_t(HeaderByte(bytes, offsetof(AdpcmStreamHeader, frameBytes)));
  core.bitsPerSample = int8_t(HeaderByte(bytes, offsetof(AdpcmStreamHeader, bitsPerSample)));
  core.channelCount = int8_t(HeaderByte(bytes, offsetof(AdpcmStreamHeader, channelCount)));
  core.sampleRate = HeaderLong(bytes, offsetof(AdpcmStreamHeader, sampleRate));
  core.totalFrames = int32_t(HeaderLong(bytes, offsetof(AdpcmStreamHeader, totalFrames)));
  // The 16 bits taken off are the frame's scale word. A frame of 18 bytes at 4 bits gives (144 -
  // 16) / 4 = 32 samples. A depth of 0 yields 0 rather than a division by zero.
  core.samplesPerBlock = core.bitsPerSample == 0 ? 0 : (8 * core.frameBytes - 16) / core.bitsPerSample;
  return 0;
}

int32_t ReadAdpcmCutoff(uint32_t bytes, int32_t length, uint16_t& cutoff) {
  if (length < 18) return -1;
  if (!HasTag(bytes)) return -2;
  if (Length(bytes) < 14) return -1;
  cutoff = HeaderWord(bytes, offsetof(AdpcmStreamHeader, cutoff));
  return 0;
}

int32_t ReadAdpcmVersion(uint32_t bytes, int32_t length, uint8_t& version, uint8_t& mode) {
  if (const int32_t r = CheckVersioned(bytes, length); r != 0) return r;
  version = uint8_t(Version(bytes));
  mode = HeaderByte(bytes, offsetof(AdpcmStreamHeader, scrambleMode));
  return 0;
}

// Unlike the other readers this one reports each failure as -1, a missing tag included.
int32_t ReadAdpcmHistories(uint32_t bytes, int32_t length, AdpcmHistories& histories) {
  if (length < 20 || !HasTag(bytes) || Length(bytes) < 16) return -1;
  // Headers below version 4 are read as having no histories, so zeros are a success and decoding
  // starts from silence.
  if (Version(bytes) < 4) {
    histories = {};
    return 0;
  }
  if (length < 32 || Length(bytes) < 28) return -1;
  histories.newest[0] = int16_t(HeaderWord(bytes, offsetof(AdpcmStreamHeader, newest1)));
  histories.older[0] = int16_t(HeaderWord(bytes, offsetof(AdpcmStreamHeader, older1)));
  histories.newest[1] = int16_t(HeaderWord(bytes, offsetof(AdpcmStreamHeader, newest2)));
  histories.older[1] = int16_t(HeaderWord(bytes, offsetof(AdpcmStreamHeader, older2)));
  return 0;
}

int32_t ReadAdpcmLoop(uint32_t bytes, int32_t length, AdpcmLoop& loop) {
  // Set before any check because OpenAdpcmSound ignores the return value and goes by this flag.
  loop.flag = 0;
  if (const int32_t r = CheckVersioned(bytes, length); r != 0) return r;
  const bool v4 = IsVersion4(bytes);
  // The version 4 layout runs 12 bytes longer, hence 60 against 48 in the buffer and 56 against 44
  // declared.
  if (length < (v4 ? 60 : 48) || Length(bytes) < (v4 ? 56 : 44)) return -1;
  const int32_t b = LoopBase(bytes);
  loop.word1 = int16_t(HeaderWord(bytes, b + offsetof(AdpcmLoopBlock, word1)));
  loop.flag = HeaderWord(bytes, b + offsetof(AdpcmLoopBlock, flag));
  // The flag keeps the value read even on this failure. The sample and byte positions are filled
  // only when it is 1.
  if (loop.flag != 1) return -2;
  loop.word2 = HeaderWord(bytes, b + offsetof(AdpcmLoopBlock, word2));
  loop.startSample = int32_t(HeaderLong(bytes, b + offsetof(AdpcmLoopBlock, startSample)));
  loop.startByte = int32_t(HeaderLong(bytes, b + offsetof(AdpcmLoopBlock, startByte)));
  loop.endSample = int32_t(HeaderLong(bytes, b + offsetof(AdpcmLoopBlock, endSample)));
  loop.endByte = int32_t(HeaderLong(bytes, b + offsetof(AdpcmLoopBlock, endByte)));
  return 0;
}

int32_t ReadAdpcmInfoChunk(uint32_t bytes, int32_t length, AdpcmInfo& info) {
  info.word = 0;
  if (const int32_t r = CheckVersioned(bytes, length); r != 0) return r;
  const bool v4 = IsVersion4(bytes);
  if (length < (v4 ? 72 : 60) || Length(bytes) < (v4 ? 68 : 56)) return -1;
  // The info chunk follows the loop block if there is one, and a nonzero flag counts as one. It
  // starts at 24 without a loop and 44 with one; in version 4 those become 36 and 56.
  const int32_t t = (v4 ? 36 : 24) + (HeaderWord(bytes, LoopBase(bytes) + offsetof(AdpcmLoopBlock, flag)) != 0 ? 20 : 0);
  // The start depends on the loop flag, so the whole chunk has to be measured against the buffer
  // again here.
  if (length < t + int32_t(sizeof(AdpcmInfoChunk))) return -1;
  if (HeaderLong(bytes, t + offsetof(AdpcmInfoChunk, tag)) != kAdpcmInfoTag) return -2;
  info.word = HeaderLong(bytes, t + offsetof(AdpcmInfoChunk, word));
  std::memcpy(info.bytes, rex::GuestToHost(bytes + uint32_t(t + offsetof(AdpcmInfoChunk, bytes))), sizeof(info.bytes));
  info.value = HeaderWord(bytes, t + offsetof(AdpcmInfoChunk, value));
  info.pair[0] = HeaderWord(bytes, t + offsetof(AdpcmInfoChunk, pair));
  info.pair[1] = HeaderWord(bytes, t + offsetof(AdpcmInfoChunk, pair) + 2);
  return 0;
}

int32_t CheckAdpcmEndChunk(uint32_t bytes, int32_t length, uint16_t& chunk_size) {
  if (length < kAdpcmEndChunkCheckBytes) return -1;
  if (HeaderWord(bytes, offsetof(AdpcmEndChunk, tag)) != kAdpcmEndTag) return -2;
  // The declared length leaves out the chunk's own fixed part, which is added back. On failure
  // chunk_size is not written.
  chunk_size = uint16_t(HeaderWord(bytes, offsetof(AdpcmEndChunk, length)) + sizeof(AdpcmEndChunk));
  return 0;
}

int32_t FindAdpcmHeaderTag(uint32_t bytes, int32_t length, uint16_t& offset) {
  // Looks at even offsets and needs both tag bytes inside the buffer: a length of 5 tests offsets
  // 0 and 2. A tag at an odd offset is not found.
  for (int32_t at = 0; at + 1 < length; at += 2) {
    if (HeaderWord(bytes, at) == kAdpcmHeaderTag) {
      offset = uint16_t(at);
      return 0;
    }
  }
  offset = 0;
  return -1;
}

// Returns 0 until enough bytes are there to tell the kinds apart, the opener's own result on a
// match, and -1 when no kind matches.
int32_t ParseSoundHeader(uint32_t decoder, uint32_t bytes, int32_t length) {
  SoundDecoder& d = DecoderAt(decoder);
  // Info fields are reset first because the info chunk is optional; a header without one would
  // otherwise leave the previous sound's values in the decoder.
  d.infoWord = 0;
  d.infoValue = 0;
  d.infoPair[0] = kNoPan;
  d.infoPair[1] = kNoPan;
  std::memset(d.infoBytes, 0, sizeof(d.infoBytes));
  // Every detector compares the first 12 bytes.
  if (length < kDetectorBytes) return 0;
  if (HasTag(bytes)) return OpenAdpcmSound(decoder, bytes, length);
  if (IsRawPcmHeader(bytes)) return OpenRawPcmSound(decoder, bytes, length);
  if (IsWaveHeader(bytes)) return OpenWaveSound(decoder, bytes, length);
  if (IsAiffHeader(bytes)) return OpenAiffSound(decoder, bytes, length);
  if (IsSndHeader(bytes)) return OpenSndSound(decoder, bytes, length);
  return -1;
}

int32_t OpenAdpcmSound(uint32_t decoder, uint32_t bytes, int32_t length) {
  SoundDecoder& d = DecoderAt(decoder);
  d.headerRead = 1;
  AdpcmHeaderCore core;
  // Fewer than 16 bytes means the core is still arriving, so 0 asks for more. With 16 or more
  // present, failure means a wrong tag.
  if (ReadAdpcmHeaderCore(bytes, length, core) != 0) return length < 16 ? 0 : -1;
  d.encoding = core.encoding;
  d.bytesPerFrame = core.frameBytes;
  d.bitsPerSample = core.bitsPerSample;
  d.channelCount = core.channelCount;
  d.sampleRate = core.sampleRate;
  d.totalFrames = core.totalFrames;
  d.samplesPerBlock = core.samplesPerBlock;
  const int32_t header_size = int16_t(core.headerSize);
  if (int8_t(core.encoding) > kLastBuiltInEncoding) {
    ReportMissingCodec(int8_t(core.encoding));
    return -1;
  }
  // The built-in codec's figures: other ones would read past the input run
  // and write past the planes.
  if (core.frameBytes != kAdpcmFrameBytes || core.bitsPerSample != kAdpcmBitsPerSample ||
      (core.channelCount != 1 && core.channelCount != 2) || core.sampleRate == 0 || core.totalFrames < 0 ||
      Length(bytes) < 0 || header_size <= 0) {
    return -1;
  }
  // The header is read when it is whole; a reader that fails then refuses it.
  if (length < header_size) return 0;
  uint8_t version = 0, mode = 0;
  if (ReadAdpcmVersion(bytes, length, version, mode) != 0) return -1;
  {
    GuestStackFrame frame;
    const uint32_t words = frame.Allocate(16);
    // The three words lie two bytes apart in one guest allocation, as state, multiplier and
    // addend, and are read back in that order.
    SelectScrambleWords(decoder, version, mode, core.totalFrames, words, words + 2, words + 4);
    SetAdpcmJobScramble(d.job, Load<uint16_t>(words), Load<uint16_t>(words + 2), Load<uint16_t>(words + 4));
  }
  uint16_t cutoff = 0;
  if (ReadAdpcmCutoff(bytes, length, cutoff) != 0) return -1;
  d.cutoff = cutoff;
  AdpcmHistories histories;
  if (ReadAdpcmHistories(bytes, length, histories) != 0) return -1;
  // Replaces the default coefficients that AllocAdpcmJob gave the job. The sample rate was checked
  // above to be nonzero.
  SetAdpcmJobFilter(d.job, int32_t(core.sampleRate), int16_t(cutoff));
  {
    GuestStackFrame frame;
    const uint32_t pairs = frame.Allocate(16);
    for (int c = 0; c < 2; ++c) {
      // Newest samples of both channels go at offsets 0 and 2, older ones at 4 and 6, because
      // SetAdpcmJobHistory reads the second channel two bytes after the first.
      Store<int16_t>(pairs + 2 * uint32_t(c), histories.newest[c]);
      Store<int16_t>(pairs + 4 + 2 * uint32_t(c), histories.older[c]);
    }
    SetAdpcmJobHistory(d.job, pairs, pairs + 4);
  }
  AdpcmLoop loop;
  // A header without a loop is valid, so the result is not tested.
  ReadAdpcmLoop(bytes, length, loop);
  d.loopWord1 = loop.word1;
  d.loopFlag = loop.flag;
  if (loop.flag == 1) {
    d.loopWord2 = loop.word2;
    d.loopStart = loop.startSample;
    d.loopStartByte = loop.startByte;
    d.loopEnd = loop.endSample;
    d.loopEndByte = loop.endByte;
  }
  // Needs totalFrames and the loop fields in place, so it has to come after the copies above.
  CheckLoop(d);
  AdpcmInfo info;
  if (ReadAdpcmInfoChunk(bytes, length, info) == 0) {
    d.infoWord = info.word;
    std::memcpy(d.infoBytes, info.bytes, sizeof(info.bytes));
    d.infoValue = info.value;
    d.infoPair[0] = info.pair[0];
    d.infoPair[1] = info.pair[1];
  }
  d.codecKind = kCodecAdpcm;
  d.writePosition = 0;
  // The working copies are set last, once nothing further can refuse the header.
  d.workChannels = d.channelCount;
  d.workBytesPerFrame = d.bytesPerFrame;
  d.workSamplesPerBlock = d.samplesPerBlock;
  d.workOutput = d.outputBuffer;
  d.workCapacity = d.outputCapacity;
  d.workDistance = d.planeDistance;
  return header_size;
}

// Picks the words by version and mode: zeros below version 4 or mode 8, words derived from the
// track length from mode 16 up, and the decoder's own words for modes 8 to 15. Zeros keep the
// sequence at 0, so scales are read unchanged.
int32_t SelectScrambleWords(uint32_t decoder, uint32_t version, uint32_t mode, int32_t total_frames, uint32_t state,
                            uint32_t multiplier, uint32_t addend) {
  version &= 0xFF;
  mode &= 0xFF;
  if (version < 4 || mode < 8) {
    Store<uint16_t>(state, 0);
    Store<uint16_t>(multiplier, 0);
    Store<uint16_t>(addend, 0);
    return 0;
  }
  if (mode >= 16) {
    GuestStackFrame frame;
    const uint32_t key = frame.Allocate(32);
    // Zero padding gives at least eight characters, so 12345 becomes 00012345. A longer number is
    // cut to the key length by the copy below.
    const std::string text = fmt::format("{:08d}", total_frames);
    std::memcpy(rex::GuestToHost(key), text.data(), kScrambleKeyLength);
    return DeriveScrambleWords(key, kScrambleKeyLength, state, multiplier, addend);
  }
  SoundDecoder& d = DecoderAt(decoder);
  // Three zero words count as unset. The defaults are copied into the decoder itself, so it keeps
  // them even if the module's defaults change later.
  if (d.scramble[0] == 0 && d.scramble[1] == 0 && d.scramble[2] == 0) {
    for (int i = 0; i < 3; ++i) d.scramble[i] = SoundDecoderWords()->defaultScramble[i];
  }
  Store<uint16_t>(state, d.scramble[0]);
  Store<uint16_t>(multiplier, d.scramble[1]);
  Store<uint16_t>(addend, d.scramble[2]);
  return 0;
}

int32_t DeriveScrambleWords(uint32_t key, int32_t length, uint32_t state, uint32_t multiplier, uint32_t addend) {
  Store<uint16_t>(state, 0);
  Store<uint16_t>(multiplier, 0);
  Store<uint16_t>(addend, 0);
  // An absent or empty key leaves the three words at 0, which turns scrambling off.
  if (key == 0 || length <= 0) return 0;
  uint32_t hash = kScrambleKeyBasis;
  for (int32_t i = 0; i < length; ++i) {
    // The byte is mixed in before the multiplication, and the 32-bit product wraps; both shape the
    // result and must stay as they are.
    hash = (hash ^ Load<uint8_t>(key + uint32_t(i))) * kScrambleKeyPrime;
  }
  Store<uint16_t>(state, uint16_t(hash & 0x7FFF));
  // The multiplier is always one more than a multiple of 4 and the addend below is odd, which lets
  // the 15-bit sequence visit all 32768 states before repeating. A hash of 0x12345678 gives state
  // 0x5678, multiplier 0x2469 and addend 0x091B.
  Store<uint16_t>(multiplier, uint16_t(((hash >> 15) & 0x7FFC) | 1));
  Store<uint16_t>(addend, uint16_t(((hash >> 17) & 0x7FFE) | 1));
  return 0;
}

}  // namespace game

// The headers a sound decoder opens: the player's own ADPCM stream header
// (a big-endian chunk tagged 0x8000 with its loop block and info chunk, the
// end chunk tagged 0x8001) and the plain formats raw PCM, RIFF WAVE, AIFF and
// ".snd". Sound files are outside input: every reader stays inside the bytes
// it is given. An opener gives the header size, 0 while bytes are missing
// and -1 for a header it refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/movie_sound/sound_decoder.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint16_t kAdpcmHeaderTag = 0x8000;
inline constexpr uint16_t kAdpcmEndTag = 0x8001;
inline constexpr uint32_t kAdpcmInfoTag = 0x41494E46;  // "AINF"
// The fields of the built-in codec's frames.
inline constexpr int32_t kAdpcmBitsPerSample = 4;
// The encoding bytes above this need an external codec.
inline constexpr int8_t kLastBuiltInEncoding = 4;

// The key of scramble modes 16 and above: the total sample frames as eight
// decimal digits (the first eight characters of the text).
inline constexpr int32_t kScrambleKeyLength = 8;
// The key set-up: an FNV-1a hash of the key's characters, from which the
// start state, the multiplier (1 modulo 4) and the addend (odd) are cut.
inline constexpr uint32_t kScrambleKeyBasis = 2166136261u;
inline constexpr uint32_t kScrambleKeyPrime = 16777619u;

// The plain formats' tags (the standard ones).
inline constexpr uint32_t kRiffTag = 0x52494646;        // "RIFF"
inline constexpr uint32_t kWaveTag = 0x57415645;        // "WAVE"
inline constexpr uint32_t kWaveFormatTag = 0x666D7420;  // "fmt "
inline constexpr uint32_t kWaveDataTag = 0x64617461;    // "data"
inline constexpr uint32_t kFormTag = 0x464F524D;        // "FORM"
inline constexpr uint32_t kAiffTag = 0x41494646;        // "AIFF"
inline constexpr uint32_t kCommonTag = 0x434F4D4D;      // "COMM"
inline constexpr uint32_t kSoundDataTag = 0x53534E44;   // "SSND"
inline constexpr uint32_t kSndTag = 0x2E736E64;         // ".snd"
inline constexpr uint32_t kSndOldTag = 0x2E736400;      // ".sd\0"
// The AIFF reader waits for this many header bytes.
inline constexpr int32_t kAiffHeaderBytes = 4096;
// A WAVE header's tags are looked for in this many bytes before it is
// refused.
inline constexpr int32_t kWaveHeaderBytes = 4096;
// What the detectors compare.
inline constexpr int32_t kDetectorBytes = 12;

// The ADPCM stream header's fields (big-endian; offsets from its first
// byte). The header occupies `length` + 4 bytes. Version 4 adds the
// channels' initial histories and moves the loop block to 32 (else 20).
struct AdpcmStreamHeader {
  be<uint16_t> tag;       // kAdpcmHeaderTag
  be<uint16_t> length;    // L
  uint8_t encoding;       // signed: above kLastBuiltInEncoding needs an external codec
  uint8_t frameBytes;     // one channel's frame
  uint8_t bitsPerSample;  // signed
  uint8_t channelCount;
  be<uint32_t> sampleRate;
  be<uint32_t> totalFrames;  // sample frames per channel
  be<uint16_t> cutoff;       // Hz, for the prediction coefficients
  uint8_t version;
  uint8_t scrambleMode;
  uint8_t unread[4];
  be<int16_t> newest1, older1, newest2, older2;  // version 4 and above
};
static_assert(sizeof(AdpcmStreamHeader) == 32);
static_assert(offsetof(AdpcmStreamHeader, sampleRate) == 8);
static_assert(offsetof(AdpcmStreamHeader, cutoff) == 16);
static_assert(offsetof(AdpcmStreamHeader, version) == 18);
static_assert(offsetof(AdpcmStreamHeader, newest1) == 24);
inline constexpr int32_t kAdpcmLoopBase = 20;
inline constexpr int32_t kAdpcmLoopBaseVersion4 = 32;
// The loop block at the loop base.
struct AdpcmLoopBlock {
  be<int16_t> word1;
  be<uint16_t> flag;  // 1: a loop; any non-zero value moves the info chunk
  uint8_t unread[2];
  be<uint16_t> word2;
  be<int32_t> startSample, startByte, endSample, endByte;  // bytes from the header's first byte
};
static_assert(sizeof(AdpcmLoopBlock) == 24);
// The info chunk, at 36 (version 4) or 24, plus 20 when the loop flag is
// non-zero.
struct AdpcmInfoChunk {
  be<uint32_t> tag;  // kAdpcmInfoTag
  be<uint32_t> word;
  uint8_t bytes[16];
  be<uint16_t> value;  // the track's level
  uint8_t unread[2];
  be<uint16_t> pair[2];  // the channels' pans
};
static_assert(sizeof(AdpcmInfoChunk) == 32);
static_assert(offsetof(AdpcmInfoChunk, value) == 24);
// The end chunk: it occupies `length` + 4 bytes.
struct AdpcmEndChunk {
  be<uint16_t> tag;  // kAdpcmEndTag
  be<uint16_t> length;
};
static_assert(sizeof(AdpcmEndChunk) == 4);
inline constexpr int32_t kAdpcmEndChunkCheckBytes = 16;

// The field readers: 0 read, -1 too short (or a field out of range), -2 a
// wrong tag.
struct AdpcmHeaderCore {
  uint16_t headerSize = 0;  // L + 4
  uint8_t encoding = 0;
  int8_t frameBytes = 0;
  int8_t bitsPerSample = 0;
  int8_t channelCount = 0;
  uint32_t sampleRate = 0;
  int32_t totalFrames = 0;
  int32_t samplesPerBlock = 0;
};
struct AdpcmHistories {
  int16_t newest[2] = {0, 0};  // by channel
  int16_t older[2] = {0, 0};
};
struct AdpcmLoop {
  int32_t word1 = 0;
  uint16_t flag = 0;
  uint16_t word2 = 0;
  int32_t startSample = 0, startByte = 0, endSample = 0, endByte = 0;
};
struct AdpcmInfo {
  uint32_t word = 0;
  uint8_t bytes[16] = {};
  uint16_t value = 0;
  uint16_t pair[2] = {kNoPan, kNoPan};
};
int32_t ReadAdpcmHeaderCore(uint32_t bytes, int32_t length, AdpcmHeaderCore& core);
int32_t ReadAdpcmCutoff(uint32_t bytes, int32_t length, uint16_t& cutoff);
int32_t ReadAdpcmVersion(uint32_t bytes, int32_t length, uint8_t& version, uint8_t& mode);
int32_t ReadAdpcmHistories(uint32_t bytes, int32_t length, AdpcmHistories& histories);
// Clears the flag first; -2 for a flag other than 1 (after word 1 and the
// flag are read).
int32_t ReadAdpcmLoop(uint32_t bytes, int32_t length, AdpcmLoop& loop);
// Clears the info word first.
int32_t ReadAdpcmInfoChunk(uint32_t bytes, int32_t length, AdpcmInfo& info);
int32_t CheckAdpcmEndChunk(uint32_t bytes, int32_t length, uint16_t& chunk_size);
// 0 and the offset of the first header tag at an even offset; -1 and 0.
int32_t FindAdpcmHeaderTag(uint32_t bytes, int32_t length, uint16_t& offset);

// The header dispatcher: the ADPCM stream header, else the first plain
// format whose detector matches. The header size; 0 while bytes are
// missing; -1 for no known header or one refused.
int32_t ParseSoundHeader(uint32_t decoder, uint32_t bytes, int32_t length);
int32_t OpenAdpcmSound(uint32_t decoder, uint32_t bytes, int32_t length);
// The three scramble words (start state, multiplier, addend) at the places.
int32_t SelectScrambleWords(uint32_t decoder, uint32_t version, uint32_t mode, int32_t total_frames, uint32_t state,
                            uint32_t multiplier, uint32_t addend);
int32_t DeriveScrambleWords(uint32_t key, int32_t length, uint32_t state, uint32_t multiplier, uint32_t addend);

// The plain formats: detectors (1 match), openers, parsers.
int32_t IsRawPcmHeader(uint32_t bytes);
int32_t IsWaveHeader(uint32_t bytes);
int32_t IsAiffHeader(uint32_t bytes);
int32_t IsSndHeader(uint32_t bytes);
int32_t OpenRawPcmSound(uint32_t decoder, uint32_t bytes, int32_t length);
int32_t OpenWaveSound(uint32_t decoder, uint32_t bytes, int32_t length);
int32_t OpenAiffSound(uint32_t decoder, uint32_t bytes, int32_t length);
int32_t OpenSndSound(uint32_t decoder, uint32_t bytes, int32_t length);

// What a plain parser found; its result 0, -1 refused, or kHeaderBytesMissing.
struct PlainLayout {
  int8_t bitsPerSample = 0;
  int8_t channelCount = 0;
  int8_t bytesPerFrame = 0;
  int32_t samplesPerBlock = 1;
  uint32_t sampleRate = 0;
  int32_t totalFrames = 0;
  int16_t headerSize = 0;
  int16_t sampleFormat = -1;  // -1: unset
};
inline constexpr int32_t kHeaderBytesMissing = 1;
int32_t ParseRawPcmHeader(uint32_t bytes, int32_t length, PlainLayout& layout);
int32_t ParseWaveHeader(uint32_t bytes, int32_t length, PlainLayout& layout);
// The address of the first sample, 0 when refused or (with `missing` set)
// when the chunks lie past the bytes given.
uint32_t ParseAiffHeader(uint32_t bytes, int32_t length, PlainLayout& layout, bool& missing);
int32_t ReadAiffLayout(uint32_t bytes, int32_t length, PlainLayout& layout);
uint32_t ParseSndHeader(uint32_t bytes, int32_t length, PlainLayout& layout, bool& missing);
int32_t ReadSndLayout(uint32_t bytes, int32_t length, PlainLayout& layout);

}  // namespace game

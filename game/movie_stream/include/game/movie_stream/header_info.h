// The stream handle's copy of its movie header (MovieHeaderInfo: a digest
// of 36 words, the header's length and its bytes), filled from the private
// stream 2 packet that carries the header block; the helpers that turn the
// header queries into plain values; the exchange with an attached
// AttachedPlaybackInfo (attached_info.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/movie_header.h"
#include "game/movie_stream/stream_handle.h"
#include "game/support/guest.h"

namespace game {

struct MovieHeaderInfo {
  be<int32_t> valid;             // 0: 1 once the digest was filled
  be<int32_t> versionMajor;      // 1
  be<int32_t> versionMinor;      // 2
  be<int32_t> headerWord180;     // 3
  be<int32_t> headerWord128;     // 4
  be<int32_t> headerByte132;     // 5
  be<int32_t> headerValue136;    // 6: 2 when refused
  be<int32_t> headerWord140;     // 7
  be<int32_t> headerByte176;     // 8
  be<int32_t> headerByte177;     // 9
  be<int32_t> headerByte178;     // 10
  be<int32_t> headerByte179;     // 11
  be<int32_t> headerWord184;     // 12
  be<int32_t> headerWord188;     // 13
  be<int32_t> headerWord192;     // 14
  be<int32_t> privateStream1Id;  // 15
  be<int32_t> privateStream2Id;  // 16
  be<int32_t> audioStreamId;     // 17
  be<int32_t> videoStreamId;     // 18
  be<int32_t> audioByte25;       // 19: the audio digest (words 19-22)
  be<int32_t> audioByte26;       // 20
  be<int32_t> audioByte27;       // 21
  be<int32_t> audioWord28;       // 22
  be<int32_t> videoByte25;       // 23: the video digest (words 23-35)
  be<int32_t> videoValue26;      // 24
  be<int32_t> videoWidth;        // 25
  be<int32_t> videoHeight;       // 26
  be<int32_t> videoFrameRate;    // 27: frames per 1,000 s
  be<int32_t> videoExtended;     // 28
  be<int32_t> videoByte33;       // 29
  be<int32_t> videoByte34;       // 30
  be<int32_t> videoBit35Low;     // 31: bit 0 of byte 35
  be<int32_t> videoBit35High;    // 32: bit 4 of byte 35
  be<int32_t> videoByte36;       // 33
  be<int32_t> videoByte37;       // 34
  be<int32_t> videoByte38;       // 35
  be<int32_t> headerLength;      // 36: 0 to 2,048
  uint8_t headerBytes[kMovieHeaderBlockSize];  // 148: from its pack start code on
};
static_assert(offsetof(MovieHeaderInfo, headerByte177) == 9 * 4);
static_assert(offsetof(MovieHeaderInfo, audioByte25) == 19 * 4);
static_assert(offsetof(MovieHeaderInfo, videoByte25) == 23 * 4);
static_assert(offsetof(MovieHeaderInfo, videoExtended) == 28 * 4);
static_assert(offsetof(MovieHeaderInfo, headerLength) == 36 * 4);
static_assert(sizeof(MovieHeaderInfo) == kMovieHeaderInfoSize);

// The handle's stream information words 9-11 mirror digest words 9-11.
inline constexpr uint32_t kHeaderMirrorWord = 9;

inline uint32_t HeaderInfoOf(uint32_t stream) { return rex::HostToGuest(StreamAt(stream).headerInfo); }
inline MovieHeaderInfo& HeaderInfoAt(uint32_t info) { return *GuestRef<MovieHeaderInfo>(info); }

// --- Registry start-up and header helpers --------------------------------------------------

void InitHeaderRegistry();
void FinalizeHeaderRegistry();
int32_t CheckHeaderBlock(uint32_t block, uint32_t size);
using HeaderQuery = int32_t (*)(uint32_t slot, uint32_t result);
using StreamQuery = int32_t (*)(uint32_t slot, uint32_t stream_id, uint32_t result);
int32_t QueryHeaderValue(uint32_t slot, HeaderQuery query);
int32_t QueryStreamValue(uint32_t slot, uint32_t stream_id, StreamQuery query);
int32_t FindFirstStreamId(uint32_t slot, int32_t low, int32_t high);
void ReadHeaderWords(uint32_t slot, uint32_t info);
uint32_t GetAttachedHeaderInfo(uint32_t stream);
void CopyHeaderInfo(uint32_t destination, uint32_t source);
void ExportHeaderInfo(uint32_t stream);
void CopyHeaderDisplayWords(uint32_t stream);
int32_t GetHeaderVersion(uint32_t stream);
int32_t GetExtendedVideoValue(uint32_t stream);
void ClearHeaderInfoFlags(uint32_t info);
void ClearHeaderInfoValid(uint32_t info);
int32_t IsPrivateStream2Code(uint32_t address);
uint32_t ReadBigEndian32(uint32_t address);

// --- Header information ---------------------------------------------------------------

// A private stream 2 payload (number 2) whose packet and pack headers lie in
// front of it is offered as the movie header: 1 when it is one (*stored is
// then StoreMovieHeader's result), else 0. `span_start` is the first byte
// of the buffer the payload came from: nothing before it is read.
int32_t TakeHeaderPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, uint32_t stored,
                         uint32_t span_start);
int32_t StoreMovieHeader(uint32_t stream, uint32_t data, int32_t length);
void LoadAttachedHeader(uint32_t stream);
void ParseStoredHeader(uint32_t info);
void FillMovieHeaderInfo(uint32_t slot, uint32_t info);
void FillHeaderParameterWords(uint32_t slot, uint32_t words);
void FillHeaderAudioInfo(uint32_t slot, int32_t stream_id, uint32_t words);
void FillHeaderVideoInfo(uint32_t slot, int32_t stream_id, uint32_t words);
// Words 36 and 37 of a StreamStatistics block.
void GetStatisticsPair(uint32_t statistics, uint32_t first, uint32_t second);

}  // namespace game

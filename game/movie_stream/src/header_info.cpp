/*
 * Finds a movie header in a stream's packets or in an attached copy, keeps its raw bytes in the
 * stream's information block and decodes them into words. Packet data goes from TakeHeaderPacket
 * through a trial check to StoreMovieHeader, and both the stored and the attached route end in
 * ParseStoredHeader. Decoding borrows a slot of the header registry, runs the queries on it and
 * gives the slot back, so the registry has to be initialised first. The block's valid word is the
 * shared state: it is set once decoding is done, it makes the getters answer, and it keeps a later
 * header from replacing the first.
 */
#include "game/movie_stream/header_info.h"

#include <algorithm>
#include <cstring>

#include "console/crt.h"
#include "game/movie/movie_stream_services.h"
#include "game/movie_stream/attached_info.h"
#include "game/movie_stream/stream_controls.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kPrivateStream2Code = 0x000001BF;
constexpr int32_t kHeaderPackBytes = 12;
constexpr int32_t kHeaderValue136Refused = 2;

MovieHeaderInfo& Info(uint32_t info) { return HeaderInfoAt(info); }

void SetWord(uint32_t words, uint32_t index, int32_t value) { Store<int32_t>(words + 4 * index, value); }

}  // namespace

// --- Registry start-up and header helpers --------------------------------------------------

void InitHeaderRegistry() {
  HeaderRegistryInit(int32_t(kHeaderRegistrySlots), rex::HostToGuest(Headers()->slotStorage));
}

// Once the count is down to zero, the three words from the capacity on are cleared. With a
// capacity of 0, RegisterHeader refuses new blocks until the registry is initialised again.
void FinalizeHeaderRegistry() {
  HeaderRegistry& r = *Headers();
  r.startCount = r.startCount - 1;
  if (r.startCount <= 0) ClearThreeWords(kHeaderRegistryAddress + uint32_t(offsetof(HeaderRegistry, capacity)));
}

// Gives 1 when the block passes CheckMovieHeader, and 0 when it fails or the registry has no free
// slot. The slot is held just for the check. The result word lives in a guest stack frame because
// the queries write through guest addresses.
int32_t CheckHeaderBlock(uint32_t block, uint32_t size) {
  const uint32_t slot = RegisterHeader(block, size);
  if (slot == 0) return 0;
  GuestStackFrame frame;
  const uint32_t ok = frame.Allocate(4);
  Store<int32_t>(ok, 0);
  CheckMovieHeader(slot, ok);
  UnregisterHeader(slot);
  return Load<int32_t>(ok);
}

// A refused query becomes -1, whatever default it wrote to the word: GetHeaderField128 leaves 0
// there on an unusable header, yet the caller gets -1.
int32_t QueryHeaderValue(uint32_t slot, HeaderQuery query) {
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  return query(slot, word) != 0 ? Load<int32_t>(word) : -1;
}

int32_t QueryStreamValue(uint32_t slot, uint32_t stream_id, StreamQuery query) {
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  return query(slot, stream_id & 0xFF, word) != 0 ? Load<int32_t>(word) : -1;
}

// Both bounds are included, so equal bounds test a single id. 0 means that no id in the range is
// present, and also that the header is not usable.
int32_t FindFirstStreamId(uint32_t slot, int32_t low, int32_t high) {
  GuestStackFrame frame;
  const uint32_t present = frame.Allocate(4);
  for (int32_t id = low; id <= high; ++id) {
    if (HasStream(slot, uint32_t(id), present) != 0 && Load<int32_t>(present) != 0) return id;
  }
  return 0;
}

void ReadHeaderWords(uint32_t slot, uint32_t info) {
  MovieHeaderInfo& h = Info(info);
  h.headerWord128 = QueryHeaderValue(slot, &GetHeaderField128);
  h.headerByte132 = QueryHeaderValue(slot, &GetHeaderField132);
  const int32_t value136 = QueryHeaderValue(slot, &GetHeaderField136);
  // The value is a signed 16-bit field, so stored bytes FF FF read as -1 as well and become 2 just
  // like a refused query.
  h.headerValue136 = value136 == -1 ? kHeaderValue136Refused : value136;
  h.headerWord140 = QueryHeaderValue(slot, &GetHeaderField140);
}

// 0 tells callers to skip the copy: either nothing is attached, or the demux instance word is
// above zero.
uint32_t GetAttachedHeaderInfo(uint32_t stream) {
  const uint32_t attached = SyncBlockOf(stream).attachedInfo;
  if (attached == 0) return 0;
  if (GetDemuxInstanceWord(stream) > 0) return 0;
  return attached + uint32_t(offsetof(AttachedPlaybackInfo, headerInfo));
}

void CopyHeaderInfo(uint32_t destination, uint32_t source) {
  if (destination != source) std::memmove(GuestToHost(destination), GuestToHost(source), kMovieHeaderInfoSize);
}

void ExportHeaderInfo(uint32_t stream) {
  if (const uint32_t destination = GetAttachedHeaderInfo(stream); destination != 0) {
    CopyHeaderInfo(destination, HeaderInfoOf(stream));
  }
}

// Reads the decoded words, so it has to run after ParseStoredHeader.
void CopyHeaderDisplayWords(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  const MovieHeaderInfo& h = Info(HeaderInfoOf(stream));
  s.streamInfo[kHeaderMirrorWord] = h.headerByte177;
  s.streamInfo[kHeaderMirrorWord + 1] = h.headerByte178;
  s.streamInfo[kHeaderMirrorWord + 2] = h.headerByte179;
}

// Packs the pair into one number that compares in order: major 1 and minor 10 give 110. 0 means no
// valid header.
int32_t GetHeaderVersion(uint32_t stream) {
  const MovieHeaderInfo& h = Info(HeaderInfoOf(stream));
  if (h.valid == 0) return 0;
  return h.versionMajor * 100 + h.versionMinor;
}

int32_t GetExtendedVideoValue(uint32_t stream) {
  const MovieHeaderInfo& h = Info(HeaderInfoOf(stream));
  if (h.valid == 0 || h.videoExtended == 0) return -1;
  return h.videoByte33;
}

void ClearHeaderInfoFlags(uint32_t info) {
  MovieHeaderInfo& h = Info(info);
  h.valid = 0;
  h.versionMajor = 0;
  h.versionMinor = 0;
  h.headerWord180 = 0;
  h.headerLength = 0;
}

// Unlike ClearHeaderInfoFlags, this leaves the two version words as they were. Neither clears the
// stored bytes or the other decoded words, so these must not be read while valid is 0.
void ClearHeaderInfoValid(uint32_t info) {
  MovieHeaderInfo& h = Info(info);
  h.valid = 0;
  h.headerWord180 = 0;
  h.headerLength = 0;
}

int32_t IsPrivateStream2Code(uint32_t address) { return ReadBigEndian32(address) == kPrivateStream2Code ? 1 : 0; }

// Reads byte by byte, so neither the alignment of the address nor the host's byte order matters.
// Bytes 00 00 01 BF give 0x000001BF.
uint32_t ReadBigEndian32(uint32_t address) {
  const uint8_t* p = GuestToHost(address);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// --- Header information ---------------------------------------------------------------

int32_t TakeHeaderPacket(uint32_t stream, int32_t number, uint32_t payload, int32_t length, uint32_t stored,
                         uint32_t span_start) {
  // The return value says whether a header was recognised, and this word whether it was stored. A
  // repeated header gives 1 with 0 here, because StoreMovieHeader keeps the first valid one.
  Store<int32_t>(stored, 0);
  if (number != 2 || length < 0) return 0;
  // The look-backs stay inside the buffer the payload came from.
  auto inside = [&](uint32_t back) { return payload >= span_start && payload - span_start >= back; };
  // The distance from the start code to the payload, 6 or 8 bytes. Without a start code at either
  // place the packet is not a header.
  int32_t prefix = 0;
  if (inside(6) && IsPrivateStream2Code(payload - 6) != 0) {
    prefix = 6;
  } else if (inside(8) && IsPrivateStream2Code(payload - 8) != 0) {
    prefix = 8;
  } else {
    return 0;
  }
  // The checked block begins 12 bytes ahead of the start code, so those bytes must lie in the span
  // too. With a prefix of 6 and the payload at 0x1012, the block starts at 0x1000 and its size is
  // the length plus 18.
  if (!inside(uint32_t(prefix + kHeaderPackBytes))) return 0;
  const uint32_t start = payload - uint32_t(prefix + kHeaderPackBytes);
  const int32_t size = length + prefix + kHeaderPackBytes;
  if (CheckHeaderBlock(start, uint32_t(size)) == 0) return 0;
  Store<int32_t>(stored, StoreMovieHeader(stream, start, size));
  return 1;
}

int32_t StoreMovieHeader(uint32_t stream, uint32_t data, int32_t length) {
  const StreamCallbackArea& c = StreamAt(stream).callbacks;
  // The hook runs before the valid test and gets the unclamped length, so it also sees headers
  // that are then not stored.
  if (c.headerHook != 0) CallGuest<void>(c.headerHook, uint32_t(c.headerHookArg), data, length);
  const uint32_t info = HeaderInfoOf(stream);
  MovieHeaderInfo& h = Info(info);
  if (h.valid != 0) return 0;
  const int32_t n = std::clamp<int32_t>(length, 0, int32_t(kMovieHeaderBlockSize));
  MovieMemCopy(rex::HostToGuest(h.headerBytes), data, uint32_t(n));
  h.headerLength = n;
  // The order matters: the display words come from the decoded fields, and the export copies the
  // block with those fields filled in. The return value of 1 means that the bytes were stored,
  // even if decoding left valid at 0.
  ParseStoredHeader(info);
  CopyHeaderDisplayWords(stream);
  ExportHeaderInfo(stream);
  return 1;
}

// Copies the attached block and decodes its bytes again instead of relying on the copied words
// alone. Nothing changes when there is no attached source.
void LoadAttachedHeader(uint32_t stream) {
  const uint32_t source = GetAttachedHeaderInfo(stream);
  if (source == 0) return;
  const uint32_t info = HeaderInfoOf(stream);
  CopyHeaderInfo(info, source);
  ParseStoredHeader(info);
  CopyHeaderDisplayWords(stream);
}

void ParseStoredHeader(uint32_t info) {
  MovieHeaderInfo& h = Info(info);
  // The length word may come from an attached copy: it never reaches past
  // the bytes the block holds.
  const int32_t length = std::clamp<int32_t>(h.headerLength, 0, int32_t(kMovieHeaderBlockSize));
  // The slot refers to the bytes inside the information block itself. A length below the full
  // block size still gets a slot, but CheckMovieHeader then rejects it.
  const uint32_t slot = RegisterHeader(rex::HostToGuest(h.headerBytes), uint32_t(length));
  if (slot == 0) return;
  FillMovieHeaderInfo(slot, info);
  UnregisterHeader(slot);
}

void FillMovieHeaderInfo(uint32_t slot, uint32_t info) {
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(8);
  // This check must come first, because it sets the slot's state and version, which the later
  // queries test. On failure the information block is left as it was.
  if (CheckMovieHeader(slot, words) != 1 || Load<int32_t>(words) == 0) return;
  MovieHeaderInfo& h = Info(info);
  if (GetHeaderVersionPair(slot, words, words + 4) == 0) {
    Store<int32_t>(words, 0);
    Store<int32_t>(words + 4, 0);
  }
  h.versionMajor = Load<int32_t>(words);
  h.versionMinor = Load<int32_t>(words + 4);
  h.headerWord180 = GetHeaderField180(slot, words) != 0 ? Load<int32_t>(words) : 0;
  ReadHeaderWords(slot, info);
  FillHeaderParameterWords(slot, rex::HostToGuest(&h.headerByte176));
  h.privateStream1Id = FindFirstStreamId(slot, 0xBD, 0xBD);
  h.privateStream2Id = FindFirstStreamId(slot, 0xBF, 0xBF);
  h.audioStreamId = FindFirstStreamId(slot, 0xC0, 0xDF);
  h.videoStreamId = FindFirstStreamId(slot, 0xE0, 0xEF);
  FillHeaderAudioInfo(slot, h.audioStreamId, rex::HostToGuest(&h.audioByte25));
  FillHeaderVideoInfo(slot, h.videoStreamId, rex::HostToGuest(&h.videoByte25));
  // Set last, once the other words are in place. It means that the block passed the check, not
  // that its version answers queries: at version 109 the stream ids are 0 and most queried words
  // are -1.
  h.valid = 1;
}

// The order of the table is the layout of the output: the seven 32-bit words starting at
// headerByte176 must follow each other in this order.
void FillHeaderParameterWords(uint32_t slot, uint32_t words) {
  constexpr HeaderQuery kQueries[7] = {&GetHeaderField176, &GetHeaderField177, &GetHeaderField178, &GetHeaderField179,
                                       &GetHeaderField184, &GetHeaderField188, &GetHeaderField192};
  for (uint32_t i = 0; i < 7; ++i) SetWord(words, i, QueryHeaderValue(slot, kQueries[i]));
}

void FillHeaderAudioInfo(uint32_t slot, int32_t stream_id, uint32_t words) {
  // Without an audio stream the four words keep their earlier contents. The video words, in
  // contrast, are written even for id 0.
  if (stream_id == 0) return;
  constexpr StreamQuery kQueries[4] = {&GetAudioField25, &GetAudioField26, &GetAudioField27, &GetAudioField28};
  for (uint32_t i = 0; i < 4; ++i) SetWord(words, i, QueryStreamValue(slot, uint32_t(stream_id), kQueries[i]));
}

// Writes words 0 to 5 in any case and words 6 to 12 just for an extended stream. For id 0 the
// class test refuses the queries, so words 0 to 4 become -1 and word 5 becomes 0.
void FillHeaderVideoInfo(uint32_t slot, int32_t stream_id, uint32_t words) {
  const uint32_t id = uint32_t(stream_id);
  SetWord(words, 0, QueryStreamValue(slot, id, &GetVideoField25));
  SetWord(words, 1, QueryStreamValue(slot, id, &GetVideoField26));
  GuestStackFrame frame;
  const uint32_t size = frame.Allocate(8);
  if (GetVideoPictureSize(slot, id & 0xFF, size, size + 4) != 0) {
    SetWord(words, 2, Load<int32_t>(size));
    SetWord(words, 3, Load<int32_t>(size + 4));
  } else {
    SetWord(words, 2, -1);
    SetWord(words, 3, -1);
  }
  SetWord(words, 4, QueryStreamValue(slot, id, &GetVideoFrameRate));
  // The first size word is reused for the flag. GetStreamExtFlag does not touch it when it
  // refuses, for instance below version 110.
  Store<int32_t>(size, 0);
  const int32_t extended = GetStreamExtFlag(slot, id & 0xFF, size) != 0 ? Load<int32_t>(size) : 0;
  SetWord(words, 5, extended != 0 ? 1 : 0);
  if (extended == 0) return;
  constexpr StreamQuery kQueries[7] = {&GetVideoField33, &GetVideoField34, &GetVideoField35Bit0, &GetVideoField35Bit4,
                                       &GetVideoField36, &GetVideoField37, &GetVideoField38};
  for (uint32_t i = 0; i < 7; ++i) SetWord(words, 6 + i, QueryStreamValue(slot, id, kQueries[i]));
}

void GetStatisticsPair(uint32_t statistics, uint32_t first, uint32_t second) {
  Store<int32_t>(first, Load<int32_t>(statistics + 36 * 4));
  Store<int32_t>(second, Load<int32_t>(statistics + 37 * 4));
}

}  // namespace game

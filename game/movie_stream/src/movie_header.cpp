/*
 * Recognises a movie header block in guest memory, works out its version and answers queries about
 * its fields and its streams. A registry slot ties a block to its state and version:
 * RegisterHeader fills it, CheckMovieHeader compares the identification text and sets the version,
 * and the field queries answer only after that. Queries write through guest addresses and return 1
 * for an answer or 0 for a refusal, mostly leaving a default in the result word. The reference
 * texts have to be written to guest memory, and the registry initialised, before any of this
 * works.
 */
#include "game/movie_stream/movie_header.h"

#include <cstring>
#include <string_view>

#include "console/crt.h"
#include "game/movie_stream/stream_clock.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kTitleBuffer = 33;
constexpr uint32_t kMarkerLength = 4;

HeaderSlot& Slot(uint32_t slot) { return *GuestRef<HeaderSlot>(slot); }
const MovieHeaderBlock& BlockOf(uint32_t slot) { return *GuestRef<MovieHeaderBlock>(Slot(slot).block); }
const StreamDescriptor& Descriptor(uint32_t descriptor) { return *GuestRef<StreamDescriptor>(descriptor); }

// The block's multi-byte numbers are little-endian and are put together from bytes, so alignment
// does not matter: 10 27 00 00 gives 10000.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t Le16Signed(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

void Put(uint32_t word, int32_t value) { Store<int32_t>(word, value); }

// A header-field query: its default first, then the field of a usable
// header.
template <typename Read> int32_t HeaderField(uint32_t slot, uint32_t result, int32_t fallback, Read read) {
  Put(result, fallback);
  if (IsHeaderUsable(slot) == 0) return 0;
  Put(result, read(BlockOf(slot)));
  return 1;
}

// A stream-field query: the default, then the descriptor of a usable header
// whose class is `cls`.
template <typename Read>
int32_t StreamField(uint32_t slot, uint32_t stream_id, uint32_t result, uint8_t cls, int32_t fallback, Read read) {
  Put(result, fallback);
  const uint32_t descriptor = LookupStreamDescriptor(slot, stream_id);
  // An entry with the right id is still refused when the id belongs to another class, so an audio
  // query on id 0xE0 gives its default and 0.
  if (descriptor == 0 || ClassifyStreamId(stream_id) != cls) return 0;
  // The reader stores the value itself and its return value is passed on, so it can still refuse
  // after seeing the descriptor and leave the default in place.
  return read(Descriptor(descriptor), descriptor);
}

// The video extension fields: the descriptor's extension flag must be 1.
template <typename Read> int32_t VideoExtension(uint32_t slot, uint32_t stream_id, uint32_t result, int32_t fallback, Read read) {
  return StreamField(slot, stream_id, result, kStreamClassVideo, fallback,
                     [&](const StreamDescriptor& d, uint32_t descriptor) {
                       if (GetVideoExtFlag(stream_id, descriptor) == 0) return 0;
                       Put(result, read(d));
                       return 1;
                     });
}

int32_t Version(uint32_t slot) { return Slot(slot).version; }

}  // namespace

// CheckMovieHeader and ParseVersionText read these guest copies, not the host constants, so they
// must be in place before the first header is checked. The area is cleared before the texts are
// written.
void WriteMovieHeaderImageData() {
  console::memset(kMovieHeaderImageData, 0, kMovieHeaderImageDataEnd - kMovieHeaderImageData);
  std::memcpy(GuestToHost(kMovieHeaderIdTextAddress), kMovieHeaderIdText, sizeof(kMovieHeaderIdText));
  std::memcpy(GuestToHost(kMovieHeaderVersionMarkerAddress), kMovieHeaderVersionMarker, sizeof(kMovieHeaderVersionMarker));
  std::memcpy(GuestToHost(kHeaderModuleIdTextAddress), kHeaderModuleIdText, sizeof(kHeaderModuleIdText));
}

// --- Registry ------------------------------------------------------------------------

void HeaderRegistryInit(int32_t capacity, uint32_t slots) {
  HeaderRegistry& r = *Headers();
  // A repeated start changes nothing, so slots already in use survive. It is not counted either,
  // so the start count stays at 1.
  if (r.startCount > 0) return;
  r.startCount = r.startCount + 1;
  r.identification = GetModuleIdText();
  ClearHeaderSlots(capacity, slots);
  InitRegistryDescriptor(capacity, slots);
}

// Hands out the first free slot, or 0 when the registry is full. The slot keeps just the address
// and size of the block, so the caller must keep that memory in place until UnregisterHeader.
uint32_t RegisterHeader(uint32_t block, uint32_t size) {
  HeaderRegistry& r = *Headers();
  if (r.used >= r.capacity) return 0;
  for (int32_t i = 0; i < r.capacity; ++i) {
    const uint32_t slot = r.slots + uint32_t(i) * sizeof(HeaderSlot);
    // A slot is free when its first word is 0, so whatever HeaderSlot holds first must be nonzero
    // once the slot is filled.
    if (IsWordZero(slot) == 0) continue;
    FillHeaderSlot(slot, block, size);
    r.used = r.used + 1;
    return slot;
  }
  return 0;
}

void UnregisterHeader(uint32_t slot) {
  // A slot that is already free leaves the count as it is (the invariant:
  // `used` counts the slots whose state is not 0).
  const bool was_used = Slot(slot).state != kHeaderSlotFree;
  // Clearing wipes the state, which is why it is read beforehand.
  ClearHeaderSlot(slot);
  if (was_used) Headers()->used = Headers()->used - 1;
}

// Accepts a block in three steps: full size, matching identification bytes, readable version. A
// failure in the first two marks the slot rejected.
int32_t CheckMovieHeader(uint32_t slot, uint32_t result) {
  Put(result, 0);
  HeaderSlot& s = Slot(slot);
  if (s.state == kHeaderSlotFree) return 0;
  if (s.size < kMovieHeaderBlockSize) {
    s.state = kHeaderSlotRejected;
    return 0;
  }
  const uint8_t* id = GuestToHost(s.block + kMovieHeaderIdOffset);
  const uint8_t* expected = GuestToHost(kMovieHeaderIdTextAddress);
  for (uint32_t i = 0; i < sizeof(kMovieHeaderIdText); ++i) {
    if (id[i] != expected[i]) {
      s.state = kHeaderSlotRejected;
      return 0;
    }
  }
  // The state has to change before the version is read, because CopyHeaderTitle refuses a slot
  // that is not yet checked. If the version then cannot be read, a fresh slot keeps version 0,
  // which IsHeaderUsable turns down.
  s.state = kHeaderSlotChecked;
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(8);
  if (GetHeaderVersionPair(slot, pair, pair + 4) == 0) return 0;
  s.version = Load<int32_t>(pair) * 100 + Load<int32_t>(pair + 4);
  Put(result, 1);
  return 1;
}

// One unsigned comparison refuses the states -1, 0 and 1, which become 0, 1 and 2 after the
// addition. State 2 becomes 3 and passes.
int32_t IsHeaderChecked(uint32_t slot) { return uint32_t(int32_t(Slot(slot).state) + 1) > 2 ? 1 : 0; }

// The buffer must hold at least 33 bytes, since that many are cleared before the title goes in. On
// refusal just its first byte is written, which leaves an empty string.
int32_t CopyHeaderTitle(uint32_t slot, uint32_t buffer) {
  Store<uint8_t>(buffer, 0);
  if (IsHeaderChecked(slot) == 0) return 0;
  console::memset(buffer, 0, kTitleBuffer);
  console::memcpy(buffer, Slot(slot).block + kMovieHeaderTitleOffset, kMovieHeaderTitleSize);
  return 1;
}

// The version is stored twice, as two number bytes and as text in the title, and both are read.
// Without the version marker in the title the query is refused, even though the number bytes could
// be read. Both outputs are then 0.
int32_t GetHeaderVersionPair(uint32_t slot, uint32_t major, uint32_t minor) {
  Put(major, 0);
  Put(minor, 0);
  GuestStackFrame frame;
  // The frame is 33 + 8 + 3 = 44 bytes: the title in bytes 0 to 32, three bytes of padding, and
  // the text pair at the aligned offsets 36 and 40.
  const uint32_t title = frame.Allocate(kTitleBuffer + 8 + 3);
  const uint32_t text_pair = title + 36;
  if (CopyHeaderTitle(slot, title) == 0) return 0;
  const int32_t number_major = Load<uint8_t>(Slot(slot).block + kMovieHeaderMajorOffset);
  const int32_t number_minor = Load<uint8_t>(Slot(slot).block + kMovieHeaderMinorOffset);
  if (ParseVersionText(title, text_pair, text_pair + 4) == 0) return 0;
  const int32_t text_major = Load<int32_t>(text_pair);
  const int32_t text_minor = Load<int32_t>(text_pair + 4);
  // The higher of the two numbers wins; the numeric pair when equal.
  const bool text_wins = number_major * 100 + number_minor < text_major * 100 + text_minor;
  // Both words come from the same source. Number bytes 1 and 7 make 107 and a title text of 1.10
  // makes 110, so the result is 1 and 10, never a mix.
  Put(major, text_wins ? text_major : number_major);
  Put(minor, text_wins ? text_minor : number_minor);
  return 1;
}

int32_t ParseVersionText(uint32_t text, uint32_t major, uint32_t minor) {
  const char* t = reinterpret_cast<const char*>(GuestToHost(text));
  const char* marker = reinterpret_cast<const char*>(GuestToHost(kMovieHeaderVersionMarkerAddress));
  const char* found = std::strstr(t, marker);
  // An empty marker would match at the start of any text, so it counts as not found.
  if (found == nullptr || *marker == 0) return 0;
  uint32_t cursor = text + uint32_t(found - t) + kMarkerLength;
  // The first call stops on the dot and the + 1 steps over it. For "1.10" after the marker, the
  // major is 1, the cursor rests on the dot, and the minor is read from "10". Missing digits give
  // 0, not a failure.
  cursor = ParseDecimalField(cursor, major);
  ParseDecimalField(cursor + 1, minor);
  return 1;
}

// Returns the address of the first character that is not part of the number, be it a dot or
// something else. For "12." the value goes 1, then 12, and the cursor ends on the dot. The text
// needs a non-digit after the number, since nothing else stops the loop.
uint32_t ParseDecimalField(uint32_t cursor, uint32_t result) {
  uint32_t value = 0;
  char c = char(Load<uint8_t>(cursor));
  if (c != '.') {
    while (c >= '0' && c <= '9') {
      value = value * 10 + uint32_t(c - '0');
      const char next = char(Load<uint8_t>(cursor + 1));
      if (next == '.') {
        ++cursor;
        break;
      }
      ++cursor;
      c = next;
    }
  }
  Store<uint32_t>(result, value);
  return cursor;
}

void ClearHeaderSlots(int32_t count, uint32_t first) {
  for (int32_t i = 0; i < count; ++i) ClearHeaderSlot(first + uint32_t(i) * sizeof(HeaderSlot));
}

// Zeroing also frees the slot, as the free state is 0, and it resets the version so that the next
// block does not inherit the old one.
void ClearHeaderSlot(uint32_t slot) { console::memset(slot, 0, sizeof(HeaderSlot)); }

void FillHeaderSlot(uint32_t slot, uint32_t block, uint32_t size) {
  HeaderSlot& s = Slot(slot);
  s.block = block;
  s.size = size;
  s.state = kHeaderSlotRegistered;
}

void InitRegistryDescriptor(int32_t capacity, uint32_t slots) {
  HeaderRegistry& r = *Headers();
  r.capacity = capacity;
  // A used count of 0 is right only because HeaderRegistryInit has just cleared the same slots.
  r.used = 0;
  r.slots = slots;
}

void ClearThreeWords(uint32_t words) { console::memset(words, 0, 12); }

int32_t IsWordZero(uint32_t word) { return Load<uint32_t>(word) == 0 ? 1 : 0; }

uint32_t GetModuleIdText() { return kHeaderModuleIdTextAddress; }

// --- Queries ------------------------------------------------------------------------

int32_t IsHeaderUsable(uint32_t slot) {
  if (IsHeaderChecked(slot) == 0) return 0;
  const int32_t version = Version(slot);
  // Version 107 and versions from 110 up are usable. 106, 108 and 109 are not, even if the block
  // passed CheckMovieHeader.
  return version == 107 || version >= 110 ? 1 : 0;
}

// Compares the low byte of the id and returns the first match, so of two entries with the same id
// the second is never reached.
uint32_t FindStreamDescriptor(uint32_t block, uint32_t stream_id) {
  for (uint32_t i = 0; i < kMovieHeaderStreamCount; ++i) {
    const uint32_t descriptor = block + kMovieHeaderStreamTable + i * kMovieStreamDescriptorSize;
    if (Descriptor(descriptor).streamId == uint8_t(stream_id)) return descriptor;
  }
  return 0;
}

uint32_t LookupStreamDescriptor(uint32_t slot, uint32_t stream_id) {
  if (IsHeaderUsable(slot) == 0) return 0;
  return FindStreamDescriptor(Slot(slot).block, stream_id);
}

// The return value says whether the header could answer, and the result word whether the stream is
// there. LookupStreamDescriptor gives 0 for both cases.
int32_t HasStream(uint32_t slot, uint32_t stream_id, uint32_t result) {
  Put(result, 0);
  if (IsHeaderUsable(slot) == 0) return 0;
  Put(result, FindStreamDescriptor(Slot(slot).block, stream_id) != 0 ? 1 : 0);
  return 1;
}

// Only the low byte counts. 0xC0 to 0xDF are audio, 0xE0 to 0xEF video, 0xBD and 0xBF private;
// other ids, such as 0xBE, give 0, which matches none of the stream queries.
uint32_t ClassifyStreamId(uint32_t stream_id) {
  const uint8_t id = uint8_t(stream_id);
  if (id >= 0xC0 && id <= 0xDF) return kStreamClassAudio;
  if (id >= 0xE0 && id <= 0xEF) return kStreamClassVideo;
  if (id == 0xBD || id == 0xBF) return kStreamClassPrivate;
  return 0;
}

// A code outside the table gives 0, so the table is never read past its ends.
int32_t FrameRateFromCode(int32_t code) {
  return code >= 0 && code < int32_t(kFrameRateCodeCount) ? kFrameRatesOfCodes[code] : 0;
}

int32_t GetAudioExtFlag(uint32_t stream_id, uint32_t descriptor) {
  return ClassifyStreamId(stream_id) == kStreamClassAudio && Descriptor(descriptor).extension == 1 ? 1 : 0;
}

// The flag byte must be exactly 1; any other nonzero value counts as not extended.
int32_t GetVideoExtFlag(uint32_t stream_id, uint32_t descriptor) {
  return ClassifyStreamId(stream_id) == kStreamClassVideo && Descriptor(descriptor).extension == 1 ? 1 : 0;
}

int32_t GetHeaderField128(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(Le32(b.field128)); });
}
int32_t GetHeaderField132(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, -1, [](const MovieHeaderBlock& b) { return int32_t(b.field132); });
}
int32_t GetHeaderField136(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return Le16Signed(b.field136); });
}
int32_t GetHeaderField140(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(Le32(b.field140)); });
}
int32_t GetHeaderField176(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(b.fields176[0]); });
}
int32_t GetHeaderField177(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(b.fields176[1]); });
}
int32_t GetHeaderField178(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(b.fields176[2]); });
}
int32_t GetHeaderField179(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(b.fields176[3]); });
}
int32_t GetHeaderField180(uint32_t slot, uint32_t result) {
  Put(result, 0);
  // This field needs version 110 or later, so a 107 header, usable for the other header fields, is
  // refused here.
  if (IsHeaderUsable(slot) == 0 || Version(slot) < 110) return 0;
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(Le32(b.field180)); });
}
int32_t GetHeaderField184(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(Le32(b.field184)); });
}
int32_t GetHeaderField188(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(Le32(b.field188)); });
}
int32_t GetHeaderField192(uint32_t slot, uint32_t result) {
  return HeaderField(slot, result, 0, [](const MovieHeaderBlock& b) { return int32_t(Le32(b.field192)); });
}

int32_t GetAudioField25(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassAudio, -1, [&](const StreamDescriptor& d, uint32_t) {
    Put(result, d.byte25);
    return 1;
  });
}
int32_t GetAudioField26(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassAudio, 0, [&](const StreamDescriptor& d, uint32_t) {
    // Byte 26 is reported only when byte 25 is 1. Otherwise the result stays 0 and the query
    // counts as refused.
    if (d.byte25 != 1) return 0;
    Put(result, d.byte26);
    return 1;
  });
}
int32_t GetAudioField27(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassAudio, 0, [&](const StreamDescriptor& d, uint32_t) {
    Put(result, d.byte27);
    return 1;
  });
}
int32_t GetAudioField28(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassAudio, 0, [&](const StreamDescriptor& d, uint32_t) {
    Put(result, int32_t(Le32(d.bytes28)));
    return 1;
  });
}
int32_t GetVideoField25(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassVideo, -1, [&](const StreamDescriptor& d, uint32_t) {
    Put(result, d.byte25);
    return 1;
  });
}
int32_t GetVideoField26(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassVideo, 0, [&](const StreamDescriptor& d, uint32_t) {
    // Byte 26 is the low half and byte 27 the high half of a signed number: 34 12 gives 0x1234,
    // and FF FF gives -1.
    Put(result, int16_t(uint16_t(d.byte26 | d.byte27 << 8)));
    return 1;
  });
}
int32_t GetVideoPictureSize(uint32_t slot, uint32_t stream_id, uint32_t width, uint32_t height) {
  // StreamField sets the default of a single word, the width, so the height needs its own before a
  // refusal can return.
  Put(height, 0);
  return StreamField(slot, stream_id, width, kStreamClassVideo, 0, [&](const StreamDescriptor& d, uint32_t) {
    // Two 12-bit numbers share three bytes, and the middle byte is split between them. Bytes 2D 01
    // E0 give a width of 0x2D0 = 720 and a height of 0x1E0 = 480.
    Put(width, int32_t(d.bytes28[0]) << 4 | d.bytes28[1] >> 4);
    Put(height, int32_t(d.bytes28[1] & 0x0F) << 8 | d.bytes28[2]);
    return 1;
  });
}
int32_t GetVideoFrameRate(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return StreamField(slot, stream_id, result, kStreamClassVideo, 0, [&](const StreamDescriptor& d, uint32_t) {
    // An unknown rate code still counts as an answer: the result is 0 and the query returns 1.
    Put(result, FrameRateFromCode(d.bytes28[3]));
    return 1;
  });
}
int32_t GetVideoField33(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, -1, [](const StreamDescriptor& d) { return int32_t(d.ext33); });
}
int32_t GetVideoField34(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, -1, [](const StreamDescriptor& d) { return int32_t(d.ext34); });
}
int32_t GetVideoField35Bit0(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, 0, [](const StreamDescriptor& d) { return int32_t(d.flags35 & 1); });
}
// Bit 4 is moved down before masking, so the answer is 0 or 1. A flag byte of 0x11 gives 1 here
// and 1 for bit 0.
int32_t GetVideoField35Bit4(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, 0, [](const StreamDescriptor& d) { return int32_t(d.flags35 >> 4 & 1); });
}
int32_t GetVideoField36(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, 0, [](const StreamDescriptor& d) { return int32_t(d.ext36); });
}
// Values up to 63 are passed on, and 64 or more become -1 while the query still returns 1. Through
// QueryStreamValue this looks the same as a refusal.
int32_t GetVideoField37(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, -1,
                        [](const StreamDescriptor& d) { return d.ext37 > 63 ? -1 : int32_t(d.ext37); });
}
int32_t GetVideoField38(uint32_t slot, uint32_t stream_id, uint32_t result) {
  return VideoExtension(slot, stream_id, result, -1,
                        [](const StreamDescriptor& d) { return d.ext38 > 63 ? -1 : int32_t(d.ext38); });
}
int32_t GetVideoField39(uint32_t slot, uint32_t stream_id, uint32_t result) {
  Put(result, -1);
  // The lookup comes first because it also tests that the header is usable. The field is then
  // answered only from version 210 on.
  if (LookupStreamDescriptor(slot, stream_id) == 0 || Version(slot) < 210) return 0;
  return VideoExtension(slot, stream_id, result, -1, [](const StreamDescriptor& d) { return int32_t(d.ext39); });
}

// Unlike the other queries, this one writes no default: on refusal the result word is untouched,
// so callers must preset it or test the return value. Private streams and versions below 110 are
// refused, while a return of 1 with 0 in the word means an audio or video stream without the
// extension.
int32_t GetStreamExtFlag(uint32_t slot, uint32_t stream_id, uint32_t result) {
  const uint32_t descriptor = LookupStreamDescriptor(slot, stream_id);
  if (descriptor == 0 || Version(slot) < 110) return 0;
  const uint32_t cls = ClassifyStreamId(stream_id);
  if (cls == kStreamClassAudio) {
    Put(result, GetAudioExtFlag(stream_id, descriptor));
    return 1;
  }
  if (cls == kStreamClassVideo) {
    Put(result, GetVideoExtFlag(stream_id, descriptor));
    return 1;
  }
  return 0;
}

}  // namespace game

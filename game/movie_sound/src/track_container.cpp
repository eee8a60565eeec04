/*
 * Reads the header at the front of a sound container and the short headers of its chunks from
 * guest memory into structs the caller provides. ParseContainerHeader compares a signature in the
 * data with a copy in guest memory, so WriteContainerSignature has to run first. Data without the
 * header tag is accepted and described by defaults. ParseChunkHeader copies fields without judging
 * the tag; IsContainerTag is the separate test for that.
 */
#include "game/movie_sound/track_container.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {

// One region, one extra and one track, with the track's rate and channel count left at 0.
void WriteHeadlessDefaults(ContainerHeader& h) {
  std::memset(&h, 0, sizeof(h));
  h.regionCount = 1;
  h.extraCount = 1;
  h.extras[0].values[1] = 1;
  h.trackCount = 1;
}

}  // namespace

int32_t ParseContainerHeader(uint32_t address, int32_t length, uint32_t header) {
  if (length < kContainerHeaderLength) return -1;
  if (Load<uint32_t>(address) != kContainerHeaderTag) {
    WriteHeadlessDefaults(*GuestRef<ContainerHeader>(header));
    // 0 means that no header bytes were used, so the data begins at `address` itself.
    return 0;
  }
  // Everything is checked before the header is written: the declared length,
  // the signature, then each table against the signature's place.
  const int64_t declared = int64_t(Load<uint32_t>(address + 4)) + kChunkLengthBias;
  // The sum is 64-bit, so a huge declared length can't wrap round and pass as a small one.
  if (declared > length) return kContainerHeaderRefused;
  const int64_t signature = declared - int64_t(kContainerSignatureLength);
  for (uint32_t i = 0; i < kContainerSignatureLength; ++i) {
    if (Load<uint8_t>(address + uint32_t(signature) + i) != Load<uint8_t>(kContainerSignatureAddress + i)) return -1;
  }
  if (int64_t(kHeaderTablesOffset) > signature) return kContainerHeaderRefused;
  const int32_t regions = Load<uint16_t>(address + kHeaderRegionCountOffset);
  if (regions > kContainerRegionCapacity) return kContainerHeaderRefused;
  const int64_t extras_at = kHeaderTablesOffset + int64_t(regions) * kHeaderRegionEntrySize;
  if (extras_at + kHeaderCountFieldSize > signature) return kContainerHeaderRefused;
  const int32_t extra_count = Load<int8_t>(address + uint32_t(extras_at));
  // The count is a signed byte: 0xFF reads as -1 and is walked as an empty table, yet extraCount
  // stores the -1. The track count is treated alike.
  const int32_t extras = std::max(extra_count, 0);
  if (extras > kContainerExtraCapacity) return kContainerHeaderRefused;
  const int64_t tracks_at = extras_at + kHeaderCountFieldSize + int64_t(extras) * kHeaderEntrySize;
  if (tracks_at + kHeaderCountFieldSize > signature) return kContainerHeaderRefused;
  const int8_t track_count = Load<int8_t>(address + uint32_t(tracks_at));
  const int32_t tracks = std::max<int32_t>(track_count, 0);
  if (tracks > kContainerTrackCapacity) return kContainerHeaderRefused;
  if (tracks_at + kHeaderCountFieldSize + int64_t(tracks) * kHeaderEntrySize > signature) {
    return kContainerHeaderRefused;
  }

  ContainerHeader& h = *GuestRef<ContainerHeader>(header);
  h.infoByte1 = Load<uint8_t>(address + kHeaderInfoByte1Offset);
  h.infoByte2 = Load<uint8_t>(address + kHeaderInfoByte2Offset);
  h.infoValue = float(Load<uint16_t>(address + kHeaderInfoValueOffset));
  h.infoWord = Load<int32_t>(address + kHeaderInfoWordOffset);
  h.regionCount = regions;
  // Entries past the counts keep what the struct held before; only the headless path clears it.
  for (int32_t i = 0; i < regions; ++i) {
    const uint32_t entry = address + kHeaderTablesOffset + uint32_t(i) * kHeaderRegionEntrySize;
    h.regions[i].offset = Load<int32_t>(entry);
    h.regions[i].size = Load<int32_t>(entry + 4);
    h.regions[i].third = Load<int32_t>(entry + 8);
    h.regions[i].fourth = Load<int32_t>(entry + 12);
  }
  h.extraCount = extra_count;
  for (int32_t i = 0; i < extras; ++i) {
    const uint32_t entry = address + uint32_t(extras_at) + kHeaderCountFieldSize + uint32_t(i) * kHeaderEntrySize;
    for (uint32_t k = 0; k < 4; ++k) h.extras[i].values[k] = Load<int16_t>(entry + 2 * k);
  }
  h.trackCount = track_count;
  for (int32_t i = 0; i < tracks; ++i) {
    const uint32_t entry = address + uint32_t(tracks_at) + kHeaderCountFieldSize + uint32_t(i) * kHeaderEntrySize;
    h.tracks[i].sampleRate = Load<int32_t>(entry);
    h.tracks[i].channelCount = Load<uint8_t>(entry + 4);
  }
  return int32_t(declared);
}

int32_t ParseChunkHeader(uint32_t address, int32_t length, uint32_t chunk_header) {
  // 0 asks for more bytes and leaves the struct untouched.
  if (length < kChunkHeaderLength) return 0;
  ChunkHeader& c = *GuestRef<ChunkHeader>(chunk_header);
  c.tag = Load<uint32_t>(address);
  c.length = Load<uint32_t>(address + 4);
  c.track = Load<uint8_t>(address + 8);
  c.second = Load<uint8_t>(address + 9);
  // Signed, so stored values from 0x8000 up come out negative.
  c.payloadLength = Load<int16_t>(address + 10);
  c.tailValue = Load<int32_t>(address + 12);
  return kChunkHeaderLength;
}

bool IsContainerTag(uint32_t address) {
  // Reads four bytes, which the caller must have at hand.
  const uint32_t tag = Load<uint32_t>(address);
  return tag == kContainerEndTag || tag == kContainerHeaderTag || tag == kContainerDataTag;
}

void WriteContainerSignature() {
  std::memcpy(rex::GuestToHost(kContainerSignatureAddress), kContainerSignature, kContainerSignatureLength);
}

}  // namespace game

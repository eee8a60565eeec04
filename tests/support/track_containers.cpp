/*
 * Writes track containers chunk by chunk as big-endian byte strings, taking the tags, field
 * offsets and signature from the game's own header. MakeInterleavedContainer joins the other
 * writers: one header, data chunks taken from the tracks in turn, then the end chunk. The header's
 * tables have variable length, so a running position places each table behind the one before it.
 */
#include "track_containers.h"

#include <algorithm>
#include <cstring>

#include "game/movie_sound/track_container.h"

namespace vk8test {

namespace {

void Put16(std::string& out, std::size_t at, uint16_t v) {
  out[at] = char(v >> 8);
  out[at + 1] = char(v);
}
void Put32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = char(v >> (24 - 8 * i));
}

}  // namespace

std::string MakeContainerHeader(const ContainerHeaderLayout& layout) {
  // Room for every table even when they run past the header's length (a
  // crafted header); the header is cut to its length before the signature.
  const std::size_t tables = game::kHeaderTablesOffset + layout.regions.size() * game::kHeaderRegionEntrySize +
                             2 * game::kHeaderCountFieldSize +
                             (layout.extras.size() + layout.tracks.size()) * game::kHeaderEntrySize;
  std::string out(std::max<std::size_t>(layout.totalLength, tables), '\0');
  Put32(out, 0, game::kContainerHeaderTag);
  Put32(out, 4, layout.totalLength - uint32_t(game::kChunkLengthBias));
  out[game::kHeaderInfoByte1Offset] = char(layout.infoByte1);
  out[game::kHeaderInfoByte2Offset] = char(layout.infoByte2);
  Put16(out, game::kHeaderInfoValueOffset, layout.infoValue);
  Put32(out, game::kHeaderInfoWordOffset, uint32_t(layout.infoWord));
  Put16(out, game::kHeaderRegionCountOffset, uint16_t(layout.regions.size()));
  std::size_t at = game::kHeaderTablesOffset;
  for (const auto& region : layout.regions) {
    for (int32_t word : region) {
      Put32(out, at, uint32_t(word));
      at += 4;
    }
  }
  // The count goes into the first byte of its field; the remaining bytes stay zero.
  out[at] = char(layout.extras.size());
  at += game::kHeaderCountFieldSize;
  for (const auto& extra : layout.extras) {
    for (int16_t value : extra) {
      Put16(out, at, uint16_t(value));
      at += 2;
    }
  }
  out[at] = char(layout.tracks.size());
  at += game::kHeaderCountFieldSize;
  for (const ContainerTrackLayout& track : layout.tracks) {
    Put32(out, at, uint32_t(track.sampleRate));
    // The channel count follows the four-byte rate; stepping by the whole entry size leaves the
    // rest of the entry zero.
    out[at + 4] = char(track.channels);
    at += game::kHeaderEntrySize;
  }
  out.resize(layout.totalLength);
  // The signature overwrites whatever table bytes reach into the header's end, so totalLength must
  // be at least the signature's length.
  std::memcpy(out.data() + out.size() - game::kContainerSignatureLength, game::kContainerSignature,
              game::kContainerSignatureLength);
  return out;
}

std::string MakeDataChunk(uint8_t track, std::string_view payload, int32_t padding, int32_t tail_value) {
  std::string out(std::size_t(game::kChunkHeaderLength), '\0');
  Put32(out, 0, game::kContainerDataTag);
  // The length counts padding as well, while the field at 10 holds the payload alone; that field
  // has 16 bits, so a payload may have up to 65,535 bytes.
  Put32(out, 4, uint32_t(payload.size() + std::size_t(padding) + std::size_t(game::kChunkLengthBias)));
  out[8] = char(track);
  Put16(out, 10, uint16_t(payload.size()));
  Put32(out, 12, uint32_t(tail_value));
  out.append(payload);
  out.append(std::size_t(padding), char(0xEE));
  return out;
}

std::string MakeEndChunk() {
  std::string out(std::size_t(game::kChunkHeaderLength), '\0');
  Put32(out, 0, game::kContainerEndTag);
  Put32(out, 4, uint32_t(game::kChunkLengthBias));
  return out;
}

std::string TrackBytes(uint8_t track, std::size_t count, std::size_t from) {
  std::string out(count, '\0');
  // Low bytes only: never the 'M' (0x4D) a tag begins with.
  for (std::size_t i = 0; i < count; ++i) out[i] = char(((from + i) * 7 + track * 31) % 0x40);
  return out;
}

std::string MakeInterleavedContainer(const std::vector<std::string>& tracks, int declared, std::size_t piece) {
  ContainerHeaderLayout header;
  header.regions = {{0, 0, 0, 0}};
  header.extras = {{0, 1, 0, 0}};
  for (int i = 0; i < declared; ++i) header.tracks.push_back({48000, 2});
  std::string out = MakeContainerHeader(header);
  std::vector<std::size_t> at(tracks.size(), 0);
  // Ends after a round in which no track had bytes left. Tracks of 5000 and 1000 bytes with pieces
  // of 2000 give chunks 0:2000, 1:1000, 0:2000, 0:1000. `piece` must be above 0, or the positions
  // would not advance.
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      if (at[i] >= tracks[i].size()) continue;
      const std::string chunk = tracks[i].substr(at[i], piece);
      out += MakeDataChunk(uint8_t(i), chunk);
      at[i] += chunk.size();
      more = true;
    }
  }
  return out + MakeEndChunk();
}

}  // namespace vk8test

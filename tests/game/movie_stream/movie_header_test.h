// Movie header test support: a writer of 2,048-byte header blocks (our
// format's identification text, the numeric version, a title with the
// version marker, header fields and stream descriptors) and a fixture with
// the header registry started.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/header_info.h"
#include "game/movie_stream/movie_header.h"
#include "guest_test.h"

namespace headertest {

using Block = std::vector<uint8_t>;

struct Descriptor {
  uint8_t id;
  std::vector<std::pair<uint32_t, uint8_t>> bytes;  // (offset in the descriptor, value)
};

// A block of version `major`.`minor` (numeric) whose title carries the
// version text `title_version` after the marker ("" for no marker).
inline Block HeaderBlock(uint8_t major, uint8_t minor, const std::string& title_version,
                         const std::vector<Descriptor>& streams = {}) {
  Block b(game::kMovieHeaderBlockSize, 0);
  // The pack header and the private stream 2 packet header in front.
  const uint8_t pack[12] = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x13, 0xB1};
  std::memcpy(b.data(), pack, sizeof(pack));
  const uint32_t length = game::kMovieHeaderBlockSize - 18;
  const uint8_t packet[6] = {0x00, 0x00, 0x01, 0xBF, uint8_t(length >> 8), uint8_t(length & 0xFF)};
  std::memcpy(b.data() + 12, packet, sizeof(packet));
  std::memcpy(b.data() + game::kMovieHeaderIdOffset, game::kMovieHeaderIdText, sizeof(game::kMovieHeaderIdText));
  b[game::kMovieHeaderMajorOffset] = major;
  b[game::kMovieHeaderMinorOffset] = minor;
  if (!title_version.empty()) {
    const std::string title = std::string("test ") + game::kMovieHeaderVersionMarker + title_version;
    std::memcpy(b.data() + game::kMovieHeaderTitleOffset, title.data(), std::min<size_t>(title.size(), 32));
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    uint8_t* d = b.data() + game::kMovieHeaderStreamTable + i * game::kMovieStreamDescriptorSize;
    d[game::kStreamDescriptorId] = streams[i].id;
    for (const auto& [offset, value] : streams[i].bytes) d[offset] = value;
  }
  return b;
}

inline void PutLe32(Block& b, uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) b[offset + i] = uint8_t(value >> (8 * i));
}

class HeaderRegistryTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kBlock = 0x40600000;
  static constexpr uint32_t kWords = 0x40610000;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::OwnDataBlock(41), game::kOwnDataBlockSize);
    Claim(kBlock, 0x10000);
    Claim(kWords, 0x1000);
    game::WriteMovieHeaderImageData();
    game::InitHeaderRegistry();
  }
  uint32_t Put(const Block& b, uint32_t at = kBlock) {
    std::memcpy(rex::GuestToHost(at), b.data(), b.size());
    return at;
  }
  // A registered and checked slot over the block.
  uint32_t Checked(const Block& b, uint32_t size = 0) {
    const uint32_t slot = game::RegisterHeader(Put(b), size != 0 ? size : uint32_t(b.size()));
    EXPECT_NE(slot, 0u);
    game::CheckMovieHeader(slot, kWords + 0x100);
    return slot;
  }
  game::HeaderSlot& SlotOf(uint32_t slot) { return *rex::GuestRef<game::HeaderSlot>(slot); }
  int32_t Word(uint32_t i = 0) { return rex::Load<int32_t>(kWords + 4 * i); }
};

}  // namespace headertest

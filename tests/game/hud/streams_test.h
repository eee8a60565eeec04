// Fixture of the stream store and recorder tests: the image's code tables,
// the coder's symbol order and class table, a store with its data area, and
// helpers that export, import and read streams.
#pragma once

#include <cstring>
#include <vector>

#include "game/hud/coded_streams.h"
#include "guest_test.h"

namespace vk8test {

// Gives a test one ready store in guest memory and moves byte vectors in and out of it through the
// game's own stream routines. SetUp prepares only the store at kStore; a test that passes another
// store address has to claim, construct and initialise that one itself. Base supplies the guest
// memory, Claim and WriteBytes.
template <typename Base> class StreamFixture : public Base {
 protected:
  static constexpr uint32_t kStore = 0x40100000;
  static constexpr uint32_t kData = 0x40200000;
  static constexpr uint32_t kInput = 0x40300000;
  static constexpr uint32_t kInputBytes = 0x40000;

  void SetUp() override {
    Base::SetUp();
    // Ranges are claimed before anything is written to them, and the store is constructed before
    // it is given its data area.
    this->Claim(game::kStreamCodeTable, game::kStreamCodeTablesEnd - game::kStreamCodeTable);
    this->Claim(game::kStreamSymbolOrder, 2 * game::kStreamSymbolCount);
    this->Claim(game::kStreamCoderClassTable, 4);
    this->Claim(kStore, sizeof(game::CodedStreamStore));
    this->Claim(kData, game::kMaxStreamBlocks * game::kStreamBlockBytes);
    this->Claim(kInput, kInputBytes);
    game::WriteStreamCodeImageData();
    game::WriteStreamCoderClassTable();
    game::ConstructStreamStore(kStore);
    game::InitStreamStore(kStore, kData, game::kMaxStreamBlocks);
  }

  static rex::GuestRef<game::CodedStreamStore> Store(uint32_t store = kStore) {
    return rex::GuestRef<game::CodedStreamStore>(store);
  }
  static rex::GuestRef<game::CodedStream> StreamOf(uint32_t n, uint32_t store = kStore) {
    return rex::GuestRef<game::CodedStream>(game::StreamRecord(store, n));
  }
  static std::vector<uint8_t> Export(uint32_t n, uint32_t store = kStore) {
    game::BeginStreamExport(store, n);
    // The size is asked for after the export has begun, and exactly that many bytes are read.
    std::vector<uint8_t> out(game::GetStreamExportSize(store, n));
    for (uint8_t& b : out) b = uint8_t(game::ReadStreamExportByte(store, n));
    return out;
  }
  int32_t Import(const std::vector<uint8_t>& bytes, uint32_t store = kStore) {
    // Input longer than kInputBytes would run past the claimed range. Each import overwrites the
    // one before.
    this->WriteBytes(kInput, bytes.data(), bytes.size());
    return game::ImportStreams(store, kInput, uint32_t(bytes.size()));
  }
  static std::vector<uint8_t> Read(uint32_t n, std::size_t count, uint32_t store = kStore) {
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) b = uint8_t(game::ReadStreamByte(store, n));
    return out;
  }
  static void Write(uint32_t n, const std::vector<uint8_t>& bytes, uint32_t store = kStore) {
    for (uint8_t b : bytes) game::WriteStreamByte(store, n, b);
    // One flush per call, after the last byte, so splitting bytes over two calls adds a flush
    // between them.
    game::FlushStreamRun(store, n);
  }
  // The data bytes of an export (after its 11-byte header).
  static std::vector<uint8_t> Data(const std::vector<uint8_t>& exported) {
    // Needs at least the header's 11 bytes: an export of 15 gives 4, one of 11 an empty vector.
    return {exported.begin() + game::kStreamExportHeaderBytes, exported.end()};
  }
};

}  // namespace vk8test

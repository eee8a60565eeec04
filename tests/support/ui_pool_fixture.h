// Shared test support of the UI runtime: a guest memory fixture with the UI
// pool's descriptor claimed, the UI runtime's routines installed and pools
// made to measure, and writers of test class tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/crt.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime.h"
#include "game/ui_script/script_value.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/value_text.h"
#include "guest_test.h"

namespace vk8test {

class UiPoolTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kPoolDescriptorAddress, sizeof(game::PoolDescriptor));
    InstallRoutines(&game::RegisterUiRuntimeRoutines);
    InstallRoutines(&game::RegisterScriptValueRoutines);
    InstallRoutines(&game::RegisterMoviePlayerRoutines);
  }
  void TearDown() override {
    game::ShutdownPool();
    GuestMemoryTest::TearDown();
  }

  // A pool whose bump region holds exactly `free_bytes` (its start is a
  // multiple of 16, so the class heads take 400 bytes).
  void MakePool(uint32_t free_bytes) {
    ASSERT_EQ(game::InitPool(free_bytes + 400), 0u);
    ASSERT_EQ(game::Pool()->start % 16, 0u);
    ASSERT_EQ(game::PoolFreeBytes(), free_bytes);
  }
  uint32_t PoolStart() const { return game::Pool()->start; }

  // The value classes' tables and type names as the image data writes them
  // (claimed, so that the next test starts without them).
  void WriteValueClasses() {
    Claim(game::kScriptValueClass, game::kValueClassDataEnd - game::kScriptValueClass);
    game::WriteScriptValueClassTables();
    game::WriteScriptValueTypeNames();
    game::WriteValueTexts();
    WriteString(game::kIntegerFormatText, "%d");
    WriteBE<float>(game::kValueOne, 1.0f);
    WriteBE<float>(game::kValueZero, 0.0f);
    WriteBE<float>(game::kDivideByZeroQuotient, std::numeric_limits<float>::infinity());
  }

  // Writes {slot, routine} pairs into the class table at `table`.
  void WriteSlots(uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
    for (auto [slot, routine] : slots) WriteBE<uint32_t>(table + 4 * slot, routine);
  }

  // A pool string record in test memory, constructed empty.
  uint32_t NewString(uint32_t address) {
    Claim(address, sizeof(game::PoolString));
    game::PoolStringTidy(address, 0, 0);
    return address;
  }
  // ... holding a text (copied from a scratch area of the fixture's).
  uint32_t NewString(uint32_t address, std::string_view text) {
    WriteBytes(kScratchText, text.data(), text.size());
    NewString(address);
    game::PoolStringAssignText(address, kScratchText, uint32_t(text.size()));
    return address;
  }
  // Gives a player its kind-7 symbols: name table 7 of its definition view
  // (resource base 0), the entry words and the sorted texts from `at` on.
  void GiveSymbolNames(uint32_t player, uint32_t at, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                          [](char x, char y) { return uint8_t(x) < uint8_t(y); });
    });
    const uint32_t entries = at;
    uint32_t text = at + 4 * uint32_t(names.size());
    Claim(at, 4 * names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      WriteString(text, names[i]);
      WriteBE<uint32_t>(entries + 4 * uint32_t(i), text);
      text += uint32_t(names[i].size()) + 1;
    }
    const uint32_t triple = player + game::kPlayerViewOffset + offsetof(game::MovieDefinitionView, nameTables) +
                            12 * uint32_t(game::kScriptNameSymbols);
    WriteBE<uint32_t>(player + game::kPlayerViewOffset, 0);
    WriteBE<uint32_t>(triple, entries);
    WriteBE<uint32_t>(triple + 4, entries + 4 * uint32_t(names.size()));
    WriteBE<uint32_t>(triple + 8, uint32_t(names.size()));
  }
  static constexpr uint32_t kScratchText = 0x4FF00000;
};

}  // namespace vk8test

// A sound bank and its sample data as the game's packages give them, each in
// a heap block, registered with a registry over an empty wave table, read
// back entry by entry and unregistered. Registration refuses what leaves its
// blocks before adding a wave (a compressed entry's stream table included);
// an unregistered bank leaves every wave free.
// Input: a 4-byte big-endian sample block size (at most 64 KiB), then the
// bank data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"

namespace {

constexpr uint32_t kOwner = 0x41000000;
constexpr uint32_t kWaveTableAddress = 0x41010000;
constexpr uint32_t kRegistryAddress = 0x41100000;

bool AllWavesFree() {
  for (uint32_t i = 0; i < game::kWaveSlotCount; ++i) {
    if (game::IsWaveSlotUsed(game::GetWaveSlot(kWaveTableAddress, i)) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size < 5 || size > 0x40000) return 0;
  const uint32_t sample_size = (uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
  if (sample_size == 0 || sample_size > 0x10000) return 0;
  vk8fuzz::ZeroGuest(kWaveTableAddress, sizeof(game::WaveTable));
  vk8fuzz::ZeroGuest(kRegistryAddress, sizeof(game::SoundBankRegistry));
  rex::Store<uint32_t>(kOwner, kOwner);
  game::ConstructWaveTable(kWaveTableAddress);
  game::InitWaveTable(kWaveTableAddress, kOwner);
  game::ConstructBankRegistry(kRegistryAddress);
  game::InitBankRegistry(kRegistryAddress, kWaveTableAddress);
  const uint32_t bank = console::malloc(uint32_t(size - 4)), samples = console::malloc(sample_size);
  if (bank == 0 || samples == 0) std::abort();
  std::memcpy(rex::GuestToHost(bank), data + 4, size - 4);
  std::memset(rex::GuestToHost(samples), 0, sample_size);
  const int32_t status = game::RegisterSoundBank(kRegistryAddress, bank, samples, 0);
  if (status == 0) {
    const int32_t count = game::BankEntryCount(bank);
    if (count < 0 || count > int32_t(game::kBankEntryLimit)) std::abort();
    for (int32_t e = 0; e < count; ++e) {
      const int32_t handle = game::GetEntryHandle(kRegistryAddress, 0, e);
      if (handle < 0 || handle >= int32_t(game::kWaveSlotCount)) std::abort();
      const uint32_t slot = game::GetWaveSlot(kWaveTableAddress, uint32_t(handle));
      const uint32_t sample = rex::Load<uint32_t>(slot + 16), length = rex::Load<uint32_t>(slot + 12);
      if (sample < samples || uint64_t(sample) + length > uint64_t(samples) + sample_size) std::abort();
      // A compressed entry's voice reads its format's stream table: inside the bank.
      const uint32_t entry = game::BankEntryRecord(bank, e);
      if (rex::Load<int32_t>(entry + 8) == game::kSubmitCompressed) {
        const uint32_t tail = game::BankEntryTail(bank, e);
        if (uint64_t(tail) + game::CompressedTailSize(tail) > uint64_t(bank) + (size - 4)) std::abort();
      }
    }
    if (game::PopSoundBank(kRegistryAddress) != 0) std::abort();
  }
  if (!AllWavesFree()) std::abort();
  console::free(bank);
  console::free(samples);
  return 0;
}

#include "sound_fixtures.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace vk8test {

namespace {

void PutBankWord(std::string& bytes, std::size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}
void PutBankHalf(std::string& bytes, std::size_t at, uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = char(value >> 8);
  bytes[at + 1] = char(value);
}

}  // namespace

ToneBank MakeToneBank(int32_t bank_id, const std::vector<ToneEntry>& tones) {
  ToneBank bank;
  std::string& d = bank.data;
  const std::size_t first = (32 + 4 * tones.size() + 15) & ~std::size_t{15};
  d.assign(first + kToneBankEntrySize * tones.size(), '\0');
  d[1] = 2;  // format 2.0
  d[2] = 0;
  PutBankWord(d, 8, uint32_t(bank_id));
  PutBankWord(d, 12, uint32_t(tones.size()));
  PutBankWord(d, 24, 32);  // the entry offset table
  for (std::size_t e = 0; e < tones.size(); ++e) {
    const ToneEntry& t = tones[e];
    const std::size_t entry = first + kToneBankEntrySize * e;
    PutBankWord(d, 32 + 4 * e, uint32_t(entry));
    const uint32_t offset = uint32_t(bank.samples.size());
    for (uint32_t i = 0; i < t.frames; ++i) {
      const double v = t.amplitude * std::sin(2.0 * std::numbers::pi * t.frequency * i / t.rate);
      const int16_t sample = int16_t(std::lround(v * 32767.0));
      bank.samples.push_back(char(uint16_t(sample) >> 8));
      bank.samples.push_back(char(uint16_t(sample) & 0xFF));
    }
    PutBankWord(d, entry + 8, 1);  // PCM
    PutBankWord(d, entry + 16, 2 * t.frames);
    PutBankWord(d, entry + 20, offset);
    PutBankWord(d, entry + 36, uint32_t(t.furtherEntries));
    PutBankWord(d, entry + 88, uint32_t(t.limitClass));
    PutBankWord(d, entry + 92, uint32_t(t.category));
    PutBankWord(d, entry + 100, uint32_t(t.priority));
    PutBankWord(d, entry + 104, uint32_t(t.probability));
    // The tail: the PCM format record.
    PutBankHalf(d, entry + 172, 1);
    PutBankHalf(d, entry + 174, 1);
    PutBankWord(d, entry + 176, t.rate);
    PutBankWord(d, entry + 180, 2 * t.rate);
    PutBankHalf(d, entry + 184, 2);
    PutBankHalf(d, entry + 186, 16);
  }
  return bank;
}

std::string StandardSoundConfig() {
  std::string text =
      "/ sound groups: the master group and its music, effects and voice groups\n"
      "grp0 = root 0 0 0\n"
      "grp1 = grp0 0 0 0\n"
      "grp2 = grp0 0 0 0\n"
      "grp3 = grp0 0 0 0\n";
  for (int c = 0; c < 10; ++c) text += fmt::format("categ{} = grp2 0 fx{}\n", c, 1 + c % 8);
  for (int s = 1; s <= 8; ++s) text += fmt::format("fx{} = {}\n", s, s - 1);
  text += "voices0 = 64\nvoices1 = 8\nsilence = -96\nend\n";
  return text;
}

}  // namespace vk8test

/*
 * Moves animation keys between guest memory and host values, and drives the clip code under test
 * on one fixed view. Load must succeed first, since Decode and Sample both work on the view it
 * prepares. Each then sets one view field, runs the game function into kOut and returns a host
 * copy.
 */
#include "clip_writer.h"

#include <bit>
#include <cstring>

namespace animtest {

// Angles print in hex, so 0xF000 shows as f000; std::dec then keeps later integers in the same
// message decimal.
std::ostream& operator<<(std::ostream& out, const KeyValues& key) {
  return out << "{t " << key.translation[0] << ' ' << key.translation[1] << ' ' << key.translation[2] << ", s "
             << key.scale[0] << ' ' << key.scale[1] << ' ' << key.scale[2] << ", a " << std::hex << key.angle[0]
             << ' ' << key.angle[1] << ' ' << key.angle[2] << std::dec << '}';
}

KeyValues Scale(float x, float y, float z) {
  KeyValues key;
  key.scale[0] = x;
  key.scale[1] = y;
  key.scale[2] = z;
  return key;
}
KeyValues Translation(float x, float y, float z) {
  KeyValues key;
  key.translation[0] = x;
  key.translation[1] = y;
  key.translation[2] = z;
  return key;
}
KeyValues Angles(uint16_t x, uint16_t y, uint16_t z) {
  KeyValues key;
  key.angle[0] = x;
  key.angle[1] = y;
  key.angle[2] = z;
  return key;
}

KeyValues ReadKey(uint32_t address) {
  const game::AnimKey& key = *rex::GuestRef<game::AnimKey>(address);
  KeyValues values;
  for (int i = 0; i < 3; ++i) {
    values.translation[i] = key.translation[i];
    values.scale[i] = key.scale[i];
    values.angle[i] = key.angle[i];
  }
  return values;
}

// Claims the record first because SetUp claims only the view and kOut, while callers pass other
// addresses too.
void ClipTest::WriteKey(uint32_t address, const KeyValues& values) {
  Claim(address, sizeof(game::AnimKey));
  game::AnimKey& key = *rex::GuestRef<game::AnimKey>(address);
  for (int i = 0; i < 3; ++i) {
    key.translation[i] = values.translation[i];
    key.scale[i] = values.scale[i];
    key.angle[i] = values.angle[i];
  }
}

void ClipTest::SetUp() {
  GuestMemoryTest::SetUp();
  Claim(kView, sizeof(game::AnimClipView));
  Claim(kOut, sizeof(game::AnimKey));
}

bool ClipTest::Load(const std::vector<uint8_t>& block) {
  WriteBytes(kBlock, block.data(), block.size());
  // Clears the time and key index left by an earlier clip, so one test can load several in turn.
  std::memset(View().get(), 0, sizeof(game::AnimClipView));
  return game::PrepareAnimClip(kView, kBlock, uint32_t(block.size()));
}

std::vector<uint8_t> ClipTest::BlockBytes(uint32_t address, std::size_t size) const {
  const uint8_t* p = rex::GuestToHost(base(), address);
  return {p, p + size};
}

KeyValues ClipTest::Decode(uint32_t key_index, uint32_t track) {
  View()->key_index = key_index;
  game::DecodeAnimKey(kOut, kView, track);
  return ReadKey(kOut);
}

// Sets only the time; the key index stays in the view afterwards, where tests read it.
KeyValues ClipTest::Sample(float t, uint32_t track) {
  View()->time = t;
  game::SampleAnimTrack(kOut, kView, track);
  return ReadKey(kOut);
}

}  // namespace animtest

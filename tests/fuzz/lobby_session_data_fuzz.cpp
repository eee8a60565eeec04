// A session search result and a QoS reply with a host advertisement from
// the input, through the lobby's decoder and its QoS step: every call
// returns, nothing is read outside the input's blocks, and every list
// entry keeps its 16 players, a link quality of 0 to 3 and names that end
// inside their room.
// Input: a 16-bit size and that many result bytes (its list words taken
// as offsets into the block); a host count byte, then per host a flags
// byte, a 16-bit median time and a data byte (0: no data); the rest the
// advertisement (648 bytes at most).
#include <cstring>
#include <string>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/screen_data_records.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kItem = 0x40010000;
constexpr uint32_t kResult = 0x40100000;
constexpr uint32_t kQos = 0x40200000;
constexpr uint32_t kAdvert = 0x40300000;
constexpr uint32_t kResultRoom = 92 + 2 * 894;
constexpr uint32_t kHosts = 50;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterOnlineScreensRoutines);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, sizeof(FrontEndScreen));
  vk8fuzz::ZeroGuest(kItem, 8);
  vk8fuzz::ZeroGuest(LobbyGlobalsBlock(), sizeof(LobbyGlobals));

  std::string result(in.Bytes(in.U16()));
  if (result.size() < 92) result.resize(92, '\0');
  // The list words point into the block, as the manager's copy checks.
  for (uint32_t at : {84u, 88u}) {
    uint32_t offset = 0;
    for (int b = 0; b < 4; ++b) offset = offset << 8 | uint8_t(result[at + b]);
    const uint32_t address = kResult + offset % uint32_t(result.size());
    for (int b = 0; b < 4; ++b) result[at + b] = char(address >> (24 - 8 * b));
  }
  vk8fuzz::GuardedRange result_block(kResult, result, kResultRoom);
  Store<uint32_t>(kItem + 4, kResult);

  std::string qos(8 + 24 * kHosts, '\0');
  const uint32_t hosts = in.U8();
  qos[3] = char(hosts);
  for (uint32_t i = 0; i < hosts && i < kHosts; ++i) {
    char* info = qos.data() + 8 + 24 * i;
    info[0] = char(in.U8());
    const uint16_t rtt = in.U16();
    info[14] = char(rtt >> 8);
    info[15] = char(rtt);
    if (in.U8() != 0) {
      info[6] = char(kSessionAdvertSize >> 8);
      info[7] = char(kSessionAdvertSize & 0xFF);
      for (int b = 0; b < 4; ++b) info[8 + b] = char(kAdvert >> (24 - 8 * b));
    }
  }
  vk8fuzz::GuardedRange qos_block(kQos, qos);
  std::string advert(in.Bytes(kSessionAdvertSize));
  advert.resize(kSessionAdvertSize, '\0');
  vk8fuzz::GuardedRange advert_block(kAdvert, advert);

  AllocateScreenArray(kScreen);
  FrontEndScreen& s = FrontEndAt(kScreen);
  if (s.sessionEntries == 0) return 0;
  for (uint32_t i = 0; i < kHosts; ++i) {
    DecodeSessionSearchResult(s.sessionEntries + i * uint32_t(sizeof(SessionSearchEntry)), kItem,
                              kScreen + kFrontEndRecordTables);
  }
  Lobby().qosResult = kQos;
  UpdateSessionEntriesFromQos(kScreen);
  for (uint32_t i = 0; i < kHosts; ++i) {
    const SessionSearchEntry& e = SearchEntryAt(s.sessionEntries + i * uint32_t(sizeof(SessionSearchEntry)));
    VK8_FUZZ_CHECK(e.linkQuality >= 0 && e.linkQuality <= 3);
    for (const auto& name : e.names) VK8_FUZZ_CHECK(std::memchr(name, 0, sizeof(name)) != nullptr);
  }
  console::OperatorDeleteArray(s.sessionEntries);
  s.sessionEntries = 0;
  return 0;
}

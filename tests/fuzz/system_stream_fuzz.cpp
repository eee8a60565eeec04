// A movie file's system stream: the input is run through a DemuxObject as
// a movie layer does it (RunDemux from the read position, resynchronising
// byte by byte with ClassifySystemStartCode after bytes that start no unit,
// the payload of each packet skipped and scanned for picture start codes,
// private stream 2 payloads offered to a stream handle's TakeHeaderPacket,
// which checks and queries the header). Every run consumes only bytes of
// the input, every payload lies inside it and the walk ends.
// Input: the movie file's bytes.
#include <algorithm>
#include <cstdlib>

#include "fuzz_support.h"
#include "game/movie_stream/header_info.h"
#include "game/movie_stream/system_stream.h"
#include "game/movie_stream/video_decoder.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kPool = 0x40000000;
constexpr uint32_t kWords = 0x40010000;
constexpr uint32_t kData = 0x40100000;
constexpr uint32_t kStream = 0x40020000;
constexpr std::size_t kMostBytes = 4 << 20;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  if (size > kMostBytes) return 0;
  static const bool installed = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    return true;
  }();
  Check(installed);
  vk8fuzz::ZeroGuest(kDemuxPoolWord, 4);
  vk8fuzz::ZeroGuest(kPool, DemuxPoolBytes(1));
  vk8fuzz::ZeroGuest(kStream, sizeof(StreamHandle));
  vk8fuzz::ZeroGuest(OwnDataBlock(41) + 0x6900, 0x300);
  WriteMovieHeaderImageData();
  InitHeaderRegistry();
  StreamAt(kStream).streamState = 1;
  InitDemuxLibrary(1, kPool);
  const uint32_t object = CreateDemux();
  Check(object != 0);
  vk8fuzz::GuardedRange input(kData, data, size);
  const uint32_t end = input.end();
  uint32_t at = kData;
  while (at + 4 <= end) {
    const uint32_t cls = ClassifySystemStartCode(at);
    if (cls == 0) {
      ++at;  // resynchronisation (a system header is no point to stop at)
      while (at + 4 <= end && (ClassifySystemStartCode(at) & (StartCodePack | StartCodePacket | StartCodeEnd)) == 0) ++at;
      continue;
    }
    if (cls == StartCodeEnd) break;
    RunDemux(object, at, int32_t(end - at), kWords, kWords + 4);
    const int32_t consumed = rex::Load<int32_t>(kWords);
    const uint32_t flags = rex::Load<uint32_t>(kWords + 4);
    Check(consumed >= 0 && uint32_t(consumed) <= end - at);
    at += uint32_t(consumed);
    if ((flags & StartCodeIncomplete) != 0) break;
    if ((flags & StartCodePacket) != 0) {
      GetPacketInfo(object, kWords + 16);
      const int32_t payload = rex::Load<int32_t>(kWords + 16 + 36);
      Check(payload >= 0);
      const uint32_t length = std::min<uint32_t>(uint32_t(payload), end - at);
      const int32_t number = rex::Load<int32_t>(kWords + 16 + 24);
      TakeHeaderPacket(kStream, number, at, int32_t(length), kWords + 8, kData);
      const MovieHeaderInfo& h = HeaderInfoAt(HeaderInfoOf(kStream));
      Check(h.headerLength >= 0 && h.headerLength <= int32_t(kMovieHeaderBlockSize));
      Check(Headers()->used == 0);
      for (uint32_t s = at; s < at + length;) {
        const uint32_t found = FindNextStartCode(s, int32_t(at + length - s), 4);
        if (found == 0) break;
        Check(found >= s && found + 4 <= at + length);
        s = found + 4;
      }
      at += length;
    } else if (consumed == 0) {
      break;  // an end code after headers
    }
  }
  DestroyDemux(object);
  return 0;
}

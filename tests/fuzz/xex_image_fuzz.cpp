// Whole console images: read, checked, decrypted and unpacked on the host,
// then loaded by the runtime into the guest image range. An image the reader
// takes fits the range, is image-size bytes and starts with its PE header;
// one it refuses says why and never repeats the key. The runtime's load of
// the same file places exactly what the reader made and nothing else, and a
// refused load leaves the guest image range as it was.
// Input: one byte choosing the xex_image_key setting (none, the test key,
// another key, a malformed one), then the image file.
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host_test.h"
#include "rex/cvar.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "rex/runtime.h"
#include "rex/status.h"
#include "rex/xex_image.h"
#include "xex_writer.h"

namespace {

constexpr rex::GuestRange kImageRange{rex::kGuestImageBase, rex::kGuestImageSize};
constexpr uint8_t kUntouched = 0xA5;  // what the image range holds between inputs

const char* const kKeyTexts[] = {"", vk8test::kTestImageKeyText, "00112233445566778899AABBCCDDEEFF",
                                 "not a key at all"};

void RoutineAtEntry(rex::PPCContext&, uint8_t*) {}
const rex::PPCFuncMapping kTable[] = {{rex::kGuestCodeBase, &RoutineAtEntry}, {0, nullptr}};

vk8test::TempDir* g_game_data = nullptr;
std::vector<uint8_t>* g_untouched = nullptr;

uint8_t* ImageHost() { return rex::GuestToHost(vk8fuzz::Guest(), kImageRange.base); }

// Whether [from, to) of the image range still holds the filler.
bool Untouched(uint32_t from, uint32_t to) {
  return std::memcmp(ImageHost() + (from - kImageRange.base), g_untouched->data(), to - from) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  g_game_data = new vk8test::TempDir();
  g_untouched = new std::vector<uint8_t>(kImageRange.size, kUntouched);
  std::memset(ImageHost(), kUntouched, kImageRange.size);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string key = kKeyTexts[data[0] % std::size(kKeyTexts)];
  const std::span<const uint8_t> file(data + 1, size - 1);

  rex::XexProblem problem;
  const auto image = rex::ReadXexImage(file, key, kImageRange, problem);
  if (image) {
    const rex::XexHeaderInfo& info = image->info;
    uint64_t pages = 0;
    for (uint32_t run : info.page_runs) pages += run;
    VK8_FUZZ_CHECK(image->data.size() == info.image_size);
    VK8_FUZZ_CHECK(info.load_address >= kImageRange.base &&
                   uint64_t(info.load_address) + info.image_size <= kImageRange.end());
    VK8_FUZZ_CHECK(pages * info.page_size == info.image_size);
    VK8_FUZZ_CHECK(info.entry_point >= info.load_address && info.entry_point - info.load_address < info.image_size);
    VK8_FUZZ_CHECK(image->data[0] == 'M' && image->data[1] == 'Z');
  } else {
    VK8_FUZZ_CHECK(problem.status != rex::kStatusSuccess && !problem.reason.empty());
    VK8_FUZZ_CHECK(problem.reason.find(vk8test::kTestImageKeyText) == std::string::npos);
  }

  // The runtime's load of the same file with the same setting.
  {
    std::ofstream out(g_game_data->path() / "default.xex", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  VK8_FUZZ_CHECK(rex::cvar::SetFlag("xex_image_key", key));
  rex::Runtime runtime(g_game_data->path(), "", "", "", "");
  VK8_FUZZ_CHECK(runtime.Setup(rex::GuestImageInfo(kTable), {}) == rex::kStatusSuccess);
  const uint32_t status = runtime.LoadXexImage("game:\\default.xex");
  if (!image) {
    VK8_FUZZ_CHECK(status == problem.status && runtime.entry_point() == 0 && runtime.loaded_image().empty());
    VK8_FUZZ_CHECK(Untouched(kImageRange.base, uint32_t(kImageRange.end())));
    return 0;
  }
  const rex::XexHeaderInfo& info = image->info;
  const uint32_t end = info.load_address + info.image_size;
  VK8_FUZZ_CHECK(status == rex::kStatusSuccess && runtime.entry_point() == info.entry_point);
  VK8_FUZZ_CHECK(runtime.loaded_image().base == info.load_address && runtime.loaded_image().size == info.image_size);
  VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(info.load_address), image->data.data(), image->data.size()) == 0);
  VK8_FUZZ_CHECK(Untouched(kImageRange.base, info.load_address) && Untouched(end, uint32_t(kImageRange.end())));
  std::memset(rex::GuestToHost(info.load_address), kUntouched, info.image_size);
  return 0;
}

// Whole console images: read, checked, decrypted and unpacked on the host,
// then loaded by the runtime into the guest image range. An image the reader
// takes fits the range, is image-size bytes and starts with its PE header;
// one it refuses says why and never repeats the key. The runtime's load of
// the same file places exactly what the reader made and writes nothing else
// of the guest image range; a refused load writes none of it (the pages are
// read-only meanwhile, so a write crashes where it happens).
// Input: one byte choosing the xex_image_key setting (none, the test key,
// another key, a malformed one), then the image file.
#include <sys/mman.h>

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

const char* const kKeyTexts[] = {"", vk8test::kTestImageKeyText, "00112233445566778899AABBCCDDEEFF",
                                 "not a key at all"};

void RoutineAtEntry(rex::PPCContext&, uint8_t*) {}
const rex::PPCFuncMapping kTable[] = {{rex::kGuestCodeBase, &RoutineAtEntry}, {0, nullptr}};

vk8test::TempDir* g_game_data = nullptr;

// Guest pages [from, to) of the image range that nothing may write while it
// lives: a write is a crash where it happens.
class Untouchable {
 public:
  Untouchable(uint32_t from, uint32_t to) : host_(rex::GuestToHost(vk8fuzz::Guest(), from)), size_(to - from) {
    if (size_ != 0) VK8_FUZZ_CHECK(mprotect(host_, size_, PROT_READ) == 0);
  }
  ~Untouchable() {
    if (size_ != 0) mprotect(host_, size_, PROT_READ | PROT_WRITE);
  }
  Untouchable(const Untouchable&) = delete;
  Untouchable& operator=(const Untouchable&) = delete;

 private:
  uint8_t* host_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  // Static: the folder is removed when the process ends.
  static vk8test::TempDir game_data;
  g_game_data = &game_data;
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
  const uint32_t range_end = uint32_t(kImageRange.end());
  if (!image) {
    const Untouchable all(kImageRange.base, range_end);
    const uint32_t status = runtime.LoadXexImage("game:\\default.xex");
    VK8_FUZZ_CHECK(status == problem.status && runtime.entry_point() == 0 && runtime.loaded_image().empty());
    return 0;
  }
  const rex::XexHeaderInfo& info = image->info;
  const uint32_t end = info.load_address + info.image_size;
  {
    const Untouchable before(kImageRange.base, info.load_address), after(end, range_end);
    VK8_FUZZ_CHECK(runtime.LoadXexImage("game:\\default.xex") == rex::kStatusSuccess);
  }
  VK8_FUZZ_CHECK(runtime.entry_point() == info.entry_point);
  VK8_FUZZ_CHECK(runtime.loaded_image().base == info.load_address && runtime.loaded_image().size == info.image_size);
  VK8_FUZZ_CHECK(std::memcmp(rex::GuestToHost(info.load_address), image->data.data(), image->data.size()) == 0);
  std::memset(rex::GuestToHost(info.load_address), 0, info.image_size);
  return 0;
}

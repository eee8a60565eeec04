// Reading and unpacking a content package against copying the same bytes as
// one plain file: a package with one 8 MiB file (2,048 blocks over 13
// level-0 tables, two copies of each table) is read (file table, chains)
// and unpacked into a fresh folder each iteration; the reference copies the
// package file whole (std::filesystem::copy_file). Both report bytes per
// second of the file's 8 MiB; their ratio is the unpack's cost over a copy.
//
//   build/<preset>/tests/src/dlc_install/dlc_unpack_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content_package_writer.h"
#include "host_test.h"
#include "rex/filesystem/stfs_container_device.h"
#include "vk8/dlc_install/content_package.h"
#include "vk8/dlc_install/installer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 8u << 20;

struct Package {
  vk8test::TempDir dir;
  fs::path path;
  Package() {
    vk8test::PackageSpec spec;
    spec.items = {{"big.bin", false, vk8test::kNoParent, std::string(kFileBytes, 'v')}};
    path = dir.Write("package", vk8test::WritePackage(spec).bytes);
  }
};

const Package& ThePackage() {
  static const Package package;
  return package;
}

void BM_ReadAndUnpack(benchmark::State& state) {
  const Package& package = ThePackage();
  const auto header = rex::filesystem::StfsContainerDevice::ReadPackageHeader(package.path);
  const uint64_t size = fs::file_size(package.path);
  const fs::path target = package.dir.path() / "unpacked";
  for (auto _ : state) {
    std::FILE* file = std::fopen(package.path.c_str(), "rb");
    vk8::PackageReader reader(file, size, *header);
    std::vector<vk8::PackageEntry> entries;
    if (!vk8::ReadContentPackage(reader, entries).empty()) state.SkipWithError("the package was refused");
    if (!vk8::UnpackContentPackage(reader, entries, target).reason.empty()) state.SkipWithError("unpack failed");
    std::fclose(file);
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_ReadAndUnpack)->Unit(benchmark::kMillisecond);

void BM_PlainCopyReference(benchmark::State& state) {
  const Package& package = ThePackage();
  const fs::path target = package.dir.path() / "copy";
  for (auto _ : state) {
    fs::copy_file(package.path, target, fs::copy_options::overwrite_existing);
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_PlainCopyReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

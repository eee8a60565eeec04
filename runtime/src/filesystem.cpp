#include "rex/filesystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace rex::filesystem {

namespace {

struct PublishedRoots {
  std::mutex mutex;
  DataRoots roots;
};

PublishedRoots& Published() {
  static auto* published = new PublishedRoots;  // read by threads that may outlive static destruction
  return *published;
}

}  // namespace

void SetDataRoots(DataRoots roots) {
  auto& published = Published();
  std::lock_guard lock(published.mutex);
  published.roots = std::move(roots);
}

DataRoots CurrentDataRoots() {
  auto& published = Published();
  std::lock_guard lock(published.mutex);
  return published.roots;
}

std::filesystem::path GetExecutableFolder() {
  std::error_code ec;
  auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return program.parent_path();
}

std::filesystem::path GetUserFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && std::filesystem::path(data_home).is_absolute()) return data_home;
  std::filesystem::path home;
  if (const char* env_home = std::getenv("HOME"); env_home && *env_home) {
    home = env_home;
  } else {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
      home = result->pw_dir;
    }
  }
  if (home.empty()) return {};
  return home / ".local" / "share";
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  if (std::strcmp(mode, "rb") == 0) return std::fopen(path.c_str(), "rb");
  if (std::strcmp(mode, "wb") != 0) return nullptr;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "wb");
  if (!stream) ::close(fd);
  return stream;
}

bool Seek(std::FILE* stream, uint64_t offset) {
  if (!stream || offset > uint64_t(INT64_MAX)) return false;
  return ::fseeko(stream, off_t(offset), SEEK_SET) == 0;
}

}  // namespace rex::filesystem

// Extraction of the game files from the disc image into the game files
// folder: the checks (tree, default.xex's digest, names, free space) run
// before anything is written; files are written through ".part" files and
// renamed; every folder and file below the destination is opened relative
// to it without following a symbolic link.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "disc.h"

namespace disc {

namespace {

// Guards g_space_query, which may be replaced while another thread is extracting.
std::mutex g_space_mutex;
SpaceQuery g_space_query;

std::optional<uint64_t> FreeSpace(const std::filesystem::path& folder) {
  {
    std::lock_guard lock(g_space_mutex);
    // The query runs with the lock held, so it must not call SetSpaceQuery itself.
    if (g_space_query) return g_space_query(folder);
  }
  struct statvfs st;
  if (statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // Blocks open to ordinary users times the fragment size, widened first so the product is formed
  // in 64 bits: 1000 blocks of 4096 bytes give 4096000.
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

// The result holds at least one part, even for an empty path, so callers may use back() and size()
// - 1. "a/b/c" gives three parts.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Folds only the ASCII letters, so the result does not depend on the locale.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The folder of components [0, count) below root, opened without following
// links; created on the way when asked. -1 when a component is missing,
// not a folder or a link.
int OpenFolder(int root, const std::vector<std::string>& parts, size_t count, bool create) {
  // Works on a duplicate, so root stays open and the caller owns the returned descriptor. A count
  // of 0 yields the duplicate of root itself.
  int fd = dup(root);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    // The result is ignored because the folder often exists already; the openat below decides
    // whether it is usable.
    if (create) mkdirat(fd, parts[i].c_str(), 0755);
    int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

bool WriteMarker(int folder, const char* name) {
  int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, "ok\n", 3) == 3;
  return close(fd) == 0 && ok;
}

// Only moves the file position; the caller reads afterwards. Positions beyond the signed 64-bit
// range are refused before the cast to off_t.
bool ReadAt(std::FILE* f, uint64_t position) {
  if (position > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(position), SEEK_SET) != 0) {
    std::clearerr(f);
    return false;
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest. A size of 0
    // succeeds without writing.
    ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Closes its descriptor at the end of the scope. Don't copy one, as both copies would close the
// same number.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

void SetSpaceQuery(SpaceQuery query) {
  std::lock_guard lock(g_space_mutex);
  g_space_query = std::move(query);
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr); }
Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Sha256::Update(const void* data, size_t size) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size); }
std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // This finishes the context, so call HexDigest once, after the last Update. The 32 bytes become
  // 64 digits, for instance 0xA7 becomes "A7".
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &n);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

int Extract(const Options& options, Progress& progress, std::string& text) {
  text.clear();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(options.image_path.c_str(), "rb"));
  if (!file) return 2;
  Image image;
  image.file = file.get();
  if (int r = ReadTree(image, progress)) return r;
  if (image.files.empty()) return 3;
  std::vector<Entry> files = std::move(image.files);
  // Sorted by position so the copy moves forward through the image. This has to happen before xex
  // is set, because sorting moves the entries that xex points into.
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.sector < b.sector; });
  uint64_t total = 0;
  const Entry* xex = nullptr;
  for (const Entry& e : files) {
    total += e.size;
    if (!xex && EqualsIgnoringCase(e.path, "default.xex")) xex = &e;
  }
  if (!xex) return 3;
  progress.total = total;
  std::vector<uint8_t> buffer(kCopyBufferBytes, 0);
  // The sector is widened before multiplying: sector 3000000 lies 6144000000 bytes into the
  // partition, more than 32 bits can hold.
  auto position = [&](const Entry& e) { return image.base + static_cast<uint64_t>(e.sector) * kSectorSize; };

  // The executable check reads default.xex once, before anything is written.
  if (options.expected_sha256) {
    if (!ReadAt(file.get(), position(*xex))) return 8;
    Sha256 sha;
    uint64_t left = xex->size;
    while (left > 0) {
      if (progress.stop.load()) return 1;
      // A file of 10 MiB is read as 4, 4 and 2 MiB. The stop flag is looked at before each piece.
      size_t n = static_cast<size_t>(std::min<uint64_t>(left, kCopyBufferBytes));
      if (std::fread(buffer.data(), 1, n, file.get()) != n) return 8;
      sha.Update(buffer.data(), n);
      left -= n;
    }
    std::string digest = sha.HexDigest();
    if (digest != options.expected_sha256) {
      text = digest;
      return 6;
    }
  }
  // Tested after the digest, so an image with another default.xex reports 6 even if its names are
  // unusable too.
  if (image.bad_name) return 5;
  if (progress.stop.load()) return 1;

  std::error_code ec;
  std::filesystem::create_directories(options.destination, ec);
  struct stat st;
  Fd dest;
  if (stat(options.destination.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (dest.fd = open(options.destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
    text = options.destination.string();
    return 9;
  }

  // Presence: the right size already there (sizes only), never default.xex.
  std::vector<bool> present(files.size(), false);
  uint64_t needed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const Entry& e = files[i];
    // default.xex is identified by its address in files and copied on each run, as an equal size
    // does not show equal content.
    if (options.copy_all != 1 && &e != xex) {
      std::vector<std::string> parts = Split(e.path);
      Fd folder{OpenFolder(dest.fd, parts, parts.size() - 1, false)};
      struct stat fs;
      // A symbolic link is examined itself, not its target, so it fails the regular file test and
      // counts as absent.
      present[i] = folder.fd >= 0 && fstatat(folder.fd, parts.back().c_str(), &fs, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(fs.st_mode) && static_cast<uint64_t>(fs.st_size) == e.size;
    }
    if (!present[i]) needed += e.size;
  }
  // If the free space can't be determined the check is skipped. For 1073741824 needed bytes, at
  // least 1283457024 must be available.
  if (std::optional<uint64_t> available = FreeSpace(options.destination);
      available && *available < needed + kFreeSpaceMargin) {
    text = std::to_string(needed + kFreeSpaceMargin) + " " + std::to_string(*available);
    return 7;
  }

  // The copying marker goes down before the ready marker is removed. The early returns below leave
  // the copying marker in place, so a partial copy is not presented as ready.
  WriteMarker(dest.fd, kCopyingMarker);
  unlinkat(dest.fd, kReadyMarker, 0);
  for (const std::string& d : image.dirs) {
    std::vector<std::string> parts = Split(d);
    // Failures are not reported here; a file whose folder can't be opened ends the copy with 9
    // below.
    Fd folder{OpenFolder(dest.fd, parts, parts.size(), true)};
  }

  uint64_t copied = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const Entry& e = files[i];
    if (present[i]) {
      // Files already present count as copied, so progress still reaches the total.
      copied += e.size;
      progress.copied = copied;
      continue;
    }
    {
      std::lock_guard lock(progress.lock);
      progress.current = e.path;
    }
    std::string target_text = (options.destination / e.path).string();
    if (!ReadAt(file.get(), position(e))) return 8;
    std::vector<std::string> parts = Split(e.path);
    const std::string& name = parts.back();
    std::string temp = name + ".part";
    Fd folder{OpenFolder(dest.fd, parts, parts.size() - 1, false)};
    struct stat ts;
    // A link standing at the final name is not replaced; the copy ends with 9.
    bool linked = folder.fd >= 0 && fstatat(folder.fd, name.c_str(), &ts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ts.st_mode);
    // The temporary name is made anew: whatever stands there (an old
    // temporary file, or a link planted to receive the disc's bytes
    // outside the folder) is unlinked, never written through.
    if (folder.fd >= 0 && !linked) unlinkat(folder.fd, temp.c_str(), 0);
    int out = folder.fd < 0 || linked
                  ? -1
                  : openat(folder.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
      text = target_text;
      return 9;
    }
    int result = 0;
    uint64_t left = e.size;
    bool closed = false;
    while (left > 0) {
      if (progress.stop.load()) {
        result = 1;
        break;
      }
      size_t n = static_cast<size_t>(std::min<uint64_t>(left, kCopyBufferBytes));
      if (std::fread(buffer.data(), 1, n, file.get()) != n) {
        close(out);
        // Keeps the common close below from closing the same descriptor again.
        closed = true;
        result = 8;
        break;
      }
      if (!WriteAll(out, buffer.data(), n)) {
        result = 9;
        break;
      }
      left -= n;
      copied += n;
      progress.copied = copied;
    }
    // close can report a delayed write error, so it counts as a failed write, unless an earlier
    // result already stands.
    if (!closed && close(out) != 0 && result == 0) result = 9;
    if (result != 0) {
      // Only the unfinished temporary file is removed. Files completed earlier stay, and the next
      // run skips them by size unless copy_all is 1.
      unlinkat(folder.fd, temp.c_str(), 0);
      if (result == 9) text = target_text;
      return result;
    }
    unlinkat(folder.fd, name.c_str(), 0);
    // The final name appears only after all bytes were written and the file closed, so an
    // interrupted copy leaves no short file under it.
    if (renameat(folder.fd, temp.c_str(), folder.fd, name.c_str()) != 0) {
      unlinkat(folder.fd, temp.c_str(), 0);
      text = target_text;
      return 9;
    }
  }
  // Reached only when every file is in place. The ready marker is written before the copying
  // marker is removed, the reverse of a start.
  WriteMarker(dest.fd, kReadyMarker);
  unlinkat(dest.fd, kCopyingMarker, 0);
  {
    std::lock_guard lock(progress.lock);
    progress.current.clear();
  }
  return 0;
}

}  // namespace disc

// collect-report: packs a problem report, bug-report.zip, in the current
// folder (the launcher's): the logs, the last exit code, both settings
// files and a short description of this PC. Run by the launcher after a
// failed run or a run with the detailed log.
#include <sys/utsname.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so the report is still made
// without it.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line of a /proc file that starts with the key.
std::string Line(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  // Only a match at the start of the line counts. /proc/cpuinfo repeats the model name for each
  // logical processor, and the first is enough here.
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return line;
  return {};
}

std::string Describe() {
  std::string out = "Problem report of VK8 Launcher\n";
  struct utsname u;
  if (uname(&u) == 0)
    out += std::string("System: ") + u.sysname + " " + u.release + " " + u.version + " " + u.machine + "\n";
  out += "Processor: " + Line("/proc/cpuinfo", "model name") + "\n";
  out += "Memory: " + Line("/proc/meminfo", "MemTotal") + "\n";
  std::error_code ec;
  // With the error code overloads a PC without this folder gives an iterator equal to the end, and
  // the loop is skipped without an exception.
  for (fs::directory_iterator it("/sys/class/drm", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Keeps the cards themselves (card0) and drops their connectors (card0-HDMI-A-1) and the
    // render nodes.
    if (name.rfind("card", 0) != 0 || name.find('-') != std::string::npos) continue;
    std::string vendor = ReadAll(it->path() / "device" / "vendor"), device = ReadAll(it->path() / "device" / "device");
    // The files in /sys end with a newline, which would break the one line per card.
    for (std::string* s : {&vendor, &device})
      while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
    out += "Graphics: " + name + " vendor " + vendor + " device " + device + "\n";
  }
  return out;
}

void Le16(std::string& o, uint32_t v) {
  o += static_cast<char>(v & 0xFF);
  o += static_cast<char>((v >> 8) & 0xFF);
}
void Le32(std::string& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A zip archive of deflated members.
class Zip {
 public:
  // Writes each member twice: header, name and data to body_, and a directory record to central_
  // with the same checksum, sizes and name. Nothing is appended before the compression has
  // succeeded, so a false return leaves the archive as it was.
  bool Add(const std::string& name, const std::string& data) {
    // Room for the worst case, so that a single deflate call can finish the stream.
    uLongf bound = compressBound(static_cast<uLong>(data.size())) + 64;
    std::string packed(bound, '\0');
    z_stream z{};
    // The negative window size asks for raw deflate data; zip members carry no zlib header or
    // trailer.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    int r = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) return false;
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Where this member's header will start, so it must be read before body_ grows.
    uint32_t offset = static_cast<uint32_t>(body_.size());
    std::string header;
    Le32(header, 0x04034B50);
    Le16(header, 20);
    Le16(header, 0x0800);  // names in UTF-8
    Le16(header, 8);
    Le16(header, 0);
    // Day 1 in the low five bits, month 1 in the next four, years since 1980 above: 1 << 5 | 1 =
    // 0x21.
    Le16(header, 0x21);  // 1980-01-01
    Le32(header, crc);
    Le32(header, static_cast<uint32_t>(packed.size()));
    Le32(header, static_cast<uint32_t>(data.size()));
    Le16(header, static_cast<uint32_t>(name.size()));
    Le16(header, 0);
    body_ += header + name + packed;
    // Unlike the local header, this record has two version fields, and after the name length it
    // adds the comment length, disk, attributes and the member's offset.
    Le32(central_, 0x02014B50);
    Le16(central_, 20);
    Le16(central_, 20);
    Le16(central_, 0x0800);
    Le16(central_, 8);
    Le16(central_, 0);
    Le16(central_, 0x21);
    Le32(central_, crc);
    Le32(central_, static_cast<uint32_t>(packed.size()));
    Le32(central_, static_cast<uint32_t>(data.size()));
    Le16(central_, static_cast<uint32_t>(name.size()));
    Le16(central_, 0);
    Le16(central_, 0);
    Le16(central_, 0);
    Le16(central_, 0);
    Le32(central_, 0);
    Le32(central_, offset);
    central_ += name;
    ++count_;
    return true;
  }
  // The order is fixed: the directory's offset in the end record is the size of body_, which holds
  // only while the members come first and the directory follows directly.
  std::string Bytes() const {
    std::string end;
    Le32(end, 0x06054B50);
    Le16(end, 0);
    Le16(end, 0);
    Le16(end, count_);
    Le16(end, count_);
    Le32(end, static_cast<uint32_t>(central_.size()));
    Le32(end, static_cast<uint32_t>(body_.size()));
    Le16(end, 0);
    return body_ + central_ + end;
  }

 private:
  std::string body_, central_;
  uint32_t count_ = 0;
};

}  // namespace

int main() {
  Zip zip;
  std::error_code ec;
  for (fs::directory_iterator it("logs", ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) zip.Add("logs/" + it->path().filename().string(), ReadAll(it->path()));
  // The settings files are beside the game program (found as the launcher finds it).
  fs::path settings = ".";
  // The first path that exists wins. For the bare name the parent path is empty, and joining a
  // name to it gives a file in the current folder.
  for (const char* p : {"bin/vk8_zareda", "vk8_zareda", "../src/vk8_zareda"})
    if (fs::is_regular_file(p, ec)) {
      settings = fs::path(p).parent_path();
      break;
    }
  for (const char* name : {"vk8_zareda.toml", "vk8_launcher.ini"})
    if (fs::is_regular_file(settings / name, ec)) zip.Add(name, ReadAll(settings / name));
  zip.Add("system.txt", Describe());
  std::string bytes = zip.Bytes();
  // Written under another name and renamed at the end, so an earlier report stays whole until the
  // new one is complete.
  std::ofstream out("bug-report.zip.part", std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last bytes, so the test below also sees a disk that filled up at the end.
  out.close();
  if (!out || std::rename("bug-report.zip.part", "bug-report.zip") != 0) {
    std::remove("bug-report.zip.part");
    std::fprintf(stderr, "collect-report: bug-report.zip could not be written\n");
    return 1;
  }
  return 0;
}

// Writes the game program's unlock sound, a short two-note chime of our
// own, as a 48 kHz mono 16-bit WAVE file at the path given.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr double kNoteSeconds = 0.18;
constexpr double kNotes[] = {880.0, 1318.5};  // A5, then the E6 above
constexpr double kLevel = 0.35;
constexpr double kPi = 3.14159265358979323846;

void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_unlock_tone FILE.wav\n");
    return 2;
  }
  std::vector<int16_t> samples;
  for (double frequency : kNotes) {
    const uint32_t n = uint32_t(kNoteSeconds * kRate);
    for (uint32_t i = 0; i < n; ++i) {
      const double t = double(i) / kRate;
      // A quick rise and a bell-like fall.
      const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 9.0);
      samples.push_back(int16_t(std::lround(32767 * kLevel * envelope * std::sin(2 * kPi * frequency * t))));
    }
  }
  std::string data;
  for (int16_t s : samples) Put(data, uint16_t(s), 2);
  std::string file = "RIFF";
  Put(file, 36 + uint32_t(data.size()), 4);
  file += "WAVEfmt ";
  Put(file, 16, 4);
  Put(file, 1, 2);  // PCM
  Put(file, 1, 2);  // mono
  Put(file, kRate, 4);
  Put(file, kRate * 2, 4);
  Put(file, 2, 2);
  Put(file, 16, 2);
  file += "data";
  Put(file, uint32_t(data.size()), 4);
  file += data;
  const std::filesystem::path path = argv[1];
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::filesystem::path part = path;
  part += ".part";
  FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", part.c_str());
    return 1;
  }
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !ok) return 1;
  std::filesystem::rename(part, path, error);
  return error ? 1 : 0;
}

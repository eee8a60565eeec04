// make_game_folder FOLDER [--disc-image PATH]: writes a small game folder of
// our own (a plain default.xex and the archive files the game loads) into
// FOLDER; with --disc-image also the same files as a disc image (partition
// at 0) that the launcher copies the game files out of.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc_image_writer.h"
#include "game_folder.h"

namespace {

bool WriteFolderAsDiscImage(const std::filesystem::path& folder, const std::string& image, std::string& problem) {
  std::vector<vk8test::DiscFile> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string relative = std::filesystem::relative(it->path(), folder, ec).generic_string();
    if (!relative.empty() && relative[0] == '.') continue;  // markers and the like stay out
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    files.push_back({relative, data.str()});
  }
  if (ec) {
    problem = "cannot list " + folder.string() + ": " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  if (!vk8test::WriteDiscImage(image, files)) {
    problem = "cannot write the disc image " + image;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, image;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--disc-image" && i + 1 < argc)
      image = argv[++i];
    else if (folder.empty() && a.rfind("--", 0) != 0)
      folder = a;
    else
      folder.clear(), i = argc;
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: %s FOLDER [--disc-image PATH]\n", argc > 0 ? argv[0] : "make_game_folder");
    return 2;
  }
  std::string problem;
  if (!gamefolder::WriteGameFolder(folder, problem)) {
    std::fprintf(stderr, "make_game_folder: %s\n", problem.c_str());
    return 1;
  }
  std::printf("Wrote the game folder %s\n", folder.c_str());
  if (!image.empty()) {
    if (!WriteFolderAsDiscImage(folder, image, problem)) {
      std::fprintf(stderr, "make_game_folder: %s\n", problem.c_str());
      return 1;
    }
    std::printf("Wrote the disc image %s\n", image.c_str());
  }
  return 0;
}

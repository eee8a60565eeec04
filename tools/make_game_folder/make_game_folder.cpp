// make_game_folder FOLDER: writes a small game folder of our own (a plain
// default.xex and the archive files the game loads) into FOLDER.
#include <cstdio>
#include <string>

#include "game_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "make_game_folder");
    return 2;
  }
  std::string problem;
  if (!gamefolder::WriteGameFolder(argv[1], problem)) {
    std::fprintf(stderr, "make_game_folder: %s\n", problem.c_str());
    return 1;
  }
  std::printf("Wrote the game folder %s\n", argv[1]);
  return 0;
}

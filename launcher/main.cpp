// vk8_launcher: the settings launcher's program entry. The command line is
// looked at as one text, as the launcher's options expect.
#include <string>

#include "launcher.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return launcher::wWinMain(command_line);
}

// The stream side of the audio control tests: the stream engine's four
// channels without its threads (a test reads the requests posted to them)
// and the started game's stream directory, whose files' entry tables the
// test places in its own guest memory.
#pragma once

#include <cstdint>
#include <vector>

namespace audiotest {

struct StreamFileTable {
  uint32_t file;     // stream file 0 to 3
  uint32_t address;  // where the file's directory block is written
};

// Starts the channels, writes the stream file tables, creates the
// directory and gives each file a directory block whose entry e starts at
// sectors[e]. Returns the directory.
uint32_t StartStreamDirectory(const std::vector<StreamFileTable>& files, const std::vector<uint32_t>& sectors);
void StopStreamDirectory(uint32_t directory);

}  // namespace audiotest

/*
 * Brings up the stopped engine, the file tables and a heap-allocated directory, in that order, and
 * returns the directory's address, which the caller passes back to release it. One block image is
 * copied to each file's address, so entry e starts at the same sector in all of them.
 */
#include "stream_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_slots.h"
#include "game/sound/stream_engine.h"
#include "rex/memory.h"
#include "sound_fixtures.h"

namespace audiotest {

uint32_t StartStreamDirectory(const std::vector<StreamFileTable>& files, const std::vector<uint32_t>& sectors) {
  EXPECT_EQ(game::InitStreamEngine(4), 0);
  game::StopStreamEngine();
  game::WriteStreamFileTables();
  const uint32_t directory = console::OperatorNew(8);
  game::CreateStreamDirectory(directory);
  rex::Store<uint32_t>(game::StreamDirectoryPointer(), directory);
  const std::string block = vk8test::MakeStreamDirectory(sectors);
  for (const StreamFileTable& f : files) {
    std::memcpy(rex::GuestToHost(f.address), block.data(), block.size());
    EXPECT_EQ(game::SetStreamDataBlock(game::StreamDirectoryTable(), f.file, f.address), 0);
    game::SetStreamDataBlockSize(f.file, uint32_t(block.size()));
  }
  return directory;
}

void StopStreamDirectory(uint32_t directory) {
  // The release writes to the directory record, so it has to come before the delete.
  game::ReleaseStreamGlobals(directory);
  console::OperatorDelete(directory);
  rex::Store<uint32_t>(game::StreamDirectoryPointer(), 0);
}

}  // namespace audiotest

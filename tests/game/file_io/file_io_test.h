// The file layer's test fixture: a running layer over a temporary game
// device, with completion recorders and a way to hold the worker.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "game/file_io/file_io.h"
#include "game/file_io/file_layer.h"
#include "guest_test.h"
#include "host_test.h"

namespace file_io_test {

inline constexpr uint32_t kTexts = 0x40100000;
inline constexpr uint32_t kWords = 0x40110000;
inline constexpr uint32_t kRecords = 0x40120000;
inline constexpr uint32_t kData = 0x40200000;  // 16 MiB, sector-aligned

struct Completion {
  int32_t id;
  int32_t status;
  uint32_t user;
};

class FileIoTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A zero-terminated text in guest memory.
  uint32_t Text(std::string_view text);
  // A word for a request's status, holding a value no request reports.
  uint32_t ResultWord();
  // Waits until the request has left the queue.
  void AwaitDone(int32_t id);
  // Waits until the request has left the queue; the status at `word`.
  int32_t AwaitResult(int32_t id, uint32_t word);
  // Waits until the worker has gone idle: every request it has run is
  // released by then, with its record and path buffers. Not while the worker
  // is held.
  void AwaitWorkerIdle();
  // Every path buffer is free (after AwaitWorkerIdle when the worker ran
  // requests that hold some).
  void ExpectPathBuffersFree();
  // A completion routine that records each call and answers `answer`.
  uint32_t Recorder(uint32_t answer = 0);
  std::vector<Completion> Completions();
  // A request of any type, queued directly.
  int32_t Queue(uint8_t type, int32_t priority, uint32_t callback, uint32_t user);
  // Holds the worker inside the completion of a request until ReleaseWorker.
  void HoldWorker();
  void ReleaseWorker();
  // A file of the game device with `size` bytes of a known pattern.
  std::string MakeFile(std::string_view name, std::size_t size);
  std::string GuestBytes(uint32_t address, std::size_t size);

  vk8test::TempDir dir_;
  std::atomic<bool> holding_{false};
  std::atomic<bool> held_{false};

 private:
  std::mutex mutex_;
  std::vector<Completion> completions_;
  uint32_t next_text_ = kTexts;
  uint32_t next_word_ = kWords;
};

}  // namespace file_io_test

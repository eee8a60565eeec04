// The storage tasks' fixture: the file layer running over a content store
// under a test user data root, the save layer's routines and image data, and
// the storage state as it is before any task.
#pragma once

#include <filesystem>
#include <string>

#include "file_io_test.h"
#include "game/save_data/storage_steps.h"
#include "game/save_data/storage_task.h"

namespace save_test {

inline constexpr uint32_t kDevice = 1;
using file_io_test::kData;

class StorageTest : public file_io_test::FileIoTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Calls the step (one call per frame) until it reports the end; the
  // number of calls.
  template <typename Step> int RunToEnd(Step step) {
    int calls = 1;
    while (step(game::kStorageRequestAddress) == 0) {
      ++calls;
      std::this_thread::yield();
    }
    return calls;
  }
  // Waits until the requests the steps have issued have left the layer.
  void AwaitStepRequests();
  // The request block's display name (the task's) and package name.
  void Names(std::u16string_view display, std::string_view package);
  // The package folder of a saved game on kDevice.
  std::filesystem::path PackageFolder(std::string_view package);
  std::string ReadHostFile(const std::filesystem::path& path);
  int32_t ErrorFlag() { return game::Storage()->errorFlag; }

  // The task object's runs: one frame is a call of the runner, and the file
  // layer's requests of that frame run to their end before the next.
  game::GuestRef<game::StorageTask> Task() { return game::GuestRef<game::StorageTask>(game::StorageTaskObject()); }
  uint32_t Frame();
  // Runs the submitted task once per frame to its end: the number of calls.
  int RunOn(int calls = 0, int limit = 1000);
  // Submits the kind and runs it to its end.
  int Run(uint32_t kind);
  // A successful device check marks the device present.
  void Attach();
  // The task's outcome flags that are set, as "301 304 ".
  std::string Flags();
  int32_t ResultCode() { return game::Storage()->resultCode; }

  vk8test::ScopedDataRoots roots_{{{}, dir_.path(), {}, {}}};
};

}  // namespace save_test

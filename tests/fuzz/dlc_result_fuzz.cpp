// The two files the DLC page reads from the game program: an install run's
// result file and the installed-content list. Any bytes give counts that
// match the lists, a summary the box begins with, and names that are the
// lines' own fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher.h"

namespace {

std::size_t Items(const std::string& list) {
  std::size_t n = 0;
  for (std::size_t at = list.find("\n    "); at != std::string::npos; at = list.find("\n    ", at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const launcher::DlcResult result = launcher::ReadDlcResult(text);
  if (result.added < 0 || result.not_added < 0) std::abort();
  // An item's text is a field, which holds no line feed or tab of its own.
  if (Items(result.added_list) != static_cast<std::size_t>(result.added)) std::abort();
  if (Items(result.not_added_list) != static_cast<std::size_t>(result.not_added)) std::abort();
  if (result.added_list.size() + result.not_added_list.size() > 2 * size + 8 * (result.added + result.not_added)) {
    std::abort();
  }
  const launcher::DlcOutcome outcome = launcher::DlcOutcomeOf(result);
  if (outcome.message.compare(0, outcome.summary.size(), outcome.summary) != 0) std::abort();
  if (outcome.warning != (result.not_added > 0 || !result.complete)) std::abort();
  for (const auto& [folder, name] : launcher::ReadInstalledNames(text)) {
    if (folder.empty() || folder.find('\n') != std::string::npos || folder.find('\t') != std::string::npos) {
      std::abort();
    }
    if (name.find('\t') != std::string::npos || text.find(folder) == std::string_view::npos) std::abort();
  }
  return 0;
}

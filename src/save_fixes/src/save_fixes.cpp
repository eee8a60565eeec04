/*
 * The overrides read their arguments from the guest registers, run the wrapped routine and log
 * both, for the most part leaving the result alone. Two can change what the game sees. A create
 * with an overlapped record is remembered by that record's guest address; when the result query
 * later gets a final answer for the address, it removes the entry and may rewrite the answer, so
 * other overlapped requests pass untouched. The thumbnail call may report success without storing
 * anything. The pending set and the two repeat filters are shared by guest threads, each behind
 * its own mutex.
 */
#include "vk8/save_fixes/save_fixes.h"

#include <mutex>
#include <string>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "console/content.h"
#include "rex/byte_order.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/host_routines.h"
#include "rex/memory.h"

namespace vk8 {
namespace {

rex::cvar::Flag<bool> g_save_thumbnail{false};
rex::cvar::FlagRegistrar g_save_thumbnail_flag = rex::RegisterHostFlag(g_save_thumbnail.Entry(
    "vk8_save_thumbnail", "VK8",
    "Store the save's thumbnail picture in the save folder, as the SDK does by default. Off because the game can then "
    "mistake the picture for its save data and report the save as corrupted."));

// The routines the overrides wrap.
struct Wrapped {
  rex::WrappedRoutine create, open_finished, close, remove, set_thumbnail, create_enumerator, device_state,
      device_data;
};
Wrapped& Calls() {
  static Wrapped calls;
  return calls;
}

// Overlapped records of creates whose completion has not been reported yet.
struct PendingCreates {
  std::mutex mutex;
  std::unordered_set<uint32_t> records;
};
PendingCreates& Pending() {
  static PendingCreates pending;
  return pending;
}

// Logs an answer as long as it changes, or the first three repeats of one
// answer over the whole run.
class RepeatFilter {
 public:
  // For answers A A B B B B the two changes are logged, as are A's repeat and B's first two
  // repeats; B's last is dropped, because a change does not reset the repeat count.
  bool ShouldLog(uint32_t device, uint32_t result) {
    const uint64_t key = uint64_t(device) << 32 | result;
    std::lock_guard lock(mutex_);
    if (key == last_key_) return ++repeats_ <= kLoggedRepeats;
    last_key_ = key;
    return true;
  }

 private:
  static constexpr int32_t kLoggedRepeats = 3;
  std::mutex mutex_;
  uint64_t last_key_ = 0;
  int32_t repeats_ = 0;
};
// One filter per call: with a shared one, alternating state and data answers could pass for
// changes.
RepeatFilter& DeviceStateFilter() {
  static RepeatFilter filter;
  return filter;
}
RepeatFilter& DeviceDataFilter() {
  static RepeatFilter filter;
  return filter;
}

constexpr uint32_t kRootNameLimit = 16;
constexpr uint32_t kDisplayNameLimit = 64;  // the first half of the field
constexpr uint32_t kFileNameLimit = console::kContentFileNameBytes;
constexpr uint32_t kDeviceDataTotalOffset = 8;
constexpr uint32_t kDeviceDataFreeOffset = 16;

// Bytes up to the first zero, at most `limit`; guest addresses wrap at 4 GiB.
std::string GuestText(uint32_t address, uint32_t limit) {
  std::string text;
  // The limit also ends a field filled to its last byte, which has no zero.
  for (uint32_t i = 0; i < limit; ++i) {
    const char c = char(rex::Load<uint8_t>(uint32_t(address + i)));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::string RootName(uint32_t address) { return address == 0 ? "(null)" : GuestText(address, kRootNameLimit); }

// What the messages show of a content data record.
struct ContentTexts {
  uint32_t device = 0;
  uint32_t type = 0;
  std::string name = "(null)";
  std::string file = "(null)";
};

ContentTexts Capture(uint32_t content) {
  ContentTexts t;
  // A null record shows as device 0, type 0 and (null) names; an empty name in a real record shows
  // as empty.
  if (content == 0) return t;
  auto data = rex::GuestRef<console::XContentData>(content);
  t.device = data->deviceId;
  t.type = data->contentType;
  t.name.clear();
  // Units are two bytes, so unit 3 lies 6 bytes into the field; anything outside ASCII prints as a
  // question mark.
  for (uint32_t i = 0; i < kDisplayNameLimit; ++i) {
    const uint16_t unit = rex::Load<uint16_t>(uint32_t(content + offsetof(console::XContentData, displayName) + 2 * i));
    if (unit == 0) break;
    t.name.push_back(unit < 128 ? char(unit) : '?');
  }
  t.file = GuestText(uint32_t(content + offsetof(console::XContentData, fileName)), kFileNameLimit);
  return t;
}

uint32_t Result(const rex::PPCContext& ctx) { return ctx.r3.u32; }

}  // namespace

void ContentCreateOverride(rex::PPCContext& ctx, uint8_t* base) {
  // Arguments are read, and the texts copied, before the call: it puts its result in r3 and may
  // change the rest.
  const uint32_t user = ctx.r3.u32, root = ctx.r4.u32, content = ctx.r5.u32, flags = ctx.r6.u32;
  // Entered before the call, as another thread may ask for the result before create returns. A
  // null r9 means a create without an overlapped record, whose result is passed on as it is.
  if (const uint32_t overlapped = ctx.r9.u32; overlapped != 0) {
    std::lock_guard lock(Pending().mutex);
    Pending().records.insert(overlapped);
  }
  const std::string root_text = RootName(root);
  const ContentTexts texts = Capture(content);
  Calls().create(ctx, base);
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[save] XContentCreate(user={}, root='{}', device={}, type={}, name='{}', file='{}', flags={:#x}) -> {:#x}",
                       user, root_text, texts.device, texts.type, texts.name, texts.file, flags, Result(ctx));
  }
}

void ContentOpenFinishedOverride(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t overlapped = ctx.r3.u32;
  Calls().open_finished(ctx, base);
  const uint32_t result = Result(ctx);
  // 996 means still running: the entry stays for a later query.
  if (overlapped == 0 || result == kErrorIoIncomplete) return;
  {
    // The lock ends with this block, before any logging. Erasing makes the first final answer the
    // only one handled: a repeated query for the same record finds no entry unless a new create
    // used it.
    std::lock_guard lock(Pending().mutex);
    // A query of some other request: not ours to change or log.
    if (Pending().records.erase(overlapped) == 0) return;
  }
  auto* log = rex::HostLog();
  if (result == kErrorFileNotFound || result == kErrorPathNotFound) {
    if (log) {
      SPDLOG_LOGGER_INFO(log, "[save] content open: not found ({}) -> reporting ERROR_FUNCTION_FAILED so the game treats it as 'no save data yet'",
                         result);
    }
    // Result 2 or 3 becomes 1627 both in the record's first word and in r3, so the two agree for
    // code that reads the record directly.
    rex::Store<uint32_t>(overlapped, ERROR_FUNCTION_FAILED);
    ctx.r3.u64 = ERROR_FUNCTION_FAILED;
    return;
  }
  if (log) SPDLOG_LOGGER_INFO(log, "[save] content open/create finished with result {:#x}", result);
}

void ContentCloseOverride(rex::PPCContext& ctx, uint8_t* base) {
  const std::string root = RootName(ctx.r3.u32);
  Calls().close(ctx, base);
  if (auto* log = rex::HostLog()) SPDLOG_LOGGER_INFO(log, "[save] XContentClose(root='{}') -> {:#x}", root, Result(ctx));
}

void ContentDeleteOverride(rex::PPCContext& ctx, uint8_t* base) {
  const ContentTexts texts = Capture(ctx.r4.u32);
  Calls().remove(ctx, base);
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[save] XContentDelete(file='{}') -> {:#x}", texts.file, Result(ctx));
  }
}

void ContentSetThumbnailOverride(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t bytes = ctx.r6.u32, overlapped = ctx.r7.u32;
  auto* log = rex::HostLog();
  // An overlapped request is passed on even with the flag off: answering it here would leave its
  // record untouched and a caller waiting on it.
  if (g_save_thumbnail.Get() || overlapped != 0) {
    Calls().set_thumbnail(ctx, base);
    if (log) SPDLOG_LOGGER_INFO(log, "[save] XContentSetThumbnail({} bytes) -> {:#x}", bytes, Result(ctx));
    return;
  }
  // 0 is success, so the game goes on as though the picture had been stored.
  ctx.r3.u64 = 0;
  if (log) {
    SPDLOG_LOGGER_INFO(log, "[save] XContentSetThumbnail({} bytes): not stored, so the save folder holds only the save data",
                       bytes);
  }
}

void ContentCreateEnumeratorOverride(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r4.u32, type = ctx.r5.u32, flags = ctx.r6.u32;
  Calls().create_enumerator(ctx, base);
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[save] XContentCreateEnumerator(device={}, type={}, flags={:#x}) -> {:#x}", device, type,
                       flags, Result(ctx));
  }
}

void ContentGetDeviceStateOverride(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32;
  Calls().device_state(ctx, base);
  const uint32_t result = Result(ctx);
  if (!DeviceStateFilter().ShouldLog(device, result)) return;
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[save] XContentGetDeviceState(device={}) -> {:#x}", device, result);
  }
}

void ContentGetDeviceDataOverride(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, data = ctx.r4.u32;
  Calls().device_data(ctx, base);
  const uint32_t result = Result(ctx);
  // Only device and result are compared, so a change in free space alone does not count as a new
  // answer.
  if (!DeviceDataFilter().ShouldLog(device, result)) return;
  uint64_t total_mb = 0, free_mb = 0;
  // The record is read only after success; otherwise the message shows 0 MB for both.
  if (result == 0 && data != 0) {
    // Bytes to binary megabytes: 0x40000000 >> 20 is 1024.
    total_mb = rex::Load<uint64_t>(uint32_t(data + kDeviceDataTotalOffset)) >> 20;
    free_mb = rex::Load<uint64_t>(uint32_t(data + kDeviceDataFreeOffset)) >> 20;
  }
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[save] XContentGetDeviceData(device={}) -> {:#x}, total {} MB, free {} MB", device, result,
                       total_mb, free_mb);
  }
}

void RegisterSaveFixRoutines(rex::FunctionTableBuilder& builder) {
  // Address, override and field must belong together: the field passed last receives the routine
  // replaced at that address, and the override calls through that same field.
  Wrapped& w = Calls();
  rex::AddOverride(builder, console::kXContentCreateAddress, &ContentCreateOverride, w.create);
  rex::AddOverride(builder, console::kXGetOverlappedResultAddress, &ContentOpenFinishedOverride, w.open_finished);
  rex::AddOverride(builder, console::kXContentCloseAddress, &ContentCloseOverride, w.close);
  rex::AddOverride(builder, console::kXContentDeleteAddress, &ContentDeleteOverride, w.remove);
  rex::AddOverride(builder, console::kXContentSetThumbnailAddress, &ContentSetThumbnailOverride, w.set_thumbnail);
  rex::AddOverride(builder, console::kXContentCreateEnumeratorAddress, &ContentCreateEnumeratorOverride,
                   w.create_enumerator);
  rex::AddOverride(builder, console::kXContentGetDeviceStateAddress, &ContentGetDeviceStateOverride, w.device_state);
  rex::AddOverride(builder, console::kXContentGetDeviceDataAddress, &ContentGetDeviceDataOverride, w.device_data);
}

}  // namespace vk8

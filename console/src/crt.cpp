/*
 * Gives guest code its C runtime routines and takes a title from start-up to exit, with guest
 * pointers passed as 32-bit addresses. ProcessStartup installs the initialiser tables, runs them,
 * lays the command line out in guest memory, calls the title's main routine and hands its result
 * to exit. Routines registered through atexit, for instance by those initialisers, run in exit,
 * last registered first. The exit, initialiser, command-line and class-type state is process-wide
 * and lives behind mutexes, while the random state and the clock override are atomics. Class types
 * must be registered before RTDynamicCast can match them.
 */
#include "console/crt.h"
#include "console/random.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "console/status.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"
#include "rex/system/xthread.h"

namespace console {

namespace {

// Room for the exit routines; the game registers about two hundred.
constexpr std::size_t kExitRoutineCapacity = 1024;

// The mutex is recursive because exit holds it while it calls guest routines, and such a routine
// may itself call atexit or exit on the same thread. A plain mutex would deadlock there.
struct ExitState {
  std::recursive_mutex lock;  // the exit lock
  std::vector<uint32_t> routines;
  void (*observer)(uint32_t) = nullptr;  // told how many routines exit ran
  uint32_t by_object_initializers = 0;   // registered during the last run of the object table
};
ExitState& ExitRoutines() {
  static auto* state = new ExitState;  // used until the very end of the process
  return *state;
}

struct InitializerState {
  std::mutex lock;
  StaticInitializerTables tables;
};
InitializerState& Initializers() {
  static InitializerState state;
  return state;
}

// The sum is taken in 64 bits so that it cannot wrap: 0xFFFFFFF0 plus 0x20 gives 0x100000010,
// where 32 bits would give 0x10 and pass. A range that ends exactly at the end of the space fits.
bool RangeFits(uint32_t address, uint32_t size, const char* routine) {
  if (uint64_t{address} + size <= rex::kGuestAddressSpaceSize) return true;
  if (auto* log = rex::GetLogger("kernel")) {
    log->error("{}: {} bytes at {:08X} run past the end of the guest space; nothing done", routine, size, address);
  }
  return false;
}

// True when the range has bytes on both sides of the boundary. One that ends exactly at the
// boundary, or starts on it, lies on one side and can be handled as a single host block.
bool CrossesHighRegion(uint32_t address, uint32_t size) {
  return address < rex::kGuestHighRegionStart && uint64_t{address} + size > rex::kGuestHighRegionStart;
}

// memmove on guest ranges; a range across the start of the shifted high
// region is not contiguous on the host and goes byte by byte.
void MoveGuestBytes(uint32_t destination, uint32_t source, uint32_t size) {
  if (!CrossesHighRegion(destination, size) && !CrossesHighRegion(source, size)) {
    std::memmove(rex::GuestToHost(destination), rex::GuestToHost(source), size);
  } else if (destination <= source) {
    // Ascending order reads a source byte before the copy overwrites it. With destination 100 and
    // source 102, byte 102 moves to 100 at i = 0 and is overwritten only at i = 2.
    for (uint32_t i = 0; i < size; ++i) *rex::GuestToHost(destination + i) = *rex::GuestToHost(source + i);
  } else {
    // The destination lies above the source here, so the copy runs from the last byte down.
    // Testing before decrementing visits size - 1 to 0 without the unsigned index wrapping.
    for (uint32_t i = size; i-- > 0;) *rex::GuestToHost(destination + i) = *rex::GuestToHost(source + i);
  }
}

// Both values mark a slot with nothing to call; RunStaticInitializers steps over them and goes on
// with the next slot.
bool IsInitializerSlot(uint32_t slot) { return slot != 0 && slot != 0xFFFFFFFF; }

// The runtime library's own initialiser table: three slots. Its state lives
// on the host (heap, exit table, locks), so every slot is empty.
constexpr uint32_t kRuntimeInitializerSlots = 3;
uint32_t RuntimeInitializerTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kRuntimeInitializerSlots);
  return table;
}

// Exit code of a title whose image the start-up refuses.
constexpr int32_t kBadImageExitCode = 255;

struct CommandLineState {
  std::mutex lock;
  std::string text = "game:\\default.xex";
};
CommandLineState& CommandLine() {
  static CommandLineState state;
  return state;
}

spdlog::logger* StartupLog() { return rex::GetLogger("kernel"); }

}  // namespace

// Both ranges are checked before any byte moves, so a refused copy leaves the destination
// untouched. The destination is returned either way.
uint32_t memcpy(uint32_t destination, uint32_t source, uint32_t size) {
  if (RangeFits(destination, size, "memcpy") && RangeFits(source, size, "memcpy")) {
    MoveGuestBytes(destination, source, size);
  }
  return destination;
}

// Only the low byte of the value is stored, so 0x1FF fills with 0xFF.
uint32_t memset(uint32_t destination, int32_t value, uint32_t size) {
  if (!RangeFits(destination, size, "memset")) return destination;
  if (!CrossesHighRegion(destination, size)) {
    std::memset(rex::GuestToHost(destination), uint8_t(value), size);
  } else {
    for (uint32_t i = 0; i < size; ++i) *rex::GuestToHost(destination + i) = uint8_t(value);
  }
  return destination;
}

// The order of the checks matters: a count of 0 succeeds even with null addresses or a destination
// size of 0. A count above the destination size is refused as a whole, not cut short.
int32_t memmove_s(uint32_t destination, uint32_t destination_size, uint32_t source, uint32_t count) {
  if (count == 0) return 0;
  if (destination == 0 || source == 0) return kErrnoInvalidArgument;
  if (count > destination_size) return kErrnoRange;
  memcpy(destination, source, count);
  return 0;
}

// Our memcpy moves overlapping ranges correctly, so the two share it.
int32_t memcpy_s(uint32_t destination, uint32_t destination_size, uint32_t source, uint32_t count) {
  return memmove_s(destination, destination_size, source, count);
}

// The text is read from guest memory once, with a limit of 255, for the host exception; address 0
// gives an empty message. The guest addresses of the class table and the text are kept beside it.
LogicError::LogicError(uint32_t class_table, uint32_t message_text)
    : std::logic_error(message_text == 0 ? std::string() : rex::ReadGuestString(message_text, 255)),
      class_table_(class_table),
      message_text_(message_text) {}

void ThrowLengthError(uint32_t message_text) { throw LogicError(kLengthErrorClass, message_text); }
void ThrowOutOfRange(uint32_t message_text) { throw LogicError(kOutOfRangeClass, message_text); }

// The match offset is added to the guest address: a match 5 bytes into text at 0x1000 returns
// 0x1005. An empty needle matches at offset 0 and returns the haystack.
uint32_t strstr(uint32_t haystack, uint32_t needle) {
  std::string_view text = rex::GuestStringView(haystack);
  std::size_t at = text.find(rex::GuestStringView(needle));
  return at == std::string_view::npos ? 0 : haystack + uint32_t(at);
}

// Skips white space, takes one optional sign, settles the base, then gathers digits until one does
// not belong to the base. Results outside the 32-bit range are clamped to its nearest end.
int32_t strtol(uint32_t text, uint32_t end_pointer, int32_t base) {
  auto at = [](uint32_t a) { return char(rex::Load<uint8_t>(a)); };
  uint32_t p = text;
  while (at(p) == ' ' || (at(p) >= '\t' && at(p) <= '\r')) ++p;
  bool negative = false;
  if (at(p) == '+' || at(p) == '-') negative = at(p++) == '-';
  // The 99 for other characters is above every base accepted below, so the digit loop also stops
  // at the terminator.
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
  };
  // The prefix counts only when a hex digit follows it. With base 0, "0x1F" gives 31, but "0xg" is
  // read as octal: its value is 0 and the end pointer names the x.
  const bool hex_prefix = at(p) == '0' && (at(p + 1) == 'x' || at(p + 1) == 'X') && digit(at(p + 2)) < 16;
  if ((base == 0 || base == 16) && hex_prefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = at(p) == '0' ? 8 : 10;
  }
  uint64_t magnitude = 0;
  const uint32_t first_digit = p;
  if (base >= 2 && base <= 36) {
    for (int d; (d = digit(at(p))) < base; ++p) {
      // Capping at 2^32 keeps the 64-bit product from overflowing however many digits follow, and
      // still leaves the value large enough for the range checks below to see it as too big.
      magnitude = std::min<uint64_t>(magnitude * uint64_t(base) + uint64_t(d), uint64_t{1} << 32);
    }
  }
  const bool any = p != first_digit;
  // Without a digit the end pointer goes back to the very start of the text, before the skipped
  // white space and sign, which tells the caller that nothing was converted.
  if (end_pointer != 0) rex::Store<uint32_t>(end_pointer, any ? p : text);
  if (!any) return 0;
  // A magnitude of 2^31 or more returns INT32_MIN directly, since 2^31 does not fit an int32_t to
  // be negated. For 2147483648 the result is exact; above it, clamped.
  if (negative) return magnitude >= (uint64_t{1} << 31) ? INT32_MIN : -int32_t(magnitude);
  return magnitude > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(magnitude);
}

// Finds the end of the number in guest memory first, then converts a host copy of just that part.
// Because the scan admits decimal digits, a point and an exponent, "inf" converts nothing and
// "0x10" reads as 0 with the end at the x.
double strtod(uint32_t text, uint32_t end_pointer) {
  auto at = [](uint32_t a) { return char(rex::Load<uint8_t>(a)); };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  uint32_t p = text;
  while (at(p) == ' ' || (at(p) >= '\t' && at(p) <= '\r')) ++p;
  const uint32_t number = p;
  if (at(p) == '+' || at(p) == '-') ++p;
  // The longest prefix that reads as a decimal number.
  uint32_t digits = 0;
  for (; is_digit(at(p)); ++p) ++digits;
  if (at(p) == '.') {
    const uint32_t point = p++;
    for (; is_digit(at(p)); ++p) ++digits;
    // A point with no digit on either side is not part of a number. ".5" and "5." both pass,
    // having one digit each.
    if (digits == 0) p = point;
  }
  if (digits == 0) {
    if (end_pointer != 0) rex::Store<uint32_t>(end_pointer, text);
    return 0.0;
  }
  if (at(p) == 'e' || at(p) == 'E') {
    // The exponent is scanned with its own cursor and p moves only once a digit is found, so "1e+"
    // converts as 1 and the end pointer names the e.
    uint32_t e = p + 1;
    if (at(e) == '+' || at(e) == '-') ++e;
    if (is_digit(at(e))) {
      while (is_digit(at(e))) ++e;
      p = e;
    }
  }
  if (end_pointer != 0) rex::Store<uint32_t>(end_pointer, p);
  std::string copy(p - number, '\0');
  for (uint32_t i = 0; i < p - number; ++i) copy[i] = at(number + i);
  // The host's C locale: a point is the decimal separator whatever the
  // process's locale says.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

double sqrt(double value) { return std::sqrt(value); }
float sinf(float value) { return std::sin(value); }
float cosf(float value) { return std::cos(value); }
float atan2f(float y, float x) { return std::atan2(y, x); }
double pow(double base, double exponent) { return std::pow(base, exponent); }
double exp(double value) { return std::exp(value); }
double atan(double value) { return std::atan(value); }
double acos(double value) { return std::acos(value); }
double asin(double value) { return std::asin(value); }
double atan2(double y, double x) { return std::atan2(y, x); }
double ceil(double value) { return std::ceil(value); }
double cos(double value) { return std::cos(value); }
double floor(double value) { return std::floor(value); }
double log(double value) { return std::log(value); }
double sin(double value) { return std::sin(value); }
double tan(double value) { return std::tan(value); }
double fmod(double x, double y) { return std::fmod(x, y); }

// A merge sort of the elements' positions: the comparator always sees the
// elements where they lie (nothing moves until the order is known), about
// n log2 n calls whatever it answers, and the elements are written back in
// that order at the end.
void qsort(uint32_t base, uint32_t count, uint32_t size, uint32_t comparator) {
  if (count < 2 || size == 0) return;
  // Offsets below are computed in 32 bits, so the total is tested in 64 bits first; a refused
  // array is left as it was.
  if (uint64_t{count} * size > UINT32_MAX || !RangeFits(base, count * size, "qsort")) return;
  thread_local std::vector<uint32_t> order, merged;
  thread_local std::vector<uint8_t> bytes;
  order.resize(count);
  merged.resize(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  const auto before = [&](uint32_t i, uint32_t j) {
    return rex::CallGuest<int32_t>(comparator, base + i * size, base + j * size) < 0;
  };
  // Each pass merges neighbouring sorted runs of width positions into runs twice as long. With 3
  // elements, width 1 merges 0 with 1 and carries 2 over, then width 2 merges that pair with 2.
  // The right-hand element is taken only when strictly less, so equal elements keep their order.
  for (uint32_t width = 1; width < count; width *= 2) {
    for (uint32_t left = 0; left < count; left += 2 * width) {
      const uint32_t mid = std::min(left + width, count), right = std::min(left + 2 * width, count);
      uint32_t i = left, j = mid, out = left;
      while (i < mid && j < right) merged[out++] = before(order[j], order[i]) ? order[j++] : order[i++];
      while (i < mid) merged[out++] = order[i++];
      while (j < right) merged[out++] = order[j++];
    }
    // The merged pass becomes the input of the next one, so order holds the result when the loop
    // ends.
    order.swap(merged);
  }
  const uint32_t total = count * size;
  // The write-back needs this full copy: storing an element in its new place overwrites another
  // that may not have been moved yet.
  bytes.resize(total);
  const bool contiguous = !CrossesHighRegion(base, total);
  if (contiguous) {
    std::memcpy(bytes.data(), rex::GuestToHost(base), total);
  } else {
    for (uint32_t k = 0; k < total; ++k) bytes[k] = *rex::GuestToHost(base + k);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* element = bytes.data() + size_t(order[i]) * size;
    if (contiguous) {
      std::memcpy(rex::GuestToHost(base + i * size), element, size);
    } else {
      for (uint32_t k = 0; k < size; ++k) *rex::GuestToHost(base + i * size + k) = element[k];
    }
  }
}

// Returns -1 and registers nothing once the table is full. The same routine may be registered more
// than once and then runs that many times.
int32_t atexit(uint32_t routine) {
  ExitState& state = ExitRoutines();
  std::lock_guard lock(state.lock);
  if (state.routines.size() >= kExitRoutineCapacity) return -1;
  state.routines.push_back(routine);
  return 0;
}

uint32_t RegisteredExitRoutineCount() {
  ExitState& state = ExitRoutines();
  std::lock_guard lock(state.lock);
  return uint32_t(state.routines.size());
}

// The number is set when RunStaticInitializers completes; a run stopped by a failing runtime
// initialiser leaves the earlier value.
uint32_t ExitRoutinesOfObjectInitializers() {
  ExitState& state = ExitRoutines();
  std::lock_guard lock(state.lock);
  return state.by_object_initializers;
}

void SetExitObserver(void (*observer)(uint32_t routines_run)) {
  ExitState& state = ExitRoutines();
  std::lock_guard lock(state.lock);
  state.observer = observer;
}

// Runs the registered routines, reports their number to the observer, then ends the thread or the
// process. The observer is called with the exit lock held.
void exit(int32_t code) {
  {
    ExitState& state = ExitRoutines();
    std::lock_guard lock(state.lock);
    uint32_t run = 0;
    while (!state.routines.empty()) {
      uint32_t routine = state.routines.back();
      // The entry is removed before its call, so a routine that calls exit again continues with
      // those left instead of running itself once more. One registered during the loop is picked
      // up next.
      state.routines.pop_back();
      rex::CallGuest(routine);
      ++run;
    }
    if (state.observer != nullptr) state.observer(run);
  }
  // A caller with a current XThread leaves through it; a plain host thread ends the process with
  // std::exit.
  if (rex::system::XThread::GetCurrentThread()) rex::system::XThread::Exit(uint32_t(code));
  std::exit(code);
}

void SetStaticInitializerTables(const StaticInitializerTables& tables) {
  std::lock_guard lock(Initializers().lock);
  Initializers().tables = tables;
}

// Calls the hook, then the runtime table, then the object table. A nonzero result from a runtime
// slot ends the run and is returned before any object initialiser is called; object slots have no
// result to check.
int32_t RunStaticInitializers(uint32_t argument) {
  StaticInitializerTables tables;
  {
    // The tables are copied so that the lock is free while guest code runs, and an initialiser
    // that reaches SetStaticInitializerTables does not deadlock.
    std::lock_guard lock(Initializers().lock);
    tables = Initializers().tables;
  }
  if (tables.startup_hook != 0) rex::CallGuest(tables.startup_hook, argument);
  for (uint32_t i = 0; i < tables.runtime_count; ++i) {
    uint32_t slot = rex::Load<uint32_t>(tables.runtime_table + 4 * i);
    if (!IsInitializerSlot(slot)) continue;
    if (int32_t result = rex::CallGuest<int32_t>(slot); result != 0) return result;
  }
  const uint32_t registered_before = RegisteredExitRoutineCount();
  for (uint32_t i = 0; i < tables.object_count; ++i) {
    uint32_t slot = rex::Load<uint32_t>(tables.object_table + 4 * i);
    if (IsInitializerSlot(slot)) rex::CallGuest(slot);
  }
  {
    ExitState& state = ExitRoutines();
    std::lock_guard lock(state.lock);
    // The difference in table size gives the count: 3 routines before and 10 after means 7.
    state.by_object_initializers = uint32_t(state.routines.size()) - registered_before;
  }
  return 0;
}

void SetTitleCommandLine(std::string_view text) {
  std::lock_guard lock(CommandLine().lock);
  CommandLine().text = std::string(text);
}

std::string TitleCommandLine() {
  std::lock_guard lock(CommandLine().lock);
  return CommandLine().text;
}

// Splits at spaces and tabs outside double quotes and builds the argument vector in guest memory.
// Quotes are dropped wherever they stand, so a" "b is one argument, "" is an empty one, and an
// unclosed quote runs to the end of the text. The caller receives the block's address; nothing
// here frees it.
StartupArguments SplitCommandLine(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t dropped = 0;
  std::size_t i = 0;
  auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    if (i == text.size()) break;
    std::string argument;
    bool quoted = false;
    for (; i < text.size() && (quoted || !is_space(text[i])); ++i) {
      if (text[i] == '"') {
        quoted = !quoted;
      } else {
        argument += text[i];
      }
    }
    if (int32_t(arguments.size()) < kMaxStartupArguments) {
      arguments.push_back(std::move(argument));
    } else {
      ++dropped;
    }
  }
  if (dropped != 0 && StartupLog()) {
    StartupLog()->warn("Command line: {} argument(s) past the first {} dropped", dropped, kMaxStartupArguments);
  }

  // One block: the vector (count + 1 words), then the texts.
  const uint32_t vector_size = 4 * uint32_t(arguments.size() + 1);
  // For a "b c" d the vector takes 16 bytes and the texts 2 + 4 + 2, terminators included: 24 in
  // all, with the texts at offsets 16, 18 and 22.
  uint32_t size = vector_size;
  for (const auto& argument : arguments) size += uint32_t(argument.size()) + 1;
  const uint32_t block = OperatorNewArray(size);
  uint32_t text_at = block + vector_size;
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    rex::Store<uint32_t>(block + 4 * uint32_t(n), text_at);
    rex::WriteGuestString(text_at, arguments[n]);
    text_at += uint32_t(arguments[n].size()) + 1;
  }
  // A zero word closes the vector, so it can be walked without the count. With no arguments the
  // block is this word alone.
  rex::Store<uint32_t>(block + 4 * uint32_t(arguments.size()), 0);
  return {int32_t(arguments.size()), block};
}

// Checks the image, runs the initialisers and then the main routine. It relies on exit not
// returning: the failure branches have no return of their own.
void ProcessStartup(const ProcessImage& image) {
  // Computed in 64 bits: a table at 0xFFFFFFF0 with 8 slots ends at 0x100000010 and is refused
  // instead of wrapping to a low address.
  const uint64_t table_end = uint64_t{image.object_initializers} + 4ull * image.object_initializer_count;
  if (image.main == 0 || !rex::LookupGuestFunction(image.main) || image.object_initializers == 0 ||
      table_end > rex::kGuestAddressSpaceSize) {
    if (StartupLog()) {
      StartupLog()->error("Process start-up: the image gives no usable main routine ({:08X}) or initialiser table "
                          "({:08X}, {} slots)",
                          image.main, image.object_initializers, image.object_initializer_count);
    }
    exit(kBadImageExitCode);
  }
  SetStaticInitializerTables({.startup_hook = 0,
                              .runtime_table = RuntimeInitializerTable(),
                              .runtime_count = kRuntimeInitializerSlots,
                              .object_table = image.object_initializers,
                              .object_count = image.object_initializer_count});
  // The argument goes to the start-up hook alone, and the tables set above have none, so it has no
  // effect here.
  if (const int32_t status = RunStaticInitializers(1); status != 0) {
    if (StartupLog()) StartupLog()->error("Process start-up: a runtime library initialiser failed ({})", status);
    exit(status);
  }
  const StartupArguments arguments = SplitCommandLine(TitleCommandLine());
  exit(rex::CallGuest<int32_t>(image.main, arguments.count, arguments.vector));
}

// Calls the constructor in ascending order with the element's address as its one argument; a count
// of 0 calls nothing.
void ConstructArrayElements(uint32_t first_element, uint32_t element_size, uint32_t element_count,
                            uint32_t constructor) {
  for (uint32_t i = 0; i < element_count; ++i) rex::CallGuest(constructor, first_element + i * element_size);
}

namespace {

// Starts at 1, so a title that never calls srand gets the same sequence as after srand(1).
std::atomic<uint32_t> g_random_state{1};
std::atomic<uint32_t (*)()> g_wall_clock{nullptr};

}  // namespace

void srand(uint32_t seed) { g_random_state.store(seed, std::memory_order_relaxed); }

// Steps a linear congruential generator modulo 2^32 and returns bits 16 to 30, a value from 0 to
// 32767. From state 1 the next state is 2745024, which returns 41.
int32_t rand() {
  const uint32_t state = g_random_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_random_state.store(state, std::memory_order_relaxed);
  return int32_t((state >> 16) & 0x7FFF);
}

// The seconds come from the override when one is set, otherwise from the host clock cut to 32
// bits. They are also stored at the given address unless it is 0.
uint32_t time(uint32_t out) {
  uint32_t (*clock)() = g_wall_clock.load();
  const uint32_t seconds = clock != nullptr ? clock() : uint32_t(std::time(nullptr));
  if (out != 0) rex::Store<uint32_t>(out, seconds);
  return seconds;
}

// Passing nullptr brings the host clock back.
void SetWallClockForTesting(uint32_t (*seconds)()) { g_wall_clock.store(seconds); }

namespace {
std::mutex g_class_types_lock;
// Each class table with the descriptors of its class and of its bases.
std::unordered_map<uint32_t, std::vector<uint32_t>>& ClassTypes() {
  static std::unordered_map<uint32_t, std::vector<uint32_t>> types;
  return types;
}
}  // namespace

// Adds one descriptor per call, so a class needs a call for itself and one for each base it may be
// cast to. Repeating a pair changes nothing.
void RegisterClassType(uint32_t class_table, uint32_t type_descriptor) {
  std::lock_guard lock(g_class_types_lock);
  std::vector<uint32_t>& types = ClassTypes()[class_table];
  if (std::find(types.begin(), types.end(), type_descriptor) == types.end()) types.push_back(type_descriptor);
}

// The object's first word names its class table, which is the key to the registered descriptors. A
// null object, an unregistered table or an unlisted target gives 0; a match returns the object's
// own address, with no offset applied.
uint32_t RTDynamicCast(uint32_t object, int32_t, uint32_t, uint32_t target_type, int32_t) {
  if (object == 0) return 0;
  const uint32_t table = rex::Load<uint32_t>(object);
  std::lock_guard lock(g_class_types_lock);
  const auto found = ClassTypes().find(table);
  if (found == ClassTypes().end()) return 0;
  return std::find(found->second.begin(), found->second.end(), target_type) != found->second.end() ? object : 0;
}

}  // namespace console

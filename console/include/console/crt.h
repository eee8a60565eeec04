// The runtime library: memory and string routines, square root and the
// math routines of the render code, exit routines, the static-initialiser
// runner and the array-element constructor.
// Guest pointers are guest addresses; guest routines are called through the
// function table on the calling thread's context.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace console {

// Copy and fill guest memory; each returns `destination`. A range that runs
// past the end of the guest space is logged and not touched.
uint32_t memcpy(uint32_t destination, uint32_t source, uint32_t size);
uint32_t memset(uint32_t destination, int32_t value, uint32_t size);
// Copies `count` bytes (the ranges may overlap) when they fit in
// `destination_size`. Returns 0, kErrnoInvalidArgument (a null pointer with
// a non-zero count) or kErrnoRange (count above the destination size; nothing
// copied).
int32_t memmove_s(uint32_t destination, uint32_t destination_size, uint32_t source, uint32_t count);
// The same checks and results for ranges that do not overlap.
int32_t memcpy_s(uint32_t destination, uint32_t destination_size, uint32_t source, uint32_t count);

// Sorts `count` elements of `size` bytes at `base` in place, in the order of
// `comparator`, a guest routine (a, b) -> int32 given the two elements'
// addresses (below 0: a goes first). Any answers keep the sort inside the
// array and every element in it, and the same answers give the same order
// (elements the comparator does not put before one another keep their
// order). A range past the end of the guest space is logged and not touched.
void qsort(uint32_t base, uint32_t count, uint32_t size, uint32_t comparator);

// The first occurrence of the text at `needle` in the text at `haystack`,
// or 0; an empty needle finds the haystack itself.
uint32_t strstr(uint32_t haystack, uint32_t needle);
// The text at `text` as a 32-bit integer: leading white space, a sign, then
// digits of `base` (2 to 36; 0: a 0x prefix reads hexadecimal, a leading 0
// octal, otherwise decimal). Out-of-range values saturate to the 32-bit
// limits; a text without digits gives 0. `end_pointer`, when not 0,
// receives the address after the digits (the text itself without digits).
int32_t strtol(uint32_t text, uint32_t end_pointer, int32_t base);
// The text at `text` as a double: leading white space, a sign, decimal
// digits with an optional point, an optional exponent; no hexadecimal,
// infinity or NaN forms (those read as far as their decimal prefix). A
// text without digits gives 0. `end_pointer`, when not 0, receives the
// address after the number (the text itself without one).
double strtod(uint32_t text, uint32_t end_pointer);

double sqrt(double value);
// The math routines the render code calls: single-precision sine, cosine and
// two-argument arc tangent, double power, exponential and arc tangent, with
// the C library's results for every argument (pow(1, NaN) is 1).
float sinf(float value);
float cosf(float value);
float atan2f(float y, float x);
double pow(double base, double exponent);
double exp(double value);
double atan(double value);
// The double routines of the script runtime's Math members, with the C
// library's results for every argument.
double acos(double value);
double asin(double value);
double atan2(double y, double x);
double ceil(double value);
double cos(double value);
double floor(double value);
double log(double value);
double sin(double value);
double tan(double value);
// The remainder of x / y with the sign of x (NaN for y = 0).
double fmod(double x, double y);

// Registers a guest routine (no arguments) to run at exit. 0, or -1 when the
// table of exit routines is full.
int32_t atexit(uint32_t routine);
// Runs the exit routines, last registered first, under the exit lock (a
// routine may register further ones, which then run too), then ends the
// title: the calling guest thread ends with `code` as its exit code (the
// host shell sees the guest main thread end); any other thread ends the
// process.
[[noreturn]] void exit(int32_t code);
// How many exit routines are registered and not yet run.
uint32_t RegisteredExitRoutineCount();
// How many exit routines the object initialisers registered in the last run
// of their table (RunStaticInitializers).
uint32_t ExitRoutinesOfObjectInitializers();
// A host routine that exit calls with the number of exit routines it ran,
// after the last of them and before the title ends (none by default).
void SetExitObserver(void (*observer)(uint32_t routines_run));

// Where the static initialisers are: guest addresses of slot arrays of the
// image (big-endian guest routine addresses).
struct StaticInitializerTables {
  uint32_t startup_hook = 0;       // routine called first with the runner's argument; 0 = none
  uint32_t runtime_table = 0;      // the runtime library's own initialisers (they return a status)
  uint32_t runtime_count = 0;
  uint32_t object_table = 0;       // the static initialisers of the program's objects
  uint32_t object_count = 0;
};
void SetStaticInitializerTables(const StaticInitializerTables& tables);

// Calls the start-up hook when it is set, then each slot of the runtime
// library's table in order (a non-zero result stops the run and is
// returned), then each slot of the object initialiser table in order. Slots
// holding 0 or all ones are skipped. Returns 0 when everything ran.
int32_t RunStaticInitializers(uint32_t argument);

// The title's command line as the process start-up reads it (the host may
// set it before the launch; by default the image's own path).
void SetTitleCommandLine(std::string_view text);
std::string TitleCommandLine();

// The command line as main receives it: `count` arguments and the guest
// address of their vector (count + 1 words, the last 0), texts and vector in
// one block of the guest heap.
inline constexpr int32_t kMaxStartupArguments = 16;
struct StartupArguments {
  int32_t count = 0;
  uint32_t vector = 0;
};
// Arguments are separated by spaces and tabs; double quotes group a text
// with spaces (the quotes are dropped). Only the first kMaxStartupArguments
// are kept; the rest is logged and dropped.
StartupArguments SplitCommandLine(std::string_view text);

// What the process start-up needs of the loaded image.
struct ProcessImage {
  uint32_t object_initializers = 0;       // the static initialisers of the program's objects
  uint32_t object_initializer_count = 0;
  uint32_t main = 0;                      // main(argument count, argument vector)
};
// The process start-up on the guest main thread: checks what the image
// gives, runs the runtime library's own initialisers and the image's object
// initialisers, splits the command line and calls main; then exit with its
// result, which ends the title. A bad image or a failing runtime initialiser
// is logged and ends the title with exit code 255 or that status.
[[noreturn]] void ProcessStartup(const ProcessImage& image);

// Calls the guest `constructor` on each element, first to last.
void ConstructArrayElements(uint32_t first_element, uint32_t element_size, uint32_t element_count,
                            uint32_t constructor);

// The run-time checked cast. The library's type information is given by
// registration: each class table is registered with the type descriptor of
// its class and with those of its bases (one call each).
// RTDynamicCast(object, offset, source type, target type, by reference)
// returns the object when its class table (word +0) is registered with the
// target type, else 0 (a null object gives 0). The offset and the source
// type are not needed for the single-inheritance classes that register; a
// failed reference cast returns 0 too.
void RegisterClassType(uint32_t class_table, uint32_t type_descriptor);
uint32_t RTDynamicCast(uint32_t object, int32_t offset, uint32_t source_type, uint32_t target_type,
                       int32_t by_reference);

// The runtime library's logic errors: its length error (a container or
// string would grow past its largest size) and its out-of-range error (a
// position past the end). Both are one host exception carrying the guest
// class table of the error and the address of its message text in the
// image; it unwinds through host routines and the function-table adapters
// (guest stack frames of our own are given back on the way).
inline constexpr uint32_t kLengthErrorClass = 0x82010A58;
inline constexpr uint32_t kOutOfRangeClass = 0x82010A6C;

class LogicError : public std::logic_error {
 public:
  // The message is read from guest memory now (at most 255 bytes).
  LogicError(uint32_t class_table, uint32_t message_text);
  uint32_t class_table() const { return class_table_; }
  uint32_t message_text() const { return message_text_; }
  bool IsLengthError() const { return class_table_ == kLengthErrorClass; }

 private:
  uint32_t class_table_;
  uint32_t message_text_;
};

[[noreturn]] void ThrowLengthError(uint32_t message_text);
[[noreturn]] void ThrowOutOfRange(uint32_t message_text);

}  // namespace console

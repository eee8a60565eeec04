/*
 * Tests the C runtime routines that guest code calls: memory, text, number and math functions,
 * sorting, static initialisers, and process start and exit. Arguments are guest addresses, so the
 * tests write texts and big-endian words to guest memory and read the results back from there.
 * Where the runtime calls guest code, fakes_ puts a host lambda behind a guest address; it finds
 * its arguments in r3 and r4 and leaves its result in r3. Routines that end the thread run on a
 * GuestThread, whose Join gives the exit code. Tests that set initialiser tables or a command line
 * put them back at the end.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <mutex>
#include <vector>

#include "console/crt.h"
#include "console/status.h"
#include "guest_test.h"

namespace {

using vk8test::GuestMemoryTest;
using vk8test::GuestThread;

constexpr uint32_t kCrtBuffer = 0x40001000;

class ConsoleCrt : public GuestMemoryTest {};

TEST_F(ConsoleCrt, MemoryRoutinesCopyFillAndCheckSizes) {
  WriteString(kCrtBuffer, "0123456789");
  EXPECT_EQ(console::memcpy(kCrtBuffer + 16, kCrtBuffer, 4), kCrtBuffer + 16);
  EXPECT_EQ(rex::ReadGuestString(kCrtBuffer + 16), "0123");
  EXPECT_EQ(console::memset(kCrtBuffer + 17, 'x', 2), kCrtBuffer + 17);
  EXPECT_EQ(rex::ReadGuestString(kCrtBuffer + 16), "0xx3");

  // One call to memmove_s, with the text expected from kCrtBuffer on after the buffer was refilled
  // with the ten digits.
  struct Case {
    uint32_t destination, destination_size, source, count;
    int32_t result;
    const char* text;  // the text at kBuffer afterwards
  };
  // In the first row five bytes move from 0 to 2: "01" + "01234" + "789". A plain ascending byte
  // copy would read bytes it had already overwritten and give "0101010789". A count above the
  // destination size or a null pointer is refused with the text unchanged, but nulls with a count
  // of 0 succeed.
  const Case cases[] = {
      {kCrtBuffer + 2, 8, kCrtBuffer, 5, 0, "0101234789"},  // overlapping forwards
      {kCrtBuffer, 8, kCrtBuffer + 2, 5, 0, "2345656789"},  // overlapping backwards
      {kCrtBuffer, 4, kCrtBuffer + 2, 5, console::kErrnoRange, "0123456789"},
      {0, 4, kCrtBuffer, 1, console::kErrnoInvalidArgument, "0123456789"},
      {kCrtBuffer, 4, 0, 1, console::kErrnoInvalidArgument, "0123456789"},
      {0, 0, 0, 0, 0, "0123456789"},
  };
  for (const auto& c : cases) {
    WriteString(kCrtBuffer, "0123456789");
    EXPECT_EQ(console::memmove_s(c.destination, c.destination_size, c.source, c.count), c.result) << c.text;
    EXPECT_EQ(rex::ReadGuestString(kCrtBuffer), c.text);
  }
  // memcpy_s checks the same way.
  WriteString(kCrtBuffer, "0123456789");
  EXPECT_EQ(console::memcpy_s(kCrtBuffer, 4, kCrtBuffer + 6, 5), console::kErrnoRange);
  EXPECT_EQ(console::memcpy_s(0, 4, kCrtBuffer, 1), console::kErrnoInvalidArgument);
  // A count equal to the destination size still fits: "6789" replaces the first four digits and
  // the rest stays.
  EXPECT_EQ(console::memcpy_s(kCrtBuffer, 4, kCrtBuffer + 6, 4), 0);
  EXPECT_EQ(rex::ReadGuestString(kCrtBuffer), "6789456789");
}

TEST_F(ConsoleCrt, RangesPastTheGuestSpaceAreRefused) {
  vk8test::LogCapture log;
  WriteString(kCrtBuffer, "keep");
  // 0x20 bytes from 0xFFFFFFF0 run 0x10 past the 32-bit space. The whole call is refused: not even
  // the part that lies inside is copied, so "keep" survives.
  console::memcpy(kCrtBuffer, 0xFFFFFFF0, 0x20);
  console::memset(0xFFFFFFF0, 0, 0x20);
  EXPECT_EQ(rex::ReadGuestString(kCrtBuffer), "keep");
  EXPECT_TRUE(log.Contains("run past the end of the guest space"));
}

TEST_F(ConsoleCrt, StrstrFindsTheFirstOccurrence) {
  struct Case {
    const char* haystack;
    const char* needle;
    int32_t offset;  // -1: not found
  };
  // "aaab" with "aab" needs the search to step back after a partial match at 0 and try again at 1.
  // An empty needle matches at the start, even though nothing is compared.
  const Case cases[] = {
      {"velkaro racing", "racing", 8}, {"aaab", "aab", 1}, {"abc", "", 0}, {"abc", "abd", -1}, {"", "a", -1},
  };
  for (const auto& c : cases) {
    WriteString(kCrtBuffer, c.haystack);
    WriteString(kCrtBuffer + 0x100, c.needle);
    // The result is a guest address, with 0 for not found: offset 8 means kCrtBuffer + 8.
    EXPECT_EQ(console::strstr(kCrtBuffer, kCrtBuffer + 0x100), c.offset < 0 ? 0u : kCrtBuffer + uint32_t(c.offset))
        << c.haystack << " / " << c.needle;
  }
}

// Decimal texts only: the end pointer shows how much was read.
TEST_F(ConsoleCrt, StrtodReadsTheLongestDecimalPrefix) {
  struct Case {
    const char* text;
    double value;
    uint32_t read;  // bytes up to the end pointer
  };
  // In "  -0.25e2x" two blanks and seven characters are read, so the end is at 9. An exponent
  // without digits is given back: "1e+" reads just the "1". "0x10" stops after its first 0, a text
  // without a number leaves the end at the start, and "1e999" overflows to HUGE_VAL but is still
  // read whole.
  const Case cases[] = {
      {"12.5", 12.5, 4},       {"  -0.25e2x", -25.0, 9}, {"+.5", 0.5, 3},   {"7.", 7.0, 2},
      {"1e", 1.0, 1},          {"1e+", 1.0, 1},          {"2E-3", 0.002, 4}, {"letters", 0.0, 0},
      {".", 0.0, 0},           {"-", 0.0, 0},            {"", 0.0, 0},      {"0x10", 0.0, 1},
      {"inf", 0.0, 0},         {"nan", 0.0, 0},          {"1e999", HUGE_VAL, 5},
  };
  WriteString(kCrtBuffer + 0x100, "end");
  for (const Case& c : cases) {
    WriteString(kCrtBuffer, c.text);
    EXPECT_EQ(console::strtod(kCrtBuffer, kCrtBuffer + 0x100), c.value) << c.text;
    EXPECT_EQ(ReadBE<uint32_t>(kCrtBuffer + 0x100), kCrtBuffer + c.read) << c.text;
    // A null end pointer is accepted and does not change the value.
    EXPECT_EQ(console::strtod(kCrtBuffer, 0), c.value) << c.text;
  }
}

TEST_F(ConsoleCrt, Sqrt) {
  EXPECT_EQ(console::sqrt(2.0), std::sqrt(2.0));
  // A NaN compares unequal to everything, itself included, so it needs isnan and not EXPECT_EQ.
  EXPECT_TRUE(std::isnan(console::sqrt(-1.0)));
}

// The cases the render code relies on: a right angle from atan2f(1, 0), a
// power of 1 that stays 1 even for a not-a-number exponent, 0 to a positive
// power, single-precision results.
TEST_F(ConsoleCrt, MathRoutinesGiveTheLibraryResultsAtTheirEdges) {
  const double pi = std::acos(-1.0);
  EXPECT_EQ(console::atan2f(1.0f, 0.0f), float(pi / 2));
  // With y at -1 the angle is minus a right angle for a negative zero x too; the sign of that zero
  // must not matter.
  EXPECT_EQ(console::atan2f(-1.0f, -0.0f), -float(pi / 2));
  EXPECT_EQ(console::pow(1.0, std::nan("")), 1.0);
  EXPECT_EQ(console::pow(0.0, 4.0), 0.0);
  EXPECT_EQ(console::pow(2.0, -1.0), 0.5);
  EXPECT_EQ(console::exp(0.0), 1.0);
  EXPECT_DOUBLE_EQ(console::exp(1.0), std::exp(1.0));
  EXPECT_DOUBLE_EQ(console::atan(1.0), pi / 4);
  EXPECT_EQ(console::cosf(0.0f), 1.0f);
  // pi / 3 is rounded to float first, so the cosine is merely close to 0.5 and is compared with a
  // tolerance.
  EXPECT_FLOAT_EQ(console::cosf(float(pi / 3)), 0.5f);
}

// Records the order in which fake routines run.
struct CallLog {
  // Routines may log from a GuestThread. The tests read calls without the lock, which is sound
  // because they do so after joining that thread.
  std::mutex mutex;
  std::vector<std::string> calls;
  void Add(std::string name) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(name));
  }
};

TEST_F(ConsoleCrt, ExitRunsTheExitRoutinesLastFirstAndEndsTheThread) {
  CallLog log;
  const uint32_t late = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { log.Add("late"); });
  const uint32_t first = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { log.Add("first"); });
  const uint32_t second = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { log.Add("second"); });
  const uint32_t third = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    log.Add("third");
    console::atexit(late);  // registered during exit: runs next
  });
  // Stays false as long as exit ends the thread; a return from it would set the flag and change
  // the exit code from 3 to 0.
  bool returned = false;
  GuestThread thread([&]() -> uint32_t {
    for (uint32_t routine : {first, second, third}) EXPECT_EQ(console::atexit(routine), 0);
    console::exit(3);
    returned = true;
    return 0;
  });
  EXPECT_EQ(thread.Join(), 3u);
  EXPECT_FALSE(returned);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"third", "late", "second", "first"}));
}

TEST_F(ConsoleCrt, AtexitRefusesWhenItsTableIsFull) {
  int runs = 0;
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++runs; });
  // The upper limit keeps the loop finite should the table accept without end.
  int registered = 0;
  while (registered < 100000 && console::atexit(routine) == 0) ++registered;
  EXPECT_LT(registered, 100000) << "the table never filled";
  EXPECT_GE(registered, 206) << "room for every exit routine of the game";
  GuestThread thread([] { console::exit(0); return 0u; });
  thread.Join();
  // One routine registered many times runs once per registration, so duplicates are not merged.
  EXPECT_EQ(runs, registered) << "a refused registration leaves the others to run";
}

TEST_F(ConsoleCrt, StaticInitializersRunInTableOrderSkippingEmptySlots) {
  CallLog log;
  int32_t runtime_result = 0;
  uint32_t hook_argument = 0;
  // The lambda outlives this call, so it copies the name pointer and refers just to the log, which
  // lives as long as the test.
  auto named = [&](const char* name) {
    return fakes_.AddAnywhere([&log, name](rex::PPCContext&, uint8_t*) { log.Add(name); });
  };
  const uint32_t hook = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    hook_argument = ctx.r3.u32;
    log.Add("hook");
  });
  const uint32_t r1 = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    log.Add("r1");
    // A runtime initialiser reports its result in r3, where 0 lets the run go on. It has to be
    // set, because the register would otherwise hold whatever was there before.
    ctx.r3.u64 = 0;
  });
  const uint32_t r2 = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    log.Add("r2");
    // Read at the time of the call, so the second run below can fail without building new
    // routines.
    ctx.r3.s64 = runtime_result;
  });
  const uint32_t runtime_table = 0x40002000;
  const uint32_t object_table = 0x40002100;
  // Both 0 and 0xFFFFFFFF mark an empty slot, and the counts given below include such slots.
  const uint32_t runtime_slots[] = {0, r1, 0xFFFFFFFF, r2};
  const uint32_t object_slots[] = {named("o1"), 0, named("o2"), 0xFFFFFFFF, named("o3")};
  for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(runtime_table + 4 * i, runtime_slots[i]);
  for (uint32_t i = 0; i < 5; ++i) WriteBE<uint32_t>(object_table + 4 * i, object_slots[i]);
  console::SetStaticInitializerTables({.startup_hook = hook,
                                       .runtime_table = runtime_table,
                                       .runtime_count = 4,
                                       .object_table = object_table,
                                       .object_count = 5});

  EXPECT_EQ(console::RunStaticInitializers(1), 0);
  EXPECT_EQ(hook_argument, 1u);
  // The hook comes first, then the runtime table, and the object table last, each in slot order.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"hook", "r1", "r2", "o1", "o2", "o3"}));

  log.calls.clear();
  // r2 now answers 7. That value is returned, and the object table is not started.
  runtime_result = 7;
  EXPECT_EQ(console::RunStaticInitializers(1), 7) << "a failing runtime initialiser stops the run";
  EXPECT_EQ(log.calls, (std::vector<std::string>{"hook", "r1", "r2"}));
  // The tables name routines that belong to this test's fakes, so they must not stay set.
  console::SetStaticInitializerTables({});
}

TEST_F(ConsoleCrt, ConstructArrayElementsVisitsEachElementInOrder) {
  std::vector<uint32_t> seen;
  const uint32_t constructor = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { seen.push_back(ctx.r3.u32); });
  console::ConstructArrayElements(kCrtBuffer, 20, 4, constructor);
  // Elements lie 20 bytes apart, so four of them are constructed at offsets 0, 20, 40 and 60, with
  // the address passed in r3.
  EXPECT_EQ(seen, (std::vector<uint32_t>{kCrtBuffer, kCrtBuffer + 20, kCrtBuffer + 40, kCrtBuffer + 60}));
  seen.clear();
  console::ConstructArrayElements(kCrtBuffer, 20, 0, constructor);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ConsoleCrt, SplitCommandLineKeepsAtMostSixteenArguments) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
  };
  std::vector<std::string> seventeen;
  std::string long_line;
  // The line has twenty words, a0 to a19, and the expected list keeps the first
  // kMaxStartupArguments of them; the rest are dropped without an error.
  for (int i = 0; i < 20; ++i) {
    long_line += "a" + std::to_string(i) + " ";
    if (i < console::kMaxStartupArguments) seventeen.push_back("a" + std::to_string(i));
  }
  // Blanks and tabs separate arguments in runs of any length. Quotes keep blanks and join with the
  // text around them, so x"y z"w is the one argument "xy zw", and a bare pair of quotes is an
  // empty argument. A backslash is an ordinary character.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"game:\\default.xex", {"game:\\default.xex"}},
      {"  one\ttwo   three ", {"one", "two", "three"}},
      {"run \"two words\" x\"y z\"w \"\"", {"run", "two words", "xy zw", ""}},
      {long_line, seventeen},
  };
  for (const Case& c : cases) {
    const console::StartupArguments arguments = console::SplitCommandLine(c.text);
    // An ASSERT, because with a wrong count the loop below would follow pointers that are not
    // arguments.
    ASSERT_EQ(arguments.count, int32_t(c.arguments.size())) << c.text;
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
      const uint32_t text = ReadBE<uint32_t>(arguments.vector + 4 * uint32_t(i));
      EXPECT_EQ(rex::ReadGuestString(text), c.arguments[i]) << c.text << " argument " << i;
    }
    // The vector ends with a null pointer behind the last argument, as main's argv does, even when
    // there are no arguments.
    EXPECT_EQ(ReadBE<uint32_t>(arguments.vector + 4 * uint32_t(arguments.count)), 0u) << c.text;
  }
}

TEST_F(ConsoleCrt, ProcessStartupRunsTheInitialisersThenMainThenTheExitRoutines) {
  CallLog log;
  auto named = [&](const char* name) {
    return fakes_.AddAnywhere([&log, name](rex::PPCContext&, uint8_t*) { log.Add(name); });
  };
  const uint32_t exit_a = named("exit a");
  const uint32_t exit_b = named("exit b");
  // Each initialiser registers its own exit routine while it runs, as a constructor does for its
  // destructor. Registering a before b therefore gives "exit b" before "exit a".
  auto initialiser = [&](const char* name, uint32_t exit_routine) {
    return fakes_.AddAnywhere([&log, name, exit_routine](rex::PPCContext&, uint8_t*) {
      log.Add(name);
      console::atexit(exit_routine);
    });
  };
  const uint32_t table = 0x40003000;
  const uint32_t slots[] = {0, initialiser("init a", exit_a), 0xFFFFFFFF, initialiser("init b", exit_b), 0};
  for (uint32_t i = 0; i < 5; ++i) WriteBE<uint32_t>(table + 4 * i, slots[i]);
  std::vector<std::string> arguments;
  const uint32_t main = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    log.Add("main");
    // main receives the argument count in r3 and the guest address of the pointer vector in r4.
    for (uint32_t i = 0; i < ctx.r3.u32; ++i) {
      arguments.push_back(rex::ReadGuestString(rex::Load<uint32_t>(ctx.r4.u32 + 4 * i)));
    }
    ctx.r3.s64 = 7;
  });
  console::SetTitleCommandLine("game:\\default.xex -fast");
  GuestThread thread([&]() -> uint32_t {
    // ProcessStartup ends the thread with main's result and does not come back, so the lambda has
    // no return statement.
    console::ProcessStartup({.object_initializers = table, .object_initializer_count = 5, .main = main});
  });
  EXPECT_EQ(thread.Join(), 7u) << "main's result is the exit code";
  EXPECT_EQ(log.calls, (std::vector<std::string>{"init a", "init b", "main", "exit b", "exit a"}));
  EXPECT_EQ(arguments, (std::vector<std::string>{"game:\\default.xex", "-fast"}));
  // The command line outlasts the test, so the plain one is put back for those that follow.
  console::SetTitleCommandLine("game:\\default.xex");
  console::SetStaticInitializerTables({});
}

TEST_F(ConsoleCrt, ProcessStartupRefusesAnImageWithoutMainOrTable) {
  vk8test::LogCapture capture;
  int runs = 0;
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++runs; });
  const uint32_t table = 0x40003000;
  WriteBE<uint32_t>(table, routine);
  // Each image has one fault: no main, a main address without a routine, a count without a table,
  // and a table whose eight slots take 32 bytes where 16 are left in the guest space.
  const console::ProcessImage images[] = {
      {.object_initializers = table, .object_initializer_count = 1, .main = 0},
      {.object_initializers = table, .object_initializer_count = 1, .main = 0x8F0FFFF0},  // nothing registered
      {.object_initializers = 0, .object_initializer_count = 1, .main = routine},
      {.object_initializers = 0xFFFFFFF0, .object_initializer_count = 8, .main = routine},
  };
  for (const console::ProcessImage& image : images) {
    GuestThread thread([&]() -> uint32_t { console::ProcessStartup(image); });
    EXPECT_EQ(thread.Join(), 255u);
  }
  // The first two images carry a working initialiser, so a count of 0 shows that the image is
  // checked before anything runs.
  EXPECT_EQ(runs, 0) << "neither initialisers nor main run";
  EXPECT_TRUE(capture.Contains("Process start-up: the image gives no usable main routine"));
  console::SetStaticInitializerTables({});
}

// qsort over guest memory: 8-byte entries (a big-endian key and a tag)
// sorted by a guest comparator; a comparator answering at random (a fixed
// seed) keeps every entry inside the array, and the same answers give the
// same order.
TEST_F(ConsoleCrt, QsortOrdersByTheGuestComparatorAndStaysInsideTheArrayWhateverItAnswers) {
  constexpr uint32_t kCount = 97;
  const auto key = [this](uint32_t entry) { return ReadBE<int32_t>(entry); };
  // The comparator gets the guest addresses of two entries and answers with the sign in r3.
  // Comparing rather than subtracting avoids overflow.
  const uint32_t ascending = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    const int32_t a = key(ctx.r3.u32), b = key(ctx.r4.u32);
    ctx.r3.s64 = a < b ? -1 : a > b ? 1 : 0;
  });
  uint32_t seed = 1;
  uint32_t outside = 0;
  const uint32_t random = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    // Counts pointers that lie before the array, behind it, or not at the start of an 8-byte
    // entry.
    for (uint32_t p : {ctx.r3.u32, ctx.r4.u32}) outside += p < kCrtBuffer || p >= kCrtBuffer + 8 * kCount || (p - kCrtBuffer) % 8 != 0;
    // The multiplication wraps at 32 bits, and the top two bits give the answer. Starting from
    // seed 1 the first state is 1015568748, whose top bits are 0, so the first answer is -1.
    seed = seed * 1'664'525u + 1'013'904'223u;
    ctx.r3.s64 = int32_t(seed >> 30) - 1;  // -1, 0, 1 or 2
  });
  const auto fill = [&] {
    for (uint32_t i = 0; i < kCount; ++i) {
      // Keys run from -20 to 29, so signed order matters, and with 97 entries some repeat: entries
      // 0 and 50 both get -20. The tag is the entry's starting position.
      WriteBE<int32_t>(kCrtBuffer + 8 * i, int32_t((i * 37) % 50) - 20);  // keys repeat
      WriteBE<uint32_t>(kCrtBuffer + 8 * i + 4, i);
    }
  };
  const auto tags = [&] {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < kCount; ++i) out.push_back(ReadBE<uint32_t>(kCrtBuffer + 8 * i + 4));
    return out;
  };
  fill();
  console::qsort(kCrtBuffer, kCount, 8, ascending);
  for (uint32_t i = 1; i < kCount; ++i) EXPECT_LE(key(kCrtBuffer + 8 * (i - 1)), key(kCrtBuffer + 8 * i)) << i;
  std::vector<uint32_t> sorted = tags();
  for (uint32_t i = 0; i < kCount; ++i) {
    // The tag tells which key the entry started with, so a sort that moved keys without their tags
    // is caught.
    EXPECT_EQ(ReadBE<int32_t>(kCrtBuffer + 8 * i), int32_t((sorted[i] * 37) % 50) - 20) << "each key stays with its tag";
  }
  // Sorted, the tags must be 0 to 96 again; an entry lost or copied twice would break the
  // sequence. The order among equal keys is not checked.
  std::sort(sorted.begin(), sorted.end());
  for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(sorted[i], i);

  fill();
  console::qsort(kCrtBuffer, kCount, 8, random);
  const std::vector<uint32_t> first = tags();
  EXPECT_EQ(outside, 0u);
  fill();
  // The array and the seed both go back to their starting state, so the comparator repeats its
  // answers as long as it is asked the same questions.
  seed = 1;
  console::qsort(kCrtBuffer, kCount, 8, random);
  EXPECT_EQ(tags(), first) << "the same answers, the same order";
  std::vector<uint32_t> kept = first;
  std::sort(kept.begin(), kept.end());
  for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(kept[i], i) << "every entry kept";

  // Nothing to sort, and a range past the guest space, leave memory alone.
  WriteBE<uint32_t>(kCrtBuffer, 5);
  console::qsort(kCrtBuffer, 1, 8, ascending);
  // Four entries of 8 bytes need 32 bytes, twice what is left above 0xFFFFFFF0.
  console::qsort(0xFFFFFFF0u, 4, 8, ascending);
  EXPECT_EQ(ReadBE<uint32_t>(kCrtBuffer), 5u);
}

}  // namespace


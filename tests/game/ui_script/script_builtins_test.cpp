// The Math, Key and native-function objects as scripts reach them: member
// reads and method calls through the context's member operations, the key
// listeners run by the pending actions, and the native calls into a
// recording NativeTarget.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "console/random.h"
#include "script_builtins_fixture.h"

namespace {

using game::ValueKind;
using game::ValueSlot;
using S = game::ScriptContextSlot;
using vk8test::Arg;
using vk8test::ScriptBuiltins;

// --- Math.

// One-argument functions and atan2 and pow against the host's library, each
// result rounded to single precision. The arguments lie inside each
// function's domain, away from 0 so that a swapped or dropped argument
// shows; pow(2, 10) = 1024 and atan2(1, -1) = 3 pi / 4 tell the two
// argument orders apart.
TEST_F(ScriptBuiltins, MathFunctionsAreTheLibrarysRoundedToSingle) {
  struct Case {
    const char* name;
    std::vector<Arg> args;
    double expected;
  };
  const Case cases[] = {
      {"acos", {0.25}, std::acos(double(0.25f))},     {"asin", {0.25}, std::asin(double(0.25f))},
      {"atan", {2.5}, std::atan(double(2.5f))},       {"atan2", {1.0, -1.0}, std::atan2(1.0, -1.0)},
      {"ceil", {2.25}, 3.0},                          {"cos", {1.5}, std::cos(double(1.5f))},
      {"exp", {1.5}, std::exp(double(1.5f))},         {"floor", {-0.5}, -1.0},
      {"log", {10.0}, std::log(10.0)},                {"pow", {2.0, 10.0}, 1024.0},
      {"sin", {0.7}, std::sin(double(0.7f))},         {"sqrt", {2.0}, std::sqrt(2.0)},
      {"tan", {0.7}, std::tan(double(0.7f))},         {"ceil", {-2.75}, -2.0},
  };
  for (const Case& c : cases) {
    CallGlobal("Math", c.name, c.args);
    ASSERT_EQ(Kind(Entry()), int32_t(ValueKind::Number)) << c.name;
    EXPECT_EQ(Number(), float(c.expected)) << c.name;
  }
  // The constants: the image's values, rounded to single.
  const std::pair<const char*, double> constants[] = {
      {"E", std::numbers::e},       {"LN10", std::numbers::ln10},           {"LOG10E", std::numbers::log10e},
      {"LN2", std::numbers::ln2},   {"LOG2E", std::numbers::log2e},         {"PI", std::numbers::pi},
      {"SQRT1_2", std::sqrt(0.5)},  {"SQRT2", std::numbers::sqrt2},
  };
  for (const auto& [name, value] : constants) {
    Read("Math", name);
    EXPECT_EQ(Number(), float(value)) << name;
  }
  // A constant is read-only: a method name read as a member is empty.
  Read("Math", "sqrt");
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
}

TEST_F(ScriptBuiltins, MathRoundAbsMinMaxAndRandomKeepTheirEdges) {
  struct Case {
    const char* name;
    Arg arg;
    ValueKind kind;
    double value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"round", 2.5, ValueKind::Integer, 3},     // the fraction equals the threshold: up
      {"round", 2.25, ValueKind::Integer, 2},
      {"round", -2.5, ValueKind::Integer, -2},   // floor -3, fraction 0.5: up
      {"round", 1e10, ValueKind::Integer, 2147483647},  // saturated, fraction 0
      {"round", nan, ValueKind::Integer, -2147483647},  // 0x80000000 + 1
      {"abs", -2.5, ValueKind::Number, 2.5},
      {"abs", std::string("-7"), ValueKind::Integer, 7},  // not a number: the integer way
      {"abs", int32_t(-9), ValueKind::Integer, 9},
      {"abs", std::numeric_limits<int32_t>::min(), ValueKind::Integer, std::numeric_limits<int32_t>::min()},
      {"floor", -0.5, ValueKind::Number, -1},
  };
  for (const Case& c : cases) {
    CallGlobal("Math", c.name, {c.arg});
    ASSERT_EQ(Kind(Entry()), int32_t(c.kind)) << c.name << " " << c.value;
    if (c.kind == ValueKind::Integer) {
      EXPECT_EQ(IntegerIn(Entry()), int32_t(c.value)) << c.name << " " << c.value;
    } else {
      EXPECT_EQ(Number(), float(c.value)) << c.name;
    }
  }
  // abs of NaN keeps NaN (the unordered comparison keeps x).
  CallGlobal("Math", "abs", {nan});
  EXPECT_TRUE(std::isnan(Number()));

  // max and min answer an argument's own object: the first when the
  // comparison holds, else the second (also for equal ones).
  const uint32_t three = game::NewIntegerCell(3), other_three = game::NewIntegerCell(3), five = game::NewIntegerCell(5);
  Set(Global(), "alpha", three);
  Set(Global(), "beta", other_three);
  Set(Global(), "gamma", five);
  auto pick = [&](const char* method, const char* a, const char* b) {
    while (Depth() > base_depth_) game::DropTop(context_);
    Get(Global(), b);
    game::PushRef(context_, HeldRef());
    Get(Global(), a);
    game::PushRef(context_, HeldRef());
    PushInt(2);
    Get(Global(), "Math");
    game::PushRef(context_, HeldRef());
    PushText(method);
    Slot(S::ScriptContextCallMethod, {0x55});
    return Entry();
  };
  EXPECT_EQ(pick("max", "alpha", "gamma"), five);
  EXPECT_EQ(pick("max", "gamma", "alpha"), five);
  EXPECT_EQ(pick("min", "alpha", "gamma"), three);
  EXPECT_EQ(pick("min", "gamma", "alpha"), three);
  EXPECT_EQ(pick("max", "alpha", "beta"), other_three) << "equal: the second";
  EXPECT_EQ(pick("min", "alpha", "beta"), other_three) << "equal: the second";

  // random: the runtime library's next 15-bit value times 1/32768.
  console::srand(77);
  const int32_t r = console::rand();
  console::srand(77);
  CallGlobal("Math", "random", {});
  EXPECT_EQ(Number(), float(r) / 32768.0f);
  // A seed whose first value is 0 gives 0.
  uint32_t seed = 0;
  for (;; ++seed) {
    console::srand(seed);
    if (console::rand() == 0) break;
  }
  console::srand(seed);
  CallGlobal("Math", "random", {});
  EXPECT_EQ(Number(), 0.0f);
}

TEST_F(ScriptBuiltins, MathCallsWithoutArgumentsReadUndefined) {
  // Undefined converts to 0: sqrt() 0, cos() 1, pow() 1, round() 0.
  CallGlobal("Math", "sqrt", {});
  EXPECT_EQ(Number(), 0.0f);
  CallGlobal("Math", "cos", {});
  EXPECT_EQ(Number(), 1.0f);
  CallGlobal("Math", "pow", {2.0});
  EXPECT_EQ(Number(), 1.0f) << "2 to the undefined power";
  CallGlobal("Math", "round", {});
  EXPECT_EQ(IntegerIn(Entry()), 0);
  CallGlobal("Math", "max", {});
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
}

TEST_F(ScriptBuiltins, MemberTablesAreWrittenOnce) {
  const uint32_t math = game::BuildMathMemberTable(0);
  EXPECT_EQ(math, game::kMathMemberTable);
  auto record = [](uint32_t table, uint32_t i) { return rex::GuestRef<game::script::MemberRecord>(table + 16 * i); };
  EXPECT_EQ(record(math, 13)->name, 0x820116F4u);
  EXPECT_STREQ(rex::GuestStringView(record(math, 13)->name).data(), "LN2");
  EXPECT_EQ(record(math, 4)->arity, 2u);
  EXPECT_EQ(record(math, 26)->name, 0u);
  EXPECT_EQ(record(math, 26)->kind, 1u);
  // A second call leaves a changed record alone.
  record(math, 0)->arity = 9;
  EXPECT_EQ(game::BuildMathMemberTable(0), math);
  EXPECT_EQ(record(math, 0)->arity, 9u);
  const uint32_t key = game::BuildKeyMemberTable(0);
  EXPECT_EQ(key, game::kKeyMemberTable);
  record(key, 6)->kind = 0;
  EXPECT_EQ(game::BuildKeyMemberTable(0), key);
  EXPECT_EQ(record(key, 6)->kind, 0u);
  EXPECT_EQ(record(key, 10)->name, 0u);
}

// --- Key.

TEST_F(ScriptBuiltins, KeyConstantsLastKeyAndKeyTests) {
  const std::pair<const char*, int32_t> constants[] = {{"UP", 38},    {"DOWN", 40},  {"RIGHT", 39},
                                                       {"LEFT", 37},  {"SPACE", 32}, {"BACKSPACE", 8}};
  for (const auto& [name, value] : constants) {
    Read("Key", name);
    ASSERT_EQ(Kind(Entry()), int32_t(ValueKind::Integer)) << name;
    EXPECT_EQ(IntegerIn(Entry()), value) << name;
  }
  auto p = game::PlayerAt(kPlayer);
  p->lastKey = 200;
  CallGlobal("Key", "getCode", {});
  EXPECT_EQ(IntegerIn(Entry()), 200) << "zero-extended";
  p->lastKey = 0;  // as the player's reset leaves it
  CallGlobal("Key", "getCode", {});
  EXPECT_EQ(IntegerIn(Entry()), 0);
  // Key 65 is bit 1 of word 2; 321 tests 65 (its low byte).
  p->keyMap[2] = 0x2;
  CallGlobal("Key", "isDown", {int32_t(321)});
  ASSERT_EQ(Kind(Entry()), int32_t(ValueKind::Boolean));
  EXPECT_EQ(BooleanIn(Entry()), 1);
  CallGlobal("Key", "isDown", {int32_t(64)});
  EXPECT_EQ(BooleanIn(Entry()), 0);
  // Codes 128 to 255 have their bits in words 4 to 7 (200: bit 8 of word 6).
  p->keyMap[6] = 0x100;
  CallGlobal("Key", "isDown", {int32_t(200)});
  EXPECT_EQ(BooleanIn(Entry()), 1);
  EXPECT_EQ(game::IsMovieKeyDown(kPlayer, 200), 1u);
  EXPECT_EQ(game::IsMovieKeyDown(kPlayer, 201), 0u);
  EXPECT_EQ(game::IsMovieKeyDown(kPlayer, 0xFF), 0u);
  CallGlobal("Key", "isDown", {});
  EXPECT_EQ(BooleanIn(Entry()), 0) << "no argument: no key";
}

TEST_F(ScriptBuiltins, KeyListenersAreAddedAndRemovedByObject) {
  auto& pending = game::ContextAt(context_)->pendingActions;
  // The test's own references to three objects.
  const uint32_t a = game::NewPlainScriptObject(), b = game::NewPlainScriptObject();
  game::InitSharedRef(kRefs + 0xC00, a);
  game::InitSharedRef(kRefs + 0xC08, b);
  game::InitSharedRef(kRefs + 0xC10, game::NewPlainScriptObject());
  auto listen = [&](const char* method, uint32_t who_ref) {
    while (Depth() > base_depth_) game::DropTop(context_);
    game::PushRef(context_, who_ref);
    PushInt(1);
    Get(Global(), "Key");
    game::PushRef(context_, HeldRef());
    PushText(method);
    Slot(S::ScriptContextCallMethod, {0x55});
    EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined)) << method << " answers undefined";
  };
  listen("addListener", kRefs + 0xC00);
  listen("addListener", kRefs + 0xC08);
  listen("addListener", kRefs + 0xC00);
  EXPECT_EQ(pending.count, 3u) << "added twice: two entries";
  EXPECT_EQ(CountOfCell(kRefs + 0xC00), 3u) << "each entry holds a";
  listen("removeListener", kRefs + 0xC10);
  EXPECT_EQ(pending.count, 3u) << "an absent object: nothing removed";
  listen("removeListener", kRefs + 0xC00);
  ASSERT_EQ(pending.count, 1u) << "one removal removes both";
  EXPECT_EQ(CountOfCell(kRefs + 0xC00), 1u);
  const uint32_t head = pending.head;
  EXPECT_EQ(rex::Load<uint32_t>(rex::Load<uint32_t>(head) + 8), b);
  for (uint32_t r : {kRefs + 0xC00, kRefs + 0xC08, kRefs + 0xC10}) game::ReleaseSharedRef(r);
}

// The listeners' handlers run through the executor in list order: a
// listener without a display object is appended to the scope chain for its
// run (and taken off after it) and runs with target 0; one with a display
// object runs on it; one without the handler is skipped. A listener that
// removes itself and adds another changes the next run only.
TEST_F(ScriptBuiltins, PendingActionsRunTheHandlersInOrder) {
  struct Run {
    uint32_t position, target, scopes;
  };
  std::vector<Run> runs;
  std::function<void(uint32_t)> during = [](uint32_t) {};
  fakes_.Add(game::kRunActionBlockAtAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, kExecutor);
    runs.push_back({ctx.r4.u32, ctx.r5.u32, game::ContextAt(context_)->scopeChain.count});
    during(ctx.r4.u32);
  });
  auto function = [&](uint32_t position) {
    const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
    rex::Store<uint32_t>(block, game::kScriptFunctionBlockSize);
    return game::ConstructScriptFunction(block + 4, context_, position, 0, 0, 0, 0);
  };
  const uint32_t a = game::NewPlainScriptObject(), none = game::NewPlainScriptObject();
  const uint32_t d = NewDisplay(1, root_);
  Slot(S::CreateDisplayScriptObject, {d});
  const uint32_t b = game::DisplayObjectAt(d)->attachedElement;
  const uint32_t c = game::NewPlainScriptObject(), e = game::NewPlainScriptObject();
  Set(a, "onKeyDown", function(0x100));
  Set(a, "onKeyUp", function(0x101));
  Set(b, "onKeyDown", function(0x200));
  Set(none, "onKeyDown", game::NewIntegerCell(5));  // not a function
  Set(c, "onKeyDown", function(0x300));
  Set(e, "onKeyDown", function(0x400));
  const uint32_t list = context_ + offsetof(game::ScriptContext, pendingActions);
  // The test's references: a, none, c, e its own; b the display map's.
  const uint32_t ra = kRefs + 0xC00, rnone = kRefs + 0xC08, rc = kRefs + 0xC10, re = kRefs + 0xC18;
  game::InitSharedRef(ra, a);
  game::InitSharedRef(rnone, none);
  game::InitSharedRef(rc, c);
  game::InitSharedRef(re, e);
  rex::Store<uint32_t>(kText + 0xF00, d);
  const uint32_t rb =
      game::ValueMapIndex(context_ + offsetof(game::ScriptContext, displayObjects), kText + 0xF00) + 16;
  ASSERT_EQ(rex::Load<uint32_t>(rb), b);
  for (uint32_t ref : {ra, rb, rnone, rc}) game::LinkRefAtBack(list, ref);
  const uint32_t scopes = game::ContextAt(context_)->scopeChain.count;
  game::RunPendingActionsEntryA(context_, kExecutor);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].position, 0x100u);
  EXPECT_EQ(runs[0].target, 0u);
  EXPECT_EQ(runs[0].scopes, scopes + 1) << "appended before its run";
  EXPECT_EQ(runs[1].position, 0x200u);
  EXPECT_EQ(runs[1].target, d);
  EXPECT_EQ(runs[1].scopes, scopes) << "a display listener adds no scope; a's went with its run";
  EXPECT_EQ(runs[2].position, 0x300u);
  EXPECT_EQ(runs[2].scopes, scopes + 1) << "c's own";
  EXPECT_EQ(game::ContextAt(context_)->pendingActions.count, 4u) << "entries stay";
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, scopes);

  // The key-up entry selects the other name: a's, and the display
  // object's key-up slot, which holds no block (-1) but still reads as a
  // function.
  runs.clear();
  game::RunPendingActionsEntryB(context_, kExecutor);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].position, 0x101u);
  EXPECT_EQ(runs[1].position, 0xFFFFFFFFu);
  EXPECT_EQ(runs[1].target, d);

  // a removes itself and adds e during its run.
  runs.clear();
  during = [&](uint32_t position) {
    if (position != 0x100) return;
    game::RemoveListEntries(list, ra);
    game::LinkRefAtBack(list, re);
  };
  game::RunPendingActionsEntryA(context_, kExecutor);
  std::vector<uint32_t> positions;
  for (const Run& r : runs) positions.push_back(r.position);
  EXPECT_EQ(positions, (std::vector<uint32_t>{0x100, 0x200, 0x300})) << "each walked entry once, e not yet";
  runs.clear();
  game::RunPendingActionsEntryA(context_, kExecutor);
  positions.clear();
  for (const Run& r : runs) positions.push_back(r.position);
  EXPECT_EQ(positions, (std::vector<uint32_t>{0x200, 0x300, 0x400})) << "a gone, e last";
  // The test's own only: the list's entry, the runs' holds and the scopes
  // of its runs are gone.
  EXPECT_EQ(CountOfCell(ra), 1u);
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, scopes);
  for (uint32_t ref : {ra, rnone, rc, re}) game::ReleaseSharedRef(ref);
}

// More key events than the scope chain holds scopes: each run of a plain
// listener still has its scope, and the chain is as it was afterwards.
TEST_F(ScriptBuiltins, KeyEventsBeyondTheScopeLimitKeepTheScopeChain) {
  std::vector<uint32_t> scopes_seen;
  fakes_.Add(game::kRunActionBlockAtAddress, [&](rex::PPCContext&, uint8_t*) {
    scopes_seen.push_back(game::ContextAt(context_)->scopeChain.count);
  });
  const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
  rex::Store<uint32_t>(block, game::kScriptFunctionBlockSize);
  const uint32_t listener = game::NewPlainScriptObject();
  Set(listener, "onKeyDown", game::ConstructScriptFunction(block + 4, context_, 0x100, 0, 0, 0, 0));
  game::InitSharedRef(kRefs + 0xC00, listener);
  game::LinkRefAtBack(context_ + offsetof(game::ScriptContext, pendingActions), kRefs + 0xC00);
  const uint32_t scopes = game::ContextAt(context_)->scopeChain.count;
  constexpr uint32_t kEvents = 5000;
  static_assert(kEvents > game::kScriptStackLimit);
  for (uint32_t i = 0; i < kEvents; ++i) game::RunPendingActionsEntryA(context_, kExecutor);
  ASSERT_EQ(scopes_seen.size(), kEvents);
  EXPECT_EQ(scopes_seen.front(), scopes + 1);
  EXPECT_EQ(scopes_seen.back(), scopes + 1);
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, scopes);
  // A block's scope still fits: nothing faults.
  Slot(S::PushDisplayNodeScope, {root_});
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, scopes + 1);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
  EXPECT_EQ(CountOfCell(kRefs + 0xC00), 2u) << "the test's and the list's";
  game::ReleaseSharedRef(kRefs + 0xC00);
}

// --- The native-function object.

TEST_F(ScriptBuiltins, NativeMemberTableRecordsTheSignatures) {
  const uint32_t native = game::ScriptObjectAt(Get(Global(), "movie"))->memberProvider;
  ASSERT_NE(native, 0u);
  auto o = rex::GuestRef<game::NativeFunctionObject>(native);
  EXPECT_EQ(rex::Load<uint32_t>(native), game::kNativeFunctionObjectClass);
  EXPECT_EQ(rex::Load<uint32_t>(native - 4), 64u);
  EXPECT_EQ(o->nativeTarget, kTarget);
  EXPECT_EQ(o->movieObject, kHandle);
  const uint32_t table = o->memberTable;
  EXPECT_EQ(rex::Load<uint32_t>(table - 4), 372u);
  const uint32_t arities[game::kNativeFunctionCount] = {2, 2, 1, 1, 2, 2, 1, 0, 0, 1, 3, 3, 3, 3, 0, 0, 1, 1, 2, 1, 1, 1};
  for (uint32_t i = 0; i < game::kNativeFunctionCount; ++i) {
    auto r = rex::GuestRef<game::script::MemberRecord>(table + 16 * i);
    EXPECT_EQ(r->kind, 2u) << i;
    EXPECT_EQ(r->arity, arities[i]) << i;
    EXPECT_EQ(r->index, i);
    EXPECT_EQ(r->name, game::kNativeFunctions[i].nameText);
  }
  auto closing = rex::GuestRef<game::script::MemberRecord>(table + 352);
  EXPECT_EQ(closing->name, 0u);
  EXPECT_EQ(closing->kind, 1u);
  EXPECT_EQ(game::ScriptObjectAt(native)->properties.count, 0u);
  EXPECT_EQ(rex::GuestRef<game::BuiltinObject>(native)->members.count, 22u);
}

TEST_F(ScriptBuiltins, NativeCallsReachTheirSlotsWithConvertedWords) {
  struct Case {
    const char* name;
    std::vector<Arg> args;
    uint32_t slot;  // 0: no slot call
    uint32_t r4, r5, r6;
    float f1;
    ValueKind result;
    double value;
  };
  const float any = -1.0f;  // f1 not looked at
  const Case cases[] = {
      {"SetOption", {3, 4}, 6, 3, 4, 0, any, ValueKind::Undefined, 0},
      {"SetOptionLevel", {3, 0.7}, 7, 3, 0, 0, 0.7f, ValueKind::Undefined, 0},
      {"GetOption", {2.9}, 3, 2, 0, 0, any, ValueKind::Integer, 0x1234},
      {"GetOptionLevel", {5}, 4, 5, 0, 0, any, ValueKind::Number, 0.1f},  // f1 0.1 rounded to single
      {"QueryPair", {1, 2}, 2, 1, 2, 0, any, ValueKind::Integer, 0x1234},
      {"SelectItem", {9}, 11, 9, 0, 0, any, ValueKind::Undefined, 0},
      {"GetSeconds", {}, 0, 0, 0, 0, any, ValueKind::Number, 0.25},  // the image zero
      {"GetProgress", {}, 0, 0, 0, 0, any, ValueKind::Number, 0.25},
      {"SetRangeLimit", {4, 5, 6}, 16, 4, 5, 6, any, ValueKind::Undefined, 0},
      {"SetRangeLimit", {4, 5}, 16, 4, 5, 0, any, ValueKind::Undefined, 0},  // a missing word is 0
      {"SetNamedValue", {std::string("x"), 7, 8}, 15, 0, 7, 8, any, ValueKind::Undefined, 0},
      {"SetNamedRange", {std::string("y"), 7, 8}, 13, 0, 7, 8, any, ValueKind::Undefined, 0},
      {"BeginTransition", {5}, 8, 0, 0, 0, any, ValueKind::Undefined, 0},
      {"EndTransition", {}, 9, 0, 0, 0, any, ValueKind::Undefined, 0},
      {"ShowMessage", {std::string("m")}, 5, 0, 0, 0, any, ValueKind::Undefined, 0},
      {"GoTo", {std::string("g")}, 12, 0, 0, 0, any, ValueKind::Undefined, 0},
      {"SetFocus", {-3}, 17, uint32_t(-3), 0, 0, any, ValueKind::Undefined, 0},
      {"SetMode", {6, 7, 8}, 18, 6, 0, 0, any, ValueKind::Undefined, 0},  // more arguments than letters
  };
  rex::Store<float>(game::kValueZero, 0.25f);
  for (const Case& c : cases) {
    calls_.clear();
    CallGlobal("movie", c.name, c.args);
    if (c.slot == 0) {
      EXPECT_TRUE(calls_.empty()) << c.name;
    } else {
      ASSERT_EQ(calls_.size(), 1u) << c.name;
      EXPECT_EQ(calls_[0].slot, c.slot) << c.name;
      EXPECT_EQ(calls_[0].r3, kTarget) << c.name;
      if (std::holds_alternative<std::string>(c.args.empty() ? Arg{} : c.args[0])) {
        EXPECT_EQ(calls_[0].text, std::get<std::string>(c.args[0])) << c.name;
      } else if (c.r4 != 0) {
        EXPECT_EQ(calls_[0].r4, c.r4) << c.name;
      }
      if (c.r5 != 0) {
        EXPECT_EQ(calls_[0].r5, c.r5) << c.name;
      }
      if (c.slot == 14 || c.slot == 16 || c.slot == 13 || c.slot == 15) {
        EXPECT_EQ(calls_[0].r6, c.r6) << c.name;
      }
      if (c.f1 != any) {
        EXPECT_EQ(calls_[0].f1, c.f1) << c.name;
      }
    }
    ASSERT_EQ(Kind(Entry()), int32_t(c.result)) << c.name;
    if (c.result == ValueKind::Integer) {
      EXPECT_EQ(IntegerIn(Entry()), int32_t(c.value)) << c.name;
    } else if (c.result == ValueKind::Number) {
      EXPECT_EQ(Number(), float(c.value)) << c.name;
    }
  }
  rex::Store<float>(game::kValueZero, 0.0f);
}

TEST_F(ScriptBuiltins, NativeTextsPadSourceAndFocusSelection) {
  // Texts of 15 bytes (inline in the holder) and 16 (a block of their own)
  // arrive whole and stay valid during the call.
  for (const std::string text : {"abcdefghijklmno", "abcdefghijklmnop"}) {
    calls_.clear();
    CallGlobal("movie", "PlayEvent", {text});
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].slot, 1u);
    EXPECT_EQ(calls_[0].text, text);
  }
  // Two texts and an integer with its text: the first and second holders.
  calls_.clear();
  CallGlobal("movie", "SetText", {std::string("first"), 12});
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].slot, 10u);
  EXPECT_EQ(calls_[0].text, "first");
  EXPECT_EQ(calls_[0].r5, 12u);
  // An integer and two texts (a movie reference, a child, a label); a
  // missing text is a 0 word.
  calls_.clear();
  CallGlobal("movie", "SetRangeValue", {3, std::string("child"), std::string("label")});
  CallGlobal("movie", "SetRangeValue", {-2, std::string("only")});
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].slot, 14u);
  EXPECT_EQ(calls_[0].r4, 3u);
  EXPECT_EQ(calls_[0].text5, "child");
  EXPECT_EQ(calls_[0].text6, "label");
  EXPECT_EQ(calls_[1].r4, uint32_t(-2));
  EXPECT_EQ(calls_[1].text5, "only");
  EXPECT_EQ(calls_[1].r6, 0u);
  // The pad source: the word minus one, -1 kept.
  auto h = game::UiHandleAt(kHandle);
  CallGlobal("movie", "SetPadSource", {5});
  EXPECT_EQ(h->padSource, 4);
  CallGlobal("movie", "SetPadSource", {-1});
  EXPECT_EQ(h->padSource, -1);
  // The focus selection by name gets the handle and both texts.
  std::vector<std::string> selected;
  fakes_.Add(game::kSelectFocusItemByNameAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, kHandle);
    selected = {TextAt(ctx.r4.u32), TextAt(ctx.r5.u32)};
    ctx.r3.s64 = -1;
  });
  CallGlobal("movie", "SelectByName", {std::string("menu"), std::string("start")});
  EXPECT_EQ(selected, (std::vector<std::string>{"menu", "start"}));
  // The pool holds no text after the calls: every holder was given back.
  while (Depth() > base_depth_) game::DropTop(context_);
  const uint64_t free_before = game::PoolFreeBytes();
  CallGlobal("movie", "SelectByName", {std::string("a longer group name"), std::string("a longer item name")});
  while (Depth() > base_depth_) game::DropTop(context_);
  EXPECT_EQ(game::PoolFreeBytes(), free_before);
}

TEST_F(ScriptBuiltins, WithoutATargetTheDefaultsStand) {
  const uint32_t native = game::ScriptObjectAt(Get(Global(), "movie"))->memberProvider;
  rex::GuestRef<game::NativeFunctionObject>(native)->nativeTarget = 0;
  auto h = game::UiHandleAt(kHandle);
  h->padSource = 2;
  CallGlobal("movie", "GetOption", {1});
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Integer));
  EXPECT_EQ(IntegerIn(Entry()), 0);
  CallGlobal("movie", "GetOptionLevel", {1});
  EXPECT_EQ(Number(), 0.0f);
  CallGlobal("movie", "SetPadSource", {5});
  EXPECT_EQ(h->padSource, 2) << "no store without a target";
  CallGlobal("movie", "SetOption", {1, 2});
  EXPECT_TRUE(calls_.empty());
  // An index past the functions answers empty through the dispatcher.
  Claim(kRefs + 0xD00, 24);
  auto r = rex::GuestRef<game::script::MemberRecord>(kRefs + 0xD10);
  r->index = 22;
  game::DispatchNativeMember(kRefs + 0xD00, native, 2, kRefs + 0xD10);
  EXPECT_EQ(rex::Load<uint32_t>(kRefs + 0xD00), 0u);
  // A result holds exactly one reference: the dispatcher's temporary went.
  rex::GuestRef<game::NativeFunctionObject>(native)->nativeTarget = kTarget;
  rex::GuestRef<game::BuiltinObject>(native)->argumentCount = 0;  // a call without arguments
  r->index = 2;
  game::DispatchNativeMember(kRefs + 0xD00, native, 2, kRefs + 0xD10);
  EXPECT_EQ(CountOfCell(kRefs + 0xD00), 1u);
  game::ReleaseSharedRef(kRefs + 0xD00);
}

TEST_F(ScriptBuiltins, NativeObjectDestructionGivesItsBlocksBack) {
  const uint64_t before = game::PoolFreeBytes();
  const uint32_t object = game::NewNativeFunctionObject(context_);
  EXPECT_LT(game::PoolFreeBytes(), before);
  game::DeleteNativeFunctionObject(object, 1);
  EXPECT_EQ(game::PoolFreeBytes(), before);
  // A table never built: only the object goes.
  const uint32_t block = game::PoolAlloc(game::kNativeFunctionBlockSize);
  rex::Store<uint32_t>(block, game::kNativeFunctionBlockSize);
  const uint32_t bare = game::InitScriptObjectBase(block + 4);
  rex::Store<uint32_t>(bare, game::kNativeFunctionObjectClass);
  rex::Store<uint32_t>(bare + 48, 0);
  game::DeleteNativeFunctionObject(bare, 1);
  EXPECT_EQ(game::PoolFreeBytes(), before);
}

}  // namespace

/*
 * Exposes a fixed set of host functions to movie scripts as methods of one object.
 * NewNativeFunctionObject builds the object and its member table from kNativeFunctions, and
 * CreateMovieScriptContext binds it to a name in a new context. A script call reaches
 * InvokeNativeMethod, which converts the arguments by their signature letters, calls the host
 * target or the movie object, and wraps the result. The signature and name texts live in guest
 * memory and must be written before the object is created, since argument counts are taken from
 * them.
 */
#include "game/ui_script/native_functions.h"

#include <bit>
#include <cstring>

#include "game/scene_objects/scalar_cosine.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// The signature texts.
constexpr uint32_t kOneText = 0x82011CAC;       // S
constexpr uint32_t kTwoTexts = 0x82011CB0;      // SS
constexpr uint32_t kOneInteger = 0x82011CB4;    // I (also the integer result)
constexpr uint32_t kIntegerFloat = 0x82011CB8;  // IF
constexpr uint32_t kTwoIntegers = 0x82011CBC;   // II
constexpr uint32_t kTextTwoIntegers = 0x82011DC4;  // SII
constexpr uint32_t kNothing = 0x82011DD0;       // empty
constexpr uint32_t kThreeIntegers = 0x82011DE0;  // III
constexpr uint32_t kTextInteger = 0x82011E00;   // SI
// An integer and two texts: a movie reference, a child and a label (the
// host's slot 14 applies the label to that movie's child).
constexpr uint32_t kIntegerTwoTexts = 0x82011D8C;  // ISS
constexpr uint32_t kFloat = kFloatResultSignature;  // F

// The most text arguments one call can convert; a further one ends the conversion.
constexpr uint32_t kHolderCount = 5;
constexpr uint32_t kUiMovieHandlePadSource = offsetof(UiMovieHandle, padSource);

// A null address counts as a signature with no letters.
uint32_t SignatureLength(uint32_t text) { return text == 0 ? 0 : uint32_t(rex::GuestStringView(text).size()); }

// A call's k-th text argument lives in holder k: a vector of pool strings.
using StringArgumentHolder = PoolVector;

// The five text holders of one call, destroyed last first.
class TextHolders {
 public:
  TextHolders() : base_(frame_.Allocate(kHolderCount * sizeof(StringArgumentHolder))) {
    // Every holder starts as an empty vector, because the destructor tidies all of them, including
    // those the call never used.
    for (uint32_t k = 0; k < kHolderCount; ++k) {
      auto v = VectorAt(Holder(k));
      v->allocator = 0;
      v->first = 0;
      v->last = 0;
      v->end = 0;
    }
  }
  ~TextHolders() {
    for (uint32_t k = kHolderCount; k-- > 0;) TextHolderTidy(Holder(k));
  }
  TextHolders(const TextHolders&) = delete;
  TextHolders& operator=(const TextHolders&) = delete;
  uint32_t Holder(uint32_t k) const { return base_ + k * sizeof(StringArgumentHolder); }

 private:
  // Declared before base_, since members are initialised in this order and base_ is allocated from
  // the frame. The frame also outlasts the destructor body that still works on the holders.
  GuestStackFrame frame_;
  uint32_t base_;
};

// The native argument words: a pool block of (n + 1) words, the first its
// size; freed with the call.
class NativeWords {
 public:
  // For n = 2 the block has 12 bytes: the size, then the words at offsets 4 and 8. With n = 0 no
  // block is taken and every read gives 0.
  explicit NativeWords(uint32_t n) : n_(n) {
    if (n == 0) return;
    const uint32_t size = (n + 1) * 4;
    block_ = PoolAllocOrThrow(size);
    Store<uint32_t>(block_, size);
    // Conversion can stop before the last argument, so the words are cleared here rather than left
    // with old pool contents.
    for (uint32_t j = 0; j < n; ++j) Store<uint32_t>(block_ + 4 + 4 * j, 0);
  }
  ~NativeWords() {
    if (block_ != 0) PoolFree(block_);
  }
  NativeWords(const NativeWords&) = delete;
  NativeWords& operator=(const NativeWords&) = delete;
  void Set(uint32_t j, uint32_t word) {
    if (j < n_) Store<uint32_t>(block_ + 4 + 4 * j, word);
  }
  // A word the call did not convert reads 0.
  uint32_t operator[](uint32_t j) const { return j < n_ ? Load<uint32_t>(block_ + 4 + 4 * j) : 0; }

 private:
  uint32_t n_;
  uint32_t block_ = 0;
};

}  // namespace

// A row's position is its identity: it becomes the index in the member record and selects the case
// in InvokeNativeMethod. Inserting or moving a row means changing the switch as well. The columns
// are the name, the address of its text, the argument signature and the result signature.
const NativeFunction kNativeFunctions[kNativeFunctionCount] = {
    {"SetOption", 0x82011E14, kTwoIntegers, kNothing},
    {"SetOptionLevel", 0x82011E04, kIntegerFloat, kNothing},
    {"GetOption", 0x82011DF4, kOneInteger, kOneInteger},
    {"GetOptionLevel", 0x82011DE4, kOneInteger, kFloat},
    {"QueryPair", 0x82011DD4, kTwoIntegers, kOneInteger},
    {"SetText", 0x82011DC8, kTextInteger, kNothing},
    {"SelectItem", 0x82011DB8, kOneInteger, kNothing},
    {"GetSeconds", 0x82011DAC, kNothing, kFloat},
    {"GetProgress", 0x82011DA0, kNothing, kFloat},
    {"SetPadSource", 0x82011D90, kOneInteger, kNothing},
    {"SetRangeValue", 0x82011D7C, kIntegerTwoTexts, kNothing},
    {"SetRangeLimit", 0x82011D68, kThreeIntegers, kNothing},
    {"SetNamedRange", 0x82011D54, kTextTwoIntegers, kNothing},
    {"SetNamedValue", 0x82011D40, kTextTwoIntegers, kNothing},
    {"BeginTransition", 0x82011D28, kNothing, kNothing},
    {"EndTransition", 0x82011D10, kNothing, kNothing},
    {"PlayEvent", 0x82011D00, kOneText, kNothing},
    {"ShowMessage", 0x82011CF0, kOneText, kNothing},
    {"SelectByName", 0x82011CE0, kTwoTexts, kNothing},
    {"GoTo", 0x82011CD8, kOneText, kNothing},
    {"SetFocus", 0x82011CCC, kOneInteger, kNothing},
    {"SetMode", 0x82011CC0, kOneInteger, kNothing},
};

// The texts that WriteNativeFunctionTexts puts into guest memory. The float signature is not among
// them; WriteFloatResultSignature writes it.
const NativeSignature kNativeSignatures[kNativeSignatureCount] = {
    {kOneText, "S"},         {kTwoTexts, "SS"}, {kOneInteger, "I"},      {kIntegerFloat, "IF"},
    {kTwoIntegers, "II"},    {kTextTwoIntegers, "SII"}, {kNothing, ""}, {kThreeIntegers, "III"},
    {kTextInteger, "SI"},    {kIntegerTwoTexts, "ISS"},
};

// Stores the two call targets and builds the member table, one 16-byte record per function plus a
// closing one. Record 3, for example, starts at table + 48.
void RegisterGlobalScriptNames(uint32_t object, uint32_t target, uint32_t movie) {
  auto o = GuestRef<NativeFunctionObject>(object);
  o->nativeTarget = target;
  o->movieObject = movie;
  // A second registration gives the first table back.
  if (o->memberTable != 0) PoolFree(o->memberTable - 4);
  // Cleared before the new allocation: if that throws, the destructor must not find the freed
  // table here and free it again.
  o->memberTable = 0;
  const uint32_t block = PoolAllocOrThrow(kNativeMemberTableBlockSize);
  Store<uint32_t>(block, kNativeMemberTableBlockSize);
  // The block's first word holds its size and the table follows, which is why the table is freed
  // at its address minus 4.
  const uint32_t table = block + 4;
  o->memberTable = table;
  for (uint32_t i = 0; i < kNativeFunctionCount; ++i) {
    auto r = GuestRef<script::MemberRecord>(table + 16 * i);
    r->name = kNativeFunctions[i].nameText;
    r->kind = uint32_t(MemberKind::Method);
    // One letter is one argument, so "SII" gives 3. The letters are counted in guest memory.
    r->arity = SignatureLength(kNativeFunctions[i].argumentSignature);
    r->index = i;
  }
  auto closing = GuestRef<script::MemberRecord>(table + 16 * kNativeFunctionCount);
  // A null name marks the end of the table.
  closing->name = 0;
  closing->kind = uint32_t(MemberKind::ReadWrite);
  closing->arity = 0;
  closing->index = 0;
}

// Reached through the class table's kRegisterMembersSlot, after RegisterGlobalScriptNames has
// built the table.
void InitNativeMemberNames(uint32_t object, uint32_t context) { BuildMemberMap(object, context); }

// The table stays the object's property, and its address is good only until the next registration
// or the object's end.
uint32_t NativeMemberTable(uint32_t object) { return GuestRef<NativeFunctionObject>(object)->memberTable; }

// The member table goes first, then the builtin base. A null table is allowed, as when
// construction failed before one was allocated.
uint32_t DestroyNativeFunctionObject(uint32_t object) {
  auto o = GuestRef<NativeFunctionObject>(object);
  o->base.base.classTable = kNativeFunctionObjectClass;
  if (o->memberTable != 0) PoolFree(o->memberTable - 4);
  o->memberTable = 0;
  DestroyBuiltinObject(object);
  return object;
}

uint32_t DeleteNativeFunctionObject(uint32_t object, uint32_t flags) {
  DestroyNativeFunctionObject(object);
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

uint32_t DispatchNativeMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record) {
  return DispatchThroughRoutineTable(kNativeHandlerTable, kNativeFunctionCount, result, object, mode, record);
}

// Runs one script call on the host side. The function is picked by the record's index alone, since
// all members share this handler.
uint32_t InvokeNativeMethod(uint32_t result, uint32_t object, uint32_t, uint32_t record) {
  // Set at once, so that an unknown index or a function without a result leaves the script an
  // empty value.
  EmptyResult(result);
  const uint32_t index = GuestRef<script::MemberRecord>(record)->index;
  if (index >= kNativeFunctionCount) return result;
  const NativeFunction& function = kNativeFunctions[index];
  auto o = GuestRef<NativeFunctionObject>(object);
  int32_t integer_result = 0;
  float float_result = Load<float>(kValueZero);
  // Declared outside the block below because the argument words point into these texts, which must
  // stay alive through the host call.
  TextHolders holders;
  {
    MemberArguments args(object);
    const uint32_t letters = SignatureLength(function.argumentSignature);
    // Surplus script arguments are ignored and absent ones read 0: an "SII" function called with
    // two arguments converts two words, and words[2] gives 0.
    const uint32_t n = args.Count() < letters ? args.Count() : letters;
    NativeWords words(n);
    uint32_t texts = 0;
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t c = Load<uint8_t>(function.argumentSignature + j);
      const uint32_t v = args.Value(j);
      if (c == uint8_t(NativeSignatureLetter::Float)) {
        // The float travels as its bit pattern, so 1.0 is stored as 0x3F800000; the call that
        // takes a float casts it back.
        words.Set(j, std::bit_cast<uint32_t>(float(NumberOf(v))));
      } else if (c == uint8_t(NativeSignatureLetter::Integer)) {
        words.Set(j, uint32_t(IntegerOf(v)));
      } else if (c == uint8_t(NativeSignatureLetter::String) && texts < kHolderCount) {
        GuestStackFrame frame;
        const uint32_t text = frame.Allocate(sizeof(PoolString));
        TextOf(text, v);
        // A holder for each text: a later push goes to a different vector and cannot move
        // characters an earlier word points to.
        const uint32_t holder = holders.Holder(texts++);
        try {
          TextHolderPushBack(holder, text);
        } catch (...) {
          // The temporary text is plain guest memory with no destructor, so a failed push has to
          // release it by hand.
          PoolStringTidy(text, 1, 0);
          throw;
        }
        PoolStringTidy(text, 1, 0);
        // Points at the holder's string, not at the temporary, which has just been released.
        words.Set(j, StringData(TextHolderBack(holder)));
      } else {
        break;  // another letter ends the conversion
      }
    }
    const uint32_t target = o->nativeTarget;
    // Without a host target nothing is called, and a function with a result answers zero of its
    // type.
    if (target != 0) {
      // Looks up a routine in the target's class table. Slot numbers follow the target's own
      // layout and do not match the case numbers.
      auto slot = [target](uint32_t k) { return VirtualRoutine(target, k); };
      switch (index) {
        case 0: CallGuest(slot(6), target, words[0], words[1]); break;
        case 1: CallGuest(slot(7), target, words[0], std::bit_cast<float>(words[1])); break;
        case 2: integer_result = CallGuest<int32_t>(slot(3), target, words[0]); break;
        case 3: float_result = float(CallGuest<double>(slot(4), target, words[0])); break;
        case 4: integer_result = CallGuest<int32_t>(slot(2), target, words[0], words[1]); break;
        case 5: CallGuest(slot(10), target, words[0], words[1]); break;
        case 6: CallGuest(slot(11), target, words[0]); break;
        case 7:
        case 8: float_result = GetZeroFloat(); break;
        case 9:
          // Handled here on the movie object, with no call to the target. Values are stored one
          // lower, so 1 becomes 0, while -1 is kept as it is.
          if (const uint32_t movie = o->movieObject; movie != 0) {
            const int32_t w = int32_t(words[0]);
            Store<int32_t>(movie + kUiMovieHandlePadSource, w == -1 ? -1 : int32_t(uint32_t(w) - 1u));
          }
          break;
        case 10: CallGuest(slot(14), target, words[0], words[1], words[2]); break;
        case 11: CallGuest(slot(16), target, words[0], words[1], words[2]); break;
        case 12: CallGuest(slot(13), target, words[0], words[1], words[2]); break;
        case 13: CallGuest(slot(15), target, words[0], words[1], words[2]); break;
        case 14: CallGuest(slot(8), target); break;
        case 15: CallGuest(slot(9), target); break;
        case 16: CallGuest(slot(1), target, words[0]); break;
        case 17: CallGuest(slot(5), target, words[0]); break;
        // Goes to a fixed routine with the movie object as its first argument, not through a
        // target slot.
        case 18: CallGuest(kSelectFocusItemByNameAddress, uint32_t(o->movieObject), words[0], words[1]); break;
        case 19: CallGuest(slot(12), target, words[0]); break;
        case 20: CallGuest(slot(17), target, words[0]); break;
        case 21: CallGuest(slot(18), target, words[0]); break;
        default: break;
      }
    }
  }
  const uint8_t wrap = function.resultSignature == 0 ? 0 : Load<uint8_t>(function.resultSignature);
  if (wrap == uint8_t(NativeSignatureLetter::Float)) {
    InitSharedRef(result, NewNumberCell(float_result));
  } else if (wrap == uint8_t(NativeSignatureLetter::Integer)) {
    InitSharedRef(result, NewIntegerCell(integer_result));
  }
  return result;
}

// Allocates and builds the object, returning the address just past the block's size word. Target
// and movie are copied from the context now, so a later change there reaches the object only
// through another registration.
uint32_t NewNativeFunctionObject(uint32_t context) {
  const uint32_t block = PoolAllocOrThrow(kNativeFunctionBlockSize);
  Store<uint32_t>(block, kNativeFunctionBlockSize);
  const uint32_t object = InitScriptObjectBase(block + 4);
  auto o = GuestRef<NativeFunctionObject>(object);
  // Nulled before anything can throw, because the cleanup below runs the destructor, which frees
  // whatever memberTable holds.
  o->memberTable = 0;
  o->nativeTarget = 0;
  o->movieObject = 0;
  o->base.base.classTable = kNativeFunctionObjectClass;
  try {
    auto c = ContextAt(context);
    RegisterGlobalScriptNames(object, c->nativeTarget, c->movieObject);
    // A call through the object's class table, so the table has to be set above and its slot
    // filled by WriteNativeFunctionClassTable.
    CallGuest(VirtualRoutine(object, kRegisterMembersSlot), object, context);
  } catch (...) {
    // Flag 1 returns the block as well as the contents; the exception then goes on to the caller.
    DeleteNativeFunctionObject(object, 1);
    throw;
  }
  return object;
}

void CreateMovieScriptContext(uint32_t context, uint32_t player) {
  // The globals come first: the native object is then created from this context and bound in it.
  CreateScriptGlobals(context, player);
  ScriptLocals local(1);
  InitSharedRef(local[0], NewNativeFunctionObject(context));
  BindScriptObjectName(context, kMovieSignatureText, local[0]);
  SharedRefAt(local[0])->object = 0;  // the binding took the reference over
  SharedRefAt(local[0])->countCell = 0;
}

void WriteNativeFunctionClassTable() {
  WriteBuiltinClassTable(kNativeFunctionObjectClass,
                         {kDeleteNativeFunctionObjectAddress, kBuiltinGetTypeNameAddress,
                          rex::HostRoutineAddress<&NativeMemberTable>(), kDispatchNativeMemberAddress});
  // The slot that NewNativeFunctionObject calls is stored separately, after the shared table has
  // been written.
  Store<uint32_t>(kNativeFunctionObjectClass + 4 * kRegisterMembersSlot, kInitNativeMemberNamesAddress);
}

void WriteNativeHandlerTable() {
  auto table = GuestRef<NativeMemberHandlerTable>(kNativeHandlerTable);
  // One routine fills every slot; it tells the functions apart by the index in the record.
  for (uint32_t i = 0; i < kNativeFunctionCount; ++i) table->routine[i] = kInvokeNativeMethodAddress;
}

// Has to run before the first RegisterGlobalScriptNames, which would otherwise count letters in
// texts not yet written.
void WriteNativeFunctionTexts() {
  for (const NativeSignature& s : kNativeSignatures) rex::WriteGuestString(s.text, s.letters);
  for (const NativeFunction& f : kNativeFunctions) rex::WriteGuestString(f.nameText, f.name);
}

void WriteFloatResultSignature() { rex::WriteGuestString(kFloatResultSignature, "F"); }

void RegisterNativeFunctionRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kRegisterGlobalScriptNamesAddress, &rex::GuestAdapter<&RegisterGlobalScriptNames>);
  builder.Add(kInitNativeMemberNamesAddress, &rex::GuestAdapter<&InitNativeMemberNames>);
  // The same host address goes into the class table in WriteNativeFunctionClassTable, so a guest
  // call through that slot finds this adapter.
  builder.Add(rex::HostRoutineAddress<&NativeMemberTable>(), &rex::GuestAdapter<&NativeMemberTable>);
  builder.Add(kDestroyNativeFunctionObjectAddress, &rex::GuestAdapter<&DestroyNativeFunctionObject>);
  builder.Add(kDeleteNativeFunctionObjectAddress, &rex::GuestAdapter<&DeleteNativeFunctionObject>);
  builder.Add(kDispatchNativeMemberAddress, &rex::GuestAdapter<&DispatchNativeMember>);
  builder.Add(kInvokeNativeMethodAddress, &rex::GuestAdapter<&InvokeNativeMethod>);
  builder.Add(kCreateMovieScriptContextAddress, &rex::GuestAdapter<&CreateMovieScriptContext>);
  builder.Add(kGetZeroFloatAddress, &rex::GuestAdapter<&GetZeroFloat>);
}

}  // namespace game

// Moving arguments between the register context and typed C++ parameters.
//
// Integer and address arguments travel in r3 to r10, floating-point arguments
// in f1 to f13, each class counted on its own; results come back in r3 or f1.
//
//   builder.Add(0x82123450, &rex::GuestAdapter<&game::SomeRoutine>);
//   uint32_t r = rex::CallGuest<uint32_t>(target, object, 2.5f);
//   builder.Add(rex::HostRoutineAddress<&game::NoAddressRoutine>(),
//               &rex::GuestAdapter<&game::NoAddressRoutine>);
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "rex/ppc/function_table.h"

namespace rex {

namespace call_detail {

template <typename T> inline constexpr bool kIsFloatArg = std::is_floating_point_v<T>;
template <typename T>
inline constexpr bool kIsIntArg = std::is_integral_v<T> || std::is_enum_v<T>;

// For each parameter, its position among the parameters of its class.
template <typename... Args> constexpr std::array<int, sizeof...(Args) + 1> ArgSlots() {
  std::array<int, sizeof...(Args) + 1> slots{};
  int ints = 0, floats = 0, i = 0;
  ((slots[i++] = kIsFloatArg<Args> ? floats++ : ints++), ...);
  return slots;
}
template <typename... Args> constexpr bool ArgsFitRegisters() {
  int ints = 0, floats = 0;
  ((kIsFloatArg<Args> ? ++floats : ++ints), ...);
  return ints <= 8 && floats <= 13;
}

template <typename T> inline T ReadArg(PPCContext& ctx, int slot) {
  static_assert(kIsIntArg<T> || kIsFloatArg<T>, "guest routine parameters are scalars");
  if constexpr (kIsFloatArg<T>) {
    return static_cast<T>(ctx.fpr(1 + slot).f64);
  } else if constexpr (std::is_same_v<T, bool>) {
    return ctx.gpr(3 + slot).u8 != 0;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(ctx.gpr(3 + slot).u64));
  } else {
    return static_cast<T>(ctx.gpr(3 + slot).u64);
  }
}

template <typename T> inline void WriteArg(PPCContext& ctx, int slot, T value) {
  if constexpr (kIsFloatArg<T>) {
    ctx.fpr(1 + slot).f64 = static_cast<double>(value);
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    ctx.gpr(3 + slot).s64 = static_cast<int64_t>(static_cast<U>(value));
  } else if constexpr (std::is_signed_v<T>) {
    ctx.gpr(3 + slot).s64 = static_cast<int64_t>(value);
  } else {
    ctx.gpr(3 + slot).u64 = static_cast<uint64_t>(value);
  }
}

template <typename R> inline void WriteResult(PPCContext& ctx, R value) {
  if constexpr (kIsFloatArg<R>) {
    ctx.f1.f64 = static_cast<double>(value);
  } else {
    WriteArg<R>(ctx, 0, value);
  }
}
template <typename R> inline R ReadResult(PPCContext& ctx) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (kIsFloatArg<R>) {
    return static_cast<R>(ctx.f1.f64);
  } else {
    return ReadArg<R>(ctx, 0);
  }
}

template <auto Fn, typename R, typename... Args, std::size_t... I>
inline void Invoke(PPCContext& ctx, std::index_sequence<I...>) {
  static_assert(ArgsFitRegisters<Args...>(), "too many register arguments");
  constexpr auto slots = ArgSlots<Args...>();
  if constexpr (std::is_void_v<R>) {
    Fn(ReadArg<Args>(ctx, slots[I])...);
  } else {
    WriteResult<R>(ctx, Fn(ReadArg<Args>(ctx, slots[I])...));
  }
}

template <auto Fn, typename Sig> struct Adapter;
template <auto Fn, typename R, typename... Args> struct Adapter<Fn, R (*)(Args...)> {
  static void Call(PPCContext& ctx, uint8_t*) {
    Invoke<Fn, R, Args...>(ctx, std::index_sequence_for<Args...>{});
  }
};

}  // namespace call_detail

// The table routine for a typed routine: reads its parameters from the
// registers and writes its result back.
template <auto Fn> inline void GuestAdapter(PPCContext& ctx, uint8_t* base) {
  call_detail::Adapter<Fn, decltype(Fn)>::Call(ctx, base);
}

// The guest address of a routine that has no given address of its own: one
// address of the host routine range, taken on first use and the same for the
// life of the process. Registering the routine there is the caller's part
// (FunctionTableBuilder::Add with GuestAdapter<Fn>).
template <auto Fn> inline uint32_t HostRoutineAddress() {
  static const uint32_t address = AllocateHostRoutineAddress();
  return address;
}

// Puts typed arguments into the registers of a context.
template <typename... Args> inline void SetGuestArgs(PPCContext& ctx, Args... args) {
  static_assert(call_detail::ArgsFitRegisters<Args...>(), "too many register arguments");
  [[maybe_unused]] constexpr auto slots = call_detail::ArgSlots<Args...>();
  [[maybe_unused]] int i = 0;
  ((call_detail::WriteArg<Args>(ctx, slots[i++], args)), ...);
}

// Calls the routine at a guest address through the table on the given
// context. When nothing handles the address the miss is logged and R{} is
// returned.
template <typename R = void, typename... Args>
inline R CallGuestWith(PPCContext& ctx, uint32_t target, Args... args) {
  SetGuestArgs(ctx, args...);
  if (!CallIndirect(ctx, GuestBase(), target)) {
    if constexpr (!std::is_void_v<R>) return R{};
    else return;
  }
  return call_detail::ReadResult<R>(ctx);
}

// The same on the calling thread's context.
template <typename R = void, typename... Args> inline R CallGuest(uint32_t target, Args... args) {
  return CallGuestWith<R>(CurrentContext(), target, args...);
}

}  // namespace rex

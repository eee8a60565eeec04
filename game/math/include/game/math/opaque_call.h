// Marks a routine whose body the compiler must neither inline nor analyse
// from its callers: work run between host floating-point mode switches sits
// in such routines, so that no step moves across a switch.
#pragma once

#if defined(__clang__)
#define VK8_OPAQUE_CALL [[gnu::noinline, clang::optnone]]
#else
#define VK8_OPAQUE_CALL [[gnu::noipa]]
#endif

// The runtime library heap, operator new and delete, and physical memory, on
// guest addresses.
#pragma once

#include <cstdint>

namespace console {

// A block of the general heap, 16-byte aligned; 0 when the heap has no room.
uint32_t malloc(uint32_t size);
// Returns a block of malloc; 0 does nothing; an address that is not a
// block is logged and ignored.
void free(uint32_t address);

// The process heap: blocks of the general heap. HeapAlloc gives 0 (error 8)
// when there is no room; flag kHeapZeroMemory zeroes the block. HeapFree
// gives 0 (error 87) for an address that is not a block.
inline constexpr uint32_t kHeapZeroMemory = 0x08;
uint32_t GetProcessHeap();
uint32_t HeapAlloc(uint32_t heap, uint32_t flags, uint32_t size);
uint32_t HeapFree(uint32_t heap, uint32_t flags, uint32_t block);

// operator new and new[]: as malloc, but they never return 0: when the heap
// has no room they log the request and end the process.
uint32_t OperatorNew(uint32_t size);
uint32_t OperatorNewArray(uint32_t size);
// operator new for a size that outside input (a game file, a packet) made:
// when the heap has no room it logs the request and returns 0, the caller's
// failure, instead of ending the process.
uint32_t OperatorNewForInput(uint32_t size);
// operator delete and delete[]: as free.
void OperatorDelete(uint32_t address);
void OperatorDeleteArray(uint32_t address);

// new[] of elements that have a destructor: the block holds the element
// count in a 4-byte word before the first element, so that delete[] finds
// it. A size that does not fit 32 bits requests 0xFFFFFFFF bytes (which
// fails as above). Returns the first element; the elements are not built.
uint32_t NewArrayWithCount(uint32_t element_size, uint32_t count);
// The element count of an array made by NewArrayWithCount.
uint32_t ArrayElementCount(uint32_t first_element);
// delete[] of such an array (after its elements were destroyed); 0 does nothing.
void DeleteArrayWithCount(uint32_t first_element);

// Physical memory: `size` bytes (whole 4 KiB pages) at a multiple of
// `alignment` (0: 4 KiB; otherwise a power of two) whose physical address
// (guest address - 0xA0000000) ends at or below `highest_address`. The
// protection is accepted as given; all guest memory is readable and
// writable. 0 when nothing fits or the arguments are bad.
uint32_t XPhysicalAlloc(uint32_t size, uint32_t highest_address, uint32_t alignment, uint32_t protect);
void XPhysicalFree(uint32_t address);

// The heap extent query: which live allocation (of the general heap or of
// physical memory) holds a guest address, for readers of game data that are
// handed a block without its length. Sizes are the rounded block sizes.
struct HeapExtent {
  uint32_t start = 0;
  uint32_t size = 0;
};
bool FindHeapExtent(uint32_t address, HeapExtent& extent);
// Bytes from the address to the end of the live allocation holding it; 0
// when no allocation holds it.
uint32_t HeapBytesFrom(uint32_t address);

}  // namespace console

// The movie host's two record vectors: 44-byte display records (a class
// table and ten words of the movie player's) and 56-byte symbol records
// (fourteen plain words), with the copies, fills, raw-storage
// constructions, erases and inserts that the vectors use.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kDisplayRecordSize = 44;
inline constexpr uint32_t kSymbolRecordSize = 56;
inline constexpr uint32_t kDisplayRecordClass = 0x82010B9C;
inline constexpr uint32_t kDisplayRecordBaseClass = 0x82010B54;

struct DisplayRecord {
  be<uint32_t> classTable;
  be<uint32_t> data[10];
};
struct SymbolRecord {
  be<uint32_t> words[14];
};
static_assert(sizeof(DisplayRecord) == kDisplayRecordSize && sizeof(SymbolRecord) == kSymbolRecordSize);

// --- Display records.
// Slot 0 with 0 on each record of [first, last).
void DisplayRecordDestroyRange(uint32_t first, uint32_t last);
// Assigns the record's ten words over [first, last).
void DisplayRecordFill(uint32_t first, uint32_t last, uint32_t record);
uint32_t DisplayRecordCopyToChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t DisplayRecordCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t DisplayRecordUninitCopyChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination,
                                        uint32_t allocator);
uint32_t DisplayRecordUninitCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination,
                                 uint32_t allocator);
uint32_t DisplayRecordUninitFillN(uint32_t result, uint32_t allocator, uint32_t destination, uint32_t n,
                                  uint32_t record);
// Copy construction in place: the base class table, then its own, then the
// ten words (nothing when the target is 0).
void DisplayRecordConstructCopy(uint32_t allocator, uint32_t target, uint32_t source);
uint32_t DisplayRecordCheckedIter(uint32_t result, uint32_t vector, uint32_t element);
uint32_t DisplayRecordVectorEraseRange(uint32_t result, uint32_t vector, uint32_t first, uint32_t last);
void DisplayRecordVectorClear(uint32_t vector);
void DisplayRecordVectorReserve(uint32_t vector, uint32_t n);
void DisplayRecordVectorAppend(uint32_t vector, uint32_t record);
// n copies of the record before the position (a vector iterator).
void DisplayRecordVectorInsertAt(uint32_t vector, uint32_t position, uint32_t n, uint32_t record);
void DisplayRecordVectorInsertN(uint32_t vector, uint32_t position, uint32_t n, uint32_t record);
void DisplayRecordVectorDestroy(uint32_t vector);
// The record at index i of the vector at the host's +12, or 0.
uint32_t GetDisplayRecordAt(uint32_t host, int32_t index);
uint32_t DeleteDisplayRecord(uint32_t record, uint32_t flags);

// --- Symbol records.
void SymbolRecordConstructCopy(uint32_t allocator, uint32_t target, uint32_t source);
uint32_t SymbolRecordCopyToChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t SymbolRecordCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t SymbolRecordUninitCopyChecked(uint32_t result, uint32_t first, uint32_t last, uint32_t destination,
                                       uint32_t allocator);
uint32_t SymbolRecordUninitCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t SymbolRecordUninitFill(uint32_t result, uint32_t destination, uint32_t n, uint32_t record);
void SymbolRecordFill(uint32_t first, uint32_t last, uint32_t record);
uint32_t SymbolRecordCheckedIter(uint32_t result, uint32_t vector, uint32_t element);
uint32_t SymbolRecordVectorEraseRange(uint32_t result, uint32_t vector, uint32_t first, uint32_t last);
void SymbolRecordVectorInsertN(uint32_t vector, uint32_t position, uint32_t n, uint32_t record);
void SymbolRecordVectorInsertAt(uint32_t vector, uint32_t position, uint32_t n, uint32_t record);
void SymbolRecordVectorReserve(uint32_t vector, uint32_t n);
void SymbolRecordVectorAppend(uint32_t vector, uint32_t record);
void SymbolRecordVectorClear(uint32_t vector);

// --- Text holders: vectors of 28-byte pool strings (the native call keeps
// its text arguments in them). {allocator word, first, last, end}.
inline constexpr uint32_t kTextHolderRecordSize = 28;
uint32_t TextHolderCheckedIter(uint32_t result, uint32_t vector, uint32_t element);
// {vector, element} minus n elements; a null vector or a result outside
// [first, last] traps (the result then keeps the iterator's element).
uint32_t TextHolderIteratorMinus(uint32_t result, uint32_t iterator, uint32_t n);
// The last element; an empty vector traps and answers 0.
uint32_t TextHolderBack(uint32_t vector);
void TextHolderDestroyRange(uint32_t first, uint32_t last);
uint32_t TextHolderCopyBackward(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
uint32_t TextHolderUninitCopy(uint32_t result, uint32_t first, uint32_t last, uint32_t destination);
// Destroys every string, frees the storage, clears the three pointers.
void TextHolderTidy(uint32_t vector);
uint32_t TextHolderUninitFillN(uint32_t result, uint32_t destination, uint32_t n, uint32_t record);
// n copies of the string before the position (a vector iterator).
void TextHolderInsertN(uint32_t vector, uint32_t position, uint32_t n, uint32_t record);
// One copy before the position; the result is an iterator to it.
uint32_t TextHolderInsertOne(uint32_t result, uint32_t vector, uint32_t position, uint32_t record);
void TextHolderPushBack(uint32_t vector, uint32_t record);

inline constexpr uint32_t kTextHolderCheckedIterAddress = 0x82176310;
inline constexpr uint32_t kTextHolderIteratorMinusAddress = 0x82176368;
inline constexpr uint32_t kTextHolderBackAddress = 0x821763C0;
inline constexpr uint32_t kTextHolderDestroyRangeAddress = 0x82176430;
inline constexpr uint32_t kTextHolderCopyBackwardAddress = 0x82176488;
inline constexpr uint32_t kTextHolderUninitCopyAddress = 0x82176530;
inline constexpr uint32_t kTextHolderTidyAddress = 0x821765C8;
inline constexpr uint32_t kTextHolderUninitFillNAddress = 0x82176620;
inline constexpr uint32_t kTextHolderInsertNAddress = 0x82176690;
inline constexpr uint32_t kTextHolderInsertOneAddress = 0x82176A30;
inline constexpr uint32_t kTextHolderPushBackAddress = 0x82176B18;

inline constexpr uint32_t kDisplayRecordDestroyRangeAddress = 0x8215C198;
inline constexpr uint32_t kDisplayRecordFillAddress = 0x8215FC60;
inline constexpr uint32_t kDisplayRecordCopyToCheckedAddress = 0x8215FE20;
inline constexpr uint32_t kDisplayRecordCopyBackwardAddress = 0x8215F770;
inline constexpr uint32_t kDisplayRecordUninitCopyCheckedAddress = 0x8215FFA0;
inline constexpr uint32_t kDisplayRecordUninitCopyAddress = 0x82160098;
inline constexpr uint32_t kDisplayRecordUninitFillNAddress = 0x82160500;
inline constexpr uint32_t kDisplayRecordConstructCopyAddress = 0x8215F930;
inline constexpr uint32_t kDisplayRecordCheckedIterAddress = 0x8215FB00;
inline constexpr uint32_t kDisplayRecordVectorEraseRangeAddress = 0x82160460;
inline constexpr uint32_t kDisplayRecordVectorClearAddress = 0x82160708;
inline constexpr uint32_t kDisplayRecordVectorReserveAddress = 0x82160C30;
inline constexpr uint32_t kDisplayRecordVectorAppendAddress = 0x82161428;
inline constexpr uint32_t kDisplayRecordVectorInsertAtAddress = 0x82160EA0;
inline constexpr uint32_t kDisplayRecordVectorInsertNAddress = 0x821607E0;
inline constexpr uint32_t kDisplayRecordVectorDestroyAddress = 0x8215D370;
inline constexpr uint32_t kGetDisplayRecordAtAddress = 0x8215F468;
inline constexpr uint32_t kDeleteDisplayRecordAddress = 0x8215FA28;
inline constexpr uint32_t kSymbolRecordConstructCopyAddress = 0x8215F9A8;
inline constexpr uint32_t kSymbolRecordCopyToCheckedAddress = 0x8215FED0;
inline constexpr uint32_t kSymbolRecordCopyBackwardAddress = 0x8215F840;
inline constexpr uint32_t kSymbolRecordUninitCopyCheckedAddress = 0x82160570;
inline constexpr uint32_t kSymbolRecordUninitCopyAddress = 0x82160668;
inline constexpr uint32_t kSymbolRecordUninitFillAddress = 0x82160770;
inline constexpr uint32_t kSymbolRecordFillAddress = 0x8215FCD8;
inline constexpr uint32_t kSymbolRecordCheckedIterAddress = 0x8215FB58;
inline constexpr uint32_t kSymbolRecordVectorEraseRangeAddress = 0x82160F80;
inline constexpr uint32_t kSymbolRecordVectorInsertNAddress = 0x82161080;
inline constexpr uint32_t kSymbolRecordVectorInsertAtAddress = 0x82161580;
inline constexpr uint32_t kSymbolRecordVectorReserveAddress = 0x82160D70;
inline constexpr uint32_t kSymbolRecordVectorAppendAddress = 0x82161718;
inline constexpr uint32_t kSymbolRecordVectorClearAddress = 0x82161518;

void RegisterRecordVectorRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

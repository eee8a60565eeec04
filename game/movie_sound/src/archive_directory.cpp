// The archive directory's lookups.
#include "game/movie_sound/archive_directory.h"

#include <cstring>

#include "game/media_platform/voice_layer.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Finds where an entry of an archive lies, working from a directory of descriptor addresses
// indexed by archive id. Each descriptor is followed directly by a size table, and an entry's
// start is found by adding up the sizes ahead of it rather than by reading a stored offset.
// FindArchiveEntry checks the id and index first through CheckArchiveEntry; LocateArchiveEntry
// wraps it in the middleware lock.
uint32_t DescriptorOf(uint32_t archive) { return Archives()->descriptors[archive]; }

// The sectors of a byte size: whole sectors, one more for a remainder.
int64_t SectorsOf(int64_t bytes) {
  const int64_t whole = bytes / kArchiveSectorBytes;
  return whole + (bytes - whole * kArchiveSectorBytes > 0 ? 1 : 0);
}

// Size i of the descriptor's table (0 the header size, then the entries').
int64_t SizeAt(uint32_t descriptor, bool byte_form, int64_t i) {
  const uint32_t sizes = descriptor + uint32_t(sizeof(ArchiveDescriptor));
  return byte_form ? int64_t(Load<uint32_t>(sizes + 4 * uint32_t(i))) : int64_t(Load<uint16_t>(sizes + 2 * uint32_t(i)));
}

// Keeps the low 32 bits of a 64-bit figure, passing through unsigned types.
int32_t Word(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

}  // namespace

// With the descriptor addresses zeroed, CheckArchiveEntry refuses every id until an archive is
// entered again.
void ClearArchiveDirectory() { std::memset(&*Archives(), 0, sizeof(ArchiveDirectory)); }

int32_t CheckArchiveEntry(uint32_t archive, int32_t entry) {
  // The range test must come first, as DescriptorOf indexes the table unchecked. The id is
  // unsigned, so a negative one passed in is out of range too.
  if (archive >= kArchiveIdCount || DescriptorOf(archive) == 0) {
    ReportSoundError("archive directory: no archive of that id");
    return kArchiveEntryRefused;
  }
  if (entry < 0 || entry >= GuestRef<ArchiveDescriptor>(DescriptorOf(archive))->entryCount) {
    ReportSoundError("archive directory: the archive has no entry of that index");
    return kArchiveEntryRefused;
  }
  return 0;
}

int32_t FindArchiveEntry(uint32_t archive, int32_t entry, uint32_t name, uint32_t open_argument,
                         uint32_t start_sector, uint32_t sector_count, uint32_t byte_size) {
  const int32_t checked = CheckArchiveEntry(archive, entry);
  if (checked < 0) {
    // On refusal the numeric outputs get 0 or -1, but the name buffer is not written.
    Store<int32_t>(open_argument, 0);
    Store<int32_t>(start_sector, -1);
    Store<int32_t>(sector_count, -1);
    Store<int32_t>(byte_size, -1);
    return checked;
  }
  const uint32_t descriptor = DescriptorOf(archive);
  const ArchiveDescriptor& d = *GuestRef<ArchiveDescriptor>(descriptor);
  const bool byte_form = d.sizeForm == kArchiveByteSizes;
  // Sums are 64-bit so that many large entries cannot overflow on the way. With a header of 2
  // sectors and entries of 3 and 5, entry 1 starts at the base sector plus 5 and spans 5.
  int64_t position = byte_form ? SectorsOf(SizeAt(descriptor, true, 0)) : SizeAt(descriptor, false, 0);
  for (int32_t i = 0; i < entry; ++i) {
    const int64_t size = SizeAt(descriptor, byte_form, 1 + i);
    // Byte sizes are rounded up one by one, since each entry starts on a sector boundary: two
    // entries of one and a half sectors take 4, not 3.
    position += byte_form ? SectorsOf(size) : size;
  }
  const int64_t size = SizeAt(descriptor, byte_form, 1 + entry);
  Store<int32_t>(sector_count, Word(byte_form ? SectorsOf(size) : size));
  // The sector form holds no exact length, so the byte size is then that of the whole sectors.
  Store<int32_t>(byte_size, Word(byte_form ? size : size * kArchiveSectorBytes));
  // A bounded copy: NUL-padded, unterminated when the name fills all 256.
  char* out = reinterpret_cast<char*>(rex::GuestToHost(name));
  const std::size_t length = strnlen(d.fileName, kArchiveNameBytes);
  std::memcpy(out, d.fileName, length);
  std::memset(out + length, 0, kArchiveNameBytes - length);
  Store<int32_t>(open_argument, d.openArgument);
  Store<int32_t>(start_sector, Word(int64_t(d.baseSector) + position));
  return 0;
}

int32_t LocateArchiveEntry(uint32_t archive, int32_t entry, uint32_t name, uint32_t open_argument,
                           uint32_t start_sector, uint32_t sector_count) {
  LockMiddleware();
  GuestStackFrame frame;
  const int32_t result =
      FindArchiveEntry(archive, entry, name, open_argument, start_sector, sector_count, frame.Allocate(16));
  UnlockMiddleware();
  return result;
}

uint32_t GetArchiveFileName(uint32_t archive) {
  LockMiddleware();
  // The mask keeps the index within the table, provided the id count is a power of two. The
  // address returned points into the descriptor itself, not to a copy.
  const uint32_t name = DescriptorOf(archive & (kArchiveIdCount - 1)) + uint32_t(offsetof(ArchiveDescriptor, fileName));
  UnlockMiddleware();
  return name;
}

}  // namespace game

/*
 * Reads MPEG system stream units from a block of guest memory and keeps the latest pack, system
 * header and packet information in a demultiplexer object from a fixed pool. InitDemuxLibrary must
 * set the pool up before CreateDemux can hand out an object. RunDemux then calls the object's
 * parse method, ParseSystemBlock, which goes unit by unit through ParseSystemUnit and stops after
 * a packet header, so the caller handles the payload before the next run. Results leave through
 * callbacks during the parse or through the Get functions afterwards. Calls on a bad handle are
 * mostly reported in the library's error record at the head of the pool.
 */
#include "game/movie_stream/system_stream.h"

#include "console/crt.h"
#include "game/movie/movie_demux.h"
#include "game/movie_stream/stream_controls.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// RunDemux reaches ParseSystemBlock by address through CallGuest, so the routine is listed here
// for RegisterSystemStreamRoutines.
constexpr ClassSlot kDemuxRoutines[] = {MakeClassSlot<&ParseSystemBlock>()};

constexpr int32_t kLengthLayout16 = 2;
constexpr uint32_t kPackHeaderBytes = 12;
constexpr uint32_t kPacketPrefixBytes = 6;
constexpr uint32_t kStartCodeBytes = 4;

uint32_t PoolAddress() { return Load<uint32_t>(kDemuxPoolWord); }
DemuxPoolHead& Pool() { return *GuestRef<DemuxPoolHead>(PoolAddress()); }
DemuxObject& Object(uint32_t object) { return *GuestRef<DemuxObject>(object); }
// Objects lie in one array directly behind the pool head. The index is not checked, so callers
// keep it below the pool's count.
uint32_t ObjectAt(uint32_t index) { return PoolAddress() + sizeof(DemuxPoolHead) + index * sizeof(DemuxObject); }

// Needs four readable bytes at p. The codes 0xB9 to 0xBB have classes of their own, and 0xBC to
// 0xFF are packets; a lower code, or a missing 00 00 01 prefix, gives 0.
uint32_t ClassOfBytes(const uint8_t* p) {
  if (p[0] != 0 || p[1] != 0 || p[2] != 1) return 0;
  const uint8_t code = p[3];
  if (code == 0xBA) return StartCodePack;
  if (code == 0xBB) return StartCodeSystemHeader;
  if (code == 0xB9) return StartCodeEnd;
  if (code >= 0xBC) return StartCodePacket;
  return 0;
}

// A big-endian bit reader over [p, p + size): a read past the end gives 0
// and marks the reader as over.
class BitReader {
 public:
  BitReader(const uint8_t* p, uint32_t size) : p_(p), bits_(uint64_t(size) * 8) {}
  uint32_t Read(uint32_t n) {
    if (pos_ + n > bits_) {
      over_ = true;
      // Moving to the end makes later reads of one bit or more fail too, so a parser can read a
      // whole run of fields and test over() once.
      pos_ = bits_;
      return 0;
    }
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i, ++pos_) value = (value << 1) | ((p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
    return value;
  }
  // Both the position and the over mark are restored, so peeking past the end gives 0 without
  // spoiling the reader.
  uint32_t Peek(uint32_t n) {
    const uint64_t saved = pos_;
    const bool over = over_;
    const uint32_t value = Read(n);
    pos_ = saved;
    over_ = over;
    return value;
  }
  bool CanRead(uint32_t n) const { return pos_ + n <= bits_; }
  void Skip(uint32_t n) { Read(n); }
  // Bytes spanned by the bits read, rounded up.
  uint32_t Bytes() const { return uint32_t((pos_ + 7) / 8); }
  bool over() const { return over_; }

 private:
  const uint8_t* p_;
  uint64_t bits_;
  uint64_t pos_ = 0;
  bool over_ = false;
};

// A 33-bit time stamp in three pieces with their markers.
uint64_t ReadTimeStamp(BitReader& r) {
  // The pieces hold 3, 15 and 15 bits, and the three markers are skipped unchecked, so a stamp
  // takes 36 bits. With the 4-bit prefix its callers consume first, that makes exactly five bytes.
  const uint64_t high = r.Read(3);
  r.Skip(1);
  const uint64_t middle = r.Read(15);
  r.Skip(1);
  const uint64_t low = r.Read(15);
  r.Skip(1);
  return (high << 30) | (middle << 15) | low;
}

// The number counts from the start of the kind's range: id 0xE3 is video 3, and 0xC0 is audio 0.
void KindOfStream(uint32_t id, int32_t& kind, int32_t& number) {
  if (id >= 0xE0 && id <= 0xEF) {
    kind = PacketKindVideo;
    number = int32_t(id - 0xE0);
  } else if (id >= 0xC0 && id <= 0xDF) {
    kind = PacketKindAudio;
    number = int32_t(id - 0xC0);
  } else if (id == 0xBD || id == 0xBF) {
    kind = PacketKindPrivate;
    number = id == 0xBD ? 1 : 2;
  } else if (id == 0xBE) {
    kind = PacketKindPadding;
    number = 0;
  } else {
    kind = PacketKindOther;
    number = 0;
  }
}

// A negative length becomes 0, since a plain cast to unsigned would turn it into a huge size and
// pass the minimum size checks.
uint32_t ClampLength(int32_t length) { return length > 0 ? uint32_t(length) : 0; }

}  // namespace

// --- Pool and objects -----------------------------------------------------------------

int32_t InitDemuxLibrary(uint32_t count, uint32_t memory) {
  // The pool word is stored first because Pool() and ObjectAt() find the pool through it. The
  // memory belongs to the caller and must hold DemuxPoolBytes(count) bytes for as long as objects
  // are used.
  Store<uint32_t>(kDemuxPoolWord, memory);
  console::memset(memory, 0, DemuxPoolBytes(count));
  DemuxPoolHead& pool = Pool();
  pool.errors.callback = 0;
  pool.errors.argument = 0;
  pool.errors.lastCode = 0;
  pool.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) Object(ObjectAt(i)).state = kDemuxFree;
  return 0;
}

// Releases the objects still in use and does nothing before a pool exists. The pool's memory is
// not freed here and the pool word keeps its value.
void FinalizeDemuxLibrary() {
  if (PoolAddress() == 0) return;
  const int32_t count = Pool().count;
  for (int32_t i = 0; i < count; ++i) {
    if (Object(ObjectAt(uint32_t(i))).state != kDemuxFree) DestroyDemux(ObjectAt(uint32_t(i)));
  }
}

// Takes the first free object in pool order. Returns 0 when no pool exists or when every object is
// in use, without reporting an error.
uint32_t CreateDemux() {
  if (PoolAddress() == 0) return 0;
  const int32_t count = Pool().count;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t object = ObjectAt(uint32_t(i));
    if (Object(object).state != kDemuxFree) continue;
    // The object may have been used before, so clearing it drops the old callbacks, error record
    // and parsed data.
    console::memset(object, 0, sizeof(DemuxObject));
    DemuxObject& d = Object(object);
    d.state = kDemuxActive;
    d.lengthLayout = kLengthLayout16;
    // Every information word reads -1 until a unit fills it.
    FillWords(rex::HostToGuest(&d.pack), 0xFFFFFFFFu, uint32_t(sizeof(PackInfo) / 4));
    // One fill covers four SystemHeaderInfo areas, the current header and its slots, and then the
    // packet information. It depends on these fields lying one after another in DemuxObject, so
    // moving one means changing this size.
    FillWords(rex::HostToGuest(&d.systemHeader), 0xFFFFFFFFu,
              uint32_t((sizeof(SystemHeaderInfo) * 4 + sizeof(PacketInfo)) / 4));
    d.parseMethod = rex::HostRoutineAddress<&ParseSystemBlock>();
    return object;
  }
  return 0;
}

// A non-null address is read without comparing it with the pool, so it must point at a pool
// object, free or active.
int32_t CheckDemux(uint32_t object) {
  if (object == 0 || Object(object).state == kDemuxFree) return -1;
  return 0;
}

// Only the state changes; the remaining fields stay until CreateDemux clears them. A second
// destroy finds the object free and reports kErrorDemuxDestroy to the library record, as the
// object can no longer hold it.
int32_t DestroyDemux(uint32_t object) {
  if (CheckDemux(object) != 0) return ReportDemuxError(0, kErrorDemuxDestroy);
  Object(object).state = kDemuxFree;
  return 0;
}

int32_t ReportDemuxError(uint32_t object, int32_t code) {
  // The library record with a null object (or before any pool exists).
  if (object == 0 && PoolAddress() == 0) return code;
  // The pool's address is passed as the address of its error record, so errors must stay the first
  // member of DemuxPoolHead. The code comes back unchanged, which lets callers report and return
  // in one statement.
  SetErrorRecordCode(object != 0 ? rex::HostToGuest(&Object(object).errors) : PoolAddress(), code);
  return code;
}

int32_t SetDemuxErrorCallback(uint32_t object, uint32_t callback, uint32_t argument) {
  DemuxErrorRecord* record = nullptr;
  if (object == 0) {
    // Before the pool exists there is no record to fill, so the callback is dropped and 0 is still
    // returned. InitDemuxLibrary also clears the record, so a library callback has to be set after
    // it.
    if (PoolAddress() == 0) return 0;
    record = &Pool().errors;
  } else {
    if (CheckDemux(object) != 0) return ReportDemuxError(0, kErrorDemuxSetCallback);
    record = &Object(object).errors;
  }
  record->callback = callback;
  record->argument = argument;
  return 0;
}

namespace {
// Shared by the three setters below, with the member pointer choosing the pair. A bad handle gives
// -1 with no error report. A function of 0 turns the callback off, as the parsers test for it
// before calling.
int32_t SetCallbackPair(uint32_t object, DemuxCallback DemuxObject::*pair, uint32_t function, uint32_t argument) {
  if (CheckDemux(object) != 0) return -1;
  (Object(object).*pair).function = function;
  (Object(object).*pair).argument = argument;
  return 0;
}
}  // namespace

int32_t SetSystemHeaderCallback(uint32_t object, uint32_t function, uint32_t argument) {
  return SetCallbackPair(object, &DemuxObject::systemHeaderCallback, function, argument);
}
int32_t SetDemuxAuxCallback(uint32_t object, uint32_t function, uint32_t argument) {
  return SetCallbackPair(object, &DemuxObject::auxCallback, function, argument);
}
int32_t SetPacketCallback(uint32_t object, uint32_t function, uint32_t argument) {
  return SetCallbackPair(object, &DemuxObject::packetCallback, function, argument);
}

int32_t RunDemux(uint32_t object, uint32_t data, int32_t length, uint32_t consumed, uint32_t flags) {
  // Both results are zeroed before the handle check, so a failed run reads as nothing consumed.
  // ParseSystemBlock also adds to these values instead of overwriting them, so it relies on this
  // start.
  Store<int32_t>(consumed, 0);
  Store<uint32_t>(flags, 0);
  if (CheckDemux(object) != 0) return ReportDemuxError(0, kErrorDemuxRun);
  return CallGuest<int32_t>(Object(object).parseMethod, object, data, length, consumed, flags);
}

// --- Parsing ------------------------------------------------------------------------

uint32_t ClassifySystemStartCode(uint32_t position) { return ClassOfBytes(GuestToHost(position)); }

// Walks the block until fewer than four bytes remain or a unit asks to stop. A 12-byte pack
// followed by a packet header of 11 bytes leaves consumed at 23, which is where the payload
// starts.
int32_t ParseSystemBlock(uint32_t object, uint32_t data, int32_t length, uint32_t consumed, uint32_t flags) {
  GuestStackFrame frame;
  const uint32_t unit_consumed = frame.Allocate(8);
  const uint32_t unit_class = unit_consumed + 4;
  uint32_t position = data;
  int32_t remaining = length;
  uint32_t met = Load<uint32_t>(flags);
  bool system_header = false;
  while (remaining >= int32_t(kStartCodeBytes)) {
    const int32_t go_on = ParseSystemUnit(object, position, remaining, unit_consumed, unit_class);
    const uint32_t c = Load<uint32_t>(unit_class);
    met |= c;
    // An incomplete header has StartCodeIncomplete merged into its class, so it does not match
    // here and an older header is not copied to a slot.
    if (c == StartCodeSystemHeader) system_header = true;
    const int32_t used = Load<int32_t>(unit_consumed);
    position += uint32_t(used);
    remaining -= used;
    Store<int32_t>(consumed, Load<int32_t>(consumed) + used);
    if (go_on == 0) break;
  }
  Store<uint32_t>(flags, met);
  // The last system header parsed in this call goes to its slot.
  if (system_header) {
    DemuxObject& d = Object(object);
    uint32_t slot = 2;
    // Audio is tested first, so a header that bounds both audio and video streams goes to slot 0.
    // Slot 1 takes headers with video only, and slot 2 those with neither.
    if (d.systemHeader.audioBound != 0) {
      slot = 0;
    } else if (d.systemHeader.videoBound != 0) {
      slot = 1;
    }
    d.systemHeaderSlots[slot] = d.systemHeader;
  }
  return 0;
}

// Returns 1 when the caller may go on to the next unit and 0 when it must stop: at a packet, an
// end code, unknown bytes or an incomplete unit. In the last three cases consumed stays 0, so the
// position remains on that unit.
int32_t ParseSystemUnit(uint32_t object, uint32_t data, int32_t length, uint32_t consumed, uint32_t cls) {
  Store<int32_t>(consumed, 0);
  const uint32_t c = length >= int32_t(kStartCodeBytes) ? ClassifySystemStartCode(data) : 0;
  Store<uint32_t>(cls, c);
  int32_t parsed = 0;
  switch (c) {
    case StartCodePack:
      parsed = ParsePackHeader(object, data, length, consumed);
      break;
    case StartCodeSystemHeader:
      parsed = ParseSystemHeader(object, data, length, consumed);
      break;
    case StartCodePacket: {
      parsed = ParsePacketHeader(object, data, length, consumed);
      if (parsed != 0) {
        const DemuxObject& d = Object(object);
        // The packet information is already stored, so the callback can fetch the rest with
        // GetPacketInfo. It receives its argument, the stream id and the presentation stamp, which
        // is -1 when the header was read and had none.
        if (d.packetCallback.function != 0) {
          CallGuest<void>(d.packetCallback.function, uint32_t(d.packetCallback.argument), uint32_t(d.packet.streamId & 0xFF),
                          int64_t(d.packet.pts));
        }
      }
      break;
    }
    default:
      return 0;
  }
  if (parsed == 0) {
    Store<uint32_t>(cls, c | StartCodeIncomplete);
    return 0;
  }
  // A packet ends the walk because its payload follows, and that must not be scanned for start
  // codes.
  return c == StartCodePacket ? 0 : 1;
}

int32_t ParsePackHeader(uint32_t object, uint32_t data, int32_t length, uint32_t consumed) {
  Store<int32_t>(consumed, 0);
  if (ClampLength(length) < kPackHeaderBytes) return 0;
  // The fields below take 4 + 36 + 1 + 22 = 63 of the reader's 64 bits, so after the size check it
  // cannot run over and needs no test.
  BitReader r(GuestToHost(data) + kStartCodeBytes, kPackHeaderBytes - kStartCodeBytes);
  // The flag is 1 when the top two bits after the start code are 0. The fields that follow are
  // read the same way in both cases.
  const int32_t mpeg1 = r.Read(2) == 0 ? 1 : 0;
  r.Skip(2);
  const uint64_t scr = ReadTimeStamp(r);
  r.Skip(1);
  const int32_t mux_rate = int32_t(r.Read(22));
  PackInfo& p = Object(object).pack;
  p.scr = scr;
  p.mpeg1Flag = mpeg1;
  p.muxRate = mux_rate;
  Store<int32_t>(consumed, int32_t(kPackHeaderBytes));
  return 1;
}

int32_t ParseSystemHeader(uint32_t object, uint32_t data, int32_t length, uint32_t consumed) {
  Store<int32_t>(consumed, 0);
  const uint32_t size = ClampLength(length);
  if (size < kStartCodeBytes) return 0;
  const uint8_t* bytes = GuestToHost(data);
  BitReader r(bytes + kStartCodeBytes, size - kStartCodeBytes);
  SystemHeaderInfo info;
  // The length is kept for the caller but does not bound the parse; the end comes from the stream
  // table itself.
  info.headerLength = int32_t(r.Read(16));
  r.Skip(1);
  info.rateBound = int32_t(r.Read(22));
  r.Skip(1);
  info.audioBound = int32_t(r.Read(6));
  info.fixedFlag = int32_t(r.Read(1));
  info.cspsFlag = int32_t(r.Read(1));
  info.audioLockFlag = int32_t(r.Read(1));
  info.videoLockFlag = int32_t(r.Read(1));
  r.Skip(1);
  info.videoBound = int32_t(r.Read(5));
  // The fixed fields end here after 64 bits, so the table starts on a byte boundary, 12 bytes from
  // the start code.
  const uint32_t restriction_byte = r.Read(8);
  GuestStackFrame frame;
  const uint32_t report_address = frame.Allocate(sizeof(SystemHeaderReport));
  SystemHeaderReport& report = *GuestRef<SystemHeaderReport>(report_address);
  uint32_t count = 0;
  // The stream table: entries past the report's 48 are read and dropped.
  while (!r.over() && r.CanRead(1) && r.Peek(1) == 1) {
    const uint32_t id = r.Read(8);
    r.Skip(2);
    const uint32_t scale = r.Read(1);
    const uint32_t bound = r.Read(13);
    if (r.over()) break;
    if (count < kSystemStreamBoundCount) {
      report.streams[count].streamId = uint8_t(id);
      report.streams[count].bufferBoundScale = uint8_t(scale);
      report.streams[count].bufferSizeBound = uint16_t(bound);
      ++count;
    }
  }
  // A header that ends at the end of the data (no bit left to end the
  // table) is not known to be whole.
  if (r.over() || !r.CanRead(1)) return 0;
  uint32_t used = kStartCodeBytes + r.Bytes();
  // One stray byte between the header and a packet is absorbed.
  if (used + 1 + kStartCodeBytes <= size && ClassOfBytes(bytes + used) == 0 &&
      ClassOfBytes(bytes + used + 1) == StartCodePacket) {
    used += 1;
  }
  DemuxObject& d = Object(object);
  // Stored only once the end of the table is known, so an incomplete header leaves the previous
  // one in place.
  d.systemHeader = info;
  Store<int32_t>(consumed, int32_t(used));
  if (d.systemHeaderCallback.function != 0) {
    // The report lives in this function's stack frame, so the callback must copy what it wants to
    // keep. Only the first streamCount entries of its stream table are filled in.
    report.rateBound = info.rateBound;
    report.audioBound = uint8_t(int32_t(info.audioBound));
    report.fixedFlag = uint8_t(int32_t(info.fixedFlag));
    report.cspsFlag = uint8_t(int32_t(info.cspsFlag));
    report.audioLockFlag = uint8_t(int32_t(info.audioLockFlag));
    report.videoLockFlag = uint8_t(int32_t(info.videoLockFlag));
    report.videoBound = uint8_t(int32_t(info.videoBound));
    // The byte splits into one flag and seven reserved bits: 0xFF gives 1 and 127.
    report.packetRateRestriction = uint8_t(restriction_byte >> 7);
    report.reservedBits = uint8_t(restriction_byte & 0x7F);
    report.streamCount = int32_t(count);
    CallGuest<void>(d.systemHeaderCallback.function, uint32_t(d.systemHeaderCallback.argument), report_address);
  }
  return 1;
}

int32_t ParsePacketHeader(uint32_t object, uint32_t data, int32_t length, uint32_t consumed) {
  Store<int32_t>(consumed, 0);
  const uint32_t size = ClampLength(length);
  if (size < kPacketPrefixBytes) return 0;
  const uint8_t* bytes = GuestToHost(data);
  const uint32_t id = bytes[3];
  const int32_t packet_length = int32_t((uint32_t(bytes[4]) << 8) | bytes[5]);
  DemuxObject& d = Object(object);
  // Starting from the last packet's values keeps the buffer size when this header carries none.
  // Ids 0xBE and 0xBF skip the optional fields, so for them the time stamps carry over as well.
  PacketInfo info = d.packet;
  info.streamId = int32_t(id);
  int32_t kind = 0;
  int32_t number = 0;
  KindOfStream(id, kind, number);
  info.kind = kind;
  info.number = number;
  info.packetLength = packet_length;
  uint32_t used = kPacketPrefixBytes;
  if (id != 0xBF && id != 0xBE) {
    // Stuffing: any number of 0xFF bytes, within the data.
    while (used < size && bytes[used] == 0xFF) ++used;
    BitReader r(bytes + used, size - used);
    if (r.Peek(2) == 1) {
      r.Skip(2);
      const uint32_t scale = r.Read(1);
      const uint32_t std_size = r.Read(13);
      // The size counts units of 128 bytes, or of 1024 when the scale bit is set: a value of 46
      // with the bit set gives 47104.
      info.stdBufferSize = int32_t(std_size * (scale == 0 ? 128u : 1024u));
    }
    // Prefix 2 announces a presentation stamp alone, five bytes in all, and prefix 3 adds a
    // decoding stamp for ten. Otherwise one byte is skipped and both stamps become -1.
    const uint32_t marker = r.Peek(4);
    if (marker == 0x2) {
      r.Skip(4);
      info.pts = int64_t(ReadTimeStamp(r));
      info.dts = -1;
    } else if (marker == 0x3) {
      r.Skip(4);
      info.pts = int64_t(ReadTimeStamp(r));
      r.Skip(4);
      info.dts = int64_t(ReadTimeStamp(r));
    } else {
      r.Skip(8);
      info.pts = -1;
      info.dts = -1;
    }
    // If the data ended before the marker, Peek gave 0 and the 8-bit skip above set the over mark,
    // so a cut header ends up here too. Nothing has been stored yet and the caller can retry with
    // more data.
    if (r.over()) return 0;
    used += r.Bytes();
  }
  // A header longer than its packet has no payload (never a negative one).
  const int32_t payload = packet_length + int32_t(kPacketPrefixBytes) - int32_t(used);
  info.payloadLength = payload > 0 ? payload : 0;
  d.packet = info;
  Store<int32_t>(consumed, int32_t(used));
  return 1;
}

namespace {
// The handle is checked before area is used, so the null area passed for object 0 is never read.
// The out address must have room for the given number of bytes.
int32_t CopyArea(uint32_t object, int32_t code, const void* area, uint32_t bytes, uint32_t out) {
  if (CheckDemux(object) != 0) return ReportDemuxError(0, code);
  console::memcpy(out, rex::HostToGuest(area), bytes);
  return 0;
}
}  // namespace

int32_t GetPackInfo(uint32_t object, uint32_t out) {
  return CopyArea(object, kErrorDemuxPackInfo, object != 0 ? &Object(object).pack : nullptr, sizeof(PackInfo), out);
}

int32_t GetSystemHeaderInfo(uint32_t object, uint32_t out) {
  return CopyArea(object, kErrorDemuxSystemHeader, object != 0 ? &Object(object).systemHeader : nullptr,
                  sizeof(SystemHeaderInfo), out);
}

int32_t GetSystemHeaderSlot(uint32_t object, int32_t slot, uint32_t out) {
  if (slot < 0 || slot >= int32_t(kSystemHeaderSlotCount)) {
    // A bad slot on a good object is reported to that object's own record; with a bad handle it
    // goes to the library's. A slot no header has reached yet copies out as words of -1.
    return ReportDemuxError(CheckDemux(object) == 0 ? object : 0, kErrorDemuxSystemHeader);
  }
  return CopyArea(object, kErrorDemuxSystemHeader, object != 0 ? &Object(object).systemHeaderSlots[slot] : nullptr,
                  sizeof(SystemHeaderInfo), out);
}

int32_t GetPacketInfo(uint32_t object, uint32_t out) {
  return CopyArea(object, kErrorDemuxPacketInfo, object != 0 ? &Object(object).packet : nullptr, sizeof(PacketInfo),
                  out);
}

void WriteDemuxImageData() {
  // The demultiplexer's module start and end set the pool up and release it.
  Store<uint32_t>(kDemuxInterfaceEntry, rex::HostRoutineAddress<&DemuxModuleInit>());
  Store<uint32_t>(kDemuxInterfaceEntry + 4, rex::HostRoutineAddress<&DemuxModuleFinalize>());
}

void RegisterSystemStreamRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kDemuxRoutines); }

}  // namespace game

// The system-stream demultiplexer: the pool and the objects' life cycle and
// error records; the parse method over hand-made pack, system and packet
// headers, with the bounds of outside input.
#include "system_stream_test.h"

namespace {

using namespace game;
using namespace systemtest;

// --- Pool and objects ----------------------------------------------------------------

TEST_F(SystemStream, APoolOfTwoGivesTwoObjectsAndReusesTheFirstFreed) {
  InitDemuxLibrary(2, kPool);
  const uint32_t first = CreateDemux();
  const uint32_t second = CreateDemux();
  // The first object lies 16 bytes into the pool, after its head, and the second 256 bytes
  // further. A third request on a pool of two returns 0.
  EXPECT_EQ(first, kPool + 16);
  EXPECT_EQ(second, kPool + 16 + 256);
  EXPECT_EQ(CreateDemux(), 0u);
  EXPECT_EQ(DestroyDemux(first), 0);
  EXPECT_EQ(CreateDemux(), first);
  // Finalising frees them all.
  FinalizeDemuxLibrary();
  EXPECT_EQ(CheckDemux(first), -1);
  EXPECT_EQ(CheckDemux(second), -1);
  // The first slot can be handed out again without another InitDemuxLibrary.
  EXPECT_EQ(CreateDemux(), first);
}

TEST_F(SystemStream, ANewObjectReadsMinusOneInEveryInformationWord) {
  const uint32_t object = NewObject();
  const DemuxObject& d = *GuestRef<DemuxObject>(object);
  EXPECT_EQ(d.state, kDemuxActive);
  EXPECT_EQ(d.lengthLayout, 2);
  EXPECT_EQ(d.parseMethod, rex::HostRoutineAddress<&ParseSystemBlock>());
  EXPECT_EQ(d.packetCallback.function, 0u);
  // Results go to kWords + 0x200, clear of the consumed and flags words at kWords and of the
  // packet information that Info() puts at +0x100.
  ASSERT_EQ(GetPackInfo(object, kWords + 0x200), 0);
  // The record is read as four raw words, so the -1 is checked in both halves of the 64-bit clock
  // value as well.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rex::Load<int32_t>(kWords + 0x200 + 4 * i), -1) << i;
  const PacketInfo p = Info(object);
  EXPECT_EQ(p.pts, -1);
  EXPECT_EQ(p.dts, -1);
  EXPECT_EQ(p.streamId, -1);
  EXPECT_EQ(p.payloadLength, -1);
  ASSERT_EQ(GetSystemHeaderSlot(object, 2, kWords + 0x200), 0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load<int32_t>(kWords + 0x200 + 4 * i), -1) << i;
}

TEST_F(SystemStream, ADestroyedObjectIsRefusedOnTheLibraryRecord) {
  const uint32_t object = NewObject();
  // Object 0 selects the library's own error record, which lies in the pool head; 77 is the
  // argument its callback gets back.
  ASSERT_EQ(SetDemuxErrorCallback(0, library_errors_, 77), 0);
  ASSERT_EQ(DestroyDemux(object), 0);
  // The two words are preset to 5 to show that a refused run still writes 0 to both of them.
  rex::Store<int32_t>(kWords, 5);
  rex::Store<int32_t>(kWords + 4, 5);
  const Run run = Demux(object, PackHeader(0, 100));
  EXPECT_EQ(run.result, kErrorDemuxRun);
  EXPECT_EQ(run.consumed, 0);
  EXPECT_EQ(run.flags, 0u);
  EXPECT_EQ(DestroyDemux(object), kErrorDemuxDestroy);
  EXPECT_EQ(GetPacketInfo(object, kWords + 0x100), kErrorDemuxPacketInfo);
  EXPECT_EQ(GetPackInfo(0, kWords + 0x100), kErrorDemuxPackInfo);
  EXPECT_EQ(SetDemuxErrorCallback(object, library_errors_, 1), kErrorDemuxSetCallback);
  // Each refused call reports once, in call order, and passes the same code to the callback that
  // it returns to its caller.
  const std::vector<std::pair<uint32_t, int32_t>> expected = {
      {77, kErrorDemuxRun}, {77, kErrorDemuxDestroy}, {77, kErrorDemuxPacketInfo},
      {77, kErrorDemuxPackInfo}, {77, kErrorDemuxSetCallback}};
  EXPECT_EQ(errors_, expected);
  EXPECT_EQ(GuestRef<DemuxPoolHead>(kPool)->errors.lastCode, kErrorDemuxSetCallback);
}

TEST_F(SystemStream, CallbackSettersRefuseANullObjectWithoutAReport) {
  const uint32_t object = NewObject();
  // The library callback is installed so that a report from the setters below would show up in
  // errors_.
  SetDemuxErrorCallback(0, library_errors_, 1);
  EXPECT_EQ(SetPacketCallback(0, packets_seen_, 1), -1);
  EXPECT_EQ(SetSystemHeaderCallback(0, headers_seen_, 1), -1);
  EXPECT_EQ(SetDemuxAuxCallback(0, headers_seen_, 1), -1);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(GuestRef<DemuxPoolHead>(kPool)->errors.lastCode, 0);
  // An object's own record takes its errors.
  ASSERT_EQ(SetDemuxErrorCallback(object, library_errors_, 9), 0);
  // ReportDemuxError returns the code it was given, calls the object's callback with that object's
  // argument 9 and stores the code as the last one.
  EXPECT_EQ(ReportDemuxError(object, 0x55), 0x55);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], std::make_pair(9u, 0x55));
  EXPECT_EQ(GuestRef<DemuxObject>(object)->errors.lastCode, 0x55);
  EXPECT_EQ(SetDemuxAuxCallback(object, 0x1111, 0x2222), 0);
  EXPECT_EQ(GuestRef<DemuxObject>(object)->auxCallback.function, 0x1111u);
  EXPECT_EQ(GuestRef<DemuxObject>(object)->auxCallback.argument, 0x2222u);
}

// --- Parsing ------------------------------------------------------------------------

TEST_F(SystemStream, FewerThanFourBytesParseNothing) {
  const uint32_t object = NewObject();
  // A start code prefix without its fourth byte is no error: the result is 0, and nothing is
  // consumed or flagged.
  const Run run = Demux(object, {0x00, 0x00, 0x01});
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.consumed, 0);
  EXPECT_EQ(run.flags, 0u);
}

TEST_F(SystemStream, PackSystemAndPacketHeadersInOneCall) {
  const uint32_t object = NewObject();
  SetPacketCallback(object, packets_seen_, 0x1234);
  SetSystemHeaderCallback(object, headers_seen_, 0x5678);
  // Bit 32 is set so that the topmost of the three pieces in which the 33-bit clock is coded also
  // matters.
  const uint64_t scr = (uint64_t(1) << 32) | 0x12345678u;
  Bytes stream = PackHeader(scr, 2520);
  // The flags 0xA are binary 1010: fixed 1, CSPS 0, audio lock 1, video lock 0. In the last byte,
  // 0xFF, the top bit is the packet rate restriction and the other seven are the reserved bits,
  // 0x7F.
  const Bytes system = SystemHeader(3000, 0, 1, {{0xE0, 1, 46}, {0xC0, 0, 32}}, 0xA, 0xFF);
  Append(stream, system);
  const Bytes payload(100, 0x5A);
  PacketFields f;
  f.pts = 0x1ABCDEF01LL;
  f.dts = 0x12345;
  f.std_scale = 1;
  f.std_size = 46;
  const Bytes packet = Packet(f, payload);
  Append(stream, packet);
  // This end code lies behind the payload. A parse that ran on over the payload would reach it and
  // add StartCodeEnd to the flags.
  Append(stream, {0x00, 0x00, 0x01, 0xB9});
  const Run run = Demux(object, stream);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.flags, 0x70000u);
  // The data stops at the payload.
  EXPECT_EQ(run.consumed, int32_t(12 + system.size() + packet.size() - payload.size()));
  ASSERT_EQ(packets_.size(), 1u);
  EXPECT_EQ(packets_[0], std::make_pair(0xE0u, int64_t(0x1ABCDEF01LL)));
  const PacketInfo p = Info(object);
  EXPECT_EQ(p.streamId, 0xE0);
  EXPECT_EQ(p.kind, PacketKindVideo);
  EXPECT_EQ(p.number, 0);
  EXPECT_EQ(p.pts, 0x1ABCDEF01LL);
  EXPECT_EQ(p.dts, 0x12345);
  // Scale 1 counts the buffer in units of 1024 bytes: 46 * 1024 = 47104.
  EXPECT_EQ(p.stdBufferSize, 47104);
  // The packet length counts what follows the length field: 12 header bytes and 100 of payload,
  // 112 here.
  EXPECT_EQ(p.packetLength, int32_t(packet.size() - 6));
  EXPECT_EQ(p.payloadLength, 100);
  ASSERT_EQ(GetPackInfo(object, kWords + 0x200), 0);
  const PackInfo& pack = *GuestRef<PackInfo>(kWords + 0x200);
  EXPECT_EQ(pack.scr, scr);
  EXPECT_EQ(pack.mpeg1Flag, 1);
  EXPECT_EQ(pack.muxRate, 2520);
  ASSERT_EQ(GetSystemHeaderInfo(object, kWords + 0x200), 0);
  const SystemHeaderInfo& h = *GuestRef<SystemHeaderInfo>(kWords + 0x200);
  // The header length also counts from behind its own field: six fixed bytes and three for each of
  // the two streams.
  EXPECT_EQ(h.headerLength, 12);
  EXPECT_EQ(h.rateBound, 3000);
  EXPECT_EQ(h.audioBound, 0);
  EXPECT_EQ(h.videoBound, 1);
  EXPECT_EQ(h.fixedFlag, 1);
  EXPECT_EQ(h.cspsFlag, 0);
  EXPECT_EQ(h.audioLockFlag, 1);
  EXPECT_EQ(h.videoLockFlag, 0);
  ASSERT_EQ(reports_.size(), 1u);
  const SystemHeaderReport& report = reports_[0];
  EXPECT_EQ(report.rateBound, 3000);
  EXPECT_EQ(report.videoBound, 1);
  EXPECT_EQ(report.fixedFlag, 1);
  EXPECT_EQ(report.audioLockFlag, 1);
  EXPECT_EQ(report.packetRateRestriction, 1);
  EXPECT_EQ(report.reservedBits, 0x7F);
  ASSERT_EQ(report.streamCount, 2);
  EXPECT_EQ(report.streams[0].streamId, 0xE0);
  EXPECT_EQ(report.streams[0].bufferBoundScale, 1);
  EXPECT_EQ(report.streams[0].bufferSizeBound, 46);
  EXPECT_EQ(report.streams[1].streamId, 0xC0);
  EXPECT_EQ(report.streams[1].bufferSizeBound, 32);
  // Audio bound 0 and video bound 1: slot 1.
  ASSERT_EQ(GetSystemHeaderSlot(object, 1, kWords + 0x200), 0);
  EXPECT_EQ(GuestRef<SystemHeaderInfo>(kWords + 0x200)->rateBound, 3000);
  // The slot that was not chosen keeps its initial -1.
  ASSERT_EQ(GetSystemHeaderSlot(object, 0, kWords + 0x200), 0);
  EXPECT_EQ(GuestRef<SystemHeaderInfo>(kWords + 0x200)->rateBound, -1);
}

TEST_F(SystemStream, PacketHeaderFieldsByCase) {
  struct Case {
    const char* what;
    PacketFields fields;
    int32_t std_size;  // expected
    int64_t pts, dts;
    int32_t kind, number;
  };
  // The inner braces follow PacketFields: id, stuffing, STD scale, STD size, PTS, DTS. The order
  // of the cases matters: those without an STD field expect the 5888 (46 * 128, scale 0) that the
  // second case left in the object. Time stamps do not carry over in this way: the second case
  // expects -1 after the first one's 9000.
  const Case cases[] = {
      {"stuffing, STD scale 1 size 46", {0xE1, 5, 1, 46, 9000, -1}, 47104, 9000, -1, PacketKindVideo, 1},
      {"STD scale 0", {0xC3, 0, 0, 46, -1, -1}, 5888, -1, -1, PacketKindAudio, 3},
      {"no time stamps", {0xC0, 2, -1, 0, -1, -1}, 5888, -1, -1, PacketKindAudio, 0},
      {"PTS and DTS", {0xBD, 0, -1, 0, 0x1FFFFFFFFLL, 7}, 5888, 0x1FFFFFFFFLL, 7, PacketKindPrivate, 1},
      {"other stream", {0xF0, 0, -1, 0, 5, -1}, 5888, 5, -1, PacketKindOther, 0},
  };
  const uint32_t object = NewObject();
  SetPacketCallback(object, packets_seen_, 0x1234);
  for (const Case& c : cases) {
    packets_.clear();
    const Bytes packet = Packet(c.fields, Bytes(33, 0));
    const Run run = Demux(object, packet);
    // The flags start afresh with each call, so the packets of earlier cases leave no trace in
    // them.
    EXPECT_EQ(run.flags, uint32_t(StartCodePacket)) << c.what;
    EXPECT_EQ(run.consumed, int32_t(packet.size() - 33)) << c.what;
    const PacketInfo p = Info(object);
    EXPECT_EQ(p.stdBufferSize, c.std_size) << c.what;
    EXPECT_EQ(p.pts, c.pts) << c.what;
    EXPECT_EQ(p.dts, c.dts) << c.what;
    EXPECT_EQ(p.kind, c.kind) << c.what;
    // For video and audio the number is the id less the first id of its range: 0xE1 gives 1 and
    // 0xC3 gives 3. Private stream 1, id 0xBD, gives 1.
    EXPECT_EQ(p.number, c.number) << c.what;
    EXPECT_EQ(p.payloadLength, 33) << c.what;
    ASSERT_EQ(packets_.size(), 1u) << c.what;
    EXPECT_EQ(packets_[0].second, c.pts) << c.what;
  }
}

TEST_F(SystemStream, PaddingAndPrivateStream2KeepTheTimeStampsOfThePacketBefore) {
  const uint32_t object = NewObject();
  PacketFields video;
  video.pts = 4500;
  Demux(object, Packet(video, Bytes(10, 1)));
  PacketFields padding;
  padding.id = 0xBE;
  const Run run = Demux(object, Packet(padding, Bytes(2000, 0xFF)));
  // These two ids have no header fields behind the length, so six bytes are consumed and the
  // payload length equals the packet length.
  EXPECT_EQ(run.consumed, 6);
  PacketInfo p = Info(object);
  EXPECT_EQ(p.kind, PacketKindPadding);
  EXPECT_EQ(p.payloadLength, 2000);
  EXPECT_EQ(p.packetLength, 2000);
  // A packet of another kind without time stamps sets them to -1; here the 4500 of the video
  // packet has to stay.
  EXPECT_EQ(p.pts, 4500);
  PacketFields private2;
  private2.id = 0xBF;
  EXPECT_EQ(Demux(object, Packet(private2, Bytes(40, 0))).consumed, 6);
  p = Info(object);
  EXPECT_EQ(p.kind, PacketKindPrivate);
  EXPECT_EQ(p.number, 2);
  EXPECT_EQ(p.pts, 4500);
}

TEST_F(SystemStream, SystemHeadersGoToTheSlotOfTheirBounds) {
  const uint32_t object = NewObject();
  struct Case {
    uint32_t audio, video, rate;
    int32_t slot;
  };
  // A header with audio bound 2 and video bound 1 goes to slot 0, one with video alone to slot 1,
  // and one with both bounds 0 to slot 2.
  for (const Case& c : {Case{2, 1, 100, 0}, Case{0, 1, 200, 1}, Case{0, 0, 300, 2}}) {
    Bytes stream = SystemHeader(c.rate, c.audio, c.video, {});
    // The end code gives the parse a definite stop behind the header and shows up in the flags
    // beside it.
    Append(stream, {0x00, 0x00, 0x01, 0xB9});
    EXPECT_EQ(Demux(object, stream).flags, uint32_t(StartCodeSystemHeader | StartCodeEnd));
    ASSERT_EQ(GetSystemHeaderSlot(object, c.slot, kWords + 0x200), 0);
    EXPECT_EQ(GuestRef<SystemHeaderInfo>(kWords + 0x200)->rateBound, int32_t(c.rate)) << c.slot;
  }
  // Only the last system header of a call is kept in a slot.
  Bytes two = SystemHeader(400, 0, 0, {});
  Append(two, SystemHeader(500, 0, 0, {}));
  Append(two, {0x00, 0x00, 0x01, 0xB9});
  Demux(object, two);
  // Both headers have bounds of 0 and so share slot 2, where the rate of the second, 500, is
  // found.
  ASSERT_EQ(GetSystemHeaderSlot(object, 2, kWords + 0x200), 0);
  EXPECT_EQ(GuestRef<SystemHeaderInfo>(kWords + 0x200)->rateBound, 500);
  // The slots run from 0 to 2; an index of 3 is refused with the error code.
  EXPECT_EQ(GetSystemHeaderSlot(object, 3, kWords + 0x200), kErrorDemuxSystemHeader);
}

TEST_F(SystemStream, OneStrayByteBeforeAPacketIsAbsorbed) {
  const uint32_t object = NewObject();
  const Bytes header = SystemHeader(100, 1, 1, {{0xE0, 1, 40}});
  Bytes stream = header;
  stream.push_back(0x00);
  const Bytes packet = Packet(PacketFields{}, Bytes(8, 3));
  Append(stream, packet);
  Run run = Demux(object, stream);
  EXPECT_EQ(run.flags, uint32_t(StartCodeSystemHeader | StartCodePacket));
  // With 15 bytes of system header, the stray byte and 7 bytes of packet header, 23 bytes are
  // consumed.
  EXPECT_EQ(run.consumed, int32_t(header.size() + 1 + packet.size() - 8));
  // Without a packet after it the byte stays and the parse stops there.
  stream = header;
  Append(stream, {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
  run = Demux(object, stream);
  EXPECT_EQ(run.consumed, int32_t(header.size()));
  EXPECT_EQ(run.flags, uint32_t(StartCodeSystemHeader));
  // The test reads only inside the data: a packet start code cut by the
  // end does not count.
  stream = header;
  // Guest memory still holds 0xDD from the run before, right behind these four bytes. A test that
  // read past the given length would see 00 00 01 DD, a packet start code, and absorb the stray
  // byte.
  Append(stream, {0x00, 0x00, 0x00, 0x01});
  run = Demux(object, stream);
  EXPECT_EQ(run.consumed, int32_t(header.size()));
}

TEST_F(SystemStream, AnMpeg2PackIsReadInTheMpeg1Layout) {
  const uint32_t object = NewObject();
  Bytes stream = PackHeader(1000, 300, true);
  ASSERT_EQ(stream.size(), 14u);
  Append(stream, Packet(PacketFields{}, Bytes(4, 0)));
  const Run run = Demux(object, stream);
  // The parser takes 12 of the 14 bytes. The two left over are no start code, and they are more
  // than the one stray byte it can absorb, so the packet behind them is not reached.
  EXPECT_EQ(run.consumed, 12);
  EXPECT_EQ(run.flags, uint32_t(StartCodePack));
  ASSERT_EQ(GetPackInfo(object, kWords + 0x200), 0);
  EXPECT_EQ(GuestRef<PackInfo>(kWords + 0x200)->mpeg1Flag, 0);
}

TEST_F(SystemStream, UnitsThatPassTheEndAreNotParsed) {
  const uint32_t object = NewObject();
  SetPacketCallback(object, packets_seen_, 0x1234);
  PacketFields f;
  f.stuffing = 3;
  f.std_scale = 0;
  f.std_size = 10;
  f.pts = 90;
  f.dts = 45;
  // The payload is empty, so each cut below falls inside the header.
  const Bytes packet = Packet(f, {});
  const Bytes pack = PackHeader(5, 6);
  const Bytes system = SystemHeader(10, 1, 1, {{0xE0, 1, 40}, {0xC0, 0, 32}});
  struct Case {
    const Bytes* unit;
    uint32_t cls;
  };
  for (const Case& c : {Case{&packet, StartCodePacket}, Case{&pack, StartCodePack}, Case{&system, StartCodeSystemHeader}}) {
    // Every cut from the start code on leaves the information as it was.
    for (size_t cut = 4; cut < c.unit->size(); ++cut) {
      const Run run = Demux(object, *c.unit, int32_t(cut));
      EXPECT_EQ(run.consumed, 0) << cut;
      // The class is still reported, joined with StartCodeIncomplete, while the consumed count
      // stays 0.
      EXPECT_EQ(run.flags, c.cls | StartCodeIncomplete) << cut;
    }
  }
  EXPECT_TRUE(packets_.empty());
  EXPECT_EQ(Info(object).streamId, -1);
  ASSERT_EQ(GetPackInfo(object, kWords + 0x200), 0);
  EXPECT_EQ(GuestRef<PackInfo>(kWords + 0x200)->muxRate, -1);
  ASSERT_EQ(GetSystemHeaderInfo(object, kWords + 0x200), 0);
  EXPECT_EQ(GuestRef<SystemHeaderInfo>(kWords + 0x200)->rateBound, -1);
  // After a whole pack header the cut packet stops the run.
  Bytes stream = pack;
  Append(stream, packet);
  // One byte is missing from the 21-byte packet. The 12 bytes of the pack header are consumed, and
  // the flags hold both classes with the incomplete mark.
  const Run run = Demux(object, stream, int32_t(stream.size() - 1));
  EXPECT_EQ(run.consumed, 12);
  EXPECT_EQ(run.flags, StartCodePack | StartCodePacket | StartCodeIncomplete);
}

TEST_F(SystemStream, StuffingIsBoundedByTheDataAndAHeaderLongerThanItsPacketHasNoPayload) {
  const uint32_t object = NewObject();
  // 0xFF to the end of the data: nothing parsed.
  Bytes stuffed = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x02};
  // The declared length of 2 does not end the stuffing; the search for its end goes on to byte
  // 200, the end of the data.
  stuffed.resize(200, 0xFF);
  EXPECT_EQ(Demux(object, stuffed).flags, StartCodePacket | StartCodeIncomplete);
  // A packet length of 2 with a 5-byte time stamp after it.
  PacketFields f;
  f.pts = 1;
  Bytes packet = Packet(f, {});
  // Bytes 4 and 5 hold the big-endian packet length, which the writer had set to 5.
  packet[4] = 0;
  packet[5] = 2;
  const Run run = Demux(object, packet);
  // The header is read whole, 6 + 5 bytes. The payload length would be 2 - 5 = -3 and is given as
  // 0.
  EXPECT_EQ(run.consumed, 11);
  EXPECT_EQ(Info(object).payloadLength, 0);
}

TEST_F(SystemStream, AStreamTableOverFortyEightEntriesIsConsumedAndTheSurplusDropped) {
  const uint32_t object = NewObject();
  SetSystemHeaderCallback(object, headers_seen_, 0x5678);
  std::vector<StreamBound> streams;
  // The size bound equals the entry's index, which tells below which entries were kept; the ids
  // stay within the 32 audio ids from 0xC0.
  for (uint32_t i = 0; i < 60; ++i) streams.push_back({uint8_t(0xC0 + i % 32), i % 2, i});
  Bytes stream = SystemHeader(1, 1, 1, streams);
  const size_t header = stream.size();
  // The packet directly behind the table is found only if all 60 entries were stepped over.
  Append(stream, Packet(PacketFields{}, {}));
  const Run run = Demux(object, stream);
  EXPECT_EQ(run.flags, uint32_t(StartCodeSystemHeader | StartCodePacket));
  EXPECT_EQ(run.consumed, int32_t(stream.size()));
  EXPECT_EQ(header, 12u + 3 * 60);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].streamCount, 48);
  // Entry 47 still has its own bound, so the first 48 entries are kept and the last 12 dropped.
  EXPECT_EQ(reports_[0].streams[47].bufferSizeBound, 47);
}

TEST_F(SystemStream, ClassesOfTheSystemStartCodes) {
  struct Case {
    Bytes bytes;
    uint32_t cls;
  };
  // Packet ids run from 0xBC to 0xFF, and both ends are tried. 0xB8 and 0x00 are start codes of
  // the video layer and have no class here; the last three cases each break one byte of the 00 00
  // 01 prefix.
  const Case cases[] = {{{0, 0, 1, 0xBA}, StartCodePack},    {{0, 0, 1, 0xBB}, StartCodeSystemHeader},
                        {{0, 0, 1, 0xBC}, StartCodePacket},  {{0, 0, 1, 0xFF}, StartCodePacket},
                        {{0, 0, 1, 0xB9}, StartCodeEnd},     {{0, 0, 1, 0xB8}, 0u},
                        {{0, 0, 1, 0x00}, 0u},               {{0, 1, 1, 0xBA}, 0u},
                        {{1, 0, 1, 0xBA}, 0u},               {{0, 0, 0, 0xBA}, 0u}};
  for (const Case& c : cases) EXPECT_EQ(ClassifySystemStartCode(Put(c.bytes)), c.cls) << int(c.bytes[3]);
}

}  // namespace

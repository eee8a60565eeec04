// The movie library's handle: the create parameters a caller fills, the
// handle record (one of eight in the library context), its work-memory
// carving, creation and destruction, and the library-wide records that
// creation fills: the work sizes, the stream templates, the sound
// configuration and the (empty) table of external pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/movie_globals.h"
#include "game/support/guest.h"

namespace game {

// The twelve words of the create parameters that the library reads.
struct MovieCreateParams {
  be<int32_t> kind;                 // 0: 1 with sound; 2 and 3 without sound buffers
  be<int32_t> maxBitRate;           // 4: bits per second
  be<int32_t> width;                // 8
  be<int32_t> height;               // 12
  be<int32_t> extraPictureBuffers;  // 16: beyond the two reference pictures, at most 14
  be<int32_t> readBufferSeconds;    // 20: below 2 counts as 1
  be<uint32_t> workMemory;          // 24: 0 = blocks from the user allocation function
  be<int32_t> workMemorySize;       // 28
  be<int32_t> extraTrackMode;       // 32: 0 or 0x101 enable the extra-track reader
  be<int32_t> pictureFormat;        // 36: 0 or 3
  be<int32_t> param10;              // 40
  be<int32_t> param11;              // 44
};
static_assert(sizeof(MovieCreateParams) == 48);
static_assert(offsetof(MovieCreateParams, workMemory) == 24);
static_assert(offsetof(MovieCreateParams, extraTrackMode) == 32);

// One of the two output records of a handle (output kinds 0 and 1).
struct OutputRecord {
  be<int32_t> active;            // 0: 1 after a successful open
  be<int32_t> outputKind;        // 4
  be<uint32_t> outputInterface;  // 8
  be<uint32_t> outputMemory;     // 12
  be<int32_t> outputMemorySize;  // 16
  be<uint32_t> buffer;           // 20: the ring the demultiplexer fills
  be<int32_t> audioStream;       // 24: stream id 0xC0 + n
  be<uint32_t> instance;         // 28: 0 = none
};
static_assert(sizeof(OutputRecord) == 32);

// A packet-ring entry: the last eight private packets of kind 1.
struct MoviePacketEntry {
  be<int32_t> valid;
  be<int32_t> sequence;
  be<int32_t> flag;
  be<int32_t> recordWord;
  be<int32_t> classValue;
};
static_assert(sizeof(MoviePacketEntry) == 20);

inline constexpr uint32_t kMovieAllocTableSize = 32;
inline constexpr uint32_t kMoviePacketRingSize = 8;

struct MovieHandle {
  be<int32_t> state;                  // 0: 1 = open
  be<int32_t> status;                 // 4: 0 stopped, 1 preparing, 2 playing, 3 ended, 4 error
  MovieCreateParams params;           // 8: copy of the create parameters
  be<int32_t> created;                // 56: set to 1 at creation
  be<uint32_t> streamObject;          // 60: the handle's MovieStreamObject
  be<uint32_t> readerOutput;          // 64: the output the sound player opens on filePlayer
  be<uint32_t> stream3Object;         // 68: object of the stream object's stream record 3
  be<uint32_t> fileReader;            // 72: file reader of filePlayer
  be<int32_t> extraTrackModeA;        // 76
  be<int32_t> extraTrackModeB;        // 80
  be<int32_t> noFrameDrop;            // 84: 0 = late pictures may be dropped
  be<int32_t> readBufferSize;         // 88
  be<int32_t> serviceHold;            // 92: the library flag's handle word
  be<int32_t> inService;              // 96: 1 while the service works on it (the decoding flush waits on it)
  be<int32_t> inStreamStep;           // 100
  be<int32_t> statusStepRan;          // 104: 1 when the last service step ran the status step
  be<int32_t> outputStartWord;        // 108: set to 1 at creation
  uint8_t outputStart[4];             // 112: start flag, input-end pending, paused, one more
  be<int32_t> queuedFiles;            // 116
  be<int32_t> lastPicture;            // 120
  be<int32_t> deliveredCount;         // 124
  be<int32_t> returnedCount;          // 128
  be<int32_t> droppedCount;           // 132
  be<int32_t> pictureAttributes[8];   // 136
  be<uint32_t> infoObject;            // 168
  be<uint32_t> infoBuffer;            // 172
  be<int32_t> infoBufferSize;         // 176
  be<int32_t> packetCount;            // 180
  be<int32_t> ringRead;               // 184
  be<int32_t> ringWrite;              // 188
  MoviePacketEntry packetRing[kMoviePacketRingSize];  // 192
  be<uint32_t> controlBlock[3];       // 352: {buffer, size, unit}
  be<uint32_t> openArgs[3];           // 364: handed to the reader's open with fileName
  be<uint32_t> controlBlockPtr;       // 376
  be<uint32_t> extraTrackReader;      // 380
  be<uint32_t> extraTrackBuffer;      // 384
  be<int32_t> extraTrackBufferSize;   // 388
  be<uint32_t> namedBlockCopy;        // 392: caller buffer for a found named block, 0 = none
  be<int32_t> namedBlockCopySize;     // 396: its size in bytes
  be<int32_t> highestPicture;         // 400: the stream side's namedBlockFrame
  // The picture bookkeeping words: the named-block scan's state.
  be<int32_t> namedBlockDone;         // 404: 1 once a scan has run
  be<uint32_t> namedBlockAddress;     // 408: the found block, 0 = none
  be<int32_t> namedBlockLength;       // 412
  be<uint32_t> reserved416;           // 416
  be<uint32_t> scratchBuffer;         // 420
  be<int32_t> scratchSize;            // 424
  be<uint32_t> fileName;              // 428: the file the next open reads
  be<int32_t> openRequested;          // 432: 1 = the next service step opens it (nothing sets it here)
  be<uint32_t> sourceObject;          // 436: data-source object with a BeforeOpen operation, 0 = none
  be<uint32_t> reserved440;           // 440
  be<uint32_t> inputSource;           // 444
  be<uint32_t> filePlayer;            // 448
  be<uint32_t> readBuffer;            // 452
  be<int32_t> readBufferBytes;        // 456
  be<int32_t> readHeaderBytes;        // 460
  be<int32_t> otherKind;              // 464
  be<int32_t> otherWordA;             // 468
  be<int32_t> otherWordB;             // 472
  be<int32_t> otherWordC;             // 476
  be<uint32_t> streamSlot;            // 480
  be<int32_t> slotWordA;              // 484
  be<int32_t> slotWordB;              // 488
  be<uint32_t> workArea;              // 492
  be<uint32_t> workCapacity;          // 496
  be<uint32_t> workCursor;            // 500
  be<uint32_t> workUsed;              // 504
  be<uint32_t> reserved508;           // 508
  be<int32_t> allocCount;             // 512
  be<uint32_t> allocTable[kMovieAllocTableSize];  // 516
  OutputRecord outputs[2];            // 644
  be<int32_t> outputWords[3];         // 708: the last precedes frameAccessMode
  be<int32_t> frameAccessMode;        // 720
  be<int32_t> seamlessEnabled;        // 724
  be<int32_t> seamlessStarted;        // 728
  be<int32_t> seamlessWord;           // 732
  be<int32_t> reserved736;            // 736
  be<int32_t> sequenceState;          // 740
  be<int32_t> sequenceWords[4];       // 744
  be<int32_t> startOffset;            // 760: -1 = none
  be<int32_t> startOffsetWord;        // 764
  be<int32_t> supplyEnded;            // 768: 1 once the input supply was ended
};
static_assert(offsetof(MovieHandle, params) == 8);
static_assert(offsetof(MovieHandle, streamObject) == 60);
static_assert(offsetof(MovieHandle, readBufferSize) == 88);
static_assert(offsetof(MovieHandle, outputStart) == 112);
static_assert(offsetof(MovieHandle, infoObject) == 168);
static_assert(offsetof(MovieHandle, packetRing) == 192);
static_assert(offsetof(MovieHandle, controlBlock) == 352);
static_assert(offsetof(MovieHandle, controlBlockPtr) == 376);
static_assert(offsetof(MovieHandle, highestPicture) == 400);
static_assert(offsetof(MovieHandle, scratchBuffer) == 420);
static_assert(offsetof(MovieHandle, inputSource) == 444);
static_assert(offsetof(MovieHandle, filePlayer) == 448);
static_assert(offsetof(MovieHandle, streamSlot) == 480);
static_assert(offsetof(MovieHandle, workArea) == 492);
static_assert(offsetof(MovieHandle, allocCount) == 512);
static_assert(offsetof(MovieHandle, outputs) == 644);
static_assert(offsetof(MovieHandle, frameAccessMode) == 720);
static_assert(offsetof(MovieHandle, sequenceState) == 740);
static_assert(offsetof(MovieHandle, startOffset) == 760);
static_assert(offsetof(MovieHandle, supplyEnded) == 768);
static_assert(sizeof(MovieHandle) == 772);

// The sizes creation computes and reads back (one library-wide record).
struct MovieWorkSizes {
  be<int32_t> readBufferSize;
  be<int32_t> audioInputSize;
  be<int32_t> videoInputSize;
  be<int32_t> extraPicturesSize;
  be<uint32_t> alignedReadBuffer;
  be<int32_t> spareSize;
  be<int32_t> referencePicturesSize;
  be<int32_t> soundWorkSizeA;
  be<int32_t> soundWorkSizeB;
};
static_assert(sizeof(MovieWorkSizes) == 36);

// Picture buffers supplied from outside; empty in this system.
struct MovieExternalPictures {
  be<uint32_t> buffers[16];
  be<int32_t> count;
  be<int32_t> bufferSize;
};
static_assert(sizeof(MovieExternalPictures) == 72);

// The 17 words CreateStreamObject reads.
struct MovieStreamCreateRecord {
  be<int32_t> words[17];
};
static_assert(sizeof(MovieStreamCreateRecord) == 68);
// Words the set-up writes.
enum MovieCreateRecordWord : uint32_t {
  kCreateTrackBlock = 1,
  kCreateSpareSize = 2,
  kCreateVideoInputSize = 3,
  kCreateAudioInputSize = 4,
  kCreateReadHeaderSize = 10,
  kCreateExtraPictures = 11,
  kCreateWidth = 12,
  kCreateHeight = 13,
  kCreatePictureFormat = 14,
  kCreateStreamBlock = 15,
  kCreateStreamBlockSize = 16,
};

struct MovieStreamTemplates {
  MovieStreamCreateRecord templateKind1;  // 0
  be<int32_t> frameConfig[9];             // 68
  MovieStreamCreateRecord templateKind2;  // 104
  be<int32_t> soundConfig[7];             // 172
  MovieStreamCreateRecord templateKind3;  // 200
  be<int32_t> readHeaderBytesDefault;     // 268
};
static_assert(offsetof(MovieStreamTemplates, soundConfig) == 172);
static_assert(sizeof(MovieStreamTemplates) == 272);

struct MovieSoundConfig {
  be<int32_t> words[7];
};

inline GuestRef<MovieWorkSizes> WorkSizes() { return GuestRef<MovieWorkSizes>(kMovieWorkSizesAddress); }
inline GuestRef<MovieExternalPictures> ExternalPictures() {
  return GuestRef<MovieExternalPictures>(kMovieExternalPicturesAddress);
}
inline GuestRef<MovieStreamTemplates> StreamTemplates() {
  return GuestRef<MovieStreamTemplates>(kMovieStreamTemplatesAddress);
}
inline GuestRef<MovieSoundConfig> SoundConfig() { return GuestRef<MovieSoundConfig>(kMovieSoundConfigAddress); }

// --- Create parameters and work size ------------------------------------------

// Bytes of work memory a handle needs; 0 (reported) for a null block.
int32_t MovieCalcWorkSize(uint32_t params);
int32_t CalcHandleBufferSizes(uint32_t params);
int32_t CalcInfoBufferSizes(uint32_t params);
// Results through guest words (any may be 0).
void CalcStreamSizes(uint32_t params, uint32_t read_buffer_size, uint32_t spare_size, uint32_t video_input_size,
                     uint32_t audio_input_size, uint32_t sound_work_a, uint32_t sound_work_b);
void CalcPictureSizes(uint32_t params, uint32_t reference_pictures_size, uint32_t extra_pictures_size);
void GetPictureGeometry(uint32_t params, uint32_t width, uint32_t height, uint32_t chroma_width,
                        uint32_t chroma_height);
uint8_t MapPictureFormat(int32_t format);
int32_t GetControlBufferSizes(uint32_t params, uint32_t stream_object_bytes, uint32_t reserved_bytes);
int32_t GetHandleScratchSize();
int32_t HasSoundBuffers(int32_t kind);
int32_t PictureBufferBytes(int32_t width, int32_t height);

// The stream-size terms as host values (what CalcStreamSizes stores).
struct MovieStreamSizes {
  int32_t readBufferSize = 0;
  int32_t spareSize = 0;
  int32_t videoInputSize = 0;
  int32_t audioInputSize = 0;
  int32_t soundWorkSizeA = 0;
  int32_t soundWorkSizeB = 0;
};
MovieStreamSizes StreamSizesOf(const MovieCreateParams& params);
// The work size computed without 32-bit wrap-around (for the checks of a
// creation).
int64_t MovieWorkSize64(const MovieCreateParams& params);
// 1 when extraTrackMode is 0 or 0x101.
int32_t ExtraTrackEnabled(uint32_t params);

// --- Handle records -------------------------------------------------------------

uint32_t MovieCreateHandle(uint32_t params);
// Under the movie library lock.
void MovieDestroyHandle(uint32_t handle);
void DestroyHandleUnlocked(uint32_t handle);
int32_t ValidateCreateParams(uint32_t params);
int32_t CheckAllocationSource(uint32_t params);
// The extra-track reader (a ring over the extra-track buffer) when the extra
// track is enabled, else 0; attached as the sink of output kind 2 unless the
// kind is 2: 0 or -1.
uint32_t CreateExtraTrackReader(uint32_t handle);
int32_t AttachExtraTrack(uint32_t handle);
void ReleaseExtraTrackReader(uint32_t handle);
// The second word of the information object.
void SetInfoObjectMode(uint32_t handle, int32_t mode);
// highestPicture = -1, the three words after it 0.
void ResetPictureBookkeeping(uint32_t handle);

// --- Work-memory carving and buffer set-up ----------------------------------

void InitWorkCarver(uint32_t handle, uint32_t params);
uint32_t AllocWorkBlock(uint32_t handle, int32_t size);
uint32_t CarveWorkBlock(uint32_t handle, int32_t size);
uint32_t UserAllocBlock(int32_t size);
void FreeWorkBlock(uint32_t handle, uint32_t address);
void UserFreeBlock(uint32_t address);
void FreeAllWorkBlocks(uint32_t handle);
void IncAllocCount(uint32_t handle);
void DecAllocCount(uint32_t handle);
int32_t GetAllocCount(uint32_t handle);
// out: two (reference) or extraPictureBuffers (extra) guest words.
int32_t AllocReferencePictures(uint32_t handle, uint32_t params, uint32_t out);
int32_t AllocExtraPictures(uint32_t handle, uint32_t params, uint32_t out);
// The stream object, or 0.
uint32_t SetUpHandleBuffers(uint32_t handle, uint32_t params);
int32_t AllocInfoBuffers(uint32_t handle);
void SetControlBlock(uint32_t handle, uint32_t buffer, int32_t size, int32_t unit);
void SetSoundConfig(uint32_t config);

}  // namespace game

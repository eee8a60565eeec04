// The camera set of a player: one 20,784-byte record that is camera 0
// itself, holds the other nine cameras, sixteen per-car chase cameras, the
// tables that point at them and the view block every camera is initialised
// from. Also the camera classes and their tables, the camera switch, the
// view options and the global view settings.
//
// The sets run on the game's main thread, inside the race frame and the
// race's set-up and tear-down; nothing here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// ---- Records -------------------------------------------------------------------

// What every camera starts with: its class table and the first seven words
// of the view block (CopyCameraBaseFields).
struct CameraBase {
  be<uint32_t> classTable;
  be<uint32_t> view;          // +4: the player's view (PlayerView)
  be<uint32_t> secondView;    // +8: the second view, or 0
  be<uint32_t> ownCar;        // +12: the player's RaceCar
  be<uint32_t> cars;          // +16: the race's array of car pointers
  be<int32_t> carCount;       // +20
  be<int32_t> viewMode;       // +24: the set-up's mode
  be<int32_t> targetIndex;    // +28: index into cars, -1 for the own car
};
static_assert(sizeof(CameraBase) == 32);
static_assert(offsetof(CameraBase, targetIndex) == 28);

// Sixteen {phase, rate, amplitude} entries, the active count first and two
// outputs after them (the angle key table of the director camera).
struct OscillatorEntry {
  be<float> phase, rate, amplitude;
};
struct OscillatorList {
  be<int32_t> count;
  OscillatorEntry entries[16];
  be<float> outputs[2];
};
static_assert(sizeof(OscillatorList) == 204);
static_assert(offsetof(OscillatorList, outputs) == 196);

// The motion block the shake steps work on (ViewMotionBlock).
struct CameraShake {
  be<uint32_t> seed;
  be<float> intensity;        // +4
  be<float> offsets[2];       // +8, +12
  be<float> value16;
  uint8_t pad20[4];
  be<float> value24;
  be<int32_t> counter;        // +28
  be<float> value32;
  uint8_t pad36[4];
  be<float> value40;
  be<uint32_t> car;           // +44
};
static_assert(sizeof(CameraShake) == 48);
static_assert(offsetof(CameraShake, counter) == 28);
static_assert(offsetof(CameraShake, car) == 44);

// The set's view block (set +20508..+20783). The first seven words are what
// every camera copies into its base fields.
struct ViewBlock {
  be<uint32_t> primaryView;        // +0 (set +20508)
  be<uint32_t> secondaryView;      // +4
  be<uint32_t> ownCar;             // +8
  be<uint32_t> cars;               // +12
  be<int32_t> carCount;            // +16
  be<int32_t> viewMode;            // +20: the set-up's camera-set mode
  be<int32_t> playerSlot;          // +24: also the group of the view-option bits
  be<uint32_t> dataBlock;          // +28: CameraDataBlock
  be<uint32_t> secondDataBlock;    // +32
  be<uint32_t> shakeBlock;         // +36: the CameraShake at +216
  be<uint32_t> request;            // +40 (set +20548): low half camera, high half start parameter + 1
  be<uint32_t> activeWord;         // +44: the request last taken over
  be<int32_t> modeRow;             // +48: callback row (0 player mode, 1 director mode)
  be<uint32_t> activeCamera;       // +52
  be<int32_t> activeParameter;     // +56
  be<int32_t> requestedParameter;  // +60
  be<int32_t> scriptCamera;        // +64
  be<int32_t> afterIntroCamera;    // +68: 0 or 1
  be<int32_t> inputLock;           // +72 (set +20580): non-zero locks the spectator pad input
  be<int32_t> ownSlot;             // +76 (set +20584)
  be<int32_t> watchedCar;          // +80 (set +20588): subject of the online cameras
  be<int32_t> previousWatchedCar;  // +84 (set +20592)
  uint8_t frameByte;               // +88: cleared every frame
  uint8_t toggleLock;              // +89 (set +20597): view-option toggle and pad input suspended
  uint8_t pad90[2];
  be<int32_t> cameraChoice;        // +92 (set +20600): 4 = automatic cuts
  be<int32_t> switched;            // +96 (set +20604): 1 in the frame of a switch
  be<int32_t> scriptIndex;         // +100 (set +20608): 0 = no script
  be<int32_t> clock;               // +104 (set +20612): 5 per frame
  be<float> keyPosition;           // +108: best course position reached
  be<int32_t> trackedLap;          // +112
  be<int32_t> callbackColumn;      // +116
  be<uint32_t> scriptCursor;       // +120 (set +20628): current 12-byte script entry
  be<int32_t> introClock;          // +124
  be<int32_t> introLength;         // +128
  be<int32_t> controllerIndex;     // +132 (set +20640): ControllerRecord 0..3
  be<int32_t> introStarted;        // +136
  be<int32_t> openingDone;         // +140
  be<int32_t> directorWords[8];    // +144..+175: +152 camera-2 fallback latch, +156 behind-best flag
  be<int32_t> changeCount;         // +176
  uint8_t dataSupplied;            // +180
  uint8_t secondDataSupplied;      // +181
  uint8_t pad182[2];
  be<uint32_t> trackedCourseCamera;  // +184: camera 4 as the course camera
  be<uint32_t> trackedCamera1;       // +188
  be<uint32_t> callbacks[2][3];      // +192: [mode row][column]; row 1 column 2 never written
  CameraShake shake;                 // +216 (set +20724)
  be<uint32_t> primaryViewCopy;      // +264 (set +20772)
  be<uint32_t> secondaryViewCopy;    // +268 (set +20776)
  be<int32_t> word272;               // +272
};
static_assert(sizeof(ViewBlock) == 276);
static_assert(offsetof(ViewBlock, request) == 40);
static_assert(offsetof(ViewBlock, inputLock) == 72);
static_assert(offsetof(ViewBlock, frameByte) == 88);
static_assert(offsetof(ViewBlock, toggleLock) == 89);
static_assert(offsetof(ViewBlock, cameraChoice) == 92);
static_assert(offsetof(ViewBlock, scriptCursor) == 120);
static_assert(offsetof(ViewBlock, controllerIndex) == 132);
static_assert(offsetof(ViewBlock, directorWords) == 144);
static_assert(offsetof(ViewBlock, changeCount) == 176);
static_assert(offsetof(ViewBlock, dataSupplied) == 180);
static_assert(offsetof(ViewBlock, trackedCourseCamera) == 184);
static_assert(offsetof(ViewBlock, callbacks) == 192);
static_assert(offsetof(ViewBlock, shake) == 216);
static_assert(offsetof(ViewBlock, primaryViewCopy) == 264);

inline constexpr uint32_t kCameraCount = 10;
inline constexpr uint32_t kPerCarCameraCount = 16;
inline constexpr uint32_t kTrackingCameraSize = 1028;

struct CameraSet {
  CameraBase base;                         // camera 0
  be<float> takeOverPoint[3];              // +32
  uint8_t pad44[4];
  OscillatorList oscillators;              // +48
  uint8_t pad252[8];
  uint8_t camera1[kTrackingCameraSize];    // +260: CameraKind1 (chase camera)
  uint8_t camera9[32];                     // +1288: CameraKind7
  uint8_t camera7[32];                     // +1320: CameraKind7
  uint8_t camera8[60];                     // +1352: CameraKind8 (free camera)
  uint8_t camera2[256];                    // +1412: CameraKind2 (trackside camera)
  uint8_t camera3[264];                    // +1668: CameraKind3 (mount camera)
  uint8_t camera4[684];                    // +1932: CameraKind4 (course camera)
  uint8_t camera5[548];                    // +2616: CameraKind5 (pose camera)
  uint8_t camera6[792];                    // +3164: CameraKind6 (shot camera)
  be<uint32_t> cameras[kCameraCount];      // +3956: camera k
  uint8_t perCar[kPerCarCameraCount][kTrackingCameraSize];  // +3996
  be<uint32_t> perCarCameras[kPerCarCameraCount];           // +20444
  ViewBlock block;                         // +20508
};
static_assert(sizeof(CameraSet) == 20784);
static_assert(offsetof(CameraSet, oscillators) == 48);
static_assert(offsetof(CameraSet, camera1) == 260);
static_assert(offsetof(CameraSet, camera9) == 1288);
static_assert(offsetof(CameraSet, camera7) == 1320);
static_assert(offsetof(CameraSet, camera8) == 1352);
static_assert(offsetof(CameraSet, camera2) == 1412);
static_assert(offsetof(CameraSet, camera3) == 1668);
static_assert(offsetof(CameraSet, camera4) == 1932);
static_assert(offsetof(CameraSet, camera5) == 2616);
static_assert(offsetof(CameraSet, camera6) == 3164);
static_assert(offsetof(CameraSet, cameras) == 3956);
static_assert(offsetof(CameraSet, perCar) == 3996);
static_assert(offsetof(CameraSet, perCarCameras) == 20444);
static_assert(offsetof(CameraSet, block) == 20508);
inline constexpr uint32_t kViewBlockOffset = offsetof(CameraSet, block);
inline constexpr uint32_t SetWord(uint32_t block_offset) { return kViewBlockOffset + block_offset; }
static_assert(SetWord(offsetof(ViewBlock, toggleLock)) == 20597);
static_assert(SetWord(offsetof(ViewBlock, directorWords[4])) == 20668);
static_assert(SetWord(offsetof(ViewBlock, shake)) == 20724);
static_assert(SetWord(offsetof(ViewBlock, word272)) == 20780);

// ---- The course's camera data ---------------------------------------------------

// The course's camera data block (CameraDataBlock), a loaded data member:
// a header of offsets from the block's start, the scripts, zone lists and
// the trackside and spot records they name.
struct CameraDataBlock {
  be<int32_t> introLength;        // +0: intro length of view mode 0 (intro-clock units)
  be<uint32_t> introScript;       // +4
  be<int32_t> introLengthMode1;   // +8
  be<uint32_t> secondScript;      // +12
  be<uint32_t> word16;
  be<uint32_t> tracksideTable;    // +20: TracksideCameraRecord[]
  be<uint32_t> spotTable;         // +24: CameraSpotRecord[]
  struct Program {
    be<uint32_t> script;          // +28 + 8k: the script of spectator program k
    be<uint32_t> zones;           // +32 + 8k: zone list k
  } programs[7];
};
static_assert(sizeof(CameraDataBlock) == 84);
static_assert(offsetof(CameraDataBlock, programs) == 28);
inline constexpr uint32_t kCameraProgramCount = 7;

// One cut of a script (CameraScriptEntry): the key (intro clock, or course
// position in a spectator program), the camera word and its parameter. A
// script ends at the first key below K0.
struct CameraScriptEntry {
  be<float> key;
  be<uint32_t> camera;
  be<int32_t> parameter;
};
static_assert(sizeof(CameraScriptEntry) == 12);

// A zone list entry: key and the offset of a CameraZone in the block.
struct CameraZoneEntry {
  be<float> key;
  be<uint32_t> zone;
};
static_assert(sizeof(CameraZoneEntry) == 8);

// A clamped linear map (the ramp record EvaluateRampRecord reads).
struct RampRecord {
  be<float> yHigh, xHigh, yLow, xLow;
};
static_assert(sizeof(RampRecord) == 16);

// The course camera's parameter block (CameraZone, 328 bytes): its eye, the
// field of view by the distance to the car, the lead along the course, the
// kick (look offset) and the blend (aim transition) with their windows, the
// dolly and orbit moves, the shakes, the turn and the view parameters.
struct CameraZone {
  uint8_t pad0[8];
  be<int32_t> startKind;      // +8: the eye: 0 world, 1 on the course (course position +20), 2 on the car, 3
  be<float> startX;           // +12
  be<float> startY;           // +16
  be<float> startZ;           // +20: the course position when startKind is 1
  RampRecord fieldOfView;     // +24: by the distance to the car
  RampRecord lead;            // +40: the lead along the course by the distance to the car
  be<int32_t> kickLength;     // +56: clock units (the look offset's enable)
  be<int32_t> kickHold;       // +60
  be<float> kickStart;        // +64: the kick's start key
  be<float> kickFieldOfView;  // +68: the kick's target of the field of view
  be<float> kickPitch;        // +72
  be<float> kickHeading;      // +76
  be<float> kickFactor;       // +80: times the ease, the roll
  be<int32_t> blendLength;    // +84: of the field of view; 0 none, negative: restore
  be<int32_t> directionBlendLength;  // +88
  be<float> blendFieldOfView; // +92: the blend's target
  be<float> blendStart;       // +96: the blend's start key
  uint8_t pad100[24];
  be<int32_t> hasEnd;         // +124: the dolly's cruise time; 0 = no dolly move (no end point)
  be<int32_t> dollyAccelerate;  // +128
  be<int32_t> dollyDecelerate;  // +132
  be<float> dollyStart;       // +136: the dolly's start key
  be<int32_t> endKind;        // +140: the end point: 0 world, 1 on the course
  be<float> endX;             // +144
  be<float> endY;             // +148
  be<float> endZ;             // +152
  be<int32_t> dollyKeepsPosition;  // +156
  be<int32_t> orbitCruise;    // +160: 0 = no orbit move
  be<int32_t> orbitAccelerate;  // +164
  be<int32_t> orbitDecelerate;  // +168
  be<float> orbitStart;       // +172: the orbit's start key
  be<float> orbitDistance;    // +176
  be<float> orbitAngleA[2];   // +180: start, end
  be<float> orbitAngleB[2];   // +188: start, end
  be<int32_t> orbitDirection; // +196
  be<float> wobble[3];        // +200: rate, two amplitudes
  be<float> distanceShake[4]; // +212: rate, two amplitudes, reference distance
  be<float> turn[3];          // +228: the fixed turn (order code 4)
  be<float> aimHeight;        // +240
  be<float> followPosition;   // +244: K0 follows the car
  be<uint32_t> referenceMode; // +248
  be<float> reference[3];     // +252
  be<float> fieldOfViewOffset;  // +264
  uint8_t pad268[8];
  be<int32_t> view416;        // +276: the view parameters (the view word each feeds)
  uint8_t pad280[4];
  be<int32_t> view436;        // +284
  be<float> startPosition;    // +288: resolved, below K0 = unset
  be<float> endPosition;      // +292
  be<int32_t> view444;        // +296
  uint8_t pad300[4];
  be<int32_t> view420;        // +304
  uint8_t pad308[4];
  be<int32_t> view424;        // +312
  be<int32_t> view428;        // +316
  be<int32_t> view432;        // +320
  be<int32_t> view448;        // +324: 0 stands for -2
};
static_assert(sizeof(CameraZone) == 328);
static_assert(offsetof(CameraZone, fieldOfView) == 24);
static_assert(offsetof(CameraZone, lead) == 40);
static_assert(offsetof(CameraZone, kickLength) == 56);
static_assert(offsetof(CameraZone, kickFactor) == 80);
static_assert(offsetof(CameraZone, blendLength) == 84);
static_assert(offsetof(CameraZone, blendStart) == 96);
static_assert(offsetof(CameraZone, hasEnd) == 124);
static_assert(offsetof(CameraZone, endZ) == 152);
static_assert(offsetof(CameraZone, orbitCruise) == 160);
static_assert(offsetof(CameraZone, orbitAngleA) == 180);
static_assert(offsetof(CameraZone, orbitAngleB) == 188);
static_assert(offsetof(CameraZone, wobble) == 200);
static_assert(offsetof(CameraZone, distanceShake) == 212);
static_assert(offsetof(CameraZone, turn) == 228);
static_assert(offsetof(CameraZone, referenceMode) == 248);
static_assert(offsetof(CameraZone, fieldOfViewOffset) == 264);
static_assert(offsetof(CameraZone, view416) == 276);
static_assert(offsetof(CameraZone, view436) == 284);
static_assert(offsetof(CameraZone, startPosition) == 288);
static_assert(offsetof(CameraZone, view444) == 296);
static_assert(offsetof(CameraZone, view420) == 304);
static_assert(offsetof(CameraZone, view448) == 324);

// Camera 2's anchor records (TracksideCameraRecord) and camera 5's spot
// records (CameraSpotRecord): their sizes and the course positions the
// script preparation fills.
inline constexpr uint32_t kTracksideRecordSize = 76;
inline constexpr uint32_t kTracksideCoursePosition = 56;
inline constexpr uint32_t kSpotRecordSize = 168;
inline constexpr uint32_t kSpotCoursePositionA = 136;
inline constexpr uint32_t kSpotCoursePositionB = 140;

// Members of the cameras that construction sets.
inline constexpr uint32_t kTrackerOffset = 32;           // CameraKind1: CourseTracker
inline constexpr uint32_t kChaseAnglesOffset = 696;      // CameraKind1: angle triple
inline constexpr uint32_t kAreaHitListOffset = 756;      // CameraKind1: area hit list
inline constexpr uint32_t kKind2WordOffset = 32;         // CameraKind2: word, 0
inline constexpr uint32_t kKind2OscillatorsOffset = 40;
inline constexpr uint32_t kKind3OscillatorsOffset = 52;
inline constexpr uint32_t kKind4OscillatorsA = 44, kKind4OscillatorsB = 248;
inline constexpr uint32_t kKind4AnglesOffset = 480;
inline constexpr uint32_t kKind4Value608 = 608, kKind4Value612 = 612;
inline constexpr uint32_t kKind5WordOffset = 32;
inline constexpr uint32_t kKind5OscillatorsA = 40, kKind5OscillatorsB = 244;
inline constexpr uint32_t kKind6AnglesA = 140, kKind6AnglesB = 156, kKind6AnglesC = 612;
inline constexpr uint32_t kKind6OscillatorsA = 180, kKind6OscillatorsB = 384;

// CameraKind8, the free camera, as constructed.
struct CameraKind8 {
  CameraBase base;
  be<float> distance;   // +32: K8a
  be<float> yaw;        // +36: S x K0
  be<float> pitch;      // +40: S x K8b
  be<float> fieldOfView;  // +44: S x K8c
  be<int32_t> autoTurn;   // +48: 1
  be<float> autoTurnSpeed;  // +52: K8d
  be<int32_t> word56;       // +56: 1
};
static_assert(sizeof(CameraKind8) == 60);

// ---- Classes -------------------------------------------------------------------

// The class tables, 44 bytes (eleven slots) apart. The camera code names
// some classes by role: CameraKind1 is the TrackingCamera (the chase
// camera), 4 the CourseCamera, 5 the PoseCamera, 6 the ShotCamera, 7 the
// PlainCamera.
inline constexpr uint32_t kCameraClassTableSize = 44;
inline constexpr uint32_t kCameraBaseClassTable = 0x82001D70;
inline constexpr uint32_t kCameraKind7ClassTable = 0x82001D9C;
inline constexpr uint32_t kCameraKind1ClassTable = 0x82001DC8;
inline constexpr uint32_t kCameraKind8ClassTable = 0x82001DF4;
inline constexpr uint32_t kCameraKind2ClassTable = 0x82001E20;
inline constexpr uint32_t kCameraKind3ClassTable = 0x82001E4C;
inline constexpr uint32_t kCameraKind4ClassTable = 0x82001E78;
inline constexpr uint32_t kCameraKind5ClassTable = 0x82001EA4;
inline constexpr uint32_t kCameraKind6ClassTable = 0x82001ED0;
inline constexpr uint32_t kCameraSetClassTable = 0x82001EFC;
inline constexpr uint32_t kCameraClassTablesEnd = kCameraSetClassTable + kCameraClassTableSize;

// The slots of a camera class table, each named after its operation
// (InitCamera, ShutdownCamera, ActivateCamera, UpdateActiveCamera,
// TrackCamera, DeactivateCamera, SelectCameraSubject, GetCameraSubject).
enum CameraSlot : uint32_t {
  kCameraDeleteSlot = 0,     // (camera, flags): bit 0 frees
  kInitCameraSlot = 1,       // (camera, view block)
  kShutdownCameraSlot = 2,
  kActivateCameraSlot = 3,   // (camera, address of a 32-bit start parameter)
  kUpdateActiveCameraSlot = 4,
  kTrackCameraSlot = 5,
  kDeactivateCameraSlot = 6,
  kSelectCameraSubjectSlot = 7,  // (camera, car index)
  kGetCameraSubjectSlot = 8,     // -> the RaceCar the camera follows
  kCameraSlotCount = 11,
};

// ---- Globals ---------------------------------------------------------------------

// The view settings shared with the HUD and the race modes (ViewSettings).
inline constexpr uint32_t kViewSettings = 0x82340708;
inline constexpr uint32_t kViewSetupFlags = kViewSettings + 0;   // bits 17-19 screen option, 20-22 choice display
inline constexpr uint32_t kViewOptionFlags = kViewSettings + 4;  // per player group: view 0, view 1, director, cut
inline constexpr uint32_t kWatchedCar = kViewSettings + 8;
inline constexpr uint32_t kSecondWatchedCar = kViewSettings + 12;
inline constexpr uint32_t kCarFoundByte = kViewSettings + 20;
inline constexpr uint32_t kScreenOptionMask = 0x000E0000;
inline constexpr uint32_t kScreenOptionFirst = 0x00020000;
inline constexpr uint32_t kScreenOptionSecond = 0x00040000;
inline constexpr uint32_t kScreenOptionThird = 0x00080000;
// The pad button (word +20 of the ControllerRecord) that steps the screen
// option.
inline constexpr uint32_t kScreenOptionButton = 0x1000;
// The pad action that toggles between the player's two views.
inline constexpr int32_t kToggleViewAction = 5;

// Bits of one group of ViewOptionFlags (group 1 is group 0 shifted by 4).
inline constexpr uint32_t kViewZeroBit = 1;
inline constexpr uint32_t kViewOneBit = 2;
inline constexpr uint32_t kDirectorBit = 4;
inline constexpr uint32_t kDirectorCutBit = 8;
inline constexpr uint32_t ViewOptionGroupShift(int32_t player_slot) { return player_slot == 0 ? 0 : 4; }

// The request word: the camera in the low half, the start parameter + 1 in
// the high half. 65,539 requests camera 3 with start parameter 0.
inline constexpr uint32_t kCameraThreeWithParameterZero = 0x00010003;

// The camera globals, shared by all sets (the last set-up wins): the
// CurrentCameraIndex and PreviousCameraIndex words, the ZoneKey and
// ZoneKeyCopy floats. The director calls ZoneKey with the index word after
// it DirectorTimeA, ZoneKeyCopy with its word DirectorTimeB.
inline constexpr uint32_t kCurrentCameraIndex = 0x823ACA20;   // s32: the camera announced to the game
inline constexpr uint32_t kPreviousCameraIndex = 0x823ACB7C;  // s32: its second copy
inline constexpr uint32_t kZoneKey = 0x823ACB78;              // f32: the position zone keys are compared with
inline constexpr uint32_t kZoneKeyCopy = 0x823ACA1C;          // f32
inline constexpr uint32_t kCameraTimer1000 = 0x823ACBC8;      // s32
inline constexpr int32_t kCameraTimerStart = 1000;

// Image constants the construction reads. K0 is the common zero of the
// camera code.
inline constexpr uint32_t kCameraZero = 0x82000B50;
inline constexpr uint32_t kCameraImageData = ImageDataBlock(21);
inline constexpr uint32_t kFreeCameraDistance = kCameraImageData + 0x00;     // K8a
inline constexpr uint32_t kFreeCameraPitch = kCameraImageData + 0x04;        // K8b, in units of S
inline constexpr uint32_t kFreeCameraTurnSpeed = kCameraImageData + 0x0C;    // K8d
// The free camera's field of view in units of S (K8c: the image word the
// race commentary also reads as its 120) and S itself (CameraScaleGlobal,
// initialised data): camera 8's field of view is their product, and S is
// its least field of view.
inline constexpr uint32_t kFreeCameraFieldOfView = 0x82001C7C;
inline constexpr uint32_t kCameraScaleGlobal = 0x823407AC;
// The name keys of the course's camera data and of its shot table.
inline constexpr uint32_t kCameraDataName = kCameraImageData + 0x20;
inline constexpr uint32_t kCameraShotsName = kCameraImageData + 0x30;
// The primary view's +404 after set-up.
inline constexpr uint32_t kSetupViewFieldOfView = kCameraImageData + 0x40;
// The set step's constants: the view scale K and the grid G1, G2 of the
// view's reference point; the shake noise's speed offset A, gain B and the
// two offset scales S1, S2; the spot camera's key-table step; the behind
// threshold of the spectator's lap tracking; the course placement margin.
inline constexpr uint32_t kViewOutputScale = kCameraImageData + 0x44;
inline constexpr uint32_t kReferenceGridScale = kCameraImageData + 0x48;
inline constexpr uint32_t kReferenceGridStep = kCameraImageData + 0x4C;
inline constexpr uint32_t kShakeSpeedOffset = kCameraImageData + 0x50;
inline constexpr uint32_t kShakeGain = kCameraImageData + 0x54;
inline constexpr uint32_t kShakeScaleA = kCameraImageData + 0x58;
inline constexpr uint32_t kShakeScaleB = kCameraImageData + 0x5C;
inline constexpr uint32_t kSpotKeyStep = kCameraImageData + 0x60;
inline constexpr uint32_t kBehindThreshold = kCameraImageData + 0x64;
inline constexpr uint32_t kCoursePlacementMargin = kCameraImageData + 0x68;
// The race clocks from which the opening shot is shot 10 (early) and 11
// (late).
inline constexpr uint32_t kOpeningShotEarly = kCameraImageData + 0x6C;
inline constexpr uint32_t kOpeningShotLate = kCameraImageData + 0x70;
// The angle key table's eight rates and eight amplitudes (keys 0 to 7).
inline constexpr uint32_t kAngleKeyRates = kCameraImageData + 0x80;
inline constexpr uint32_t kAngleKeyAmplitudes = kCameraImageData + 0xA0;
// The shake block's springs: the time step, stiffness and damping they
// share, each one's drag, run length and kick (spring A: gain and base of
// its trigger; spring B: the trigger's band, scale, gain, base and the two
// directions); the trackside camera's range (CameraAnchorRange).
inline constexpr uint32_t kSpringTimeStep = kCameraImageData + 0xC0;
inline constexpr uint32_t kSpringStiffness = kCameraImageData + 0xC4;
inline constexpr uint32_t kSpringDamping = kCameraImageData + 0xC8;
inline constexpr uint32_t kSpringADrag = kCameraImageData + 0xCC;
inline constexpr uint32_t kSpringBDrag = kCameraImageData + 0xD0;
inline constexpr uint32_t kSpringALength = kCameraImageData + 0xD4;
inline constexpr uint32_t kSpringAKick = kCameraImageData + 0xD8;
inline constexpr uint32_t kSpringAGain = kCameraImageData + 0xDC;
inline constexpr uint32_t kSpringABase = kCameraImageData + 0xE0;
inline constexpr uint32_t kSpringBLength = kCameraImageData + 0xE4;
inline constexpr uint32_t kSpringBHigh = kCameraImageData + 0xE8;
inline constexpr uint32_t kSpringBLow = kCameraImageData + 0xEC;
inline constexpr uint32_t kSpringBScale = kCameraImageData + 0xF0;
inline constexpr uint32_t kSpringBGain = kCameraImageData + 0xF4;
inline constexpr uint32_t kSpringBBase = kCameraImageData + 0xF8;
inline constexpr uint32_t kSpringBForward = kCameraImageData + 0xFC;
inline constexpr uint32_t kSpringBBackward = kCameraImageData + 0x160;
inline constexpr uint32_t kCameraAnchorRange = kCameraImageData + 0x164;
// The shot camera's start: the car's length margin (KL), the half length and
// width that replace missing ones (KA, KB), the clearance (KM) and the
// smallest eye radius that is pushed out (KR).
inline constexpr uint32_t kShotLengthMargin = kCameraImageData + 0x168;
inline constexpr uint32_t kShotHalfLength = kCameraImageData + 0x16C;
inline constexpr uint32_t kShotHalfWidth = kCameraImageData + 0x170;
inline constexpr uint32_t kShotClearance = kCameraImageData + 0x174;
inline constexpr uint32_t kShotSmallestRadius = kCameraImageData + 0x178;
// The shot step: the smallest turn applied (K1), the car frame's
// replacement diagonal (K2), the sway's angle unit (K4), follow mode's
// target damping (K5), height margin (K6) and rise rate (K7); the sway
// blend's base (ShotBlendBase), its time scale (ShotSwayTimeScale) and the
// camera angle scale (CameraAngleScale).
inline constexpr uint32_t kShotSmallestTurn = kCameraImageData + 0x180;
inline constexpr uint32_t kShotFrameDiagonal = kCameraImageData + 0x184;
inline constexpr uint32_t kShotSwayUnit = kCameraImageData + 0x188;
inline constexpr uint32_t kShotFollowDamping = kCameraImageData + 0x18C;
inline constexpr uint32_t kShotFollowMargin = kCameraImageData + 0x190;
inline constexpr uint32_t kShotFollowRise = kCameraImageData + 0x194;
inline constexpr uint32_t kShotBlendBase = kCameraImageData + 0x198;
inline constexpr uint32_t kShotSwayTimeScale = kCameraImageData + 0x19C;
inline constexpr uint32_t kCameraAngleScale = kCameraImageData + 0x1A0;
// The race's opening shot variant 0 to 9 (OpeningShotIndex): the race
// set-up's word, which no set-up writes yet (so variant 0).
inline constexpr uint32_t kOpeningShotIndex = kCameraImageData + 0x17C;
// An empty camera data block of our own (intro length 0, every list at one
// end marker), used for a course without usable camera data.
inline constexpr uint32_t kEmptyCameraData = kCameraImageData + 0x100;
inline constexpr uint32_t kEmptyCameraDataEnd = kEmptyCameraData + 96;
inline constexpr uint32_t kCameraImageDataEnd = kCameraAngleScale + 4;
static_assert(kEmptyCameraDataEnd <= kSpringBBackward);
// The run-time type descriptors of the camera base class and of camera 4's
// class (the set-up's type test).
inline constexpr uint32_t kCameraTypeDescriptor = 0x82340748;
inline constexpr uint32_t kCourseCameraTypeDescriptor = 0x82340770;
// The spectator and opening clock: 5 a frame, the opening ends at 1,500, the
// clock stops at 1,260,000.
inline constexpr int32_t kSpectatorOpeningEnd = 1500;
inline constexpr int32_t kCameraClockLimit = 1260000;

// ---- Routines --------------------------------------------------------------------

// Constructs the set in place (its cameras, the oscillator phases, the two
// camera tables); the view block is not written. Returns the set.
uint32_t CreateCameraSet(uint32_t set);
// The camera constructors of the set; each returns the camera.
uint32_t ConstructCameraKind1(uint32_t camera);
uint32_t ConstructCameraKind4(uint32_t camera);
uint32_t ConstructPoseCamera(uint32_t camera);
uint32_t ConstructCameraKind6(uint32_t camera);
// CameraKind1's destructor body: its class table, its members, then the base
// class table (the race's DestroyTrackingCamera; the race controller's
// DestroyCameraSet).
void DestroyCameraKind1(uint32_t camera);
// The deleting destructors: CameraKind1's (its destructor body), every
// other class's (the base class table). Bit 0 of the flags frees the
// object. Both return the camera.
uint32_t DeleteTrackingCamera(uint32_t camera, uint32_t flags);
uint32_t DeleteCameraBase(uint32_t camera, uint32_t flags);
// The destructor body of a whole set: the per-car cameras from the last to
// the first, the base class table into cameras 6, 5, 4, 3, 2, 8, 7 and 9,
// camera 1, then the set's own class table word.
void ReleaseCameraSet(uint32_t set);

// The car the camera looks at: the own car when +28 is -1, else entry +28
// of the car array. The chase camera's steps call it GetCameraCar.
uint32_t GetCameraTargetCar(uint32_t camera);
// The camera's words +4..+28 from the view block's first seven words.
void CopyCameraBaseFields(uint32_t camera, uint32_t block);

// The camera switch of the director mode and of the online director mode:
// a changed request deactivates the active camera and activates the
// requested one with its start parameter; then the view-option bits and the
// screen option.
void SelectRequestedCamera(uint32_t set);
void SelectRequestedCameraOnline(uint32_t set);
// The plain switch of the player mode (ApplyCameraRequest to the player
// mode's other callers): when the request differs from the active word, the
// view's cut flag, DeactivateCamera on the active camera, the whole request
// word taken as the camera index, ActivateCamera with a start parameter of
// 0. A request outside 0-9 is refused (logged once).
void SwitchCameraPlain(uint32_t set);
// ShutdownCamera on cameras 0 to 9, then the two data-block words cleared.
void ShutdownCameraSet(uint32_t set);

// The shake block's start: +44 the car, the floats K0, the seed and the
// counter 0.
void InitCameraShake(uint32_t shake, uint32_t car);

// The player's flip between cameras 0 and 1 with the pad's toggle action.
void ToggleViewOption(uint32_t set);
// The three-way screen option of ViewSetupFlags, stepped by the pad button
// (CycleViewSetupOption to the view code).
void CycleScreenOption(uint32_t set);

// The view-option rules of the two switches.
void ApplyDirectorViewBits(uint32_t set);
void ApplyOnlineViewBits(uint32_t set);

// Stands in for the image constants above (WriteCameraScaleGlobal for S).
void WriteCameraImageData();
void WriteCameraScaleGlobal();

}  // namespace game

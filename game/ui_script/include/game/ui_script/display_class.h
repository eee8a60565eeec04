// The display-object class object: the member provider of every display
// script object. Its 36 members move, rotate, scale, fade and hide the
// display object, read and control its timeline, reach its parent, path and
// instance name, load content into it, convert points, attach, duplicate
// and re-order display objects, and hold its five event handlers as code
// positions. Each member works on the display object of the access's this
// (slot 9).
//
// Scripts are outside input: a member on a value that stands for no display
// object does nothing and answers undefined (logged once); an argument the
// access did not pass reads as undefined.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kDisplayMemberTable = 0x824D5DC0;
inline constexpr uint32_t kDisplayMemberTableGuard = 0x824D6010;
inline constexpr uint32_t kDisplayMemberCount = 36;
// Our routine table of the class's dispatcher (the image has none).
inline constexpr uint32_t kDisplayRoutineTableBytes = 4 * kDisplayMemberCount;

inline constexpr uint32_t kBuildDisplayObjectMemberTableAddress = 0x82171E48;
inline constexpr uint32_t kSetTransformRotationAddress = 0x82171DC0;
inline constexpr uint32_t kSetVisibleByteCallbackAddress = 0x82171E38;

// Constants of the image: K1 the colour read scale, K2 the colour write
// scale, K3 the rotation unit in radians.
inline constexpr uint32_t kColourReadScale = 0x82001D40;
inline constexpr uint32_t kColourWriteScale = 0x8200088C;
inline constexpr uint32_t kRotationUnit = 0x82002E58;
// The point members' names.
inline constexpr uint32_t kPointYName = 0x82011A58;
inline constexpr uint32_t kPointXName = 0x82011A5C;
// The member names lie between these (the two key handler names apart).
inline constexpr uint32_t kDisplayNamesLowFirst = 0x82011434;
inline constexpr uint32_t kDisplayNamesLowEnd = 0x820114FC;
inline constexpr uint32_t kDisplayNamesHighFirst = 0x82011944;
inline constexpr uint32_t kDisplayNamesHighEnd = 0x82011A64;

struct BuiltinMember;
extern const BuiltinMember kDisplayMembers[kDisplayMemberCount];
// The routine table our dispatcher reads (in our own data).
uint32_t DisplayRoutineTable();

uint32_t BuildDisplayObjectMemberTable(uint32_t object);
uint32_t DispatchDisplayObjectMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);

// Transform and visibility.
void DisplayObjectColorScaleProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectRotationProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectVisibleProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectXProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectMatrixAProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectYProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectMatrixDProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// T = display object + 64: rotation, then the matrix a, b, c, d from it.
void SetTransformRotation(uint32_t transform, double rotation);
void SetVisibleByteCallback(uint32_t display_object, uint32_t byte);
// Frames and the pointer.
void DisplayObjectCurrentFrame(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectFrameCount(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectZeroProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MoviePointerXProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MoviePointerYProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectNextFrame(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectPlay(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectPrevFrame(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectRemove(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectStop(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSeekAndPlay(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSeekAndStop(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// Hierarchy and loading.
void DisplayObjectParentProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectPathProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectLoadReplacement(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectLoadAttachment(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// Points, names, attaching, duplicating, depths and the event handlers.
void DisplayObjectPointToLocal(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectPointToGlobal(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectGetInstanceName(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectAttachMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectDuplicateMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSwapDepthsMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// Event slot n of the display object as a function (get) or from one (set:
// a value that is no script function stores -1).
void DisplayObjectSlotProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t slot);
void DisplayObjectSlot0Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSlot1Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSlot2Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSlot3Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void DisplayObjectSlot4Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);

void WriteDisplayRoutineTable();
// Stand-ins for the image: the names (with the point names) and K2.
void WriteDisplayMemberNames();
void WriteColourWriteScale();

void RegisterDisplayClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

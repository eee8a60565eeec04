// A small game folder of our own, for the program and its tests: a plain
// console image that carries the data the game reads from its image, and the
// three archive files with the packages the game loads. It grows with the
// game: each subsystem adds the data its code reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model_files.h"
#include "package_archives.h"

namespace gamefolder {

// The archive files' guest paths, as the image names them.
extern const vk8test::ArchiveTexts kArchivePaths;
// The image's title id: the game's, whose downloadable content the
// installer takes.
inline constexpr uint32_t kTitleId = 0x5A1C0E92;

// Every package and member the start-up list loads, over the three archives
// (some of them stored compressed).
vk8test::GameArchives StartupArchives();

// The image file for the archives. It snapshots the image range of this
// process's guest memory after writing into it the stand-ins of the image's
// data, the arcade data and the archives' directory, so it is meant for a
// process of its own. Empty when something does not fit.
std::string MakeGameImage(const vk8test::GameArchives& archives);

// A car's model file: also a kind-0 node description with node records.
// Its element slots 0 to 3 (one a detail level) draw the car (body, cabin
// and wheels), one part of kCarBodyIndices indices over kCarBodyVertices
// vertices of position, packed normal and one texture coordinate.
inline constexpr uint32_t kCarModelDetailSlots = 4;
inline constexpr uint32_t kCarBodyVertices = 240, kCarBodyIndices = 408;
inline constexpr uint32_t kCarBodyVertexFormat = 0x00100009;
// The car: half its width and half its length, in world units.
inline constexpr float kFolderCarHalfWidth = 0.9f, kFolderCarHalfLength = 2.0f;
// Its wheels: their axles kCarAxle ahead of and behind the middle, radius
// and width; each wheel's outer face at the car's side (x +-kFolderCarHalfWidth),
// its lowest point on the ground (y 0).
inline constexpr float kCarAxle = 1.3f, kCarWheelRadius = 0.34f, kCarWheelWidth = 0.28f;
// The folder's course: a level circle of 256 points, kFolderCourseRadius
// world units about the centre (88 units round: the automatic driver laps
// it in about 9 s), between walls (a start pair's distance counts points
// from the start line). The look-ahead of the automatic driver is 18
// points: on a loop this fine that is 25 degrees of the circle ahead, so
// the car keeps within about a unit of the line.
inline constexpr int kFolderCoursePoints = 256;
// The model of car `car` of the car table: its body in the car's colour.
std::vector<uint8_t> CarModelBytes(int32_t car = 0);
// The car's rear lamps: a mirrored pair of sprites (class 1, channel 16)
// on matrix kCarRearLampMatrix (the root turned half round) at
// (+-x, y, z) of kCarRearLamp, red (1, 0.2, 0.2) of size 1.
inline constexpr uint16_t kCarRearLampMatrix = 23;
inline constexpr float kCarRearLamp[3] = {0.55f, 0.75f, -2.02f};
// Puts car `car`'s look (the part in the first group) in the model's
// element slots 0 to 3.
void PutCarBody(vk8test::ModelFile& model, int32_t car);

// Writes default.xex, the archive files and the DLC folder's package
// (DLC/<vk8test::kSamplePackageName>) into `folder` (created when
// missing). False, with the reason, when a file cannot be written.
bool WriteGameFolder(const std::filesystem::path& folder, std::string& problem);

// The laps of event `event` (1 to 5) in the folder's event table: event 2
// has one, the others two.
inline constexpr int32_t EventLaps(int32_t event) { return event == 2 ? 1 : 2; }

// The car table's cars unlocked by online play: cars 6 to 10, one in each
// item category 1 to 5 (car 6 + k - 1 in category k), unlock kind 4 with
// threshold k (+88): available once the progress counter, which online play
// raises, reaches k. Their group (+112) is 26, one the race's draw of a
// single race keeps out while another car of the class is left.
inline constexpr int32_t kFolderOnlineCarFirst = 6;
inline constexpr int32_t kFolderOnlineCarCount = 5;
inline constexpr int32_t kFolderOnlineCarGroup = 26;
inline constexpr bool IsFolderOnlineCar(int32_t car) {
  return car >= kFolderOnlineCarFirst && car < kFolderOnlineCarFirst + kFolderOnlineCarCount;
}
// The unlock threshold of car n (0 for a car available from the start).
inline constexpr int32_t FolderCarThreshold(int32_t car) {
  return IsFolderOnlineCar(car) ? car - kFolderOnlineCarFirst + 1 : 0;
}
// The text key (+72) of an online car's name (0 for the other cars).
inline constexpr int32_t kFolderOnlineCarTextFirst = 16002001;

// The class of car n (+32, also its item category): 1 or 2 by turns for
// cars 0 to 5, 1 to 5 for the online cars.
inline constexpr int32_t FolderCarClass(int32_t car) {
  return IsFolderOnlineCar(car) ? car - kFolderOnlineCarFirst + 1 : car % 2 + 1;
}
// The result category of car n of the folder's car table (record +124,
// which the race entry copies to its word 17): the number of the per-place
// category text of the online result screen (text 15006001 + it, 0 to 12).
// The folder's cars are grouped by their class alone, so a car's result
// category is its class.
inline constexpr int32_t FolderCarCategory(int32_t car) { return FolderCarClass(car); }

// The data-table package's eleven registry blocks, in registration order.
std::vector<std::string> DataTableBlocks();

// The font data block of the front end's text package: the two faces and
// every text of the folder (empty when the faces could not be rasterised).
const std::string& FontBlock();

// An empty texture list: the pack header with no image.
std::string EmptyTexturePack();

}  // namespace gamefolder

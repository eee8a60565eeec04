// Writes the seed corpora of the fuzz targets with the tests' fixture
// writers: make_fuzz_seeds <corpus folder> (scripts/fuzz.sh --seeds). Each
// seed is named seed-<what it is>; inputs that a fuzz run found are kept
// beside them under their own names.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "arcade_data_writer.h"
#include "arcade_program.h"
#include "clip_writer.h"
#include "camera_data_blocks.h"
#include "content_package_writer.h"
#include "course_fixture.h"
#include "data_tables_test.h"
#include "dds_files.h"
#include "element_blocks.h"
#include "font_blocks.h"
#include "front_end_tables.h"
#include "fuzz_support.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_system.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/coded_streams.h"
#include "game/hud/input_recorder.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/named_blocks.h"
#include "geometry_blocks.h"
#include "model_files.h"
#include "model_node_files.h"
#include "image_files.h"
#include "package_encoder.h"
#include "package_archives.h"
#include "scene_builder.h"
#include "scene_records_builder.h"
#include "sound_fixtures.h"
#include "table_blocks.h"
#include "track_containers.h"
#include "ui_movie_builder.h"
#include "texture_blocks.h"
#include "xex_writer.h"
#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "mpeg_bits.h"
#include "system_stream_test.h"
#include "mpeg_streams.h"
#include "game_folder.h"
#include "scene_movie.h"

namespace {

namespace fs = std::filesystem;

fs::path g_corpus;

void Seed(const std::string& target, const std::string& name, const void* data, std::size_t size) {
  fs::create_directories(g_corpus / target);
  std::ofstream out(g_corpus / target / ("seed-" + name), std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
}
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  Seed(target, name, bytes.data(), bytes.size());
}
void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  Seed(target, name, bytes.data(), bytes.size());
}

void XexSeeds() {
  Seed("xex_header", "with-title", vk8test::MakeXexImage());
  Seed("xex_header", "without-title", vk8test::MakeXexImage(vk8test::XexAt(vk8test::XexFixture().entry_point, std::nullopt)));
}

// The image fuzz target's input: the key setting's choice (0 none, 1 the
// test key), then the file.
std::string ImageInput(uint8_t key_choice, const vk8test::XexFixture& fixture) {
  return std::string(1, char(key_choice)) + vk8test::MakeXexImage(fixture);
}

void XexImageSeeds() {
  constexpr uint32_t kLoad = 0x82400000;
  std::string content(2 * rex::kXexSmallPageSize, '\0');
  content.replace(0, 2, "MZ");
  content.replace(0x800, 5, "image");
  vk8test::XexFixture plain;
  plain.entry_point = kLoad + 0x100;
  plain.load_address = kLoad;
  plain.image = content;
  plain.compression = rex::kXexCompressionNone;
  vk8test::XexFixture basic = plain;
  basic.compression = rex::kXexCompressionBasic;
  vk8test::XexFixture encrypted = basic;
  encrypted.key = vk8test::kTestImageKey;
  vk8test::XexFixture runs = plain;
  runs.page_runs = {1, 1};
  Seed("xex_image", "plain", ImageInput(0, plain));
  Seed("xex_image", "two-page-runs", ImageInput(0, runs));
  Seed("xex_image", "basic-compressed", ImageInput(0, basic));
  Seed("xex_image", "encrypted-with-the-key", ImageInput(1, encrypted));
  Seed("xex_image", "encrypted-without-a-key", ImageInput(0, encrypted));
  const std::string whole = ImageInput(0, plain);
  Seed("xex_image", "truncated", whole.substr(0, whole.size() - 100));
}

void TextureSeeds() {
  using vk8test::Counting;
  using vk8test::Dds;
  Dds chain;  // 8 x 8 A8R8G8B8 with two levels
  chain.mips = 2;
  chain.texels = Counting((64 + 16) * 4);
  Seed("texture_file", "dds-2d-mip-chain", chain.File());
  Dds cube;  // DXT1, edge 8, two levels
  cube.pixel_flags = 0x4;
  cube.fourcc = vk8test::FourCC("DXT1");
  cube.mips = 2;
  cube.caps2 = vk8test::kDdsCaps2CubeMap;
  cube.texels = Counting(6 * 40);
  Seed("texture_file", "dds-cube-dxt1", cube.File());
  Dds volume;  // 8-bit luminance, 4 x 4 x 2
  volume.width = volume.height = 4;
  volume.depth = 2;
  volume.caps2 = vk8test::kDdsCaps2Volume;
  volume.pixel_flags = 0x20000;
  volume.bits = 8;
  volume.texels = Counting(32);
  Seed("texture_file", "dds-volume-l8", volume.File());
  Dds rgb;  // 24-bit R8G8B8, 4 x 4
  rgb.width = rgb.height = 4;
  rgb.pixel_flags = 0x40;
  rgb.bits = 24;
  rgb.masks[3] = 0;
  rgb.texels = Counting(48);
  Seed("texture_file", "dds-2d-rgb24", rgb.File());
  Dds packed;  // 16-bit R5G6B5, 4 x 2
  packed.width = 4;
  packed.height = 2;
  packed.pixel_flags = 0x40;
  packed.bits = 16;
  const uint32_t masks[4] = {0xF800, 0x07E0, 0x001F, 0};
  std::copy(std::begin(masks), std::end(masks), packed.masks);
  packed.texels = Counting(16);
  Seed("texture_file", "dds-2d-r5g6b5", packed.File());
  Dds floats;  // four 16-bit floats a texel, 2 x 2
  floats.width = floats.height = 2;
  floats.pixel_flags = 0x4;
  floats.fourcc = 113;
  floats.texels = Counting(32);
  Seed("texture_file", "dds-2d-half-floats", floats.File());
  Seed("texture_file", "png-3x2", vk8test::EncodePng(3, 2, Counting(3 * 2 * 4)));
  const uint8_t colour[3] = {200, 100, 50};
  Seed("texture_file", "jpeg-16x8", vk8test::EncodeJpeg(16, 8, colour));
}

void CourseSeeds() {
  const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse();
  Seed("course_grid", "grid-a", course.gridA);
  Seed("course_grid", "grid-b", course.gridB);
  vk8test::BigEndianBytes with_points;
  with_points.Bytes(course.gridA).F32(-10).F32(0).F32(10).F32(20).F32(5).F32(-20).F32(-47.5f).F32(8).F32(47.5f);
  Seed("course_grid", "grid-a-and-points", with_points.bytes);

  const vk8test::AreaTreeBuilder tree = vk8test::FixtureAreaTree();
  Seed("area_tree", "version-2", tree.Build(vk8test::AreaTreeForm::kVersion2));
  Seed("area_tree", "legacy", tree.Build(vk8test::AreaTreeForm::kLegacy));
  Seed("area_tree", "wide", tree.Build(vk8test::AreaTreeForm::kWide));

  // Colour patches: a triangle, a parallelogram and one with parallel edges,
  // in one leaf; and four patches filed under a split node by cell.
  vk8test::ColourPatchValues triangle, parallelogram, flat;
  triangle.originX = -8;
  triangle.edge1X = 8;
  triangle.edge2Z = 8;
  triangle.colours = {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}}};
  parallelogram = triangle;
  parallelogram.flags = 1;
  parallelogram.originX = 2;
  parallelogram.colours[2][3] = 200;
  flat = triangle;
  flat.edge2X = 16;
  flat.edge2Z = 0;
  Seed("surface_colour", "one-leaf", vk8test::ColourPatchTree(-16, -16, 32, 32, {triangle, parallelogram}));
  Seed("surface_colour", "degenerate-last", vk8test::ColourPatchTree(-16, -16, 32, 32, {triangle, parallelogram, flat}));
  vk8test::AreaTreeBuilder cells;
  cells.Root(-16, -16, 32, 32).Stride(vk8test::kColourPatchStride);
  std::vector<int32_t> patches;
  for (float ox : {-16.0f, -8.0f, 0.0f, 8.0f}) {
    vk8test::ColourPatchValues p = parallelogram;
    p.originX = ox;
    p.originZ = ox / 2;
    patches.push_back(int32_t(cells.Element(vk8test::ColourPatchBytes(p))));
  }
  std::vector<int32_t> split;
  for (int k = 0; k < 16; ++k) split.push_back(k % 4 == 0 ? -1 : 1 + k % 3);
  cells.Entry(vk8test::AreaTreeBuilder::kSplit, cells.Node(split), 0);
  cells.Entry(2, cells.Node({patches[0], patches[1]}), 0);
  cells.Entry(1, cells.Node({patches[2]}), 0);
  cells.Entry(3, cells.Node({patches[3], patches[0], patches[2]}), 0);
  Seed("surface_colour", "split-cells", cells.Build(vk8test::AreaTreeForm::kWide));

  // The line target's input: flags, four block sizes, the blocks.
  for (uint8_t flags : {0, 3}) {
    vk8test::BigEndianBytes line;
    line.U8(flags)
        .U16(uint16_t(course.points.size()))
        .U16(uint16_t(course.spans.size()))
        .U16(uint16_t(course.profile.size()))
        .U16(uint16_t(course.gridA.size()));
    line.Bytes(course.points).Bytes(course.spans).Bytes(course.profile).Bytes(course.gridA).Bytes(course.gridB);
    Seed("course_line", flags == 0 ? "line-0" : "two-lines-by-mode", line.bytes);
  }
}

void SettingsSeeds() {
  Seed("settings_file", "flags",
       "# written by the launcher\ngpu_plugin = \"xenos\"\nfullscreen = true\nscale = 1.5\n\n"
       "[log_levels]\ncpu = \"debug\"\ncore = 'info'\n");
  Seed("settings_file", "damaged",
       "gpu_plugin = \"xenos\"\nbroken = \n[log_levels\ncpu = \"warn\"\n[good]\nkey = [1, 2]\nwhen = 1979-05-27\n");
  Seed("settings_file", "multiline", "title = \"\"\"\nline one\n\"\"\"\nfullscreen = false\n");
}

void DecoderSeeds() {
  const std::string texts[] = {vk8test::MixedData(3000, 1), vk8test::MixedData(200, 7),
                               std::string(500, 'a') + "abcabcabc" + std::string(40, 'z')};
  int n = 0;
  for (const std::string& data : texts) {
    const std::string tokens = vk8test::EncodeTokens(data);
    std::string input;
    // The in-place buffer: the unpacked size and its margin, compressed bytes at its end.
    vk8fuzz::PutU32(input, uint32_t(data.size()) + vk8test::InPlaceMargin(tokens, data.size()) - uint32_t(tokens.size()));
    input += tokens;
    Seed("package_decoder", "stream-" + std::to_string(n++), input);
  }
}

void DirectorySeeds() {
  vk8test::GameArchives archives;
  archives[0] = {{"boot", {{"a.bin", "hello"}, {"b.bin", std::string(3000, 'b')}}, false},
                 {"packed", {{"c.bin", vk8test::MixedData(5000, 3)}}, true}};
  archives[1] = {{"empty", {}, false}};
  archives[2] = {{"boot", {{"a.bin", "again"}}, false}};
  constexpr uint32_t kBase = 0x40200000;  // where the fuzz target places the tables
  const vk8test::PackageDirectoryLayout layout = vk8test::LayOutPackageDirectory(archives, {}, kBase);
  std::string input;
  for (const auto& tables : layout.record.archives) {
    vk8fuzz::PutU32(input, tables.slotTable - kBase);
    vk8fuzz::PutU32(input, tables.slotCount);
    vk8fuzz::PutU32(input, tables.memberTable - kBase);
    vk8fuzz::PutU32(input, tables.memberCount);
  }
  Seed("package_directory", "three-archives", input + layout.tables);
}

// The data table fixture's blocks, used outside a test.
class TableWriter : public vk8test::DataTablesTest {
 public:
  void TestBody() override {}
  static void Seeds() {
    Seed("record_block", "block-a", BlockA());
    Seed("record_block", "block-b", BlockB());
    Seed("record_block", "no-records", Columns(2).Build());
    Seed("record_block", "padded",
         vk8test::TableBlockBuilder(4, 0, 8)
             .Column("label", game::kColumnText, 0)
             .Column("count", game::kColumnInt16, 4)
             .Record({"first", 1})
             .Record({"second", -2})
             .Build(256));
  }
};

void ClipSeeds() {
  using namespace animtest;
  ClipPlan full;
  full.flags = 0x0006;
  full.frame_count = 12;
  full.compact_frame_size = 8;
  full.key_spacing = 0x6000ABCD;
  full.frame_size = 16;
  full.tracks = {{.type = 3, .flags = 0, .compact_offset = 0, .full_offset = 0},
                 {.type = 7, .flags = 4, .compact_offset = 4, .full_offset = 12}};
  full.key_times = KeyTimePlan{{5, 9}, {1, 2}, 2};
  full.auxiliary = {1, 2, 3, 4, 5};
  for (int n = 0; n < 64; ++n) full.keys.push_back(uint8_t(0x80 + n));
  Seed("anim_clip", "table-and-compact-frames", WriteClip(full));

  ClipPlan counting;
  counting.frame_count = 10;
  counting.key_spacing = 2u << 28;
  counting.frame_size = 4;
  counting.tracks = {{.type = 8}};
  LittleEndianBytes keys;
  for (int k = 0; k < 40; ++k) keys.F32(100.0f + k);
  counting.keys = keys.bytes;
  Seed("anim_clip", "grid-keys", WriteClip(counting));

  ClipPlan segmented;
  segmented.flags = game::kAnimClipSegmentedKeys | game::kAnimClipCompactFrames;
  segmented.frame_count = 6;
  segmented.frame_size = 4;
  segmented.tracks = {{.type = 0, .full_offset = 0x5000}, {.type = 11, .full_offset = 0x5000}};
  LittleEndianBytes payload;
  payload.F32(100).F32(101).F32(102).F32(200);
  payload.F32(1).F32(2).F32(3);
  for (int k = 0; k < 3; ++k) payload.F32(10.0f * k).F32(10.0f * k + 1).F32(10.0f * k + 2);
  constexpr uint32_t kPayload = SegmentPayloadOffset(4);
  segmented.keys = SegmentedKeys(2, 3, {0x01000000 | kPayload, kPayload + 12, kPayload + 16, 0x80000000 | (kPayload + 28)},
                                 payload.bytes);
  Seed("anim_clip", "segmented", WriteClip(segmented));
}

void PathSeeds() {
  Seed("paths", "devices", "game:\\inside.bin\nGAME:/SUB/deeper.bin\nupdate:\\x\ncache:a\\b\n");
  Seed("paths", "patterns", "game:\\*\ngame:\\sub\\*.*\n*.bin\ngame:\\s?b\\*\n");
  Seed("paths", "escapes", "game:\\..\\outside.bin\n..\\outside.bin\ngame:\\sub\\..\\..\\outside.bin\nsave\n");
  Seed("paths", "mappings", "update:d:/tmp/\ncache:c:\\data\\\nsave1\ngame:\\x\\y\\z\n");
}

// The movie names of the generated folder, as the scene layer and the
// media layer name them, and memory-file names.
void MediaPathSeeds() {
  Seed("media_paths", "movies", "movies/scene_a.mpg\ngame:\\movies\\scene_a.mpg\nD:\\movies\\scene_a.mpg\n"
                                "\\movies\\scene_a.mpg\nsector:movies/scene_a.mpg\n");
  Seed("media_paths", "memory", "MEMORY:40200000:800\nmemory:FFFFF000:1000\nMEMORY:0:80000000\nMEMORY:12_34\n");
}

void ScriptTextSeeds() {
  Seed("script_texts", "number", "12.5");
  Seed("script_texts", "signs-and-prefixes", "  -0.25e2x 0x1F 010");
  Seed("script_texts", "out-of-range", "1e999 -2147483649 letters");
}

// Context operations: arithmetic over registers, texts, nested action blocks,
// variables and literals, a defined function called and returned
// (operation bytes as the target numbers them).
void ScriptOpsSeeds() {
  Seed("script_ops", "arithmetic", std::vector<uint8_t>{34, 7, 34, 2, 7, 34, 3, 4, 37, 1, 41, 36, 1, 40, 10, 4, 18, 19, 15, 20, 21, 22, 23});
  Seed("script_ops", "texts", std::vector<uint8_t>{38, 2, 34, 2, 34, 3, 28, 27, 34, 65, 30, 29, 26, 38, 6, 25, 24, 34, 0, 31});
  Seed("script_ops", "blocks", std::vector<uint8_t>{39, 0, 34, 1, 39, 0, 34, 2, 33, 33, 33, 2, 3, 41, 41, 0, 1, 4});
  Seed("script_ops", "variables", std::vector<uint8_t>{38, 0, 34, 5, 48, 38, 0, 49, 34, 7, 34, 3, 46, 34, 0, 47, 51,
                                                       38, 1, 56, 1, 38, 1, 49, 45, 53, 50, 42, 43});
  Seed("script_ops", "calls", std::vector<uint8_t>{69, 2, 34, 1, 34, 1, 38, 2, 65, 0, 34, 5, 57, 1, 34, 0, 38, 3, 67, 0, 58, 0, 62, 0, 63, 0, 64, 0, 69, 1, 66, 0, 59, 0, 61, 0});
  Seed("script_builtins", "math", std::vector<uint8_t>{0, 0, 1, 1, 240, 0, 20, 1, 1, 20, 0, 15, 2, 0, 5, 1, 9, 0, 19, 0, 0, 7, 0, 0, 4, 2, 1, 8, 1, 248, 0, 16, 0, 0, 0, 1, 2, 2, 45, 55});
  Seed("script_builtins", "keys", std::vector<uint8_t>{1, 8, 1, 2, 3, 97, 98, 99, 1, 8, 1, 3, 1, 8, 1, 2, 3, 97, 98, 99, 1, 200, 1, 9, 1, 2, 3, 97, 98, 99, 1, 7, 1, 0, 65, 1, 6, 0, 1, 0, 0, 1, 201});
  Seed("script_builtins", "native", std::vector<uint8_t>{2, 0, 2, 0, 1, 0, 2, 2, 5, 2, 2, 16, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 0, 9, 2, 18, 2, 2, 3, 97, 98, 99, 2, 2, 120, 121, 2, 9, 1, 0, 5, 2, 3, 1, 1, 4, 2, 7, 0, 2, 1, 3, 0, 1, 1, 6, 2, 1, 122, 2, 12, 1, 2, 15, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97});
  Seed("script_builtins", "display", std::vector<uint8_t>{3, 30, 1, 1, 16, 3, 24, 1, 1, 8, 3, 34, 0, 3, 13, 0, 3, 9, 1, 0, 2, 3, 10, 1, 0, 3, 3, 2, 3, 2, 5, 112, 97, 110, 101, 108, 2, 1, 113, 0, 0, 3, 7, 1, 0, 1, 3, 29, 1, 0, 4, 3, 20, 0, 3, 3, 2, 2, 1, 99, 0, 1, 3, 11, 1, 2, 1, 109, 3, 23, 0, 3, 32, 1, 1, 5, 3, 15, 1, 0, 0, 3, 27, 0});
  Seed("script_builtins", "sound", std::vector<uint8_t>{4, 0, 1, 2, 4, 98, 111, 111, 109, 4, 5, 2, 1, 4, 0, 2, 4, 6, 0, 4, 6, 1, 2, 1, 120, 4, 1, 0, 4, 4, 1, 0, 5, 4, 3, 0});
}

void TextureDataSeeds() {
  using vk8test::RawTextureBlock;
  vk8test::Dds dds;
  dds.texels = vk8test::Counting(8 * 8 * 4);
  Seed("texture_data", "image-file", vk8test::ImageFileBlock(dds.File()).Bytes(false));
  Seed("texture_data", "raw-2d-4x4", RawTextureBlock(1, 4, 4, 1, 1, 64).Bytes(false));
  Seed("texture_data", "raw-2d-4x4-little-endian", RawTextureBlock(1, 4, 4, 1, 1, 64).Bytes(true));
  Seed("texture_data", "raw-2d-levels", RawTextureBlock(1, 8, 4, 1, 3, 168).Bytes(false));
  Seed("texture_data", "raw-cube", RawTextureBlock(2, 4, 4, 1, 2, 6 * 80).Bytes(true));
  Seed("texture_data", "raw-volume", RawTextureBlock(3, 4, 4, 2, 1, 128).Bytes(false));

  const auto file = vk8test::ImageFileBlock(dds.File());
  const auto raw = RawTextureBlock(1, 4, 4, 1, 1, 64);
  Seed("texture_pack", "two-image-files", vk8test::TexturePackBytes({file.Bytes(false), file.Bytes(true)}));
  Seed("texture_pack", "raw-short-table", vk8test::TexturePackBytes({raw.Bytes(true), raw.Bytes(false)}, 0));
  Seed("texture_pack", "mixed", vk8test::TexturePackBytes({raw.Bytes(false), file.Bytes(true), raw.Bytes(true)}));
}

void GeometryBlockSeeds() {
  vk8test::GeometryBlock g = vk8test::SampleGeometryBlock();
  Seed("geometry_block", "sample", g.Bytes(false));
  Seed("geometry_block", "sample-reversed", g.Bytes(true));
  g.magic = 0x4B384F00;
  Seed("geometry_block", "object-block", g.Bytes(false));
  Seed("geometry_block", "empty", vk8test::GeometryBlock{}.Bytes(false));
}

void ModelNodeSeeds() {
  vk8test::ModelNodeFile f = vk8test::SampleModelNodeFile();
  Seed("model_node", "sample", f.Bytes(false));
  Seed("model_node", "sample-reversed", f.Bytes(true));
  // Record 0 on the geometry block's part-section link, which relocation
  // rewrites after the check read it as the record's N.
  for (bool reversed : {false, true}) {
    std::vector<uint8_t> b = f.Bytes(reversed);
    const uint32_t link = f.geometry_block + 8 - f.record_section;
    for (int i = 0; i < 4; ++i) b[f.record_section + 8 + i] = uint8_t(link >> (8 * (reversed ? i : 3 - i)));
    Seed("model_node", reversed ? "lod-record-on-geometry-header-reversed" : "lod-record-on-geometry-header", b);
  }
  // A hundred groups naming one long record: copies of twenty times the file.
  vk8test::ModelNodeFile copies = f;
  copies.records = {vk8test::NodeLodRecord{0, -1, std::vector<float>(64, 1.0f)}};
  copies.groups.assign(100, vk8test::NodeLodGroup{1, 0});
  Seed("model_node", "groups-copying-more-than-the-file", copies.Bytes(false));
  f.magic = 0x4B384D00;
  f.geometry = vk8test::GeometryBlock{};
  Seed("model_node", "short-magic-empty-geometry", f.Bytes(true));
}

void NodeDefinitionSeeds() {
  Seed("node_definition", "kind-0-hinge-and-parts", vk8test::NodeDefinitionBytes(0, true, 3));
  Seed("node_definition", "kind-1-sheared", vk8test::NodeDefinitionBytes(1, false, 2));
  // A state record (position, angles, channel enable 2, channel index 3,
  // option 0), then a description.
  const auto described = [](uint16_t kind, bool animator, uint32_t parts, int8_t option) {
    std::vector<uint8_t> b(344, 0);
    const auto putf = [&b](std::size_t at, float v) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = uint8_t(u >> (24 - 8 * i));
    };
    b[0] = uint8_t(option);
    b[2] = 2;
    b[4] = 1;
    for (std::size_t i = 0; i < 3; ++i) putf(16 + 4 * i, 1.0f + float(i));
    putf(32, 0.5f);
    putf(148, 0.25f);
    putf(168, 1.0f);
    putf(228, 0.5f);
    b[235] = 3;
    const std::vector<uint8_t> d = vk8test::NodeDefinitionBytes(kind, animator, parts);
    b.insert(b.end(), d.begin(), d.end());
    return b;
  };
  Seed("node_description", "kind-0-shown", described(0, true, 3, 0));
  Seed("node_description", "kind-2-hidden", described(2, false, 2, -1));
  Seed("node_description", "kind-4-channel-lengths", described(4, true, 3, 1));
  // The folder car's description (its emitter of group 1 bursts), shown,
  // in group 1 with a burst and a count of 47: both emitter modes run.
  std::vector<uint8_t> car = described(0, false, 0, 0);
  car.resize(344);
  car[2] = 1;
  car[6] = 1;
  car[232] = 0;
  car[233] = 47;
  car[235] = 47;  // the state record's count
  const std::vector<uint8_t> model = gamefolder::CarModelBytes();
  car.insert(car.end(), model.begin(), model.end());
  Seed("node_description", "car-emitter-bursting-in-group-1", car);
  car[2] = 0;  // no group: the bursts puff
  Seed("node_description", "car-emitter-bursting", car);
  // Braking: the car's light (type 0: channel 11, the record's +164) is lit,
  // so that its two-point trail is fed in the passes after its start and
  // makes ribbons.
  std::vector<uint8_t> braking = car;
  const float lit = 1.0f;
  uint32_t lit_bits;
  std::memcpy(&lit_bits, &lit, 4);
  for (int i = 0; i < 4; ++i) braking[164 + std::size_t(i)] = uint8_t(lit_bits >> (24 - 8 * i));
  Seed("node_description", "car-light-trail", braking);
  Seed("node_definition", "kind-4-hinge-matrix-60", vk8test::NodeDefinitionBytes(4, true, 1, 60));
  Seed("node_definition", "kind-7-none", vk8test::NodeDefinitionBytes(7, false, 0));
}

void ModelFileSeeds() {
  vk8test::ModelFile f = vk8test::SampleModelFile();
  Seed("model_file", "sample", f.Bytes());
  f.magic = 0x4B384300;
  f.kind = 3;
  Seed("model_file", "short-magic-kind-3", f.Bytes());
  Seed("model_file", "header-only", vk8test::ModelFile{}.Bytes());
  // Node table 1's count on slot 0's geometry part-section link, which the
  // block's preparation turns into an address.
  vk8test::ModelFile sample = vk8test::SampleModelFile();
  std::vector<uint8_t> b = sample.Bytes();
  const uint32_t at = sample.geometry_at[0] + 8;
  for (int i = 0; i < 4; ++i) b[84 + i] = uint8_t(at >> (24 - 8 * i));
  Seed("model_file", "node-table-count-on-geometry-link", b);
}

}  // namespace

// The race tables target's input: start seed, the 16 settings words, race
// kind, event key, course key and car key, then a block that serves as the
// car, course and event table (its records are long enough for all three).
std::string RaceTablesInput(uint32_t seed, const std::vector<uint32_t>& settings, std::vector<uint32_t> keys) {
  std::string out;
  vk8fuzz::PutU32(out, seed);
  for (std::size_t w = 0; w < 16; ++w) vk8fuzz::PutU32(out, w < settings.size() ? settings[w] : 0);
  for (uint32_t key : keys) vk8fuzz::PutU32(out, key);
  vk8test::TableBlockBuilder b(7, 1, 628);
  b.Column("name", game::kColumnText, 0)
      .Column("class", game::kColumnInt32, 32)
      .Column("lock", game::kColumnInt32, 48)
      .Column("event", game::kColumnInt32, 84)
      .Column("group", game::kColumnInt32, 112)
      .Column("key", game::kColumnInt32, 116)
      .Column("unlock", game::kColumnInt32, 136)
      .Column("split", game::kColumnInt32, 192)
      .Column("half", game::kColumnInt16, 58);
  for (int32_t i = 0; i < 6; ++i) {
    b.Record({i == 0 ? std::string("car") : "car " + std::to_string(i), 5 + i % 2, i == 3 ? 3 : 0, 40 + i,
              i % 3 == 0 ? 34 : i, 100 + i, i * 20, 2 + i % 2, -2});
  }
  const std::vector<uint8_t> block = b.Build();
  out.append(reinterpret_cast<const char*>(block.data()), block.size());
  return out;
}

// The front end's tables: the save bytes, progress words, then a block of
// each kind (events naming rewards, items of three unlock kinds, a stage,
// rewards of several types, entries of every group).
std::string FrontEndTablesInput(uint8_t flags, const std::vector<std::pair<uint16_t, uint32_t>>& words) {
  std::string out(1, char(flags));
  for (int i = 0; i < 16; ++i) out += char(i % 3 == 0 ? 1 : 0);
  out += char(words.size());
  for (const auto& [offset, value] : words) {
    vk8fuzz::PutU16(out, offset);
    vk8fuzz::PutU32(out, value);
  }
  auto add = [&out](uint8_t kind, const std::vector<uint8_t>& block) {
    out += char(kind - 1);
    vk8fuzz::PutU16(out, uint16_t(block.size()));
    out.append(reinterpret_cast<const char*>(block.data()), block.size());
  };
  add(1, fetest::EventBlock(1, {{.major = 1, .minor = 1, .stage = "course", .rewards = {"car_b", "badge"}},
                                {.major = 2, .minor = 19, .stage = "course", .rewards = {"count"}, .noted = 2}})
             .Build());
  add(2, fetest::ItemBlock(1, {{.name = "car_a"}, {.name = "car_b", .unlockKind = 3, .unlockIndex = 2},
                               {.name = "car_10", .category = 5, .unlockKind = 4, .threshold = 3}})
             .Build());
  add(3, fetest::StageBlock(1, {{.name = "course", .stageKey = 1, .entryIndex = 1}}).Build());
  add(4, fetest::RewardBlock(1, {{.name = "car_b", .type = 1}, {.name = "badge", .type = 11},
                                 {.name = "count", .type = 13}, {.name = "free", .type = 2, .source = 2, .list = 0}})
             .Build());
  add(5, fetest::EntryBlock(1, {{.number = 0, .group = 1}, {.number = 1, .group = 3, .ordinal = 6},
                                {.number = 2, .group = 4, .visibility = 3}, {.number = 3, .group = 0}})
             .Build());
  return out;
}

void FrontEndTableSeeds() {
  using P = game::ProgressBlock;
  Seed("front_end_tables", "fresh", FrontEndTablesInput(0, {}));
  Seed("front_end_tables", "results",
       FrontEndTablesInput(1, {{offsetof(P, eventStatus) / 4, 2}, {offsetof(P, eventStatus) / 4 + 1, 4},
                               {offsetof(P, rewardCounters) / 4, 1}, {offsetof(P, grantFlag) / 4, 1},
                               {offsetof(P, arcadeScore) / 4, 86016}, {offsetof(P, pendingProgressCounter) / 4, 5},
                               {offsetof(P, selectedCategory) / 4, 1}, {offsetof(P, lastResult) / 4, 0}}));
  Seed("front_end_tables", "race",
       FrontEndTablesInput(1, {{offsetof(P, raceType) / 4, 1}, {offsetof(P, selectedCategory) / 4, 1},
                               {offsetof(P, categoryGroup) / 4, 1}, {offsetof(P, categoryVariant) / 4, 1},
                               {offsetof(P, stageKey) / 4, 1}, {offsetof(P, entryGroup) / 4, 5}}));
}

// The screen queries target's input: flags, screen words, progress words,
// the 64-byte pages, the 48-byte pages, the player records, the list
// strings, indexes.
std::string ScreenQueriesInput(uint8_t flags, const std::vector<std::pair<uint16_t, uint32_t>>& screen,
                               const std::vector<std::pair<uint16_t, uint32_t>>& progress, uint32_t entries64,
                               uint32_t entries48, const std::vector<uint32_t>& indexes, uint32_t strings = 0) {
  std::string out;
  out.push_back(char(flags));
  for (const auto* words : {&screen, &progress}) {
    out.push_back(char(words->size()));
    for (auto [w, v] : *words) {
      vk8fuzz::PutU16(out, w);
      vk8fuzz::PutU32(out, v);
    }
  }
  for (uint32_t bytes : {64 * entries64, 48 * entries48, 2u * 960u, 64 * strings}) {
    vk8fuzz::PutU16(out, uint16_t(bytes));
    for (uint32_t i = 0; i < bytes; ++i) out.push_back(char(i * 7 + 3));
  }
  for (uint32_t v : indexes) vk8fuzz::PutU32(out, v);
  return out;
}

void ScreenQuerySeeds() {
  Seed("screen_queries", "own-lists", ScreenQueriesInput(0, {{12264 / 4, 3}, {11864 / 4, 2}}, {{10, 5}}, 0, 0, {1, 4}));
  Seed("screen_queries", "downloaded",
       ScreenQueriesInput(7, {{12248 / 4, 2}, {12228 / 4, 1}, {12264 / 4, 2}, {12316 / 4, 1}, {13476 / 4, 3}},
                          {{10, 1}, {11, 2}}, 23, 12, {3, 7, 13, 0xFFFFFFFF}, 5));
  Seed("screen_queries", "map-menu", ScreenQueriesInput(8, {{12088 / 4, 4}, {12076 / 4, 6}}, {}, 0, 0, {}));
}

// The item preview target's input: screen words (by word from +11860),
// look words, the shade and spin tables, then frames.
struct PreviewFrame {
  uint8_t kind;
  uint32_t held, pressed;
  std::array<uint16_t, 8> analog;
};
std::string ScreenPreviewInput(const std::vector<std::pair<uint16_t, uint32_t>>& screen,
                               const std::vector<std::pair<uint16_t, uint32_t>>& looks, uint32_t items,
                               uint32_t stages, const std::vector<PreviewFrame>& frames) {
  std::string out;
  for (const auto* words : {&screen, &looks}) {
    out.push_back(char(words->size()));
    for (auto [w, v] : *words) {
      vk8fuzz::PutU16(out, w);
      vk8fuzz::PutU32(out, v);
    }
  }
  for (uint32_t words : {items, stages}) {
    vk8fuzz::PutU16(out, uint16_t(4 * words));
    for (uint32_t i = 0; i < words; ++i) vk8fuzz::PutU32(out, i % 2 == 0 ? 700 + i : 0xFFFFFFFF);
  }
  for (const PreviewFrame& f : frames) {
    out.push_back(char(f.kind));
    vk8fuzz::PutU32(out, f.held);
    vk8fuzz::PutU32(out, f.pressed);
    for (uint16_t a : f.analog) vk8fuzz::PutU16(out, a);
    for (uint16_t v : {100, 50, 400, 300}) vk8fuzz::PutU16(out, v);
  }
  return out;
}

// The arcade screen target's input: the texture list (entries of name and
// texture index, names after the entries; the count word given or the
// entries' number), screen words, then four frames of menu input, pad,
// mode, rectangle, value id and inset kind.
std::string ArcadeScreenInput(const std::vector<std::pair<std::string, int32_t>>& textures, int64_t count,
                              const std::vector<std::pair<uint16_t, uint32_t>>& screen) {
  std::string list(8, '\0'), names;
  for (uint32_t i = 0; i < textures.size(); ++i) {
    vk8fuzz::PutU32(list, uint32_t(8 + 12 * textures.size() + names.size()));
    vk8fuzz::PutU32(list, uint32_t(textures[i].second));
    vk8fuzz::PutU32(list, 0);
    names += textures[i].first + '\0';
  }
  list += names;
  const uint32_t n = count < 0 ? uint32_t(textures.size()) : uint32_t(count);
  for (int k = 0; k < 4; ++k) list[4 + k] = char(n >> (24 - 8 * k));
  std::string out;
  vk8fuzz::PutU16(out, uint16_t(list.size()));
  out += list;
  out.push_back(char(screen.size()));
  for (auto [w, v] : screen) {
    vk8fuzz::PutU16(out, w);
    vk8fuzz::PutU32(out, v);
  }
  for (int frame = 0; frame < 4; ++frame) {
    for (uint32_t v : {0x11u, 0x10u, 200u, uint32_t(-70), 0x18u, 0x8u, 200u << 16}) vk8fuzz::PutU32(out, v);
    out.push_back(char(frame));
    out.push_back(char(frame & 1));
    for (uint32_t v : {160u, 320u, 4u, uint32_t(frame)}) vk8fuzz::PutU32(out, v);
  }
  return out;
}

void ScreenPreviewSeeds() {
  // previewItem +11864, modelSlot +11920, previewEnabled +11924, modelIds
  // from +11972, editEntry +12132 .. editValue3 +12148, spinItem +11860.
  const auto word = [](uint32_t offset) { return uint16_t((offset - 11860) / 4); };
  const std::vector<std::pair<uint16_t, uint32_t>> screen = {
      {word(11864), 1}, {word(11920), 1}, {word(11924), 1}, {word(11976), 0x1234}};
  std::vector<PreviewFrame> turn(30, PreviewFrame{1, 0, 0, {}});
  Seed("screen_preview", "turntable", ScreenPreviewInput(screen, {{1, 0x1F}, {601, 0x7F00FF}}, 4, 2, turn));
  auto edit = screen;
  for (auto w : std::vector<std::pair<uint16_t, uint32_t>>{
           {word(12132), 1}, {word(12136), 7}, {word(12140), 300}, {word(12144), 0xFFFFFF00}, {word(12148), 127}}) {
    edit.push_back(w);
  }
  std::vector<PreviewFrame> live(24, PreviewFrame{3, 0, 0, {0, 0, 0, 0, 255, 200, 0, 0}});
  Seed("screen_preview", "live-edit", ScreenPreviewInput(edit, {{1, 0x22}, {201, 0x10}}, 4, 2, live));
  std::vector<PreviewFrame> orbit(40, PreviewFrame{6, 0x80 | 0x4000, 0x1000 | 0x4000, {255, 0, 0, 255, 0, 90, 65, 200}});
  orbit.front().kind = 1;
  Seed("screen_preview", "orbit", ScreenPreviewInput(screen, {}, 4, 2, orbit));
  auto spin = screen;
  spin.push_back({word(11860), 0});
  std::vector<PreviewFrame> spins = {{2, 0, 0, {}}, {7, 0, 0, {}}, {7, 0, 0, {}}, {5, 0, 0, {}}, {0, 0, 0, {}}};
  Seed("screen_preview", "spin", ScreenPreviewInput(spin, {}, 4, 3, spins));
  // The turntable through the host class's preview element (a movie's
  // marked image), with a spin and an orbit frame between.
  std::vector<PreviewFrame> element(30, PreviewFrame{0x81, 0, 0, {}});
  element[20].kind = 0x82;
  element[21].kind = 0x86;
  Seed("screen_preview", "element", ScreenPreviewInput(screen, {{1, 0x1F}}, 4, 2, element));
}

void ArcadeScreenSeeds() {
  Seed("arcade_screen", "three-textures",
       ArcadeScreenInput({{"cab_frame", 3}, {"cab_glow", 7}, {"cab_logo", 19}}, -1, {{12212 / 4, 1}}));
  Seed("arcade_screen", "bad-entries",
       ArcadeScreenInput({{"cab_frame", 20}, {"cab_back", -1}, {std::string(80, 'x'), 2}}, -1,
                         {{12212 / 4, 1}, {12216 / 4, 1}, {11860 / 4, 0}, {12012 / 4, 1}}));
  Seed("arcade_screen", "huge-count", ArcadeScreenInput({{"cab_frame", 0}}, 0xFFFFFFFF, {{12220 / 4, 1}}));
}

// The map route target's input: link, place and progress words, the
// route, then (op, area, index, status) steps.
std::string MapRouteInput(const std::vector<std::pair<uint16_t, uint32_t>>& links,
                          const std::vector<std::pair<uint16_t, uint32_t>>& places,
                          const std::vector<std::pair<uint16_t, uint32_t>>& progress, const std::vector<uint32_t>& route,
                          const std::vector<std::array<uint32_t, 4>>& steps) {
  std::string out;
  for (const auto* words : {&links, &places, &progress}) {
    out.push_back(char(words->size()));
    for (auto [w, v] : *words) {
      vk8fuzz::PutU16(out, w);
      vk8fuzz::PutU32(out, v);
    }
  }
  out.push_back(char(route.size()));
  for (uint32_t id : route) vk8fuzz::PutU32(out, id);
  for (const auto& step : steps) {
    out.push_back(char(step[0]));
    vk8fuzz::PutU32(out, step[1]);
    vk8fuzz::PutU32(out, step[2]);
    out.push_back(char(step[3]));
  }
  return out;
}

void MapRouteSeeds() {
  // Point 1-1 links 1-2 (word 0 of record 0), 1-2 an end point (record 1,
  // word 0 at word 6); statuses 5 and 3 at the first two records; a route
  // built on 1-1, extended to 1-2, finished and popped.
  Seed("map_route", "build-and-pop",
       MapRouteInput({{0, 1002}, {6, 0xFFFFFFFF}}, {}, {{6276 / 4, 5}, {6280 / 4, 3}}, {},
                     {{0, 1, 1, 0}, {1, 1, 1, 1}, {0, 1, 2, 0}, {1, 1, 2, 2}, {3, 0, 0, 0}, {3, 0, 0, 0}}));
  // A full route, ids outside the tables, typed places of types 13 and 14
  // and a place confirm with and without a route.
  std::vector<uint32_t> full;
  for (uint32_t k = 0; k < 15; ++k) full.push_back(1001 + k);
  Seed("map_route", "full-and-places",
       MapRouteInput({{4, 0x80000000}, {5, 999999}}, {{0, 13}, {4, 14}}, {{6116 / 4, 0xFFFFFFFF}}, full,
                     {{1, 1, 2, 1}, {0, 0x7FFFFFFF, 0xFFFFFFFF, 0}, {0x12, 1, 1, 1}, {0x12, 1, 2, 1},
                      {3, 0, 0, 0}, {0x10, 1, 1, 0}, {0x12, 1, 1, 1}, {0x12, 9, 36, 1}}));
}

void RaceTableSeeds() {
  //                        pkg  w4  class count  w10 keys       pkgB w24 ruleA ruleB w30 pool w38 mode
  Seed("race_tables", "drawn", RaceTablesInput(7, {0, 0, 5, 3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0}, {0, 41, 100, 101}));
  Seed("race_tables", "fixed", RaceTablesInput(9, {0, 0, 5, 3, 0, 1, 1, 0, 0, 0, 8, 0, 0, 0xFFFFFFFD, 0, 0},
                                               {3, 40, 102, 105}));
  Seed("race_tables", "list-mode-1", RaceTablesInput(1, {0, 0, 6, 17, 0, 0, 0, 0, 2, 0, 0, 3, 0, 2, 0, 1},
                                                     {2, 45, 104, 100}));
}

// The screen table: a key, then a block of screen records (name, key,
// group, course texts).
std::string ScreenTableInput(const std::string& key, const std::vector<std::vector<std::string>>& rows) {
  std::string out(1, char(key.size()));
  out += key;
  vk8test::TableBlockBuilder b(9, 0, 112);
  b.Column("name", game::kColumnText, 0)
      .Column("screen_key", game::kColumnText, 4)
      .Column("screen_group", game::kColumnText, 16)
      .Column("course", game::kColumnText, 108);
  for (const auto& row : rows) {
    std::vector<vk8test::TableValue> values;
    for (const std::string& text : row) values.push_back(text.empty() ? vk8test::TableValue(0) : vk8test::TableValue(text));
    b.Record(values);
  }
  const std::vector<uint8_t> block = b.Build();
  out.append(reinterpret_cast<const char*>(block.data()), block.size());
  return out;
}

void ScreenTableSeeds() {
  Seed("screen_table", "three", ScreenTableInput("main", {{"screen_one", "main", "g", "ABCN"}, {"screen_two", "", "g", ""},
                                                          {"screen_three", "", "g", ""}}));
  std::vector<std::vector<std::string>> seven = {{"s1", "seven", "g7", "course"}};
  for (int i = 2; i <= 7; ++i) seven.push_back({"s" + std::to_string(i), "", "g7", ""});
  Seed("screen_table", "seven", ScreenTableInput("seven", seven));
  Seed("screen_table", "long-name", ScreenTableInput("k", {{std::string(40, 'n'), "k", "g", ""}}));
  Seed("screen_table", "no-record", ScreenTableInput("absent", {{"screen_one", "main", "g", ""}}));
}

// Scene data: a description, then a key table (big-endian length first).
std::string SceneInput(const std::vector<uint8_t>& description, const std::vector<uint8_t>& keys) {
  std::string out;
  vk8fuzz::PutU32(out, uint32_t(description.size()));
  out.append(description.begin(), description.end());
  out.append(keys.begin(), keys.end());
  return out;
}

std::vector<uint8_t> SceneKeyTable(const std::vector<float>& positions) {
  vk8test::TableBlockBuilder t(1, 0, 128);
  t.Column("position", 3, 4).Column("word", 3, 8);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    t.Record({int32_t(std::bit_cast<uint32_t>(positions[i])), int32_t(100 + i)});
  }
  return t.Build();
}

void SceneSeeds() {
  const vk8test::SceneLayout sample = vk8test::SampleScene();
  Seed("scene_data", "sample-with-events", SceneInput(sample.Bytes(), SceneKeyTable({0, 10, 20, -5, 30, 40})));
  vk8test::SceneLayout bare;
  Seed("scene_data", "empty-without-separator", SceneInput(bare.Bytes(), SceneKeyTable({0, 50})));
  vk8test::SceneLayout one_link = vk8test::SampleScene();
  one_link.link_copies = 1;
  one_link.culled_list.clear();
  Seed("scene_data", "one-link-leading-separator", SceneInput(one_link.Bytes(), SceneKeyTable({-5, 30, 40})));
  // Cell 1's run table inside cell 0's.
  std::vector<uint8_t> shared = sample.Bytes();
  const uint32_t inside = sample.run_offsets[0] + 2;
  for (int i = 0; i < 4; ++i) shared[sample.run_array_offset + 4 + i] = uint8_t(inside >> (24 - 8 * i));
  Seed("scene_data", "run-tables-sharing-bytes", SceneInput(shared, SceneKeyTable({0, 50})));
  // Many link records over the same lists and run tables: each walked once.
  vk8test::SceneLayout many = vk8test::SampleScene();
  many.link_copies = 200;
  Seed("scene_data", "many-links-sharing-run-tables", SceneInput(many.Bytes(), SceneKeyTable({0, 50})));
}

// Font data blocks: two faces with texts that embed slots and each other, a
// text that embeds itself, and one face with a line break and word wrap.
void UiMovieSeeds() {
  using vk8test::UiMovieBuilder;
  {
    UiMovieBuilder b;
    b.Root(b.Sprite(0));
    Seed("ui_movie_resource", "empty-root", b.Build());
  }
  {
    UiMovieBuilder b;
    b.Names(game::kLabelNames, {"start", "loop"});
    b.Names(game::kInstanceNames, {"root", "title", "ok"});
    b.Names(game::kTextFieldNames, {"caption"});
    b.Names(game::kFunctionNames, {"quit"});
    const uint32_t root = b.Sprite(4);
    const uint32_t child = b.Sprite(1);
    b.Frame(child, {UiMovieBuilder::Skip()});
    const uint32_t button = b.Button(3);
    const uint32_t m = b.Matrix(1, 0, 0, 1, 10, 20);
    const uint32_t n = b.Matrix(0.5f, 0, 0, 0.5f, 0, 0);
    const uint32_t c = b.Colour({1, 1, 1, 0.5f}, {0, 0, 0, 0});
    const int placement = b.PlacementRecord(2, child, b.Symbol(game::kInstanceNames, "title"));
    b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, child, b.Symbol(game::kInstanceNames, "title"), m),
                   UiMovieBuilder::PlaceMatrixColour(1, button, b.Symbol(game::kInstanceNames, "ok"), n, c),
                   UiMovieBuilder::PlaceByReference(placement, b.MatrixRecord(n), b.TransformRecord(m, c))});
    b.Frame(root, {UiMovieBuilder::Mask(game::kFrameBeginMaskA), UiMovieBuilder::Remove(0),
                   UiMovieBuilder::StartSound(child), UiMovieBuilder::StopSound(child),
                   UiMovieBuilder::ChildEvent(1, 2, -1), UiMovieBuilder::Mask(game::kFrameEndMaskA)});
    b.Label(root, "start", 0).Label(root, "loop", 1).Root(root).SymbolWords({0, 1, 2});
    b.FocusGroup({std::array<uint8_t, 36>{}}, 0);
    Seed("ui_movie_resource", "placements-masks-labels", b.Build());
  }
}

// Focus groups driven by events (the input fuzz target's layout): a cross
// of five items, a row whose skipped buttons loop, an item with a bad
// neighbour (refused), each with a stream of navigate, pointer, by-id,
// press, release and key events.
void UiMovieInputSeeds() {
  auto word = [](std::vector<uint8_t>& bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (24 - 8 * i)));
  };
  struct Item {
    int32_t button;
    std::array<int32_t, 4> neighbours;
    std::array<int32_t, 4> commands;
  };
  auto input = [&](uint8_t flags, const std::vector<Item>& items, int32_t selected, std::array<uint32_t, 5> states) {
    std::vector<uint8_t> bytes{uint8_t(items.size()), flags};
    for (const Item& item : items) {
      word(bytes, uint32_t(item.button));
      for (int d = 0; d < 4; ++d) {
        word(bytes, uint32_t(item.neighbours[d]));
        word(bytes, uint32_t(item.commands[d]));
      }
    }
    word(bytes, uint32_t(selected));
    for (uint32_t state : states) word(bytes, state);
    const uint8_t events[][5] = {{0, 0, 0, 0, 2}, {0, 0, 0, 0, 4}, {1, 0x41, 0xC8, 0, 0}, {2, 0, 0, 0, 3},
                                 {3, 0, 0, 0, 0}, {4, 0, 0, 0, 0},  {5, 0x63, 0, 0, 0},  {6, 0x63, 0, 0, 0},
                                 {0, 0, 0, 0, 1}, {0, 0, 0, 0, 3},  {7, 0, 0, 0, 0},    {0, 0, 0, 0x10, 5}};
    for (const auto& e : events) bytes.insert(bytes.end(), e, e + 5);
    return bytes;
  };
  const std::array<int32_t, 4> none = {-1, -1, -1, -1};
  Seed("ui_movie_input", "cross",
       input(0, {{0, {1, 2, 3, 4}, {0, -1, 1, -1}}, {1, {-1, 0, -1, -1}, none}, {2, {0, -1, -1, -1}, none},
                 {3, {-1, -1, -1, 0}, none}, {4, {-1, -1, 0, -1}, {-1, -1, -1, 3}}},
             0, {1, 1, 1, 1, 1}));
  Seed("ui_movie_input", "skipped-loop-command-button",
       input(1 | 8, {{0, {-1, -1, -1, 1}, none}, {1, {-1, -1, -1, 2}, none}, {2, {-1, -1, -1, 1}, none}}, 0,
             {3, 8, 8, 4, 1}));
  Seed("ui_movie_input", "bad-neighbour", input(2, {{0, {5, -1, -1, -1}, none}}, 0, {1, 1, 1, 1, 1}));
}

// Action code (the first byte: bit 0 the scripts flag): timeline and host
// opcodes, a backward loop, every push type and forwarded script opcode,
// definitions and jumps, and an operand cut by the movie's end.
void UiMovieActionSeeds() {
  auto code = [](uint8_t flags, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes{flags};
    for (uint32_t w : words) {
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (24 - 8 * i)));
    }
    return bytes;
  };
  Seed("ui_movie_actions", "timeline-and-host",
       code(0, {game::kOpRequestFocusGroup, 0, game::kOpPlay, game::kOpGotoFrame, 1, game::kOpSetTargetPath, 2,
                uint32_t(-1), 0, game::kOpStop, game::kOpHostCommand, 0, game::kOpHostCommandData, 4, 0x61626364,
                game::kOpGotoLabel, 0, game::kOpNextFrame, game::kOpPrevFrame, game::kOpEnd}));
  Seed("ui_movie_actions", "backward-loop", code(0, {game::kOpNop, game::kOpJump, uint32_t(-12)}));
  Seed("ui_movie_actions", "pushes-and-operators",
       code(1, {game::kOpPush, 48, game::kPushWord, 0, game::kPushFloat, 0x3FC00000, game::kPushNullValue,
                game::kPushUndefinedValue, game::kPushRegisterWord, 1, game::kPushTruth, 7, game::kPushDouble,
                0x3FB99999, 0x9999999A, 9, game::kOpForwardToScript + 10, game::kOpForwardToScript + 1,
                game::kOpForwardToScript, game::kOpScriptFlagTrue, game::kOpGetTime, game::kOpEnd}));
  Seed("ui_movie_actions", "functions-and-jumps",
       code(1, {game::kOpDefineFunctionEx, 0, 1, 0, 0, 0, 8, game::kOpPush, 0, game::kOpEnd, game::kOpPush, 8,
                game::kPushInteger, 3, game::kOpIf, 4, game::kOpStop, game::kOpContinueAt, game::kOpContinueOrStopTrue,
                game::kOpGotoFrameFromScript, 3, 1, game::kOpSetTargetFromScript, game::kOpTakeTargetA,
                game::kOpScriptWord, 2, game::kOpEnd}));
  Seed("ui_movie_actions", "operand-cut", code(0, {game::kOpStop, game::kOpGotoFrame}));
}

void FontSeeds() {
  using vk8test::AsciiCodes;
  vk8test::FontContent two;
  two.faces = {vk8test::UniformAsciiFace(10, 32), vk8test::UniformAsciiFace(8, 24)};
  std::vector<int16_t> lap = AsciiCodes("LAP ");
  lap.push_back(-100);
  two.texts = {{1, 0, lap}, {2, 1, AsciiCodes("two words here")}, {3, 0, {-200, 2, 1}}};
  two.texts.push_back({0x10002, 0, AsciiCodes("embedded")});
  Seed("font_data", "two-faces-embeds", vk8test::BuildFontBlock(two));
  vk8test::FontContent cyclic;
  cyclic.faces = {vk8test::UniformAsciiFace(6, 12)};
  cyclic.texts = {{0x10001, 0, {28, -200, 1, 1, 29}}};
  Seed("font_data", "self-embedding", vk8test::BuildFontBlock(cyclic));
  vk8test::FontContent lines;
  lines.faces = {vk8test::UniformAsciiFace(12, 16)};
  std::vector<int16_t> codes = AsciiCodes("first line");
  codes.push_back(-2);
  for (int16_t c : AsciiCodes("a second and longer line that wraps")) codes.push_back(c);
  lines.texts = {{7, 0, codes}, {8, 0, {}}};
  Seed("font_data", "line-break-and-wrap", vk8test::BuildFontBlock(lines));
}

// Stream files: a looping stereo tone, a mono one without a loop whose
// parameter chunk switches looping off, a header alone, one with its data
// chunk's size word wrapping, a short file, a compressed stream and a data
// chunk that runs past the file.
void StreamHeaderSeeds() {
  const std::vector<int16_t> tone = vk8test::MakeToneSamples(2, 256, 48000, 440.0, 12000);
  {
    // The music-track table: group, kind, stream, title, availability
    // index per record (words at 4, 8, 12, 16, 24).
    const auto music = [](uint32_t progress, uint8_t available, int32_t setting,
                          const std::vector<std::array<int32_t, 5>>& tracks) {
      std::string out;
      vk8fuzz::PutU32(out, progress);
      for (int i = 0; i < 8; ++i) out.push_back(char(available));
      vk8fuzz::PutU32(out, uint32_t(setting));
      vk8test::TableBlockBuilder b(13, 1, 28);
      b.Column("group", game::kColumnInt32, 4)
          .Column("kind", game::kColumnInt32, 8)
          .Column("stream", game::kColumnInt32, 12)
          .Column("title", game::kColumnInt32, 16)
          .Column("unlock", game::kColumnInt32, 24);
      for (const auto& t : tracks) b.Record({t[0], t[1], t[2], t[3], t[4]});
      const std::vector<uint8_t> block = b.Build();
      out.append(block.begin(), block.end());
      return out;
    };
    Seed("music_tracks", "three-groups",
         music(0, 0, 1, {{1, 0, 0, 500, 0}, {2, 0, 1, 501, 0}, {1, 0, 2, 502, 0}, {3, 6, 3, 503, 0}, {3, 0, 4, 504, 0}}));
    Seed("music_tracks", "all-tracks-unlocked",
         music(1, 1, -1, {{4, 0, 0, 500, 2}, {2, 0, 1, 501, 0}, {4, 0, 2, 502, 7}, {3, 6, 3, 503, 0}, {1, 0, 4, 504, 0}}));
    Seed("music_tracks", "odd-groups", music(0, 0, 3, {{0, 0, 0, 1, 0}, {64, 0, 1, 2, 0}, {65, 0, 2, 3, 0}, {-3, 0, 3, 4, 0}}));
    // The race-stream table: records keyed by "race" with the selector
    // byte at 180; the key first (big-endian), then the block.
    const auto streams = [](int32_t key, uint32_t stride) {
      vk8test::TableBlockBuilder table(uint8_t(game::kRaceStreamTableType), 1, stride);
      table.Column("race", game::kColumnInt32, 0);
      if (stride > 180) table.Column("selector", game::kColumnInt8, 180);
      for (int32_t r = 0; r < 4; ++r) {
        if (stride > 180) {
          table.Record({10 + r, r});
        } else {
          table.Record({10 + r});
        }
      }
      const std::vector<uint8_t> block = table.Build();
      std::string out(4, '\0');
      for (int b = 0; b < 4; ++b) out[std::size_t(b)] = char(uint32_t(key) >> (24 - 8 * b));
      return out + std::string(block.begin(), block.end());
    };
    Seed("race_streams", "selector-two", streams(12, 184));
    Seed("race_streams", "unknown-key", streams(99, 184));
    Seed("race_streams", "records-too-short", streams(11, 180));
  }
  {
    // The voice's course section data: a course name, then the block (30
    // course entries, then 96-byte section records).
    const auto sections = [](const std::string& name, uint32_t first, uint16_t count, std::size_t records) {
      std::string out = std::string(1, '\0') + name;
      out.resize(15, '\0');
      std::string block(game::kSectionBlockMinimum + records * game::kSectionRecordSize, '\0');
      std::memcpy(&block[16], "cr_bay", 6);
      for (int k = 0; k < 4; ++k) block[16 + 16 + std::size_t(3 - k)] = char(first >> (8 * k));
      block[16 + 20] = char(count >> 8);
      block[16 + 21] = char(count);
      for (std::size_t r = 0; r < records * game::kSectionRecordSize; r += 4) block[game::kSectionBlockMinimum + r + 3] = char(r / 4);
      return out + block;
    };
    Seed("voice_data", "one-course-two-sections", sections("cr_bay", game::kSectionBlockMinimum, 2, 2));
    Seed("voice_data", "records-past-the-block", sections("cr_bay", game::kSectionBlockMinimum, 9, 2));
    Seed("voice_data", "unknown-course", sections("cr_none", game::kSectionBlockMinimum, 1, 1));
    Seed("voice_data", "short-block", sections("cr_bay", 0, 0, 0).substr(0, 200));
    // Phrase data: two voice sets (the second with two records), a matrix
    // row of two.
    const auto phrases = [](uint16_t second_count, uint32_t second_first) {
      std::string out(16, '\0');
      out[0] = 1;
      std::vector<uint8_t> block(32 + 2 * 8 + 2 * 2 * 2 + 2 * game::kPhraseRecordSize, 0);
      const auto put16 = [&](std::size_t at, uint16_t v) { block[at] = uint8_t(v >> 8), block[at + 1] = uint8_t(v); };
      put16(4, 2), put16(6, 2), put16(22, 2), put16(24, 10), put16(26, 4);
      put16(32, 0), put16(40, 1), put16(42, second_count);
      block[47] = uint8_t(second_first), block[46] = uint8_t(second_first >> 8);
      for (uint16_t r = 0; r < 2; ++r) {
        const std::size_t at = 56 + r * game::kPhraseRecordSize;
        put16(at + 2, uint16_t(5 + r)), put16(at + 4, r), block[at + 10] = 2, block[at + 11] = 1;
        put16(at + 40, 30001), put16(at + 42, uint16_t(7 + r));
      }
      return out + std::string(block.begin(), block.end());
    };
    Seed("voice_data", "phrases-two-sets", phrases(2, 56));
    Seed("voice_data", "phrases-past-the-block", phrases(3, 56));
    // Phrase data whose chains follow: voice set 0 with a matrix row for
    // every event (0..158); record 0 (event 1) follows key 1, record 1
    // (event 2) follows event 3, record 2 (event 3) follows itself by key.
    {
      constexpr uint16_t kRow = 159;
      vk8test::BigEndianBytes b;
      b.U8(1);
      for (int i = 0; i < 15; ++i) b.U8(0);
      b.U32(0).U16(1).U16(3).U32(0).U32(0).U16(0).U16(0).U16(0).U16(kRow).U16(4).U16(4).U32(0);
      b.U16(0).U16(3).U32(32 + 8 + 2 * kRow);
      for (uint16_t e = 0; e < kRow; ++e) b.U8(2).U8(e == 3 ? 2 : 0);
      const int16_t follow_keys[3] = {1, -1, 2};
      const int16_t follow_events[3] = {-1, 3, -1};
      for (uint16_t k = 0; k < 3; ++k) {
        b.U16(0).U16(k).U16(k).U16(uint16_t(k + 1)).U16(0).U8(1).U8(k == 1 ? 1 : 0);
        b.U16(uint16_t(follow_keys[k])).U16(uint16_t(follow_events[k]));
        b.U8(0).U8(1).U8(100).U8(k == 2 ? 1 : 0).U32(100).U32(0).U32(0).U16(0);
        for (int i = 0; i < 6; ++i) b.U8(0xFF);
        b.U16(k).U16(30000).U16(0xFFFF).U16(0xFFFF);
      }
      Seed("voice_data", "phrase-chains", std::string(b.bytes.begin(), b.bytes.end()));
    }
  }
  Seed("stream_header", "looping-stereo", vk8test::MakeStreamFile({.loopFrame = 64}, tone));
  Seed("stream_header", "mono-no-loop",
       vk8test::MakeStreamFile({.channels = 1, .rate = 22050, .loopFrame = 0, .noLoop = 1},
                               vk8test::MakeToneSamples(1, 300, 22050, 220.0, 8000)));
  Seed("stream_header", "header-only", vk8test::MakeStreamHeader({.parameterChunk = false}, 0));
  std::string wrapping = vk8test::MakeStreamHeader({}, 64);
  for (int i = 0; i < 4; ++i) wrapping[16 + std::size_t(i)] = char(i == 0 ? 0xF8 : 0xFF);
  Seed("stream_header", "size-word-wraps", wrapping);
  Seed("stream_header", "short", vk8test::MakeStreamHeader({}, 64).substr(0, 1000));
  // A compressed stream with its loop points, and a stream whose data is
  // longer than the ring and than the file.
  Seed("stream_header", "compressed-looping",
       vk8test::MakeStreamFileBytes({.channels = 1, .xmaStreams = 1, .xmaLoopStart = 8, .xmaLoopEnd = 96},
                                    std::string(3000, '\x40')));
  Seed("stream_header", "data-past-file",
       vk8test::MakeStreamHeader({.channels = 1, .loopFrame = 10}, 0x3000) + std::string(0x1400, '\x11'));
}

// Cycle length, clocks (cycle, position), then the description.
std::string SceneRecordInput(int32_t cycle_length, const std::vector<std::pair<int32_t, int32_t>>& clocks,
                             const std::vector<uint8_t>& description) {
  std::string out;
  vk8fuzz::PutU32(out, uint32_t(cycle_length));
  vk8fuzz::PutU32(out, uint32_t(clocks.size()));
  for (const auto& [cycle, position] : clocks) {
    vk8fuzz::PutU32(out, uint32_t(cycle));
    vk8fuzz::PutU32(out, uint32_t(position));
  }
  out.append(description.begin(), description.end());
  return out;
}

void SceneRecordSeeds() {
  using vk8test::SceneRecordDraft;
  const auto window = [](uint16_t type, int32_t start, int32_t length) {
    SceneRecordDraft r;
    r.type = type;
    r.window_start = start;
    r.window_length = length;
    return r;
  };
  std::vector<SceneRecordDraft> mixed = {window(0, 0, 50), window(18, 40, 30), window(7, 90, 0), window(5, 300, 100),
                                        window(34, 950, 100), window(36, 10, 5)};
  mixed[0].Rotation(0.1f, 0.2f, 0.3f).Scale(1, 2, 1);
  mixed[1].Cycle(0).Chance(0.5f);
  mixed[3].Field(0x3800, {1, 2}).Field(0x40000, {4});
  mixed[4].Field(0x700, {5, 6, 7}).Field(0xE00000, {1});
  const std::vector<std::pair<int32_t, int32_t>> loop = {{0, 0}, {0, 45}, {0, 95}, {0, 320}, {0, 990}, {1, 20},
                                                          {1, 400}, {0, 10}, {-1, 999}};
  Seed("scene_records", "six-types-around-a-loop", SceneRecordInput(1000, loop, vk8test::SceneDescriptionBytes(mixed)));
  Seed("scene_records", "no-records", SceneRecordInput(100, {{0, 5}}, vk8test::SceneDescriptionBytes({})));
  Seed("scene_records", "cycle-length-zero", SceneRecordInput(0, loop, vk8test::SceneDescriptionBytes(mixed)));
  std::vector<SceneRecordDraft> crowd;
  for (int32_t i = 0; i < 1100; ++i) crowd.push_back(window(3, i % 50, 0));
  Seed("scene_records", "more-records-than-the-ring",
       SceneRecordInput(100, {{0, 0}, {0, 49}, {1, 0}}, vk8test::SceneDescriptionBytes(crowd)));
  std::vector<uint8_t> cut = vk8test::SceneDescriptionBytes(mixed);
  cut.resize(cut.size() - 6);
  Seed("scene_records", "last-record-cut-short", SceneRecordInput(1000, loop, cut));
  // The set's target takes the same input; its type 5 and 34 records carry the fields its check asks for.
  std::vector<SceneRecordDraft> loadable = mixed;
  loadable[4].Field(0x40000, {3});
  loadable[2].Field(0xE00000, {2, 1});
  loadable[1].Field(0xE00000, {6, 20, 40, 10});
  Seed("scene_objects", "six-types-around-a-loop", SceneRecordInput(1000, loop, vk8test::SceneDescriptionBytes(loadable)));
  Seed("scene_objects", "no-records", SceneRecordInput(100, {{0, 5}}, vk8test::SceneDescriptionBytes({})));
  Seed("scene_objects", "type-34-without-frame-count", SceneRecordInput(1000, loop, vk8test::SceneDescriptionBytes(mixed)));
  Seed("scene_objects", "more-records-than-the-ring",
       SceneRecordInput(100, {{0, 0}, {0, 49}, {1, 0}, {1, 30}}, vk8test::SceneDescriptionBytes(crowd)));
  Seed("scene_objects", "last-record-cut-short", SceneRecordInput(1000, loop, cut));
  // Flipbooks in each mode and two movie triggers whose windows overlap.
  std::vector<SceneRecordDraft> movers = {window(2, 0, 500),   window(5, 0, 0),     window(34, 0, 300),
                                          window(34, 200, 400), window(36, 0, 100), window(36, 50, 200)};
  movers[0].Scale(2, 2, 2);
  movers[1].Field(0x40000, {6}).Field(0x3800, {3});
  movers[2].Field(0x40000, {4}).Field(0x3800, {1, 1, 3}).Field(0x700, {20});
  movers[3].Field(0x40000, {5}).Field(0x3800, {2, 0, 2, 30}).Field(0x700, {0});
  const std::vector<std::pair<int32_t, int32_t>> sweep = {{0, 0}, {0, 40}, {0, 80}, {0, 120}, {0, 240},
                                                           {0, 260}, {0, 700}, {1, 10},  {1, 60}};
  Seed("scene_objects", "flipbooks-and-two-movie-triggers",
       SceneRecordInput(1000, sweep, vk8test::SceneDescriptionBytes(movers)));
  // Camera-facing, fading, path-following, spinning, flashing, crossfading
  // and emitting records over overlapping windows.
  std::vector<SceneRecordDraft> typed = {window(1, 0, 500),   window(19, 0, 300), window(10, 0, 0),  window(16, 0, 0),
                                         window(18, 30, 200), window(23, 0, 400), window(32, 0, 0), window(35, 100, 300)};
  typed[0].Scale(2, 2, 2);
  typed[1].Field(0x700, {20, 100, 200}).Field(0xE00000, {255, 255, 0});
  typed[2].Field(0xE00000, {0});
  typed[3].Rotation(0.3f, 0.2f, 0.1f).Field(0x3800, {1, 3, 1, 3});
  typed[4].Field(0xE00000, {8, 20, 40, 10});
  typed[5].Rotation(0, 1, 0);
  typed[7].Rotation(0, 0, 1.5f).Field(0xE00000, {40, 5, 6, 7, 8, 9, 10});
  Seed("scene_objects", "seven-new-types-over-a-sweep",
       SceneRecordInput(1000, sweep, vk8test::SceneDescriptionBytes(typed)));
  // Triggered emitters: from the start, by a time, by an id crossing, with
  // selectors inside and outside the map.
  std::vector<SceneRecordDraft> triggered = {window(33, 0, 0), window(33, 100, 400), window(33, 200, 300),
                                             window(33, 900, 200)};
  triggered[0].Field(0xE00000, {10, 1, 2, 34}).Field(0x80000, {0});
  triggered[1].Rotation(0, 1, 0).Field(0xE00000, {20, 3, 4, 51}).Field(0x700, {150}).Field(0x80000, {2});
  triggered[2].Field(0xE00000, {5, 6, 7, 8}).Field(0x700, {50}).Field(0x100000, {3}).Field(0x80000, {7});
  triggered[3].Field(0xE00000, {1, 1, 1, 1}).Field(0x700, {150}).Field(0x100000, {uint32_t(-1)});
  Seed("scene_objects", "triggered-emitters", SceneRecordInput(1000, sweep, vk8test::SceneDescriptionBytes(triggered)));
  // Animated records: keyframes, rotors, a wheel and scattered groups, some
  // with animation numbers past the table.
  std::vector<SceneRecordDraft> animated = {window(6, 0, 0),   window(6, 100, 300), window(21, 0, 500),
                                            window(21, 50, 0), window(9, 0, 0),     window(17, 0, 400),
                                            window(17, 200, 0)};
  animated[0].Field(0xE0, {1}).Field(0x3800, {0, 2, 100, 1}).Field(0x700, {10}).Field(0x80000, {1});
  animated[1].Rotation(0, 1, 0).Field(0xE0, {0}).Field(0x3800, {1}).Field(0x700, {50}).Field(0x100000, {3});
  animated[2].Field(0xE0, {1}).Field(0x3800, {0, 1, 50}).Field(0x1C000, {2, 3}).Field(0x80000, {1}).Field(0xE00000, {0, 1});
  animated[3].Field(0xE0, {7}).Field(0x1C000, {2, 3, 4}).Field(0xE00000, {4});
  animated[4].Scale(2, 2, 2).Field(0x1C000, {1, 2, 3, 4, 5}).Field(0xE00000, {8, 60});
  animated[5].Field(0xE0, {0}).Field(0x40000, {3}).Field(0x700, {20}).Field(0xE00000, {2, 6, 100, 5, 1, 2, 1});
  animated[6].Field(0xE0, {1}).Field(0x40000, {2}).Field(0x80000, {0}).Rotation(0.5f, 0, 0).Field(0xE00000, {1, 3, 0, 9});
  Seed("scene_objects", "animated-types", SceneRecordInput(1000, sweep, vk8test::SceneDescriptionBytes(animated)));
}

// The element data target's input: the named-entry block's size, the block,
// then the texture list.
void ElementDataSeeds() {
  auto input = [](const std::vector<uint8_t>& named, const std::vector<uint8_t>& list) {
    std::vector<uint8_t> bytes;
    vk8test::AppendBE32(bytes, uint32_t(named.size()));
    bytes.insert(bytes.end(), named.begin(), named.end());
    bytes.insert(bytes.end(), list.begin(), list.end());
    return bytes;
  };
  const auto raw = vk8test::RawTextureBlock(1, 4, 4, 1, 1, 64);
  const auto groups = vk8test::NamedEntryBlock({{"A", 0, 2}, {"B", 2, 3}, {"", 5, 1}, {"A", 6, 1}});
  Seed("element_data", "groups-and-two-textures",
       input(groups, vk8test::TextureListBlock({raw.Bytes(false), raw.Bytes(true)}, 7)));
  auto cut = groups;
  cut.resize(cut.size() - 3);
  Seed("element_data", "cut-record", input(cut, vk8test::TextureListBlock({raw.Bytes(false)}, 1)));
  Seed("element_data", "no-names", input({}, vk8test::TextureListBlock({raw.Bytes(false)}, 0)));
}

// The HUD layout target's input: key digit, mode, eight member sizes, members.
void HudLayoutSeeds() {
  auto m = vk8test::SampleHudLayoutMembers();
  auto bits = [](float f) { return int32_t(std::bit_cast<uint32_t>(f)); };
  vk8test::TableBlockBuilder curve_table(7, 0, 24);
  curve_table.Column("key", 5, 0).Column("selector", 1, 4).Column("curve", 1, 5);
  curve_table.Column("in0", 3, 8).Column("in1", 3, 12).Column("out0", 3, 16).Column("out1", 3, 20);
  vk8test::TableBlockBuilder anchor_table(8, 0, 20);
  anchor_table.Column("key", 5, 0).Column("name", 5, 4).Column("curve", 1, 8).Column("dx", 3, 12).Column("dy", 3, 16);
  for (int k = 0; k < 4; ++k) {
    const std::string key = "K" + std::to_string(k);
    curve_table.Record({key, 2, 0, bits(0), bits(100), bits(0), bits(270)});
    curve_table.Record({key, k % 2, 1, bits(0), bits(50), bits(-90), bits(90)});
    anchor_table.Record({key, "digits", 0, bits(8), bits(10)});
    anchor_table.Record({key, "flag", 1, bits(4), bits(4)});
  }
  const auto curves = curve_table.Build(), anchors = anchor_table.Build();
  auto input = [&](uint8_t key, uint8_t mode, const std::vector<uint8_t>& sprites) {
    std::vector<uint8_t> bytes = {key, mode};
    const std::vector<const std::vector<uint8_t>*> members = {&sprites, &m.names, &m.kinds, &m.colours,
                                                              &m.rects,  &m.bars,  &curves, &anchors};
    for (const auto* member : members) vk8test::AppendBE32(bytes, uint32_t(member->size()));
    for (const auto* member : members) bytes.insert(bytes.end(), member->begin(), member->end());
    return bytes;
  };
  for (uint8_t kind = 0; kind < 4; ++kind) {
    Seed("hud_layout", "kind-" + std::to_string(kind), input(kind, kind == 1 ? 1 : 0, m.sprites));
  }
  auto short_sprites = m.sprites;
  short_sprites.resize(200);
  Seed("hud_layout", "two-sprites-mode-2", input(0, 2, short_sprites));
  // Runs as large as a word holds: the choice (style 1 in kind 1), the bar's
  // and the hidden rectangle groups, a colour row whose offset overflows the
  // first entry and whose count is the largest.
  const auto names = m.names;
  const auto colours = m.colours;
  constexpr int32_t kMax = 0x7FFFFFFF;
  m.names = vk8test::NamedEntryBlock({{"digits", 0, 3}, {"unit", 3, 1}, {"choice", 4, kMax}, {"choice1", 6, kMax},
                                      {"flag", 9, kMax}, {"rects", 10, kMax}, {"rects1", kMax - 4, 100}});
  vk8test::TableBlockBuilder huge_colours(2, 0, 24);
  huge_colours.Column("key", 5, 0).Column("name", 5, 4).Column("offset", 3, 8).Column("count", 3, 12);
  huge_colours.Column("c0", 3, 16).Column("c1", 3, 20);
  huge_colours.Record({"K1", "unit", kMax, kMax, int32_t(0xFF0000FF), int32_t(0x00FF00FF)});
  huge_colours.Record({"K1", "choice", 1, kMax, int32_t(0x0000FFFF), 0});
  m.colours = huge_colours.Build();
  Seed("hud_layout", "runs-as-large-as-a-word", input(1, 1, m.sprites));
  Seed("hud_layout", "runs-as-large-as-a-word-mode-0", input(1, 0, m.sprites));
  m.names = names;
  m.colours = colours;
}

// The HUD map target's input: code, mirror, look, three member sizes, members.
void HudMapSeeds() {
  const auto sprites = vk8test::SampleHudLayoutMembers().sprites;
  auto input = [&](const char* code, uint8_t mirror, const std::vector<uint8_t>& names,
                   const std::vector<uint8_t>& table) {
    std::vector<uint8_t> bytes = {uint8_t(code[0]), uint8_t(code[1]), mirror, 3};
    const std::vector<const std::vector<uint8_t>*> members = {&sprites, &names, &table};
    for (const auto* member : members) vk8test::AppendBE32(bytes, uint32_t(member->size()));
    for (const auto* member : members) bytes.insert(bytes.end(), member->begin(), member->end());
    return bytes;
  };
  vk8test::TableBlockBuilder table(6, 0, 32);
  table.Column("code", 5, 0);
  for (uint32_t i = 0; i < 7; ++i) table.Column("f" + std::to_string(i), 3, 4 + 4 * i);
  auto bits = [](float f) { return int32_t(std::bit_cast<uint32_t>(f)); };
  table.Record({"ab", bits(800), bits(600), bits(4), bits(3), bits(30), bits(70), bits(45)});
  table.Record({"c", bits(1), bits(0), bits(1), bits(0), bits(0), bits(0), bits(0)});
  const auto names = vk8test::NamedEntryBlock({{"map", 0, 1}, {"markers", 1, 15}});
  Seed("hud_map", "mirrored", input("ab", 1, names, table.Build()));
  Seed("hud_map", "zero-divisor", input("c\0", 0, names, table.Build()));
  Seed("hud_map", "no-markers", input("ab", 0, vk8test::NamedEntryBlock({{"map", 3, 1}}), table.Build()));
}

// The camera data fuzz target's input: the flags byte, then the block.
std::string CameraDataInput(uint8_t flags, const std::vector<uint8_t>& block) {
  return std::string(1, char(flags)) + std::string(block.begin(), block.end());
}

void CameraDataSeeds() {
  vk8test::CameraDataValues full{.introLength = 600, .introLengthMode1 = 300};
  full.intro = {{0, 6, 1}, {200, 5, 0}, {400, 2, 0}};
  full.programs[2] = {{0, 4, 0}, {6, 2, 0}, {10, 5, 0}, {12, 0x10003, 0}};
  full.zones = {{.startKind = 0, .startX = 32, .startZ = -32, .hasEnd = 1, .endKind = 0, .endX = 32, .endZ = 32},
                {.startKind = 1, .startZ = 9, .hasEnd = 0}};
  full.zoneLists[2] = {{0, 0}, {9, 1}};
  full.trackside = {{.x = 40, .y = 3, .z = 0}};
  full.spots = {{.x0 = -40, .z0 = 36, .x1 = 40, .z1 = 36}};
  const std::vector<uint8_t> block = vk8test::BuildCameraDataBlock(full);
  Seed("camera_data", "intro-program-zones-records", CameraDataInput(0, block));
  Seed("camera_data", "spectator-mode-locked", CameraDataInput(3, block));
  Seed("camera_data", "empty-lists", CameraDataInput(0, vk8test::BuildCameraDataBlock({})));
  std::vector<uint8_t> cut = block;
  cut.resize(block.size() - 20);
  Seed("camera_data", "last-list-cut-short", CameraDataInput(0, cut));
  vk8test::CameraDataValues bad_index = full;
  bad_index.intro = {{0, 5, 40}, {100, 11, 0}, {200, 6, 99}};
  Seed("camera_data", "records-and-cameras-past-their-tables", CameraDataInput(1, vk8test::BuildCameraDataBlock(bad_index)));
  // Whole zones with their moves and shakes on lists 1 to 3, a spot with a
  // timed move, the director's mode.
  vk8test::CameraDataValues moves = full;
  const std::array<float, 4> fov = {0.5f, 40, 1, 8};
  moves.zones = {{.startKind = 0, .startX = -8, .startZ = -44, .hasEnd = 600, .endX = 24, .endZ = -44, .startY = 5,
                  .endY = 5, .fieldOfView = fov, .kickLength = 40, .kickHold = 10, .blendLength = 300,
                  .directionBlendLength = 100, .blendFieldOfView = 0.7f, .dollyAccelerate = 300,
                  .dollyDecelerate = 300, .wobble = {1, 1, 1}, .distanceShake = {1, 1, 1, 0}, .referenceMode = 2},
                 {.startKind = 1, .startX = -10, .startZ = 7, .endKind = 1, .endX = 2, .endZ = 9, .startY = 4,
                  .fieldOfView = fov, .orbitCruise = 600, .orbitAccelerate = 150, .orbitDecelerate = 150,
                  .orbitStart = 5, .orbitDistance = 6, .orbitAngleB = {0, 3.14159265f}, .orbitDirection = 1},
                 {.startKind = 2, .startZ = 7, .startY = 2.5f, .fieldOfView = fov, .orbitCruise = 100,
                  .orbitDistance = 3, .followPosition = 4}};
  moves.zoneLists[1] = {{0, 0}, {5, 1}, {10, 2}};
  moves.zoneLists[2] = moves.zoneLists[1];
  moves.zoneLists[3] = {{3, 2}};
  moves.spots = {{.x0 = -40, .z0 = 36, .x1 = -40, .z1 = 4, .y0 = 6, .y1 = 4, .fieldOfView = 1, .fieldOfViewEnd = 0.7f,
                  .lookStart = {-32, 0.5f, -32}, .lookEnd = {-32, 0.5f, -32}, .shakeRate = 1,
                  .shakeFactors = {1, 1, 1}, .times = {0, 100, 100, 100}}};
  Seed("camera_data", "zones-with-moves-and-a-spot-move", CameraDataInput(1, vk8test::BuildCameraDataBlock(moves)));
}

// The HUD elements target's input: race mode, unit flag, map B byte, lap
// counter, four member sizes, members.
void HudElementSeeds() {
  const auto sprites = vk8test::SampleHudLayoutMembers().sprites;
  auto input = [&](uint8_t mode, uint8_t map_b, const std::vector<uint8_t>& status_sprites) {
    const auto status_names = vk8test::NamedEntryBlock({{"METER", 0, 12}});
    const auto map_names = vk8test::NamedEntryBlock({{"map", 0, 1}});
    std::vector<uint8_t> bytes = {mode, 1, map_b, 2};
    const std::vector<const std::vector<uint8_t>*> members = {&status_sprites, &status_names, &sprites, &map_names};
    for (const auto* member : members) vk8test::AppendBE32(bytes, uint32_t(member->size()));
    for (const auto* member : members) bytes.insert(bytes.end(), member->begin(), member->end());
    return bytes;
  };
  auto short_sprites = sprites;
  short_sprites.resize(200);
  Seed("hud_elements", "online-map-a", input(4, 0, sprites));
  Seed("hud_elements", "split-map-a-short", input(3, 0, short_sprites));
  Seed("hud_elements", "map-b-hidden-pair", input(0, 0x85, sprites));
}

// The online HUD target's input: 16 header bytes, the local record, 14
// remote records, queue records (see online_hud_fuzz.cpp).
void OnlineHudSeeds() {
  auto record = [](const std::string& name, uint8_t flag, uint32_t role, uint32_t index) {
    std::vector<uint8_t> r(96, 0);
    std::memcpy(r.data() + 56, name.data(), std::min<std::size_t>(name.size(), 16));
    r[77] = flag;
    for (int k = 0; k < 4; ++k) {
      r[84 + k] = uint8_t(role >> (24 - 8 * k));
      r[88 + k] = uint8_t(index >> (24 - 8 * k));
    }
    return r;
  };
  auto input = [&](std::vector<uint8_t> head, const std::vector<uint8_t>& local, int messages) {
    head.resize(16, 0);
    std::vector<uint8_t> bytes = head;
    bytes.insert(bytes.end(), local.begin(), local.end());
    for (int r = 0; r < 14; ++r) {
      const auto remote = record(r == 1 ? "SIXTEENLETTERSXX" : "PEER" + std::to_string(r), uint8_t(r % 2), 1, 0);
      bytes.insert(bytes.end(), remote.begin(), remote.end());
    }
    for (int k = 0; k < messages; ++k) {
      std::vector<uint8_t> m(20, 0);
      m[3] = uint8_t(1 + k % 3);
      const std::string text = k == 0 ? "ABCDEFGHIJKLMNOP" : "PEER" + std::to_string(k);
      std::memcpy(m.data() + 4, text.data(), std::min<std::size_t>(text.size(), 16));
      bytes.insert(bytes.end(), m.begin(), m.end());
    }
    return bytes;
  };
  // One view, the elements and leader board, three cars, two notices, the
  // result table shown.
  Seed("online_hud", "one-view-board-results",
       input({1, 3, 3, 0, 2, 2, 0xFF, 0xFF, 3, 0, 2, 4, 20, 1}, record("HOST", 1, 1, 0), 4));
  // Normal views, the local player in role 2 linked past the records, a
  // queue that wraps.
  Seed("online_hud", "normal-views-role-two-wrap",
       input({0, 5, 5, 1, 0, 0, 0x3F, 0x0F, 5, 3, 1, 4, 23, 0}, record("WATCHER", 0, 2, 20), 4));
  // The map page, a queue whose read index lies past its capacity, negative
  // car counts and viewed index.
  Seed("online_hud", "map-page-bad-queue",
       input({1, 0xFD, 0xFE, 0xF0, 0x1D, 1, 0x0F, 0, 7, 9, 1, 2, 6, 3}, record("HOST", 0, 2, 3), 2));
}

// The coded streams target's input: exports of recorded streams (a long
// zero run with literals, a stream past one block, an empty one, and a
// skipped entry of mode 0).
void CodedStreamSeeds() {
  constexpr uint32_t kStore = 0x41000000, kData = 0x41100000;
  game::WriteStreamCodeImageData();
  game::ConstructStreamStore(kStore);
  game::InitStreamStore(kStore, kData, game::kMaxStreamBlocks);
  auto export_stream = [&](uint32_t n) {
    std::vector<uint8_t> out;
    game::BeginStreamExport(kStore, n);
    const uint32_t size = game::GetStreamExportSize(kStore, n);
    for (uint32_t i = 0; i < size; ++i) out.push_back(uint8_t(game::ReadStreamExportByte(kStore, n)));
    return out;
  };
  game::OpenWriteStream(kStore, 0, 1);
  for (uint32_t i = 0; i < 300; ++i) game::WriteStreamByte(kStore, 0, i % 60 == 59 ? 1 + i % 3 : 0);
  game::FlushStreamRun(kStore, 0);
  game::OpenWriteStream(kStore, 2, 1);
  for (uint32_t i = 0; i < 700; ++i) game::WriteStreamByte(kStore, 2, (i * 37) & 0xFF);
  game::FlushStreamRun(kStore, 2);
  game::OpenWriteStream(kStore, 8, 1);
  const std::vector<uint8_t> runs = export_stream(0), long_stream = export_stream(2), empty = export_stream(8);
  std::vector<uint8_t> three = runs;
  three.insert(three.end(), long_stream.begin(), long_stream.end());
  three.insert(three.end(), empty.begin(), empty.end());
  Seed("coded_streams", "three-streams", three);
  std::vector<uint8_t> skipped = {5, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD};
  skipped.insert(skipped.end(), runs.begin(), runs.end());
  Seed("coded_streams", "mode-zero-then-runs", skipped);
  std::vector<uint8_t> cut = long_stream;
  cut.resize(cut.size() / 2);
  Seed("coded_streams", "cut-data", cut);
}

// A recorder's nine streams of 60 frames each (every stream its own run of
// changes), exported in order, behind the mask byte of the playback target:
// nothing left out, stream 5 left out, the steering pair left out, streams
// 0 to 7 left out.
void RecorderPlaybackSeeds() {
  constexpr uint32_t kStore = 0x41000000, kData = 0x41100000;
  game::WriteStreamCodeImageData();
  game::ConstructStreamStore(kStore);
  game::InitStreamStore(kStore, kData, game::kMaxStreamBlocks);
  std::vector<uint8_t> streams;
  for (uint32_t n = 0; n < game::kRecorderStreams; ++n) {
    game::OpenWriteStream(kStore, n, 1);
    for (uint32_t f = 0; f < 60; ++f) game::WriteStreamByte(kStore, n, f % (n + 2) == 0 ? (f * 7 + n) & 0xFF : 0);
    game::FlushStreamRun(kStore, n);
    game::BeginStreamExport(kStore, n);
    const uint32_t size = game::GetStreamExportSize(kStore, n);
    for (uint32_t i = 0; i < size; ++i) streams.push_back(uint8_t(game::ReadStreamExportByte(kStore, n)));
  }
  for (const auto& [name, mask] : std::vector<std::pair<std::string, uint8_t>>{
           {"all-streams", 0x00}, {"without-stream-5", 0x20}, {"without-the-steering", 0x0C}, {"only-stream-8", 0xFF}}) {
    std::vector<uint8_t> input = {mask};
    input.insert(input.end(), streams.begin(), streams.end());
    Seed("recorder_playback", name, input);
  }
}

// Captures written by the capture writer: race kind 0 with a recording in
// the first slot store, race kind 3 with both players' recordings, and a
// kind-0 capture cut inside its set-up chunk.
void RaceCaptureSeeds() {
  constexpr uint32_t kBuffer = 0x42000000, kSizeWord = 0x42100000;
  game::WriteStreamCodeImageData();
  game::WriteStreamCoderClassTable();
  game::ConstructGameStateObject(game::kGameStateObjectAddress);
  const uint32_t gs = game::kGameStateObjectAddress;
  for (uint32_t i = 0; i < game::kGameRaceSetupSize; ++i) rex::Store<uint8_t>(game::kGameStateRaceSetupAddress + i, uint8_t(i * 13));
  for (int32_t s = 0; s < 2; ++s) {
    game::GameRaceSetup().slotStoreBlocks[s] = game::GameSlotStoreAddress(gs, s);
    const uint32_t store = game::RecorderStore(game::GameSlotStoreAddress(gs, s));
    game::OpenWriteStream(store, 0, 1);
    for (uint32_t i = 0; i < 200; ++i) game::WriteStreamByte(store, 0, i % 7 == 0 ? i : 0);
    game::FlushStreamRun(store, 0);
  }
  auto capture = [&](uint32_t kind) {
    game::GameRaceSetup().event.raceKind = kind;
    rex::Store<uint32_t>(kSizeWord, 0x10000);
    game::WriteRaceCapture(kBuffer, kSizeWord);
    std::vector<uint8_t> out(rex::Load<uint32_t>(kSizeWord));
    std::memcpy(out.data(), rex::GuestToHost(kBuffer), out.size());
    return out;
  };
  const std::vector<uint8_t> one = capture(0);
  Seed("race_capture", "kind-0", one);
  Seed("race_capture", "kind-3-two-players", capture(3));
  Seed("race_capture", "cut-set-up", std::vector<uint8_t>(one.begin(), one.begin() + 40));
}

// The vertex assembly target's input (its header says the fields): a quad
// list of float3 positions and colours, an indexed strip with a negative base
// vertex over two streams, a rectangle list, and a draw whose element type is
// unknown.
void VertexAssemblySeeds() {
  using vk8fuzz::PutU16;
  using vk8fuzz::PutU32;
  struct Element {
    uint8_t stream;
    uint16_t offset;
    uint8_t type, usage, usage_index;  // type: 0-7 float1-4, colour, ubyte4, half2, 10:10:10
  };
  auto input = [](uint8_t primitive, uint16_t count, uint16_t first_vertex, int16_t base_vertex, bool indexed,
                  uint16_t first_index, const std::vector<Element>& elements,
                  const std::vector<std::pair<uint16_t, std::string>>& streams, const std::string& indices) {
    std::string out(1, char(primitive));
    PutU16(out, count);
    PutU16(out, first_vertex);
    PutU16(out, uint16_t(base_vertex));
    out += char(indexed ? 1 : 0);
    PutU16(out, first_index);
    out += char(elements.size());
    for (const Element& e : elements) {
      out += char(e.stream);
      PutU16(out, e.offset);
      out += char(e.type);
      out += char(e.usage);
      out += char(e.usage_index);
    }
    out += char(streams.size());
    for (const auto& [stride, bytes] : streams) {
      PutU16(out, stride);
      PutU16(out, uint16_t(bytes.size()));
      out += bytes;
    }
    return out + indices;
  };
  auto floats = [](std::initializer_list<float> values) {
    std::string out;
    for (float v : values) PutU32(out, std::bit_cast<uint32_t>(v));
    return out;
  };
  constexpr uint8_t kPosition = 0, kNormal = 3, kTexCoord = 5, kColour = 10;
  std::string quad;
  for (int i = 0; i < 4; ++i) {
    quad += floats({float(i & 1), float(i >> 1), 0.5f});
    PutU32(quad, 0xFF000000u | uint32_t(i) * 0x40);
  }
  Seed("vertex_assembly", "quad-list-float3-colour",
       input(13, 4, 0, 0, false, 0, {{0, 0, 2, kPosition, 0}, {0, 12, 4, kColour, 0}}, {{16, quad}}, ""));
  std::string positions = floats({0, 0, 1, 0, 0, 1, 1, 1, 2, 0});
  std::string texcoords;
  for (int i = 0; i < 5; ++i) PutU32(texcoords, 0x3C000000u | uint32_t(i) * 0x100);  // halves: 1 and a small value
  std::string strip_indices;
  for (uint16_t index : {1, 2, 3, 4, 5}) PutU16(strip_indices, index);
  Seed("vertex_assembly", "indexed-strip-two-streams",
       input(6, 5, 0, -1, true, 0, {{0, 0, 1, kPosition, 0}, {1, 0, 6, kTexCoord, 0}},
             {{8, positions}, {4, texcoords}}, strip_indices));
  std::string rect = floats({0, 0, 4, 0, 0, 4});
  std::string normals;
  for (int i = 0; i < 3; ++i) PutU32(normals, 0x1FF00000u);  // z = 511
  Seed("vertex_assembly", "rect-list-normals",
       input(8, 3, 0, 0, false, 0, {{0, 0, 1, kPosition, 0}, {1, 0, 7, kNormal, 0}}, {{8, rect}, {4, normals}}, ""));
  Seed("vertex_assembly", "unknown-element-type",
       input(4, 3, 0, 0, false, 0, {{0, 0, 9, kPosition, 0}}, {{8, rect}}, ""));
}

// Peer records: a racing client session with one peer dropping back to the
// lobby, flags 0xC5 and a role index past the last slot; a hosted ranked
// session in its start sub-state.
void PeerRecordSeeds() {
  const auto header = [](uint32_t state, uint8_t code, uint8_t flags, uint8_t role_index, uint8_t peers) {
    std::string s;
    vk8fuzz::PutU32(s, state);
    s += char(code);
    s += char(flags);
    s += char(role_index);
    s += char(peers);
    return s;
  };
  const auto record = [](uint64_t user, uint8_t code, uint8_t flags, const char* name) {
    std::string r(60, '\0');
    for (int i = 0; i < 8; ++i) r[std::size_t(i)] = char(user >> (56 - 8 * i));
    r[12] = char(code);
    r[13] = char(flags);
    r[20] = 0x05;
    std::memcpy(r.data() + 36, name, std::min<std::size_t>(std::strlen(name), 16));
    r[56] = 1;
    return r;
  };
  std::string racing = header(1, 7, 0x04, 1, 3);
  racing += record(0x901, 12, 0xC5, "sixteen-letters!");
  racing += record(0x902, 12, 0x3F, "p2");
  for (int i = 3; i <= 14; ++i) racing += std::string(60, '\0');
  racing += std::string("\x01\x0C\x01\x01\x02\x01", 6);
  Seed("peer_records", "racing-drop-out", racing);
  std::string hosted = header(1, 4, 0x01, 0, 2);
  hosted += record(0x901, 6, 0, "guest");
  for (int i = 2; i <= 14; ++i) hosted += std::string(60, '\0');
  hosted += std::string("\x00\x06\x00\x06\x00\x10", 6);
  Seed("peer_records", "hosted-start", hosted);
}

// Session datagrams: one seed per message type, each a sound datagram from
// 127.0.0.2 (type 13 with one descriptor, type 14 with three voice bytes),
// one seed of all sixteen in a row, and seeds of a session's traffic: the
// admitted client's (127.0.0.3) descriptor, clock request and heartbeats
// with a gap, the host's car state, and a reliable message repeated and
// acknowledged.
void SessionDatagramSeeds() {
  static const uint16_t kSizes[] = {98, 122, 95, 10, 18, 18, 18, 58, 40, 24, 26, 26, 38, 58, 11, 6};
  const auto datagram = [&](uint8_t type, uint32_t source, const std::string& payload) {
    const uint16_t size = kSizes[type];
    std::string d(std::size_t(size) + 2, '\0');
    d[0] = char(size >> 8);
    d[1] = char(size);
    d[2] = char(type);
    if (type == 13) d[17] = 1;
    if (type == 14) d[9] = 3;
    for (std::size_t i = 0; i < payload.size() && 8 + i < d.size(); ++i) d[8 + i] = payload[i];
    std::string s;
    vk8fuzz::PutU16(s, uint16_t(d.size()));
    vk8fuzz::PutU32(s, source);
    return s + d;
  };
  const auto words = [](std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values) vk8fuzz::PutU32(out, v);
    return out;
  };
  std::string all;
  for (uint8_t type = 0; type < 16; ++type) {
    const std::string s = datagram(type, 0x7F000002, "");
    Seed("session_datagrams", "type-" + std::to_string(type), s);
    all += s;
  }
  Seed("session_datagrams", "every-type", all);
  // The client's descriptor (user id 0x2000, key 1), a clock request and
  // heartbeats 5 and 900000.
  std::string client = datagram(12, 0x7F000003, words({0, 0x2000, 1, 0, 0, 0, 0, 0}));
  client += datagram(10, 0x7F000003, words({0xFFFFFFFF, 0xFFFFFFFF, 1000, 0xFFFFFFFF, 0xFFFFFFFF}));
  client += datagram(3, 0x7F000003, words({5}));
  client += datagram(3, 0x7F000003, words({900000}));
  Seed("session_datagrams", "client-traffic", client);
  // The host's car state (x and z near the bias) and shared block.
  std::string car(34, '\0');
  car[3] = 0x10;
  car[5] = 0x20;
  car[8] = 0x1F;
  Seed("session_datagrams", "host-car-state", datagram(8, 0x7F000002, car) + datagram(9, 0x7F000002, "\x04\x01"));
  // A session start (sequence 7 from the host's id) twice, then an
  // acknowledgement of it and one from a stranger.
  const std::string start = words({7, 0, 0x1000});
  std::string reliable = datagram(4, 0x7F000002, start) + datagram(4, 0x7F000002, start);
  reliable += datagram(6, 0x7F000003, start) + datagram(6, 0x7F000009, start);
  Seed("session_datagrams", "repeated-start", reliable);
  // The membership messages (types 0 to 7) from the host, both members and
  // a stranger: a join request of user id 0x4000 (named "Joiner"), an
  // announcement of 0x5000, a start, a confirmation and departures of the
  // other member (0x3000), each with its sequence and sender id.
  std::string request(92, '\0');
  // The name's units, big-endian.
  const std::string joiner = std::string("\0J\0o\0i\0n\0e\0r", 12);
  request.replace(36, joiner.size(), joiner);
  request.replace(68, 8, words({0, 0x4000}));
  request.replace(80, 4, words({21}));
  std::string announcement(89, '\0');
  announcement.replace(68, 8, words({0, 0x5000}));
  announcement.replace(76, 4, words({22}));
  announcement[88] = 1;
  std::string departure(52, '\0');
  departure.replace(32, 8, words({0, 0x3000}));
  departure.replace(40, 4, words({23}));
  std::string membership;
  for (uint32_t source : {0x7F000002u, 0x7F000003u, 0x7F000004u, 0x7F000009u}) {
    membership += datagram(0, source, request) + datagram(2, source, announcement);
    membership += datagram(4, source, words({24, 0, 0x1000})) + datagram(5, source, words({25, 0, 0x2000}));
    membership += datagram(7, source, departure) + datagram(3, source, words({2}));
  }
  Seed("session_datagrams", "membership-from-everyone", membership);
  // Fifteen announcements from the host: the fifteenth finds the list full.
  std::string many;
  for (uint32_t i = 0; i < 15; ++i) {
    std::string a = announcement;
    a.replace(68, 8, words({0, 0x6000 + i}));
    a.replace(76, 4, words({100 + i}));
    many += datagram(2, 0x7F000002, a);
  }
  Seed("session_datagrams", "fifteen-announcements", many);
}

// Session service results: a byte of game type, a byte of results asked
// (mod 16, plus 1), the search buffer (16-bit length first) at 0x40010000,
// then the registration buffer at 0x40030000.
void SessionServiceResultSeeds() {
  constexpr uint32_t kSearch = 0x40010000, kRegistration = 0x40030000;
  const auto be32 = [](std::string& s, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
  };
  const auto input = [](uint8_t gameType, uint8_t asked, const std::string& search, const std::string& registration) {
    std::string s;
    s += char(gameType);
    s += char(asked - 1);
    vk8fuzz::PutU16(s, uint16_t(search.size()));
    return s + search + registration;
  };
  // Two sessions found of two asked, their hosts at .2 and .3.
  std::string search(8 + 2 * 894, '\0');
  be32(search, 0, 2);
  be32(search, 4, kSearch + 8);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t r = 8 + 92 * i;
    be32(search, r + 4, 0x100 + i);          // the session id's low word
    be32(search, r + 8, 0x7F000002 + i);     // the host's address
    be32(search, r + 60, 3);                 // open public
    be32(search, r + 72, 1);                 // filled private
  }
  // Two registrants naming members 0x100 and 0x102.
  std::string registration(8 + 2 * 24 + 2 * 8, '\0');
  be32(registration, 0, 2);
  be32(registration, 4, kRegistration + 8);
  for (uint32_t i = 0; i < 2; ++i) {
    be32(registration, 8 + 24 * i + 12, 1);
    be32(registration, 8 + 24 * i + 16, kRegistration + 8 + 48 + 8 * i);
    be32(registration, 8 + 48 + 8 * i + 4, 0x100 + 2 * i);
  }
  Seed("session_service_results", "two-found-two-registered", input(1, 2, search, registration));
  // The service claims more sessions than asked; 17 registrants.
  std::string claims = search;
  be32(claims, 0, 40);
  std::string seventeen(8 + 17 * 32, '\0');
  be32(seventeen, 0, 17);
  be32(seventeen, 4, kRegistration + 8);
  Seed("session_service_results", "claims-beyond-asked", input(0, 2, claims, seventeen));
  // Pointers outside both buffers.
  std::string outside = search;
  be32(outside, 4, kSearch + 0x8000);
  std::string astray = registration;
  be32(astray, 8 + 24 + 16, kRegistration + 0x4000);
  Seed("session_service_results", "pointers-outside", input(1, 2, outside, astray));
}

// Peer events: a flag byte, the manager's state, sub-state and local player
// state, the status record's 20 wire bytes, 14 peer records, then events
// (kind, key). A host whose two peers join, one of them twice, and leave, an
// event for a key no slot holds; a client decoding the host's settings and
// race step.
void PeerEventSeeds() {
  const auto header = [](uint8_t flags, uint8_t state, uint8_t sub_state, uint8_t local, uint8_t session_state,
                         uint8_t peers) {
    std::string s;
    s += char(flags);
    s += char(state);
    s += char(sub_state);
    s += char(local);
    std::string wire(20, '\0');
    wire[4] = char(session_state);
    wire[6] = char(0x35);
    wire[7] = char(0x2B);
    wire[8] = char(4);
    wire[9] = char(peers);
    return s + wire;
  };
  const auto record = [](uint64_t user, int32_t key, uint8_t code, const char* name) {
    std::string r(60, '\0');
    for (int i = 0; i < 8; ++i) r[std::size_t(i)] = char(user >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i) r[std::size_t(8 + i)] = char(uint32_t(key) >> (24 - 8 * i));
    r[12] = char(code);
    r[13] = char(0xC5);
    r[20] = 0x05;
    r[35] = char(3);  // an address, which the target keeps on the loopback range
    std::memcpy(r.data() + 36, name, std::min<std::size_t>(std::strlen(name), 16));
    r[56] = 1;
    return r;
  };
  const auto event = [](uint8_t kind, int32_t key) {
    std::string e(1, char(kind));
    vk8fuzz::PutU32(e, uint32_t(key));
    return e;
  };
  std::string hosted = header(0x01, 1, 1, 2, 4, 3);
  hosted += record(0x903, 3, 6, "sixteen-letters!");
  for (int i = 2; i <= 13; ++i) hosted += std::string(60, '\0');
  hosted += record(0x90E, 14, 6, "Fourteen");
  hosted += event(0, 3) + event(0, 14) + event(0, 14) + event(0, 99) + event(1, 3) + event(2, 0) + event(1, 14);
  Seed("peer_events", "host-joins-and-leaves", hosted);
  std::string client = header(0x02, 1, 5, 7, 8, 2);
  client += record(0x900, 0, 10, "Host");
  for (int i = 2; i <= 14; ++i) client += std::string(60, '\0');
  client += event(2, 0) + event(0, 0) + event(3, 0) + event(1, 7);
  Seed("peer_events", "client-race-step", client);
}

// Session search results: a settings byte, the player's result value and a
// result buffer whose addresses lie at 0x40010000 (the target's place for
// it): the header, 92-byte results, then their property and context lists.
void SessionSearchResultSeeds() {
  constexpr uint32_t kBuffer = 0x40010000;
  struct Result {
    uint32_t slots[4];
    std::vector<std::pair<uint32_t, uint32_t>> properties, contexts;
  };
  auto buffer = [&](const std::vector<Result>& results, uint32_t count) {
    std::string out;
    vk8fuzz::PutU32(out, count);
    vk8fuzz::PutU32(out, kBuffer + 8);
    uint32_t lists = kBuffer + 8 + 92 * uint32_t(results.size());
    std::string tail;
    for (const Result& r : results) {
      out += std::string(60, '\x11');
      for (uint32_t v : r.slots) vk8fuzz::PutU32(out, v);
      vk8fuzz::PutU32(out, uint32_t(r.properties.size()));
      vk8fuzz::PutU32(out, uint32_t(r.contexts.size()));
      vk8fuzz::PutU32(out, r.properties.empty() ? 0 : lists);
      lists += 24 * uint32_t(r.properties.size());
      vk8fuzz::PutU32(out, r.contexts.empty() ? 0 : lists);
      lists += 8 * uint32_t(r.contexts.size());
      for (const auto& [id, value] : r.properties) {
        vk8fuzz::PutU32(tail, id);
        vk8fuzz::PutU32(tail, 0);
        tail += std::string("\x01\0\0\0\0\0\0\0", 8);
        vk8fuzz::PutU32(tail, value);
        vk8fuzz::PutU32(tail, 0);
      }
      for (const auto& [id, value] : r.contexts) {
        vk8fuzz::PutU32(tail, id);
        vk8fuzz::PutU32(tail, value);
      }
    }
    return out + tail;
  };
  auto input = [&](uint8_t settings, uint32_t mine, const std::string& bytes) {
    std::string out(1, char(settings));
    vk8fuzz::PutU32(out, mine);
    return out + bytes;
  };
  // Ranked, filter mode 0 around 5000.
  const std::vector<Result> ranked = {{{3, 1, 1, 1}, {{0x10000012, 3999}}, {}},
                                      {{3, 1, 1, 1}, {{0x10000012, 4000}}, {}},
                                      {{3, 1, 1, 1}, {{0x10000012, 6000}}, {{12, 0}}},
                                      {{3, 1, 1, 1}, {{0x1000001A, 8}}, {}}};
  Seed("session_search_results", "ranked-filter", input(0x00, 5000, buffer(ranked, 4)));
  // Standard, the quick match's passes.
  const std::vector<Result> quick = {{{9, 0, 0, 0}, {}, {{12, 0}, {13, 2}, {17, 1}, {18, 1}}},
                                     {{9, 0, 0, 0}, {}, {{12, 0}, {18, 1}}},
                                     {{4, 2, 1, 1}, {}, {{13, 2}}},
                                     {{1, 0, 0, 0}, {}, {}}};
  Seed("session_search_results", "quick-match", input(0x0F, 0, buffer(quick, 4)));
  // More results counted than the buffer holds, and lists leaving it.
  std::string outside = buffer(ranked, 40);
  vk8fuzz::PutU32(outside, 0);
  outside.replace(8 + 84, 4, std::string("\xFF\xFF\xFF\xF0", 4));
  Seed("session_search_results", "beyond-the-buffer", input(0x02, 100, outside));
}

// Intra and non-intra blocks: a flag byte, then block data.
void IntraBlockSeeds() {
  struct Stream {
    const char* name;
    uint8_t flags;
    const char* bits;
  };
  const Stream streams[] = {
      {"short-codes", 0x08, "100 110 10 01 11 111 0100 0 10 100 10 100 10 00 011 1 10 00 10"},
      {"escapes-and-long", 0x40,
       "1111 110 0000 0000 000001 000011 00000101 000001 000000 10000000 00000001 0000 0000 0111 11 0 "
       "0000 0000 0001 0011 1 10 100 0010 0110 0 0010 0001 1 10 100 10 01 10 10 01 10 10"},
      {"d-picture", 0x09, "01 10 1 100 1 101 011 1 00 1 00 1 01 01 1"},
      {"eleven-bit-dc", 0x0A, "1111 1111 11 000000 00001 10 110 011 10 00 10 100 10 1110 0101 10 00 10"},
  };
  for (const Stream& s : streams) {
    vk8test::BitWriter w;
    w.Put(s.bits);
    w.AlignByte();
    std::vector<uint8_t> bytes{s.flags};
    bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
    Seed("intra_blocks", s.name, bytes);
  }
}

// A movie's sound for the track demultiplexer (after the options byte): a
// two-track container of padded chunks ending in an end chunk, fed in pieces
// of 1,024 bytes; headerless data, fed in pieces of 16 and going on past ends.
void SoundContainerSeeds() {
  vk8test::ContainerHeaderLayout header;
  header.regions = {{0, 0, 0, 0}};
  header.extras = {{0, 1, 0, 0}};
  header.tracks = {{48000, 2}, {48000, 2}};
  std::string container = std::string(1, char(5 << 1)) + vk8test::MakeContainerHeader(header);
  for (int i = 0; i < 12; ++i) {
    container += vk8test::MakeDataChunk(uint8_t(i % 2), vk8test::TrackBytes(uint8_t(i % 2), 500 + 300 * std::size_t(i)),
                                        i * 17, i);
  }
  container += vk8test::MakeEndChunk();
  Seed("sound_container", "two-track-container", container);
  Seed("sound_container", "headerless", std::string(1, char((2 << 1) | 1)) + vk8test::TrackBytes(0, 9000));
  // Three stereo ADPCM tracks of 2,000 samples, in chunks of 1,000 bytes
  // taken in turn, for the whole player (pieces of 1,024, stopping at the end
  // chunk).
  vk8test::ContainerHeaderLayout three;
  three.regions = {{0, 0, 0, 0}};
  three.extras = {{0, 1, 0, 0}};
  three.tracks = {{48000, 2}, {48000, 2}, {48000, 2}};
  std::string tracks[3];
  for (int i = 0; i < 3; ++i) {
    vk8test::AdpcmStreamLayout layout;
    layout.channels = 2;
    layout.sampleRate = 48000;
    layout.totalFrames = 2000;
    vk8test::AdpcmCoding coding;
    coding.coefficient1 = 7334;
    coding.coefficient2 = -3283;
    tracks[i] = vk8test::MakeAdpcmStreamHeader(layout) +
                vk8test::EncodeAdpcm({vk8test::SweepSignal(2000, 48000, 12000),
                                      vk8test::NoiseSignal(2000, uint32_t(i + 1), 8000)},
                                     coding) +
                vk8test::MakeAdpcmEndChunk();
  }
  std::string played = std::string(1, char(5 << 1)) + vk8test::MakeContainerHeader(three);
  for (std::size_t at = 0; at < tracks[0].size(); at += 1000) {
    for (int i = 0; i < 3; ++i) played += vk8test::MakeDataChunk(uint8_t(i), tracks[i].substr(at, 1000));
  }
  Seed("sound_container", "three-adpcm-tracks", played + vk8test::MakeEndChunk());
}

// Sound tracks for a sound decoder (after the options byte): an ADPCM stereo
// stream of version 4 with scramble mode 16 and a loop, in blocks of 512
// bytes with the downmix; a 16-bit stereo WAVE, a raw PCM, an 8-bit AIFF
// (4,096 header bytes) and a mu-law ".snd" track; the same tracks as
// streams for a stream decoder.
void SoundHeaderSeeds() {
  // Each track seeds the stream decoder too (its options: pieces of 1,024
  // bytes, skip zero fill, two channels).
  const auto both = [](const char* name, int header_options, const std::string& track) {
    Seed("sound_headers", name, std::string(1, char(header_options)) + track);
    Seed("sound_stream", name, std::string(1, char((5 << 1) | 1)) + track);
  };
  vk8test::AdpcmStreamLayout layout;
  layout.channels = 2;
  layout.version = 4;
  layout.scrambleMode = 16;
  layout.totalFrames = 1000;
  layout.loopFlag = 1;
  layout.loopStart = 100;
  layout.loopEnd = 900;
  layout.info = true;
  vk8test::AdpcmCoding coding;
  coding.coefficient1 = 7334;
  coding.coefficient2 = -3283;
  const std::string frames = vk8test::EncodeAdpcm(
      {vk8test::SweepSignal(1000, 44100, 15000), vk8test::NoiseSignal(1000, 9, 5000)}, coding);
  both("adpcm-stereo", 5 | 8, vk8test::MakeAdpcmStreamHeader(layout) + frames + vk8test::MakeAdpcmEndChunk());
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
    return s;
  };
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += char(v >> (8 * i));
    return s;
  };
  std::string samples(1600, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = char(i * 37 + i / 7);
  both("wave-16-stereo", 2, "RIFF" + le(36 + 1600, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
           le(22050, 4) + le(88200, 4) + le(4, 2) + le(16, 2) + "data" + le(1600, 4) + samples);
  std::string raw(64, '\0');
  std::memcpy(raw.data(), "RPCM", 4);
  raw[7] = 4;
  raw[9] = 1;
  raw.replace(12, 4, be(800, 4));
  raw.replace(42, 2, be(32000, 2));
  both("raw-pcm", 1, raw + samples.substr(0, 800));
  std::string aiff = "COMM" + be(18, 4) + be(2, 2) + be(400, 4) + be(8, 2) + be(0x400E, 2) + be(0xAC44, 2) +
                     std::string(6, '\0') + "SSND" + be(8 + 800, 4) + be(0, 4) + be(0, 4) + samples.substr(0, 800);
  aiff = "FORM" + be(uint32_t(4 + aiff.size()), 4) + "AIFF" + aiff;
  aiff.resize(4096, '\0');
  both("aiff-8-stereo", 7, aiff);
  both("snd-mu-law", 0, ".snd" + be(24, 4) + be(800, 4) + be(1, 4) + be(8000, 4) + be(1, 4) +
           samples.substr(0, 800));
  // A mono track looping over frames 32 to 93 (samples 1,024 to 3,008) as a
  // sector reader delivers it: up to the sector after the loop end, then
  // three times from the loop start to that sector, then the rest of the
  // file; for the stream played through a mono output (pieces of 1,024).
  vk8test::AdpcmStreamLayout loop;
  loop.totalFrames = 4000;
  loop.loopFlag = 1;
  loop.loopStart = 1024;
  loop.loopEnd = 3008;
  const std::size_t header = vk8test::MakeAdpcmStreamHeader(loop).size();
  loop.loopStartByte = int32_t(header + 32 * 18);
  loop.loopEndByte = int32_t(header + 94 * 18);
  vk8test::AdpcmCoding mono;
  mono.coefficient1 = 7334;
  mono.coefficient2 = -3283;
  const std::string track = vk8test::MakeAdpcmStreamHeader(loop) +
                            vk8test::EncodeAdpcm({vk8test::SweepSignal(4000, 44100, 15000)}, mono) +
                            vk8test::MakeAdpcmEndChunk();
  const std::size_t sector_end = (std::size_t(loop.loopEndByte) + 2047) / 2048 * 2048;
  const std::string body = track.substr(std::size_t(loop.loopStartByte), sector_end - std::size_t(loop.loopStartByte));
  Seed("sound_stream", "adpcm-mono-loop-as-read",
       std::string(1, char((5 << 1) | 1 | 0x10)) + track.substr(0, sector_end) + body + body + body +
           track.substr(sector_end));
}

// Movie bytes of the decoder-side glue: a header with the hook settings
// block and its two sub-blocks, one whose stop name comes first, one whose
// The stream clocks' times: a drop-frame time code at 29.97 and one whose
// rate has no drop counting, a time stamp, a clock reading with a picture
// in the pacing window and one with zero scales, a multiply-divide at the
// 64-bit limits; then a log format with conversions the log does not know.
void StreamTimesSeeds() {
  using vk8fuzz::PutU16;
  using vk8fuzz::PutU32;
  const auto time_code = [](uint32_t rate, uint32_t drop, uint32_t minutes, uint32_t frames) {
    std::string r(1, char(4));
    for (const uint32_t word : {rate, drop, 0u, minutes, 0u, frames, 0u}) PutU32(r, word);
    PutU16(r, 1);
    return r;
  };
  const auto pacing = [](uint32_t time, uint32_t scale, uint32_t picture) {
    std::string r(1, char(2));
    for (const uint32_t word : {time, scale, 1u}) PutU32(r, word);
    r += char(1);
    PutU32(r, 1000);
    r += char(1);
    PutU32(r, 59940);
    r += char(4);  // option 15 = 2
    for (const uint32_t word : {167u, 0u, 0xFFFFFFFCu, 1u, 0xFFFFFFFFu, picture, scale}) PutU32(r, word);
    return r;
  };
  std::string stamp(1, char(1));
  for (const uint32_t word : {0u, 270000u, 59940u}) PutU32(stamp, word);
  std::string ratio(1, char(3));
  for (const uint32_t word : {0x80000000u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 0u}) PutU32(ratio, word);
  Seed("stream_times", "times", time_code(4, 1, 1, 2) + time_code(3, 1, 0, 0) + stamp + pacing(1000, 1000, 1005) +
                                    pacing(0, 0, 0) + ratio + std::string(1, '\0') + "%08X %d s %-5u|%05x %s %n %%\n");
  Seed("stream_times", "long-format", std::string(1, '\0') + std::string(200, 'x') + "%32d%32d%32d%32d%d%d%d");
}

// settings block passes the end; user data with two signature blocks (the
// second cut short); a name with its marker.
void DecoderHookSeeds() {
  const auto entry = [](const std::string& name, const std::string& data) {
    char size[9];
    std::snprintf(size, sizeof(size), "%08zX", data.size());
    return (name + std::string(8, ' ')).substr(0, 8) + size + data;
  };
  const std::string settings = entry(game::kHookSecondSubName, "bb") + entry(game::kHookFirstSubName, "aaaa");
  Seed("decoder_hook_data", "header", entry("OTHERXX", "xyz") + entry(game::kHookSettingsName, settings));
  Seed("decoder_hook_data", "stop-first", entry(game::kHookStopNameText, "") + entry(game::kHookSettingsName, settings));
  Seed("decoder_hook_data", "settings-past-the-end",
       std::string(game::kHookSettingsName) + " 00001000" + entry(game::kHookFirstSubName, "a"));
  const std::string block = std::string(game::kUserDataSignatureBytes, 8) + std::string(27, 'b');
  Seed("decoder_hook_data", "user-data", "xx" + block + "y" + block.substr(0, 30));
  std::string name(24, 'n');
  name[18] = game::kNameMarker;
  Seed("decoder_hook_data", "name-marker", name);
  // A named-block ring's data: a block with the hook's header entry (whose
  // settings block is the one above) after other entries; a block larger
  // than the copy buffer; the stop tag first; a size past the data.
  const std::string header = entry(game::kHookSettingsName, settings);
  const std::string named = entry("OTHER", "xx") + entry(game::kNamedEntryTag, header);
  Seed("movie_named_blocks", "block", entry("PADDING", "0123") + entry(game::kNamedBlockTag, named) + "tail");
  Seed("movie_named_blocks", "large-block", entry(game::kNamedBlockTag, std::string(300, 'b')));
  Seed("movie_named_blocks", "stop-first", entry(game::kNamedStopTag, "") + entry(game::kNamedBlockTag, named));
  Seed("movie_named_blocks", "size-past-the-end", std::string(game::kNamedBlockTag, 8) + "00001000" + named);
}

// Video elementary streams: whole pictures (the 32 x 32 I, P, B stream;
// with matrices and a tagged user-data field), pictures after a sequence of
// the input's size, D-picture slices.
void VideoSeeds() {
  Seed("video_headers", "ipb-32x32", vk8test::SmallIpbStream());
  Seed("video_headers_memory", "ipb-32x32", vk8test::SmallIpbStream());
  vk8test::VideoStreamWriter tagged;
  std::vector<uint8_t> matrix(64);
  for (int i = 0; i < 64; ++i) matrix[size_t(i)] = uint8_t(8 + i);
  tagged.Sequence(48, 32, matrix, matrix);
  tagged.StartCode(0xB2);
  const char record[40] = "DCPREC\0\0\0\0\0\0\0\0\0\0 1";
  for (char c : record) tagged.bits().Put(uint8_t(c), 8);
  std::vector<uint8_t> bytes = tagged.bytes();
  const std::vector<uint8_t> pictures = vk8test::SmallIpbStream();
  bytes.insert(bytes.end(), pictures.begin() + 12, pictures.end());  // its pictures without its sequence header
  Seed("video_headers", "matrices-user-data", bytes);
  Seed("video_headers_memory", "matrices-user-data", bytes);
  std::vector<uint8_t> sized = {0x00, 0x1F, 0x00, 0x1F};  // 32 x 32
  sized.insert(sized.end(), pictures.begin() + 12, pictures.end());
  Seed("mpeg_pictures", "ipb-32x32", sized);
  vk8test::VideoStreamWriter intra;
  intra.Picture(0, 1);
  for (uint32_t row = 1; row <= 3; ++row) {
    intra.Slice(row);
    for (int mb = 0; mb < 4; ++mb) {
      intra.Code("1 1");
      intra.IntraDcBlocks(mb == 0 ? 10 * int(row) : 0);
    }
  }
  intra.SequenceEnd();
  std::vector<uint8_t> intra_bytes = {0x00, 0x3F, 0x00, 0x2F};  // 64 x 48
  intra_bytes.insert(intra_bytes.end(), intra.bytes().begin(), intra.bytes().end());
  Seed("mpeg_pictures", "intra-64x48", intra_bytes);
  vk8test::VideoStreamWriter d;
  for (uint32_t row = 1; row <= 3; ++row) {
    d.Slice(row);
    for (int mb = 0; mb < 4; ++mb) {
      d.Code("1 1");
      d.IntraDcBlocks(mb == 0 ? 5 : 0, 0, 0, false);
      d.Code("1");  // end_of_macroblock
    }
  }
  d.SequenceEnd();
  Seed("d_slices", "three-rows", d.bytes());
  vk8test::VideoStreamWriter escapes;
  escapes.Slice(1);
  escapes.Code("1 1");
  escapes.IntraDcBlocks(3, 0, 0, false);
  escapes.Code("1 0000 0001 000 0000 0001 111 011 1");  // escape, stuffing, increment 2
  escapes.IntraDcBlocks(0, 0, 0, false);
  escapes.Code("0");
  escapes.StartCode(0x00);
  Seed("d_slices", "escape-stuffing", escapes.bytes());
}

// System streams: a pack with a system header and packets of two streams
// (time stamps, stuffing, padding, private stream 2), an end code.
void SystemStreamSeeds() {
  using namespace systemtest;
  Bytes stream = PackHeader(3600, 2520);
  Append(stream, SystemHeader(2520, 1, 1, {{0xE0, 1, 46}, {0xC0, 0, 32}}));
  PacketFields video;
  video.std_scale = 1;
  video.std_size = 46;
  video.pts = 9000;
  video.dts = 6000;
  Append(stream, Packet(video, {0x00, 0x00, 0x01, 0xB3, 0x14, 0x00, 0xF0, 0x13, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0F}));
  PacketFields audio;
  audio.id = 0xC0;
  audio.stuffing = 2;
  audio.pts = 9000;
  Append(stream, Packet(audio, Bytes(20, 0x55)));
  Append(stream, PackHeader(7200, 2520));
  PacketFields private2;
  private2.id = 0xBF;
  Append(stream, Packet(private2, Bytes(16, 0x11)));
  PacketFields padding;
  padding.id = 0xBE;
  Append(stream, Packet(padding, Bytes(12, 0xFF)));
  Append(stream, {0x00, 0x00, 0x01, 0xB9});
  Seed("system_stream", "two-streams", stream);
  Bytes garbage = {0x12, 0x00, 0x00, 0x01, 0x47};
  Append(garbage, stream);
  garbage.resize(garbage.size() - 9);
  Seed("system_stream", "garbage-and-cut", garbage);
  // The folder's movie: its header pack and the next two packs.
  std::string problem;
  const std::string folder = gamefolder::SceneMovieBytes(problem);
  if (!folder.empty()) Seed("system_stream", "folder-movie-head", folder.substr(0, 3 * 2048));
  // libavformat's streams of one and of two elementary streams.
  vk8test::MpegStreamOptions options;
  options.pictures = 3;
  options.width = 16;
  options.height = 16;
  const vk8test::MpegStreams one = vk8test::MakeSystemStream(options);
  if (one.problem.empty()) Seed("system_stream", "libavformat-video", one.system);
  options.audio = true;
  const vk8test::MpegStreams both = vk8test::MakeSystemStream(options);
  if (both.problem.empty()) Seed("system_stream", "libavformat-video-sound", both.system);
  // The demultiplexer's step: the folder's movie (its first 16 sectors) and
  // libavformat's streams of one video stream and of two video streams
  // with sound.
  if (!folder.empty()) Seed("movie_demux", "folder-movie", folder.substr(0, 16 * 2048));
  // subtitled.mpg's first 64 sectors: the sound (0xC0) and the extra
  // output's three-track container (0xC1) beside the video.
  const std::string subtitled = gamefolder::SceneMovieBytes(problem, true);
  if (!subtitled.empty()) Seed("movie_demux", "subtitled-movie", subtitled.substr(0, 64 * 2048));
  vk8test::MpegStreamOptions small;
  small.pictures = 6;
  small.width = 32;
  small.height = 32;
  const vk8test::MpegStreams one_video = vk8test::MakeSystemStream(small);
  if (one_video.problem.empty()) Seed("movie_demux", "one-video", one_video.system);
  small.audio = true;
  small.video_streams = 2;
  const vk8test::MpegStreams mixed = vk8test::MakeSystemStream(small);
  if (mixed.problem.empty()) Seed("movie_demux", "two-videos-one-audio", mixed.system);
}

// Video elementary streams for the video decode loop: the first byte
// chooses the slots (0: none), then the stream.
void VideoDecodeLoopSeeds() {
  const std::string end("\0\0\1\xB7", 4);
  vk8test::MpegStreamOptions options;
  options.pictures = 8;
  options.width = 48;
  options.height = 32;
  options.gop_size = 4;
  const vk8test::MpegStreams small = vk8test::MakeSystemStream(options);
  if (!small.problem.empty()) return;
  Seed("video_decode_loop", "ipb-48x32", std::string(1, '\0') + small.video + end);
  // Two sequences, the second continued with slot 49.
  Seed("video_decode_loop", "two-sequences-slot49", std::string(1, '\1') + small.video + end + small.video + end);
  // Bytes before the first start code, no end code, B pictures skipped.
  Seed("video_decode_loop", "garbage-no-end", std::string(1, '\4') + "\x12\x00\x00\x01\x47" + small.video);
  options.width = 33;
  options.height = 17;
  const vk8test::MpegStreams odd = vk8test::MakeSystemStream(options);
  if (odd.problem.empty()) Seed("video_decode_loop", "ipb-33x17-then-48x32", std::string(1, '\1') + odd.video + end + small.video);
}

// The arcade images' spans: the game folder's four images at their places,
// and one whose second token copies from before its region. The arcade
// machine's input: a small program of the target's blocks (mode 2
// interrupts through 0x3FFA, a copy, stores, a call and return, a loop),
// table words of 0 and of addresses nothing answers at, and some RAM.
void ArcadeSeeds() {
  vk8test::ArcadeImageData data;
  std::string problem;
  if (!gamefolder::ArcadeProgramData(data, problem)) std::abort();
  std::string spans(game::kArcadeImageSourcesEnd - game::kArcadeImageSources[0], '\0');
  for (uint32_t k = 0; k < 4; ++k) {
    spans.replace(game::kArcadeImageSources[k] - game::kArcadeImageSources[0], data.images[k].size(), data.images[k]);
  }
  Seed("arcade_images", "folder", spans);
  const std::vector<vk8test::ArcadeToken> bad = {{0, 0, 1}, {400, 20, 2}, {510, 3, 3}};
  Seed("arcade_images", "copy-before-region", vk8test::ArcadeImageBytes(16384, bad));

  std::string in;
  in.push_back(char(0x36));
  vk8fuzz::PutU16(in, 64);
  for (int i = 0; i < 64; ++i) in.push_back(char(i * 3));
  // (pc, kind): 0 store, 1 jump, 2 call, 3 return, 4 IM/EI/HALT, 5 output,
  // 6 copy, 7 words; 8 a zero word, 20 and 200 nothing answers.
  const std::vector<std::pair<uint16_t, uint8_t>> table = {
      {0x0000, 4}, {0x0002, 0}, {0x0006, 5}, {0x000A, 6}, {0x0012, 0}, {0x0016, 7}, {0x001C, 2},
      {0x001F, 1}, {0x0030, 3}, {0x0040, 0}, {0x0044, 3}, {0x0050, 8}, {0x0060, 20}, {0x0070, 200}};
  vk8fuzz::PutU16(in, uint16_t(table.size()));
  for (auto [pc, kind] : table) {
    vk8fuzz::PutU16(in, pc);
    in.push_back(char(kind));
  }
  std::string program(0x4000, '\0');
  auto put = [&](uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) program[at++] = char(b);
  };
  put(0x0000, {0, 0x02});                          // IM 2, EI
  put(0x0002, {0, 0x00, 0x50, 0x01});              // latch 0 on
  put(0x0006, {0, 0xFA});                          // the vector byte 0xFA
  put(0x000A, {0, 0x00, 0x00, 0x00, 0x40, 0x1F});  // copy 32 bytes from 0x0000 to 0x4000
  put(0x0012, {0, 0xC0, 0x50, 0x00});              // the watchdog
  put(0x0016, {0, 0x00, 0x40, 0x60, 0x50});        // a word from 0x4000 to the sprite coordinates
  put(0x001C, {0, 0x30, 0x00});                    // call 0x0030
  put(0x001F, {0, 0x12, 0x00});                    // jump 0x0012
  put(0x0040, {0, 0x00, 0x50, 0x01});              // the handler: latch 0 on again
  put(0x3FFA, {0x40, 0x00});
  in += program;
  Seed("arcade_machine", "interrupt-program", in);
  Seed("arcade_machine", "empty", std::string());
}

// Effect blocks through the scene objects' posts: a selector byte and 60
// bytes of block each.
void EffectPostSeeds() {
  auto block = [](uint8_t selector, std::array<float, 7> floats, std::array<int32_t, 7> words) {
    std::string out(1, char(selector));
    for (float f : floats) vk8fuzz::PutU32(out, std::bit_cast<uint32_t>(f));
    vk8fuzz::PutU32(out, 0);
    for (int32_t w : words) vk8fuzz::PutU32(out, uint32_t(w));
    return out;
  };
  // Post A: a debris fountain of 8 pieces; post C: sparks thrown upwards.
  const std::string a = block(0, {1, 2, 3, 1, 0, 0, 0.5f}, {300, 8, 5, 60 * 17, 0, 0, 0});
  const std::string c = block(2, {-4, 0, 2, 1, 0.3f, 0, 0}, {500, -300, -200, 90 * 17, 40, 5, 80});
  Seed("effect_posts", "one-of-each", a + block(1, {0, 1, 0, 1, 0, 0, 0}, {}) + c);
  std::string b_run;
  for (int i = 0; i < 64; ++i) b_run += block(1, {float(i), 0, 0, 1, 0, 0, 0}, {});
  Seed("effect_posts", "post-b-until-it-emits", b_run);
  Seed("effect_posts", "huge-counts-and-rates",
       block(0, {0, 0, 0, 1, 0, 0, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 1, -20, 0, 0, 0}) +
           block(2, {0, 0, 0, 1, 0, 0, 0}, {int32_t(0x80000000), int32_t(0x80000000), -5000, int32_t(0x80000000), 0, 0, 0}));
  Seed("effect_posts", "cut-short", c.substr(0, 30));
}

// The arcade program's input: the game folder's program bytes (the mode-2
// vector, digit limits, timer handlers and their command) and RAM with
// timers, counters and sound bytes, started at the interrupt handler, at
// RST 30h with every slot busy, at RST 08h with B = 0, at the reset, and
// halted in mode 2 with latch 0 set (the handler taken each frame); then
// the game folder's whole image from the reset, at the main loop, at the
// text routine and at the routines of the other ranges.
void ArcadeProgramSeeds() {
  std::string program(0x4000, '\0');
  auto put = [&](uint32_t at, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) program[at++] = char(b);
  };
  auto word = [&](uint32_t at, uint16_t w) { put(at, std::array<uint8_t, 2>{uint8_t(w), uint8_t(w >> 8)}); };
  // The handler at vector byte 0xFA's word, which the seeds' vector byte names.
  word(gamefolder::kArcadeStartVectorAt, gamefolder::kArcadeInterruptEntry);
  put(gamefolder::kArcadeDigitLimitsAt, gamefolder::kArcadeDigitLimits);
  for (uint32_t k = 0; k < gamefolder::kArcadeTimerHandlers; ++k) {
    word(gamefolder::kArcadeTimerHandlerTableAt + 2 * k, k == 0 ? 0x0263 : 0x1065);
  }
  put(gamefolder::kArcadeTimerCommandAt, gamefolder::kArcadeTimerCommand);
  program[0x0266] = char(0xC9);
  for (uint32_t k = 0; k < gamefolder::kArcadeMainStates.size(); ++k) {
    word(gamefolder::kArcadeMainStatesAt + 2 * k, gamefolder::kArcadeMainStates[k]);
  }
  for (uint32_t k = 0; k < gamefolder::kArcadeAttractStates.size(); ++k) {
    word(gamefolder::kArcadeAttractStatesAt + 2 * k, gamefolder::kArcadeAttractStates[k]);
  }
  for (uint32_t k = 0; k < gamefolder::kArcadeAttractSequence.size(); ++k) {
    word(gamefolder::kArcadeAttractSequenceAt + 2 * k, gamefolder::kArcadeAttractSequence[k]);
  }
  for (uint32_t k = 0; k < gamefolder::kArcadeCreditStates.size(); ++k) {
    word(gamefolder::kArcadeCreditStatesAt + 2 * k, gamefolder::kArcadeCreditStates[k]);
  }
  program[0x1065] = char(0xC9);
  std::string ram(0x1000, '\0');
  for (int k = 0; k < 16; ++k) ram[0x0C90 + 3 * k] = char(0x41 + k), ram[0x0C91 + 3 * k] = char(k % 10);
  ram[0x0C80] = char(0xFE), ram[0x0C81] = 0x4C;
  ram[0x0C86] = 0x59, ram[0x0C8A] = 3;
  for (int i = 0; i < 16; ++i) ram[0x0E8C + i] = char(0x10 * i);
  ram[0x0DD1] = 1, ram[0x0DA4] = 1, ram[0x0DA6] = 1, ram[0x0E00] = 1, ram[0x0E6E] = 0x42;
  auto seed = [&](const char* name, uint16_t start, uint8_t b, uint16_t sp, uint8_t interrupt,
                  const std::string& image) {
    std::string in;
    vk8fuzz::PutU16(in, start);
    for (uint8_t r : {uint8_t(0x12), uint8_t(0x00), b, uint8_t(0x34), uint8_t(0x4C), uint8_t(0x90), uint8_t(0x41),
                      uint8_t(0x00), uint8_t(0x3F)}) {
      in.push_back(char(r));
    }
    vk8fuzz::PutU16(in, 0x4C20);
    vk8fuzz::PutU16(in, 0x0000);
    vk8fuzz::PutU16(in, sp);
    in.push_back(char(interrupt));
    in.push_back(char(0xFA));
    in += std::string("\xFF\xEF\xFF", 3);
    vk8fuzz::PutU16(in, uint16_t(ram.size()));
    in += ram;
    in += image;
    Seed("arcade_program", name, in);
  };
  seed("interrupt-handler", 0x008D, 4, 0x4FC0, 0x16, program);
  seed("slots-busy", 0x0030, 16, 0x4FC0, 0x00, program);
  seed("fill-256", 0x0008, 0, 0x4FC0, 0x00, program);
  seed("reset", 0x0000, 0, 0x0000, 0x00, program);
  seed("halted-mode-2", 0x3000, 0, 0x4FC0, 0x1E, program);
  seed("input-histories", 0x0286, 0xC0, 0x4FC0, 0x00, program);
  seed("state-dispatch", 0x03C8, 0, 0x4FC0, 0x00, program);
  seed("count-down", 0x061B, 0, 0x4FC0, 0x00, program);
  // The game folder's whole image: from the reset (the start-up, its first
  // interrupt and the run-time set-up), at the main loop with the attract
  // set-up's requests queued, and at the text routine with string 0.
  gamefolder::WriteArcadeProgramBytes();
  std::string folder(0x4000, '\0');
  for (uint32_t i = 0; i < 0x4000; ++i) folder[i] = char(rex::Load<uint8_t>(game::ArcadeProgramImage + i));
  seed("folder-reset", 0x0000, 0, 0x0000, 0x00, folder);
  for (int k = 0; k < 0x40; ++k) ram[0x0CC0 + k] = char(0xFF);
  ram[0x0CC0] = 0x00, ram[0x0CC1] = 0x00, ram[0x0CC2] = 0x1C, ram[0x0CC3] = 0x00, ram[0x0CC4] = 0x1C, ram[0x0CC5] = 0x01;
  ram[0x0C80] = char(0xC6), ram[0x0C81] = 0x4C, ram[0x0C82] = char(0xC0), ram[0x0C83] = 0x4C;
  seed("folder-main-loop", 0x238D, 0, 0x4FC0, 0x14, folder);
  seed("folder-text", 0x2C5E, 0x81, 0x4FC0, 0x00, folder);
  // The folder's image at the routines of 0x073A-0x1234.
  seed("clearing-and-record-set-up", 0x0879, 0, 0x4FC0, 0x00, folder);
  seed("record-exchange", 0x0AA6, 0, 0x4FC0, 0x00, folder);
  seed("slot-byte-keeper", 0x0AC3, 0, 0x4FC0, 0x00, folder);
  seed("slot-steps", 0x0C47, 0, 0x4FC0, 0x00, folder);
  seed("phase-counter", 0x0E36, 0, 0x4FC0, 0x00, folder);
  seed("sequence-routine", 0x1017, 0, 0x4FC0, 0x00, folder);
  seed("distributor", 0x1066, 5, 0x4FC0, 0x00, folder);
  seed("pair-sum", 0x2000, 0, 0x4FC0, 0x00, folder);
  seed("place-probe", 0x205A, 0, 0x4FC0, 0x00, folder);
  seed("status-bytes", 0x2069, 0, 0x4FC0, 0x00, folder);
  seed("step-flip", 0x1EFE, 0, 0x4FC0, 0x00, folder);
  seed("look-ahead-check", 0x1ED0, 0, 0x4FC0, 0x00, folder);
  seed("cell-marker", 0x1235, 0, 0x4FC0, 0x00, folder);
  // The folder's image at the check chain and the screens after it (port 1
  // with the test switch on): the ROM sum, the RAM check, the result screen
  // on its pass (B = 1) and failure paths, the two failure routines, the
  // switch display loop, the pattern fill, the press test, the cell markers
  // and the highest block.
  seed("checks-rom-sum", 0x3000, 0, 0x4FC0, 0x00, folder);
  seed("checks-ram-check", 0x3042, 0, 0x4FC0, 0x00, folder);
  seed("checks-pass-screen", 0x30BD, 1, 0x4FC0, 0x00, folder);
  seed("checks-rom-failure", 0x3031, 0, 0x4FC0, 0x00, folder);
  seed("checks-ram-failure", 0x30B5, 0, 0x4FC0, 0x00, folder);
  seed("switch-display", 0x3174, 0, 0x4FC0, 0x02, folder);
  seed("pattern-fill", 0x324B, 0, 0x4FC0, 0x00, folder);
  seed("press-test", 0x32A9, 0, 0x4FC0, 0x00, folder);
  seed("cell-markers", 0x3AF4, 0, 0x4FC0, 0x00, folder);
  seed("highest-block", 0x3CE0, 0, 0x4FC0, 0x00, folder);
  seed("countdown", 0x1376, 0, 0x4FC0, 0x00, folder);
  seed("pair-conversion", 0x141F, 0, 0x4FC0, 0x00, folder);
  seed("phase-code", 0x168C, 0, 0x4FC0, 0x00, folder);
  seed("record-update", 0x1490, 0, 0x4FC0, 0x00, folder);
  seed("mover", 0x1806, 0, 0x4FC0, 0x00, folder);
  seed("input-selection", 0x1843, 0, 0x4FC0, 0x00, folder);
  seed("probe-and-step", 0x18DC, 1, 0x4FC0, 0x00, folder);
  seed("move-end", 0x1975, 0, 0x4FC0, 0x00, folder);
  seed("cell-centre", 0x1A19, 0, 0x4FC0, 0x00, folder);
  seed("initialiser", 0x1A70, 0, 0x4FC0, 0x00, folder);
  seed("count-selection", 0x1B08, 0, 0x4FC0, 0x00, folder);
  seed("object-0-head", 0x1B36, 0, 0x4FC0, 0x00, folder);
  // The five sets' target routines on the folder's image: the sets' pairs
  // on the playfield, the pair at 0x4D39 and play state 2, so that set 4
  // measures its distance and takes the choice by distance, and set 2's
  // flag 0 sends it to the choice at random.
  for (int k = 0; k < 5; ++k) ram[0x0D0A + 2 * k] = char(0x28 + 3 * k), ram[0x0D0B + 2 * k] = char(0x28 + 2 * k);
  ram[0x0D39] = 0x30, ram[0x0D3A] = 0x30, ram[0x0E04] = 2, ram[0x0DAD] = 0;
  seed("target-by-distance", 0x27F1, 0, 0x4FC0, 0x00, folder);
  seed("target-at-random", 0x2865, 0, 0x4FC0, 0x00, folder);
  // The table-entry sound records on the folder's image: the first playing
  // the credit's tone, the second a request of two bits, the third idle
  // but not yet cleared.
  ram[0x0E9C] = 0x02, ram[0x0EAC] = 0x81, ram[0x0EBC] = 0x00, ram[0x0EBE] = 0x04;
  seed("table-records", 0x2D0C, 0, 0x4FC0, 0x00, folder);
  // The byte-stream records: the start tune on the first, the round's
  // start on the second, the third idle.
  ram[0x0ECC] = 0x01, ram[0x0EDC] = 0x02, ram[0x0EEC] = 0x00;
  seed("stream-records", 0x2CC1, 0, 0x4FC0, 0x00, folder);
  // The four object step routines on the folder's image: every object
  // active (status 1, not held), all patterns set, each at a cell centre of
  // the playfield moving by its own step code; and the mover at 0x1806
  // idle and paced on every call, inside the band (no direction held in the
  // seeds' ports: it asks for its current step again).
  for (int k = 0; k < 4; ++k) {
    ram[0x0DA0 + k] = 1, ram[0x0DAC + k] = 0;
    ram[0x0D00 + 2 * k] = char(0x34 + 8 * k), ram[0x0D01 + 2 * k] = 0x44;
    ram[0x0D31 + 2 * k] = char(0x26 + k), ram[0x0D32 + 2 * k] = 0x26;
    ram[0x0D14 + 2 * k] = char(k & 1 ? 0x01 : 0x00), ram[0x0D15 + 2 * k] = char(k & 1 ? 0x00 : 0x01);
    ram[0x0D28 + k] = char(k), ram[0x0D2C + k] = char(k ^ 2), ram[0x0DB1 + k] = char(k & 1);
    ram[0x0D0A + 2 * k] = 0x30, ram[0x0D0B + 2 * k] = char(0x1D + k);
  }
  for (int a = 0x0D46; a < 0x0D86; ++a) ram[a] = char(0xFF);
  ram[0x0D9D] = char(0xFF), ram[0x0DA6] = 1, ram[0x0D08] = 0x34, ram[0x0D09] = 0x44, ram[0x0D39] = 0x26, ram[0x0D3A] = 0x26;
  ram[0x0E00] = 0, ram[0x0E04] = 0;
  seed("object-1-step", 0x1C4B, 0, 0x4FC0, 0x00, folder);
  seed("object-2-step", 0x1D22, 0, 0x4FC0, 0x00, folder);
  seed("object-3-step", 0x1DF9, 0, 0x4FC0, 0x00, folder);
  seed("object-0-step", 0x1B36, 0, 0x4FC0, 0x00, folder);
  seed("object-3-tail", 0x1E5D, 0, 0x4FC0, 0x00, folder);
  seed("mover-paced", 0x1806, 0, 0x4FC0, 0x00, folder);
  // The two state sequences on the folder's tables: 0x4E06 at its call run
  // (state 1), 0x4E07 at 0x21F5 (state 2) with 0x4D01 at 77h.
  ram[0x0E06] = 1, ram[0x0E07] = 2, ram[0x0D01] = 0x77, ram[0x0D32] = 0x1E;
  seed("sequence-on-4e06", 0x2108, 0, 0x4FC0, 0x00, folder);
  seed("sequence-on-4e07", 0x219E, 0, 0x4FC0, 0x00, folder);
  // The step sequencer at index 6 one tick short of its limit; the key
  // search with the key in slot 2's word, whose rate flag B is set; the
  // proximity search with slot 3 near the fifth position.
  ram[0x0DA5] = 6, ram[0x0DC5] = char(0xC2), ram[0x0DC6] = 0x00;
  seed("step-sequencer", 0x1291, 0, 0x4FC0, 0x00, folder);
  ram[0x0DA4] = 0, ram[0x0D39] = 0x27, ram[0x0D3A] = 0x26, ram[0x0D33] = 0x27, ram[0x0D34] = 0x26, ram[0x0DA8] = 1;
  seed("key-search", 0x171D, 0, 0x4FC0, 0x00, folder);
  ram[0x0D04] = 0x35, ram[0x0D05] = 0x45;
  seed("proximity-search", 0x1789, 0, 0x4FC0, 0x00, folder);
  Seed("arcade_program", "empty", std::string());
}

// Content packages: the game folder's, a two-level one with second copies,
// one table per level, and a looping chain.
void ContentPackageSeeds() {
  Seed("content_package", "sample", vk8test::WritePackage(vk8test::SamplePackageSpec()).bytes);
  vk8test::PackageSpec two = vk8test::SamplePackageSpec();
  two.separation_flags = 2;
  two.level0_second = [](uint32_t group) { return group == 1; };
  two.scramble_inactive = true;
  two.items.push_back({"big", false, 0, std::string(172 * 4096, 'b')});
  Seed("content_package", "two-levels", vk8test::WritePackage(two).bytes);
  vk8test::PackageSpec one = vk8test::SamplePackageSpec();
  one.separation_flags = 1;
  Seed("content_package", "one-table-per-level", vk8test::WritePackage(one).bytes);
  vk8test::PackageSpec loop;
  loop.items = {{"loop", false, vk8test::kNoParent, std::string(3 * 4096, 'l'), 9 * 4096}};
  auto looped = vk8test::WritePackage(loop);
  looped.SetNext(looped.item_blocks[0][2], looped.item_blocks[0][0]);
  Seed("content_package", "loop", looped.bytes);
}

// The DLC page's files: result files (finished, cut off, with carriage
// returns) and an installed-content list.
void DlcResultSeeds() {
  Seed("dlc_result", "finished",
       std::string("VK8-DLC-INSTALL 1\ninstalled\tTrack Pack\tA\nrefused\ta saved game, not downloadable "
                   "content\tsave\nfailed\tfile not found\tx\ndone\t1\t1\t1\n"));
  Seed("dlc_result", "cut-off", std::string("VK8-DLC-INSTALL 1\ninstalled\tTrack Pack\tA\ninstal"));
  Seed("dlc_result", "carriage-returns", std::string("VK8-DLC-INSTALL 1\r\ndone\t0\t0\t0\r\n"));
  Seed("dlc_result", "installed-list", std::string("PACKAGE_A\tTrack Pack\nPACKAGE_A\tLater\n\tnone\nlonely\n"));
}

// The achievements page's list.txt: a full list (a byte order mark, an
// online-only one, a comment, a short line) and one with carriage returns.
void AchievementsListSeeds() {
  Seed("achievements_list", "list",
       std::string("\xEF\xBB\xBFVK8-ACHIEVEMENTS 1\n# id\tpoints\n1\t10\t0\t0\t132000000000000000\t1\tFirst\tDone it"
                   "\tDo it\n2\t20\t1\t0\t0\t2\tOnline\tWon online\t\n3\t5\t0\t1\t0\t3\tHidden\t\tFind it\n4\t1\n"));
  Seed("achievements_list", "carriage-returns",
       std::string("VK8-ACHIEVEMENTS 2\r\n7\t-5\t1\t1\t1\t-2\tN\xC3\xA4me\td\th\textra\r\n"));
}

// The movie stills' movies: one flat intra macroblock under the encoder's
// mark in our own MPEG-1 packs, a libavcodec stream of two groups, and that
// stream cut in its second group.
void MovieStillsSeeds() {
  Seed("movie_stills", "one-macroblock", vk8test::PackVideo(vk8test::OneMacroblockIntraStream(true)));
  vk8test::MpegStreamOptions options;
  options.pictures = 30;
  options.gop_size = 15;
  options.width = 32;
  options.height = 32;
  const vk8test::MpegStreams two = vk8test::MakeSystemStream(options);
  Seed("movie_stills", "two-groups", two.system);
  Seed("movie_stills", "cut", two.system.substr(0, two.system.size() * 3 / 4));
}

// Statistics results: a header, one view record, rows of 48 bytes and
// their columns of 24, as the console lays them out at the target's buffer.
void StatsResultsSeeds() {
  constexpr uint32_t kBuffer = 0x40010000;
  struct Row {
    uint64_t xuid;
    uint32_t rank;
    uint64_t rating;
    std::vector<uint32_t> columns;
  };
  auto results = [&](const std::vector<Row>& rows, uint32_t total) {
    std::string out;
    vk8fuzz::PutU32(out, 1);
    vk8fuzz::PutU32(out, kBuffer + 8);
    vk8fuzz::PutU32(out, 7);
    vk8fuzz::PutU32(out, total);
    vk8fuzz::PutU32(out, uint32_t(rows.size()));
    vk8fuzz::PutU32(out, kBuffer + 24);
    uint32_t columns = kBuffer + 24 + 48 * uint32_t(rows.size());
    std::string tail;
    for (const Row& r : rows) {
      vk8fuzz::PutU32(out, uint32_t(r.xuid >> 32));
      vk8fuzz::PutU32(out, uint32_t(r.xuid));
      vk8fuzz::PutU32(out, r.rank);
      vk8fuzz::PutU32(out, 0);
      vk8fuzz::PutU32(out, uint32_t(r.rating >> 32));
      vk8fuzz::PutU32(out, uint32_t(r.rating));
      out += std::string("Racer\0\0\0\0\0\0\0\0\0\0\0", 16);
      vk8fuzz::PutU32(out, uint32_t(r.columns.size()));
      vk8fuzz::PutU32(out, columns);
      columns += 24 * uint32_t(r.columns.size());
      for (std::size_t c = 0; c < r.columns.size(); ++c) {
        vk8fuzz::PutU32(tail, uint32_t(c + 1) << 16);
        vk8fuzz::PutU32(tail, 0);
        tail += std::string("\x01\0\0\0\0\0\0\0", 8);
        vk8fuzz::PutU32(tail, r.columns[c]);
        vk8fuzz::PutU32(tail, 0);
      }
    }
    return out + tail;
  };
  auto input = [&](uint8_t mode, uint32_t requested, const std::string& bytes) {
    std::string out(1, char(mode));
    vk8fuzz::PutU32(out, requested);
    return out + bytes;
  };
  const std::vector<uint32_t> eight = {2, 3, 4, 5, 6, 0xC0000007, 8, 9};
  const std::vector<Row> page = {{0x0009000000000001, 3, uint64_t(-6000), eight},
                                 {0x0009000000000002, 1, uint64_t(-5000), eight},
                                 {0x0009000000000003, 0, 0, eight},
                                 {0x0009000000000004, 2, uint64_t(-5500), eight}};
  Seed("stats_results", "stats-page", input(0, 10, results(page, 40)));
  Seed("stats_results", "stats-more-rows-than-asked", input(0, 2, results(page, 4)));
  Seed("stats_results", "ratings", input(1, 3, results({{0x0009000000000001, 1, 0x100000064, {7, 0x80000008, 9}},
                                                        {0x0009000000000002, 1, 5, {1, 2, 3}}},
                                                       2)));
  Seed("stats_results", "no-view", input(0, 1, std::string(8, '\0')));
  // The own row of the first row's user, read among three rows around it.
  Seed("stats_results", "own-row", input(2, 3, results({{0x0009000000000002, 2, 4000, {5, 0x80000006, 7}},
                                                       {0x0009000000000001, 1, 9000, {1, 2, 3}},
                                                       {0x0009000000000003, 3, 2000, {8, 9, 10}}},
                                                      3)));
}

// Voice message payloads: the 16-bit count, then mu-law bytes.
void VoiceMessageSeeds() {
  auto payload = [](uint16_t count, std::size_t bytes) {
    std::string out;
    out.push_back(char(count >> 8));
    out.push_back(char(count));
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(char(0x80 + (i * 37) % 128));
    return out;
  };
  Seed("voice_messages", "five-bytes", payload(5, 5));
  Seed("voice_messages", "empty", payload(0, 0));
  Seed("voice_messages", "full", payload(100, 100));
  Seed("voice_messages", "count-beyond-the-message", payload(0xFFFF, 12));
}

// The result screen's race data: count, local place and mode; 14 places
// (slot, whose id, result value); the local player; 14 remote records;
// 15 peers; wins and distance (result_screen_data_fuzz.cpp reads it).
struct ResultPlace {
  int8_t slot;
  uint8_t who;
  int16_t time;
};
struct ResultPlayer {
  uint8_t present;
  int32_t rating;
  uint8_t races, wordK, byteG;
};
std::string ResultScreenInput(int8_t count, int8_t localPlace, int8_t mode, const std::vector<ResultPlace>& places,
                              int32_t localRating, uint8_t localRaces, const std::vector<ResultPlayer>& remotes,
                              const std::vector<std::pair<uint8_t, uint8_t>>& peers, uint32_t wins, uint32_t distance) {
  std::string out;
  out += char(count);
  out += char(localPlace);
  out += char(mode);
  for (std::size_t k = 0; k < 14; ++k) {
    const ResultPlace p = k < places.size() ? places[k] : ResultPlace{-1, 255, -2};
    out += char(p.slot);
    out += char(p.who);
    vk8fuzz::PutU16(out, uint16_t(p.time));
  }
  vk8fuzz::PutU32(out, uint32_t(localRating));
  out += char(localRaces);
  out += char(3);  // word K
  out += char(1);  // byte G
  out += char(1);  // word R: a driver
  for (std::size_t i = 0; i < 14; ++i) {
    const ResultPlayer r = i < remotes.size() ? remotes[i] : ResultPlayer{0, 0, 0, 0, 0};
    out += char(r.present);
    vk8fuzz::PutU32(out, uint32_t(r.rating));
    out += char(r.races);
    out += char(r.wordK);
    out += char(r.byteG);
  }
  for (std::size_t n = 0; n < 15; ++n) {
    const auto p = n < peers.size() ? peers[n] : std::pair<uint8_t, uint8_t>{0, 255};
    out += char(p.first);
    out += char(p.second);
    vk8fuzz::PutU32(out, uint32_t(n == 0 ? 0 : 40 + n));
  }
  vk8fuzz::PutU32(out, wins);
  vk8fuzz::PutU32(out, distance);
  return out;
}

void ResultScreenSeeds() {
  const std::vector<std::pair<uint8_t, uint8_t>> peers = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
  const std::vector<ResultPlayer> three = {{1, 3000, 2, 3, 0}, {1, 3000, 9, 5, 1}, {1, 1000, 20, 3, 0}};
  Seed("result_screen_data", "two-unranked",
       ResultScreenInput(2, 0, 10, {{-1, 0, 9000}, {0, 1, 9600}}, 1000, 0, {{1, 1000, 0, 5, 0}}, peers, 0, 0));
  Seed("result_screen_data", "four-with-ties",
       ResultScreenInput(4, 1, 9, {{0, 1, 9000}, {-1, 0, 9100}, {1, 2, 9200}, {2, 3, -2}}, 5000, 8, three, peers, 49,
                         5'000'000));
  Seed("result_screen_data", "huge-counts",
       ResultScreenInput(127, 99, 10, {{100, 200, -1}, {-100, 0, -32768}}, 0x7FFFFFFF, 255, three, peers, 0x7FFFFFFF,
                         0x7FFFFFFF));
  Seed("result_screen_data", "negative-count",
       ResultScreenInput(-128, -1, -1, {{-1, 0, 1}}, int32_t(0x80000000), 0, three, {{1, 0}}, 0, 0));
  Seed("result_screen_data", "no-peers",
       ResultScreenInput(3, 2, 7, {{-1, 0, 1}, {0, 1, 2}, {1, 2, 3}}, 1000, 1, three, {}, 0, 0));
  // The screen's entry (a won event race, its splits and records) and a
  // result movie record of three textures, one slot outside the list.
  auto entry = [](int8_t kind, int32_t split, int32_t count) {
    std::string out;
    out += char(kind);
    out += char(0);
    out += char(0);
    out += char(1);
    for (int32_t i = 0; i < 3; ++i) vk8fuzz::PutU32(out, uint32_t(split + i));
    vk8fuzz::PutU32(out, 9000);
    vk8fuzz::PutU32(out, 400);
    out += char(190);
    vk8fuzz::PutU32(out, 0);
    vk8fuzz::PutU32(out, uint32_t(count));
    const uint32_t slots[3] = {0, 250, 9};
    for (uint32_t i = 0; i < 3; ++i) {
      vk8fuzz::PutU32(out, 44 + 4 * i);
      vk8fuzz::PutU32(out, slots[i]);
      vk8fuzz::PutU32(out, 0);
    }
    out += std::string("t1\0\0t2\0\0t3\0\0");
    return out;
  };
  Seed("result_screen_data", "entry-and-textures",
       ResultScreenInput(2, 0, 10, {{-1, 0, 9000}, {0, 1, 9600}}, 1000, 0, {{1, 1000, 0, 5, 0}}, peers, 0, 0) +
           entry(0, 500, 3));
  Seed("result_screen_data", "entry-huge-texture-count",
       ResultScreenInput(1, 0, 9, {{-1, 0, 9000}}, 1000, 0, {}, peers, 0, 0) + entry(4, -1, 0x7FFFFFFF));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <corpus folder>\n");
    return 2;
  }
  g_corpus = argv[1];
  vk8fuzz::Guest();
  XexSeeds();
  EffectPostSeeds();
  XexImageSeeds();
  TextureSeeds();
  CourseSeeds();
  SettingsSeeds();
  DecoderSeeds();
  DirectorySeeds();
  TableWriter::Seeds();
  ClipSeeds();
  PathSeeds();
  MediaPathSeeds();
  ScriptTextSeeds();
  ScriptOpsSeeds();
  TextureDataSeeds();
  GeometryBlockSeeds();
  ModelNodeSeeds();
  ModelFileSeeds();
  NodeDefinitionSeeds();
  RaceTableSeeds();
  FrontEndTableSeeds();
  ScreenQuerySeeds();
  ArcadeScreenSeeds();
  ScreenPreviewSeeds();
  MapRouteSeeds();
  ScreenTableSeeds();
  SceneSeeds();
  FontSeeds();
  UiMovieSeeds();
  UiMovieActionSeeds();
  UiMovieInputSeeds();
  ElementDataSeeds();
  HudLayoutSeeds();
  HudMapSeeds();
  HudElementSeeds();
  StreamHeaderSeeds();
  RaceCaptureSeeds();
  SceneRecordSeeds();
  ArcadeSeeds();
  ArcadeProgramSeeds();
  CameraDataSeeds();
  CodedStreamSeeds();
  RecorderPlaybackSeeds();
  VertexAssemblySeeds();
  PeerRecordSeeds();
  SessionDatagramSeeds();
  SessionSearchResultSeeds();
  SessionServiceResultSeeds();
  PeerEventSeeds();
  IntraBlockSeeds();
  VideoSeeds();
  DecoderHookSeeds();
  SystemStreamSeeds();
  VideoDecodeLoopSeeds();
  StreamTimesSeeds();
  SoundContainerSeeds();
  SoundHeaderSeeds();
  ContentPackageSeeds();
  DlcResultSeeds();
  AchievementsListSeeds();
  MovieStillsSeeds();
  StatsResultsSeeds();
  VoiceMessageSeeds();
  ResultScreenSeeds();
  OnlineHudSeeds();
  return 0;
}

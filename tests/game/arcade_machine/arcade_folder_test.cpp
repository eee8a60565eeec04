// The cabinet on the generated game folder's arcade data: from the reset
// the start-up fills the screen, the first interrupt leads to the run-time
// set-up, and the main loop draws what the attract set-up's requests ask
// for: the cleared screen with the title and the top line in their colours.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "arcade_program.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/arcade_program/arcade_program.h"
#include "game/arcade_program_high/arcade_program_high.h"

namespace {

class ArcadeFolderTest : public vk8test::ArcadeFixture {
 protected:
  void SetUp() override {
    ArcadeFixture::SetUp();
    std::string problem;
    ASSERT_TRUE(gamefolder::WriteArcadeProgramData(problem)) << problem;
    game::WriteArcadeBlockTable();
  }
  std::array<uint8_t, 4> TexturePixel(int x, int y) const {
    const std::size_t at = 4 * (std::size_t(y) * 224 + std::size_t(x));
    return {lastPixels_[at], lastPixels_[at + 1], lastPixels_[at + 2], lastPixels_[at + 3]};
  }
  // The sound driver at `driver` called `calls` times: after each, the
  // first voice's result byte and the value its four nibble bytes hold.
  bool PlayFirstVoice(uint32_t machine, uint16_t driver, int calls, std::vector<uint8_t>& volumes,
                      std::vector<uint16_t>& values) {
    for (int call = 0; call < calls; ++call) {
      M(machine).cpu.sp = 0x4F00;
      const RoutineRun run = RunArcadeRoutine(machine, driver);
      if (!run.returned) {
        ADD_FAILURE() << call << " ended at " << std::hex << run.pc;
        return false;
      }
      volumes.push_back(uint8_t(game::ArcadeReadByte(machine, 0x4E91)));
      uint16_t value = 0;
      for (uint16_t k = 0; k < 4; ++k) value = uint16_t(value | (game::ArcadeReadByte(machine, 0x4E8C + k) & 0x0F) << (4 * k));
      values.push_back(value);
    }
    return true;
  }
  // Updates from a reset until the check chain has handed over to the
  // run-time set-up: the first frame that ends with the PC below 0x3000
  // after frames that ended in the chain (0x3000 up). The number of updates.
  static int UpdateThroughTheChecks(uint32_t buttons = 0) {
    const uint32_t machine = game::Cabinet()->machine;
    bool in_chain = false;
    for (int frame = 1; frame <= 200; ++frame) {
      game::ArcadeMachineUpdate(buttons);
      const bool now = M(machine).cpu.pc >= 0x3000;
      if (in_chain && !now) return frame;
      in_chain = in_chain || now;
    }
    ADD_FAILURE() << "the checks did not end within 200 frames";
    return 200;
  }
  static std::array<uint8_t, 4> Argb(uint32_t colour) {
    const uint8_t* rgb = gamefolder::kArcadeColourRgb[colour % 8];
    return {255, rgb[0], rgb[1], rgb[2]};
  }
  static uint8_t Byte(uint32_t a) { return uint8_t(game::ArcadeReadByte(game::Cabinet()->machine, a)); }
  static uint16_t Word(uint32_t a) { return uint16_t(game::ArcadeReadWord(game::Cabinet()->machine, a)); }
  // From the reset with the front end's buttons only: a coin (START held in
  // phase 0), the start press (phase 1), until the play (4E04h = 3).
  static void StartAGameThroughThePad() {
    game::ArcadeMachineStart(0, 0, 1);
    for (int frame = 0; frame < 20; ++frame) game::ArcadeMachineUpdate(0);
    for (int frame = 0; frame < 20; ++frame) game::ArcadeMachineUpdate(game::kArcadeButtonPhase0);
    for (int frame = 0; frame < 5; ++frame) game::ArcadeMachineUpdate(0);
    game::ArcadeMachineUpdate(game::kArcadeButtonPhase1);
    int frames = 0;
    while (frames < 20 && Byte(0x4E04) != 3) game::ArcadeMachineUpdate(0), ++frames;
  }
  // The place byte of cell (r, m): row r, column m of the playfield.
  static uint8_t Place(int r, int m) { return Byte(uint32_t(0x4040 + 32 * m + r)); }
  // The pad's direction (up, down: the first coordinate, left, right: the
  // second) of the first step of a shortest way through the lanes from the
  // fifth position's cell to the nearest place holding 10h or 14h, around
  // the cells next to an object that could catch it (one whose rate flag B
  // is clear), or with `to_an_object` to the nearest such object's cell; 0
  // when there is none.
  static uint32_t PadTowards(bool to_an_object) {
    constexpr int kRows = 32, kColumns = 28;
    constexpr int dr[4] = {-1, 1, 0, 0}, dm[4] = {0, 0, -1, 1};
    constexpr uint32_t pad[4] = {0x1, 0x2, 0x4, 0x8};
    const int r0 = Byte(0x4D39) - 0x20, m0 = Byte(0x4D3A) - 0x20;
    if (r0 < 0 || r0 >= kRows || m0 < 0 || m0 >= kColumns) return 0;
    auto near_an_object = [](int r, int m, int within) {
      for (uint32_t k = 0; k < 4; ++k) {
        const int distance = std::abs(Byte(0x4D31 + 2 * k) - 0x20 - r) + std::abs(Byte(0x4D32 + 2 * k) - 0x20 - m);
        if (Byte(0x4DA7 + k) == 0 && distance <= within) return true;
      }
      return false;
    };
    std::vector<int> first(kRows * kColumns, -1);
    std::vector<bool> seen(kRows * kColumns, false);
    std::deque<std::pair<int, int>> queue{{r0, m0}};
    seen[size_t(r0 * kColumns + m0)] = true;
    while (!queue.empty()) {
      const auto [r, m] = queue.front();
      queue.pop_front();
      const uint8_t b = Place(r, m);
      const bool goal = to_an_object ? near_an_object(r, m, 0) : b == 0x10 || b == 0x14;
      if (goal && (r != r0 || m != m0)) return pad[first[size_t(r * kColumns + m)]];
      for (int d = 0; d < 4; ++d) {
        const int nr = r + dr[d], nm = m + dm[d];
        if (nr < 0 || nr >= kRows || nm < 0 || nm >= kColumns || seen[size_t(nr * kColumns + nm)]) continue;
        if ((Place(nr, nm) & 0xC0) == 0xC0 || (!to_an_object && near_an_object(nr, nm, 2))) continue;
        seen[size_t(nr * kColumns + nm)] = true;
        first[size_t(nr * kColumns + nm)] = r == r0 && m == m0 ? d : first[size_t(r * kColumns + m)];
        queue.push_back({nr, nm});
      }
    }
    return 0;
  }
  // A slot has caught the fifth position (4DA4h its number): the step
  // sequencer's run frame by frame with `pad` held, against the table of
  // its steps' codes and limits: the counter rises by 1-2 a frame (two calls),
  // 4DA5h keeps the slot until 0078h and is 5 from there, 0x4C0A holds the
  // code of the step whose range holds the counter, every code appears in
  // order, and the last step's limit takes a life and ends the play.
  static void ExpectTheStepSequencerRun(uint32_t pad) {
    struct Step {
      uint8_t code;
      uint16_t limit;
    };
    constexpr std::array<Step, 12> kSteps = {{{0x34, 0x00B4}, {0x35, 0x00C3}, {0x36, 0x00D2}, {0x37, 0x00E1},
                                              {0x38, 0x00F0}, {0x39, 0x00FF}, {0x3A, 0x010E}, {0x3B, 0x011D},
                                              {0x3C, 0x012C}, {0x3D, 0x013B}, {0x3E, 0x0159}, {0x3F, 0x01B8}}};
    const uint8_t slot = Byte(0x4DA4), lives = Byte(0x4E14);
    ASSERT_GE(slot, 1);
    ASSERT_LE(slot, 4);
    EXPECT_EQ(Byte(0x4DA5), slot);
    EXPECT_EQ(Word(0x4D2F + 2 * slot), Word(0x4D39)) << "the slot's word meets the key";
    std::vector<uint8_t> codes;  // each code once, in the order written
    uint16_t counter = Word(0x4DC5);
    int frames = 0;
    while (frames < 400 && Byte(0x4E04) == 3) {
      game::ArcadeMachineUpdate(pad), ++frames;
      const uint16_t now = Word(0x4DC5);
      ASSERT_GT(now, counter) << "counts on every frame";
      ASSERT_LE(now - counter, 2) << "two calls a frame";
      counter = now;
      if (counter <= 0x78) {
        EXPECT_EQ(Byte(0x4DA5), counter == 0x78 ? 5 : slot) << std::hex << counter;
        continue;
      }
      size_t i = 0;
      while (i + 1 < kSteps.size() && counter > kSteps[i].limit) ++i;
      ASSERT_EQ(Byte(0x4C0A), kSteps[i].code) << "counter " << std::hex << counter;
      if (codes.empty() || codes.back() != Byte(0x4C0A)) codes.push_back(Byte(0x4C0A));
    }
    // The frame's second call, after the limit, counts once more (equality only).
    EXPECT_TRUE(counter == 0x01B8 || counter == 0x01B9) << std::hex << counter << ": the last step's limit ends the play";
    std::vector<uint8_t> expected;
    for (const Step& s : kSteps) expected.push_back(s.code);
    EXPECT_EQ(codes, expected) << "every step's code, in order";
    EXPECT_EQ(Byte(0x4E14), lives - 1) << "a life taken";
    EXPECT_NE(Byte(0x4E04), 3) << "the play handed over";
  }
};

// The folder as it is: the reset block runs (DI, I = 0x3F) and the
// start-up from 0x230B has its blocks; the first interrupt's routine is the
// check chain at 0x3000, which the cabinet's switch (off) lets through its
// display loop once and on to the run-time set-up, whose fills return from
// the restart 0x08 instead of running into the record set-up. The chain
// ends within the cabinet's 65 start frames, and its vector byte stays.
TEST_F(ArcadeFolderTest, TheStartUpRunsFromTheReset) {
  vk8test::LogCapture log;
  game::ArcadeMachineStart(0, 0, 1);
  const uint32_t machine = game::Cabinet()->machine;
  EXPECT_LT(M(machine).cpu.pc, 0x3000) << "the start frames end after the checks";
  EXPECT_EQ(M(machine).vectorByte, 0xFC);
  game::RestartArcadeMachine(machine);
  const int frames = UpdateThroughTheChecks(0x1000);
  EXPECT_GT(frames, 40) << "the ROM sum and eight delays of 266,268 T-states";
  EXPECT_LT(frames, 65);
  for (int frame = 0; frame < 4; ++frame) game::ArcadeMachineUpdate(0x1000);
  EXPECT_FALSE(log.Contains("no block at 0x230B"));
  EXPECT_FALSE(log.Contains("no block at 0x0000"));
  EXPECT_FALSE(log.Contains("no block at 0x3")) << "the chain's blocks";
  EXPECT_FALSE(log.Contains("no block at 0x0814")) << "the restart 0x08 returns instead of setting up a record";
  EXPECT_FALSE(log.Contains("[stand-in]"));
}

// The run reaches the main loop: the captured frame shows
// the cleared screen (tile 0x40, colour 0: black) with the title in yellow
// on row 10 from column 7 and the top line on row 1 from column 8 in
// palettes 2 and 3 (ink yellow and white), and the credit (0x4E6E, 0) that
// the attract's two-digit display shows: string 1 on the bottom row from
// column 2 and its units digit at 0x4033, the bottom row's column 10, in
// palette 0 (white), its tens digit 0 not written; silence is streamed.
TEST_F(ArcadeFolderTest, TheMainLoopDrawsTheTitleOnTheClearedScreen) {
  game::ArcadeMachineStart(0, 0, 1);
  // From the reset the check chain, whose last update begins the run-time
  // set-up, then two more: the set-up and the first interrupts' attract
  // set-up, whose requests the main loop carries out.
  vk8test::LogCapture log;
  game::RestartArcadeMachine(game::Cabinet()->machine);
  UpdateThroughTheChecks();
  uint32_t texture = 0;
  for (int frame = 0; frame < 2; ++frame) texture = game::ArcadeMachineUpdate(0);
  EXPECT_NE(texture, 0u);
  EXPECT_FALSE(log.Contains("restarts")) << "every dispatch found its block";
  const uint32_t images = console::OperatorNew(game::kArcadeImagesBytes);
  game::ConstructArcadeImages(images);
  const game::ArcadeImages& im = *rex::GuestRef<game::ArcadeImages>(images);

  ASSERT_EQ(lastPixels_.size(), 224u * 288u * 4u);
  // Cell (column, row) -> the ink colour of its character, or none.
  auto ink = [](int column, int row) -> int {
    const std::string_view title = gamefolder::kArcadeStrings[0].text, line = gamefolder::kArcadeStrings[1].text;
    if (row == 10 && column >= 7 && column < 7 + int(title.size())) return 3;
    if (row == 1 && column >= 8 && column < 8 + int(line.size())) return (column - 8) % 2 == 0 ? 3 : 1;
    if (row == 35 && (column == 10 || (column >= 2 && column < 8))) return 1;
    return -1;
  };
  auto code = [](int column, int row) -> uint8_t {
    const std::string_view title = gamefolder::kArcadeStrings[0].text, line = gamefolder::kArcadeStrings[1].text;
    if (row == 35) return column == 10 ? uint8_t(0x30) : uint8_t("CREDIT"[column - 2]);
    const char c = row == 10 ? title[column - 7] : line[column - 8];
    return c == ' ' ? 0x40 : uint8_t(c);
  };
  int mismatches = 0, inked = 0;
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 224; ++x) {
      const int colour = ink(x / 8, y / 8);
      std::array<uint8_t, 4> expected = Argb(0);
      if (colour >= 0 && im.tiles[64 * code(x / 8, y / 8) + 8 * (y % 8) + x % 8] == 3) {
        expected = Argb(uint32_t(colour)), ++inked;
      }
      if (TexturePixel(x, y) != expected && mismatches++ < 5) {
        const auto got = TexturePixel(x, y);
        ADD_FAILURE() << "pixel " << x << "," << y << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inked, 200) << "the strings' glyphs have ink";
  ASSERT_FALSE(submissions_.empty());
  for (const Submission& s : submissions_) {
    EXPECT_TRUE(std::all_of(s.samples.begin(), s.samples.end(), [](int16_t v) { return v == 0; }));
  }
}

// The folder's images: the glyphs the program prints (digits twice, the
// letters), the blank, and each image within its span; the texts.
TEST_F(ArcadeFolderTest, TheFoldersImagesCarryTheGlyphsAndTexts) {
  vk8test::ArcadeImageData data;
  std::string problem;
  ASSERT_TRUE(gamefolder::ArcadeProgramData(data, problem)) << problem;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t end = k + 1 < 4 ? game::kArcadeImageSources[k + 1] : game::kArcadeImageSourcesEnd;
    EXPECT_LE(data.images[k].size(), end - game::kArcadeImageSources[k]) << k;
  }
  EXPECT_EQ(rex::ReadGuestString(game::kArcadePausedText), "PAUSE");
  EXPECT_EQ(rex::ReadGuestString(game::kArcadeRunningText), "@@@@@");
  EXPECT_EQ(rex::ReadGuestString(game::kArcadeKeptValueFormat), "%06X");
  const uint32_t images = console::OperatorNew(game::kArcadeImagesBytes);
  game::ConstructArcadeImages(images);
  const game::ArcadeImages& im = *rex::GuestRef<game::ArcadeImages>(images);
  auto tile = [&](uint32_t code) { return std::vector<uint8_t>(im.tiles + 64 * code, im.tiles + 64 * code + 64); };
  std::set<std::vector<uint8_t>> glyphs;
  for (uint32_t code = 0; code < 10; ++code) {
    EXPECT_EQ(tile(code), tile(0x30 + code)) << code;
    glyphs.insert(tile(code));
  }
  for (uint32_t code = 0x41; code <= 0x5A; ++code) glyphs.insert(tile(code));
  EXPECT_EQ(glyphs.size(), 36u) << "36 different glyphs";
  EXPECT_EQ(glyphs.count(std::vector<uint8_t>(64, 0)), 0u) << "none blank";
  EXPECT_EQ(tile(0x40), std::vector<uint8_t>(64, 0)) << "the blank";
}


// Every word of the folder's state tables names an entry that has a block,
// so a dispatch through them never restarts the machine.
TEST_F(ArcadeFolderTest, TheStateTablesNameEntriesWithBlocks) {
  const uint32_t machine = NewMachine();
  const auto word = [&](uint32_t pc) { return uint16_t(game::ArcadeReadWord(machine, pc)); };
  struct Table {
    uint16_t at, words;
  };
  for (const Table t : {Table{gamefolder::kArcadeMainStatesAt, 4}, Table{gamefolder::kArcadeAttractStatesAt, 2},
                        Table{gamefolder::kArcadeAttractSequenceAt, gamefolder::kArcadeAttractSequenceWords},
                        Table{gamefolder::kArcadeCreditStatesAt, 5},
                        Table{gamefolder::kArcadePlayStatesAt, gamefolder::kArcadePlayStateWords},
                        Table{gamefolder::kArcadeSelectedStepsAt, 6},
                        Table{gamefolder::kArcadeStepSequenceAt, gamefolder::kArcadeStepSequence.size()},
                        Table{gamefolder::kArcadeFirstSequenceAt, gamefolder::kArcadeFirstSequence.size()},
                        Table{gamefolder::kArcadeSecondSequenceAt, gamefolder::kArcadeSecondSequence.size()}}) {
    for (uint16_t k = 0; k < t.words; ++k) {
      const uint16_t entry = word(t.at + 2u * k);
      SCOPED_TRACE(testing::Message() << std::hex << t.at << " word " << k << " = " << entry);
      EXPECT_NE(entry, 0);
      EXPECT_NE(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(entry)), 0u);
    }
  }
  // 4E00h: 0 the set-up, 1 the attract (the coin input is sampled only
  // while 4E00h is not 0), 2 the credit and start, 3 the play.
  EXPECT_EQ(word(gamefolder::kArcadeMainStatesAt), 0x03D4);
  EXPECT_EQ(word(gamefolder::kArcadeAttractStatesAt), 0x03DC);
  EXPECT_EQ(word(gamefolder::kArcadeMainStatesAt + 2), 0x03FE);
  EXPECT_EQ(word(gamefolder::kArcadeAttractSequenceAt), 0x045F);
  EXPECT_EQ(word(gamefolder::kArcadeMainStatesAt + 4), 0x05E5);
  EXPECT_EQ(word(gamefolder::kArcadeMainStatesAt + 6), 0x06BE);
  // The set-up's last request begins the attract (0x2698).
  EXPECT_EQ(game::ArcadeReadByte(machine, 0x03F2), gamefolder::kArcadeAttractCommand);
  EXPECT_EQ(word(gamefolder::kArcadeCommandTableAt + 2 * gamefolder::kArcadeAttractCommand), 0x2698);
  // Step index 0 (nobody caught) is idle; a caught slot's index counts.
  EXPECT_EQ(word(gamefolder::kArcadeStepSequenceAt), game::kArcadeSharedRetEntry);
  for (uint16_t k = 1; k <= 4; ++k) EXPECT_EQ(word(gamefolder::kArcadeStepSequenceAt + 2 * k), 0x12B7) << k;
  EXPECT_EQ(word(gamefolder::kArcadeCreditStatesAt), 0x05F3);
  EXPECT_EQ(word(gamefolder::kArcadeCreditStatesAt + 6), 0x06A8);
  EXPECT_EQ(word(gamefolder::kArcadeSelectedStepsAt), 0x22A7);
  EXPECT_EQ(word(gamefolder::kArcadeSelectedStepsAt + 10), 0x22FE);
  // The direction vectors: entries 4-7 repeat 0-3, and the first range's
  // sources begin right after them.
  for (uint16_t k = 0; k < 4; ++k) EXPECT_EQ(word(0x32FF + 2 * k), word(0x3307 + 2 * k)) << k;
  EXPECT_EQ(word(0x32FF), 0x0100) << "code 0 moves the second coordinate";
  EXPECT_EQ(gamefolder::kArcadeStepTableAt + gamefolder::kArcadeSteps.size(), gamefolder::kArcadeSourcesAt);
  EXPECT_EQ(word(gamefolder::kArcadePlayStatesAt + 2 * 3), 0x08CD);
  EXPECT_EQ(word(gamefolder::kArcadeFirstSequenceAt), 0x211A);
  EXPECT_EQ(word(gamefolder::kArcadeSecondSequenceAt + 2 * 10), 0x228D) << "the step that ends the second sequence";
  // The sequences' timer entries name handlers of the timer table, whose
  // ten words start at 0x0247 (2 advances 4E04h, 3 advances 4E07h); their
  // restarts resume at RETs.
  EXPECT_EQ(word(gamefolder::kArcadeTimerHandlerTableAt + 2 * gamefolder::kArcadePlayStepTimer), 0x095C);
  EXPECT_EQ(word(gamefolder::kArcadeTimerHandlerTableAt + 2 * gamefolder::kArcadeSecondSequenceTimer), 0x21F0);
  for (const uint16_t at : gamefolder::kArcadeSequenceTimersAt) {
    EXPECT_LT(uint8_t(game::ArcadeReadByte(machine, at + 1u)), gamefolder::kArcadeTimerHandlers) << std::hex << at;
  }
  for (const uint16_t at : gamefolder::kArcadeSequenceResumesAt) EXPECT_EQ(uint8_t(game::ArcadeReadByte(machine, at)), 0xC9);
  // The round starts and the four stage tables name entries with blocks too.
  for (uint16_t k = 0; k < gamefolder::kArcadeRoundStarts; ++k) {
    const uint16_t entry = word(gamefolder::kArcadeRoundStartsAt + 2u * k);
    EXPECT_NE(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(entry)), 0u) << k;
  }
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const uint16_t stages = slot < 2 ? 3 : 4;
    for (uint16_t k = 0; k < stages; ++k) {
      const uint16_t entry = word(gamefolder::kArcadeStageTablesAt[slot] + 2u * k);
      EXPECT_EQ(entry, gamefolder::kArcadeStageTables[slot][k]) << slot << " " << k;
      EXPECT_NE(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(entry)), 0u) << slot << " " << k;
    }
  }
  // The continuations without a block of the program hold the code that
  // their blocks carry out.
  for (const uint16_t at : gamefolder::kArcadeRetContinuations) EXPECT_EQ(word(at) & 0xFF, 0xC9) << std::hex << at;
  EXPECT_EQ(word(0x09D2), 0x033E);
  for (const uint16_t at : {0x09C4, 0x095C, 0x0A27}) EXPECT_EQ(word(at), 0x0421) << std::hex << at;
  // Each set's tail and the return points that share it hold its seven bytes.
  for (const auto& [at, entry] : game::kArcadeTargetReturns) {
    for (const uint16_t pc : {at, entry}) {
      SCOPED_TRACE(testing::Message() << std::hex << pc);
      const uint16_t shared = entry;  // a structured binding cannot be captured (C++20)
      const auto tail = std::find_if(game::kArcadeTargetTails.begin(), game::kArcadeTargetTails.end(),
                                     [shared](const game::ArcadeTargetTail& t) { return t.entry == shared; });
      ASSERT_NE(tail, game::kArcadeTargetTails.end());
      EXPECT_EQ(game::ArcadeReadByte(machine, pc), 0x22);
      EXPECT_EQ(word(pc + 1u), tail->vector);
      EXPECT_EQ(game::ArcadeReadByte(machine, pc + 3u), 0x32);
      EXPECT_EQ(word(pc + 4u), tail->direction);
      EXPECT_EQ(game::ArcadeReadByte(machine, pc + 6u), 0xC9);
    }
  }
}

// The credit's tone on the folder's image: bit 1 of the first table-entry
// record, played by driver 2 call by call. Its entry: shift 5, value 0x80
// plus 4 a call (from 0x80 again at each period end, whose step +7 is 0),
// four periods of 6 calls, volume 0x0F (mode 0 keeps it)
// lowered by 2 at each period end, so the result byte is 0x0F for the
// first five calls, 0x0D, 0x0B and 0x09 for six calls each, and the request
// ends on the 24th call, which clears the record and its block.
TEST_F(ArcadeFolderTest, TheCreditToneFallsInVolumeAndEnds) {
  const uint32_t machine = NewMachine();
  for (uint16_t k = 0; k < 16; ++k) {
    EXPECT_EQ(game::ArcadeReadWord(machine, uint16_t(gamefolder::kArcadeStepModesAt + 2 * k)),
              gamefolder::kArcadeStepRoutines[k % 5]);
  }
  for (uint16_t a = 0x4C84; a < 0x4F00; ++a) game::ArcadeWriteByte(machine, a, 0);
  game::ArcadeWriteByte(machine, 0x4E9C, 0x02);
  std::vector<uint8_t> volumes;
  std::vector<uint16_t> values;
  ASSERT_TRUE(PlayFirstVoice(machine, 0x2D0C, 26, volumes, values));
  std::vector<uint8_t> expected(26, 0);
  for (int call = 0; call < 23; ++call) expected[std::size_t(call)] = call < 5 ? 0x0F : uint8_t(0x0D - 2 * ((call - 5) / 6));
  EXPECT_EQ(volumes, expected);
  for (int call = 0; call < 23; ++call) {
    const int step = call < 5 ? call : (call - 5) % 6;  // each period end starts the value again from +4
    EXPECT_EQ(values[std::size_t(call)], (0x84 + 4 * step) << 5) << call;
  }
  EXPECT_EQ(values[23], 0) << "the block cleared";
  EXPECT_EQ(game::ArcadeReadByte(machine, 0x4E9C), 0u) << "the request's bit cleared";
}

// The start tune on the folder's image: bit 0 of driver 1's first record
// (set when a game starts). Its stream sets +3 = 0, +4 = 6 (the shift),
// volume 12 with mode 0, then four notes of 4, 4, 4 and 6 calls (values 0x40,
// 0x51, 0x60, 0x80 of the folder's scale), then a jump to its end: the result
// byte is 12 for 18 calls, and the 19th call ends the request.
TEST_F(ArcadeFolderTest, TheStartTunePlaysItsNotesAndEnds) {
  const uint32_t machine = NewMachine();
  for (uint16_t a = 0x4C84; a < 0x4F00; ++a) game::ArcadeWriteByte(machine, a, 0);
  game::ArcadeWriteByte(machine, 0x4ECC, 0x01);
  std::vector<uint16_t> values;
  std::vector<uint8_t> volumes;
  ASSERT_TRUE(PlayFirstVoice(machine, 0x2CC1, 20, volumes, values));
  for (int call = 0; call < 18; ++call) {
    const uint16_t note = call < 4 ? 0x40 : call < 8 ? 0x51 : call < 12 ? 0x60 : 0x80;
    EXPECT_EQ(values[std::size_t(call)], note << 6) << call;
    EXPECT_EQ(volumes[std::size_t(call)], 12) << call;
  }
  EXPECT_EQ(game::ArcadeReadByte(machine, 0x4ECC), 0u) << "the request's bit cleared by the stream's end";
  EXPECT_EQ(values[18], 0) << "the block cleared";
}

// The pseudo-random routine on the folder's image: over its whole period
// from state 0 each direction (the low two bits of the byte) starts about a
// quarter of the random searches, and each of the sixteen pairs of one
// start and the next about a sixteenth, so that consecutive searches do not
// follow the state's steps.
TEST_F(ArcadeFolderTest, RandomStartsCoverTheFourDirections) {
  const uint32_t machine = NewMachine();
  game::ArcadeWriteWord(machine, 0x4DC9, 0);
  std::array<int, 4> starts{};
  std::array<int, 16> pairs{};
  int previous = -1;
  for (int k = 0; k < 8192; ++k) {
    M(machine).cpu.sp = 0x4F00;
    ASSERT_TRUE(RunArcadeRoutine(machine, 0x2A23).returned);
    const int d = M(machine).cpu.a & 3;
    ++starts[std::size_t(d)];
    if (previous >= 0) ++pairs[std::size_t(4 * previous + d)];
    previous = d;
  }
  EXPECT_EQ(game::ArcadeReadWord(machine, 0x4DC9), 0u) << "one whole period";
  for (int d = 0; d < 4; ++d) {
    EXPECT_GT(starts[std::size_t(d)], 8192 / 4 * 8 / 10) << d;
    EXPECT_LT(starts[std::size_t(d)], 8192 / 4 * 12 / 10) << d;
  }
  for (int p = 0; p < 16; ++p) {
    EXPECT_GT(pairs[std::size_t(p)], 8191 / 16 * 7 / 10) << p;
    EXPECT_LT(pairs[std::size_t(p)], 8191 / 16 * 13 / 10) << p;
  }
}

// The play on the folder's image, from state 0 of 4E04h with the routines of
// later ranges as lone RETs: the round is set up (0 to 1), started from its
// table (1 to 2) and the play started (2 to 3) with the set-up's three
// lives, which then runs every frame: the chain of eleven calls with the
// sequence routine twice. Turns taken with no lives left (4, whose commands
// and entry end in our advance at 0x095C, to 5), two steps (5 to 7) lead
// back to the play (7 to 3).
TEST_F(ArcadeFolderTest, ThePlayStatesLeadIntoThePlayThatRunsTheSequenceRoutineEveryFrame) {
  const uint32_t machine = NewMachine();
  game::ArcadeMachine& m = M(machine);
  // The routines not built yet are lone RETs; the second range's pair sum,
  // status-byte routines, step flips, mover and object step routines are
  // its own blocks.
  for (const uint16_t later : {0x24C9, 0x2BEA, 0x2487, 0x2BA1, 0x13DD, 0x1291, 0x1235, 0x171D, 0x1789, 0x1376, 0x267E}) {
    Ret(later);
  }
  for (uint32_t a = 0x4000; a < 0x5000; ++a) m.At(a) = 0;
  game::ArcadeWriteWord(machine, 0x4C80, 0x4CC0);
  for (uint8_t& p : m.ports) p = 0xFF;  // idle inputs
  m.cpu.sp = 0x4F00;
  m.At(0x4E14) = m.At(0x4E15) = 3;  // the lives 0x0674 copies from 0x4E6F
  std::vector<int> states, sequenceCalls;
  std::vector<std::array<uint8_t, 3>> status;
  for (int frame = 0; frame < 10; ++frame) {
    states.push_back(m.At(0x4E04));
    // The play after a catch counts its round (0x4E12 set): the counter
    // 0x4D9F at 07h sets 4DA1h, at 11h 4DA2h.
    if (frame == 3) m.At(0x4E12) = 1;
    if (frame == 6) m.At(0x4D9F) = 0x07;
    if (frame == 8) m.At(0x4D9F) = 0x11;
    const RoutineRun run = RunArcadeRoutine(machine, 0x06BE);
    ASSERT_TRUE(run.returned) << frame << " ended at " << std::hex << run.pc;
    sequenceCalls.push_back(int(std::count(run.pcs.begin(), run.pcs.end(), 0x1017)));
    status.push_back({m.At(0x4DA1), m.At(0x4DA2), m.At(0x4DA3)});
  }
  using B3 = std::array<uint8_t, 3>;
  EXPECT_EQ(status, (std::vector<B3>{B3{0, 0, 0}, B3{0, 0, 0}, B3{0, 0, 0}, B3{0, 0, 0}, B3{0, 0, 0}, B3{0, 0, 0},
                                     B3{2, 0, 0}, B3{2, 0, 0}, B3{2, 3, 0}, B3{2, 3, 0}}))
      << "the status bytes follow the counter in the play";
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(sequenceCalls, (std::vector<int>{0, 0, 0, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(m.At(0x4E13), 1) << "the round counted by the tail at 0x0A8C";
  EXPECT_EQ(m.At(0x4E14), 3) << "no life taken";
  // After a catch: 4 records the pattern (0x4E12 set) and goes two on to
  // the turn test, 6. With a life left it goes to 9, the next life, whose
  // requests lead to 0Ah and back to the play; with none it adds the game
  // over timer (handler 2) and waits in 7.
  struct Turn {
    uint8_t lives;
    std::vector<int> states;
  };
  for (const Turn& t : {Turn{1, {6, 9, 0x0A, 3}}, Turn{0, {6, 7, 7, 7}}}) {
    SCOPED_TRACE(testing::Message() << "lives " << int(t.lives));
    for (uint32_t a = 0x4C90; a < 0x4CC0; ++a) m.At(a) = 0;  // no timers
    m.At(0x4E04) = 4, m.At(0x4E14) = t.lives, m.At(0x4E12) = 0;
    std::vector<int> turn;
    for (int step = 0; step < 4; ++step) {
      ASSERT_TRUE(RunArcadeRoutine(machine, 0x06BE).returned) << step;
      turn.push_back(m.At(0x4E04));
    }
    EXPECT_EQ(turn, t.states);
    EXPECT_EQ(m.At(0x4E12), 1) << "the pattern recorded";
    bool timer = false;
    for (uint32_t a = 0x4C90; a < 0x4CC0; a += 3) timer = timer || (m.At(a) == 0x3C && m.At(a + 1) == 2);
    EXPECT_EQ(timer, t.lives == 0) << "the game over timer";
  }
  m.At(0x4E04) = 3;
  // Bit 4 of port 0 clear sends the play to 0Eh, the end of a round, whose
  // commands end at our advance at 0x09C4: 0Fh, which waits for the round
  // end's timer.
  m.ports[0] = 0xEF;
  ASSERT_TRUE(RunArcadeRoutine(machine, 0x06BE).returned);
  EXPECT_EQ(m.At(0x4E04), 0x0E);
  m.ports[0] = 0xFF;
  const RoutineRun end = RunArcadeRoutine(machine, 0x06BE);
  ASSERT_TRUE(end.returned);
  EXPECT_EQ(end.pcs[std::size_t(end.pcs.size() - 1)], 0x09C4);
  EXPECT_EQ(m.At(0x4E04), 0x0F);
  ASSERT_TRUE(RunArcadeRoutine(machine, 0x06BE).returned);
  EXPECT_EQ(m.At(0x4E04), 0x0F) << "the waiting state only returns";
}

// The record routine from 0x141F on the folder's image, with the selector
// set: the six position pairs converted into 0x4C12-0x4C1D, the phase code
// of step code 0 (0x168C through the folder's table at 0x1514) in 0x4C0A,
// the fill of 0x4C02-0x4C08 and the top bits. One interrupt carries the
// record to the sprite registers (codes rotated into 0x4FF2-0x4FFD,
// positions into 0x5062-0x506D) and the renderer draws the six sprites
// there in the folder's shapes.
TEST_F(ArcadeFolderTest, TheRecordRoutineFillsTheRecordThatOneInterruptCarriesToTheSprites) {
  const uint32_t machine = NewMachine();
  game::ArcadeMachine& m = M(machine);
  for (uint32_t a = 0x4000; a < 0x5000; ++a) m.At(a) = 0;
  for (uint8_t& p : m.ports) p = 0xFF;
  m.cpu.sp = 0x4F00;
  // Positions: pair k at 0x4D00 + 2k (k < 5) and 0x4DD2.
  const uint8_t first[6] = {0x40, 0x50, 0x60, 0x70, 0x80, 0x90}, second[6] = {0x50, 0x58, 0x60, 0x68, 0x64, 0x70};
  for (uint16_t k = 0; k < 6; ++k) {
    const uint16_t at = k < 5 ? uint16_t(0x4D00 + 2 * k) : 0x4DD2;
    m.At(at) = first[k], m.At(at + 1) = second[k];
  }
  m.At(0x4E72) = 1, m.At(0x4E09) = 1, m.At(0x4D30) = 0;
  for (uint16_t k = 0; k < 4; ++k) m.At(0x4D2C + k) = uint8_t(k);
  for (uint16_t k = 0; k < 6; ++k) m.At(0x4C03 + 2 * k) = uint8_t(1 + k % 3);  // the colours
  const RoutineRun run = RunArcadeRoutine(machine, 0x141F);
  ASSERT_TRUE(run.returned) << std::hex << run.pc;
  EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x168C), 1);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(m.At(0x4C13 + 2 * k), uint8_t(first[k] + 8)) << k;
    EXPECT_EQ(m.At(0x4C12 + 2 * k), uint8_t((k < 2 ? 6 : 7) - second[k])) << k;
  }
  // 0x4D09 = 64h: phase 4, code 2Eh, then both top bits.
  EXPECT_EQ(m.At(0x4C0A), 0xEE);
  // 2 x code + 20h for each object, then the top bits; 0x4C0C the top bits alone.
  const uint8_t codes[6] = {0xE0, 0xE2, 0xE4, 0xE6, 0xEE, 0xC0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(m.At(0x4C02 + 2 * k), codes[k]) << k;

  // One interrupt from a halted program: the routines of later ranges are
  // lone RETs.
  for (const uint16_t later : {0x230B, 0x2D0C, 0x2CC1, 0x2BA1, 0x070E}) Ret(later);
  Halt(0x3100);
  Halt(0x3101);
  m.cpu.i = 0x3F;
  m.vectorByte = 0xFC;
  m.latches[0] = 1;
  m.cpu.status = 2u << game::kArcadeModeShift | game::kArcadeIff1 | game::kArcadeIff2;
  m.cpu.pc = 0x3100;
  game::ArcadeExecuteFrame(machine);
  for (int i = 0; i < 12; ++i) {
    const uint8_t v = m.At(0x4C02 + i);
    EXPECT_EQ(m.At(0x4FF2 + i), i % 2 == 0 ? uint8_t(v << 2 | v >> 6) : v) << i;
    EXPECT_EQ(m.At(0x5062 + i), m.At(0x4C12 + i)) << i;
  }

  const uint32_t images = console::OperatorNew(game::kArcadeImagesBytes);
  game::ConstructArcadeImages(images);
  const uint32_t frame = console::OperatorNew(game::kArcadeFrameBufferBytes);
  const uint32_t pens = console::OperatorNew(256);
  for (uint32_t i = 0; i < 256; ++i) rex::Store<uint8_t>(pens + i, uint8_t(i));
  const uint32_t renderer = console::OperatorNew(sizeof(game::ArcadeRenderer));
  game::ConstructArcadeRenderer(renderer);
  game::InitArcadeRenderer(renderer, frame, 224, pens, images);
  auto render = [&] {
    std::memset(rex::GuestToHost(frame), 0, game::kArcadeFrameBufferBytes);
    game::ArcadeRenderLayers(renderer, m.ramBase + 0x4000, m.ramBase + 0x5060, m.ramBase + 0x4FF0);
    return std::vector<uint8_t>(rex::GuestToHost(frame), rex::GuestToHost(frame) + game::kArcadeFrameBufferBytes);
  };
  const std::vector<uint8_t> with = render();
  for (int i = 0; i < 12; ++i) m.At(0x5062 + i) = 0;  // every sprite off screen
  const std::vector<uint8_t> without = render();
  // Sprite k (1-6) at X, Y: left 239 - X (238 - X for sprites 1 and 2), top
  // 272 - Y; each box shows its sprite, and nothing changes outside them.
  int outside = 0;
  std::array<int, 6> inside{};
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 224; ++x) {
      if (with[std::size_t(y) * 224 + std::size_t(x)] == without[std::size_t(y) * 224 + std::size_t(x)]) continue;
      bool in = false;
      for (int k = 0; k < 6; ++k) {
        const int left = (k < 2 ? 238 : 239) - m.At(0x4C12 + 2 * k), top = 272 - m.At(0x4C13 + 2 * k);
        if (x >= left && x < left + 16 && y >= top && y < top + 16) in = true, ++inside[std::size_t(k)];
      }
      if (!in) ++outside;
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_GT(inside[std::size_t(k)], 0) << "sprite " << k + 1;
  EXPECT_EQ(outside, 0);
}

// Every request the built ranges queue names a command whose routine has a
// block, with a parameter its routine takes (a fill of the selector's
// table, a string of ours); the vector words name blocks too.
TEST_F(ArcadeFolderTest, TheRequestsNameCommandsWithBlocks) {
  const uint32_t machine = NewMachine();
  const auto byte = [&](uint32_t pc) { return uint8_t(game::ArcadeReadByte(machine, pc)); };
  const auto word = [&](uint32_t pc) { return uint16_t(game::ArcadeReadWord(machine, pc)); };
  const auto has_block = [](uint16_t entry) { return rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(entry)) != 0; };
  for (const uint16_t at : gamefolder::kArcadeRequestsAt) {
    SCOPED_TRACE(testing::Message() << std::hex << at);
    const uint8_t command = byte(at), parameter = byte(at + 1);
    const uint16_t routine = word(gamefolder::kArcadeCommandTableAt + 2u * command);
    EXPECT_TRUE(has_block(routine));
    const auto playfield = std::find_if(gamefolder::kArcadePlayfieldCommands.begin(),
                                        gamefolder::kArcadePlayfieldCommands.end(),
                                        [command](const gamefolder::ArcadeCommand& c) { return c.number == command; });
    if (playfield != gamefolder::kArcadePlayfieldCommands.end()) {
      EXPECT_EQ(routine, playfield->routine);
    } else if (command == gamefolder::kArcadeClearCommand) {
      EXPECT_EQ(routine, game::kArcadeScreenClearSelector);
      EXPECT_LT(parameter, gamefolder::kArcadeScreenClears.size());
    } else {
      ASSERT_EQ(command, gamefolder::kArcadeTextCommand);
      EXPECT_EQ(routine, game::kArcadeTextRoutine);
      EXPECT_TRUE(parameter == gamefolder::kArcadeTitleString || parameter == gamefolder::kArcadeLineString ||
                  parameter == gamefolder::kArcadeHeaderRequest[1])
          << "the title, the line or the header";
    }
  }
  // The mover's and the object step routine's commands: command 01h, whose
  // routine has a block.
  std::vector<uint16_t> moverCommands(gamefolder::kArcadeObjectCommandsAt.begin(), gamefolder::kArcadeObjectCommandsAt.end());
  moverCommands.push_back(gamefolder::kArcadeMoverCommandAt);
  for (const uint16_t at : moverCommands) {
    SCOPED_TRACE(testing::Message() << std::hex << at);
    EXPECT_EQ(byte(at), gamefolder::kArcadeObjectCommand);
    EXPECT_TRUE(has_block(word(gamefolder::kArcadeCommandTableAt + 2u * byte(at))));
  }
  for (uint32_t k = 0; k < gamefolder::kArcadeCommandWords; ++k) {
    EXPECT_TRUE(has_block(word(gamefolder::kArcadeCommandTableAt + 2 * k))) << k;
  }
  EXPECT_EQ(byte(gamefolder::kArcadeRequestsAt[0]), 0) << "the attract set-up clears first";
  for (const uint16_t entry : gamefolder::kArcadeScreenClears) EXPECT_TRUE(has_block(entry));
  EXPECT_TRUE(has_block(word(0x3FFA)));
  EXPECT_TRUE(has_block(word(0x3FFC)));
  // Every string number names a record whose characters end within 32 bytes.
  for (uint32_t n = 0; n < gamefolder::kArcadeStringNumbers; ++n) {
    const uint16_t record = word(gamefolder::kArcadeStringTableAt + 2 * n);
    uint32_t k = 2;
    while (k < 34 && byte(record + k) != gamefolder::kArcadeStringEnd) ++k;
    EXPECT_LT(k, 34u) << n;
  }
}

}  // namespace

namespace {

// The folder's run from the reset for 300 frames: every PC that the
// dispatch found without a block (the restart's log line) lies in a range
// not built yet: none in the first two ranges (0x0000-0x220B) and none in
// the last range's built spans.
TEST_F(ArcadeFolderTest, TheRunFindsABlockAtEveryEntryOfTheBuiltRanges) {
  constexpr std::pair<uint16_t, uint16_t> kBuilt[] = {{0x0000, 0x2418}, {0x2730, 0x29E9}, {0x2C44, 0x2CC0}, {0x3000, 0x3FF9}};
  vk8test::LogCapture log;
  game::ArcadeMachineStart(0, 0, 1);
  for (int frame = 0; frame < 300; ++frame) game::ArcadeMachineUpdate(0x1000);
  for (const std::string& line : log.Lines()) {
    const std::size_t at = line.find("no block at 0x");
    if (at == std::string::npos) continue;
    const unsigned long pc = std::stoul(line.substr(at + 14, 4), nullptr, 16);
    // Where a full parameter-slot table returns into the sequences' request
    // bytes, no block begins: the machine restarts there by design.
    if (pc == 0x2196 || pc == 0x21DC) continue;
    for (const auto& [first, last] : kBuilt) {
      EXPECT_FALSE(pc >= first && pc <= last) << line;
    }
  }
}

}  // namespace

namespace {

// The folder's playfield data through the program's own routines: the
// cell list draws every wall of the left half and its mirror (code XOR 1)
// and nothing else; the pattern reset and drawn puts tile 0x10 on the 240
// lane cells and 0x14 on the four further cells; the cabinet's switches
// (ApplyArcadeSwitches of the start byte) decode into the settings bytes
// through the folder's two tables.
TEST_F(ArcadeFolderTest, ThePlayfieldDataDrawsBothHalvesThePatternAndTheSettings) {
  const uint32_t machine = NewMachine();
  game::ArcadeMachine& m = M(machine);
  for (uint32_t a = 0x4000; a < 0x5000; ++a) m.At(a) = 0;
  for (uint8_t& p : m.ports) p = 0xFF;
  m.cpu.sp = 0x4F00;
  const std::vector<uint8_t> list = gamefolder::ArcadeCellList();
  ASSERT_LE(list.size(), size_t(gamefolder::kArcadeCellListEnd - gamefolder::kArcadeCellListAt));
  ASSERT_TRUE(RunArcadeRoutine(machine, 0x2419).returned);
  for (int col = 0; col < 28; ++col) {
    for (int r = 0; r < 32; ++r) {
      const uint16_t at = uint16_t(0x4040 + 32 * col + r);
      const int left = col < 14 ? col : 27 - col;
      const uint8_t expected = gamefolder::ArcadeWallCell(col, r) ? uint8_t(gamefolder::ArcadeWallCode(left, r) ^ (col < 14 ? 0 : 1)) : 0;
      ASSERT_EQ(m.At(at), expected) << col << "," << r;
      EXPECT_EQ(gamefolder::ArcadeLaneCell(col, r), gamefolder::ArcadeLaneCell(27 - col, r)) << "symmetric lanes";
    }
  }
  for (uint32_t a = 0x4000; a < 0x4040; ++a) EXPECT_EQ(m.At(a), 0) << std::hex << a;
  for (uint32_t a = 0x43C0; a < 0x4400; ++a) EXPECT_EQ(m.At(a), 0) << std::hex << a;
  for (uint32_t a = 0x4000; a < 0x4400; ++a) m.At(a) = 0x40;
  ASSERT_TRUE(RunArcadeRoutine(machine, 0x24C9).returned);
  ASSERT_TRUE(RunArcadeRoutine(machine, 0x2448).returned);
  const std::vector<uint16_t> pattern = gamefolder::ArcadePatternCells();
  ASSERT_EQ(pattern.size(), 240u);
  int dots = 0;
  for (uint32_t a = 0x4000; a < 0x4400; ++a) dots += m.At(a) == 0x10;
  EXPECT_EQ(dots, 240);
  for (const uint16_t at : pattern) {
    EXPECT_EQ(m.At(at), 0x10) << std::hex << at;
    EXPECT_TRUE(gamefolder::ArcadeLaneCell((at - 0x4040) / 32, (at - 0x4040) % 32)) << std::hex << at;
  }
  for (const uint16_t at : {0x4064, 0x4078, 0x4384, 0x4398}) EXPECT_EQ(m.At(at), 0x14) << std::hex << at;
  // The cabinet's switch byte 0x36 with no flags: the DIP byte ~0x36 = 0xC9
  // (bits 0-1 = 1, 2-3 = 2, 4-5 = 0, 6 and 7 set).
  const uint32_t config = console::OperatorNew(sizeof(game::ArcadeSwitches));
  rex::GuestRef<game::ArcadeSwitches>(config)->switches = game::kArcadeStartSwitches;
  rex::GuestRef<game::ArcadeSwitches>(config)->flags = 0;
  game::ApplyArcadeSwitches(machine, config);
  ASSERT_EQ(m.ports[2], 0xC9);
  m.At(0x4E6E) = 0x00;
  ASSERT_TRUE(RunArcadeRoutine(machine, 0x26D0).returned);
  EXPECT_EQ(m.At(0x4E6E), 0x00) << "credits kept (bits 0-1 not 0)";
  EXPECT_EQ(m.At(0x4E6B), 1);
  EXPECT_EQ(m.At(0x4E6D), 1);
  EXPECT_EQ(m.At(0x4E6F), 3) << "lives";
  EXPECT_EQ(m.At(0x4E71), 0x10) << "the extra life's threshold, entry 0";
  EXPECT_EQ(m.At(0x4E75), 0);
  EXPECT_EQ(game::ArcadeReadWord(machine, 0x4E73), gamefolder::kArcadeRecordLists[0]) << "bit 6 set: entry 0";
  EXPECT_EQ(m.At(0x4E72), (m.ports[1] & 0x80) ? 0 : 1);
}

// The whole way from the reset, with the front end's buttons only: the
// attract (4E00h = 1, phase 0) feeds bit 12 to the coin input (port 0 bit
// 5, active low), which the interrupt samples into 0x4E68 each frame; held
// for 20 frames it is one coin, one credit (the cabinet's DIP coinage 1
// coin 1 play), and the attract hands over to the credit state (phase 1),
// where bit 12 feeds the coin input no more. There bit 13 (the start press) feeds input 9: the credit is
// counted down, the game set-up runs (phase 2) and the play (4E00h = 3,
// 4E04h = 3) moves the fifth position by the direction held: up and down
// steer its first coordinate, left its second, none (or right) keeps the
// step it starts with, each until a wall; the places it reaches score.
TEST_F(ArcadeFolderTest, ACoinInTheAttractGivesOneCreditAndTheStartPressPlaysAGameThatFollowsThePad) {
  struct Held {
    uint32_t direction;
    uint8_t first, second;  // where the fifth position stops
  };
  for (const Held h : {Held{0x0, 0xC4, 0x94}, Held{0x1, 0x7F, 0x94}, Held{0x2, 0xEC, 0x94}, Held{0x4, 0xC4, 0x6C},
                       Held{0x8, 0xC4, 0x94}}) {
    SCOPED_TRACE(testing::Message() << "direction " << h.direction);
    game::ArcadeMachineStart(0, 0, 1);
    const uint32_t machine = game::Cabinet()->machine;
    auto byte = [&](uint32_t a) { return uint8_t(game::ArcadeReadByte(machine, a)); };
    const auto phase = [] { return uint32_t(game::Cabinet()->phase); };
    for (int frame = 0; frame < 20; ++frame) game::ArcadeMachineUpdate(0);
    ASSERT_EQ(byte(0x4E00), 1) << "the attract";
    ASSERT_EQ(phase(), 0u);
    EXPECT_EQ(byte(0x4E68), 0x0F) << "the coin input released (reads 1)";
    // The start press is no coin.
    for (int frame = 0; frame < 5; ++frame) game::ArcadeMachineUpdate(game::kArcadeButtonPhase1);
    EXPECT_EQ(byte(0x4E6E), 0) << "no credit";
    EXPECT_EQ(byte(0x4E00), 1);
    // The coin: bit 12 held for 20 frames is one edge.
    for (int frame = 0; frame < 20; ++frame) game::ArcadeMachineUpdate(game::kArcadeButtonPhase0);
    EXPECT_EQ(byte(0x4E6E), 1) << "one credit";
    EXPECT_EQ(byte(0x4E68), 0x0F) << "phase 1 feeds bit 12 no more: the input reads released";
    EXPECT_EQ(byte(0x4E00), 2) << "the credit state";
    EXPECT_EQ(phase(), 1u);
    for (int frame = 0; frame < 5; ++frame) game::ArcadeMachineUpdate(0);
    EXPECT_EQ(byte(0x4E6E), 1) << "the release counts nothing";
    // The start press.
    game::ArcadeMachineUpdate(game::kArcadeButtonPhase1);
    int frames = 0;
    while (frames < 20 && byte(0x4E04) != 3) game::ArcadeMachineUpdate(0), ++frames;
    ASSERT_EQ(byte(0x4E04), 3) << "the play";
    EXPECT_EQ(byte(0x4E00), 3);
    EXPECT_EQ(byte(0x4E6E), 0) << "the credit taken";
    EXPECT_EQ(phase(), 2u);
    EXPECT_EQ(byte(0x4E14), 3) << "the lives";
    EXPECT_EQ(byte(0x4D08), 0xC4);
    EXPECT_EQ(byte(0x4D09), 0x80);
    for (int frame = 0; frame < 240; ++frame) game::ArcadeMachineUpdate(h.direction);
    EXPECT_EQ(byte(0x4D08), h.first);
    EXPECT_EQ(byte(0x4D09), h.second);
    EXPECT_EQ(byte(0x4E04), 3) << "still the play";
    EXPECT_GT(byte(0x4E0E), 0) << "places reached";
    EXPECT_NE(game::ReadArcadeRam24(), 0u) << "their points";
    game::ReleaseArcadeMachine();
  }
}

// The game from a credit on the folder's image: the start button ends the
// credit state, whose game set-up requests clear the screen, colour it,
// set up the RAM tables, draw the cell list with its mirror, reset and draw
// the pattern, show both scores and the item strip; the next state shows
// the icon row for the lives left. The captured frame (the sprites moved
// off screen) is symmetric left to right over the playfield, the pattern's
// tile 0x10 stands only on the lanes, the scores show with their leading
// blanks, and points added through the queue change the score's cells and
// the high score that the cabinet reads back.
TEST_F(ArcadeFolderTest, TheGameSetUpDrawsThePlayfieldScoresIconsAndItems) {
  game::ArcadeMachineStart(0, 0x001230, 1);
  const uint32_t machine = game::Cabinet()->machine;
  auto byte = [&](uint32_t a) { return uint8_t(game::ArcadeReadByte(machine, a)); };
  int walls = 0;
  for (int m = 0; m < 28; ++m) {
    for (int r = 0; r < 32; ++r) walls += gamefolder::ArcadeWallCell(m, r);
  }
  auto walls_drawn = [&] {
    int n = 0;
    for (int m = 0; m < 28; ++m) {
      for (int r = 0; r < 32; ++r) {
        const uint8_t v = byte(uint32_t(0x4040 + 32 * m + r));
        n += gamefolder::ArcadeWallCell(m, r) && v == (m < 14 ? gamefolder::ArcadeWallCode(m, r) : gamefolder::ArcadeWallCode(27 - m, r) ^ 1);
      }
    }
    return n;
  };
  // The checks end within the start frames; the attract runs a while.
  for (int frame = 0; frame < 20; ++frame) game::ArcadeMachineUpdate(0);
  game::ArcadeWriteByte(machine, 0x4E6E, 0x01);  // a credit
  int frames = 0;
  while (frames < 40 && (byte(0x4E04) < 2 || walls_drawn() < walls)) {
    if (byte(0x4E00) == 2) game::ArcadeRunFrameWithInputs(0x200);  // the start button
    else game::ArcadeMachineUpdate(0);
    ++frames;
  }
  ASSERT_EQ(walls_drawn(), walls) << "every wall of both halves after " << frames << " frames";
  ASSERT_EQ(byte(0x4E00), 3) << "the play";
  for (uint32_t a = 0x5060; a < 0x5070; ++a) M(machine).At(a) = 0;  // the sprites off screen
  ASSERT_NE(game::ArcadeRenderScreen(), 0u);
  ASSERT_EQ(lastPixels_.size(), 224u * 288u * 4u);
  int asymmetric = 0;
  for (int y = 16; y < 272; ++y) {
    for (int x = 0; x < 112; ++x) asymmetric += TexturePixel(x, y) != TexturePixel(223 - x, y);
  }
  EXPECT_EQ(asymmetric, 0) << "the playfield mirrored over its 28 columns";
  // The pattern: tile 0x10 on lane cells only, and on all of them but any
  // the play has already cleared.
  int dots = 0;
  const std::vector<uint16_t> pattern = gamefolder::ArcadePatternCells();
  for (int m = 0; m < 28; ++m) {
    for (int r = 0; r < 32; ++r) {
      const uint16_t at = uint16_t(0x4040 + 32 * m + r);
      if (byte(at) != 0x10) continue;
      ++dots;
      EXPECT_TRUE(std::find(pattern.begin(), pattern.end(), at) != pattern.end()) << std::hex << at;
    }
  }
  EXPECT_GE(dots, 236);
  for (const uint16_t at : {0x4064, 0x4078, 0x4384, 0x4398}) EXPECT_EQ(byte(at), 0x14) << std::hex << at;
  // The pixels of a cell (screen column, row) against a tile in its colour.
  const uint32_t images = console::OperatorNew(game::kArcadeImagesBytes);
  game::ConstructArcadeImages(images);
  const game::ArcadeImages& im = *rex::GuestRef<game::ArcadeImages>(images);
  auto shows = [&](int column, int row, uint8_t code, uint8_t colour) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint8_t v = im.tiles[64 * code + 8 * y + x];
        if (TexturePixel(8 * column + x, 8 * row + y) != Argb(im.lookup[4 * (colour & 0x3F) + v])) return false;
      }
    }
    return true;
  };
  // Scores: player 1 at the top row 1's columns 1-6, 000000 as four blanks
  // and two zeros in palette 0x0F; player 2's (columns 20-25) all blank in
  // a one-player game (0x4E70 = 0).
  const uint8_t zero[6] = {0x40, 0x40, 0x40, 0x40, 0x00, 0x00};
  ASSERT_EQ(byte(0x4E70), 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(byte(0x43FC - k), zero[k]) << k;
    EXPECT_EQ(byte(0x43E9 - k), 0x40) << k;
    EXPECT_TRUE(shows(1 + k, 1, zero[k], 0x0F)) << "player 1's digit " << k;
    EXPECT_TRUE(shows(20 + k, 1, 0x40, 0x0F)) << "player 2's digit " << k;
  }
  // The icon row: the lives left (0x4E6F = 3 from the cabinet's switches,
  // one taken) as icons in slots 0 and 1 (0x401A, 0x4018), the other three
  // blank; the item strip: as many items as 0x4E13 + 1 (the round the play
  // has counted) from slot 0 (0x4004), the other slots blank.
  for (int k = 0; k < 5; ++k) {
    const uint16_t at = uint16_t(0x401A - 2 * k);
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(byte(at + (c & 1) + 0x20 * (c >> 1)), k < 2 ? 0x20 + c : 0x40) << "icon slot " << k;
    }
  }
  EXPECT_TRUE(shows(0x1D - 0x1B, 34, 0x21, byte(0x441B))) << "slot 0's icon, top left";
  const int items = byte(0x4E13) + 1;
  ASSERT_LT(items, 7);
  for (int s = 0; s < 7; ++s) {
    const uint16_t at = uint16_t(0x4004 + 2 * s);
    for (int c = 0; c < 4; ++c) {
      const uint16_t cell = uint16_t(at + (c & 1) + 0x20 * (c >> 1));
      EXPECT_EQ(byte(cell), s < items ? gamefolder::kArcadeItemShapes + 4 * (s % 5) + c : 0x40) << "item slot " << s;
      EXPECT_EQ(byte(cell + 0x400), s < items ? 4 + s % 5 : 0) << "item slot " << s;
    }
  }
  EXPECT_TRUE(shows(0x3D - 0x25, 35, gamefolder::kArcadeItemShapes + 3, 4)) << "item 0's bottom left";
  // Points through the queue: command 0x0A with B = 12 (5000 points) adds
  // 005000 to player 1, above the high score 001230 the cabinet kept.
  EXPECT_EQ(game::ReadArcadeRam24(), 0x001230u);
  const uint16_t write = uint16_t(game::ArcadeReadWord(machine, 0x4C80));
  game::ArcadeWriteByte(machine, write, gamefolder::kArcadePointsCommand);
  game::ArcadeWriteByte(machine, uint16_t(write + 1), 12);
  game::ArcadeWriteWord(machine, 0x4C80, uint16_t(write + 2 == 0x4D00 ? 0x4CC0 : write + 2));
  // The main loop takes it after the round start's requests (the playfield
  // drawn again) that are still queued.
  frames = 0;
  do {
    game::ArcadeMachineUpdate(0);
  } while (++frames < 20 && game::ArcadeReadWord(machine, 0x4C82) != game::ArcadeReadWord(machine, 0x4C80));
  ASSERT_EQ(game::ArcadeReadWord(machine, 0x4C82), game::ArcadeReadWord(machine, 0x4C80)) << "the queue taken";
  const uint8_t shown[6] = {0x40, 0x40, 0x05, 0x00, 0x00, 0x00};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(byte(0x43FC - k), shown[k]) << "player 1's digit " << k;
    EXPECT_EQ(byte(0x43F2 - k), shown[k]) << "the high score's digit " << k;
    EXPECT_TRUE(shows(1 + k, 1, shown[k], 0x0F)) << "player 1's digit " << k;
    EXPECT_TRUE(shows(11 + k, 1, shown[k], 0x0F)) << "the high score's digit " << k;
  }
  EXPECT_EQ(game::ReadArcadeRam24(), 0x005000u);
}

}  // namespace

namespace {

// The whole machine on the folder's data from the reset, the test switch
// on (bit 4 of input port 1 low) and the DIP switches at 0xE6 (coinage 2,
// lives setting 1, bonus setting 2): the first interrupt runs the checks,
// whose result screen shows string 0x23 on the cleared screen; the switch
// display then shows its strings and characters every pass (the captured
// frame checked pixel by pixel: every other cell blank and black). Input
// 0 held (port 0 bit 0 low) becomes 0x4EBC's request 0x08 and, through the
// drivers and the interrupt's copy, the third voice's tone in the
// registers and the mix; input 8 (port 0 bit 5) 0x4E9C's 0x02 and the
// first voice's. The display loop holds 4E00h at 0 and 4E01h at 1, the
// set-up's second step, which only returns: no credit line shows (the
// attract's, state 1, draws it). The switch off leads through the pattern fill (the grid
// on the screen) and the delays to 0x234B and the main loop's title.
TEST_F(ArcadeFolderTest, TheChecksWithTheSwitchOnShowTheSwitchesAndSoundTheInputsUntilItIsOff) {
  vk8test::LogCapture log;
  game::ArcadeMachineStart(0, 0, 1);
  const uint32_t machine = game::Cabinet()->machine;
  game::ArcadeMachine& m = M(machine);
  game::RestartArcadeMachine(machine);
  m.ports[1] = uint8_t(m.ports[1] & ~0x10);
  m.ports[2] = 0xE6;
  auto update = [&](uint32_t buttons) {
    game::ArcadeMachineUpdate(buttons);
    Play(1 << 20);
  };
  int frames = 0;
  while (frames < 100 && !(m.At(0x4E01) == 1 && m.At(0x420C) == 0x32)) update(0), ++frames;
  ASSERT_LT(frames, 100) << "the display loop's first pass";
  update(0);
  EXPECT_EQ(m.vectorByte, 0xFC);
  EXPECT_EQ(m.At(0x4EBC), 0) << "no input, no request";

  // The cells the test expects: (column, row) -> code and palette.
  std::map<std::pair<int, int>, std::pair<uint8_t, uint8_t>> cells;
  auto string = [&](uint8_t number) {
    for (const gamefolder::ArcadeString& s : gamefolder::kArcadeSwitchStrings) {
      if (s.number != number) continue;
      for (int k = 0; k < int(s.text.size()); ++k) {
        const uint16_t cell = uint16_t(s.position - 32 * k);
        // The cell 0x39E + r - 32c of column c, main row r (2-33).
        const int col = (0x39E + 33 - cell) / 32, row = cell - 0x39E + 32 * col;
        cells[{col, row}] = {s.text[std::size_t(k)] == ' ' ? uint8_t(0x40) : uint8_t(s.text[std::size_t(k)]),
                             uint8_t(s.colours[0] & 0x3F)};
      }
      return;
    }
    ADD_FAILURE() << "no string " << int(number);
  };
  string(gamefolder::kArcadeChecksPassedString);
  for (const uint8_t n : {0x27, 0x2B, 0x2E, 0x29, 0x2D}) string(n);
  cells[{11, 12}] = {gamefolder::kArcadeBonusDigits[5], 0x0F};
  cells[{12, 12}] = {gamefolder::kArcadeBonusDigits[4], 0x0F};
  cells[{13, 14}] = {0x32, 0x0F};
  const uint32_t images = console::OperatorNew(game::kArcadeImagesBytes);
  game::ConstructArcadeImages(images);
  const game::ArcadeImages& im = *rex::GuestRef<game::ArcadeImages>(images);
  ASSERT_EQ(lastPixels_.size(), 224u * 288u * 4u);
  int mismatches = 0, inked = 0;
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 224; ++x) {
      std::array<uint8_t, 4> expected = Argb(0);
      const auto it = cells.find({x / 8, y / 8});
      if (it != cells.end()) {
        const uint8_t v = im.tiles[64 * it->second.first + 8 * (y % 8) + x % 8];
        expected = Argb(im.lookup[4 * it->second.second + v]);
        inked += v != 0;
      }
      if (TexturePixel(x, y) != expected && mismatches++ < 5) {
        const auto got = TexturePixel(x, y);
        ADD_FAILURE() << "pixel " << x << "," << y << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inked, 500) << "the strings' glyphs have ink";
  for (const Submission& s : submissions_) {
    EXPECT_TRUE(std::all_of(s.samples.begin(), s.samples.end(), [](int16_t v) { return v == 0; })) << "silence so far";
  }

  // An input held: its request, its voice's registers and the mix.
  struct Held {
    uint32_t input;
    uint16_t record;
    uint8_t request;
    uint16_t volume;  // the voice's volume register
  };
  for (const Held& h : {Held{0x001, 0x4EBC, 0x08, 0x505F}, Held{0x100, 0x4E9C, 0x02, 0x5055}}) {
    SCOPED_TRACE(h.input);
    EXPECT_EQ(m.At(h.volume) & 0x0F, 0) << "quiet before";
    submissions_.clear();
    bool sounded = false;
    for (int f = 0; f < 6; ++f) {
      update(h.input);
      sounded = sounded || (m.At(h.volume) & 0x0F) != 0;
    }
    EXPECT_EQ(m.At(h.record), h.request);
    EXPECT_TRUE(sounded) << "the voice's volume register";
    int loud = 0;
    for (const Submission& s : submissions_) loud += int(std::count_if(s.samples.begin(), s.samples.end(), [](int16_t v) { return v != 0; }));
    EXPECT_GT(loud, 100) << "the tone in the mix";
    for (int f = 0; f < 60 && (m.At(h.volume) & 0x0F) != 0; ++f) update(0);
    m.At(h.record) = 0;
  }

  // The switch off: the grid, then the run-time set-up and the title.
  m.ports[1] = uint8_t(m.ports[1] | 0x10);
  bool grid = false, title = false;
  const gamefolder::ArcadeString& name = gamefolder::kArcadeStrings[0];
  for (int f = 0; f < 120 && !title; ++f) {
    update(0);
    int grid_cells = 0;
    for (uint32_t a = 0x4000; a < 0x4400; ++a) grid_cells += m.At(a) == gamefolder::kArcadeGridTile || m.At(a) == gamefolder::kArcadeGridDotTile;
    grid = grid || grid_cells >= 0x400 - 8;  // the cabinet's own text on the top row aside
    title = grid && m.At(0x4000 + name.position) == uint8_t(name.text[0]) && m.At(0x4000 + name.position - 32) == uint8_t(name.text[1]);
  }
  EXPECT_TRUE(grid) << "the pattern fill on the screen";
  EXPECT_TRUE(title) << "the main loop's title after the checks";
  EXPECT_FALSE(log.Contains("no block at")) << "every dispatch found its block";
}

}  // namespace

namespace {

// The check chain's data in its places: the RAM-check table ends with the
// entry the check stops after (high byte 0x44, mask 0xF0) and has no other;
// the failure words, the bonus digits and the pattern table as given; the
// step list marks lane crossings only, within video RAM; the string records
// end before the step list, the sound streams before the record lists, and
// the record lists before the highest block, whose 794 no-operations are
// zeros up to the vector words.
TEST_F(ArcadeFolderTest, TheCheckChainsDataLiesInItsPlaces) {
  auto byte = [](uint32_t at) { return rex::Load<uint8_t>(game::ArcadeProgramImage + at); };
  auto word = [&byte](uint32_t at) { return uint16_t(byte(at) | byte(at + 1) << 8); };
  const auto& check = gamefolder::kArcadeRamCheck;
  for (std::size_t k = 0; k < check.size(); ++k) {
    const bool end = (check[k].start >> 8) == 0x44 && check[k].mask == 0xF0;
    EXPECT_EQ(end, k + 1 == check.size()) << k;
    EXPECT_EQ(word(0x3154 + 4 * uint32_t(k)), check[k].start);
    EXPECT_EQ(byte(0x3156 + 4 * uint32_t(k)), check[k].mask);
  }
  EXPECT_LE(0x3154 + 4 * check.size(), 0x316Cu);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(word(0x316C + 2 * k), gamefolder::kArcadeFailureWords[k]);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(byte(0x32F9 + k), gamefolder::kArcadeBonusDigits[k]);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(word(0x3AE2 + 6 * k), gamefolder::kArcadePatternTable[k].start);
  uint32_t cell = 0x40A2, at = 0x3A4F;
  for (; byte(at) != 0; ++at) {
    cell += byte(at);
    const int m = int(cell - 0x4040) / 32, r = int(cell - 0x4040) % 32;
    EXPECT_TRUE(gamefolder::ArcadeLaneCell(m, r) && m % 5 == 1 && r % 5 == 4) << std::hex << cell << " a lane crossing";
  }
  EXPECT_LT(cell, 0x4400u);
  EXPECT_LE(at, 0x3AE1u);
  uint32_t last_record = 0;
  for (uint32_t n = 0; n < gamefolder::kArcadeStringNumbers; ++n) {
    const uint32_t record = word(gamefolder::kArcadeStringTableAt + 2 * n);
    last_record = std::max(last_record, record);
  }
  uint32_t end = last_record + 2;
  while (byte(end) != gamefolder::kArcadeStringEnd) ++end;
  EXPECT_LT(end + 4, uint32_t(gamefolder::kArcadeMarkerStepsAt)) << "the last record's text, colour and blank form";
  uint32_t streams = gamefolder::kArcadeStreamsAt;
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t bit = 0; bit < 2; ++bit) streams += uint32_t(gamefolder::ArcadeStream(r, bit).size());
  }
  EXPECT_LE(streams, uint32_t(gamefolder::kArcadeRecordLists[0]));
  EXPECT_LE(gamefolder::kArcadeRecordLists[1] + 0x15u, uint32_t(gamefolder::kArcadeHighestBlock));
  int nonzero = 0;
  for (uint32_t a = gamefolder::kArcadeHighestBlock; a < 0x3FFA; ++a) nonzero += byte(a) != 0;
  EXPECT_EQ(nonzero, 0);
  EXPECT_EQ(0x3FFA - gamefolder::kArcadeHighestBlock, 794);
}

}  // namespace

namespace {

// The start tune in the cabinet's mix: the request set in the attract
// (bit 0 of the first byte-stream record, 0x4ECC), the interrupt's drivers
// and copy put its notes into voice 0's registers, and the sound generator
// sounds them: voice 0 takes the first record's block from its second
// byte, so the folder's note values 0x40, 0x51, 0x60 and 0x80 shifted by
// 6 give frequencies of 4 x the value, heard at 48,000 x 2 x f / 65,536 Hz
// (375, 474.6, 562.5 and 750 Hz), for 4, 4, 4 and 6 frames, in the sine
// waveform (+3 = 0) at volume 12 (peak to peak 15 x 85 x 12), then silence.
TEST_F(ArcadeFolderTest, TheStartTuneIsHeardInTheMixAtItsNotesFrequencies) {
  game::ArcadeMachineStart(0, 0, 1);
  const uint32_t machine = game::Cabinet()->machine;
  game::ArcadeMachineUpdate(0);
  Play(1 << 20);
  for (const Submission& s : submissions_) {
    EXPECT_TRUE(std::all_of(s.samples.begin(), s.samples.end(), [](int16_t v) { return v == 0; })) << "the attract is silent";
  }
  game::ArcadeWriteByte(machine, 0x4ECC, 0x01);
  std::vector<std::vector<int16_t>> frames;
  for (int f = 0; f < 24; ++f) {
    submissions_.clear();
    game::ArcadeMachineUpdate(0);
    Play(1 << 20);
    std::vector<int16_t> samples;
    for (const Submission& s : submissions_) samples.insert(samples.end(), s.samples.begin(), s.samples.end());
    frames.push_back(samples);
  }
  // The frequency over frames [first, last]: rising crossings of the
  // window's middle level, each placed between its two samples.
  auto measure = [&frames](int first, int last, double& hz, int& peak_to_peak) {
    std::vector<int16_t> w;
    for (int f = first; f <= last; ++f) w.insert(w.end(), frames[std::size_t(f)].begin(), frames[std::size_t(f)].end());
    const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
    peak_to_peak = *hi - *lo;
    const double mid = (double(*hi) + double(*lo)) / 2;
    double first_at = -1, last_at = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (w[i - 1] < mid && w[i] >= mid) {
        const double at = double(i - 1) + (mid - w[i - 1]) / double(w[i] - w[i - 1]);
        if (first_at < 0) first_at = at;
        last_at = at, ++crossings;
      }
    }
    hz = crossings > 1 ? (crossings - 1) * double(game::kArcadeSampleRate) / (last_at - first_at) : 0;
  };
  struct Note {
    int first, last;  // the frames measured, inside the note's frames
    uint32_t value;
  };
  for (const Note& n : {Note{1, 2, 0x40}, Note{5, 6, 0x51}, Note{9, 10, 0x60}, Note{13, 16, 0x80}}) {
    SCOPED_TRACE(n.value);
    double hz = 0;
    int p2p = 0;
    measure(n.first, n.last, hz, p2p);
    const double expected = double(game::kArcadeSampleRate) * 2 * (4 * n.value) / 65536;
    EXPECT_NEAR(hz, expected, expected * 0.02);
    EXPECT_EQ(p2p, 15 * 85 * 12);
  }
  for (int f = 20; f < 24; ++f) {
    ASSERT_FALSE(frames[std::size_t(f)].empty()) << f;
    EXPECT_TRUE(std::all_of(frames[std::size_t(f)].begin(), frames[std::size_t(f)].end(), [](int16_t v) { return v == 0; }))
        << "silence after the stream's end, frame " << f;
  }
}

}  // namespace

namespace {

// The start request (bit 0 of the first byte-stream record) replayed for
// 120 frames in the cabinet through the real drivers and the interrupt's
// copy of 0x4E8C-0x4E9B to 0x5050-0x505F. The expected registers come from
// the folder's stream as the image holds it: its set commands (0xF2 the
// shift, 0xF3 the volume, 0xF4 the step mode, which must be 0: the volume
// kept), its notes (the count from 0x3BB0 by bits 5-7, the value from
// 0x3BB8 by the low nibble, bit 4 one more shift), the jump and the end.
// The copy runs at the start of the interrupt, before the drivers, so frame
// f shows the block of the driver's call f - 1: the value << shift as
// L, L with its nibbles swapped, H, H swapped (voice 0's frequency nibbles,
// low first), 0x4E90 cleared, the volume; every other byte 0, and all 0
// from the call that reads the end.
TEST_F(ArcadeFolderTest, TheStartRequestReplaysInTheSoundRegistersFrameByFrame) {
  game::ArcadeMachineStart(0, 0, 1);
  const uint32_t machine = game::Cabinet()->machine;
  auto byte = [](uint32_t at) { return rex::Load<uint8_t>(game::ArcadeProgramImage + (at & 0x3FFF)); };
  // The calls' blocks from the stream.
  struct Call {
    uint16_t value;
    uint8_t volume;
  };
  std::vector<Call> calls;
  uint32_t at = byte(gamefolder::kArcadeStreamTablesAt[0]) | byte(gamefolder::kArcadeStreamTablesAt[0] + 1) << 8;
  uint32_t shift = 0, mode = 0;
  uint8_t volume = 0;
  for (int guard = 0; guard < 64; ++guard) {
    const uint8_t b = byte(at);
    if (b == 0xFF) break;
    if (b == 0xF0) {
      at = byte(at + 1) | byte(at + 2) << 8;
      continue;
    }
    if (b >= 0xF1 && b <= 0xF4) {
      const uint8_t v = byte(at + 1);
      if (b == 0xF2) shift = v;
      if (b == 0xF3) volume = v;
      if (b == 0xF4) mode = v;
      at += 2;
      continue;
    }
    const uint32_t count = byte(gamefolder::kArcadeNoteCountsAt + (b >> 5));
    const uint32_t value = byte(gamefolder::kArcadeNoteValuesAt + (b & 0x0F)) << (shift + ((b >> 4) & 1));
    for (uint32_t k = 0; k < count; ++k) calls.push_back({uint16_t(value), volume});
    ++at;
  }
  ASSERT_EQ(mode, 0u) << "the model keeps the volume";
  ASSERT_GE(calls.size(), 8u);
  auto swap = [](uint8_t v) { return uint8_t(v << 4 | v >> 4); };

  game::ArcadeWriteByte(machine, 0x4ECC, 0x01);
  int wrong_frames = 0;
  for (int f = 0; f < 120; ++f) {
    game::ArcadeMachineUpdate(0);
    Play(1 << 20);
    std::array<uint8_t, 16> expected{};
    const int call = f - 1;
    if (call >= 0 && call < int(calls.size())) {
      const Call& c = calls[std::size_t(call)];
      const uint8_t lo = uint8_t(c.value), hi = uint8_t(c.value >> 8);
      expected = {lo, swap(lo), hi, swap(hi), 0, c.volume};
    }
    std::array<uint8_t, 16> got{};
    for (uint32_t k = 0; k < 16; ++k) got[k] = M(machine).At(0x5050 + k);
    if (got != expected && wrong_frames++ < 4) {
      ADD_FAILURE() << "frame " << f << ": " << fmt::format("{:02X}", fmt::join(got, " ")) << " expected "
                    << fmt::format("{:02X}", fmt::join(expected, " "));
    }
  }
  EXPECT_EQ(wrong_frames, 0);
  EXPECT_EQ(M(machine).At(0x4ECC), 0) << "the request's bit cleared by the stream's end";
}

}  // namespace

namespace {
// From the reset through the pad: a coin, the start, then "up" held. The
// fifth position runs into object 2, whose cell pair word meets the key
// word (0x4D39): the key search records slot 3 in 0x4DA4 and 0x4DA5. The
// step sequencer then counts 0x4DC5 (two calls a frame, through the
// sequence routine's two calls): to 0078h with no code, then each step
// writes its code to 0x4C0A until the counter reaches its limit, in the
// order 34h (to 00B4h) ... 3Eh (to 0159h), 3Fh (to 01B8h); at 01B8h a life
// is taken and the play hands over to the turn test (4E04h 3 -> 4).
TEST_F(ArcadeFolderTest, ACatchInThePlayRecordsTheSlotAndTheStepSequencerWritesEachCodeUpToItsLimit) {
  StartAGameThroughThePad();
  ASSERT_EQ(Byte(0x4E04), 3) << "the play";
  ASSERT_EQ(Byte(0x4E09) & Byte(0x4E72), 0) << "the selector clear: codes without bits 7 and 6";
  ASSERT_GT(Byte(0x4E14), 0);
  // Up held until a slot is caught.
  int frames = 0;
  while (frames < 600 && Byte(0x4DA4) == 0) {
    ASSERT_EQ(Word(0x4DC5), 0) << "the sequencer idle while no slot is caught";
    game::ArcadeMachineUpdate(0x1), ++frames;
  }
  ASSERT_EQ(Byte(0x4DA4), 3) << "after " << frames << " frames";
  ExpectTheStepSequencerRun(0x1);
  game::ReleaseArcadeMachine();
}

// From the reset through the pad only: the pad steers the fifth position
// along the shortest way to the nearest place left, around the objects,
// until the round is cleared (0x4E0E at F4h: the 240 pattern places and the
// four large ones). Then, pressing nothing, the round's end: 0Ch, 0Eh (the
// playfield cleared, the movers put on their set-1 places), 0Fh for the
// round end timer's 48 frames, and 10h, the sequence on 4E06h: state 0's
// call run moves the fifth position (and object 0) along the second
// coordinate until 0x4D3A reaches 1Eh; the vblank that waited during that
// run is taken as soon as it ends, so state 1's single pass (4D3Ah still
// 1Eh) ends in the same frame and a frame end shows state 2; 2 and 3 hand
// over at once (the fifth position at 1Eh), and 4 (0x2186) moves the fifth
// position two calls a frame until 0x4D3A is 3Dh, sets 4E06h back to 0 and
// its timer moves the play on to 11h, the sequence on 4E07h: 0x21C2 colours
// four cells and draws 60h, 61h at 0x41D2, its timer advances to 1; the
// steps then wait for object 0's second coordinate (0x4D01) at 78h, 7Bh,
// 7Eh and 80h, drawing their tile groups at 0x41D2 / 0x41F2, 0x21F5 takes
// the value 78h that 0x220C handed over on and sets object 0's pattern
// (2084h at 0x4D4E and 0x4D50), the request steps advance through their
// command (0x21F0 from the main loop), and 0x228D adds 2: 13h sets up the
// next round (4E13h 1 -> 2, 0x4E0E cleared), 14h draws the playfield again
// and puts the movers back, 15h and 16h start the play. The second round's
// playfield has every wall and the whole pattern; there, "up" held runs the
// fifth position into an object, and the step sequencer writes its codes.
TEST_F(ArcadeFolderTest, AClearedRoundPlaysBothSequencesAndTheGameGoesOnToTheNextRound) {
  vk8test::LogCapture log;
  StartAGameThroughThePad();
  ASSERT_EQ(Byte(0x4E04), 3) << "the play";
  const uint8_t lives = Byte(0x4E14);
  int frames = 0;
  while (frames < 8000 && Byte(0x4E04) == 3) {
    // A slot met while its rate flag B is set counts an event (4DD0h) and
    // starts no step sequencer run.
    ASSERT_EQ(Word(0x4DC5), 0) << "caught after " << frames << " frames";
    game::ArcadeMachineUpdate(PadTowards(false)), ++frames;
  }
  ASSERT_EQ(Byte(0x4E04), 0x0C) << "the round cleared after " << frames << " frames";
  EXPECT_EQ(Byte(0x4E0E), 0xF4);
  int left = 0;
  for (int m = 0; m < 28; ++m) {
    for (int r = 0; r < 32; ++r) left += Place(r, m) == 0x10 || Place(r, m) == 0x14;
  }
  EXPECT_EQ(left, 0) << "no place left";
  EXPECT_EQ(Byte(0x4E13), 1);

  // The round's end, frame by frame.
  struct Frame {
    uint8_t state, first, second, cell, object0;  // 4E04h, 4E06h, 4E07h, 0x4D3A, 0x4D01
    uint16_t fifth, object0Position;             // 0x4D08, 0x4D00
    std::array<uint8_t, 4> group;                // 0x41D2, 0x41D3, 0x41F2, 0x41F3
  };
  std::vector<Frame> run;
  bool backInPlace = false;  // the fifth position at set 1's C4h, 80h after 14h
  std::vector<uint16_t> objectPattern;  // 0x4D4E and 0x4D50 once 0x21F5 has run
  while (run.size() < 3000 && (run.empty() || Byte(0x4E04) != 3)) {
    game::ArcadeMachineUpdate(0);
    run.push_back(Frame{Byte(0x4E04), Byte(0x4E06), Byte(0x4E07), Byte(0x4D3A), Byte(0x4D01), Word(0x4D08), Word(0x4D00),
                        {Byte(0x41D2), Byte(0x41D3), Byte(0x41F2), Byte(0x41F3)}});
    if (run.back().state == 0x11 && run.back().second == 3 && objectPattern.empty()) objectPattern = {Word(0x4D4E), Word(0x4D50)};
  }
  ASSERT_EQ(run.back().state, 3) << "back in the play after " << run.size() << " frames";
  std::vector<uint8_t> states;
  for (const Frame& f : run) {
    if (states.empty() || states.back() != f.state) states.push_back(f.state);
  }
  EXPECT_EQ(states, (std::vector<uint8_t>{0x0E, 0x0F, 0x10, 0x11, 0x13, 0x14, 0x15, 0x16, 0x03}));
  EXPECT_EQ(std::count_if(run.begin(), run.end(), [](const Frame& f) { return f.state == 0x0F; }),
            gamefolder::kArcadeRoundEndTimer[0])
      << "0Fh waits for the round end's timer";
  EXPECT_EQ(Byte(0x4E00), 3) << "the game goes on";
  EXPECT_EQ(Byte(0x4E14), lives) << "no life taken";
  EXPECT_EQ(Byte(0x4E13), 2) << "the next round counted";

  // 10h: the sequence on 4E06h.
  std::vector<Frame> first;
  for (const Frame& f : run) {
    if (f.state == 0x10) first.push_back(f);
  }
  ASSERT_GT(first.size(), 3u);
  EXPECT_EQ(first.front().first, 0);
  const auto lap = std::find_if(first.begin(), first.end(), [](const Frame& f) { return f.first != 0; });
  ASSERT_NE(lap, first.end());
  EXPECT_EQ(lap->first, 2) << "states 0 and 1 end with the fifth position at 1Eh";
  EXPECT_EQ(lap->cell, 0x1E) << "the call run ends at its mark";
  EXPECT_NE(lap->object0Position, first.front().object0Position) << "the call run moves object 0";
  std::vector<uint8_t> firstStates;
  for (auto f = lap; f != first.end(); ++f) {
    if (firstStates.empty() || firstStates.back() != f->first) firstStates.push_back(f->first);
  }
  EXPECT_EQ(firstStates, (std::vector<uint8_t>{2, 3, 4, 0}));
  // State 4: the fifth position along the second coordinate, up to 3Dh.
  uint16_t last = 0;
  int moves = 0;
  for (const Frame& f : first) {
    if (f.first != 4) continue;
    const uint8_t along = uint8_t(f.fifth >> 8);
    if (last != 0) {
      EXPECT_EQ(f.fifth & 0xFF, last & 0xFF) << "the first coordinate stays";
      EXPECT_LE(uint8_t(along - uint8_t(last >> 8)), 2) << "two calls a frame at most";
      moves += along != uint8_t(last >> 8);
    }
    last = f.fifth;
  }
  EXPECT_GT(moves, 100) << "from 1Eh to 3Dh";
  EXPECT_EQ(first.back().first, 0);
  EXPECT_EQ(first.back().cell, 0x3D) << "0x2186 ends at 3Dh";

  // 11h: the sequence on 4E07h.
  std::vector<Frame> second;
  for (const Frame& f : run) {
    if (f.state == 0x11) second.push_back(f);
  }
  std::vector<uint8_t> secondStates;
  std::map<uint8_t, Frame> entered;  // each state's first frame
  for (const Frame& f : second) {
    if (secondStates.empty() || secondStates.back() != f.second) secondStates.push_back(f.second);
    entered.emplace(f.second, f);
  }
  EXPECT_EQ(secondStates, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  using Group = std::array<uint8_t, 4>;
  ASSERT_EQ(entered.size(), 11u);
  EXPECT_EQ(entered[0].group[0], 0x60);
  EXPECT_EQ(entered[0].group[1], 0x61);
  for (const uint16_t at : {0x45D2, 0x45D3, 0x45F2, 0x45F3}) EXPECT_EQ(Byte(at), 1) << std::hex << at;
  EXPECT_EQ(entered[2].object0, 0x78) << "0x220C hands over at 78h";
  EXPECT_EQ(entered[2].group[0], 0x62);
  EXPECT_EQ(entered[2].group[1], 0x63);
  EXPECT_EQ(entered[3].object0, 0x78) << "0x21F5 takes 78h at once";
  EXPECT_EQ(objectPattern, (std::vector<uint16_t>{0x2084, 0x2084})) << "object 0's pattern from 0x2201";
  EXPECT_EQ(entered[4].object0, 0x7B);
  EXPECT_EQ(entered[4].group, (Group{0x64, 0x65, 0x66, 0x67}));
  EXPECT_EQ(entered[5].object0, 0x7E);
  EXPECT_EQ(entered[5].group, (Group{0x68, 0x69, 0x6A, 0x6B}));
  EXPECT_EQ(entered[6].object0, 0x80) << "0x225D's request";
  EXPECT_EQ(entered[9].object0, 0x82) << "0x226A adds 2 once";
  EXPECT_EQ(entered[9].group, (Group{0x6C, 0x6D, 0x40, 0x40}));
  EXPECT_EQ(std::count_if(second.begin(), second.end(), [](const Frame& f) { return f.second == 0; }), 1)
      << "0x21C2's timer advances at the next interrupt";

  // The next round: the playfield drawn again, the movers back.
  for (size_t k = 0; k + 1 < run.size(); ++k) {
    if (run[k].state >= 0x14 || run[k].state == 3) backInPlace = backInPlace || run[k].fifth == 0x80C4;
  }
  frames = 0;
  while (frames < 20 && Word(0x4C82) != Word(0x4C80)) game::ArcadeMachineUpdate(0), ++frames;
  backInPlace = backInPlace || Word(0x4D08) == 0x80C4;
  EXPECT_TRUE(backInPlace) << "the RAM tables' set 1";
  int walls = 0, dots = 0;
  const std::vector<uint16_t> pattern = gamefolder::ArcadePatternCells();
  for (int m = 0; m < 28; ++m) {
    for (int r = 0; r < 32; ++r) {
      const uint8_t b = Place(r, m);
      walls += gamefolder::ArcadeWallCell(m, r) && (b & 0xC0) == 0xC0;
      EXPECT_EQ(gamefolder::ArcadeWallCell(m, r), (b & 0xC0) == 0xC0) << m << "," << r;
      if (b == 0x10) {
        ++dots;
        EXPECT_NE(std::find(pattern.begin(), pattern.end(), uint16_t(0x4040 + 32 * m + r)), pattern.end()) << m << "," << r;
      }
    }
  }
  EXPECT_GT(walls, 300);
  EXPECT_GE(dots, 236) << "the pattern drawn again";
  for (const uint16_t at : {0x4064, 0x4078, 0x4384, 0x4398}) EXPECT_EQ(Byte(at), 0x14) << std::hex << at;
  EXPECT_EQ(Byte(0x4E04), 3);

  // The second round: the pad steers into an object that can catch, and
  // the step sequencer's codes.
  frames = 0;
  while (frames < 3000 && Word(0x4DC5) == 0) game::ArcadeMachineUpdate(PadTowards(true)), ++frames;
  ASSERT_GT(Word(0x4DC5), 0) << "a catch within " << frames << " frames";
  ASSERT_LE(Word(0x4DC5), 2) << "the sequencer's first counts: 0x4DC5 was reset by no routine, and no catch came before";
  ExpectTheStepSequencerRun(0);
  EXPECT_FALSE(log.Contains("no block"));
  EXPECT_FALSE(log.Contains("restarts"));
  game::ReleaseArcadeMachine();
}

// Three lives from the reset through the pad only: the pad eats places for
// a while, then steers into an object. Each catch's step sequencer runs
// from a counter of 0 (its area, 0x4D00-0x4DFF, is cleared by the next
// life), takes a life and hands over: with lives left the play states 4
// (the pattern recorded), 6 (the turn test), 9 (the next life's requests)
// and 0Ah lead back to the play with the places eaten still eaten, the
// walls drawn, the movers on their start places and their rate patterns
// set up again; the last life shows the credit and "GAME OVER", waits for
// its timer in 7, and 8 ends the game: the attract (4E00h 1, phase 0, the
// title over the playfield, the credit's digits), where a coin counts a
// credit again.
TEST_F(ArcadeFolderTest, EachCatchTakesALifeTheNextLifePlaysOnAndTheLastEndsTheGame) {
  StartAGameThroughThePad();
  ASSERT_EQ(Byte(0x4E04), 3) << "the play";
  ASSERT_EQ(Byte(0x4E14), 3) << "three lives";
  auto places_left = [] {
    int n = 0;
    for (const uint16_t at : gamefolder::ArcadePatternCells()) n += Byte(at) == 0x10 || Byte(at) == 0x14;
    return n;
  };
  // What the record set-up writes besides the rate patterns (which the
  // movers rotate as they go): 0x4D95-0x4D96, 0x4DB0, 0x4DB8-0x4DBE.
  const std::array<uint16_t, 10> record_bytes = {0x4D95, 0x4D96, 0x4DB0, 0x4DB8, 0x4DB9, 0x4DBA,
                                                 0x4DBB, 0x4DBC, 0x4DBD, 0x4DBE};
  std::array<uint8_t, 10> record{};
  for (int life = 3; life >= 1; --life) {
    SCOPED_TRACE(testing::Message() << "lives " << life);
    // Places eaten, then into an object.
    const uint8_t eaten_before = Byte(0x4E0E);
    for (int frame = 0; frame < 200 && Byte(0x4DA4) == 0; ++frame) game::ArcadeMachineUpdate(PadTowards(false));
    ASSERT_EQ(Byte(0x4E04), 3) << "still the play";
    EXPECT_GT(Byte(0x4E0E), eaten_before) << "this life eats places";
    int frames = 0;
    while (frames < 1500 && Byte(0x4DA4) == 0) game::ArcadeMachineUpdate(PadTowards(true)), ++frames;
    ASSERT_NE(Byte(0x4DA4), 0) << "caught after " << frames << " frames";
    for (uint32_t k = 0; k < record.size(); ++k) record[k] = Byte(record_bytes[k]);
    EXPECT_NE(record, (std::array<uint8_t, 10>{})) << "the record set up";
    EXPECT_LE(Word(0x4DC5), 2) << "the step sequencer counts from 0";
    ExpectTheStepSequencerRun(0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Byte(0x4E14), life - 1);
    const int left = places_left();
    std::vector<int> states;
    frames = 0;
    while (frames < 200 && Byte(0x4E00) == 3 && Byte(0x4E04) != 3) {
      if (states.empty() || states.back() != Byte(0x4E04)) states.push_back(Byte(0x4E04));
      game::ArcadeMachineUpdate(0), ++frames;
    }
    if (life > 1) {
      // (0x2487's recording can take the frame past the next interrupt, so
      // that a frame end shows 9 after 4.)
      EXPECT_TRUE(states == (std::vector<int>{4, 6, 9, 0x0A}) || states == (std::vector<int>{4, 9, 0x0A}))
          << "the next life: " << testing::PrintToString(states);
      EXPECT_EQ(Byte(0x4E12), 1) << "the pattern recorded";
      ASSERT_EQ(Byte(0x4E04), 3) << "back to the play";
      for (int frame = 0; frame < 3; ++frame) game::ArcadeMachineUpdate(0);  // the queued requests run
      EXPECT_EQ(Byte(0x4E00), 3);
      EXPECT_EQ(Byte(0x4E14), life - 1) << "no other life taken";
      EXPECT_EQ(Word(0x4DC5), 0) << "the counter cleared";
      EXPECT_EQ(Byte(0x4DA4), 0) << "no slot caught";
      EXPECT_EQ(Byte(0x4DA5), 0) << "the sequencer idle";
      EXPECT_EQ(Byte(0x4D08), 0xC4) << "the fifth position on its start place";
      EXPECT_EQ(Byte(0x4D09), 0x80);
      for (uint32_t k = 0; k < record.size(); ++k) EXPECT_EQ(Byte(record_bytes[k]), record[k]) << std::hex << record_bytes[k];
      EXPECT_EQ(places_left(), left) << "the pattern kept";
      EXPECT_LT(left, int(gamefolder::ArcadePatternCells().size())) << "places were eaten";
      int walls = 0, shown = 0;
      for (int m = 0; m < 28; ++m) {
        for (int r = 0; r < 32; ++r) {
          if (!gamefolder::ArcadeWallCell(m, r)) continue;
          ++walls;
          shown += (Place(r, m) & 0xC0) == 0xC0;
        }
      }
      EXPECT_EQ(shown, walls) << "the walls drawn";
    } else {
      // The timer pass runs before the state dispatch: the interrupt whose
      // timer moves 7 on runs 8, the game's end, at once.
      EXPECT_TRUE(states == (std::vector<int>{4, 6, 7}) || states == (std::vector<int>{4, 7}))
          << "the game's end: " << testing::PrintToString(states);
      EXPECT_EQ(Byte(0x4E00), 1) << "the game ended";
      EXPECT_GE(frames, 60) << "the last life waits for its timer";
    }
  }
  // The attract with its credit count.
  for (int frame = 0; frame < 10; ++frame) game::ArcadeMachineUpdate(0);
  EXPECT_EQ(Byte(0x4E00), 1) << "the attract";
  EXPECT_EQ(Byte(0x4E04), 0);
  EXPECT_EQ(uint32_t(game::Cabinet()->phase), 0u);
  // The strings on the screen: the credit's label on the bottom row (its
  // cells step -1 from 0x403B) with no credit shown, "GAME OVER" left on the
  // playfield by the last life, the attract's title over it.
  auto shows = [](std::string_view text, auto cell) {
    for (uint32_t k = 0; k < text.size(); ++k) {
      EXPECT_EQ(Byte(0x4000 + cell(k)), text[k] == ' ' ? 0x40 : uint8_t(text[k])) << text << " " << k;
    }
  };
  shows("CREDIT", [](uint32_t k) { return 0x03B - k; });
  EXPECT_EQ(Byte(0x4033), 0x30) << "no credit shown";
  shows("GAME OVER", [](uint32_t k) { return gamefolder::ArcadeStringCell(9 + k, 25); });
  shows("ARCADE CORNER", [](uint32_t k) { return gamefolder::ArcadeStringCell(7 + k, 10); });
  for (int frame = 0; frame < 20; ++frame) game::ArcadeMachineUpdate(game::kArcadeButtonPhase0);
  EXPECT_EQ(Byte(0x4E6E), 1) << "a coin counts a credit again";
  EXPECT_EQ(Byte(0x4E00), 2) << "the credit state";
  game::ReleaseArcadeMachine();
}

}  // namespace

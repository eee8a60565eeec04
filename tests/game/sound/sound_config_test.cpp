/*
 * These tests run short configuration texts through the key/value parser and the sound
 * configuration parser, then read the outcome back out of guest memory. The fixture places each
 * text in a heap block and parses it into a table that its helpers query. The group tests go a
 * step further: they parse a whole configuration, initialise the groups from it and walk parent
 * chains. The last test checks the random draw and the level and pitch conversions without parsing
 * anything.
 */
#include <cstring>
#include <string>

#include "console/heap.h"
#include "game/sound/key_value_table.h"
#include "game/sound/sound_config.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_levels.h"
#include "game/support/stack_frame.h"
#include "sound_test.h"

namespace {

using game::KeyValueTable;

// Texts live in heap blocks, as package members do.
class SoundConfigText : public vk8test::SoundTest {
 protected:
  // Copies the characters without a terminator, so a parser can't rely on finding a zero byte
  // after the text.
  uint32_t HeapText(const std::string& text) {
    const uint32_t block = console::malloc(uint32_t(text.size()));
    std::memcpy(rex::GuestToHost(block), text.data(), text.size());
    return block;
  }
  // Each call allocates another table in the frame and points table_ at it; Value and Count
  // therefore answer for the latest call.
  uint32_t Table(const std::string& text) {
    table_ = frame_.Allocate(sizeof(KeyValueTable));
    game::LoadKeyValueTable(table_, HeapText(text), "end");
    return table_;
  }
  // A null text means the key is absent and becomes "<missing>"; an existing key with no value at
  // that index gives an empty string instead.
  std::string Value(const char* key, int32_t n) {
    const uint32_t text = game::GetValueText(table_, key, n);
    return text ? std::string(rex::GuestStringView(text)) : std::string("<missing>");
  }
  int32_t Count() { return rex::GuestRef<KeyValueTable>(table_)->count; }
  // Keys(2) gives "k0 = 0", "k1 = 1" and the end marker, so each value equals its key's number.
  static std::string Keys(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return text + "end\n";
  }

  game::GuestStackFrame frame_;
  uint32_t table_ = 0;
};

TEST_F(SoundConfigText, KeyLinesHoldValuesSeparatedByBlanksAndCommas) {
  Table("alpha = 0.5 1 x\r\n"
        "\n"
        "   \t\n"
        "// a comment line\n"
        "beta = 1,2 / a comment after the values\n"
        "path = a/b\n"
        "end\n"
        "late = 1\n");
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(game::GetValueCount(table_, "alpha"), 3);
  EXPECT_EQ(Value("alpha", 1), "1");
  // Index 3 is one past the last of alpha's three values: the key exists, so the text is empty
  // rather than missing, and the integer reads 0.
  EXPECT_EQ(Value("alpha", 3), "");
  EXPECT_EQ(game::GetValueInt(table_, "alpha", 3), 0);
  EXPECT_FLOAT_EQ(game::GetValueFloat(table_, "alpha", 0), 0.5f);
  // Index -1 returns the raw rest of the line, with its leading blank but without the carriage
  // return.
  EXPECT_EQ(Value("alpha", -1), " 0.5 1 x") << "everything after the \"=\" up to the line's end";
  EXPECT_EQ(game::GetValueCount(table_, "beta"), 2) << "a field that begins with / ends the values";
  // A slash inside a field is ordinary text; it starts a comment only at the beginning of a field.
  EXPECT_EQ(Value("path", 0), "a/b");
  EXPECT_EQ(game::HasKey(table_, "late"), 0) << "after the end marker";
  // -1 tells an absent key from a key that merely has few values.
  EXPECT_EQ(game::GetValueCount(table_, "late"), -1);
  EXPECT_EQ(Value("late", 0), "<missing>");
  EXPECT_FLOAT_EQ(game::GetValueFloat(table_, "late", 0), 0.0f);
}

TEST_F(SoundConfigText, ParsingStopsAtALineThatIsNoKeyLineOrADuplicate) {
  struct Case {
    const char* text;
    int32_t count;
  };
  const Case cases[] = {
      {"end\na = 1\n", 0},
      {"a = 1\nb= 2\nc = 3\nend\n", 1},                       // "b=" is one field
      {"a = 1\na = 2\nc = 3\nend\n", 1},                      // the first definition stays
      {"a = 1\nabcdefghijklmnopqrstuvwxyz0123456 = 1\nc = 3\nend\n", 1},  // a key of 33 characters
      {"a = 1\nb = 2", 2},                                    // no end marker: the block's end
  };
  for (const Case& c : cases) {
    Table(c.text);
    // A refused line also hides what follows: c is well formed in three of these texts, yet it
    // isn't counted.
    EXPECT_EQ(Count(), c.count) << c.text;
  }
  Table("a = 1\na = 2\nend\n");
  EXPECT_EQ(Value("a", 0), "1");
}

TEST_F(SoundConfigText, TheTableHolds127Keys) {
  Table(Keys(127));
  // The keys run from k0 to k126; one more sets the overflow flag, which the configuration parser
  // reports as malformed.
  EXPECT_EQ(Count(), 127);
  EXPECT_FALSE(game::KeyValueTableOverflowed(table_));
  EXPECT_EQ(game::GetValueInt(table_, "k126", 0), 126);
  Table(Keys(128));
  EXPECT_TRUE(game::KeyValueTableOverflowed(table_));
  EXPECT_EQ(game::ParseSoundConfig(HeapText(Keys(128))), game::kSndConfigMalformed);
  // Keys the configuration doesn't know, such as k0, are no error in themselves.
  EXPECT_EQ(game::ParseSoundConfig(HeapText(Keys(127))), 0);
}

TEST_F(SoundConfigText, AFieldIsCutAt511CharactersAndTheTextIsReadOnlyInItsBlock) {
  Table("long = " + std::string(600, 'x') + " next\nend\n");
  EXPECT_EQ(Value("long", 0), std::string(511, 'x'));
  // The 89 characters beyond the cut are dropped and don't spill over into the next field.
  EXPECT_EQ(Value("long", 1), "next");
  // A value at the very end of its block, without a line end.
  Table("a = 12345");
  EXPECT_EQ(game::GetValueInt(table_, "a", 0), 12345);
}

// A group line gives parent, level, pan and pitch. Categories share the group array from index 64
// on, so categ0 is group 64 and category31 is group 95.
constexpr const char* kConfig =
    "grp0 = root -1 0 0\n"
    "group1 = grp0 -2 0.25 100\n"
    "grp2 = grp1 -3 0 -50\n"
    "categ0 = grp0 -6 fx2\n"
    "categ1 = categ0 -1\n"
    "category31 = grp2 0 fx40\n"
    "fx1 = 1\n"
    "fx2 = 3 2.0 2f -4\n"
    "voices0 = 4\n"
    "voices5 = 0\n"
    "silence = -80\n"
    "end\n";

TEST_F(SoundConfigText, TheConfigurationDefinesGroupsSlotsClassesAndTheSilenceLevel) {
  ASSERT_EQ(game::ParseSoundConfig(HeapText(kConfig)), 0);
  auto config = rex::GuestRef<game::SoundConfig>(game::kSoundConfigAddress);
  // The parent "root" is stored as -1, which ends a chain.
  EXPECT_EQ(config->groups[0].parent, -1);
  EXPECT_EQ(config->groups[1].parent, 0) << "the second key form";
  EXPECT_FLOAT_EQ(config->groups[1].pan, 0.25f);
  EXPECT_EQ(config->groups[2].pitch, -50);
  EXPECT_EQ(config->groups[3].defined, 0u);
  EXPECT_EQ(config->groups[64].effectSlot, 1) << "fx2 is slot 1";
  EXPECT_EQ(config->groups[65].parent, 64);
  // Only a slot named on the category's own line is stored; an inherited one is found later by
  // walking the parents.
  EXPECT_EQ(config->groups[65].effectSlot, -1);
  EXPECT_EQ(config->groups[95].effectSlot, -1) << "slot 40 is outside 1 to 32";
  // Four values of four bytes each.
  EXPECT_EQ(config->effectSlots[1].valueBytes, 16u);
  EXPECT_EQ(config->effectSlots[1].values[0], 3u);
  // The values are untyped words, so the float is compared by its bits: "2.0" and "2f" are stored
  // as floats, "3" and "-4" as integers.
  float two = 2.0f;
  uint32_t two_bits;
  std::memcpy(&two_bits, &two, 4);
  EXPECT_EQ(config->effectSlots[1].values[1], two_bits);
  EXPECT_EQ(config->effectSlots[1].values[2], two_bits);
  EXPECT_EQ(config->effectSlots[1].values[3], uint32_t(-4));
  EXPECT_EQ(config->classes[0].limit, 4);
  // A limit of 0 still counts as a definition, unlike class 1, which has no line at all.
  EXPECT_EQ(config->classes[5].defined, 1u);
  EXPECT_EQ(config->classes[1].defined, 0u);
  EXPECT_FLOAT_EQ(config->silenceLevel, -80.0f);
}

TEST_F(SoundConfigText, BadParentsFailTheParse) {
  struct Case {
    const char* text;
    int32_t status;
  };
  // The last case has to parse, because the silence level checked after the loop is the one it
  // leaves behind.
  const Case cases[] = {
      {"grp0 = grp1 0 0 0\ngrp1 = root 0 0 0\nend\n", game::kSndGroupRootExpected},
      {"grp0 = root 0 0 0\ngrp1 = nowhere 0 0 0\nend\n", game::kSndConfigMalformed},
      {"grp0 = root 0 0 0\ngrp1 = grp96 0 0 0\nend\n", game::kSndConfigMalformed},
      {"grp0 = root 0 0 0\ngrp1 = categ40 0 0 0\nend\n", game::kSndConfigMalformed},
      {"grp0 = root 0 0 0\ngrp1 = grp2 0 0 0\ngrp2 = grp1 0 0 0\nend\n", game::kSndConfigMalformed},  // a cycle
      {"end\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(game::ParseSoundConfig(HeapText(c.text)), c.status) << c.text;
  // Without a silence key the default silence level holds.
  EXPECT_FLOAT_EQ(rex::Load<float>(game::GetSoundConfigScalars()), -96.0f);
}

TEST_F(SoundConfigText, GroupChainsSumTheirOffsetsAndFindTheNearestEffectSlot) {
  ASSERT_EQ(game::ParseSoundConfig(HeapText(kConfig)), 0);
  ASSERT_EQ(game::InitSoundGroups(), 0);
  const uint32_t sums = 0x40020000;
  Claim(sums, sizeof(game::GroupChainSums));
  // The level is -3 - 2 - 1 = -6, the pan 0 + 0.25 + 0 and the pitch -50 + 100 + 0 = 50.
  ASSERT_EQ(game::WalkGroupChain(2, sums), 0u);
  auto s = rex::GuestRef<game::GroupChainSums>(sums);
  EXPECT_FLOAT_EQ(s->level, -6.0f) << "three groups";
  EXPECT_FLOAT_EQ(s->pan, 0.25f);
  EXPECT_EQ(s->pitch, 50);
  EXPECT_EQ(game::WalkGroupChain(3, sums), uint32_t(game::kSndGroupInactive));
  EXPECT_EQ(game::GetCategoryEffectPreset(0), 3) << "slot 1's first value";
  EXPECT_EQ(game::GetCategoryEffectPreset(1), 3) << "the parent category's slot";
  // Its own slot was out of range and neither grp2 nor its ancestors name one.
  EXPECT_EQ(game::GetCategoryEffectPreset(31), -1);
  EXPECT_EQ(game::GetCategoryEffectPreset(2), -1) << "undefined category";
  // Taking the flag clears it, so the second call reads 0.
  EXPECT_EQ(game::TakeCategoryEffectChanged(0), 1u);
  EXPECT_EQ(game::TakeCategoryEffectChanged(0), 0u);
  EXPECT_EQ(game::SetCategoryLevel(31, 2.0f), 0u);
  // Category 31 is group 64 + 31 = 95; category 32 would fall past the last group and is refused.
  EXPECT_FLOAT_EQ(game::GetSoundGroupLevel(95), 2.0f);
  EXPECT_EQ(game::SetCategoryLevel(32, 2.0f), uint32_t(game::kSndGroupInactive));
  EXPECT_EQ(game::SetSoundGroupLevel(3, 1.0f), uint32_t(game::kSndGroupInactive));
  EXPECT_FLOAT_EQ(game::GetSoundGroupLevel(96), 0.0f);
}

TEST_F(SoundConfigText, LevelArithmetic) {
  rex::Store<uint32_t>(game::kSoundRandomSeed, 0);
  // The draw is bits 16 to 30 of the new seed: 12345 >> 16 is 0, and 2806079038 >> 16 is 42817,
  // which leaves 10049 without its top bit.
  EXPECT_EQ(game::Rand15(), 0);
  EXPECT_EQ(rex::Load<uint32_t>(game::kSoundRandomSeed), 12345u);
  EXPECT_EQ(game::Rand15(), 10049);
  EXPECT_EQ(rex::Load<uint32_t>(game::kSoundRandomSeed), 2806079038u);
  // The integers wrap in 32 bits before the result becomes a float.
  EXPECT_FLOAT_EQ(game::SumPitch(0x7FFFFFFF, 1, 0, 0.0f), -2147483648.0f);
  EXPECT_FLOAT_EQ(game::SumLevels(-1, -2, -3, 5, -6), -6.0f) << "equal to the floor: no d";
  // The first three add up to -5, above the floor of -6, so the 5 is added and gives 0.
  EXPECT_FLOAT_EQ(game::SumLevels(-1, -2, -2, 5, -6), 0.0f);
  // -96 stands for silence and maps to a gain of exactly 0; gains of 0 and below, which have no
  // logarithm, map back to it.
  EXPECT_FLOAT_EQ(game::LevelToGain(-96.0f), 0.0f);
  EXPECT_FLOAT_EQ(game::GainToLevel(0.0f), -96.0f);
  EXPECT_FLOAT_EQ(game::GainToLevel(-1.0f), -96.0f);
  for (float level : {-60.0f, -20.0f, -6.0f, 0.0f, 6.0f}) {
    EXPECT_NEAR(game::GainToLevel(game::LevelToGain(level)), level, 1e-4f) << level;
  }
  EXPECT_NEAR(game::LevelToGain(-20.0f), 0.1f, 1e-6f);
  // A doubled ratio is one octave, 1200 cents.
  EXPECT_NEAR(game::RatioToPitch(2.0f), 1200.0f, 1e-3f);
  EXPECT_NEAR(game::RatioToPitch(0.5f), -1200.0f, 1e-3f);
}

}  // namespace

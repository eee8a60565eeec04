// The script runtime in a process of its own (fuzz targets, benchmarks):
// its routines in the function table and the image data it reads, as the
// program's start-up installs them.
#pragma once

#include <limits>

#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/ui_runtime.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_text.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/sound_class.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "game/ui_script/ui_script.h"
#include "guest_test.h"
#include "rex/memory.h"

namespace vk8test {

// The built-in objects' names and constants as the image data writes them
// (the shared zero, one half and half turn as the image holds them).
inline void WriteBuiltinObjectImageData() {
  game::WriteMathMemberNames();
  game::WriteMathSharedConstants();
  game::WriteMathRandomScale();
  game::WriteKeyMemberNames();
  game::WriteKeyHandlerNames();
  game::WriteNativeFunctionTexts();
  game::WriteFloatResultSignature();
  game::WriteMovieSignatureText();
  game::WriteDisplayMemberNames();
  game::WriteSoundMemberNames();
  game::WriteColourWriteScale();
  rex::Store<float>(game::kMathZero, 0.0f);
  rex::Store<float>(game::kMathRoundHalf, 0.5f);
  rex::Store<float>(game::kMathPi, 3.14159265f);
}

inline void InstallScriptRuntime() {
  InstallRoutines(&game::RegisterUiRuntimeRoutines);
  InstallRoutines(&game::RegisterScriptValueRoutines);
  InstallRoutines(&game::RegisterMoviePlayerRoutines);
  InstallRoutines(&game::RegisterUiScriptRoutines);
  game::WriteScriptValueClassTables();
  game::WriteScriptValueTypeNames();
  game::WriteValueTexts();
  game::WriteUiRuntimeErrorTexts();
  game::WriteUiRuntimeImageData();
  game::WriteDivideByZeroQuotient();
  rex::WriteGuestString(game::kIntegerFormatText, "%d");
  rex::Store<float>(game::kValueOne, 1.0f);
  rex::Store<float>(game::kValueZero, 0.0f);
  game::WriteUiScriptClassTables();
  game::WriteScriptObjectTypeNames();
  game::WriteStrictEqualityTable();
  game::WriteDisplayPropertyNames();
  game::WriteUnnamedInstanceFormat();
  game::WriteBuiltinTypeName();
  game::WritePresetNames();
  game::WriteGlobalObjectNames();
  game::WritePathTexts();
  WriteBuiltinObjectImageData();
}

// The movie player's class tables, handler tables and image data (after
// the script runtime's).
inline void WriteUiMoviePlayerData() {
  game::WriteMovieHostClassTables();
  game::WriteDisplayObjectTableClassTable();
  game::WriteUiMoviePlayerTables();
  game::WriteUiMoviePlayerImageData();
  game::WriteMovieInputImageData();
  game::WriteIdentityRecords();
  game::WriteMovieSignatureText();
  game::WriteNoNameText();
}

}  // namespace vk8test

// The sound player server's fixture: the file readers' fixture with the
// sound decoder's image data and the track container's signature written,
// and the player server started (stopped again at the end unless the test
// stopped it).
#pragma once

#include "file_reader_fixture.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/track_container.h"
#include "sound_decoder_setup.h"

namespace file_reader_test {

// Where the server tests' players work, what three stereo tracks take, and
// the spans their tracks are written and fed through.
inline constexpr uint32_t kPlayerServerWork = kRings + 0x40000;
inline constexpr int32_t kPlayerServerThreeTracks = 3 * 33216 + 3 * 8256 + 8192 + 8 * 2048;
inline constexpr uint32_t kPlayerServerFeedSpan = kWords + 0x9100;
inline constexpr uint32_t kPlayerServerPlaces = kWords + 0x9200;

class PlayerServerFixture : public FileReaderFixture {
 protected:
  void SetUp() override {
    FileReaderFixture::SetUp();
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, n); });
    Claim(game::kContainerSignatureAddress, game::kContainerSignatureLength);
    game::WriteContainerSignature();
    game::StartSoundPlayerServer();
  }
  void TearDown() override {
    if (game::SoundPlayer()->serverStartCount > 0) game::StopSoundPlayerServer();
    FileReaderFixture::TearDown();
  }
};

}  // namespace file_reader_test

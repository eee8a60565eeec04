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

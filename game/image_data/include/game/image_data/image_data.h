// Writes the console image's data that the game reads at fixed guest
// addresses (tables, class tables, callback tables, image constants). The
// runtime does not unpack a console image, so this runs before any game code.
#pragma once

namespace game {

// Writes every section into guest memory. Idempotent.
void WriteImageData();

}  // namespace game

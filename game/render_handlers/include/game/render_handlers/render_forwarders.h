// Render-side forwarders called by the view code.
//
// This build has no light records yet: ExecSpriteOpF reloads nothing and
// says so in the log ("[stand-in]").
#pragma once

namespace game {

// Reloads the light records.
void ExecSpriteOpF();

}  // namespace game

// Least versions of this range's routines that the built ones reach before
// their own blocks exist, each logged once ("[stand-in]"): the self-test
// chain at 0x3000 (the first interrupt's routine) goes straight to the
// run-time set-up with the switch display's vector byte.
#include "arcade_high_blocks.h"
#include "game/support/stand_in.h"

namespace game {

using Z = ArcadeZ80<>;

// The checks and their screens are not run: LD A,FCh; OUT (0),A (the vector
// byte the switch display leaves, so later interrupts take the word at
// 0x3FFC); JP 234Bh.
uint32_t ArcadeBlock3000(uint32_t machine) {
  static StandInOnce logged;
  logged.Log("arcade 0x3000", "the checks, their result screen and the switch display are not built: "
                              "vector byte 0xFC, then the run-time set-up");
  Z z(machine);
  z.LdN(z.s.a, 0xFC);
  Out12(z);
  return z.Jp(0x234B);
}

}  // namespace game

// SPDX-License-Identifier: MIT
// What every jiami program does first, before it reads an argument or the settings.
#pragma once

namespace jiami {

// Turns core dumps off (the key will be in memory), installs the termination-signal handlers
// that remove the temporary files being written, and ignores SIGXFSZ, so that a write past the
// file size limit fails with "Disk full" instead of ending the program. The first call in each
// program's main.
void StartProgram();

}  // namespace jiami

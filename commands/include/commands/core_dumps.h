// SPDX-License-Identifier: MIT
// Keeping the key out of core files.
#pragma once

namespace jiami {

// Turns core dumps off for good (RLIMIT_CORE 0, soft and hard): the key read from the settings
// is in the process's memory, and a core file would keep it on disk. Programs call it first.
void DisableCoreDumps();

}  // namespace jiami

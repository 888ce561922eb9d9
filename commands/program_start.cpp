// SPDX-License-Identifier: MIT
#include "commands/program_start.h"

#include "commands/core_dumps.h"
#include "commands/signals.h"

namespace jiami {

void StartProgram() {
    DisableCoreDumps();
    HandleTerminationSignals();  // also ignores SIGXFSZ
}

}  // namespace jiami

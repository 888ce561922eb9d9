// SPDX-License-Identifier: MIT
#include "commands/core_dumps.h"

#include <sys/resource.h>

namespace jiami {

void DisableCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);  // lowering a limit is always allowed
}

}  // namespace jiami

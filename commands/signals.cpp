// SPDX-License-Identifier: MIT
#include "commands/signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace jiami {

namespace {

// The names are kept where a signal handler can read them: fixed buffers, each published by
// an atomic state once its name is complete.
enum SlotState : int { Free, Filling, Ready };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<Slot, 16> slots;

constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveAndEnd(int signal) {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == Ready) {
            ::unlink(slot.path);
        }
    }
    // Installed with SA_NODEFER and SA_RESETHAND: raised again, the signal ends the process now.
    ::raise(signal);
}

}  // namespace

void HandleTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER | SA_RESETHAND;
    for (int signal : TerminationSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

void RemovedOnSignal::Hold(const std::filesystem::path& path) {
    Release();
    const std::string& name = path.native();
    if (name.size() >= PATH_MAX) {
        return;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) {
            std::memcpy(slots[i].path, name.c_str(), name.size() + 1);
            slots[i].state.store(Ready, std::memory_order_release);
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

void RemovedOnSignal::Release() noexcept {
    if (slot_ >= 0) {
        slots[static_cast<std::size_t>(slot_)].state.store(Free, std::memory_order_release);
        slot_ = -1;
    }
}

}  // namespace jiami

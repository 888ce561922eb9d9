// SPDX-License-Identifier: MIT
// The few Linux calls the commands make that Emscripten's C library declares but does not
// provide. Each answers as a system without the facility would, and the callers already handle
// that answer: no affinity mask (the processor count comes from elsewhere), and nothing to
// write back early from a file system that lives in memory.
#include <fcntl.h>
#include <sched.h>

#include <cerrno>
#include <cstddef>

extern "C" {

int sched_getaffinity(pid_t, std::size_t, cpu_set_t*) {
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(std::size_t size, const cpu_set_t* set) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(set);
    int count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        count += __builtin_popcount(bytes[i]);
    }
    return count;
}

int sync_file_range(int, off_t, off_t, unsigned) {
    return 0;
}

}  // extern "C"

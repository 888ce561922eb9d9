#include "fault_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "cipher/cipher.h"

extern char** environ;

namespace jiami::faults {

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The test's environment with HOME and XDG_CONFIG_HOME in the child's folder, so that no
// user's settings reach it.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=")) {
            env.emplace_back(entry);
        }
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    return env;
}

int StatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

void WriteAllTo(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

bool OwnMountNamespace() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

// ---- files ----

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "jiami-faults-XXXXXX");
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    path_ = pattern;
    Check(::chmod(path_.c_str(), 0755) == 0, "chmod");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Folders a test made unwritable must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            ::chmod(it->path().c_str(), 0755);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string RandomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t v = rng();
        std::memcpy(bytes.data() + i, &v, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

std::string EncryptedBlocks(std::string bytes) {
    static const bool built = (BuildCipherTables(), true);  // the built-in key, as the programs'
    (void)built;
    bytes.resize(bytes.size() / BlockSize * BlockSize);
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    EncryptBlocks(data, data, bytes.size() / BlockSize, 0);
    return bytes;
}

// ---- jiami-cli ----

CliRun RunCli(const CliCall& call) {
    std::vector<std::string> argv{JIAMI_CLI};
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    std::vector<std::string> env = ChildEnvironment(call.cwd);
    std::vector<char*> argvp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);

    int in[2] = {-1, -1};
    int out[2];
    int err[2];
    if (call.input) {
        Check(::pipe2(in, O_CLOEXEC) == 0, "pipe");
    }
    Check(::pipe2(out, O_CLOEXEC) == 0, "pipe");
    Check(::pipe2(err, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        ::dup2(call.input ? in[0] : ::open("/dev/null", O_RDONLY), 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(call.cwd.c_str()) != 0 || (call.beforeExec && !call.beforeExec())) {
            ::_exit(125);
        }
        ::execve(argvp[0], argvp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (call.input) {
        ::close(in[0]);
        ::signal(SIGPIPE, SIG_IGN);
        ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    }

    CliRun run;
    std::size_t written = 0;
    int inFd = call.input ? in[1] : -1;
    if (inFd >= 0 && call.input->empty()) {
        ::close(inFd);
        inFd = -1;
    }
    int outFd = out[0];
    int errFd = err[0];
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            Check(errno == EINTR, "poll");
            continue;
        }
        char buffer[65536];
        for (int k = 0; k < 2; ++k) {
            int& fd = k == 0 ? outFd : errFd;
            if (fd >= 0 && fds[k].revents != 0) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    (k == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(fd);
                    fd = -1;
                }
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            ssize_t n = ::write(inFd, call.input->data() + written, call.input->size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == call.input->size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) {
        ::close(inFd);
    }
    int status = 0;
    Check(::waitpid(pid, &status, 0) == pid, "waitpid");
    run.status = StatusOf(status);
    return run;
}

RunningCli StartCli(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
    std::vector<std::string> argv{JIAMI_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = ChildEnvironment(cwd);
    std::vector<char*> argvp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    int in[2];
    Check(::pipe2(in, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(125);
        }
        ::execve(argvp[0], argvp.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    return RunningCli{pid, in[1]};
}

int WaitCli(RunningCli& cli) {
    if (cli.input >= 0) {
        ::close(cli.input);
        cli.input = -1;
    }
    int status = 0;
    Check(::waitpid(cli.pid, &status, 0) == cli.pid, "waitpid");
    return StatusOf(status);
}

// ---- confined children ----

ChildResult InChild(const std::function<bool()>& confine,
                    const std::function<std::string()>& body) {
    int report[2];
    Check(::pipe2(report, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        ::close(report[0]);
        if (!confine()) {
            ::_exit(77);
        }
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("uncaught exception: ") + e.what();
        }
        WriteAllTo(report[1], text);
        ::_exit(0);
    }
    ::close(report[1]);
    ChildResult result;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    Check(::waitpid(pid, &status, 0) == pid, "waitpid");
    result.status = StatusOf(status);
    return result;
}

bool MakeUnwritable(const std::filesystem::path& folder, std::string* how) {
    auto said = [how](const char* what) {
        if (how != nullptr) {
            *how = what;
        }
        return true;
    };
    if (::geteuid() != 0) {
        return ::chmod(folder.c_str(), 0555) == 0 && said("folder mode 0555");
    }
    if (OwnMountNamespace() &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
        return said("read-only bind mount");
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & 0022) != 0) {
        return false;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
           said("unprivileged user");
}

bool MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return OwnMountNamespace() &&
           ::mount("jiami-small-disk", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool LimitFileSize(std::size_t bytes) {
    const rlimit limit{bytes, bytes};
    return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace jiami::faults

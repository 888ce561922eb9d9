#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace jiami::test {

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// The parent's environment with HOME and XDG_CONFIG_HOME pointing into the test's folder.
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

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

void CliTest::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "jiami-cli-test-XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    dir_ = pattern;
}

void CliTest::TearDown() {
    std::filesystem::remove_all(dir_);
}

std::vector<std::string> CliTest::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

CliRun CliTest::Run(CliCall call) const {
    std::vector<std::string> argv{JIAMI_CLI};
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    std::vector<std::string> env = ChildEnvironment(dir_);
    std::vector<char*> argvp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    const std::string cwd = (call.cwd.empty() ? dir_ : call.cwd).string();

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2];
    if (call.input) {
        Check(::pipe2(in, O_CLOEXEC) == 0, "pipe");
    }
    if (!call.stdoutFile) {
        Check(::pipe2(out, O_CLOEXEC) == 0, "pipe");
    }
    Check(::pipe2(err, O_CLOEXEC) == 0, "pipe");
    int stdinFd = -1;
    int stdoutFd = -1;
    if (call.stdinFile) {
        stdinFd = ::open(call.stdinFile->c_str(), O_RDONLY | O_CLOEXEC);
        Check(stdinFd >= 0, "open stdin file");
    }
    if (call.stdoutFile) {
        stdoutFd =
            ::open(call.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        Check(stdoutFd >= 0, "open stdout file");
    }

    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int childIn = call.input     ? in[0]
                            : stdinFd >= 0 ? stdinFd
                                           : ::open("/dev/null", O_RDONLY);
        ::dup2(childIn, 0);
        ::dup2(stdoutFd >= 0 ? stdoutFd : out[1], 1);
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argvp[0], argvp.data(), envp.data());
        ::_exit(127);
    }

    // The child may stop reading early; its refusal must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    for (int fd : {in[0], out[1], err[1], stdinFd, stdoutFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    CliRun run;
    std::size_t written = 0;
    int inFd = in[1];
    if (inFd >= 0) {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
        if (call.input->empty()) {
            ::close(inFd);
            inFd = -1;
        }
    }
    int outFd = out[0];
    int errFd = err[0];
    char buffer[65536];
    while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
        std::vector<pollfd> fds;
        if (inFd >= 0)
            fds.push_back({inFd, POLLOUT, 0});
        if (outFd >= 0)
            fds.push_back({outFd, POLLIN, 0});
        if (errFd >= 0)
            fds.push_back({errFd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            Check(errno == EINTR, "poll");
            continue;
        }
        for (const pollfd& p : fds) {
            if (p.revents == 0) {
                continue;
            }
            if (p.fd == inFd) {
                const ssize_t n =
                    ::write(inFd, call.input->data() + written, call.input->size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                }
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == call.input->size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                (p.fd == outFd ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(p.fd);
                (p.fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        Check(errno == EINTR, "waitpid");
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string RandomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return bytes;
}

}  // namespace jiami::test

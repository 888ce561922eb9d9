// SPDX-License-Identifier: MIT
#include "support/child_process.h"

#include "support/test_files.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>

// Runs programs and function bodies in forked children and turns how they ended into one status
// number. Argument and environment strings are built before the fork, and the pointer arrays made
// from them go to execve. Pipes are opened close-on-exec, so a program gets just the copies placed
// on descriptors 0, 1 and 2. The parent closes its copies of the child's ends, because end of file
// arrives only when the last writer is gone. Pipes are drained before the wait, as a child blocked
// on a full pipe would never end.
extern char** environ;

namespace jiami::test {

namespace {

// Reads errno for the message, so it has to follow the failed call directly, with nothing between
// that could change errno.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// The pointers lead into `strings`, which must outlive them and stay unchanged until execve. The
// null at the end is how execve finds the length.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The test's environment with HOME and XDG_CONFIG_HOME in `home`, XDG_RUNTIME_DIR the test's own.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // The old entries are dropped, not just followed by new ones, because a lookup commonly
        // stops at the first match and would find the user's own folder.
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=") &&
            !entry.starts_with("XDG_RUNTIME_DIR=")) {
            env.emplace_back(entry);
        }
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_RUNTIME_DIR=" + TestRuntimeFolder().string());
    return env;
}

int Wait(pid_t pid) {
    int status = 0;
    // A signal handler may interrupt the wait, which is then repeated; another error, such as a
    // child already waited for, throws.
    while (::waitpid(pid, &status, 0) < 0) {
        Check(errno == EINTR, "waitpid");
    }
    // An exit with 3 gives 3, while an end by SIGKILL (9) gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks a child that runs `body` and exits with its result (100 when it throws, 101 for an
// unknown exception); returns the child's id.
pid_t Fork(const std::function<int()>& body) {
    std::fflush(nullptr);  // what is buffered would otherwise be written twice
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        int status;
        try {
            status = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            status = 100;
        } catch (...) {
            status = 101;
        }
        // _exit skips the exit handlers and static destructors inherited from the test, and with
        // them the flushing of stdio, so that is done here.
        std::fflush(nullptr);
        ::_exit(status);
    }
    return pid;
}

// A pipe may take part of the bytes at a time, so the rest is offered again. On an error it gives
// up silently and the reader gets a shorter text.
void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

// The caller learns of trouble before exec through the status: 125 when the folder or `beforeExec`
// failed, 127 when execve did. A program may return these numbers itself. Failures in the parent's
// own calls throw.
ChildRun RunChild(const ChildCall& call) {
    std::vector<std::string> argv = call.argv;
    std::vector<std::string> env = ChildEnvironment(call.home);
    std::vector<char*> argvp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2];
    // Close-on-exec matters most for in[1]: a program that inherited the write end of its own
    // input would never see that input end.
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
    // The child undoes the ignoring of SIGPIPE that an earlier run may have left in the test,
    // since an ignored signal stays ignored across exec.
    if (pid == 0) {
        // A given input wins over a stdin file, and /dev/null is the last resort.
        const int childIn = call.input     ? in[0]
                            : stdinFd >= 0 ? stdinFd
                                           : ::open("/dev/null", O_RDONLY);
        ::dup2(childIn, 0);
        ::dup2(stdoutFd >= 0 ? stdoutFd : out[1], 1);
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(call.cwd.c_str()) != 0 || (call.beforeExec && !call.beforeExec())) {
            ::_exit(125);
        }
        ::execve(argvp[0], argvp.data(), envp.data());
        ::_exit(127);
    }

    // The child may stop reading early; its refusal must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // As long as the test held out[1] or err[1] itself, the reads below would never reach end of
    // file. Descriptors that were not opened are -1 and skipped.
    for (int fd : {in[0], out[1], err[1], stdinFd, stdoutFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ChildRun run;
    std::size_t written = 0;
    int inFd = in[1];
    if (inFd >= 0) {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
        // With nothing to write, closing at once is what tells the child that its input has ended.
        if (call.input->empty()) {
            ::close(inFd);
            inFd = -1;
        }
    }
    int outFd = out[0];
    int errFd = err[0];
    char buffer[65536];
    // The three pipes are served together. Writing all input first could deadlock: the child stops
    // reading when its output pipe is full, and the test waits for it to read. A descriptor of -1
    // marks a finished stream.
    while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
        std::vector<pollfd> fds;
        if (inFd >= 0) {
            fds.push_back({inFd, POLLOUT, 0});
        }
        if (outFd >= 0) {
            fds.push_back({outFd, POLLIN, 0});
        }
        if (errFd >= 0) {
            fds.push_back({errFd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            Check(errno == EINTR, "poll");
            continue;
        }
        for (const pollfd& p : fds) {
            // A hang-up or error also sets revents, so a closed pipe is noticed by the read or
            // write that follows.
            if (p.revents == 0) {
                continue;
            }
            if (p.fd == inFd) {
                const ssize_t n =
                    ::write(inFd, call.input->data() + written, call.input->size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                }
                // Written in full or refused for good (EPIPE when the child closed its input) both
                // end the writing; EAGAIN and EINTR just wait for the next poll.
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
    run.status = Wait(pid);
    return run;
}

// The caller owns the returned pid and descriptor and hands them to WaitChild, which closes the
// pipe and collects the child.
RunningChild StartChild(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                        const std::function<bool()>& beforeExec) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = ChildEnvironment(cwd);
    std::vector<char*> argvp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    // Looked up before the fork, so that a failure throws in the test and not in the child.
    const std::string temporaryFolder = std::filesystem::temp_directory_path();
    int in[2];
    Check(::pipe2(in, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        ::dup2(in[0], 0);
        // Output goes to a nameless file in the temporary folder, gone once the child ends.
        const int discarded = ::open(temporaryFolder.c_str(), O_TMPFILE | O_WRONLY, 0600);
        ::dup2(discarded, 1);
        ::dup2(discarded, 2);
        if (::chdir(cwd.c_str()) != 0 || (beforeExec && !beforeExec())) {
            ::_exit(125);
        }
        ::execve(argvp[0], argvp.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    return RunningChild{pid, in[1]};
}

// The order matters: a child that reads its input to the end would never finish if the wait came
// before the close. The pid stays set, so a second call fails in waitpid and throws.
int WaitChild(RunningChild& child) {
    if (child.input >= 0) {
        ::close(child.input);
        child.input = -1;
    }
    return Wait(child.pid);
}

int RunInChild(const std::function<int()>& body) {
    return Wait(Fork(body));
}

ChildResult InChild(const std::function<bool()>& confine,
                    const std::function<std::string()>& body) {
    int report[2];
    Check(::pipe2(report, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = Fork([&] {
        ::close(report[0]);
        // A failed `confine` ends the child before the body can run unconfined; one that throws
        // gives 100 through Fork.
        if (!confine()) {
            return 77;
        }
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            // The exception becomes the report and the status stays 0, so callers must look at the
            // text too.
            text = std::string("uncaught exception: ") + e.what();
        }
        WriteAll(report[1], text);
        return 0;
    });
    ::close(report[1]);
    ChildResult result;
    char buffer[4096];
    // Reads until the child's end of the pipe is closed, and only then waits, so a report larger
    // than the pipe's buffer cannot block both sides.
    for (;;) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    result.status = Wait(pid);
    return result;
}

bool DropPrivileges() {
    if (::geteuid() != 0) {
        return true;
    }
    // The user id goes last: once it is given up, the process may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

}  // namespace jiami::test

// POSIX child processes for menuhost's validator: a forked child runs the check, its output read
// through a pipe. Kept in a file of its own so that nothing of it is linked into a plug-in, which
// starts no process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

ChildOutcome RunChild(ChildBody body, void* bodyContext, const char* const*, size_t,
                      double silenceSeconds, ChildLine onLine, void* lineContext) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        std::snprintf(outcome.what, sizeof outcome.what, "no pipe: %s", std::strerror(errno));
        return outcome;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        std::snprintf(outcome.what, sizeof outcome.what, "no fork: %s", std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        const int status = body(bodyContext, fds[1]);
        std::fflush(nullptr);
        _exit(status); // no destructors or exit handlers of the parent's state
    }
    close(fds[1]);
    std::string pending;
    bool timedOut = false;
    const int waitMs =
        silenceSeconds > 0 && silenceSeconds < 2e6 ? static_cast<int>(silenceSeconds * 1000) : -1;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(chunk, static_cast<size_t>(got));
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            onLine(lineContext, pending.data(), end);
            pending.erase(0, end + 1);
        }
    }
    close(fds[0]);
    if (!pending.empty() && !timedOut) {
        onLine(lineContext, pending.data(), pending.size());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        outcome.kind = ChildOutcome::kTimedOut;
    } else if (WIFSIGNALED(status)) {
        outcome.kind = ChildOutcome::kCrashed;
        outcome.code = WTERMSIG(status);
        NameCrash(static_cast<unsigned long>(outcome.code), outcome.what, sizeof outcome.what);
    } else {
        outcome.kind = ChildOutcome::kExited;
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
}

int ChildWrite(int channel, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t put = write(channel, text, length);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return 0;
        }
        text += put;
        length -= static_cast<size_t>(put);
    }
    return 1;
}

int ProgramPath(char* buffer, size_t size) {
    if (size == 0) {
        return 0;
    }
    // Linux names the running program's file here; elsewhere the caller falls back to argv[0].
    const ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[length] = '\0';
    return 1;
}

} // namespace platform

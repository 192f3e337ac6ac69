/*
 * Runs a test callback in a forked child so tests can meet real operating-system failures. The
 * child either runs under an RLIMIT_FSIZE cap, and the child's exit status comes back, or it is
 * killed with SIGKILL after a delay, and the result tells whether the kill landed. Windows builds
 * return -1, and FileSizeLimitSupported returns 0 there.
 */
#include "file_size_limit.h"

#if defined(_WIN32)

int RunWithFileSizeLimit(long, int (*)(void*), void*) {
    return -1;
}
int FileSizeLimitSupported() {
    return 0;
}
int RunAndKillAfter(long, int (*)(void*), void*) {
    return -1;
}

#else

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int RunWithFileSizeLimit(long limitBytes, int (*action)(void* context), void* context) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // Ignoring SIGXFSZ turns the limit into an ordinary write error (EFBIG).
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = static_cast<rlim_t>(limitBytes);
        limit.rlim_max = static_cast<rlim_t>(limitBytes);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(254);
        }
        // The mask keeps the exit status in 0..255, so a larger result wraps: 257 becomes 1.
        _exit(action(context) & 0xFF);
    }
    int status = 0;
    // A child that ended by a signal gives -1 rather than a status.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int FileSizeLimitSupported() {
    return 1;
}

int RunAndKillAfter(long microseconds, int (*action)(void* context), void* context) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        _exit(action(context) & 0xFF);
    }
    // The child may already have exited. It stays unreaped until waitpid, so the kill still
    // succeeds, the status shows a normal exit and the result is 0.
    usleep(static_cast<useconds_t>(microseconds));
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;
}

#endif

/*
 * Wraps a host::Session for the benchmarks so that any failure ends the program at once: a failed
 * open or step exits with status 2, a failed contract check at closing with status 1, each after a
 * message on stderr.
 */
#include "bench/session_steps.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

std::unique_ptr<host::Session> OpenSession(const std::filesystem::path& root) {
    host::SessionOptions options;
    options.gameDir = root;
    options.pluginFiles["portico"] = PORTICO_PLUGIN;
    options.pluginFiles["sortie"] = SORTIE_PLUGIN;
    options.viewEachStep = false;
    auto session = std::make_unique<host::Session>(options);
    std::string error;
    if (session->Open(&error) == 0) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(2);
    }
    return session;
}

void Step(host::Session& session, const std::string& step) {
    if (session.RunStep(step, "bench") != host::kExitOk) {
        std::fprintf(stderr, "bench: the step \"%s\" failed\n", step.c_str());
        std::exit(2);
    }
}

void Close(std::unique_ptr<host::Session>& session) {
    const int status = session->Finish();
    // The session is destroyed before its status is judged, so the caller's pointer is null after
    // Close whether or not the check passed.
    session.reset();
    if (status != host::kExitOk) {
        std::fprintf(stderr, "bench: the contract check failed (status %d)\n", status);
        std::exit(1);
    }
}

} // namespace bench

// A menuhost session over a game folder, in-process, for the benchmarks that time whole steps.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/driver/session.h"

namespace bench {

// An opened session with both plug-ins served from this build, silent. Exits the program with a
// message when the folder cannot be opened, since no timing would mean anything then.
std::unique_ptr<host::Session> OpenSession(const std::filesystem::path& root);

// Runs a step and exits the program with a message when it fails.
void Step(host::Session& session, const std::string& step);

// Finishes the session; exits the program when the contract check failed.
void Close(std::unique_ptr<host::Session>& session);

} // namespace bench

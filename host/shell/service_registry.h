// The registry of the shell's services (AppShell): what a plug-in acquires and releases by
// identifier. Each acquisition and release is journaled and recorded into the contract ledger;
// ReleaseService sets the caller's pointer to none.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/contract.h"
#include "host/shell/journal.h"

namespace host {

// The registry handed to the plug-ins.
class ServiceRegistry final : public AppShell {
public:
    explicit ServiceRegistry(Journal* journal) : journal_(journal) {}

    MENU_OVERRIDES(MENU_APP_SHELL)

    // Host side: the service behind an identifier (its interface pointer), or none.
    void Register(const char* id, void* service) { services_[id] = service; }
    void* Lookup(const std::string& id) const;

private:
    Journal* journal_;
    std::map<std::string, void*> services_;
};

// The shell as the host's own framework copy sees it: the same services, nothing journaled or
// counted (the host binds its framework with tag "HOST" so its documents live in the same MEM).
class InternalShell final : public AppShell {
public:
    explicit InternalShell(const ServiceRegistry* registry) : registry_(registry) {}
    MENU_OVERRIDES(MENU_APP_SHELL)

private:
    const ServiceRegistry* registry_;
};

} // namespace host

/*
 * Implements the registry that plug-ins get services from, and the host's own unjournaled view of
 * it. Both resolve an identifier, read up to 16 bytes, through the registry's map. Both write the
 * interface pointer, or none, into the caller's pointer-sized slot. The plug-in registry asks the
 * journal's ledger before each acquire or release and records the outcome. The internal shell only
 * reads the same map.
 */
#include "host/shell/service_registry.h"

#include <cstring>

namespace host {

namespace {

// The holder is known only as the address of a pointer-sized slot, so the pointer in it is read
// and written by byte copy.
template <typename T> T* ReadHolder(void* holder) {
    T* value = nullptr;
    std::memcpy(&value, holder, sizeof value);
    return value;
}

void WriteHolder(void* holder, void* value) {
    std::memcpy(holder, &value, sizeof value);
}

} // namespace

void* ServiceRegistry::Lookup(const std::string& id) const {
    auto it = services_.find(id);
    return it == services_.end() ? nullptr : it->second;
}

int32_t ServiceRegistry::AcquireService(const char* id, void* holder) {
    void* service = holder != nullptr ? Lookup(Bounded(id, 16)) : nullptr;
    // The ledger sees every request, including a null holder or an unknown id. When it refuses,
    // the holder is not written and 0 is returned.
    if (journal_->Ledger().Acquired(id, holder, service) == 0) {
        return 0;
    }
    WriteHolder(holder, service);
    if (service == nullptr) {
        journal_->Record("AcquireService(" + Quote(id, 16) + ") -> none (no such service)");
        return 0;
    }
    journal_->Record("AcquireService(" + Bounded(id, 16) + ")");
    return 1;
}

int32_t ServiceRegistry::ReleaseService(const char* id, void* holder) {
    const std::string name = Bounded(id, 16);
    void* pointed = holder != nullptr ? ReadHolder<void>(holder) : nullptr;
    if (journal_->Ledger().Released(id, holder, pointed, Lookup(name) != nullptr) == 0) {
        // A refused release with an empty holder for an unknown id is journaled as giving back
        // something never handed out.
        if (holder != nullptr && pointed == nullptr && Lookup(name) == nullptr) {
            journal_->Record("ReleaseService(" + Quote(id, 16) + ") of a service never supplied");
        }
        return 0;
    }
    WriteHolder(holder, nullptr);
    journal_->Record("ReleaseService(" + name + ")");
    return 1;
}

int32_t InternalShell::AcquireService(const char* id, void* holder) {
    if (holder == nullptr) {
        return 0;
    }
    void* service = registry_->Lookup(Bounded(id, 16));
    WriteHolder(holder, service);
    return service != nullptr ? 1 : 0;
}

int32_t InternalShell::ReleaseService(const char*, void* holder) {
    if (holder != nullptr) {
        WriteHolder(holder, nullptr);
    }
    return 1;
}

} // namespace host

/*
 * Shared support for the fuzz targets: a table of entry functions looked up by name, the
 * broken-promise handler, a per-process scratch folder, file helpers and a one-time binding of the
 * host framework. Break aborts by default and throws Broken once SetThrowOnBreak(true) has been
 * called, so the mode must be set before a target runs.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "framework/binding.h"
#include "fuzz/fuzz_target.h"
#include "host/shell/journal.h"
#include "host/shell/memory_service.h"
#include "host/shell/service_registry.h"
#include "host/shell/system_services.h"

namespace fuzz {

const Target kTargets[] = {
    {"ini_reader", FuzzIniReader}, {"ini_round_trip", FuzzIniRoundTrip},
    {"text_path", FuzzTextPath},   {"saved_mission", FuzzSavedMission},
    {"catalog", FuzzCatalog},      {"string_table", FuzzStringTable},
};
const size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

// Linear search by exact name; an unknown name gives null.
const Target* FindTarget(const std::string& name) {
    for (const Target& target : kTargets) {
        if (name == target.name) {
            return &target;
        }
    }
    return nullptr;
}

namespace {

bool g_throwOnBreak = false;

struct Scratch {
    Scratch() {
        std::random_device random;
        // The clock stamp and a random number keep folder names apart for processes running side
        // by side.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // A memory-backed folder where the system has one: the round trip synchronises each
        // save to the device, which on a disk would make it the slowest part of the fuzzing.
        std::error_code ec;
        const std::filesystem::path shm("/dev/shm");
        path = (std::filesystem::is_directory(shm, ec) ? shm
                                                       : std::filesystem::temp_directory_path()) /
               ("menu-fuzz-" + std::to_string(stamp) + "-" + std::to_string(random()));
        // This overload throws when the folder cannot be made; the destructor's remove_all takes
        // an error code and does not throw.
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

} // namespace

void SetThrowOnBreak(bool on) {
    g_throwOnBreak = on;
}

void Break(const char* what, const char* file, int line) {
    const std::string message = std::string(file) + ":" + std::to_string(line) + ": " + what;
    if (g_throwOnBreak) {
        throw Broken(message);
    }
    std::fprintf(stderr, "broken promise: %s\n", message.c_str());
    std::abort();
}

const std::filesystem::path& ScratchDir() {
    // Made on the first call and removed when static objects are destroyed at normal exit.
    static Scratch scratch;
    return scratch.path;
}

bool WriteBytes(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The stream state after the write: false when the file would not open or the write failed.
    return static_cast<bool>(out);
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int BindHostFramework() {
    // The host's own memory service and registry, bound the way menuhost binds its framework.
    struct Host {
        // Member order matters: the journal is built before the memory service and registry that
        // take its address, and the registry before the shell.
        host::Journal journal;
        host::HostMemory memory{&journal};
        host::HostDebug debug;
        host::ServiceRegistry registry{&journal};
        host::InternalShell shell{&registry};
        Host() {
            registry.Register("DBG", static_cast<DebugService*>(&debug));
            registry.Register("MEM", static_cast<MemoryService*>(&memory));
            BindShell(host::kHostTag, &shell);
        }
    };
    // Built once on the first call and never deleted; later calls only read the live block count.
    static Host* bound = new Host; // lives as long as the process, like the binding
    return static_cast<int>(bound->memory.Use(host::kHostTag).liveBlocks);
}

} // namespace fuzz

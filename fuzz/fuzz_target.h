// The fuzz targets: one entry function a reader of untrusted bytes, shared by the libFuzzer
// programs (the fuzz preset) and the corpus replay test (every configuration).
//
// An entry function takes any bytes and returns 0. When the code under test breaks one of its
// promises (a write past a buffer, a document that does not read back the same, a refusal
// without a message), FUZZ_CHECK stops the input: the libFuzzer programs abort so the fuzzer
// keeps the input as a crash; the replay throws fuzz::Broken and reports the file instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fuzz {

using EntryFunction = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name; // also the corpus folder (corpus/<name>/) and dictionary (<name>.dict)
    EntryFunction run;
};

int FuzzIniReader(const uint8_t* data, size_t size);    // INI text -> parsed file, document
int FuzzIniRoundTrip(const uint8_t* data, size_t size); // load, save, load: same content
int FuzzTextPath(const uint8_t* data, size_t size);     // bounded text and path functions
int FuzzSavedMission(const uint8_t* data, size_t size); // a saved mission file
int FuzzCatalog(const uint8_t* data, size_t size);      // aircraft or terrain catalogue
int FuzzStringTable(const uint8_t* data, size_t size);  // a string table

// Every target, for the replay and for the libFuzzer programs' lookup by name.
extern const Target kTargets[];
extern const size_t kTargetCount;
const Target* FindTarget(const std::string& name);

struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Replay mode: a broken promise throws Broken instead of aborting.
void SetThrowOnBreak(bool on);
[[noreturn]] void Break(const char* what, const char* file, int line);

// A scratch folder of this process, made on first use and removed at exit.
const std::filesystem::path& ScratchDir();
// Writes `size` bytes to `path`, replacing it; false when it cannot.
bool WriteBytes(const std::filesystem::path& path, const uint8_t* data, size_t size);
std::string ReadBytes(const std::filesystem::path& path);

// Binds the framework under the host's tag once per process, as menuhost does before it loads
// documents; returns the blocks live under that tag now.
int BindHostFramework();

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::fuzz::Break(#condition, __FILE__, __LINE__);                                         \
        }                                                                                          \
    } while (0)

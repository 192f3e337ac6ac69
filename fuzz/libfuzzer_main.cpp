// One libFuzzer program: the target named at build time.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

// The target is looked up once, on the first input, by the name fixed at build; an unknown name
// aborts at once rather than fuzzing nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Target* target = [] {
        const fuzz::Target* found = fuzz::FindTarget(MENU_FUZZ_TARGET);
        if (found == nullptr) {
            std::fprintf(stderr, "no fuzz target named %s\n", MENU_FUZZ_TARGET);
            std::abort();
        }
        return found;
    }();
    // The target's result goes back to libFuzzer as it is.
    return target->run(data, size);
}

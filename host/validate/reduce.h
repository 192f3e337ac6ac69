// The shortest replay of a failure: delta debugging over the steps that led to it. Chunks of the
// steps are left out in turn, half of them first, then ever smaller chunks down to single steps;
// what still reproduces the failure without a chunk goes on without it, until no single step can
// be left out. Each subset is tried at most once, in the order given (a step's meaning depends on
// those before it).
//
// Results: the steps that reproduce with no step that can be taken out (kReduced); the shortest
// found when `stop` ended the search (kCutShort); the steps unchanged when they do not reproduce
// the failure at all (kNotReproduced).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct ReducedReplay {
    enum class Ending {
        kNotTried,      // `why` says why
        kReduced,       // no step of `steps` can be left out
        kCutShort,      // the bound ended the search: the shortest found so far
        kNotReproduced, // the full replay alone does not reproduce the failure
    };
    Ending ending = Ending::kNotTried;
    std::vector<std::string> steps; // the shortest that reproduces (not reproduced: all of them)
    size_t tries = 0;               // subsets tried
    double seconds = 0;             // the time the search took (filled in by its caller)
    std::string why;                // kNotTried: why not
};

// true when `steps` alone still make the same failure.
using Reproduces = std::function<bool(const std::vector<std::string>& steps)>;
// Asked before each try: true ends the search (a time bound).
using StopReducing = std::function<bool()>;

[[nodiscard]] ReducedReplay ReduceReplay(const std::vector<std::string>& steps,
                                         const Reproduces& reproduces, const StopReducing& stop);

} // namespace host

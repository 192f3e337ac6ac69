#include "host/validate/reduce.h"

#include <set>

namespace host {

ReducedReplay ReduceReplay(const std::vector<std::string>& steps, const Reproduces& reproduces,
                           const StopReducing& stop) {
    ReducedReplay result;
    result.steps = steps;
    std::set<std::vector<size_t>> tried;
    bool cut = false;
    // One subset (indexes into `steps`) tried, never the same twice: true when it reproduces.
    auto attempt = [&](const std::vector<size_t>& subset) {
        if (cut || subset.empty() || !tried.insert(subset).second) {
            return false;
        }
        if (stop && stop()) {
            cut = true;
            return false;
        }
        std::vector<std::string> lines;
        for (size_t i : subset) {
            lines.push_back(steps[i]);
        }
        result.tries++;
        return reproduces(lines);
    };

    std::vector<size_t> current(steps.size());
    for (size_t i = 0; i < current.size(); ++i) {
        current[i] = i;
    }
    if (!attempt(current)) {
        result.ending =
            cut ? ReducedReplay::Ending::kCutShort : ReducedReplay::Ending::kNotReproduced;
        return result;
    }
    // Chunks of half the steps, then of a quarter, ... down to single steps, each left out in
    // turn from the end (the step that fails is mostly the last, what it needs comes earlier);
    // single steps again until none can go, so that the result holds no step it can do without.
    size_t size = current.size() / 2;
    for (bool changed = true; size >= 1 && !cut;) {
        changed = false;
        for (size_t end = current.size(); end > 0 && !cut;) {
            const size_t start = end > size ? end - size : 0;
            std::vector<size_t> rest(current.begin(), current.begin() + start);
            rest.insert(rest.end(), current.begin() + end, current.end());
            if (attempt(rest)) {
                current = std::move(rest);
                changed = true;
            }
            end = start;
        }
        if (size > 1) {
            size /= 2;
        } else if (!changed) {
            break;
        }
    }
    result.steps.clear();
    for (size_t i : current) {
        result.steps.push_back(steps[i]);
    }
    result.ending = cut ? ReducedReplay::Ending::kCutShort : ReducedReplay::Ending::kReduced;
    return result;
}

} // namespace host

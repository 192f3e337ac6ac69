// The order a check of menuhost validate sweeps its inputs in. Without a seed, every list keeps
// the fixed order the check builds; with one, lists are shuffled by a generator of our own, so
// that a seed names the same order with every compiler, library and system (a seed printed by a
// Windows run replays on Linux). Each check draws from a stream of its own (the seed mixed with
// the check's name), so choosing fewer checks never changes the order of the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class SweepOrder {
public:
    // The fixed order.
    SweepOrder() = default;
    // The order of `seed` for the stream named `stream` (a check's name); none: the fixed order.
    SweepOrder(std::optional<uint32_t> seed, std::string_view stream);

    bool Seeded() const { return seeded_; }

    // Shuffles `items` (every order equally likely); nothing in the fixed order.
    template <typename T> void Shuffle(std::vector<T>* items) {
        if (!seeded_) {
            return;
        }
        for (size_t i = items->size(); i > 1; --i) {
            std::swap((*items)[i - 1], (*items)[Below(i)]);
        }
    }

private:
    uint64_t Next();
    // A number from 0 to n - 1, each equally likely.
    size_t Below(size_t n);

    bool seeded_ = false;
    uint64_t state_ = 0;
};

} // namespace host

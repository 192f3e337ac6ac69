#include "host/validate/sweep_order.h"

namespace host {

SweepOrder::SweepOrder(std::optional<uint32_t> seed, std::string_view stream) {
    if (!seed) {
        return;
    }
    seeded_ = true;
    // FNV-1a of the stream's name, mixed with the seed: one stream a check.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : stream) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    state_ = hash ^ (static_cast<uint64_t>(*seed) * 0x9E3779B97F4A7C15ull);
}

// SplitMix64: small, fast, and the same numbers everywhere.
uint64_t SweepOrder::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

size_t SweepOrder::Below(size_t n) {
    // Rejection of the top partial range keeps every value equally likely.
    const uint64_t bound = static_cast<uint64_t>(n);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t r = Next();
    while (r >= limit) {
        r = Next();
    }
    return static_cast<size_t>(r % bound);
}

} // namespace host

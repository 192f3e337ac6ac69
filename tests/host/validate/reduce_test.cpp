// The reduction of a failure's replay to its shortest, and the seeded order of the sweeps, each
// against a predicate or a list made for the test (no plug-in): what the reduction keeps, what it
// says when the steps do not reproduce or its bound cuts it short, and that a seed names one
// order on every system.
#include "host/validate/reduce.h"
#include "host/validate/sweep_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace host {
namespace {

std::vector<std::string> Steps(size_t n) {
    std::vector<std::string> steps;
    for (size_t i = 0; i < n; ++i) {
        steps.push_back("step " + std::to_string(i));
    }
    return steps;
}

// True when `steps` hold every one of `needed`, in that order (a replay's later steps mean
// something only after the earlier ones).
bool HoldsInOrder(const std::vector<std::string>& steps, const std::vector<std::string>& needed) {
    auto at = steps.begin();
    for (const std::string& n : needed) {
        at = std::find(at, steps.end(), n);
        if (at == steps.end()) {
            return false;
        }
        ++at;
    }
    return true;
}

struct ReduceCase {
    const char* name;
    size_t steps;
    std::vector<size_t> needed; // the steps the failure needs
};

class ReduceTest : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(ReduceTest, KeepsExactlyTheStepsTheFailureNeedsInTheirOrder) {
    const ReduceCase& c = GetParam();
    const std::vector<std::string> all = Steps(c.steps);
    std::vector<std::string> needed;
    for (size_t i : c.needed) {
        needed.push_back(all[i]);
    }
    std::set<std::vector<std::string>> tried;
    size_t repeats = 0;
    const ReducedReplay r = ReduceReplay(
        all,
        [&](const std::vector<std::string>& steps) {
            repeats += tried.insert(steps).second ? 0 : 1;
            return HoldsInOrder(steps, needed);
        },
        nullptr);
    EXPECT_EQ(r.ending, ReducedReplay::Ending::kReduced);
    EXPECT_EQ(r.steps, needed);
    EXPECT_EQ(r.tries, tried.size());
    EXPECT_EQ(repeats, 0u) << "no subset is tried twice";
    // Delta debugging needs far fewer tries than one a subset.
    EXPECT_LE(r.tries, 4 * c.steps + 4);
}

INSTANTIATE_TEST_SUITE_P(
    Replays, ReduceTest,
    ::testing::Values(ReduceCase{"APairDeepInsideAfterTheLoad", 34, {0, 22, 27}},
                      ReduceCase{"TheLastStepAfterTheLoad", 34, {0, 33}},
                      ReduceCase{"AFewScatteredOverALongSweep", 200, {0, 3, 150, 199}},
                      ReduceCase{"ARunOfNeighbours", 40, {10, 11, 12, 13, 14}},
                      ReduceCase{"EveryStep", 5, {0, 1, 2, 3, 4}}, ReduceCase{"OneOfTwo", 2, {1}}),
    [](const ::testing::TestParamInfo<ReduceCase>& row) { return std::string(row.param.name); });

TEST(ReduceReplayTest, StepsThatDoNotReproduceAreLeftWholeAfterOneTry) {
    const std::vector<std::string> all = Steps(12);
    const ReducedReplay r = ReduceReplay(
        all, [](const std::vector<std::string>&) { return false; }, nullptr);
    EXPECT_EQ(r.ending, ReducedReplay::Ending::kNotReproduced);
    EXPECT_EQ(r.steps, all);
    EXPECT_EQ(r.tries, 1u);
}

// The bound is asked before every try: when it says stop, the shortest replay found so far is the
// result, and it still reproduces.
TEST(ReduceReplayTest, TheBoundCutsItShortWithTheShortestFoundSoFar) {
    const std::vector<std::string> all = Steps(64);
    const std::vector<std::string> needed = {all[0], all[40], all[41]};
    for (const size_t allowed : {size_t{0}, size_t{1}, size_t{3}, size_t{8}}) {
        SCOPED_TRACE(allowed);
        size_t asked = 0;
        const ReducedReplay r = ReduceReplay(
            all, [&](const std::vector<std::string>& steps) { return HoldsInOrder(steps, needed); },
            [&] { return asked++ >= allowed; });
        EXPECT_EQ(r.ending, ReducedReplay::Ending::kCutShort);
        EXPECT_EQ(r.tries, allowed);
        EXPECT_TRUE(HoldsInOrder(r.steps, needed));
        if (allowed >= 4) { // the whole, each half, then the last quarter goes
            EXPECT_LT(r.steps.size(), all.size());
        }
    }
}

TEST(SweepOrderTest, WithoutASeedTheOrderIsTheFixedOne) {
    std::vector<int> items(20);
    std::iota(items.begin(), items.end(), 0);
    const std::vector<int> before = items;
    SweepOrder fixed(std::nullopt, "input-sweep");
    fixed.Shuffle(&items);
    EXPECT_FALSE(fixed.Seeded());
    EXPECT_EQ(items, before);
}

std::vector<int> Shuffled(std::optional<uint32_t> seed, const char* stream, int n) {
    std::vector<int> items(static_cast<size_t>(n));
    std::iota(items.begin(), items.end(), 0);
    SweepOrder order(seed, stream);
    order.Shuffle(&items);
    return items;
}

TEST(SweepOrderTest, ASeedNamesOneOrderOfTheSameItems) {
    const std::vector<int> a = Shuffled(7, "input-sweep", 50);
    EXPECT_EQ(Shuffled(7, "input-sweep", 50), a);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Shuffled(std::nullopt, "input-sweep", 50)) << "the same items";
    EXPECT_NE(a, sorted);
    EXPECT_NE(Shuffled(8, "input-sweep", 50), a) << "another seed, another order";
    EXPECT_NE(Shuffled(7, "button-orders", 50), a) << "each check its own stream";
    // The generator is our own: this order is the same on every system and compiler, so a seed
    // printed by one build replays on another.
    EXPECT_EQ(Shuffled(7, "input-sweep", 10), (std::vector<int>{6, 2, 1, 8, 9, 7, 3, 4, 5, 0}));
}

} // namespace
} // namespace host

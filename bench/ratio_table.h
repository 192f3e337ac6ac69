// The benchmarks' shared harness: each piece of work is registered beside its floor (the least
// work that gives the same answer), both run by Google Benchmark in the same process, and the
// table printed at the end gives size, work, the two times and their ratio against the target.
//
// Each registered function times its own loop (state.PauseTiming around whatever must be reset
// between iterations). Every pair runs kRepetitions repetitions, shuffled among all the others
// (Google Benchmark's random interleaving), so that the n-th repetition of a work and of its floor
// run close together and share whatever else the machine is doing. The table gives the median
// time of each side and the median of the n-th repetitions' ratios: one busy moment moves
// neither.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

using Timed = std::function<void(benchmark::State&)>;

constexpr int kRepetitions = 7;

// What a repetition's time is: the CPU time of the timing thread (what the work itself costs,
// whatever else the shared machine runs meanwhile), or the time on the wall, for work that waits
// on the device (a flush to disk) as its floor does.
enum class Clock { kCpu, kWall };

class RatioTable {
public:
    explicit RatioTable(Clock clock = Clock::kCpu) : clock_(clock) {}

    // `iterations` 0 lets Google Benchmark choose; whole-screen steps take a fixed few. A
    // `target` of 0 shows the ratio without holding it to one.
    void Add(const std::string& size, const std::string& work, double target, Timed timedWork,
             Timed timedFloor, int iterations = 0);
    // Runs everything (Google Benchmark's own flags, such as --benchmark_filter, apply) and
    // prints the table; 0 when every ratio at the largest size of its work (the size added last)
    // meets its target, 1 otherwise.
    int Run(int* argc, char** argv);

private:
    struct Row {
        std::string size;
        std::string work;
        double target;
    };
    Clock clock_;
    std::vector<Row> rows_;
};

// Sizes from a "--NAME=1,2,3" argument (removed from argv), else `fallback`.
std::vector<int> SizesArgument(int* argc, char** argv, const std::string& name,
                               std::vector<int> fallback);

} // namespace bench

// The benchmarks' shared harness: each piece of work is registered beside its floor (the least
// work that gives the same answer), both run by Google Benchmark in the same process, and the
// table printed at the end gives size, work, the two times and their ratio against the target.
//
// Each registered function times its own loop (state.PauseTiming around whatever must be reset
// between iterations). Every pair runs three repetitions; the table takes the fastest of each, so
// that another program busy on the machine shows as little as possible.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

using Timed = std::function<void(benchmark::State&)>;

class RatioTable {
public:
    // `iterations` 0 lets Google Benchmark choose; whole-screen steps take a fixed few.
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
    std::vector<Row> rows_;
};

// Sizes from a "--NAME=1,2,3" argument (removed from argv), else `fallback`.
std::vector<int> SizesArgument(int* argc, char** argv, const std::string& name,
                               std::vector<int> fallback);

} // namespace bench

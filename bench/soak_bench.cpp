// A menuhost session kept open, as a person keeps the prompt open: thousands of visits of one
// screen in one session, and what a visit costs early and late. A session that stays small has
// the same memory and the same time per visit at the last visit as at the hundredth.
//   soak_bench [--visits=N]   (default 10000; the early mark is visit 100)
// Each screen runs in a child process of its own, so that one screen's memory never shows in the
// other's. A visit is the screen loaded, its pages opened as a player opens them, and the screen
// left. A visit's time is the CPU time this process spent on it (the main screen's visit also waits
// for the roster to reach the device, which a busy machine stretches at random), with the time on
// the wall beside it. Exit status 0 when, for every screen, the heap in use at the last visit is
// within 1 MiB of the heap at visit 100 and a visit takes at most 1.5 times the CPU time.
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"
#include "bench/session_steps.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEarly = 100;
constexpr int kWindow = 50; // visits timed before each mark; their median is the visit's time
constexpr double kHeapGrowthAllowed = 1.0; // MiB
constexpr double kTimeRatioAllowed = 1.5;

struct Screen {
    const char* name;
    std::vector<const char*> visit; // the steps of one visit
};

const Screen kScreens[] = {
    {"Main", {"load Main", "update", "leave"}},
    // The setup page, then the load page: both lists filled and described on every visit.
    {"SingleMission", {"load SingleMission", "press 2", "press 3", "leave"}},
};

struct Mark {
    int visit = 0;
    double medianMs = 0;     // CPU
    double medianWallMs = 0; // on the wall
    double heapMiB = 0;      // bytes the C heap has handed out and not taken back
    double residentMiB = 0;  // the process's resident size
};

double HeapInUseMiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Counts the [PilotNNN] sections of the roster on disk: a session that keeps making pilots
// grows without end.
int PilotsInRoster(const fs::path& root) {
    std::ifstream roster(root / "pilots" / "roster.ini");
    int pilots = 0;
    for (std::string line; std::getline(roster, line);) {
        pilots += line.rfind("[Pilot", 0) == 0 ? 1 : 0;
    }
    return pilots;
}

// The visits of one screen in one session; writes its two marks and the roster's pilots to
// `report` as one line: "visit ms heap resident" twice, then the pilots.
int Soak(const Screen& screen, int visits, FILE* report) {
    const fs::path root = bench::ScratchFolder(std::string("soak-") + screen.name);
    fs::copy(MENU_SAMPLE_GAME_DIR, root, fs::copy_options::recursive);
    auto session = bench::OpenSession(root);
    std::vector<double> cpu;
    std::vector<double> wall;
    std::vector<Mark> marks;
    for (int visit = 1; visit <= visits; ++visit) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuMs();
        for (const char* step : screen.visit) {
            bench::Step(*session, step);
        }
        cpu.push_back(CpuMs() - cpuStart);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (cpu.size() > static_cast<size_t>(kWindow)) {
            cpu.erase(cpu.begin());
            wall.erase(wall.begin());
        }
        if (visit == std::min(kEarly, visits) || visit == visits) {
            marks.push_back({visit, Median(cpu), Median(wall), HeapInUseMiB(), ResidentMiB()});
        }
    }
    bench::Close(session);
    const int pilots = PilotsInRoster(root);
    fs::remove_all(root);
    for (const Mark& m : marks) {
        std::fprintf(report, "%d %.4f %.4f %.3f %.3f ", m.visit, m.medianMs, m.medianWallMs,
                     m.heapMiB, m.residentMiB);
    }
    std::fprintf(report, "%d\n", pilots);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int visits =
        std::max(kEarly, bench::SizesArgument(&argc, argv, "visits", {10000}).front());
    std::printf("menuhost soak: %d visits of each screen in one session (median of the %d visits "
                "up to each mark)\n\n",
                visits, kWindow);
    std::printf(
        "| screen | visit | CPU ms a visit | wall ms a visit | heap in use MiB | resident MiB "
        "|\n");
    std::printf("|---|---|---|---|---|---|\n");
    int status = 0;
    std::string verdicts;
    for (const Screen& screen : kScreens) {
        std::fflush(stdout);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            std::perror("soak_bench: pipe");
            return 2;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            FILE* report = fdopen(pipeFds[1], "w");
            const int r = Soak(screen, visits, report);
            std::fclose(report);
            _exit(r);
        }
        close(pipeFds[1]);
        FILE* report = fdopen(pipeFds[0], "r");
        Mark early;
        Mark late;
        int pilots = 0;
        int read = 0;
        for (Mark* m : {&early, &late}) {
            read += std::fscanf(report, "%d %lf %lf %lf %lf", &m->visit, &m->medianMs,
                                &m->medianWallMs, &m->heapMiB, &m->residentMiB);
        }
        read += std::fscanf(report, "%d", &pilots);
        std::fclose(report);
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        if (read != 11 || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
            std::printf("| %s | the soak failed (see above) | | | | |\n", screen.name);
            status = 1;
            continue;
        }
        for (const Mark& m : {early, late}) {
            std::printf("| %s | %d | %.3f | %.3f | %.2f | %.1f |\n", screen.name, m.visit,
                        m.medianMs, m.medianWallMs, m.heapMiB, m.residentMiB);
        }
        const double grown = late.heapMiB - early.heapMiB;
        const double ratio = early.medianMs > 0 ? late.medianMs / early.medianMs : 0;
        const bool met = grown <= kHeapGrowthAllowed && ratio <= kTimeRatioAllowed;
        status = met ? status : 1;
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s: heap %+.2f MiB from visit %d to %d (target <= %.0f MiB), a visit's CPU "
                      "time %.2fx (target <= %.1fx), %d pilot(s) in the roster: %s\n",
                      screen.name, grown, early.visit, late.visit, kHeapGrowthAllowed, ratio,
                      kTimeRatioAllowed, pilots, met ? "met" : "MISSED");
        verdicts += line;
    }
    std::printf("\n%s", verdicts.c_str());
    return status;
}

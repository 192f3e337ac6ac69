// menuhost's peak memory on a large generated game folder: the program is run as a child on a
// script that enters the main screen (roster upkeep), then the single-mission screen and its load
// page, and its peak resident size is read when it ends.
//   peak_memory [--aircraft=N] [--missions=M] [--pilots=P]   (default 20000, 10000, 5000)
// Terrains are a quarter of the aircraft. Exit status 0 when the peak is within 64 MiB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"

extern char** environ;

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int aircraft = bench::SizesArgument(&argc, argv, "aircraft", {20000}).front();
    const int missions = bench::SizesArgument(&argc, argv, "missions", {10000}).front();
    const int pilots = bench::SizesArgument(&argc, argv, "pilots", {5000}).front();
    const fs::path root = bench::ScratchFolder("peak");
    bench::MakeGameFolder(root, MENU_SAMPLE_GAME_DIR,
                          bench::GameSize{aircraft, aircraft / 4, missions, pilots});
    const fs::path script = root / "peak.tour";
    bench::WriteBytes(script, "load Main\nleave\nload SingleMission\npress 3\nleave\n");

    std::vector<std::string> args = {MENUHOST_PROGRAM, "--data",
                                     root.string(),    "--quiet",
                                     "--plugin",       std::string("portico=") + PORTICO_PLUGIN,
                                     "--plugin",       std::string("sortie=") + SORTIE_PLUGIN,
                                     script.string()};
    std::vector<char*> argvChild;
    for (std::string& a : args) {
        argvChild.push_back(a.data());
    }
    argvChild.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, MENUHOST_PROGRAM, &actions, nullptr, argvChild.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "peak_memory: cannot start %s\n", MENUHOST_PROGRAM);
        return 2;
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child) {
        std::fprintf(stderr, "peak_memory: lost the menuhost child\n");
        return 2;
    }
    fs::remove_all(root);
    const double mib = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    std::printf("menuhost peak memory with %d aircraft, %d terrains, %d missions, %d pilots: "
                "%.1f MiB (target <= 64 MiB)%s\n",
                aircraft, aircraft / 4, missions, pilots, mib,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "; menuhost FAILED");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 1;
    }
    return mib <= 64.0 ? 0 : 1;
}

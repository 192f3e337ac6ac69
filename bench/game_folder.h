// Generated game folders for the benchmarks, in menuhost's own format (host/data/game_data.h,
// host/driver/settings.h): the sample game's settings, menus, texts and options, plus catalogues,
// saved missions and a pilot roster of any size. The same size and seed always give the same
// bytes, so runs compare.
//
// What a folder holds, by design of the benchmarks' floors and of the lists' hard cases:
//   aircraft   display names from a small stock, so names repeat; every fifth in small letters;
//              every 13th without a display name, every 11th unavailable; service years
//              1940..2000 and every 7th a second range; mission types a random subset
//   terrains   every 9th hidden, every 15th without a display name
//   missions   "Mission NNNNN.MSN"; every 10th names an aircraft that is not installed, every 4th
//              carries details
//   pilots     roster.ini with CurrentPilot and Pilot001..; every 3rd pilot's file is missing,
//              every other pilot has no id yet
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

struct GameSize {
    int aircraft = 0;
    int terrains = 0;
    int missions = 0;
    int pilots = 0;
};

// Makes (or remakes) `root` as a game folder of that size; `sampleGame` is the bundled folder
// whose settings, menus, texts and options are copied.
void MakeGameFolder(const std::filesystem::path& root, const std::filesystem::path& sampleGame,
                    const GameSize& size, uint32_t seed = 1);

// A scratch folder under the system's temporary directory, named after `what` and this run (so
// that benchmarks started at once never share one).
std::filesystem::path ScratchFolder(const std::string& what);

// The whole file as bytes ("" when it cannot be read).
std::string ReadBytes(const std::filesystem::path& path);
// Writes the bytes as the whole file; false when it cannot be written.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace bench

/*
 * Builds a reproducible game folder by copying four parts of the sample game, then writing the
 * aircraft and terrain catalogues, the mission files and a pilot roster. The catalogues and
 * missions all draw from one Numbers generator seeded by the caller, in a fixed order: aircraft,
 * then terrains, then missions. Changing what one writer draws therefore shifts every later
 * writer's values, while the roster draws nothing. ScratchFolder gives each process its own folder
 * names, and ReadBytes and WriteBytes move whole files for this code and the benchmarks.
 */
#include "bench/game_folder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace bench {

namespace {

// A small linear congruential generator: the same numbers on every platform and library.
class Numbers {
public:
    // The seed is mixed once, and uint32_t arithmetic wraps modulo 2^32 everywhere, so a seed
    // gives the same sequence on every platform.
    explicit Numbers(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves results in 0..16777215.
        return state_ >> 8;
    }
    // Takes the modulo of a draw, so Below(40) gives 0..39; for n of 0 or less it returns 0
    // without advancing the state.
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }

private:
    uint32_t state_;
};

const char* const kStock[] = {"Swift",  "Sea Hawk", "Kestrel", "Lancer",  "Harrier", "Falcon",
                              "Osprey", "Condor",   "Petrel",  "Gannet",  "Skua",    "Tern",
                              "Merlin", "Hobby",    "Shrike",  "Buzzard", "Eagle",   "Kite"};
// 18 names.
constexpr int kStockSize = sizeof kStock / sizeof kStock[0];

// Section names are zero-padded to five digits, e.g. 42 gives "AC00042"; index 0 alone is named
// differently.
std::string AircraftName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "AC%05d", i);
    return i == 0 ? std::string("FA-1") : std::string(name); // the sample options name FA-1
}

// Same scheme with a T prefix, e.g. 7 gives "T00007"; index 0 is NORTHCOAST.
std::string TerrainName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "T%05d", i);
    return i == 0 ? std::string("NORTHCOAST") : std::string(name);
}

// Names repeat across the catalogue (a stock name and a mark number from a short range), and
// every fifth is written in small letters.
std::string DisplayName(Numbers& numbers, int i) {
    // Takes two draws per call. With 18 stock names and marks 1..40 there are only 720 pairs, so a
    // 1000-aircraft catalogue must repeat some.
    std::string name = kStock[numbers.Below(kStockSize)];
    name += " Mk " + std::to_string(1 + numbers.Below(40));
    if (i % 5 == 0) {
        for (char& c : name) {
            // Lowers ASCII letters only; e.g. i = 10 with Sea Hawk and mark 7 gives "sea hawk mk
            // 7".
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return name;
}

void WriteAircraft(const fs::path& file, Numbers& numbers, int count) {
    std::ostringstream out;
    out << "; generated aircraft catalogue\n";
    for (int i = 0; i < count; ++i) {
        out << "\n[" << AircraftName(i) << "]\n";
        // An unnamed aircraft takes no draws for a name, which shifts all later draws; e.g. i = 7,
        // 20 and 33 have no display name.
        if (i % 13 != 7) {
            out << "DisplayName=" << DisplayName(numbers, i) << "\n";
        }
        if (i % 11 == 3) {
            out << "Available=0\n";
        }
        // FirstYear falls in 1940..1989 and LastYear up to 29 years later.
        const int first = 1940 + numbers.Below(50);
        out << "FirstYear=" << first << "\nLastYear=" << first + numbers.Below(30) << "\n";
        if (i % 7 == 2) {
            // The second range starts 30 to 39 years after FirstYear and spans 5 years; e.g. i = 9
            // has one. Its end takes no draw.
            const int second = first + 30 + numbers.Below(10);
            out << "SecondFirstYear=" << second << "\nSecondLastYear=" << second + 5 << "\n";
        }
        if (i % 3 != 0) {
            // Two types, the first in 0..5 and the second in 6..16; every third aircraft, starting
            // at 0, gets no MissionTypes key.
            out << "MissionTypes=" << numbers.Below(6) << "," << 6 + numbers.Below(11) << "\n";
        }
    }
    WriteBytes(file, out.str());
}

void WriteTerrains(const fs::path& file, Numbers& numbers, int count) {
    std::ostringstream out;
    out << "; generated terrain catalogue\n";
    for (int i = 0; i < count; ++i) {
        out << "\n[" << TerrainName(i) << "]\n";
        if (i % 15 != 4) {
            out << "DisplayName=" << kStock[numbers.Below(kStockSize)] << " Range "
                << numbers.Below(100) << "\n";
        }
        // E.g. i = 5, 14 and 23 are hidden, and i = 4 and 19 have no display name.
        if (i % 9 == 5) {
            out << "Hidden=1\n";
        }
    }
    WriteBytes(file, out.str());
}

void WriteMissions(const fs::path& folder, Numbers& numbers, const GameSize& size) {
    fs::create_directories(folder);
    for (int i = 0; i < size.missions; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Mission %05d.MSN", i);
        std::ostringstream out;
        out << "[Mission]\n";
        // The not-installed branch also covers an empty catalogue, so no draw is taken for the
        // aircraft then.
        if (i % 10 == 9 || size.aircraft == 0) {
            out << "Aircraft=NOT-INSTALLED-" << i << "\n";
        } else {
            out << "Aircraft=" << AircraftName(numbers.Below(size.aircraft)) << "\n";
        }
        // With no terrains, Below(1) still takes a draw and always gives 0, naming NORTHCOAST.
        out << "Map=" << TerrainName(numbers.Below(size.terrains > 0 ? size.terrains : 1)) << "\n";
        // C++17 sequences the operands of << left to right, so these six draws happen in the
        // written order and the file bytes stay reproducible.
        out << "Type=" << numbers.Below(17) << "\nYear=" << 1950 + numbers.Below(40)
            << "\nMonth=" << 1 + numbers.Below(12) << "\nDay=" << 1 + numbers.Below(28)
            << "\nTime=" << numbers.Below(8) << "\nWeather=" << numbers.Below(6) << "\n";
        if (i % 4 == 1) {
            out << "Details=Strike target " << i << " and return before dusk.\n";
        }
        WriteBytes(folder / name, out.str());
    }
}

void WritePilots(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::ostringstream roster;
    roster << "; generated roster\n[CurrentPilot]\nPilotID=2\n";
    // One buffer of zero bytes is written as every pilot's file.
    const std::string record(23812, '\0');
    // Pilots count from 1; e.g. Pilot003 has no file and Pilot004 has an id.
    for (int i = 1; i <= count; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "Pilot%03d", i);
        roster << "\n[" << section << "]\nFilename=" << section << ".plt\n"
               << "DisplayName=Pilot " << i << "\n";
        if (i % 2 == 0) {
            roster << "PilotID=" << i << "\n";
        }
        if (i % 3 != 0) {
            WriteBytes(folder / (std::string(section) + ".plt"), record);
        }
    }
    WriteBytes(folder / "roster.ini", roster.str());
}

} // namespace

void MakeGameFolder(const fs::path& root, const fs::path& sampleGame, const GameSize& size,
                    uint32_t seed) {
    // Removing first means a rerun starts empty instead of mixing with an older folder.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* part : {"menuhost.ini", "options.ini", "menus", "text"}) {
        // The recursive option copies the menus and text directories whole; the two INI files copy
        // as single files.
        fs::copy(sampleGame / part, root / part, fs::copy_options::recursive);
    }
    Numbers numbers(seed);
    fs::create_directories(root / "objects");
    fs::create_directories(root / "terrains");
    WriteAircraft(root / "objects" / "aircraft.ini", numbers, size.aircraft);
    WriteTerrains(root / "terrains" / "terrains.ini", numbers, size.terrains);
    WriteMissions(root / "missions", numbers, size);
    WritePilots(root / "pilots", size.pilots);
}

fs::path ScratchFolder(const std::string& what) {
    // One folder a run: two benchmarks started at once must not build into each other's.
    static const std::string run = [] {
        std::random_device device;
        char text[16];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
        return std::string(text);
    }();
    return fs::temp_directory_path() / ("menu-bench-" + run + "-" + what);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads to the end of the stream; a stream that failed to open yields no characters.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    // trunc replaces any older content; the returned state reflects both the open and the write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace bench

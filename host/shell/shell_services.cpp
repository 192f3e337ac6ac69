/*
 * Builds every shell service over one game folder, links the few that their constructors cannot,
 * and registers the plug-in services in the registry under three-letter identifiers.
 */
#include "host/shell/shell_services.h"

namespace host {

// Members are built in their declaration order in shell_services.h, not in this list's order. So
// each pointer handed over here (journal, memory, the paths of files, data's tables, registry)
// names a member that is already built.
ShellServices::ShellServices(const std::filesystem::path& gameDir)
    : memory(&journal), files(&journal, gameDir), display(&journal), manager(&journal, &memory),
      options(&journal, &memory), text(&journal, &files.Paths(), gameDir / "text"),
      objects(&journal, data.Objects()), terrains(&journal, data.Terrains()),
      missions(&journal, data.Missions()), registry(&journal), internal(&registry) {
    missions.memory = &memory;
    manager.roster.SetDocument(&rosterDocument);
    options.options.SetDocument(&optionsDocument);
    // The services the plug-ins acquire, by identifier.
    const struct {
        const char* id;
        void* service; // the interface the plug-ins are handed
    } table[] = {
        {"DBG", static_cast<DebugService*>(&debug)},
        {"MEM", static_cast<MemoryService*>(&memory)},
        {"APP", static_cast<AppService*>(&app)},
        {"DLL", static_cast<LibraryService*>(&libraries)},
        {"FMG", static_cast<FileService*>(&files)},
        {"RND", static_cast<RandomService*>(&random)},
        {"DSP", static_cast<DisplayService*>(&display)},
        {"MMG", static_cast<MenuManagerService*>(&manager)},
        {"OPT", static_cast<OptionsService*>(&options)},
        {"TXT", static_cast<TextService*>(&text)},
        {"OBJ", static_cast<ObjectService*>(&objects)},
        {"TER", static_cast<TerrainService*>(&terrains)},
        {"MSN", static_cast<MissionService*>(&missions)},
    };
    // Each pointer is cast to its interface before it becomes void*, so the registry holds the
    // address of the interface that a plug-in casts it back to.
    for (const auto& row : table) {
        registry.Register(row.id, row.service);
    }
}

} // namespace host

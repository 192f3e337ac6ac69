// A registry with the memory and menu-manager services behind it, over one journal: what the
// tests of the shell's services share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/shell/memory_service.h"
#include "host/shell/menu_manager_service.h"
#include "host/shell/service_registry.h"

namespace host {

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() {
        registry.Register("MEM", static_cast<MemoryService*>(&memory));
        registry.Register("MMG", static_cast<MenuManagerService*>(&manager));
    }
    bool BreachMentions(const std::string& text) const {
        for (const std::string& b : journal.Breaches()) {
            if (b.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    Journal journal;
    HostMemory memory{&journal};
    HostMenuManager manager{&journal, &memory};
    ServiceRegistry registry{&journal};
};

} // namespace host

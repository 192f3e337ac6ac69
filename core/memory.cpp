/*
 * Holds one installed allocator in a file-level copy that all the functions below consult.
 * MemAlloc and MemDupString answer none without it, MemNew falls back to malloc, and MemFree
 * releases only through it.
 */
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

namespace {
MemoryHooks g_hooks; // zero at load: nothing installed
} // namespace

void SetMemoryHooks(const MemoryHooks* hooks) {
    // A hook set missing either function is refused as a whole and the defaults return.
    if (hooks == nullptr || hooks->allocate == nullptr || hooks->release == nullptr) {
        g_hooks = MemoryHooks{};
        return;
    }
    g_hooks = *hooks;
}

int MemoryHooksInstalled() {
    return g_hooks.allocate != nullptr ? 1 : 0;
}

void* MemAlloc(size_t size) {
    if (g_hooks.allocate == nullptr) {
        return nullptr; // raw buffers have no fallback heap
    }
    return g_hooks.allocate(g_hooks.context, size);
}

void* MemNew(size_t size) {
    if (g_hooks.allocate == nullptr) {
        return std::malloc(size);
    }
    return g_hooks.allocate(g_hooks.context, size);
}

void MemFree(void* block) {
    if (g_hooks.release != nullptr) {
        g_hooks.release(g_hooks.context, block);
    }
}

char* MemDupString(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    // MemAlloc rather than MemNew, so no copy is made while no allocator is installed.
    char* copy = static_cast<char*>(MemAlloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

void MemFreeString(char** text) {
    if (text != nullptr && *text != nullptr) {
        MemFree(*text);
        *text = nullptr;
    }
}

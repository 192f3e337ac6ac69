// The allocation seam of the core containers. Core knows no shell: whoever binds one installs its
// allocator here (the framework installs the shell's MEM service, under the plug-in's module tag,
// for as long as it is bound) and removes it again; without one, the C heap serves objects.
//
// MemAlloc   raw buffers; the installed allocator, otherwise none (never a crash).
// MemNew     objects; the installed allocator, otherwise the C heap.
// MemFree    the installed allocator's free, otherwise nothing (the block stays allocated: a block
//            may outlive the binding that made it, and only that allocator may take it back).
//            Callers test for none themselves.
// Neither allocator clears the block.
#pragma once

#include <cstddef>

#include "core/trace.h" // the containers report refused allocations through Trace

// An allocator for the seam. `allocate` may answer none; `release` is never given none.
struct MemoryHooks {
    void* (*allocate)(void* context, size_t size);
    void (*release)(void* context, void* block);
    void* context;
};

// Installs a copy of `hooks`; none goes back to the default (C heap for objects only).
void SetMemoryHooks(const MemoryHooks* hooks);
// 1 while an allocator is installed.
int MemoryHooksInstalled();

void* MemAlloc(size_t size);
void* MemNew(size_t size);
void MemFree(void* block);
char* MemDupString(const char* text);
void MemFreeString(char** text);

// Base for every object the plug-ins create dynamically: `new` and `delete` go to MemNew and
// MemFree. A failed allocation yields none (no exception crosses the plug-in boundary).
struct MemObject {
    static void* operator new(size_t size) noexcept { return MemNew(size); }
    static void operator delete(void* block) noexcept {
        if (block != nullptr) {
            MemFree(block);
        }
    }
};

// A test buffer whose last byte sits just before a page that cannot be read or written, so a
// function that touches one byte past the size it was given faults at once in every
// configuration (native, Wine, i686), not only under a sanitizer.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

class GuardedBuffer {
public:
    // `size` usable bytes, all set to `fill`; the byte after the last is inaccessible.
    GuardedBuffer(size_t size, char fill) : size_(size) {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
#else
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
        const size_t dataPages = (size + page_ - 1) / page_ + 1;
        total_ = (dataPages + 1) * page_;
#if defined(_WIN32)
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, total_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ != nullptr) {
            VirtualProtect(base_ + dataPages * page_, page_, PAGE_NOACCESS, &old);
        }
#else
        void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (base_ != nullptr) {
            mprotect(base_ + dataPages * page_, page_, PROT_NONE);
        }
#endif
        if (base_ != nullptr) {
            data_ = base_ + dataPages * page_ - size;
            std::memset(data_, fill, size);
        }
    }
    ~GuardedBuffer() {
        if (base_ == nullptr) {
            return;
        }
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, total_);
#endif
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool ok() const {
        return data_ != nullptr;
    }
    char* data() {
        return data_;
    }
    size_t size() const {
        return size_;
    }

private:
    size_t size_;
    size_t page_ = 0;
    size_t total_ = 0;
    char* base_ = nullptr;
    char* data_ = nullptr;
};

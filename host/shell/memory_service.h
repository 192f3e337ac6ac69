// MEM: the shell's memory service. Every block is accounted to the module tag it was asked for
// (at most 7 characters, compared exactly), so the shell can say which module still holds what.
//
// Allocate gives an uncleared block (filled with 0xCD so that code relying on cleared memory
// shows its fault), or none when the size is 0 or a fault injection says so. Free of a block this
// service never gave out (or gave out and took back) is refused and reported as a breach, never
// passed to the C heap. ReleaseTag reports every block still live under the tag as a breach but
// frees nothing: a plug-in's static objects may still point at them; everything left is freed
// when the service is destroyed.
//
// Blocks that a plug-in added to a document the shell lent it belong to the shell once the
// document is given back: Retag moves them to the host's own tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/contract.h"
#include "host/shell/journal.h"

namespace host {

constexpr const char* kHostTag = "HOST";

class HostMemory final : public MemoryService {
public:
    explicit HostMemory(Journal* journal);
    ~HostMemory();
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;

    MENU_OVERRIDES(MENU_MEMORY_SERVICE)

    struct TagUse {
        size_t liveBlocks = 0;
        size_t liveBytes = 0;
        size_t allocations = 0; // ever
        size_t frees = 0;       // ever
    };
    TagUse Use(const std::string& tag) const;
    // Tags that have live blocks, other than the host's own.
    std::vector<std::string> TagsWithLiveBlocks() const;
    // Live blocks under `tag` that no ReleaseTag has reported yet, described one a line; marks
    // them reported.
    std::vector<std::string> TakeUnreportedLive(const std::string& tag);
    // 1 when `block` is live (it then changes to `tag`), 0 otherwise; `*moved` (when given) says
    // whether it was under another tag before.
    int Retag(const void* block, const char* tag, bool* moved = nullptr);
    int IsLive(const void* block) const;

    // Fault injection: the n-th allocation under `tag` from now fails (1 = the next); 0 disables.
    // Persistent: that one and every later one under the tag fail, as when memory runs out for
    // good. The tag "*" counts the allocations of every module other than the host.
    void FailAllocation(const std::string& tag, size_t n, bool persistent = false);
    // Allocations refused by the injection since it was last set.
    size_t InjectedFailures() const { return injected_; }

    // Counts of Allocate / Free calls from modules other than the host since the last call; the
    // driver turns them into one journal line per step instead of one line per block.
    std::string TakeActivity();
    // The tag of the last allocation by a module other than the host ("" before any).
    const std::string& LastClientTag() const { return lastClientTag_; }

private:
    // Tags are few: each has a number, and a block keeps the number, not the text.
    struct TagRecord {
        std::string name;
        uint64_t key; // TagKey of the name
        TagUse use;
        size_t activityAllocations = 0; // since the last TakeActivity
        size_t activityFrees = 0;
        bool active = false; // in the next TakeActivity
    };
    struct BlockInfo {
        size_t serial = 0;
        uint32_t size = 0;
        uint32_t tag : 31 = 0;
        uint32_t reported : 1 = 0; // by a ReleaseTag already
    };
    // The live blocks by address: open addressing with linear probing, so that a document of
    // thousands of values costs no node a block. Addresses and what is known of each are kept
    // apart: a lookup walks only the compact addresses. Erase shifts the run back (no markers).
    class BlockTable {
    public:
        static constexpr size_t kNone = static_cast<size_t>(-1);
        size_t Find(const void* address) const; // the block's slot, or kNone
        BlockInfo& Info(size_t slot) { return infos_[slot]; }
        void Insert(const void* address, const BlockInfo& info); // address not yet in the table
        void Erase(size_t slot);
        template <typename Visit> void ForEach(Visit visit) {
            for (size_t i = 0; i < keys_.size(); ++i) {
                if (keys_[i] != nullptr) {
                    visit(keys_[i], infos_[i]);
                }
            }
        }

    private:
        size_t Home(const void* address) const;
        void Grow();
        std::vector<const void*> keys_; // none: a free slot
        std::vector<BlockInfo> infos_;
        size_t used_ = 0;
        unsigned shift_ = 64;
    };

    uint32_t TagNumber(const char* tag); // made on first use
    const TagRecord* FindTag(const std::string& name) const;

    Journal* journal_;
    BlockTable blocks_; // hashed: every Free and Retag looks up
    std::vector<TagRecord> tags_;
    uint32_t lastTag_ = UINT32_MAX; // the tag of the last call, checked first
    uint32_t hostTag_ = 0;
    size_t serial_ = 0;
    std::string lastClientTag_;
    std::string failTag_;
    size_t failCountdown_ = 0;
    bool failPersistent_ = false;
    size_t injected_ = 0;
};

// A tag as the plug-ins store it: at most 7 characters, cut at the first NUL.
std::string TagText(const char* tag);

} // namespace host

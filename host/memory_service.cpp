/*
 * Tracks a plug-in's heap blocks by tag. Allocate fills each new block with 0xCD and records it in
 * an open-addressing table keyed by address, while per-tag records count live blocks, bytes and
 * calls. Free and Retag look blocks up in that table and move the counts. ReleaseTag reports a
 * tag's still-live blocks through TakeUnreportedLive, which marks them so each is reported once.
 * FailAllocation arms a countdown of injected failures that Allocate checks first, and
 * TakeActivity summarises and resets per-tag activity. Blocks left at destruction are freed.
 */
#include "host/memory_service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {

std::string TagText(const char* tag) {
    return Bounded(tag, 7);
}

HostMemory::HostMemory(Journal* journal) : journal_(journal) {
    // The host's own tag is looked up here; its allocations stay out of the activity counts and
    // out of "*" failure injection.
    hostTag_ = TagNumber(kHostTag);
}

HostMemory::~HostMemory() {
    blocks_.ForEach([](Block& b) { std::free(const_cast<void*>(b.address)); });
}

// ---- the block table ---------------------------------------------------------------------------

size_t HostMemory::BlockTable::Home(const void* address) const {
    // Fibonacci hashing: the product's top bits, which every bit of the address reaches.
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
    // shift_ is 64 minus log2 of the slot count, so 1024 slots give a shift of 54 and a 10-bit
    // index.
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
}

HostMemory::Block* HostMemory::BlockTable::Find(const void* address) {
    return const_cast<Block*>(static_cast<const BlockTable*>(this)->Find(address));
}

const HostMemory::Block* HostMemory::BlockTable::Find(const void* address) const {
    // A null address marks an empty slot, so it is never looked up.
    if (slots_.empty() || address == nullptr) {
        return nullptr;
    }
    const size_t mask = slots_.size() - 1;
    // Probing is linear from the home slot. Insert keeps at most half the slots used, so an empty
    // slot always ends the loop.
    for (size_t at = Home(address);; at = (at + 1) & mask) {
        const Block& b = slots_[at];
        if (b.address == address) {
            return &b;
        }
        if (b.address == nullptr) {
            return nullptr;
        }
    }
}

void HostMemory::BlockTable::Insert(const Block& block) {
    // Grows before the insert that would pass half full: with 1024 slots the 512th block fits and
    // the 513th doubles the table. An empty table grows to 1024 here.
    if ((used_ + 1) * 2 > slots_.size()) { // at most half full: short probe runs
        Grow();
    }
    const size_t mask = slots_.size() - 1;
    size_t at = Home(block.address);
    while (slots_[at].address != nullptr) {
        at = (at + 1) & mask;
    }
    slots_[at] = block;
    ++used_;
}

void HostMemory::BlockTable::Erase(Block* block) {
    const size_t mask = slots_.size() - 1;
    size_t hole = static_cast<size_t>(block - slots_.data());
    // Later members of the run whose home is not between the hole and them move into it, so
    // that every block stays reachable from its home without markers of erased ones.
    for (size_t at = (hole + 1) & mask; slots_[at].address != nullptr; at = (at + 1) & mask) {
        const size_t home = Home(slots_[at].address);
        // stays is true when home lies cyclically in (hole, at], meaning the block is still found
        // before the hole; the second form covers a run that wrapped. For hole 1022 and at 1, home
        // 1023 stays and home 1021 moves.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!stays) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Block{};
    --used_;
}

void HostMemory::BlockTable::Grow() {
    // The table doubles, starting at 1024. used_ is reset because Insert counts the old blocks
    // again, and those inserts cannot grow it again since the new table ends at most a quarter
    // full.
    std::vector<Block> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    shift_ = 64;
    for (size_t size = slots_.size(); size > 1; size >>= 1) {
        --shift_;
    }
    used_ = 0;
    for (const Block& b : old) {
        if (b.address != nullptr) {
            Insert(b);
        }
    }
}

// ---- tags ---------------------------------------------------------------------------------------

uint32_t HostMemory::TagNumber(const char* tag) {
    const char* text = tag != nullptr ? tag : "";
    // Only the first 7 bytes name a tag, so longer names that share them are the same tag. A null
    // tag is the empty name. The tag found last is tried before the scan.
    const size_t length = strnlen(text, 7);
    const auto same = [&](const TagRecord& r) {
        return r.name.size() == length && std::memcmp(r.name.data(), text, length) == 0;
    };
    if (lastTag_ < tags_.size() && same(tags_[lastTag_])) {
        return lastTag_;
    }
    for (uint32_t i = 0; i < tags_.size(); ++i) {
        if (same(tags_[i])) {
            return lastTag_ = i;
        }
    }
    // Tag numbers are indices into tags_. Tags are never removed, so a number stays valid for the
    // life of the object.
    tags_.push_back(TagRecord{TagText(tag), {}, 0, 0, false});
    return lastTag_ = static_cast<uint32_t>(tags_.size() - 1);
}

const HostMemory::TagRecord* HostMemory::FindTag(const std::string& name) const {
    for (const TagRecord& r : tags_) {
        if (r.name == name) {
            return &r;
        }
    }
    return nullptr;
}

// ---- the service ------------------------------------------------------------------------------

void* HostMemory::Allocate(uint32_t size, int32_t zero1, int32_t zero2, const char* tag) {
    const uint32_t number = TagNumber(tag);
    // The reserved-zero arguments are checked on every call, before failure injection and before
    // the size test.
    journal_->Ledger().ReservedZero(size, zero1, zero2, tag);
    if (!failTag_.empty() && failCountdown_ > 0) {
        const std::string& name = tags_[number].name;
        // With "*", every non-host tag counts. FailAllocation("*", 3, false) lets two counted
        // allocations through, fails the third and then disarms; a persistent setting fails every
        // counted one after that as well.
        const bool counted = failTag_ == name || (failTag_ == "*" && number != hostTag_);
        if (counted && --failCountdown_ == 0) {
            if (failPersistent_) {
                failCountdown_ = 1; // the next one fails too
            } else {
                failTag_.clear();
            }
            injected_++;
            journal_->Record(
                Format("MEM Allocate(%u) under %s -> none (injected failure)", size, name.c_str()));
            return nullptr;
        }
    }
    // A zero size returns null and leaves no record or counts.
    if (size == 0) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        return nullptr;
    }
    // Contents read before being written show 0xCD bytes rather than whatever malloc left.
    std::memset(block, 0xCD, size);
    Block record;
    record.address = block;
    // Serials start at 1 and rise with each allocation; leak reports use them to name the oldest
    // blocks first.
    record.serial = ++serial_;
    record.size = size;
    record.tag = number;
    blocks_.Insert(record);
    TagRecord& r = tags_[number];
    r.use.liveBlocks++;
    r.use.liveBytes += size;
    r.use.allocations++;
    if (number != hostTag_) {
        r.activityAllocations++;
        r.active = true;
        if (lastClientTag_ != r.name) {
            lastClientTag_ = r.name;
        }
    }
    return block;
}

void HostMemory::Free(void* block) {
    // Unlike free(NULL), a null Free is reported as an argument error. An address not in the table
    // is reported and nothing is freed.
    if (block == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MEM Free", "a block"});
        return;
    }
    Block* b = blocks_.Find(block);
    if (b == nullptr) {
        journal_->Ledger().Report(Rule::MemoryFreeKnown);
        return;
    }
    TagRecord& r = tags_[b->tag];
    r.use.liveBlocks--;
    r.use.liveBytes -= b->size;
    r.use.frees++;
    if (b->tag != hostTag_) {
        r.activityFrees++;
        r.active = true;
    }
    blocks_.Erase(b);
    std::free(block);
}

void HostMemory::ReleaseTag(const char* tag) {
    const std::string name = TagText(tag);
    // The host's own release is not journaled as a call, but its live blocks are still reported.
    if (name != kHostTag) {
        journal_->Call("MEM ReleaseTag(" + name + ")");
    }
    for (const std::string& line : TakeUnreportedLive(name)) {
        journal_->Ledger().Report(Rule::MemoryFreeAtReleaseTag, {name, line});
    }
}

HostMemory::TagUse HostMemory::Use(const std::string& tag) const {
    const TagRecord* r = FindTag(tag);
    return r != nullptr ? r->use : TagUse{};
}

std::vector<std::string> HostMemory::TagsWithLiveBlocks() const {
    std::vector<std::string> tags;
    for (const TagRecord& r : tags_) {
        if (r.name != kHostTag && r.use.liveBlocks > 0) {
            tags.push_back(r.name);
        }
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

std::vector<std::string> HostMemory::TakeUnreportedLive(const std::string& tag) {
    std::vector<std::string> out;
    const TagRecord* r = FindTag(tag);
    // Blocks stay live and counted; only the report happens once per block. A line reads like "7
    // block(s), 700 bytes: #3 (100 bytes), ..." with at most five of the lowest serials.
    if (r == nullptr || r->use.liveBlocks == 0) {
        return out;
    }
    const auto number = static_cast<uint32_t>(r - tags_.data());
    std::vector<std::pair<size_t, size_t>> found; // serial, size
    size_t bytes = 0;
    blocks_.ForEach([&](Block& b) {
        if (b.tag != number || b.reported) {
            return;
        }
        b.reported = 1;
        bytes += b.size;
        found.emplace_back(b.serial, b.size);
    });
    if (!found.empty()) {
        // The oldest blocks name the leak, whatever order the table keeps them in.
        const size_t shown = std::min<size_t>(found.size(), 5);
        std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown),
                          found.end());
        std::string sample;
        for (size_t i = 0; i < shown; ++i) {
            sample +=
                Format("%s#%zu (%zu bytes)", i == 0 ? "" : ", ", found[i].first, found[i].second);
        }
        out.push_back(Format("%zu block(s), %zu bytes: %s%s", found.size(), bytes, sample.c_str(),
                             found.size() > 5 ? ", ..." : ""));
    }
    return out;
}

// Returns 0 for an unknown block and 1 otherwise. moved is set only when the tag changes. Only the
// live counts move to the new tag; allocation and free counts stay with the old one.
int HostMemory::Retag(const void* block, const char* tag, bool* moved) {
    if (moved != nullptr) {
        *moved = false;
    }
    Block* b = blocks_.Find(block);
    if (b == nullptr) {
        return 0;
    }
    const uint32_t number = TagNumber(tag);
    if (b->tag == number) {
        return 1;
    }
    if (moved != nullptr) {
        *moved = true;
    }
    TagUse& from = tags_[b->tag].use;
    from.liveBlocks--;
    from.liveBytes -= b->size;
    TagUse& to = tags_[number].use;
    to.liveBlocks++;
    to.liveBytes += b->size;
    b->tag = number;
    return 1;
}

int HostMemory::IsLive(const void* block) const {
    return blocks_.Find(block) != nullptr ? 1 : 0;
}

void HostMemory::FailAllocation(const std::string& tag, size_t n, bool persistent) {
    // n of 0 disarms injection. The injected count restarts with each call.
    failTag_ = n == 0 ? std::string() : tag;
    failCountdown_ = n;
    failPersistent_ = persistent;
    injected_ = 0;
}

std::string HostMemory::TakeActivity() {
    // By tag name, as a person scans them.
    std::vector<TagRecord*> active;
    for (TagRecord& r : tags_) {
        if (r.active) {
            active.push_back(&r);
        }
    }
    std::sort(active.begin(), active.end(),
              [](const TagRecord* a, const TagRecord* b) { return a->name < b->name; });
    std::string out;
    for (TagRecord* r : active) {
        // The live figures are current totals, not changes since the last call. Only the allocated
        // and freed counts reset below.
        out += Format("%sMEM %s: %zu allocated, %zu freed, %zu live (%zu bytes)",
                      out.empty() ? "" : "; ", r->name.c_str(), r->activityAllocations,
                      r->activityFrees, r->use.liveBlocks, r->use.liveBytes);
        r->activityAllocations = 0;
        r->activityFrees = 0;
        r->active = false;
    }
    return out;
}

} // namespace host

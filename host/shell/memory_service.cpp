/*
 * Hands out heap blocks charged to short module tags. Each live block sits in an open-addressed
 * table keyed by its address, and each tag's counts sit in a record found by a packed 7-byte key.
 * Allocate registers a block under its tag's number, while Free and Retag look the block up and
 * shift its bytes between tag counts. ReleaseTag and TakeUnreportedLive report each block a tag
 * still holds once. Fault injection can fail counted allocations, and TakeActivity drains per-tag
 * counters between driver steps.
 */
#include "host/shell/memory_service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {

std::string TagText(const char* tag) {
    return Bounded(tag, 7);
}

// As the first tag made, the host tag gets number 0, so later host checks are one integer
// comparison.
HostMemory::HostMemory(Journal* journal) : journal_(journal) {
    hostTag_ = TagNumber(kHostTag);
}

HostMemory::~HostMemory() {
    // Whatever is still live, including blocks that ReleaseTag only reported, is freed here.
    blocks_.ForEach([](const void* address, BlockInfo&) { std::free(const_cast<void*>(address)); });
}

// ---- the block table ---------------------------------------------------------------------------

size_t HostMemory::BlockTable::Home(const void* address) const {
    // Fibonacci hashing: the product's top bits, which every bit of the address reaches.
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
    // With 1024 slots shift_ is 54, so the product's top 10 bits give a slot from 0 to 1023.
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
}

size_t HostMemory::BlockTable::Find(const void* address) const {
    // The empty check also covers a table that has never grown, whose keys_ is empty and whose
    // mask would underflow.
    if (used_ == 0 || address == nullptr) {
        return kNone;
    }
    const size_t mask = keys_.size() - 1;
    for (size_t at = Home(address);; at = (at + 1) & mask) {
        if (keys_[at] == address) {
            return at;
        }
        if (keys_[at] == nullptr) {
            return kNone;
        }
    }
}

void HostMemory::BlockTable::Insert(const void* address, const BlockInfo& info) {
    // At most three quarters full: the probes walk the compact addresses only, so a run of a few
    // more slots costs little, and a smaller table is less memory to fault in.
    if ((used_ + 1) * 4 > keys_.size() * 3) {
        Grow();
    }
    const size_t mask = keys_.size() - 1;
    size_t at = Home(address);
    while (keys_[at] != nullptr) {
        at = (at + 1) & mask;
    }
    keys_[at] = address;
    infos_[at] = info;
    ++used_;
}

void HostMemory::BlockTable::Erase(size_t slot) {
    const size_t mask = keys_.size() - 1;
    size_t hole = slot;
    // Later members of the run whose home is not between the hole and them move into it, so
    // that every block stays reachable from its home without markers of erased ones.
    for (size_t at = (hole + 1) & mask; keys_[at] != nullptr; at = (at + 1) & mask) {
        const size_t home = Home(keys_[at]);
        // Tests whether home lies cyclically in (hole, at]: with 8 slots, hole 6 and at 1 after
        // wrapping, homes 7, 0 and 1 stay, while a home of 5 moves the entry back into slot 6.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!stays) {
            keys_[hole] = keys_[at];
            infos_[hole] = infos_[at];
            hole = at;
        }
    }
    keys_[hole] = nullptr;
    --used_;
}

void HostMemory::BlockTable::Grow() {
    const size_t size = keys_.empty() ? 1024 : keys_.size() * 2;
    // The new null-filled vectors are swapped in, leaving the old contents in oldKeys and oldInfos
    // for rehashing.
    std::vector<const void*> oldKeys(size, nullptr);
    std::vector<BlockInfo> oldInfos(size);
    oldKeys.swap(keys_);
    oldInfos.swap(infos_);
    shift_ = 64;
    for (size_t n = keys_.size(); n > 1; n >>= 1) {
        --shift_;
    }
    // used_ restarts at zero because each live entry is inserted again; with twice the slots,
    // those inserts never trigger another Grow.
    used_ = 0;
    for (size_t i = 0; i < oldKeys.size(); ++i) {
        if (oldKeys[i] != nullptr) {
            Insert(oldKeys[i], oldInfos[i]);
        }
    }
}

// ---- tags ---------------------------------------------------------------------------------------

namespace {

// A tag's at most seven characters as one number (zero after the last), so that telling tags
// apart is one comparison.
uint64_t TagKey(const char* tag) {
    uint64_t key = 0;
    // Each byte lands in its own 8-bit lane and only seven are taken, so tags equal in their first
    // seven characters share one key and one number.
    for (size_t i = 0; tag != nullptr && i < 7 && tag[i] != '\0'; ++i) {
        key |= static_cast<uint64_t>(static_cast<unsigned char>(tag[i])) << (8 * i);
    }
    return key;
}

} // namespace

uint32_t HostMemory::TagNumber(const char* tag) {
    const uint64_t key = TagKey(tag);
    // lastTag_ starts at UINT32_MAX, beyond any index, so the first call always falls through to
    // the search.
    if (lastTag_ < tags_.size() && tags_[lastTag_].key == key) {
        return lastTag_;
    }
    for (uint32_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i].key == key) {
            return lastTag_ = i;
        }
    }
    // An unknown key makes a new record, named by its trimmed text, with zero counts.
    tags_.push_back(TagRecord{TagText(tag), key, {}, 0, 0, false});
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
    // The ledger sees every call, even one that the injection refuses or one of size 0.
    journal_->Ledger().ReservedZero(size, zero1, zero2, tag);
    if (!failTag_.empty() && failCountdown_ > 0) {
        const std::string& name = tags_[number].name;
        const bool counted = failTag_ == name || (failTag_ == "*" && number != hostTag_);
        // With n = 2, the first counted allocation goes through and the second fails; a persistent
        // injection then keeps the countdown at 1, so every later counted one fails too.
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
    // A size-0 request has already passed the countdown above, so it can be the injected failure.
    if (size == 0) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0xCD, size);
    BlockInfo info;
    // Serials start at 1 and only grow, which lets TakeUnreportedLive order blocks by age.
    info.serial = ++serial_;
    info.size = size;
    info.tag = number;
    blocks_.Insert(block, info);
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
    // A null block and an unknown address are both reported to the ledger and then ignored, so the
    // C heap never sees them.
    if (block == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MEM Free", "a block"});
        return;
    }
    const size_t slot = blocks_.Find(block);
    if (slot == BlockTable::kNone) {
        journal_->Ledger().Report(Rule::MemoryFreeKnown);
        return;
    }
    const BlockInfo& b = blocks_.Info(slot);
    TagRecord& r = tags_[b.tag];
    r.use.liveBlocks--;
    r.use.liveBytes -= b.size;
    r.use.frees++;
    if (b.tag != hostTag_) {
        r.activityFrees++;
        r.active = true;
    }
    // b refers into the table, so every use of it comes before Erase, which may shift another
    // entry into that slot.
    blocks_.Erase(slot);
    std::free(block);
}

void HostMemory::ReleaseTag(const char* tag) {
    const std::string name = TagText(tag);
    if (name != kHostTag) {
        journal_->Call("MEM ReleaseTag(" + name + ")");
    }
    // Blocks stay allocated and each is reported once, so a second ReleaseTag of the tag reports
    // only blocks allocated since the first.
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
    if (r == nullptr || r->use.liveBlocks == 0) {
        return out;
    }
    // The record's index, taken from its address inside tags_, is the number that blocks carry.
    const auto number = static_cast<uint32_t>(r - tags_.data());
    std::vector<std::pair<size_t, size_t>> found; // serial, size
    size_t bytes = 0;
    blocks_.ForEach([&](const void*, BlockInfo& b) {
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

int HostMemory::Retag(const void* block, const char* tag, bool* moved) {
    if (moved != nullptr) {
        *moved = false;
    }
    const size_t slot = blocks_.Find(block);
    if (slot == BlockTable::kNone) {
        return 0;
    }
    BlockInfo& b = blocks_.Info(slot);
    const uint32_t number = TagNumber(tag);
    if (b.tag == number) {
        return 1;
    }
    if (moved != nullptr) {
        *moved = true;
    }
    // Only the live counts move; the allocations and frees totals stay with the tag that made
    // them.
    TagUse& from = tags_[b.tag].use;
    from.liveBlocks--;
    from.liveBytes -= b.size;
    TagUse& to = tags_[number].use;
    to.liveBlocks++;
    to.liveBytes += b.size;
    b.tag = number;
    return 1;
}

int HostMemory::IsLive(const void* block) const {
    return blocks_.Find(block) != BlockTable::kNone ? 1 : 0;
}

void HostMemory::FailAllocation(const std::string& tag, size_t n, bool persistent) {
    // n = 0 clears the tag, which turns the check in Allocate off; each new setting also zeroes
    // the refused count.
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
        out += Format("%sMEM %s: %zu allocated, %zu freed, %zu live (%zu bytes)",
                      out.empty() ? "" : "; ", r->name.c_str(), r->activityAllocations,
                      r->activityFrees, r->use.liveBlocks, r->use.liveBytes);
        // Each reported tag's activity counters restart, so the next call covers only what
        // happened since this one.
        r->activityAllocations = 0;
        r->activityFrees = 0;
        r->active = false;
    }
    return out;
}

} // namespace host

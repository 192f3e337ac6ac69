#include "host/memory_service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {

std::string TagText(const char* tag) {
    return Bounded(tag, 7);
}

HostMemory::HostMemory(Journal* journal) : journal_(journal) {}

HostMemory::~HostMemory() {
    for (auto& entry : blocks_) {
        std::free(const_cast<void*>(entry.first));
    }
}

void* HostMemory::Allocate(uint32_t size, int32_t zero1, int32_t zero2, const char* tag) {
    const std::string name = TagText(tag);
    journal_->Ledger().ReservedZero(size, zero1, zero2, tag);
    const bool counted =
        !failTag_.empty() && (failTag_ == name || (failTag_ == "*" && name != kHostTag));
    if (counted && failCountdown_ > 0 && --failCountdown_ == 0) {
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
    if (size == 0) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0xCD, size);
    blocks_[block] = Block{size, name, ++serial_, false};
    TagUse& u = use_[name];
    u.liveBlocks++;
    u.liveBytes += size;
    u.allocations++;
    if (name != kHostTag) {
        activity_[name].first++;
        lastClientTag_ = name;
    }
    return block;
}

void HostMemory::Free(void* block) {
    if (block == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MEM Free", "a block"});
        return;
    }
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        journal_->Ledger().Report(Rule::MemoryFreeKnown);
        return;
    }
    TagUse& u = use_[it->second.tag];
    u.liveBlocks--;
    u.liveBytes -= it->second.size;
    u.frees++;
    if (it->second.tag != kHostTag) {
        activity_[it->second.tag].second++;
    }
    blocks_.erase(it);
    std::free(block);
}

void HostMemory::ReleaseTag(const char* tag) {
    const std::string name = TagText(tag);
    if (name != kHostTag) {
        journal_->Call("MEM ReleaseTag(" + name + ")");
    }
    for (const std::string& line : TakeUnreportedLive(name)) {
        journal_->Ledger().Report(Rule::MemoryFreeAtReleaseTag, {name, line});
    }
}

HostMemory::TagUse HostMemory::Use(const std::string& tag) const {
    auto it = use_.find(tag);
    return it == use_.end() ? TagUse{} : it->second;
}

std::vector<std::string> HostMemory::TagsWithLiveBlocks() const {
    std::vector<std::string> tags;
    for (const auto& entry : use_) {
        if (entry.first != kHostTag && entry.second.liveBlocks > 0) {
            tags.push_back(entry.first);
        }
    }
    return tags;
}

std::vector<std::string> HostMemory::TakeUnreportedLive(const std::string& tag) {
    std::vector<std::string> out;
    std::vector<std::pair<size_t, size_t>> found; // serial, size
    size_t bytes = 0;
    for (auto& entry : blocks_) {
        Block& b = entry.second;
        if (b.tag != tag || b.reported) {
            continue;
        }
        b.reported = true;
        bytes += b.size;
        found.emplace_back(b.serial, b.size);
    }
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
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        return 0;
    }
    const std::string name = TagText(tag);
    Block& b = it->second;
    if (b.tag == name) {
        return 1;
    }
    if (moved != nullptr) {
        *moved = true;
    }
    TagUse& from = use_[b.tag];
    from.liveBlocks--;
    from.liveBytes -= b.size;
    TagUse& to = use_[name];
    to.liveBlocks++;
    to.liveBytes += b.size;
    b.tag = name;
    return 1;
}

int HostMemory::IsLive(const void* block) const {
    return blocks_.count(block) != 0 ? 1 : 0;
}

void HostMemory::FailAllocation(const std::string& tag, size_t n, bool persistent) {
    failTag_ = n == 0 ? std::string() : tag;
    failCountdown_ = n;
    failPersistent_ = persistent;
    injected_ = 0;
}

std::string HostMemory::TakeActivity() {
    std::string out;
    for (const auto& entry : activity_) {
        const TagUse u = Use(entry.first);
        out += Format("%sMEM %s: %zu allocated, %zu freed, %zu live (%zu bytes)",
                      out.empty() ? "" : "; ", entry.first.c_str(), entry.second.first,
                      entry.second.second, u.liveBlocks, u.liveBytes);
    }
    activity_.clear();
    return out;
}

} // namespace host

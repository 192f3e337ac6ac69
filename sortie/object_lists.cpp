#include "sortie/object_lists.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/text.h"
#include "framework/binding.h"
#include "platform/platform.h"

namespace {

// Takes a node out of a list the caller owns and frees it; the cursor goes back to the head.
void Unlink(CursorList& list, CursorListNode* node) {
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        list.head = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    } else {
        list.tail = node->prev;
    }
    --list.count;
    delete node;
    list.cursor = nullptr;
    list.cursorIndex = -1;
}

// The insertion the fills fall back on: candidates arrive in ascending index order; each goes
// in front of the first placed name it sorts before, so equal names keep index order. The two
// lists stay in step: a candidate whose row cannot be stored is taken out of the name list again.
// Quadratic in the candidates, so it serves only when the sort's block cannot be had.
class SortedRows {
public:
    explicit SortedRows(CursorList* rows) : rows_(rows) {}
    ~SortedRows() { names_.Clear(); }
    SortedRows(const SortedRows&) = delete;
    SortedRows& operator=(const SortedRows&) = delete;

    void Insert(int32_t index, const char* name) {
        int32_t position = 0;
        CursorListNode* node = names_.head;
        while (node != nullptr &&
               platform::MbCompare(name, reinterpret_cast<const char*>(node->value)) >= 0) {
            node = node->next;
            ++position;
        }
        const intptr_t text = reinterpret_cast<intptr_t>(name);
        if (node != nullptr) {
            if (names_.InsertAt(position, text) == 0) {
                return;
            }
            if (rows_->InsertAt(position, index) == 0) {
                Unlink(names_, names_.cursor);
            }
        } else {
            if (names_.Append(text) == 0) {
                return;
            }
            if (rows_->Append(index) == 0) {
                Unlink(names_, names_.cursor);
            }
        }
    }

    void AddRows(Control* control) {
        for (CursorListNode* node = names_.head; node != nullptr; node = node->next) {
            control->AddItem(reinterpret_cast<const char*>(node->value));
        }
        names_.Clear();
    }

private:
    CursorList* rows_;
    CursorList names_;
};

struct Candidate {
    const char* name;
    int32_t index;
};

// Stable merge sort by the code page's case-sensitive order: on equal names the earlier
// candidate (the lower index) goes first, as the insertion places them. `scratch` holds n more.
void SortByName(Candidate* items, Candidate* scratch, size_t n) {
    Candidate* from = items;
    Candidate* to = scratch;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t middle = std::min(low + width, n);
            const size_t high = std::min(low + 2 * width, n);
            size_t left = low;
            size_t right = middle;
            size_t out = low;
            while (left < middle && right < high) {
                const bool rightFirst = platform::MbCompare(from[right].name, from[left].name) < 0;
                to[out++] = rightFirst ? from[right++] : from[left++];
            }
            while (left < middle) {
                to[out++] = from[left++];
            }
            while (right < high) {
                to[out++] = from[right++];
            }
        }
        std::swap(from, to);
    }
    if (from != items && n > 0) {
        std::memcpy(items, from, n * sizeof(Candidate));
    }
}

// Collects up to `capacity` candidates in one block of the module's memory and sorts them once
// all are in. When the block cannot be had, each candidate goes through the insertion instead, so
// an exhausted allocator still lists what it can. Either way the shell sees the same calls: the
// candidates are asked in index order by the caller, then AddItem runs in row order.
class RowFill {
public:
    RowFill(CursorList* rows, int32_t capacity) : rows_(rows), insertion_(rows) {
        if (capacity > 0 && static_cast<uint64_t>(capacity) <=
                                UINT32_MAX / (2 * static_cast<uint64_t>(sizeof(Candidate)))) {
            capacity_ = static_cast<size_t>(capacity);
            block_ = static_cast<Candidate*>(MemAlloc(2 * capacity_ * sizeof(Candidate)));
        }
    }
    ~RowFill() {
        if (block_ != nullptr) {
            MemFree(block_);
        }
    }
    RowFill(const RowFill&) = delete;
    RowFill& operator=(const RowFill&) = delete;

    void Add(int32_t index, const char* name) {
        if (block_ == nullptr) {
            insertion_.Insert(index, name);
        } else if (used_ < capacity_) {
            block_[used_++] = Candidate{name, index};
        }
    }

    void AddRows(Control* control) {
        if (block_ == nullptr) {
            insertion_.AddRows(control);
            return;
        }
        SortByName(block_, block_ + capacity_, used_);
        // A row whose node cannot be stored is not shown, so that row k still shows the name of
        // the k-th index.
        for (size_t k = 0; k < used_; ++k) {
            if (rows_->Append(block_[k].index) != 0) {
                control->AddItem(block_[k].name);
            }
        }
    }

private:
    CursorList* rows_;
    SortedRows insertion_;
    Candidate* block_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

int16_t RecordYear(const uint8_t* record, int offset) {
    int16_t year = 0;
    std::memcpy(&year, record + offset, sizeof year);
    return year;
}

// The holder is the caller's pointer: the release must be given the same address.
void AcquireTerrains(TerrainService** terrains) {
    *terrains = nullptr;
    Binding().shell->AcquireService("TER", terrains);
}

void ReleaseTerrains(TerrainService** terrains) {
    Binding().shell->ReleaseService("TER", terrains);
}

// The row's value when the control's selection is a listed row, else -1.
int32_t SelectedValue(Control* control, CursorList* rows) {
    const int32_t row = control->GetSelectedIndex();
    if (row < 0 || row >= rows->count) {
        return -1;
    }
    rows->Seek(row);
    if (rows->cursor == nullptr) {
        return -1;
    }
    return static_cast<int32_t>(rows->CurrentValue());
}

} // namespace

ObjectList* GetAircraftList() {
    ObjectService* objects = nullptr;
    Binding().shell->AcquireService("OBJ", &objects);
    ObjectList* list = nullptr;
    if (objects != nullptr) {
        const int32_t classId = objects->FindClass("AircraftObject");
        objects->GetClassList(classId, &list);
    }
    Binding().shell->ReleaseService("OBJ", &objects);
    return list;
}

void FillAircraftList(Control* control, int32_t onlyAvailable, int32_t year, CursorList* rows,
                      int32_t missionType) {
    ObjectList* list = GetAircraftList();
    if (list == nullptr) {
        return;
    }
    const int32_t n = list->Count();
    RowFill sorted(rows, n);
    for (int32_t i = 0; i < n; ++i) {
        if (onlyAvailable != 0 && list->IsAvailable(i) == 0) {
            continue;
        }
        if (missionType != -1 && list->SupportsMissionType(i, missionType, 0) == 0) {
            continue;
        }
        const uint8_t* record = nullptr;
        if (list->GetRecord(i, &record) == 0 || record == nullptr) {
            continue;
        }
        if (year != -1 && (RecordYear(record, kAircraftFirstYearOffset) > year ||
                           RecordYear(record, kAircraftLastYearOffset) < year)) {
            continue;
        }
        const char* name = list->GetDisplayName(i);
        if (name == nullptr) {
            continue;
        }
        sorted.Add(i, name);
    }
    sorted.AddRows(control);
}

void FillMapList(Control* control, CursorList* rows, int32_t includeHidden) {
    TerrainService* terrains;
    AcquireTerrains(&terrains);
    if (terrains != nullptr) {
        const int32_t n = terrains->Count();
        RowFill sorted(rows, n);
        for (int32_t i = 0; i < n; ++i) {
            const char* name = terrains->GetDisplayName(i);
            if (name == nullptr || (includeHidden == 0 && terrains->IsHidden(i) != 0)) {
                continue;
            }
            sorted.Add(i, name);
        }
        sorted.AddRows(control);
    }
    ReleaseTerrains(&terrains);
}

int32_t ReadSelectedAircraft(Control* control, CursorList* rows, char* buffer, size_t size) {
    ObjectList* list = GetAircraftList();
    const int32_t index = SelectedValue(control, rows);
    // The row list may be older than the shell's list: never pass an index it does not have.
    if (index < 0 || list == nullptr || index >= list->Count()) {
        return -1;
    }
    if (buffer != nullptr) {
        CopyText(buffer, list->GetName(index), size);
    }
    return index;
}

int32_t ReadSelectedMap(Control* control, CursorList* rows, char* buffer, size_t size) {
    TerrainService* terrains;
    AcquireTerrains(&terrains);
    int32_t index = SelectedValue(control, rows);
    if (index >= 0 && (terrains == nullptr || index >= terrains->Count())) {
        index = -1;
    }
    if (index >= 0 && buffer != nullptr) {
        CopyText(buffer, terrains->GetName(index), size);
    }
    ReleaseTerrains(&terrains);
    return index;
}

int32_t SelectMapByName(Control* control, CursorList* rows, const char* name) {
    TerrainService* terrains;
    AcquireTerrains(&terrains);
    int32_t terrain = -1;
    if (rows->count > 0) {
        terrain = terrains != nullptr ? terrains->FindByName(name) : -1;
        int32_t row = 0;
        if (terrain != -1 && rows->FindValue(terrain) != 0) {
            row = rows->cursorIndex;
        } else {
            rows->Seek(0);
            terrain = static_cast<int32_t>(rows->CurrentValue());
        }
        control->SelectItem(row);
    }
    ReleaseTerrains(&terrains);
    return terrain;
}

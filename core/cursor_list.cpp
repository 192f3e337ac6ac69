/*
 * Keeps a doubly linked list of pointer-width values with a cursor node and its index, which each
 * insertion, seek and search leaves on the node it touched. CreateNode counts every node as it is
 * made, so the callers that link it read the count already raised. The two finds share one
 * wrapping search, and RemoveCursor and Clear release nodes only.
 */
#include "core/cursor_list.h"

#include "core/text.h"

CursorList::CursorList()
    : cursor(nullptr), head(nullptr), tail(nullptr), count(0), cursorIndex(-1) {}

CursorList::~CursorList() {
    Clear();
}

CursorListNode* CursorList::CreateNode(intptr_t value) {
    auto* node = new CursorListNode;
    // MemObject's operator new goes to MemNew and yields none instead of throwing, so the result
    // must be tested.
    if (node == nullptr) {
        return nullptr;
    }
    node->next = nullptr;
    node->prev = nullptr;
    node->value = value;
    ++count;
    return node;
}

int CursorList::Append(intptr_t value) {
    CursorListNode* node = CreateNode(value);
    if (node == nullptr) {
        return 0;
    }
    if (head == nullptr) {
        head = node;
    } else {
        tail->next = node;
        node->prev = tail;
    }
    tail = node;
    cursor = node;
    // count already includes the new node: appending to a list of two gives count 3 and
    // cursorIndex 2.
    cursorIndex = count - 1;
    return 1;
}

int CursorList::InsertBeforeCursor(intptr_t value) {
    CursorListNode* node = CreateNode(value);
    if (node == nullptr) {
        return 0;
    }
    if (head == nullptr) {
        head = tail = cursor = node;
        cursorIndex = 0;
        return 1;
    }
    if (cursor == nullptr) {
        cursor = head;
        cursorIndex = 0;
    }
    if (cursor == head) {
        head = node;
    } else {
        cursor->prev->next = node;
        node->prev = cursor->prev;
    }
    node->next = cursor;
    cursor->prev = node;
    // The new node takes over the cursor's old position, so cursorIndex stays correct unchanged;
    // with no cursor the insert went before the head at index 0.
    cursor = node;
    return 1;
}

int CursorList::InsertAt(int32_t index, intptr_t value) {
    // Negative indexes insert at the front and indexes at or past count append; otherwise Seek
    // puts the cursor on `index`, so the new node lands there, e.g. InsertAt(1, x) on [a, b, c]
    // gives [a, x, b, c].
    if (index < 0) {
        Rewind();
        return InsertBeforeCursor(value);
    }
    if (index >= count) {
        return Append(value);
    }
    Seek(index);
    return InsertBeforeCursor(value);
}

void CursorList::Seek(int32_t index) {
    // Moves of zero or one step reuse the cursor; any other index walks from the head, and a
    // negative one stops on the head.
    if (cursor != nullptr) {
        if (index == cursorIndex) {
            return;
        }
        if (index == cursorIndex + 1) {
            cursor = cursor->next;
            ++cursorIndex;
            return;
        }
        if (index == cursorIndex - 1) {
            cursor = cursor->prev;
            --cursorIndex;
            return;
        }
    }
    Rewind();
    for (int32_t i = 0; i < index && cursor != nullptr; ++i) {
        cursor = cursor->next;
        ++cursorIndex;
    }
}

namespace {

// One search order for both finds: from the cursor to the tail, then from the head up to where
// the search began; every node is tested once.
template <typename Match> int Search(CursorList& list, Match match) {
    if (list.cursor == nullptr) {
        list.cursor = list.head;
        list.cursorIndex = 0;
    }
    // A hit leaves the cursor and its index on the matching node for CurrentValue.
    const int32_t start = list.cursorIndex;
    while (list.cursor != nullptr) {
        if (match(list.cursor->value)) {
            return 1;
        }
        list.Advance();
    }
    list.cursor = list.head;
    list.cursorIndex = 0;
    while (list.cursor != nullptr && list.cursorIndex < start) {
        if (match(list.cursor->value)) {
            return 1;
        }
        list.Advance();
    }
    // A miss leaves no cursor, so the next search starts from the head.
    list.cursor = nullptr;
    list.cursorIndex = -1;
    return 0;
}

} // namespace

int CursorList::FindValue(intptr_t key) {
    if (count <= 0) {
        return 0;
    }
    return Search(*this, [key](intptr_t value) { return value == key; });
}

int CursorList::FindName(const char* name) {
    if (count <= 0 || IsEmptyText(name) != 0) {
        return 0;
    }
    return Search(*this, [name](intptr_t value) {
        // TextEquals with flag 0 ignores case and never matches an empty name.
        if (value == 0) {
            return false;
        }
        // The record's first field is the pointer to its name.
        const char* recordName = *reinterpret_cast<const char* const*>(value);
        return TextEquals(recordName, name, 0) != 0;
    });
}

int CursorList::RemoveCursor() {
    // The two assignments below unlink the node, setting head or tail directly when it has no
    // neighbour on that side.
    CursorListNode* node = cursor;
    if (node == nullptr) {
        return 0;
    }
    (node->prev != nullptr ? node->prev->next : head) = node->next;
    (node->next != nullptr ? node->next->prev : tail) = node->prev;
    if (node->next != nullptr) {
        cursor = node->next; // the index stays: the next node takes the removed one's place
    } else {
        // Removing the tail moves the cursor back to the new tail, or to none with index -1 when
        // the list is now empty.
        cursor = tail;
        cursorIndex = tail != nullptr ? cursorIndex - 1 : -1;
    }
    delete node;
    --count;
    return 1;
}

void CursorList::Clear() {
    while (head != nullptr) {
        CursorListNode* node = head;
        head = node->next;
        delete node;
        --count;
    }
    head = nullptr;
    tail = nullptr;
    cursor = nullptr;
    count = 0;
    cursorIndex = -1;
}

void CursorList::Rewind() {
    cursor = head;
    cursorIndex = head != nullptr ? 0 : -1;
}

void CursorList::Advance() {
    if (cursor != nullptr) {
        cursor = cursor->next;
        ++cursorIndex;
    }
}

intptr_t CursorList::CurrentValue() const {
    return cursor != nullptr ? cursor->value : 0;
}

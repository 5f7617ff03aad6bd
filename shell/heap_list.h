// Heap lists: one tracked allocation per object, appended at the tail and freed when it dies. The links
// live in the record (`next`, `prev`); these records are never read from or written to a file. The two
// functions serve every module that keeps such a list; the class keeps the list and adds the scenery modules'
// rule of giving way quietly before the allocator's cap. Modules whose lists others read by `head`, `tail` and
// `count` (mines, missiles) derive from the class.
#pragma once
#include "shell/linked_list.h"
#include "shell/sage.h"

#include <new>
#include <type_traits>

// A copy of the record linked at the tail; null when the tracked allocator refuses.
template <class T> T *Heap_Append(T *&head, T *&tail, int &count, const T &record) {
  static_assert(std::is_trivially_copyable_v<T>, "list records are copied and freed as plain bytes");
  void *memory = R3AVuzi.Malloc(static_cast<int>(sizeof(T)));
  if (!memory) return nullptr;
  T *node = new (memory) T(record);
  List_Link_Tail(head, tail, node);
  count += 1;
  return node;
}

// Unlinks the node, which must be on this list, and frees it.
template <class T> void Heap_Remove(T *&head, T *&tail, int &count, T *node) {
  List_Unlink(head, tail, node);
  R3AVuzi.Free(node, sizeof(T));
  count -= 1;
}

template <class T> class Heap_List {
  static_assert(std::is_trivially_copyable_v<T>, "list records are copied and freed as plain bytes");

public:
  T *head = nullptr;
  T *tail = nullptr;
  int count = 0;

  Heap_List() = default;
  Heap_List(const Heap_List &) = delete;
  Heap_List &operator=(const Heap_List &) = delete;

  // A copy of the record at the tail; null when the tracked allocator refuses. These lists give way
  // before the allocator's cap, quietly, so that the memory watchdog is what reports a game that
  // has run out of memory.
  T *Append(const T &record) {
    if (R3AVuzi.malloc_total + sizeof(T) > R3AVuzi.malloc_cap) return nullptr;
    return Heap_Append(head, tail, count, record);
  }

  // A copy of the record at the tail; null when the tracked allocator refuses, which it logs. For records
  // that must not be lost quietly: the owner reports the refusal as a failure.
  T *Append_Logged(const T &record) { return Heap_Append(head, tail, count, record); }

  // The node must be on this list.
  void Remove(T *node) { Heap_Remove(head, tail, count, node); }

  void Clear() {
    while (head)
      Remove(head);
  }
};

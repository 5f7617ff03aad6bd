// A check of one doubly linked list (shell/linked_list.h): walked from the head, every node's `prev` is
// the node before it, the last node is the tail, the walk ends within the list's limit (a longer walk
// is a cycle or a runaway list) and, when the owner keeps a count, the count is the number of nodes.
// Nodes of a reservoir must lie inside it. Any module's list can be checked; the long-run tests check
// them all after every frame.
#pragma once
#include <cstdio>
#include <string>

struct List_Fault {
  bool ok = true;
  int walked = 0;
  std::string what; // empty while the list is sound
};

// count < 0: the owner keeps no count. reservoir / capacity: the nodes' home when they have one. A list
// whose links have other names passes them as the member pointers; a singly linked one passes no
// previous link (Prev = nullptr).
template <class T, T *T::*Next = &T::next, T *T::*Prev = &T::prev>
List_Fault List_Check(const T *head, const T *tail, int count, int limit, const T *reservoir = nullptr,
                      int capacity = 0) {
  List_Fault f;
  auto fail = [&f](const char *format, int a, int b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    f.ok = false;
    f.what = text;
  };
  if ((head == nullptr) != (tail == nullptr)) {
    fail("head and tail disagree on emptiness (head %d, tail %d)", head != nullptr, tail != nullptr);
    return f;
  }
  if constexpr (Prev != nullptr) {
    if (head && head->*Prev) {
      fail("the head has a previous node (after %d nodes)", 0, 0);
      return f;
    }
  }
  const T *before = nullptr;
  for (const T *node = head; node; node = node->*Next) {
    if (f.walked >= limit) {
      fail("more than %d nodes: a cycle or a runaway list (limit %d)", f.walked, limit);
      return f;
    }
    if constexpr (Prev != nullptr) {
      if (node->*Prev != before) {
        fail("node %d's previous link is not the node before it (list of at least %d)", f.walked, f.walked + 1);
        return f;
      }
    }
    if (reservoir && (node < reservoir || node >= reservoir + capacity)) {
      fail("node %d lies outside its reservoir of %d records", f.walked, capacity);
      return f;
    }
    before = node;
    ++f.walked;
  }
  if (before != tail) {
    fail("the walk of %d nodes does not end at the tail (%d)", f.walked, 0);
    return f;
  }
  if (count >= 0 && count != f.walked) {
    fail("the count says %d but the list holds %d", count, f.walked);
    return f;
  }
  return f;
}

// The doubly linked lists the modules keep their live records on, whether the records sit in a reservoir
// or on the heap: the links live in the record (`next`, `prev`), the list is its head and tail.
#pragma once

// Links the node in at the tail.
template <class T> void List_Link_Tail(T *&head, T *&tail, T *node) {
  node->next = nullptr;
  node->prev = tail;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
}

// Unlinks the node, which must be on this list, and clears its links.
template <class T> void List_Unlink(T *&head, T *&tail, T *node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    tail = node->prev;
  node->next = node->prev = nullptr;
}

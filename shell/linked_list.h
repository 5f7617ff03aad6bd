// The doubly linked lists the modules keep their live records on, whether the records sit in a reservoir
// or on the heap: the links live in the record (`next`, `prev` unless the record names them otherwise),
// the list is its head and tail.
#pragma once

// Links the node in at the tail.
template <class T, T *T::*Next = &T::next, T *T::*Prev = &T::prev> void List_Link_Tail(T *&head, T *&tail, T *node) {
  node->*Next = nullptr;
  node->*Prev = tail;
  if (tail)
    tail->*Next = node;
  else
    head = node;
  tail = node;
}

// Unlinks the node, which must be on this list, and clears its links.
template <class T, T *T::*Next = &T::next, T *T::*Prev = &T::prev> void List_Unlink(T *&head, T *&tail, T *node) {
  if (node->*Prev)
    (node->*Prev)->*Next = node->*Next;
  else
    head = node->*Next;
  if (node->*Next)
    (node->*Next)->*Prev = node->*Prev;
  else
    tail = node->*Prev;
  node->*Next = node->*Prev = nullptr;
}

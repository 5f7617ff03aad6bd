// The fixed pools: a block of N records allocated once, each marked `in_use` while it is on its module's
// list. A new record goes into the first free slot found by looking round the block from a cursor, so
// that slots are reused in turn rather than the first one over and over. The modules differ only in how
// many slots they look at before giving up and in what they log, so those stay at the call.
#pragma once
#include "shell/linked_list.h"

// The first free slot among `max_probes` slots looked at in turn from `first`, round the block of
// `size`; -1 when every one looked at is in use. `probes` is how many were looked at.
template <class T> int Reservoir_Find_Free(const T *slots, int size, int first, int max_probes, int &probes) {
  probes = 0;
  for (int slot = first; probes < max_probes; slot = (slot + 1) % size) {
    ++probes;
    if (slots[slot].in_use != 1) return slot;
  }
  return -1;
}

template <class T, int N> class Reservoir {
  static_assert(N > 0, "a reservoir holds at least one record");

public:
  static constexpr int Size = N;

  // The next free slot after the cursor, looking at no more than `max_probes` slots; the cursor moves
  // onto it. Null when none is free; the cursor stays.
  static T *Find_Free_After(T *slots, int &cursor, int &probes, int max_probes = N) {
    const int slot = Reservoir_Find_Free(slots, N, (cursor + 1) % N, max_probes, probes);
    if (slot < 0) return nullptr;
    cursor = slot;
    return &slots[slot];
  }

  // The same search, starting at the cursor's own slot.
  static T *Find_Free_From(T *slots, int &cursor, int &probes, int max_probes = N) {
    const int slot = Reservoir_Find_Free(slots, N, cursor, max_probes, probes);
    if (slot < 0) return nullptr;
    cursor = slot;
    return &slots[slot];
  }

  // The record copied into the slot, marked in use and linked at the tail of the live list.
  static T &Take(T &slot, const T &record, T *&head, T *&tail) {
    slot = record;
    slot.in_use = 1;
    List_Link_Tail(head, tail, &slot);
    return slot;
  }

  // The node leaves the live list and its slot is free again.
  static void Give_Back(T *node, T *&head, T *&tail) {
    node->in_use = 0;
    List_Unlink(head, tail, node);
  }
};

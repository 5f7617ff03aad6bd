// The backdrop and skybox lists are never filled by the game, but their clean-up must still free
// whatever is on them, and a null record is refused with a log line.
#include "graphics/backdrops.h"
#include "graphics/skybox.h"
#include "graphics_support.h"

#include <new>

namespace {

class Backdrops_Test : public Graphics_Test {
protected:
  template <typename List, typename Record> static void Link(List &list, int count) {
    for (int i = 0; i < count; ++i) {
      Record *r = new (R3AVuzi.Malloc(sizeof(Record))) Record;
      r->prev = list.tail;
      if (list.tail)
        list.tail->next = r;
      else
        list.head = r;
      list.tail = r;
    }
  }
};

TEST_F(Backdrops_Test, CleanupEmptiesBothListsAndFreesEveryRecord) {
  const std::uint64_t before = R3AVuzi.malloc_total;
  Link<Backdrops, Backdrop_Record>(D3DBackdrops, 3);
  Link<Skybox, Skybox_Record>(D3DSkybox, 2);
  ASSERT_EQ(R3AVuzi.malloc_total, before + 3 * sizeof(Backdrop_Record) + 2 * sizeof(Skybox_Record));
  // Taking one from the middle keeps the links whole.
  ASSERT_EQ(D3DBackdrops.Dequeue_Backdrop(D3DBackdrops.head->next), 1);
  EXPECT_EQ(D3DBackdrops.head->next, D3DBackdrops.tail);
  EXPECT_EQ(D3DBackdrops.tail->prev, D3DBackdrops.head);
  ASSERT_EQ(D3DBackdrops.Cleanup(), 1);
  ASSERT_EQ(D3DSkybox.Cleanup(), 1);
  EXPECT_EQ(D3DBackdrops.head, nullptr);
  EXPECT_EQ(D3DBackdrops.tail, nullptr);
  EXPECT_EQ(D3DSkybox.head, nullptr);
  EXPECT_EQ(D3DSkybox.tail, nullptr);
  EXPECT_EQ(R3AVuzi.malloc_total, before);
}

TEST_F(Backdrops_Test, ANullRecordIsRefused) {
  EXPECT_EQ(D3DBackdrops.Dequeue_Backdrop(nullptr), 0);
  EXPECT_EQ(D3DSkybox.Dequeue_Skybox(nullptr), 0);
  EXPECT_TRUE(Logged("Backdrops::Dequeue_Backdrop - NULL Backdrop"));
  EXPECT_TRUE(Logged("Skybox::Dequeue_Skybox - NULL Skybox"));
}

} // namespace

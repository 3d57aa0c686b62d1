/*
 * Checks the order in which the strip iterator visits nested strips, and the depth it writes into
 * each. The walk covers either the whole strip tree or the list seqbasep points to, and a begin is
 * paired with an end even when nothing was visited.
 */
#include "QKE_seq_iter.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/* Strips named by their index in a table, so the walk order reads as a string. */
struct SeqIterTest : testing::Test {
  Sequence strips[6] = {};
  Editing ed = {};

  std::string walk(int all_strips)
  {
    std::string order;
    SeqArrayIter iter;
    for (seq_iter_begin(&ed, &iter, !all_strips); iter.valid; seq_iter_next(&iter)) {
      // The strips lie in one array, so the pointer difference is the strip's index, here a single
      // digit.
      order += char('0' + (iter.current - strips));
    }
    seq_iter_end(&iter);
    return order;
  }
};

TEST_F(SeqIterTest, MetaStripsComeAfterTheirContents)
{
  /* 0, meta 1 holding 2 and meta 3 (holding 4), then 5. */
  QVI_list_push_back(&ed.seqbase, &strips[0]);
  QVI_list_push_back(&ed.seqbase, &strips[1]);
  QVI_list_push_back(&ed.seqbase, &strips[5]);
  QVI_list_push_back(&strips[1].seqbase, &strips[2]);
  QVI_list_push_back(&strips[1].seqbase, &strips[3]);
  QVI_list_push_back(&strips[3].seqbase, &strips[4]);
  ed.seqbasep = &strips[1].seqbase; /* meta 1 is open */

  EXPECT_EQ(walk(1), "024315");
  const int depths[6] = {0, 0, 1, 1, 2, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(strips[i].depth, depths[i]) << "strip " << i;
  }
  // Strip 4 precedes its meta strip 3, and meta 1 itself is left out.
  EXPECT_EQ(walk(0), "243") << "the shown list: the open meta strip's contents";
  EXPECT_EQ(strips[2].depth, 0) << "depths count from the list walked";
  EXPECT_EQ(strips[4].depth, 1);
}

TEST_F(SeqIterTest, EmptyOrMissingEditorEndsAtOnce)
{
  SeqArrayIter iter;
  seq_iter_begin(nullptr, &iter, 0);
  EXPECT_EQ(iter.valid, 0);
  seq_iter_end(&iter);
  ed.seqbasep = &ed.seqbase;
  EXPECT_EQ(walk(1), "");
  EXPECT_EQ(walk(0), "");
}

} // namespace

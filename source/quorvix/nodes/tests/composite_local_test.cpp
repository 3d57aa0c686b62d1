/* The viewer image of a background job's copy: the enabled viewer works on a copy of its image,
 * other viewers on none; at the end the copy's buffers move into the viewer's own image and the
 * copy leaves the database. */
#include <gtest/gtest.h>

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "composite_image_fixture.h"
#include "image_types.h"
#include "node_composite_exec.h"
#include "node_types.h"

TEST_F(CompositeImageTest, LocalViewerImagesComeBackIntoTheViewersImage)
{
  Image *viewer_image = QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Viewer Node");
  ASSERT_NE(viewer_image, nullptr);
  ListBase *images = &QKE_globals.main->images;
  const int images_before = QVI_list_count(images);
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *enabled = QKE_node_add(t, CMP_NODE_VIEWER, nullptr, nullptr);
  bNode *other = QKE_node_add(t, CMP_NODE_VIEWER, nullptr, nullptr);
  ASSERT_TRUE(enabled && other);
  enabled->id = &viewer_image->id;
  other->id = &viewer_image->id;
  enabled->flag |= NODE_DO_OUTPUT;
  other->flag &= ~NODE_DO_OUTPUT;

  bNodeTree *local = QKE_node_tree_localize(t);
  ASSERT_NE(local, nullptr);
  bNode *lenabled = QKE_node_find_by_name(local, enabled->name);
  bNode *lother = QKE_node_find_by_name(local, other->name);
  ASSERT_TRUE(lenabled && lother);
  ASSERT_NE(lenabled->id, nullptr);
  EXPECT_NE(lenabled->id, &viewer_image->id) << "the job draws into a copy";
  EXPECT_EQ(lother->id, nullptr);
  EXPECT_EQ(QVI_list_count(images), images_before + 1);

  /* what the job's viewer produced */
  Image *local_image = reinterpret_cast<Image *>(lenabled->id);
  ImBuf *ibuf = IMB_imbuf_create(3, 2, 32, IMBUF_FLOAT_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  QKE_image_buffer_assign(local_image, ibuf, 0, 0);

  QKE_node_tree_local_merge(local, t);
  EXPECT_EQ(QVI_list_count(images), images_before) << "the copy left the database";
  EXPECT_EQ(enabled->id, &viewer_image->id);
  EXPECT_EQ(viewer_image->ibufs.first, ibuf) << "the job's buffer moved into the viewer image";
  QKE_node_tree_free(t);
  MEM_free_block(t);
}

/* A group in the database is copied there for the job, which sorts the copy among the groups,
 * then taken out again: the database's name index must see it go, or the next group would be
 * named and placed by a block that no longer is in the list. */
TEST_F(CompositeImageTest, JobCopyOfAGroupLeavesTheNamesAsTheyWere)
{
  ListBase *groups = &QKE_globals.main->node_groups;
  for (const char *name : {"A", "Group", "Z"}) {
    bNodeTree *group = reinterpret_cast<bNodeTree *>(QKE_id_create_in_list(groups, ID_NT, name));
    ASSERT_NE(group, nullptr);
    group->type = NTREE_COMPOSIT;
  }
  bNodeTree *group = reinterpret_cast<bNodeTree *>(QVI_list_link_at(groups, 1));
  ASSERT_STREQ(group->id.name + 2, "Group");

  bNodeTree *local = QKE_node_tree_localize(group);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(QVI_list_count(groups), 3);
  EXPECT_TRUE(QKE_id_name_index_agrees());
  QKE_node_tree_free(local);
  MEM_free_block(local);

  ID *next = QKE_id_create_in_list(groups, ID_NT, "Group");
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next->name + 2, "Group.001");
  EXPECT_EQ(QVI_list_link_at(groups, 2), next);
  EXPECT_TRUE(QKE_id_name_index_agrees());
}

/* The File Output node: frames inside its range written as numbered files with the saved line,
 * none outside, every frame for an empty range, and the failure line for an unwritable path. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "composite_image_fixture.h"
#include "MEM_guardedalloc.h"
#include "QKE_node.h"
#include "QKE_node_type.h"
#include "QVI_fileops.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_types.h"
#include "scene_types.h"

using FileOutputNodeTest = CompositeImageTest;

// Calls the node's function directly, without the executor, so the test supplies the input stacks
// and keeps ownership of the image.
TEST_F(FileOutputNodeTest, WritesTheFramesOfItsRange)
{
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_OUTPUT_FILE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->typeinfo->execfunc, nullptr);
  NodeImageFile *nif = static_cast<NodeImageFile *>(node->storage);
  ASSERT_NE(nif, nullptr);
  nif->imtype = 17; /* PNG */
  nif->quality = 90;
  CompBuf *image = compbuf_new(3, 2, CBUF_RGBA, true);
  for (size_t a = 0; a < compbuf_float_count(image); a++) {
    image->rect[a] = 0.5f;
  }
  bNodeStack s_img = {}, s_z = {};
  s_img.data = image;
  bNodeStack *ins[] = {&s_img, &s_z, nullptr};

  struct Case {
    int sfra, efra, cfra;
    const char *folder; /* below the temporary folder; "missing-file" is a file, not a folder */
    bool writes;
  };
  // Both ends of the range count, so frames 10 and 20 are written but 9 and 21 are not. Equal ends
  // mean no limit: 5..5 still writes frame 7. No frame number repeats, so a file left by one case
  // cannot satisfy another.
  const Case cases[] = {
      {10, 20, 9, "out/f_", false},  {10, 20, 10, "out/f_", true},
      {10, 20, 20, "out/f_", true},  {10, 20, 21, "out/f_", false},
      {0, 0, 3, "out/f_", true},     {5, 5, 7, "out/f_", true},
      {0, 0, 4, "blocker/f_", false},
  };
  // A plain file at this place means that nothing can be created below it, which forces the write
  // to fail.
  const std::string blocker = dir.touch("blocker");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.sfra) + ".." + std::to_string(c.efra) + " at " +
                 std::to_string(c.cfra) + " in " + c.folder);
    nif->sfra = c.sfra;
    nif->efra = c.efra;
    const std::string base = dir.path + "/" + c.folder;
    std::snprintf(nif->name, sizeof(nif->name), "%s", base.c_str());
    RenderData rd = {};
    rd.cfra = c.cfra;
    // With this flag the extension is added to the name, so frame 3 becomes f_0003.png.
    rd.scemode = R_EXTENSION;
    char number[8];
    std::snprintf(number, sizeof(number), "%04d", c.cfra);
    const std::string path = base + number + ".png";
    // Separates the two ways of not writing: out of range is silent, while a failed write inside
    // the range prints a line.
    const bool in_range = c.sfra == c.efra || (c.cfra >= c.sfra && c.cfra <= c.efra);
    testing::internal::CaptureStdout();
    node->typeinfo->execfunc(&rd, node, ins, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(QVI_path_exists(path.c_str()) != 0, c.writes) << path;
    if (c.writes) {
      EXPECT_EQ(printed, "Saved: " + path + "\n");
    }
    else if (in_range) {
      EXPECT_EQ(printed, "Cannot save Node File Output to " + path + "\n");
    }
    else {
      EXPECT_EQ(printed, "");
    }
  }
  // The stack only pointed at the image, so it is released here.
  compbuf_release(image);
  QKE_node_tree_free(t);
  MEM_free_block(t);
}

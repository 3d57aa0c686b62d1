/* The compositing executor on small trees of counting nodes: what runs after which tags,
 * viewers in background renders, muted nodes, cycles, statistics and cancelling. */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_intern.h"
#include "node_test_fixture.h"
#include "node_types.h"
#include "scene_types.h"

namespace {

// Type numbers of the two nodes registered for these tests. Nodes are added by type number, so
// these must not match another type in the compositing list.
constexpr int TEST_SOURCE = 390, TEST_FILTER = 391;
// Atomic because the tests run the tree with two threads. They outlive a single test, so SetUp
// sets the counters back to 0.
std::atomic<int> runs_source, runs_filter, runs_viewer, runs_value;
std::atomic<bool> viewer_saw_buffer;

bNodeSocketType image_in[] = {
    {SOCK_RGBA, 1, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, nullptr, 0},
    NODE_SOCK_END};
bNodeSocketType image_out[] = {
    {SOCK_RGBA, 0, "Image", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, nullptr, 0},
    NODE_SOCK_END};

// Makes a buffer only when the output is wanted. The buffer is left on the output, where the tests
// later find it as the node's cache.
void source_exec(void *, bNode *, bNodeStack **, bNodeStack **out)
{
  runs_source++;
  if (out[0]->hasoutput) {
    CompBuf *buf = compbuf_new(4, 4, CBUF_RGBA, true);
    buf->rect[0] = 1.0f;
    out[0]->data = buf;
  }
}

// Counts the run even without an input, but then leaves the output empty. The result has its own
// pixels, so a buffer sharing the source's pixels shows that this function was bypassed.
void filter_exec(void *, bNode *, bNodeStack **in, bNodeStack **out)
{
  runs_filter++;
  if (out[0]->hasoutput && in[0]->data) {
    out[0]->data = compbuf_duplicate(static_cast<CompBuf *>(in[0]->data));
  }
}

void viewer_exec(void *, bNode *, bNodeStack **in, bNodeStack **)
{
  runs_viewer++;
  viewer_saw_buffer = in[0]->data != nullptr;
}

// The Value node's own function, kept so that the counting wrapper can still do the node's real
// work.
bNodeExecFn value_exec_orig;
void value_exec(void *data, bNode *node, bNodeStack **in, bNodeStack **out)
{
  runs_value++;
  value_exec_orig(data, node, in, out);
}

// Returns the registered entry itself, not a copy, so SetUp can replace functions and sockets in
// it; null when the type is not in the list.
bNodeType *find_type(int type)
{
  for (bNodeType *t : node_list<bNodeType>(*QKE_node_type_list(NTREE_COMPOSIT))) {
    if (t->type == type) {
      return t;
    }
  }
  return nullptr;
}

}  // namespace

// Builds a chain of source, filter and viewer plus an unlinked Value node. The built-in Viewer and
// Value types are patched to count their runs, and the tests then change tags, flags or links and
// compare the counters.
class CompositeExecTest : public NodeTest {
 protected:
  void SetUp() override
  {
    // The base comes first: the type list has to exist before types are added to it or looked up
    // in it.
    NodeTest::SetUp();
    ListBase *list = QKE_node_type_list(NTREE_COMPOSIT);
    bNodeType src = node_type_base(TEST_SOURCE, "Source", NODE_CLASS_INPUT, 0, 100, 50, 200,
                                   nullptr, image_out, "", source_exec);
    bNodeType flt = node_type_base(TEST_FILTER, "Filter", NODE_CLASS_OP_FILTER, 0, 100, 50, 200,
                                   image_in, image_out, "", filter_exec);
    QKE_node_type_register(list, &src);
    QKE_node_type_register(list, &flt);
    bNodeType *viewer = find_type(CMP_NODE_VIEWER);
    // Replaced before the viewer node is added, so that the node is created with the single Image
    // input that the link below uses.
    viewer->inputs = image_in;
    viewer->execfunc = viewer_exec;
    bNodeType *value = find_type(CMP_NODE_VALUE);
    // This must be the built-in function. If the entry still held value_exec from an earlier test,
    // the wrapper would call itself without end, so the setup depends on a fresh type list.
    value_exec_orig = value->execfunc;
    value->execfunc = value_exec;
    runs_source = runs_filter = runs_viewer = runs_value = 0;
    rd_.threads = 2;
    rd_.cfra = 1;
    t_ = tree(NTREE_COMPOSIT);
    src_ = QKE_node_add(t_, TEST_SOURCE, nullptr, nullptr);
    flt_ = QKE_node_add(t_, TEST_FILTER, nullptr, nullptr);
    view_ = QKE_node_add(t_, CMP_NODE_VIEWER, nullptr, nullptr);
    value_ = QKE_node_add(t_, CMP_NODE_VALUE, nullptr, nullptr);
    link(t_, src_, 0, flt_, 0);
    link(t_, flt_, 0, view_, 0);
    // Solved once the links are in place. A test that changes links has to solve the order again
    // before running.
    QKE_node_tree_solve_order(t_);
  }
  void TearDown() override
  {
    // The saved value was read when the fixture object was constructed, before any test body could
    // change the global.
    QKE_globals.background = background_;
    NodeTest::TearDown();
  }
  void tag_all()
  {
    for (bNode *node : node_list<bNode>(t_->nodes)) {
      QKE_node_tag_changed(t_, node);
    }
  }
  void run() { QKE_node_tree_composite_execute(t_, &rd_, 0); }

  RenderData rd_ = {};
  bNodeTree *t_ = nullptr;
  bNode *src_ = nullptr, *flt_ = nullptr, *view_ = nullptr, *value_ = nullptr;
  short background_ = QKE_globals.background;
};

// The first run fills the caches with every node tagged. The second has no tags and must neither
// start a node nor replace a buffer.
TEST_F(CompositeExecTest, UntaggedTreeRunsNothingAndCachesStay)
{
  QKE_globals.background = 0;
  tag_all();
  run();
  EXPECT_EQ(runs_source, 1);
  EXPECT_EQ(runs_filter, 1);
  EXPECT_EQ(runs_viewer, 1);
  EXPECT_TRUE(viewer_saw_buffer);
  EXPECT_EQ(runs_value, 1);
  void *cached = out(flt_, 0)->ns.data;
  ASSERT_NE(cached, nullptr);

  int stats_calls = 0;
  // A lambda without captures converts to the plain callback pointer, so the counter travels
  // through the sdh argument.
  t_->stats_draw = [](void *sdh, char *) { ++*static_cast<int *>(sdh); };
  t_->sdh = &stats_calls;
  run();
  EXPECT_EQ(runs_source, 1);
  EXPECT_EQ(runs_filter, 1);
  EXPECT_EQ(runs_value, 1); /* value-only nodes run only when something else does */
  EXPECT_EQ(stats_calls, 0);
  EXPECT_EQ(out(flt_, 0)->ns.data, cached);
  for (bNode *node : node_list<bNode>(t_->nodes)) {
    EXPECT_EQ(node->need_exec, 0);
  }

  /* Tagging the source reruns everything downstream of it. */
  QKE_node_tag_changed(t_, src_);
  run();
  // Only the source was tagged, so the second runs of the filter and the viewer come from the
  // executor following the links.
  EXPECT_EQ(runs_source, 2);
  EXPECT_EQ(runs_filter, 2);
  EXPECT_EQ(runs_viewer, 2);
  EXPECT_EQ(runs_value, 2);
}

TEST_F(CompositeExecTest, BackgroundRenderNeverRunsAViewer)
{
  QKE_globals.background = 1;
  tag_all();
  run();
  EXPECT_EQ(runs_filter, 1);
  EXPECT_EQ(runs_viewer, 0);
}

// A muted filter is bypassed and its input handed to its output, whereas muting a viewer does not
// stop it from running.
TEST_F(CompositeExecTest, MutedNodesPassOnAndMutedViewerStillShows)
{
  QKE_globals.background = 0;
  flt_->flag |= NODE_MUTED;
  view_->flag |= NODE_MUTED;
  tag_all();
  run();
  EXPECT_EQ(runs_filter, 0);
  EXPECT_EQ(runs_viewer, 1);
  EXPECT_TRUE(viewer_saw_buffer);
  CompBuf *passed = static_cast<CompBuf *>(out(flt_, 0)->ns.data);
  CompBuf *source = static_cast<CompBuf *>(out(src_, 0)->ns.data);
  ASSERT_NE(passed, nullptr);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(passed->rect, source->rect); /* a shared header, not a copy */
}

// The number in each line counts down the nodes still to do, including the one starting: 2 for the
// source, 1 for the filter. The Value node gets no line, nor does the viewer, which is left out in
// the background.
TEST_F(CompositeExecTest, StatisticsNameEachStartedNode)
{
  QKE_globals.background = 1;
  std::vector<std::string> lines;
  std::vector<int> counts;
  t_->stats_draw = [](void *sdh, char *str) {
    static_cast<std::vector<std::string> *>(sdh)->push_back(str);
  };
  t_->sdh = &lines;
  t_->timecursor = [](void *tch, int nr) { static_cast<std::vector<int> *>(tch)->push_back(nr); };
  t_->tch = &counts;
  // Tagging the source is enough; the filter joins the run because it lies downstream.
  QKE_node_tag_changed(t_, src_);
  run();
  const std::vector<std::string> expect = {"Compositing 2 Source", "Compositing 1 Filter"};
  EXPECT_EQ(lines, expect);
  EXPECT_EQ(counts, (std::vector<int>{2, 1}));
}

TEST_F(CompositeExecTest, CyclicNodesAreSkippedWithAMessage)
{
  QKE_globals.background = 1;
  bNode *second = QKE_node_add(t_, TEST_FILTER, nullptr, nullptr);
  link(t_, flt_, 0, second, 0);
  // The filter's only input has to be freed from the source before the second filter can feed it
  // and close the loop.
  QKE_node_link_remove(t_, in(flt_, 0)->link);
  link(t_, second, 0, flt_, 0);
  QKE_node_tree_solve_order(t_);
  tag_all();
  testing::internal::CaptureStdout();
  run();
  const std::string text = testing::internal::GetCapturedStdout();
  // Only the end of the message is matched, because which node of the loop gets reported is not
  // fixed here.
  EXPECT_NE(text.find(" skipped, cyclic dependency\n"), std::string::npos) << text;
  EXPECT_EQ(runs_source, 1); /* the rest of the tree still runs */
}

// The first run completes and fills the caches. The second is cancelled from the start with only
// the filter tagged, so the source's buffer must still be the same one.
TEST_F(CompositeExecTest, CancellingKeepsTheCachesOfUntouchedNodes)
{
  QKE_globals.background = 1;
  tag_all();
  run();
  void *source_cache = out(src_, 0)->ns.data;
  ASSERT_NE(source_cache, nullptr);
  t_->test_break = [](void *) { return 1; };
  QKE_node_tag_changed(t_, flt_);
  run();
  EXPECT_EQ(out(src_, 0)->ns.data, source_cache);
  // One run comes from the completed pass; the cancelled pass may start the filter once more or
  // not at all.
  EXPECT_LE(runs_filter, 2);
  for (bNode *node : node_list<bNode>(t_->nodes)) {
    // After cancelling, bit 2 of exec is set on every node, including those that were not tagged.
    EXPECT_TRUE(node->exec & 2);
  }
}

TEST_F(CompositeExecTest, FreeingEarlyDropsBuffersNoLaterNodeReads)
{
  QKE_globals.background = 1;
  // Without this flag the source's buffer stays as a cache after the run, as the cancelling test
  // shows.
  rd_.scemode |= R_COMP_FREE;
  tag_all();
  run();
  EXPECT_EQ(runs_filter, 1);
  EXPECT_EQ(out(src_, 0)->ns.data, nullptr); /* read only by the finished filter */
}

TEST_F(NodeTest, NullTreeAndTimeDependentKinds)
{
  RenderData rd = {};
  QKE_node_tree_composite_execute(nullptr, &rd, 0);
  EXPECT_EQ(QKE_node_tree_tag_time_dependent(nullptr), 0);
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *value = QKE_node_add(t, CMP_NODE_VALUE, nullptr, nullptr);
  EXPECT_EQ(QKE_node_tree_tag_time_dependent(t), 0);
  EXPECT_EQ(value->need_exec, 0);
  bNode *time = QKE_node_add(t, CMP_NODE_TIME, nullptr, nullptr);
  bNode *layers = QKE_node_add(t, CMP_NODE_R_LAYERS, nullptr, nullptr);
  // The result is a yes or no, not a count: two nodes are tagged and it is still 1.
  EXPECT_EQ(QKE_node_tree_tag_time_dependent(t), 1);
  EXPECT_EQ(time->need_exec, 1);
  EXPECT_EQ(layers->need_exec, 1);
  EXPECT_EQ(value->need_exec, 0);
}

/* A background job's copy: the caches move into it and point at the copied nodes; the job runs
 * on the copy only; finished previews come back during the job, buffers at the end, except to
 * a node removed from the editor's tree meanwhile. */
TEST_F(CompositeExecTest, LocalCopyRunsAJobAndMergesTheResultsBack)
{
  QKE_globals.background = 0;
  tag_all();
  run();
  CompBuf *src_cache = static_cast<CompBuf *>(out(src_, 0)->ns.data);
  ASSERT_NE(src_cache, nullptr);
  // Only the filter is tagged before copying, so the job has one node to redo and one cache to
  // reuse.
  QKE_node_tag_changed(t_, flt_);

  bNodeTree *local = QKE_node_tree_localize(t_);
  ASSERT_NE(local, nullptr);
  // The copied nodes are found by name, which works because the copy keeps the names.
  bNode *lsrc = QKE_node_find_by_name(local, src_->name);
  bNode *lflt = QKE_node_find_by_name(local, flt_->name);
  bNode *lview = QKE_node_find_by_name(local, view_->name);
  ASSERT_TRUE(lsrc && lflt && lview);
  EXPECT_EQ(lsrc->new_node, src_);
  EXPECT_EQ(lflt->new_node, flt_);
  EXPECT_EQ(out(src_, 0)->ns.data, nullptr) << "the cache moved into the copy";
  EXPECT_EQ(out(lsrc, 0)->ns.data, src_cache);
  EXPECT_EQ(src_cache->source_node, lsrc);
  EXPECT_EQ(out(lsrc, 0)->new_sock, out(src_, 0));
  EXPECT_EQ(flt_->need_exec, 0) << "tags are the copy's now";
  EXPECT_EQ(lflt->need_exec, 1);

  // The copy's order is solved separately before it is executed.
  QKE_node_tree_solve_order(local);
  QKE_node_tree_composite_execute(local, &rd_, 0);
  EXPECT_EQ(runs_source, 1) << "the untagged source kept its moved cache";
  // The counters are shared by both trees: one run in the editor's tree and one in the copy.
  EXPECT_EQ(runs_filter, 2);
  EXPECT_EQ(out(flt_, 0)->ns.data, nullptr) << "workers never touched the editor's tree";
  CompBuf *filtered = static_cast<CompBuf *>(out(lflt, 0)->ns.data);
  ASSERT_NE(filtered, nullptr);

  /* previews of nodes that ran come back during the job; skipped ones stay */
  QKE_node_preview_init(lflt, 4, 4);
  QKE_node_preview_init(lsrc, 4, 4);
  ASSERT_TRUE(lflt->preview && lflt->preview->rect && lsrc->preview);
  // The pointers are remembered because previews are moved, not copied: handing one back leaves
  // null in the job's node.
  bNodePreview *flt_preview = lflt->preview, *src_preview = lsrc->preview;
  QKE_node_tree_local_sync(local, t_);
  EXPECT_EQ(flt_->preview, flt_preview);
  EXPECT_EQ(lflt->preview, nullptr);
  EXPECT_EQ(src_->preview, nullptr) << "the source was skipped in this run";

  /* the viewer is removed from the editor's tree before the job ends */
  QKE_node_free(t_, view_);
  view_ = nullptr;
  // The copied viewer now stands for a node that no longer exists, so the merge must leave it out
  // instead of writing to its former place.
  QKE_node_tree_local_merge(local, t_);
  EXPECT_EQ(out(src_, 0)->ns.data, src_cache);
  // The buffer comes back as the same object, so its source_node has to be turned from the copied
  // node to the editor's node again.
  EXPECT_EQ(src_cache->source_node, src_);
  EXPECT_EQ(out(flt_, 0)->ns.data, filtered);
  EXPECT_EQ(filtered->source_node, flt_);
  EXPECT_EQ(src_->preview, src_preview) << "the end of the job hands every preview back";
}

/* Settings animated through the tree's action or drivers tag their node: a node property, an
 * input's default value; not an output's value, not another node whose name only starts the
 * same, not a path outside the nodes. */
TEST_F(NodeTest, AnimatedSettingsTagTheirNode)
{
  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *mix = QKE_node_add(t, CMP_NODE_MIX_RGB, nullptr, nullptr);
  bNode *mix2 = QKE_node_add(t, CMP_NODE_MIX_RGB, nullptr, nullptr);
  bNode *value = QKE_node_add(t, CMP_NODE_VALUE, nullptr, nullptr);
  ASSERT_TRUE(mix && mix2 && value);
  // The second name begins with the whole of the first, so a path for "Mix.001" must not tag
  // "Mix".
  ASSERT_STREQ(mix->name, "Mix");
  ASSERT_STREQ(mix2->name, "Mix.001");
  // A name with quotes appears in the path with a backslash before each quote, so the lookup has
  // to undo the escaping before comparing.
  std::strcpy(value->name, "Say \"hi\"");
  AnimData *adt = QKE_animdata_ensure(&t->id);
  ASSERT_NE(adt, nullptr);
  static bAction action; /* only its curve list is read */
  adt->action = &action;
  action.id.us = 1;
  // Allocates the curve and its path as two separate blocks, which the end of each case releases
  // again.
  auto add_curve = [](ListBase *list, const char *path) {
    FCurve *fcu = MEM_calloc_struct<FCurve>("test fcurve");
    fcu->rna_path = static_cast<char *>(MEM_alloc_block(std::strlen(path) + 1, "test path"));
    std::strcpy(fcu->rna_path, path);
    QVI_list_push_back(list, fcu);
  };
  struct Case {
    const char *path;
    bool driver;
    bool mix, mix2, value;
  };
  const Case cases[] = {
      {"nodes[\"Mix\"].blend_type", false, true, false, false},
      {"nodes[\"Mix\"].inputs[1].default_value", false, true, false, false},
      {"nodes[\"Mix\"].inputs[7].default_value", false, false, false, false}, /* no such input */
      {"nodes[\"Mix\"].outputs[0].default_value", false, false, false, false},
      {"nodes[\"Mix.001\"].use_alpha", true, false, true, false},
      {"nodes[\"Say \\\"hi\\\"\"].outputs", false, false, false, false},
      {"nodes[\"Say \\\"hi\\\"\"].label", true, false, false, true},
      {"gpencil.layers", false, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    ListBase *list = c.driver ? &adt->drivers : &action.curves;
    add_curve(list, c.path);
    for (bNode *node : {mix, mix2, value}) {
      // Clears tags left by adding the nodes or by the previous case, so that a tag seen below
      // comes from this path.
      node->need_exec = 0;
    }
    QKE_node_tree_tag_time_dependent(t);
    EXPECT_EQ(mix->need_exec != 0, c.mix);
    EXPECT_EQ(mix2->need_exec != 0, c.mix2);
    EXPECT_EQ(value->need_exec != 0, c.value);
    // The curve was pushed at the end, so it is the last entry. It is unlinked and freed, path
    // first, so that the next case sees only its own curve.
    FCurve *fcu = static_cast<FCurve *>(list->last);
    QVI_list_unlink(list, fcu);
    MEM_free_block(fcu->rna_path);
    MEM_free_block(fcu);
  }
  // The action is static storage, so it is detached before the tree's teardown can reach it.
  adt->action = nullptr;
}

/* Grease-pencil data blocks through the writer and the reader: layers, frames, strokes and
 * points come back whole with each layer's active frame, by undo step and by document file; a
 * damaged active frame never points outside its layer. */

#include "datablock_fixture.h"

#include "QKE_gpencil.h"

#include "gpencil_types.h"

using namespace qvo_dbtest;

namespace
{

using GpencilIO = DatablockFixture;

// Appends a stroke whose values follow from base and the point's index, so that strokes differ
// from each other: base 20 with 5 points gives first values 20 to 24.
void add_stroke(bGPDframe *frame, int points, float base)
{
  bGPDstroke *stroke = MEM_calloc_struct<bGPDstroke>("bGPDstroke");
  // The array length and totpoints must agree, since expect_same compares totpoints records as raw
  // bytes.
  stroke->points = MEM_calloc_array<bGPDspoint>(size_t(points), "bGPDspoint");
  stroke->totpoints = points;
  stroke->thickness = 2;
  for (int p = 0; p < points; p++) {
    // For p = 2 and base 0 this stores {2, 4, -1, 0.5}. These values are exact in a float, which
    // suits a comparison by bytes.
    stroke->points[p] = {base + p, 2.0f * p, -1.0f, 0.25f * p};
  }
  QVI_list_push_back(&frame->strokes, stroke);
}

/* A block of two layers: three frames (strokes on two, the middle one active), and none. */
bGPdata *make_gpencil(Main *main)
{
  bGPdata *gpd = qvo_records::add_id_block<bGPdata>(main, ID_GD, "Notes");
  gpd->flag = 22;
  bGPDlayer *first = QKE_gpencil_layer_create(gpd);
  first->color[0] = 0.5f;
  first->flag |= GP_LAYER_LOCKED;
  for (int n : {1, 4, 9}) {
    QKE_gpencil_frame_create(first, n);
  }
  bGPDframe *frame1 = static_cast<bGPDframe *>(first->frames.first);
  add_stroke(frame1, 3, 0.0f);
  add_stroke(frame1, 1, 10.0f);
  add_stroke(frame1->next, 5, 20.0f);
  // The active frame is neither the first nor the last, so a reader that fell back to either end
  // of the list would be noticed.
  first->actframe = frame1->next;
  QKE_gpencil_layer_create(gpd);
  return gpd;
}

// Walks both blocks in step. The loops test only the pointer of a, so the fatal count check before
// each loop is what keeps the pointer of b from running off a shorter list.
void expect_same(const bGPdata *a, const bGPdata *b)
{
  EXPECT_EQ(a->flag, b->flag);
  ASSERT_EQ(QVI_list_count(&a->layers), QVI_list_count(&b->layers));
  const bGPDlayer *la = static_cast<const bGPDlayer *>(a->layers.first);
  const bGPDlayer *lb = static_cast<const bGPDlayer *>(b->layers.first);
  for (; la; la = la->next, lb = lb->next) {
    SCOPED_TRACE(la->info);
    EXPECT_STREQ(la->info, lb->info);
    EXPECT_EQ(la->flag, lb->flag);
    EXPECT_EQ(la->thickness, lb->thickness);
    EXPECT_EQ(0, std::memcmp(la->color, lb->color, sizeof(la->color)));
    // The two blocks live at different addresses, so the active frame is compared by its position
    // in its own layer and not by pointer.
    EXPECT_EQ(QVI_list_index_of(&la->frames, la->actframe), QVI_list_index_of(&lb->frames, lb->actframe));
    ASSERT_EQ(QVI_list_count(&la->frames), QVI_list_count(&lb->frames));
    const bGPDframe *fa = static_cast<const bGPDframe *>(la->frames.first);
    const bGPDframe *fb = static_cast<const bGPDframe *>(lb->frames.first);
    for (; fa; fa = fa->next, fb = fb->next) {
      EXPECT_EQ(fa->framenum, fb->framenum);
      ASSERT_EQ(QVI_list_count(&fa->strokes), QVI_list_count(&fb->strokes));
      const bGPDstroke *sa = static_cast<const bGPDstroke *>(fa->strokes.first);
      const bGPDstroke *sb = static_cast<const bGPDstroke *>(fb->strokes.first);
      for (; sa; sa = sa->next, sb = sb->next) {
        ASSERT_EQ(sa->totpoints, sb->totpoints);
        EXPECT_EQ(sa->thickness, sb->thickness);
        // The fatal check of totpoints above guarantees that both arrays hold this many points.
        EXPECT_EQ(0, std::memcmp(sa->points, sb->points, sizeof(bGPDspoint) * size_t(sa->totpoints)));
      }
    }
  }
}

} // namespace

TEST_F(GpencilIO, LayersFramesStrokesAndPointsComeBackWhole)
{
  const struct {
    const char *name;
    bool file;
  } routes[] = {{"undo step", false}, {"document file", true}};
  for (const auto &route : routes) {
    SCOPED_TRACE(route.name);
    // Each route starts from a new, empty main database; otherwise the second would find the
    // "Notes" block of the first.
    free_main(main);
    QKE_globals_init();
    main = QKE_globals.main;
    bGPdata *gpd = make_gpencil(main);
    // A count without a buffer: it has to be nonzero here, or the check for 0 after reading would
    // pass even if the reader kept the stored value.
    gpd->sbuffer_size = 3;
    Main *read_main = nullptr;
    TempDir dir;
    if (route.file) {
      const std::string path = (dir / "notes.quorv").string();
      ASSERT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
      read_main = read(read_document_file(path));
    } else {
      read_main = round_trip();
    }
    ASSERT_NE(read_main, nullptr);
    bGPdata *back = nth<bGPdata>(read_main, ID_GD);
    ASSERT_NE(back, nullptr);
    // Adding 2 skips the two-letter block code in front of the name.
    EXPECT_STREQ(back->id.name + 2, "Notes");
    expect_same(gpd, back);
    EXPECT_EQ(back->sbuffer, nullptr);
    EXPECT_EQ(back->sbuffer_size, 0);
  }
}

TEST_F(GpencilIO, AnActiveFrameOfAnotherLayerIsDropped)
{
  bGPdata *gpd = make_gpencil(main);
  bGPDlayer *first = static_cast<bGPDlayer *>(gpd->layers.first);
  bGPDlayer *second = first->next;
  // The address is a real frame that the document stores, so it can be resolved on reading; only a
  // check against the second layer's own frames rejects it.
  second->actframe = static_cast<bGPDframe *>(first->frames.first);
  Main *read_main = round_trip();
  // The wrong pointer is needed only while the block is written. It is taken back before the first
  // fatal check, which could leave the test early.
  second->actframe = nullptr;
  ASSERT_NE(read_main, nullptr);
  bGPdata *back = nth<bGPdata>(read_main, ID_GD);
  bGPDlayer *second_back = static_cast<bGPDlayer *>(back->layers.last);
  EXPECT_EQ(second_back->actframe, nullptr);
  // The valid active frame of the first layer must survive, so dropping them all is no answer.
  EXPECT_NE(static_cast<bGPDlayer *>(back->layers.first)->actframe, nullptr);
}

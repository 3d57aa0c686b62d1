/*
 * Exercises how a Paint record keeps its brush slots and how the kernel picks paint settings, face
 * masking and cursor defaults. The tests drive one zeroed Paint through select, append, drop,
 * share and release, and after each step compare the slot array, its count, the active index and
 * the brushes' user counts. Those values must agree: the index names a slot inside the array, and
 * an empty Paint has a null array with count and index at zero. Tests that link local structs into
 * a scene or object unlink them before returning.
 */
#include "QKE_paint.h"

#include "brush_fixture.h"

#include "QKE_object.h"

#include "mesh_types.h"
#include "object_types.h"

namespace
{

struct PaintTest : BrushFixture {
  Paint paint = {};

  // The slot array hangs off a plain struct member, so it has to be released by hand. This happens
  // before the base fixture takes down its own state.
  void TearDown() override
  {
    QKE_paint_release_slots(&paint);
    BrushFixture::TearDown();
  }
};

TEST_F(PaintTest, ActiveModeChoosesThePaintSettings)
{
  Scene *scene = QKE_scene_add("Scene");
  ToolSettings *ts = scene->toolsettings;
  ASSERT_NE(ts, nullptr);
  // These settings live on the stack, and the scene only borrows their addresses. Each pointer is
  // cleared again before the test returns.
  VPaint vpaint = {}, wpaint = {};
  Sculpt sculpt = {};
  ts->vpaint = &vpaint;
  ts->wpaint = &wpaint;
  ts->sculpt = &sculpt;
  Object *ob = QKE_object_create_bare(OB_MESH, "Mesh");
  Base base = {};
  base.object = ob;
  scene->basact = &base;
  struct Row {
    const char *name;
    int mode;
    Paint *expected;
  };
  // The mode is matched as a whole value, not bit by bit. The row with 6 sets two paint modes
  // together and gets the image paint settings, just as object mode does.
  const Row rows[] = {
      {"sculpt", OB_MODE_SCULPT, &sculpt.paint},
      {"vertex paint", OB_MODE_VERTEX_PAINT, &vpaint.paint},
      {"weight paint", OB_MODE_WEIGHT_PAINT, &wpaint.paint},
      {"texture paint", OB_MODE_TEXTURE_PAINT, &ts->imapaint.paint},
      {"sculpt and vertex paint at once", 6, &ts->imapaint.paint},
      {"object mode", 0, &ts->imapaint.paint},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ob->mode = row.mode;
    EXPECT_EQ(QKE_paint_of_active_mode(scene), row.expected);
  }
  ob->mode = OB_MODE_SCULPT;
  // A mode whose settings are absent gives null and does not fall back to image paint. The
  // fallback applies when there is no active base, while a null scene gives null again.
  ts->sculpt = nullptr;
  EXPECT_EQ(QKE_paint_of_active_mode(scene), nullptr) << "no sculpt settings";
  scene->basact = nullptr;
  EXPECT_EQ(QKE_paint_of_active_mode(scene), &ts->imapaint.paint);
  EXPECT_EQ(QKE_paint_of_active_mode(nullptr), nullptr);
  // The last two borrowed addresses go here, because the scene outlives this function's locals and
  // TearDown runs after they are gone.
  ts->vpaint = ts->wpaint = nullptr;
}

TEST_F(PaintTest, SelectingBrushesFillsSlots)
{
  Brush *a = QKE_brush_create("A");
  Brush *b = QKE_brush_create("B");
  EXPECT_EQ(QKE_paint_active_brush(&paint), nullptr);

  QKE_paint_select_brush(&paint, a);
  QKE_paint_select_brush(&paint, b);
  ASSERT_EQ(paint.brush_count, 2);
  EXPECT_EQ(paint.active_brush_index, 1);
  EXPECT_EQ(QKE_paint_active_brush(&paint), b);
  // The count is 3 after creation and one selection. Selecting the same brush again below must
  // leave it at 3, since no new slot refers to it.
  EXPECT_EQ(a->id.us, 3);
  // The array is exactly as long as the count, with no spare room, so its block length can stand
  // in for the number of slots.
  EXPECT_EQ(MEM_block_length(paint.brushes), 2 * sizeof(Brush *));

  QKE_paint_select_brush(&paint, a);
  EXPECT_EQ(paint.brush_count, 2) << "a brush in a slot is made active, not added";
  EXPECT_EQ(paint.active_brush_index, 0);
  EXPECT_EQ(a->id.us, 3);

  // Slot 0 is active here, so A leaves, B moves down into its place and the index stays 0.
  QKE_paint_select_brush(&paint, nullptr);
  ASSERT_EQ(paint.brush_count, 1) << "no brush removes the active slot";
  EXPECT_EQ(paint.brushes[0], b);
  EXPECT_EQ(paint.active_brush_index, 0);
  EXPECT_EQ(a->id.us, 3) << "removing leaves the users alone";
}

TEST_F(PaintTest, DroppingSlots)
{
  Brush *brushes[3] = {QKE_brush_create("A"), QKE_brush_create("B"), QKE_brush_create("C")};
  for (Brush *brush : brushes) {
    QKE_paint_select_brush(&paint, brush);
  }
  // Selecting left the last slot active, so the index is moved to the middle to show the gap being
  // closed. Dropping B from A, B, C leaves A, C with index 1 now meaning C; the next drop removes
  // C and pulls the index back to 0.
  paint.active_brush_index = 1;
  QKE_paint_slot_drop_active(&paint);
  ASSERT_EQ(paint.brush_count, 2);
  EXPECT_EQ(paint.brushes[0], brushes[0]);
  EXPECT_EQ(paint.brushes[1], brushes[2]);
  EXPECT_EQ(paint.active_brush_index, 1);

  QKE_paint_slot_drop_active(&paint);
  EXPECT_EQ(paint.active_brush_index, 0) << "clamped to the last slot";
  QKE_paint_slot_drop_active(&paint);
  EXPECT_EQ(paint.brushes, nullptr) << "the last slot takes the array with it";
  EXPECT_EQ(paint.brush_count, 0);
  EXPECT_EQ(paint.active_brush_index, 0);
  QKE_paint_slot_drop_active(&paint); /* nothing left: nothing happens */
  EXPECT_EQ(paint.brush_count, 0);
}

TEST_F(PaintTest, AppendedSlotIsEmptyAndActive)
{
  QKE_paint_select_brush(&paint, QKE_brush_create("A"));
  // The new slot holds no brush yet but is active at once, so the active brush is null although
  // slot 0 still holds one.
  QKE_paint_slot_append(&paint);
  ASSERT_EQ(paint.brush_count, 2);
  EXPECT_EQ(paint.active_brush_index, 1);
  EXPECT_EQ(paint.brushes[1], nullptr);
  EXPECT_EQ(QKE_paint_active_brush(&paint), nullptr);
}

TEST_F(PaintTest, DamagedSlotCountsStayInsideTheArray)
{
  Brush *a = QKE_brush_create("A");
  QKE_paint_select_brush(&paint, a);
  // Only one pointer is really allocated. Index 40 must therefore yield null, and the next
  // selection must produce 1 + 1 = 2 slots, not 51.
  paint.brush_count = 50; /* as a damaged document could claim */
  paint.active_brush_index = 40;
  EXPECT_EQ(QKE_paint_active_brush(&paint), nullptr);
  Brush *b = QKE_brush_create("B");
  QKE_paint_select_brush(&paint, b);
  EXPECT_EQ(paint.brush_count, 2);
  EXPECT_EQ(paint.brushes[0], a);
  EXPECT_EQ(QKE_paint_active_brush(&paint), b);
}

TEST_F(PaintTest, SetupMakesABrushWhenThereIsNone)
{
  const unsigned char colour[3] = {255, 100, 0};
  QKE_paint_setup(&paint, colour);
  Brush *brush = QKE_paint_active_brush(&paint);
  ASSERT_NE(brush, nullptr);
  EXPECT_STREQ(brush->id.name, "BRBrush");
  // The colour fields are plain chars. Where char is signed, 255 would read back as -1 and 128 as
  // -128, so those two are cast, while 100 fits either way.
  EXPECT_EQ(static_cast<unsigned char>(paint.paint_cursor_col[0]), 255);
  EXPECT_EQ(paint.paint_cursor_col[1], 100);
  EXPECT_EQ(static_cast<unsigned char>(paint.paint_cursor_col[3]), 128);
  EXPECT_EQ(paint.flags & QKE_PAINT_SHOW_BRUSH, QKE_PAINT_SHOW_BRUSH);

  QKE_paint_setup(&paint, colour);
  EXPECT_EQ(paint.brush_count, 1) << "the active brush is kept";
  EXPECT_EQ(QKE_paint_active_brush(&paint), brush);
}

TEST_F(PaintTest, SharedSlotsAreCopiesWithUsers)
{
  Brush *a = QKE_brush_create("A");
  QKE_paint_select_brush(&paint, a);
  // Plain assignment leaves both structs pointing at one array. Sharing then gives the copy an
  // array of its own and adds one user per brush, here from 3 to 4; without it, both releases
  // would free the same block.
  Paint copy = paint;
  QKE_paint_share_slots(&paint, &copy);
  ASSERT_NE(copy.brushes, paint.brushes);
  EXPECT_EQ(copy.brushes[0], a);
  EXPECT_EQ(a->id.us, 4);
  QKE_paint_release_slots(&copy);
  EXPECT_EQ(copy.brushes, nullptr);

  Paint empty = {}, target = {};
  // The odd count of 7 is a marker: with an empty source only the array pointer is reset, and the
  // count stays as it was.
  target.brush_count = 7;
  QKE_paint_share_slots(&empty, &target);
  EXPECT_EQ(target.brushes, nullptr);
  EXPECT_EQ(target.brush_count, 7) << "nothing else of the target is written";
}

TEST_F(PaintTest, FaceMaskNeedsAMeshPaintModeAndTheMeshSetting)
{
  Mesh mesh = {};
  Object *ob = QKE_object_create_bare(OB_MESH, "Mesh");
  ob->data = &mesh;
  struct Row {
    const char *name;
    short type;
    int mode, mask, expected;
  };
  const Row rows[] = {
      {"vertex paint with the mask", OB_MESH, OB_MODE_VERTEX_PAINT, 1, 1},
      {"texture paint with the mask", OB_MESH, OB_MODE_TEXTURE_PAINT, 1, 1},
      {"sculpt does not mask", OB_MESH, OB_MODE_SCULPT, 1, 0},
      {"mask off", OB_MESH, OB_MODE_WEIGHT_PAINT, 0, 0},
      {"not a mesh", OB_CURVE, OB_MODE_VERTEX_PAINT, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ob->type = row.type;
    ob->mode = row.mode;
    // Bit 0x1 is set in every row, so a check that only asked whether the flags are nonzero would
    // fail the row with the mask off.
    mesh.editflag = short(row.mask ? QKE_ME_EDIT_PAINT_MASK | 0x1 : 0x1);
    EXPECT_EQ(QKE_paint_face_mask_enabled(ob), row.expected);
  }
  // The mesh is a local, so the object must let go of it before the function returns.
  ob->data = nullptr;
  EXPECT_EQ(QKE_paint_face_mask_enabled(nullptr), 0);
}

} // namespace

/* Where the render result is shown, and leaving the render view. */
#include "ED_render.h"
#include "render_intern.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "QKE_image.h"
#include "QVI_listbase.h"
#include "QKE_scene.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"

#include "view3d_types.h"

#include "image_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <deque>

// Checks where a render result is shown, how the render view is left, and what the render operator
// takes from the context: jobs, visible layers and a layer found by name. One fixture builds
// windows, screens and areas by hand, and another on top of it registers the operators and adds
// jobs. The records are kept in deques because the lists link them by address, and a deque does
// not move its elements when it grows at the end. Tests then call the choosing functions directly,
// or run an operator with the context pointing at such an area.
TEST(RenderView, NewWindowSizeHasMinimums)
{
  struct Row {
    short size, xsch, ysch;
    int width, height;
  };
  // At 50 percent, 400 x 300 becomes 200 x 150, which stays under the minimum of 320 x 256 even
  // with the margins. The full-size row shows those margins: 10 pixels more in width and 40 in
  // height.
  const Row rows[] = {
      {50, 400, 300, 320, 256},
      {100, 1920, 1080, 1930, 1120},
  };
  for (const Row &row : rows) {
    Scene scene{};
    scene.r.size = row.size;
    scene.r.xsch = row.xsch;
    scene.r.ysch = row.ysch;
    int width, height;
    render_view_window_size(&scene, &width, &height);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
  }
}

/* Screens of plain areas, each with one space record large enough for an image editor. */
class RenderViewFixture : public EditContextFixture
{
protected:
  std::deque<ScrArea> areas;
  std::deque<SpaceImage> spaces;
  std::deque<bScreen> screens;
  std::deque<wmWindow> windows;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    CTX_set_window_manager(C, &wm);
  }
  void TearDown() override
  {
    // Taken out of the context before the base teardown, the reverse of the setup.
    CTX_set_window_manager(C, nullptr);
    EditContextFixture::TearDown();
  }
  ScrArea *add_area(bScreen *s, char spacetype, short winx, short winy, Image *image = nullptr)
  {
    ScrArea &area = areas.emplace_back();
    area.spacetype = spacetype;
    area.winx = winx;
    area.winy = winy;
    SpaceImage &sima = spaces.emplace_back();
    // The type is written to both the area and its space record, which have to agree.
    sima.spacetype = spacetype;
    sima.image = image;
    QVI_list_push_back(&area.spacedata, &sima);
    QVI_list_push_back(&s->areabase, &area);
    return &area;
  }
  bScreen *add_window()
  {
    bScreen &s = screens.emplace_back();
    wmWindow &w = windows.emplace_back();
    w.screen = &s;
    QVI_list_push_back(&wm.windows, &w);
    return &s;
  }
};

TEST_F(RenderViewFixture, LargestAreaChoices)
{
  bScreen *s = add_window();
  add_area(s, SPACE_VIEW3D, 30, 500);
  ScrArea *wide = add_area(s, SPACE_OUTLINER, 600, 30);
  // The areas cover 30 x 500 = 15000 and 600 x 30 = 18000 pixels, but each has a side of only 30.
  // The plain choice below has no such limit and takes the larger one.
  EXPECT_EQ(render_view_largest_non_image_area(s), nullptr) << "areas of 30 pixels are too small";
  EXPECT_EQ(render_view_largest_area(s), wide);

  ScrArea *buttons = add_area(s, SPACE_BUTS, 100, 100);
  EXPECT_EQ(render_view_largest_non_image_area(s), buttons) << "only without another editor";
  ScrArea *view = add_area(s, SPACE_VIEW3D, 50, 50);
  add_area(s, SPACE_IMAGE, 400, 400);
  // The 50 x 50 view wins although the buttons area is four times as large and the image editor
  // larger still: buttons are a last resort and image editors are left out.
  EXPECT_EQ(render_view_largest_non_image_area(s), view);
}

TEST_F(RenderViewFixture, ResultAreaOfTheFirstWindow)
{
  Image *result = QKE_image_viewer_get_or_create(RENDER_IMAGE_TYPE_RESULT, "Render Result");
  ASSERT_NE(result, nullptr);
  bScreen *first = add_window();
  // An image editor without the result comes first in the list and must be passed over.
  add_area(first, SPACE_IMAGE, 100, 100);
  ScrArea *shown = add_area(first, SPACE_IMAGE, 100, 100, result);
  bScreen *second = add_window();
  // This one shows the result too, but the first window's area has to win.
  add_area(second, SPACE_IMAGE, 100, 100, result);
  EXPECT_EQ(render_view_find_result_area(C), shown);
}

TEST_F(RenderViewFixture, CancelInAnUnmarkedImageEditorPassesThrough)
{
  wmOperatorType ot{};
  RENDER_OT_view_cancel(&ot);
  bScreen *s = add_window();
  ScrArea *area = add_area(s, SPACE_IMAGE, 100, 100);
  win.screen = s;
  CTX_set_window(C, &win);
  CTX_set_area(C, area);
  auto *sima = static_cast<SpaceImage *>(area->spacedata.first);
  // Neither render view mark is among these bits, so the operator must leave the flags alone and
  // pass the event on to other handlers.
  sima->flag = 0x1 | 0x4;
  wmOperator op{};
  op.type = &ot;
  EXPECT_EQ(ot.on_exec(C, &op), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(sima->flag, 0x1 | 0x4);
}

/* Jobs and layers the render operator reads from the context. */
class RenderJobContextFixture : public RenderViewFixture
{
protected:
  void SetUp() override
  {
    RenderViewFixture::SetUp();
    ED_operatortypes_render();
  }
  // The flag is set by hand and no worker is started, so a job marked as running has to be
  // unmarked before it is ended.
  wmWorkerJob *add_job(void *owner, bool running)
  {
    wmWorkerJob *job = WM_job_get_for_owner(&wm, nullptr, owner, 0);
    job->running = running ? 1 : 0;
    return job;
  }
};

TEST_F(RenderJobContextFixture, InvokeWhileTheSceneRendersStartsNothing)
{
  // Owned by the very scene that the operator is about to render, which is what makes the invoke
  // cancel.
  wmWorkerJob *running = add_job(scene, true);
  wmOperator *render = op("RENDER_OT_render");
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(render->type->on_invoke(C, render, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(wm.jobs.first, running);
  EXPECT_EQ(wm.jobs.last, running) << "no job was added";
  // No worker stands behind the flag, so it is cleared before the jobs are ended.
  running->running = 0;
  WM_jobs_end_all(&wm);
}

TEST_F(RenderJobContextFixture, OtherJobsAreStoppedFirst)
{
  // Only the addresses matter: two distinct owners give two separate jobs.
  int thumbnails = 0, previews = 0;
  add_job(&thumbnails, false);
  add_job(&previews, false);
  render_jobs_stop_all(C);
  EXPECT_EQ(wm.jobs.first, nullptr);
}

TEST_F(RenderJobContextFixture, LayersOfTheViewAndTheScene)
{
  scene->lay = 0x1;
  // With no 3D view in the context, the scene's own layers are the whole mask.
  EXPECT_EQ(render_layer_mask(C, scene), 0x1u);
  bScreen *s = add_window();
  ScrArea *area = add_area(s, SPACE_VIEW3D, 100, 100);
  View3D v3d{};
  v3d.spacetype = SPACE_VIEW3D;
  v3d.lay = 0x6;
  // The list's head and tail both switch to a real View3D, because the record from add_area is a
  // SpaceImage and has no layers to read at that place.
  area->spacedata.first = area->spacedata.last = &v3d;
  win.screen = s;
  CTX_set_window(C, &win);
  CTX_set_area(C, area);
  // The view's layers are added to the scene's: 0x1 | 0x6 = 0x7.
  EXPECT_EQ(render_layer_mask(C, scene), 0x7u);
}

TEST_F(RenderJobContextFixture, LayerLookupNeedsSceneAndLayer)
{
  SceneRenderLayer *srl = QKE_scene_add_render_layer(scene);
  ASSERT_NE(srl, nullptr);
  Scene *found = nullptr;
  SceneRenderLayer *layer = nullptr;
  Main *main = QKE_globals.main;
  EXPECT_FALSE(render_layer_lookup(nullptr, "NoScene", srl->name, &found, &layer));
  EXPECT_FALSE(render_layer_lookup(main, "NoScene", srl->name, &found, &layer));
  // After failed lookups both results must still be null, so a caller never picks up a scene
  // without its layer.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(layer, nullptr);
  EXPECT_FALSE(render_layer_lookup(main, scene->id.name + 2, "NoLayer", &found, &layer));
  // The scene is looked up by its name without the two-character type code, hence the + 2.
  EXPECT_TRUE(render_layer_lookup(main, scene->id.name + 2, srl->name, &found, &layer));
  EXPECT_EQ(found, scene);
  EXPECT_EQ(layer, srl);
}

/* Leaving the render view clears its two marks only: the image editor's display flags stay. */
TEST_F(RenderViewFixture, CancelKeepsTheDisplayFlags)
{
  wmOperatorType ot{};
  RENDER_OT_view_cancel(&ot);
  bScreen *s = add_window();
  ScrArea *area = add_area(s, SPACE_IMAGE, 100, 100);
  SpaceImage &previous = spaces.emplace_back();
  previous.spacetype = SPACE_OUTLINER;
  // Linked behind the image space, this is the editor that the area goes back to.
  QVI_list_push_back(&area->spacedata, &previous);
  win.screen = s;
  CTX_set_window(C, &win);
  CTX_set_area(C, area);
  ScrVert corners[4]{};
  // The corners start at the origin and go around by (0, 99) and (99, 99); 0 to 99 fills the
  // window of 100 pixels set below.
  const short xy[4][2] = {{0, 0}, {0, 99}, {99, 99}, {99, 0}};
  for (int i = 0; i < 4; i++) {
    corners[i].vec[0] = xy[i][0];
    corners[i].vec[1] = xy[i][1];
  }
  area->v1 = &corners[0];
  area->v2 = &corners[1];
  area->v3 = &corners[2];
  area->v4 = &corners[3];
  win.sizex = win.sizey = 100;
  auto *sima = static_cast<SpaceImage *>(area->spacedata.first);
  // The mark asks the operator to return to the previous space. The other three bits are display
  // flags and have to survive.
  sima->flag = RENDER_VIEW_PREVSPACE | 0x1 | 0x4 | 0x100;
  wmOperator op{};
  op.type = &ot;
  EXPECT_EQ(ot.on_exec(C, &op), OPERATOR_FINISHED);
  EXPECT_EQ(sima->flag, 0x1 | 0x4 | 0x100);
  EXPECT_NE(area->spacetype, SPACE_IMAGE) << "back to the editor it came from";
  // The area is the fixture's own record and its teardown does not free action zones, so zones
  // made by the switch are freed here, as are the queued notifiers.
  QVI_list_free_links(&area->actionzones);
  wm_notifier_queue_free(&wm);
}

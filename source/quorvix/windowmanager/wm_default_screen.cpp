/* The default window layout and the placeholder editors.
 *
 * The layout, in screen pixels of a 1280 x 800 window (y up): the info header, a 27-pixel strip
 * along the top; below it the 3D view on the left with its header, tool shelf and properties
 * regions; the outliner above the properties editor on the right; the timeline along the bottom.
 * Areas share the vertices of their corners, and every side between two corners is one edge,
 * so the screen graph is closed. */

#include "wm_intern.h"

#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "outliner_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include "QVI_math_rotation.h"

#include <cmath>
#include <cstring>

namespace {

struct ScreenBuilder {
  bScreen *screen;

  ScrVert *vert(short x, short y)
  {
    for (ScrVert *v = static_cast<ScrVert *>(screen->vertbase.first); v; v = v->next) {
      if (v->vec[0] == x && v->vec[1] == y) {
        return v;
      }
    }
    ScrVert *v = MEM_calloc_struct<ScrVert>("addscrvert");
    v->vec[0] = x;
    v->vec[1] = y;
    QVI_list_push_back(&screen->vertbase, v);
    return v;
  }

  void edge(ScrVert *v1, ScrVert *v2, short border)
  {
    for (ScrEdge *e = static_cast<ScrEdge *>(screen->edgebase.first); e; e = e->next) {
      if ((e->v1 == v1 && e->v2 == v2) || (e->v1 == v2 && e->v2 == v1)) {
        return;
      }
    }
    ScrEdge *e = MEM_calloc_struct<ScrEdge>("addscredge");
    e->v1 = v1;
    e->v2 = v2;
    e->border = border;
    QVI_list_push_back(&screen->edgebase, e);
  }

  /* Corners v1 bottom left, v2 top left, v3 top right, v4 bottom right. */
  ScrArea *area(char spacetype, short x0, short y0, short x1, short y1, short width, short height)
  {
    ScrArea *area = MEM_calloc_struct<ScrArea>("addscrarea");
    area->v1 = vert(x0, y0);
    area->v2 = vert(x0, y1);
    area->v3 = vert(x1, y1);
    area->v4 = vert(x1, y0);
    edge(area->v1, area->v2, x0 == 0);
    edge(area->v2, area->v3, y1 == height - 1);
    edge(area->v3, area->v4, x1 == width - 1);
    edge(area->v4, area->v1, y0 == 0);
    area->spacetype = spacetype;
    area->butspacetype = spacetype;
    area->headertype = 1;
    QVI_list_push_back(&screen->areabase, area);
    return area;
  }
};

ARegion *region_add(ScrArea *area, short regiontype, short alignment)
{
  ARegion *region = MEM_calloc_struct<ARegion>("area region");
  region->regiontype = regiontype;
  region->alignment = alignment;
  QVI_list_push_back(&area->regionbase, region);
  return region;
}

/* Region alignments. */
enum { ALIGN_NONE = 0, ALIGN_TOP = 1, ALIGN_BOTTOM = 2, ALIGN_LEFT = 3, ALIGN_RIGHT = 4 };
/* A region sharing the space of the one before it; a hidden region (ARegion.flag). */
constexpr short REGION_SPLIT_PREV = 0x20, REGION_HIDDEN = 0x1;

template <typename T> T *space_add(ScrArea *area, int spacetype, const char *tag)
{
  T *space = MEM_calloc_struct<T>(tag);
  space->spacetype = spacetype;
  space->blockscale = 0.7f;
  QVI_list_push_back(&area->spacedata, space);
  return space;
}

/* The rotation of a user view looking at the origin from azimuth az and elevation el (degrees):
 * its eye axes are the columns of the rotation, turned into the view's quaternion. */
void view3d_oblique_quat(float az, float el, float q[4])
{
  const float a = az * float(M_PI) / 180.0f, e = el * float(M_PI) / 180.0f;
  const float back[3] = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
  float right[3] = {-back[1], back[0], 0.0f};
  const float len = std::sqrt(right[0] * right[0] + right[1] * right[1]);
  right[0] /= len;
  right[1] /= len;
  const float up[3] = {back[1] * right[2] - back[2] * right[1],
                       back[2] * right[0] - back[0] * right[2],
                       back[0] * right[1] - back[1] * right[0]};
  float m[3][3];
  for (int i = 0; i < 3; i++) {
    m[i][0] = right[i];
    m[i][1] = up[i];
    m[i][2] = back[i];
  }
  QVI_m3_to_quat(q, m);
}

/* The 3D view as a new view of the editor is made (header, hidden tool shelf and tool
 * properties, hidden properties, main region), drawn solid from an oblique user view that shows
 * the cube, the lamp and the camera. */
void view3d_area_fill(ScrArea *area, Scene *scene)
{
  region_add(area, RGN_TYPE_HEADER, ALIGN_BOTTOM);
  region_add(area, RGN_TYPE_TOOLS, ALIGN_LEFT)->flag |= REGION_HIDDEN;
  /* Shown, so that the redo panel sits under the tool shelf once T opens it; it shares the
   * shelf's space and is hidden with it. */
  region_add(area, RGN_TYPE_TOOL_PROPS, ALIGN_BOTTOM | REGION_SPLIT_PREV);
  region_add(area, RGN_TYPE_UI, ALIGN_RIGHT)->flag |= REGION_HIDDEN;
  ARegion *main_region = region_add(area, RGN_TYPE_WINDOW, ALIGN_NONE);
  RegionView3D *rv3d = MEM_calloc_struct<RegionView3D>("region view3d");
  view3d_oblique_quat(-60.0f, 30.0f, rv3d->viewquat);
  rv3d->persp = RV3D_PERSP;
  rv3d->dist = 15.0f;
  rv3d->view = 7; /* none of the axis views: a user view */
  /* The first draw sets the solid drawing's lights up in the window's own GL context. */
  rv3d->rflag = RV3D_FLAG_GPULIGHT_UPDATE;
  main_region->regiondata = rv3d;

  View3D *v3d = space_add<View3D>(area, SPACE_VIEW3D, "initview3d");
  std::memcpy(v3d->viewquat, rv3d->viewquat, sizeof(v3d->viewquat));
  v3d->dist = rv3d->dist;
  v3d->persp = RV3D_PERSP;
  v3d->view = 7;
  v3d->lay = v3d->layact = 1;
  v3d->scenelock = 1;
  v3d->grid = 1.0f;
  v3d->gridlines = 16;
  v3d->gridsubdiv = 10;
  v3d->gridflag = V3D_SHOW_FLOOR | V3D_SHOW_X | V3D_SHOW_Y;
  v3d->lens = 35.0f;
  v3d->near = 0.01f;
  v3d->far = 500.0f;
  v3d->drawtype = 3; /* solid */
  v3d->twtype = 1;
  if (scene) {
    v3d->lay = v3d->layact = scene->lay;
    v3d->camera = scene->camera;
  }
}

void header_and_main(ScrArea *area, short header_alignment)
{
  region_add(area, RGN_TYPE_HEADER, header_alignment);
  region_add(area, RGN_TYPE_WINDOW, ALIGN_NONE);
}

/* The timeline as a new timeline has it: frames shown, the 3D views and animation editors redrawn
 * during playback, the main region's view over the scene's range with 4 frames each side. */
void timeline_area_fill(ScrArea *area, const Scene *scene)
{
  header_and_main(area, ALIGN_BOTTOM);
  ARegion *main_region = static_cast<ARegion *>(area->regionbase.last);
  View2D &v2d = main_region->v2d;
  v2d.tot.xmin = (scene ? float(scene->r.sfra) : 1.0f) - 4.0f;
  v2d.tot.xmax = (scene ? float(scene->r.efra) : 250.0f) + 4.0f;
  v2d.tot.ymin = 0.0f;
  v2d.tot.ymax = 50.0f;
  v2d.cur = v2d.tot;
  v2d.min[0] = 1.0f;
  v2d.min[1] = 50.0f;
  v2d.max[0] = 300000.0f;
  v2d.max[1] = 50.0f;
  v2d.minzoom = 0.1f;
  v2d.maxzoom = 10.0f;
  v2d.scroll = 0x48;    /* bottom scroll bar with its scale */
  v2d.keepofs = 0x4;    /* vertical offset locked */
  v2d.align = 0x8;      /* nothing below y 0 */
  v2d.keepzoom = 0x200; /* vertical zoom locked */
  SpaceTime *stime = space_add<SpaceTime>(area, SPACE_TIME, "inittime");
  stime->flag = 0x1;    /* frames */
  stime->redraws = 0x6; /* all 3D views and the animation editors */
}

} // namespace

bScreen *wm_screen_default_create(Main *main, const char *name, Scene *scene)
{
  if (!main) {
    return nullptr;
  }
  bScreen *screen =
      reinterpret_cast<bScreen *>(QKE_id_create_in_list(&main->screens, ID_SR, name));
  if (!screen) {
    return nullptr;
  }
  screen->scene = scene;
  ScreenBuilder b{screen};
  const short w = 1280, h = 800;
  const short info_bottom = h - 1 - 27, time_top = 60, split_x = 960, outliner_bottom = 480;

  ScrArea *info = b.area(SPACE_INFO, 0, info_bottom, w - 1, h - 1, w, h);
  region_add(info, RGN_TYPE_HEADER, ALIGN_TOP);

  ScrArea *view3d = b.area(SPACE_VIEW3D, 0, time_top, split_x, info_bottom, w, h);
  view3d_area_fill(view3d, scene);

  ScrArea *outliner = b.area(SPACE_OUTLINER, split_x, outliner_bottom, w - 1, info_bottom, w, h);
  header_and_main(outliner, ALIGN_BOTTOM);
  space_add<SpaceOops>(outliner, SPACE_OUTLINER, "initoutliner");

  ScrArea *buttons = b.area(SPACE_BUTS, split_x, time_top, w - 1, outliner_bottom, w, h);
  header_and_main(buttons, ALIGN_TOP);
  /* As a new properties editor: the first area init arranges the panels by the area's shape. */
  space_add<SpaceButs>(buttons, SPACE_BUTS, "initbuts")->align = 3;

  ScrArea *timeline = b.area(SPACE_TIME, 0, 0, w - 1, time_top, w, h);
  timeline_area_fill(timeline, scene);
  return screen;
}

/* ---------------------------------------------------------------------- */
/* Placeholder editors                                                     */

static const char *const wm_space_names[WM_SPACE_TYPE_COUNT] = {
    "Empty",  "View3D", "Graph",   "Outliner", "Buttons", "FileBrowser", "Image",
    "Info",   "Sequencer", "Text", "ImageBrowser", "Sound", "DopeSheet", "NLA",
    "Script", "Timeline", "Node", "Logic",   "Console", "UserPreferences",
};

/* The 3D view's main region keeps its view record (and a local-view copy with its clipping
 * box) in the region data. */
static void wm_view3d_region_data_free(ARegion *region)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  if (!rv3d) {
    return;
  }
  if (rv3d->localvd) {
    MEM_free_block(rv3d->localvd);
  }
  if (rv3d->clipbb) {
    MEM_free_block(rv3d->clipbb);
  }
  MEM_free_block(rv3d);
  region->regiondata = nullptr;
}

static void wm_view3d_space_free(SpaceLink *sl)
{
  View3D *v3d = reinterpret_cast<View3D *>(sl);
  QVI_list_free_links(&v3d->bgpicbase);
  if (v3d->localvd) {
    MEM_free_block(v3d->localvd);
    v3d->localvd = nullptr;
  }
}

static void wm_outliner_space_free(SpaceLink *sl)
{
  SpaceOops *soops = reinterpret_cast<SpaceOops *>(sl);
  if (soops->treestore) {
    if (soops->treestore->data) {
      MEM_free_block(soops->treestore->data);
    }
    MEM_free_block(soops->treestore);
    soops->treestore = nullptr;
  }
}

void wm_placeholder_spacetypes_register(void)
{
  for (int id = 0; id < WM_SPACE_TYPE_COUNT; id++) {
    if (QKE_spacetype_find_by_id(id)) {
      continue;
    }
    SpaceType *st = MEM_calloc_struct<SpaceType>("spacetype");
    st->spaceid = id;
    QVI_str_copy_bounded(st->name, wm_space_names[id], sizeof(st->name));
    if (id == SPACE_VIEW3D) {
      st->free = wm_view3d_space_free;
    } else if (id == SPACE_OUTLINER) {
      st->free = wm_outliner_space_free;
    }
    /* No region types: a script panel or header must not register into an editor that draws
     * nothing. The 3D view's stand-in keeps its main region only, to free that region's data. */
    if (id == SPACE_VIEW3D) {
      ARegionType *art = MEM_calloc_struct<ARegionType>("spacetype region");
      art->regionid = RGN_TYPE_WINDOW;
      art->free = wm_view3d_region_data_free;
      QVI_list_push_back(&st->regiontypes, art);
    }
    QKE_spacetype_register(st);
  }
}

/* Drawing the timeline: the dimmed outside of the playable range, the key lines, the current
 * frame and the markers. */
#include "ED_timeline.h"

#include "ED_anim_install.h"
#include "ED_keyframes_draw.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QVI_dlrbtree.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

namespace
{

// Draws the timeline's main region in layers and decides which keys get a line. The draw callback
// finds the space through the context, clears, paints the range, grid, key lines, frame line and
// markers in view coordinates, then restores the projection for the scrollers. Key lines pass
// through two visitors: one picks the data blocks and their colours, the other the key frames of a
// block near the view. Both hand results to callbacks, so the choice can be used without drawing.
const SpaceTime *space_of(const bContext *C)
{
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  return sl && sl->spacetype == SPACE_TIME ? reinterpret_cast<const SpaceTime *>(sl) : nullptr;
}

// Carries the view through the user pointer of both visitors.
struct LineDraw {
  const View2D *v2d;
};

// Emits two vertices only, so it must run between the glBegin and glEnd of block_lines_draw.
void key_line_draw(float frame, void *user)
{
  const View2D *v2d = static_cast<LineDraw *>(user)->v2d;
  glVertex2f(frame, v2d->cur.ymin);
  glVertex2f(frame, v2d->cur.ymax);
}

// Sets the colour once for all lines of the block. The visitor runs inside glBegin and glEnd, so
// its callback may only issue vertex calls; a block without keys draws nothing.
void block_lines_draw(ID *id, bool only_selected, const unsigned char colour[3], void *user)
{
  LineDraw *draw = static_cast<LineDraw *>(user);
  glColor3ub(colour[0], colour[1], colour[2]);
  glBegin(GL_LINES);
  timeline_block_key_frames_visit(id, draw->v2d, only_selected, key_line_draw, draw);
  glEnd();
}

void timeline_draw_key_lines(const bContext *C, const SpaceTime *stime, const View2D *v2d)
{
  LineDraw draw{v2d};
  timeline_key_blocks_visit(C, stime, block_lines_draw, &draw);
}

} // namespace

void timeline_draw_range(const bContext *C, const View2D *v2d)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  int start, end;
  timeline_playable_range(scene, &start, &end);
  UI_theme_color_apply_shade(THC_BACK, -25);
  // For a range of 20 to 40 in a view of 0 to 64 this dims 0 to 20 and 40 to 64. When start lies
  // left of the view, its rectangle falls outside and leaves no mark. An equal or reversed range
  // has no inside.
  if (start < end) {
    glRectf(v2d->cur.xmin, v2d->cur.ymin, float(start), v2d->cur.ymax);
    glRectf(float(end), v2d->cur.ymin, v2d->cur.xmax, v2d->cur.ymax);
  } else {
    glRectf(v2d->cur.xmin, v2d->cur.ymin, v2d->cur.xmax, v2d->cur.ymax);
  }
  UI_theme_color_apply_shade(THC_BACK, -60);
  glBegin(GL_LINES);
  glVertex2f(float(start), v2d->cur.ymin);
  glVertex2f(float(start), v2d->cur.ymax);
  glVertex2f(float(end), v2d->cur.ymin);
  glVertex2f(float(end), v2d->cur.ymax);
  glEnd();
}

// Hands back the stored numbers unchecked, so start may equal or exceed end and callers must cope.
// The scene must not be null.
void timeline_playable_range(const Scene *scene, int *r_start, int *r_end)
{
  const bool preview = scene->r.flag & R_PREVIEWRANGE;
  *r_start = preview ? scene->r.psfra : scene->r.sfra;
  *r_end = preview ? scene->r.pefra : scene->r.efra;
}

void timeline_key_blocks_visit(const bContext *C, const SpaceTime *stime, TimelineKeyBlockFn fn,
                               void *user)
{
  static const unsigned char scene_colour[3] = {221, 167, 0};
  static const unsigned char object_colour[3] = {221, 215, 0};
  Scene *scene = CTX_get_scene(C);
  Object *active = CTX_get_active_object(C);
  const bool only_selected = stime && (stime->flag & TIME_ONLYACTSEL);
  if (scene && !only_selected) {
    fn(&scene->id, false, scene_colour, user);
  }
  // In pose mode, or when only selected keys are wanted, the active object stands alone and the
  // selection is not consulted.
  if (active && ((active->mode & OB_MODE_POSE) || only_selected)) {
    fn(&active->id, only_selected, object_colour, user);
    return;
  }
  ListBase selected = {};
  CTX_get_selected_objects(C, &selected);
  // Remembers whether the active object was among the selected, so that its lines are not drawn
  // twice.
  bool active_drawn = false;
  for (auto *item = static_cast<ContextCollectionItem *>(selected.first); item;
       item = item->next) {
    auto *ob = static_cast<Object *>(item->ptr.data);
    if (!ob) {
      continue;
    }
    fn(&ob->id, false, object_colour, user);
    active_drawn |= ob == active;
  }
  // The list links were made for this call and are freed here; the objects they refer to stay.
  QVI_list_free_links(&selected);
  if (active && !active_drawn) {
    fn(&active->id, false, object_colour, user);
  }
}

void timeline_block_key_frames_visit(ID *id, const View2D *v2d, bool only_selected,
                                     void (*fn)(float frame, void *user), void *user)
{
  if (!id) {
    return;
  }
  DLRBT_Tree keys;
  QVI_rbtree_init(&keys);
  bDopeSheet ads = {};
  ads.filterflag = only_selected ? 1 : 0;
  switch (QKE_id_code(id)) {
    case ID_OB:
      ANIM_object_to_keylist(&ads, reinterpret_cast<Object *>(id), &keys, nullptr);
      break;
    case ID_SC:
      ANIM_scene_to_keylist(&ads, reinterpret_cast<Scene *>(id), &keys, nullptr);
      break;
    default:
      // Nothing has been put into the tree yet, so there is nothing to clear.
      return;
  }
  // The walk below follows next from column to column, so the sorted links must be set after the
  // tree is filled.
  QVI_rbtree_relink_sorted(&keys);

  /* The deepest column on the search path towards the left edge: possibly one left of it. */
  auto *column = static_cast<ActKeyColumn *>(keys.root);
  // Descends until it meets the edge exactly or runs out of children. It ends on a neighbour of
  // the edge, so no column inside the view is skipped; starting one column too far left only adds
  // a line outside the view.
  for (ActKeyColumn *next = column; next;) {
    column = next;
    if (column->cfra > v2d->cur.xmin) {
      next = column->left;
    } else if (column->cfra < v2d->cur.xmin) {
      next = column->right;
    } else {
      break;
    }
  }
  for (; column && column->cfra <= v2d->cur.xmax; column = column->next) {
    fn(column->cfra, user);
  }
  QVI_rbtree_clear(&keys);
}

void timeline_main_region_draw(const bContext *C, ARegion *region)
{
  const SpaceTime *stime = space_of(C);
  View2D *v2d = &region->v2d;
  const bool frames = !stime || (stime->flag & TIME_DRAWFRAMES);
  const int unit = frames ? V2D_UNIT_FRAMES : V2D_UNIT_SECONDS;

  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);

  // Comes before the grid and lines, since its filled rectangles would cover them.
  timeline_draw_range(C, v2d);

  View2DGrid *grid = UI_view2d_grid_compute(C, v2d, unit, V2D_GRID_CLAMP, V2D_ARG_DUMMY,
                                            V2D_ARG_DUMMY, region->winx, region->winy);
  UI_view2d_grid_paint(C, v2d, grid, V2D_VERTICAL_LINES | V2D_VERTICAL_AXIS);
  UI_view2d_grid_release(grid);

  timeline_draw_key_lines(C, stime, v2d);

  short flag = 0;
  if (!frames) {
    flag |= ANIM_FRAME_LINE_SECONDS;
  }
  if (stime && (stime->flag & TIME_CFRA_NUM)) {
    flag |= ANIM_FRAME_LINE_NUMBER;
  }
  ANIM_frame_line_draw(C, v2d, flag);

  UI_view2d_ortho_axis_apply(C, v2d, 1);
  ED_markers_draw(C, 0);
  UI_view2d_ortho_restore(C);

  // Uses the same unit as the grid, so both show frames or both show seconds.
  View2DScrollers *scrollers =
      UI_view2d_scrollers_compute(C, v2d, unit, V2D_GRID_CLAMP, V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

/* The main region's draw: rebuild, size the view to the tree, then the rows. The positions
 * written into the elements here are what the click handling hit-tests against, so rows out of
 * view still get them. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "QKE_context.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "screen_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace
{

bool data_view(short mode)
{
  return mode == OUTLINER_DATABLOCKS || mode == OUTLINER_USER_PREFERENCES ||
         mode == OUTLINER_KEYMAPS;
}

void backdrop_rows_draw(const View2D *v2d)
{
  UI_theme_color_apply_shade(THC_BACK, 6);
  const int y0 = int(std::floor(v2d->tot.ymax / OUTLINER_ROW_HEIGHT)) * OUTLINER_ROW_HEIGHT;
  for (int y = y0; y + 2 * OUTLINER_ROW_HEIGHT > v2d->cur.ymin; y -= 2 * OUTLINER_ROW_HEIGHT) {
    glRecti(0, y, int(v2d->cur.xmax), y + OUTLINER_ROW_HEIGHT);
  }
}

void selection_bands_draw(const SpaceOops *soops, const View2D *v2d, const ListBase *lb,
                          float *y)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (tselem && (tselem->flag & STORE_SELECTED)) {
      glRecti(0, int(*y) + 1, int(v2d->cur.xmax), int(*y) + OUTLINER_ROW_HEIGHT - 1);
    }
    *y -= OUTLINER_ROW_HEIGHT;
    if (!outliner_element_closed(soops, te)) {
      selection_bands_draw(soops, v2d, &te->subtree, y);
    }
  }
}

} // namespace

void outliner_tree_layout(SpaceOops *soops, const View2D *v2d, ListBase *lb, int x, int *y,
                          bool draw)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    const bool visible = !(*y > v2d->cur.ymax || *y + 2 * OUTLINER_ROW_HEIGHT < v2d->cur.ymin);
    int offset = 0;
    if (visible) {
      const TreeStoreElem *tselem = outliner_store_elem(soops, te);
      const bool no_icon =
          tselem && (tselem->type == OE_RNA_PROPERTY || tselem->type == OE_RNA_ARRAY_ELEM);
      offset = no_icon ? 20 : 36;
      const char *name = te->name ? te->name : "";
      if (draw) {
        UI_theme_color_apply(THC_TEXT);
        UI_style_text_draw(float(x + offset), float(*y + 5), name);
      }
      offset += UI_style_text_width(name) + OUTLINER_INDENT;
    }
    te->xs = float(x);
    te->ys = float(*y);
    te->xend = short(x + offset);
    *y -= OUTLINER_ROW_HEIGHT;
    if (!outliner_element_closed(soops, te)) {
      outliner_tree_layout(soops, v2d, &te->subtree, x + OUTLINER_INDENT, y, draw);
    }
  }
}

void outliner_view_size(const SpaceOops *soops, int *r_width, int *r_height)
{
  int height = 0;
  outliner_rows_height(soops, &soops->tree, &height);
  *r_height = height + 17;
  int width = 0;
  outliner_rows_width(soops, &soops->tree, &width, 0);
  if (data_view(soops->outlinevis)) {
    const int column = std::max(300, width + 50);
    *r_width = column + (soops->outlinevis == OUTLINER_KEYMAPS ? 500 : 200);
  }
  else {
    *r_width = width + ((soops->flag & OUTLINER_HIDE_RESTRICT) ? 0 : 162);
  }
}

void outliner_main_region_draw(const bContext *C, ARegion *region)
{
  auto *soops = reinterpret_cast<SpaceOops *>(CTX_get_space_data(C));
  View2D *v2d = &region->v2d;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!soops || soops->spacetype != 3) {
    return;
  }
  outliner_tree_rebuild(soops, CTX_get_main(C), CTX_get_scene(C));
  int width = 0, height = 0;
  outliner_view_size(soops, &width, &height);
  UI_view2d_total_rect_set(v2d, width, height);
  UI_view2d_ortho_apply(C, v2d);

  backdrop_rows_draw(v2d);
  float back[3];
  UI_theme_color_get_float3(THC_BACK, back);
  glColor3f(back[0] + 0.06f, back[1] + 0.08f, back[2] + 0.10f);
  float y = v2d->tot.ymax - OUTLINER_ROW_HEIGHT;
  selection_bands_draw(soops, v2d, &soops->tree, &y);
  int row_y = int(v2d->tot.ymax) - OUTLINER_ROW_HEIGHT;
  outliner_tree_layout(soops, v2d, &soops->tree, 0, &row_y, true);
  soops->storeflag &= ~STOREFLAG_KEEP_TREE;

  UI_view2d_ortho_restore(C);
}

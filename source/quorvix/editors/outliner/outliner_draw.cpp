/* The main region's draw: rebuild, size the view to the tree, then the rows: stripes, selection
 * and struct bands, hierarchy lines, highlights, triangles, icons, names and the icon rows of
 * collapsed rows. The positions written into the elements here are what the click handling
 * hit-tests against, so rows out of view still get them. */
#include "ED_outliner.h"
#include "outliner_intern.h"

#include "QKE_context.h"
#include "UI_draw.h"
#include "UI_interface.h"
#include "UI_icons.h"
#include "UI_interface_icons.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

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

bool restrict_shown(const SpaceOops *soops)
{
  // The restriction columns exist only outside the data views, and there only while the user has
  // not hidden them. Drawing and the icon row limit both ask here, so they agree.
  return !data_view(soops->outlinevis) && !(soops->flag & OUTLINER_HIDE_RESTRICT);
}

// True for a row that stands for a data-block with the given ID code. The store type is checked
// first because idcode has a meaning only for OE_ID rows.
bool is_type0(const SpaceOops *soops, const TreeElem *te, short idcode)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  return tselem && tselem->type == OE_ID && te->idcode == idcode;
}

struct DrawState {
  Scene *scene;
  SpaceOops *soops;
  const View2D *v2d;
  bool draw; /* false: positions only */
};

void backdrop_rows_draw(const View2D *v2d, int x0, int x1)
{
  UI_theme_color_apply_shade(THC_BACK, 6);
  // The first stripe is snapped to a multiple of the row height at or below the top of the whole
  // view, not of the visible part, so the stripes move with the rows when scrolling.
  const int y0 = int(std::floor(v2d->tot.ymax / OUTLINER_ROW_HEIGHT)) * OUTLINER_ROW_HEIGHT;
  // Steps of two rows leave each second row in the plain background colour.
  for (int y = y0; y + 2 * OUTLINER_ROW_HEIGHT > v2d->cur.ymin; y -= 2 * OUTLINER_ROW_HEIGHT) {
    glRecti(x0, y, x1, y + OUTLINER_ROW_HEIGHT);
  }
}

// Steps through the rows in the same order as element_draw. The shared y drops by one row per
// element and also counts the open children, so each band lands behind its row; a change in one
// walk must be made in the others.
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

/* Bands behind the open data-access structs, with a line below the rows of their children. */
void struct_bands_draw(const SpaceOops *soops, const View2D *v2d, const ListBase *lb, float *y)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    const bool open = !outliner_element_closed(soops, te);
    if (tselem && tselem->type == OE_RNA_STRUCT && open) {
      glRecti(0, int(*y) + 1, int(v2d->cur.xmax), int(*y) + OUTLINER_ROW_HEIGHT - 1);
    }
    *y -= OUTLINER_ROW_HEIGHT;
    if (open) {
      struct_bands_draw(soops, v2d, &te->subtree, y);
      if (tselem && tselem->type == OE_RNA_STRUCT) {
        // By now y has passed the last open descendant, so this one-pixel line lies along the
        // bottom edge of that row and closes the struct.
        glRecti(0, int(*y) + OUTLINER_ROW_HEIGHT - 1, int(v2d->cur.xmax),
                int(*y) + OUTLINER_ROW_HEIGHT);
      }
    }
  }
}

// Draws a short horizontal tick for each object or scene row, and one vertical line joining the
// siblings.
void hierarchy_lines_draw(const SpaceOops *soops, const ListBase *lb, int x, int *y)
{
  int y1 = *y, y2 = *y;
  TreeElem *last = nullptr;
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    last = te;
    if (is_type0(soops, te, ID_OB) || is_type0(soops, te, ID_SC)) {
      glRecti(x, *y, x + OUTLINER_INDENT, *y - 1);
    }
    // Remembers the row of the latest sibling before its children move y on, so the vertical line
    // ends at the last sibling and not at the last descendant.
    y2 = *y;
    *y -= OUTLINER_ROW_HEIGHT;
    if (!outliner_element_closed(soops, te)) {
      hierarchy_lines_draw(soops, &te->subtree, x + OUTLINER_INDENT, y);
    }
  }
  // A lone top-level row has nothing to be joined to, so it gets no vertical line.
  const bool single_top = lb->first == lb->last && last && !last->parent;
  if (last && is_type0(soops, last, ID_OB) && !single_top) {
    glRecti(x, y2, x + 1, y1 + OUTLINER_ROW_HEIGHT);
  }
}

void rounded_highlight(const unsigned char color[4], float x0, float y0, float x1, float y1)
{
  glColor4ub(color[0], color[1], color[2], color[3]);
  UI_roundbox_corners_set(15);
  UI_roundbox_draw(GL_POLYGON, x0, y0, x1, y1, 7.5f);
}

// Tells whether an icon in a collapsed row's icon row should be highlighted. The activate
// functions serve as queries here: a null context, 0 as the last argument, and only the result is
// used.
bool icon_row_active(DrawState &ds, TreeElem *te)
{
  TreeStoreElem *tselem = outliner_store_elem(ds.soops, te);
  if (!tselem) {
    return false;
  }
  if (tselem->type == OE_ID) {
    if (te->idcode == ID_OB) {
      return ds.scene && ds.scene->basact && &ds.scene->basact->object->id == tselem->id;
    }
    if (ds.scene && ds.scene->obedit && ds.scene->obedit->data == tselem->id) {
      return true;
    }
    return outliner_id_activate(nullptr, ds.scene, ds.soops, te, 0) != 0;
  }
  return outliner_element_activate(nullptr, ds.scene, ds.soops, te, tselem, 0) != 0;
}

// Lays the hidden descendants of a collapsed row out as icons, left to right. Direct children all
// get one; from level 1 down only objects do, so a material below a collapsed object's mesh is
// left out while a deeper child object still appears. The shared x makes nested icons continue the
// same row.
void icon_row_draw(DrawState &ds, ListBase *lb, int level, int limit, int *x, int y)
{
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    // Stops before the icons run under the restriction columns; elements past the limit are
    // neither drawn nor given a position.
    if (*x - OUTLINER_INDENT > limit) {
      break;
    }
    const TreeStoreElem *tselem = outliner_store_elem(ds.soops, te);
    if (level < 1 || is_type0(ds.soops, te, ID_OB)) {
      if (ds.draw && icon_row_active(ds, te)) {
        const unsigned char white[4] = {255, 255, 255, 100};
        rounded_highlight(white, float(*x) - 0.5f, float(y) - 1.0f, float(*x) + 16.0f,
                          float(y) + 16.0f);
      }
      if (ds.draw) {
        if (int icon = outliner_element_icon(ds.soops, te)) {
          UI_icon_draw_scaled(float(*x), float(y), icon, 1.0f, 0.5f);
        }
      }
      // Stored even when nothing is drawn, so a positions-only pass gives the icons the same click
      // areas.
      te->xs = float(*x);
      te->ys = float(y);
      te->xend = short(*x + OUTLINER_INDENT);
      te->flag |= ELEM_IN_ICON_ROW;
      *x += OUTLINER_INDENT;
    }
    // The walk goes on below elements that got no icon, since an object may lie deeper; render
    // layers are the exception.
    if (!tselem || tselem->type != OE_R_LAYER) {
      icon_row_draw(ds, &te->subtree, level + 1, limit, x, y);
    }
  }
}

// Draws one row and then its open children, moving y down a row for each. Offset grows as the
// triangle, icons and name are placed, and finally gives the row's right end.
void element_draw(DrawState &ds, TreeElem *te, int x, int *y)
{
  SpaceOops *soops = ds.soops;
  TreeStoreElem *tselem = outliner_store_elem(soops, te);
  const View2D *v2d = ds.v2d;
  int offset = 0;
  // The lower margin is a row wider than strictly needed, so a partly visible row is never
  // dropped. Rows outside skip the drawing and measuring but still use up their height.
  const bool visible = !(*y > v2d->cur.ymax || *y + 2 * OUTLINER_ROW_HEIGHT < v2d->cur.ymin);
  if (visible && tselem) {
    // The 70 units keep icons clear of the 54 wide restriction columns on the right.
    const int limit = int(v2d->cur.xmax) - (restrict_shown(soops) ? 70 : 0);
    const bool closed = tselem->flag & STORE_CLOSED;
    if (ds.draw) {
      glEnable(GL_BLEND);
    }
    unsigned char color[4];
    bool active_selected = false;
    // Evaluated in a positions-only pass too, because it sets ELEM_ACTIVE_DRAWN as well as
    // choosing the colour.
    if (outliner_element_highlight(ds.scene, soops, te, color, &active_selected) !=
        OUTLINER_HIGHLIGHT_NONE) {
      te->flag |= ELEM_ACTIVE_DRAWN;
      if (ds.draw) {
        rounded_highlight(color, float(x) + 17.5f, float(*y) + 2.0f, float(x) + 34.0f,
                          float(*y) + 18.0f);
      }
    }
    const bool object_or_scene = is_type0(soops, te, ID_OB) || is_type0(soops, te, ID_SC);
    // A scene gets its triangle even without children, and so does an element flagged as having
    // hidden ones.
    if (ds.draw && (te->subtree.first || is_type0(soops, te, ID_SC) ||
                    (te->flag & ELEM_HIDDEN_CHILDREN))) {
      UI_icon_draw_at(float(x + (object_or_scene ? 0 : 5)), float(*y + 2),
                      closed ? ICON_DISCLOSURE_TRI_RIGHT : ICON_DISCLOSURE_TRI_DOWN);
    }
    // Property and array element rows have no icon, so their name starts at 20 instead of 36.
    const bool no_icon = tselem->type == OE_RNA_PROPERTY || tselem->type == OE_RNA_ARRAY_ELEM;
    if (!no_icon) {
      if (ds.draw) {
        if (int icon = outliner_element_icon(soops, te)) {
          UI_icon_draw_scaled(float(x + OUTLINER_INDENT), float(*y + 2), icon, 1.0f, 1.0f);
        }
      }
      offset = 36;
    }
    else {
      offset = 20;
    }
    if (tselem->type == OE_ID && tselem->id && tselem->id->lib) {
      if (ds.draw) {
        const int icon = (tselem->id->flag & ID_FLAG_INDIRECT) ? ICON_LIBRARY_DATA_INDIRECT
                                                                : ICON_LIBRARY_DATA_DIRECT;
        UI_icon_draw_scaled(float(x + offset), float(*y + 2), icon, 1.0f, 0.5f);
      }
      // The library icon pushes the name right by one indent, whether or not it is actually drawn,
      // so both kinds of pass compute the same right end.
      offset += OUTLINER_INDENT;
    }
    if (ds.draw) {
      glDisable(GL_BLEND);
    }
    const char *name = te->name ? te->name : "";
    if (ds.draw) {
      if (active_selected) {
        UI_theme_color_apply(THC_TEXT_HI);
      }
      else if (no_icon) {
        UI_theme_color_mix_apply(THC_BACK, THC_TEXT, 0.75f);
      }
      else {
        UI_theme_color_apply(THC_TEXT);
      }
      UI_style_text_draw(float(x + offset), float(*y + 5), name);
    }
    // The width is added without regard to ds.draw. A plain row with a name 50 wide ends at x + 36
    // + 50 + OUTLINER_INDENT.
    offset += UI_style_text_width(name) + OUTLINER_INDENT;

    if (closed && te->subtree.first && !is_type0(soops, te, ID_SC) &&
        tselem->type != OE_R_LAYER) {
      // The icon row advances its own copy of x, so its icons do not widen the click area of the
      // name.
      int tx = x + offset;
      if (ds.draw) {
        UI_theme_color_apply_shade(THC_BACK, -40);
        glRecti(tx - 10, *y + 4, tx - 8, *y + 15);
        glEnable(GL_BLEND);
      }
      icon_row_draw(ds, &te->subtree, 0, limit, &tx, *y + 2);
      if (ds.draw) {
        glDisable(GL_BLEND);
      }
    }
  }
  // For a row out of view offset is still 0, so its xend equals its xs; only the start and the
  // height are meaningful there.
  te->xs = float(x);
  te->ys = float(*y);
  te->xend = short(x + offset);
  *y -= OUTLINER_ROW_HEIGHT;
  if (!outliner_element_closed(soops, te)) {
    for (auto *child = static_cast<TreeElem *>(te->subtree.first); child; child = child->next) {
      element_draw(ds, child, x + OUTLINER_INDENT, y);
    }
  }
}

// Repaints the right edge after the rows, so that long names do not show through the restriction
// columns. The stripes are drawn again over the fresh background, then a line at the left of each
// 18 wide column.
void restrict_backdrop_draw(const View2D *v2d)
{
  const int right = int(v2d->cur.xmax);
  UI_theme_color_apply(THC_BACK);
  glRecti(right - 54, int(v2d->cur.ymin), right, int(v2d->cur.ymax));
  backdrop_rows_draw(v2d, right - 54, right);
  UI_theme_color_apply_shade_alpha(THC_BACK, -15, -200);
  glEnable(GL_BLEND);
  for (int dx : {54, 36, 18}) {
    glRecti(right - dx, int(v2d->cur.ymin), right - dx + 1, int(v2d->cur.ymax));
  }
  glDisable(GL_BLEND);
}

void value_column_lines_draw(const View2D *v2d, int column)
{
  UI_theme_color_apply_shade_alpha(THC_BACK, -15, -200);
  glEnable(GL_BLEND);
  // The second line lies 150 to the right because that is the width of the value buttons.
  for (int x : {column, column + 150}) {
    glRecti(x, int(v2d->cur.ymin), x + 1, int(v2d->cur.ymax));
  }
  glDisable(GL_BLEND);
}

} // namespace

// Decides whether a row is highlighted and in which colour. r_color is written only when the
// result is not OUTLINER_HIGHLIGHT_NONE, so callers must check the result first; r_active_selected
// is always set.
int outliner_element_highlight(Scene *scene, SpaceOops *soops, TreeElem *te,
                               unsigned char r_color[4], bool *r_active_selected)
{
  *r_active_selected = false;
  const auto set = [&](unsigned char r, unsigned char g, unsigned char b) {
    r_color[0] = r;
    r_color[1] = g;
    r_color[2] = b;
    // The alpha is fixed, so the alpha of a theme colour is not used.
    r_color[3] = 100;
  };
  TreeStoreElem *tselem = outliner_store_elem(soops, te);
  if (!tselem) {
    return OUTLINER_HIGHLIGHT_NONE;
  }
  if (tselem->type == OE_ID) {
    if (te->idcode == ID_SC) {
      if (tselem->id == &scene->id) {
        set(255, 255, 255);
        return OUTLINER_HIGHLIGHT_SCENE;
      }
      return OUTLINER_HIGHLIGHT_NONE;
    }
    if (te->idcode == ID_OB) {
      auto *ob = reinterpret_cast<Object *>(tselem->id);
      const bool active = scene && scene->basact && scene->basact->object == ob;
      const bool selected = ob->flag & BA_SELECT;
      if (!active && !selected) {
        return OUTLINER_HIGHLIGHT_NONE;
      }
      unsigned char c[4];
      // Active wins over selected for the colour and the result. Having both is reported
      // separately through r_active_selected, which makes element_draw use the highlighted text
      // colour.
      UI_theme_color_get_bytes4_space(active ? THC_ACTIVE : THC_SELECT, SPACE_VIEW3D, c);
      set(c[0], c[1], c[2]);
      *r_active_selected = active && selected;
      return active ? OUTLINER_HIGHLIGHT_OBJECT_ACTIVE : OUTLINER_HIGHLIGHT_OBJECT_SELECTED;
    }
    // Data being edited is tested before the general query, so it gets the white highlight and not
    // the pale blue one.
    if (scene && scene->obedit && scene->obedit->data == tselem->id) {
      set(255, 255, 255);
      return OUTLINER_HIGHLIGHT_EDIT_DATA;
    }
    if (outliner_id_activate(nullptr, scene, soops, te, 0)) {
      set(220, 220, 255);
      return OUTLINER_HIGHLIGHT_DATA;
    }
    return OUTLINER_HIGHLIGHT_NONE;
  }
  if (outliner_element_activate(nullptr, scene, soops, te, tselem, 0)) {
    set(220, 220, 255);
    return OUTLINER_HIGHLIGHT_DATA;
  }
  return OUTLINER_HIGHLIGHT_NONE;
}

// Lays out a list of rows starting at y and leaves y below the last one. With draw false only
// positions and flags are updated, without any painting.
void outliner_tree_layout(SpaceOops *soops, Scene *scene, const View2D *v2d, ListBase *lb, int x,
                          int *y, bool draw)
{
  DrawState ds = {scene, soops, v2d, draw};
  for (auto *te = static_cast<TreeElem *>(lb->first); te; te = te->next) {
    element_draw(ds, te, x, y);
  }
}

// Computes the size of the whole tree and where the value column starts; the column is 0 outside
// the data views.
void outliner_view_size(const SpaceOops *soops, int *r_width, int *r_height, int *r_column)
{
  int height = 0;
  outliner_rows_height(soops, &soops->tree, &height);
  *r_height = height + 17;
  int width = 0;
  outliner_rows_width(soops, &soops->tree, &width, 0);
  *r_column = 0;
  // The column stays right of the widest row but never starts before 300. A tree 200 wide gives
  // 300, since 250 is too small; one 400 wide gives 450, and a total width of 650, or 950 for key
  // maps.
  if (data_view(soops->outlinevis)) {
    *r_column = std::max(300, width + 50);
    *r_width = *r_column + (soops->outlinevis == OUTLINER_KEYMAPS ? 500 : 200);
  }
  else {
    *r_width = width + ((soops->flag & OUTLINER_HIDE_RESTRICT) ? 0 : 162);
  }
}

// Each step relies on the one before: the rebuild supplies the rows, their size sets the view's
// total rectangle, and tot.ymax is then the starting point of the painting passes. The buttons
// come last, as they use the positions stored by the layout.
void outliner_main_region_draw(const bContext *C, ARegion *region)
{
  auto *soops = reinterpret_cast<SpaceOops *>(CTX_get_space_data(C));
  View2D *v2d = &region->v2d;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  // The region is already cleared here, so a wrong or absent space leaves it blank.
  if (!soops || soops->spacetype != SPACE_OUTLINER) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  outliner_tree_rebuild(soops, CTX_get_main(C), scene);
  int width = 0, height = 0, column = 0;
  outliner_view_size(soops, &width, &height, &column);
  UI_view2d_total_rect_set(v2d, width, height);
  UI_view2d_ortho_apply(C, v2d);

  backdrop_rows_draw(v2d, 0, int(v2d->cur.xmax));
  glEnable(GL_BLEND);
  if (soops->outlinevis == OUTLINER_DATABLOCKS || soops->outlinevis == OUTLINER_USER_PREFERENCES) {
    UI_theme_color_apply_shade_alpha(THC_BACK, -15, -200);
    // Each band pass needs its own y starting at the first row, because the walk uses the variable
    // up.
    float struct_y = v2d->tot.ymax - OUTLINER_ROW_HEIGHT;
    struct_bands_draw(soops, v2d, &soops->tree, &struct_y);
  }
  float back[3];
  UI_theme_color_get_float3(THC_BACK, back);
  glColor3f(back[0] + 0.06f, back[1] + 0.08f, back[2] + 0.10f);
  float band_y = v2d->tot.ymax - OUTLINER_ROW_HEIGHT;
  // Selection bands are painted over the struct bands and under the hierarchy lines and rows.
  selection_bands_draw(soops, v2d, &soops->tree, &band_y);
  UI_theme_color_mix_apply(THC_BACK, THC_TEXT, 0.2f);
  int line_y = int(v2d->tot.ymax) - 9;
  hierarchy_lines_draw(soops, &soops->tree, 6, &line_y);
  glDisable(GL_BLEND);

  int row_y = int(v2d->tot.ymax) - OUTLINER_ROW_HEIGHT;
  outliner_tree_layout(soops, scene, v2d, &soops->tree, 0, &row_y, true);
  // These come after the rows on purpose: the separators and the restriction backdrop have to
  // cover names that reach into the columns.
  if (soops->outlinevis == OUTLINER_DATABLOCKS || soops->outlinevis == OUTLINER_USER_PREFERENCES) {
    value_column_lines_draw(v2d, column);
  }
  else if (restrict_shown(soops)) {
    restrict_backdrop_draw(v2d);
  }

  uiBlock *block = uiBlockCreate(C, region, "outliner buttons", EMBOSS_NORMAL);
  // The button functions take a non-const context, while the draw callback is given a const one.
  bContext *Cm = const_cast<bContext *>(C);
  if (soops->outlinevis == OUTLINER_DATABLOCKS || soops->outlinevis == OUTLINER_USER_PREFERENCES) {
    outliner_value_buttons_draw(Cm, block, region, soops, column, &soops->tree);
  }
  else if (soops->outlinevis == OUTLINER_KEYMAPS) {
    outliner_keymap_buttons_draw(Cm, block, region, soops, &soops->tree);
  }
  else if (restrict_shown(soops)) {
    outliner_restrict_buttons_draw(block, scene, region, soops, &soops->tree);
  }
  outliner_rename_buttons_draw(Cm, block, region, soops, &soops->tree);
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
  // Cleared only at the end, so the flag is still in place during the rebuild above and applies to
  // a single draw.
  soops->storeflag &= ~STOREFLAG_KEEP_TREE;

  UI_view2d_ortho_restore(C);
}

/* The screen graph: vertices at pixel positions, edges between two vertices, areas naming their
 * four corners. Splitting, merging, the clean-up passes that keep the graph free of duplicates
 * and orphans, edge picking, fitting to a window and copying layouts. */

#include "ED_screen.h"
#include "screen_intern.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// ListBase keeps untyped pointers, so the caller must name the element type that the list really
// holds; nothing checks it. An empty list gives null, which ends the loops below at once.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* Edges hold their vertices in address order, so an unordered pair compares as one pair. */
void edge_order(ScrVert **v1, ScrVert **v2)
{
  if (*v1 > *v2) {
    std::swap(*v1, *v2);
  }
}

// Looks up the four sides in corner order v1-v2, v2-v3, v3-v4, v4-v1 and sets flag on each edge
// found. screen_edges_remove_unused depends on these marks. A missing side is printed and the
// remaining sides are still checked, so one gap does not leave the other edges unmarked.
bool area_corners_are_edges(bScreen *screen, ScrArea *area, int index)
{
  ScrVert *sides[4][2] = {
      {area->v1, area->v2}, {area->v2, area->v3}, {area->v3, area->v4}, {area->v4, area->v1}};
  bool all = true;
  for (int s = 0; s < 4; s++) {
    ScrEdge *edge = screen_edge_find(screen, sides[s][0], sides[s][1]);
    if (edge) {
      edge->flag = 1;
    } else {
      std::printf("error: area %d edge %d doesn't exist\n", index, s + 1);
      all = false;
    }
  }
  return all;
}

} // namespace

ScrVert *screen_vert_new(bScreen *screen, short x, short y)
{
  // Zeroed memory matters here: newv null means "not replaced" to the merge pass, and flag 0 means
  // "not marked" to the clean-up passes.
  ScrVert *v = MEM_calloc_struct<ScrVert>("addscrvert");
  v->vec[0] = x;
  v->vec[1] = y;
  QVI_list_push_back(&screen->vertbase, v);
  return v;
}

ScrEdge *screen_edge_new(bScreen *screen, ScrVert *va, ScrVert *vb)
{
  ScrEdge *edge = MEM_calloc_struct<ScrEdge>("addscredge");
  // Ordering on creation is what lets screen_edge_find and the duplicate pass compare v1 with v1
  // and v2 with v2, without trying the swapped pair.
  edge_order(&va, &vb);
  edge->v1 = va;
  edge->v2 = vb;
  QVI_list_push_back(&screen->edgebase, edge);
  return edge;
}

ScrEdge *screen_edge_find(bScreen *screen, ScrVert *va, ScrVert *vb)
{
  edge_order(&va, &vb);
  for (ScrEdge *edge = first<ScrEdge>(screen->edgebase); edge; edge = edge->next) {
    if (edge->v1 == va && edge->v2 == vb) {
      return edge;
    }
  }
  return nullptr;
}

// Corners run from lower left (v1) to upper left (v2), upper right (v3) and lower right (v4).
// Splitting, adjacency and merging all rely on this order. The area only points at its vertices,
// which stay owned by vertbase, and no edges are made here.
ScrArea *screen_area_new(bScreen *screen, ScrVert *v1, ScrVert *v2, ScrVert *v3, ScrVert *v4,
                         short headertype, short spacetype)
{
  ScrArea *area = MEM_calloc_struct<ScrArea>("addscrarea");
  area->v1 = v1;
  area->v2 = v2;
  area->v3 = v3;
  area->v4 = v4;
  area->headertype = headertype;
  area->spacetype = area->butspacetype = char(spacetype);
  QVI_list_push_back(&screen->areabase, area);
  return area;
}

bool screen_edge_is_horizontal(const ScrEdge *edge)
{
  return edge->v1->vec[1] == edge->v2->vec[1];
}

// Returns the first edge in list order within 2 pixels of the point, or null. A horizontal edge at
// y 100 from x 0 to 200 is hit for y 98 to 102 and x 0 to 200. Any edge that is not horizontal is
// tested as a vertical one.
ScrEdge *screen_edge_find_at(bScreen *screen, int x, int y)
{
  for (ScrEdge *edge = first<ScrEdge>(screen->edgebase); edge; edge = edge->next) {
    const short *a = edge->v1->vec, *b = edge->v2->vec;
    if (screen_edge_is_horizontal(edge)) {
      // The ends are sorted by address, not by position, so min and max are needed to get the
      // span.
      if (std::abs(y - a[1]) <= 2 && std::min(a[0], b[0]) <= x && x <= std::max(a[0], b[0])) {
        return edge;
      }
    } else if (std::abs(x - a[0]) <= 2 && std::min(a[1], b[1]) <= y &&
               y <= std::max(a[1], b[1])) {
      return edge;
    }
  }
  return nullptr;
}

// Leaves flag set on every vertex reachable from edge through touching edges on the same straight
// line. The result stays in the vertices' flag, so the caller has to clear it after use, as
// screen_fit_to_window does.
void screen_edge_select_connected(bScreen *screen, ScrEdge *edge)
{
  const bool vertical = edge->v1->vec[0] == edge->v2->vec[0];
  for (ScrVert *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
    v->flag = 0;
  }
  edge->v1->flag = 1;
  edge->v2->flag = 1;
  bool marked = true;
  // Edges are in no spatial order, so one pass may meet a far edge before the near one that leads
  // to it. Passes repeat until none adds a vertex.
  while (marked) {
    marked = false;
    for (ScrEdge *e = first<ScrEdge>(screen->edgebase); e; e = e->next) {
      // Only an edge with exactly one marked end can extend the run. Skipping the others also
      // makes the loop end, since each growth step marks a new vertex.
      if ((e->v1->flag != 0) == (e->v2->flag != 0)) {
        continue;
      }
      const bool same_line = vertical ? e->v1->vec[0] == e->v2->vec[0]
                                      : e->v1->vec[1] == e->v2->vec[1];
      if (same_line) {
        e->v1->flag = e->v2->flag = 1;
        marked = true;
      }
    }
  }
}

/* A cut stays 27 pixels (horizontal) or 32 pixels (vertical) from the sides; an unclamped cut
 * snaps to a multiple of 4. */
int screen_area_split_position(char direction, const ScrArea *area, float fraction)
{
  const bool horizontal = direction == 'h';
  // An area must be larger than both margins together (2 * 27 = 54, 2 * 32 = 64). The 0 returned
  // otherwise means "cannot be split", which screen_area_divide tests for.
  if (horizontal ? area->v2->vec[1] - area->v1->vec[1] <= 54
                 : area->v4->vec[0] - area->v1->vec[0] <= 64) {
    return 0;
  }
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const int lo = horizontal ? area->v1->vec[1] : area->v1->vec[0];
  const int hi = horizontal ? area->v2->vec[1] : area->v4->vec[0];
  const int margin = horizontal ? 27 : 32;
  // With sides at 0 and 203, a fraction of 0.5 gives 101, which the last line snaps to 100. With
  // sides at 0 and 200 and a horizontal cut, 0.1 gives 20, which is less than 27 from the side, so
  // 27 is returned.
  const int pos = int(fraction * float(hi - lo) + float(lo));
  if (pos - lo < margin) {
    return lo + margin;
  }
  if (hi - pos < margin) {
    return hi - margin;
  }
  return pos - pos % 4;
}

// Cuts area in two and returns the new part, or null if there is no area or it is too small. For
// 'h' the new area is the upper part and the old one keeps the lower; for any other direction the
// new area is the left part and the old one keeps the right.
ScrArea *screen_area_divide(wmWindow * /*win*/, bScreen *screen, ScrArea *area, char direction,
                            float fraction)
{
  if (!area) {
    return nullptr;
  }
  const int split = screen_area_split_position(direction, area, fraction);
  if (split == 0) {
    return nullptr;
  }
  ScrArea *created;
  if (direction == 'h') {
    ScrVert *a = screen_vert_new(screen, area->v1->vec[0], short(split));
    ScrVert *b = screen_vert_new(screen, area->v4->vec[0], short(split));
    // Each cut side gets two short edges, and one more edge joins the two new vertices. The old
    // long sides are left in the list: the clean-up drops them unless another area still uses them
    // as a side.
    screen_edge_new(screen, a, area->v1);
    screen_edge_new(screen, area->v2, a);
    screen_edge_new(screen, b, area->v3);
    screen_edge_new(screen, area->v4, b);
    screen_edge_new(screen, b, a);
    // The new area has to be built while area still holds its old corners, because area's v2 and
    // v3 are overwritten just after.
    created = screen_area_new(screen, a, area->v2, area->v3, b, area->headertype, area->spacetype);
    area_data_copy(created, area, 0);
    area->v2 = a;
    area->v3 = b;
  } else {
    ScrVert *a = screen_vert_new(screen, short(split), area->v1->vec[1]);
    ScrVert *b = screen_vert_new(screen, short(split), area->v2->vec[1]);
    screen_edge_new(screen, a, area->v1);
    screen_edge_new(screen, area->v4, a);
    screen_edge_new(screen, b, area->v2);
    screen_edge_new(screen, area->v3, b);
    screen_edge_new(screen, b, a);
    created = screen_area_new(screen, area->v1, area->v2, b, a, area->headertype, area->spacetype);
    area_data_copy(created, area, 0);
    area->v1 = a;
    area->v2 = b;
  }
  // The order counts. A new vertex may lie on an existing one, and only after the two are joined
  // do edges between them become equal pairs. Duplicates must then go before the unused pass,
  // which marks just the first matching edge.
  screen_verts_merge_duplicates(screen);
  screen_edges_remove_duplicates(screen);
  screen_edges_remove_unused(screen);
  return created;
}

// Returns the side of a1 on which a2 lies: 0 left, 1 above, 2 right, 3 below, or -1. Vertices are
// compared by pointer, so both ends of the side must be shared; areas that touch along part of a
// side, or have separate vertices at equal positions, do not count.
int screen_area_adjacency(bScreen * /*screen*/, const ScrArea *a1, const ScrArea *a2)
{
  if (!a1 || !a2) {
    return -1;
  }
  if (a1->v1 == a2->v4 && a1->v2 == a2->v3) {
    return 0;
  }
  if (a2->v1 == a1->v2 && a1->v3 == a2->v4) {
    return 1;
  }
  if (a2->v2 == a1->v3 && a2->v1 == a1->v4) {
    return 2;
  }
  if (a1->v1 == a2->v2 && a1->v4 == a2->v3) {
    return 3;
  }
  return -1;
}

// Grows a1 over a2 and returns 1, or returns 0 with the graph unchanged when they share no whole
// side. After success a2 is freed and must not be used again.
int screen_area_merge(bContext *C, bScreen *screen, ScrArea *a1, ScrArea *a2)
{
  const int dir = screen_area_adjacency(screen, a1, a2);
  if (dir == -1) {
    if (a1) {
      a1->flag &= ~AREA_FLAG_MERGE_SOURCE;
    }
    if (a2) {
      a2->flag &= ~AREA_FLAG_MERGE_TARGET;
    }
    return 0;
  }
  switch (dir) {
    case 0:
      // a1 takes the two far corners of a2. With a2 on the left these are a2's v1 and v2, while a1
      // keeps its own v3 and v4.
      a1->v1 = a2->v1;
      a1->v2 = a2->v2;
      break;
    case 1:
      a1->v2 = a2->v2;
      a1->v3 = a2->v3;
      break;
    case 2:
      a1->v3 = a2->v3;
      a1->v4 = a2->v4;
      break;
    default:
      a1->v1 = a2->v1;
      a1->v4 = a2->v4;
      break;
  }
  if (dir == 0 || dir == 2) {
    // Joining left or right makes the top and bottom sides longer, and joining above or below does
    // so for the left and right sides. These longer sides need edges of their own. The former
    // edges stay in the list until the edge passes are run.
    screen_edge_new(screen, a1->v2, a1->v3);
    screen_edge_new(screen, a1->v4, a1->v1);
  } else {
    screen_edge_new(screen, a1->v1, a1->v2);
    screen_edge_new(screen, a1->v3, a1->v4);
  }
  screen_area_release(C, a2);
  QVI_list_unlink_free(&screen->areabase, a2);
  screen_verts_merge_duplicates(screen);
  a1->flag &= ~AREA_FLAG_MERGE_SOURCE;
  return 1;
}

// Joins vertices at equal positions in three steps: mark each later twin with newv, redirect edges
// and areas, then free the marked ones. Freeing earlier would leave edges and corners pointing at
// released memory. newv must be null on all vertices at the start.
void screen_verts_merge_duplicates(bScreen *screen)
{
  for (ScrVert *p = first<ScrVert>(screen->vertbase); p; p = p->next) {
    // A vertex already replaced cannot become a target, so newv leads straight to a survivor and
    // one step of redirection is enough.
    if (p->newv) {
      continue;
    }
    for (ScrVert *q = p->next; q; q = q->next) {
      if (!q->newv && q->vec[0] == p->vec[0] && q->vec[1] == p->vec[1]) {
        q->newv = p;
      }
    }
  }
  for (ScrEdge *e = first<ScrEdge>(screen->edgebase); e; e = e->next) {
    if (e->v1->newv) {
      e->v1 = e->v1->newv;
    }
    if (e->v2->newv) {
      e->v2 = e->v2->newv;
    }
    // The survivor has another address than its twin, so the pair may now be in the wrong order
    // for screen_edge_find.
    edge_order(&e->v1, &e->v2);
  }
  for (ScrArea *a = first<ScrArea>(screen->areabase); a; a = a->next) {
    for (ScrVert **corner : {&a->v1, &a->v2, &a->v3, &a->v4}) {
      if ((*corner)->newv) {
        *corner = (*corner)->newv;
      }
    }
  }
  for (ScrVert *v = first<ScrVert>(screen->vertbase); v;) {
    ScrVert *next = v->next;
    if (v->newv) {
      QVI_list_unlink_free(&screen->vertbase, v);
    }
    v = next;
  }
}

// Keeps the first edge of each equal pair. Only pointers are compared, so vertices at the same
// position must have been merged before.
void screen_edges_remove_duplicates(bScreen *screen)
{
  for (ScrEdge *e = first<ScrEdge>(screen->edgebase); e; e = e->next) {
    for (ScrEdge *o = e->next; o;) {
      ScrEdge *next = o->next;
      if (o->v1 == e->v1 && o->v2 == e->v2) {
        QVI_list_unlink_free(&screen->edgebase, o);
      }
      o = next;
    }
  }
}

// Removes edges that are not a side of any area. It expects every edge flag to be 0 on entry and
// leaves the survivors at 0 for the next run.
void screen_edges_remove_unused(bScreen *screen)
{
  int index = 0;
  for (ScrArea *a = first<ScrArea>(screen->areabase); a; a = a->next, index++) {
    area_corners_are_edges(screen, a, index);
  }
  for (ScrEdge *e = first<ScrEdge>(screen->edgebase); e;) {
    ScrEdge *next = e->next;
    if (e->flag == 0) {
      QVI_list_unlink_free(&screen->edgebase, e);
    } else {
      e->flag = 0;
    }
    e = next;
  }
}

// Removes vertices that no edge ends at; area corners are not looked at, so each corner needs an
// edge. Flags should be 0 on entry, since a mark left over would keep an orphan.
void screen_verts_remove_unused(bScreen *screen)
{
  for (ScrEdge *e = first<ScrEdge>(screen->edgebase); e; e = e->next) {
    e->v1->flag = e->v2->flag = 1;
  }
  for (ScrVert *v = first<ScrVert>(screen->vertbase); v;) {
    ScrVert *next = v->next;
    if (v->flag == 0) {
      QVI_list_unlink_free(&screen->vertbase, v);
    } else {
      v->flag = 0;
    }
    v = next;
  }
}

/* The extent is compared with (width, height), not (width - 1, height - 1): a freshly created
 * layout is scaled once so its border vertices land on width and height. A strip lower than a
 * header afterwards grows back to 27 pixels by moving its lower edge run. */
void screen_fit_to_window(bScreen *screen, int width, int height)
{
  float min[2] = {10000.0f, 10000.0f}, max[2] = {0.0f, 0.0f};
  for (ScrVert *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
    for (int i = 0; i < 2; i++) {
      min[i] = std::min(min[i], float(v->vec[i]));
      max[i] = std::max(max[i], float(v->vec[i]));
    }
  }
  for (ScrVert *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
    // Moves the layout to start at 0, 0, so the scaling below needs no offset.
    v->vec[0] = short(v->vec[0] - short(min[0]));
    v->vec[1] = short(v->vec[1] - short(min[1]));
  }
  const int extent_x = int(max[0] - min[0]), extent_y = int(max[1] - min[1]);
  if (extent_x != width || extent_y != height) {
    // A layout without extent on one axis keeps its scale there, which avoids a division by zero.
    const float fx = extent_x ? float(width) / float(extent_x) : 1.0f;
    const float fy = extent_y ? float(height) / float(extent_y) : 1.0f;
    for (ScrVert *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
      // Adding 3 and dropping the remainder rounds up to a multiple of 4, and the clamp keeps the
      // border on the window. For width 800 a border at 799 scales to 800, becomes 803, then 800.
      // For width 802 a border at 801 goes to 802, 805, 804 and is clamped to 802.
      int x = int(float(v->vec[0]) * fx + 0.5f) + 3;
      int y = int(float(v->vec[1]) * fy + 0.5f) + 3;
      x = std::clamp(x - x % 4, 0, width);
      y = std::clamp(y - y % 4, 0, height);
      v->vec[0] = short(x);
      v->vec[1] = short(y);
    }
  }
  for (ScrArea *a = first<ScrArea>(screen->areabase); a; a = a->next) {
    if (a->v2->vec[1] - a->v1->vec[1] >= 27 || a->v1 == a->v2) {
      continue;
    }
    ScrEdge *bottom = screen_edge_find(screen, a->v1, a->v4);
    if (!bottom) {
      continue;
    }
    // The whole run has to move, not just this area's two corners, or the neighbours along the
    // same line would get slanted edges. With the top at 600 and the bottom at 580, the run goes
    // to 573.
    screen_edge_select_connected(screen, bottom);
    const short y = short(a->v2->vec[1] - 27);
    for (ScrVert *v = first<ScrVert>(screen->vertbase); v; v = v->next) {
      if (v->flag && v != a->v2 && v != a->v3) {
        v->vec[1] = y;
      }
      v->flag = 0;
    }
  }
}

bScreen *ED_screen_create(wmWindow *win, Scene *scene, const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  // The cast from the ID to the screen relies on the ID being the first member of bScreen.
  auto *screen = reinterpret_cast<bScreen *>(QKE_id_create_in_list(&main->screens, ID_SR, name));
  if (!screen) {
    return nullptr;
  }
  screen->scene = scene;
  screen->do_refresh = 1;
  screen->winid = win ? short(win->winid) : 0;
  const short w = win ? win->sizex : 0, h = win ? win->sizey : 0;
  ScrVert *v1 = screen_vert_new(screen, 0, 0);
  ScrVert *v2 = screen_vert_new(screen, 0, short(h - 1));
  ScrVert *v3 = screen_vert_new(screen, short(w - 1), short(h - 1));
  ScrVert *v4 = screen_vert_new(screen, short(w - 1), 0);
  screen_edge_new(screen, v1, v2);
  screen_edge_new(screen, v2, v3);
  screen_edge_new(screen, v3, v4);
  screen_edge_new(screen, v4, v1);
  screen_area_new(screen, v1, v2, v3, v4, 1, 0);
  return screen;
}

// Replaces target's layout with a copy of source's. The two must be different screens, because
// target's layout is released before source is read.
void screen_layout_copy(bScreen *target, bScreen *source)
{
  screen_layout_release(nullptr, target);
  QVI_list_duplicate(&target->vertbase, &source->vertbase);
  QVI_list_duplicate(&target->edgebase, &source->edgebase);
  QVI_list_duplicate(&target->areabase, &source->areabase);
  target->regionbase = {nullptr, nullptr};

  ScrVert *copy = first<ScrVert>(target->vertbase);
  for (ScrVert *v = first<ScrVert>(source->vertbase); v; v = v->next, copy = copy->next) {
    // The duplicated edges and areas still point at source's vertices. Storing each copy in its
    // original's newv turns that old pointer into the way to the new one; both lists have the same
    // order and length.
    v->newv = copy;
  }
  for (ScrEdge *e = first<ScrEdge>(target->edgebase); e; e = e->next) {
    e->v1 = e->v1->newv;
    e->v2 = e->v2->newv;
    // Copies have their own addresses, so the order taken over from source may no longer hold.
    edge_order(&e->v1, &e->v2);
  }
  ScrArea *from = first<ScrArea>(source->areabase);
  for (ScrArea *a = first<ScrArea>(target->areabase); a; a = a->next, from = from->next) {
    a->v1 = a->v1->newv;
    a->v2 = a->v2->newv;
    a->v3 = a->v3->newv;
    a->v4 = a->v4->newv;
    // These members were copied with the struct and still refer to source's data. They are emptied
    // first so that the two areas do not share lists, then area_data_copy fills the copy from its
    // original.
    a->spacedata = {nullptr, nullptr};
    a->regionbase = {nullptr, nullptr};
    a->handlers = {nullptr, nullptr};
    a->actionzones = {nullptr, nullptr};
    a->type = nullptr;
    area_data_copy(a, from, 0);
  }
  for (ScrVert *v = first<ScrVert>(source->vertbase); v; v = v->next) {
    // A newv left set would make the next screen_verts_merge_duplicates on source treat its
    // vertices as replaced and free them.
    v->newv = nullptr;
  }
}

// Gives null for a screen whose full is not 0, or when no screen can be created. The single area
// made by ED_screen_create is only a start: screen_layout_copy releases it.
bScreen *ED_screen_clone(wmWindow *win, bScreen *screen)
{
  if (screen->full != 0) {
    return nullptr;
  }
  bScreen *created = ED_screen_create(win, screen->scene, screen->id.name + 2);
  if (created) {
    screen_layout_copy(created, screen);
  }
  return created;
}

/* Small record builders shared by the gtest fixtures and the hand-built session (which the
 * reader's fuzz seed program also includes, so no test framework here). Every record is made
 * through the guarded allocator and freed with the main or screen that holds it. */
#pragma once

#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "physics_types.h"
#include "screen_types.h"

#include <cstring>
#include <initializer_list>

namespace qvo_records
{

/* A zeroed data block of struct T with one user, appended to its list of m. */
template <typename T> T *add_id_block(Main *m, short code, const char *name)
{
  T *block = MEM_calloc_struct<T>("test data block");
  ID *id = reinterpret_cast<ID *>(block);
  id->name[0] = char(code & 0xFF);
  id->name[1] = char((code >> 8) & 0xFF);
  std::strncpy(id->name + 2, name, MAX_ID_NAME_LEN);
  id->us = 1;
  QVI_list_push_back(QKE_main_list_of_idcode(m, code), block);
  return block;
}

/* A memory frame of count points with locations and velocities (slots 1 and 2). */
inline PTCacheMem *cache_frame(int frame, int count)
{
  PTCacheMem *pm = MEM_calloc_struct<PTCacheMem>("Pointcache mem");
  pm->frame = frame;
  pm->totpoint = count;
  pm->data_types = 0x06;
  for (int slot : {1, 2}) {
    float *data = MEM_calloc_array<float>(size_t(count) * 3, "PTCache Data");
    for (int i = 0; i < count * 3; i++) {
      data[i] = float(frame * 100 + slot * 10 + i);
    }
    pm->data[slot] = data;
  }
  return pm;
}

inline ScrVert *add_vert(bScreen *screen, short x, short y)
{
  ScrVert *sv = MEM_calloc_struct<ScrVert>("test ScrVert");
  sv->vec[0] = x;
  sv->vec[1] = y;
  QVI_list_push_back(&screen->vertbase, sv);
  return sv;
}

inline ScrEdge *add_edge(bScreen *screen, ScrVert *v1, ScrVert *v2)
{
  ScrEdge *se = MEM_calloc_struct<ScrEdge>("test ScrEdge");
  se->v1 = v1;
  se->v2 = v2;
  QVI_list_push_back(&screen->edgebase, se);
  return se;
}

/* An area over four new corners (x0, y0) .. (x1, y1), with its edges. */
inline ScrArea *add_area(bScreen *screen, int spacetype, short x0, short y0, short x1, short y1)
{
  ScrArea *area = MEM_calloc_struct<ScrArea>("test ScrArea");
  area->v1 = add_vert(screen, x0, y0);
  area->v2 = add_vert(screen, x0, y1);
  area->v3 = add_vert(screen, x1, y1);
  area->v4 = add_vert(screen, x1, y0);
  add_edge(screen, area->v1, area->v2);
  add_edge(screen, area->v2, area->v3);
  add_edge(screen, area->v3, area->v4);
  add_edge(screen, area->v4, area->v1);
  area->spacetype = char(spacetype);
  area->winx = short(x1 - x0);
  area->winy = short(y1 - y0);
  QVI_list_push_back(&screen->areabase, area);
  return area;
}

inline ARegion *add_region(ListBase *regions, int regiontype)
{
  ARegion *region = MEM_calloc_struct<ARegion>("test ARegion");
  region->regiontype = short(regiontype);
  region->winx = 100;
  region->winy = short(20 + regiontype);
  QVI_list_push_back(regions, region);
  return region;
}

} // namespace qvo_records

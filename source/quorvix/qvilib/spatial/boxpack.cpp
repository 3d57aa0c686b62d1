#include "QVI_boxpack.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <climits>
#include <cmath>

/* Corner slots of PackBox.v. */
enum { BL = 0, TR = 1, TL = 2, BR = 3 };
/* Quadrant bits of PackBoxVert.free. */
enum : short { BLF = 1, TRF = 2, TLF = 4, BRF = 8 };

static constexpr float QVI_BOXPACK_EPS = 1e-7f;

static inline float qvi_box_xmin(const PackBox *box)
{
  return box->v[BL]->x;
}
static inline float qvi_box_ymin(const PackBox *box)
{
  return box->v[BL]->y;
}
static inline float qvi_box_xmax(const PackBox *box)
{
  return box->v[TR]->x;
}
static inline float qvi_box_ymax(const PackBox *box)
{
  return box->v[TR]->y;
}

/* Each setter writes the given edge exactly, so a corner placed on a shared point keeps the
 * point's coordinates instead of a rounded min + size. */
static void qvi_box_xmin_set(PackBox *box, float f)
{
  box->v[TR]->x = box->v[BR]->x = f + box->w;
  box->v[BL]->x = box->v[TL]->x = f;
}
static void qvi_box_ymin_set(PackBox *box, float f)
{
  box->v[TR]->y = box->v[TL]->y = f + box->h;
  box->v[BL]->y = box->v[BR]->y = f;
}
static void qvi_box_xmax_set(PackBox *box, float f)
{
  box->v[BL]->x = box->v[TL]->x = f - box->w;
  box->v[TR]->x = box->v[BR]->x = f;
}
static void qvi_box_ymax_set(PackBox *box, float f)
{
  box->v[BL]->y = box->v[BR]->y = f - box->h;
  box->v[TR]->y = box->v[TL]->y = f;
}

static bool qvi_box_overlap(const PackBox *a, const PackBox *b)
{
  return !(qvi_box_xmin(a) + QVI_BOXPACK_EPS >= qvi_box_xmax(b) ||
           qvi_box_ymin(a) + QVI_BOXPACK_EPS >= qvi_box_ymax(b) ||
           qvi_box_xmax(a) - QVI_BOXPACK_EPS <= qvi_box_xmin(b) ||
           qvi_box_ymax(a) - QVI_BOXPACK_EPS <= qvi_box_ymin(b));
}

/* a before b in ascending order, NaN last, so the sorts see a strict weak order on any input. */
static inline bool qvi_key_less(float a, float b)
{
  return !std::isnan(a) && (std::isnan(b) || a < b);
}

/* Clears the flags of the quadrants that a new box closes at its borders and where its edge
 * lines up with a neighbour's at the shared point vert. */
static void qvi_box_close_quadrants(PackBox *box, PackBoxVert *vert)
{
  if (qvi_box_xmin(box) <= 0.0f) {
    box->v[TL]->free &= short(~(BLF | TLF));
    box->v[BL]->free &= short(~(BLF | TLF));
  } else if (qvi_box_ymin(box) <= 0.0f) {
    box->v[BL]->free &= short(~(BLF | BRF));
    box->v[BR]->free &= short(~(BLF | BRF));
  }
  if (vert == nullptr) {
    return;
  }

  /* Vertically: two boxes standing on the point, or hanging from it. */
  if (vert->tlb && vert->trb && (box == vert->tlb || box == vert->trb)) {
    if (vert->tlb->h > vert->trb->h) {
      vert->trb->v[TL]->free &= short(~(TLF | BLF));
    } else if (vert->tlb->h < vert->trb->h) {
      vert->tlb->v[TR]->free &= short(~(TRF | BRF));
    } else {
      vert->tlb->v[TR]->free &= short(~BLF);
      vert->trb->v[TL]->free &= short(~BRF);
    }
  } else if (vert->blb && vert->brb && (box == vert->blb || box == vert->brb)) {
    if (vert->blb->h > vert->brb->h) {
      vert->brb->v[BL]->free &= short(~(TLF | BLF));
    } else if (vert->blb->h < vert->brb->h) {
      vert->blb->v[BR]->free &= short(~(TRF | BRF));
    } else {
      vert->blb->v[BR]->free &= short(~TRF);
      vert->brb->v[BL]->free &= short(~TLF);
    }
  }

  /* Horizontally: two boxes to the left of the point, or to its right. */
  if (vert->tlb && vert->blb && (box == vert->tlb || box == vert->blb)) {
    if (vert->tlb->w > vert->blb->w) {
      vert->blb->v[TL]->free &= short(~(TLF | TRF));
    } else if (vert->tlb->w < vert->blb->w) {
      vert->tlb->v[BL]->free &= short(~(BLF | BRF));
    } else {
      vert->blb->v[TL]->free &= short(~TRF);
      vert->tlb->v[BL]->free &= short(~BRF);
    }
  } else if (vert->trb && vert->brb && (box == vert->trb || box == vert->brb)) {
    if (vert->trb->w > vert->brb->w) {
      vert->brb->v[TR]->free &= short(~TRF);
    } else if (vert->trb->w < vert->brb->w) {
      vert->trb->v[BR]->free &= short(~(BLF | BRF));
    } else {
      vert->brb->v[TR]->free &= short(~TLF);
      vert->trb->v[BR]->free &= short(~BLF);
    }
  }
}

/* Moves box so the corner opposite the quadrant sits on vert. */
static void qvi_box_place_at(PackBox *box, const PackBoxVert *vert, short quadrant)
{
  switch (quadrant) {
  case BLF:
    qvi_box_xmax_set(box, vert->x);
    qvi_box_ymax_set(box, vert->y);
    break;
  case TRF:
    qvi_box_xmin_set(box, vert->x);
    qvi_box_ymin_set(box, vert->y);
    break;
  case TLF:
    qvi_box_xmax_set(box, vert->x);
    qvi_box_ymin_set(box, vert->y);
    break;
  default: /* BRF */
    qvi_box_xmin_set(box, vert->x);
    qvi_box_ymax_set(box, vert->y);
    break;
  }
}

/* Makes vert the box's corner for the quadrant it was placed in, and the box its neighbour. */
static void qvi_box_attach(PackBox *box, PackBoxVert *vert, short quadrant)
{
  switch (quadrant) {
  case BLF:
    box->v[TR] = vert;
    vert->blb = box;
    break;
  case TRF:
    box->v[BL] = vert;
    vert->trb = box;
    break;
  case TLF:
    box->v[BR] = vert;
    vert->tlb = box;
    break;
  default: /* BRF */
    box->v[TL] = vert;
    vert->brb = box;
    break;
  }
}

/* Tries box at vert in one quadrant against the boxes placed before it (boxarray[0 .. placed)). */
static bool qvi_box_try(PackBox *box, PackBoxVert *vert, short quadrant, int quadrant_index,
                        PackBox *boxarray, int placed)
{
  qvi_box_place_at(box, vert, quadrant);
  if (qvi_box_xmin(box) < 0.0f || qvi_box_ymin(box) < 0.0f) {
    return false;
  }
  PackBox *cached = vert->isect_cache[quadrant_index];
  if (cached != nullptr && qvi_box_overlap(box, cached)) {
    return false;
  }
  for (int j = 0; j < placed; j++) {
    if (qvi_box_overlap(box, &boxarray[j])) {
      vert->isect_cache[quadrant_index] = &boxarray[j];
      return false;
    }
  }
  return true;
}

/* Packing, after sorting the boxes by area, largest first:
 * 1. every box gets four corner points, free on the three quadrants it does not cover;
 * 2. the first box goes to the origin and its three other corners become candidates;
 * 3. each further box tries the candidates in the order that grows the bounding square least,
 *    each in its free quadrants, until it overlaps no placed box; the point then becomes one of
 *    its corners, quadrants closed by the borders and by lined-up neighbours are cleared, and
 *    its other three corners join the candidates. */
int QVI_box_pack_2d(PackBox *boxarray, int len, float *r_tot_width, float *r_tot_height)
{
  *r_tot_width = 0.0f;
  *r_tot_height = 0.0f;
  if (boxarray == nullptr || len <= 0) {
    return 1;
  }
  /* Corner points are numbered by int, four per box. */
  if (len > INT_MAX / 4) {
    return 0;
  }
  PackBoxVert *vertarray = MEM_calloc_array<PackBoxVert>(size_t(len) * 4, "boxPack Verts");
  PackBoxVert **vertex_pack =
      MEM_calloc_array<PackBoxVert *>(size_t(len) * 3, "boxPack Candidates");
  if (vertarray == nullptr || vertex_pack == nullptr) {
    if (vertarray != nullptr) {
      MEM_free_block(vertarray);
    }
    if (vertex_pack != nullptr) {
      MEM_free_block(vertex_pack);
    }
    return 0;
  }

  /* Equal areas keep the caller's order, so a layout depends only on the input. */
  std::stable_sort(boxarray, boxarray + len, [](const PackBox &a, const PackBox &b) {
    return qvi_key_less(b.w * b.h, a.w * a.h);
  });

  for (int i = 0; i < len; i++) {
    PackBox *box = &boxarray[i];
    for (int k = 0; k < 4; k++) {
      PackBoxVert *vert = &vertarray[4 * i + k];
      vert->index = 4 * i + k;
      box->v[k] = vert;
    }
    box->v[BL]->free = BLF | TLF | BRF;
    box->v[BL]->trb = box;
    box->v[TR]->free = TRF | TLF | BRF;
    box->v[TR]->blb = box;
    box->v[TL]->free = BLF | TRF | TLF;
    box->v[TL]->brb = box;
    box->v[BR]->free = BLF | TRF | BRF;
    box->v[BR]->tlb = box;
  }

  PackBox *first = &boxarray[0];
  qvi_box_xmin_set(first, 0.0f);
  qvi_box_ymin_set(first, 0.0f);
  first->x = first->y = 0.0f;
  float tot_width = first->w, tot_height = first->h;
  first->v[BL]->free = 0;
  first->v[BR]->free &= short(~(BLF | BRF));
  first->v[TL]->free &= short(~(BLF | TLF));
  int verts_pack_len = 0;
  vertex_pack[verts_pack_len++] = first->v[TR];
  vertex_pack[verts_pack_len++] = first->v[TL];
  vertex_pack[verts_pack_len++] = first->v[BR];

  static const short quadrants[4] = {BLF, TRF, TLF, BRF};
  for (int i = 1; i < len; i++) {
    PackBox *box = &boxarray[i];
    const float w = box->w, h = box->h;
    std::sort(vertex_pack, vertex_pack + verts_pack_len,
              [w, h](const PackBoxVert *a, const PackBoxVert *b) {
                const float ka = std::max(a->x + w, a->y + h);
                const float kb = std::max(b->x + w, b->y + h);
                if (qvi_key_less(ka, kb)) {
                  return true;
                }
                if (qvi_key_less(kb, ka)) {
                  return false;
                }
                return a->index < b->index;
              });

    PackBoxVert *shared = nullptr;
    for (int p = 0; p < verts_pack_len && shared == nullptr; p++) {
      PackBoxVert *vert = vertex_pack[p];
      for (int q = 0; q < 4; q++) {
        if ((vert->free & quadrants[q]) && qvi_box_try(box, vert, quadrants[q], q, boxarray, i)) {
          vert->free &= short(~quadrants[q]);
          qvi_box_attach(box, vert, quadrants[q]);
          shared = vert;
          break;
        }
      }
    }
    if (shared == nullptr) {
      /* Only degenerate sizes (zero, negative, NaN) leave every candidate blocked; right of
       * everything placed so far nothing can overlap. */
      qvi_box_xmin_set(box, tot_width);
      qvi_box_ymin_set(box, 0.0f);
    }

    tot_width = std::max(tot_width, qvi_box_xmax(box));
    tot_height = std::max(tot_height, qvi_box_ymax(box));
    qvi_box_close_quadrants(box, shared);

    /* Room for three per box: a fallback box adds its corners other than the lower-left one. */
    static const int corner_order[4] = {BL, TR, TL, BR};
    int added = 0;
    for (int k = 0; k < 4 && added < 3; k++) {
      PackBoxVert *corner = box->v[corner_order[k]];
      if (corner != shared && !(shared == nullptr && corner_order[k] == BL)) {
        vertex_pack[verts_pack_len++] = corner;
        added++;
      }
    }
    box->x = qvi_box_xmin(box);
    box->y = qvi_box_ymin(box);
  }

  for (int i = 0; i < len; i++) {
    boxarray[i].v[BL] = boxarray[i].v[TR] = boxarray[i].v[TL] = boxarray[i].v[BR] = nullptr;
  }
  MEM_free_block(vertarray);
  MEM_free_block(vertex_pack);
  *r_tot_width = tot_width;
  *r_tot_height = tot_height;
  return 1;
}

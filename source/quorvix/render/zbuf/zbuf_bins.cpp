/* The frame-wide projection and the part bins of the solid pass. */

#include "zbuf_bins.h"

#include "RE_database.h"
#include "strand.h"
#include "RE_render_types.h"
#include "zbuf.h"
#include "parallel_ranges.h"

#include "MEM_guardedalloc.h"

#include "scene_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

/* Grows *array to hold at least n elements; the old contents are not kept. */
template<typename T> bool reserve(T **array, size_t *cap, size_t n, const char *tag)
{
  if (*cap >= n && *array) {
    return true;
  }
  if (*array) {
    MEM_free_block(*array);
  }
  const size_t want = std::max<size_t>(n + n / 4, 16);
  *array = static_cast<T *>(MEM_alloc_block(sizeof(T) * want, tag));
  *cap = *array ? want : 0;
  return *array != nullptr;
}

/* True when all 8 corners of bbox lie before the near or all beyond the far plane: the depth bits
 * of object_outside_view, which every part's test also finds. */
bool object_beyond_depth(const float bbox[6], const float mat[4][4])
{
  int result = 0x30;
  for (int a = 0; a < 8 && result; a++) {
    const float co[3] = {(a & 1) ? bbox[0] : bbox[3], (a & 2) ? bbox[1] : bbox[4],
                         (a & 4) ? bbox[2] : bbox[5]};
    float ho[4];
    project_point(co, mat, ho);
    int c = 0;
    if (ho[2] < -ho[3]) {
      c |= 0x10;
    }
    if (ho[2] > ho[3]) {
      c |= 0x20;
    }
    result &= c;
  }
  return result != 0;
}

struct Grid {
  int columns, rows;
  double part_w, part_h, origin_x, origin_y, half_w, half_h;
  /* Pixels beyond a part's own that its bounds reach: the crop, the half pixel of the clip
   * bounds and room for rounding. */
  double margin;
  const int *cell; /* part index or -1, row-major */
};

int cell_of(double pixel, double origin, double size, int count)
{
  const double c = std::floor((pixel - origin) / size);
  return int(std::clamp(c, 0.0, double(count - 1)));
}

/* The cells of the pixel box [x0, x1] x [y0, y1] widened by the grid's margin. */
void box_cells(const Grid &g, double x0, double x1, double y0, double y1, int out[4])
{
  out[0] = cell_of(x0 - g.margin, g.origin_x, g.part_w, g.columns);
  out[1] = cell_of(x1 + g.margin, g.origin_x, g.part_w, g.columns);
  out[2] = cell_of(y0 - g.margin, g.origin_y, g.part_h, g.rows);
  out[3] = cell_of(y1 + g.margin, g.origin_y, g.part_h, g.rows);
}

void all_cells(const Grid &g, int out[4])
{
  out[0] = 0;
  out[1] = g.columns - 1;
  out[2] = 0;
  out[3] = g.rows - 1;
}

/* The first and last column and row a face may touch, and its pixel box; every part (and a NaN
 * box) when a corner lies at or behind the eye or is not projected. */
void face_cells(const Grid &g, const ZBinInstance &inst, const float (*pixel)[2],
                const ZBinFace &e, int out[4], float box[4])
{
  box[0] = box[1] = box[2] = box[3] = NAN;
  float xmin = HUGE_VALF, xmax = -HUGE_VALF, ymin = HUGE_VALF, ymax = -HUGE_VALF;
  for (int k = 0; k < 4; k++) {
    const int idx = e.vert[k];
    if (k == 3 && idx == -1) {
      break;
    }
    if (idx < 0 || idx >= inst.totvert || std::isnan(pixel[idx][0])) {
      all_cells(g, out);
      return;
    }
    xmin = std::min(xmin, pixel[idx][0]);
    xmax = std::max(xmax, pixel[idx][0]);
    ymin = std::min(ymin, pixel[idx][1]);
    ymax = std::max(ymax, pixel[idx][1]);
  }
  box_cells(g, double(xmin), double(xmax), double(ymin), double(ymax), out);
  box[0] = xmin;
  box[1] = xmax;
  box[2] = ymin;
  box[3] = ymax;
}

/* Each part's foreseen work (RenderPart.cost, by part number): for each face near it the area of
 * its box within the part plus one pixel (the whole part for a face that may be anywhere), and
 * a part's width for each strand near it. The parts are then started largest first, so the
 * costly ones do not come last and leave the other threads waiting. */
void part_costs(const Grid &g, const int *cells, const std::array<float, 4> *boxes, size_t count,
                const int *strand_first, float *cost, int part_count)
{
  const double part_area = g.part_w * g.part_h;
  for (size_t f = 0; f < count; f++) {
    const int *c = cells + f * 4;
    const float *box = boxes[f].data();
    for (int r = c[2]; r <= c[3]; r++) {
      const double y0 = g.origin_y + double(r) * g.part_h;
      const double h = std::isnan(box[0]) ? g.part_h :
                                            std::max(0.0, std::min(double(box[3]), y0 + g.part_h) -
                                                              std::max(double(box[2]), y0));
      for (int col = c[0]; col <= c[1]; col++) {
        const int p = g.cell[size_t(r) * g.columns + col];
        if (p < 0) {
          continue;
        }
        if (std::isnan(box[0])) {
          cost[p] += float(part_area);
          continue;
        }
        const double x0 = g.origin_x + double(col) * g.part_w;
        const double w = std::max(0.0, std::min(double(box[1]), x0 + g.part_w) -
                                           std::max(double(box[0]), x0));
        cost[p] += float(w * h + 1.0);
      }
    }
  }
  if (strand_first) {
    for (int p = 0; p < part_count; p++) {
      cost[p] += float(g.part_w) * float(strand_first[p + 1] - strand_first[p]);
    }
  }
}

/* Deals the staged entries out to the parts their cells cover, each part's in staged order;
 * false on no memory. Each of up to threads ranges of the entries counts and then deals its own,
 * after the ranges before it, so the bins do not depend on the thread count. */
template<typename T>
bool deal_to_parts(const Grid &g, int part_count, const T *staged, const int *cells, size_t count,
                   int **part_first, size_t *part_first_cap, T **out, size_t *out_cap,
                   const char *tag_parts, const char *tag_out, int threads)
{
  if (!reserve(part_first, part_first_cap, size_t(part_count) + 1, tag_parts)) {
    return false;
  }
  int *first = *part_first;
  std::fill(first, first + part_count + 1, 0);
  auto for_each_part = [&](size_t f, auto &&fn) {
    const int *c = cells + f * 4;
    for (int r = c[2]; r <= c[3]; r++) {
      for (int col = c[0]; col <= c[1]; col++) {
        const int p = g.cell[size_t(r) * g.columns + col];
        if (p >= 0) {
          fn(p);
        }
      }
    }
  };
  const size_t parts = size_t(part_count);
  const size_t ranges = std::clamp<size_t>(count / 8192, 1, size_t(std::max(threads, 1)));
  /* Per range and part: the count, then the place its next entry goes. */
  std::vector<int> at(ranges * parts, 0);
  auto each_range = [&](auto &&fn) {
    render_parallel_ranges(int(ranges), ranges, 1, [&](size_t r0, size_t r1) {
      for (size_t r = r0; r < r1; r++) {
        int *range_at = at.data() + r * parts;
        for (size_t f = count * r / ranges; f < count * (r + 1) / ranges; f++) {
          fn(f, range_at);
        }
      }
    });
  };
  each_range([&](size_t f, int *range_at) { for_each_part(f, [&](int p) { range_at[p]++; }); });
  for (size_t p = 0; p < parts; p++) {
    int total = 0;
    for (size_t r = 0; r < ranges; r++) {
      total += at[r * parts + p];
    }
    first[p + 1] = total;
  }
  for (int p = 0; p < part_count; p++) {
    first[p + 1] += first[p];
  }
  if (!reserve(out, out_cap, size_t(first[part_count]), tag_out)) {
    return false;
  }
  for (size_t p = 0; p < parts; p++) {
    int cursor = first[p];
    for (size_t r = 0; r < ranges; r++) {
      const int n = at[r * parts + p];
      at[r * parts + p] = cursor;
      cursor += n;
    }
  }
  T *dealt = *out;
  each_range([&](size_t f, int *range_at) {
    for_each_part(f, [&](int p) { dealt[range_at[p]++] = staged[f]; });
  });
  return true;
}

/* Window pixel of a projected point; false at or behind the eye or far out, where what it
 * belongs to may reach any part. */
bool window_pixel(const Grid &g, const float h[4], double *x, double *y)
{
  if (!(h[3] > 0.0f)) {
    return false;
  }
  *x = (double(h[0]) / double(h[3]) + 1.0) * g.half_w;
  *y = (double(h[1]) / double(h[3]) + 1.0) * g.half_h;
  return std::isfinite(*x) && std::isfinite(*y) && std::fabs(*x) < 1e9 && std::fabs(*y) < 1e9;
}

/* Every strand of every bound projected once through its instance's strand matrix, and dealt to
 * the parts its vertices' box comes near. A strand drawn in a part has a segment whose vertices
 * do not all lie beyond one side of it, so its box comes near the part. */
bool strand_bins_build(RenderSession *re, ZBufBins *b, const Grid &grid, const float winmat[4][4],
                       int part_count)
{
  size_t entries = 0, verts = 0;
  for (int i = 0; i < re->instance_count; i++) {
    ObjectRen *obr = re->instances[i].object_ren;
    const StrandBuffer *sb = obr ? obr->strand_buffer : nullptr;
    for (int k = 0; sb && k < sb->totbounds; k++) {
      for (int s = sb->bounds[k].start; s < sb->bounds[k].end; s++) {
        const RenderStrand *strand = findOrAddStrand(obr, s);
        if (strand->totvert >= 2) {
          entries++;
          verts += size_t(strand->totvert);
        }
      }
    }
  }
  if (!reserve(&b->strand_ho, &b->strand_ho_cap, verts, "zbuf bins strand ho") ||
      !reserve(&b->strand_staged, &b->strand_staged_cap, entries, "zbuf bins strands staged") ||
      !reserve(&b->strand_staged_cells, &b->strand_staged_cells_cap, entries * 4,
               "zbuf bins strand cells")) {
    return false;
  }
  size_t staged = 0, ho = 0;
  for (int i = 0; i < re->instance_count; i++) {
    const ObjectInstanceRen *obi = &re->instances[i];
    ObjectRen *obr = obi->object_ren;
    const StrandBuffer *sb = obr ? obr->strand_buffer : nullptr;
    if (!sb) {
      continue;
    }
    float mat[4][4];
    strand_instance_matrix(mat, obi, winmat);
    for (int k = 0; k < sb->totbounds; k++) {
      for (int s = sb->bounds[k].start; s < sb->bounds[k].end; s++) {
        const RenderStrand *strand = findOrAddStrand(obr, s);
        if (strand->totvert < 2) {
          continue;
        }
        ZBinStrand &e = b->strand_staged[staged];
        e = {i, k, s, int(ho)};
        double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
        bool anywhere = false;
        for (int v = 0; v < strand->totvert; v++) {
          float *h = b->strand_ho[ho++];
          strand_vertex_project(mat, strand->verts[v].co, h);
          double x, y;
          if (!window_pixel(grid, h, &x, &y)) {
            anywhere = true;
            continue;
          }
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
        int *cells = b->strand_staged_cells + staged * 4;
        if (anywhere) {
          all_cells(grid, cells);
        }
        else {
          box_cells(grid, x0, x1, y0, y1, cells);
        }
        staged++;
      }
    }
  }
  return deal_to_parts(grid, part_count, b->strand_staged, b->strand_staged_cells, staged,
                       &b->strand_part_first, &b->strand_part_first_cap, &b->strands,
                       &b->strands_cap, "zbuf bins strand parts", "zbuf bins strands",
                       re->settings.threads);
}

}  // namespace

void zbuf_bins_invalidate(RenderSession *re)
{
  if (re->zbuf_bins) {
    re->zbuf_bins->valid = false;
    re->zbuf_bins->strands_valid = false;
  }
}

void zbuf_bins_free(RenderSession *re)
{
  ZBufBins *b = re->zbuf_bins;
  if (!b) {
    return;
  }
  for (void *p : {static_cast<void *>(b->instances), static_cast<void *>(b->part_first),
                  static_cast<void *>(b->faces), static_cast<void *>(b->ho_store),
                  static_cast<void *>(b->clip_store), static_cast<void *>(b->pixel_store),
                  static_cast<void *>(b->staged), static_cast<void *>(b->staged_cells),
                  static_cast<void *>(b->strand_part_first), static_cast<void *>(b->strands),
                  static_cast<void *>(b->strand_ho), static_cast<void *>(b->strand_staged),
                  static_cast<void *>(b->strand_staged_cells)}) {
    if (p) {
      MEM_free_block(p);
    }
  }
  MEM_free_block(b);
  re->zbuf_bins = nullptr;
}

void zbuf_bins_build(RenderSession *re)
{
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    pa->bin = 0;
    pa->cost = 0.0f;
  }
  if (!re->zbuf_bins) {
    re->zbuf_bins = MEM_calloc_array<ZBufBins>(1, "zbuf bins");
    if (!re->zbuf_bins) {
      return;
    }
  }
  ZBufBins *b = re->zbuf_bins;
  b->valid = false;
  b->strands_valid = false;
  if ((re->settings.mode & R_PANORAMA) || re->parts_x < 1 || re->parts_y < 1 ||
      re->part_width < 1 || re->part_height < 1 || re->win_width < 1 || re->win_height < 1) {
    return;
  }

  /* The parts on their grid. */
  std::vector<int> cell(size_t(re->parts_x) * size_t(re->parts_y), -1);
  int part_count = 0, crop = 0;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    const int x = pa->disp_rect.xmin + pa->crop - re->disp_rect.xmin;
    const int y = pa->disp_rect.ymin + pa->crop - re->disp_rect.ymin;
    const int c = x / re->part_width, r = y / re->part_height;
    if (x < 0 || y < 0 || x != c * re->part_width || y != r * re->part_height ||
        c >= re->parts_x || r >= re->parts_y || cell[size_t(r) * re->parts_x + c] >= 0) {
      return;
    }
    cell[size_t(r) * re->parts_x + c] = part_count++;
    crop = std::max<int>(crop, pa->crop);
  }
  const Grid grid = {re->parts_x,
                     re->parts_y,
                     double(re->part_width),
                     double(re->part_height),
                     double(re->disp_rect.xmin),
                     double(re->disp_rect.ymin),
                     double(re->win_width) / 2.0,
                     double(re->win_height) / 2.0,
                     double(crop) + 3.0,
                     cell.data()};

  /* Every vertex projected once. */
  size_t verts = 0;
  for (int i = 0; i < re->instance_count; i++) {
    if (const ObjectRen *obr = re->instances[i].object_ren) {
      verts += size_t(std::max(obr->totvert, 0));
    }
  }
  if (!reserve(&b->instances, &b->instances_cap, size_t(std::max(re->instance_count, 1)),
               "zbuf bins instances") ||
      !reserve(&b->ho_store, &b->verts_cap, verts, "zbuf bins ho") ||
      !reserve(&b->clip_store, &b->clip_cap, verts, "zbuf bins clip") ||
      !reserve(&b->pixel_store, &b->pixel_cap, verts, "zbuf bins pixels")) {
    return;
  }
  b->instance_count = re->instance_count;
  float winmat[4][4];
  pass_window_matrix(re, winmat);
  std::memcpy(b->winmat, winmat, sizeof(winmat));
  size_t offset = 0;
  for (int i = 0; i < re->instance_count; i++) {
    ZBinInstance &inst = b->instances[i];
    std::memset(&inst, 0, sizeof(inst));
    const ObjectInstanceRen *obi = &re->instances[i];
    const ObjectRen *obr = obi->object_ren;
    if (!obr) {
      continue;
    }
    instance_window_matrix(obi, winmat, inst.obmat);
    if (object_beyond_depth(obr->bbox, inst.obmat)) {
      continue;
    }
    inst.ho = b->ho_store + offset;
    inst.clip = b->clip_store + offset;
    float(*pixel)[2] = b->pixel_store + offset;
    inst.totvert = std::max(obr->totvert, 0);
    offset += size_t(inst.totvert);
    for (int v = 0; v < inst.totvert; v++) {
      const int block = v >> 8;
      if (block >= obr->vertnodeslen || !obr->vertnodes[block].vert) {
        /* No vertex there: no face can use it. */
        std::memset(inst.ho[v], 0, sizeof(inst.ho[v]));
        inst.clip[v] = 0;
        pixel[v][0] = pixel[v][1] = NAN;
        continue;
      }
      const RenderVertex *rv = obr->vertnodes[block].vert + (v & 255);
      const float *h = inst.ho[v];
      project_point(rv->co, inst.obmat, inst.ho[v]);
      inst.clip[v] = clip_code(h);
      /* Window pixels; NaN at or behind the eye, where the face may reach any part. */
      pixel[v][0] = pixel[v][1] = NAN;
      double x, y;
      if (window_pixel(grid, h, &x, &y)) {
        pixel[v][0] = float(x);
        pixel[v][1] = float(y);
      }
    }
  }

  /* Each face read once into the staging arrays with the cells it may touch; then the counts per
   * part and the faces dealt out in database order. */
  size_t faces = 0;
  for (int i = 0; i < re->instance_count; i++) {
    const ObjectRen *obr = re->instances[i].object_ren;
    if (obr && b->instances[i].ho) {
      faces += size_t(std::max(obr->totface, 0));
    }
  }
  if (!reserve(&b->staged, &b->staged_cap, faces, "zbuf bins staged") ||
      !reserve(&b->staged_cells, &b->staged_cells_cap, faces * 4, "zbuf bins cells")) {
    return;
  }
  /* Every face of a projected instance has its place, a hidden one with no cells (so no part
   * gets it), and the faces are staged on the render's threads. */
  std::vector<std::array<float, 4>> boxes(faces);
  size_t staged = 0;
  for (int i = 0; i < re->instance_count; i++) {
    const ZBinInstance &inst = b->instances[i];
    const ObjectRen *obr = re->instances[i].object_ren;
    if (!inst.ho || !obr || obr->totface <= 0) {
      continue;
    }
    const float(*pixel)[2] = b->pixel_store + (inst.ho - b->ho_store);
    const size_t base = staged;
    render_parallel_ranges(re->settings.threads, size_t(obr->totface), 4096,
                           [&](size_t begin, size_t end) {
      for (size_t v = begin; v < end; v++) {
        const RenderFace *face = obr->vlaknodes[v >> 8].vlak + (v & 255);
        ZBinFace &e = b->staged[base + v];
        int *cells = b->staged_cells + (base + v) * 4;
        e.mat = face->mat;
        e.instance = i;
        e.face = int(v);
        const RenderVertex *corners[4] = {face->v1, face->v2, face->v3, face->v4};
        e.projected = true;
        for (int k = 0; k < 4; k++) {
          e.vert[k] = corners[k] ? corners[k]->index : -1;
          if (corners[k] && (e.vert[k] < 0 || e.vert[k] >= inst.totvert)) {
            e.projected = false;
          }
        }
        e.flag = face->flag;
        e.edcode = face->edcode;
        if (face->flag & R_FACE_HIDDEN) {
          cells[0] = cells[2] = 1;
          cells[1] = cells[3] = 0;
          boxes[base + v] = {NAN, NAN, NAN, NAN};
          continue;
        }
        face_cells(grid, inst, pixel, e, cells, boxes[base + v].data());
      }
    });
    staged += size_t(obr->totface);
  }
  if (!deal_to_parts(grid, part_count, b->staged, b->staged_cells, staged, &b->part_first,
                     &b->part_first_cap, &b->faces, &b->faces_cap, "zbuf bins parts",
                     "zbuf bins faces", re->settings.threads)) {
    return;
  }
  /* Without room for the strands' bins the strand pass walks them all, as before. */
  b->strands_valid = re->totstrand > 0 && strand_bins_build(re, b, grid, winmat, part_count);
  b->part_count = part_count;
  std::vector<float> cost(size_t(part_count), 0.0f);
  part_costs(grid, b->staged_cells, boxes.data(), staged,
             b->strands_valid ? b->strand_part_first : nullptr, cost.data(), part_count);
  int n = 0;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
    pa->cost = cost[size_t(n)];
    pa->bin = ++n;
  }
  b->valid = true;
}

/*
 * Stores freehand sketches as lists of strokes, each owning a growable array of points, and
 * provides the editing done on them. Points are set up from the pointer state in SK_DrawData and
 * then appended or inserted, which enlarges the array when needed. Finished runs can be filtered
 * down to the points that shape them, flattened, trimmed or reversed. Point indices are not
 * checked against the stroke, so callers must pass valid ones. Operations that grow, filter or
 * reverse a stroke may replace its array, which makes earlier point pointers stale.
 */
#include "QKE_sketch.h"

#include "QKE_global.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Capacity of a new stroke; doubling from here gives 40, 80 and so on.
constexpr int SK_STROKE_START_CAPACITY = 20;
/* Squared screen distance (pixels) above which a point shapes the stroke. */
constexpr float SK_FILTER_LIMIT = 16.0f;

/* Moves the used points into a new zeroed buffer of capacity points; false on no memory. */
bool buffer_resize(SK_Stroke *stroke, int capacity)
{
  // The capacity must be at least point_count, since that many points are copied. On failure the
  // old buffer stays in use, unchanged.
  SK_Point *points = MEM_calloc_array<SK_Point>(size_t(capacity), "SK_Point buffer");
  if (!points) {
    return false;
  }
  if (stroke->points) {
    std::memcpy(points, stroke->points, sizeof(SK_Point) * size_t(stroke->point_count));
    MEM_free_block(stroke->points);
  }
  stroke->points = points;
  stroke->capacity = capacity;
  return true;
}

bool buffer_grow_by(SK_Stroke *stroke, int n)
{
  if (stroke->point_count + n <= stroke->capacity) {
    return true;
  }
  // Doubling keeps repeated appends cheap: 20 full points plus 1 gives capacity 40. The sum is
  // done in long long, and a capacity above 1 << 30 is refused, leaving the stroke as it was.
  long long capacity = stroke->capacity > 0 ? stroke->capacity : 1;
  while (capacity < (long long)stroke->point_count + n) {
    capacity *= 2;
  }
  return capacity <= (1 << 30) && buffer_resize(stroke, int(capacity));
}

void buffer_shrink(SK_Stroke *stroke)
{
  // An empty stroke keeps its buffer rather than asking for one of zero points. A failed resize is
  // harmless, as the larger buffer remains.
  if (stroke->point_count < stroke->capacity && stroke->point_count > 0) {
    buffer_resize(stroke, stroke->point_count);
  }
}

}  // namespace

SK_Sketch *QKE_sketch_create(void)
{
  return MEM_calloc_struct<SK_Sketch>("SK_Sketch");
}

void QKE_sketch_free(SK_Sketch *sketch)
{
  if (!sketch) {
    return;
  }
  // Takes strokes off the head until none are left, because each also owns a point array that
  // freeing the links alone would leak.
  while (SK_Stroke *stroke = static_cast<SK_Stroke *>(sketch->strokes.first)) {
    QVI_list_unlink(&sketch->strokes, stroke);
    QKE_stroke_free(stroke);
  }
  QVI_list_free_links(&sketch->depth_peels);
  MEM_free_block(sketch);
}

SK_Stroke *QKE_stroke_create(void)
{
  SK_Stroke *stroke = MEM_calloc_struct<SK_Stroke>("SK_Stroke");
  if (!stroke) {
    return nullptr;
  }
  // A stroke is handed out only with a buffer, so a failure here releases the half-made stroke and
  // returns null.
  if (!buffer_resize(stroke, SK_STROKE_START_CAPACITY)) {
    MEM_free_block(stroke);
    return nullptr;
  }
  return stroke;
}

void QKE_stroke_free(SK_Stroke *stroke)
{
  // Does not unlink the stroke; one that is in a sketch should go through
  // QKE_sketch_remove_stroke.
  if (!stroke) {
    return;
  }
  if (stroke->points) {
    MEM_free_block(stroke->points);
  }
  MEM_free_block(stroke);
}

void QKE_sketch_remove_stroke(SK_Sketch *sketch, SK_Stroke *stroke)
{
  // Clears the active pointer first so that it cannot refer to the freed stroke.
  if (sketch->active_stroke == stroke) {
    sketch->active_stroke = nullptr;
  }
  QVI_list_unlink(&sketch->strokes, stroke);
  QKE_stroke_free(stroke);
}

void QKE_sketch_delete_selected(SK_Sketch *sketch)
{
  SK_Stroke *stroke = static_cast<SK_Stroke *>(sketch->strokes.first);
  while (stroke) {
    // Read before the removal, which frees stroke and its link.
    SK_Stroke *next = stroke->next;
    if (stroke->selected == 1) {
      QKE_sketch_remove_stroke(sketch, stroke);
    }
    stroke = next;
  }
}

void QKE_sketch_select_all(SK_Sketch *sketch, int mode)
{
  int value;
  // Mode 0 selects everything, -1 deselects everything, and 1 toggles: deselect if all strokes are
  // selected, otherwise select all. Other modes change nothing.
  if (mode == -1 || mode == 0) {
    value = mode == 0 ? 1 : 0;
  }
  else if (mode == 1) {
    bool all = true;
    for (SK_Stroke *stroke = static_cast<SK_Stroke *>(sketch->strokes.first); stroke; stroke = stroke->next) {
      all = all && stroke->selected == 1;
    }
    value = all ? 0 : 1;
  }
  else {
    return;
  }
  for (SK_Stroke *stroke = static_cast<SK_Stroke *>(sketch->strokes.first); stroke; stroke = stroke->next) {
    stroke->selected = value;
  }
}

void QKE_sketch_update_next_point(SK_Sketch *sketch, SK_Stroke *stroke)
{
  // next_point is a copy, so it survives later changes to the stroke. A null or empty stroke
  // leaves it as it was.
  if (const SK_Point *last = stroke ? QKE_stroke_last_point(stroke) : nullptr) {
    sketch->next_point = *last;
  }
}

void QKE_point_init(SK_Point *pt, const SK_DrawData *dd, const float normal[3])
{
  // Sets only the normal and the screen position; the caller fills in the other fields. A normal
  // of nearly zero length becomes zero instead of being divided by its length, and a null one
  // becomes +Z.
  if (normal) {
    const float lensq = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    const float scale = lensq > 1e-35f ? 1.0f / std::sqrt(lensq) : 0.0f;
    for (int k = 0; k < 3; k++) {
      pt->normal[k] = normal[k] * scale;
    }
  }
  else {
    pt->normal[0] = pt->normal[1] = 0.0f;
    pt->normal[2] = 1.0f;
  }
  pt->screen_position[0] = dd->mval[0];
  pt->screen_position[1] = dd->mval[1];
}

void QKE_draw_data_init(SK_DrawData *dd, const short mval[2])
{
  dd->mval[0] = mval[0];
  dd->mval[1] = mval[1];
  // No earlier position is known yet, so a placeholder is used: a first position of (10, 10)
  // counts as a move of 22.
  dd->previous_mval[0] = dd->previous_mval[1] = -1;
  dd->type = PT_EXACT;
}

int QKE_draw_data_moved_enough(const SK_DrawData *dd)
{
  // Manhattan distance, strictly above the user's threshold: going from (7, 8) to (10, 10) is 5,
  // enough for a threshold of 4 but not of 5.
  const int moved = std::abs(dd->mval[0] - dd->previous_mval[0]) + std::abs(dd->mval[1] - dd->previous_mval[1]);
  return moved > QKE_userdef.gp_manhattendist;
}

SK_Point *QKE_stroke_last_point(SK_Stroke *stroke)
{
  return stroke->point_count > 0 ? &stroke->points[stroke->point_count - 1] : nullptr;
}

void QKE_stroke_end_continuous(SK_Stroke *stroke)
{
  // An exact last point ends the run, so QKE_stroke_filter_last_continuous will not walk back past
  // it later.
  if (SK_Point *last = QKE_stroke_last_point(stroke)) {
    last->type = PT_EXACT;
  }
}

void QKE_stroke_append_point(SK_Stroke *stroke, const SK_Point *pt)
{
  // Growing can free the old array, so pt must not point into this stroke. If memory runs out the
  // point is dropped.
  if (buffer_grow_by(stroke, 1)) {
    stroke->points[stroke->point_count++] = *pt;
  }
}

void QKE_stroke_insert_point(SK_Stroke *stroke, const SK_Point *pt, int index)
{
  if (!buffer_grow_by(stroke, 1)) {
    return;
  }
  // Index may run from 0 to point_count, the latter appending. The tail moves up one slot before
  // the new point is written over its old place.
  std::memmove(stroke->points + index + 1, stroke->points + index,
               sizeof(SK_Point) * size_t(stroke->point_count - index));
  stroke->points[index] = *pt;
  stroke->point_count++;
}

void QKE_stroke_replace_point(SK_Stroke *stroke, const SK_Point *pt, int index)
{
  stroke->points[index] = *pt;
}

void QKE_stroke_insert_points(SK_Stroke *stroke, const SK_Point *pts, int count, int start, int end)
{
  // Replaces the points start to end, both included, with count new ones. Putting 5 points over 3
  // to 5 of a 10-point stroke has replaced 3 and change 2, giving 12 points.
  const int replaced = end - start + 1;
  const int change = count - replaced;
  if (change > 0 && !buffer_grow_by(stroke, change)) {
    return;
  }
  // The tail must move before the copy, which would otherwise overwrite it when count exceeds
  // replaced. In the example, points 6 to 9 move to 8 to 11.
  std::memmove(stroke->points + start + count, stroke->points + end + 1,
               sizeof(SK_Point) * size_t(stroke->point_count - end - 1));
  std::memcpy(stroke->points + start, pts, sizeof(SK_Point) * size_t(count));
  stroke->point_count += change;
}

void QKE_stroke_trim(SK_Stroke *stroke, int start, int end)
{
  const int size = end - start + 1;
  // Keeps start to end, both included, at the front of the array. The capacity is unchanged, so
  // there is room to append again.
  if (start > 0) {
    std::memmove(stroke->points, stroke->points + start, sizeof(SK_Point) * size_t(size));
  }
  stroke->point_count = size;
}

void QKE_stroke_reverse(SK_Stroke *stroke)
{
  // The new buffer has the full old capacity, so the capacity field stays true. Without memory the
  // order is left unchanged.
  SK_Point *reversed = MEM_calloc_array<SK_Point>(size_t(stroke->capacity), "SK_Point buffer");
  if (!reversed) {
    return;
  }
  for (int i = 0; i < stroke->point_count; i++) {
    reversed[i] = stroke->points[stroke->point_count - 1 - i];
  }
  MEM_free_block(stroke->points);
  stroke->points = reversed;
}

void QKE_stroke_flatten(SK_Stroke *stroke, int start, int end)
{
  const SK_Point &first = stroke->points[start];
  const float *normal = first.normal;
  float d[3];
  for (int k = 0; k < 3; k++) {
    d[k] = stroke->points[end].position[k] - first.position[k];
  }
  /* n: d projected onto the start normal (a zero normal projects to nothing). */
  const float nn = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
  // The part of d that runs along the start normal; the sideways part is ignored, so only movement
  // along that normal is adjusted.
  const float along = nn > 0.0f ? (d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]) / nn : 0.0f;
  float n[3] = {normal[0] * along, normal[1] * along, normal[2] * along};
  float limit = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const float lensq = limit * limit;
  if (lensq > 1e-35f) {
    for (float &c : n) {
      c /= limit;
    }
  }
  else {
    // With no rise along the normal, both n and limit are zero and the loop below leaves the
    // points where they are.
    n[0] = n[1] = n[2] = 0.0f;
    limit = 0.0f;
  }
  const int total = end - start + 1;
  for (int i = 1; i < total - 1; i++) {
    float *p = stroke->points[start + i].position;
    float offset[3];
    for (int k = 0; k < 3; k++) {
      offset[k] = p[k] - first.position[k];
    }
    const float dot = offset[0] * n[0] + offset[1] * n[1] + offset[2] * n[2];
    for (int k = 0; k < 3; k++) {
      // Removes the point's own offset along n and puts in one that grows linearly with i. The
      // first and last points are not moved, so first stays valid as the reference.
      p[k] += -n[k] * dot + n[k] * limit * float(i) / float(total);
    }
  }
}

void QKE_stroke_filter(SK_Stroke *stroke, int start, int end)
{
  // A start of -1 means the whole stroke, whatever end was passed.
  if (start == -1) {
    start = 0;
    end = stroke->point_count - 1;
  }
  if (stroke->point_count == 0 || end < start) {
    return;
  }
  SK_Point *old = stroke->points;
  const int old_count = stroke->point_count;
  unsigned char *marked = MEM_calloc_array<unsigned char>(size_t(old_count), "marked array");
  SK_Point *fresh = MEM_calloc_array<SK_Point>(size_t(stroke->capacity), "SK_Point buffer");
  if (!marked || !fresh) {
    if (marked) {
      MEM_free_block(marked);
    }
    if (fresh) {
      MEM_free_block(fresh);
    }
    return;
  }
  // The ends of the range are always kept. Each pass can mark one more point between neighbouring
  // marks, and the passes stop when none is added.
  marked[start] = marked[end] = 1;
  bool work = true;
  while (work) {
    work = false;
    int ls = start;
    for (int le = start + 1; le <= end; le++) {
      if (!marked[le]) {
        continue;
      }
      const short *s = old[ls].screen_position;
      const short *e = old[le].screen_position;
      const int px = s[1] - e[1], py = e[0] - s[0];
      float best = 0.0f;
      int best_index = -1;
      for (int i = ls + 1; i < le; i++) {
        const short *q = old[i].screen_position;
        // A point on the same pixel as s has zero offset and would cause a division by zero.
        if (q[0] == s[0] && q[1] == s[1]) {
          continue;
        }
        // Products of two coordinate differences can exceed the int range, hence long long.
        const long long dx = q[0] - s[0], dy = q[1] - s[1];
        const long long dot = px * dx + py * dy;
        const float dist = float(dot * dot) / float(dx * dx + dy * dy);
        if (dist > best) {
          best = dist;
          best_index = i;
        }
      }
      if (best > SK_FILTER_LIMIT) {
        marked[best_index] = 1;
        work = true;
      }
      // The next gap starts at the old mark le; a point marked just now splits its gap in the next
      // pass.
      ls = le;
    }
  }
  // The fresh buffer has the old capacity, so it can hold all kept points. Those outside start to
  // end are copied whether marked or not.
  stroke->points = fresh;
  stroke->point_count = 0;
  for (int i = 0; i < start; i++) {
    stroke->points[stroke->point_count++] = old[i];
  }
  for (int i = start; i <= end; i++) {
    if (marked[i]) {
      stroke->points[stroke->point_count++] = old[i];
    }
  }
  for (int i = end + 1; i < old_count; i++) {
    stroke->points[stroke->point_count++] = old[i];
  }
  MEM_free_block(old);
  MEM_free_block(marked);
  buffer_shrink(stroke);
}

void QKE_stroke_filter_last_continuous(SK_Stroke *stroke)
{
  const int end = stroke->point_count - 1;
  if (end < 1) {
    return;
  }
  // Walks back over continuous points to the one that began the run. With types exact, continuous,
  // continuous, exact, start goes from 2 to 0 and the range 0 to 3 is filtered. The last point's
  // own type is not looked at.
  int start = end - 1;
  while (start > 0 && stroke->points[start].type == PT_CONTINUOUS) {
    start--;
  }
  // Neighbouring points have nothing between them to filter out.
  if (end - start > 1) {
    QKE_stroke_filter(stroke, start, end);
  }
}

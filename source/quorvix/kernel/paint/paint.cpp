/* Paint settings and their brush slots. */

#include "QKE_paint.h"

#include "QKE_brush.h"
#include "QKE_id.h"

#include "brush_types.h"
#include "mesh_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"

#include <cstring>

/* Slots that really exist: brush_count may come from a document and claim more than the array
 * holds. */
static int qke_paint_slot_count(const Paint *paint)
{
  // A null array is ruled out before its block length is asked for, and a zero or negative count
  // gives 0, so callers can loop up to the result without checks of their own.
  if (!paint->brushes || paint->brush_count <= 0) {
    return 0;
  }
  // With 8-byte pointers a 24-byte block has room for 3, so a brush_count of 5 gives 3 and a
  // brush_count of 2 stays 2.
  const size_t room = MEM_block_length(paint->brushes) / sizeof(Brush *);
  return size_t(paint->brush_count) > room ? int(room) : paint->brush_count;
}

Paint *QKE_paint_of_active_mode(Scene *scene)
{
  if (!scene || !scene->toolsettings) {
    return nullptr;
  }
  ToolSettings *ts = scene->toolsettings;
  // The mode is matched as a whole value. In the three listed modes a missing settings block gives
  // null and does not fall back to image paint. No active object, or any other mode, ends at
  // imapaint, which is embedded in the tool settings and so always has an address.
  if (scene->basact && scene->basact->object) {
    switch (scene->basact->object->mode) {
    case OB_MODE_SCULPT:
      return ts->sculpt ? &ts->sculpt->paint : nullptr;
    case OB_MODE_VERTEX_PAINT:
      return ts->vpaint ? &ts->vpaint->paint : nullptr;
    case OB_MODE_WEIGHT_PAINT:
      return ts->wpaint ? &ts->wpaint->paint : nullptr;
    default:
      break;
    }
  }
  return &ts->imapaint.paint;
}

Brush *QKE_paint_active_brush(Paint *paint)
{
  if (!paint || !paint->brushes) {
    return nullptr;
  }
  /* Slot fields may come from a document. */
  const int act = paint->active_brush_index;
  // The bound is the real slot count, so an index that brush_count allows but the array cannot
  // hold gives null. A valid slot may itself be null, as it is right after QKE_paint_slot_append.
  if (act < 0 || act >= qke_paint_slot_count(paint)) {
    return nullptr;
  }
  return paint->brushes[act];
}

// Moves the slots to an array one longer and makes the new last slot active. That slot stays null
// until the caller fills it. If the allocation fails the paint is left as it was, which
// QKE_paint_select_brush detects from the unchanged count.
void QKE_paint_slot_append(Paint *paint)
{
  if (!paint) {
    return;
  }
  const int count = qke_paint_slot_count(paint);
  Brush **slots = MEM_calloc_array<Brush *>(size_t(count) + 1, "Brush slots");
  if (!slots) {
    return;
  }
  if (paint->brushes) {
    std::memcpy(slots, paint->brushes, sizeof(Brush *) * size_t(count));
    MEM_free_block(paint->brushes);
  }
  paint->brushes = slots;
  paint->brush_count = count + 1;
  paint->active_brush_index = count;
}

void QKE_paint_slot_drop_active(Paint *paint)
{
  if (!paint || !paint->brushes) {
    return;
  }
  const int act = paint->active_brush_index;
  paint->brush_count = qke_paint_slot_count(paint) - 1;
  if (paint->brush_count <= 0) {
    paint->brush_count = 0;
    MEM_free_block(paint->brushes);
    paint->brushes = nullptr;
  } else {
    Brush **slots = MEM_calloc_array<Brush *>(size_t(paint->brush_count), "Brush slots");
    if (!slots) {
      paint->brush_count++;
      return;
    }
    // brush_count is already one less, so the <= visits every old slot. With slots A, B, C and act
    // 1 the result is A, C. An act outside the array matches nothing, and the test on b then
    // leaves out the last slot.
    for (int a = 0, b = 0; a <= paint->brush_count; a++) {
      if (a != act && b < paint->brush_count) {
        slots[b++] = paint->brushes[a];
      }
    }
    MEM_free_block(paint->brushes);
    paint->brushes = slots;
  }
  // The index stays put when a later slot moved into the gap, steps back when the last slot went,
  // and ends at 0 for an empty array.
  if (paint->active_brush_index >= paint->brush_count) {
    paint->active_brush_index = paint->brush_count - 1;
  }
  if (paint->active_brush_index < 0) {
    paint->active_brush_index = 0;
  }
}

void QKE_paint_select_brush(Paint *paint, Brush *brush)
{
  if (!paint) {
    return;
  }
  if (!brush) {
    QKE_paint_slot_drop_active(paint);
    return;
  }
  // A brush already in a slot is only made active: it gets no second slot and no further user.
  const int count = qke_paint_slot_count(paint);
  for (int a = 0; a < count; a++) {
    if (paint->brushes[a] == brush) {
      paint->active_brush_index = a;
      return;
    }
  }
  QKE_paint_slot_append(paint);
  // The append returns nothing, so the count tells whether it worked. Without this check the line
  // below could overwrite the brush of the slot that was active before.
  if (paint->brush_count != count + 1) {
    return; /* no memory for the slot */
  }
  QKE_id_user_increment(&brush->id);
  paint->brushes[paint->active_brush_index] = brush;
}

void QKE_paint_setup(Paint *paint, const unsigned char colour[3])
{
  if (!paint) {
    return;
  }
  // brush is a local pointer, so what QKE_brush_ensure puts in it reaches the slots only through
  // QKE_paint_select_brush.
  Brush *brush = QKE_paint_active_brush(paint);
  QKE_brush_ensure(&brush, "Brush");
  QKE_paint_select_brush(paint, brush);
  paint->paint_cursor_col[0] = char(colour[0]);
  paint->paint_cursor_col[1] = char(colour[1]);
  paint->paint_cursor_col[2] = char(colour[2]);
  paint->paint_cursor_col[3] = char(128);
  paint->flags |= QKE_PAINT_SHOW_BRUSH;
}

void QKE_paint_release_slots(Paint *paint)
{
  if (paint && paint->brushes) {
    MEM_free_block(paint->brushes);
    paint->brushes = nullptr;
  }
}

void QKE_paint_share_slots(const Paint *source, Paint *target)
{
  if (!source || !target || !source->brushes) {
    return;
  }
  // Only the array of pointers is duplicated. Both paints then refer to the same brushes, so each
  // one gains a user below. The target's brush_count and active index are not written here.
  target->brushes = static_cast<Brush **>(MEM_duplicate_block(source->brushes));
  if (!target->brushes) {
    return;
  }
  const int count = qke_paint_slot_count(source);
  for (int a = 0; a < count; a++) {
    QKE_id_user_increment(reinterpret_cast<ID *>(source->brushes[a]));
  }
}

int QKE_paint_face_mask_enabled(Object *ob)
{
  if (!ob || ob->type != OB_MESH || !ob->data) {
    return 0;
  }
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  const int modes = OB_MODE_VERTEX_PAINT | OB_MODE_WEIGHT_PAINT | OB_MODE_TEXTURE_PAINT;
  return ((me->editflag & QKE_ME_EDIT_PAINT_MASK) && (ob->mode & modes)) ? 1 : 0;
}

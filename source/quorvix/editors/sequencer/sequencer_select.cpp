/* Selecting strips and their handles: clicks with their modifiers, all, inverse, more and less,
 * linked chains, handles, one side of the active strip and the border. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "QKE_context.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "notifier_codes.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Each operator type in this file passes these flags, so a change of selection can be undone like
// an edit.
constexpr int REGISTER_UNDO = OPTYPE_REGISTER | OPTYPE_UNDO;

// Tells listeners that only the selection changed; seqed_strips_changed sends the wider notice for
// edits to the strips.
void select_changed(bContext *C, Scene *scene)
{
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_SEQUENCER_SELECT, scene);
}

// The flag must be set first, because the children's state is derived from the parent's flags.
void select_with_children(Sequence *seq)
{
  seq->flag |= SEQ_SELECT;
  seqed_meta_children_select(seq);
}

/* Every strip, nested ones too, passing test becomes selected with its children. */
template <typename Test> void select_nested_if(ListBase *list, Test test)
{
  seqed_for_each_nested(list, [&](Sequence *seq) {
    if (test(seq)) {
      select_with_children(seq);
    }
  });
}

// Null when the context has no region; the operators that use it cancel in that case.
View2D *region_view(bContext *C)
{
  ARegion *region = CTX_get_region(C);
  return region ? &region->v2d : nullptr;
}

// Remembers the folder of the clicked strip in the editing data. Images and movies share one
// folder and sound has its own; other types, and strips without file data, leave both as they
// were.
void active_dir_remember(Editing *ed, const Sequence *seq)
{
  if (!seq->strip) {
    return;
  }
  if (seq->type == SEQ_TYPE_IMAGE || seq->type == SEQ_TYPE_MOVIE) {
    QVI_str_copy_bounded(ed->act_imagedir, seq->strip->dir, 160);
  } else if (seq->type == SEQ_TYPE_SOUND) {
    QVI_str_copy_bounded(ed->act_sounddir, seq->strip->dir, 160);
  }
}

/* ---- click ---- */

int left_right_select(bContext *C, Scene *scene, const View2D *v2d, const wmEvent *event)
{
  // This click replaces the selection, so extend plays no part in it.
  seqed_deselect_all(scene);
  float x = 0.0f;
  UI_view2d_from_region_coords(v2d, event->region_x, event->region_y, &x, nullptr);
  const int cfra = scene->r.cfra;
  // The side is decided by the mouse position against the current frame, not by the strips.
  const bool left = float(cfra) > x;
  ListBase *level = seqed_edited_level(scene);
  if (left) {
    // Both tests are strict. With the current frame at 100, a strip ending at 99 counts as left
    // and one starting at 101 as right, while a strip that spans or touches frame 100 is in
    // neither group.
    select_nested_if(level, [&](const Sequence *seq) { return seq->enddisp < cfra; });
  } else {
    select_nested_if(level, [&](const Sequence *seq) { return seq->startdisp > cfra; });
  }
  auto *space = static_cast<SpaceSeq *>(CTX_get_space_data(C));
  // The space pointer is generic, so its type is tested before the flag is read as a sequencer
  // space's.
  if (space && space->spacetype == SPACE_SEQ && (space->flag & SEQ_MARKER_TRANS)) {
    for (auto *m = static_cast<TimeMarker *>(scene->markers.first); m; m = m->next) {
      // Unlike strips, a marker exactly on the current frame belongs to the right side. Each
      // marker is set or cleared, so the earlier marker selection is replaced.
      const bool on = left ? m->frame < cfra : m->frame >= cfra;
      m->flag = on ? (m->flag | MARKER_SELECT) : (m->flag & ~MARKER_SELECT);
    }
  }
  select_changed(C, scene);
  // Passing the event through lets later handlers see the same mouse press, for instance to start
  // a drag.
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

/* The linked-handle click on a handle of a selected strip. */
void linked_handle_select(Scene *scene, Sequence *seq, int hand, bool extend)
{
  // -1 accepts a neighbour whether or not it is selected.
  Sequence *n = seqed_touching_neighbour_find(scene, seq, hand, -1);
  if (!n) {
    if (!extend) {
      seqed_deselect_all(scene);
    }
    // With nothing touching the handle, the click takes the strips on that side in the same
    // channel. hand is handed on as a side, so 1 and 2 must stay equal to SEQED_SIDE_LEFT and
    // SEQED_SIDE_RIGHT.
    seqed_channel_side_select(seqed_edited_level(scene), hand, seq->startdisp, seq->machine);
    return;
  }
  // The handles that meet at the cut: for a click on the right handle, this strip's right one and
  // the neighbour's left one.
  const int own = hand == SEQED_SIDE_RIGHT ? SEQ_RIGHTSEL : SEQ_LEFTSEL;
  const int other = hand == SEQED_SIDE_RIGHT ? SEQ_LEFTSEL : SEQ_RIGHTSEL;
  // Both meeting handles are already selected, as after an earlier click here, so this click
  // widens the selection to the whole strips beyond.
  if ((seq->flag & own) && (n->flag & other)) {
    if (!extend) {
      seqed_deselect_all(scene);
    }
    // The deselect above cleared this strip as well, so it is selected again.
    seq->flag |= SEQ_SELECT;
    seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *s) {
      const bool beyond = hand == SEQED_SIDE_RIGHT ? s->startdisp > seq->startdisp :
                                                     s->startdisp < seq->startdisp;
      if (s->machine == seq->machine && beyond) {
        // Handle bits are dropped so that these strips are selected whole and not by an end.
        s->flag = (s->flag | SEQ_SELECT) & ~SEQED_HANDLE_BITS;
      }
    });
    return;
  }
  if (!extend) {
    seqed_deselect_all(scene);
  }
  seq->flag |= SEQ_SELECT | own;
  n->flag |= SEQ_SELECT | other;
  // The neighbour now has a handle selected, so if it is a meta strip its children become
  // deselected.
  seqed_meta_children_select(n);
}

// Finds the strip and handle under the mouse, updates the active strip, then applies the modifiers
// in turn. Later steps read flags set by earlier ones: linked handles need the clicked strip's
// state, and children and linked times need its final flags.
int seqed_select_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Scene *scene = CTX_get_scene(C);
  Editing *ed = seq_editing_ensure(scene, 0);
  View2D *v2d = region_view(C);
  if (!ed || !v2d) {
    return OPERATOR_CANCELLED;
  }
  const bool extend = RNA_boolean_get(op->ptr, "extend");
  const bool linked_handle = RNA_boolean_get(op->ptr, "linked_handle");
  const bool linked_time = RNA_boolean_get(op->ptr, "linked_time");
  const int mval[2] = {event->region_x, event->region_y};
  int hand = 0;
  Sequence *seq = seqed_nearest_strip_find(scene, v2d, &hand, mval);

  // linked_time takes over only when a strip was hit, so Ctrl click works on strips and on empty
  // space alike.
  if (RNA_boolean_get(op->ptr, "left_right") && !(seq && linked_time)) {
    return left_right_select(C, scene, v2d, event);
  }

  // Read before the active strip is replaced below; otherwise the comparison with seq would always
  // hold.
  Sequence *was_active = seq_active_strip(scene);
  // A linked handle click puts off the deselect, because linked_handle_select has to see the
  // handles selected by an earlier click.
  if (!extend && !linked_handle) {
    seqed_deselect_all(scene);
  }
  // A click on empty space still counts as finished, since it may just have cleared the selection.
  if (!seq) {
    select_changed(C, scene);
    return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
  }
  seq_set_active_strip(scene, seq);
  active_dir_remember(ed, seq);

  bool deselected = false;
  bool surround = false;
  // Toggling off needs the strip to be selected and already active. An extending click on a
  // selected strip that isn't active makes it active and keeps it selected.
  if (extend && (seq->flag & SEQ_SELECT) && was_active == seq) {
    if (hand == 0) {
      if (linked_handle) {
        surround = true;
      } else {
        seq->flag &= ~SEQED_SEL_BITS;
        deselected = true;
      }
    } else {
      // The handle is flipped alone, so the strip stays selected when its handle goes off.
      seq->flag ^= hand == 1 ? SEQ_LEFTSEL : SEQ_RIGHTSEL;
    }
  } else {
    seq->flag |= SEQ_SELECT;
    if (hand == 1) {
      seq->flag |= SEQ_LEFTSEL;
    } else if (hand == 2) {
      seq->flag |= SEQ_RIGHTSEL;
    }
  }

  if (!deselected && linked_handle) {
    // A hit on the body selects the handles around the strip; a hit on a handle deals with that
    // one cut.
    if (hand == 0 || surround) {
      if (!extend) {
        seqed_deselect_all(scene);
      }
      seq->flag |= SEQ_SELECT;
      seqed_surrounding_handles_select(scene, seq);
    } else if (seq->flag & SEQ_SELECT) {
      linked_handle_select(scene, seq, hand, extend);
    }
  }

  // Comes after the handle steps, since a selected handle turns the children of a meta strip off.
  seqed_meta_children_select(seq);
  // Copies the clicked strip's flags to others, so those flags must be final by now.
  if (linked_time) {
    seqed_linked_time_select(seqed_edited_level(scene), seq);
  }
  select_changed(C, scene);
  return OPERATOR_FINISHED | OPERATOR_PASS_THROUGH;
}

/* ---- keyboard operators ---- */

int select_all_toggle_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  ListBase *level = seqed_edited_level(scene);
  bool any = false;
  // The first pass only looks, so the second can treat the strips alike. With one strip of ten
  // selected, the first press clears them all and the next selects all ten.
  seqed_for_each_strip(level,
                       [&](const Sequence *seq) { any |= (seq->flag & SEQED_SEL_BITS) != 0; });
  seqed_for_each_strip(level, [&](Sequence *seq) {
    seq->flag = any ? (seq->flag & ~SEQED_SEL_BITS) :
                      ((seq->flag | SEQ_SELECT) & ~SEQED_HANDLE_BITS);
  });
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_inverse_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // Handles are dropped on both sides of the swap, so a newly selected strip is selected whole and
  // a deselected one keeps no handle.
  seqed_for_each_strip(seqed_edited_level(scene),
                 [](Sequence *seq) { seq->flag = (seq->flag ^ SEQ_SELECT) & ~SEQED_HANDLE_BITS; });
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_more_less(bContext *C, bool grow)
{
  Scene *scene = seqed_editing_scene(C);
  // Cancels when no strip changed, so an idle key press sends no notice.
  if (!scene || !seqed_select_more_less(scene, grow, false)) {
    return OPERATOR_CANCELLED;
  }
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_more_exec(bContext *C, wmOperator *)
{
  return select_more_less(C, true);
}

int select_less_exec(bContext *C, wmOperator *)
{
  return select_more_less(C, false);
}

void select_linked_all(Scene *scene)
{
  // Each pass adds unselected strips that touch selected ones. It ends because a pass that returns
  // true has selected at least one more strip and growing never deselects any.
  while (seqed_select_more_less(scene, true, true)) {
  }
}

int select_linked_pick_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Scene *scene = seqed_editing_scene(C);
  View2D *v2d = region_view(C);
  if (!scene || !v2d) {
    return OPERATOR_CANCELLED;
  }
  const int mval[2] = {event->region_x, event->region_y};
  int hand = 0;
  Sequence *seq = seqed_nearest_strip_find(scene, v2d, &hand, mval);
  // A miss leaves the selection alone, even without extend.
  if (!seq) {
    return OPERATOR_FINISHED;
  }
  if (!RNA_boolean_get(op->ptr, "extend")) {
    seqed_deselect_all(scene);
  }
  select_with_children(seq);
  // Growth starts from whatever is selected, so with extend the chains of earlier selected strips
  // are completed as well.
  select_linked_all(scene);
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_linked_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  select_linked_all(scene);
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_handles_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  const int side = RNA_enum_get(op->ptr, "side");
  seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *seq) {
    // Handles are set on strips that are already selected; others are not touched.
    if (!(seq->flag & SEQ_SELECT)) {
      return;
    }
    switch (side) {
      case SEQED_SIDE_LEFT:
        // One side replaces the other, so choosing left drops a selected right handle.
        seq->flag = (seq->flag | SEQ_LEFTSEL) & ~SEQ_RIGHTSEL;
        break;
      case SEQED_SIDE_RIGHT:
        seq->flag = (seq->flag | SEQ_RIGHTSEL) & ~SEQ_LEFTSEL;
        break;
      default:
        seq->flag |= SEQED_HANDLE_BITS;
        break;
    }
  });
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_active_side_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  // Without editing data or without an active strip there is nothing to measure from, so both
  // cases cancel.
  Sequence *active = scene ? seq_active_strip(scene) : nullptr;
  if (!active) {
    return OPERATOR_CANCELLED;
  }
  active->flag |= SEQ_SELECT;
  // Positions are compared strictly with the active strip's start, so left and right leave that
  // strip itself as it is.
  seqed_channel_side_select(seqed_edited_level(scene), RNA_enum_get(op->ptr, "side"),
                            active->startdisp, active->machine);
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

int select_border_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  View2D *v2d = region_view(C);
  if (!scene || !v2d) {
    return OPERATOR_CANCELLED;
  }
  rctf rect;
  // The gesture stores its corners in region pixels, while strip rectangles are in view units of
  // frames and channels, so both corners are converted first.
  UI_view2d_from_region_coords(v2d, RNA_int_get(op->ptr, "xmin"), RNA_int_get(op->ptr, "ymin"),
                               &rect.xmin, &rect.ymin);
  UI_view2d_from_region_coords(v2d, RNA_int_get(op->ptr, "xmax"), RNA_int_get(op->ptr, "ymax"),
                               &rect.xmax, &rect.ymax);
  const bool select = RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT;
  seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *seq) {
    rctf body;
    seqed_strip_rect_get(seq, &body);
    // Any overlap counts, shared edges included: a box from 10 to 20 hits a strip from 20 to 40 if
    // their channels overlap too.
    const bool hit = body.xmin <= rect.xmax && body.xmax >= rect.xmin &&
                     body.ymin <= rect.ymax && body.ymax >= rect.ymin;
    if (!hit) {
      return;
    }
    // Deselecting clears the handles as well; selecting leaves them as they were.
    seq->flag = select ? (seq->flag | SEQ_SELECT) : (seq->flag & ~SEQED_SEL_BITS);
    seqed_meta_children_select(seq);
  });
  select_changed(C, scene);
  return OPERATOR_FINISHED;
}

} // namespace

/* ---- shared ---- */

const EnumPropertyItem seqed_side_items[] = {{SEQED_SIDE_LEFT, "LEFT", 0, "Left", ""},
                                             {SEQED_SIDE_RIGHT, "RIGHT", 0, "Right", ""},
                                             {SEQED_SIDE_BOTH, "BOTH", 0, "Both", ""},
                                             {0, nullptr, 0, nullptr, nullptr}};

// Gives the context's scene only if it has editing data, so that an operator can check both with
// one null test.
Scene *seqed_editing_scene(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  return seq_editing_ensure(scene, 0) ? scene : nullptr;
}

void seqed_strips_changed(bContext *C, Scene *scene)
{
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_SEQUENCER, scene);
}

// The list of strips being edited, taken from seqbasep so that it follows the editor into an
// opened meta strip. Null when the scene has no editing data.
ListBase *seqed_edited_level(Scene *scene)
{
  Editing *ed = seq_editing_ensure(scene, 0);
  return ed ? ed->seqbasep : nullptr;
}

void seqed_deselect_all(Scene *scene)
{
  seqed_for_each_nested(seqed_edited_level(scene),
                        [](Sequence *seq) { seq->flag &= ~SEQED_SEL_BITS; });
}

// Brings the children in line with their meta strip: selected when it is selected whole,
// deselected when it is not selected or has a handle selected. It has to be called again after the
// parent's flags change.
void seqed_meta_children_select(Sequence *seq)
{
  if (seq->type != SEQ_TYPE_META) {
    return;
  }
  const bool on = (seq->flag & SEQ_SELECT) && !(seq->flag & SEQED_HANDLE_BITS);
  seqed_for_each_nested(&seq->seqbase, [&](Sequence *child) {
    child->flag = on ? (child->flag | SEQ_SELECT) : (child->flag & ~SEQED_SEL_BITS);
  });
}

// Returns the first strip in list order under the mouse, or null, and sets hand to 0 for the body,
// 1 for the left handle and 2 for the right.
Sequence *seqed_nearest_strip_find(Scene *scene, const View2D *v2d, int *r_hand,
                                   const int mval[2])
{
  *r_hand = 0;
  ListBase *level = seqed_edited_level(scene);
  if (!level) {
    return nullptr;
  }
  const int mask_width = v2d->mask.xmax - v2d->mask.xmin;
  // Frames per screen pixel: 600 frames over 1200 pixels give 0.5. A mask without width counts as
  // one pixel to avoid dividing by zero.
  const float pixelx = (v2d->cur.xmax - v2d->cur.xmin) / float(mask_width > 0 ? mask_width : 1);
  float x = 0.0f, y = 0.0f;
  UI_view2d_from_region_coords(v2d, mval[0], mval[1], &x, &y);
  for (auto *seq = static_cast<Sequence *>(level->first); seq; seq = seq->next) {
    // Channel n covers n up to n + 1 in the view, so y = 3.4 belongs to channel 3.
    if (seq->machine != int(y)) {
      continue;
    }
    const float lo = float(std::min(seq->startdisp, seq->enddisp));
    const float hi = float(std::max(seq->startdisp, seq->enddisp));
    if (x < lo || x > hi) {
      continue;
    }
    // Strips that can't be transformed offer no handles, so hand stays 0.
    if (!seq_can_transform(seq)) {
      return seq;
    }
    const float shown = float(std::abs(seq->startdisp - seq->enddisp));
    // Strips of 16 pixels or less are too narrow to aim at a handle, so a hit counts as the body.
    if (shown / pixelx > 16.0f) {
      float hs = seq->handsize;
      // Handles are 7 to 30 pixels wide, but where 30 pixels would exceed a third of the strip,
      // they take that third. At 0.5 frames per pixel, a 30 frame strip gets handles of 10 frames,
      // since 15 is more than 10; a 90 frame strip has its handle size clamped to 3.5..15.
      if (30.0f * pixelx > shown / 3.0f) {
        hs = shown / 3.0f;
      } else {
        hs = std::clamp(hs, 7.0f * pixelx, 30.0f * pixelx);
      }
      if (x <= float(seq->startdisp) + hs) {
        *r_hand = 1;
      } else if (x >= float(seq->enddisp) - hs) {
        *r_hand = 2;
      }
    }
    return seq;
  }
  return nullptr;
}

// Finds a strip in the same channel whose end meets this one exactly; a gap of one frame is no
// contact. sel narrows the result: -1 takes any, 0 an unselected and a positive value a selected
// strip.
Sequence *seqed_touching_neighbour_find(Scene *scene, const Sequence *seq, int side, int sel)
{
  ListBase *level = seqed_edited_level(scene);
  for (auto *s = static_cast<Sequence *>(level ? level->first : nullptr); s; s = s->next) {
    if (s == seq || s->machine != seq->machine) {
      continue;
    }
    const bool touches = side == SEQED_SIDE_LEFT ? s->enddisp == seq->startdisp :
                                                   s->startdisp == seq->enddisp;
    if (!touches) {
      continue;
    }
    const bool selected = (s->flag & SEQ_SELECT) != 0;
    if (sel == -1 || (sel == 0 && !selected) || (sel > 0 && selected)) {
      return s;
    }
  }
  return nullptr;
}

// Selects the strips touching on both sides, each with the handle that faces seq.
void seqed_surrounding_handles_select(Scene *scene, Sequence *seq)
{
  if (Sequence *left = seqed_touching_neighbour_find(scene, seq, SEQED_SIDE_LEFT, -1)) {
    // Runs before the facing handle is set, because a selected handle would make it deselect the
    // neighbour's children.
    select_with_children(left);
    left->flag |= SEQ_RIGHTSEL;
  }
  if (Sequence *right = seqed_touching_neighbour_find(scene, seq, SEQED_SIDE_RIGHT, -1)) {
    select_with_children(right);
    right->flag |= SEQ_LEFTSEL;
  }
  seq->flag |= SEQ_SELECT;
}

// Selects the strips of one channel that start strictly before or after frame. The start decides
// for both sides, so a strip starting before frame counts as left even if it reaches past it.
void seqed_channel_side_select(ListBase *list, int side, int frame, int channel)
{
  seqed_for_each_strip(list, [&](Sequence *seq) {
    if (seq->machine != channel) {
      return;
    }
    switch (side) {
      case SEQED_SIDE_LEFT:
        if (seq->startdisp < frame) {
          seq->flag = (seq->flag | SEQ_SELECT) & ~SEQED_HANDLE_BITS;
        }
        break;
      case SEQED_SIDE_RIGHT:
        if (seq->startdisp > frame) {
          seq->flag = (seq->flag | SEQ_SELECT) & ~SEQED_HANDLE_BITS;
        }
        break;
      // Both selects nothing; it just drops the handles in the channel.
      case SEQED_SIDE_BOTH:
        seq->flag &= ~SEQED_HANDLE_BITS;
        break;
      default:
        break;
    }
  });
}

void seqed_linked_time_select(ListBase *list, const Sequence *seq)
{
  seqed_for_each_strip(list, [&](Sequence *s) {
    // Skips the strip's own channel and with it the strip itself.
    if (s->machine == seq->machine) {
      return;
    }
    const bool same_start = s->startdisp == seq->startdisp;
    const bool same_end = s->enddisp == seq->enddisp;
    // The same span takes over the full selection state, handles included, and also a cleared
    // state.
    if (same_start && same_end) {
      s->flag = (s->flag & ~SEQED_SEL_BITS) | (seq->flag & SEQED_SEL_BITS);
    } else if ((seq->flag & SEQ_SELECT) && (same_start || same_end)) {
      s->flag &= ~SEQED_HANDLE_BITS;
      if (same_start && (seq->flag & SEQ_LEFTSEL)) {
        s->flag |= SEQ_SELECT | SEQ_LEFTSEL;
      }
      if (same_end && (seq->flag & SEQ_RIGHTSEL)) {
        s->flag |= SEQ_SELECT | SEQ_RIGHTSEL;
      }
    } else {
      return;
    }
    seqed_meta_children_select(s);
  });
}

// Grows the selection by touching strips or shrinks it from its edges, and returns whether
// anything changed. With linked set, strips changed in this pass may pass the change on, which
// suits the repeated calls of select_linked_all.
bool seqed_select_more_less(Scene *scene, bool grow, bool linked)
{
  ListBase *level = seqed_edited_level(scene);
  if (!level) {
    return false;
  }
  if (!linked) {
    seqed_for_each_strip(level, [](Sequence *seq) { seq->tmp = nullptr; });
  }
  bool changed = false;
  seqed_for_each_strip(level, [&](Sequence *seq) {
    // Growing starts from selected strips, shrinking from unselected ones. tmp marks strips
    // changed in this pass; without the mark a step could run down the whole chain. With A to E
    // selected and F not, shrinking drops E alone, as E may not go on to drop D.
    if (bool(seq->flag & SEQ_SELECT) != grow || (!linked && seq->tmp)) {
      return;
    }
    for (int side : {SEQED_SIDE_LEFT, SEQED_SIDE_RIGHT}) {
      // Growing looks for an unselected neighbour and shrinking for a selected one, so a strip
      // already in the wanted state isn't counted as a change.
      Sequence *n = seqed_touching_neighbour_find(scene, seq, side, grow ? 0 : 1);
      if (!n) {
        continue;
      }
      if (grow) {
        select_with_children(n);
      } else {
        n->flag &= ~SEQ_SELECT;
      }
      if (!linked) {
        n->tmp = n;
      }
      changed = true;
    }
  });
  // tmp is a shared scratch pointer, so the marks are removed before returning.
  if (!linked) {
    seqed_for_each_strip(level, [](Sequence *seq) { seq->tmp = nullptr; });
  }
  return changed;
}

bool seqed_poll_editing(bContext *C)
{
  return seq_editing_ensure(CTX_get_scene(C), 0) != nullptr;
}

// Asks just for a sequencer area, with no check for editing data, so the operators behind it test
// for that themselves.
bool seqed_poll_sequencer_area(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  return area && area->spacetype == SPACE_SEQ;
}

// Fills the fields the operator types have in common; each define function then adds its callbacks
// and properties.
void seqed_operator_base(wmOperatorType *ot, const char *name, const char *idname,
                         const char *tip, bool (*poll)(bContext *), int flag)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_poll = poll;
  ot->flag = flag;
}

/* ---- operator types ---- */

void SEQUENCER_OT_select_all_toggle(wmOperatorType *ot)
{
  seqed_operator_base(ot, "(De)Select All", "SEQUENCER_OT_select_all_toggle",
                      "Select or deselect all strips", seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = select_all_toggle_exec;
}

void SEQUENCER_OT_select_inverse(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select Inverse", "SEQUENCER_OT_select_inverse",
                      "Select unselected strips", seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = select_inverse_exec;
}

void SEQUENCER_OT_select(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Activate/Select", "SEQUENCER_OT_select",
                      "Select a strip (last selected becomes the \"active strip\")",
                      seqed_poll_sequencer_area, REGISTER_UNDO);
  // There is no exec callback, as the click needs an event for its mouse position.
  ot->on_invoke = seqed_select_invoke;
  // These names are read back as strings by the invoke function and set by the keymap, so a rename
  // has to be made in all three places.
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "Extend the selection.");
  RNA_def_boolean_prop(ot->props_struct, "linked_handle", 0, "Linked Handle",
                       "Select handles next to the active strip.");
  RNA_def_boolean_prop(ot->props_struct, "left_right", 0, "Left/Right",
                       "select based on the frame side the cursor is on.");
  RNA_def_boolean_prop(ot->props_struct, "linked_time", 0, "Linked Time",
                       "Select other strips at the same time.");
}

/* More grows and less shrinks, as their names and descriptions say. */
void SEQUENCER_OT_select_more(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select More", "SEQUENCER_OT_select_more",
                      "Select more strips adjacent to the current selection", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = select_more_exec;
}

void SEQUENCER_OT_select_less(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select less", "SEQUENCER_OT_select_less",
                      "Shrink the current selection of adjacent selected strips",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = select_less_exec;
}

void SEQUENCER_OT_select_linked_pick(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select pick linked", "SEQUENCER_OT_select_linked_pick",
                      "Select a chain of linked strips nearest to the mouse pointer",
                      seqed_poll_sequencer_area, REGISTER_UNDO);
  ot->on_invoke = select_linked_pick_invoke;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend", "extend the selection");
}

void SEQUENCER_OT_select_linked(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select linked", "SEQUENCER_OT_select_linked",
                      "Select all strips adjacent to the current selection", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = select_linked_exec;
}

void SEQUENCER_OT_select_handles(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select Handles", "SEQUENCER_OT_select_handles",
                      "Select manipulator handles on the sides of the selected strip",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = select_handles_exec;
  // Defaults to both, so a call without a side selects the two handles of each selected strip.
  RNA_def_enum(ot->props_struct, "side", seqed_side_items, SEQED_SIDE_BOTH, "Side",
               "The side of the handle that is selected");
}

void SEQUENCER_OT_select_active_side(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Select Active Side", "SEQUENCER_OT_select_active_side",
                      "Select strips on the nominated side of the active strip",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = select_active_side_exec;
  // The items are shared with the handle operator, but here the default of both only drops handles
  // in the active strip's channel, apart from selecting the active strip.
  RNA_def_enum(ot->props_struct, "side", seqed_side_items, SEQED_SIDE_BOTH, "Side",
               "The side of the handle that is selected");
}

void SEQUENCER_OT_select_border(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Border Select", "SEQUENCER_OT_select_border",
                      "Enable border select mode", seqed_poll_sequencer_area, REGISTER_UNDO);
  // The gesture callbacks handle the dragging; select_border_exec then reads the finished box and
  // mode from the operator's properties.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = select_border_exec;
  WM_op_props_define_border_gesture(ot, false);
}

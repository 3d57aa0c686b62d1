/* Strip editing: cutting, duplicating, deleting, separating image sequences, meta strips,
 * snapping, muting and locking, reloading, swapping, copy and paste, edit points and the render
 * size. Every change works on the edited level (the top list or the entered meta). */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_report.h"
#include "QKE_sound.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "id_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sound_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

// Runs the editing operators on strips, from cutting and duplicating to pasting and stepping
// between edit points. The exec functions fetch the scene and the edited level, change strips
// there, then repair what depends on them: display bounds, channel overlaps, unique names and the
// order of effects. Most finish by announcing the change through seqed_strips_changed. Copies pass
// through seqed_strip_duplicate, which leaves a pointer to the copy in the tmp field of its source
// so that effects copied later can find their new inputs. Strips that effects may still refer to
// are rewired through DeleteSet before they are freed. This frame is stored by copy and read by
// paste, which shifts the clipboard strips by the difference to the current frame.
int seqed_clipboard_frame = 0;

namespace
{

constexpr int REGISTER_UNDO = OPTYPE_REGISTER | OPTYPE_UNDO;
// A soft cut trims through startofs and endofs and keeps the loaded range; a hard cut trims
// through anim_startofs and anim_endofs, which takes a file reload.
constexpr int CUT_SOFT = 0, CUT_HARD = 1;
/* Farther than any edit point. */
constexpr int FAR_AWAY = 600000;

const EnumPropertyItem cut_type_items[] = {{CUT_SOFT, "SOFT", 0, "Soft", ""},
                                           {CUT_HARD, "HARD", 0, "Hard", ""},
                                           {0, nullptr, 0, nullptr, nullptr}};
// There is no entry for both sides here, because the swap takes whatever is not the left side as
// the right one.
const EnumPropertyItem swap_side_items[] = {{SEQED_SIDE_LEFT, "LEFT", 0, "Left", ""},
                                            {SEQED_SIDE_RIGHT, "RIGHT", 0, "Right", ""},
                                            {0, nullptr, 0, nullptr, nullptr}};

/* A walk that may unlink or free the current strip: the successor is taken first. */
template <typename Body> void for_each_strip_safe(ListBase *list, Body body)
{
  // A null list counts as empty. Strips appended during the walk are visited too, unless the
  // current strip was the last one when its successor was read.
  auto *seq = static_cast<Sequence *>(list ? list->first : nullptr);
  while (seq) {
    Sequence *next = seq->next;
    body(seq);
    seq = next;
  }
}

// Gives back one user of a data block and accepts null, so callers can pass a strip's ipo or sound
// without testing it. The pointer in the strip stays as it was.
void id_user_less(void *id)
{
  if (id) {
    QKE_id_user_decrement(static_cast<ID *>(id));
  }
}

/* ---- duplication ---- */

template <typename T> T *duplicate_if_set(T *block)
{
  return block ? static_cast<T *>(MEM_duplicate_block(block)) : nullptr;
}

// Copies the block bytewise and then replaces the pointers it brought along. The optional settings
// blocks get copies of their own, while the image pointers are reset, since otherwise two strips
// would hold the same memory.
Strip *strip_duplicate(const Strip *src, bool with_files)
{
  auto *strip = static_cast<Strip *>(MEM_duplicate_block(src));
  strip->us = 1;
  strip->tstripdata = nullptr;
  strip->tstripdata_startstill = nullptr;
  strip->tstripdata_endstill = nullptr;
  strip->ibuf_startstill = nullptr;
  strip->ibuf_endstill = nullptr;
  strip->crop = duplicate_if_set(src->crop);
  strip->transform = duplicate_if_set(src->transform);
  strip->color_balance = duplicate_if_set(src->color_balance);
  strip->proxy = duplicate_if_set(src->proxy);
  if (strip->proxy) {
    // The copied proxy block still holds the anim pointer of the source, which remains the
    // source's alone.
    strip->proxy->anim = nullptr;
  }
  // The array of file elements is copied just for movie, sound and image strips; other types start
  // with none.
  strip->stripdata = with_files ? duplicate_if_set(src->stripdata) : nullptr;
  return strip;
}

} // namespace

// Makes an unlinked copy of one strip, without the contents of a meta: its seqbase comes back
// empty and the caller fills it. Returns null for a type it does not know, so callers must test
// the result. The caller owns the copy and has to link or free it.
Sequence *seqed_strip_duplicate(Scene *scene, Sequence *src)
{
  const int type = src->type;
  const bool known = type == SEQ_TYPE_META || type == SEQ_TYPE_SCENE ||
                     type == SEQ_TYPE_MOVIE || type == SEQ_TYPE_SOUND ||
                     type == SEQ_TYPE_IMAGE || type >= SEQ_TYPE_EFFECT;
  // This test precedes the write to src->tmp, so a refused strip never points to a copy that does
  // not exist.
  if (!known) {
    return nullptr;
  }
  auto *seq = static_cast<Sequence *>(MEM_duplicate_block(src));
  // An effect copied later in the same walk looks here for the copy of its input. Walks that copy
  // should therefore reset tmp first, or an effect could pick up a pointer left by an earlier
  // operation.
  src->tmp = seq;
  // The bytewise copy shares each of these pointers with the source. Clearing them detaches the
  // copy from the source's list, children, open file, sound clip and effect data; the steps below
  // rebuild what the type needs.
  seq->next = seq->prev = nullptr;
  seq->tmp = nullptr;
  seq->seqbase = {};
  seq->anim = nullptr;
  seq->scene_sound = nullptr;
  seq->effectdata = nullptr;
  seq->plugin = nullptr;
  const bool with_files = type == SEQ_TYPE_MOVIE || type == SEQ_TYPE_SOUND ||
                          type == SEQ_TYPE_IMAGE;
  if (src->strip) {
    seq->strip = strip_duplicate(src->strip, with_files);
  }
  // Frames skipped at the start of the source are the sum of both trims: with anim_startofs 10 and
  // startofs 5, the sound clip begins 15 frames in.
  const int frameskip = src->anim_startofs + src->startofs;
  switch (type) {
    case SEQ_TYPE_SCENE:
      if (src->scene_sound) {
        seq->scene_sound = QKE_sound_add_scene_strip(scene, seq, seq->startdisp, seq->enddisp,
                                                     frameskip);
      }
      break;
    case SEQ_TYPE_SOUND:
      if (src->scene_sound) {
        seq->scene_sound = QKE_sound_add_sound_strip(scene, seq, seq->startdisp, seq->enddisp,
                                                     frameskip);
      }
      if (seq->sound) {
        // Both strips now refer to the same sound block, so it gains a user. Deleting a sound
        // strip takes that user away again.
        QKE_id_user_increment(&seq->sound->id);
      }
      break;
    default:
      break;
  }
  if (type >= SEQ_TYPE_EFFECT) {
    // An input that was copied before has its copy in tmp and is replaced by it. An input without
    // a copy stays as it is, so duplicating an effect alone gives a second effect over the same
    // original strips.
    for (Sequence **input : {&seq->seq1, &seq->seq2, &seq->seq3}) {
      if (*input && (*input)->tmp) {
        *input = static_cast<Sequence *>((*input)->tmp);
      }
    }
    if (type & SEQ_TYPE_EFFECT) {
      SeqEffectOps ops = seq_effect_get(src);
      // The effectdata pointer was cleared above, so this callback is what gives the copy its own
      // settings; an effect type without one keeps a null pointer.
      if (ops.copy) {
        ops.copy(seq, src);
      }
    }
  }
  if (Editing *ed = scene ? scene->ed : nullptr) {
    seq_unique_name(&ed->seqbase, seq);
  }
  return seq;
}

// Copies a meta with its whole contents, selected or not, which a cut needs because both pieces
// must show the same children. Children of an unknown type are left out of the copy.
Sequence *seqed_strip_duplicate_deep(Scene *scene, Sequence *src)
{
  Sequence *seq = seqed_strip_duplicate(scene, src);
  if (seq && src->type == SEQ_TYPE_META) {
    seqed_for_each_strip(&src->seqbase, [&](Sequence *child) {
      if (Sequence *copy = seqed_strip_duplicate_deep(scene, child)) {
        QVI_list_push_back(&seq->seqbase, copy);
      }
    });
  }
  return seq;
}

// Appends copies of the selected strips to target. Inside a copied meta the same test applies
// again, so just the selected children come along. With context the selection, and the active
// strip if it was copied, pass from the originals to the copies; without it the flags stay alike
// on both, as the clipboard requires.
void seqed_duplicate_selected_recursive(Scene *scene, ListBase *list, ListBase *target,
                                        bool context)
{
  seqed_for_each_strip(list, [&](Sequence *seq) {
    seq->tmp = nullptr;
    if (!(seq->flag & SEQ_SELECT)) {
      return;
    }
    Sequence *copy = seqed_strip_duplicate(scene, seq);
    if (!copy) {
      return;
    }
    // The copy was taken before this point, so it still has SEQ_SELECT when the original loses it.
    // Handle selection and lock are dropped from the copy so that it can be moved as a whole at
    // once.
    if (context) {
      seq->flag &= ~SEQED_SEL_BITS;
      copy->flag &= ~(SEQ_LEFTSEL | SEQ_RIGHTSEL | SEQ_LOCK);
    }
    QVI_list_push_back(target, copy);
    if (seq->type == SEQ_TYPE_META) {
      seqed_duplicate_selected_recursive(scene, &seq->seqbase, &copy->seqbase, context);
    }
    if (context && scene->ed && scene->ed->act_seq == seq) {
      seq_set_active_strip(scene, copy);
    }
  });
}

// Renames a strip and everything inside it against the top list, which covers the whole editor.
// Callers run it after linking the copies into their level, as seqed_strip_duplicate named them
// while they were still outside it. The scene must have editing data.
void seqed_unique_names_recursive(Scene *scene, Sequence *seq)
{
  seq_unique_name(&scene->ed->seqbase, seq);
  seqed_for_each_strip(&seq->seqbase,
                       [&](Sequence *child) { seqed_unique_names_recursive(scene, child); });
}

/* Frees a list of strips nobody else refers to, meta contents included. */
void seqed_strip_list_free(Scene *scene, ListBase *list)
{
  // Unlike seqed_delete_flagged_recursive, this leaves the active strip and the ipo users alone,
  // so it suits lists that are kept apart from the edited strips.
  for_each_strip_safe(list, [&](Sequence *seq) {
    QVI_list_unlink(list, seq);
    if (seq->type == SEQ_TYPE_META) {
      seqed_strip_list_free(scene, &seq->seqbase);
    }
    if (seq->type == SEQ_TYPE_SOUND) {
      id_user_less(seq->sound);
    }
    seq_sequence_free(scene, seq);
  });
}

/* ---- cutting ---- */

namespace
{

/* The right piece, or null when the strip keeps a single piece. */
Sequence *seqed_cut_hard(Scene *scene, Sequence *seq, int f)
{
  // These values are read before the left piece changes. The right piece is copied from the
  // shortened strip, so its original end can be restored from here alone.
  const int s = seq->start, l = seq->len, e = seq->enddisp;
  const int es = seq->endstill, ae = seq->anim_endofs;
  bool skip_right = false;
  if (seq->startstill > 0 && f < s) {
    // The contents of a meta are not split within its leading stills. The strip itself becomes the
    // part from f on: with s 100 and f 90, ten still frames remain and no second piece is made.
    if (seq->type == SEQ_TYPE_META) {
      seq->startstill = s - f;
      skip_right = true;
    } else {
      // The left piece keeps a single content frame just before the cut. With startdisp 80, s 100,
      // l 50 and f 90, start becomes 89, nine stills cover 80 to 88, and 49 frames are trimmed
      // from the end.
      seq->start = f - 1;
      seq->startstill = f - seq->startdisp - 1;
      seq->anim_endofs += l - 1;
      seq->endstill = 0;
    }
  } else if (f >= s && f <= s + l) {
    // With s 100, l 50 and f 120, another 30 frames are trimmed from the end of the file range,
    // which leaves 20 for the left piece.
    seq->endofs = 0;
    seq->endstill = 0;
    seq->anim_endofs += s + l - f;
  } else if (seq->endstill > 0) {
    // Cuts the trailing stills down to those before f: with 30 stills ending at 180 and f 160, 30
    // - (180 - 160) leaves 10.
    seq->endstill = es - (e - f);
    skip_right = seq->type == SEQ_TYPE_META;
  }
  // The changed anim offsets concern the file range, so the strip is reloaded before its bounds
  // are computed and before the right piece is copied from it.
  seq_reload_file(scene, seq, 0);
  seq_update_bounds(scene, seq);
  if (skip_right) {
    return nullptr;
  }
  Sequence *right = seqed_strip_duplicate_deep(scene, seq);
  if (!right) {
    return nullptr;
  }
  right->flag |= SEQ_SELECT;
  // This recognises the first case by the values set above, where start was put at f - 1. The
  // right piece takes the old content position again: with s 100 and f 90 it has ten stills and
  // then the full content.
  if (right->startstill > 0 && f == right->start + 1) {
    right->start = s;
    right->startstill = s - f;
    right->anim_endofs = ae;
    right->endstill = es;
  } else if (f >= right->start && f <= right->start + right->len) {
    // Continues the example with f 120: the right piece starts at 120 and skips 20 more file
    // frames, while the end trim goes back to the original value. The 20 frames on the left and 30
    // on the right add up to the old 50.
    right->start = f;
    right->anim_startofs += f - s;
    right->anim_endofs = ae;
    right->endstill = es;
    right->startstill = 0;
    right->startofs = 0;
  } else if (right->endstill > 0) {
    // Past the content the right piece shows the last frame alone, followed by stills. With e 180
    // and f 160 that is one content frame and 19 stills, together the 20 frames up to the old end.
    right->anim_startofs += l - 1;
    right->endstill = e - f - 1;
    right->start = f;
    right->startstill = 0;
    right->startofs = 0;
  }
  seq_reload_file(scene, right, 0);
  seq_update_bounds(scene, right);
  return right;
}

// Follows the same three cases as the hard cut but moves the visible edges through startofs and
// endofs. The file range of both pieces stays whole, so neither is reloaded and the hidden frames
// can be pulled out again.
Sequence *seqed_cut_soft(Scene *scene, Sequence *seq, int f)
{
  const int s = seq->start, l = seq->len, e = seq->enddisp;
  const int es = seq->endstill, eo = seq->endofs;
  bool skip_right = false;
  if (seq->startstill > 0 && f < s) {
    if (seq->type == SEQ_TYPE_META) {
      seq->startstill = s - f;
      skip_right = true;
    } else {
      seq->start = f - 1;
      seq->endstill = 0;
      seq->startstill = f - seq->startdisp - 1;
      seq->endofs = l - 1;
    }
  } else if (f >= s && f <= s + l) {
    // With s 100, l 50 and f 120 the left piece hides its last 30 frames. The right piece keeps
    // start at 100 and hides the first 20, so it appears from 120 on.
    seq->endofs = s + l - f;
  } else if (seq->endstill > 0) {
    seq->endstill = es - (e - f);
    skip_right = seq->type == SEQ_TYPE_META;
  }
  seq_update_bounds(scene, seq);
  if (skip_right) {
    return nullptr;
  }
  Sequence *right = seqed_strip_duplicate_deep(scene, seq);
  if (!right) {
    return nullptr;
  }
  right->flag |= SEQ_SELECT;
  if (right->startstill > 0 && f == right->start + 1) {
    right->endofs = eo;
    right->start = s;
    right->startstill = s - f;
    right->endstill = es;
  } else if (f >= right->start && f <= right->start + right->len) {
    right->endofs = eo;
    right->startstill = 0;
    right->startofs = f - s;
    right->endstill = es;
  } else if (right->endstill > 0) {
    // Places the content so that its last frame falls on f: with l 50 and f 160, start is 111, and
    // the 49 hidden frames lead to 160.
    right->start = f - l + 1;
    right->startofs = l - 1;
    right->endstill = e - f - 1;
    right->startstill = 0;
  }
  seq_update_bounds(scene, right);
  return right;
}

/* The right pieces made; strips right of f are moved to pieces as they are. */
std::vector<Sequence *> seqed_cut_list(Scene *scene, ListBase *level, ListBase *pieces, int f,
                                       int type)
{
  // The pieces go to a list of their own so that the walk over the level does not meet them again.
  // Only new right pieces are returned, because strips that were merely moved keep their names.
  std::vector<Sequence *> made;
  for_each_strip_safe(level, [&](Sequence *seq) {
    seq->tmp = nullptr;
    if (!(seq->flag & SEQ_SELECT)) {
      return;
    }
    // Both comparisons are strict, so a cut on the edge of a strip produces no empty piece. For f
    // 50, a strip from 20 to 80 is cut, one from 50 to 80 moves to pieces, and one from 20 to 50
    // stays in the level.
    if (seq->startdisp < f && f < seq->enddisp) {
      Sequence *right =
          type == CUT_HARD ? seqed_cut_hard(scene, seq, f) : seqed_cut_soft(scene, seq, f);
      if (right) {
        QVI_list_push_back(pieces, right);
        made.push_back(right);
      }
    } else if (seq->startdisp >= f && f < seq->enddisp) {
      QVI_list_unlink(level, seq);
      QVI_list_push_back(pieces, seq);
    }
  });
  return made;
}

// Tells on which side of the current frame the mouse stands, so that a cut leaves that side
// selected. Outside the main region of a sequencer area there is no such position, and both sides
// stay selected.
int seqed_mouse_side_of_frame(bContext *C, const wmEvent *event, int cfra)
{
  ARegion *region = CTX_get_region(C);
  ScrArea *area = CTX_get_area(C);
  if (!region || !area || area->spacetype != SPACE_SEQ || region->regiontype != RGN_TYPE_WINDOW) {
    return SEQED_SIDE_BOTH;
  }
  // The region position is converted to the view's own horizontal scale, which is in frames and
  // can thus be compared with cfra.
  float x = 0.0f;
  UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &x, nullptr);
  return float(cfra) < x ? SEQED_SIDE_RIGHT : SEQED_SIDE_LEFT;
}

int seqed_cut_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  const int f = RNA_int_get(op->ptr, "frame");
  const int side = RNA_enum_get(op->ptr, "side");
  ListBase *level = seqed_edited_level(scene);
  ListBase pieces = {};
  const std::vector<Sequence *> made =
      seqed_cut_list(scene, level, &pieces, f, RNA_enum_get(op->ptr, "type"));
  // Without pieces there is nothing to link or rename. A meta trimmed in its stills also ends up
  // here without one, which is why the change is announced below in either case.
  if (pieces.first) {
    QVI_list_move_all_to_tail(level, &pieces);
    for (Sequence *seq : made) {
      seqed_unique_names_recursive(scene, seq);
    }
    if (side == SEQED_SIDE_LEFT || side == SEQED_SIDE_RIGHT) {
      seqed_for_each_nested(level, [&](Sequence *seq) {
        // With the left side kept and f 50, a piece from 50 to 80 loses its selection and one
        // ending at 50 keeps it; for the right side it is the other way round.
        const bool off = side == SEQED_SIDE_LEFT ? seq->startdisp >= f : seq->enddisp <= f;
        if (off) {
          seq->flag &= ~SEQED_SEL_BITS;
        }
      });
    }
    // The pieces were appended at the tail and may now stand behind effects, so the list is put in
    // order again.
    seq_list_sort_effects_last(scene);
  }
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

// Fills in the frame and side from the user's view and leaves the cut type as set. Exec reads
// nothing but the properties, so a script or a repeated run works without a mouse position.
int seqed_cut_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  Scene *scene = CTX_get_scene(C);
  const int cfra = scene ? scene->r.cfra : 0;
  RNA_int_set(op->ptr, "frame", cfra);
  RNA_enum_set(op->ptr, "side", seqed_mouse_side_of_frame(C, event, cfra));
  return seqed_cut_exec(C, op);
}

/* ---- duplicate, delete ---- */

int seqed_duplicate_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  ListBase *level = seqed_edited_level(scene);
  ListBase copies = {};
  seqed_duplicate_selected_recursive(scene, level, &copies, true);
  if (!copies.first) {
    return OPERATOR_CANCELLED;
  }
  // Taken before the move, which empties the list of copies. The copies end up as the tail of the
  // level, so walking from here to the end meets exactly them.
  auto *first = static_cast<Sequence *>(copies.first);
  QVI_list_move_all_to_tail(level, &copies);
  for (Sequence *seq = first; seq; seq = seq->next) {
    seqed_unique_names_recursive(scene, seq);
  }
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

// The copies are the selected strips once exec is done, so the transform operator started next
// moves them and not the originals. It receives the same property block, which is how mode reaches
// it.
int seqed_duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  seqed_duplicate_exec(C, op);
  RNA_int_set(op->ptr, "mode", 1);
  WM_operator_call_by_name(C, "TRANSFORM_OT_transform", WM_OP_INVOKE_REGION_WIN, op->ptr);
  return OPERATOR_FINISHED;
}

/* What a delete frees: the selected strips of the edited level with everything inside the
 * metas among them, and the effects left without an input. An effect's input may lie in another
 * level (the active strip taken while a meta was entered, a document), so effects of every level
 * are rewired, not only those of the edited one. */
struct DeleteSet {
  Scene *scene;
  // Compared by address in free_orphans to recognise the edited level during the walk over the
  // editor.
  ListBase *level;
  // Strips about to be freed, with more joining while effects are rewired. They must stay
  // allocated until the rewiring is over, because their types and inputs are still read.
  std::unordered_set<const Sequence *> doomed;
  std::unordered_set<const Sequence *> orphaned; /* effects doomed for want of inputs */

  bool has(const Sequence *seq) const { return doomed.count(seq) != 0; }

  // Freeing a meta frees its contents as well, so an effect elsewhere that reads one of the
  // children has to be rewired too.
  void add_with_children(Sequence *seq)
  {
    doomed.insert(seq);
    seqed_for_each_nested(&seq->seqbase, [&](const Sequence *child) { doomed.insert(child); });
  }

  /* The strip that stays in place of seq as an effect input, or null. */
  Sequence *surviving_input(Sequence *seq)
  {
    if (!seq) {
      return nullptr;
    }
    if (!(seq->type & SEQ_TYPE_EFFECT)) {
      return has(seq) ? nullptr : seq;
    }
    if (!has(seq)) {
      // The effect may be about to lose its own inputs, which the walk may not have handled yet.
      // Settling that first makes the result independent of the order in which effects are
      // visited.
      inputs_replace(seq);
      if (!has(seq)) {
        return seq;
      }
    }
    for (Sequence *input : {seq->seq1, seq->seq2, seq->seq3}) {
      if (Sequence *survivor = surviving_input(input)) {
        return survivor;
      }
    }
    return nullptr;
  }

  // Replaces doomed inputs by their survivors and dooms the effect itself when none is left.
  void inputs_replace(Sequence *seq)
  {
    Sequence *s1 = surviving_input(seq->seq1);
    Sequence *s2 = surviving_input(seq->seq2);
    Sequence *s3 = surviving_input(seq->seq3);
    const bool changed = s1 != seq->seq1 || s2 != seq->seq2 || s3 != seq->seq3;
    // This comes before the test for missing inputs, so an effect that never had an input compares
    // equal here and is not taken for an orphan.
    if (!changed) {
      return;
    }
    if (!s1 && !s2 && !s3) {
      doomed.insert(seq);
      orphaned.insert(seq);
      // The flag lets the final delete of the edited level, which goes by selection, free this
      // effect as well.
      seq->flag |= SEQ_SELECT;
      return;
    }
    // Empty slots are filled from the remaining inputs, so that none stays null. If B in the
    // second slot alone survives, all three slots get B.
    seq->seq1 = s1 ? s1 : (s2 ? s2 : s3);
    seq->seq2 = s2 ? s2 : (s1 ? s1 : s3);
    seq->seq3 = s3 ? s3 : (s1 ? s1 : s2);
    seq_update_changed(scene, seq, 1, 0);
  }

  /* Every effect of the editor that is not doomed itself. */
  void rewire_all()
  {
    seqed_for_each_nested(&scene->ed->seqbase, [&](Sequence *seq) {
      if ((seq->type & SEQ_TYPE_EFFECT) && !has(seq)) {
        inputs_replace(seq);
      }
    });
  }

  /* Frees the effects left without inputs, except in the edited level when skip_level (the
   * delete frees those with the selection); the contents of doomed metas go with their meta. */
  void free_orphans(ListBase *list, bool skip_level)
  {
    for_each_strip_safe(list, [&](Sequence *seq) {
      // The strip is gone after this branch, hence the early return. A doomed meta is not entered
      // below, because freeing it takes care of its children.
      if (orphaned.count(seq) && !(skip_level && list == level)) {
        QVI_list_unlink(list, seq);
        id_user_less(seq->ipo);
        seq_sequence_free(scene, seq);
        return;
      }
      if (seq->type == SEQ_TYPE_META && !has(seq)) {
        free_orphans(&seq->seqbase, skip_level);
      }
    });
  }
};

} // namespace

// Frees the strips in list that carry flag, or every strip when all is set. The contents of a
// freed meta go with it whatever their flags are. Effects that use these strips must be rewired or
// flagged beforehand, as inputs are not looked at here.
void seqed_delete_flagged_recursive(Scene *scene, ListBase *list, int flag, bool all)
{
  for_each_strip_safe(list, [&](Sequence *seq) {
    if (!all && !(seq->flag & flag)) {
      return;
    }
    if (seq->type == SEQ_TYPE_SOUND) {
      id_user_less(seq->sound);
    }
    QVI_list_unlink(list, seq);
    // Also holds for children reached by the recursion, so the active strip never points to freed
    // memory after a meta is deleted.
    if (scene->ed && scene->ed->act_seq == seq) {
      scene->ed->act_seq = nullptr;
    }
    if (seq->type == SEQ_TYPE_META) {
      seqed_delete_flagged_recursive(scene, &seq->seqbase, flag, true);
    }
    id_user_less(seq->ipo);
    seq_sequence_free(scene, seq);
  });
}

namespace
{

void level_bounds_update(Scene *scene, ListBase *level)
{
  seqed_for_each_strip(level, [&](Sequence *seq) { seq_update_bounds(scene, seq); });
}

/* Every entered meta, innermost first, takes its new length. */
void entered_metas_update(Scene *scene)
{
  // Entering a meta appends to this stack, so the last entry is the innermost. An outer meta spans
  // the inner one and needs the inner length to be settled first.
  for (auto *ms = static_cast<MetaStack *>(scene->ed->metastack.last); ms; ms = ms->prev) {
    if (ms->parseq->strip) {
      ms->parseq->strip->len = 0;
    }
    seq_update_bounds(scene, ms->parseq);
  }
}

int seqed_delete_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  ListBase *level = seqed_edited_level(scene);
  Sequence *active = seq_active_strip(scene);
  bool any = false;
  seqed_for_each_strip(level, [&](const Sequence *seq) { any |= (seq->flag & SEQ_SELECT) != 0; });
  // With nothing selected the operator ends before it touches or announces anything.
  if ((!active || !(active->flag & SEQ_SELECT)) && !any) {
    return OPERATOR_FINISHED;
  }
  // Runs while the effects are still linked to the strips that go away, ahead of the rewiring.
  seqed_for_each_strip(level, [&](Sequence *seq) {
    if (seq->flag & SEQ_SELECT) {
      seq_update_changed(scene, seq, 1, 0);
    }
  });
  DeleteSet doomed{scene, level, {}, {}};
  seqed_for_each_strip(level, [&](Sequence *seq) {
    if (seq->flag & SEQ_SELECT) {
      doomed.add_with_children(seq);
    }
  });
  doomed.rewire_all();
  // Orphans in other levels are freed here. Those in the edited level now carry SEQ_SELECT and go
  // with the next call, which also clears the active strip if it is one of them.
  doomed.free_orphans(&scene->ed->seqbase, true);
  seqed_delete_flagged_recursive(scene, level, SEQ_SELECT, false);
  // The edited level is settled first, since the length of each entered meta follows from what is
  // inside it.
  level_bounds_update(scene, level);
  entered_metas_update(scene);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

/* ---- separate images ---- */

int seqed_images_separate_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  const int step = RNA_int_get(op->ptr, "length");
  ListBase *level = seqed_edited_level(scene);
  /* The separated strips are freed once no effect takes them as input any more. */
  DeleteSet separated{scene, level, {}, {}};
  // Freeing waits until the walk and the rewiring are over, because the rewiring still reads the
  // type of these strips.
  std::vector<Sequence *> freed;
  for_each_strip_safe(level, [&](Sequence *seq) {
    // The strips made below join the same level and may be met by this walk. Their length of 1
    // makes the test skip them.
    if (!(seq->flag & SEQ_SELECT) || seq->type != SEQ_TYPE_IMAGE || seq->len <= 1 ||
        !seq->strip) {
      return;
    }
    // Taken out first, so that the old strip does not count as an obstacle when the new ones are
    // tested for overlap.
    QVI_list_unlink(level, seq);
    id_user_less(seq->ipo);
    seq->ipo = nullptr;
    const int first = seq_final_start(seq, 0), last = seq_final_end(seq, 0);
    int p = first;
    // The source advances by one image while the position advances by the chosen length.
    for (int f = first; f < last; f++, p += step) {
      /* A document's file list may be shorter than the strip claims. */
      const StripElem *elem = seq_stripelem_get(seq, f);
      if (!elem) {
        break;
      }
      Sequence *one = seq_sequence_new(level, p, seq->machine);
      one->type = SEQ_TYPE_IMAGE;
      one->len = 1;
      // One image and step - 1 repeats of it give a strip of step frames; the property's minimum
      // of 1 keeps this from going negative.
      one->endstill = step - 1;
      one->flag = seq->flag & ~(SEQ_LEFTSEL | SEQ_RIGHTSEL);
      one->strip = MEM_calloc_struct<Strip>("strip");
      one->strip->len = 1;
      one->strip->us = 1;
      QVI_str_copy_bounded(one->strip->dir, seq->strip->dir, 160);
      one->strip->stripdata = MEM_calloc_array<StripElem>(1, "stripelem");
      QVI_str_copy_bounded(one->strip->stripdata->name, elem->name, 80);
      seq_update_bounds(scene, one);
      one->flag &= ~SEQ_OVERLAP;
      if (seq_overlaps(level, one)) {
        seq_move_to_free_channel(level, one, scene);
      }
      seq_unique_name(&scene->ed->seqbase, one);
    }
    separated.doomed.insert(seq);
    freed.push_back(seq);
  });
  if (!freed.empty()) {
    separated.rewire_all();
    // Here orphans are freed in every level, the edited one included, since no delete by selection
    // follows as it does in the delete operator.
    separated.free_orphans(&scene->ed->seqbase, false);
  }
  for (Sequence *seq : freed) {
    seq_sequence_free(scene, seq);
  }
  seq_list_sort_effects_last(scene);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int images_separate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  return WM_operator_exec_with_redo_popup(C, op);
}

/* ---- meta strips ---- */

int seqed_meta_toggle_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  Editing *ed = scene->ed;
  Sequence *active = seq_active_strip(scene);
  if (active && active->type == SEQ_TYPE_META && (active->flag & SEQ_SELECT)) {
    auto *ms = MEM_calloc_struct<MetaStack>("metastack");
    QVI_list_push_back(&ed->metastack, ms);
    // The list that was edited until now is remembered in the stack entry, so nested metas are
    // left one level at a time.
    ms->oldbasep = ed->seqbasep;
    ms->parseq = active;
    ed->seqbasep = &active->seqbase;
    // The active strip now lies outside the edited level. With none set, the next toggle leaves
    // the meta unless another one inside it was picked.
    seq_set_active_strip(scene, nullptr);
  } else {
    auto *ms = static_cast<MetaStack *>(ed->metastack.last);
    if (!ms) {
      return OPERATOR_CANCELLED;
    }
    QVI_list_unlink(&ed->metastack, ms);
    ed->seqbasep = ms->oldbasep;
    // The contents may have changed while the meta was open, so the strips of the outer level get
    // fresh bounds.
    level_bounds_update(scene, ed->seqbasep);
    Sequence *meta = ms->parseq;
    MEM_free_block(ms);
    seq_set_active_strip(scene, meta);
    meta->flag |= SEQ_SELECT;
    seqed_meta_children_select(meta);
  }
  seq_sound_update_muting(scene, ed);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_meta_make_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  ListBase *level = seqed_edited_level(scene);
  // An effect and its inputs must end up on the same side of the new meta, so a selection that
  // splits them is refused before anything is changed.
  if (!seq_selection_is_isolated(level)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Please select all related strips");
    return OPERATOR_CANCELLED;
  }
  // The meta is linked into the level from the start and is selected, so the walk below has to
  // exclude it or it would be put into itself.
  Sequence *meta = seq_sequence_new(level, 1, 1);
  QVI_str_copy_bounded(meta->name + 2, "MetaStrip", sizeof(meta->name) - 2);
  meta->type = SEQ_TYPE_META;
  meta->flag = SEQ_SELECT;
  int channel = 1;
  for_each_strip_safe(level, [&](Sequence *seq) {
    if (seq != meta && (seq->flag & SEQ_SELECT)) {
      QVI_list_unlink(level, seq);
      QVI_list_push_back(&meta->seqbase, seq);
      // The meta takes the highest channel of its contents: strips on channels 2 and 4 give 4.
      channel = std::max(channel, seq->machine);
    }
  });
  meta->machine = channel;
  // Length follows from the children moved in above and is read into the strip data just below, so
  // this has to come between the two.
  seq_update_bounds(scene, meta);
  meta->strip = MEM_calloc_struct<Strip>("metastrip");
  meta->strip->len = meta->len;
  meta->strip->us = 1;
  seq_set_active_strip(scene, meta);
  // Tested after the children have left the level, so the room they occupied counts as free.
  if (seq_overlaps(level, meta)) {
    seq_move_to_free_channel(level, meta, scene);
  }
  seq_sound_update_muting(scene, scene->ed);
  seq_unique_name(&scene->ed->seqbase, meta);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

// Follows the inputs through effects over effects, so an indirect dependence counts as well. Null
// and strips that are not effects depend on nothing, and inputs must form no cycle.
bool seqed_strip_depends_on(const Sequence *seq, const Sequence *on)
{
  if (!seq || !(seq->type & SEQ_TYPE_EFFECT)) {
    return false;
  }
  for (const Sequence *input : {seq->seq1, seq->seq2, seq->seq3}) {
    if (input && (input == on || seqed_strip_depends_on(input, on))) {
      return true;
    }
  }
  return false;
}

/* seqed_delete_flagged_recursive on list and on the lists of the metas kept in it. */
void delete_flagged_everywhere(Scene *scene, ListBase *list, int flag)
{
  // Kept metas are entered first. A flagged one is passed over, since the delete below frees it
  // with all its contents.
  seqed_for_each_strip(list, [&](Sequence *seq) {
    if (seq->type == SEQ_TYPE_META && !(seq->flag & flag)) {
      delete_flagged_everywhere(scene, &seq->seqbase, flag);
    }
  });
  seqed_delete_flagged_recursive(scene, list, flag, false);
}

int seqed_meta_separate_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  Sequence *meta = scene ? seq_active_strip(scene) : nullptr;
  if (!meta || meta->type != SEQ_TYPE_META) {
    return OPERATOR_CANCELLED;
  }
  ListBase *level = seqed_edited_level(scene);
  // The children leave the meta before it is freed, otherwise they would go with it.
  QVI_list_move_all_to_tail(level, &meta->seqbase);
  /* Effects over the meta lose their input with it, in whatever level they are (an input may
   * lie in another level: the active strip taken while a meta was entered, a document). */
  seqed_for_each_nested(&scene->ed->seqbase, [&](Sequence *seq) {
    if (seqed_strip_depends_on(seq, meta)) {
      seq->flag |= SEQ_FLAG_DELETE;
    }
  });
  // Dependent effects were marked above while the meta still existed. From here on their inputs
  // may point to freed memory, so they are deleted by flag and their inputs are not followed.
  QVI_list_unlink(level, meta);
  seq_sequence_free(scene, meta);
  delete_flagged_everywhere(scene, &scene->ed->seqbase, SEQ_FLAG_DELETE);
  // Runs after the delete, so removed effects no longer take up channels. Unselected strips keep
  // their place and the selected ones make way.
  seqed_for_each_nested(level, [&](Sequence *seq) {
    if (seq->flag & SEQ_SELECT) {
      seq->flag &= ~SEQ_OVERLAP;
      if (seq_overlaps(level, seq)) {
        seq_move_to_free_channel(level, seq, scene);
      }
    }
  });
  seq_list_sort_effects_last(scene);
  seq_sound_update_muting(scene, scene->ed);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

/* ---- snap ---- */

int seqed_snap_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  /* Any int may come from a script; the strip's ends must still fit one. */
  const int frame = std::clamp(RNA_int_get(op->ptr, "frame"), -SEQ_FRAME_LIMIT, SEQ_FRAME_LIMIT);
  ListBase *level = seqed_edited_level(scene);
  // A lock holds a strip of depth 0 in place but not one inside a meta, which has to move along
  // with its selected parent.
  auto movable = [&](const Sequence *seq) {
    return (seq->flag & SEQ_SELECT) && (!(seq->flag & SEQ_LOCK) || seq->depth > 0);
  };
  seqed_for_each_nested(level, [&](Sequence *seq) {
    if (!movable(seq) || !seq_can_transform(seq)) {
      return;
    }
    if (seq->flag & (SEQ_LEFTSEL | SEQ_RIGHTSEL)) {
      // If both handles are selected, the left one is snapped. The clamp that follows is given
      // both handle flags.
      if (seq->flag & SEQ_LEFTSEL) {
        seq_set_final_start(seq, frame);
      } else {
        seq_set_final_end(seq, frame);
      }
      seq_handles_clamp(seq, seq->flag & SEQ_LEFTSEL, seq->flag & SEQ_RIGHTSEL);
    } else {
      // Puts the first visible frame on the target. For frame 200, a startofs of 5 gives start
      // 195, and ten leading stills without an offset give start 210.
      seq->start = frame - seq->startofs + seq->startstill;
    }
    seq_update_bounds(scene, seq);
  });
  // A second walk, so that overlaps are judged once the selected strips have reached their new
  // positions.
  seqed_for_each_nested(level, [&](Sequence *seq) {
    if (movable(seq)) {
      seq->flag &= ~SEQ_OVERLAP;
      /* A strip inside a meta makes room among its siblings. */
      ListBase *owner = seq_find_owner_list(level, seq);
      if (owner && seq_overlaps(owner, seq)) {
        seq_move_to_free_channel(owner, seq, scene);
      }
    } else if (seq->type & SEQ_TYPE_EFFECT) {
      // An unselected effect does not move by itself, but its range depends on inputs that may
      // just have moved. One selected input is reason enough, so the search stops there.
      for (const Sequence *input : {seq->seq1, seq->seq2, seq->seq3}) {
        if (input && (input->flag & SEQ_SELECT)) {
          seq_update_bounds(scene, seq);
          break;
        }
      }
    }
  });
  seq_list_sort_effects_last(scene);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_snap_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Scene *scene = CTX_get_scene(C);
  RNA_int_set(op->ptr, "frame", scene ? scene->r.cfra : 0);
  return seqed_snap_exec(C, op);
}

/* ---- mute, lock, reload, refresh ---- */

int mute_set(bContext *C, wmOperator *op, bool mute)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  const bool unselected = RNA_boolean_get(op->ptr, "unselected");
  seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *seq) {
    // The strip is skipped when its selection state equals the option: with unselected off, strips
    // that are not selected are skipped, and with it on, selected ones are. Locked strips keep
    // their state either way.
    if ((seq->flag & SEQ_LOCK) || bool(seq->flag & SEQ_SELECT) == unselected) {
      return;
    }
    seq->flag = mute ? (seq->flag | SEQ_MUTE) : (seq->flag & ~SEQ_MUTE);
  });
  seq_sound_update_muting(scene, scene->ed);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_mute_exec(bContext *C, wmOperator *op)
{
  return mute_set(C, op, true);
}

int seqed_unmute_exec(bContext *C, wmOperator *op)
{
  return mute_set(C, op, false);
}

// Acts on the selection in the edited level, including strips that are already locked, as
// unlocking could not work otherwise.
int lock_set(bContext *C, bool lock)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *seq) {
    if (seq->flag & SEQ_SELECT) {
      seq->flag = lock ? (seq->flag | SEQ_LOCK) : (seq->flag & ~SEQ_LOCK);
    }
  });
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_lock_exec(bContext *C, wmOperator *)
{
  return lock_set(C, true);
}

int seqed_unlock_exec(bContext *C, wmOperator *)
{
  return lock_set(C, false);
}

int seqed_reload_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *seq) {
    if (seq->flag & SEQ_SELECT) {
      seq_update_changed(scene, seq, 0, 1);
    }
  });
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_refresh_all_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // Starts from the top list and not the edited level, so a refresh inside a meta also covers the
  // strips outside it.
  seq_free_images(scene, &scene->ed->seqbase, 0);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

/* ---- swap, render size ---- */

Sequence *seqed_neighbour_find(Scene *scene, const Sequence *active, int side)
{
  Sequence *best = nullptr;
  int best_dist = FAR_AWAY;
  ListBase *level = seqed_edited_level(scene);
  for (auto *seq = static_cast<Sequence *>(level->first); seq; seq = seq->next) {
    if (seq == active || seq->machine != active->machine || seq->depth != active->depth) {
      continue;
    }
    int dist;
    if (side == SEQED_SIDE_LEFT) {
      if (seq->enddisp > active->startdisp) {
        continue;
      }
      // Measured from the far edge of the candidate. Strips in one channel that do not overlap
      // rank the same this way: for an active strip from 100 to 150, one from 60 to 90 gives 90
      // and one from 20 to 40 gives 130, so the nearer wins.
      dist = active->enddisp - seq->startdisp;
    } else {
      if (seq->startdisp < active->enddisp) {
        continue;
      }
      dist = seq->startdisp - active->enddisp;
      // A strip that touches the active one cannot be beaten, so the search ends.
      if (dist == 0) {
        return seq;
      }
    }
    if (dist < best_dist) {
      best_dist = dist;
      best = seq;
    }
  }
  return best;
}

// Such a strip gets its range from its inputs, so setting its start would not move it; the swap
// refuses it. Effects without inputs can be swapped like ordinary strips.
bool has_effect_links(const Sequence *seq)
{
  return seq_effect_input_count(seq->type) > 0 &&
         (seq->effectdata || seq->seq1 || seq->seq2 || seq->seq3);
}

// Expects a to the right of b and keeps the gap between them. With untrimmed strips, a from 100 to
// 150 and b from 60 to 90, a moves to 60 to 110 and b to 120 to 150, so the pair still spans 60 to
// 150.
void seqed_strips_swap(Scene *scene, Sequence *a, Sequence *b)
{
  const int as = a->startdisp, be = b->enddisp;
  a->start = b->start;
  seq_update_bounds(scene, a);
  // Reads the new enddisp of a, which is why its bounds are updated first, while as and be hold
  // positions from before the move.
  b->start = as + a->enddisp - be;
  seq_update_bounds(scene, b);
}

int seqed_swap_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  Sequence *active = scene ? seq_active_strip(scene) : nullptr;
  if (!active) {
    return OPERATOR_CANCELLED;
  }
  const int side = RNA_enum_get(op->ptr, "side");
  Sequence *n = seqed_neighbour_find(scene, active, side);
  if (!n || has_effect_links(n) || has_effect_links(active)) {
    return OPERATOR_CANCELLED;
  }
  // The strip on the right must be passed first: that is the active one when the neighbour lies to
  // its left, and the neighbour otherwise.
  if (side == SEQED_SIDE_LEFT) {
    seqed_strips_swap(scene, active, n);
  } else {
    seqed_strips_swap(scene, n, active);
  }
  ListBase *level = seqed_edited_level(scene);
  auto uses = [&](const Sequence *seq) {
    for (const Sequence *input : {seq->seq1, seq->seq2, seq->seq3}) {
      if (input && (input == active || input == n)) {
        return true;
      }
    }
    return false;
  };
  seqed_for_each_strip(level, [&](Sequence *seq) {
    if ((seq->type & SEQ_TYPE_EFFECT) && uses(seq)) {
      seq_update_bounds(scene, seq);
    }
  });
  // Kept apart from the walk above, so each effect is tested against the updated ranges of the
  // others.
  seqed_for_each_strip(level, [&](Sequence *seq) {
    if ((seq->type & SEQ_TYPE_EFFECT) && uses(seq) && seq_overlaps(level, seq)) {
      seq_move_to_free_channel(level, seq, scene);
    }
  });
  seq_list_sort_effects_last(scene);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_rendersize_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  Sequence *active = scene ? seq_active_strip(scene) : nullptr;
  // Only image and movie strips with a known positive size qualify; anything else leaves the
  // render size untouched.
  if (!active || (active->type != SEQ_TYPE_IMAGE && active->type != SEQ_TYPE_MOVIE) ||
      !active->strip || active->strip->orx <= 0 || active->strip->ory <= 0) {
    return OPERATOR_CANCELLED;
  }
  scene->r.xsch = active->strip->orx;
  scene->r.ysch = active->strip->ory;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_RENDER_OPTIONS, scene);
  return OPERATOR_FINISHED;
}

/* ---- copy, paste ---- */

void seqed_sound_clips_remove(Scene *scene, ListBase *list)
{
  // Duplicating a strip that has a sound clip adds another clip to the scene. Clipboard strips are
  // not on the timeline, so their clips are taken out again, inside metas too.
  seqed_for_each_strip(list, [&](Sequence *seq) {
    if (seq->type == SEQ_TYPE_META) {
      seqed_sound_clips_remove(scene, &seq->seqbase);
    }
    if (seq->scene_sound) {
      QKE_sound_remove_strip(scene, seq->scene_sound);
      seq->scene_sound = nullptr;
    }
  });
}

int seqed_copy_exec(bContext *C, wmOperator *op)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // The old clipboard is dropped before the selection is checked, so a refused copy leaves it
  // empty.
  seq_clipboard_free();
  ListBase *level = seqed_edited_level(scene);
  if (!seq_selection_is_isolated(level)) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Please select all related strips");
    return OPERATOR_CANCELLED;
  }
  // Without context the originals keep their selection and the copies carry it too. Paste depends
  // on that, since it runs the same function over the clipboard and copies selected strips only.
  seqed_duplicate_selected_recursive(scene, level, &seqed_clipboard, false);
  seqed_clipboard_frame = scene->r.cfra;
  seqed_sound_clips_remove(scene, &seqed_clipboard);
  return OPERATOR_FINISHED;
}

// A meta is shifted through its children, and its own range is then updated from them; adding the
// offset to its start as well is not needed. Other strips move by their start.
void seqed_strip_offset_time(Scene *scene, Sequence *seq, int offset)
{
  if (seq->type == SEQ_TYPE_META) {
    seqed_for_each_strip(&seq->seqbase,
                         [&](Sequence *child) { seqed_strip_offset_time(scene, child, offset); });
  } else {
    seq->start += offset;
  }
  seq_update_display_range(scene, seq);
}

int seqed_paste_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  // Creates the editing data if the scene has none, so strips can be pasted into a scene without a
  // sequence.
  if (!scene || !seq_editing_ensure(scene, 1)) {
    return OPERATOR_CANCELLED;
  }
  // Pasted strips arrive selected, so the old selection is cleared first and just the new strips
  // remain selected.
  seqed_deselect_all(scene);
  ListBase pasted = {};
  seqed_duplicate_selected_recursive(scene, &seqed_clipboard, &pasted, false);
  // Keeps the distance to the current frame: copied at frame 100 and pasted at 130, a strip that
  // started at 110 starts at 140.
  const int offset = scene->r.cfra - seqed_clipboard_frame;
  if (offset != 0) {
    seqed_for_each_strip(&pasted,
                         [&](Sequence *seq) { seqed_strip_offset_time(scene, seq, offset); });
  }
  // Read before the move empties the list. For an empty clipboard it is null and the loop below
  // does not run.
  auto *first = static_cast<Sequence *>(pasted.first);
  ListBase *level = seqed_edited_level(scene);
  QVI_list_move_all_to_tail(level, &pasted);
  for (Sequence *seq = first; seq; seq = seq->next) {
    seqed_unique_names_recursive(scene, seq);
    /* Pasted onto a strip of its channel, it goes to a free channel above. */
    if (seq_overlaps(level, seq)) {
      seq_move_to_free_channel(level, seq, scene);
    }
  }
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

/* ---- edit points ---- */

int frame_set(bContext *C, Scene *scene, int frame)
{
  // Staying on the same frame counts as cancelled and sends no notification, which is how the edit
  // point operators report that there is nowhere to go.
  if (frame == scene->r.cfra) {
    return OPERATOR_CANCELLED;
  }
  scene->r.cfra = frame;
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
  return OPERATOR_FINISHED;
}

// Goes to the nearest strip start after the current frame. If there is none, the end of a strip
// that starts right here is used. With strips from 10 to 20 and 30 to 45, repeated calls from 10
// stop at 30 and 45, then cancel.
int seqed_next_edit_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  const int c = scene->r.cfra;
  int target = c, best = FAR_AWAY;
  bool found = false;
  Sequence *starting_here = nullptr;
  seqed_for_each_strip(seqed_edited_level(scene), [&](Sequence *seq) {
    if (seq->startdisp > c && seq->startdisp - c < best) {
      best = seq->startdisp - c;
      target = seq->startdisp;
      found = true;
    }
    if (seq->startdisp == c) {
      starting_here = seq;
    }
  });
  if (!found && starting_here) {
    target = starting_here->enddisp;
  }
  return frame_set(C, scene, target);
}

// Only starts count as stops in this direction. With strips from 10 to 20 and 30 to 45, calls from
// 45 go to 30 and 10, then cancel.
int seqed_previous_edit_exec(bContext *C, wmOperator *)
{
  Scene *scene = seqed_editing_scene(C);
  ListBase *level = scene ? seqed_edited_level(scene) : nullptr;
  if (!level || !level->first) {
    return OPERATOR_CANCELLED;
  }
  const int c = scene->r.cfra;
  int best = FAR_AWAY;
  Sequence *hit = nullptr;
  seqed_for_each_strip(level, [&](Sequence *seq) {
    if (seq->startdisp < c && c - seq->startdisp < best) {
      best = c - seq->startdisp;
      hit = seq;
    }
  });
  if (!hit) {
    return OPERATOR_CANCELLED;
  }
  return frame_set(C, scene, hit->startdisp);
}

int confirm_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return WM_operator_invoke_confirm(C, op, event);
}

} // namespace

/* ---- operator types ---- */

void SEQUENCER_OT_cut(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Cut Strips", "SEQUENCER_OT_cut", "Cut the selected strips",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_invoke = seqed_cut_invoke;
  ot->on_exec = seqed_cut_exec;
  // The whole int range is open, since the cut returns without new pieces when the frame lies
  // outside the strips.
  RNA_def_int_prop(ot->props_struct, "frame", 0, INT_MIN, INT_MAX, "Frame",
                   "Frame where selected strips will be cut", INT_MIN, INT_MAX);
  RNA_def_enum(ot->props_struct, "type", cut_type_items, CUT_SOFT, "Type",
               "The type of cut operation to perform on strips");
  RNA_def_enum(ot->props_struct, "side", seqed_side_items, SEQED_SIDE_BOTH, "Side",
               "The side that remains selected after cutting");
}

void SEQUENCER_OT_mute(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Mute Strips", "SEQUENCER_OT_mute", "Mute selected strips",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_mute_exec;
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "Mute unselected rather than selected strips.");
}

void SEQUENCER_OT_unmute(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Un-Mute Strips", "SEQUENCER_OT_unmute",
                      "Un-Mute unselected rather than selected strips", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = seqed_unmute_exec;
  RNA_def_boolean_prop(ot->props_struct, "unselected", 0, "Unselected",
                       "UnMute unselected rather than selected strips.");
}

void SEQUENCER_OT_lock(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Lock Strips", "SEQUENCER_OT_lock",
                      "Lock the active strip so that it can't be transformed", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = seqed_lock_exec;
}

void SEQUENCER_OT_unlock(wmOperatorType *ot)
{
  seqed_operator_base(ot, "UnLock Strips", "SEQUENCER_OT_unlock",
                      "Unlock the active strip so that it can't be transformed",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_unlock_exec;
}

void SEQUENCER_OT_reload(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Reload Strips", "SEQUENCER_OT_reload", "Reload strips in the sequencer",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_reload_exec;
}

void SEQUENCER_OT_refresh_all(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Refresh Sequencer", "SEQUENCER_OT_refresh_all",
                      "Refresh the sequencer editor", seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_refresh_all_exec;
}

void SEQUENCER_OT_duplicate(wmOperatorType *ot)
{
  // The poll asks for a sequencer area only, so exec itself checks that the scene has editing
  // data.
  seqed_operator_base(ot, "Duplicate", "SEQUENCER_OT_duplicate", "Duplicate the selected strips",
                      seqed_poll_sequencer_area, REGISTER_UNDO);
  ot->on_invoke = seqed_duplicate_invoke;
  ot->on_exec = seqed_duplicate_exec;
  // Not read by the duplication; it is there to be handed to the transform operator, and invoke
  // sets it to 1 each time.
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, INT_MAX, "Mode", "", 0, INT_MAX);
}

void SEQUENCER_OT_delete(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Erase Strips", "SEQUENCER_OT_delete",
                      "Erase selected strips from the sequencer", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_invoke = confirm_invoke;
  ot->on_exec = seqed_delete_exec;
}

void SEQUENCER_OT_images_separate(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Separate Images", "SEQUENCER_OT_images_separate",
                      "On image sequences strips, it return a strip for each image",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_invoke = images_separate_invoke;
  ot->on_exec = seqed_images_separate_exec;
  // The lower limit of 1 matters, because exec derives the number of repeated frames as length -
  // 1.
  RNA_def_int_prop(ot->props_struct, "length", 1, 1, 1000, "Length", "Length of each frame", 1,
                   INT_MAX);
}

void SEQUENCER_OT_meta_toggle(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Toggle Meta Strip", "SEQUENCER_OT_meta_toggle",
                      "Toggle a metastrip (to edit enclosed strips)", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = seqed_meta_toggle_exec;
}

void SEQUENCER_OT_meta_make(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Make Meta Strip", "SEQUENCER_OT_meta_make",
                      "Group selected strips into a metastrip", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_invoke = confirm_invoke;
  ot->on_exec = seqed_meta_make_exec;
}

void SEQUENCER_OT_meta_separate(wmOperatorType *ot)
{
  seqed_operator_base(ot, "UnMeta Strip", "SEQUENCER_OT_meta_separate",
                      "Put the contents of a metastrip back in the sequencer", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_invoke = confirm_invoke;
  ot->on_exec = seqed_meta_separate_exec;
}

void SEQUENCER_OT_snap(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Snap strips", "SEQUENCER_OT_snap",
                      "Frame where selected strips will be snapped", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_invoke = seqed_snap_invoke;
  ot->on_exec = seqed_snap_exec;
  // Accepts any int, and exec clamps the value to the frame limit before it computes with it.
  RNA_def_int_prop(ot->props_struct, "frame", 0, INT_MIN, INT_MAX, "Frame",
                   "Frame where selected strips will be snapped", INT_MIN, INT_MAX);
}

void SEQUENCER_OT_next_edit(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Next Edit", "SEQUENCER_OT_next_edit", "Move frame to next edit point",
                      seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_next_edit_exec;
}

void SEQUENCER_OT_previous_edit(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Previous Edit", "SEQUENCER_OT_previous_edit",
                      "Move frame to previous edit point", seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_previous_edit_exec;
}

void SEQUENCER_OT_swap(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Swap Strip", "SEQUENCER_OT_swap",
                      "Swap active strip with strip to the left", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = seqed_swap_exec;
  // Offers left and right alone and defaults to right when the caller names no side.
  RNA_def_enum(ot->props_struct, "side", swap_side_items, SEQED_SIDE_RIGHT, "Side",
               "Side of the strip to swap");
}

void SEQUENCER_OT_rendersize(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Set Render Size", "SEQUENCER_OT_rendersize",
                      "Set render size and aspect from active sequence", seqed_poll_editing,
                      REGISTER_UNDO);
  ot->on_exec = seqed_rendersize_exec;
}

void SEQUENCER_OT_copy(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Copy", "SEQUENCER_OT_copy", "", seqed_poll_editing, REGISTER_UNDO);
  ot->on_exec = seqed_copy_exec;
}

void SEQUENCER_OT_paste(wmOperatorType *ot)
{
  // Polls for the area and not for editing data, because exec creates that data when it is absent.
  seqed_operator_base(ot, "Paste", "SEQUENCER_OT_paste", "", seqed_poll_sequencer_area,
                      REGISTER_UNDO);
  ot->on_exec = seqed_paste_exec;
}

/* NLA evaluation: picks a strip per track at a time, evaluates the picked strips into channels
 * with their influence and blend mode, then writes the channels. */

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"

#include "anim_intern.h"
#include "nla_eval_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"
#include "RNA_access.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "pose_types.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Turns the NLA tracks and the active action of an AnimData into property values at one time. Each
// track that takes part gives at most one strip, picked with its time and influence refreshed, and
// the active action joins last as a temporary strip. The picked strips are evaluated in that order
// into one channel set, where a value blends with what earlier strips left, so the order decides
// the result. Transitions and metas evaluate other strips into a temporary set and merge it with
// their own influence and blend mode. Properties are written once, after the last strip.
constexpr int NLASTRIP_FLAG_USR_TIME_CYCLIC = 0x80;
constexpr int NLASTRIP_FLAG_MUTED = 0x1000;
// This is the top bit of a 32-bit flag, hence unsigned here and the casts wherever it is tested,
// set or cleared.
constexpr unsigned NLASTRIP_FLAG_EDIT_TOUCHED = 0x80000000u;

bool nla_channels_hashed = true;

/* ---------------------------------------------------------------------- */
/* Channels                                                                */

static unsigned int nla_channel_hash(const void *key)
{
  const NlaEvalChannel *nec = static_cast<const NlaEvalChannel *>(key);
  uint64_t h = reinterpret_cast<uintptr_t>(nec->ptr.data);
  h = h * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(nec->prop);
  h = h * 0x9E3779B97F4A7C15ull ^ uint64_t(uint32_t(nec->index));
  // The result has 32 bits, so the upper half is folded in to let the high bits of the pointers
  // count too.
  return unsigned(h ^ (h >> 32));
}

static int nla_channel_compare(const void *a, const void *b)
{
  const NlaEvalChannel *x = static_cast<const NlaEvalChannel *>(a);
  const NlaEvalChannel *y = static_cast<const NlaEvalChannel *>(b);
  // Zero means equal. The same three fields feed the hash, so equal channels land in the same
  // bucket; the other fields of the pointer are ignored in both.
  return !(x->ptr.data == y->ptr.data && x->prop == y->prop && x->index == y->index);
}

void nla_channels_init(NlaEvalChannels *channels, bool hashed)
{
  channels->list.first = channels->list.last = nullptr;
  channels->hash = hashed ? QVI_ghash_create(nla_channel_hash, nla_channel_compare,
                                             "NlaEvalChannel hash")
                          : nullptr;
}

void nla_channels_free(NlaEvalChannels *channels)
{
  QVI_list_free_links(&channels->list);
  // The hash holds the same channel pointers as the list, whose links were just freed, so it is
  // deleted without callbacks for keys or values.
  if (channels->hash) {
    QVI_ghash_delete(channels->hash, nullptr, nullptr);
    channels->hash = nullptr;
  }
}

// A channel serves as its own hash key, so its data pointer, property and index must not change
// while it is linked.
static void nla_channel_link(NlaEvalChannels *channels, NlaEvalChannel *nec)
{
  QVI_list_push_back(&channels->list, nec);
  if (channels->hash) {
    QVI_ghash_insert(channels->hash, nec, nec);
  }
}

NlaEvalChannel *nla_channel_find(NlaEvalChannels *channels, const PointerRNA *ptr,
                                 PropertyRNA *prop, int index)
{
  if (channels->hash) {
    // A channel on the stack acts as the search key; just the fields used by the hash and the
    // comparison matter.
    NlaEvalChannel key = {};
    key.ptr = *ptr;
    key.prop = prop;
    key.index = index;
    return static_cast<NlaEvalChannel *>(QVI_ghash_lookup(channels->hash, &key));
  }
  for (NlaEvalChannel *nec = static_cast<NlaEvalChannel *>(channels->list.first); nec;
       nec = nec->next) {
    if (nec->ptr.data == ptr->data && nec->prop == prop && nec->index == index) {
      return nec;
    }
  }
  return nullptr;
}

// Resolves the curve's path from the given root and returns its channel. Null means that there is
// no path, that it does not resolve or that the property cannot be animated; callers then skip the
// curve.
NlaEvalChannel *nla_channel_verify(FCurve *fcu, NlaEvalChannels *channels, PointerRNA *ptr,
                                   short *r_newchan)
{
  *r_newchan = 0;
  if (!channels || !fcu->rna_path) {
    return nullptr;
  }
  PointerRNA new_ptr;
  PropertyRNA *prop;
  if (!RNA_path_resolve_to_property(ptr, fcu->rna_path, &new_ptr, &prop)) {
    if (anim_debug()) {
      std::printf("NLA Strip Eval: Cannot resolve path \n");
    }
    return nullptr;
  }
  if (!RNA_property_can_animate(&new_ptr, prop)) {
    if (anim_debug()) {
      std::printf("NLA Strip Eval: Property not animateable \n");
    }
    return nullptr;
  }
  return nla_channel_ensure(channels, &new_ptr, prop, fcu->array_index, r_newchan);
}

NlaEvalChannel *nla_channel_ensure(NlaEvalChannels *channels, const PointerRNA *ptr,
                                   PropertyRNA *prop, int index, short *r_newchan)
{
  NlaEvalChannel *nec = nla_channel_find(channels, ptr, prop, index);
  if (nec) {
    *r_newchan = 0;
    return nec;
  }
  nec = MEM_calloc_struct<NlaEvalChannel>("NlaEvalChannel");
  nec->ptr = *ptr;
  nec->prop = prop;
  nec->index = index;
  nla_channel_link(channels, nec);
  *r_newchan = 1;
  return nec;
}

// The first value for a channel is stored as it is, without influence or blend mode, because there
// is nothing below it to blend with. Later values are scaled and combined.
void nla_channel_accumulate(const NlaEvalStrip *nes, NlaEvalChannel *nec, short newchan,
                            float value)
{
  if (newchan) {
    nec->value = value;
    return;
  }
  float inf = nes->strip->influence;
  // The end strip of a transition fades in with the transition's time. With start value 10, end
  // value 20, time 0.25 and influence 1, replacing gives 20 * 0.25 + 10 * 0.75 = 12.5.
  if (nes->strip_mode == NES_TIME_TRANSITION_END) {
    inf *= nes->strip_time;
  }
  // Leaving early keeps the channel as it was; a multiply by a value scaled to zero would wipe it
  // out.
  if (anim_is_zero(inf)) {
    return;
  }
  value *= inf;
  switch (nes->strip->blendmode) {
    case NLASTRIP_MODE_ADD:
      nec->value += value;
      break;
    case NLASTRIP_MODE_SUBTRACT:
      nec->value -= value;
      break;
    case NLASTRIP_MODE_MULTIPLY:
      nec->value *= value;
      break;
    default:
      // Any other mode replaces by influence: value 8 at influence 0.25 over 4 gives 2 + 3 = 5.
      nec->value = value + nec->value * (1.0f - inf);
      break;
  }
}

// Empties the temporary set into the target set. A channel that the target already has is blended
// in and freed; an unknown one is moved over, not copied, and keeps its full value like any first
// value.
void nla_channels_merge(NlaEvalChannels *channels, NlaEvalChannels *tmp_channels,
                        const NlaEvalStrip *nes)
{
  NlaEvalChannel *nec = static_cast<NlaEvalChannel *>(tmp_channels->list.first);
  while (nec) {
    // The next link is read first because the node is either freed or linked into another list
    // below.
    NlaEvalChannel *next = nec->next;
    NlaEvalChannel *target = nla_channel_find(channels, &nec->ptr, nec->prop, nec->index);
    if (target) {
      nla_channel_accumulate(nes, target, 0, nec->value);
      QVI_list_unlink(&tmp_channels->list, nec);
      MEM_free_block(nec);
    }
    else {
      QVI_list_unlink(&tmp_channels->list, nec);
      nla_channel_link(channels, nec);
    }
    nec = next;
  }
  // The list is empty by now, so this drops just the temporary hash. Its entries may point at
  // freed channels, which is why no lookup in it may follow the loop.
  nla_channels_free(tmp_channels);
}

void nla_channels_write(NlaEvalChannels *channels)
{
  /* Only data-access writes run here, so ID-property groups change only by their stores. */
  RNA_idprop_index_begin();
  for (NlaEvalChannel *nec = static_cast<NlaEvalChannel *>(channels->list.first); nec;
       nec = nec->next) {
    PointerRNA *ptr = &nec->ptr;
    PropertyRNA *prop = nec->prop;
    // An array count of zero marks a single value, which is written without the channel's index.
    const bool array = RNA_property_array_count(ptr, prop) != 0;
    const int whole = anim_value_to_int(nec->value);
    switch (RNA_property_value_type(prop)) {
      case PROP_BOOLEAN:
        if (array) {
          RNA_property_boolean_write_index(ptr, prop, nec->index, whole);
        }
        else {
          RNA_property_boolean_write(ptr, prop, whole);
        }
        break;
      case PROP_INT:
        if (array) {
          RNA_property_int_write_index(ptr, prop, nec->index, whole);
        }
        else {
          RNA_property_int_write(ptr, prop, whole);
        }
        break;
      case PROP_ENUM:
        RNA_property_enum_write(ptr, prop, whole);
        break;
      case PROP_FLOAT:
        if (array) {
          RNA_property_float_write_index(ptr, prop, nec->index, nec->value);
        }
        else {
          RNA_property_float_write(ptr, prop, nec->value);
        }
        break;
      default:
        break;
    }
  }
  RNA_idprop_index_end();
}

/* ---------------------------------------------------------------------- */
/* Controls and picking                                                    */

float nlastrip_influence_at(NlaStrip *strip, float ctime)
{
  // Negative blend lengths are turned positive in the strip itself, so the change outlasts this
  // call.
  strip->blendin = std::fabs(strip->blendin);
  strip->blendout = std::fabs(strip->blendout);
  // The blend-in is tested first and wins where both blends cover the time. With start 10 and
  // blend-in 4, frame 11 gives 0.25 and frame 10 gives 0, which makes picking drop the strip
  // there.
  if (strip->blendin >= ANIM_FLT_EPSILON && ctime <= strip->start + strip->blendin) {
    return std::fabs(ctime - strip->start) / strip->blendin;
  }
  if (strip->blendout >= ANIM_FLT_EPSILON && ctime >= strip->end - strip->blendout) {
    return std::fabs(strip->end - ctime) / strip->blendout;
  }
  return 1.0f;
}

/* The strip's own curves, evaluated on the strip through its data-access type. The pointer has
 * no owning data block, and the general write refuses every property of such a pointer as not
 * animatable, so the curves write the strip's float properties here themselves. */
static void nlastrip_eval_own_curves(NlaStrip *strip, float ctime)
{
  PointerRNA strip_ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("NlaStrip"), strip, &strip_ptr);
  for (FCurve *fcu = static_cast<FCurve *>(strip->fcurves.first); fcu; fcu = fcu->next) {
    if (fcu->flag & (FCURVE_MUTED | FCURVE_DISABLED)) {
      continue;
    }
    QKE_fcurve_calculate(fcu, ctime);
    PointerRNA ptr;
    PropertyRNA *prop;
    if (!fcu->rna_path || !RNA_path_resolve_to_property(&strip_ptr, fcu->rna_path, &ptr, &prop)) {
      continue;
    }
    // Anything but a single animatable float is skipped, so a curve whose path names another kind
    // of property leaves the strip unchanged.
    if (RNA_property_value_type(prop) == PROP_FLOAT && RNA_property_array_count(&ptr, prop) == 0 &&
        (RNA_property_flags_get(prop) & PF_ANIMATABLE)) {
      RNA_property_float_write(&ptr, prop, fcu->curval);
    }
  }
}

// Refreshes the strip's stored time and influence for ctime. The computed values come first, so
// the strip's own curves can overwrite them, and the cyclic wrap comes last because it works on
// the time those curves may have set.
void nlastrip_update_controls(NlaStrip *strip, float ctime)
{
  if (!(strip->flag & NLASTRIP_FLAG_USR_TIME)) {
    strip->strip_time = QKE_nlastrip_time(strip, ctime, NLATIME_CONVERT_EVAL);
  }
  if (!(strip->flag & NLASTRIP_FLAG_USR_INFLUENCE)) {
    strip->influence = nlastrip_influence_at(strip, ctime);
  }
  if (strip->fcurves.first) {
    nlastrip_eval_own_curves(strip, ctime);
  }
  if ((strip->flag & NLASTRIP_FLAG_USR_TIME) && (strip->flag & NLASTRIP_FLAG_USR_TIME_CYCLIC)) {
    strip->strip_time = std::fmod(strip->strip_time - strip->actstart,
                                  strip->actend - strip->actstart);
  }
}

// Picks at most one strip and returns a new record for it, or null. The record goes into list when
// one is given; otherwise the caller has to free it. The strips must be in time order, since the
// search stops at the first one that settles the answer.
NlaEvalStrip *nlastrips_strip_at_time(ListBase *list, ListBase *strips, short index, float ctime)
{
  NlaStrip *estrip = nullptr;
  short side = 0;
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    const float lo = std::fmin(strip->start, strip->end);
    const float hi = std::fmax(strip->start, strip->end);
    // Both ends count as inside, so where two strips touch, the earlier one in the list is picked.
    if (ctime >= lo && ctime <= hi) {
      estrip = strip;
      side = NES_TIME_WITHIN;
      break;
    }
    // The time lies before this strip. Before the first strip, just a full hold reaches backwards;
    // in a gap, the previous strip is held unless it extends to nothing.
    if (ctime < strip->start) {
      if (strip == strips->first) {
        if (strip->extendmode == NLASTRIP_EXTEND_HOLD) {
          estrip = strip;
          side = NES_TIME_BEFORE;
        }
      }
      else {
        NlaStrip *prev = strip->prev;
        if (prev->extendmode != NLASTRIP_EXTEND_NOTHING) {
          estrip = prev;
          side = NES_TIME_AFTER;
        }
      }
      break;
    }
    if (ctime > strip->end && strip == strips->last) {
      if (strip->extendmode != NLASTRIP_EXTEND_NOTHING) {
        estrip = strip;
        side = NES_TIME_AFTER;
      }
      break;
    }
  }
  // The muted test follows the choice, so a muted strip gives nothing at its times and no
  // neighbour takes its place.
  if (!estrip || (estrip->flag & NLASTRIP_FLAG_MUTED)) {
    return nullptr;
  }
  switch (side) {
    case NES_TIME_BEFORE:
      // A held strip is evaluated at its nearest edge, so its time stays fixed however far away
      // ctime is.
      nlastrip_update_controls(estrip, estrip->start);
      break;
    case NES_TIME_AFTER:
      nlastrip_update_controls(estrip, estrip->end);
      break;
    default:
      nlastrip_update_controls(estrip, ctime);
      break;
  }
  if (estrip->influence <= 0.0f) {
    return nullptr;
  }
  switch (estrip->type) {
    case NLASTRIP_TYPE_CLIP:
      if (!estrip->act) {
        return nullptr;
      }
      break;
    // A transition reads the stored time and influence of its neighbours when it is evaluated.
    // They are set here at the frames where it meets them: the previous strip at its start and the
    // next at its end.
    case NLASTRIP_TYPE_TRANSITION:
      if (!estrip->prev || !estrip->next) {
        return nullptr;
      }
      nlastrip_update_controls(estrip->prev, estrip->start);
      nlastrip_update_controls(estrip->next, estrip->end);
      break;
    default:
      break;
  }
  NlaEvalStrip *nes = MEM_calloc_struct<NlaEvalStrip>("NlaEvalStrip");
  nes->strip = estrip;
  nes->strip_mode = side;
  nes->track_index = index;
  nes->strip_time = estrip->strip_time;
  if (list) {
    QVI_list_push_back(list, nes);
  }
  return nes;
}

/* ---------------------------------------------------------------------- */
/* Strip evaluation                                                        */

/* The strip's modifiers followed by the outer ones, linked in place for one call. */
struct NlaModifierJoin {
  ListBase *own;
  ListBase *outer;
  ListBase joined;
  // Set just when both lists had modifiers and were spliced; otherwise unjoining has nothing to
  // undo.
  bool linked;
};

// Builds one list without copying: joined shares its nodes with the two source lists and is valid
// until the unjoin. If one list is empty, the other's ends are used and no node is touched.
static void nla_modifiers_join(NlaModifierJoin *join, ListBase *own, ListBase *outer)
{
  join->own = own;
  join->outer = outer;
  join->linked = false;
  if (!outer || !outer->first) {
    join->joined = *own;
    return;
  }
  if (!own->first) {
    join->joined = *outer;
    return;
  }
  FModifier *own_last = static_cast<FModifier *>(own->last);
  FModifier *outer_first = static_cast<FModifier *>(outer->first);
  own_last->next = outer_first;
  outer_first->prev = own_last;
  join->joined.first = own->first;
  join->joined.last = outer->last;
  join->linked = true;
}

// Cuts the splice again. Without this, a walk over the strip's own modifiers would run on into the
// outer ones. Joins nest through transitions and metas, and the inner ones must come apart first.
static void nla_modifiers_unjoin(NlaModifierJoin *join)
{
  if (!join->linked) {
    return;
  }
  FModifier *own_last = static_cast<FModifier *>(join->own->last);
  FModifier *outer_first = static_cast<FModifier *>(join->outer->first);
  own_last->next = nullptr;
  outer_first->prev = nullptr;
}

static void nlastrip_eval_action(PointerRNA *ptr, NlaEvalChannels *channels, ListBase *modifiers,
                                 NlaEvalStrip *nes)
{
  NlaStrip *strip = nes->strip;
  if (!strip->act) {
    return;
  }
  NlaModifierJoin join;
  nla_modifiers_join(&join, &strip->modifiers, modifiers);
  // Modifiers may shift the time at which the curves are read, while the value modifiers below
  // still get the strip's unshifted time.
  const float evaltime = QKE_fmodifiers_time(&join.joined, nullptr, 0.0f, strip->strip_time);
  /* Paths naming ID properties find them through the index; a driver may run a script, so the
   * index is left while a driven curve is evaluated. */
  RNA_idprop_index_begin();
  for (FCurve *fcu = static_cast<FCurve *>(strip->act->curves.first); fcu; fcu = fcu->next) {
    if ((fcu->flag & (FCURVE_MUTED | FCURVE_DISABLED)) || (fcu->grp && (fcu->grp->flag & 0x10))) {
      continue;
    }
    if (fcu->driver) {
      RNA_idprop_index_end();
    }
    float value = QKE_fcurve_value_at(fcu, evaltime);
    QKE_fmodifiers_value(&join.joined, fcu, &value, strip->strip_time);
    if (fcu->driver) {
      RNA_idprop_index_begin();
    }
    short newchan;
    NlaEvalChannel *nec = nla_channel_verify(fcu, channels, ptr, &newchan);
    if (nec) {
      nla_channel_accumulate(nes, nec, newchan, value);
    }
  }
  RNA_idprop_index_end();
  nla_modifiers_unjoin(&join);
}

static void nlastrip_eval_transition(PointerRNA *ptr, NlaEvalChannels *channels,
                                     ListBase *modifiers, NlaEvalStrip *nes)
{
  NlaStrip *strip = nes->strip;
  NlaStrip *s1 = strip->prev, *s2 = strip->next;
  // A reversed transition runs from the next strip to the previous one.
  if (strip->flag & NLASTRIP_FLAG_REVERSE) {
    s1 = strip->next;
    s2 = strip->prev;
  }
  NlaModifierJoin join;
  nla_modifiers_join(&join, &strip->modifiers, modifiers);
  NlaEvalChannels tmp_channels;
  // The temporary set follows the target set in using a hash or a plain scan.
  nla_channels_init(&tmp_channels, channels->hash != nullptr);
  // The copies keep the transition's strip_time, which weights the end strip, but name a neighbour
  // as the strip to evaluate.
  NlaEvalStrip tmp_nes = *nes;
  tmp_nes.strip = s1;
  tmp_nes.strip_mode = NES_TIME_TRANSITION_START;
  // The start strip has to come first: its values enter the empty set unscaled, and the end strip
  // then fades over them.
  nlastrip_eval(ptr, &tmp_channels, &join.joined, &tmp_nes);
  tmp_nes = *nes;
  tmp_nes.strip = s2;
  tmp_nes.strip_mode = NES_TIME_TRANSITION_END;
  nlastrip_eval(ptr, &tmp_channels, &join.joined, &tmp_nes);
  nla_modifiers_unjoin(&join);
  nla_channels_merge(channels, &tmp_channels, nes);
}

static void nlastrip_eval_meta(PointerRNA *ptr, NlaEvalChannels *channels, ListBase *modifiers,
                               NlaEvalStrip *nes)
{
  NlaStrip *strip = nes->strip;
  NlaModifierJoin join;
  nla_modifiers_join(&join, &strip->modifiers, modifiers);
  // A meta's strip_time is a fraction of its length. From 20 to 60, a fraction of 0.25 gives frame
  // 30, and the child strips are searched at that frame.
  const float evaltime = strip->start + (strip->end - strip->start) * strip->strip_time;
  NlaEvalStrip *tmp_nes = nlastrips_strip_at_time(nullptr, &strip->strips, -1, evaltime);
  if (tmp_nes) {
    NlaEvalChannels tmp_channels;
    nla_channels_init(&tmp_channels, channels->hash != nullptr);
    nlastrip_eval(ptr, &tmp_channels, &join.joined, tmp_nes);
    nla_channels_merge(channels, &tmp_channels, nes);
    // No list was passed to the pick, so this record is owned here.
    MEM_free_block(tmp_nes);
  }
  nla_modifiers_unjoin(&join);
}

void nlastrip_eval(PointerRNA *ptr, NlaEvalChannels *channels, ListBase *modifiers,
                   NlaEvalStrip *nes)
{
  NlaStrip *strip = nes->strip;
  if (!strip) {
    return;
  }
  /* A strip reached again while it is being evaluated (a cycle of metas or transitions). */
  if (unsigned(strip->flag) & NLASTRIP_FLAG_EDIT_TOUCHED) {
    return;
  }
  // The mark stays on the strip while everything below it runs. Each path through the switch has
  // to reach the line that clears it, or later evaluations would skip the strip.
  strip->flag = int(unsigned(strip->flag) | NLASTRIP_FLAG_EDIT_TOUCHED);
  switch (strip->type) {
    case NLASTRIP_TYPE_CLIP:
      nlastrip_eval_action(ptr, channels, modifiers, nes);
      break;
    case NLASTRIP_TYPE_TRANSITION:
      nlastrip_eval_transition(ptr, channels, modifiers, nes);
      break;
    case NLASTRIP_TYPE_META:
      nlastrip_eval_meta(ptr, channels, modifiers, nes);
      break;
    default:
      break;
  }
  strip->flag = int(unsigned(strip->flag) & ~NLASTRIP_FLAG_EDIT_TOUCHED);
}

/* ---------------------------------------------------------------------- */
/* The stack                                                               */

void animsys_eval_nla(PointerRNA *ptr, AnimData *adt, float ctime)
{
  ListBase estrips = {nullptr, nullptr};
  bool has_strips = false;
  short track_index = 0;
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt;
       nlt = nlt->next, track_index++) {
    if ((adt->flag & 0x4) && (nlt->flag & NLATRACK_DISABLED)) {
      // The first disabled track ends the walk instead of being skipped. Entering tweak mode
      // disables the active track and all after it, so just the tracks before it contribute.
      break;
    }
    if (nlt->flag & NLATRACK_MUTED) {
      continue;
    }
    if ((adt->flag & 0x1) && !(nlt->flag & NLATRACK_SOLO)) {
      continue;
    }
    // Noted even when no strip is picked at this time, because it decides whether the active
    // action takes the direct route or goes through the stack.
    if (nlt->strips.first) {
      has_strips = true;
    }
    NlaEvalStrip *nes = nlastrips_strip_at_time(&estrips, &nlt->strips, track_index, ctime);
    if (nes) {
      nes->track = nlt;
    }
  }
  // Declared outside the block because the picked record keeps a pointer to it until the strips
  // have been evaluated.
  NlaStrip dummy = {};
  if (adt->action && !(adt->flag & 0x1)) {
    // With no strips on the tracks that take part there is nothing to blend with, so the action is
    // evaluated directly.
    if (!has_strips) {
      animsys_eval_action(ptr, adt->action, adt->remap, ctime);
      QVI_list_free_links(&estrips);
      return;
    }
    dummy.act = adt->action;
    dummy.remap = adt->remap;
    QKE_action_key_range(adt->action, &dummy.actstart, &dummy.actend, 1);
    dummy.start = dummy.actstart;
    // An action with a single keyed frame would give a strip without length, so it gets one frame.
    dummy.end = anim_is_zero(dummy.actstart - dummy.actend) ? dummy.actstart + 1.0f
                                                            : dummy.actend;
    dummy.blendmode = adt->act_blendmode;
    dummy.extendmode = adt->act_extendmode;
    dummy.influence = adt->act_influence;
    /* Marked as animated influence so that picking keeps the record's influence: an action at
     * influence 0 then contributes nothing. */
    dummy.flag = NLASTRIP_FLAG_USR_INFLUENCE;
    ListBase dummy_list = {&dummy, &dummy};
    // Added last, so the action blends over the result of the tracks.
    nlastrips_strip_at_time(&estrips, &dummy_list, -1, ctime);
  }
  if (!estrips.first) {
    return;
  }
  NlaEvalChannels channels;
  nla_channels_init(&channels, nla_channels_hashed);
  for (NlaEvalStrip *nes = static_cast<NlaEvalStrip *>(estrips.first); nes; nes = nes->next) {
    nlastrip_eval(ptr, &channels, nullptr, nes);
  }
  // Writing after the loop means that properties receive the finished blend and not the value of
  // each strip in turn.
  nla_channels_write(&channels);
  nla_channels_free(&channels);
  QVI_list_free_links(&estrips);
}

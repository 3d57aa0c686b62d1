/* NLA tracks and strips: creation, time mapping, free space and order, meta strips, active and
 * solo tracks, automatic blends, unique names, tweak mode and pushing an action down; the strip
 * setters of the data-access properties "frame_start" and "frame_end". Freeing and copying come
 * from the geometry kernel's QKE_nla.h. Main thread only. */
#pragma once

#include "anim_types.h"
#include "listbase_types.h"

struct PointerRNA;
struct bAction;

NlaTrack *QKE_nlatrack_create(AnimData *adt, NlaTrack *prev);
NlaStrip *QKE_nlastrip_create(bAction *act);
NlaStrip *QKE_nla_add_action_strip(AnimData *adt, bAction *act);

NlaStrip *QKE_nlastrip_duplicate(const NlaStrip *strip);
NlaTrack *QKE_nlatrack_duplicate(const NlaTrack *track);
void QKE_nlatracks_duplicate(ListBase *dst, const ListBase *src);
void QKE_nlastrip_release(ListBase *strips, NlaStrip *strip);
void QKE_nlatrack_release(ListBase *tracks, NlaTrack *track);
void QKE_nlatracks_release(ListBase *tracks);

/* mode: 0 evaluation, 1 scene time to action time without repeats, 2 action time to scene
 * time. */
#define NLATIME_CONVERT_EVAL 0
#define NLATIME_CONVERT_UNMAP 1
#define NLATIME_CONVERT_MAP 2
float QKE_nlastrip_time(NlaStrip *strip, float time, short mode);
float nlastrip_time_clip(NlaStrip *strip, float time, short mode);
float nlastrip_time_fraction(NlaStrip *strip, float time, short mode);
float QKE_nla_tweak_time_remap(AnimData *adt, float time, short mode);

int QKE_nlastrips_has_space(ListBase *strips, float start, float end);
int QKE_nlatrack_has_space(NlaTrack *track, float start, float end);
void QKE_nlastrips_sort(ListBase *strips);
void QKE_nlatrack_sort(NlaTrack *track);
int QKE_nlastrips_insert(ListBase *strips, NlaStrip *strip);
int QKE_nlatrack_insert_strip(NlaTrack *track, NlaStrip *strip);
int QKE_nlastrip_overlaps_window(const NlaStrip *strip, float min, float max);
void QKE_nlastrip_fit_length(NlaStrip *strip);

void QKE_nlastrips_group_selected(ListBase *strips, short temporary);
void QKE_nlastrips_ungroup_meta(ListBase *strips, NlaStrip *meta);
void QKE_nlastrips_ungroup_metas(ListBase *strips, short only_selected, short only_temporary);
void QKE_nlameta_fit_children(NlaStrip *meta);

NlaTrack *QKE_nlatrack_active(ListBase *tracks);
NlaStrip *QKE_nlatrack_active_strip(NlaTrack *track);
void QKE_nla_set_active_strip(AnimData *adt, NlaStrip *strip);
void QKE_nlatrack_toggle_solo(AnimData *adt, NlaTrack *track);

void QKE_nlastrip_ensure_control_curves(NlaStrip *strip);
void QKE_nlastrip_make_name_unique(AnimData *adt, NlaStrip *strip);
void QKE_nlastrip_auto_blend(NlaTrack *track, NlaStrip *strip);
void QKE_nla_validate(AnimData *adt);

int QKE_nla_tweak_enter(AnimData *adt);
void QKE_nla_tweak_exit(AnimData *adt);
void QKE_nla_action_pushdown(AnimData *adt);

/* The setters of the strip properties "frame_start" and "frame_end" (ptr->data is the strip);
 * the data-access definitions of NLA strips bind them. */
void rna_NlaStrip_start_frame_set(PointerRNA *ptr, float value);
void rna_NlaStrip_end_frame_set(PointerRNA *ptr, float value);

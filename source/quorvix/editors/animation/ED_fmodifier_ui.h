/* The F-curve modifier interface shared by the graph and NLA editors: the panel template of one
 * modifier, envelope control-point editing and the process-wide modifier copy buffer. Main
 * thread. */
#pragma once

struct EnumPropertyItem;
struct FCM_EnvelopeData;
struct FModifier;
struct ID;
struct ListBase;
struct uiLayout;

/* One modifier: its header (expand, active, kind, mute, delete) and, expanded, its settings. */
void ANIM_fmodifier_panel_draw(uiLayout *layout, ID *id, ListBase *modifiers, FModifier *fcm);

/* The modifier kinds of an operator's "type" property. */
extern const EnumPropertyItem ANIM_fmodifier_type_items[];

/* Empties the modifier copy buffer (also at exit). */
void ANIM_fmodifier_buffer_free(void);
/* Appends duplicates of the list's modifiers (only the active one with active_only) to the
 * buffer: 1 when something went in. The buffer is not emptied first. */
int ANIM_fmodifiers_copy_to_buffer(ListBase *modifiers, bool active_only);
/* Appends inactive duplicates of the buffer (after freeing the list's own with replace): 1 when
 * something was pasted. */
int ANIM_fmodifiers_paste_from_buffer(ListBase *modifiers, bool replace);
/* The buffer, for inspection. */
const ListBase *ANIM_fmodifier_buffer(void);

/* The index of frame among count points sorted by time, *r_found set on a match within 0.0001
 * frame; the insertion index otherwise. */
int binarysearch_fcm_envelopedata_index(int count, const FCM_EnvelopeData *array, float frame,
                                        bool *r_found);
/* A point {min -1, max 1} at frame unless one is there already; 1 when added. */
int ANIM_fmodifier_envelope_point_add(FModifier *fcm, float frame);
/* Removes point index; the last point takes the array with it. */
void ANIM_fmodifier_envelope_point_delete(FModifier *fcm, int index);
/* Points read from a document, sorted by time so the search holds; false when the modifier has
 * a count without points (the count is then cleared). */
bool ANIM_fmodifier_envelope_validate(FModifier *fcm);

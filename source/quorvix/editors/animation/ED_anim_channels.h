/* Channel kinds as rows: each kind's descriptor says how its row is coloured, indented, named
 * and iconed and where the bits of its settings live. Drawing, channel buttons and channel
 * operators reach every kind through these. Main thread. */
#pragma once

struct AnimFilterContext;
struct FCurve;
struct ID;
struct bAnimListElem;

/* The user settings of a channel. */
enum {
  ACHANNEL_SETTING_SELECT = 0,
  ACHANNEL_SETTING_PROTECT = 1,
  ACHANNEL_SETTING_MUTE = 2,
  ACHANNEL_SETTING_EXPAND = 3,
  ACHANNEL_SETTING_VISIBLE = 4,
  ACHANNEL_SETTING_SOLO = 5,
};

/* Ways of changing a setting; TOGGLE is resolved by the caller first. */
enum {
  ACHANNEL_SETFLAG_CLEAR = 0,
  ACHANNEL_SETFLAG_ADD = 1,
  ACHANNEL_SETFLAG_INVERT = 2,
  ACHANNEL_SETFLAG_TOGGLE = 3,
};

/* Row label buffers hold this many bytes. */
#define ANIM_CHAN_NAME_SIZE 256

struct AnimChannelTypeInfo {
  const char *name;
  void (*backdrop_color)(AnimFilterContext *ac, bAnimListElem *ale, float r_color[3]);
  void (*draw_backdrop)(AnimFilterContext *ac, bAnimListElem *ale, float ymin, float ymax);
  short (*get_indent)(AnimFilterContext *ac, bAnimListElem *ale);
  short (*get_offset)(AnimFilterContext *ac, bAnimListElem *ale);
  /* Writes at most ANIM_CHAN_NAME_SIZE bytes. */
  void (*name_get)(bAnimListElem *ale, char *name);
  int (*icon_get)(bAnimListElem *ale);
  short (*has_setting)(AnimFilterContext *ac, bAnimListElem *ale, int setting);
  int (*setting_flag)(AnimFilterContext *ac, int setting, short *r_negative);
  void *(*setting_ptr)(bAnimListElem *ale, int setting, short *r_size);
};

/* The element's descriptor, or null (no element, kinds without one, kinds outside 0..29). */
const AnimChannelTypeInfo *ANIM_channel_typeinfo_get(bAnimListElem *ale);
/* The descriptor of a kind code, or null. */
const AnimChannelTypeInfo *ANIM_channel_typeinfo_of_kind(int kind);
/* 1 on, 0 off, -1 when the setting is unavailable for this element here. */
short ANIM_channel_setting_get(AnimFilterContext *ac, bAnimListElem *ale, int setting);
/* mode 0 clear, 1 set, 2 flip (negative settings the other way); unavailable: nothing. */
void ANIM_channel_setting_set(AnimFilterContext *ac, bAnimListElem *ale, int setting, short mode);
/* An F-curve's display name into a buffer of ANIM_CHAN_NAME_SIZE bytes; the icon. */
int graph_fcurve_label(char *name, ID *owner_id, FCurve *fcu);
/* Releases the descriptor table (at exit); it is built again on next use. */
void ANIM_channel_typeinfo_free(void);

/* ---- channel editing ---- */

struct ListBase;
struct wmKeyConfig;

/* Over the visible channels with headers: mode 1 selects, 2 flips, others clear; with test and
 * anything selected, clears. Active bits always go. */
void ANIM_channels_deselect_all(AnimFilterContext *ac, void *data, int datatype, bool test,
                                short mode);
/* Makes channel the only active one of its kind (group, F-curve, NLA track) in the list filter
 * gives. */
void ANIM_channel_active_set(AnimFilterContext *ac, void *data, int datatype, int filter,
                             void *channel, int kind);
/* Carries a setting's new value from ale to its parents and children in list. */
void ANIM_channel_setting_flush(AnimFilterContext *ac, ListBase *list, bAnimListElem *ale,
                                int setting, short value);
/* A click on channel row index (mode 1 replace, 8 extend, -1 children only); the notifier's
 * data part, 0 when nothing reacted. */
int mouse_anim_channels(AnimFilterContext *ac, int channel_index, short selectmode);
/* Sets setting with mode (3 toggles) on the visible channels, only the selected ones when asked,
 * flushing each change through the hierarchy when asked. */
void animchannels_setting_apply(AnimFilterContext *ac, int setting, short mode, bool onlysel,
                                bool flush);
/* The rows from ymin to ymax (view coordinates) selected (select) or deselected. */
void animchannels_border_apply(AnimFilterContext *ac, float ymin, float ymax, bool select);
/* Deletes the selected groups with all their curves and the selected curves; false in
 * shape-key mode. */
bool animchannels_delete(AnimFilterContext *ac);
/* Graph editor: only the selected channels stay visible. */
void animchannels_visibility_set(AnimFilterContext *ac);
/* Graph editor: the selected channels are hidden when any is visible, else shown. */
void animchannels_visibility_toggle(AnimFilterContext *ac);
/* The row index at view height y. */
int anim_channel_row_at(float view_y);

void ED_anim_channels_operatortypes(void);
void ED_anim_channels_keymap_define(wmKeyConfig *keyconf);

/* ---- rows ---- */

struct uiBlock;

/* Draws one channel row between ymin and ymax (view units) in the channel region. */
void ANIM_channel_draw(AnimFilterContext *ac, bAnimListElem *ale, float yminc, float ymaxc);
/* Adds the row's toggles and value slider to block. */
void ANIM_channel_draw_widgets(AnimFilterContext *ac, bAnimListElem *ale, uiBlock *block,
                               float yminc, float ymaxc);
/* Whether the editor of ac shows value sliders on curve rows. */
bool ANIM_channel_sliders_shown(const AnimFilterContext *ac);
/* Width of the right-hand band of toggles and slider of a row. */
short ANIM_channel_right_band_width(AnimFilterContext *ac, bAnimListElem *ale);

struct bContext;
/* Takes the selection of bones, strips and compositing nodes over into the groups and F-curves
 * that animate them. */
void ANIM_sync_channels_to_data(const bContext *C);

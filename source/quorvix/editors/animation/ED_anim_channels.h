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

/* The NLA editor (space type 13, "NLA"): for every animated data block its NLA tracks as rows of
 * strips over time, with the block's active action as an action line below them. Main thread. */
#pragma once

#include <cstddef>

struct AnimData;
struct AnimFilterContext;
struct ARegion;
struct ScrArea;
struct SpaceLink;
struct SpaceNla;
struct NlaStrip;
struct View2D;
struct bAction;
struct bAnimListElem;
struct bContext;
struct wmKeyConfig;
struct wmNoticeEntry;
struct wmWindowManager;

/* SpaceNla.flag */
#define SNLA_DRAWTIME 0x4
#define SNLA_NODRAWCFRANUM 0x10
#define SNLA_NOSTRIPCURVES 0x20
#define SNLA_NOREALTIMEUPDATES 0x40

/* NlaStrip.flag bits the editor reads beyond the schema's. */
#define NLASTRIP_FLAG_ACTIVE 0x1
#define NLASTRIP_FLAG_TWEAKUSER 0x10
#define NLASTRIP_FLAG_USR_TIME_CYCLIC 0x80
#define NLASTRIP_FLAG_AUTO_BLENDS 0x400
#define NLASTRIP_FLAG_MUTED 0x1000
#define NLASTRIP_FLAG_TEMP_META (1 << 30)
/* AnimData.flag: tweak-mode keys edited without NLA mapping. */
#define ADT_NLA_EDIT_NOMAP 0x8

/* Row layout in view units. */
#define NLACHANNEL_STEP 26.0f
#define NLACHANNEL_HEIGHT_HALF 12.0f
#define NLACHANNEL_FIRST (-24.0f)
#define NLACHANNEL_TOT_HEIGHT(count) (NLACHANNEL_STEP * float(count) + 48.0f)
#define NLA_HEADER_HEIGHT 26
#define NLA_CHANNEL_WIDTH 200
#define NLA_BUTTONS_WIDTH 200

/* Fills the editors' registry slot of the NLA editor and its slot of the transform system. */
void ED_nla_hooks_install(void);
/* Registers the space type with its main, header, channel and buttons region types. */
void ED_spacetype_nla(void);

SpaceLink *nla_space_new(const bContext *C);
void nla_space_free(SpaceLink *sl);
void nla_space_init(wmWindowManager *wm, ScrArea *area);
SpaceLink *nla_space_duplicate(SpaceLink *sl);
/* The area's buttons region, inserted (hidden) after the main region when missing; null
 * without a main region. */
ARegion *nla_buttons_region_ensure(ScrArea *area);

/* Listener decisions, apart so that they are testable. */
enum { NLA_SPACE_NOTHING = 0, NLA_SPACE_REFRESH = 1, NLA_SPACE_REDRAW = 2 };
int nla_space_notice_effect(const wmNoticeEntry *note);
bool nla_main_region_listens(const wmNoticeEntry *note);
bool nla_channel_region_listens(const wmNoticeEntry *note);
bool nla_buttons_region_listens(const wmNoticeEntry *note);

void nla_operatortypes(void);
/* Ensures the "NLA Generic", "NLA Channels" and "NLA Editor" keymaps. */
void nla_keymap(wmKeyConfig *keyconf);

/* Every editable animation data block of the context validated: auto blends, extend modes. */
void nla_validate_all(AnimFilterContext *ac);

/* ---- Drawing ---- */

void nla_main_region_draw(const bContext *C, ARegion *region);
void nla_channel_region_draw(const bContext *C, ARegion *region);
void nla_draw_tracks_region(AnimFilterContext *ac, SpaceNla *snla, ARegion *region);
void nla_draw_channel_region_list(const bContext *C, AnimFilterContext *ac, SpaceNla *snla,
                                  ARegion *region);
void nla_strip_draw_body(AnimData *adt, NlaStrip *strip, SpaceNla *snla, View2D *v2d, float ymin,
                         float ymax);
void nla_strip_queue_label(NlaStrip *strip, View2D *v2d, float ymin, float ymax);
void nla_strip_draw_control_curves(NlaStrip *strip, float ymin, float ymax);

/* ---- Layout (no GL) ---- */

/* True when the row centred at y reaches into the view's vertical range. */
bool nla_row_visible(const View2D *v2d, float y);
void nla_strip_body_colour(const NlaStrip *strip, const AnimData *adt, float r_rgb[3]);
void nla_actionline_colour(const AnimData *adt, const bAction *act, float r_rgba[4]);

/* The extension bands of a strip: before its start (the view's left edge to start) and after its
 * end (to the next strip's start or the view's right edge). */
struct NlaExtendBands {
  bool before, after;
  float before_x0, before_x1, after_x0, after_x1;
};
NlaExtendBands nla_strip_extend_bands(const NlaStrip *strip, const View2D *v2d);
/* Frames of the repeat lines of an action clip, at most max; a repeat length of zero or less
 * gives none. */
int nla_strip_repeat_lines(const NlaStrip *strip, float *r_frames, int max);
/* The strip's label ("%s | %.2f %s %.2f", or "Temp-Meta | ..."), cut to len. */
void nla_strip_label(const NlaStrip *strip, char *buf, size_t len);
/* The action line's name: "ActAction: <name>" without the two-letter code, or "<No Action>". */
void nla_actionline_name(const bAction *act, char *buf, size_t len);

/* How a channel row is laid out: its background shade and where its icon starts. */
struct NlaChannelLayout {
  bool drawn_here; /* NLA track or action line; other rows go to the shared channel drawing */
  float offset;    /* x of the special icon */
  int shade;       /* track background shade of the theme's header colour */
  int special_icon, mute_icon, lock_icon; /* 0: not drawn */
  int tweak_icons[2]; /* action line: pin and edit icons in tweak mode, else freeze and 0 */
};
NlaChannelLayout nla_channel_layout(const bAnimListElem *ale);

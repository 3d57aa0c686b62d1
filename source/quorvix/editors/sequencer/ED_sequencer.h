/* The sequencer editor (space type 8, "Sequencer") and the sound space (11, "Sound"): the space
 * data and regions, their listeners and drop boxes, the view types and view operators, and the
 * preview of the composited frame with its scopes. The timeline drawing and the strip operators
 * come with the rest of the editor. Main thread only. */
#pragma once

struct ARegion;
struct bContext;
struct ImBuf;
struct Scene;
struct ScrArea;
struct SpaceLink;
struct SpaceSeq;
struct wmDragData;
struct wmEvent;
struct wmNoticeEntry;
struct wmWindowManager;

/* SpaceSeq.view */
#define SEQ_VIEW_SEQUENCE 1
#define SEQ_VIEW_PREVIEW 2
#define SEQ_VIEW_SEQUENCE_PREVIEW 3

/* SpaceSeq.mainb */
#define SEQ_DRAW_IMG_IMBUF 1
#define SEQ_DRAW_IMG_WAVEFORM 2
#define SEQ_DRAW_IMG_VECTORSCOPE 3
#define SEQ_DRAW_IMG_HISTOGRAM 4

/* SpaceSeq.flag */
#define SEQ_DRAWFRAMES 1
#define SEQ_MARKER_TRANS 2
#define SEQ_DRAW_COLOR_SEPARATED 4
#define SEQ_DRAW_SAFE_MARGINS 8
#define SEQ_NO_DRAW_CFRANUM 32

/* Registration. */

void ED_spacetype_sequencer(void);
void ED_spacetype_sound(void);
/* Fills the editor registry's slots and the data access layer's view-type update. */
void ED_sequencer_hooks_install(void);

/* Space. */

SpaceLink *seqed_space_create(const bContext *C);
SpaceLink *sndspace_create(const bContext *C);
/* The area's buttons region, inserted hidden after its header when missing; null without
 * either. */
ARegion *seqed_buttons_region_ensure(ScrArea *area);
/* Shows and hides the main and preview regions for view 1, 2 or 3 and sets the area up again. */
void seqed_view_regions_apply(bContext *C, int view);

/* Whether each region kind redraws for a notifier. */
bool seqed_main_region_listens(const wmNoticeEntry *note);
bool seqed_buttons_region_listens(const wmNoticeEntry *note);

bool seqed_image_drop_poll(bContext *C, wmDragData *drag, const wmEvent *event);
bool seqed_movie_drop_poll(bContext *C, wmDragData *drag, const wmEvent *event);
bool seqed_sound_drop_poll(bContext *C, wmDragData *drag, const wmEvent *event);

/* View operators. */

int seqed_view_all_exec(bContext *C, struct wmOperator *op);
int seqed_view_selected_exec(bContext *C, struct wmOperator *op);
void seqed_operatortypes(void);

/* Preview. */

/* The preview region's drawing of scene's current frame as space shows it. */
void seqed_preview_draw(const bContext *C, Scene *scene, ARegion *region, SpaceSeq *space);
/* The requested frame size and the view size for the display mode at a proxy size; false when
 * nothing is drawn (proxy size NONE). */
bool seqed_preview_sizes(const Scene *scene, const SpaceSeq *space, int *r_width, int *r_height,
                         float *r_viewx, float *r_viewy, int *r_proxy);

/* Scopes: new RGBA byte images the caller releases, from a frame with pixels of its kind. */

ImBuf *seqed_scope_zebra(const ImBuf *frame, int percent);
ImBuf *seqed_scope_luma_waveform(const ImBuf *frame);
ImBuf *seqed_scope_rgb_parade(const ImBuf *frame);
ImBuf *seqed_scope_vectorscope(const ImBuf *frame);
ImBuf *seqed_scope_histogram(const ImBuf *frame);
void seqed_scope_rgb_to_uv(float r, float g, float b, float *r_u, float *r_v);
/* A (2 size + 1)-pixel square at the colour's vectorscope position; black is drawn red. */
void seqed_scope_vector_point_draw(unsigned char r, unsigned char g, unsigned char b, ImBuf *ibuf,
                                   int width, int height, int size);

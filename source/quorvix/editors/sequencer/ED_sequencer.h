/* The sequencer editor (space type 8, "Sequencer") and the sound space (11, "Sound"): the space
 * data and regions, their listeners and drop boxes, the view types and view operators, and the
 * preview of the composited frame with its scopes, the timeline and strip selection. Main thread
 * only. */
#pragma once

struct ARegion;
struct bContext;
struct ImBuf;
struct ListBase;
struct Scene;
struct ScrArea;
struct SpaceLink;
struct Sequence;
struct SpaceSeq;
struct View2D;
struct rctf;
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

void seqed_space_type_register(void);
void sndspace_type_register(void);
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
void seqed_operatortypes_register(void);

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

/* Timeline. */

/* The main region's drawing of the edited level. */
void seqed_timeline_draw(const bContext *C, ARegion *region);
void seqed_strip_color_get(const Sequence *seq, const Scene *scene, unsigned char r_col[3]);
/* The strip's body: its stills' content edge or its shown range, channel + 0.2 .. + 0.8. */
void seqed_strip_rect_get(const Sequence *seq, rctf *r_rect);
/* tot spans every strip of the edited level and the scene's frames, at least 8 channels. */
void seqed_timeline_total_rect_update(Scene *scene, View2D *v2d);
/* The text of a strip's label (empty for kinds without one). */
void seqed_strip_label_text(const Sequence *seq, char *buf, int buf_len);

/* Selection: Sequence.flag bits SEQ_SELECT, SEQ_LEFTSEL, SEQ_RIGHTSEL. */

#define SEQED_SIDE_LEFT 1
#define SEQED_SIDE_RIGHT 2
#define SEQED_SIDE_BOTH 3

/* Clears the three bits on the edited level and the metas nested in it. */
void seqed_deselect_all(Scene *scene);
/* A meta's children, nested too, follow its selection (none while a handle is selected). */
void seqed_meta_children_select(Sequence *seq);
/* The strip under region pixel mval and the handle there (0 none, 1 start, 2 end). */
Sequence *seqed_nearest_strip_find(Scene *scene, const View2D *v2d, int *r_hand,
                                   const int mval[2]);
/* The strip touching seq on side on its channel; sel -1 any, 0 unselected, 1 selected. */
Sequence *seqed_touching_neighbour_find(Scene *scene, const Sequence *seq, int side, int sel);
void seqed_surrounding_handles_select(Scene *scene, Sequence *seq);
void seqed_channel_side_select(ListBase *list, int side, int frame, int channel);
void seqed_linked_time_select(ListBase *list, const Sequence *seq);
/* Grows (or shrinks) the selection by touching neighbours; true when something changed. */
bool seqed_select_more_less(Scene *scene, bool grow, bool linked);

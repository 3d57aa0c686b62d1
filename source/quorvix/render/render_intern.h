/* Operations shared by the renderer's own files: frame initialisation, the settings check, the
 * thread count, sample tables and the temporary-file folder. */
#pragma once

struct RenderLayer;
struct RenderStatsInfo;
struct RenderResult;
struct RenderSession;
struct ReportList;
struct Scene;
struct SampleTables;
struct SceneRenderLayer;

/* Initialises the session for a frame of scene; 1 when it may render, 0 when refused (reported
 * through on_error). With anim_step only the rendered rectangle is replaced. */
int render_init_from_scene(RenderSession *re, Scene *scene, SceneRenderLayer *srl, unsigned int lay,
                           int anim_step);
/* 1 when the settings may render, else 0 after calling on_error with the reason. */
int render_settings_check(RenderSession *re);
/* Stores the thread count in the settings' threads (override, processors or the settings'). */
void render_thread_count_init(RenderSession *re);
/* 0 while the scattering gathering pass renders for a preview, else 1. */
int render_display_update_enabled(const RenderSession *re);
/* The layer at the settings' active index, else the first; null for none. */
RenderLayer *render_active_layer(const RenderSession *re, RenderResult *rr);
/* Points render_active at re for a stage that renders (parts, bake, preprocessing). */
void render_session_activate(RenderSession *re);

/* Sub-sample weights seen from neighbour (dx, dy); returns their total. */
float sample_weights(const RenderSession *re, float weights[16], int dx, int dy);
/* Rebuilds the session's jitter tables and, with oversampling, its sample tables. */
void sample_tables_make(RenderSession *re);
void sample_tables_free(RenderSession *re);
void jitter_init(RenderSession *re);
/* The centroid entry of every non-empty mask of count sub-samples at the given positions. */
void sample_centre_masks_fill(SampleTables *st, const float jitter[][2], int count);

/* The console statistics line (without its line feed) into out. */
void render_stats_line_format(const RenderStatsInfo *rs, char *out, int out_size);

/* Creates path exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600) inside the per-user
 * temporary folder, removing an earlier file of that name; the descriptor, or -1 with a line
 * on stderr. */
int render_temp_file_create(const char *path);

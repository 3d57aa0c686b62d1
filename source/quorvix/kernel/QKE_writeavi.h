/* Movie output: the writer of a movie output type, started once, given every rendered frame and
 * ended, and the frame server, which hands rendered frames to another program over HTTP as PPM
 * images and tells the render loop which frame to render next.
 *
 * One movie at a time: the writer and the server state are process-wide and belong to the render
 * loop's thread. Failures are added to the reports as errors (null reports print them). */
#pragma once

struct RenderData;
struct ReportList;

/* The movie file's path built from the settings: at least this many bytes. */
#define QKE_MOVIE_PATH_LEN 240

struct MovieWriterHandle {
  /* 1 started, 0 failed (reported). */
  int (*start)(RenderData *rd, int width, int height, ReportList *reports);
  /* The 32-bit RGBA pixels (rows bottom first) of frame; 1 appended, 0 failed. */
  int (*append_frame)(RenderData *rd, int frame, const unsigned int *pixels, int width,
                      int height, ReportList *reports);
  void (*end)(void);
  /* The frame a client asked for, or -1; null for writers that follow the frame range. */
  int (*next_requested_frame)(RenderData *rd, ReportList *reports);
  void (*make_path)(char *out, const RenderData *rd);
};

/* The frame server's operations for output type 25, the AVI writer's for every other one. */
MovieWriterHandle QKE_movie_handle_for_type(int imtype);
/* The movie path of the settings' output type into out (QKE_MOVIE_PATH_LEN bytes). */
void QKE_movie_make_path(char *out, const RenderData *rd);

/* The AVI writer: JPEG frames for output type 16, uncompressed ones otherwise. */
void QKE_avi_make_path(char *out, const RenderData *rd);
int QKE_avi_start(RenderData *rd, int width, int height, ReportList *reports);
int QKE_avi_append_frame(RenderData *rd, int frame, const unsigned int *pixels, int width,
                         int height, ReportList *reports);
void QKE_avi_end(void);

/* The frame server, listening on 127.0.0.1 at the preference's frame-server port. */
int QKE_frameserver_start(RenderData *rd, int width, int height, ReportList *reports);
/* Waits up to a second for a client and up to ten for its request. */
int QKE_frameserver_next_frame(RenderData *rd, ReportList *reports);
int QKE_frameserver_append_frame(RenderData *rd, int frame, const unsigned int *pixels, int width,
                                 int height, ReportList *reports);
void QKE_frameserver_end(void);

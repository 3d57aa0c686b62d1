/* The movie writers of the frame pipeline: the kernel's AVI writer and the frame server, one
 * animation at a time. */
#pragma once

struct RenderData;
struct ReportList;
struct Scene;

/* A movie writer: start, append, end and, for the frame server only, next frame. */
struct RE_MovieWriter {
  int (*start)(Scene *scene, RenderData *rd, int width, int height, ReportList *reports);
  int (*append)(RenderData *rd, int frame, const unsigned int *pixels, int width, int height,
                ReportList *reports);
  void (*end)(void);
  int (*next_frame)(RenderData *rd, ReportList *reports);
};

/* The writer of a movie output type (raw or JPEG AVI, the frame server), null for the movie
 * formats not built. */
const RE_MovieWriter *re_movie_writer_get(int imtype);

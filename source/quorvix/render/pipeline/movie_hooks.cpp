/* The renderer's movie slot filled with the kernel's movie writers: the AVI writer and the frame
 * server. One writer serves one animation at a time. */
#include "RE_hooks.h"
#include "HOOK_registry.h"
#include "RE_pipeline.h"

#include "QKE_writeavi.h"

static MovieWriterHandle re_movie_handle = {};

static int re_movie_start(Scene * /*scene*/, RenderData *rd, int width, int height,
                          ReportList *reports)
{
  return re_movie_handle.start(rd, width, height, reports);
}

static int re_movie_append(RenderData *rd, int frame, const unsigned int *pixels, int width,
                           int height, ReportList *reports)
{
  return re_movie_handle.append_frame(rd, frame, pixels, width, height, reports);
}

static void re_movie_end(void)
{
  re_movie_handle.end();
}

static int re_movie_next_frame(RenderData *rd, ReportList *reports)
{
  return re_movie_handle.next_requested_frame(rd, reports);
}

static const RE_MovieWriter *re_movie_writer_get(int imtype)
{
  static RE_MovieWriter writer;
  re_movie_handle = QKE_movie_handle_for_type(imtype);
  writer.start = re_movie_start;
  writer.append = re_movie_append;
  writer.end = re_movie_end;
  writer.next_frame = re_movie_handle.next_requested_frame ? re_movie_next_frame : nullptr;
  return &writer;
}

void RE_movie_hooks_install(void)
{
  HOOK_SET(RE_movie_hooks, writer_get, re_movie_writer_get);
}

/* The kernel's movie writers behind the frame pipeline: the AVI writer and the frame server. One
 * writer serves one animation at a time. */
#include "movie_writer.h"
#include "RE_pipeline.h"

#include "QKE_image_format.h"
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

const RE_MovieWriter *re_movie_writer_get(int imtype)
{
  /* The kernel hands every movie type to its AVI writer; only these are what they say. */
  if (imtype != QKE_IMTYPE_AVIRAW && imtype != QKE_IMTYPE_AVIJPEG &&
      imtype != QKE_IMTYPE_FRAMESERVER) {
    return nullptr;
  }
  static RE_MovieWriter writer;
  re_movie_handle = QKE_movie_handle_for_type(imtype);
  writer.start = re_movie_start;
  writer.append = re_movie_append;
  writer.end = re_movie_end;
  writer.next_frame = re_movie_handle.next_requested_frame ? re_movie_next_frame : nullptr;
  return &writer;
}

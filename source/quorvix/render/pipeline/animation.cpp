/* Still frames and animations: the frame loop with skipping and placeholders, saving every frame
 * as an image file, a multilayer file or a movie frame, and the frame server's requests.
 *
 * Output files are written under a temporary name beside the target and renamed into place, so
 * a failed write never leaves a truncated frame. Placeholders are created only where no file is
 * (never through a symbolic link), and a break deletes a placeholder only when this run made it
 * and it is still empty: the output path of a downloaded document can neither overwrite nor
 * delete the user's files. */

#include "RE_engine.h"
#include "HOOK_registry.h"
#include "QKE_displist.h"
#include "QKE_image.h"
#include "QKE_key.h"
#include "convert.h"
#include "RE_hooks.h"
#include "RE_raytrace.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "convert_curves.h"
#include "halo.h"
#include "occlusion.h"
#include "particles.h"
#include "strand.h"
#include "render_intern.h"
#include "movie_writer.h"
#include "render_pipeline.h"
#include "shadow_buffers.h"
#include "speed_vectors.h"
#include "sss.h"
#include "volume_precache.h"
#include "volumetric.h"
#include "texture_slots.h"
#include "zbuf.h"

#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QKE_mball.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_error.h"

#include "scene_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int R_NO_OVERWRITE = 0x400000;
constexpr int R_TOUCH = 0x800000;
constexpr int R_OPENEXR_PREVIEW = 0x4;

/* The movie writer of the output type: null for image types; for a movie type whose format is
 * not built, null with *missing set. */
static const RE_MovieWriter *movie_writer_get(int imtype, bool *missing)
{
  *missing = false;
  if (!QKE_imtype_is_movie(imtype)) {
    return nullptr;
  }
  const RE_MovieWriter *mh = re_movie_writer_get(imtype);
  if (!mh || !mh->start || !mh->append || !mh->end) {
    *missing = true;
    return nullptr;
  }
  return mh;
}

/* "%.2d:%.2d:%.2d.%.2d" from one hour up, else "%.2d:%.2d.%.2d". */
static void render_time_text(char *out, size_t size, double seconds)
{
  if (seconds < 0.0) {
    seconds = 0.0;
  }
  const int hundredths = int(seconds * 100.0) % 100;
  const int total = int(seconds);
  const int hours = total / 3600, minutes = (total / 60) % 60, secs = total % 60;
  if (hours) {
    std::snprintf(out, size, "%.2d:%.2d:%.2d.%.2d", hours, minutes, secs, hundredths);
  }
  else {
    std::snprintf(out, size, "%.2d:%.2d.%.2d", minutes, secs, hundredths);
  }
}

/* A temporary name beside path: "<path>.tmp<pid>". */
static bool temp_path_beside(char *out, size_t size, const char *path)
{
  const int n = std::snprintf(out, size, "%s.tmp%ld", path, long(getpid()));
  return n > 0 && size_t(n) < size;
}

/* Removes the temporary file of a failed save, keeping the failure's errno for its report. */
static void temp_discard(const char *tmp)
{
  const int failure = errno;
  unlink(tmp);
  errno = failure;
}

static int rename_into_place(const char *tmp, const char *path)
{
  if (std::rename(tmp, path) != 0) {
    std::fprintf(stderr, "%s: cannot rename into place: %s\n", path, std::strerror(errno));
    temp_discard(tmp);
    return 0;
  }
  return 1;
}

/* "Render error: cannot save <name>" on standard error, with errno's reason when the failed
 * write left one. */
static void render_save_error(const char *name, int errnum)
{
  std::fflush(stdout);
  QVI_error_print(nullptr, errnum, "Render error: cannot save %s\n", name);
}

static int image_write_safely(Scene *scene, ImBuf *ibuf, const char *path, int imtype,
                              int subimtype, int quality)
{
  char tmp[1100];
  if (!temp_path_beside(tmp, sizeof(tmp), path)) {
    std::fprintf(stderr, "%s: name too long for the temporary file\n", path);
    errno = ENAMETOOLONG;
    return 0;
  }
  errno = 0;
  if (!QKE_image_buffer_write(scene, ibuf, tmp, imtype, subimtype, quality)) {
    temp_discard(tmp);
    return 0;
  }
  return rename_into_place(tmp, path);
}

int render_result_save(ReportList *reports, RenderSession *re, Scene *scene,
                       const RE_MovieWriter *mh)
{
  RenderData &rd = re->settings;
  int ok = 1;
  RenderResult rres;
  RE_result_image_acquire(re, &rres);

  if (mh) {
    unsigned int *pixels = rres.bytes_rgba;
    unsigned int *temp = nullptr;
    if (!pixels) {
      temp = MEM_calloc_array<unsigned int>(size_t(re->width) * size_t(re->height),
                                            "temp 32 bits rect");
      RE_result_get_rgba32(re, temp);
      pixels = temp;
    }
    ok = mh->append(&rd, scene->r.cfra, pixels, re->width, re->height, reports);
    if (temp) {
      MEM_free_block(temp);
    }
    std::printf("Append frame %d", scene->r.cfra);
  }
  else {
    char name[240];
    QKE_image_path_make_frame(name, rd.pic, scene->r.cfra, rd.imtype,
                              (rd.scemode & R_EXTENSION) != 0);
    if (rd.imtype == QKE_IMTYPE_MULTILAYER) {
      if (re->result) {
        char tmp[1100];
        const bool named = temp_path_beside(tmp, sizeof(tmp), name);
        errno = named ? 0 : ENAMETOOLONG;
        ok = named && RE_result_write_multilayer(re->result, tmp, rd.quality, reports);
        if (named && !ok) {
          temp_discard(tmp);
        }
        ok = ok ? rename_into_place(tmp, name) : 0;
        if (ok) {
          std::printf("Saved: %s", name);
        }
        else {
          render_save_error(name, errno);
        }
      }
    }
    else {
      ImBuf *ibuf = IMB_imbuf_create(rres.resolution_x, rres.resolution_y,
                                     (unsigned char)rd.planes, 0);
      if (!ibuf) {
        ok = 0;
      }
      else {
        ibuf->byte_pixels = rres.bytes_rgba;
        ibuf->float_pixels = rres.float_rgba;
        ibuf->z_float = rres.float_depth;
        ibuf->kind_flags |= (rres.bytes_rgba ? IMBUF_BYTE_PIXELS : 0) |
                            (rres.float_rgba ? IMBUF_FLOAT_PIXELS : 0) |
                            (rres.float_depth ? IMBUF_FLOAT_Z : 0);
        ibuf->dither_amount = rd.dither_intensity;
        if (rd.color_mgt_flag & R_COLOR_MANAGEMENT) {
          if (rres.bytes_rgba) {
            ibuf->colour_profile = 2;
            if (rd.imtype == QKE_IMTYPE_OPENEXR || rd.imtype == QKE_IMTYPE_RADHDR) {
              IMB_byte_to_float_rect(ibuf);
            }
          }
          else {
            ibuf->colour_profile = 1;
          }
        }
        ok = image_write_safely(scene, ibuf, name, rd.imtype, rd.subimtype, rd.quality);
        if (ok) {
          std::printf("Saved: %s", name);
          if (rd.imtype == QKE_IMTYPE_OPENEXR && (rd.subimtype & R_OPENEXR_PREVIEW)) {
            const size_t len = std::strlen(name);
            if (len > 4 && strcasecmp(name + len - 4, ".exr") == 0) {
              name[len - 4] = '\0';
            }
            QKE_image_path_add_extension(name, QKE_IMTYPE_JPEG90);
            ibuf->planes = 24;
            if (image_write_safely(scene, ibuf, name, QKE_IMTYPE_JPEG90, rd.subimtype,
                                   rd.quality)) {
              std::printf("\nSaved: %s", name);
            }
            else {
              std::printf("\n");
              render_save_error(name, errno);
              ok = 0;
            }
          }
        }
        else {
          render_save_error(name, errno);
        }
        /* The borrowed pixels stay with the result. */
        if (ibuf->byte_pixels == rres.bytes_rgba) {
          ibuf->byte_pixels = nullptr;
        }
        if (ibuf->float_pixels == rres.float_rgba) {
          ibuf->float_pixels = nullptr;
        }
        if (ibuf->z_float == rres.float_depth) {
          ibuf->z_float = nullptr;
        }
        IMB_imbuf_release(ibuf);
      }
    }
  }
  RE_result_release(re);

  char text[32];
  render_time_text(text, sizeof(text), re->stats.last_frame_time);
  std::printf(" Time: %s\n", text);
  std::fflush(stdout);
  return ok;
}

void RE_render_frame(RenderSession *re, Main *main, Scene *scene, SceneRenderLayer *srl,
                     unsigned int lay, int frame)
{
  re->main = main;
  /* A scene strip renders its frame inside an animation that is still rendering: clearing the
   * flag here would send that strip's next frame into the animation's own session. */
  const bool was_rendering = QKE_globals_rendering();
  QKE_globals_rendering_set(true);
  scene->r.cfra = frame;
  if (render_init_from_scene(re, scene, srl, lay, 0)) {
    MEM_reset_peak_bytes();
    render_frame_all(re);
  }
  QKE_globals_rendering_set(was_rendering);
}

/* Creates the placeholder of name when no file is there: 1 when this call made it. */
static bool placeholder_make(const char *name)
{
  struct stat st;
  if (lstat(name, &st) == 0) {
    return false;
  }
  char dir[240];
  std::snprintf(dir, sizeof(dir), "%s", name);
  for (char *p = dir + 1; *p; p++) {
    if (*p == '/') {
      *p = '\0';
      mkdir(dir, 0777);
      *p = '/';
    }
  }
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot create the placeholder: %s\n", name, std::strerror(errno));
    return false;
  }
  close(fd);
  return true;
}

/* Deletes name when it is a regular file, still empty (never through a link). */
static void placeholder_remove_if_empty(const char *name)
{
  const int fd = open(name, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) {
    return;
  }
  struct stat st;
  const bool empty = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  close(fd);
  if (empty) {
    unlink(name);
  }
}

void RE_render_animation(RenderSession *re, Main *main, Scene *scene, unsigned int lay, int sfra,
                         int efra, int tfra, ReportList *reports)
{
  bool missing = false;
  const RE_MovieWriter *mh = movie_writer_get(scene->r.imtype, &missing);
  if (missing) {
    re->main = main;
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Movie output type %d is not built: nothing rendered",
                                  int(scene->r.imtype));
    QKE_globals_break_flag_set(1);
    return;
  }
  render_animation_with_writer(re, main, scene, lay, sfra, efra, tfra, reports, mh);
}

void render_animation_with_writer(RenderSession *re, Main *main, Scene *scene, unsigned int lay,
                                  int sfra, int efra, int tfra, ReportList *reports,
                                  const RE_MovieWriter *mh)
{
  re->main = main;
  const int cfra_old = scene->r.cfra;
  if (!render_init_from_scene(re, scene, nullptr, lay, 0)) {
    /* Nothing was rendered: the run has failed, as when a movie cannot start. */
    QKE_globals_break_flag_set(1);
    return;
  }
  QKE_globals_rendering_set(true);
  if (mh && !mh->start(scene, &re->settings, re->width, re->height, reports)) {
    QKE_globals_break_flag_set(1);
  }
  const bool is_image = !mh;
  const int step = tfra > 0 ? tfra : 1;

  if (mh && mh->next_frame) {
    while (QKE_globals_break_flag() != 1) {
      const int nf = mh->next_frame(&re->settings, reports);
      if (nf >= 0 && nf >= scene->r.sfra && nf <= scene->r.efra) {
        re->settings.cfra = nf;
        scene->r.cfra = nf;
        render_frame_all(re);
        if (!re->test_break(re->test_break_handle)) {
          if (!render_result_save(reports, re, scene, mh)) {
            QKE_globals_break_flag_set(1);
          }
        }
      }
      else if (re->test_break(re->test_break_handle)) {
        QKE_globals_break_flag_set(1);
      }
    }
  }
  else {
    int nfra = sfra;
    for (scene->r.cfra = sfra; scene->r.cfra <= efra; scene->r.cfra++) {
      render_init_from_scene(re, scene, nullptr, lay, 1);
      if (scene->r.cfra != nfra) {
        const unsigned int layers = (re->lay & 0xFF000000) ? (re->lay & 0xFF000000) : re->lay;
        QKE_scene_evaluate_frame(scene, int(layers));
        continue;
      }
      nfra += step;

      char name[240] = "";
      bool made_placeholder = false;
      if (is_image && (re->settings.mode & (R_NO_OVERWRITE | R_TOUCH))) {
        QKE_image_path_make_frame(name, scene->r.pic, scene->r.cfra, scene->r.imtype,
                                  (scene->r.scemode & R_EXTENSION) != 0);
        struct stat st;
        const bool exists = lstat(name, &st) == 0;
        if ((re->settings.mode & R_NO_OVERWRITE) && exists) {
          std::printf("skipping existing frame \"%s\"\n", name);
          continue;
        }
        if ((re->settings.mode & R_TOUCH) && !exists) {
          made_placeholder = placeholder_make(name);
        }
      }

      re->settings.cfra = scene->r.cfra;
      render_frame_all(re);

      if (!re->test_break(re->test_break_handle)) {
        if (QKE_globals_break_flag() == 0 && !render_result_save(reports, re, scene, mh)) {
          QKE_globals_break_flag_set(1);
        }
      }
      else {
        QKE_globals_break_flag_set(1);
      }
      if (QKE_globals_break_flag() == 1) {
        if (made_placeholder) {
          placeholder_remove_if_empty(name);
        }
        break;
      }
    }
  }

  if (mh) {
    mh->end();
  }
  scene->r.cfra = cfra_old;
  QKE_globals_rendering_set(false);
}

void RE_pipeline_install(void)
{
  /* The geometry kernel frees the shaded view's render. */
  HOOK_SET(QKE_displist_render_hooks, render_by_name,
           [](const char *name) -> void * { return RE_render_by_name(name); });
  HOOK_SET(QKE_displist_render_hooks, database_free,
           [](void *re) { render_db_free(static_cast<RenderSession *>(re)); });
  HOOK_SET(QKE_displist_render_hooks, render_free,
           [](void *re) { RE_render_free(static_cast<RenderSession *>(re)); });
}

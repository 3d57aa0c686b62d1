/* Reading reduced-size proxy frames. This system reads proxies; it never writes them. */

#include "SEQ_cache.h"

#include "seq_intern.h"

#include "IMB_anim.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_fileops.h"
#include "QVI_path.h"

#include <cstdio>
#include <cstring>

// Finds a strip's reduced-size frame on disk and reads it. seq_proxy_load asks seq_proxy_file_path
// for the location, which is built in a fixed-size buffer and made absolute against the document's
// path. A custom proxy file is a movie, opened once and kept in the strip's proxy record;
// everything else is one image file per frame, size and strip. A frame without a usable proxy
// gives null.
static const char *seq_document_path()
{
  const Main *main = QKE_globals.main;
  return main ? main->name : "";
}

/* snprintf into a proxy path; false when it does not fit. */
template<typename... Args> static bool seq_proxy_format(char *path, const char *format,
                                                        Args... args)
{
  const int written = std::snprintf(path, SEQ_PROXY_PATH_SIZE, format, args...);
  return written >= 0 && written < SEQ_PROXY_PATH_SIZE;
}

static bool seq_proxy_absolute(char *path)
{
  /* The path helpers work in QVI_PATH_MAX bytes; a longer proxy path has no proxy. */
  if (std::strlen(path) >= QVI_PATH_MAX) {
    return false;
  }
  return QVI_path_make_absolute(path, seq_document_path()) >= 0;
}

// Every failure leaves path as an empty string, including those after part of it was written.
bool seq_proxy_file_path(Sequence *seq, int cfra, char *path, int render_size)
{
  path[0] = '\0';
  const Strip *strip = seq->strip;
  if (!strip || !strip->proxy) {
    return false;
  }
  const bool custom_dir = seq->flag & (SEQ_USE_PROXY_CUSTOM_DIR | SEQ_USE_PROXY_CUSTOM_FILE);
  // Without a custom location only image and movie strips have proxies; with one, other types get
  // theirs under proxy_misc.
  if (!custom_dir && seq->type != SEQ_TYPE_IMAGE && seq->type != SEQ_TYPE_MOVIE) {
    return false;
  }
  if (seq->flag & SEQ_USE_PROXY_CUSTOM_FILE) {
    if (!seq_proxy_format(path, "%s%s%s", strip->proxy->dir,
                          (strip->proxy->dir[0] &&
                           strip->proxy->dir[std::strlen(strip->proxy->dir) - 1] != '/')
                              ? "/"
                              : "",
                          strip->proxy->file) ||
        !seq_proxy_absolute(path)) {
      path[0] = '\0';
      return false;
    }
    return true;
  }
  char dir[SEQ_PROXY_PATH_SIZE];
  if (custom_dir) {
    if (!seq_proxy_format(dir, "%s", strip->proxy->dir)) {
      return false;
    }
  }
  else if (!seq_proxy_format(dir, "%s/QV_proxy", strip->dir)) {
    return false;
  }

  int frame = 0;
  bool fits;
  if (seq->type == SEQ_TYPE_IMAGE) {
    const StripElem *elem = seq_stripelem_get(seq, cfra);
    if (!elem) {
      return false;
    }
    fits = seq_proxy_format(path, "%s/images/%d/%s_proxy", dir, render_size, elem->name);
    // The element's name already tells the images apart, so the number is the same for each.
    frame = 1;
  }
  else {
    const TStripElem *slot = seq_tstripelem_get(seq, cfra);
    frame = (slot ? slot->nr : 0) + seq->anim_startofs;
    if (seq->type == SEQ_TYPE_MOVIE) {
      fits = strip->stripdata &&
             seq_proxy_format(path, "%s/%s/%d/####", dir, strip->stripdata[0].name,
                              render_size);
    }
    else {
      fits = seq_proxy_format(path, "%s/proxy_misc/%d/####", dir, render_size);
    }
  }
  // The last test keeps room for the four characters of ".jpg" and the terminator: the longest
  // path accepted here has SEQ_PROXY_PATH_SIZE - 5 characters. The checks run in order, so the
  // number goes into the absolute path.
  if (!fits || !seq_proxy_absolute(path) || QVI_path_frame_number_insert(path, frame, 0) < 0 ||
      std::strlen(path) + 4 >= SEQ_PROXY_PATH_SIZE) {
    path[0] = '\0';
    return false;
  }
  std::strcat(path, ".jpg");
  return true;
}

ImBuf *seq_proxy_load(Sequence *seq, int cfra, int render_size)
{
  // At 100 percent there is nothing to reduce, so the caller is left to use the full-size media.
  if (!(seq->flag & SEQ_USE_PROXY) || render_size == 100) {
    return nullptr;
  }
  char path[SEQ_PROXY_PATH_SIZE];
  if (!seq_proxy_file_path(seq, cfra, path, render_size)) {
    return nullptr;
  }
  if (seq->flag & SEQ_USE_PROXY_CUSTOM_FILE) {
    StripProxy *proxy = seq->strip->proxy;
    // The path matters only for this opening; later frames come from the movie kept here.
    if (!proxy->anim) {
      proxy->anim = seq_movie_reopen(path, 0);
      if (!proxy->anim) {
        return nullptr;
      }
    }
    const TStripElem *slot = seq_tstripelem_get(seq, cfra);
    const int frame = (slot ? slot->nr : 0) + seq->anim_startofs;
    return IMB_anim_frame(proxy->anim, frame);
  }
  if (!QVI_path_exists(path)) {
    return nullptr;
  }
  return IMB_imbuf_load_file(path, IMBUF_BYTE_PIXELS);
}

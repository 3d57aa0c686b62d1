/*
 * Offers plugins a set of plain function names and forwards each call, arguments unchanged, to the
 * image library. Results and ownership are those of the library function behind each name. Since
 * plugins may look the names up only at run time, nothing in the host need refer to them;
 * IMB_plugin_exports_keep supplies those references so that the linker retains the code.
 */
#include "IMB_plugin.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_scale.h"

#include "MEM_guardedalloc.h"
#include "QVI_noise.h"

ImBuf *allocImBuf(int width, int height, unsigned char planes, unsigned int flags)
{
  return IMB_imbuf_create(width, height, planes, flags);
}

ImBuf *dupImBuf(ImBuf *ibuf)
{
  return IMB_imbuf_duplicate(ibuf);
}

int freeImBuf(ImBuf *ibuf)
{
  return IMB_imbuf_release(ibuf);
}

int saveiff(ImBuf *ibuf, const char *path, int flags)
{
  return IMB_imbuf_save_file(ibuf, path, flags);
}

ImBuf *loadifffile(int fd, int flags)
{
  return IMB_imbuf_load_fd(fd, flags);
}

ImBuf *loadiffname(const char *path, int flags)
{
  return IMB_imbuf_load_file(path, flags);
}

ImBuf *testiffname(const char *path, int flags)
{
  return IMB_imbuf_test_file(path, flags);
}

int ispic(const char *path)
{
  return IMB_is_picture_name(path);
}

// Scales in place and returns the same pointer it was given, so the result is not a second image
// to release.
ImBuf *scaleImBuf(ImBuf *ibuf, int width, int height)
{
  return IMB_imbuf_scale(ibuf, width, height);
}

// Also in place, by nearest pixel instead of filtering; here a width or height of 0 leaves the
// image as it is, where scaleImBuf keeps just that axis.
ImBuf *scalefastImBuf(ImBuf *ibuf, int width, int height)
{
  return IMB_imbuf_scale_fast(ibuf, width, height);
}

// The pointer itself is volatile, not what it points to, so each store to it has to be carried
// out.
static const void *volatile imb_plugin_export_sink;

// Has to be referenced from code that is itself linked in, otherwise the table below pulls in
// nothing.
void IMB_plugin_exports_keep(void)
{
  /* Taking the addresses makes the linker keep each entry's object file; the volatile store
   * keeps the compiler from dropping the table. */
  static const void *const entries[] = {
      reinterpret_cast<const void *>(mallocN),        reinterpret_cast<const void *>(mallocT),
      reinterpret_cast<const void *>(callocN),        reinterpret_cast<const void *>(callocT),
      reinterpret_cast<const void *>(freeN),          reinterpret_cast<const void *>(freeT),
      reinterpret_cast<const void *>(allocImBuf),     reinterpret_cast<const void *>(dupImBuf),
      reinterpret_cast<const void *>(freeImBuf),      reinterpret_cast<const void *>(saveiff),
      reinterpret_cast<const void *>(loadifffile),    reinterpret_cast<const void *>(loadiffname),
      reinterpret_cast<const void *>(testiffname),    reinterpret_cast<const void *>(ispic),
      reinterpret_cast<const void *>(onehalf),        reinterpret_cast<const void *>(half_x),
      reinterpret_cast<const void *>(half_y),         reinterpret_cast<const void *>(double_x),
      reinterpret_cast<const void *>(double_y),       reinterpret_cast<const void *>(double_fast_x),
      reinterpret_cast<const void *>(double_fast_y),  reinterpret_cast<const void *>(scaleImBuf),
      reinterpret_cast<const void *>(scalefastImBuf), reinterpret_cast<const void *>(interlace),
      reinterpret_cast<const void *>(de_interlace),   reinterpret_cast<const void *>(hnoise),
      reinterpret_cast<const void *>(hnoisep),        reinterpret_cast<const void *>(turbulence),
      reinterpret_cast<const void *>(turbulence1),
  };
  // Each store overwrites the last; the stores matter, not the value left behind.
  for (const void *entry : entries) {
    imb_plugin_export_sink = entry;
  }
}

/* A stand-in texture plug-in: a shared module that links against nothing of the program and
 * resolves the exported entries from the executable that loads it, as plug-ins built apart do.
 * It reads the ImBuf record's fields directly. */
#include "IMB_imbuf_types.h"

#include <cstddef>

extern "C" {
ImBuf *allocImBuf(int width, int height, unsigned char planes, unsigned int flags);
ImBuf *scaleImBuf(ImBuf *ibuf, int width, int height);
int saveiff(ImBuf *ibuf, const char *path, int flags);
ImBuf *loadiffname(const char *path, int flags);
int freeImBuf(ImBuf *ibuf);
ImBuf *onehalf(const ImBuf *ibuf);
float hnoise(float noisesize, float x, float y, float z);
void *mallocN(size_t len, const char *name);
short freeN(void *block);

/* Makes a 4 x 2 picture, scales it to 2 x 1, saves it at path and loads it back. Returns the
 * loaded width x 100 + height and the red byte of its first pixel in *red, or a negative step
 * number when a call fails. */
int qv_test_plugin_run(const char *path, int *red)
{
  void *scratch = mallocN(16, "plugin scratch");
  if (!scratch) {
    return -1;
  }
  freeN(scratch);
  ImBuf *ibuf = allocImBuf(4, 2, 32, IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return -2;
  }
  for (int i = 0; i < 8; i++) {
    ibuf->byte_pixels[i] = 0xFF000000u | unsigned(10 * (i % 4 + 1));
  }
  scaleImBuf(ibuf, 2, 1);
  ImBuf *half = onehalf(ibuf);
  if (!half || half->width != 1) {
    return -3;
  }
  freeImBuf(half);
  ibuf->file_type = IMBUF_FTYPE_TGA;
  const int saved = saveiff(ibuf, path, IMBUF_BYTE_PIXELS);
  freeImBuf(ibuf);
  if (!saved) {
    return -4;
  }
  ImBuf *back = loadiffname(path, IMBUF_BYTE_PIXELS);
  if (!back) {
    return -5;
  }
  *red = int(back->byte_pixels[0] & 0xFF);
  const int size = back->width * 100 + back->height;
  freeImBuf(back);
  return hnoise(0.0f, 1.0f, 2.0f, 3.0f) == 0.0f ? size : -6;
}
}

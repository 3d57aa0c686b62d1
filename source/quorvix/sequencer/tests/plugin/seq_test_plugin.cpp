/* A sequence plug-in for the tests, built as a loadable library once per interface version. It
 * records what the program hands it and writes input 1 times its "Gain" variable. */

#include "IMB_imbuf_types.h"

#include <cstdlib>

#ifndef SEQ_TEST_PLUGIN_VERSION
// The build can define another number to get a library that reports a different interface version.
#  define SEQ_TEST_PLUGIN_VERSION 5
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))
#define EXPORT_DATA __attribute__((visibility("default")))

extern "C" {
// Exported with C names so that they can be looked up in the loaded library.
EXPORT_DATA char seqname[24];
EXPORT_DATA void *plugin_private_data;
EXPORT_DATA ImBuf *plugin_seen_in1 = nullptr;
EXPORT_DATA ImBuf *plugin_seen_out = nullptr;
// A value of -1 shows that doit has not run yet.
EXPORT_DATA float plugin_seen_fac = -1.0f;
EXPORT_DATA float plugin_seen_frame = -1.0f;
EXPORT_DATA int plugin_private_frees = 0;
}

namespace {

struct Var {
  int type;
  char name[16];
  float def, min, max;
  char tip[80];
};

// The program passes a pointer to its own structure, so the order and types of these fields must
// match it exactly.
struct Info {
  char *name;
  char *snames;
  int stypes;
  int nvars;
  Var *varstr;
  float *result;
  float *cfra;
  void (*init)(void);
  void (*callback)(void);
  int (*tex_doit)(void);
  void (*seq_doit)(void);
  void (*instance_init)(void *);
};

Var vars[2] = {
    {0x80, "Gain", 0.5f, 0.0f, 2.0f, "multiplier"},
    {0x60, "Count", 2.7f, 0.0f, 10.0f, "an integer"},
};
float frame;

// Reached through the cast in plugin_getinfo, so the compiler cannot check that these parameters
// agree with the caller's.
void doit(float *data, float fac, float, int width, int height, ImBuf *in1, ImBuf *, ImBuf *out,
          ImBuf *)
{
  plugin_seen_in1 = in1;
  plugin_seen_out = out;
  plugin_seen_fac = fac;
  plugin_seen_frame = frame;
  const unsigned char *a = reinterpret_cast<const unsigned char *>(in1->byte_pixels);
  unsigned char *o = reinterpret_cast<unsigned char *>(out->byte_pixels);
  for (int i = 0; i < width * height * 4; i++) {
    // data[0] is Gain, the first entry of vars. The product is cut to an integer: 101 at gain 0.5
    // gives 50.
    o[i] = (unsigned char)(float(a[i]) * data[0]);
  }
}

void init() {}

}  // namespace

EXPORT int plugin_seq_getversion(void)
{
  return SEQ_TEST_PLUGIN_VERSION;
}

EXPORT void plugin_getinfo(Info *info)
{
  info->name = const_cast<char *>("Scale");
  info->nvars = 2;
  info->varstr = vars;
  // Hands out the address of frame, which is how doit learns the current frame.
  info->cfra = &frame;
  info->init = init;
  info->seq_doit = reinterpret_cast<void (*)(void)>(doit);
}

EXPORT void *plugin_seq_alloc_private_data(void)
{
  return std::malloc(16);
}

EXPORT void plugin_seq_free_private_data(void *data)
{
  // Counted so that a test can tell whether the block was released, and how often.
  plugin_private_frees++;
  std::free(data);
}

/* What a load may cost: the pixel budget, and the name refusals give the file by.
 *
 * A few hundred bytes of a legal file can claim a picture of 32767 x 32767 pixels; every decoder
 * asks here before it allocates, so a claim past the budget costs a message instead of gigabytes.
 * The budget is a preference in megapixels (0: the default), so that a user with large pictures
 * and the memory for them can raise it. */

#include "IMB_formats.h"

#include "formats/formats_intern.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

const int *IMB_userdef_pixel_limit = nullptr;

/* Main thread loads and render threads' texture loads each name their own file. */
static thread_local const char *imb_current_source = nullptr;
static thread_local bool imb_current_refused = false;

size_t IMB_load_pixel_budget(void)
{
  const int megapixels = IMB_userdef_pixel_limit ? *IMB_userdef_pixel_limit : 0;
  if (megapixels <= 0) {
    return IMB_DEFAULT_PIXEL_BUDGET;
  }
  return size_t(megapixels) * 1000000u;
}

ImbLoadSource::ImbLoadSource(const char *name)
    : previous_(imb_current_source), previous_refused_(imb_current_refused)
{
  imb_current_source = name;
  imb_current_refused = false;
}

ImbLoadSource::~ImbLoadSource()
{
  imb_current_source = previous_;
  imb_current_refused = previous_refused_;
}

const char *imb_load_source_name(void)
{
  return imb_current_source ? imb_current_source : "picture in memory";
}

void imb_load_refuse(const char *format, ...)
{
  if (imb_current_refused) {
    return;
  }
  imb_current_refused = true;
  char reason[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof(reason), format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", imb_load_source_name(), reason);
}

bool imb_load_refused(void)
{
  return imb_current_refused;
}

void imb_load_refusal_clear(void)
{
  imb_current_refused = false;
}

bool imb_load_size_allowed(const char *kind, uint64_t width, uint64_t height)
{
  const uint64_t budget = IMB_load_pixel_budget();
  if (width != 0 && height > budget / width) {
    imb_load_refuse("%s picture of %llu x %llu pixels is above the load budget of %llu pixels "
                    "(the Image Pixel Limit preference raises it)",
                    kind, (unsigned long long)width, (unsigned long long)height,
                    (unsigned long long)budget);
    return false;
  }
  return true;
}

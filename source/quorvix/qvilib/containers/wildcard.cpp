/* Wildcard matching through the system's fnmatch, with only the case flag passed on. */
#include "QVI_wildcard.h"

#include <fnmatch.h>

static_assert(QVI_WILDCARD_FOLD_CASE == FNM_CASEFOLD, "the case flag is fnmatch's");

int QVI_wildcard_match(const char *pattern, const char *text, int flags)
{
  return fnmatch(pattern, text, flags & QVI_WILDCARD_FOLD_CASE);
}

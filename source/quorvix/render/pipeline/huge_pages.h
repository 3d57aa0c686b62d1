/* Large blocks the render fills from end to end at once (the whole image's buffers, the ray
 * tree's arrays) asked to be backed by huge pages: they then fault a few times where small pages
 * fault once per 4 KB, and page faults of one process queue on each other across its threads. */
#pragma once

#include <cstddef>

/* Advises the whole 2 MB pages inside [block, block + len); nothing for less than one. */
void render_huge_pages_advise(void *block, size_t len);

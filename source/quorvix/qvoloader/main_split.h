/* Splitting a main database into one main per linked library for the time of a document write
 * or a library read, and joining the mains back. */
#pragma once

struct ListBase;
struct Main;

/* mainlist becomes main alone, then one zero-filled main ("libmain") per Library of main's
 * library list is appended, and every block of main that comes from a library moves to the
 * same list of that library's main. A block whose library has no main prints "error
 * split_libdata\n" and stays. 0 when memory ran out (the mains made so far are in mainlist and
 * qvo_join_main undoes the split), else 1. */
int qvo_split_main(ListBase *mainlist, Main *main);
/* Appends every list of each main after the first to the first main's lists and frees those
 * mains; mainlist keeps only the first. */
void qvo_join_main(ListBase *mainlist);

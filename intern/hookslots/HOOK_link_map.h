/* The -d report that also judges each fill by the module whose object file defines the function
 * it put in, not only by the file of the install: a line of source/creator that fills a table of
 * a lower module with that module's own function is a call that could be direct, though its
 * installer lies above the table. The module comes from the map the link wrote beside the
 * program (-Wl,-Map), read only here: start-up never reads it. */
#pragma once

#include <cstdio>

/* HOOK_report, with each downward fill named "hook slot T.s of <table module> is filled from
 * <installer module> with a function of <module>, at or below it" when the function lies in
 * the program. A map that cannot be read costs one line on err with its path and the reason,
 * and fills are then judged by their installer only. */
int HOOK_report_with_link_map(FILE *out, FILE *err, bool background, const char *map_path);

/* The command-line argument table of the start-up code. Options are registered
 * with the pass in which they run and a callback; each parse call runs one pass
 * over the command line, and an argument taken by one pass is skipped by every
 * later one. Not thread-safe: the table belongs to the start-up code. */
#pragma once

struct bArgs;

/* Called with the arguments from this one to the end (argc counts them) and the caller's data.
 * Returns n >= 0 when it took n following arguments as its parameters (all are consumed); -1
 * to consume this argument and end the pass; any other negative value to leave the argument
 * for a later pass. */
typedef int (*QVI_ArgCallback)(int argc, const char *const *argv, void *data);

/* A new empty table for argc arguments (the program name included); argv is kept by pointer and
 * must outlive the table. Negative argc or null argv make an empty command line. Null when out
 * of memory. Free with QVI_args_free. */
bArgs *QVI_args_create(int argc, const char *const *argv);
/* Registers a case-sensitive option for pass (-1: every pass); text and data are kept by
 * pointer. A text already registered for the pass prints a warning and the newer one wins.
 * Null table or text: nothing; out of memory: reported, nothing registered. */
void QVI_args_add(bArgs *ba, const char *text, int pass, QVI_ArgCallback cb, void *data);
/* As QVI_args_add, for an option that matches regardless of letter case. */
void QVI_args_add_nocase(bArgs *ba, const char *text, int pass, QVI_ArgCallback cb, void *data);
/* Runs pass over the unconsumed arguments up to a lone "--"; arguments no option claims go to
 * default_cb (may be null: skipped). Use passes above 0: 0 marks an unconsumed argument. */
void QVI_args_parse(bArgs *ba, int pass, QVI_ArgCallback default_cb, void *default_data);
/* Prints "argv[i] = text" for every argument to standard output. */
void QVI_args_print(const bArgs *ba);
/* Frees the table and its registrations, not the argument strings. Null: nothing. */
void QVI_args_free(bArgs *ba);

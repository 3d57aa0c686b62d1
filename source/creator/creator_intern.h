/* The program's start-up: the command-line options, the interrupt handler and the build
 * identification. */
#pragma once

struct bArgs;
struct bContext;
struct SystemParameters;

/* The five build strings, unquoted in place at start-up (creator_build_strings_unquote). */
extern char build_date[];
extern char build_time[];
extern char build_rev[];
extern char build_platform[];
extern char build_type[];

/* Under a memory limit, starts the program again (argv as main got it) with the threaded BLAS
 * on one thread, unless the environment sets its count; returns when nothing needs doing, and
 * exits with a message naming the limit when the new start fails. */
void creator_memory_limit_blas_threads(const char **argv);

/* Strips one pair of surrounding double quotes from each build string. */
void creator_build_strings_unquote(void);

/* Registers every option of the four passes in table. */
void cli_options_register(bContext *C, bArgs *table, SystemParameters **system);
/* The start-up preferences may allow scripts; -Y or -y on the command line still decides. */
void cli_script_autoexec_reapply(void);

/* The SIGINT handler of background mode: the first interrupt sets the break flag, the second
 * ends the process with status 2. Async-signal-safe. */
void startup_interrupt_handler(int signal_number);
/* Installs startup_interrupt_handler for SIGINT. */
void startup_interrupt_handler_install(void);

/* The foundation library's error callback: text as one line on standard error. */
void startup_print_line(const char *text);
/* The allocator's error callback: text on standard error, flushed. */
void startup_print_stderr(const char *text);

struct QKE_AudioLibrary;
/* The audio library's calls in the kernel's table of sound calls. */
const QKE_AudioLibrary *creator_audio_library_get(void);
/* Puts them in the kernel's table (before any device opens) and fills the sequencer's clip
 * muting slot. */
void creator_audio_install(void);
/* Fills the slots of the scene, render and tool settings definitions. */
void creator_scene_hooks_install(void);
/* The physics kernel's functions in the renderer's and the editors' slots. */
void creator_physics_install(void);
/* The smoke solver's fills of the renderer's and the GPU module's slots. */
void creator_smoke_install(void);
/* The game converter's fill of the 3D view's game start. */
void creator_game_install(void);
/* The sequencer's fills of the lower modules' slots and of the editors' sequencer slots. */
void creator_sequencer_install(void);

/* The whole start-up; never returns. */
[[noreturn]] void creator_main(int argc, const char **argv);
/* Fills the node and image editors' grease-pencil drawing and panel slots. */
void creator_gpencil_install(void);

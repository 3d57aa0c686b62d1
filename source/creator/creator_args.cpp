/* The command-line options of the four passes and their handlers.
 *
 * A handler gets the arguments from its option to the end and returns how many values it took
 * (0 or more), -1 to end the pass, or another negative value to leave the option for a later
 * pass. Messages go to standard output unless said otherwise; a value that is not what its option
 * takes is an error on standard error and fails the run. */

#include "creator_help.h"
#include "creator_intern.h"

#include "ED_screen.h"
#include "RE_engine.h"
#include "RE_pipeline.h"
#include "WM_api.h"
#include "WM_hooks.h"
#include "WM_document_api.h"
#include "WM_notifier_api.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"

#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_sound.h"

#include "MEM_guardedalloc.h"
#include "QVI_args.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"
#include "SystemParameters.h"

#include "listbase_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

constexpr int CLI_FRAME_MAX = 300000;
constexpr int CLI_THREADS_MAX = 64;
/* Handler result that leaves the option for a later pass. */
constexpr int CLI_NOT_HANDLED = -2;

/* The system data folder shown by the help text (QUORVIXPATH). */
extern char creator_system_data_folder[];
/* The program's own path. */
extern char creator_program_path[];

static void cli_version_line(void)
{
  std::printf("Quorvix %d.%02d (sub %d) Build\n", 2, 52, 5);
}

static int cli_stop_parsing(int /*argc*/, const char *const * /*argv*/, void * /*data*/)
{
  /* The table itself stops every pass at "--"; the handler only claims the key. */
  return -1;
}

static int cli_show_version(int /*argc*/, const char *const * /*argv*/, void * /*data*/)
{
  cli_version_line();
  std::printf("\tbuild date: %s\n", build_date);
  std::printf("\tbuild time: %s\n", build_time);
  std::printf("\tbuild revision: %s\n", build_rev);
  std::printf("\tbuild platform: %s\n", build_platform);
  std::printf("\tbuild type: %s\n", build_type);
  std::exit(0);
}

static int cli_show_help(int /*argc*/, const char *const * /*argv*/, void * /*data*/)
{
  cli_version_line();
  for (int i = 0; i < creator_help_line_count; i++) {
    const char *line = creator_help_lines[i];
    if (std::strstr(line, "%d")) {
      std::printf(line, CLI_THREADS_MAX);
    } else if (std::strstr(line, "%s")) {
      std::printf(line, creator_system_data_folder);
    } else {
      std::fputs(line, stdout);
    }
  }
  std::exit(0);
}

/* -1 until -Y or -y is given; then whether scripts may run by themselves. */
static int cli_script_autoexec = -1;

static int cli_script_autoexec_enable(int, const char *const *, void *)
{
  QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  cli_script_autoexec = 1;
  return 0;
}

static int cli_script_autoexec_disable(int, const char *const *, void *)
{
  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  cli_script_autoexec = 0;
  return 0;
}

void cli_script_autoexec_reapply(void)
{
  if (cli_script_autoexec == 1) {
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  }
  else if (cli_script_autoexec == 0) {
    QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  }
}

static int cli_ignored(int, const char *const *, void *)
{
  return 0;
}

static int cli_enter_background(int, const char *const *, void *)
{
  QKE_globals.background = 1;
  return 0;
}

static int cli_playback_pass1(int, const char *const *, void *)
{
  if (QKE_globals.background) {
    return CLI_NOT_HANDLED;
  }
  /* Playing image files back is a program of its own that this build does not hold. */
  std::exit(0);
}

static int cli_debug_on(int, const char *const *, void *data)
{
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  cli_version_line();
  MEM_set_debug_fill();
  QVI_args_print(static_cast<const bArgs *>(data));
  return 0;
}

/* text as a decimal integer (an optional sign, then digits only) into *r_value; numbers past the
 * int range saturate, since every caller clamps to a smaller range anyway. Anything else is
 * printed as an error naming the option and the value, and gives false. */
static bool cli_parse_int(const char *option, const char *text, int *r_value)
{
  const char *digits = (text[0] == '+' || text[0] == '-') ? text + 1 : text;
  bool all_digits = digits[0] != '\0';
  for (const char *c = digits; *c; c++) {
    all_digits = all_digits && *c >= '0' && *c <= '9';
  }
  if (!all_digits) {
    std::fprintf(stderr, "Error: '%s' takes a whole number, not \"%s\"\n", option, text);
    return false;
  }
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    *r_value = text[0] == '-' ? INT_MIN : INT_MAX;
  } else {
    *r_value = int(value);
  }
  return true;
}

static int cli_window_geometry(int argc, const char *const *argv, void *)
{
  if (argc < 5) {
    std::printf("-p requires four arguments\n");
    std::exit(1);
  }
  int geometry[4];
  for (int i = 0; i < 4; i++) {
    if (!cli_parse_int("-p", argv[i + 1], &geometry[i])) {
      std::exit(1);
    }
  }
  wm_initial_window_geometry_set(geometry[0], geometry[1], geometry[2], geometry[3]);
  return 4;
}

static int cli_file_association_add(int, const char *const *, void *)
{
  QVI_register_document_extension(creator_program_path);
  return 0;
}

static int cli_joystick_off(int, const char *const *, void *data)
{
  SystemParameters **system = static_cast<SystemParameters **>(data);
  SystemParameters_write_int(*system, "nojoystick", 1);
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("disabling nojoystick\n");
  }
  return 0;
}

static int cli_glsl_off(int, const char *const *, void *)
{
  GPU_glsl_disable();
  return 0;
}

static int cli_audio_off(int, const char *const *, void *)
{
  QKE_sound_force_device(0);
  return 0;
}

static int cli_audio_device_set(int argc, const char *const *argv, void *)
{
  if (argc < 2) {
    std::printf("-setaudio require one argument\n");
    std::exit(1);
  }
  QKE_sound_force_device(QKE_sound_device_from_name(argv[1]));
  return 1;
}

static int cli_game_parameter(int argc, const char *const *argv, void *data)
{
  SystemParameters **system = static_cast<SystemParameters **>(data);
  if (argc < 2) {
    return 0;
  }
  const char *name = argv[1];
  if (argc >= 3 && std::strcmp(argv[2], "=") == 0) {
    if (argc >= 4) {
      SystemParameters_write_string(*system, name, argv[3]);
      return 3;
    }
    std::printf("error: argument assignment (%s) without value.\n", name);
    return 2;
  }
  SystemParameters_write_int(*system, name, 1);
  if (std::strcmp(name, "nomipmap") == 0) {
    GPU_mipmap_option_set(0);
  }
  if (std::strcmp(name, "linearmipmap") == 0) {
    GPU_linear_mipmap_option_set(1);
  }
  return 1;
}

/* value within low..high; a value outside is said in one line naming the option and what it
 * became, since the run goes on with another number than the one asked for. */
static int cli_clamp(const char *option, const char *text, int value, int low, int high)
{
  const int clamped = value < low ? low : (value > high ? high : value);
  if (clamped != value) {
    std::fprintf(stderr, "'%s' %s is outside %d..%d, %d is used\n", option, text, low, high,
                 clamped);
  }
  return clamped;
}

/* Renders first..last of scene (of the database main). */
static void cli_render_frames(Main *main, Scene *scene, int first, int last, int step)
{
  RenderSession *session = RE_render_acquire_named(scene->id.name + 2);
  if (!session) {
    std::fprintf(stderr, "render session \"%s\" could not be made: frames %d to %d not rendered\n",
                 scene->id.name + 2, first, last);
    WM_exit_failure_set();
    return;
  }
  ReportList reports;
  QKE_report_list_init(&reports, RPT_PRINT);
  RE_render_animation(session, main, scene, unsigned(scene->lay), first, last, step, &reports);
  QKE_report_list_clear(&reports);
}

static int cli_render_single_frame(int argc, const char *const *argv, void *data)
{
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. cannot use '-f'.\n");
    return 0;
  }
  if (argc < 2) {
    std::printf("\nError: frame number must follow '-f'.\n");
    return 0;
  }
  int frame = 0;
  if (!cli_parse_int("-f", argv[1], &frame)) {
    WM_exit_failure_set();
    return 1;
  }
  frame = cli_clamp("-f", argv[1], frame, -CLI_FRAME_MAX, CLI_FRAME_MAX);
  cli_render_frames(CTX_get_main(static_cast<bContext *>(data)), scene, frame, frame,
                    scene->r.frame_step);
  return 1;
}

static int cli_render_frame_range(int, const char *const *, void *data)
{
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. cannot use '-a'.\n");
    return 0;
  }
  /* Nothing to render is not a render done. */
  if (scene->r.sfra > scene->r.efra) {
    std::fprintf(stderr, "'-a': the start frame %d is after the end frame %d, no frame rendered\n",
                 scene->r.sfra, scene->r.efra);
    WM_exit_failure_set();
    return 0;
  }
  cli_render_frames(CTX_get_main(static_cast<bContext *>(data)), scene, scene->r.sfra,
                    scene->r.efra, scene->r.frame_step);
  return 0;
}

static int cli_scene_select(int argc, const char *const *argv, void *data)
{
  if (argc < 2) {
    std::printf("\nError: Scene name must follow '-S'.\n");
    return 0;
  }
  bContext *C = static_cast<bContext *>(data);
  Main *main = CTX_get_main(C);
  for (Scene *scene = main ? static_cast<Scene *>(main->scenes.first) : nullptr; scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    if (std::strcmp(scene->id.name + 2, argv[1]) == 0) {
      CTX_set_scene(C, scene);
      return 1;
    }
  }
  /* A misspelt name would render another scene than the one asked for as if all went well. */
  std::fprintf(stderr, "'-S' %s: no such scene, the current one stays\n", argv[1]);
  WM_exit_failure_set();
  return 1;
}

/* "-s" and "-e": the scene's render start or end frame. */
static int cli_frame_bound_set(int argc, const char *const *argv, void *data, char option,
                               int RenderData::*field)
{
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. cannot use '-%c'.\n", option);
    return 0;
  }
  if (argc < 2) {
    std::printf("\nError: frame number must follow '-%c'.\n", option);
    return 0;
  }
  const char name[3] = {'-', option, '\0'};
  int frame = 0;
  if (!cli_parse_int(name, argv[1], &frame)) {
    WM_exit_failure_set();
    return 1;
  }
  scene->r.*field = cli_clamp(name, argv[1], frame, 0, CLI_FRAME_MAX);
  return 1;
}

static int cli_frame_start_set(int argc, const char *const *argv, void *data)
{
  return cli_frame_bound_set(argc, argv, data, 's', &RenderData::sfra);
}

static int cli_frame_end_set(int argc, const char *const *argv, void *data)
{
  return cli_frame_bound_set(argc, argv, data, 'e', &RenderData::efra);
}

static int cli_frame_step_set(int argc, const char *const *argv, void *data)
{
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. cannot use '-j'.\n");
    return 0;
  }
  if (argc < 2) {
    std::printf("\nError: number of frames to step must follow '-j'.\n");
    return 0;
  }
  int step = 1;
  if (!cli_parse_int("-j", argv[1], &step)) {
    WM_exit_failure_set();
    return 1;
  }
  scene->r.frame_step = cli_clamp("-j", argv[1], step, 1, CLI_FRAME_MAX);
  return 1;
}

/* The argument as an absolute path against the working folder into path (QVI_PATH_MAX bytes);
 * false, printed, when it does not fit. */
static bool cli_absolute_path(const char *argument, char *path)
{
  if (QVI_str_length_bounded(argument, QVI_PATH_MAX) >= QVI_PATH_MAX) {
    std::fprintf(stderr, "%s: path too long (at most %d characters)\n", argument,
                 QVI_PATH_MAX - 1);
    return false;
  }
  QVI_str_copy_bounded(path, argument, QVI_PATH_MAX);
  if (argument[0] != '/') {
    char cwd[QVI_DIR_MAX];
    if (!QVI_dir_current(cwd)) {
      std::fprintf(stderr, "%s: the working folder is unknown or longer than %d characters\n",
                   argument, QVI_DIR_MAX - 1);
      return false;
    }
    if (QVI_str_format_bounded(path, QVI_PATH_MAX, "%s/%s", cwd, argument) >= QVI_PATH_MAX) {
      std::fprintf(stderr, "%s: path too long once made absolute (at most %d characters)\n",
                   argument, QVI_PATH_MAX - 1);
      return false;
    }
  }
  return true;
}

static int cli_script_run(int argc, const char *const *argv, void *data)
{
  if (argc < 2) {
    std::printf("\nError: you must specify a Python script after '-P '.\n");
    return 0;
  }
  bContext *C = static_cast<bContext *>(data);
  char path[QVI_PATH_MAX];
  if (!cli_absolute_path(argv[1], path)) {
    WM_exit_failure_set();
    return 1;
  }
  Scene *scene = CTX_get_scene(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *previous = CTX_get_window(C);
  bScreen *previous_screen = CTX_get_screen(C);
  /* Background mode has no window: scripts see none, whatever windows the document stored. The
   * first window's screen still answers the context's active and edited object, which the
   * operators that scripts call there look for. */
  const bool with_window = !QKE_globals.background && wm && wm->windows.first;
  const bool with_screen = QKE_globals.background && wm && wm->windows.first && !previous_screen;
  if (with_window) {
    CTX_set_window(C, static_cast<wmWindow *>(wm->windows.first));
  } else if (with_screen) {
    bScreen *screen = static_cast<wmWindow *>(wm->windows.first)->screen;
    /* Never shown, so its context lookup was not set up. */
    if (screen && !screen->context) {
      screen->context = reinterpret_cast<void *>(ED_screen_context_lookup);
    }
    CTX_set_screen(C, screen);
  } else if (!QKE_globals.background) {
    std::fprintf(stderr, "Python script \"%s\" running with missing context data.\n", argv[1]);
  }
  if (!WM_module_hooks.script_run) {
    std::fprintf(stderr, "%s: scripting layer not built, script not run\n", path);
    WM_exit_failure_set();
  } else if (!WM_module_hooks.script_run(C, path, nullptr)) {
    WM_exit_failure_set();
  }
  /* What the data-access updates of the run queued; its operator calls dropped their own. */
  WM_notifiers_drop_in_background(C);
  if (with_window) {
    CTX_set_window(C, previous);
  } else if (with_screen) {
    CTX_set_screen(C, previous_screen);
  }
  CTX_set_scene(C, scene);
  return 1;
}

static int cli_output_path_set(int argc, const char *const *argv, void *data)
{
  if (argc < 2) {
    std::printf("\nError: you must specify a path after '-o '.\n");
    return 0;
  }
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. cannot use '-o'.\n");
    return 1;
  }
  if (QVI_str_length_bounded(argv[1], sizeof(scene->r.pic)) >= sizeof(scene->r.pic)) {
    std::fprintf(stderr, "%s: output path too long (at most %d characters)\n", argv[1],
                 int(sizeof(scene->r.pic)) - 1);
    WM_exit_failure_set();
    return 1;
  }
  QVI_str_copy_bounded(scene->r.pic, argv[1], sizeof(scene->r.pic));
  return 1;
}

static int cli_render_engine_set(int argc, const char *const *argv, void *data)
{
  if (argc < 2) {
    std::printf("\nEngine not specified.\n");
    return 0;
  }
  if (std::strcmp(argv[1], "help") == 0) {
    for (const RenderEngineInfo *type =
             static_cast<const RenderEngineInfo *>(RE_engine_infos()->first);
         type; type = type->next) {
      std::printf("\t%s\n", type->qv_idname);
    }
    std::exit(0);
  }
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. order the arguments so '-E ' is after a quorv is "
                "loaded.\n");
    return 1;
  }
  for (const RenderEngineInfo *type =
           static_cast<const RenderEngineInfo *>(RE_engine_infos()->first);
       type; type = type->next) {
    if (std::strcmp(type->qv_idname, argv[1]) == 0) {
      QVI_str_copy_bounded(scene->r.engine, type->qv_idname, sizeof(scene->r.engine));
      return 1;
    }
  }
  std::fprintf(stderr, "'-E' %s: no such render engine (-E help lists them)\n", argv[1]);
  WM_exit_failure_set();
  return 1;
}

static int cli_image_format_set(int argc, const char *const *argv, void *data)
{
  if (argc < 2) {
    std::printf("\nError: you must specify a format after '-F '.\n");
    return 0;
  }
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. order the arguments so '-F ' is after the quorv is "
                "loaded.\n");
    return 1;
  }
  static const struct {
    const char *name;
    short code;
  } formats[] = {
      {"TGA", 0},          {"IRIS", 1},         {"JPEG", 4},    {"IRIZ", 7},
      {"RAWTGA", 14},      {"AVIRAW", 15},      {"AVIJPEG", 16}, {"PNG", 17},
      {"AVICODEC", 18},    {"QUICKTIME", 19},   {"BMP", 20},    {"HDR", 21},
      {"TIFF", 22},        {"EXR", 23},         {"MULTILAYER", 28}, {"MPEG", 24},
      {"FRAMESERVER", 25}, {"CINEON", 26},      {"DPX", 27},
  };
  for (const auto &format : formats) {
    if (std::strcmp(format.name, argv[1]) == 0) {
      scene->r.imtype = format.code;
      return 1;
    }
  }
  std::printf("\nError: Format from '-F' not known or not compiled in this release.\n");
  WM_exit_failure_set();
  return 1;
}

static int cli_render_threads_set(int argc, const char *const *argv, void *)
{
  if (argc < 2) {
    std::printf("\nError: you must specify a number of threads between 0 and 8 '-t '.\n");
    return 0;
  }
  int threads = 0;
  if (!cli_parse_int("-t", argv[1], &threads)) {
    WM_exit_failure_set();
    return 1;
  }
  if (!QKE_globals.background) {
    std::printf("Warning: threads can only be set in background mode\n");
    return 1;
  }
  /* The renderer says what it takes when it refuses the number. */
  RE_threads_option_set(threads);
  if (threads < 0 || threads > CLI_THREADS_MAX) {
    WM_exit_failure_set();
  }
  return 1;
}

static int cli_file_extension_option(int argc, const char *const *argv, void *data)
{
  if (argc < 2) {
    std::printf("\nError: you must specify a value after '-x '.\n");
    return 0;
  }
  Scene *scene = CTX_get_scene(static_cast<bContext *>(data));
  if (!scene) {
    std::printf("\nError: no quorv loaded. cannot use '-x'.\n");
    return 1;
  }
  if (argv[1][0] == '0') {
    scene->r.scemode &= ~R_EXTENSION;
  } else if (argv[1][0] == '1') {
    scene->r.scemode |= R_EXTENSION;
  } else {
    std::printf("\nError: Use '-x 1' or '-x 0' To set the extension option.\n");
    WM_exit_failure_set();
  }
  return 1;
}

/* The last error the reader stored, without the "Loading <path> failed: " it was given in front. */
static const char *cli_refusal_reason(const ReportList *reports, const char *path)
{
  const char *reason = "not a readable document";
  for (const Report *report = static_cast<const Report *>(reports->list.first); report;
       report = report->next) {
    if (report->type >= RPT_ERROR && report->message && report->message[0]) {
      reason = report->message;
    }
  }
  char prefix[QVI_PATH_MAX + 32];
  std::snprintf(prefix, sizeof(prefix), "Loading %s failed: ", path);
  const size_t length = std::strlen(prefix);
  return std::strncmp(reason, prefix, length) == 0 ? reason + length : reason;
}

static int cli_document_load(int /*argc*/, const char *const *argv, void *data)
{
  bContext *C = static_cast<bContext *>(data);
  char path[QVI_PATH_MAX];
  QKE_globals.file_loaded = 1;
  if (!cli_absolute_path(argv[0], path)) {
    WM_exit_failure_set();
    return 0;
  }
  if (!QKE_globals.background) {
    WM_document_open(C, path, nullptr);
    return 0;
  }
  /* The reader's reports are kept, so that a refused document is one line naming it and the
   * reason; what a read document reports (damage it survived) is printed after it. */
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  if (QKE_read_file(C, path, &reports) != QKE_READ_FILE_FAIL) {
    wmWindowManager *remembered = CTX_get_window_manager(C);
    CTX_set_window_manager(C, nullptr);
    WM_manager_ensure(C);
    QKE_globals.relbase_valid = 1;
    if (!CTX_get_window_manager(C)) {
      CTX_set_window_manager(C, remembered);
    }
    QKE_report_list_print(&reports, RPT_INFO);
  } else {
    const int unreadable = access(path, R_OK) != 0 ? errno : 0;
    std::fprintf(stderr, "%s: cannot load the document: %s\n", path,
                 unreadable ? std::strerror(unreadable) : cli_refusal_reason(&reports, path));
    WM_exit_failure_set();
    /* The options after it were meant for that document: they must not act on the start-up
     * scene (render it, change and save it) in its place. */
    CTX_set_scene(C, nullptr);
  }
  QKE_report_list_clear(&reports);
  if (WM_module_hooks.script_text_modules_load) {
    WM_module_hooks.script_text_modules_load(C);
  }
  return 0;
}

void cli_options_register(bContext *C, bArgs *ba, SystemParameters **system)
{
  QVI_args_add(ba, "--", -1, cli_stop_parsing, nullptr);

  QVI_args_add(ba, "--help", 1, cli_show_help, nullptr);
  QVI_args_add(ba, "-h", 1, cli_show_help, nullptr);
  QVI_args_add(ba, "/?", 1, cli_show_help, nullptr);
  QVI_args_add(ba, "--version", 1, cli_show_version, nullptr);
  QVI_args_add(ba, "-v", 1, cli_show_version, nullptr);
  QVI_args_add(ba, "-Y", 1, cli_script_autoexec_enable, nullptr);
  QVI_args_add(ba, "-y", 1, cli_script_autoexec_disable, nullptr);
  QVI_args_add(ba, "-fpe", 1, cli_ignored, nullptr);
  QVI_args_add(ba, "-B", 1, cli_enter_background, nullptr);
  QVI_args_add(ba, "-b", 1, cli_enter_background, nullptr);
  QVI_args_add(ba, "-a", 1, cli_playback_pass1, nullptr);
  QVI_args_add(ba, "-d", 1, cli_debug_on, ba);

  QVI_args_add(ba, "-p", 2, cli_window_geometry, nullptr);
  QVI_args_add(ba, "-w", 2, cli_ignored, nullptr);
  QVI_args_add(ba, "-W", 2, cli_ignored, nullptr);
  QVI_args_add(ba, "-R", 2, cli_file_association_add, nullptr);

  QVI_args_add_nocase(ba, "-nojoystick", 3, cli_joystick_off, system);
  QVI_args_add_nocase(ba, "-noglsl", 3, cli_glsl_off, nullptr);
  QVI_args_add_nocase(ba, "-noaudio", 3, cli_audio_off, nullptr);
  QVI_args_add_nocase(ba, "-setaudio", 3, cli_audio_device_set, nullptr);

  QVI_args_add(ba, "-g", 4, cli_game_parameter, system);
  QVI_args_add(ba, "-f", 4, cli_render_single_frame, C);
  QVI_args_add(ba, "-a", 4, cli_render_frame_range, C);
  QVI_args_add(ba, "-S", 4, cli_scene_select, C);
  QVI_args_add(ba, "-s", 4, cli_frame_start_set, C);
  QVI_args_add(ba, "-e", 4, cli_frame_end_set, C);
  QVI_args_add(ba, "-j", 4, cli_frame_step_set, C);
  QVI_args_add(ba, "-P", 4, cli_script_run, C);
  QVI_args_add(ba, "-o", 4, cli_output_path_set, C);
  QVI_args_add(ba, "-E", 4, cli_render_engine_set, C);
  QVI_args_add(ba, "-F", 4, cli_image_format_set, C);
  QVI_args_add(ba, "-t", 4, cli_render_threads_set, nullptr);
  QVI_args_add(ba, "-x", 4, cli_file_extension_option, C);
}

/* Pass 4's default handler, for the start-up code. */
int creator_document_load(int argc, const char *const *argv, void *data)
{
  return cli_document_load(argc, argv, data);
}

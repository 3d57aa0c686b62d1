#include "qv_test_xvfb.h"
#include "qv_test_wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#ifdef QV_WITH_SANITIZER
#  include <dlfcn.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Server {
  pid_t xvfb = 0;
  pid_t openbox = 0;
  std::string display;
  bool tried = false;
  bool ok = false;
  std::string reason;
  std::string logs[2];

  ~Server()
  {
    stop(openbox);
    stop(xvfb);
    for (const std::string &log : logs) {
      if (ok && !log.empty()) {
        unlink(log.c_str());
      }
    }
  }

  static void stop(pid_t &pid)
  {
    if (pid <= 0) {
      return;
    }
    kill(pid, SIGTERM);
    if (QV_wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; },
                      std::chrono::seconds(2), std::chrono::milliseconds(10))) {
      pid = 0;
      return;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
  }
};

Server server;

/* Spawns argv with stdin and stdout on /dev/null and stderr to the log. The child dies with
 * the test program, so a crashed test leaves no server behind. */
pid_t spawn(const char *const argv[], const char *log, std::string *reason)
{
  const pid_t parent = getpid();
  /* The child writes errno here when exec fails; a successful exec closes it unwritten. */
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    *reason = std::string("pipe: ") + std::strerror(errno);
    return 0;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *reason = std::string("fork: ") + std::strerror(errno);
    close(exec_pipe[0]);
    close(exec_pipe[1]);
    return 0;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
      _exit(127);
    }
    const int null_fd = open("/dev/null", O_RDWR);
    const int log_fd = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(log_fd >= 0 ? log_fd : null_fd, 2);
    execvp(argv[0], const_cast<char *const *>(argv));
    const int error = errno;
    std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(error));
    if (write(exec_pipe[1], &error, sizeof(error)) < 0) {
      _exit(127);
    }
    _exit(127);
  }
  close(exec_pipe[1]);
  int error = 0;
  ssize_t got;
  while ((got = read(exec_pipe[0], &error, sizeof(error))) < 0 && errno == EINTR) {
  }
  close(exec_pipe[0]);
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    *reason = std::string(argv[0]) + " exited at once (see " + log + ")";
    return 0;
  }
  return pid;
}

/* The check window a window manager puts on the root must exist and name itself: a
 * manager that was killed leaves the root's property behind. */
Window check_window(Display *display, Window on)
{
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char *data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      items == 1 && format == 32) {
    found = Window(*reinterpret_cast<unsigned long *>(data));
  }
  if (data) {
    XFree(data);
  }
  return found;
}

int ignore_error(Display *, XErrorEvent *)
{
  return 0;
}

bool managed(Display *display)
{
  const Window check = check_window(display, DefaultRootWindow(display));
  if (check == 0) {
    return false;
  }
  XSync(display, False);
  int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_error);
  const bool alive = check_window(display, check) == check;
  XSync(display, False);
  XSetErrorHandler(previous);
  return alive;
}

/* The process a window names as its owner, 0 when it names none. */
pid_t owner_of(Display *display, Window window)
{
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char *data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      items == 1 && format == 32) {
    pid = pid_t(*reinterpret_cast<unsigned long *>(data));
  }
  if (data) {
    XFree(data);
  }
  return pid;
}

/* A window the server still shows for a program that has ended (and was reaped). */
bool of_ended_program(Display *display, Window window)
{
  const pid_t pid = owner_of(display, window);
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

/* Whether a window under parent, down to depth levels (a window manager's frame holds the
 * program's own window), names pid as its owner. */
bool has_window_of(Display *display, Window parent, pid_t pid, int depth)
{
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  XSync(display, False);
  int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_error);
  bool found = false;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; i++) {
      found = owner_of(display, children[i]) == pid;
      if (!found && depth > 1) {
        found = has_window_of(display, children[i], pid, depth - 1);
      }
    }
    XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

/* A manager names itself before its start-up is over, and a window mapped in that gap is
 * never managed: it stays unmapped for good (under load the gap is long enough for a test's
 * first window). Only a probe window that does get mapped shows the manager handles new
 * windows; each try uses a fresh probe, since a lost map request is not taken up later. */
bool maps_windows(Display *display, int timeout_ms)
{
  for (int waited = 0; waited <= timeout_ms;) {
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0,
                                             0, 0);
    XSelectInput(display, probe, StructureNotifyMask);
    XMapWindow(display, probe);
    XFlush(display);
    XEvent event;
    const auto tried = std::chrono::steady_clock::now();
    const bool mapped =
        QV_wait_until([&] { return bool(XCheckTypedWindowEvent(display, probe, MapNotify, &event)); },
                      std::chrono::milliseconds(500), std::chrono::milliseconds(10));
    waited += int(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - tried)
                      .count());
    XDestroyWindow(display, probe);
    XSync(display, False);
    if (mapped) {
      return true;
    }
  }
  return false;
}

/* Whether pid runs: alive and neither stopped nor a zombie (neither can answer). */
bool running(pid_t pid)
{
  if (pid <= 0 || kill(pid, 0) != 0) {
    return false;
  }
  char path[64], line[512] = "";
  std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
  if (FILE *f = std::fopen(path, "r")) {
    const size_t n = std::fread(line, 1, sizeof(line) - 1, f);
    line[n] = '\0';
    std::fclose(f);
  }
  /* "pid (name) S ...": the state follows the last parenthesis. */
  const char *close = std::strrchr(line, ')');
  const char state = close && close[1] == ' ' ? close[2] : 'R';
  return state != 'T' && state != 't' && state != 'Z';
}

/* The windows under parent, down to depth levels, whose owner is a running process: the
 * programs under test (a window manager's frame holds the program's own window). */
void program_windows(Display *display, Window parent, int depth, std::vector<Window> *out)
{
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned int i = 0; i < count; i++) {
      const pid_t pid = owner_of(display, children[i]);
      if (pid != getpid() && running(pid)) {
        out->push_back(children[i]);
      }
      else if (depth > 1) {
        program_windows(display, children[i], depth - 1, out);
      }
    }
    XFree(children);
  }
}

/* The serial a program wrote back on window, -1 before it has answered. */
long synced_serial(Display *display, Window window, Atom synced)
{
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char *data = nullptr;
  long serial = -1;
  if (XGetWindowProperty(display, window, synced, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      items == 1 && format == 32) {
    serial = *reinterpret_cast<long *>(data);
  }
  if (data) {
    XFree(data);
  }
  return serial;
}

} // namespace

#ifdef QV_WITH_SANITIZER
/* Mesa's software driver keeps blocks of its own past the last context and is unloaded when the
 * display closes, after which the leak checker can no longer name it, nor be told to pass over
 * it. Loaded once here and never unloaded, its blocks stay attributable. */
static void pin_gl_driver()
{
#  ifdef QV_MESA_SWRAST_DRIVER
  dlopen(QV_MESA_SWRAST_DRIVER, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
#  endif
}

extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
  /* Also the interpreter's, whose own weak list the linker may drop for this one. */
  return "leak:swrast_dri.so\n"
         "leak:libpython3.11.so\n";
}
#endif

bool QV_xvfb_start(std::string *reason)
{
#ifdef QV_WITH_SANITIZER
  pin_gl_driver();
#endif
  if (server.tried) {
    *reason = server.reason;
    return server.ok;
  }
  server.tried = true;

  int fds[2];
  if (pipe(fds) != 0) {
    server.reason = std::string("pipe: ") + std::strerror(errno);
    *reason = server.reason;
    return false;
  }
  /* The server picks a free display itself and writes its number to the pipe once it
   * accepts connections: no guessing, no race with other test programs. */
  const std::string fd_text = std::to_string(fds[1]);
  const std::string log = "/tmp/qv_xvfb_" + std::to_string(getpid()) + ".log";
  server.logs[0] = log;
  const char *argv[] = {"Xvfb",         "-displayfd", fd_text.c_str(), "-screen",    "0",
                        "1280x1024x24", "+extension", "GLX",           "+extension", "RANDR",
                        "-nolisten",    "tcp",        "-noreset",      nullptr};
  server.xvfb = spawn(argv, log.c_str(), &server.reason);
  close(fds[1]);
  if (server.xvfb == 0) {
    close(fds[0]);
    *reason = server.reason;
    return false;
  }
  std::string number;
  pollfd pfd = {fds[0], POLLIN, 0};
  for (int waited = 0; waited < 15000;) {
    const int rc = poll(&pfd, 1, 100);
    waited += 100;
    if (rc > 0) {
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof(buf));
      if (n <= 0) {
        break;
      }
      number.append(buf, size_t(n));
      if (number.find('\n') != std::string::npos) {
        break;
      }
    }
    if (waitpid(server.xvfb, nullptr, WNOHANG) == server.xvfb) {
      server.xvfb = 0;
      break;
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) {
    number.pop_back();
  }
  if (number.empty()) {
    server.reason = "Xvfb did not start (see " + log + ")";
    Server::stop(server.xvfb);
    *reason = server.reason;
    return false;
  }
  server.display = ":" + number;
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  server.ok = true;
  *reason = "";
  return true;
}

bool QV_xvfb_window_manager(bool running, std::string *reason)
{
  if (!QV_xvfb_start(reason)) {
    return false;
  }
  if (!running) {
    Server::stop(server.openbox);
    Display *display = XOpenDisplay(server.display.c_str());
    if (display) {
      QV_wait_until([&] { return !managed(display); }, std::chrono::seconds(3),
                    std::chrono::milliseconds(10));
      XCloseDisplay(display);
    }
    return true;
  }
  if (server.openbox > 0) {
    return true;
  }
  const std::string log = "/tmp/qv_openbox_" + std::to_string(getpid()) + ".log";
  server.logs[1] = log;
  const char *argv[] = {"openbox", "--sm-disable", nullptr};
  Display *display = XOpenDisplay(server.display.c_str());
  if (display == nullptr) {
    *reason = "cannot connect to " + server.display;
    return false;
  }
  bool up = false;
  for (int attempt = 0; attempt < 3 && !up; attempt++) {
    server.openbox = spawn(argv, log.c_str(), reason);
    if (server.openbox == 0) {
      XCloseDisplay(display);
      return false;
    }
    bool ended = false;
    up = QV_wait_until(
        [&] {
          ended = waitpid(server.openbox, nullptr, WNOHANG) == server.openbox;
          return ended || managed(display);
        },
        std::chrono::seconds(10), std::chrono::milliseconds(10)) &&
         !ended;
    if (ended) {
      server.openbox = 0;
    }
    if (up && !maps_windows(display, 20000)) {
      up = false;
    }
    if (!up) {
      Server::stop(server.openbox);
      QV_wait_until([&] { return !managed(display); }, std::chrono::seconds(3),
                    std::chrono::milliseconds(10));
    }
  }
  XCloseDisplay(display);
  if (!up) {
    *reason = "openbox did not manage the screen (see " + log + ")";
    return false;
  }
  return true;
}

const std::string &QV_xvfb_display()
{
  return server.display;
}

unsigned long QV_xvfb_top_window(_XDisplay *display, int min_width, int timeout_ms)
{
  Window found = 0;
  QV_wait_until(
      [&] {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        /* A window listed by the query can be gone by the time its attributes are asked (a
         * program that was just stopped): Xlib's default handler would end the test program. */
        XSync(display, False);
        int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_error);
        if (XQueryTree(display, root, &root, &parent, &children, &count)) {
          for (unsigned int i = 0; i < count && !found; i++) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > min_width &&
                !of_ended_program(display, children[i])) {
              found = children[i];
            }
          }
          XFree(children);
        }
        XSync(display, False);
        XSetErrorHandler(previous);
        return found != 0;
      },
      std::chrono::milliseconds(timeout_ms), std::chrono::milliseconds(20));
  return found;
}

int QV_test_program_start(const char *exe, const std::string &folder, const std::string &document)
{
  return QV_test_program_start(exe, folder,
                               document.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{document});
}

int QV_test_program_start(const char *exe, const std::string &folder,
                          const std::vector<std::string> &args)
{
  const pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  const std::string home = "HOME=" + folder, temp = "TEMP=" + folder,
                    disp = "DISPLAY=" + QV_xvfb_display();
  /* A thread-sanitizer run's options (its suppressions, where its reports go) reach the
   * program too. */
  const char *tsan = getenv("TSAN_OPTIONS");
  const std::string tsan_options = std::string("TSAN_OPTIONS=") + (tsan ? tsan : "");
  const char *env[] = {home.c_str(), temp.c_str(), disp.c_str(), "PATH=/usr/bin:/bin",
                       "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0",
                       tsan_options.c_str(), nullptr};
  const int out = open((folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  if (chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  std::vector<char *> argv = {const_cast<char *>(exe)};
  for (const std::string &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  execve(exe, argv.data(), const_cast<char *const *>(env));
  _exit(127);
}

void QV_test_program_stop(int *pid)
{
  if (*pid <= 0) {
    return;
  }
  kill(*pid, SIGKILL);
  waitpid(*pid, nullptr, 0);
  QV_xvfb_wait_windows_gone(*pid);
  *pid = -1;
}

void QV_xvfb_wait_windows_gone(int pid)
{
  /* The server frees a dead client's windows only once it notices the closed connection, which
   * a loaded machine delays. */
  Display *display = server.ok ? XOpenDisplay(server.display.c_str()) : nullptr;
  if (display) {
    QV_wait_until([&] { return !has_window_of(display, DefaultRootWindow(display), pid, 2); },
                  std::chrono::seconds(30), std::chrono::milliseconds(10));
    XCloseDisplay(display);
  }
}

bool QV_xtest_sync(_XDisplay *display, int timeout_ms)
{
  static long serial = 0;
  const Atom sync = XInternAtom(display, "QUORVIX_SYNC", False);
  const Atom synced = XInternAtom(display, "QUORVIX_SYNCED", False);
  XSync(display, False);
  int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_error);
  std::vector<Window> windows;
  program_windows(display, DefaultRootWindow(display), 2, &windows);
  serial++;
  for (Window window : windows) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = sync;
    event.xclient.format = 32;
    event.xclient.data.l[0] = serial;
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XSync(display, False);
  /* A program that ends or is stopped while it is asked never answers: stop waiting for it. */
  const bool answered = !windows.empty() &&
                        QV_wait_until(
                            [&] {
                              for (Window window : windows) {
                                if (running(owner_of(display, window)) &&
                                    synced_serial(display, window, synced) != serial) {
                                  return false;
                                }
                              }
                              return true;
                            },
                            std::chrono::milliseconds(timeout_ms));
  XSync(display, False);
  XSetErrorHandler(previous);
  return answered;
}

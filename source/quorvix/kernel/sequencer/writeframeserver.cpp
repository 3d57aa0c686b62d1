/* The frame server: a minimal HTTP server on 127.0.0.1 that tells the render loop which frame a
 * client asked for ("GET /images/ppm/<frame>.ppm") and answers with the rendered frame as a P6
 * image, plus an index page, the render's range and size ("/info.txt") and a stop request
 * ("/close.txt").
 *
 * Only the loopback address is bound: the server answers no other machine. A frame whose
 * sending fails is reported as an error, never as served. */
#include "QKE_writeavi.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_report.h"

#include "scene_types.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

constexpr int QKE_FRAMESERVER_PORT_DEFAULT = 8080;

// -1 marks a closed descriptor in both variables; frameserver_close restores that value, so
// closing again does nothing.
static int frameserver_socket = -1;
static int frameserver_connection = -1;
static int frameserver_width = 0, frameserver_height = 0;
// Set when a request names an image; QKE_frameserver_append_frame sends pixels only while it is
// nonzero.
static int frameserver_write_ppm = 0;

// Sent as it stands through std::strlen, not as a format string, so the browser shows the %d
// literally as the place for a frame number.
static const char index_page[] =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<html><head><title>Quorvix Frameserver</title></head>\n"
    "<body><pre>\n"
    "<H2>Quorvix Frameserver</H2>\n"
    "<A HREF=info.txt>Render Info</A><br>\n"
    "<A HREF=close.txt>Stop Rendering</A><br>\n"
    "\n"
    "Images can be found here\n"
    "\n"
    "images/ppm/%d.ppm\n"
    "\n"
    "</pre></body></html>\n";

static const char good_bye[] =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<html><head><title>Quorvix Frameserver</title></head>\n"
    "<body><pre>\n"
    "Render stopped. Goodbye</pre></body></html>";

static void frameserver_close(int *fd)
{
  if (*fd != -1) {
    close(*fd);
    *fd = -1;
  }
}

int QKE_frameserver_start(RenderData * /*rd*/, int width, int height, ReportList *reports)
{
  // A listening socket left from an earlier start would still hold the port and make bind fail, so
  // both descriptors are closed first.
  frameserver_close(&frameserver_connection);
  frameserver_close(&frameserver_socket);
  frameserver_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (frameserver_socket < 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Can't open socket");
    return 0;
  }
  // Lets bind succeed while connections of an earlier server on this port still linger in the TCP
  // TIME_WAIT state.
  const int reuse = 1;
  setsockopt(frameserver_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  const int port = QKE_userdef.frameserverport > 0 ? QKE_userdef.frameserverport :
                                                     QKE_FRAMESERVER_PORT_DEFAULT;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(frameserver_socket, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) < 0) {
    // The message is built before the socket is closed, because close may overwrite the errno that
    // explains the failed bind.
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Can't bind to socket (127.0.0.1:%d: %s)",
                                  port, std::strerror(errno));
    frameserver_close(&frameserver_socket);
    return 0;
  }
  if (listen(frameserver_socket, SOMAXCONN) < 0) {
    QKE_report_list_add(reports, RPT_ERROR, "Can't establish listen backlog");
    frameserver_close(&frameserver_socket);
    return 0;
  }
  frameserver_connection = -1;
  frameserver_width = width;
  frameserver_height = height;
  frameserver_write_ppm = 0;
  /* The render then waits for a client, silently otherwise (in background mode for good). */
  std::printf("Frame server listening on http://127.0.0.1:%d/ (close.txt stops it)\n", port);
  // Standard output is buffered when it goes to a pipe or file, so without the flush the address
  // could stay unseen while the render waits.
  std::fflush(stdout);
  return 1;
}

/* Repeats the send until every byte is gone; false when a send fails. */
static bool QKE_frameserver_send_all(int fd, const void *data, size_t size)
{
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a client that hung up into an EPIPE error; otherwise SIGPIPE would by
    // default end the whole render process. A send may also take fewer bytes than asked, so the
    // loop moves on by what was taken.
    const ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    p += sent;
    size -= size_t(sent);
  }
  return true;
}

static bool QKE_frameserver_send_text(const char *text)
{
  return QKE_frameserver_send_all(frameserver_connection, text, std::strlen(text));
}

// Returns the frame to render, or -1 when the request needs none: it was answered here or is not
// known. An image request is left unanswered with the connection open, and
// QKE_frameserver_append_frame sends the pixels once the frame is rendered.
static int QKE_frameserver_handle_request(RenderData *rd, const char *request)
{
  if (std::strncmp(request, "GET ", 4) != 0) {
    return -1;
  }
  const char *path = request + 4;
  const size_t length = std::strcspn(path, " ");
  const auto is = [&](const char *name) {
    return length == std::strlen(name) && std::strncmp(path, name, length) == 0;
  };
  if (is("/index.html") || is("/")) {
    QKE_frameserver_send_text(index_page);
    return -1;
  }
  frameserver_write_ppm = 0;
  if (length > 12 && std::strncmp(path, "/images/ppm/", 12) == 0) {
    frameserver_write_ppm = 1;
    // std::atoi stops at the first character that is not a digit: /images/ppm/12.ppm gives 12.
    return std::atoi(path + 12);
  }
  if (is("/info.txt")) {
    char buf[4096];
    std::snprintf(buf, sizeof(buf),
                  "HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/html\r\n"
                  "\r\n"
                  "start %d\n"
                  "end %d\n"
                  "width %d\n"
                  "height %d\n"
                  "rate %d\n"
                  "ratescale %d\n",
                  rd->sfra, rd->efra, frameserver_width, frameserver_height, rd->frs_sec, 1);
    QKE_frameserver_send_text(buf);
    return -1;
  }
  if (is("/close.txt")) {
    QKE_frameserver_send_text(good_bye);
    QKE_globals_break_flag_set(1);
    return -1;
  }
  return -1;
}

/* Waits for fd to become readable for up to seconds; an interrupted wait is retried. */
static bool frameserver_wait(int fd, int seconds, bool retry)
{
  for (;;) {
    // select overwrites the set and, on Linux, the timeout, so both are rebuilt for each try.
    fd_set readfds;
    FD_ZERO(&readfds);
    FD_SET(fd, &readfds);
    timeval tv = {seconds, 0};
    const int rval = select(fd + 1, &readfds, nullptr, nullptr, &tv);
    if (rval < 0 && errno == EINTR && retry) {
      continue;
    }
    return rval > 0;
  }
}

// One polling step for the render loop: up to a second of waiting for a client, then up to ten for
// its request. -1 means there is no frame to render yet, and the caller has to ask again.
int QKE_frameserver_next_frame(RenderData *rd, ReportList * /*reports*/)
{
  // Ends the answer to an earlier request that needed no frame, such as the index page.
  frameserver_close(&frameserver_connection);
  if (frameserver_socket < 0 || !frameserver_wait(frameserver_socket, 1, false)) {
    return -1;
  }
  frameserver_connection = accept4(frameserver_socket, nullptr, nullptr, SOCK_CLOEXEC);
  if (frameserver_connection < 0) {
    frameserver_connection = -1;
    return -1;
  }
  if (!frameserver_wait(frameserver_connection, 10, true)) {
    return -1;
  }
  char buf[4096];
  ssize_t len;
  do {
    // One byte stays free for the terminator written below. A client that closes without sending
    // gives len 0, an empty request that the handler turns down with -1.
    len = recv(frameserver_connection, buf, sizeof(buf) - 1, 0);
  } while (len < 0 && errno == EINTR);
  if (len < 0) {
    return -1;
  }
  buf[len] = '\0';
  return QKE_frameserver_handle_request(rd, buf);
}

static bool QKE_frameserver_serve_ppm(const unsigned int *pixels, int width, int height)
{
  char header[256];
  std::snprintf(header, sizeof(header),
                "HTTP/1.1 200 OK\r\n"
                "Content-Type: image/ppm\r\n"
                "Connection: close\r\n"
                "\r\n"
                "P6\n"
                "# Creator: quorvix frameserver v0.0.1\n"
                "%d %d\n"
                "255\n",
                width, height);
  if (!QKE_frameserver_send_text(header)) {
    return false;
  }
  unsigned char *row = static_cast<unsigned char *>(
      MEM_alloc_block(size_t(width > 0 ? width : 1) * 3, "ppm row"));
  if (!row) {
    return false;
  }
  bool ok = true;
  // Pixels are stored bottom row first while a P6 image starts at the top, so rows go out from
  // height - 1 down to 0. Each pixel gives its first three bytes and drops the fourth: a row of
  // width 2 turns 8 bytes into 6.
  for (int y = height - 1; y >= 0 && ok; y--) {
    const unsigned char *from =
        reinterpret_cast<const unsigned char *>(pixels + size_t(y) * size_t(width));
    for (int x = 0; x < width; x++) {
      std::memcpy(row + 3 * x, from + 4 * x, 3);
    }
    ok = QKE_frameserver_send_all(frameserver_connection, row, size_t(width) * 3);
  }
  MEM_free_block(row);
  return ok;
}

int QKE_frameserver_append_frame(RenderData * /*rd*/, int frame, const unsigned int *pixels,
                                 int width, int height, ReportList *reports)
{
  std::fprintf(stderr, "Serving frame: %d\n", frame);
  int ok = 1;
  if (frameserver_write_ppm && frameserver_connection != -1) {
    if (!pixels || !QKE_frameserver_serve_ppm(pixels, width, height)) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Frame %d could not be sent to the frame server's client: %s",
                                    frame, std::strerror(errno));
      ok = 0;
    }
  }
  // The answer carries no Content-Length, so closing the connection is what tells the client that
  // the image is complete.
  frameserver_close(&frameserver_connection);
  return ok;
}

void QKE_frameserver_end(void)
{
  frameserver_close(&frameserver_connection);
  frameserver_close(&frameserver_socket);
  frameserver_write_ppm = 0;
}

/*
 * Tests the two ways a rendered animation leaves the program: as an AVI file, and frame by frame
 * over HTTP from the frame server. MovieOutputTest supplies a folder of its own, render settings
 * and a report list, and FrameServerTest adds a running server on top. AVI output goes start,
 * append for each frame, end, and the file is opened only after the end. The server tests
 * alternate between a client thread that sends one request and the test's own thread, which serves
 * it; the client must be joined before its answer is read.
 */
#include "qv_test_file_size_limit.h"
#include "qv_test_wait.h"
#include "QKE_writeavi.h"

#include "IMB_avi.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QKE_report.h"

#include "scene_types.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
class MovieOutputTest : public testing::Test
{
protected:
  void SetUp() override
  {
    char templ[] = "/tmp/qv_movie_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr) << std::strerror(errno);
    // Set only once the folder really exists, so an empty dir tells TearDown that there is nothing
    // to remove.
    dir = templ;
    saved_path = std::string(QKE_globals.document_path);
    // A path starting with "//" is relative to the document's folder, so a document placed in dir
    // sends such output there too.
    std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.qvd",
                  dir.c_str());
    QKE_report_list_init(&reports, RPT_STORE);
    rd = RenderData{};
    rd.sfra = 1;
    rd.efra = 250;
    rd.frs_sec = 25;
    rd.frs_sec_base = 1.0f;
    rd.quality = 90;
  }
  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
                  saved_path.c_str());
    /* Only the folder SetUp made: never a shared one. */
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  std::string report_text()
  {
    char *text = QKE_report_list_to_string(&reports, RPT_DEBUG);
    // The report text is a block the caller has to free, so it is copied into the string first.
    std::string s = text ? text : "";
    if (text) {
      MEM_free_block(text);
    }
    return s;
  }

  std::string dir, saved_path;
  RenderData rd;
  ReportList reports;
};

/* RGBA pixels, rows bottom first, that tell rows and columns apart. */
std::vector<unsigned int> picture(int width, int height, int frame)
{
  std::vector<unsigned int> p(size_t(width) * height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // Red sits in the lowest byte, and only red depends on the frame. For x = 5, y = 7, frame 4
      // the pixel is 140, 210, 99. Values over 255 wrap: x = 15 gives 340, stored as 84. Alpha is
      // 0x80, so a reader that returns 255 did not get it from here.
      const unsigned r = unsigned(x * 20 + frame * 10), g = unsigned(y * 30), b = 99;
      p[size_t(y) * width + x] = (r & 0xFF) | ((g & 0xFF) << 8) | (b << 16) | (0x80u << 24);
    }
  }
  return p;
}
} // namespace

TEST_F(MovieOutputTest, PathsGetTheFrameRangeUnlessTheyEndInAvi)
{
  struct Case {
    const char *pic;
    int sfra, efra;
    std::string expected;
  };
  // A plain folder gets both frame numbers with four digits; a run of # sets the digits itself, so
  // ## turns 5 and 12 into 05_12. A name that already ends in .avi, in any case, is taken as it
  // is.
  const Case cases[] = {
      {"//dir/", 1, 250, dir + "/dir/0001_0250.avi"},
      {"//render_##_", 5, 12, dir + "/render_05_12_.avi"},
      {"//clip.AVI", 1, 250, dir + "/clip.AVI"},
      {"/tmp/qv_movie_abs_####", 3, 4, "/tmp/qv_movie_abs_0003_0004.avi"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pic);
    std::snprintf(rd.pic, sizeof(rd.pic), "%s", c.pic);
    rd.sfra = c.sfra;
    rd.efra = c.efra;
    char out[QKE_MOVIE_PATH_LEN];
    QKE_movie_make_path(out, &rd);
    EXPECT_EQ(std::string(out), c.expected);
  }
  struct stat st;
  // Making the path also creates the folder it names, which nothing else here does.
  EXPECT_EQ(stat((dir + "/dir").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  /* Every type but the frame server writes AVI; both name their files the same way. */
  EXPECT_EQ(QKE_movie_handle_for_type(QKE_IMTYPE_AVIJPEG).next_requested_frame, nullptr);
  EXPECT_EQ(QKE_movie_handle_for_type(QKE_IMTYPE_AVIRAW).start, QKE_avi_start);
  EXPECT_EQ(QKE_movie_handle_for_type(QKE_IMTYPE_FRAMESERVER).start, QKE_frameserver_start);
  EXPECT_EQ(QKE_movie_handle_for_type(QKE_IMTYPE_FRAMESERVER).make_path, QKE_avi_make_path);
}

TEST_F(MovieOutputTest, AviFramesReadBackTopRowFirst)
{
  for (int imtype : {QKE_IMTYPE_AVIRAW, QKE_IMTYPE_AVIJPEG}) {
    SCOPED_TRACE(imtype);
    std::snprintf(rd.pic, sizeof(rd.pic), "//movie_%d.avi", imtype);
    rd.imtype = short(imtype);
    rd.sfra = 3;
    const int width = 16, height = 8;
    // Starting a movie prints where it goes, so the output is caught to be checked and kept out of
    // the test log.
    testing::internal::CaptureStdout();
    ASSERT_EQ(QKE_avi_start(&rd, width, height, &reports), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Created avi: " + dir + "/movie_"), std::string::npos) << out;
    for (int f = 3; f < 6; f++) {
      const std::vector<unsigned int> p = picture(width, height, f);
      ASSERT_EQ(QKE_avi_append_frame(&rd, f, p.data(), width, height, &reports), 1);
    }
    // The movie has to be ended before it is opened; the frame count is read from the finished
    // file.
    QKE_avi_end();

    const std::string path = dir + "/movie_" + std::to_string(imtype) + ".avi";
    AviMovieHandle movie;
    ASSERT_EQ(avi_movie_open(path.c_str(), &movie), AVI_ERROR_NONE);
    EXPECT_EQ(movie.header->TotalFrames, 3);
    // At 25 frames a second one frame lasts 1000000 / 25 = 40000 microseconds.
    EXPECT_EQ(movie.header->MicroSecPerFrame, 40000);
    EXPECT_EQ(movie.streams[0].format, imtype == QKE_IMTYPE_AVIJPEG ? AVI_FORMAT_MJPEG :
                                                                      AVI_FORMAT_AVI_RGB);
    unsigned char *rgba =
        static_cast<unsigned char *>(avi_movie_read_frame(&movie, AVI_FORMAT_RGB32, 1, 0));
    ASSERT_NE(rgba, nullptr);
    // The frame read is index 1 counted from 0; with the movie starting at 3, that is frame 4.
    const std::vector<unsigned int> want = picture(width, height, 4);
    // JPEG loses a little, so its colours may be off by up to 12; uncompressed frames must match
    // exactly.
    const int tolerance = imtype == QKE_IMTYPE_AVIJPEG ? 12 : 0;
    /* The reader's first row is the picture's top row (its last in memory). */
    for (int x : {0, 5, 15}) {
      const unsigned int top = want[size_t(height - 1) * width + x];
      EXPECT_NEAR(rgba[4 * x + 0], int(top & 0xFF), tolerance) << x;
      EXPECT_NEAR(rgba[4 * x + 1], int((top >> 8) & 0xFF), tolerance) << x;
      EXPECT_NEAR(rgba[4 * x + 2], int((top >> 16) & 0xFF), tolerance) << x;
      // The file carries no alpha: the 0x80 written comes back as opaque.
      EXPECT_EQ(rgba[4 * x + 3], 255);
    }
    MEM_free_block(rgba);
    avi_movie_close(&movie);
  }
  EXPECT_EQ(report_text(), "");
}

TEST_F(MovieOutputTest, AviFailuresAreReported)
{
  // No folder can be created under /proc, not even by root, so the start fails on every run.
  std::snprintf(rd.pic, sizeof(rd.pic), "/proc/qv_no_such_dir/x.avi");
  EXPECT_EQ(QKE_avi_start(&rd, 4, 4, &reports), 0);
  EXPECT_EQ(report_text(), "Error: Cannot open or start AVI movie file.\n");
  const std::vector<unsigned int> p = picture(4, 4, 0);
  // After a failed start, appending must refuse the frame and ending must still be possible, since
  // a caller may do both.
  EXPECT_EQ(QKE_avi_append_frame(&rd, 1, p.data(), 4, 4, &reports), 0);
  QKE_avi_end();
}

/* A movie that cannot be written whole (here past a file size limit, as on a full disk) leaves
 * the file it was to replace as it was, and says so; one written whole replaces it. */
TEST_F(MovieOutputTest, FailedMovieKeepsTheOldFile)
{
  const std::string path = dir + "/movie.avi";
  std::snprintf(rd.pic, sizeof(rd.pic), "%s", path.c_str());
  rd.imtype = QKE_IMTYPE_AVIRAW;
  const auto write_old = [&] {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    std::fclose(f);
  };
  // Lists the whole folder, so a partly written file left beside the movie would be noticed.
  const auto folder = [&] {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };
  const int width = 64, height = 64;
  const std::vector<unsigned int> p = picture(width, height, 0);

  write_old();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    // At three bytes a pixel a frame takes 64 * 64 * 3 = 12288 bytes: three make 36864, a fourth
    // 49152, which is past the limit. So the start succeeds and the failure comes while frames are
    // being added.
    QV_FileSizeLimit limit(40000);
    ASSERT_EQ(QKE_avi_start(&rd, width, height, &reports), 1);
    int appended = 0;
    for (int f = 1; f <= 4; f++) {
      appended += QKE_avi_append_frame(&rd, f, p.data(), width, height, &reports);
    }
    EXPECT_LT(appended, 4);
    // Ended inside the limit's scope, so that finishing the movie also meets the full disk.
    QKE_avi_end();
  }
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path + ": the movie was not saved; the file there is kept\n"),
            std::string::npos)
      << err;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  EXPECT_EQ(folder(), std::vector<std::string>{"movie.avi"});

  // Starts the second movie with an empty report list.
  QKE_report_list_clear(&reports);
  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_avi_start(&rd, width, height, &reports), 1);
  for (int f = 1; f <= 2; f++) {
    ASSERT_EQ(QKE_avi_append_frame(&rd, f, p.data(), width, height, &reports), 1);
  }
  QKE_avi_end();
  testing::internal::GetCapturedStdout();
  AviMovieHandle movie;
  ASSERT_EQ(avi_movie_open(path.c_str(), &movie), AVI_ERROR_NONE);
  EXPECT_EQ(movie.header->TotalFrames, 2);
  avi_movie_close(&movie);
  EXPECT_EQ(folder(), std::vector<std::string>{"movie.avi"});
}

namespace
{
/* A client of the frame server: sends one request and keeps everything answered until the
 * server closes the connection. */
struct Client {
  std::string request, answer;
  bool leave_after_send = false;
  // Atomic because the test polls them while the thread runs. The answer is a plain string and may
  // be read only after the join.
  std::atomic<bool> connected{false}, gave_up{false};
  std::thread thread;

  // Destroying a thread that is still joinable ends the program, and a failed ASSERT can leave a
  // test before its own join.
  ~Client()
  {
    if (thread.joinable()) {
      thread.join();
    }
  }

  void run(int port)
  {
    // The thread works on this object through its address, so the Client must stay where it is
    // until joined.
    thread = std::thread([this, port] {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(uint16_t(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        gave_up = true;
      }
      else {
        connected = true;
        // MSG_NOSIGNAL turns a connection closed by the server into an error here; SIGPIPE would
        // kill the whole test program.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        if (leave_after_send) {
          /* Unread data at close makes the server's next sends fail (a reset). */
          usleep(200000);
          close(fd);
          return;
        }
        char buf[4096];
        ssize_t n;
        // Ends when the server closes the connection or on an error. As long as the server holds
        // the connection open, a join waits.
        while ((n = recv(fd, buf, sizeof(buf), 0)) > 0) {
          answer.append(buf, size_t(n));
        }
      }
      close(fd);
    });
  }
  void join() { thread.join(); }
};

class FrameServerTest : public MovieOutputTest
{
protected:
  void SetUp() override
  {
    MovieOutputTest::SetUp();
    saved_port = QKE_userdef.frameserverport;
    QKE_globals.break_flag = 0;
    rd.sfra = 1;
    rd.efra = 10;
    /* A port of this process's own, so that parallel test programs do not meet. */
    for (int attempt = 0; attempt < 20 && !started; attempt++) {
      // The ports run from 20000 to 31999, which still fits a short. Process 5000 tries 31000
      // first (35000 % 12000 = 11000), then 31101.
      port = 20000 + int((getpid() * 7 + attempt * 101) % 12000); /* the preference is a short */
      QKE_userdef.frameserverport = short(port);
      testing::internal::CaptureStdout();
      // A port already taken only leads to the next attempt. If all 20 fail, started stays false
      // and each test stops at its first assertion.
      started = QKE_frameserver_start(&rd, 6, 4, nullptr) == 1;
      start_output = testing::internal::GetCapturedStdout();
    }
  }
  void TearDown() override
  {
    // The server is stopped before the port preference changes back.
    QKE_frameserver_end();
    QKE_userdef.frameserverport = saved_port;
    QKE_globals.break_flag = 0;
    MovieOutputTest::TearDown();
  }
  /* One request served: the frame next_frame answers, and what the client received. */
  int ask(const std::string &request, Client *client)
  {
    // Written before the thread starts, so the client never sees a half-set request.
    client->request = request;
    client->run(port);
    /* The server listens already, so a made connection waits for the accept. */
    QV_wait_until([&] { return client->connected || client->gave_up; }, std::chrono::seconds(5),
                  std::chrono::milliseconds(5));
    // Serves the waiting client and returns the frame it asked for, or -1 when the request was for
    // something else. The connection may still be open afterwards.
    return QKE_frameserver_next_frame(&rd, &reports);
  }

  short saved_port = 0;
  int port = 0;
  bool started = false;
  std::string start_output;
};
} // namespace

/* A render to the frame server waits for a client: without this line a background render sat
 * silent until killed. */
TEST_F(FrameServerTest, StartSaysWhereItListens)
{
  ASSERT_TRUE(started);
  EXPECT_EQ(start_output, "Frame server listening on http://127.0.0.1:" + std::to_string(port) +
                              "/ (close.txt stops it)\n");
}

TEST_F(FrameServerTest, FrameRequestsGetAP6OfTheRenderSize)
{
  ASSERT_TRUE(started);
  Client client;
  const int frame = ask("GET /images/ppm/7.ppm HTTP/1.1\r\nHost: x\r\n\r\n", &client);
  EXPECT_EQ(frame, 7);
  const std::vector<unsigned int> p = picture(6, 4, 7);
  testing::internal::CaptureStderr();
  // Sends the frame and closes the connection, which is what lets the client's join below return.
  EXPECT_EQ(QKE_frameserver_append_frame(&rd, 7, p.data(), 6, 4, &reports), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Serving frame: 7\n");
  client.join();
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: image/ppm\r\nConnection: "
                             "close\r\n\r\nP6\n# Creator: quorvix frameserver v0.0.1\n6 4\n255\n";
  // The exact size, 6 * 4 * 3 = 72 bytes after the header, shows that no alpha and no padding are
  // sent.
  ASSERT_EQ(client.answer.size(), header.size() + 6 * 4 * 3);
  EXPECT_EQ(client.answer.substr(0, header.size()), header);
  /* The first row sent is the top one, R, G, B without alpha. */
  const unsigned int top_left = p[3 * 6];
  EXPECT_EQ((unsigned char)client.answer[header.size()], top_left & 0xFF);
  EXPECT_EQ((unsigned char)client.answer[header.size() + 1], (top_left >> 8) & 0xFF);
  EXPECT_EQ((unsigned char)client.answer[header.size() + 2], (top_left >> 16) & 0xFF);
}

TEST_F(FrameServerTest, PagesAndRequestsThatGetNoFrame)
{
  ASSERT_TRUE(started);
  struct Case {
    const char *request;
    std::string answer_starts;
    bool breaks;
  };
  // The info page repeats the settings from SetUp: frames 1 to 10, 6 by 4 pixels, rate 25. The
  // close request stands last because the break flag it sets stays set, and the earlier rows
  // expect 0.
  const Case cases[] = {
      {"GET /info.txt HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nstart 1\nend 10\nwidth 6\nheight 4\n"
       "rate 25\nratescale 1\n",
       false},
      {"GET / HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Quorvix Frameserver",
       false},
      {"POST /images/ppm/3.ppm HTTP/1.1\r\n\r\n", "", false},
      {"GET /other.txt HTTP/1.1\r\n\r\n", "", false},
      {"GET /close.txt HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Quorvix "
       "Frameserver</title></head>\n<body><pre>\nRender stopped. Goodbye</pre></body></html>",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    Client client;
    EXPECT_EQ(ask(c.request, &client), -1);
    /* The connection closes when the next wait begins. */
    QKE_frameserver_next_frame(&rd, &reports);
    client.join();
    EXPECT_EQ(client.answer.substr(0, c.answer_starts.size()), c.answer_starts);
    // An empty prefix matches any answer, so the silent requests need this check of their own.
    if (c.answer_starts.empty()) {
      EXPECT_EQ(client.answer, "");
    }
    EXPECT_EQ(QKE_globals.break_flag, c.breaks ? 1 : 0);
  }
  // Asked after close.txt on purpose or not, this shows that closing only sets the break flag: the
  // server still answers the next request.
  Client index;
  ask("GET /index.html HTTP/1.1\r\n\r\n", &index);
  QKE_frameserver_next_frame(&rd, &reports);
  index.join();
  // The page holds a literal %d, the pattern from which a client builds the address of a frame.
  EXPECT_NE(index.answer.find("images/ppm/%d.ppm\n"), std::string::npos);
}

TEST_F(FrameServerTest, AClientThatLeavesBeforeItsFrameIsReported)
{
  ASSERT_TRUE(started);
  Client client;
  client.leave_after_send = true;
  ASSERT_EQ(ask("GET /images/ppm/2.ppm HTTP/1.1\r\n\r\n", &client), 2);
  /* The client reads nothing and goes: a large frame cannot all be sent. */
  client.join();
  // The frame is far larger than the 6 by 4 the server was started with; 2000 * 1000 * 3 bytes are
  // about 6 MB, too much to vanish into the socket buffers before the closed connection is
  // noticed.
  const int width = 2000, height = 1000;
  const std::vector<unsigned int> p(size_t(width) * height, 0xFF102030u);
  testing::internal::CaptureStderr();
  // The failure must show both as a 0 for the caller and as a report naming the frame.
  EXPECT_EQ(QKE_frameserver_append_frame(&rd, 2, p.data(), width, height, &reports), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(report_text().find("Error: Frame 2 could not be sent to the frame server's client"),
            std::string::npos)
      << report_text();
}

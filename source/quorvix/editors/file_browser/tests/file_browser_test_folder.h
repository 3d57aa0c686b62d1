/* A temporary folder for the file browser's tests. */
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* Gives each test a folder of its own under /tmp and removes it with its contents afterwards,
   restoring permissions first so that closed folders can be emptied. */
class FileBrowserFolderTest : public testing::Test
{
protected:
  std::string dir; /* ends with '/' */
  void SetUp() override
  {
    char pattern[] = "/tmp/qv_filebrowser_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = std::string(pattern) + "/";
  }
  void TearDown() override
  {
    chmod_all();
    std::filesystem::remove_all(dir);
  }
  void chmod_all()
  {
    std::error_code ec;
    /* Each folder is opened up before the iterator steps down into it. */
    for (auto &p : std::filesystem::recursive_directory_iterator(dir, ec)) {
      chmod(p.path().c_str(), 0755);
    }
  }
  void make_file(const std::string &name, long long size = 1, time_t mtime = 1700000000)
  {
    const std::string path = dir + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    /* Set after ftruncate, which would itself change the time. The fixed default keeps dates
       predictable. */
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
  }
  void make_dir(const std::string &name) { ASSERT_EQ(mkdir((dir + name).c_str(), 0755), 0); }
};

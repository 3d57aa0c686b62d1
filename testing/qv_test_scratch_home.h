/* HOME pointed at a folder of the test's own while it lives, so that what the code keeps in the
 * user's home (thumbnails, settings) never reaches the real one. */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

class QV_ScratchHome
{
public:
  QV_ScratchHome()
  {
    if (const char *home = std::getenv("HOME")) {
      saved_ = home;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_home_XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
      setenv("HOME", path_.c_str(), 1);
    }
  }
  ~QV_ScratchHome()
  {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    if (!path_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
  }
  QV_ScratchHome(const QV_ScratchHome &) = delete;
  QV_ScratchHome &operator=(const QV_ScratchHome &) = delete;

  /* The folder HOME names; empty when none could be made (HOME is then left alone). */
  const std::string &path() const { return path_; }

private:
  std::string path_;
  std::optional<std::string> saved_;
};

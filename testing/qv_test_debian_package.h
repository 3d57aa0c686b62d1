/* Real third-party files for tests and fuzz seeds: a Debian package fetched with
 * `apt-get download` and unpacked with `dpkg -x` into a cache folder (never installed). Each
 * package is fetched once per cache folder; concurrent test programs wait on a lock file. */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace qv_test
{

inline bool path_exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

/* The folder the package is unpacked in (its files under their installed paths), or "" when it
 * cannot be had; then *why says what failed. */
inline std::string debian_package_root(const std::string &cache, const std::string &package,
                                       std::string *why)
{
  const std::string root = cache + "/" + package;
  if (path_exists(root + "/.unpacked")) {
    return root;
  }
  const std::string log = cache + "/" + package + ".log";
  const std::string script = "mkdir -p '" + cache + "' && cd '" + cache + "' && flock '" + package +
                             ".lock' sh -c '"
                             "test -e " +
                             package +
                             "/.unpacked && exit 0; "
                             "rm -rf " +
                             package + " " + package +
                             "_*.deb && "
                             "apt-get download " +
                             package +
                             " && "
                             "dpkg -x " +
                             package + "_*.deb " + package +
                             " && "
                             "touch " +
                             package + "/.unpacked' >'" + log + "' 2>&1";
  if (std::system(script.c_str()) != 0 || !path_exists(root + "/.unpacked")) {
    if (why) {
      *why = "the Debian package " + package + " could not be fetched (see " + log + ")";
    }
    return "";
  }
  return root;
}

} // namespace qv_test

/* SPDX-License-Identifier: MIT */
// The file-system floor of a call: the bare system calls its tables and
// files need at the least, with nothing around them.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "torsvit/torsvit.h"

namespace torsvit::bench {

// The folder of the loaded library, where it reads its tables and writes
// torsvit.tmp, with its trailing "/".
inline std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ECTQNPROJEKT), &info) == 0 || info.dli_fname == nullptr)
    return "./";
  char resolved[PATH_MAX];
  std::string file = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  const auto cut = file.find_last_of('/');
  return cut == std::string::npos ? std::string("./") : file.substr(0, cut + 1);
}

// One table as the library reads it: open, one read of the whole file,
// close. The number of bytes read, -1 when the file cannot be opened.
inline long ReadTableBare(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char buffer[64 * 1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return static_cast<long>(n);
}

// One save without losing the file it replaces: a new file beside it,
// one write, flushed to the disk, closed and renamed over the old one.
inline bool SaveFileBare(const std::string& path, std::string_view bytes) {
  const std::string temp = path + ".floor";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace torsvit::bench

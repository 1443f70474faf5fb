/* SPDX-License-Identifier: MIT */
// The seam between the calculations and the operating system, as a type:
// everything that touches files, dialogs or regional settings goes
// through one TPlatform. The library hands in the system's (platform/),
// tests and the command their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torsvit {

// The largest table file either platform reads: more than any table of
// wire sizes or strengths could hold (a million records and more). What
// goes on beyond it is no table, and refusing it keeps a device that never
// ends, or a file of gigabytes, from holding up the host or filling its
// memory.
constexpr std::size_t kMaxTableBytes = 16 * 1024 * 1024;

// What the system says of a file without reading it. Two equal stamps of
// one path mean that nothing was written to the file, nor was it replaced,
// removed, made unreadable or brought back in between, provided the first
// was Settled: its times lay far enough in the past that a later change
// cannot get the same times (a clock tick on a file system of fine times,
// two seconds on one of whole seconds). A stamp that is not settled
// vouches for nothing.
struct TFileStamp {
  int Error = 0;  // 0: the file could be looked at; else the system's reason
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t Modified = 0, Changed = 0;  // the file's times, in the system's units
  uint32_t Mode = 0;
  bool Settled = false;

  bool Same(const TFileStamp& o) const {
    return Error == o.Error && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified == o.Modified && Changed == o.Changed && Mode == o.Mode;
  }
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // Directory of the library's own module, with its trailing separator
  // ("\" on Windows, "/" elsewhere), UTF-8.
  virtual std::string LibraryDir() = 0;

  // The same into a string of the caller's, whose room it may reuse.
  virtual void LibraryDirInto(std::string& into) { into = LibraryDir(); }

  // The folder the default tables are read from, with its trailing
  // separator: the library's own folder, unless the build fixed one (a
  // system package keeps the tables apart from the libraries, in the
  // architecture-independent data tree). Saves beside the library still
  // go to LibraryDir.
  virtual std::string TablesDir() { return LibraryDir(); }
  virtual void TablesDirInto(std::string& into) { LibraryDirInto(into); }

  // The whole contents of an existing file, opened for reading only (other
  // programs may still read and write it). nullopt when the file is missing,
  // cannot be read or holds more than kMaxTableBytes. Path in UTF-8.
  virtual std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) = 0;

  // The same into a buffer of the caller's, whose room it may reuse; false
  // as ReadWholeFile gives nullopt, and then `into` holds nothing of use.
  virtual bool ReadWholeFileInto(const std::string& path, std::vector<unsigned char>& into) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return false;
    into = std::move(*bytes);
    return true;
  }

  // The stamp of the file at path (UTF-8), taken now. A platform that
  // cannot tell gives a stamp that is never settled.
  virtual TFileStamp StampOf(const std::string& path) {
    (void)path;
    return {};
  }

  // Writes bytes as the new contents of path: into a temporary file in the
  // same folder, then replacing path. True only when everything was written
  // and closed; on false an earlier file at path is unchanged and no
  // temporary file is left behind. Path in UTF-8.
  virtual bool WriteFileAtomic(const std::string& path, std::string_view bytes) = 0;

  // A modal warning box with caption, text (Windows-1251) and the Windows
  // message-box flags.
  virtual void WarningBox(const std::string& caption1251, const std::string& text1251,
                          int flags) = 0;

  // A plain modal message with one OK button, captioned with the
  // application's title; text in Windows-1251.
  virtual void PlainMessage(const std::string& text1251) = 0;

  // The regional decimal separator of a parameter file. On Windows the
  // user's regional settings as they were when the library was loaded; on
  // POSIX the numeric locale the environment names (LC_ALL, LC_NUMERIC,
  // LANG) when the save runs, whatever the host's setlocale.
  virtual char DecimalSeparator() = 0;
};

// Whether the table files a host keeps in memory may have changed since
// they were read: each file's stamp is taken before it is read, and a
// later stamp that differs, or one that could not vouch for the read (the
// file changed within the moment the clock cannot tell apart, or was read
// though its stamp said it was not there), means the kept copy no longer
// stands for the file. A context keeps its tables by it, the server its
// images of them (src/platform/table_watch.cpp).
class TTableWatch {
 public:
  // A read of path, `held` whether it gave the file's bytes, with the
  // stamp taken just before it. The first stamp of a path stands: what was
  // kept of that file is at least as new as it.
  void Watch(const std::string& path, const TFileStamp& before, bool held);
  // A read that could not be watched (no room to note it): nothing kept
  // can be vouched for.
  void Unsure() { unsure_ = true; }
  // Whether any file read since the last Forget may have changed, by the
  // stamps `system` gives now.
  bool Changed(TPlatform& system) const;
  void Forget() {
    watched_.clear();
    unsure_ = false;
  }

 private:
  struct TWatched {
    std::string Path;
    TFileStamp Stamp;  // taken before the first read since Forget
  };
  std::vector<TWatched> watched_;
  bool unsure_ = false;
};

}  // namespace torsvit

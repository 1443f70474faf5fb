// SPDX-License-Identifier: MIT
#include "commands/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "io/files.h"
#include "commands/tablelist.h"

namespace torsvit::cli {

namespace {

using TClock = std::chrono::steady_clock;

// A piece of work is a run of lines: enough to make handing it over cheap
// beside its calculations, few enough that the last pieces of a short
// input still spread over all workers.
constexpr std::size_t kPieceLines = 64;
constexpr std::size_t kPieceBytes = 64u << 10;
constexpr std::size_t kReadBytes = 256u << 10;
// Pieces handed out and not yet written, per worker: a worker never waits
// for work while the one before it writes, and what waits for its turn
// stays bounded however long the input is.
constexpr std::size_t kPiecesPerWorker = 4;

// The input file is not handed down to programs started from the batch.
#if defined(O_CLOEXEC)
constexpr int kNoInherit = O_CLOEXEC;
#else
constexpr int kNoInherit = 0;
#endif

struct TChunk {
  uint64_t Seq = 0;
  struct TLine {
    std::size_t Number = 0;  // 1 for the first line of the input
    std::size_t At = 0, Length = 0;
  };
  std::string Text;  // the lines' bytes, one after another
  std::vector<TLine> Lines;
  uint64_t InputEnd = 0;  // bytes of the input up to the end of the last line
  TBatchPiece Piece;

  void Clear() {
    Text.clear();
    Lines.clear();
    Piece.Out.clear();
    Piece.Notes.clear();
    Piece.Bad = Piece.Code = false;
    Piece.Tasks = 0;
  }
};

// The input as lines, read as it comes: a piece holds the lines read so
// far (up to its bounds) and does not wait for more once it holds one, so
// a line typed or piped in is answered at once.
class TLineSource {
 public:
  enum TStatus { kLines, kEnd, kTooLong, kReadError };

  explicit TLineSource(int fd) : fd_(fd) {}

  TStatus Fill(TChunk& c) {
    c.Clear();
    for (;;) {
      while (c.Lines.size() < kPieceLines && c.Text.size() < kPieceBytes) {
        const std::size_t end = buf_.find('\n', scan_);
        if (end == std::string::npos) {
          scan_ = buf_.size();
          break;
        }
        // A line too long is refused whether or not its end has come yet.
        if (end - pos_ > kMaxLineBytes) {
          if (!c.Lines.empty()) break;
          return kTooLong;
        }
        Take(c, end - pos_);
        pos_ = scan_ = end + 1;
        ++consumed_;
      }
      if (!c.Lines.empty()) {
        c.InputEnd = consumed_;
        return kLines;
      }
      if (buf_.size() - pos_ > kMaxLineBytes) return kTooLong;
      if (eof_) {
        if (pos_ < buf_.size()) {
          Take(c, buf_.size() - pos_);
          pos_ = scan_ = buf_.size();
        }
        c.InputEnd = consumed_;
        return c.Lines.empty() ? kEnd : kLines;
      }
      if (!Read()) return kReadError;
    }
  }

  std::size_t LineNumber() const { return number_; }
  int Error() const { return error_; }

 private:
  void Take(TChunk& c, std::size_t length) {
    std::size_t n = length;
    if (n > 0 && buf_[pos_ + n - 1] == '\r') --n;
    const std::string_view line(buf_.data() + pos_, n);
    consumed_ += length;
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      c.Lines.push_back({number_, c.Text.size(), n});
      c.Text.append(line);
    }
    ++number_;
  }

  bool Read() {
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      scan_ -= pos_;
      pos_ = 0;
    }
    const std::size_t old = buf_.size();
    buf_.resize(old + kReadBytes);
    ssize_t n = 0;
    do {
      n = ::read(fd_, buf_.data() + old, static_cast<unsigned>(kReadBytes));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = errno;
      buf_.resize(old);
      return false;
    }
    buf_.resize(old + static_cast<std::size_t>(n));
    eof_ = n == 0;
    return true;
  }

  int fd_;
  std::string buf_;
  std::size_t pos_ = 0;   // the first byte not yet taken
  std::size_t scan_ = 0;  // where the search for the next line end goes on
  bool eof_ = false;
  std::size_t number_ = 1;
  uint64_t consumed_ = 0;
  int error_ = 0;
};

// The bar on standard error, when it is a terminal and the work has taken
// more than a second: the share of a file read so far, or for a stream the
// tasks done.
class TProgress {
 public:
  explicit TProgress(uint64_t totalBytes)
      : total_(totalBytes), start_(TClock::now()), terminal_(::isatty(STDERR_FILENO) == 1) {}

  void Show(std::size_t tasks, uint64_t bytes) {
    if (!terminal_) return;
    const auto now = TClock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
      return;
    last_ = now;
    std::string bar = "\r";
    if (total_ > 0) {
      const std::size_t width = 30;
      const auto filled =
          static_cast<std::size_t>(std::min<uint64_t>(bytes, total_) * width / total_);
      bar += '[';
      bar.append(filled, '#').append(width - filled, '.').append("] ");
      bar += std::to_string(std::min<uint64_t>(bytes, total_) * 100 / total_);
      bar += "% ";
    }
    bar += std::to_string(tasks) + " tasks";
    std::cerr << bar << std::flush;
    shown_ = true;
  }

  void Clear() {
    if (shown_) std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
    shown_ = false;
  }

 private:
  uint64_t total_;
  TClock::time_point start_, last_{};
  bool terminal_;
  bool shown_ = false;
};

// What leaves the batch, piece by piece and in input order: the notes on
// standard error (each warning once), the results on the output.
class TEmitter {
 public:
  TEmitter(int fd, uint64_t totalBytes)
      : fd_(fd), terminal_(::isatty(fd) == 1), progress_(totalBytes) {}

  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      // At most 1 GiB a call, as every system's write takes it.
      const auto want = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
      const ssize_t n = ::write(fd_, bytes.data(), want);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return failed_ = true, false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool Emit(const TChunk& c) {
    const TBatchPiece& p = c.Piece;
    bool cleared = false;
    for (const auto& note : p.Notes) {
      if (note.Warning && !warned_.insert(note.Text).second) continue;
      // The bar gives way to anything else written on the terminal.
      if (!cleared) progress_.Clear(), cleared = true;
      std::cerr << (note.Warning ? "torsvit: warning: " : "torsvit: ") << note.Text << "\n";
    }
    bad_ = bad_ || p.Bad;
    code_ = code_ || p.Code;
    tasks_ += p.Tasks;
    // On the terminal the bar also gives way to the results.
    if (terminal_ && !cleared && !p.Out.empty()) progress_.Clear();
    const bool ok = Write(p.Out);
    progress_.Show(tasks_, c.InputEnd);
    return ok;
  }

  void Done() { progress_.Clear(); }
  bool Failed() const { return failed_; }
  bool Bad() const { return bad_; }
  bool Code() const { return code_; }

 private:
  int fd_;
  bool terminal_;
  TProgress progress_;
  std::set<std::string> warned_;
  std::size_t tasks_ = 0;
  bool bad_ = false, code_ = false, failed_ = false;
};

void RunChunk(TBatchWorker& worker, TChunk& c) {
  for (const auto& line : c.Lines)
    worker.RunLine(std::string_view(c.Text).substr(line.At, line.Length), line.Number, c.Piece);
}

// The pieces between the reader, the workers and the output. The reader
// hands out pieces while fewer than `capacity` are out; whichever worker
// finishes the piece whose turn it is writes it, and every later piece
// already done, so no thread waits only to write.
class TPipeline {
 public:
  TPipeline(std::size_t capacity, TEmitter& emitter)
      : capacity_(capacity), ring_(capacity), emitter_(emitter) {}

  // The reader's side: a piece to fill, nullptr once the batch is to stop.
  std::unique_ptr<TChunk> Room() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return out_ < capacity_ || stop_; });
    if (stop_) return nullptr;
    ++out_;
    if (free_.empty()) return std::make_unique<TChunk>();
    auto c = std::move(free_.back());
    free_.pop_back();
    return c;
  }

  void Hand(std::unique_ptr<TChunk> c) {
    {
      std::lock_guard lock(mutex_);
      c->Seq = nextSeq_++;
      queue_.push_back(std::move(c));
    }
    work_.notify_one();
  }

  void Unused(std::unique_ptr<TChunk> c) {
    std::lock_guard lock(mutex_);
    --out_;
    free_.push_back(std::move(c));
  }

  void EndOfInput() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    work_.notify_all();
  }

  void Stop(const std::string& why) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      if (failure_.empty()) failure_ = why;
    }
    work_.notify_all();
    room_.notify_all();
  }

  // A worker's loop: pieces until the input has ended and none is left.
  void Work(const TBatchSetup& setup) {
    std::unique_ptr<TBatchWorker> worker;
    try {
      worker = std::make_unique<TBatchWorker>(setup);
    } catch (const std::exception& e) {
      Stop(std::string("a worker could not start: ") + e.what());
    }
    for (;;) {
      std::unique_ptr<TChunk> c;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return !queue_.empty() || ended_ || stop_; });
        if (queue_.empty()) return;
        c = std::move(queue_.front());
        queue_.pop_front();
      }
      if (!stop_.load(std::memory_order_relaxed) && worker) {
        try {
          RunChunk(*worker, *c);
        } catch (const std::exception& e) {
          Stop(e.what());
        }
      }
      Done(std::move(c));
    }
  }

  bool Stopped() const { return stop_; }
  std::string Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  void Done(std::unique_ptr<TChunk> c) {
    std::unique_lock lock(mutex_);
    const uint64_t seq = c->Seq;
    Slot(seq) = std::move(c);
    while (!writing_ && Slot(nextWrite_) && Slot(nextWrite_)->Seq == nextWrite_) {
      std::unique_ptr<TChunk> next = std::move(Slot(nextWrite_));
      writing_ = true;
      const bool skip = stop_;
      lock.unlock();
      const bool ok = skip || emitter_.Emit(*next);
      lock.lock();
      writing_ = false;
      ++nextWrite_;
      --out_;
      next->Clear();
      free_.push_back(std::move(next));
      room_.notify_one();
      if (!ok) {
        stop_ = true;
        work_.notify_all();
        room_.notify_all();
      }
    }
  }

  std::unique_ptr<TChunk>& Slot(uint64_t seq) {
    return ring_[static_cast<std::size_t>(seq % capacity_)];
  }

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<std::unique_ptr<TChunk>> queue_;
  std::vector<std::unique_ptr<TChunk>> ring_;  // done, by Seq modulo capacity
  std::vector<std::unique_ptr<TChunk>> free_;
  std::size_t out_ = 0;  // handed out, not yet written
  uint64_t nextSeq_ = 0, nextWrite_ = 0;
  bool ended_ = false, writing_ = false;
  std::atomic<bool> stop_{false};
  std::string failure_;
  TEmitter& emitter_;
};

uint64_t FileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace

TBatchSetup BatchSetup(const TBatchOptions& options) {
  if (options.Jobs < 0) throw TInputError("--jobs: must be 1 or more");
  TBatchSetup setup;
  setup.TablesDir =
      options.Tables.empty() ? DefaultTablesDir() : TablesDirFromOption(options.Tables);
  if (options.Format == "json")
    setup.Format = TBatchFormat::Json;
  else if (options.Format == "csv")
    setup.Format = TBatchFormat::Csv;
  else
    throw TInputError("--format: a batch writes json or csv, not \"" + options.Format + "\"");
  setup.Columns = BatchColumns(options.Fields.empty() ? kDefaultBatchFields : options.Fields);
  setup.Tables = ReadTableImages(setup.TablesDir, LibraryTableFiles());
  return setup;
}

TBatchWorker::TBatchWorker(const TBatchSetup& setup)
    : platform_(setup.TablesDir),
      engine_(platform_),
      writer_(setup.Format, setup.Columns, setup.TablesDir, platform_) {
  platform_.HoldTables(setup.Tables);
  // What the first call reads of the tables serves the whole batch.
  engine_.KeepTables(true);
  ResetState(engine_, platform_);
}

void TBatchWorker::RunLine(std::string_view text, std::size_t number, TBatchPiece& piece) {
  where_.assign("line ").append(std::to_string(number));
  const std::size_t before = piece.Out.size();
  ++piece.Tasks;
  try {
    reader_.Read(text, where_, task_);
    // Every task starts as on a freshly loaded library, so that a line
    // answers the same whichever worker takes it and whatever ran before.
    ResetState(engine_, platform_);
    // A batch line names no reason of a refusal: the trials are kept only
    // when the line asks to explain them.
    RunTaskInto(engine_, platform_, task_, outcome_, false);
    writer_.Outcome(number, outcome_, piece.Out);
    for (auto& w : outcome_.Warnings) piece.Notes.push_back({true, std::move(w)});
    if (!outcome_.SaveError.empty()) {
      piece.Bad = true;
      piece.Notes.push_back(
          {false, where_ + ": save: cannot write \"" + *task_.Save + "\": " + outcome_.SaveError});
    } else if (outcome_.Code != 0) {
      piece.Code = true;
    }
  } catch (const std::exception& e) {
    piece.Out.resize(before);
    writer_.Error(number, e.what(), piece.Out);
    piece.Bad = true;
    piece.Notes.push_back({false, e.what()});
  }
}

int RunBatchOn(const TBatchOptions& options, int inFd, int outFd, const TThreadStarter& start) {
  const TBatchSetup setup = BatchSetup(options);
  const std::size_t jobs = options.Jobs > 0 ? static_cast<std::size_t>(options.Jobs)
                                            : std::max(1u, std::thread::hardware_concurrency());
  TEmitter emitter(outFd, FileSize(inFd));
  TLineSource source(inFd);
  TLineSource::TStatus status = TLineSource::kEnd;
  std::string failure;
  {
    TBatchWriter header(setup.Format, setup.Columns, setup.TablesDir, SystemPlatform());
    if (!emitter.Write(header.Header())) failure = "standard output";
  }

  std::unique_ptr<TPipeline> pipeline;
  std::vector<std::thread> threads;
  if (jobs > 1 && failure.empty()) {
    pipeline = std::make_unique<TPipeline>(kPiecesPerWorker * jobs + 1, emitter);
    std::string why;
    for (std::size_t k = 0; k < jobs; ++k) {
      try {
        threads.push_back(start([&setup, p = pipeline.get()] { p->Work(setup); }));
      } catch (const std::exception& e) {
        why = e.what();
        break;
      }
    }
    if (threads.size() < jobs)
      std::cerr << "torsvit: batch: " << threads.size() << " of " << jobs
                << " worker threads could be started (" << why << "); "
                << (threads.empty() ? std::string("the tasks run on the calling thread alone")
                                    : "the tasks run on those")
                << "\n";
  }

  if (!threads.empty()) {
    for (;;) {
      std::unique_ptr<TChunk> c = pipeline->Room();
      if (!c) break;
      status = source.Fill(*c);
      if (status != TLineSource::kLines) {
        pipeline->Unused(std::move(c));
        break;
      }
      pipeline->Hand(std::move(c));
    }
    pipeline->EndOfInput();
    for (auto& t : threads) t.join();
    if (failure.empty() && !emitter.Failed()) failure = pipeline->Failure();
  } else if (failure.empty()) {
    // One worker, or no thread to be had: the calling thread reads,
    // calculates and writes in turn.
    TBatchWorker worker(setup);
    TChunk c;
    while ((status = source.Fill(c)) == TLineSource::kLines) {
      RunChunk(worker, c);
      if (!emitter.Emit(c)) break;
    }
  }
  emitter.Done();

  if (emitter.Failed()) {
    std::cerr << "torsvit: standard output: the results could not be written\n";
    return kExitBadInput;
  }
  if (!failure.empty()) {
    std::cerr << "torsvit: internal error: " << failure << "\n";
    return kExitBadInput;
  }
  const std::string name = InputName(options.File);
  if (status == TLineSource::kTooLong) {
    std::cerr << "torsvit: batch: " << name << ": line " << source.LineNumber()
              << " holds more than " << (kMaxLineBytes >> 20)
              << " MiB; that is no task, and the batch ends there\n";
    return kExitBadInput;
  }
  if (status == TLineSource::kReadError) {
    const int e = source.Error();
    std::cerr << "torsvit: batch: cannot read " << name << ": "
              << (e == EISDIR ? std::string("it is a folder") : std::generic_category().message(e))
              << "\n";
    return kExitBadInput;
  }
  return emitter.Bad() ? kExitBadInput : emitter.Code() ? kExitCode : kExitOk;
}

int RunBatch(const TBatchOptions& options) {
  int fd = STDIN_FILENO;
  if (options.File == "-") {
#if !defined(_WIN32)
    // A closed standard input is no empty one.
    if (::fcntl(STDIN_FILENO, F_GETFL) == -1 && errno == EBADF)
      throw TInputError("batch: standard input is closed");
#endif
  } else {
    do {
      fd = ::open(options.File.c_str(), O_RDONLY | kNoInherit);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
      throw TInputError("batch: cannot read " + InputName(options.File) + ": " +
                        std::generic_category().message(errno));
  }
  struct TClose {
    int Fd;
    ~TClose() {
      if (Fd != STDIN_FILENO) ::close(Fd);
    }
  } closer{fd};
  std::cout.flush();
  return RunBatchOn(options, fd, STDOUT_FILENO,
                    [](std::function<void()> work) { return std::thread(std::move(work)); });
}

}  // namespace torsvit::cli

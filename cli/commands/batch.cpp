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

#include "commands/tablelist.h"
#include "io/files.h"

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
// The longest text of why a batch stopped that is kept.
constexpr std::size_t kFailureRoom = 200;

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
    // The lines of a piece that failed part-way hold their results first.
    if (p.Tasks > 0) lastLine_ = c.Lines[std::min(p.Tasks, c.Lines.size()) - 1].Number;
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
  std::size_t LastLine() const { return lastLine_; }

 private:
  int fd_;
  bool terminal_;
  TProgress progress_;
  std::set<std::string> warned_;
  std::size_t tasks_ = 0, lastLine_ = 0;
  bool bad_ = false, code_ = false, failed_ = false;
};

// Why the batch could not go on, in a reader's words; no memory is taken
// to say it.
const char* WhyStopped(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "not enough memory to go on";
  return e.what();
}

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
  // The room for why it stopped is taken now: when memory runs out, no
  // more may be had to say so.
  TPipeline(std::size_t capacity, TEmitter& emitter)
      : capacity_(capacity), ring_(capacity), emitter_(emitter) {
    failure_.reserve(kFailureRoom);
  }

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

  // The batch ends after the piece `seq`, whose lines done so far are
  // written with every piece before it; nothing after it is read or run.
  void Stop(std::string_view why, uint64_t seq) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      if (seq < lastSeq_) {
        lastSeq_ = seq;
        failure_.assign(why.substr(0, kFailureRoom));
      }
    }
    work_.notify_all();
    room_.notify_all();
  }

  // A thread is about to start a worker (Started) or could not (Unstarted).
  void Started() {
    std::lock_guard lock(mutex_);
    ++alive_;
  }
  void Unstarted() {
    std::lock_guard lock(mutex_);
    --alive_;
  }

  // A worker's loop: pieces until the input has ended and none is left.
  // A worker that cannot make its state (no memory) leaves the pieces to
  // the others; the last to go stops the batch.
  void Work(const TBatchSetup& setup) noexcept {
    std::unique_ptr<TBatchWorker> worker;
    try {
      worker = std::make_unique<TBatchWorker>(setup);
    } catch (const std::exception& e) {
      std::unique_lock lock(mutex_);
      if (--alive_ > 0) return;
      lock.unlock();
      Stop(WhyStopped(e), nextWrite());
      worker.reset();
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
      if (worker && c->Seq < lastSeq() && !outputFailed_.load(std::memory_order_relaxed)) {
        try {
          RunChunk(*worker, *c);
        } catch (const std::exception& e) {
          Stop(WhyStopped(e), c->Seq);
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
  uint64_t lastSeq() {
    std::lock_guard lock(mutex_);
    return lastSeq_;
  }
  uint64_t nextWrite() {
    std::lock_guard lock(mutex_);
    return nextWrite_;
  }

  void Done(std::unique_ptr<TChunk> c) noexcept {
    std::unique_lock lock(mutex_);
    const uint64_t seq = c->Seq;
    Slot(seq) = std::move(c);
    while (!writing_ && Slot(nextWrite_) && Slot(nextWrite_)->Seq == nextWrite_) {
      std::unique_ptr<TChunk> next = std::move(Slot(nextWrite_));
      writing_ = true;
      const bool skip = next->Seq > lastSeq_ || outputFailed_;
      lock.unlock();
      bool ok = true;
      const char* why = nullptr;
      try {
        ok = skip || emitter_.Emit(*next);
      } catch (const std::exception& e) {
        why = WhyStopped(e);
      }
      lock.lock();
      writing_ = false;
      ++nextWrite_;
      --out_;
      next->Clear();
      free_.push_back(std::move(next));
      room_.notify_one();
      if (!ok || why != nullptr) {
        // Output that failed, or a piece that could not be written (no
        // memory for its notes): nothing after it is written.
        stop_ = true;
        outputFailed_ = true;
        if (why != nullptr) failure_ = why;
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
  // The last piece whose lines are run and written; after a failure, the
  // one it happened in.
  uint64_t lastSeq_ = UINT64_MAX;
  int alive_ = 0;  // workers started and able to work
  bool ended_ = false, writing_ = false;
  std::atomic<bool> stop_{false}, outputFailed_{false};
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
  const std::size_t before = piece.Out.size(), notes = piece.Notes.size();
  // The line's result in place of what it had written, or, when not even
  // that can be had, nothing of it: the piece holds whole lines alone.
  const auto refuse = [&](const std::string& why) {
    piece.Out.resize(before);
    piece.Notes.resize(notes);
    try {
      writer_.Error(number, why, piece.Out);
      piece.Notes.push_back({false, why});
      piece.Bad = true;
    } catch (...) {
      piece.Out.resize(before);
      piece.Notes.resize(notes);
      throw std::bad_alloc();
    }
  };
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
    ++piece.Tasks;
  } catch (const std::bad_alloc&) {
    // What the task took is given back as it unwinds, which most often
    // leaves enough for its refusal; the batch goes on.
    refuse(where_ + ": not enough memory for this task");
    ++piece.Tasks;
  } catch (const std::exception& e) {
    refuse(e.what());
    ++piece.Tasks;
  }
}

namespace {

// Room for every thread before the first starts: a vector that grew
// while a thread ran could fail, and a running thread without its
// std::thread to join ends the program. Fewer workers than asked, or
// none, are said on standard error.
void StartWorkers(std::size_t jobs, const TThreadStarter& start, const TBatchSetup& setup,
                  TEmitter& emitter, std::unique_ptr<TPipeline>& pipeline,
                  std::vector<std::thread>& threads) {
  std::string why;
  try {
    pipeline = std::make_unique<TPipeline>(kPiecesPerWorker * jobs + 1, emitter);
    threads.reserve(jobs);
  } catch (const std::exception& e) {
    pipeline.reset();
    why = e.what();
  }
  for (std::size_t k = 0; pipeline && k < jobs; ++k) {
    pipeline->Started();
    try {
      threads.push_back(start([&setup, p = pipeline.get()] { p->Work(setup); }));
    } catch (const std::exception& e) {
      pipeline->Unstarted();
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

// The batch on the calling thread alone: it reads, calculates and writes
// in turn. Where it ended before its input did, and why; empty when it
// did not.
std::string RunOnCaller(const TBatchSetup& setup, TLineSource& source, TEmitter& emitter,
                        TLineSource::TStatus& status) {
  std::string stopped;
  try {
    TBatchWorker worker(setup);
    TChunk c;
    for (;;) {
      try {
        status = source.Fill(c);
      } catch (const std::exception& e) {
        stopped = "reading line " + std::to_string(source.LineNumber()) + ": " + WhyStopped(e);
        break;
      }
      if (status != TLineSource::kLines) break;
      try {
        RunChunk(worker, c);
      } catch (const std::exception& e) {
        // The lines of the piece before the one that failed are written.
        stopped = WhyStopped(e);
        emitter.Emit(c);
        break;
      }
      if (!emitter.Emit(c)) break;
    }
  } catch (const std::exception& e) {
    stopped = std::string("the library state could not be made: ") + WhyStopped(e);
  }
  return stopped;
}

// The exit status of a batch that has run, each failure said once.
int BatchStatus(const TEmitter& emitter, const std::string& failure, const std::string& stopped,
                TLineSource::TStatus status, const TLineSource& source, const std::string& file) {
  if (emitter.Failed()) {
    std::cerr << "torsvit: standard output: the results could not be written\n";
    return kExitBadInput;
  }
  if (!failure.empty()) {
    std::cerr << "torsvit: internal error: " << failure << "\n";
    return kExitBadInput;
  }
  if (!stopped.empty()) {
    const std::size_t last = emitter.LastLine();
    std::cerr << "torsvit: batch: " << stopped << "; the batch ends there, "
              << (last == 0 ? std::string("before any result was written")
                            : "its results up to line " + std::to_string(last) + " written")
              << "\n";
    return kExitBadInput;
  }
  const std::string name = InputName(file);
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

}  // namespace

int RunBatchOn(const TBatchOptions& options, int inFd, int outFd, const TThreadStarter& start) {
  const TBatchSetup setup = BatchSetup(options);
  const std::size_t asked = options.Jobs > 0 ? static_cast<std::size_t>(options.Jobs)
                                             : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = ThreadsWithinMemory(asked);
  if (jobs < asked && options.Jobs > 0)
    std::cerr << "torsvit: batch: --jobs " << asked << ": the address-space limit leaves room for "
              << jobs << " worker thread" << (jobs == 1 ? "" : "s") << "\n";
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
  if (jobs > 1 && failure.empty()) StartWorkers(jobs, start, setup, emitter, pipeline, threads);

  // Where the batch ended before its input did: its line, and why.
  std::string stopped;
  if (!threads.empty()) {
    try {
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
    } catch (const std::exception& e) {
      // The lines handed out are still run and written.
      stopped = "reading line " + std::to_string(source.LineNumber()) + ": " + WhyStopped(e);
    }
    pipeline->EndOfInput();
    for (auto& t : threads) t.join();
    if (stopped.empty()) stopped = pipeline->Failure();
  } else if (failure.empty()) {
    // One worker, or no thread to be had.
    stopped = RunOnCaller(setup, source, emitter, status);
  }
  emitter.Done();

  return BatchStatus(emitter, failure, stopped, status, source, options.File);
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

// SPDX-License-Identifier: MIT
#include "serve/http_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace torsvit::cli {

namespace {

using TClock = std::chrono::steady_clock;

// How long a closing connection is still read from after its answer, so
// that the client's unread bytes (a body refused before it came) do not
// make the system reset the connection before the answer arrives.
constexpr auto kLinger = std::chrono::milliseconds(2000);
constexpr std::size_t kLingerBytes = 1 << 20;
// The loop looks at the clock at least this often.
constexpr int kTickMs = 100;

// Workers that take requests from a queue of bounded length.
class TPool {
 public:
  TPool(std::size_t threads, std::size_t queue) : queue_(queue) {
    // Reserved first: growing the vector while a thread already runs could
    // throw and leave that thread joinable and unowned.
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        if (workers_.empty()) throw;
        break;  // fewer workers than asked: the queue bound still holds
      }
      std::lock_guard<std::mutex> g(lock_);
      ++alive_;
    }
  }

  // False when every worker is busy and the queue is full.
  bool TrySubmit(std::function<void()> job) {
    std::lock_guard<std::mutex> g(lock_);
    if (stop_ || busy_ + jobs_.size() >= workers_.size() + queue_) return false;
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return true;
  }

  // Drops the waiting jobs and waits for the running ones until `by`;
  // true when every worker has ended.
  bool Shutdown(TClock::time_point by) {
    std::unique_lock<std::mutex> g(lock_);
    stop_ = true;
    jobs_.clear();
    wake_.notify_all();
    const bool ended = ended_.wait_until(g, by, [&] { return alive_ == 0; });
    g.unlock();
    for (std::thread& t : workers_) {
      if (ended)
        t.join();
      else
        t.detach();  // the process ends now: the caller does not wait for it
    }
    workers_.clear();
    return ended;
  }

  ~TPool() { Shutdown(TClock::now() + std::chrono::hours(1)); }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> g(lock_);
        wake_.wait(g, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) break;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
      }
      job();  // catches everything itself
      std::lock_guard<std::mutex> g(lock_);
      --busy_;
    }
    std::lock_guard<std::mutex> g(lock_);
    --alive_;
    ended_.notify_all();
  }

  std::size_t queue_;
  std::vector<std::thread> workers_;
  std::mutex lock_;
  std::condition_variable wake_, ended_;
  std::deque<std::function<void()>> jobs_;
  std::size_t busy_ = 0, alive_ = 0;
  bool stop_ = false;
};

enum class TPhase {
  Reading,    // the next request, or nothing yet
  Working,    // a worker answers the request
  Writing,    // the answer goes out
  Lingering,  // answered, closing: what the client still sends is thrown away
};

struct TConnection {
  int Fd = -1;
  TPhase Phase = TPhase::Reading;
  std::string In;
  bool Begun = false;        // Reading: a byte of the request has come
  TClock::time_point Since;  // when the phase (or, Begun, the request) began
  std::size_t Awaited = 0;   // Reading: the whole request's size, once its header is read
  bool SentContinue = false;
  bool OldClient = false;  // the request was HTTP/1.0: keeping the connection is said
  std::string Out;
  std::size_t OutAt = 0;
  bool CloseAfter = false;
  std::size_t Discarded = 0;
  std::shared_ptr<std::atomic<bool>> Gone;
};

struct TDone {
  uint64_t Id = 0;
  THttpAnswer Answer;
  bool HeadOnly = false, KeepAlive = true;
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

const char* HttpReason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

struct THttpServer::TImpl {
  THttpConfig Config;
  THttpRoute Route;
  THttpHandler Handler;
  THttpRefusal Refusal;
  int Listener = -1;
  int Wake[2] = {-1, -1};
  std::atomic<bool> Stopping{false};
  std::vector<std::unique_ptr<TPool>> Pools;
  std::unordered_map<uint64_t, TConnection> Connections;
  uint64_t NextId = 1;
  std::mutex DoneLock;
  std::vector<TDone> Done;
  TClock::time_point AcceptPausedUntil;

  void Notify() {
    const char c = 'x';
    [[maybe_unused]] const ssize_t n = ::write(Wake[1], &c, 1);  // full pipe: a wake is pending
  }

  THttpAnswer Refused(int status, const std::string& why) {
    try {
      return Refusal(status, why);
    } catch (...) {
      THttpAnswer a;
      a.Status = status;
      a.Close = true;
      return a;
    }
  }

  THttpAnswer Answer(const THttpRequest& r, const std::atomic<bool>& gone) {
    try {
      return Handler(r, gone);
    } catch (...) {
      return Refused(500, "the request could not be answered");
    }
  }

  void StartWrite(uint64_t id, TConnection& c, const THttpAnswer& a, bool headOnly,
                  bool keepAlive) {
    c.CloseAfter = a.Close || !keepAlive || Stopping;
    std::string out = "HTTP/1.1 " + std::to_string(a.Status) + " " + HttpReason(a.Status) + "\r\n";
    for (const auto& [name, value] : a.Headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(a.Body.size()) + "\r\n";
    out += c.CloseAfter  ? "Connection: close\r\n\r\n"
           : c.OldClient ? "Connection: keep-alive\r\n\r\n"
                         : "\r\n";
    if (!headOnly) out += a.Body;
    c.Out = std::move(out);
    c.OutAt = 0;
    c.Phase = TPhase::Writing;
    c.Since = TClock::now();
    c.Gone.reset();
    Send(id, c);
  }

  void Close(uint64_t id) {
    auto it = Connections.find(id);
    if (it == Connections.end()) return;
    if (it->second.Gone) *it->second.Gone = true;
    CloseFd(it->second.Fd);
    Connections.erase(it);
  }

  // Returns false when the connection was closed.
  bool Send(uint64_t id, TConnection& c) {
    while (c.OutAt < c.Out.size()) {
      const ssize_t n = ::send(c.Fd, c.Out.data() + c.OutAt, c.Out.size() - c.OutAt, MSG_NOSIGNAL);
      if (n > 0) {
        c.OutAt += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n < 0 && errno == EINTR) continue;
      Close(id);
      return false;
    }
    c.Out.clear();
    if (c.CloseAfter) {
      ::shutdown(c.Fd, SHUT_WR);
      c.Phase = TPhase::Lingering;
      c.Since = TClock::now();
      return true;
    }
    c.Phase = TPhase::Reading;
    c.Since = TClock::now();
    c.Begun = !c.In.empty();
    c.Awaited = 0;
    c.SentContinue = false;
    if (c.Begun) return Parse(id, c);  // the next request came with this one
    return true;
  }

  // Reads the request in c.In when it is whole, and hands it on.
  bool Parse(uint64_t id, TConnection& c) {
    THttpParse p = ParseHttpRequest(c.In, Config.Limits);
    if (p.State == THttpState::Refused) {
      c.In.clear();
      THttpAnswer a = Refused(p.Status, p.Why);
      a.Close = true;
      StartWrite(id, c, a, false, false);
      return Connections.count(id) != 0;
    }
    if (p.State == THttpState::More) {
      if (p.HeadDone) c.Awaited = p.Used;
      if (p.ExpectContinue && !c.SentContinue) {
        c.SentContinue = true;
        constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t n =
            ::send(c.Fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
      }
      return true;
    }
    c.In.erase(0, p.Used);
    c.Awaited = 0;
    auto request = std::make_shared<THttpRequest>(std::move(p.Request));
    const bool headOnly = request->Method == "HEAD";
    const bool keepAlive = request->KeepAlive;
    c.OldClient = request->Minor == 0;
    int pool = -1;
    try {
      pool = Route(*request);
    } catch (...) {
      pool = -1;
    }
    if (pool < 0 || static_cast<std::size_t>(pool) >= Pools.size()) {
      const std::atomic<bool> never{false};
      StartWrite(id, c, Answer(*request, never), headOnly, keepAlive);
      return Connections.count(id) != 0;
    }
    auto gone = std::make_shared<std::atomic<bool>>(false);
    const bool taken = Pools[static_cast<std::size_t>(pool)]->TrySubmit(
        [this, id, request, gone, headOnly, keepAlive] {
          TDone d{id, Answer(*request, *gone), headOnly, keepAlive};
          {
            std::lock_guard<std::mutex> g(DoneLock);
            Done.push_back(std::move(d));
          }
          Notify();
        });
    if (!taken) {
      THttpAnswer a = Refused(503, Config.Pools[static_cast<std::size_t>(pool)].Busy);
      a.Headers.emplace_back("Retry-After", "2");
      StartWrite(id, c, a, headOnly, keepAlive);
      return Connections.count(id) != 0;
    }
    c.Phase = TPhase::Working;
    c.Gone = gone;
    return true;
  }

  std::size_t Whole() const {
    const THttpLimits& l = Config.Limits;
    return l.LineBytes + l.HeaderBytes + l.BodyBytes + 16;
  }

  // What a readable connection has sent; false when it was closed.
  bool Receive(uint64_t id, TConnection& c) {
    char buffer[16384];
    bool newLine = false, any = false, eof = false;
    for (int round = 0; round < 4; ++round) {
      if (c.Phase != TPhase::Lingering && c.In.size() >= Whole()) break;
      const ssize_t n = ::recv(c.Fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        any = true;
        if (c.Phase == TPhase::Lingering) {
          c.Discarded += static_cast<std::size_t>(n);
          if (c.Discarded > kLingerBytes) eof = true;
          continue;
        }
        const std::string_view got(buffer, static_cast<std::size_t>(n));
        newLine = newLine || got.find('\n') != std::string_view::npos;
        c.In.append(got);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0 && errno == EINTR) continue;
      eof = true;  // the client has closed (or reset) the connection
      break;
    }
    if (eof) {
      // A client that has gone needs no answer: its computation stops.
      Close(id);
      return false;
    }
    if (c.Phase != TPhase::Reading || !any) return true;
    if (!c.Begun) {
      c.Begun = true;
      c.Since = TClock::now();
    }
    const THttpLimits& l = Config.Limits;
    const bool headTooLong = c.Awaited == 0 && c.In.size() > l.LineBytes + l.HeaderBytes + 8;
    if (newLine || headTooLong || (c.Awaited != 0 && c.In.size() >= c.Awaited)) return Parse(id, c);
    return true;
  }

  // The connection to close for a new one when every place is taken: an
  // idle one first, else the one whose request has been coming longest.
  bool Evict() {
    uint64_t victim = 0;
    int rank = 0;  // 3 lingering, 2 idle, 1 reading slowly
    TClock::time_point since{};
    for (const auto& [id, c] : Connections) {
      int r = 0;
      if (c.Phase == TPhase::Lingering) r = 3;
      if (c.Phase == TPhase::Reading) r = c.Begun ? 1 : 2;
      if (r > rank || (r == rank && r > 0 && c.Since < since)) {
        victim = id;
        rank = r;
        since = c.Since;
      }
    }
    if (rank == 0) return false;
    Close(victim);
    return true;
  }

  void Accept() {
    for (int round = 0; round < 64; ++round) {
      const int fd = ::accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // No descriptor for it: make room, and let the listener rest a
          // moment rather than wake the loop at once again.
          if (!Evict()) AcceptPausedUntil = TClock::now() + std::chrono::milliseconds(kTickMs);
        }
        return;
      }
      if (Connections.size() >= Config.MaxConnections && !Evict()) {
        THttpAnswer a = Refused(503, "too many connections at once; try again in a moment");
        std::string out = "HTTP/1.1 503 " + std::string(HttpReason(503)) +
                          "\r\nRetry-After: 2\r\nConnection: close\r\nContent-Length: " +
                          std::to_string(a.Body.size()) + "\r\n\r\n" + a.Body;
        [[maybe_unused]] const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(fd);
        continue;
      }
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      TConnection c;
      c.Fd = fd;
      c.Since = TClock::now();
      Connections.emplace(NextId++, std::move(c));
    }
  }

  void Finished() {
    std::vector<TDone> done;
    {
      std::lock_guard<std::mutex> g(DoneLock);
      done.swap(Done);
    }
    for (TDone& d : done) {
      auto it = Connections.find(d.Id);
      if (it == Connections.end() || it->second.Phase != TPhase::Working) continue;
      StartWrite(d.Id, it->second, d.Answer, d.HeadOnly, d.KeepAlive);
    }
  }

  void Deadlines() {
    const auto now = TClock::now();
    std::vector<uint64_t> late, slow;
    for (const auto& [id, c] : Connections) {
      const auto age = now - c.Since;
      switch (c.Phase) {
        case TPhase::Reading:
          if (!c.Begun && age > Config.IdleTimeout) late.push_back(id);
          if (c.Begun && age > Config.RequestDeadline) slow.push_back(id);
          break;
        case TPhase::Writing:
          if (age > Config.WriteDeadline) late.push_back(id);
          break;
        case TPhase::Lingering:
          if (age > kLinger) late.push_back(id);
          break;
        case TPhase::Working: break;  // the computation's own budget bounds it
      }
    }
    for (uint64_t id : late) Close(id);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Config.RequestDeadline);
    for (uint64_t id : slow) {
      auto it = Connections.find(id);
      it->second.In.clear();
      THttpAnswer a = Refused(
          408, "the request did not come whole within " + std::to_string(seconds.count()) + " s");
      a.Close = true;
      StartWrite(id, it->second, a, false, false);
    }
  }

  void Loop() {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    while (!Stopping) {
      fds.clear();
      ids.clear();
      const bool accepting = TClock::now() >= AcceptPausedUntil;
      fds.push_back({Wake[0], POLLIN, 0});
      fds.push_back({Listener, static_cast<short>(accepting ? POLLIN : 0), 0});
      for (const auto& [id, c] : Connections) {
        short events = 0;
        switch (c.Phase) {
          case TPhase::Reading: events = POLLIN | POLLRDHUP; break;
          case TPhase::Working:
            // Bytes of a next request are kept for later, up to one whole
            // request; a close is seen whatever comes.
            events = static_cast<short>((c.In.size() < Whole() ? POLLIN : 0) | POLLRDHUP);
            break;
          case TPhase::Writing: events = POLLOUT; break;
          case TPhase::Lingering: events = POLLIN; break;
        }
        fds.push_back({c.Fd, events, 0});
        ids.push_back(id);
      }
      const int ready = ::poll(fds.data(), fds.size(), kTickMs);
      if (Stopping) break;
      if (ready > 0) {
        if ((fds[0].revents & POLLIN) != 0) {
          char drain[256];
          while (::read(Wake[0], drain, sizeof drain) > 0) {
          }
        }
        Finished();
        for (std::size_t i = 0; i < ids.size(); ++i) {
          const short ev = fds[i + 2].revents;
          if (ev == 0) continue;
          auto it = Connections.find(ids[i]);
          if (it == Connections.end()) continue;
          TConnection& c = it->second;
          if (c.Phase == TPhase::Writing) {
            if ((ev & (POLLERR | POLLHUP)) != 0 && (ev & POLLOUT) == 0)
              Close(ids[i]);
            else
              Send(ids[i], c);
          } else if (c.Phase != TPhase::Lingering && (ev & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            // The client has closed its side: it waits for no answer (a
            // client that only ends its sending cannot be told from one
            // that has gone), so its computation stops.
            Close(ids[i]);
          } else if ((ev & POLLIN) != 0) {
            Receive(ids[i], c);
          }
        }
        if ((fds[1].revents & POLLIN) != 0) Accept();
      }
      Deadlines();
    }
  }
};

THttpServer::THttpServer(THttpConfig config, THttpRoute route, THttpHandler handler,
                         THttpRefusal refusal)
    : impl_(std::make_unique<TImpl>()) {
  impl_->Config = std::move(config);
  impl_->Route = std::move(route);
  impl_->Handler = std::move(handler);
  impl_->Refusal = std::move(refusal);
}

THttpServer::~THttpServer() {
  impl_->Pools.clear();
  for (auto& [id, c] : impl_->Connections) CloseFd(c.Fd);
  CloseFd(impl_->Listener);
  CloseFd(impl_->Wake[0]);
  CloseFd(impl_->Wake[1]);
}

int THttpServer::Bind(const std::string& host, int port, std::string& problem) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int e = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
    problem = ::gai_strerror(e);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
      problem = std::strerror(errno);
      CloseFd(fd);
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  const int got = bound.ss_family == AF_INET6
                      ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  if (::pipe2(impl_->Wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    problem = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  impl_->Listener = fd;
  for (const THttpPool& p : impl_->Config.Pools)
    impl_->Pools.push_back(std::make_unique<TPool>(std::max<std::size_t>(1, p.Threads), p.Queue));
  return got;
}

bool THttpServer::Run(std::chrono::milliseconds grace) {
  impl_->Loop();
  // Every client is closed and every computation told so, then the
  // workers get what is left of the grace.
  const auto by = TClock::now() + grace;
  CloseFd(impl_->Listener);
  std::vector<uint64_t> ids;
  for (const auto& [id, c] : impl_->Connections) ids.push_back(id);
  for (uint64_t id : ids) impl_->Close(id);
  bool ended = true;
  for (auto& p : impl_->Pools) ended = p->Shutdown(by) && ended;
  if (!ended)
    for (auto& p : impl_->Pools) p.release();  // still in use by a detached worker
  return ended;
}

void THttpServer::Stop() {
  impl_->Stopping = true;
  if (impl_->Wake[1] >= 0) impl_->Notify();
}

}  // namespace torsvit::cli

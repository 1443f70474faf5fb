// SPDX-License-Identifier: MIT
// `torsvit serve` under load beside a bare server: the same HTTP server
// code, the same workers, answering every request with the bytes the real
// server gave for it, so that what remains between the two is the work of
// a request (reading the task, the calculation, writing the answer).
// Keep-alive clients on threads send one design task over and over; each
// round runs both servers at each client count back to back, and the
// medians over the rounds are printed with requests/s, p50 and p99.
//
//   torsvit_bench_serve [--rounds N] [--seconds S] [--task FILE] [--path /api/design]
//                       [--program TORSVIT] [--clients 1,8,64]
//
// `--path /api/size --task bench/size-list.json` is a sizing answer of 200
// springs from a narrow search, where writing the document is most of the
// work; the sizing has a quarter of the cores as workers and refuses (503)
// the clients beyond them, so that it is driven by one client alone
// (`--clients 1`).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve/http_server.h"
#include "serve/serve.h"

namespace {

using TClock = std::chrono::steady_clock;
using torsvit::cli::THttpAnswer;
using torsvit::cli::THttpRequest;
using torsvit::cli::THttpServer;

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("bench_serve: connect");
    std::exit(1);
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// One answer off a kept-alive connection: its status, headers and body
// (by Content-Length), or an empty text when the connection ended.
struct TReply {
  int Status = 0;
  std::string Head, Body;
};

bool Exchange(int fd, const std::string& request, std::string& buffer, TReply& reply) {
  for (std::size_t at = 0; at < request.size();) {
    const ssize_t n = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  char chunk[65536];
  std::size_t end = std::string::npos;
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  reply.Head = buffer.substr(0, end + 4);
  reply.Status = std::atoi(reply.Head.c_str() + 9);
  std::size_t length = 0;
  if (const auto at = reply.Head.find("Content-Length: "); at != std::string::npos)
    length = std::strtoul(reply.Head.c_str() + at + 16, nullptr, 10);
  while (buffer.size() < end + 4 + length) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  reply.Body = buffer.substr(end + 4, length);
  buffer.erase(0, end + 4 + length);
  return true;
}

struct TLoad {
  double PerSecond = 0, P50 = 0, P99 = 0;  // requests/s, latencies in µs
  long Failed = 0;
};

// `clients` keep-alive connections on threads of their own, each sending
// its next request as soon as the answer came, for `seconds`.
TLoad Drive(int port, const std::string& request, int clients, double seconds) {
  std::vector<std::vector<float>> took(static_cast<std::size_t>(clients));
  std::vector<long> failed(static_cast<std::size_t>(clients), 0);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  TClock::time_point end;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      const int fd = Connect(port);
      std::string buffer;
      TReply reply;
      // One exchange first, so that connecting is no part of the round.
      Exchange(fd, request, buffer, reply);
      ++ready;
      while (!go) std::this_thread::yield();
      auto& mine = took[static_cast<std::size_t>(i)];
      for (;;) {
        const auto t0 = TClock::now();
        if (t0 >= end) break;
        if (!Exchange(fd, request, buffer, reply) || reply.Status != 200) {
          ++failed[static_cast<std::size_t>(i)];
          break;
        }
        mine.push_back(std::chrono::duration<float, std::micro>(TClock::now() - t0).count());
      }
      ::close(fd);
    });
  while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = TClock::now();
  end =
      start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds));
  go = true;
  for (auto& t : threads) t.join();
  const double spent = std::chrono::duration<double>(TClock::now() - start).count();
  std::vector<float> all;
  TLoad load;
  for (std::size_t i = 0; i < took.size(); ++i) {
    all.insert(all.end(), took[i].begin(), took[i].end());
    load.Failed += failed[i];
  }
  std::sort(all.begin(), all.end());
  load.PerSecond = static_cast<double>(all.size()) / spent;
  if (!all.empty()) {
    load.P50 = all[all.size() / 2];
    load.P99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return load;
}

// The real server, as a child: `torsvit serve --port 0`, its port read
// from the line it prints.
struct TChild {
  pid_t Pid = -1;
  int Port = -1;
  int Out = -1;
};

TChild StartServe(const std::string& program) {
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  TChild c;
  c.Pid = ::fork();
  if (c.Pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execl(program.c_str(), program.c_str(), "serve", "--port", "0", nullptr);
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string line;
  char ch = 0;
  while (::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  c.Out = out[0];  // open until it ends, so that its last words find a reader
  const auto colon = line.rfind(':');
  if (colon == std::string::npos) {
    std::cerr << "bench_serve: the server said \"" << line << "\"\n";
    std::exit(1);
  }
  c.Port = std::atoi(line.c_str() + colon + 1);
  return c;
}

std::string Request(int port, const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double seconds = 1;
  std::string program = TORSVIT_BENCH_CLI, path = "/api/design";
  std::vector<int> counts = {1, 8, 64};
  std::string taskFile = std::string(TORSVIT_SOURCE_DIR) + "/examples/worked.json";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    if (a == "--task") taskFile = argv[i + 1];
    if (a == "--path") path = argv[i + 1];
    if (a == "--program") program = argv[i + 1];
    if (a == "--clients") {
      counts.clear();
      std::istringstream list(argv[i + 1]);
      for (std::string n; std::getline(list, n, ',');) counts.push_back(std::atoi(n.c_str()));
    }
  }
  std::ifstream in(taskFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  signal(SIGPIPE, SIG_IGN);

  const TChild serve = StartServe(program);
  const std::string served = Request(serve.Port, path, body);
  // The real answer, headers and all, which the bare server gives back.
  TReply reply;
  {
    const int fd = Connect(serve.Port);
    std::string buffer;
    if (!Exchange(fd, served, buffer, reply) || reply.Status != 200) {
      std::cerr << "bench_serve: the server answered " << reply.Status << ": " << reply.Body
                << "\n";
      ::kill(serve.Pid, SIGTERM);
      return 1;
    }
    ::close(fd);
  }
  std::vector<std::pair<std::string, std::string>> headers;
  {
    std::istringstream lines(reply.Head);
    std::string line;
    std::getline(lines, line);  // the status line
    while (std::getline(lines, line) && line != "\r") {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(": ");
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      if (name != "Content-Length") headers.emplace_back(name, line.substr(colon + 2));
    }
  }
  THttpServer bare(
      torsvit::cli::ServeHttpConfig(), [](const THttpRequest&) { return 0; },
      [&](const THttpRequest&, const std::atomic<bool>&) {
        THttpAnswer a;
        a.Headers = headers;
        a.Body = reply.Body;
        return a;
      },
      [](int status, const std::string&) {
        THttpAnswer a;
        a.Status = status;
        a.Close = true;
        return a;
      });
  std::string problem;
  const int barePort = bare.Bind("127.0.0.1", 0, problem);
  if (barePort <= 0) {
    std::cerr << "bench_serve: " << problem << "\n";
    return 1;
  }
  std::thread loop([&] { bare.Run(std::chrono::milliseconds(1000)); });
  const std::string bareRequest = Request(barePort, path, body);

  struct TFigures {
    std::vector<double> Rate, P50, P99;
  };
  std::vector<std::array<TFigures, 2>> figures(counts.size());
  long failed = 0;
  for (int r = 0; r < rounds; ++r)
    for (std::size_t k = 0; k < counts.size(); ++k)
      for (int s = 0; s < 2; ++s) {
        // The order of the two alternates from round to round.
        const int which = (r + s) % 2;
        const TLoad l = which == 0 ? Drive(serve.Port, served, counts[k], seconds)
                                   : Drive(barePort, bareRequest, counts[k], seconds);
        figures[k][which].Rate.push_back(l.PerSecond);
        figures[k][which].P50.push_back(l.P50);
        figures[k][which].P99.push_back(l.P99);
        failed += l.Failed;
      }
  bare.Stop();
  loop.join();
  ::kill(serve.Pid, SIGTERM);
  ::waitpid(serve.Pid, nullptr, 0);
  ::close(serve.Out);

  std::printf("%s, %zu bytes of answer, %d rounds of %.1f s (medians)\n", path.c_str(),
              reply.Body.size(), rounds, seconds);
  std::printf("%-8s %8s %12s %10s %10s %8s %12s\n", "clients", "server", "requests/s", "p50 µs",
              "p99 µs", "p99/p50", "of bare");
  for (std::size_t k = 0; k < counts.size(); ++k)
    for (int which = 0; which < 2; ++which) {
      const TFigures& f = figures[k][which];
      const double rate = Median(f.Rate), p50 = Median(f.P50), p99 = Median(f.P99);
      std::printf("%-8d %8s %12.0f %10.0f %10.0f %8.2f %12.2f\n", counts[k],
                  which == 0 ? "serve" : "bare", rate, p50, p99, p50 > 0 ? p99 / p50 : 0,
                  rate / Median(figures[k][1].Rate));
    }
  if (failed != 0) std::printf("%ld requests failed\n", failed);
  return failed == 0 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// Each library call beside its floor, in one run and in turns: the call
// through the exported function on the shipped tables beside the library,
// and the bare open, read and close of the same tables, once each, which
// no call can go below. A save's floor is the bare writing of its file.
// The scaling cases time one design call against wire catalogues of
// growing size, each beside the reading of its own two tables.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tools/dbf_write.h"
#include "floor.h"
#include "tasks.h"

namespace tb = torsvit::bench;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The spring the save benchmarks write: the first row of the worked
// example, a record with every kind of field filled in.
TSpringRec SavedSpring() {
  tb::TCallBuffers b;
  if (tb::MakeCall("projekt_example", b) != TORSVIT_PROJEKT_OK)
    throw std::runtime_error("the worked example keeps no spring on the tables beside the library");
  return b.Rows[0];
}

// One step of a pair, true when it did what it should.
using TStep = std::function<bool()>;

// A call and its floor measured in turns within every iteration, the one
// first and then the other, so that whatever else the machine does at
// the time weighs on both alike. The benchmark's time is the call's; its
// counters give the floor's mean and the ratio of the two totals.
void Paired(benchmark::State& state, const TStep& call, const TStep& floor) {
  if (!call() || !floor()) {
    state.SkipWithError("the call or its floor does not do what it should here");
    return;
  }
  using clock = std::chrono::steady_clock;
  double callSeconds = 0, floorSeconds = 0;
  bool callFirst = true;
  for (auto _ : state) {
    const auto t0 = clock::now();
    bool ok = callFirst ? call() : floor();
    const auto t1 = clock::now();
    ok = (callFirst ? floor() : call()) && ok;
    const auto t2 = clock::now();
    const double first = std::chrono::duration<double>(t1 - t0).count();
    const double second = std::chrono::duration<double>(t2 - t1).count();
    const double c = callFirst ? first : second;
    callSeconds += c;
    floorSeconds += callFirst ? second : first;
    state.SetIterationTime(c);
    callFirst = !callFirst;
    if (!ok) {
      state.SkipWithError("a call or its floor failed on the way");
      break;
    }
  }
  state.counters["floor_us"] =
      benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floorSeconds > 0 ? callSeconds / floorSeconds : 0;
}

TStep CallStep(const tb::TCallCase& c, const TSpringRec& spring) {
  auto b = std::make_shared<tb::TCallBuffers>();
  b->Spring = spring;
  return
      [b, call = tb::CallFunction(c.Name), expected = c.Expected] { return call(*b) == expected; };
}

TStep TablesFloor(std::vector<std::string> paths) {
  return [paths] {
    bool ok = true;
    for (const auto& p : paths) ok = tb::ReadTableBare(p) > 0 && ok;
    return ok;
  };
}

TStep SaveFloor(std::string path, std::string bytes) {
  return [path, bytes] { return tb::SaveFileBare(path, bytes); };
}

// A catalogue of n diameters spread evenly from 0.2 mm to 16 mm, the
// thickest wire of the shipped one, three decimals each.
std::string CatalogueOf(int n) {
  const std::vector<torsvit::dbf::TDbfField> fields = {{"DPR", 'N', 6, 3}};
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < n; ++i) {
    const long thousandths = 200 + (15800L * i) / (n - 1);
    char text[16];
    std::snprintf(text, sizeof text, "%ld.%03ld", thousandths / 1000, thousandths % 1000);
    rows.push_back({text});
  }
  return torsvit::dbf::DbfBytes(fields, rows);
}

// A copy of the library in a folder of its own with a catalogue of n
// records and the shipped strength table, loaded on its own.
class TScaledLibrary {
 public:
  TScaledLibrary(const fs::path& library, const fs::path& strength, int n) {
    dir_ = fs::temp_directory_path() /
           ("torsvit-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    fs::create_directories(dir_);
    fs::copy_file(library, dir_ / library.filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(strength, dir_ / "spces001.DBF", fs::copy_options::overwrite_existing);
    WriteAll(dir_ / "spces000.DBF", CatalogueOf(n));
    handle_ = ::dlopen((dir_ / library.filename()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(::dlerror());
    projekt_ = reinterpret_cast<decltype(&ECTQNPROJEKT)>(::dlsym(handle_, "ECTQNPROJEKT"));
    if (projekt_ == nullptr) throw std::runtime_error("no ECTQNPROJEKT in the copy");
  }
  ~TScaledLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TScaledLibrary(const TScaledLibrary&) = delete;
  TScaledLibrary& operator=(const TScaledLibrary&) = delete;

  uint8_t Projekt(const TInputRec& in, TSpringRec* rows) const {
    return projekt_(sizeof in, in, rows, 0);
  }
  std::vector<std::string> Tables() const {
    return {(dir_ / "spces000.DBF").string(), (dir_ / "spces001.DBF").string()};
  }

 private:
  fs::path dir_;
  void* handle_ = nullptr;
  decltype(&ECTQNPROJEKT) projekt_ = nullptr;
};

TStep ScaledDesign(const TScaledLibrary* lib) {
  auto rows = std::make_shared<std::vector<TSpringRec>>(TORSVIT_DESIGN_ROWS);
  static const TInputRec task = tb::DesignTwenty();
  return [lib, rows] { return lib->Projekt(task, rows->data()) == TORSVIT_PROJEKT_OK; };
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::string folder = tb::LibraryFolder();
  const TSpringRec spring = SavedSpring();
  // The library's own save once, so that its floor writes as many bytes.
  if (ECTQNPSAVETMP(sizeof spring, spring, 0) != 1) return 1;
  const std::string saved = ReadAll(folder + "torsvit.tmp");

  for (const auto& c : tb::CallCases()) {
    std::vector<std::string> paths;
    for (const char* t : c.Tables) paths.push_back(folder + t);
    // A save reads no table: its floor is the bare writing of its file.
    const TStep floor =
        c.Tables.empty() ? SaveFloor(folder + "torsvit-floor.tmp", saved) : TablesFloor(paths);
    benchmark::RegisterBenchmark((std::string("pair/") + c.Name).c_str(), Paired,
                                 CallStep(c, spring), floor)
        ->UseManualTime();
  }

  Dl_info info{};
  ::dladdr(reinterpret_cast<void*>(&ECTQNPROJEKT), &info);
  const fs::path library = fs::canonical(info.dli_fname);
  std::vector<std::unique_ptr<TScaledLibrary>> scaled;
  for (int n : {50, 500, 5000}) {
    scaled.push_back(std::make_unique<TScaledLibrary>(library, folder + "spces001.DBF", n));
    benchmark::RegisterBenchmark(("scale/projekt_twenty/" + std::to_string(n)).c_str(), Paired,
                                 ScaledDesign(scaled.back().get()),
                                 TablesFloor(scaled.back()->Tables()))
        ->UseManualTime();
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove((folder + "torsvit-floor.tmp").c_str());
  return 0;
}

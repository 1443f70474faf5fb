// Each library call beside its floor, in one run: the call through the
// exported function on the shipped tables beside the library, and the bare
// open, read and close of the same tables, once each, which no call can
// go below. A save's floor is the bare writing of its file. The scaling
// cases time one design call against wire catalogues of growing size.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

void Call(benchmark::State& state, const tb::TCallCase& c, const TSpringRec& spring) {
  tb::TCallBuffers b;
  b.Spring = spring;
  if (const uint8_t code = tb::MakeCall(c.Name, b); code != c.Expected) {
    state.SkipWithError(("unexpected result code " + std::to_string(code)).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tb::MakeCall(c.Name, b));
}

void TablesFloor(benchmark::State& state, std::vector<std::string> paths) {
  for (const auto& p : paths)
    if (tb::ReadTableBare(p) <= 0) {
      state.SkipWithError(("cannot read " + p).c_str());
      return;
    }
  for (auto _ : state)
    for (const auto& p : paths) benchmark::DoNotOptimize(tb::ReadTableBare(p));
}

void SaveFloor(benchmark::State& state, std::string path, std::string bytes) {
  for (auto _ : state)
    if (!tb::SaveFileBare(path, bytes)) {
      state.SkipWithError(("cannot save " + path).c_str());
      break;
    }
  std::remove(path.c_str());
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

void ScaledDesign(benchmark::State& state, const TScaledLibrary* lib) {
  TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
  const TInputRec in = tb::DesignTwenty();
  if (lib->Projekt(in, rows) != TORSVIT_PROJEKT_OK) {
    state.SkipWithError("the scaled catalogue keeps no spring");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(lib->Projekt(in, rows));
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
    benchmark::RegisterBenchmark((std::string("call/") + c.Name).c_str(), Call, c, spring);
    if (c.Tables.empty()) {
      benchmark::RegisterBenchmark((std::string("floor/") + c.Name).c_str(), SaveFloor,
                                   folder + "torsvit-floor.tmp", saved);
    } else {
      std::vector<std::string> paths;
      for (const char* t : c.Tables) paths.push_back(folder + t);
      benchmark::RegisterBenchmark((std::string("floor/") + c.Name).c_str(), TablesFloor, paths);
    }
  }

  Dl_info info{};
  ::dladdr(reinterpret_cast<void*>(&ECTQNPROJEKT), &info);
  const fs::path library = fs::canonical(info.dli_fname);
  std::vector<std::unique_ptr<TScaledLibrary>> scaled;
  for (int n : {50, 500, 5000}) {
    scaled.push_back(std::make_unique<TScaledLibrary>(library, folder + "spces001.DBF", n));
    const std::string size = std::to_string(n);
    benchmark::RegisterBenchmark(("scale/projekt_twenty/" + size).c_str(), ScaledDesign,
                                 scaled.back().get());
    benchmark::RegisterBenchmark(("scale_floor/projekt_twenty/" + size).c_str(), TablesFloor,
                                 scaled.back()->Tables());
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

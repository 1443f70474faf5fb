// SPDX-License-Identifier: MIT
// The command against input that an attacker or an unlucky user gives it:
// nesting without end, names in another code page, numbers too wide for a
// column, one file named for two outputs, and the messages for each way a
// task, a folder or a table can be wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "commands/tablelist.h"
#include "io/jsontext.h"
#include "render/output.h"
#include "support/dbf_builder.h"

namespace torsvit::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The most a table file may hold, 16 MiB, on either system.
constexpr std::size_t kTableLimit = 16u << 20;

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

void CopyShippedTablesTo(const fs::path& to) {
  for (const auto& e : fs::directory_iterator(ProgramFolder()))
    if (e.path().extension() == ".DBF") fs::copy_file(e.path(), to / e.path().filename());
}

std::string ReadExample(const std::string& name) { return ReadFileBytes(Example(name)); }

// The one-line form of an example task, with its "command" in front.
std::string BatchLine(const std::string& command, const std::string& example) {
  json task = json::parse(ReadExample(example));
  task["command"] = command;
  return task.dump();
}

// The batch once serialised the bad value into its message, recursively:
// 100000 levels overran the stack and the whole batch died with the lines
// after it. Now the nesting is refused as it is read, the message quotes
// a short prefix, and every other line has its result.
TEST(CliHostile, DeepNestingIsRefusedAndTheBatchGoesOn) {
  TTempDir dir;
  const std::string deep = Nested(100000);
  const std::string lines = BatchLine("verify", "verify.json") + "\n{\"command\":" + deep + "}\n" +
                            "{\"command\":\"" + std::string(100000, 'x') + "\"}\n" +
                            BatchLine("verify", "verify.json") + "\n";
  WriteFileBytes(dir / "d.jsonl", lines);
  const TRun batch = RunCli({"batch", (dir / "d.jsonl").string()});
  EXPECT_EQ(batch.Status, 2);
  ExpectValidJson("batch-line", batch.Out);
  std::vector<json> results;
  std::istringstream out(batch.Out);
  for (std::string line; std::getline(out, line);) results.push_back(json::parse(line));
  ASSERT_EQ(results.size(), 4u) << batch.Err;
  EXPECT_EQ(results[0].at("code"), 0);
  EXPECT_NE(results[1].at("error").get<std::string>().find("nested deeper than"),
            std::string::npos);
  EXPECT_LT(results[2].at("error").get<std::string>().size(), 200u);
  EXPECT_EQ(results[3].at("code"), 0);

  // The same through a task file and a spring file, and in "candidates".
  WriteFileBytes(dir / "deep.json", "{\"M1\":" + deep + "}");
  WriteFileBytes(dir / "spring.json", "{\"rows\":[],\"candidates\":" + deep + "}");
  WriteFileBytes(dir / "wide.json",
                 "{\"rows\":[],\"candidates\":[" + std::string(200000, '1') + "," + "2" + "]}");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"design", "--task", (dir / "deep.json").string()},
           {"save", "--spring", (dir / "spring.json").string(), "--out", (dir / "x").string()},
           {"save", "--spring", (dir / "wide.json").string(), "--out", (dir / "x").string()}}) {
    const TRun run = RunCli(args);
    SCOPED_TRACE(args[0] + " " + run.Err);
    EXPECT_EQ(run.Status, 2);
    EXPECT_LT(run.Err.size(), 300u);
  }
  // 32 levels are read (and refused for what they hold, not for depth).
  const TRun shallow = RunCli({"design", "--task", "-"}, "{\"M1\":" + Nested(31) + "}");
  EXPECT_EQ(shallow.Status, 2);
  EXPECT_EQ(shallow.Err.find("nested"), std::string::npos) << shallow.Err;
  EXPECT_FALSE(fs::exists(dir / "x"));
}

// A tables folder named in Windows-1251 (from an archive) made every JSON
// output fail whole. Its bytes that are not UTF-8 are written as \xNN.
TEST(CliHostile, NamesThatAreNotUtf8SurviveInJson) {
  TTempDir dir;
  const fs::path tables = dir.Path() / "\xCF\xF0\xEE\xE2";  // "Пров" in Windows-1251
  fs::create_directory(tables);
  for (const auto& e : fs::directory_iterator(ProgramFolder()))
    if (e.path().extension() == ".DBF") fs::copy_file(e.path(), tables / e.path().filename());
  const std::string escaped = dir.Path().string() + "/\\xCF\\xF0\\xEE\\xE2/";

  const TRun design = RunCli({"design", "--task", Example("worked.json"), "--tables",
                              tables.string(), "--format", "json"});
  ASSERT_EQ(design.Status, kNotChecked) << design.Err;
  EXPECT_EQ(design.Json().at("tables"), escaped);

  const TRun listing = RunCli({"tables", "--tables", tables.string(), "--format", "json"});
  ASSERT_EQ(listing.Status, 0) << listing.Err;
  EXPECT_EQ(listing.Json().at("tables"), escaped);

  WriteFileBytes(dir / "b.jsonl", BatchLine("verify", "verify.json") + "\n");
  const TRun batch = RunCli({"batch", (dir / "b.jsonl").string(), "--tables", tables.string()});
  ASSERT_EQ(batch.Status, 0) << batch.Err;
  EXPECT_EQ(batch.Json().at("tables"), escaped);
}

TEST(CliHostile, EscapingIsReversibleAndLeavesUtf8Alone) {
  EXPECT_EQ(cli::EscapeNonUtf8("Пров/a.DBF"), "Пров/a.DBF");
  EXPECT_EQ(cli::EscapeNonUtf8("\xCF\xF0/a"), "\\xCF\\xF0/a");
  EXPECT_EQ(cli::EscapeNonUtf8("C:\\x41\\\xFF"), "C:\\x5Cx41\\\\xFF");
  EXPECT_EQ(cli::EscapeNonUtf8("\xE2\x82"), "\\xE2\\x82");           // a sequence cut short
  EXPECT_EQ(cli::EscapeNonUtf8("\xED\xA0\x80"), "\\xED\\xA0\\x80");  // a surrogate
}

// The bytes a JSON text of the command stands for: a text that is UTF-8
// is itself; one that is not was written with \xNN for each byte that is
// not (and \x5C for a backslash that would read as such).
std::string Unescaped(const std::string& text, bool escaped) {
  if (!escaped) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3])) != 0) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A run bounded in time: the escaping of a text with a backslash-x pair
// and a letter beyond ASCII once escaped its own output without end.
TRun RunBounded(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> all{"60", TORSVIT_CLI_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  return RunCli(all, input, "/usr/bin/timeout");
}

// Every kind of text that goes into JSON (a tables folder, a file's path,
// a message quoting the input, the names in a batch line's fields) holding
// \xHH pairs, letters beyond ASCII and bytes that are not UTF-8 together:
// each comes out once, as it is when it is UTF-8, escaped once when not.
TEST(CliHostile, EveryTextIsEscapedOnceAndReadsBack) {
  TTempDir dir;
  struct TFolder {
    std::string Name;
    bool Escaped;
  };
  for (const TFolder& folder :
       {TFolder{"таблицы\\x41", false}, TFolder{"C:\\x64\\пружина\\x5C", false},
        TFolder{"таблицы\\x41\xCF\\xCF", true}}) {
    SCOPED_TRACE(folder.Name);
    const fs::path tables = dir.Path() / folder.Name;
    fs::create_directory(tables);
    CopyShippedTablesTo(tables);
    const std::string tablesText = tables.string() + "/";
    const auto tablesOf = [&](const json& j) {
      return Unescaped(j.at("tables").get<std::string>(), folder.Escaped);
    };

    const TRun design = RunBounded({"design", "--task", Example("worked.json"), "--tables",
                                    tables.string(), "--format", "json"});
    ASSERT_EQ(design.Status, kNotChecked) << design.Err;
    EXPECT_EQ(tablesOf(design.Json()), tablesText);

    const TRun listing = RunBounded({"tables", "--tables", tables.string(), "--format", "json"});
    ASSERT_EQ(listing.Status, 0) << listing.Err;
    EXPECT_EQ(tablesOf(listing.Json()), tablesText);

    // A file saved and loaded back names its path; a save takes a path
    // in UTF-8 alone (the library's own file names are Windows-1251), so
    // the file goes into a folder that is not UTF-8 by a copy.
    const std::string saved = (dir / "пружина\\x42.txt").string();
    const TRun verify = RunBounded(
        {"verify", "--task", Example("verify.json"), "--save", saved, "--format", "json"});
    ASSERT_EQ(verify.Status, kNotChecked) << verify.Err;
    EXPECT_EQ(verify.Json().at("saved"), saved);
    const std::string copied = (tables / "пружина\\x42.txt").string();
    fs::copy_file(saved, copied, fs::copy_options::overwrite_existing);
    const TRun load = RunBounded({"load", copied, "--format", "json"});
    ASSERT_EQ(load.Status, 0) << load.Err;
    EXPECT_EQ(Unescaped(load.Json().at("file"), folder.Escaped), copied);

    // A batch with the folder, a line whose value quotes such a text and
    // a line that is not UTF-8.
    const std::string bad = std::string("{\"command\":\"verify\",\"D1\":\"C:\\\\x64\\\\пружина\"}");
    const std::string cut = "{\"command\":\"verify\",\"D1\":\"\\\\x41\xCF\xF0\"}";
    const TRun batch = RunBounded({"batch", "-", "--tables", tables.string()},
                                  BatchLine("verify", "verify.json") + "\n" + bad + "\n" + cut +
                                      "\n" + BatchLine("verify", "verify.json") + "\n");
    EXPECT_EQ(batch.Status, 2) << batch.Err;
    std::vector<json> lines;
    std::istringstream out(batch.Out);
    for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 4u) << batch.Out << batch.Err;
    EXPECT_EQ(tablesOf(lines[0]), tablesText);
    EXPECT_EQ(lines[1].at("error"),
              "line 2: D1: not a number but a text (\"C:\\\\x64\\\\пружина\")");
    // The reader's own message quotes the bytes that are not UTF-8.
    const std::string why = lines[2].at("error");
    EXPECT_NE(why.find("\\x5Cx41\\xCF"), std::string::npos) << why;
    EXPECT_EQ(tablesOf(lines[3]), tablesText);
  }

  // A name of the record (Windows-1251 in the record, always UTF-8 out)
  // with a backslash pair, through a batch line and a single command.
  json task = json::parse(ReadExample("verify.json"));
  task["command"] = "verify";
  task["Mat_Spring"] = "65Г\\x41";
  const TRun named = RunBounded({"batch", "-", "--fields", "Mat_Spring"}, task.dump() + "\n");
  ASSERT_EQ(named.Status, 0) << named.Err;
  EXPECT_EQ(named.Json().at("spring").at("Mat_Spring"), "65Г\\x41");
  const TRun single = RunBounded(
      {"verify", "--task", Example("verify.json"), "--Mat_Spring", "65Г\\x41", "--format", "json"});
  ASSERT_EQ(single.Status, kNotChecked) << single.Err;
  EXPECT_EQ(single.Json().at("spring").at("Mat_Spring"), "65Г\\x41");
}

// Runs the command under a limit of its address space (ulimit -v, KiB),
// bounded in time.
TRun RunWithin(long kib, const std::vector<std::string>& args) {
  std::vector<std::string> all{
      "-c", "ulimit -v " + std::to_string(kib) + " && exec timeout 120 \"$0\" \"$@\"",
      TORSVIT_CLI_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  return RunCli(all, "", "/bin/sh");
}

// Under a limit of the address space, size and batch aborted ("terminate
// called without an active exception", exit 134) or ended with no line
// written: the vector of threads grew while threads ran, and each thread
// took its own allocator arena. Both now run on what the limit leaves.
TEST(CliHostile, AnAddressSpaceLimitEndsNoRunAndLosesNoLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than any limit leaves";
#endif
  TTempDir dir;
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += BatchLine("verify", "verify.json") + "\n";
  WriteFileBytes(dir / "b.jsonl", lines);
  for (const long kib : {400000L, 150000L}) {
    SCOPED_TRACE(kib);
    const TRun size = RunWithin(kib, {"size", "--M2", "1000", "--AngleN", "90", "--D1", "20",
                                      "--jobs", "64", "--format", "json"});
    ASSERT_EQ(size.Status, 0) << size.Err;
    EXPECT_EQ(size.Json().at("springs").size(), 10u);
    for (const char* jobs : {"8", "100"}) {
      const TRun batch = RunWithin(kib, {"batch", "--jobs", jobs, (dir / "b.jsonl").string()});
      EXPECT_EQ(batch.Status, 0) << batch.Err;
      std::istringstream out(batch.Out);
      std::size_t n = 0;
      for (std::string line; std::getline(out, line); ++n)
        ASSERT_EQ(json::parse(line).at("line"), n + 1);
      EXPECT_EQ(n, 2000u) << batch.Err;
    }
  }
}

// A search without a budget ran for an hour; one of a degenerate grid
// (a step far wider than its range made a grid of outer diameter 0)
// answered "no spring passes". Both are refused before the search, the
// budget with its estimate and the option that raises it.
TEST(CliHostile, SizeSearchesWithinABudget) {
  const std::vector<std::string> huge = {
      "size", "--M2",        "1000",  "--AngleN",    "90",   "--D1-min",    "1", "--D1-max",
      "20",   "--D1-step",   "0.005", "--tolerance", "50",   "--index-min", "1", "--index-max",
      "1e9",  "--materials", "all",   "--coil-step", "0.001"};
  const TRun refused = RunBounded(huge);
  EXPECT_EQ(refused.Status, 2);
  EXPECT_EQ(refused.Out, "");
  // "all": the four shipped tables and the nine grades.
  EXPECT_NE(refused.Err.find("the search would try 3063606000000 combinations (13 materials × 62 "
                             "wires × 3801 outer diameters × 1000000 coil counts), more than the "
                             "10000000000 allowed"),
            std::string::npos)
      << refused.Err;
  EXPECT_NE(refused.Err.find("raise the limit with --max-combinations"), std::string::npos);

  // Within the budget the search runs; a budget below it refuses it.
  const std::vector<std::string> small = {"size", "--M2", "1000",     "--AngleN", "90",
                                          "--D1", "20",   "--format", "json"};
  const TRun run = RunBounded(small);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Json().at("tried"), 248000);
  std::vector<std::string> tight = small;
  tight.insert(tight.end(), {"--max-combinations", "247999"});
  EXPECT_NE(RunBounded(tight).Err.find("248000 combinations"), std::string::npos);
  tight.back() = "248000";
  EXPECT_EQ(RunBounded(tight).Status, 0);
  tight.back() = "0";
  EXPECT_NE(RunBounded(tight).Err.find("--max-combinations: must be 1 or more"), std::string::npos);

  for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--D1-min", "1", "--D1-max", "20", "--D1-step", "2e9"},
            "no outer diameter in steps of --D1-step lies between them"},
           {{"--D1-min", "1e12", "--D1-max", "1000000000010", "--D1-step", "1e-4"},
            "too fine to tell the outer diameters apart"},
           {{"--D1", "20", "--coil-step", "2e9"}, "no coil count in steps of --coil-step"}}) {
    std::vector<std::string> all = {"size", "--M2", "1000", "--AngleN", "90"};
    all.insert(all.end(), args.begin(), args.end());
    const TRun degenerate = RunBounded(all);
    SCOPED_TRACE(says);
    EXPECT_EQ(degenerate.Status, 2);
    EXPECT_NE(degenerate.Err.find(says), std::string::npos) << degenerate.Err;
  }
}

// --explain showed a wire of 16 mm on an outer diameter of 4 mm as the
// best refused, with a negative mass, "spring index nan" and "no wire and
// outer diameter given" though both were. Such combinations are counted
// apart and never shown.
TEST(CliHostile, ExplainShowsNoSpringThatCannotExist) {
  const TRun run = RunBounded({"size", "--M2", "1000", "--AngleN", "90", "--D1-min", "4",
                               "--D1-max", "6", "--explain", "--format", "json"});
  ASSERT_EQ(run.Status, 1) << run.Err;
  const json explain = run.Json().at("explain");
  uint64_t counted =
      explain.at("admissible").get<uint64_t>() + explain.at("no_spring").get<uint64_t>();
  // Wires from half of 4 mm up in 62 catalogue wires, at 5 diameters.
  EXPECT_EQ(explain.at("no_spring"), 568000u);
  EXPECT_EQ(explain.at("no_spring_text"), "no spring: the wire does not fit the diameter");
  std::size_t shown = 0;
  for (const json& check : explain.at("checks"))
    counted += check.at("refused_first").get<uint64_t>();
  {
    for (const json& s : explain.at("near_misses")) {
      ++shown;
      SCOPED_TRACE(s.dump());
      EXPECT_GT(s.at("outer_diameter").get<double>(), 2 * s.at("wire").get<double>());
      EXPECT_GT(s.at("mass").get<double>(), 0);
      EXPECT_TRUE(s.at("index").is_number());
      for (const json& why : s.at("reasons")) {
        EXPECT_EQ(why.get<std::string>().find("nan"), std::string::npos);
        EXPECT_EQ(why.get<std::string>().find("no wire and outer diameter given"),
                  std::string::npos);
      }
    }
  }
  EXPECT_GT(shown, 0u);
  EXPECT_EQ(counted, explain.at("tried").get<uint64_t>());
  const TRun text = RunBounded(
      {"size", "--M2", "1000", "--AngleN", "90", "--D1-min", "4", "--D1-max", "6", "--explain"});
  EXPECT_NE(text.Out.find("568000 combinations are no spring: the wire does not fit the diameter"),
            std::string::npos)
      << text.Out;
}

// size --all to a full disk searched on long after its first failed
// write; it now stops at once. The search below takes many seconds whole.
TEST(CliHostile, SizeStopsAtTheFirstFailedWrite) {
  const auto start = std::chrono::steady_clock::now();
  const TRun full =
      RunCli({"-c", "exec timeout 120 \"$0\" \"$@\" > /dev/full", TORSVIT_CLI_PROGRAM, "size",
              "--M2", "1000", "--AngleN", "90", "--D1-min", "1", "--D1-max", "400", "--D1-step",
              "0.1", "--materials", "all", "--all", "--max-combinations", "100000000000"},
             "", "/bin/sh");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(full.Status, 2);
  EXPECT_NE(full.Err.find("standard output: the results could not be written"), std::string::npos)
      << full.Err;
  EXPECT_LT(took, std::chrono::seconds(8));
}

// Numbers were formatted into 64 bytes, so T1 = 2.07e99 came out as a
// 63-digit number in the text table. Wide values go in scientific form.
TEST(CliHostile, WideNumbersAreNeverCut) {
  cli::TOutcome o;
  o.Command = cli::TCommand::Verify;
  o.Code = 0;
  TSpringRec r{};
  r.D1 = 20, r.Dpr1 = 2, r.N_Spire = 8, r.T1 = 2.07e99, r.M3 = 1e300, r.Ho = 123456789012345.0;
  o.Rows = {r};
  const std::string text = cli::FormatOutcome(o, cli::TFormat::Table);
  EXPECT_NE(text.find("2.07"), std::string::npos) << text;
  EXPECT_NE(text.find("e+99"), std::string::npos) << text;
  EXPECT_NE(text.find("e+300"), std::string::npos) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("[0-9]{20}"))) << text;

  cli::TTableReport t;
  t.File = "spces001.DBF";
  t.Status = "ok";
  t.Rows = {{1.0, 1800}, {1e99, 1e300}};
  const std::string listing = cli::TablesText("./", {t});
  EXPECT_NE(listing.find("e+99"), std::string::npos) << listing;
  EXPECT_NE(listing.find("e+300"), std::string::npos) << listing;
  EXPECT_FALSE(std::regex_search(listing, std::regex("[0-9]{20}"))) << listing;
}

// "--save X --report X" printed "saved X" and then the report replaced
// the file; one path for two outputs is refused, also through a link.
TEST(CliHostile, OneFileForTwoOutputsIsRefused) {
  TTempDir dir;
  const std::string out = (dir / "out.txt").string();
  fs::create_symlink("out.txt", dir / "link.txt");
  for (const auto& [save, report] :
       std::vector<std::pair<std::string, std::string>>{{out, out},
                                                        {(dir / "link.txt").string(), out},
                                                        {(dir / "." / "out.txt").string(), out}}) {
    const TRun run =
        RunCli({"verify", "--task", Example("verify.json"), "--save", save, "--report", report});
    SCOPED_TRACE(save);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("give each its own file"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
  }
  const TRun both = RunCli({"verify", "--task", Example("verify.json"), "--save", out, "--report",
                            (dir / "report.html").string()});
  EXPECT_EQ(both.Status, kNotChecked) << both.Err;
  EXPECT_TRUE(fs::exists(dir / "out.txt"));
  EXPECT_TRUE(fs::exists(dir / "report.html"));
}

// Runs the command as a user without root's powers, where the test runs
// as root: folders closed to a user are closed to root only in name.
TRun RunAsUser(const std::vector<std::string>& args) {
  if (::geteuid() != 0) return RunCli(args);
  std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups",
                               TORSVIT_CLI_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  return RunCli(all, "", "/usr/bin/setpriv");
}

// Each message says what is wrong, and one rule holds for options and
// task files alike.
TEST(CliHostile, MessagesSayWhatIsWrong) {
  TTempDir dir;
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  const std::string verify = Example("verify.json");
  const std::string worked = Example("worked.json");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  fs::create_directories(dir / "closed" / "inner");
  fs::permissions(dir / "closed", fs::perms::owner_all);
  fs::create_directory(dir / "fixed");
  WriteFileBytes(dir / "fixed" / "keep.txt", "kept");
  fs::permissions(dir / "fixed" / "keep.txt", fs::perms::all);
  fs::permissions(dir / "fixed", fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  WriteFileBytes(dir / "batch.jsonl", BatchLine("verify", "verify.json") + "\n");
  WriteFileBytes(dir / "big.txt", std::string((1u << 20) + 1, '1'));
  std::string longPath = dir.Path().string();
  for (int i = 0; i < 20; ++i) longPath += "/" + std::string(250, 'd');

  const struct {
    std::vector<std::string> Args;
    std::string Stdin;
    std::string Message;
    bool AsUser = false;
  } cases[] = {
      {{"design", "--task", worked, "--M1", "1e-400"},
       "",
       "--M1: \"1e-400\" is too small for a double (it would read as 0)"},
      {{"design", "--task", "-"},
       "{\"M1\": 1e-400}",
       "M1: 1e-400 is too small for a double (it would read as 0)"},
      {{"design", "--task", worked, "--ScrolBarNs", "9.2e18"},
       "",
       "--ScrolBarNs: \"9.2e18\" is out of range for a 32-bit whole number"},
      {{"design", "--task", "-"},
       "{\"ScrolBarNs\": 9.2e18}",
       "ScrolBarNs: 9.2e+18 is out of range for a 32-bit whole number"},
      {{"design", "--task", "-"},
       "{\"ScrolBarNs\": 18446744073709551615}",
       "out of range for a 32-bit whole number"},
      {{"bogus"},
       "",
       "\"bogus\": unknown command; the commands are design, verify, user, save, load, tables, "
       "materials, batch"},
      {{"design", "--task", "-"}, std::string("{\"M1\": 1}\0garbage", 17), "a NUL byte at byte 10"},
      {{"batch", "-"}, std::string("{\"command\":\"verify\"}\0x\n", 23), "a NUL byte"},
      {{"batch", "--jobs", "0", (dir / "batch.jsonl").string()}, "", "--jobs: must be 1 or more"},
      {{"batch", "--jobs", "-1", (dir / "batch.jsonl").string()}, "", "--jobs: must be 1 or more"},
      {{"design", "--task", worked, "--tables", (dir / "loop-a").string()},
       "",
       "is a loop of symbolic links"},
      {{"design", "--task", worked, "--tables", (dir / "closed" / "inner").string()},
       "",
       "cannot be reached: a folder on its way may not be entered",
       true},
      {{"design", "--task", worked, "--tables", (dir / "closed").string()},
       "",
       "may not be entered",
       true},
      {{"verify", "--task", verify, "--save", "/proc/self/status"}, "", "is read-only"},
      // A number far below a double's reach is small, however it is written.
      {{"design", "--task", worked, "--M1", "0." + std::string(60000, '0') + "1"},
       "",
       "is too small for a double (it would read as 0)"},
      {{"design", "--task", worked, "--M1", "0." + std::string(400, '0') + "1e-5"},
       "",
       "is too small for a double"},
      {{"design", "--task", worked, "--D1", "0x10"},
       "",
       "--D1: \"0x10\" is not a number: a hexadecimal number is not read; give it in decimal"},
      {{"load", (dir / "big.txt").string()},
       "",
       "holds more than 1 MiB; that is no parameter file"},
      {{"verify", "--task", "-"}, "{\"D1\": 20, \"D1\": 30}", "\"D1\" is given twice"},
      {{"batch", "-"},
       "{\"command\":\"verify\",\"Dpr1\":2,\"Dpr1\":3}\n",
       "line 1: \"Dpr1\" is given twice; give each key once"},
      {{"size", "--task", "-"}, "{\"M2\": 20, \"M2\": 30}", "\"M2\" is given twice"},
      {{"design", "--task", worked, "--tables", longPath},
       "",
       "is too long a path for the system (at most 4096 bytes"},
      {{"verify", "--task", verify, "--save", (dir / "fixed" / "keep.txt").string()},
       "",
       "the folder \"" + (dir / "fixed").string() + "\" takes no new files",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const TRun run = c.AsUser ? RunAsUser(c.Args) : RunCli(c.Args, c.Stdin);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
  EXPECT_EQ(ReadFileBytes(dir / "fixed" / "keep.txt"), "kept");
  fs::permissions(dir / "closed", fs::perms::owner_all);
  fs::permissions(dir / "fixed", fs::perms::owner_all);

  // A closed standard input is no empty one.
  for (const char* command : {"batch -", "design --task -"}) {
    const TRun closed = RunCli(
        {"-c", std::string("exec \"$0\" ") + command + " <&-", TORSVIT_CLI_PROGRAM}, "", "/bin/sh");
    SCOPED_TRACE(command);
    EXPECT_EQ(closed.Status, 2);
    EXPECT_NE(closed.Err.find("standard input is closed"), std::string::npos) << closed.Err;
  }
}

// A save on a file system mounted read-only said "the file is read-only";
// one refused through another user's link in a shared folder said nothing
// of the link.
TEST(CliHostile, SaveMessagesSayWhatHappened) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link and a mount need root";
  TTempDir dir;
  const std::string verify = Example("verify.json");
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  WriteFileBytes(dir / "victim.txt", "kept");
  fs::create_symlink(dir / "victim.txt", shared / "spring.txt");
  ASSERT_EQ(::lchown((shared / "spring.txt").c_str(), 65534, 65534), 0);
  const TRun link =
      RunCli({"verify", "--task", verify, "--save", (shared / "spring.txt").string()});
  EXPECT_EQ(link.Status, 2);
  EXPECT_NE(link.Err.find("is another user's symbolic link in a folder all may write; a save does "
                          "not follow it"),
            std::string::npos)
      << link.Err;
  EXPECT_EQ(ReadFileBytes(dir / "victim.txt"), "kept");

  // A private mount that is read-only, where the system lets the test make one.
  const fs::path mounted = dir / "mounted";
  fs::create_directory(mounted);
  const std::string script =
      "mount -t tmpfs tmpfs \"$1\" 2>/dev/null || exit 77; echo x > \"$1/f\"; chmod 666 \"$1/f\"; "
      "mount -o remount,ro \"$1\" || exit 77; \"$0\" verify --task \"$2\" --save \"$1/f\"; "
      "\"$0\" verify --task \"$2\" --save \"$1/new\"";
  const TRun ro =
      RunCli({"-m", "/bin/sh", "-c", script, TORSVIT_CLI_PROGRAM, mounted.string(), verify}, "",
             "/usr/bin/unshare");
  if (ro.Status == 77 || ro.Status == 1) GTEST_SKIP() << "no private mount here: " << ro.Err;
  EXPECT_EQ(ro.Status, 2);
  EXPECT_NE(ro.Err.find("\"" + mounted.string() + "/f\" lies on a file system mounted read-only"),
            std::string::npos)
      << ro.Err;
  EXPECT_NE(ro.Err.find("the folder \"" + mounted.string() +
                        "\" lies on a file system mounted read-only"),
            std::string::npos)
      << ro.Err;
}

// Copies the shipped tables into dir, so that a test may replace one.
void CopyShippedTables(const TTempDir& dir) {
  for (const auto& e : fs::directory_iterator(ProgramFolder()))
    if (e.path().extension() == ".DBF") fs::copy_file(e.path(), dir / e.path().filename().string());
}

// A strength of 0 was shown only as "the twist angle at M3 is too large":
// the warning now says the strength was 0 and why.
TEST(CliHostile, StrengthZeroIsExplained) {
  TTempDir tables;
  CopyShippedTables(tables);
  const std::string verify = Example("verify.json");
  const std::string dir = tables.Path().string();
  WriteTable(
      tables.Path(), "spces004.DBF",
      dbf::DbfBytes({{"DPR", 'N', 6, 2}, {"RM", 'N', 6, 0}}, {{"2.00", "abc"}, {"3.00", "2000"}}));
  fs::remove(tables.Path() / "spces003.DBF");
  const struct {
    std::vector<std::string> Args;
    const char* Why;
  } cases[] = {
      // An unknown type-2 material and a class without a rule for the type
      // are refused before any calculation (CliDesigner covers them).
      {{"--Klass_Spring", "1", "--Typ_Spring", "2", "--Mat_Spring", "Проволока Б-2А-П"},
       "the strength table spces003.DBF could not be read: No such file or directory"},
      {{"--Klass_Spring", "2", "--Typ_Spring", "2", "--Mat_Spring", "51ХФА-Ш"},
       "record 1 of spces004.DBF (DPR 2 mm, the row for wire 2 mm) holds \"abc\" in \"RM\", "
       "which is blank or no number and reads as 0"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"verify",      "--task", verify,     "--tables", dir,
                                  "--UseInpTau", "0",      "--format", "json"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = RunCli(args);
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(run.Status, 1) << run.Err;
    const json warnings = run.Json().at("warnings");
    bool found = false;
    for (const auto& w : warnings)
      found = found ||
              w.get<std::string>().rfind(
                  std::string("the strength of the wire was 0, so no stress was allowed: ") + c.Why,
                  0) == 0;
    EXPECT_TRUE(found) << warnings.dump();
  }
  // A strength that is there adds no such warning, whatever the code.
  const TRun sound = RunCli({"verify", "--task", verify, "--tables", dir, "--UseInpTau", "0",
                             "--Klass_Spring", "1", "--N_Spire", "1", "--format", "json"});
  EXPECT_EQ(sound.Err.find("strength of the wire was 0"), std::string::npos) << sound.Err;
}

// The listing said nothing of records marked deleted (which the
// calculations read), nor of number fields whose characters the reading
// drops ("1e999" reads as 1999); and a table over 16 MiB "cannot be read".
TEST(CliHostile, TablesListingWarnsOfWhatTheCalculationsReadOtherwise) {
  TTempDir tables;
  CopyShippedTables(tables);
  dbf::TDbfOptions options;
  options.DeletedRecords = {2};
  WriteTable(tables.Path(), "spces000.DBF",
             dbf::DbfBytes({{"DPR", 'N', 8, 2}},
                           {{"1.00"}, {"1.20"}, {"1e999"}, {"1.8E+3"}, {"0x7D0"}}, options));
  WriteFileBytes(tables / "spces001.DBF", std::string(kTableLimit + 1, ' '));
  const json j = RunCli({"tables", "--tables", tables.Path().string(), "--format", "json"}).Json();
  const json catalogue = j.at("files")[0];
  EXPECT_EQ(catalogue.at("notes"),
            json::array({"record 2 is marked deleted; the calculations read it like any other",
                         "record 3: \"DPR\" holds \"1e999\", which the calculations read as 1999 "
                         "(they drop \"e\")",
                         "record 4: \"DPR\" holds \"1.8E+3\", which the calculations read as 1.8 "
                         "(they drop \"E\")",
                         "record 5: \"DPR\" holds \"0x7D0\", which the calculations read as 70 "
                         "(they drop \"xD\")"}));
  EXPECT_EQ(j.at("files")[1].at("status"), "unreadable");
  EXPECT_EQ(j.at("files")[1].at("problem"), "it holds " + std::to_string(kTableLimit + 1) +
                                                " bytes, more than the 16 MiB a table may have");
  const TRun text = RunCli({"tables", "--tables", tables.Path().string()});
  EXPECT_NE(text.Out.find("  note: record 2 is marked deleted"), std::string::npos) << text.Out;
}

}  // namespace
}  // namespace torsvit::test

// Why a test was skipped, kept where the test command can show it.
//
// ctest's own summary names a skipped test but not its reason, which
// GoogleTest prints only into the test's output (seen with ctest -V).
// Linked into every test program: when DMATRIX_SKIP_LOG names a folder
// (ctest sets it for the tests of this tree), each skipped test leaves one
// file there, "Suite.Name: reason", and the command ctest runs after the
// tests (skip_reasons.cmake) prints them grouped by reason.  Without the
// variable, or where the file cannot be written, nothing changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class skip_log : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& info) override {
    const testing::TestResult* result = info.result();
    if (result == nullptr || !result->Skipped()) return;
    const char* dir = std::getenv("DMATRIX_SKIP_LOG");
    if (dir == nullptr || *dir == '\0') return;
    const std::string test = std::string(info.test_suite_name()) + "." + info.name();
    std::string reason;
    for (int i = 0; i < result->total_part_count(); ++i) {
      const testing::TestPartResult& part = result->GetTestPartResult(i);
      if (part.skipped()) reason = part.message();
    }
    if (reason.empty()) reason = "no reason given";
    // One line each: the reason's own line breaks become blanks.
    for (char& c : reason) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    // One file a test (tests run side by side), named after the test
    // with the characters a file name cannot hold replaced.
    std::string file = test;
    for (char& c : file) {
      if (c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' ||
          c == '?' || c == '*' || c == ' ')
        c = '_';
    }
    std::FILE* out = std::fopen((std::string(dir) + "/" + file + ".txt").c_str(), "wb");
    if (out == nullptr) return;
    std::fprintf(out, "%s: %s\n", test.c_str(), reason.c_str());
    std::fclose(out);
  }
};

// Registered before main runs the tests; GoogleTest owns the listener.
const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new skip_log);
  return true;
}();

}  // namespace

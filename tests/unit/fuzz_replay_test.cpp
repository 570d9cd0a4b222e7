#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../fuzz/fuzz_body.hpp"
#include "test_util.hpp"

namespace chg {
namespace {

// The fuzzer's check on every dump the tests hold and every input the fuzzer ever found at
// fault: read from memory and from a file through small blocks, the two runs must agree. A
// finding fails this test with what it is; the first is shown, the others counted.
TEST(FuzzReplay, CaseDumpsAndRegressions) {
  int runs = 0;
  test::run_log log;
  for (const char* dir : {CHG_TESTS_DIR "/cases", CHG_TESTS_DIR "/fuzz/regressions"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::string name = entry.path().filename().string();
      if (std::string(dir).ends_with("cases") && name != "dump.txt") continue;
      std::string bytes = test::read_file(entry.path().string());
      log.add(entry.path().string(),
              fuzz::check_one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      ++runs;
    }
  }
  EXPECT_GT(runs, 20);
}

}  // namespace
}  // namespace chg

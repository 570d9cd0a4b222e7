// Every file a test opens is closed again, also on a fatal error: after each test the open
// descriptors are those that were open before it, or the test fails, naming the ones it left.
// A listener of every test, registered as the binary starts, so that no test has to ask.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The open descriptors, each below the soft limit looked at (at most 4096 of them: the tests
// run within 64).
std::vector<int> open_descriptors() {
  int top = 4096;
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < static_cast<rlim_t>(top)) {
    top = static_cast<int>(lim.rlim_cur);
  }
  std::vector<int> open;
  for (int fd = 0; fd < top; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

// What descriptor `fd` names, as /proc shows it where it does (Linux), for the failure's line.
std::string what_is(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(4096, '\0');
  const auto n = readlink(link.c_str(), target.data(), target.size());
  if (n <= 0) return std::to_string(fd);
  target.resize(static_cast<std::size_t>(n));
  return std::to_string(fd) + " (" + target + ")";
}

struct descriptor_check : testing::EmptyTestEventListener {
  std::vector<int> before;

  void OnTestStart(const testing::TestInfo& /*test*/) override { before = open_descriptors(); }

  // Listeners hear of a test's end in the reverse order of their registration, this one before
  // the printer: a failure added here is the test's own, and printed with it.
  void OnTestEnd(const testing::TestInfo& /*test*/) override {
    const std::vector<int> after = open_descriptors();
    std::vector<int> left;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(left));
    if (left.empty()) return;
    std::string names;
    for (int fd : left) names += (names.empty() ? "" : ", ") + what_is(fd);
    ADD_FAILURE() << "the test left " << left.size() << " descriptor(s) open: " << names;
  }
};

// Registered before main, as GoogleTest's own main runs the tests.
[[maybe_unused]] const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new descriptor_check);
  return true;
}();

}  // namespace

// The program reads an item of any length in constant memory: a huge
// number, a huge word or a huge run of blanks leaves the dialogue right and
// the program no bigger than in a short session.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "child_process.h"
#include "example_session.h"

namespace temperature {
namespace {

constexpr std::size_t stream_size = 32 << 20;
constexpr long rss_margin_kib = 256;
// Every session here ends with it; the program is held waiting before it.
constexpr std::string_view session_end = "-1\n";

// The example's output up to the day count's line feed, and the rest.
constexpr std::size_t opening_size = example_output.find("inclusive: \n") +
                                     std::string_view("inclusive: \n").size();
constexpr std::string_view opening = example_output.substr(0, opening_size);
constexpr std::string_view after_day_count =
    example_output.substr(opening_size);

// Standard input made on the fly: head, then stream_size bytes of pattern
// repeated, then tail, which ends with session_end.
struct stream {
  const char* name;
  std::string_view head;
  std::string_view pattern;
  std::string_view tail;
  std::string output;
};

// Hands out a stream in pieces of at most 64 KiB, each of them a view of one
// block of the pattern, so the test itself stays small while it feeds it.
// Before the session's end it runs before_end, once the program has taken
// everything before it.
class stream_feed {
 public:
  stream_feed(const stream& s, std::function<void()> before_end)
      : s_(s), before_end_(std::move(before_end)) {
    while (!s.pattern.empty() && block_.size() + s.pattern.size() <= 64 << 10)
      block_ += s.pattern;
  }

  std::size_t sent() const { return sent_; }

  std::string_view operator()() {
    if (stage_ == 0) {
      ++stage_;
      if (!s_.head.empty()) return s_.head;
    }
    if (stage_ == 1 && s_.pattern.empty()) ++stage_;
    if (stage_ == 1) {
      std::size_t n = stream_size - sent_;
      if (n > block_.size()) n = block_.size();
      sent_ += n;
      if (sent_ == stream_size) ++stage_;
      if (n != 0) return std::string_view(block_).substr(0, n);
    }
    if (stage_ == 2) {
      ++stage_;
      return s_.tail.substr(0, s_.tail.size() - session_end.size());
    }
    if (stage_ == 3) {
      ++stage_;
      before_end_();
      return session_end;
    }
    return {};
  }

 private:
  const stream& s_;
  std::function<void()> before_end_;
  std::string block_;
  int stage_ = 0;
  std::size_t sent_ = 0;
};

// The program's peak resident set in KiB, once it is asleep waiting for
// input, or -1.
long peak_when_waiting(pid_t pid) {
  if (!wait_until_asleep(pid)) return -1;
  return process_status_number(pid, "VmHWM");
}

class streaming : public testing::Test {
 protected:
  // NOLINTNEXTLINE(cert-err33-c): signal fails only for an invalid signal.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(streaming, huge_items_leave_the_dialogue_right_in_constant_memory) {
  const stream streams[] = {
      {"digits as the day count", "", "9876543210",
       " 3\n6\n-3\n7\n-5\n9\n-4\n2\n-1\n",
       std::string(opening) +
           "Invalid entry, please enter a number between 3 and 10, "
           "inclusive: \n" +
           std::string(after_day_count)},
      {"a word at a reading", "3\n", "word", "\n6\n-3\n7\n-5\n9\n-4\n2\n-1\n",
       std::string(opening) + "Day 1 - High: " + std::string(after_day_count)},
      {"blanks before the day count", "", " \t\n\r\n", example_input,
       std::string(opening) + std::string(after_day_count)},
  };

  // The program's own peak resident set (VmHWM), read while it waits for
  // the session's end: a child's ru_maxrss would include the copy of this
  // test that fork gave it before exec. With its addresses randomised the
  // program's peak varies by up to about 300 KiB from run to run, so every
  // run here has them fixed, and the streams are compared with the largest
  // of a few short sessions.
  long short_rss_kib = 0;
  for (int i = 0; i < 5; ++i) {
    const stream short_session = {"short", "", "", example_input,
                                  std::string(example_output)};
    long rss_kib = -1;
    child c = spawn({.fixed_layout = true});
    stream_feed feed(short_session,
                     [&] { rss_kib = peak_when_waiting(c.pid); });
    finished r = run(c, std::ref(feed));
    ASSERT_EQ(r.out, example_output);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    ASSERT_GT(rss_kib, 0) << "no VmHWM for a short session";
    if (rss_kib > short_rss_kib) short_rss_kib = rss_kib;
  }

  for (const stream& s : streams) {
    long rss_kib = -1;
    child c = spawn({.fixed_layout = true});
    stream_feed feed(s, [&] { rss_kib = peak_when_waiting(c.pid); });
    finished r = run(c, std::ref(feed));
    EXPECT_EQ(feed.sent(), stream_size) << s.name;
    EXPECT_EQ(r.out, s.output) << s.name;
    EXPECT_EQ(r.err, "") << s.name;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << s.name;
    EXPECT_GT(rss_kib, 0) << s.name << ": no VmHWM";
    EXPECT_LE(rss_kib, short_rss_kib + rss_margin_kib)
        << s.name << ": peak resident set in KiB against a short session's "
        << short_rss_kib;
  }
}

}  // namespace
}  // namespace temperature

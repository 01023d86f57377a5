// The number reader, and how the console meets its source and sink: when it
// writes, how it waits, and how it ends on a failed read or write.

#include "console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "example_session.h"
#include "long_session.h"
#include "memory_io.h"
#include "utf_16.h"

namespace temperature {
namespace {

using namespace std::string_view_literals;

// Reads items until the end, naming each: its value, "text" or "end".
std::string read_all(std::string_view input, std::size_t chunk) {
  memory_source in(input, chunk);
  memory_sink out;
  console con(in, out);
  std::string names;
  for (;;) {
    item next = con.read_item();
    if (next.kind == item_kind::end) return names + "end";
    if (next.kind == item_kind::not_number)
      names += "text ";
    else
      names += std::to_string(next.value) + " ";
  }
}

struct reader_case {
  std::string_view input;
  std::string_view items;
};

const reader_case reader_cases[] = {
    {""sv, "end"sv},
    {" \t\n\v\f\r"sv, "end"sv},
    {"42"sv, "42 end"sv},
    {"+7 -0 007"sv, "7 0 7 end"sv},
    {"12 4\n\n  13\r\n"sv, "12 4 13 end"sv},
    {"5x"sv, "5 text end"sv},
    {"3.7 8"sv, "3 text 8 end"sv},
    {"x5 6"sv, "text 6 end"sv},
    {"ab\n7"sv, "text 7 end"sv},
    {"- 5"sv, "text 5 end"sv},
    {"+-5 --5 -"sv, "text text text end"sv},
    {"-12-3"sv, "-12 -3 end"sv},
    {"\0\xff 7"sv, "text 7 end"sv},
    {"2147483648 -2147483649"sv, "2147483648 -2147483649 end"sv},
    {"99999999999 -99999999999"sv, "99999999999 -99999999999 end"sv},
    {"999999999999999999 1000000000000000001"sv,
     "999999999999999999 1000000000000000000 end"sv},
    {"123456789012345678901234567890 -123456789012345678901234567890"sv,
     "1000000000000000000 -1000000000000000000 end"sv},
    // A UTF-8 byte-order mark is skipped at the very start only.
    {"\xEF\xBB\xBF"
     "42 7"sv,
     "42 7 end"sv},
    {"\xEF\xBB\xBF"sv, "end"sv},
    {"\xEF\xBB\xBF\n-5"sv, "-5 end"sv},
    {"\xEF\xBB\xBF\xEF\xBB\xBF"
     "5"sv,
     "text end"sv},
    {" \xEF\xBB\xBF"
     "5"sv,
     "text end"sv},
    {"7 \xEF\xBB\xBF"
     "5"sv,
     "7 text end"sv},
    {"\xEF\xBB"
     "5 6"sv,
     "text 6 end"sv},
    {"\xEF\xBB"sv, "text end"sv},
    {"\xEF"
     "5 6"sv,
     "text 6 end"sv},
};

TEST(number_reader, reads_items_as_listed_whatever_the_read_sizes) {
  for (const reader_case& c : reader_cases) {
    for (std::size_t chunk : {0, 1, 2}) {
      EXPECT_EQ(read_all(c.input, chunk), c.items)
          << "input \"" << c.input << "\", chunk " << chunk;
    }
  }
}

// Input in UTF-16, whether a byte-order mark tells it or its first
// character does, is read as the same text in UTF-8 would be; input that
// only looks a little like it is read as bytes, as before.
TEST(number_reader, reads_utf_16_as_its_text_whatever_the_read_sizes) {
  constexpr byte_order big_endian = byte_order::big_endian;
  struct utf_16_case {
    std::string input;
    std::string_view items;
  };
  const utf_16_case cases[] = {
      {utf_16(u"\uFEFF42 7"), "42 7 end"},
      {utf_16(u"\uFEFF42 7", big_endian), "42 7 end"},
      {utf_16(u"\uFEFF\r\n-3\r\n+7\r\n"), "-3 7 end"},
      {utf_16(u"\uFEFF\r\n-3\r\n+7\r\n", big_endian), "-3 7 end"},
      {utf_16(u"\uFEFF"), "end"},
      // Without a mark, as the rest of a file after the session before.
      {utf_16(u"42 7"), "42 7 end"},
      {utf_16(u"\r\n-3 x 5"), "-3 text 5 end"},
      {utf_16(u" 5", big_endian), "5 end"},
      // Every character beyond ASCII is part of a word, even one that has a
      // digit's or a blank's byte in it.
      {utf_16(u"\uFEFF5é 6"), "5 text 6 end"},
      {utf_16(u"\uFEFF\u0635 \u0A20 7"), "text text 7 end"},
      {utf_16(u"\uFEFF\u0635 \u0A20 7", big_endian), "text text 7 end"},
      {utf_16(u"\uFEFF\U0001F600 8"), "text 8 end"},
      {utf_16(u"\uFEFF\uFEFF5"), "text end"},
      {utf_16(u"\uFEFF5 ") + "\xEF\xBB\xBF", "5 text end"},
      // Marked in one byte order, written in the other.
      {"\xFE\xFF" + utf_16(u"4 5"), "text end"},
      // Half a code unit at the end is no character.
      {utf_16(u"\uFEFF4 5") + "6", "4 5 end"},
      {utf_16(u"\uFEFF4 5", big_endian) + std::string(1, '\0'), "4 5 end"},
      // A zero byte beside a control character or a byte beyond ASCII, or
      // anywhere but at the start, and a lone first byte of a mark.
      {std::string("\x01\0 5", 4), "text 5 end"},
      {std::string("\xE9\0 5", 4), "text 5 end"},
      {"7 " + utf_16(u"5"), "7 5 text end"},
      {"\xFF 5", "text 5 end"},
      {"\xFE", "text end"},
  };
  for (const utf_16_case& c : cases) {
    for (std::size_t chunk : {0, 1, 2, 3}) {
      EXPECT_EQ(read_all(c.input, chunk), c.items)
          << "input \"" << c.input << "\", chunk " << chunk;
    }
  }
}

// A source that notes, at every read, what the sink has received so far.
// Its reads may wait, as at a terminal, unless it stands for a file.
class snapshot_source final : public byte_source {
 public:
  snapshot_source(std::vector<std::string_view> lines, const memory_sink& sink,
                  bool is_file = false)
      : lines_(std::move(lines)), sink_(sink), is_file_(is_file) {}

  long read(char* data, std::size_t size) override {
    snapshots.push_back(sink_.text);
    if (next_ == lines_.size()) return 0;
    std::string_view line = lines_[next_++];
    if (line.size() > size) line = line.substr(0, size);
    line.copy(data, line.size());
    return static_cast<long>(line.size());
  }
  int wait() override { return 0; }
  bool may_wait() const override { return !is_file_; }
  void give_back(std::size_t /*count*/) override {}

  std::vector<std::string> snapshots;

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  const memory_sink& sink_;
  bool is_file_;
};

TEST(console_output, every_prompt_is_written_out_before_the_read_after_it) {
  memory_sink out;
  snapshot_source in(
      {"3\n", "6\n", "-3\n", "7\n", "-5\n", "9\n", "-4\n", "2\n", "-1\n"}, out);
  EXPECT_EQ(run_dialogue(in, out), io_status{});
  ASSERT_EQ(in.snapshots.size(), 9U);
  const char* prompts[] = {"inclusive: ",    "Day 1 - High: ", "Day 1 - Low: ",
                           "Day 2 - High: ", "Day 2 - Low: ",  "Day 3 - High: ",
                           "Day 3 - Low: ",  "exit: ",         "exit: "};
  for (std::size_t i = 0; i < in.snapshots.size(); ++i) {
    EXPECT_TRUE(in.snapshots[i].ends_with(prompts[i]))
        << "read " << i << " after \"" << in.snapshots[i] << "\"";
  }
  EXPECT_EQ(out.text, example_output);
}

// A file is read ahead of any output: were it also the output, prompts
// written before a read would be read back as answers.
TEST(console_output, a_file_is_read_with_nothing_written_before_its_reads) {
  memory_sink out;
  snapshot_source in(
      {"3\n", "6\n", "-3\n", "7\n", "-5\n", "9\n", "-4\n", "2\n", "-1\n"}, out,
      true);
  EXPECT_EQ(run_dialogue(in, out), io_status{});
  ASSERT_EQ(in.snapshots.size(), 9U);
  for (std::size_t i = 0; i < in.snapshots.size(); ++i)
    EXPECT_EQ(in.snapshots[i], "") << "read " << i;
  EXPECT_EQ(out.text, example_output);
  EXPECT_EQ(out.writes, 1);
}

TEST(console_output, input_already_buffered_is_answered_without_flushing) {
  struct source_kind {
    const char* name;
    bool reads_may_wait;
    int writes;
  };
  // One write before the only read, where it may wait, and one at the end.
  const source_kind sources[] = {{"a pipe", true, 2}, {"a file", false, 1}};
  for (const source_kind& k : sources) {
    memory_source in(example_input);
    in.reads_may_wait = k.reads_may_wait;
    memory_sink out;
    EXPECT_EQ(run_dialogue(in, out), io_status{}) << k.name;
    EXPECT_EQ(out.text, example_output) << k.name;
    EXPECT_EQ(out.writes, k.writes) << k.name;
  }
}

TEST(console_output, output_many_buffers_long_between_two_reads_is_exact) {
  // The longest piece written here is the query prompt, 129 bytes. Over 130
  // successive shifts, some piece ends exactly where the output buffer is
  // full, in every one of the buffers that the session fills.
  struct sink_kind {
    const char* name;
    std::vector<std::size_t> caps;
    bool not_ready;
  };
  const sink_kind sinks[] = {
      {"whole writes", {}, false},
      {"three bytes and then the rest per write", {3, 0}, false},
      {"not ready before every write", {}, true},
  };
  for (int shift = 0; shift <= 130; ++shift) {
    long_session s = ten_days_asking_day_1(400, shift);
    for (const sink_kind& k : sinks) {
      memory_source in(s.input);
      memory_sink out;
      out.caps = k.caps;
      out.ready.not_ready = k.not_ready;
      EXPECT_EQ(run_dialogue(in, out), io_status{});
      EXPECT_EQ(in.reads, 1) << "the input did not come in one read";
      ASSERT_EQ(out.text, s.output) << k.name << ", shifted by " << shift;
    }
  }
}

// Endless input: pattern, repeated in every read, or the end of input once
// reads have been made, so that a session that should have stopped fails
// the test instead of hanging it.
class endless_source final : public byte_source {
 public:
  endless_source(std::string_view pattern, const memory_sink& sink)
      : pattern_(pattern), sink_(sink) {}

  long read(char* data, std::size_t size) override {
    if (sink_.failed) ++reads_after_write_error;
    if (++reads > 10000) return 0;
    std::size_t n = size - size % pattern_.size();
    for (std::size_t i = 0; i < n; i += pattern_.size())
      pattern_.copy(data + i, pattern_.size());
    return static_cast<long>(n);
  }
  int wait() override { return 0; }
  bool may_wait() const override { return true; }
  void give_back(std::size_t /*count*/) override {}

  int reads = 0;
  int reads_after_write_error = 0;

 private:
  std::string_view pattern_;
  const memory_sink& sink_;
};

TEST(console_output, a_failed_write_stops_endless_input_at_once) {
  struct endless_case {
    std::string_view pattern;
    std::size_t limit;
  };
  // An endless word writes nothing after its prompt, so its output can only
  // fail before it.
  const endless_case cases[] = {
      {"5 ", 0}, {"5 ", 10}, {"5 ", 1000000}, {"x", 0}, {"x", 10},
  };
  for (const endless_case& c : cases) {
    memory_sink out;
    out.limit = c.limit;
    out.error = ENOSPC;
    endless_source in(c.pattern, out);
    EXPECT_EQ(run_dialogue(in, out), (io_status{io_stream::output, ENOSPC}))
        << "\"" << c.pattern << "\", limit " << c.limit;
    EXPECT_EQ(in.reads_after_write_error, 0) << c.pattern << " " << c.limit;
    EXPECT_EQ(out.writes_after_error, 0) << c.pattern << " " << c.limit;
    EXPECT_EQ(out.text.size(), c.limit);
  }
}

TEST(console_output, a_sink_that_takes_nothing_is_a_write_error) {
  memory_source in(example_input);
  memory_sink out;
  out.limit = 0;
  out.error = 0;
  EXPECT_EQ(run_dialogue(in, out), (io_status{io_stream::output, EIO}));
}

TEST(console_input, a_read_error_ends_the_dialogue_and_is_reported) {
  struct read_error_case {
    const char* where;
    std::string_view input_before;
    std::string_view output;
  };
  // clang-format off
  const read_error_case cases[] = {
      {"at the first read", "",
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Goodbye!
)"},
      {"at a low", "3\n6 ",
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: 
Goodbye!
)"},
      {"at the short query prompt", "3\n6 -3 7 -5 9 -4\n0\n",
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 3, inclusive: 
Goodbye!
)"},
  };
  // clang-format on
  for (const read_error_case& c : cases) {
    memory_source in(c.input_before);
    in.error = EIO;
    memory_sink out;
    EXPECT_EQ(run_dialogue(in, out), (io_status{io_stream::input, EIO}))
        << c.where;
    EXPECT_EQ(out.text, c.output) << c.where;
    EXPECT_EQ(in.reads_after_end, 0) << c.where;
  }
}

// Where there is nothing to wait with, waiting fails with "try again".
TEST(console_input, a_wait_that_fails_is_the_read_or_write_error) {
  memory_source in(example_input);
  in.ready.not_ready = true;
  in.wait_error = EAGAIN;
  memory_sink out;
  EXPECT_EQ(run_dialogue(in, out), (io_status{io_stream::input, EAGAIN}));
  EXPECT_EQ(in.waits, 1);
  EXPECT_TRUE(out.text.ends_with("inclusive: \nGoodbye!\n")) << out.text;

  memory_source more(example_input);
  memory_sink slow;
  slow.ready.not_ready = true;
  slow.wait_error = EAGAIN;
  EXPECT_EQ(run_dialogue(more, slow), (io_status{io_stream::output, EAGAIN}));
  EXPECT_EQ(slow.waits, 1);
  EXPECT_EQ(more.reads, 0);
}

TEST(console_input, a_write_error_after_a_read_error_is_the_one_reported) {
  memory_source in("");
  in.error = EIO;
  memory_sink out;
  // The banner and the prompt go out before the read; the farewell fails.
  out.limit = example_output.find('\n', example_output.find("inclusive: "));
  out.error = ENOSPC;
  EXPECT_EQ(run_dialogue(in, out), (io_status{io_stream::output, ENOSPC}));
  EXPECT_EQ(out.text, example_output.substr(0, out.limit));
}

}  // namespace
}  // namespace temperature

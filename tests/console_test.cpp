// The number reader, and how the console meets its source and sink.

#include "console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "example_session.h"
#include "memory_io.h"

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
};

TEST(number_reader, reads_items_as_listed_whatever_the_read_sizes) {
  for (const reader_case& c : reader_cases) {
    for (std::size_t chunk : {0, 1, 2}) {
      EXPECT_EQ(read_all(c.input, chunk), c.items)
          << "input \"" << c.input << "\", chunk " << chunk;
    }
  }
}

TEST(number_reader, a_discarded_word_leaves_the_blank_after_it) {
  memory_source in("ab\n7"sv);
  memory_sink out;
  console con(in, out);
  EXPECT_EQ(con.read_item().kind, item_kind::not_number);
  item next = con.read_item();
  EXPECT_EQ(next.kind, item_kind::number);
  EXPECT_EQ(next.value, 7);
}

// A source that notes, at every read, what the sink has received so far.
class snapshot_source final : public byte_source {
 public:
  snapshot_source(std::vector<std::string_view> lines, const memory_sink& sink)
      : lines_(std::move(lines)), sink_(sink) {}

  long read(char* data, std::size_t size) override {
    snapshots.push_back(sink_.text);
    if (next_ == lines_.size()) return 0;
    std::string_view line = lines_[next_++];
    if (line.size() > size) line = line.substr(0, size);
    line.copy(data, line.size());
    return static_cast<long>(line.size());
  }

  std::vector<std::string> snapshots;

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  const memory_sink& sink_;
};

TEST(console_output, every_prompt_is_written_out_before_the_read_after_it) {
  memory_sink out;
  snapshot_source in(
      {"3\n", "6\n", "-3\n", "7\n", "-5\n", "9\n", "-4\n", "2\n", "-1\n"}, out);
  EXPECT_EQ(run_dialogue(in, out), 0);
  ASSERT_EQ(in.snapshots.size(), 9u);
  const char* prompts[] = {"inclusive: ",    "Day 1 - High: ", "Day 1 - Low: ",
                           "Day 2 - High: ", "Day 2 - Low: ",  "Day 3 - High: ",
                           "Day 3 - Low: ",  "exit: ",         "exit: "};
  for (std::size_t i = 0; i < in.snapshots.size(); ++i) {
    EXPECT_TRUE(in.snapshots[i].ends_with(prompts[i]))
        << "read " << i << " after \"" << in.snapshots[i] << "\"";
  }
  EXPECT_EQ(out.text, example_output);
}

TEST(console_output, input_already_buffered_is_answered_without_flushing) {
  memory_source in(example_input);
  memory_sink out;
  EXPECT_EQ(run_dialogue(in, out), 0);
  EXPECT_EQ(out.text, example_output);
  // One write before the only read, one at the end.
  EXPECT_EQ(out.writes, 2);
}

TEST(console_output, short_writes_are_completed) {
  memory_source in(example_input);
  memory_sink out;
  out.chunk = 1;
  EXPECT_EQ(run_dialogue(in, out), 0);
  EXPECT_EQ(out.text, example_output);
}

// Endless input: the day count 5, then readings and queries of 5, forever.
class endless_source final : public byte_source {
 public:
  long read(char* data, std::size_t size) override {
    ++reads;
    for (std::size_t i = 0; i < size; ++i) data[i] = i % 2 == 0 ? '5' : ' ';
    return static_cast<long>(size - size % 2);
  }
  int reads = 0;
};

TEST(console_output, a_failed_write_stops_endless_input_at_once) {
  for (std::size_t limit : {0, 10, 1000000}) {
    endless_source in;
    memory_sink out;
    out.limit = limit;
    out.error = ENOSPC;
    EXPECT_EQ(run_dialogue(in, out), ENOSPC) << "limit " << limit;
    EXPECT_LT(in.reads, 100) << "limit " << limit;
    EXPECT_EQ(out.text.size(), limit);
  }
}

TEST(console_output, a_sink_that_takes_nothing_is_a_write_error) {
  memory_source in(example_input);
  memory_sink out;
  out.limit = 0;
  out.error = 0;
  EXPECT_EQ(run_dialogue(in, out), EIO);
}

class failing_source final : public byte_source {
 public:
  long read(char*, std::size_t) override { return -EIO; }
};

TEST(console_input, a_read_error_ends_input) {
  failing_source in;
  memory_sink out;
  EXPECT_EQ(run_dialogue(in, out), 0);
  EXPECT_EQ(out.text,
            "---=== VOK Temperature Calculator V2.0 ===---\n"
            "Please enter the number of days, between 3 and 10, inclusive: \n"
            "Goodbye!\n");
}

}  // namespace
}  // namespace temperature

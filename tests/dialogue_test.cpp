// Whole sessions: the bytes given as standard input and the exact output,
// as it shows on the screen when the input is not a terminal. Each prompt
// line ends in the prompt's closing blank.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "example_session.h"
#include "long_session.h"
#include "memory_io.h"
#include "utf_16.h"

namespace temperature {
namespace {

using namespace std::string_view_literals;

// One whole session as data: a new case needs an entry in the table below and no code. Both texts
// are views, so what they point to must outlive the tests. Literals do, and the UTF-16 input is a
// namespace-scope string defined above the table, so it is already built when the table takes a
// view of it.
struct transcript {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // ASCII letters, digits and underscores, as GoogleTest demands. PrintTo writes it too, which
  // keeps a failure from dumping both long texts.
  const char* name;
  // A plain literal turned into a view ends at its first zero byte. The case with control bytes
  // begins with one and therefore carries the sv suffix; without it the input would be empty and
  // the session would end at the first prompt.
  std::string_view input;
  // Input is not echoed here, so prompts answered by numbers follow one another on a single line.
  // The blanks at line ends belong to the expected bytes, and an editor that strips them breaks
  // the cases. An average counts highs and lows alike: 6 -3 7 -5 sums to 5 over 4 readings, shown
  // as 1.25.
  std::string_view output;
};

// As Windows PowerShell 5.1's > writes the numbers, and Notepad's "UTF-16
// LE".
// NOLINTNEXTLINE(cert-err58-cpp): a test run that cannot allocate may end.
const std::string file_saved_in_utf_16 =
    utf_16(u"\uFEFF3\r\n6\r\n-3\r\n7\r\n-5\r\n9\r\n-4\r\n2\r\n-1\r\n");

// clang-format off
const transcript transcripts[] = {
    {"example_session", example_input, example_output},

    {"file_saved_by_a_windows_editor",
     "\xEF\xBB\xBF" "3\r\n6\r\n-3\r\n7\r\n-5\r\n9\r\n-4\r\n2\r\n-1\r\n",
     example_output},

    {"file_saved_in_utf_16", file_saved_in_utf_16, example_output},

    {"three_days_every_k", "3\n6\n-3\n7\n-5\n9\n-4\n1\n2\n3\n3\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 1 is: 1.50

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 3 is: 1.67

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 3 is: 1.67

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"ten_days_k_bounds_and_end_at_short_prompt", "10\n10 0\n20 1\n30 2\n40 3\n50 4\n60 5\n70 6\n80 7\n90 8\n100 9\n1\n10\n11\n0\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: Day 5 - High: Day 5 - Low: Day 6 - High: Day 6 - Low: Day 7 - High: Day 7 - Low: Day 8 - High: Day 8 - Low: Day 9 - High: Day 9 - Low: Day 10 - High: Day 10 - Low: 
Day  Hi  Low
1    10    0
2    20    1
3    30    2
4    40    3
5    50    4
6    60    5
7    70    6
8    80    7
9    90    8
10    100    9

Enter a number between 1 and 10 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 1 is: 5.00

Enter a number between 1 and 10 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 10 is: 29.75

Enter a number between 1 and 10 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 10, inclusive: 
Invalid entry, please enter a number between 1 and 10, inclusive: 
Goodbye!
)"},

    {"day_counts_out_of_range_ask_again", "2\n11\n0\n-4\n5\n1 1\n2 2\n3 3\n4 4\n5 5\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: Day 5 - High: Day 5 - Low: 
Day  Hi  Low
1    1    1
2    2    2
3    3    3
4    4    4
5    5    5

Enter a number between 1 and 5 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"several_numbers_on_one_line", "12 4\n1 2 3 4 5 6 7 8\n4 2 -1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: 
Day  Hi  Low
1    1    2
2    3    4
3    5    6
4    7    8

Enter a number between 1 and 4 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 4 is: 4.50

Enter a number between 1 and 4 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 2.50

Enter a number between 1 and 4 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"crlf_line_ends", "3\r\n6\r\n-3\r\n7\r\n-5\r\n9\r\n-4\r\n2\r\n-1\r\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"blank_lines_plus_signs_and_minus_zero", "  \n\n\t+7\n+1 -0\n2 -0\n3 -0\n4 -0\n5 -0\n6 -0\n7 -0\n-0\n007\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: Day 5 - High: Day 5 - Low: Day 6 - High: Day 6 - Low: Day 7 - High: Day 7 - Low: 
Day  Hi  Low
1    1    0
2    2    0
3    3    0
4    4    0
5    5    0
6    6    0
7    7    0

Enter a number between 1 and 7 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 7, inclusive: 
The average temperature up to day 7 is: 2.00

Enter a number between 1 and 7 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"negative_whole_and_zero_averages", "3\n-1 -4\n5 5\n-4 -1\n1\n2\n3\n-7\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    -1    -4
2    5    5
3    -4    -1

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 1 is: -2.50

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 3 is: 0.00

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"halfway_average_rounds_as_printf_does", "4\n1 1\n1 1\n1 1\n1 2\n4\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: 
Day  Hi  Low
1    1    1
2    1    1
3    1    1
4    1    2

Enter a number between 1 and 4 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 4 is: 1.12

Enter a number between 1 and 4 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"text_at_day_count_is_out_of_range", "three\n3.5\n6\n-3\n7\n-5\n9\n-4\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Day 1 - High: Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"text_at_readings_asks_for_the_reading_again", "3\n6 x -3 7 -5z 9 -- -4 -1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - High: Day 3 - Low: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"text_at_query_gets_short_prompt", "3\n6\n-3\n7\n-5\n9\n-4\ntwo 2 . -1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 3, inclusive: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 3, inclusive: 
Goodbye!
)"},

    {"control_and_high_bytes_are_text", "\0\x01\xff\n3\n6\n-3\n7\n-5\n9\n-4\n\x7f\n-1\n"sv,
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 3, inclusive: 
Goodbye!
)"},

    {"end_of_input_at_day_count", "",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Goodbye!
)"},

    {"end_of_input_at_day_count_again", "2 ",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Goodbye!
)"},

    {"end_of_input_at_high", "3 6 -3",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: 
Goodbye!
)"},

    {"end_of_input_at_low", "3\n6\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: 
Goodbye!
)"},

    {"end_of_input_after_text_at_reading", "3 6 junk",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 1 - Low: 
Goodbye!
)"},

    {"end_of_input_at_query", "3\n6\n-3\n7\n-5\n9\n-4\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"end_of_input_at_short_query_prompt", "3\n6\n-3\n7\n-5\n9\n-4\n0",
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

    {"end_of_input_right_after_a_number", "3\n6\n-3\n7\n-5\n9\n-4\n2",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"huge_day_counts_are_out_of_range", "99999999999 -99999999999 4294967299 3\n6\n-3\n7\n-5\n9\n-4\n-1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"long_runs_of_leading_zeros_keep_the_value", "0000000000000000000000000000003\n6\n-3\n7\n-5\n9\n-4\n00000000000000000000000000000000000002\n-00000000000000000000000000000000000001\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"huge_readings_ask_again", "3\n2147483648 6 -2147483649 -3 99999999999999999999999 7 -5 9 -4 -1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - High: Day 1 - Low: Day 1 - Low: Day 2 - High: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"huge_queries", "3\n6\n-3\n7\n-5\n9\n-4\n4294967298 2 -99999999999\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Invalid entry, please enter a number between 1 and 3, inclusive: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"extreme_readings_average_exactly", "3 2147483647 -2147483648 2147483647 2147483647 2147483647 2147483647\n1 2 3 -1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    2147483647    -2147483648
2    2147483647    2147483647
3    2147483647    2147483647

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 1 is: -0.50

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1073741823.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 3 is: 1431655764.50

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},

    {"lowest_readings_average_exactly", "3 -2147483648 -2147483648 -2147483648 -2147483648 -2147483648 -2147483648 3 -1\n",
     R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    -2147483648    -2147483648
2    -2147483648    -2147483648
3    -2147483648    -2147483648

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 3 is: -2147483648.00

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)"},
};
// clang-format on

void PrintTo(const transcript& t, std::ostream* os) { *os << t.name; }

// How a session's input and output are cut up: the output must not depend
// on it.
struct drive {
  // Added to the failure messages, because the test's own name tells the session but not the
  // drive.
  const char* name;
  // The size given to memory_source for its reads, where 0 stands for no cutting, as the first
  // drive's name says. Sizes 1 and 3 matter most for UTF-16: they end reads in the middle of a
  // two-byte unit, and size 1 also parts the sign of -3 from its digit.
  std::size_t read_chunk;
  // Limits on how much the sink takes per write. An empty list leaves writes whole, and a 0 in the
  // list lifts the limit, so {3, 0} takes three bytes and then all the rest. A short write obliges
  // the console to go on from the first byte not yet taken.
  std::vector<std::size_t> write_caps;
  // Set on the source and the sink alike, so that one drive covers waiting in both directions.
  bool not_ready;
};

// NOLINTNEXTLINE(cert-err58-cpp): a test run that cannot allocate may end.
const drive drives[] = {
    {"all at once", 0, {}, false},
    {"a byte per read and per write", 1, {1}, false},
    {"three bytes per read, three and then all per write", 3, {3, 0}, false},
    {"not ready before every read and write", 2, {}, true},
};

// Empty because the cases share no setup: it only ties the test body to its parameter type. With
// the session as the parameter, each transcript is a test of its own that can be run and can fail
// alone, while the drives are a loop inside it.
class dialogue_transcript : public testing::TestWithParam<transcript> {};

// Plays one session once per drive and holds each run to the same expected text. A failure under
// one drive alone points at the handling of split or delayed reads and writes; a failure under all
// of them points at the dialogue or at the transcript.
TEST_P(dialogue_transcript, writes_exact_output_however_io_is_split) {
  const transcript& t = GetParam();
  // The checks in this loop are EXPECT and not ASSERT, so a failing drive does not keep the later
  // ones from running.
  for (const drive& d : drives) {
    // Source and sink are made anew for each drive, since they carry the received text, the read
    // position and the counters of a run. A sink kept from the drive before would already hold
    // that drive's output.
    memory_sink out;
    // The sink's settings have to be in place before run_dialogue, which writes the banner and
    // first prompt early on.
    out.caps = d.write_caps;
    out.ready.not_ready = d.not_ready;
    // Cutting the input tests whether the reader keeps its state between reads. Read byte by byte,
    // the 10 at a day count comes as 1 and then 0, and must not be taken for a day count of 1 that
    // is out of range.
    memory_source in(t.input, d.read_chunk);
    in.ready.not_ready = d.not_ready;
    // The default io_status means that no stream failed. It is expected for sessions closed by a
    // negative number and equally for those whose input just ends, even the empty one: the end of
    // input is a normal way out, with the same farewell.
    EXPECT_EQ(run_dialogue(in, out), io_status{}) << d.name;
    // Compares the output of the whole run byte for byte, so a piece lost or written twice after a
    // short write shows up. The figures are checked here too: nine over eight readings is 1.125, a
    // tie that prints as 1.12, and the extreme readings reach a sum of 4294967293 by day 2, more
    // than 32 signed bits hold, for 1073741823.25.
    EXPECT_EQ(out.text, t.output) << d.name;
    // Once a read has told the end, the console has to remember it, since at a terminal another
    // read would wait for more typing. The case ending in a bare 2 shows it: the end of input
    // closes the number, the average and one more prompt are still written, and the next item must
    // be the end without a new read.
    EXPECT_EQ(in.reads_after_end, 0) << d.name;
    // Zero asks that after a "not ready" answer the console waits before it tries again, instead
    // of spinning. One sum serves for both directions, as neither counter should move.
    EXPECT_EQ(in.ready.busy_retries + out.ready.busy_retries, 0) << d.name;
  }
}

// Without this the parameterized test above has no sessions to run. The full names read like
// sessions/dialogue_transcript.writes_exact_output_however_io_is_split/crlf_line_ends, which is
// what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(sessions, dialogue_transcript,
                         testing::ValuesIn(transcripts),
                         [](const testing::TestParamInfo<transcript>& info) {
                           // GoogleTest would otherwise number the cases, and adding one in the
                           // middle of the table would shift the names of those after it.
                           return std::string(info.param.name);
                         });

// What the next reader of the same input, such as the next command of a
// script, finds after a session: everything after the last character the
// dialogue used, however the input was read.
TEST(dialogue_input, is_given_back_after_the_last_character_used) {
  // Owns its texts, unlike transcript: several are joined or encoded on the spot, and views of
  // such temporaries would dangle once the table is built.
  struct rest_case {
    std::string input;
    // What the source must still hold after the session. A number ends at its last digit, and the
    // character behind it is looked at but not used: after "-1\nREST\n" the newline remains, and
    // after "-1x" the x does. It is empty where the session went on to the end of the input.
    std::string rest;
  };
  // Calls of utf_16 without this argument write the low byte first, so the cases cover both byte
  // orders.
  constexpr byte_order big_endian = byte_order::big_endian;
  // The expected rest of a marked UTF-16 input has no mark, as that was used up at the start. The
  // rest counts in bytes of the input and not in characters read: "\r\nREST\r\n" is 8 characters
  // but 16 bytes to give back. A lone half unit is used up if the session reads on to the end, yet
  // stays in place if the session stops before it.
  const rest_case cases[] = {
      {"3 6 -3 7 -5 9 -4 2 -1\nREST\n", "\nREST\n"},
      {"3 6 -3 7 -5 9 -4 -1 3 6 -3 7 -5 9 -4 -1\n", " 3 6 -3 7 -5 9 -4 -1\n"},
      {"3 6 -3 7 -5 9 -4 -1x", "x"},
      {"3 6 -3 7 -5 9 -4 x -1", ""},
      {"3 6 -3 7 -5 9 -4 2", ""},
      {"\xEF\xBB\xBF"
       "3 6 -3 7 -5 9 -4 -1 \xEF\xBB\xBF",
       " \xEF\xBB\xBF"},
      // In UTF-16, in the input's own bytes, wherever a read ends.
      {utf_16(u"\uFEFF3 6 -3 7 -5 9 -4 2 -1\r\nREST\r\n"),
       utf_16(u"\r\nREST\r\n")},
      {utf_16(u"\uFEFF3 6 -3 7 -5 9 -4 -1 3 6 -3 7 -5 9 -4 -1\n", big_endian),
       utf_16(u" 3 6 -3 7 -5 9 -4 -1\n", big_endian)},
      {utf_16(u"3 6 -3 7 -5 9 -4 -1x"), utf_16(u"x")},
      {utf_16(u"3 6 -3 7 -5 9 -4 -1x") + "y", utf_16(u"x") + "y"},
      {utf_16(u"\uFEFF3 6 -3 7 -5 9 -4 -1") + "x", ""},
  };
  for (const rest_case& c : cases) {
    // The drives differ in how much must go back. Read all at once, everything behind the closing
    // number is already in the console's buffer; read a byte at a time, it is the one character
    // that showed the number had ended. The rest must come out the same.
    for (const drive& d : drives) {
      memory_source in(c.input, d.read_chunk);
      in.ready.not_ready = d.not_ready;
      memory_sink out;
      out.caps = d.write_caps;
      out.ready.not_ready = d.not_ready;
      // Several cases have no closing negative number and run into the end of the input, which
      // still counts as success.
      EXPECT_EQ(run_dialogue(in, out), io_status{}) << d.name;
      // Asked after run_dialogue has returned, so whatever was read ahead must have been given
      // back by then, with no further call from the caller.
      EXPECT_EQ(in.rest(), c.rest) << "\"" << c.input << "\", " << d.name;
      // Checked beside the rest, because the right final position would not by itself show that
      // the steps leading to it were in order.
      EXPECT_EQ(in.bad_give_backs, 0) << d.name;
    }
  }
}

// Output that fails once the output buffer is full stops the dialogue at its
// next read, and what it has not used is still there for the next reader.
TEST(dialogue_input, is_given_back_when_output_fails_halfway) {
  // The same kind of session as in the console's long output test, unshifted: its output must be
  // longer than the limit set below, or no write would fail.
  long_session s = ten_days_asking_day_1(400, 0);
  // Has to be added before the source is built, as the source is given the input as it stands
  // then. It lies behind the closing -1, so a dialogue that wrongly ran to its end would leave
  // "\nREST\n" alone.
  s.input += "REST\n";
  memory_source in(s.input);
  memory_sink out;
  // Far beyond the banner and the table, so the failure falls among the answers. A query prompt of
  // this session takes 129 bytes, so at most 155 of them fit into 20000.
  out.limit = 20000;
  // The error a write gives once the limit is reached. It must not be 0, which the console reports
  // as EIO.
  out.error = ENOSPC;
  // The output is named as the failed stream although the dialogue stops at a read. The inner
  // parentheses are needed because the macro would take the comma between the braces as one
  // between its own arguments.
  EXPECT_EQ(run_dialogue(in, out), (io_status{io_stream::output, ENOSPC}));
  // Taken as a view, so the source and s.input have to stay alive and unchanged until the checks
  // below are done.
  std::string_view rest = in.rest();
  // Unanswered queries in front of the -1 prove that the dialogue stopped early. The exact place
  // is left open, since it depends on how much the console buffers before it writes.
  EXPECT_TRUE(rest.ends_with("1 1 -1\nREST\n")) << rest;
  // The check above looks at the end of the rest alone. This one asks that all of it be an
  // unbroken tail of the input, with nothing missing, repeated or changed on the way back.
  EXPECT_TRUE(s.input.ends_with(rest)) << rest;
}

}  // namespace
}  // namespace temperature

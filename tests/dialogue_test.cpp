// Whole sessions: the bytes given as standard input and the exact output.

#include "dialogue.h"

#include <gtest/gtest.h>

#include <string_view>

#include "example_session.h"
#include "memory_io.h"

namespace temperature {
namespace {

using namespace std::string_view_literals;

#define BANNER "---=== VOK Temperature Calculator V2.0 ===---\n"
#define DAYS "Please enter the number of days, between 3 and 10, inclusive: "
#define DAYS_AGAIN \
  "Invalid entry, please enter a number between 3 and 10, inclusive: "
#define QUERY(n)                                                     \
  "\nEnter a number between 1 and " #n                               \
  " to see the average temperature for the entered number of days, " \
  "enter a negative number to exit: "
#define QUERY_AGAIN(n) \
  "Invalid entry, please enter a number between 1 and " #n ", inclusive: "
#define READINGS_3                                         \
  "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: " \
  "Day 3 - High: Day 3 - Low: "
#define TABLE_3 "\nDay  Hi  Low\n1    6    -3\n2    7    -5\n3    9    -4\n"
#define EXAMPLE_READINGS "6\n-3\n7\n-5\n9\n-4\n"

struct transcript {
  const char* name;
  std::string_view input;
  std::string_view output;
};

const transcript transcripts[] = {
    {"example_session", example_input, example_output},

    {"three_days_every_k", "3\n" EXAMPLE_READINGS "1\n2\n3\n3\n-1\n",
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(
         3) "\n"
            "The average temperature up to day 1 is: 1.50\n" QUERY(
                3) "\n"
                   "The average temperature up to day 2 is: 1.25\n" QUERY(
                       3) "\n"
                          "The average temperature up to day 3 is: "
                          "1.67\n" QUERY(3) "\n"
                                            "The average temperature up to day "
                                            "3 is: 1.67\n" QUERY(
                                                3) "\n"
                                                   "Goodbye!\n"},

    {"ten_days_k_bounds_and_end_at_short_prompt",
     "10\n10 0\n20 1\n30 2\n40 3\n50 4\n60 5\n70 6\n80 7\n90 8\n100 9\n"
     "1\n10\n11\n0\n-1\n",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: "
                 "Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: "
                 "Day 5 - High: Day 5 - Low: Day 6 - High: Day 6 - Low: "
                 "Day 7 - High: Day 7 - Low: Day 8 - High: Day 8 - Low: "
                 "Day 9 - High: Day 9 - Low: Day 10 - High: Day 10 - Low: \n"
                 "Day  Hi  Low\n"
                 "1    10    0\n"
                 "2    20    1\n"
                 "3    30    2\n"
                 "4    40    3\n"
                 "5    50    4\n"
                 "6    60    5\n"
                 "7    70    6\n"
                 "8    80    7\n"
                 "9    90    8\n"
                 "10    100    9\n" QUERY(
                     10) "\n"
                         "The average temperature up to day 1 is: 5.00\n" QUERY(
                             10) "\n"
                                 "The average temperature up to day 10 is: "
                                 "29.75\n" QUERY(10) "\n" QUERY_AGAIN(
                                     10) "\n" QUERY_AGAIN(10) "\n"
                                                              "Goodbye!\n"},

    {"day_counts_out_of_range_ask_again",
     "2\n11\n0\n-4\n5\n1 1\n2 2\n3 3\n4 4\n5 5\n-1\n",
     BANNER DAYS "\n" DAYS_AGAIN "\n" DAYS_AGAIN "\n" DAYS_AGAIN "\n" DAYS_AGAIN
                 "\n"
                 "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: "
                 "Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: "
                 "Day 5 - High: Day 5 - Low: \n"
                 "Day  Hi  Low\n"
                 "1    1    1\n"
                 "2    2    2\n"
                 "3    3    3\n"
                 "4    4    4\n"
                 "5    5    5\n" QUERY(5) "\n"
                                          "Goodbye!\n"},

    {"several_numbers_on_one_line", "12 4\n1 2 3 4 5 6 7 8\n4 2 -1\n",
     BANNER DAYS
     "\n" DAYS_AGAIN "\n"
     "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: "
     "Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: \n"
     "Day  Hi  Low\n"
     "1    1    2\n"
     "2    3    4\n"
     "3    5    6\n"
     "4    7    8\n" QUERY(
         4) "\n"
            "The average temperature up to day 4 is: 4.50\n" QUERY(
                4) "\n"
                   "The average temperature up to day 2 is: 2.50\n" QUERY(
                       4) "\n"
                          "Goodbye!\n"},

    {"crlf_line_ends", "3\r\n6\r\n-3\r\n7\r\n-5\r\n9\r\n-4\r\n2\r\n-1\r\n",
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(
         3) "\n"
            "The average temperature up to day 2 is: 1.25\n" QUERY(
                3) "\n"
                   "Goodbye!\n"},

    {"blank_lines_plus_signs_and_minus_zero",
     "  \n\n\t+7\n+1 -0\n2 -0\n3 -0\n4 -0\n5 -0\n6 -0\n7 -0\n-0\n007\n-1\n",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: "
                 "Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: "
                 "Day 5 - High: Day 5 - Low: Day 6 - High: Day 6 - Low: "
                 "Day 7 - High: Day 7 - Low: \n"
                 "Day  Hi  Low\n"
                 "1    1    0\n"
                 "2    2    0\n"
                 "3    3    0\n"
                 "4    4    0\n"
                 "5    5    0\n"
                 "6    6    0\n"
                 "7    7    0\n" QUERY(7) "\n" QUERY_AGAIN(
                     7) "\n"
                        "The average temperature up to day 7 is: 2.00\n" QUERY(
                            7) "\n"
                               "Goodbye!\n"},

    {"negative_whole_and_zero_averages", "3\n-1 -4\n5 5\n-4 -1\n1\n2\n3\n-7\n",
     BANNER DAYS
     "\n" READINGS_3 "\nDay  Hi  Low\n"
     "1    -1    -4\n"
     "2    5    5\n"
     "3    -4    -1\n" QUERY(
         3) "\n"
            "The average temperature up to day 1 is: -2.50\n" QUERY(
                3) "\n"
                   "The average temperature up to day 2 is: 1.25\n" QUERY(
                       3) "\n"
                          "The average temperature up to day 3 is: "
                          "0.00\n" QUERY(3) "\n"
                                            "Goodbye!\n"},

    {"halfway_average_rounds_as_printf_does", "4\n1 1\n1 1\n1 1\n1 2\n4\n-1\n",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: "
                 "Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: \n"
                 "Day  Hi  Low\n"
                 "1    1    1\n"
                 "2    1    1\n"
                 "3    1    1\n"
                 "4    1    2\n" QUERY(
                     4) "\n"
                        "The average temperature up to day 4 is: 1.12\n" QUERY(
                            4) "\n"
                               "Goodbye!\n"},

    {"text_at_day_count_is_out_of_range",
     "three\n3.5\n" EXAMPLE_READINGS "-1\n",
     BANNER DAYS
     "\n" DAYS_AGAIN "\n"
     "Day 1 - High: Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: "
     "Day 3 - High: Day 3 - Low: " TABLE_3 QUERY(3) "\n"
                                                    "Goodbye!\n"},

    {"text_at_readings_asks_for_the_reading_again",
     "3\n6 x -3 7 -5z 9 -- -4 -1\n",
     BANNER DAYS
     "\n"
     "Day 1 - High: Day 1 - Low: Day 1 - Low: Day 2 - High: Day 2 - Low: "
     "Day 3 - High: Day 3 - High: Day 3 - Low: Day 3 - Low: " TABLE_3 QUERY(
         3) "\n"
            "Goodbye!\n"},

    {"text_at_query_gets_short_prompt", "3\n" EXAMPLE_READINGS "two 2 . -1\n",
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(3) "\n" QUERY_AGAIN(
         3) "\n"
            "The average temperature up to day 2 is: 1.25\n" QUERY(
                3) "\n" QUERY_AGAIN(3) "\n"
                                       "Goodbye!\n"},

    {"control_and_high_bytes_are_text",
     "\0\x01\xff\n3\n" EXAMPLE_READINGS "\x7f\n-1\n"sv,
     BANNER DAYS "\n" DAYS_AGAIN "\n" READINGS_3 TABLE_3 QUERY(
         3) "\n" QUERY_AGAIN(3) "\n"
                                "Goodbye!\n"},

    {"end_of_input_at_day_count", "", BANNER DAYS "\nGoodbye!\n"},

    {"end_of_input_at_day_count_again", "2 ",
     BANNER DAYS "\n" DAYS_AGAIN "\nGoodbye!\n"},

    {"end_of_input_at_high", "3 6 -3",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - Low: Day 2 - High: \nGoodbye!\n"},

    {"end_of_input_at_low", "3\n6\n",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - Low: \nGoodbye!\n"},

    {"end_of_input_after_text_at_reading", "3 6 junk",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - Low: Day 1 - Low: \nGoodbye!\n"},

    {"end_of_input_at_query", "3\n" EXAMPLE_READINGS,
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(3) "\nGoodbye!\n"},

    {"end_of_input_at_short_query_prompt", "3\n" EXAMPLE_READINGS "0",
     BANNER DAYS
     "\n" READINGS_3 TABLE_3 QUERY(3) "\n" QUERY_AGAIN(3) "\nGoodbye!\n"},

    {"end_of_input_right_after_a_number", "3\n" EXAMPLE_READINGS "2",
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(
         3) "\n"
            "The average temperature up to day 2 is: 1.25\n" QUERY(
                3) "\nGoodbye!\n"},

    {"huge_day_counts_are_out_of_range",
     "99999999999 -99999999999 4294967299 3\n" EXAMPLE_READINGS "-1\n",
     BANNER DAYS "\n" DAYS_AGAIN "\n" DAYS_AGAIN "\n" DAYS_AGAIN
                 "\n" READINGS_3 TABLE_3 QUERY(3) "\n"
                                                  "Goodbye!\n"},

    {"long_runs_of_leading_zeros_keep_the_value",
     "0000000000000000000000000000003\n" EXAMPLE_READINGS
     "00000000000000000000000000000000000002\n"
     "-00000000000000000000000000000000000001\n",
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(
         3) "\n"
            "The average temperature up to day 2 is: 1.25\n" QUERY(
                3) "\n"
                   "Goodbye!\n"},

    {"huge_readings_ask_again",
     "3\n2147483648 6 -2147483649 -3 99999999999999999999999 7 -5 9 -4 -1\n",
     BANNER DAYS "\n"
                 "Day 1 - High: Day 1 - High: Day 1 - Low: Day 1 - Low: "
                 "Day 2 - High: Day 2 - High: Day 2 - Low: Day 3 - High: "
                 "Day 3 - Low: " TABLE_3 QUERY(3) "\n"
                                                  "Goodbye!\n"},

    {"huge_queries", "3\n" EXAMPLE_READINGS "4294967298 2 -99999999999\n",
     BANNER DAYS "\n" READINGS_3 TABLE_3 QUERY(3) "\n" QUERY_AGAIN(
         3) "\n"
            "The average temperature up to day 2 is: 1.25\n" QUERY(
                3) "\n"
                   "Goodbye!\n"},

    {"extreme_readings_average_exactly",
     "3 2147483647 -2147483648 2147483647 2147483647 2147483647 2147483647\n"
     "1 2 3 -1\n",
     BANNER DAYS "\n" READINGS_3 "\nDay  Hi  Low\n"
                 "1    2147483647    -2147483648\n"
                 "2    2147483647    2147483647\n"
                 "3    2147483647    2147483647\n" QUERY(
                     3) "\n"
                        "The average temperature up to day 1 is: -0.50\n" QUERY(
                            3) "\n"
                               "The average temperature up to day 2 is: "
                               "1073741823.25\n" QUERY(
                                   3) "\n"
                                      "The average temperature up to day 3 is: "
                                      "1431655764.50\n" QUERY(3) "\n"
                                                                 "Goodbye!\n"},

    {"lowest_readings_average_exactly",
     "3 -2147483648 -2147483648 -2147483648 -2147483648 -2147483648 "
     "-2147483648 3 -1\n",
     BANNER DAYS
     "\n" READINGS_3 "\nDay  Hi  Low\n"
     "1    -2147483648    -2147483648\n"
     "2    -2147483648    -2147483648\n"
     "3    -2147483648    -2147483648\n" QUERY(
         3) "\n"
            "The average temperature up to day 3 is: -2147483648.00\n" QUERY(
                3) "\n"
                   "Goodbye!\n"},
};

void PrintTo(const transcript& t, std::ostream* os) { *os << t.name; }

class dialogue_transcript : public testing::TestWithParam<transcript> {};

TEST_P(dialogue_transcript, writes_exact_output_whatever_the_read_sizes) {
  const transcript& t = GetParam();
  for (std::size_t chunk : {0, 1, 3}) {
    memory_source in(t.input, chunk);
    memory_sink out;
    EXPECT_EQ(run_dialogue(in, out), 0);
    EXPECT_EQ(out.text, t.output) << "reading " << chunk << " bytes at a time";
  }
}

INSTANTIATE_TEST_SUITE_P(sessions, dialogue_transcript,
                         testing::ValuesIn(transcripts),
                         [](const testing::TestParamInfo<transcript>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace temperature

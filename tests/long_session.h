// A session whose output is many times the console's buffers: built from a
// short pattern, so its exact text can be checked whatever its length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace temperature {

// Ten days, the query for day 1 asked queries times, all of it in one read,
// so that everything after the table is written between two reads, through
// the output buffer many times over. The readings of days 2 to 10 show only
// in the table; padding them with zeros, extra digits in all, moves every
// later byte by that much.
struct long_session {
  std::string input;
  std::string output;
};

inline long_session ten_days_asking_day_1(int queries, int extra_digits) {
  // clang-format off
  const std::string_view opening =
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: Day 4 - High: Day 4 - Low: Day 5 - High: Day 5 - Low: Day 6 - High: Day 6 - Low: Day 7 - High: Day 7 - Low: Day 8 - High: Day 8 - Low: Day 9 - High: Day 9 - Low: Day 10 - High: Day 10 - Low: 
Day  Hi  Low
1    6    -3
)";
  const std::string_view query =
R"(
Enter a number between 1 and 10 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 1 is: 1.50
)";
  const std::string_view closing =
R"(
Enter a number between 1 and 10 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)";
  // clang-format on
  long_session s{"10\n6 -3\n", std::string(opening)};
  for (int day = 2; day <= 10; ++day) {
    std::string readings[2];
    for (std::string& reading : readings) {
      int zeros = extra_digits < 9 ? extra_digits : 9;
      extra_digits -= zeros;
      reading.assign(1, '1').append(static_cast<std::size_t>(zeros), '0');
    }
    s.input += readings[0] + " " + readings[1] + "\n";
    s.output += std::to_string(day) + "    " + readings[0] + "    " +
                readings[1] + "\n";
  }
  for (int i = 0; i < queries; ++i) {
    s.input += "1 ";
    s.output += query;
  }
  s.input += "-1\n";
  s.output += closing;
  return s;
}

// The session's input without the negative number that ends it, for a test
// that goes on with more queries.
inline std::string_view without_its_end(const long_session& s) {
  std::string_view input = s.input;
  input.remove_suffix(std::string_view("-1\n").size());
  return input;
}

}  // namespace temperature

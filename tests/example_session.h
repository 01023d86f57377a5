// The example session: its standard input and the exact output it gives.
#pragma once

#include <string_view>

namespace temperature {

inline constexpr std::string_view example_input =
    "3\n6\n-3\n7\n-5\n9\n-4\n2\n-1\n";

// clang-format off
inline constexpr std::string_view example_output =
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
)";
// clang-format on

}  // namespace temperature

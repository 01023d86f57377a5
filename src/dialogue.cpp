#include "dialogue.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

namespace temperature {

namespace {

constexpr int min_days = 3;
constexpr int max_days = 10;

struct daily_readings {
  std::int32_t day_count;
  std::int32_t high[max_days];
  std::int32_t low[max_days];
};

// A text formatted once and written many times.
struct formatted_text {
  char text[160];
  std::size_t size;

  std::string_view view() const { return {text, size}; }
};

// The query prompts depend only on the day count, and the answer for each k
// only on readings fixed before the first query, so all of them are
// formatted once, up front.
struct query_texts {
  formatted_text full_prompt;
  formatted_text short_prompt;
  formatted_text answers[max_days];
};

// GCC and Clang check every call's arguments against its format; other
// compilers would warn about an attribute they do not know.
#if __has_cpp_attribute(gnu::format)
#define PRINTF_FORMAT(format_index, first_argument) \
  [[gnu::format(printf, format_index, first_argument)]]
#else
#define PRINTF_FORMAT(format_index, first_argument)
#endif

// Every format used here fits the text, however large its numbers. Only a C
// variadic function has each call checked against its format, and g++ 12 has
// no <format>.
PRINTF_FORMAT(2, 3)
// NOLINTNEXTLINE(cert-dcl50-cpp)
void format_text(formatted_text& out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out.text, sizeof out.text, format, args);
  va_end(args);
  out.size = static_cast<std::size_t>(n);
}

bool fits_int32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

void write_banner(console& con) {
  con.write("---=== VOK Temperature Calculator V2.0 ===---\n");
}

void write_farewell(console& con) { con.write("Goodbye!\n"); }

// Returns false if input ends before a count from 3 to 10 is read.
bool enter_day_count(console& con, daily_readings& readings) {
  con.write("Please enter the number of days, between 3 and 10, inclusive: ");
  for (;;) {
    item answer = con.read_item();
    con.write("\n");
    if (answer.kind == item_kind::end) return false;
    if (answer.kind == item_kind::number && answer.value >= min_days &&
        answer.value <= max_days) {
      readings.day_count = static_cast<std::int32_t>(answer.value);
      return true;
    }
    con.write(
        "Invalid entry, please enter a number between 3 and 10, inclusive: ");
  }
}

// Asks for one reading until it gets a number that fits in 32 bits.
// Returns false if input ends first.
bool enter_reading(console& con, int day, std::string_view name,
                   std::int32_t& reading) {
  for (;;) {
    con.write("Day ");
    con.write_number(day);
    con.write(name);
    item answer = con.read_item();
    if (answer.kind == item_kind::end) {
      con.write("\n");
      return false;
    }
    if (answer.kind == item_kind::number && fits_int32(answer.value)) {
      reading = static_cast<std::int32_t>(answer.value);
      return true;
    }
  }
}

bool enter_readings(console& con, daily_readings& readings) {
  for (int day = 1; day <= readings.day_count; ++day) {
    if (!enter_reading(con, day, " - High: ", readings.high[day - 1]) ||
        !enter_reading(con, day, " - Low: ", readings.low[day - 1]))
      return false;
  }
  return true;
}

void write_table(console& con, const daily_readings& readings) {
  con.write("\nDay  Hi  Low\n");
  for (int day = 1; day <= readings.day_count; ++day) {
    con.write_number(day);
    con.write("    ");
    con.write_number(readings.high[day - 1]);
    con.write("    ");
    con.write_number(readings.low[day - 1]);
    con.write("\n");
  }
}

void format_query_texts(const daily_readings& readings, query_texts& texts) {
  format_text(texts.full_prompt,
              "\nEnter a number between 1 and %d to see the average "
              "temperature for the entered number of days, enter a negative "
              "number to exit: ",
              readings.day_count);
  format_text(texts.short_prompt,
              "Invalid entry, please enter a number between 1 and %d, "
              "inclusive: ",
              readings.day_count);
  // Sixty-four bits hold the sum of twenty 32-bit readings exactly, and so
  // does a double, so the average is the true mean of the readings.
  std::int64_t sum_high = 0;
  std::int64_t sum_low = 0;
  for (int query_day = 1; query_day <= readings.day_count; ++query_day) {
    sum_high += readings.high[query_day - 1];
    sum_low += readings.low[query_day - 1];
    double average = static_cast<double>(sum_high + sum_low) /
                     static_cast<double>(2 * query_day);
    format_text(texts.answers[query_day - 1],
                "The average temperature up to day %d is: %.2lf\n", query_day,
                average);
  }
}

// Answers queries until a negative number or the end of input. Text that is
// not a number counts as an entry out of range.
void answer_queries(console& con, const daily_readings& readings) {
  query_texts texts;
  format_query_texts(readings, texts);
  std::int32_t attempts = 0;
  for (;;) {
    con.write(attempts == 0 ? texts.full_prompt.view()
                            : texts.short_prompt.view());
    // Only whether attempts is zero matters; the cap keeps an endless run of
    // invalid entries from overflowing it.
    if (attempts < std::numeric_limits<std::int32_t>::max()) ++attempts;
    item answer = con.read_item();
    con.write("\n");
    if (answer.kind == item_kind::end) return;
    if (answer.kind == item_kind::not_number) continue;
    std::int64_t query_day = answer.value;
    if (query_day == 0 || query_day > readings.day_count) continue;
    if (query_day < 0) return;
    con.write(texts.answers[query_day - 1].view());
    attempts = 0;
  }
}

}  // namespace

io_status run_dialogue(byte_source& in, byte_sink& out) {
  console con(in, out);
  daily_readings readings;
  write_banner(con);
  if (enter_day_count(con, readings) && enter_readings(con, readings)) {
    write_table(con, readings);
    answer_queries(con, readings);
  }
  write_farewell(con);
  return con.finish();
}

}  // namespace temperature

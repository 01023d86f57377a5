#include "dialogue.h"

#include <cstdarg>
#include <cstddef>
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

constexpr std::size_t no_bound = std::numeric_limits<std::size_t>::max();

// The longest text printf writes for format, each %d given an int and each
// %.2lf a double, whatever their values; no_bound for a format with any
// other conversion.
consteval std::size_t longest_output(std::string_view format) {
  constexpr std::string_view int_conversion = "%d";
  constexpr std::string_view double_conversion = "%.2lf";
  // A sign and the digits of the widest int; a sign, the integer digits of
  // the largest double, the point and two decimals.
  constexpr std::size_t longest_int =
      1 + (std::numeric_limits<int>::digits10 + 1);
  constexpr std::size_t longest_double =
      1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 2;
  std::size_t size = 0;
  while (!format.empty()) {
    if (format.starts_with(int_conversion)) {
      size += longest_int;
      format.remove_prefix(int_conversion.size());
    } else if (format.starts_with(double_conversion)) {
      size += longest_double;
      format.remove_prefix(double_conversion.size());
    } else {
      if (format.front() == '%') return no_bound;
      ++size;
      format.remove_prefix(1);
    }
  }
  return size;
}

// A text formatted once, from format, and written many times. It has room
// for the longest text the format can give, so it is never cut.
template <const auto& format>
struct formatted_text {
  static_assert(longest_output(format) != no_bound,
                "the format has a conversion whose longest output is unknown");
  char text[longest_output(format) + 1];
  std::size_t size;

  std::string_view view() const { return {text, size}; }
};

// GCC and Clang check every call's arguments against its format; other
// compilers would warn about an attribute they do not know.
#if __has_cpp_attribute(gnu::format)
#define PRINTF_FORMAT(format_index, first_argument) \
  [[gnu::format(printf, format_index, first_argument)]]
#else
#define PRINTF_FORMAT(format_index, first_argument)
#endif

// Formats into text as snprintf does. Through vsnprintf, as glibc's
// fortified snprintf needs a builtin that g++ alone has: so clang's build
// checks the text's size too.
template <std::size_t size>
PRINTF_FORMAT(2, 3)
// NOLINTNEXTLINE(cert-dcl50-cpp)
int format_into(char (&text)[size], const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  int n = std::vsnprintf(text, size, format, values);
  va_end(values);
  return n;
}

// Formats values into out as printf does. The compiler checks the values
// against the format, which is known when the program is built. Should the
// C library fail to format them, the text is empty.
template <const auto& format, typename... value_type>
void format_text(formatted_text<format>& out, value_type... values) {
  int n = format_into(out.text, format, values...);
  out.size = n < 0 ? 0 : static_cast<std::size_t>(n);
}

constexpr char full_prompt_format[] =
    "\nEnter a number between 1 and %d to see the average temperature for "
    "the entered number of days, enter a negative number to exit: ";
constexpr char short_prompt_format[] =
    "Invalid entry, please enter a number between 1 and %d, inclusive: ";
constexpr char answer_format[] =
    "The average temperature up to day %d is: %.2lf\n";

// The query prompts depend only on the day count, and the answer for each k
// only on readings fixed before the first query, so all of them are
// formatted once, up front.
struct query_texts {
  formatted_text<full_prompt_format> full_prompt;
  formatted_text<short_prompt_format> short_prompt;
  formatted_text<answer_format> answers[max_days];
};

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
  format_text(texts.full_prompt, readings.day_count);
  format_text(texts.short_prompt, readings.day_count);
  // Sixty-four bits hold the sum of twenty 32-bit readings exactly, and so
  // does a double, so the average is the true mean of the readings.
  std::int64_t sum_high = 0;
  std::int64_t sum_low = 0;
  for (int query_day = 1; query_day <= readings.day_count; ++query_day) {
    sum_high += readings.high[query_day - 1];
    sum_low += readings.low[query_day - 1];
    double average = static_cast<double>(sum_high + sum_low) /
                     static_cast<double>(2 * query_day);
    format_text(texts.answers[query_day - 1], query_day, average);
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

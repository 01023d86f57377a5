/* The temperature dialogue written the plain way, with scanf and printf, as
   the yardstick for temperature-calculator. It is built only for the
   benchmark and is only ever fed valid input; a failed read is taken as the
   end of input, so that it still stops with the farewell. */

#include <stdio.h>

#define min_days 3
#define max_days 10

struct daily_readings {
  int day_count;
  int high[max_days];
  int low[max_days];
};

int main(void) {
  struct daily_readings readings;
  int sum_high = 0;
  int sum_low = 0;
  int query_day;
  int attempts;
  int day;
  int i;
  double average;

  printf("---=== VOK Temperature Calculator V2.0 ===---\n");

  printf("Please enter the number of days, between 3 and 10, inclusive: ");
  if (scanf("%d", &readings.day_count) != 1) goto end_of_input;
  putchar('\n');
  while (readings.day_count < min_days || readings.day_count > max_days) {
    printf("Invalid entry, please enter a number between 3 and 10, inclusive: ");
    if (scanf("%d", &readings.day_count) != 1) goto end_of_input;
    putchar('\n');
  }

  for (day = 1; day <= readings.day_count; ++day) {
    printf("Day %d - High: ", day);
    if (scanf("%d", &readings.high[day - 1]) != 1) goto end_of_input;
    printf("Day %d - Low: ", day);
    if (scanf("%d", &readings.low[day - 1]) != 1) goto end_of_input;
  }

  printf("\nDay  Hi  Low\n");
  for (day = 1; day <= readings.day_count; ++day)
    printf("%d    %d    %d\n", day, readings.high[day - 1],
           readings.low[day - 1]);

  attempts = 0;
  for (;;) {
    if (attempts == 0)
      printf(
          "\nEnter a number between 1 and %d to see the average temperature "
          "for the entered number of days, enter a negative number to exit: ",
          readings.day_count);
    else
      printf("Invalid entry, please enter a number between 1 and %d, "
             "inclusive: ",
             readings.day_count);
    ++attempts;
    if (scanf("%d", &query_day) != 1) goto end_of_input;
    putchar('\n');
    if (query_day == 0 || query_day > readings.day_count) continue;
    if (query_day < 0) break;
    for (i = 0; i < query_day; ++i) {
      sum_high += readings.high[i];
      sum_low += readings.low[i];
    }
    average = (double)(sum_high + sum_low) / (double)(2 * query_day);
    printf("The average temperature up to day %d is: %.2lf\n", query_day,
           average);
    sum_high = 0;
    sum_low = 0;
    attempts = 0;
  }
  puts("Goodbye!");
  return 0;

end_of_input:
  /* The line feed that would have followed the answer. */
  putchar('\n');
  puts("Goodbye!");
  return 0;
}

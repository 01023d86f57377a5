// The quoting that keeps a text named in a message, such as an argument,
// from reaching the terminal as anything but text, as tables of texts and
// exactly how each is quoted.

#include "quote.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text_out.h"

namespace temperature {
namespace {

// Collects a text written piece by piece.
class collected final : public text_out {
 public:
  void put(std::string_view piece) override { text.append(piece); }
  std::string text;
};

struct quote_case {
  std::string_view text;
  std::string_view quoted;
};

// Each text is quoted from a buffer of its very size, so that a read past
// its end is seen by AddressSanitizer.
void expect_quoted(std::span<const quote_case> cases,
                   void (*quote_text)(std::string_view, text_out&)) {
  for (const quote_case& c : cases) {
    std::vector<char> text(c.text.begin(), c.text.end());
    collected out;
    quote_text(std::string_view(text.data(), text.size()), out);
    EXPECT_EQ(out.text, c.quoted)
        << "text: " << testing::PrintToString(std::string(c.text));
  }
}

TEST(quote, quotes_as_coreutils_quotes_a_file_name) {
  using namespace std::string_view_literals;
  // clang-format off
  const quote_case cases[] = {
      {""sv,                   R"('')"sv},
      {"readings.txt"sv,       R"('readings.txt')"sv},
      {"~/readings.txt"sv,     R"('~/readings.txt')"sv},
      {"a b"sv,                R"('a b')"sv},
      {"$HOME `x` \\ \"!*"sv,  R"('$HOME `x` \ "!*')"sv},
      {"it's"sv,               R"("it's")"sv},
      {"it's here"sv,          R"("it's here")"sv},
      {"'"sv,                  R"("'")"sv},
      {"i'té"sv,               R"("i'té")"sv},
      {"it's $HOME"sv,         R"('it'\''s $HOME')"sv},
      {"a\"b'"sv,              R"('a"b'\''')"sv},
      {"a\nb"sv,               R"('a'$'\n''b')"sv},
      {"x\n"sv,                R"('x'$'\n')"sv},
      {"\n\n"sv,               R"(''$'\n\n')"sv},
      {"\x1b[1mX"sv,           R"(''$'\033''[1mX')"sv},
      {"\a\b\t\n\v\f\r"sv,     R"(''$'\a\b\t\n\v\f\r')"sv},
      {"\x01\x1f\x7f"sv,       R"(''$'\001\037\177')"sv},
      {"\0x"sv,                R"(''$'\000''x')"sv},
      {"'\x1b"sv,              R"(''\'''$'\033')"sv},
      {"\x1b'"sv,              R"(''$'\033'\''')"sv},
      {"\x1b'c"sv,             R"(''$'\033'\''c')"sv},
      {"a'b\x1b" "c"sv,        R"('a'\''b'$'\033''c')"sv},
      // UTF-8 is shown as it is, but for the C1 controls; any byte that is
      // not part of valid UTF-8 is escaped, on its own.
      {"é € 😀 \xc2\xa0"sv,    "'é € 😀 \xc2\xa0'"sv},
      {"Ａ"sv,                 "'Ａ'"sv},
      {"🌿"sv,                 "'🌿'"sv},
      {"\xc2\x85"sv,           R"(''$'\302\205')"sv},
      {"\xc2\x9b" "2J"sv,      R"(''$'\302\233''2J')"sv},
      {"\x9b" "2J"sv,          R"(''$'\233''2J')"sv},
      {"\xff"sv,               R"(''$'\377')"sv},
      {"\xe2\x82"sv,           R"(''$'\342\202')"sv},
      {"\xe2\x82x"sv,          R"(''$'\342\202''x')"sv},
      {"\xf0\x9f\x98"sv,       R"(''$'\360\237\230')"sv},
      {"\xc0\xaf"sv,           R"(''$'\300\257')"sv},
      {"\xe0\x80\xaf"sv,       R"(''$'\340\200\257')"sv},
      {"\xc3\xa9\xa9"sv,       "'\xc3\xa9'$'\\251'"sv},
  };
  // clang-format on
  expect_quoted(cases, quote);
}

// For each range of lead bytes, the first and last second byte that make a
// valid sequence, and the one just outside on each side; then the later
// bytes, which are 80 to BF. Code points that no character is assigned to
// (U+D7FF, U+40000) and the noncharacters at the ends of planes (U+FFFF,
// U+FFFFF, U+10FFFF) are valid UTF-8 and shown as they are: what is
// printable is decided by UTF-8 alone, never by a locale's tables.
TEST(quote, tells_valid_utf8_at_the_edges_of_each_lead_bytes_range) {
  using namespace std::string_view_literals;
  // clang-format off
  const quote_case cases[] = {
      // C2: A0 to BF, as 80 to 9F are the C1 controls.
      {"\xc2\x80"sv,           R"(''$'\302\200')"sv},
      {"\xc2\x9f"sv,           R"(''$'\302\237')"sv},
      {"\xc2\xa0"sv,           "'\xc2\xa0'"sv},
      {"\xc2\xbf"sv,           "'\xc2\xbf'"sv},
      {"\xc2\xc0"sv,           R"(''$'\302\300')"sv},
      // C3 to DF: 80 to BF.
      {"\xc3\x7f"sv,           R"(''$'\303\177')"sv},
      {"\xc3\x80"sv,           "'\xc3\x80'"sv},
      {"\xdf\xbf"sv,           "'\xdf\xbf'"sv},
      {"\xdf\xc0"sv,           R"(''$'\337\300')"sv},
      // E0: A0 to BF, as below are overlong.
      {"\xe0\x9f\xbf"sv,       R"(''$'\340\237\277')"sv},
      {"\xe0\xa0\x80"sv,       "'\xe0\xa0\x80'"sv},
      {"\xe0\xbf\xbf"sv,       "'\xe0\xbf\xbf'"sv},
      {"\xe0\xc0\x80"sv,       R"(''$'\340\300\200')"sv},
      // E1 to EF but ED: 80 to BF.
      {"\xe1\x7f\x80"sv,       R"(''$'\341\177\200')"sv},
      {"\xe1\x80\x80"sv,       "'\xe1\x80\x80'"sv},
      {"\xef\xbf\xbf"sv,       "'\xef\xbf\xbf'"sv},
      {"\xef\xc0\x80"sv,       R"(''$'\357\300\200')"sv},
      // ED: 80 to 9F, as above are the UTF-16 surrogates.
      {"\xed\x7f\x80"sv,       R"(''$'\355\177\200')"sv},
      {"\xed\x80\x80"sv,       "'\xed\x80\x80'"sv},
      {"\xed\x9f\xbf"sv,       "'\xed\x9f\xbf'"sv},
      {"\xed\xa0\x80"sv,       R"(''$'\355\240\200')"sv},
      // F0: 90 to BF, as below are overlong.
      {"\xf0\x8f\xbf\xbf"sv,   R"(''$'\360\217\277\277')"sv},
      {"\xf0\x90\x80\x80"sv,   "'\xf0\x90\x80\x80'"sv},
      {"\xf0\xbf\xbf\xbf"sv,   "'\xf0\xbf\xbf\xbf'"sv},
      {"\xf0\xc0\x80\x80"sv,   R"(''$'\360\300\200\200')"sv},
      // F1 to F3: 80 to BF.
      {"\xf1\x7f\x80\x80"sv,   R"(''$'\361\177\200\200')"sv},
      {"\xf1\x80\x80\x80"sv,   "'\xf1\x80\x80\x80'"sv},
      {"\xf3\xbf\xbf\xbf"sv,   "'\xf3\xbf\xbf\xbf'"sv},
      {"\xf3\xc0\x80\x80"sv,   R"(''$'\363\300\200\200')"sv},
      // F4: 80 to 8F, as above is past U+10FFFF.
      {"\xf4\x7f\x80\x80"sv,   R"(''$'\364\177\200\200')"sv},
      {"\xf4\x80\x80\x80"sv,   "'\xf4\x80\x80\x80'"sv},
      {"\xf4\x8f\xbf\xbf"sv,   "'\xf4\x8f\xbf\xbf'"sv},
      {"\xf4\x90\x80\x80"sv,   R"(''$'\364\220\200\200')"sv},
      // The leads just outside: C1 begins only overlong forms, F5 only
      // code points past U+10FFFF.
      {"\xc1\xbf"sv,           R"(''$'\301\277')"sv},
      {"\xf5\x80\x80\x80"sv,   R"(''$'\365\200\200\200')"sv},
      // The third and fourth bytes.
      {"\xe1\x80\x7f"sv,       R"(''$'\341\200\177')"sv},
      {"\xe1\x80\xc0"sv,       R"(''$'\341\200\300')"sv},
      {"\xf1\x80\x80\xc0"sv,   R"(''$'\361\200\200\300')"sv},
  };
  // clang-format on
  expect_quoted(cases, quote);
}

TEST(quote, quotes_an_options_dashes_with_its_name) {
  using namespace std::string_view_literals;
  // clang-format off
  const quote_case cases[] = {
      {""sv,                   R"('--')"sv},
      {"colour"sv,             R"('--colour')"sv},
      {"it's"sv,               R"("--it's")"sv},
      {"it's $HOME"sv,         R"('--it'\''s $HOME')"sv},
      {"x\n"sv,                R"('--x'$'\n')"sv},
      {"\x1b"sv,               R"('--'$'\033')"sv},
  };
  // clang-format on
  expect_quoted(cases, quote_dashed);
}

}  // namespace
}  // namespace temperature

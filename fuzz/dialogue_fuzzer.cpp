// Runs the dialogue on arbitrary standard input and checks what must hold for
// every session, whatever the input.
//
// The first byte of a fuzz input is not standard input: it says how the
// session is driven. Its low four bits are the most bytes one read returns
// (0: as many as asked), the next two the most bytes one write takes (0: all),
// bit 6 ends the input with a read error instead of the end of the file, and
// bit 7 makes standard output fail with ENOSPC part of the way through, at the
// fraction of the output given by the second byte over 256 (that byte is then
// not standard input either). The rest is standard input. In that driven run
// every read and every write also says "not ready" once before it goes on,
// and reads may wait, as from a pipe, where the plain run reads as from a
// file.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console.h"
#include "dialogue.h"
#include "memory_io.h"

namespace temperature {
namespace {

constexpr std::string_view banner =
    "---=== VOK Temperature Calculator V2.0 ===---\n";
constexpr std::string_view first_prompt =
    "Please enter the number of days, between 3 and 10, inclusive: ";
constexpr std::string_view farewell = "Goodbye!\n";
constexpr std::string_view table_header = "\nDay  Hi  Low\n";
constexpr std::string_view widest_row = "10    -2147483648    -2147483648\n";
constexpr std::string_view longest_answer =
    "The average temperature up to day 10 is: -2147483648.00\n";
constexpr std::string_view longest_prompt =
    "\nEnter a number between 1 and 10 to see the average temperature for the "
    "entered number of days, enter a negative number to exit: ";

// Every read that does not end the input consumes at least one byte, and
// between two reads the dialogue writes at most a line feed, one answer line
// (an average of 32-bit readings is at most 14 characters, -2147483648.00) and
// the full query prompt for ten days: 186 bytes. Every other prompt or
// re-prompt, with its line feed, is shorter. The table is written at most once
// and so are the banner and the first prompt before the first read, and the
// line feed and farewell after the read that meets the end: 462 bytes.
constexpr std::size_t output_per_input_byte =
    1 + longest_answer.size() + longest_prompt.size();
constexpr std::size_t fixed_output =
    banner.size() + first_prompt.size() + table_header.size() +
    10 * widest_row.size() + 1 + farewell.size();
static_assert(output_per_input_byte == 186 && fixed_output == 462);

void require(bool holds, const char* what) {
  if (holds) return;
  // NOLINTNEXTLINE(cert-err33-c): the abort reports the fault in any case.
  std::fprintf(stderr, "violated: %s\n", what);
  std::abort();
}

struct drive {
  std::size_t read_chunk = 0;
  std::size_t write_chunk = 0;
  bool read_error_at_end = false;
  std::size_t output_limit = std::string::npos;
  bool not_ready_first = false;
  bool reads_may_wait = true;
};

// Says "not ready" once before each operation, if the drive asks for it,
// and holds the caller to waiting before it tries again.
bool ready(readiness& gate) {
  readiness::verdict v = gate.check();
  require(v != readiness::verdict::busy,
          "tried again without waiting after \"not ready\"");
  return v == readiness::verdict::go;
}

class fuzz_sink final : public byte_sink {
 public:
  fuzz_sink(const drive& how, std::size_t bound) : how_(how), bound_(bound) {
    readiness_.not_ready = how.not_ready_first;
  }

  long write(const char* data, std::size_t size) override {
    require(!failed, "written to again after a write error");
    if (!ready(readiness_)) return -EAGAIN;
    if (text.size() >= how_.output_limit) {
      failed = true;
      return -ENOSPC;
    }
    if (how_.write_chunk != 0 && size > how_.write_chunk)
      size = how_.write_chunk;
    if (size > how_.output_limit - text.size())
      size = how_.output_limit - text.size();
    text.append(data, size);
    // Checked as it grows, so that a prompt repeated without end fails here
    // rather than at the fuzzer's timeout.
    require(text.size() <= bound_,
            "the output is longer than the input can account for");
    return static_cast<long>(size);
  }
  int wait() override {
    readiness_.wait();
    return 0;
  }

  std::string text;
  bool failed = false;

 private:
  const drive& how_;
  std::size_t bound_;
  readiness readiness_;
};

class fuzz_source final : public byte_source {
 public:
  fuzz_source(std::string_view input, const drive& how, const fuzz_sink& sink)
      : all_(input), input_(input), how_(how), sink_(sink) {
    readiness_.not_ready = how.not_ready_first;
  }

  long read(char* data, std::size_t size) override {
    // At a terminal another read after the end would wait for more input, and
    // one after a write error would keep a dead session reading.
    require(!ended_, "read again after the end of input");
    require(!sink_.failed, "read after a write error");
    if (!ready(readiness_)) return -EAGAIN;
    if (how_.read_chunk != 0 && size > how_.read_chunk) size = how_.read_chunk;
    if (size > input_.size()) size = input_.size();
    if (size == 0) {
      ended_ = true;
      return how_.read_error_at_end ? -EIO : 0;
    }
    input_.copy(data, size);
    input_.remove_prefix(size);
    return static_cast<long>(size);
  }
  int wait() override {
    readiness_.wait();
    return 0;
  }
  bool may_wait() const override { return how_.reads_may_wait; }
  void give_back(std::size_t count) override {
    require(!given_back_, "input given back twice");
    require(count <= all_.size() - input_.size(),
            "more input given back than was read");
    given_back_ = true;
    input_ = all_.substr(all_.size() - input_.size() - count);
  }
  bool ended() const { return ended_; }
  // What a next reader of the input would get.
  std::string_view rest() const { return input_; }

 private:
  std::string_view all_;
  std::string_view input_;
  const drive& how_;
  const fuzz_sink& sink_;
  readiness readiness_;
  bool ended_ = false;
  bool given_back_ = false;
};

struct session {
  std::string output;
  io_status result;
  bool reached_end;
  std::string_view rest;
};

session run(std::string_view input, const drive& how) {
  fuzz_sink out(how, fixed_output + output_per_input_byte * input.size());
  fuzz_source in(input, how, out);
  io_status result = run_dialogue(in, out);
  return {std::move(out.text), result, in.ended(), in.rest()};
}

void check_session(std::string_view bytes) {
  unsigned control = 0;
  if (!bytes.empty()) {
    control = static_cast<unsigned char>(bytes[0]);
    bytes.remove_prefix(1);
  }
  unsigned limit_fraction = 0;
  if ((control & 0x80) != 0 && !bytes.empty()) {
    limit_fraction = static_cast<unsigned char>(bytes[0]);
    bytes.remove_prefix(1);
  }
  const std::string_view input = bytes;

  // Read as from a file, which never waits, so that output is written only
  // when the buffer fills and at the end.
  drive as_file;
  as_file.reads_may_wait = false;
  const session plain = run(input, as_file);
  const std::string& out = plain.output;
  require(plain.result == io_status{},
          "nothing failed, yet the dialogue reported a failure");
  require(out.starts_with(banner), "the output does not begin with the banner");
  // Every session ends at a read after a prompt, with a line feed and then
  // the farewell, which is written nowhere else.
  require(out.ends_with(": \nGoodbye!\n"),
          "the output does not end with a prompt, a line feed and Goodbye!");
  require(out.find(farewell) == out.size() - farewell.size(),
          "Goodbye! is written more than once");
  require(!plain.reached_end || plain.rest.empty(),
          "input read to its end, yet some of it is given back");

  drive varied;
  varied.read_chunk = control & 0x0f;
  varied.write_chunk = (control >> 4) & 0x03;
  varied.read_error_at_end = (control & 0x40) != 0;
  varied.not_ready_first = true;
  if ((control & 0x80) != 0)
    varied.output_limit = out.size() * limit_fraction / 256;
  const session other = run(input, varied);
  if (varied.output_limit < out.size()) {
    require(other.result == io_status{io_stream::output, ENOSPC},
            "a failed write was not the failure reported");
    require(other.output == out.substr(0, varied.output_limit),
            "the output before a failed write differs");
    return;
  }
  // Whether the dialogue needs a byte past the last one depends on the input
  // alone. Where it does, the read error put there is reported, and nothing
  // else changes.
  require(other.reached_end == plain.reached_end,
          "how far the input is read depends on how it is read");
  const io_status expected = varied.read_error_at_end && other.reached_end
                                 ? io_status{io_stream::input, EIO}
                                 : io_status{};
  require(other.result == expected,
          "a read error was not reported, or a short or delayed read or "
          "write was");
  require(other.output == out,
          "the output depends on the sizes or readiness of reads and writes, "
          "on whether reads may wait, or on how the input ends");
  require(other.rest == plain.rest,
          "where the next reader of the input starts depends on how it is "
          "read");
}

}  // namespace
}  // namespace temperature

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  temperature::check_session(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

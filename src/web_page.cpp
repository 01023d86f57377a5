// temperature-calculator in a web page: the dialogue, built to WebAssembly,
// reads what the person enters in the page and writes to its transcript.
// web/session.js holds the page's side of the three calls below.

#include <emscripten.h>

#include <climits>
#include <cstddef>

#include "dialogue.h"

// Waits, without holding up the page, until the person has entered at least
// one byte or ended the input, then copies up to size of the bytes entered
// to data. Returns how many it copied, or 0 at the end of input.
EM_ASYNC_JS(int, page_read, (char* data, int size),
            { return await Module.page.read(data, size); });

// Shows the size bytes at data in the transcript.
EM_JS(void, page_write, (const char* data, int size),
      { Module.page.write(data, size); });

// Closes the field and waits until the person starts a new session.
EM_ASYNC_JS(void, page_wait_for_new_session, (),
            { await Module.page.wait_for_new_session(); });

namespace {

int clamp_size(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// What the person enters: a read waits for it, and never fails.
class page_source final : public temperature::byte_source {
 public:
  long read(char* data, std::size_t size) override {
    return page_read(data, clamp_size(size));
  }
  int wait() override { return 0; }
  bool may_wait() const override { return true; }
  // Input left over when the dialogue ends has no next reader in a page.
  void give_back(std::size_t /*count*/) override {}
};

// The transcript, which takes every byte at once.
class page_sink final : public temperature::byte_sink {
 public:
  long write(const char* data, std::size_t size) override {
    int count = clamp_size(size);
    page_write(data, count);
    return count;
  }
  int wait() override { return 0; }
};

}  // namespace

int main() {
  page_source in;
  page_sink out;
  // Neither the page's input nor its transcript can fail, so the dialogue's
  // status has nothing to report.
  for (;;) {
    temperature::run_dialogue(in, out);
    page_wait_for_new_session();
  }
}

// A text written piece by piece, as messages are.
#pragma once

#include <string_view>

namespace temperature {

// Receives a text piece by piece; the pieces, one after another, are the
// text.
class text_out {
 public:
  virtual void put(std::string_view piece) = 0;

 protected:
  ~text_out() = default;
};

}  // namespace temperature

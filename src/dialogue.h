// The temperature dialogue: banner, day count, readings, table, average
// queries and farewell.
#pragma once

#include "console.h"

namespace temperature {

// Runs the whole dialogue once, reading answers from in and writing every
// prompt and answer to out. Text that is not a number is discarded and the
// question asked again; the end of input ends the dialogue with the
// farewell. Returns 0, or the errno value of the first write that failed,
// after which the dialogue stops at its next read.
int run_dialogue(byte_source& in, byte_sink& out);

}  // namespace temperature

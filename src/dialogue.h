// The temperature dialogue: banner, day count, readings, table, average
// queries and farewell.
#pragma once

#include "console.h"

namespace temperature {

// Runs the whole dialogue once, reading answers from in and writing every
// prompt and answer to out. Text that is not a number is discarded and the
// question asked again; the end of input or a read error ends the dialogue
// with the farewell, and a write error stops it at its next read. Returns
// which stream failed, if any, and why.
io_status run_dialogue(byte_source& in, byte_sink& out);

}  // namespace temperature

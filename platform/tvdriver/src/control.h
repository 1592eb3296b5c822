// Control channel of the simulated board: one text command per connection on a Unix
// socket, answered with text lines. Served on the driver thread, so an "event" command
// returns after the host's callback has run and a following "state" sees its effect.
#pragma once

#include <string>

#include "board.h"
#include "control_path.h"

namespace tvdriver {

// Answers one command line (see the README's tvdriver section); runs on the driver thread.
std::string handleControlCommand(const std::string& line);

// Window fields by name, as "state" prints them and "set" changes them.
struct WindowField {
    const char* name;
    long min, max;
    long (*get)(const Window&);
    void (*set)(Window&, long);
};
const WindowField* windowFields(size_t* count);

}  // namespace tvdriver

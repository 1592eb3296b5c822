// Where the board's control channel listens; shared by the driver and tvdriver_ctl.
#pragma once

#include <cstdlib>
#include <string>

namespace tvdriver {

// KAVO_TVDRIVER_CONTROL, "/tmp/kavo_tvdriver.sock" when unset; "" turns the channel off.
inline std::string controlSocketPath() {
    const char* v = std::getenv("KAVO_TVDRIVER_CONTROL");
    return v ? v : "/tmp/kavo_tvdriver.sock";
}

}  // namespace tvdriver

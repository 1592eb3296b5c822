// Where the board's control channel listens; shared by the driver and tvdriver_ctl.
#pragma once

#include <cstdlib>
#include <string>

namespace tvdriver {

constexpr const char kDefaultControlSocket[] = "/tmp/kavo_tvdriver.sock";

// KAVO_TVDRIVER_CONTROL, kDefaultControlSocket when unset; "" turns the channel off.
inline std::string controlSocketPath() {
    const char* v = std::getenv("KAVO_TVDRIVER_CONTROL");
    return v ? v : kDefaultControlSocket;
}

}  // namespace tvdriver

// Whether a D-Bus message bus answers, asked before any library connects to it.
#pragma once

#include <chrono>
#include <string>

namespace platform {

/// True when the bus at address (D-Bus address syntax: entries separated by ';', tried in
/// order like the D-Bus library does) takes a connection but says nothing within bound, or
/// a TCP host neither takes nor refuses one in that time: a stopped or hung bus, on which a
/// library would wait for its own long timeouts. False when the bus answers, and when no
/// entry can be reached at once or is of a kind this can't ask (a library fails fast there too).
bool MessageBusStaysSilent(const std::string& address, std::chrono::milliseconds bound);

}  // namespace platform

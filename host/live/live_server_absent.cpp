// menuhost built where Boost's Asio and Beast headers were missing: no server, and every way in
// says why and what to do.
#include "host/live/live_server.h"

namespace host {

bool LiveViewBuilt() {
    return false;
}

int Serve(Session&, OutputCapture&, const ServeOptions&, std::ostream&, std::string* error) {
    *error = "this menuhost was built without the live view: Boost's Asio and Beast headers "
             "were missing; install Debian's libboost-dev and build again";
    return 0;
}

} // namespace host

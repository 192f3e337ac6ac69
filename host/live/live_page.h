// The live view's page: one small HTML document with its style and script inside (no framework,
// no build step, nothing fetched but from the server that served it). It shows the picture at
// the display's size and, beside it, the last step with its journal lines, the breaches so far
// and, once the session has ended, the contract check. A click on a button or a row of the
// picture sends the step written on it (data-step); Escape sends "key 1" (back); the page
// buttons send "page N"; any step can be typed too. It asks the server for the state twice a
// second, so steps typed at the prompt show as well.
//
// It talks to the server by relative addresses under the session's token: GET state, POST step
// and POST end (live_view.h).
#pragma once

#include <string>

namespace host {

std::string LivePage();

} // namespace host

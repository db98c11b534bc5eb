// Refusal of cross-site writes: a page of another site must not make the
// browser change data here with the user's session.
//
// A request to a path under /api/ with a method other than GET, HEAD or
// OPTIONS that carries an Origin header is let through only when every
// Origin names the request's own Host: scheme dropped, host and port
// compared case-insensitively, a default port (80 for http, 443 for https)
// the same as none. An Origin of "null", one that is not
// "scheme://host[:port]", or a request without Host is refused. A request
// without Origin passes (the window, tablets and tools send their own
// origin or none). A refusal is 403 with the JSON error body
// {"error":"запрос с другого сайта отклонён"}; the next handler is not
// called.
#pragma once

#include "http/message.h"

namespace http {

// Whether the guard refuses the request.
bool CrossSiteWrite(const Request& r);

// `next` behind the guard; safe from many threads when `next` is.
Handler OriginGuard(Handler next);

}  // namespace http

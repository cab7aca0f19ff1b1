#pragma once

// Whether a request was made by a page of another site: a browser says so in Sec-Fetch-Site, and
// names the page's site in Origin (forms, scripts) or Referer (links, pictures). The remote
// control acts only on requests from the server's own pages, or from clients that name no page
// at all (curl, scripts, old browsers).

#include <QByteArray>

namespace ov {

struct RequestValues;

// True when Sec-Fetch-Site is anything but "same-origin" or "none" ("same-site" included, since
// a page on another port of this host is the same site), or when Origin or Referer names another
// host and port than Host (a missing Host, and an Origin of "null", match none).
bool IsCrossSite(const RequestValues& request);

} // namespace ov

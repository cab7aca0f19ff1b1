// Fuzz target for the request side of the web server: whatever a client sends, in whatever
// pieces, the collector and the parser must neither crash nor let a cookie value break the
// response header, and the remote control must only ever ask for a rate and a capture source
// the window can take. The first byte of the input chooses the size of the pieces.

#include "net/UrlCodec.h"
#include "server/AccessRules.h"
#include "server/HttpRequest.h"
#include "server/RemoteControl.h"
#include "server/RequestOrigin.h"
#include "server/RequestCollector.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void ParseAndAnswer(const QByteArray& request) {
    const ov::RequestValues r = ov::ParseRequest(request);
    const QByteArray cookies =
        ov::CookieHeaders(r.VP, r.AP, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // Only the line ends of the one or two cookie lines may hold CR or LF.
    const qsizetype lines = cookies.count("\r\n");
    Check(cookies.count('\r') == lines && cookies.count('\n') == lines && lines <= 2);
    // No control byte, and no byte past 0x7E, reaches the header.
    for (const char c : cookies)
        Check(c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7E));
    ov::IsCrossSite(r);
    Check(ov::URLDecode(ov::URLEncode(r.VP)) == r.VP);
    Check(!r.path.startsWith('/') || r.isPost || request.contains("//"));
    ov::GetParameter(r.query, "WCQ");
    ov::FormDecode(r.query);

    constexpr int kSources = 3;
    for (const ov::RemoteCommand& c : ov::ReadRemoteControl(r, kSources).commands) {
        if (c.kind == ov::RemoteCommand::Kind::SetRate)
            Check(c.number >= 1 && c.number <= 120);
        if (c.kind == ov::RemoteCommand::Kind::SelectSource)
            Check(c.number >= 0 && c.number < kSources);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1,
                           static_cast<qsizetype>(size) - 1);

    ov::RequestCollector collector;
    ov::RequestCollector::Status status = ov::RequestCollector::Status::Incomplete;
    for (qsizetype at = 0; at < input.size(); at += piece)
        status = collector.Feed(input.mid(at, piece));
    if (status == ov::RequestCollector::Status::Complete) {
        const QByteArray request = collector.Request();
        Check(input.startsWith(request));
        ParseAndAnswer(request);
    } else {
        Check(collector.Request().isEmpty());
    }
    ParseAndAnswer(input);
    return 0;
}

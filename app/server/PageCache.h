#pragma once

// Filling a page's placeholders costs more than everything else a page request does, and the
// result depends only on the page's text and on the values filled in. The last few filled pages
// are kept with both, together with the response header for a request that sets no cookie, and a
// request whose file holds the same text, with the same values, is sent the kept page. The text
// is compared whole, so a file changed on disk is never missed, however quickly or however it
// was rewritten.

#include "server/PageSnapshot.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ov {

// Everything a page's placeholders are filled from. (The snapshot holds a little more, the
// administrator password and the source count: a change of those only fills a page once more.)
struct PageInputs {
    PageSnapshot snapshot;
    QString localAddress; // for "$ip"

    bool operator==(const PageInputs&) const = default;
};

class PageCache {
public:
    // Pages longer than this are filled for every request rather than kept.
    static constexpr qsizetype kMaxPageBytes = 256 * 1024;
    static constexpr std::size_t kMaxPages = 8;

    struct Page {
        QByteArray text;
        PageInputs inputs;
        QByteArray contentType;
        QByteArray filled;
        QByteArray header; // of the response without cookies; the page follows it
    };

    // The page kept for this text, these inputs and this type, or null.
    const Page* Find(const QByteArray& text, const PageInputs& inputs,
                     const QByteArray& contentType) const;
    // Keeps a page filled from `text`, in place of the one kept for the same text if any; null
    // when it is too long to be kept. The pointer is valid until the next Keep.
    const Page* Keep(const QByteArray& text, const PageInputs& inputs,
                     const QByteArray& contentType, const QByteArray& filled);

private:
    std::vector<Page> pages_;
    std::size_t next_ = 0; // the place taken next once all are in use
};

} // namespace ov

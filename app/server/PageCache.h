#pragma once

// Filling a page's placeholders costs more than everything else a page request does, and the
// result depends only on the page's text and on the values filled in. The last few filled pages
// are kept with both, and a request whose file holds the same text, with the same values, is
// sent the kept page. The text is compared whole, so a file changed on disk is never missed,
// however quickly or however it was rewritten.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <vector>

namespace ov {

// Everything a page's placeholders are filled from, as the program holds it.
struct PageInputs {
    double broadcastInterval_ms = 0;
    QString imageBaseName;
    QString vidCap;
    QString viewPassword;
    QString webCamList;
    QString welcomeMessage; // plain text
    QSize picture;
    QString appletFrames;
    QString timeLapseFrames;
    QString copyright;
    QString localAddress; // for "$ip"

    bool operator==(const PageInputs&) const = default;
};

class PageCache {
public:
    // Pages longer than this are filled for every request rather than kept.
    static constexpr qsizetype kMaxPageBytes = 256 * 1024;
    static constexpr std::size_t kMaxPages = 8;

    // The filled page kept for this text and these inputs, or null.
    const QByteArray* Find(const QByteArray& text, const PageInputs& inputs) const;
    void Keep(const QByteArray& text, const PageInputs& inputs, const QByteArray& filled);

private:
    struct Page {
        QByteArray text;
        PageInputs inputs;
        QByteArray filled;
    };
    std::vector<Page> pages_;
    std::size_t next_ = 0; // the page replaced next once all places are taken
};

} // namespace ov

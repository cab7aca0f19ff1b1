/*
 * Keeps filled pages with their ready-made headers, so a page whose template text, inputs and
 * content type match an earlier one is served without being filled again. Keep holds at most one
 * entry per template text, appends until kMaxPages entries, then overwrites entries in turn at
 * next_.
 */
#include "server/PageCache.h"

#include "server/HttpResponse.h"

namespace ov {

const PageCache::Page* PageCache::Find(const QByteArray& text, const PageInputs& inputs,
                                       const QByteArray& contentType) const {
    for (const Page& page : pages_)
        if (page.text == text && page.inputs == inputs && page.contentType == contentType)
            return &page;
    return nullptr;
}

const PageCache::Page* PageCache::Keep(const QByteArray& text, const PageInputs& inputs,
                                       const QByteArray& contentType, const QByteArray& filled) {
    // Oversized pages are not kept; the caller gets nullptr and must use its own filled copy.
    if (text.size() > kMaxPageBytes || filled.size() > kMaxPageBytes)
        return nullptr;
    // The header is built without cookie headers.
    Page page{text, inputs, contentType, filled, BuildResponseHeader(contentType, filled.size(), {})};
    // One place per page: its values have changed.
    for (Page& kept : pages_) {
        if (kept.text == text) {
            kept = std::move(page);
            return &kept;
        }
    }
    if (pages_.size() < kMaxPages) {
        pages_.push_back(std::move(page));
        return &pages_.back();
    }
    // With kMaxPages of 3, the fourth, fifth and sixth new texts overwrite places 0, 1 and 2, then
    // place 0 again.
    Page& place = pages_[next_];
    next_ = (next_ + 1) % kMaxPages;
    place = std::move(page);
    return &place;
}

} // namespace ov

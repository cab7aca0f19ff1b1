#include "server/PageCache.h"

namespace ov {

const QByteArray* PageCache::Find(const QByteArray& text, const PageInputs& inputs) const {
    for (const Page& page : pages_)
        if (page.text == text && page.inputs == inputs)
            return &page.filled;
    return nullptr;
}

void PageCache::Keep(const QByteArray& text, const PageInputs& inputs, const QByteArray& filled) {
    if (text.size() > kMaxPageBytes || filled.size() > kMaxPageBytes)
        return;
    Page page{text, inputs, filled};
    // One place per page: its values have changed.
    for (Page& kept : pages_) {
        if (kept.text == text) {
            kept = std::move(page);
            return;
        }
    }
    if (pages_.size() < kMaxPages) {
        pages_.push_back(std::move(page));
        return;
    }
    pages_[next_] = std::move(page);
    next_ = (next_ + 1) % kMaxPages;
}

} // namespace ov

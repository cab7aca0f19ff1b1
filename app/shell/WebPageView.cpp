#include "WebPageView.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ovshell {

WebPageView::WebPageView(QWebEngineView* view, QObject* parent) : QObject(parent), view_(view) {
    connect(view_, &QWebEngineView::loadFinished, this, [this] {
        if (events_.loaded)
            events_.loaded();
    });
    connect(view_->page(), &QWebEnginePage::loadingChanged, this, &WebPageView::OnLoadingChanged);
}

void WebPageView::Load(const QUrl& url) {
    view_->load(url);
}

void WebPageView::Stop() {
    view_->stop();
}

void WebPageView::Reveal() {
    view_->setVisible(true);
}

QUrl WebPageView::Url() const {
    return view_->url();
}

void WebPageView::ShowHtml(const QString& html) {
    view_->setHtml(html);
}

void WebPageView::RunScript(const QString& script, std::function<void(const QVariant&)> done) {
    view_->page()->runJavaScript(script, std::move(done));
}

void WebPageView::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    // A page the site answered with, even an error status, is the site's own; a load that was
    // aborted (ERR_ABORTED) has been replaced by another.
    constexpr int kAborted = -3;
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorCode() == kAborted)
        return;
    if (events_.unreachable)
        events_.unreachable(info.url());
}

} // namespace ovshell

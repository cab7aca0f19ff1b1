/*
 * Adapts a QWebEngineView to ov::PageView: loads, stops, reveals, shows HTML and runs scripts on
 * the view, and reports finished loads and unreachable pages through the callbacks given to
 * SetEvents.
 */
#pragma once

// One of the window's embedded browsers as the community pages drive it.

#include "publishing/CommunityPages.h"

#include <QObject>

class QWebEngineLoadingInfo;
class QWebEngineView;

namespace ovshell {

class WebPageView : public QObject, public ov::PageView {
    Q_OBJECT
public:
    explicit WebPageView(QWebEngineView* view, QObject* parent = nullptr);

    void SetEvents(Events events) override { events_ = std::move(events); }
    void Load(const QUrl& url) override;
    void Stop() override;
    void Reveal() override;
    QUrl Url() const override;
    void ShowHtml(const QString& html) override;
    void RunScript(const QString& script, std::function<void(const QVariant&)> done) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);

    // Not owned; every method dereferences it, so it must outlive this object.
    QWebEngineView* view_;
    Events events_;
};

} // namespace ovshell

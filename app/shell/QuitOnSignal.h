#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace ovshell {

// Turns SIGTERM and SIGINT into a close of the given window, on the event loop (the signal
// handler itself only writes a byte to a socket pair).
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QWidget* window);
    ~QuitOnSignal() override;

private:
    QWidget* window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ovshell

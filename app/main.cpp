// Ov-WebCam: one window that owns the whole program.

#include "Form1.h"
#include "QuitOnSignal.h"
#include "capture/ProgramFolder.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Closing the window runs the shutdown sequence; the program ends with it.
    app.setQuitOnLastWindowClosed(true);

    ovshell::Form1 form(ov::ProgramFolder());
    // SIGTERM and SIGINT close the window like the quit button, so settings are always saved.
    ovshell::QuitOnSignal quit(&form);
    form.show();
    return app.exec();
}

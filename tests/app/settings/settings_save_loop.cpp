// Saves the settings over and over into the folder given, each save naming itself in both files
// ("save N" as the caption and as the welcome message), until it is killed.
#include "settings/SettingsFile.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_save_loop FOLDER\n");
        return 2;
    }
    const ov::SettingsFiles files{QString::fromLocal8Bit(argv[1]),
                                  QStringLiteral("Orvanta WebCam")};
    for (long n = 1;; ++n) {
        ov::Settings settings;
        settings.caption = QStringLiteral("save %1").arg(n);
        settings.welcomeMessage = settings.caption;
        ov::WriteSettings(files, settings);
    }
}

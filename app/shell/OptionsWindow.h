#pragma once

#include "SkinWidgets.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ovshell {

// The controls of the options window, for the parts that read or wire them.
struct OptionsControls {
    QCheckBox* chkAutoStartHTTPServerPrgLoad = nullptr;
    QCheckBox* chkDateTimeStamp = nullptr;
    QCheckBox* chkAutoStartBroadcast = nullptr;
    QCheckBox* chkAutoStartHTTPServer = nullptr;
    QCheckBox* chkIdleStop = nullptr; // checked: the idle monitor may stop the broadcast
    QLabel* lblHTTPServerPort = nullptr;
    QLineEdit* txtHTTPServerPort = nullptr;
    QLabel* lblCommunityHost = nullptr;
    QLineEdit* txtCommunityHost = nullptr; // empty: the program's own community site
    QPushButton* btnFTPConfig = nullptr;
    QGroupBox* frmFTP = nullptr;
    QLineEdit* txtRemoteFTPHost = nullptr;
    QLineEdit* txtRemoteFTPPort = nullptr;
    QLineEdit* txtFTPLogin = nullptr;
    QLineEdit* txtFTPPassword = nullptr;
    QLineEdit* txtFTPFileName = nullptr;
    QCheckBox* chkFTPPassive = nullptr;
    QCheckBox* chkFTPEncrypt = nullptr;
    QPushButton* btnFTPTrust = nullptr; // shown after a refused certificate
    QPushButton* btnFTPConnect = nullptr;
    QLabel* lblFTPUpload = nullptr;
};

// The options window pnlOptions, "Additional Options": the auto-start, date-stamp and idle-stop
// check boxes, the server port, the community site's host, and the "FTP Config" group frmFTP,
// which starts hidden. The button btnFTPConfig shows the group below the other options, the panel
// growing to hold it, and hides it again. Created hidden.
class OptionsWindow : public DialogFrame {
    Q_OBJECT
public:
    static constexpr TwipSize kSize{6840, 2835};

    explicit OptionsWindow(QWidget* parent);

    const OptionsControls& controls() const { return c_; }

    // Brings the panel in front of the other panels, centres it in the window and shows it.
    void ShowOptionsWindow();
    // Shows or hides the FTP group; the panel grows or shrinks with it and, while it is on
    // screen, is centred again.
    void setFTPConfigShown(bool shown);
    // The FTP push's progress or outcome under "Connect": cut to the label's room, in full as
    // its tooltip.
    void ShowFTPOutcome(const QString& text);

protected:
    void layoutContents(const DialogFrameLayout& frame, TwipSize size) override;

private:
    OptionsControls c_;
};

} // namespace ovshell

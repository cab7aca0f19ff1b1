/*
 * Builds the "Additional Options" panel. It has five check boxes in fixed rows, a port row, a
 * community-host row, and an FTP group that folds open and shut, with every control stored in c_.
 * The fixed rows are placed by absolute pixel positions taken from the constants below, and the
 * FTP group is arranged by its own QFormLayout. The FTP button calls setFTPConfigShown, which
 * shows or hides the group and changes the panel's height to match. ShowFTPOutcome fits a status
 * text into the fixed-height label at the bottom of the group. The panel is created hidden and
 * appears only through ShowOptionsWindow.
 */
#include "OptionsWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ovshell {

namespace {

// Places inside the panel, in pixels: the frame's title strip takes the top 30.
constexpr int kMargin = 12;
// Every row spans this width from kMargin, so the content runs from x 12 to 444.
constexpr int kContentWidth = 432;
constexpr int kFirstCheckTop = 36;
constexpr int kCheckPitch = 18;
// Must equal the number of check boxes (rows 0 to 4), or the port row will overlap them or leave a
// gap.
constexpr int kCheckRows = 5;
// The rows follow from the constants: 36 + 5 × 18 + 2 = 128 for the port row, 128 + 26 = 154 for
// the host row, and 154 + 28 = 182 for the FTP group.
constexpr int kPortRowTop = kFirstCheckTop + kCheckRows * kCheckPitch + 2;
constexpr int kHostRowTop = kPortRowTop + 26;
constexpr int kFTPGroupTop = kHostRowTop + 28;
constexpr int kBottomGap = 6;
constexpr int kOutcomeLines = 4;

// A check box whose row places it at 36 + row × 18; for example, row 4 covers 108 to 126, just
// above the port row at 128.
QCheckBox* checkBox(const QString& name, const QString& caption, int row, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(kMargin, kFirstCheckTop + row * kCheckPitch, kContentWidth, kCheckPitch);
    return box;
}

QLabel* label(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// An up triangle while the group is open and a down triangle while it is closed, so the button
// hints at what a click will do.
QString ftpButtonText(bool shown) {
    return shown ? QStringLiteral("FTP Config \u25B2") : QStringLiteral("FTP Config \u25BC");
}

} // namespace

OptionsWindow::OptionsWindow(QWidget* parent)
    : DialogFrame(QStringLiteral("pnlOptions"), QStringLiteral("Options"),
                  QStringLiteral("btnCloseOptionsWindow"), parent) {
    setFont(SkinFont(11));
    c_.chkAutoStartHTTPServerPrgLoad =
        checkBox(QStringLiteral("chkAutoStartHTTPServerPrgLoad"),
                 QStringLiteral("Auto start web server when program loads."), 0, this);
    c_.chkDateTimeStamp = checkBox(QStringLiteral("chkDateTimeStamp"),
                                   QStringLiteral("Date/Time Stamp Video"), 1, this);
    c_.chkAutoStartBroadcast =
        checkBox(QStringLiteral("chkAutoStartBroadcast"),
                 QStringLiteral("Auto start video broadcast when program loads."), 2, this);
    c_.chkAutoStartHTTPServer =
        checkBox(QStringLiteral("chkAutoStartHTTPServer"),
                 QStringLiteral("Auto start web server when video starts broadcasting."), 3, this);
    c_.chkIdleStop =
        checkBox(QStringLiteral("chkIdleStop"),
                 QStringLiteral("Stop broadcasting after 10 minutes without keyboard or mouse use"),
                 4, this);
    // The idle stop starts on; the restored settings may change it.
    c_.chkIdleStop->setChecked(true);

    c_.lblHTTPServerPort =
        label(QStringLiteral("lblHTTPServerPort"), QStringLiteral("Server HTTP Port:"), this);
    c_.lblHTTPServerPort->setGeometry(kMargin, kPortRowTop, 112, 22);
    c_.txtHTTPServerPort = lineEdit(QStringLiteral("txtHTTPServerPort"), this);
    // The field starts at 80 and accepts any text.
    c_.txtHTTPServerPort->setText(QStringLiteral("80"));
    c_.txtHTTPServerPort->setGeometry(kMargin + 112, kPortRowTop, 64, 22);

    c_.lblCommunityHost =
        label(QStringLiteral("lblCommunityHost"), QStringLiteral("Community site host"), this);
    c_.lblCommunityHost->setGeometry(kMargin, kHostRowTop, 130, 22);
    c_.txtCommunityHost = lineEdit(QStringLiteral("txtCommunityHost"), this);
    c_.txtCommunityHost->setGeometry(kMargin + 130, kHostRowTop, kContentWidth - 130, 22);
    c_.txtCommunityHost->setPlaceholderText(QStringLiteral("the program's own site"));
    c_.txtCommunityHost->setToolTip(
        QStringLiteral("Host name of the community site, optionally with :port"));

    c_.btnFTPConfig = new QPushButton(ftpButtonText(false), this);
    c_.btnFTPConfig->setObjectName(QStringLiteral("btnFTPConfig"));
    c_.btnFTPConfig->setFocusPolicy(Qt::NoFocus);
    // Right-aligned at x = 12 + 432 − 100 = 344 on the port row, one pixel higher and two taller
    // than the 22-pixel fields.
    c_.btnFTPConfig->setGeometry(kMargin + kContentWidth - 100, kPortRowTop - 1, 100, 24);
    // Toggles on the group's current visibility. frmFTP is created just below, before any click
    // can reach this lambda.
    connect(c_.btnFTPConfig, &QPushButton::clicked, this,
            [this] { setFTPConfigShown(!c_.frmFTP->isVisible()); });

    c_.frmFTP = new QGroupBox(QStringLiteral("FTP Config"), this);
    c_.frmFTP->setObjectName(QStringLiteral("frmFTP"));
    auto* form = new QFormLayout(c_.frmFTP);
    form->setContentsMargins(10, 8, 10, 8);
    form->setVerticalSpacing(2);
    c_.txtRemoteFTPHost = lineEdit(QStringLiteral("txtRemoteFTPHost"), c_.frmFTP);
    c_.txtRemoteFTPPort = lineEdit(QStringLiteral("txtRemoteFTPPort"), c_.frmFTP);
    // The port field is capped at 64 pixels wide so it stays short.
    c_.txtRemoteFTPPort->setMaximumWidth(64);
    c_.txtFTPLogin = lineEdit(QStringLiteral("txtFTPLogin"), c_.frmFTP);
    c_.txtFTPPassword = lineEdit(QStringLiteral("txtFTPPassword"), c_.frmFTP);
    c_.txtFTPPassword->setEchoMode(QLineEdit::Password);
    c_.txtFTPFileName = lineEdit(QStringLiteral("txtFTPFileName"), c_.frmFTP);
    form->addRow(
        label(QStringLiteral("lblRemoteFTPHost"), QStringLiteral("Remote FTP Address"), c_.frmFTP),
        c_.txtRemoteFTPHost);
    form->addRow(
        label(QStringLiteral("lblRemoteFTPPort"), QStringLiteral("Remote FTP Port"), c_.frmFTP),
        c_.txtRemoteFTPPort);
    form->addRow(label(QStringLiteral("lblFTPLogin"), QStringLiteral("FTP Login"), c_.frmFTP),
                 c_.txtFTPLogin);
    form->addRow(label(QStringLiteral("lblFTPPassword"), QStringLiteral("FTP Password"), c_.frmFTP),
                 c_.txtFTPPassword);
    // The remote name is given without its extension; the picture is always a JPEG.
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(c_.txtFTPFileName);
    fileRow->addWidget(
        label(QStringLiteral("lblFTPFileExtension"), QStringLiteral(".jpg"), c_.frmFTP));
    form->addRow(
        label(QStringLiteral("lblFTPFileName"), QStringLiteral("FTP WebCam File Name"), c_.frmFTP),
        fileRow);
    c_.chkFTPPassive = new QCheckBox(QStringLiteral("Passive mode (through a router)"), c_.frmFTP);
    c_.chkFTPPassive->setObjectName(QStringLiteral("chkFTPPassive"));
    // Passive mode starts on; encryption starts off.
    c_.chkFTPPassive->setChecked(true);
    c_.chkFTPEncrypt = new QCheckBox(QStringLiteral("Encrypt (FTPS)"), c_.frmFTP);
    c_.chkFTPEncrypt->setObjectName(QStringLiteral("chkFTPEncrypt"));
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(c_.chkFTPPassive);
    modeRow->addStretch(1);
    modeRow->addWidget(c_.chkFTPEncrypt);
    form->addRow(modeRow);
    c_.btnFTPConnect = new QPushButton(QStringLiteral("Connect"), c_.frmFTP);
    c_.btnFTPConnect->setObjectName(QStringLiteral("btnFTPConnect"));
    c_.btnFTPTrust = new QPushButton(QStringLiteral("Trust this certificate"), c_.frmFTP);
    c_.btnFTPTrust->setObjectName(QStringLiteral("btnFTPTrust"));
    // Hidden when created; nothing in this file shows it.
    c_.btnFTPTrust->hide();
    auto* connectRow = new QHBoxLayout;
    connectRow->addWidget(c_.btnFTPConnect);
    connectRow->addStretch(1);
    connectRow->addWidget(c_.btnFTPTrust);
    form->addRow(connectRow);
    // The outcome under the button, wrapped over the group's width in a room of kOutcomeLines
    // lines; a longer text is cut with an ellipsis, and the full text is always the tooltip.
    c_.lblFTPUpload = label(QStringLiteral("lblFTPUpload"), QString(), c_.frmFTP);
    c_.lblFTPUpload->setWordWrap(true);
    c_.lblFTPUpload->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed height of four line spacings, which ShowFTPOutcome measures against when it shortens
    // a text.
    c_.lblFTPUpload->setFixedHeight(kOutcomeLines * c_.lblFTPUpload->fontMetrics().lineSpacing());
    form->addRow(c_.lblFTPUpload);
    // Placed by hand instead of through a panel layout; setFTPConfigShown sets its width and
    // height.
    c_.frmFTP->move(kMargin, kFTPGroupTop);
    // Starts closed, which matches the button text ftpButtonText(false).
    c_.frmFTP->hide();

    hide();
    setSizeTwips(kSize);
}

// Only sets the caption; every control keeps the absolute position it got in the constructor.
void OptionsWindow::layoutContents(const DialogFrameLayout&, TwipSize) {
    setCaption(QStringLiteral("Additional Options"));
}

// Raised before it is shown so it appears above its sibling panels.
void OptionsWindow::ShowOptionsWindow() {
    raise();
    centreInParent();
    show();
}

void OptionsWindow::ShowFTPOutcome(const QString& text) {
    QLabel* outcome = c_.lblFTPUpload;
    // The tooltip always holds the full text, even when the label shows it shortened.
    outcome->setToolTip(text);
    // Words are taken off the end until the rest fits the label's room as laid out.
    c_.frmFTP->layout()->activate();
    QString shown = text;
    outcome->setText(shown);
    const int room = outcome->height();
    const int width = outcome->width();
    // Drops the last word each time until the text fits the room. For example, "a b c" that is too
    // tall becomes "a b …", then "a …". A text with no spaces left is shown as it is and clipped
    // by the fixed height.
    while (outcome->heightForWidth(width) > room && shown.contains(u' ')) {
        shown.truncate(shown.lastIndexOf(u' '));
        outcome->setText(shown + QStringLiteral(" \u2026"));
    }
}

void OptionsWindow::setFTPConfigShown(bool shown) {
    c_.frmFTP->setVisible(shown);
    c_.btnFTPConfig->setText(ftpButtonText(shown));
    // Closed, the panel keeps kSize. Open, it keeps kSize's width and takes 182 + the group's
    // height + 6 pixels, converted to twips.
    TwipSize size = kSize;
    if (shown) {
        // Measured once the style sheet has been applied, which sets the fields' padding.
        c_.frmFTP->ensurePolished();
        // The group spans the content width, with the height its layout asks for.
        c_.frmFTP->resize(kContentWidth, c_.frmFTP->sizeHint().height());
        size.height = PixelsToTwips(kFTPGroupTop + c_.frmFTP->height() + kBottomGap);
    }
    setSizeTwips(size);
    // Recentred only while visible, since a hidden panel is centred by ShowOptionsWindow when it
    // is shown.
    if (isVisible())
        centreInParent();
}

} // namespace ovshell

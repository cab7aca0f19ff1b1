/*
 * Builds the two modal dialogs for a capture source's settings. The format dialog keeps its own
 * copy of the nested choices (pixel formats, each with frame sizes, each with frame intervals) and
 * drives three cascading lists. Changing the format refills the sizes and then the rates, and
 * changing the size refills the rates. ChosenFormat reads the three indices back into that copy.
 * The source dialog builds one row per control and sends each edit at once through the setControl
 * callback, so it has nothing to apply on close.
 */
#include "DriverDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace ov {

namespace {

// Used both to fill the size list and to find the current size in it, so the texts must match
// exactly, e.g. "640 x 480".
QString SizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QComboBox* NamedComboBox(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

VideoFormatDialog::VideoFormatDialog(std::vector<PixelFormatChoice> formats,
                                     const VideoFormat& current, QWidget* parent)
    : QDialog(parent), formats_(std::move(formats)),
      format_(NamedComboBox("cmboPixelFormat", this)), size_(NamedComboBox("cmboFrameSize", this)),
      rate_(NamedComboBox("cmboFrameRate", this)) {
    setWindowTitle(QStringLiteral("Video Format"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Format:"), format_);
    form->addRow(QStringLiteral("Size:"), size_);
    form->addRow(QStringLiteral("Frame rate:"), rate_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    for (const PixelFormatChoice& format : formats_)
        format_->addItem(format.description);
    // The format in use: the one asked for, else the first that has the current size.
    int formatIndex = -1;
    // First pass: an exact fourcc match; a current fourcc of 0 matches nothing.
    for (int i = 0; i < int(formats_.size()) && formatIndex < 0; ++i)
        if (current.fourcc != 0 && formats_[std::size_t(i)].fourcc == current.fourcc)
            formatIndex = i;
    // Second pass, only when the first found none: the first format that lists the current size.
    for (int i = 0; i < int(formats_.size()) && formatIndex < 0; ++i)
        for (const FrameSizeChoice& size : formats_[std::size_t(i)].sizes)
            if (size.size == current.size && formatIndex < 0)
                formatIndex = i;
    // With no match, index 0 is asked for; with an empty format list the list stays at -1, which
    // fillSizes treats as no format.
    format_->setCurrentIndex(std::max(0, formatIndex));
    // These fills run before the signals are connected below, so setting the indices here triggers
    // no refill.
    fillSizes(format_->currentIndex());
    // A size this format does not offer leaves the first size selected, which the list chose when
    // it was filled.
    const int sizeIndex = size_->findText(SizeText(current.size));
    if (sizeIndex >= 0)
        size_->setCurrentIndex(sizeIndex);
    fillRates(size_->currentIndex());
    const int rateIndex = rate_->findText(FrameRateText(current.interval));
    // An unset or unlisted interval leaves the first rate chosen.
    if (current.interval.IsSet() && rateIndex >= 0)
        rate_->setCurrentIndex(rateIndex);

    // Sizes are refilled with signals blocked, so the rates must be refilled here for the new
    // current size.
    connect(format_, &QComboBox::currentIndexChanged, this, [this](int index) {
        fillSizes(index);
        fillRates(size_->currentIndex());
    });
    connect(size_, &QComboBox::currentIndexChanged, this, &VideoFormatDialog::fillRates);
}

void VideoFormatDialog::fillSizes(int formatIndex) {
    // Blocking keeps clear and addItem from firing fillRates for passing indices; callers refill
    // the rates afterwards.
    const QSignalBlocker quiet(size_);
    size_->clear();
    if (formatIndex < 0)
        return;
    for (const FrameSizeChoice& size : formats_[std::size_t(formatIndex)].sizes)
        size_->addItem(SizeText(size.size));
}

void VideoFormatDialog::fillRates(int sizeIndex) {
    rate_->clear();
    const int formatIndex = format_->currentIndex();
    if (formatIndex >= 0 && sizeIndex >= 0)
        for (const FrameInterval& interval :
             formats_[std::size_t(formatIndex)].sizes[std::size_t(sizeIndex)].intervals)
            rate_->addItem(FrameRateText(interval));
    // An empty rate list is disabled; ChosenFormat then gives a default FrameInterval.
    rate_->setEnabled(rate_->count() > 0);
}

VideoFormat VideoFormatDialog::ChosenFormat() const {
    const int formatIndex = format_->currentIndex();
    const int sizeIndex = size_->currentIndex();
    // Without both a format and a size, an empty VideoFormat comes back.
    if (formatIndex < 0 || sizeIndex < 0)
        return {};
    const PixelFormatChoice& format = formats_[std::size_t(formatIndex)];
    const FrameSizeChoice& size = format.sizes[std::size_t(sizeIndex)];
    const int rateIndex = rate_->currentIndex();
    // Example: format 1, size 2 and no rate give format 1's fourcc, its third size and a default
    // FrameInterval.
    return {format.fourcc, size.size,
            rateIndex >= 0 ? size.intervals[std::size_t(rateIndex)] : FrameInterval{}};
}

// Each editor sends its value as it changes, so closing the dialog keeps every change made.
VideoSourceDialog::VideoSourceDialog(const std::vector<ControlInfo>& controls,
                                     SetControl setControl, QWidget* parent)
    : QDialog(parent), setControl_(std::move(setControl)) {
    setWindowTitle(QStringLiteral("Video Source"));
    auto* form = new QFormLayout;
    for (const ControlInfo& control : controls) {
        const std::uint32_t id = control.id;
        QWidget* editor = nullptr;
        switch (control.kind) {
        case ControlInfo::Kind::Integer: {
            auto* row = new QWidget(this);
            auto* slider = new QSlider(Qt::Horizontal, row);
            auto* value = new QLabel(QString::number(control.value), row);
            // The width of "-00000" is reserved so the slider does not shift as the number's width
            // changes.
            value->setMinimumWidth(
                value->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
            slider->setRange(control.minimum, control.maximum);
            slider->setSingleStep(control.step);
            // The page step is a tenth of the range but never below the single step; e.g. range
            // 0..255, step 1 gives 25.
            slider->setPageStep(std::max(control.step, (control.maximum - control.minimum) / 10));
            slider->setValue(control.value);
            // The label follows the slider, and the value is sent at once; the callback's result
            // is ignored.
            connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
                value->setNum(v);
                setControl_(id, v);
            });
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(slider, 1);
            layout->addWidget(value);
            slider->setObjectName(control.name);
            editor = row;
            break;
        }
        case ControlInfo::Kind::Boolean: {
            auto* check = new QCheckBox(this);
            // Any nonzero value shows as checked; a toggle sends 1 or 0.
            check->setChecked(control.value != 0);
            connect(check, &QCheckBox::toggled, this,
                    [this, id](bool on) { setControl_(id, on ? 1 : 0); });
            check->setObjectName(control.name);
            editor = check;
            break;
        }
        case ControlInfo::Kind::Menu: {
            auto* list = new QComboBox(this);
            // Each item carries the menu's own index as data, so a menu with gaps sends that
            // index, not the row.
            for (const auto& [index, text] : control.menu)
                list->addItem(text, index);
            // A value not among the entries finds -1 and leaves nothing selected; this runs before
            // the connect, so nothing is sent.
            list->setCurrentIndex(list->findData(control.value));
            connect(list, &QComboBox::currentIndexChanged, this, [this, id, list](int i) {
                if (i >= 0)
                    setControl_(id, list->itemData(i).toInt());
            });
            list->setObjectName(control.name);
            editor = list;
            break;
        }
        // Invalid controls get no row; continue skips the lines below, where editor would still be
        // null.
        case ControlInfo::Kind::Invalid:
            continue;
        }
        // A read-only control is shown but cannot be changed.
        editor->setEnabled(!control.readOnly);
        form->addRow(control.name + QLatin1Char(':'), editor);
    }
    // A source without usable controls still shows a line saying so.
    if (form->rowCount() == 0)
        form->addRow(new QLabel(QStringLiteral("This source has no settings."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so this dialog always ends rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

} // namespace ov

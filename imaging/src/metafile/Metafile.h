#pragma once

// Windows metafiles (.wmf, with or without the placeable header, and .emf): the common
// records are read once into a recording that can be played scaled into any rectangle.

#include "metafile/ClippedPicture.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>

class QPainter;

namespace ov {

class Metafile {
public:
    // Throws EPictureFile for data that is not a metafile or is damaged, and EOvError for a
    // file with text when the host has no QGuiApplication (text needs fonts).
    static Metafile Parse(const QByteArray& file);

    bool enhanced() const { return enhanced_; }
    // Size in pixels at 96 dots per inch (from the frame or the placeable header's bounds).
    QSize size() const { return size_; }
    // The file's own bytes, for saving the graphic again.
    const QByteArray& data() const { return data_; }

    // Plays the records scaled from the metafile's bounds into target.
    void play(QPainter& painter, const QRectF& target) const;

private:
    bool enhanced_ = false;
    QSize size_;
    QRectF bounds_; // the part of the recording that maps onto the target
    metafile::ClippedPicture recording_;
    QByteArray data_;
};

} // namespace ov

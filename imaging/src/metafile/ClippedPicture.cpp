/*
 * Records drawing as a run of QPicture pieces, one per clip, and replays them in order.
 * PictureRecorder keeps one painter open on the newest piece and starts a new piece when asked for
 * a different clip. finish ends that painter and moves the pieces into a ClippedPicture.
 */
#include "metafile/ClippedPicture.h"

#include <QPainter>

namespace ov::metafile {

void ClippedPicture::play(QPainter& painter) const {
    for (const Piece& piece : pieces_) {
        // Save and restore keep one piece's clip off the next piece.
        painter.save();
        if (piece.clip)
            painter.setClipPath(*piece.clip, Qt::IntersectClip);
        painter.drawPicture(0, 0, piece.picture);
        painter.restore();
    }
}

QRectF ClippedPicture::boundingRect() const {
    QRectF bounds;
    for (const Piece& piece : pieces_) {
        QRectF drawn = piece.picture.boundingRect();
        if (piece.clip)
            drawn &= piece.clip->boundingRect();
        bounds |= drawn;
    }
    return bounds;
}

PictureRecorder::PictureRecorder() = default;

PictureRecorder::~PictureRecorder() {
    endPiece();
}

void PictureRecorder::endPiece() {
    if (painter_)
        painter_->end();
    painter_.reset();
}

QPainter& PictureRecorder::painter(const std::optional<QPainterPath>& clip) {
    // At kMaxPieces the open painter is returned for any clip, so later drawing keeps the last
    // piece's clip.
    if (painter_ && (pieces_.back().clip == clip || pieces_.size() >= kMaxPieces))
        return *painter_;
    endPiece();
    pieces_.push_back({clip, QPicture()});
    painter_ = std::make_unique<QPainter>(&pieces_.back().picture);
    // Metafile drawing is aliased, as the platform that writes metafiles draws it.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    return *painter_;
}

ClippedPicture PictureRecorder::finish() {
    endPiece();
    ClippedPicture result;
    result.pieces_.reserve(pieces_.size());
    for (auto& piece : pieces_)
        result.pieces_.push_back(std::move(piece));
    pieces_.clear();
    return result;
}

} // namespace ov::metafile

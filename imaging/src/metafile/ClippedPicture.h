#pragma once

// What a metafile draws, in device units: pieces of QPicture, each drawn under one clip.
// The clip stays beside each piece rather than inside it, because a QPicture replays a
// change of clip by replacing the player's own clip, which would let the metafile draw
// outside the rectangle it is played into.

#include <QPainterPath>
#include <QPicture>
#include <QRectF>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace ov::metafile {

class ClippedPicture {
public:
    // Draws every piece under its clip, within whatever clip the painter already has.
    void play(QPainter& painter) const;
    // The area the pieces draw on (each cut to its clip).
    QRectF boundingRect() const;

private:
    friend class PictureRecorder;
    struct Piece {
        std::optional<QPainterPath> clip;
        QPicture picture;
    };
    std::vector<Piece> pieces_;
};

class PictureRecorder {
public:
    // A new piece is started only when the clip changes, and at most this many: beyond,
    // drawing goes on under the last clip rather than growing without end.
    static constexpr std::size_t kMaxPieces = 20'000;

    PictureRecorder();
    ~PictureRecorder();
    PictureRecorder(const PictureRecorder&) = delete;
    PictureRecorder& operator=(const PictureRecorder&) = delete;

    // The painter to draw with under clip (device units; none: unclipped).
    QPainter& painter(const std::optional<QPainterPath>& clip);
    // Ends the recording; the recorder is empty afterwards.
    ClippedPicture finish();

private:
    void endPiece();

    std::deque<ClippedPicture::Piece> pieces_; // stable addresses while a painter is open
    std::unique_ptr<QPainter> painter_;
};

} // namespace ov::metafile

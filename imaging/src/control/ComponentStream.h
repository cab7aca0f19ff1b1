#pragma once

// The image control's state as a component stream, the form in which a container stores a
// control: "TPF0", the class name TOvImage, an empty component name, every published
// property whose value differs from its default as its name and a typed value, then a 0
// byte ending the properties and a 0 byte for the empty list of children. The picture is
// the property Picture.Data: binary data holding the graphic's class name (a length byte
// and the name) followed by the graphic's own file data.

#include <QByteArray>

namespace ov {

class ImageWidget;

QByteArray SaveComponentStream(const ImageWidget& image);

// Sets the properties that the stream holds; the others keep their values. Throws EOvError
// for a stream of another class, an unknown property, a value of the wrong type, damaged or
// truncated data, or picture data that cannot be read; the control is then unchanged.
void LoadComponentStream(ImageWidget& image, const QByteArray& stream);

} // namespace ov

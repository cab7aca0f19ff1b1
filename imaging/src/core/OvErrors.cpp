/*
 * Gives every EInvalidColorString the same fixed message.
 */
#include "core/OvErrors.h"

namespace ov {

EInvalidColorString::EInvalidColorString() : EOvError("Invalid color string!") {}

} // namespace ov

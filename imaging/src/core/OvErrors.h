#pragma once

#include <stdexcept>
#include <string>

namespace ov {

// Every failure inside the library is one of these; the COM boundary turns it into
// E_UNEXPECTED with the message as the error description.
class EOvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation needs a picture and the picture holder is empty.
class ENoGraphic : public EOvError {
public:
    using EOvError::EOvError;
};

// A colour string holds a character that is not a hexadecimal digit.
class EInvalidColorString : public EOvError {
public:
    EInvalidColorString();
};

// A picture file that cannot be read or written (damaged, truncated, unknown kind, I/O error).
class EPictureFile : public EOvError {
public:
    using EOvError::EOvError;
};

// A failure that carries its own HRESULT (an OLE call that failed); the boundary returns that
// HRESULT instead of E_UNEXPECTED.
class EOleError : public EOvError {
public:
    EOleError(const std::string& message, long hresult) : EOvError(message), hr(hresult) {}
    long hr;
};

} // namespace ov

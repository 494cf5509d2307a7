// The engine's error values and the value-or-error type used between its layers.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace lha {

enum class Error {
    BadHeader,          // a header's fields are inconsistent or fail their checksum/CRC
    Truncated,          // the file ends inside a header or inside packed data
    BadData,            // a compressed stream is corrupt (bad table, bad distance, ...)
    CrcMismatch,        // decoded data does not match the stored CRC-16
    UnsupportedMethod,  // the method is known but not decodable, or unknown
    LimitExceeded,      // a size or count beyond what the engine accepts
    // Limits that name themselves in the output (result 10 like LimitExceeded):
    TooManyExtendedHeaders,  // one header holds more than kMaxExtendedHeaders
    HeaderTooLarge,          // one header claims more than kMaxHeaderBytes
    SizeTooLarge,            // an entry's size beyond kMaxEntrySize
    PathTooDeep,             // a path of more than kMaxPathLevels components to write
    PathTooLong,             // a path (or link target) of more bytes than the system takes
    UnsafeName,              // a stored path that would escape the destination
    NotArchive,              // no header found
    NoMatch,                 // no entry matched
    Ambiguous,               // a name selects entries in more than one folder
    NameEncoding,            // a name that cannot be converted
    Io,                      // reading or writing a file failed
    NotRegular,  // a path that must name a regular file names a folder, FIFO, device, ...
    ReadOnly,    // a file to be replaced has no write permission
    Busy,        // another writer holds the archive, or changed it meanwhile
    Aborted,     // a sink asked to stop (e.g. the packed stream would not shrink)
    Cancelled,   // the caller asked the command to stop (progress callback, unlha.h)
    BadRequest,  // what was asked cannot be done (an archive that would hold itself, ...)
};

// The limits, each of which the output names.
constexpr bool isLimit(Error error) noexcept {
    return error == Error::LimitExceeded || error == Error::TooManyExtendedHeaders ||
           error == Error::HeaderTooLarge || error == Error::SizeTooLarge ||
           error == Error::PathTooDeep || error == Error::PathTooLong;
}

// A value or an Error, shaped like std::expected.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(error) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & {
        assert(ok());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    Error error() const {
        assert(!ok());
        return std::get<1>(v_);
    }

  private:
    std::variant<T, Error> v_;
};

// Success or an Error.
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(Error error) : ok_(false), error_(error) {}
    static Status success() { return {}; }
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    Error error() const {
        assert(!ok_);
        return error_;
    }

  private:
    bool ok_ = true;
    Error error_ = Error::BadData;
};

// An Error and the line that says where and why, for steps whose failures name a file.
struct Failure {
    Error error;
    std::string message;
};

}  // namespace lha

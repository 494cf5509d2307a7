// Error -> result code and message.
#include "command/result_code.h"

#include "archive/safe_path.h"
#include "header/header_reader.h"
#include "lha/unlha.h"

namespace lha {

// The limits' messages below give these numbers.
static_assert(kMaxExtendedHeaders == 4096 && kMaxHeaderBytes == (1u << 20));
// Stops the build if a limit changes while the wording in describe() still gives the old number.
static_assert(kMaxEntrySize == std::uint64_t{1} << 48);
static_assert(kMaxPathLevels == 1024 && kMaxPathBytes == 4095);

// Only Error::Io depends on `stage`; for other errors the argument makes no difference. The switch
// has no default label, so compilers such as GCC and Clang can warn when a new enumerator is left
// out.
std::int16_t resultFor(Error error, Stage stage) noexcept {
    switch (error) {
        case Error::BadHeader:
        case Error::Truncated:
        case Error::BadData:
            return result::kBrokenArchive;
        case Error::CrcMismatch:
            return result::kCrcError;
        case Error::UnsupportedMethod:
            return result::kUnsupportedMethod;
        // Six different limits share one result code; only the text from describe() tells the
        // caller which one was hit.
        case Error::LimitExceeded:
        case Error::TooManyExtendedHeaders:
        case Error::HeaderTooLarge:
        case Error::SizeTooLarge:
        case Error::PathTooDeep:
        case Error::PathTooLong:
            return result::kLimitExceeded;
        case Error::UnsafeName:
            return result::kUnsafeName;
        case Error::NotArchive:
            return result::kNotArchive;
        case Error::NoMatch:
            return result::kNoMatch;
        case Error::Ambiguous:
            return result::kAmbiguousName;
        case Error::NameEncoding:
            return result::kNameEncoding;
        case Error::Io:
            // The default stage is Writing, so a caller that fails while reading must pass
            // Stage::Reading to get kCannotOpen.
            return stage == Stage::Reading ? result::kCannotOpen : result::kCannotWrite;
        // Unlike Io, this means "cannot open" in either stage, just as ReadOnly below means
        // "cannot write" in either stage.
        case Error::NotRegular:
            return result::kCannotOpen;
        case Error::ReadOnly:
            return result::kCannotWrite;
        case Error::Busy:
            return result::kArchiveBusy;
        case Error::Aborted:
            return result::kInternal;
        case Error::Cancelled:
            return result::kCancelled;
        case Error::BadRequest:
            return result::kBadCommand;
    }
    // Reached only by a value that no case lists; it gets the same code as Aborted.
    return result::kInternal;
}

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them. Nothing is allocated, which suits noexcept.
std::string_view describe(Error error) noexcept {
    switch (error) {
        case Error::BadHeader:
            return "broken header";
        case Error::Truncated:
            return "truncated";
        case Error::BadData:
            return "corrupt data";
        case Error::CrcMismatch:
            return "CRC error";
        case Error::UnsupportedMethod:
            return "unsupported method";
        case Error::LimitExceeded:
            return "beyond the engine's limits";
        case Error::TooManyExtendedHeaders:
            return "limit: more than 4096 extended headers in one header";
        case Error::HeaderTooLarge:
            return "limit: a header larger than 1 MiB";
        case Error::SizeTooLarge:
            return "limit: a size beyond 2^48 bytes";
        case Error::PathTooDeep:
            return "limit: a path of more than 1024 components (folders and name)";
        case Error::PathTooLong:
            return "limit: a path longer than 4095 bytes";
        case Error::UnsafeName:
            return "unsafe name refused";
        case Error::NotArchive:
            return "not an LHA archive";
        case Error::NoMatch:
            return "no such entry";
        case Error::Ambiguous:
            return "name selects entries in several folders";
        case Error::NameEncoding:
            return "name cannot be converted";
        // There is no stage here, so Io is worded as a write failure. Code that was opening an
        // archive should take its text from whyNotOpened(), or a failed read would be reported as
        // "cannot write".
        case Error::Io:
            return "cannot write";
        case Error::NotRegular:
            return "not a regular file";
        case Error::ReadOnly:
            return "read-only, not changed";
        case Error::Busy:
            return "archive busy: another writer has it or changed it; not changed";
        case Error::Aborted:
            return "aborted";
        case Error::Cancelled:
            return "cancelled";
        case Error::BadRequest:
            return "cannot be done";
    }
    return "internal error";
}

// Replaces only the Io wording; NotArchive, for instance, still gives "not an LHA archive".
std::string_view whyNotOpened(Error error) noexcept {
    return error == Error::Io ? "cannot open archive" : describe(error);
}

// Same pattern for a target file: Io becomes "cannot write here", while ReadOnly keeps "read-only,
// not changed" from describe().
std::string_view whyNotWritten(Error error) noexcept {
    return error == Error::Io ? "cannot write here" : describe(error);
}

}  // namespace lha

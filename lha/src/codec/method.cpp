// The method table.
#include "codec/method.h"

#include <array>
#include <utility>

namespace lha {
namespace {

// Translates between ids and Method values by scanning one constant table from the front, in
// either direction. An id may repeat but a method does not, so row order matters only to the
// lookup by id. Decodability is a separate list, which a new row does not extend.
constexpr std::array<std::pair<std::string_view, Method>, 17> kIds{{
    {"-lh0-", Method::Lh0},
    {"-lh1-", Method::Lh1},
    {"-lh2-", Method::Lh2},
    {"-lh3-", Method::Lh3},
    {"-lh4-", Method::Lh4},
    {"-lh5-", Method::Lh5},
    {"-lh6-", Method::Lh6},
    {"-lh7-", Method::Lh7},
    {"-lhx-", Method::Lhx},
    {"-lhd-", Method::Lhd},
    {"-lzs-", Method::Lzs},
    {"-lz5-", Method::Lz5},
    {"-lz4-", Method::Lz4},
    {"-pm0-", Method::Pm0},
    {"-pm1-", Method::Pm1},
    {"-pm2-", Method::Pm2},
    {"-lh7-", Method::Lhark},  // after -lh7-, so that the id itself means the standard method
}};

}  // namespace

// The match is exact, case and length included: "-LH5-" gives Unknown.
Method methodFromId(std::string_view id) noexcept {
    for (const auto& [name, method] : kIds)
        if (name == id) return method;
    return Method::Unknown;
}

// Not a full inverse: Lhark yields "-lh7-", which methodFromId turns into Lh7.
std::string_view methodId(Method method) noexcept {
    for (const auto& [name, m] : kIds)
        if (m == method) return name;
    return {};
}

bool isDecodable(Method m) noexcept {
    switch (m) {
        case Method::Lh0:
        case Method::Lh1:
        case Method::Lh2:
        case Method::Lh3:
        case Method::Lh4:
        case Method::Lh5:
        case Method::Lh6:
        case Method::Lh7:
        case Method::Lhd:
        case Method::Lzs:
        case Method::Lz5:
        case Method::Lz4:
        case Method::Pm0:
        case Method::Pm1:
        case Method::Pm2:
        case Method::Lhark:
            return true;
        // Lhx and Unknown end here, as does a new enumerator until it gets a case above.
        default:
            return false;
    }
}

}  // namespace lha

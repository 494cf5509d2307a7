// "d": the names after the (ignored) folder argument.
#include "archive/delete.h"
#include "command/writing_verbs.h"

namespace lha {

std::int16_t runDelete(const Request& request, CommandOutput& output) {
    return deleteFromArchive(request.archive, request.names, output);
}

}  // namespace lha

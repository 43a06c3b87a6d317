#include "engine/jpeg/Lib.h"

namespace orvane::jpeg {

namespace {

[[noreturn]] void onError(j_common_ptr common) {
    auto* errors = reinterpret_cast<ErrorManager*>(common->err);
    (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr, int) {}

} // namespace

void useErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.message[0] = '\0';
}

} // namespace orvane::jpeg

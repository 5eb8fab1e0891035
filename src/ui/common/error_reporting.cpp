#include "ui/common/error_reporting.h"

#include "core/errors.h"

#include <cxxabi.h>
#include <memory>
#include <new>
#include <typeinfo>

namespace harpoly::ui {

namespace {

// Set and used on the window thread only.
ErrorHandler& errorHandler() {
    static ErrorHandler handler;
    return handler;
}

} // namespace

void setErrorHandler(ErrorHandler handler) {
    errorHandler() = std::move(handler);
}

std::string currentExceptionKind() {
    try {
        throw;
    } catch (const Error& e) {
        return e.kind();
    } catch (const std::bad_alloc&) {
        return kind::OutOfMemory;
    } catch (const std::exception& e) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
    } catch (...) {
        return "Exception";
    }
}

void reportCurrentException() {
    const ErrorHandler& handler = errorHandler();
    if (!handler) {
        throw;
    }
    const std::string kindName = currentExceptionKind();
    try {
        handler(kindName);
    } catch (...) {
        // The handler only writes a status line; a failure there has nowhere
        // else to go.
    }
}

} // namespace harpoly::ui

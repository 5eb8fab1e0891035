#pragma once

#include <functional>
#include <string>

namespace harpoly::ui {

// Where an exception that a window's handler lets escape goes: given the
// error's kind name, after which the program goes on. The program's main
// window writes it on its information line.
using ErrorHandler = std::function<void(const std::string& kindName)>;

// Sets the handler for the whole program; an empty one removes it.
void setErrorHandler(ErrorHandler handler);

// Reports the exception being handled (call inside a catch block) through
// the error handler; without one it is rethrown.
void reportCurrentException();

// The kind name of the exception being handled: the kind of a harpoly::Error,
// "EOutOfMemory" for bad_alloc, else the exception's class name.
std::string currentExceptionKind();

// Runs `handler` and reports what it throws through the error handler: for
// slots called from inside Qt, so that no exception unwinds through the
// toolkit's own frames.
template <typename F> void runReported(F&& handler) {
    try {
        handler();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace harpoly::ui

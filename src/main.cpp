// Harpoly: one copy per user, then the main window and its message loop.
#include "core/platform/file_move.h"
#include "core/platform/folders.h"
#include "core/platform/single_instance.h"
#include "core/undo/undo_engine.h"
#include "ui/app/harpoly_application.h"
#include "ui/app/startup.h"

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    // The process works in a folder that no user unmounts: the folder it was
    // started in, or one that a chooser passes through, would keep a USB
    // stick busy until the program ends.
    harpoly::settleWorkingFolder(harpoly::programFolder());
    // A second copy ends at once and silently; the running one is not
    // disturbed.
    const auto lock = harpoly::SingleInstanceLock::acquire(
        harpoly::singleInstanceLockPath(std::getenv("XDG_RUNTIME_DIR"), ::getuid()));
    if (!lock) {
        return 1;
    }
    // Moves between file systems that a crash broke off are finished or
    // undone before anything else looks at the folders; then the undos of
    // batches that a crash broke off are finished.
    harpoly::recoverInterruptedMoves();
    harpoly::finishInterruptedUndos();
    harpoly::ui::HarpolyApplication app(argc, argv);
    return harpoly::ui::runHarpoly(app);
}

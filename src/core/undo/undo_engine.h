#pragma once

#include "core/batch/batch_ports.h"

#include <cstdint>
#include <functional>
#include <string>

namespace harpoly {

class UndoHistory;

// The caption of the undo's question and notices.
inline constexpr char kUndoCaption[] = "元に戻す";

// Where an undo has come, for tests that stop one there.
enum class UndoStep {
    RecordBegun,     // the record says an undo runs; nothing reversed yet
    FileUndone,      // one file reversed, not yet marked so in the record
    BeforeRecordEnd, // every file done; the record's end comes next
};

struct UndoPorts {
    FileListPort& list;
    Prompter& prompter;
    BusyIndicator& busy;
    MoveFn move; // never replaces: the program passes moveFileNoReplace
    UndoHistory& history;
    std::string displayFolder; // the list's folder, ends with "/"
    std::function<void(UndoStep)> reached = {};
};

enum class UndoResult { NothingToUndo, Cancelled, Undone };

// The undo command: asks under "元に戻す" whether to reverse the newest batch
// not yet undone (its tool, its time and the changes it will reverse); on
// OK reverses them, newest first, one progress step per change, and re-reads
// the list keeping the current entry (under its old name when the undo
// renamed it). A file is reversed only when it is as the batch left it
// (inode, size and modification time) and never onto an existing file; the
// ones left as they are get one notice at the end. With nothing to undo, a
// notice says so. Records that cannot be read are reported once and removed.
UndoResult undoLastBatch(const UndoPorts& ports);

// Finishes the undos that a crash or a kill broke off, without asking. Run
// at start-up after the interrupted moves are settled. Returns how many.
int finishInterruptedUndos(UndoHistory& history, const MoveFn& move);

// The program's start-up call: the program's history folder and moveFileNoReplace.
void finishInterruptedUndos();

// A moment as the undo's question shows it, in local time:
// "2026/12/13 06:40:12".
std::string localTimeText(std::int64_t seconds);

} // namespace harpoly

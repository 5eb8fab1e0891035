#pragma once

namespace harpoly {

class UndoHistory;

// Closes the records of batches that a crash or a kill broke off (no end, no
// undo begun): a rename without its identity gets the identity of the file
// now at its new name, so that an undo leaves it be if it changes from here
// on, and the record gets its end. A record broken off before its first
// change is removed. Run at start-up, before the broken-off undos are
// finished. Returns how many records it closed or removed.
int closeBrokenOffBatches(UndoHistory& history);

} // namespace harpoly

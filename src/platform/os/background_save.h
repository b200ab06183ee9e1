// Whole-file saves that wait on the disk on a writer thread of their own, so
// the thread that asks (the GUI thread, at every title) never does. One
// writer serves the whole process and writes each text with saveWholeFile:
// every save stays atomic (the old file or the new one, never a mix), and
// saves reach the disk in the order they were asked. A text still waiting
// for the writer is replaced by a newer one for the same file, which holds
// it whole, so a slow disk costs writes, not memory or order.
#pragma once

#include <string>

// Any thread. Queues the text for `path` and returns at once; a failure is
// as silent as saveWholeFile's (the next save writes everything again).
void saveWholeFileLater(const std::string& path, std::string bytes);

// Any thread. Returns once every save asked for before the call has been
// written or has failed. The program calls it before it ends, and a reader
// of a file saved in this process calls it before reading.
void waitForSaves();

// Additions to the title log that wait on the disk, and on other copies of
// the program, on a writer thread of their own, so the thread that asks (the
// GUI thread, at every title) never does. One writer serves the whole
// process and adds with appendLinesToFile: every save stays atomic (the old
// file or the new one, never a mix), lines reach the disk in the order they
// were handed over, and what another copy added meanwhile is kept.
//
// Lines are kept until a save has written them: a save that fails (a full
// disk, a folder that cannot be written) or that finds the log locked by
// another copy for too long leaves them waiting, and the next save of that
// file, or the last wait before the program ends, writes them all.
#pragma once

#include <string>
#include <vector>

// Any thread. Queues `lines` to be added to the file at `path` and returns
// at once. Empty `lines` still has the file rewritten (its breaks made CR LF).
void appendLinesLater(const std::string& path, std::vector<std::string> lines);

// Any thread. Returns once every save asked for before the call has been
// written or has failed; lines that are still waiting then get one more
// try. The program calls it before it ends, and a reader of a file saved in
// this process calls it before reading.
void waitForSaves();

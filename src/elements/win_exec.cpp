// shellOpen: file, then parameters, by the usual read order; then xdg-open.
#include "elements/win_exec.h"

#include "graph/dispatcher.h"
#include "platform/os/shell_open.h"

void THIWinExec::shellOpen(TData& value, uint16_t) {
    const std::string file = readStr(value, FileInput, FileName);
    const std::string params = readStr(value, ParamsInput, Params);
    (void)params;
    if (file.empty())
        return; // nothing to open; the shell would refuse it too
    ::shellOpen(file);
}

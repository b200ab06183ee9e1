/*
 * Copies the text, read by the usual order, to the desktop clipboard.
 */
#include "elements/clipboard.h"

#include "graph/dispatcher.h"
#include "platform/ui/clipboard.h"

void THIClipboard::copy(TData& value, uint16_t) {
    copyToClipboard(readStr(value, TextInput, ""));
}

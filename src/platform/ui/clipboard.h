// Puts UTF-8 text on the desktop clipboard (both the selection and the
// clipboard buffer). GUI thread only.
#pragma once

#include <string>

void copyToClipboard(const std::string& text);

// The process-wide dispatcher: performs event calls and data requests along
// links, and can be switched off (before the main window starts and after it
// closes nothing reaches any element). Also the typed reads of data inputs
// with their fallback order, the conversions between value kinds, the
// start-up list and debugMessage.
//
// GUI thread only: the switch is a plain setting, no element takes a lock.
#pragma once

#include "graph/data.h"

#include <cstdint>
#include <functional>
#include <string>

// --- dispatcher -----------------------------------------------------------
void fireEvent(const Link& link, TData& value);
void readData(const Link& link, TData& value);
void enableDispatch();
void disableDispatch();
bool dispatchEnabled();

void fireNull(const Link& link);
void fireInt(const Link& link, int32_t v);
void fireReal(const Link& link, double v);
void fireStr(const Link& link, const std::string& v);
void fireCopy(const Link& link, const TData& value); // the caller's record stays untouched

// Marks `value` so that the dispatcher that called the current operation
// fires `link` next with the same record. The forms with contents first put
// them into the record.
void continueWith(TData& value, const Link& link);
void continueWith(TData& value, const Link& link, const TData& result);
void continueWithNull(TData& value, const Link& link);
void continueWithStr(TData& value, const Link& link, const std::string& text);

// Observes every call the working dispatcher makes (tests record the order
// of a chain with it). Null: no observer. Kind 'E' event, 'D' data request.
using DispatchObserver = void (*)(char kind, const Link& link, const TData& value);
void setDispatchObserver(DispatchObserver observer);

// --- typed reads ----------------------------------------------------------
// A linked input always wins; then a non-zero / non-empty default; then the
// incoming value, which is consumed (the next value of its list moves up).
int32_t readInt(TData& incoming, const Link& link, int32_t def);
std::string readStr(TData& incoming, const Link& link, const std::string& def);
double readReal(TData& incoming, const Link& link, double def);
void* readObject(TData& incoming, const Link& link, void* def);
TData readValue(TData& incoming, const Link& link, const TData* def);
int32_t readInt(const Link& link);         // link only: unset gives 0
void readRaw(TData& value, const Link& link); // unset link: kind becomes NoLink

// --- conversions ----------------------------------------------------------
int32_t toInt(const TData& value);
std::string toStr(const TData& value);
double toReal(const TData& value);
int32_t textToInt(const std::string& text);
double textToReal(const std::string& text);
std::string realToText(double v);

// --- start-up list ----------------------------------------------------------
using StartupProc = void (*)(void* object);
void addStartup(StartupProc proc, void* object);
void runStartup();
// Drops the waiting entries of an object that is going away.
void removeStartup(void* object);
bool started();
void setStarted(bool value);

// --- messages ---------------------------------------------------------------
// Shows the text in a box captioned "String-Debug". The platform installs
// the handler that shows it; without one the text goes to stderr.
void debugMessage(const std::string& text);
void setDebugMessageHandler(std::function<void(const std::string&)> handler);

// The dispatcher, typed reads, conversions, start-up list and debugMessage.

#include "graph/dispatcher.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Off until enableDispatch is called. While off, fireEvent and readData call nothing, so a data
// request's record keeps whatever the caller put in it.
bool g_dispatchOn = false;
DispatchObserver g_observer = nullptr;

struct StartupEntry {
    StartupProc proc;
    void* object;
};
// This is a function-local static, so the list exists before the first addStartup call even if
// another static's constructor makes it.
std::vector<StartupEntry>& startupList() {
    static std::vector<StartupEntry> list;
    return list;
}
// runStartup sets this after the list has run, and setStarted can set or clear it directly;
// buildInstance clears it around a factory call.
bool g_started = false;

// An empty handler means debugMessage writes to stderr instead.
std::function<void(const std::string&)>& debugHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// A fallback read takes the first value of the incoming list: the next
// value moves up into the record, or the record becomes Null.
void consume(TData& incoming) {
    // The next record is copied into a local first, so the assignment into incoming reads a
    // separate record rather than the list it is overwriting.
    if (incoming.next) {
        TData rest = *incoming.next;
        incoming = std::move(rest);
    } else {
        // Only the kind changes; the record's other fields keep their old contents.
        incoming.kind = static_cast<uint8_t>(DataKind::Null);
    }
}

// Asks a linked data input with a fresh Null record. Returns false when the
// link is unset or the answer is NoLink: the caller then falls back.
bool askLinked(const Link& link, TData& answer) {
    if (!link.isSet())
        return false;
    // Starting from Null means a getter that writes nothing, or dispatch being off, still counts
    // as an answer: a typed read then converts Null, giving 0 or an empty string, and does not
    // fall back.
    answer = TData::Null();
    readData(link, answer);
    return !answer.is(DataKind::NoLink);
}

} // namespace

// --- dispatcher -----------------------------------------------------------

void fireEvent(const Link& link, TData& value) {
    if (!g_dispatchOn)
        return;
    const Link* current = &link;
    // Runs a chain without nesting calls: an operation that called continueWith leaves
    // ContinueFlag and continueLink on the record, and the loop fires that link next with the same
    // record. A link with no method ends the chain.
    while (current && current->method) {
        if (g_observer)
            g_observer('E', *current, value);
        current->method(current->target, value, current->index);
        if (!(value.kind & ContinueFlag))
            return;
        // The flag is cleared before the next call, so the next operation continues the chain only
        // if it marks the record again; otherwise the same link would be fired over and over.
        value.kind &= static_cast<uint8_t>(~ContinueFlag);
        current = value.continueLink;
    }
}

void readData(const Link& link, TData& value) {
    // When there is no method, the observer is not told and the record is left as it was.
    if (!g_dispatchOn || !link.method)
        return;
    if (g_observer)
        g_observer('D', link, value);
    link.method(link.target, value, link.index);
}

void enableDispatch() { g_dispatchOn = true; }
void disableDispatch() { g_dispatchOn = false; }
bool dispatchEnabled() { return g_dispatchOn; }
void setDispatchObserver(DispatchObserver observer) { g_observer = observer; }

void fireNull(const Link& link) {
    TData v = TData::Null();
    fireEvent(link, v);
}
void fireInt(const Link& link, int32_t n) {
    TData v = TData::Int(n);
    fireEvent(link, v);
}
void fireReal(const Link& link, double r) {
    TData v = TData::Real(r);
    fireEvent(link, v);
}
void fireStr(const Link& link, const std::string& s) {
    TData v = TData::Str(s);
    fireEvent(link, v);
}
void fireCopy(const Link& link, const TData& value) {
    // The chain may consume or overwrite its record, so it gets a copy.
    TData copy = value;
    fireEvent(link, copy);
}

void continueWith(TData& value, const Link& link) {
    // This only marks the record. The firing happens in fireEvent's loop after the current
    // operation returns, and the link is kept by address, so it must still exist then.
    value.kind |= ContinueFlag;
    value.continueLink = &link;
}
void continueWith(TData& value, const Link& link, const TData& result) {
    value = result;
    continueWith(value, link);
}
void continueWithNull(TData& value, const Link& link) {
    value = TData::Null();
    continueWith(value, link);
}
void continueWithStr(TData& value, const Link& link, const std::string& text) {
    value = TData::Str(text);
    continueWith(value, link);
}

// --- typed reads ------------------------------------------------------------

int32_t readInt(TData& incoming, const Link& link, int32_t def) {
    TData answer;
    if (askLinked(link, answer))
        return toInt(answer);
    // A default of 0 counts as none. For example, with incoming Int 5, an unset link and def 7,
    // the result is 7 and incoming is left alone; with def 0 the result is 5 and incoming moves on
    // to its next value or becomes Null.
    if (def != 0 || incoming.is(DataKind::Null))
        return def;
    int32_t result = toInt(incoming);
    consume(incoming);
    return result;
}

std::string readStr(TData& incoming, const Link& link, const std::string& def) {
    TData answer;
    if (askLinked(link, answer))
        return toStr(answer);
    // An empty default counts as none, the same way 0 does for readInt.
    if (!def.empty() || incoming.is(DataKind::Null))
        return def;
    std::string result = toStr(incoming);
    consume(incoming);
    return result;
}

double readReal(TData& incoming, const Link& link, double def) {
    TData answer;
    if (askLinked(link, answer))
        return toReal(answer);
    if (def != 0.0 || incoming.is(DataKind::Null)) // -0.0 counts as zero too
        return def;
    double result = toReal(incoming);
    consume(incoming);
    return result;
}

void* readObject(TData& incoming, const Link& link, void* def) {
    TData answer;
    // A linked answer of any other kind gives nullptr rather than a conversion.
    if (askLinked(link, answer))
        return answer.is(DataKind::Object) ? answer.objectValue : nullptr;
    if (def != nullptr)
        return def;
    // An incoming value that is not an Object is left unconsumed.
    if (!incoming.is(DataKind::Object))
        return def;
    void* result = incoming.objectValue;
    consume(incoming);
    return result;
}

TData readValue(TData& incoming, const Link& link, const TData* def) {
    if (link.isSet()) {
        TData result = TData::Null();
        readData(link, result);
        // Clearing next makes the returned record a single value rather than a list.
        result.next = nullptr;
        if (!result.is(DataKind::NoLink))
            return result;
    }
    // A Null default counts as none.
    if (def && !def->is(DataKind::Null))
        return *def;
    // The copy is taken before consume, so it holds the first value. A Null incoming is returned
    // as Null and left as it is.
    TData result = incoming;
    result.next = nullptr;
    if (!incoming.is(DataKind::Null))
        consume(incoming);
    return result;
}

int32_t readInt(const Link& link) {
    TData answer = TData::Null();
    // With dispatch off, or a getter that writes nothing, the record stays Null, and toInt of Null
    // is 0.
    readData(link, answer);
    return toInt(answer);
}

void readRaw(TData& value, const Link& link) {
    // Unlike readValue, this does not reset the record first, so the getter sees the caller's
    // record as it is.
    if (link.isSet())
        readData(link, value);
    else
        value.kind = static_cast<uint8_t>(DataKind::NoLink);
}

// --- conversions ------------------------------------------------------------

int32_t textToInt(const std::string& text) {
    // Reads one optional sign and then the leading digits, stopping at the first non-digit. "+7x"
    // gives 7, "" gives 0, "-12" gives 0u-12 which casts to -12, and "2147483648" casts to
    // -2147483648. C++20, whose std::erase_if this file uses, defines that cast as modulo 2^32.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0; // wraps modulo 2^32
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

double textToReal(const std::string& text) {
    if (text.empty())
        return 0.0;
    size_t i = 0;
    bool negative = false;
    // Only '-' is read as a sign; a leading '+' is skipped by the loop like any other character.
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    // The fraction's digits are gathered as one integer and divided once at
    // the end: the same value as adding digit x 10^-k one by one, without
    // the rounding error each step would add.
    double whole = 0.0;
    double fraction = 0.0;
    int fractionDigits = 0;
    bool inFraction = false;
    int exponent = 0;
    // For example, "-3.25" gives whole 3, fraction 25 and two digits, so 3 + 25/100 = 3.25,
    // negated to -3.25. "1,234.5" gives 1234.5, and "1.2.3" stops at the second dot, giving 1.2.
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (!inFraction) {
                whole = whole * 10.0 + (c - '0');
            } else if (fractionDigits < 22) { // further digits are below double precision
                fraction = fraction * 10.0 + (c - '0');
                ++fractionDigits;
            }
        } else if (c == '.') {
            if (inFraction)
                break;
            inFraction = true;
        } else if (c == 'E' || c == 'e') {
            // The rest is read by textToInt, so "1.5e3" gives 1500 and "2e-2" gives 0.02. Anything
            // after the exponent's digits is ignored.
            exponent = textToInt(text.substr(i + 1));
            break;
        }
        // any other character is skipped
    }
    double value = whole;
    if (fractionDigits > 0)
        value += fraction / std::pow(10.0, fractionDigits);
    if (exponent != 0)
        value *= std::pow(10.0, exponent);
    return negative ? -value : value;
}

std::string realToText(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    // This also catches -0.0, which therefore prints as "0" rather than "-0".
    if (v == 0.0)
        return "0";
    // 15 significant digits, rounded by the C library (ties to even on the
    // exact binary value), then written out without an exponent.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    size_t e = s.find('e');
    // atoi reads the signed exponent, such as "+03" or "-03", that follows the 'e'.
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t k = 0; k < e; ++k)
        if (s[k] != '.')
            digits += s[k];
    // digits: d0 d1 ... d14, value = d0.d1d2... x 10^exponent
    std::string out;
    // For example, 1234.5 prints as "1.23450000000000e+03", giving digits "123450000000000" and
    // exponent 3, which becomes "1234.50000000000" and is trimmed to "1234.5". For 1e20 the
    // exponent is 20 and 21 is at least 15, so six zeros are appended.
    if (exponent >= 0) {
        if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            out = digits + std::string(exponent + 1 - digits.size(), '0');
        } else {
            out = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
        }
    } else {
        // For example, 0.001 has exponent -3, giving "0.00" followed by the digits, which is
        // trimmed to "0.001".
        out = "0." + std::string(-exponent - 1, '0') + digits;
    }
    // Trimming only applies when there is a point, so an integer's zeros, as in "1200", stay.
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    if (out == "0")
        return "0";
    return negative ? "-" + out : out;
}

int32_t toInt(const TData& value) {
    switch (value.dataKind()) {
    case DataKind::Int:
        return value.intValue;
    case DataKind::Str:
        return textToInt(value.strValue);
    case DataKind::Real: {
        double r = value.realValue;
        if (!std::isfinite(r))
            return 0;
        // For example, 2.5 rounds to 2, 3.5 to 4 and -1.5 to -2.
        r = std::nearbyint(r); // ties to even in the default rounding mode
        // The low 32 bits of the rounded integer, exactly, whatever its size.
        double low = std::fmod(r, 4294967296.0);
        // fmod keeps the sign of r, so -1.0 gives -1, which becomes 4294967295 here and then -1
        // after the cast. 4294967301.0 gives 5.
        if (low < 0)
            low += 4294967296.0;
        return static_cast<int32_t>(static_cast<uint32_t>(low));
    }
    default:
        // Null, NoLink, Object and any other kind give 0.
        return 0;
    }
}

std::string toStr(const TData& value) {
    switch (value.dataKind()) {
    case DataKind::Int:
        return std::to_string(value.intValue);
    case DataKind::Str:
        return value.strValue;
    case DataKind::Real:
        return realToText(value.realValue);
    default:
        // Kinds other than Int, Str and Real give an empty string.
        return {};
    }
}

double toReal(const TData& value) {
    switch (value.dataKind()) {
    case DataKind::Int:
        return value.intValue;
    case DataKind::Real:
        return value.realValue;
    case DataKind::Str:
        return textToReal(value.strValue);
    default:
        return 0.0;
    }
}

// --- start-up list ------------------------------------------------------------

void addStartup(StartupProc proc, void* object) { startupList().push_back({proc, object}); }

void runStartup() {
    std::vector<StartupEntry>& list = startupList();
    for (size_t i = 0; i < list.size(); ++i) { // by index: an entry may append
        // The entry is copied, because a proc that appends can reallocate the vector and
        // invalidate a reference into it.
        StartupEntry e = list[i];
        e.proc(e.object);
    }
    // Entries appended during the loop have already run by the time of this clear. Later
    // addStartup calls accumulate until the next runStartup.
    list.clear();
    g_started = true;
}

void removeStartup(void* object) {
    std::vector<StartupEntry>& list = startupList();
    // Every entry carrying this object is erased, whatever its proc.
    std::erase_if(list, [object](const StartupEntry& e) { return e.object == object; });
}

bool started() { return g_started; }
void setStarted(bool value) { g_started = value; }

// --- messages -------------------------------------------------------------------

void debugMessage(const std::string& text) {
    // An empty std::function tests false, so the text goes to stderr with the prefix.
    if (debugHandler())
        debugHandler()(text);
    else
        std::fprintf(stderr, "String-Debug: %s\n", text.c_str());
}

void setDebugMessageHandler(std::function<void(const std::string&)> handler) {
    debugHandler() = std::move(handler);
}

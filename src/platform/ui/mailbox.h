// The GUI-thread mailbox: a thread-safe queue that library threads post
// small notices into; the GUI thread serves them from the message loop (and
// from inside modal boxes). A notice is an opaque (kind, a, b) triple, never
// a pointer, so a late notice cannot reach a destroyed object: the handler
// checks that what it names still exists. A notice equal to one still
// waiting is merged into it. The mailbox lives for the whole process.
#pragma once

#include <cstdint>

using MailboxHandler = void (*)(uint32_t a, uint32_t b);

// Any thread. Wakes the GUI loop when the queue goes from empty to non-empty.
void mailboxPost(uint32_t kind, uint32_t a, uint32_t b);
// GUI thread: the handler of one kind of notice (null drops that kind).
void mailboxSetHandler(uint32_t kind, MailboxHandler handler);
// GUI thread: serves every waiting notice now (the loop calls this itself).
void mailboxServe();

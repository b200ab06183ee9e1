/*
 * Collects numbered link entries and later stores each door's link into its slot, in ascending
 * number order.
 */
#include "graph/link_plan.h"

#include <algorithm>

void LinkPlan::add(int number, const Element& source, const char* output, Link& slot, Door to) {
    m_entries.push_back({number, &source, output, &slot, to});
}

void LinkPlan::make(const std::function<void(const Entry&)>& made) {
    // Stable, so entries sharing a number keep the order add gave them.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.number < b.number; });
    for (const Entry& e : m_entries) {
        *e.slot = e.to.link;
        if (made)
            made(e);
    }
}

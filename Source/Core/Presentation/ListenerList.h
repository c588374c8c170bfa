#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace core {

// Plain, not owned listener pointers. A broadcast reaches those registered when it starts;
// one that leaves during it is only nulled and skipped, and erased once the outermost
// broadcast ends, so a listener may unregister itself (or another) from its callback.
template <typename Listener> class ListenerList {
public:
    // No duplicate test: a listener added twice hears twice.
    void add(Listener* listener) { m_listeners.push_back(listener); }

    // Erases the first occurrence; a pointer that is not registered is ignored.
    void remove(Listener* listener)
    {
        const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (found == m_listeners.end())
            return;
        if (m_broadcasting)
            *found = nullptr;
        else
            m_listeners.erase(found);
    }

    // Calls call(listener) on each listener in registration order.
    template <typename Call> void broadcast(Call&& call)
    {
        ++m_broadcasting;
        const std::size_t count = m_listeners.size();
        for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
            if (Listener* listener = m_listeners[i])
                call(listener);
        }
        if (--m_broadcasting == 0)
            m_listeners.erase(
                std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
    }

    std::size_t size() const { return m_listeners.size(); }
    bool empty() const { return m_listeners.empty(); }

private:
    std::vector<Listener*> m_listeners;
    int m_broadcasting = 0;
};

} // namespace core

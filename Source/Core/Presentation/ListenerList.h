#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace core {

// Plain, not owned listener pointers, walked in registration order. While any broadcast runs
// (nested ones included) a listener that leaves is only nulled and skipped, so it may
// unregister itself or another from its callback and even be deleted there; the nulled
// entries are erased once the outermost broadcast ends, so no walk ever stands on a moved
// entry. The walk reads the list's end at every step: a listener appended during a
// broadcast, nested or not, is reached by the same walk.
template <typename Listener> class ListenerList {
public:
    // No duplicate test: a listener added twice hears twice.
    void add(Listener* listener)
    {
        if (listener)
            m_listeners.push_back(listener);
    }

    // Takes out the first occurrence only; a pointer that is not registered is ignored.
    void remove(Listener* listener)
    {
        if (!listener)
            return;
        const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (found == m_listeners.end())
            return;
        if (m_broadcastDepth > 0)
            *found = nullptr;
        else
            m_listeners.erase(found);
    }

    // Forgets every listener without telling any (an owner going away); safe during a broadcast.
    void clear()
    {
        if (m_broadcastDepth > 0)
            std::fill(m_listeners.begin(), m_listeners.end(), nullptr);
        else
            m_listeners.clear();
    }

    // Calls call(listener) on each listener still registered when the walk reaches it.
    template <typename Call> void broadcast(Call&& call)
    {
        ++m_broadcastDepth;
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            if (Listener* listener = m_listeners[i])
                call(listener);
        }
        if (--m_broadcastDepth == 0)
            m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
    }

    bool contains(const Listener* listener) const
    {
        return listener && std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }

    // Listeners registered, not counting those that left during a running broadcast.
    std::size_t size() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_listeners.begin(), m_listeners.end(), [](const Listener* l) { return l != nullptr; }));
    }
    bool empty() const { return size() == 0; }

private:
    std::vector<Listener*> m_listeners;
    int m_broadcastDepth = 0;
};

} // namespace core

#pragma once

#include <algorithm>
#include <vector>

namespace core {

// Plain listener pointers in registration order, told over a copy, so a listener may come
// or go while it is being told.
template <typename Listener>
class ListenerVector {
public:
    void add(Listener* listener)
    {
        if (listener)
            m_listeners.push_back(listener);
    }
    // Erases the first equal entry; nothing when absent.
    void remove(Listener* listener)
    {
        auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (it != m_listeners.end())
            m_listeners.erase(it);
    }
    template <typename Call>
    void notify(Call call) const
    {
        const std::vector<Listener*> copy = m_listeners;
        for (Listener* listener : copy)
            call(listener);
    }
    std::size_t size() const { return m_listeners.size(); }

private:
    std::vector<Listener*> m_listeners;
};

} // namespace core

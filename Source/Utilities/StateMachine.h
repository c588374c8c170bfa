/*
 * Runs a state machine whose moves come from a table of (current, requested, result) rows. A
 * request looks up the row for the current state and, if the result differs, leaves the old state
 * through its exit callback and enters the new one. Callbacks are registered and rows added first,
 * then start() supplies the owner they are called on, and stop() lets go of it.
 */
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

namespace utilities {

// A small table-driven machine over numbered states whose enter and exit callbacks are member
// functions of the owner. A request without a table entry keeps the state (the pair is then
// recorded as leading nowhere), so the table only lists the moves that are allowed.
template <typename Owner>
class StateMachine {
public:
    using State = std::uint64_t;
    using Callback = void (Owner::*)(State);
    // Passed to a callback in place of a state when there is none on the other side: to enter at
    // the start, to exit at the stop.
    static constexpr State kNone = static_cast<State>(-1);
    enum EStatus { StatusRunning = 0, StatusStopped = 2 };

    explicit StateMachine(std::size_t stateCount) : m_enter(stateCount, nullptr), m_exit(stateCount, nullptr) {}

    void setCallbacks(State state, Callback enter, Callback exit)
    {
        if (state >= m_enter.size())
            return;
        m_enter[state] = enter;
        m_exit[state] = exit;
    }
    // The first matching row wins, so a pair must be added before it is first requested; otherwise
    // the row recorded by that request hides it.
    void addTransition(State from, State requested, State result) { m_table.emplace_back(from, requested, result); }

    void start(Owner* owner, State initial)
    {
        m_owner = owner;
        // Set before the enter callback runs, so that a request made inside it starts from the
        // initial state.
        m_current = m_next = initial;
        m_status = StatusRunning;
        call(m_enter, initial, kNone);
    }

    void requestState(State target)
    {
        if (m_status != StatusRunning)
            return;
        State result = m_current;
        bool found = false;
        for (const auto& row : m_table)
            if (std::get<0>(row) == m_current && std::get<1>(row) == target) {
                // The result may differ from the target: with a row (1, 5, 3), requesting 5 in
                // state 1 leads to 3.
                result = std::get<2>(row);
                found = true;
                break;
            }
        if (!found)
            m_table.emplace_back(m_current, target, m_current);
        if (result != m_current)
            transit(result);
    }

    // Moves without consulting the table. The exit callback still sees the old state as current
    // and receives the new one; the enter callback sees the new state and receives the old.
    void transit(State target)
    {
        if (target == m_current)
            return;
        const State old = m_current;
        m_next = target;
        call(m_exit, old, target);
        m_current = target;
        call(m_enter, target, old);
    }

    void stop()
    {
        if (m_status != StatusRunning)
            return;
        m_next = kNone;
        // Called while the owner is set and the status is still running: call() needs the owner,
        // and getState() inside the callback still gives the state being left.
        call(m_exit, m_current, kNone);
        m_owner = nullptr;
        m_status = StatusStopped;
    }

    // -1 while stopped.
    std::int64_t getState() const
    {
        return m_status == StatusRunning ? static_cast<std::int64_t>(m_current) : -1;
    }
    bool isRunning() const { return m_status == StatusRunning; }

private:
    // Does nothing without an owner, for a state beyond the registered count or for a null
    // callback, so states need not have callbacks.
    void call(const std::vector<Callback>& callbacks, State state, State argument)
    {
        if (m_owner && state < callbacks.size() && callbacks[state])
            (m_owner->*callbacks[state])(argument);
    }

    Owner* m_owner = nullptr;
    EStatus m_status = StatusStopped;
    State m_current = 0;
    State m_next = kNone;
    std::vector<Callback> m_enter;
    std::vector<Callback> m_exit;
    std::vector<std::tuple<State, State, State>> m_table;
};

} // namespace utilities

#pragma once

#include <memory>

class QNetworkAccessManager;
class QSemaphore;

namespace utilities {

// Keeps the thread in which Qt reads every answer of a manager's requests from going on, from
// the hold's making until its release: what this thread sends it meanwhile (a request's start,
// then that request's read limit) it takes in that order before it reads a byte more, however
// long this thread takes in between. The manager gets that thread now if it has none yet, as Qt
// gives it one with its first request. Released at the latest when destroyed; a hold never
// released lets the thread go on after kLongestHoldMs, logged.
class NetworkThreadHold {
public:
    static constexpr int kLongestHoldMs = 10000;

    explicit NetworkThreadHold(QNetworkAccessManager& manager);
    ~NetworkThreadHold();
    NetworkThreadHold(const NetworkThreadHold&) = delete;
    NetworkThreadHold& operator=(const NetworkThreadHold&) = delete;

    void release();

private:
    std::shared_ptr<QSemaphore> m_released;
    bool m_holding = true;
};

} // namespace utilities

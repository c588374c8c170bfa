#include <gtest/gtest.h>

#include "Utilities/ServiceSettings.h"

namespace {

// An address that carries credentials or vouches for downloads must be one nobody on the way
// can read or write into: HTTPS anywhere, plain HTTP only to this machine.
TEST(ServiceSettings, OnlyHttpsOrPlainHttpToThisMachineIsSafe)
{
    struct Case {
        const char* address;
        bool safe;
    } cases[] = {
        {"https://api.dropboxapi.com/", true},
        {"https://dlc.velmor-interactive.example", true},
        {"https://203.0.113.7:8443/path?q=1", true},
        {"HTTPS://example.org/", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3/", true},
        {"http://localhost:9000/sharephoto/", true},
        {"http://[::1]:8000/", true},
        {"http://example.org/", false},
        {"http://192.168.1.10/", false},
        {"http://10.0.0.1:8080/", false},
        {"http://localhost.example.org/", false},
        {"http://127.0.0.1.example.org/", false},
        {"http://[::ffff:203.0.113.7]/", false},
        {"http://0.0.0.0/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:/missing-host", false},
        {"localhost:8080", false},
        {"", false},
        {"not an address", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utilities::ServiceSettings::isSafeAddress(QString::fromUtf8(c.address)), c.safe) << c.address;
}

} // namespace

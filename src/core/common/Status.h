#pragma once
// What an operation of the core answers: success, or failure with the message the user is to
// see (empty when the operation fails without a message of its own, as some writers do).

#include <string>
#include <string_view>
#include <utility>

namespace veldo {

class Status {
public:
    static Status Ok() { return Status(true, {}); }
    static Status Fail(std::string message = {}) { return Status(false, std::move(message)); }
    static Status Fail(std::string_view message, std::string_view tail) {
        return Status(false, std::string(message) + std::string(tail));
    }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }

private:
    Status(bool ok, std::string message) : ok_(ok), message_(std::move(message)) {}
    bool ok_;
    std::string message_;
};

}  // namespace veldo

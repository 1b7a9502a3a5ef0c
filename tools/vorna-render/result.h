// Results of the renderer's steps: a value, or a message that says what went wrong.
#pragma once

#include <optional>
#include <string>
#include <utility>

struct Error {
    std::string message;
};

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : message_(std::move(error.message)) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const std::string& message() const { return message_; }

private:
    std::optional<T> value_;
    std::string message_;
};

struct Done {};
using Status = Result<Done>;

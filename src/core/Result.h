#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vx {

// What an act gives back: its value, or the reason it failed as a sentence for the user.
// `value()` of a failure throws std::bad_variant_access; `error()` of a success is empty.
template <typename T>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(std::string error) {
        return Result(std::in_place_index<1>, std::move(error));
    }

    bool ok() const { return state_.index() == 0; }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_);
    }

private:
    template <std::size_t Index, typename Argument>
    Result(std::in_place_index_t<Index> index, Argument&& argument)
        : state_(index, std::forward<Argument>(argument)) {}

    std::variant<T, std::string> state_;
};

// An act that gives nothing back but may fail.
template <>
class Result<void> {
public:
    static Result success() { return Result(); }
    static Result failure(std::string error) { return Result(std::move(error)); }

    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

private:
    Result() = default;
    explicit Result(std::string error) : error_(std::move(error)), failed_(true) {}

    std::string error_;
    bool failed_ = false;
};

}  // namespace vx

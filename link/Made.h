#pragma once

#include <QString>

#include <memory>
#include <utility>

// Something made (a port opened, a journal, a link), or the reason for the operator why it
// could not be. `T` is what the caller keeps: a std::unique_ptr for an object that is owned,
// a value otherwise. Every "made, or why not" of the programs has this one shape.
template <typename T> struct Made
{
    T made{};
    QString error; // a sentence, when nothing was made

    bool ok() const { return error.isEmpty(); }
    static Made failure(QString reason) { return {T{}, std::move(reason)}; }
};

// The shape of an owned object, the most common case.
template <typename T> using MadeObject = Made<std::unique_ptr<T>>;

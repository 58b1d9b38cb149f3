#pragma once

#include <QString>

#include <memory>

// A resource of the monitor's, made, or the system's reason it could not be.
template <typename T> struct Made
{
    std::unique_ptr<T> made;
    QString error; // when `made` is none

    static Made failure(QString reason) { return {nullptr, std::move(reason)}; }
};

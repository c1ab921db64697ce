#pragma once

#include <QCoro/QCoroTask>
#include <QtTest>

// Runs a coroutine to completion on a nested event loop and gives its value.
template<typename T>
T awaitTask(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void awaitTask(QCoro::Task<> &&task)
{
    QCoro::waitFor(std::move(task));
}

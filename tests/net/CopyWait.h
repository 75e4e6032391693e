#pragma once
// Waiting on copies of the program in processes of their own: a copy on a
// busy machine may take long to start or to answer, so the wait lasts for as
// long as each of their processes runs, up to two minutes, and fails at once
// when one of them has ended.
#include <QProcess>
#include <functional>
#include <initializer_list>

bool waitOnCopies(std::initializer_list<const QProcess*> copies, const std::function<bool()>& condition);

#pragma once
// Shared helpers for the tests.
#include <QByteArray>
#include <QString>
#include <initializer_list>

// Bytes from a list of numbers: bytes({0xFF, 0xFE}).
QByteArray bytes(std::initializer_list<int> values);
// The folder of the shipped data and pictures in the source tree.
QString sourceResourcesFolder();

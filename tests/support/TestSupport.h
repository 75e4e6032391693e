#pragma once
// Shared helpers for the tests.
#include <QByteArray>
#include <QString>
#include <initializer_list>

// Bytes from a list of numbers: bytes({0xFF, 0xFE}).
QByteArray bytes(std::initializer_list<int> values);
// The folder of the shipped data and pictures in the source tree.
QString sourceResourcesFolder();
// Copies a folder with everything in it, to damage the copy.
void copyFolder(const QString& from, const QString& to);
// A PNG file with its compressed pixels zeroed, every chunk still whole with
// its checksum right: only decoding it tells the damage.
QByteArray pngWithPixelsZeroed(QByteArray png);
// Points the user's data and settings folders at a fresh folder of this test
// process, so tests running in parallel never share files.
void isolateUserFolders();

// While it lives, no file this process writes may grow past `room` bytes: a
// write beyond fails the way it fails on a full disk, with the kernel's own
// error, short writes first.
class DiskFull {
public:
    explicit DiskFull(long room = 64);
    ~DiskFull();
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    unsigned long long oldSoftLimit;
    void (*oldSignal)(int);
};

#pragma once
// The program's one exception family.
//
// BrimholtError stands for what should never happen: a missing object, an
// index out of range, an internal inconsistency. It is caught only by the
// application's last-resort handler, which shows the "Debugging alert!" box.
//
// ReadError is outside input that could not be read (a damaged saved game, a
// malformed message). It is caught where the player can be told, and the
// current game goes on untouched.
#include <stdexcept>
#include <string>

class BrimholtError : public std::runtime_error {
public:
    explicit BrimholtError(const std::string& what) : std::runtime_error(what) {}
};

class ReadError : public BrimholtError {
public:
    explicit ReadError(const std::string& what) : BrimholtError(what) {}
};

// Throws BrimholtError when a condition the code relies on does not hold.
inline void brimholtCheck(bool condition, const char* what) {
    if (!condition) throw BrimholtError(what);
}

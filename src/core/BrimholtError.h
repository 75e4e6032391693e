#pragma once
// The program's exception family lives with the wire, the lowest floor, which
// throws it first (wire/BrimholtError.h); the model reaches it through this
// name too.
#include "wire/BrimholtError.h"

#pragma once
// The table of message kinds lives with the wire, which reads it first
// (wire/GameMessages.h); the model reaches it through this name too.
#include "wire/GameMessages.h"

#pragma once
// The address sanitizer's options for a fuzz target; each target includes
// this once.
//
// The sanitizer holds freed memory back before reusing it, 256 MB of it by
// default, to catch a use after the free. Every input frees some (the data
// files' target builds a world twice an input), so a target grew by hundreds
// of megabytes in minutes although nothing of the game kept growing: with
// nothing held back it stays flat. A smaller hold still catches a use soon
// after the free and lets a real growth stand out against -rss_limit_mb.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

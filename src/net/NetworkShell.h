#pragma once
// Connects the application shell to the network side at start-up: the
// Connect To Server and Send Message To menu entries, and the chat windows.
namespace NetworkShell {
void install();
} // namespace NetworkShell

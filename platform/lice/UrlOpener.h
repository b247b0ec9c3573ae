// Hands a web address to the desktop's opener (xdg-open) as one argument, without a shell, and
// does not wait for it. Only plain https addresses are accepted. Any thread.
#pragma once

// True when the address is an https address made only of the characters an address may hold
// unquoted (no spaces, quotes, control characters or shell syntax).
bool IsPlainHttpsUrl(const char* url);

// Starts the opener for the address; false when the address is refused or nothing could start.
bool LaunchUrlOpener(const char* url);
